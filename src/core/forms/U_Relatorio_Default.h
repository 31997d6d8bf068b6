// U_Relatorio_Default.h - the base listing report.
//
// TF_Relatorio_Default is a listing report (QuickRpt.h) with the frame of
// MolduraRelatorio.h: logo, title and line in the page header; line,
// "TALVO - Sistemas Corporativos", the date of printing and the page
// number in the page footer. Its before-print event loads the current
// company's logo once (a missing or unreadable one prints nothing).
// Derived reports add their bands and set QRLabel1's caption.
#pragma once

#include "core/forms/MolduraRelatorio.h"
#include "platform/print/QuickRpt.h"

namespace core {

class TF_Relatorio_Default : public platform::print::TQuickRep, public TMolduraRelatorio {
 public:
  explicit TF_Relatorio_Default(platform::vcl::TComponent* owner = nullptr);
  ~TF_Relatorio_Default() override;
  VCL_CLASS(TF_Relatorio_Default, TQuickRep)

  /// The footer's line.
  platform::print::TQRShape*& QRShape2 = LinhaRodape;

  /// The report's before-print event: loads the logo.
  virtual void F_Relatorio_DefaultBeforePrint(platform::print::TQuickRep* Sender, bool& PrintReport);
};

}  // namespace core
