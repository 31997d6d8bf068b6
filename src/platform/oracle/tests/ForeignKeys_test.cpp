// ForeignKeys_test.cpp - declared keys enforced with Oracle's errors, and keys added to an earlier file.
#include "platform/oracle/ForeignKeys.h"

#include "platform/oracle/Sandbox.h"
#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace platform;
using namespace platform::oracle;

namespace {

// A parent, a child that goes with it, a child that holds it, a child let go and a grandchild.
constexpr const char* kPai = "CREATE TABLE TALVO_XA.PAI (ID NUMBER(10) PRIMARY KEY)";
constexpr const char* kFilho =
    "CREATE TABLE TALVO_XA.FILHO (\n"
    "  ID     NUMBER(10) PRIMARY KEY,\n"
    "  ID_PAI NUMBER(10) NOT NULL,\n"
    "  CONSTRAINT FK_FILHO_PAI FOREIGN KEY (ID_PAI) REFERENCES TALVO_XA.PAI (ID) ON DELETE CASCADE\n"
    ")";
constexpr const char* kUso =
    "CREATE TABLE TALVO_XB.USO (\n"
    "  ID       NUMBER(10) PRIMARY KEY,\n"
    "  ID_FILHO NUMBER(10),\n"
    "  CONSTRAINT FK_USO_FILHO FOREIGN KEY (ID_FILHO) REFERENCES TALVO_XA.FILHO (ID)\n"
    ")";
constexpr const char* kAdiado =
    "CREATE TABLE TALVO_XA.ADIADO (\n"
    "  ID     NUMBER(10) PRIMARY KEY,\n"
    "  ID_PAI NUMBER(10),\n"
    "  CONSTRAINT FK_ADIADO_PAI FOREIGN KEY (ID_PAI) REFERENCES TALVO_XA.PAI (ID) DEFERRABLE INITIALLY DEFERRED\n"
    ")";
constexpr const char* kSolto =
    "CREATE TABLE TALVO_XA.SOLTO (\n"
    "  ID     NUMBER(10) PRIMARY KEY,\n"
    "  ID_PAI NUMBER(10),\n"
    "  CONSTRAINT FK_SOLTO_PAI FOREIGN KEY (ID_PAI) REFERENCES TALVO_XA.PAI (ID) ON DELETE SET NULL\n"
    ")";

std::int64_t conta(Session& s, const std::string& sql) {
  Binds none;
  auto c = s.Query(sql, none);
  return c->Next() ? c->Value(0).AsInteger() : -1;
}

std::string erro(Session& s, const std::string& sql) {
  Binds none;
  try {
    s.Execute(sql, none);
  } catch (const OracleError& e) {
    return e.what();
  }
  return "";
}

std::unique_ptr<Session> comTabelas(bool chaves) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute(kPai, none);
  if (chaves) {
    for (const char* c : {kFilho, kUso, kSolto, kAdiado}) s->Execute(c, none);
  } else {
    s->Execute("CREATE TABLE TALVO_XA.FILHO (ID NUMBER(10) PRIMARY KEY, ID_PAI NUMBER(10) NOT NULL)", none);
    s->Execute("CREATE TABLE TALVO_XB.USO (ID NUMBER(10) PRIMARY KEY, ID_FILHO NUMBER(10))", none);
    s->Execute("CREATE TABLE TALVO_XA.SOLTO (ID NUMBER(10) PRIMARY KEY, ID_PAI NUMBER(10))", none);
  }
  return s;
}

}  // namespace

