// DBCtrls.h - data-aware controls bound to a data source and a field.
//
// Controls read their field whenever they are asked for their value, so they
// always show the dataset's current row. Typing into an edit puts the
// dataset in edit state (through the data source's AutoEdit) and keeps the
// typed text pending; the text is written to the field (Field.SetText) when
// the control loses the focus, before its OnExit runs, or when the dataset
// posts: each control's TFieldDataLink is a data link registered with the
// data source, which calls every link's UpdateData at the start of Post,
// whatever the form assigns to the data source's own events. A text the
// field refuses keeps the focus in the control and the error propagates.
// Moving to another row, cancelling, or a change of the field or the record
// by anyone but the control itself drops pending text.
// Check boxes, combo boxes and lookup combos write at once.
//
// TDBGrid shows a dataset: Columns (by default every field), the selected
// column (SelectedIndex), ReadOnly, multi-row selection by bookmark and a
// title click event. Rows other than the current one are read in place
// (db::TRowReader): the dataset does not move and no scroll event fires.
//
// TDBCtrlGrid repeats one panel per record: the data-aware controls placed on
// it edit the current record, RowCount panels show at once. TDBNavigator
// offers the dataset's moves and edits as buttons (VisibleButtons).
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSet;
class TDataSource;
class TField;
}  // namespace platform::db

namespace platform::vcl {

/// The binding of one control: a data source and a field name. The link is
/// registered with its data source, so the control hears every post (and the
/// data and state changes) through the hooks below.
class TFieldDataLink {
 public:
  TFieldDataLink() = default;
  TFieldDataLink(const TFieldDataLink&) = delete;
  TFieldDataLink& operator=(const TFieldDataLink&) = delete;

  /// The data source. Reads and assigns like a pointer; assigning registers
  /// the link with the new data source and leaves the previous one.
  class TSourceSlot : public db::TDataLink {
   public:
    /// Hears data changes once the owner has something to do on them (SetOnDataChange).
    explicit TSourceSlot(TFieldDataLink& owner) : m_owner(owner) { SetHearsDataChanges(false); }
    TSourceSlot& operator=(db::TDataSource* source) {
      SetDataSource(source);
      return *this;
    }
    operator db::TDataSource*() const { return db::TDataLink::DataSource(); }
    db::TDataSource* operator->() const { return db::TDataLink::DataSource(); }
    /// A control that has nothing to drop on a data change stops hearing them.
    using db::TDataLink::SetHearsDataChanges;

   protected:
    void DataChanged(db::TField* field) override;
    void StateChanged() override;
    void UpdateData() override;

   private:
    TFieldDataLink& m_owner;
  };

 private:
  std::function<void(db::TField* field)> m_onDataChange;

 public:

  TSourceSlot DataSource{*this};
  std::string FieldName;
  /// Hooks of the owning control. OnUpdateData runs at the start of every
  /// Post of the dataset (before the data source's OnUpdateData); throwing refuses the post.
  std::function<void()> OnUpdateData;
  /// Called with the changed field, or nullptr for a scroll, open or whole-row
  /// change. The link hears data changes while one is set (an empty one: none).
  void SetOnDataChange(std::function<void(db::TField* field)> onChange);
  std::function<void()> OnStateChange;

  db::TDataSet* DataSet() const;
  /// nullptr when unbound, inactive or the field is unknown.
  db::TField* Field() const;
  bool Active() const;
  /// The dataset is in edit or insert state.
  bool Editing() const;
  /// Bound, active, field writable, dataset modifiable.
  bool CanModify() const;
  /// Puts the dataset in edit state when browsing (AutoEdit); true when editing afterwards.
  bool Edit();
};

/// A control bound to one field: DataSource, DataField and Field accessors over a TFieldDataLink.
template <class Base>
class TDataBound : public Base {
 public:
  using Base::Base;
  db::TDataSource* DataSource() const { return m_link.DataSource; }
  void SetDataSource(db::TDataSource* ds) { m_link.DataSource = ds; }
  const std::string& DataField() const { return m_link.FieldName; }
  void SetDataField(std::string_view name) { m_link.FieldName = std::string(name); }
  db::TField* Field() const { return m_link.Field(); }

