// DataSet.cpp - the dataset base: fields, rows, navigation, editing, events.
//
// Implements TDataSet over the row buffer of DataSet_p.h and the platform's
// event order (BeforeX, the change, data-source notifications, AfterX),
// fetching rows as navigation reaches them, cached-update bookkeeping (row
// status, apply order, commit, cancel, revert) and TDataSource. Reading and
// writing the database is left to the subclasses (OpenCursor, FetchRows,
// ApplyChanges); field value rules live in Field.cpp.
#include "platform/db/DataSet.h"

#include "platform/db/DataSet_p.h"
#include "platform/UndoGuard.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>

namespace platform::db {

namespace {

// An unset event is skipped, so callers fire events without testing them first. The handler runs
// in place: whatever it throws leaves the calling method at that point, which is how a BeforeX
// handler refuses an operation.
void fire(const TDataSetNotifyEvent& e, TDataSet& ds) {
  if (e) e(ds);
}

// Cuts a list at the semicolons, trims each name and drops empty ones, so "ID; NAME;" gives "ID"
// and "NAME". The loop runs while start <= size, which lets the last name through without a
// closing semicolon; an empty list gives no names.
std::vector<std::string> splitNames(std::string_view names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string n = Trim(names.substr(start, end - start));
    if (!n.empty()) out.push_back(std::move(n));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::vector<Variant> TDataSet::Impl::RowValues(std::size_t rowIndex) const {
  std::vector<Variant> out;
  RowValuesInto(rowIndex, out);
  return out;
}

void TDataSet::Impl::RowValuesInto(std::size_t rowIndex, std::vector<Variant>& out) const {
  out.clear();
  // A dense dataset has no Row records, so rows[] may be indexed only once dense is false. After
  // that a row with pending values answers from cur, and any other row from its place in the
  // store, which need not equal its index in rows.
  if (!dense && rows[rowIndex].cur) {
    out = *rows[rowIndex].cur;
    return;
  }
  // The row is in the store: read its cells there, into the room out had.
  const auto base = dense ? static_cast<std::uint32_t>(rowIndex) : rows[rowIndex].base;
  out.reserve(static_cast<std::size_t>(slots));
  for (int i = 0; i < slots; ++i) out.push_back(store.Cell(base, i).ToVariant());
}

std::vector<Variant> TDataSet::Impl::OldValues(std::size_t rowIndex) const {
  std::vector<Variant> out;
  out.reserve(static_cast<std::size_t>(slots));
  for (int i = 0; i < slots; ++i) out.push_back(OldAt(rowIndex, i).ToVariant());
  return out;
}

// ---- private helpers (file-local, reached through the friend Impl) ---------

struct DataSetOps {
  TDataSet& ds;
  TDataSet::Impl& d;

  void checkActive() const {
    if (d.state == TDataSetState::dsInactive)
      throw EDatabaseError(ds.Qualify("Cannot perform this operation on a closed dataset"));
  }
  /// Fetches until n rows are visible or the source has none left.
  void need(std::size_t n) {
    // Asks for at least kFetchRows at a time, so stepping row by row does not turn into one fetch
    // per row. A false answer from FetchRows clears more, and that ends this loop and later ones
    // until a new result is opened.
    while (d.more && d.VisibleCount() < n) {
      const std::size_t want = std::max<std::size_t>(TDataSet::kFetchRows, n - d.VisibleCount());
      if (!ds.FetchRows(want)) d.more = false;
    }
  }
  void needAll() { need(std::numeric_limits<std::size_t>::max()); }
  /// Visible position of the row of bookmark b; -1 when it is gone. A dense
  /// dataset's bookmark is its row's fetch position.
  int bookmarkPos(const TBookmark& b) {
    if (!b) return -1;
    if (d.dense) {
      // Reaching position id takes id + 1 rows. With id 120 and 100 rows fetched, need(121)
      // fetches on; if the source stops short, the comparison below gives -1. The limit keeps an
      // oversized id from fetching the whole result and from overflowing the int position.
      if (b.id < std::numeric_limits<std::int32_t>::max()) need(static_cast<std::size_t>(b.id) + 1);
      return static_cast<std::size_t>(b.id) < d.VisibleCount() ? static_cast<int>(b.id) : -1;
    }
    // Once rows are listed, deletes and inserts shift positions, so the id is searched for. A row
    // that is deleted or filtered out is not in visible and counts as gone.
    for (std::size_t i = 0; i < d.visible.size(); ++i)
      if (d.rows[d.visible[i]].id == b.id) return static_cast<int>(i);
    return -1;
  }
  /// Every row fetched and listed (DataSet_p.h).
  void listed() {
    // Dense means that row r is simply store row r. Editing, deleting and filtering need a record
    // per row, so they call this first. The source is drained before the one-to-one lists are
    // built, and ids start equal to fetch positions, so bookmarks taken while dense still find
    // their rows. With 3 rows the ids are 0, 1 and 2, and the next new row gets 3.
    if (!d.dense) return;
    needAll();
    const std::uint32_t n = d.store.Rows();
    d.rows.clear();
    d.rows.resize(n);
    d.visible.resize(n);
    for (std::uint32_t r = 0; r < n; ++r) {
      d.rows[r].id = static_cast<std::int64_t>(r);
      d.rows[r].base = r;
      d.visible[r] = r;
    }
    d.nextId = static_cast<std::int64_t>(n);
    // Frozen here because commitRow later appends inserted rows to the store; RowsFetched would
    // otherwise count those as fetched.
    d.fetched = n;
    d.dense = false;
  }
  /// checkActive, and no row being read by a TRowReader.
  void checkMovable() const {
    checkActive();
    d.CheckNotReading(ds);
  }
  bool stillLinked(const TDataSource* s) const {
    return std::find(d.sources.begin(), d.sources.end(), s) != d.sources.end();
  }
  void notifyData(TField* f) {
    if (d.disableCount > 0) {
      d.pendingChange = true;
      return;
    }
    eachSource([f](TDataSource* s) { s->NotifyDataChange(f); });
  }
  void notifyState() {
    eachSource([](TDataSource* s) { s->NotifyStateChange(); });
  }
  /// tell(s) for the sources as they stood when it began, each still linked when its turn comes.
  template <class F>
  void eachSource(F&& tell) {
    // A handler may link or unlink sources while others are being told, so the loop walks a copy
    // of the list. stillLinked compares pointers without following them, so a source destroyed
    // meanwhile is skipped. A source linked during the round is not told in it.
    const std::size_t n = d.sources.size();
    if (n == 0) return;
    if (n == 1) return tell(d.sources.front());  // a source has most datasets to itself
    constexpr std::size_t kOnStack = 16;
    TDataSource* onStack[kOnStack];
    std::vector<TDataSource*> onHeap;
    TDataSource** at = onStack;
    if (n > kOnStack) {
      onHeap = d.sources;
      at = onHeap.data();
    } else {
      std::copy(d.sources.begin(), d.sources.end(), onStack);
    }
    for (std::size_t k = 0; k < n; ++k)
      if (stillLinked(at[k])) tell(at[k]);
  }
  void setState(TDataSetState st) {
    // Setting the state it already has tells nobody. Open and Post rely on the reverse: they put
    // the earlier state back by hand before calling this, so that the change is seen and
    // announced.
    if (d.state == st) return;
    d.state = st;
    // The state itself has changed even while controls are disabled; only the announcement is held
    // back. EnableControls makes up for it by comparing with stateAtDisable.
    if (d.disableCount > 0) return;
    notifyState();
  }
  /// OnCalcFields for the probed row, into probeCalc.
  void computeProbeCalc() {
    // Values start as Null, so a field the handler leaves alone reads Null and not the value of a
    // row probed before.
    d.probeCalc.assign(static_cast<std::size_t>(d.calcSlots), Variant::Null());
    if (d.calcSlots == 0 || !ds.OnCalcFields) return;
    const TDataSetState saved = d.state, savedUnder = d.calcSaved;
    // When a reader is opened from inside OnCalcFields the state is already dsCalcFields.
    // calcSaved then keeps the real state beneath it instead of being overwritten with
    // dsCalcFields. The guard is never committed, so both values come back on a normal return and
    // on a throw.
    if (saved != TDataSetState::dsCalcFields) d.calcSaved = saved;
    d.state = TDataSetState::dsCalcFields;
    UndoGuard restore([&] {
      d.state = saved;
      d.calcSaved = savedUnder;
    });
    ds.OnCalcFields(ds);
  }
  void rebuildIndex() {
    d.byName.clear();
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      d.fields[i]->m_index = static_cast<int>(i);
      // emplace keeps the entry already there, so with repeated names the earlier field wins. The
      // remembered lookups are dropped below because they hold pointers to fields that may be
      // gone.
      d.byName.emplace(d.fields[i]->FieldName(), d.fields[i].get());
    }
    d.spareIndexed = false;
    d.ForgetNameHits();
  }
  /// The result's own fields leave Fields for the spare ones (DataSet_p.h),
  /// still in the index, which holds every field of the bound result.
  void unbindResult() {
    if (!d.resultBound) return;
    assert(d.spare.empty() && "spare fields are taken back when a result binds");
    // Fields holds the persistent fields first and the result's own after them. Only the tail
    // moves to spare; the objects survive, so pointers to them stay valid across a reopen that
    // brings the same columns.
    const auto persistent = static_cast<std::size_t>(d.persistentCount);
    for (std::size_t i = persistent; i < d.fields.size(); ++i) d.spare.push_back(std::move(d.fields[i]));
    d.fields.resize(persistent);
    d.resultBound = false;
    d.spareIndexed = true;
    // The names found stay: FindField skips the spare fields while no result is bound.
  }
  /// Persistent definitions changed: fields kept for a reopen bind no more.
  void dropSpare() {
    d.spare.clear();
    d.spareColumns.clear();
    d.spareValid = false;
    rebuildIndex();
  }
  /// Persistent data fields bind to the columns of their names (EDatabaseError
  /// when one is absent); other columns get fields of their own, a repeated
  /// name taking the suffix _1, _2 ... Fields become the persistent ones, then
  /// those. Returns each slot's field type.
  std::vector<TFieldType> bindFields(const std::vector<TDataSet::TColumnDef>& columns) {
    const std::size_t ncol = columns.size();
    std::vector<std::unique_ptr<TField>>& persistent = d.fields;
    std::vector<bool> bound(persistent.size(), false);
    std::vector<std::unique_ptr<TField>> dynamic;
    // The index (any letter case) is made again as the names are taken: the
    // persistent fields', then each new field's, which must not repeat one.
    UndoGuard unindexed([this] { rebuildIndex(); });
    auto& used = d.byName;
    used.clear();
    d.spareIndexed = false;
    for (auto& f : persistent) used.emplace(f->FieldName(), f.get());
    std::vector<TFieldType> slotType(ncol);
    for (std::size_t c = 0; c < ncol; ++c) {
      const std::string& key = columns[c].name;
      bool took = false;
      for (std::size_t p = 0; p < persistent.size(); ++p) {
        // A persistent field binds once, to the first column of its name in any letter case. A
        // calculated field never takes a column, so a column sharing its name gets a field of its
        // own with a suffix.
        if (bound[p] || persistent[p]->Calculated() || !SameText(persistent[p]->FieldName(), key)) continue;
        bound[p] = true;
        persistent[p]->m_slot = static_cast<int>(c);
        // The persistent field's declared type wins over the column's; BindResult then has the
        // stored values converted to it.
        slotType[c] = persistent[p]->DataType();
        took = true;
        break;
      }
      if (took) continue;
      std::string name = columns[c].name;
      // Columns ID, ID, ID become ID, ID_1, ID_2. A candidate is also checked against names
      // already taken, so if ID_1 is itself in use the next number is tried.
      if (used.count(name)) {
        for (int k = 1;; ++k) {
          std::string candidate = columns[c].name + "_" + std::to_string(k);
          if (!used.count(candidate)) {
            name = std::move(candidate);
            break;
          }
        }
      }
      auto f = std::unique_ptr<TField>(
          new TField(ds, std::move(name), columns[c].type, TFieldKind::fkData, columns[c].size));
      used.emplace(f->FieldName(), f.get());
      f->m_slot = static_cast<int>(c);
      slotType[c] = columns[c].type;
      dynamic.push_back(std::move(f));
    }
    for (std::size_t p = 0; p < persistent.size(); ++p)
      if (!persistent[p]->Calculated() && !bound[p])
        throw EDatabaseError(ds.Qualify("Field '" + persistent[p]->FieldName() + "' not found"));
    // Calculated fields are numbered on their own from 0, since their values live in calc and
    // probeCalc and not in the row. The same m_slot number therefore means different places for a
    // data field and a calculated one.
    int calcSlot = 0;
    for (auto& f : persistent)
      if (f->Calculated()) f->m_slot = calcSlot++;
    d.calcSlots = calcSlot;
    for (auto& f : dynamic) d.fields.push_back(std::move(f));
    for (std::size_t i = 0; i < d.fields.size(); ++i) d.fields[i]->m_index = static_cast<int>(i);
    d.ForgetNameHits();
    unindexed.Commit();
    return slotType;
  }
  static bool sameColumns(const std::vector<TDataSet::TColumnDef>& a, const std::vector<TDataSet::TColumnDef>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c)
      if (a[c].type != b[c].type || a[c].size != b[c].size || a[c].name != b[c].name) return false;
    return true;
  }
  bool accept(std::size_t rowIndex) {
    // A row has to pass the filter text first and then OnFilterRecord; a row the text refuses
    // never reaches the handler. Calculated fields read as Null in the filter text, because they
    // are not computed for the rows being tested.
    if (!d.filtered) return true;
    if (d.filterTree) {
      const auto read = [&](const TField& f) -> Variant {
        if (f.Calculated()) return Variant::Null();
        return d.At(rowIndex, f.m_slot).ToVariant();
      };
      if (!filter::Evaluate(*d.filterTree, read, ds.FilterOptions)) return false;
    }
    if (ds.OnFilterRecord) {
      bool ok = true;
      // The probe points field reads at the tested row, so the handler can use the dataset's
      // fields as if the cursor stood there. The guard sets it back to -1, the current row, even
      // when the handler throws.
      d.probe = static_cast<std::int64_t>(rowIndex);
      UndoGuard restore([&] { d.probe = -1; });
      ds.OnFilterRecord(ds, ok);
      return ok;
    }
    return true;
  }
  /// Rebuilds the visible list; the cursor goes to keepRow when visible, else
  /// stays at the same position (clamped).
  void rebuildVisible(std::int64_t keepRow) {
    listed();
    // The text is parsed here, on first use after a change. This happens before the visible list
    // is cleared, so an expression that fails to parse leaves the list and the position as they
    // were.
    if (d.filtered && !d.filterTree && !Trim(d.filterText).empty())
      d.filterTree = filter::Parse(d.filterText, ds);
    const int oldPos = d.pos;
    d.visible.clear();
    d.visible.reserve(d.rows.size());
    int found = -1;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      if (d.rows[i].status == TUpdateStatus::usDeleted) continue;
      if (!accept(i)) continue;
      if (static_cast<std::int64_t>(i) == keepRow) found = static_cast<int>(d.visible.size());
      d.visible.push_back(static_cast<std::uint32_t>(i));
    }
    const int n = static_cast<int>(d.visible.size());
    // With the cursor at 4 and three rows left, it lands on 2; a cursor at -1 lands on 0 once rows
    // exist. bof and eof are settled here only for an empty list, and callers set them otherwise.
    if (n == 0)
      d.pos = -1;
    else if (found >= 0)
      d.pos = found;
    else
      d.pos = std::clamp(oldPos, 0, n - 1);
    if (n == 0) d.bof = d.eof = true;
  }
  /// After Post wrote row rowIndex (inserted: at that index, the rows after it
  /// moved up one). With no filter the visible rows are every row not deleted,
  /// in order: the list is mended in place to what rebuildVisible would make.
  void placeRow(std::size_t rowIndex, bool inserted) {
    std::vector<std::uint32_t>& v = d.visible;
    const auto at = static_cast<std::uint32_t>(rowIndex);
    // The mending works only on an ascending list of row indexes with no filter. Anything else
    // goes through the full rebuild.
    if (d.filtered || d.dense || (inserted ? v.size() + 1 : v.size()) > d.rows.size())
      return rebuildVisible(static_cast<std::int64_t>(rowIndex));
    // For a row inserted at index 2 into the list 0, 1, 2, 3, the entries from 2 on become 3 and 4
    // and a 2 goes in front of them, giving 0, 1, 2, 3, 4. For a changed row the index must
    // already be listed; if not, the list is rebuilt.
    auto it = std::lower_bound(v.begin(), v.end(), at);
    if (inserted) {
      for (auto j = it; j != v.end(); ++j) ++*j;
      it = v.insert(it, at);
    } else if (it == v.end() || *it != at) {
      return rebuildVisible(static_cast<std::int64_t>(rowIndex));
    }
    d.pos = static_cast<int>(it - v.begin());
  }
  void computeCalc() {
    if (d.calcSlots == 0) return;
    // Cleared to Null before the handler check, so values of the previous row do not linger when
    // there is no handler or no current row. While OnCalcFields runs the state is dsCalcFields,
    // with the real one kept in calcSaved.
    d.calc.assign(static_cast<std::size_t>(d.calcSlots), Variant::Null());
    if (!ds.OnCalcFields) return;
    if (!d.Editing() && d.CurrentRow() < 0) return;
    const TDataSetState saved = d.state;
    d.state = TDataSetState::dsCalcFields;
    d.calcSaved = saved;
    UndoGuard restore([&] { d.state = saved; });
    ds.OnCalcFields(ds);
  }
  void afterMove() {
    // Calculated fields come first, so that controls told of the new row already read its values.
    computeCalc();
    notifyData(nullptr);
  }
  void clearFieldFlags() {
    for (auto& f : d.fields) f->m_modified = false;
  }
  /// The row's pending change becomes its stored state.
  void commitRow(std::size_t rowIndex) {
    assert(!d.dense && "rows are listed before they change");
    TDataSet::Impl::Row& r = d.rows[rowIndex];
    // A row without cur already matches the store. Pending values go to the row's own store place,
    // or to a new one at the end for a row that had none, and r.base remembers it. The store is
    // written before cur is released, because it reads from cur.
    if (r.cur) {
      if (r.base == TDataSet::Impl::kNoBase)
        r.base = d.store.AppendRow(r.cur->data());
      else
        d.store.ReplaceRow(r.base, r.cur->data());
      r.cur.reset();
    }
    r.status = TUpdateStatus::usUnmodified;
    r.seq = 0;
  }
  bool matches(std::size_t rowIndex, const std::vector<TField*>& keys,
               const std::vector<Variant>& values, TLocateOptions options) const {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Variant& want = values[k];
      const CellValue have = d.At(rowIndex, keys[k]->m_slot);
      // A Null or Empty key matches only a clear field. An empty string is not clear, so it is
      // compared like other text.
      if (want.IsClear()) {
        if (!have.IsClear()) return false;
        continue;
      }
      if (have.IsClear()) return false;
      // Either option switches the comparison to text, even for numbers. With a partial key
      // "Smith" finds "Smithson", and with the case option "smith" does too. A partial key of ""
      // is a prefix of whatever a non-clear field holds, so it matches them all.
      if (options & (loCaseInsensitive | loPartialKey)) {
        std::string a = have.AsString(), b = want.AsString();
        if (options & loCaseInsensitive) {
          a = AnsiUpperCase(a);
          b = AnsiUpperCase(b);
        }
        if (options & loPartialKey) {
          if (a.compare(0, b.size(), b) != 0) return false;
        } else if (a != b) {
          return false;
        }
        continue;
      }
      try {
        if (!(have.ToVariant() == want)) return false;
      } catch (const std::exception&) {
        return false;  // a key that cannot compare with the field's type matches nothing
      }
    }
    return true;
  }
  /// Visible position of the first match, fetching on past the rows fetched; -1 when none.
  std::int64_t findRow(std::string_view keyFields, const std::vector<Variant>& values,
                       TLocateOptions options) {
    // Names and field kinds are checked before the first row is looked at, so a bad key list fails
    // the same way on an empty dataset as on a full one.
    const std::vector<std::string> names = splitNames(keyFields);
    if (names.size() != values.size())
      throw EDatabaseError(ds.Qualify("Locate: " + std::to_string(names.size()) +
                                      " key fields but " + std::to_string(values.size()) +
                                      " values"));
    std::vector<TField*> keys;
    for (const std::string& n : names) {
      TField& f = ds.FieldByName(n);
      if (f.Calculated())
        throw EDatabaseError(ds.Qualify("Field '" + n + "' cannot be used as a key"));
      keys.push_back(&f);
    }
    for (std::size_t k = 0;; ++k) {
      // Fetching goes on only as the search reaches the end of the fetched rows, so a match near
      // the top costs no more than the first fetch. A second look at the count tells whether
      // anything came.
      if (k >= d.VisibleCount()) need(k + 1);
      if (k >= d.VisibleCount()) return -1;
      if (matches(d.VisibleRow(k), keys, values, options)) return static_cast<std::int64_t>(k);
    }
  }
  void checkRequired() {
    for (auto& f : d.fields) {
      // Only Null and Empty count as missing; an empty string passes. The first failing field
      // raises, and Post calls this before it changes anything, so the edit stays open for the
      // user to complete.
      if (!f->Required || f->Calculated()) continue;
      if (d.EditCell(static_cast<std::size_t>(f->m_slot)).IsClear())
        throw EDatabaseError(ds.Qualify("Field '" + f->Caption() + "' must have a value"));
    }
  }
  void beginInsert(bool append) {
    checkMovable();
    // An edit in progress is posted or cancelled first. If that post fails, no new row is started.
    ds.CheckBrowseMode();
    if (!ds.CanModify()) throw EDatabaseError(ds.Qualify("Cannot modify a read-only dataset"));
    listed();
    fire(ds.BeforeInsert, ds);
    fire(ds.BeforeScroll, ds);
    d.ClearEdit();
    // The new row lives only in the edit buffer until Post; rows, visible and pos stay untouched,
    // so Cancel has just the buffer to drop.
    d.edit.assign(static_cast<std::size_t>(d.slots), Variant::Null());
    d.appending = append;
    // A position in the visible list: Insert places the row before the current one and Append
    // after the last. With the cursor at 2 of 5 rows, Insert gives 2 and Append gives 5. Post
    // turns it into an index in rows.
    d.insertAt = append || d.pos < 0 ? static_cast<int>(d.visible.size()) : d.pos;
    d.modified = false;
    clearFieldFlags();
    setState(TDataSetState::dsInsert);
    // If OnNewRecord throws, an abort included, the half-made row is dropped and the dataset
    // returns to browsing the row it was on. After the commit, an exception from a later handler
    // leaves the insert open.
    UndoGuard cancel([&] {
      d.ClearEdit();
      setState(TDataSetState::dsBrowse);
      afterMove();
    });
    fire(ds.OnNewRecord, ds);
    cancel.Commit();
    // Defaults filled in by OnNewRecord do not count as user changes. CheckBrowseMode therefore
    // cancels a new row nobody has touched instead of posting it.
    d.modified = false;
    clearFieldFlags();
    afterMove();
    fire(ds.AfterInsert, ds);
    fire(ds.AfterScroll, ds);
    // AfterInsert or AfterScroll may already have posted or cancelled the row, hence the state
    // test. Values those handlers set are part of the remembered copy.
    if (d.state == TDataSetState::dsInsert) d.newRecord = d.edit;
  }
};

