// Session_test.cpp - the session's connection, binds, types and transactions.
#include "platform/oracle/Session.h"

#include "platform/oracle/Routine.h"
#include "platform/oracle/Sandbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::oracle;

namespace {

// Suffixes a database path can carry on disk. The empty one is the database itself, -wal and -shm
// are the files SQLite keeps beside a database in WAL mode, and -seq is the marks file, a database
// with the same two companions.
const char* const kSidecars[] = {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"};

// Removing a file that does not exist is no error for std::filesystem::remove, so this works
// before a test as well as after it, whichever companions happen to be there.
void removeDb(const std::string& path) {
  for (const char* suffix : kSidecars) std::filesystem::remove(path + suffix);
}

// The process id keeps test processes running at once apart, but two tests in one process need
// different stems. Leftovers under the same name go first, since an old marks file or WAL would
// change what a fresh database does.
std::string tempDb(const char* stem) {
  auto p = std::filesystem::temp_directory_path() /
           (std::string(stem) + "_" + std::to_string(::getpid()) + ".db");
  removeDb(p.string());
  return p.string();
}

/// The marks file lost for good, and the operator's way on: an empty one.
void loseMarks(const std::string& path) {
  // The marks file goes together with its WAL and shared-memory files, so nothing of the old marks
  // can be read back. Callers close their sessions on path first.
  for (const char* suffix : {"-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + suffix);
  try {
    Session::Open(path);
    ADD_FAILURE() << "opened without its marks file";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find(path + "-seq"), std::string::npos) << e.what();
  }
  // The temporary stream creates an empty file and closes it at the end of the statement. The
  // caller's next Open then has to rebuild its sequence marks from what the database file itself
  // holds.
  std::ofstream(path + "-seq");
}

/// Descriptors of this process open on path.
int openDescriptors(const std::string& path) {
  // Counts the links in /proc/self/fd whose target is path, so it works where Linux's /proc
  // exists. The path is made canonical first because the kernel reports resolved targets, and a
  // temporary folder may be reached through a symbolic link.
  int n = 0;
  std::error_code ec;
  const auto target = std::filesystem::weakly_canonical(path, ec);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code e;
    // An entry can vanish during the walk, as the iterator's own descriptor is among those listed.
    // With an error code, read_symlink gives back an empty path instead of throwing, and that
    // entry does not count.
    if (std::filesystem::read_symlink(fd.path(), e) == target) ++n;
  }
  return n;
}

// Gives the first column of the first row and leaves further rows unread. A function returning a
// value cannot use ASSERT, so an empty result is recorded as a failure with its SQL and the read
// goes on.
Variant scalar(Session& s, const std::string& sql, Binds b = {}) {
  auto c = s.Query(sql, b);
  EXPECT_TRUE(c->Next()) << sql;
  return c->Value(0);
}

}  // namespace

TEST(Session, BindsByNameInAnyCaseAndUnboundIsNull) {
  auto s = Session::Open(":memory:");
  // Binds are named without the colon and in a different case from the query. :ausente has no bind
  // at all and must read as NULL rather than fail.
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

  // Many parameters and binds: names alike in length and ends, accents in any
  // case, a name bound twice (the first counts), one left unbound.
  Binds many;
  // Each value is the bind's own spelling, so a result shows which entry was matched. "ab1b" and
  // "Ab1B" are one name: :AB1B must give "ab1b", from the earlier entry. :ab5b resembles four
  // bound names but has no bind, hence the nullptr in the expected list.
  for (const char* n : {"ab1b", "AB2B", "ab3b", "AB4B", "ação", "x", "Ab1B", "código_a", "CÓDIGO_B"})
    many.push_back({n, Variant(std::string(n))});
  auto m = s->Query("SELECT :AB1B, :ab2b, :aB3B, :ab4b, :AÇÃO, :X, :Código_A, :código_b, :ab5b, :ab1b FROM DUAL", many);
  ASSERT_TRUE(m->Next());
  const char* const expected[] = {"ab1b", "AB2B", "ab3b", "AB4B", "ação", "x", "código_a", "CÓDIGO_B", nullptr, "ab1b"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    if (expected[i])
      EXPECT_EQ(m->Value(i).AsString(), expected[i]);
    else
      EXPECT_TRUE(m->Value(i).IsNull());
  }
}

// Column names come back in the locale's capitals, and a name with accents
// matches in any letter case, quoted or not, as the dialogs write it again.
TEST(Session, NamesWithAccentsInCapitalsMatchInAnyCase) {
  auto s = Session::Open(":memory:");
  Binds none;
  auto c = s->Query("SELECT 1 \"Descrição\", 2 \"Razão Social\", 3 código, 4 \"CóDIGO Ü\" FROM DUAL", none);
  ASSERT_EQ(c->Columns().size(), 4u);
  EXPECT_EQ(c->Columns()[0].name, "DESCRIÇÃO");
  EXPECT_EQ(c->Columns()[1].name, "RAZÃO SOCIAL");
  EXPECT_EQ(c->Columns()[2].name, "CÓDIGO");
  EXPECT_EQ(c->Columns()[3].name, "CÓDIGO Ü");
  const char* const referencias[] = {"\"DESCRIÇÃO\"", "\"descrição\"", "X.\"Descrição\"", "descrição",
                                     "X.DESCRIÇÃO"};
  // Each spelling is used in both the select list and ORDER BY, as the two must resolve alike.
  // Checking the value matters: SQLite may take an unmatched double-quoted name as a string
  // literal, which would give the name in capitals instead of an error.
  for (const char* r : referencias) {
    SCOPED_TRACE(r);
    EXPECT_EQ(scalar(*s, std::string("SELECT UPPER(") + r + ") FROM (SELECT 'ação' \"Descrição\" FROM DUAL) X"
                                     " ORDER BY " + r).AsString(),
              "AÇÃO");
  }
}

// The declared type decides the column type: NUMBER(10) reads as Integer, while NUMBER(15,2) has
// decimals and reads as Float.
TEST(Session, DeclaredTypesAndDatesRoundTripExactly) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE T (ID NUMBER(10), VALOR NUMBER(15,2), NOME VARCHAR2(20), DATA DATE)",
             none);
  // A leap day with milliseconds, compared for exact equality further down, so a date stored with
  // less precision or passed through a rounding text format would fail.
  const TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 123);
  Binds ins{{"id", Variant(1)}, {"valor", Variant(10.5)}, {"nome", Variant("")},
            {"data", Variant::FromDate(dt)}};
  // Execute returns the number of rows it touched, one here.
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

