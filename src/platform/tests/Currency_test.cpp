/*
 * Checks a fixed-point money type whose raw integer counts ten-thousandths, through text parsed
 * and printed with a comma as the decimal mark. Most tests walk a table of cases, each named in a
 * trace so a failure tells its row. Expected values are given as exact text or raw counts, so no
 * tolerance hides a lost tick.
 */
#include "platform/Currency.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using platform::Currency;

namespace {

Currency C(const char* s) { return platform::StrToCurr(s); }

}  // namespace

TEST(Currency, SumsAreExact) {
  Currency total;
  for (int i = 0; i < 10; ++i) total += C("0,1");
  EXPECT_EQ(total, Currency::FromInt(1));
  EXPECT_EQ(C("0,3") - C("0,1") - C("0,2"), Currency());
  // 1,5 is raw 15000, so three times it is raw 45000, or 4,5.
  EXPECT_EQ((C("1,5") * 3).Raw(), 45000);
}

TEST(Currency, ProductsAndQuotientsRoundHalfToEven) {
  // An exact half goes to the even tick: 1,2345 * 0,5 is 0,61725 and gives 0,6172, while 1,2355 *
  // 0,5 is 0,61775 and gives 0,6178.
  struct Caso { const char* nome; const char* a; char op; const char* b; const char* esperado; };
  constexpr Caso kCasos[] = {
      // products
      {"half down to even", "1,2345", '*', "0,5", "0,6172"},
      {"half up to even", "1,2355", '*', "0,5", "0,6178"},
      {"negative half", "-1,2345", '*', "0,5", "-0,6172"},
      {"above half", "1,2347", '*', "0,5", "0,6174"},
      {"plain", "19,90", '*', "3", "59,7"},
      // quotients
      {"third", "1", '/', "3", "0,3333"},
      {"two thirds", "2", '/', "3", "0,6667"},
      {"half tick to even zero", "0,0001", '/', "2", "0"},
      {"half tick to even two", "0,0003", '/', "2", "0,0002"},
      {"negative divisor", "1", '/', "-3", "-0,3333"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    const Currency r = c.op == '*' ? C(c.a) * C(c.b) : C(c.a) / C(c.b);
    EXPECT_EQ(platform::CurrToStr(r), c.esperado);
  }
  EXPECT_THROW(C("1") / Currency(), platform::EZeroDivide);
}

TEST(Currency, OverflowIsAnError) {
  const Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
  const Currency min = Currency::FromRaw(std::numeric_limits<std::int64_t>::min());
  EXPECT_THROW(max + Currency::FromRaw(1), platform::EOverflow);
  EXPECT_THROW(min - Currency::FromRaw(1), platform::EOverflow);
  // The lowest 64-bit value has no positive counterpart, so negating it must throw.
  EXPECT_THROW(-min, platform::EOverflow);
  EXPECT_THROW(max * 2, platform::EOverflow);
  // Both factors fit, but the product 1e16 needs raw 1e20, past the 64-bit limit of about 9.22e18.
  EXPECT_THROW(Currency::FromInt(1000000000000) * Currency::FromInt(10000), platform::EOverflow);
  EXPECT_THROW(Currency::FromInt(std::numeric_limits<std::int64_t>::max() / 1000), platform::EOverflow);
  Currency acc = max;
  EXPECT_THROW(acc += Currency::FromRaw(1), platform::EOverflow);
  EXPECT_EQ(acc, max);  // unchanged after the failed sum
  // 1e15 would need raw 1e19. From a double, being out of range is a conversion error, not the
  // EOverflow that FromInt throws.
  EXPECT_THROW(Currency::FromDouble(1e15), platform::EConvertError);
  EXPECT_THROW(Currency::FromDouble(NAN), platform::EConvertError);
}

TEST(Currency, FromDoubleRoundsHalfToEven) {
  // raw is the expected tick count: 0.03125 is 312.5 ticks and goes to 312, 0.09375 is 937.5 and
  // goes to 938.
  struct Caso { long double valor; std::int64_t raw; };
  constexpr Caso kCasos[] = {
      {0.03125, 312},     // exact half in binary: down to even
      {0.09375, 938},     // exact half: up to even
      {-0.03125, -312},
      {1.2345, 12345},    // binary value just under, still the nearest tick
      {0.1, 1000},
      {922337203685477.0, 9223372036854770000},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(double(c.valor));
    EXPECT_EQ(Currency::FromDouble(c.valor).Raw(), c.raw);
  }
}

TEST(Currency, CentsRoundHalfToEven) {
  // 1,2350 is 123.5 cents and goes to 124, 1,2250 is 122.5 and goes to 122; 1,2251 is past the
  // half, so it goes up to 123.
  struct Caso { const char* valor; std::int64_t cents; };
  constexpr Caso kCasos[] = {{"1,2350", 124}, {"1,2250", 122}, {"1,2251", 123}, {"-1,2350", -124}, {"0", 0}};
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(C(c.valor).Cents(), c.cents);
  }
}

TEST(Currency, TextBothWays) {
  struct Caso { const char* texto; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"1234,5", "1234,5"}, {"0", "0"}, {"-0,0001", "-0,0001"}, {"12,3456", "12,3456"},
      {" -2,50 ", "-2,5"}, {"1e2", "100"}, {"+3", "3"},
      // digits past the fourth decimal round half to even, exactly
      {"1,23455", "1,2346"}, {"1,23445", "1,2344"}, {"1,234451", "1,2345"}, {"0,00005", "0"},
      {"-922337203685477,5808", "-922337203685477,5808"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    // Printing drops trailing zeros, so " -2,50 " comes back as -2,5.
    EXPECT_EQ(platform::CurrToStr(C(c.texto)), c.esperado);
  }
  // 922337203685478 is just over the largest amount, 922337203685477,5807; 1.5 fails because the
  // point is not the decimal mark here.
  constexpr const char* kRuins[] = {"", "abc", "1.5", "1,2,3", "922337203685478", "R$ 1", "902e45", "-1e300"};
  for (const char* s : kRuins) {
    SCOPED_TRACE(s);
    // The 9 is a marker: a refused text must leave the output as it was.
    Currency out = Currency::FromInt(9);
    EXPECT_FALSE(platform::TryStrToCurr(s, out));
    EXPECT_EQ(out, Currency::FromInt(9));
  }
  // Caught by hand because the message is checked too, not only the exception type.
  try {
    C("abc");
    ADD_FAILURE() << "no throw";
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}
