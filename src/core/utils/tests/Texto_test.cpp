// Text cleaning, padding and splitting.
#include "core/utils/Texto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each replaced character becomes exactly one ASCII character, so the character count holds while
// the byte count may shrink. The table is irregular and pinned as it is: Ü, ü and š stay, Œ gives
// R and œ gives S.
TEST(RemoveAcentos, Tabela) {
  struct Caso { const char* nome; const char* texto; const char* esperado; };
  // Literals are split after some \x escapes because a hex escape swallows every hex digit that
  // follows: \x80 directly before 12345678 would be one oversized escape.
  const Caso casos[] = {
      {"vazio", "", ""},
      {"nome", "São José", "Sao Jose"},
      {"trema fica", "Über", "Über"},
      {"fora da tabela", "Üü×ð¹š", "Üü×ð¹š"},
      // every row of the replacement table
      {"A", "ÀÁÂÃÄÅÆ", "AAAAAAA"},
      {"a", "¦ªàáâãäåæ", "aaaaaaaaa"},
      {"C c", "Ç¢ç", "Ccc"},
      {"D", "Ð", "D"},
      {"E e", "ÈÉÊËèéêë", "EEEEeeee"},
      {"I i", "¡ÌÍÎÏìíîï", "IIIIIiiii"},
      {"N n", "Ññ", "Nn"},
      {"O", "ÒÓÔÕÖØ", "OOOOOO"},
      {"o", "§°ºòóôõöø", "ooooooooo"},
      {"U u", "ÙÚÛµùúû", "UUUuuuu"},
      {"Y y", "ÝŸ¥ýÿ", "YYyyy"},
      {"b R S Z z f", "ßŒœŠŽžƒ", "bRSSZzf"},
      {"2 3", "²³", "23"},
      {"brancos", "a\"'£¤¬±¶¼½¾¿Þ÷þ©\u201D\u2020\u2021b", "a                  b"},  // 18 blanks
      // copied as they stand: ASCII, control characters, malformed UTF-8
      {"ascii", "Nota n. 12/3 - OK!", "Nota n. 12/3 - OK!"},
      {"latin-1 cru", "Jos\xE9", "Jose"},
      {"byte solto", "a\x80z", "a\x80z"},
      // long ASCII stretches (read eight bytes at a time) with a quote or an accent at every offset of a word
      {"aspas em trechos longos", "ABCDEFGH\"IJKLMNOPQ'RSTUVWXYZ0123456\"", "ABCDEFGH IJKLMNOPQ RSTUVWXYZ0123456 "},
      {"acento apos oito", "PARAFUSO SEXTAVADO ZINCADO AÇO 3/8\"", "PARAFUSO SEXTAVADO ZINCADO ACO 3/8 "},
      {"byte solto apos oito", "12345678\x80" "12345678\x01", "12345678\x80" "12345678\x01"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(core::RemoveAcentos(c.texto), c.esperado);
  }
}

// The blanks to add are counted in characters on the text as received.
TEST(AlinhaDireita, ContaCaracteresEApara) {
  EXPECT_EQ(core::AlinhaDireita("ab", 5), "   ab");
  EXPECT_EQ(core::AlinhaDireita("abcdef", 5), "abcdef");  // never cut
  // Four characters in a width of 5 earn one blank; the outer blanks are then dropped, so the
  // result has 3 characters and not 5.
  EXPECT_EQ(core::AlinhaDireita(" ab ", 5), " ab");       // padding counts the blanks it drops
  // Three characters in five bytes: counting bytes would add no padding.
  EXPECT_EQ(core::AlinhaDireita("ção", 5), "  ção");     // characters, not bytes
  EXPECT_EQ(core::AlinhaDireitaZeros("123", 6), "000123");
  EXPECT_EQ(core::AlinhaDireitaZeros("", 3), "000");
}

TEST(RemoveBrancos, SoOEspaco) {
  EXPECT_EQ(core::RemoveBrancosEsquerda("   x"), "x");
  EXPECT_EQ(core::RemoveBrancosDireita(" x  "), " x");
  EXPECT_EQ(core::RemoveBrancos("  x y  "), "x y");
  // Tab, CR and LF are not trimmed, and the tab in front also shields the blank behind it.
  EXPECT_EQ(core::RemoveBrancos("\t x\r\n"), "\t x\r\n");
  EXPECT_EQ(core::RemoveBrancos("    "), "");
}

// ApagaTrecho takes a start counted from 1 and a length, both in characters.
TEST(RepeteTrocaApaga, Tabela) {
  EXPECT_EQ(core::RepeteCaractere('-', 3), "---");
  EXPECT_EQ(core::RepeteCaractere('-', 0), "");
  // A negative count behaves like 0.
  EXPECT_EQ(core::RepeteCaractere('-', -2), "");
  EXPECT_EQ(core::RepeteCaractere(U'ç', 2), "çç");
  EXPECT_EQ(core::TrocaCaractere("1.234.5", '.', ','), "1,234,5");
  EXPECT_EQ(core::TrocaCaractere("maçã", U'ç', 'c'), "macã");
  EXPECT_EQ(core::ApagaTrecho("abcdef", 2, 3), "aef");
  // A length beyond the end is cut to what is there: positions 5 and 6 go.
  EXPECT_EQ(core::ApagaTrecho("abcdef", 5, 10), "abcd");
  EXPECT_EQ(core::ApagaTrecho("açãoX", 2, 3), "aX");
  // A start outside the text, before 1 or past the end, deletes nothing.
  EXPECT_EQ(core::ApagaTrecho("abc", 0, 2), "abc");
  EXPECT_EQ(core::ApagaTrecho("abc", 9, 2), "abc");
}

// Keeps the digits and fills with zeros on the left up to 15; text without digits becomes all
// zeros.
TEST(Numero15Digitos, Tabela) {
  EXPECT_EQ(core::Numero15Digitos("12-3"), "000000000000123");
  EXPECT_EQ(core::Numero15Digitos("sem digitos"), "000000000000000");
  EXPECT_EQ(core::Numero15Digitos("00.012"), "000000000000012");
  EXPECT_EQ(core::Numero15Digitos("12.345.678/0001-95"), "012345678000195");
  // Sixteen digits come back whole, so 15 is a minimum length and not a limit.
  EXPECT_EQ(core::Numero15Digitos("1234567890123456"), "1234567890123456");
}

// Each forbidden character turns into one hyphen, so the length is unchanged; blanks and dots
// stay.
TEST(NomeArquivoValido, NoveCaracteres) {
  EXPECT_EQ(core::NomeArquivoValido("a:b?c"), "a-b-c");
  EXPECT_EQ(core::NomeArquivoValido("\"*/:<>?\\|"), "---------");
  EXPECT_EQ(core::NomeArquivoValido("NF 12.xml"), "NF 12.xml");
}

TEST(SeparaTexto, Tabela) {
  using V = std::vector<std::string>;
  // Line breaks are removed, not treated as separators, which joins b and c. The parentheses
  // around V{...} keep its commas from splitting the macro's arguments.
  EXPECT_EQ(core::SeparaTexto("a;b\r\nc", ";"), (V{"a", "bc"}));
  EXPECT_EQ(core::SeparaTexto("", ";"), V{});
  // Once the line breaks are gone this is empty text, which gives no parts rather than one empty
  // part.
  EXPECT_EQ(core::SeparaTexto("\r\n", ";"), V{});
  EXPECT_EQ(core::SeparaTexto("a;", ";"), (V{"a", ""}));
  // Empty parts are kept: n separators give n + 1 parts.
  EXPECT_EQ(core::SeparaTexto(";;", ";"), (V{"", "", ""}));
  // The second argument is a set of single characters, each a separator by itself.
  EXPECT_EQ(core::SeparaTexto("a,b;c|d", ",;"), (V{"a", "b", "c|d"}));
  EXPECT_EQ(core::SeparaTexto("sem", ";"), V{"sem"});
  // The sign takes two bytes in UTF-8 but separates once, with no empty part in the middle.
  EXPECT_EQ(core::SeparaTexto("a§b", "§"), (V{"a", "b"}));
}

TEST(SomenteNumeros, Digitos) {
  EXPECT_EQ(core::SomenteNumeros("12.345.678/0001-95"), "12345678000195");
  // A superscript two does not count as a digit.
  EXPECT_EQ(core::SomenteNumeros("x²y"), "");
}

// Works on code points: U+0085 encoded as C2 85 is a control, while a lone byte 0x85 is malformed
// UTF-8 and is not.
TEST(TemCaractereControle, Tabela) {
  struct Caso {
    const char* nome;
    // A std::string, because the NUL cases need an explicit length; a plain C string would end at
    // the NUL.
    std::string texto;
    bool controle;
  };
  const Caso kCasos[] = {
      // controls
      {"NUL no meio", std::string("AB\0C", 4), true},
      {"NUL no fim", std::string("ABC\0", 4), true},
      {"tabulacao", "A\tB", true},
      {"quebra de linha", "A\r\nB", true},
      {"ESC", "\x1B[0m", true},
      {"DEL", "A\x7F", true},
      {"C1 em UTF-8 (U+0085)", "A\xC2\x85", true},
      // not controls
      {"vazio", "", false},
      {"acentos e apostrofo", "SÃO JOÃO D'ÁGUA", false},
      {"espaco sem quebra (U+00A0)", "A\xC2\xA0" "B", false},
      {"byte solto 0x85", "A\x85" "B", false},
      {"emoji", "caf\xC3\xA9 \xF0\x9F\x98\x80", false},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(core::TemCaractereControle(c.texto), c.controle);
  }
}

}  // namespace
