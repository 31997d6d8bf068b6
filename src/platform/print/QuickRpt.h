// QuickRpt.h - the listing-report face of the engine.
//
// The names the library's listing reports use: a TQuickRep with its page
// (Page, in millimetres), options (FirstPageHeader, LastPageFooter,
// PrintIfEmpty), dataset and before-print event; bands TQRBand with a
// BandType and their own before-print event, and TQRSubDetail; printables
// TQRLabel, TQRDBText, TQRSysData, TQRMemo, TQRShape and TQRImage. Everything else
// is the engine's (Report.h). Preview() shows the layer's preview window,
// Print() sends the pages to the spooler, ExportToPDF() writes a file.
#pragma once

#include "platform/print/Report.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <functional>
#include <string>

namespace platform::print {

class TQuickRep;
class TQRCustomBand;

enum class TQRBandType { rbTitle, rbPageHeader, rbColumnHeader, rbDetail, rbSummary, rbPageFooter, rbSubDetail };
using enum TQRBandType;

using TQRSysDataType = TSystemData;
constexpr TSystemData qrsDate = TSystemData::Date, qrsTime = TSystemData::Time,
                      qrsDateTime = TSystemData::DateTime, qrsPageNumber = TSystemData::PageNumber,
                      qrsReportTitle = TSystemData::ReportTitle;

using TQRShapeType = TShapeKind;
constexpr TShapeKind qrsRectangle = TShapeKind::Rectangle, qrsHorLine = TShapeKind::HorzLine,
                     qrsVertLine = TShapeKind::VertLine;

enum class TQRZoomState { qrZoomToFit, qrZoomToWidth, qrZoom100 };
using enum TQRZoomState;

using TQRReportBeforePrintEvent = std::function<void(TQuickRep* Sender, bool& PrintReport)>;
using TQRBandBeforePrintEvent = std::function<void(TQRCustomBand* Sender, bool& PrintBand)>;

class TQRCustomBand : public TReportBand {
 public:
  explicit TQRCustomBand(vcl::TComponent* owner = nullptr);
  VCL_CLASS(TQRCustomBand, TReportBand)
  TQRBandType BandType() const;
  void SetBandType(TQRBandType t);
  TQuickRep* ParentReport() const;
  /// Puts the band on the report.
  void SetParentReport(TQuickRep* report);
  TQRBandBeforePrintEvent BeforePrint;
  void DoBeforePrint(bool& print) override;

  /// A new printable of class T owned by the band's owner, on the band,
  /// placed 10 pixels to the right of the rightmost printable already there.
  template <class T>
  T* AddPrintable() {
    int right = 0;
    for (int i = 0; i < ElementCount(); ++i) right = std::max(right, Elements(i)->Right());
    T* p = new T(Owner());
    p->SetBand(this);
    p->Left = right + 10;
    p->Top = 0;
    return p;
  }
};

class TQRBand : public TQRCustomBand {
 public:
  using TQRCustomBand::TQRCustomBand;
  VCL_CLASS(TQRBand, TQRCustomBand)
};

/// A sub-detail of the report itself: printed after each detail, and once
/// when the report has no data (PrintIfEmpty is the component's option,
/// always honoured here).
class TQRSubDetail : public TQRCustomBand {
 public:
  explicit TQRSubDetail(vcl::TComponent* owner = nullptr) : TQRCustomBand(owner) {
    SetBandType(rbSubDetail);
  }
  VCL_CLASS(TQRSubDetail, TQRCustomBand)
  bool PrintIfEmpty = true;
};

/// A caption. AutoSize is on, as the component starts.
class TQRLabel : public TReportText {
 public:
  explicit TQRLabel(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Caption) {
    AutoSize = true;
  }
  VCL_CLASS(TQRLabel, TReportText)
};

/// A field of the current row.
class TQRDBText : public TReportText {
 public:
  explicit TQRDBText(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Field) {}
  VCL_CLASS(TQRDBText, TReportText)
};

/// Date, time, page number or title; Caption is the text before it.
class TQRSysData : public TReportText {
 public:
  explicit TQRSysData(vcl::TComponent* owner = nullptr)
      : TReportText(owner, TTextSource::SystemData) {
    AutoSize = true;
  }
  VCL_CLASS(TQRSysData, TReportText)
};

/// Lines of text; Stretch is the component's AutoStretch.
class TQRMemo : public TReportText {
 public:
  explicit TQRMemo(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Lines) {
    WordWrap = true;
  }
  VCL_CLASS(TQRMemo, TReportText)
};

class TQRShape : public TReportShape {
 public:
  using TReportShape::TReportShape;
  VCL_CLASS(TQRShape, TReportShape)
};

class TQRImage : public TReportImage {
 public:
  using TReportImage::TReportImage;
  VCL_CLASS(TQRImage, TReportImage)
};

class TQuickRep : public TCustomReport {
 public:
  explicit TQuickRep(vcl::TComponent* owner = nullptr);
  ~TQuickRep() override;
  VCL_CLASS(TQuickRep, TCustomReport)

  /// The window state and zoom of Preview.
  vcl::TWindowState PreviewInitialState = vcl::TWindowState::wsNormal;
  TQRZoomState PrevInitialZoom = qrZoomToWidth;
  TQRReportBeforePrintEvent BeforePrint;
  void DoBeforePrint(bool& print) override;

  /// Generates and shows the pages in the preview window, modally.
  void Preview();
  /// Generates and sends the pages to the spooler.
  void Print();
  /// Generates the pages (PageCount() reads them).
  void Prepare() { Generate(); }
  int PageCount() const { return Document() ? Document()->PageCount() : 0; }
  /// Generates and writes the pages as PDF.
  void ExportToPDF(const std::string& path);
};

}  // namespace platform::print