void TDataSet::Impl::CheckNotReading(const TDataSet& ds) const {
  if (readers > 0)
    throw EDatabaseError(ds.Qualify("Cannot move or change the dataset while a row is being read"));
}

void TDataSet::Impl::FieldChanged(TDataSet& ds, TField& f) {
  // Calculated fields are refreshed before OnChange, so that handler sees them matching the new
  // value. Data sources come last and get the field, which lets them update for that field alone.
  DataSetOps ops{ds, *this};
  ops.computeCalc();
  if (f.OnChange) f.OnChange(f);
  ops.notifyData(&f);
}

// ---- TDataSet ---------------------------------------------------------------

TDataSet::TDataSet() : d(std::make_unique<Impl>()) {}

TDataSet::~TDataSet() {
  // Sources outlive the dataset with no dataset set. Without this, their own SetDataSet would
  // later reach into the destroyed sources list.
  for (TDataSource* s : d->sources) s->m_dataSet = nullptr;
}

std::string TDataSet::Qualify(std::string_view text) const {
  if (Name.empty()) return std::string(text);
  return Name + ": " + std::string(text);
}

Variant TDataSet::ChangeValue(const TRowChange& change, const TField& field, bool old) {
  const Variant* v = ChangeValueAt(change, field, old);
  return v ? *v : Variant::Null();
}

