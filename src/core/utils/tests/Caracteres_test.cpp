// UTF-8 decoding: well-formed text round-trips, malformed bytes read one at a time.
#include "core/utils/Caracteres.h"
#include "core/utils/DigitoVerificador.h"
#include "core/utils/Texto.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(LeCaractere, SequenciasMalFormadasUmBytePorVez) {
  struct Caso { const char* nome; std::string texto; std::u32string codigos; };
  const Caso casos[] = {
      {"ascii", "aZ", U"aZ"},
      {"dois bytes", "ç", U"ç"},
      {"tres bytes", "\u2020", U"\u2020"},
      {"quatro bytes", "\U0001F600", U"\U0001F600"},
      {"latin-1 cru", "\xE9t\xE9", U"\u00E9t\u00E9"},
      {"continuacao solta", "\x80", U"\u0080"},
      {"sobrelonga", "\xC0\xAF", U"\u00C0\u00AF"},
      {"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u0080"},
      {"cortada no fim", "a\xE2\x80", U"a\u00E2\u0080"},
      {"acima de 10FFFF", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(core::CodigosTexto(c.texto), c.codigos);
    EXPECT_EQ(core::ComprimentoTexto(c.texto), c.codigos.size());
  }
  EXPECT_EQ(core::BytesPorCaractere("aé\u0152"), std::string("a\xE9\x52"));  // Œ keeps its low byte
  EXPECT_EQ(core::TextoDeBytes("a\xE9"), "aé");
}

TEST(LeCaractere, TextoAleatorio) {
  std::mt19937 g(7);
  for (int volta = 0; volta < 2000; ++volta) {
    // Well-formed: random code points come back as they went.
    std::u32string codigos;
    std::string texto;
    for (int i = int(g() % 12); i > 0; --i) {
      char32_t c = char32_t(g() % 0x110000);
      if (c >= 0xD800 && c <= 0xDFFF) c = U'x';
      codigos += c;
      core::AcrescentaCaractere(texto, c);
    }
    ASSERT_EQ(core::CodigosTexto(texto), codigos);
    // Any bytes: every routine stays inside the text and the readers never throw.
    std::string bytes;
    for (int i = int(g() % 50); i > 0; --i) bytes += char(g() % 3 == 0 ? '0' + g() % 10 : g());
    EXPECT_LE(core::ComprimentoTexto(bytes), bytes.size());
    EXPECT_LE(core::RemoveAcentos(bytes).size(), bytes.size());
    EXPECT_NO_THROW(core::LeCodigoBarrasBoleto(bytes));
    EXPECT_NO_THROW(core::LeLinhaDigitavel(bytes));
    EXPECT_NO_THROW(core::LeChaveAcesso(bytes));
  }
}

}  // namespace
