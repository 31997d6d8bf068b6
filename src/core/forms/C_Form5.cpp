// C_Form5.cpp - TF_Single_Form5: B_Sair "&Sair" ("Fechar a tela"), Sair1
// "&Sair" (Esc), sizeable, keys previewed for Enter as Tab.
#include "core/forms/C_Form5.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Single_Form5::TF_Single_Form5(TComponent* owner) : TF_Global_Form5(owner) {
  BorderStyle = TFormBorderStyle::bsSizeable;
  forms::MontaFormaSimples(*this, "Fechar a tela", "&Sair");
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::B_SairClick(TObject*) { Close(); }
void TF_Single_Form5::Sair1Click(TObject*) { B_Sair->Click(); }
void TF_Single_Form5::FormCreate(TObject*) { Application->ProcessMessages(); }
void TF_Single_Form5::FormShow(TObject*) {}
void TF_Single_Form5::FormDestroy(TObject*) {}

void TF_Single_Form5::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::FicaNoMemo);
}

}  // namespace core
