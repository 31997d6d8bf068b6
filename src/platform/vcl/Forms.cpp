// Forms.cpp - form life, focus, the modal loop, key dispatch, the
// application object (exception hook, message queue, timer clock) and the
// screen.
//
// Invariants:
//   1. A form's active control is nullptr or a windowed control on it.
//   2. While a form is not showing, SetActiveControl only records.
//   3. The modal loop runs while ModalResult is 0; each turn is one driver
//      step, then the message queue, then the closing if a result was set.
//   4. A form released while modal stays until its loop has ended.
//   5. A control whose exit sets the focus back on itself keeps the focus;
//      an exit that throws keeps it too, and the error propagates.
//   6. Containers below the form take part in a move of the focus from one
//      control to another: after the old control's exit, the containers it
//      leaves (innermost first) get OnExit; before the new control's enter,
//      the containers it comes into (outermost first) get OnEnter; a
//      container's enter that moves the focus itself ends the move. The
//      first focus at show enters all of its containers; a forced exit (to
//      none) and the return from none leave the containers alone.
#include "platform/vcl/Forms.h"

#include "platform/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <poll.h>

#include <algorithm>
#include <cassert>
#include <vector>

namespace platform::vcl {

namespace {
// Climbs the Parent chain from c, so a container counts as containing itself. A null c gives
// false, which lets enterContainers treat a null old control as lying outside each container.
bool containsControl(const TWinControl* container, const TControl* c) {
  for (; c; c = c->Parent())
    if (c == container) return true;
  return false;
}

/// The containers of c below form, innermost first.
std::vector<TWinControl*> containers(const TCustomForm* form, const TControl* c) {
  std::vector<TWinControl*> r;
  // The form itself is left out. For an edit on a panel inside a group box on the form, the result
  // is panel, then group box; a null c or a control directly on the form gives an empty list.
  for (TWinControl* p = c ? c->Parent() : nullptr; p && p != form; p = p->Parent()) r.push_back(p);
  return r;
}

// A form that is not in the list is ignored, so callers need not check first.
void eraseForm(std::vector<TCustomForm*>& v, TCustomForm* f) {
  auto it = std::find(v.begin(), v.end(), f);
  if (it != v.end()) v.erase(it);
}

// Existing forms (creation order) and shown forms (activation order, active last).
struct ScreenState {
  std::vector<TCustomForm*> forms;
  std::vector<TCustomForm*> shown;
};
// Created on first use, freed by FinalizaAplicacao.
ScreenState*& screenSlot() {
  static ScreenState* s = nullptr;
  return s;
}
ScreenState& screenState() {
  // Bound by reference so that the new state is stored in the slot itself, not in a local copy.
  ScreenState*& s = screenSlot();
  if (!s) s = new ScreenState;
  return *s;
}
/// Forgets a freed form without bringing the list back after finalisation.
void forgetForm(TCustomForm* f) {
  if (ScreenState* s = screenSlot()) {
    eraseForm(s->forms, f);
    eraseForm(s->shown, f);
  }
}
}  // namespace

/// Fires an event whose failure goes to the application's handler, as
/// message-driven events do (driver errors still escape).
static void fireHandled(const TNotifyEvent& ev, TObject* sender) {
  if (!ev) return;
  try {
    ev(sender);
  } catch (const EModalDriverError&) {
    throw;
  } catch (...) {
    // Has to be called from inside the catch block, because HandleException rethrows the exception
    // in flight to find out its type.
    Application->HandleException(sender);
  }
}

struct TCustomForm::Impl {
  TWinControl* active = nullptr;
  // Set only while this control's DoExit runs. It lets a nested SetActiveControl skip a second
  // exit and notice when the control asks for the focus back.
  TWinControl* exitingFrom = nullptr;
  bool refocused = false;
  unsigned enters = 0;  ///< enters run so far: a container's enter may have moved the focus
  int modalResult = 0;
  bool modal = false;
  bool created = false;
  // Keeps repeated Release calls from queuing more than one release.
  bool releasePosted = false;
};

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner), d(std::make_unique<Impl>()) {
  // Forms start hidden; ShowModal refuses one that is already visible.
  SetVisible(false);
  screenState().forms.push_back(this);
}

