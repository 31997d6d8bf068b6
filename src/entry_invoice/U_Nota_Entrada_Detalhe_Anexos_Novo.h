// U_Nota_Entrada_Detalhe_Anexos_Novo.h - "Detalhes Anexos": one attachment of
// an entry invoice, a file chosen on disk and its description. A record
// editor on the entry-invoice editor's Q_NotaEntradaAnexos; the file's
// content is written by the dataset's AfterPost inside the editor's save.
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <string>

namespace platform::vcl {
class TDBEdit;
class TDBMemo;
class TOpenDialog;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Anexos_Novo : public core::TF_DetailGrid5 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Anexos_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Anexos_Novo, TF_DetailGrid5)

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
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

}  // namespace entry_invoice
