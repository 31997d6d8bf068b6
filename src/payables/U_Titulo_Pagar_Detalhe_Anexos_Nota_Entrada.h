// U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h - "Titulo Pagar Detalhe Anexos
// Nota Entrada": the attachments of one entry invoice and of its titles, read
// only; a click on a file name opens it. The payable editor creates it for each
// showing, opens Q_NotaEntradaAnexos and frees it afterwards.
#pragma once

#include "core/forms/C_Form.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public core::TF_Single_Form {
 public:
  explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(platform::vcl::TComponent* owner = nullptr);
  ~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() override;
  VCL_CLASS(TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada, TF_Single_Form)

  /// The invoice's attachments (parameter SEQUENCIAL_NOTA_ENTRADA), as the invoice editor lists them.
  platform::db::TQuery* Q_NotaEntradaAnexos;
  platform::vcl::TcxGrid* cxGridAnexos;
  platform::vcl::TcxGridDBTableView* cxGridAnexosDBTV;

  /// The current row's stored file copied to the private temporary folder and opened.
  void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace payables
