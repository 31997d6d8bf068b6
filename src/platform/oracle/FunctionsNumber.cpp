// FunctionsNumber.cpp - Oracle's number functions and number masks on the
// embedded engine.
//
// Rounding is decimal, half away from zero, on the value's shortest decimal
// form (ROUND(1.005, 2) is 1.01). TO_CHAR masks: FM, 9, 0, D and G (the
// settings' separators, or those of a third argument
// 'NLS_NUMERIC_CHARACTERS = ''dg'''), a leading L (the settings' currency
// symbol just before the digits, in a field 10 wide), '.', ',', '$' and a
// trailing MI; a value wider
// than the mask gives '#'s. TRUNC and ROUND of a date go to dateUnit.
#include "platform/oracle/Functions_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform::oracle {

namespace {

/// A whole number of up to 15 digits, rounded or cut at a place right of the
/// point or at it, is itself (the decimal text below gives it back unchanged).
bool keepsWhole(double x, int digits) { return digits >= 0 && std::fabs(x) < 1e15 && x == std::trunc(x); }

/// Decimal rounding half away from zero, on the value's shortest decimal form.
double roundDecimal(double x, int digits) {
  if (!std::isfinite(x)) return x;
  if (keepsWhole(x, digits)) return x == 0 ? 0.0 : x;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", x);
  // Re-scale through the decimal text so that 1.005 rounds to 1.01.
  long double v = std::strtold(buf, nullptr);
  long double p = std::pow(10.0L, digits);
  long double scaled = v * p;
  char b2[64];
  std::snprintf(b2, sizeof b2, "%.15Le", scaled);
  scaled = std::strtold(b2, nullptr);
  const long double r = scaled < 0 ? -std::floor(-scaled + 0.5L) : std::floor(scaled + 0.5L);
  return static_cast<double>(r / p);
}
double truncDecimal(double x, int digits) {
  if (keepsWhole(x, digits)) return x;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", x);
  long double p = std::pow(10.0L, digits);
  long double scaled = std::strtold(buf, nullptr) * p;
  char b2[64];
  std::snprintf(b2, sizeof b2, "%.15Le", scaled);
  scaled = std::strtold(b2, nullptr);
  return static_cast<double>(std::trunc(scaled) / p);
}

}  // namespace

bool formatNumber(double v, const std::string& fmtIn, std::string& out, const char* separators) {
  std::string fmt = UpperCase(fmtIn);
  bool fm = false;
  if (fmt.rfind("FM", 0) == 0) {
    fm = true;
    fmt = fmt.substr(2);
  }
  // L: the currency symbol, floating before the digits, in a field of 10 characters.
  const bool currency = !fmt.empty() && fmt[0] == 'L';
  if (currency) fmt = fmt.substr(1);
  bool trailingMinus = false;
  if (fmt.size() >= 2 && fmt.substr(fmt.size() - 2) == "MI") {
    trailingMinus = true;
    fmt.resize(fmt.size() - 2);
  }
  const auto& settings = FormatSettings();
  struct {
    char DecimalSeparator, ThousandSeparator;
  } fs{separators ? separators[0] : settings.DecimalSeparator,
       separators ? separators[1] : settings.ThousandSeparator};
  std::size_t dec = fmt.find_first_of("D.");
  const std::string intMask = fmt.substr(0, dec);
  const std::string fracMask = dec == std::string::npos ? "" : fmt.substr(dec + 1);
  int fracDigits = 0;
  for (char c : fracMask)
    if (c == '9' || c == '0') ++fracDigits;
  const bool neg = v < 0;
  const double r = roundDecimal(std::fabs(v), fracDigits);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", fracDigits, r);
  std::string digits = buf;
  std::string ip = digits.substr(0, digits.find('.'));
  std::string fp = fracDigits ? digits.substr(digits.find('.') + 1) : "";
  int maskDigits = 0;
  for (char c : intMask)
    if (c == '9' || c == '0') ++maskDigits;
  if (ip == "0") {
    // A leading zero shows only where the mask has 0.
    const auto z = intMask.find('0');
    if (z == std::string::npos) ip.clear();
  }
  if (static_cast<int>(ip.size()) > maskDigits) {
    out = std::string(static_cast<std::size_t>(maskDigits + fracDigits + 2), '#');
    return true;
  }
  // Lay the integer digits over the mask from the right.
  std::string intOut;
  int k = static_cast<int>(ip.size()) - 1;
  const std::size_t firstZero = intMask.find('0');
  for (int m = static_cast<int>(intMask.size()) - 1; m >= 0; --m) {
    const char c = intMask[static_cast<std::size_t>(m)];
    if (c == '9' || c == '0') {
      if (k >= 0) intOut = ip[static_cast<std::size_t>(k--)] + intOut;
      else if (c == '0' || (firstZero != std::string::npos && static_cast<std::size_t>(m) > firstZero))
        intOut = "0" + intOut;
      else if (!fm) intOut = " " + intOut;
    } else if (c == 'G' || c == ',') {
      if (k >= 0) intOut = (c == 'G' ? std::string(1, fs.ThousandSeparator) : ",") + intOut;
      else if (!fm && firstZero == std::string::npos) intOut = " " + intOut;
      else if (firstZero != std::string::npos && static_cast<std::size_t>(m) > firstZero)
        intOut = (c == 'G' ? std::string(1, fs.ThousandSeparator) : ",") + intOut;
    } else if (c == '$') {
      intOut = "$" + intOut;
    }
  }
  std::string s = intOut;
  if (dec != std::string::npos) {
    s += fmt[dec] == 'D' ? std::string(1, fs.DecimalSeparator) : ".";
    std::string f;
    std::size_t fi = 0;
    for (char c : fracMask)
      if (c == '9' || c == '0') f += fi < fp.size() ? fp[fi++] : '0';
    if (fm) {
      // FM drops trailing zeros that stand on 9s.
      std::size_t lastZeroMask = fracMask.rfind('0');
      std::size_t keep = lastZeroMask == std::string::npos ? 0 : lastZeroMask + 1;
      while (f.size() > keep && f.back() == '0') f.pop_back();
    }
    s += f;
  }
  if (trailingMinus) s += neg ? "-" : (fm ? "" : " ");
  else if (neg) s = "-" + s;
  else if (!fm) s = " " + s;
  if (currency) {
    const std::size_t width = s.size() + 10;
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) first = s.size();
    std::string core = s.substr(first);
    const bool minus = !core.empty() && core[0] == '-' && !trailingMinus;
    core = (minus ? "-" : "") + settings.CurrencyString + core.substr(minus ? 1 : 0);
    s = fm || core.size() >= width ? core : std::string(width - core.size(), ' ') + core;
  }
  out = s;
  return true;
}

