// Cursor.cpp - query results read as the caller asks for rows.
//
// Session::Query binds the statement, reads its first row and hands out a
// LiveCursor that steps the statement on each Next. A cursor with rows left
// is live: it is on the engine's list, holds its prepared statement (a second
// query of the same text gets a statement of its own) and brings its own
// ROWNUM counters to each step. The rules of Session.h:
//
//   1. Settling (LiveCursor::Settle): the cursor's reader reads the rows left;
//      whatever it leaves, the cursor reads into rows of its own, with the
//      current row, so Value still reads it. An engine error on the way is
//      kept and thrown by the Next that reaches it. Settled, the statement
//      is reset and the cursor leaves the list.
//   2. Engine::BeforeStatement(write) runs before every statement: a write
//      (at any depth), a transaction statement or DDL settles every live
//      cursor that is not stepping (a function inside a step may write).
//   3. A read at the top level, on a file, outside a transaction: cursors
//      without a reader are settled (they hold the read snapshot); cursors
//      with one are settled when the file's data version moved since they
//      began, seen by a connection of the engine's own (Engine::DataVersion),
//      read before the first of them took its first step: the version read
//      last, unless the session wrote since (its own commits move it too).
//   4. A memory database has no other connection: only writes settle.
//   5. The engine settles every live cursor before it closes; a cursor that
//      outlives its engine reads what it settled, and no more.
#include "platform/oracle/Engine_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>

namespace platform::oracle {

// Through the column's value: one call into the engine's API for each column.
inline void readRaw(sqlite3_stmt* st, int i, RawValue& r) {
  sqlite3_value* v = sqlite3_column_value(st, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      r.kind = RawValue::Kind::Null;
      return;
    case SQLITE_INTEGER:
      r.kind = RawValue::Kind::Integer;
      r.integer = sqlite3_value_int64(v);
      return;
    case SQLITE_FLOAT:
      r.kind = RawValue::Kind::Float;
      r.real = sqlite3_value_double(v);
      return;
    case SQLITE_BLOB: {
      r.kind = RawValue::Kind::Blob;
      const void* p = sqlite3_value_blob(v);
      r.bytes = std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)));
      return;
    }
    default: {
      r.kind = RawValue::Kind::Text;
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      r.bytes = std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
      return;
    }
  }
}

void ReadRaw(sqlite3_stmt* st, int i, RawValue& r) { readRaw(st, i, r); }

class LiveCursor final : public Cursor {
 public:
  LiveCursor(Engine& e, std::shared_ptr<Engine::Stmt> s, std::function<void()> reader)
      : m_engine(&e), m_stmt(std::move(s)), m_columns(m_stmt->columns), m_reader(std::move(reader)) {
    m_stmt->busy = true;
  }
  ~LiveCursor() override {
    if (m_holds) Finish();
  }

  const std::vector<Column>& Columns() const override { return *m_columns; }

  /// Reads the first row (rule 1 of Session.h's Cursor: its error is Query's).
  void Start() {
    const bool row = Step();
    if (m_engine->ReadColumns(*m_stmt)) m_columns = m_stmt->columns;
    if (row) {
      m_pending = true;
      m_engine->AddLive(this);
      m_listed = true;
    }
  }

  bool Next() override {
    if (m_fromRest) {
      if (m_at < m_rest.size()) {
        m_current = m_at++;
        return true;
      }
      m_current = kNone;
      if (!m_error.empty()) throw OracleError(std::exchange(m_error, {}));
      return false;
    }
    if (m_pending) {
      m_pending = false;
      m_onRow = true;
      return true;
    }
    m_onRow = false;
    if (!m_holds) return false;
    m_onRow = Step();
    return m_onRow;
  }

