// TwoDrivers.h - one table of user actions played through the scripted
// driver and through windows driven by synthetic Qt events, for tests.
//
//   const windowtest::Step kSession[] = {
//       {"type", "DBEdit_Codigo", "7"}, {"key", "Enter"}, {"click", "B_Grava"},
//       {"cell", "DBGrid1", "3", 1}, {"answer", "Não"}};
//   auto* a = Create<TF_X>(nullptr);
//   const Played script = PlayScripted(*a, kSession);    // then read a's model
//   auto* b = Create<TF_X>(nullptr);
//   const Played window = PlayWindowed(*b, kSession);    // the same model expected
//   ExpectSame(script, window);
//
// Verbs (rows are 1-based positions in the grid's view order, columns the
// grid's own column indexes):
//   type NAME TEXT | key KEY | click NAME | dblclick GRID (its current row)
//   cell GRID ROW COLUMN [ctrl] | button GRID ROW COLUMN (the cell's editor button)
//   title GRID COLUMN | expand GRID ROW
//   select NAME INDEX (a combo's item from its list, a radio group's button)
//   popup NAME (a right click) | menu ITEM (of the popup shown) | answer BUTTON
// where BUTTON is the dialog's Portuguese button ("Sim", "Não", "OK", "Cancelar").
// Run under QT_QPA_PLATFORM=offscreen (or a real display). No Qt header here.
#pragma once

#include <span>
#include <string>
#include <vector>

class QTableView;
class QWidget;

namespace platform::vcl {
class TCustomForm;
}

namespace windowtest {

struct Step {
  const char* verb;
  const char* target;
  const char* arg = "";
  int column = 0;
  bool ctrl = false;
};

struct Played {
  std::vector<std::string> screens;  ///< the form's console drawing before each action
  std::string transcript;
  int result = -1;                   ///< ShowModal's
};

/// ShowModal with the steps queued on a scripted driver (UserInput calls).
Played PlayScripted(platform::vcl::TCustomForm& form, std::span<const Step> steps);
/// ShowModal with the steps sent as key and mouse events to the form's window.
Played PlayWindowed(platform::vcl::TCustomForm& form, std::span<const Step> steps);
/// The same drawing before every action, the same transcript and result.
void ExpectSame(const Played& scripted, const Played& windowed);

/// The visible top-level window of the form; nullptr when none.
QWidget* FormWindow(const platform::vcl::TCustomForm& form);
/// The (top) table view of a grid's widget.
QTableView* GridTable(QWidget* grid);

/// True on an X display (the xvfb test), where windows can be photographed.
bool OnRealDisplay();
/// Shows the form modally, grabs the display to $TALVO_SCREENSHOT_DIR/<form
/// name>.png once its window is drawn (checking that something was), then
/// performs `close`.
void Photograph(platform::vcl::TCustomForm& form, const Step& close);

}  // namespace windowtest