// The count is 0 after the rollback and 1 after the commit. The second figure also shows that the
// first row did not come back and that a new transaction can start after a rollback.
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
  // The read has to return at once while the other session's write is still open, seeing the last
  // committed state. The same query gives 1 after the commit, so b must not hold on to its earlier
  // view.
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM T").AsInteger(), 0) << "uncommitted row unseen";
  a->Commit();
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM T").AsInteger(), 1);
  // Both sessions close before their files are removed, so neither is left working on deleted
  // files.
  a.reset();
  b.reset();
  removeDb(path);
}

TEST(Session, DatabaseLinkReadsTheAttachedFile) {
  const std::string outra = tempDb("link_outra");
  {
    // The linked file is filled in a scope of its own, so its session is closed before the file is
    // attached elsewhere. Its row says 'DE LA' and the local one 'DAQUI', with the same ID, so the
    // text tells which table was read.
    auto o = Session::Open(outra);
    Binds none;
    o->Execute("CREATE TABLE TALVO_PEC.GTA (ID NUMBER(10), NUMERO VARCHAR2(20))", none);
    o->Execute("INSERT INTO TALVO_PEC.GTA VALUES (1, 'DE LA')", none);
  }
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO_PEC.GTA (ID NUMBER(10), NUMERO VARCHAR2(20))", none);
  s->Execute("INSERT INTO TALVO_PEC.GTA VALUES (1, 'DAQUI')", none);
  // Without a file and without a copy the link reaches nothing: an error naming it.
  try {
    scalar(*s, "SELECT G.NUMERO FROM TALVO_PEC.GTA@NORTE G WHERE G.ID = 1");
    ADD_FAILURE() << "the unknown link was read";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find("NORTE"), std::string::npos) << e.what();
  }
  // A copy of the linked table in this database (schema TALVO_PEC_NORTE) is read and written in its place.
  s->Execute("CREATE TABLE TALVO_PEC_NORTE.GTA (ID NUMBER(10), NUMERO VARCHAR2(20))", none);
  // The write through the link lands in TALVO_PEC_NORTE.GTA. The two reads that follow tell the
  // copy from the local table of the same name, which must still say 'DAQUI'.
  s->Execute("INSERT INTO TALVO_PEC.GTA@NORTE (ID, NUMERO) VALUES (1, 'COPIA')", none);
  EXPECT_EQ(scalar(*s, "SELECT G.NUMERO FROM TALVO_PEC.GTA@NORTE G WHERE G.ID = 1").AsString(), "COPIA");
  EXPECT_EQ(scalar(*s, "SELECT G.NUMERO FROM TALVO_PEC.GTA G WHERE G.ID = 1").AsString(), "DAQUI");
  // The copy is dropped so that the later 'DE LA' can only come from the attached file.
  s->Execute("DROP TABLE TALVO_PEC_NORTE.GTA", none);
  // Link names that must be refused: empty, starting with a digit, holding a space, holding a
  // double quote.
  for (const char* mau : {"", "1NORTE", "NO RTE", "N\"X"})
    EXPECT_THROW(s->AttachLink(mau, outra), OracleError) << mau;
  // Attaching is refused while a transaction is open. The same call succeeds after the rollback,
  // so the refusal leaves nothing half attached.
  s->StartTransaction();
  EXPECT_THROW(s->AttachLink("NORTE", outra), OracleError);
  s->Rollback();
  // Attached in lower case, then looked up and queried in capitals: link names do not depend on
  // case.
  s->AttachLink("norte", outra);
  EXPECT_TRUE(s->LinkAttached("NORTE"));
  EXPECT_EQ(scalar(*s, "SELECT G.NUMERO FROM TALVO_PEC.GTA@NORTE G WHERE G.ID = 1").AsString(), "DE LA");
  // Joins the linked table with the local one of the same name. Each alias has to keep its own
  // table, or MAX would see 'DAQUI' instead of 'DE LA'.
  EXPECT_EQ(scalar(*s, "SELECT MAX(G.NUMERO) FROM TALVO_PEC.GTA@NORTE G, TALVO_PEC.GTA L WHERE L.ID = G.ID")
                .AsString(),
            "DE LA");
  s.reset();
  removeDb(outra);
}

