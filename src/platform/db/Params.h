// Params.h - named statement parameters.
//
// A TParam holds a name, a data type that can be set before the value, a
// direction and a value (Null until bound). TParams is the ordered list a
// query parses from its SQL; it is also used on its own as a result list.
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class TField;

class TParam {
 public:
  TParam() = default;
  explicit TParam(std::string name, TParamType type = TParamType::ptUnknown)
      : Name(std::move(name)), ParamType(type) {}

  std::string Name;  ///< without the colon
  TFieldType DataType = TFieldType::ftUnknown;
  TParamType ParamType = TParamType::ptUnknown;

  /// Null when never assigned.
  const Variant& Value() const { return m_value; }
  /// Takes the variant's type as DataType when DataType is still ftUnknown.
  void SetValue(const Variant& v);
  /// As above, taking the value over (a large text or blob is not copied).
  void SetValue(Variant&& v);
  void Clear() { m_value = Variant::Null(); m_bound = false; }
  bool IsNull() const { return m_value.IsClear(); }
  /// True once a value was assigned (Null included).
  bool Bound() const { return m_bound; }

  /// Readers give 0 / "" / false for Null.
  std::string AsString() const;
  std::int32_t AsInteger() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  /// Setters also set DataType (ftString, ftInteger, ftFloat, ftCurrency, ftDateTime, ftDate, ftBoolean).
  void SetAsString(std::string_view v);
  void SetAsInteger(std::int32_t v);
  void SetAsFloat(double v);
  void SetAsCurrency(Currency v);
  void SetAsDateTime(TDateTime v);
  void SetAsDate(TDateTime v);
  void SetAsBoolean(bool v);

  /// Copies name, type, direction and value.
  void Assign(const TParam& other) { *this = other; }
  /// Value and data type of the field (Null when the field is null).
  void AssignFieldValue(const TField& field);

  /// The value converted to DataType as it goes to the engine; Null stays Null.
  /// Throws EConvertError when the value cannot take the type ("'abc' is not a valid floating point value").
  Variant BindValue() const;
  /// True when BindValue is the held value itself (a text of a text or blob type).
  bool BindsAsHeld() const;

 private:
  Variant m_value = Variant::Null();
  bool m_bound = false;
};

class TParams {
 public:
  TParams() = default;
  TParams(const TParams& other);
  TParams& operator=(const TParams& other);
  TParams(TParams&&) noexcept = default;
  TParams& operator=(TParams&&) noexcept = default;

  int Count() const { return static_cast<int>(m_items.size()); }
  /// Position must be in range (asserted).
  TParam& operator[](int i) const;
  TParam& Items(int i) const { return (*this)[i]; }
  /// Any letter case; nullptr when absent.
  TParam* FindParam(std::string_view name) const;
  /// Throws EDatabaseError "Parameter 'X' not found".
  TParam& ParamByName(std::string_view name) const;
  /// Appends a parameter (a second one of the same name is allowed, as the platform does).
  TParam& CreateParam(TFieldType type, std::string name, TParamType paramType);
  void Clear() { m_items.clear(); }
  /// Copies the values of same-named parameters of other.
  void AssignValues(const TParams& other);

 private:
  std::vector<std::unique_ptr<TParam>> m_items;
};

}  // namespace platform::db
