// Session_test.cpp - whole modal sessions driven by a script: editing with
// exit handlers, saving, the closing question, dialog answers reaching the
// code, exceptions reaching the application's handler, script errors.
#include "Fixture.h"

#include <stdexcept>

namespace vcltest {
namespace {

// Runs complete modal sessions, mostly on the TF_Cadastro form, and checks what they leave in the
// dataset, the transcript and the script. A test creates the form, queues user actions with On and
// dialog answers with Reply, then calls ShowModal, which takes the steps strictly in that order.
// The driver has to exist before ShowModal, and the steps must be enough to close the form,
// because running out of them is an error. Dialogs and modal forms are recorded in one shared
// transcript, in the order in which they finish.
class Session : public VclTest {};

TEST_F(Session, EditWithExitHandlerSaveAndClose) {
  auto* f = Create<TF_Cadastro>(nullptr);
  TScriptedDriver script;
  // Moving the focus away is what runs the exit handler of the code. Code 99 raises the warning,
  // which the Reply answers, and the next step starts with the focus back on the code. Code 20 is
  // accepted.
  script
      // An unknown code: warning, focus back on the code, silent abort.
      .On("F_Cadastro", [](TCustomForm& form) {
        UserType(form, "DBEdit_Codigo", "99");
        UserFocus(form, "DBEdit_Nome");
      })
      .Reply(mrOk, "Código não cadastrado!")
      .On("F_Cadastro", [](TCustomForm& form) {
        EXPECT_EQ(form.ActiveControl()->Name(), "DBEdit_Codigo");
        UserType(form, "DBEdit_Codigo", "20");
        UserFocus(form, "DBEdit_Nome");
      })
      // B_Grava is a speed button: no focus change, the form writes the pending text.
      .On("F_Cadastro", [](TCustomForm& form) {
        UserType(form, "DBEdit_Nome", "Feijão carioca");
        UserClick(form, "B_Grava");
      });
  // No B_Sair step is queued: the click on B_Grava saves and also ends the loop. If it did not,
  // the script would fail for lack of a further action.
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(f->Q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f->Q.RecNo(), 1);
  EXPECT_EQ(f->Q.FieldByName("CODIGO").AsInteger(), 20);
  EXPECT_EQ(f->Q.FieldByName("NOME").AsString(), "Feijão carioca");
  // The script never types a description; this value comes from the form's handling of the
  // accepted code 20.
  EXPECT_EQ(f->Q.FieldByName("DESCRICAO").AsString(), "Leguminosa");
  EXPECT_EQ(f->exitsRun, 2);  // refused, then accepted; B_Grava's forced exit is the name's
  // The warning is listed before the form that raised it, since ShowModal is recorded with its
  // result, once the form has closed.
  EXPECT_EQ(TranscriptText(),
            "MessageDlg | Aviso | Código não cadastrado! | OK\n"
            "ShowModal | Cadastro | F_Cadastro | Cancel\n");
  f->Free();
}

// One row of the closing test: the answers to give and the name and dataset state expected
// afterwards.
struct ClosingCase {
  const char* name;
  std::vector<int> answers;  // one per B_Sair click
  const char* expectedNome;
  TDataSetState expectedState;
};

TEST_F(Session, ClosingQuestion) {
  const ClosingCase kCases[] = {
      {"yes saves", {mrYes}, "Trigo", TDataSetState::dsBrowse},
      {"no discards", {mrNo}, "Arroz", TDataSetState::dsBrowse},
      {"cancel keeps the form open, then yes", {mrCancel, mrYes}, "Trigo",
       TDataSetState::dsBrowse},
  };
  for (const ClosingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The transcript outlives a case, so each one starts by emptying it.
    ClearTranscript();
    auto* f = Create<TF_Cadastro>(nullptr);
    {
      TScriptedDriver script;
      script.On("F_Cadastro", [](TCustomForm& form) {
        UserType(form, "DBEdit_Nome", "Trigo");
        // Leaving the field puts the typed name into the dataset, and this pending change is what
        // makes B_Sair ask its question.
        UserKey(form, "Tab");  // the exit writes the name
      });
      // Each answer adds a click and a reply. For {mrCancel, mrYes} the first answer leaves the
      // form open, so the second click finds it still there and asks again. The reply names only a
      // part of the question's text.
      for (int answer : c.answers)
        script.On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Sair"); })
            .Reply(answer, "Deseja gravar");
      EXPECT_EQ(f->ShowModal(), mrCancel);
      EXPECT_TRUE(script.Done()) << script.Pending();
    }
    EXPECT_EQ(f->Q.State(), c.expectedState);
    // "Arroz" is the name stored before the edit, so the "no" case proves that the change was
    // rolled back and not merely left unsaved.
    EXPECT_EQ(f->Q.FieldByName("NOME").AsString(), c.expectedNome);
    f->Free();
  }
}

TEST_F(Session, MessageDlgAnswerReachesTheCode) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* b = new TButton(f);
  b->SetName("B_Exclui");
  b->SetParent(f);
  b->OnClick = [f](TObject*) {
    if (MessageDlg("Confirma exclusão do registro?", TMsgDlgType::mtConfirmation, mbYesNo) ==
        mrYes)
      f->Q.Delete();
  };
  TScriptedDriver script;
  // Answering No must leave both records, which the next step checks from inside the loop.
  // Answering Yes deletes the current one, code 10, and code 20 remains.
  script.On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Exclui"); })
      .Reply(mrNo)
      .On("F_Cadastro", [](TCustomForm& form) {
        EXPECT_EQ(static_cast<TF_Cadastro&>(form).Q.RecordCount(), 2);
        UserClick(form, "B_Exclui");
      })
      .Reply(mrYes)
      .On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Sair"); });
  f->ShowModal();
  EXPECT_EQ(f->Q.RecordCount(), 1);
  EXPECT_EQ(f->Q.FieldByName("CODIGO").AsInteger(), 20);
  // Stops the test before the entries are indexed. Entries 0 and 1 are the two questions.
  ASSERT_GE(Transcript().size(), 2u);
  EXPECT_EQ(Transcript()[0].caption, "Confirmação");
  EXPECT_EQ(Transcript()[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(Transcript()[0].buttons, mbYesNo);
  EXPECT_EQ(Transcript()[0].answer, "No");
  EXPECT_EQ(Transcript()[1].result, mrYes);
  f->Free();
}

TEST_F(Session, ExceptionInClickReachesTheApplicationHandler) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* boom = new TSpeedButton(f);
  boom->SetName("B_Falha");
  boom->SetParent(f);
  boom->OnClick = [](TObject*) { throw std::runtime_error("ORA-00942: tabela inexistente"); };
  auto* quiet = new TSpeedButton(f);
  quiet->SetName("B_Aborta");
  quiet->SetParent(f);
  // Abort raises a silent exception: it ends the click, but must reach neither the handler nor the
  // list of messages.
  quiet->OnClick = [](TObject*) { platform::Abort(); };

  std::vector<std::string> seen;
  TObject* sender = nullptr;
  Application->OnException = [&](TObject* s, const std::exception& e) {
    sender = s;
    seen.push_back(e.what());
  };
  TScriptedDriver script;
  script.On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Falha"); })
      .On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Aborta"); })
      .On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Sair"); });
  EXPECT_EQ(f->ShowModal(), mrCancel);  // the loop went on after the failure
  EXPECT_EQ(seen, std::vector<std::string>{"ORA-00942: tabela inexistente"});
  // The sender is the form whose loop caught the error, not the button that was clicked.
  EXPECT_EQ(sender, f);
  f->Free();
}

TEST_F(Session, WithoutHandlerTheErrorIsShownAndAFailingHandlerIsShownPlainly) {
  // No hook: the error's text in a message box.
  try {
    throw std::runtime_error("falha");
  } catch (...) {
    // HandleException works on the exception being handled, so it has to be called from inside a
    // catch block.
    Application->HandleException(nullptr);
  }
  // A hook that fails itself: its own error is shown, nothing escapes.
  Application->OnException = [](TObject*, const std::exception&) {
    throw std::runtime_error("ORA-01017: tradução indisponível");
  };
  try {
    throw std::runtime_error("falha original");
  } catch (...) {
    EXPECT_NO_THROW(Application->HandleException(nullptr));
  }
  // One box for each call. In the second, the hook's own error takes the place of "falha
  // original", which is not shown.
  ASSERT_EQ(Transcript().size(), 2u);
  EXPECT_EQ(Transcript()[0].kind, DialogKind::MessageBox);
  EXPECT_EQ(Transcript()[0].text, "falha");
  EXPECT_EQ(Transcript()[0].type, TMsgDlgType::mtError);  // MB_ICONERROR
  EXPECT_EQ(Transcript()[1].text, "ORA-01017: tradução indisponível");
}

TEST_F(Session, ScriptErrorsFailLoudly) {
  // A case queues its faulty steps through build and names the exact text that the resulting
  // EModalDriverError must carry.
  struct Case {
    const char* name;
    std::function<void(TScriptedDriver&)> build;
    const char* message;
  };
  const Case kCases[] = {
      {"no action left",
       [](TScriptedDriver&) {},
       "no user action left while the modal form F_Cadastro is open"},
      {"question without reply",
       [](TScriptedDriver& s) {
         // The edit makes B_Sair ask its question, and no Reply follows, so the dialog finds
         // nothing to answer it.
         s.On("F_Cadastro", [](TCustomForm& form) {
           UserType(form, "DBEdit_Nome", "X");
           UserClick(form, "B_Sair");
         });
       },
       "unexpected MessageDlg: Dados alterados. Deseja gravar o registro?"},
      {"action for another form",
       [](TScriptedDriver& s) { s.On("F_Outro", [](TCustomForm&) {}); },
       "script expects an action on F_Outro but form F_Cadastro is modal"},
      {"disabled button",
       [](TScriptedDriver& s) {
         s.On("F_Cadastro", [](TCustomForm& form) {
           static_cast<TF_Cadastro&>(form).B_Grava->SetEnabled(false);
           UserClick(form, "B_Grava");
         });
       },
       "B_Grava is disabled"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new form for every case, since a step may change it, as the one that disables B_Grava
    // does.
    auto* f = Create<TF_Cadastro>(nullptr);
    {
      TScriptedDriver script;
      c.build(script);
      try {
        f->ShowModal();
        ADD_FAILURE() << "no script error";
      } catch (const EModalDriverError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
    // The error leaves through ShowModal, which must still hide the form and drop its modal state
    // on the way out.
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(f->Modal());
    f->Free();
  }
}

TEST_F(Session, NestedModalFormsAndReleaseAfterTheLoop) {
  auto* outer = Create<TF_Cadastro>(nullptr);
  auto* inner = Create<TForm>(nullptr);
  inner->SetName("F_Detalhe");
  auto* ok = new TButton(inner);
  ok->SetName("B_OK");
  ok->SetParent(inner);
  ok->ModalResult = mrOk;
  // With caFree the form frees itself after closing. The test therefore never frees inner and must
  // not use the pointer once the loop is over.
  inner->OnClose = [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; };
  int innerResult = 0;
  int outerActivations = 0;
  outer->OnActivate = [&](TObject*) { ++outerActivations; };
  auto* open = new TSpeedButton(outer);
  open->SetName("B_Detalhe");
  open->SetParent(outer);
  // Opens a second modal loop inside the click of the first. The steps for F_Detalhe run in the
  // inner loop, and the outer one continues after it returns.
  open->OnClick = [&](TObject*) { innerResult = inner->ShowModal(); };
  const std::weak_ptr<void> innerAlive = inner->AliveToken();

  TScriptedDriver script;
  script.On("F_Cadastro", [](TCustomForm& form) { UserClick(form, "B_Detalhe"); })
      .On("F_Detalhe", [](TCustomForm& form) { UserClick(form, "B_OK"); })
      .On("F_Cadastro", [&](TCustomForm& form) {
        // The released detail form went at the outer loop's message turn.
        EXPECT_TRUE(innerAlive.expired());
        UserClick(form, "B_Sair");
      });
  outer->ShowModal();
  EXPECT_EQ(innerResult, mrOk);
  EXPECT_EQ(outerActivations, 2);  // first show, and back from the detail form
  outer->Free();
}

}  // namespace
}  // namespace vcltest
