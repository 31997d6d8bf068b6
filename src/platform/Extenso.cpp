// Extenso.cpp - Portuguese cardinal words for amounts of money.
//
// The integer part is read in groups of three digits (billions, millions,
// thousands, units); a group reads "cem" alone and "cento e ..." otherwise,
// and its hundreds, tens and units are joined by " e ". Groups are joined
// by ", ", the last one by " e " when it is below one hundred or a whole
// hundred ("mil e duzentos", "um milhão e mil", "mil, trezentos e dez").
// One thousand is "mil", not "um mil". Millions or billions with no
// thousands and no units take " de" before the currency ("dois milhões de
// reais"). The cents follow the currency after " e ".
#include "platform/Extenso.h"

#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr const char* kUnidades[] = {"",      "um",       "dois",     "três",      "quatro",
                                     "cinco", "seis",     "sete",     "oito",      "nove",
                                     "dez",   "onze",     "doze",     "treze",     "quatorze",
                                     "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr const char* kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta",
                                    "sessenta", "setenta", "oitenta", "noventa"};
constexpr const char* kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos",
                                     "seiscentos", "setecentos", "oitocentos", "novecentos"};

/// 1 to 999 in words.
std::string grupo(int n) {
  if (n == 100) return "cem";
  std::vector<std::string> partes;
  if (n >= 100) partes.push_back(kCentenas[n / 100]);
  const int resto = n % 100;
  if (resto >= 20) {
    partes.push_back(kDezenas[resto / 10]);
    if (resto % 10) partes.push_back(kUnidades[resto % 10]);
  } else if (resto > 0) {
    partes.push_back(kUnidades[resto]);
  }
  std::string r;
  for (const std::string& p : partes) r += (r.empty() ? "" : " e ") + p;
  return r;
}

/// 1 to 999.999.999.999 in words.
std::string inteiro(long long n) {
  struct Ordem {
    long long divisor;
    const char* singular;
    const char* plural;
  };
  constexpr Ordem kOrdens[] = {{1000000000LL, " bilhão", " bilhões"}, {1000000LL, " milhão", " milhões"},
                               {1000LL, " mil", " mil"}, {1LL, "", ""}};
  std::vector<std::pair<int, std::string>> grupos;  // value, words
  for (const Ordem& o : kOrdens) {
    const int g = int(n / o.divisor % 1000);
    if (g == 0) continue;
    std::string w = (o.divisor == 1000 && g == 1) ? "mil" : grupo(g) + (g == 1 ? o.singular : o.plural);
    grupos.emplace_back(g, w);
  }
  std::string r;
  for (std::size_t i = 0; i < grupos.size(); ++i) {
    if (i > 0) {
      const int g = grupos[i].first;
      const bool ultimo = i + 1 == grupos.size();
      r += ultimo && (g < 100 || g % 100 == 0) ? " e " : ", ";
    }
    r += grupos[i].second;
  }
  return r;
}

}  // namespace

std::string ExtensoCentavos(long long centavos) {
  if (centavos <= 0 || centavos >= 100000000000000LL) return "";
  const long long reais = centavos / 100;
  const int cents = int(centavos % 100);
  std::string r;
  if (reais > 0) {
    r = inteiro(reais);
    if (reais % 1000000 == 0) r += " de";
    r += reais == 1 ? " real" : " reais";
  }
  if (cents > 0) {
    if (!r.empty()) r += " e ";
    r += grupo(cents) + (cents == 1 ? " centavo" : " centavos");
  }
  return r;
}

void TExtenso::SetValue(double value) {
  if (value == m_value) return;
  m_value = value;
  m_text = std::isfinite(value) ? ExtensoCentavos(std::llround(value * 100)) : "";
}

}  // namespace platform
