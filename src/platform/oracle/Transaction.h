// Transaction.h - a unit of work on a session: a transaction, or a savepoint
// inside the open one, undone unless committed.
//
// The one mechanism behind every all-or-nothing step: the anonymous-block
// runner of the engine and the dataset layer's TransactionGuard use it.
//
//  1. Opened outside a transaction it starts one, its own; inside one it
//     marks a savepoint.
//  2. Commit(): its own transaction commits; a savepoint is released and its
//     work stays in the enclosing transaction.
//  3. Destroyed before Commit (an exception, an early return): its own
//     transaction rolls back; at a savepoint the work since it is undone and
//     the enclosing transaction goes on.
//  4. A COMMIT or ROLLBACK run inside ends the enclosing transaction, as on the
//     server: a transaction started after it, inside the scope, is its own.
//  5. Units nest, each inner one a savepoint of the transaction running; they
//     end in the reverse order of their start (scopes do).
//  6. The destructor never throws: when the rollback itself fails, the error
//     already on its way is the one reported.
#pragma once

#include <cstdint>
#include <string>

namespace platform::oracle {

class Session;

class Transaction {
 public:
  /// Starts a transaction or marks a savepoint; throws OracleError when the engine refuses.
  explicit Transaction(Session& session);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  /// Keeps the work; throws OracleError when the commit fails (the destructor then rolls back).
  void Commit();
  /// True while the transaction running is this unit's own (rule 1 or 4).
  bool Own() const;

 private:
  Session& m_session;
  std::uint64_t m_serial;
  std::string m_savepoint;  ///< empty when the unit started its own transaction
  bool m_done = false;
};

}  // namespace platform::oracle
