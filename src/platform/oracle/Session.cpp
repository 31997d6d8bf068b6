// Session.cpp - one session on the suite database, over SQLite.
//
// Opens the file (WAL, busy timeout, foreign keys), keeps prepared
// statements with the columns and parameters they report (read once), binds
// values by name in any letter case and runs statements whose rows the
// engine itself needs. Statement translation lives in Rewriter.cpp; the
// caches of translated statements in Dispatch.cpp; cursors read as asked in
// Cursor.cpp; the SQL functions in Functions.cpp; anonymous blocks and
// package routines in Block.cpp.
#include "platform/oracle/Session.h"

#include "platform/oracle/Engine_p.h"
#include "platform/oracle/Sandbox.h"

#include <sqlite3.h>

#include <array>
#include <cassert>
#include <cstring>

namespace platform::oracle {

Cursor::~Cursor() = default;

void Cursor::RawRow(RawValue* out) const {
  for (std::size_t i = 0; i < Columns().size(); ++i) out[i] = Raw(i);
}
Session::~Session() = default;

namespace {

/// Column type from a declared type ("NUMBER(10)", "VARCHAR2(60)", "DATE").
ColumnType typeFromDecl(const char* decl) {
  if (!decl) return ColumnType::Unknown;
  const std::string d = UpperCase(decl);
  if (d.find("DATE") != std::string::npos || d.find("TIMESTAMP") != std::string::npos)
    return ColumnType::Date;
  if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
      d.find("CLOB") != std::string::npos)
    return ColumnType::Text;
  if (d.find("BLOB") != std::string::npos || d.find("RAW") != std::string::npos)
    return ColumnType::Blob;
  if (d.find("INT") != std::string::npos) return ColumnType::Integer;
  if (d.rfind("NUMBER", 0) == 0) {
    // NUMBER(p) and NUMBER(p,0) hold whole numbers; NUMBER and NUMBER(p,s) may not.
    const auto open = d.find('(');
    if (open == std::string::npos) return ColumnType::Float;
    const auto comma = d.find(',', open);
    if (comma == std::string::npos) return ColumnType::Integer;
    std::size_t i = comma + 1;
    while (i < d.size() && d[i] == ' ') ++i;
    return (i < d.size() && d[i] == '0') ? ColumnType::Integer : ColumnType::Float;
  }
  if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
      d.find("DOUB") != std::string::npos || d.find("NUMERIC") != std::string::npos ||
      d.find("DECIMAL") != std::string::npos)
    return ColumnType::Float;
  return ColumnType::Unknown;
}

class MaterializedCursor final : public Cursor {
 public:
  MaterializedCursor(std::vector<Column> cols, std::vector<std::vector<Variant>> rows)
      : m_columns(std::move(cols)), m_rows(std::move(rows)) {}
  const std::vector<Column>& Columns() const override { return m_columns; }
  bool Next() override {
    if (m_next >= m_rows.size()) {
      m_current = m_rows.size();
      return false;
    }
    m_current = m_next++;
    return true;
  }
  Variant Value(std::size_t i) const override {
    assert(m_current < m_rows.size() && "no current row");
    assert(i < m_columns.size() && "column out of range");
    return m_rows[m_current][i];
  }
  RawValue Raw(std::size_t i) const override {
    assert(m_current < m_rows.size() && "no current row");
    return RawOf(m_rows[m_current][i]);
  }

 private:
  std::vector<Column> m_columns;
  std::vector<std::vector<Variant>> m_rows;
  std::size_t m_next = 0;
  std::size_t m_current = static_cast<std::size_t>(-1);
};

}  // namespace

std::unique_ptr<Cursor> MaterializedRows(Result r) {
  return std::make_unique<MaterializedCursor>(std::move(r.columns), std::move(r.rows));
}

// ---- Engine -----------------------------------------------------------------