namespace {

void fnAbs(sqlite3_context* c, int, sqlite3_value** v) {
  double x = 0;
  if (!number(v[0], x)) sqlite3_result_null(c);
  else if (sqlite3_value_type(v[0]) == SQLITE_INTEGER && sqlite3_value_int64(v[0]) != INT64_MIN)
    sqlite3_result_int64(c, std::llabs(sqlite3_value_int64(v[0])));
  else sqlite3_result_double(c, std::fabs(x));
}

void fnMod(sqlite3_context* c, int, sqlite3_value** v) {
  double a = 0, b = 0;
  if (!number(v[0], a) || !number(v[1], b)) {
    sqlite3_result_null(c);
    return;
  }
  resultNumber(c, b == 0 ? a : a - b * std::trunc(a / b));
}


void truncRound(sqlite3_context* c, int n, sqlite3_value** v, bool round) {
  if (isNull(v[0]) || (n > 1 && isNull(v[1]))) {
    sqlite3_result_null(c);
    return;
  }
  if (n > 1 && sqlite3_value_type(v[1]) == SQLITE_TEXT) {
    double digits = 0;
    if (!number(v[1], digits)) {
      bool ok = false;
      const double dt = dateValue(v[0], ok);
      TDateTime r = 0;
      if (!ok || !dateUnit(dt, text(v[1]), round, r)) {
        resultError(c, "ORA-01899: bad precision specifier: " + text(v[1]));
        return;
      }
      sqlite3_result_double(c, r);
      return;
    }
  }
  double x = 0, d = 0;
  if (!number(v[0], x)) {
    resultError(c, "ORA-01722: invalid number: " + valueText(v[0]));
    return;
  }
  if (n > 1) number(v[1], d);
  // Past 400 places either way a double has nothing left to round.
  const int places = static_cast<int>(std::clamp<std::int64_t>(wholeNumber(d), -400, 400));
  const double r = round ? roundDecimal(x, places) : truncDecimal(x, places);
  if (sqlite3_value_type(v[0]) == SQLITE_FLOAT && places == 0) sqlite3_result_double(c, r);
  else resultNumber(c, r);
}
void fnTrunc(sqlite3_context* c, int n, sqlite3_value** v) { truncRound(c, n, v, false); }
void fnRound(sqlite3_context* c, int n, sqlite3_value** v) { truncRound(c, n, v, true); }

/// CEIL and FLOOR: the nearest whole number up or down; null stays null.
void fnCeil(sqlite3_context* c, int, sqlite3_value** v) {
  double x = 0;
  if (!number(v[0], x)) sqlite3_result_null(c);
  else resultNumber(c, std::ceil(x));
}
void fnFloor(sqlite3_context* c, int, sqlite3_value** v) {
  double x = 0;
  if (!number(v[0], x)) sqlite3_result_null(c);
  else resultNumber(c, std::floor(x));
}

void fnToNumber(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  double x = 0;
  std::string s = Trim(valueText(v[0]));
  if (!number(v[0], x)) {
    // Masks with group separators: drop them and read the decimal separator.
    std::string t;
    for (char ch : s)
      if (ch != FormatSettings().ThousandSeparator) t += ch;
    if (!TryStrToFloat(t, x)) {
      resultError(c, "ORA-01722: invalid number: " + s);
      return;
    }
  }
  resultNumber(c, x);
}

const FunctionDef kFunctions[] = {
    {"ABS", 1, fnAbs, true},           {"MOD", 2, fnMod, true},
    {"TRUNC", 1, fnTrunc, true},       {"TRUNC", 2, fnTrunc, true},
    {"ROUND", 1, fnRound, true},       {"ROUND", 2, fnRound, true},
    {"TO_NUMBER", 1, fnToNumber, true}, {"TO_NUMBER", 2, fnToNumber, true},
    {"CEIL", 1, fnCeil, true},         {"FLOOR", 1, fnFloor, true},
};

}  // namespace

void registerNumberFunctions(Engine& e) { registerFunctionTable(e, kFunctions); }

}  // namespace platform::oracle
