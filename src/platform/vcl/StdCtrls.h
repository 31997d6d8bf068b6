// StdCtrls.h - the plain (not data-aware) controls.
//
// Labels, panels, group boxes, bevels, images, toolbars, buttons (TButton,
// TBitBtn, TSpeedButton), edits (TEdit, TMaskEdit, TMemo, TRichEdit), check
// boxes, radio buttons and groups, combo and list boxes, date pickers,
// progress and status bars, page controls with their tab sheets.
//
// Programmatic changes fire what the platform fires: setting Checked or a
// radio group's ItemIndex fires OnClick; setting an edit's Text fires
// OnChange; setting a combo's ItemIndex or a page control's ActivePage fires
// nothing but the sheet's OnShow. User actions go through UserInput.h.
#pragma once

#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Controls.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

// ---- static and container controls ------------------------------------------

class TCustomLabel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  VCL_CLASS(TCustomLabel, TGraphicControl)
  TWinControl* FocusControl = nullptr;
  bool Transparent = false;
  bool WordWrap = false;
  /// The label is as wide as its text (the platform's default); a data text (TDBText) keeps its box.
  bool AutoSize = true;
};
class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
  VCL_CLASS(TLabel, TCustomLabel)
};

class TBevel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  VCL_CLASS(TBevel, TGraphicControl)
};

class TImage : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  VCL_CLASS(TImage, TGraphicControl)
  /// Raw picture bytes (PNG, BMP, JPEG as loaded); empty when none.
  std::string Picture;
  bool Stretch = false;
};

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* owner = nullptr);
  VCL_CLASS(TCustomPanel, TCustomControl)
};
class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  VCL_CLASS(TPanel, TCustomPanel)
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* owner = nullptr);
  VCL_CLASS(TCustomGroupBox, TCustomControl)
};
class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
  VCL_CLASS(TGroupBox, TCustomGroupBox)
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner = nullptr);
  VCL_CLASS(TScrollBox, TWinControl)
};

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner = nullptr);
  VCL_CLASS(TToolBar, TWinControl)
};

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  VCL_CLASS(TToolButton, TGraphicControl)
  TToolButtonStyle Style = TToolButtonStyle::tbsButton;
};

// ---- buttons ----------------------------------------------------------------

class TButtonControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  VCL_CLASS(TButtonControl, TWinControl)
};

class TButton : public TButtonControl {
 public:
  using TButtonControl::TButtonControl;
  VCL_CLASS(TButton, TButtonControl)
  /// OnClick, then the parent form's ModalResult := ModalResult when not 0.
  void Click() override;
  int ModalResult = 0;
  /// Enter clicks the default button, Esc the cancel button (when the focused control lets the key pass).
  bool Default = false;
  bool Cancel = false;
};

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort,
                         bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton {
 public:
  using TButton::TButton;
  VCL_CLASS(TBitBtn, TButton)
  TBitBtnKind Kind = TBitBtnKind::bkCustom;
};

class TSpeedButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  VCL_CLASS(TSpeedButton, TGraphicControl)
  bool Down = false;
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat = false;
};

