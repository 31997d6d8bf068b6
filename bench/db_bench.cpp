// deps: platform_db platform_oracle platform_base
// db_bench.cpp - a query over 100,000 rows with every field read, through the
// dataset layer and through the raw SQLite API on the same file.
//
// The ratio of DataSet_Open_ReadAll to Raw_Sqlite_ReadAll is the dataset
// layer's overhead (aim: within 2x).
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;
constexpr const char* kSelect =
    "SELECT ID, NOME, VALOR, DATA_EMISSAO, SITUACAO FROM NOTA_BENCH ORDER BY ID";

struct Data {
  std::string path;
  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;

  Data() {
    path = "/tmp/db_bench_" + std::to_string(::getpid()) + ".db";
    std::remove(path.c_str());
    session = platform::oracle::Session::Open(path);
    platform::oracle::Binds none;
    session->Execute(
        "CREATE TABLE NOTA_BENCH (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
        "VALOR NUMBER(15,2), DATA_EMISSAO DATE, SITUACAO VARCHAR2(1))",
        none);
    session->StartTransaction();
    for (int i = 0; i < kRows; ++i) {
      platform::oracle::Binds b{
          {"ID", platform::Variant(i)},
          {"NOME", platform::Variant("FORNECEDOR " + std::to_string(i))},
          {"VALOR", platform::Variant(i * 1.25)},
          {"DATA", platform::Variant::FromDate(45000.0 + i % 365)},
          {"SITUACAO", platform::Variant(i % 2 ? "A" : "F")}};
      session->Execute(
          "INSERT INTO NOTA_BENCH VALUES (:ID, :NOME, :VALOR, :DATA, :SITUACAO)", b);
    }
    session->Commit();
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
  }
  ~Data() {
    db.SetHandle(nullptr);
    session.reset();
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
  }
};

Data& data() {
  static Data d;
  return d;
}

void DataSet_Open_ReadAll(benchmark::State& state) {
  data();
  for (auto _ : state) {
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add(kSelect);
    q.Open();
    platform::db::TField& id = q.FieldByName("ID");
    platform::db::TField& nome = q.FieldByName("NOME");
    platform::db::TField& valor = q.FieldByName("VALOR");
    platform::db::TField& emissao = q.FieldByName("DATA_EMISSAO");
    platform::db::TField& situacao = q.FieldByName("SITUACAO");
    double sum = 0;
    std::size_t chars = 0;
    for (; !q.Eof(); q.Next()) {
      sum += id.AsFloat() + valor.AsFloat() + emissao.AsDateTime();
      chars += nome.AsString().size() + situacao.AsString().size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    if (q.RecordCount() != kRows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(DataSet_Open_ReadAll)->Unit(benchmark::kMillisecond);

// The session's cursor alone: what the dataset layer builds on.
void Session_Query_ReadAll(benchmark::State& state) {
  data();
  for (auto _ : state) {
    platform::oracle::Binds none;
    auto cur = data().session->Query(kSelect, none);
    double sum = 0;
    std::size_t chars = 0;
    while (cur->Next()) {
      sum += cur->Value(0).AsFloat() + cur->Value(2).AsFloat() + cur->Value(3).AsDateTime();
      chars += cur->Value(1).AsString().size() + cur->Value(4).AsString().size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Session_Query_ReadAll)->Unit(benchmark::kMillisecond);

void Raw_Sqlite_ReadAll(benchmark::State& state) {
  data();
  sqlite3* db = nullptr;
  sqlite3_open_v2(data().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    double sum = 0;
    std::size_t chars = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += static_cast<double>(sqlite3_column_int64(st, 0)) + sqlite3_column_double(st, 2) +
             sqlite3_column_double(st, 3);
      const std::string nome(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
      const std::string situacao(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, 4)));
      chars += nome.size() + situacao.size();
      ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Raw_Sqlite_ReadAll)->Unit(benchmark::kMillisecond);

}  // namespace
