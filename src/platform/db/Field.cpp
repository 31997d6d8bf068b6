// Field.cpp - field values, conversions and texts.
//
// A field reads the current row (or the edit buffer, or a probed row) of its
// dataset and converts on the way in to its own type. Null reads as "", 0
// and false. Texts follow the platform: DisplayFormat for numbers and dates,
// edit masks whose literals are not stored when the mask says so.
#include "platform/db/DataSet.h"

#include "platform/UndoGuard.h"
#include "platform/db/DataSet_p.h"

namespace platform::db {

namespace {

// Moves values between callers and a dataset's storage through TField, which keeps no value of its
// own. Reads go through the dataset's Impl, which picks the calculated values, a probed row, the
// edit buffer or the current row. Writes meet in SetFieldValue, which checks the state, converts
// to the field's type, validates with rollback and then announces the change. The text methods add
// formats, masks and the OnGetText and OnSetText handlers on top of these two paths.
bool isMaskInput(char c) {
  switch (c) {
    case '0': case '9': case '#': case 'L': case 'l': case 'A':
    case 'a': case 'C': case 'c':
      return true;
    default:
      return false;
  }
}

struct MaskParts {
  std::string mask;
  bool saveLiterals = true;
  char blank = '_';
};

// Splits "mask;save;blank" into its parts. "000-00;0;*" gives mask "000-00", saveLiterals false
// and blank '*'. A part left out keeps its default, so "000;;*" still saves literals.
MaskParts splitMask(std::string_view editMask) {
  MaskParts p;
  std::size_t i = 0;
  for (; i < editMask.size(); ++i) {
    if (editMask[i] == '\\' && i + 1 < editMask.size()) {
      // An escaped pair is copied with its backslash: an escaped ';' must not end the mask, and
      // the later passes over the mask still need to see that the character is a literal.
      p.mask += editMask.substr(i, 2);
      ++i;
      continue;
    }
    if (editMask[i] == ';') break;
    p.mask += editMask[i];
  }
  if (i < editMask.size()) {
    ++i;
    if (i < editMask.size() && editMask[i] != ';') p.saveLiterals = editMask[i] != '0';
    const auto semi = editMask.find(';', i);
    if (semi != std::string_view::npos && semi + 1 < editMask.size()) p.blank = editMask[semi + 1];
  }
  return p;
}

/// Lays stored characters over the mask's input positions.
std::string formatMaskText(const MaskParts& p, const std::string& value) {
  // When literals are saved, the stored text already contains them, and laying it over the mask
  // would insert them twice.
  if (p.saveLiterals) return value;
  std::string out;
  std::size_t v = 0;
  for (std::size_t i = 0; i < p.mask.size(); ++i) {
    const char c = p.mask[i];
    if (c == '\\' && i + 1 < p.mask.size()) {
      out += p.mask[++i];
      continue;
    }
    if (c == '>' || c == '<' || c == '!') continue;
    if (isMaskInput(c)) {
      // Positions beyond the end of the value become spaces: "1234" under mask "000-00" gives
      // "123-4 ". Characters left over after the last input position are not shown.
      out += v < value.size() ? value[v++] : ' ';
      continue;
    }
    out += c;
  }
  return out;
}

/// Keeps only what the user typed at the input positions.
std::string stripMaskLiterals(const MaskParts& p, std::string_view text) {
  std::string literals;
  for (std::size_t i = 0; i < p.mask.size(); ++i) {
    const char c = p.mask[i];
    if (c == '\\' && i + 1 < p.mask.size()) {
      literals += p.mask[++i];
      continue;
    }
    if (c == '>' || c == '<' || c == '!' || isMaskInput(c)) continue;
    literals += c;
  }
  std::string out;
  // With mask "000-00" and blank '_', the text "123-4_" is reduced to "1234".
  for (char c : text)
    if (c != p.blank && literals.find(c) == std::string::npos) out += c;
  return Trim(out);
}

bool isFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

bool isIntType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

/// The same value of the same type (both null counts): assigning it changes nothing.
bool sameValue(const Variant& a, const Variant& b) {
  if (a.IsClear() || b.IsClear()) return a.IsClear() && b.IsClear();
  // The types must match as well, so replacing an integer by a float of the same amount counts as
  // a change.
  return a.Type() == b.Type() && a == b;
}

}  // namespace

// Converts a value to the variant type in which a field of type t is stored. ftCurrency is held as
// a float, while ftBCD is held as a Currency; ftUnknown takes the value as it comes.
Variant CoerceToField(const Variant& v, TFieldType t) {
  if (v.IsClear()) return Variant::Null();
  switch (t) {
    case TFieldType::ftUnknown: return v;
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: {
      std::string s = v.AsString();
      // Empty text is stored as null, the same rule Oracle applies, so "" and null do not become
      // two different states of a text field.
      if (s.empty()) return Variant::Null();
      return Variant(std::move(s));
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: return Variant(v.AsInteger());
    case TFieldType::ftLargeint: return Variant(v.AsInt64());
    case TFieldType::ftBoolean: return Variant(v.AsBoolean());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return Variant(v.AsFloat());
    case TFieldType::ftBCD: return Variant(v.AsCurrency());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return Variant::FromDate(v.AsDateTime());
  }
  return v;
}

const char* FieldTypeName(TFieldType t) {
  switch (t) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftLargeint: return "Largeint";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftBlob: return "Blob";
  }
  // Catches a value outside the listed cases. With no default label in the switch, compilers can
  // warn when an enumerator is missing above.
  return "Unknown";
}

// Clears presentation settings, handlers and the modified flag. Name, type, kind, size and slot
// stay, so the field keeps its place in the dataset.
void TDataSet::Impl::ResetField(TField& f) {
  f.DisplayLabel.clear();
  f.DisplayFormat.clear();
  f.EditFormat.clear();
  f.EditMask.clear();
  f.ReadOnly = false;
  f.Visible = true;
  f.Required = false;
  f.OnChange = nullptr;
  f.OnValidate = nullptr;
  f.OnGetText = nullptr;
  f.OnSetText = nullptr;
  f.m_modified = false;
}

// Finds the cell by a fixed order of tests. The probe is tested before the edit buffer, so another
// row can be read while the current one is being edited; a negative probe means no row is probed.
CellValue TDataSet::Impl::ReadOther(const TField& f) const {
  const auto slot = static_cast<std::size_t>(f.m_slot);
  if (f.Calculated()) {
    // The probed row has its own vector of calculated values, which leaves those of the current
    // row untouched. A slot beyond the vector yields an empty CellValue rather than an
    // out-of-range read.
    const std::vector<Variant>& values = probe < 0 ? calc : probeCalc;
    return slot < values.size() ? CellValue::Of(values[slot]) : CellValue();
  }
  if (state == TDataSetState::dsInactive) return CellValue();
  if (probe >= 0) return At(static_cast<std::size_t>(probe), f.m_slot);
  if (Editing()) return EditCell(slot);
  const std::int64_t r = CurrentRow();
  return r < 0 ? CellValue() : At(static_cast<std::size_t>(r), f.m_slot);
}

const char* TField::ClassName() const {
  switch (m_type) {
    case TFieldType::ftUnknown: return "TField";
    case TFieldType::ftString: return "TStringField";
    case TFieldType::ftSmallint: return "TSmallintField";
    case TFieldType::ftInteger: return "TIntegerField";
    case TFieldType::ftLargeint: return "TLargeintField";
    case TFieldType::ftBoolean: return "TBooleanField";
    case TFieldType::ftFloat: return "TFloatField";
    case TFieldType::ftCurrency: return "TCurrencyField";
    case TFieldType::ftBCD: return "TBCDField";
    case TFieldType::ftDate: return "TDateField";
    case TFieldType::ftTime: return "TTimeField";
    case TFieldType::ftDateTime: return "TDateTimeField";
    case TFieldType::ftMemo: return "TMemoField";
    case TFieldType::ftBlob: return "TBlobField";
  }
  return "TField";
}

// The field keeps a plain pointer to its dataset and its accessors dereference it, so the dataset
// must outlive the field.
TField::TField(TDataSet& owner, std::string name, TFieldType type, TFieldKind kind, int size)
    : m_dataSet(&owner), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size) {}

