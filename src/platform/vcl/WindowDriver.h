// WindowDriver.h - a form as plain data for a window renderer, the person's
// actions it hands back, and the modal driver that joins the two.
//
// A window renderer never touches the form layer's objects. It is shown a
// FormView (plain values: controls with their kind, bounds, captions,
// colours, state; grids; menus), reads grid rows through TRowSource while
// it waits for input, and answers with a UserAction, which TWindowDriver
// applies through UserInput.h: the same entry points a script uses, so a
// window and a script in the same order give the same model and transcript.
// Only these structs and two abstract classes cross between the two sides,
// so a renderer linked into the host can drive forms of a shared object
// that holds its own copy of the form layer.
//
// One turn of a modal loop (TWindowDriver::Step):
//   1. the form is described (DescribeForm) and handed to NextAction;
//   2. the renderer refreshes the window, reads the grid rows it shows and
//      waits for one action (grid rows are read only during this wait);
//   3. the action is applied; one a person could not perform (a control gone
//      or disabled meanwhile) is dropped with a beep, the loop goes on.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::vcl {

class TCustomForm;

enum class WidgetKind : std::uint8_t {
  Label, Panel, GroupBox, Bevel, Image, ScrollBox, ToolBar, Button, SpeedButton, Edit, Memo,
  RichEdit, CheckBox, RadioButton, RadioGroup, ComboBox, ListBox, DatePicker, ProgressBar,
  StatusBar, PageControl, TabSheet, DataGrid, TableGrid,
  VerticalGrid,  ///< a grid of two columns, caption and value, one row per shown field
  Other
};

struct LineStyleView {
  TColor color = clWindowText;
  TFontStyles style = 0;
};

struct ControlView {
  std::string name;       ///< "" for unnamed controls (shown, but no action can name them)
  std::string className;
  WidgetKind kind = WidgetKind::Other;
  int parent = -1;        ///< index in FormView::controls; -1 is the form
  int left = 0, top = 0, width = 0, height = 0;
  std::string caption;    ///< with its accelerator marks ("&Grava")
  std::string text;       ///< what an edit, combo or picker shows; a status bar's text
  std::string hint;
  /// Data controls: the words that name the value (Captions.h); "" when nothing names it.
  std::string label;
  /// The label is the control's own (no label control of the form shows it): the renderer draws it.
  bool ownLabel = false;
  bool visible = true, enabled = true, readOnly = false, focused = false;
  bool isDefault = false; ///< a default button (Enter)
  bool wholeText = false; ///< typing is handed over whole (combos, pickers, grid editors)
  bool password = false, wordWrap = false, transparent = false;
  bool autoSize = false;  ///< labels: as wide as their text in the renderer's face
  TColor color = clBtnFace;
  TFont font;
  TAlignment alignment = TAlignment::taLeftJustify;
  int check = 0;          ///< 0 off, 1 on, 2 grey: check boxes, radio buttons, speed buttons (Down)
  std::vector<std::string> items;  ///< combo, list and radio items
  std::vector<bool> selected;      ///< list box selection
  std::vector<bool> itemsEnabled;  ///< radio group items, one by one
  int itemIndex = -1;
  int columns = 1;        ///< radio group columns
  int selStart = 0, selLength = 0;
  std::vector<LineStyleView> lineStyles;  ///< rich edit, per line
  int min = 0, max = 100, position = 0;   ///< progress bars
  bool tabVisible = true; ///< tab sheets
  int activePage = -1;    ///< page controls: index in FormView::controls of the active sheet
  std::string picture;    ///< images: raw bytes
  bool stretch = false;
  int popupMenu = -1;     ///< index in FormView::menus
  int grid = -1;          ///< index in FormView::grids
};

struct GridColumnView {
  int index = 0;          ///< the column's index in the grid (title and cell clicks name it)
  std::string caption;
  int width = 64;
  TAlignment alignment = TAlignment::taLeftJustify;
  bool check = false;     ///< a check column: cells carry GridCell::check
  int band = -1;          ///< banded views: index in GridView::bands
  int sort = 0;           ///< 1 ascending, -1 descending
};

/// A grid's level: a data grid, or one view of a table grid.
struct GridView {
  int control = -1;       ///< index in FormView::controls
  std::vector<GridColumnView> columns;  ///< the visible ones, in order
  std::vector<std::string> bands;
  int rowCount = 0;       ///< rows in view order, a row being inserted included (last)
  /// Data grids: the dataset has rows past rowCount not fetched yet; rowCount
  /// counts those fetched (no row is being inserted then). Rows past it may be
  /// asked of the row source, which fetches them; it answers false past the last.
  bool more = false;
  int current = -1;       ///< view position of the current row; -1 on an empty grid
  int selected = -1;      ///< data grids: position in columns of the selected column; -1 none
  bool titles = true, indicator = true, multiSelect = false, editing = false;
  std::vector<std::string> footer;  ///< per visible column; empty when the view has no footer
  bool expandable = false;  ///< its records expand to show the detail grid
  int detail = -1;        ///< index in FormView::grids, shown while the current record is expanded
  std::vector<int> groupRows;  ///< grouped views: positions of the group rows
};

