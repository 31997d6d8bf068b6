// DataModule_Library.cpp - the data module.
//
// Database1 is the library's one main connection ("Data_Base"). Until the
// host hands over its session it carries the load-time parameters; a
// dataset opened then makes it connect on its own, and the after-connect
// event enables the application role, sets the NLS parameters and the
// company. On the host's session (attached by DBSync) none of that runs.
//
// The role password and the load-time server, user and password are
// deployment settings read once; the role password is bound, never written
// into a statement. An own connection logs in only with a user name and
// password the suite database accepts.
#include "core/DataModule_Library.h"

#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/Translation.h"
#include "suite/Suite.h"

#include <algorithm>
#include <filesystem>

namespace core {

using platform::TStringList;
using platform::db::TDatabase;
using platform::db::TQuery;

TDataModule_Library* DataModule_Library = nullptr;

TStringList ParametrosIniciais() {
  TStringList p;
  for (const char* linha :
       {"NET PROTOCOL=TNS", "OPEN MODE=READ/WRITE", "SCHEMA CACHE SIZE=8", "LANGDRIVER=BLLT1PT0",
        "SQLQRYMODE=SERVER", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", "SCHEMA CACHE TIME=-1",
        "MAX ROWS=-1", "BATCH COUNT=200", "ENABLE SCHEMA CACHE=FALSE", "SCHEMA CACHE DIR=",
        "ENABLE BCD=FALSE", "ENABLE INTEGERS=FALSE", "LIST SYNONYMS=NONE", "ROWSET SIZE=20",
        "BLOBS TO CACHE=6144", "BLOB SIZE=8192", "DEFAULT COMPANY=1"})
    p.Add(linha);
  p.Add("SERVER NAME=" + platform::os::Setting("ServidorBanco"));
  p.Add("USER NAME=" + platform::os::Setting("UsuarioBanco"));
  p.Add("PASSWORD=" + platform::os::Setting("SenhaBanco"));
  return p;
}

/// An own connection: the suite database named by "SERVER NAME", logged in as
/// "USER NAME" when "PASSWORD" is that user's (ORA-01017 otherwise, naming neither).
static std::unique_ptr<platform::oracle::Session> abreConexaoPropria(const TStringList& params) {
  const std::string servidor = params.Values("SERVER NAME");
  if (servidor.empty())
    throw platform::db::EDatabaseError("Data_Base: servidor do banco não configurado (ServidorBanco)");
  auto s = platform::oracle::Session::Open(servidor);
  suite::Install(*s);
  const std::string usuario = platform::AnsiUpperCase(platform::Trim(params.Values("USER NAME")));
  std::string senha = params.Values("PASSWORD");
  const bool aceita = suite::ConfereSenha(*s, usuario, senha);
  std::fill(senha.begin(), senha.end(), '\0');
  if (!aceita) throw platform::oracle::OracleError(suite::kLogonNegado);
  s->SetUser(usuario, 0);
  return s;
}

TDataModule_Library::TDataModule_Library(platform::vcl::TComponent* owner)
    : TComponent(owner), Database1(std::make_unique<TDatabase>()) {
  SetName("DataModule_Library");
  siLangDispatcher_Main = new platform::vcl::TsiLangDispatcher(this);
  siLangDispatcher_Main->SetName("siLangDispatcher_Main");
  siLangDispatcher_Main->SetActiveLanguage(1);
  Database1->Name = "Database1";
  Database1->DatabaseName = "Data_Base";
  Database1->DriverName = "ORACLE";
  Database1->LoginPrompt = false;
  Database1->SessionName = "Default";
  Database1->SetParams(ParametrosIniciais());
  Database1->AfterConnect = [this](TDatabase& db) { Database1AfterConnect(db); };
  TDatabase::SetConnectionFactory(abreConexaoPropria);
  DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library() {
  Database1->Close();
}

void TDataModule_Library::DataModuleCreate(platform::vcl::TObject*) {
  const std::string arquivo = platform::os::HostFile("traducaodevexpress.ini");
  std::error_code erro;
  if (!std::filesystem::exists(arquivo, erro)) return;
  if (!cxLocalizer.LoadFromFile(arquivo)) return;
  cxLocalizer.SetLanguageIndex(1);
  cxLocalizer.SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(TDatabase& Sender) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  // SET ROLE takes no binds: the server builds the command from the bound
  // password, quoted, so a quote inside the password could not be given.
  std::string senha = platform::os::Setting("SenhaRoleAplicacao");
  if (senha.find('"') != std::string::npos) {
    std::fill(senha.begin(), senha.end(), '\0');
    throw platform::db::EDatabaseError(
        "Data_Base: a senha da role TALVO_USER (ajuste SenhaRoleAplicacao) não pode conter aspas duplas");
  }
  q.SQL.Add("BEGIN DBMS_SESSION.SET_ROLE('TALVO_USER IDENTIFIED BY \"' || :SENHA || '\"'); END;");
  q.ParamByName("SENHA").SetAsString(senha);
  std::fill(senha.begin(), senha.end(), '\0');
  q.ExecSQL();
  q.ParamByName("SENHA").Clear();
  q.SQL.Clear();
  q.SQL.Add("BEGIN TALVO.SET_NLS_PARAMETERS; END;");
  q.ExecSQL();
  double empresa = 1;
  if (!platform::TryStrToFloat(Sender.Params().Values("DEFAULT COMPANY"), empresa)) empresa = 1;
  q.SQL.Clear();
  q.SQL.Add("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(:empresa); END;");
  q.ParamByName("empresa").SetAsFloat(empresa);
  q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double Empresa) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(:empresa); END;");
  q.ParamByName("empresa").SetAsFloat(Empresa);
  q.ExecSQL();
}

}  // namespace core
