// ppReport.h - the report face of the engine that parameter forms and the
// preview use.
//
// A TppReport prints to the device named by DeviceType: "Screen" (the
// layer's preview window, or the viewer it is bound to), "Printer" (the
// spooler, after the print dialog when ShowPrintDialog) or "PDFFile" (also
// "PDF": the file TextFileName, after the print dialog when
// ShowPrintDialog). Its rows come through a TppDBPipeline over a data
// source. Bands TppHeaderBand, TppTitleBand, TppDetailBand, TppSummaryBand,
// TppFooterBand, TppSubReport (a sub-detail over rows of its own) and
// the group bands TppGroupHeaderBand and TppGroupFooterBand;
// elements TppLabel, TppDBText, TppMemo, TppDBMemo,
// TppSystemVariable, TppLine, TppShape and TppImage. TppViewer is the
// engine's viewer bound to a report: PrintToDevices generates into it.
#pragma once

#include "platform/print/Report.h"
#include "platform/print/Viewer.h"

#include <string>

namespace platform::db {
class TDataSource;
}

namespace platform::print {

class TppViewer;

/// The rows of a report: the dataset of a data source.
class TppDBPipeline : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  VCL_CLASS(TppDBPipeline, TComponent)
  db::TDataSource* DataSource = nullptr;
  /// nullptr without a data source.
  db::TDataSet* DataSet() const;
};

class TppReport : public TCustomReport {
 public:
  explicit TppReport(vcl::TComponent* owner = nullptr);
  ~TppReport() override;
  VCL_CLASS(TppReport, TCustomReport)

  std::string DeviceType = "Screen";
  /// The file of the "PDFFile" device.
  std::string TextFileName;
  bool ShowPrintDialog = true;
  /// The page: paper, orientation, margins (millimetres).
  TPageSetup& PrinterSetup() { return Page; }
  TppDBPipeline* DataPipeline = nullptr;
  vcl::TNotifyEvent BeforePrint;
  vcl::TNotifyEvent AfterPrint;

  /// Prints to DeviceType. Throws EPrintError for an unknown device.
  void Print();
  /// Generates into the bound viewer (the screen device of a preview).
  void PrintToDevices();
  int AbsolutePageCount() const { return Document() ? Document()->PageCount() : 0; }

  void DoBeforePrint(bool& print) override;

 private:
  friend class TppViewer;
  /// Print() on `device`, putting DeviceType and ShowPrintDialog back after.
  void printWith(const char* device, bool dialog);
  TppViewer* m_viewer = nullptr;
};

#define PP_BAND(Cls, Kind)                                              \
  class Cls : public TReportBand {                                      \
   public:                                                              \
    explicit Cls(vcl::TComponent* owner = nullptr) : TReportBand(owner, TBandKind::Kind) {} \
    VCL_CLASS(Cls, TReportBand)                                         \
    vcl::TNotifyEvent BeforePrint;                                      \
    void DoBeforePrint(bool&) override {                                \
      if (BeforePrint) BeforePrint(this);                               \
    }                                                                   \
  };
PP_BAND(TppTitleBand, Title)
PP_BAND(TppHeaderBand, PageHeader)
PP_BAND(TppDetailBand, Detail)
PP_BAND(TppSummaryBand, Summary)
PP_BAND(TppFooterBand, PageFooter)
/// A sub-report: printed after the detail of each row, once per row of its
/// own DataSet (once when it has none), in the order of the sub-reports.
PP_BAND(TppSubReport, SubDetail)
/// A group's bands (TppGroup on the report's Groups).
PP_BAND(TppGroupHeaderBand, GroupHeader)
PP_BAND(TppGroupFooterBand, GroupFooter)
#undef PP_BAND

using TppGroup = TReportGroup;

class TppLabel : public TReportText {
 public:
  explicit TppLabel(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Caption) {}
  VCL_CLASS(TppLabel, TReportText)
};

/// A field of the report's pipeline.
class TppDBText : public TReportText {
 public:
  explicit TppDBText(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Field) {}
  VCL_CLASS(TppDBText, TReportText)
};

class TppMemo : public TReportText {
 public:
  explicit TppMemo(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Lines) {
    WordWrap = true;
  }
  VCL_CLASS(TppMemo, TReportText)
};

/// A memo of a field; Stretch grows it (and its band) to the whole text.
class TppDBMemo : public TReportText {
 public:
  explicit TppDBMemo(vcl::TComponent* owner = nullptr) : TReportText(owner, TTextSource::Field) {
    WordWrap = true;
  }
  VCL_CLASS(TppDBMemo, TReportText)
};

using TppVarType = TSystemData;
constexpr TSystemData vtPrintDate = TSystemData::Date, vtTime = TSystemData::Time,
                      vtPrintDateTime = TSystemData::DateTime, vtPageNo = TSystemData::PageNumber,
                      vtPageCount = TSystemData::PageCount, vtPageSetDesc = TSystemData::PageOfPages;

class TppSystemVariable : public TReportText {
 public:
  explicit TppSystemVariable(vcl::TComponent* owner = nullptr)
      : TReportText(owner, TTextSource::SystemData) {}
  VCL_CLASS(TppSystemVariable, TReportText)
};

/// A line at the top (lpTop) or bottom of its box.
/// A bar code of a field of the current row (Code 128, Report.h).
class TppDBBarCode : public TReportBarCode {
 public:
  explicit TppDBBarCode(vcl::TComponent* owner = nullptr) : TReportBarCode(owner, TTextSource::Field) {}
  VCL_CLASS(TppDBBarCode, TReportBarCode)
};

class TppLine : public TReportShape {
 public:
  explicit TppLine(vcl::TComponent* owner = nullptr) : TReportShape(owner) { Shape = TShapeKind::TopLine; }
  VCL_CLASS(TppLine, TReportShape)
};

class TppShape : public TReportShape {
 public:
  using TReportShape::TReportShape;
  VCL_CLASS(TppShape, TReportShape)
};

class TppImage : public TReportImage {
 public:
  using TReportImage::TReportImage;
  VCL_CLASS(TppImage, TReportImage)
};

/// The engine's viewer bound to a report (its screen device).
class TppViewer : public TReportViewer {
 public:
  explicit TppViewer(vcl::TComponent* owner = nullptr);
  ~TppViewer() override;
  VCL_CLASS(TppViewer, TReportViewer)

  TppReport* Report() const { return m_report; }
  void SetReport(TppReport* report);
  /// The report that generates into the viewer.
  TppReport* Producer() const { return m_report; }
  /// The report to the printer, through its print dialog.
  void Print();

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  TppReport* m_report = nullptr;
};

}  // namespace platform::print
