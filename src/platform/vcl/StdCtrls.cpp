// StdCtrls.cpp - behaviour of the plain controls: typing into edits and
// memos, check and radio state, list selection, date pickers, tab sheets.
//
// Caret positions count characters, not bytes: texts are UTF-8.
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"

#include <algorithm>

namespace platform::vcl {

// ---- UTF-8 positions ----------------------------------------------------------

static bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts the bytes that are not UTF-8 continuation bytes, one per character. "ação" is 6 bytes and
// gives 4.
static int charCount(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if (!isContinuation(c)) ++n;
  return n;
}

/// Byte offset of character `index` (clamped to the end).
static std::size_t byteOffset(std::string_view s, int index) {
  if (index <= 0) return 0;
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!isContinuation(static_cast<unsigned char>(s[i]))) {
      // In "ação", index 2 stops at byte 3, the lead byte of "ã". The result is the start of a
      // character, so a cut made there cannot split one.
      if (n == index) return i;
      ++n;
    }
  }
  return s.size();
}

static std::string applyCase(std::string_view s, TEditCharCase c) {
  switch (c) {
    case TEditCharCase::ecNormal: return std::string(s);
    case TEditCharCase::ecUpperCase: return platform::AnsiUpperCase(s);
    case TEditCharCase::ecLowerCase: return platform::AnsiLowerCase(s);
  }
  return std::string(s);
}

// ---- containers ---------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {}
TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {}
TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {}
TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {}

void TButton::Click() {
  // As the platform does: the form's result is set before the handler runs, even to 0.
  if (TCustomForm* f = ParentForm()) f->SetModalResult(ModalResult);
  TButtonControl::Click();
}

// ---- TCustomEdit ----------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomEdit::SetText(std::string_view s) {
  std::string t = applyCase(s, m_charCase);
  // The old caret and selection may lie past the end of the new text, so they are reset before it
  // is stored. A caller that wants the caret elsewhere, as SetSelText does, has to set it after
  // this call.
  m_selStart = 0;
  m_selLength = 0;
  TWinControl::SetText(t);
}

void TCustomEdit::TextChanged() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetCharCase(TEditCharCase c) {
  m_charCase = c;
  // Setting the text again converts what is already there and moves the caret to the start. For
  // ecNormal there is nothing to redo: the case lost earlier cannot be recovered.
  if (c != TEditCharCase::ecNormal) SetText(Text());
}

const std::string& TCustomEdit::CurrentEditMask() const {
  static const std::string none;
  return none;
}

void TCustomEdit::SetSelStart(int pos) {
  const int n = charCount(EditText());
  // Positions count in EditText, so in a masked edit the literals and blanks count too. Moving the
  // caret drops the selection, so set SelStart before SelLength.
  m_selStart = std::clamp(pos, 0, n);
  m_selLength = 0;
}

void TCustomEdit::SetSelLength(int len) {
  const int n = charCount(EditText());
  // The selection ends at the end of the text at the latest: with 5 characters and the caret at 3,
  // a length of 10 becomes 2.
  m_selLength = std::clamp(len, 0, n - m_selStart);
}

std::string TCustomEdit::SelText() const {
  const std::string& t = EditText();
  const std::size_t a = byteOffset(t, m_selStart);
  const std::size_t b = byteOffset(t, m_selStart + m_selLength);
  return t.substr(a, b - a);
}

void TCustomEdit::SetSelText(std::string_view s) {
  if (masked()) {
    // A refused character beeps and is skipped.
    if (m_selLength > 0) maskedEdit(MaskedOp::Delete);
    for (std::size_t i = 0; i < s.size();) {
      // Gathers the lead byte and its continuation bytes, so that the mask gets a whole character
      // at a time and can refuse it without losing the ones after it.
      std::size_t j = i + 1;
      while (j < s.size() && isContinuation(static_cast<unsigned char>(s[j]))) ++j;
      maskedEdit(MaskedOp::Type, s.substr(i, j - i));
      i = j;
    }
    return;
  }
  std::string t = Text();
  const std::size_t a = byteOffset(t, m_selStart);
  const std::size_t b = byteOffset(t, m_selStart + m_selLength);
  const std::string ins = applyCase(s, m_charCase);
  t.replace(a, b - a, ins);
  // Worked out before SetText, which moves the caret itself. With "abcd", caret 1 and 2 characters
  // selected, inserting "X" gives "aXd" and the caret 2. The min below covers a SetText that
  // stores a shorter text than it was given.
  const int caret = m_selStart + charCount(ins);
  SetText(t);
  m_selStart = std::min(caret, charCount(Text()));
  m_selLength = 0;
}

