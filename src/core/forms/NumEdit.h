// NumEdit.h - the library's numeric edit control.
//
// TNumEdit keeps its number as text while focused and shapes the keys so
// that the text always reads as a number with at most Decimals digits
// after the decimal separator of the format settings:
//   - "," and "." become the decimal separator; only digits, the
//     separator, "-", backspace and Ctrl+C/V/X are taken, and nothing may
//     be typed before the minus sign of a negative number;
//   - "-" turns the sign (a zero keeps none) unless the whole text is
//     selected, which it then replaces;
//   - the separator typed again jumps behind the one there; typed where
//     more than Decimals digits would follow it, it cuts the text first;
//   - past the separator with Decimals digits already there, a key takes
//     the place of the last digit, or beeps at the end of the text.
// Unfocused it shows the value with Decimals digits and, with
// ShowSeparator, thousands separators (grey when disabled). Leaving it
// with a value outside MinValue..MaxValue (both 0: no range) calls
// OnOutOfRange, or beeps, selects the text and keeps the focus.
//
// Headless: the shown text is DisplayText; the window style bits, the
// margins and the text origin a graphical renderer needs are the pure
// functions at the end.
#pragma once

#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>

namespace core {

class TNumEdit : public platform::vcl::TCustomEdit {
 public:
  explicit TNumEdit(platform::vcl::TComponent* AOwner = nullptr);
  ~TNumEdit() override;
  VCL_CLASS(TNumEdit, TCustomEdit)

  platform::vcl::TAlignment Alignment() const { return TCustomEdit::Alignment(); }
  /// When changed, the window is made again (EditStyle) and a focused text selected whole.
  void SetAlignment(platform::vcl::TAlignment a);
  std::uint8_t Decimals() const { return m_decimals; }
  /// Rewrites the text from the value with the new number of digits.
  void SetDecimals(std::uint8_t d);
  bool ShowSeparator() const { return m_showSeparator; }
  void SetShowSeparator(bool on) { m_showSeparator = on; }
  /// Both 0: no range check.
  long double MaxValue = 0;
  long double MinValue = 0;
  /// The text read as a number: its digits and its first decimal
  /// separator, negative when it starts with "-"; 0 for the control's Name.
  long double Value() const;
  /// The text becomes the value with Decimals digits, no thousands
  /// separators (the Name at design time for 0); a focused text is selected whole.
  void SetValue(long double v);
  platform::vcl::TNotifyEvent OnOutOfRange;

  /// Design time: a zero value shows the control's Name.
  bool Designing() const { return m_designing; }
  void SetDesigning(bool on);

  /// What the control paints when not focused.
  std::string DisplayText() const override;
  /// The colour it paints that text in: grey when disabled.
  platform::vcl::TColor TextColor() const;

  void KeyPress(char& Key) override;
  /// The text from the value, the inherited enter, the text selected whole.
  void DoEnter() override;
  /// The range check; out of range the exit is refused (see above).
  void DoExit() override;

 private:
  std::string fixedText(long double v) const;
  bool allSelected() const;
  std::uint8_t m_decimals = 2;
  bool m_showSeparator = true;
  bool m_designing = false;
};

// ---- painting, for a graphical renderer -------------------------------------

/// The edit window's style: the automatic scrolling bits (0x40, 0x80) and
/// the alignment bits cleared, then left 0, centre 1 or right 2.
std::uint32_t NumEditStyle(std::uint32_t baseStyle, platform::vcl::TAlignment a);

enum class TNumEditBorder { None, Single };
struct TNumEditMargins {
  int left = 0;
  int top = 0;
};
/// With new-style controls: left = border width (1 with Ctl3D, 2 without,
/// 0 without border) + the edit's own left margin, top = the border width.
/// Otherwise a quarter of the smaller of the system font's and the
/// control's font heights when there is a border, else 0, for both.
TNumEditMargins NumEditMargins(bool newStyleControls, TNumEditBorder border, bool ctl3D,
                               int editLeftMargin, int systemFontHeight, int fontHeight);
/// Where the text starts in the painted rectangle [left, right).
int NumEditTextLeft(platform::vcl::TAlignment a, int left, int right, int textWidth,
                    int leftMargin);
/// A one-pixel frame is drawn (and the rectangle shrunk by it) for a single
/// border without new-style controls or without Ctl3D.
bool NumEditDrawsFrame(TNumEditBorder border, bool newStyleControls, bool ctl3D);

}  // namespace core
