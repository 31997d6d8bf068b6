// SHA1.cpp - SHA-1 digest (FIPS 180-1).
//
// Portable scalar code: the 80 rounds fully unrolled over a 16-word
// circular schedule, words loaded big-endian with memcpy. Throughput is
// measured against the system's sha1sum in bench/core_bench.cpp.
#include "core/utils/SHA1.h"

#include "core/utils/Caracteres.h"

#include <algorithm>
#include <cstring>

namespace core {
namespace {

// Hashes bytes in 64-byte blocks: Update keeps what does not fill a block in m_bloco and hands
// whole blocks to comprime, which folds each into the five-word m_estado. Final sends the padding
// through Update as well, then reads the digest from the state, which is left padded and cannot go
// on hashing. SHA1DeBytes runs that sequence over one buffer, and CalculaSHA1 applies it to a
// text.
inline std::uint32_t rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t carregaBE(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

// One step: e absorbs a, the round function, the constant and the word; b rotates.
#define SHA1_PASSO(a, b, c, d, e, f, k, w) \
  e += rol(a, 5) + (f) + (k) + (w);        \
  b = rol(b, 30)
// Takes the bit of c where b has 1 and the bit of d where b has 0, without a complement.
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PAR(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
#define SHA1_W0(i) (w[i] = carregaBE(p + 4 * (i)))
// The 16 words form a ring: adding 13, 8 and 2 modulo 16 reaches the words 3, 8 and 14 steps back,
// and w[i & 15] holds the one 16 back until overwritten. Step 16 reads w[13], w[8], w[2] and w[0],
// then stores into w[0], so the steps must run in order.
#define SHA1_W(i) \
  (w[(i)&15] = rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
#define SHA1_R0(a, b, c, d, e, i) SHA1_PASSO(a, b, c, d, e, SHA1_CH(b, c, d), 0x5A827999u, SHA1_W0(i))
#define SHA1_R1(a, b, c, d, e, i) SHA1_PASSO(a, b, c, d, e, SHA1_CH(b, c, d), 0x5A827999u, SHA1_W(i))
#define SHA1_R2(a, b, c, d, e, i) SHA1_PASSO(a, b, c, d, e, SHA1_PAR(b, c, d), 0x6ED9EBA1u, SHA1_W(i))
#define SHA1_R3(a, b, c, d, e, i) SHA1_PASSO(a, b, c, d, e, SHA1_MAJ(b, c, d), 0x8F1BBCDCu, SHA1_W(i))
#define SHA1_R4(a, b, c, d, e, i) SHA1_PASSO(a, b, c, d, e, SHA1_PAR(b, c, d), 0xCA62C1D6u, SHA1_W(i))
// Five steps with the variables rotated, so no moves are needed.
#define SHA1_5(R, i)          \
  R(a, b, c, d, e, (i));      \
  R(e, a, b, c, d, (i) + 1);  \
  R(d, e, a, b, c, (i) + 2);  \
  R(c, d, e, a, b, (i) + 3);  \
  R(b, c, d, e, a, (i) + 4)

void comprime(std::uint32_t h[5], const unsigned char* p, std::size_t blocos) {
  for (; blocos > 0; --blocos, p += 64) {
    std::uint32_t w[16];
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    SHA1_5(SHA1_R0, 0);
    SHA1_5(SHA1_R0, 5);
    SHA1_5(SHA1_R0, 10);
    // Step 15 loads the block's last word and step 16 starts the schedule, so this group of five
    // is written out with the name rotation of SHA1_5.
    SHA1_R0(a, b, c, d, e, 15);
    SHA1_R1(e, a, b, c, d, 16);
    SHA1_R1(d, e, a, b, c, 17);
    SHA1_R1(c, d, e, a, b, 18);
    SHA1_R1(b, c, d, e, a, 19);
    SHA1_5(SHA1_R2, 20);
    SHA1_5(SHA1_R2, 25);
    SHA1_5(SHA1_R2, 30);
    SHA1_5(SHA1_R2, 35);
    SHA1_5(SHA1_R3, 40);
    SHA1_5(SHA1_R3, 45);
    SHA1_5(SHA1_R3, 50);
    SHA1_5(SHA1_R3, 55);
    SHA1_5(SHA1_R4, 60);
    SHA1_5(SHA1_R4, 65);
    SHA1_5(SHA1_R4, 70);
    SHA1_5(SHA1_R4, 75);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
}

}  // namespace

SHA1::SHA1() : m_estado{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void SHA1::Update(const void* dados, std::size_t tamanho) {
  auto p = static_cast<const unsigned char*>(dados);
  m_total += tamanho;
  // A pending block is completed before new data is compressed in place, or bytes would be hashed
  // out of order. If it is still short, all input has been copied and m_usados stays below 64.
  if (m_usados > 0) {
    const std::size_t n = std::min(tamanho, sizeof m_bloco - m_usados);
    std::memcpy(m_bloco + m_usados, p, n);
    m_usados += n;
    p += n;
    tamanho -= n;
    if (m_usados < sizeof m_bloco) return;
    comprime(m_estado, m_bloco, 1);
    m_usados = 0;
  }
  comprime(m_estado, p, tamanho / 64);
  p += tamanho / 64 * 64;
  m_usados = tamanho % 64;
  std::memcpy(m_bloco, p, m_usados);
}

DigestSHA1 SHA1::Final() {
  // Taken before the padding passes through Update, which adds to m_total.
  const std::uint64_t bits = m_total * 8;
  unsigned char fim[72] = {0x80};
  // Padding must stop 8 bytes short of a block end. With 3 bytes pending, 3 + 53 + 8 = 64; with 56
  // pending the length no longer fits, so 64 + 8 = 72 bytes, the full size of fim, reach into a
  // second block.
  const std::size_t enchimento = (m_usados < 56 ? 56 : 120) - m_usados;
  for (int i = 0; i < 8; ++i) fim[enchimento + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Update(fim, enchimento + 8);
  DigestSHA1 r;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) r[4 * i + j] = static_cast<std::uint8_t>(m_estado[i] >> (24 - 8 * j));
  return r;
}

DigestSHA1 SHA1DeBytes(const void* dados, std::size_t tamanho) {
  SHA1 s;
  s.Update(dados, tamanho);
  return s.Final();
}

void CalculaSHA1(std::string_view Texto, DigestSHA1& Digest) {
  // ASCII is already one byte per character, so it is hashed in place without a converted copy.
  if (SomenteAscii(Texto)) {
    Digest = SHA1DeBytes(Texto.data(), Texto.size());
    return;
  }
  const std::string bytes = BytesPorCaractere(Texto);
  Digest = SHA1DeBytes(bytes.data(), bytes.size());
}

std::string SHA1ParaHex(const DigestSHA1& Digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  r.reserve(40);
  for (std::uint8_t b : Digest) {
    r += kHex[b >> 4];
    r += kHex[b & 15];
  }
  return r;
}

}  // namespace core
