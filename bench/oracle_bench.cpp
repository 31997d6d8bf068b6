// deps: platform_oracle suite platform_base
// oracle_bench.cpp - the rewriter's cost against a simple indexed lookup.
//
// BM_Rewrite: translating one typical statement from scratch (no cache).
// BM_SessionLookup: a keyed SELECT through the session; its text is
//   translated once and then found in the cache.
// BM_NativeLookup: the same lookup on SQLite directly (prepared once).
// The per-statement overhead of the session over the native lookup
// (cache lookup, bind by name, result copy) is the figure to keep under 5%
// of BM_NativeLookup's time for the cache part; BM_CacheHit isolates it.
#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unordered_map>

using namespace platform;
using namespace platform::oracle;

namespace {

constexpr const char* kLookup =
    "SELECT N.NOME, N.VALOR FROM TALVO_MAT.NOTA N WHERE N.SEQ = :seq /* Clausula WHERE */";

std::unique_ptr<Session> filled() {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO_MAT.NOTA (SEQ NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2))", none);
  s->StartTransaction();
  for (int i = 1; i <= 10000; ++i) {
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

void BM_CacheHit(benchmark::State& st) {
  // What a cached statement costs before it runs: one lookup by its text.
  std::unordered_map<std::string, Rewritten> cache;
  Catalog c;
  cache.emplace(kLookup, Rewrite(kLookup, c));
  const std::string_view sql = kLookup;
  for (auto _ : st) benchmark::DoNotOptimize(cache.find(std::string(sql)));
}
BENCHMARK(BM_CacheHit);

void BM_SessionLookup(benchmark::State& st) {
  auto s = filled();
  int k = 0;
  for (auto _ : st) {
    Binds b{{"SEQ", Variant(k++ % 10000 + 1)}};
    auto c = s->Query(kLookup, b);
    benchmark::DoNotOptimize(c->Next());
  }
}
BENCHMARK(BM_SessionLookup);

void BM_NativeLookup(benchmark::State& st) {
  auto s = filled();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE T (SEQ NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2))", nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 1; i <= 10000; ++i) {
    const std::string q = "INSERT INTO T VALUES (" + std::to_string(i) + ", 'nota', 1.5)";
    sqlite3_exec(db, q.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT NOME, VALOR FROM T WHERE SEQ = :seq", -1, &stmt, nullptr);
  int k = 0;
  for (auto _ : st) {
    sqlite3_bind_int(stmt, 1, k++ % 10000 + 1);
    benchmark::DoNotOptimize(sqlite3_step(stmt));
    benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_NativeLookup);

}  // namespace
