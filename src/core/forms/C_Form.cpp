// C_Form.cpp - TF_Single_Form: B_Sair "&Sair", Sair1 "&Salir" (Esc),
// sizeable, keys previewed for Enter as Tab.
#include "core/forms/C_Form.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Single_Form::TF_Single_Form(TComponent* owner) : TF_Global_Form(owner) {
  BorderStyle = TFormBorderStyle::bsSizeable;
  KeyPreview = true;
  B_Sair = forms::NovoBotao(*this, *ToolBar1, "B_Sair", "&Sair", "Cerra la pantalla");
  PopupMenu3 = forms::NovoMenu(*this, "PopupMenu3");
  Sair1 = forms::NovoItem(*this, *PopupMenu3, "Sair1", "&Salir", "Esc");
  SetPopupMenu(PopupMenu3);
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  Sair1->OnClick = [this](TObject* s) { Sair1Click(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
}

TF_Single_Form::~TF_Single_Form() = default;

void TF_Single_Form::B_SairClick(TObject*) { Close(); }
void TF_Single_Form::Sair1Click(TObject*) { B_Sair->Click(); }
void TF_Single_Form::FormCreate(TObject*) { Application->ProcessMessages(); }
void TF_Single_Form::FormShow(TObject*) {}
void TF_Single_Form::FormDestroy(TObject*) {}

void TF_Single_Form::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::ProximoControle);
}

}  // namespace core
