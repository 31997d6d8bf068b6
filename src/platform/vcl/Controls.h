// Controls.h - the visual control tree.
//
// TControl: parent, Enabled, Visible, Caption/Text, Hint, bounds, Color and
// Font, popup menu, OnClick/OnDblClick. TWinControl adds children, the tab
// order (TabOrder is the position among the parent's windowed children),
// focus (CanFocus, SetFocus, Focused) and the key events. TGraphicControl
// never takes the focus (labels, speed buttons). Focus itself is kept by
// the parent form: see TCustomForm::SetActiveControl for the enter/exit order.
#pragma once

#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

class TCustomForm;
class TWinControl;
class TPopupMenu;

/// Colour: 0x00BBGGRR, or a system colour (high bit set).
using TColor = std::int32_t;
constexpr TColor RGB(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                 clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                 clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000,
                 clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clCream = 0xF0FBFF, clNone = 0x1FFFFFFF;
constexpr TColor clMenu = TColor(0x80000004), clWindow = TColor(0x80000005),
                 clWindowText = TColor(0x80000008), clHighlight = TColor(0x8000000D),
                 clHighlightText = TColor(0x8000000E), clBtnFace = TColor(0x8000000F),
                 clGrayText = TColor(0x80000011), clInfoBk = TColor(0x80000018);
/// "clRed", "clWindow", or "$00BBGGRR" for other values.
std::string ColorToString(TColor c);
/// The colour of a name as ColorToString writes it (any letter case); false for another text.
bool IdentToColor(std::string_view name, TColor& color);

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TFont {
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  int Size = 8;
  std::string Name = "MS Sans Serif";
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;
  VCL_CLASS(TControl, TComponent)

  TWinControl* Parent() const;
  /// Moves the control under `parent` (last in its tab order); nullptr detaches it.
  void SetParent(TWinControl* parent);
  /// The form this control sits on, walking parents; nullptr when detached.
  TCustomForm* ParentForm() const;

  bool Enabled() const;
  virtual void SetEnabled(bool on);
  bool Visible() const;
  virtual void SetVisible(bool on);
  /// Visible here and in every parent up to a form that is itself visible.
  bool Showing() const;
  /// Enabled here and in every parent.
  bool EnabledChain() const;

  /// Caption and Text are one string, as on the platform.
  const std::string& Caption() const { return Text(); }
  void SetCaption(std::string_view s) { SetText(s); }
  virtual const std::string& Text() const;
  virtual void SetText(std::string_view s);

  const std::string& Hint() const;
  void SetHint(std::string_view s);
  /// The words a person reads beside a data control ("Data Entrada", "Total Produtos") where no label
  /// of the form names it; the renderers draw it with the control (CaptionFor in StdCtrls.h).
  const std::string& DataCaption() const;
  void SetDataCaption(std::string_view s);
  bool ShowHint() const;
  void SetShowHint(bool on);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);

  TColor Color() const;
  void SetColor(TColor c);
  TFont& Font();
  const TFont& Font() const;
  TAlignment Alignment() const;
  void SetAlignment(TAlignment a);

  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* menu);

  /// Fires OnClick (also when disabled: programmatic clicks are not filtered).
  virtual void Click();
  virtual void DblClick();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  /// Called after Text changed; edits fire OnChange here.
  virtual void TextChanged() {}

 private:
  friend class TWinControl;
  struct Impl;
  std::unique_ptr<Impl> d;
};

using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner = nullptr);
  ~TWinControl() override;
  VCL_CLASS(TWinControl, TControl)

  int ControlCount() const;
  /// Children in insertion order.
  TControl* Controls(int index) const;

  /// Position among the parent's windowed children; -1 without parent.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const;
  void SetTabStop(bool on);
  /// Windowed children in tab order.
  int TabListCount() const;
  TWinControl* TabList(int index) const;

  /// Showing and enabled up to the form; a form that is not showing has no focus.
  virtual bool CanFocus() const;
  /// Throws EInvalidOperation when the control cannot take the focus.
  void SetFocus();
  bool Focused() const;

  /// The control after (or before) `current` in tab order under this
  /// container, wrapping; only TabStop and focusable ones when checkTabStop.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;
  /// Moves the focus to FindNextControl(current); false when there is none.
  bool SelectNext(TWinControl* current, bool forward, bool checkTabStop);

  /// Focus events; the form calls them when the active control changes.
  virtual void DoEnter();
  virtual void DoExit();
  /// The key events (OnKeyDown, OnKeyPress); a key set to 0 is swallowed.
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  /// The control's own reaction to a key or character the events left
  /// (an edit inserts the character, a grid moves); runs after KeyDown/KeyPress.
  virtual void DefaultKeyDown(WORD key, TShiftState shift);
  virtual void DefaultKeyPress(char key);
  /// Whether Tab, arrows, Enter or Esc stay with the control instead of the form.
  virtual bool WantsKey(WORD key) const;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 private:
  friend class TControl;
  void insertControl(TControl* c);
  void removeControl(TControl* c);
  void collectTab(std::vector<TWinControl*>& out) const;
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// A control without a window: never focused (labels, speed buttons, bevels).
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  VCL_CLASS(TGraphicControl, TControl)
};

class TCustomControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  VCL_CLASS(TCustomControl, TWinControl)
};

// ---- cursor ----------------------------------------------------------------

using TCursor = int;
constexpr TCursor crDefault = 0, crArrow = -2, crHourGlass = -11, crSQLWait = -17, crNo = -18,
                  crIBeam = -4, crHandPoint = -21;

}  // namespace platform::vcl
