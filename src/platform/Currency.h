// Currency.h - fixed-point money with four decimals.
//
// The platform's Currency: a 64-bit count of ten-thousandths. Sums and
// differences are exact; products and quotients round half to even at the
// fourth decimal, as the platform's FPU-based arithmetic does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <compare>

namespace platform {

/// Throws EOverflow ("Currency overflow"); out of line to keep this header light.
[[noreturn]] void ThrowCurrencyOverflow();

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  /// From a raw count of ten-thousandths.
  static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
  /// Rounds half to even at the fourth decimal; throws EConvertError when out of range.
  static Currency FromDouble(long double v);
  /// Exact: whole units.
  static constexpr Currency FromInt(std::int64_t units) { return FromRaw(checkedMul(units, kScale)); }

  constexpr std::int64_t Raw() const { return m_raw; }
  long double ToLongDouble() const { return static_cast<long double>(m_raw) / kScale; }
  /// The nearest double (one rounding, so 0,1 reads as the double 0.1).
  double ToDouble() const { return static_cast<double>(m_raw) / kScale; }
  /// Whole cents, rounded half to even ("1,2350" gives 124).
  std::int64_t Cents() const;

  // Sums, differences and whole multiples are exact; leaving the 64-bit range
  // throws EOverflow rather than wrapping.
  constexpr Currency operator-() const { return FromRaw(checkedMul(m_raw, -1)); }
  constexpr Currency operator+(Currency o) const { return FromRaw(checkedAdd(m_raw, o.m_raw)); }
  constexpr Currency operator-(Currency o) const { return FromRaw(checkedSub(m_raw, o.m_raw)); }
  Currency operator*(Currency o) const;
  Currency operator/(Currency o) const;   ///< throws EZeroDivide on zero
  Currency operator*(std::int64_t n) const { return FromRaw(checkedMul(m_raw, n)); }
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) ThrowCurrencyOverflow();
    return r;
  }
  static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) ThrowCurrencyOverflow();
    return r;
  }
  static constexpr std::int64_t checkedMul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) ThrowCurrencyOverflow();
    return r;
  }

  std::int64_t m_raw = 0;
};

/// "1234,5" in the current settings' decimal separator, no thousands (CurrToStr).
std::string CurrToStr(Currency c);
/// Exact decimal reading in the current settings (blanks trimmed, no thousands);
/// digits past the fourth decimal round half to even. Throws EConvertError
/// "'x' is not a valid floating point value".
Currency StrToCurr(std::string_view s);
bool TryStrToCurr(std::string_view s, Currency& out);

}  // namespace platform
