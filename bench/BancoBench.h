// BancoBench.h - a benchmark's own suite database: a file in /tmp named after
// the bench and the process, made with the suite's DDL (and the demo data
// when asked), handed to the dataset layer as "Data_Base" once filled, and
// removed with its companion files at the end.
#pragma once

#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class BancoBench {
 public:
  BancoBench(const char* nome, bool demo)
      : m_path("/tmp/" + std::string(nome) + "_" + std::to_string(::getpid()) + ".db") {
    remove();
    session = suite::CreateDatabase(m_path);
    if (demo) suite::LoadDemoData(*session);
  }
  ~BancoBench() {
    db.SetHandle(nullptr);
    session.reset();
    remove();
  }
  BancoBench(const BancoBench&) = delete;
  BancoBench& operator=(const BancoBench&) = delete;

  /// The rows are in: the dataset layer's queries reach the session from here on.
  void Liga() {
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
  }

  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;

 private:
  void remove() const {
    for (const char* s : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
      std::remove((m_path + s).c_str());
  }

  std::string m_path;
};

/// True when `sql` reads a table function (ORA_TF_) at its own level, outside
/// every parenthesis and literal: a shell around a routine. One inside a
/// subquery is a branch of a real statement, run raw as it stands.
inline bool CascaDeFuncaoTabela(const std::string& sql) {
  int nivel = 0;
  bool literal = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'') literal = !literal;
    else if (literal) continue;
    else if (c == '(') ++nivel;
    else if (c == ')') --nivel;
    else if (nivel == 0 && sql.compare(i, 7, "ORA_TF_") == 0) return true;
  }
  return false;
}

/// The statements the session's connection ran during f, as SQLite ran them
/// (values in place); transaction statements, trigger lines and table-function
/// shells (whose routines' own statements are not traced from inside the scan)
/// left out, and a statement SQLite prepared again (traced twice in a row) kept once.
template <class F>
std::vector<std::string> Captura(platform::oracle::Session& s, F&& f) {
  std::vector<std::string> v;
  sqlite3* db = s.NativeHandle();
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
        if (!sql) return 0;
        const std::string texto = sql;
        sqlite3_free(sql);
        for (const char* fora : {"--", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"})
          if (texto.rfind(fora, 0) == 0) return 0;
        if (CascaDeFuncaoTabela(texto)) return 0;
        auto& lista = *static_cast<std::vector<std::string>*>(ctx);
        if (lista.empty() || lista.back() != texto) lista.push_back(texto);
        return 0;
      },
      &v);
  f();
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  return v;
}

/// Every statement again through the raw API, every row and column read, in one
/// transaction: committed, or rolled back when the data must stay as the next
/// round needs it; false (rolled back, the failure on stderr) when one fails.
inline bool Executa(platform::oracle::Session& s, const std::vector<std::string>& sqls, bool commit = true) {
  sqlite3* db = s.NativeHandle();
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  double soma = 0;
  bool ok = true;
  for (const std::string& texto : sqls) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, texto.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n-> %s\n", texto.c_str(), sqlite3_errmsg(db));
      ok = false;
      break;
    }
    const int colunas = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      for (int c = 0; c < colunas; ++c)
        soma += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : sqlite3_column_double(st, c);
    if (rc != SQLITE_DONE) std::fprintf(stderr, "%s\n-> %s\n", texto.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      ok = false;
      break;
    }
  }
  sqlite3_exec(db, ok && commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  benchmark::DoNotOptimize(soma);
  return ok;
}

}  // namespace bench
