// Menus.cpp - menu items, menus and shortcut lookup.
#include "platform/vcl/Menus.h"

#include <algorithm>

namespace platform::vcl {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Sub-items are detached, not deleted, since their owner frees them. Leaving the parent's list
// keeps it from holding a dangling pointer.
TMenuItem::~TMenuItem() {
  for (TMenuItem* i : m_items) i->m_parent = nullptr;
  if (m_parent) m_parent->Remove(this);
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TMenuItem::Add(TMenuItem* item) {
  if (!item || item == this) return;
  // An item is listed under one parent at a time; adding it again to the same parent moves it to
  // the end.
  if (item->m_parent) item->m_parent->Remove(item);
  item->m_parent = this;
  m_items.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end()) return;
  m_items.erase(it);
  item->m_parent = nullptr;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc) {
  for (TMenuItem* i : m_items) {
    // Skipping here passes over the whole subtree, so a sub-item of a disabled item is not found.
    if (!i->Visible || !i->Enabled) continue;
    if (i->ShortCut == sc) return i;
    if (TMenuItem* sub = i->FindShortCut(sc)) return sub;
  }
  return nullptr;
}

// The root item belongs to the menu; it is never listed among the form's components.
TMenu::TMenu(TComponent* owner) : TComponent(owner), m_root(new TMenuItem(nullptr)) {}

// Frees the root alone; its destructor detaches the top-level items.
TMenu::~TMenu() { delete m_root; }

bool TMenu::IsShortCut(TShortCut sc) {
  TMenuItem* item = m_root->FindShortCut(sc);
  if (!item) return false;
  item->Click();
  return true;
}

void TPopupMenu::Popup(TComponent* popupComponent) {
  // Set before the event so that the handler can read it.
  PopupComponent = popupComponent;
  if (OnPopup) OnPopup(this);
}

}  // namespace platform::vcl
