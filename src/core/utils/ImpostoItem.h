// ImpostoItem.h - tax base and value of one entry-invoice item.
//
// The item's shares of the invoice's discount and accessory expenses, the
// reduced base and the tax value, with a deferred percentage and the
// tax-included form used in Paraguay. Pure: what the calculation reads from
// the database comes in through ContextoImpostoItem, asked only when needed.
#pragma once

#include <functional>

namespace core {

/// Country code whose tax is included in the base.
constexpr int kPaisParaguai = 5860;

/// The other stored items of the invoice, as the rounding-difference step needs them.
struct ItensNotaRateio {
  bool HaOutrosItens = false;      ///< rows other than the item being calculated
  double SomaDescontos = 0;        ///< their DESCONTO_NOTA (nulls as 0)
  double SomaDespesas = 0;         ///< their DESPESAS_ACESSORIAS (nulls as 0)
  bool HaMaiorItem = false;        ///< the invoice has stored items
  double SequencialMaiorItem = 0;  ///< key of the first item by VALOR_TOTAL descending
};

struct ContextoImpostoItem {
  int CodigoPaisEmpresa = 0;  ///< CODIGO_PAIS_EMPRESA of the configuration
  /// For kPaisParaguai only: the invoice's CODIGO_INDICE is MOEDA_NACIONAL (false when not found).
  std::function<bool()> NotaEmMoedaNacional;
  /// For the rounding difference only: the other items of the invoice.
  std::function<ItensNotaRateio()> ItensNota;
};

/// Rounded to two decimals: x * 100, halves to even, * 0.01, in extended precision.
long double Arredonda2(long double x);

/// Hands the invoice's rounding difference of the shares to its largest item.
void RateiaDescontoDespesasNota(double& DescontoItem, double& DespesasItem, double SequencialItem,
                                double DespesasNota, double DescontoNota, const ItensNotaRateio& Itens);

/// Shares, base and tax value of one item. Flags are "1" when equal to 1.0.
/// For kPaisParaguai the tax is inside a base computed in this call (Base 0 or
/// AtualizaBase): it comes out once, in whole units for an invoice in the
/// national currency, else to the cent; a kept Base is already net and is
/// charged at the rate, to the same places.
/// Throws platform::EZeroDivide when a share is due and TotalNota is 0.
void CalculaImpostoItem(double& Aliquota, double& Reducao, double& Base, double DescontoNota,
                        double ValorItem, double TotalNota, double DespesasNota, double ValorFrete,
                        double ValorIPI, double TipoTributacao, double RateiaDiferenca,
                        double& DescontoItem, double& DespesasItem, double& ValorImposto,
                        double AtualizaBase, double CalculaImposto, double SequencialNota,
                        double SequencialItem, double NaoConsideraDesconto, double ImpostoSobreBase,
                        double PercentualDiferido, const ContextoImpostoItem& Contexto);

}  // namespace core
