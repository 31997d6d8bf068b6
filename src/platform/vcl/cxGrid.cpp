// cxGrid.cpp - the grid component's editors and table views over datasets.
#include "platform/vcl/cxGrid.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>

namespace platform::vcl {

using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;

/// Row `recNo` exists: the current row, or a visible row.
static bool hasRow(const TDataSet& ds, int recNo) {
  // The first test admits the current row even when its number lies outside 1..RecordCount(), as
  // for a row being inserted, which has number 0.
  return ds.Active() && (recNo == ds.RecNo() || (recNo >= 1 && recNo <= ds.RecordCount()));
}

// ---- editors -----------------------------------------------------------------------

TcxCustomEdit::TcxCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  DataBinding.SetOnDataChange([this](TField* field) { fieldChanged(field); });
  // Only pending text drops on a change: the link hears them from the first typing on.
  DataBinding.DataSource.SetHearsDataChanges(false);
}

// Decides whether a notification makes the typed text stale. With nothing pending it switches the
// notifications off again; during UpdateRecord it ignores the edit's own write; a change to
// another field is ignored too. A null field stands for more than one field and drops the text, as
// does a change to the bound field.
void TcxCustomEdit::fieldChanged(TField* field) {
  if (!m_pending) return DataBinding.DataSource.SetHearsDataChanges(false);
  if (m_writing) return;
  if (field && field != DataBinding.Field()) return;
  m_pending = false;
}

// Typed text counts only while the dataset is still editing the record it was typed in. Text typed
// on record 3 is therefore not shown on, or written to, record 4.
bool TcxCustomEdit::pendingValid() const {
  if (!m_pending) return false;
  TDataSet* ds = DataBinding.DataSet();
  return ds && DataBinding.Editing() && ds->RecNo() == m_pendingRecNo && DataBinding.Field();
}

Variant TcxCustomEdit::EditValue() const {
  if (pendingValid()) return Variant(m_pendingText);
  // Stale text is forgotten on reading, which is why m_pending is mutable. Without this, returning
  // to the same record number in edit mode could bring the old text back.
  m_pending = false;
  if (!DataBinding.DataSource) return m_value;
  TField* f = DataBinding.Field();
  return f ? f->Value() : Variant::Null();
}

void TcxCustomEdit::SetEditValue(const Variant& v) {
  if (DataBinding.DataSource) {
    // Properties.ReadOnly is consulted only for a bound editor; an unbound one takes the value
    // regardless. A refusal returns before either event fires.
    if (Properties.ReadOnly || !DataBinding.Edit()) return;
    DataBinding.Field()->SetValue(v);
    m_pending = false;
  } else {
    m_value = v;
  }
  if (OnChange) OnChange(this);
  if (OnEditValueChanged) OnEditValueChanged(this);
}

// Returns a reference, so computed text is stored in m_shown; a later call may overwrite it, and
// callers that keep the text should copy it. A focused bound editor shows the field's editing
// text, an unfocused one its formatted display text.
const std::string& TcxCustomEdit::Text() const {
  if (pendingValid()) return m_pendingText;
  m_pending = false;
  if (DataBinding.DataSource) {
    TField* f = DataBinding.Field();
    m_shown = f ? (Focused() ? f->Text() : f->DisplayText()) : std::string();
  } else {
    m_shown = m_value.AsString();
  }
  return m_shown;
}

void TcxCustomEdit::SetText(std::string_view s) {
  if (!DataBinding.DataSource) {
    // Unbound text is final at once and raises both events. Bound text raises only OnChange here;
    // OnEditValueChanged waits for UpdateRecord.
    SetEditValue(Variant(s));
    return;
  }
  // Editing must start first: pendingValid rejects text while the dataset is not editing, and the
  // record number below is taken from the record being edited.
  if (!DataBinding.Edit()) return;
  m_pending = true;
  DataBinding.DataSource.SetHearsDataChanges(true);
  m_pendingText = std::string(s);
  m_pendingRecNo = DataBinding.DataSet()->RecNo();
  // Installed on the first typing, so a post can collect text from an editor that still has the
  // focus. A handler already set is kept.
  if (!DataBinding.OnUpdateData) DataBinding.OnUpdateData = [this] { UpdateRecord(); };
  if (OnChange) OnChange(this);
}

