// Forms.h - forms, the application object and the screen.
//
// A form's life, with the events each step fires:
//   1. constructed: the derived constructor builds components and binds handlers;
//   2. AfterConstruction (done by Create<T> and TApplication::CreateForm): OnCreate;
//   3. Show / ShowModal: OnShow, OnActivate, then the first control's OnEnter;
//   4. the modal loop asks the installed TModalDriver for one user action at a
//      time; an exception from an action goes to Application->HandleException;
//      a ModalResult other than 0 starts the closing: OnCloseQuery, OnClose
//      (caNone refuses and the loop goes on; caFree releases the form);
//   5. Close on a modeless form: OnCloseQuery, OnClose, then hide or release;
//   6. Release: freed by the next ProcessMessages; Free: OnDestroy, then gone.
// A driver with no action left while the form is still modal is a script
// error: ShowModal throws EModalDriverError. No loop ever waits or polls.
#pragma once

#include "platform/vcl/Controls.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::vcl {

class TMainMenu;
class TTimer;

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
              mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner = nullptr);
  ~TCustomForm() override;
  VCL_CLASS(TCustomForm, TWinControl)

  /// Fires OnCreate once; an exception there goes to the application's handler.
  void AfterConstruction();

  TWinControl* ActiveControl() const;
  /// Before the form shows, only records the control. While it shows: the
  /// old control's exit (a data edit writes its text to the field first,
  /// then OnExit; an exception there keeps the focus where it was and
  /// propagates; an exit that focuses its own control again keeps the
  /// focus), then the new control's OnEnter. nullptr forces the exit.
  void SetActiveControl(TWinControl* control);

  int ModalResult() const;
  void SetModalResult(int result);
  bool Modal() const;
  /// The form the user is working in (the top of the modal stack, or the last shown).
  bool Active() const;

  void Show();
  void Hide();
  /// Throws EInvalidOperation when the form is already visible.
  int ShowModal();
  /// Modal: ModalResult := mrCancel (the loop then closes). Modeless: the closing steps.
  void Close();
  /// Frees the form at the next ProcessMessages.
  void Release();
  /// Posts a Close for the next ProcessMessages (skipped when the form is gone by then).
  void PostClose();
  /// OnCloseQuery; true when the form may close.
  bool CloseQuery();

  /// A key from the user, in the platform's order: menu shortcuts of the
  /// focused control's popup chain and the form's menu; Tab (next control)
  /// and the default/cancel buttons for Enter/Esc unless the control wants
  /// the key; OnKeyDown of the form (KeyPreview) and of the control; then
  /// the character, if any, through OnKeyPress of the form (KeyPreview) and
  /// the control's KeyPress.
  void DispatchKey(WORD key, TShiftState shift = ssNone);
  /// A typed character: the KeyPress half of DispatchKey.
  void DispatchChar(char c);
  /// The shortcut half: true when a menu item answered.
  bool DispatchShortCut(TShortCut sc);

  bool KeyPreview = false;
  TMainMenu* Menu = nullptr;
  TPosition Position = TPosition::poDesigned;
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
  TWindowState WindowState = TWindowState::wsNormal;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  /// The window moved (WM_MOVE); see WindowMoved.
  TNotifyEvent OnMove;
  /// A move of the window by the user or the system: Left and Top set, then OnMove.
  void WindowMoved(int left, int top);
  /// Asked before a resize: the handler may change the size or refuse it (resize := false).
  std::function<void(TObject* sender, int& newWidth, int& newHeight, bool& resize)> OnCanResize;
  /// The window's size changed.
  TNotifyEvent OnResize;
  /// A resize by the user or the code: OnCanResize, then Width and Height set and OnResize;
  /// false, with the size unchanged, when OnCanResize refused it.
  bool ResizeWindow(int width, int height);

  bool CanFocus() const override;

 protected:
  void BeforeDestruction() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TApplication;
  friend class TWinControl;
  void forgetControl(TWinControl* c);
  void activate(bool first);
  /// OnEnter of the containers of control that do not hold old, outermost first; false when one
  /// of them moved the focus meanwhile.
  bool enterContainers(TWinControl* control, const TWinControl* old);
  void closeModal();
  void doClose(TCloseAction& action);
  struct Impl;
  std::unique_ptr<Impl> d;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  VCL_CLASS(TForm, TCustomForm)
};

