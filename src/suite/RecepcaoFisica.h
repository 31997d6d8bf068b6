// RecepcaoFisica.h - the sources of the physical-reception comparison of an
// entry invoice, as one UNION ALL statement (bind :p_sequencial_nota).
//
// Each row: PRODUTO (material code " - " name), DESCRICAO, UNIDADE,
// CODIGO_MATERIAL_PAI (the invoice's item material it counts for; null when
// none), CODIGO_MATERIAL and one pair of the measures PESO_RECEPCAO,
// QTDE_RECEPCAO, PESO_REFATURAMENTO, QTDE_REFATURAMENTO, PESO_NF_COMPLEMENTO,
// QTDE_NF_COMPLEMENTO, PESO_NF_DEVOLUCAO, QTDE_NF_DEVOLUCAO, AJUSTE_ENTRADA,
// AJUSTE_ENTRADA_PC, AJUSTE_SAIDA, AJUSTE_SAIDA_PC (the others 0). The
// editor's reception detail and PPL_DIVERGENCIA_NOTA both sum it.
#pragma once

#include <string>

namespace suite {

std::string FontesRecepcaoFisica();

}  // namespace suite