void TcxCustomEdit::UserType(std::string_view text) {
  // Checked here because SetText does not test ReadOnly for a bound editor, so code can still set
  // text where the user cannot type.
  if (Properties.ReadOnly) return;
  if (DataBinding.DataSource && !DataBinding.CanModify()) return;
  SetText(text);
}

// Moves the pending text into the field and does nothing when there is none, so calling it both on
// exit and on a post writes the text once.
void TcxCustomEdit::UpdateRecord() {
  if (!pendingValid()) {
    m_pending = false;
    return;
  }
  // Field()->SetText can notify this same editor. The flag makes fieldChanged ignore that, so
  // m_pending is still true if the write then fails.
  m_writing = true;
  try {
    DataBinding.Field()->SetText(m_pendingText);
  } catch (...) {
    // Only the writing flag is reset. The pending text survives a rejected value, so the user can
    // correct it.
    m_writing = false;
    throw;
  }
  m_writing = false;
  m_pending = false;
  if (OnEditValueChanged) OnEditValueChanged(this);
}

void TcxCustomEdit::DoExit() {
  // An exception from here skips the inherited DoExit, so a rejected value does not run the normal
  // exit handling.
  UpdateRecord();
  TWinControl::DoExit();
}

// Pending text is a string, so a date typed but not yet written is parsed here and already counts.
// Other types, such as a plain number, give 0.
platform::TDateTime TcxDateEdit::Date() const {
  const Variant v = EditValue();
  if (v.Type() == platform::VarType::Date) return v.AsDateTime();
  platform::TDateTime d = 0;
  if (v.Type() == platform::VarType::String && platform::TryStrToDate(v.AsString(), d)) return d;
  return 0;
}

void TcxDateEdit::SetDate(platform::TDateTime d) {
  // Zero is stored as Null, matching Date(), which returns 0 for an empty value.
  SetEditValue(d == 0 ? Variant::Null() : Variant::FromDate(d));
}

bool TcxCheckBox::Checked() const {
  const Variant v = EditValue();
  // A clear value is unchecked whatever ValueChecked holds, even an empty string.
  return !v.IsClear() && platform::SameText(v.AsString(), Properties.ValueChecked);
}

void TcxCheckBox::SetChecked(bool on) {
  // A Null field already reads as unchecked, so SetChecked(false) leaves it Null instead of
  // writing ValueUnchecked.
  if (on == Checked()) return;
  SetEditValue(Variant(on ? Properties.ValueChecked : Properties.ValueUnchecked));
  if (Properties.ImmediatePost && DataBinding.Editing()) DataBinding.DataSet()->Post();
}

void TcxCheckBox::Click() {
  // ReadOnly stops the toggle but not the inherited click, so click handling still runs.
  if (!Properties.ReadOnly) SetChecked(!Checked());
  TcxCustomEdit::Click();
}

int TcxRadioGroup::ItemIndex() const {
  const Variant v = EditValue();
  if (v.IsClear()) return -1;
  const std::string s = v.AsString();
  // When Values is filled, the captions are not tried as a fallback. With Values {"S", "N"} a
  // stored "n" gives index 1, and "X" gives -1 even if a caption reads "X".
  if (!Properties.Values.empty()) {
    for (std::size_t i = 0; i < Properties.Values.size(); ++i)
      if (platform::SameText(Properties.Values[i], s)) return int(i);
    return -1;
  }
  for (std::size_t i = 0; i < Properties.Items.Count(); ++i)
    if (platform::SameText(Properties.Items[i], s)) return int(i);
  return -1;
}

void TcxRadioGroup::SetItemIndex(int index) {
  const std::size_t n =
      Properties.Values.empty() ? Properties.Items.Count() : Properties.Values.size();
  // Bounds come from the same list the value is taken from. Choosing the item already selected
  // returns early, with no write and no click.
  if (index < 0 || std::size_t(index) >= n || index == ItemIndex()) return;
  SetEditValue(Variant(Properties.Values.empty() ? Properties.Items[std::size_t(index)]
                                                 : Properties.Values[std::size_t(index)]));
  TcxCustomEdit::Click();
}

