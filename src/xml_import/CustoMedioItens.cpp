// CustoMedioItens.cpp - the line cost, the truncation and the chain walk of
// the import forms' average unit cost.
#include "xml_import/CustoMedioItens.h"

#include <cmath>
#include <set>

namespace xml_import {

using entry_invoice::Arredonda2;

// The whole part is split off first, so only the fraction is scaled. 0.29 * 100 comes out just
// under 29, the added 0.0001 lifts it past 29, and the outer trunc returns 0.29 rather than 0.28.
double ArredondaValor(double valor) {
  const double inteiro = std::trunc(valor);
  return inteiro + std::trunc((valor - inteiro) * 100 + 0.0001) / 100;
}

double CustoItemEntrada(const TLinhaCustoEntrada& l) {
  const double bruto = l.VALOR_MERCADORIA + l.VALOR_DESCONTO_ITEM;
  // A percentage, not a fraction: 100 of an invoice of 300 gives 33.33, so a discount of 30
  // contributes 9.999 before rounding. A zero product total makes the share 0, which drops both
  // the discount and the expenses.
  const double share = l.TOTAL_PRODUTOS_NOTA != 0 ? ArredondaValor(100 * bruto / l.TOTAL_PRODUTOS_NOTA) : 0;
  const double D = Arredonda2(l.DESCONTOS_NOTA * share / 100);
  const double A = Arredonda2(l.DESPESAS_ACESSORIAS_NOTA * share / 100);
  const double F = Arredonda2(l.VALOR_FRETE);
  const double ipi = l.CREDITA_IPI ? Arredonda2(l.IPI * l.VALOR_MERCADORIA / 100) : 0;
  double icms = 0;
  if (l.CREDITA_ICMS) {
    const double V = Arredonda2(bruto);
    // The discount share comes off before the reduction applies: V 100, D 10 and a reduction of 20
    // percent leave 90 - 18 = 72.
    const double base = Arredonda2((V - D) - Arredonda2(l.REDUCAO_ICMS) * (V - D) / 100);
    // a fully reduced base is a tax never charged: no credit
    if (base != 0) icms = Arredonda2(Arredonda2(l.ICMS) * base / 100);
  }
  const double pis = l.CREDITA_PIS ? Arredonda2(l.VALOR_PIS_NFE) : 0;
  const double cofins = l.CREDITA_COFINS ? Arredonda2(l.VALOR_COFINS_NFE) : 0;
  const double st = Arredonda2(l.VALOR_ICMS_ST);
  // Withheld ST counts only when the line has no ST of its own, so the two are not added together.
  const double retido = l.VALOR_ICMS_ST_RETIDO > 0 && l.VALOR_ICMS_ST == 0 ? Arredonda2(l.VALOR_ICMS_ST_RETIDO) : 0;
  const double dif = Arredonda2(l.VALOR_DIFERENCIAL_ALIQUOTA);
  return Arredonda2(Arredonda2(bruto) + Arredonda2(l.VALOR_IPI) - ipi - icms - pis - cofins - D + A + F + st +
                    retido + dif);
}

double AtualizaCustoMedioItens(double nota, const std::function<std::optional<double>(double)>& origem,
                               const std::function<std::optional<double>(double)>& complementar,
                               const std::function<std::optional<TLinhaCustoEntrada>(double)>& linha) {
  std::set<double> vistas{nota};
  double atual = nota;
  // atual moves only after its key enters vistas, so a loop leaves it on the last new invoice.
  // With A and B pointing at each other, a start at A ends on B.
  for (std::optional<double> o = origem(atual); o && vistas.insert(*o).second; o = origem(atual)) atual = *o;
  // A second set is needed because the forward walk must pass again through invoices already met
  // on the way back.
  std::set<double> somadas;
  double total = 0, quantidade = 0;
  for (std::optional<double> n = atual; n && somadas.insert(*n).second; n = complementar(*n)) {
    // An invoice without a line of the material adds neither cost nor quantity, but the walk goes
    // on past it.
    if (std::optional<TLinhaCustoEntrada> l = linha(*n)) {
      quantidade += l->QUANTIDADE_UND;
      total = Arredonda2(total + CustoItemEntrada(*l));
    }
  }
  return total / (quantidade == 0 ? 1 : quantidade);
}

double AtualizaBaseDepreciacaoBem(const TBaseDepreciacao& b) {
  // A stored base of 0 is treated like a missing one and recomputed.
  if (b.baseAtual && *b.baseAtual != 0 && b.semMudanca) return *b.baseAtual;
  return b.valorUnitario - b.baseCiap;
}

}  // namespace xml_import
