// Focus_test.cpp - tab order, Enter as Tab, enter/exit order, exits that
// refuse, data edits writing at exit, key routing through menu shortcuts.
#include "Fixture.h"

#include "platform/SysUtils.h"

namespace vcltest {
namespace {

// TEST_F takes the suite name from its fixture class, so this empty class gives the tests below
// the name Focus with the setup and teardown of VclTest.
class Focus : public VclTest {};

/// A form whose OnKeyPress turns Enter into Tab except in a memo, as the base forms do.
struct TabForm {
  TForm* f = Create<TForm>(nullptr);
  std::vector<std::string> log;
  // Makes an edit that writes its enters and exits to the log. The handlers hold this object's
  // address, so a TabForm must stay where it was built for as long as its form lives.
  TEdit* edit(const char* name, TWinControl* parent) {
    auto* e = new TEdit(f);
    e->SetName(name);
    e->SetParent(parent);
    e->OnEnter = [this, e](TObject*) { log.push_back("enter " + e->Name()); };
    e->OnExit = [this, e](TObject*) { log.push_back("exit " + e->Name()); };
    return e;
  }
  // Tab order follows creation order unless set otherwise. The expected walk is Edit1, the panel
  // with Edit2 and Edit3, Memo1, Edit4, and round again. The three edits that cannot be reached
  // lie between the panel and the memo, so the walk has to step over them.
  TabForm() {
    f->SetName("F_Tab");
    f->KeyPreview = true;
    edit("Edit1", f);
    auto* panel = new TPanel(f);
    panel->SetName("Panel1");
    panel->SetParent(f);
    TEdit* e3 = edit("Edit3", panel);
    edit("Edit2", panel)->SetTabOrder(0);  // created after Edit3, but first in tab order
    (void)e3;
    edit("EditOff", f)->SetEnabled(false);
    edit("EditHidden", f)->SetVisible(false);
    edit("EditNoStop", f)->SetTabStop(false);
    auto* memo = new TMemo(f);
    memo->SetName("Memo1");
    memo->SetParent(f);
    edit("Edit4", f);
    f->OnKeyPress = [this](TObject*, char& key) {
      // In a memo, Enter must arrive unchanged to become a line break.
      if (key != '\r' || dynamic_cast<TCustomMemo*>(f->ActiveControl())) return;
      // Clearing the key uses it up, so the focused edit does not also receive the Enter.
      key = 0;
      f->SelectNext(f->ActiveControl(), true, true);
    };
  }
  // The form owns its controls and its handlers use the log, so it is freed here, before the
  // members are destroyed.
  ~TabForm() { f->Free(); }
};

TEST_F(Focus, EnterAsTabFollowsTabOrderAndSkipsWhatCannotTakeTheFocus) {
  TabForm t;
  struct Step {
    const char* key;
    const char* focused;
  };
  // Each row starts from the focus the row before it left, so rows cannot be reordered or removed
  // on their own.
  const Step kSteps[] = {
      {"Enter", "Edit2"},  // into the panel, in its tab order
      {"Enter", "Edit3"},
      {"Enter", "Memo1"},  // disabled, hidden and no-tab-stop edits skipped
      {"Enter", "Memo1"},  // Enter stays with the memo: a line break
      {"Tab", "Edit4"},
      {"Enter", "Edit1"},  // wraps
      {"Shift+Tab", "Edit4"},
  };
  TScriptedDriver script;
  script.On("F_Tab", [&](TCustomForm& form) {
    EXPECT_EQ(form.ActiveControl()->Name(), "Edit1");
    for (const Step& s : kSteps) {
      SCOPED_TRACE(s.key);
      UserKey(form, s.key);
      EXPECT_EQ(form.ActiveControl()->Name(), s.focused);
    }
    form.Close();
  });
  t.f->ShowModal();
  auto* memo = static_cast<TMemo*>(t.f->FindComponent("Memo1"));
  // The single Enter pressed in the memo gives one line break, and the empty line after it counts
  // as the second line.
  EXPECT_EQ(memo->Lines().Count(), 2u);
  EXPECT_EQ(memo->Text(), "\r\n");
  // Exits come before enters, the first enter at show.
  const std::vector<std::string> head(t.log.begin(), t.log.begin() + 5);
  // Moving from Edit2 to Edit3 stays inside the panel and still gives each edit its own exit and
  // enter.
  EXPECT_EQ(head, (std::vector<std::string>{"enter Edit1", "exit Edit1", "enter Edit2",
                                            "exit Edit2", "enter Edit3"}));
}

// A container gets its enter and exit when the focus comes in from, or goes out to, a control
// outside it; moves inside it, and a forced exit with the return from none, leave it alone.
TEST_F(Focus, ContainersEnterAndExitAroundTheirControls) {
  TabForm t;
  auto* panel = static_cast<TPanel*>(t.f->FindComponent("Panel1"));
  panel->OnEnter = [&](TObject*) { t.log.push_back("enter Panel1"); };
  panel->OnExit = [&](TObject*) { t.log.push_back("exit Panel1"); };
  TScriptedDriver script;
  script.On("F_Tab", [&](TCustomForm& form) {
    // Drops the enter that Edit1 logged when the form was shown, so the log starts with the first
    // move below.
    t.log.clear();
    UserFocus(form, "Edit2");
    UserFocus(form, "Edit3");
    // Forces the exit of Edit3 but not that of the panel. The next line returns to Edit3, and the
    // panel is not entered a second time.
    form.SetActiveControl(nullptr);
    UserFocus(form, "Edit3");
    UserFocus(form, "Edit4");
    form.Close();
  });
  t.f->ShowModal();
  // The moves give, in turn: Edit1 to Edit2 with the panel entered before its edit, Edit2 to
  // Edit3, the forced exit, the return to Edit3, and Edit3 to Edit4 with the panel left after its
  // edit.
  EXPECT_EQ(t.log, (std::vector<std::string>{"exit Edit1", "enter Panel1", "enter Edit2", "exit Edit2",
                                             "enter Edit3", "exit Edit3", "enter Edit3", "exit Edit3",
                                             "exit Panel1", "enter Edit4"}));
}

TEST_F(Focus, ExitThatAbortsKeepsTheFocusAndNoneForcesThePendingExit) {
  TabForm t;
  auto* e1 = static_cast<TEdit*>(t.f->FindComponent("Edit1"));
  bool refuse = true;
  // This replaces the logging handler of TabForm, so it has to write the log entry itself.
  e1->OnExit = [&](TObject*) {
    t.log.push_back("exit Edit1");
    if (refuse) platform::Abort();
  };
  TScriptedDriver script;
  script.On("F_Tab", [&](TCustomForm& form) {
    UserType(form, "Edit1", "abc");
    UserFocus(form, "Edit4");  // refused: EAbort goes silently to the handler
  });
  // The refused exit raises an exception that ends the step before it, so the checks need a step
  // of their own for the same form.
  script.On("F_Tab", [&](TCustomForm& form) {
    EXPECT_EQ(form.ActiveControl(), e1);
    EXPECT_EQ(e1->Text(), "abc");
    // The exit handler runs again for the next line, and it would abort that too if it still
    // refused.
    refuse = false;
    form.SetActiveControl(nullptr);
    EXPECT_EQ(form.ActiveControl(), nullptr);
    form.Close();
  });
  t.f->ShowModal();
  // One exit was refused and one forced. Edit4 was never entered, as the move to it did not take
  // place.
  EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "exit Edit1"), 2);
  EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "enter Edit4"), 0);
  EXPECT_EQ(Transcript().size(), 1u);  // only the ShowModal line: no message for EAbort
}

