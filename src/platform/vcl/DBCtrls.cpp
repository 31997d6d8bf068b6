// DBCtrls.cpp - data-aware controls over the dataset layer.
//
// Pending text of an edit or memo lives in the control's own text while the
// dataset stays in edit/insert state on the same row. It reaches the field
// at the control's exit, at UpdateRecord, or when the dataset posts (the
// control's data link hears UpdateData; the link leaves the data source when
// the control is freed). Grids read other rows in place with db::TRowReader.
#include "platform/vcl/DBCtrls.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace platform::vcl {

using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TDataSource;
using platform::db::TField;

// ---- TFieldDataLink ------------------------------------------------------------

void TFieldDataLink::TSourceSlot::DataChanged(TField* field) {
  if (m_owner.m_onDataChange) m_owner.m_onDataChange(field);
}

// Storing the handler also tells the data source whether to report changes at all, so passing an
// empty function both removes the handler and stops the reports.
void TFieldDataLink::SetOnDataChange(std::function<void(TField* field)> onChange) {
  m_onDataChange = std::move(onChange);
  DataSource.SetHearsDataChanges(static_cast<bool>(m_onDataChange));
}

void TFieldDataLink::TSourceSlot::StateChanged() {
  if (m_owner.OnStateChange) m_owner.OnStateChange();
}

void TFieldDataLink::TSourceSlot::UpdateData() {
  if (m_owner.OnUpdateData) m_owner.OnUpdateData();
}

TDataSet* TFieldDataLink::DataSet() const { return DataSource ? DataSource->DataSet() : nullptr; }

bool TFieldDataLink::Active() const {
  TDataSet* ds = DataSet();
  return ds && ds->Active();
}

// The field is looked up by name on each call and no pointer is kept here, so closing the dataset
// or opening it on other fields leaves nothing stale. Null covers three cases: no active dataset,
// no field name, and whatever name FindField does not find.
TField* TFieldDataLink::Field() const {
  if (!Active() || FieldName.empty()) return nullptr;
  return DataSet()->FindField(FieldName);
}