namespace {

/// No text or blob in a sandbox is longer: a run's memory stays small.
constexpr int kSandboxMaxLength = 16 << 20;

// The sandbox refuses what would reach past it: other files, the engine's
// settings and the transaction that holds all its work.
int sandboxAuthorizer(void* engine, int action, const char* what, const char*, const char*, const char*) {
  if (static_cast<const Engine*>(engine)->Trusted()) return SQLITE_OK;
  switch (action) {
    case SQLITE_PRAGMA:
      // What the catalog views read of a table's columns changes nothing.
      return what && (std::strcmp(what, "table_info") == 0 || std::strcmp(what, "table_xinfo") == 0)
                 ? SQLITE_OK
                 : SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

Engine::Engine(std::string path, const std::string* image, bool sandbox)
    : m_path(std::move(path)), m_sandbox(sandbox) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const bool file = !m_path.empty() && m_path != ":memory:";
  if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    sqlite3_close(m_db);
    m_db = nullptr;
    throw OracleError("ORA-12154: cannot open database " + m_path + ": " + msg);
  }
  try {
    sqlite3_extended_result_codes(m_db, 1);
    // A double-quoted name is an identifier only, as on the server: an unknown
    // one is an error, never taken for a string literal.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, 10000);
    if (image) Deserialize(*image);
    // Session tables stay in memory: what a session hands over never reaches a file.
    ExecRaw("PRAGMA temp_store=MEMORY");
    if (file) {
      ExecRaw("PRAGMA journal_mode=WAL");
      ExecRaw("PRAGMA synchronous=NORMAL");
    }
    ExecRaw("PRAGMA foreign_keys=ON");
    RegisterFunctions();
    EnsureCatalog();
    OpenSequenceMarks();
    RegisterSystemPackages();
    if (m_sandbox) {
      sqlite3_set_authorizer(m_db, sandboxAuthorizer, this);
      sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kSandboxMaxLength);
      ExecRaw("BEGIN");
      // Any commit means the holding transaction ended: the sandbox can no longer undo.
      sqlite3_commit_hook(
          m_db,
          [](void* e) {
            static_cast<Engine*>(e)->m_sandboxBroken = true;
            return 0;
          },
          this);
    }
  } catch (const OracleError& e) {
    Close();
    // A message of the engine about the file itself says which file.
    const std::string msg = e.what();
    if (!file || msg.find(m_path) != std::string::npos) throw;
    throw OracleError(msg + " (database " + m_path + ")");
  } catch (...) {
    Close();
    throw;
  }
}

Engine::~Engine() {
  // Live cursors keep their rows: they are read before the connection goes.
  SettleAll();
  // Floors still waiting for another session's lock: one last try, without waiting.
  if (!m_inTx && m_db) try {
      WriteFloors(false);
    } catch (const OracleError&) {
    }
  Close();
}

void Engine::Close() {
  SettleAll();
  sqlite3_finalize(m_watchVersion);
  sqlite3_close_v2(m_watch);
  m_watchVersion = nullptr;
  m_watch = nullptr;
  ForgetControlStatements();
  ClearCache();
  m_native.clear();
  for (sqlite3_stmt*& st : m_schemaKey) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  sqlite3_finalize(m_takeMark);
  sqlite3_finalize(m_forgetMark);
  sqlite3_close_v2(m_marks);
  sqlite3_close_v2(m_db);
  m_takeMark = m_forgetMark = nullptr;
  m_marks = m_db = nullptr;
}

