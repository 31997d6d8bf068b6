// CustoMedioItens.h - the average unit cost of an entry item over its chain
// of complementary invoices, as the import forms' family computes it beside
// the item editor's own: the cost of one line (CustoItemEntrada), the
// 2-decimal truncation of the line's share (ArredondaValor), the chain walk
// (AtualizaCustoMedioItens) and the asset depreciation base.
//
// The terms are those of entry_invoice/items/CustoItemNota.h; this family
// takes the line's share of the invoice totals from its merchandise plus its
// item discount, truncated, and its gross value likewise. A fully reduced
// ICMS base credits nothing. The chain visits every invoice once: a link
// back to an invoice already seen ends the walk.
#pragma once

#include "entry_invoice/items/CustoItemNota.h"

#include <functional>
#include <optional>

namespace xml_import {

/// The value truncated to two decimals, a ten-thousandth of a cent of tolerance:
/// 12.3456 -> 12.34, 0.29 -> 0.29 (stored just below 29 cents).
double ArredondaValor(double valor);

/// A line of the chain: the cost columns and the item discount, its quantity in units.
struct TLinhaCustoEntrada : entry_invoice::TLinhaCusto {
  double VALOR_DESCONTO_ITEM = 0;
  double QUANTIDADE_UND = 0;
};

/// The total cost of one line (merchandise plus item discount, plus IPI, less the
/// credited taxes and the discount share, plus expenses, freight, ST and DIFAL).
double CustoItemEntrada(const TLinhaCustoEntrada& l);

/// One invoice of a chain, looked up by key.
struct TEloCadeia {
  double nota = 0;                         ///< the invoice key
  std::optional<TLinhaCustoEntrada> item;  ///< its line of the material, none when it has none
};

/// The average unit cost of the material over the chain through `nota`: walks back
/// with `origem` to the first invoice, then forward with `complementar`, summing each
/// line's cost (rounded as it goes) over the summed quantity (1 when that is 0).
/// An invoice met a second time ends the walk in that direction.
double AtualizaCustoMedioItens(double nota, const std::function<std::optional<double>(double)>& origem,
                               const std::function<std::optional<double>(double)>& complementar,
                               const std::function<std::optional<TLinhaCustoEntrada>(double)>& linha);

/// The depreciation base of an asset item after a cost change.
struct TBaseDepreciacao {
  std::optional<double> baseAtual;  ///< VALOR_BASE_DEPRECIACAO_BEM, none when Null
  bool semMudanca = false;          ///< unit value, quantity, CIAP base and average cost all unchanged
  double valorUnitario = 0, baseCiap = 0;
};
/// Kept when set and nothing changed; else the unit value less the CIAP base.
double AtualizaBaseDepreciacaoBem(const TBaseDepreciacao& b);

}  // namespace xml_import
