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

#include <array>
#include <cstdint>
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

namespace {

std::uint32_t crc32(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
  static const auto tabela = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = tabela[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void poe32(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void bloco(std::string& png, const char* tipo, const std::string& dados) {
  poe32(png, std::uint32_t(dados.size()));
  const std::size_t inicio = png.size();
  png.append(tipo, 4).append(dados);
  poe32(png, crc32(reinterpret_cast<const unsigned char*>(png.data() + inicio), png.size() - inicio));
}

/// The bars as a 1-bit grey PNG, its rows stored in the zlib stream
/// uncompressed: every row is the same and the picture is small, so the
/// compressor would only cost time. Decodes to the pixels desenha draws.
std::string pngDasBarras(const ImagemCodigoBarra& img) {
  const int largura = img.Largura(), altura = img.Altura();
  const std::size_t bytesLinha = std::size_t(largura + 7) / 8;
  std::string linha(1 + bytesLinha, '\0');  // filter "none", then the pixels, 1 = white
  int x = 0;
  bool barra = true;
  for (char w : img.Padrao()) {
    const int n = w == '1' ? ImagemCodigoBarra::kLarga : ImagemCodigoBarra::kEstreita;
    if (!barra)
      for (int k = x; k < x + n; ++k) linha[1 + std::size_t(k / 8)] |= static_cast<char>(0x80 >> (k % 8));
    x += n;
    barra = !barra;
  }
  std::string cru;
  cru.reserve(linha.size() * std::size_t(altura));
  for (int y = 0; y < altura; ++y) cru += linha;
  if (cru.size() > 0xFFFF) return {};  // one stored block holds it (a 44-digit code: 2,600 bytes)

  std::string zlib = "\x78\x01";
  zlib += '\x01';  // final block, stored
  const auto n = std::uint16_t(cru.size());
  zlib += static_cast<char>(n & 0xFF), zlib += static_cast<char>(n >> 8);
  zlib += static_cast<char>(~n & 0xFF), zlib += static_cast<char>((~n >> 8) & 0xFF);
  zlib += cru;
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (unsigned char c : cru) a = (a + c) % 65521, b = (b + a) % 65521;
  poe32(zlib, b << 16 | a);

  std::string ihdr;
  poe32(ihdr, std::uint32_t(largura));
  poe32(ihdr, std::uint32_t(altura));
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, the standard filters, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  bloco(png, "IHDR", ihdr);
  bloco(png, "IDAT", zlib);
  bloco(png, "IEND", {});
  return png;
}

}  // namespace

std::string ImagemCodigoBarra::Png() const {
  if (!Erro() && m_largura > 0) return pngDasBarras(*this);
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
