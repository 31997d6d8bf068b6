// Cursor_test.cpp - rows read as the cursor is asked for them: what the
// session settles, when, and what a cursor keeps.
#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace platform::oracle;

namespace {

// Expected row lists are computed from this count, but some tests also use fixed IDs: one reads ID
// 13 and others insert 99 to 101, so the value has to stay between 13 and 98.
constexpr int kRows = 20;

// V holds the ID as text, so row 3 is (3, '3'). That lets a test compare raw bytes, or make
// TO_NUMBER(V) fail on one chosen row.
std::unique_ptr<Session> withRows(const std::string& path = ":memory:") {
  auto s = Session::Open(path);
  Binds none;
  s->Execute("CREATE TABLE T (ID NUMBER(10), V VARCHAR2(10))", none);
  for (int i = 1; i <= kRows; ++i) {
    Binds b{{"I", Variant(i)}, {"V", Variant(std::to_string(i))}};
    s->Execute("INSERT INTO T VALUES (:I, :V)", b);
  }
  return s;
}

void exec(Session& s, const std::string& sql) {
  Binds none;
  s.Execute(sql, none);
}

/// IDs of the rows left, "4 5 6 ".
std::string rest(Cursor& c) {
  // Reads the cursor to its end, so a second call on the same cursor gives an empty text.
  std::string out;
  while (c.Next()) out += c.Value(0).AsString() + " ";
  return out;
}

// ids(4, 6) gives "4 5 6 ", the same form as rest(). The blank at the end lets a test append
// further IDs, as in ids(2, kRows) + "99 ".
std::string ids(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += std::to_string(i) + " ";
  return out;
}

/// Two sessions on a file of kRows rows, removed at the end.
struct TwoSessions {
  // The process id in the name keeps test processes running side by side off each other's file.
  explicit TwoSessions(const char* stem)
      : path((std::filesystem::temp_directory_path() / (std::string(stem) + "_" + std::to_string(::getpid()) + ".db"))
                 .string()) {
    removeFiles();
    // The first session creates and fills the table before the second opens the file.
    a = withRows(path);
    b = Session::Open(path);
  }
  ~TwoSessions() {
    // Both sessions close before their files are removed.
    a.reset();
    b.reset();
    removeFiles();
  }
  void removeFiles() const {
    // Covers SQLite's write-ahead log and shared-memory side files too. remove() returns false for
    // a file that does not exist, so the list may name more than a run created.
    for (const char* s : {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + s);
  }
  std::string path;
  std::unique_ptr<Session> a, b;
};

}  // namespace

// Each case gets a fresh table and a cursor stopped on row 3, then changes the session under it.
// Whatever the action does, the cursor must give rows 4 to 20 with their first values.
TEST(Cursor, WhatTheSessionRunsNextLeavesACursorAsItStarted) {
  struct Caso {
    const char* nome;
    std::function<void(Session&)> acao;
  };
  const Caso kCasos[] = {
      {"delete", [](Session& s) { exec(s, "DELETE FROM T"); }},
      {"update of the rows left", [](Session& s) { exec(s, "UPDATE T SET ID = ID + 100 WHERE ID > 3"); }},
      {"insert", [](Session& s) { exec(s, "INSERT INTO T VALUES (99, 'x')"); }},
      {"a block", [](Session& s) { exec(s, "BEGIN DELETE FROM T WHERE ID > 5; END;"); }},
      {"DDL", [](Session& s) { exec(s, "CREATE TABLE U (X NUMBER)"); }},
      {"a transaction", [](Session& s) { s.StartTransaction(); exec(s, "DELETE FROM T"); s.Commit(); }},
      {"a rollback", [](Session& s) { s.StartTransaction(); exec(s, "DELETE FROM T"); s.Rollback(); }},
      {"savepoints", [](Session& s) {
         s.StartTransaction();
         s.Savepoint("S1");
         exec(s, "DELETE FROM T");
         s.RollbackToSavepoint("S1");
         s.ReleaseSavepoint("S1");
         s.Rollback();
       }},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    auto s = withRows();
    Binds none;
    auto cur = s->Query("SELECT ID, V FROM T ORDER BY ID", none);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cur->Next());
    c.acao(*s);
    EXPECT_EQ(cur->Value(0).AsInteger(), 3) << "the current row is still read";
    // V of the current row, read only after the action, so its bytes must have outlived a DELETE
    // of that row.
    EXPECT_EQ(cur->Raw(1).bytes, "3");
    EXPECT_EQ(rest(*cur), ids(4, kRows));
  }
}

