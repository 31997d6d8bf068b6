// QuickRpt.cpp - the listing-report face: band types, events, preview.
#include "platform/print/QuickRpt.h"

#include "platform/print/Devices.h"
#include "platform/print/Viewer.h"

namespace platform::print {

namespace {

// Gives the report engine a second set of names: band types are translated to and from the
// engine's band kinds, and the virtual before-print hooks are passed on to assignable events.
// Preview generates the pages first and then hands the document to the preview window, while
// printing and PDF export are delegated to shared device functions.
TBandKind kindOf(TQRBandType t) {
  switch (t) {
    case rbTitle: return TBandKind::Title;
    case rbPageHeader: return TBandKind::PageHeader;
    case rbColumnHeader: return TBandKind::ColumnHeader;
    case rbDetail: return TBandKind::Detail;
    case rbSummary: return TBandKind::Summary;
    case rbPageFooter: return TBandKind::PageFooter;
    case rbSubDetail: return TBandKind::SubDetail;
  }
  return TBandKind::Detail;
}

}  // namespace

TQRCustomBand::TQRCustomBand(vcl::TComponent* owner) : TReportBand(owner, TBandKind::Title) {}

// Group kinds have no counterpart and read as rbDetail, so writing the value back with SetBandType
// would turn a group band into a detail band.
TQRBandType TQRCustomBand::BandType() const {
  switch (Kind) {
    case TBandKind::Title: return rbTitle;
    case TBandKind::PageHeader: return rbPageHeader;
    case TBandKind::ColumnHeader: return rbColumnHeader;
    case TBandKind::Detail: return rbDetail;
    case TBandKind::Summary: return rbSummary;
    case TBandKind::PageFooter: return rbPageFooter;
    case TBandKind::SubDetail: return rbSubDetail;
    case TBandKind::GroupHeader:
    case TBandKind::GroupFooter: break;  // not of this face
  }
  return rbDetail;
}

void TQRCustomBand::SetBandType(TQRBandType t) { Kind = kindOf(t); }

// Null when the band is on no report or on one that is not a TQuickRep.
TQuickRep* TQRCustomBand::ParentReport() const { return dynamic_cast<TQuickRep*>(Report()); }

void TQRCustomBand::SetParentReport(TQuickRep* report) { SetReport(report); }

void TQRCustomBand::DoBeforePrint(bool& print) {
  // Without a handler `print` keeps the value the caller passed in.
  if (BeforePrint) BeforePrint(this, print);
}

TQuickRep::TQuickRep(vcl::TComponent* owner) : TCustomReport(owner) {}

TQuickRep::~TQuickRep() = default;

void TQuickRep::DoBeforePrint(bool& print) {
  if (BeforePrint) BeforePrint(this, print);
}

void TQuickRep::Preview() {
  Generate();
  PreviewDocument(SharedDocument(), "QRStandardPreview", [this](TReportPreview& form) {
    form.WindowState = PreviewInitialState;
    switch (PrevInitialZoom) {
      case qrZoomToFit: form.Viewer->SetZoomSetting(TZoomSetting::zsWholePage); break;
      case qrZoomToWidth: form.Viewer->SetZoomSetting(TZoomSetting::zsPageWidth); break;
      case qrZoom100: form.Viewer->SetZoomSetting(TZoomSetting::zs100Percent); break;
    }
    // Prints the document already generated instead of generating again. PrinterName and Copies
    // are read when the user prints, and the captured report must still exist then.
    form.OnPrint = [this] { SendToPrinter(*Document(), PrinterName, Copies); };
  });
}

void TQuickRep::Print() { PrintToPrinter(*this, false); }

void TQuickRep::ExportToPDF(const std::string& path) { PrintToPDFFile(*this, path); }

}  // namespace platform::print