void TCustomEdit::SelectAll() {
  m_selStart = 0;
  m_selLength = charCount(EditText());
}

bool TCustomEdit::masked() const {
  // A mask string alone is not enough, the parsed mask must also report itself as Masked. The
  // empty test comes first and spares plain edits the parsing.
  return !CurrentEditMask().empty() && TEditMask(CurrentEditMask()).Masked();
}

void TCustomEdit::maskedEdit(MaskedOp op, std::string_view ch) {
  if (m_readOnly) return;
  const TEditMask mask(CurrentEditMask());
  TEditMask::TState s{EditText(), m_selStart, m_selLength};
  // The mask works on a text that has one character for each of its positions. A text of another
  // length, for example one stored before the mask was set, is laid over the mask first.
  if (charCount(s.text) != mask.Length()) s.text = mask.EditText(s.text);
  switch (op) {
    case MaskedOp::Backspace: mask.Backspace(s); break;
    case MaskedOp::Delete: mask.Delete(s); break;
    case MaskedOp::Type:
      if (!mask.Type(s, ch)) {
        Beep();
        return;
      }
      break;
  }
  // A key that changes neither text nor caret ends here, before BeginUserEdit, so it starts no
  // edit and leaves Modified alone.
  if (s.text == EditText() && s.selStart == m_selStart && s.selLength == m_selLength) return;
  if (!BeginUserEdit()) return;
  // Goes past the SetText overrides on purpose: s.text already holds the literals and blanks, and
  // TCustomMaskEdit::SetText would lay it over the mask a second time as if it were a stored
  // value.
  TWinControl::SetText(s.text);
  m_selStart = s.selStart;
  m_selLength = 0;
  Modified = true;
}

