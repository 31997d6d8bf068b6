// C_Print_Form.cpp - TF_Print_Form: toolbar, wrapped report buttons, the
// "print" permission at show.
#include "core/forms/C_Print_Form.h"

#include "core/RotinasBanco.h"
#include "core/forms/RelatorioComum.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

// Prepares a report window in three stages: the constructor builds toolbar, dialog and menu,
// FormCreate wraps the report buttons' handlers, and FormShow enables or disables those buttons by
// permission. The report handlers are empty here, and derived forms supply the work.
TF_Print_Form::TF_Print_Form(TComponent* owner) : TForm(owner) {
  // Must come first: the calls below dereference ToolBar1, which is set up here.
  forms::MontaRelatorio(*this, "Exibe o relatório no vídeo", "Imprime o relatório");
  ToolButton1 = forms::NovoDivisor(*this, *ToolBar1, "ToolButton1");
  B_Sair = forms::NovoBotao(*this, *ToolBar1, "B_Sair", "&Sair", "Fecha a tela");
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  PopupMenu1 = forms::NovoMenu(*this, "PopupMenu1");
  Visualiza1 = forms::NovoItem(*this, *PopupMenu1, "Visualiza1", "&Visualiza", "Ctrl+L");
  Imprime1 = forms::NovoItem(*this, *PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
  Sair1 = forms::NovoItem(*this, *PopupMenu1, "Sair1", "&Sair", "Esc");
  SetPopupMenu(PopupMenu1);
  forms::LigaRelatorio(*this);
}

TF_Print_Form::~TF_Print_Form() = default;

void TF_Print_Form::FormCreate(TObject*) {
  // The derived form's handlers have to be in place by now. One BotaoClicado serves both buttons.
  forms::EmbrulhaBotoes(*this, *B_Visualiza, *B_Imprime, EventoVisualizaFilho, EventoImprimeFilho,
                        BotaoClicado);
}

void TF_Print_Form::FormShow(TObject*) {
  // Asked again at each show, with the form's name as part of the key, so renaming a form changes
  // which permission applies.
  const bool pode = VerificaPermissao("print", Name());
  B_Imprime->SetEnabled(pode);
  B_Visualiza->SetEnabled(pode);
}

void TF_Print_Form::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna, forms::EnterNoMemo::ProximoControle);
}

void TF_Print_Form::B_SairClick(TObject*) { Close(); }
void TF_Print_Form::B_ConfiguraClick(TObject*) { PrintDialog1->Execute(); }
void TF_Print_Form::B_VisualizaClick(TObject*) {}
void TF_Print_Form::B_ImprimeClick(TObject*) {}

}  // namespace core
