// ConsultasCategoria.h - the queries of the generation-3 category exit and
// item mapping: the category row, the ICMS situation of the current item,
// and the lookups of the supplier's material, the DE-PARA tables, the last
// entry and the CT-e parameters. Every value reaches them as a bound
// parameter.
#pragma once

#include "platform/db/Query.h"

#include <map>
#include <memory>
#include <string>

namespace xml_import::generation3 {

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;

struct ConsultasCategoria {
  platform::db::TQuery categoria, situacao, materialFornecedor, natOperacao, stIcms, ipi, pisCofins,
      ultimoLancamento, parametroImport, parametrosCte;
  /// Names and statements; the form's pointers are set to them.
  void Define(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f);
  /// The grid rules' query of the statement `sql` (one per statement text, kept with the form), closed.
  platform::db::TQuery* Regra(const char* sql) {
    std::unique_ptr<platform::db::TQuery>& q = regras[sql];
    if (!q) {
      q = std::make_unique<platform::db::TQuery>();
      q->DatabaseName = "Data_Base";
      q->SQL.SetText(sql);
    }
    q->Close();
    return q.get();
  }
  std::map<const void*, std::unique_ptr<platform::db::TQuery>> regras;
};

}  // namespace xml_import::generation3