 protected:
  TFieldDataLink m_link;
};

/// An edit or memo whose typed text stays pending until the exit or the post.
/// A change of the bound field or of the whole record made by anyone else
/// (code, another control) discards the pending text: the control shows the
/// field again and is no longer Modified. Its own write does not.
template <class Base>
class TDBPendingEdit : public TDataBound<Base> {
 public:
  explicit TDBPendingEdit(TComponent* owner = nullptr);
  /// The pending typed text, or the field's text (edit text when focused, display text otherwise).
  const std::string& Text() const override;
  /// What a masked edit shows focused and unfocused: the pending text as typed, else the field's
  /// edit and display texts ("" when unbound to an active field), as Text gives them.
  const std::string& EditText() const override;
  std::string DisplayText() const override;
  /// Programmatic text: kept pending for the field as typed text is.
  void SetText(std::string_view s) override;
  /// Writes the pending text to the field; nothing when none is pending.
  void UpdateRecord();
  /// The field's text is written first (an error keeps the focus), then OnExit.
  void DoExit() override;
  /// An edit (not a memo) follows its field's EditMask: it shows literals
  /// and blanks while focused and writes the mask's stored value; a text
  /// partly typed raises EDBEditError at the exit or the post.
  const std::string& CurrentEditMask() const override;

 protected:
  bool BeginUserEdit() override;

 private:
  std::string editTextOf(const std::string& fieldText) const;
  bool pendingValid() const;
  void fieldChanged(db::TField* field);
  mutable bool m_pending = false;
  bool m_writing = false;
  int m_pendingRecNo = 0;
  mutable std::string m_shown;
};

class TDBEdit : public TDBPendingEdit<TCustomEdit> {
 public:
  using TDBPendingEdit<TCustomEdit>::TDBPendingEdit;
  VCL_CLASS(TDBEdit, TCustomEdit)
};

class TDBMemo : public TDBPendingEdit<TCustomMemo> {
 public:
  using TDBPendingEdit<TCustomMemo>::TDBPendingEdit;
  VCL_CLASS(TDBMemo, TCustomMemo)
};

/// A date edit over a date field: typed text stays pending as in TDBEdit and
/// reaches the field through its text conversion (a bad date keeps the focus).
class TDBDateEdit : public TDBPendingEdit<TCustomMaskEdit> {
 public:
  using TDBPendingEdit<TCustomMaskEdit>::TDBPendingEdit;
  VCL_CLASS(TDBDateEdit, TCustomMaskEdit)
  /// The field's date; 0 when unbound or null.
  platform::TDateTime Date() const;
};

/// A rich edit bound to a memo field (the log of several screens).
class TDBRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
  VCL_CLASS(TDBRichEdit, TCustomRichEdit)
  TFieldDataLink DataBinding;
  /// The field's text when bound, the own lines otherwise.
  const std::string& Text() const override;

 private:
  mutable std::string m_shown;
};
class TRxDBRichEdit : public TDBRichEdit {
 public:
  using TDBRichEdit::TDBRichEdit;
  VCL_CLASS(TRxDBRichEdit, TDBRichEdit)
};

class TDBText : public TDataBound<TCustomLabel> {
 public:
  explicit TDBText(TComponent* owner = nullptr) : TDataBound<TCustomLabel>(owner) { AutoSize = false; }
  VCL_CLASS(TDBText, TCustomLabel)
  /// The field's display text ("" when unbound).
  const std::string& Text() const override;

 private:
  mutable std::string m_shown;
};

class TDBCheckBox : public TDataBound<TCustomCheckBox> {
 public:
  explicit TDBCheckBox(TComponent* owner = nullptr);
  VCL_CLASS(TDBCheckBox, TCustomCheckBox)
  /// Values that read as checked / unchecked, several separated by ';' (the first is written).
  std::string ValueChecked = "True";
  std::string ValueUnchecked = "False";
  bool ReadOnly = false;
  /// Checked when the field's text is one of ValueChecked; grey when it is neither.
  TCheckBoxState State() const override;
  /// Writes the first ValueChecked or ValueUnchecked to the field, then OnClick.
  void SetState(TCheckBoxState s) override;
};

/// A radio group over a field: the item whose value (Values, or the caption
/// when Values is empty) equals the field's text is checked.
class TDBRadioGroup : public TDataBound<TCustomRadioGroup> {
 public:
  explicit TDBRadioGroup(TComponent* owner = nullptr);
  VCL_CLASS(TDBRadioGroup, TCustomRadioGroup)
  std::vector<std::string> Values;
  bool ReadOnly = false;
  /// -1 when the field's text matches no item.
  int ItemIndex() const override;
  /// Writes the item's value to the field (dataset put in edit), then OnClick.
  void SetItemIndex(int index) override;
};

class TDBComboBox : public TDataBound<TCustomComboBox> {
 public:
  explicit TDBComboBox(TComponent* owner = nullptr);
  VCL_CLASS(TDBComboBox, TCustomComboBox)
  bool ReadOnly = false;
  /// The field's text.
  const std::string& Text() const override;
  /// The user's choice is written to the field, then OnSelect and OnChange.
  void UserSelect(int index) override;
  void UserType(std::string_view text) override;

 private:
  mutable std::string m_shown;
};

