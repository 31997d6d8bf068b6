// Controls.cpp - the control tree, tab order and focus queries.
//
// A parent lists its children in insertion order and, separately, its
// windowed children in tab order (TabOrder = index in that list). The form
// keeps the focus; SetFocus and SelectNext ask it to move (Forms.cpp).
// A windowed control frees its children before itself, as the platform does.
#include "platform/vcl/Controls.h"

#include "platform/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace platform::vcl {

namespace {
struct NamedColor {
  TColor c;
  const char* name;
};
// Both directions search this table in order, so if two entries had the same value, ColorToString
// would write the first one's name.
constexpr NamedColor kColors[] = {
    {clBlack, "clBlack"},     {clMaroon, "clMaroon"},   {clGreen, "clGreen"},
    {clOlive, "clOlive"},     {clNavy, "clNavy"},       {clPurple, "clPurple"},
    {clTeal, "clTeal"},       {clGray, "clGray"},       {clSilver, "clSilver"},
    {clRed, "clRed"},         {clLime, "clLime"},       {clYellow, "clYellow"},
    {clBlue, "clBlue"},       {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
    {clWhite, "clWhite"},     {clCream, "clCream"},     {clNone, "clNone"},
    {clMenu, "clMenu"},       {clWindow, "clWindow"},   {clWindowText, "clWindowText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clGrayText, "clGrayText"}, {clInfoBk, "clInfoBk"},
};
}  // namespace

// A color outside the table becomes "$" and at least eight hex digits, a form that IdentToColor
// reads back. With the terminator that takes 10 of the 16 bytes.
std::string ColorToString(TColor c) {
  for (const NamedColor& n : kColors)
    if (n.c == c) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
  return buf;
}

// Names match in any letter case; otherwise the text must be "$" followed by at least one hex
// digit. The output color is left untouched when the result is false.
bool IdentToColor(std::string_view name, TColor& color) {
  for (const NamedColor& n : kColors)
    if (platform::SameText(name, n.name)) {
      color = n.c;
      return true;
    }
  if (name.size() < 2 || name[0] != '$') return false;
  std::uint32_t v = 0;
  for (char ch : name.substr(1)) {
    const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : -1;
    // The limit is tested before multiplying, so v cannot overflow 32 bits. For "$FFFFFFFF" v is
    // 0x0FFFFFFF before the eighth digit and passes; a ninth digit would find 0xFFFFFFFF and be
    // refused. Extra leading zeros do no harm.
    if (d < 0 || v > 0x0FFFFFFFu) return false;
    v = v * 16 + std::uint32_t(d);
  }
  color = TColor(v);
  return true;
}

// ---- TControl -----------------------------------------------------------------

struct TControl::Impl {
  TWinControl* parent = nullptr;
  bool enabled = true;
  bool visible = true;
  std::string text;
  std::string hint;
  std::string dataCaption;
  bool showHint = false;
  int left = 0, top = 0, width = 0, height = 0;
  TColor color = clBtnFace;
  TFont font;
  TAlignment alignment = TAlignment::taLeftJustify;
  TPopupMenu* popup = nullptr;
};

TControl::TControl(TComponent* owner) : TComponent(owner), d(std::make_unique<Impl>()) {}

// Leaves the parent's lists before the object is gone, so the parent never holds a pointer to a
// deleted child.
TControl::~TControl() {
  if (d->parent) d->parent->removeControl(this);
}

TWinControl* TControl::Parent() const { return d->parent; }

// The control goes to the end of the new parent's child list and, if windowed, of its tab order;
// setting the same parent again returns early and keeps its place. Null detaches it. The Owner is
// not affected. Parent chains must stay free of cycles, because ParentForm, Showing and
// EnabledChain follow them to their end.
void TControl::SetParent(TWinControl* parent) {
  if (parent == d->parent) return;
  assert(parent != this && "a control cannot be its own parent");
  if (d->parent) d->parent->removeControl(this);
  d->parent = parent;
  if (parent) parent->insertControl(this);
}

// Starts at the control itself, so a form returns itself, and a control inside nested forms gets
// the nearest one. The const_cast lets const queries hand out a form that can be changed.
TCustomForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c) {
    if (auto* f = dynamic_cast<TCustomForm*>(const_cast<TControl*>(c))) return f;
    c = c->d->parent;
  }
  return nullptr;
}

