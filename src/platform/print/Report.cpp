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

double TPageSetup::WidthMM() const {
  return Orientation == TPrinterOrientation::poPortrait ? PaperWidth : PaperHeight;
}

double TPageSetup::HeightMM() const {
  return Orientation == TPrinterOrientation::poPortrait ? PaperHeight : PaperWidth;
}

int TPageSetup::PrintableWidth() const {
  return int(std::floor(MMToPixels(WidthMM() - LeftMargin - RightMargin) + 1e-9));
}

// ---- elements ---------------------------------------------------------------

TReportElement::TReportElement(vcl::TComponent* owner, TElementKind kind)
    : vcl::TComponent(owner), m_kind(kind) {}

TReportElement::~TReportElement() { SetBand(nullptr); }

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

TReportShape::TReportShape(vcl::TComponent* owner) : TReportElement(owner, TElementKind::Shape) {}

TReportImage::TReportImage(vcl::TComponent* owner) : TReportElement(owner, TElementKind::Image) {}

// ---- bands and report -----------------------------------------------------------

TReportBand::TReportBand(vcl::TComponent* owner, TBandKind kind)
    : vcl::TComponent(owner), Kind(kind) {}

TReportBand::~TReportBand() {
  SetReport(nullptr);
  for (TReportElement* e : m_elements) e->m_band = nullptr;
}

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
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

TFontSpec FontSpecOf(const vcl::TFont& font) {
  TFontSpec s;
  const std::string n = platform::UpperCase(font.Name);
  if (n.find("COURIER") != std::string::npos || n.find("MONO") != std::string::npos)
    s.family = TFontFamily::Mono;
  else if (n.find("TIMES") != std::string::npos || n.find("SERIF") != std::string::npos)
    s.family = n.find("SANS") != std::string::npos ? TFontFamily::Sans : TFontFamily::Serif;
  s.sizePt = font.Size > 0 ? font.Size : 8;
  s.bold = (font.Style & vcl::fsBold) != 0;
  s.italic = (font.Style & vcl::fsItalic) != 0;
  return s;
}

}  // namespace platform::print
