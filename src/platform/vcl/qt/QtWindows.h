// QtWindows.h - the window system over Qt 6 Widgets.
//
// Shows each FormView (WindowDriver.h) as a desktop window laid out
// absolutely at the form's own bounds, refreshed at every turn of the
// modal loop, and turns the person's keys and clicks into UserActions; the
// widgets never change anything on their own. Dialogs are native message
// boxes, input and file dialogs with the form layer's Portuguese captions
// and buttons. No Qt type appears here: only this directory's .cpp files
// include Qt.
//
//   TQtWindowSystem windows;           // a QApplication is made if none exists
//   TWindowDriver driver(windows);     // installed while it lives
//   form->ShowModal();
#pragma once

#include "platform/vcl/WindowDriver.h"

#include <functional>
#include <memory>

namespace platform::vcl {

/// True when a window can be shown: a display ($DISPLAY, $WAYLAND_DISPLAY)
/// or a platform named by $QT_QPA_PLATFORM.
bool WindowDisplayAvailable();

class TQtWindowSystem : public TWindowSystem {
 public:
  /// Makes the process's QApplication when none exists (freed with this
  /// object); arguments as for QApplication (argc must outlive this object).
  TQtWindowSystem();
  TQtWindowSystem(int& argc, char** argv);
  ~TQtWindowSystem() override;
  TQtWindowSystem(const TQtWindowSystem&) = delete;
  TQtWindowSystem& operator=(const TQtWindowSystem&) = delete;

  bool NextAction(const FormView& form, TRowSource& rows, UserAction& action) override;
  DialogAnswer Dialog(const DialogRequest& request) override;
  void CloseWindow(std::uint64_t formId) override;
  void SetCursor(int cursor) override;

  /// Ends every wait: an open dialog is cancelled, and NextAction returns
  /// false from now on (a modal form still open then fails with EModalDriverError).
  void Shutdown();

  /// Runs (from the event loop) each time a form or dialog starts waiting
  /// for the person; tests send their synthetic events from here.
  std::function<void()> OnWaiting;
  /// Timers of the forms follow the wall clock; off, time moves only by Wait actions.
  bool RealTimeTimers = true;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::vcl
