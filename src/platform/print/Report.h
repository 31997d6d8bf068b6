// Report.h - the banded report engine.
//
// A report is a page (paper and margins in millimetres, an orientation),
// bands (title, page header, column header, detail, summary, page footer)
// and on each band elements placed in design pixels (96 per inch) from the
// band's top-left corner: texts (a caption, a field of the data, lines of
// a memo, system data such as the date or the page number), shapes and
// pictures. Generate() walks the data and lays the bands out into pages
// (Document.h); the outputs (Render.h) and the preview (Viewer.h) draw what
// it made. The two report libraries the screens were written for are thin
// faces over this engine: ppReport.h and QuickRpt.h.
//
// Laying out, page by page:
//   1. page header (not on page 1 unless FirstPageHeader), title (page 1),
//      column header;
//   2. a detail band per row of the data, read in place (the dataset does
//      not move and fires nothing), or once when the report has no data;
//      a band that does not fit below the last one starts a new page; a
//      band with stretching texts grows with them, and one taller than a
//      page goes on over the next pages, its texts cut between lines;
//      each followed by the sub-detail bands, in their order (once, with
//      the detail, when there is no data or no row; a sub-detail with a
//      dataset of its own once per row of it, read in place);
//      rows may be grouped (Groups, outermost first): where a group's field
//      changes its footer closes the rows before and its header opens the
//      next ones; a group on NewPage starts each later group on a new
//      page, and one KeepTogether that runs over a page's end is laid out
//      again from a new page (unless it started at the top of one);
//   3. the summary after the last row;
//   4. the page footer at the bottom of every page (not on the last one
//      unless LastPageFooter).
// An open dataset without rows gives no page unless PrintIfEmpty; a closed
// one counts as empty. A report whose before-print hook refuses gives none.
#pragma once

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/print/Document.h"
#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
}

namespace platform::print {

/// A report that cannot be made or written (a missing font file, a PDF
/// that cannot be saved, a printer that cannot be reached).
class EPrintError : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

/// Paper and margins in millimetres; the paper is given upright and turned by Orientation.
struct TPageSetup {
  double PaperWidth = 210, PaperHeight = 297;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  double TopMargin = 10, BottomMargin = 10, LeftMargin = 10, RightMargin = 10;

  double WidthMM() const;
  double HeightMM() const;
  /// Between the margins, in whole design pixels (718 upright, 1046 turned, for A4 with 10 mm).
  int PrintableWidth() const;
};

/// SubDetail bands print, in their order, after the details of each row (once
/// when the report has no data or no rows).
/// GroupHeader and GroupFooter bands print only as a group's (TReportGroup).
enum class TBandKind { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter, SubDetail, GroupHeader, GroupFooter };
enum class TElementKind { Text, Shape, Image, BarCode };

class TCustomReport;
class TReportBand;

/// Something placed on a band: a box in design pixels from the band's corner.
class TReportElement : public vcl::TComponent {
 public:
  ~TReportElement() override;
  VCL_CLASS(TReportElement, TComponent)

  TElementKind Kind() const { return m_kind; }
  TReportBand* Band() const { return m_band; }
  /// Puts the element last on `band`; nullptr takes it off.
  void SetBand(TReportBand* band);

  int Left = 0, Top = 0, Width = 65, Height = 17;
  /// A disabled element prints nothing (and keeps its place for AddPrintable).
  bool Enabled = true;
  int Right() const { return Left + Width; }

 protected:
  TReportElement(vcl::TComponent* owner, TElementKind kind);

 private:
  friend class TReportBand;
  TElementKind m_kind;
  TReportBand* m_band = nullptr;
};

enum class TTextSource { Caption, Field, Lines, SystemData };
enum class TSystemData { Date, Time, DateTime, PageNumber, PageCount, PageOfPages, ReportTitle };

/// A text: a caption, a field of the current row, memo lines or system data.
class TReportText : public TReportElement {
 public:
  explicit TReportText(vcl::TComponent* owner = nullptr, TTextSource source = TTextSource::Caption);
  VCL_CLASS(TReportText, TReportElement)

  TTextSource Source;
  /// Caption texts: the text; system data: the text in front of the value.
  std::string Caption;
  /// Field texts: the dataset (the report's when nullptr) and the field; an
  /// unknown field prints nothing. Memo fields print their whole text.
  db::TDataSet* DataSet = nullptr;
  std::string DataField;
  platform::TStringList Lines;
  TSystemData Data = TSystemData::Date;
  /// FormatDateTime mask of dates and times; "" uses the platform's short formats.
  std::string DisplayFormat;

  vcl::TFont Font;
  vcl::TAlignment Alignment = vcl::TAlignment::taLeftJustify;
  /// The alignment is taken within the band, not within the box.
  bool AlignToBand = false;
  /// The box takes the text's width (keeping its right edge when right-aligned).
  bool AutoSize = false;
  /// Long texts break between words onto more lines of the box.
  bool WordWrap = false;
  /// The box (and its band) grows to hold every line; implies WordWrap.
  bool Stretch = false;
  bool Transparent = true;
  vcl::TColor Color = vcl::clWhite;