void Engine::Deserialize(const std::string& image) {
  const auto size = static_cast<sqlite3_int64>(image.size());
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.size() ? image.size() : 1));
  if (!bytes) throw OracleError("ORA-04030: out of process memory");
  std::memcpy(bytes, image.data(), image.size());
  // A memory database has no WAL: the header's file format bytes say so.
  if (size > 19 && bytes[18] == 2) bytes[18] = bytes[19] = 1;
  if (sqlite3_deserialize(m_db, "main", bytes, size, size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
    throw OracleError(TranslateError(sqlite3_errmsg(m_db)));
  ForgetTables();
}

std::string Engine::Serialize() {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(m_db, "main", &size, 0);
  if (!bytes) throw OracleError("ORA-04030: out of process memory");
  std::string image(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return image;
}

void Engine::AttachLink(const std::string& link, const std::string& path) {
  const std::string nome = UpperCase(link);
  bool ok = !nome.empty() && nome.size() <= 30 && nome[0] >= 'A' && nome[0] <= 'Z';
  for (char c : nome) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  if (!ok) throw OracleError("ORA-02019: connection description for remote database not found: " + link);
  if (m_links.count(nome)) return;
  if (InTx()) throw OracleError("ORA-02019: a database link cannot be opened inside a transaction: " + link);
  const std::string schema = "LINK_" + nome;
  sqlite3_stmt* st = nullptr;
  const bool trusted = std::exchange(m_trusted, true);
  int rc = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS ?2", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
  }
  const std::string msg = sqlite3_errmsg(m_db);
  sqlite3_finalize(st);
  m_trusted = trusted;
  if (rc != SQLITE_DONE) throw OracleError("ORA-02019: " + link + ": " + msg);
  m_links[nome] = schema;
  // Statements rewritten before, with the link dropped, read the file from now on.
  std::erase_if(m_cache, [](const auto& e) { return e.first.find('@') != std::string::npos; });
  m_recent.fill({});
}

std::string Engine::LinkSchema(const std::string& link) const {
  const auto it = m_links.find(link);
  return it == m_links.end() ? std::string() : it->second;
}

namespace {

/// A transaction statement, one of those a session sends again and again.
bool controlText(const std::string& sql) {
  if (sql.find(';') != std::string::npos) return false;
  for (const char* k : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT ", "RELEASE "})
    if (sql.rfind(k, 0) == 0) return true;
  return false;
}

}  // namespace

void Engine::ExecRaw(const std::string& sql) {
  BeforeStatement(true);
  char* err = nullptr;
  const bool trusted = std::exchange(m_trusted, true);
  int rc = SQLITE_OK;
  if (controlText(sql)) {
    // Prepared once; a failed one is reset at its next run, after its error is read.
    if (m_control.size() > 64) ForgetControlStatements();
    sqlite3_stmt*& st = m_control[sql];
    if (!st && (rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &st, nullptr)) != SQLITE_OK) {
      sqlite3_finalize(st);
      m_control.erase(sql);
    } else {
      sqlite3_reset(st);
      rc = sqlite3_step(st);
      if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = sqlite3_reset(st);
    }
  } else {
    rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
  }
  m_trusted = trusted;
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(m_db);
    sqlite3_free(err);
    NoteAbandonedTx();
    throw OracleError(TranslateError(msg));
  }
}

void Engine::ForgetControlStatements() {
  for (auto& [text, st] : m_control) sqlite3_finalize(st);
  m_control.clear();
}

// Some failures (a full disk, an I/O error, no memory) make the engine roll
// the whole transaction back by itself; the session's view must follow.
void Engine::NoteAbandonedTx() {
  if (m_inTx && sqlite3_get_autocommit(m_db)) m_inTx = false;
}

Engine::Stmt::~Stmt() { sqlite3_finalize(stmt); }

std::shared_ptr<Engine::Stmt> Engine::PrepareNative(const std::string& sql,
                                                    const std::vector<ColumnType>* hints) {
  auto it = m_native.find(sql);
  if (it != m_native.end() && !it->second->busy) return it->second;
  // Absent, or in use by an outer statement or a live cursor: a private copy then.
  // The engine would stop at a NUL and run only the text before it.
  if (sql.find('\0') != std::string::npos) throw OracleError("ORA-00911: invalid character");
  auto s = std::make_shared<Stmt>();
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &s->stmt, &tail) != SQLITE_OK)
    throw OracleError(TranslateError(sqlite3_errmsg(m_db)));
  // Only blanks or comments: the engine gives no statement.
  if (!s->stmt) throw OracleError("ORA-00900: invalid SQL statement");
  // A second statement after the first would be left out without a word.
  if (tail && *tail) {
    sqlite3_stmt* rest = nullptr;
    const bool more = sqlite3_prepare_v2(m_db, tail, -1, &rest, nullptr) != SQLITE_OK || rest;
    sqlite3_finalize(rest);
    if (more) throw OracleError("ORA-00911: invalid character: more than one statement");
  }
  s->readonly = sqlite3_stmt_readonly(s->stmt) != 0;
  const int n = sqlite3_bind_parameter_count(s->stmt);
  s->params.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const char* pname = sqlite3_bind_parameter_name(s->stmt, i);
    if (pname && (pname[0] == ':' || pname[0] == '@' || pname[0] == '$'))
      s->params[static_cast<std::size_t>(i - 1)] = pname + 1;
  }
  if (hints) s->hints = *hints;
  ReadColumns(*s);
  if (it == m_native.end()) {
    if (m_native.size() > 512) m_native.clear();
    m_native.emplace(sql, s);
  }
  return s;
}

