// Dispatch.cpp - from statement text to what runs it.
//
// Translates a statement once (cached by its exact text) and runs the
// result: native SQLite text, an anonymous block, SET ROLE, LOCK TABLE,
// COMMIT or ROLLBACK. Also the engine's catalog: schemas, mapped tables,
// sequences (table ORA__SEQUENCES of the file), routines and table functions.
#include "platform/oracle/Engine_p.h"

#include <sqlite3.h>

namespace platform::oracle {

namespace {

const char* const kSchemas[] = {"TALVO",     "TALVO_MAT", "TALVO_FIN", "TALVO_FIS",
                                "TALVO_NFE", "TALVO_VEN", "TALVO_PDV", "TALVO_GER",
                                "TALVO_RH",  "TALVO_PCP", "TALVO_PEC"};

std::string routineKey(const std::string& name) { return UpperCase(Trim(name)); }

}  // namespace

const Prepared& Engine::Prepare(std::string_view sql) {
  auto it = m_cache.find(std::string(sql));
  if (it != m_cache.end()) return it->second;
  Prepared p = Rewrite(sql, *this);
  if (m_cache.size() > 4096) m_cache.clear();
  return m_cache.emplace(std::string(sql), std::move(p)).first->second;
}

Result Engine::RunPrepared(const Prepared& p, Binds& binds, bool wantRows) {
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
    case StatementKind::Block:
      return RunBlock(p.text, binds);
    case StatementKind::Native:
      break;
  }
  if (p.ddl && m_inTx) CommitTx();  // DDL commits, as on the server
  const std::string created = p.createdTable;
  const bool ddl = p.ddl;
  const std::vector<std::string> into = p.intoBinds;
  Result r = RunNative(p.text, binds, wantRows || !into.empty(), &p.hints);
  if (!into.empty()) {
    for (std::size_t k = 0; k < into.size(); ++k)
      for (Bind& b : binds)
        if (SameText(b.name, into[k]))
          b.value = (!r.rows.empty() && k < r.rows[0].size()) ? r.rows[0][k] : Variant::Null();
    r.changes = static_cast<std::int64_t>(r.rows.size());
    r.rows.clear();
    r.columns.clear();
  }
  if (ddl) {
    // p may be gone once the caches are cleared.
    if (!created.empty()) ConversionTriggers(created);
    m_cache.clear();
    m_native.clear();
    m_tablesLoaded = false;
  }
  return r;
}

// ---- catalog ------------------------------------------------------------------

void Engine::EnsureCatalog() {
  ExecRaw(
      "CREATE TABLE IF NOT EXISTS ORA__SEQUENCES (NAME TEXT PRIMARY KEY, "
      "NEXT_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL DEFAULT 1)");
  ExecRaw("CREATE TEMP TABLE DUAL (DUMMY VARCHAR2(1))");
  ExecRaw("INSERT INTO temp.DUAL VALUES ('X')");
  ExecRaw(
      "CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT "
      "substr(m.name, 1, instr(m.name, '__') - 1) AS OWNER, "
      "substr(m.name, instr(m.name, '__') + 2) AS TABLE_NAME, "
      "upper(p.name) AS COLUMN_NAME, "
      "upper(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, instr(p.type, '(') - 1) "
      "ELSE p.type END) AS DATA_TYPE, "
      "CASE WHEN p.\"notnull\" THEN 'N' ELSE 'Y' END AS NULLABLE, "
      "p.cid + 1 AS COLUMN_ID "
      "FROM sqlite_master m, pragma_table_info(m.name) p "
      "WHERE m.type IN ('table', 'view') AND instr(m.name, '__') > 1");
  ExecRaw(
      "CREATE TEMP VIEW ALL_USERS AS SELECT ORA_USER() AS USERNAME, ORA_UID() AS USER_ID, "
      "NULL AS CREATED");
}

void Engine::LoadTables() const {
  m_tables.clear();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(m_db, "SELECT upper(name) FROM sqlite_master WHERE type IN ('table','view')",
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

bool Engine::IsTable(const std::string& mapped) const {
  if (!m_tablesLoaded) LoadTables();
  if (m_tables.count(mapped)) return true;
  // Another session may have created it since.
  LoadTables();
  return m_tables.count(mapped) > 0;
}

bool Engine::IsRoutine(const std::string& name) const { return FindRoutine(name) != nullptr; }

void Engine::Register(const Routine& r) {
  m_routines[routineKey(r.name)] = r;
  m_cache.clear();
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

std::int64_t Engine::NextVal(const std::string& name) {
  Binds b{{"N", Variant(UpperCase(name))}};
  Result r = RunNative(
      "UPDATE ORA__SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT_BY WHERE NAME = :N "
      "RETURNING NEXT_VALUE - INCREMENT_BY",
      b, true);
  if (r.rows.empty()) throw OracleError("ORA-02289: sequence does not exist: " + UpperCase(name));
  const std::int64_t v = r.rows[0][0].AsInt64();
  m_currval[UpperCase(name)] = v;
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
      if (SameText(b.name, p.passwordBind)) given = b.value.AsString();
  auto it = m_rolePasswords.find(UpperCase(p.role));
  if (it == m_rolePasswords.end())
    throw OracleError("ORA-01919: role '" + p.role + "' does not exist");
  // A role without a configured password cannot be enabled.
  if (it->second.empty() || it->second != given)
    throw OracleError("ORA-01979: missing or invalid password for role '" + p.role + "'");
  m_enabledRoles.insert(UpperCase(p.role));
}

// ---- text bound into number and date columns ------------------------------------

void Engine::ConversionTriggers(const std::string& table) {
  std::vector<std::pair<std::string, bool>> cols;  // name, is date
  {
    sqlite3_stmt* st = nullptr;
    const std::string q = "SELECT name, upper(type) FROM pragma_table_info('" + table + "')";
    if (sqlite3_prepare_v2(m_db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* tp = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const std::string type = tp ? tp : "";
      if (type.find("DATE") != std::string::npos || type.find("TIMESTAMP") != std::string::npos)
        cols.emplace_back(name, true);
      else if (type.rfind("NUMBER", 0) == 0 || type.find("INT") != std::string::npos ||
               type.find("NUMERIC") != std::string::npos || type.find("FLOAT") != std::string::npos)
        cols.emplace_back(name, false);
    }
    sqlite3_finalize(st);
  }
  if (cols.empty()) return;
  std::string when, set;
  for (const auto& [name, date] : cols) {
    when += (when.empty() ? "" : " OR ") + ("typeof(NEW.\"" + name + "\") = 'text'");
    set += (set.empty() ? "" : ", ") + ("\"" + name + "\" = " + (date ? "ORA_TODATE" : "ORA_TONUM") +
                                         "(\"" + name + "\")");
  }
  for (const char* ev : {"INSERT", "UPDATE"}) {
    ExecRaw("CREATE TRIGGER IF NOT EXISTS \"ORA__CONV_" + std::string(ev) + "_" + table +
            "\" AFTER " + ev + " ON \"" + table + "\" WHEN " + when + " BEGIN UPDATE \"" + table +
            "\" SET " + set + " WHERE rowid = NEW.rowid; END");
  }
}

}  // namespace platform::oracle
