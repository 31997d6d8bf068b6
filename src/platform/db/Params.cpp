// Params.cpp - statement parameters and their conversion for binding.
#include "platform/db/Params.h"

#include "platform/db/DataSet.h"

#include <cassert>

namespace platform::db {

namespace {

// Holds statement parameters and converts their values for binding. A value enters through
// SetValue, which marks the parameter bound and derives DataType from the variant if it is still
// unknown; the typed setters fix DataType first. BindValue converts the held value to DataType,
// and BindsAsHeld tells when text needs no conversion. TParams owns its parameters and copies them
// deeply.
TFieldType typeOf(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return TFieldType::ftUnknown;
    case VarType::Integer: return TFieldType::ftInteger;
    case VarType::Int64: return TFieldType::ftLargeint;
    case VarType::Double: return TFieldType::ftFloat;
    case VarType::Currency: return TFieldType::ftCurrency;
    case VarType::Boolean: return TFieldType::ftBoolean;
    case VarType::String: return TFieldType::ftString;
    case VarType::Date: return TFieldType::ftDateTime;
  }
  return TFieldType::ftUnknown;
}

}  // namespace

void TParam::SetValue(const Variant& v) {
  m_value = v.IsEmpty() ? Variant::Null() : v;
  m_bound = true;
  // A null value leaves the type unknown, so a later value can still determine it.
  if (DataType == TFieldType::ftUnknown) DataType = typeOf(v);
}

void TParam::SetValue(Variant&& v) {
  // The type is read before the move below, after which v can no longer be relied on.
  if (DataType == TFieldType::ftUnknown) DataType = typeOf(v);
  m_value = v.IsEmpty() ? Variant::Null() : std::move(v);
  m_bound = true;
}

std::string TParam::AsString() const { return m_value.IsClear() ? std::string() : m_value.AsString(); }
std::int32_t TParam::AsInteger() const { return m_value.IsClear() ? 0 : m_value.AsInteger(); }
double TParam::AsFloat() const { return m_value.IsClear() ? 0.0 : m_value.AsFloat(); }
Currency TParam::AsCurrency() const { return m_value.IsClear() ? Currency() : m_value.AsCurrency(); }
TDateTime TParam::AsDateTime() const { return m_value.IsClear() ? 0.0 : m_value.AsDateTime(); }
bool TParam::AsBoolean() const { return m_value.IsClear() ? false : m_value.AsBoolean(); }

void TParam::SetAsString(std::string_view v) {
  DataType = TFieldType::ftString;
  SetValue(Variant(v));
}
void TParam::SetAsInteger(std::int32_t v) {
  DataType = TFieldType::ftInteger;
  SetValue(Variant(v));
}
void TParam::SetAsFloat(double v) {
  DataType = TFieldType::ftFloat;
  SetValue(Variant(v));
}
void TParam::SetAsCurrency(Currency v) {
  DataType = TFieldType::ftCurrency;
  SetValue(Variant(v));
}
void TParam::SetAsDateTime(TDateTime v) {
  DataType = TFieldType::ftDateTime;
  SetValue(Variant::FromDate(v));
}
void TParam::SetAsDate(TDateTime v) {
  DataType = TFieldType::ftDate;
  SetValue(Variant::FromDate(v));
}
void TParam::SetAsBoolean(bool v) {
  DataType = TFieldType::ftBoolean;
  SetValue(Variant(v));
}

// Takes the type from the field even when its value is null, so the parameter is still typed.
void TParam::AssignFieldValue(const TField& field) {
  DataType = field.DataType();
  SetValue(field.Value());
}

Variant TParam::BindValue() const {
  if (m_value.IsClear()) return Variant::Null();
  switch (DataType) {
    case TFieldType::ftUnknown: return m_value;
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: return Variant(m_value.AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: return Variant(m_value.AsInteger());
    case TFieldType::ftLargeint: return Variant(m_value.AsInt64());
    case TFieldType::ftBoolean: return Variant(m_value.AsBoolean());
    case TFieldType::ftFloat: return Variant(m_value.AsFloat());
    case TFieldType::ftCurrency:
    // ftCurrency is bound as a Currency here, although CoerceToField stores such fields as floats.
    case TFieldType::ftBCD: return Variant(m_value.AsCurrency());
    // Cuts off the time of day: a held 45000.75 is bound as 45000.
    case TFieldType::ftDate: return Variant::FromDate(DateOf(m_value.AsDateTime()));
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return Variant::FromDate(m_value.AsDateTime());
  }
  return m_value;
}

// True when the held value is a string and DataType asks for no other type, so BindValue would
// only produce a copy of the same text.
bool TParam::BindsAsHeld() const {
  if (!m_value.StringIf()) return false;
  return DataType == TFieldType::ftUnknown || DataType == TFieldType::ftString || DataType == TFieldType::ftMemo ||
         DataType == TFieldType::ftBlob;
}

TParams::TParams(const TParams& other) { *this = other; }

TParams& TParams::operator=(const TParams& other) {
  // Without this check, clearing the list would destroy the very items about to be copied.
  if (this == &other) return *this;
  m_items.clear();
  for (const auto& p : other.m_items) m_items.push_back(std::make_unique<TParam>(*p));
  return *this;
}

TParam& TParams::operator[](int i) const {
  // The check disappears in builds with NDEBUG, so callers must keep the index in range.
  assert(i >= 0 && i < Count() && "parameter index out of range");
  return *m_items[static_cast<std::size_t>(i)];
}

// Searches in list order and ignores letter case; with duplicate names the first one is found.
TParam* TParams::FindParam(std::string_view name) const {
  for (const auto& p : m_items)
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType paramType) {
  auto p = std::make_unique<TParam>(std::move(name), paramType);
  p->DataType = type;
  m_items.push_back(std::move(p));
  // Each parameter is a separate heap object, so this reference survives later additions to the
  // list. It ends when the list is cleared or assigned.
  return *m_items.back();
}

// Copies by name into the existing parameters. Those without a counterpart in other keep their
// values, and extra ones in other are ignored.
void TParams::AssignValues(const TParams& other) {
  for (const auto& p : m_items)
    if (const TParam* o = other.FindParam(p->Name)) {
      // Set before SetValue, which would otherwise derive a type from the value when this one is
      // unknown.
      p->DataType = o->DataType;
      if (o->Bound())
        p->SetValue(o->Value());
      else
        p->Clear();
    }
}

}  // namespace platform::db
