// ScriptedDriver.h - a modal driver that plays a script, for tests.
//
//   TScriptedDriver script;                 // installed while it lives
//   script.On("F_Produto", [](TCustomForm& f) { UserType(f, "DBEdit1", "12"); })
//         .On("F_Produto", [](TCustomForm& f) { UserClick(f, "B_Grava"); })
//         .Reply(mrYes, "Deseja gravar");
//
// Entries run strictly in order. A modal loop takes the next entry, which
// must be an action for that form (by Name, or by class name); a dialog
// takes the next entry, which must be a reply (whose expected text, when
// given, must occur in the dialog's text). An OK-only message without a
// queued reply is acknowledged when AutoOk is on. Anything else is a script
// error: EModalDriverError, also kept in Error() in case the program
// swallowed it.
#pragma once

#include "platform/vcl/Dialogs.h"

#include <deque>
#include <functional>
#include <string>

namespace platform::vcl {

class TScriptedDriver : public TModalDriver {
 public:
  using Action = std::function<void(TCustomForm& form)>;

  /// Installs itself; the destructor puts the previous driver back.
  TScriptedDriver();
  ~TScriptedDriver() override;
  TScriptedDriver(const TScriptedDriver&) = delete;
  TScriptedDriver& operator=(const TScriptedDriver&) = delete;

  TScriptedDriver& On(std::string form, Action action);
  /// Answers the next dialog with `result` (mrYes, mrNo, mrOk, mrCancel ...).
  TScriptedDriver& Reply(int result, std::string expect = {});
  /// Answers the next input box or file dialog with `value` and OK.
  TScriptedDriver& ReplyText(std::string value, std::string expect = {});
  /// Answers the next file dialog with `value`, the filter `filterIndex` (1 the first) chosen, and OK.
  TScriptedDriver& ReplyFile(std::string value, int filterIndex, std::string expect = {});

  bool AutoOk = true;
  /// Every entry was used.
  bool Done() const { return m_queue.empty(); }
  /// The first script error, "" when none.
  const std::string& Error() const { return m_error; }
  /// The entries left, one per line, for failure messages.
  std::string Pending() const;

  bool Step(TCustomForm& form) override;
  DialogAnswer Answer(const DialogRequest& request) override;

 private:
  struct Entry {
    bool isReply;
    std::string form;  // action: form name; reply: expected text
    Action action;
    DialogAnswer answer;
  };
  [[noreturn]] void fail(std::string message);
  std::deque<Entry> m_queue;
  std::string m_error;
  TModalDriver* m_previous = nullptr;
};

}  // namespace platform::vcl
