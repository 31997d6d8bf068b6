// FunctionsDate.cpp - Oracle's date functions on the embedded engine.
//
// Dates are TDateTime days with the time as the fraction. TO_CHAR and
// TO_DATE read Oracle's format elements (longest first: HH24 before HH,
// MONTH before MON); month and day names are the settings' (TO_DATE also
// takes the English abbreviations); TO_CHAR of a number goes to the masks
// of FunctionsNumber.cpp. TRUNC and ROUND of a date are dateUnit, called
// from the number functions that share their names.
#include "platform/oracle/Functions_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace platform::oracle {

// Converts between SQLite values and calendar dates held as a count of days, and supplies the SQL
// functions that format, parse and shift such dates. Callbacks read their arguments, through
// dateValue where either a number or a text may stand for a date, work on the calendar fields that
// parts yields, and write a double or a text to the SQLite context. formatDate and parseDate both
// walk a mask from left to right with dateElement, so one table decides what either recognises.
// Failures travel in three ways: an ok flag, an error text returned by parseDate, or a thrown
// OracleError.
double dateValue(sqlite3_value* v, bool& ok) {
  ok = true;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      // 01/01/0001 to the end of 31/12/9999, as TDateTime days.
      constexpr double kFirst = -693593, kEnd = 2958466;
      const double d = sqlite3_value_double(v);
      // The test is negated so that a NaN, which fails both comparisons, is refused as well.
      if (!(d >= kFirst && d < kEnd)) throw OracleError(kYearRange);
      return d;
    }
    case SQLITE_NULL: ok = false; return 0;
    default: {
      TDateTime dt = 0;
      if (TryStrToDateTime(Trim(text(v)), dt)) return dt;
      // Unreadable text raises nothing here and looks the same to the caller as a null. The caller
      // decides what it means: LAST_DAY gives null, while TO_CHAR, which has already handled
      // nulls, reports ORA-01722.
      ok = false;
      return 0;
    }
  }
}

namespace {

// Minutes are n, because m is taken by the month.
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

/// The format element starting at fmt[i], in any letter case; nullptr when none does.
const char* dateElement(const std::string& fmt, std::size_t i) {
  // The first match wins, so an element must stand in the table before any other that is its
  // prefix: DDD before DD before D, SSSSS before SS. With DD first, a mask DDD would be read as DD
  // followed by D.
  for (const char* e : kDateElems) {
    const std::size_t n = std::strlen(e);
    if (i + n <= fmt.size() && UpperCase(std::string_view(fmt).substr(i, n)) == e) return e;
  }
  return nullptr;
}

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
  // elem is the mask's own spelling, so only its first two letters matter: "MONTH" gives all
  // capitals, "Month" one capital, "month" none.
  if (std::isupper(static_cast<unsigned char>(elem[0]))) {
    // The first letter takes one byte, or two for a Latin-1 one.
    const std::size_t primeira = !name.empty() && static_cast<unsigned char>(name[0]) == 0xC3 ? 2 : 1;
    // The min keeps substr within bounds when the name is empty, since a start past the end would
    // throw.
    return AnsiUpperCase(name.substr(0, primeira)) + AnsiLowerCase(name.substr(std::min(primeira, name.size())));
  }
  return AnsiLowerCase(name);
}