TCustomForm::~TCustomForm() {
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
  while (ControlCount() > 0) Controls(ControlCount() - 1)->Free();
  forgetForm(this);
  // The application must not keep a pointer to a freed main form. Application is null once
  // FinalizaAplicacao has run, hence the first test.
  if (Application && Application->MainForm == this) Application->MainForm = nullptr;
}

// The flag is set before the event, so a repeated or nested call cannot fire OnCreate twice. An
// ordinary failure in OnCreate is handled by the application and the form still counts as created.
void TCustomForm::AfterConstruction() {
  if (d->created) return;
  d->created = true;
  fireHandled(OnCreate, this);
}

// The form leaves the shown list before OnDestroy fires, so a handler no longer finds it as the
// active form. The driver is told only about a form still visible, since Hide has already reported
// the others. Using the slot directly avoids recreating the state after finalisation.
void TCustomForm::BeforeDestruction() {
  if (ScreenState* s = screenSlot()) eraseForm(s->shown, this);
  if (Visible()) ModalDriver().FormHidden(*this);
  fireHandled(OnDestroy, this);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // DispatchShortCut follows Menu on key presses, so the pointer must not outlive the menu.
  if (operation == TOperation::opRemove && component == Menu) Menu = nullptr;
}

// Drops both pointers to a control without running its exit. SetActiveControl compares exitingFrom
// with the old control again after DoExit because this can happen in between.
void TCustomForm::forgetControl(TWinControl* c) {
  if (d->active == c) d->active = nullptr;
  if (d->exitingFrom == c) d->exitingFrom = nullptr;
}

TWinControl* TCustomForm::ActiveControl() const { return d->active; }

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == d->active) {
    // The control being left takes the focus back: it keeps it (invariant 5).
    if (control && control == d->exitingFrom) d->refocused = true;
    return;
  }
  // No events run for a form that is not showing; activate fires the enters for the recorded
  // control when the form is first shown.
  if (!Showing()) {
    d->active = control;
    return;
  }
  TWinControl* old = d->active;
  // Suppose A is being left for B and A's exit handler focuses C. The nested call finds
  // exitingFrom equal to A, skips a second exit and makes C active. The outer call then sees that
  // the active control is no longer A and returns, so B never gets the focus.
  if (old && d->exitingFrom != old) {
    d->exitingFrom = old;
    d->refocused = false;
    try {
      old->DoExit();
    } catch (...) {
      // The active control has not changed yet, so the old one keeps the focus. Clearing the mark
      // lets the next attempt to leave it run its exit again.
      if (d->exitingFrom == old) d->exitingFrom = nullptr;
      throw;
    }
    // Read before the flag is reset below, since it is the only trace of an exit handler that
    // focused its own control again.
    const bool keep = d->refocused;
    if (d->exitingFrom == old) d->exitingFrom = nullptr;
    d->refocused = false;
    // The exit handler moved the focus elsewhere, or back to itself: that stands.
    if (d->active != old || keep) return;
    // Only containers that do not also hold the new control are left. Moving from an edit on panel
    // 1 to one on panel 2, both in the same group box, exits panel 1 but not the group box.
    if (control)
      for (TWinControl* p : containers(this, old))
        if (!containsControl(p, control)) p->DoExit();
  }
  // Assigned before the enter events, so their handlers already see the new control as active and
  // may move the focus on.
  d->active = control;
  if (!control) return;
  if (old && !enterContainers(control, old)) return;
  // Counted before DoEnter so that an enterContainers call further up the stack can tell that
  // another move took place.
  ++d->enters;
  control->DoEnter();
}

// Returns true only if the focus is still where the caller put it. Comparing the active control
// alone would miss a container handler that moved the focus away and back again; the nested moves
// raise the counter, so the caller does not enter the control a second time.
bool TCustomForm::enterContainers(TWinControl* control, const TWinControl* old) {
  const unsigned before = ++d->enters;
  const std::vector<TWinControl*> entered = containers(this, control);
  for (auto p = entered.rbegin(); p != entered.rend(); ++p)
    if (!containsControl(*p, old)) (*p)->DoEnter();
  return d->enters == before && d->active == control;
}

