// CodigoBarraImagem_test.cpp - the bar pattern and its PNG, read back.
#include "banking/CodigoBarraImagem.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "banking/blCobranca.h"
#include "banking/tests/TituloBase.h"

namespace banking {
namespace {

// In the pattern 1 is a wide element and 0 a narrow one, and the positions alternate bar and
// space, starting with a bar. A pair of digits therefore takes ten characters between the start
// 0000 and the end 100.
TEST(PadraoBarras, InicioParesEFim) {
  // "12": 1 = 10001 in bars, 2 = 01001 in spaces
  EXPECT_EQ(GerarPadraoBarras("12"), "0000" "1001000011" "100");
  // an odd count gets a leading zero: "5" is drawn as "05"
  EXPECT_EQ(GerarPadraoBarras("5"), "0000" "0100111000" "100");
  EXPECT_EQ(GerarPadraoBarras(""), "0000100");
  // A character that is no digit gives this word as the result, not an exception.
  EXPECT_EQ(GerarPadraoBarras("12a4"), "Erro");
}

TEST(ImagemCodigoBarra, LarguraDeUmCodigoDe44Digitos) {
  const ImagemCodigoBarra img = ImagemCodigoBarra::De(std::string(44, '7'));
  // Wide elements are 3 pixels and narrow ones 1, so a digit takes 2 × 3 + 3 × 1 = 9. The 44
  // digits take 396, the start 4 and the end 5: 405, whatever the digits are.
  EXPECT_EQ(img.Largura(), 405);
  EXPECT_EQ(img.Altura(), 50);
  const ImagemCodigoBarra erro = ImagemCodigoBarra::De("2379X");
  EXPECT_TRUE(erro.Erro());
  EXPECT_FALSE(erro.Png().empty());  // the "Erro" picture, never a failure
}

// Reads the PNG back, measures the runs of one pixel row and decodes the
// interleaved pairs into digits again.
struct Leitura {
  int largura = 0, altura = 0;
  std::vector<int> elementos;  // run widths in pixels, from the first bar
  bool colunasUniformes = true;
};

cairo_status_t lePng(void* fonte, unsigned char* dados, unsigned int n) {
  auto* s = static_cast<std::pair<const std::string*, std::size_t>*>(fonte);
  // Cairo expects exactly n bytes or an error; the offset in the pair remembers where the next
  // call continues.
  if (s->second + n > s->first->size()) return CAIRO_STATUS_READ_ERROR;
  s->first->copy(reinterpret_cast<char*>(dados), n, s->second);
  s->second += n;
  return CAIRO_STATUS_SUCCESS;
}

Leitura le(const std::string& png) {
  Leitura l;
  std::pair<const std::string*, std::size_t> fonte{&png, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(lePng, &fonte);
  // On failure cairo still returns a surface object, which has to be destroyed too. The caller
  // then gets zero sizes and no elements.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return l;
  }
  l.largura = cairo_image_surface_get_width(s);
  l.altura = cairo_image_surface_get_height(s);
  const int passo = cairo_image_surface_get_stride(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  // The stride is in bytes and may exceed the width, so the row is found before the cast to 32-bit
  // pixels. The mask ignores the top byte, which is no colour.
  auto preto = [&](int x, int y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(px + y * passo) + x;
    return (*p & 0x00FFFFFF) == 0;
  };
  // Uniform columns let row 0 stand for the whole picture below.
  for (int x = 0; x < l.largura; ++x)
    for (int y = 1; y < l.altura; ++y)
      if (preto(x, y) != preto(x, 0)) l.colunasUniformes = false;
  // Counting starts on black, so even indexes are bars; a white first column would give a first
  // run of 0, which decodes as '?'.
  bool corAtual = true;
  int run = 0;
  for (int x = 0; x < l.largura; ++x) {
    if (preto(x, 0) == corAtual) {
      ++run;
    } else {
      l.elementos.push_back(run);
      corAtual = !corAtual;
      run = 1;
    }
  }
  // No colour change closes the last bar, so it is added here.
  l.elementos.push_back(run);
  cairo_surface_destroy(s);
  return l;
}

std::string decodifica(const std::vector<int>& e) {
  static const char* kLarguras[10] = {"00110", "10001", "01001", "11000", "00101",
                                      "10100", "01100", "00011", "10010", "01010"};
  std::string w;
  for (int px : e) w += px == 3 ? '1' : px == 1 ? '0' : '?';
  // The length test comes first, as it keeps the subtractions on size() from wrapping.
  if (w.size() < 7 || w.substr(0, 4) != "0000" || w.substr(w.size() - 3) != "100") return "?";
  const std::string corpo = w.substr(4, w.size() - 7);
  std::string digitos;
  for (std::size_t b = 0; b + 10 <= corpo.size(); b += 10) {
    std::string barras, espacos;
    // Bars and spaces are separated again: 1001000011 gives 10001 and 01001, the digits 1 and 2.
    for (int k = 0; k < 5; ++k) {
      barras += corpo[b + 2 * k];
      espacos += corpo[b + 2 * k + 1];
    }
    for (const std::string& d : {barras, espacos}) {
      int achado = -1;
      for (int i = 0; i < 10; ++i)
        if (d == kLarguras[i]) achado = i;
      digitos += achado < 0 ? '?' : static_cast<char>('0' + achado);
    }
  }
  return digitos;
}

TEST(ImagemCodigoBarra, PngLidoDeVoltaDaOsMesmos44Digitos) {
  for (const char* banco : {"237", "001", "104", "748"}) {
    SCOPED_TRACE(banco);
    TblTitulo t = teste::TituloBase(banco);
    const TblCobCodBar cb = t.CodigoBarra();
    const ImagemCodigoBarra img = cb.Imagem();
    const Leitura l = le(img.Png());
    EXPECT_EQ(l.largura, 405);
    EXPECT_EQ(l.altura, 50);
    EXPECT_TRUE(l.colunasUniformes);
    // Start, 22 pairs of ten elements, end.
    EXPECT_EQ(l.elementos.size(), 4u + 220u + 3u);
    EXPECT_EQ(decodifica(l.elementos), cb.Codigo);
  }
}

TEST(ImagemCodigoBarra, SalvaPngEmArquivo) {
  const ImagemCodigoBarra img = ImagemCodigoBarra::De("0123456789");
  // The process id keeps parallel runs from sharing a file.
  const std::string caminho =
      ::testing::TempDir() + "barras_teste_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(img.SalvaPng(caminho));
  std::FILE* f = std::fopen(caminho.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string conteudo;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) conteudo.append(buf, n);
  std::fclose(f);
  // Removed before the contents are checked, so a failed check leaves no file behind.
  std::remove(caminho.c_str());
  EXPECT_EQ(decodifica(le(conteudo).elementos), "0123456789");
  EXPECT_FALSE(img.SalvaPng("/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace banking
