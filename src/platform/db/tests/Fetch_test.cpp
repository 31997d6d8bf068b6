// Fetch_test.cpp - a query larger than one fetch: rows read as the dataset
// needs them, what needs them all, changes to rows fetched late, the
// session's writes while rows are left, other sessions' writes, and the
// values the dataset's store keeps.
#include "platform/db/Query.h"

#include "Fixture.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Transaction.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <unistd.h>

namespace platform::db::testing {

namespace {

constexpr int kFetch = TDataSet::kFetchRows;
/// More rows than three fetches.
constexpr int kRows = 3 * kFetch + 7;

/// kRows rows: ID i, NOME "nome i", VALOR i * 1,5.
void fill(oracle::Session& s, int rows = kRows) {
  oracle::Binds none;
  s.Execute("CREATE TABLE T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2))", none);
  s.StartTransaction();
  for (int i = 1; i <= rows; ++i) {
    oracle::Binds b{{"I", Variant(i)}, {"N", Variant("nome " + std::to_string(i))}, {"V", Variant(i * 1.5)}};
    s.Execute("INSERT INTO T VALUES (:I, :N, :V)", b);
  }
  s.Commit();
}

/// "id:valor " of every row from the current one on, as the dataset reads them.
std::string readOn(TDataSet& q) {
  std::string out;
  for (; !q.Eof(); q.Next()) out += q.FieldByName("ID").AsString() + ":" + q.FieldByName("VALOR").AsString() + " ";
  return out;
}

class FetchTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    fill(*session);
    q = query("SELECT ID, NOME, VALOR FROM T ORDER BY ID");
  }
  /// The rows as the session reads them now, "id:valor ".
  std::string stored() {
    auto all = query("SELECT ID, NOME, VALOR FROM T ORDER BY ID");
    all->Open();
    return readOn(*all);
  }

  std::unique_ptr<TQuery> q;
};

TEST_F(FetchTest, OpenReadsOneFetchAndNavigationTheRowsItReaches) {
  struct Caso {
    const char* nome;
    std::function<void(TQuery&)> acao;
    int recNo;      ///< where the dataset stands after (0: not checked)
    bool todas;     ///< every row fetched after
  };
  const Caso kCasos[] = {
      // moving
      {"next past the first fetch", [](TQuery& d) { for (int i = 0; i < 150; ++i) d.Next(); }, 151, false},
      {"forward and back", [](TQuery& d) { d.MoveBy(250); d.MoveBy(-120); }, 131, false},
      {"prior at the start", [](TQuery& d) { d.Prior(); }, 1, false},
      {"recno past the fetched", [](TQuery& d) { d.SetRecNo(280); }, 280, false},
      {"last", [](TQuery& d) { d.Last(); }, kRows, true},
      {"past the end", [](TQuery& d) { d.MoveBy(kRows + 50); }, kRows, true},
      // what needs every row
      {"record count", [](TQuery& d) { EXPECT_EQ(d.RecordCount(), kRows); }, 1, true},
      {"locate missing", [](TQuery& d) { EXPECT_FALSE(d.Locate("ID", Variant(9999))); }, 1, true},
      // searches that stop where they find
      {"locate past the fetched", [](TQuery& d) { EXPECT_TRUE(d.Locate("ID", Variant(290))); }, 290, false},
      {"locate a partial key", [](TQuery& d) {
         EXPECT_TRUE(d.Locate("NOME", Variant("NOME 30"), loCaseInsensitive | loPartialKey));
       }, 30, false},
      {"lookup past the fetched", [](TQuery& d) {
         EXPECT_EQ(d.Lookup("ID", Variant(250), "NOME").AsString(), "nome 250");
       }, 1, false},
      // reading without moving
      {"row value", [](TQuery& d) { EXPECT_DOUBLE_EQ(d.RowValue(270, "VALOR").AsFloat(), 405.0); }, 1, false},
      {"row reader", [](TQuery& d) {
         TRowReader row(d, 260);
         EXPECT_EQ(d.FieldByName("NOME").AsString(), "nome 260");
       }, 1, false},
      {"bookmark of a reopened query", [](TQuery& d) {
         d.MoveBy(280);
         const TBookmark b = d.GetBookmark();
         d.Close();
         d.Open();
         EXPECT_TRUE(d.BookmarkValid(b));
         d.GotoBookmark(b);
       }, 281, false},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    q->Close();
    q->Open();
    ASSERT_EQ(q->RowsFetched(), kFetch);
    c.acao(*q);
    EXPECT_EQ(q->RecNo(), c.recNo);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), c.recNo) << "the row it stands on";
    if (c.todas)
      EXPECT_EQ(q->RowsFetched(), kRows);
    else
      EXPECT_LT(q->RowsFetched(), kRows);
    // What a grid counts without fetching: the rows fetched, and whether more are to come.
    EXPECT_EQ(q->MoreToFetch(), !c.todas);
    EXPECT_EQ(q->FetchedRecordCount(), q->RowsFetched());
  }
  q->Close();
  EXPECT_FALSE(q->MoreToFetch());
  EXPECT_EQ(q->FetchedRecordCount(), 0);
}