void TCustomEdit::DoEnter() {
  // Selecting comes before the base call, so an OnEnter handler can still set another selection.
  SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::InsertTyped(std::string_view s) {
  if (m_readOnly || s.empty()) return;
  if (masked()) {
    SetSelText(s);  // each character through the mask
    return;
  }
  if (MaxLength > 0) {
    // Selected characters are about to be replaced and so do not count against the limit. With
    // MaxLength 5, 5 characters and 2 of them selected, room is 2 and a pasted "xyz" is cut to
    // "xy".
    const int room = MaxLength - (charCount(Text()) - m_selLength);
    if (room <= 0) return;
    if (charCount(s) > room) s = s.substr(0, byteOffset(s, room));
  }
  // Asked only once it is certain that something will be inserted. A refusal leaves the text, the
  // caret and Modified as they were.
  if (!BeginUserEdit()) return;
  SetSelText(s);
  Modified = true;
}

void TCustomEdit::DefaultKeyPress(char key) {
  // Only the deleting keys need the mask here. Typing and pasting fall through to InsertTyped,
  // which sends masked text through SetSelText.
  if (masked() && (key == '\b' || key == 24)) {
    if (key == 24) {  // Ctrl+X
      if (m_selLength == 0) return;
      Clipboard().SetAsText(SelText());
    }
    maskedEdit(MaskedOp::Backspace);
    return;
  }
  switch (key) {
    case 3:  // Ctrl+C
      // With a PasswordChar set, neither copy nor cut puts the text on the clipboard.
      if (m_selLength > 0 && !PasswordChar) Clipboard().SetAsText(SelText());
      return;
    case 22:  // Ctrl+V
      InsertTyped(Clipboard().AsText());
      return;
    case 24:  // Ctrl+X
      if (m_selLength > 0 && !m_readOnly && !PasswordChar) {
        Clipboard().SetAsText(SelText());
        if (!BeginUserEdit()) return;
        SetSelText("");
        Modified = true;
      }
      return;
    case '\b':
      if (m_readOnly) return;
      if (m_selLength == 0) {
        if (m_selStart == 0) return;
        // With nothing selected, the character before the caret becomes the selection, and the
        // same replace-by-nothing then serves both cases.
        m_selStart -= 1;
        m_selLength = 1;
      }
      if (!BeginUserEdit()) return;
      SetSelText("");
      Modified = true;
      return;
    default: break;
  }
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and be
  // dropped along with the control characters.
  if (static_cast<unsigned char>(key) < 32) return;
  InsertTyped(std::string_view(&key, 1));
}

void TCustomEdit::DefaultKeyDown(WORD key, TShiftState) {
  const int n = charCount(EditText());
  if (key == VK_DELETE && masked()) {
    maskedEdit(MaskedOp::Delete);
    return;
  }
  switch (key) {
    case VK_HOME: SetSelStart(0); return;
    case VK_END: SetSelStart(n); return;
    // With a selection, Left goes to its start and Right to its end, without a further step: for
    // characters 2 to 5 that is 2 or 5. At the ends of the text SetSelStart clamps the step.
    case VK_LEFT: SetSelStart(m_selLength ? m_selStart : m_selStart - 1); return;
    case VK_RIGHT: SetSelStart(m_selLength ? m_selStart + m_selLength : m_selStart + 1); return;
    case VK_DELETE:
      if (m_readOnly) return;
      if (m_selLength == 0) {
        if (m_selStart >= n) return;
        m_selLength = 1;
      }
      if (!BeginUserEdit()) return;
      SetSelText("");
      Modified = true;
      return;
    default: return;
  }
}

// ---- masked edits ---------------------------------------------------------------

const std::string& TCustomMaskEdit::EditText() const {
  const std::string& raw = TWinControl::Text();
  const TEditMask mask(EditMask);
  if (!mask.Masked()) return raw;
  // The stored text is used as it is only if taking its value and laying that over the mask again
  // gives the same text. A matching length alone would not show that the literals belong to the
  // current mask.
  if (charCount(raw) == mask.Length() && mask.EditText(mask.Value(raw)) == raw) return raw;
  m_edit = mask.EditText(raw);  // the mask changed under a text
  return m_edit;
}

const std::string& TCustomMaskEdit::Text() const {
  const TEditMask mask(EditMask);
  if (!mask.Masked()) return TWinControl::Text();
  // Read through EditText, so a text stored under another mask is fitted to the present one first.
  // The returned reference is to a buffer that the next call overwrites; copy it to keep it.
  m_value = mask.Value(EditText());
  return m_value;
}

void TCustomMaskEdit::SetText(std::string_view s) {
  const TEditMask mask(EditMask);
  TCustomEdit::SetText(mask.Masked() ? mask.EditText(s) : std::string(s));
}

void TCustomMaskEdit::DoExit() {
  const TEditMask mask(EditMask);
  // Only a text the user has changed is checked, so an incomplete value set by the program does
  // not hold the focus. The throw comes before the base DoExit, which therefore does not run.
  if (mask.Masked() && Modified && !mask.Empty(EditText()) && !mask.Complete(EditText()))
    throw EDBEditError();
  TCustomEdit::DoExit();
}

// ---- memos ------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner) {}

const std::string& TCustomMemo::Text() const {
  // Rebuilt on each call, since Lines() lets callers change the lines directly. An earlier
  // returned reference shows the new text after the next call.
  m_joined.clear();
  for (std::size_t i = 0; i < m_lines.Count(); ++i) {
    if (i) m_joined += "\r\n";
    m_joined += m_lines[i];
  }
  return m_joined;
}

void TCustomMemo::SetText(std::string_view s) {
  std::string t = applyCase(s, CharCase());
  // An equal text leaves the caret where it is and fires no OnChange.
  if (t == Text()) return;
  m_lines.SetText(t);
  // Text() puts no break after the last line, so a final break is kept as an empty last line:
  // "a\r\n" is held as "a" and "", which join to "a\r\n" again.
  if (t.size() >= 1 && (t.back() == '\n' || t.back() == '\r')) m_lines.Add("");
  SetSelStart(charCount(Text()));
  TextChanged();
}

void TCustomMemo::LinesChanged() { TextChanged(); }

const std::string& TCustomMemo::CurrentEditMask() const {
  static const std::string none;
  return none;
}

void TCustomMemo::DefaultKeyPress(char key) {
  if (key == '\r') {
    // The base would drop this key as a control character, so the break is inserted here. It
    // counts as two characters for the caret and MaxLength.
    if (WantReturns) InsertTyped("\r\n");
    return;
  }
  if (key == '\t') {
    if (WantTabs) InsertTyped("\t");
    return;
  }
  TCustomEdit::DefaultKeyPress(key);
}

bool TCustomMemo::WantsKey(WORD key) const {
  if (key == VK_RETURN) return WantReturns;
  if (key == VK_TAB) return WantTabs;
  return false;
}

void TCustomRichEdit::AddLine(std::string_view text) {
  // Lines cleared or set as text take their attributes with them.
  m_attrs.resize(Lines().Count());
  Lines().Add(std::string(text));
  // The resize above has given lines added directly the default attributes, so this entry gets the
  // index of the new line: after two such lines it is entry 2.
  m_attrs.push_back(SelAttributes);
  LinesChanged();
}

TTextAttributes TCustomRichEdit::LineAttributes(int i) const {
  if (i >= 0 && std::size_t(i) < m_attrs.size()) return m_attrs[std::size_t(i)];
  return {};
}

// ---- check boxes and radio controls ------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) { SetTabStop(true); }

void TCustomCheckBox::SetChecked(bool on) {
  SetState(on ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCustomCheckBox::SetState(TCheckBoxState s) {
  if (s == m_state) return;
  // Stored before Click, so a handler that reads State sees the new one. An unchanged state
  // returned above without a click.
  m_state = s;
  Click();
}

void TCustomCheckBox::Toggle() {
  // Reads and writes through the virtual State and SetState, so a subclass that keeps its state
  // elsewhere toggles correctly. With AllowGrayed the cycle is unchecked, checked, grayed,
  // unchecked.
  switch (State()) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); return;
    case TCheckBoxState::cbChecked:
      SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
      return;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); return;
  }
}

