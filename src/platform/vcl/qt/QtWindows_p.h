// QtWindows_p.h - what the window system's units share: where widgets hand
// their actions, colour and font conversion, and the grid widget.
// Private to src/platform/vcl/qt/.
#pragma once

#include "platform/vcl/WindowDriver.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <string>

namespace platform::vcl::qtw {

/// The window system as its widgets see it.
class Sink {
 public:
  virtual ~Sink() = default;
  /// Queues an action (a pending whole-text edit goes first) and ends the wait.
  virtual void Enqueue(UserAction action) = 0;
  /// The rows of the form being waited on; nullptr when rows may not be read
  /// (the program is working, a dialog is up): widgets then show what they hold.
  virtual TRowSource* Rows() = 0;
};

/// An action on a named control.
inline UserAction Act(ActionKind kind, std::string name = {}) {
  UserAction a;
  a.kind = kind;
  a.name = std::move(name);
  return a;
}

/// An explicit colour, or the palette's colour for a system colour (role of `fallback`).
QColor toColor(TColor c, const QPalette& palette, QPalette::ColorRole fallback);
/// False for the system colours and clNone: the widget keeps its style's colour.
bool explicitColor(TColor c);
QFont toFont(const TFont& f);
TShiftState toShift(Qt::KeyboardModifiers m);
/// A label's caption as drawn: its accelerator underlined ("&Tipo:" as rich text "<u>T</u>ipo:", the rest
/// escaped), `rich` set; a caption without one as plain text ("&&" is one '&'), `rich` cleared. A carriage
/// return breaks the line.
QString labelText(const std::string& caption, bool& rich);

/// A data grid or a table grid: a table view over rows read on demand
/// (only those on screen), title and footer strips, and the detail level
/// below while the current record is expanded.
class GridWidget : public QWidget {
 public:
  GridWidget(Sink& sink, QWidget* parent);
  ~GridWidget() override;
  /// Takes the grid's new state; rows are read again as they are painted.
  void Update(const FormView& form, const ControlView& control);
  /// The top table's scroll position in rows (for tests and benchmarks).
  int FirstVisibleRow() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::vcl::qtw