bool dateMask(const std::string& fmt) {
  const std::string u = UpperCase(fmt);
  // A lone "Y" (the year's last digit) is a date mask too; no number mask holds a Y.
  for (const char* e : {"Y", "MM", "DD", "HH", "MI", "SS", "MON", "DAY", "RR"})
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
      // Quoted text is copied without its quotes and is not searched for elements. If the closing
      // quote is absent, the rest of the mask is taken as literal.
      out += fmt.substr(i + 1, (e == std::string::npos ? fmt.size() : e) - i - 1);
      i = e == std::string::npos ? fmt.size() : e + 1;
      continue;
    }
    const char* match = dateElement(fmt, i);
    if (!match) {
      out += fmt[i++];
      continue;
    }
    // Two forms of the element are kept: elem in the mask's letter case, which capitalize needs,
    // and m in the table's upper case, which the comparisons below need.
    const std::string elem = fmt.substr(i, std::strlen(match));
    const std::string m = match;
    i += m.size();
    const auto& fs = FormatSettings();
    // FM is a switch: it stops the zero padding for what follows until a second FM restores it.
    // Among the cases below, DDD counts from 1 January, so 1 February is 31 + 1 = 32; HH12 shows
    // hours 0 and 12 as 12, and 13 as 1; Q puts August in (8 - 1) / 3 + 1 = 3; J shifts day 0,
    // 30/12/1899, to Julian day 2415019.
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

/// Reads s by the format as Oracle's TO_DATE does: a punctuation mark of the
/// format matches any one of the text, numbers may be shorter than their
/// element. nullptr on success, else Oracle's error for what went wrong.
const char* parseDate(const std::string& s, const std::string& fmt, TDateTime& out) {
  static constexpr const char* kNotNumeric =
      "ORA-01858: a non-numeric character was found where a numeric was expected";
  static constexpr const char* kMismatch = "ORA-01861: literal does not match format string";
  int y = 1899, mo = 12, d = 30, h = 0, n = 0, sec = 0;
  bool pm = false, hasAmPm = false;
  std::size_t si = 0;
  // Skips spaces, then reads at most maxw digits from si onward. It returns false when there is no
  // digit, and by then v has already been set to 0, so a caller must not go on to use v as a
  // default.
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
    // These defaults stand for every element the mask lacks or the text does not reach: '2020'
    // read by YYYY during July gives 01/07/2020 at midnight.
    y = cy;
    mo = cm;
    d = 1;
  }
  for (std::size_t i = 0; i < fmt.size();) {
    const char* match = dateElement(fmt, i);
    if (!match) {
      // A mark in the mask consumes a character only if the text has a non-alphanumeric one there.
      // So '20240115' also fits YYYY-MM-DD, the dashes simply consuming nothing.
      if (si < s.size() && !std::isalnum(static_cast<unsigned char>(s[si]))) ++si;
      ++i;
      continue;
    }
    const std::string m = match;
    i += m.size();
    if (m == "FM") continue;
    // Elements left over keep their defaults, so '2024-05-10' read by YYYY-MM-DD HH24:MI is
    // midnight of that day.
    if (si >= s.size()) break;  // the text may end before its format
    bool ok = true;
    if (m == "YYYY" || m == "RRRR") {
      const std::size_t from = si;
      ok = digits(4, y);
      // The count of characters read decides, not the value: '24' becomes 2024 and '99' becomes
      // 1999, but '0024' stays 24.
      if (ok && si - from <= 2) y += y < 50 ? 2000 : 1900;
    } else if (m == "YY" || m == "RR") {
      ok = digits(2, y);
      // The century is added even when no digit was read; that is harmless because the check of ok
      // after this chain returns the error first.
      y += y < 50 ? 2000 : 1900;
    } else if (m == "MM") {
      ok = digits(2, mo);
    } else if (m == "MON" || m == "MONTH") {
      ok = false;
      const std::string up = AnsiUpperCase(s.substr(si));
      const auto& fs = FormatSettings();
      // MON and MONTH accept the same names. The long name is tried before the short one,
      // otherwise "JANUARY" would match "JAN" and leave "UARY" for the next element. The match is
      // made on upper-cased text while si moves in the original, so this relies on AnsiUpperCase
      // keeping the byte length.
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
      if (!ok) return "ORA-01843: not a valid month";
    } else if (m == "DD") {
      ok = digits(2, d);
    } else if (m == "HH24" || m == "HH" || m == "HH12") {
      ok = digits(2, h);
      // Despite its name, hasAmPm records that a 12-hour element was used, not that AM or PM was
      // seen. It selects the 1 to 12 range check below.
      hasAmPm = hasAmPm || m != "HH24";
    } else if (m == "MI") {
      ok = digits(2, n);
    } else if (m == "SS") {
      ok = digits(2, sec);
    } else if (m == "AM" || m == "PM") {
      const std::string up = UpperCase(s.substr(si, 2));
      if (up != "AM" && up != "PM") return kMismatch;
      // Either element accepts either marker: the text decides, so 'PM' under a mask with AM still
      // means afternoon.
      pm = up == "PM";
      si += 2;
    } else {
      // Elements that TO_CHAR can write but that are not read here, such as DDD, DAY, Q or J, end
      // up in this branch.
      return kMismatch;
    }
    if (!ok) return kNotNumeric;
  }
  while (si < s.size() && s[si] == ' ') ++si;
  if (si != s.size()) return "ORA-01830: date format picture ends before converting entire input string";
  if (y == 0) return kYearRange;
  // The single fields are checked before the date is built, so each gets its own Oracle error.
  // What remains for TryEncodeDate to refuse is a day its month lacks, such as 31 April.
  if (mo < 1 || mo > 12) return "ORA-01843: not a valid month";
  if (d < 1 || d > 31) return "ORA-01847: day of month must be between 1 and last day of month";
  if (hasAmPm && (h < 1 || h > 12)) return "ORA-01849: hour must be between 1 and 12";
  if (h > 23) return "ORA-01850: hour must be between 0 and 23";
  if (n > 59) return "ORA-01851: minutes must be between 0 and 59";
  if (sec > 59) return "ORA-01852: seconds must be between 0 and 59";
  if (hasAmPm && pm && h < 12) h += 12;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, date)) return "ORA-01839: date not valid for month specified";
  if (!TryEncodeTime(h, n, sec, 0, time)) return kMismatch;
  // out is written only on success. The time is added forward even to the negative days before
  // 30/12/1899: day -1 at 06:00 is -0.75, and std::floor gives -1 back, which is how the functions
  // below separate day and time.
  out = date + time;
  return nullptr;
}

}  // namespace

