// UserInput.h - what a person can do to a form, as drivers and tests do it.
//
// Each action checks that a person could do it (the control exists, shows,
// is enabled, can take the focus) and throws EModalDriverError otherwise,
// so a script that clicks a disabled button fails instead of passing.
// Clicking a windowed control focuses it first, as a mouse click does: the
// previous control's exit runs before the click. Speed buttons and menu
// items take no focus, so no exit runs before them.
#pragma once

#include "platform/vcl/Classes.h"

#include <string_view>

namespace platform::vcl {

class TCustomForm;
class TControl;
class TPopupMenu;

/// The form's component of that name; throws EModalDriverError when absent.
TComponent& FindOn(TCustomForm& form, std::string_view name);

/// A click on a control or a menu item (check boxes toggle, radio buttons check).
void UserClick(TCustomForm& form, std::string_view name);
void UserClick(TControl& control);
void UserDblClick(TCustomForm& form, std::string_view name);
/// Moves the focus to the control (exit of the previous one, then enter).
void UserFocus(TCustomForm& form, std::string_view name);
/// Focuses the control, selects its text and types `text` key by key
/// (KeyPreview and OnKeyPress see each character). Combo boxes and date
/// pickers take the text whole. The exit comes with the next focus move.
void UserType(TCustomForm& form, std::string_view name, std::string_view text);
/// Types into the focused control.
void UserTypeFocused(TCustomForm& form, std::string_view text);
/// Focuses the control, selects its text and pastes `text` over it with
/// Ctrl+V, through the clipboard: whatever it holds (control characters
/// too) arrives at once, as no key by key typing could bring it.
void UserPaste(TCustomForm& form, std::string_view name, std::string_view text);
/// A key by name: "Enter", "Esc", "Tab", "F3", "Ins", "Ctrl+S", "Alt+Enter", "Ctrl+Del".
void UserKey(TCustomForm& form, std::string_view keyText);
void UserKey(TCustomForm& form, WORD key, TShiftState shift = 0);
/// Picks an entry: a combo or list item, a radio group button, a page by
/// index, a lookup combo's list row (0-based); a data grid row or a control
/// grid's panel (1-based record number) for grids.
void UserSelect(TCustomForm& form, std::string_view name, int index);
/// A click on a column title: a data grid's column, or a column of a table
/// grid's focused view, by index; the form's title-click handler runs.
void UserTitleClick(TCustomForm& form, std::string_view name, int column);
/// A click on the cell of row `row` (1-based record number) and `column`.
/// Data grid: the row becomes current (a row being edited is posted only
/// when another row is clicked) and the column selected (its OnColExit may
/// refuse: the exception goes on to the caller), then OnCellClick; with multi-select a plain click selects only that row and
/// ssCtrl toggles it. Table grid: the record is focused (ssCtrl with
/// multi-select toggles it instead of selecting it alone); a check column's
/// cell flips its value and posts; a link cell (its editor's OnStartClick)
/// with a text starts the link.
void UserClickCell(TCustomForm& form, std::string_view name, int row, int column,
                   TShiftState shift = 0);
/// A click on the editor button of a table grid's cell (record `row`,
/// 1-based, of the focused view): refused where the cell shows no button
/// (TcxGridTableView::ShowsButton: a button shown on the focused record
/// only needs a click on the row first); the grid is focused, then the
/// view's UserButtonClick.
void UserClickCellButton(TCustomForm& form, std::string_view name, int row, int column);
/// Expands or collapses record `row` (1-based) of a table grid's focused view.
void UserExpand(TCustomForm& form, std::string_view name, int row, bool expanded);
/// Expands or collapses the group row at `viewRow` (0-based, TcxGridTableView::ViewRows) of a
/// table grid's focused view.
void UserExpandGroup(TCustomForm& form, std::string_view name, int viewRow, bool expanded);
/// A right click: the popup menu in force for the control (its own or a
/// parent's) fires OnPopup and is returned; nullptr when none.
TPopupMenu* UserPopup(TCustomForm& form, std::string_view name);
/// Clicks a navigator's button by its name ("nbInsert", "nbDelete" ...); it must show and be enabled.
void UserNavigate(TCustomForm& form, std::string_view navigator, std::string_view button);
/// Brings a tab sheet forward as a tab click does (OnChanging, OnChange, OnShow).
void UserSelectTab(TCustomForm& form, std::string_view sheetName);

}  // namespace platform::vcl
