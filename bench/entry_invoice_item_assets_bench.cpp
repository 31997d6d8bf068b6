// deps: entry_invoice_items core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_assets_bench.cpp - an asset item of 500 units saved
// (GerarBem: the unit rows kept, the old assets dropped, 500 assets made and
// linked) and handed out to five locations of 100 (the close's step), in one
// transaction, against the very statements it sent, captured from the
// connection and replayed through the raw SQLite API as bench::Reproducao
// runs it (each text prepared once, values bound, the rows the screen read,
// its transaction as it made it).
// Editor_* / Sqlite_* is the overhead (aim: 1.5x).
#include "BancoBench.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo;
using platform::Variant;

constexpr int kNota = 7001, kItem = 7001;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_item_assets_bench", false) {
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                     "CONTROLE_PATRIMONIAL, OPERACAO_CONTROLE_PATRIMONIAL) VALUES (77, 'ATIVO', 1, 'A')",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                     "SEQUENCIAL_CATEGORIA_ENTRADA, SITUACAO) VALUES (7001, 1, 77, 'A')",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "QUANTIDADE_UND, QUANTIDADE_CONVERSAO, VALOR_UNITARIO_ITEM, DESCRICAO_BEM, CODIGO_BEM_INICIAL) "
                     "VALUES (7001, 7001, 500, 500, 1000, 'TRATOR', '1000')",
                     none);
    for (int l = 1; l <= 5; ++l) {
      platform::oracle::Binds b{{"id", Variant(l)}, {"oc", Variant(10 + l)}};
      session->Execute("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, "
                       "CODIGO_OBJETO_CUSTO, QUANTIDADE) VALUES (:id, 7001, :oc, 100)",
                       b);
    }
    session->Commit();
    Liga();
    cabecalho.DatabaseName = item.DatabaseName = "Data_Base";
    cabecalho.SQL.SetText("SELECT * FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 7001");
    item.SQL.SetText("SELECT * FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 7001");
    cabecalho.Open();
    item.Open();
    editor = platform::vcl::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr);
    editor->Nota.Cabecalho = &cabecalho;
    editor->MainTable = &item;
  }
  ~Dados() {
    editor->MainTable = nullptr;
    editor->Free();
  }
  platform::db::TQuery cabecalho, item;
  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

Dados& dados() {
  static Dados d;
  return d;
}

void gravaEDistribui() {
  Dados& d = dados();
  platform::db::TransactionGuard tx(d.db);
  d.editor->GerarBem();
  d.editor->FechaPatrimonio();
  tx.Commit();
}

void Editor_BensDoItem(benchmark::State& state) {
  dados();
  for (auto _ : state) gravaEDistribui();
}
BENCHMARK(Editor_BensDoItem)->Unit(benchmark::kMillisecond);

void Sqlite_BensDoItem(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, gravaEDistribui);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_BensDoItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