const Variant* TDataSet::ChangeValueAt(const TRowChange& change, const TField& field, bool old) {
  // Gives nullptr for a calculated field, for a side the change does not have (an insert has no
  // old values, a delete no new ones) and for a slot beyond the row. ChangeValue turns each of
  // these into Null. The pointer is good only as long as the change's own value lists.
  if (field.Calculated()) return nullptr;
  const std::vector<Variant>* values = old ? change.oldValues : change.newValues;
  if (!values) return nullptr;
  const auto slot = static_cast<std::size_t>(field.m_slot);
  return slot < values->size() ? &(*values)[slot] : nullptr;
}

void TDataSet::ApplyChanges(const std::vector<TRowChange>&) {}

bool TDataSet::CanModify() const { return true; }

// ---- open and close ----------------------------------------------------------

void TDataSet::Open() {
  if (d->state != TDataSetState::dsInactive) {
    // Opening an open dataset does nothing unless its result is stale; then it is closed, with the
    // close events, and opened afresh.
    if (!Stale()) return;
    Close();
  }
  DataSetOps ops{*this, *d};
  fire(BeforeOpen, *this);
  ops.unbindResult();
  d->ResetRows();
  d->filterTree.reset();
  d->pos = -1;
  d->bof = d->eof = true;
  {
    // A failure in OpenCursor or in the filter leaves the dataset closed, with its result fields
    // put away, its rows dropped and its cursor closed. Exceptions from the handlers after the
    // commit leave it open.
    UndoGuard closed([&] {
      d->state = TDataSetState::dsInactive;
      ops.unbindResult();
      d->ResetRows();
      CloseCursor();
    });
    OpenCursor();
    // The filter handlers run inside rebuildVisible and need an active dataset, so the state is
    // set directly here without telling anyone.
    d->state = TDataSetState::dsBrowse;  // data sources hear it below
    if (d->filtered) ops.rebuildVisible(-1);
    closed.Commit();
  }
  d->pos = d->VisibleCount() == 0 ? -1 : 0;
  d->bof = true;
  d->eof = d->VisibleCount() == 0;
  // Put back to inactive so that setState sees a change and tells the sources. They hear of the
  // opening only once the position, bof and eof are final.
  d->state = TDataSetState::dsInactive;
  ops.setState(TDataSetState::dsBrowse);
  ops.afterMove();
  fire(AfterOpen, *this);
  if (!IsEmpty()) fire(AfterScroll, *this);
}

