// U_Titulo_Pagar_Detalhe_Anexos.cpp - the attachment editor of a payable title.
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"

#include "core/forms/CriaControle.h"
#include "entry_invoice/AnexoTemporario.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace payables {

using namespace platform::vcl;
using namespace detalhe;

// Edits one row of the payable editor's attachment dataset through data-bound controls, so the
// description goes straight into that row. Choosing a file puts only a name derived from its path
// in NOME_ARQUIVO, while the full path stays in arquivoAnexado for the step that stores the
// content.
TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(TF_Titulo_Pagar_Detalhe& editor)
    : TF_DetailGrid5(nullptr), m_editor(editor) {
  SetName("F_Titulo_Pagar_Detalhe_Anexos");
  SetCaption("Título Pagar Detalhe Anexos");
  SetBounds(0, 0, 520, 240);
  platform::db::TDataSource* ds = editor.DS_TituloPagarAnexos;
  auto rotulo = [this](const char* texto, int y, TWinControl* alvo) {
    auto* l = core::CriaControle<TLabel>(this, this, "", 8, y, 90, 16);
    l->SetCaption(texto);
    l->FocusControl = alvo;
  };
  edtArquivo = core::CriaCampo<TDBEdit>(this, this, "edtArquivo", ds, "NOME_ARQUIVO", 8, 60, 460, 21);
  edtArquivo->SetReadOnly(true);
  edtArquivo->SetColor(clMenu);
  // The name can't be typed, so F3 is the keyboard route to the same file dialog as the button.
  edtArquivo->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) B_Anexo->Click();
  };
  rotulo("Arquivo", 44, edtArquivo);
  B_Anexo = core::CriaControle<TSpeedButton>(this, this, "B_Anexo", 470, 60, 23, 22);
  B_Anexo->OnClick = [this](TObject* s) { B_AnexoClick(s); };
  edtDescricao = core::CriaCampo<TDBMemo>(this, this, "edtDescricao", ds, "DESCRICAO", 8, 104, 490, 100);
  edtDescricao->MaxLength = 250;
  rotulo("Descrição", 88, edtDescricao);
  OpenDialogAnexo = new TOpenDialog(this);
  OpenDialogAnexo->SetName("OpenDialogAnexo");
  OpenDialogAnexo->Filter = "*.*";
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow(TObject* Sender) {
  // Emptied at each show, so a path chosen for an earlier row is not taken for this one; changing
  // only the description leaves it empty.
  arquivoAnexado.clear();
  foca(edtArquivo);
  TF_DetailGrid5::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick(TObject*) {
  // Cancelling the dialog returns before anything changes: an earlier path and the row's name both
  // stay.
  if (!OpenDialogAnexo->Execute()) return;
  arquivoAnexado = OpenDialogAnexo->FileName;
  foca(edtDescricao);
  platform::db::TQuery& q = *m_editor.Q_TituloPagarAnexos;
  // A dataset in browse state refuses field assignments, so the row enters edit first; one already
  // being edited or inserted goes on as it is.
  if (!editando(q)) q.Edit();
  q.FieldByName("NOME_ARQUIVO").SetAsString(entry_invoice::NomeAnexoSeguro(arquivoAnexado));
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoClick(TObject* Sender) {
  foca(edtArquivo);
  TF_DetailGrid5::B_NovoClick(Sender);
}

}  // namespace payables