TEST_F(FetchTest, ReadingToTheEndSeesEveryRowOnce) {
  q->Open();
  std::string expected;
  for (int i = 1; i <= kRows; ++i) expected += std::to_string(i) + ":" + FloatToStr(i * 1.5) + " ";
  EXPECT_EQ(readOn(*q), expected);
  EXPECT_TRUE(q->Eof());
  q->Next();
  EXPECT_EQ(q->RecNo(), kRows);
  for (int i = 0; i < kRows - 1; ++i) q->Prior();
  EXPECT_TRUE(q->Bof() || q->RecNo() == 1);
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
}

TEST_F(FetchTest, AFilterSeesEveryRow) {
  q->SetFilter("VALOR > 400");
  q->SetFiltered(true);
  q->Open();
  EXPECT_EQ(q->RowsFetched(), kRows);
  EXPECT_FALSE(q->MoreToFetch());
  EXPECT_EQ(q->FetchedRecordCount(), kRows - 266);
  EXPECT_EQ(q->RecordCount(), kRows - 266);  // 267 * 1,5 = 400,5
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 267);
  q->SetFiltered(false);
  EXPECT_EQ(q->RecordCount(), kRows);
  // Filtered while rows are left.
  q->Close();
  q->Open();
  q->SetFilter("ID = 300");
  q->SetFiltered(true);
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "nome 300");
}

TEST_F(FetchTest, ChangesToRowsFetchedLateAreWrittenAllOrNothing) {
  TUpdateSQL upd;
  upd.InsertSQL.SetText("INSERT INTO T (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)");
  upd.ModifySQL.SetText("UPDATE T SET NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID");
  upd.DeleteSQL.SetText("DELETE FROM T WHERE ID = :OLD_ID");
  q->UpdateObject = &upd;
  q->SetCachedUpdates(true);
  const std::string before = stored();
  // write 0: none fails
  for (int falha : {1, 2, 3, 0}) {
    SCOPED_TRACE("write " + std::to_string(falha));
    q->Close();
    q->Open();
    q->MoveBy(249);  // row 250, fetched after the open
    q->Edit();
    q->FieldByName("NOME").SetAsString("alterado");
    q->Post();
    ASSERT_TRUE(q->Locate("ID", Variant(301)));
    q->Delete();
    q->Append();
    q->FieldByName("ID").SetAsInteger(1000);
    q->FieldByName("VALOR").SetAsFloat(7);
    q->Post();
    EXPECT_EQ(q->RecordCount(), kRows);
    FailNthWrite(falha);
    if (falha > 0) {
      EXPECT_THROW(q->ApplyUpdates(), EDatabaseError);
      EXPECT_EQ(stored(), before);
      EXPECT_TRUE(q->UpdatesPending());
      continue;
    }
    q->ApplyUpdates();
    q->CommitUpdates();
  }
  EXPECT_EQ(scalar("SELECT NOME FROM T WHERE ID = 250").AsString(), "alterado");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE ID IN (301, 1000)").AsInteger(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").AsInteger(), kRows);
}

