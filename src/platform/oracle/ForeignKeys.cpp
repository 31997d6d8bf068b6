// ForeignKeys.cpp - what a broken foreign key says, and keys added to a
// table of an earlier file (ForeignKeys.h).
//
// SQLite says only "FOREIGN KEY constraint failed". To name the key the
// failed statement runs once more inside a savepoint with the keys deferred,
// PRAGMA foreign_key_check lists the rows it left broken that were not
// broken before, and the savepoint is rolled back: the statement's effect
// is gone again whatever it was. A deferred key broken at the commit is
// read off the open transaction before it is rolled back.
//
// Keys reach a table of an earlier file through its stored definition
// (PRAGMA writable_schema): a key changes no row and no index, so only the
// text changes, with the schema's version, in one transaction. A key whose
// parent in that file has no primary key or unique index on the parent
// columns is left out: SQLite would refuse every write of the child.
#include "platform/oracle/ForeignKeys.h"

#include "platform/oracle/Engine_p.h"
#include "platform/oracle/Lexer.h"

#include <sqlite3.h>

#include <set>
#include <tuple>
#include <utility>

namespace platform::oracle {

namespace {

using Tokens = std::vector<Token>;

Tokens significant(std::string_view text) {
  Tokens out;
  for (auto& t : Tokenize(text))
    if (!t.Trivia()) out.push_back(std::move(t));
  return out;
}

/// Runs SQLite text, each row's columns as text; errors are left to the caller's check of the result.
bool rows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>* out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (!out) continue;
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const auto* t = sqlite3_column_text(st, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    out->push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

/// A name as an SQL string literal, for the table-valued pragmas.
std::string literal(const std::string& name) {
  std::string r = "'";
  for (char c : name) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

std::string quoted(const std::string& name) {
  std::string r = "\"";
  for (char c : name) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

/// The stored CREATE text of a table; "" when there is none.
std::string storedSql(sqlite3* db, const std::string& table) {
  sqlite3_stmt* st = nullptr;
  std::string sql;
  if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", -1, &st,
                         nullptr) != SQLITE_OK)
    return sql;
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return sql;
}

/// One key of a table: its columns ("A,B") and its parent table as stored.
struct Chave {
  std::string colunas, pai;
  bool operator<(const Chave& o) const { return std::tie(colunas, pai) < std::tie(o.colunas, o.pai); }
};

/// The keys the file knows of a table, by PRAGMA foreign_key_list id.
std::map<int, Chave> storedKeys(sqlite3* db, const std::string& table) {
  std::vector<std::vector<std::string>> r;
  rows(db, "SELECT id, \"table\", \"from\" FROM pragma_foreign_key_list(" + literal(table) + ") ORDER BY id, seq", &r);
  std::map<int, Chave> keys;
  for (const auto& row : r) {
    Chave& k = keys[std::stoi(row[0])];
    k.pai = UpperCase(row[1]);
    k.colunas += (k.colunas.empty() ? "" : ",") + UpperCase(row[2]);
  }
  return keys;
}

/// The words of a parenthesised list starting at t[i] ("(" expected), joined by ","; i is left past ")".
std::string nameList(const Tokens& t, std::size_t& i) {
  std::string r;
  if (i >= t.size() || !t[i].IsOp("(")) return r;
  for (++i; i < t.size() && !t[i].IsOp(")"); ++i)
    if (!t[i].IsOp(",")) r += (r.empty() ? "" : ",") + UpperCase(t[i].text);
  if (i < t.size()) ++i;
  return r;
}

/// The key's name from the table's stored text ("CONSTRAINT name FOREIGN KEY (columns)"); "" when unnamed.
std::string keyName(const std::string& sql, const std::string& colunas) {
  const Tokens t = significant(sql);
  for (std::size_t i = 0; i + 3 < t.size(); ++i) {
    if (!t[i].Is("CONSTRAINT") || !t[i + 2].Is("FOREIGN") || !t[i + 3].Is("KEY")) continue;
    std::size_t j = i + 4;
    if (nameList(t, j) == colunas) return t[i + 1].upper;
  }
  return "";
}

/// True when the file's parent has a primary key or unique index of exactly those columns ("A,B"), or is not
/// there yet (the schema makes it with its key): a key on any other columns could not be checked at all.
bool parentKeyHolds(sqlite3* db, const std::string& parent, const std::string& colunas) {
  const std::string pai = literal(parent);
  std::vector<std::vector<std::string>> r;
  rows(db, "SELECT upper(name) FROM pragma_table_info(" + pai + ") WHERE pk > 0 ORDER BY pk", &r);
  std::vector<std::vector<std::string>> existe;
  rows(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND upper(name) = upper(" + pai + ")", &existe);
  if (existe.empty()) return true;
  auto junta = [](const std::vector<std::vector<std::string>>& linhas) {
    std::string j;
    for (const auto& l : linhas) j += (j.empty() ? "" : ",") + l[0];
    return j;
  };
  if (junta(r) == colunas) return true;
  std::vector<std::vector<std::string>> indices;
  rows(db, "SELECT name FROM pragma_index_list(" + pai + ") WHERE \"unique\" = 1", &indices);
  for (const auto& i : indices) {
    std::vector<std::vector<std::string>> cols;
    rows(db, "SELECT upper(name) FROM pragma_index_info(" + literal(i[0]) + ") ORDER BY seqno", &cols);
    if (junta(cols) == colunas) return true;
  }
  return false;
}

/// "OWNER.NAME" of key id of a child table, or "OWNER.TABLE (COLUMNS)" for a key without a name.
std::string keyOf(sqlite3* db, const std::string& child, const std::string& id) {
  const auto keys = storedKeys(db, child);
  const auto it = keys.find(std::stoi(id));
  const std::string colunas = it == keys.end() ? "" : it->second.colunas;
  const std::string dono = DemapName(child);
  const std::string proprio = keyName(storedSql(db, child), colunas);
  return proprio.empty() ? dono + " (" + colunas + ")" : dono.substr(0, dono.find('.')) + "." + proprio;
}

/// The engine's own statements for the time of a message: a sandbox lets them through.
struct Confiado {
  bool& trusted;
  const bool antes;
  explicit Confiado(bool& t) : trusted(t), antes(std::exchange(t, true)) {}
  ~Confiado() { trusted = antes; }
};

}  // namespace

std::string Engine::DeferredKeyError() {
  const Confiado confiado(m_trusted);
  std::vector<std::vector<std::string>> r;
  rows(m_db, "PRAGMA foreign_key_check", &r);
  const std::string nome = r.empty() ? "" : " (" + keyOf(m_db, r[0][0], r[0][3]) + ")";
  return "ORA-02091: transaction rolled back\nORA-02291: integrity constraint" + nome +
         " violated - parent key not found";
}

std::string Engine::ForeignKeyError(sqlite3_stmt* st) {
  const Tokens t = significant(sqlite3_sql(st) ? sqlite3_sql(st) : "");
  const std::string verb = t.empty() ? "" : t[0].upper;
  std::string target;
  for (std::size_t i = 0; i + 1 < t.size() && target.empty(); ++i)
    if ((verb == "UPDATE" && i == 0) || (verb == "DELETE" && t[i].Is("FROM")) ||
        (verb == "INSERT" && t[i].Is("INTO")))
      target = t[i + 1].kind == TokenKind::Quoted ? t[i + 1].text.substr(1, t[i + 1].text.size() - 2)
                                                  : t[i + 1].upper;
  // The statement once more with the keys deferred: what it would leave broken.
  using Quebra = std::tuple<std::string, std::string, std::string>;  // table, rowid, key id
  auto quebras = [&] {
    std::vector<std::vector<std::string>> r;
    rows(m_db, "PRAGMA foreign_key_check", &r);
    std::set<Quebra> s;
    for (const auto& row : r) s.emplace(row[0], row[1], row[3]);
    return s;
  };
  const Confiado confiado(m_trusted);
  auto raw = [&](const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); };
  std::string child, key;
  raw("SAVEPOINT ORA__FK");
  raw("PRAGMA defer_foreign_keys = ON");
  const std::set<Quebra> antes = quebras();
  sqlite3_reset(st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  sqlite3_reset(st);
  if (rc == SQLITE_DONE)
    for (const Quebra& q : quebras())
      if (!antes.count(q)) {
        child = std::get<0>(q);
        key = std::get<2>(q);
        break;
      }
  raw("PRAGMA defer_foreign_keys = OFF");
  raw("ROLLBACK TO ORA__FK");
  raw("RELEASE ORA__FK");
  TakePendingError();
  // A row pointing at a missing parent is the statement's own when it wrote that table.
  const bool semPai = child.empty() ? verb != "DELETE" : verb != "DELETE" && UpperCase(child) == UpperCase(target);
  const std::string nome = child.empty() ? "" : keyOf(m_db, child, key);
  const std::string restricao = nome.empty() ? "integrity constraint" : "integrity constraint (" + nome + ")";
  return semPai ? "ORA-02291: " + restricao + " violated - parent key not found"
                : "ORA-02292: " + restricao + " violated - child record found";
}

namespace {

/// The stored text of table with the keys of the CREATE tokens t it lacks; "" when it lacks none or is not there.
std::string withMissingKeys(sqlite3* db, const Tokens& t, const std::string& tabela) {
  const std::string sql = storedSql(db, tabela);
  if (sql.empty()) return "";
  std::set<Chave> conhecidas;
  for (const auto& [id, k] : storedKeys(db, tabela)) conhecidas.insert(k);
  // Each element of the list at depth 1 that is a foreign key, in SQLite's words.
  std::vector<std::string> novas;
  int nivel = 0;
  std::size_t inicio = 0;
  for (std::size_t i = 5; i < t.size(); ++i) {
    const bool abre = t[i].IsOp("("), fecha = t[i].IsOp(")");
    if (abre && ++nivel == 1) {
      inicio = i + 1;
      continue;
    }
    if (!(fecha && nivel == 1) && !(t[i].IsOp(",") && nivel == 1)) {
      if (fecha) --nivel;
      continue;
    }
    std::size_t j = inicio;
    if (j + 1 < i && t[j].Is("CONSTRAINT")) j += 2;
    if (j + 1 < i && t[j].Is("FOREIGN") && t[j + 1].Is("KEY")) {
      std::size_t k = j + 2;
      Chave c;
      c.colunas = nameList(t, k);
      std::string texto;
      std::string chavePai;
      for (std::size_t m = inicio; m < i; ++m) {
        if (t[m].Is("REFERENCES") && m + 3 < i && t[m + 2].IsOp(".")) {
          c.pai = MapName(t[m + 1].text, t[m + 3].text);
          texto += " REFERENCES " + quoted(c.pai);
          std::size_t n = m + 4;
          chavePai = nameList(t, n);
          m += 3;
          continue;
        }
        texto += (texto.empty() || t[m].IsOp(")") || t[m].IsOp(",") || t[m - 1].IsOp("(") ? "" : " ") + t[m].text;
      }
      if (!conhecidas.count(c) && parentKeyHolds(db, c.pai, chavePai.empty() ? c.colunas : chavePai))
        novas.push_back(texto);
    }
    inicio = i + 1;
    if (fecha) break;
  }
  const auto fim = sql.rfind(')');
  if (novas.empty() || fim == std::string::npos) return "";
  std::string nova = sql.substr(0, fim);
  for (const std::string& n : novas) nova += ",\n  " + n;
  return nova + sql.substr(fim);
}

}  // namespace

bool AddForeignKeys(Session& s, std::string_view createTable) {
  const Tokens t = significant(createTable);
  if (t.size() < 6 || !t[0].Is("CREATE") || !t[1].Is("TABLE") || !t[3].IsOp(".")) return false;
  sqlite3* db = s.NativeHandle();
  const std::string tabela = MapName(t[2].text, t[4].text);
  // Looked at without a lock first: an up-to-date file is only read.
  if (withMissingKeys(db, t, tabela).empty()) return false;
  // Only the stored text changes: keys add nothing to a row or an index.
  const bool propria = sqlite3_get_autocommit(db) != 0;
  auto falha = [&](const std::string& msg) {
    sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, propria ? "ROLLBACK" : "ROLLBACK TO ORA__FK_DDL; RELEASE ORA__FK_DDL", nullptr, nullptr, nullptr);
    throw OracleError("ORA-20000: " + msg + " (keys of " + DemapName(tabela) + ")");
  };
  auto exec = [&](const std::string& q) {
    char* err = nullptr;
    if (sqlite3_exec(db, q.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return;
    const std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    falha(msg);
  };
  exec(propria ? "BEGIN IMMEDIATE" : "SAVEPOINT ORA__FK_DDL");
  // Again under the lock: another session may have added them meanwhile.
  const std::string nova = withMissingKeys(db, t, tabela);
  if (nova.empty()) {
    sqlite3_exec(db, propria ? "ROLLBACK" : "ROLLBACK TO ORA__FK_DDL; RELEASE ORA__FK_DDL", nullptr, nullptr, nullptr);
    return false;
  }
  std::vector<std::vector<std::string>> versao;
  if (!rows(db, "PRAGMA schema_version", &versao) || versao.empty()) falha("schema version not readable");
  exec("PRAGMA writable_schema = ON");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "UPDATE sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2", -1, &st,
                         nullptr) != SQLITE_OK)
    falha(sqlite3_errmsg(db));
  sqlite3_bind_text(st, 1, nova.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, tabela.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) falha(sqlite3_errmsg(db));
  exec("PRAGMA schema_version = " + std::to_string(std::stoll(versao[0][0]) + 1));
  exec("PRAGMA writable_schema = OFF");
  exec(propria ? "COMMIT" : "RELEASE ORA__FK_DDL");
  return true;
}

std::string WithoutForeignKeys(std::string_view createTable) {
  const std::vector<Token> all = Tokenize(createTable);
  // The elements of the list at depth 1, as token ranges; a key goes with the comma before it.
  std::string out;
  int nivel = 0;
  std::size_t inicio = 0;  // first token of the element being read
  auto ehChave = [&](std::size_t de, std::size_t ate) {
    std::size_t j = de;
    while (j < ate && all[j].Trivia()) ++j;
    if (j < ate && all[j].Is("CONSTRAINT")) {
      for (int k = 0; k < 2 && j < ate; ++k) {
        ++j;
        while (j < ate && all[j].Trivia()) ++j;
      }
    }
    return j < ate && all[j].Is("FOREIGN");
  };
  bool primeiro = true;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Token& t = all[i];
    if (nivel == 0) {
      out += t.text;
      if (t.IsOp("(")) {
        nivel = 1;
        inicio = i + 1;
      }
      continue;
    }
    if (t.IsOp("(")) ++nivel;
    const bool fim = (t.IsOp(")") && nivel == 1) || (t.IsOp(",") && nivel == 1);
    if (t.IsOp(")") && nivel > 1) --nivel;
    if (!fim) continue;
    if (!ehChave(inicio, i)) {
      std::string texto;
      for (std::size_t k = inicio; k < i; ++k) texto += all[k].text;
      out += (primeiro ? "" : ",") + texto;
      primeiro = false;
    }
    inicio = i + 1;
    if (t.IsOp(")")) {
      // The rest, from the closing parenthesis on, as it stands.
      for (std::size_t k = i; k < all.size(); ++k) out += all[k].text;
      return out;
    }
  }
  return out;
}

}  // namespace platform::oracle
