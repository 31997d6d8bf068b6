// Fixture.h - a private suite database with one database component on it.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform::db::testing {

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = oracle::Session::Open(":memory:");
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
  }
  void TearDown() override { FailNthWrite(0); }

  /// Runs a statement straight on the session.
  void exec(const std::string& sql) {
    oracle::Binds none;
    session->Execute(sql, none);
  }
  /// First column of the first row, or Null.
  Variant scalar(const std::string& sql) {
    oracle::Binds none;
    auto c = session->Query(sql, none);
    return c->Next() ? c->Value(0) : Variant::Null();
  }
  /// A query on "data_base" (any letter case) with the given SQL.
  std::unique_ptr<TQuery> query(const std::string& sql) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "data_base";
    q->SQL.SetText(sql);
    return q;
  }

  std::unique_ptr<oracle::Session> session;
  TDatabase db;
};

}  // namespace platform::db::testing