// ---- edits ------------------------------------------------------------------

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner = nullptr);
  VCL_CLASS(TCustomEdit, TWinControl)

  /// Applies CharCase, fires OnChange when the text differs.
  void SetText(std::string_view s) override;
  bool ReadOnly() const { return m_readOnly; }
  virtual void SetReadOnly(bool on) { m_readOnly = on; }
  /// 0 = no limit; limits typing only (as on the platform), counted in characters.
  int MaxLength = 0;
  TEditCharCase CharCase() const { return m_charCase; }
  void SetCharCase(TEditCharCase c);
  char PasswordChar = 0;
  /// Set by typing, cleared by the program.
  bool Modified = false;

  /// Caret and selection in characters (UTF-8 aware).
  int SelStart() const { return m_selStart; }
  void SetSelStart(int pos);
  int SelLength() const { return m_selLength; }
  void SetSelLength(int len);
  std::string SelText() const;
  /// Replaces the selection (or inserts at the caret) and leaves the caret behind it.
  void SetSelText(std::string_view s);
  void SelectAll();
  void Clear() { SetText(""); }
  /// What the control shows when not focused (the renderer draws it); Text by default.
  virtual std::string DisplayText() const { return Text(); }
  /// What the control shows while focused, and what the caret and the
  /// selection count in: Text, or a masked edit's text with its literals and blanks.
  virtual const std::string& EditText() const { return Text(); }
  /// The edit mask that typing follows (Mask.h); "" for none.
  virtual const std::string& CurrentEditMask() const;

  /// A typed character: backspace deletes, Ctrl+C/V/X use the clipboard,
  /// other characters replace the selection; nothing when ReadOnly.
  void DefaultKeyPress(char key) override;
  /// Delete, Home, End, Left, Right move or delete at the caret.
  void DefaultKeyDown(WORD key, TShiftState shift) override;
  /// Selects the whole text, then OnEnter.
  void DoEnter() override;
  /// Inserts typed text at the caret as typing does (MaxLength, CharCase,
  /// ReadOnly), without key events; for characters a key cannot carry.
  void InsertTyped(std::string_view s);

  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;
  /// Called before the first character a user types changes the text; false refuses it.
  virtual bool BeginUserEdit() { return true; }

 private:
  enum class MaskedOp { Type, Backspace, Delete };
  /// Typing through CurrentEditMask; false when no mask is in force.
  bool masked() const;
  void maskedEdit(MaskedOp op, std::string_view ch = {});
  bool m_readOnly = false;
  TEditCharCase m_charCase = TEditCharCase::ecNormal;
  int m_selStart = 0;
  int m_selLength = 0;
  bool m_settingText = false;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  VCL_CLASS(TEdit, TCustomEdit)
};

/// A text the edit mask refuses at the exit or the post ("Valor inválido ...").
class EDBEditError : public platform::Exception {
 public:
  EDBEditError()
      : Exception("Valor inválido. Complete o campo ou use a tecla Esc para abandonar as alterações.") {}
};

/// An edit whose typing follows EditMask (Mask.h). Text is the stored
/// value (literals dropped when the mask says so); EditText and the
/// display show literals and blanks. Setting Text lays a stored value over
/// the mask. Leaving it with a text partly typed raises EDBEditError and
/// keeps the focus; nothing typed at all is accepted.
class TCustomMaskEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  VCL_CLASS(TCustomMaskEdit, TCustomEdit)
  /// The mask; changing it takes effect at the next read or key.
  std::string EditMask;
  const std::string& Text() const override;
  void SetText(std::string_view s) override;
  const std::string& EditText() const override;
  std::string DisplayText() const override { return EditText(); }
  const std::string& CurrentEditMask() const override { return EditMask; }
  void DoExit() override;

 private:
  mutable std::string m_value;
  mutable std::string m_edit;
};
class TMaskEdit : public TCustomMaskEdit {
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
  VCL_CLASS(TMaskEdit, TCustomMaskEdit)
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* owner = nullptr);
  VCL_CLASS(TCustomMemo, TCustomEdit)
  /// Lines joined with CR LF (no line break after the last).
  const std::string& Text() const override;
  void SetText(std::string_view s) override;
  /// The lines; after changing them directly call LinesChanged.
  platform::TStringList& Lines() { return m_lines; }
  const platform::TStringList& Lines() const { return m_lines; }
  void LinesChanged();
  /// Memos take no mask.
  const std::string& CurrentEditMask() const override;
  /// Enter inserts a line break when WantReturns.
  void DefaultKeyPress(char key) override;
  bool WantsKey(WORD key) const override;
  bool WantReturns = true;
  bool WantTabs = false;
  bool WordWrap = true;
  TScrollStyle ScrollBars = TScrollStyle::ssNone;

 private:
  platform::TStringList m_lines;
  mutable std::string m_joined;
};
class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
  VCL_CLASS(TMemo, TCustomMemo)
};

