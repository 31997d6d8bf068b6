// RelatorioComum.cpp - the report buttons' wrapper.
#include "core/forms/RelatorioComum.h"

#include "platform/Exception.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace core::forms {

using namespace platform::vcl;

namespace {

// The wrapper holds references, so the form, the button, `filho` and the flag must outlive it.
// Wrap a button once: a second pass would store the wrapper as its own `filho`.
void embrulha(TCustomForm& form, TSpeedButton& botao, TNotifyEvent& filho, bool& botaoClicado) {
  filho = botao.OnClick;
  botao.OnClick = [&form, &botao, &filho, &botaoClicado](TObject*) {
    form.SetActiveControl(nullptr);
    if (botaoClicado) platform::Abort();  // a report is already running
    botaoClicado = true;
    try {
      if (filho) filho(&botao);
    } catch (...) {
      // Without this reset a failed report would make every later click abort.
      botaoClicado = false;
      throw;
    }
    botaoClicado = false;
  };
}

}  // namespace

void EmbrulhaBotoes(TCustomForm& form, TSpeedButton& B_Visualiza, TSpeedButton& B_Imprime,
                    TNotifyEvent& visualiza, TNotifyEvent& imprime, bool& botaoClicado) {
  Application->ProcessMessages();
  embrulha(form, B_Visualiza, visualiza, botaoClicado);
  embrulha(form, B_Imprime, imprime, botaoClicado);
  // Both wrappers share this flag, so a report started by one button blocks the other as well.
  botaoClicado = false;
}

}  // namespace core::forms
