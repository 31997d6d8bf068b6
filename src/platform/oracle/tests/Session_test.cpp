// Session_test.cpp - the session's connection, binds, types and transactions.
#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::oracle;

namespace {

const char* const kSidecars[] = {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"};

void removeDb(const std::string& path) {
  for (const char* suffix : kSidecars) std::filesystem::remove(path + suffix);
}

std::string tempDb(const char* stem) {
  auto p = std::filesystem::temp_directory_path() /
           (std::string(stem) + "_" + std::to_string(::getpid()) + ".db");
  removeDb(p.string());
  return p.string();
}

Variant scalar(Session& s, const std::string& sql, Binds b = {}) {
  auto c = s.Query(sql, b);
  EXPECT_TRUE(c->Next()) << sql;
  return c->Value(0);
}

}  // namespace

TEST(Session, BindsByNameInAnyCaseAndUnboundIsNull) {
  auto s = Session::Open(":memory:");
  Binds b{{"valor", Variant(5)}, {"TEXTO", Variant("abc")}};
  auto c = s->Query("SELECT :VALOR + 1 AS Total, :Texto t, :ausente a", b);
  ASSERT_EQ(c->Columns().size(), 3u);
  EXPECT_EQ(c->Columns()[0].name, "TOTAL");
  EXPECT_EQ(c->Columns()[1].name, "T");
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->Value(0).AsInteger(), 6);
  EXPECT_EQ(c->Value(1).AsString(), "abc");
  EXPECT_TRUE(c->Value(2).IsNull());
  EXPECT_FALSE(c->Next());
}

TEST(Session, DeclaredTypesAndDatesRoundTripExactly) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE T (ID NUMBER(10), VALOR NUMBER(15,2), NOME VARCHAR2(20), DATA DATE)",
             none);
  const TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 123);
  Binds ins{{"id", Variant(1)}, {"valor", Variant(10.5)}, {"nome", Variant("")},
            {"data", Variant::FromDate(dt)}};
  EXPECT_EQ(s->Execute("INSERT INTO T VALUES (:id, :valor, :nome, :data)", ins), 1);
  auto c = s->Query("SELECT ID, VALOR, NOME, DATA FROM T", none);
  const auto& cols = c->Columns();
  EXPECT_EQ(cols[0].type, ColumnType::Integer);
  EXPECT_EQ(cols[1].type, ColumnType::Float);
  EXPECT_EQ(cols[2].type, ColumnType::Text);
  EXPECT_EQ(cols[3].type, ColumnType::Date);
  ASSERT_TRUE(c->Next());
  EXPECT_TRUE(c->Value(2).IsNull()) << "the empty string is stored as NULL";
  EXPECT_EQ(c->Value(3).Type(), VarType::Date);
  EXPECT_EQ(c->Value(3).AsDateTime(), dt);
}

TEST(Session, RollbackUndoesAndCommitKeeps) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE T (ID NUMBER(10))", none);
  s->StartTransaction();
  EXPECT_TRUE(s->InTransaction());
  s->Execute("INSERT INTO T VALUES (1)", none);
  s->Rollback();
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM T").AsInteger(), 0);
  s->StartTransaction();
  s->Execute("INSERT INTO T VALUES (2)", none);
  s->Commit();
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM T").AsInteger(), 1);
}

TEST(Session, SecondSessionOnFileIsIndependent) {
  const std::string path = tempDb("sessao");
  auto a = Session::Open(path);
  auto b = Session::Open(path);
  EXPECT_EQ(a->Path(), path);
  Binds none;
  a->Execute("CREATE TABLE T (ID NUMBER(10))", none);
  a->StartTransaction();
  a->Execute("INSERT INTO T VALUES (1)", none);
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM T").AsInteger(), 0) << "uncommitted row unseen";
  a->Commit();
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM T").AsInteger(), 1);
  a.reset();
  b.reset();
  removeDb(path);
}

TEST(Session, ErrorsCarryOracleWording) {
  auto s = Session::Open(":memory:");
  Binds none;
  try {
    s->Query("SELECT X FROM NADA", none);
    FAIL() << "expected an error";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-00942"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("NADA"), std::string::npos) << e.what();
  }
}

