// Fonts_p.h - the report fonts: DejaVu files, metrics and glyphs.
//
// Private to src/platform/print/. Every report font is one of the DejaVu
// files that fonts-dejavu-core installs, loaded from its file (never looked
// up by name), unhinted, so a text is as wide on every machine and in every
// output: PDF, PNG, the preview and the layout that placed it. Widths are in
// design pixels (96 per inch); a font of S points is S * 96 / 72 pixels.
//
// The family follows the requested name: a name with "Courier" or "Mono" is
// DejaVu Sans Mono, one with "Times" or "Serif" DejaVu Serif, any other
// DejaVu Sans. Bold has its own file; italic is the upright face slanted.
#pragma once

#include "platform/print/Document.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace platform::print {

struct TGlyphInfo {
  std::uint32_t index = 0;
  float advance = 0;
};

/// One family, style and size.
class TFontEntry {
 public:
  TFontEntry(const TFontSpec& spec);
  ~TFontEntry();
  TFontEntry(const TFontEntry&) = delete;
  TFontEntry& operator=(const TFontEntry&) = delete;

  const TFontSpec& Spec() const { return m_spec; }
  double SizePx() const { return m_sizePx; }
  double Ascent() const { return m_ascent; }
  double Descent() const { return m_descent; }
  /// Distance between two lines of a memo.
  double LineHeight() const { return m_lineHeight; }
  /// The glyph and advance of a code point (cached).
  const TGlyphInfo& Glyph(char32_t c);
  /// Width of a UTF-8 text.
  double TextWidth(std::string_view utf8);
  /// Selects the font on a context whose user space is design pixels, at any resolution.
  void Select(cairo_t* cr) const;

 private:
  TGlyphInfo load(char32_t c);
  cairo_matrix_t matrix() const;
  TFontSpec m_spec;
  double m_sizePx;
  double m_ascent = 0, m_descent = 0, m_lineHeight = 0;
  cairo_font_face_t* m_face = nullptr;
  cairo_scaled_font_t* m_scaled = nullptr;
  void* m_ftFace = nullptr;
  std::array<TGlyphInfo, 256> m_latin{};
  std::array<bool, 256> m_latinLoaded{};
  std::unordered_map<char32_t, TGlyphInfo> m_other;
};

/// The process's fonts, by spec; entries live until exit.
TFontEntry& FontFor(const TFontSpec& spec);

/// Decodes one code point of UTF-8 at `i` and moves past it; a malformed
/// sequence gives U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

}  // namespace platform::print
