// WindowDriver.cpp - forms described as plain data, user actions applied
// through UserInput, and the modal driver over a window system.
//
// Grid rows are read in place (db::TRowReader): describing a form or
// serving rows never moves a dataset, fires no scroll event and reads only
// the rows the renderer asks for, so a grid over 100,000 rows costs what a
// grid over 100 does (a sorted table view reads its sort keys once a turn).
// A data grid counts only the rows its dataset has fetched while more are to
// come (GridView::more); reading a row past them fetches it.
#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/WindowDriver.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/cxVGrid.h"

#include <algorithm>
#include <map>

namespace platform::vcl {

using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;

namespace {

/// What the row source needs of one described grid.
struct GridBinding {
  // Each described grid sets one of these three pointers. RowReader::Row tests vertical, then
  // dbGrid, and takes view when both are null.
  TDBGrid* dbGrid = nullptr;
  TcxGridTableView* view = nullptr;
  TcxDBVerticalGrid* vertical = nullptr;  ///< columns: its shown rows' indexes
  std::vector<int> columns;  ///< model column indexes of the visible columns
  // The row being inserted is drawn last, at rowCount - 1, wherever the dataset stands.
  bool inserting = false;
  // Copied from GridView::rowCount once it is final, so positions the renderer asks for are
  // checked against the count it was shown.
  int rowCount = 0;
  bool more = false;         ///< rows past rowCount may be read (GridView::more)
  // Set when some column of the view has a sort order, a hidden column included.
  bool sorted = false;
  // Maps a view position to a 0-based record index: with {2, 0, 1}, position 0 shows record index
  // 2.
  std::vector<int> order;    ///< view order when sorted
  // When set, positions index rows instead of order, because group rows take up positions too.
  bool grouped = false;
  std::vector<TcxGridViewRow> rows;  ///< the rows drawn when grouped
};

// An insert counts as editing as well as an edit.
bool editing(const TDataSet& ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// A zero shortcut means none and gives an empty text.
std::string menuShortcut(TShortCut sc) { return sc ? ShortCutToText(sc) : std::string(); }

// Calls itself for submenus, to any depth. Hidden and disabled items are described too, with their
// flags, so an item keeps its place in the list.
MenuItemView describeItem(const TMenuItem& item) {
  MenuItemView v;
  v.name = item.Name();
  v.caption = item.Caption;
  v.shortcut = menuShortcut(item.ShortCut);
  v.enabled = item.Enabled;
  v.visible = item.Visible;
  v.checked = item.Checked;
  v.line = item.IsLine();
  for (int i = 0; i < item.Count(); ++i) v.items.push_back(describeItem(*item.Items(i)));
  return v;
}

// Walks a form's control tree once and builds its FormView, along with one GridBinding per
// described grid. Good for a single run, which moves the finished view out.
class Describer {
 public:
  Describer(TCustomForm& form, std::vector<GridBinding>& bindings)
      : m_form(form), m_bindings(bindings) {}

  // Menus are numbered as they are met, and the controls are walked before the popup is looked at,
  // because popupControl is found by searching the finished list.
  FormView run(std::uint64_t id, TPopupMenu* popup, const std::string& popupControl) {
    FormView& v = m_view;
    v.id = id;
    v.name = m_form.Name();
    v.caption = m_form.Caption();
    v.width = m_form.Width();
    v.height = m_form.Height();
    v.modal = m_form.Modal();
    v.color = m_form.Color();
    v.font = m_form.Font();
    if (m_form.Menu) v.mainMenu = menuIndex(m_form.Menu);
    if (TPopupMenu* m = m_form.PopupMenu()) v.popupMenu = menuIndex(m);
    for (int i = 0; i < m_form.ControlCount(); ++i) control(*m_form.Controls(i), -1);
    if (popup) {
      // A popup that some control already refers to gets the same index again through menuIndex;
      // otherwise it is added here.
      v.popup = menuIndex(popup);
      // Finds the control the popup was asked for by name. An empty name matches nothing and
      // leaves popupControl at -1; if several controls share the name, the last one is taken.
      for (std::size_t i = 0; i < v.controls.size(); ++i)
        if (!popupControl.empty() && v.controls[i].name == popupControl) v.popupControl = int(i);
    }
    // Screen and Application may be null, in which case the view gets the default cursor and no
    // timer.
    v.cursor = Screen ? Screen->Cursor() : crDefault;
    v.timerDue = Application ? Application->NextTimerDue() : -1;
    return std::move(m_view);
  }

 private:
  // Describes a menu the first time it is met and answers the stored index afterwards, so controls
  // sharing a menu share one entry. The first menu gets 0, the next new one 1, and a second
  // control using the first gets 0 again.
  int menuIndex(TMenu* menu) {
    auto it = m_menus.find(menu);
    if (it != m_menus.end()) return it->second;
    std::vector<MenuItemView> items;
    // The root item only holds the top-level items and is not described itself.
    const TMenuItem& root = menu->Items();
    for (int i = 0; i < root.Count(); ++i) items.push_back(describeItem(*root.Items(i)));
    m_view.menus.push_back(std::move(items));
    return m_menus[menu] = int(m_view.menus.size()) - 1;
  }

  // Appends the control, lets classify fill the fields of its kind, then descends. A parent is
  // appended before its children, so a parent's index is always lower than theirs.
  void control(TControl& c, int parent) {
    // Taken before the append, so it is the index the new entry gets. It stays good while the
    // vector grows, which a reference would not.
    const int at = int(m_view.controls.size());
    m_view.controls.emplace_back();
    {
      // This reference lives only in this block, where no other control is appended. menuIndex
      // grows the menus, not the controls.
      ControlView& v = m_view.controls.back();
      v.name = c.Name();
      v.className = c.ClassName();
      v.parent = parent;
      v.left = c.Left();
      v.top = c.Top();
      v.width = c.Width();
      v.height = c.Height();
      v.caption = c.Caption();
      v.hint = c.Hint();
      v.visible = c.Visible();
      v.enabled = c.Enabled();
      v.focused = m_form.ActiveControl() == &c;
      v.color = c.Color();
      v.font = c.Font();
      v.alignment = c.Alignment();
      if (TPopupMenu* m = c.PopupMenu()) v.popupMenu = menuIndex(m);
      // Only data controls are given a label; for the others label stays empty and ownLabel false.
      if (IsDataControl(c)) {
        const ControlCaption legenda = CaptionFor(c);
        v.label = legenda.text;
        v.ownLabel = legenda.source == CaptionSource::Own;
      }
    }
    const bool container = classify(c, at);
    if (!container) return;
    // The cast holds because classify answers true only for a tab sheet or after a dynamic_cast to
    // TWinControl succeeded.
    auto& w = static_cast<TWinControl&>(c);
    for (int i = 0; i < w.ControlCount(); ++i) control(*w.Controls(i), at);
  }

  /// Fills the kind's fields of controls[at]; true when the children are to be described.
  bool classify(TControl& c, int at) {
    // controls[at] by index: describing a page control's sheets grows the vector.
    auto v = [&]() -> ControlView& { return m_view.controls[std::size_t(at)]; };
    // The first matching test wins, so a more specific class has to be tested before a more
    // general one. A grid returns false: its content goes to FormView::grids, not to child
    // controls.
    if (auto* g = dynamic_cast<TDBGrid*>(&c)) {
      v().kind = WidgetKind::DataGrid;
      v().grid = dataGrid(*g, at);
      return false;
    }
    if (auto* g = dynamic_cast<TcxDBVerticalGrid*>(&c)) {
      v().kind = WidgetKind::VerticalGrid;
      v().grid = verticalGrid(*g, at);
      return false;
    }
    if (auto* g = dynamic_cast<TcxGrid*>(&c)) {
      v().kind = WidgetKind::TableGrid;
      // Without a focused view the control is still a TableGrid, but its grid index stays -1.
      if (TcxGridTableView* top = g->FocusedView()) v().grid = tableGrid(*g, *top, at);
      return false;
    }
    if (auto* sheet = dynamic_cast<TTabSheet*>(&c)) {
      v().kind = WidgetKind::TabSheet;
      v().tabVisible = sheet->TabVisible();
      // The sheet's own fields are done; control then describes what lies on it.
      return true;
    }
    if (auto* pages = dynamic_cast<TPageControl*>(&c)) {
      v().kind = WidgetKind::PageControl;
      for (int i = 0; i < pages->ControlCount(); ++i) {
        // The sheet is appended by the call below, so the current size is the index it will get:
        // with 5 controls described so far, the active sheet becomes number 5.
        if (pages->Controls(i) == pages->ActivePage()) v().activePage = int(m_view.controls.size());
        control(*pages->Controls(i), at);  // invalidates v()'s earlier references
      }
      // The sheets were described in the loop above; answering true would make control describe
      // them a second time.
      return false;
    }
    if (auto* e = dynamic_cast<TcxCustomEdit*>(&c)) {
      // Passing a reference is fine here, since cxEdit appends no controls.
      cxEdit(*e, v());
      return false;
    }
    // Has to stay ahead of the TCustomEdit test, which would otherwise take a rich edit as a plain
    // edit or memo and lose its line styles.
    if (auto* r = dynamic_cast<TCustomRichEdit*>(&c)) {
      v().kind = WidgetKind::RichEdit;
      v().text = r->Text();
      v().readOnly = r->ReadOnly();
      v().wordWrap = r->WordWrap;
      // One style per line, in the order of the lines, so lineStyles[i] belongs to line i.
      for (std::size_t i = 0; i < r->Lines().Count(); ++i) {
        const TTextAttributes a = r->LineAttributes(int(i));
        v().lineStyles.push_back({a.Color, a.Style});
      }
      return false;
    }
    if (auto* e = dynamic_cast<TCustomEdit*>(&c)) {
      ControlView& cv = v();
      cv.kind = dynamic_cast<TCustomMemo*>(&c) ? WidgetKind::Memo : WidgetKind::Edit;
      // The condition groups as (focused or memo). An edit being typed in shows its edit text,
      // which the caret and selection below refer to; an unfocused single-line edit shows its
      // formatted display text.
      cv.text = e->Focused() || cv.kind == WidgetKind::Memo ? e->EditText() : e->DisplayText();
      cv.readOnly = e->ReadOnly();
      cv.password = e->PasswordChar != 0;
      cv.selStart = e->SelStart();
      cv.selLength = e->SelLength();
      if (auto* m = dynamic_cast<TCustomMemo*>(&c)) cv.wordWrap = m->WordWrap;
      return false;
    }
    if (auto* b = dynamic_cast<TCustomCheckBox*>(&c)) {
      v().kind = WidgetKind::CheckBox;
      switch (b->State()) {
        case TCheckBoxState::cbUnchecked: v().check = 0; break;
        case TCheckBoxState::cbChecked: v().check = 1; break;
        case TCheckBoxState::cbGrayed: v().check = 2; break;
      }
      if (auto* db = dynamic_cast<TDBCheckBox*>(&c)) v().readOnly = db->ReadOnly;
      return false;
    }
    if (auto* r = dynamic_cast<TRadioButton*>(&c)) {
      v().kind = WidgetKind::RadioButton;
      v().check = r->Checked() ? 1 : 0;
      return false;
    }
    if (auto* g = dynamic_cast<TCustomRadioGroup*>(&c)) {
      v().kind = WidgetKind::RadioGroup;
      v().items = g->Items().Lines();
      v().itemIndex = g->ItemIndex();
      v().columns = g->Columns;
      // Runs parallel to items: itemsEnabled[i] is for items[i].
      for (std::size_t i = 0; i < v().items.size(); ++i) v().itemsEnabled.push_back(ItemEnabled(*g, int(i)));
      if (auto* db = dynamic_cast<TDBRadioGroup*>(&c)) v().readOnly = db->ReadOnly;
      return false;
    }
    if (auto* cb = dynamic_cast<TCustomComboBox*>(&c)) {
      v().kind = WidgetKind::ComboBox;
      v().wholeText = true;
      v().text = cb->Text();
      v().items = cb->Items().Lines();
      v().itemIndex = cb->ItemIndex();
      // Either reason is enough: a drop-down list takes no typed text, and a data combo may be
      // read-only in itself.
      v().readOnly = cb->Style == TComboBoxStyle::csDropDownList;
      if (auto* db = dynamic_cast<TDBComboBox*>(&c); db && db->ReadOnly) v().readOnly = true;
      return false;
    }
    if (auto* l = dynamic_cast<TDBLookupComboBox*>(&c)) {
      v().kind = WidgetKind::ComboBox;
      v().wholeText = true;
      v().readOnly = true;  // a lookup is picked from its list, never typed
      v().text = l->Text();
      lookupItems(l->ListSource, l->KeyField, l->ListField, l->KeyValue(), v());
      return false;
    }
    if (auto* l = dynamic_cast<TCustomListBox*>(&c)) {
      v().kind = WidgetKind::ListBox;
      v().items = l->Items().Lines();
      v().itemIndex = l->ItemIndex();
      // One flag per item, parallel to items, so a list with multiple selection is carried in
      // full; itemIndex alone could name only one.
      for (std::size_t i = 0; i < l->Items().Count(); ++i) v().selected.push_back(l->Selected(int(i)));
      return false;
    }
    if (auto* p = dynamic_cast<TDateTimePicker*>(&c)) {
      v().kind = WidgetKind::DatePicker;
      v().wholeText = true;
      v().text = p->Text();
      return false;
    }
    if (auto* p = dynamic_cast<TProgressBar*>(&c)) {
      v().kind = WidgetKind::ProgressBar;
      v().min = p->Min;
      v().max = p->Max;
      v().position = p->Position;
      return false;
    }
    if (auto* s = dynamic_cast<TStatusBar*>(&c)) {
      v().kind = WidgetKind::StatusBar;
      v().text = s->SimpleText;
      return false;
    }
    if (auto* b = dynamic_cast<TButton*>(&c)) {
      v().kind = WidgetKind::Button;
      v().isDefault = b->Default;
      return false;
    }
    if (auto* b = dynamic_cast<TSpeedButton*>(&c)) {
      v().kind = WidgetKind::SpeedButton;
      v().check = b->Down ? 1 : 0;
      return false;
    }
    if (auto* b = dynamic_cast<TToolButton*>(&c)) {
      // A divider or separator only spaces the bar's buttons.
      const bool espaco = b->Style == TToolButtonStyle::tbsDivider || b->Style == TToolButtonStyle::tbsSeparator;
      v().kind = espaco ? WidgetKind::Other : WidgetKind::SpeedButton;
      return false;
    }
    if (auto* l = dynamic_cast<TCustomLabel*>(&c)) {
      v().kind = WidgetKind::Label;
      v().wordWrap = l->WordWrap;
      v().transparent = l->Transparent;
      // A wrapping label keeps its own width even with AutoSize on, because the renderer would
      // otherwise stretch it to the width of its text.
      v().autoSize = l->AutoSize && !l->WordWrap;
      return false;
    }
    if (dynamic_cast<TBevel*>(&c)) {
      v().kind = WidgetKind::Bevel;
      return false;
    }
    if (auto* i = dynamic_cast<TImage*>(&c)) {
      v().kind = WidgetKind::Image;
      v().picture = i->Picture;
      v().stretch = i->Stretch;
      return false;
    }
    // These kinds need nothing beyond the common fields. A control that matches no test keeps
    // WidgetKind::Other.
    if (dynamic_cast<TToolBar*>(&c)) v().kind = WidgetKind::ToolBar;
    else if (dynamic_cast<TScrollBox*>(&c)) v().kind = WidgetKind::ScrollBox;
    else if (dynamic_cast<TCustomGroupBox*>(&c)) v().kind = WidgetKind::GroupBox;
    else if (dynamic_cast<TCustomPanel*>(&c)) v().kind = WidgetKind::Panel;
    // A windowed control of an unlisted class is still descended into, so the controls on it
    // appear in the view.
    return dynamic_cast<TWinControl*>(&c) != nullptr;
  }

  // Fills the fields of one editor. The colour and font come from the editor's Style and replace
  // those control has set.
  void cxEdit(TcxCustomEdit& e, ControlView& v) {
    v.readOnly = e.Properties.ReadOnly;
    v.color = e.Style.Color;
    v.font = e.Style.Font;
    // The default for these editors; the check box and radio group branches below turn it off,
    // having no text to type.
    v.wholeText = true;
    v.text = e.Text();
    if (auto* b = dynamic_cast<TcxCheckBox*>(&e)) {
      v.kind = WidgetKind::CheckBox;
      v.wholeText = false;
      v.check = b->Checked() ? 1 : 0;
    } else if (auto* r = dynamic_cast<TcxRadioGroup*>(&e)) {
      v.kind = WidgetKind::RadioGroup;
      v.wholeText = false;
      v.items = r->Properties.Items.Lines();
      v.itemIndex = r->ItemIndex();
    } else if (dynamic_cast<TcxLookupComboBox*>(&e)) {
      v.kind = WidgetKind::ComboBox;
      // Set whatever Properties.ReadOnly says: the value is picked from the list, not typed.
      v.readOnly = true;
      lookupItems(e.Properties.ListSource, e.Properties.KeyFieldNames, e.Properties.ListFieldNames,
                  e.EditValue(), v);
    } else if (auto* cb = dynamic_cast<TcxComboBox*>(&e)) {
      v.kind = WidgetKind::ComboBox;
      v.items = cb->Properties.Items.Lines();
      // The index is found by comparing texts. A text that is not among the items leaves itemIndex
      // at -1; of several equal items the last is taken.
      for (std::size_t i = 0; i < v.items.size(); ++i)
        if (v.items[i] == v.text) v.itemIndex = int(i);
    } else if (dynamic_cast<TcxDateEdit*>(&e)) {
      v.kind = WidgetKind::DatePicker;
    } else if (dynamic_cast<TcxMemo*>(&e)) {
      v.kind = WidgetKind::Memo;
    } else {
      v.kind = WidgetKind::Edit;
    }
  }

  /// The list rows' shown field (the first of ListField), the row whose key is `key` chosen.
  static void lookupItems(db::TDataSource* source, const std::string& keyField,
                          const std::string& listField, const Variant& key, ControlView& v) {
    // With no source, no dataset or a closed one, the list stays empty and the text already set is
    // still shown.
    TDataSet* list = source ? source->DataSet() : nullptr;
    if (!list || !list->Active()) return;
    // "NAME;CITY" gives "NAME". Without a semicolon find answers npos and substr keeps the whole
    // text.
    const std::string shown = listField.substr(0, listField.find(';'));
    db::TField* keyF = list->FindField(keyField);
    db::TField* shownF = list->FindField(shown);
    if (!keyF || !shownF) return;
    // Items are added in record order, and record numbers count from 1, so record 3 becomes item
    // 2. Unlike grid rows, the list is read whole at each description.
    WalkDataSet(*list, [&](int recNo) {
      v.items.push_back(shownF->DisplayText());
      // Keys are compared as text, so the two sides need not have the same type. A clear key
      // chooses nothing.
      if (!key.IsClear() && keyF->AsString() == key.AsString()) v.itemIndex = recNo - 1;
    });
  }

  // Describes the visible columns and the row counts only; cell texts are read later by
  // RowReader::dataRow.
  int dataGrid(TDBGrid& g, int at) {
    GridView gv;
    GridBinding b;
    gv.control = at;
    b.dbGrid = &g;
    for (int i = 0; i < g.ColumnCount(); ++i) {
      const TColumn& col = g.Columns(i);
      if (!col.Visible) continue;
      // Turns a model index into a position among the visible columns. With column 1 of 0, 1, 2
      // hidden and SelectedIndex 2, one column has been added so far, so selected is 1. A hidden
      // selected column leaves it at -1.
      if (i == g.SelectedIndex()) gv.selected = int(gv.columns.size());
      gv.columns.push_back({i, col.Title.Caption, col.Width, col.Alignment, false, -1, 0});
      // Kept parallel to gv.columns, so the cells dataRow builds line up with the columns shown.
      b.columns.push_back(i);
    }
    gv.titles = g.Options & dgTitles;
    gv.indicator = g.Options & dgIndicator;
    gv.multiSelect = g.Options & dgMultiSelect;
    if (TDataSet* ds = g.DataSet(); ds && ds->Active()) {
      b.inserting = ds->State() == TDataSetState::dsInsert;
      gv.editing = editing(*ds);
      // The rows fetched so far: counting them all would fetch every one.
      gv.more = !b.inserting && ds->MoreToFetch();
      // The row being inserted is not in RecordCount and is added here: 10 records during an
      // insert give 11 rows, positions 0 to 10.
      gv.rowCount = gv.more ? ds->FetchedRecordCount() : ds->RecordCount() + (b.inserting ? 1 : 0);
      // Record numbers count from 1 and positions from 0: record 3 is position 2. During an insert
      // the last row is the current one.
      gv.current = b.inserting ? gv.rowCount - 1 : ds->RecNo() - 1;
    }
    b.rowCount = gv.rowCount;
    b.more = gv.more;
    return add(std::move(gv), std::move(b));
  }

  /// Two untitled columns, caption and value; one row per shown row of the
  /// grid, its captions also while the dataset has no record.
  int verticalGrid(TcxDBVerticalGrid& g, int at) {
    GridView gv;
    GridBinding b;
    gv.control = at;
    b.vertical = &g;
    // Captions take two fifths of the width and values the rest less 4, each at least 40. A width
    // of 300 gives 120 and 176; a width of 80 gives 32 and 36, both raised to 40.
    const int captions = std::max(40, g.Width() * 2 / 5);
    gv.columns.push_back({0, "", captions, TAlignment::taLeftJustify, false, -1, 0});
    gv.columns.push_back({1, "", std::max(40, g.Width() - captions - 4), TAlignment::taLeftJustify,
                          false, -1, 0});
    gv.titles = false;
    gv.indicator = false;
    // Here columns holds the indexes of the visible rows, which verticalRow uses to turn a
    // position into a grid row.
    for (int i = 0; i < g.RowCount(); ++i)
      if (g.Rows(i).Visible) b.columns.push_back(i);
    gv.rowCount = int(b.columns.size());
    b.rowCount = gv.rowCount;
    return add(std::move(gv), std::move(b));
  }

  // Describes the focused view, then the first visible level that has it as master. A detail of
  // that detail is not described.
  int tableGrid(TcxGrid& g, TcxGridTableView& view, int at) {
    const int index = tableView(view, at);
    for (int i = 0; i < g.LevelCount(); ++i)
      if (g.LevelMaster(i) == &view && g.LevelVisible(i)) {
        // Uses tableView and not tableGrid, so the search for levels does not repeat below this
        // one.
        const int detail = tableView(*g.LevelView(i), at);
        // Looked up by index after the detail is added, since adding it may move the vector's
        // elements.
        m_view.grids[std::size_t(index)].expandable = true;
        m_view.grids[std::size_t(index)].detail = detail;
        break;
      }
    return index;
  }

  // Describes one view. A row's position comes from the grouped rows, the sort order or the record
  // index itself, and viewRow has to choose among them in the same order.
  int tableView(TcxGridTableView& view, int at) {
    GridView gv;
    GridBinding b;
    gv.control = at;
    b.view = &view;
    auto* banded = dynamic_cast<TcxGridDBBandedTableView*>(&view);
    if (banded) gv.bands = banded->Bands;
    // Looks through all columns and not just the visible ones: a hidden column can still decide
    // the order of the rows.
    for (int i = 0; i < view.ColumnCount(); ++i)
      if (view.Columns(i)->SortOrder != TcxDataSortOrder::soNone) b.sorted = true;
    for (const TcxGridColumn* col : view.VisibleColumns()) {
      const int i = col->Index();
      const int sort = col->SortOrder == TcxDataSortOrder::soAscending    ? 1
                       : col->SortOrder == TcxDataSortOrder::soDescending ? -1
                                                                          : 0;
      // The band index is given only for a banded view; in a plain one it is -1.
      gv.columns.push_back({i, col->Caption, col->Width, TAlignment::taLeftJustify,
                            col->Kind == TcxColumnKind::CheckBox, banded ? col->BandIndex : -1,
                            sort});
      b.columns.push_back(i);
    }
    gv.multiSelect = view.OptionsSelection.MultiSelect;
    TDataSet* ds = view.DataSet();
    if (ds && ds->Active()) {
      b.inserting = ds->State() == TDataSetState::dsInsert;
      gv.editing = editing(*ds);
      gv.rowCount = view.RecordCount() + (b.inserting ? 1 : 0);
      const int focused = view.FocusedRecordIndex();
      // The order is fetched once here and kept in the binding, so serving a row is a plain
      // lookup.
      if (b.sorted) b.order = view.ViewOrder();
      b.grouped = !view.GroupedColumns().empty();
      if (b.grouped) {
        b.rows = view.ViewRows();
        // Replaces the count set above: group rows are counted, and only records present in the
        // drawn rows are.
        gv.rowCount = int(b.rows.size()) + (b.inserting ? 1 : 0);
        gv.current = -1;
        // A negative record marks a group row. For rows group, record 4, record 7 with 7 focused,
        // groupRows is {0} and current is 2. A focused record that is not among the rows leaves
        // current at -1.
        for (std::size_t p = 0; p < b.rows.size(); ++p) {
          if (b.rows[p].record < 0) gv.groupRows.push_back(int(p));
          else if (b.rows[p].record == focused) gv.current = int(p);
        }
        // Overrides the position found above, as the new row is the current one during an insert.
        if (b.inserting) gv.current = gv.rowCount - 1;
      } else if (b.inserting) {
        gv.current = gv.rowCount - 1;
      } else if (focused >= 0) {
        // FocusedRecordIndex counts records, not positions, so a sorted view needs the lookup
        // below: with order {2, 0, 1} and record 0 focused, current becomes 1.
        gv.current = focused;
        if (b.sorted)
          gv.current = int(std::find(b.order.begin(), b.order.end(), focused) - b.order.begin());
      }
    }
    if (view.OptionsView.Footer && !view.FooterSummaryItems.empty()) {
      // One text per visible column, left empty where no summary belongs. Without summary items
      // the footer stays an empty vector, which tells the renderer there is none.
      gv.footer.assign(gv.columns.size(), std::string());
      for (std::size_t s = 0; s < view.FooterSummaryItems.size(); ++s) {
        const TcxGridSummaryItem& item = view.FooterSummaryItems[s];
        for (std::size_t c = 0; c < gv.columns.size(); ++c) {
          // gv.columns is counted by visible position, so the stored index leads back to the
          // view's own column.
          const TcxGridColumn* col = view.Columns(gv.columns[c].index);
          // A summary tied to a column matches that column alone; otherwise it matches by field
          // name, ignoring case.
          const bool mine = item.Column ? item.Column == col
                                        : SameText(item.FieldName, col->DataBinding.FieldName);
          if (!mine) continue;
          std::string& f = gv.footer[c];
          // Several summaries under one column are joined with a space, in the order of the items.
          f += (f.empty() ? "" : " ") + view.FooterSummaryText(int(s));
        }
      }
    }
    b.rowCount = gv.rowCount;
    return add(std::move(gv), std::move(b));
  }

  // The one place where grids and bindings grow, always together, so the same index finds a
  // GridView and its GridBinding. RowReader::Row depends on this.
  int add(GridView gv, GridBinding b) {
    m_view.grids.push_back(std::move(gv));
    m_bindings.push_back(std::move(b));
    return int(m_view.grids.size()) - 1;
  }

  TCustomForm& m_form;
  std::vector<GridBinding>& m_bindings;
  FormView m_view;
  std::map<TMenu*, int> m_menus;
};

/// Rows of the grids of the last description, read in place.
class RowReader final : public TRowSource {
 public:
  // Filled by the Describer for one turn of TWindowDriver::Step and emptied after it; while empty,
  // Row answers false for every grid.
  std::vector<GridBinding> bindings;

  bool Row(int grid, int position, GridRow& out) override {
    if (grid < 0 || std::size_t(grid) >= bindings.size()) return false;
    const GridBinding& b = bindings[std::size_t(grid)];
    // Positions past rowCount are let through only while more is set; reading one makes the
    // dataset fetch it.
    if (position < 0 || (position >= b.rowCount && !b.more)) return false;
    // The renderer may pass the same GridRow again, so cells and flags of an earlier row are
    // dropped first.
    out = GridRow{};
    try {
      if (b.vertical) return verticalRow(b, position, out);
      return b.dbGrid ? dataRow(b, position, out) : viewRow(b, position, out);
    } catch (const platform::Exception&) {
      return false;  // the row went away under a handler: nothing to show
    }
  }

 private:
  static bool dataRow(const GridBinding& b, int position, GridRow& out) {
    TDataSet* ds = b.dbGrid->DataSet();
    if (!ds || !ds->Active()) return false;
    // While inserting, the last position is the new row and not a record of its own: with 10
    // records and an insert, position 10 is that row.
    const bool insertRow = b.inserting && position == b.rowCount - 1;
    const int recNo = insertRow ? 0 : position + 1;
    // Not named again, but it must live to the end of the method: while it exists, the fields
    // below give the values of recNo without the dataset moving.
    db::TRowReader row(*ds, recNo);
    out.record = recNo;
    out.inserting = insertRow;
    out.current = recNo == ds->RecNo();
    out.selected = out.current && b.dbGrid->CurrentRowSelected();
    // Asked once per row, as the style applies to each of its cells.
    const TDBGridRowStyle style = b.dbGrid->RowStyle(recNo);
    for (int c : b.columns) {
      GridCell cell;
      const TColumn& col = b.dbGrid->Columns(c);
      // A column whose field is not found still gets a cell, an empty one, so the cells stay in
      // step with the columns.
      if (db::TField* f = ds->FindField(col.FieldName)) cell.text = f->DisplayText();
      // clWindow counts as no row colour: the column's colour is then used, while another row
      // colour covers it.
      cell.color = style.Color != clWindow ? style.Color : col.Color;
      cell.textColor = style.TextColor;
      cell.style = style.FontStyle;
      out.cells.push_back(std::move(cell));
    }
    return true;
  }

  static bool verticalRow(const GridBinding& b, int position, GridRow& out) {
    // The position indexes the visible rows; the value found is the row's index in the grid.
    // Positions cannot pass the end, because more is never set for this kind of grid.
    const int index = b.columns[std::size_t(position)];
    out.record = position + 1;
    GridCell caption, value;
    caption.text = b.vertical->Rows(index).Caption;
    caption.color = clBtnFace;
    value.text = b.vertical->DisplayText(index);
    out.cells.push_back(std::move(caption));
    out.cells.push_back(std::move(value));
    return true;
  }

  static bool viewRow(const GridBinding& b, int position, GridRow& out) {
    TcxGridTableView& view = *b.view;
    TDataSet* ds = view.DataSet();
    if (!ds || !ds->Active()) return false;
    // The inserted row has no entry in rows or order, so it must be told apart before either is
    // indexed.
    const bool insertRow = b.inserting && position == b.rowCount - 1;
    // A group row carries its text, level and state but no cells; record keeps its default of 0,
    // which marks it as no record.
    if (b.grouped && !insertRow && b.rows[std::size_t(position)].record < 0) {
      const TcxGridViewRow& g = b.rows[std::size_t(position)];
      out.group = g.text;
      out.groupLevel = g.level;
      out.expanded = g.expanded;
      return true;
    }
    // Yields a 0-based record index, by the same precedence tableView used for the positions.
    // Sorted with order {2, 0, 1}, position 1 gives record index 0, which goes out as record 1.
    const int record = insertRow    ? ds->RecNo() - 1
                       : b.grouped  ? b.rows[std::size_t(position)].record
                       : b.sorted   ? b.order[std::size_t(position)]
                                    : position;
    out.record = record + 1;
    out.inserting = insertRow;
    // During an insert only the inserted row is current, even though the view may still have a
    // focused record.
    out.current = insertRow || (!b.inserting && record == view.FocusedRecordIndex());
    out.selected = !insertRow && view.IsSelected(record);
    out.expanded = !insertRow && view.Expanded(record);
    for (int c : b.columns) {
      TcxGridColumn* col = view.Columns(c);
      GridCell cell;
      if (col->Kind == TcxColumnKind::CheckBox) {
        const Variant v = view.Values(record, col);
        // The check is on when the value's text equals ValueChecked, ignoring case; a clear value
        // counts as off.
        cell.check = !v.IsClear() && SameText(v.AsString(), col->Properties.ValueChecked) ? 1 : 0;
      } else {
        cell.text = view.DisplayText(record, col);
      }
      // The inserted row keeps GridCell's default colours and gets no button, hint or link.
      if (!insertRow) {
        const TcxCellStyle s = view.CellStyle(record, col);
        cell.textColor = s.TextColor;
        cell.color = s.Color;
        cell.style = s.FontStyle;
        // Asked per record, since the editor of a cell may differ from row to row within one
        // column.
        const TcxEditProperties& p = col->PropertiesOf(record);
        cell.button = view.ShowsButton(record, col);
        cell.hint = col->CellHint(record);
        // The cell's own hint goes first; the button's hint is used only when there is none and
        // the button is shown.
        if (cell.hint.empty() && cell.button) cell.hint = p.ButtonHint;
        // An empty cell is no link even when its column has a start handler, as there would be no
        // text to click.
        cell.link = p.OnStartClick != nullptr && !cell.text.empty();
      }
      out.cells.push_back(std::move(cell));
    }
    return true;
  }
};

}  // namespace

// The bindings are dropped on return, so this gives the plain values only; rows can be read only
// through the driver's Step.
FormView DescribeForm(TCustomForm& form, std::uint64_t id) {
  std::vector<GridBinding> bindings;
  return Describer(form, bindings).run(id, nullptr, {});
}

// Sends each kind to its user action, reading only the fields that kind uses. Exceptions from the
// actions go to the caller; Step is where EModalDriverError is caught.
void ApplyAction(TCustomForm& form, const UserAction& a) {
  switch (a.kind) {
    case ActionKind::Click: UserClick(form, a.name); return;
    case ActionKind::DblClick: UserDblClick(form, a.name); return;
    case ActionKind::Focus: UserFocus(form, a.name); return;
    case ActionKind::Key: UserKey(form, a.key, a.shift); return;
    case ActionKind::Text: UserTypeFocused(form, a.text); return;
    case ActionKind::Type: UserType(form, a.name, a.text); return;
    case ActionKind::Select: UserSelect(form, a.name, a.index); return;
    case ActionKind::SelectTab: UserSelectTab(form, a.name); return;
    case ActionKind::TitleClick: UserTitleClick(form, a.name, a.column); return;
    case ActionKind::CellClick: UserClickCell(form, a.name, a.index, a.column, a.shift); return;
    case ActionKind::CellButton: UserClickCellButton(form, a.name, a.index, a.column); return;
    case ActionKind::Expand: UserExpand(form, a.name, a.index, a.on); return;
    case ActionKind::ExpandGroup: UserExpandGroup(form, a.name, a.index, a.on); return;
    // The menu UserPopup answers is dropped here. Step handles this kind itself, because it needs
    // that menu for the next description.
    case ActionKind::Popup: UserPopup(form, a.name); return;
    case ActionKind::Close: form.Close(); return;
    // For this kind index holds milliseconds, not a row.
    case ActionKind::Wait: Application->AdvanceTime(a.index); return;
  }
}

// ---- TWindowDriver -------------------------------------------------------------

struct TWindowDriver::Impl {
  explicit Impl(TWindowSystem& w) : windows(w) {}
  // Held by reference: the window system has to outlive the driver.
  TWindowSystem& windows;
  TModalDriver* previous = nullptr;
  struct Known {
    // Expires with the form, which tells a living form from a new one built at the same address.
    std::weak_ptr<void> alive;
    std::uint64_t id;
  };
  std::map<const TCustomForm*, Known> ids;
  // Starts at 1, so no window shares 0, the default id of DescribeForm.
  std::uint64_t nextId = 1;
  // A popup asked for by the last action, shown with the next description.
  TPopupMenu* popup = nullptr;
  // Checked before popup is used, as the menu may be destroyed between two turns.
  std::weak_ptr<void> popupAlive;
  std::string popupControl;
  RowReader rows;

