// U_Relatorio_Default5.h - the later base listing report.
//
// TF_Relatorio_Default5 has the frame of TF_Relatorio_Default
// (MolduraRelatorio.h) with the footer text " TALVO - Sistemas
// Corporativos" and the footer line ShapeRodape; both the report's and the
// page header's before-print events load the logo (once).
#pragma once

#include "core/forms/MolduraRelatorio.h"
#include "platform/print/QuickRpt.h"

namespace core {

class TF_Relatorio_Default5 : public platform::print::TQuickRep, public TMolduraRelatorio {
 public:
  explicit TF_Relatorio_Default5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Relatorio_Default5() override;
  VCL_CLASS(TF_Relatorio_Default5, TQuickRep)

  /// The footer's line.
  platform::print::TQRShape*& ShapeRodape = LinhaRodape;

  virtual void QuickRepBeforePrint(platform::print::TQuickRep* Sender, bool& PrintReport);
  virtual void QRBand2BeforePrint(platform::print::TQRCustomBand* Sender, bool& PrintBand);
};

}  // namespace core
