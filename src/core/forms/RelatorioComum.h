// RelatorioComum.h - what the two report-form bases share. For
// C_Print_Form and C_Print_Form5 only.
//
// The form ("Relatorio", single border, keys previewed) and its toolbar,
// which starts with B_Visualiza and B_Imprime; the handlers both bases
// bind. The report buttons' handlers are wrapped when the form is created:
// a click first clears the active control (the exit of the field being
// edited runs), is ignored while a report started by an earlier click is
// still running (a silent abort), and then calls the handler the derived
// form gave the button.
#pragma once

#include "core/forms/Montagem.h"
#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TSpeedButton;
}

namespace core::forms {

template <class F>
void MontaRelatorio(F& f, const char* dicaVisualiza, const char* dicaImprime) {
  f.SetCaption("Relatorio");
  f.BorderStyle = platform::vcl::TFormBorderStyle::bsSingle;
  f.KeyPreview = true;
  RecebeBarra(f);
  f.B_Visualiza = NovoBotao(f, *f.ToolBar1, "B_Visualiza", "&Visualiza", dicaVisualiza);
  f.B_Imprime = NovoBotao(f, *f.ToolBar1, "B_Imprime", "&Imprime", dicaImprime);
}

/// The report buttons, B_Sair, creation, show and keys bound to the form's handlers.
template <class F>
void LigaRelatorio(F& f) {
  using platform::vcl::TObject;
  f.B_Visualiza->OnClick = [&f](TObject* s) { f.B_VisualizaClick(s); };
  f.B_Imprime->OnClick = [&f](TObject* s) { f.B_ImprimeClick(s); };
  f.B_Sair->OnClick = [&f](TObject* s) { f.B_SairClick(s); };
  f.OnCreate = [&f](TObject* s) { f.FormCreate(s); };
  f.OnShow = [&f](TObject* s) { f.FormShow(s); };
  f.OnKeyPress = [&f](TObject* s, char& k) { f.FormKeyPress(s, k); };
}

/// Processes pending messages, keeps the two buttons' handlers in
/// `visualiza` and `imprime` and puts the wrapper in their place.
void EmbrulhaBotoes(platform::vcl::TCustomForm& form, platform::vcl::TSpeedButton& B_Visualiza,
                    platform::vcl::TSpeedButton& B_Imprime, platform::vcl::TNotifyEvent& visualiza,
                    platform::vcl::TNotifyEvent& imprime, bool& botaoClicado);

}  // namespace core::forms
