// Transaction.cpp - the unit of work of Transaction.h over Session's
// transaction and savepoint calls.
//
// Savepoints are named by their nesting depth on this thread (TALVO_SP1,
// TALVO_SP2, ...), so units that end in reverse order never share a name and
// the statement texts stay few.
#include "platform/oracle/Transaction.h"

#include "platform/oracle/Session.h"

namespace platform::oracle {

namespace {

thread_local int t_depth = 0;

}  // namespace

Transaction::Transaction(Session& session)
    : m_session(session), m_serial(session.TransactionSerial()) {
  if (!session.InTransaction()) {
    session.StartTransaction();
    m_serial = session.TransactionSerial();
    return;
  }
  m_savepoint = "TALVO_SP" + std::to_string(t_depth + 1);
  session.Savepoint(m_savepoint);
  ++t_depth;
}

bool Transaction::Own() const {
  return m_savepoint.empty() || m_session.TransactionSerial() != m_serial;
}

void Transaction::Commit() {
  if (m_done) return;
  if (Own()) {
    if (m_session.InTransaction()) m_session.Commit();
  } else if (m_session.InTransaction()) {
    m_session.ReleaseSavepoint(m_savepoint);
  }
  m_done = true;
  if (!m_savepoint.empty()) --t_depth;
}

Transaction::~Transaction() {
  if (m_done) return;
  try {
    if (Own()) {
      if (m_session.InTransaction()) m_session.Rollback();
    } else if (m_session.InTransaction()) {
      m_session.RollbackToSavepoint(m_savepoint);
      m_session.ReleaseSavepoint(m_savepoint);
    }
  } catch (...) {
    // the first failure is the one reported
  }
  if (!m_savepoint.empty()) --t_depth;
}

}  // namespace platform::oracle
