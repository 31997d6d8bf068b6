// U_Titulo_Pagar_Detalhe_Anexos.h - "Título Pagar Detalhe Anexos": one
// attachment of a payable title, a file chosen on disk and its description. A
// record editor on the payable editor's Q_TituloPagarAnexos; the file's content
// is read when the row is stored and written with it (its AfterPost).
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <string>

namespace platform::vcl {
class TDBEdit;
class TDBMemo;
class TOpenDialog;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Anexos : public core::TF_DetailGrid5 {
 public:
  explicit TF_Titulo_Pagar_Detalhe_Anexos(TF_Titulo_Pagar_Detalhe& editor);
  VCL_CLASS(TF_Titulo_Pagar_Detalhe_Anexos, TF_DetailGrid5)

  platform::vcl::TDBEdit* edtArquivo;  ///< "Arquivo": NOME_ARQUIVO, read only
  platform::vcl::TSpeedButton* B_Anexo;
  platform::vcl::TDBMemo* edtDescricao;  ///< "Descrição": DESCRICAO, at most 250 characters
  platform::vcl::TOpenDialog* OpenDialogAnexo;
  /// Full path of the file chosen since the editor was last shown; "" when none.
  std::string arquivoAnexado;

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_AnexoClick(platform::vcl::TObject* Sender);
  void B_NovoClick(platform::vcl::TObject* Sender) override;

 private:
  TF_Titulo_Pagar_Detalhe& m_editor;
};

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;

}  // namespace payables
