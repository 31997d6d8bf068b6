// Misc_test.cpp - form life events, closing rules, timers on the test
// clock, the language dispatcher and string tables.
#include "Fixture.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Translation.h"

#include <cstdlib>

namespace vcltest {
namespace {

// Drives the form, dialog and component classes through real objects and compares the exact order
// of what they report. In the modal tests, handlers append to a log, a TScriptedDriver queues user
// steps against a form's name, and ShowModal runs those steps in order until the form closes. The
// expected log therefore checks both which events fire and which stay silent. Controls and timers
// are created with an owner, so freeing the form is enough to free them. Application, Screen and
// the timer clock are global, which is why clock values are measured from a starting point and the
// shutdown test runs in a child process.
class Forms : public VclTest {};

TEST_F(Forms, EventOrderAndClosingRules) {
  std::vector<std::string> log;
  auto* f = new TForm(nullptr);
  f->SetName("F_Eventos");
  auto* e = new TEdit(f);
  e->SetName("Edit1");
  e->SetParent(f);
  auto* ok = new TBitBtn(f);
  ok->SetName("B_OK");
  ok->SetParent(f);
  // No OnClick is needed: a click passes this result to the form, and that makes the modal loop
  // ask OnCloseQuery.
  ok->ModalResult = mrOk;
  f->OnCreate = [&](TObject*) { log.push_back("create"); };
  f->OnShow = [&](TObject*) { log.push_back("show"); };
  f->OnActivate = [&](TObject*) { log.push_back("activate"); };
  e->OnEnter = [&](TObject*) { log.push_back("enter"); };
  e->OnExit = [&](TObject*) { log.push_back("exit"); };
  // Shared by reference between the query handler and the second script step, so the same button
  // is refused once and then accepted.
  bool allow = false;
  f->OnCloseQuery = [&](TObject*, bool& can) {
    log.push_back("closequery");
    can = allow;
  };
  f->OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
  f->OnHide = [&](TObject*) { log.push_back("hide"); };
  f->AfterConstruction();
  f->AfterConstruction();  // once only
  TScriptedDriver script;
  script.On("F_Eventos", [&](TCustomForm& form) { UserClick(form, "B_OK"); })
      .On("F_Eventos", [&](TCustomForm& form) {
        EXPECT_EQ(form.ModalResult(), mrNone);  // refused: the loop goes on
        allow = true;
        UserClick(form, "B_OK");
      });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The first click moves the focus from Edit1 to B_OK, hence a single "exit". The second click
  // finds the focus already there and adds only its "closequery", after which the accepted close
  // runs "close" and "hide".
  EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "activate", "enter", "exit",
                                           "closequery", "closequery", "close", "hide"}));
  f->Show();
  // A form that is already showing cannot be made modal; the call throws and leaves it open for
  // the Close below.
  EXPECT_THROW(f->ShowModal(), EInvalidOperation);
  f->Close();  // modeless: query and close, then hidden
  EXPECT_FALSE(f->Visible());
  f->Free();
}

TEST_F(Forms, ReleaseWaitsForMessagesAndPostedCloseSkipsAFreedForm) {
  auto* f = Create<TForm>(nullptr);
  f->Show();
  f->Release();
  // The token observes the form without owning it. After ProcessMessages the pointer f dangles, so
  // only the token may be consulted.
  const std::weak_ptr<void> alive = f->AliveToken();
  EXPECT_FALSE(alive.expired());
  Application->ProcessMessages();
  EXPECT_TRUE(alive.expired());
  auto* g = Create<TForm>(nullptr);
  g->Show();
  // The queued close still refers to g when g is freed, so handling the message must not touch the
  // dead form.
  g->PostClose();
  g->Free();
  EXPECT_NO_THROW(Application->ProcessMessages());
}

TEST_F(Forms, DataModuleEventsAndCreationIntoItsVariable) {
  std::vector<std::string> log;
  struct TDM_Teste : TDataModule {
    explicit TDM_Teste(TComponent* owner, std::vector<std::string>& log) : TDataModule(owner) {
      // The handler is assigned in the constructor body, so a "create" entry proves that the event
      // fires after construction and not from the base constructor.
      OnCreate = [&log](TObject*) { log.push_back("create"); };
      OnDestroy = [&log](TObject*) { log.push_back("destroy"); };
      new TTimer(this);
    }
  };
  auto* dm = Create<TDM_Teste>(nullptr, log);
  EXPECT_EQ(dm->ComponentCount(), 1);
  dm->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"create", "destroy"}));
}