TEST_F(Focus, ExitThatTakesTheFocusBackKeepsItWithoutAnError) {
  TabForm t;
  auto* e1 = static_cast<TEdit*>(t.f->FindComponent("Edit1"));
  // Unlike an abort, this handler returns normally after taking the focus back, so the step goes
  // on and can check the result straight away.
  e1->OnExit = [&](TObject*) {
    if (e1->Text() != "ok") {
      Beep();
      e1->SelectAll();
      e1->SetFocus();
    }
  };
  // The counter is not reset for each test, so only the difference from this value is compared.
  const int beeps = BeepCount();
  TScriptedDriver script;
  script.On("F_Tab", [&](TCustomForm& form) {
    UserType(form, "Edit1", "11");
    UserKey(form, "Tab");
    EXPECT_EQ(form.ActiveControl(), e1);
    EXPECT_EQ(e1->SelText(), "11");
    UserType(form, "Edit1", "ok");
    UserKey(form, "Tab");
    // With "ok" typed, the same Tab goes through into the panel, where Edit2 comes first. The exit
    // handler stays silent this time, which leaves the one beep counted at the end.
    EXPECT_EQ(form.ActiveControl()->Name(), "Edit2");
    form.Close();
  });
  t.f->ShowModal();
  EXPECT_EQ(BeepCount() - beeps, 1);
}

