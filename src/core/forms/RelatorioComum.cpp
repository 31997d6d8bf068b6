// RelatorioComum.cpp - the report buttons' wrapper.
#include "core/forms/RelatorioComum.h"

#include "platform/Exception.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace core::forms {

using namespace platform::vcl;

void EmbrulhaBotao(TCustomForm& form, TSpeedButton& botao, TNotifyEvent& filho, bool& botaoClicado) {
  filho = botao.OnClick;
  botao.OnClick = [&form, &botao, &filho, &botaoClicado](TObject*) {
    form.SetActiveControl(nullptr);
    if (botaoClicado) platform::Abort();  // a report is already running
    botaoClicado = true;
    try {
      if (filho) filho(&botao);
    } catch (...) {
      botaoClicado = false;
      throw;
    }
    botaoClicado = false;
  };
}

}  // namespace core::forms