// ---- columns and views ------------------------------------------------------------------

TcxGridColumn::TcxGridColumn(TComponent* owner) : TComponent(owner) {}

TcxGridColumn::~TcxGridColumn() = default;

TcxEditProperties& TcxGridColumn::PropertiesOf(int recordIndex) {
  TcxEditProperties* p = &Properties;
  if (OnGetProperties) OnGetProperties(this, recordIndex, p);
  // The handler gets the pointer by reference and may set it to null; the column's own properties
  // are used then.
  return p ? *p : Properties;
}

std::string TcxGridColumn::CellHint(int recordIndex) {
  std::string hint;
  if (OnGetCellHint) OnGetCellHint(this, recordIndex, hint);
  return hint;
}

// Searched on each call rather than stored, so the result stays right after a column is removed.
int TcxGridColumn::Index() const {
  if (!m_view) return -1;
  for (int i = 0; i < m_view->ColumnCount(); ++i)
    if (m_view->Columns(i) == this) return i;
  return -1;
}

TField* TcxGridColumn::Field() const {
  TDataSet* ds = m_view ? m_view->DataSet() : nullptr;
  return ds && ds->Active() ? ds->FindField(DataBinding.FieldName) : nullptr;
}

TcxGridTableView::TcxGridTableView(TComponent* owner) : TComponent(owner) {}

// Columns normally belong to the view's owner and can outlive the view. Clearing their back
// pointer makes GridView() and Field() return nullptr afterwards, and dropping the notification
// keeps them from calling a destroyed view.
TcxGridTableView::~TcxGridTableView() {
  for (TcxGridColumn* c : m_columns) {
    c->m_view = nullptr;
    c->RemoveFreeNotification(this);
  }
}

// Runs when a column is freed by its owner. It leaves both the column list and the footer items
// that point to it, since FooterSummaryValue would otherwise follow a dangling pointer. A footer
// item with its own FieldName goes on working without the column.
void TcxGridTableView::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  auto it = std::find(m_columns.begin(), m_columns.end(), component);
  if (it == m_columns.end()) return;
  m_columns.erase(it);
  for (TcxGridSummaryItem& s : FooterSummaryItems)
    if (s.Column == component) s.Column = nullptr;
}

TDataSet* TcxGridTableView::DataSet() const {
  return DataController.DataSource ? DataController.DataSource->DataSet() : nullptr;
}

TcxGridDBColumn* TcxGridTableView::CreateColumn() {
  // A view without an owner owns its columns itself, so they are still freed.
  TComponent* owner = Owner() ? Owner() : this;
  auto* c = new TcxGridDBColumn(owner);
  c->m_view = this;
  c->FreeNotification(this);
  m_columns.push_back(c);
  return c;
}

TcxGridDBColumn* TcxGridTableView::CreateColumn(const std::string& name, const std::string& caption,
                                                const std::string& field, bool editing) {
  TcxGridDBColumn* c = CreateColumn();
  c->SetName(name);
  c->Caption = caption;
  c->DataBinding.FieldName = field;
  c->Options.Editing = editing;
  return c;
}

TcxGridColumn* TcxGridTableView::GetColumnByFieldName(std::string_view name) const {
  for (TcxGridColumn* c : m_columns)
    if (platform::SameText(c->DataBinding.FieldName, name)) return c;
  return nullptr;
}

int TcxGridTableView::RecordCount() const {
  TDataSet* ds = DataSet();
  return ds && ds->Active() ? ds->RecordCount() : 0;
}

// Selection and expansion are sets of record indexes, and an inserted or deleted row can shift the
// records behind them. When the count differs from the last one seen, both are emptied. The count
// starts at -1, so the first call always records it. Code that uses these sets should call this
// first.
void TcxGridTableView::syncCount() const {
  const int n = RecordCount();
  if (n == m_knownCount) return;
  m_knownCount = n;
  m_selected.clear();
  m_expanded.clear();
}

Variant TcxGridTableView::Values(int recordIndex, const TcxGridColumn* column) const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || !column || !ds->FindField(column->DataBinding.FieldName))
    return Variant::Null();
  // Record indexes start at 0 and dataset record numbers at 1, hence the + 1 here and in the other
  // methods that read rows.
  return ValueAt(*ds, recordIndex + 1, column->DataBinding.FieldName);
}