bool TFieldDataLink::Editing() const {
  TDataSet* ds = DataSet();
  return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

// A non-null field implies a data source with an active dataset, which is why the last term can
// use DataSet() without a check of its own. Keep the field test first.
bool TFieldDataLink::CanModify() const {
  TField* f = Field();
  return f && !f->ReadOnly && !f->Calculated() && DataSet()->CanModify();
}

// The order of the tests decides the answer. A field that cannot be modified refuses even when the
// dataset is already editing, and a dataset already editing accepts even with AutoEdit off. After
// DataSource->Edit() the state is read again, so the result says whether editing really began.
bool TFieldDataLink::Edit() {
  if (!CanModify()) return false;
  if (Editing()) return true;
  if (!DataSource->AutoEdit) return false;
  DataSource->Edit();
  return Editing();
}

// ---- pending text of TDBEdit and TDBMemo ------------------------------------------

template <class Base>
TDBPendingEdit<Base>::TDBPendingEdit(TComponent* owner) : TDataBound<Base>(owner) {
  // SetOnDataChange switches the change reports on as a side effect, so the call that switches
  // them off has to come after it.
  this->m_link.SetOnDataChange([this](TField* field) { fieldChanged(field); });
  // Only pending text drops on a change: the link hears them from the first typing on.
  this->m_link.DataSource.SetHearsDataChanges(false);
}

template <class Base>
void TDBPendingEdit<Base>::fieldChanged(TField* field) {
  // A change heard with nothing pending ends the reports; BeginUserEdit turns them on again at the
  // next typing.
  if (!m_pending) return this->m_link.DataSource.SetHearsDataChanges(false);
  // The control's own write in UpdateRecord can come back here as a field change. Without this
  // guard it would drop the pending state in the middle of the write, even if the field then
  // refused the text.
  if (m_writing) return;
  // A null field is not tied to one column and counts as a change of this field too; a change of
  // another named field leaves the typed text alone.
  if (field && field != this->m_link.Field()) return;
  m_pending = false;
  this->Modified = false;
}

template <class Base>
bool TDBPendingEdit<Base>::pendingValid() const {
  // The flag alone is not enough, since the dataset may have posted, cancelled or moved meanwhile.
  // Text typed on record 3 stops counting once RecNo is 4, even if the dataset is editing there.
  if (!m_pending) return false;
  TDataSet* ds = this->m_link.DataSet();
  return ds && this->m_link.Editing() && ds->RecNo() == m_pendingRecNo && this->m_link.Field();
}

template <class Base>
const std::string& TDBPendingEdit<Base>::CurrentEditMask() const {
  // The function returns a reference, so the empty mask must outlive the call.
  static const std::string none;
  if constexpr (std::is_base_of_v<TCustomMemo, Base>) {
    return none;
  } else {
    TField* f = this->m_link.DataSource ? this->m_link.Field() : nullptr;
    return f ? f->EditMask : none;
  }
}

template <class Base>
std::string TDBPendingEdit<Base>::editTextOf(const std::string& fieldText) const {
  const TEditMask mask(CurrentEditMask());
  return mask.Masked() ? mask.EditText(fieldText) : fieldText;
}

template <class Base>
const std::string& TDBPendingEdit<Base>::Text() const {
  // Valid pending text wins over the field. Otherwise the stale flag is cleared and the text is
  // built afresh from the field: the editable form while focused, the display form when not. The
  // returned reference points at m_shown, which later calls of Text or EditText overwrite, so copy
  // it if it must last.
  if (pendingValid()) return Base::Text();
  m_pending = false;
  if (!this->m_link.DataSource) return Base::Text();
  TField* f = this->m_link.Field();
  m_shown = f ? (this->Focused() ? editTextOf(f->Text()) : f->DisplayText()) : std::string();
  return m_shown;
}

// A masked edit keeps its shown texts apart from Text; bound, they come from the field as Text does.
template <class Base>
const std::string& TDBPendingEdit<Base>::EditText() const {
  // Only the masked base takes this branch; for the other bases the body reduces to the Base call.
  // Unlike Text, it gives the editable form whether or not the control has the focus.
  if constexpr (std::is_base_of_v<TCustomMaskEdit, Base>) {
    if (this->m_link.DataSource && !pendingValid()) {
      m_pending = false;
      TField* f = this->m_link.Field();
      m_shown = f ? editTextOf(f->Text()) : std::string();
      return m_shown;
    }
  }
  return Base::EditText();
}

template <class Base>
std::string TDBPendingEdit<Base>::DisplayText() const {
  if constexpr (std::is_base_of_v<TCustomMaskEdit, Base>) {
    if (this->m_link.DataSource && !pendingValid()) {
      m_pending = false;
      TField* f = this->m_link.Field();
      return f ? f->DisplayText() : std::string();
    }
  }
  return Base::DisplayText();
}

template <class Base>
bool TDBPendingEdit<Base>::BeginUserEdit() {
  // True means the caller may change the control's own text: it is unbound, typing is already
  // under way, or the dataset has just entered edit state. False means the change must be dropped.
  if (!this->m_link.DataSource || pendingValid()) return true;
  if (!this->m_link.Edit()) return false;
  TField* f = this->m_link.Field();
  const std::string current = f ? editTextOf(f->Text()) : std::string();
  // The selection is saved before the text is replaced and put back afterwards, so the first typed
  // character lands where the user had the caret.
  const int ss = this->SelStart(), sl = this->SelLength();
  m_pending = true;
  this->m_link.DataSource.SetHearsDataChanges(true);
  m_pendingRecNo = this->m_link.DataSet()->RecNo();
  // The control's own text starts from the field's current value, because until now Text came from
  // the field and the stored string could be out of date. The qualified call bypasses this class's
  // SetText, which would enter BeginUserEdit again.
  this->TControl::SetText(current);
  this->SetSelStart(ss);
  this->SetSelLength(sl);
  // This hook lets a post of the dataset collect the pending text without an exit from the
  // control. A handler assigned earlier is kept.
  if (!this->m_link.OnUpdateData) this->m_link.OnUpdateData = [this] { UpdateRecord(); };
  return true;
}

template <class Base>
void TDBPendingEdit<Base>::UpdateRecord() {
  // Pending text that no longer belongs to the current row and edit state is discarded rather than
  // written, so it cannot land in another record.
  if (!pendingValid()) {
    m_pending = false;
    return;
  }
  const TEditMask mask(CurrentEditMask());
  std::string text = Base::Text();
  if (mask.Masked()) {
    // Nothing typed clears the field; a text partly typed is refused.
    if (!mask.Empty(text) && !mask.Complete(text))
      throw EDBEditError();
    text = mask.Value(text);
  }
  // Set around the field write so that fieldChanged ignores the echo. It must be cleared on both
  // paths: left on after an exception, later real changes would no longer drop pending text.
  m_writing = true;
  try {
    this->m_link.Field()->SetText(text);  // a refused text leaves it pending
  } catch (...) {
    m_writing = false;
    throw;
  }
  m_writing = false;
  // Reached only when the field took the text. After a refusal the control still holds what was
  // typed, and the user can correct it.
  m_pending = false;
  this->Modified = false;
}

template <class Base>
void TDBPendingEdit<Base>::SetText(std::string_view s) {
  // Text set by code on a bound control follows the same path as typing: it becomes pending and
  // reaches the field later. When the dataset cannot be edited, the call has no effect.
  if (this->m_link.DataSource && !BeginUserEdit()) return;
  Base::SetText(s);
}

template <class Base>
void TDBPendingEdit<Base>::DoExit() {
  // The field is written before the base class handles the exit. If the write throws, the text is
  // selected for retyping, the exception goes on to the caller and Base::DoExit does not run.
  try {
    UpdateRecord();
  } catch (...) {
    this->SelectAll();
    throw;
  }
  Base::DoExit();
}

// The template's member bodies are in this source file, so other units can link only the bases
// instantiated here. A further base needs its own line.
template class TDBPendingEdit<TCustomEdit>;
template class TDBPendingEdit<TCustomMemo>;
template class TDBPendingEdit<TCustomMaskEdit>;

platform::TDateTime TDBDateEdit::Date() const {
  // A null or absent field gives 0, which a caller cannot tell apart from a stored date value of
  // 0.
  TField* f = m_link.Field();
  return f && !f->IsNull() ? f->AsDateTime() : 0;
}

const std::string& TDBRichEdit::Text() const {
  if (!DataBinding.DataSource) return TCustomRichEdit::Text();
  TField* f = DataBinding.Field();
  m_shown = f ? f->AsString() : std::string();
  return m_shown;
}

const std::string& TDBText::Text() const {
  // There is no unbound branch as in the edits: without a field the text is empty.
  TField* f = m_link.Field();
  m_shown = f ? f->DisplayText() : std::string();
  return m_shown;
}

// ---- check box, combo, lookup combo --------------------------------------------------

static std::vector<std::string> splitValues(std::string_view s) {
  // The result has at least one element, so callers may take [0] unchecked. "Y;S" gives "Y" and
  // "S", an empty string gives one empty element, and "Y;" gives "Y" and an empty one.
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = s.find(';', start);
    out.emplace_back(s.substr(start, semi == std::string_view::npos ? s.npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

TDBCheckBox::TDBCheckBox(TComponent* owner) : TDataBound(owner) {}

TCheckBoxState TDBCheckBox::State() const {
  if (!m_link.DataSource) return TCustomCheckBox::State();
  TField* f = m_link.Field();
  if (!f || f->IsNull())
    return AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
  // Letter case is ignored and the checked list is tried first, so a value in both lists reads as
  // checked. A value in neither list shows as grayed even when AllowGrayed is off.
  const std::string v = f->AsString();
  for (const std::string& c : splitValues(ValueChecked))
    if (platform::SameText(c, v)) return TCheckBoxState::cbChecked;
  for (const std::string& u : splitValues(ValueUnchecked))
    if (platform::SameText(u, v)) return TCheckBoxState::cbUnchecked;
  return TCheckBoxState::cbGrayed;
}

void TDBCheckBox::SetState(TCheckBoxState s) {
  if (!m_link.DataSource) {
    TCustomCheckBox::SetState(s);
    return;
  }
  // Asking for the state already shown neither writes nor clicks. So a null field that reads as
  // unchecked stays null when unchecked is set.
  if (s == State() || ReadOnly || !m_link.Edit()) return;
  TField* f = m_link.Field();
  // Grayed is stored as null. For the other states the first value of the list is written: with
  // ValueChecked "Y;S", both read as checked but "Y" is what gets stored.
  if (s == TCheckBoxState::cbGrayed) f->Clear();
  else f->SetAsString(splitValues(s == TCheckBoxState::cbChecked ? ValueChecked : ValueUnchecked)[0]);
  Click();
}

TDBRadioGroup::TDBRadioGroup(TComponent* owner) : TDataBound(owner) {}

int TDBRadioGroup::ItemIndex() const {
  if (!m_link.DataSource) return TCustomRadioGroup::ItemIndex();
  TField* f = m_link.Field();
  if (!f || f->IsNull()) return -1;
  const std::string v = f->AsString();
  // Values, when given, replaces the item captions as the stored texts and also sets the valid
  // range; otherwise the captions themselves are stored. The first match wins.
  const std::size_t n = Values.empty() ? Items().Count() : Values.size();
  for (std::size_t i = 0; i < n; ++i)
    if (platform::SameText(Values.empty() ? Items()[i] : Values[i], v)) return int(i);
  return -1;
}

void TDBRadioGroup::SetItemIndex(int index) {
  if (!m_link.DataSource) {
    TCustomRadioGroup::SetItemIndex(index);
    return;
  }
  const std::size_t n = Values.empty() ? Items().Count() : Values.size();
  // On a bound group, an index out of range, including -1, is ignored, so this method cannot clear
  // the field. The current index is ignored too and fires no click.
  if (index < 0 || std::size_t(index) >= n || index == ItemIndex()) return;
  if (ReadOnly || !m_link.Edit()) return;
  m_link.Field()->SetAsString(Values.empty() ? Items()[std::size_t(index)] : Values[std::size_t(index)]);
  Click();
}

TDBComboBox::TDBComboBox(TComponent* owner) : TDataBound(owner) {}

const std::string& TDBComboBox::Text() const {
  if (!m_link.DataSource) return TCustomComboBox::Text();
  TField* f = m_link.Field();
  m_shown = f ? f->Text() : std::string();
  return m_shown;
}

void TDBComboBox::UserSelect(int index) {
  if (m_link.DataSource) {
    // The field is written before the base class reacts, so a refused selection stops here and an
    // exception from the field leaves the base untouched.
    if (ReadOnly || index < 0 || index >= int(Items().Count()) || !m_link.Edit()) return;
    m_link.Field()->SetAsString(Items()[std::size_t(index)]);
  }
  TCustomComboBox::UserSelect(index);
}

void TDBComboBox::UserType(std::string_view text) {
  if (m_link.DataSource) {
    if (ReadOnly || !m_link.Edit()) return;
    m_link.Field()->SetText(text);
  }
  TCustomComboBox::UserType(text);
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TDataBound(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

platform::Variant TDBLookupComboBox::KeyValue() const {
  if (!m_link.DataSource) return m_key;
  TField* f = m_link.Field();
  return f ? f->Value() : platform::Variant::Null();
}

void TDBLookupComboBox::SetKeyValue(const platform::Variant& key) {
  if (m_link.DataSource) {
    // ReadOnly is not tested here, only in UserSelectKey: it holds back the user's choice, while
    // code may still set the key if the link allows editing.
    if (!m_link.Edit()) return;
    m_link.Field()->SetValue(key);
  } else {
    m_key = key;
  }
  Click();
}

const std::string& TDBLookupComboBox::Text() const {
  m_shown.clear();
  TDataSet* list = ListSource ? ListSource->DataSet() : nullptr;
  const platform::Variant key = KeyValue();
  if (!list || !list->Active() || key.IsClear() || KeyField.empty()) return m_shown;
  // ListField may name several fields separated by semicolons; only the first is shown, so
  // "NAME;CITY" looks up NAME.
  const std::string shown = splitValues(ListField)[0];
  m_shown = list->Lookup(KeyField, key, shown).AsString();
  return m_shown;
}

void TDBLookupComboBox::UserSelectKey(const platform::Variant& key) {
  if (ReadOnly) return;
  SetKeyValue(key);
}

// ---- TDBGrid ------------------------------------------------------------------------

void WalkDataSet(TDataSet& ds, const std::function<void(int recNo)>& visit) {
  if (!ds.Active() || ds.IsEmpty()) return;
  // While a row is being edited or inserted only that row is visited, so callers must not take the
  // walk as covering the whole dataset in those states.
  if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert) {
    visit(ds.RecNo());
    return;
  }
  const int n = ds.RecordCount();
  for (int recNo = 1; recNo <= n; ++recNo) {
    // The reader lives for one pass, so during visit the dataset's fields read as record recNo.
    // Values needed later must be copied inside the callback.
    db::TRowReader row(ds, recNo);
    visit(recNo);
  }
}

platform::Variant ValueAt(TDataSet& ds, int recNo, std::string_view fieldName) {
  if (!ds.Active()) return platform::Variant::Null();
  // The current record number is accepted even outside 1..RecordCount, which lets a row still
  // being inserted be read.
  if (recNo != ds.RecNo() && (recNo < 1 || recNo > ds.RecordCount()))
    return platform::Variant::Null();
  return ds.RowValue(recNo, ds.FieldByName(fieldName));
}

TField* TColumn::Field() const {
  TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
  return ds && ds->Active() ? ds->FindField(FieldName) : nullptr;
}

TCustomDBGrid::TCustomDBGrid(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}
TCustomDBGrid::~TCustomDBGrid() = default;

TDBGrid::TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
TDBGrid::~TDBGrid() = default;

TDataSet* TDBGrid::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

TColumn& TDBGrid::AddColumn(std::string fieldName, std::string caption, int width) {
  // The first explicit column discards the generated ones; from then on ensureDefaultColumns
  // leaves the list alone.
  if (m_defaultColumns) {
    m_columns.clear();
    m_defaultColumns = false;
  }
  auto c = std::make_unique<TColumn>();
  c->FieldName = std::move(fieldName);
  // The fallback reads c->FieldName because the parameter has already been moved from. Columns are
  // held by pointer, so the returned reference survives later additions, though not a clear.
  c->Title.Caption = caption.empty() ? c->FieldName : std::move(caption);
  c->Width = width;
  c->m_grid = this;
  c->m_index = int(m_columns.size());
  m_columns.push_back(std::move(c));
  return *m_columns.back();
}

void TDBGrid::ClearColumns() {
  // An empty list brings the generated columns back at the next ColumnCount or Columns call while
  // the dataset is active.
  m_columns.clear();
  m_defaultColumns = false;
}

// Default columns follow the dataset's visible fields: a grid whose dataset
// is opened again on another statement (a shared lookup) shows that
// statement's columns, even when it has as many.
void TDBGrid::ensureDefaultColumns() const {
  if (!m_columns.empty() && !m_defaultColumns) return;
  TDataSet* ds = DataSet();
  const int n = ds && ds->Active() ? ds->FieldCount() : 0;
  // Generated columns are kept while their names match the visible fields in order, which
  // preserves widths and titles changed since. With columns ID, NAME and fields ID, CITY, the
  // second pair differs and all are rebuilt; the count test afterwards catches leftover columns. A
  // rebuild destroys the old TColumn objects, so do not hold references to them across a reopen.
  if (m_defaultColumns) {
    std::size_t k = 0;
    bool same = true;
    for (int i = 0; i < n && same; ++i) {
      const TField& f = ds->Fields(i);
      if (!f.Visible) continue;
      same = k < m_columns.size() && m_columns[k]->FieldName == f.FieldName();
      ++k;
    }
    if (same && k == m_columns.size()) return;
  }
  m_columns.clear();
  m_defaultColumns = n > 0;
  for (int i = 0; i < n; ++i) {
    TField& f = ds->Fields(i);
    if (!f.Visible) continue;
    auto c = std::make_unique<TColumn>();
    c->FieldName = f.FieldName();
    c->Title.Caption = f.Caption();
    c->m_grid = const_cast<TDBGrid*>(this);
    // The index counts columns, not fields: with a hidden field first, the second field gets index
    // 0.
    c->m_index = int(m_columns.size());
    m_columns.push_back(std::move(c));
  }
}

int TDBGrid::ColumnCount() const {
  ensureDefaultColumns();
  return int(m_columns.size());
}

TColumn& TDBGrid::Columns(int index) const {
  ensureDefaultColumns();
  return *m_columns.at(std::size_t(index));
}

void TDBGrid::SetSelectedIndex(int index) {
  const int n = ColumnCount();
  if (n == 0) {
    m_selectedIndex = 0;
    return;
  }
  const int before = m_selectedIndex;
  // The index is held within the columns, so with five columns 7 becomes 4. Moving past an edge
  // from the edge column itself then gives the same index and fires no events.
  const int target = std::clamp(index, 0, n - 1);
  if (target == before) return;
  // The exit of the column being left; a column selected inside it is not left again.
  if (OnColExit && !m_inColExit) {
    m_inColExit = true;
    try {
      OnColExit(this);
    } catch (...) {
      m_inColExit = false;
      throw;
    }
    m_inColExit = false;
    // The exit handler may have selected another column itself. Its choice stands, and the
    // original target and its enter event are dropped.
    if (m_selectedIndex != before) return;
  }
  m_selectedIndex = target;
  if (OnColEnter) OnColEnter(this);
}

TField* TDBGrid::SelectedField() const {
  if (m_selectedIndex < 0 || m_selectedIndex >= ColumnCount()) return nullptr;
  return Columns(m_selectedIndex).Field();
}

void TDBGrid::ToggleCurrentRowSelected() {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  // Selected rows are remembered by bookmark rather than record number, and a second toggle on the
  // same row removes it.
  const db::TBookmark b = ds->GetBookmark();
  auto it = std::find(m_selectedRows.begin(), m_selectedRows.end(), b);
  if (it != m_selectedRows.end()) m_selectedRows.erase(it);
  else m_selectedRows.push_back(b);
}

bool TDBGrid::CurrentRowSelected() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  return std::find(m_selectedRows.begin(), m_selectedRows.end(), ds->GetBookmark()) !=
         m_selectedRows.end();
}

std::string TDBGrid::CellText(int recNo, int col) const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || col < 0 || col >= ColumnCount()) return "";
  TField* f = ds->FindField(Columns(col).FieldName);
  if (!f || (recNo != ds->RecNo() && (recNo < 1 || recNo > ds->RecordCount()))) return "";
  // While this reader lives, the field reads as record recNo; the text is made before the reader
  // goes, and the dataset's own position is not moved by a SetRecNo.
  db::TRowReader row(*ds, recNo);
  return f->DisplayText();
}

TDBGridRowStyle TDBGrid::RowStyle(int recNo) {
  TDBGridRowStyle style;
  TDataSet* ds = DataSet();
  if (!OnGetRowStyle || !ds || !ds->Active()) return style;
  // A row being inserted may be asked for as record 0, and it counts as the current one. Other
  // numbers must lie in 1..RecordCount or the default style is returned.
  const bool current = recNo == ds->RecNo() || (recNo == 0 && ds->State() == db::TDataSetState::dsInsert);
  if (!current && (recNo < 1 || recNo > ds->RecordCount())) return style;
  db::TRowReader row(*ds, recNo);
  OnGetRowStyle(*this, recNo, current, style);
  return style;
}

void TDBGrid::TitleClick(int col) {
  if (col < 0 || col >= ColumnCount()) return;
  if (OnTitleClick) OnTitleClick(&Columns(col));
}

bool TDBGrid::WantsKey(WORD key) const {
  switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    case VK_TAB: return (Options & dgTabs) != 0;
    default: return false;
  }
}

void TDBGrid::DefaultKeyDown(WORD key, TShiftState shift) {
  TDataSet* ds = DataSet();
  // Row keys need an active dataset, but column keys work without one. So Ctrl+Home and Ctrl+End
  // on an inactive dataset fall through to the first and last column.
  const bool active = ds && ds->Active();
  switch (key) {
    case VK_UP: if (active) ds->Prior(); return;
    case VK_DOWN: if (active) ds->Next(); return;
    case VK_PRIOR: if (active) ds->MoveBy(-10); return;
    case VK_NEXT: if (active) ds->MoveBy(10); return;
    case VK_LEFT: SetSelectedIndex(m_selectedIndex - 1); return;
    case VK_RIGHT: SetSelectedIndex(m_selectedIndex + 1); return;
    case VK_TAB: SetSelectedIndex(m_selectedIndex + ((shift & ssShift) ? -1 : 1)); return;
    case VK_HOME:
      if ((shift & ssCtrl) && active) ds->First();
      else SetSelectedIndex(0);
      return;
    case VK_END:
      if ((shift & ssCtrl) && active) ds->Last();
      else SetSelectedIndex(ColumnCount() - 1);
      return;
    default: return;
  }
}

// ---- TDBCtrlGrid --------------------------------------------------------------------

TDBCtrlGrid::TDBCtrlGrid(TComponent* owner) : TWinControl(owner) { SetTabStop(false); }
TDBCtrlGrid::~TDBCtrlGrid() = default;

TDataSet* TDBCtrlGrid::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

int TDBCtrlGrid::TopRecNo() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  // The window follows the current record with the least scrolling. With 3 panels, 10 records and
  // the top at 1, record 5 gives 5 - 3 + 1 = 3. The final clamp stops the top at 10 - 3 + 1 = 8,
  // so the last page stays full, and at 1 when there are fewer records than panels.
  const int shown = std::max(1, RowCount * ColCount);
  const int count = ds->RecordCount();
  const int cur = std::max(1, ds->RecNo());
  if (cur < m_top) m_top = cur;
  if (cur >= m_top + shown) m_top = cur - shown + 1;
  m_top = std::clamp(m_top, 1, std::max(1, count - shown + 1));
  return m_top;
}

