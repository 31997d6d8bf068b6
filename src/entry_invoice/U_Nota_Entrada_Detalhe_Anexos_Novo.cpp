// U_Nota_Entrada_Detalhe_Anexos_Novo.cpp - the attachment editor.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Anexos_Novo.h"

#include "entry_invoice/AnexoTemporario.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::db::TDataSetState;

// Builds the form that binds one attachment row to the user's file choice. The button is the one
// way in for a file name, since the name field is read only; F3 there presses the same button. A
// choice puts the row in edit state, stores the derived name and moves on to the description,
// while the full path stays in arquivoAnexado, outside the dataset.
TF_Nota_Entrada_Detalhe_Anexos_Novo::TF_Nota_Entrada_Detalhe_Anexos_Novo(TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid5(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Anexos_Novo");
  SetCaption("Detalhes Anexos");
  SetBounds(0, 0, 520, 240);
  auto rotulo = [this](const char* texto, int y) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(texto);
    l->SetBounds(8, y, 90, 16);
  };
  rotulo("Arquivo", 44);
  edtArquivo = new TDBEdit(this);
  edtArquivo->SetName("edtArquivo");
  edtArquivo->SetParent(this);
  edtArquivo->SetBounds(8, 60, 460, 21);
  edtArquivo->SetDataSource(editor.DS_NotaEntradaAnexos);
  edtArquivo->SetDataField("NOME_ARQUIVO");
  edtArquivo->SetReadOnly(true);
  edtArquivo->SetColor(clMenu);
  edtArquivo->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == 114) B_Anexo->Click();  // F3
  };
  B_Anexo = new TSpeedButton(this);
  B_Anexo->SetName("B_Anexo");
  B_Anexo->SetParent(this);
  B_Anexo->SetBounds(470, 60, 23, 22);
  B_Anexo->OnClick = [this](TObject* s) { B_AnexoClick(s); };
  rotulo("Descrição", 88);
  edtDescricao = new TDBMemo(this);
  edtDescricao->SetName("edtDescricao");
  edtDescricao->SetParent(this);
  edtDescricao->SetBounds(8, 104, 490, 100);
  edtDescricao->SetDataSource(editor.DS_NotaEntradaAnexos);
  edtDescricao->SetDataField("DESCRICAO");
  edtDescricao->MaxLength = 250;
  OpenDialogAnexo = new TOpenDialog(this);
  OpenDialogAnexo->SetName("OpenDialogAnexo");
  OpenDialogAnexo->Filter = "*.*";
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::FormShow(TObject* Sender) {
  // A path left from an earlier show would otherwise be taken for a file chosen for this row.
  arquivoAnexado.clear();
  if (edtArquivo->CanFocus()) edtArquivo->SetFocus();
  TF_DetailGrid5::FormShow(Sender);
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::B_AnexoClick(TObject*) {
  // Cancelling the dialog leaves both the row and any path chosen earlier as they were.
  if (!OpenDialogAnexo->Execute()) return;
  arquivoAnexado = OpenDialogAnexo->FileName;
  platform::db::TQuery& q = *m_editor.Q_NotaEntradaAnexos;
  // A field can be assigned only while the dataset is editing or inserting; a new row is already
  // in dsInsert and must not be switched to Edit.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("NOME_ARQUIVO").SetAsString(NomeAnexoSeguro(arquivoAnexado));
  if (edtDescricao->CanFocus()) edtDescricao->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Anexos_Novo::B_NovoClick(TObject* Sender) {
  // Focus leaves the description before the base class starts the new record, because VCL
  // data-aware controls hand their text to the field on losing focus.
  if (edtArquivo->CanFocus()) edtArquivo->SetFocus();
  TF_DetailGrid5::B_NovoClick(Sender);
}

}  // namespace entry_invoice