struct TTextAttributes {
  TColor Color = clWindowText;
  TFontStyles Style = 0;
};

class TCustomRichEdit : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
  VCL_CLASS(TCustomRichEdit, TCustomMemo)
  /// Attributes that the next AddLine uses.
  TTextAttributes SelAttributes;
  /// Appends a line in the current SelAttributes.
  void AddLine(std::string_view text);
  /// Attributes of line i (the default for lines not added through AddLine).
  TTextAttributes LineAttributes(int i) const;

 private:
  std::vector<TTextAttributes> m_attrs;
};
class TRichEdit : public TCustomRichEdit {
 public:
  using TCustomRichEdit::TCustomRichEdit;
  VCL_CLASS(TRichEdit, TCustomRichEdit)
};

// ---- check boxes and radio controls -------------------------------------------

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* owner = nullptr);
  VCL_CLASS(TCustomCheckBox, TButtonControl)
  bool Checked() const { return State() == TCheckBoxState::cbChecked; }
  /// Fires OnClick when the state changes.
  void SetChecked(bool on);
  /// Data-aware boxes read their field here.
  virtual TCheckBoxState State() const { return m_state; }
  virtual void SetState(TCheckBoxState s);
  /// A user's click: toggles (through grey when AllowGrayed).
  virtual void Toggle();
  bool AllowGrayed = false;
  /// A space toggles the box.
  void DefaultKeyPress(char key) override;

 private:
  TCheckBoxState m_state = TCheckBoxState::cbUnchecked;
};
class TCheckBox : public TCustomCheckBox {
 public:
  using TCustomCheckBox::TCustomCheckBox;
  VCL_CLASS(TCheckBox, TCustomCheckBox)
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner = nullptr);
  VCL_CLASS(TRadioButton, TButtonControl)
  bool Checked() const { return m_checked; }
  /// Checking one unchecks the radio buttons that share its parent; fires OnClick.
  void SetChecked(bool on);

 private:
  bool m_checked = false;
};

class TCustomRadioGroup : public TCustomGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* owner = nullptr);
  VCL_CLASS(TCustomRadioGroup, TCustomGroupBox)
  platform::TStringList& Items() { return m_items; }
  const platform::TStringList& Items() const { return m_items; }
  /// Data-aware groups read their field here.
  virtual int ItemIndex() const { return m_itemIndex; }
  /// Fires OnClick when the index changes (programmatic changes too).
  virtual void SetItemIndex(int index);
  int Columns = 1;

 private:
  platform::TStringList m_items;
  int m_itemIndex = -1;
};
class TRadioGroup : public TCustomRadioGroup {
 public:
  using TCustomRadioGroup::TCustomRadioGroup;
  VCL_CLASS(TRadioGroup, TCustomRadioGroup)
};

// ---- lists ---------------------------------------------------------------------

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* owner = nullptr);
  VCL_CLASS(TCustomComboBox, TWinControl)
  /// With Sorted, the items in the platform combo's order: compared without letter case or accents first.
  platform::TStringList& Items() {
    ordena();
    return m_items;
  }
  const platform::TStringList& Items() const {
    ordena();
    return m_items;
  }
  int ItemIndex() const { return m_itemIndex; }
  /// Sets Text to the item (or "" for -1); fires nothing.
  virtual void SetItemIndex(int index);
  /// With csDropDownList the text must be an item (else the index becomes -1 and the text "").
  void SetText(std::string_view s) override;
  TComboBoxStyle Style = TComboBoxStyle::csDropDown;
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  bool Sorted = false;
  int DropDownCount = 8;
  /// A user's choice: ItemIndex, then OnSelect and OnChange.
  virtual void UserSelect(int index);
  /// A user's typing (csDropDown): Text, the matching index, then OnChange.
  virtual void UserType(std::string_view text);
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

 private:
  /// Sorts the items when Sorted and they are out of order (items are added through Items()).
  void ordena() const;
  mutable platform::TStringList m_items;
  int m_itemIndex = -1;
};
class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
  VCL_CLASS(TComboBox, TCustomComboBox)
};

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* owner = nullptr);
  VCL_CLASS(TCustomListBox, TWinControl)
  platform::TStringList& Items() { return m_items; }
  const platform::TStringList& Items() const { return m_items; }
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);
  bool MultiSelect = false;
  bool Selected(int index) const;
  void SetSelected(int index, bool on);
  int SelCount() const;
  bool Sorted = false;
  /// Call after changing Items directly: drops selections past the end.
  void ItemsChanged();

 private:
  platform::TStringList m_items;
  int m_itemIndex = -1;
  std::vector<bool> m_selected;
};
class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
  VCL_CLASS(TListBox, TCustomListBox)
};

