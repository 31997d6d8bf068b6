// Functions.cpp - Oracle's SQL functions on the embedded engine.
//
// Each function follows Oracle: the empty string is NULL (every text result
// that comes out empty is returned as NULL), SUBSTR counts from 1 with 0 as
// 1, lengths and positions count characters of UTF-8 text, dates are
// TDateTime days. Also the engine's own helpers the rewriter calls: ORA_CALL
// (package routines), ORA_NEXTVAL/ORA_CURRVAL, ORA_CONCAT (||), ORA_ROWNUM_*,
// ORA_SYSDATE, ORA_USER, ORA_UID, ORA_TONUM/ORA_TODATE (text bound into
// number and date columns, read in the session's settings).
#include "platform/oracle/Engine_p.h"
#include "platform/oracle/Routine.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::oracle {

namespace {

Engine& engineOf(sqlite3_context* ctx) { return *static_cast<Engine*>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

std::string text(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const std::string& msg) {
  engineOf(ctx).SetPendingError(msg);
  sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

/// Number from a value; text read as a number in '.' or the settings' decimal separator.
bool number(sqlite3_value* v, double& out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      out = sqlite3_value_double(v);
      return true;
    case SQLITE_NULL:
      return false;
    default: {
      std::string s = Trim(text(v));
      if (TryStrToFloat(s, out)) return true;
      for (char& c : s)
        if (c == '.') c = FormatSettings().DecimalSeparator;
      return TryStrToFloat(s, out);
    }
  }
}

// UTF-8 characters
std::vector<std::size_t> charStarts(const std::string& s) {
  std::vector<std::size_t> r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  return r;
}
std::vector<std::string> chars(const std::string& s) {
  const auto st = charStarts(s);
  std::vector<std::string> r;
  for (std::size_t k = 0; k < st.size(); ++k)
    r.push_back(s.substr(st[k], (k + 1 < st.size() ? st[k + 1] : s.size()) - st[k]));
  return r;
}

/// Decimal rounding half away from zero, on the value's shortest decimal form.
double roundDecimal(double x, int digits) {
  if (!std::isfinite(x)) return x;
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
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", x);
  long double p = std::pow(10.0L, digits);
  long double scaled = std::strtold(buf, nullptr) * p;
  char b2[64];
  std::snprintf(b2, sizeof b2, "%.15Le", scaled);
  scaled = std::strtold(b2, nullptr);
  return static_cast<double>(std::trunc(scaled) / p);
}

void resultNumber(sqlite3_context* ctx, double d) {
  if (std::trunc(d) == d && std::fabs(d) < 9e15) sqlite3_result_int64(ctx, static_cast<std::int64_t>(d));
  else sqlite3_result_double(ctx, d);
}

/// Oracle's default text of a number: no exponent, no trailing zeros, settings' separator.
std::string numberText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
  return FloatToStr(sqlite3_value_double(v));
}

std::string valueText(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return numberText(v);
    default: return text(v);
  }
}

// ---- dates

double dateValue(sqlite3_value* v, bool& ok) {
  ok = true;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: ok = false; return 0;
    default: {
      TDateTime dt = 0;
      if (TryStrToDateTime(Trim(text(v)), dt)) return dt;
      ok = false;
      return 0;
    }
  }
}

struct DateParts { int y, m, d, h, n, s, ms; };
DateParts parts(TDateTime dt) {
  DateParts p{};
  DecodeDate(dt, p.y, p.m, p.d);
  DecodeTime(dt, p.h, p.n, p.s, p.ms);
  return p;
}

