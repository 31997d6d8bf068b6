// NumEdit.cpp - the numeric edit: text and value, keys, focus, painting.
//
// Positions are in characters; the numeric text is ASCII but for the
// separators, which the format settings give as single characters.
#include "core/forms/NumEdit.h"

#include "platform/SysUtils.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>

namespace core {

using platform::vcl::TAlignment;

namespace {

char decimalSeparator() { return platform::FormatSettings().DecimalSeparator; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TNumEdit::TNumEdit(platform::vcl::TComponent* AOwner) : TCustomEdit(AOwner) {
  TCustomEdit::SetAlignment(TAlignment::taRightJustify);
  SetValue(0);
}

TNumEdit::~TNumEdit() = default;

// The mask gets one zero per decimal, "0.00" for 2, and no separator at all for 0 decimals.
std::string TNumEdit::fixedText(long double v) const {
  std::string mask = "0";
  if (m_decimals > 0) mask += "." + std::string(m_decimals, '0');
  return platform::FormatFloat(mask, v);
}

// Also true for an empty text, where both lengths are 0.
bool TNumEdit::allSelected() const { return SelStart() == 0 && SelLength() == int(Text().size()); }

long double TNumEdit::Value() const {
  const std::string& text = Text();
  // At design time the Name stands for zero, so digits in it must not be read as a number.
  if (!Name().empty() && text == Name()) return 0;
  const char ds = decimalSeparator();
  // The leading zero lets an empty text or one starting with the separator parse: "-,5" is
  // collected as "0,5" and negated at the end.
  std::string s = "0";
  bool separator = false;
  for (char c : text) {
    if (isDigit(c)) s += c;
    else if (c == ds && !separator) {
      s += c;
      separator = true;
    }
  }
  // A separator just typed has no digits behind it yet; "12," is read as "012,0".
  if (s.back() == ds) s += '0';
  double v = 0;
  if (!platform::TryStrToFloat(s, v)) v = 0;
  // A lone "-" leaves s at "0" and gives plain zero, not a negative one.
  if (s != "0" && !text.empty() && text[0] == '-') v = -v;
  return v;
}

void TNumEdit::SetValue(long double v) {
  if (m_designing && v == 0) SetText(Name());
  else SetText(fixedText(v));
  if (Focused()) SelectAll();
}

// The text is the only store of the number, so digits lost to a smaller d do not come back when it
// is raised again.
void TNumEdit::SetDecimals(std::uint8_t d) {
  const long double v = Value();
  m_decimals = d;
  SetValue(v);
}

void TNumEdit::SetAlignment(TAlignment a) {
  if (a == Alignment()) return;
  TCustomEdit::SetAlignment(a);  // the window's style follows (NumEditStyle)
  if (Focused()) SelectAll();
}

// Rewriting through SetValue swaps a zero between the Name and its digits.
void TNumEdit::SetDesigning(bool on) {
  const long double v = Value();
  m_designing = on;
  SetValue(v);
}

std::string TNumEdit::DisplayText() const {
  const long double v = Value();
  if (m_designing && v == 0) return Name();
  std::string mask = m_showSeparator ? "#,##0" : "0";
  if (m_decimals > 0) mask += "." + std::string(m_decimals, '0');
  return platform::FormatFloat(mask, v);
}

platform::vcl::TColor TNumEdit::TextColor() const {
  return Enabled() ? Font().Color : platform::vcl::clGrayText;
}

void TNumEdit::KeyPress(char& Key) {
  TCustomEdit::KeyPress(Key);  // OnKeyPress first
  // The OnKeyPress handler may have swallowed the key by setting it to 0.
  if (Key == 0) return;
  const char ds = decimalSeparator();
  const auto refuse = [&] {
    platform::vcl::Beep();
    Key = 0;
  };
  // 1. Filter.
  if (Key == ',' || Key == '.') Key = ds;
  const bool accepted = Key == 3 || Key == 8 || Key == 22 || Key == 24 || Key == ',' ||
                        Key == '-' || Key == '.' || isDigit(Key);
  if (!accepted) return refuse();
  if (Value() < 0 && SelStart() == 0 && SelLength() == 0 && Key != '-') return refuse();
  if (Key == ds && m_decimals == 0) return refuse();
  std::string text = Text();
  // 2. Sign.
  if (Key == '-') {
    // Key stays set, so the inherited edit puts the "-" in place of the selection.
    if (allSelected()) return;  // replaces the text
    const int caret = SelStart();
    const std::size_t before = text.size();
    const long double v = Value();
    if (v > 0) text = "-" + text;
    else if (v < 0) text.erase(0, 1);
    if (text.size() != before) {
      SetText(text);
      // The caret keeps its place among the digits: in "12" with the caret at 2, the sign gives
      // "-12" and caret 3. Removing the sign with the caret at 0 would give -1, hence the max.
      SetSelStart(std::max(0, caret + int(text.size()) - int(before)));
    }
    Key = 0;
    return;
  }
  // 3. Decimal separator.
  if (Key == ds && !allSelected()) {
    const std::size_t at = text.find(ds);
    if (at != std::string::npos) {
      SetSelStart(int(at) + 1);
      Key = 0;
      return;
    }
    const int caret = SelStart();
    // Key is kept and is inserted after the cut: "12345" with the caret at 1 and 2 decimals
    // becomes "123", then "1,23".
    if (caret + m_decimals < int(text.size())) {
      text.resize(std::size_t(caret + m_decimals));
      SetText(text);
      SetSelStart(caret);
    }
  }
  // 4. Decimal limit.
  const std::size_t at = text.find(ds);
  // A selection is exempt because the key replaces it. A separator being typed now is not in the
  // text yet, so it skips this step too.
  if (at != std::string::npos && SelLength() == 0) {
    const int p = int(at) + 1;  // counted from 1
    const int caret = SelStart();
    const int after = int(text.size()) - p;
    // In "1,23" p is 2 and after is 2. With the caret at 2 and 2 decimals, the 3 is dropped and a
    // typed 9 gives "1,92". At the end of the text only backspace passes.
    if (caret >= p && after >= m_decimals) {
      if (caret < int(text.size())) {
        text.pop_back();
        SetText(text);
        SetSelStart(caret);
      } else if (Key != 8) {
        refuse();
      }
    }
  }
}

void TNumEdit::DoEnter() {
  const long double v = Value();
  // Rewritten before the inherited call, so an OnEnter handler already finds the fixed text.
  SetText(fixedText(v));
  TCustomEdit::DoEnter();
  SelectAll();
}

void TNumEdit::DoExit() {
  const long double v = Value();
  if ((MinValue == 0 && MaxValue == 0) || (MinValue <= v && v <= MaxValue)) {
    // Reached only when the exit is accepted; a refused one never runs the inherited exit.
    TCustomEdit::DoExit();
    return;
  }
  if (OnOutOfRange) OnOutOfRange(this);
  else platform::vcl::Beep();
  SelectAll();
  SetFocus();  // the focus stays: the exit is refused
}

// ---- painting -------------------------------------------------------------------

std::uint32_t NumEditStyle(std::uint32_t baseStyle, TAlignment a) {
  constexpr std::uint32_t kAutoVScroll = 0x40, kAutoHScroll = 0x80, kAlignBits = 0x3;
  // The old alignment must go first: centre (1) joined to right (2) would give 3.
  std::uint32_t style = baseStyle & ~(kAutoVScroll | kAutoHScroll | kAlignBits);
  switch (a) {
    case TAlignment::taLeftJustify: break;
    case TAlignment::taCenter: style |= 1; break;
    case TAlignment::taRightJustify: style |= 2; break;
  }
  return style;
}

TNumEditMargins NumEditMargins(bool newStyleControls, TNumEditBorder border, bool ctl3D,
                               int editLeftMargin, int systemFontHeight, int fontHeight) {
  if (newStyleControls) {
    const int b = border == TNumEditBorder::None ? 0 : ctl3D ? 1 : 2;
    return {b + editLeftMargin, b};
  }
  if (border == TNumEditBorder::None) return {0, 0};
  // Integer division: heights 16 and 13 give 13 / 4 = 3.
  const int q = std::min(systemFontHeight, fontHeight) / 4;
  return {q, q};
}

int NumEditTextLeft(TAlignment a, int left, int right, int textWidth, int leftMargin) {
  switch (a) {
    // With right 100, a text 40 wide and margin 2, the text starts at 57.
    case TAlignment::taRightJustify: return right - textWidth - leftMargin - 1;
    case TAlignment::taCenter: return (left + right - textWidth) / 2;
    case TAlignment::taLeftJustify: return leftMargin;
  }
  // Reached only by a value outside the three enumerators.
  return leftMargin;
}

bool NumEditDrawsFrame(TNumEditBorder border, bool newStyleControls, bool ctl3D) {
  return border == TNumEditBorder::Single && (!newStyleControls || !ctl3D);
}

}  // namespace core
