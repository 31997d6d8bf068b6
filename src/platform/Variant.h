// Variant.h - the platform's variant value.
//
// Holds Empty, Null, Integer, Int64, Double, Currency, Boolean, String (UTF-8)
// or Date (a TDateTime). Conversions follow the platform's rules: Null and
// Empty read as 0 / "" / false except where the platform raises (Null to a
// number raises EVariantError "Could not convert variant of type (Null) into
// type (Double)"); strings parse in the current format settings; impossible
// conversions raise EConvertError with the platform's wording.
#pragma once

#include "platform/Currency.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

enum class VarType { Empty, Null, Integer, Int64, Double, Currency, Boolean, String, Date };

/// Variant type mismatch ("Could not convert variant of type (Null) into type (Integer)").
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

class Variant {
 public:
  Variant() = default;  ///< Empty
  Variant(int v) : m_v(std::int32_t(v)) {}
  Variant(std::int64_t v) : m_v(v) {}
  Variant(double v) : m_v(v) {}
  Variant(Currency v) : m_v(v) {}
  Variant(bool v) : m_v(v) {}
  Variant(std::string v) : m_v(std::move(v)) {}
  Variant(std::string_view v) : m_v(std::string(v)) {}
  Variant(const char* v) : m_v(std::string(v)) {}
  static Variant Null() { Variant r; r.m_v = NullTag{}; return r; }
  static Variant FromDate(TDateTime dt) { Variant r; r.m_v = DateTag{dt}; return r; }

  VarType Type() const { return static_cast<VarType>(m_v.index()); }
  bool IsNull() const { return Type() == VarType::Null; }
  bool IsEmpty() const { return Type() == VarType::Empty; }
  /// Null or Empty.
  bool IsClear() const { return Type() <= VarType::Null; }
  /// The held string without a copy; nullptr unless the type is String.
  const std::string* StringIf() const noexcept { return std::get_if<std::string>(&m_v); }

  /// Strings parse; a fractional double rounds half to even; Null raises.
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  /// "True"/"False" (any case) and numbers; Null raises.
  bool AsBoolean() const;
  /// Null and Empty give ""; numbers in the current settings; dates by DateTimeToStr.
  std::string AsString() const;
  TDateTime AsDateTime() const;

  /// Platform variant equality: Null equals only Null; numbers compare numerically;
  /// strings case-sensitively; a number and a numeric string compare as numbers.
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

 private:
  struct NullTag { bool operator==(const NullTag&) const = default; };
  struct DateTag { TDateTime value; bool operator==(const DateTag&) const = default; };
  std::variant<std::monostate, NullTag, std::int32_t, std::int64_t, double, Currency, bool,
               std::string, DateTag>
      m_v;
};

/// Name of a type as the platform prints it in conversion errors ("Null", "OleStr", "Double").
const char* VarTypeName(VarType t);
/// The platform's VarIsNull: true only for Null.
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }

}  // namespace platform
