// C_Consult_Form5.cpp - TF_Consult_Form5: its buttons and the title ordering.
#include "core/forms/C_Consult_Form5.h"

#include "core/forms/Montagem.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

// Extends the single-form base's toolbar with the consultation buttons and a print dialog. Only
// the search button is wired here; derived forms supply what the others do. The search and
// title-click methods hold no query of their own and work on the focus or on the column passed in.
TF_Consult_Form5::TF_Consult_Form5(TComponent* owner) : TF_Single_Form5(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Consult_Form5"));
  SetCaption("F_Consult_Form5");
  B_Localiza = forms::NovoBotao(*this, *ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
  b_detalhe = forms::NovoBotao(*this, *ToolBar1, "b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
  b_imprime = forms::NovoBotao(*this, *ToolBar1, "b_imprime", "&Imprime", "Imprimir os dados da consulta");
  b_grafico = forms::NovoBotao(*this, *ToolBar1, "b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
  b_grafico->SetVisible(false);
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  // The call is resolved at click time, so a derived form's B_LocalizaClick runs without
  // reassigning OnClick.
  B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick(TObject*) { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(TColumn* Column) { forms::OrdenaPelaColuna(Column); }

}  // namespace core