bool dateUnit(TDateTime dt, const std::string& fmtIn, bool round, TDateTime& out) {
  const std::string f = UpperCase(Trim(fmtIn));
  const DateParts p = parts(dt);
  if (f == "DD" || f == "DDD" || f == "J") {
    // Rounding turns at noon: 10.5 goes to day 11, while 10.49 stays at day 10.
    out = round ? std::floor(dt + 0.5) : std::floor(dt);
  } else if (f == "MM" || f == "MON" || f == "MONTH") {
    out = EncodeDate(p.y, p.m, 1);
    // Rounding moves to the next month from the 16th on, whatever the month's length.
    if (round && p.d >= 16) out = IncMonth(out, 1);
  } else if (f == "YYYY" || f == "YY" || f == "YEAR" || f == "Y" || f == "RRRR") {
    out = EncodeDate(p.y, 1, 1);
    // Rounding moves to the next year from 1 July on.
    if (round && p.m >= 7) out = EncodeDate(p.y + 1, 1, 1);
  } else if (f == "Q") {
    // The integer division finds the quarter's first month: August gives (8 - 1) / 3 = 2, then 2 *
    // 3 + 1 = 7.
    out = EncodeDate(p.y, ((p.m - 1) / 3) * 3 + 1, 1);
  } else if (f == "HH" || f == "HH24") {
    out = std::floor(dt) + EncodeTime(p.h, 0, 0, 0);
  } else if (f == "MI") {
    out = std::floor(dt) + EncodeTime(p.h, p.n, 0, 0);
  } else {
    // An unknown unit leaves out untouched; truncRound turns the false into ORA-01899.
    return false;
  }
  return true;
}

