// UserInput.cpp - user actions with the checks a person's hand implies.
#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/UserInput.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace platform::vcl {

// Drives a form as mouse and keyboard would, and throws EModalDriverError when the action is not
// possible. Most actions find the control by name, check that it shows and is enabled, then branch
// on its concrete type to call that type's own method. Those that need the focus move it first,
// which can run handlers that keep the focus elsewhere or destroy the control; several actions
// therefore hold an AliveToken and end quietly in that case. Typing into a named control passes
// through UserType to UserTypeFocused, and UserPaste starts from the same path.
static std::string label(const TComponent& c) {
  return c.Name().empty() ? std::string(c.ClassName()) : c.Name();
}

// Being [[noreturn]], it lets callers use a pointer right after the null check that calls it.
[[noreturn]] static void refuse(const TComponent& c, const char* why) {
  throw EModalDriverError(label(c) + " " + why);
}

TComponent& FindOn(TCustomForm& form, std::string_view name) {
  if (TComponent* c = form.FindComponent(name)) return *c;
  throw EModalDriverError("form " + label(form) + " has no component " + std::string(name));
}

static TControl& controlOn(TCustomForm& form, std::string_view name) {
  TComponent& c = FindOn(form, name);
  auto* ctl = dynamic_cast<TControl*>(&c);
  if (!ctl) refuse(c, "is not a control");
  return *ctl;
}

static void checkUsable(const TControl& c) {
  if (!c.Showing()) refuse(c, "is not showing");
  if (!c.EnabledChain()) refuse(c, "is disabled");
}

// Controls that are not windowed pass through without an error, as does one that already has the
// focus. SetFocus can still leave the focus elsewhere, so callers that depend on the move test for
// it afterwards.
static void focusFor(TControl& c) {
  auto* w = dynamic_cast<TWinControl*>(&c);
  if (!w || w->Focused()) return;
  if (!w->CanFocus()) refuse(c, "cannot take the focus");
  w->SetFocus();
}

void UserClick(TControl& c) {
  checkUsable(c);
  // Taken before the focus moves, because handlers run by the move may free the control; once the
  // token has expired, c must not be touched.
  const std::weak_ptr<void> alive = c.AliveToken();
  focusFor(c);
  // The exit of the previous control may have refused the move.
  if (alive.expired()) return;
  // A control that can take the focus but does not have it lost the move to the previous control,
  // so the click is dropped without an exception.
  if (auto* w = dynamic_cast<TWinControl*>(&c); w && !w->Focused() && w->CanFocus()) return;
  if (auto* box = dynamic_cast<TCustomCheckBox*>(&c)) {
    box->Toggle();
    return;
  }
  if (auto* radio = dynamic_cast<TRadioButton*>(&c)) {
    // Sets rather than toggles: a second click on a checked radio button leaves it checked.
    radio->SetChecked(true);
    return;
  }
  if (auto* sheet = dynamic_cast<TTabSheet*>(&c)) {
    if (sheet->PageControl()) sheet->PageControl()->UserSelect(sheet);
    return;
  }
  c.Click();
}

void UserClick(TCustomForm& form, std::string_view name) {
  TComponent& comp = FindOn(form, name);
  if (auto* item = dynamic_cast<TMenuItem*>(&comp)) {
    // Walks up to the root of the menu, since an enabled item under a hidden or disabled submenu
    // cannot be reached either.
    for (TMenuItem* i = item; i; i = i->Parent())
      if (!i->Visible || !i->Enabled) refuse(comp, "is hidden or disabled");
    item->Click();
    return;
  }
  auto* ctl = dynamic_cast<TControl*>(&comp);
  if (!ctl) refuse(comp, "cannot be clicked");
  UserClick(*ctl);
}

void UserDblClick(TCustomForm& form, std::string_view name) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  focusFor(c);
  c.DblClick();
}