TField::~TField() = default;

Variant TField::Value() const { return m_dataSet->d->Read(*this).ToVariant(); }

bool TField::IsNull() const { return m_dataSet->d->Read(*this).IsClear(); }

void TField::SetValue(const Variant& v) { m_dataSet->d->SetFieldValue(*this, v, nullptr); }

// The single way into a field for all setters here. When coerced is given, it already has the
// field's type and is moved from instead of converting v. Both may refer to the same object, so v
// must not be read once take() has run.
void TDataSet::Impl::SetFieldValue(TField& f, const Variant& v, Variant* coerced) {
  TDataSet& ds = *f.m_dataSet;
  TDataSet::Impl& d = *this;
  const auto take = [&] { return coerced ? std::move(*coerced) : CoerceToField(v, f.m_type); };
  if (f.Calculated()) {
    // Calculated fields may be written while they are being computed or during an edit. They skip
    // OnValidate, the modified flags and FieldChanged, since they are not part of the stored
    // record.
    if (d.state != TDataSetState::dsCalcFields && !d.Editing())
      throw EDatabaseError(ds.Qualify("Dataset not in edit or insert mode"));
    const auto slot = static_cast<std::size_t>(f.m_slot);
    std::vector<Variant>& values = d.probe < 0 ? d.calc : d.probeCalc;
    if (slot < values.size()) values[slot] = take();
    return;
  }
  // Stored fields are closed to writes during the calculation state, even if an edit is in
  // progress.
  if (d.state == TDataSetState::dsCalcFields || !d.Editing())
    throw EDatabaseError(ds.Qualify("Dataset not in edit or insert mode"));
  d.CheckNotReading(ds);
  if (f.ReadOnly) throw EDatabaseError(ds.Qualify("Field '" + f.Caption() + "' cannot be modified"));
  // The conversion comes before the cell is touched, so a value that fails to convert leaves the
  // edit buffer as it was.
  Variant nv = take();
  Variant& cell = d.EditCellForWrite(static_cast<std::size_t>(f.m_slot));
  // Must be worked out here, because the moves below empty both nv and the old content of the
  // cell.
  const bool changes = !sameValue(cell, nv);
  if (f.OnValidate) {
    Variant prev = std::move(cell);
    cell = std::move(nv);
    // The new value is already in the buffer when OnValidate runs, so the handler can read it
    // through the field. If the handler throws, the guard puts the previous value back; Commit
    // cancels that. The slot is indexed again for the restore instead of relying on the cell
    // reference after foreign code has run.
    UndoGuard restore([&] { d.edit[static_cast<std::size_t>(f.m_slot)] = std::move(prev); });
    f.OnValidate(f);
    restore.Commit();
  } else {
    cell = std::move(nv);
  }
  // The events run for every assignment; only a new value marks the field and the record.
  if (changes) {
    f.m_modified = true;
    d.modified = true;
  }
  // Comes last, so whatever reacts to the change finds the value and both modified flags in place.
  // A rejected value never gets this far.
  d.FieldChanged(ds, f);
}

