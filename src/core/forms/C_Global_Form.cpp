// C_Global_Form.cpp - TF_Global_Form: caption "<Inserir um Título>", single
// border, centred, the toolbar strip.
#include "core/forms/C_Global_Form.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Global_Form::TF_Global_Form(TComponent* owner) : TForm(owner) {
  SetCaption("<Inserir um Título>");
  BorderStyle = TFormBorderStyle::bsSingle;
  forms::RecebeBarra(*this);
}

TF_Global_Form::~TF_Global_Form() = default;

void TF_Global_Form::B_SairClick(TObject*) { Close(); }

}  // namespace core