void UserFocus(TCustomForm& form, std::string_view name) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  auto* w = dynamic_cast<TWinControl*>(&c);
  // focusFor lets a control that is not windowed pass silently, so the refusal has to be made
  // here.
  if (!w) refuse(c, "cannot take the focus");
  focusFor(c);
}

void UserTypeFocused(TCustomForm& form, std::string_view text) {
  TWinControl* w = form.ActiveControl();
  if (!w) throw EModalDriverError("form " + label(form) + " has no focused control to type into");
  if (auto* combo = dynamic_cast<TCustomComboBox*>(w)) {
    combo->UserType(text);
    return;
  }
  if (auto* picker = dynamic_cast<TDateTimePicker*>(w)) {
    picker->SetText(text);
    return;
  }
  if (auto* grid = dynamic_cast<TDBGrid*>(w)) {
    db::TField* f = grid->SelectedField();
    if (grid->ReadOnly || !f || f->ReadOnly) refuse(*grid, "does not accept typing");
    // Edit is called from browse state only; a row already being edited or inserted carries on
    // with its pending changes. The text replaces the whole field and is not posted here.
    if (f->DataSet().State() == db::TDataSetState::dsBrowse) f->DataSet().Edit();
    f->SetText(text);
    return;
  }
  if (auto* cx = dynamic_cast<TcxCustomEdit*>(w)) {
    cx->UserType(text);
    return;
  }
  auto* edit = dynamic_cast<TCustomEdit*>(w);
  const std::weak_ptr<void> alive = w->AliveToken();
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Single-byte characters go through the form, not straight to the edit, so that the form's
      // key handling sees them.
      form.DispatchChar(char(c));
      ++i;
    } else {
      // A character no single key carries goes in whole.
      std::size_t j = i + 1;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      // Continuation bytes in UTF-8 have the form 10xxxxxx, and the scan stops at the first byte
      // that does not. For "é", bytes C3 A9, j ends at i + 2 and both go in together. When the
      // focused control is no TCustomEdit, the character is skipped.
      if (edit) edit->InsertTyped(text.substr(i, j - i));
      i = j;
    }
    // A key handler may have destroyed the control or moved the focus; the rest of the text is
    // then dropped instead of landing in another control.
    if (alive.expired() || form.ActiveControl() != w) return;
  }
}

void UserType(TCustomForm& form, std::string_view name, std::string_view text) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  focusFor(c);
  auto* w = dynamic_cast<TWinControl*>(&c);
  // Typing goes to whatever holds the focus, so without this test a refused move would put the
  // text into the previous control.
  if (!w || form.ActiveControl() != w) return;
  if (auto* edit = dynamic_cast<TCustomEdit*>(w)) edit->SelectAll();
  UserTypeFocused(form, text);
}

void UserPaste(TCustomForm& form, std::string_view name, std::string_view text) {
  // Typing an empty text focuses the control and, in a TCustomEdit, leaves the old content
  // selected for the paste to replace.
  UserType(form, name, "");
  Clipboard().SetAsText(text);
  UserKey(form, 'V', ssCtrl);
}

void UserKey(TCustomForm& form, WORD key, TShiftState shift) { form.DispatchKey(key, shift); }

void UserKey(TCustomForm& form, std::string_view keyText) {
  const TShortCut sc = TextToShortCut(keyText);
  if (!sc) throw EModalDriverError("unknown key " + std::string(keyText));
  WORD key;
  TShiftState shift;
  ShortCutToKey(sc, key, shift);
  form.DispatchKey(key, shift);
}