const char* const kMonEn[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

/// Format elements of Oracle date masks, longest first.
const char* const kDateElems[] = {"HH24", "HH12", "YYYY", "MONTH", "SSSSS", "MON", "DAY",
                                  "DDD",  "YYY",  "RRRR", "HH",    "MI",    "SS",  "DD",
                                  "DY",   "MM",   "YY",   "RR",    "AM",    "PM",  "FM",
                                  "D",    "Q",    "Y",    "J"};

std::string pad(int v, int w, bool fm) {
  std::string s = std::to_string(v);
  if (!fm)
    while (static_cast<int>(s.size()) < w) s = "0" + s;
  return s;
}

std::string capitalize(const std::string& name, const std::string& elem) {
  // MONTH -> upper, Month -> first capital, month -> lower.
  if (elem.size() >= 2 && std::isupper(static_cast<unsigned char>(elem[0])) &&
      std::isupper(static_cast<unsigned char>(elem[1])))
    return AnsiUpperCase(name);
  if (std::isupper(static_cast<unsigned char>(elem[0]))) {
    std::string r = AnsiLowerCase(name);
    if (!r.empty()) r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
    return r;
  }
  return AnsiLowerCase(name);
}

bool dateMask(const std::string& fmt) {
  const std::string u = UpperCase(fmt);
  for (const char* e : {"YY", "MM", "DD", "HH", "MI", "SS", "MON", "DAY", "RR"})
    if (u.find(e) != std::string::npos) return true;
  return false;
}

std::string formatDate(TDateTime dt, const std::string& fmt) {
  const DateParts p = parts(dt);
  std::string out;
  bool fm = false;
  for (std::size_t i = 0; i < fmt.size();) {
    if (fmt[i] == '"') {
      const auto e = fmt.find('"', i + 1);
      out += fmt.substr(i + 1, (e == std::string::npos ? fmt.size() : e) - i - 1);
      i = e == std::string::npos ? fmt.size() : e + 1;
      continue;
    }
    const std::string rest = UpperCase(fmt.substr(i));
    const char* match = nullptr;
    for (const char* e : kDateElems)
      if (rest.rfind(e, 0) == 0) {
        match = e;
        break;
      }
    if (!match) {
      out += fmt[i++];
      continue;
    }
    const std::string elem = fmt.substr(i, std::strlen(match));
    const std::string m = match;
    i += m.size();
    const auto& fs = FormatSettings();
    if (m == "FM") fm = !fm;
    else if (m == "YYYY" || m == "RRRR") out += pad(p.y, 4, fm);
    else if (m == "YYY") out += pad(p.y % 1000, 3, fm);
    else if (m == "YY" || m == "RR") out += pad(p.y % 100, 2, fm);
    else if (m == "Y") out += std::to_string(p.y % 10);
    else if (m == "MM") out += pad(p.m, 2, fm);
    else if (m == "MONTH") out += capitalize(fs.LongMonthNames[static_cast<std::size_t>(p.m - 1)], elem);
    else if (m == "MON") out += capitalize(fs.ShortMonthNames[static_cast<std::size_t>(p.m - 1)], elem);
    else if (m == "DD") out += pad(p.d, 2, fm);
    else if (m == "DDD") out += pad(static_cast<int>(DateOf(dt) - EncodeDate(p.y, 1, 1)) + 1, 3, fm);
    else if (m == "D") out += std::to_string(DayOfWeek(dt));
    else if (m == "DAY") out += capitalize(fs.LongDayNames[static_cast<std::size_t>(DayOfWeek(dt) - 1)], elem);
    else if (m == "DY") out += capitalize(fs.ShortDayNames[static_cast<std::size_t>(DayOfWeek(dt) - 1)], elem);
    else if (m == "HH24") out += pad(p.h, 2, fm);
    else if (m == "HH" || m == "HH12") out += pad(p.h % 12 == 0 ? 12 : p.h % 12, 2, fm);
    else if (m == "MI") out += pad(p.n, 2, fm);
    else if (m == "SS") out += pad(p.s, 2, fm);
    else if (m == "SSSSS") out += std::to_string(p.h * 3600 + p.n * 60 + p.s);
    else if (m == "AM" || m == "PM") out += p.h < 12 ? "AM" : "PM";
    else if (m == "Q") out += std::to_string((p.m - 1) / 3 + 1);
    else if (m == "J") out += std::to_string(static_cast<std::int64_t>(DateOf(dt)) + 2415019);
  }
  return out;
}

bool parseDate(const std::string& s, const std::string& fmt, TDateTime& out) {
  int y = 1899, mo = 12, d = 30, h = 0, n = 0, sec = 0;
  bool pm = false, hasAmPm = false, haveDate = false;
  std::size_t si = 0;
  auto digits = [&](int maxw, int& v) {
    while (si < s.size() && s[si] == ' ') ++si;
    int w = 0;
    v = 0;
    while (si < s.size() && w < maxw && std::isdigit(static_cast<unsigned char>(s[si]))) {
      v = v * 10 + (s[si++] - '0');
      ++w;
    }
    return w > 0;
  };
  {
    // Without a date element the date defaults to the first day of the current month.
    TDateTime now = Now();
    int cy, cm, cd;
    DecodeDate(now, cy, cm, cd);
    y = cy;
    mo = cm;
    d = 1;
  }
  for (std::size_t i = 0; i < fmt.size();) {
    const std::string rest = UpperCase(fmt.substr(i));
    const char* match = nullptr;
    for (const char* e : kDateElems)
      if (rest.rfind(e, 0) == 0) {
        match = e;
        break;
      }
    if (!match) {
      if (si < s.size() && !std::isalnum(static_cast<unsigned char>(s[si]))) ++si;
      ++i;
      continue;
    }
    const std::string m = match;
    i += m.size();
    bool ok = true;
    if (m == "FM") continue;
    if (m == "YYYY" || m == "RRRR") {
      const std::size_t from = si;
      ok = digits(4, y);
      if (ok && si - from <= 2) y += y < 50 ? 2000 : 1900;
      haveDate = true;
    } else if (m == "YY" || m == "RR") {
      ok = digits(2, y);
      y += y < 50 ? 2000 : 1900;
      haveDate = true;
    } else if (m == "MM") {
      ok = digits(2, mo);
      haveDate = true;
    } else if (m == "MON" || m == "MONTH") {
      ok = false;
      const std::string up = AnsiUpperCase(s.substr(si));
      const auto& fs = FormatSettings();
      for (int k = 0; k < 12 && !ok; ++k) {
        for (const std::string& name : {AnsiUpperCase(fs.LongMonthNames[static_cast<std::size_t>(k)]),
                                        AnsiUpperCase(fs.ShortMonthNames[static_cast<std::size_t>(k)]),
                                        std::string(kMonEn[k])})
          if (!name.empty() && up.rfind(name, 0) == 0) {
            mo = k + 1;
            si += name.size();
            ok = true;
            break;
          }
      }
      haveDate = true;
    } else if (m == "DD") {
      ok = digits(2, d);
      haveDate = true;
    } else if (m == "HH24" || m == "HH" || m == "HH12") {
      ok = digits(2, h);
      hasAmPm = hasAmPm || m != "HH24";
    } else if (m == "MI") {
      ok = digits(2, n);
    } else if (m == "SS") {
      ok = digits(2, sec);
    } else if (m == "AM" || m == "PM") {
      const std::string up = UpperCase(s.substr(si, 2));
      pm = up == "PM";
      si += 2;
    } else {
      return false;
    }
    if (!ok) return false;
  }
  (void)haveDate;
  while (si < s.size() && s[si] == ' ') ++si;
  if (si != s.size()) return false;
  if (hasAmPm && pm && h < 12) h += 12;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, n, sec, 0, time)) return false;
  out = date + time;
  return true;
}