namespace {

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
  // The mask, not the value's type, chooses the path: with a date mask a plain number is taken as
  // a count of days.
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
  // The third argument may name the separators: NLS_NUMERIC_CHARACTERS = '.,'.
  char separators[2] = {0, 0};
  // The first quote must be followed by exactly two characters and a closing quote. In
  // NLS_NUMERIC_CHARACTERS = ',.' the comma becomes the decimal separator and the point the group
  // separator.
  if (n > 2 && !isNull(v[2])) {
    const std::string nls = UpperCase(text(v[2]));
    const auto q = nls.find('\'');
    if (nls.find("NLS_NUMERIC_CHARACTERS") == std::string::npos || q == std::string::npos ||
        q + 3 >= nls.size() || nls[q + 3] != '\'') {
      resultError(c, "ORA-12702: invalid NLS parameter string used in SQL function");
      return;
    }
    separators[0] = nls[q + 1];
    separators[1] = nls[q + 2];
  }
  std::string out;
  // A null pointer makes formatNumber use the separators of the settings.
  formatNumber(x, fmt, out, separators[0] ? separators : nullptr);
  resultText(c, out);
}

void fnToDate(sqlite3_context* c, int n, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  // Anything but text is taken as a date already in days, and a format given with it is not
  // consulted.
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_double(c, sqlite3_value_double(v[0]));
    return;
  }
  const std::string s = Trim(text(v[0]));
  TDateTime dt = 0;
  const char* error = nullptr;
  if (n > 1 && !isNull(v[1])) error = parseDate(s, text(v[1]), dt);
  else if (!TryStrToDateTime(s, dt)) error = "ORA-01861: literal does not match format string";
  if (error) {
    resultError(c, std::string(error) + ": " + s);
    return;
  }
  sqlite3_result_double(c, dt);
}

void fnDateLiteral(sqlite3_context* c, int, sqlite3_value** v) {
  TDateTime dt = 0;
  // parseDate returns non-null on failure, so this condition holds only when both formats were
  // refused.
  if (parseDate(Trim(text(v[0])), "YYYY-MM-DD HH24:MI:SS", dt) &&
      parseDate(Trim(text(v[0])), "YYYY-MM-DD", dt)) {
    resultError(c, "ORA-01861: literal does not match format string: " + text(v[0]));
    return;
  }
  sqlite3_result_double(c, dt);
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
  const std::int64_t months = wholeNumber(m);
  TDateTime r = 0;
  // 120000 months are 10000 years, more than the whole calendar, so no valid result is lost and
  // the cast to int below cannot overflow.
  if (months < -120000 || months > 120000) throw OracleError(kYearRange);
  try {
    r = IncMonth(dt, static_cast<int>(months));
  } catch (const EConvertError&) {
    throw OracleError(kYearRange);
  }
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
  // Equal day numbers, or two month ends, give a whole number and ignore the time of day: 28
  // February 2023 against 31 January 2023 is exactly 1.
  if (p.d == q.d || (lastA && lastB)) {
    sqlite3_result_double(c, whole);
    return;
  }
  const double fa = p.d + (a - std::floor(a)), fb = q.d + (b - std::floor(b));
  // The remainder is counted in months of 31 days, with the time as part of the day. 10 March
  // against 15 January gives 2 + (10 - 15) / 31, about 1.84.
  sqlite3_result_double(c, whole + (fa - fb) / 31.0);
}

// A function with optional arguments has one entry for each count it accepts, all leading to the
// same callback, which tests n before it touches the later arguments.
const FunctionDef kFunctions[] = {
    {"TO_CHAR", 1, fnToChar, true},       {"TO_CHAR", 2, fnToChar, true},
    {"TO_CHAR", 3, fnToChar, true},
    {"TO_DATE", 1, fnToDate, true},       {"TO_DATE", 2, fnToDate, true},
    {"ADD_MONTHS", 2, fnAddMonths, true}, {"LAST_DAY", 1, fnLastDay, true},
    {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
    {"ORA_DATE_LITERAL", 1, fnDateLiteral, true},
};

}  // namespace

void registerDateFunctions(Engine& e) { registerFunctionTable(e, kFunctions); }

}  // namespace platform::oracle
