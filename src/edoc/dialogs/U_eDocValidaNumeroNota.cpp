// U_eDocValidaNumeroNota.cpp - the invoice-number confirmation: its edit and
// the comparison of OK.
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"

#include "core/forms/CriaControle.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace edoc {

using namespace platform::vcl;

// Makes the user retype an invoice number and passes OK on to the base only when it equals
// v_numero_nota. SpeedButton2Click tests for empty, not numeric and different, in that order, and
// each failure returns before the base's handler. v_numero_nota starts at 0, so it must be set
// before the dialog is shown.
TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota = nullptr;

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(TComponent* owner) : TFilter5(owner) {
  SetName("F_eDocValidaNumeroNota");
  SetCaption("Formulário de Confirmação");
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 260, 130);
  GroupBox1 = core::CriaControle<TGroupBox>(this, this, "GroupBox1", 8, 42, 240, 60);
  GroupBox1->SetCaption("Informe o Número da Nota");
  Label1 = core::CriaControle<TLabel>(this, GroupBox1, "Label1", 8, 24, 50, 16);
  Label1->SetCaption("Número");
  Edit1 = core::CriaControle<TEdit>(this, GroupBox1, "Edit1", 64, 20, 160, 21);
  Edit1->SetHint("Número");
}

TF_eDocValidaNumeroNota::~TF_eDocValidaNumeroNota() = default;

void TF_eDocValidaNumeroNota::SpeedButton2Click(TObject* Sender) {
  const std::string digitado = platform::Trim(Edit1->Text());
  if (digitado.empty()) {
    MessageDlg("É necessário informar o número da Nota!", TMsgDlgType::mtError, mbOK);
    Edit1->SetFocus();
    return;
  }
  double numero = 0;
  // numero holds the typed value only once this succeeds; the messages quote the edit's raw text,
  // surrounding blanks included.
  if (!platform::TryStrToFloat(digitado, numero)) {
    MessageDlg("O Número de Documento informado (" + Edit1->Text() + ") não é um número. Por favor, verifique!",
               TMsgDlgType::mtError, mbOK);
    Edit1->SetFocus();
    return;
  }
  // Exact comparison without tolerance: doubles hold whole numbers up to 2^53 exactly, so with 123
  // expected, 124 and 123.5 are both refused.
  if (numero != v_numero_nota) {
    MessageDlg("O Número de Documento informado (" + Edit1->Text() +
                   ") não corresponde com a Sequencia correta de Numeração das Notas (" +
                   platform::FloatToStr(v_numero_nota) + "). Por favor, verifique!",
               TMsgDlgType::mtError, mbOK);
    return;
  }
  TFilter5::SpeedButton2Click(Sender);
}

}  // namespace edoc
