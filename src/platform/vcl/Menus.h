// Menus.h - main menus, popup menus and their items.
//
// A menu item is a component with Caption, ShortCut, Enabled, Visible,
// Checked, OnClick and sub-items (owned by the item's owner, listed under
// the item). A shortcut reaches an item only through a menu that is in
// force: the popup menu of the focused control or of one of its parents
// (the form included), then the form's main menu (TForm::DispatchShortCut).
// A hidden or disabled item, or one under such an item, does not answer.
#pragma once

#include "platform/vcl/Classes.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner = nullptr);
  ~TMenuItem() override;
  VCL_CLASS(TMenuItem, TComponent)

  std::string Caption;
  TShortCut ShortCut = 0;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  /// Fires OnClick (programmatic clicks are not filtered by Enabled).
  virtual void Click();
  TNotifyEvent OnClick;

  /// Appends `item` as a sub-item (it keeps its owner).
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  int Count() const { return int(m_items.size()); }
  TMenuItem* Items(int index) const { return m_items.at(std::size_t(index)); }
  TMenuItem* Parent() const { return m_parent; }
  /// A separator ("-").
  bool IsLine() const { return Caption == "-"; }
  /// The enabled, visible item under this one (depth first) with that shortcut.
  TMenuItem* FindShortCut(TShortCut sc);

 private:
  std::vector<TMenuItem*> m_items;
  TMenuItem* m_parent = nullptr;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* owner = nullptr);
  ~TMenu() override;
  VCL_CLASS(TMenu, TComponent)
  /// The invisible root item; top-level items are its sub-items.
  TMenuItem& Items() { return *m_root; }
  const TMenuItem& Items() const { return *m_root; }
  /// Clicks the item with that shortcut; false when none answers.
  bool IsShortCut(TShortCut sc);

 private:
  TMenuItem* m_root;
};

class TMainMenu : public TMenu {
 public:
  using TMenu::TMenu;
  VCL_CLASS(TMainMenu, TMenu)
};

class TPopupMenu : public TMenu {
 public:
  using TMenu::TMenu;
  VCL_CLASS(TPopupMenu, TMenu)
  /// Fires OnPopup (the item list is then shown by the renderer).
  void Popup(TComponent* popupComponent = nullptr);
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
};

}  // namespace platform::vcl
