// deps: platform_oracle suite platform_base
// oracle_bench.cpp - a keyed lookup through the session beside the same
// lookup on SQLite's own API, and what the statement cache costs of it.
//
// BM_SessionLookup: SELECT of two columns by primary key through
//   Session::Query, the row read with Value; the binds reused, as a caller
//   looking up row after row does. Its text is translated once, then found
//   in the cache.
// BM_NativeLookup: the same on a connection opened as the session opens its
//   own (one thread, no locking), prepared once; bind, step, read the text
//   in place and the number, reset.
// BM_CacheHit - BM_CacheHitRaw: the session's own Execute path for a
//   statement of the lookup's length that the cache finds, every
//   per-execution step included (the cache lookup, the statement's
//   bookkeeping, binding, the result), less what SQLite spends on it; to set
//   against BM_NativeLookup.
// BM_Rewrite: translating the lookup from scratch, once per distinct text.
#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace platform;
using namespace platform::oracle;

namespace {

constexpr const char* kLookup =
    "SELECT N.NOME, N.VALOR FROM TALVO_MAT.NOTA N WHERE N.SEQ = :seq /* Clausula WHERE */";
constexpr int kRows = 10000;

std::unique_ptr<Session> filled() {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO_MAT.NOTA (SEQ NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2))", none);
  s->StartTransaction();
  for (int i = 1; i <= kRows; ++i) {
    Binds b{{"s", Variant(i)}, {"n", Variant("nota " + std::to_string(i))}, {"v", Variant(i * 1.5)}};
    s->Execute("INSERT INTO TALVO_MAT.NOTA VALUES (:s, :n, :v)", b);
  }
  s->Commit();
  return s;
}

struct Catalog final : RewriteCatalog {
  bool IsSchema(const std::string& n) const override { return n.rfind("TALVO", 0) == 0; }
  bool IsTable(const std::string&) override { return true; }
  bool IsRoutine(const std::string&) const override { return false; }
  std::string TableFunction(const std::string&) override { return {}; }
};

void BM_Rewrite(benchmark::State& st) {
  Catalog c;
  for (auto _ : st) benchmark::DoNotOptimize(Rewrite(kLookup, c));
}
BENCHMARK(BM_Rewrite);

/// A statement of the lookup's length that SQLite runs at almost no cost (one
/// row of DUAL looked at, none returned): what the session does around a
/// statement its cache finds is nearly all the time it takes.
std::string casi() {
  std::string sql = "SELECT 1 FROM DUAL WHERE 1 = 0 /*";
  sql.append(std::string_view(kLookup).size() - sql.size() - 2, ' ');
  return sql + "*/";
}

void BM_CacheHit(benchmark::State& st) {
  auto s = filled();
  const std::string sql = casi();
  Binds none;
  s->Execute(sql, none);
  for (auto _ : st) benchmark::DoNotOptimize(s->Execute(sql, none));
}
BENCHMARK(BM_CacheHit);

// The same statement as the session runs it, prepared once on the raw API of its connection.
void BM_CacheHitRaw(benchmark::State& st) {
  auto s = filled();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(s->NativeHandle(), s->NativeText(casi()).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    st.SkipWithError(sqlite3_errmsg(s->NativeHandle()));
  for (auto _ : st) {
    benchmark::DoNotOptimize(sqlite3_step(stmt));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}
BENCHMARK(BM_CacheHitRaw);

void BM_SessionLookup(benchmark::State& st) {
  auto s = filled();
  Binds b{{"SEQ", Variant(1)}};
  int k = 0;
  std::size_t chars = 0;
  double sum = 0;
  for (auto _ : st) {
    b[0].value = Variant(k++ % kRows + 1);
    auto c = s->Query(kLookup, b);
    if (!c->Next()) st.SkipWithError("no row");
    chars += c->Value(0).AsString().size();
    sum += c->Value(1).AsFloat();
  }
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SessionLookup);

void BM_NativeLookup(benchmark::State& st) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "CREATE TABLE T (SEQ NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2))", nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?)", -1, &ins, nullptr);
  for (int i = 1; i <= kRows; ++i) {
    const std::string nome = "nota " + std::to_string(i);
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, i * 1.5);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT NOME, VALOR FROM T WHERE SEQ = :seq", -1, &stmt, nullptr);
  int k = 0;
  std::size_t chars = 0;
  double sum = 0;
  for (auto _ : st) {
    sqlite3_bind_int(stmt, 1, k++ % kRows + 1);
    if (sqlite3_step(stmt) != SQLITE_ROW) st.SkipWithError("no row");
    sqlite3_column_text(stmt, 0);
    chars += static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
    sum += sqlite3_column_double(stmt, 1);
    sqlite3_reset(stmt);
  }
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_NativeLookup);

}  // namespace
