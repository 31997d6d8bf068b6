// Digitos.cpp - check digits and field formatting shared by the boleto code.
//
// Every digit routine walks its input once and throws EConvertError on the
// first character that is not a decimal digit, naming that character as the
// platform's StrToInt would. The modulus-11 sums are core_utils' check-digit
// routine (core::CalculaDigitoModulo11). FormatarCampo folds UTF-8 Latin-1
// text to plain upper-case ASCII, one output character per input code point.
#include "banking/Digitos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "core/utils/DigitoVerificador.h"

namespace banking {

namespace {

// 07/10/1997 as a date value: the base of the due-date factor.
constexpr double kBaseFator = 35710.0;
// Day 10000 after the base (22/02/2025) restarts the factor at 1000.
constexpr std::int64_t kReinicioFator = 10000;
constexpr std::int64_t kCicloFator = 9000;

// The UTF-8 sequence that holds s[i], for messages: a scan from the right
// meets a character's last byte first.
std::string sequenciaEm(std::string_view s, std::size_t i) {
  auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  std::size_t inicio = i;
  while (inicio > 0 && i - inicio < 3 && (byte(inicio) & 0xC0) == 0x80) --inicio;
  if (byte(inicio) >= 0xC0) i = inicio;  // its lead byte, else the byte alone
  std::size_t n = 1;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0xF0) n = 4;
  else if (c >= 0xE0) n = 3;
  else if (c >= 0xC0) n = 2;
  return std::string(s.substr(i, n));
}

[[noreturn]] void naoEDigito(std::string_view s, std::size_t i) {
  throw platform::EConvertError("'" + sequenciaEm(s, i) + "' is not a valid integer value");
}

inline int digitoEm(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c < '0' || c > '9') naoEDigito(s, i);
  return c - '0';
}

// Decodes one code point at s[i], advancing i; a malformed byte is returned
// as itself (>= 0x80) and consumes one byte.
char32_t proximoCodigo(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) { ++i; return c; }
  int n = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
  else { ++i; return c; }
  if (i + n >= s.size()) { ++i; return c; }
  for (int k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return c; }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += n + 1;
  return cp;
}

// Upper case, then the fold of the field rules: printable ASCII but "?" stays,
// accented Latin-1 vowels, Ç and Ñ lose their marks, all else is a space.
constexpr char dobra(char32_t cp) {
  if (cp < 0x80) {
    if (cp >= 'a' && cp <= 'z') return static_cast<char>(cp - 'a' + 'A');
    if (cp < 0x20 || cp == 0x7F || cp == '?') return ' ';
    return static_cast<char>(cp);
  }
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 0x20;  // Latin-1 lower to upper
  if (cp >= 0xC0 && cp <= 0xC4) return 'A';
  if (cp == 0xC7) return 'C';
  if (cp >= 0xC8 && cp <= 0xCB) return 'E';
  if (cp >= 0xCC && cp <= 0xCF) return 'I';
  if (cp == 0xD1) return 'N';
  if (cp >= 0xD2 && cp <= 0xD6) return 'O';
  if (cp >= 0xD9 && cp <= 0xDC) return 'U';
  return ' ';
}

// dobra over ASCII, looked up per byte by the plain-text path of FormatarCampoEm.
constexpr auto kDobraAscii = [] {
  std::array<char, 128> t{};
  for (char32_t c = 0; c < 128; ++c) t[c] = dobra(c);
  return t;
}();

