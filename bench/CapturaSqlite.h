// CapturaSqlite.h - what the editor benches compare with: the statements a
// piece of work sent, as SQLite ran them (values in place), captured from the
// connection, and the same statements run again through the raw SQLite API in
// one transaction, every row and column read.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace bench {

/// The statements the connection ran during f; the transaction statements and trigger lines left out.
template <class F>
std::vector<std::string> CapturaSqlite(sqlite3* db, F&& f) {
  std::vector<std::string> v;
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
        if (!sql) return 0;
        const std::string s = sql;
        sqlite3_free(sql);
        for (const char* fora : {"--", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"})
          if (s.rfind(fora, 0) == 0) return 0;
        static_cast<std::vector<std::string>*>(ctx)->push_back(s);
        return 0;
      },
      &v);
  f();
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  return v;
}

/// Every statement again in one transaction; false when one does not prepare.
inline bool ExecutaSqlite(sqlite3* db, const std::vector<std::string>& sqls) {
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  double soma = 0;
  bool ok = true;
  for (const std::string& s : sqls) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, s.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ok = false;
      break;
    }
    const int colunas = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < colunas; ++c)
        soma += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : sqlite3_column_double(st, c);
    sqlite3_finalize(st);
  }
  sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  benchmark::DoNotOptimize(soma);
  return ok;
}

}  // namespace bench