std::string TcxGridTableView::DisplayText(int recordIndex, const TcxGridColumn* column) const {
  TDataSet* ds = DataSet();
  if (!ds || !column || !hasRow(*ds, recordIndex + 1)) return "";
  TField* f = ds->FindField(column->DataBinding.FieldName);
  if (!f) return "";
  // Must stay in scope until the return: the field reads below go through it to the requested row,
  // without moving the dataset.
  db::TRowReader row(*ds, recordIndex + 1);
  using platform::db::TFieldType;
  const TFieldType t = f->DataType();
  const bool number = t == TFieldType::ftFloat || t == TFieldType::ftBCD || t == TFieldType::ftCurrency ||
                      t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
  // The column's mask applies to numeric types only. Null goes to the field's own display text, so
  // it is not formatted as zero.
  if (number && !column->Properties.DisplayFormat.empty() && !f->IsNull())
    return platform::FormatFloat(column->Properties.DisplayFormat, f->AsFloat());
  return f->DisplayText();
}

std::vector<TcxGridColumn*> TcxGridTableView::VisibleColumns() const {
  std::vector<TcxGridColumn*> out;
  for (TcxGridColumn* c : m_columns)
    if (c->Visible) out.push_back(c);
  return out;
}

// A column that is hidden or belongs to another band is left out, and its place in m_columns
// decides the order within the band.
std::vector<TcxGridColumn*> TcxGridDBBandedTableView::BandColumns(int band) const {
  std::vector<TcxGridColumn*> out;
  if (band < 0 || band >= BandCount()) return out;
  for (int i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->Visible && Columns(i)->BandIndex == band) out.push_back(Columns(i));
  return out;
}

std::vector<TcxGridColumn*> TcxGridDBBandedTableView::VisibleColumns() const {
  std::vector<TcxGridColumn*> out;
  for (int b = 0; b < BandCount(); ++b)
    for (TcxGridColumn* c : BandColumns(b)) out.push_back(c);
  // Picks up the columns no band claimed, so a wrong BandIndex moves a column to the end instead
  // of hiding it. With two bands and BandIndex values 1, 0 and 5, the columns are drawn as 0, 1,
  // 5.
  for (int i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->Visible && (Columns(i)->BandIndex < 0 || Columns(i)->BandIndex >= BandCount()))
      out.push_back(Columns(i));
  return out;
}

Variant TcxGridTableView::FooterSummaryValue(int index) const {
  const TcxGridSummaryItem& item = FooterSummaryItems.at(std::size_t(index));
  TDataSet* ds = DataSet();
  std::string name = item.FieldName;
  // The item's own FieldName wins over its column's field, so a footer can total a field other
  // than the one displayed.
  if (name.empty() && item.Column) name = item.Column->DataBinding.FieldName;
  if (!ds || !ds->Active() || !ds->FindField(name)) return Variant::Null();
  long double sum = 0;
  int count = 0;
  Variant best = Variant::Null();
  // Every record of the view, the current one as edited, and a row being
  // inserted (record number 0); read in place.
  const TField& f = ds->FieldByName(name);
  const int n = RecordCount();
  for (int recNo = ds->State() == TDataSetState::dsInsert ? 0 : 1; recNo <= n; ++recNo) {
    const Variant value = ds->RowValue(recNo, f);
    // Clear values are left out of the count as well as the sum: 10, Null and 20 average 30 / 2 =
    // 15, not 10.
    if (value.IsClear()) continue;
    ++count;
    // A count never converts the value, so it also works on text fields.
    const double v = item.Kind == TcxSummaryKind::skCount ? 0 : value.AsFloat();
    sum += v;
    if (item.Kind == TcxSummaryKind::skMin && (best.IsNull() || v < best.AsFloat())) best = v;
    if (item.Kind == TcxSummaryKind::skMax && (best.IsNull() || v > best.AsFloat())) best = v;
  }
  switch (item.Kind) {
    case TcxSummaryKind::skNone: return Variant::Null();
    // With no values a count gives 0, where the other kinds give Null.
    case TcxSummaryKind::skCount: return Variant(count);
    case TcxSummaryKind::skSum: return count ? Variant(double(sum)) : Variant::Null();
    case TcxSummaryKind::skAverage: return count ? Variant(double(sum / count)) : Variant::Null();
    case TcxSummaryKind::skMin:
    case TcxSummaryKind::skMax: return best;
  }
  return Variant::Null();
}