int TCustomForm::ModalResult() const { return d->modalResult; }
void TCustomForm::SetModalResult(int result) { d->modalResult = result; }
bool TCustomForm::Modal() const { return d->modal; }

bool TCustomForm::Active() const {
  auto& shown = screenState().shown;
  return !shown.empty() && shown.back() == this;
}

bool TCustomForm::CanFocus() const { return Showing() && Enabled(); }

// Moves the form to the end of the shown list before firing events, so handlers already see it as
// active. A form that is already last returns early with no events. `first` is true only when Show
// has just made the form visible.
void TCustomForm::activate(bool first) {
  auto& shown = screenState().shown;
  TCustomForm* previous = shown.empty() ? nullptr : shown.back();
  if (previous == this) return;
  eraseForm(shown, this);
  shown.push_back(this);
  if (previous) fireHandled(previous->OnDeactivate, previous);
  // Either event handler may have hidden this form or activated another, so both conditions are
  // tested again before any control is entered.
  fireHandled(OnActivate, this);
  // Coming back to a form gives its control the focus again without OnEnter.
  if (!first || !Showing() || !Active()) return;
  // The recorded control may have become unable to take the focus since it was set; the first
  // suitable control found on the form replaces it. The assignment is direct, so no exit runs for
  // the one replaced.
  if (!d->active || !d->active->CanFocus()) d->active = FindNextControl(nullptr, true, true);
  if (!d->active || !enterContainers(d->active, nullptr)) return;
  ++d->enters;
  d->active->DoEnter();
}

// An already visible form is only brought to the front, without OnShow. Otherwise OnShow is called
// directly, not through fireHandled: its failure hides the form again and reaches the caller.
void TCustomForm::Show() {
  if (Visible()) {
    activate(false);
    return;
  }
  SetVisible(true);
  try {
    if (OnShow) OnShow(this);
  } catch (...) {
    SetVisible(false);
    throw;
  }
  // OnShow may itself have hidden the form, in which case it must not be activated.
  if (Visible()) activate(true);
}

void TCustomForm::Hide() {
  if (!Visible()) return;
  SetVisible(false);
  // Has to be read before the form leaves the list, because Active looks at the last entry.
  const bool wasActive = Active();
  eraseForm(screenState().shown, this);
  ModalDriver().FormHidden(*this);
  if (OnHide) OnHide(this);
  auto& shown = screenState().shown;
  if (wasActive && !shown.empty()) {
    // The form below becomes active again.
    TCustomForm* below = shown.back();
    // activate returns at once for the form that is already last, so the one below is taken off
    // first; activate then puts it back and fires its OnActivate.
    shown.pop_back();
    below->activate(false);
  }
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::doClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

// Decides whether a modal result that was set may end the loop. A refused CloseQuery and an
// OnClose answering caNone both put the result back to 0, which keeps ShowModal turning. For the
// other actions the result stands and ShowModal does the hiding.
void TCustomForm::closeModal() {
  try {
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
      action = TCloseAction::caHide;
      doClose(action);
    }
    switch (action) {
      case TCloseAction::caNone: d->modalResult = 0; break;
      case TCloseAction::caFree: Release(); break;
      case TCloseAction::caHide: break;
      case TCloseAction::caMinimize: break;
    }
  } catch (const EModalDriverError&) {
    throw;
  } catch (...) {
    // A failing close handler counts as a refusal: the form stays open and the error is reported.
    d->modalResult = 0;
    Application->HandleException(this);
  }
}