void TCustomCheckBox::DefaultKeyPress(char key) {
  if (key == ' ') Toggle();
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetTabStop(true); }

void TRadioButton::SetChecked(bool on) {
  if (on == m_checked) return;
  // Set before the siblings are unchecked, and Click comes last, so a handler finds this button as
  // the only checked one under its parent. The siblings' calls pass false, so they neither recurse
  // further nor click.
  m_checked = on;
  if (on)
    if (TWinControl* p = Parent())
      for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r && r != this) r->SetChecked(false);
  if (on) Click();
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner) {
  SetTabStop(true);
}

void TCustomRadioGroup::SetItemIndex(int index) {
  // An index out of range counts as no choice: with 3 items, 3 becomes -1. That still clicks if
  // something was chosen before.
  if (index < -1 || index >= int(m_items.Count())) index = -1;
  if (index == m_itemIndex) return;
  m_itemIndex = index;
  Click();
}

// ---- lists ------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

namespace {

/// The byte of s at i folded to an upper-case letter without its accent (the Latin-1 letters of
/// UTF-8, lead byte 0xC3); the lead byte itself folds to nothing (0).
unsigned char semAcentoAt(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == 0xC3 && i + 1 < s.size()) return 0;
  if (i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3) {
    // 0x80-0xBF after 0xC3: À..ÿ; both cases share their letter
    static constexpr char kBase[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYPSAAAAAAACEEEEIIIIDNOOOOO/OUUUUYPY";
    // The byte after 0xC3 picks the letter: É is C3 89 and é is C3 A9, so the indexes are 9 and
    // 41, and both give E.
    if (c >= 0x80 && c <= 0xBF) return static_cast<unsigned char>(kBase[c - 0x80]);
    return c;
  }
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  return c;
}

/// As the platform's combo sorts: letters without case and accents, the accented form after the plain.
bool antes(const std::string& a, const std::string& b) {
  // Two separate positions, because an accented letter takes two bytes and a plain one takes one.
  // The loops below skip the lead bytes so that both stand on a letter.
  std::size_t i = 0, j = 0;
  while (true) {
    while (i < a.size() && semAcentoAt(a, i) == 0) ++i;
    while (j < b.size() && semAcentoAt(b, j) == 0) ++j;
    if (i == a.size() || j == b.size()) {
      // One text ran out first and is the start of the other, so the shorter sorts first: "Ana"
      // before "Anabela".
      if (i != a.size() || j != b.size()) return i == a.size();
      break;
    }
    const unsigned char x = semAcentoAt(a, i), y = semAcentoAt(b, j);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // Reached when the folded letters are all equal, as for "ate" and "até". Equal texts must give
  // false here, since the sort needs a strict order.
  return platform::AnsiCompareText(a, b) < 0;
}

}  // namespace

void TCustomComboBox::ordena() const {
  if (!Sorted || m_items.Count() < 2) return;
  const std::vector<std::string>& l = m_items.Lines();
  // Items() calls this on each access, so a list already in order is left untouched.
  if (std::is_sorted(l.begin(), l.end(), antes)) return;
  // A copy is needed because l refers to the list that is cleared below.
  std::vector<std::string> v = l;
  std::stable_sort(v.begin(), v.end(), antes);
  m_items.Clear();
  for (std::string& x : v) m_items.Add(std::move(x));
}

void TCustomComboBox::SetItemIndex(int index) {
  // Sorting comes first, so that the index means a position in the sorted list.
  ordena();
  if (index < -1 || index >= int(m_items.Count())) index = -1;
  m_itemIndex = index;
  TWinControl::SetText(index >= 0 ? m_items[std::size_t(index)] : std::string());
}

void TCustomComboBox::SetText(std::string_view s) {
  ordena();
  const std::string t = applyCase(s, CharCase);
  int found = -1;
  for (std::size_t i = 0; i < m_items.Count(); ++i)
    if (platform::SameText(m_items[i], t)) {
      found = int(i);
      break;
    }
  if (Style == TComboBoxStyle::csDropDownList) {
    // Takes the item's own spelling: with the item "Norte", setting "norte" shows "Norte". The
    // other styles keep "norte" as given and still get the item's index.
    SetItemIndex(found);
    return;
  }
  m_itemIndex = found;
  TWinControl::SetText(t);
}

void TCustomComboBox::UserSelect(int index) {
  SetItemIndex(index);
  // Both events fire even when the user picks the item that was already chosen.
  if (OnSelect) OnSelect(this);
  if (OnChange) OnChange(this);
}

void TCustomComboBox::UserType(std::string_view text) {
  SetText(text);
  if (OnChange) OnChange(this);
}

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomListBox::SetItemIndex(int index) {
  if (index < -1 || index >= int(m_items.Count())) index = -1;
  m_itemIndex = index;
  // With MultiSelect only the current index moves and the marks stay. Otherwise the marks are
  // rebuilt to match the single choice.
  if (!MultiSelect) {
    m_selected.assign(m_items.Count(), false);
    if (index >= 0) m_selected[std::size_t(index)] = true;
  }
}

bool TCustomListBox::Selected(int index) const {
  if (index < 0 || std::size_t(index) >= m_items.Count()) return false;
  if (!MultiSelect) return index == m_itemIndex;
  // The marks may be fewer than the items, because items are added directly to the list. An item
  // without a mark counts as not selected.
  return std::size_t(index) < m_selected.size() && m_selected[std::size_t(index)];
}

void TCustomListBox::SetSelected(int index, bool on) {
  if (index < 0 || std::size_t(index) >= m_items.Count()) return;
  if (!MultiSelect) {
    SetItemIndex(on ? index : -1);
    return;
  }
  if (m_selected.size() < m_items.Count()) m_selected.resize(m_items.Count(), false);
  m_selected[std::size_t(index)] = on;
}

int TCustomListBox::SelCount() const {
  int n = 0;
  for (std::size_t i = 0; i < m_items.Count(); ++i)
    if (Selected(int(i))) ++n;
  return n;
}

void TCustomListBox::ItemsChanged() {
  // Marks belong to positions, not to items, so only those past the new end are dropped.
  if (m_selected.size() > m_items.Count()) m_selected.resize(m_items.Count());
  if (m_itemIndex >= int(m_items.Count())) m_itemIndex = -1;
}

// ---- date picker -----------------------------------------------------------------------------

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  m_value = platform::Date();
}

