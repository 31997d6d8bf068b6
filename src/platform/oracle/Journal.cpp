// Journal.cpp - the append-only queue of Journal.h over a SQLite file of its own.
//
// The file holds two tables:
//
//   JOURNAL_ENTRY  ID INTEGER PRIMARY KEY AUTOINCREMENT   one row per record;
//                                                         ids never come back
//   JOURNAL_FIELD  ENTRY, POS, VALUE BLOB                 the record's fields
//
// WAL with synchronous=FULL: every commit is synced before it returns, and a
// transaction cut short by a crash is not in the file when it opens again.
// An append and a removal are each one BEGIN IMMEDIATE transaction, held for
// the few statements they run; a read is one statement.
#include "platform/oracle/Journal.h"

#include "platform/oracle/Session.h"

#include <sqlite3.h>

namespace platform::oracle {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS JOURNAL_ENTRY (ID INTEGER PRIMARY KEY AUTOINCREMENT);"
    "CREATE TABLE IF NOT EXISTS JOURNAL_FIELD (ENTRY INTEGER NOT NULL, POS INTEGER NOT NULL,"
    " VALUE BLOB NOT NULL, PRIMARY KEY (ENTRY, POS)) WITHOUT ROWID";

/// One prepared statement, finalized on every exit.
struct Statement {
  sqlite3_stmt* st = nullptr;
  ~Statement() { sqlite3_finalize(st); }
};

}  // namespace

struct Journal::Impl {
  std::string path;
  sqlite3* db = nullptr;

  [[noreturn]] void fail(const std::string& what) const {
    throw OracleError("ORA-20000: journal " + path + ": " + what + ": " +
                      (db ? sqlite3_errmsg(db) : "out of memory"));
  }
  void exec(const char* sql, const char* what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(what);
  }
  void prepare(Statement& s, const char* sql, const char* what) {
    if (sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr) != SQLITE_OK) fail(what);
  }
  /// Runs the statement to its end.
  void done(Statement& s, const char* what) {
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(what);
    sqlite3_reset(s.st);
  }
  /// Runs f inside one write transaction; rolled back when f throws.
  template <class F>
  void write(const char* what, F&& f) {
    exec("BEGIN IMMEDIATE", what);
    try {
      f();
      exec("COMMIT", what);
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
};

Journal::Journal(const std::string& path) : d(std::make_unique<Impl>()) {
  d->path = path;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &d->db, flags, nullptr) != SQLITE_OK) {
    const std::string msg = d->db ? sqlite3_errmsg(d->db) : "out of memory";
    sqlite3_close(d->db);
    d->db = nullptr;
    throw OracleError("ORA-20000: journal " + path + ": cannot open: " + msg);
  }
  try {
    sqlite3_busy_timeout(d->db, 10000);
    if (path != ":memory:") d->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", "cannot open");
    d->exec(kSchema, "cannot read");
  } catch (...) {
    sqlite3_close(d->db);
    throw;
  }
}

Journal::~Journal() { sqlite3_close_v2(d->db); }

std::int64_t Journal::Append(const std::vector<std::string>& fields) {
  std::int64_t id = 0;
  d->write("cannot append", [&] {
    Statement entry, field;
    d->prepare(entry, "INSERT INTO JOURNAL_ENTRY DEFAULT VALUES", "cannot append");
    d->done(entry, "cannot append");
    id = sqlite3_last_insert_rowid(d->db);
    d->prepare(field, "INSERT INTO JOURNAL_FIELD (ENTRY, POS, VALUE) VALUES (?1, ?2, ?3)",
               "cannot append");
    for (std::size_t i = 0; i < fields.size(); ++i) {
      sqlite3_bind_int64(field.st, 1, id);
      sqlite3_bind_int64(field.st, 2, static_cast<sqlite3_int64>(i));
      // A null pointer would bind NULL: an empty field is a zero-length blob.
      if (fields[i].empty())
        sqlite3_bind_zeroblob(field.st, 3, 0);
      else
        sqlite3_bind_blob64(field.st, 3, fields[i].data(), fields[i].size(), SQLITE_STATIC);
      d->done(field, "cannot append");
    }
  });
  return id;
}

std::vector<Journal::Record> Journal::Records() {
  Statement s;
  d->prepare(s,
             "SELECT E.ID, F.VALUE FROM JOURNAL_ENTRY E LEFT JOIN JOURNAL_FIELD F ON F.ENTRY = E.ID"
             " ORDER BY E.ID, F.POS",
             "cannot read");
  std::vector<Record> out;
  int rc;
  while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(s.st, 0);
    if (out.empty() || out.back().id != id) out.push_back({id, {}});
    if (sqlite3_column_type(s.st, 1) == SQLITE_NULL) continue;  // a record without fields
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s.st, 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(s.st, 1));
    out.back().fields.emplace_back(bytes ? std::string(bytes, size) : std::string());
  }
  if (rc != SQLITE_DONE) d->fail("cannot read");
  return out;
}

std::size_t Journal::Count() {
  Statement s;
  d->prepare(s, "SELECT COUNT(*) FROM JOURNAL_ENTRY", "cannot read");
  if (sqlite3_step(s.st) != SQLITE_ROW) d->fail("cannot read");
  return static_cast<std::size_t>(sqlite3_column_int64(s.st, 0));
}

void Journal::Remove(std::int64_t id) {
  d->write("cannot remove", [&] {
    Statement fields, entry;
    d->prepare(fields, "DELETE FROM JOURNAL_FIELD WHERE ENTRY = ?1", "cannot remove");
    sqlite3_bind_int64(fields.st, 1, id);
    d->done(fields, "cannot remove");
    d->prepare(entry, "DELETE FROM JOURNAL_ENTRY WHERE ID = ?1", "cannot remove");
    sqlite3_bind_int64(entry.st, 1, id);
    d->done(entry, "cannot remove");
  });
}

}  // namespace platform::oracle