TEST_F(FetchTest, AnEditWithoutCacheWritesTheRowFetchedLate) {
  TUpdateSQL upd;
  upd.ModifySQL.SetText("UPDATE T SET VALOR = :VALOR WHERE ID = :OLD_ID");
  q->UpdateObject = &upd;
  q->Open();
  q->SetRecNo(290);
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(1);
  q->Post();
  EXPECT_EQ(scalar("SELECT VALOR FROM T WHERE ID = 290").AsFloat(), 1.0);
  EXPECT_EQ(q->RecNo(), 290);
  EXPECT_EQ(q->RecordCount(), kRows);
}

// The session settles the query before it writes: what the query returns is
// the database as it was when the query opened, however it is changed after.
TEST_F(FetchTest, TheSessionsWritesLeaveAPartlyFetchedQueryAsItOpened) {
  struct Caso {
    const char* nome;
    bool transacao;  ///< the query opens inside a transaction, after some rows were inserted
    std::function<void()> acao;
  };
  const Caso kCasos[] = {
      {"an update of the rows left", false, [this] { exec("UPDATE T SET VALOR = -1 WHERE ID > 150"); }},
      {"a delete of the rows left", false, [this] { exec("DELETE FROM T WHERE ID > 150"); }},
      {"rows inserted", false, [this] { exec("INSERT INTO T (ID) VALUES (5000)"); }},
      {"an ExecSQL", false, [this] {
         auto upd = query("UPDATE T SET NOME = :N");
         upd->ParamByName("N").SetAsString("outro");
         upd->ExecSQL();
       }},
      {"an anonymous block", false, [this] { exec("BEGIN DELETE FROM T; COMMIT; END;"); }},
      {"a transaction started", false, [this] { db.StartTransaction(); db.Rollback(); }},
      {"a commit", true, [this] { db.Commit(); }},
      {"a rollback", true, [this] { db.Rollback(); }},
      {"a guard undone", true, [this] {
         TransactionGuard g(db);
         exec("DELETE FROM T");
       }},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    exec("DELETE FROM T WHERE ID > " + std::to_string(kRows));
    if (c.transacao) {
      db.StartTransaction();
      for (int id = 2001; id <= 2005; ++id) exec("INSERT INTO T (ID, VALOR) VALUES (" + std::to_string(id) + ", 1)");
    }
    const std::string atOpen = stored();
    std::string fromHere;
    {
      auto all = query("SELECT ID, NOME, VALOR FROM T ORDER BY ID");
      all->Open();
      all->MoveBy(kFetch / 2);
      fromHere = readOn(*all);
    }
    q->Close();
    q->Open();
    q->MoveBy(kFetch / 2);
    ASSERT_EQ(q->RowsFetched(), kFetch);
    c.acao();
    if (db.InTransaction()) db.Rollback();
    EXPECT_EQ(q->RowsFetched(), c.transacao ? kRows + 5 : kRows) << "settled before the write";
    EXPECT_EQ(readOn(*q), fromHere);
    q->First();
    EXPECT_EQ(readOn(*q), atOpen);
    // Put the rows back as they were.
    exec("DELETE FROM T");
    q->First();
    oracle::Binds none;
    for (int i = 1; i <= kRows; ++i) {
      oracle::Binds b{{"I", Variant(i)}, {"N", Variant("nome " + std::to_string(i))}, {"V", Variant(i * 1.5)}};
      session->Execute("INSERT INTO T VALUES (:I, :N, :V)", b);
    }
  }
}