void TDataSet::Close() {
  if (d->state == TDataSetState::dsInactive) return;
  DataSetOps ops{*this, *d};
  d->CheckNotReading(*this);
  fire(BeforeClose, *this);
  d->ClearEdit();
  d->modified = false;
  // Sources learn of the inactive state before the cursor and the rows go; the data change that
  // empties the controls follows once everything is reset.
  ops.setState(TDataSetState::dsInactive);
  CloseCursor();
  ops.unbindResult();
  d->ResetRows();
  d->calc.clear();
  d->pos = -1;
  d->bof = d->eof = true;
  ops.notifyData(nullptr);
  fire(AfterClose, *this);
}

bool TDataSet::Active() const { return d->state != TDataSetState::dsInactive; }
TDataSetState TDataSet::State() const { return d->state; }

void TDataSet::SetResult(std::vector<TColumnDef> columns, std::vector<Variant> values) {
  const std::size_t ncol = columns.size();
  assert((ncol == 0 ? values.empty() : values.size() % ncol == 0) && "ragged result");
  BeginResult(columns);
  // The values lie row after row: 2 columns and 6 values make 3 rows. A list that does not divide
  // evenly trips the assertion above.
  for (std::size_t at = 0; ncol > 0 && at < values.size(); at += ncol) d->store.AppendRow(&values[at]);
  EndResult();
}

void TDataSet::BeginResult(const std::vector<TColumnDef>& columns) {
  // Starts the sequence a subclass follows: BeginResult, rows put into ResultRows, then EndResult.
  // BindResult may be called in between, so that later rows take their field's type as they are
  // put; otherwise EndResult calls it.
  d->store.Reset(static_cast<int>(columns.size()));
  d->pendingColumns = columns;  // into the room of the last result's
}

RowStore& TDataSet::ResultRows() { return d->store; }

// The base has no further rows to give, which ends the fetching loop; a result put in whole needs
// nothing more.
bool TDataSet::FetchRows(std::size_t) { return false; }

void TDataSet::BindResult(const std::uint8_t* whole) {
  DataSetOps ops{*this, *d};
  assert(!d->resultBound && "a result binds once an open");
  std::vector<TColumnDef>& columns = d->pendingColumns;
  const std::size_t ncol = columns.size();
  const std::uint32_t nrows = d->store.Rows();
  RowStore& store = d->store;

  // Columns without a declared type take the type of their first value.
  for (std::size_t c = 0; c < ncol; ++c) {
    if (columns[c].type != TFieldType::ftUnknown) continue;
    TFieldType t = TFieldType::ftString;
    for (std::uint32_t r = 0; r < nrows; ++r) {
      const CellValue v = store.Cell(r, static_cast<int>(c));
      // The first value that is not clear decides the type, and the break after the switch ends
      // the search. Numbers and booleans give ftFloat, dates ftDateTime, and a column with only
      // clear values stays ftString.
      if (v.IsClear()) continue;
      switch (v.Type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::String: t = TFieldType::ftString; break;
        case VarType::Integer:
        case VarType::Int64:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Boolean: t = TFieldType::ftFloat; break;
        case VarType::Date: t = TFieldType::ftDateTime; break;
      }
      break;
    }
    columns[c].type = t;
  }

  const std::vector<TFieldType>* slotType = nullptr;
  // The comparison uses the types resolved just above. A column without a declared type can
  // therefore come out differently from one open to the next, for example as text when its values
  // are all Null, and the fields are then bound anew.
  if (d->spareValid && DataSetOps::sameColumns(columns, d->spareColumns)) {
    // The columns of the last result: its fields bind as they did, as new ones.
    for (auto& f : d->spare) {
      Impl::ResetField(*f);
      d->fields.push_back(std::move(f));
    }
    d->spare.clear();
    // Normally the index still holds the spare fields from unbindResult, and their order in Fields
    // is the same as before, so it can be kept. Otherwise they have to be entered again.
    if (!d->spareIndexed) ops.rebuildIndex();
  } else {
    d->spareSlotTypes = ops.bindFields(columns);  // indexes the fields
    d->spare.clear();
    d->spareColumns = columns;
    d->spareValid = true;
  }
  slotType = &d->spareSlotTypes;
  d->resultBound = true;

  // Values take their field's type: the rows put so far are put again where
  // one of them differs; later rows take it as they are put.
  store.SetTypes(*slotType, whole);
  for (std::uint32_t r = 0; ncol > 0 && r < nrows; ++r) {
    bool differs = false;
    for (std::size_t c = 0; c < ncol && !differs; ++c) {
      const VarType vt = store.Cell(r, static_cast<int>(c)).Type();
      const VarType want = store.SlotType(static_cast<int>(c));
      // Null fits a slot of any type, and a slot type of Empty asks for no conversion. A row is
      // rewritten only when some other value has the wrong type, as with text in a float slot, and
      // then the whole row is put again in its own place.
      differs = !(vt == want || vt == VarType::Null || want == VarType::Empty);
    }
    if (!differs) continue;
    RowStore::RowWriter w = store.BeginRow();
    for (std::size_t c = 0; c < ncol; ++c) w.Put(store.Cell(r, static_cast<int>(c)));
    w.Replace(r);
  }
  d->slots = static_cast<int>(ncol);
}

void TDataSet::EndResult(bool more) {
  if (!d->resultBound) BindResult(nullptr);
  d->rows.clear();
  d->visible.clear();
  // A new result starts without Row records; listed() makes them on the first edit, delete or
  // filter.
  d->dense = true;
  d->more = more;
  d->nextId = static_cast<std::int64_t>(d->store.Rows());
  // Change numbers start at 1, since 0 marks a row with no pending change.
  d->nextSeq = 1;
}

// ---- fields -------------------------------------------------------------------

int TDataSet::FieldCount() const { return static_cast<int>(d->fields.size()); }

TField& TDataSet::Fields(int i) const {
  assert(i >= 0 && i < FieldCount() && "field index out of range");
  return *d->fields[static_cast<std::size_t>(i)];
}

TField* TDataSet::FindField(std::string_view name) const {
  // The index may hold the fields kept for a reopen: no field while no result is bound.
  const auto bound = [this](TField* f) { return d->resultBound || f->m_index < d->persistentCount; };
  Impl::NameHit& hit = d->NameHitOf(name);
  // A remembered hit must match the exact spelling asked for and must still be bound, because a
  // hit on a result field outlives the close.
  if (hit.field && hit.name == name && bound(hit.field)) return hit.field;
  const auto find = [this, &bound](std::string_view n) -> TField* {
    auto it = d->byName.find(n);
    if (it == d->byName.end()) return nullptr;
    return bound(it->second) ? it->second : nullptr;
  };
  TField* f = find(name);
  // A qualified name falls back to what follows its last dot, so "T.ID" finds ID unless a field is
  // really called "T.ID". Names not found are not remembered and go through the search again.
  if (!f) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) f = find(name.substr(dot + 1));
  }
  if (f) {
    hit.name.assign(name);
    hit.field = f;
  }
  return f;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  if (TField* f = FindField(name)) return *f;
  throw EDatabaseError(Qualify("Field '" + std::string(name) + "' not found"));
}