std::string TcxGridTableView::FooterSummaryText(int index) const {
  const Variant v = FooterSummaryValue(index);
  if (v.IsClear()) return "";
  const std::string& fmt = FooterSummaryItems.at(std::size_t(index)).Format;
  return fmt.empty() ? platform::FloatToStr(v.AsFloat()) : platform::FormatFloat(fmt, v.AsFloat());
}

// Returns a negative, zero or positive result. Two non-string values compare as numbers, so 9
// comes before 10; if either is a string both compare as text, where "10" comes before "9".
static int compareVariants(const Variant& a, const Variant& b) {
  // A clear value sorts before a set one: clear against set gives 0 - 1 = -1, and two clear values
  // give 0.
  if (a.IsClear() || b.IsClear()) return int(!a.IsClear()) - int(!b.IsClear());
  const bool numeric = a.Type() != platform::VarType::String && b.Type() != platform::VarType::String;
  if (numeric) {
    const double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const std::string x = a.AsString(), y = b.AsString();
  return x < y ? -1 : x > y ? 1 : 0;
}

// Returns record indexes, not rows, sorted by a list of keys. Only the first sorted column outside
// the groups, in column order, takes part; further sorted columns are ignored. A grouped column
// without a SortOrder sorts ascending, and columns whose field is missing are skipped.
std::vector<int> TcxGridTableView::ViewOrder() const {
  const int n = RecordCount();
  std::vector<int> order(std::size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) order[std::size_t(i)] = i;
  // The keys: the grouped columns, then the first sorted one.
  const std::vector<TcxGridColumn*> grouped = GroupedColumns();
  std::vector<const TcxGridColumn*> by(grouped.begin(), grouped.end());
  for (TcxGridColumn* c : m_columns)
    if (c->SortOrder != TcxDataSortOrder::soNone && c->GroupIndex < 0) {
      by.push_back(c);
      break;
    }
  TDataSet* ds = DataSet();
  if (!ds) return order;
  std::vector<std::pair<const TField*, bool>> fields;  // field, descending
  for (const TcxGridColumn* c : by)
    if (const TField* f = ds->FindField(c->DataBinding.FieldName))
      fields.emplace_back(f, c->SortOrder == TcxDataSortOrder::soDescending);
  if (fields.empty()) return order;
  // Key values are read once per record before sorting, so the comparisons do not go back to the
  // dataset.
  std::vector<std::vector<Variant>> keys(order.size());
  for (int recNo = 1; recNo <= n; ++recNo)
    for (const auto& f : fields) keys[std::size_t(recNo - 1)].push_back(ds->RowValue(recNo, *f.first));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const int c = compareVariants(keys[std::size_t(a)][k], keys[std::size_t(b)][k]);
      // The first key that differs decides. Descending flips the test, which also puts clear
      // values last; full ties return false and the stable sort keeps dataset order.
      if (c) return fields[k].second ? c > 0 : c < 0;
    }
    return false;
  });
  return order;
}

std::vector<TcxGridColumn*> TcxGridTableView::GroupedColumns() const {
  std::vector<TcxGridColumn*> out;
  for (TcxGridColumn* c : m_columns)
    if (c->GroupIndex >= 0) out.push_back(c);
  // Sorts by GroupIndex, with ties left in column order. The level is the position in this list,
  // so GroupIndex values 0 and 2 give levels 0 and 1.
  std::stable_sort(out.begin(), out.end(),
                   [](const TcxGridColumn* a, const TcxGridColumn* b) { return a->GroupIndex < b->GroupIndex; });
  return out;
}

// Builds one cumulative path per level. Values "A" and "B" give "A" + separator, then "A" +
// separator + "B" + separator, so a "B" under "A" expands independently of a "B" under "C". The
// separator keeps "ab", "c" apart from "a", "bc".
std::vector<std::string> TcxGridTableView::groupKeys(int recordIndex,
                                                     const std::vector<TcxGridColumn*>& by) const {
  std::vector<std::string> keys;
  std::string path;
  for (const TcxGridColumn* c : by) {
    path += DisplayText(recordIndex, c);
    path += '\x1f';
    keys.push_back(path);
  }
  return keys;
}