// A missing table has to surface from Query itself, before a row is asked for, with Oracle's code
// and the name of the table.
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

// Two sessions take five numbers each in turn, one of them writing the name in lower case.
// Starting at 10, the ten numbers are 10 to 19, so after both have closed a new session must get
// exactly 20: no repeat and no gap.
TEST(Session, SequencesAreUniqueAcrossSessionsAndPersist) {
  const std::string path = tempDb("sequencia");
  std::set<std::int64_t> seen;
  {
    auto a = Session::Open(path);
    auto b = Session::Open(path);
    Binds none;
    a->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 10", none);
    for (int i = 0; i < 5; ++i) {
      // set::insert reports false in .second when the value was there already, which is how a
      // repeated number shows up.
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
  // The numbers run on through each failure. 1 is rolled back and 2 follows; the block takes 3 and
  // then collides with its literal 3; the INSERT ... SELECT takes 4 and collides with its literal
  // 4; the next number is therefore 5.
  EXPECT_EQ(next(*m), 1);
  m->Rollback();
  EXPECT_EQ(next(*m), 2) << "a rollback gives no number back";
  EXPECT_THROW(m->Execute("BEGIN INSERT INTO TALVO_FIN.TITULO VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL); "
                          "INSERT INTO TALVO_FIN.TITULO VALUES (3); END;", none),
               OracleError);
  // The block's first insert succeeded before the second failed, so a count of 0 shows that a
  // failed block is undone as a whole while its number stays taken.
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
    // Each round mixes numbers taken inside a's transaction, by b during it, and by both after the
    // rollback. One set collects them all, so a number given back by the rollback would show as
    // repeated.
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
  // The pipe brings the child's number back, since the child dies without returning. The sessions
  // on this file were closed by the scope above: an SQLite connection must not be carried across a
  // fork, so the child opens its own.
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = Session::Open(path);
    s->StartTransaction();
    // The number goes to the parent before the kill. SIGKILL runs no destructors, so the session
    // gets no chance to roll back or close.
    const std::int64_t v = next(*s);
    (void)!::write(pipeFd[1], &v, sizeof v);
    ::kill(::getpid(), SIGKILL);
  }
  ::close(pipeFd[1]);
  // The parent has closed its own write end, so if the child dies before writing, read meets end
  // of file and returns 0 instead of blocking for ever.
  std::int64_t killed = 0;
  ASSERT_EQ(::read(pipeFd[0], &killed, sizeof killed), static_cast<ssize_t>(sizeof killed));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Confirms that the child ended by a signal; a normal exit would mean that the crash being
  // tested never happened.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(seen.insert(killed).second);
  auto c = Session::Open(path);
  take(*c);
  // The set is ordered, so rbegin is the largest number seen. The number just taken has to lie
  // above the killed session's one.
  EXPECT_GT(*seen.rbegin(), killed);
  // Without the marks file, the numbers the file's committed work took are still not repeated.
  c->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
  c->Execute("INSERT INTO TALVO_FIN.TITULO VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL)", none);
  // The row's number is read back from the table, as the insert took it inside the statement. The
  // session then closes before its marks file is taken away.
  const std::int64_t committed = scalar(*c, "SELECT MAX(ID) FROM TALVO_FIN.TITULO").AsInt64();
  c.reset();
  loseMarks(path);
  auto d = Session::Open(path);
  EXPECT_GT(next(*d), committed);
  d.reset();
  removeDb(path);
}

// A session taking numbers alone keeps a block of them reserved in the marks
// file: the block goes when another session commits (it may have made the
// sequence again), and a crash never gives its numbers back.
TEST(Session, ReservedBlocksOfNumbersAreNeverRepeatedAndGoWithTheSequence) {
  const std::string path = tempDb("bloco");
  Binds none;
  auto next = [](Session& s) { return scalar(s, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64(); };
  std::set<std::int64_t> seen;
  auto take = [&](Session& s) {
    const std::int64_t v = next(s);
    EXPECT_TRUE(seen.insert(v).second) << v << " repeated";
    return v;
  };
  {
    auto a = Session::Open(path);
    auto b = Session::Open(path);
    a->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 10", none);
    a->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
    // Alone, in and out of transactions and writes of its own: one after another.
    for (int i = 0; i < 40; ++i) {
      // Steps 0, 7, 14, 21, 28 and 35 spend their number inside an INSERT, the others by a query.
      // Both use up one number, so step i gets 10 + i, and a query at step 8 must give 18.
      if (i % 7 == 0) a->Execute("INSERT INTO TALVO_FIN.TITULO (ID) VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL)", none);
      else EXPECT_EQ(take(*a), 10 + i);
      // The transaction opens after step 20 and commits after step 30, so the run of numbers
      // crosses both borders, with the inserts of steps 21 and 28 inside it.
      if (i == 20) a->StartTransaction();
      if (i == 30) a->Commit();
    }
    // With two sessions taking turns the order of the numbers is not fixed, so this part checks
    // just that none repeats.
    for (int i = 0; i < 5; ++i) {
      take(*b);
      take(*a);
    }
    b->Execute("DROP SEQUENCE TALVO_FIN.SQ_TITULO", none);
    b->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO START WITH 1000", none);
    // Session a may still hold numbers reserved from the old sequence. It has to notice b's
    // commits and drop them, getting 1000 here, and b then continues from the shared mark with
    // 1001.
    EXPECT_EQ(next(*a), 1000) << "the sequence made again starts where it says";
    EXPECT_EQ(next(*b), 1001);
    // The new sequence is a fresh run of numbers, so the old ones no longer count as repeats, and
    // the largest in the set now belongs to the new sequence.
    seen.clear();
    for (int i = 0; i < 30; ++i) take(*a);
  }
  // Killed with a block reserved: none of it comes back.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens its own session after the fork and takes 20 numbers alone, which is when a
    // block is reserved. It is killed without closing.
    auto s = Session::Open(path);
    for (int i = 0; i < 20; ++i) next(*s);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto c = Session::Open(path);
  // If the largest number seen before was M, the child's 20 numbers reach at least M + 20, so the
  // next must be M + 21 or more. Unused numbers of the lost block may be skipped.
  EXPECT_GT(next(*c), *seen.rbegin() + 20);
  c.reset();
  removeDb(path);
}

// A number taken while another session holds the file's write lock, or in a
// transaction rolled back, may still end up in a committed row: its floor
// must reach the file before that row does.
TEST(Session, FloorsOfNumbersTakenUnderAnotherSessionsLockReachTheFile) {
  const std::string path = tempDb("piso");
  Binds none;
  std::int64_t last = 0;
  {
    auto a = Session::Open(path);
    auto b = Session::Open(path);
    a->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO", none);
    a->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
    auto next = [&] { return scalar(*b, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64(); };
    // last keeps the largest number that reached a committed row, which the recovered sequence
    // must pass.
    auto insert = [&](std::int64_t id) {
      Binds v{{"id", Variant(id)}};
      b->Execute("INSERT INTO TALVO_FIN.TITULO (ID) VALUES (:id)", v);
      last = std::max(last, id);
    };
    a->StartTransaction();  // holds the write lock
    // b takes both numbers while a's transaction keeps b from writing to the database file, so
    // their floors have to wait for b's own later writes: one inside a transaction, one committed
    // by itself.
    const std::int64_t underLock = next();
    const std::int64_t underLockToo = next();
    a->Rollback();
    b->StartTransaction();
    insert(underLock);
    b->Commit();
    insert(underLockToo);  // a write of its own, committed at once
    b->StartTransaction();
    // The rollback also undoes what b wrote to the database in that transaction. The number is
    // still used in the next insert, so its floor has to be written again with that row.
    const std::int64_t rolledBack = next();
    b->Rollback();
    insert(rolledBack);
  }
  // Without the marks file, the floors in the database file are all that keeps a new session from
  // repeating the numbers.
  loseMarks(path);
  auto c = Session::Open(path);
  EXPECT_GT(scalar(*c, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64(), last);
  c.reset();
  removeDb(path);
}

// A number taken outside a transaction, by itself or inside a read, and
// written in each way a session commits: its floor is in the file, as
// another connection reads it, once the row is.
TEST(Session, FloorsOfNumbersTakenOutsideATransactionAreCommittedWithTheirRows) {
  const std::string path = tempDb("piso_fora");
  Binds none;
  auto s = Session::Open(path);
  s->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO", none);
  s->Execute("CREATE TABLE TALVO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY)", none);
  sqlite3* file = nullptr;
  // A plain read-only connection sees just what has been committed, whereas asking the session
  // itself could show a floor that it still holds in memory or in an open transaction.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto floorInFile = [&] {
    // Gives -1 when the statement yields no row or cannot be prepared, which fails the comparison
    // below. Finalizing the statement each time ends its read, so the next call sees newer
    // commits.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(file, "SELECT MAX(NEXT_VALUE) FROM ORA__SEQUENCES", -1, &st, nullptr);
    const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
  };
  auto next = [&](Session& on) { return scalar(on, "SELECT TALVO_FIN.SQ_TITULO.NEXTVAL FROM DUAL").AsInt64(); };
  std::int64_t written = 0;
  auto insert = [&](Session& on, std::int64_t id) {
    Binds v{{"id", Variant(id)}};
    on.Execute("INSERT INTO TALVO_FIN.TITULO (ID) VALUES (:id)", v);
    written = id;
  };
  // Taken and written by a routine called from a query: a write inside a read.
  Routine grava;
  grava.name = "TALVO_FIN.PKG_TESTE.GRAVA";
  // The body works on the session running the query, so its number and its row are both written
  // while that SELECT is still being stepped.
  grava.body = [&](Session& on, Args&) {
    insert(on, next(on));
    return Variant(1);
  };
  s->Register(grava);
  const struct {
    const char* how;
    std::function<void()> write;
  } cases[] = {
      {"autocommit", [&] { insert(*s, next(*s)); }},
      {"transaction",
       [&] {
         // The number is taken before the transaction starts, so its floor has to be carried into
         // the transaction that commits the row.
         const std::int64_t id = next(*s);
         s->StartTransaction();
         insert(*s, id);
         s->Commit();
       }},
      {"savepoint",
       [&] {
         const std::int64_t id = next(*s);
         // No transaction is open here, so in SQLite releasing this outermost savepoint is what
         // commits.
         s->Savepoint("SP_PISO");
         insert(*s, id);
         s->ReleaseSavepoint("SP_PISO");
       }},
      {"routine", [&] { EXPECT_EQ(scalar(*s, "SELECT TALVO_FIN.PKG_TESTE.GRAVA() FROM DUAL").AsInt64(), 1); }},
      {"in the statement", [&] {
         s->Execute("INSERT INTO TALVO_FIN.TITULO (ID) VALUES (TALVO_FIN.SQ_TITULO.NEXTVAL)", none);
         // The number is chosen inside the statement, so the largest ID is read back; numbers
         // grow, so that is the row just written.
         written = scalar(*s, "SELECT MAX(ID) FROM TALVO_FIN.TITULO").AsInt64();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.write();
    // The comparison is strict because the stored value is the next number to give: a row holding
    // 7 needs at least 8 in the file.
    EXPECT_GT(floorInFile(), written) << "a row committed without the floor of its number";
  }
  sqlite3_close(file);
  s.reset();
  removeDb(path);
}

TEST(Session, AMissingOrDamagedMarksFileIsAnErrorSayingHowToRecover) {
  const std::string path = tempDb("companheiro");
  Binds none;
  // The session is a temporary that closes at the end of the statement, so the marks file can be
  // removed or replaced below with nobody using it.
  Session::Open(path)->Execute("CREATE SEQUENCE TALVO_FIN.SQ_TITULO", none);
  struct Caso {
    const char* nome;
    const char* conteudo;  ///< nullptr: no marks file at all
  };
  const Caso kCasos[] = {{"missing", nullptr}, {"damaged", "this is not a database, just text..."}};
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    for (const char* suffix : {"-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + suffix);
    // The file starts with a run of '#' instead of SQLite's header, so it exists but cannot be
    // read as a database.
    if (c.conteudo) std::ofstream(path + "-seq", std::ios::binary) << std::string(4096, '#') << c.conteudo;
    try {
      Session::Open(path);
      ADD_FAILURE() << "opened";
    } catch (const OracleError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(path + "-seq"), std::string::npos) << m;
      EXPECT_NE(m.find("Restore it from the same backup"), std::string::npos) << m;
    }
    // Open throws after it may already have opened connections, and it has to close them on that
    // path too, as the caller gets no session to destroy.
    EXPECT_EQ(openDescriptors(path + "-seq"), 0) << "no connection left open";
  }
  removeDb(path);
}

// A file that cannot be a database: the message names it and nothing stays open.
TEST(Session, AnUnopenableDatabaseNamesTheFileAndLeaksNoConnection) {
  const std::string path = tempDb("estragado");
  {
    Binds none;
    auto s = Session::Open(path);
    s->Execute("CREATE TABLE TALVO.T (X VARCHAR2(100))", none);
    Binds v{{"x", Variant(std::string(90, 'x'))}};
    // 200 rows of 90 characters make at least 18000 bytes of text, so the table reaches well past
    // the offset where the second case starts overwriting.
    for (int i = 0; i < 200; ++i) s->Execute("INSERT INTO TALVO.T (X) VALUES (:x)", v);
  }
  std::string bytes;
  {
    // Read after the session has closed: closing the last connection moves the WAL's contents into
    // the main file, so these bytes hold the rows.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guards the subtraction below: bytes.size() - c.de is unsigned and would wrap around if the
  // file were shorter than the offset.
  ASSERT_GT(bytes.size(), 8192u);
  struct Caso {
    const char* nome;
    std::size_t de;  ///< bytes from here on are overwritten
    char com;
  };
  const Caso kCasos[] = {
      {"not a database", 0, 'z'},
      {"pages of a table overwritten", 4096 * 2, '\xff'},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    removeDb(path);
    std::ofstream(path, std::ios::binary) << bytes.substr(0, c.de) << std::string(bytes.size() - c.de, c.com);
    // Repeated attempts must fail in the same way each time, and a connection leaked by one of
    // them would still be counted after the loop.
    for (int vez = 0; vez < 3; ++vez) {
      try {
        auto s = Session::Open(path);
        Binds none;
        // With the header intact, Open may succeed and the damage show up only here. MAX(X) needs
        // the stored values, so the table's pages have to be read. Either error must carry the
        // path.
        s->Query("SELECT COUNT(*), MAX(X) FROM TALVO.T", none);
        ADD_FAILURE() << "read a damaged file";
      } catch (const OracleError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(openDescriptors(path), 0) << "a failed open left its connection open";
  }
  removeDb(path);
}

// A full database makes the engine abandon the whole transaction; the session
// must then say no transaction is open, so a later Commit cannot report work
// that was lost.
TEST(Session, ATransactionTheEngineAbandonsIsNoLongerOpen) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO.CHEIO (X BLOB)", none);
  // Caps the database at 8 pages, so the small insert fits and the 200000-byte one cannot. SQLite
  // answers a full database by rolling back the transaction by itself, which also takes the first
  // row: hence the count of 0.
  s->Execute("PRAGMA max_page_count = 8", none);
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO.CHEIO (X) VALUES (1)", none);
  Binds big{{"b", Variant(std::string(200000, 'x'))}};
  EXPECT_THROW(s->Execute("INSERT INTO TALVO.CHEIO (X) VALUES (:b)", big), OracleError);
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.CHEIO").AsInteger(), 0);
}

// A global temporary table: defined once in the file, its rows private to
// each session and gone with it.
TEST(Session, GlobalTemporaryTablesKeepEachSessionsRowsApart) {
  const std::string path = tempDb("temporaria");
  Binds none;
  auto a = Session::Open(path);
  a->Execute("CREATE GLOBAL TEMPORARY TABLE TALVO.ENTREGA (NOME VARCHAR2(30), N NUMBER(10)) "
             "ON COMMIT PRESERVE ROWS",
             none);
  auto b = Session::Open(path);
  auto put = [](Session& s, const char* nome, const char* n) {
    Binds v{{"nome", Variant(nome)}, {"n", Variant(n)}};  // text into a number column
    s.Execute("INSERT INTO TALVO.ENTREGA (NOME, N) VALUES (:nome, :n)", v);
  };
  put(*a, "a", "1");
  b->StartTransaction();
  put(*b, "b", "2");
  // The commit must not empty the table, as it was declared ON COMMIT PRESERVE ROWS.
  b->Commit();
  // Each session sees its own row alone. The text "2" went into a NUMBER column and still adds up:
  // 2 + 1 gives "b3".
  EXPECT_EQ(scalar(*a, "SELECT NOME || N FROM TALVO.ENTREGA").AsString(), "a1");
  EXPECT_EQ(scalar(*b, "SELECT NOME || (N + 1) FROM TALVO.ENTREGA").AsString(), "b3");
  EXPECT_EQ(scalar(*b, "SELECT TEMPORARY FROM ALL_TABLES WHERE OWNER = 'TALVO' AND TABLE_NAME = 'ENTREGA'")
                .AsString(),
            "Y");
  b.reset();
  auto c = Session::Open(path);
  EXPECT_EQ(scalar(*c, "SELECT COUNT(*) FROM TALVO.ENTREGA").AsInteger(), 0) << "a new session starts empty";
  EXPECT_EQ(scalar(*c, "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'ENTREGA'").AsInteger(), 2);

  struct Erro {
    const char* sql;
    const char* codigo;
  };
  // Rows lasting until commit are not supported, so DELETE ROWS is refused. So is leaving the
  // clause out, since DELETE ROWS is Oracle's default. The other two cases are a name already in
  // use and a missing name.
  const Erro kErros[] = {
      {"CREATE GLOBAL TEMPORARY TABLE TALVO.ENTREGA (X NUMBER) ON COMMIT PRESERVE ROWS", "ORA-00955"},
      {"CREATE GLOBAL TEMPORARY TABLE TALVO.OUTRA (X NUMBER) ON COMMIT DELETE ROWS", "ORA-03001"},
      {"CREATE GLOBAL TEMPORARY TABLE TALVO.OUTRA (X NUMBER)", "ORA-03001"},
      {"CREATE GLOBAL TEMPORARY TABLE ON COMMIT PRESERVE ROWS", "ORA-00903"},
  };
  for (const Erro& e : kErros) {
    SCOPED_TRACE(e.sql);
    try {
      c->Execute(e.sql, none);
      ADD_FAILURE() << "no error";
    } catch (const OracleError& err) {
      EXPECT_NE(std::string(err.what()).find(e.codigo), std::string::npos) << err.what();
    }
  }
  c->Execute("DROP TABLE TALVO.ENTREGA", none);
  c.reset();
  auto d = Session::Open(path);
  EXPECT_THROW(scalar(*d, "SELECT COUNT(*) FROM TALVO.ENTREGA"), OracleError) << "dropped for good";
  // Session a was opened before the drop and still reads the row it put in at the start.
  EXPECT_EQ(scalar(*a, "SELECT COUNT(*) FROM TALVO.ENTREGA").AsInteger(), 1) << "an open session keeps its own";
  a.reset();
  d.reset();
  removeDb(path);
}

// The snapshot is taken from an ordinary session and outlives it. Two equal rounds run on one
// sandbox, so the checks opening the second round show that the first left nothing behind.
TEST(Session, ASandboxUndoesEverythingItRanCommitsIncluded) {
  Binds none;
  std::string image;
  {
    auto s = Session::Open(":memory:");
    s->Execute("CREATE TABLE TALVO.T (X NUMBER(10))", none);
    s->Execute("CREATE SEQUENCE TALVO.SQ_T", none);
    s->Execute("INSERT INTO TALVO.T VALUES (1)", none);
    image = s->Snapshot();
  }
  auto s = OpenSandbox(image);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) || '/' || MAX(X) FROM TALVO.T").AsString(), "1/1");
    // Gives 1 in both rounds: unlike an ordinary rollback, a reset puts sequences back as well.
    // The user is checked next because each round changes it further down.
    EXPECT_EQ(scalar(*s, "SELECT TALVO.SQ_T.NEXTVAL FROM DUAL").AsInt64(), 1);
    EXPECT_EQ(s->User(), "TALVO");
    s->Execute("INSERT INTO TALVO.T VALUES (2)", none);
    s->StartTransaction();
    s->Execute("CREATE TABLE TALVO.U (Y NUMBER)", none);  // DDL commits
    s->Execute("BEGIN INSERT INTO TALVO.T VALUES (3); COMMIT; END;", none);
    s->SetUser("OUTRO", 9);
    s->State("EMPRESA") = Variant(5);
    // Statements that would end the transaction around the sandbox, reach another file or change
    // the connection's settings. They have to be refused, or the reset could not undo what ran
    // before them.
    for (const char* escape : {"COMMIT TRANSACTION", "END", "ATTACH DATABASE 'x.db' AS x", "PRAGMA query_only = 1",
                               "SAVEPOINT S", "RELEASE ORA__TX"})
      EXPECT_THROW(s->Execute(escape, none), OracleError) << escape;
    // An assertion rather than an expectation, as the next round means nothing if the reset
    // failed.
    ASSERT_TRUE(ResetSandbox(*s));
    EXPECT_TRUE(s->State("EMPRESA").IsEmpty());
    EXPECT_THROW(scalar(*s, "SELECT COUNT(*) FROM TALVO.U"), OracleError);
  }
  auto plain = Session::Open(":memory:");
  // A session not made by OpenSandbox has nothing to go back to, and the reset reports false.
  EXPECT_FALSE(ResetSandbox(*plain));
}

TEST(Session, ATableMadeAfterItsNameWasFoundAbsentIsSeen) {
  // A block's call of SCHEMA.NAME is a routine's unless a table has that name;
  // an absent name is remembered until a schema changes or another session commits.
  const std::string path = tempDb("ausente");
  Binds none;
  auto a = Session::Open(path);
  auto b = Session::Open(path);
  auto call = [&](Session& s) -> std::string {
    try {
      s.Execute("BEGIN TALVO_MAT.PROVA; END;", none);
      return "ran";
    } catch (const OracleError& e) {
      // Nine characters are the length of a code such as "PLS-00201", so results can be compared
      // without the rest of the message.
      return std::string(e.what()).substr(0, 9);
    }
  };
  EXPECT_EQ(call(*a), "PLS-00201");
  // The second call can be answered from the remembered absence and must give the same error as
  // the first.
  EXPECT_EQ(call(*a), "PLS-00201");
  b->Execute("CREATE TABLE TALVO_MAT.PROVA (ID NUMBER(10))", none);
  // The exact outcome once the table exists is not fixed here, just that it is no longer the
  // unknown-name error. It is kept to compare with the session's own new table below.
  const std::string afterOther = call(*a);
  EXPECT_NE(afterOther, "PLS-00201") << "made by another session";
  a->Execute("CREATE TABLE TALVO_MAT.PROVA2 (ID NUMBER(10))", none);
  try {
    a->Execute("BEGIN TALVO_MAT.PROVA2; END;", none);
  } catch (const OracleError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 9), afterOther.substr(0, 9)) << "made by the session itself";
  }
  a.reset();
  b.reset();
  removeDb(path);
}
