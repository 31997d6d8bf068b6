// ConsoleRenderer.h - a form drawn as text, and a driver that reads commands.
//
// RenderForm draws the visible controls of a form, one per line and indented
// by nesting, children ordered by position: captions, values, the focused
// control (">"), disabled ones ("(off)"), a combo's items with the chosen one
// in brackets, a radio group's and a list's items with the chosen ones
// marked, the active tab's page, and the current page of each grid with its
// current row (">"), selected rows ("*") and tick cells ("[x]"), a focused
// data grid's selected column with its title in brackets, a banded view's
// captions in a row above its titles, each over its band's columns, a
// vertical grid's shown rows as "caption: value" lines. TConsoleDriver
// installs itself as the modal driver: in every modal
// loop it draws the form and runs one command line; dialogs are drawn and
// answered by the next line. Commands:
//
//   click NAME | dblclick NAME | focus NAME | type NAME TEXT | key KEY
//   select NAME INDEX | tab SHEET | wait MS | show | # comment
//   answers: yes | no | ok | cancel | abort | retry | ignore | text VALUE
//
// A command a person could not perform prints "! reason" and the loop goes on.
#pragma once

#include "platform/vcl/Dialogs.h"

#include <iosfwd>
#include <string>

namespace platform::vcl {

class TCustomForm;

/// The form as text (lines end with '\n').
std::string RenderForm(const TCustomForm& form);
/// A dialog request as text.
std::string RenderDialog(const DialogRequest& request);

class TConsoleDriver : public TModalDriver {
 public:
  /// Installs itself; the destructor puts the previous driver back.
  TConsoleDriver(std::istream& in, std::ostream& out);
  ~TConsoleDriver() override;
  TConsoleDriver(const TConsoleDriver&) = delete;
  TConsoleDriver& operator=(const TConsoleDriver&) = delete;

  /// Echo each command read (for scripts and golden files).
  bool Echo = true;

  bool Step(TCustomForm& form) override;
  DialogAnswer Answer(const DialogRequest& request) override;

 private:
  bool nextLine(std::string& line);
  std::istream& m_in;
  std::ostream& m_out;
  TModalDriver* m_previous = nullptr;
};

}  // namespace platform::vcl