bool TControl::Enabled() const { return d->enabled; }
void TControl::SetEnabled(bool on) { d->enabled = on; }
bool TControl::Visible() const { return d->visible; }
void TControl::SetVisible(bool on) { d->visible = on; }

// Needs every control from this one up to the nearest form to be visible, and that form too. A
// chain that ends without a form is not showing, whatever its flags say.
bool TControl::Showing() const {
  if (!d->visible) return false;
  if (dynamic_cast<const TCustomForm*>(this)) return true;
  return d->parent && d->parent->Showing();
}

// Unlike Showing, this does not stop at a form but goes on to the top of the parent chain.
bool TControl::EnabledChain() const {
  for (const TControl* c = this; c; c = c->d->parent)
    if (!c->d->enabled) return false;
  return true;
}

const std::string& TControl::Text() const { return d->text; }

void TControl::SetText(std::string_view s) {
  // Equal text returns without calling TextChanged, so the hook runs only on a real change, and it
  // already sees the new text.
  if (d->text == s) return;
  d->text = std::string(s);
  TextChanged();
}

const std::string& TControl::Hint() const { return d->hint; }
void TControl::SetHint(std::string_view s) { d->hint = std::string(s); }
const std::string& TControl::DataCaption() const { return d->dataCaption; }
void TControl::SetDataCaption(std::string_view s) { d->dataCaption = std::string(s); }
bool TControl::ShowHint() const { return d->showHint; }
void TControl::SetShowHint(bool on) { d->showHint = on; }
int TControl::Left() const { return d->left; }
int TControl::Top() const { return d->top; }
int TControl::Width() const { return d->width; }
int TControl::Height() const { return d->height; }
void TControl::SetLeft(int v) { d->left = v; }
void TControl::SetTop(int v) { d->top = v; }
void TControl::SetWidth(int v) { d->width = v; }
void TControl::SetHeight(int v) { d->height = v; }

void TControl::SetBounds(int left, int top, int width, int height) {
  d->left = left;
  d->top = top;
  d->width = width;
  d->height = height;
}

TColor TControl::Color() const { return d->color; }
void TControl::SetColor(TColor c) { d->color = c; }
TFont& TControl::Font() { return d->font; }
const TFont& TControl::Font() const { return d->font; }
TAlignment TControl::Alignment() const { return d->alignment; }
void TControl::SetAlignment(TAlignment a) { d->alignment = a; }
TPopupMenu* TControl::PopupMenu() const { return d->popup; }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  // The old registration must go before the new one is added: when the same menu is set again, the
  // reverse order would remove the registration just made and leave the pointer dangling once the
  // menu is freed.
  if (d->popup) d->popup->RemoveFreeNotification(this);
  d->popup = menu;
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Runs when the menu is destroyed, through the registration made in SetPopupMenu, and clears the
  // pointer before it goes stale.
  if (operation == TOperation::opRemove && component == d->popup) d->popup = nullptr;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// ---- TWinControl ---------------------------------------------------------------

struct TWinControl::Impl {
  std::vector<TControl*> controls;
  // Holds the windowed subset of controls. Its order is independent: SetTabOrder rearranges this
  // list and leaves the child list as it is.
  std::vector<TWinControl*> tabList;
  bool tabStop = false;
};

TWinControl::TWinControl(TComponent* owner) : TControl(owner), d(std::make_unique<Impl>()) {}

// Children are freed last-inserted first, whoever owns them; each one removes itself from this
// parent and from its owner, so the loop ends and the owner does not free it again.
TWinControl::~TWinControl() {
  while (!d->controls.empty()) d->controls.back()->Free();
  // The parent link is still set here, since ~TControl clears it later, so the form can be found
  // and told to forget this control. When the form itself is being destroyed, its TCustomForm part
  // is already gone and the lookup does not return it.
  if (TCustomForm* f = ParentForm()) f->forgetControl(this);
}

