// Transaction.h - the dataset layer's transaction guard.
//
// Every save runs under one: the guard starts a transaction on the
// database's session, or a savepoint when one is already open, and undoes
// that work when it goes out of scope before Commit() - on an exception or
// an early return. A guard inside a guard nests by savepoints; the rules are
// those of oracle::Transaction. Failures reach the caller as EDatabaseError.
//
//   TransactionGuard tx(*Database1);
//   Q_Nota->ApplyUpdates();
//   Q_Itens->ApplyUpdates();
//   tx.Commit();                       // both or neither
#pragma once

#include "platform/oracle/Transaction.h"

namespace platform::db {

class TDatabase;

class TransactionGuard {
 public:
  /// EDatabaseError "Cannot perform this operation on a closed database" when not connected.
  explicit TransactionGuard(TDatabase& database);
  explicit TransactionGuard(oracle::Session& session);
  /// Rolls back unless committed; never throws (the first failure is the one reported).
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  /// Keeps the work: commits its own transaction, or releases its savepoint.
  void Commit();

 private:
  oracle::Transaction m_tx;
};

}  // namespace platform::db
