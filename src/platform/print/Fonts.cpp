// Fonts.cpp - DejaVu faces through FreeType and cairo, metrics and glyphs.
//
// Each font file is opened once per process (FT_New_Face) and wrapped in a
// cairo font face that owns it. A TFontEntry is one face at one size: a
// cairo scaled font in design-pixel space with hinting off (hinted advances
// would depend on the output's resolution), plus a cache of glyph indices
// and advances per code point, so laying out a text costs a table look-up
// per character.
#include "platform/print/Fonts_p.h"

#include "platform/print/Report.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>

namespace platform::print {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

const char* fileOf(TFontFamily family, bool bold) {
  switch (family) {
    case TFontFamily::Sans: return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    case TFontFamily::Serif: return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    case TFontFamily::Mono: return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
  }
  return "DejaVuSans.ttf";
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw EPrintError("FreeType não pôde ser iniciado");
    return l;
  }();
  return lib;
}

const cairo_user_data_key_t kFaceKey{};

/// A cairo face over a FreeType face it owns; kept for the process.
struct LoadedFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* face = nullptr;
  LoadedFace() = default;
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;
  ~LoadedFace() {
    if (face) cairo_font_face_destroy(face);
  }
};

LoadedFace& loadFace(TFontFamily family, bool bold) {
  static std::map<std::pair<int, bool>, LoadedFace> faces;
  LoadedFace& f = faces[{int(family), bold}];
  if (f.face) return f;
  const std::string path = std::string(kFontDir) + fileOf(family, bold);
  FT_Face ft = nullptr;
  if (FT_New_Face(library(), path.c_str(), 0, &ft) != 0)
    throw EPrintError("Fonte não encontrada: " + path + " (pacote fonts-dejavu-core)");
  f.ft = ft;
  f.face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  // The FreeType face goes with the cairo face.
  cairo_font_face_set_user_data(f.face, &kFaceKey, ft,
                                [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  return f;
}

cairo_font_options_t* fontOptions() {
  static cairo_font_options_t* o = [] {
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    return opts;
  }();
  return o;
}

}  // namespace

TFontEntry::TFontEntry(const TFontSpec& spec)
    : m_spec(spec), m_sizePx(spec.sizePt * kPixelsPerInch / 72.0) {
  LoadedFace& f = loadFace(spec.family, spec.bold);
  m_ftFace = f.ft;
  m_face = f.face;
  cairo_font_face_reference(m_face);
  cairo_matrix_t ctm;
  cairo_matrix_init_identity(&ctm);
  const cairo_matrix_t font = matrix();
  m_scaled = cairo_scaled_font_create(m_face, &font, &ctm, fontOptions());
  if (cairo_scaled_font_status(m_scaled) != CAIRO_STATUS_SUCCESS)
    throw EPrintError("Fonte inválida para o relatório");
  cairo_font_extents_t e;
  cairo_scaled_font_extents(m_scaled, &e);
  m_ascent = e.ascent;
  m_descent = e.descent;
  m_lineHeight = e.height;
}

TFontEntry::~TFontEntry() {
  cairo_scaled_font_destroy(m_scaled);
  cairo_font_face_destroy(m_face);
}

TGlyphInfo TFontEntry::load(char32_t c) {
  TGlyphInfo g;
  g.index = FT_Get_Char_Index(static_cast<FT_Face>(m_ftFace), FT_ULong(c));
  cairo_glyph_t glyph{g.index, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(m_scaled, &glyph, 1, &e);
  g.advance = float(e.x_advance);
  return g;
}

const TGlyphInfo& TFontEntry::Glyph(char32_t c) {
  if (c < 256) {
    if (!m_latinLoaded[c]) {
      m_latin[c] = load(c);
      m_latinLoaded[c] = true;
    }
    return m_latin[c];
  }
  auto it = m_other.find(c);
  if (it == m_other.end()) it = m_other.emplace(c, load(c)).first;
  return it->second;
}

double TFontEntry::TextWidth(std::string_view utf8) {
  double w = 0;
  for (std::size_t i = 0; i < utf8.size();) w += Glyph(NextCodePoint(utf8, i)).advance;
  return w;
}

cairo_matrix_t TFontEntry::matrix() const {
  // Italic is the upright face slanted by a fifth of its size: the
  // advances stay those of the upright face.
  cairo_matrix_t m;
  cairo_matrix_init(&m, m_sizePx, 0, m_spec.italic ? -0.2 * m_sizePx : 0, m_sizePx, 0, 0);
  return m;
}

void TFontEntry::Select(cairo_t* cr) const {
  cairo_set_font_face(cr, m_face);
  const cairo_matrix_t m = matrix();
  cairo_set_font_matrix(cr, &m);
  cairo_set_font_options(cr, fontOptions());
}

TFontEntry& FontFor(const TFontSpec& spec) {
  // A handful of specs per report: a short list beats hashing doubles.
  static std::vector<std::unique_ptr<TFontEntry>> entries;
  for (auto& e : entries)
    if (e->Spec() == spec) return *e;
  entries.push_back(std::make_unique<TFontEntry>(spec));
  return *entries.back();
}

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const unsigned c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  const std::size_t n = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                        : c >= 0xF0 && c < 0xF5 ? 3 : 0;
  if (n == 0 || i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = c & (0x3Fu >> n);
  for (std::size_t k = 1; k <= n; ++k) {
    const unsigned cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  const char32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return cp;
}

}  // namespace platform::print