void TWinControl::insertControl(TControl* c) {
  d->controls.push_back(c);
  if (auto* w = dynamic_cast<TWinControl*>(c)) d->tabList.push_back(w);
}

// Searches both lists by address instead of testing the type: when called from ~TControl, the
// child is no longer a TWinControl and a dynamic_cast would miss its tab entry.
void TWinControl::removeControl(TControl* c) {
  auto it = std::find(d->controls.begin(), d->controls.end(), c);
  if (it != d->controls.end()) d->controls.erase(it);
  auto jt = std::find(d->tabList.begin(), d->tabList.end(), c);
  if (jt != d->tabList.end()) d->tabList.erase(jt);
}

int TWinControl::ControlCount() const { return int(d->controls.size()); }

TControl* TWinControl::Controls(int index) const {
  assert(index >= 0 && index < ControlCount() && "control index out of range");
  return d->controls[std::size_t(index)];
}

int TWinControl::TabOrder() const {
  TWinControl* p = Parent();
  if (!p) return -1;
  auto& v = p->d->tabList;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* p = Parent();
  if (!p) return;
  auto& v = p->d->tabList;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // The limit is taken after the erase, so order is the final position. With A, B, C, moving A to
  // 2 leaves B, C and then inserts A at the end. A negative or too large order also means last.
  if (order < 0 || order > int(v.size())) order = int(v.size());
  v.insert(v.begin() + order, this);
}

bool TWinControl::TabStop() const { return d->tabStop; }
void TWinControl::SetTabStop(bool on) { d->tabStop = on; }
int TWinControl::TabListCount() const { return int(d->tabList.size()); }

TWinControl* TWinControl::TabList(int index) const {
  assert(index >= 0 && index < TabListCount() && "tab index out of range");
  return d->tabList[std::size_t(index)];
}

// The form is checked by itself as well as through the chain, so no control can take the focus
// while its form is hidden or disabled.
bool TWinControl::CanFocus() const {
  const TCustomForm* f = ParentForm();
  if (!f || !f->Showing() || !f->Enabled()) return false;
  return Showing() && EnabledChain();
}

void TWinControl::SetFocus() {
  TCustomForm* f = ParentForm();
  if (!f || !CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // The form holds the focus, so the move is left to it once the control has passed CanFocus.
  f->SetActiveControl(this);
}

// A hidden form may still remember an active control, but that control does not count as focused.
bool TWinControl::Focused() const {
  const TCustomForm* f = ParentForm();
  return f && f->Showing() && f->ActiveControl() == this;
}

// Walks depth first, each control before its own children, which gives the tab sequence of the
// whole subtree. Hidden and disabled controls are included; FindNextControl filters them.
void TWinControl::collectTab(std::vector<TWinControl*>& out) const {
  for (TWinControl* c : d->tabList) {
    out.push_back(c);
    c->collectTab(out);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward,
                                          bool checkTabStop) const {
  std::vector<TWinControl*> list;
  collectTab(list);
  if (list.empty()) return nullptr;
  const int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[std::size_t(i)] == current) start = i;
  // When current is null or not in this subtree, the start is set so that the first step lands on
  // the first control going forward, index (n - 1 + 1) % n = 0, or on the last one going back.
  if (start < 0) start = forward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Adding n before the remainder keeps the index from going negative when stepping back from 0.
    i = forward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[std::size_t(i)];
    // Coming back to current means a full circle without a candidate, so current itself is never
    // returned. For an outside current, the limit of n steps ends the loop instead.
    if (c == current) break;
    if ((!checkTabStop || c->TabStop()) && c->CanFocus()) return c;
  }
  return nullptr;
}

// Returns false and leaves the focus where it is when nothing else can take it.
bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  TWinControl* c = FindNextControl(current, forward, checkTabStop);
  if (!c) return false;
  c->SetFocus();
  return true;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// The key is passed by reference, so a handler can change it and the caller sees the new value;
// KeyPress works the same way.
void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DefaultKeyDown(WORD, TShiftState) {}
void TWinControl::DefaultKeyPress(char) {}

bool TWinControl::WantsKey(WORD) const { return false; }

}  // namespace platform::vcl
