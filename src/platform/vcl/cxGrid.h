// cxGrid.h - the grid component's editors and table views.
//
// Editors (TcxTextEdit, TcxDateEdit, TcxCalcEdit, TcxCurrencyEdit,
// TcxCheckBox, TcxRadioGroup, TcxComboBox, TcxLookupComboBox, TcxMemo and
// their TcxDB... twins) keep ReadOnly in Properties and the colour in Style,
// as the component library does; the DB twins bind through DataBinding and,
// like the plain data-aware edits, write typed text to the field at exit or
// when the dataset posts; a change of the field or the record by code drops
// the pending text.
// Check boxes and radio groups write at once.
//
// TcxGrid holds levels of table views. A view reads its data controller's
// dataset: record i is row i + 1; the focused record is the current row.
// Footer summaries, cell styles, view order (by the columns' SortOrder) and
// reading other records read the rows in place (db::TRowReader): the dataset
// does not move and no scroll event fires; the current record reads as edited.
// Multi-select and expansion are kept by record index and cleared when the
// record count changes.
// Grouping: the columns with a GroupIndex order the records first (by
// GroupIndex, then the sorted column) and head each run of equal values with
// a group row ("Caption: value"); a group's records and inner groups show
// while it is expanded (groups start collapsed, as the component's do), kept
// by the group's values.
#pragma once

#include "platform/StringList.h"
#include "platform/Variant.h"
#include "platform/vcl/DBCtrls.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

struct TcxEditProperties {
  bool ReadOnly = false;
  /// Check boxes and check columns post the dataset at once.
  bool ImmediatePost = false;
  std::string DisplayFormat;
  int MaxLength = 0;
  /// Combo and radio items (captions), radio values (same order; empty = captions).
  platform::TStringList Items;
  std::vector<std::string> Values;
  std::string ValueChecked = "True";
  std::string ValueUnchecked = "False";
  /// Lookup combos: list source, key field and shown field.
  db::TDataSource* ListSource = nullptr;
  std::string KeyFieldNames;
  std::string ListFieldNames;
  /// Button editors: a click on button `buttonIndex` (0 the first).
  std::function<void(TObject* sender, int buttonIndex)> OnButtonClick;
  /// The buttons' hint.
  std::string ButtonHint;
  /// Hyperlink editors: a click on the link (a cell's text that is not empty).
  std::function<void(TObject* sender)> OnStartClick;
  /// A typed value before it is taken: the handler may change `displayValue`, or set `error`
  /// (with `errorText`) to refuse it.
  std::function<void(TObject* sender, platform::Variant& displayValue, std::string& errorText, bool& error)>
      OnValidate;
  /// A grid cell's value changed by the user (sender: the column), before a
  /// check or ImmediatePost column posts.
  TNotifyEvent OnEditValueChanged;
};

struct TcxEditStyle {
  TColor Color = clWindow;
  TFont Font;
};

class TcxCustomEdit : public TWinControl {
 public:
  explicit TcxCustomEdit(TComponent* owner = nullptr);
  VCL_CLASS(TcxCustomEdit, TWinControl)

  TcxEditProperties Properties;
  TcxEditStyle Style;
  /// Unbound while DataSource is nullptr.
  TFieldDataLink DataBinding;

  /// The pending typed value, the field's value, or the own value.
  platform::Variant EditValue() const;
  /// Bound: writes the field (dataset put in edit); then OnChange.
  void SetEditValue(const platform::Variant& v);
  /// Pending text, the field's display text, or the own value as text.
  const std::string& Text() const override;
  void SetText(std::string_view s) override;
  /// A user's typing: refused when ReadOnly or the field cannot change; bound
  /// editors keep it pending until exit.
  virtual void UserType(std::string_view text);
  /// Pending text reaches the field (an error keeps the focus); then OnExit.
  void DoExit() override;
  void UpdateRecord();

  TNotifyEvent OnChange;
  TNotifyEvent OnEditValueChanged;