// ---- number masks: FM 9 0 D G . , $ and a trailing MI or S
bool formatNumber(double v, const std::string& fmtIn, std::string& out) {
  std::string fmt = UpperCase(fmtIn);
  bool fm = false;
  if (fmt.rfind("FM", 0) == 0) {
    fm = true;
    fmt = fmt.substr(2);
  }
  bool trailingMinus = false;
  if (fmt.size() >= 2 && fmt.substr(fmt.size() - 2) == "MI") {
    trailingMinus = true;
    fmt.resize(fmt.size() - 2);
  }
  const auto& fs = FormatSettings();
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
  out = s;
  return true;
}

// ---- registration helpers
using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void fnNvl(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_value(c, isNull(v[0]) ? v[1] : v[0]);
}
void fnNvl2(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_value(c, isNull(v[0]) ? v[2] : v[1]);
}

/// Oracle comparison of two non-null values: numbers numerically, text exactly.
int compareValues(sqlite3_value* a, sqlite3_value* b) {
  const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
  const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (na || nb) {
    double x = 0, y = 0;
    if (number(a, x) && number(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  }
  const std::string sa = valueText(a), sb = valueText(b);
  return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

void fnDecode(sqlite3_context* c, int n, sqlite3_value** v) {
  int i = 1;
  for (; i + 1 < n; i += 2) {
    const bool match = (isNull(v[0]) && isNull(v[i])) ||
                       (!isNull(v[0]) && !isNull(v[i]) && compareValues(v[0], v[i]) == 0);
    if (match) {
      sqlite3_result_value(c, v[i + 1]);
      return;
    }
  }
  if (i < n) sqlite3_result_value(c, v[i]);
  else sqlite3_result_null(c);
}

void fnGreatestLeast(sqlite3_context* c, int n, sqlite3_value** v, bool greatest) {
  sqlite3_value* best = nullptr;
  for (int i = 0; i < n; ++i) {
    if (isNull(v[i])) {
      sqlite3_result_null(c);
      return;
    }
    if (!best || (greatest ? compareValues(v[i], best) > 0 : compareValues(v[i], best) < 0)) best = v[i];
  }
  sqlite3_result_value(c, best);
}
void fnGreatest(sqlite3_context* c, int n, sqlite3_value** v) { fnGreatestLeast(c, n, v, true); }
void fnLeast(sqlite3_context* c, int n, sqlite3_value** v) { fnGreatestLeast(c, n, v, false); }

void fnConcat(sqlite3_context* c, int n, sqlite3_value** v) {
  std::string s;
  for (int i = 0; i < n; ++i) s += valueText(v[i]);
  resultText(c, s);
}

void fnSubstr(sqlite3_context* c, int n, sqlite3_value** v) {
  double pos = 0, len = 0;
  if (isNull(v[0]) || !number(v[1], pos) || (n > 2 && !number(v[2], len))) {
    sqlite3_result_null(c);
    return;
  }
  const auto ch = chars(valueText(v[0]));
  const auto count = static_cast<std::int64_t>(ch.size());
  std::int64_t p = static_cast<std::int64_t>(std::trunc(pos));
  if (p == 0) p = 1;
  if (p < 0) p = count + p + 1;
  if (p < 1 || p > count) {
    sqlite3_result_null(c);
    return;
  }
  std::int64_t l = n > 2 ? static_cast<std::int64_t>(std::trunc(len)) : count;
  if (l < 1) {
    sqlite3_result_null(c);
    return;
  }
  std::string r;
  for (std::int64_t k = p - 1; k < count && k < p - 1 + l; ++k) r += ch[static_cast<std::size_t>(k)];
  resultText(c, r);
}

void fnLength(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  sqlite3_result_int64(c, static_cast<std::int64_t>(charStarts(valueText(v[0])).size()));
}

void fnInstr(sqlite3_context* c, int n, sqlite3_value** v) {
  double pos = 1, occ = 1;
  if (isNull(v[0]) || isNull(v[1]) || (n > 2 && !number(v[2], pos)) || (n > 3 && !number(v[3], occ))) {
    sqlite3_result_null(c);
    return;
  }
  const auto h = chars(valueText(v[0]));
  const auto nd = chars(valueText(v[1]));
  const auto H = static_cast<std::int64_t>(h.size()), N = static_cast<std::int64_t>(nd.size());
  auto at = [&](std::int64_t i) {
    if (i < 0 || i + N > H) return false;
    for (std::int64_t k = 0; k < N; ++k)
      if (h[static_cast<std::size_t>(i + k)] != nd[static_cast<std::size_t>(k)]) return false;
    return true;
  };
  std::int64_t p = static_cast<std::int64_t>(pos), want = static_cast<std::int64_t>(occ), found = 0;
  if (p == 0 || want < 1) {
    sqlite3_result_int64(c, 0);
    return;
  }
  if (p > 0) {
    for (std::int64_t i = p - 1; i + N <= H; ++i)
      if (at(i) && ++found == want) {
        sqlite3_result_int64(c, i + 1);
        return;
      }
  } else {
    for (std::int64_t i = H + p; i >= 0; --i)
      if (at(i) && ++found == want) {
        sqlite3_result_int64(c, i + 1);
        return;
      }
  }
  sqlite3_result_int64(c, 0);
}

void fnReplace(sqlite3_context* c, int n, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  const std::string s = valueText(v[0]);
  const std::string from = valueText(v[1]);
  const std::string to = n > 2 ? valueText(v[2]) : "";
  resultText(c, from.empty() ? s : StringReplace(s, from, to, ReplaceFlags::ReplaceAll));
}

void fnTranslate(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0]) || isNull(v[1]) || isNull(v[2])) {
    sqlite3_result_null(c);
    return;
  }
  const auto from = chars(valueText(v[1]));
  const auto to = chars(valueText(v[2]));
  std::string r;
  for (const std::string& ch : chars(valueText(v[0]))) {
    const auto it = std::find(from.begin(), from.end(), ch);
    if (it == from.end()) r += ch;
    else if (static_cast<std::size_t>(it - from.begin()) < to.size())
      r += to[static_cast<std::size_t>(it - from.begin())];
  }
  resultText(c, r);
}

