// RowStore.cpp - records of rows in chunks, and the values read from them.
//
// Implements the record layout of RowStore.h, the conversions a slot's type
// asks of a value as it is put (the common ones without a variant, the rest
// through CoerceToField), and CellValue's readers, which give what the
// variant of the same value would.
#include "platform/db/RowStore.h"

#include "platform/db/DataSet_p.h"
#include "platform/oracle/Session.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace platform::db {

namespace {

constexpr std::size_t kFirstChunk = 4096;
/// Most a store keeps of its first chunk for its next result.
constexpr std::size_t kSpareChunk = std::size_t(32) << 10;
constexpr std::size_t kLastChunk = std::size_t(1) << 20;

}  // namespace

// ---- CellValue ------------------------------------------------------------------

std::string CellValue::SlowString() const {
  if (m_var) return m_var->AsString();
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

// Reached for a variant, or a kind the inline readers leave to the variant's rules.
double CellValue::SlowFloat() const { return m_var ? m_var->AsFloat() : ToVariant().AsFloat(); }

Currency CellValue::AsCurrency() const {
  if (m_var) return m_var->AsCurrency();
  if (m_type == VarType::Currency) return Currency::FromRaw(m_int);
  return ToVariant().AsCurrency();
}

TDateTime CellValue::SlowDateTime() const { return m_var ? m_var->AsDateTime() : ToVariant().AsDateTime(); }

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

namespace {

constexpr std::size_t kMapped = std::size_t(256) << 10;

/// Mapped chunks a closed store gave back, kept for the next store to write
/// into: its pages already made, so an open that follows a close neither
/// maps, zeroes nor unmaps them. Bounded; a chunk over the bound is unmapped.
class ChunkPool {
 public:
  static constexpr std::size_t kKeep = std::size_t(128) << 20;

  /// Never destroyed: a store freed at exit may still give its chunks back.
  static ChunkPool& Instance() {
    static ChunkPool* const pool = new ChunkPool;
    return *pool;
  }
  /// A kept chunk of exactly n bytes, or nullptr.
  void* Take(std::size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = m_kept.size(); i-- > 0;)
      if (m_kept[i].size == n) {
        void* p = m_kept[i].at;
        m_kept[i] = m_kept.back();
        m_kept.pop_back();
        m_bytes -= n;
        return p;
      }
    return nullptr;
  }
  /// Only chunks of the sizes stores grow by are kept: another size (a long
  /// text's own) would seldom be asked for again.
  void Give(void* p, std::size_t n) {
    if (n <= kLastChunk) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_bytes + n <= kKeep) {
        m_kept.push_back({p, n});
        m_bytes += n;
        return;
      }
    }
    munmap(p, n);
  }

 private:
  ChunkPool() = default;
  struct Kept {
    void* at;
    std::size_t size;
  };
  std::mutex m_mutex;
  std::vector<Kept> m_kept;
  std::size_t m_bytes = 0;
};

}  // namespace

void RowStore::ChunkFree::operator()(std::uint8_t* p) const {
  if (mapped)
    ChunkPool::Instance().Give(p, mapped);
  else
    delete[] p;
}

RowStore::Chunk RowStore::Allocate(std::size_t n) {
  if (n >= kMapped) {
    if (void* kept = ChunkPool::Instance().Take(n)) return Chunk(static_cast<std::uint8_t*>(kept), ChunkFree{n});
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p != MAP_FAILED) return Chunk(static_cast<std::uint8_t*>(p), ChunkFree{n});
  }
  return Chunk(new std::uint8_t[n], ChunkFree{0});
}

void RowStore::Reset(int slots) {
  assert(slots >= 0 && slots < 8192 && "too many values in a row");
  // The first block of the index and the first chunk of records serve the
  // next result: most results are a few rows.
  if (m_index.size() > 1) m_index.resize(1);
  if (!m_chunks.empty() && m_firstChunk > m_spareSize && m_firstChunk <= kSpareChunk) {
    m_spare = std::move(m_chunks.front());
    m_spareSize = m_firstChunk;
  }
  m_chunks.clear();
  m_lastRow = 0xFFFFFFFFu;
  m_lastRec = nullptr;
  m_free = m_textFree = nullptr;
  m_left = m_textLeft = 0;
  m_nextChunk = kFirstChunk;
  m_rows = 0;
  m_slots = slots;
  const auto n = static_cast<std::size_t>(slots);
  // n values of at most m_inline bytes fit the u16 ends.
  m_inline = n > 0 ? std::min<std::size_t>(255, 65535 / n) : 255;
  m_maxRecord = 3 * n + n * std::max<std::size_t>(m_inline, 8) + 8;
  m_native.assign(n, VarType::Empty);
  m_fields.assign(n, TFieldType::ftUnknown);
  // The shape and the encoder's steps stay, for SetTypes and SetPlans to take again.
  m_shaped = false;
  m_rawReady = false;
}

