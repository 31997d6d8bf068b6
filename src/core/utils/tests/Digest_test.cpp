// SHA-1 against the FIPS 180 examples; radix-64 against RFC 4648's vectors.
#include "core/utils/Radix64.h"
#include "core/utils/SHA1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hashes through CalculaSHA1, which takes one byte per character, unlike SHA1DeBytes, which hashes
// the raw bytes it is given.
std::string hexDe(std::string_view texto) {
  core::DigestSHA1 d{};
  core::CalculaSHA1(texto, d);
  return core::SHA1ParaHex(d);
}

TEST(CalculaSHA1, VetoresFIPS180) {
  struct Caso { const char* nome; std::string texto; const char* esperado; };
  // The lengths exercise the padding. 56 bytes leave no room in the first block for the 0x80 mark
  // and the 8-byte length, so a second block is needed; 112 bytes still fit in two; 1000000 bytes
  // are exactly 15625 blocks, so the padding fills one of its own.
  const Caso casos[] = {
      {"vazio", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"um milhao de a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(hexDe(c.texto), c.esperado);
  }
}

TEST(CalculaSHA1, EmPedacosIgualAInteiro) {
  // Splits at every offset around the 64-byte block and the 56-byte padding edge.
  const std::string texto(200, 'x');
  const core::DigestSHA1 inteiro = core::SHA1DeBytes(texto.data(), texto.size());
  // Cuts 0 and 200 make one of the two updates empty, which must leave the digest unchanged; 119
  // and 120 repeat the 55 and 56 edge in the second block.
  for (std::size_t corte : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 199u, 200u}) {
    SCOPED_TRACE(corte);
    core::SHA1 s;
    s.Update(texto.data(), corte);
    s.Update(texto.data() + corte, texto.size() - corte);
    EXPECT_EQ(s.Final(), inteiro);
  }
}

TEST(CalculaSHA1, UmBytePorCaractere) {
  // "é" is U+00E9: hashed as the single byte E9, not as its two UTF-8 bytes.
  const std::string latin1 = "caf\xE9";
  EXPECT_EQ(hexDe("café"), core::SHA1ParaHex(core::SHA1DeBytes(latin1.data(), latin1.size())));
  // The literal is five bytes in UTF-8, as é takes two, against the four bytes hashed above.
  EXPECT_NE(hexDe("café"), core::SHA1ParaHex(core::SHA1DeBytes("café", 5)));
}

TEST(SHA1ParaHex, QuarentaDigitosMinusculos) {
  core::DigestSHA1 d{};
  // A high nibble of zero must still print as a digit, or the text would fall short of 40; bytes 0
  // and 19 pin both ends of the output.
  d[0] = 0x0F;
  d[19] = 0xA0;
  const std::string hex = core::SHA1ParaHex(d);
  ASSERT_EQ(hex.size(), 40u);
  EXPECT_EQ(hex.substr(0, 2), "0f");
  EXPECT_EQ(hex.substr(38), "a0");
}

// The library's alphabet put back into RFC 4648's, with its padding.
std::string comoBase64(const std::string& radix) {
  static constexpr std::string_view kRFC =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  // Translates by position: the index of c in the library's alphabet picks the RFC character at
  // the same index. The input must come from the encoder, because find gives npos for a foreign
  // character.
  for (char c : radix) r += kRFC[core::kAlfabetoRadix64.find(c)];
  while (r.size() % 4) r += '=';
  return r;
}

TEST(CodificaRadix64, VetoresRFC4648NoAlfabetoDaBiblioteca) {
  struct Caso { const char* texto; const char* base64; };
  const Caso casos[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(comoBase64(core::CodificaRadix64(c.texto)), c.base64);
  }
  // The bytes 61 62 63 split into the six-bit values 24, 22, 9 and 35, which are O, M, 9 and Z
  // here. With two bytes the third value is 8, padded with zero bits, and no "=" follows.
  EXPECT_EQ(core::CodificaRadix64("abc"), "OM9Z");
  EXPECT_EQ(core::CodificaRadix64("ab"), "OM8");
  // Every six-bit value maps to its own character.
  EXPECT_EQ(core::Radix64DeBytes(std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f"
                                             "\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                                             "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
                                             "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                                             48)),
            std::string(core::kAlfabetoRadix64));
  // One byte per character: "é" is the byte E9.
  EXPECT_EQ(core::CodificaRadix64("é"), core::Radix64DeBytes("\xE9"));
}

}  // namespace
