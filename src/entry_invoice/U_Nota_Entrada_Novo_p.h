// U_Nota_Entrada_Novo_p.h - what the list's units share: its datasets and
// the statements they run. For U_Nota_Entrada_Novo*.cpp only.
#pragma once

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/vcl/cxGrid.h"

#include <memory>
#include <string>

namespace entry_invoice {

struct TF_Nota_Entrada_Novo::Impl {
  platform::db::TQuery notaEntrada, empresa, parametro, configTalvo, fluxoEntrada, parametrosEDoc,
      importaXML, multiCTE;
  platform::db::TUpdateSQL updNotaEntrada;
  platform::db::TDataSource dsNotaEntrada{&notaEntrada};
  platform::db::TDataSource dsEmpresa{&empresa};
  platform::db::TStoredProc situacaoTelas;
  platform::http::TIdHTTP http;
  /// The company box is being set by the program, not closed up by the user.
  bool ajustandoEmpresa = false;
  platform::vcl::TcxEditProperties botaoHistorico;  ///< cxEditRepository1ButtonItem1
};

/// The list's statement (tag "PRG# 1753"): every invoice column but the stored document, and the
/// joined ones; the filter marker, then the optional sections CHAVE and DATA.
std::string SqlNotaEntrada();
/// Upd_Nota_Entrada's statements.
std::string SqlInsereNotaEntrada();
std::string SqlAlteraNotaEntrada();
std::string SqlExcluiNotaEntrada();

}  // namespace entry_invoice
