// Dispatch.cpp - from statement text to what runs it.
//
// Translates a statement once (cached by its exact text) and runs the
// result: native SQLite text, an anonymous block, SET ROLE, LOCK TABLE,
// COMMIT or ROLLBACK. Also the engine's catalog: schemas, mapped tables,
// sequences (table ORA__SEQUENCES of the file), routines and table functions.
#include "platform/oracle/Engine_p.h"

#include <sqlite3.h>

#include <filesystem>

namespace platform::oracle {

namespace {

const char* const kSchemas[] = {"TALVO",     "TALVO_MAT", "TALVO_FIN", "TALVO_FIS",
                                "TALVO_NFE", "TALVO_VEN", "TALVO_PDV", "TALVO_GER",
                                "TALVO_RH",  "TALVO_PCP", "TALVO_PEC"};

std::string routineKey(const std::string& name) { return UpperCase(Trim(name)); }

}  // namespace

// The cache is found by the statement's text as the caller holds it: no copy.
// A caller keeps its text where it was from one run to the next: the entry
// found for that place is taken when the text there is still the same.
Engine::Entry& Engine::Prepare(std::string_view sql) {
  const auto at = reinterpret_cast<std::uintptr_t>(sql.data());
  Recent& r = m_recent[((at >> 4) ^ (at >> 12) ^ sql.size()) % m_recent.size()];
  if (r.data == sql.data() && r.key && *r.key == sql) return *r.entry;
  auto it = m_cache.find(sql);
  if (it == m_cache.end()) {
    Entry e{Rewrite(sql, *this), nullptr, nullptr};
    if (m_cache.size() > 4096) ClearCache();
    it = m_cache.emplace(std::string(sql), std::move(e)).first;
  }
  r = {sql.data(), &it->first, &it->second};
  return it->second;
}

void Engine::ClearCache() {
  m_cache.clear();
  m_recent.fill({});
}

std::shared_ptr<Engine::Stmt> Engine::StatementOf(Entry& e) {
  // Its columns are read again after the first step of each run, where the engine may prepare it anew.
  if (e.stmt && !e.stmt->busy) return e.stmt;
  auto s = PrepareNative(e.p.text, &e.p.hints);
  if (!e.stmt) e.stmt = s;
  return s;
}

Result Engine::RunPrepared(Entry& e, Binds& binds, bool wantRows) {
  const Prepared& p = e.p;
  switch (p.kind) {
    case StatementKind::Nothing:
      return {};
    case StatementKind::Commit:
      CommitTx();
      return {};
    case StatementKind::Rollback:
      RollbackTx();
      return {};
    case StatementKind::SetRole:
      SetRole(p, binds);
      return {};
    case StatementKind::LockTable: {
      // The table must exist; the writer lock of the transaction is the exclusive lock.
      Binds none;
      RunNative(p.text, none, false);
      Begin();
      return {};
    }
    case StatementKind::Block: {
      if (!e.block) e.block = std::make_shared<const std::vector<Token>>(Tokenize(p.text));
      // held here: the block's statements may clear the cache, and the entry with it
      const std::shared_ptr<const std::vector<Token>> toks = e.block;
      return RunBlock(*toks, binds);
    }
    case StatementKind::Native:
      break;
  }
  // The common statement reads nothing of the entry once it has run: what it
  // runs (a routine's statements, DDL) may clear the caches and the entry with them.
  if (!p.ddl && p.intoBinds.empty() && p.alteredTable.empty()) return RunStmt(StatementOf(e), binds, wantRows);
  if (p.ddl && m_inTx) CommitTx();  // DDL commits, as on the server
  // p may be gone once the statement has run: what is needed after it is copied.
  const std::string created = p.createdTable;
  const std::string dropped = p.droppedTable;
  const std::string sequence = p.sequence;
  const bool ddl = p.ddl;
  const std::vector<std::string> into = p.intoBinds;
  if (p.temporary && IsTable(created))
    throw OracleError("ORA-00955: name is already used by an existing object: " + DemapName(created));
  const std::string definition = p.temporary ? p.text : std::string();
  const std::string altered = p.alteredTable;
  const auto run = [&] { return RunStmt(StatementOf(e), binds, wantRows || !into.empty()); };
  Result r;
  if (altered.empty()) {
    r = run();
  } else {
    // The conversion triggers name the columns: made again for the table as it is now.
    DropConversionTriggers(altered);
    try {
      r = run();
    } catch (...) {
      ConversionTriggers(altered);
      throw;
    }
    ConversionTriggers(altered);
  }
  if (!into.empty()) {
    for (std::size_t k = 0; k < into.size(); ++k)
      for (Bind& b : binds)
        if (SameText(b.name, into[k]))
          b.SetValue((!r.rows.empty() && k < r.rows[0].size()) ? r.rows[0][k] : Variant::Null());
    r.changes = static_cast<std::int64_t>(r.rows.size());
    r.rows.clear();
    r.columns.clear();
  }
  if (ddl) {
    if (!definition.empty()) DefineTemporaryTable(created, definition);
    if (!dropped.empty()) ForgetTemporaryTable(dropped);
    if (!created.empty()) ConversionTriggers(created);
    if (!sequence.empty()) ForgetMark(sequence);  // a new sequence starts where it says
    ClearCache();
    m_native.clear();
    ForgetTables();
  }
  return r;
}

// ---- catalog ------------------------------------------------------------------

// A global temporary table is defined in the file (ORA__TEMP_TABLES: its
// mapped name and the SQLite text that makes it) and made, empty, as a TEMP
// table of every connection: each session sees its own rows only, and they
// go with the connection. A TEMP table hides a table of the same name in the
// file.

void Engine::EnsureCatalog() {
  {
    Binds none;
    m_hadSequences = !RunNative("SELECT 1 FROM main.sqlite_master WHERE name = 'ORA__SEQUENCES'", none, true)
                          .rows.empty();
  }
  ExecRaw(
      "CREATE TABLE IF NOT EXISTS ORA__SEQUENCES (NAME TEXT PRIMARY KEY, "
      "NEXT_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL DEFAULT 1)");
  ExecRaw("CREATE TABLE IF NOT EXISTS ORA__TEMP_TABLES (NAME TEXT PRIMARY KEY, DEFINITION TEXT NOT NULL)");
  ExecRaw("CREATE TEMP TABLE DUAL (DUMMY VARCHAR2(1))");
  ExecRaw("INSERT INTO temp.DUAL VALUES ('X')");
  // Tables of the file and of the connection, under their Oracle owner and name.
  const char* tables =
      "(SELECT name, type FROM main.sqlite_master UNION ALL "
      "SELECT name, type FROM temp.sqlite_master) m ";
  ExecRaw(std::string("CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT "
                      "substr(m.name, 1, instr(m.name, '__') - 1) AS OWNER, "
                      "substr(m.name, instr(m.name, '__') + 2) AS TABLE_NAME, "
                      "upper(p.name) AS COLUMN_NAME, "
                      "upper(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, instr(p.type, '(') - 1) "
                      "ELSE p.type END) AS DATA_TYPE, "
                      "CASE WHEN p.\"notnull\" THEN 'N' ELSE 'Y' END AS NULLABLE, "
                      "p.cid + 1 AS COLUMN_ID "
                      "FROM ") +
          tables + ", pragma_table_info(m.name) p " +
          "WHERE m.type IN ('table', 'view') AND instr(m.name, '__') > 1");
  ExecRaw(std::string("CREATE TEMP VIEW ALL_TABLES AS SELECT "
                      "substr(m.name, 1, instr(m.name, '__') - 1) AS OWNER, "
                      "substr(m.name, instr(m.name, '__') + 2) AS TABLE_NAME, "
                      "CASE WHEN m.name IN (SELECT NAME FROM main.ORA__TEMP_TABLES) "
                      "THEN 'Y' ELSE 'N' END AS TEMPORARY FROM ") +
          tables + "WHERE m.type = 'table' AND instr(m.name, '__') > 1 AND m.name NOT LIKE 'ORA\\_\\_%' ESCAPE '\\'");
  ExecRaw(
      "CREATE TEMP VIEW ALL_USERS AS SELECT ORA_USER() AS USERNAME, ORA_UID() AS USER_ID, "
      "NULL AS CREATED");
  MakeTemporaryTables();
}

void Engine::MakeTemporaryTables() {
  std::vector<std::pair<std::string, std::string>> defs;
  {
    Binds none;
    Result r = RunNative("SELECT NAME, DEFINITION FROM main.ORA__TEMP_TABLES ORDER BY rowid", none, true);
    for (const auto& row : r.rows) defs.emplace_back(row[0].AsString(), row[1].AsString());
  }
  for (const auto& [name, definition] : defs) {
    Binds b{{"N", Variant(name)}};
    if (!RunNative("SELECT 1 FROM temp.sqlite_master WHERE name = :N", b, true).rows.empty()) continue;
    ExecRaw(definition);
    ConversionTriggers(name);
  }
  ForgetTables();
}

void Engine::DefineTemporaryTable(const std::string& mapped, const std::string& definition) {
  Binds b{{"N", Variant(mapped)}, {"D", Variant(definition)}};
  RunNative("INSERT OR REPLACE INTO main.ORA__TEMP_TABLES (NAME, DEFINITION) VALUES (:N, :D)", b, false);
  ForgetTables();
}

void Engine::ForgetTemporaryTable(const std::string& mapped) {
  Binds b{{"N", Variant(mapped)}};
  RunNative("DELETE FROM main.ORA__TEMP_TABLES WHERE NAME = :N", b, false);
  ForgetTables();
}

void Engine::LoadTables() const {
  m_tables.clear();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db,
                         "SELECT upper(name) FROM main.sqlite_master WHERE type IN ('table','view') "
                         "UNION SELECT upper(name) FROM temp.sqlite_master WHERE type IN ('table','view')",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      m_tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  m_tablesLoaded = true;
}

bool Engine::IsSchema(const std::string& name) const {
  for (const char* s : kSchemas)
    if (name == s) return true;
  if (name.rfind("TALVO", 0) == 0) return true;
  if (!m_tablesLoaded) LoadTables();
  const std::string prefix = name + "__";
  auto it = m_tables.lower_bound(prefix);
  return it != m_tables.end() && it->rfind(prefix, 0) == 0;
}

std::int64_t Engine::ReadKey(std::size_t i) {
  static const char* const kPragmas[] = {"PRAGMA main.data_version", "PRAGMA main.schema_version",
                                         "PRAGMA temp.schema_version"};
  sqlite3_stmt*& st = m_schemaKey[i];
  if (!st && sqlite3_prepare_v3(m_db, kPragmas[i], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  // Unread, the value differs from any kept one.
  const std::int64_t v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : --m_watchFailures;
  if (st) sqlite3_reset(st);
  return v;
}

std::array<std::int64_t, 3> Engine::SchemaKey() { return {ReadKey(0), ReadKey(1), ReadKey(2)}; }

bool Engine::IsTable(const std::string& mapped) {
  if (!m_tablesLoaded) LoadTables();
  if (m_tables.count(mapped)) return true;
  // A name found absent stays so until another session commits or a schema
  // changes (a routine's name is asked for at each call of it).
  const std::array<std::int64_t, 3> key = SchemaKey();
  if (key != m_absentKey) {
    m_absent.clear();
    m_absentKey = key;
  } else if (m_absent.count(mapped)) {
    return false;
  }
  // Another session may have created it since, or defined a temporary table.
  LoadTables();
  if (m_tables.count(mapped)) return true;
  Binds b{{"N", Variant(mapped)}};
  if (RunNative("SELECT 1 FROM main.ORA__TEMP_TABLES WHERE NAME = :N", b, true).rows.empty()) {
    m_absent.insert(mapped);
    return false;
  }
  MakeTemporaryTables();
  LoadTables();
  return m_tables.count(mapped) > 0;
}

bool Engine::IsRoutine(const std::string& name) const { return FindRoutine(name) != nullptr; }

void Engine::Register(const Routine& r) {
  m_routines[routineKey(r.name)] = r;
  ClearCache();
}

const Routine* Engine::FindRoutine(const std::string& name) const {
  auto it = m_routines.find(routineKey(name));
  return it == m_routines.end() ? nullptr : &it->second;
}

std::string Engine::Demap(const std::string& msg) const {
  // "no such table: TALVO_MAT__NOTA_ENTRADA" names TALVO_MAT.NOTA_ENTRADA.
  std::string out;
  const auto toks = Tokenize(msg);
  for (const Token& t : toks) {
    if (t.kind == TokenKind::Word && t.text.find("__") != std::string::npos &&
        t.text.rfind("ORA__", 0) != 0)
      out += DemapName(t.text);
    else
      out += t.text;
  }
  return out;
}

// ---- sequences ------------------------------------------------------------------
//
// ORA__SEQUENCES in the database file defines each sequence and keeps a
// floor above every number handed out. The number itself is decided on a
// second, autocommit connection to a file of its own ("<file>-seq", or a
// private memory database): its mark is committed at once, so no rollback,
// failed block or crash of the taking session brings a number back, and
// every session of the file sees it. A number is the larger of the mark and
// the floor (the smaller for a falling sequence): a stale marks file only
// leaves gaps. CREATE and DROP reset the mark.
//
// A mark write may reserve a block of numbers, handed out from memory after
// it: one session taking numbers alone doubles its block at each write (up
// to kMaxBlock), so a long run of numbers costs few writes; when another
// session took numbers since (the mark moved past the block), it is back to
// one number per write. A block is given up when another connection has
// committed to the file since it was reserved (it may have dropped or made
// the sequence again): numbers of a block lost so, or by a crash, are gaps,
// never given again.
//
// The floor of a number is written in the transaction that takes it (once
// per sequence, just before its COMMIT). Taken outside one, it waits, with
// the floors of numbers taken in a transaction that was rolled back, until
// this session next writes: before any autocommit write and in every COMMIT;
// a number taken inside a running write has its floor written at once, in
// that write (when another session holds the file's write lock, it waits
// for the next write too). So the floor is in the file before any row this session
// commits can hold the number, and a lost marks file gives back no number
// that committed work took.
//
// The marks file of a database that had sequences before must be there: a
// missing or unreadable one is an error saying how to recover (restore it
// with the database, or make it empty to go on from the floors).

namespace {

constexpr const char* kFloor =
    "UPDATE ORA__SEQUENCES SET NEXT_VALUE = CASE WHEN INCREMENT_BY >= 0 THEN "
    "max(NEXT_VALUE, :V) ELSE min(NEXT_VALUE, :V) END WHERE NAME = :N";

bool busy(const OracleError& e) { return std::string_view(e.what()).rfind("ORA-00054", 0) == 0; }

constexpr std::int64_t kMaxBlock = 64;

}  // namespace

[[noreturn]] void Engine::MarksError(const std::string& what) const {
  const std::string engine = m_marks ? sqlite3_errmsg(m_marks) : "out of memory";
  std::string msg = "ORA-20000: " + what + " " + m_marksPath + ": " + engine;
  if (m_marksPath != ":memory:")
    msg += ". Restore it from the same backup as " + m_path +
           " (the two files go together); if it is lost for good, replace it with an empty file "
           "and the numbers go on from those kept in the database";
  throw OracleError(msg);
}

void Engine::OpenSequenceMarks() {
  const bool memory = m_path.empty() || m_path == ":memory:";
  m_marksPath = memory ? std::string(":memory:") : m_path + "-seq";
  if (!memory && m_hadSequences) {
    std::error_code ec;
    if (!std::filesystem::exists(m_marksPath, ec))
      throw OracleError("ORA-20000: the sequence marks file " + m_marksPath + " of " + m_path +
                        " is missing. Restore it from the same backup as the database (the two "
                        "files go together); if it is lost for good, create it as an empty file "
                        "and the numbers go on from those kept in the database");
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(m_marksPath.c_str(), &m_marks, flags, nullptr) != SQLITE_OK)
    MarksError("cannot open the sequence marks file");
  sqlite3_busy_timeout(m_marks, 10000);
  const char* setup = memory ? "" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  const std::string sql = std::string(setup) +
                          "CREATE TABLE IF NOT EXISTS ORA__SEQUENCE_MARKS (NAME TEXT PRIMARY KEY, "
                          "NEXT_VALUE INTEGER NOT NULL)";
  if (sqlite3_exec(m_marks, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    MarksError("cannot read the sequence marks file");
  const char* take =
      "INSERT INTO ORA__SEQUENCE_MARKS (NAME, NEXT_VALUE) VALUES (?1, ?2 + ?3) "
      "ON CONFLICT (NAME) DO UPDATE SET NEXT_VALUE = "
      "(CASE WHEN ?3 >= 0 THEN max(NEXT_VALUE, ?2) ELSE min(NEXT_VALUE, ?2) END) + ?3 "
      "RETURNING NEXT_VALUE - ?3";
  if (sqlite3_prepare_v3(m_marks, take, -1, SQLITE_PREPARE_PERSISTENT, &m_takeMark, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v3(m_marks, "DELETE FROM ORA__SEQUENCE_MARKS WHERE NAME = ?1", -1,
                         SQLITE_PREPARE_PERSISTENT, &m_forgetMark, nullptr) != SQLITE_OK)
    MarksError("cannot read the sequence marks file");
}

std::int64_t Engine::TakeMark(const std::string& name, std::int64_t floor, std::int64_t step,
                              std::int64_t count) {
  sqlite3_stmt* st = m_takeMark;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, floor);
  sqlite3_bind_int64(st, 3, step * count);
  std::int64_t v = 0;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    v = sqlite3_column_int64(st, 0);
    rc = sqlite3_step(st);
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) MarksError("sequence " + name + ": cannot write the sequence marks file");
  return v;
}

void Engine::ForgetMark(const std::string& name) {
  sqlite3_stmt* st = m_forgetMark;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) MarksError("sequence " + name + ": cannot write the sequence marks file");
  m_floors.erase(name);
  m_reserved.erase(name);
}

bool Engine::WriteFloors(bool wait) {
  if (m_floors.empty() || m_writingFloors) return true;
  m_writingFloors = true;
  if (!wait) sqlite3_busy_timeout(m_db, 0);
  struct Restore {
    Engine& e;
    bool wait;
    ~Restore() {
      e.m_writingFloors = false;
      if (!wait) sqlite3_busy_timeout(e.m_db, 10000);
    }
  } restore{*this, wait};
  for (auto it = m_floors.begin(); it != m_floors.end();) {
    Binds f{{"N", Variant(it->first)}, {"V", Variant(it->second)}};
    try {
      RunNative(kFloor, f, false);
    } catch (const OracleError& e) {
      if (!wait && busy(e)) return false;
      throw;
    }
    // Outside a transaction the floor is committed with the statement; inside
    // one (a savepoint's too), with the COMMIT.
    it = m_inTx || !sqlite3_get_autocommit(m_db) ? std::next(it) : m_floors.erase(it);
  }
  return true;
}

std::int64_t Engine::NextVal(const std::string& name) {
  const std::string key = UpperCase(name);
  Reserved& r = m_reserved[key];
  // Read before the definition: a commit after it makes the next look take a new block.
  const std::int64_t version = ReadKey(0);
  if (r.next != r.limit && version == r.version) return HandOut(key, r);
  Binds b{{"N", Variant(key)}};
  Result def = RunNative("SELECT NEXT_VALUE, INCREMENT_BY FROM ORA__SEQUENCES WHERE NAME = :N", b, true);
  if (def.rows.empty()) {
    m_reserved.erase(key);
    throw OracleError("ORA-02289: sequence does not exist: " + key);
  }
  const std::int64_t step = def.rows[0][1].AsInt64();
  // Alone since the last block: a larger one; else one number.
  const bool alone = r.limit != 0 && r.version == version && r.step == step;
  std::int64_t count = alone ? std::min(r.block * 2, kMaxBlock) : 1;
  if (step > INT64_MAX / kMaxBlock || step < -(INT64_MAX / kMaxBlock)) count = 1;
  const std::int64_t v = TakeMark(key, def.rows[0][0].AsInt64(), step, count);
  // Another session moved the mark since: the next block is small again.
  r = Reserved{v, v + step * count, step, v == r.limit ? count : 1, version};
  return HandOut(key, r);
}

std::int64_t Engine::HandOut(const std::string& key, Reserved& r) {
  const std::int64_t v = r.next;
  const std::int64_t step = r.step;
  r.next += step;
  auto [it, fresh] = m_floors.emplace(key, v + step);
  if (!fresh) it->second = step >= 0 ? std::max(it->second, v + step) : std::min(it->second, v + step);
  // In an open transaction the floors go in once, at its COMMIT. Outside one they
  // wait for this session's next write, which writes them first (RunStmt), or
  // its next COMMIT; unless the connection is writing (the number taken by an
  // INSERT or UPDATE, a trigger of one, a routine it calls), whose own rows
  // may hold the number: then at once, in that write's transaction.
  if (!m_inTx && sqlite3_txn_state(m_db, nullptr) == SQLITE_TXN_WRITE) WriteFloors(false);
  m_currval[key] = v;
  return v;
}

std::int64_t Engine::CurrVal(const std::string& name) {
  auto it = m_currval.find(UpperCase(name));
  if (it == m_currval.end())
    throw OracleError("ORA-08002: sequence " + UpperCase(name) +
                      ".CURRVAL is not yet defined in this session");
  return it->second;
}

// ---- roles ----------------------------------------------------------------------

void Engine::SetRole(const Prepared& p, const Binds& binds) {
  std::string given = p.password;
  if (!p.passwordBind.empty())
    for (const Bind& b : binds)
      if (SameText(b.name, p.passwordBind)) given = b.Value().AsString();
  EnableRole(p.role, given);
}

void Engine::EnableRole(const std::string& role, const std::string& password) {
  auto it = m_rolePasswords.find(UpperCase(role));
  if (it == m_rolePasswords.end())
    throw OracleError("ORA-01919: role '" + role + "' does not exist");
  // A role without a configured password cannot be enabled.
  if (it->second.empty() || it->second != password)
    throw OracleError("ORA-01979: missing or invalid password for role '" + role + "'");
  m_enabledRoles.insert(UpperCase(role));
}

void Engine::RegisterSystemPackages() {
  // DBMS_SESSION.SET_ROLE('ROLE [IDENTIFIED BY password]'): SET ROLE with the
  // command as a value, so a password bound into it never becomes statement text.
  Routine setRole;
  setRole.name = "DBMS_SESSION.SET_ROLE";
  setRole.body = [this](Session&, Args& a) {
    std::string cmd = a.empty() || a[0].IsClear() ? std::string() : a[0].AsString();
    if (!a.empty()) a[0] = Variant();
    std::vector<Token> sig;
    for (Token& t : Tokenize(cmd))
      if (!t.Trivia()) sig.push_back(std::move(t));
    auto bare = [](const Token& t) {
      return t.kind == TokenKind::Quoted ? t.text.substr(1, t.text.size() - 2)
                                         : (t.kind == TokenKind::Word ? t.upper : t.text);
    };
    if (sig.empty() || (sig[0].kind != TokenKind::Word && sig[0].kind != TokenKind::Quoted))
      throw OracleError("ORA-01919: role does not exist");
    const std::string role = bare(sig[0]);
    std::string password;
    if (sig.size() > 1) {
      const bool identified = sig.size() == 4 && sig[1].Is("IDENTIFIED") && sig[2].Is("BY") &&
                              (sig[3].kind == TokenKind::Word || sig[3].kind == TokenKind::Quoted ||
                               sig[3].kind == TokenKind::Number);
      // The command may hold a password: the message never shows it.
      if (!identified)
        throw OracleError("ORA-01979: missing or invalid password for role '" + role + "'");
      password = sig[3].kind == TokenKind::Quoted ? bare(sig[3]) : sig[3].text;
    }
    EnableRole(role, password);
    return Variant();
  };
  Register(setRole);
}

// ---- text bound into number and date columns ------------------------------------

namespace {

/// An identifier in double quotes, any quote inside doubled.
std::string quoted(const std::string& name) { return "\"" + StringReplace(name, "\"", "\"\"", ReplaceFlags::ReplaceAll) + "\""; }

}  // namespace

void Engine::DropConversionTriggers(const std::string& table) {
  for (const char* ev : {"INSERT", "UPDATE"})
    ExecRaw("DROP TRIGGER IF EXISTS " + quoted("ORA__CONV_" + std::string(ev) + "_" + table));
}

void Engine::ConversionTriggers(const std::string& table) {
  std::vector<std::pair<std::string, bool>> cols;  // name, is date
  {
    Binds b{{"T", Variant(table)}};
    const Result r = RunNative("SELECT name, upper(type) FROM pragma_table_info(:T)", b, true);
    for (const auto& row : r.rows) {
      const std::string type = row[1].AsString();
      if (type.find("DATE") != std::string::npos || type.find("TIMESTAMP") != std::string::npos)
        cols.emplace_back(row[0].AsString(), true);
      else if (type.rfind("NUMBER", 0) == 0 || type.find("INT") != std::string::npos ||
               type.find("NUMERIC") != std::string::npos || type.find("FLOAT") != std::string::npos)
        cols.emplace_back(row[0].AsString(), false);
    }
  }
  if (cols.empty()) return;
  std::string when, set;
  for (const auto& [name, date] : cols) {
    when += (when.empty() ? "" : " OR ") + ("typeof(NEW." + quoted(name) + ") = 'text'");
    set += (set.empty() ? "" : ", ") +
           (quoted(name) + " = " + (date ? "ORA_TODATE" : "ORA_TONUM") + "(" + quoted(name) + ")");
  }
  for (const char* ev : {"INSERT", "UPDATE"}) {
    ExecRaw("CREATE TRIGGER IF NOT EXISTS " + quoted("ORA__CONV_" + std::string(ev) + "_" + table) + " AFTER " +
            ev + " ON " + quoted(table) + " WHEN " + when + " BEGIN UPDATE " + quoted(table) + " SET " + set +
            " WHERE rowid = NEW.rowid; END");
  }
}

}  // namespace platform::oracle
