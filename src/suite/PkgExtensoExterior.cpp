// PkgExtensoExterior.cpp - amounts in Spanish and English words for the
// export and Paraguayan invoice forms (ours; the suite documents no more):
//
// TALVO.EXTENSO_ESPANHOL(amount, index): the whole part in upper-case Spanish
//   words, the currency's name (DESCRICAO of TALVO_FIN.INDICE, upper case;
//   none when the index is unknown) and "CON cc/100": "CIENTO VEINTIUN REAL
//   CON 50/100". "" for a Null or negative amount and from 10^12 on.
// TALVO.EXTENSO_INGLES(amount, index): the same in English, "AND cc/100":
//   "ONE HUNDRED TWENTY-ONE REAL AND 50/100".
#include "suite/Registry.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <cmath>
#include <string>

namespace suite {

namespace {

// Indexed directly by the number, 0 to 29, because Spanish writes these as single words. Entry 0
// is empty so that a zero remainder adds no word.
const char* const kUnidadesEs[] = {"",          "UN",         "DOS",       "TRES",       "CUATRO",
                                   "CINCO",     "SEIS",       "SIETE",     "OCHO",       "NUEVE",
                                   "DIEZ",      "ONCE",       "DOCE",      "TRECE",      "CATORCE",
                                   "QUINCE",    "DIECISEIS",  "DIECISIETE", "DIECIOCHO", "DIECINUEVE",
                                   "VEINTE",    "VEINTIUN",   "VEINTIDOS", "VEINTITRES", "VEINTICUATRO",
                                   "VEINTICINCO", "VEINTISEIS", "VEINTISIETE", "VEINTIOCHO", "VEINTINUEVE"};
// Indexed by the tens digit. The first three entries stay empty because values below 30 come whole
// from the units table.
const char* const kDezenasEs[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA",
                                  "NOVENTA"};
const char* const kCentenasEs[] = {"",           "CIENTO",       "DOSCIENTOS", "TRESCIENTOS",
                                   "CUATROCIENTOS", "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS",
                                   "OCHOCIENTOS", "NOVECIENTOS"};

// The separator appears only between two non-empty parts, so callers can pass empty words for zero
// groups without leaving stray spaces, " Y " or hyphens.
std::string junta(const std::string& a, const std::string& b, const char* sep = " ") {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + sep + b;
}

/// 0..999 in Spanish.
std::string ateMilEs(int n) {
  // Exactly 100 is CIEN, while 101 to 199 take CIENTO from the table: 101 gives "CIENTO UN".
  if (n == 100) return "CIEN";
  std::string c = kCentenasEs[n / 100];
  const int r = n % 100;
  std::string d;
  // 47 becomes "CUARENTA Y SIETE"; 40 has an empty unit, so junta drops the " Y ".
  if (r < 30) d = kUnidadesEs[r];
  else d = junta(kDezenasEs[r / 10], kUnidadesEs[r % 10], " Y ");
  return junta(c, d);
}

std::string espanhol(long long n) {
  if (n == 0) return "CERO";
  // Millions are not cut at three digits, since Spanish here counts thousands of millions:
  // 1,234,001,100 splits into 1234, 1 and 100, giving "MIL DOSCIENTOS TREINTA Y CUATRO MILLONES
  // MIL CIEN".
  const int milhoes = int(n / 1000000), milhares = int(n / 1000 % 1000), resto = int(n % 1000);
  std::string t;
  if (milhoes == 1) t = "UN MILLON";
  else if (milhoes > 1) t = (milhoes >= 1000 ? junta(milhoes / 1000 == 1 ? "MIL" : ateMilEs(milhoes / 1000) + " MIL",
                                                     ateMilEs(milhoes % 1000))
                                             : ateMilEs(milhoes)) +
                            " MILLONES";
  // One thousand is plain "MIL", without "UN"; the same holds for the thousands of millions above.
  if (milhares == 1) t = junta(t, "MIL");
  else if (milhares > 1) t = junta(t, ateMilEs(milhares) + " MIL");
  return junta(t, ateMilEs(resto));
}

const char* const kUnidadesEn[] = {"",        "ONE",     "TWO",       "THREE",    "FOUR",     "FIVE",     "SIX",
                                   "SEVEN",   "EIGHT",   "NINE",      "TEN",      "ELEVEN",   "TWELVE",   "THIRTEEN",
                                   "FOURTEEN", "FIFTEEN", "SIXTEEN",  "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
const char* const kDezenasEn[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

std::string ateMilEn(int n) {
  std::string c = n >= 100 ? std::string(kUnidadesEn[n / 100]) + " HUNDRED" : std::string();
  const int r = n % 100;
  // Below 20 the word comes straight from the table; above, 21 gives "TWENTY-ONE" and 20 just
  // "TWENTY".
  std::string d = r < 20 ? kUnidadesEn[r] : junta(kDezenasEn[r / 10], kUnidadesEn[r % 10], "-");
  return junta(c, d);
}

std::string ingles(long long n) {
  if (n == 0) return "ZERO";
  static const char* const escalas[] = {"", " THOUSAND", " MILLION", " BILLION"};
  std::string t;
  // Walks the three-digit groups from billions down to units, with p as the group's scale, 1000 to
  // the power e.
  for (int e = 3; e >= 0; --e) {
    long long p = 1;
    for (int i = 0; i < e; ++i) p *= 1000;
    const int g = int(n / p % 1000);
    // A zero group is skipped together with its scale word: 1,000,005 reads "ONE MILLION FIVE",
    // with no "THOUSAND".
    if (g) t = junta(t, ateMilEn(g) + escalas[e]);
  }
  return t;
}

/// The currency's name by its index, upper case; "" when unknown.
std::string moeda(Session& s, const platform::Variant& indice) {
  // A Null index, also what extenso passes when the argument is left out, yields no name and runs
  // no query.
  if (indice.IsClear()) return {};
  platform::oracle::Binds b{{"i", indice}};
  auto c = s.Query("SELECT DESCRICAO FROM TALVO_FIN.INDICE WHERE CODIGO_INDICE = :i", b);
  return c->Next() ? platform::UpperCase(platform::Trim(c->Value(0).AsString())) : std::string();
}

// Shared body of both routines; palavras spells the whole part and conector introduces the cents.
platform::Variant extenso(Session& s, Args& a, std::string (*palavras)(long long), const char* conector) {
  if (a.empty() || a[0].IsClear()) return platform::Variant(std::string());
  const double v = a[0].AsFloat();
  if (v < 0 || v >= 1e12) return platform::Variant(std::string());
  // Rounding to cents before splitting lets the carry reach the whole part: 1.999 becomes 200
  // cents, so 2 and 00/100.
  const long long centavos = std::llround(v * 100);
  const int c = int(centavos % 100);
  // The name is used as stored, never pluralised; when it is empty, the words are followed
  // directly by the connector.
  std::string t = junta(palavras(centavos / 100), moeda(s, a.size() > 1 ? a[1] : platform::Variant()));
  // Cents are padded to two digits, so 5 prints as "05/100".
  t += std::string(" ") + conector + " " + (c < 10 ? "0" : "") + std::to_string(c) + "/100";
  return platform::Variant(t);
}

}  // namespace

void PkgExtensoExterior(RoutineList& list) {
  list.push_back(Function("TALVO.EXTENSO_ESPANHOL", [](Session& s, Args& a) { return extenso(s, a, espanhol, "CON"); }));
  list.push_back(Function("TALVO.EXTENSO_INGLES", [](Session& s, Args& a) { return extenso(s, a, ingles, "AND"); }));
}

}  // namespace suite