 private:
  bool pendingValid() const;
  /// A change of the bound field or record by anyone else discards the pending text.
  void fieldChanged(db::TField* field);
  platform::Variant m_value;
  mutable bool m_pending = false;
  bool m_writing = false;
  std::string m_pendingText;
  int m_pendingRecNo = 0;
  mutable std::string m_shown;
};

#define CX_EDIT(Cls, Parent)                  \
  class Cls : public Parent {                 \
   public:                                    \
    using Parent::Parent;                     \
    VCL_CLASS(Cls, Parent)                    \
  };
CX_EDIT(TcxTextEdit, TcxCustomEdit)
CX_EDIT(TcxDBTextEdit, TcxTextEdit)
CX_EDIT(TcxMaskEdit, TcxTextEdit)
CX_EDIT(TcxDBMaskEdit, TcxMaskEdit)
CX_EDIT(TcxCalcEdit, TcxCustomEdit)
CX_EDIT(TcxDBCalcEdit, TcxCalcEdit)
CX_EDIT(TcxCurrencyEdit, TcxCustomEdit)
CX_EDIT(TcxDBCurrencyEdit, TcxCurrencyEdit)
CX_EDIT(TcxSpinEdit, TcxCustomEdit)
CX_EDIT(TcxDBSpinEdit, TcxSpinEdit)
CX_EDIT(TcxMemo, TcxCustomEdit)
CX_EDIT(TcxDBMemo, TcxMemo)
CX_EDIT(TcxComboBox, TcxCustomEdit)
CX_EDIT(TcxDBComboBox, TcxComboBox)
CX_EDIT(TcxLookupComboBox, TcxCustomEdit)
CX_EDIT(TcxDBLookupComboBox, TcxLookupComboBox)
#undef CX_EDIT

class TcxDateEdit : public TcxCustomEdit {
 public:
  using TcxCustomEdit::TcxCustomEdit;
  VCL_CLASS(TcxDateEdit, TcxCustomEdit)
  /// 0 when empty or not a date.
  platform::TDateTime Date() const;
  void SetDate(platform::TDateTime d);
};
class TcxDBDateEdit : public TcxDateEdit {
 public:
  using TcxDateEdit::TcxDateEdit;
  VCL_CLASS(TcxDBDateEdit, TcxDateEdit)
};

class TcxCheckBox : public TcxCustomEdit {
 public:
  using TcxCustomEdit::TcxCustomEdit;
  VCL_CLASS(TcxCheckBox, TcxCustomEdit)
  /// EditValue equals Properties.ValueChecked (any letter case).
  bool Checked() const;
  /// Writes ValueChecked/ValueUnchecked (posting when ImmediatePost), then OnClick.
  void SetChecked(bool on);
  void Click() override;
};
class TcxDBCheckBox : public TcxCheckBox {
 public:
  using TcxCheckBox::TcxCheckBox;
  VCL_CLASS(TcxDBCheckBox, TcxCheckBox)
};

class TcxRadioGroup : public TcxCustomEdit {
 public:
  using TcxCustomEdit::TcxCustomEdit;
  VCL_CLASS(TcxRadioGroup, TcxCustomEdit)
  /// Index of EditValue among Properties.Values (or the captions); -1 when none.
  int ItemIndex() const;
  /// Writes the item's value, then OnClick.
  void SetItemIndex(int index);
};
class TcxDBRadioGroup : public TcxRadioGroup {
 public:
  using TcxRadioGroup::TcxRadioGroup;
  VCL_CLASS(TcxDBRadioGroup, TcxRadioGroup)
};

class TcxButton : public TButton {
 public:
  using TButton::TButton;
  VCL_CLASS(TcxButton, TButton)
};

// ---- table views ------------------------------------------------------------------

class TcxGridTableView;

enum class TcxDataSortOrder { soNone, soAscending, soDescending };
enum class TcxColumnKind { Text, CheckBox, Date, Currency, ImageComboBox, LookupComboBox };