TEST_F(FetchTest, AnEngineErrorInARowFetchedLateIsTheFetchsError) {
  exec("CREATE TABLE U (ID NUMBER(10), V VARCHAR2(10))");
  for (int i = 1; i <= kRows; ++i)
    exec("INSERT INTO U VALUES (" + std::to_string(i) + ", '" + (i == 250 ? std::string("x") : std::to_string(i)) + "')");
  auto u = query("SELECT ID, TO_NUMBER(V) N FROM U");  // no sort: each row as it is read
  u->Open();  // the first rows are fine
  EXPECT_EQ(u->FieldByName("N").AsInteger(), 1);
  try {
    u->MoveBy(260);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-01722"), std::string::npos) << e.what();
  }
  EXPECT_EQ(u->RecNo(), 1) << "it stays where it was";
  // Met while the session settled the query: kept for the next fetch.
  u->Close();
  u->Open();
  exec("UPDATE T SET VALOR = 0");
  try {
    u->Last();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-01722"), std::string::npos) << e.what();
  }
  EXPECT_EQ(u->RowsFetched(), 249);
}

TEST_F(FetchTest, TwoQueriesOfTheSameTextReadApart) {
  auto other = query("SELECT ID, NOME, VALOR FROM T ORDER BY ID");
  q->Open();
  other->Open();
  q->MoveBy(kFetch + 10);
  other->MoveBy(2 * kFetch + 20);
  q->MoveBy(kFetch);
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2 * kFetch + 11);
  EXPECT_EQ(other->FieldByName("ID").AsInteger(), 2 * kFetch + 21);
  EXPECT_EQ(q->RecordCount(), kRows);
  EXPECT_EQ(other->RecordCount(), kRows);
}

// ---- other sessions, on a file -------------------------------------------------

class FileFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (std::filesystem::temp_directory_path() / ("fetch_" + std::to_string(::getpid()) + ".db")).string();
    remove();
    session = oracle::Session::Open(path);
    fill(*session);
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 0);  // a lock held is an error at once, never a wait
    // The tables' conversion triggers call these; the values written here are numbers already.
    for (const char* f : {"ORA_TONUM", "ORA_TODATE"})
      sqlite3_create_function(other, f, 1, SQLITE_UTF8, nullptr,
                              [](sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); },
                              nullptr, nullptr);
  }
  void TearDown() override {
    sqlite3_close(other);
    db.SetHandle(nullptr);
    session.reset();
    remove();
  }
  void remove() {
    for (const char* s : {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + s);
  }
  /// A statement of the other session; its SQLite result code.
  int run(const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); }
  std::unique_ptr<TQuery> query(const std::string& sql) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(sql);
    return q;
  }

  std::string path;
  std::unique_ptr<oracle::Session> session;
  TDatabase db;
  sqlite3* other = nullptr;
};

TEST_F(FileFetchTest, APartlyFetchedQueryNeverMakesAnotherSessionWait) {
  struct Caso {
    const char* nome;
    const char* sql;
  };
  const Caso kCasos[] = {
      {"insert", "INSERT INTO T (ID) VALUES (9001)"},
      {"update of rows not read yet", "UPDATE T SET VALOR = 0 WHERE ID > 200"},
      {"delete of rows not read yet", "DELETE FROM T WHERE ID > 250"},
      {"a transaction of its own", "BEGIN IMMEDIATE; INSERT INTO T (ID) VALUES (9002); COMMIT"},
  };
  auto q = query("SELECT ID, VALOR FROM T ORDER BY ID");
  q->Open();
  q->MoveBy(10);
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(run(c.sql), SQLITE_OK) << sqlite3_errmsg(other);
  }
  // The query reads the database as it opened.
  EXPECT_EQ(q->RecordCount(), kRows);
  q->Last();
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), kRows);
  EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), kRows * 1.5);
  // A query opened after sees what the other session committed.
  auto after = query("SELECT COUNT(*) N, MAX(ID) M FROM T");
  after->Open();
  EXPECT_EQ(after->FieldByName("N").AsInteger(), 250 + 1);
  EXPECT_EQ(after->FieldByName("M").AsInteger(), 9002);
}

