// Mask.h - edit masks: what may be typed where, and what is stored.
//
// An edit mask has up to three sections separated by ';': the mask, then
// "0" when its literal characters are not stored (anything else, or no
// section, stores them), then the blank character shown at positions not
// yet typed ("_" when absent or empty). In the mask:
//
//   0  a digit, required          9  a digit, optional
//   L  a letter, required         l  a letter, optional
//   A  a letter or digit, req.    a  a letter or digit, optional
//   C  any character, required    c  any character, optional
//   #  a digit, + or -, optional
//   >  what follows is upper-cased    <  lower-cased    <>  as typed
//   \  the next character is a literal
//   !  optional characters left out are leading blanks (else trailing)
//   :  the time separator         /  the date separator
//   _  a blank                    anything else: itself, a literal
//
// The edit text has one character per position: literals where the mask
// has them, typed characters, blanks elsewhere. Typing overwrites at the
// next input position at or after the caret (a literal typed at its own
// place just moves past it) and leaves the caret at the next input
// position; a character the position refuses beeps and changes nothing.
// Backspace blanks the input position before the caret and moves there;
// Delete blanks the one at or after it; a selection typed over or deleted
// is blanked first. The stored value is the edit text with blanks as
// spaces, without literals unless they are stored, trimmed at the end (at
// the start with "!"), and "" when nothing was typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

class TEditMask {
 public:
  explicit TEditMask(std::string_view editMask);

  /// False for an empty mask: the edit takes any text.
  bool Masked() const { return !m_pos.empty(); }
  bool SaveLiterals() const { return m_saveLiterals; }
  /// The blank character (UTF-8).
  const std::string& Blank() const { return m_blank; }
  /// Positions (characters of the edit text).
  int Length() const { return int(m_pos.size()); }
  bool IsLiteral(int pos) const;

  /// The edit text of nothing typed: literals and blanks.
  std::string EmptyText() const;
  /// The edit text that shows a stored value.
  std::string EditText(std::string_view value) const;
  /// The stored value of an edit text.
  std::string Value(std::string_view editText) const;
  /// Every required position is typed.
  bool Complete(std::string_view editText) const;
  /// No input position is typed.
  bool Empty(std::string_view editText) const;

  /// An edit text with its caret and selection, in characters.
  struct TState {
    std::string text;
    int selStart = 0;
    int selLength = 0;
  };
  /// A typed character (UTF-8); false when refused (nothing changed).
  bool Type(TState& s, std::string_view ch) const;
  void Backspace(TState& s) const;
  void Delete(TState& s) const;

 private:
  enum class Kind : char { Literal, Digit, Letter, AlphaNum, Any, DigitSign };
  enum class Case : char { AsTyped, Upper, Lower };
  struct Pos {
    Kind kind;
    bool required;
    Case caseOf;
    std::string literal;
  };
  bool accepts(const Pos& p, std::string_view ch) const;
  std::vector<std::string> cells(std::string_view editText) const;
  static std::string join(const std::vector<std::string>& cells);
  void blankSelection(std::vector<std::string>& c, TState& s) const;
  int nextInput(int from) const;

  std::vector<Pos> m_pos;
  bool m_saveLiterals = true;
  bool m_leadingBlanks = false;
  std::string m_blank = "_";
};

/// The platform's FormatMaskText: `value` shown through the mask, as a
/// masked edit shows the stored value (blanks as the blank character).
std::string FormatMaskText(std::string_view editMask, std::string_view value);

}  // namespace platform::vcl
