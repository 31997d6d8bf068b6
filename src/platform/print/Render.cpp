// Render.cpp - drawing a laid-out report with cairo, and as plain text.
//
// One drawing routine serves PDF and PNG: the context's user space is
// design pixels (scaled to points for PDF, to the resolution for PNG), the
// font, colour and line width are set only when they change, and texts go
// out as the glyphs the layout placed (cairo_show_glyphs), never measured
// again. Pictures are decoded PNG surfaces scaled to their boxes.
#include "platform/print/Render.h"

#include "platform/os/AtomicFile.h"
#include "platform/print/Fonts_p.h"
#include "platform/print/Report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <map>
#include <type_traits>

namespace platform::print {

// drawPage casts the page's TGlyph array straight to cairo_glyph_t for cairo_show_glyphs, so a
// change to either type's size or index must stop the build. The members must also stay in cairo's
// order: index, x, y.
static_assert(sizeof(TGlyph) == sizeof(cairo_glyph_t) &&
                  std::is_same_v<decltype(TGlyph::index), decltype(cairo_glyph_t::index)>,
              "TGlyph must be laid out as cairo_glyph_t");

// Cairo and the pixman it draws with keep process-wide state they never
// free (font caches, pixman's implementations made when it loads). When the
// library that uses them is a shared object the host unloads, they would
// go with it and strand that memory; so, once loaded, they stay
// (RTLD_NODELETE also keeps cairo's own dependencies mapped).
[[maybe_unused]] static const bool kCairoStays = [] {
  Dl_info info{};
  // RTLD_NOLOAD loads nothing new: it reopens the object already mapped that holds cairo_version,
  // just to add the NODELETE flag. The handle is dropped on purpose, since the flag outlasts it.
  if (dladdr(reinterpret_cast<void*>(&cairo_version), &info) && info.dli_fname)
    (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return true;
}();

// ---- pictures ------------------------------------------------------------------

struct TImageData {
  // One cairo reference, handed over by DecodeImage and dropped in the destructor. Share the
  // struct through its shared_ptr rather than copying it, because a copy would drop the same
  // reference again.
  cairo_surface_t* surface = nullptr;
  ~TImageData() {
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

// Read position over a string the caller keeps; the string must outlive the decoding call.
struct ReadState {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<ReadState*>(closure);
  // A short read is an error, not a partial success: with 10 bytes, at = 8 and length 4, only 2
  // are left and nothing is copied. Since at never passes size(), the subtraction cannot wrap.
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes->data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo's write callback for both the PDF and PNG streams; closure is the std::string that
// collects the output. Cairo calls it repeatedly, for a PDF also while the surface is being
// finished, so that string must live until then.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<TImageData> DecodeImage(const std::string& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // Turns away data that is not PNG before cairo sees it. The length is given as 8 because the
  // literal also carries a terminating zero.
  if (bytes.size() < 8 || bytes.compare(0, 8, kSignature, 8) != 0) return nullptr;
  ReadState r{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &r);
  // Cairo reports a failed decode through an error surface, not a null pointer, so the status has
  // to be asked for, and the surface is destroyed on this path too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0 ||
      cairo_image_surface_get_height(s) <= 0) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto img = std::make_shared<TImageData>();
  img->surface = s;
  return img;
}

int ImageWidth(const TImageData& image) { return cairo_image_surface_get_width(image.surface); }
int ImageHeight(const TImageData& image) { return cairo_image_surface_get_height(image.surface); }

// ---- drawing -----------------------------------------------------------------------

namespace {

// Splits 0xRRGGBB into cairo's 0..1 channels: 0x0078D7 gives red 0, green 120/255 and blue
// 215/255.
void setColor(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void drawPage(cairo_t* cr, const TReportDocument& doc, const TPageLayout& page) {
  std::vector<TFontEntry*> fonts;
  fonts.reserve(doc.fonts.size());
  // Resolved once per page, in the order of doc.fonts, so that a text's op.resource indexes this
  // vector directly.
  for (const TFontSpec& spec : doc.fonts) fonts.push_back(&FontFor(spec));
  // The font and colour last set on the context. -1 matches no real value, as both are held in 64
  // bits, so the first operation sets its own; this matters because RenderPDF restores the context
  // between pages.
  std::int64_t font = -1;
  std::int64_t color = -1;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const auto useColor = [&](std::uint32_t rgb) {
    if (color == std::int64_t(rgb)) return;
    setColor(cr, rgb);
    color = rgb;
  };
  for (const TDrawOp& op : page.ops) {
    switch (op.kind) {
      case TDrawKind::Text: {
        if (font != std::int64_t(op.resource)) {
          fonts[op.resource]->Select(cr);
          font = op.resource;
        }
        useColor(op.color);
        // The glyphs carry their own page positions, so op.x and op.y play no part here; the
        // operation only names a contiguous run in page.glyphs.
        cairo_show_glyphs(cr, reinterpret_cast<const cairo_glyph_t*>(&page.glyphs[op.firstGlyph]),
                          int(op.glyphCount));
        break;
      }
      case TDrawKind::Fill:
        useColor(op.color);
        cairo_rectangle(cr, op.x, op.y, op.w, op.h);
        cairo_fill(cr);
        break;
      case TDrawKind::Line:
        useColor(op.color);
        cairo_set_line_width(cr, op.penWidth);
        cairo_move_to(cr, op.x, op.y);
        // For a line, w and h are offsets to the end point, so h = 0 makes it horizontal and w = 0
        // vertical.
        cairo_line_to(cr, op.x + op.w, op.y + op.h);
        cairo_stroke(cr);
        break;
      case TDrawKind::Frame:
        useColor(op.color);
        cairo_set_line_width(cr, op.penWidth);
        // A stroke is centred on its path, so the path moves in by half the pen to keep the ink
        // inside the box. With x = 10, w = 100 and a pen of 2, the path runs from 11 to 109 and
        // the ink from 10 to 110.
        cairo_rectangle(cr, op.x + op.penWidth / 2, op.y + op.penWidth / 2, op.w - op.penWidth,
                        op.h - op.penWidth);
        cairo_stroke(cr);
        break;
      case TDrawKind::Image: {
        const TImageData& img = *doc.images[op.resource];
        cairo_save(cr);
        cairo_translate(cr, op.x, op.y);
        // Maps picture pixels onto the box, each axis on its own: a picture 200 pixels wide in a
        // box of 50 is scaled by 0.25. The translation comes first so that the box's corner is not
        // scaled.
        cairo_scale(cr, op.w / ImageWidth(img), op.h / ImageHeight(img));
        cairo_set_source_surface(cr, img.surface, 0, 0);
        // The filter belongs to the source pattern, so it can only be set after
        // cairo_set_source_surface has made that pattern.
        if (!op.smooth) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        // The picture took the place of the colour as source. Forgetting the cached colour makes
        // the next operation set its own instead of relying on the restore.
        color = -1;
        break;
      }
    }
  }
}

// With 96 design pixels to the inch this is 0.75, so an A4 width of about 793.7 pixels becomes
// 595.3 points.
constexpr double kPointsPerPixel = 72.0 / kPixelsPerInch;

}  // namespace

std::string RenderPDF(const TReportDocument& doc) {
  std::string out;
  // Cairo wants a size when the surface is created. A4 stands in when there are no pages;
  // otherwise the loop sets the size again for each page.
  const double w0 = doc.pages.empty() ? MMToPixels(210) : doc.pages[0].WidthPx();
  const double h0 = doc.pages.empty() ? MMToPixels(297) : doc.pages[0].HeightPx();
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(appendBytes, &out, w0 * kPointsPerPixel,
                                                           h0 * kPointsPerPixel);
  if (!doc.title.empty()) cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, doc.title.c_str());
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "NotasEntrada");
  cairo_t* cr = cairo_create(s);
  for (const TPageLayout& page : doc.pages) {
    // The size must be set before anything is drawn on the page it applies to, hence right after
    // the previous cairo_show_page.
    cairo_pdf_surface_set_size(s, page.WidthPx() * kPointsPerPixel, page.HeightPx() * kPointsPerPixel);
    // Without the save and restore the scales would multiply: the second page would be drawn at
    // 0.75 x 0.75 = 0.5625.
    cairo_save(cr);
    cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
    drawPage(cr, doc, page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  // The context keeps its first error, so one check after the loop covers the drawing, but it must
  // be read before the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the PDF through appendBytes, so `out` is complete only after this
  // call and errors from this last part show only in the status read next.
  cairo_surface_finish(s);
  const cairo_status_t finished = cairo_surface_status(s);
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
    throw EPrintError(std::string("Falha ao gerar o PDF: ") +
                      cairo_status_to_string(status != CAIRO_STATUS_SUCCESS ? status : finished));
  return out;
}

void SavePDF(const TReportDocument& doc, const std::string& path) {
  // Rendered before the temporary file is made, so a drawing error leaves the disk alone and
  // reaches the caller as RenderPDF threw it.
  const std::string pdf = RenderPDF(doc);
  try {
    platform::os::TempFileBeside file(path);
    for (std::size_t done = 0; done < pdf.size();) {
      // write may take fewer bytes than offered, so the loop goes on from `done`; a call
      // interrupted by a signal is simply repeated.
      const ssize_t w = ::write(file.Fd(), pdf.data() + done, pdf.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw platform::os::EInOutError(path + ": " + std::strerror(errno));
      done += std::size_t(w);
    }
    // Reached only once the last byte is written; an error above throws past it.
    file.Commit();
  } catch (const platform::os::EInOutError& e) {
    throw EPrintError("Não foi possível gravar o arquivo " + e.Message());
  }
}

namespace {

/// The page drawn on a white RGB24 surface; nullptr for a page out of range.
cairo_surface_t* pageSurface(const TReportDocument& doc, int page, double dpi) {
  // A resolution of zero or less is refused as well. Otherwise the caller owns the surface and
  // must destroy it.
  if (page < 0 || page >= doc.PageCount() || dpi <= 0) return nullptr;
  const TPageLayout& p = doc.pages[std::size_t(page)];
  const double scale = dpi / kPixelsPerInch;
  // Rounded to whole pixels and kept to at least one, so a tiny resolution still gives a surface
  // with an area. A4 at 96 dpi gives 793.7, so 794.
  const int w = std::max(1, int(std::lround(p.WidthPx() * scale)));
  const int h = std::max(1, int(std::lround(p.HeightPx() * scale)));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  drawPage(cr, doc, p);
  cairo_destroy(cr);
  // Completes pending drawing, so that RenderMonochrome can read the pixels straight from memory.
  cairo_surface_flush(s);
  return s;
}

}  // namespace

// Negative sizes become 0. m_bits is sized from the clamped members, which works because they are
// declared before it.
TMonoPicture::TMonoPicture(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_bits(std::size_t(m_width) * std::size_t(m_height), 0) {}

bool TMonoPicture::Black(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  return m_bits[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] != 0;
}

void TMonoPicture::SetBlack(int x, int y, bool black) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_bits[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = black ? 1 : 0;
}

TMonoPicture TMonoPicture::Stretched(int x0, int y0, int x1, int y1, int width, int height) const {
  TMonoPicture out(width, height);
  if (out.Empty() || x1 <= x0 || y1 <= y0) return out;
  for (int y = 0; y < out.m_height; ++y) {
    // Nearest-pixel sampling, rounding down: three source rows over six give 0, 0, 1, 1, 2, 2, and
    // y1 itself is never reached. The product is taken in 64 bits so that large pictures do not
    // overflow.
    const int sy = y0 + int(std::int64_t(y) * (y1 - y0) / out.m_height);
    for (int x = 0; x < out.m_width; ++x)
      out.SetBlack(x, y, Black(x0 + int(std::int64_t(x) * (x1 - x0) / out.m_width), sy));
  }
  return out;
}

std::string TMonoPicture::Png() const {
  if (Empty()) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < m_height; ++y) {
    // The stride is in bytes and is cairo's to choose, so rows are found through it and not
    // through m_width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < m_width; ++x) row[x] = Black(x, y) ? 0x000000u : 0xFFFFFFu;
  }
  // Cairo must be told that the pixels were changed behind its back before it reads the surface
  // again.
  cairo_surface_mark_dirty(s);
  std::string png;
  if (cairo_surface_write_to_png_stream(s, appendBytes, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(s);
  return png;
}

TMonoPicture RenderMonochrome(const TReportDocument& doc, int page, double dpi) {
  cairo_surface_t* s = pageSurface(doc, page, dpi);
  if (!s) return {};
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  TMonoPicture out(w, h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      // Weighted brightness from 0 to 255; the weights add up to 1000. Pure red gives 76 and turns
      // black, pure green gives 149 and stays white. Smoothed edges are cut at the same threshold.
      const int grey = (299 * int((p >> 16) & 0xFF) + 587 * int((p >> 8) & 0xFF) + 114 * int(p & 0xFF)) / 1000;
      out.SetBlack(x, y, grey < 128);
    }
  }
  cairo_surface_destroy(s);
  return out;
}

std::string RenderPNG(const TReportDocument& doc, int page, double dpi) {
  cairo_surface_t* s = pageSurface(doc, page, dpi);
  if (!s) return {};
  std::string png;
  if (cairo_surface_write_to_png_stream(s, appendBytes, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(s);
  return png;
}

// ---- plain text ---------------------------------------------------------------------

namespace {

/// A line of the text rendering: one cell per column, UTF-8 characters.
struct TextLine {
  std::vector<std::string> cells;
  void put(int col, std::string_view ch) {
    if (col < 0) return;
    // Fills the gap up to `col` with spaces. A cell holds a whole UTF-8 character, so accented
    // letters do not shift the columns after them.
    if (cells.size() <= std::size_t(col)) cells.resize(std::size_t(col) + 1, " ");
    cells[std::size_t(col)] = std::string(ch);
  }
  std::string str() const {
    std::string s;
    for (const auto& c : cells) s += c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// Nearest column: x = 20 falls in column 3, x = 21 in column 4.
int column(double x) { return int(std::lround(x / kTextColumnPixels)); }

}  // namespace

std::string RenderText(const TReportDocument& doc, int page) {
  if (page < 0 || page >= doc.PageCount()) return {};
  const TPageLayout& p = doc.pages[std::size_t(page)];
  std::map<long, TextLine> lines;  // by top, in tenths of a pixel
  // Rounding to tenths puts tops of 12.31 and 12.34 on one line, while 12.3 and 12.4 stay apart.
  // The map's order then gives the lines from top to bottom.
  const auto lineAt = [&](double y) -> TextLine& { return lines[std::lround(y * 10)]; };
  const auto rule = [&](double x, double y, double w) {
    TextLine& l = lineAt(y);
    // Stops before the column where the right edge falls, but draws at least one dash: x = 12 and
    // w = 60 fill columns 2 to 11, while w = 2 still marks column 2.
    for (int c = column(x), e = std::max(column(x + w) - 1, column(x)); c <= e; ++c) l.put(c, "-");
  };
  for (const TDrawOp& op : p.ops) {
    switch (op.kind) {
      case TDrawKind::Text: {
        TextLine& l = lineAt(op.y);
        int col = column(p.glyphs[op.firstGlyph].x);
        const std::string_view text(p.text.data() + op.textStart, op.textLength);
        for (std::size_t i = 0; i < text.size();) {
          const std::size_t at = i;
          // Moves i past one UTF-8 character, so the bytes from `at` to i are that character and
          // take one column.
          NextCodePoint(text, i);
          l.put(col++, text.substr(at, i - at));
        }
        break;
      }
      case TDrawKind::Line:
        // Vertical and slanted lines have no form in the text and are left out, as are the sides
        // of frames.
        if (op.h == 0) rule(op.x, op.y, op.w);
        break;
      case TDrawKind::Frame:
        rule(op.x, op.y, op.w);
        rule(op.x, op.y + op.h, op.w);
        break;
      case TDrawKind::Image: {
        TextLine& l = lineAt(op.y);
        int col = column(op.x);
        for (char c : std::string_view("[image]")) l.put(col++, std::string(1, c));
        break;
      }
      case TDrawKind::Fill: break;
    }
  }
  // Keeps one decimal and drops it when zero: 210 gives "210", 215.9 gives "215.9".
  const auto mm = [](double v) {
    const long r = std::lround(v * 10);
    return std::to_string(r / 10) + (r % 10 ? "." + std::to_string(r % 10) : "");
  };
  std::string out = "=== page " + std::to_string(page + 1) + "/" + std::to_string(doc.PageCount()) +
                    " " + mm(p.widthMM) + "x" + mm(p.heightMM) + " mm ===\n";
  // Only tops that something was placed on have a line, so vertical gaps on the page do not show
  // as blank lines.
  for (const auto& [y, line] : lines) out += line.str() + "\n";
  return out;
}

std::string RenderText(const TReportDocument& doc) {
  std::string out;
  for (int i = 0; i < doc.PageCount(); ++i) out += RenderText(doc, i);
  return out;
}

}  // namespace platform::print