int TCustomForm::ShowModal() {
  if (Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  // A local copy on the stack, so it can still be asked after the form, and with it `d`, is gone.
  const std::weak_ptr<void> alive = AliveToken();
  d->modal = true;
  // A result left from an earlier showing would otherwise end the loop before its first turn.
  d->modalResult = 0;
  // Cleans up when an exception leaves the loop. On the normal path the form is already non-modal
  // and hidden, so it finds nothing to do; if the form was freed it touches nothing.
  struct Unwind {
    TCustomForm* f;
    std::weak_ptr<void> alive;
    ~Unwind() {
      if (alive.expired()) return;
      f->d->modal = false;
      if (f->Visible()) f->Hide();
    }
  } unwind{this, alive};
  Show();
  while (d->modalResult == 0) {
    // Termination skips closeModal, so neither CloseQuery nor OnClose can hold the form open.
    if (Application->Terminated) {
      d->modalResult = mrCancel;
      break;
    }
    bool acted = false;
    try {
      acted = ModalDriver().Step(*this);
    } catch (const EModalDriverError&) {
      throw;
    } catch (...) {
      // A failed action was still an action, so it must not lead to the "no user action left"
      // error below.
      acted = true;
      Application->HandleException(this);
    }
    if (alive.expired()) return mrCancel;
    // Runs before the check for a missing action, because queued work can still finish the form: a
    // PostClose calls Close, which sets mrCancel.
    Application->ProcessMessages();
    if (d->modalResult == 0 && !acted)
      throw EModalDriverError("no user action left while the modal form " +
                              (Name().empty() ? std::string(ClassName()) : Name()) +
                              " is open");
    if (d->modalResult != 0) closeModal();
  }
  const int result = d->modalResult;
  // Cleared before hiding, so a Close or a queued release from here on treats the form as an
  // ordinary one.
  d->modal = false;
  Hide();
  // Recorded after the form has closed, so dialogs answered while it was open come before it in
  // the transcript.
  RecordTranscript({DialogKind::ShowModal, Caption(),
                    Name().empty() ? std::string(ClassName()) : Name(), result,
                    ModalResultName(result)});
  return result;
}

// For a modal form this only sets the result; the loop in ShowModal then asks CloseQuery and
// OnClose through closeModal. Other forms are asked here, and hiding is the action unless OnClose
// picks another.
void TCustomForm::Close() {
  if (d->modal) {
    d->modalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  doClose(action);
  switch (action) {
    case TCloseAction::caNone: return;
    case TCloseAction::caHide: Hide(); return;
    case TCloseAction::caMinimize: WindowState = TWindowState::wsMinimized; return;
    case TCloseAction::caFree: Release(); return;
  }
}

// Puts the freeing off to the message queue, so a handler of the form can call it and still finish
// running on a live object.
void TCustomForm::Release() {
  if (d->releasePosted) return;
  d->releasePosted = true;
  Application->Post(this, [this] {
    if (d->modal) {
      // Freed once its modal loop has ended (invariant 4).
      d->releasePosted = false;
      Release();
      return;
    }
    Free();
  });
}

void TCustomForm::PostClose() {
  Application->Post(this, [this] { Close(); });
}

// Returns 0 for keys that type nothing, and DispatchKey then sends no character.
static char charForKey(WORD key, TShiftState shift) {
  if (shift & ssAlt) return 0;
  if (shift & ssCtrl) {
    // Control characters 1 to 26: Ctrl+C is 67 - 65 + 1 = 3.
    if (key >= 'A' && key <= 'Z') return char(key - 'A' + 1);
    return 0;
  }
  switch (key) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return '\x1b';
    case VK_BACK: return '\b';
    case VK_SPACE: return ' ';
    case VK_TAB: return '\t';
    default: break;
  }
  if (key >= 'A' && key <= 'Z') return (shift & ssShift) ? char(key) : char(key - 'A' + 'a');
  if (key >= '0' && key <= '9') return char(key);
  return 0;
}

// Searches depth first in control order, so a button inside an earlier container wins over a later
// sibling. Buttons that cannot take the focus are passed over.
static TButton* findButton(TWinControl* root, bool wantDefault) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if ((wantDefault ? b->Default : b->Cancel) && b->CanFocus()) return b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TButton* b = findButton(w, wantDefault)) return b;
  }
  return nullptr;
}

// The nearest popup menu wins: the search climbs from the active control, or from the form when
// there is none, and the form's main menu comes last. A shortcut of 0 matches nothing.
bool TCustomForm::DispatchShortCut(TShortCut sc) {
  if (!sc) return false;
  for (TControl* c = d->active ? static_cast<TControl*>(d->active) : this; c; c = c->Parent())
    if (TPopupMenu* m = c->PopupMenu(); m && m->IsShortCut(sc)) return true;
  return Menu && Menu->IsShortCut(sc);
}

