// Login_Confirmacao_test.cpp - the user-confirmation dialog on a suite
// database file, whose users the checking connection logs in against.
#include "core/forms/U_Login_Confirmacao.h"

#include "core/DataModule_Library.h"
#include "core/tests/Externos.h"
#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

namespace core {
namespace {

using namespace platform::vcl;

/// The host's session on a database file with DEMO (password "segredo", the
/// setting SenhaBanco) and MARIA ("maria-123"); the library's data module on
/// that session with the host's parameters, and the dialog.
class Login : public ::testing::Test {
 protected:
  // The order matters. The settings come first because DEMO logs in with SenhaBanco; the data
  // module must exist before Parametros reaches into its Database1; and the transcript is cleared
  // last, so a test counts only the boxes it raised itself.
  void SetUp() override {
    platform::os::SetSettingForTest("SenhaRoleAplicacao", "papel-de-teste");
    platform::os::SetSettingForTest("SenhaBanco", "segredo");
    host = suite::CreateDatabase(pasta / "suite.db");
    suite::LoadDemoData(*host);
    host->SetUser(suite::kDemoUser, 101);
    suite::DefineSenha(*host, "MARIA", "maria-123");
    platform::oracle::Binds none;
    host->Execute("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, PERMITE_CLIENTE_DEV_ROMANEIO) VALUES ('MARIA', 1)", none);
    Application->CreateForm(DataModule_Library);
    Parametros(pasta / "suite.db");
    Application->CreateForm(F_Login_Confirmacao);
    ClearTranscript();
  }
  // Frees in reverse order: Database1 holds a bare pointer to the host's session, so the session
  // has to outlive the data module. A test may already have freed the dialog, which leaves a null
  // pointer here. The settings are withdrawn so they don't reach other tests in the process.
  void TearDown() override {
    FreeAndNil(F_Login_Confirmacao);
    FreeAndNil(DataModule_Library);
    for (const char* n : {"SenhaRoleAplicacao", "SenhaBanco"}) platform::os::SetSettingForTest(n, std::nullopt);
    host.reset();
  }
  /// The hand-over's parameters on Database1, as DBSync leaves them.
  void Parametros(const std::string& servidor) {
    // The handle is off while the parameters change and is put back afterwards. PASSWORD differs
    // from DEMO's real one on purpose: a check that used it instead of the typed password would be
    // refused.
    platform::db::TDatabase& db = *DataModule_Library->Database1;
    db.SetHandle(nullptr);
    platform::TStringList p;
    p.Add("SERVER NAME=" + servidor);
    p.Add("USER NAME=DEMO");
    p.Add("PASSWORD=segredo-do-host");
    p.Add("DEFAULT COMPANY=1");
    db.SetParams(p);
    db.SetHandle(host.get());
  }
  /// The dialog shown on the script `roteiro` makes.
  void Mostra(const std::function<void(TScriptedDriver&)>& roteiro) {
    // The driver isn't passed to ShowModal; it only has to be alive while the dialog runs.
    // ShowModal returns once a step has closed the dialog, and Done() then fails the test if a
    // scripted step was never reached.
    TScriptedDriver s;
    roteiro(s);
    F_Login_Confirmacao->ShowModal();
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  /// Neither the dialog nor its checking connection holds a password any more.
  static void SemSenha() {
    // Used both while the dialog is still open after a refusal and after it has closed. -1 means
    // that the PASSWORD entry is gone, not merely blank.
    EXPECT_EQ(F_Login_Confirmacao->Senha->Text(), "");
    EXPECT_EQ(F_Login_Confirmacao->Database_Login->Params().IndexOfName("PASSWORD"), -1);
    EXPECT_FALSE(F_Login_Confirmacao->Database_Login->Connected());
  }
  teste::PastaDeTeste pasta{"login"};
  std::unique_ptr<platform::oracle::Session> host;
};

TEST_F(Login, ParErradoDepoisCertoEmMaiusculas) {
  const char* dialogo = "F_Login_Confirmacao";
  Mostra([&](TScriptedDriver& s) {
    s.On(dialogo, [](TCustomForm& f) {
      EXPECT_EQ(static_cast<TF_Login_Confirmacao&>(f).Usuario->Text(), "DEMO") << "the session's user";
      UserType(f, "Senha", "errada");
      UserClick(f, "B_OK");
    });
    // The click on B_OK raises the error box, so its reply stands between the two dialog steps.
    s.Reply(mrOk, "Senha e usuário não combinam !");
    s.On(dialogo, [](TCustomForm& f) {
      auto& d = static_cast<TF_Login_Confirmacao&>(f);
      EXPECT_TRUE(f.Visible()) << "the dialog stays";
      EXPECT_FALSE(d.conectou);
      EXPECT_EQ(f.ActiveControl(), d.Senha);
      SemSenha();
      UserType(f, "Senha", "SEGREDO");  // typed in upper case, tried in lower case
      EXPECT_EQ(d.Senha->Text(), "segredo");
      UserKey(f, "Enter");
    });
  });
  EXPECT_TRUE(F_Login_Confirmacao->conectou);
  EXPECT_EQ(F_Login_Confirmacao->current_user, "DEMO");
  EXPECT_EQ(F_Login_Confirmacao->ModalResult(), mrOk);
  SemSenha();
  const auto& t = Transcript();
  // The dialog opened first but is listed second: its entry follows that of the error box raised
  // while it was open.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(t[1].kind, DialogKind::ShowModal);
  EXPECT_EQ(t[1].caption, "Login");
  const std::string texto = TranscriptText();
  // The search is case-sensitive, so the password is looked for both as typed and as tried.
  // "segredo" would also catch the host's "segredo-do-host".
  for (const char* segredo : {"errada", "segredo", "SEGREDO"})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo << " in\n" << texto;
}

TEST_F(Login, OutroUsuarioEPermissao) {
  EXPECT_FALSE(permiteClienteDevRomaneio()) << "DEMO has no such permission";
  Mostra([&](TScriptedDriver& s) {
    s.On("F_Login_Confirmacao", [](TCustomForm& f) {
      UserType(f, "Usuario", "maria");
      EXPECT_EQ(static_cast<TF_Login_Confirmacao&>(f).Usuario->Text(), "MARIA");
      UserType(f, "Senha", "maria-123");
      UserClick(f, "B_OK");
    });
  });
  EXPECT_TRUE(F_Login_Confirmacao->conectou);
  EXPECT_EQ(F_Login_Confirmacao->current_user, "MARIA");
  EXPECT_TRUE(permiteClienteDevRomaneio());
  // MARIA's password is not DEMO's
  Mostra([&](TScriptedDriver& s) {
    // Only the password is typed, so the user must have gone back to DEMO. Had MARIA stayed from
    // the first showing, the login would succeed and the scripted error reply would be left over.
    s.On("F_Login_Confirmacao", [](TCustomForm& f) {
      UserType(f, "Senha", "maria-123");
      UserClick(f, "B_OK");
    });
    s.Reply(mrOk, "Senha e usuário não combinam !");
    s.On("F_Login_Confirmacao", [](TCustomForm& f) { UserKey(f, "Esc"); });
  });
  EXPECT_FALSE(F_Login_Confirmacao->conectou);
  FreeAndNil(F_Login_Confirmacao);
  EXPECT_FALSE(permiteClienteDevRomaneio()) << "no dialog, no permission";
}

// The right password is typed before each way out, so conectou staying false shows that closing
// never logs in, not that the pair was wrong.
TEST_F(Login, FecharCancelarOuServidorInacessivel) {
  struct Caso {
    const char* nome;
    std::function<void(TCustomForm&)> acao;
  };
  const Caso kCasos[] = {
      {"a caixa de fechar da janela", [](TCustomForm& f) { f.Close(); }},
      {"Esc no usuario", [](TCustomForm& f) { UserKey(f, "Esc"); }},
      {"Cancela", [](TCustomForm& f) { UserClick(f, "B_Cancela"); }},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    Mostra([&](TScriptedDriver& s) {
      s.On("F_Login_Confirmacao", [&](TCustomForm& f) {
        UserType(f, "Senha", "segredo");
        // Moves the focus off the password, so that Esc is pressed in the user field.
        UserFocus(f, "Usuario");
        c.acao(f);
      });
    });
    EXPECT_FALSE(F_Login_Confirmacao->conectou);
    EXPECT_FALSE(F_Login_Confirmacao->Visible());
    SemSenha();
  }
  // a server that cannot be reached answers as a wrong pair does
  Parametros(pasta / "nao/existe/suite.db");
  // User and password are right here; only the server's path leads nowhere, so the refusal comes
  // from the connection alone.
  Mostra([&](TScriptedDriver& s) {
    s.On("F_Login_Confirmacao", [](TCustomForm& f) {
      UserType(f, "Senha", "segredo");
      UserClick(f, "B_OK");
    });
    s.Reply(mrOk, "Senha e usuário não combinam !");
    s.On("F_Login_Confirmacao", [](TCustomForm& f) { UserClick(f, "B_Cancela"); });
  });
  EXPECT_FALSE(F_Login_Confirmacao->conectou);
  // Nothing has cleared the transcript since SetUp, so this covers all four showings.
  EXPECT_EQ(TranscriptText().find("segredo"), std::string::npos);
}

}  // namespace
}  // namespace core