  Variant Value(std::size_t i) const override {
    assert(i < m_columns->size() && "column out of range");
    if (m_fromRest) {
      assert(m_current < m_rest.size() && "no current row");
      return m_rest[m_current][i];
    }
    assert(m_onRow && "no current row");
    return ReadValue(m_stmt->stmt, static_cast<int>(i), (*m_columns)[i].type);
  }

  RawValue Raw(std::size_t i) const override {
    assert(i < m_columns->size() && "column out of range");
    if (m_fromRest) {
      assert(m_current < m_rest.size() && "no current row");
      return RawOf(m_rest[m_current][i]);
    }
    assert(m_onRow && "no current row");
    RawValue r;
    ReadRaw(m_stmt->stmt, static_cast<int>(i), r);
    return r;
  }

  void RawRow(RawValue* out) const override {
    if (m_fromRest) return Cursor::RawRow(out);
    assert(m_onRow && "no current row");
    const int n = static_cast<int>(m_columns->size());
    sqlite3_stmt* st = m_stmt->stmt;
    for (int i = 0; i < n; ++i) readRaw(st, i, out[i]);
  }

  bool HasReader() const { return static_cast<bool>(m_reader); }
  bool Stepping() const { return m_stepping || m_settling; }

  /// Rule 1.
  void Settle() {
    if (!m_listed || Stepping()) return;
    m_settling = true;
    if (m_reader) try {
        m_reader();
      } catch (...) {
        // a reader keeps its own errors; what it left is read below
      }
    if (m_listed) ReadRest();
    m_settling = false;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  /// One step; false at the end (the statement released); throws the engine's error.
  bool Step() {
    Engine& e = *m_engine;
    m_stepping = true;
    std::vector<std::int64_t>* saved = e.UseRownum(&m_rownum);
    ++e.Depth();
    const int rc = sqlite3_step(m_stmt->stmt);
    --e.Depth();
    e.UseRownum(saved);
    m_stepping = false;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
      Finish();
      return false;
    }
    std::string msg = e.StepError();
    Finish();
    e.NoteAbandonedTx();
    throw OracleError(msg);
  }

  void Finish() {
    sqlite3_reset(m_stmt->stmt);
    m_stmt->busy = false;
    m_holds = false;
    if (m_listed) m_engine->RemoveLive(this);
    m_listed = false;
  }

  std::vector<Variant> Row() const {
    std::vector<Variant> row;
    row.reserve(m_columns->size());
    for (std::size_t i = 0; i < m_columns->size(); ++i)
      row.push_back(ReadValue(m_stmt->stmt, static_cast<int>(i), (*m_columns)[i].type));
    return row;
  }

  void ReadRest() {
    const bool hadCurrent = m_onRow;
    m_rest.clear();
    if (m_onRow || m_pending) m_rest.push_back(Row());
    try {
      while (m_holds && Step()) m_rest.push_back(Row());
    } catch (const OracleError& e) {
      m_error = e.what();
    }
    m_fromRest = true;
    m_current = hadCurrent ? 0 : kNone;
    m_at = hadCurrent ? 1 : 0;
    m_pending = m_onRow = false;
  }

  Engine* m_engine;
  std::shared_ptr<Engine::Stmt> m_stmt;
  std::shared_ptr<const std::vector<Column>> m_columns;
  std::function<void()> m_reader;
  std::vector<std::int64_t> m_rownum;
  bool m_holds = true;      ///< the statement is this cursor's until it is released
  bool m_listed = false;    ///< on the engine's list of live cursors
  bool m_pending = false;   ///< the statement is on a row Next has not returned yet
  bool m_onRow = false;     ///< the statement is on the row Next returned
  bool m_stepping = false;
  bool m_settling = false;
  // after settling without a reader
  bool m_fromRest = false;
  std::vector<std::vector<Variant>> m_rest;
  std::size_t m_at = 0;
  std::size_t m_current = kNone;
  std::string m_error;
};

