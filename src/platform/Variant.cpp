// Variant.cpp - conversions and equality of the platform's variant.
//
// Empty reads as 0, "" and false; Null raises EVariantError on every
// conversion except AsString (""). Booleans read as -1/0 when taken as
// numbers, as the platform's variants do. Strings parse in the current
// format settings and raise EConvertError with the parser's wording.
#include "platform/Variant.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// Being noreturn, this lets the Null cases below stand without a return or break, so control can't
// fall into the next case. The type name comes from VarTypeName, so a string is reported as
// "OleStr".
[[noreturn]] void castError(VarType from, const char* to) {
  throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(from) +
                      ") into type (" + to + ")");
}

// Raises the same exception class as castError, so one handler for EVariantError catches both.
// Strings that don't convert raise EConvertError instead.
[[noreturn]] void overflowError(VarType from, const char* to) {
  throw EVariantError(std::string("Overflow while converting variant of type (") + VarTypeName(from) +
                      ") into type (" + to + ")");
}

// Accepts the two words in any letter case, then any number in the current format settings,
// nonzero being true: " TRUE " and "-1" give true, "0" gives false. On failure out is left
// untouched.
bool tryStrToBool(std::string_view s, bool& out) {
  const std::string t = Trim(s);
  if (SameText(t, "True")) { out = true; return true; }
  if (SameText(t, "False")) { out = false; return true; }
  double d = 0;
  if (TryStrToFloat(t, d)) { out = d != 0; return true; }
  return false;
}

// Whole value of a string: an integer, else a number rounded half to even.
bool tryStrToWhole(std::string_view s, std::int64_t& out) {
  // The integer parse goes first because a double holds only 53 bits: "9007199254740993" would
  // lose its last digit on the path below.
  if (TryStrToInt64(s, out)) return true;
  double d = 0;
  // The negated comparison also refuses NaN. The bound lies a little under the Int64 limit, so
  // Round gets a value that fits. With "," as the decimal separator, "2,5" gives 2 and "3,5" gives
  // 4.
  if (!TryStrToFloat(s, d) || !(std::fabs(d) < 9.2e18)) return false;
  out = Round(d);
  return true;
}

// Checks the range before rounding, since Round returns an Int64 and can't hold NaN, an infinity
// or a magnitude of 2^63. The caller passes its own type and target name for the error text.
std::int64_t wholeFromFloat(long double v, VarType from, const char* to) {
  if (!std::isfinite(v) || std::fabs(v) >= 9223372036854775807.0L) overflowError(from, to);
  return Round(v);
}

}  // namespace

// Returns string literals, so the pointer stays valid and needs no freeing. The names become part
// of the error messages.
const char* VarTypeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Integer: return "Integer";
    case VarType::Int64: return "Int64";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Boolean: return "Boolean";
    case VarType::String: return "OleStr";
    case VarType::Date: return "Date";
  }
  // Reached only by a value outside the enumeration.
  return "Unknown";
}

std::int64_t Variant::AsInt64() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: castError(VarType::Null, "Int64");
    case VarType::Integer: return std::get<std::int32_t>(m_v);
    case VarType::Int64: return std::get<std::int64_t>(m_v);
    case VarType::Double: return wholeFromFloat(std::get<double>(m_v), Type(), "Int64");
    case VarType::Currency: return Round(std::get<Currency>(m_v).ToLongDouble());
    case VarType::Boolean: return std::get<bool>(m_v) ? -1 : 0;
    case VarType::String: {
      const std::string& s = std::get<std::string>(m_v);
      std::int64_t r = 0;
      if (!tryStrToWhole(s, r)) throw EConvertError("'" + s + "' is not a valid integer value");
      return r;
    }
    case VarType::Date: return wholeFromFloat(std::get<DateTag>(m_v).value, Type(), "Int64");
  }
  return 0;
}

