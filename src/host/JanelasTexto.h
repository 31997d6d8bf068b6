// JanelasTexto.h - the host's text window system: forms drawn as text.
//
// Serves the forms of the library (which reach the host only as FormView
// data) on a terminal: each turn of a modal loop draws the form, then reads
// one command; without input (or at its end) the window is closed, so a
// form shown with no one at the terminal is drawn once and goes. A form
// that stays open after its close (a question answered as changes nothing)
// ends the session: no one is left to answer it. A command naming no
// control of the form, a hidden or a disabled one prints why ("! ...") and
// the next one is read.
//
//   click|dblclick|focus NAME   type NAME TEXT   key KEY   select NAME INDEX
//   tab SHEET   cell NAME ROW COLUMN   button NAME ROW COLUMN (a cell's "[...]")
//   title NAME COLUMN   show   close
//   dialogs: yes | no | ok | cancel | abort | retry | ignore | text VALUE
#pragma once

#include "platform/vcl/WindowDriver.h"

#include <cstdint>
#include <iosfwd>
#include <set>

namespace host {

class TJanelasTexto : public platform::vcl::TWindowSystem {
 public:
  /// in: the commands; nullptr draws each form once and closes it.
  TJanelasTexto(std::istream* in, std::ostream& out) : m_in(in), m_out(out) {}

  bool NextAction(const platform::vcl::FormView& form, platform::vcl::TRowSource& rows,
                  platform::vcl::UserAction& action) override;
  platform::vcl::DialogAnswer Dialog(const platform::vcl::DialogRequest& request) override;
  void CloseWindow(std::uint64_t) override {}
  void SetCursor(int) override {}

 private:
  bool linha(std::string& l);
  std::istream* m_in;
  std::ostream& m_out;
  std::set<std::uint64_t> m_fechados;  ///< forms sent a close after the input ended
};

/// The form as text: visible controls by nesting, toolbar buttons as "[Caption] (name)", the items
/// of combos, lists and radio groups with the chosen ones marked, the active tab's page, grids'
/// first rows with their tick cells.
std::string DesenhaFormulario(const platform::vcl::FormView& form, platform::vcl::TRowSource& rows);

}  // namespace host
