// MapeamentoV2.h - the queries of the generation-2 category exit, item
// mapping and grid rules, owned by the form (CategoriaEntradaV2.cpp).
#pragma once

#include "platform/db/Query.h"
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

namespace xml_import::generation2 {

struct TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::Mapeamento {
  platform::db::TQuery categoria, materialFornecedor, natOperacao, stIcms, ipi, pisCofins, parametroImport,
      parametrosCte;
  /// The grid rules' lookups, each prepared once.
  platform::db::TQuery material, fator, almoxarifado, almoxarifadoDireta, almoxarifadoSolicitacao, ordemDireta;
  /// The refresh of every row reads the warehouses from the table, not the view.
  platform::db::TQuery almoxarifadoTabela, almoxarifadoDiretaTabela;
  bool todasLinhas = false;
  /// Fills the statements and hands the form its named queries.
  void Define(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f);
};

}  // namespace xml_import::generation2