TEST_F(FileFetchTest, AQueryOpenedAfterAnotherSessionCommittedSeesItsWork) {
  auto q = query("SELECT ID FROM T ORDER BY ID");
  q->Open();
  ASSERT_EQ(q->RowsFetched(), kFetch);
  auto count = query("SELECT COUNT(*) N FROM T");
  count->Open();  // nothing committed meanwhile: the first query keeps its rows to fetch
  EXPECT_EQ(count->FieldByName("N").AsInteger(), kRows);
  count->Close();
  EXPECT_EQ(q->RowsFetched(), kFetch);
  ASSERT_EQ(run("INSERT INTO T (ID) VALUES (9001)"), SQLITE_OK);
  count->Open();
  EXPECT_EQ(count->FieldByName("N").AsInteger(), kRows + 1);
  EXPECT_EQ(q->RowsFetched(), kRows) << "settled first, as it was";
  EXPECT_EQ(q->RecordCount(), kRows);
}

// A reader holds the file as it was: the other session's checkpoint cannot
// empty the log until the query is closed, half-way or not.
TEST_F(FileFetchTest, ClosingHalfWayLetsTheFileGo) {
  auto q = query("SELECT ID, NOME FROM T ORDER BY ID");
  q->Open();
  q->MoveBy(150);
  ASSERT_EQ(run("INSERT INTO T (ID) VALUES (9001)"), SQLITE_OK);
  int log = 0, done = 0;
  sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
  EXPECT_NE(log, 0) << "the query still reads the file as it was";
  q->Close();
  EXPECT_EQ(q->RowsFetched(), 0);
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done), SQLITE_OK);
  EXPECT_EQ(log, 0);
  q->Open();
  EXPECT_EQ(q->RecordCount(), kRows + 1);
}

// ---- values in the store ---------------------------------------------------------

TEST_F(DbTest, EveryKindOfValueComesBackAsItWasStored) {
  exec("CREATE TABLE V (K NUMBER(10), N NUMBER, I NUMBER(10), D DATE, S VARCHAR2(4000), B BLOB)");
  const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 0);
  const std::string big(70000, 'x');
  const std::string blob("a\0b\xff", 4);
  struct Caso {
    const char* nome;
    const char* coluna;
    Variant valor;
    Variant esperado;
  };
  const Caso kCasos[] = {
      // numbers: every width, the edges of 4 bytes, fractions
      {"zero", "N", Variant(0), Variant(0.0)},
      {"small", "N", Variant(-1), Variant(-1.0)},
      {"two bytes", "N", Variant(32768), Variant(32768.0)},
      {"largest of 4 bytes", "N", Variant(2147483647), Variant(2147483647.0)},
      {"past 4 bytes", "N", Variant(std::int64_t(2147483648)), Variant(2147483648.0)},
      {"below 4 bytes", "N", Variant(std::int64_t(-2147483649)), Variant(-2147483649.0)},
      {"fraction", "N", Variant(0.1), Variant(0.1)},
      {"huge", "N", Variant(1e300), Variant(1e300)},
      {"whole of 8 bytes", "I", Variant(std::int64_t(1) << 53), Variant(9007199254740992.0)},
      // dates
      {"date with time", "D", Variant::FromDate(when), Variant::FromDate(when)},
      {"date alone", "D", Variant::FromDate(std::floor(when)), Variant::FromDate(std::floor(when))},
      // texts: inline, at the edges of a record, beside it
      {"one char", "S", Variant("a"), Variant("a")},
      {"accents", "S", Variant("ação é já"), Variant("ação é já")},
      {"255 chars", "S", Variant(std::string(255, 'y')), Variant(std::string(255, 'y'))},
      {"256 chars", "S", Variant(std::string(256, 'y')), Variant(std::string(256, 'y'))},
      {"past a shaped row", "S", Variant(std::string(4097, 'z')), Variant(std::string(4097, 'z'))},
      {"large", "B", Variant(big), Variant(big)},
      {"bytes with NUL", "B", Variant(blob), Variant(blob)},
      // nothing
      {"null number", "N", Variant::Null(), Variant::Null()},
      {"null text", "S", Variant::Null(), Variant::Null()},
  };
  // Each value in a row of its own, after a fetch of plain rows and before
  // another: read as the first rows, as rows fetched later and in a memory table.
  int k = 0;
  for (const Caso& c : kCasos) {
    oracle::Binds b{{"K", Variant(++k)}, {"X", c.valor}};
    session->Execute(std::string("INSERT INTO V (K, ") + c.coluna + ") VALUES (:K, :X)", b);
  }
  for (int i = 0; i < kFetch; ++i) exec("INSERT INTO V (K, N, S) VALUES (" + std::to_string(1000 + i) + ", 5, 'w')");
  k = 0;
  for (const Caso& c : kCasos) {
    oracle::Binds b{{"K", Variant(2000 + ++k)}, {"X", c.valor}};
    session->Execute(std::string("INSERT INTO V (K, ") + c.coluna + ") VALUES (:K, :X)", b);
  }
  auto v = query("SELECT K, N, I, D, S, B FROM V ORDER BY K");
  v->Open();
  TRxMemoryData m;
  m.CopyStructure(*v);
  m.LoadFromDataSet(*v);
  for (int first : {1, 2001}) {
    k = 0;
    for (const Caso& c : kCasos) {
      SCOPED_TRACE(std::string(c.nome) + (first == 1 ? ", first rows" : ", fetched later"));
      const int key = first + k++;
      for (TDataSet* ds : {static_cast<TDataSet*>(v.get()), static_cast<TDataSet*>(&m)}) {
        ASSERT_TRUE(ds->Locate("K", Variant(key)));
        const Variant got = ds->FieldByName(c.coluna).Value();
        EXPECT_EQ(got.Type(), c.esperado.Type());
        EXPECT_TRUE(got == c.esperado) << got.AsString();
      }
    }
  }
}