void fnUpper(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0])) sqlite3_result_null(c);
  else resultText(c, AnsiUpperCase(valueText(v[0])));
}
void fnLower(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0])) sqlite3_result_null(c);
  else resultText(c, AnsiLowerCase(valueText(v[0])));
}

void trimSide(sqlite3_context* c, int n, sqlite3_value** v, bool left, bool right) {
  if (isNull(v[0]) || (n > 1 && isNull(v[1]))) {
    sqlite3_result_null(c);
    return;
  }
  const auto ch = chars(valueText(v[0]));
  const auto set = chars(n > 1 ? valueText(v[1]) : std::string(" "));
  auto in = [&](const std::string& x) { return std::find(set.begin(), set.end(), x) != set.end(); };
  std::size_t b = 0, e = ch.size();
  if (left)
    while (b < e && in(ch[b])) ++b;
  if (right)
    while (e > b && in(ch[e - 1])) --e;
  std::string r;
  for (std::size_t k = b; k < e; ++k) r += ch[k];
  resultText(c, r);
}
void fnTrim(sqlite3_context* c, int n, sqlite3_value** v) { trimSide(c, n, v, true, true); }
void fnLtrim(sqlite3_context* c, int n, sqlite3_value** v) { trimSide(c, n, v, true, false); }
void fnRtrim(sqlite3_context* c, int n, sqlite3_value** v) { trimSide(c, n, v, false, true); }

