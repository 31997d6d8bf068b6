// deps: banking_boleto core suite platform_db platform_oracle platform_base
// boleto_selection_bench.cpp - the boleto run's selection, sql_boleto_laser,
// over 20,000 open receivables of key 10 (CRITERIO-00 on, CRITERIO-01 off,
// ordered as a run orders them, every row read), against the very statement
// the query sent, replayed through the raw SQLite API on the same connection
// (bench::Reproducao): the package calls of the select list are the suite's
// routines on both sides.
//
// The ratio Selecao_Laser / Sqlite_Laser is the dataset layer's overhead
// (aim: within 1.5x).
#include "BancoBench.h"

#include "banking/boleto/SelecaoBoleto.h"
#include "core/RotinasBanco.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>

namespace {

using platform::Variant;

const int kTitulos = bench::Tamanho(20000, 200);

struct Dados : bench::BancoBench {
  Dados() : BancoBench("boleto_selection_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    session->StartTransaction();
    for (int i = 0; i < kTitulos; ++i) {
      platform::oracle::Binds b{{"s", Variant(100000 + i)}, {"b", Variant(i % 3 == 0 ? 341 : 1)},
                                {"v", Variant(100.0 + i % 5000)}, {"d", Variant(i % 365)}};
      session->Execute(
          "INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
          "VALOR, VALOR_RECEBIDO, CODIGO_BANCO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, NUMERO_TITULO, ID_ESPECIE_COBRANCA, "
          "MULTA, MORA_DIARIA, DESCONTO, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO) "
          "VALUES (:s, 1, 1, :v, 0, :b, 20, 5, TO_CHAR(:s) || '/1', 71, 2, 0.5, 1, TRUNC(SYSDATE) - :d, "
          "TRUNC(SYSDATE) - :d + 30, TRUNC(SYSDATE) - :d + 30)",
          b);
      platform::oracle::Binds k{{"s", Variant(100000 + i)}};
      session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :s)", k);
    }
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_linhas = 0;

void seleciona() {
  auto q = banking::NovaQ_Impressao_Boleto_Laser();
  core::AtivaSecoesSQL(*q, {"CRITERIO-00", "CRITERIO-01"}, false);
  core::AtivaSecoesSQL(*q, {"CRITERIO-00"}, true);
  q->SQL.Add(" ORDER BY t.sequencial_titulo_receber ");
  q->ParamByName("OPCAO_VALOR").SetAsInteger(1);
  q->ParamByName("DATA_BASE").SetAsDate(platform::Date());
  q->Open();
  double soma = 0;
  int n = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    soma += q->FieldByName("VALOR").AsFloat();
    ++n;
  }
  benchmark::DoNotOptimize(soma);
  g_linhas = n;
}

void Selecao_Laser(benchmark::State& state) {
  dados();
  seleciona();  // warm, as the raw side's capture is
  for (auto _ : state) seleciona();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Selecao_Laser)->Unit(benchmark::kMillisecond);

void Sqlite_Laser(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, seleciona);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Laser)->Unit(benchmark::kMillisecond);

}  // namespace