std::unique_ptr<Cursor> Engine::Query(std::string_view sql, Binds& binds, std::function<void()> reader) {
  Entry& e = Prepare(sql);
  const Prepared& p = e.p;
  // What is no plain query runs whole, as Execute runs it.
  if (p.kind != StatementKind::Native || p.ddl || !p.intoBinds.empty())
    return MaterializedRows(RunPrepared(e, binds, true));
  std::shared_ptr<Stmt> s = StatementOf(e);
  if (!s->readonly) return MaterializedRows(RunStmt(s, binds, true));
  // The statement is the cursor's from here: what settling runs takes another.
  auto c = std::make_unique<LiveCursor>(*this, s, reader);
  if (m_depth == 0) {
    BeforeStatement(false);
    // Rule 3: the version is one read before the snapshot that this cursor may
    // begin: the last one read, when the session wrote nothing since (a commit
    // of another session in between only settles the cursors sooner).
    if (reader && Shared() && !m_inTx &&
        std::none_of(m_live.begin(), m_live.end(), [](const LiveCursor* c) { return c->HasReader(); })) {
      m_liveVersion = m_watchSeenSet ? m_watchSeen : DataVersion();
      m_liveVersionSet = true;
    }
  }
  sqlite3_reset(s->stmt);
  // The cursor steps after the binds are gone: its bindings are copies. Every
  // parameter is bound (NULL when no bind names it): none is left from a run before.
  BindAll(*s, binds, false);
  c->Start();
  return c;
}

void Engine::RemoveLive(LiveCursor* c) {
  m_live.erase(std::remove(m_live.begin(), m_live.end(), c), m_live.end());
  if (std::none_of(m_live.begin(), m_live.end(), [](const LiveCursor* l) { return l->HasReader(); }))
    m_liveVersionSet = false;
}

void Engine::SettleAll() {
  // A reader may open, settle or close cursors: take one at a time.
  for (;;) {
    auto it = std::find_if(m_live.begin(), m_live.end(), [](const LiveCursor* c) { return !c->Stepping(); });
    if (it == m_live.end()) return;
    LiveCursor* c = *it;
    c->Settle();
    // A cursor that could not settle (its reader holds it) leaves the list all the same.
    if (std::find(m_live.begin(), m_live.end(), c) != m_live.end() && !c->Stepping()) RemoveLive(c);
  }
}

void Engine::BeforeStatement(bool write) {
  // A write of this session moves the version its own watch sees.
  if (write) m_watchSeenSet = false;
  if (m_live.empty()) return;
  if (write) {
    SettleAll();
    return;
  }
  if (m_depth > 0 || !Shared() || m_inTx) return;
  const bool stale = m_liveVersionSet && DataVersion() != m_liveVersion;
  std::vector<LiveCursor*> due;
  for (LiveCursor* c : m_live)
    if (stale || !c->HasReader()) due.push_back(c);
  // A reader may settle or close other cursors: each is looked for again.
  for (LiveCursor* c : due)
    if (std::find(m_live.begin(), m_live.end(), c) != m_live.end()) c->Settle();
}

std::int64_t Engine::DataVersion() {
  if (!m_watch) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_path.c_str(), &m_watch, flags, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_watch, "PRAGMA data_version", -1, &m_watchVersion, nullptr) != SQLITE_OK) {
      sqlite3_finalize(m_watchVersion);
      sqlite3_close_v2(m_watch);
      m_watchVersion = nullptr;
      m_watch = nullptr;
      // Unseen means changed: every check settles.
      return --m_watchFailures;
    }
    sqlite3_busy_timeout(m_watch, 10000);
  }
  std::int64_t v = 0;
  m_watchSeenSet = sqlite3_step(m_watchVersion) == SQLITE_ROW;
  if (m_watchSeenSet)
    v = m_watchSeen = sqlite3_column_int64(m_watchVersion, 0);
  else
    v = --m_watchFailures;
  sqlite3_reset(m_watchVersion);
  return v;
}

}  // namespace platform::oracle
