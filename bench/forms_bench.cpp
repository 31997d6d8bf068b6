// deps: core suite platform_vcl platform_db platform_oracle platform_base
// forms_bench.cpp - a generation-5 list over 100,000 rows: shown, then
// ordered by one title click, against the same statements through the
// dataset layer alone.
//
// The ratio of EntryGrid5_Show_Reorder to DataSet_SameStatements is the list
// base's overhead (aim: within 1.5x): the criteria store, the restrictions,
// the main query, the button states, and the reopening ordered by a column.
#include "BancoBench.h"

#include "core/forms/C_EntryGrid5.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const int kRows = bench::Tamanho(100000, 2000);

const char* const kLinhas[] = {
    "SELECT CODIGO, NOME, VALOR, DATA, SITUACAO FROM TALVO.BENCH_LISTA",
    "/* Clausula WHERE */",
};

struct Data : bench::BancoBench {
  Data() : BancoBench("forms_bench", true) {
    platform::oracle::Binds none;
    session->Execute(
        "CREATE TABLE TALVO.BENCH_LISTA (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
        "VALOR NUMBER(15,2), DATA DATE, SITUACAO VARCHAR2(1))",
        none);
    session->StartTransaction();
    for (int i = 0; i < kRows; ++i) {
      platform::oracle::Binds b{
          {"c", platform::Variant(i)},
          {"n", platform::Variant("FORNECEDOR " + std::to_string((i * 7919) % kRows))},
          {"v", platform::Variant(i * 1.25)},
          {"d", platform::Variant::FromDate(45000.0 + i % 365)},
          {"s", platform::Variant(i % 2 ? "A" : "F")}};
      session->Execute("INSERT INTO TALVO.BENCH_LISTA VALUES (:c, :n, :v, :d, :s)", b);
    }
    session->Commit();
    Liga();
  }
};

Data& data() {
  static Data d;
  return d;
}

class TListaBench : public core::TF_EntryGrid5 {
 public:
  TListaBench() : TF_EntryGrid5(nullptr) {
    SetName("F_ListaBench");
    for (const char* l : kLinhas) MainTable->SQL.Add(l);
    DBGrid1 = new platform::vcl::TDBGrid(this);
    DBGrid1->SetName("DBGrid1");
    DBGrid1->SetParent(this);
    DBGrid1->SetDataSource(DS_MainTable.get());
    DBGrid1->AddColumn("CODIGO");
    DBGrid1->AddColumn("NOME");
    DBGrid1->OnTitleClick = [this](platform::vcl::TColumn* c) { CliqueTitulo(c); };
  }
  platform::vcl::TDBGrid* DBGrid1;
};

void EntryGrid5_Show_Reorder(benchmark::State& state) {
  data();
  for (auto _ : state) {
    auto* l = platform::vcl::Create<TListaBench>();
    l->Show();
    l->DBGrid1->TitleClick(1);
    if (l->MainTable->RecordCount() != kRows) state.SkipWithError("wrong row count");
    l->Hide();
    l->Free();
  }
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(EntryGrid5_Show_Reorder)->Unit(benchmark::kMillisecond);

// The statements the list runs, through queries of the dataset layer.
void DataSet_SameStatements(benchmark::State& state) {
  data();
  for (auto _ : state) {
    platform::db::TQuery criterios;
    criterios.DatabaseName = "Data_base";
    criterios.SQL.Add(core::kSQLCriterio);
    criterios.SetCachedUpdates(true);
    criterios.Open();
    platform::db::TQuery restricoes;
    restricoes.DatabaseName = "Data_Base";
    restricoes.SQL.Add("SELECT NVL(TALVO.PKG_TALVO.get_NO_INSERT, 0) NO_INSERT,");
    restricoes.SQL.Add("       NVL(TALVO.PKG_TALVO.get_NO_UPDATE, 0) NO_UPDATE,");
    restricoes.SQL.Add("       NVL(TALVO.PKG_TALVO.get_NO_DELETE, 0) NO_DELETE");
    restricoes.SQL.Add("  FROM DUAL");
    restricoes.Open();
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    for (const char* l : kLinhas) q.SQL.Add(l);
    q.SetCachedUpdates(true);
    q.Open();
    q.SQL.Add("/* Clausula ORDER BY */");
    q.SQL.Add("ORDER BY \"NOME\"");
    q.Close();
    q.Open();
    if (q.RecordCount() != kRows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(DataSet_SameStatements)->Unit(benchmark::kMillisecond);

}  // namespace
