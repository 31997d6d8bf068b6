// SysUtils.cpp - dates, times, numbers and text as the host platform has them.
//
// TDateTime is days since 30/12/1899 with the time of day as the fraction;
// for a negative value the fraction counts from the day toward its absolute
// value (-1.25 is 29/12/1899 06:00). Formatting reads the one process-wide
// TFormatSettings. Number formatting works on the decimal digits of the
// binary value (18 significant digits, as an extended float carries) and
// rounds them half away from zero; Round rounds half to even.
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Whole milliseconds are the working resolution: toTimeStamp multiplies days by this and
// TryEncodeTime divides by it, so 21600000 ms and 0.25 day are both 06:00.
constexpr std::int64_t kMSecsPerDay = 86400000;
// toTimeStamp adds this and TryEncodeDate subtracts it, so encoding and decoding stay inverse only
// while both use the same value.
constexpr std::int64_t kDateDelta = 693594;  // days from 01/01/0001 to 30/12/1899

// Row 0 is for common years and row 1 for leap years. Columns count from 0, so a month number
// needs 1 taken off before it indexes a row.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Built on first use, so a static initialiser elsewhere can already format. Formatting and parsing
// read the object without a lock; a change must not run at the same time as either in another
// thread.
TFormatSettings& settingsObject() {
  static TFormatSettings s;
  return s;
}

// Guards clockFunction: both Now and SetClock hold it while they touch the function.
std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}
// The replaceable time source. While it is empty, Now reads the system clock.
std::function<TDateTime()>& clockFunction() {
  static std::function<TDateTime()> f;
  return f;
}

// Control characters count as blank along with the space. The cast keeps bytes from 0x80 up, which
// may be negative as plain char, from passing as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

std::string quoteForError(std::string_view s) { return "'" + std::string(s) + "'"; }

// Day count from 01/01/0001 and milliseconds into the day, the platform's way.
struct TimeStamp {
  std::int64_t date;  // 1 = 01/01/0001
  std::int64_t time;  // milliseconds since midnight
};

// Rounds to milliseconds before splitting, so a time that rounds up to midnight moves date and
// time together. For -1.25, ms is -108000000: the quotient -1 gives the day before 30/12/1899, and
// the remainder of the absolute value, 21600000, gives 06:00. Round throws EOverflow for a value
// that is not finite.
TimeStamp toTimeStamp(TDateTime dt) {
  const std::int64_t ms = Round(static_cast<long double>(dt) * kMSecsPerDay);
  TimeStamp ts;
  ts.date = kDateDelta + ms / kMSecsPerDay;  // toward zero
  ts.time = (ms < 0 ? -ms : ms) % kMSecsPerDay;
  return ts;
}

// Undoes the day count of TryEncodeDate by peeling off cycles of 400, 100, 4 and 1 years (146097,
// 36524, 1461 and 365 days). Each remainder is a zero-based day within the smaller cycle.
void decodeDays(std::int64_t days, int& year, int& month, int& day) {
  // Days before 01/01/0001 have no calendar date here and come back as three zeros. Code that
  // indexes names by month or day must test for that first.
  if (days <= 0) { year = month = day = 0; return; }
  constexpr std::int64_t d1 = 365, d4 = d1 * 4 + 1, d100 = d4 * 25 - 1, d400 = d100 * 4 + 1;
  std::int64_t t = days - 1;
  std::int64_t y = 1 + 400 * (t / d400);
  t %= d400;
  std::int64_t i = t / d100, d = t % d100;
  // The 400-year cycle is one day longer than four centuries, so its last day divides to 4. It
  // belongs to the fourth century: t = 146096 gives i = 4, d = 0, corrected to i = 3, d = 36524,
  // which ends as 31 December of year 400.
  if (i == 4) { --i; d += d100; }
  y += i * 100;
  i = d / d4; d %= d4;
  y += i * 4;
  i = d / d1; d %= d1;
  // The same correction for the last day of a leap year: day 1460 of a four-year cycle divides to
  // 4 and is put back as day 365 of the fourth year.
  if (i == 4) { --i; d += d1; }
  y += i;
  const int* table = kMonthDays[IsLeapYear(int(y)) ? 1 : 0];
  int m = 0;
  // d is now the zero-based day of the year, less than the sum of the chosen row, so the loop
  // stops within the twelve months.
  while (d >= table[m]) { d -= table[m]; ++m; }
  year = int(y); month = m + 1; day = int(d) + 1;
}

}  // namespace

// Hands out the live object, not a copy: an edit through the reference shows in the next
// formatting or parsing call.
TFormatSettings& FormatSettings() { return settingsObject(); }
// Assigns into the existing object, so references obtained earlier from FormatSettings remain
// valid and see the defaults.
void RestoreDefaultFormatSettings() { settingsObject() = TFormatSettings{}; }

