// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_road_bench.cpp - an invoice of 500 items typed through
// the item editor on the demo database, as a person walks it: the list, the
// record editor, "Adiciona", then in the item editor for each item the
// material (its automatic rules looked up and applied), the quantity and the
// price typed, and "&Novo" (the item saved with the header's totals and the
// invoice's tax rows made again, in one transaction, and a new item shown).
// Against the very statements it sent, as the engine rewrote them, captured
// from the connection and replayed through the raw SQLite API as
// bench::Reproducao runs it (each text prepared once, values bound, the rows
// the screen read, a transaction per item as the screen made them).
// Editor_* / Sqlite_* is the overhead (aim: 1.5x).
//
// Each round starts from the invoice without items. The demo category 71 is
// taken without its per-item cost distribution (a line per item is the
// distribution's bench).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using platform::Variant;
using namespace platform::vcl;

constexpr int kNota = 1011;
const int kItens = bench::Tamanho(500, 20);

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_item_road_bench") {
    platform::oracle::Binds none;
    for (const char* sql : {
             "UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 71, IMPORTADA = 0, "
             "DATA_ENTRADA = TRUNC(SYSDATE), DATA_EMISSAO = TRUNC(SYSDATE) WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
             "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 71",
         })
      session->Execute(sql, none);
    AbreLista();
  }
  /// The invoice without items, listed again.
  void Limpa() {
    platform::oracle::Binds none;
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011", none);
    session->Execute("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011", none);
    lista->Q_Nota_Entrada->Close();
    lista->Q_Nota_Entrada->Open();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_gravados = 0;

/// The 500 items typed and saved with "&Novo"; the last new one left without saving.
void digitaNota() {
  Dados& d = dados();
  g_gravados = 0;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [](TCustomForm& f) {
    for (int i = 0; i < kItens; ++i) {
      UserType(f, "DBEdit1", "7101");
      UserFocus(f, "DBEdit13");
      UserType(f, "DBEdit13", std::to_string(1 + i % 9));
      UserType(f, "DBEdit3", std::to_string(10 + i % 13) + ",5");
      UserFocus(f, "DBEdit11");
      UserClick(f, "B_Novo");
      ++g_gravados;
    }
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  d.lista->view_NotasEntradaDblClick(nullptr);
  if (!script.Done()) g_gravados = -1;
}

int guardados() {
  platform::oracle::Binds none;
  auto c = dados().session->Query("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
                                  none);
  return c->Next() ? static_cast<int>(c->Value(0).AsInteger()) : 0;
}

void Editor_Nota500ItensPeloNovo(benchmark::State& state) {
  Dados& d = dados();
  for (auto _ : state) {
    state.PauseTiming();
    d.Limpa();
    state.ResumeTiming();
    digitaNota();
  }
  if (g_gravados != kItens || guardados() != kItens)
    state.SkipWithError(("saved " + std::to_string(guardados())).c_str());
}
BENCHMARK(Editor_Nota500ItensPeloNovo)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(2));

void Sqlite_Nota500ItensPeloNovo(benchmark::State& state) {
  Dados& d = dados();
  const auto replay = bench::Captura(*d.session, digitaNota, [&d] { d.Limpa(); });
  for (auto _ : state) {
    state.PauseTiming();
    d.Limpa();
    state.ResumeTiming();
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Nota500ItensPeloNovo)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(2));

}  // namespace
