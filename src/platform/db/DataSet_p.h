// DataSet_p.h - the row buffer behind TDataSet (private to src/platform/db).
//
// Layout:
//   store   records of fetched (or committed) rows, `slots` values each
//           (RowStore.h); the store always holds the old values
//   rows    rows in display order; a row reads its record in `store` until
//           it is changed, then its own `cur` copy
//   visible indices into `rows` of the rows navigation sees (not deleted,
//           accepted by the filter), in order; `pos` is the current one
//   edit    the row being edited or inserted (dsEdit/dsInsert)
//   calc    calculated fields of the current row
//   probe   row read instead of the current one (OnFilterRecord, TRowReader);
//           probeCalc holds its calculated fields
//
// Rows are held in one of two ways:
//   dense   `rows` and `visible` are empty and implied: row i is record i of
//           the store, and every row is visible (none changed, inserted,
//           deleted or filtered out). Rows the source still has (`more`)
//           are fetched into the store as navigation reaches them; the
//           source may also add them at any moment (a session settling its
//           cursor), which only appends records.
//   listed  `rows` and `visible` as above; every row has been fetched.
// A dataset opens dense; DataSetOps::listed() fetches the rest and lists the
// rows before the first change, filter or anything else that needs the list.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/RowStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::db {

namespace filter {
struct Node;
}

struct TDataSet::Impl {
  static constexpr std::uint32_t kNoBase = 0xFFFFFFFFu;

  struct Row {
    std::int64_t id = 0;                      ///< bookmark
    std::uint32_t base = kNoBase;             ///< record in `store`; kNoBase when inserted
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    std::uint64_t seq = 0;                    ///< order of the first pending change
    std::unique_ptr<std::vector<Variant>> cur;  ///< changed values; nullptr reads the store
  };

  TDataSetState state = TDataSetState::dsInactive;
  bool cached = false;