// ---- dates and times --------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1 to 12 yields 0 instead of reading beyond the table.
int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Accepts years 1 to 9999 and checks the day against the length of that very month, so 29/02/2023
// is refused. On failure out keeps its former value.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  if (day < 1 || day > table[month - 1]) return false;
  std::int64_t days = day;
  for (int m = 0; m < month - 1; ++m) days += table[m];
  const std::int64_t i = year - 1;
  // i full years have passed, with one leap day per 4 years, less one per 100, plus one per 400.
  // For 30/12/1899, i = 1898 gives 692770 + 474 - 18 + 4 = 693230; adding day 364 of the year
  // makes 693594, and subtracting kDateDelta leaves 0.
  out = double(i * 365 + i / 4 - i / 100 + i / 400 + days - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

// The result lies in [0, 1), so it can be added to a whole date without changing the day. Neither
// 24:00 nor second 60 is accepted.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  // The time is summed in whole milliseconds and divided once, so rounding enters at a single
  // place.
  out = double((std::int64_t(hour) * 3600000 + min * 60000 + sec * 1000 + msec)) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Because toTimeStamp rounds to a millisecond, a value within half a millisecond of midnight can
// decode as the next day; DecodeTime then reports 00:00 for it, so the two agree.
void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  decodeDays(toTimeStamp(dt).date, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  std::int64_t t = toTimeStamp(dt).time;
  hour = int(t / 3600000); t %= 3600000;
  min = int(t / 60000); t %= 60000;
  sec = int(t / 1000);
  msec = int(t % 1000);
}

// Cutting toward zero also finds the day of a negative value: -1.25 gives -1, since its fraction
// counts away from zero.
TDateTime DateOf(TDateTime dt) { return double(Trunc(dt)); }

// Works on a running month number and clamps the day to the target month: 31/01/2023 plus 1 gives
// total 24277, hence year 2023, month 2, and day min(31, 28) = 28. EncodeDate throws EConvertError
// when the result leaves the years 1 to 9999.
TDateTime IncMonth(TDateTime dt, int months) {
  int y = 0, m = 0, d = 0;
  DecodeDate(dt, y, m, d);
  std::int64_t total = std::int64_t(y) * 12 + (m - 1) + months;
  // Integer division cuts toward zero; subtracting 11 first turns it into a floor for negative
  // totals. That keeps nm within 1 to 12: a total of -1 gives year -1, month 12.
  const int ny = int(total >= 0 ? total / 12 : (total - 11) / 12);
  const int nm = int(total - std::int64_t(ny) * 12) + 1;
  const int nd = std::min(d, DaysInAMonth(ny, nm));
  const TDateTime date = EncodeDate(ny, nm, nd);
  const double frac = std::fabs(dt - std::trunc(dt));
  // The time of day moves away from zero, so a negative date needs it subtracted: day -1 at 06:00
  // is -1.25, not -0.75.
  return date >= 0 ? date + frac : date - frac;
}

// Returns 1 for Sunday up to 7 for Saturday. 30/12/1899 has day count 693594, whose remainder by 7
// is 6, so it gives 7. The negative remainder of a date before the count starts is shifted back
// into 0 to 6.
int DayOfWeek(TDateTime dt) {
  const std::int64_t r = toTimeStamp(dt).date % 7;
  return int(r < 0 ? r + 7 : r) + 1;
}

TDateTime Now() {
  {
    std::lock_guard<std::mutex> lock(clockMutex());
    // The replacement runs while the mutex is held, and std::mutex is not recursive: a clock set
    // through SetClock must not itself call Now, Date or SetClock.
    if (clockFunction()) return clockFunction()();
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm counts years from 1900 and months from 0. A leap second may be reported as 60, which
  // EncodeTime would reject with an exception, so it is held at 59.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                    int(ts.tv_nsec / 1000000));
}

TDateTime Date() { return DateOf(Now()); }

// Passing an empty function returns Now to the system clock.
void SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(clockMutex());
  clockFunction() = std::move(clock);
}

// ---- date formatting ---------------------------------------------------------

namespace {

// width is a minimum, filled with zeros on the left: 7 in width 2 gives "07", while a longer
// number is written in full.
void appendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

// True when the format holds an am/pm specifier outside quotes (12-hour clock).
bool usesTwelveHour(std::string_view f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t e = f.find(c, i + 1);
      // An unclosed quote turns the rest of the format into literal text, so no marker can follow
      // it. The formatter below treats such a quote the same way.
      if (e == std::string_view::npos) return false;
      i = e;
    } else if (c == 'a' || c == 'A') {
      // Five characters are enough for the longest marker; near the end of the format substr
      // simply returns fewer.
      const std::string rest = UpperCase(f.substr(i, 5));
      if (rest.rfind("AM/PM", 0) == 0 || rest.rfind("A/P", 0) == 0 || rest.rfind("AMPM", 0) == 0)
        return true;
    }
  }
  return false;
}