/// A combo over a list dataset: stores KeyField of the chosen list row into
/// the bound field and shows its ListField.
class TDBLookupComboBox : public TDataBound<TWinControl> {
 public:
  explicit TDBLookupComboBox(TComponent* owner = nullptr);
  VCL_CLASS(TDBLookupComboBox, TWinControl)
  db::TDataSource* ListSource = nullptr;
  std::string KeyField;
  /// Field(s) shown; the first one when several are separated by ';'.
  std::string ListField;
  bool ReadOnly = false;
  /// The bound field's value (or the own key when unbound).
  platform::Variant KeyValue() const;
  /// Writes the key to the bound field (dataset put in edit), then OnClick.
  void SetKeyValue(const platform::Variant& key);
  /// ListField of the list row whose KeyField equals KeyValue; "" when none.
  const std::string& Text() const override;
  /// The user picks the list row with that key.
  void UserSelectKey(const platform::Variant& key);

 private:
  platform::Variant m_key;
  mutable std::string m_shown;
};

// ---- TDBGrid ---------------------------------------------------------------------

class TDBGrid;

struct TColumnTitle {
  std::string Caption;
  TAlignment Alignment = TAlignment::taLeftJustify;
};

class TColumn {
 public:
  std::string FieldName;
  TColumnTitle Title;
  int Width = 64;
  bool Visible = true;
  bool ReadOnly = false;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TColor Color = clWindow;
  TDBGrid* Grid() const { return m_grid; }
  /// The grid's dataset field of that name; nullptr when absent.
  db::TField* Field() const;
  int Index() const { return m_index; }

 private:
  friend class TDBGrid;
  TDBGrid* m_grid = nullptr;
  int m_index = 0;
};

using TDBGridOptions = unsigned;
constexpr TDBGridOptions dgEditing = 1, dgTitles = 2, dgIndicator = 4, dgColumnResize = 8,
                         dgColLines = 16, dgRowLines = 32, dgTabs = 64, dgRowSelect = 128,
                         dgAlwaysShowSelection = 256, dgConfirmDelete = 512,
                         dgCancelOnExit = 1024, dgMultiSelect = 2048;

using TDBGridClickEvent = std::function<void(TColumn* column)>;

/// The colours a data grid's row is drawn with; OnGetRowStyle changes them per row.
struct TDBGridRowStyle {
  TColor TextColor = clWindowText;
  TColor Color = clWindow;
  TFontStyles FontStyle = 0;
};
/// `recNo` 1-based (0 the row being inserted); the row's fields read that row
/// meanwhile; `selected`: it is the current row.
using TDBGridRowStyleEvent =
    std::function<void(TDBGrid& grid, int recNo, bool selected, TDBGridRowStyle& style)>;

class TCustomDBGrid : public TCustomControl {
 public:
  explicit TCustomDBGrid(TComponent* owner = nullptr);
  ~TCustomDBGrid() override;
  VCL_CLASS(TCustomDBGrid, TCustomControl)
};

class TDBGrid : public TCustomDBGrid {
 public:
  explicit TDBGrid(TComponent* owner = nullptr);
  ~TDBGrid() override;
  VCL_CLASS(TDBGrid, TCustomDBGrid)
  db::TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(db::TDataSource* ds) { m_dataSource = ds; }
  db::TDataSet* DataSet() const;

  /// Adds a column bound to `fieldName` (caption = the field's label at first use when empty).
  TColumn& AddColumn(std::string fieldName, std::string caption = {}, int width = 64);
  void ClearColumns();
  /// The explicit columns, or one per field of the open dataset when none were added.
  int ColumnCount() const;
  TColumn& Columns(int index) const;

  int SelectedIndex() const { return m_selectedIndex; }
  /// Clamped to the columns. A move to another column runs OnColExit first,
  /// on the column being left (an exception there refuses the move and goes
  /// on to the caller; a handler that selects a column itself ends the move
  /// there), then OnColEnter.
  void SetSelectedIndex(int index);
  db::TField* SelectedField() const;
  bool ReadOnly = false;
  TDBGridOptions Options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                           dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

  /// Multi-select: bookmarks of the selected rows, in selection order.
  const std::vector<db::TBookmark>& SelectedRows() const { return m_selectedRows; }
  /// Toggles the current row in the selection (with dgMultiSelect).
  void ToggleCurrentRowSelected();
  bool CurrentRowSelected() const;
  void ClearSelection() { m_selectedRows.clear(); }

  /// Text of column `col` in the row `recNo` (1-based) as the grid shows it;
  /// read in place, the dataset does not move.
  std::string CellText(int recNo, int col) const;

  /// The style of row `recNo` after OnGetRowStyle; read in place, the dataset does not move.
  TDBGridRowStyle RowStyle(int recNo);
  TDBGridRowStyleEvent OnGetRowStyle;

