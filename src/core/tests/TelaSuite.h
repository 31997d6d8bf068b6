// TelaSuite.h - the database and form-layer state every screen test runs on.
//
// BancoSuite (a private in-memory suite database with "Data_Base" attached)
// plus the demo data with DEMO as the session's user, a small table
// TALVO.TESTE_CADASTRO of five rows edited through a cached query with its
// update statements, a log table for commit callbacks, and a clean form
// layer per test (empty transcript, no error hook, default cursor; posted
// releases run at the end). Screens of later areas derive their fixtures
// from it:
//
//   class Nota : public core::teste::TelaSuite {};
//   TEST_F(Nota, Grava) {
//     Cadastro c = NovoCadastro();
//     TScriptedDriver script;
//     script.On("F_Editor", [](TCustomForm& f) { UserType(f, "DBEdit1", "X"); UserClick(f, "B_Grava"); });
//     editor->NovoRegistro(c.Q);
//   }
#pragma once

#include "core/tests/BancoSuite.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "suite/Suite.h"

#include <memory>
#include <string>

namespace core::teste {

/// The cached query over TALVO.TESTE_CADASTRO, its update object and data source.
struct Cadastro {
  platform::db::TQuery Q;
  platform::db::TUpdateSQL Upd;
  platform::db::TDataSource DS{&Q};
};

class TelaSuite : public BancoSuite {
 protected:
  void SetUp() override {
    BancoSuite::SetUp();
    suite::LoadDemoData(*session);
    session->SetUser(suite::kDemoUser, 101);
    Exec("CREATE TABLE TALVO.TESTE_CADASTRO (CODIGO NUMBER(10) PRIMARY KEY, "
         "NOME VARCHAR2(40) NOT NULL, VALOR NUMBER(15,2), DATA DATE)");
    Exec("CREATE TABLE TALVO.TESTE_LOG (TEXTO VARCHAR2(100))");
    const char* linhas[] = {
        "1, 'ARROZ', 10.5, TO_DATE('01/03/2024', 'DD/MM/YYYY')",
        "2, 'O''BRIEN', 20, TO_DATE('15/03/2024', 'DD/MM/YYYY')",
        "3, 'FEIJAO', NULL, TO_DATE('31/12/2024', 'DD/MM/YYYY')",
        "4, 'joao', 5, NULL",
        "5, 'JOAO', 7.25, TO_DATE('31/12/2024 18:30', 'DD/MM/YYYY HH24:MI')",
    };
    for (const char* l : linhas)
      Exec(std::string("INSERT INTO TALVO.TESTE_CADASTRO VALUES (") + l + ")");
    platform::vcl::ClearTranscript();
    platform::vcl::Application->OnException = nullptr;
    platform::vcl::Screen->SetCursor(platform::vcl::crDefault);
    m_componentes = platform::vcl::Application->ComponentCount();
  }
  void TearDown() override {
    using platform::vcl::Application;
    Application->ProcessMessages();
    Application->OnException = nullptr;
    // Forms a failed test left behind go with it, before the database.
    while (Application->ComponentCount() > m_componentes)
      Application->Components(Application->ComponentCount() - 1)->Free();
    BancoSuite::TearDown();
  }

  /// The connected user's restrictions, as TALVO.PKG_TALVO reports them.
  void Restringe(bool noInsert, bool noUpdate, bool noDelete) {
    Exec("DELETE FROM TALVO.RESTRICAO_USUARIO");
    Exec("INSERT INTO TALVO.RESTRICAO_USUARIO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) "
         "VALUES (:u, :i, :a, :e)",
         {{"u", platform::Variant(suite::kDemoUser)},
          {"i", platform::Variant(noInsert ? 1 : 0)},
          {"a", platform::Variant(noUpdate ? 1 : 0)},
          {"e", platform::Variant(noDelete ? 1 : 0)}});
  }

  /// Opens c on the five rows by CODIGO, cached, with insert, modify and delete statements.
  static void AbreCadastro(Cadastro& c) {
    c.Q.Name = "Q_Cadastro";
    c.Q.DatabaseName = "Data_Base";
    c.Q.SQL.Add("SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO");
    c.Q.SQL.Add("/* Clausula WHERE */");
    c.Q.SQL.Add("/* Clausula ORDER BY */");
    c.Q.SQL.Add("ORDER BY CODIGO");
    c.Upd.InsertSQL.Add("INSERT INTO TALVO.TESTE_CADASTRO (CODIGO, NOME, VALOR, DATA) "
                        "VALUES (:CODIGO, :NOME, :VALOR, :DATA)");
    c.Upd.ModifySQL.Add("UPDATE TALVO.TESTE_CADASTRO SET CODIGO = :CODIGO, NOME = :NOME, "
                        "VALOR = :VALOR, DATA = :DATA WHERE CODIGO = :OLD_CODIGO");
    c.Upd.DeleteSQL.Add("DELETE FROM TALVO.TESTE_CADASTRO WHERE CODIGO = :OLD_CODIGO");
    c.Q.UpdateObject = &c.Upd;
    c.Q.SetCachedUpdates(true);
    c.Q.Open();
  }

  /// The first column of every row, separated by ';'.
  std::string Coluna(const std::string& sql) {
    platform::oracle::Binds none;
    auto c = session->Query(sql, none);
    std::string r;
    while (c->Next()) r += (r.empty() ? "" : ";") + c->Value(0).AsString();
    return r;
  }
  /// Rows of the table as "CODIGO:NOME", by CODIGO.
  std::string Linhas() {
    return Coluna("SELECT CODIGO || ':' || NOME FROM TALVO.TESTE_CADASTRO ORDER BY CODIGO");
  }
  /// Lines of the commit log, in order of text.
  std::string Log() { return Coluna("SELECT TEXTO FROM TALVO.TESTE_LOG ORDER BY TEXTO"); }

 private:
  int m_componentes = 0;
};

}  // namespace core::teste
