// U_Relatorio_Default5.cpp - the later base listing report's frame and logo.
#include "core/forms/U_Relatorio_Default5.h"

namespace core {

// Builds the report on the shared page frame and sends two before-print events, the report's and
// QRBand2's, to virtual handlers that both load QRImage1.
TF_Relatorio_Default5::TF_Relatorio_Default5(platform::vcl::TComponent* owner) : TQuickRep(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Relatorio_Default5"));
  // Assigns only the frame base, so ShapeRodape, a reference into it, stays bound; QRBand2 is used
  // just below.
  static_cast<TMolduraRelatorio&>(*this) = MontaMoldura(*this, " TALVO - Sistemas Corporativos", "ShapeRodape");
  BeforePrint = [this](platform::print::TQuickRep* s, bool& p) { QuickRepBeforePrint(s, p); };
  QRBand2->BeforePrint = [this](platform::print::TQRCustomBand* s, bool& p) { QRBand2BeforePrint(s, p); };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::QuickRepBeforePrint(platform::print::TQuickRep*, bool&) {
  CarregaLogotipo(*QRImage1);
}

void TF_Relatorio_Default5::QRBand2BeforePrint(platform::print::TQRCustomBand*, bool&) {
  CarregaLogotipo(*QRImage1);
}

}  // namespace core