TEST_F(Forms, CursorGuardRestoresAfterFailure) {
  // The guard lives inside the try block, so unwinding destroys it and puts the cursor back before
  // the catch body is entered.
  try {
    TCursorGuard wait;
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// Runs in a child process: the application is gone afterwards.
void FinalisesTheApplicationOnce() {
  std::vector<std::string> log;
  TForm* f = nullptr;
  // The form is stored in f but belongs to the application, so FinalizaAplicacao frees it and its
  // timer; f and t must not be used after that call.
  Application->CreateForm(f);
  f->OnDestroy = [&log](TObject*) { log.push_back("destroy"); };
  auto* t = new TTimer(f);
  t->SetInterval(10);
  // This and the clipboard text leave something behind, so that the later check for emptiness
  // proves a real cleanup.
  ShowMessage("aviso");
  Clipboard().SetAsText("copiado");
  FinalizaAplicacao();
  // Exit code 1 means the globals survived or the form was not destroyed exactly once; code 2
  // means dialog or clipboard content remained. _Exit skips the exit handlers, while the
  // successful path uses std::exit and so runs static destruction as well.
  if (Application || Screen || log != std::vector<std::string>{"destroy"}) std::_Exit(1);
  FinalizaAplicacao();  // again: nothing left to free
  if (!Transcript().empty() || !Clipboard().AsText().empty()) std::_Exit(2);
  FinalizaDialogos();
  std::exit(0);
}

TEST(FinalizaAplicacao, FreesTheOwnedFormsAndIsSafeTwice) {
  EXPECT_EXIT(FinalisesTheApplicationOnce(), testing::ExitedWithCode(0), "");
}

TEST_F(Forms, PageControlTabsAndControlsOnHiddenPages) {
  TForm* global = nullptr;
  Application->CreateForm(global);  // into its variable, owned by the application
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->Owner(), Application);
  global->SetName("F_Paginas");
  auto* pc = new TPageControl(global);
  pc->SetParent(global);
  // The form owns the sheets, and the page control orders them as they are attached: TabGeral,
  // TabItens, TabXML. The first one attached is the active page when the form opens.
  auto sheet = [&](const char* name) {
    auto* t = new TTabSheet(global);
    t->SetName(name);
    t->SetPageControl(pc);
    return t;
  };
  TTabSheet* geral = sheet("TabGeral");
  TTabSheet* itens = sheet("TabItens");
  TTabSheet* xml = sheet("TabXML");
  auto* edit = new TEdit(global);
  edit->SetName("EditItem");
  edit->SetParent(itens);
  std::vector<std::string> log;
  itens->OnShow = [&](TObject*) { log.push_back("show itens"); };
  bool allow = false;
  pc->OnChanging = [&](TObject*, bool& a) {
    log.push_back("changing");
    a = allow;
  };
  pc->OnChange = [&](TObject*) { log.push_back("change"); };
  TScriptedDriver script;
  script.On("F_Paginas", [&](TCustomForm& form) {
    EXPECT_EQ(pc->ActivePage(), geral);
    EXPECT_FALSE(edit->CanFocus());  // on a page that is not shown
    UserSelectTab(form, "TabItens");
    EXPECT_EQ(pc->ActivePage(), geral);  // refused
    allow = true;
    UserSelectTab(form, "TabItens");
    EXPECT_TRUE(edit->CanFocus());
    itens->SetTabVisible(false);  // the active tab hidden: the next visible one
    EXPECT_EQ(pc->ActivePage(), xml);
    pc->SetActivePage(geral);  // programmatic: no OnChange
    // Ends the modal loop; without it the script would run out of steps while the form is still
    // open.
    form.Close();
  });
  global->ShowModal();
  // The first "changing" is the refused attempt. The second is accepted, and the new page's OnShow
  // comes before the control's OnChange. Hiding the tab and setting the page from code add no
  // entry.
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "show itens", "change"}));
  FreeAndNil(global);
}

TEST(Timers, FireInClockOrderWhileEnabled) {
  std::vector<std::string> ticks;
  TComponent owner;
  auto* fast = new TTimer(&owner);
  fast->SetInterval(100);
  int fastTicks = 0;
  fast->OnTimer = [&](TObject*) {
    ticks.push_back("fast@" + std::to_string(Application->TimerClock()));
    // The timer switches itself off inside its own third tick, so nothing more may come from it
    // although the clock moves on.
    if (++fastTicks == 3) fast->SetEnabled(false);
  };
  auto* slow = new TTimer(&owner);
  slow->SetInterval(250);
  slow->OnTimer = [&](TObject*) { ticks.push_back("slow"); };
  const long long t0 = Application->TimerClock();
  // Within these 520 units the ticks fall at 100 and 200 (fast), 250 (slow), 300 (fast, its last)
  // and 500 (slow), five in all.
  Application->AdvanceTime(520);
  EXPECT_EQ(Application->TimerClock(), t0 + 520);
  ASSERT_EQ(ticks.size(), 5u);
  EXPECT_EQ(ticks[0], "fast@" + std::to_string(t0 + 100));
  EXPECT_EQ(ticks[2], "slow");
  EXPECT_EQ(ticks[3], "fast@" + std::to_string(t0 + 300));
  EXPECT_EQ(ticks[4], "slow");
  slow->SetEnabled(false);
  Application->AdvanceTime(10000);
  EXPECT_EQ(ticks.size(), 5u);
}

