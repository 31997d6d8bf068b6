// C_Filter.cpp - TFilter: the dialog, its two buttons and Enter as Tab.
#include "core/forms/C_Filter.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

// Builds a small filter dialog base whose two buttons both just close it, with no result kept to
// tell them apart. The button handlers are reached through lambdas set here, and KeyPreview lets
// FormKeyPress see Enter before the focused control does.
TFilter::TFilter(TComponent* owner) : TForm(owner) {
  SetCaption("Filter");
  BorderStyle = TFormBorderStyle::bsSingle;
  KeyPreview = true;
  forms::RecebeBarra(*this);
  B_OK = forms::NovoBotao(*this, *ToolBar1, "B_OK", "&OK", "");
  B_Cancela = forms::NovoBotao(*this, *ToolBar1, "B_Cancela", "&Cancela", "");
  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
}

TFilter::~TFilter() = default;

void TFilter::B_OKClick(TObject*) { Close(); }
void TFilter::B_CancelaClick(TObject*) { Close(); }

// Enter moves on as Tab would, except in a memo, where it stays.
void TFilter::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::FicaNoMemo);
}

}  // namespace core