/// A non-visual container of components with creation and destruction events.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner = nullptr) : TComponent(owner) {}
  VCL_CLASS(TDataModule, TComponent)
  /// Fires OnCreate once; an exception there goes to the application's handler.
  void AfterConstruction();
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 protected:
  void BeforeDestruction() override;

 private:
  bool m_created = false;
};

/// Constructs a component and runs its creation events (OnCreate of forms and data modules).
template <class T, class... A>
T* Create(A&&... args) {
  T* c = new T(std::forward<A>(args)...);
  if constexpr (std::is_base_of_v<TCustomForm, T> || std::is_base_of_v<TDataModule, T>)
    c->AfterConstruction();
  return c;
}

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  VCL_CLASS(TApplication, TComponent)

  /// The handler of every exception that escapes a user action; the library's error form installs itself here.
  TExceptionEvent OnException;
  /// Inside a catch block: EAbort passes silently; driver errors are
  /// rethrown; anything else goes to OnException, or to ShowException.
  void HandleException(TObject* sender);
  /// A message box with the error's text (caption = Title).
  void ShowException(const std::exception& e);

  /// Windows-style box: flags MB_*; returns IDOK, IDCANCEL, IDYES, IDNO ... (Dialogs.h).
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags = 0);

  /// Runs posted work (deferred closes, releases) until the queue is empty.
  void ProcessMessages();
  /// Queues work for ProcessMessages; skipped when `target` is freed first.
  void Post(TComponent* target, std::function<void()> work);

  /// Creates a form (or data module) owned by the application into `ref`,
  /// set before OnCreate runs.
  template <class T>
  void CreateForm(T*& ref) {
    ref = new T(this);
    if constexpr (std::is_base_of_v<TCustomForm, T> || std::is_base_of_v<TDataModule, T>)
      ref->AfterConstruction();
  }

  /// Test clock of the timers, in milliseconds since start.
  long long TimerClock() const;
  /// Moves the timer clock on, firing every enabled timer whose time comes, in time order.
  void AdvanceTime(long long ms);
  /// Milliseconds of the timer clock until the next enabled timer fires; -1 when none will.
  long long NextTimerDue() const;

  /// Calls `ready` on this thread, from ProcessMessages or ServeDescriptors, whenever `fd` has bytes to read
  /// (a serial port); an exception from it goes to HandleException. Returns the watch's id (above 0).
  int WatchDescriptor(int fd, std::function<void()> ready);
  void UnwatchDescriptor(int id);
  /// Serves every watched descriptor that is readable, waiting at most `timeoutMs` for one (0: no wait);
  /// false when none was.
  bool ServeDescriptors(int timeoutMs = 0);
  /// The descriptors watched, for a renderer's event loop to wake on.
  std::vector<int> WatchedDescriptors() const;

  std::string Title = "NotasEntrada";
  /// The host's executable path; its folder is where settings files are looked for.
  std::string ExeName;
  TCustomForm* MainForm = nullptr;
  bool Terminated = false;
  void Terminate() { Terminated = true; }

 private:
  friend class TTimer;
  friend class TCustomForm;
  void registerTimer(TTimer* t);
  void unregisterTimer(TTimer* t);
  struct Impl;
  std::unique_ptr<Impl> d;
};

class TScreen {
 public:
  TCursor Cursor() const { return m_cursor; }
  /// The hourglass (crHourGlass, crSQLWait) or crDefault; the modal driver is told of a change.
  void SetCursor(TCursor c);
  /// The form the user works in; nullptr when none shows.
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  /// The screen's size in pixels; 1366 x 768 unless set.
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  int FormCount() const;
  /// Existing forms, most recently created last.
  TCustomForm* Forms(int index) const;

 private:
  TCursor m_cursor = crDefault;
  int m_width = 1366, m_height = 768;
};

extern TApplication* Application;
extern TScreen* Screen;

/// Frees every process-wide object of the form layer: the application (and
/// the forms it still owns, with their OnDestroy), the screen, the form
/// lists, the transcript, the default driver and the clipboard; posted work
/// still queued is dropped. Application and Screen are nullptr afterwards.
/// For a shared object's unload; calling it again does nothing.
void FinalizaAplicacao();

/// Sets the hourglass for its lifetime and puts the previous cursor back, also on unwinding.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCursor c = crHourGlass) : m_old(Screen->Cursor()) { Screen->SetCursor(c); }
  ~TCursorGuard() { Screen->SetCursor(m_old); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

 private:
  TCursor m_old;
};

}  // namespace platform::vcl