// Tries shortcuts first, then Tab navigation, then Enter and Escape as button presses, and only
// then the key events. Handlers may free the form, so the token is checked before members are used
// again.
void TCustomForm::DispatchKey(WORD key, TShiftState shift) {
  const std::weak_ptr<void> alive = AliveToken();
  TWinControl* ctl = d->active;
  if (DispatchShortCut(ShortCut(key, shift))) return;
  if (key == VK_TAB && !(shift & (ssCtrl | ssAlt)) && !(ctl && ctl->WantsKey(VK_TAB))) {
    SelectNext(ctl, !(shift & ssShift), true);
    return;
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && shift == ssNone && !(ctl && ctl->WantsKey(key))) {
    // Enter presses the focused button even when another one is the default.
    if (key == VK_RETURN)
      if (auto* focusedButton = dynamic_cast<TButton*>(ctl)) {
        focusedButton->Click();
        return;
      }
    if (TButton* b = findButton(this, key == VK_RETURN)) {
      b->Click();
      return;
    }
  }
  // Handlers may change the key; setting it to 0 swallows it, and the character sent at the end is
  // worked out from the changed key.
  WORD k = key;
  if (!ctl || KeyPreview) TWinControl::KeyDown(k, shift);
  if (alive.expired()) return;
  // Read again because the form's own KeyDown handler may have moved the focus.
  ctl = d->active;
  if (k && ctl) ctl->KeyDown(k, shift);
  if (!k || alive.expired()) return;
  // Default handling is skipped when the handler moved the focus, so the key does not act on a
  // control that was just left.
  if (ctl && ctl == d->active) {
    ctl->DefaultKeyDown(k, shift);
    if (alive.expired()) return;
  }
  if (char c = charForKey(k, shift)) DispatchChar(c);
}

void TCustomForm::DispatchChar(char c) {
  const std::weak_ptr<void> alive = AliveToken();
  char k = c;
  // The form sees the character first when KeyPreview is on or nothing has the focus, and may
  // replace it or set it to 0 to stop it.
  if (!d->active || KeyPreview) TWinControl::KeyPress(k);
  if (!k || alive.expired()) return;
  TWinControl* ctl = d->active;
  if (!ctl) return;
  ctl->KeyPress(k);
  if (k && !alive.expired() && ctl == d->active) ctl->DefaultKeyPress(k);
}

// ---- TDataModule --------------------------------------------------------------

void TDataModule::AfterConstruction() {
  if (m_created) return;
  m_created = true;
  fireHandled(OnCreate, this);
}

void TDataModule::BeforeDestruction() { fireHandled(OnDestroy, this); }

// ---- TApplication ------------------------------------------------------------

namespace {
struct Posted {
  // Needed because an empty weak_ptr also reports itself expired; without the flag, work posted
  // without a target would be dropped.
  bool hasTarget;
  std::weak_ptr<void> alive;
  std::function<void()> work;
};
}  // namespace

struct TApplication::Impl {
  // Watches are told apart by id, not descriptor, so the same descriptor can be watched more than
  // once.
  struct Vigia {
    int id, fd;
    std::function<void()> pronto;
  };
  std::vector<Vigia> vigias;
  int proximaVigia = 1;
  std::vector<Posted> queue;
  std::vector<TTimer*> timers;
  long long clock = 0;
};

TApplication::TApplication() : TComponent(nullptr), d(std::make_unique<Impl>()) {
  SetName("Application");
}

TApplication::~TApplication() = default;