void UserSelect(TCustomForm& form, std::string_view name, int index) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  focusFor(c);
  if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
    if (index < 0 || index >= int(combo->Items().Count())) refuse(c, "has no such item");
    combo->UserSelect(index);
  } else if (auto* radio = dynamic_cast<TCustomRadioGroup*>(&c)) {
    if (index < 0 || index >= int(radio->Items().Count())) refuse(c, "has no such item");
    if (!ItemEnabled(*radio, index)) refuse(c, "has that item disabled");
    radio->SetItemIndex(index);
  } else if (auto* list = dynamic_cast<TCustomListBox*>(&c)) {
    // With multi-select each call flips the row, so selecting the same index twice leaves it
    // unselected. The flip comes before the click, whose handlers thus see the new selection.
    if (list->MultiSelect) list->SetSelected(index, !list->Selected(index));
    list->SetItemIndex(index);
    c.Click();
  } else if (auto* pages = dynamic_cast<TPageControl*>(&c)) {
    if (index < 0 || index >= pages->PageCount()) refuse(c, "has no such page");
    pages->UserSelect(pages->Pages(index));
  } else if (auto* lookup = dynamic_cast<TDBLookupComboBox*>(&c)) {
    db::TDataSet* list = lookup->ListSource ? lookup->ListSource->DataSet() : nullptr;
    if (!list || !list->Active() || index < 0 || index >= list->RecordCount())
      refuse(c, "has no such item");
    // The index counts from 0 and ValueAt gets a record number from 1: index 0 reads record 1, and
    // with 5 records index 4 reads record 5.
    lookup->UserSelectKey(ValueAt(*list, index + 1, lookup->KeyField));
  } else if (auto* cxRadio = dynamic_cast<TcxRadioGroup*>(&c)) {
    if (index < 0 || index >= int(cxRadio->Properties.Items.Count())) refuse(c, "has no such item");
    // A read-only group ignores the choice without an exception, unlike an index out of range,
    // which is refused.
    if (!cxRadio->Properties.ReadOnly) cxRadio->SetItemIndex(index);
  } else if (auto* cxLookup = dynamic_cast<TcxLookupComboBox*>(&c)) {
    const TcxEditProperties& p = cxLookup->Properties;
    db::TDataSet* list = p.ListSource ? p.ListSource->DataSet() : nullptr;
    if (!list || !list->Active() || index < 0 || index >= list->RecordCount())
      refuse(c, "has no such item");
    if (!p.ReadOnly) cxLookup->SetEditValue(ValueAt(*list, index + 1, p.KeyFieldNames));
  } else if (auto* cxCombo = dynamic_cast<TcxComboBox*>(&c)) {
    if (index < 0 || index >= int(cxCombo->Properties.Items.Count())) refuse(c, "has no such item");
    // The entry is passed on by its text, not by its index, through the same method that typing
    // uses.
    cxCombo->UserType(cxCombo->Properties.Items[std::size_t(index)]);
  } else if (auto* grid = dynamic_cast<TDBGrid*>(&c)) {
    db::TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active() || index < 1 || index > ds->RecordCount()) refuse(c, "has no such row");
    ds->SetRecNo(index);
  } else if (auto* panels = dynamic_cast<TDBCtrlGrid*>(&c)) {
    db::TDataSet* ds = panels->DataSet();
    if (!ds || !ds->Active() || index < 1 || index > ds->RecordCount()) refuse(c, "has no such row");
    panels->SelectRecord(index);
  } else if (auto* cxg = dynamic_cast<TcxGrid*>(&c)) {
    TcxGridTableView* view = cxg->FocusedView();
    if (!view) refuse(c, "has no view");
    // The view counts records from 0, so row 1 of the caller is record 0 here.
    view->UserFocusRecord(index - 1);
  } else {
    refuse(c, "has nothing to select");
  }
}

static TcxGridTableView& focusedView(TcxGrid& grid) {
  TcxGridTableView* view = grid.FocusedView();
  if (!view) refuse(grid, "has no view");
  return *view;
}

// Does not move the focus, so a title click by itself runs no exit of the focused control.
void UserTitleClick(TCustomForm& form, std::string_view name, int column) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  if (auto* grid = dynamic_cast<TDBGrid*>(&c)) {
    if (column < 0 || column >= grid->ColumnCount()) refuse(c, "has no such column");
    grid->TitleClick(column);
  } else if (auto* cxg = dynamic_cast<TcxGrid*>(&c)) {
    TcxGridTableView& view = focusedView(*cxg);
    if (column < 0 || column >= view.ColumnCount()) refuse(c, "has no such column");
    view.HeaderClick(view.Columns(column));
  } else {
    refuse(c, "has no column titles");
  }
}

