// CachedUpdates_test.cpp - cached rows written through update objects, all or
// nothing, and the record editor's save and delete sequences.
#include "platform/db/Query.h"

#include "Fixture.h"

#include <stdexcept>

namespace platform::db::testing {

namespace {

class CachedTest : public DbTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because exec, query and the session used below come from it.
    DbTest::SetUp();
    exec("CREATE TABLE TALVO_MAT_TITULO (ID NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), "
         "VALOR NUMBER(15,2))");
    exec("INSERT INTO TALVO_MAT_TITULO VALUES (1, 'um', 10)");
    exec("INSERT INTO TALVO_MAT_TITULO VALUES (2, 'dois', 20)");
    exec("INSERT INTO TALVO_MAT_TITULO VALUES (3, 'tres', 30)");
    upd.InsertSQL.SetText(
        "INSERT INTO TALVO_MAT_TITULO (ID, DESCRICAO, VALOR)\nVALUES (:ID, :DESCRICAO, :VALOR)");
    // The new key and the key searched for are separate parameters. When row 2 becomes 22, this
    // runs SET ID = 22 WHERE ID = 2; with :ID in both places it would look for a row 22 that does
    // not exist yet.
    upd.ModifySQL.SetText(
        "UPDATE TALVO_MAT_TITULO SET ID = :ID, DESCRICAO = :DESCRICAO, VALOR = :VALOR\n"
        "WHERE ID = :OLD_ID");
    upd.DeleteSQL.SetText("DELETE FROM TALVO_MAT_TITULO WHERE ID = :OLD_ID");
    q = query("SELECT ID, DESCRICAO, VALOR FROM TALVO_MAT_TITULO ORDER BY ID");
    q->Name = "Q_Titulo";
    q->SetCachedUpdates(true);
    q->UpdateObject = &upd;
    q->Open();
  }
  /// "id:descricao:valor" of every stored row, in key order.
  std::string stored() {
    oracle::Binds none;
    // Reads through the session and not through q, so the result is what the table holds,
    // including writes of a transaction still open, and owes nothing to the cache.
    auto c = session->Query("SELECT ID, DESCRICAO, VALOR FROM TALVO_MAT_TITULO ORDER BY ID", none);
    std::string out;
    while (c->Next())
      out += c->Value(0).AsString() + ":" + c->Value(1).AsString() + ":" + c->Value(2).AsString() + " ";
    return out;
  }
  /// The same of the cached rows.
  std::string cached() {
    std::string out;
    // The loop below moves the cursor to the end, so the current row is remembered and restored; a
    // test can call this in the middle of its steps.
    const TBookmark mark = q->GetBookmark();
    q->DisableControls();
    for (q->First(); !q->Eof(); q->Next())
      out += q->FieldByName("ID").AsString() + ":" + q->FieldByName("DESCRICAO").AsString() + ":" +
             q->FieldByName("VALOR").AsString() + " ";
    if (q->BookmarkValid(mark)) q->GotoBookmark(mark);
    q->EnableControls();
    return out;
  }
  /// Edits row 2, deletes row 3 and inserts row 4, all in the cache.
  void threeChanges() {
    // A failed ASSERT leaves this helper but not the test that called it, which then runs on with
    // fewer changes.
    ASSERT_TRUE(q->Locate("ID", Variant(2)));
    q->Edit();
    q->FieldByName("DESCRICAO").SetAsString("dois alterado");
    // Changing the key as well makes the later UPDATE depend on :OLD_ID.
    q->FieldByName("ID").SetAsInteger(22);
    q->Post();
    ASSERT_TRUE(q->Locate("ID", Variant(3)));
    q->Delete();
    q->Append();
    q->FieldByName("ID").SetAsInteger(4);
    q->FieldByName("DESCRICAO").SetAsString("quatro");
    q->FieldByName("VALOR").SetAsFloat(40.25);
    q->Post();
  }

  // Declared before q and so destroyed after it, because q keeps a pointer to this object.
  TUpdateSQL upd;
  std::unique_ptr<TQuery> q;
  const std::string kBefore = "1:um:10 2:dois:20 3:tres:30 ";
  // Rows come in key order, so the new row 4 stands before 22. The cache keeps its own order, with
  // 22 in the old place of row 2 and 4 at the end. AsString writes 40.25 with a decimal comma.
  const std::string kAfter = "1:um:10 4:quatro:40,25 22:dois alterado:20 ";
};

TEST_F(CachedTest, InsertEditDeleteAreWrittenInsideTheTransaction) {
  threeChanges();
  EXPECT_TRUE(q->UpdatesPending());
  EXPECT_EQ(stored(), kBefore) << "nothing reaches the database before ApplyUpdates";
  db.StartTransaction();
  q->ApplyUpdates();
  EXPECT_TRUE(q->UpdatesPending()) << "pending until CommitUpdates";
  EXPECT_EQ(stored(), kAfter);
  // The rollback takes back the rows but not the cache: without CommitUpdates the three changes
  // are still pending, which is what lets the second apply write them again.
  db.Rollback();
  EXPECT_EQ(stored(), kBefore);

  // The record editor's second try writes the same changes again.
  db.StartTransaction();
  q->ApplyUpdates();
  db.Commit();
  // Comes after Commit, because from here on the cache forgets what it had to write and could not
  // repeat it after a rollback.
  q->CommitUpdates();
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_EQ(stored(), kAfter);
  q->ApplyUpdates();  // nothing left to write
  EXPECT_EQ(stored(), kAfter);
}