std::vector<TcxGridViewRow> TcxGridTableView::ViewRows() const { return viewRows(nullptr); }

// Walks the records in view order and emits a group row wherever a level's key differs from the
// previous record's. Keys contain the outer values, so a change in an outer group also starts new
// inner ones. It relies on ViewOrder sorting by the groups first, which brings equal values
// together.
std::vector<TcxGridViewRow> TcxGridTableView::viewRows(std::vector<std::string>* rowKeys) const {
  std::vector<TcxGridViewRow> rows;
  const std::vector<TcxGridColumn*> by = GroupedColumns();
  std::vector<std::string> previous;
  for (int record : ViewOrder()) {
    const std::vector<std::string> keys = groupKeys(record, by);
    bool open = true;  // every enclosing group expanded
    for (std::size_t level = 0; level < keys.size(); ++level) {
      const bool expanded = m_openGroups.count(keys[level]) > 0;
      if (open && (previous.size() <= level || previous[level] != keys[level])) {
        rows.push_back({-1, int(level), by[level]->Caption + ": " + DisplayText(record, by[level]), expanded});
        if (rowKeys) rowKeys->push_back(keys[level]);
      }
      // One collapsed level hides everything below it, inner group rows and records alike.
      open = open && expanded;
    }
    // Updated for hidden records too; otherwise a collapsed group would get a new heading for each
    // of its records.
    previous = keys;
    if (open) {
      rows.push_back({record, int(by.size()), {}, false});
      // An empty key keeps rowKeys the same length as rows, so SetGroupExpanded can use one index
      // for both.
      if (rowKeys) rowKeys->emplace_back();
    }
  }
  return rows;
}

void TcxGridTableView::SetGroupExpanded(int viewRow, bool on) {
  std::vector<std::string> keys;
  const std::vector<TcxGridViewRow> rows = viewRows(&keys);
  // Record rows have an index of 0 or more and are turned away here; only group rows carry -1.
  if (viewRow < 0 || std::size_t(viewRow) >= rows.size() || rows[std::size_t(viewRow)].record >= 0) return;
  if (on) m_openGroups.insert(keys[std::size_t(viewRow)]);
  else m_openGroups.erase(keys[std::size_t(viewRow)]);
}

void TcxGridTableView::FullExpand() {
  const std::vector<TcxGridColumn*> by = GroupedColumns();
  // Opens the groups present now. A value that appears later has no key in m_openGroups and starts
  // collapsed.
  for (int record = 0; record < RecordCount(); ++record)
    for (std::string& key : groupKeys(record, by)) m_openGroups.insert(std::move(key));
}

int TcxGridTableView::FocusedRecordIndex() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return -1;
  return ds->RecNo() - 1;
}

void TcxGridTableView::SetFocusedRecordIndex(int recordIndex) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || recordIndex < 0 || recordIndex >= ds->RecordCount()) return;
  ds->SetRecNo(recordIndex + 1);
}

void TcxGridTableView::UserFocusRecord(int recordIndex) {
  // A user action on a missing record raises an error, whereas SetFocusedRecordIndex ignores one
  // silently.
  if (recordIndex < 0 || recordIndex >= RecordCount())
    throw EModalDriverError(Name() + " has no record " + std::to_string(recordIndex));
  SetFocusedRecordIndex(recordIndex);
  // Must come before the assignment: a later syncCount that found a changed count would wipe the
  // new selection.
  syncCount();
  m_selected = {recordIndex};
  if (OnFocusedRecordChanged) OnFocusedRecordChanged(*this, recordIndex);
}

std::vector<int> TcxGridTableView::SelectedRecords() const {
  syncCount();
  if (!OptionsSelection.MultiSelect) {
    const int f = FocusedRecordIndex();
    return f >= 0 ? std::vector<int>{f} : std::vector<int>{};
  }
  // The set holds the indexes in ascending order, whatever order they were selected in.
  return {m_selected.begin(), m_selected.end()};
}

