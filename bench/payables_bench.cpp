// deps: payables entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// payables_bench.cpp - the payable title dataset Q_TituloPagar over 100,000
// titles (all of them: the three flags "S"), and the show of one title with
// 1,000 and one with 10,000 payments (its payment history, Q_Baixa, the
// summary and the title's other datasets); each against the very statements
// the screen sent, replayed through the raw SQLite API on the same connection
// (bench::Reproducao).
//
// The ratios Lista_Abre / Sqlite_Abre and Editor_MostraNBaixas /
// Sqlite_MostraNBaixas are the screens' overhead (aim: within 1.5x).
#include "BancoBench.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>

#include <string>
#include <tuple>

namespace {

using platform::Variant;
using namespace platform::vcl;

// Title keys start at 100000, so 100,000 titles end at 199999, well below the two fixed titles
// 900000 and 900001.
const int kTitulos = bench::Tamanho(100000, 2000);
constexpr int kBaixas = 1000;
constexpr int kTitulo = 900000;
const int kMuitasBaixas = bench::Tamanho(10000, 2000);
constexpr int kTituloMuitas = 900001;

// Fixture of all the benchmarks here: for company 2, the bulk titles for the list and two further
// titles that carry the payments, all loaded in one transaction. It is built once and the rounds
// only open screens or replay statements on it.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("payables_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(2); END;", none);
    session->StartTransaction();
    for (int i = 0; i < kTitulos; ++i) {
      // Spreads the rows by remainders. For i = 2000 the key is 102000, the issue date 174 days
      // back (2000 - 1826), the value 2100 and the supplier 12. The due date is 30 days after
      // issue, so titles with :dias below 30 fall due in the future.
      platform::oracle::Binds b{{"s", Variant(100000 + i)}, {"dias", Variant(i % 1826)}, {"v", Variant(100.0 + i % 5000)},
                                {"f", Variant(10 + i % 3)}};
      session->Execute(
          "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
          "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_EMISSAO, "
          "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, TIPO_DESCONTO) VALUES (:s, 2, 2, :f, 11, TO_CHAR(:s), :v, 'D', "
          "1, TRUNC(SYSDATE) - :dias, TRUNC(SYSDATE) - :dias + 30, TRUNC(SYSDATE) - :dias + 30, 'P')",
          b);
    }
    // The two titles with payments are issued 400 days back and are worth far more than is paid on
    // them: 1,000 payments of 10 make 10000 against 100000 here.
    session->Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, "
                     "CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, "
                     "CODIGO_INDICE, DATA_EMISSAO, DATA_VENCIMENTO, TIPO_DESCONTO) VALUES (900000, 2, 2, 10, 11, 'B', "
                     "100000, 'D', 1, TRUNC(SYSDATE) - 400, TRUNC(SYSDATE), 'P')",
                     none);
    session->Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, "
                     "CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, "
                     "CODIGO_INDICE, DATA_EMISSAO, DATA_VENCIMENTO, TIPO_DESCONTO) VALUES (900001, 2, 2, 10, 11, 'C', "
                     "1000000, 'D', 1, TRUNC(SYSDATE) - 400, TRUNC(SYSDATE), 'P')",
                     none);
    // Each title has its own range of payment keys: 100000 to 100999 for the first, from 200000 on
    // for the second. They would collide if the first title got more than 100000 payments.
    for (auto [titulo, baixas, primeira] : {std::tuple{kTitulo, kBaixas, 100000}, std::tuple{kTituloMuitas, kMuitasBaixas, 200000}})
      for (int p = 0; p < baixas; ++p) {
        // The remainder keeps payments at most 364 days back, later than the titles' issue 400
        // days ago.
        platform::oracle::Binds b{{"p", Variant(primeira + p)}, {"t", Variant(titulo)}, {"dias", Variant(p % 365)}};
        session->Execute("INSERT INTO TALVO_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                         "SEQUENCIAL_MOVIMENTO_BANCARIO, DATA, USUARIO, DATA_CRIACAO, VALOR_LIQUIDO, VALOR_BRUTO, "
                         "MOEDA_PAGAMENTO) VALUES (:p, :t, 1, TRUNC(SYSDATE) - :dias, 'DEMO', SYSDATE, 10, 10, 1)",
                         b);
      }
    session->Commit();
    Liga();
  }
};

