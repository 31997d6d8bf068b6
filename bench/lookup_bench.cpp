// deps: core suite platform_vcl platform_db platform_oracle platform_base
// lookup_bench.cpp - a search of the lookup dialog over 100,000 rows against
// the same wrapped statement through the dataset layer alone.
//
// The ratio of PesquisaGlobal5_Localiza to DataSet_MesmaInstrucao is the
// dialog's overhead (aim: within 1.5x): rewriting the statement between its
// markers, binding the typed value, reopening the query under the grid, and
// the single-row rule's count. Both find the same 11,111 rows.
#include "BancoBench.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const int kRows = bench::Tamanho(100000, 2000);
constexpr const char* kSql = "SELECT CODIGO, NOME, VALOR FROM TALVO.BENCH_PESQUISA";
constexpr const char* kTexto = "produto 1";

struct Data : bench::BancoBench {
  Data() : BancoBench("lookup_bench", false) {
    platform::oracle::Binds none;
    session->Execute(
        "CREATE TABLE TALVO.BENCH_PESQUISA (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
        "VALOR NUMBER(15,2))",
        none);
    session->StartTransaction();
    for (int i = 0; i < kRows; ++i) {
      platform::oracle::Binds b{{"c", platform::Variant(i)},
                                {"n", platform::Variant("PRODUTO " + std::to_string(i))},
                                {"v", platform::Variant(i * 1.25)}};
      session->Execute("INSERT INTO TALVO.BENCH_PESQUISA VALUES (:c, :n, :v)", b);
    }
    session->Commit();
    Liga();
  }
};

Data& data() {
  static Data d;
  return d;
}

void PesquisaGlobal5_Localiza(benchmark::State& state) {
  data();
  auto* f = new core::TF_PesquisaGlobal5(nullptr);
  // As Open leaves it: the wrapped statement open, NOME and "Contendo" chosen.
  f->Query->SQL.Add("SELECT * FROM (");
  f->Query->SQL.Add(kSql);
  f->Query->SQL.Add(")");
  f->Query->SQL.Add("/* Clausula WHERE */");
  f->Query->SQL.Add("/* Clausula ORDER BY */");
  f->Query->Open();
  f->Painel.ComboBox1->Items().Add("CODIGO");
  f->Painel.ComboBox1->Items().Add("NOME");
  f->Painel.ComboBox1->Items().Add("VALOR");
  f->Painel.ComboBox1->SetItemIndex(1);
  f->Painel.ComboBox2->SetItemIndex(2);
  f->Painel.Word_Search->SetText(kTexto);
  int linhas = 0;
  for (auto _ : state) {
    f->B_LocalizaClick(nullptr);
    linhas = f->Query->RecordCount();
  }
  state.counters["rows"] = linhas;
  f->Free();
}
BENCHMARK(PesquisaGlobal5_Localiza)->Unit(benchmark::kMillisecond);

void DataSet_MesmaInstrucao(benchmark::State& state) {
  data();
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  for (const char* l : {"SELECT * FROM (", kSql, ")", "/* Clausula WHERE */",
                        "WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR", "/* Clausula ORDER BY */"})
    q.SQL.Add(l);
  int linhas = 0;
  for (auto _ : state) {
    q.Close();
    q.ParamByName("PESQUISA_VALOR").SetAsString("%PRODUTO 1%");
    q.Open();
    linhas = q.RecordCount();
  }
  state.counters["rows"] = linhas;
}
BENCHMARK(DataSet_MesmaInstrucao)->Unit(benchmark::kMillisecond);

}  // namespace
