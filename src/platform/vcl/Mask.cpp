// Mask.cpp - parsing an edit mask, typing through it, its stored value.
//
// Texts are UTF-8 and a position holds one character; the edit text is
// handled as a vector of one-character strings.
#include "platform/vcl/Mask.h"

#include "platform/SysUtils.h"

#include <algorithm>

namespace platform::vcl {

namespace {

/// One string per UTF-8 character.
std::vector<std::string> chars(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    // Continuation bytes (10xxxxxx) stay with the byte before them, so "é9" gives two strings.
    // Starting j at i + 1 makes the loop advance even on a malformed byte.
    std::size_t j = i + 1;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool isDigit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }

bool isLetter(std::string_view c) {
  if (c.size() == 1) return (c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z');
  // Latin letters beyond ASCII (U+00C0 to U+024F, but for the signs × and ÷).
  if (c.size() != 2) return false;
  // Joins the payload bits of a two-byte sequence: "ç" is C3 A7, so (0x03 << 6) | 0x27 = 0xE7,
  // which is in range.
  const unsigned cp = ((unsigned(static_cast<unsigned char>(c[0])) & 0x1F) << 6) |
                      (unsigned(static_cast<unsigned char>(c[1])) & 0x3F);
  return cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7;
}

}  // namespace

TEditMask::TEditMask(std::string_view editMask) {
  // Sections: a ';' inside the mask is escaped as "\;".
  std::size_t end = 0;
  while (end < editMask.size() && editMask[end] != ';') end += editMask[end] == '\\' ? 2 : 1;
  // The scan steps two characters at a backslash, so a mask ending in a lone one leaves end past
  // the size.
  end = std::min(end, editMask.size());
  const std::string_view mask = editMask.substr(0, end);
  if (end < editMask.size()) {
    const std::string_view rest = editMask.substr(end + 1);
    const std::size_t semi = rest.find(';');
    // Without a second ';' semi is npos and the whole rest is taken as the save section.
    const std::string_view save = rest.substr(0, semi);
    m_saveLiterals = !(save.size() == 1 && save[0] == '0');
    // Just the first character of the third section counts; an empty section keeps the default
    // blank.
    if (semi != std::string_view::npos && semi + 1 < rest.size())
      m_blank = chars(rest.substr(semi + 1)).front();
  }
  const auto& fs = platform::FormatSettings();
  Case current = Case::AsTyped;
  const std::vector<std::string> m = chars(mask);
  for (std::size_t i = 0; i < m.size(); ++i) {
    const std::string& c = m[i];
    // Both lambdas capture current by reference, so each position records the case in force when
    // it is added.
    const auto literal = [&](std::string s) { m_pos.push_back({Kind::Literal, false, current, std::move(s)}); };
    const auto input = [&](Kind k, bool required) { m_pos.push_back({k, required, current, {}}); };
    if (c.size() != 1) {
      literal(c);
      continue;
    }
    switch (c[0]) {
      case '\\':
        if (i + 1 < m.size()) literal(m[++i]);
        break;
      case '>': current = Case::Upper; break;
      case '<':
        // "<>" is consumed as a pair; otherwise its '>' would be read next and switch to upper
        // case.
        if (i + 1 < m.size() && m[i + 1] == ">") {
          current = Case::AsTyped;
          ++i;
        } else {
          current = Case::Lower;
        }
        break;
      // Takes no position, and applies to the whole mask wherever it stands.
      case '!': m_leadingBlanks = true; break;
      case '0': input(Kind::Digit, true); break;
      case '9': input(Kind::Digit, false); break;
      case 'L': input(Kind::Letter, true); break;
      case 'l': input(Kind::Letter, false); break;
      case 'A': input(Kind::AlphaNum, true); break;
      case 'a': input(Kind::AlphaNum, false); break;
      case 'C': input(Kind::Any, true); break;
      case 'c': input(Kind::Any, false); break;
      case '#': input(Kind::DigitSign, false); break;
      // The separator is copied here, so a later change of the format settings does not reach an
      // existing mask.
      case ':': literal(std::string(1, fs.TimeSeparator)); break;
      case '/': literal(std::string(1, fs.DateSeparator)); break;
      case '_': literal(" "); break;
      default: literal(c); break;
    }
  }
}

bool TEditMask::IsLiteral(int pos) const {
  return pos >= 0 && pos < Length() && m_pos[std::size_t(pos)].kind == Kind::Literal;
}

bool TEditMask::accepts(const Pos& p, std::string_view ch) const {
  switch (p.kind) {
    case Kind::Literal: return false;
    case Kind::Digit: return isDigit(ch);
    case Kind::Letter: return isLetter(ch);
    case Kind::AlphaNum: return isDigit(ch) || isLetter(ch);
    // Refuses control characters; the first byte of a multi-byte character is above 0x20 and
    // passes.
    case Kind::Any: return !ch.empty() && static_cast<unsigned char>(ch[0]) >= 0x20;
    case Kind::DigitSign: return isDigit(ch) || ch == "+" || ch == "-";
  }
  return false;
}

// Brings any text to exactly one cell per position: a short text is padded with blanks, a long one
// cut, and the mask's literals overwrite whatever stood in their places. The other methods index
// the result without further checks.
std::vector<std::string> TEditMask::cells(std::string_view editText) const {
  std::vector<std::string> c = chars(editText);
  c.resize(m_pos.size(), m_blank);
  for (std::size_t i = 0; i < m_pos.size(); ++i)
    if (m_pos[i].kind == Kind::Literal) c[i] = m_pos[i].literal;
  return c;
}

std::string TEditMask::join(const std::vector<std::string>& cells) {
  std::string s;
  for (const auto& c : cells) s += c;
  return s;
}

std::string TEditMask::EmptyText() const { return join(cells({})); }

std::string TEditMask::EditText(std::string_view value) const {
  std::vector<std::string> c = cells({});
  const std::vector<std::string> v = chars(value);
  // A space in the stored value leaves the cell blank, the reverse of what Value does.
  const auto put = [&](std::size_t at, const std::string& ch) {
    if (ch != " ") c[at] = ch;
  };
  // With literals stored, value and mask are walked side by side; characters at literal positions
  // are passed over, as cells has already placed the mask's own.
  if (m_saveLiterals) {
    for (std::size_t i = 0; i < m_pos.size() && i < v.size(); ++i)
      if (m_pos[i].kind != Kind::Literal) put(i, v[i]);
    return join(c);
  }
  std::vector<std::size_t> inputs;
  for (std::size_t i = 0; i < m_pos.size(); ++i)
    if (m_pos[i].kind != Kind::Literal) inputs.push_back(i);
  // With "!" the stored value lost its leading blanks: lay it from the right.
  const std::size_t skip = m_leadingBlanks && v.size() < inputs.size() ? inputs.size() - v.size() : 0;
  // For the mask "!9999;0;_" and the value "12", skip is 2 and the text is "__12"; without "!"
  // skip is 0 and it is "12__".
  for (std::size_t k = 0; k + skip < inputs.size() && k < v.size(); ++k) put(inputs[k + skip], v[k]);
  return join(c);
}

std::string TEditMask::Value(std::string_view editText) const {
  // Without this, an untyped mask that stores literals would return those literals instead of "".
  if (Empty(editText)) return {};
  const std::vector<std::string> c = cells(editText);
  std::string s;
  for (std::size_t i = 0; i < m_pos.size(); ++i) {
    if (m_pos[i].kind == Kind::Literal) {
      if (m_saveLiterals) s += c[i];
    } else {
      // An inner blank must become a space, not vanish, or the characters after it would shift
      // when EditText lays the value out again.
      s += c[i] == m_blank ? " " : c[i];
    }
  }
  return m_leadingBlanks ? platform::TrimLeft(s) : platform::TrimRight(s);
}

// Typed means different from the blank, so a typed character equal to the blank counts as missing.
// Optional positions are not looked at.
bool TEditMask::Complete(std::string_view editText) const {
  const std::vector<std::string> c = cells(editText);
  for (std::size_t i = 0; i < m_pos.size(); ++i)
    if (m_pos[i].required && c[i] == m_blank) return false;
  return true;
}

// Also true for a mask without positions, where Value would give "" for any text; check Masked
// first, as FormatMaskText does.
bool TEditMask::Empty(std::string_view editText) const {
  const std::vector<std::string> c = cells(editText);
  for (std::size_t i = 0; i < m_pos.size(); ++i)
    if (m_pos[i].kind != Kind::Literal && c[i] != m_blank) return false;
  return true;
}

// Returns -1 when no input position is left; a negative start counts as 0.
int TEditMask::nextInput(int from) const {
  for (int i = std::max(from, 0); i < Length(); ++i)
    if (m_pos[std::size_t(i)].kind != Kind::Literal) return i;
  return -1;
}

// Blanks the cells and collapses the selection to its start, but leaves s.text alone: the caller
// must join the cells back. Literals inside the selection are kept.
void TEditMask::blankSelection(std::vector<std::string>& c, TState& s) const {
  const int a = std::clamp(s.selStart, 0, Length());
  const int b = std::clamp(s.selStart + s.selLength, a, Length());
  for (int i = a; i < b; ++i)
    if (m_pos[std::size_t(i)].kind != Kind::Literal) c[std::size_t(i)] = m_blank;
  s.selStart = a;
  s.selLength = 0;
}

bool TEditMask::Type(TState& s, std::string_view ch) const {
  std::vector<std::string> c = cells(s.text);
  // Work goes on in a copy, so a refused character leaves the caller's text, caret and selection
  // as they were, even when a selection had been blanked in the copy.
  TState t = s;
  if (t.selLength > 0) blankSelection(c, t);
  const int caret = std::clamp(t.selStart, 0, Length());
  // Checked before the search for an input position: in "99-99" with the caret at 2, "-" moves it
  // to 3, while "5" goes on to fill position 3.
  if (caret < Length() && m_pos[std::size_t(caret)].kind == Kind::Literal &&
      m_pos[std::size_t(caret)].literal == ch) {
    t.selStart = caret + 1;
    t.text = join(c);
    s = t;
    return true;
  }
  const int at = nextInput(caret);
  if (at < 0) return false;
  const Pos& p = m_pos[std::size_t(at)];
  if (!accepts(p, ch)) return false;
  std::string typed(ch);
  // The case is changed after the check, so a letter is accepted in either case.
  if (p.caseOf == Case::Upper) typed = platform::AnsiUpperCase(typed);
  if (p.caseOf == Case::Lower) typed = platform::AnsiLowerCase(typed);
  c[std::size_t(at)] = typed;
  // Skips literals: in "99-99" a digit at position 1 leaves the caret at 3. After the last input
  // it rests at the end.
  const int next = nextInput(at + 1);
  t.selStart = next < 0 ? Length() : next;
  t.selLength = 0;
  t.text = join(c);
  s = t;
  return true;
}

void TEditMask::Backspace(TState& s) const {
  std::vector<std::string> c = cells(s.text);
  if (s.selLength > 0) {
    blankSelection(c, s);
  } else {
    // Steps back over literals: in "12-34" with the caret at 3, the "2" at position 1 is blanked
    // and the caret moves to 1.
    int at = std::min(s.selStart, Length()) - 1;
    while (at >= 0 && m_pos[std::size_t(at)].kind == Kind::Literal) --at;
    if (at < 0) return;
    c[std::size_t(at)] = m_blank;
    s.selStart = at;
  }
  s.text = join(c);
}

void TEditMask::Delete(TState& s) const {
  std::vector<std::string> c = cells(s.text);
  if (s.selLength > 0) {
    blankSelection(c, s);
  } else {
    // The caret stays put and nothing shifts left: in "12-34" with the caret at 2, the result is
    // "12-_4".
    const int at = nextInput(s.selStart);
    if (at < 0) return;
    c[std::size_t(at)] = m_blank;
  }
  s.text = join(c);
}

// An empty mask returns the value unchanged; "000-000;0;_" shows "123456" as "123-456".
std::string FormatMaskText(std::string_view editMask, std::string_view value) {
  const TEditMask m(editMask);
  return m.Masked() ? m.EditText(value) : std::string(value);
}

}  // namespace platform::vcl
