// DialogosItem.h - what the lot, asset and CIAP tests read of the dialogs: the
// messages shown, and a click whose handler may refuse silently.
#pragma once

#include "platform/Exception.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <string>

namespace entry_invoice::teste {

/// The texts of the message dialogs shown since the last ClearTranscript, joined by " | ".
inline std::string MensagensMostradas() {
  std::string r;
  for (const auto& t : platform::vcl::Transcript())
    if (t.kind == platform::vcl::DialogKind::MessageDlg) r += (r.empty() ? "" : " | ") + t.text;
  return r;
}

/// A click whose handler may refuse (a message and an abort), as a person sees it.
inline void ClicaPodendoRecusar(platform::vcl::TCustomForm& f, const char* nome) {
  try {
    platform::vcl::UserClick(f, nome);
  } catch (const platform::EAbort&) {
  }
}

}  // namespace entry_invoice::teste
