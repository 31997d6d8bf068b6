// Currency.cpp - fixed-point money arithmetic.
//
// Products and quotients are worked out exactly in 128 bits and rounded half
// to even at the fourth decimal; any result outside the 64-bit range throws
// EOverflow instead of wrapping.
#include "platform/Currency.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <limits>

namespace platform {

using Wide = __int128;

void ThrowCurrencyOverflow() { throw EOverflow("Currency overflow"); }

// Quotient of num/den rounded half to even; den > 0.
static Wide divRoundHalfEven(Wide num, Wide den) {
  Wide q = num / den;
  Wide r = num % den;
  if (r < 0) r = -r;
  const Wide twice = r * 2;
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0) ? -1 : 1;
  return q;
}

static std::int64_t narrow(Wide v) {
  if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
    ThrowCurrencyOverflow();
  return static_cast<std::int64_t>(v);
}

Currency Currency::FromDouble(long double v) {
  if (!std::isfinite(v)) throw EConvertError("Invalid floating point operation");
  const long double scaled = std::nearbyintl(v * kScale);  // default mode: half to even
  // 2^63 exactly representable in long double; anything at or past it overflows.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (scaled >= kLimit || scaled < -kLimit) throw EConvertError("Currency overflow");
  return FromRaw(static_cast<std::int64_t>(scaled));
}

std::int64_t Currency::Cents() const {
  return static_cast<std::int64_t>(divRoundHalfEven(m_raw, 100));
}

Currency Currency::operator*(Currency o) const {
  return FromRaw(narrow(divRoundHalfEven(Wide(m_raw) * o.m_raw, kScale)));
}

Currency Currency::operator/(Currency o) const {
  if (o.m_raw == 0) throw EZeroDivide("Floating point division by zero");
  Wide num = Wide(m_raw) * kScale;
  Wide den = o.m_raw;
  if (den < 0) { num = -num; den = -den; }
  return FromRaw(narrow(divRoundHalfEven(num, den)));
}

std::string CurrToStr(Currency c) {
  const std::int64_t raw = c.Raw();
  // Magnitude as unsigned so the most negative value prints too.
  const std::uint64_t mag = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  std::string out = raw < 0 ? "-" : "";
  out += std::to_string(mag / Currency::kScale);
  std::uint64_t frac = mag % Currency::kScale;
  if (frac != 0) {
    std::string digits = std::to_string(frac);
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += FormatSettings().DecimalSeparator;
    out += digits;
  }
  return out;
}

bool TryStrToCurr(std::string_view s, Currency& out) {
  const std::string t = Trim(s);
  const char sep = FormatSettings().DecimalSeparator;
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) { negative = t[i] == '-'; ++i; }
  Wide units = 0;
  int digits = 0, decimals = 0;
  char firstDropped = 0;
  bool restNonZero = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == sep && !point) { point = true; continue; }
    if (c < '0' || c > '9') break;
    ++digits;
    if (point && decimals >= 4) {
      if (firstDropped == 0) firstDropped = c;
      else if (c != '0') restNonZero = true;
      continue;
    }
    units = units * 10 + (c - '0');
    if (point) ++decimals;
    if (units > Wide(std::numeric_limits<std::int64_t>::max()) * 10) return false;
  }
  if (digits == 0) return false;
  if (i < t.size()) {
    // An exponent takes the binary route, as the platform's reading does.
    if (t[i] != 'e' && t[i] != 'E') return false;
    double v = 0;
    if (!TryStrToFloat(t, v)) return false;
    try { out = Currency::FromDouble(v); } catch (const EConvertError&) { return false; }
    return true;
  }
  for (; decimals < 4; ++decimals) units *= 10;
  if (firstDropped > '5' || (firstDropped == '5' && (restNonZero || units % 2 != 0))) ++units;
  if (negative) units = -units;
  if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
    return false;
  out = Currency::FromRaw(static_cast<std::int64_t>(units));
  return true;
}

Currency StrToCurr(std::string_view s) {
  Currency c;
  if (!TryStrToCurr(s, c)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return c;
}

}  // namespace platform