void padSide(sqlite3_context* c, int n, sqlite3_value** v, bool left) {
  double len = 0;
  if (isNull(v[0]) || !number(v[1], len) || (n > 2 && isNull(v[2]))) {
    sqlite3_result_null(c);
    return;
  }
  const auto ch = chars(valueText(v[0]));
  const auto fill = chars(n > 2 ? valueText(v[2]) : std::string(" "));
  const auto L = static_cast<std::size_t>(std::max(0.0, std::trunc(len)));
  std::string r;
  if (ch.size() >= L) {
    for (std::size_t k = 0; k < L; ++k) r += ch[k];
  } else {
    std::string f;
    for (std::size_t k = 0; k < L - ch.size(); ++k) f += fill[k % fill.size()];
    std::string s;
    for (const auto& x : ch) s += x;
    r = left ? f + s : s + f;
  }
  resultText(c, r);
}
void fnLpad(sqlite3_context* c, int n, sqlite3_value** v) { padSide(c, n, v, true); }
void fnRpad(sqlite3_context* c, int n, sqlite3_value** v) { padSide(c, n, v, false); }

void fnAbs(sqlite3_context* c, int, sqlite3_value** v) {
  double x = 0;
  if (!number(v[0], x)) sqlite3_result_null(c);
  else if (sqlite3_value_type(v[0]) == SQLITE_INTEGER) sqlite3_result_int64(c, std::llabs(sqlite3_value_int64(v[0])));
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

/// TRUNC and ROUND of a date to a format element (DD, MM, YYYY, Q, HH, MI).
bool dateUnit(TDateTime dt, const std::string& fmtIn, bool round, TDateTime& out) {
  const std::string f = UpperCase(Trim(fmtIn));
  const DateParts p = parts(dt);
  if (f == "DD" || f == "DDD" || f == "J") {
    out = round ? std::floor(dt + 0.5) : std::floor(dt);
  } else if (f == "MM" || f == "MON" || f == "MONTH") {
    out = EncodeDate(p.y, p.m, 1);
    if (round && p.d >= 16) out = IncMonth(out, 1);
  } else if (f == "YYYY" || f == "YY" || f == "YEAR" || f == "Y" || f == "RRRR") {
    out = EncodeDate(p.y, 1, 1);
    if (round && p.m >= 7) out = EncodeDate(p.y + 1, 1, 1);
  } else if (f == "Q") {
    out = EncodeDate(p.y, ((p.m - 1) / 3) * 3 + 1, 1);
  } else if (f == "HH" || f == "HH24") {
    out = std::floor(dt) + EncodeTime(p.h, 0, 0, 0);
  } else if (f == "MI") {
    out = std::floor(dt) + EncodeTime(p.h, p.n, 0, 0);
  } else {
    return false;
  }
  return true;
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
  const double r = round ? roundDecimal(x, static_cast<int>(d)) : truncDecimal(x, static_cast<int>(d));
  if (sqlite3_value_type(v[0]) == SQLITE_FLOAT && static_cast<int>(d) == 0) sqlite3_result_double(c, r);
  else resultNumber(c, r);
}
void fnTrunc(sqlite3_context* c, int n, sqlite3_value** v) { truncRound(c, n, v, false); }
void fnRound(sqlite3_context* c, int n, sqlite3_value** v) { truncRound(c, n, v, true); }

void fnToChar(sqlite3_context* c, int n, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  if (n < 2 || isNull(v[1])) {
    resultText(c, valueText(v[0]));
    return;
  }
  const std::string fmt = text(v[1]);
  if (dateMask(fmt)) {
    bool ok = false;
    const double dt = dateValue(v[0], ok);
    if (!ok) {
      resultError(c, "ORA-01722: invalid number: " + valueText(v[0]));
      return;
    }
    resultText(c, formatDate(dt, fmt));
    return;
  }
  double x = 0;
  if (!number(v[0], x)) {
    resultError(c, "ORA-01722: invalid number: " + valueText(v[0]));
    return;
  }
  std::string out;
  formatNumber(x, fmt, out);
  resultText(c, out);
}

void fnToDate(sqlite3_context* c, int n, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_double(c, sqlite3_value_double(v[0]));
    return;
  }
  const std::string s = Trim(text(v[0]));
  TDateTime dt = 0;
  const bool ok = (n > 1 && !isNull(v[1])) ? parseDate(s, text(v[1]), dt) : TryStrToDateTime(s, dt);
  if (!ok) {
    resultError(c, "ORA-01861: literal does not match format string: " + s);
    return;
  }
  sqlite3_result_double(c, dt);
}

