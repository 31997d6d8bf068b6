// libFuzzer target: arbitrary text through the value parsers and formatters.
// Only the documented conversion errors are expected; anything else (another
// exception, a sanitizer report, a hang) is a fault.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"

using namespace platform;

namespace {

// Swallows just these five error types. Any other exception passes through, leaves the entry point
// and makes libFuzzer report a crash, so widening the list would hide faults.
template <typename F>
void Expecting(F&& f) {
  try {
    f();
  } catch (const EConvertError&) {
  } catch (const EOverflow&) {
  } catch (const EZeroDivide&) {
  } catch (const EVariantError&) {
  } catch (const EStringListError&) {
  }
}

// The first byte splits the rest into a mask and a value.
void SplitAt(std::string_view in, std::string_view& a, std::string_view& b) {
  if (in.empty()) {
    a = b = {};
    return;
  }
  // The cast keeps bytes above 127 from turning into huge lengths. With a first byte of 2 before
  // "abcd", a is "ab" and b is "cd"; with a first byte of 200, a takes all of "abcd" and b is
  // empty.
  std::size_t cut = static_cast<unsigned char>(in[0]);
  in.remove_prefix(1);
  if (cut > in.size()) cut = in.size();
  a = in.substr(0, cut);
  b = in.substr(cut);
}

long double ValueFrom(std::string_view s) {
  double d = 0;
  // Eight bytes or more are taken as the raw bits of a double, which lets the fuzzer reach NaN,
  // infinities and denormals that text seldom yields. Shorter input is parsed, and text that fails
  // gives a small number from its length: "abc" becomes -0.5.
  if (s.size() >= sizeof d) {
    std::memcpy(&d, s.data(), sizeof d);
  } else if (!TryStrToFloat(s, d)) {
    d = static_cast<double>(s.size()) - 3.5;
  }
  return d;
}

void Numbers(std::string_view s) {
  double d = 0;
  // The Try forms and StrToFloatDef run outside Expecting, so even a conversion error thrown by
  // one of them counts as a fault.
  TryStrToFloat(s, d);
  Expecting([&] { StrToFloat(s); });
  StrToFloatDef(s, 1.5);
  int i = 0;
  TryStrToInt(s, i);
  Expecting([&] { StrToInt(s); });
  std::int64_t l = 0;
  TryStrToInt64(s, l);
  Expecting([&] { StrToInt64(s); });
  Currency c;
  if (TryStrToCurr(s, c)) CurrToStr(c);
  Expecting([&] { StrToCurr(s); });
}

void Dates(std::string_view s) {
  TDateTime dt = 0;
  if (TryStrToDate(s, dt)) DateToStr(dt);
  if (TryStrToTime(s, dt)) TimeToStr(dt);
  if (TryStrToDateTime(s, dt)) DateTimeToStr(dt);
  Expecting([&] { StrToDate(s); });
  Expecting([&] { StrToTime(s); });
  Expecting([&] { StrToDateTime(s); });
}

void Formats(std::string_view s) {
  std::string_view mask, value;
  SplitAt(s, mask, value);
  long double v = ValueFrom(value);
  Expecting([&] { FormatFloat(mask, v); });
  Expecting([&] { FloatToStr(v); });
  Expecting([&] { FormatDateTime(mask, static_cast<double>(v)); });
  // Dates of the usual range as well, so the masks reach every specifier.
  double inRange = std::isfinite(static_cast<double>(v)) ? std::fmod(static_cast<double>(v), 80000.0) : 0.0;
  // fmod keeps the sign, so the date lies strictly between -80000 and 80000. NaN and infinity were
  // replaced by 0 beforehand, since fmod would return NaN for them.
  Expecting([&] { FormatDateTime(mask, inRange); });
}

void Variants(std::string_view s) {
  Variant v{s};
  Expecting([&] { v.AsInteger(); });
  Expecting([&] { v.AsInt64(); });
  Expecting([&] { v.AsFloat(); });
  Expecting([&] { v.AsCurrency(); });
  Expecting([&] { v.AsBoolean(); });
  Expecting([&] { v.AsDateTime(); });
  Expecting([&] { v.AsString(); });
  Expecting([&] { (void)(v == Variant(1)); });
  Expecting([&] { (void)(v == Variant(std::string(s))); });
}

void Lists(std::string_view s) {
  std::string_view name, text;
  SplitAt(s, name, text);
  TStringList l;
  l.SetText(text);
  l.Text();
  l.Values(name);
  l.IndexOfName(name);
  // The cap of eight entries bounds the work spent on inputs with many lines.
  for (std::size_t i = 0; i < l.Count() && i < 8; ++i) {
    l.Names(i);
    l.ValueFromIndex(i);
  }
  l.SetValues(name, text.substr(0, 16));
  Expecting([&] { l.SetSorted(true); });
  l.IndexOf(name);

  TStringList c;
  c.SetCommaText(text);
  TStringList back;
  // The comparison starts from the list already parsed, not from the raw text, because arbitrary
  // input need not be in the form CommaText writes.
  back.SetCommaText(c.CommaText());
  if (back.Lines() != c.Lines()) __builtin_trap();  // CommaText must read back as written
  c.DelimitedText(';');
  c.Values(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  Numbers(s);
  Dates(s);
  Formats(s);
  Variants(s);
  Lists(s);
  AnsiUpperCase(s);
  AnsiLowerCase(s);
  // The result is dropped: this call looks for crashes and does not check that the two texts
  // match.
  SameText(s, AnsiUpperCase(s));
  return 0;
}