class TcxGridColumn : public TComponent {
 public:
  explicit TcxGridColumn(TComponent* owner = nullptr);
  ~TcxGridColumn() override;
  VCL_CLASS(TcxGridColumn, TComponent)

  std::string Caption;
  bool Visible = true;
  int Width = 64;
  TcxColumnKind Kind = TcxColumnKind::Text;
  TcxEditProperties Properties;
  TcxDataSortOrder SortOrder = TcxDataSortOrder::soNone;
  struct {
    bool Editing = true;
    bool Focusing = true;
    bool Sorting = true;
  } Options;
  struct {
    std::string FieldName;
  } DataBinding;
  /// Band of a banded view.
  int BandIndex = 0;
  /// The column's level among the view's groups; -1 when it does not group.
  int GroupIndex = -1;
  /// The editor of one record's cell: the handler may point `properties` at
  /// another one (an editor repository's item); the column's own otherwise.
  std::function<void(TcxGridColumn* sender, int recordIndex, TcxEditProperties*& properties)>
      OnGetProperties;
  /// The hint of one record's cell.
  std::function<void(TcxGridColumn* sender, int recordIndex, std::string& hint)> OnGetCellHint;
  /// The editor of the record's cell after OnGetProperties.
  TcxEditProperties& PropertiesOf(int recordIndex);
  /// The record's cell hint after OnGetCellHint; "" without a handler.
  std::string CellHint(int recordIndex);

  TcxGridTableView* GridView() const { return m_view; }
  /// Position among the view's columns.
  int Index() const;
  /// The bound dataset field; nullptr when absent.
  db::TField* Field() const;

 private:
  friend class TcxGridTableView;
  TcxGridTableView* m_view = nullptr;
};

class TcxGridDBColumn : public TcxGridColumn {
 public:
  using TcxGridColumn::TcxGridColumn;
  VCL_CLASS(TcxGridDBColumn, TcxGridColumn)
};
class TcxGridDBBandedColumn : public TcxGridDBColumn {
 public:
  using TcxGridDBColumn::TcxGridDBColumn;
  VCL_CLASS(TcxGridDBBandedColumn, TcxGridDBColumn)
};

/// Where a view shows its cells' editor buttons while not editing them.
enum class TcxGridShowEditButtons { gsebNever, gsebForFocusedRecord, gsebAlways };

enum class TcxSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

struct TcxGridSummaryItem {
  TcxGridColumn* Column = nullptr;
  /// The summed field; the column's field when empty.
  std::string FieldName;
  TcxSummaryKind Kind = TcxSummaryKind::skSum;
  /// FormatFloat mask, with text before the number as the platform allows ("Total:,0").
  std::string Format;
};

/// The colours a cell is drawn with; handlers change them per record.
struct TcxCellStyle {
  TColor TextColor = clWindowText;
  TColor Color = clWindow;
  TFontStyles FontStyle = 0;
};

/// A row as a view draws it: a group's row or a record.
struct TcxGridViewRow {
  int record = -1;        ///< the record index; -1 on a group row
  int level = 0;          ///< a group row's depth (0 the outermost)
  std::string text;       ///< a group row's caption and value
  bool expanded = false;  ///< a group row's state
};

using TcxCellStyleEvent = std::function<void(TcxGridTableView& view, int recordIndex,
                                             TcxGridColumn* column, bool selected,
                                             TcxCellStyle& style)>;
using TcxColumnEvent = std::function<void(TcxGridTableView& view, TcxGridColumn* column)>;
using TcxRecordEvent = std::function<void(TcxGridTableView& view, int recordIndex)>;

class TcxGridTableView : public TComponent {
 public:
  explicit TcxGridTableView(TComponent* owner = nullptr);
  ~TcxGridTableView() override;
  VCL_CLASS(TcxGridTableView, TComponent)

