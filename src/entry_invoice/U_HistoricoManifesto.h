// U_HistoricoManifesto.h - the manifest history of one access key, newest
// event first, with the service's reply of the current one. A viewer: its
// one action, "Sincronizar" (shown from the invoice grid only), reads the
// history again.
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <memory>
#include <string>

namespace platform::vcl {
class TDBMemo;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_HistoricoManifesto : public core::TF_DetailGrid5 {
 public:
  explicit TF_HistoricoManifesto(platform::vcl::TComponent* owner = nullptr);
  ~TF_HistoricoManifesto() override;
  VCL_CLASS(TF_HistoricoManifesto, TF_DetailGrid5)

  platform::db::TQuery* Q_Historico;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* view_Historico;
  platform::vcl::TDBMemo* DBMemo1;  ///< "Retorno Web Service"
  std::string chave, sEspecie, empresa;

  /// Opens Q_Historico for `chave`.
  void AbreHistorico();
  /// The current key kept in `chave`, the history read again.
  void B_GravaClick(platform::vcl::TObject* Sender) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The window while it shows; nil otherwise.
extern TF_HistoricoManifesto* F_HistoricoManifesto;

}  // namespace entry_invoice
