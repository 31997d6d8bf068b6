/*
 * Checks the date, number and text routines against literal expected values, mostly in tables
 * whose rows are traced on failure. A TDateTime is a count of days from 30/12/1899 with the time
 * of day as its fraction, and many checks build one with the encode functions before parsing,
 * formatting or shifting it. Routines read shared format settings and a replaceable clock, so the
 * fixture resets both around each test. Parsers come as a Try form that reports failure and a
 * plain form that throws, and both are covered.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace platform;

namespace {

// Fixed clock (15/12/2026 10:00) and default settings for every test.
class SysUtilsTest : public ::testing::Test {
 protected:
  // Two-digit years, missing years, Date and Now depend on the clock, so the expected values hold
  // only with it fixed.
  void SetUp() override {
    RestoreDefaultFormatSettings();
    SetClock([] { return EncodeDate(2026, 12, 15) + EncodeTime(10, 0, 0, 0); });
  }
  // Clock and settings outlive the fixture object, so they are put back here; otherwise a
  // separator changed by one test would reach whatever runs next.
  void TearDown() override {
    SetClock({});
    RestoreDefaultFormatSettings();
  }
};

// Returns the message of the EConvertError thrown by f, so callers can compare the exact wording.
// Another exception type passes through and fails the test, and no exception gives a text that
// matches no expected message.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.what();
  }
  // Reached only when f returned normally.
  return "<no EConvertError>";
}

}  // namespace

// ---- encode / decode ---------------------------------------------------------

TEST_F(SysUtilsTest, EncodeDateDayNumbers) {
  struct Caso { const char* nome; int y, m, d; double serial; };
  constexpr Caso kCasos[] = {
      {"epoch", 1899, 12, 30, 0},         {"day before epoch", 1899, 12, 29, -1},
      {"1900", 1900, 1, 1, 2},            {"y2k", 2000, 1, 1, 36526},
      {"leap day", 2024, 2, 29, 45351},   {"1800", 1800, 1, 1, -36522},
      {"first day", 1, 1, 1, -693593},    {"last day", 9999, 12, 31, 2958465},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // Each row is checked both ways, from parts to serial here and back below. 1 January 1900 is 2
    // because day 0 is 30/12/1899; earlier dates are negative.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST_F(SysUtilsTest, EveryDayRoundTripsAcrossCenturies) {
  // Starts on the day before the first one decoded, so the first step is tested like the others,
  // across a year change.
  int py = 1599, pm = 12, pd = 31;
  // A double counts whole days exactly at this size, so adding 1 never drifts.
  for (double serial = EncodeDate(1600, 1, 1); serial <= EncodeDate(2400, 12, 31); ++serial) {
    int y = 0, m = 0, d = 0;
    DecodeDate(serial, y, m, d);
    // each day follows the previous one
    const bool nextDay = (y == py && m == pm && d == pd + 1) || (y == py && m == pm + 1 && d == 1) ||
                         (y == py + 1 && m == 1 && d == 1);
    // Stops at the first break, as going on could report hundreds of thousands of days.
    ASSERT_TRUE(nextDay) << serial;
    ASSERT_EQ(EncodeDate(y, m, d), serial);
    py = y; pm = m; pd = d;
  }
}

TEST_F(SysUtilsTest, EncodeRejectsImpossibleParts) {
  TDateTime out = 123;
  // invalid dates
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));  // century, not leap
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));   // 400-year leap
  EXPECT_FALSE(TryEncodeDate(2020, 13, 1, out));
  EXPECT_FALSE(TryEncodeDate(2020, 4, 31, out));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
  // The plain form throws for the same parts that the Try form refuses.
  EXPECT_EQ(errorOf([] { EncodeDate(2020, 0, 1); }), "Invalid argument to date encode");
  // invalid times
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  // Minutes end at 59, hours at 23 and milliseconds at 999; a part over its limit is refused, not
  // carried into the next one.
  EXPECT_FALSE(TryEncodeTime(10, 60, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(10, 0, 0, 1000, out));
  EXPECT_EQ(errorOf([] { EncodeTime(-1, 0, 0, 0); }), "Invalid argument to time encode");
}

TEST_F(SysUtilsTest, TimeOfNegativeDateCountsTowardAbsoluteValue) {
  // The whole part picks the day and the fraction, without its sign, the time: -1.25 is day -1,
  // the 29th, plus a quarter day, 06:00.
  struct Caso { const char* nome; double dt; int y, m, d, h, n; };
  constexpr Caso kCasos[] = {
      {"-1.25 is the 29th at 06:00", -1.25, 1899, 12, 29, 6, 0},
      {"-0.5 is the epoch day at noon", -0.5, 1899, 12, 30, 12, 0},
      {"-2.75 is the 28th at 18:00", -2.75, 1899, 12, 28, 18, 0},
      {"positive 1.75", 1.75, 1899, 12, 31, 18, 0},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(c.dt, y, m, d);
    DecodeTime(c.dt, h, n, s, ms);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(n, c.n);
  }
  // The date part is cut toward zero; rounding down would give -2, one day early.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
}

TEST_F(SysUtilsTest, DecodeTimeRoundsToTheMillisecond) {
  int h = 0, n = 0, s = 0, ms = 0;
  // A hair under midnight reads as the next day, as the platform rounds first.
  const TDateTime almost = EncodeDate(2024, 3, 5) + 0.9999999999;
  // The value is about 9 microseconds short of midnight, so rounding to milliseconds fills the day
  // and the time starts again at zero.
  DecodeTime(almost, h, n, s, ms);
  // The four parts are summed into one number, so a leftover in any of them shows.
  EXPECT_EQ(h * 3600000 + n * 60000 + s * 1000 + ms, 0);
  int y = 0, m = 0, d = 0;
  DecodeDate(almost, y, m, d);
  // DecodeDate must round the same way as DecodeTime, or the pair would read as the 5th at 00:00,
  // a whole day off.
  EXPECT_EQ(d, 6);
  // The last full millisecond of a day must stay where it is and not roll over.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(ms, 999);
}

TEST_F(SysUtilsTest, IncMonthClampsTheDay) {
  // A day missing from the target month becomes its last day: 31 January plus one month is 29
  // February in 2024 and 28 in 2023. Minus 13 months from January 2024 crosses two year ends to
  // December 2022.
  struct Caso { const char* nome; int y, m, d, delta; int ey, em, ed; };
  constexpr Caso kCasos[] = {
      {"into leap February", 2024, 1, 31, 1, 2024, 2, 29},
      {"into plain February", 2023, 1, 31, 1, 2023, 2, 28},
      {"backwards", 2024, 3, 31, -1, 2024, 2, 29},
      {"over the year end", 2024, 12, 15, 1, 2025, 1, 15},
      {"back over a year", 2024, 1, 15, -13, 2022, 12, 15},
      {"zero", 2024, 5, 31, 0, 2024, 5, 31},
      {"thirty-first to thirtieth", 2024, 8, 31, 1, 2024, 9, 30},
      {"twelve months from leap day", 2024, 2, 29, 12, 2025, 2, 28},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(IncMonth(EncodeDate(c.y, c.m, c.d), c.delta), EncodeDate(c.ey, c.em, c.ed));
  }
  // The time of day survives the shift, and leaving out the count moves by one month.
  const TDateTime withTime = EncodeDate(2024, 1, 31) + EncodeTime(10, 30, 0, 0);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", IncMonth(withTime)), "29/02/2024 10:30");
}

TEST_F(SysUtilsTest, CalendarHelpers) {
  // Days are numbered from Sunday as 1 to Saturday as 7.
  EXPECT_EQ(DayOfWeek(0), 7);                            // 30/12/1899 was a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 15)), 3);     // Tuesday
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  // 2100 divides by 100 but not by 400, so its February has 28 days.
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  // Date drops the 10:00 of the fixed clock, Now keeps it.
  EXPECT_EQ(Date(), EncodeDate(2026, 12, 15));
  EXPECT_EQ(Now(), EncodeDate(2026, 12, 15) + EncodeTime(10, 0, 0, 0));
}

// ---- date formatting ---------------------------------------------------------

TEST_F(SysUtilsTest, FormatDateTimeSpecifiers) {
  // One-digit day, month, minute and second tell padded specifiers from plain ones, and 45 ms
  // gives 045 for zzz but 45 for z.
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // mm is the month unless it follows an hour, so the 03 and the 07 of this date tell which was
  // meant. Quoted text is copied as it stands, and an am/pm or a/p mark turns h into a 12-hour
  // clock, 14 to 2.
  struct Caso { const char* formato; const char* esperado; };
  constexpr Caso kCasos[] = {
      // dates
      {"dd/mm/yyyy", "05/03/2024"}, {"d/m/yy", "5/3/24"}, {"yyyymmdd", "20240305"},
      {"mmm", "mar"}, {"mmmm", "março"}, {"ddd", "ter"}, {"dddd", "terça-feira"},
      {"ddddd", "05/03/2024"}, {"dddddd", "terça-feira, 5 de março de 2024"},
      // times; m after h means minutes
      {"hh:nn:ss", "14:07:09"}, {"hh:mm", "14:07"}, {"h:n:s", "14:7:9"}, {"hhnn", "1407"},
      {"hh:nn:ss.zzz", "14:07:09.045"}, {"z", "45"}, {"t", "14:07"}, {"tt", "14:07:09"},
      {"h:nn am/pm", "2:07 pm"}, {"h:nn AM/PM", "2:07 PM"}, {"h:nn a/p", "2:07 p"},
      // combined and quoted
      {"c", "05/03/2024 14:07:09"}, {"'Data:' dd", "Data: 05"}, {"\"mm\" mm", "mm 03"},
      {"dd/mm/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.formato);
    EXPECT_EQ(FormatDateTime(c.formato, dt), c.esperado);
  }
}

TEST_F(SysUtilsTest, DateTextFollowsSettings) {
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  EXPECT_EQ(DateTimeToStr(midnight), "05/03/2024");  // midnight: no time
  // A single second after midnight is enough to bring the time back into the text.
  EXPECT_EQ(DateTimeToStr(midnight + EncodeTime(0, 0, 1, 0)), "05/03/2024 00:00:01");
  EXPECT_EQ(DateTimeToStr(midnight + EncodeTime(0, 0, 0, 5)), "05/03/2024");  // milliseconds alone do not count
  EXPECT_EQ(DateToStr(midnight), "05/03/2024");
  EXPECT_EQ(TimeToStr(EncodeTime(8, 5, 3, 0)), "08:05:03");
  // The first hour of the day reads 12 on the 12-hour clock, not 0.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 30, 0, 0)), "12:30 am");
  // The / of a date mask stands for this setting, so the change shows without a new mask.
  FormatSettings().DateSeparator = '-';
  EXPECT_EQ(DateToStr(midnight), "05-03-2024");
}

// ---- date parsing --------------------------------------------------------------

TEST_F(SysUtilsTest, StrToDateBrazilian) {
  // The window for two-digit years starts 50 years before the fixed 2026: 76 is 1976, while 75
  // would be 1975, outside it, and becomes 2075. With no year at all the clock's year is used.
  struct Caso { const char* nome; const char* texto; int y, m, d; };
  constexpr Caso kCasos[] = {
      {"full", "15/01/2020", 2020, 1, 15},
      {"blanks around", "  15/01/2020  ", 2020, 1, 15},
      {"single digits", "1/2/2020", 2020, 2, 1},
      {"leap day", "29/02/2024", 2024, 2, 29},
      // two-digit years fall within 50 years of the current year (2026)
      {"two-digit recent", "15/01/20", 2020, 1, 15},
      {"two-digit 1980", "15/01/80", 1980, 1, 15},
      {"pivot edge stays", "15/01/76", 1976, 1, 15},
      {"pivot edge rolls", "15/01/75", 2075, 1, 15},
      {"day and month only", "15/01", 2026, 1, 15},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(StrToDate(c.texto), EncodeDate(c.y, c.m, c.d));
  }
}

TEST_F(SysUtilsTest, StrToDateRejects) {
  // Parts must be complete and joined by the set separator, with no blanks inside; blanks around
  // the whole text alone are not refused for a valid date.
  constexpr const char* kRuins[] = {"32/13/2020", "29/02/2023", "", "   ", "abc", "15-01-2020",
                                    "15/01/2020x", "2020-01-15", "15/01/", "/01/2020", "15/ 01/2020"};
  for (const char* s : kRuins) {
    SCOPED_TRACE(s);
    TDateTime out = 99;
    EXPECT_FALSE(TryStrToDate(s, out));
    EXPECT_EQ(out, 99);  // untouched on failure
  }
  // The message quotes the text as it was given.
  EXPECT_EQ(errorOf([] { StrToDate("32/13/2020"); }), "'32/13/2020' is not a valid date");
}

TEST_F(SysUtilsTest, StrToTimeAndDateTime) {
  // An hour alone is a full time, 12 AM is midnight and so 0, and a date alone has no fraction.
  struct Caso { const char* texto; double esperado; };
  const Caso kCasos[] = {
      // time only
      {"10:30", EncodeTime(10, 30, 0, 0)},
      {"10:30:15", EncodeTime(10, 30, 15, 0)},
      {"10", EncodeTime(10, 0, 0, 0)},
      {"2:15 PM", EncodeTime(14, 15, 0, 0)},
      {"12:00 AM", 0},
      // date and time
      {"15/01/2020 10:30", EncodeDate(2020, 1, 15) + EncodeTime(10, 30, 0, 0)},
      {"15/01/2020 23:59:59", EncodeDate(2020, 1, 15) + EncodeTime(23, 59, 59, 0)},
      {"15/01/2020", EncodeDate(2020, 1, 15)},
      {" 15/01/2020 10:30 ", EncodeDate(2020, 1, 15) + EncodeTime(10, 30, 0, 0)},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    // Sums of day and fraction may differ in the last bits, so this comparison allows a few units
    // in the last place.
    EXPECT_DOUBLE_EQ(StrToDateTime(c.texto), c.esperado);
  }
  EXPECT_DOUBLE_EQ(StrToTime("08:05"), EncodeTime(8, 5, 0, 0));
  TDateTime out = 0;
  EXPECT_FALSE(TryStrToTime("24:00", out));
  EXPECT_FALSE(TryStrToTime("10:60", out));
  // An hour over 12 contradicts the PM mark and is refused.
  EXPECT_FALSE(TryStrToTime("13:00 PM", out));
  EXPECT_FALSE(TryStrToDateTime("15/01/2020 25:00", out));
  EXPECT_EQ(errorOf([] { StrToDateTime("x"); }), "'x' is not a valid date and time");
  EXPECT_EQ(errorOf([] { StrToTime("x"); }), "'x' is not a valid time");
}

// ---- numbers ---------------------------------------------------------------

TEST_F(SysUtilsTest, FormatFloatMasks) {
  // In the mask the comma asks for thousands and the point marks decimals; the output takes its
  // marks from the settings. Rounding follows the stored binary value: 0.125 is an exact half and
  // gives 0,13, but 2.675 is stored just below and gives 2,67. Sections are positive, negative and
  // zero, and an empty negative one falls back to the first with a minus sign.
  struct Caso { const char* formato; long double valor; const char* esperado; };
  constexpr Caso kCasos[] = {
      // thousands and decimals
      {"#,##0.00", 1234567.891, "1.234.567,89"}, {"#,##0.00", 0, "0,00"},
      {"#,##0.00", -1234.5, "-1.234,50"}, {"#,##0.00", 999.999, "1.000,00"},
      {"#,##0", 1234567, "1.234.567"}, {"#,##0", 999, "999"}, {"#,##0", 1000, "1.000"},
      {"#,##0", 123456789012345678.0L, "123.456.789.012.345.678"}, {"0.00", 7101, "7101,00"},
      {"0.000", 1.5, "1,500"}, {"0.000", -0.0005, "-0,001"},
      // decimal digits of the binary value rounded half away from zero
      {"0.00", 0.125, "0,13"}, {"0.00", -0.125, "-0,13"}, {"0.00", 2.675, "2,67"},
      {"0.00", 1.005, "1,00"}, {"#,##0", 0.5, "1"}, {"#,##0", 2.5, "3"},
      {"0.00", 0.005, "0,01"},
      // a negative that rounds to zero shows no sign
      {"0.00", -0.001, "0,00"},
      // sections
      {"0.00;-0.00", -3.14159, "-3,14"}, {"0.00;(0.00)", -3.14159, "(3,14)"},
      {"0.00;(0.00);'zero'", 0, "zero"}, {"0.00;;'zero'", -2, "-2,00"},
      {"0.00;(0.00)", 3.14159, "3,14"},
      // padding and optional digits
      {"00000", 123, "00123"}, {"00000", 1234567, "1234567"}, {"000-000", 123456, "123-456"},
      {"0.##", 1.5, "1,5"}, {"0.##", 2, "2"}, {"0.##", 2.999, "3"}, {"#.##", 0, ""},
      {".00", 0.5, ",50"},
      // literal text
      {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"}, {"\"Total: \"0", 7, "Total: 7"},
      {"'R$ '#,##0.00", -5, "-R$ 5,00"}, {"0.00'%'", 12.345, "12,35%"},
      // scientific
      {"0.00E+00", 12345, "1,23E+04"}, {"0.00E+00", 0.00012345, "1,23E-04"},
      {"0.0E-0", 12345, "1,2E4"},
      // no mask and huge values use the general form
      {"", 1.5, "1,5"}, {"0.00", 1e20, "1E20"},
  };
  for (const Caso& c : kCasos) {
    // Mask and value both go in the trace, as many rows share a mask.
    SCOPED_TRACE(std::string(c.formato) + " / " + std::to_string(double(c.valor)));
    EXPECT_EQ(FormatFloat(c.formato, c.valor), c.esperado);
  }
}

// A plain mask (digits, commas, one point, a plain suffix) is made without the mask loop, and a
// whole number's digits without the decimal expansion: both as the loop makes them, which a mask
// with an empty literal at its end always takes.
TEST_F(SysUtilsTest, FormatFloatPlainMasksAsTheLoop) {
  // The long zero mask is wider than any 64-bit whole number, and masks such as 00#.### mix forced
  // and optional digits.
  constexpr const char* kMascaras[] = {"###,###,##0.00", "##0.000#", "######", "0%", "###%", "#,##0.000",
                                       "000000", "00#.###", "#0.0", "#.##", "0.00", "#,##0", ".00",
                                       "0000000000000000000000", "#,###,###,###,###,###,##0.00"};
  // The values cover both signs of zero, whole numbers up to 1e18 and fractions that need rounding
  // or vanish, where a shortcut would be likeliest to differ.
  constexpr long double kValores[] = {0,    -0.0L, 1,        -1,       7,      12,          999,       1000,
                                      -1000, 1234567, 100000000000000000.0L, 999999999999999999.0L,
                                      1e18L, -123456789012.0L, 0.5, 2.675, -0.0004, 1234.0625, 12.25};
  for (const char* m : kMascaras)
    for (const long double v : kValores) {
      SCOPED_TRACE(std::string(m) + " / " + std::to_string(double(v)));
      // The empty literal adds no character but forces the loop, so the two results must match
      // exactly. A change to either way of formatting has to be made in both.
      EXPECT_EQ(FormatFloat(m, v), FormatFloat(std::string(m) + "''", v));
    }
  // The comparison above cannot see a mistake made by both ways, so these two results are written
  // out. Negative zero shows no sign.
  EXPECT_EQ(FormatFloat("###,###,##0.00", -0.0L), "0,00");
  EXPECT_EQ(FormatFloat("0000000000000000000000", 42), "0000000000000000000042");
}

TEST_F(SysUtilsTest, FloatToStrGeneralForm) {
  struct Caso { long double valor; const char* esperado; };
  // Up to 15 significant digits are shown, which turns 0.1 + 0.2 into 0,3. Whole numbers of 16
  // digits or more take the exponent form, as 1E15 does, and small ones switch between 0,00001 and
  // 1E-6.
  const Caso kCasos[] = {
      {0, "0"}, {1.5, "1,5"}, {-2, "-2"}, {0.1 + 0.2, "0,3"}, {1.0 / 3, "0,333333333333333"},
      {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {0.0001, "0,0001"},
      // a whole number of more digits than the 15 shown is rounded as any other value
      {1234567890123456.0, "1,23456789012346E15"}, {9999999999999999.0L, "1E16"},
      {0.00001, "0,00001"}, {0.000001, "1E-6"}, {-1.5e20, "-1,5E20"},
      {INFINITY, "INF"}, {NAN, "NAN"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(FloatToStr(c.valor), c.esperado);
  }
  // The same value must follow the setting at the next call.
  FormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(FloatToStr(1.5), "1.5");
}

TEST_F(SysUtilsTest, StrToFloatInSettings) {
  struct Caso { const char* texto; double esperado; };
  // A number too small for a double becomes 0 and is accepted, even when its exponent has more
  // digits than an integer type can hold.
  constexpr Caso kBons[] = {
      {"1,5", 1.5}, {" 1,5 ", 1.5}, {"-1,5", -1.5}, {"+2", 2}, {"1E3", 1000},
      {"1,5e-2", 0.015}, {",5", 0.5}, {"5,", 5}, {"0", 0}, {"1e-400", 0}, {"0,001e-400", 0},
      {"0,001e-99999999999999999999", 0},
  };
  for (const Caso& c : kBons) {
    SCOPED_TRACE(c.texto);
    EXPECT_DOUBLE_EQ(StrToFloat(c.texto), c.esperado);
  }
  // invalid: wrong separator, thousands, stray characters, blanks
  constexpr const char* kRuins[] = {"", " ", "abc", "1.5", "1.234,5", "1,2,3", "1 5", "e5",
                                    "-", ",", "1e", "1e400", "0,001e400", "R$ 5",
                                    "55e5503444444444444444444444444445", "4e9223372036854775807"};
  // Too large a number is refused, not turned into infinity: 1e400 fails, and so do exponents at
  // or past the 64-bit limit, which must not wrap around into a small one.
  for (const char* s : kRuins) {
    SCOPED_TRACE(s);
    double out = 7;
    EXPECT_FALSE(TryStrToFloat(s, out));
    // The output keeps its 7 when the text is refused.
    EXPECT_EQ(out, 7);
  }
  EXPECT_EQ(errorOf([] { StrToFloat("abc"); }), "'abc' is not a valid floating point value");
  // The Def form gives back its default where the plain form would throw.
  EXPECT_EQ(StrToFloatDef("x", -1), -1);
  FormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  double out = 0;
  // Once the point is the decimal mark, the comma that was valid above is refused.
  EXPECT_FALSE(TryStrToFloat("1,5", out));
}

TEST_F(SysUtilsTest, StrToIntRules) {
  // Blanks are allowed before the number but not after it, and $ or 0x starts a hexadecimal one.
  // The lowest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
  struct Caso { const char* texto; int esperado; };
  constexpr Caso kBons[] = {
      {"12", 12}, {" 12", 12}, {"-7", -7}, {"+7", 7}, {"$FF", 255}, {"0x10", 16},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"007", 7},
  };
  for (const Caso& c : kBons) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(StrToInt(c.texto), c.esperado);
  }
  // invalid: trailing blank, decimals, range, letters
  constexpr const char* kRuins[] = {"12 ", "", " ", "1,5", "2147483648", "-2147483649", "abc", "x", "1e3", "--1"};
  // One past either end of the int range must fail and leave the 5 in place, not wrap.
  for (const char* s : kRuins) {
    SCOPED_TRACE(s);
    int out = 5;
    EXPECT_FALSE(TryStrToInt(s, out));
    EXPECT_EQ(out, 5);
  }
  EXPECT_EQ(errorOf([] { StrToInt("x"); }), "'x' is not a valid integer value");
  EXPECT_EQ(StrToIntDef("", 3), 3);
  // The largest 64-bit value is read exactly, and one more is refused with the same message as a
  // text that is no number.
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(errorOf([] { StrToInt64("9223372036854775808"); }), "'9223372036854775808' is not a valid integer value");
}

TEST_F(SysUtilsTest, RoundHalfToEvenTruncTowardZero) {
  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2 and 2.5 also to 2. Trunc just drops the
  // fraction, so -1.7 gives -1 where Round gives -2.
  struct Caso { long double valor; std::int64_t round, trunc; };
  constexpr Caso kCasos[] = {
      {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1},
      {2.6, 3, 2}, {-1.7, -2, -1}, {1e15 + 0.5, 1000000000000000, 1000000000000000},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(double(c.valor));
    EXPECT_EQ(Round(c.valor), c.round);
    EXPECT_EQ(Trunc(c.valor), c.trunc);
  }
  // Values with no 64-bit integer, NaN included, throw and do not return an arbitrary number.
  EXPECT_THROW(Round(1e30), EOverflow);
  EXPECT_THROW(Trunc(NAN), EOverflow);
}

// ---- text ----------------------------------------------------------------

TEST_F(SysUtilsTest, TextRoutines) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("ação"), "AçãO");  // ASCII only
  // ÷ stays as it is: in the code table it sits as far from × as a small letter from its capital,
  // but the two are not a case pair.
  EXPECT_EQ(AnsiUpperCase("ação é ü ÷"), "AÇÃO É Ü ÷");
  EXPECT_EQ(AnsiLowerCase("AÇÃO É × X"), "ação é × x");
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("Abc", "aBCd"));
  EXPECT_TRUE(SameText("Razão Social", "RAZÃO SOCIAL"));
  // Case is folded but accents still count.
  EXPECT_FALSE(SameText("RAZÃO", "RAZAO"));
  EXPECT_FALSE(SameText("×", "÷")) << "no pair";
  // a byte equal in both texts folds alike whatever stands before it
  EXPECT_TRUE(SameText("Ãã", "ãÃ"));
  EXPECT_FALSE(SameText("aÃ", "Aa"));
  // The second bytes are equal and only the lead bytes differ, so a comparison that looked at
  // second bytes alone would take them as the same.
  EXPECT_FALSE(SameText("\xC3\xA3", "\xC4\xA3")) << "ã against another lead byte";
  for (auto [a, b] : {std::pair{"Razão", "RAZÃO"}, std::pair{"valor_total", "VALOR_TOTAL"}}) {
    // Texts that compare equal must hash equal, or a hash container would look in the wrong bucket
    // and miss the key.
    EXPECT_EQ(SameTextHash{}(a), SameTextHash{}(b)) << a;
    EXPECT_TRUE(SameTextEqual{}(a, b)) << a;
  }
  EXPECT_NE(SameTextHash{}("RAZAO"), SameTextHash{}("RAZÃO"));
  EXPECT_EQ(AnsiCompareText("ação", "AÇÃO"), 0);
  // When one text is the start of the other, the shorter comes first.
  EXPECT_LT(AnsiCompareText("ação", "AÇÃOS"), 0);
  EXPECT_LT(AnsiCompareText("b", "Á"), 0) << "bytes of the folded texts: B before 0xC3";
  // An inner quote is doubled and the whole is wrapped in quotes, so even an empty text gives two
  // characters.
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(StringOfChar('0', 3), "000");
}

TEST_F(SysUtilsTest, StringReplaceFlags) {
  // Without ReplaceAll only the first match changes, and IgnoreCase alone keeps that limit. An
  // empty search text matches nothing and returns the input as it was.
  struct Caso { const char* s; const char* de; const char* para; ReplaceFlags f; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"a.b.c", ".", ",", ReplaceFlags::ReplaceAll, "a,b,c"},
      {"a.b.c", ".", ",", ReplaceFlags::None, "a,b.c"},
      {"Ação AÇÃO ação", "ação", "x", ReplaceFlags::ReplaceAllIgnoreCase, "x x x"},
      {"Ação AÇÃO", "ação", "x", ReplaceFlags::IgnoreCase, "x AÇÃO"},
      {"Ação", "ação", "x", ReplaceFlags::ReplaceAll, "Ação"},
      {"aaa", "a", "aa", ReplaceFlags::ReplaceAll, "aaaaaa"},  // no rescanning
      {"abc", "", "x", ReplaceFlags::ReplaceAll, "abc"},
      {"'", "'", "''", ReplaceFlags::ReplaceAll, "''"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(StringReplace(c.s, c.de, c.para, c.f), c.esperado);
  }
}

TEST_F(SysUtilsTest, PosAndCopyAreOneBased) {
  EXPECT_EQ(Pos("b", "abc"), 2u);
  // Positions start at 1, which leaves 0 free to mean not found; an empty search text counts as
  // not found.
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Pos("z", "abc"), 0u);
  struct Caso { std::int64_t index, count; const char* esperado; };
  // A start below 1 is moved to 1 without shortening the count, so {0, 2} gives "ab". A start past
  // the end or a negative count gives an empty text, and a count that is too long stops at the
  // end.
  constexpr Caso kCasos[] = {{2, 10, "bc"}, {0, 2, "ab"}, {-5, 1, "a"}, {4, 1, ""}, {2, -1, ""}, {3, 1, "c"}};
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Copy("abc", c.index, c.count), c.esperado);
  }
}

// ---- robustness ------------------------------------------------------------

TEST_F(SysUtilsTest, GarbageNeverBreaksParsersOrFormatters) {
  // Made of the characters that parsers and masks react to, plus the two bytes of ç, which are
  // drawn one by one and so often give broken UTF-8.
  constexpr std::string_view kAlphabet = "0123456789,.-+eE/: $x'\"#;dmyhnsz\xC3\xA7";
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::uint32_t seed = 12345;
  // The unsigned product wraps by definition, and the upper bits are used because the low bits of
  // such a generator repeat quickly. The result is 0 to 32767.
  auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    // Lengths run from 0 to 13, so the empty text comes up as well.
    const int len = int(next() % 14);
    for (int i = 0; i < len; ++i) s += kAlphabet[next() % kAlphabet.size()];
    double f = 0;
    int n = 0;
    std::int64_t n64 = 0;
    TDateTime dt = 0;
    // Return values are ignored, since random text may happen to be valid; what counts is that no
    // call throws or crashes.
    TryStrToFloat(s, f);
    TryStrToInt(s, n);
    TryStrToInt64(s, n64);
    TryStrToDate(s, dt);
    TryStrToTime(s, dt);
    TryStrToDateTime(s, dt);
    // Lies between -16000 and 16767. Divided by 100000 below, it shifts the date by less than a
    // fifth of a day.
    const long double value = (long double)(int(next()) - 16000) / (1 + next() % 1000);
    (void)FormatFloat(s, value);
    (void)FormatDateTime(s, EncodeDate(2024, 3, 5) + value / 100000);
    (void)FormatDateTime(s, -700000 + value);  // before the first valid day
    (void)StringReplace(s, s.substr(0, 1), "ab", ReplaceFlags::ReplaceAllIgnoreCase);
    (void)Copy(s, int(next() % 20) - 5, int(next() % 20) - 5);
  }
  // Getting here is the whole check: an exception from any call would already have failed the
  // test.
  SUCCEED();
}