void RowStore::Clear() {
  const std::vector<TFieldType> fields = m_fields;
  Reset(m_slots);
  SetTypes(fields);
}

VarType RowStore::NativeType(TFieldType t) {
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: return VarType::String;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return VarType::Double;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return VarType::Date;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: return VarType::Integer;
    case TFieldType::ftLargeint: return VarType::Int64;
    case TFieldType::ftBoolean: return VarType::Boolean;
    case TFieldType::ftBCD: return VarType::Currency;
    case TFieldType::ftUnknown: return VarType::Empty;
  }
  return VarType::Empty;
}

void RowStore::SetTypes(const std::vector<TFieldType>& fields, const std::uint8_t* whole) {
  assert(fields.size() == static_cast<std::size_t>(m_slots) && "a type per slot");
  m_fields = fields;
  m_native.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) m_native[i] = NativeType(fields[i]);
  m_rawReady = false;
  const std::size_t n = m_native.size();
  // A query opened again: the shape of the types and flags it had the last time.
  if (m_rows == 0 && whole && m_shapeKnown && fields == m_shapeFields &&
      std::equal(whole, whole + n, m_shapeWhole.begin())) {
    m_shaped = m_shapeShaped;
    if (m_shaped) m_maxRecord = std::max(m_maxRecord, m_texts + kShapedText + 8);
    return;
  }
  m_shapeKnown = m_rows == 0 && whole;
  if (m_shapeKnown) {
    m_shapeFields = fields;
    m_shapeWhole.assign(whole, whole + n);
  }
  m_rawPlans.clear();
  // The shaped layout: every slot a number or a text.
  m_shape.assign(n, Shape{});
  m_shaped = n > 0;
  std::size_t numbers = 0, texts = 0;
  for (VarType t : m_native) {
    if (t == VarType::Double || t == VarType::Date)
      ++numbers;
    else if (t == VarType::String)
      ++texts;
    else
      m_shaped = false;
  }
  m_shapeShaped = m_shaped;
  if (!m_shaped) return;
  // A number slot whose rows so far hold whole numbers only keeps them in 4 bytes.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Shape& sh = m_shape[i];
    sh.kind = m_native[i];
    sh.number = sh.kind != VarType::String;
    if (!sh.number) continue;
    if (m_rows == 0 && whole) {
      sh.whole = whole[i] != 0;
      bytes += sh.whole ? 4 : 8;
      continue;
    }
    sh.whole = m_rows > 0;
    for (std::uint32_t r = 0; r < m_rows && sh.whole; ++r) {
      const CellValue v = Cell(r, static_cast<int>(i));
      const VarType t = v.Type();
      if (t == VarType::Null) continue;
      const bool numeric = t == VarType::Integer || t == VarType::Int64 || t == VarType::Double || t == VarType::Date;
      sh.whole = numeric && fitsWhole(v.AsFloat());
    }
    bytes += sh.whole ? 4 : 8;
  }
  std::size_t num = 1 + (n + 7) / 8;
  m_textEnds = num + bytes;
  m_texts = m_textEnds + 2 * texts;
  std::size_t end = m_textEnds;
  for (std::size_t i = 0; i < n; ++i) {
    Shape& sh = m_shape[i];
    if (sh.number) {
      sh.at = static_cast<std::uint16_t>(num);
      num += sh.whole ? 4 : 8;
    } else {
      sh.at = static_cast<std::uint16_t>(end);
      end += 2;
    }
  }
  m_maxRecord = std::max(m_maxRecord, m_texts + kShapedText + 8);
}

std::uint8_t* RowStore::NewChunk(std::size_t n, bool records) {
  std::size_t size = std::max(m_nextChunk, n);
  const bool first = m_chunks.empty();
  if (first && records && m_spare && m_spareSize >= size) {
    size = m_spareSize;
    m_chunks.push_back(std::move(m_spare));
    m_spareSize = 0;
  } else {
    m_chunks.push_back(Allocate(size));
  }
  if (first) m_firstChunk = size;
  m_nextChunk = std::min(m_nextChunk * 2, kLastChunk);
  std::uint8_t* at = m_chunks.back().get();
  if (records) {
    m_free = at;
    m_left = size;
  } else {
    m_textFree = at;
    m_textLeft = size;
  }
  return at;
}