TEST_F(Focus, DataEditWritesBeforeOnExitAndARefusedTextKeepsTheFocus) {
  TRxMemoryData q;
  q.AddField("PRECO", TFieldType::ftFloat);
  q.AddField("NOME", TFieldType::ftString, 20);
  q.Open();
  q.AppendRecord({1.5, "Arroz"});
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Preco");
  auto bind = [&](const char* name, const char* field) {
    auto* e = new TDBEdit(f);
    e->SetName(name);
    e->SetParent(f);
    e->SetDataSource(&ds);
    e->SetDataField(field);
    return e;
  };
  TDBEdit* preco = bind("DBEdit_Preco", "PRECO");
  bind("DBEdit_Nome", "NOME");
  std::string seenOnExit;
  // Reads the field and not the edit, so "12,5" arriving here shows that the text was written
  // before the exit handler ran.
  preco->OnExit = [&](TObject*) { seenOnExit = q.FieldByName("PRECO").AsString(); };
  std::vector<std::string> errors;
  // Collects the messages of exceptions that leave a step, so the test can count them and look for
  // the refused text.
  Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  TScriptedDriver script;
  script.On("F_Preco", [](TCustomForm& form) {
    UserType(form, "DBEdit_Preco", "12,5");
    UserFocus(form, "DBEdit_Nome");
  });
  script.On("F_Preco", [&](TCustomForm& form) {
    EXPECT_EQ(seenOnExit, "12,5");
    UserType(form, "DBEdit_Preco", "doze");
    // "doze" is not a number, so writing it to the float field fails and the exception ends this
    // step. The next one looks at the state left behind.
    UserFocus(form, "DBEdit_Nome");
  });
  script.On("F_Preco", [&](TCustomForm& form) {
    EXPECT_EQ(form.ActiveControl(), preco);
    EXPECT_EQ(preco->Text(), "doze");  // still pending, for the user to correct
    UserType(form, "DBEdit_Preco", "13");
    // Taking the focus away forces the pending 13 into the field and runs the exit handler, both
    // before the post.
    form.SetActiveControl(nullptr);
    q.Post();
    form.Close();
  });
  f->ShowModal();
  EXPECT_EQ(seenOnExit, "13");
  EXPECT_DOUBLE_EQ(q.FieldByName("PRECO").AsFloat(), 13.0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("doze"), std::string::npos) << errors[0];
  f->Free();
}

TEST_F(Focus, PendingTextIsPostedWithoutExitAndDroppedOnScroll) {
  auto* f = Create<TF_Cadastro>(nullptr);
  TScriptedDriver script;
  script.On("F_Cadastro", [&](TCustomForm& form) {
    UserType(form, "DBEdit_Nome", "Milho");
    f->Q.Post();  // the data source asks the edit for its text
    EXPECT_EQ(f->Q.FieldByName("NOME").AsString(), "Milho");
    UserType(form, "DBEdit_Nome", "Soja");
    // Cancelling drops the typed "Soja" and brings back the posted "Milho". It also returns the
    // dataset to browsing, so closing the form does not ask whether to save.
    f->Q.Cancel();
    EXPECT_EQ(f->DBEdit_Nome->Text(), "Milho");
    form.Close();
  });
  f->ShowModal();
  f->Free();
}

