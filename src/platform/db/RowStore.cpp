// RowStore.cpp - records of rows in chunks, and the values read from them.
//
// Implements the record layout of RowStore.h, the conversions a slot's type
// asks of a value as it is put (the common ones without a variant, the rest
// through CoerceToField), and CellValue's readers, which give what the
// variant of the same value would.
#include "platform/db/RowStore.h"

#include "platform/db/DataSet_p.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace platform::db {

namespace {

// Kinds share VarType's numbers; a text kept beside the record has one more.
constexpr std::uint8_t kind(VarType t) { return static_cast<std::uint8_t>(t); }
constexpr std::uint8_t kLongString = 9;

constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kLastChunk = std::size_t(1) << 20;

std::uint16_t load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::int64_t loadWhole(const std::uint8_t* p, std::size_t n) {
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

/// Bytes a whole number needs: 1, 2, 4 or 8.
std::size_t wholeWidth(std::int64_t v) {
  if (v >= INT8_MIN && v <= INT8_MAX) return 1;
  if (v >= INT16_MIN && v <= INT16_MAX) return 2;
  if (v >= INT32_MIN && v <= INT32_MAX) return 4;
  return 8;
}

}  // namespace

// ---- CellValue ------------------------------------------------------------------

std::string_view CellValue::TextValue() const {
  assert(!m_var && m_type == VarType::String && "not a text of the store");
  return {m_text, m_size};
}

std::string CellValue::AsString() const {
  if (m_var) return m_var->AsString();
  if (m_type == VarType::String) return std::string(m_text, m_size);
  return ToVariant().AsString();
}

std::int32_t CellValue::AsInteger() const {
  if (m_var) return m_var->AsInteger();
  if (m_type == VarType::Integer) return static_cast<std::int32_t>(m_int);
  return ToVariant().AsInteger();
}

std::int64_t CellValue::AsInt64() const {
  if (m_var) return m_var->AsInt64();
  if (m_type == VarType::Integer || m_type == VarType::Int64) return m_int;
  return ToVariant().AsInt64();
}

double CellValue::AsFloat() const {
  if (m_var) return m_var->AsFloat();
  switch (m_type) {
    case VarType::Integer:
    case VarType::Int64: return static_cast<double>(m_int);
    case VarType::Double:
    case VarType::Date: return m_real;
    case VarType::Empty:
    case VarType::Null:
    case VarType::Currency:
    case VarType::Boolean:
    case VarType::String: return ToVariant().AsFloat();
  }
  return ToVariant().AsFloat();
}

Currency CellValue::AsCurrency() const {
  if (m_var) return m_var->AsCurrency();
  if (m_type == VarType::Currency) return Currency::FromRaw(m_int);
  return ToVariant().AsCurrency();
}

TDateTime CellValue::AsDateTime() const {
  if (m_var) return m_var->AsDateTime();
  switch (m_type) {
    case VarType::Integer:
    case VarType::Int64: return static_cast<double>(m_int);
    case VarType::Double:
    case VarType::Date: return m_real;
    case VarType::Empty:
    case VarType::Null:
    case VarType::Currency:
    case VarType::Boolean:
    case VarType::String: return ToVariant().AsDateTime();
  }
  return ToVariant().AsDateTime();
}

bool CellValue::AsBoolean() const {
  if (m_var) return m_var->AsBoolean();
  if (m_type == VarType::Boolean) return m_int != 0;
  return ToVariant().AsBoolean();
}

Variant CellValue::ToVariant() const {
  if (m_var) return *m_var;
  switch (m_type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Variant::Null();
    case VarType::Integer: return Variant(static_cast<std::int32_t>(m_int));
    case VarType::Int64: return Variant(m_int);
    case VarType::Double: return Variant(m_real);
    case VarType::Currency: return Variant(Currency::FromRaw(m_int));
    case VarType::Boolean: return Variant(m_int != 0);
    case VarType::String: return Variant(std::string_view(m_text, m_size));
    case VarType::Date: return Variant::FromDate(m_real);
  }
  return Variant::Null();
}

// ---- RowStore -----------------------------------------------------------------------

RowStore::~RowStore() = default;

void RowStore::Reset(int slots) {
  assert(slots >= 0 && slots < 8192 && "too many values in a row");
  m_index.clear();
  m_chunks.clear();
  m_free = nullptr;
  m_left = 0;
  m_nextChunk = kFirstChunk;
  m_rows = 0;
  m_slots = slots;
  // n values of at most m_inline bytes fit the u16 ends.
  m_inline = slots > 0 ? std::min<std::size_t>(255, 65535 / static_cast<std::size_t>(slots)) : 255;
  m_native.clear();
  m_fields.clear();
  m_kinds.assign(static_cast<std::size_t>(slots), 0);
  m_ends.assign(static_cast<std::size_t>(slots), 0);
  m_payload.clear();
  m_col = 0;
}

void RowStore::Clear() {
  std::vector<VarType> native = std::move(m_native);
  std::vector<TFieldType> fields = std::move(m_fields);
  Reset(m_slots);
  m_native = std::move(native);
  m_fields = std::move(fields);
}

void RowStore::SetTypes(std::vector<VarType> native, std::vector<TFieldType> fields) {
  assert(native.size() == static_cast<std::size_t>(m_slots) && fields.size() == native.size() &&
         "a type per slot");
  m_native = std::move(native);
  m_fields = std::move(fields);
}

void RowStore::BeginRow() {
  m_col = 0;
  m_payload.clear();
}

void RowStore::PutWhole(std::uint8_t k, std::int64_t v) {
  const std::size_t n = wholeWidth(v);
  std::uint8_t bytes[8];
  std::memcpy(bytes, &v, 8);  // little-endian: the low bytes first
  PutBytes(k, bytes, n);
}

void RowStore::PutReal(std::uint8_t k, double v) {
  // A whole number takes the bytes it needs; -0 keeps its sign as a double.
  if (v == std::trunc(v) && std::fabs(v) < 2147483648.0 && !(v == 0 && std::signbit(v))) {
    const auto w = static_cast<std::int64_t>(v);
    std::uint8_t bytes[8];
    std::memcpy(bytes, &w, 8);
    PutBytes(k, bytes, wholeWidth(w));
    return;
  }
  PutBytes(k, &v, 8);
}

void RowStore::PutBytes(std::uint8_t k, const void* p, std::size_t n) {
  assert(m_col < m_slots && "more values than slots");
  const auto* b = static_cast<const std::uint8_t*>(p);
  m_payload.insert(m_payload.end(), b, b + n);
  m_kinds[static_cast<std::size_t>(m_col)] = k;
  m_ends[static_cast<std::size_t>(m_col)] = static_cast<std::uint16_t>(m_payload.size());
  ++m_col;
}

void RowStore::Encode(const CellValue& v) {
  const VarType t = v.Type();
  switch (t) {
    case VarType::Empty:
    case VarType::Null: PutBytes(kind(t), nullptr, 0); return;
    case VarType::Integer:
    case VarType::Int64: PutWhole(kind(t), v.AsInt64()); return;
    case VarType::Currency: PutWhole(kind(t), v.AsCurrency().Raw()); return;
    case VarType::Boolean: {
      const std::uint8_t b = v.AsBoolean() ? 1 : 0;
      PutBytes(kind(t), &b, 1);
      return;
    }
    case VarType::Double: PutReal(kind(t), v.AsFloat()); return;
    case VarType::Date: PutReal(kind(t), v.AsDateTime()); return;
    case VarType::String: {
      std::string copy;
      std::string_view s;
      if (v.ReadsVariant()) {
        copy = v.AsString();
        s = copy;
      } else {
        s = v.TextValue();
      }
      if (s.size() <= m_inline) {
        PutBytes(kind(t), s.data(), s.size());
        return;
      }
      // Beside the record: {u64 size, bytes}.
      std::uint8_t* at = Allocate(8 + s.size());
      const std::uint64_t size = s.size();
      std::memcpy(at, &size, 8);
      std::memcpy(at + 8, s.data(), s.size());
      PutBytes(kLongString, &at, sizeof at);
      return;
    }
  }
}

void RowStore::Put(const CellValue& v) {
  const VarType want = m_native.empty() ? VarType::Empty : m_native[static_cast<std::size_t>(m_col)];
  const VarType have = v.Type();
  if (have == want || have == VarType::Null || want == VarType::Empty) return Encode(v);
  if (have == VarType::Empty) return Encode(CellValue::Clear(VarType::Null));
  // What CoerceToField gives, without a variant: numbers as doubles or dates.
  const bool whole = have == VarType::Integer || have == VarType::Int64;
  if (whole && (want == VarType::Double || want == VarType::Date))
    return Encode(CellValue::Real(want, static_cast<double>(v.AsInt64())));
  if ((have == VarType::Double && want == VarType::Date) || (have == VarType::Date && want == VarType::Double))
    return Encode(CellValue::Real(want, v.AsFloat()));
  try {
    const Variant x = CoerceToField(v.ToVariant(), m_fields[static_cast<std::size_t>(m_col)]);
    return Encode(CellValue::Of(x));
  } catch (const std::exception&) {
    // A value its field cannot hold stays as it came; reading it says why.
    return Encode(v);
  }
}

std::uint8_t* RowStore::Allocate(std::size_t n) {
  if (n > kLastChunk / 4) {
    // Large: a chunk of its own, the current one goes on.
    m_chunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(n));
    return m_chunks.back().get();
  }
  if (n > m_left) {
    const std::size_t size = std::max(m_nextChunk, n);
    m_chunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
    m_free = m_chunks.back().get();
    m_left = size;
    m_nextChunk = std::min(m_nextChunk * 2, kLastChunk);
  }
  std::uint8_t* at = m_free;
  m_free += n;
  m_left -= n;
  return at;
}