RowStore::RowWriter RowStore::BeginRow() {
  if (m_left < m_maxRecord) NewChunk(2 * m_maxRecord, true);
  return RowWriter(*this, m_free);
}

std::uint32_t RowStore::Commit(RowWriter& w, std::uint32_t row) {
  assert(w.m_col == w.m_slots && "a row needs a value per slot");
  const std::uint8_t* rec = w.m_rec;
  const auto used = static_cast<std::size_t>(w.m_out - w.m_rec);
  assert(rec == m_free && used + 8 <= m_maxRecord && "one row at a time");
  m_free += used;
  m_left -= used;
  if (row != RowWriter::kNoRow) {
    assert(row < m_rows && "row out of range");
    m_index[row >> kIndexShift][row & (kIndexRows - 1)] = rec;
    if (row == m_lastRow) m_lastRec = rec;
    return row;
  }
  if ((m_rows & (kIndexRows - 1)) == 0 && (m_rows >> kIndexShift) >= m_index.size())
    m_index.push_back(std::make_unique_for_overwrite<const std::uint8_t*[]>(kIndexRows));
  m_index[m_rows >> kIndexShift][m_rows & (kIndexRows - 1)] = rec;
  return m_rows++;
}

void RowStore::LongText(RowWriter& w, std::string_view s) {
  // Beside the record, in the chunks of texts: {u64 size, bytes}.
  const std::size_t n = 8 + s.size();
  std::uint8_t* at = nullptr;
  if (n > kLastChunk / 4) {
    if (m_chunks.empty()) m_firstChunk = 0;  // a text's own chunk is not kept
    m_chunks.push_back(Allocate(n));
    at = m_chunks.back().get();
  } else {
    if (m_textLeft < n) NewChunk(n, false);
    at = m_textFree;
    m_textFree += n;
    m_textLeft -= n;
  }
  const std::uint64_t size = s.size();
  std::memcpy(at, &size, 8);
  std::memcpy(at + 8, s.data(), s.size());
  std::memcpy(w.m_out, &at, sizeof at);
  w.Advance(kLongString, sizeof at);
}

void RowStore::RowWriter::Encode(const CellValue& v) {
  if (v.ReadsVariant()) {
    const Variant& x = *v.HeldVariant();
    switch (x.Type()) {
      case VarType::Empty:
      case VarType::Null: return Advance(static_cast<std::uint8_t>(x.Type()), 0);
      case VarType::Integer:
      case VarType::Int64: return WholeBytes(x.Type(), x.AsInt64());
      case VarType::Currency: return WholeBytes(x.Type(), x.AsCurrency().Raw());
      case VarType::Boolean: return WholeBytes(x.Type(), x.AsBoolean() ? 1 : 0);
      case VarType::Double: return RealBytes(x.Type(), x.AsFloat());
      case VarType::Date: return RealBytes(x.Type(), x.AsDateTime());
      case VarType::String: return TextBytes(x.AsString());
    }
    return;
  }
  const VarType t = v.Type();
  switch (t) {
    case VarType::Double:
    case VarType::Date: return RealBytes(t, v.RealValue());
    case VarType::String: return TextBytes(v.TextValue());
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Currency: return WholeBytes(t, v.WholeValue());
    case VarType::Boolean: return WholeBytes(t, v.WholeValue() != 0 ? 1 : 0);
    case VarType::Empty:
    case VarType::Null: return Advance(static_cast<std::uint8_t>(t), 0);
  }
}

void RowStore::Convert(RowWriter& w, const CellValue& v) {
  const VarType want = m_native[w.m_col];
  const VarType have = v.Type();
  if (have == VarType::Empty) return w.Null();
  // What CoerceToField gives, without a variant: numbers as doubles or dates.
  const bool whole = have == VarType::Integer || have == VarType::Int64;
  if (whole && (want == VarType::Double || want == VarType::Date))
    return w.RealBytes(want, static_cast<double>(v.AsInt64()));
  if ((have == VarType::Double && want == VarType::Date) || (have == VarType::Date && want == VarType::Double))
    return w.RealBytes(want, v.AsFloat());
  try {
    const Variant x = CoerceToField(v.ToVariant(), m_fields[w.m_col]);
    return w.Encode(CellValue::Of(x));
  } catch (const std::exception&) {
    // A value its field cannot hold stays as it came; reading it says why.
    return w.Encode(v);
  }
}