std::vector<std::string> TDataSet::GetFieldNames() const {
  std::vector<std::string> out;
  for (auto& f : d->fields) out.push_back(f->FieldName());
  return out;
}

TField& TDataSet::AddField(std::string name, TFieldType type, int size, TFieldKind kind) {
  if (Active()) throw EDatabaseError(Qualify("Cannot perform this operation on an open dataset"));
  // FindField also accepts a qualified name, so adding "T.ID" beside ID gets a hit. Comparing the
  // full names lets that through and refuses a true repeat.
  if (TField* f = FindField(name); f && SameText(f->FieldName(), name))
    throw EDatabaseError(Qualify("Duplicate field name '" + name + "'"));
  auto f = std::unique_ptr<TField>(new TField(*this, std::move(name), type, kind, size));
  TField& ref = *f;
  const bool last = d->fields.size() == static_cast<std::size_t>(d->persistentCount);
  // Inserted right after the persistent fields, keeping them as the front part of Fields.
  // unbindResult and the bound test in FindField both depend on that split.
  d->fields.insert(d->fields.begin() + d->persistentCount, std::move(f));
  ++d->persistentCount;
  if (last && d->spare.empty() && !d->spareValid && !d->spareIndexed) {
    // Defined after the others with nothing kept for a reopen: the index only gains this one.
    ref.m_index = d->persistentCount - 1;
    d->byName.emplace(ref.FieldName(), &ref);
    d->ForgetNameHits();
    return ref;
  }
  // Fields kept from the last result were bound with the old definitions, so they are discarded
  // and the next open binds from scratch.
  DataSetOps{*this, *d}.dropSpare();
  return ref;
}

void TDataSet::ClearFields() {
  if (Active()) throw EDatabaseError(Qualify("Cannot perform this operation on an open dataset"));
  d->fields.clear();
  d->persistentCount = 0;
  DataSetOps{*this, *d}.dropSpare();
}

// ---- navigation -----------------------------------------------------------------

void TDataSet::First() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  fire(BeforeScroll, *this);
  // First needs no fetch, as the top row is already there if the dataset has one. bof is set even
  // when the cursor was on that row before; eof is set only when there are no rows.
  d->pos = d->VisibleCount() == 0 ? -1 : 0;
  d->bof = true;
  d->eof = d->VisibleCount() == 0;
  ops.afterMove();
  fire(AfterScroll, *this);
}

void TDataSet::Last() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  fire(BeforeScroll, *this);
  // The last row is known only when the source is exhausted, so this fetches the whole result.
  ops.needAll();
  d->pos = static_cast<int>(d->VisibleCount()) - 1;
  d->eof = true;
  d->bof = d->VisibleCount() == 0;
  ops.afterMove();
  fire(AfterScroll, *this);
}

void TDataSet::Next() {
  // A fetched row ahead, browsed with nothing listening: what MoveBy(1) does comes to this.
  Impl& i = *d;
  // Each condition rules out something MoveBy would have to do: end an edit, refuse because of a
  // reader, compute fields, tell sources, record a change for disabled controls, fire events or
  // fetch. Something new done on a move has to be added to this test too.
  if (i.state == TDataSetState::dsBrowse && i.readers == 0 && !i.eof && i.calcSlots == 0 && i.disableCount == 0 &&
      i.sources.empty() && !BeforeScroll && !AfterScroll && i.pos + 1 < static_cast<std::int64_t>(i.VisibleCount())) {
    ++i.pos;
    i.bof = false;
    return;
  }
  MoveBy(1);
}
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (d->Editing()) CheckBrowseMode();
  fire(BeforeScroll, *this);
  int moved = 0;
  // Moving further past an end already reached changes nothing and returns 0, though both scroll
  // events still fire. An empty dataset has both flags set, so the clamping below has at least one
  // row to land on.
  if ((distance > 0 && !d->eof) || (distance < 0 && !d->bof)) {
    d->bof = d->eof = false;
    const std::int64_t wanted = std::int64_t(d->pos) + distance;
    if (distance > 0) ops.need(static_cast<std::size_t>(std::min<std::int64_t>(wanted, INT32_MAX)) + 1);
    const int n = static_cast<int>(d->VisibleCount());
    int target = d->pos + distance;
    // At position 3 of 5 rows, MoveBy(10) asks for 14 rows, gets 5, lands on 4 with eof set and
    // returns 1. Next on the last row moves 0 and only sets eof, the row staying current; that is
    // what ends a loop running until Eof.
    if (target >= n) {
      target = n - 1;
      d->eof = true;
    }
    if (target < 0) {
      target = 0;
      d->bof = true;
    }
    moved = target - d->pos;
    d->pos = target;
    if (moved != 0) ops.afterMove();
  }
  fire(AfterScroll, *this);
  return moved;
}

bool TDataSet::Eof() const { return d->eof; }
bool TDataSet::Bof() const { return d->bof; }

bool TDataSet::IsEmpty() const {
  return d->VisibleCount() == 0 && d->state != TDataSetState::dsInsert;
}

int TDataSet::RecordCount() const {
  // Counting fetches: the buffer grows, nothing callers see changes.
  DataSetOps{const_cast<TDataSet&>(*this), *d}.needAll();
  return static_cast<int>(d->VisibleCount());
}

int TDataSet::RowsFetched() const {
  if (!Active()) return 0;
  return static_cast<int>(d->dense ? d->store.Rows() : d->fetched);
}

int TDataSet::FetchedRecordCount() const { return Active() ? static_cast<int>(d->VisibleCount()) : 0; }

bool TDataSet::MoreToFetch() const { return Active() && d->more; }

int TDataSet::RecNo() const {
  // Numbers start at 1. The answer 0 means no row, or a row being inserted, which has no place
  // yet.
  if (d->state == TDataSetState::dsInsert || d->pos < 0) return 0;
  return d->pos + 1;
}

void TDataSet::SetRecNo(int recNo) {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  if (recNo > 0) ops.need(static_cast<std::size_t>(recNo));
  if (d->VisibleCount() == 0) return;
  // Out-of-range numbers are clamped: with 10 rows, 0 goes to row 1 and 50 to row 10. Asking for
  // the row the cursor is on fires no scroll events and leaves bof and eof alone.
  const int target = std::clamp(recNo, 1, static_cast<int>(d->VisibleCount())) - 1;
  if (target == d->pos) return;
  fire(BeforeScroll, *this);
  d->pos = target;
  d->bof = d->eof = false;
  ops.afterMove();
  fire(AfterScroll, *this);
}