TEST_F(Focus, KeysReachMenuShortcutsBeforeTheKeyEvents) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* menu = new TPopupMenu(f);
  f->SetPopupMenu(menu);
  std::vector<std::string> clicked;
  // Adds an item to the given menu that logs its own name when clicked. The item pointer is
  // captured by value because it is gone when the lambda returns.
  auto item = [&](TPopupMenu* m, const char* name, const char* key, bool enabled) {
    auto* i = new TMenuItem(f);
    i->SetName(name);
    i->ShortCut = TextToShortCut(key);
    i->Enabled = enabled;
    i->OnClick = [&clicked, i](TObject*) { clicked.push_back(i->Name()); };
    m->Items().Add(i);
  };
  item(menu, "Grava1", "Ctrl+S", true);
  item(menu, "Novo1", "Ins", false);
  item(menu, "Exclui1", "Ctrl+Del", true);
  auto* gridMenu = new TPopupMenu(f);
  f->Grid->SetPopupMenu(gridMenu);
  // The same shortcut as Exclui1 on the form's menu, so the control with the focus decides which
  // of the two runs.
  item(gridMenu, "ExcluiItem1", "Ctrl+Del", true);
  std::vector<WORD> keysSeen;
  // The form previews keys, so this records those that no enabled shortcut has taken.
  f->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keysSeen.push_back(key); };
  TScriptedDriver script;
  script.On("F_Cadastro", [&](TCustomForm& form) {
    UserKey(form, "Ctrl+S");
    UserKey(form, "Ins");       // disabled item: the key goes on to OnKeyDown
    UserKey(form, "Ctrl+Del");  // form's menu while an edit has the focus
    UserFocus(form, "DBGrid1");
    UserKey(form, "Ctrl+Del");  // the grid's own menu first
    UserKey(form, "F3");
    form.Close();
  });
  f->ShowModal();
  // The two Ctrl+Del presses reach different items: the form's while an edit has the focus, the
  // grid's once the grid has it.
  EXPECT_EQ(clicked, (std::vector<std::string>{"Grava1", "Exclui1", "ExcluiItem1"}));
  // Ins gets through because its item is disabled, and F3 because no item uses it. The shortcuts
  // that ran a click do not appear.
  EXPECT_EQ(keysSeen, (std::vector<WORD>{VK_INSERT, VK_F3}));
  f->Free();
}

TEST(ShortCutText, RoundTrip) {
  struct Case {
    const char* text;
    TShortCut sc;
    const char* back;
  };
  // The text read and the text written back are kept apart because parsing accepts more than one
  // spelling: "insert" gives VK_INSERT, which is written as "Ins". A modifier without a key and an
  // unknown modifier both give 0.
  const Case kCases[] = {
      {"Ctrl+S", TShortCut(scCtrl | 'S'), "Ctrl+S"},
      {"Alt+Enter", TShortCut(scAlt | VK_RETURN), "Alt+Enter"},
      {"Ctrl+Del", TShortCut(scCtrl | VK_DELETE), "Ctrl+Del"},
      {"insert", VK_INSERT, "Ins"},
      {"F3", VK_F3, "F3"},
      {"Esc", VK_ESCAPE, "Esc"},
      {"Alt+F4", TShortCut(scAlt | VK_F4), "Alt+F4"},
      {"Ctrl+", 0, ""},
      {"Hyper+X", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : kCases) {
    // Names the row in a failure message, since the rows share the same two checks.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc);
    EXPECT_EQ(ShortCutToText(c.sc), c.back);
  }
}

}  // namespace
}  // namespace vcltest