  /// A user's title click: fires OnTitleClick.
  void TitleClick(int col);
  TDBGridClickEvent OnTitleClick;
  TDBGridClickEvent OnCellClick;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;

  /// Arrows, Tab (with dgTabs), PgUp/PgDn and Home/End stay with the grid.
  bool WantsKey(WORD key) const override;
  /// Up/Down move the dataset, Left/Right/Tab the selected column.
  void DefaultKeyDown(WORD key, TShiftState shift) override;

 private:
  void ensureDefaultColumns() const;
  db::TDataSource* m_dataSource = nullptr;
  mutable std::vector<std::unique_ptr<TColumn>> m_columns;
  mutable bool m_defaultColumns = false;
  int m_selectedIndex = 0;
  bool m_inColExit = false;
  std::vector<db::TBookmark> m_selectedRows;
};

// ---- TDBCtrlGrid and TDBNavigator ---------------------------------------------------

/// A grid of panels, one per record. Its child controls are the panel of the
/// current record; the other panels shown are the same controls over their
/// own rows, which a renderer reads in place (ValueAt). The records shown
/// follow the current one: TopRecNo() moves only as far as needed to keep it in view.
class TDBCtrlGrid : public TWinControl {
 public:
  explicit TDBCtrlGrid(TComponent* owner = nullptr);
  ~TDBCtrlGrid() override;
  VCL_CLASS(TDBCtrlGrid, TWinControl)
  db::TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(db::TDataSource* ds) { m_dataSource = ds; }
  /// nullptr without a data source.
  db::TDataSet* DataSet() const;
  /// Panels shown at once, in RowCount rows of ColCount panels.
  int RowCount = 3;
  int ColCount = 1;
  bool AllowInsert = true;
  bool AllowDelete = true;
  /// Record number of the first panel shown; 0 when the dataset is closed or empty.
  int TopRecNo() const;
  /// Position of the current record's panel among those shown; -1 when none.
  int PanelIndex() const;
  /// A user's click on the panel of record recNo (1-based): the dataset moves there.
  void SelectRecord(int recNo);

 private:
  db::TDataSource* m_dataSource = nullptr;
  mutable int m_top = 1;
};

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
                          nbCancel };
/// A set of navigator buttons: NavButton(nbInsert) | NavButton(nbDelete).
using TButtonSet = unsigned;
constexpr TButtonSet NavButton(TNavigateBtn b) { return 1u << unsigned(b); }
constexpr TButtonSet kAllNavButtons = (1u << (unsigned(TNavigateBtn::nbCancel) + 1)) - 1;
/// "nbInsert" ...; the enum's own names.
const char* NavigateBtnName(TNavigateBtn b);

using TNavClickEvent = std::function<void(TObject* sender, TNavigateBtn button)>;

/// Buttons over a data source; each does what its name says to the dataset.
class TDBNavigator : public TCustomPanel {
 public:
  explicit TDBNavigator(TComponent* owner = nullptr);
  ~TDBNavigator() override;
  VCL_CLASS(TDBNavigator, TCustomPanel)
  db::TDataSource* DataSource() const { return m_dataSource; }
  void SetDataSource(db::TDataSource* ds) { m_dataSource = ds; }
  TButtonSet VisibleButtons = kAllNavButtons;
  /// nbDelete asks "Delete record?" (OK, Cancel) first.
  bool ConfirmDelete = true;
  /// Visible, the navigator enabled, and the dataset in a state where the
  /// button acts (moves away from the ends, inserts and deletes on a
  /// modifiable dataset, a delete on a row, post and cancel while editing).
  bool ButtonEnabled(TNavigateBtn b) const;
  /// What a click on the button does: BeforeAction (an abort there stops it),
  /// the dataset's move or edit, then OnClick. Nothing when the button is not enabled.
  void BtnClick(TNavigateBtn b);
  TNavClickEvent BeforeAction;
  TNavClickEvent OnNavClick;

 private:
  db::TDataSource* m_dataSource = nullptr;
};

/// Row-by-row reading: calls `visit(recNo)` for each visible row from the
/// first, with the dataset's fields reading that row (db::TRowReader). The
/// dataset does not move: no scroll or data-source events, RecNo() stays the
/// current row, and visit must not move or edit it. While editing or
/// inserting, only the current row is visited.
void WalkDataSet(db::TDataSet& ds, const std::function<void(int recNo)>& visit);
/// The value of a field in row `recNo` (1-based), read in place; Null when
/// the dataset is closed or the row does not exist.
platform::Variant ValueAt(db::TDataSet& ds, int recNo, std::string_view fieldName);

}  // namespace platform::vcl