// Sorts the exception in flight by rethrowing it, and does nothing when there is none. Driver
// errors pass through, EAbort ends silently, and other standard exceptions go to OnException or,
// without one, to a message box.
void TApplication::HandleException(TObject* sender) {
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (const EModalDriverError&) {
    throw;
  } catch (const platform::EAbort&) {
    return;
  } catch (const std::exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    try {
      OnException(sender, e);
    } catch (const EModalDriverError&) {
      throw;
    } catch (const platform::EAbort&) {
    } catch (const std::exception& inner) {
      // The handler itself failed: its error is shown plainly, nothing escapes.
      ShowException(inner);
    }
  } catch (...) {
    ShowException(platform::Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& e) {
  MessageBox(e.what(), Title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  DialogRequest r;
  r.kind = DialogKind::MessageBox;
  r.caption = std::string(caption);
  r.text = std::string(text);
  r.flags = flags;
  // The low four bits choose the buttons and the next four the icon: MB_YESNO | MB_ICONQUESTION is
  // 0x24, giving 4 for Yes/No and 0x20 for a confirmation. Other bits reach the driver only in
  // `flags`.
  switch (flags & 0x0F) {
    case MB_OKCANCEL: r.buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: r.buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: r.buttons = mbYesNoCancel; break;
    case MB_YESNO: r.buttons = mbYesNo; break;
    case MB_RETRYCANCEL: r.buttons = mbRetry | mbCancel; break;
    default: r.buttons = mbOK; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: r.type = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: r.type = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: r.type = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: r.type = TMsgDlgType::mtInformation; break;
    default: r.type = TMsgDlgType::mtCustom; break;
  }
  DialogAnswer a = ModalDriver().Answer(r);
  RecordTranscript(
      {r.kind, r.caption, r.text, a.result, ModalResultName(a.result), r.type, r.buttons});
  return a.result;
}

void TApplication::Post(TComponent* target, std::function<void()> work) {
  Posted p{target != nullptr, target ? target->AliveToken() : std::weak_ptr<void>(),
           std::move(work)};
  d->queue.push_back(std::move(p));
}

void TApplication::ProcessMessages() {
  ServeDescriptors(0);
  // Work queued while running (a release put back while its form is modal)
  // waits for the next call, so that this call always ends.
  std::vector<Posted> batch;
  batch.swap(d->queue);
  for (Posted& p : batch) {
    // Checked just before each item runs, so work for a target freed by an earlier item of the
    // same batch is dropped.
    if (p.hasTarget && p.alive.expired()) continue;
    p.work();
  }
}

int TApplication::WatchDescriptor(int fd, std::function<void()> ready) {
  const int id = d->proximaVigia++;
  d->vigias.push_back({id, fd, std::move(ready)});
  return id;
}

void TApplication::UnwatchDescriptor(int id) {
  d->vigias.erase(std::remove_if(d->vigias.begin(), d->vigias.end(), [id](const auto& v) { return v.id == id; }),
                  d->vigias.end());
}

std::vector<int> TApplication::WatchedDescriptors() const {
  std::vector<int> r;
  for (const auto& v : d->vigias) r.push_back(v.fd);
  return r;
}

// Polls a snapshot of the watches, because handlers may add or remove some during the loop.
// Returns true if at least one handler was run, even if it failed; with no watches it returns at
// once, whatever the timeout.
bool TApplication::ServeDescriptors(int timeoutMs) {
  if (d->vigias.empty()) return false;
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& v : d->vigias) {
    fds.push_back({v.fd, POLLIN, 0});
    ids.push_back(v.id);
  }
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  bool serviu = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // poll reports hang-ups and errors without being asked for them; the handler is woken for
    // those too.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // a handler may have removed its own watch or another's
    auto it = std::find_if(d->vigias.begin(), d->vigias.end(), [&](const auto& v) { return v.id == ids[i]; });
    if (it == d->vigias.end()) continue;
    // Copied because the handler may remove its own watch, which would destroy the stored function
    // while it runs.
    const std::function<void()> pronto = it->pronto;
    serviu = true;
    try {
      pronto();
    } catch (...) {
      HandleException(this);
    }
  }
  return serviu;
}

long long TApplication::TimerClock() const { return d->clock; }

void TApplication::registerTimer(TTimer* t) { d->timers.push_back(t); }

void TApplication::unregisterTimer(TTimer* t) {
  auto it = std::find(d->timers.begin(), d->timers.end(), t);
  if (it != d->timers.end()) d->timers.erase(it);
}

// Steps from tick to tick in time order. With intervals of 300 and 1000 started at 0, advancing by
// 1000 fires at 300, 600, 900 and 1000. The next timer is chosen afresh each turn, so handlers may
// stop, restart or free timers. A negative `ms` counts as 0.
void TApplication::AdvanceTime(long long ms) {
  ServeDescriptors(0);
  const long long target = d->clock + (ms > 0 ? ms : 0);
  for (;;) {
    TTimer* next = nullptr;
    for (TTimer* t : d->timers)
      if (t->Enabled() && t->Interval() > 0 && t->m_due <= target && (!next || t->m_due < next->m_due))
        next = t;
    if (!next) break;
    d->clock = std::max(d->clock, next->m_due);
    // Done before the handler, so a restart made by the handler stands and the timer is not
    // touched after it may have been freed. Adding to the due time, not the clock, keeps the ticks
    // evenly spaced.
    next->m_due += next->Interval();
    if (!next->OnTimer) continue;
    fireHandled(next->OnTimer, next);
    ProcessMessages();
  }
  d->clock = target;
}

// Milliseconds left until the earliest tick, 0 if it is overdue and -1 if no timer can fire. A
// tick due at 1000 with the clock at 400 gives 600.
long long TApplication::NextTimerDue() const {
  long long due = -1;
  for (const TTimer* t : d->timers)
    if (t->Enabled() && t->Interval() > 0 && (due < 0 || t->m_due < due)) due = t->m_due;
  return due < 0 ? -1 : std::max(0LL, due - d->clock);
}

// ---- TScreen -------------------------------------------------------------------

void TCustomForm::WindowMoved(int left, int top) {
  SetLeft(left);
  SetTop(top);
  if (OnMove) OnMove(this);
}

// A refusal from OnCanResize leaves the size untouched and fires no OnResize.
bool TCustomForm::ResizeWindow(int width, int height) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, width, height, resize);
  if (!resize) return false;
  SetWidth(width);
  SetHeight(height);
  if (OnResize) OnResize(this);
  return true;
}

