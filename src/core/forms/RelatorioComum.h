// RelatorioComum.h - what the two report-form bases share. For
// C_Print_Form and C_Print_Form5 only.
//
// The toolbar starts with B_Visualiza and B_Imprime; their click handlers
// are wrapped when the form is created: a click first clears the active
// control (the exit of the field being edited runs), is ignored while a
// report started by an earlier click is still running (a silent abort),
// and then calls the handler the derived form gave the button.
#pragma once

#include "platform/vcl/Classes.h"

namespace platform::vcl {
class TCustomForm;
class TSpeedButton;
}  // namespace platform::vcl

namespace core::forms {

/// Keeps `botao`'s handler in `filho` and puts the wrapper above in its place.
void EmbrulhaBotao(platform::vcl::TCustomForm& form, platform::vcl::TSpeedButton& botao,
                   platform::vcl::TNotifyEvent& filho, bool& botaoClicado);

}  // namespace core::forms