 protected:
  TReportText(vcl::TComponent* owner, TTextSource source, TElementKind kind);
};

/// A Code 128 bar code of a text (its caption or field, as TReportText reads
/// them): subset C for an even run of digits (an access key), B otherwise,
/// the bars stretched over the box's width and height. A text it cannot
/// encode (empty, or outside printable ASCII) prints nothing.
class TReportBarCode : public TReportText {
 public:
  explicit TReportBarCode(vcl::TComponent* owner = nullptr, TTextSource source = TTextSource::Field);
  VCL_CLASS(TReportBarCode, TReportText)
  vcl::TColor BarColor = vcl::clBlack;
};

/// The Code 128 symbol of `text` as module widths, bar first, bars and
/// spaces alternating (start, data, check and stop); empty when it cannot
/// be encoded.
std::vector<int> Code128Modules(const std::string& text);

enum class TShapeKind { Rectangle, HorzLine, TopLine, BottomLine, VertLine };

/// Lines and boxes; a horizontal line runs through the middle of its box.
class TReportShape : public TReportElement {
 public:
  explicit TReportShape(vcl::TComponent* owner = nullptr);
  VCL_CLASS(TReportShape, TReportElement)
  TShapeKind Shape = TShapeKind::Rectangle;
  float PenWidth = 1;
  vcl::TColor PenColor = vcl::clBlack;
  /// clNone leaves a rectangle's inside unpainted.
  vcl::TColor BrushColor = vcl::clNone;
};

/// A picture (PNG bytes). One that does not decode, or none, prints nothing.
class TReportImage : public TReportElement {
 public:
  explicit TReportImage(vcl::TComponent* owner = nullptr);
  VCL_CLASS(TReportImage, TReportElement)
  std::string Picture;
  /// Fills the box; otherwise drawn at its size, shrunk to the box (proportions kept) when larger.
  bool Stretch = false;
  bool Center = false;
  /// False scales without smoothing: each picture pixel a sharp block (bars, in PDF too).
  bool Smooth = true;
};

class TReportBand : public vcl::TComponent {
 public:
  explicit TReportBand(vcl::TComponent* owner = nullptr, TBandKind kind = TBandKind::Detail);
  ~TReportBand() override;
  VCL_CLASS(TReportBand, TComponent)

  TBandKind Kind;
  int Height = 20;
  bool Enabled = true;
  /// clWhite and clNone paint nothing.
  vcl::TColor Color = vcl::clWhite;
  /// A sub-detail's rows of its own (a sub-report): the band prints once per
  /// row of this dataset, none when it is closed or empty, its before-print
  /// hook called once before the first (it may reopen the dataset there);
  /// its field texts without a dataset of their own read these rows.
  db::TDataSet* DataSet = nullptr;
  /// Starts a new page before the band, unless the page has nothing yet.
  bool NewPage = false;

  TCustomReport* Report() const { return m_report; }
  /// Puts the band last on `report`; nullptr takes it off.
  void SetReport(TCustomReport* report);
  /// The report's width between the margins; 0 without report.
  int Width() const;
  int ElementCount() const { return int(m_elements.size()); }
  TReportElement* Elements(int i) const { return m_elements.at(std::size_t(i)); }

  /// Called each time the band is about to print; false skips it this time.
  virtual void DoBeforePrint(bool& print) { (void)print; }

 private:
  friend class TReportElement;
  friend class TCustomReport;
  TCustomReport* m_report = nullptr;
  std::vector<TReportElement*> m_elements;
};

/// Rows in a run with the same text of FieldName make one group.
struct TReportGroup {
  std::string FieldName;
  /// Bands of kind GroupHeader and GroupFooter on the report, or nullptr.
  TReportBand* Header = nullptr;
  TReportBand* Footer = nullptr;
  /// Every group but the first starts on a new page (unless the page has nothing yet).
  bool NewPage = false;
  /// A group that runs over the page's end starts again on a new page.
  bool KeepTogether = false;
};

class TCustomReport : public vcl::TComponent {
 public:
  explicit TCustomReport(vcl::TComponent* owner = nullptr);
  ~TCustomReport() override;
  VCL_CLASS(TCustomReport, TComponent)

  TPageSetup Page;
  /// The rows, one detail band each; nullptr prints the detail once.
  db::TDataSet* DataSet = nullptr;
  bool PrintIfEmpty = false;
  bool FirstPageHeader = true;
  bool LastPageFooter = true;
  /// The document's title (system data ReportTitle, the PDF's title).
  std::string Title;
  /// The spooler's printer the report prints on; "" the default one.
  std::string PrinterName;
  /// Copies the spooler prints (lp -n).
  int Copies = 1;
  /// The groups of the rows, outermost first.
  std::vector<TReportGroup> Groups;

  int BandCount() const { return int(m_bands.size()); }
  TReportBand* Bands(int i) const { return m_bands.at(std::size_t(i)); }
  /// The first band of that kind; nullptr when none.
  TReportBand* FindBand(TBandKind kind) const;

  /// Lays the report out now (before-print hooks, data, pages). The
  /// document lives until the next Generate or the report's end.
  const TReportDocument& Generate();
  /// The last document generated; nullptr before the first.
  const TReportDocument* Document() const { return m_document.get(); }
  std::shared_ptr<const TReportDocument> SharedDocument() const { return m_document; }

  /// Called before laying out; false gives an empty document.
  virtual void DoBeforePrint(bool& print) { (void)print; }

 private:
  friend class TReportBand;
  std::vector<TReportBand*> m_bands;
  std::shared_ptr<const TReportDocument> m_document;
};

/// 0x00BBGGRR or a system colour to 0xRRGGBB.
std::uint32_t ToRGB(vcl::TColor c);
/// The report family of a font name (see Fonts_p.h).
TFontSpec FontSpecOf(const vcl::TFont& font);

}  // namespace platform::print
