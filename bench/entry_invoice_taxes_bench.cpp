// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_taxes_bench.cpp - the taxes tab on an entry invoice of 500
// items over 5 operation natures, 3 ICMS rates, IPI on half and PIS/COFINS
// on a third of them: "Processar" (the generated lines deleted and made again
// in one transaction, both grids refreshed) and the refresh of both grids
// alone; each against the very statements it sent, as the engine rewrote
// them, captured from the connection and replayed through the raw SQLite
// API as bench::Reproducao runs it (each text prepared once, values bound,
// the rows the screen read, its transactions as it made them). Editor_* /
// Sqlite_* is the overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using platform::Variant;

constexpr int kNota = 1003;
constexpr int kItens = 500;

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_taxes_bench") {
    platform::oracle::Binds none;
    session->StartTransaction();
    for (int c = 0; c < 5; ++c) {
      platform::oracle::Binds b{{"c", Variant(1101 + c)}};
      session->Execute("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, NOME, "
                       "OPERACAO) VALUES (:c, 'DE', 'NATUREZA ' || :c, 'E')",
                       b);
    }
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003", none);
    for (int i = 0; i < kItens; ++i) {
      const double icms[] = {7, 12, 18};
      platform::oracle::Binds b{{"s", Variant(900000 + i)},
                                {"n", Variant(kNota)},
                                {"t", Variant(10.0 + i % 13)},
                                {"c", Variant(1101 + i % 5)},
                                {"i", Variant(icms[i % 3])},
                                {"p", Variant(i % 2 ? 5.0 : 0.0)},
                                {"pc", Variant(i % 3 ? 0.0 : 1.65)}};
      session->Execute(
          "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
          "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, ICMS, IPI, ALIQUOTA_PIS, "
          "ALIQUOTA_COFINS) VALUES (:s, :n, 1, 1, :t, :t, :c, :i, :p, :pc, :pc * 4.6)",
          b);
    }
    session->Commit();
    AbreLista();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
    editor->Edit1->SetText("1101");
    editor->AbreTributacao();
    editor->Edit1->SetText("1101");
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_linhas = 0;

void processa() {
  Dados& d = dados();
  d.editor->b_gera_tributacaoClick(d.editor);
  g_linhas = d.editor->Q_Grid_Tributacao->RecordCount();
}

void atualiza() {
  Dados& d = dados();
  d.editor->AtualizaGridsTributacao(d.editor);
  g_linhas = d.editor->Q_Grid_Tributacao->RecordCount();
}

void Editor_Processar500Itens(benchmark::State& state) {
  dados();
  for (auto _ : state) processa();
  state.counters["linhas"] = g_linhas;
  if (g_linhas == 0) state.SkipWithError("no line generated");
}
BENCHMARK(Editor_Processar500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_Processar500Itens(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, processa);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Processar500Itens)->Unit(benchmark::kMillisecond);

void Editor_AtualizaGrids500Itens(benchmark::State& state) {
  processa();
  for (auto _ : state) atualiza();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Editor_AtualizaGrids500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_AtualizaGrids500Itens(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, atualiza);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_AtualizaGrids500Itens)->Unit(benchmark::kMillisecond);

}  // namespace