// Names and types are read when the statement is first run, and again only
// when the engine prepared it anew: it does so at the first step after another
// session changed the schema, so the runner asks again after that step.
bool Engine::ReadColumns(Stmt& s) {
  const int reprepares = sqlite3_stmt_status(s.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (s.columns && s.reprepares == reprepares) return false;
  const std::vector<ColumnType>* hints = &s.hints;
  const int ncol = sqlite3_column_count(s.stmt);
  auto cols = std::make_shared<std::vector<Column>>(static_cast<std::size_t>(ncol));
  for (int i = 0; i < ncol; ++i) {
    Column& c = (*cols)[static_cast<std::size_t>(i)];
    c.name = AnsiUpperCase(sqlite3_column_name(s.stmt, i));
    c.type = typeFromDecl(sqlite3_column_decltype(s.stmt, i));
    if (c.type == ColumnType::Unknown && hints && static_cast<std::size_t>(i) < hints->size())
      c.type = (*hints)[static_cast<std::size_t>(i)];
  }
  s.columns = std::move(cols);
  s.reprepares = reprepares;
  return true;
}

namespace {

/// SameText for bind names: ASCII letters folded here, any other byte left to SameText.
inline bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if ((x | y) >= 0x80) return SameText(a, b);
    if ((x ^ y) != 0x20 || static_cast<unsigned>((x | 0x20) - 'a') > 'z' - 'a') return false;
  }
  return true;
}

}  // namespace

namespace {

/// A byte as sameName folds it for a hash: ASCII letters upper, any byte past ASCII alike.
inline unsigned foldByte(char c) {
  const auto x = static_cast<unsigned char>(c);
  return x >= 0x80 ? 0u : (x >= 'a' && x <= 'z' ? x - 0x20u : x);
}

/// Names equal under sameName hash alike.
inline unsigned nameHash(const std::string& n) {
  if (n.empty()) return 0;
  return static_cast<unsigned>(n.size()) * 131u + foldByte(n[0]) * 31u + foldByte(n[n.size() / 2]) * 7u +
         foldByte(n.back());
}

/// The binds by name, the first of each name: a table looked into instead of
/// the whole list for each parameter.
class BindIndex {
 public:
  static constexpr std::size_t kMax = 128;
  explicit BindIndex(const Binds& binds) : m_binds(binds) {
    m_slot.fill(-1);
    for (std::size_t k = 0; k < binds.size(); ++k) {
      unsigned h = nameHash(binds[k].name) & kMask;
      while (m_slot[h] >= 0 && !sameName(binds[static_cast<std::size_t>(m_slot[h])].name, binds[k].name))
        h = (h + 1) & kMask;
      if (m_slot[h] < 0) m_slot[h] = static_cast<std::int16_t>(k);
    }
  }
  const Bind* Find(const std::string& name) const {
    for (unsigned h = nameHash(name) & kMask; m_slot[h] >= 0; h = (h + 1) & kMask)
      if (sameName(m_binds[static_cast<std::size_t>(m_slot[h])].name, name))
        return &m_binds[static_cast<std::size_t>(m_slot[h])];
    return nullptr;
  }

 private:
  static constexpr unsigned kMask = 2 * kMax - 1;
  const Binds& m_binds;
  std::array<std::int16_t, 2 * kMax> m_slot;
};

}  // namespace

void Engine::BindAll(const Stmt& s, const Binds& binds, bool borrow) {
  const auto bind = [&](std::size_t i, const Bind* b) {
    // Not `b ? b->value : Null()`: that would bind a copy.
    if (b)
      BindValue(s.stmt, static_cast<int>(i + 1), b->Value(), borrow);
    else
      sqlite3_bind_null(s.stmt, static_cast<int>(i + 1));
  };
  // Many parameters and binds: found through a table; a few: by going through the list.
  if (s.params.size() * binds.size() > 64 && binds.size() <= BindIndex::kMax) {
    const BindIndex index(binds);
    for (std::size_t i = 0; i < s.params.size(); ++i)
      bind(i, s.params[i].empty() ? nullptr : index.Find(s.params[i]));
    return;
  }
  for (std::size_t i = 0; i < s.params.size(); ++i) {
    const Bind* b = nullptr;
    const std::string& bare = s.params[i];
    if (!bare.empty())
      for (const Bind& c : binds)
        if (sameName(c.name, bare)) {
          b = &c;
          break;
        }
    bind(i, b);
  }
}