TEST(Cursor, AReaderTakesTheRowsLeftWhenTheSessionSettles) {
  auto s = withRows();
  Binds none;
  std::vector<int> taken;
  int calls = 0;
  // Declared before the query because the reader captures it by reference and is called later,
  // when the cursor is already assigned.
  std::unique_ptr<Cursor> cur;
  cur = s->Query("SELECT ID FROM T ORDER BY ID", none, [&] {
    ++calls;
    while (cur->Next()) taken.push_back(cur->Value(0).AsInteger());
  });
  ASSERT_TRUE(cur->Next());
  ASSERT_TRUE(cur->Next());
  auto other = s->Query("SELECT COUNT(*) FROM T", none);  // a read settles nothing in memory
  EXPECT_EQ(calls, 0);
  exec(*s, "DELETE FROM T");
  EXPECT_EQ(calls, 1);
  // Two of the 20 rows were read by hand, so the reader takes 18, starting at ID 3.
  ASSERT_EQ(taken.size(), std::size_t(kRows - 2));
  EXPECT_EQ(taken.front(), 3);
  EXPECT_FALSE(cur->Next());
  exec(*s, "DELETE FROM T");
  EXPECT_EQ(calls, 1) << "settled once";
}

// Only row 5 cannot be converted. Reading row by row and settling early must look the same from
// outside: rows 1 to 4 arrive, then the error.
TEST(Cursor, AnErrorInALaterRowIsTheNextThatReachesIt) {
  auto s = withRows();
  exec(*s, "UPDATE T SET V = 'x' WHERE ID = 5");
  Binds none;
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "met while settling" : "read");
    auto cur = s->Query("SELECT ID, TO_NUMBER(V) FROM T", none);  // no sort: row by row
    ASSERT_TRUE(cur->Next());
    if (settled) exec(*s, "UPDATE T SET ID = ID");
    // In the settled pass the error in row 5 has already been met, yet rows 2 to 4 still come
    // first.
    for (int i = 2; i < 5; ++i) ASSERT_TRUE(cur->Next());
    EXPECT_EQ(cur->Value(0).AsInteger(), 4);
    try {
      cur->Next();
      ADD_FAILURE() << "no error";
    } catch (const OracleError& e) {
      EXPECT_NE(std::string(e.what()).find("ORA-01722"), std::string::npos) << e.what();
    }
    // The error is raised once; after it the cursor is at its end.
    EXPECT_FALSE(cur->Next());
  }
}

// The second cursor runs to its end between two reads of the first. With a counter shared by
// statement text, the first would not go on to ROWNUM 3 at ID 13.
TEST(Cursor, EachCursorCountsItsOwnRownum) {
  auto s = withRows();
  Binds none;
  auto a = s->Query("SELECT ROWNUM, ID FROM T WHERE ID > 10 ORDER BY ID", none);
  ASSERT_TRUE(a->Next());
  ASSERT_TRUE(a->Next());
  auto b = s->Query("SELECT ROWNUM, ID FROM T WHERE ID > 10 ORDER BY ID", none);  // the same text
  std::string bRows;
  while (b->Next()) bRows += b->Value(0).AsString() + " ";
  EXPECT_EQ(bRows, ids(1, kRows - 10));
  ASSERT_TRUE(a->Next());
  EXPECT_EQ(a->Value(0).AsInteger(), 3);
  EXPECT_EQ(a->Value(1).AsInteger(), 13);
}