const std::uint8_t* RowStore::Finish() {
  assert(m_col == m_slots && "a row needs a value per slot");
  const auto n = static_cast<std::size_t>(m_slots);
  std::uint8_t* rec = Allocate(3 * n + m_payload.size());
  std::memcpy(rec, m_kinds.data(), n);
  std::memcpy(rec + n, m_ends.data(), 2 * n);
  if (!m_payload.empty()) std::memcpy(rec + 3 * n, m_payload.data(), m_payload.size());
  m_col = 0;
  m_payload.clear();
  return rec;
}

std::uint32_t RowStore::EndRow() {
  const std::uint8_t* rec = Finish();
  if ((m_rows & (kIndexRows - 1)) == 0) m_index.push_back(std::make_unique_for_overwrite<const std::uint8_t*[]>(kIndexRows));
  m_index.back()[m_rows & (kIndexRows - 1)] = rec;
  return m_rows++;
}

void RowStore::EndRow(std::uint32_t row) {
  assert(row < m_rows && "row out of range");
  m_index[row >> kIndexShift][row & (kIndexRows - 1)] = Finish();
}

std::uint32_t RowStore::AppendRow(const Variant* values) {
  BeginRow();
  for (int i = 0; i < m_slots; ++i) Put(values[i]);
  return EndRow();
}

