// SHA1.h - SHA-1 digest (FIPS 180-1) of texts and bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

using DigestSHA1 = std::array<std::uint8_t, 20>;

/// Incremental SHA-1 over bytes; Final may be called once.
class SHA1 {
 public:
  SHA1();
  void Update(const void* dados, std::size_t tamanho);
  DigestSHA1 Final();

 private:
  std::uint32_t m_estado[5];
  std::uint64_t m_total = 0;  ///< bytes hashed so far
  unsigned char m_bloco[64];
  std::size_t m_usados = 0;
};

/// SHA-1 of the bytes as they stand.
DigestSHA1 SHA1DeBytes(const void* dados, std::size_t tamanho);
/// SHA-1 of the text taken one byte per character (codes above 255 keep their low byte).
void CalculaSHA1(std::string_view Texto, DigestSHA1& Digest);
/// 40 lower-case hexadecimal digits, high half of each byte first.
std::string SHA1ParaHex(const DigestSHA1& Digest);

}  // namespace core
