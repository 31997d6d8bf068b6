// C_Print_Form.cpp - TF_Print_Form: toolbar, wrapped report buttons, the
// "print" permission at show.
#include "core/forms/C_Print_Form.h"

#include "core/RotinasBanco.h"
#include "core/forms/Montagem.h"
#include "core/forms/RelatorioComum.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Print_Form::TF_Print_Form(TComponent* owner) : TForm(owner) {
  SetCaption("Relatorio");
  BorderStyle = TFormBorderStyle::bsSingle;
  KeyPreview = true;
  forms::RecebeBarra(*this);
  B_Visualiza = forms::NovoBotao(*this, *ToolBar1, "B_Visualiza", "&Visualiza", "Exibe o relatório no vídeo");
  B_Imprime = forms::NovoBotao(*this, *ToolBar1, "B_Imprime", "&Imprime", "Imprime o relatório");
  ToolButton1 = forms::NovoDivisor(*this, *ToolBar1, "ToolButton1");
  B_Sair = forms::NovoBotao(*this, *ToolBar1, "B_Sair", "&Sair", "Fecha a tela");
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  PopupMenu1 = forms::NovoMenu(*this, "PopupMenu1");
  Visualiza1 = forms::NovoItem(*this, *PopupMenu1, "Visualiza1", "&Visualiza", "Ctrl+L");
  Imprime1 = forms::NovoItem(*this, *PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
  Sair1 = forms::NovoItem(*this, *PopupMenu1, "Sair1", "&Sair", "Esc");
  SetPopupMenu(PopupMenu1);
  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
}

TF_Print_Form::~TF_Print_Form() = default;

void TF_Print_Form::FormCreate(TObject*) {
  Application->ProcessMessages();
  forms::EmbrulhaBotao(*this, *B_Visualiza, EventoVisualizaFilho, BotaoClicado);
  forms::EmbrulhaBotao(*this, *B_Imprime, EventoImprimeFilho, BotaoClicado);
  BotaoClicado = false;
}

void TF_Print_Form::FormShow(TObject*) {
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
