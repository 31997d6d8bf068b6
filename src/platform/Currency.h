// Currency.h - fixed-point money with four decimals.
//
// The platform's Currency: a 64-bit count of ten-thousandths. Sums and
// differences are exact; products and quotients round half to even at the
// fourth decimal, as the platform's FPU-based arithmetic does.
#pragma once

#include <cstdint>
#include <string>
#include <compare>

namespace platform {

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  /// From a raw count of ten-thousandths.
  static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
  /// Rounds half to even at the fourth decimal; throws EConvertError when out of range.
  static Currency FromDouble(long double v);
  /// Exact: whole units.
  static constexpr Currency FromInt(std::int64_t units) { return FromRaw(units * kScale); }

  constexpr std::int64_t Raw() const { return m_raw; }
  long double ToLongDouble() const { return static_cast<long double>(m_raw) / kScale; }
  double ToDouble() const { return static_cast<double>(ToLongDouble()); }
  /// Whole cents, rounded half to even ("1,2350" gives 124).
  std::int64_t Cents() const;

  constexpr Currency operator-() const { return FromRaw(-m_raw); }
  constexpr Currency operator+(Currency o) const { return FromRaw(m_raw + o.m_raw); }
  constexpr Currency operator-(Currency o) const { return FromRaw(m_raw - o.m_raw); }
  Currency operator*(Currency o) const;
  Currency operator/(Currency o) const;   ///< throws EZeroDivide on zero
  Currency operator*(std::int64_t n) const { return FromRaw(m_raw * n); }
  Currency& operator+=(Currency o) { m_raw += o.m_raw; return *this; }
  Currency& operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  std::int64_t m_raw = 0;
};

/// "1234,5" in the current settings' decimal separator, no thousands (CurrToStr).
std::string CurrToStr(Currency c);

}  // namespace platform