TEST_F(CachedTest, AFailingApplyLeavesCacheAndDatabaseAsTheyWere) {
  // Each write fails in turn, inside a caller's transaction and without one.
  for (bool ownTransaction : {false, true}) {
    // threeChanges leaves one update, one delete and one insert, so failing write 1, 2 and 3 in
    // turn stops the apply at each possible point.
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + (ownTransaction ? ", no transaction" : ""));
      // Each pass starts from the three fetched rows again, since the pass before left its changes
      // pending.
      q->CancelUpdates();
      threeChanges();
      const std::string before = cached();
      if (!ownTransaction) db.StartTransaction();
      FailNthWrite(n);
      EXPECT_THROW(q->ApplyUpdates(), EDatabaseError);
      if (!ownTransaction) {
        EXPECT_TRUE(db.InTransaction()) << "the caller's transaction stays open";
        EXPECT_EQ(stored(), kBefore) << "earlier writes of the apply are undone";
        db.Rollback();
      }
      // Holds for both cases: the caller's transaction was rolled back just above, and without one
      // the apply must not leave its own open.
      EXPECT_FALSE(db.InTransaction());
      EXPECT_EQ(stored(), kBefore);
      EXPECT_EQ(cached(), before);
      EXPECT_TRUE(q->UpdatesPending());
    }
  }
  // No transaction is open here and the changes are those left by the last failed pass, so this
  // shows that a failure spoils nothing in the cache.
  q->ApplyUpdates();  // the same cache then applies whole
  EXPECT_EQ(stored(), kAfter);
}

TEST_F(CachedTest, AnEngineErrorIsReportedWithItsMessage) {
  q->Append();
  q->FieldByName("ID").SetAsInteger(1);  // duplicate key
  q->Post();
  try {
    q->ApplyUpdates();
    FAIL() << "duplicate key applied";
  } catch (const EDatabaseError& e) {
    // ORA-00001 is Oracle's unique constraint error; its text has to survive the change of
    // exception type.
    EXPECT_NE(std::string(e.what()).find("ORA-00001"), std::string::npos) << e.what();
  }
  EXPECT_EQ(stored(), kBefore);
}

TEST_F(CachedTest, AModifyThatFindsNoRowFails) {
  // Removes the row behind the cache's back. The UPDATE then matches no row, which is no error to
  // the engine, so the zero count itself must make the apply fail.
  exec("DELETE FROM TALVO_MAT_TITULO WHERE ID = 1");
  q->First();
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(1);
  q->Post();
  try {
    q->ApplyUpdates();
    FAIL() << "lost update reported as success";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Q_Titulo: Update failed");
  }
}

TEST_F(CachedTest, CancelUpdatesBringsADeletedRowBack) {
  q->First();
  q->Delete();
  q->Append();
  q->FieldByName("ID").SetAsInteger(9);
  q->Post();
  // Three fetched rows, less the deleted one, plus the new one.
  EXPECT_EQ(q->RecordCount(), 3);
  q->CancelUpdates();
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_EQ(cached(), kBefore);
}

TEST_F(CachedTest, RevertRecordUndoesOnlyTheCurrentRow) {
  q->First();
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(11);
  q->Post();
  q->Next();
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(21);
  q->Post();
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usModified);
  // The cursor is on row 2, so 21 goes back to 20 while the pending 11 of row 1 stays.
  q->RevertRecord();
  EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usUnmodified);
  EXPECT_EQ(cached(), "1:um:11 2:dois:20 3:tres:30 ");
}

TEST_F(CachedTest, CommentOnlyStatementsKeepRowsInMemory) {
  TUpdateSQL comments;
  comments.InsertSQL.SetText("/* nada */");
  comments.ModifySQL.SetText("-- nada\n/* nada */");
  q->UpdateObject = &comments;  // DeleteSQL left empty
  threeChanges();
  // Taken after the changes are made, so the comparison below covers just the apply and the commit
  // of the cache.
  const int before = WritesSeen();
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(WritesSeen(), before);
  EXPECT_EQ(stored(), kBefore);
  // With nothing sent, the changes still count as applied: the cache keeps them as its rows, in
  // cache order, while the table stays as it was.
  EXPECT_EQ(cached(), "1:um:10 22:dois alterado:20 4:quatro:40,25 ");
}