void Engine::BindValue(sqlite3_stmt* st, int i, const Variant& v, bool borrow) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      sqlite3_bind_null(st, i);
      return;
    case VarType::Integer:
    case VarType::Int64:
      sqlite3_bind_int64(st, i, v.AsInt64());
      return;
    case VarType::Boolean:
      sqlite3_bind_int64(st, i, v.AsBoolean() ? 1 : 0);
      return;
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date: {
      const double d = v.Type() == VarType::Date ? v.AsDateTime() : v.AsFloat();
      sqlite3_bind_double(st, i, d);
      return;
    }
    case VarType::String: {
      const std::string& s = *v.StringIf();
      // The empty string is NULL.
      if (s.empty())
        sqlite3_bind_null(st, i);
      else
        sqlite3_bind_text64(st, i, s.data(), s.size(), borrow ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
      return;
    }
  }
}

Variant ReadValue(sqlite3_stmt* st, int i, ColumnType type) {
  RawValue r;
  ReadRaw(st, i, r);
  switch (r.kind) {
    case RawValue::Kind::Null:
      return Variant::Null();
    case RawValue::Kind::Integer: {
      const std::int64_t v = r.integer;
      if (type == ColumnType::Date) return Variant::FromDate(static_cast<double>(v));
      if (type == ColumnType::Float) return Variant(static_cast<double>(v));
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int>(v));
      return Variant(v);
    }
    case RawValue::Kind::Float:
      if (type == ColumnType::Date) return Variant::FromDate(r.real);
      return Variant(r.real);
    case RawValue::Kind::Blob:
      return Variant(std::string(r.bytes));
    case RawValue::Kind::Text: {
      std::string s(r.bytes);
      if (type == ColumnType::Date) {
        TDateTime dt = 0;
        if (TryStrToDateTime(s, dt)) return Variant::FromDate(dt);
      }
      return Variant(std::move(s));
    }
  }
  return Variant::Null();
}

RawValue RawOf(const Variant& v) {
  RawValue r;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return r;
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Boolean:
      r.kind = RawValue::Kind::Integer;
      r.integer = v.Type() == VarType::Boolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64();
      return r;
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
      r.kind = RawValue::Kind::Float;
      r.real = v.Type() == VarType::Date ? v.AsDateTime() : v.AsFloat();
      return r;
    case VarType::String:
      r.kind = RawValue::Kind::Text;
      r.bytes = *v.StringIf();
      return r;
  }
  return r;
}

std::string Engine::TranslateError(const std::string& msg) const {
  static const struct {
    const char* prefix;
    const char* ora;
  } kMap[] = {
      {"no such table", "ORA-00942: table or view does not exist"},
      {"no such column", "ORA-00904: invalid identifier"},
      {"no such function", "ORA-00904: invalid identifier"},
      {"UNIQUE constraint failed", "ORA-00001: unique constraint violated"},
      {"NOT NULL constraint failed", "ORA-01400: cannot insert NULL"},
      {"FOREIGN KEY constraint failed", "ORA-02291: integrity constraint violated"},
      {"CHECK constraint failed", "ORA-02290: check constraint violated"},
      {"syntax error", "ORA-00900: invalid SQL statement"},
      {"database is locked", "ORA-00054: resource busy"},
      {"already exists", "ORA-00955: name is already used by an existing object"},
      {"not authorized", "ORA-01031: insufficient privileges"},
  };
  // What the engine says of the file itself names the file.
  static const char* const kFileErrors[] = {
      "file is not a database", "database disk image is malformed", "unable to open database file",
      "disk I/O error",         "attempt to write a readonly database", "database or disk is full"};
  if (msg.rfind("ORA-", 0) == 0) return msg;
  for (const auto& m : kMap)
    if (msg.find(m.prefix) != std::string::npos) return std::string(m.ora) + ": " + Demap(msg);
  for (const char* f : kFileErrors)
    if (msg.find(f) != std::string::npos && m_path != ":memory:" && !m_path.empty())
      return "ORA-20000: " + msg + " (database " + m_path + ")";
  return "ORA-20000: " + Demap(msg);
}

