// WindowDriver_test.cpp - the window driver over a fake window system: what
// a renderer is shown (kinds, bounds, focus, grid rows read in place), the
// actions it hands back (one no person could do is dropped), right-click
// menus, timers, the hourglass and the window's end.
#include "Fixture.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/cxGrid.h"

#include <deque>

namespace vcltest {
namespace {

/// Plays one answer per turn; records what it was shown.
class FakeWindows : public TWindowSystem {
 public:
  using Turn = std::function<UserAction(const FormView&, TRowSource&)>;
  // Consumed from the front, one for each request for an action.
  std::deque<Turn> turns;
  std::vector<FormView> shown;
  std::vector<std::uint64_t> closed;
  std::vector<int> cursors;

  // The view is recorded before the queue is looked at, so shown also counts a request that gets
  // no answer. Returning false tells the driver that no more actions will come.
  bool NextAction(const FormView& form, TRowSource& rows, UserAction& action) override {
    shown.push_back(form);
    if (turns.empty()) return false;
    // Taken out of the queue before it runs, so the callback stays alive on its own and may queue
    // further turns.
    Turn t = std::move(turns.front());
    turns.pop_front();
    action = t(form, rows);
    return true;
  }
  // Accepts every dialog with OK and no text, so a test here needs no scripted replies.
  DialogAnswer Dialog(const DialogRequest&) override { return {mrOk, {}}; }
  void CloseWindow(std::uint64_t id) override { closed.push_back(id); }
  void SetCursor(int cursor) override { cursors.push_back(cursor); }