void fnDateLiteral(sqlite3_context* c, int, sqlite3_value** v) {
  TDateTime dt = 0;
  if (!parseDate(Trim(text(v[0])), "YYYY-MM-DD HH24:MI:SS", dt) &&
      !parseDate(Trim(text(v[0])), "YYYY-MM-DD", dt)) {
    resultError(c, "ORA-01861: literal does not match format string: " + text(v[0]));
    return;
  }
  sqlite3_result_double(c, dt);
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

void fnAddMonths(sqlite3_context* c, int, sqlite3_value** v) {
  bool ok = false;
  const double dt = dateValue(v[0], ok);
  double m = 0;
  if (!ok || !number(v[1], m)) {
    sqlite3_result_null(c);
    return;
  }
  const DateParts p = parts(dt);
  TDateTime r = IncMonth(dt, static_cast<int>(std::trunc(m)));
  // Oracle: the last day of a month maps to the last day of the target month.
  if (p.d == DaysInAMonth(p.y, p.m)) {
    const DateParts q = parts(r);
    r = EncodeDate(q.y, q.m, DaysInAMonth(q.y, q.m)) + (dt - std::floor(dt));
  }
  sqlite3_result_double(c, r);
}

void fnLastDay(sqlite3_context* c, int, sqlite3_value** v) {
  bool ok = false;
  const double dt = dateValue(v[0], ok);
  if (!ok) {
    sqlite3_result_null(c);
    return;
  }
  const DateParts p = parts(dt);
  sqlite3_result_double(c, EncodeDate(p.y, p.m, DaysInAMonth(p.y, p.m)) + (dt - std::floor(dt)));
}

void fnMonthsBetween(sqlite3_context* c, int, sqlite3_value** v) {
  bool ok1 = false, ok2 = false;
  const double a = dateValue(v[0], ok1), b = dateValue(v[1], ok2);
  if (!ok1 || !ok2) {
    sqlite3_result_null(c);
    return;
  }
  const DateParts p = parts(a), q = parts(b);
  const double whole = (p.y - q.y) * 12.0 + (p.m - q.m);
  const bool lastA = p.d == DaysInAMonth(p.y, p.m), lastB = q.d == DaysInAMonth(q.y, q.m);
  if (p.d == q.d || (lastA && lastB)) {
    sqlite3_result_double(c, whole);
    return;
  }
  const double fa = p.d + (a - std::floor(a)), fb = q.d + (b - std::floor(b));
  sqlite3_result_double(c, whole + (fa - fb) / 31.0);
}

// ---- engine helpers

void fnSysdate(sqlite3_context* c, int, sqlite3_value**) {
  // Oracle DATE holds whole seconds.
  const TDateTime now = Now();
  sqlite3_result_double(c, std::floor(now) + std::round((now - std::floor(now)) * 86400.0) / 86400.0);
}
void fnUser(sqlite3_context* c, int, sqlite3_value**) {
  resultText(c, engineOf(c).user);
}
void fnUid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int64(c, engineOf(c).uid); }

