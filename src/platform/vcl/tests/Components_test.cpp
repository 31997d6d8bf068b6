// Components_test.cpp - exact class names walked in component order,
// ownership, names, free notifications and destruction events.
#include "Fixture.h"

namespace vcltest {
namespace {

// A descendant reports its own class name: an exact-name walk skips it.
class TMeuSpeedButton : public TSpeedButton {
 public:
  using TSpeedButton::TSpeedButton;
  VCL_CLASS(TMeuSpeedButton, TSpeedButton)
};
class TMeuDBGrid : public TDBGrid {
 public:
  using TDBGrid::TDBGrid;
  VCL_CLASS(TMeuDBGrid, TDBGrid)
};

// The owner takes charge of freeing the component. A parent is set as well only when T is a
// control and the owner is a windowed control, so a menu item added to a form is owned but has no
// parent.
template <class T>
T* add(TComponent* owner, const char* name) {
  auto* c = new T(owner);
  c->SetName(name);
  // The compile-time test is needed because SetParent is not compiled for types outside TControl,
  // such as TMenuItem.
  if constexpr (std::is_base_of_v<TControl, T>)
    if (auto* w = dynamic_cast<TWinControl*>(owner)) c->SetParent(w);
  return c;
}

TEST(Components, WalkedInComponentOrderByExactClassName) {
  auto* f = Create<TForm>(nullptr);
  add<TSpeedButton>(f, "B_Novo");
  add<TMenuItem>(f, "Novo1");
  add<TDBGrid>(f, "DBGrid1");
  add<TSpeedButton>(f, "B_Sair");
  add<TMeuSpeedButton>(f, "B_Especial");
  add<TMenuItem>(f, "Sair1");
  add<TMeuDBGrid>(f, "DBGrid2");
  add<TDBEdit>(f, "DBEdit1");
  add<TSpeedButton>(f, "B_Grava");

  // The read-only recording of the record editors: exact names, B_Sair and Sair1 spared.
  std::vector<std::string> recorded;
  for (int i = 0; i < f->ComponentCount(); ++i) {
    TComponent* c = f->Components(i);
    const std::string cls = c->ClassName();
    // Comparing the class name as text leaves out descendants, so B_Especial and DBGrid2 fail the
    // test although they inherit from the listed classes.
    if ((cls == "TSpeedButton" && c->Name() != "B_Sair") ||
        (cls == "TMenuItem" && c->Name() != "Sair1") || cls == "TDBGrid")
      recorded.push_back(cls + ":" + c->Name());
  }
  EXPECT_EQ(recorded, (std::vector<std::string>{"TSpeedButton:B_Novo", "TMenuItem:Novo1",
                                                "TDBGrid:DBGrid1", "TSpeedButton:B_Grava"}));
  // Class tests that accept descendants do see them.
  TComponent* special = f->FindComponent("b_especial");
  // The lookup ignores case: "b_especial" finds B_Especial.
  ASSERT_NE(special, nullptr);
  EXPECT_STREQ(special->ClassName(), "TMeuSpeedButton");
  EXPECT_TRUE(special->InheritsFrom("TSpeedButton"));
  EXPECT_TRUE(special->InheritsFrom("TGraphicControl"));
  EXPECT_FALSE(special->InheritsFrom("TWinControl"));
  EXPECT_TRUE(f->FindComponent("DBEdit1")->InheritsFrom("TCustomEdit"));
  // Indexes start at 0 and follow creation order: B_Novo is 0, Novo1 1, DBGrid1 2, B_Sair 3,
  // B_Especial 4, Sair1 5, DBGrid2 6.
  EXPECT_EQ(f->FindComponent("DBGrid2")->ComponentIndex(), 6);
  f->Free();
}

TEST(Components, NamesAreUniqueAmongSiblingsInAnyCase) {
  TComponent owner;
  add<TComponent>(&owner, "Q_Nota");
  auto* other = new TComponent(&owner);
  EXPECT_THROW(other->SetName("q_nota"), EComponentError);
  EXPECT_NO_THROW(other->SetName("Q_Item"));
  auto* unnamed = new TComponent(&owner);
  EXPECT_NO_THROW(unnamed->SetName(""));
  EXPECT_EQ(owner.FindComponent(""), nullptr);
}

TEST(Components, FreeRunsOnDestroyAndTellsWhoWatched) {
  std::vector<std::string> log;
  auto* f = Create<TForm>(nullptr);
  auto* edit = add<TEdit>(f, "Edit1");
  auto* menu = add<TPopupMenu>(f, "PopupMenu1");
  edit->SetPopupMenu(menu);
  auto* panel = add<TPanel>(f, "Panel1");
  auto* inner = new TEdit(nullptr);  // not owned, but parented: the parent frees it
  inner->SetParent(panel);
  // The weak token can be asked after the edit is gone, when the pointer inner may no longer be
  // used.
  const std::weak_ptr<void> innerAlive = inner->AliveToken();
  f->OnDestroy = [&](TObject*) { log.push_back("destroy " + f->Name()); };
  menu->Free();
  EXPECT_EQ(edit->PopupMenu(), nullptr);
  // Edit1 and Panel1 remain. The inner edit has no owner, so it never counts here.
  EXPECT_EQ(f->ComponentCount(), 2);
  panel->Free();
  EXPECT_TRUE(innerAlive.expired());
  // The OnDestroy handler reads f by reference during the destruction, so a copy is handed over to
  // be set to null and f keeps its value.
  TForm* g = f;
  FreeAndNil(g);
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"destroy "});
}

TEST(Components, FocusedControlFreedLeavesNoActiveControl) {
  auto* f = Create<TForm>(nullptr);
  auto* e = add<TEdit>(f, "Edit1");
  f->SetActiveControl(e);
  e->Free();
  EXPECT_EQ(f->ActiveControl(), nullptr);
  f->Free();
}

}  // namespace
}  // namespace vcltest
