// Report.cpp - the report's parts: page, bands, elements, colours, fonts.
//
// Bands and elements are components of their owner (the report's form or
// the report); a band lists its elements and a report its bands without
// owning them, and each side leaves the other's list when it goes first.
// Laying out is Layout.cpp.
#include "platform/print/Report.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace platform::print {

// PaperWidth and PaperHeight describe the upright sheet and are never swapped in place; WidthMM
// and HeightMM exchange them when the page is turned.
double TPageSetup::WidthMM() const {
  return Orientation == TPrinterOrientation::poPortrait ? PaperWidth : PaperHeight;
}

double TPageSetup::HeightMM() const {
  return Orientation == TPrinterOrientation::poPortrait ? PaperHeight : PaperWidth;
}

int TPageSetup::PrintableWidth() const {
  // The small addend keeps a width that is whole in theory from losing a pixel to floating-point
  // error: 254 mm is 960 pixels, and a result a hair below that would otherwise be cut to 959.
  return int(std::floor(MMToPixels(WidthMM() - LeftMargin - RightMargin) + 1e-9));
}

// ---- elements ---------------------------------------------------------------

TReportElement::TReportElement(vcl::TComponent* owner, TElementKind kind)
    : vcl::TComponent(owner), m_kind(kind) {}

// Takes the element off its band's list, which would otherwise keep a pointer to a destroyed
// element.
TReportElement::~TReportElement() { SetBand(nullptr); }

// Leaves the old band before joining the new one, so an element is on one list at most and once
// only. Setting the same band again moves the element to the end of its list.
void TReportElement::SetBand(TReportBand* band) {
  if (m_band) {
    auto& v = m_band->m_elements;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  m_band = band;
  if (band) band->m_elements.push_back(this);
}

TReportText::TReportText(vcl::TComponent* owner, TTextSource source)
    : TReportElement(owner, TElementKind::Text), Source(source) {}

TReportText::TReportText(vcl::TComponent* owner, TTextSource source, TElementKind kind)
    : TReportElement(owner, kind), Source(source) {}

TReportBarCode::TReportBarCode(vcl::TComponent* owner, TTextSource source)
    : TReportText(owner, source, TElementKind::BarCode) {}

namespace {

/// Code 128 symbols 0..106 (106 the stop): bar and space widths in modules.
constexpr const char* kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
// These serve both as symbol values in the checksum and as indexes into kCode128.
constexpr int kStartB = 104, kStartC = 105, kStop = 106;

}  // namespace

std::vector<int> Code128Modules(const std::string& text) {
  if (text.empty()) return {};
  std::vector<int> values;
  // Subset C packs two digits into a symbol, so it needs an even count; "123" therefore goes out
  // in subset B.
  const bool digits = text.size() % 2 == 0 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    values.push_back(kStartC);
    for (std::size_t i = 0; i < text.size(); i += 2) values.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
  } else {
    values.push_back(kStartB);
    for (unsigned char c : text) {
      // One character outside the range refuses the whole text instead of being skipped, so a bar
      // code never stands for something other than its text. The accepted characters map to values
      // 0 to 94.
      if (c < 32 || c > 126) return {};
      values.push_back(c - 32);
    }
  }
  int check = values[0];
  // The start symbol counts once and each data symbol is weighted by its position from 1. "1234"
  // gives 105, 12, 34: 105 + 1 x 12 + 2 x 34 = 185, and 185 % 103 = 82 is the check symbol.
  for (std::size_t i = 1; i < values.size(); ++i) check += int(i) * values[i];
  values.push_back(check % 103);
  values.push_back(kStop);
  std::vector<int> modules;
  // Each symbol but the stop has six widths, from a bar to a space, so joining them keeps bars and
  // spaces alternating; the stop's seventh width closes the code with a bar. "1234" makes 4 x 6 +
  // 7 = 31 widths.
  for (int v : values)
    for (const char* w = kCode128[v]; *w; ++w) modules.push_back(*w - '0');
  return modules;
}

TReportShape::TReportShape(vcl::TComponent* owner) : TReportElement(owner, TElementKind::Shape) {}

TReportImage::TReportImage(vcl::TComponent* owner) : TReportElement(owner, TElementKind::Image) {}

// ---- bands and report -----------------------------------------------------------

TReportBand::TReportBand(vcl::TComponent* owner, TBandKind kind)
    : vcl::TComponent(owner), Kind(kind) {}

// The elements are not deleted here, only detached. Clearing their m_band keeps their own
// destructors from reaching into this band's list once it is gone.
TReportBand::~TReportBand() {
  SetReport(nullptr);
  for (TReportElement* e : m_elements) e->m_band = nullptr;
}

// Works as SetBand does for elements. The order of joining matters, because FindBand returns the
// first band of a kind.
void TReportBand::SetReport(TCustomReport* report) {
  if (m_report) {
    auto& v = m_report->m_bands;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  m_report = report;
  if (report) report->m_bands.push_back(this);
}

int TReportBand::Width() const { return m_report ? m_report->Page.PrintableWidth() : 0; }

TCustomReport::TCustomReport(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TCustomReport::~TCustomReport() {
  // The bands outlive the report if their owner does; without this, a band's destructor would
  // search the list of a destroyed report.
  for (TReportBand* b : m_bands) b->m_report = nullptr;
}

TReportBand* TCustomReport::FindBand(TBandKind kind) const {
  for (TReportBand* b : m_bands)
    if (b->Kind == kind) return b;
  return nullptr;
}

// ---- colours and fonts -------------------------------------------------------------

std::uint32_t ToRGB(vcl::TColor c) {
  using namespace vcl;
  // System colours carry no RGB value of their own, so the known ones get fixed values here and
  // print the same whatever the desktop's theme.
  switch (c) {
    case clWindow: return 0xFFFFFF;
    case clWindowText: return 0x000000;
    case clBtnFace: return 0xF0F0F0;
    case clMenu: return 0xF0F0F0;
    case clGrayText: return 0x6D6D6D;
    case clHighlight: return 0x0078D7;
    case clHighlightText: return 0xFFFFFF;
    case clInfoBk: return 0xFFFFE1;
    default: break;
  }
  if (c < 0) return 0x000000;  // another system colour
  const std::uint32_t v = std::uint32_t(c);
  // Swaps the red and blue bytes and leaves green in place: 0x112233 becomes 0x332211. Bits above
  // the low 24 are dropped.
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

TFontSpec FontSpecOf(const vcl::TFont& font) {
  TFontSpec s;
  const std::string n = platform::UpperCase(font.Name);
  // The order of the tests decides names that match several: "DejaVu Sans Mono" is Mono because
  // this test comes first, and "MS Sans Serif" is Sans although it contains SERIF. A name that
  // matches none keeps TFontSpec's default family.
  if (n.find("COURIER") != std::string::npos || n.find("MONO") != std::string::npos)
    s.family = TFontFamily::Mono;
  else if (n.find("TIMES") != std::string::npos || n.find("SERIF") != std::string::npos)
    s.family = n.find("SANS") != std::string::npos ? TFontFamily::Sans : TFontFamily::Serif;
  // A size of zero or less falls back to 8 points.
  s.sizePt = font.Size > 0 ? font.Size : 8;
  s.bold = (font.Style & vcl::fsBold) != 0;
  s.italic = (font.Style & vcl::fsItalic) != 0;
  return s;
}

}  // namespace platform::print