// ---- dates, progress, status -------------------------------------------------------

enum class TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* owner = nullptr);
  VCL_CLASS(TDateTimePicker, TWinControl)
  platform::TDateTime DateTime() const { return m_value; }
  /// Fires OnChange when the value differs.
  void SetDateTime(platform::TDateTime v);
  platform::TDateTime Date() const;
  void SetDate(platform::TDateTime v);
  /// The value formatted by Format (ShortDateFormat or LongTimeFormat when empty).
  const std::string& Text() const override;
  /// Parses a date (or time); throws EConvertError on bad input.
  void SetText(std::string_view s) override;
  bool Checked = true;
  bool ShowCheckbox = false;
  TDateTimeKind Kind = TDateTimeKind::dtkDate;
  std::string Format;
  TNotifyEvent OnChange;

 private:
  platform::TDateTime m_value = 0;
  mutable std::string m_text;
};

class TProgressBar : public TWinControl {
 public:
  using TWinControl::TWinControl;
  VCL_CLASS(TProgressBar, TWinControl)
  int Min = 0;
  int Max = 100;
  int Position = 0;
  int Step = 10;
  void StepIt() { Position = Position + Step > Max ? Max : Position + Step; }
};

class TStatusBar : public TWinControl {
 public:
  using TWinControl::TWinControl;
  VCL_CLASS(TStatusBar, TWinControl)
  std::string SimpleText;
  bool SimplePanel = false;
};

// ---- page controls --------------------------------------------------------------------

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner = nullptr);
  ~TTabSheet() override;
  VCL_CLASS(TTabSheet, TWinControl)
  TPageControl* PageControl() const { return m_pageControl; }
  /// Adds the sheet as the last page (and makes the page control its parent).
  void SetPageControl(TPageControl* pc);
  int PageIndex() const;
  bool TabVisible() const { return m_tabVisible; }
  /// Hiding the active sheet's tab activates the next visible one.
  void SetTabVisible(bool on);
  /// OnShow/OnHide follow the sheet becoming the active page.
  void SetVisible(bool on) override;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 private:
  friend class TPageControl;
  TPageControl* m_pageControl = nullptr;
  bool m_tabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner = nullptr);
  ~TPageControl() override;
  VCL_CLASS(TPageControl, TWinControl)
  int PageCount() const { return int(m_pages.size()); }
  TTabSheet* Pages(int index) const { return m_pages.at(std::size_t(index)); }
  TTabSheet* ActivePage() const { return m_active; }
  /// Hides the old sheet and shows the new one (their OnHide/OnShow); no OnChange.
  void SetActivePage(TTabSheet* sheet);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  /// A user's tab click: OnChanging may refuse; then ActivePage and OnChange.
  bool UserSelect(TTabSheet* sheet);
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 private:
  friend class TTabSheet;
  void addPage(TTabSheet* s);
  void removePage(TTabSheet* s);
  std::vector<TTabSheet*> m_pages;
  TTabSheet* m_active = nullptr;
};

}  // namespace platform::vcl
