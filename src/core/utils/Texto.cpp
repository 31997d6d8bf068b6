// Texto.cpp - text cleaning, padding and splitting.
//
// Exports the text routines of Texto.h. Characters are decoded with
// Caracteres.h; characters a routine does not touch are copied byte for
// byte, so malformed UTF-8 passes through unchanged.
#include "core/utils/Texto.h"

#include "core/utils/Caracteres.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace core {

// Cleans, pads, replaces and splits UTF-8 texts, returning new strings and leaving the input
// untouched. Routines that look only for ASCII characters scan bytes, which works because the
// bytes of a multi-byte character are all 0x80 or above; the others step through the text with
// LeCaractere, advancing by the size it reports. The padding routines meet in alinha, and
// RemoveAcentos joins a lookup table, a switch for higher codes and an eight-byte test that skips
// plain ASCII.
std::string SomenteNumeros(std::string_view Texto) {
  std::string r;
  for (char c : Texto)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// Tab, CR and LF count as controls too, as does DEL; an empty text has none.
bool TemCaractereControle(std::string_view Texto) {
  for (std::size_t i = 0; i < Texto.size();) {
    const Caractere c = LeCaractere(Texto, i);
    // A lone byte 0x80..0x9F (malformed text) is not taken for a C1 control.
    if (c.codigo < 0x20 || c.codigo == 0x7F || (c.tamanho == 2 && c.codigo <= 0x9F)) return true;
    i += c.tamanho;
  }
  return false;
}

// Only the space character is trimmed, so tabs and line breaks stay; a text of nothing but spaces
// gives "".
std::string RemoveBrancosDireita(std::string_view Texto) {
  const std::size_t fim = Texto.find_last_not_of(' ');
  return fim == std::string_view::npos ? std::string() : std::string(Texto.substr(0, fim + 1));
}

std::string RemoveBrancosEsquerda(std::string_view Texto) {
  const std::size_t inicio = Texto.find_first_not_of(' ');
  return inicio == std::string_view::npos ? std::string() : std::string(Texto.substr(inicio));
}

std::string RemoveBrancos(std::string_view Texto) {
  return RemoveBrancosEsquerda(RemoveBrancosDireita(Texto));
}

// A zero or negative Quantidade gives "" on both paths, which alinha relies on when the text is
// already wide enough.
std::string RepeteCaractere(char32_t Caractere, int Quantidade) {
  if (Caractere < 0x80) return std::string(std::size_t(std::max(Quantidade, 0)), char(Caractere));
  std::string um;
  AcrescentaCaractere(um, Caractere);
  std::string r;
  for (int i = 0; i < Quantidade; ++i) r += um;
  return r;
}

static std::string alinha(std::string_view texto, int tamanho, char32_t enchimento) {
  // Width is counted in characters, not bytes, so an accented letter takes one place. "7" to width
  // 3 with '0' gives "007"; a text longer than tamanho makes falta negative and is not cut.
  const int falta = tamanho - static_cast<int>(ComprimentoTexto(texto));
  std::string r = RepeteCaractere(enchimento, falta);
  r += RemoveBrancos(texto);
  return r;
}

std::string AlinhaDireita(std::string_view Texto, int Tamanho) { return alinha(Texto, Tamanho, ' '); }

std::string AlinhaDireitaZeros(std::string_view Texto, int Tamanho) {
  return alinha(Texto, Tamanho, '0');
}

// Unmatched characters are copied as their original bytes. Para may take more bytes than De, so
// the reserved size is only a starting point.
std::string TrocaCaractere(std::string_view Texto, char32_t De, char32_t Para) {
  std::string r;
  r.reserve(Texto.size());
  for (std::size_t i = 0; i < Texto.size();) {
    const Caractere c = LeCaractere(Texto, i);
    if (c.codigo == De)
      AcrescentaCaractere(r, Para);
    else
      r.append(Texto.substr(i, c.tamanho));
    i += c.tamanho;
  }
  return r;
}

// Indice counts characters from 1: "abcdef" with 2 and 3 drops characters 2 to 4 and gives "aef".
// An Indice past the end removes nothing.
std::string ApagaTrecho(std::string_view Texto, int Indice, int Quantidade) {
  std::string r;
  if (Indice < 1 || Quantidade <= 0) return std::string(Texto);
  int n = 1;
  for (std::size_t i = 0; i < Texto.size(); ++n) {
    const std::size_t tam = LeCaractere(Texto, i).tamanho;
    // Subtracting Indice, instead of adding it to Quantidade, keeps a very large Quantidade from
    // overflowing int.
    if (n < Indice || n - Indice >= Quantidade) r.append(Texto.substr(i, tam));
    i += tam;
  }
  return r;
}

// Replacement of each character of code below 256; 0 keeps the character.
static constexpr std::array<char, 256> kTrocaLatin1 = [] {
  std::array<char, 256> t{};
  auto troca = [&t](std::u32string_view de, char para) {
    // The table is built at compile time, so a listed character of code 256 or more would index
    // past the array and fail to compile.
    for (char32_t c : de) t[c] = para;
  };
  troca(U"ÀÁÂÃÄÅÆ", 'A');
  troca(U"¦ªàáâãäåæ", 'a');
  troca(U"Ç", 'C');
  troca(U"¢ç", 'c');
  troca(U"Ð", 'D');
  troca(U"ÈÉÊË", 'E');
  troca(U"èéêë", 'e');
  troca(U"¡ÌÍÎÏ", 'I');
  troca(U"ìíîï", 'i');
  troca(U"Ñ", 'N');
  troca(U"ñ", 'n');
  troca(U"ÒÓÔÕÖØ", 'O');
  troca(U"§°ºòóôõöø", 'o');
  troca(U"ÙÚÛ", 'U');
  troca(U"µùúû", 'u');
  troca(U"Ý", 'Y');
  troca(U"¥ýÿ", 'y');
  troca(U"ß", 'b');
  troca(U"²", '2');
  troca(U"³", '3');
  // These become a blank instead of vanishing, so the character count is kept.
  troca(U"\"'£¤¬±¶¼½¾¿Þ÷þ©", ' ');
  return t;
}();

// Counterpart of the table for codes from 256 up, with the same meaning of 0: the caller copies
// the character unchanged.
static char trocaAcima255(char32_t c) {
  switch (c) {
    case U'Ÿ': return 'Y';
    case U'Œ': return 'R';
    case U'œ':
    case U'Š': return 'S';
    case U'Ž': return 'Z';
    case U'ž': return 'z';
    case U'ƒ': return 'f';
    case U'\u201D':
    case U'\u2020':
    case U'\u2021': return ' ';
    default: return 0;
  }
}

// True when none of the 8 bytes from p is past ASCII or one of the two ASCII characters replaced
// (the quotes).
static bool oitoMantidos(const char* p) {
  // The eight-byte test knows only the two quotes. If the table gained another ASCII replacement,
  // whole stretches would skip it, so the build stops instead.
  static_assert(
      [] {
        for (int c = 0; c < 0x80; ++c)
          if (bool(kTrocaLatin1[std::size_t(c)]) != (c == '"' || c == '\'')) return false;
        return true;
      }(),
      "the quotes are the only ASCII replaced");
  constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
  std::uint64_t w;
  // Copying allows any alignment, but the caller must guarantee 8 readable bytes at p.
  std::memcpy(&w, p, sizeof w);
  auto tem = [w](unsigned char b) {
    const std::uint64_t x = w ^ (kUns * b);
    // The XOR turns a byte equal to b into 0, and subtracting 1 from a zero byte sets its high bit
    // while ~x has it set as well. The result is nonzero exactly when some byte matches, whatever
    // the byte order.
    return ((x - kUns) & ~x & kAltos) != 0;
  };
  return (w & kAltos) == 0 && !tem('"') && !tem('\'');
}

std::string RemoveAcentos(std::string_view Texto) {
  std::string r;
  r.reserve(Texto.size());
  for (std::size_t i = 0; i < Texto.size();) {
    // ASCII that stays as it is goes a stretch at a time
    std::size_t fim = i;
    while (fim + 8 <= Texto.size() && oitoMantidos(Texto.data() + fim)) fim += 8;
    // Finishes the stretch byte by byte: the tail under 8 bytes, or the part before whatever
    // stopped the test above.
    while (fim < Texto.size() && static_cast<unsigned char>(Texto[fim]) < 0x80 &&
           !kTrocaLatin1[static_cast<unsigned char>(Texto[fim])])
      ++fim;
    r.append(Texto, i, fim - i);
    i = fim;
    if (i >= Texto.size()) break;
    // The loop above passes over ASCII with a zero entry, so an ASCII byte that gets here has a
    // replacement.
    if (const unsigned char b = static_cast<unsigned char>(Texto[i]); b < 0x80) {
      r += kTrocaLatin1[b];
      ++i;
      continue;
    }
    const Caractere c = LeCaractere(Texto, i);
    const char troca = c.codigo < 256 ? kTrocaLatin1[c.codigo] : trocaAcima255(c.codigo);
    if (troca)
      r += troca;
    else
      r.append(Texto.substr(i, c.tamanho));
    i += c.tamanho;
  }
  return r;
}

std::string Numero15Digitos(std::string_view Texto) {
  std::string digitos = SomenteNumeros(Texto);
  const std::size_t primeiro = digitos.find_first_not_of('0');
  // Leading zeros go first, so only significant digits count towards 15: "00.123-4" becomes "1234"
  // and then gets eleven zeros. No digits, or only zeros, gives fifteen zeros; more than 15
  // significant digits are not cut.
  digitos.erase(0, primeiro == std::string::npos ? digitos.size() : primeiro);
  if (digitos.size() < 15) digitos.insert(0, 15 - digitos.size(), '0');
  return digitos;
}

std::string NomeArquivoValido(std::string_view Texto) {
  std::string r(Texto);
  for (char& c : r)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '-';
  return r;
}

std::vector<std::string> SeparaTexto(std::string_view Texto, std::string_view Separador) {
  std::vector<std::string> partes;
  std::string limpo;
  // Line breaks are dropped before splitting, so they join the text around them and cannot act as
  // separators even when listed in Separador. A text made only of them gives no parts.
  for (char c : Texto)
    if (c != '\r' && c != '\n') limpo += c;
  if (limpo.empty()) return partes;
  const std::u32string separadores = CodigosTexto(Separador);
  std::string atual;
  for (std::size_t i = 0; i < limpo.size();) {
    const Caractere c = LeCaractere(limpo, i);
    // Each character of Separador separates by itself: "a;b|c" with ";|" gives three parts.
    if (separadores.find(c.codigo) != std::u32string::npos) {
      partes.push_back(std::move(atual));
      // A moved-from string has an unspecified value, so it is emptied before reuse.
      atual.clear();
    } else {
      atual.append(limpo, i, c.tamanho);
    }
    i += c.tamanho;
  }
  // The last part is added even when empty, so "a;;b;" split at ";" gives "a", "", "b" and "".
  partes.push_back(std::move(atual));
  return partes;
}

}  // namespace core