struct GridCell {
  std::string text;
  TColor textColor = clWindowText;
  TColor color = clWindow;
  TFontStyles style = 0;
  int check = -1;         ///< -1 not a check cell, 0 off, 1 on
  bool button = false;    ///< shows its editor's button (a CellButton action clicks it)
  bool link = false;      ///< a hyperlink: a cell click starts it
  std::string hint;
};

struct GridRow {
  int record = 0;         ///< 1-based record number (what UserSelect and cell clicks take); 0 a group row
  bool current = false, selected = false, expanded = false, inserting = false;
  std::string group;      ///< a group row: its caption and value, no cells (expanded: its state)
  int groupLevel = 0;     ///< a group row's depth
  std::vector<GridCell> cells;  ///< one per GridView::columns
};

struct MenuItemView {
  std::string name, caption, shortcut;
  bool enabled = true, visible = true, checked = false, line = false;
  std::vector<MenuItemView> items;
};

struct FormView {
  std::uint64_t id = 0;   ///< stable while the form lives; a new form never reuses it
  std::string name, caption;
  int width = 0, height = 0;
  bool modal = false;
  TColor color = clBtnFace;
  TFont font;
  std::vector<ControlView> controls;  ///< parents before their children
  std::vector<GridView> grids;
  std::vector<std::vector<MenuItemView>> menus;
  int mainMenu = -1;      ///< index in menus
  int popupMenu = -1;     ///< the form's own popup menu (for a right click on any control), index in menus
  int popup = -1;         ///< a popup menu to show now (after a right click), index in menus
  int popupControl = -1;  ///< the control it was asked for
  int cursor = crDefault;
  long long timerDue = -1;  ///< ms until the next timer fires; -1 none
};

enum class ActionKind : std::uint8_t {
  Click,       ///< name: a control or menu item
  DblClick,    ///< name
  Focus,       ///< name
  Key,         ///< key, shift
  Text,        ///< text typed into the focused control (characters no key code carries)
  Type,        ///< name, text: whole text for a wholeText control
  Select,      ///< name, index (as UserSelect)
  SelectTab,   ///< name of the sheet
  TitleClick,  ///< name, column
  CellClick,   ///< name, index (record number), column, shift
  CellButton,  ///< name, index (record number), column: the cell's editor button
  Expand,      ///< name, index (record number), on
  Popup,       ///< name: a right click
  Close,       ///< the window's close button
  Wait,        ///< index: milliseconds of the timer clock passed
  ExpandGroup, ///< name, index (view position of a group row), on
};

struct UserAction {
  ActionKind kind = ActionKind::Click;
  std::string name;
  std::string text;
  WORD key = 0;
  TShiftState shift = 0;
  int index = 0;
  int column = 0;
  bool on = false;
};

/// Grid rows for a renderer, read in place: the dataset does not move.
class TRowSource {
 public:
  virtual ~TRowSource() = default;
  /// Row `position` (view order) of FormView::grids[grid]; false when there is none.
  virtual bool Row(int grid, int position, GridRow& out) = 0;
};

/// What a window renderer offers the driver.
class TWindowSystem {
 public:
  virtual ~TWindowSystem() = default;
  /// Shows or refreshes the form's window and waits for the person's next
  /// action; `rows` serves grid rows until it returns. False when no action
  /// will come (the window system is shutting down): the application then
  /// terminates.
  virtual bool NextAction(const FormView& form, TRowSource& rows, UserAction& action) = 0;
  /// A native dialog for the request; its answer.
  virtual DialogAnswer Dialog(const DialogRequest& request) = 0;
  /// The form's window goes away.
  virtual void CloseWindow(std::uint64_t formId) = 0;
  /// The hourglass while the program works (crHourGlass, crSQLWait), else the normal cursor.
  virtual void SetCursor(int cursor) = 0;
};

/// The form as plain data. `id` is put in FormView::id.
FormView DescribeForm(TCustomForm& form, std::uint64_t id = 0);
/// Performs one action as a person would (UserInput.h); EModalDriverError
/// when a person could not.
void ApplyAction(TCustomForm& form, const UserAction& action);

/// The modal driver over a window system; installs itself while it lives.
class TWindowDriver : public TModalDriver {
 public:
  explicit TWindowDriver(TWindowSystem& windows);
  ~TWindowDriver() override;
  TWindowDriver(const TWindowDriver&) = delete;
  TWindowDriver& operator=(const TWindowDriver&) = delete;

  bool Step(TCustomForm& form) override;
  DialogAnswer Answer(const DialogRequest& request) override;
  void FormHidden(TCustomForm& form) override;
  void CursorChanged(int cursor) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::vcl