  // fields
  std::vector<std::unique_ptr<TField>> fields;
  std::unordered_map<std::string, TField*, SameTextHash, SameTextEqual> byName;  ///< any letter case
  /// The fields FindField found last, by the exact text asked: screens ask for
  /// the same names over and over, a form's item record a hundred of them.
  /// Made at the first lookup; forgotten whenever the fields found change.
  struct NameHit {
    std::string name;
    TField* field = nullptr;
  };
  static constexpr std::size_t kNameHits = 128;
  std::unique_ptr<NameHit[]> nameHits;
  static std::size_t NameHitSlot(std::string_view n) {
    const std::size_t z = n.size();
    if (z == 0) return 0;
    const auto c = [n](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(n[i])); };
    return (z * 31 + c(0) * 7 + c(z - 1) * 3 + c(z / 2) + c(z / 3) * 5 + c(2 * z / 3) * 11) % kNameHits;
  }
  NameHit& NameHitOf(std::string_view n) {
    if (!nameHits) nameHits = std::make_unique<NameHit[]>(kNameHits);
    return nameHits[NameHitSlot(n)];
  }
  void ForgetNameHits() {
    if (nameHits)
      for (std::size_t i = 0; i < kNameHits; ++i) nameHits[i].field = nullptr;
  }
  int persistentCount = 0;  ///< the first persistentCount fields were defined in code
  /// The result's own fields (after the persistent ones in `fields`) are bound.
  bool resultBound = false;
  /// The last result's own fields while no result is bound, kept for a
  /// reopen that gives the same columns; `byName` still holds them when
  /// spareIndexed (FindField skips them while no result is bound).
  std::vector<std::unique_ptr<TField>> spare;
  std::vector<TColumnDef> spareColumns;     ///< the columns, types resolved, spare was made for
  std::vector<TFieldType> spareSlotTypes;   ///< the slots' field types with those columns
  bool spareValid = false;                  ///< spareColumns describe the last result bound
  bool spareIndexed = false;
  int slots = 0;            ///< data values per row
  int calcSlots = 0;

  // rows
  RowStore store;
  std::vector<TColumnDef> pendingColumns;  ///< between BeginResult and EndResult
  bool dense = true;
  bool more = false;  ///< the source has rows still to fetch (dense only)
  std::uint32_t fetched = 0;  ///< rows the source gave, once listed
  std::vector<Row> rows;
  std::vector<std::uint32_t> visible;
  int pos = -1;  ///< index into visible; -1 when empty
  bool bof = true;
  bool eof = true;
  std::int64_t nextId = 0;
  std::uint64_t nextSeq = 1;

  // edit buffer
  /// By slot. In dsEdit only the cells written hold values (editWritten) while
  /// editRow is a row: the others read that row, so Edit copies nothing.
  std::vector<Variant> edit;
  std::int64_t editRow = -1;  ///< row the unwritten cells read; -1: edit holds every cell
  std::vector<std::uint8_t> editWritten;
  std::vector<Variant> newRecord;  ///< the insert's row as its defaults left it (NewRecordValue)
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

  /// No rows, dense, nothing left to fetch.
  void ResetRows() {
    store.Reset(0);
    rows.clear();
    visible.clear();
    dense = true;
    more = false;
  }

  std::size_t VisibleCount() const { return dense ? store.Rows() : visible.size(); }
  /// Row index of visible position k.
  std::size_t VisibleRow(std::size_t k) const { return dense ? k : visible[k]; }
  std::int64_t RowId(std::size_t rowIndex) const {
    return dense ? static_cast<std::int64_t>(rowIndex) : rows[rowIndex].id;
  }
  TUpdateStatus Status(std::size_t rowIndex) const {
    return dense ? TUpdateStatus::usUnmodified : rows[rowIndex].status;
  }
  CellValue At(std::size_t rowIndex, int slot) const {
    if (dense) return store.Cell(static_cast<std::uint32_t>(rowIndex), slot);
    const Row& r = rows[rowIndex];
    if (r.cur) return CellValue::Of((*r.cur)[static_cast<std::size_t>(slot)]);
    return store.Cell(r.base, slot);
  }
  CellValue OldAt(std::size_t rowIndex, int slot) const {
    if (dense) return store.Cell(static_cast<std::uint32_t>(rowIndex), slot);
    const Row& r = rows[rowIndex];
    if (r.base == kNoBase) return CellValue::Clear(VarType::Null);
    return store.Cell(r.base, slot);
  }
  TDataSetState calcSaved = TDataSetState::dsInactive;  ///< state under dsCalcFields

  /// dsEdit or dsInsert, also while OnCalcFields runs over such a row.
  bool Editing() const {
    const TDataSetState s = state == TDataSetState::dsCalcFields ? calcSaved : state;
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
  }
  /// The field's value in the current row, edit buffer or probed row.
  CellValue Read(const TField& f) const {
    // Browsing a dense result, the common case: the current record.
    if (dense && state == TDataSetState::dsBrowse && probe < 0 && f.m_kind == TFieldKind::fkData) {
      if (pos < 0 || static_cast<std::uint32_t>(pos) >= store.Rows()) return CellValue();
      return store.Cell(static_cast<std::uint32_t>(pos), f.m_slot);
    }
    return ReadOther(f);
  }
  CellValue ReadOther(const TField& f) const;
  /// The store row field f reads while a dense result is browsed; -1 otherwise.
  std::int64_t BrowsedRow(const TField& f) const {
    if (dense && state == TDataSetState::dsBrowse && probe < 0 && f.m_kind == TFieldKind::fkData && pos >= 0 &&
        static_cast<std::uint32_t>(pos) < store.Rows())
      return pos;
    return -1;
  }
  /// Row index of the current row; -1 when none.
  std::int64_t CurrentRow() const {
    return pos >= 0 && static_cast<std::size_t>(pos) < VisibleCount()
               ? static_cast<std::int64_t>(VisibleRow(static_cast<std::size_t>(pos)))
               : -1;
  }
  /// EDatabaseError while a TRowReader lives (moving or changing would
  /// invalidate the row it reads).
  void CheckNotReading(const TDataSet& ds) const;
  /// The cell of slot in the edit buffer (dsEdit/dsInsert).
  CellValue EditCell(std::size_t slot) const {
    if (editRow < 0 || (slot < editWritten.size() && editWritten[slot]))
      return slot < edit.size() ? CellValue::Of(edit[slot]) : CellValue();
    return At(static_cast<std::size_t>(editRow), static_cast<int>(slot));
  }
  /// The cell of slot to write, holding its value.
  Variant& EditCellForWrite(std::size_t slot) {
    if (editRow >= 0 && !editWritten[slot]) {
      if (edit.size() != static_cast<std::size_t>(slots)) edit.resize(static_cast<std::size_t>(slots));
      edit[slot] = At(static_cast<std::size_t>(editRow), static_cast<int>(slot)).ToVariant();
      editWritten[slot] = 1;
    }
    return edit[slot];
  }
  /// Edit the row `row` (Edit): nothing is copied until a cell is written.
  void BeginEdit(std::int64_t row) {
    edit.clear();
    editRow = row;
    editWritten.assign(static_cast<std::size_t>(slots), 0);
  }
  /// The cells not written yet are copied in: edit holds the whole row.
  void CompleteEdit() {
    if (editRow < 0) return;
    edit.resize(static_cast<std::size_t>(slots));
    for (std::size_t s = 0; s < edit.size(); ++s)
      if (!editWritten[s]) edit[s] = At(static_cast<std::size_t>(editRow), static_cast<int>(s)).ToVariant();
    editRow = -1;
  }
  void ClearEdit() {
    edit.clear();
    editRow = -1;
  }
  /// After a field of the edit buffer changed: calculated fields, OnChange, data sources.
  void FieldChanged(TDataSet& ds, TField& f);
  /// f.SetValue(v), or of *coerced when given: v already converted to the field's type.
  void SetFieldValue(TField& f, const Variant& v, Variant* coerced);
  /// Every property of f back to a new field's (a field kept for a reopen).
  static void ResetField(TField& f);
  std::vector<Variant> RowValues(std::size_t rowIndex) const;
  /// RowValues into out, reusing its room.
  void RowValuesInto(std::size_t rowIndex, std::vector<Variant>& out) const;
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

}  // namespace platform::db
