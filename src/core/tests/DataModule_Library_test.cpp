// DataModule_Library_test.cpp - the data module, the error form and the grid localizer in process.
#include "core/Biblioteca.h"
#include "core/DataModule_Library.h"
#include "core/Localizer.h"
#include "core/forms/U_Erro.h"
#include "core/forms/U_PesquisaGlobal.h"

#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace core;
using platform::Variant;
namespace fs = std::filesystem;

namespace {

// The process id keeps test programs running side by side apart, and the removal clears what an
// earlier run may have left. A second call with the same name in one process empties the first
// call's folder.
fs::path PastaTemporaria(const std::string& nome) {
  fs::path p = fs::temp_directory_path() / (nome + "_" + std::to_string(getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// ---- grid localizer -------------------------------------------------------------

struct CasoLocalizador {
  const char* nome;
  const char* arquivo;
  int idioma;             // language index after selecting 1
  const char* esperado;   // text of cxSGridNoDataInfo
};
// Index 1 is requested for every row. With two sections it selects the second, with one it falls
// back to 0, and with none it becomes -1 although the file still loads. The third row also shows
// that keys match in any letter case with their outer spaces dropped, while the value keeps its
// own: " <B> ".
constexpr CasoLocalizador kLocalizador[] = {
    {"segunda secao", "[Portuguese]\ncxSGridNoDataInfo=<Nenhum>\n[English]\ncxSGridNoDataInfo=<None>\n", 1, "<None>"},
    {"uma so secao: a ultima", "[Spanish]\r\ncxSGridNoDataInfo=<Ninguno>\r\n", 0, "<Ninguno>"},
    {"comentarios e linhas soltas", "solta=1\n; nota\n[A]\n# x\n[B]\n cxsgridnodatainfo = <B> \n", 1, " <B> "},
    {"nome ausente: texto proprio", "[A]\n[B]\noutro=1\n", 1, "padrão"},
    {"sem secoes", "nada aqui\n", -1, "padrão"},
};

TEST(TcxLocalizer, Tabela) {
  const fs::path dir = PastaTemporaria("localizador");
  for (const CasoLocalizador& c : kLocalizador) {
    SCOPED_TRACE(c.nome);
    const fs::path f = dir / "traducaodevexpress.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load. Binary mode keeps the line ends exactly as the row gives them.
    std::ofstream(f, std::ios::binary) << c.arquivo;
    TcxLocalizer l;
    ASSERT_TRUE(l.LoadFromFile(f.string()));
    l.SetLanguageIndex(1);
    l.SetActive(true);
    EXPECT_EQ(l.LanguageIndex(), c.idioma);
    EXPECT_EQ(l.Translate("cxSGridNoDataInfo", "padrão"), c.esperado);
  }
  // A file that cannot be found makes the load return false, and the lookup then gives back the
  // caller's own text.
  TcxLocalizer ausente;
  EXPECT_FALSE(ausente.LoadFromFile((dir / "nao_existe.ini").string()));
  EXPECT_EQ(ausente.Translate("cxSGridNoDataInfo", "padrão"), "padrão");
  fs::remove_all(dir);
}

// ---- data module -----------------------------------------------------------------

class DataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = PastaTemporaria("datamodule");
    banco = (dir / "suite.db").string();
    // The settings are in place before a test builds the data module, and they point its own
    // connection at the same database file that the host session creates below.
    platform::os::SetSettingForTest("SenhaRoleAplicacao", "papel-certo");
    platform::os::SetSettingForTest("ServidorBanco", banco);
    platform::os::SetSettingForTest("UsuarioBanco", "demo");
    platform::os::SetSettingForTest("SenhaBanco", "senha-do-banco");
    host = suite::CreateDatabase(banco);
    suite::DefineSenha(*host, "DEMO", "senha-do-banco");
  }
  void TearDown() override {
    // Settings outlive the fixture, so each one is cleared here. The host session is then released
    // before its folder is deleted.
    for (const char* n : {"SenhaRoleAplicacao", "ServidorBanco", "UsuarioBanco", "SenhaBanco"})
      platform::os::SetSettingForTest(n, std::nullopt);
    host.reset();
    fs::remove_all(dir);
  }
  // The message of the failure of the first open of "Data_Base" on its own connection.
  static std::string ErroAoConectar() {
    // Opening a query by alias is what triggers the connection, so the caller needs a live data
    // module that owns "Data_Base".
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add("SELECT 1 UM FROM DUAL");
    try {
      q.Open();
    } catch (const std::exception& e) {
      return e.what();
    }
    // Without this failure, a caller that only checks that a secret is absent from the message
    // would pass on a connection that succeeded.
    ADD_FAILURE() << "opened";
    return {};
  }
  fs::path dir;
  std::string banco;
  std::unique_ptr<platform::oracle::Session> host;
};

TEST_F(DataModule, ParametrosDeCargaVemDosAjustes) {
  const platform::TStringList p = ParametrosIniciais();
  EXPECT_EQ(p.Values("SERVER NAME"), banco);
  EXPECT_EQ(p.Values("USER NAME"), "demo");
  EXPECT_EQ(p.Values("PASSWORD"), "senha-do-banco");
  EXPECT_EQ(p.Values("DEFAULT COMPANY"), "1");
  EXPECT_EQ(p[0], "NET PROTOCOL=TNS");
}

TEST_F(DataModule, ConexaoPropriaRodaRoleNlsEEmpresaEmOrdem) {
  TDataModule_Library dm;
  EXPECT_EQ(dm.Database1->DatabaseName, "Data_Base");
  EXPECT_EQ(dm.siLangDispatcher_Main->ActiveLanguage(), 1);
  platform::db::TQuery q;
  q.DatabaseName = "data_base";  // any letter case
  q.SQL.Add("SELECT TALVO.PKG_TALVO.GET_EMPRESA EMPRESA FROM DUAL");
  q.Open();
  EXPECT_EQ(q.FieldByName("EMPRESA").AsInteger(), 1);
  // The handle is read after the query has opened, because it is that open which connects. Role,
  // NLS and company are then checked on the same session.
  platform::oracle::Session* s = dm.Database1->Handle();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->RoleEnabled("TALVO_USER"));
  EXPECT_EQ(s->State("NLS").AsInteger(), 1);
  EXPECT_EQ(s->User(), "DEMO");
  // The company is read by the query when it opens, so it is closed and reopened to see the change
  // from 1 to 5.
  q.Close();
  dm.SetEmpresa(5);
  q.Open();
  EXPECT_EQ(q.FieldByName("EMPRESA").AsInteger(), 5);
}

TEST_F(DataModule, ConexaoPropriaRecusaSenhaErrada) {
  platform::os::SetSettingForTest("SenhaBanco", "senha-errada");
  TDataModule_Library dm;
  const std::string msg = ErroAoConectar();
  EXPECT_EQ(msg, "ORA-01017: invalid username/password; logon denied");
  EXPECT_FALSE(dm.Database1->Connected());
}

TEST_F(DataModule, EmpresaPadraoInvalidaDa1) {
  TDataModule_Library dm;
  // Starting from the full list and replacing one entry keeps the logon valid, so only the company
  // value "abc" is put to the test, and it yields 1.
  platform::TStringList p = ParametrosIniciais();
  p.SetValues("DEFAULT COMPANY", "abc");
  dm.Database1->SetParams(p);
  dm.Database1->Open();
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT TALVO.PKG_TALVO.GET_EMPRESA EMPRESA FROM DUAL");
  q.Open();
  EXPECT_EQ(q.FieldByName("EMPRESA").AsInteger(), 1);
}

TEST_F(DataModule, FalhaDaRolePropagaSemExporASenha) {
  TDataModule_Library dm;
  // the role's password on the database side differs from the deployment's
  platform::db::TDatabase::SetConnectionFactory([](const platform::TStringList& p) {
    auto s = platform::oracle::Session::Open(p.Values("SERVER NAME"));
    suite::Install(*s);
    s->SetRolePassword("TALVO_USER", "outra-senha");
    return s;
  });
  const std::string msg = ErroAoConectar();
  EXPECT_EQ(msg.find("papel-certo"), std::string::npos) << msg;
  // The factory is static and shared by every TDatabase in the process, so it is cleared before
  // the next test connects.
  platform::db::TDatabase::SetConnectionFactory({});
}

TEST_F(DataModule, SenhaDaRoleComAspasDuplasRecusadaSemExporASenha) {
  platform::os::SetSettingForTest("SenhaRoleAplicacao", "pa\"pel");
  TDataModule_Library dm;
  const std::string msg = ErroAoConectar();
  // The message has to name the double quotes as the cause without repeating the value that
  // contains them.
  EXPECT_NE(msg.find("aspas duplas"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("pa\"pel"), std::string::npos) << msg;
}

// ---- error form as the application's handler ------------------------------------

TEST_F(DataModule, DBSyncInstalaOTratadorDeErros) {
  IniciaBiblioteca();
  DBSync(host.get());
  platform::oracle::Binds b;
  // This row links the error code to the friendly text. The form shows that text and keeps the raw
  // message separately in sMensagemTecnica.
  host->Execute("INSERT INTO TALVO.MENSAGEM_ERRO (CODIGO, MENSAGEM) VALUES ('ORA-00001', "
                "'Registro já existe.')", b);
  std::string mostrado;
  {
    platform::vcl::TScriptedDriver script;
    // The script holds a single step for the form, which the first exception uses up. If the abort
    // further down also showed the form, the script would have no step left for it and would
    // report an error.
    script.On("F_Erro", [&](platform::vcl::TCustomForm& f) {
      mostrado = static_cast<TF_Erro&>(f).Memo1->Text();
      static_cast<TF_Erro&>(f).Copiarinformaestcnicas1->Click();
      static_cast<TF_Erro&>(f).SpeedButton1->Click();
    });
    try {
      throw std::runtime_error("ORA-00001: unique constraint violated");
    } catch (...) {
      // The handler is given no exception object and works on the one being handled, so it must be
      // called from inside the catch block.
      platform::vcl::Application->HandleException(nullptr);
    }
    EXPECT_TRUE(script.Done()) << script.Error();
    try {
      platform::Abort();
    } catch (...) {
      platform::vcl::Application->HandleException(nullptr);  // silent: no form
    }
    EXPECT_TRUE(script.Error().empty()) << script.Error();
  }
  EXPECT_EQ(mostrado, "Registro já existe.");
  EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-00001: unique constraint violated");
  EXPECT_EQ(platform::vcl::Clipboard().AsText(),
            "****** Mensagem Exibida ******\r\nRegistro já existe.\r\n\r\n"
            "****** Mensagem Técnica ******\r\nORA-00001: unique constraint violated");
  // LibExit frees the error form but leaves F_PesquisaGlobal5Report, which lasts until
  // FinalizaBiblioteca. Both run before TearDown destroys the host session that DBSync attached.
  LibExit();
  EXPECT_EQ(F_Erro, nullptr);
  EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
  FinalizaBiblioteca();
  EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
}

TEST_F(DataModule, HandleDeOutraSessaoRecusado) {
  IniciaBiblioteca();
  platform::db::TDatabase outra;
  outra.DatabaseName = "Outra_Base";
  outra.SessionName = "Outra";
  // The handle is first attached under another session name, which is what makes the DBSync below
  // refuse it.
  outra.SetHandle(host.get());
  try {
    DBSync(host.get());
    // This records a failure without throwing, so the catch block cannot hide an attach that
    // wrongly succeeded.
    ADD_FAILURE() << "attached";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Database handle owned by a different session");
  }
  // Detaching frees the handle, and the second DBSync shows that the refused call left the library
  // able to attach.
  outra.SetHandle(nullptr);
  DBSync(host.get());  // once free, the handle attaches
  LibExit();
  FinalizaBiblioteca();
}

}  // namespace