int TDBCtrlGrid::PanelIndex() const {
  // TopRecNo runs first because it may scroll the window, and the index is counted from the new
  // top: record 5 with top 3 is panel 2. -1 means that no panel holds the current record.
  const int top = TopRecNo();
  if (top == 0) return -1;
  TDataSet* ds = DataSet();
  return ds->RecNo() == 0 ? -1 : ds->RecNo() - top;
}

void TDBCtrlGrid::SelectRecord(int recNo) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  ds->SetRecNo(recNo);
}

// ---- TDBNavigator --------------------------------------------------------------------

const char* NavigateBtnName(TNavigateBtn b) {
  switch (b) {
    case TNavigateBtn::nbFirst: return "nbFirst";
    case TNavigateBtn::nbPrior: return "nbPrior";
    case TNavigateBtn::nbNext: return "nbNext";
    case TNavigateBtn::nbLast: return "nbLast";
    case TNavigateBtn::nbInsert: return "nbInsert";
    case TNavigateBtn::nbDelete: return "nbDelete";
    case TNavigateBtn::nbEdit: return "nbEdit";
    case TNavigateBtn::nbPost: return "nbPost";
    case TNavigateBtn::nbCancel: return "nbCancel";
  }
  return "";
}

TDBNavigator::TDBNavigator(TComponent* owner) : TCustomPanel(owner) {}
TDBNavigator::~TDBNavigator() = default;

