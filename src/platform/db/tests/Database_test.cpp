// Database_test.cpp - names, adopted handles, own connections, transactions.
#include "platform/db/Database.h"

#include "Fixture.h"

namespace platform::db::testing {

namespace {

// Lookup by name ignores letter case and gives nullptr for a name no database has. Opening the
// query is what links it to db, where it becomes dataset 0.
TEST_F(DbTest, DatasetsFindTheDatabaseInAnyLetterCase) {
  EXPECT_EQ(TDatabase::FindDatabase("DATA_BASE"), &db);
  EXPECT_EQ(TDatabase::FindDatabase("outro"), nullptr);
  auto q = query("SELECT 1 X FROM DUAL");
  q->Open();
  EXPECT_EQ(q->Database(), &db);
  EXPECT_EQ(db.DataSets(0), q.get());
}

TEST_F(DbTest, AHandleBelongsToOneSession) {
  TDatabase other;
  other.DatabaseName = "Outro";
  other.SessionName = "Segunda";
  try {
    // The fixture's db already holds this handle under the default session, so a database with
    // another SessionName is refused.
    other.SetHandle(session.get());
    FAIL() << "a handle of the default session was taken by another";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Database handle owned by a different session");
  }
  TDatabase same;  // same session: sharing is fine
  same.DatabaseName = "Mesma";
  same.SetHandle(session.get());
  EXPECT_EQ(same.Handle(), session.get());
  // Both holders must let go before other can take the handle; with either still attached, the
  // session names would clash again.
  same.SetHandle(nullptr);
  db.SetHandle(nullptr);
  other.SetHandle(session.get());  // released by all: free to take
  EXPECT_TRUE(other.Connected());
}

TEST_F(DbTest, ParametersChangeOnlyWhileDetached) {
  TStringList params;
  params.Add("LANGUAGE=3");
  auto q = query("SELECT 1 X FROM DUAL");
  q->Open();
  EXPECT_THROW(db.SetParams(params), EDatabaseError);
  // SetParams throws while a handle is attached, so the order is detach, change, attach again.
  db.SetHandle(nullptr);
  EXPECT_FALSE(q->Active()) << "detaching closes the datasets";
  db.SetParams(params);
  db.SetHandle(session.get());
  EXPECT_EQ(db.Params().Values("LANGUAGE"), "3");
  EXPECT_EQ(db.Handle(), session.get());
}

TEST_F(DbTest, AttachingRaisesNoConnectEvent) {
  int connects = 0;
  TDatabase d2;
  d2.DatabaseName = "D2";
  d2.AfterConnect = [&](TDatabase&) { ++connects; };
  d2.SetHandle(session.get());
  EXPECT_EQ(connects, 0);
}

TEST(OwnConnection, OpensFromServerNameAndRunsAfterConnect) {
  TDatabase d;
  d.DatabaseName = "Propria";
  TStringList params;
  params.Add("SERVER NAME=:memory:");
  d.SetParams(params);
  std::vector<std::string> log;
  // The handler opens a query on the database that is just connecting, so the event has to come
  // when the connection is already usable.
  d.AfterConnect = [&](TDatabase& db) {
    TQuery q;
    q.DatabaseName = db.DatabaseName;
    q.SQL.Add("SELECT 'conectado' X FROM DUAL");
    q.Open();
    log.push_back(q.FieldByName("X").AsString());
  };
  TQuery q;
  q.DatabaseName = "PROPRIA";
  q.SQL.Add("SELECT 1 X FROM DUAL");
  q.Open();  // connects on demand
  // Exactly one entry: the event fired once, and the handler's own query did not set off a second
  // connect.
  EXPECT_EQ(log, (std::vector<std::string>{"conectado"}));
  EXPECT_TRUE(d.Connected());
  d.Close();
  EXPECT_FALSE(q.Active());

  TDatabase empty;
  // No SERVER NAME parameter is given here, so Open has nothing to connect to and throws.
  empty.DatabaseName = "SemServidor";
  EXPECT_THROW(empty.Open(), EDatabaseError);
}

TEST(OwnConnection, FactoryReceivesTheLogin) {
  std::string user;
  TDatabase::SetConnectionFactory([&](const TStringList& p) {
    // Stored before the password check, so the user name can be verified even though the first
    // login fails.
    user = p.Values("USER NAME");
    if (p.Values("PASSWORD") != "certa") throw EDatabaseError("ORA-01017: invalid username/password");
    return oracle::Session::Open(":memory:");
  });
  TDatabase d;
  d.DatabaseName = "Login";
  d.LoginPrompt = true;
  d.OnLogin = [](TDatabase&, TStringList& login) {
    login.SetValues("USER NAME", "JOAO");
    login.SetValues("PASSWORD", "errada");
  };
  EXPECT_THROW(d.Open(), EDatabaseError);
  EXPECT_EQ(user, "JOAO");
  EXPECT_FALSE(d.Connected());
  // Replaces the whole handler and sets only the password, which is all the factory checks.
  d.OnLogin = [](TDatabase&, TStringList& login) { login.SetValues("PASSWORD", "certa"); };
  d.Open();
  EXPECT_TRUE(d.Connected());
  // The factory is static and captures the local user by reference, so it must not outlive this
  // test.
  TDatabase::SetConnectionFactory({});
}

TEST_F(DbTest, TransactionsDelegateToTheSession) {
  exec("CREATE TABLE T (A NUMBER)");
  auto ins = query("INSERT INTO T VALUES (:A)");
  db.StartTransaction();
  EXPECT_TRUE(session->InTransaction());
  ins->ParamByName("A").SetAsInteger(1);
  ins->ExecSQL();
  db.Rollback();
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").AsInteger(), 0);
  db.StartTransaction();
  // A still holds 1 from before the rollback, so the same insert runs again without binding.
  ins->ExecSQL();
  db.Commit();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").AsInteger(), 1);
  // Never given a handle or opened, so there is no session to start a transaction on.
  TDatabase closed;
  EXPECT_THROW(closed.StartTransaction(), EDatabaseError);
}

}  // namespace

}  // namespace platform::db::testing