bool TcxGridTableView::IsSelected(int recordIndex) const {
  const std::vector<int> s = SelectedRecords();
  return std::find(s.begin(), s.end(), recordIndex) != s.end();
}

void TcxGridTableView::SelectRecord(int recordIndex, bool on) {
  syncCount();
  if (recordIndex < 0 || recordIndex >= RecordCount()) return;
  if (!OptionsSelection.MultiSelect) {
    // Without MultiSelect the focused record is the selection, so selecting moves the focus and
    // deselecting does nothing.
    if (on) SetFocusedRecordIndex(recordIndex);
    return;
  }
  if (on) m_selected.insert(recordIndex);
  else m_selected.erase(recordIndex);
}

bool TcxGridTableView::Expanded(int recordIndex) const {
  syncCount();
  return m_expanded.count(recordIndex) > 0;
}

void TcxGridTableView::SetExpanded(int recordIndex, bool on) {
  syncCount();
  // Returning when the state is unchanged keeps the expand and collapse events to real changes.
  if (recordIndex < 0 || recordIndex >= RecordCount() || Expanded(recordIndex) == on) return;
  if (on) {
    m_expanded.insert(recordIndex);
    if (OnRecordExpanded) OnRecordExpanded(*this, recordIndex);
  } else {
    m_expanded.erase(recordIndex);
    if (OnRecordCollapsed) OnRecordCollapsed(*this, recordIndex);
  }
}

void TcxGridTableView::CollapseAll() {
  syncCount();
  // Iterates over a copy, because SetExpanded erases from m_expanded and its event handler may
  // change the set too.
  const std::set<int> open = m_expanded;
  for (int r : open) SetExpanded(r, false);
}

TcxCellStyle TcxGridTableView::CellStyle(int recordIndex, TcxGridColumn* column) const {
  TcxCellStyle style;
  const bool selected = IsSelected(recordIndex);
  if (selected) {
    style.TextColor = clHighlightText;
    style.Color = clHighlight;
  }
  // Runs after the highlight colours are set, so a handler can override them, and it is told
  // whether the record is selected.
  if (OnGetCellStyle)
    OnGetCellStyle(const_cast<TcxGridTableView&>(*this), recordIndex, column, selected, style);
  return style;
}

void TcxGridTableView::HeaderClick(TcxGridColumn* column) {
  if (OnColumnHeaderClick) OnColumnHeaderClick(*this, column);
}

// Order matters here: permission checks come first, then focus, edit mode, validation, the write,
// the change event and last the post. A failed check leaves the dataset where it was.
void TcxGridTableView::UserSetValue(int recordIndex, TcxGridColumn* column, const Variant& value) {
  if (!column || !OptionsData.Editing || !column->Options.Editing || column->Properties.ReadOnly)
    throw EModalDriverError(Name() + ": the cell is not editable");
  TDataSet* ds = DataSet();
  TField* f = column->Field();
  if (!ds || !f) throw EModalDriverError(Name() + ": the column has no field");
  // The row being inserted is edited where it stands.
  if (ds->State() != TDataSetState::dsInsert || recordIndex != FocusedRecordIndex()) UserFocusRecord(recordIndex);
  // Only a browsing dataset needs this; one already editing or inserting keeps its state and its
  // other changed fields.
  if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  Variant taken = value;
  if (column->Properties.OnValidate) {
    std::string errorText;
    bool error = false;
    column->Properties.OnValidate(column, taken, errorText, error);
    // Thrown before SetValue, so the field keeps its value, though the dataset stays in edit mode.
    if (error) throw platform::Exception(errorText.empty() ? "Invalid value" : errorText);
  }
  // Compared with the field's value after the write rather than with the input, so input the field
  // turns into the same value raises no event.
  const Variant before = f->Value();
  f->SetValue(taken);
  if (column->Properties.OnEditValueChanged && !(f->Value() == before)) column->Properties.OnEditValueChanged(column);
  // Posting comes after OnEditValueChanged, so other fields that handler sets are saved in the
  // same post.
  if (column->Kind == TcxColumnKind::CheckBox || column->Properties.ImmediatePost) ds->Post();
}