Result Engine::Run(std::string_view sql, Binds& binds, bool wantRows) {
  return RunPrepared(Prepare(sql), binds, wantRows);
}

Result Engine::RunNative(const std::string& sql, Binds& binds, bool wantRows,
                         const std::vector<ColumnType>* hints) {
  return RunStmt(PrepareNative(sql, hints), binds, wantRows);
}

namespace {

/// Marks a statement in use while it runs.
struct Holding {
  Engine::Stmt& s;
  explicit Holding(Engine::Stmt& x) : s(x) { s.busy = true; }
  ~Holding() { s.busy = false; }
};

}  // namespace

std::string Engine::StepError() {
  std::string msg = TakePendingError();
  return msg.empty() ? TranslateError(sqlite3_errmsg(m_db)) : msg;
}

Result Engine::RunStmt(const std::shared_ptr<Stmt>& s, Binds& binds, bool wantRows) {
  sqlite3_stmt* st = s->stmt;
  // Held first: what settling runs takes a statement of its own.
  Holding holding(*s);
  BeforeStatement(!s->readonly);
  // A write outside a transaction commits with the statement: the floors of the
  // numbers it may hold go first (at any depth: a routine's write inside a read).
  if (!m_inTx && !m_floors.empty() && !s->readonly) WriteFloors(true);
  sqlite3_reset(st);
  // The binds outlive the steps below; the bindings go before the statement is left.
  // BindAll binds every parameter: none is left from a run before.
  struct Unbind {
    sqlite3_stmt* st;
    ~Unbind() {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } unbind{st};
  BindAll(*s, binds, true);
  if (m_depth == 0) m_topRownum.assign(m_topRownum.size(), 0);
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } depth(m_depth);
  Result r;
  std::shared_ptr<const std::vector<Column>> columns = s->columns;
  bool first = true;
  for (;;) {
    const int rc = sqlite3_step(st);
    if (first) {
      first = false;
      if (ReadColumns(*s)) columns = s->columns;
    }
    const std::vector<Column>& cols = *columns;
    const int ncol = static_cast<int>(cols.size());
    if (rc == SQLITE_ROW) {
      std::vector<Variant> row;
      row.reserve(static_cast<std::size_t>(ncol));
      for (int i = 0; i < ncol; ++i) row.push_back(ReadValue(st, i, cols[static_cast<std::size_t>(i)].type));
      r.rows.push_back(std::move(row));
      continue;
    }
    if (rc == SQLITE_DONE) break;
    std::string msg = StepError();
    if (sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_FOREIGNKEY) msg = ForeignKeyError(st);
    sqlite3_reset(st);
    NoteAbandonedTx();
    throw OracleError(msg);
  }
  if (wantRows || !columns->empty()) r.columns = *columns;
  r.changes = (s->readonly || !columns->empty()) ? 0 : sqlite3_changes64(m_db);
  sqlite3_reset(st);
  return r;
}

// In a sandbox the session's transactions are savepoints of the one that holds all its work.

void Engine::Begin() {
  if (m_inTx) return;
  ExecRaw(m_sandbox ? "SAVEPOINT ORA__TX" : "BEGIN IMMEDIATE");
  m_inTx = true;
  ++m_txSerial;
}

void Engine::CommitTx() {
  if (!m_inTx) return;
  WriteFloors(true);
  try {
    ExecRaw(m_sandbox ? "RELEASE ORA__TX" : "COMMIT");
  } catch (const OracleError&) {
    if (sqlite3_extended_errcode(m_db) != SQLITE_CONSTRAINT_FOREIGNKEY) throw;
    // A deferred key still broken: the server rolls the transaction back.
    const std::string msg = DeferredKeyError();
    RollbackTx();
    throw OracleError(msg);
  }
  m_inTx = false;
  m_floors.clear();
}

void Engine::RollbackTx() {
  if (!m_inTx) return;
  m_inTx = false;
  ExecRaw(m_sandbox ? "ROLLBACK TO ORA__TX; RELEASE ORA__TX" : "ROLLBACK");
}