void fnNextval(sqlite3_context* c, int, sqlite3_value** v) {
  try {
    sqlite3_result_int64(c, engineOf(c).NextVal(text(v[0])));
  } catch (const std::exception& e) {
    resultError(c, e.what());
  }
}
void fnCurrval(sqlite3_context* c, int, sqlite3_value** v) {
  try {
    sqlite3_result_int64(c, engineOf(c).CurrVal(text(v[0])));
  } catch (const std::exception& e) {
    resultError(c, e.what());
  }
}

void fnRownumPeek(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_int64(c, engineOf(c).Rownum(static_cast<std::size_t>(sqlite3_value_int64(v[0]))) + 1);
}
void fnRownumTake(sqlite3_context* c, int, sqlite3_value** v) {
  ++engineOf(c).Rownum(static_cast<std::size_t>(sqlite3_value_int64(v[0])));
  sqlite3_result_int64(c, 1);
}
void fnRownumSel(sqlite3_context* c, int, sqlite3_value** v) {
  auto& r = engineOf(c).Rownum(static_cast<std::size_t>(sqlite3_value_int64(v[0])));
  if (sqlite3_value_int64(v[1]) == 0) ++r;
  sqlite3_result_int64(c, r);
}

void fnToNum(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  double x = 0;
  if (!number(v[0], x)) {
    resultError(c, "ORA-01722: invalid number: " + text(v[0]));
    return;
  }
  resultNumber(c, x);
}
void fnToDateCol(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  TDateTime dt = 0;
  if (!TryStrToDateTime(Trim(text(v[0])), dt)) {
    resultError(c, "ORA-01858: a non-numeric character was found where a numeric was expected: " +
                       text(v[0]));
    return;
  }
  sqlite3_result_double(c, dt);
}

}  // namespace

Variant ValueToVariant(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_INTEGER: {
      const std::int64_t x = sqlite3_value_int64(v);
      if (x >= INT32_MIN && x <= INT32_MAX) return Variant(static_cast<int>(x));
      return Variant(x);
    }
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    default: return Variant(text(v));
  }
}

void ResultVariant(sqlite3_context* c, const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_result_null(c); return;
    case VarType::Integer:
    case VarType::Int64: sqlite3_result_int64(c, v.AsInt64()); return;
    case VarType::Boolean: sqlite3_result_int64(c, v.AsBoolean() ? 1 : 0); return;
    case VarType::Double:
    case VarType::Currency: sqlite3_result_double(c, v.AsFloat()); return;
    case VarType::Date: sqlite3_result_double(c, v.AsDateTime()); return;
    case VarType::String: resultText(c, v.AsString()); return;
  }
}

