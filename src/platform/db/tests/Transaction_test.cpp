// Transaction_test.cpp - the transaction guard: commit, rollback on
// unwinding, nesting by savepoints, and the applies and blocks run under it.
#include "platform/db/Transaction.h"

#include "Fixture.h"

namespace platform::db::testing {

namespace {

class GuardTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    exec("CREATE TABLE T (ID NUMBER(10) PRIMARY KEY)");
  }
  /// One counted write of the dataset layer.
  void write(int id) {
    auto q = query("INSERT INTO T (ID) VALUES (:ID)");
    q->ParamByName("ID").SetAsInteger(id);
    q->ExecSQL();
  }
  /// The stored keys in order, "1 2 ".
  std::string stored() {
    oracle::Binds none;
    auto c = session->Query("SELECT ID FROM T ORDER BY ID", none);
    std::string out;
    while (c->Next()) out += c->Value(0).AsString() + " ";
    return out;
  }
};

TEST_F(GuardTest, CommitKeepsEverythingAFailureAnywhereUndoesEverything) {
  struct Caso { int falha; bool confirma; const char* esperado; };
  constexpr Caso kCasos[] = {
      {0, true, "1 2 3 "},
      {0, false, ""},  // left without Commit and without an error
      {1, true, ""}, {2, true, ""}, {3, true, ""},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE("write " + std::to_string(c.falha) + (c.confirma ? "" : ", no commit"));
    exec("DELETE FROM T");
    FailNthWrite(c.falha);
    try {
      TransactionGuard tx(db);
      EXPECT_TRUE(db.InTransaction());
      write(1);
      write(2);
      write(3);
      if (c.confirma) tx.Commit();
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Simulated write failure");  // the first failure, as it was
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(stored(), c.esperado);
  }
}

// outer { 1; inner { 2; 3; commit? }; 4; commit }, the nth write failing.
TEST_F(GuardTest, AnInnerGuardIsASavepointOfTheOuterTransaction) {
  struct Caso { const char* nome; int falha; bool internoConfirma; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"all committed", 0, true, "1 2 3 4 "},
      {"inner left without commit", 0, false, "1 4 "},
      {"inner fails first", 2, true, "1 4 "},
      {"inner fails after a write", 3, true, "1 4 "},
      {"outer fails after the inner committed", 4, true, ""},
      {"outer fails before the inner", 1, true, ""},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    exec("DELETE FROM T");
    FailNthWrite(c.falha);
    try {
      TransactionGuard outer(db);
      write(1);
      try {
        TransactionGuard inner(db);
        write(2);
        write(3);
        if (c.internoConfirma) inner.Commit();
      } catch (const EDatabaseError&) {
      }
      EXPECT_TRUE(db.InTransaction()) << "the inner guard ends only its savepoint";
      write(4);
      outer.Commit();
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(stored(), c.esperado);
  }
}

TEST_F(GuardTest, ThreeLevelsUndoOnlyTheFailingOne) {
  {
    TransactionGuard outer(db);
    write(1);
    {
      TransactionGuard middle(db);
      write(2);
      FailNthWrite(1);
      try {
        TransactionGuard inner(db);
        write(3);
      } catch (const EDatabaseError&) {
      }
      write(4);
      middle.Commit();
    }
    {
      TransactionGuard other(db);  // a second savepoint at the same depth
      write(5);
    }
    outer.Commit();
  }
  EXPECT_EQ(stored(), "1 2 4 ");
}

TEST_F(GuardTest, AppliesAndBlocksNestUnderAGuard) {
  exec("CREATE TABLE C (ID NUMBER(10) PRIMARY KEY)");
  TUpdateSQL upd;
  upd.InsertSQL.SetText("INSERT INTO C (ID) VALUES (:ID)");
  auto cached = query("SELECT ID FROM C");
  cached->SetCachedUpdates(true);
  cached->UpdateObject = &upd;
  cached->Open();
  cached->AppendRecord({Variant(10)});
  cached->AppendRecord({Variant(11)});
  auto countC = [this] { return scalar("SELECT COUNT(*) FROM C").AsInteger(); };

  {
    TransactionGuard tx(db);
    write(1);
    FailNthWrite(2);  // the apply's second row
    EXPECT_THROW(cached->ApplyUpdates(), EDatabaseError);
    EXPECT_TRUE(cached->UpdatesPending());
    EXPECT_TRUE(db.InTransaction());
    query("BEGIN INSERT INTO T (ID) VALUES (5); END;")->ExecSQL();
    tx.Commit();
  }
  EXPECT_EQ(stored(), "1 5 ");
  EXPECT_EQ(countC(), 0) << "the failed apply left nothing behind";

  {
    TransactionGuard tx(db);
    cached->ApplyUpdates();
    query("BEGIN INSERT INTO T (ID) VALUES (6); END;")->ExecSQL();
    EXPECT_EQ(countC(), 2);
  }  // no commit: the apply's and the block's work go with the guard's
  EXPECT_EQ(stored(), "1 5 ");
  EXPECT_EQ(countC(), 0);
}

TEST_F(GuardTest, ACommitInsideEndsTheGuardsTransactionAsOnTheServer) {
  {
    TransactionGuard tx(db);
    write(1);
    // the block's COMMIT ends the guard's transaction; what the block does
    // after it is the block's own and is committed at its end
    query("BEGIN INSERT INTO T (ID) VALUES (2); COMMIT; INSERT INTO T (ID) VALUES (3); END;")
        ->ExecSQL();
    EXPECT_FALSE(db.InTransaction());
  }
  EXPECT_EQ(stored(), "1 2 3 ");
}

TEST_F(GuardTest, AClosedDatabaseIsRefused) {
  TDatabase fechado;
  try {
    TransactionGuard tx(fechado);
    FAIL() << "started";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed database");
  }
}

}  // namespace
}  // namespace platform::db::testing