  struct {
    db::TDataSource* DataSource = nullptr;
    std::string KeyFieldNames;
  } DataController;
  struct {
    bool MultiSelect = false;
    bool CellSelect = true;
  } OptionsSelection;
  struct {
    bool Editing = true;
    bool Inserting = true;
    bool Deleting = true;
  } OptionsData;
  struct {
    bool Footer = false;
    bool GroupByBox = true;
    TcxGridShowEditButtons ShowEditButtons = TcxGridShowEditButtons::gsebNever;
  } OptionsView;

  db::TDataSet* DataSet() const;

  /// A new column owned by the view's owner (so the form finds it by name).
  TcxGridDBColumn* CreateColumn();
  /// The same, named `name`, captioned and bound to `field`; read-only unless `editing`.
  TcxGridDBColumn* CreateColumn(const std::string& name, const std::string& caption, const std::string& field,
                                bool editing = false);
  int ColumnCount() const { return int(m_columns.size()); }
  TcxGridColumn* Columns(int index) const { return m_columns.at(std::size_t(index)); }
  TcxGridColumn* GetColumnByFieldName(std::string_view name) const;

  /// The visible columns in the order they are drawn.
  virtual std::vector<TcxGridColumn*> VisibleColumns() const;

  std::vector<TcxGridSummaryItem> FooterSummaryItems;
  /// Sum, count, min, max or average over every record; Null on an empty view.
  platform::Variant FooterSummaryValue(int index) const;
  /// The value through the item's Format ("" on an empty view).
  std::string FooterSummaryText(int index) const;

  int RecordCount() const;
  platform::Variant Values(int recordIndex, const TcxGridColumn* column) const;
  /// A number through the column's DisplayFormat when it has one, else the field's display text.
  std::string DisplayText(int recordIndex, const TcxGridColumn* column) const;
  /// Records in view order: by the grouped, then the sorted column, else dataset order.
  std::vector<int> ViewOrder() const;
  /// The grouping columns by GroupIndex.
  std::vector<TcxGridColumn*> GroupedColumns() const;
  /// The rows drawn: group rows and the records of expanded groups, in view
  /// order; without grouping, every record.
  std::vector<TcxGridViewRow> ViewRows() const;
  /// The group row at `viewRow` of ViewRows() expanded or collapsed; other rows are refused silently.
  void SetGroupExpanded(int viewRow, bool on);
  void FullExpand();
  void FullCollapse() { m_openGroups.clear(); }

  /// -1 on an empty view.
  int FocusedRecordIndex() const;
  void SetFocusedRecordIndex(int recordIndex);
  /// A user's click on a record: focus (and selection without MultiSelect); OnFocusedRecordChanged.
  void UserFocusRecord(int recordIndex);

  /// Selected records in index order; without MultiSelect, the focused one.
  std::vector<int> SelectedRecords() const;
  int SelectedRecordCount() const { return int(SelectedRecords().size()); }
  bool IsSelected(int recordIndex) const;
  void SelectRecord(int recordIndex, bool on);
  void ClearSelection() { m_selected.clear(); }

  bool Expanded(int recordIndex) const;
  /// Fires OnRecordExpanded / OnRecordCollapsed when the state changes.
  void SetExpanded(int recordIndex, bool on);
  void CollapseAll();

  /// The style of a cell after OnGetCellStyle.
  TcxCellStyle CellStyle(int recordIndex, TcxGridColumn* column) const;
  TcxCellStyleEvent OnGetCellStyle;

  /// A user's header click: OnColumnHeaderClick.
  void HeaderClick(TcxGridColumn* column);
  TcxColumnEvent OnColumnHeaderClick;
  TcxRecordEvent OnFocusedRecordChanged;
  TcxRecordEvent OnRecordExpanded;
  TcxRecordEvent OnRecordCollapsed;
  TNotifyEvent OnDblClick;

