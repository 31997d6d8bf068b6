// TextosCairo.h - the raw side of a report bench's drawing: every text of a
// laid-out document at the place the engine gave it, in its family, weight
// and size, drawn again straight with cairo into a PDF of as many pages.
#pragma once

#include "platform/print/Document.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

namespace bench {

struct TextoPosto {
  std::string texto;
  double x, y, tamanhoPx;
  bool negrito, mono;
};
using PaginasDeTexto = std::vector<std::vector<TextoPosto>>;

/// The texts of each page of `doc`, read once before the timing.
inline PaginasDeTexto TextosDe(const platform::print::TReportDocument& doc) {
  using namespace platform::print;
  PaginasDeTexto paginas;
  for (const TPageLayout& p : doc.pages) {
    paginas.emplace_back();
    for (const TDrawOp& op : p.ops)
      if (op.kind == TDrawKind::Text) {
        const TFontSpec& f = doc.fonts[op.resource];
        paginas.back().push_back({p.TextOf(op), p.glyphs[op.firstGlyph].x, p.glyphs[op.firstGlyph].y,
                                  f.sizePt * 96.0 / 72, f.bold, f.family == TFontFamily::Mono});
      }
  }
  return paginas;
}

inline cairo_status_t juntaPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

/// The texts drawn with cairo_show_text on pages of `larguraPt` x `alturaPt` points; the PDF's bytes.
inline std::string DesenhaTextos(const PaginasDeTexto& paginas, double larguraPt = 595.276,
                                 double alturaPt = 841.89) {
  std::string pdf;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(juntaPdf, &pdf, larguraPt, alturaPt);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, 0.75, 0.75);
  bool negrito = false, mono = false, primeira = true;
  double tamanho = 0;
  for (const auto& pagina : paginas) {
    for (const TextoPosto& t : pagina) {
      if (primeira || t.negrito != negrito || t.mono != mono) {
        cairo_select_font_face(cr, t.mono ? "DejaVu Sans Mono" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               t.negrito ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        negrito = t.negrito;
        mono = t.mono;
        primeira = false;
        tamanho = 0;
      }
      if (t.tamanhoPx != tamanho) cairo_set_font_size(cr, tamanho = t.tamanhoPx);
      cairo_move_to(cr, t.x, t.y);
      cairo_show_text(cr, t.texto.c_str());
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return pdf;
}

}  // namespace bench