void UserClickCell(TCustomForm& form, std::string_view name, int row, int column,
                   TShiftState shift) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  auto* grid = dynamic_cast<TDBGrid*>(&c);
  auto* cxg = dynamic_cast<TcxGrid*>(&c);
  if (!grid && !cxg) refuse(c, "has no cells");
  auto& w = static_cast<TWinControl&>(c);
  const std::weak_ptr<void> alive = c.AliveToken();
  focusFor(c);
  if (alive.expired() || !w.Focused()) return;  // the previous control's exit refused the move
  if (grid) {
    db::TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active() || row < 1 || row > ds->RecordCount()) refuse(c, "has no such row");
    if (column < 0 || column >= grid->ColumnCount()) refuse(c, "has no such column");
    // A click in the current row leaves a row being edited as it is; the
    // column's exit (SetSelectedIndex) decides what happens to it.
    if (row != ds->RecNo()) ds->SetRecNo(row);
    grid->SetSelectedIndex(column);
    if (grid->Options & dgMultiSelect) {
      // Clearing first makes the toggle below select exactly this row. With rows 2 and 5 selected,
      // a plain click on 5 leaves only 5, while a Ctrl click on 5 leaves only 2.
      if (!(shift & ssCtrl)) grid->ClearSelection();
      grid->ToggleCurrentRowSelected();
    }
    // Fired last, so the handler finds row, column and selection already updated.
    if (grid->OnCellClick) grid->OnCellClick(&grid->Columns(column));
    return;
  }
  TcxGridTableView& view = focusedView(*cxg);
  const int record = row - 1;
  if (record < 0 || record >= view.RecordCount()) refuse(c, "has no such row");
  if (column < 0 || column >= view.ColumnCount()) refuse(c, "has no such column");
  TcxGridColumn* col = view.Columns(column);
  // The view, the column and its editor must all allow editing; otherwise the click is handled
  // like one on an ordinary cell.
  if (col->Kind == TcxColumnKind::CheckBox && view.OptionsData.Editing && col->Options.Editing &&
      !col->Properties.ReadOnly) {
    const Variant v = view.Values(record, col);
    // A null value counts as unchecked, and so does any text other than ValueChecked, ignoring
    // case. With "S" for checked and "N" for unchecked, null becomes "S" and "s" becomes "N".
    const bool checked = !v.IsClear() && SameText(v.AsString(), col->Properties.ValueChecked);
    view.UserSetValue(record, col,
                      Variant(checked ? col->Properties.ValueUnchecked : col->Properties.ValueChecked));
    return;
  }
  if ((shift & ssCtrl) && view.OptionsSelection.MultiSelect) {
    // Read before the focus moves, so the toggle rests on what was selected before the click.
    const bool was = view.IsSelected(record);
    view.SetFocusedRecordIndex(record);
    view.SelectRecord(record, !was);
    if (view.OnFocusedRecordChanged) view.OnFocusedRecordChanged(view, record);
    return;
  }
  view.UserFocusRecord(record);
  // Focusing the record can run handlers that destroy the grid, and view and col would go with it.
  if (alive.expired()) return;
  // Properties are asked per record, since the editor of a cell may differ from row to row in the
  // same column.
  const TcxEditProperties& p = col->PropertiesOf(record);
  if (p.OnStartClick && !view.DisplayText(record, col).empty()) p.OnStartClick(col);
}