// Narrows the result of AsInt64, but handles Null, strings and floats first so that their errors
// name Integer and not Int64.
std::int32_t Variant::AsInteger() const {
  if (Type() == VarType::Null) castError(VarType::Null, "Integer");
  if (Type() == VarType::String) {
    const std::string& s = std::get<std::string>(m_v);
    std::int64_t r = 0;
    // A number too big for 32 bits, such as "3000000000", counts as an invalid integer here and
    // raises EConvertError, not the overflow error.
    if (!tryStrToWhole(s, r) || r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max())
      throw EConvertError("'" + s + "' is not a valid integer value");
    return std::int32_t(r);
  }
  if (Type() == VarType::Double || Type() == VarType::Date) {
    const double d = Type() == VarType::Double ? std::get<double>(m_v) : std::get<DateTag>(m_v).value;
    // NaN fails this comparison too and is reported as overflow.
    if (!(std::fabs(d) < 2147483648.0)) overflowError(Type(), "Integer");
  }
  const std::int64_t v = AsInt64();
  // Still needed after the float test: 2147483647.6 passes that one, then rounds to 2147483648. It
  // is also the only range check for Int64 and Currency.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    overflowError(Type(), "Integer");
  return std::int32_t(v);
}

double Variant::AsFloat() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: castError(VarType::Null, "Double");
    case VarType::Integer: return std::get<std::int32_t>(m_v);
    // Magnitudes above 2^53 may be rounded, which is why operator== avoids this conversion for
    // Int64 against whole numbers and floats.
    case VarType::Int64: return double(std::get<std::int64_t>(m_v));
    case VarType::Double: return std::get<double>(m_v);
    case VarType::Currency: return std::get<Currency>(m_v).ToDouble();
    case VarType::Boolean: return std::get<bool>(m_v) ? -1 : 0;
    case VarType::String: return StrToFloat(std::get<std::string>(m_v));
    case VarType::Date: return std::get<DateTag>(m_v).value;
  }
  return 0;
}

Currency Variant::AsCurrency() const {
  switch (Type()) {
    case VarType::Empty: return Currency();
    case VarType::Null: castError(VarType::Null, "Currency");
    case VarType::Integer: return Currency::FromInt(std::get<std::int32_t>(m_v));
    case VarType::Int64: return Currency::FromInt(std::get<std::int64_t>(m_v));
    case VarType::Double: return Currency::FromDouble(std::get<double>(m_v));
    case VarType::Currency: return std::get<Currency>(m_v);
    case VarType::Boolean: return Currency::FromInt(std::get<bool>(m_v) ? -1 : 0);
    case VarType::String: return StrToCurr(std::get<std::string>(m_v));
    case VarType::Date: return Currency::FromDouble(std::get<DateTag>(m_v).value);
  }
  return Currency();
}

bool Variant::AsBoolean() const {
  switch (Type()) {
    case VarType::Empty: return false;
    case VarType::Null: castError(VarType::Null, "Boolean");
    case VarType::Integer: return std::get<std::int32_t>(m_v) != 0;
    case VarType::Int64: return std::get<std::int64_t>(m_v) != 0;
    case VarType::Double: return std::get<double>(m_v) != 0;
    // Tests the scaled integer itself, so the smallest nonzero amount is true without any
    // rounding.
    case VarType::Currency: return std::get<Currency>(m_v).Raw() != 0;
    case VarType::Boolean: return std::get<bool>(m_v);
    case VarType::String: {
      const std::string& s = std::get<std::string>(m_v);
      bool b = false;
      if (!tryStrToBool(s, b)) throw EConvertError("'" + s + "' is not a valid boolean value");
      return b;
    }
    case VarType::Date: return std::get<DateTag>(m_v).value != 0;
  }
  return false;
}

// Doesn't raise for Null, so the text alone can't tell Null, Empty and an empty string apart.
// Numbers and dates follow the current format settings: 1.5 gives "1,5" with the default
// separator.
std::string Variant::AsString() const {
  switch (Type()) {
    case VarType::Empty:
    case VarType::Null: return {};
    case VarType::Integer: return IntToStr(std::get<std::int32_t>(m_v));
    case VarType::Int64: return IntToStr(std::get<std::int64_t>(m_v));
    case VarType::Double: return FloatToStr(std::get<double>(m_v));
    case VarType::Currency: return CurrToStr(std::get<Currency>(m_v));
    case VarType::Boolean: return std::get<bool>(m_v) ? "True" : "False";
    case VarType::String: return std::get<std::string>(m_v);
    case VarType::Date: return DateTimeToStr(std::get<DateTag>(m_v).value);
  }
  return {};
}