// Appends to out and calls itself for the specifiers that stand for a whole stored format (c, t,
// tt, ddddd, dddddd). Each nested format is scanned for its own am/pm marker, so an outer marker
// does not change the hours of an inner one.
void formatDateTimeInto(std::string& out, std::string_view f, TDateTime dt, int depth) {
  // Stored formats can name each other or themselves, for instance a ShortDateFormat holding
  // "ddddd". The limit ends such a loop: at depth 3 nothing more is written.
  if (depth > 2) return;
  const TFormatSettings& fs = settingsObject();
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
  // Looked up before the walk because the marker usually comes after the hour: in "h:nn am/pm" the
  // hour is written first and must already be in 12-hour form.
  const bool twelve = usesTwelveHour(f);
  char lastToken = ' ';
  std::size_t i = 0;
  while (i < f.size()) {
    const char starter = f[i];
    char token = upperAscii(starter);
    if (token >= 'A' && token <= 'Z') {
      // An m whose nearest earlier letter is h means minutes. Separators do not touch lastToken,
      // so "hh:mm" gives minutes, while in "dd/mm" the m stays a month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    std::size_t count = 1;
    // Compares with the character as written, so a change of case ends the run: "Mm" is two
    // separate specifiers.
    auto takeCount = [&] {
      count = 1;
      while (i + count < f.size() && f[i + count] == starter) ++count;
    };
    switch (token) {
      case 'Y':
        takeCount();
        // One or two letters give the year without its century, 2024 as "24"; three or more give
        // four digits.
        if (count <= 2) appendNumber(out, year % 100, 2);
        else appendNumber(out, year, 4);
        i += count;
        break;
      case 'M':
        takeCount();
        if (count == 1) appendNumber(out, month, 1);
        else if (count == 2) appendNumber(out, month, 2);
        else if (month >= 1) out += count == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
        i += count;
        break;
      case 'D':
        takeCount();
        // One or two letters give the number, three or four the day name, five the short date
        // format and longer runs the long one. The day >= 1 tests leave out the name when the date
        // decoded to zeros.
        if (count == 1) appendNumber(out, day, 1);
        else if (count == 2) appendNumber(out, day, 2);
        else if (count == 3) { if (day >= 1) out += fs.ShortDayNames[DayOfWeek(dt) - 1]; }
        else if (count == 4) { if (day >= 1) out += fs.LongDayNames[DayOfWeek(dt) - 1]; }
        else if (count == 5) formatDateTimeInto(out, fs.ShortDateFormat, dt, depth + 1);
        else formatDateTimeInto(out, fs.LongDateFormat, dt, depth + 1);
        i += count;
        break;
      case 'H': {
        takeCount();
        int h = hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelve) { h %= 12; if (h == 0) h = 12; }
        appendNumber(out, h, count == 1 ? 1 : 2);
        i += count;
        break;
      }
      case 'N':
        takeCount();
        appendNumber(out, min, count == 1 ? 1 : 2);
        i += count;
        break;
      case 'S':
        takeCount();
        appendNumber(out, sec, count == 1 ? 1 : 2);
        i += count;
        break;
      case 'Z':
        takeCount();
        // Only a single z goes without padding: 7 ms is "7" for "z" and "007" for "zz" or "zzz".
        appendNumber(out, msec, count == 1 ? 1 : 3);
        i += count;
        break;
      case 'T':
        takeCount();
        formatDateTimeInto(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
        i += count;
        break;
      case 'C':
        takeCount();
        formatDateTimeInto(out, fs.ShortDateFormat, dt, depth + 1);
        // At exactly midnight the time part is left out, so a pure date shows as a date alone.
        // Milliseconds are not considered: 00:00:00.500 also shows no time.
        if (hour != 0 || min != 0 || sec != 0) {
          out += ' ';
          formatDateTimeInto(out, fs.LongTimeFormat, dt, depth + 1);
        }
        i += count;
        break;
      case 'A': {
        const std::string rest = UpperCase(f.substr(i, 5));
        const bool pm = hour >= 12;
        // The marker's text is copied from the format itself, so "am/pm" writes lower case and
        // "AM/PM" upper case; AMPM writes fixed capitals. An a that starts no marker is copied as
        // a plain letter.
        if (rest.rfind("AM/PM", 0) == 0) {
          out += pm ? f.substr(i + 3, 2) : f.substr(i, 2);
          i += 5;
        } else if (rest.rfind("A/P", 0) == 0) {
          out += pm ? f[i + 2] : f[i];
          i += 3;
        } else if (rest.rfind("AMPM", 0) == 0) {
          out += pm ? "PM" : "AM";
          i += 4;
        } else {
          out += starter;
          ++i;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        ++i;
        break;
      case ':':
        out += fs.TimeSeparator;
        ++i;
        break;
      case '\'':
      case '"': {
        const std::size_t e = f.find(starter, i + 1);
        // Without a closing quote the literal runs to the end of the format, and i must then stop
        // at f.size() instead of stepping past a quote.
        const std::size_t stop = e == std::string_view::npos ? f.size() : e;
        out.append(f.substr(i + 1, stop - i - 1));
        i = stop == f.size() ? stop : stop + 1;
        break;
      }
      default:
        out += starter;
        ++i;
        break;
    }
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  std::string out;
  // An empty format means the general one, "c": short date, then the long time unless it is
  // midnight.
  formatDateTimeInto(out, format.empty() ? std::string_view("c") : format, dt, 0);
  return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(settingsObject().ShortDateFormat, dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime(settingsObject().LongTimeFormat, dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

// ---- date parsing --------------------------------------------------------------

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The first d, m or y in the format decides: "dd/mm/yyyy" is DMY and "yyyy-mm-dd" is YMD. A format
// with none of them counts as DMY.
DateOrder dateOrder(std::string_view f) {
  for (char c : f) {
    switch (upperAscii(c)) {
      case 'D': return DateOrder::DMY;
      case 'M': return DateOrder::MDY;
      case 'Y': return DateOrder::YMD;
      default: break;
    }
  }
  return DateOrder::DMY;
}

// A cursor shared by scanDate and scanTime, so the time is read from where the date ended. number
// and word leave pos alone when they fail; ch may still have passed over blanks.
struct Scanner {
  std::string_view s;
  std::size_t pos = 0;

  bool atEnd() const { return pos >= s.size(); }
  void blanks() { while (pos < s.size() && s[pos] == ' ') ++pos; }
  // Up to four digits, as the platform stops once the number passes 999.
  bool number(int& value, int& digits) {
    std::size_t p = pos;
    int n = 0;
    while (p < s.size() && isDigit(s[p]) && n < 1000) { n = n * 10 + (s[p] - '0'); ++p; }
    if (p == pos) return false;
    // Counts leading zeros as well, which lets scanDate tell the year "0024" from the short form
    // "24".
    digits = int(p - pos);
    value = n;
    pos = p;
    return true;
  }
  bool ch(char c) {
    // Blanks may stand before a separator but are not skipped after it: "1 /2" reads as two
    // numbers, "1/ 2" does not.
    blanks();
    if (pos < s.size() && s[pos] == c) { ++pos; return true; }
    return false;
  }
  bool word(std::string_view w) {
    if (w.empty() || s.size() - pos < w.size()) return false;
    if (!SameText(s.substr(pos, w.size()), w)) return false;
    pos += w.size();
    return true;
  }
};

// Reads two or three numbers parted by the date separator, in the order that ShortDateFormat
// implies. It leaves the cursor on whatever follows, so the caller decides whether a time or
// nothing may come next. Ranges are checked only at the end, by TryEncodeDate.
bool scanDate(Scanner& sc, TDateTime& out) {
  const TFormatSettings& fs = settingsObject();
  const DateOrder order = dateOrder(fs.ShortDateFormat);
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  sc.blanks();
  if (!(sc.number(n1, l1) && sc.ch(fs.DateSeparator) && sc.number(n2, l2))) return false;
  int y = 0, m = 0, d = 0, yearDigits = 0;
  if (sc.ch(fs.DateSeparator)) {
    if (!sc.number(n3, l3)) return false;
    switch (order) {
      case DateOrder::DMY: d = n1; m = n2; y = n3; yearDigits = l3; break;
      case DateOrder::MDY: m = n1; d = n2; y = n3; yearDigits = l3; break;
      case DateOrder::YMD: y = n1; m = n2; d = n3; yearDigits = l1; break;
    }
    // A year of one or two digits is placed in the hundred years that begin 50 years before the
    // current one. If the clock says 2024 the base is 1974: 80 becomes 1980, while 30 first
    // becomes 1930, falls below the base and moves to 2030.
    if (y <= 99 && yearDigits <= 2) {
      int cy = 0, cm = 0, cd = 0;
      DecodeDate(Now(), cy, cm, cd);
      const int centuryBase = cy - 50;
      y += centuryBase / 100 * 100;
      if (y < centuryBase) y += 100;
    }
  } else {
    int cm = 0, cd = 0;
    // With only two numbers the year is taken from the clock. They are read as day and month for
    // DMY and as month and day for the other two orders; cm and cd are discarded.
    DecodeDate(Now(), y, cm, cd);
    if (order == DateOrder::MDY) { m = n1; d = n2; }
    else if (order == DateOrder::DMY) { d = n1; m = n2; }
    else { m = n1; d = n2; }
  }
  sc.blanks();
  return TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, TDateTime& out) {
  const TFormatSettings& fs = settingsObject();
  // -1 means that no AM or PM was seen. The marker may stand before or after the time; one found
  // in front stops the search for one behind.
  int baseHour = -1;
  sc.blanks();
  if (sc.word("AM")) baseHour = 0;
  else if (sc.word("PM")) baseHour = 12;
  if (baseHour >= 0) sc.blanks();
  int hour = 0, min = 0, sec = 0, msec = 0, l = 0;
  if (!sc.number(hour, l)) return false;
  // Minutes, seconds and milliseconds may each be left out, but a separator needs a number after
  // it: "7" is 07:00 and "7:" is refused.
  if (sc.ch(fs.TimeSeparator)) {
    if (!sc.number(min, l)) return false;
    if (sc.ch(fs.TimeSeparator)) {
      if (!sc.number(sec, l)) return false;
      // The digits here are a count of milliseconds, not a decimal fraction: "10:20:30.5" is 5 ms
      // and "10:20:30.500" is 500 ms.
      if (sc.ch(fs.DecimalSeparator) && !sc.number(msec, l)) return false;
    }
  }
  if (baseHour < 0) {
    sc.blanks();
    if (sc.word("AM")) baseHour = 0;
    else if (sc.word("PM")) baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker the hour must be 1 to 12, and 12 opens its half day: 12 AM becomes 0, 12 PM
    // becomes 12 and 7 PM becomes 19.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  sc.blanks();
  return TryEncodeTime(hour, min, sec, msec, out);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  TDateTime d = 0;
  // The whole text has to be used up; trailing blanks were already passed by scanDate. out is
  // written only on success.
  if (!scanDate(sc, d) || !sc.atEnd()) return false;
  out = d;
  return true;
}

TDateTime StrToDate(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToDate(s, r)) throw EConvertError(quoteForError(s) + " is not a valid date");
  return r;
}

bool TryStrToTime(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  TDateTime t = 0;
  if (!scanTime(sc, t) || !sc.atEnd()) return false;
  out = t;
  return true;
}

TDateTime StrToTime(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToTime(s, r)) throw EConvertError(quoteForError(s) + " is not a valid time");
  return r;
}

bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  TDateTime d = 0, t = 0;
  // A date alone is enough. Otherwise a time must follow and reach the end of the text; the same
  // cursor carries on between the two scans.
  if (scanDate(sc, d) && (sc.atEnd() || (scanTime(sc, t) && sc.atEnd()))) {
    // Before day 0 the time is subtracted, because the fraction of a negative value counts away
    // from zero.
    out = d >= 0 ? d + t : d - t;
    return true;
  }
  // Starts afresh from the beginning of the text, so a time without a date is accepted and lands
  // on day 0.
  return TryStrToTime(s, out);
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime r = 0;
  if (!TryStrToDateTime(s, r)) throw EConvertError(quoteForError(s) + " is not a valid date and time");
  return r;
}

// ---- numbers ---------------------------------------------------------------

namespace {

// value = 0.<digits> x 10^exponent; digits has no trailing zeros, "" for zero.
struct Decimal {
  // Taken from the sign bit, so it is also set for negative zero. The writers below leave out the
  // minus when only zeros are shown.
  bool negative = false;
  std::string digits;
  // Position of the decimal point relative to the digits: 1234.5 is "12345" with exponent 4, and
  // 0.05 is "5" with exponent -1.
  int exponent = 0;
};

// Expects a finite value; callers turn infinities and NaN into text beforehand. Whole numbers
// below 10^18 take the faster integer route if they fit in the digits asked for, and everything
// else goes through printf, which rounds to that many digits.
Decimal toDecimal(long double v, int significant) {
  Decimal d;
  d.negative = std::signbit(v);
  const long double a = std::fabs(v);
  if (a == 0) return d;
  char buf[64];
  // A whole number of no more digits than asked for is exact: its own digits, as printf gives them.
  if (a < 1e18L && a == std::floor(a)) {
    char* fim = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(a)).ptr;
    // The digit count is taken before trailing zeros go, because it is the exponent: 1500 has n =
    // 4 and ends as "15" with exponent 4.
    const int n = int(fim - buf);
    if (n <= significant) {
      while (fim[-1] == '0') --fim;
      d.digits.assign(buf, fim);
      d.exponent = n;
      return d;
    }
  }
  // %Le writes one digit before the point, so one fewer is requested after it.
  std::snprintf(buf, sizeof buf, "%.*Le", significant - 1, a);
  // d.ddddde[+-]xx
  const char* p = buf;
  d.digits += *p++;
  if (*p == '.') ++p;
  while (isDigit(*p)) d.digits += *p++;
  if (*p == 'e') ++p;
  // printf's exponent belongs to d.ddd, this form's to 0.ddd, hence the 1: 1234.5 prints as
  // 1.2345e+03 and gets exponent 4.
  d.exponent = std::atoi(p) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` leading digits, rounding the rest half away from zero.
void roundDigits(Decimal& d, int keep) {
  // A negative count means the first digit lies beyond the place next to the last kept one, so the
  // value rounds to zero: 0.0004 at two decimals has exponent -3 and keep = -1. A count of 0 may
  // still round up: 0.006 becomes 0.01.
  if (keep < 0) { d.digits.clear(); return; }
  if (std::size_t(keep) >= d.digits.size()) return;
  const bool up = d.digits[std::size_t(keep)] >= '5';
  d.digits.resize(std::size_t(keep));
  if (up) {
    int i = keep - 1;
    // The carry runs left through nines. When it passes the first digit, a 1 is put in front and
    // the exponent grows: 9.99 kept to two digits goes from "99" to "100", exponent 2, and is
    // trimmed to "1", which is 10.
    while (i >= 0 && d.digits[std::size_t(i)] == '9') { d.digits[std::size_t(i)] = '0'; --i; }
    if (i < 0) { d.digits.insert(d.digits.begin(), '1'); ++d.exponent; }
    else ++d.digits[std::size_t(i)];
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

char digitAt(const Decimal& d, int index) {
  // Places outside the stored digits read as zero. This stands in for the trimmed trailing zeros
  // and, with a negative index, for the zeros between the decimal point and the first digit.
  return (index >= 0 && std::size_t(index) < d.digits.size()) ? d.digits[std::size_t(index)] : '0';
}

std::string specialText(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// General format with `precision` significant digits (FloatToStr's form).
std::string generalText(long double value, int precision) {
  if (!std::isfinite(value)) return specialText(value);
  Decimal d = toDecimal(value, precision);
  // Catches negative zero too, which is written without a sign.
  if (d.digits.empty()) return "0";
  const char sep = settingsObject().DecimalSeparator;
  std::string out = d.negative ? "-" : "";
  // Plain notation holds for exponents -4 to precision. With 15 digits, 123456789012345 is written
  // out and 10^15 becomes "1E15"; 0.00001 is written out and 0.000001 becomes "1E-6".
  if (d.exponent > precision || d.exponent < -4) {
    out += d.digits[0];
    if (d.digits.size() > 1) { out += sep; out.append(d.digits, 1); }
    const int e = d.exponent - 1;
    out += 'E';
    if (e < 0) out += '-';
    out += std::to_string(e < 0 ? -e : e);
    return out;
  }
  if (d.exponent <= 0) {
    out += '0';
    out += sep;
    // For 0.05 the exponent is -1, so one zero goes between the separator and the digit 5.
    out.append(std::size_t(-d.exponent), '0');
    out += d.digits;
    return out;
  }
  for (int i = 0; i < d.exponent; ++i) out += digitAt(d, i);
  if (d.digits.size() > std::size_t(d.exponent)) {
    out += sep;
    out.append(d.digits, std::size_t(d.exponent));
  }
  return out;
}

// Splits a mask into its sections at ';' outside quotes.
std::vector<std::string_view> splitSections(std::string_view f) {
  // The parts are views into f, so f must outlive them. There is at least one part, and empty ones
  // are kept because FormatFloat falls back to the first section for them.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t e = f.find(c, i + 1);
      // An unclosed quote hides any later ';', so the current section takes the rest of the mask.
      i = e == std::string_view::npos ? f.size() - 1 : e;
    } else if (c == ';') {
      parts.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(f.substr(start));
  return parts;
}

// The mask is measured before anything is written, since rounding, padding and grouping depend on
// the whole of it.
struct MaskShape {
  int intPlaces = 0;     // '0'/'#' before the decimal point
  int minInt = 0;        // integer digits always shown
  int fracPlaces = 0;    // '0'/'#' after the point
  int minFrac = 0;       // decimals always shown
  bool thousands = false;
  bool scientific = false;
  int expDigits = 0;
};

bool isExponentAt(std::string_view f, std::size_t i) {
  // The sign is required: an E without + or - after it is ordinary text in the mask.
  return (f[i] == 'E' || f[i] == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-');
}

MaskShape scanMask(std::string_view f) {
  MaskShape m;
  bool point = false;
  int firstIntZero = -1, lastFracZero = -1;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t e = f.find(c, i + 1);
      i = e == std::string_view::npos ? f.size() : e;
    } else if (c == '0' || c == '#') {
      if (!point) {
        if (c == '0' && firstIntZero < 0) firstIntZero = m.intPlaces;
        ++m.intPlaces;
      } else {
        if (c == '0') lastFracZero = m.fracPlaces;
        ++m.fracPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      // One comma outside quotes switches on grouping for the whole number; its position does not
      // matter.
      m.thousands = true;
    } else if (!m.scientific && isExponentAt(f, i)) {
      m.scientific = true;
      i += 2;
      while (i < f.size() && f[i] == '0') { ++m.expDigits; ++i; }
      // The inner loop stopped on the character after the exponent; stepping back offsets the ++i
      // of the for loop, so that character is not skipped.
      --i;
    }
  }
  // Places from the first '0' up to the point must show, as must decimals up to the last '0'.
  // "#,##0.00#" has 4 integer places with the zero at index 3, so minInt is 1, and 3 decimal
  // places with the last zero at index 1, so minFrac is 2.
  m.minInt = firstIntZero < 0 ? 0 : m.intPlaces - firstIntZero;
  m.minFrac = lastFracZero + 1;
  return m;
}

bool allZero(std::string_view s) {
  for (char c : s) if (c != '0') return false;
  return true;
}

// A mask of digit placeholders, thousands commas and one decimal point, an integer place first, and
// after them at most a suffix of plain characters ("###,##0.00", "0.000#", "#0%"): what the loop of
// applyMask makes of it, without the loop. The suffix's length, or -1 for any other mask.
int plainMask(std::string_view f) {
  bool point = false, intPlace = false;
  std::size_t i = 0;
  for (; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '.') point = true;
    else if (c == '0' || c == '#') intPlace = intPlace || !point;
    else if (c != ',') break;
  }
  // A suffix holding another placeholder, a quote or the letter E may need the loop of applyMask,
  // so such a mask is turned away: "0 EUR" is not plain, "0 kg" is.
  for (std::size_t k = i; k < f.size(); ++k)
    if (std::string_view("0#.,'\"Ee").find(f[k]) != std::string_view::npos) return -1;
  return intPlace ? int(f.size() - i) : -1;
}

std::string applyPlainMask(const MaskShape& m, Decimal& d, bool withSign, const TFormatSettings& fs,
                           std::string_view suffix) {
  // Digits before the point plus decimals allowed gives the number of digits to keep: 1234.567
  // with two decimals keeps 4 + 2 and becomes 1234.57. This changes the caller's d.
  roundDigits(d, d.exponent + m.fracPlaces);
  const int digits = d.digits.empty() ? 0 : std::max(d.exponent, 0);
  const int n = std::max(digits, m.minInt);
  // Starts from all the decimals the mask allows and drops zeros from the right down to minFrac:
  // 1.25 under "0.0##" ends with two.
  int frac = m.fracPlaces;
  while (frac > m.minFrac && digitAt(d, d.exponent + frac - 1) == '0') --frac;
  // Judged on the digits that will be shown, so -0.001 under "0.00" gives "0.00" without a minus.
  bool isZero = true;
  for (int i = 0; i < digits && isZero; ++i) isZero = digitAt(d, i) == '0';
  for (int j = 0; j < frac && isZero; ++j) isZero = digitAt(d, d.exponent + j) == '0';
  std::string out;
  out.reserve(std::size_t(n + n / 3 + frac + 2));
  if (withSign && d.negative && !isZero) out += '-';
  for (int power = n - 1; power >= 0; --power) {
    const int i = digits - 1 - power;  // index into the digits; below 0: a leading zero of minInt
    out += i >= 0 ? digitAt(d, i) : '0';
    if (m.thousands && power > 0 && power % 3 == 0) out += fs.ThousandSeparator;
  }
  if (frac > 0) {
    out += fs.DecimalSeparator;
    for (int j = 0; j < frac; ++j) out += digitAt(d, d.exponent + j);
  }
  out += suffix;
  return out;
}

// applyPlainMask for a whole number below 10^18 (|value| = a): no rounding and no decimal digits
// but the ones always shown, so its digits go straight into the text.
std::string applyPlainWhole(const MaskShape& m, std::uint64_t a, bool negative, bool withSign,
                            const TFormatSettings& fs, std::string_view suffix) {
  char digits[20];
  // Zero counts as having no digits: "0" still shows one through minInt, while "#" shows nothing.
  const int count = a == 0 ? 0 : int(std::to_chars(digits, digits + sizeof digits, a).ptr - digits);
  const int n = std::max(count, m.minInt);
  const bool isZero = a == 0;
  char buf[96];
  char* o = buf;
  // An upper bound: digits, group separators, decimals, then 2 for the sign and the decimal point,
  // then the suffix. The writes below are not checked one by one, so new output has to be added
  // here too.
  const std::size_t room = std::size_t(n + n / 3 + m.minFrac + 2) + suffix.size();
  std::string big;
  if (room > sizeof buf) {
    big.resize(room);
    o = big.data();
  }
  char* const start = o;
  if (withSign && negative && !isZero) *o++ = '-';
  // the leading zeros of minInt, then the digits; a separator before every group of three
  int grupo = (n - 1) % 3;  // digits left before the next separator, less one
  // Negative i stands for the zeros that pad the number up to minInt.
  for (int i = count - n; i < count; ++i) {
    *o++ = i >= 0 ? digits[i] : '0';
    if (grupo == 0) {
      if (m.thousands && i + 1 < count) *o++ = fs.ThousandSeparator;
      grupo = 3;
    }
    --grupo;
  }
  if (m.minFrac > 0) {
    *o++ = fs.DecimalSeparator;
    o = std::fill_n(o, m.minFrac, '0');
  }
  o = std::copy(suffix.begin(), suffix.end(), o);
  return std::string(start, o);
}

// A mask as scanned: its shape and plainMask's answer.
struct ScannedMask {
  // An owned copy, because the slot outlives the caller's view of the mask.
  std::string text;
  std::uint32_t key = 0;  // maskKey of the text; 0: an empty slot
  MaskShape shape;
  int suffix = -1;
};

// Length and three characters of a mask, never 0: most masks differ in it, so few are compared whole.
std::uint32_t maskKey(std::string_view f) {
  if (f.empty()) return 1;
  // Different masks may share a key; that costs only a comparison, since scannedMask checks the
  // text as well.
  return std::uint32_t(f.size() & 0xFF) << 24 | std::uint32_t(static_cast<unsigned char>(f[0])) << 16 |
         std::uint32_t(static_cast<unsigned char>(f[f.size() / 2])) << 8 |
         std::uint32_t(static_cast<unsigned char>(f.back()));
}

// The masks last scanned on this thread: a report formats the same few masks over and over.
const ScannedMask& scannedMask(std::string_view f) {
  // Eight slots per thread, overwritten in turn, so no lock is needed. The returned reference
  // points into a slot that later calls may reuse; finish with it before scanning further masks.
  thread_local std::array<ScannedMask, 8> masks;
  thread_local std::size_t next = 0;
  const std::uint32_t key = maskKey(f);
  for (const ScannedMask& m : masks)
    if (m.key == key && m.text == f) return m;
  ScannedMask& m = masks[next];
  next = (next + 1) % masks.size();
  m.key = key;
  m.text.assign(f);
  m.shape = scanMask(f);
  m.suffix = plainMask(f);
  return m;
}

// Takes the cheapest route that fits: whole numbers under a plain mask, then other values under a
// plain mask, and last the character loop for quotes, exponents and mixed text. withSign is false
// when the chosen section expresses the sign itself.
std::string applyMask(std::string_view f, long double value, bool withSign) {
  const TFormatSettings& fs = settingsObject();
  const ScannedMask& scanned = scannedMask(f);
  const MaskShape& m = scanned.shape;
  if (scanned.suffix >= 0 && !m.scientific) {
    const long double a = std::fabs(value);
    if (a < 1e18L && a == std::floor(a))
      return applyPlainWhole(m, static_cast<std::uint64_t>(a), std::signbit(value), withSign, fs,
                             f.substr(f.size() - std::size_t(scanned.suffix)));
  }
  Decimal d = toDecimal(value, 18);
  if (!m.scientific && d.exponent <= 18)
    if (const int sufixo = scanned.suffix; sufixo >= 0)
      return applyPlainMask(m, d, withSign, fs, f.substr(f.size() - std::size_t(sufixo)));
  std::string intDigits, fracDigits, expText;
  if (m.scientific) {
    // The mask's integer places set how many digits stand before the point, at least one. 12345
    // under "00.0E+00" keeps 2 + 1 digits, "123", and exponent 5 - 2 = 3, giving "12.3E+03".
    const int lead = std::max(m.intPlaces, 1);
    roundDigits(d, lead + m.fracPlaces);
    const int e = d.digits.empty() ? 0 : d.exponent - lead;
    for (int i = 0; i < lead; ++i) intDigits += digitAt(d, i);
    if (m.intPlaces == 0 && allZero(intDigits)) intDigits.clear();
    for (int j = 0; j < m.fracPlaces; ++j) fracDigits += digitAt(d, lead + j);
    std::string num = std::to_string(e < 0 ? -e : e);
    if (int(num.size()) < m.expDigits) num.insert(0, std::size_t(m.expDigits) - num.size(), '0');
    expText = num;
    if (e < 0) expText.insert(0, "-");
  } else {
    // From 10^18 up the mask is dropped and the number is written in FloatToStr's form.
    if (d.exponent > 18) return generalText(value, 15);
    roundDigits(d, d.exponent + m.fracPlaces);
    if (!d.digits.empty())
      for (int i = 0; i < d.exponent; ++i) intDigits += digitAt(d, i);
    if (int(intDigits.size()) < m.minInt) intDigits.insert(0, std::size_t(m.minInt) - intDigits.size(), '0');
    for (int j = 0; j < m.fracPlaces; ++j) fracDigits += digitAt(d, d.exponent + j);
  }
  while (int(fracDigits.size()) > m.minFrac && fracDigits.back() == '0') fracDigits.pop_back();
  const bool isZero = allZero(intDigits) && allZero(fracDigits) && (!m.scientific || d.digits.empty());

  std::string out;
  if (withSign && d.negative && !isZero) out += '-';
  const int n = int(intDigits.size());
  // power is the place of the digit, 0 for units, so grouping counts from the right however many
  // placeholders the mask has.
  auto emitInt = [&](int power) {
    out += intDigits[std::size_t(n - 1 - power)];
    if (m.thousands && power > 0 && power % 3 == 0) out += fs.ThousandSeparator;
  };
  int k = 0, j = 0;
  bool point = false, intDone = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t e = f.find(c, i + 1);
      const std::size_t stop = e == std::string_view::npos ? f.size() : e;
      out.append(f.substr(i + 1, stop - i - 1));
      i = stop;
    } else if ((c == '0' || c == '#') && !point) {
      const int power = m.intPlaces - 1 - k;
      // The first placeholder also takes the digits the mask has no room for: 1234 under a single
      // integer place writes 1, 2 and 3 here and the 4 below.
      if (k == 0) {
        for (int q = n - 1; q > power; --q) emitInt(q);
        intDone = true;
      }
      // A place to the left of the number's digits writes nothing; the zeros required by minInt
      // are already part of intDigits.
      if (power < n) emitInt(power);
      ++k;
    } else if (c == '0' || c == '#') {
      if (j < int(fracDigits.size())) out += fracDigits[std::size_t(j)];
      ++j;
    } else if (c == '.') {
      if (point) continue;
      // With no placeholder before the point, the integer digits still have to appear: 12.5 under
      // ".00" gives "12.50".
      if (!intDone) {
        for (int q = n - 1; q >= 0; --q) emitInt(q);
        intDone = true;
      }
      // If every optional decimal was dropped, the separator goes too: "0.##" shows 5 as "5".
      if (!fracDigits.empty()) out += fs.DecimalSeparator;
      point = true;
    } else if (c == ',') {
      continue;
    } else if (m.scientific && isExponentAt(f, i)) {
      out += c;
      // "E+" shows a plus for exponents that are not negative; "E-" shows only a minus.
      if (f[i + 1] == '+' && expText[0] != '-') out += '+';
      out += expText;
      i += 2;
      while (i < f.size() && f[i] == '0') ++i;
      --i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, long double value) {
  if (!std::isfinite(value)) return specialText(value);
  if (format.empty()) return generalText(value, 15);
  // one section (no ';'): no list of sections to make
  if (format.find(';') == std::string_view::npos) return applyMask(format, value, true);
  const std::vector<std::string_view> sections = splitSections(format);
  // The section is chosen by the value before rounding. Second and third sections supply their own
  // sign, so "0.00;(0.00)" shows -5 as "(5.00)". When the fitting section is empty or absent the
  // first one is used, and there a minus is added.
  if (value == 0 && sections.size() > 2 && !sections[2].empty()) return applyMask(sections[2], value, false);
  if (value < 0 && sections.size() > 1 && !sections[1].empty()) return applyMask(sections[1], value, false);
  return applyMask(sections[0], value, true);
}

// Fifteen digits hide the binary tail of a double: the sum 0.1 + 0.2 reads "0.3".
std::string FloatToStr(long double value) { return generalText(value, 15); }

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

// Checks the text by hand and rebuilds it with '.' as the decimal point for std::from_chars, which
// ignores the locale and rejects a leading plus. Blanks around the number are allowed, group
// separators are not, and out is written only on success.
bool TryStrToFloat(std::string_view s, double& out) {
  const char sep = settingsObject().DecimalSeparator;
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  std::string text;
  std::size_t i = b;
  bool negative = false;
  if (i < e && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; ++i; }
  int mantissaDigits = 0;
  while (i < e && isDigit(s[i])) { text += s[i++]; ++mantissaDigits; }
  if (i < e && s[i] == sep) {
    text += '.';
    ++i;
    while (i < e && isDigit(s[i])) { text += s[i++]; ++mantissaDigits; }
  }
  // Digits on one side of the separator are enough, so "5." and ".5" pass when it is a point; a
  // separator alone does not.
  if (mantissaDigits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) text += s[i++];
    int expDigits = 0;
    while (i < e && isDigit(s[i])) { text += s[i++]; ++expDigits; }
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a value. The decimal magnitude
    // tells them apart: digits before the point plus the exponent.
    const std::size_t ePos = text.find('e');
    const std::string mant = text.substr(0, ePos);
    const std::size_t dot = mant.find('.');
    const std::size_t intEnd = dot == std::string::npos ? mant.size() : dot;
    const std::size_t first = mant.find_first_of("123456789");
    // A mantissa of zeros is zero whatever its exponent says.
    if (first == std::string::npos) {
      v = 0;
    } else {
      // Position of the first significant digit relative to the point: 3 for "123" and -2 for
      // "0.001". With the exponent added, "1e400" gives 401 and is refused, while "1e-400" gives
      // -399 and reads as zero.
      long magnitude = first < intEnd ? long(intEnd - first) : -long(first - intEnd - 1);
      // strtol saturates at the long range; bound it so the sum cannot overflow.
      if (ePos != std::string::npos)
        magnitude += std::clamp(std::strtol(text.c_str() + ePos + 1, nullptr, 10), -100000L, 100000L);
      if (magnitude > 0) return false;
      v = 0;
    }
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!TryStrToFloat(s, v)) throw EConvertError(quoteForError(s) + " is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

namespace {

// The platform's integer reading: leading spaces, sign, decimal or hex
// ("$1F", "0x1F"), nothing after the digits.
bool parseInteger(std::string_view s, std::int64_t lo, std::int64_t hi, std::uint64_t hexMax,
                  std::int64_t& out) {
  // Only spaces in front are skipped; a blank after the digits makes the text invalid.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; ++i; }
  bool hex = false;
  if (i < s.size() && s[i] == '$') { hex = true; ++i; }
  else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) { hex = true; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { hex = true; i += 2; }
  // A sign or hex prefix with nothing behind it is not a number.
  if (i >= s.size()) return false;
  // Wider than the 64-bit limit tested after each digit, so multiplying and adding cannot wrap
  // before the test.
  unsigned __int128 mag = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit = -1;
    if (isDigit(c)) digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    mag = mag * (hex ? 16 : 10) + unsigned(digit);
    if (mag > (unsigned __int128)(std::numeric_limits<std::uint64_t>::max())) return false;
  }
  if (hex) {
    // hexMax sets both the limit and the width: "$FFFFFFFF" is -1 for TryStrToInt, which passes
    // the 32-bit maximum, and 4294967295 for TryStrToInt64. lo and hi apply to decimal input only.
    if (mag > hexMax) return false;
    // Hex reads the bit pattern of the target width.
    std::int64_t v = hexMax == 0xFFFFFFFFull ? std::int64_t(std::int32_t(std::uint32_t(mag)))
                                             : std::int64_t(std::uint64_t(mag));
    out = negative ? -v : v;
    return true;
  }
  // Negated in 128 bits because the magnitude of the smallest 64-bit number, 9223372036854775808,
  // does not fit a signed 64-bit integer.
  const __int128 v = negative ? -(__int128)mag : (__int128)mag;
  if (v < lo || v > hi) return false;
  out = std::int64_t(v);
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view s, int& out) {
  std::int64_t v = 0;
  if (!parseInteger(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                    0xFFFFFFFFull, v))
    return false;
  out = int(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError(quoteForError(s) + " is not a valid integer value");
  return v;
}

// def also stands in for numbers beyond the 32-bit range, not just for text that is no number.
int StrToIntDef(std::string_view s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, std::int64_t& out) {
  return parseInteger(s, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                      std::numeric_limits<std::uint64_t>::max(), out);
}

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v)) throw EConvertError(quoteForError(s) + " is not a valid integer value");
  return v;
}

std::int64_t Round(long double v) {
  // This is 2^63, one more than the largest 64-bit integer, so the upper bound is excluded and the
  // lower one allowed. The test has to come before the cast, which is undefined for values out of
  // range.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!std::isfinite(v)) throw EOverflow("Invalid floating point operation");
  // 2.5 gives 2 and 3.5 gives 4.
  const long double r = std::nearbyintl(v);  // default rounding mode: half to even
  if (r >= kLimit || r < -kLimit) throw EOverflow("Invalid floating point operation");
  return std::int64_t(r);
}

std::int64_t Trunc(long double v) {
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!std::isfinite(v)) throw EOverflow("Invalid floating point operation");
  const long double r = std::truncl(v);
  if (r >= kLimit || r < -kLimit) throw EOverflow("Invalid floating point operation");
  return std::int64_t(r);
}

// ---- text ----------------------------------------------------------------

std::string Trim(std::string_view s) {
  // The second scan stops at b, so text made up of blanks gives an empty string.
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && isBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Changes ASCII letters only; use AnsiUpperCase when accented Latin-1 letters must change too.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

// Latin-1 letters are U+00C0..U+00FE in UTF-8: 0xC3 then 0x80..0xBE; upper
// and lower differ by 0x20 in the second byte (× and ÷ have no pair). Byte i
// of s folded to upper case, the one rule every case mapping of text uses.
namespace {

unsigned char upperAt(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // é is C3 A9 and folds to C3 89, É. The range ends at BE because BF is ÿ, whose capital lies
  // outside this block.
  if (i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3 && c >= 0xA0 && c <= 0xBE && c != 0xB7)
    return static_cast<unsigned char>(c - 0x20);
  return c;
}

unsigned char lowerAt(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 9F is ß, which has no partner in this block, so the range ends at 9E.
  if (i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97)
    return static_cast<unsigned char>(c + 0x20);
  return c;
}

}  // namespace

std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = char(upperAt(s, i));
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = char(lowerAt(s, i));
  return r;
}

// Orders by folded bytes, not by a language's rules: accented letters sort after every ASCII
// letter, "zebra" before "água". When one text begins with the other, the shorter comes first.
int AnsiCompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = upperAt(a, i), y = upperAt(b, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  // Folding keeps the byte length, so texts of different length cannot be equal.
  if (a.size() != b.size()) return false;
  // Equal bytes fold alike: a byte's folding looks back one byte, and bytes
  // that fold alike are both the lead byte 0xC3 or neither.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upperAt(a, i) != upperAt(b, i)) return false;
  return true;
}

std::size_t SameTextHash::operator()(std::string_view s) const noexcept {
  std::size_t h = 14695981039346656037ull;
  // Hashes the folded bytes, so texts that SameText calls equal get the same hash, as an unordered
  // container needs when the two are used together.
  for (std::size_t i = 0; i < s.size(); ++i) h = (h ^ upperAt(s, i)) * 1099511628211ull;
  return h;
}

std::string QuotedStr(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    // Inner quotes are doubled: it's becomes 'it''s'.
    if (c == '\'') r += '\'';
    r += c;
  }
  r += '\'';
  return r;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          ReplaceFlags flags) {
  // An empty pattern would match at every position without moving pos forward, so the search below
  // would not end.
  if (from.empty()) return std::string(s);
  const bool all = flags == ReplaceFlags::ReplaceAll || flags == ReplaceFlags::ReplaceAllIgnoreCase;
  const bool ignoreCase = flags == ReplaceFlags::IgnoreCase || flags == ReplaceFlags::ReplaceAllIgnoreCase;
  // Case folding keeps byte lengths (ASCII and two-byte Latin-1), so positions line up.
  const std::string hay = ignoreCase ? AnsiUpperCase(s) : std::string(s);
  const std::string needle = ignoreCase ? AnsiUpperCase(from) : std::string(from);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = hay.find(needle, pos);
    if (hit == std::string::npos) break;
    // The text between hits comes from s, not from the folded copy, so its case survives a search
    // that ignores case.
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // Continues behind the hit in the source, so replaced text is not searched again: "aaa" with
    // "aa" to "b" gives "ba".
    pos = hit + needle.size();
    if (!all) break;
  }
  out.append(s.substr(pos));
  return out;
}

// Returns a byte position counted from 1, as Copy expects, with 0 for no match or an empty sub.
std::size_t Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  const std::size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string Copy(std::string_view s, std::int64_t index, std::int64_t count) {
  // A start before the text moves to the first byte without shortening count: index 0 and count 2
  // on "abcdef" give "ab". A count that runs past the end is cut by substr.
  if (index < 1) index = 1;
  if (count <= 0 || index > std::int64_t(s.size())) return {};
  return std::string(s.substr(std::size_t(index - 1), std::size_t(count)));
}

std::string StringOfChar(char c, std::size_t count) { return std::string(count, c); }

}  // namespace platform