void TScreen::SetCursor(TCursor c) {
  if (c == m_cursor) return;
  m_cursor = c;
  ModalDriver().CursorChanged(c);
}

TCustomForm* TScreen::ActiveForm() const {
  auto& shown = screenState().shown;
  return shown.empty() ? nullptr : shown.back();
}

TWinControl* TScreen::ActiveControl() const {
  TCustomForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}

// Counts hidden forms as well as shown ones.
int TScreen::FormCount() const { return int(screenState().forms.size()); }

TCustomForm* TScreen::Forms(int index) const {
  assert(index >= 0 && index < FormCount() && "form index out of range");
  return screenState().forms[std::size_t(index)];
}

TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

// Application stays set while its components are freed, because forms and timers use it as they
// go. The dialogs go last, since a form being destroyed may still call the modal driver.
void FinalizaAplicacao() {
  if (TApplication* app = Application) {
    app->OnException = nullptr;
    while (app->ComponentCount() > 0) app->Components(app->ComponentCount() - 1)->Free();
    app->Free();
    Application = nullptr;
  }
  delete Screen;
  Screen = nullptr;
  delete screenSlot();
  screenSlot() = nullptr;
  FinalizaDialogos();
}

// ---- TTimer ---------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  if (Application) Application->registerTimer(this);
  restart();
}

TTimer::~TTimer() {
  if (Application) Application->unregisterTimer(this);
}

// The count runs from the current clock: at clock 500 with an interval of 1000 the next tick is at
// 1500.
void TTimer::restart() { m_due = (Application ? Application->TimerClock() : 0) + m_interval; }

// Enabling a timer that is already running does not restart its count.
void TTimer::SetEnabled(bool on) {
  if (on && !m_enabled) {
    m_enabled = true;
    restart();
    return;
  }
  m_enabled = on;
}

// Negative values become 0. The timer then stays enabled, but AdvanceTime and NextTimerDue pass
// over it.
void TTimer::SetInterval(int ms) {
  m_interval = ms < 0 ? 0 : ms;
  restart();
}

}  // namespace platform::vcl