// A slot whose first rows held whole numbers keeps them in 4 bytes; a later
// row of another value takes the general layout and loses nothing.
TEST_F(DbTest, ALaterRowOfAnotherKindOfNumberIsKeptWhole) {
  exec("CREATE TABLE W (K NUMBER(10), N NUMBER, T VARCHAR2(10))");
  for (int i = 1; i <= kFetch; ++i) exec("INSERT INTO W VALUES (" + std::to_string(i) + ", 7, 't')");
  const char* later[] = {"1.25", "3000000000", "0", "NULL", "-2147483648"};
  int k = kFetch;
  for (const char* n : later) exec("INSERT INTO W VALUES (" + std::to_string(++k) + ", " + n + ", NULL)");
  // -0 comes only from an expression: a number column keeps it as 0.
  auto w = query("SELECT K, CASE WHEN K = " + std::to_string(kFetch + 3) + " THEN -0.0 ELSE N END N, T FROM W ORDER BY K");
  w->Open();
  w->SetRecNo(kFetch + 1);
  EXPECT_DOUBLE_EQ(w->FieldByName("N").AsFloat(), 1.25);
  w->Next();
  EXPECT_DOUBLE_EQ(w->FieldByName("N").AsFloat(), 3000000000.0);
  w->Next();
  EXPECT_TRUE(std::signbit(w->FieldByName("N").AsFloat()));
  w->Next();
  EXPECT_TRUE(w->FieldByName("N").IsNull());
  EXPECT_TRUE(w->FieldByName("T").IsNull());
  w->Next();
  EXPECT_DOUBLE_EQ(w->FieldByName("N").AsFloat(), -2147483648.0);
  w->First();
  EXPECT_DOUBLE_EQ(w->FieldByName("N").AsFloat(), 7.0);
  EXPECT_EQ(w->FieldByName("T").AsString(), "t");
}