// The first call does the whole load, so every benchmark calls it before its loop to keep that out
// of the timing.
Dados& dados() {
  static Dados d;
  return d;
}

// Creates the list form and runs its query again with these parameters; it is closed first because
// they take effect at the next Open. A key of 0 is what abre passes for the whole list, a title's
// key brings just that one. The caller frees the form.
payables::TF_Titulo_Pagar* abreLista(double chave) {
  payables::TF_Titulo_Pagar* l = nullptr;
  Application->CreateForm(l);
  platform::db::TQuery& q = *l->Q_TituloPagar;
  q.Close();
  q.ParamByName("CHAVE").SetAsFloat(chave);
  q.ParamByName("EMPRESA").SetAsInteger(0);
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
  q.Open();
  return l;
}

// Rows seen by the last screen shown. The screen functions take and return nothing, so this is how
// the count reaches the benchmarks' counters.
int g_linhas = 0;

void abre() {
  payables::TF_Titulo_Pagar* l = abreLista(0);
  g_linhas = l->Q_TituloPagar->RecordCount();
  l->Free();
}

// Opens the list on a single title, so the edit button acts on that one. The handler has to be
// registered before the click: it runs while the editor is up, counts the payments and leaves
// through B_Sair, after which the click returns. Opening the list is therefore part of the
// measured time.
void mostraTitulo(int titulo) {
  payables::TF_Titulo_Pagar* l = abreLista(titulo);
  TScriptedDriver script;
  script.On("F_Titulo_Pagar_Detalhe", [](TCustomForm& f) {
    g_linhas = payables::F_Titulo_Pagar_Detalhe->Q_Baixa->RecordCount();
    UserClick(f, "B_Sair");
  });
  l->B_Altera->Click();
  l->Free();
}
// Wrappers without arguments, so that the same function serves the timed loop and bench::Captura.
void mostra() { mostraTitulo(kTitulo); }
void mostraMuitas() { mostraTitulo(kTituloMuitas); }

// A round is the form created, its query opened and counted, and the form freed.
void Lista_Abre(benchmark::State& state) {
  dados();
  for (auto _ : state) abre();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Lista_Abre)->Unit(benchmark::kMillisecond);

void Sqlite_Abre(benchmark::State& state) {
  dados();
  // The screen runs here, ahead of the loop, to have its statements recorded; only their replay is
  // timed.
  const auto replay = bench::Captura(*dados().session, abre);
  // A replay that returns false ends the loop early.
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Abre)->Unit(benchmark::kMillisecond);

// The counter comes from the editor's own dataset, so it should read 1000; another number means
// the screen did not load the payments inserted above.
void Editor_Mostra1000Baixas(benchmark::State& state) {
  dados();
  for (auto _ : state) mostra();
  state.counters["baixas"] = g_linhas;
}
BENCHMARK(Editor_Mostra1000Baixas)->Unit(benchmark::kMillisecond);

// Records the same mostra that the editor benchmark times, so the statements that open the list
// are in the replay as well.
void Sqlite_Mostra1000Baixas(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, mostra);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Mostra1000Baixas)->Unit(benchmark::kMillisecond);

// The number of payments follows kMuitasBaixas and not the name, so read the size of a run from
// the counter.
void Editor_Mostra10000Baixas(benchmark::State& state) {
  dados();
  for (auto _ : state) mostraMuitas();
  state.counters["baixas"] = g_linhas;
}
BENCHMARK(Editor_Mostra10000Baixas)->Unit(benchmark::kMillisecond);

// Replays what mostraMuitas sent for title 900001; compare it only with Editor_Mostra10000Baixas
// of the same run, as both depend on kMuitasBaixas.
void Sqlite_Mostra10000Baixas(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, mostraMuitas);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Mostra10000Baixas)->Unit(benchmark::kMillisecond);

}  // namespace