namespace {

void fnCall(sqlite3_context* c, int n, sqlite3_value** v) {
  Engine& e = engineOf(c);
  const std::string name = text(v[0]);
  const Routine* r = e.FindRoutine(name);
  if (!r || !r->body) {
    resultError(c, "PLS-00201: identifier '" + name + "' must be declared");
    return;
  }
  Args args;
  for (int i = 1; i < n; ++i) args.push_back(ValueToVariant(v[i]));
  try {
    ResultVariant(c, r->body(*e.owner, args));
  } catch (const std::exception& ex) {
    resultError(c, ex.what());
  }
}

}  // namespace

void Engine::RegisterFunctions() {
  struct Def {
    const char* name;
    int args;
    Fn fn;
    bool deterministic;
  };
  static const Def kDefs[] = {
      {"NVL", 2, fnNvl, true},           {"NVL2", 3, fnNvl2, true},
      {"DECODE", -1, fnDecode, true},    {"GREATEST", -1, fnGreatest, true},
      {"LEAST", -1, fnLeast, true},      {"ORA_CONCAT", -1, fnConcat, true},
      {"SUBSTR", 2, fnSubstr, true},     {"SUBSTR", 3, fnSubstr, true},
      {"LENGTH", 1, fnLength, true},     {"INSTR", 2, fnInstr, true},
      {"INSTR", 3, fnInstr, true},       {"INSTR", 4, fnInstr, true},
      {"REPLACE", 2, fnReplace, true},   {"REPLACE", 3, fnReplace, true},
      {"TRANSLATE", 3, fnTranslate, true}, {"UPPER", 1, fnUpper, true},
      {"LOWER", 1, fnLower, true},       {"TRIM", 1, fnTrim, true},
      {"LTRIM", 1, fnLtrim, true},       {"LTRIM", 2, fnLtrim, true},
      {"RTRIM", 1, fnRtrim, true},       {"RTRIM", 2, fnRtrim, true},
      {"LPAD", 2, fnLpad, true},         {"LPAD", 3, fnLpad, true},
      {"RPAD", 2, fnRpad, true},         {"RPAD", 3, fnRpad, true},
      {"ABS", 1, fnAbs, true},           {"MOD", 2, fnMod, true},
      {"TRUNC", 1, fnTrunc, true},       {"TRUNC", 2, fnTrunc, true},
      {"ROUND", 1, fnRound, true},       {"ROUND", 2, fnRound, true},
      {"TO_CHAR", 1, fnToChar, true},    {"TO_CHAR", 2, fnToChar, true},
      {"TO_DATE", 1, fnToDate, true},    {"TO_DATE", 2, fnToDate, true},
      {"TO_NUMBER", 1, fnToNumber, true}, {"TO_NUMBER", 2, fnToNumber, true},
      {"ADD_MONTHS", 2, fnAddMonths, true}, {"LAST_DAY", 1, fnLastDay, true},
      {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
      {"ORA_DATE_LITERAL", 1, fnDateLiteral, true},
      {"ORA_SYSDATE", 0, fnSysdate, false}, {"ORA_USER", 0, fnUser, false},
      {"ORA_UID", 0, fnUid, false},      {"ORA_NEXTVAL", 1, fnNextval, false},
      {"ORA_CURRVAL", 1, fnCurrval, false}, {"ORA_ROWNUM_PEEK", 1, fnRownumPeek, false},
      {"ORA_ROWNUM_TAKE", 1, fnRownumTake, false}, {"ORA_ROWNUM_SEL", 2, fnRownumSel, false},
      {"ORA_CALL", -1, fnCall, false},   {"ORA_TONUM", 1, fnToNum, true},
      {"ORA_TODATE", 1, fnToDateCol, true},
  };
  for (const Def& d : kDefs) {
    const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(m_db, d.name, d.args, flags, this, d.fn, nullptr, nullptr, nullptr);
  }
  ExecRaw("PRAGMA case_sensitive_like=ON");
}

}  // namespace platform::oracle