TEST_F(CachedTest, ModifySqlSwappedAtRunTimeRefreshesTheCacheOnly) {
  const TStringList saved = upd.ModifySQL;
  upd.ModifySQL.SetText("UPDATE DUAL SET DUMMY = DUMMY");
  q->First();
  q->Edit();
  q->FieldByName("DESCRICAO").SetAsString("lido de novo");
  q->ApplyUpdates();  // posts the edit first
  q->CommitUpdates();
  upd.ModifySQL = saved;
  EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(stored(), kBefore);
  EXPECT_EQ(q->FieldByName("DESCRICAO").AsString(), "lido de novo");
  // After CommitUpdates the new text is also the old value, so the row no longer differs from its
  // base although the table holds something else.
  EXPECT_EQ(q->FieldByName("DESCRICAO").OldValue().AsString(), "lido de novo");
}

TEST_F(CachedTest, ApplyFromAfterPostAndAfterDeleteWritesAtOnce) {
  const auto applyNow = [](TDataSet& ds) {
    ds.ApplyUpdates();
    ds.CommitUpdates();
  };
  q->AfterPost = applyNow;
  q->AfterDelete = applyNow;
  q->Append();
  q->FieldByName("ID").SetAsInteger(5);
  q->Post();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM TALVO_MAT_TITULO WHERE ID = 5").AsInteger(), 1);
  // Post leaves the cursor on row 5, so this deletes the row just written, and AfterDelete sends
  // the DELETE straight away.
  q->Delete();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM TALVO_MAT_TITULO WHERE ID = 5").AsInteger(), 0);
  EXPECT_FALSE(q->UpdatesPending());
}

// The record editor: post, apply, commit callback, commit; on failure roll
// back and go back to editing with the typed values kept.
TEST_F(CachedTest, SaveThatFailsInTheCommitCallbackCanBeRetried) {
  const auto grava = [&](const std::function<void()>& onCommit) {
    // A transaction that is already open is joined and not started twice.
    if (!db.InTransaction()) db.StartTransaction();
    try {
      q->Post();
      q->ApplyUpdates();
      onCommit();
      if (db.InTransaction()) db.Commit();
    } catch (...) {
      if (db.InTransaction()) db.Rollback();
      // Post had already returned the dataset to browsing, so editing is opened again; the cached
      // row still carries the 99.
      q->Edit();
      throw;
    }
    // Reached only when no exception was thrown, so a failed save keeps its changes pending for
    // the next try.
    q->CommitUpdates();
  };
  q->First();
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(99);
  EXPECT_THROW(grava([] { throw std::runtime_error("webhook down"); }), std::runtime_error);
  EXPECT_EQ(stored(), kBefore);
  EXPECT_EQ(q->State(), TDataSetState::dsEdit);
  EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 99.0);
  grava([] {});
  EXPECT_EQ(stored(), "1:um:99 2:dois:20 3:tres:30 ");
}

TEST_F(CachedTest, DeleteThatFailsComesBackInTheCache) {
  q->First();
  db.StartTransaction();
  try {
    q->Delete();
    q->ApplyUpdates();
    // Thrown after the apply, so the DELETE has already run: the rollback restores the table row
    // and CancelUpdates the cached one.
    throw std::runtime_error("callback failed");
  } catch (...) {
    if (db.InTransaction()) db.Rollback();
    q->CancelUpdates();
  }
  EXPECT_EQ(stored(), kBefore);
  EXPECT_EQ(cached(), kBefore);
}

// An edit reads the cells it has not written from its row: they must follow
// the row when CommitUpdates drops a deleted row before it mid-edit, and the
// post must hand the whole row to the update.
TEST_F(CachedTest, AnEditKeepsItsRowWhenCommitUpdatesMovesTheRows) {
  ASSERT_TRUE(q->Locate("ID", Variant(1)));
  q->Delete();
  ASSERT_TRUE(q->Locate("ID", Variant(3)));
  q->Edit();
  EXPECT_EQ(q->FieldByName("DESCRICAO").AsString(), "tres") << "read through to the row";
  q->FieldByName("VALOR").SetAsFloat(31);
  q->CommitUpdates();  // the deleted row leaves the cache; the edit stays
  ASSERT_EQ(q->State(), TDataSetState::dsEdit);
  EXPECT_EQ(q->FieldByName("DESCRICAO").AsString(), "tres");
  EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
  q->FieldByName("DESCRICAO").SetAsString("tres editado");
  q->Post();
  EXPECT_EQ(cached(), "2:dois:20 3:tres editado:31 ");
  q->ApplyUpdates();
  q->CommitUpdates();
  // Row 1 is still stored, because its deletion was dropped from the cache by the first
  // CommitUpdates without having been applied.
  EXPECT_EQ(stored(), "1:um:10 2:dois:20 3:tres editado:31 ");
}

TEST_F(CachedTest, WithoutCachedUpdatesEachPostIsWrittenAtOnce) {
  q->Close();
  q->SetCachedUpdates(false);
  q->Open();
  q->First();
  q->Edit();
  q->FieldByName("VALOR").SetAsFloat(12);
  q->Post();
  EXPECT_EQ(stored(), "1:um:12 2:dois:20 3:tres:30 ");
  // Without an update object there are no statements to write a change with, so the refusal comes
  // at Edit and not later at Post.
  q->UpdateObject = nullptr;
  EXPECT_THROW(q->Edit(), EDatabaseError) << "a plain query is read-only";
}

}  // namespace

}  // namespace platform::db::testing