  // Answers the form's id, giving a new one when the form is unknown or its entry is stale. If
  // form 1 is destroyed and another is built at its address, the token has expired, the old entry
  // is swept out and the new form gets 2.
  std::uint64_t idOf(const TCustomForm& form) {
    auto it = ids.find(&form);
    if (it != ids.end() && !it->second.alive.expired()) return it->second.id;
    for (auto i = ids.begin(); i != ids.end();)
      i = i->second.alive.expired() ? ids.erase(i) : std::next(i);
    const std::uint64_t id = nextId++;
    ids[&form] = {form.AliveToken(), id};
    return id;
  }
};

TWindowDriver::TWindowDriver(TWindowSystem& windows) : d(std::make_unique<Impl>(windows)) {
  // The driver replaced here is kept so that the destructor can put it back. Nested drivers must
  // therefore be destroyed in reverse order of creation.
  d->previous = SetModalDriver(this);
}

TWindowDriver::~TWindowDriver() { SetModalDriver(d->previous); }

bool TWindowDriver::Step(TCustomForm& form) {
  // Taken over and cleared before the description, so a popup is shown for one turn only.
  TPopupMenu* popup = d->popupAlive.expired() ? nullptr : d->popup;
  d->popup = nullptr;
  d->popupAlive.reset();
  // The Describer appends to this list, so it must start empty for grid number 0 to be binding 0.
  d->rows.bindings.clear();
  const FormView view =
      Describer(form, d->rows.bindings).run(d->idOf(form), popup, d->popupControl);
  UserAction action;
  const bool got = d->windows.NextAction(view, d->rows, action);
  // Cleared before the action runs: the action may destroy the grids and views these bindings
  // point to.
  d->rows.bindings.clear();
  if (!got) {
    // The window system is shutting down: every modal loop ends as when the
    // application terminates, each form closing with mrCancel.
    Application->Terminate();
    // The loop ends through Terminate, not through this result, which is true on both paths.
    return true;
  }
  // Only EModalDriverError is absorbed here; other exceptions raised by the program's handlers
  // leave Step.
  try {
    if (action.kind == ActionKind::Popup) {
      // The menu is only remembered now. The next Step describes it, and the renderer then shows
      // it; a null answer leaves no popup pending.
      if (TPopupMenu* menu = UserPopup(form, action.name)) {
        d->popup = menu;
        d->popupAlive = menu->AliveToken();
        d->popupControl = action.name;
      }
    } else {
      ApplyAction(form, action);
    }
  } catch (const EModalDriverError&) {
    Beep();  // a control gone or disabled since the window showed it
  }
  return true;
}

DialogAnswer TWindowDriver::Answer(const DialogRequest& request) {
  return d->windows.Dialog(request);
}

// A form that was never described has no id and so no window to close. The entry is kept, so a
// form shown again while it still lives gets the same id.
void TWindowDriver::FormHidden(TCustomForm& form) {
  auto it = d->ids.find(&form);
  if (it != d->ids.end() && !it->second.alive.expired()) d->windows.CloseWindow(it->second.id);
}

void TWindowDriver::CursorChanged(int cursor) { d->windows.SetCursor(cursor); }

}  // namespace platform::vcl
