// U_Nota_Entrada_Detalhe_Novo_Tributacao_p.h - the datasets of the record
// editor's taxes tab and occurrence reports. For the editor's units only.
#pragma once

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/Query.h"

namespace entry_invoice {

struct TF_Nota_Entrada_Detalhe_Novo::Tributacao {
  platform::db::TQuery grid, outra;
  platform::db::TUpdateSQL updGrid, updOutra;
  platform::db::TDataSource dsGrid{&grid}, dsOutra{&outra}, dsBO{nullptr};
  /// The editor's handlers reach its controls: none runs while the datasets go.
  ~Tributacao() {
    dsGrid.OnDataChange = nullptr;
    for (platform::db::TQuery* q : {&grid, &outra}) {
      q->AfterOpen = q->AfterInsert = q->BeforePost = q->AfterPost = q->AfterScroll = nullptr;
    }
  }
};

}  // namespace entry_invoice
