// Functions.cpp - Oracle's text and general SQL functions on the embedded
// engine, the values every function file shares, and the registration.
//
// Each function follows Oracle: the empty string is NULL (every text result
// that comes out empty is returned as NULL), SUBSTR counts from 1 with 0 as
// 1, lengths and positions count characters of UTF-8 text; ORA_CONCAT is
// the || operator, skipping NULLs. Dates are in FunctionsDate.cpp, numbers
// and their masks in FunctionsNumber.cpp, the hooks the rewriter calls in
// FunctionsEngine.cpp; each file registers its own table.
#include "platform/oracle/Functions_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

namespace platform::oracle {

// ---- values

namespace {

/// What every registered function is called with.
struct Bound {
  // Lets resultError, which gets nothing but the SQLite context, find the engine that must keep
  // the message.
  Engine* engine;
  // Null for aggregates: SQLite calls their step and final directly, so guarded, which calls
  // through this field, does not run for them.
  SqlFunction fn;
};

// SQLite calls this in place of the function itself, because a C++ exception must not unwind
// through SQLite's C code. OracleError keeps its own text; bad_alloc has to be caught before
// std::exception, its base class, or it would be reported as ORA-06502.
void guarded(sqlite3_context* c, int n, sqlite3_value** v) {
  try {
    static_cast<const Bound*>(sqlite3_user_data(c))->fn(c, n, v);
  } catch (const OracleError& e) {
    resultError(c, e.what());
  } catch (const std::bad_alloc&) {
    resultError(c, "ORA-04030: out of process memory");
  } catch (const std::exception& e) {
    resultError(c, std::string("ORA-06502: numeric or value error: ") + e.what());
  }
}

}  // namespace

// Valid only in functions registered through registerFunctionTable or registerAggregate: the cast
// relies on the user data being a Bound.
Engine& engineOf(sqlite3_context* ctx) { return *static_cast<const Bound*>(sqlite3_user_data(ctx))->engine; }

std::size_t maxText(sqlite3_context* ctx) {
  // A new limit of -1 changes nothing and just returns the current one, in bytes.
  return static_cast<std::size_t>(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
}

// Truncates towards zero, so 2.9 gives 2 and -2.9 gives -2. The clamp keeps the cast defined for
// huge or infinite values and leaves callers room to add a text length without overflow. NaN is
// handled first, since the clamp would let it through.
std::int64_t wholeNumber(double x) {
  if (std::isnan(x)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::trunc(x), -1e15, 1e15));
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// The view points into SQLite's own memory: it must not outlive the call or a conversion of the
// value. The text is asked for before the byte count, so that the count is that of the UTF-8 form.
std::string_view textView(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

std::string text(sqlite3_value* v) { return std::string(textView(v)); }

// The length test comes first, which also makes the cast to int fit, the limit being an int
// itself. SQLITE_TRANSIENT has SQLite copy the bytes, needed because callers pass local strings
// and views into arguments.
void resultText(sqlite3_context* ctx, std::string_view s) {
  if (s.size() > maxText(ctx)) resultError(ctx, kTooLong);
  else if (s.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The message goes two ways: to the engine as its pending error and to SQLite as the error of the
// running statement.
void resultError(sqlite3_context* ctx, const std::string& msg) {
  engineOf(ctx).SetPendingError(msg);
  sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

// False means there is no number: a NULL, which leaves out as it was, or a text that cannot be
// read. Callers mostly turn that into a NULL result.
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
      // Second try for text written with a point when the settings use another separator: with a
      // comma, "1.5" is read as "1,5".
      for (char& c : s)
        if (c == '.') c = FormatSettings().DecimalSeparator;
      return TryStrToFloat(s, out);
    }
  }
}

void resultNumber(sqlite3_context* ctx, double d) {
  // Whole results go back as integers, so 3.0 becomes 3. The bound lies just under 2^53, below
  // which a double holds whole numbers exactly; NaN and infinity fail the test and stay doubles.
  if (std::trunc(d) == d && std::fabs(d) < 9e15) sqlite3_result_int64(ctx, static_cast<std::int64_t>(d));
  else sqlite3_result_double(ctx, d);
}

/// Oracle's default text of a number: no exponent, no trailing zeros, settings' separator.
static std::string numberText(sqlite3_value* v) {
  // Integers skip the double, which would lose digits beyond 2^53.
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
  return FloatToStr(sqlite3_value_double(v));
}

// NULL comes out as the empty string, so callers that must tell the two apart test isNull first.
std::string valueText(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return numberText(v);
    default: return text(v);
  }
}

void registerFunctionTable(Engine& e, const FunctionDef* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const FunctionDef& d = rows[i];
    const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
    // Each registration has its own Bound, owned by SQLite from here on: the last argument deletes
    // it when the function is replaced or the connection closes.
    sqlite3_create_function_v2(e.db(), d.name, d.args, flags, new Bound{&e, d.fn}, guarded, nullptr, nullptr,
                               [](void* p) { delete static_cast<Bound*>(p); });
  }
}

// step and final are handed over without guarded, so they must let no exception out. The Bound is
// still needed for engineOf to work inside them.
void registerAggregate(Engine& e, const char* name, int args, SqlFunction step, void (*final)(sqlite3_context*)) {
  sqlite3_create_function_v2(e.db(), name, args, SQLITE_UTF8, new Bound{&e, nullptr}, nullptr, step, final,
                             [](void* p) { delete static_cast<Bound*>(p); });
}

namespace {

// UTF-8 characters
std::vector<std::size_t> charStarts(const std::string& s) {
  std::vector<std::size_t> r;
  // UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character. "é" is
  // C3 A9, so only the C3 is recorded.
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  return r;
}
// One string per character with all its bytes, so an index into the result is a character
// position; the last character runs to the end of the text.
std::vector<std::string> chars(const std::string& s) {
  const auto st = charStarts(s);
  std::vector<std::string> r;
  for (std::size_t k = 0; k < st.size(); ++k)
    r.push_back(s.substr(st[k], (k + 1 < st.size() ? st[k + 1] : s.size()) - st[k]));
  return r;
}


// ---- general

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
  // One number is enough to compare numerically: 10 against '9' gives 1, though as text "10" sorts
  // first. If the other side cannot be read as a number, both are compared as text further down.
  if (na || nb) {
    double x = 0, y = 0;
    if (number(a, x) && number(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
    // Two texts: compared where the engine holds them.
    const int r = textView(a).compare(textView(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  const std::string sa = valueText(a), sb = valueText(b);
  return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

void fnDecode(sqlite3_context* c, int n, sqlite3_value** v) {
  int i = 1;
  // Walks the search and result pairs; the first match wins. With six arguments i takes 1 and 3
  // and stops at 5, the default; with five it also stops at 5, but nothing is left there and the
  // result is NULL.
  for (; i + 1 < n; i += 2) {
    // Two NULLs match here, unlike with the = operator. The null tests also shield compareValues,
    // which expects non-null values.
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
    // The strict comparison keeps the earlier of two equal values, and the winner is returned with
    // its own type, not the type it was compared as.
    if (!best || (greatest ? compareValues(v[i], best) > 0 : compareValues(v[i], best) < 0)) best = v[i];
  }
  sqlite3_result_value(c, best);
}
void fnGreatest(sqlite3_context* c, int n, sqlite3_value** v) { fnGreatestLeast(c, n, v, true); }
void fnLeast(sqlite3_context* c, int n, sqlite3_value** v) { fnGreatestLeast(c, n, v, false); }

// ---- text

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
  // A text is read where the engine holds it, characters found by their first byte.
  std::string owned;
  // Views either the argument or owned, which is declared outside the branch so that it lives as
  // long as the view.
  std::string_view s;
  if (sqlite3_value_type(v[0]) == SQLITE_TEXT || sqlite3_value_type(v[0]) == SQLITE_BLOB) {
    s = textView(v[0]);
  } else {
    owned = valueText(v[0]);
    s = owned;
  }
  const auto start = [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; };
  std::int64_t p = wholeNumber(pos);
  if (p == 0) p = 1;
  // A negative position counts from the end: -2 in 'ABCDE' becomes -2 + 5 + 1 = 4, the 'D'. -6
  // becomes 0, before the first character, and gives NULL.
  if (p < 0) p += static_cast<std::int64_t>(std::count_if(s.begin(), s.end(), start)) + 1;
  if (p < 1) {
    sqlite3_result_null(c);
    return;
  }
  // The byte where character p begins; none past the last character.
  std::size_t from = 0;
  for (std::int64_t k = 0; from < s.size(); ++from)
    if (start(s[from]) && ++k == p) break;
  if (from >= s.size()) {
    sqlite3_result_null(c);
    return;
  }
  if (n <= 2) {
    resultText(c, s.substr(from));
    return;
  }
  const std::int64_t l = wholeNumber(len);
  if (l < 1) {
    sqlite3_result_null(c);
    return;
  }
  // Character p is already counted, so k starts at 1 and the loop stops where character l + 1
  // begins. SUBSTR('ABCDE', 2, 3) has from = 1 and stops at to = 4: 'BCD'. A length past the end
  // takes what is left.
  std::size_t to = from + 1;
  for (std::int64_t k = 1; to < s.size(); ++to)
    if (start(s[to]) && ++k > l) break;
  resultText(c, s.substr(from, to - from));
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
    // The bounds test matters for the backward search, which starts at the last character, where a
    // longer needle does not fit.
    if (i < 0 || i + N > H) return false;
    for (std::int64_t k = 0; k < N; ++k)
      if (h[static_cast<std::size_t>(i + k)] != nd[static_cast<std::size_t>(k)]) return false;
    return true;
  };
  std::int64_t p = wholeNumber(pos), want = wholeNumber(occ), found = 0;
  if (p == 0 || want < 1) {
    sqlite3_result_int64(c, 0);
    return;
  }
  if (p > 0) {
    // Moves on one character after a match, so overlapping ones count: the second 'AA' in 'AAA' is
    // at 2.
    for (std::int64_t i = p - 1; i + N <= H; ++i)
      if (at(i) && ++found == want) {
        sqlite3_result_int64(c, i + 1);
        return;
      }
  } else {
    // Position -1 starts at the last character and goes left, yet the answer still counts from the
    // front: INSTR('ABCABC', 'BC', -1) gives 5. A start before the text skips the loop and gives
    // 0.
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
  // A missing or NULL replacement is empty, so the matches are removed.
  const std::string to = n > 2 ? valueText(v[2]) : "";
  if (from.empty()) {
    resultText(c, s);
    return;
  }
  // What a long replacement makes of many matches is measured before it is built.
  std::size_t matches = 0;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + from.size())) ++matches;
  // Divides instead of multiplying so that the product cannot overflow. With a limit of 1000, a
  // text of 900 and 20 matches growing by 10 each, 10 > 100 / 20 is refused; with 10 matches, 10 >
  // 10 is false and the result just fits. The inner min keeps the subtraction from wrapping below
  // zero.
  if (to.size() > from.size() && matches > 0 &&
      (to.size() - from.size()) > (maxText(c) - std::min(maxText(c), s.size())) / matches) {
    resultError(c, kTooLong);
    return;
  }
  resultText(c, StringReplace(s, from, to, ReplaceFlags::ReplaceAll));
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
    // The first occurrence in from decides, so a repeated character there has no effect. One with
    // no partner in to is dropped: TRANSLATE('2KRW', '2K', '3') gives '3RW'.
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

// The character of a code point (CHR(13) a carriage return), as UTF-8; null
// for a code outside Unicode or a surrogate.
void fnChr(sqlite3_context* c, int, sqlite3_value** v) {
  double x = 0;
  if (isNull(v[0]) || !number(v[0], x)) {
    sqlite3_result_null(c);
    return;
  }
  const std::int64_t n = wholeNumber(x);
  if (n < 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
    sqlite3_result_null(c);
    return;
  }
  const auto cp = static_cast<std::uint32_t>(n);
  std::string r;
  // The code's size sets the number of bytes, six bits going into each continuation byte: 233
  // gives C3 (0xC0 | 3) and A9 (0x80 | 0x29). Code 0 gives a text of one zero byte, which is not
  // empty and so not NULL.
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18));
    r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
  resultText(c, r);
}

// Each word's first letter upper case, the others lower; a word is a run of
// letters and digits (any character beyond ASCII counts as a letter).
void fnInitcap(sqlite3_context* c, int, sqlite3_value** v) {
  if (isNull(v[0])) {
    sqlite3_result_null(c);
    return;
  }
  std::string r;
  bool dentro = false;
  for (const std::string& ch : chars(valueText(v[0]))) {
    const unsigned char b = static_cast<unsigned char>(ch[0]);
    const bool letra = b >= 0x80 || std::isalnum(b);
    // A digit also opens a word, so '3RD' becomes '3rd', while an apostrophe ends one: "o'neil"
    // becomes "O'Neil".
    r += letra && !dentro ? AnsiUpperCase(ch) : AnsiLowerCase(ch);
    dentro = letra;
  }
  resultText(c, r);
}

void trimSide(sqlite3_context* c, int n, sqlite3_value** v, bool left, bool right) {
  if (isNull(v[0]) || (n > 1 && isNull(v[1]))) {
    sqlite3_result_null(c);
    return;
  }
  const auto ch = chars(valueText(v[0]));
  // The second argument is a set of characters, not a word: LTRIM('xyxAx', 'xy') gives 'Ax'. By
  // default only the space is cut, not tabs or line breaks.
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
  if (fill.empty()) {  // an empty blob as the filling: nothing to pad with
    sqlite3_result_null(c);
    return;
  }
  const auto L = static_cast<std::size_t>(std::max<std::int64_t>(0, wholeNumber(len)));
  // Tested before anything is built, so a huge length costs no memory. L counts characters;
  // resultText tests the bytes again at the end.
  if (L > maxText(c)) {
    resultError(c, kTooLong);
    return;
  }
  std::string r;
  // A text that is too long loses its end on either side: LPAD('ABCDE', 3) gives 'ABC'.
  if (ch.size() >= L) {
    for (std::size_t k = 0; k < L; ++k) r += ch[k];
  } else {
    std::string f;
    // The filling repeats from its own start on both sides: LPAD('7', 6, 'ab') gives 'ababa7' and
    // RPAD gives '7ababa'.
    for (std::size_t k = 0; k < L - ch.size(); ++k) f += fill[k % fill.size()];
    std::string s;
    for (const auto& x : ch) s += x;
    r = left ? f + s : s + f;
  }
  resultText(c, r);
}
void fnLpad(sqlite3_context* c, int n, sqlite3_value** v) { padSide(c, n, v, true); }
void fnRpad(sqlite3_context* c, int n, sqlite3_value** v) { padSide(c, n, v, false); }

// SQLite picks a function by name and argument count, hence a row for each count; -1 accepts any.
// The functions index their arguments relying on these counts, so a new count needs a check of n
// in the function as well.
const FunctionDef kFunctions[] = {
    {"NVL", 2, fnNvl, true},           {"NVL2", 3, fnNvl2, true},
    {"DECODE", -1, fnDecode, true},    {"GREATEST", -1, fnGreatest, true},
    {"LEAST", -1, fnLeast, true},      {"ORA_CONCAT", -1, fnConcat, true},
    {"SUBSTR", 2, fnSubstr, true},     {"SUBSTR", 3, fnSubstr, true},
    {"LENGTH", 1, fnLength, true},     {"INSTR", 2, fnInstr, true},
    {"INSTR", 3, fnInstr, true},       {"INSTR", 4, fnInstr, true},
    {"REPLACE", 2, fnReplace, true},   {"REPLACE", 3, fnReplace, true},
    {"TRANSLATE", 3, fnTranslate, true}, {"UPPER", 1, fnUpper, true},
    {"LOWER", 1, fnLower, true},       {"INITCAP", 1, fnInitcap, true},
    {"CHR", 1, fnChr, true},
    {"TRIM", 1, fnTrim, true},
    {"LTRIM", 1, fnLtrim, true},       {"LTRIM", 2, fnLtrim, true},
    {"RTRIM", 1, fnRtrim, true},       {"RTRIM", 2, fnRtrim, true},
    {"LPAD", 2, fnLpad, true},         {"LPAD", 3, fnLpad, true},
    {"RPAD", 2, fnRpad, true},         {"RPAD", 3, fnRpad, true},
};

}  // namespace

void Engine::RegisterFunctions() {
  registerFunctionTable(*this, kFunctions);
  registerDateFunctions(*this);
  registerNumberFunctions(*this);
  registerEngineFunctions(*this);
  // SQLite's LIKE ignores the case of ASCII letters by default, while Oracle's does not. The
  // setting belongs to the connection, not the file, so it has to be made on each one.
  ExecRaw("PRAGMA case_sensitive_like=ON");
}

}  // namespace platform::oracle
