// ValorTitulo.cpp - the net amount of a payable title on a day.
//
// Steps, in order: settled gives 0; base B = VALOR less a positive
// ABATIMENTO; effective due date D (the Monday after a weekend due date,
// when today is that Monday); fine F and interest J past D; interest value
// V; fixed discount P while the discount date lasts; daily discount Q
// before the original due date; S = B + F + J + V; without abatement
// S - P - Q, with one S - P when P > 0 else S - Q; plus TAXA_BOLETO.
#include "payables/ValorTitulo.h"

namespace payables {

using platform::Currency;

namespace {

Currency positivo(Currency c) { return c > Currency() ? c : Currency(); }

}  // namespace

Currency ValorLiquido(const TituloValores& t, Dia hoje) {
  if (t.baixado) return Currency();
  const Currency zero;
  const Currency b = t.valor - positivo(t.abatimento);
  Currency f, j;
  if (t.vencimentoOriginal) {
    // A due date on the weekend before today's Monday counts as today.
    long d = t.vencimentoOriginal->numero;
    const long atraso = hoje.numero - d;
    if (hoje.diaSemana == 1 && ((t.vencimentoOriginal->diaSemana == 6 && atraso == 2) ||
                                (t.vencimentoOriginal->diaSemana == 0 && atraso == 1)))
      d = hoje.numero;
    if (hoje.numero > d) {
      f = positivo(t.multa);
      if (t.moraDiaria > zero) j = t.moraDiaria * (hoje.numero - d);
    }
  }
  const Currency v = positivo(t.valorJuros);
  Currency p;
  if (t.dataDesconto && *t.dataDesconto >= hoje.numero && t.desconto > zero)
    p = t.descontoPercentual ? Currency::FromDouble(t.desconto.ToLongDouble() * t.valor.ToLongDouble() / 100)
                             : t.desconto;
  Currency q;
  if (t.vencimentoOriginal && t.vencimentoOriginal->numero > hoje.numero && t.descontoDiario > zero)
    q = t.descontoDiario * (t.vencimentoOriginal->numero - hoje.numero);
  const Currency s = b + f + j + v;
  Currency r;
  if (!(t.abatimento > zero))
    r = s - p - q;
  else
    r = p > zero ? s - p : s - q;
  return r + t.taxaBoleto;
}

}  // namespace payables
