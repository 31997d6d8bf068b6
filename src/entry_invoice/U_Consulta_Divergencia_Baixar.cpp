// U_Consulta_Divergencia_Baixar.cpp - the justification dialog.
#include "entry_invoice/U_Consulta_Divergencia_Baixar.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;

// Asks for a justification and lets the dialog close with mrOk only when the text is more than
// blanks. The constructor builds the memo and a hidden menu item that ties Esc to the cancel
// handler; the two click handlers set the modal result. The caller reads the text from Memo1, so
// it must do so before releasing the form.
TF_Consulta_Divergencia_Baixar* F_Consulta_Divergencia_Baixar = nullptr;

TF_Consulta_Divergencia_Baixar::TF_Consulta_Divergencia_Baixar(TComponent* owner) : TFilter(owner) {
  SetName("F_Consulta_Divergencia_Baixar");
  SetCaption("Informe uma Justificativa...");
  SetBounds(0, 0, 420, 200);
  // Whatever the toolbar's height, the memo ends at 190, 10 above the form's bottom: its height
  // gives back what its top takes.
  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  // under the toolbar, its caption above it
  Memo1->SetBounds(8, Panel_ToolBar->Height() + 20, 400, 190 - Panel_ToolBar->Height() - 20);
  Memo1->MaxLength = 250;
  SetDataCaptions({{Memo1, "Justificativa"}});
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Cancela1 = new TMenuItem(this);
  Cancela1->SetName("Cancela1");
  Cancela1->Caption = "&Cancela";
  Cancela1->ShortCut = ShortCut(VK_ESCAPE, {});
  Cancela1->Visible = false;
  Cancela1->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  PopupMenu1->Items().Add(Cancela1);
  SetPopupMenu(PopupMenu1);
}

TF_Consulta_Divergencia_Baixar::~TF_Consulta_Divergencia_Baixar() {
  // Another instance may be the registered one, and its pointer must survive this destruction.
  if (F_Consulta_Divergencia_Baixar == this) F_Consulta_Divergencia_Baixar = nullptr;
}

void TF_Consulta_Divergencia_Baixar::B_OKClick(TObject*) {
  if (platform::Trim(Memo1->Text()).empty()) {
    MessageDlg("Justificativa inválida !", TMsgDlgType::mtError, mbOK);
    if (Memo1->CanFocus()) Memo1->SetFocus();
    // Abort leaves the handler by a silent exception, so mrOk below is not reached and the dialog
    // stays open.
    platform::Abort();
  }
  SetModalResult(mrOk);
}

void TF_Consulta_Divergencia_Baixar::B_CancelaClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace entry_invoice
