// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_editor_bench.cpp - the entry-invoice record editor on the
// demo database: the save of an edited header (the validation chain, the
// apply, the commit) and the opening (FormShow) of an invoice of 500 items;
// each against the very statements it sent, as the engine rewrote them,
// captured from the connection and replayed through the raw SQLite API as
// bench::Reproducao runs it (each text prepared once, values bound, the rows
// the screen read, its transactions as it made them). Editor_* / Sqlite_* is
// the editor's overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Novo;
using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;
using namespace platform::vcl;

constexpr int kNota = 1003;
constexpr int kItens = 500;

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_editor_bench") {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0", none);
    session->StartTransaction();
    // 500 items over 50 materials and 5 warehouses (an item without them is not listed)
    for (int m = 0; m < 50; ++m) {
      platform::oracle::Binds b{{"m", Variant(900 + m)}, {"n", Variant("MATERIAL " + std::to_string(m))}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (:m, :n)", b);
    }
    for (int a = 0; a < 5; ++a) {
      platform::oracle::Binds b{{"a", Variant(90 + a)}, {"n", Variant("ALMOX " + std::to_string(a))}};
      session->Execute("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) "
                       "VALUES (:a, :n, 1)", b);
    }
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003", none);
    for (int i = 0; i < kItens; ++i) {
      platform::oracle::Binds b{{"s", Variant(900000 + i)}, {"n", Variant(kNota)}, {"q", Variant(1 + i % 7)},
                                {"m", Variant(900 + i % 50)}, {"a", Variant(90 + i % 5)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                       "VALUES (:s, :n, :m, :a, :q, 2.5, :q * 2.5)",
                       b);
    }
    session->Commit();
    AbreLista();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_vez = 0;
int g_itens = 0;  ///< the items the last opening listed

void grava() {
  Dados& d = dados();
  d.lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
  d.editor->Altera();
  d.lista->Q_Nota_Entrada->FieldByName("OBSERVACOES").SetAsString("vez " + std::to_string(++g_vez));
  d.editor->Grava();
}

void mostra() {
  Dados& d = dados();
  d.lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&d](TCustomForm& f) {
    g_itens = d.editor->Q_Item_Entrada->RecordCount();
    UserClick(f, "B_Sair");
  });
  d.editor->AlteraRegistro(*d.lista->Q_Nota_Entrada);
}

void Editor_GravaCabecalho(benchmark::State& state) {
  dados();
  for (auto _ : state) grava();
}
BENCHMARK(Editor_GravaCabecalho)->Unit(benchmark::kMillisecond);

void Sqlite_GravaCabecalho(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, grava);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_GravaCabecalho)->Unit(benchmark::kMillisecond);

void Editor_Mostra500Itens(benchmark::State& state) {
  dados();
  for (auto _ : state) mostra();
  state.counters["itens"] = g_itens;
}
BENCHMARK(Editor_Mostra500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_Mostra500Itens(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, mostra);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Mostra500Itens)->Unit(benchmark::kMillisecond);

}  // namespace