// The probe is tested before the insert state: a probed row has an old value even while a new
// record is being inserted, whereas the new record itself has none and gives null.
Variant TField::OldValue() const {
  const TDataSet::Impl& d = *m_dataSet->d;
  if (Calculated() || d.state == TDataSetState::dsInactive) return Variant::Null();
  if (d.probe >= 0) return d.OldAt(static_cast<std::size_t>(d.probe), m_slot).ToVariant();
  if (d.state == TDataSetState::dsInsert) return Variant::Null();
  const std::int64_t r = d.CurrentRow();
  return r < 0 ? Variant::Null() : d.OldAt(static_cast<std::size_t>(r), m_slot).ToVariant();
}

// Gives the field's entry in newRecord, and null outside insert mode, for calculated fields or
// when newRecord is too short to have the slot.
Variant TField::NewRecordValue() const {
  const TDataSet::Impl& d = *m_dataSet->d;
  const auto slot = static_cast<std::size_t>(m_slot);
  if (Calculated() || d.state != TDataSetState::dsInsert || slot >= d.newRecord.size()) return Variant::Null();
  return d.newRecord[slot];
}

std::string TField::AsString() const {
  const TDataSet::Impl& d = *m_dataSet->d;
  const std::int64_t row = d.BrowsedRow(*this);
  std::string_view text;
  // For a browsed row the text is taken straight from the store, without building a CellValue
  // first. Dates and times are kept out because they need DateToStr and TimeToStr below. A
  // negative row or a failed ReadText falls through to the general read.
  if (row >= 0 && m_type != TFieldType::ftDate && m_type != TFieldType::ftTime &&
      d.store.ReadText(static_cast<std::uint32_t>(row), m_slot, text))
    return std::string(text);
  const CellValue v = d.Read(*this);
  if (v.IsClear()) return {};
  if (m_type == TFieldType::ftDate) return DateToStr(v.AsDateTime());
  if (m_type == TFieldType::ftTime) return TimeToStr(v.AsDateTime());
  return v.AsString();
}

