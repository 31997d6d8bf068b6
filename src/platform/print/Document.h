// Document.h - a report laid out into pages, ready to be drawn.
//
// The banded engine (Report.h) turns bands and data into a TReportDocument:
// pages of drawing operations with every position fixed in design pixels
// (96 per inch) from the paper's top-left corner, texts already turned
// into glyphs and cut to their boxes. Every output draws the same
// document: PDF and PNG through cairo, plain text for tests and the
// console (Render.h), the preview window (Viewer.h). Nothing here measures
// or lays out again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::print {

/// Design pixels per inch: report positions, band heights and text widths.
constexpr double kPixelsPerInch = 96.0;
constexpr double MMToPixels(double mm) { return mm * kPixelsPerInch / 25.4; }
constexpr double PixelsToMM(double px) { return px * 25.4 / kPixelsPerInch; }

enum class TFontFamily : std::uint8_t { Sans, Serif, Mono };

/// A report font: family, size in points, bold, italic.
struct TFontSpec {
  TFontFamily family = TFontFamily::Sans;
  double sizePt = 8;
  bool bold = false;
  bool italic = false;
  bool operator==(const TFontSpec&) const = default;
};

/// A glyph at its place (the layout of cairo's own glyph record).
struct TGlyph {
  unsigned long index;
  double x, y;
};

enum class TDrawKind : std::uint8_t { Text, Fill, Line, Frame, Image };

/// One drawing operation. Colours are 0xRRGGBB.
struct TDrawOp {
  TDrawKind kind = TDrawKind::Text;
  /// The box (Text: the element's box; Line: from (x, y) to (x + w, y + h)).
  float x = 0, y = 0, w = 0, h = 0;
  std::uint32_t color = 0;
  float penWidth = 1;
  /// Text: index in TReportDocument::fonts; Image: index in images.
  std::uint32_t resource = 0;
  /// Text: the glyphs [firstGlyph, firstGlyph + glyphCount) of the page.
  std::uint32_t firstGlyph = 0, glyphCount = 0;
  /// Text: the characters drawn, [textStart, textStart + textLength) of the page's text.
  std::uint32_t textStart = 0, textLength = 0;
  /// Image: scaled with smoothing; false draws each pixel as a sharp block.
  bool smooth = true;
};

struct TPageLayout {
  double widthMM = 210, heightMM = 297;
  std::vector<TDrawOp> ops;
  std::vector<TGlyph> glyphs;
  std::string text;
  double WidthPx() const { return MMToPixels(widthMM); }
  double HeightPx() const { return MMToPixels(heightMM); }
  /// The characters of a text operation.
  std::string TextOf(const TDrawOp& op) const { return text.substr(op.textStart, op.textLength); }
};

/// A decoded picture (the cairo surface stays inside the .cpp).
struct TImageData;
/// Decodes PNG bytes; nullptr when they are not a picture.
std::shared_ptr<TImageData> DecodeImage(const std::string& bytes);
/// Pixel size of a decoded picture.
int ImageWidth(const TImageData& image);
int ImageHeight(const TImageData& image);

struct TReportDocument {
  std::string title;
  std::vector<TPageLayout> pages;
  std::vector<TFontSpec> fonts;
  std::vector<std::shared_ptr<TImageData>> images;
  int PageCount() const { return int(pages.size()); }
};

}  // namespace platform::print
