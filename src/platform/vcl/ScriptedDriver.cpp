// ScriptedDriver.cpp - plays a queued script of form actions and dialog replies.
#include "platform/vcl/ScriptedDriver.h"

#include "platform/vcl/Forms.h"

namespace platform::vcl {

// Unnamed forms are known by their class name.
static std::string formLabel(const TCustomForm& f) {
  return f.Name().empty() ? std::string(f.ClassName()) : f.Name();
}

// Installs itself and remembers the driver it replaces, which the destructor puts back; nested
// drivers must therefore be destroyed in reverse order.
TScriptedDriver::TScriptedDriver() { m_previous = SetModalDriver(this); }

TScriptedDriver::~TScriptedDriver() { SetModalDriver(m_previous); }

TScriptedDriver& TScriptedDriver::On(std::string form, Action action) {
  m_queue.push_back({false, std::move(form), std::move(action), {}});
  return *this;
}

TScriptedDriver& TScriptedDriver::Reply(int result, std::string expect) {
  // In a reply, the form field holds the text expected in the dialog, not a form's name.
  m_queue.push_back({true, std::move(expect), {}, {result, {}}});
  return *this;
}

TScriptedDriver& TScriptedDriver::ReplyText(std::string value, std::string expect) {
  m_queue.push_back({true, std::move(expect), {}, {mrOk, std::move(value)}});
  return *this;
}

TScriptedDriver& TScriptedDriver::ReplyFile(std::string value, int filterIndex, std::string expect) {
  m_queue.push_back({true, std::move(expect), {}, {mrOk, std::move(value), filterIndex}});
  return *this;
}

std::string TScriptedDriver::Pending() const {
  std::string out;
  for (const Entry& e : m_queue) {
    if (e.isReply) out += "reply " + ModalResultName(e.answer.result) + " to \"" + e.form + "\"\n";
    else out += "action on " + e.form + "\n";
  }
  return out;
}

void TScriptedDriver::fail(std::string message) {
  // Keeps the first failure, even if the exception is caught and others follow.
  if (m_error.empty()) m_error = message;
  throw EModalDriverError(message);
}

// False means the script has run out; an entry that does not fit the form throws through fail.
bool TScriptedDriver::Step(TCustomForm& form) {
  if (m_queue.empty()) return false;
  Entry& head = m_queue.front();
  const std::string label = formLabel(form);
  if (head.isReply)
    fail("script expects a dialog (\"" + head.form + "\") but form " + label +
         " waits for an action");
  // An action may name the form by its name or by its class.
  if (head.form != label && head.form != form.ClassName())
    fail("script expects an action on " + head.form + " but form " + label + " is modal");
  // The action is moved out and its entry removed before it runs, because it may open another
  // modal form or dialog that takes the next entry from this same queue. head must not be used
  // after the pop.
  Action action = std::move(head.action);
  m_queue.pop_front();
  action(form);
  return true;
}

DialogAnswer TScriptedDriver::Answer(const DialogRequest& r) {
  if (!m_queue.empty() && m_queue.front().isReply) {
    Entry head = std::move(m_queue.front());
    // The expected text may be any part of the dialog's text; an empty one accepts any dialog.
    if (!head.form.empty() && r.text.find(head.form) == std::string::npos)
      fail("script expects a dialog with \"" + head.form + "\" but got " + DialogKindName(r.kind) +
           ": " + r.text);
    m_queue.pop_front();
    return head.answer;
  }
  // Reached when no reply is at the front. AutoOk then answers boxes whose sole button is OK and
  // leaves the queue untouched; any other dialog is a script error.
  const bool okOnly = (r.kind == DialogKind::MessageDlg || r.kind == DialogKind::MessageBox ||
                       r.kind == DialogKind::ShowMessage) &&
                      r.buttons == mbOK;
  if (okOnly && AutoOk) return {mrOk, {}};
  fail(std::string("unexpected ") + DialogKindName(r.kind) + ": " + r.text);
}

}  // namespace platform::vcl
