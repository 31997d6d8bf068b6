// C_Filter5.cpp - TFilter5: OK and Cancel with the pending exit, Enter as Tab.
#include "core/forms/C_Filter5.h"

#include "core/forms/Montagem.h"
#include "platform/Exception.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TFilter5::TFilter5(TComponent* owner) : TForm(owner) {
  SetCaption("Filter5");
  KeyPreview = true;
  forms::RecebeBarra(*this);
  SpeedButton2 = forms::NovoBotao(*this, *ToolBar1, "SpeedButton2", "&OK", "");
  SpeedButton1 = forms::NovoBotao(*this, *ToolBar1, "SpeedButton1", "&Cancela", "");
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
}

TFilter5::~TFilter5() = default;

void TFilter5::SpeedButton2Click(TObject*) {
  SetActiveControl(nullptr);
  SetModalResult(mrOk);
}

void TFilter5::SpeedButton1Click(TObject*) {
  SetActiveControl(nullptr);
  SetModalResult(mrCancel);
}

void TFilter5::FormKeyPress(TObject*, char& Key) {
  if (Key != '\r' || !ActiveControl()) return;
  try {
    forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                        forms::EnterNoMemo::ProximoControle);
  } catch (const platform::Exception&) {
    // the exit of the current control refused the move: the focus stays
  }
}

}  // namespace core
