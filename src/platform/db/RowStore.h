// RowStore.h - the dataset's compact store of rows (private to src/platform/db).
//
// A row is one record of its values laid out together, written once into
// chunks of memory that never move and found through an index of record
// addresses. Short texts are in the record; a text too long for it goes
// into the chunks beside it, so no value has an allocation of its own.
// Memory is given back only by Reset (a dataset's close): a row written
// anew leaves its old record where it was.
//
// A record of n values:
//
//   OFFSET  LEN  FIELD
//   0       n    kind of each value (CellKind)
//   n       2n   end of each value in the payload, u16 little-endian
//   3n      ...  payload: the values one after another
//
// Payload by kind:
//
//   Empty, Null         nothing
//   Integer, Int64      1, 2, 4 or 8 bytes, two's complement, little-endian
//   Currency            its count of ten-thousandths, as Int64
//   Double, Date        a whole number in 1, 2 or 4 bytes as Integer; else 8 bytes IEEE
//   Boolean             1 byte
//   String              the bytes, up to InlineLimit(n) of them
//   LongString          8 bytes: the address of {u64 size, bytes} in the chunks
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

/// A value read without a copy: a cell of the store, or a variant held elsewhere.
/// Valid while what it reads is (a store until Reset, a variant until it changes).
/// Its readers follow Variant's conversions exactly.
class CellValue {
 public:
  CellValue() = default;  ///< Null
  static CellValue Of(const Variant& v) {
    CellValue c;
    c.m_var = &v;
    c.m_type = v.Type();
    return c;
  }
  static CellValue Whole(VarType t, std::int64_t v) {
    CellValue c;
    c.m_type = t;
    c.m_int = v;
    return c;
  }
  static CellValue Real(VarType t, double v) {
    CellValue c;
    c.m_type = t;
    c.m_real = v;
    return c;
  }
  static CellValue Text(std::string_view s) {
    CellValue c;
    c.m_type = VarType::String;
    c.m_text = s.data();
    c.m_size = s.size();
    return c;
  }
  static CellValue Clear(VarType t) {
    CellValue c;
    c.m_type = t;
    return c;
  }

  VarType Type() const { return m_type; }
  /// Null or Empty.
  bool IsClear() const { return m_type <= VarType::Null; }
  /// Integer, Int64, Boolean (0 or 1) and Currency (raw): the whole value.
  std::int64_t WholeValue() const { return m_int; }
  /// Double and Date.
  double RealValue() const { return m_real; }
  /// String only, of the store (not ReadsVariant).
  std::string_view TextValue() const;
  /// Reads a variant held elsewhere.
  bool ReadsVariant() const { return m_var != nullptr; }

  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  Variant ToVariant() const;

 private:
  const Variant* m_var = nullptr;  ///< set: every reader asks the variant
  VarType m_type = VarType::Null;
  union {
    std::int64_t m_int = 0;
    double m_real;
  };
  const char* m_text = nullptr;
  std::size_t m_size = 0;
};

class RowStore {
 public:
  RowStore() = default;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
  ~RowStore();

  /// Empties the store (its memory goes back) for rows of `slots` values; no conversions.
  void Reset(int slots);
  /// Empties the store, keeping its slots and their types.
  void Clear();
  int Slots() const { return m_slots; }
  std::uint32_t Rows() const { return m_rows; }

  /// The type each slot's values take as they are put (Empty: as they come),
  /// and the field type that converts them (CoerceToField).
  void SetTypes(std::vector<VarType> native, std::vector<TFieldType> fields);
  /// Puts the values of a row one after another, Slots() of them, then EndRow.
  void BeginRow();
  /// A value the slot's type does not take is converted; kept as it is when it cannot be.
  void Put(const CellValue& v);
  void Put(const Variant& v) { Put(CellValue::Of(v)); }
  /// Appends the row; returns its index.
  std::uint32_t EndRow();
  /// The row becomes row `row` instead.
  void EndRow(std::uint32_t row);
  /// A row of the values given (Slots() of them).
  std::uint32_t AppendRow(const Variant* values);
  void ReplaceRow(std::uint32_t row, const Variant* values);

  CellValue Cell(std::uint32_t row, int slot) const {
    const std::uint8_t* rec = m_index[row >> kIndexShift][row & (kIndexRows - 1)];
    return Decode(rec, slot);
  }

 private:
  static constexpr unsigned kIndexShift = 10;
  static constexpr std::uint32_t kIndexRows = 1u << kIndexShift;

  CellValue Decode(const std::uint8_t* rec, int slot) const;
  void Encode(const CellValue& v);
  void PutWhole(std::uint8_t kind, std::int64_t v);
  void PutReal(std::uint8_t kind, double v);
  void PutBytes(std::uint8_t kind, const void* p, std::size_t n);
  const std::uint8_t* Finish();
  std::uint8_t* Allocate(std::size_t n);

  int m_slots = 0;
  std::uint32_t m_rows = 0;
  std::size_t m_inline = 0;  ///< longest text kept in a record
  std::vector<VarType> m_native;
  std::vector<TFieldType> m_fields;
  // the row being put
  int m_col = 0;
  std::vector<std::uint8_t> m_kinds;
  std::vector<std::uint16_t> m_ends;
  std::vector<std::uint8_t> m_payload;
  // memory
  std::vector<std::unique_ptr<const std::uint8_t*[]>> m_index;
  std::vector<std::unique_ptr<std::uint8_t[]>> m_chunks;
  std::uint8_t* m_free = nullptr;
  std::size_t m_left = 0;
  std::size_t m_nextChunk = 0;
};

}  // namespace platform::db