bool TDBNavigator::ButtonEnabled(TNavigateBtn b) const {
  // A button that is hidden, or whose navigator or a parent is disabled, counts as disabled, and
  // BtnClick relies on this same test.
  if (!(VisibleButtons & NavButton(b)) || !EnabledChain()) return false;
  TDataSet* ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
  if (!ds || !ds->Active()) return false;
  const bool editing =
      ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
  switch (b) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior: return !ds->Bof();
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast: return !ds->Eof();
    case TNavigateBtn::nbInsert: return ds->CanModify();
    case TNavigateBtn::nbDelete: return ds->CanModify() && !ds->IsEmpty();
    case TNavigateBtn::nbEdit: return ds->CanModify() && !editing;
    case TNavigateBtn::nbPost:
    case TNavigateBtn::nbCancel: return editing;
  }
  return false;
}

void TDBNavigator::BtnClick(TNavigateBtn b) {
  if (!ButtonEnabled(b)) return;
  // Runs before the delete question, so it fires even when the user then declines; an exception
  // thrown from it stops the action.
  if (BeforeAction) BeforeAction(this, b);
  TDataSet& ds = *m_dataSource->DataSet();
  switch (b) {
    case TNavigateBtn::nbFirst: ds.First(); break;
    case TNavigateBtn::nbPrior: ds.Prior(); break;
    case TNavigateBtn::nbNext: ds.Next(); break;
    case TNavigateBtn::nbLast: ds.Last(); break;
    case TNavigateBtn::nbInsert: ds.Insert(); break;
    case TNavigateBtn::nbDelete:
      // Declining returns at once, so OnNavClick fires only after an action that was carried out.
      if (ConfirmDelete &&
          MessageDlg("Delete record?", TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return;
      ds.Delete();
      break;
    case TNavigateBtn::nbEdit: ds.Edit(); break;
    case TNavigateBtn::nbPost: ds.Post(); break;
    case TNavigateBtn::nbCancel: ds.Cancel(); break;
  }
  if (OnNavClick) OnNavClick(this, b);
}

}  // namespace platform::vcl