TBookmark TDataSet::GetBookmark() const {
  const std::int64_t r = d->CurrentRow();
  if (r < 0 || d->state == TDataSetState::dsInsert) return {};
  return TBookmark{d->RowId(static_cast<std::size_t>(r))};
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  if (!b || !Active()) return false;
  // Checking a bookmark may fetch rows up to its position; the cursor does not move.
  DataSetOps ops{const_cast<TDataSet&>(*this), *d};
  return ops.bookmarkPos(b) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  // The row is looked for before BeforeScroll, so a lost bookmark raises without a scroll event
  // and without moving the cursor.
  const int found = ops.bookmarkPos(b);
  if (found < 0) throw EDatabaseError(Qualify("Record not found"));
  fire(BeforeScroll, *this);
  d->pos = found;
  d->bof = d->eof = false;
  ops.afterMove();
  fire(AfterScroll, *this);
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValue, TLocateOptions options) {
  return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

bool TDataSet::Locate(std::string_view keyFields, const std::vector<Variant>& keyValues,
                      TLocateOptions options) {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  fire(BeforeScroll, *this);
  const std::int64_t at = ops.findRow(keyFields, keyValues, options);
  // A miss leaves the row, bof and eof as they were. BeforeScroll has fired by then and
  // AfterScroll does not follow, so handlers must not count on the pair.
  if (at < 0) return false;
  d->pos = static_cast<int>(at);
  d->bof = d->eof = false;
  ops.afterMove();
  fire(AfterScroll, *this);
  return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValue,
                         std::string_view resultField) {
  return Lookup(keyFields, std::vector<Variant>{keyValue}, resultField);
}

Variant TDataSet::Lookup(std::string_view keyFields, const std::vector<Variant>& keyValues,
                         std::string_view resultField) {
  std::vector<Variant> r = LookupValues(keyFields, keyValues, resultField);
  return r.empty() ? Variant::Null() : r.front();
}

std::vector<Variant> TDataSet::LookupValues(std::string_view keyFields,
                                            const std::vector<Variant>& keyValues,
                                            std::string_view resultFields) {
  DataSetOps ops{*this, *d};
  ops.checkActive();
  // The cursor stays where it is, but an edit in progress is still posted or cancelled first.
  CheckBrowseMode();
  const std::int64_t at = ops.findRow(keyFields, keyValues, 0);
  // An empty list means that no row matched, while a match gives one value per result name. Lookup
  // turns the empty list into Null, so its caller cannot tell a missing row from a Null field.
  // Calculated result fields come out as Null.
  if (at < 0) return {};
  const std::size_t row = d->VisibleRow(static_cast<std::size_t>(at));
  std::vector<Variant> out;
  for (const std::string& n : splitNames(resultFields)) {
    TField& f = FieldByName(n);
    out.push_back(f.Calculated() ? Variant::Null() : d->At(row, f.m_slot).ToVariant());
  }
  return out;
}

// ---- reading other rows ------------------------------------------------------------

TRowReader::TRowReader(TDataSet& ds, int recNo) : m_ds(ds), m_savedProbe(ds.d->probe) {
  TDataSet::Impl& d = *ds.d;
  DataSetOps ops{ds, d};
  ops.checkActive();
  std::int64_t row = -1;  // the current row
  // Asking for the current row leaves row at -1, so the edit buffer and the calculated values
  // already there are used. During an insert RecNo is 0, and 0 is then the number that reads the
  // new row.
  if (recNo != ds.RecNo()) {
    if (recNo > 0) ops.need(static_cast<std::size_t>(recNo));
    if (recNo < 1 || recNo > static_cast<int>(d.VisibleCount()))
      throw EDatabaseError(ds.Qualify("Record not found"));
    row = static_cast<std::int64_t>(d.VisibleRow(static_cast<std::size_t>(recNo - 1)));
  }
  // The outer reader's calculated values and probe are put aside, so readers can be nested. They
  // have to end in reverse order of their creation, since each puts back what it found.
  m_savedCalc = std::move(d.probeCalc);
  d.probeCalc.clear();
  d.probe = row;
  // While this is above zero, moving and editing raise through CheckNotReading; otherwise the
  // probed row index could go stale under the reader.
  ++d.readers;
  if (row < 0) return;
  // The destructor does not run for a constructor that throws, so an exception from OnCalcFields
  // has to be undone here or the dataset would stay locked.
  UndoGuard restore([&] {
    --d.readers;
    d.probe = m_savedProbe;
    d.probeCalc = std::move(m_savedCalc);
  });
  ops.computeProbeCalc();
  restore.Commit();
}

TRowReader::~TRowReader() {
  TDataSet::Impl& d = *m_ds.d;
  --d.readers;
  d.probe = m_savedProbe;
  d.probeCalc = std::move(m_savedCalc);
}

Variant TDataSet::RowValue(int recNo, const TField& field) {
  if (field.m_dataSet != this)
    throw EDatabaseError(Qualify("Field '" + field.FieldName() + "' not found"));
  // A data field of another row is read directly, without running OnCalcFields. A calculated field
  // or the current row goes through a reader, which sets up the values Value() needs.
  if (!field.Calculated() && recNo != RecNo()) {
    DataSetOps ops{*this, *d};
    ops.checkActive();
    if (recNo > 0) ops.need(static_cast<std::size_t>(recNo));
    if (recNo < 1 || recNo > static_cast<int>(d->VisibleCount()))
      throw EDatabaseError(Qualify("Record not found"));
    return d->At(d->VisibleRow(static_cast<std::size_t>(recNo - 1)), field.m_slot).ToVariant();
  }
  TRowReader reader(*this, recNo);
  return field.Value();
}

Variant TDataSet::RowValue(int recNo, std::string_view fieldName) {
  return RowValue(recNo, FieldByName(fieldName));
}

bool TDataSet::ReadingRow() const { return d->readers > 0; }

// ---- editing ---------------------------------------------------------------------

void TDataSet::Edit() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (d->Editing()) return;
  if (d->VisibleCount() == 0) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError(Qualify("Cannot modify a read-only dataset"));
  // Rows must have records before one can change; commitRow asserts it. This makes the first edit
  // fetch the rest of the result.
  ops.listed();
  fire(BeforeEdit, *this);
  d->BeginEdit(d->CurrentRow());
  d->modified = false;
  ops.clearFieldFlags();
  ops.setState(TDataSetState::dsEdit);
  ops.afterMove();
  fire(AfterEdit, *this);
}


void TDataSet::Insert() {
  DataSetOps{*this, *d}.beginInsert(false);
}

void TDataSet::Append() {
  DataSetOps{*this, *d}.beginInsert(true);
}

void TDataSet::Post() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (!d->Editing()) throw EDatabaseError(Qualify("Dataset not in edit or insert mode"));
  {
    const std::vector<TDataSource*> sources = d->sources;
    // Controls write their pending text into the fields first, so BeforePost sees the final
    // values. The list is copied because a control's handler may unlink a source.
    for (TDataSource* s : sources)
      if (ops.stillLinked(s)) s->NotifyUpdateData();
  }
  fire(BeforePost, *this);
  if (!d->Editing()) return;  // a handler cancelled the edit
  // Checked after BeforePost, so that handler can still fill in required fields.
  ops.checkRequired();
  d->CompleteEdit();
  const bool inserting = d->state == TDataSetState::dsInsert;
  const std::int64_t cur = d->CurrentRow();
  if (!d->cached) {
    std::vector<Variant> old;
    if (!inserting) old = d->OldValues(static_cast<std::size_t>(cur));
    TRowChange change{inserting ? TUpdateKind::ukInsert : TUpdateKind::ukModify, &d->edit,
                      inserting ? nullptr : &old};
    // Without cached updates the database is written before the buffer. If this throws, rows are
    // unchanged and the dataset is still in edit or insert mode. The change points at the edit
    // buffer and the local old values, so it must not be kept after the call.
    ApplyChanges({change});
  }
  std::size_t rowIndex = 0;
  if (inserting) {
    Impl::Row r;
    r.id = d->nextId++;
    r.status = TUpdateStatus::usInserted;
    r.seq = d->nextSeq++;
    r.cur = std::make_unique<std::vector<Variant>>(std::move(d->edit));
    // Turns the visible position into an index in rows. With rows 2, 5 and 7 visible and insertAt
    // 1, the new row goes in at 5, just before the row the cursor was on; a position past the end
    // puts it after the last row, hidden ones included.
    rowIndex = d->insertAt < static_cast<int>(d->visible.size())
                   ? d->visible[static_cast<std::size_t>(d->insertAt)]
                   : d->rows.size();
    d->rows.insert(d->rows.begin() + static_cast<std::ptrdiff_t>(rowIndex), std::move(r));
  } else {
    rowIndex = static_cast<std::size_t>(cur);
    Impl::Row& r = d->rows[rowIndex];
    if (r.cur)
      *r.cur = std::move(d->edit);
    else
      r.cur = std::make_unique<std::vector<Variant>>(std::move(d->edit));
    // A row already pending keeps its status and number. An inserted row edited again is still one
    // insert, and a modified row stays in the order of its first change.
    if (r.status == TUpdateStatus::usUnmodified) {
      r.status = TUpdateStatus::usModified;
      r.seq = d->nextSeq++;
    }
  }
  if (!d->cached) ops.commitRow(rowIndex);
  d->ClearEdit();
  d->modified = false;
  ops.clearFieldFlags();
  // The edit buffer is empty by now, so the filter has to read the stored row. The state is browse
  // while it runs, then goes back so that setState announces the change once the position is
  // settled.
  d->state = TDataSetState::dsBrowse;
  // A changed row that the filter still accepts keeps its place (marking every
  // row of a long filtered list stays linear); any other row is placed again.
  if (inserting || !d->filtered || d->dense || !ops.accept(rowIndex)) ops.placeRow(rowIndex, inserting);
  d->bof = d->eof = d->visible.empty();
  d->state = inserting ? TDataSetState::dsInsert : TDataSetState::dsEdit;
  ops.setState(TDataSetState::dsBrowse);
  ops.afterMove();
  fire(AfterPost, *this);
}

