// CodigoBarraImagem.cpp - interleaved 2 of 5 pattern and its PNG picture.
//
// Pattern layout for a 44-digit code (widths, "0" narrow, "1" wide):
//
//   OFFSET  LEN  FIELD
//        0    4  start, narrow bar-space-bar-space
//        4  220  22 digit pairs, 10 elements each: bar/space alternating,
//                bars from the first digit, spaces from the second
//      224    3  stop, wide bar, narrow space, narrow bar
//
// 44 digits give 4 + 220 + 3 = 227 elements: 405 pixels (each pair has two
// wide bars and two wide spaces: 6 × 1 + 4 × 3 = 18 pixels per digit pair).
#include "banking/CodigoBarraImagem.h"

#include <cairo.h>

#include <cstdio>

namespace banking {

namespace {

constexpr const char* kLarguras[10] = {"00110", "10001", "01001", "11000", "00101",
                                       "10100", "01100", "00011", "10010", "01010"};

cairo_status_t acumula(void* destino, const unsigned char* dados, unsigned int n) {
  static_cast<std::string*>(destino)->append(reinterpret_cast<const char*>(dados), n);
  return CAIRO_STATUS_SUCCESS;
}

// Draws the picture into a new surface; the caller destroys it.
cairo_surface_t* desenha(const ImagemCodigoBarra& img) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.Largura(), img.Altura());
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (img.Erro()) {
    // "Erro" from a 5 x 7 pixel font at twice the size, top left: no font
    // library involved.
    static constexpr const char* kErro[7] = {
        "11111 00000 00000 00000",
        "10000 00000 00000 00000",
        "10000 10110 10110 01110",
        "11110 11001 11001 10001",
        "10000 10000 10000 10001",
        "10000 10000 10000 10001",
        "11111 10000 10000 01110",
    };
    for (int y = 0; y < 7; ++y)
      for (int x = 0; kErro[y][x] != '\0'; ++x)
        if (kErro[y][x] == '1') cairo_rectangle(cr, 2 + 2 * x, 2 + 2 * y, 2, 2);
    cairo_fill(cr);
  } else {
    int x = 0;
    bool barra = true;
    for (char w : img.Padrao()) {
      const int largura = w == '1' ? ImagemCodigoBarra::kLarga : ImagemCodigoBarra::kEstreita;
      if (barra) cairo_rectangle(cr, x, 0, largura, img.Altura());
      x += largura;
      barra = !barra;
    }
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

}  // namespace

std::string GerarPadraoBarras(std::string_view codigo) {
  for (char c : codigo)
    if (c < '0' || c > '9') return "Erro";
  std::string larguras;
  larguras.reserve(codigo.size() * 5 + 5);
  if (codigo.size() % 2 != 0) larguras += kLarguras[0];
  for (char c : codigo) larguras += kLarguras[c - '0'];

  std::string padrao = "0000";
  padrao.reserve(larguras.size() + 7);
  for (std::size_t b = 0; b + 10 <= larguras.size(); b += 10)
    for (std::size_t k = 0; k < 5; ++k) {
      padrao += larguras[b + k];
      padrao += larguras[b + 5 + k];
    }
  padrao += "100";
  return padrao;
}

ImagemCodigoBarra ImagemCodigoBarra::De(std::string_view codigo) {
  ImagemCodigoBarra img;
  img.m_padrao = GerarPadraoBarras(codigo);
  if (img.Erro()) {
    img.m_largura = kLarguraErro;
    return img;
  }
  for (char w : img.m_padrao) img.m_largura += w == '1' ? kLarga : kEstreita;
  return img;
}

std::string ImagemCodigoBarra::Png() const {
  cairo_surface_t* s = desenha(*this);
  std::string png;
  if (cairo_surface_write_to_png_stream(s, acumula, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(s);
  return png;
}

bool ImagemCodigoBarra::SalvaPng(const std::string& caminho) const {
  const std::string png = Png();
  if (png.empty()) return false;
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace banking