void RowStore::SetPlans(const Plan* plans) {
  m_rawReady = false;
  if (!m_shaped) return;
  const std::size_t n = m_shape.size();
  if (m_rawPlans.size() == n && std::equal(plans, plans + n, m_rawPlans.begin())) {
    m_rawReady = true;  // the steps of the last result, of the same shape and plans
    return;
  }
  m_rawPlans.assign(plans, plans + n);
  m_raw.resize(n);
  for (std::size_t i = 0; i < m_shape.size(); ++i) {
    const Shape& sh = m_shape[i];
    RawOp op;
    if (sh.number)
      op = plans[i] != Plan::Number ? RawOp::NullNumber : sh.whole ? RawOp::Whole : RawOp::Real;
    else
      op = plans[i] != Plan::Text ? RawOp::NullText : RawOp::Text;
    m_raw[i] = RawSlot{op, sh.at};
  }
  m_rawReady = true;
}

// The fetch loop's own encoder: the shaped layout, each value as RowWriter's
// WholeAs, RealAs and TextAs would take it.
bool RowStore::AppendRaw(const oracle::RawValue* row) {
  using Kind = oracle::RawValue::Kind;
  if (!m_rawReady) return false;
  if (m_left < m_maxRecord) NewChunk(2 * m_maxRecord, true);
  const std::size_t n = m_raw.size();
  std::uint8_t* const rec = m_free;
  std::uint8_t* nulls = rec + 1;
  // The room kept for a row reaches past the null bits: 8 bytes cleared at once.
  static constexpr std::uint64_t kNone = 0;
  if (n <= 64)
    std::memcpy(nulls, &kNone, 8);
  else
    std::memset(nulls, 0, (n + 7) / 8);
  rec[0] = kShapedMark;
  std::uint8_t* const texts = rec + m_texts;
  std::size_t used = 0;  // text bytes
  const RawSlot* slots = m_raw.data();
  for (std::size_t i = 0; i < n; ++i) {
    const oracle::RawValue& r = row[i];
    const RawSlot s = slots[i];
    std::uint8_t* const at = rec + s.at;
    if (r.kind == Kind::Null) {
      nulls[i >> 3] = static_cast<std::uint8_t>(nulls[i >> 3] | (1u << (i & 7)));
      if (s.op == RawOp::Text || s.op == RawOp::NullText) {
        const auto end = static_cast<std::uint16_t>(used);
        std::memcpy(at, &end, 2);
      }
      continue;
    }
    switch (s.op) {
      case RawOp::Whole: {
        std::int32_t w;
        if (r.kind == Kind::Integer && r.integer >= INT32_MIN && r.integer <= INT32_MAX)
          w = static_cast<std::int32_t>(r.integer);
        else if (r.kind == Kind::Float && fitsWhole(r.real))
          w = static_cast<std::int32_t>(r.real);
        else
          return false;
        std::memcpy(at, &w, 4);
        break;
      }
      case RawOp::Real: {
        double d;
        if (r.kind == Kind::Float)
          d = r.real;
        else if (r.kind == Kind::Integer)
          d = static_cast<double>(r.integer);
        else
          return false;
        std::memcpy(at, &d, 8);
        break;
      }
      case RawOp::Text: {
        const std::size_t size = r.bytes.size();
        if (r.kind != Kind::Text || used + size > kShapedText) return false;
        copyShort(texts + used, r.bytes.data(), size);
        used += size;
        const auto end = static_cast<std::uint16_t>(used);
        std::memcpy(at, &end, 2);
        break;
      }
      case RawOp::NullNumber:
      case RawOp::NullText: return false;
    }
  }
  const std::size_t size = m_texts + used;
  m_free += size;
  m_left -= size;
  if ((m_rows & (kIndexRows - 1)) == 0 && (m_rows >> kIndexShift) >= m_index.size())
    m_index.push_back(std::make_unique_for_overwrite<const std::uint8_t*[]>(kIndexRows));
  m_index[m_rows >> kIndexShift][m_rows & (kIndexRows - 1)] = rec;
  ++m_rows;
  return true;
}

std::uint32_t RowStore::AppendRow(const Variant* values) {
  RowWriter w = BeginRow();
  for (int i = 0; i < m_slots; ++i) w.Put(values[i]);
  return w.Append();
}

void RowStore::ReplaceRow(std::uint32_t row, const Variant* values) {
  RowWriter w = BeginRow();
  for (int i = 0; i < m_slots; ++i) w.Put(values[i]);
  w.Replace(row);
}

CellValue RowStore::DecodeOther(std::uint8_t k, const std::uint8_t* p) const {
  switch (k) {
    case static_cast<std::uint8_t>(VarType::Empty): return CellValue::Clear(VarType::Empty);
    case static_cast<std::uint8_t>(VarType::Null): return CellValue::Clear(VarType::Null);
    case static_cast<std::uint8_t>(VarType::Boolean): return CellValue::Whole(VarType::Boolean, p[0]);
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