TEST(Translation, DispatcherDrivesStringTablesAndCaptions) {
  // Must exist before the TsiLang below, which is given no dispatcher and takes the default one.
  // The loop changes the language through this object and expects the texts to follow.
  TsiLangDispatcher dispatcher;
  auto* f = Create<TForm>(nullptr);
  auto* b = new TSpeedButton(f);
  b->SetName("B_Sair");
  auto* lang = new TsiLang(f);
  ASSERT_EQ(lang->Dispatcher(), TsiLangDispatcher::Default());
  lang->AddString("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?",
                            "Do you delete record?"});
  // The second text is left empty on purpose: language 2 then falls back to the first text.
  lang->AddString("IDS_1", {"Dados alterados. Deseja gravar o registro?", "", "Do you save record?"});
  lang->AddCaption("B_Sair", {"&Sair", "&Salir", "&Exit"});
  struct Case {
    int language;
    const char* ids0;
    const char* ids1;
    const char* caption;
  };
  // Languages count from 1 in the order of the texts. Number 7 has no text, so each lookup returns
  // the first one.
  const Case kCases[] = {
      {1, "Deseja excluir registro?", "Dados alterados. Deseja gravar o registro?", "&Sair"},
      {2, "Desea borrar el registro?", "Dados alterados. Deseja gravar o registro?", "&Salir"},
      {3, "Do you delete record?", "Do you save record?", "&Exit"},
      {7, "Deseja excluir registro?", "Dados alterados. Deseja gravar o registro?", "&Sair"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    dispatcher.SetActiveLanguage(c.language);
    EXPECT_EQ(lang->GetText("IDS_0"), c.ids0);
    EXPECT_EQ(lang->GetText("IDS_1"), c.ids1);
    EXPECT_EQ(b->Caption(), c.caption);
  }
  EXPECT_EQ(dispatcher.LangName(3), "English");
  EXPECT_EQ(lang->GetText("IDS_9"), "");
  f->Free();
}

}  // namespace
}  // namespace vcltest

namespace vcltest {
namespace {

// A log cleared and written again colours its new lines, not the old ones.
TEST(ComboBox, SortedFoldsCaseAndAccentsAsThePlatformCombo) {
  // a sorted string list folds case only and puts "Débito" after "DOC/TED"; the combo folds accents too
  auto* f = Create<TForm>(nullptr);
  auto* c = new TComboBox(f);
  // Set before the items are added, so every Add has to find the sorted place itself.
  c->Sorted = true;
  for (const char* s : {"DOC/TED", "Débito em Conta Corrente", "Depósito Judicial em Poupança", "cheque",
                        "Crédito em Conta Corrente\t", "Cartão Salário\t", "Credito", "Depósito Judicial em Conta Corrente"})
    c->Items().Add(s);
  // CommaText quotes the items that contain blanks or tabs and leaves the others bare. With
  // accents folded, "Credito" is a prefix of "Crédito em Conta Corrente" and goes first.
  EXPECT_EQ(c->Items().CommaText(),
            "\"Cartão Salário\t\",cheque,Credito,\"Crédito em Conta Corrente\t\",\"Débito em Conta Corrente\","
            "\"Depósito Judicial em Conta Corrente\",\"Depósito Judicial em Poupança\",DOC/TED");
  // positions are those of the sorted list; an item added later takes its place
  c->SetText("doc/ted");
  // The text matches without regard to case and selects the last of eight items. "Boleto" then
  // sorts to the front and moves that item from 7 to 8.
  EXPECT_EQ(c->ItemIndex(), 7);
  c->Items().Add("Boleto");
  c->SetText("DOC/TED");
  EXPECT_EQ(c->ItemIndex(), 8);
  EXPECT_EQ(c->Items()[0], "Boleto");
  // unsorted, the order of adding stays
  auto* u = new TComboBox(f);
  for (const char* s : {"b", "A"}) u->Items().Add(s);
  EXPECT_EQ(u->Items()[0], "b");
  f->Free();
}

TEST(RichEdit, ClearingDropsTheLinesAttributes) {
  TRichEdit r;
  r.SelAttributes.Color = clRed;
  r.AddLine("um");
  r.AddLine("dois");
  // If the colours outlived the text, the next line at index 0 would come out red.
  r.Clear();
  r.SelAttributes.Color = clBlue;
  r.AddLine("três");
  ASSERT_EQ(r.Lines().Count(), 1u);
  EXPECT_EQ(r.LineAttributes(0).Color, clBlue);
  // Adding through Lines bypasses SelAttributes, so this line gets the default colour and must not
  // shift the colour of the line after it.
  r.Lines().Add("sem cor");
  r.AddLine("quatro");
  EXPECT_EQ(r.LineAttributes(1).Color, clWindowText);
  EXPECT_EQ(r.LineAttributes(2).Color, clBlue);
}

}  // namespace
}  // namespace vcltest