void UserClickCellButton(TCustomForm& form, std::string_view name, int row, int column) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  auto* cxg = dynamic_cast<TcxGrid*>(&c);
  if (!cxg) refuse(c, "has no cell buttons");
  const std::weak_ptr<void> alive = c.AliveToken();
  focusFor(c);
  if (alive.expired() || !static_cast<TWinControl&>(c).Focused()) return;
  TcxGridTableView& view = focusedView(*cxg);
  if (row < 1 || row > view.RecordCount()) refuse(c, "has no such row");
  if (column < 0 || column >= view.ColumnCount()) refuse(c, "has no such column");
  // Asked only after the grid has the focus and with the record counted from 0, so row 3 asks
  // about record 2.
  if (!view.ShowsButton(row - 1, view.Columns(column))) refuse(c, "shows no button in that cell");
  view.UserButtonClick(row - 1, view.Columns(column));
}

void UserExpand(TCustomForm& form, std::string_view name, int row, bool expanded) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  auto* cxg = dynamic_cast<TcxGrid*>(&c);
  if (!cxg) refuse(c, "has nothing to expand");
  TcxGridTableView& view = focusedView(*cxg);
  if (row < 1 || row > view.RecordCount()) refuse(c, "has no such row");
  view.SetExpanded(row - 1, expanded);
}

void UserExpandGroup(TCustomForm& form, std::string_view name, int viewRow, bool expanded) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  auto* cxg = dynamic_cast<TcxGrid*>(&c);
  if (!cxg) refuse(c, "has nothing to expand");
  TcxGridTableView& view = focusedView(*cxg);
  const std::vector<TcxGridViewRow> rows = view.ViewRows();
  // Group rows and record rows share this list, and a record of 0 or more marks a data row. With
  // records -1, 0, 1, -1 the positions 0 and 3 are accepted, while 1 and 2 are refused.
  if (viewRow < 0 || std::size_t(viewRow) >= rows.size() || rows[std::size_t(viewRow)].record >= 0)
    refuse(c, "has no such group");
  view.SetGroupExpanded(viewRow, expanded);
}

TPopupMenu* UserPopup(TCustomForm& form, std::string_view name) {
  TControl& c = controlOn(form, name);
  checkUsable(c);
  // The nearest menu going up from the control wins. Popup still receives the control that was
  // clicked, not the parent that owns the menu.
  for (TControl* p = &c; p; p = p->Parent())
    if (TPopupMenu* menu = p->PopupMenu()) {
      menu->Popup(&c);
      return menu;
    }
  return nullptr;
}

void UserNavigate(TCustomForm& form, std::string_view navigator, std::string_view button) {
  TControl& c = controlOn(form, navigator);
  auto* nav = dynamic_cast<TDBNavigator*>(&c);
  if (!nav) refuse(c, "is not a navigator");
  checkUsable(c);
  // The loop relies on nbCancel being the last button in the enumeration; one added after it is
  // not found until this bound moves.
  for (unsigned i = 0; i <= unsigned(TNavigateBtn::nbCancel); ++i) {
    const auto b = TNavigateBtn(i);
    if (button != NavigateBtnName(b)) continue;
    // VisibleButtons is a bit set, and NavButton gives the bit for one button.
    if (!(nav->VisibleButtons & NavButton(b))) refuse(c, "does not show that button");
    if (!nav->ButtonEnabled(b)) refuse(c, "has that button disabled");
    nav->BtnClick(b);
    return;
  }
  throw EModalDriverError("unknown navigator button " + std::string(button));
}

void UserSelectTab(TCustomForm& form, std::string_view sheetName) {
  TControl& c = controlOn(form, sheetName);
  auto* sheet = dynamic_cast<TTabSheet*>(&c);
  if (!sheet || !sheet->PageControl()) refuse(c, "is not a tab sheet");
  // The page control is checked instead of the sheet, because a sheet behind another one is not
  // showing and would be refused just when its tab is to be selected.
  checkUsable(*sheet->PageControl());
  if (!sheet->TabVisible()) refuse(c, "has its tab hidden");
  sheet->PageControl()->UserSelect(sheet);
}

}  // namespace platform::vcl
