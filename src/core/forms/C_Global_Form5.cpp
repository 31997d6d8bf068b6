// C_Global_Form5.cpp - TF_Global_Form5: TF_Global_Form's layout with a
// bottom panel inside the toolbar strip.
#include "core/forms/C_Global_Form5.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Global_Form5::TF_Global_Form5(TComponent* owner) : TForm(owner) {
  SetCaption("<Inserir um Título>");
  BorderStyle = TFormBorderStyle::bsSingle;
  forms::RecebeBarra(*this);
  Panel_Separator_1 = new TPanel(this);
  Panel_Separator_1->SetName("Panel_Separator_1");
  Panel_Separator_1->SetParent(Panel_ToolBar);
  Panel_Separator_1->SetBounds(0, Panel_ToolBar->Height() - 3, Panel_ToolBar->Width(), 1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

}  // namespace core