void TcxGridTableView::UserButtonClick(int recordIndex, TcxGridColumn* column, int buttonIndex) {
  if (!column) throw EModalDriverError(Name() + ": no such column");
  const TcxEditProperties& p = column->PropertiesOf(recordIndex);
  if (!p.OnButtonClick) throw EModalDriverError(Name() + ": the column has no button");
  // The column's ReadOnly is left out on purpose of this test: it blocks typing, not the buttons.
  const bool editable = OptionsData.Editing && column->Options.Editing;
  if (!editable && OptionsView.ShowEditButtons == TcxGridShowEditButtons::gsebNever)
    throw EModalDriverError(Name() + ": the cell is not editable");
  TDataSet* ds = DataSet();
  if (!ds || ds->State() != TDataSetState::dsInsert || recordIndex != FocusedRecordIndex())
    UserFocusRecord(recordIndex);
  // The handler the focus move left in force (a record's editor may differ).
  const auto clique = column->PropertiesOf(recordIndex).OnButtonClick;
  // Calls a copy of the handler, so one that replaces OnButtonClick is not destroyed while
  // running. The null test covers a focus move that left the record with an editor without a
  // button.
  if (clique) clique(column, buttonIndex);
}

bool TcxGridTableView::ShowsButton(int recordIndex, TcxGridColumn* column) const {
  if (!column || !column->PropertiesOf(recordIndex).OnButtonClick) return false;
  const bool focused = recordIndex == FocusedRecordIndex();
  switch (OptionsView.ShowEditButtons) {
    case TcxGridShowEditButtons::gsebAlways: return true;
    case TcxGridShowEditButtons::gsebForFocusedRecord:
      if (focused) return true;
      break;
    case TcxGridShowEditButtons::gsebNever: break;
  }
  // Also reached from the two modes that showed nothing above: an editable cell on the focused
  // record still has its button.
  return focused && OptionsData.Editing && column->Options.Editing;
}

TcxGrid::TcxGrid(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

TcxGrid::~TcxGrid() {
  // Views are not owned by the grid and may live on, so they must not notify a destroyed grid.
  for (const Level& l : m_levels) l.view->RemoveFreeNotification(this);
}

void TcxGrid::AddLevel(TcxGridTableView* view, TcxGridTableView* master) {
  if (!view) return;
  view->FreeNotification(this);
  m_levels.push_back({view, master, true});
}

void TcxGrid::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // A freed view takes its own level with it. Levels that had it as master stay, now without one,
  // and a cleared focus makes FocusedView() fall back to the first level.
  m_levels.erase(std::remove_if(m_levels.begin(), m_levels.end(),
                                [&](const Level& l) { return l.view == component; }),
                 m_levels.end());
  for (Level& l : m_levels)
    if (l.master == component) l.master = nullptr;
  if (m_focused == component) m_focused = nullptr;
}

TcxGridTableView* TcxGrid::FocusedView() const {
  if (m_focused) return m_focused;
  return m_levels.empty() ? nullptr : m_levels.front().view;
}

void TcxGrid::SetFocusedView(TcxGridTableView* view) { m_focused = view; }

// Lists the same keys DefaultKeyDown handles; a key added to one has to be added to the other.
bool TcxGrid::WantsKey(WORD key) const {
  return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
}

void TcxGrid::DefaultKeyDown(WORD key, TShiftState) {
  TcxGridTableView* v = FocusedView();
  if (!v) return;
  const int f = v->FocusedRecordIndex();
  switch (key) {
    // On the first record this asks for -1, which SetFocusedRecordIndex ignores, so the focus
    // stays; moving down from the last record is ignored the same way.
    case VK_UP: v->SetFocusedRecordIndex(f - 1); return;
    case VK_DOWN: v->SetFocusedRecordIndex(f + 1); return;
    // Page keys move ten records and stop at the ends: from 4 up gives 0, and with 12 records from
    // 5 down gives 11. In an empty view the computed index is out of range and is ignored.
    case VK_PRIOR: v->SetFocusedRecordIndex(std::max(0, f - 10)); return;
    case VK_NEXT: v->SetFocusedRecordIndex(std::min(v->RecordCount() - 1, f + 10)); return;
    default: return;
  }
}

}  // namespace platform::vcl