void TDateTimePicker::SetDateTime(platform::TDateTime v) {
  if (v == m_value) return;
  m_value = v;
  if (OnChange) OnChange(this);
}

platform::TDateTime TDateTimePicker::Date() const { return platform::DateOf(m_value); }

void TDateTimePicker::SetDate(platform::TDateTime v) {
  // Keeps the time of day, which is the fraction of the value: 45000.25 set to day 45010 becomes
  // 45010.25.
  SetDateTime(platform::DateOf(v) + (m_value - platform::DateOf(m_value)));
}

const std::string& TDateTimePicker::Text() const {
  const auto& fs = platform::FormatSettings();
  // An explicit Format wins over Kind, which only chooses between the two default formats.
  const std::string& fmt = !Format.empty() ? Format
                           : Kind == TDateTimeKind::dtkDate ? fs.ShortDateFormat
                                                            : fs.LongTimeFormat;
  m_text = platform::FormatDateTime(fmt, m_value);
  return m_text;
}

void TDateTimePicker::SetText(std::string_view s) {
  // Each kind replaces its own half of the value and keeps the other. The parsing comes before the
  // assignment, so bad input throws with the value unchanged.
  if (Kind == TDateTimeKind::dtkDate) SetDate(platform::StrToDate(s));
  else SetDateTime(platform::DateOf(m_value) + platform::StrToTime(s));
}