TDateTime Variant::AsDateTime() const {
  switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: castError(VarType::Null, "Date");
    case VarType::String: return StrToDateTime(std::get<std::string>(m_v));
    case VarType::Date: return std::get<DateTag>(m_v).value;
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Double:
    case VarType::Currency:
    // A plain number is taken as days since 30/12/1899: 1.5 is noon on 31/12/1899, and True, being
    // -1, is 29/12/1899.
    case VarType::Boolean: return AsFloat();
  }
  return 0;
}

namespace {

// The types that AsInt64 converts exactly and without raising.
bool isWhole(VarType t) { return t == VarType::Integer || t == VarType::Int64 || t == VarType::Boolean; }

}  // namespace

// Picks the comparison by the pair of types, most exact first. The order matters: Null and Empty
// are settled at the top, so the conversions below never meet a Null. Equality is not transitive:
// "1" and "1,0" both equal the number 1 under the default settings, yet differ from each other.
bool operator==(const Variant& a, const Variant& b) {
  const VarType ta = a.Type(), tb = b.Type();
  if (ta == VarType::Null || tb == VarType::Null) return ta == tb;
  if (ta == VarType::Empty && tb == VarType::Empty) return true;
  if (ta == VarType::Empty || tb == VarType::Empty) {
    const Variant& other = ta == VarType::Empty ? b : a;
    // No trimming here: a string of blanks is not equal to Empty.
    if (other.Type() == VarType::String) return std::get<std::string>(other.m_v).empty();
    return other.AsFloat() == 0;
  }
  // Two strings compare byte for byte, so letter case counts and numeric text is not interpreted.
  if (ta == VarType::String && tb == VarType::String)
    return std::get<std::string>(a.m_v) == std::get<std::string>(b.m_v);
  if (ta == VarType::String || tb == VarType::String) {
    // A string against a number compares as numbers; one that does not read
    // as the other's type is simply unequal.
    const Variant& str = ta == VarType::String ? a : b;
    const Variant& other = ta == VarType::String ? b : a;
    const std::string& s = std::get<std::string>(str.m_v);
    // Must come before the numeric comparison: "1" reads as true and so equals True, whereas
    // AsFloat would turn True into -1.
    if (other.Type() == VarType::Boolean) {
      bool v = false;
      return tryStrToBool(s, v) && v == std::get<bool>(other.m_v);
    }
    if (other.Type() == VarType::Date) {
      TDateTime dt = 0;
      return TryStrToDateTime(s, dt) && dt == std::get<Variant::DateTag>(other.m_v).value;
    }
    if (other.Type() == VarType::Currency) {
      Currency c;
      return TryStrToCurr(s, c) && c == std::get<Currency>(other.m_v);
    }
    double d = 0;
    return TryStrToFloat(s, d) && d == other.AsFloat();
  }
  // Compared as integers, so large Int64 values keep every digit. True equals -1 here, not 1.
  if (isWhole(ta) && isWhole(tb)) return a.AsInt64() == b.AsInt64();
  if (ta == VarType::Currency && tb == VarType::Currency)
    return std::get<Currency>(a.m_v) == std::get<Currency>(b.m_v);
  if ((ta == VarType::Currency && isWhole(tb)) || (tb == VarType::Currency && isWhole(ta))) {
    const Variant& cur = ta == VarType::Currency ? a : b;
    const Variant& whole = ta == VarType::Currency ? b : a;
    // Scales the whole number up instead of the amount down, which keeps the fraction exact. The
    // product may exceed 64 bits, hence the 128-bit type.
    return __int128(std::get<Currency>(cur.m_v).Raw()) == __int128(whole.AsInt64()) * Currency::kScale;
  }
  // At least one side is a Double or a Date by now.
  const auto asLong = [](const Variant& v) -> long double {
    // Currency against a float compares as doubles, as the platform widens both to Double.
    if (v.Type() == VarType::Currency) return std::get<Currency>(v.m_v).ToDouble();
    // Skips AsFloat's rounding: where long double is wider than double, 9007199254740993 stays
    // different from the Double 9007199254740992.
    if (v.Type() == VarType::Int64) return static_cast<long double>(std::get<std::int64_t>(v.m_v));
    return v.AsFloat();
  };
  return asLong(a) == asLong(b);
}

}  // namespace platform
