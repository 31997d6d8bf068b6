// Caracteres.cpp - UTF-8 decoding and encoding for the text utilities.
//
// Decoding accepts only well-formed sequences (no overlong forms, no
// surrogates, nothing above U+10FFFF); anything else is read one byte at a
// time as a Latin-1 character.
#include "core/utils/Caracteres.h"

#include <cstdint>
#include <cstring>

namespace core {

static bool continuacao(unsigned char b) { return (b & 0xC0) == 0x80; }

Caractere LeCaractere(std::string_view texto, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data()) + pos;
  const std::size_t resta = texto.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  // Starting at 0xC2 leaves out 0xC0 and 0xC1, which could only spell codes below 0x80. resta is
  // tested before p[1], so a sequence cut off by the end of the text is never read past it. C3 A9
  // gives 3 << 6 | 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 <= 0xDF && resta >= 2 && continuacao(p[1]))
    return {char32_t((b0 & 0x1F) << 6 | (p[1] & 0x3F)), 2};
  if (b0 >= 0xE0 && b0 <= 0xEF && resta >= 3 && continuacao(p[1]) && continuacao(p[2])) {
    const char32_t c = char32_t((b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    // The lead byte alone cannot rule out every bad form: E0 80 80 decodes to 0 and ED A0 80 to
    // 0xD800, so both fall through to the one-byte return.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && resta >= 4 && continuacao(p[1]) && continuacao(p[2]) &&
      continuacao(p[3])) {
    const char32_t c = char32_t((b0 & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 |
                                (p[3] & 0x3F));
    if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
  }
  // A size of 1 keeps the callers' loops advancing; the bytes after a rejected lead are then
  // decoded afresh.
  return {b0, 1};
}

void AcrescentaCaractere(std::string& destino, char32_t c) {
  if (c < 0x80) {
    destino += char(c);
  } else if (c < 0x800) {
    destino += char(0xC0 | (c >> 6));
    destino += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    destino += char(0xE0 | (c >> 12));
    destino += char(0x80 | ((c >> 6) & 0x3F));
    destino += char(0x80 | (c & 0x3F));
  } else {
    destino += char(0xF0 | (c >> 18));
    destino += char(0x80 | ((c >> 12) & 0x3F));
    destino += char(0x80 | ((c >> 6) & 0x3F));
    destino += char(0x80 | (c & 0x3F));
  }
}

bool SomenteAscii(std::string_view texto) {
  const char* p = texto.data();
  std::size_t n = texto.size();
  std::uint64_t acumulado = 0;
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t v;
    // memcpy allows p to be unaligned, and byte order is irrelevant because the final mask tests
    // the top bit of all eight bytes alike.
    std::memcpy(&v, p, 8);
    acumulado |= v;
  }
  for (; n > 0; --n, ++p) acumulado |= static_cast<unsigned char>(*p);
  return (acumulado & 0x8080808080808080ull) == 0;
}

std::size_t ComprimentoTexto(std::string_view texto) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < texto.size(); ++n) i += LeCaractere(texto, i).tamanho;
  return n;
}

std::u32string CodigosTexto(std::string_view texto) {
  std::u32string r;
  // Each character takes at least one byte, so the byte count is enough room.
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const Caractere c = LeCaractere(texto, i);
    r += c.codigo;
    i += c.tamanho;
  }
  return r;
}

std::string BytesPorCaractere(std::string_view texto) {
  if (SomenteAscii(texto)) return std::string(texto);
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const Caractere c = LeCaractere(texto, i);
    // Higher codes lose their upper bits: U+20AC becomes 0xAC.
    r += char(c.codigo & 0xFF);
    i += c.tamanho;
  }
  return r;
}

std::string TextoDeBytes(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  // The unsigned loop variable keeps 0xE9 as code 0xE9, appended as C3 A9, so the result can
  // outgrow the reserve.
  for (unsigned char b : bytes) AcrescentaCaractere(r, b);
  return r;
}

}  // namespace core