// ---- page control ------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TTabSheet::~TTabSheet() {
  // The page control holds plain pointers, so a sheet has to take itself off the list before it
  // goes.
  if (m_pageControl) m_pageControl->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == m_pageControl) return;
  if (m_pageControl) m_pageControl->removePage(this);
  // Must precede addPage, which may activate the sheet: SetActivePage ignores a sheet that does
  // not point to this control, and SetVisible fires no OnShow without one. The parent is also set
  // by then, ready for that handler.
  m_pageControl = pc;
  SetParent(pc);
  if (pc) pc->addPage(this);
}

int TTabSheet::PageIndex() const {
  if (!m_pageControl) return -1;
  const auto& v = m_pageControl->m_pages;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

void TTabSheet::SetTabVisible(bool on) {
  if (on == m_tabVisible) return;
  m_tabVisible = on;
  if (on || !m_pageControl || m_pageControl->ActivePage() != this) return;
  TPageControl* pc = m_pageControl;
  const int n = pc->PageCount();
  const int me = PageIndex();
  for (int step = 1; step < n; ++step) {
    // Goes round from the sheet after this one: with 4 pages and this one at 2, it tries 3, 0 and
    // 1. If no other tab is visible, this sheet stays active.
    TTabSheet* s = pc->Pages((me + step) % n);
    if (s->TabVisible()) {
      pc->SetActivePage(s);
      return;
    }
  }
}

void TTabSheet::SetVisible(bool on) {
  if (on == Visible()) return;
  TWinControl::SetVisible(on);
  // A sheet without a page control changes its visibility silently.
  if (!m_pageControl) return;
  if (on && OnShow) OnShow(this);
  if (!on && OnHide) OnHide(this);
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

TPageControl::~TPageControl() {
  // Sheets may outlive the control. Cleared here, their destructors will not call removePage on a
  // destroyed object.
  for (TTabSheet* s : m_pages) s->m_pageControl = nullptr;
  m_pages.clear();
  m_active = nullptr;
}

void TPageControl::addPage(TTabSheet* s) {
  m_pages.push_back(s);
  // The first sheet becomes active by itself, and so does the next one added after the active
  // sheet was removed.
  if (!m_active) SetActivePage(s);
}

void TPageControl::removePage(TTabSheet* s) {
  auto it = std::find(m_pages.begin(), m_pages.end(), s);
  if (it != m_pages.end()) m_pages.erase(it);
  if (m_active == s) m_active = nullptr;
}

void TPageControl::SetActivePage(TTabSheet* sheet) {
  if (sheet == m_active) return;
  if (sheet && sheet->m_pageControl != this) return;
  TTabSheet* old = m_active;
  // Set before the sheets change, so OnHide and OnShow handlers already see the new ActivePage.
  // OnHide of the old sheet comes before OnShow of the new.
  m_active = sheet;
  if (old) old->SetVisible(false);
  if (sheet) sheet->SetVisible(true);
}

int TPageControl::ActivePageIndex() const { return m_active ? m_active->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  // An index out of range leaves no page active.
  SetActivePage(index >= 0 && index < PageCount() ? Pages(index) : nullptr);
}

bool TPageControl::UserSelect(TTabSheet* sheet) {
  if (!sheet || sheet->m_pageControl != this || !sheet->TabVisible()) return false;
  // A click on the active tab succeeds without asking OnChanging or firing OnChange.
  if (sheet == m_active) return true;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(sheet);
  if (OnChange) OnChange(this);
  return true;
}

}  // namespace platform::vcl
