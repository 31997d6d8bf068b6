// deps: banking platform_print platform_base PkgConfig::PRINT_CAIRO
// boleto_bench.cpp - 1,000 boletos to PDF, against drawing the same texts,
// lines and bars straight with cairo.
//
// Boleto_ToPDF is what GerarPDF does per title, less the file: choose and
// fill the form (barcode, payment line, bars picture), lay it out and draw
// the PDF. Raw_Cairo_SamePage draws, 1,000 times, every text of one such
// page at the place the layout gave it (cairo_show_text, same sizes), its
// lines and the bars picture, each into a PDF of its own. The ratio of the
// two is the form's and the engine's overhead (aim: within 1.5x).
#include "banking/BancoBase.h"
#include "banking/blBoletoForm.h"
#include "banking/blCobranca.h"
#include "platform/SysUtils.h"
#include "platform/print/Render.h"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

namespace {

using namespace platform::print;

// Titles handled per iteration in all three benchmarks. Each one also multiplies its item count by
// it, so their items per second compare title for title.
constexpr int kBoletos = 1000;

// Registers the bank classes before the bank code is set, so a caller needs no setup of its own.
// Only the payer's name, the two numbers and the value vary with i: titulo(1) gives "Cliente 1",
// NossoNumero "10000001", "NF1" and a raw value of 12345700.
banking::TblTitulo titulo(int i) {
  banking::RegistraClassesBanco();
  banking::TblTitulo t;
  auto& c = t.Cedente.ContaBancaria;
  c.Banco.SetCodigo("237");
  c.CodigoAgencia = "1234";
  c.NumeroConta = "0012345";
  c.DigitoConta = "6";
  t.Cedente.CodigoCedente = "7654321";
  t.Cedente.Nome = "Agro Sul Cereais Ltda";
  t.Sacado.Nome = "Cliente " + std::to_string(i);
  t.Sacado.NumeroCPFCGC = "12345678909";
  t.NossoNumero = std::to_string(10000000 + i);
  t.NumeroDocumento = "NF" + std::to_string(i);
  t.Carteira = "09";
  t.ValorDocumento = platform::Currency::FromRaw(12345600 + i * 100);
  t.DataVencimento = platform::EncodeDate(2025, 3, 10);
  t.DataDocumento = platform::EncodeDate(2024, 12, 20);
  t.Instrucoes.Add("Não receber após 30 dias");
  return t;
}

// The titles are built before the loop, so the time covers creating the form, generating its
// layout, rendering the PDF and destroying both.
void Boleto_ToPDF(benchmark::State& state) {
  std::vector<banking::TblTitulo> titulos;
  for (int i = 0; i < kBoletos; ++i) titulos.push_back(titulo(i));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (banking::TblTitulo& t : titulos) {
      const auto form = t.CriarBoleto();
      const std::string pdf = RenderPDF(form->Generate());
      bytes += pdf.size();
      benchmark::DoNotOptimize(pdf.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kBoletos);
  // The sum runs over every iteration, so it is divided by all the PDFs made (three iterations
  // give 3000) and the counter is the mean size of one.
  state.counters["bytes"] = double(bytes) / double(state.iterations() * kBoletos);
}
BENCHMARK(Boleto_ToPDF)->Unit(benchmark::kMillisecond);

// The same work as Boleto_ToPDF without RenderPDF; the gap between the two times is the cost of
// drawing the PDF.
void Boleto_FillAndLayout(benchmark::State& state) {
  std::vector<banking::TblTitulo> titulos;
  for (int i = 0; i < kBoletos; ++i) titulos.push_back(titulo(i));
  for (auto _ : state)
    for (banking::TblTitulo& t : titulos) {
      const auto form = t.CriarBoleto();
      benchmark::DoNotOptimize(&form->Generate());
    }
  state.SetItemsProcessed(state.iterations() * kBoletos);
}
BENCHMARK(Boleto_FillAndLayout)->Unit(benchmark::kMillisecond);

// Cairo hands over the PDF in pieces, in order; each is appended to the std::string passed as
// closure.
cairo_status_t sink(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The closure pairs the PNG's bytes with the offset already read. Cairo wants exactly length
// bytes, so a short remainder is an error: with 100 bytes, offset 90 and length 20, nothing is
// copied and the offset stays.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<std::pair<const std::string*, std::size_t>*>(closure);
  if (r->first->size() - r->second < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->first->data() + r->second, length, data);
  r->second += length;
  return CAIRO_STATUS_SUCCESS;
}

void Raw_Cairo_SamePage(benchmark::State& state) {
  banking::TblTitulo t = titulo(1);
  const auto form = t.CriarBoleto();
  // A reference into what the form generated, so form has to outlive the reads of doc below.
  const TReportDocument& doc = form->Generate();
  struct Texto {
    std::string text;
    double x, y, size;
    bool bold;
  };
  std::vector<Texto> textos;
  std::vector<TDrawOp> linhas;
  TDrawOp barras{};
  for (const TDrawOp& op : doc.pages[0].ops) {
    if (op.kind == TDrawKind::Text)
      textos.push_back({doc.pages[0].TextOf(op), doc.pages[0].glyphs[op.firstGlyph].x,
                        doc.pages[0].glyphs[op.firstGlyph].y, doc.fonts[op.resource].sizePt,
                        doc.fonts[op.resource].bold});
    else if (op.kind == TDrawKind::Line)
      linhas.push_back(op);
    else if (op.kind == TDrawKind::Image)
      barras = op;  // the last picture is the bars
  }
  const std::string png = form->imgCodigoBarras3->Picture;
  for (auto _ : state) {
    for (int i = 0; i < kBoletos; ++i) {
      std::string pdf;
      cairo_surface_t* s = cairo_pdf_surface_create_for_stream(sink, &pdf, 595.276, 841.89);
      cairo_t* cr = cairo_create(s);
      // Layout positions are in 96ths of an inch and PDF units in 72nds: 72 / 96 = 0.75, so x = 96
      // lands at 72 points.
      cairo_scale(cr, 0.75, 0.75);
      for (const Texto& x : textos) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               x.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        // Points to layout units, undone by the scale above: 9 pt becomes 12 units, drawn at 9
        // points on the page.
        cairo_set_font_size(cr, x.size * 96.0 / 72);
        cairo_move_to(cr, x.x, x.y);
        cairo_show_text(cr, x.text.c_str());
      }
      cairo_set_line_width(cr, 1);
      for (const TDrawOp& l : linhas) {
        cairo_move_to(cr, l.x, l.y);
        // w and h are the offsets from the line's start to its end, not a box to fill.
        cairo_line_to(cr, l.x + l.w, l.y + l.h);
        cairo_stroke(cr);
      }
      // The offset starts at 0 for each document, because the PNG is decoded anew each time,
      // inside the timing.
      std::pair<const std::string*, std::size_t> r{&png, 0};
      cairo_surface_t* img = cairo_image_surface_create_from_png_stream(readPng, &r);
      cairo_save(cr);
      cairo_translate(cr, barras.x, barras.y);
      // Stretches the picture's pixels to the box the layout gave it: 200 pixels across a box 100
      // wide scale by 0.5.
      cairo_scale(cr, barras.w / cairo_image_surface_get_width(img), barras.h / cairo_image_surface_get_height(img));
      cairo_set_source_surface(cr, img, 0, 0);
      // Acts on the current source pattern, so it has to follow cairo_set_source_surface, which
      // installs a new one. Nearest keeps the bars' edges from being blended when scaled.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(img);
      cairo_show_page(cr);
      cairo_destroy(cr);
      // Finishing the surface sends the rest of the PDF through sink, so it comes before pdf is
      // read and while pdf still exists.
      cairo_surface_finish(s);
      cairo_surface_destroy(s);
      benchmark::DoNotOptimize(pdf.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kBoletos);
}
BENCHMARK(Raw_Cairo_SamePage)->Unit(benchmark::kMillisecond);

}  // namespace
