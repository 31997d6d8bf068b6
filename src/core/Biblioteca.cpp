// Biblioteca.cpp - start-up, host hand-over and exit of the library.
//
// The host writes its connection parameters into TALVO.TALVO_SESSION as
// rows named "*BDE*<parameter>" and calls DBSync with its session. The
// library attaches Database1 to that session, reads and deletes the rows at
// once, and swaps its parameter list while the handle is detached (the list
// cannot change on an attached database). Each row is one parameter, even
// when its value holds a line break. The connection password among them is
// kept in Database1's list only: local copies are wiped after use and the
// state report masks it whole.
#include "core/Biblioteca.h"

#include "core/DataModule_Library.h"
#include "core/RotinasBanco.h"
#include "core/forms/U_Erro.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Translation.h"

namespace core {

using platform::TStringList;
using platform::vcl::Application;

namespace {

/// Overwrites a string that held a secret before its memory is released.
void apaga(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = '\0';
  s.clear();
}

void apaga(TStringList& l) {
  for (std::size_t i = 0; i < l.Count(); ++i) apaga(l[i]);
  l.Clear();
}

}  // namespace

void IniciaBiblioteca() {
  Application->CreateForm(F_PesquisaGlobal);
  Application->CreateForm(F_PesquisaGlobal2);
  Application->CreateForm(F_PesquisaGlobal5);
  Application->CreateForm(F_PesquisaGlobal5Report);
  Application->CreateForm(F_Erro);
  DataModule_Library = new TDataModule_Library(Application);
  platform::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
}

namespace {

/// The hand-over rows, consumed: one "NAME=VALUE" item per row, whatever the
/// value holds (a line break in it stays inside its own parameter).
TStringList parametrosDaSessao() {
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT * FROM TALVO.TALVO_SESSION WHERE NAME LIKE '*BDE*%' ORDER BY N_VALUE");
  q.Open();
  TStringList parametros;
  for (q.First(); !q.Eof(); q.Next()) {
    std::string linha = platform::StringReplace(q.FieldByName("NAME").AsString(), "*BDE*", "",
                                                platform::ReplaceFlags::ReplaceAll);
    linha += '=';
    linha += q.FieldByName("C_VALUE").AsString();
    parametros.Add(std::move(linha));
  }
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("DELETE FROM TALVO.TALVO_SESSION WHERE NAME LIKE '*BDE*%'");
  q.ExecSQL();
  return parametros;
}

/// A value on one line of a report: its line breaks written as \r and \n.
std::string numaLinha(std::string valor) {
  valor = platform::StringReplace(valor, "\r", "\\r", platform::ReplaceFlags::ReplaceAll);
  return platform::StringReplace(valor, "\n", "\\n", platform::ReplaceFlags::ReplaceAll);
}

}  // namespace

std::string BuscaParametrosSessao() {
  TStringList parametros = parametrosDaSessao();
  std::string linhas;
  for (std::size_t i = 0; i < parametros.Count(); ++i) linhas += parametros[i] + "\r\n";
  apaga(parametros);
  return linhas;
}

void DBSync(platform::oracle::Session* handle) {
  Application->OnException = [](platform::vcl::TObject* sender, const std::exception& e) {
    if (F_Erro) F_Erro->Translate(sender, e);
    else Application->ShowException(e);
  };
  if (!DataModule_Library) throw platform::Exception("DBSync após LibExit");
  platform::db::TDatabase& db = *DataModule_Library->Database1;
  db.CloseDataSets();
  db.Close();
  db.SetHandle(handle);
  TStringList parametros = parametrosDaSessao();
  db.SetHandle(nullptr);
  db.SetParams(parametros);
  apaga(parametros);
  db.SetHandle(handle);
  int idioma = 1;
  if (!platform::TryStrToInt(db.Params().Values("LANGUAGE"), idioma)) idioma = 1;
  DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(idioma);
}

void LibExit() {
  using platform::vcl::FreeAndNil;
  FreeAndNil(F_PesquisaGlobal);
  FreeAndNil(F_PesquisaGlobal2);
  FreeAndNil(F_PesquisaGlobal5);
  FreeAndNil(F_Erro);
  FreeAndNil(DataModule_Library);
}

void FinalizaBiblioteca() {
  F_PesquisaGlobal = nullptr;
  F_PesquisaGlobal2 = nullptr;
  F_PesquisaGlobal5 = nullptr;
  F_PesquisaGlobal5Report = nullptr;
  F_Erro = nullptr;
  DataModule_Library = nullptr;
  Application->OnException = nullptr;
  while (Application->ComponentCount() > 0)
    Application->Components(Application->ComponentCount() - 1)->Free();
}

std::string EstadoBiblioteca() {
  std::string r;
  auto linha = [&r](const std::string& nome, const std::string& valor) {
    r += nome + "=" + valor + "\n";
  };
  linha("F_PesquisaGlobal", F_PesquisaGlobal ? "1" : "0");
  linha("F_PesquisaGlobal2", F_PesquisaGlobal2 ? "1" : "0");
  linha("F_PesquisaGlobal5", F_PesquisaGlobal5 ? "1" : "0");
  linha("F_PesquisaGlobal5Report", F_PesquisaGlobal5Report ? "1" : "0");
  linha("F_Erro", F_Erro ? "1" : "0");
  linha("DataModule_Library", DataModule_Library ? "1" : "0");
  linha("ShortDateFormat", platform::FormatSettings().ShortDateFormat);
  if (!DataModule_Library) return r;
  const auto* idioma = DataModule_Library->siLangDispatcher_Main;
  linha("Idioma", std::to_string(idioma->ActiveLanguage()));
  linha("NomeIdioma", idioma->Language());
  linha("Localizador", DataModule_Library->cxLocalizer.Active() ? "1" : "0");
  const platform::db::TDatabase& db = *DataModule_Library->Database1;
  linha("Conectado", db.Connected() ? "1" : "0");
  const TStringList& p = db.Params();
  for (std::size_t i = 0; i < p.Count(); ++i) {
    const std::string nome = p.Names(i);
    linha("Parametro", platform::SameText(nome, "PASSWORD") ? nome + "=***" : numaLinha(p[i]));
  }
  return r;
}

std::string ResumoSessao() {
  try {
    if (!DataModule_Library) return "Erro=Biblioteca finalizada\n";
    std::string r;
    const platform::Variant empresa = BuscaEmpresaAtual();
    r += "Empresa=" + empresa.AsString() + "\n";
    r += "NomeEmpresa=" + BuscaNomeEmpresa(empresa.AsFloat()) + "\n";
    r += "DataServidor=" + platform::FormatDateTime("dd/mm/yyyy hh:nn:ss", BuscaDataServidor()) +
         "\n";
    r += "Usuario=" + BuscaUsuarioBanco() + "\n";
    platform::oracle::Session* s = DataModule_Library->Database1->Handle();
    r += std::string("Role=") + (s && s->RoleEnabled("TALVO_USER") ? "1" : "0") + "\n";
    r += "NLS=" + (s ? s->State("NLS").AsString() : std::string()) + "\n";
    return r;
  } catch (const std::exception& e) {
    return std::string("Erro=") + e.what() + "\n";
  }
}

}  // namespace core
