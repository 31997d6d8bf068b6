// C_Form.cpp - TF_Single_Form: B_Sair "&Sair", Sair1 "&Salir" (Esc),
// sizeable, keys previewed for Enter as Tab.
#include "core/forms/C_Form.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

// Lays out a sizeable window through the shared MontaFormaSimples and closes it along one path:
// Sair1Click clicks B_Sair instead of calling Close, so a derived B_SairClick serves the menu as
// well.
TF_Single_Form::TF_Single_Form(TComponent* owner) : TF_Global_Form(owner) {
  BorderStyle = TFormBorderStyle::bsSizeable;
  forms::MontaFormaSimples(*this, "Cerra la pantalla", "&Salir");
}

TF_Single_Form::~TF_Single_Form() = default;

void TF_Single_Form::B_SairClick(TObject*) { Close(); }
void TF_Single_Form::Sair1Click(TObject*) { B_Sair->Click(); }
// Handlers of other pending events can run inside this call, before creation has finished.
void TF_Single_Form::FormCreate(TObject*) { Application->ProcessMessages(); }
void TF_Single_Form::FormShow(TObject*) {}
void TF_Single_Form::FormDestroy(TObject*) {}

void TF_Single_Form::FormKeyPress(TObject*, char& Key) {
  // A memo gives Enter up to the focus move here, whereas TF_Single_Form5 passes FicaNoMemo.
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::ProximoControle);
}

}  // namespace core
