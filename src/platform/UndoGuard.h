// UndoGuard.h - undoing a change when its scope is left before it is kept.
//
// An UndoGuard runs its action when the scope ends before Commit(): on an
// exception or an early return. Never committed, it restores on every path
// (a state saved around an event handler). The database transaction guard
// (db/Transaction.h) is the same rule for database work. The action's own
// failure never replaces the error on its way: the first failure is the one
// reported.
#pragma once

#include <utility>

namespace platform {

template <class F>
class UndoGuard {
 public:
  explicit UndoGuard(F undo) : m_undo(std::move(undo)) {}
  ~UndoGuard() {
    if (m_committed) return;
    try {
      m_undo();
    } catch (...) {
      // the first failure is the one reported
    }
  }
  UndoGuard(const UndoGuard&) = delete;
  UndoGuard& operator=(const UndoGuard&) = delete;

  /// Keeps the change: the action will not run.
  void Commit() { m_committed = true; }

 private:
  F m_undo;
  bool m_committed = false;
};

}  // namespace platform
