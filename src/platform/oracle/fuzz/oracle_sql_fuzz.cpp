// oracle_sql_fuzz.cpp - arbitrary text through a suite session.
//
// The input is split on lines holding a lone "/" into up to sixteen
// statements, run in order, each through Query and then Execute with the
// same binds, on a session with the suite installed. The suite database is
// built once per process and its session kept in a sandbox (Sandbox.h):
// after each input everything it did is rolled back, so the next starts on
// the same database and session state without rebuilding either.
// An OracleError is an answer; anything else (a crash, a sanitizer report,
// a hang, a leak or another exception) is a finding.
//
// Seeds: corpus/ beside this file holds the statements of the library, the
// suite's DDL and the engine's tests (one file each; the tables and routines
// those tests use are in the database below); oracle_sql.dict holds the
// dialect's words.
#include "platform/SysUtils.h"
#include "platform/oracle/Sandbox.h"
#include "platform/oracle/Session.h"
#include "platform/oracle/tests/TestPackage.h"
#include "suite/Suite.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;
using namespace platform::oracle;

namespace {

std::vector<std::string_view> Statements(std::string_view text) {
  std::vector<std::string_view> out;
  while (out.size() < 15) {
    const std::size_t cut = text.find("\n/\n");
    if (cut == std::string_view::npos) break;
    out.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 3);
  }
  out.push_back(text);
  return out;
}

Binds FreshBinds() {
  return {
      {"A", Variant(1)},
      {"b", Variant("2,5")},
      {"TEXTO", Variant("x'; DROP TABLE T --")},
      {"D", Variant::FromDate(EncodeDate(2024, 2, 29))},
      {"VAZIO", Variant("")},
      {"R", Variant::Null(), BindDirection::Out},
      {"IO", Variant(7), BindDirection::InOut},
  };
}

void Run(Session& s, std::string_view sql) {
  // The statement run whole while it is also being read as a query: the
  // session settles the query's rows left first.
  Binds b = FreshBinds();
  std::unique_ptr<Cursor> c;
  try {
    c = s.Query(sql, b);
  } catch (const OracleError&) {
  }
  std::vector<RawValue> raw;
  const auto read = [&](int rows) {
    try {
      for (int n = 0; c && n < rows && c->Next(); ++n) {
        for (std::size_t i = 0; i < c->Columns().size(); ++i) (void)c->Value(i);
        raw.resize(c->Columns().size());
        c->RawRow(raw.data());
      }
    } catch (const OracleError&) {
      c.reset();
    }
  };
  read(2);
  {
    Binds e = FreshBinds();
    try {
      (void)s.Execute(sql, e);
    } catch (const OracleError&) {
    }
  }
  read(1000);
}

// Beside the suite's tables and demo data, the tables and rows the engine's
// own tests query, so their statements run as seeds without DDL of their own.
constexpr const char* kFixture[] = {
    ("CREATE TABLE TALVO_MAT.NOTA (SEQ NUMBER(10) PRIMARY KEY, FORN NUMBER(10), NOME VARCHAR2(40), "
     "VALOR NUMBER(15,2), EMISSAO DATE)"),
    "ALTER TABLE TALVO_VEN.ENTIDADE ADD ID NUMBER(10)",
    "ALTER TABLE TALVO_VEN.ENTIDADE ADD NOME VARCHAR2(40)",
    "CREATE SEQUENCE TALVO_MAT.SQ_NOTA START WITH 100 INCREMENT BY 1",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ID, NOME, ATIVA) VALUES (1, 1, 'Alfa', 1)",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ID, NOME, ATIVA) VALUES (2, 2, 'Beta', 0)",
    "INSERT INTO TALVO_MAT.NOTA VALUES (1, 2, 'primeira', 10, TO_DATE('01/01/2024','DD/MM/YYYY'))",
    "INSERT INTO TALVO_MAT.NOTA VALUES (2, 9, 'Segunda', 20, TO_DATE('02/01/2024 13:15','DD/MM/YYYY HH24:MI'))",
    "INSERT INTO TALVO_MAT.NOTA VALUES (3, 1, 'terceira', 30.5, TO_DATE('03/01/2024','DD/MM/YYYY'))",
    "INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, 2)",
};

/// The suite database with its demo data and the fixture, built once: its image.
const std::string& Suite() {
  static const std::string image = [] {
    SetClock([] { return EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0); });
    auto s = suite::CreateDatabase(":memory:");
    suite::LoadDemoData(*s);
    Binds none;
    for (const char* sql : kFixture) s->Execute(sql, none);
    return s->Snapshot();
  }();
  return image;
}

std::unique_ptr<Session> Sandbox() {
  auto s = OpenSandbox(Suite());
  suite::Install(*s);
  RegisterTestPackage(*s);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<Session> s = Sandbox();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::string_view sql : Statements(text)) Run(*s, sql);
  if (!ResetSandbox(*s)) s = Sandbox();
  return 0;
}
