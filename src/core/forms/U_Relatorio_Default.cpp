// U_Relatorio_Default.cpp - the base listing report's frame and logo.
#include "core/forms/U_Relatorio_Default.h"

namespace core {

// Builds a base listing report: the constructor sets up the frame and hooks the before-print
// event, whose handler loads the logo into QRImage1 when a print starts.
TF_Relatorio_Default::TF_Relatorio_Default(platform::vcl::TComponent* owner) : TQuickRep(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Relatorio_Default"));
  // Assigns just the TMolduraRelatorio base part of this object, leaving the TQuickRep part as it
  // is.
  static_cast<TMolduraRelatorio&>(*this) = MontaMoldura(*this, "TALVO - Sistemas Corporativos", "QRShape2");
  BeforePrint = [this](platform::print::TQuickRep* s, bool& p) { F_Relatorio_DefaultBeforePrint(s, p); };
}

TF_Relatorio_Default::~TF_Relatorio_Default() = default;

void TF_Relatorio_Default::F_Relatorio_DefaultBeforePrint(platform::print::TQuickRep*, bool&) {
  CarregaLogotipo(*QRImage1);
}

}  // namespace core