bool Engine::ResetSandbox() {
  // The engine ended the holding transaction (a full or failing database): start again.
  if (!m_sandbox || m_sandboxBroken || sqlite3_get_autocommit(m_db)) return false;
  ExecRaw("ROLLBACK");
  ExecRaw("BEGIN");
  sqlite3_exec(m_marks, "DELETE FROM ORA__SEQUENCE_MARKS", nullptr, nullptr, nullptr);
  m_inTx = false;
  ClearCache();
  ForgetTables();
  m_pendingError.clear();
  m_state.clear();
  m_enabledRoles.clear();
  m_currval.clear();
  m_floors.clear();
  m_reserved.clear();
  user = "TALVO";
  uid = 0;
  return true;
}

// ---- the public session -------------------------------------------------------

namespace {

/// A savepoint name goes into the statement text: an identifier only.
const std::string& savepointName(const std::string& name) {
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name)
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (!ok) throw OracleError("ORA-00911: invalid character in savepoint name");
  return name;
}

class SqliteSession final : public Session {
 public:
  explicit SqliteSession(const std::string& path, const std::string* image = nullptr, bool sandbox = false)
      : m_engine(path, image, sandbox) {
    m_engine.owner = this;
  }
  Engine& engine() { return m_engine; }

  std::unique_ptr<Cursor> Query(std::string_view sql, Binds& binds) override {
    return m_engine.Query(sql, binds, nullptr);
  }
  std::unique_ptr<Cursor> Query(std::string_view sql, Binds& binds, std::function<void()> reader) override {
    return m_engine.Query(sql, binds, std::move(reader));
  }
  std::int64_t Execute(std::string_view sql, Binds& binds) override {
    return m_engine.Run(sql, binds, false).changes;
  }
  void StartTransaction() override { m_engine.Begin(); }
  void Commit() override { m_engine.CommitTx(); }
  void Rollback() override { m_engine.RollbackTx(); }
  bool InTransaction() const override { return m_engine.InTx(); }
  void Savepoint(const std::string& name) override {
    m_engine.ExecRaw("SAVEPOINT " + savepointName(name));
  }
  void RollbackToSavepoint(const std::string& name) override {
    m_engine.ExecRaw("ROLLBACK TO " + savepointName(name));
  }
  void ReleaseSavepoint(const std::string& name) override {
    m_engine.ExecRaw("RELEASE " + savepointName(name));
  }
  std::uint64_t TransactionSerial() const override { return m_engine.TxSerial(); }
  const std::string& Path() const override { return m_engine.Path(); }
  void Register(const Routine& r) override { m_engine.Register(r); }
  Variant& State(const std::string& key) override { return m_engine.State(key); }
  void SetRolePassword(const std::string& role, const std::string& pw) override {
    m_engine.SetRolePassword(role, pw);
  }
  bool RoleEnabled(const std::string& role) const override { return m_engine.RoleEnabled(role); }
  void SetUser(const std::string& user, std::int64_t uid) override {
    m_engine.user = AnsiUpperCase(user);
    m_engine.uid = uid;
  }
  const std::string& User() const override { return m_engine.user; }
  void AttachLink(const std::string& link, const std::string& path) override { m_engine.AttachLink(link, path); }
  bool LinkAttached(const std::string& link) const override { return !m_engine.LinkSchema(UpperCase(link)).empty(); }
  std::string Snapshot() override { return m_engine.Serialize(); }
  std::string NativeText(std::string_view sql) override { return m_engine.NativeText(sql); }
  sqlite3* NativeHandle() override { return m_engine.db(); }

 private:
  Engine m_engine;
};

}  // namespace

std::unique_ptr<Session> Session::Open(const std::string& path) {
  return std::make_unique<SqliteSession>(path);
}

std::unique_ptr<Session> Session::OpenCopy(const std::string& image) {
  return std::make_unique<SqliteSession>(":memory:", &image, false);
}

std::unique_ptr<Session> OpenSandbox(const std::string& image) {
  return std::make_unique<SqliteSession>(":memory:", &image, true);
}

bool ResetSandbox(Session& s) {
  auto* q = dynamic_cast<SqliteSession*>(&s);
  return q && q->engine().ResetSandbox();
}

}  // namespace platform::oracle