  /// A user's edit of a cell: focuses the record (the row being inserted, at
  /// FocusedRecordIndex(), stays where it is), puts the dataset in edit,
  /// runs the column's OnValidate (a refusal raises platform::Exception with
  /// its text and writes nothing), sets the field, runs the column's
  /// OnEditValueChanged when the value changed; check columns and
  /// ImmediatePost columns post at once.
  void UserSetValue(int recordIndex, TcxGridColumn* column, const platform::Variant& value);
  /// A click on a button of the cell's editor (PropertiesOf the record):
  /// focuses the record, then its OnButtonClick (sender: the column).
  /// Refused without a button, and where no button shows: in a cell that is
  /// not editable (the view's or the column's Editing off) while the view
  /// shows no buttons outside editing. A read-only text keeps its buttons.
  void UserButtonClick(int recordIndex, TcxGridColumn* column, int buttonIndex = 0);
  /// True when the record's cell shows its editor's buttons now: the editor
  /// has a button and the view shows buttons (always, or on the focused
  /// record), or the cell is editable and its record focused.
  bool ShowsButton(int recordIndex, TcxGridColumn* column) const;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void syncCount() const;
  std::vector<TcxGridColumn*> m_columns;
  mutable std::set<int> m_selected;
  mutable std::set<int> m_expanded;
  std::set<std::string> m_openGroups;
  mutable int m_knownCount = -1;
  /// Each group level's key for a record: its group values so far.
  std::vector<std::string> groupKeys(int recordIndex, const std::vector<TcxGridColumn*>& by) const;
  /// ViewRows(), with each row's group key ("" for a record) in `keys` when given.
  std::vector<TcxGridViewRow> viewRows(std::vector<std::string>* keys) const;
};

class TcxGridDBTableView : public TcxGridTableView {
 public:
  using TcxGridTableView::TcxGridTableView;
  VCL_CLASS(TcxGridDBTableView, TcxGridTableView)
};

/// A banded view groups its columns under bands: a band is a caption over
/// the columns whose BandIndex names it, drawn as one header above their
/// titles. Columns are drawn band by band, in band order, each band's in
/// column order; a column whose band does not exist is drawn last.
class TcxGridDBBandedTableView : public TcxGridDBTableView {
 public:
  using TcxGridDBTableView::TcxGridDBTableView;
  VCL_CLASS(TcxGridDBBandedTableView, TcxGridDBTableView)
  /// Band captions, by index ("" a band without caption).
  std::vector<std::string> Bands;
  int BandCount() const { return int(Bands.size()); }
  /// The band's visible columns in column order; empty for a band that does not exist.
  std::vector<TcxGridColumn*> BandColumns(int band) const;
  std::vector<TcxGridColumn*> VisibleColumns() const override;
};

class TcxGrid : public TCustomControl {
 public:
  explicit TcxGrid(TComponent* owner = nullptr);
  ~TcxGrid() override;
  VCL_CLASS(TcxGrid, TCustomControl)
  /// Adds a level showing `view`; with `master` the level is a detail of that view's level.
  void AddLevel(TcxGridTableView* view, TcxGridTableView* master = nullptr);
  int LevelCount() const { return int(m_levels.size()); }
  TcxGridTableView* LevelView(int index) const { return m_levels.at(std::size_t(index)).view; }
  TcxGridTableView* LevelMaster(int index) const { return m_levels.at(std::size_t(index)).master; }
  /// A hidden level is not shown (its view and data stay as they are).
  bool LevelVisible(int index) const { return m_levels.at(std::size_t(index)).visible; }
  void SetLevelVisible(int index, bool on) { m_levels.at(std::size_t(index)).visible = on; }
  /// The first level's view unless another was focused.
  TcxGridTableView* FocusedView() const;
  void SetFocusedView(TcxGridTableView* view);
  bool WantsKey(WORD key) const override;
  /// Up/Down move the focused view's record.
  void DefaultKeyDown(WORD key, TShiftState shift) override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct Level {
    TcxGridTableView* view;
    TcxGridTableView* master;
    bool visible = true;
  };
  std::vector<Level> m_levels;
  TcxGridTableView* m_focused = nullptr;
};

}  // namespace platform::vcl
