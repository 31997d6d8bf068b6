// BancoSuite.h - the suite database the core tests run on.
//
// A private in-memory suite database (every schema, the routines, no demo
// data) with the library's alias "Data_Base" attached to it, statements run
// straight on the session, and the write-fault seam reset after each test.
#pragma once

#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace core::teste {

class BancoSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    session = suite::CreateDatabase(":memory:");
    database.DatabaseName = "Data_Base";
    database.SetHandle(session.get());
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    database.SetHandle(nullptr);
  }

  /// Runs a statement on the session, outside the dataset layer; rows affected.
  std::int64_t Exec(const std::string& sql, platform::oracle::Binds binds = {}) {
    return session->Execute(sql, binds);
  }
  /// First column of the first row; Null when there is none.
  platform::Variant Valor(const std::string& sql, platform::oracle::Binds binds = {}) {
    auto c = session->Query(sql, binds);
    return c->Next() ? c->Value(0) : platform::Variant::Null();
  }

  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase database;
};

}  // namespace core::teste