void RowStore::ReplaceRow(std::uint32_t row, const Variant* values) {
  BeginRow();
  for (int i = 0; i < m_slots; ++i) Put(values[i]);
  EndRow(row);
}

CellValue RowStore::Decode(const std::uint8_t* rec, int slot) const {
  const auto n = static_cast<std::size_t>(m_slots);
  const auto s = static_cast<std::size_t>(slot);
  const std::uint8_t k = rec[s];
  const std::size_t start = s == 0 ? 0 : load16(rec + n + 2 * (s - 1));
  const std::size_t len = load16(rec + n + 2 * s) - start;
  const std::uint8_t* p = rec + 3 * n + start;
  switch (k) {
    case kind(VarType::Empty): return CellValue::Clear(VarType::Empty);
    case kind(VarType::Null): return CellValue::Clear(VarType::Null);
    case kind(VarType::Integer):
    case kind(VarType::Int64):
    case kind(VarType::Currency): return CellValue::Whole(static_cast<VarType>(k), loadWhole(p, len));
    case kind(VarType::Boolean): return CellValue::Whole(VarType::Boolean, p[0]);
    case kind(VarType::Double):
    case kind(VarType::Date): {
      double d;
      if (len == 8)
        std::memcpy(&d, p, 8);
      else
        d = static_cast<double>(loadWhole(p, len));
      return CellValue::Real(static_cast<VarType>(k), d);
    }
    case kind(VarType::String): return CellValue::Text({reinterpret_cast<const char*>(p), len});
    case kLongString: {
      const std::uint8_t* at;
      std::memcpy(&at, p, sizeof at);
      std::uint64_t size;
      std::memcpy(&size, at, 8);
      return CellValue::Text({reinterpret_cast<const char*>(at + 8), static_cast<std::size_t>(size)});
    }
    default: break;
  }
  assert(false && "unknown kind in a record");
  return {};
}

}  // namespace platform::db