// Avoids a copy where it can. The result may point into the dataset's data or into scratch, so use
// it before either changes and keep scratch alive as long as the view.
std::string_view TField::AsStringView(std::string& scratch) const {
  const TDataSet::Impl& d = *m_dataSet->d;
  if (m_type != TFieldType::ftDate && m_type != TFieldType::ftTime) {
    const std::int64_t row = d.BrowsedRow(*this);
    std::string_view text;
    if (row >= 0 && d.store.ReadText(static_cast<std::uint32_t>(row), m_slot, text)) return text;
    const CellValue v = d.Read(*this);
    if (v.ReadsVariant()) {
      if (const std::string* held = v.HeldVariant()->StringIf()) return *held;
    } else if (v.Type() == VarType::String) {
      return v.TextValue();
    }
  }
  // Numbers, dates and other values without ready text are formatted into the caller's buffer;
  // null leaves it empty.
  scratch = AsString();
  return scratch;
}

std::int32_t TField::AsInteger() const {
  const CellValue v = m_dataSet->d->Read(*this);
  return v.IsClear() ? 0 : v.AsInteger();
}

std::int64_t TField::AsLargeInt() const {
  const CellValue v = m_dataSet->d->Read(*this);
  return v.IsClear() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
  const TDataSet::Impl& d = *m_dataSet->d;
  const std::int64_t row = d.BrowsedRow(*this);
  double x = 0;
  // Shortcut for a browsed row. When ReadNumber declines, the general read below handles the
  // value, including null.
  if (row >= 0 && d.store.ReadNumber(static_cast<std::uint32_t>(row), m_slot, x)) return x;
  const CellValue v = d.Read(*this);
  return v.IsClear() ? 0.0 : v.AsFloat();
}

Currency TField::AsCurrency() const {
  const CellValue v = m_dataSet->d->Read(*this);
  return v.IsClear() ? Currency() : v.AsCurrency();
}

