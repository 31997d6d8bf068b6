// deps: entry_invoice_items core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_trip_expense_bench.cpp - importing 1,000 marked trip expenses
// into an item's cost distribution on the demo database: the list's "&Grava"
// (a sequence and a commitment look-up per expense, the line inserts and the
// links in one transaction) against the very statements it sent, captured
// from the connection and replayed through the raw SQLite API as
// bench::Reproducao runs it (each text prepared once, values bound, the rows
// the screen read, its transaction as it made it). Lista_* / Sqlite_* is the
// form's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Despesa_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Item_Despesa_Novo;
using platform::Variant;

constexpr int kDespesas = 1000;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_trip_expense_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("UPDATE TALVO_GER.EMPENHO SET CODIGO_CONTA_CONTABIL = 9101 WHERE CODIGO_EMPENHO = 101", none);
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR) "
                     "VALUES (990001, 1, 990)",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (990001, 990001, 9, 9)",
                     none);
    for (int i = 0; i < kDespesas; ++i) {
      platform::oracle::Binds b{{"i", Variant(990000 + i)}, {"v", Variant(i / 10)},
                                {"c", Variant(i % 2 ? 9101 : 9102)}, {"x", Variant(10.0 + i)}};
      session->Execute("INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, "
                       "CODIGO_FORNECEDOR, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO, QUANTIDADE, DESPESA_VALOR) "
                       "VALUES (:i, :v, 990, :c, 11, 1, :x)",
                       b);
    }
    session->Commit();
    Liga();
    item.DatabaseName = "Data_Base";
    item.SQL.SetText("SELECT * FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 990001");
    item.Open();
  }
  platform::db::TQuery item;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The list opened for the supplier with every expense marked.
TF_Nota_Entrada_Detalhe_Item_Despesa_Novo* lista() {
  auto* f = platform::vcl::Create<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo>(nullptr);
  f->Abre(1, 990, dados().item);
  platform::db::TQuery& q = *f->Q_ViagemDespesa;
  q.AfterPost = nullptr;  // the running total is the marking's, not the import's
  for (q.First(); !q.Eof(); q.Next()) {
    q.Edit();
    q.FieldByName("SELECIONADO").SetAsInteger(1);
    q.Post();
  }
  return f;
}

/// The import undone: no lines, no links.
void desfaz() {
  sqlite3* db = dados().session->NativeHandle();
  for (const char* sql : {"DELETE FROM TALVO_MAT__OBJETO_CUSTO_ITEM_ENTRADA",
                          "UPDATE TALVO_FIS__CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = NULL"})
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
}

void Lista_ImportaMilDespesas(benchmark::State& state) {
  dados();
  for (auto _ : state) {
    state.PauseTiming();
    desfaz();
    auto* f = lista();
    state.ResumeTiming();
    f->btnGravarClick(nullptr);
    state.PauseTiming();
    f->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(Lista_ImportaMilDespesas)->Unit(benchmark::kMillisecond);

void Sqlite_ImportaMilDespesas(benchmark::State& state) {
  TF_Nota_Entrada_Detalhe_Item_Despesa_Novo* f = nullptr;
  const auto replay = bench::Captura(*dados().session, [&f] { f->btnGravarClick(nullptr); }, [&f] {
    if (f) f->Free();
    desfaz();
    f = lista();
  });
  f->Free();
  desfaz();
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    state.PauseTiming();
    desfaz();  // the replay's lines are keyed as the captured ones
    state.ResumeTiming();
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_ImportaMilDespesas)->Unit(benchmark::kMillisecond);

}  // namespace
