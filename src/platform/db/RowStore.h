// RowStore.h - the dataset's compact store of rows (private to src/platform/db).
//
// A row is one record of its values laid out together, written once into
// chunks of memory that never move and found through an index of record
// addresses. Short texts are in the record; a text too long for it goes
// into the chunks beside it, so no value has an allocation of its own.
// Memory is given back only by Reset (a dataset's close): a row written
// anew leaves its old record where it was.
//
// A record has one of two layouts. The general one, for any values:
//
//   OFFSET  LEN  FIELD
//   0       n    kind of each value (VarType's number; 9 for a text beside the record)
//   n       2n   end of each value in the payload, u16
//   3n      ...  payload: the values one after another
//
//   Empty, Null         nothing
//   Integer, Int64      1, 2, 4 or 8 bytes, two's complement, little-endian
//   Currency            its count of ten-thousandths, as Int64
//   Double, Date        a whole number in 1, 2 or 4 bytes as Integer; else 8 bytes IEEE
//   Boolean             1 byte
//   String              the bytes, up to m_inline of them
//   long String (9)     8 bytes: the address of {u64 size, bytes} in the chunks
//
// The shaped one, for a row of a result whose slots all hold numbers
// (Double or Date) or texts (String), each value Null or of its slot's
// type: what a query's rows mostly are, read and written with no per-value
// kind or end.
//
//   OFFSET  LEN   FIELD
//   0       1     0xFF, the mark of this layout
//   1       B     one bit a slot, set when Null (B = (n + 7) / 8)
//   1+B     ...   each number slot's value, in slot order: 8 bytes IEEE, or 4
//                 bytes two's complement for a slot whose rows first put held
//                 whole numbers only (a row with another value takes the
//                 general layout)
//   ...     2t    end of each text slot's bytes, u16 from the first text (t of them)
//   ...     ...   the texts, at most kShapedText bytes in all
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::oracle {
struct RawValue;
}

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
  std::string_view TextValue() const { return {m_text, m_size}; }
  /// Reads a variant held elsewhere.
  bool ReadsVariant() const { return m_var != nullptr; }
  /// That variant (ReadsVariant only).
  const platform::Variant* HeldVariant() const { return m_var; }

  std::string AsString() const {
    if (!m_var && m_type == VarType::String) return std::string(m_text, m_size);
    return SlowString();
  }
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsFloat() const {
    if (!m_var) {
      if (m_type == VarType::Double || m_type == VarType::Date) return m_real;
      if (m_type == VarType::Integer || m_type == VarType::Int64) return static_cast<double>(m_int);
    }
    return SlowFloat();
  }
  Currency AsCurrency() const;
  TDateTime AsDateTime() const {
    if (!m_var && (m_type == VarType::Date || m_type == VarType::Double)) return m_real;
    return SlowDateTime();
  }
  bool AsBoolean() const;
  Variant ToVariant() const;

 private:
  std::string SlowString() const;
  double SlowFloat() const;
  TDateTime SlowDateTime() const;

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
  class RowWriter;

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

  /// The field type of each slot, which converts its values as they are put
  /// (CoerceToField; ftUnknown: as they come). A number slot keeps whole
  /// numbers in 4 bytes when the rows so far hold only such, or, in a store of
  /// no rows, when `whole` (one flag a slot, if given) says so.
  void SetTypes(const std::vector<TFieldType>& fields, const std::uint8_t* whole = nullptr);
  /// The type a field type's values take in its slot.
  static VarType NativeType(TFieldType t);
  /// The type slot's values take.
  VarType SlotType(int slot) const { return m_native[static_cast<std::size_t>(slot)]; }

  /// Starts a row, written in place: Slots() values, then Append or Replace.
  /// Nothing else may be written to the store meanwhile.
  RowWriter BeginRow();

  /// Whether rows can take the shaped layout (every slot a number or a text).
  bool Shaped() const { return m_shaped; }

  /// How the values a query reads of a column reach its slot (after SetTypes).
  enum class Plan : std::uint8_t {
    Number,  ///< a slot of Double or Date: whole numbers and doubles as they come
    Text,    ///< a String slot of no date column: texts as they come
    Other,   ///< through the session's conversions (RowWriter)
  };
  /// The plan of each slot's column (Slots() of them) for AppendRaw, until
  /// the store is reset or its types change.
  void SetPlans(const Plan* plans);
  /// Appends a row of engine values, when each is Null or of its column's
  /// plan; false (nothing written) when one needs a RowWriter, or no plans are set.
  bool AppendRaw(const oracle::RawValue* row);
  /// A row of the values given (Slots() of them).
  std::uint32_t AppendRow(const Variant* values);
  void ReplaceRow(std::uint32_t row, const Variant* values);

  [[gnu::always_inline]] CellValue Cell(std::uint32_t row, int slot) const {
    const std::uint8_t* rec = Record(row);
    if (rec[0] == kShapedMark) return ShapedCell(rec, slot);
    const auto n = static_cast<std::size_t>(m_slots);
    const auto s = static_cast<std::size_t>(slot);
    const std::uint8_t k = rec[s];
    const std::size_t start = s == 0 ? 0 : load16(rec + n + 2 * (s - 1));
    const std::size_t len = load16(rec + n + 2 * s) - start;
    const std::uint8_t* p = rec + 3 * n + start;
    switch (k) {
      case static_cast<std::uint8_t>(VarType::Double):
      case static_cast<std::uint8_t>(VarType::Date): {
        double d;
        if (len == 8)
          std::memcpy(&d, p, 8);
        else
          d = static_cast<double>(loadWhole(p, len));
        return CellValue::Real(static_cast<VarType>(k), d);
      }
      case static_cast<std::uint8_t>(VarType::String):
        return CellValue::Text({reinterpret_cast<const char*>(p), len});
      case static_cast<std::uint8_t>(VarType::Integer):
      case static_cast<std::uint8_t>(VarType::Int64):
      case static_cast<std::uint8_t>(VarType::Currency):
        return CellValue::Whole(static_cast<VarType>(k), loadWhole(p, len));
      default:
        return DecodeOther(k, p);
    }
  }

  /// Row's record; the last one found is kept, as a row's fields are read one after another.
  const std::uint8_t* Record(std::uint32_t row) const {
    if (row != m_lastRow) {
      m_lastRec = m_index[row >> kIndexShift][row & (kIndexRows - 1)];
      m_lastRow = row;
    }
    return m_lastRec;
  }
  /// A number of slot (Double, Date, Integer or Int64) as AsFloat reads it; false for any other kind.
  [[gnu::always_inline]] bool ReadNumber(std::uint32_t row, int slot, double& out) const {
    const std::uint8_t* rec = Record(row);
    const auto s = static_cast<std::size_t>(slot);
    if (rec[0] == kShapedMark) {
      const Shape& sh = m_shape[s];
      if (!sh.number || (rec[1 + (s >> 3)] >> (s & 7)) & 1) return false;
      out = shapedNumber(rec, sh);
      return true;
    }
    const auto n = static_cast<std::size_t>(m_slots);
    const unsigned k = rec[s];
    constexpr unsigned kReal = (1u << unsigned(VarType::Double)) | (1u << unsigned(VarType::Date));
    constexpr unsigned kWhole = (1u << unsigned(VarType::Integer)) | (1u << unsigned(VarType::Int64));
    if (((1u << k) & (kReal | kWhole)) == 0) return false;
    const std::size_t start = s == 0 ? 0 : load16(rec + n + 2 * (s - 1));
    const std::size_t len = load16(rec + n + 2 * s) - start;
    const std::uint8_t* p = rec + 3 * n + start;
    if (len == 8 && ((1u << k) & kReal))
      std::memcpy(&out, p, 8);
    else
      out = static_cast<double>(loadWhole(p, len));
    return true;
  }
  /// A text of slot in place; false for any other kind.
  [[gnu::always_inline]] bool ReadText(std::uint32_t row, int slot, std::string_view& out) const {
    const std::uint8_t* rec = Record(row);
    const auto s = static_cast<std::size_t>(slot);
    if (rec[0] == kShapedMark) {
      const Shape& sh = m_shape[s];
      if (sh.number || (rec[1 + (s >> 3)] >> (s & 7)) & 1) return false;
      out = ShapedText(rec, sh);
      return true;
    }
    const CellValue v = Cell(row, slot);
    if (v.Type() != VarType::String) return false;
    out = v.TextValue();
    return true;
  }

  /// One row being written. Each value goes to the next slot; one of a type
  /// the slot does not take is converted (kept as it is when it cannot be).
  class RowWriter {
   public:
    void Null() { Advance(static_cast<std::uint8_t>(VarType::Null), 0); }
    void Whole(VarType t, std::int64_t v) {
      const VarType want = m_native[m_col];
      if (t == want || want == VarType::Empty) return WholeBytes(t, v);
      // A whole number into a number or date slot: what CoerceToField gives.
      if ((t == VarType::Integer || t == VarType::Int64) && (want == VarType::Double || want == VarType::Date))
        return RealBytes(want, static_cast<double>(v));
      m_store.Convert(*this, CellValue::Whole(t, v));
    }
    void Real(VarType t, double v) {
      const VarType want = m_native[m_col];
      if (t == want || want == VarType::Empty) return RealBytes(t, v);
      m_store.Convert(*this, CellValue::Real(t, v));
    }
    void Text(std::string_view s) {
      const VarType want = m_native[m_col];
      if (want != VarType::String && want != VarType::Empty) return m_store.Convert(*this, CellValue::Text(s));
      TextBytes(s);
    }
    void Put(const CellValue& v) {
      const VarType have = v.Type();
      const VarType want = m_native[m_col];
      if (have == want || have == VarType::Null || want == VarType::Empty) return Encode(v);
      m_store.Convert(*this, v);
    }
    void Put(const Variant& v) { Put(CellValue::Of(v)); }
    // Values of the slot's own type (SlotType), unchecked: a whole number or
    // a double as a Double or Date; a text as a String.
    void WholeAs(VarType kind, std::int64_t v) {
      if (v >= INT32_MIN && v <= INT32_MAX) return WholeBytes(kind, v);
      RealBytes(kind, static_cast<double>(v));
    }
    void RealAs(VarType kind, double v) { RealBytes(kind, v); }
    void TextAs(std::string_view s) { TextBytes(s); }
    /// Ends the row, appended; returns its index.
    std::uint32_t Append() { return m_store.Commit(*this, kNoRow); }
    /// Ends the row, which becomes row `row` instead.
    void Replace(std::uint32_t row) { m_store.Commit(*this, row); }

   private:
    friend class RowStore;
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
    RowWriter(RowStore& store, std::uint8_t* rec)
        : m_store(store), m_rec(rec), m_payload(rec + 3 * static_cast<std::size_t>(store.m_slots)),
          m_out(m_payload), m_native(store.m_native.data()), m_slots(static_cast<std::size_t>(store.m_slots)) {}

    /// Without conversion.
    void Encode(const CellValue& v);
    /// Little-endian host: the low bytes of a number are its first ones. The
    /// room kept for a row has 8 bytes to spare, so a number is written whole.
    void WholeBytes(VarType t, std::int64_t v) {
      std::memcpy(m_out, &v, 8);
      Advance(static_cast<std::uint8_t>(t), wholeWidth(v));
    }
    void RealBytes(VarType t, double v) {
      // A whole number takes the bytes it needs; -0 keeps its sign as a double.
      if (v > -2147483648.0 && v < 2147483648.0 && v == static_cast<double>(static_cast<std::int32_t>(v)) &&
          !(v == 0 && std::signbit(v)))
        return WholeBytes(t, static_cast<std::int32_t>(v));
      std::memcpy(m_out, &v, 8);
      Advance(static_cast<std::uint8_t>(t), 8);
    }
    void TextBytes(std::string_view s) {
      if (s.size() > m_store.m_inline) return m_store.LongText(*this, s);
      copyShort(m_out, s.data(), s.size());
      Advance(static_cast<std::uint8_t>(VarType::String), s.size());
    }
    void Advance(std::uint8_t kind, std::size_t n) {
      m_out += n;
      m_rec[m_col] = kind;
      const auto end = static_cast<std::uint16_t>(m_out - m_payload);
      std::memcpy(m_rec + m_slots + 2 * m_col, &end, 2);
      ++m_col;
    }

    RowStore& m_store;
    std::uint8_t* m_rec;      ///< kinds, then ends, then the payload
    std::uint8_t* m_payload;
    std::uint8_t* m_out;      ///< the next payload byte
    const VarType* m_native;
    std::size_t m_slots;
    std::size_t m_col = 0;
  };

 private:
  static constexpr unsigned kIndexShift = 10;
  static constexpr std::uint32_t kIndexRows = 1u << kIndexShift;
  /// Kinds are VarType's numbers, and one more for a text beside its record.
  static constexpr std::uint8_t kLongString = 9;
  static constexpr std::uint8_t kShapedMark = 0xFF;
  /// Most text bytes a shaped row holds; a row with more takes the general layout.
  static constexpr std::size_t kShapedText = 4096;

  /// Where a slot's value is in a shaped record.
  struct Shape {
    bool number = false;  ///< a number (at: offset of its value); else a text
    bool whole = false;   ///< a number held in 4 bytes as a whole number
    VarType kind = VarType::Null;
    std::uint16_t at = 0;  ///< number: offset; text: offset of its end
  };
  static double shapedNumber(const std::uint8_t* rec, const Shape& sh) {
    if (sh.whole) {
      std::int32_t w;
      std::memcpy(&w, rec + sh.at, 4);
      return w;
    }
    double d;
    std::memcpy(&d, rec + sh.at, 8);
    return d;
  }
  CellValue ShapedCell(const std::uint8_t* rec, int slot) const {
    const auto s = static_cast<std::size_t>(slot);
    if ((rec[1 + (s >> 3)] >> (s & 7)) & 1) return CellValue::Clear(VarType::Null);
    const Shape& sh = m_shape[s];
    if (sh.number) return CellValue::Real(sh.kind, shapedNumber(rec, sh));
    const std::string_view t = ShapedText(rec, sh);
    return CellValue::Text(t);
  }
  std::string_view ShapedText(const std::uint8_t* rec, const Shape& sh) const {
    const std::size_t start = sh.at == m_textEnds ? 0 : load16(rec + sh.at - 2);
    const std::size_t end = load16(rec + sh.at);
    return {reinterpret_cast<const char*>(rec + m_texts + start), end - start};
  }

  static std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static std::int64_t loadWhole(const std::uint8_t* p, std::size_t n) {
    switch (n) {
      case 1: return static_cast<std::int8_t>(p[0]);
      case 2: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case 4: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      default: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return v;
      }
    }
  }
  /// memcpy, with the short copies done in place (two overlapping moves, nothing read past the end).
  static void copyShort(std::uint8_t* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(from[i]);
    } else {
      std::memcpy(to, from, n);
    }
  }
  /// A double that 4 bytes hold exactly as a whole number (-0 is not one).
  static bool fitsWhole(double v) {
    return v > -2147483648.0 && v < 2147483648.0 && v == static_cast<double>(static_cast<std::int32_t>(v)) &&
           !(v == 0 && std::signbit(v));
  }
  /// Bytes a whole number needs: 1, 2, 4 or 8.
  static std::size_t wholeWidth(std::int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) return 1;
    if (v >= INT16_MIN && v <= INT16_MAX) return 2;
    if (v >= INT32_MIN && v <= INT32_MAX) return 4;
    return 8;
  }

  CellValue DecodeOther(std::uint8_t kind, const std::uint8_t* p) const;
  void Convert(RowWriter& w, const CellValue& v);
  void LongText(RowWriter& w, std::string_view s);
  std::uint32_t Commit(RowWriter& w, std::uint32_t row);
  /// A new chunk of at least n bytes for records (texts: false).
  std::uint8_t* NewChunk(std::size_t n, bool records);

  int m_slots = 0;
  std::uint32_t m_rows = 0;
  std::size_t m_inline = 0;  ///< longest text kept in a record
  std::size_t m_maxRecord = 0;  ///< room a row is written in
  std::vector<VarType> m_native;
  std::vector<TFieldType> m_fields;
  // the shaped layout (SetTypes)
  bool m_shaped = false;
  std::vector<Shape> m_shape;
  /// What AppendRaw does with a slot's value: its shape and its column's plan in one.
  enum class RawOp : std::uint8_t {
    Whole,       ///< a number slot of 4-byte whole numbers
    Real,        ///< a number slot of 8-byte doubles
    Text,        ///< a text slot
    NullNumber,  ///< a number slot taking Null only (its plan is not Number)
    NullText,    ///< a text slot taking Null only
  };
  struct RawSlot {
    RawOp op;
    std::uint16_t at;  ///< Shape::at
  };
  std::vector<RawSlot> m_raw;  ///< SetPlans
  bool m_rawReady = false;     ///< m_raw is the steps of these types and plans: AppendRaw takes rows
  std::vector<Plan> m_rawPlans;  ///< the plans m_raw was made for, with the shape as it is
  // what the shape was made for, when a store of no rows was given its flags
  bool m_shapeKnown = false;
  bool m_shapeShaped = false;
  std::vector<TFieldType> m_shapeFields;
  std::vector<std::uint8_t> m_shapeWhole;
  std::size_t m_textEnds = 0;  ///< offset of the first text end
  std::size_t m_texts = 0;     ///< offset of the first text
  // memory: records and texts in chunks of their own, each a bump allocator
  std::vector<std::unique_ptr<const std::uint8_t*[]>> m_index;
  /// A chunk: large ones are mapped with their pages made at once (cheaper
  /// than taking each page on its first touch) and given back on Reset to a
  /// bounded pool the next store takes them from.
  struct ChunkFree {
    std::size_t mapped = 0;  ///< bytes mapped; 0 for one of new[]
    void operator()(std::uint8_t* p) const;
  };
  using Chunk = std::unique_ptr<std::uint8_t[], ChunkFree>;
  static Chunk Allocate(std::size_t n);
  std::vector<Chunk> m_chunks;
  /// The first chunk of a result gone, kept for the next one's records (Reset).
  Chunk m_spare{nullptr, ChunkFree{}};
  std::size_t m_spareSize = 0;
  std::size_t m_firstChunk = 0;  ///< size of m_chunks' first; 0: not to be kept
  mutable std::uint32_t m_lastRow = 0xFFFFFFFFu;
  mutable const std::uint8_t* m_lastRec = nullptr;
  std::uint8_t* m_free = nullptr;
  std::size_t m_left = 0;
  std::uint8_t* m_textFree = nullptr;
  std::size_t m_textLeft = 0;
  std::size_t m_nextChunk = 0;
};

}  // namespace platform::db