TDateTime TField::AsDateTime() const {
  const TDataSet::Impl& d = *m_dataSet->d;
  const std::int64_t row = d.BrowsedRow(*this);
  double x = 0;
  // A TDateTime can be built from a double, so dates share the numeric shortcut of AsFloat.
  if (row >= 0 && d.store.ReadNumber(static_cast<std::uint32_t>(row), m_slot, x)) return x;
  const CellValue v = d.Read(*this);
  return v.IsClear() ? 0.0 : v.AsDateTime();
}

bool TField::AsBoolean() const {
  const CellValue v = m_dataSet->d->Read(*this);
  return v.IsClear() ? false : v.AsBoolean();
}

void TField::SetAsString(std::string_view v) {
  // Needed here because the direct path below skips CoerceToField, which would otherwise turn
  // empty text into null.
  if (v.empty()) {
    Clear();
    return;
  }
  Variant text(v);
  // A text field holds the text as it is: no copy to convert it.
  const bool asIs = m_type == TFieldType::ftString || m_type == TFieldType::ftMemo || m_type == TFieldType::ftBlob ||
                    m_type == TFieldType::ftUnknown;
  // For text types the same variant is passed as source and as ready value, and its string is
  // moved into the cell.
  m_dataSet->d->SetFieldValue(*this, text, asIs ? &text : nullptr);
}

// Gives the text for editing. OnGetText replaces all of the default handling, null included; its
// last argument is false here and true in DisplayText.
std::string TField::Text() const {
  std::string text;
  if (OnGetText) {
    OnGetText(const_cast<TField&>(*this), text, false);
    return text;
  }
  const CellValue v = m_dataSet->d->Read(*this);
  if (v.IsClear()) return {};
  // EditFormat applies to numeric types alone; dates and texts are edited as AsString gives them.
  if ((isFloatType(m_type) || isIntType(m_type)) && !EditFormat.empty())
    return FormatFloat(EditFormat, v.AsFloat());
  return AsString();
}

std::string TField::DisplayText() const {
  std::string text;
  if (OnGetText) {
    OnGetText(const_cast<TField&>(*this), text, true);
    return text;
  }
  // Placed before the null test, so an empty blob or memo also shows its placeholder.
  if (m_type == TFieldType::ftBlob) return "(BLOB)";
  if (m_type == TFieldType::ftMemo) return "(MEMO)";
  const CellValue v = m_dataSet->d->Read(*this);
  if (v.IsClear()) return {};
  switch (m_type) {
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return DisplayFormat.empty() ? AsString() : FormatFloat(DisplayFormat, v.AsFloat());
    case TFieldType::ftCurrency:
      if (!DisplayFormat.empty()) return FormatFloat(DisplayFormat, v.AsFloat());
      // With "$" as currency string and the usual English separators, 1234.5 is shown as "$
      // 1,234.50".
      return FormatSettings().CurrencyString + " " + FormatFloat("#,##0.00", v.AsFloat());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return DisplayFormat.empty() ? AsString() : FormatDateTime(DisplayFormat, v.AsDateTime());
    case TFieldType::ftString:
      // The mask takes effect only if its literals are not stored; otherwise formatMaskText hands
      // the value back unchanged.
      return EditMask.empty() ? v.AsString() : formatMaskText(splitMask(EditMask), v.AsString());
    case TFieldType::ftUnknown:
    case TFieldType::ftBoolean:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
      return AsString();
  }
  return AsString();
}

// Takes text typed by the user. An OnSetText handler takes over completely and has to assign the
// value itself, since nothing is stored after it returns.
void TField::SetText(std::string_view text) {
  if (OnSetText) {
    OnSetText(*this, std::string(text));
    return;
  }
  if (!EditMask.empty()) {
    const MaskParts p = splitMask(EditMask);
    // Literals are removed only when the mask does not save them; DisplayText puts them back from
    // the mask.
    if (!p.saveLiterals) {
      SetAsString(stripMaskLiterals(p, text));
      return;
    }
  }
  SetAsString(text);
}

}  // namespace platform::db
