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
// BM_CacheHit, counter ns_cache: what the Execute path adds, for a statement
//   of the lookup's length that the statement cache finds, to running its
//   translation as it stands: the cache and the per-execution work around
//   it (RunPrepared), to set against BM_NativeLookup.
// BM_Rewrite: translating the lookup from scratch, once per distinct text.
#include "platform/oracle/Engine_p.h"
#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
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
/// row of DUAL looked at, none returned).
std::string casi() {
  std::string sql = "SELECT 1 FROM DUAL WHERE 1 = 0 /*";
  sql.append(std::string_view(kLookup).size() - sql.size() - 2, ' ');
  return sql + "*/";
}

// The engine's Execute path for it (the statement cache found by the text,
// the per-execution work, the translation run), in batches interleaved with
// batches of the translation run as it stands (RunNative, its prepared
// statement found by that text), both sides seeing the same machine: the
// time is that of 64 of each, the counter ns_cache what one Execute adds.
void BM_CacheHit(benchmark::State& st) {
  using clock = std::chrono::steady_clock;
  Engine e(":memory:");
  const std::string sql = casi();
  const std::string native = e.NativeText(sql);
  Binds none;
  e.Run(sql, none, false);
  e.RunNative(native, none, false);
  constexpr int kLote = 64;
  double execute = 0, nativo = 0;
  for (auto _ : st) {
    const auto t0 = clock::now();
    for (int i = 0; i < kLote; ++i) benchmark::DoNotOptimize(e.Run(sql, none, false));
    const auto t1 = clock::now();
    for (int i = 0; i < kLote; ++i) benchmark::DoNotOptimize(e.RunNative(native, none, false));
    const auto t2 = clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    execute += a;
    nativo += b;
  }
  st.counters["ns_cache"] = 1e9 * (execute - nativo) / (double(st.iterations()) * kLote);
}
BENCHMARK(BM_CacheHit);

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
