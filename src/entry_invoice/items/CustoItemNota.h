// CustoItemNota.h - the cost of one entry-invoice line, as the item's unit
// cost sums it over a chain of complementary invoices.
//
// Every term and every partial sum is rounded to two places the way the
// screen formats money ("0.00", halves away from zero, on the value's
// shortest decimal text), never with the tax routines' ties to even.
#pragma once

namespace entry_invoice {

/// Two-place rounding of a formatted amount: 0.125 -> 0.13, -0.125 -> -0.13, 2.675 -> 2.68.
double Arredonda2(double valor);

/// The columns of a line that enter its cost; a null column is 0.
struct TLinhaCusto {
  double VALOR_MERCADORIA = 0, VALOR_IPI = 0, VALOR_FRETE = 0;
  double TOTAL_PRODUTOS_NOTA = 0, DESCONTOS_NOTA = 0, DESPESAS_ACESSORIAS_NOTA = 0;
  double IPI = 0, ICMS = 0, REDUCAO_ICMS = 0, VALOR_PIS_NFE = 0, VALOR_COFINS_NFE = 0;
  double VALOR_ICMS_ST = 0, VALOR_ICMS_ST_RETIDO = 0, VALOR_DIFERENCIAL_ALIQUOTA = 0;
  bool CREDITA_IPI = false, CREDITA_ICMS = false, CREDITA_PIS = false, CREDITA_COFINS = false;
};

/// The line's share of the invoice discount (by its part of the products), rounded.
double DescontoNotaLinha(const TLinhaCusto& l);
/// The ICMS credit: 0 without the credit flag, and 0 when the reduced base is 0
/// (a fully reduced base is a tax never charged: the item's ICMS is 0, so the
/// rate taken on the whole value would lower the cost by a credit that does not exist).
double CreditoICMSLinha(const TLinhaCusto& l);
/// Merchandise plus IPI, less the credited taxes and the discount share, plus
/// the expense share, freight, ST (or the retained ST when there is no ST) and DIFAL.
double CalculaCustoItemNota(const TLinhaCusto& l);

/// Merchandise value from quantity, price and discount: the percent wins over
/// the value; gross is the already rounded quantity times price.
double ValorMercadoria(double bruto, double percentual, double valorDesconto);
/// Unit price behind a typed merchandise value; false (price kept) for a
/// quantity <= 0 or a percent >= 100, where the division has no meaning.
bool ValorUnitarioDoTotal(double valorMercadoria, double percentual, double valorDesconto,
                          double quantidade, double& valorUnitario);

}  // namespace entry_invoice
