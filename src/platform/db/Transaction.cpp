// Transaction.cpp - TransactionGuard: oracle::Transaction with the dataset
// layer's error type.
#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/oracle/Session.h"

namespace platform::db {

namespace {

// Connected() is checked before Handle() is dereferenced, so a closed database ends in an
// EDatabaseError here and no session is touched.
oracle::Session& sessionOf(TDatabase& database) {
  if (!database.Connected())
    throw EDatabaseError("Cannot perform this operation on a closed database");
  return *database.Handle();
}

}  // namespace

// The try covers the initialiser list, where m_tx starts its work; a try inside the body would
// begin too late to translate that failure.
TransactionGuard::TransactionGuard(TDatabase& database) try : m_tx(sessionOf(database)) {
} catch (const oracle::OracleError& e) {
  throw EDatabaseError(e.what());
}

TransactionGuard::TransactionGuard(oracle::Session& session) try : m_tx(session) {
} catch (const oracle::OracleError& e) {
  throw EDatabaseError(e.what());
}

TransactionGuard::~TransactionGuard() = default;

void TransactionGuard::Commit() {
  try {
    m_tx.Commit();
  } catch (const oracle::OracleError& e) {
    throw EDatabaseError(e.what());
  }
}

}  // namespace platform::db