TEST(Session, SequencesAreUniqueAcrossSessionsAndPersist) {
  const std::string path = tempDb("sequencia");
  std::set<std::int64_t> seen;
  {
    auto a = Session::Open(path);
    auto b = Session::Open(path);
    Binds none;
    a->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 10", none);
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(seen.insert(scalar(*a, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64()).second);
      EXPECT_TRUE(seen.insert(scalar(*b, "SELECT talvo_fin.sq_titulo.nextval FROM DUAL").AsInt64()).second);
    }
  }
  auto c = Session::Open(path);
  EXPECT_EQ(scalar(*c, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64(), 20) << "kept in the file";
  c.reset();
  removeDb(path);
}

TEST(Session, SequenceNumbersAreNeverHandedOutTwice) {
  Binds none;
  auto next = [](Session& s) {
    return scalar(s, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64();
  };
  // Rolled back, in a failed block, in a failed statement: the numbers stay taken.
  auto m = Session::Open(":memory:");
  m->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
  m->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO", none);
  m->StartTransaction();
  EXPECT_EQ(next(*m), 1);
  m->Rollback();
  EXPECT_EQ(next(*m), 2) << "a rollback gives no number back";
  EXPECT_THROW(m->Execute("BEGIN INSERT INTO TALVO_FIN.TITULO VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL); "
                          "INSERT INTO TALVO_FIN.TITULO VALUES (3); END;", none),
               OracleError);
  EXPECT_EQ(scalar(*m, "SELECT COUNT(*) FROM TALVO_FIN.TITULO").AsInteger(), 0);
  EXPECT_THROW(m->Execute("INSERT INTO TALVO_FIN.TITULO SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL "
                          "UNION ALL SELECT 4 FROM DUAL", none),
               OracleError);
  EXPECT_EQ(next(*m), 5);
  m->Execute("DROP SEQUENCE TALVO_FIN.SQ_TITULO", none);
  m->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 1", none);
  EXPECT_EQ(next(*m), 1) << "a sequence made again starts where it says";

  // Two sessions on a file, one of them inside a transaction it rolls back.
  const std::string path = tempDb("marcas");
  std::set<std::int64_t> seen;
  auto take = [&](Session& s) { EXPECT_TRUE(seen.insert(next(s)).second) << "repeated"; };
  {
    auto a = Session::Open(path);
    auto b = Session::Open(path);
    a->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 10", none);
    for (int round = 0; round < 3; ++round) {
      a->StartTransaction();
      take(*a);
      take(*b);  // does not wait for a's transaction
      take(*a);
      a->Rollback();
      take(*b);
      take(*a);
    }
  }
  // A session killed inside its transaction: its number stays taken.
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = Session::Open(path);
    s->StartTransaction();
    const std::int64_t v = next(*s);
    (void)!::write(pipeFd[1], &v, sizeof v);
    ::kill(::getpid(), SIGKILL);
  }
  ::close(pipeFd[1]);
  std::int64_t killed = 0;
  ASSERT_EQ(::read(pipeFd[0], &killed, sizeof killed), static_cast<ssize_t>(sizeof killed));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(seen.insert(killed).second);
  auto c = Session::Open(path);
  take(*c);
  EXPECT_GT(*seen.rbegin(), killed);
  // Without the marks file, the numbers the file's committed work took are still not repeated.
  c->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
  c->Execute("INSERT INTO TALVO_FIN.TITULO VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL)", none);
  const std::int64_t committed = scalar(*c, "SELECT MAX(ID) FROM TALVO_FIN.TITULO").AsInt64();
  c.reset();
  for (const char* suffix : {"-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + suffix);
  auto d = Session::Open(path);
  EXPECT_GT(next(*d), committed);
  d.reset();
  removeDb(path);
}

// A full database makes the engine abandon the whole transaction; the session
// must then say no transaction is open, so a later Commit cannot report work
// that was lost.
TEST(Session, ATransactionTheEngineAbandonsIsNoLongerOpen) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO.CHEIO (X BLOB)", none);
  s->Execute("PRAGMA max_page_count = 8", none);
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO.CHEIO (X) VALUES (1)", none);
  Binds big{{"b", Variant(std::string(200000, 'x'))}};
  EXPECT_THROW(s->Execute("INSERT INTO TALVO.CHEIO (X) VALUES (:b)", big), OracleError);
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.CHEIO").AsInteger(), 0);
}