TEST(ForeignKeys, CascadeSetNullAndRefusalsAsDeclaredWithTheKeyNamed) {
  auto s = comTabelas(true);
  Binds none;
  s->Execute("INSERT INTO TALVO_XA.PAI (ID) VALUES (1)", none);
  s->Execute("INSERT INTO TALVO_XA.PAI (ID) VALUES (2)", none);
  s->Execute("INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (10, 1)", none);
  s->Execute("INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (20, 2)", none);
  s->Execute("INSERT INTO TALVO_XA.SOLTO (ID, ID_PAI) VALUES (30, 1)", none);
  s->Execute("INSERT INTO TALVO_XB.USO (ID, ID_FILHO) VALUES (40, 20)", none);

  // A child without its parent.
  EXPECT_EQ(erro(*s, "INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (11, 9)"),
            "ORA-02291: integrity constraint (TALVO_XA.FK_FILHO_PAI) violated - parent key not found");
  EXPECT_EQ(erro(*s, "UPDATE TALVO_XB.USO SET ID_FILHO = 99 WHERE ID = 40"),
            "ORA-02291: integrity constraint (TALVO_XB.FK_USO_FILHO) violated - parent key not found");
  // A parent whose cascade reaches a row something else holds: nothing of it happens.
  s->StartTransaction();
  EXPECT_EQ(erro(*s, "DELETE FROM TALVO_XA.PAI WHERE ID = 2"),
            "ORA-02292: integrity constraint (TALVO_XB.FK_USO_FILHO) violated - child record found");
  EXPECT_TRUE(s->InTransaction());
  s->Rollback();
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO WHERE ID_PAI = 2"), 1);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.PAI"), 2);
  // Outside a transaction too, and the failed statement's work is undone.
  EXPECT_NE(erro(*s, "DELETE FROM TALVO_XA.FILHO WHERE ID = 20").find("ORA-02292"), std::string::npos);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO"), 2);
  // The owned row goes with its parent, the loose one is let go.
  s->Execute("DELETE FROM TALVO_XA.PAI WHERE ID = 1", none);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO WHERE ID = 10"), 0);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.SOLTO WHERE ID = 30 AND ID_PAI IS NULL"), 1);
  // The holder let go first: then the parent goes with its child.
  s->Execute("DELETE FROM TALVO_XB.USO", none);
  s->Execute("DELETE FROM TALVO_XA.PAI WHERE ID = 2", none);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO"), 0);
  // A sandbox, which refuses the session's own pragmas and savepoints, names the key too.
  auto caixa = OpenSandbox(s->Snapshot());
  EXPECT_EQ(erro(*caixa, "INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (11, 9)"),
            "ORA-02291: integrity constraint (TALVO_XA.FK_FILHO_PAI) violated - parent key not found");
  EXPECT_NE(erro(*caixa, "PRAGMA foreign_keys = OFF"), "");
}

// A deferred key lets a child come before its parent in one transaction, and is checked at the commit,
// which rolls all of it back when the parent never came.
TEST(ForeignKeys, ADeferredKeyIsCheckedAtTheCommit) {
  auto s = comTabelas(true);
  Binds none;
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO_XA.ADIADO (ID, ID_PAI) VALUES (1, 5)", none);
  s->Execute("INSERT INTO TALVO_XA.PAI (ID) VALUES (5)", none);
  s->Commit();
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.ADIADO"), 1);
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO_XA.ADIADO (ID, ID_PAI) VALUES (2, 6)", none);
  s->Execute("INSERT INTO TALVO_XA.PAI (ID) VALUES (7)", none);
  try {
    s->Commit();
    ADD_FAILURE() << "committed a child without its parent";
  } catch (const OracleError& e) {
    EXPECT_STREQ(e.what(), "ORA-02091: transaction rolled back\nORA-02291: integrity constraint "
                           "(TALVO_XA.FK_ADIADO_PAI) violated - parent key not found");
  }
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.PAI WHERE ID = 7"), 0);
  // Outside a transaction the statement is its own.
  EXPECT_NE(erro(*s, "INSERT INTO TALVO_XA.ADIADO (ID, ID_PAI) VALUES (3, 8)").find("FK_ADIADO_PAI"), std::string::npos);
}

TEST(ForeignKeys, AnEarlierTableGainsItsKeysOnceAndKeepsRowsThatBreakThem) {
  auto s = comTabelas(false);
  Binds none;
  s->Execute("INSERT INTO TALVO_XA.PAI (ID) VALUES (1)", none);
  s->Execute("INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (10, 1)", none);
  s->Execute("INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (11, 7)", none);  // an orphan of the earlier file
  s->Execute("ALTER TABLE TALVO_XA.FILHO ADD OBS VARCHAR2(10)", none);

  EXPECT_EQ(WithoutForeignKeys(kFilho),
            "CREATE TABLE TALVO_XA.FILHO (\n  ID     NUMBER(10) PRIMARY KEY,\n  ID_PAI NUMBER(10) NOT NULL)");
  EXPECT_EQ(WithoutForeignKeys(kPai), kPai);
  EXPECT_TRUE(AddForeignKeys(*s, kFilho));
  EXPECT_FALSE(AddForeignKeys(*s, kFilho));  // known by columns and parent: not added twice
  EXPECT_FALSE(AddForeignKeys(*s, "CREATE TABLE TALVO_XA.NENHUMA (ID NUMBER(10) REFERENCES TALVO_XA.PAI (ID))"));
  EXPECT_FALSE(AddForeignKeys(*s, kPai));

  // The rows stay, the orphan is reported, the columns are those of the file.
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO WHERE OBS IS NULL"), 2);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(s->NativeHandle(), "SELECT COUNT(*) FROM pragma_foreign_key_check", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  // And the key acts from now on.
  EXPECT_NE(erro(*s, "INSERT INTO TALVO_XA.FILHO (ID, ID_PAI) VALUES (12, 8)").find("FK_FILHO_PAI"), std::string::npos);
  s->Execute("DELETE FROM TALVO_XA.PAI WHERE ID = 1", none);
  EXPECT_EQ(conta(*s, "SELECT COUNT(*) FROM TALVO_XA.FILHO"), 1);
}
