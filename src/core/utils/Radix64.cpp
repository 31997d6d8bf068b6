// Radix64.cpp - radix-64 text encoding with the library's alphabet.
//
// Texts are first taken one byte per character (Caracteres.h), then
// encoded three bytes to four characters; a tail of one or two bytes gives
// two or three characters.
#include "core/utils/Radix64.h"

#include "core/utils/Caracteres.h"

namespace core {

std::string Radix64DeBytes(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string r((n * 4 + 2) / 3, '\0');
  char* o = r.data();
  const char* a = kAlfabetoRadix64.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8 | p[i + 2];
    o[0] = a[v >> 18];
    o[1] = a[(v >> 12) & 63];
    o[2] = a[(v >> 6) & 63];
    o[3] = a[v & 63];
  }
  if (n - i == 1) {
    o[0] = a[p[i] >> 2];
    o[1] = a[(p[i] & 3) << 4];
  } else if (n - i == 2) {
    const unsigned v = unsigned(p[i]) << 8 | p[i + 1];
    o[0] = a[v >> 10];
    o[1] = a[(v >> 4) & 63];
    o[2] = a[(v & 15) << 2];
  }
  return r;
}

std::string CodificaRadix64(std::string_view Texto) { return Radix64DeBytes(BytesPorCaractere(Texto)); }

}  // namespace core
