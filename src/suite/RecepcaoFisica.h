// RecepcaoFisica.h - the sources of the physical-reception comparison of an
// entry invoice, as one UNION ALL statement (bind :p_sequencial_nota).
//
// Each row: PRODUTO (material code " - " name), DESCRICAO, UNIDADE,
// CODIGO_MATERIAL_PAI (the material it counts for by its source's rule,
// usually one of the invoice's items; null when none), CODIGO_MATERIAL and
// one pair of the measures PESO_RECEPCAO, QTDE_RECEPCAO, PESO_REFATURAMENTO,
// QTDE_REFATURAMENTO, PESO_NF_COMPLEMENTO, QTDE_NF_COMPLEMENTO,
// PESO_NF_DEVOLUCAO, QTDE_NF_DEVOLUCAO, AJUSTE_ENTRADA, AJUSTE_ENTRADA_PC,
// AJUSTE_SAIDA, AJUSTE_SAIDA_PC (the others 0). The editor's reception detail
// sums it per product and parent, PPL_DIVERGENCIA_NOTA per parent: a master
// row is the sum of its detail rows.
#pragma once

#include <string>

namespace suite {

std::string FontesRecepcaoFisica();

/// The twelve measures of those rows (aliased `x`) summed, in the order above,
/// each after ",\n": weights (PESO_*, AJUSTE_ENTRADA, AJUSTE_SAIDA) only where
/// the row's UNIDADE is "KG", 0 otherwise.
std::string SomasRecepcaoFisica(const std::string& x);

}  // namespace suite
