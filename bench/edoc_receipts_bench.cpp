// deps: edoc core suite platform_print platform_vcl platform_db platform_oracle platform_base PkgConfig::PRINT_CAIRO
// edoc_receipts_bench.cpp - the delivery receipts of 200 NF-e of 30 items
// each (600 receipts of 13 lines) laid out and drawn to PDF, against the
// very statements the receipt ran (the page rows, each receipt's items, the
// last receipt's totals, the orders' traceability set written and the
// traceability summary read),
// captured from the connection and replayed through the raw SQLite API,
// followed by the same strings drawn at the same places straight with cairo.
// Comprovantes_ParaPdf / Raw_SqliteECairo is the overhead (aim: 1.5x).
#include "BancoBench.h"
#include "TextosCairo.h"

#include "edoc/U_eDoc.h"
#include "edoc/printing/U_eDocComprovantes.h"

#include "platform/db/Query.h"
#include "platform/print/Render.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace platform::print;
using platform::Variant;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_receipts_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    const int notas = bench::Tamanho(200, 4);
    session->StartTransaction();
    for (int n = 0; n < notas; ++n) {
      const int id = 700000 + n;
      platform::oracle::Binds b{{"id", Variant(id)}, {"n", Variant(n + 1)}};
      session->Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "CODIGO_EMPRESA, TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST) "
                       "VALUES (:id, 0, 'A', 1, 1, 1, :n, '1', 'NFe', 'CLIENTE RECEBEDOR')",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:id, 1, :n, 700, :id, :id)",
                       b);
      for (int i = 1; i <= 30; ++i) {
        platform::oracle::Binds item{{"k", Variant(id * 100 + i)},
                                     {"id", Variant(id)},
                                     {"i", Variant(i)},
                                     {"p", Variant("P" + std::to_string(100 + i))},
                                     {"d", Variant("PRODUTO DE TESTE NUMERO " + std::to_string(i))}};
        session->Execute("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                         "DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                         "VALUES (:k, :id, :i, :p, :d, 'KG', 2, 5, 10)",
                         item);
      }
      session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :id)", b);
    }
    session->Commit();
    Liga();
    form = platform::vcl::Create<edoc::TF_eDoc>(nullptr);
    recibos = new edoc::TComprovantesEDoc(*form);
  }
  ~Dados() { form->Free(); }
  edoc::TF_eDoc* form = nullptr;
  edoc::TComprovantesEDoc* recibos = nullptr;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// imprimeComprovante(13, ...) up to the device: the pages reopened with their orders and
/// traceability, the report laid out.
const TReportDocument& gera() {
  edoc::TComprovantesEDoc& c = *dados().recibos;
  c.preparaComprovante(13);
  return c.ppComprovante->Generate();
}

void Comprovantes_ParaPdf(benchmark::State& state) {
  dados();
  std::size_t paginas = 0;
  for (auto _ : state) {
    const TReportDocument& doc = gera();
    paginas = doc.pages.size();
    benchmark::DoNotOptimize(RenderPDF(doc).size());
  }
  state.counters["pages"] = double(paginas);
}
BENCHMARK(Comprovantes_ParaPdf)->Unit(benchmark::kMillisecond);

void Raw_SqliteECairo(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { benchmark::DoNotOptimize(&gera()); });
  const bench::PaginasDeTexto paginas = bench::TextosDe(gera());
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    benchmark::DoNotOptimize(bench::DesenhaTextos(paginas).data());
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Raw_SqliteECairo)->Unit(benchmark::kMillisecond);

}  // namespace
