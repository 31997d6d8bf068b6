// Journal_test.cpp - the append-only queue beside a database: records kept
// byte for byte, in order, across reopening, and appended while the
// database's writer lock is held elsewhere.
#include "platform/oracle/Journal.h"

#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace platform::oracle;

namespace {

class JournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = std::filesystem::temp_directory_path() /
            ("talvo-journal-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
  }
  void TearDown() override { std::filesystem::remove_all(pasta); }
  std::string Path(const char* name) const { return (pasta / name).string(); }

  std::filesystem::path pasta;
};

TEST_F(JournalFile, RecordsComeBackWholeInOrderAfterReopening) {
  const std::vector<std::string> binary = {std::string("a\0b", 3), "", "\xff\xfe", "ç"};
  std::int64_t first = 0, second = 0;
  {
    Journal j(Path("db-journal"));
    EXPECT_EQ(j.Count(), 0u);
    first = j.Append(binary);
    second = j.Append({});  // a record without fields
    EXPECT_GT(second, first);
  }
  Journal j(Path("db-journal"));
  const auto records = j.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, first);
  EXPECT_EQ(records[0].fields, binary);
  EXPECT_EQ(records[1].id, second);
  EXPECT_TRUE(records[1].fields.empty());
  j.Remove(first);
  j.Remove(first);  // gone already: nothing
  EXPECT_EQ(j.Count(), 1u);
  j.Remove(second);
  // Ids are never handed out again, even once every record is gone.
  EXPECT_GT(j.Append({"x"}), second);
}

// The journal is a file of its own: a write transaction held open on the
// database does not hold up an append, from this process or another connection.
TEST_F(JournalFile, AppendDoesNotWaitOnTheDatabasesWriter) {
  auto db = Session::Open(Path("suite.db"));
  Binds none;
  db->Execute("CREATE TABLE TALVO.T (X NUMBER(10))", none);
  db->StartTransaction();
  db->Execute("INSERT INTO TALVO.T VALUES (1)", none);
  Journal j(Path("suite.db-journal"));
  j.Append({"1"});
  Journal other(Path("suite.db-journal"));
  EXPECT_EQ(other.Count(), 1u);
  db->Rollback();
  EXPECT_EQ(other.Records()[0].fields, std::vector<std::string>{"1"});
}

TEST(Journal, InMemoryAndRefusedFile) {
  Journal j(":memory:");
  j.Append({"a", "b"});
  EXPECT_EQ(j.Records().at(0).fields, (std::vector<std::string>{"a", "b"}));
  try {
    Journal bad("/nonexistent-folder/x/journal");
    ADD_FAILURE() << "opened a journal in a missing folder";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x/journal"), std::string::npos) << e.what();
  }
}

}  // namespace