void TDataSet::Cancel() {
  DataSetOps ops{*this, *d};
  // Calling it outside an edit is harmless. The cursor never left its row for an insert, so
  // afterMove shows the row that was current before.
  if (!d->Editing()) return;
  d->CheckNotReading(*this);
  fire(BeforeCancel, *this);
  d->ClearEdit();
  d->modified = false;
  ops.clearFieldFlags();
  ops.setState(TDataSetState::dsBrowse);
  ops.afterMove();
  fire(AfterCancel, *this);
}

void TDataSet::Delete() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  // A row still being inserted was never stored, so deleting it is the same as cancelling it.
  if (d->state == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (d->VisibleCount() == 0)
    throw EDatabaseError(Qualify("Cannot perform this operation on an empty dataset"));
  if (!CanModify()) throw EDatabaseError(Qualify("Cannot modify a read-only dataset"));
  ops.listed();
  fire(BeforeDelete, *this);
  fire(BeforeScroll, *this);
  const auto rowIndex = static_cast<std::size_t>(d->CurrentRow());
  Impl::Row& r = d->rows[rowIndex];
  if (!d->cached) {
    const std::vector<Variant> old = d->OldValues(rowIndex);
    // The database goes first: if it refuses, the row is still in place.
    ApplyChanges({TRowChange{TUpdateKind::ukDelete, nullptr, &old}});
    // A row inserted under cached updates is unknown to the database, so it is erased below
    // without a trace. Other cached deletes only mark the row, which keeps it for ApplyUpdates to
    // send and for CancelUpdates to bring back.
    d->rows.erase(d->rows.begin() + static_cast<std::ptrdiff_t>(rowIndex));
  } else if (r.status == TUpdateStatus::usInserted) {
    d->rows.erase(d->rows.begin() + static_cast<std::ptrdiff_t>(rowIndex));
  } else {
    if (r.status == TUpdateStatus::usUnmodified) r.seq = d->nextSeq++;
    r.status = TUpdateStatus::usDeleted;
  }
  d->ClearEdit();
  d->modified = false;
  ops.setState(TDataSetState::dsBrowse);
  // The cursor keeps its position, so the following row becomes current. Deleting at 1 shows the
  // former row 2; deleting the last of 5 rows moves from 4 to 3.
  ops.rebuildVisible(-1);
  d->bof = d->eof = d->visible.empty();
  ops.afterMove();
  fire(AfterDelete, *this);
  fire(AfterScroll, *this);
}

void TDataSet::CheckBrowseMode() {
  DataSetOps{*this, *d}.checkActive();
  if (!d->Editing()) return;
  d->CheckNotReading(*this);
  // Leaving a row saves it only when something was changed. A Post that throws passes through
  // here, which keeps the navigation methods from moving off a row that cannot be saved.
  if (d->modified)
    Post();
  else
    Cancel();
}

bool TDataSet::Modified() const { return d->modified; }

void TDataSet::MarkNewRecordValues() {
  if (d->state == TDataSetState::dsInsert) d->newRecord = d->edit;
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  int k = 0;
  // Values go to the data fields in field order, with calculated ones not counted. Missing values
  // leave the new row's defaults and extra ones are ignored.
  for (auto& f : d->fields) {
    if (f->Calculated()) continue;
    if (k < static_cast<int>(values.size())) f->SetValue(values[static_cast<std::size_t>(k)]);
    ++k;
  }
  Post();
}

// ---- filter ----------------------------------------------------------------------

const std::string& TDataSet::Filter() const { return d->filterText; }
bool TDataSet::Filtered() const { return d->filtered; }

void TDataSet::SetFilter(std::string expr) {
  d->filterText = std::move(expr);
  // Only the parsed form is dropped here; a wrong expression raises when the filter is next
  // applied, which is at once if filtering is on and the dataset is open.
  d->filterTree.reset();
  if (d->filtered && Active()) Refilter();
}

void TDataSet::SetFiltered(bool on) {
  if (d->filtered == on) return;
  d->filtered = on;
  d->filterTree.reset();
  if (Active()) Refilter();
}

void TDataSet::Refilter() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  CheckBrowseMode();
  d->filterTree.reset();
  ops.rebuildVisible(-1);
  First();
}

// ---- controls --------------------------------------------------------------------

void TDataSet::DisableControls() {
  if (d->disableCount++ == 0) {
    // Calls nest, and only the outermost records the state to compare with later.
    d->stateAtDisable = d->state;
    d->pendingChange = false;
  }
}

void TDataSet::EnableControls() {
  if (d->disableCount == 0) return;
  if (--d->disableCount > 0) return;
  DataSetOps ops{*this, *d};
  // Sources hear of a state change only if the state ended up different, so an edit posted in
  // between stays silent. The data change is sent in any case. A call without a matching
  // DisableControls was ignored above.
  if (d->state != d->stateAtDisable) ops.notifyState();
  d->pendingChange = false;
  ops.notifyData(nullptr);
}

bool TDataSet::ControlsDisabled() const { return d->disableCount > 0; }

const std::vector<TDataSource*>& TDataSet::DataSources() const { return d->sources; }

// ---- cached updates --------------------------------------------------------------

bool TDataSet::CachedUpdates() const { return d->cached; }

void TDataSet::SetCachedUpdates(bool on) {
  if (d->cached == on) return;
  // Pending changes are dropped, not applied; call ApplyUpdates and CommitUpdates first to keep
  // them.
  if (!on && Active()) CancelUpdates();
  d->cached = on;
}

bool TDataSet::UpdatesPending() const {
  // A dense dataset has no pending changes, because each method that changes a row lists the rows
  // first.
  if (!d->cached || d->dense) return false;
  for (const Impl::Row& r : d->rows)
    if (r.status != TUpdateStatus::usUnmodified) return true;
  return false;
}

void TDataSet::ApplyUpdates() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (!d->cached) throw EDatabaseError(Qualify("Not in cached update mode"));
  CheckBrowseMode();
  if (d->dense) return;  // nothing changed
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t i = 0; i < d->rows.size(); ++i)
    if (d->rows[i].status != TUpdateStatus::usUnmodified) order.emplace_back(d->rows[i].seq, i);
  if (order.empty()) return;
  // Changes go out in the order the rows were first changed, not in row order, so a master row
  // inserted before another row that refers to it is also written before it.
  std::sort(order.begin(), order.end());
  std::vector<std::vector<Variant>> storage;
  // The changes hold pointers into this list. A row adds at most two entries, so the reserved room
  // means no reallocation moves them.
  storage.reserve(order.size() * 2);
  std::vector<TRowChange> changes;
  changes.reserve(order.size());
  for (const auto& [seq, i] : order) {
    const Impl::Row& r = d->rows[i];
    TRowChange c{TUpdateKind::ukModify, nullptr, nullptr};
    switch (r.status) {
      case TUpdateStatus::usUnmodified: continue;
      case TUpdateStatus::usModified:
        c.kind = TUpdateKind::ukModify;
        storage.push_back(d->RowValues(i));
        c.newValues = &storage.back();
        storage.push_back(d->OldValues(i));
        c.oldValues = &storage.back();
        break;
      case TUpdateStatus::usInserted:
        c.kind = TUpdateKind::ukInsert;
        storage.push_back(d->RowValues(i));
        c.newValues = &storage.back();
        break;
      case TUpdateStatus::usDeleted:
        c.kind = TUpdateKind::ukDelete;
        storage.push_back(d->OldValues(i));
        c.oldValues = &storage.back();
        break;
    }
    changes.push_back(c);
  }
  // The rows stay marked as pending afterwards. CommitUpdates clears the marks, so after a failure
  // or a rollback the same changes can be applied again.
  ApplyChanges(changes);
}

void TDataSet::CommitUpdates() {
  DataSetOps ops{*this, *d};
  if (!Active()) return;
  d->CheckNotReading(*this);
  if (d->dense) return;  // nothing changed
  d->CompleteEdit();  // the rows move below
  const std::int64_t cur = d->CurrentRow();
  // Dropping deleted rows shifts the indexes, so the current row is remembered by id. With no
  // current row this is -1, which no row carries, and the cursor falls back to its clamped
  // position.
  const std::int64_t curId = cur >= 0 ? d->rows[static_cast<std::size_t>(cur)].id : -1;
  std::vector<Impl::Row> kept;
  kept.reserve(d->rows.size());
  for (std::size_t i = 0; i < d->rows.size(); ++i) {
    if (d->rows[i].status == TUpdateStatus::usDeleted) continue;
    ops.commitRow(i);
    kept.push_back(std::move(d->rows[i]));
  }
  d->rows = std::move(kept);
  std::int64_t keep = -1;
  for (std::size_t i = 0; i < d->rows.size(); ++i)
    if (d->rows[i].id == curId) keep = static_cast<std::int64_t>(i);
  // The visible list still holds the old indexes up to here, so nothing may read through it in
  // between.
  ops.rebuildVisible(keep);
}