// Each open's first row shows how its numbers are kept: a query opened again
// with another first row reads every row of each open as stored, and finds
// its fields by name only while open.
TEST_F(DbTest, AQueryOpenedAgainWithAnotherFirstRowReadsEachOpensOwnRows) {
  exec("CREATE TABLE R (G NUMBER(4), K NUMBER(10), I NUMBER(10), D DATE, T VARCHAR2(10))");
  const TDateTime day = EncodeDate(2024, 3, 1), later = day + EncodeTime(10, 30, 0, 0);
  struct Linha {
    int g, k;
    Variant i;
    TDateTime d;
    Variant t;
  };
  const Linha kLinhas[] = {
      // group 1 starts with whole numbers and a date alone, group 2 with the others
      {1, 1, Variant(5), day, Variant("a")},
      {1, 2, Variant(2.5), later, Variant(12)},
      {1, 3, Variant(std::int64_t(3000000000)), day, Variant::Null()},
      {2, 1, Variant(2.5), later, Variant::Null()},
      {2, 2, Variant(5), day, Variant("b")},
      {2, 3, Variant::Null(), later, Variant("c")},
  };
  for (const Linha& l : kLinhas) {
    oracle::Binds b{{"G", Variant(l.g)}, {"K", Variant(l.k)}, {"I", l.i}, {"D", Variant::FromDate(l.d)}, {"T", l.t}};
    session->Execute("INSERT INTO R VALUES (:G, :K, :I, :D, :T)", b);
  }
  auto q = query("SELECT K, I, D, T FROM R WHERE G = :G ORDER BY K");
  for (int g : {1, 2, 1, 2}) {
    SCOPED_TRACE(g);
    q->Close();
    EXPECT_EQ(q->FindField("I"), nullptr);
    q->ParamByName("G").SetValue(Variant(g));
    q->Open();
    for (const Linha& l : kLinhas) {
      if (l.g != g) continue;
      ASSERT_FALSE(q->Eof());
      EXPECT_EQ(q->FieldByName("K").AsInteger(), l.k);
      EXPECT_EQ(q->FieldByName("I").IsNull(), l.i.IsNull());
      if (!l.i.IsNull()) EXPECT_DOUBLE_EQ(q->FieldByName("I").AsFloat(), l.i.AsFloat());
      EXPECT_DOUBLE_EQ(q->FieldByName("D").AsDateTime(), l.d);
      EXPECT_EQ(q->FieldByName("T").AsString(), l.t.IsNull() ? "" : l.t.AsString());
      q->Next();
    }
    EXPECT_TRUE(q->Eof());
  }
}

TEST_F(DbTest, AStoreWritingIntoChunksAnotherStoreGaveBackReadsOnlyItsOwnRows) {
  // Over a megabyte of rows: the store's later chunks are mapped, and given
  // back when it closes for the next store to write into.
  exec("CREATE TABLE L (K NUMBER(10), T VARCHAR2(400))");
  oracle::Binds none;
  session->StartTransaction();
  for (int i = 1; i <= 4000; ++i) {
    oracle::Binds b{{"K", Variant(i)}, {"T", Variant(std::string(300, char('a' + i % 26)))}};
    session->Execute("INSERT INTO L VALUES (:K, :T)", b);
  }
  session->Commit();
  auto first = query("SELECT K, T FROM L ORDER BY K");
  first->Open();
  first->Last();
  EXPECT_EQ(first->RecNo(), 4000);
  first->Close();
  // Shorter rows, some of them Null, where the longer ones were.
  auto second = query("SELECT K, CASE WHEN MOD(K, 3) = 0 THEN NULL ELSE SUBSTR(T, 1, K / 40) END T FROM L ORDER BY K DESC");
  second->Open();
  int k = 4000;
  for (; !second->Eof(); second->Next(), --k) {
    ASSERT_EQ(second->FieldByName("K").AsInteger(), k);
    const TField& t = second->FieldByName("T");
    if (k % 3 == 0 || k < 40)
      ASSERT_TRUE(t.IsNull()) << k;
    else
      ASSERT_EQ(t.AsString(), std::string(std::size_t(k / 40), char('a' + k % 26))) << k;
  }
  EXPECT_EQ(k, 0);
}

}  // namespace

}  // namespace platform::db::testing
