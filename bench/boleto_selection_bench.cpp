// deps: banking_boleto core suite platform_db platform_oracle platform_base
// boleto_selection_bench.cpp - the boleto run's selection over 20,000 open
// receivables, each of its own invoice, every row read, against the very
// statement the query sent, replayed through the raw SQLite API on the same
// connection (bench::Reproducao): the package calls of the select list are
// the suite's routines on both sides.
//
//   Laser   sql_boleto_laser, the receivables of key 10 (CRITERIO-00 on,
//           CRITERIO-01 off), ordered as a run orders them;
//   Avulso  sql_boleto_avulso, the invoices of key 9 (CRITERIO-01 on,
//           CRITERIO-00 off), ordered as a billing run orders them.
//
// The ratios Selecao_X / Sqlite_X are the dataset layer's overhead (aim:
// within 1.5x).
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
      platform::oracle::Binds k{{"s", Variant(100000 + i)}, {"n", Variant(600000 + i)}};
      session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :s)", k);
      session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "CODIGO_CLIENTE) VALUES (:n, 1, :n + 200000, 20)",
                       k);
      session->Execute("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                       "SEQUENCIAL_NOTA_SAIDA) VALUES (:s, :n)",
                       k);
      session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, :n)", k);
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

/// One selection as a run opens it: the text, one section on, the run's order, every row read.
void seleciona(bool avulso) {
  auto q = avulso ? banking::NovaQ_Impressao_Boleto_Avulsa_Laser() : banking::NovaQ_Impressao_Boleto_Laser();
  core::AtivaSecoesSQL(*q, {"CRITERIO-00", "CRITERIO-01"}, false);
  core::AtivaSecoesSQL(*q, {avulso ? "CRITERIO-01" : "CRITERIO-00"}, true);
  q->SQL.Add(avulso ? " ORDER BY t.nota_saida, t.sequencial_titulo_receber "
                     : " ORDER BY t.sequencial_titulo_receber ");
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

void Selecao(benchmark::State& state, bool avulso) {
  dados();
  seleciona(avulso);  // warm, as the raw side's capture is
  for (auto _ : state) seleciona(avulso);
  state.counters["linhas"] = g_linhas;
}

void Sqlite(benchmark::State& state, bool avulso) {
  dados();
  const auto replay = bench::Captura(*dados().session, [avulso] { seleciona(avulso); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}

void Selecao_Laser(benchmark::State& state) { Selecao(state, false); }
BENCHMARK(Selecao_Laser)->Unit(benchmark::kMillisecond);
void Sqlite_Laser(benchmark::State& state) { Sqlite(state, false); }
BENCHMARK(Sqlite_Laser)->Unit(benchmark::kMillisecond);
void Selecao_Avulso(benchmark::State& state) { Selecao(state, true); }
BENCHMARK(Selecao_Avulso)->Unit(benchmark::kMillisecond);
void Sqlite_Avulso(benchmark::State& state) { Sqlite(state, true); }
BENCHMARK(Sqlite_Avulso)->Unit(benchmark::kMillisecond);

}  // namespace