bool alfanumerico(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string CalcularFatorVencimento(platform::TDateTime vencimento) {
  return std::to_string(static_cast<std::int64_t>(std::trunc(vencimento - kBaseFator)));
}

std::string FatorVencimentoCodigoBarra(platform::TDateTime vencimento) {
  std::int64_t dias = static_cast<std::int64_t>(std::trunc(vencimento - kBaseFator));
  if (dias < 0) return {};
  if (dias >= kReinicioFator) dias = 1000 + (dias - kReinicioFator) % kCicloFator;
  std::string out(4, '0');
  for (int k = 3; k >= 0; --k, dias /= 10) out[k] = static_cast<char>('0' + dias % 10);
  return out;
}

// Raises on a non-digit, where core::CalculaDigitoModulo skips it: the two stay apart.
int Modulo10Valor(std::string_view Valor) {
  int soma = 0;
  int peso = 2;
  for (std::size_t i = Valor.size(); i-- > 0;) {
    int p = digitoEm(Valor, i) * peso;
    soma += p > 9 ? p - 9 : p;  // digits of a product up to 18
    peso = 3 - peso;
  }
  const int d = 10 - soma % 10;
  return d == 10 ? 0 : d;
}

std::string Modulo10(std::string_view Valor) {
  return std::string(1, static_cast<char>('0' + Modulo10Valor(Valor)));
}

int Modulo11Resto(std::string_view Valor, int Base) {
  return std::stoi(core::CalculaDigitoModulo11(Valor, Base, true));
}

std::string Modulo11(std::string_view Valor, int Base, bool Resto) {
  return core::CalculaDigitoModulo11(Valor, Base, Resto);
}

std::string Modulo11Base9(std::string_view Valor) { return Modulo11(Valor, 9, false); }

std::string Modulo11Alternativo(std::string_view Valor, int Base, bool Resto) {
  const int r = Modulo11Resto(Valor, Base);
  if (Resto) return std::to_string(r);
  if (r == 0) return "1";
  if (r == 1) return "0";
  return std::to_string(11 - r);
}

std::string Modulo10Ponderado(std::string_view Valor) {
  static constexpr std::string_view kPesos = "019731973197319731973";
  if (Valor.size() > kPesos.size())
    throw platform::EConvertError("'" + std::string(Valor) + "' has more than 21 digits");
  int soma = 0;
  for (std::size_t i = 0; i < Valor.size(); ++i) soma += digitoEm(Valor, i) * (kPesos[i] - '0');
  return std::string(1, static_cast<char>('0' + soma % 10));
}

namespace {

// Characters a..b of the folded text into the field: the rightmost ones when
// right-aligned and too many, the pad on the other side when too few.
void poeNoCampo(char* destino, std::size_t tamanho, const char* texto, std::size_t a,
                std::size_t b, bool esquerda, char pad, const std::array<char, 128>* tabela) {
  std::size_t n = b - a;
  if (n > tamanho) {
    if (!esquerda) a = b - tamanho;
    n = tamanho;
  }
  char* out = esquerda ? destino : destino + (tamanho - n);
  if (tabela != nullptr) {
    for (std::size_t k = 0; k < n; ++k) out[k] = (*tabela)[static_cast<unsigned char>(texto[a + k])];
  } else {
    std::memcpy(out, texto + a, n);
  }
  if (esquerda) std::fill(destino + n, destino + tamanho, pad);
  else std::fill(destino, destino + (tamanho - n), pad);
}

}  // namespace

void FormatarCampoEm(char* Destino, std::size_t Tamanho, std::string_view Texto,
                     bool AlinharEsquerda, char Preenchimento) {
  if (!alfanumerico(Preenchimento)) Preenchimento = ' ';
  if (Preenchimento >= 'a' && Preenchimento <= 'z') Preenchimento -= 'a' - 'A';
  if (Tamanho == 0) return;

  // Blanks and control characters are single bytes, so plain ASCII is
  // trimmed and folded byte by byte.
  bool ascii = true;
  for (char c : Texto)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) {
    std::size_t a = 0, b = Texto.size();
    while (a < b && static_cast<unsigned char>(Texto[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(Texto[b - 1]) <= 0x20) --b;
    poeNoCampo(Destino, Tamanho, Texto.data(), a, b, AlinharEsquerda, Preenchimento, &kDobraAscii);
    return;
  }

  // One folded character per code point; the useful ones run from the first
  // to the last code point above the space.
  char local[256];
  std::string grande;
  char* dobrado = local;
  if (Texto.size() > sizeof local) {
    grande.resize(Texto.size());
    dobrado = grande.data();
  }
  std::size_t total = 0, primeiro = 0, ultimo = 0;
  bool achou = false;
  for (std::size_t i = 0; i < Texto.size();) {
    const char32_t cp = proximoCodigo(Texto, i);
    if (cp > 0x20) {
      if (!achou) { primeiro = total; achou = true; }
      ultimo = total + 1;
    }
    dobrado[total++] = dobra(cp);
  }
  poeNoCampo(Destino, Tamanho, dobrado, primeiro, achou ? ultimo : primeiro, AlinharEsquerda,
             Preenchimento, nullptr);
}

std::string FormatarCampo(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                          char Preenchimento) {
  if (Tamanho <= 0) return {};
  std::string t(static_cast<std::size_t>(Tamanho), ' ');
  FormatarCampoEm(t.data(), t.size(), Texto, AlinharEsquerda, Preenchimento);
  return t;
}

std::string FormatarMascara(std::string_view Mascara, std::string_view Valor) {
  // Sections: mask ; save-literals ; blank, split on unescaped ";".
  std::size_t separadores[2];
  int nSep = 0;
  for (std::size_t i = 0; i < Mascara.size() && nSep < 2; ++i) {
    if (Mascara[i] == '\\') ++i;
    else if (Mascara[i] == ';') separadores[nSep++] = i;
  }
  const std::string_view m = nSep > 0 ? Mascara.substr(0, separadores[0]) : Mascara;
  bool salvaLiterais = true;
  if (nSep > 0) {
    const std::size_t fim = nSep > 1 ? separadores[1] : Mascara.size();
    const std::string_view salva = Mascara.substr(separadores[0] + 1, fim - separadores[0] - 1);
    salvaLiterais = salva.empty() || salva[0] != '0';
  }

  struct Posicao { bool dado; char literal; int caixa; };  // caixa: 1 upper, -1 lower
  std::vector<Posicao> pos;
  bool reverso = false;
  int caixa = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    switch (c) {
      case '!': reverso = true; break;
      case '>':
        caixa = 1;
        break;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == '>') { caixa = 0; ++i; } else caixa = -1;
        break;
      case '\\':
        if (i + 1 < m.size()) pos.push_back({false, m[++i], 0});
        break;
      case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        pos.push_back({true, ' ', caixa});
        break;
      case '_': pos.push_back({false, ' ', 0}); break;
      case '/': pos.push_back({false, platform::FormatSettings().DateSeparator, 0}); break;
      case ':': pos.push_back({false, platform::FormatSettings().TimeSeparator, 0}); break;
      default: pos.push_back({false, c, 0}); break;
    }
  }

  auto ajusta = [](char c, int cx) {
    if (cx > 0 && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (cx < 0 && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
  };

  std::string out(pos.size(), ' ');
  if (salvaLiterais) {
    std::size_t v = 0;
    for (std::size_t k = 0; k < pos.size(); ++k) {
      if (!pos[k].dado) {
        out[k] = pos[k].literal;
        if (v < Valor.size() && Valor[v] == pos[k].literal) ++v;
      } else if (v < Valor.size()) {
        out[k] = ajusta(Valor[v++], pos[k].caixa);
      }
    }
    return out;
  }
  if (!reverso) {
    std::size_t v = 0;
    for (std::size_t k = 0; k < pos.size(); ++k) {
      if (!pos[k].dado) out[k] = pos[k].literal;
      else if (v < Valor.size()) out[k] = ajusta(Valor[v++], pos[k].caixa);
    }
    return out;
  }
  std::size_t v = Valor.size();
  for (std::size_t k = pos.size(); k-- > 0;) {
    if (!pos[k].dado) out[k] = pos[k].literal;
    else if (v > 0) out[k] = ajusta(Valor[--v], pos[k].caixa);
  }
  return out;
}

std::string RemoverZerosEsquerda(std::string_view Texto) {
  for (std::size_t i = 0; i < Texto.size(); ++i) {
    const char c = Texto[i];
    if (c == '-' || (c >= '1' && c <= '9')) return std::string(Texto.substr(i));
  }
  return {};
}

std::size_t Comprimento(std::string_view texto) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < texto.size();) {
    proximoCodigo(texto, i);
    ++n;
  }
  return n;
}

bool SoDigitos(std::string_view texto) {
  if (texto.empty()) return false;
  for (char c : texto)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace banking
