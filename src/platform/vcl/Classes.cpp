// Classes.cpp - components (ownership, names, free notifications) and the
// key and shortcut names.
//
// Destruction order: Free() runs BeforeDestruction, then frees the owned
// components last-created first while the owner is still whole, then
// deletes. Each component, as it goes, tells its free-notification peers
// and its owner, and its alive token expires.
#include "platform/vcl/Classes.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace platform::vcl {

// The notify and notifiedBy lists mirror each other: when A has B in notify, B has A in
// notifiedBy. Each change must edit both sides, or a destroyed component stays reachable through a
// stale pointer.
struct TComponent::Impl {
  std::string name;
  TComponent* owner = nullptr;
  std::vector<TComponent*> components;
  std::intptr_t tag = 0;
  std::vector<TComponent*> notify;      // told when this one goes
  std::vector<TComponent*> notifiedBy;  // will tell this one
  // This is the only lasting strong reference; AliveToken hands out weak ones, so resetting it
  // expires every token at once.
  std::shared_ptr<int> alive = std::make_shared<int>(1);
  bool destroying = false;
  bool beforeDone = false;
};

// Removes the first match and ignores an absent one. One is enough because these lists hold no
// duplicates.
static void eraseOne(std::vector<TComponent*>& v, TComponent* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it != v.end()) v.erase(it);
}

TComponent::TComponent(TComponent* owner) : d(std::make_unique<Impl>()) {
  if (owner) owner->insertComponent(this);
}

// Runs after the derived destructors, so virtual calls on this object now reach only the
// TComponent versions. The loop frees whatever is still owned, which matters for a plain delete;
// it ends because each child removes itself from the list as it goes.
TComponent::~TComponent() {
  d->destroying = true;
  while (!d->components.empty()) d->components.back()->Free();
  // Iterates over a copy because a peer's Notification may call RemoveFreeNotification and so
  // change the original list.
  std::vector<TComponent*> peers = d->notify;
  for (TComponent* p : peers) {
    eraseOne(p->d->notifiedBy, this);
    p->Notification(this, TOperation::opRemove);
  }
  // Drops this component from the lists of those that would have told it, so they do not notify a
  // deleted object later.
  for (TComponent* p : d->notifiedBy) eraseOne(p->d->notify, this);
  if (d->owner) {
    // The local copy is needed because removeComponent clears d->owner. The child leaves the list
    // first, so the owner's Notification no longer finds it there.
    TComponent* owner = d->owner;
    owner->removeComponent(this);
    owner->Notification(this, TOperation::opRemove);
  }
  d->alive.reset();
}

void TComponent::insertComponent(TComponent* c) {
  c->d->owner = this;
  d->components.push_back(c);
}

void TComponent::removeComponent(TComponent* c) {
  eraseOne(d->components, c);
  c->d->owner = nullptr;
}

const std::string& TComponent::Name() const { return d->name; }

void TComponent::SetName(std::string name) {
  // A name that differs only in letter case is stored without a lookup, so "edit1" can become
  // "Edit1".
  if (platform::SameText(name, d->name)) {
    d->name = std::move(name);
    return;
  }
  // Only nonempty names must be unique among siblings, so many components may stay unnamed. The
  // check comes before the assignment, which leaves the old name in place when it throws.
  if (d->owner && !name.empty()) {
    TComponent* other = d->owner->FindComponent(name);
    if (other && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  d->name = std::move(name);
}

TComponent* TComponent::Owner() const { return d->owner; }
int TComponent::ComponentCount() const { return int(d->components.size()); }

TComponent* TComponent::Components(int index) const {
  assert(index >= 0 && index < ComponentCount() && "component index out of range");
  return d->components[std::size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (!d->owner) return -1;
  const auto& v = d->owner->d->components;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

// Searches direct children only, not their own components. An empty name returns nullptr at once,
// otherwise it would match the first unnamed child.
TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : d->components)
    if (platform::SameText(c->d->name, name)) return c;
  return nullptr;
}

std::intptr_t TComponent::Tag() const { return d->tag; }
void TComponent::SetTag(std::intptr_t tag) { d->tag = tag; }

void TComponent::Free() {
  // The flag limits BeforeDestruction to one run. Children are freed here, before delete, so that
  // the owner's overridden Notification still receives their removal; inside the destructor the
  // override would already be gone.
  if (!d->beforeDone) {
    d->beforeDone = true;
    d->destroying = true;
    BeforeDestruction();
    while (!d->components.empty()) d->components.back()->Free();
  }
  delete this;
}

// Null, the component itself and a repeated registration are ignored, so each peer is told once.
void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(d->notify.begin(), d->notify.end(), other) != d->notify.end()) return;
  d->notify.push_back(other);
  other->d->notifiedBy.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  eraseOne(d->notify, other);
  eraseOne(other->d->notifiedBy, this);
}