void TDataSet::CancelUpdates() {
  DataSetOps ops{*this, *d};
  if (!Active()) return;
  d->CheckNotReading(*this);
  if (d->Editing()) Cancel();
  if (d->dense) {  // nothing changed
    d->bof = d->eof = d->VisibleCount() == 0;
    ops.afterMove();
    return;
  }
  const std::int64_t cur = d->CurrentRow();
  const std::int64_t curId = cur >= 0 ? d->rows[static_cast<std::size_t>(cur)].id : -1;
  std::vector<Impl::Row> kept;
  kept.reserve(d->rows.size());
  for (Impl::Row& r : d->rows) {
    // Inserted rows go, and the others return to their store values, which also brings deleted
    // rows back. If the current row was an inserted one, its id is not found below and the cursor
    // keeps its position.
    if (r.status == TUpdateStatus::usInserted) continue;
    r.cur.reset();
    r.status = TUpdateStatus::usUnmodified;
    r.seq = 0;
    kept.push_back(std::move(r));
  }
  d->rows = std::move(kept);
  std::int64_t keep = -1;
  for (std::size_t i = 0; i < d->rows.size(); ++i)
    if (d->rows[i].id == curId) keep = static_cast<std::int64_t>(i);
  ops.rebuildVisible(keep);
  d->bof = d->eof = d->visible.empty();
  ops.afterMove();
}

void TDataSet::RevertRecord() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (d->Editing()) Cancel();
  const std::int64_t cur = d->CurrentRow();
  if (cur < 0) return;
  if (d->dense) {  // nothing changed
    d->bof = d->eof = d->VisibleCount() == 0;
    ops.afterMove();
    return;
  }
  Impl::Row& r = d->rows[static_cast<std::size_t>(cur)];
  // Reverting an inserted row removes it, and the cursor stays at the same position. A deleted row
  // cannot be reverted here, since it is not visible and so cannot be current; CancelUpdates
  // brings it back.
  if (r.status == TUpdateStatus::usInserted) {
    d->rows.erase(d->rows.begin() + cur);
    ops.rebuildVisible(-1);
  } else {
    r.cur.reset();
    r.status = TUpdateStatus::usUnmodified;
    r.seq = 0;
  }
  d->bof = d->eof = d->VisibleCount() == 0;
  ops.afterMove();
}

TUpdateStatus TDataSet::UpdateStatus() const {
  if (d->state == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  const std::int64_t cur = d->CurrentRow();
  return cur < 0 ? TUpdateStatus::usUnmodified : d->Status(static_cast<std::size_t>(cur));
}

void TDataSet::ClearRows() {
  DataSetOps ops{*this, *d};
  ops.checkMovable();
  if (d->Editing()) Cancel();
  // The rows the source still had go too.
  d->store.Clear();
  d->dense = true;
  d->more = false;
  d->rows.clear();
  d->visible.clear();
  d->pos = -1;
  d->bof = d->eof = true;
  ops.afterMove();
}

// ---- TDataSource -----------------------------------------------------------------

TDataSource::~TDataSource() {
  // Links are let go before the dataset, so the notifications from SetDataSet below reach the
  // source's own events but no link.
  for (TDataLink* l : m_links) l->m_source = nullptr;
  m_links.clear();
  m_hearers.clear();
  ++m_linksVersion;
  SetDataSet(nullptr);
}

bool TDataSource::Linked(const TDataLink* link) const {
  // Compares addresses only, so it may be asked about a link that has already been destroyed.
  return std::find(m_links.begin(), m_links.end(), link) != m_links.end();
}

namespace {

/// The links a notification goes to, as they stood when it began: a link
/// may come or go while another is told. A form's field change notifies its
/// hundred or so controls: the copy is on the stack up to a few hundred.
class LinksAtStart {
 public:
  explicit LinksAtStart(const std::vector<TDataLink*>& links) : m_size(links.size()) {
    if (m_size > kOnStack) m_heap.assign(links.begin(), links.end());
    else std::copy(links.begin(), links.end(), m_stack);
  }
  LinksAtStart(const LinksAtStart&) = delete;
  LinksAtStart& operator=(const LinksAtStart&) = delete;

  // The start is worked out from the size on each call and points into the object itself for up to
  // 256 links, so copying is ruled out above.
  TDataLink* const* begin() const { return m_size > kOnStack ? m_heap.data() : m_stack; }
  TDataLink* const* end() const { return begin() + m_size; }

 private:
  static constexpr std::size_t kOnStack = 256;
  std::size_t m_size;
  TDataLink* m_stack[kOnStack];
  std::vector<TDataLink*> m_heap;
};

}  // namespace

void TDataSource::NotifyDataChange(TField* field, bool always) {
  // A disabled source passes on no data changes. SetDataSet uses always to get through, since
  // links must learn that their dataset was exchanged.
  if (!Enabled && !always) return;
  if (!m_hearers.empty()) {
    // The links hearing when it began, mostly a few of a form's hundred.
    const LinksAtStart links(m_hearers);
    const unsigned long long versao = m_linksVersion;
    // While the version is unchanged no link has come or gone, which spares a search per link.
    // After a change each link is looked up before it is touched. m_hears is tested last because a
    // link can stop hearing without changing the version.
    for (TDataLink* l : links)
      if ((m_linksVersion == versao || Linked(l)) && l->m_hears) l->DataChanged(field);
  }
  if (OnDataChange) OnDataChange(*this, field);
}

void TDataSource::NotifyStateChange() {
  // State changes go to all links, not just those hearing data changes, and also when the source
  // is disabled.
  const LinksAtStart links(m_links);
  const unsigned long long versao = m_linksVersion;
  for (TDataLink* l : links)
    if (m_linksVersion == versao || Linked(l)) l->StateChanged();
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::NotifyUpdateData() {
  const LinksAtStart links(m_links);
  const unsigned long long versao = m_linksVersion;
  for (TDataLink* l : links)
    if (m_linksVersion == versao || Linked(l)) l->UpdateData();
  if (OnUpdateData) OnUpdateData(*this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (m_dataSet == dataSet) return;
  if (m_dataSet) {
    // The dataset's list and m_dataSet must agree: the dataset's destructor uses its list to clear
    // the sources' pointers. Both are updated before anyone is told, so handlers already see the
    // new dataset.
    auto& v = m_dataSet->d->sources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  m_dataSet = dataSet;
  if (m_dataSet) m_dataSet->d->sources.push_back(this);
  NotifyStateChange();
  NotifyDataChange(nullptr, true);
}

TDataSetState TDataSource::State() const {
  return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit() {
  // Starts an edit on behalf of a control only from browse state, so it does nothing when an edit
  // is under way, the dataset is closed or AutoEdit is off.
  if (AutoEdit && m_dataSet && m_dataSet->State() == TDataSetState::dsBrowse) m_dataSet->Edit();
}

// ---- TDataLink -------------------------------------------------------------------

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  if (m_source == source) return;
  if (m_source) {
    // The link has to leave both lists, since a notification follows the pointers in either.
    // Raising the version makes a notification in progress check the remaining links before
    // calling them. The link itself is not told of its new source here.
    auto& v = m_source->m_links;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    auto& h = m_source->m_hearers;
    h.erase(std::remove(h.begin(), h.end(), this), h.end());
    ++m_source->m_linksVersion;
  }
  m_source = source;
  if (m_source) {
    m_source->m_links.push_back(this);
    if (m_hears) m_source->m_hearers.push_back(this);
    ++m_source->m_linksVersion;
  }
}

void TDataLink::SetHearsDataChanges(bool hears) {
  if (m_hears == hears) return;
  m_hears = hears;
  if (!m_source) return;
  auto& h = m_source->m_hearers;
  // Removal keeps the order of the rest. A link that starts hearing again may belong in the
  // middle, so the list is rebuilt to tell links in the order they were attached.
  if (!hears) {
    h.erase(std::remove(h.begin(), h.end(), this), h.end());
    return;
  }
  // In the order of the links: made again from them.
  h.clear();
  for (TDataLink* l : m_source->m_links)
    if (l->m_hears) h.push_back(l);
}

TDataSet* TDataLink::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

bool TDataLink::Active() const {
  const TDataSet* ds = DataSet();
  return ds && ds->Active();
}

bool TDataLink::Editing() const {
  const TDataSet* ds = DataSet();
  return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

}  // namespace platform::db
