// ImpostoItem.cpp - tax base and value of one entry-invoice item.
//
// Amounts are doubles; every intermediate is long double (extended
// precision) and every rounding is half to even, so results match the
// installed system to the cent, including the 0.125 -> 0.12 and
// 0.375 -> 0.38 cases. A division by a zero total raises instead of
// storing an infinite or NaN share.
#include "core/utils/ImpostoItem.h"

#include "platform/Currency.h"
#include "platform/SysUtils.h"

namespace core {
namespace {

using ld = long double;

ld divide(ld a, ld b) {
  if (b == 0) throw platform::EZeroDivide("Floating point division by zero");
  return a / b;
}

ld arredondaUnidade(ld x) { return static_cast<ld>(platform::Round(x)); }

// Share of an invoice amount in the order the system computes it.
ld parcela(double valorItem, double totalNota, double valorNota) {
  return Arredonda2(divide(ld(valorItem) * 100, totalNota) * valorNota / 100);
}

// The difference as the database computes it: in decimal, not binary.
double diferencaDecimal(double total, double soma, double item) {
  using platform::Currency;
  const Currency d = Currency::FromDouble(total) -
                     (Currency::FromDouble(soma) + Currency::FromDouble(item));
  return d.ToDouble();
}

}  // namespace

long double Arredonda2(long double x) { return static_cast<ld>(platform::Round(x * 100)) * 0.01L; }

void RateiaDescontoDespesasNota(double& DescontoItem, double& DespesasItem, double SequencialItem,
                                double DespesasNota, double DescontoNota, const ItensNotaRateio& Itens) {
  if (!(DescontoNota > 0 || DespesasNota > 0) || !Itens.HaOutrosItens) return;
  const double difDesconto = diferencaDecimal(DescontoNota, Itens.SomaDescontos, DescontoItem);
  const double difDespesas = diferencaDecimal(DespesasNota, Itens.SomaDespesas, DespesasItem);
  if (difDesconto == 0 && difDespesas == 0) return;
  if (!Itens.HaMaiorItem || Itens.SequencialMaiorItem != SequencialItem) return;
  DescontoItem += difDesconto;
  DespesasItem += difDespesas;
}

void CalculaImpostoItem(double& Aliquota, double& Reducao, double& Base, double DescontoNota,
                        double ValorItem, double TotalNota, double DespesasNota, double ValorFrete,
                        double ValorIPI, double TipoTributacao, double RateiaDiferenca,
                        double& DescontoItem, double& DespesasItem, double& ValorImposto,
                        double AtualizaBase, double CalculaImposto, double /*SequencialNota*/,
                        double SequencialItem, double NaoConsideraDesconto, double ImpostoSobreBase,
                        double PercentualDiferido, const ContextoImpostoItem& Contexto) {
  DescontoItem = 0;
  DespesasItem = 0;
  if (DescontoNota > 0) DescontoItem = double(parcela(ValorItem, TotalNota, DescontoNota));
  if (DespesasNota > 0) DespesasItem = double(parcela(ValorItem, TotalNota, DespesasNota));
  if (RateiaDiferenca == 1 && Contexto.ItensNota && (DescontoNota > 0 || DespesasNota > 0))
    RateiaDescontoDespesasNota(DescontoItem, DespesasItem, SequencialItem, DespesasNota,
                               DescontoNota, Contexto.ItensNota());

  ld bruto = ld(ValorItem) + ValorIPI + DespesasItem + ValorFrete;
  if (NaoConsideraDesconto == 0) bruto -= DescontoItem;
  auto calculaBase = [&] { Base = double(Arredonda2(bruto - Arredonda2(bruto * Reducao / 100))); };
  const ld fatorDiferido = 1 - ld(PercentualDiferido) / 100;
  const bool recalculaBase = Base == 0 || AtualizaBase == 1;

  if (TipoTributacao != 1) {
    if (ImpostoSobreBase == 0) {
      Aliquota = 0;
      Reducao = 0;
      if (recalculaBase) calculaBase();
      if (CalculaImposto == 1) ValorImposto = 0;
      return;
    }
    if (ImpostoSobreBase == 1) {
      ValorImposto = double(Arredonda2(ld(Base) * Aliquota / 100) * fatorDiferido);
      return;
    }
  }

  const bool baseCalculada = recalculaBase && ValorItem > 0;
  if (baseCalculada) calculaBase();
  if (CalculaImposto != 1) return;
  // The IVA is inside a base computed here and comes out of it once; a kept base (stored,
  // or typed) is already net: it stays, and the IVA is charged on it.
  const bool incluido = Contexto.CodigoPaisEmpresa == kPaisParaguai;

  // Each assignment narrows to double, as the stored variables are doubles.
  double imposto = 0;
  if (!incluido) {
    imposto = double(Arredonda2(ld(Base) * Aliquota / 100));
  } else {
    const bool unidades = Contexto.NotaEmMoedaNacional && Contexto.NotaEmMoedaNacional();
    auto arredonda = [unidades](ld x) { return unidades ? arredondaUnidade(x) : Arredonda2(x); };
    if (baseCalculada) {
      Base = double(arredonda(Base));
      if (Aliquota != 0) imposto = double(arredonda(divide(Base, divide(100 + ld(Aliquota), Aliquota))));
      Base = double(ld(Base) - imposto);
    } else {
      imposto = double(arredonda(ld(Base) * Aliquota / 100));
    }
  }
  ValorImposto = double(imposto * fatorDiferido);
}

}  // namespace core