TEST(Cursor, ACursorOutlivingItsSessionKeepsItsRows) {
  auto s = withRows();
  Binds none;
  auto cur = s->Query("SELECT ID FROM T ORDER BY ID", none);
  ASSERT_TRUE(cur->Next());
  s.reset();
  EXPECT_EQ(cur->Value(0).AsInteger(), 1);
  EXPECT_EQ(rest(*cur), ids(2, kRows));
}

TEST(Cursor, OnAFileAQueryStartedLaterSeesOtherSessionsCommits) {
  TwoSessions two("cursor_fresh");
  Session* a = two.a.get();
  {
    Binds none;
    int settled = 0;
    std::unique_ptr<Cursor> lazy;
    lazy = a->Query("SELECT ID FROM T ORDER BY ID", none, [&] {
      ++settled;
      while (lazy->Next()) {
      }
    });
    auto plain = a->Query("SELECT ID FROM T ORDER BY ID", none);
    ASSERT_TRUE(lazy->Next());
    ASSERT_TRUE(plain->Next());
    // The -1 for a query without a row cannot be taken for a real count.
    auto count = [&] {
      auto c = a->Query("SELECT COUNT(*) FROM T", none);
      return c->Next() ? c->Value(0).AsInteger() : -1;
    };
    // A read with nothing committed meanwhile: the plain cursor is settled
    // (it holds the file as it was), the one with a reader goes on.
    EXPECT_EQ(count(), kRows);
    EXPECT_EQ(settled, 0);
    exec(*two.b, "INSERT INTO T VALUES (99, 'b')");
    EXPECT_EQ(count(), kRows + 1);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(rest(*plain), ids(2, kRows)) << "as it started";
    // A cursor started inside a transaction is settled with its commit.
    a->StartTransaction();
    auto inTx = a->Query("SELECT ID FROM T ORDER BY ID", none);
    ASSERT_TRUE(inTx->Next());
    a->Commit();
    // This cursor began after ID 99 was committed, so unlike the plain one above it ends with 99.
    EXPECT_EQ(rest(*inTx), ids(2, kRows) + "99 ");

    // Other sessions' commits before a cursor began, after the version the
    // session read last, and after it began: a later query sees them all.
    std::unique_ptr<Cursor> first, second;
    std::string kept;
    // The reader keeps references to the pointer and to the text, so both must outlive the cursor
    // it is given to.
    auto keep = [&kept](std::unique_ptr<Cursor>& c) { return [&kept, &c] { kept = rest(*c); }; };
    first = a->Query("SELECT ID FROM T ORDER BY ID", none, keep(first));
    ASSERT_TRUE(first->Next());
    EXPECT_EQ(count(), kRows + 1);
    // Reads the first cursor to its end, so only the second has rows left when the session settles
    // below.
    rest(*first);
    exec(*two.b, "INSERT INTO T VALUES (100, 'b')");
    second = a->Query("SELECT ID FROM T ORDER BY ID", none, keep(second));
    ASSERT_TRUE(second->Next());
    exec(*two.b, "INSERT INTO T VALUES (101, 'b')");
    EXPECT_EQ(count(), kRows + 3);
    // 100 was committed before the second cursor began and 101 after, so only 100 is in its rows,
    // while the count sees both.
    EXPECT_EQ(kept, ids(2, kRows) + "99 100 ") << "as it started";
  }
}

// The same SELECT * text runs before and after the other session's ALTER, so a column list
// remembered with the statement would still show two columns.
TEST(Cursor, ColumnsAreReadAgainWhenAnotherSessionChangesTheTable) {
  TwoSessions two("cursor_columns");
  Binds none;
  EXPECT_EQ(two.a->Query("SELECT * FROM T", none)->Columns().size(), 2u);
  exec(*two.b, "ALTER TABLE T ADD Y NUMBER(10)");
  auto c = two.a->Query("SELECT * FROM T", none);
  ASSERT_EQ(c->Columns().size(), 3u);
  EXPECT_EQ(c->Columns()[2].name, "Y");
  EXPECT_EQ(c->Columns()[2].type, ColumnType::Integer);
}