  FakeWindows& then(UserAction a) {
    // The action is copied into the turn and returned whatever the form looks like, for steps that
    // have nothing to inspect.
    turns.push_back([a](const FormView&, TRowSource&) { return a; });
    return *this;
  }
};

UserAction act(ActionKind k, std::string name = {}, int index = 0) {
  UserAction a;
  a.kind = k;
  a.name = std::move(name);
  a.index = index;
  return a;
}

// Returns a reference into the view, which must outlive it. An unknown name throws, so no caller
// has to test for a missing control.
const ControlView& control(const FormView& v, std::string_view name) {
  for (const ControlView& c : v.controls)
    if (c.name == name) return c;
  throw std::logic_error("no control " + std::string(name));
}

class WindowDriverTest : public VclTest {};

TEST_F(WindowDriverTest, DescribesControlsAndReadsGridRowsInPlace) {
  auto* f = Create<TF_Cadastro>(nullptr);
  f->SetBounds(0, 0, 300, 200);
  f->DBEdit_Codigo->SetBounds(10, 20, 80, 21);
  auto* pages = new TPageControl(f);
  pages->SetName("Pages");
  pages->SetParent(f);
  auto* sheet1 = new TTabSheet(f);
  sheet1->SetName("Sheet1");
  sheet1->SetPageControl(pages);
  auto* sheet2 = new TTabSheet(f);
  sheet2->SetName("Sheet2");
  sheet2->SetPageControl(pages);
  auto* box = new TCheckBox(sheet2);
  box->SetName("Box");
  box->SetParent(sheet2);
  pages->SetActivePage(sheet2);
  // Counts cursor moves of the dataset; it has to stay at zero while the grid rows are read.
  int scrolls = 0;
  f->Q.AfterScroll = [&](platform::db::TDataSet&) { ++scrolls; };

  FakeWindows windows;
  std::vector<GridRow> rows(3);
  bool second = false;
  windows.turns.push_back([&](const FormView& v, TRowSource& src) {
    // A control refers to its grid by position in v.grids, so the view can be followed without any
    // pointer into the form.
    const GridView& g = v.grids.at(std::size_t(control(v, "DBGrid1").grid));
    EXPECT_EQ(g.rowCount, 2);
    EXPECT_EQ(g.current, 0);
    EXPECT_TRUE(src.Row(0, 1, rows[0]));
    // Positions count from 0: with two rows, 1 is the last valid one and 2 must be refused.
    EXPECT_FALSE(src.Row(0, 2, rows[1])) << "past the last row";
    return act(ActionKind::Focus, "DBEdit_Nome");
  });
  windows.turns.push_back([&](const FormView& v, TRowSource&) {
    // This is the view taken after the focus action, so it shows whether the action changed the
    // form.
    second = control(v, "DBEdit_Nome").focused && !control(v, "DBEdit_Codigo").focused;
    return act(ActionKind::Click, "B_Sair");
  });
  TWindowDriver driver(windows);
  EXPECT_EQ(f->ShowModal(), mrCancel);

  // The first view was stored before any action ran, so the focus is still on DBEdit_Codigo in it.
  const FormView& v = windows.shown.front();
  EXPECT_EQ(v.name, "F_Cadastro");
  EXPECT_TRUE(v.modal);
  EXPECT_EQ(v.width, 300);
  // Kinds and bounds as the model has them; parents come before their children.
  const struct {
    const char* name;
    WidgetKind kind;
  } kinds[] = {{"B_Grava", WidgetKind::SpeedButton}, {"DBEdit_Codigo", WidgetKind::Edit},
               {"DBGrid1", WidgetKind::DataGrid},    {"Pages", WidgetKind::PageControl},
               {"Sheet2", WidgetKind::TabSheet},     {"Box", WidgetKind::CheckBox}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(control(v, k.name).kind, k.kind);
  }
  const ControlView& codigo = control(v, "DBEdit_Codigo");
  EXPECT_EQ(codigo.left, 10);
  EXPECT_EQ(codigo.width, 80);
  EXPECT_EQ(codigo.text, "10");
  EXPECT_TRUE(codigo.focused) << "the first control of the tab order";
  // activePage and parent are positions in v.controls, resolved here back to names.
  EXPECT_EQ(v.controls.at(std::size_t(control(v, "Pages").activePage)).name, "Sheet2");
  EXPECT_EQ(v.controls.at(std::size_t(control(v, "Box").parent)).name, "Sheet2");
  // The second row was read where it lies: no move, no scroll event.
  ASSERT_EQ(rows[0].cells.size(), 3u);
  // Row position 1 holds record 2: positions count from 0 and records from 1.
  EXPECT_EQ(rows[0].record, 2);
  EXPECT_EQ(rows[0].cells[1].text, "Feijão");
  EXPECT_FALSE(rows[0].current);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(f->Q.RecNo(), 1);
  EXPECT_TRUE(second) << "the focus action moved the focus";
  // Leaving the modal loop takes the window down.
  EXPECT_EQ(windows.closed, std::vector<std::uint64_t>{v.id});
  f->Free();
}

// A data grid's row style reaches its cells; a grouped view serves its group rows (no cells) and
// the records of the open groups, and a click on a group row closes it.
// A toolbar's dividers and separators only space its buttons: shown as no button at all.
TEST_F(WindowDriverTest, AToolbarsDividerIsNoButton) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* barra = new TToolBar(f);
  barra->SetName("Barra");
  barra->SetParent(f);
  const std::pair<const char*, TToolButtonStyle> botoes[] = {{"Botao", TToolButtonStyle::tbsButton},
                                                              {"Divisor", TToolButtonStyle::tbsDivider},
                                                              {"Separador", TToolButtonStyle::tbsSeparator}};
  for (auto [nome, estilo] : botoes) {
    auto* b = new TToolButton(f);
    b->SetName(nome);
    b->Style = estilo;
    b->SetParent(barra);
  }
  // Describes the form directly, with no driver and no modal loop.
  const FormView v = DescribeForm(*f, 1);
  EXPECT_EQ(control(v, "Botao").kind, WidgetKind::SpeedButton);
  // The divider is still listed in the view, since the lookup would throw otherwise; only its kind
  // keeps it from being drawn as a button.
  EXPECT_EQ(control(v, "Divisor").kind, WidgetKind::Other);
  EXPECT_EQ(control(v, "Separador").kind, WidgetKind::Other);
  f->Free();
}

TEST_F(WindowDriverTest, RowStylesAndGroupRows) {
  auto* f = Create<TF_Cadastro>(nullptr);
  // The handler reads CODIGO from the dataset, so during the call the dataset must answer for the
  // row being drawn and not for the current one. Row 1 has code 20 and turns blue.
  f->Grid->OnGetRowStyle = [f](TDBGrid&, int, bool selected, TDBGridRowStyle& s) {
    if (!selected && f->Q.FieldByName("CODIGO").AsInteger() == 20) s.TextColor = clBlue;
  };
  auto* grid = new TcxGrid(f);
  grid->SetName("cxGrid1");
  grid->SetParent(f);
  auto* view = new TcxGridDBTableView(f);
  view->DataController.DataSource = &f->DS;
  TcxGridColumn* descricao = view->CreateColumn("viewDESCRICAO", "Tipo", "DESCRICAO");
  // Grouping does not need the column to be visible. Hidden, it leaves the name as cell 0 of each
  // record row.
  descricao->Visible = false;
  descricao->GroupIndex = 0;
  view->CreateColumn("viewNOME", "Nome", "NOME");
  grid->AddLevel(view);
  view->FullExpand();

  FakeWindows windows;
  windows.turns.push_back([&](const FormView& v, TRowSource& src) {
    const int dados = control(v, "DBGrid1").grid;
    GridRow r;
    EXPECT_TRUE(src.Row(dados, 1, r));
    EXPECT_EQ(r.cells.at(0).textColor, clBlue);
    EXPECT_TRUE(src.Row(dados, 0, r));
    EXPECT_EQ(r.cells.at(0).textColor, clWindowText) << "the current row";
    const int g = control(v, "cxGrid1").grid;
    const GridView& gv = v.grids.at(std::size_t(g));
    EXPECT_EQ(gv.rowCount, 4);
    // Group rows take up positions too: 0 Cereal, 1 Arroz, 2 Leguminosa, 3 Feijão. The current
    // record is the first one, so current is 1 and not 0.
    EXPECT_EQ(gv.groupRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(gv.current, 1);
    std::string linhas;
    for (int p = 0; p < gv.rowCount; ++p) {
      EXPECT_TRUE(src.Row(g, p, r));
      // Only group rows carry a group text. Their cells must not be read, so record rows alone go
      // through cells.at(0).
      linhas += r.group.empty() ? std::to_string(r.record) + ":" + r.cells.at(0).text + ";" : r.group + ";";
    }
    EXPECT_EQ(linhas, "Tipo: Cereal;1:Arroz;Tipo: Leguminosa;2:Feijão;");
    // The index is the position of the group row among all rows, here Leguminosa; on = false asks
    // to close it.
    UserAction a = act(ActionKind::ExpandGroup, "cxGrid1", 2);
    a.on = false;
    return a;
  });
  windows.turns.push_back([&](const FormView& v, TRowSource& src) {
    const int g = control(v, "cxGrid1").grid;
    // Closing the group takes away its single record, 4 - 1 = 3, while the group row itself stays
    // at position 2.
    EXPECT_EQ(v.grids.at(std::size_t(g)).rowCount, 3);
    GridRow r;
    EXPECT_TRUE(src.Row(g, 2, r));
    EXPECT_FALSE(r.expanded);
    return act(ActionKind::Click, "B_Sair");
  });
  TWindowDriver driver(windows);
  f->ShowModal();
  EXPECT_EQ(windows.shown.size(), 2u);
  f->Free();
}

TEST_F(WindowDriverTest, AnImpossibleActionIsDroppedAndTheLoopGoesOn) {
  auto* f = Create<TF_Cadastro>(nullptr);
  f->B_Grava->SetEnabled(false);
  FakeWindows windows;
  windows.then(act(ActionKind::Click, "B_Grava"))  // disabled meanwhile
      .then(act(ActionKind::Click, "B_Gone"))
      .then(act(ActionKind::Click, "B_Sair"));
  // The beep counter is shared by all tests, so only its growth counts: one for the disabled
  // button and one for the name that does not exist.
  const int beeps = BeepCount();
  TWindowDriver driver(windows);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(BeepCount(), beeps + 2);
  EXPECT_EQ(windows.shown.size(), 3u);
  f->Free();
}

// A window system with no more actions is shutting down: the modal loops
// end as when the application terminates, the inner form first.
TEST_F(WindowDriverTest, NoMoreActionsEndsTheModalLoopsAsTheApplicationTerminates) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* interno = Create<TF_Cadastro>(nullptr);
  int resultadoInterno = 0;
  // Replaces the button's own action, so the click opens a second modal form inside the first
  // one's loop.
  f->B_Grava->OnClick = [&](TObject*) { resultadoInterno = interno->ShowModal(); };
  FakeWindows windows;
  // The only action there is. The inner form's first request already gets false, and this has to
  // end both loops.
  windows.then(act(ActionKind::Click, "B_Grava"));
  TWindowDriver driver(windows);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(resultadoInterno, mrCancel);
  EXPECT_TRUE(Application->Terminated);
  // The flag belongs to the shared application and would otherwise carry over into the tests that
  // run later.
  Application->Terminated = false;
  interno->Free();
  f->Free();
}

TEST_F(WindowDriverTest, PopupMenusTimersAndTheHourglass) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* menu = new TPopupMenu(f);
  menu->SetName("Popup");
  auto* item = new TMenuItem(f);
  item->SetName("Popup_Limpa");
  item->Caption = "&Limpa";
  item->ShortCut = TextToShortCut("Ctrl+Del");
  menu->Items().Add(item);
  f->DBEdit_Nome->SetPopupMenu(menu);
  int popups = 0;
  menu->OnPopup = [&](TObject*) { ++popups; };
  auto* timer = new TTimer(f);
  timer->SetInterval(6000);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    ++ticks;
    // Lives only until the handler returns, so one tick yields exactly two cursor changes, the
    // hourglass and then the default.
    TCursorGuard busy;
  };

  FakeWindows windows;
  // Opens no window by itself: the menu is delivered as part of the next view.
  windows.then(act(ActionKind::Popup, "DBEdit_Nome"));
  windows.turns.push_back([](const FormView& v, TRowSource&) {
    // popup is a position in v.menus, or -1 when no menu is open; popupControl is the position of
    // the control it was opened on.
    EXPECT_GE(v.popup, 0);
    EXPECT_EQ(v.controls.at(std::size_t(v.popupControl)).name, "DBEdit_Nome");
    const MenuItemView& i = v.menus.at(std::size_t(v.popup)).at(0);
    EXPECT_EQ(i.name, "Popup_Limpa");
    EXPECT_EQ(i.shortcut, "Ctrl+Del");
    EXPECT_EQ(v.timerDue, 6000);
    // The index carries the time to wait. Waiting the full 6000 brings the timer to its due point
    // and fires it once.
    return act(ActionKind::Wait, {}, 6000);
  });
  windows.turns.push_back([](const FormView& v, TRowSource&) {
    EXPECT_EQ(v.popup, -1) << "shown once";
    // After the tick the timer starts over, so a whole interval is left again.
    EXPECT_EQ(v.timerDue, 6000);
    return act(ActionKind::Close);
  });
  TWindowDriver driver(windows);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(windows.cursors, (std::vector<int>{crHourGlass, crDefault}));
  f->Free();
}

}  // namespace
}  // namespace vcltest
