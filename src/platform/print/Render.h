// Render.h - a laid-out report as PDF, PNG or plain text.
//
// PDF and PNG are drawn by cairo from the document's glyphs and shapes;
// page sizes come from the document (an A4 page is 595 x 842 points, or
// 794 x 1123 pixels at 96 dots per inch). The plain text is for tests and
// the console: each page opens with "=== page N/M WxH mm ===", then one
// line per distinct top of the texts on it, texts placed at column x / 6
// (six design pixels a column), horizontal lines and frames drawn with "-",
// pictures as "[image]"; lines are right-trimmed and a later text
// overwrites an earlier one where they meet.
#pragma once

#include "platform/print/Document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::print {

/// A black-and-white picture, one byte a pixel (1 black), rows top down.
class TMonoPicture {
 public:
  TMonoPicture() = default;
  /// All white.
  TMonoPicture(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }
  /// False outside the picture.
  bool Black(int x, int y) const;
  void SetBlack(int x, int y, bool black);
  /// The rectangle from (x0, y0) up to (x1, y1), exclusive, stretched over
  /// width x height; pixels outside the picture are white.
  TMonoPicture Stretched(int x0, int y0, int x1, int y1, int width, int height) const;
  /// PNG bytes; "" for an empty picture.
  std::string Png() const;

 private:
  int m_width = 0, m_height = 0;
  std::vector<std::uint8_t> m_bits;
};

/// The whole document as PDF bytes (no page: a valid file without pages).
std::string RenderPDF(const TReportDocument& doc);
/// Writes RenderPDF whole or not at all; throws EPrintError naming the file.
void SavePDF(const TReportDocument& doc, const std::string& path);
/// One page (0-based) as PNG bytes at `dpi` dots per inch; "" for a page out of range.
std::string RenderPNG(const TReportDocument& doc, int page, double dpi = kPixelsPerInch);
/// One page (0-based) at `dpi`, each pixel black when darker than mid grey;
/// empty for a page out of range. An A4 page at 96 dpi is 794 x 1123.
TMonoPicture RenderMonochrome(const TReportDocument& doc, int page, double dpi = kPixelsPerInch);
/// One page (0-based) as text; "" for a page out of range.
std::string RenderText(const TReportDocument& doc, int page);
/// Every page as text, one after another.
std::string RenderText(const TReportDocument& doc);

/// Columns and rows of the text rendering.
constexpr double kTextColumnPixels = 6;

}  // namespace platform::print
