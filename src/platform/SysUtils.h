// SysUtils.h - the platform's date, time, number and text routines.
//
// Dates are TDateTime: days since 30/12/1899 as a double, the fraction being
// the time of day. Formatting and parsing follow one process-wide settings
// object (Brazilian by default: "dd/mm/yyyy", decimal ",", thousands ".")
// that tests may change. Conversions that cannot succeed throw EConvertError
// with the platform's wording ("'abc' is not a valid floating point value").
#pragma once

#include "platform/Exception.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using TDateTime = double;

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string CurrencyString = "R$";
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                             "maio",    "junho",     "julho",    "agosto",
                                             "setembro", "outubro",  "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo", "segunda-feira", "terça-feira",
                                          "quarta-feira", "quinta-feira", "sexta-feira",
                                          "sábado"};
};

/// The installation's settings; tests may change them and RestoreDefaultFormatSettings.
TFormatSettings& FormatSettings();
void RestoreDefaultFormatSettings();

// ---- dates and times --------------------------------------------------------

/// Throws EConvertError on an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
/// Shifts by whole months, clamping the day to the target month's length.
TDateTime IncMonth(TDateTime dt, int months = 1);
/// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
/// The date part (floor toward the day of the value, as the platform's Trunc).
TDateTime DateOf(TDateTime dt);

/// Current local date-time; a test clock may replace it.
TDateTime Now();
TDateTime Date();
/// Installs a clock for tests; an empty function restores the system clock.
void SetClock(std::function<TDateTime()> clock);

/// Format specifiers: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
/// am/pm c / : and quoted text; "m" after h means minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);  ///< time omitted when it is midnight
/// Parses in ShortDateFormat order; two-digit years pivot at 50 years.
TDateTime StrToDate(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& out);
TDateTime StrToTime(std::string_view s);
bool TryStrToTime(std::string_view s, TDateTime& out);
TDateTime StrToDateTime(std::string_view s);
bool TryStrToDateTime(std::string_view s, TDateTime& out);

// ---- numbers ---------------------------------------------------------------

/// Sections ";" for positive/negative/zero, "0" "#" "." "," "E+" and quoted text.
std::string FormatFloat(std::string_view format, long double value);
/// Shortest text that reads back as the same double (15 significant digits).
std::string FloatToStr(long double value);
std::string IntToStr(std::int64_t value);
/// Blanks trimmed; accepts the current decimal separator, no thousands.
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& out);
double StrToFloatDef(std::string_view s, double def);
int StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int& out);
int StrToIntDef(std::string_view s, int def);
std::int64_t StrToInt64(std::string_view s);
bool TryStrToInt64(std::string_view s, std::int64_t& out);
/// Round half to even, as the platform's Round.
std::int64_t Round(long double v);
/// Toward zero.
std::int64_t Trunc(long double v);

// ---- text ----------------------------------------------------------------

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
/// ASCII only: for identifiers, keywords and hex, never for user or database text.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
/// The case mapping of user and database text, as the suite's locale does it:
/// UTF-8 aware for the Latin-1 letters (ç -> Ç, ã -> Ã, ü -> Ü); byte lengths kept.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
/// Byte order of both texts as AnsiUpperCase folds them: <0, 0 or >0.
int AnsiCompareText(std::string_view a, std::string_view b);
/// Equal but for letter case, folded as AnsiUpperCase does ("ação" is "AÇÃO").
bool SameText(std::string_view a, std::string_view b);
/// Hash and equality of texts as SameText compares them: a map keyed by a
/// name in any letter case, looked up without folding the name first.
struct SameTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct SameTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
};
/// 'it''s' quoting.
std::string QuotedStr(std::string_view s);

enum class ReplaceFlags { None = 0, ReplaceAll = 1, IgnoreCase = 2, ReplaceAllIgnoreCase = 3 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          ReplaceFlags flags);
/// 1-based position of sub in s; 0 when absent.
std::size_t Pos(std::string_view sub, std::string_view s);
/// 1-based, count clamped: Copy("abc", 2, 10) == "bc"; index 0 behaves as 1.
std::string Copy(std::string_view s, std::int64_t index, std::int64_t count);
std::string StringOfChar(char c, std::size_t count);

}  // namespace platform
