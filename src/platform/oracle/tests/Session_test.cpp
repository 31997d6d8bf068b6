// Session_test.cpp - the session's connection, binds, types and transactions.
#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace platform;
using namespace platform::oracle;

namespace {

std::string tempDb(const char* stem) {
  auto p = std::filesystem::temp_directory_path() /
           (std::string(stem) + "_" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(p);
  std::filesystem::remove(p.string() + "-wal");
  std::filesystem::remove(p.string() + "-shm");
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
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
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
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}