std::weak_ptr<void> TComponent::AliveToken() const { return d->alive; }
bool TComponent::Destroying() const { return d->destroying; }
void TComponent::BeforeDestruction() {}
void TComponent::Notification(TComponent*, TOperation) {}

// ---- shortcuts -------------------------------------------------------------

namespace {
struct KeyName {
  WORD key;
  const char* name;
};
// First name of a key is the one ShortCutToText writes.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_RETURN, "Return"},
    {VK_ESCAPE, "Esc"},  {VK_ESCAPE, "Escape"}, {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},
    {VK_NEXT, "PgDn"},   {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},
    {VK_INSERT, "Insert"}, {VK_DELETE, "Del"}, {VK_DELETE, "Delete"},
};
}  // namespace

// The low 12 bits hold the key and the high bits the modifiers, whose values differ from the ss
// flags and so are mapped one by one. Ctrl+S is 0x53 | 0x4000 = 0x4053.
TShortCut ShortCut(WORD key, TShiftState shift) {
  TShortCut sc = TShortCut(key & 0x0FFF);
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut sc, WORD& key, TShiftState& shift) {
  key = WORD(sc & 0x0FFF);
  shift = ssNone;
  if (sc & scShift) shift |= ssShift;
  if (sc & scCtrl) shift |= ssCtrl;
  if (sc & scAlt) shift |= ssAlt;
}

// Returns 0 for an unknown name. The one-character case comes first, so "F" is the letter while
// "F12" gives 112 + 12 - 1 = 123; "F13" is out of range, misses the table and gives 0.
static WORD keyFromName(std::string_view n) {
  if (n.empty()) return 0;
  if (n.size() == 1) {
    char c = n[0];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return WORD(c);
    return 0;
  }
  if ((n[0] == 'F' || n[0] == 'f') && n.size() <= 3) {
    int f = 0;
    if (platform::TryStrToInt(n.substr(1), f) && f >= 1 && f <= 12) return WORD(VK_F1 + f - 1);
  }
  for (const KeyName& k : kKeyNames)
    if (platform::SameText(n, k.name)) return k.key;
  return 0;
}

TShortCut TextToShortCut(std::string_view text) {
  TShiftState shift = ssNone;
  for (;;) {
    std::size_t plus = text.find('+');
    // A plus sign at the very end is not a separator. "Ctrl+" therefore reaches keyFromName whole,
    // matches nothing and yields 0.
    if (plus == std::string_view::npos || plus + 1 >= text.size()) break;
    std::string_view mod = text.substr(0, plus);
    if (platform::SameText(mod, "Ctrl")) shift |= ssCtrl;
    else if (platform::SameText(mod, "Alt")) shift |= ssAlt;
    else if (platform::SameText(mod, "Shift")) shift |= ssShift;
    else return 0;
    text.remove_prefix(plus + 1);
  }
  WORD key = keyFromName(text);
  return key ? ShortCut(key, shift) : TShortCut(0);
}

// Modifiers come out in a fixed order, so "Ctrl+Shift+S" is written back as "Shift+Ctrl+S", which
// parses to the same value. A key without a name gives "" even when modifiers are set.
std::string ShortCutToText(TShortCut sc) {
  WORD key;
  TShiftState shift;
  ShortCutToKey(sc, key, shift);
  if (!key) return "";
  std::string name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) name = std::string(1, char(key));
  else if (key >= VK_F1 && key <= VK_F12) name = "F" + std::to_string(key - VK_F1 + 1);
  else
    for (const KeyName& k : kKeyNames)
      if (k.key == key) {
        name = k.name;
        break;
      }
  if (name.empty()) return "";
  std::string out;
  if (shift & ssShift) out += "Shift+";
  if (shift & ssCtrl) out += "Ctrl+";
  if (shift & ssAlt) out += "Alt+";
  return out + name;
}

std::string StripHotkey(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // Skipping the second mark keeps it from being read as the start of another pair: "&&&Grava"
      // becomes "&Grava". A lone mark, also at the end, is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// The number is appended to the original name and not to the last candidate, so the third "Form"
// is "Form_2", not "Form_1_2". Without an owner the name comes back unchanged.
std::string UniqueComponentName(const TComponent* owner, std::string_view name) {
  std::string candidate(name);
  for (int n = 1; owner && owner->FindComponent(candidate); ++n)
    candidate = std::string(name) + "_" + std::to_string(n);
  return candidate;
}

}  // namespace platform::vcl
