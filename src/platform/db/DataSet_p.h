// DataSet_p.h - the row buffer behind TDataSet (private to src/platform/db).
//
// Layout:
//   base    flat values of fetched (or committed) rows, `slots` per row
//   rows    rows in display order; a row reads `base` until it is changed,
//           then its own `cur` copy; `base` always holds the old values
//   visible indices into `rows` of the rows navigation sees (not deleted,
//           accepted by the filter), in order; `pos` is the current one
//   edit    the row being edited or inserted (dsEdit/dsInsert)
//   calc    calculated fields of the current row
//   probe   row read instead of the current one (OnFilterRecord, TRowReader);
//           probeCalc holds its calculated fields
#pragma once

#include "platform/db/DataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::db {

namespace filter {
struct Node;
}

/// Frees the pool of released blocks (part of FinalizaBanco).
void ReleaseBlockPool();

/// Rows of `slots` values in blocks of kBlockRows rows, so that growing never
/// moves what is stored. Released blocks go to a bounded process-wide pool
/// and are reused, so that reopening a large result touches warm memory.
class BaseStore {
 public:
  static constexpr unsigned kShift = 10;
  static constexpr std::uint32_t kBlockRows = 1u << kShift;

  BaseStore() = default;
  BaseStore(const BaseStore&) = delete;
  BaseStore& operator=(const BaseStore&) = delete;
  ~BaseStore() { Reset(0); }

  /// Empties the store for rows of `slots` values.
  void Reset(int slots);
  std::uint32_t Rows() const { return m_rows; }
  int Slots() const { return m_slots; }
  /// A new row of Empty values to fill; valid until the next call.
  Variant* AppendRow() {
    if ((m_rows & (kBlockRows - 1)) == 0) NewBlock();
    std::vector<Variant>& b = m_blocks.back();
    const std::size_t at = b.size();
    b.resize(at + static_cast<std::size_t>(m_slots));
    ++m_rows;
    return b.data() + at;
  }
  Variant& Cell(std::uint32_t row, int slot) {
    return m_blocks[row >> kShift][static_cast<std::size_t>(row & (kBlockRows - 1)) *
                                       static_cast<std::size_t>(m_slots) +
                                   static_cast<std::size_t>(slot)];
  }
  const Variant& Cell(std::uint32_t row, int slot) const {
    return m_blocks[row >> kShift][static_cast<std::size_t>(row & (kBlockRows - 1)) *
                                       static_cast<std::size_t>(m_slots) +
                                   static_cast<std::size_t>(slot)];
  }

 private:
  void NewBlock();

  std::vector<std::vector<Variant>> m_blocks;
  std::uint32_t m_rows = 0;
  int m_slots = 0;
};

struct TDataSet::Impl {
  static constexpr std::uint32_t kNoBase = 0xFFFFFFFFu;

  struct Row {
    std::int64_t id = 0;                      ///< bookmark
    std::uint32_t base = kNoBase;             ///< row in `base`; kNoBase when inserted
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    std::uint64_t seq = 0;                    ///< order of the first pending change
    std::unique_ptr<std::vector<Variant>> cur;  ///< changed values; nullptr reads base
  };

  TDataSetState state = TDataSetState::dsInactive;
  bool cached = false;

  // fields
  std::vector<std::unique_ptr<TField>> fields;
  std::unordered_map<std::string, TField*> byName;  ///< upper-case name
  int persistentCount = 0;  ///< the first persistentCount fields were defined in code
  int slots = 0;            ///< data values per row
  int calcSlots = 0;

  // rows
  BaseStore base;
  std::vector<TColumnDef> pendingColumns;  ///< between BeginResult and EndResult
  std::vector<Row> rows;
  std::vector<std::uint32_t> visible;
  int pos = -1;  ///< index into visible; -1 when empty
  bool bof = true;
  bool eof = true;
  std::int64_t nextId = 0;
  std::uint64_t nextSeq = 1;

  // edit buffer
  std::vector<Variant> edit;
  bool modified = false;
  int insertAt = 0;  ///< index into visible where a posted insert lands
  bool appending = false;
  std::vector<Variant> calc;
  std::int64_t probe = -1;  ///< row index read by OnFilterRecord / TRowReader
  std::vector<Variant> probeCalc;  ///< calculated fields of the probed row
  int readers = 0;                 ///< live TRowReaders

  // filter
  std::string filterText;
  bool filtered = false;
  std::shared_ptr<filter::Node> filterTree;

  // controls
  int disableCount = 0;
  bool pendingChange = false;
  TDataSetState stateAtDisable = TDataSetState::dsInactive;
  std::vector<TDataSource*> sources;

  static const Variant& NullValue();

  const Variant& At(std::size_t rowIndex, int slot) const {
    const Row& r = rows[rowIndex];
    if (r.cur) return (*r.cur)[static_cast<std::size_t>(slot)];
    return base.Cell(r.base, slot);
  }
  const Variant& OldAt(std::size_t rowIndex, int slot) const {
    const Row& r = rows[rowIndex];
    if (r.base == kNoBase) return NullValue();
    return base.Cell(r.base, slot);
  }
  TDataSetState calcSaved = TDataSetState::dsInactive;  ///< state under dsCalcFields

  /// dsEdit or dsInsert, also while OnCalcFields runs over such a row.
  bool Editing() const {
    const TDataSetState s = state == TDataSetState::dsCalcFields ? calcSaved : state;
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
  }
  /// The field's value in the current row, edit buffer or probed row.
  const Variant& Read(const TField& f) const;
  /// Row index of the current row; -1 when none.
  std::int64_t CurrentRow() const {
    return pos >= 0 && pos < static_cast<int>(visible.size())
               ? static_cast<std::int64_t>(visible[static_cast<std::size_t>(pos)])
               : -1;
  }
  /// EDatabaseError while a TRowReader lives (moving or changing would
  /// invalidate the row it reads).
  void CheckNotReading(const TDataSet& ds) const;
  /// After a field of the edit buffer changed: calculated fields, OnChange, data sources.
  void FieldChanged(TDataSet& ds, TField& f);
  std::vector<Variant> RowValues(std::size_t rowIndex) const;
  std::vector<Variant> OldValues(std::size_t rowIndex) const;
};

namespace filter {

/// Parses a filter expression; throws EDatabaseError on a malformed one.
std::shared_ptr<Node> Parse(const std::string& text, const TDataSet& ds);
/// Evaluates the expression with field values read by `value`.
bool Evaluate(const Node& n, const std::function<Variant(const TField&)>& value,
              TFilterOptions options);

}  // namespace filter

/// v converted to a field of type t; "" and Empty become Null for text.
Variant CoerceToField(const Variant& v, TFieldType t);

/// Upper-case key of a field name.
std::string FieldKey(std::string_view name);

}  // namespace platform::db
