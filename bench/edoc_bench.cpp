// deps: edoc core suite platform_vcl platform_db platform_oracle platform_base
// edoc_bench.cpp - the document manager's selection over 10,000 invoices of
// one shipping manifest: "Selecionar Todos" (the list reopened, every shown
// row marked in view order, "No" to the 50-row question) and selecionarNFe
// (keys 1 and 10 emptied, one IN-list row per marked invoice, the work set
// reopened), against the very statements they sent, captured from the
// connection and replayed through the raw SQLite API (bench::Reproducao).
// Gerenciador_* / Sqlite_* is the form's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    const int n = bench::Tamanho(10000, 60);
    platform::oracle::Binds none;
    session->StartTransaction();
    for (int i = 0; i < n; ++i) {
      platform::oracle::Binds b{{"id", Variant(500000 + i)}, {"n", Variant(i + 1)}};
      session->Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "CODIGO_EMPRESA, TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, NOME_DEST) "
                       "VALUES (:id, 0, 'A', 1, 1, 1, :n, '1', 'CLIENTE')",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) VALUES (:id, 1, :n, 700, :id)",
                       b);
    }
    session->Commit();
    session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 700)", none);
    Liga();
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    for (platform::vcl::TTabSheet* t : {form->TabSheetNFe, form->TabSheetCTe, form->TabSheetNFSe,
                                        form->TabSheetOrdemCompra, form->TabSheetViagem, form->TabSheetMDFe})
      t->SetTabVisible(false);
    form->PageControl1->SetActivePage(form->TabSheetRomaneio);
    form->Q_Romaneio->Open();
  }
  ~Dados() { form->Free(); }
  TF_eDoc* form = nullptr;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// Select all (answering No) and the work set built from it.
void seleciona() {
  platform::vcl::TScriptedDriver script;
  script.Reply(platform::vcl::IDNO);
  dados().form->marcarSelecaoRomaneio(1);
  benchmark::DoNotOptimize(dados().form->selecionarNFe().RecordCount());
}

void Gerenciador_SelecionaTodosDezMil(benchmark::State& state) {
  dados();
  for (auto _ : state) seleciona();
}
BENCHMARK(Gerenciador_SelecionaTodosDezMil)->Unit(benchmark::kMillisecond);

void Sqlite_SelecionaTodosDezMil(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { seleciona(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_SelecionaTodosDezMil)->Unit(benchmark::kMillisecond);

}  // namespace
