// deps: payables entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// payables_modality_bench.cpp - the payment-modality grid of a payable title
// with 1,000 modality rows: the editor shown and its "Modalidade Pagamento"
// tab brought forward, so that the grid opens with its fall-backs, totals
// and after-open (the free value, the title's portfolio value saved);
// against the very statements the screen sent, replayed through the raw
// SQLite API on the same connection (bench::Reproducao).
//
// The ratio Grade_Abre1000 / Sqlite_Abre1000 is the screen's overhead
// (aim: within 1.5x).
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

namespace {

using platform::Variant;
using namespace platform::vcl;

constexpr int kTitulo = 910000;
const int kLinhas = bench::Tamanho(1000, 200);

struct Dados : bench::BancoBench {
  Dados() : BancoBench("payables_modality_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(2); END;", none);
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, "
                     "CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, "
                     "CODIGO_INDICE, DATA_EMISSAO, DATA_VENCIMENTO, TIPO_DESCONTO) VALUES (910000, 2, 2, 10, 11, 'M1', "
                     "1000000, 'D', 1, TRUNC(SYSDATE) - 10, TRUNC(SYSDATE) + 20, 'P')",
                     none);
    for (int i = 0; i < kLinhas; ++i) {
      platform::oracle::Binds b{{"id", Variant(500000 + i)}, {"t", Variant(kTitulo)},
                                {"banco", Variant(i % 2 ? 341 : 1)}, {"v", Variant(10.0 + i % 7)}};
      session->Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, "
                       "SEQUENCIAL_TITULO_PAGAR, VALOR, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, "
                       "CODIGO_BANCO_MODALIDADE, LINHA_DIGITAVEL_BOLETO) VALUES (:id, :t, :v, '01', "
                       "'Crédito Conta Corrente', :banco, '111111111111222222222222333333333333444444444444')",
                       b);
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

void abreGrade() {
  payables::TF_Titulo_Pagar* l = nullptr;
  Application->CreateForm(l);
  platform::db::TQuery& q = *l->Q_TituloPagar;
  q.Close();
  q.ParamByName("CHAVE").SetAsFloat(kTitulo);
  q.ParamByName("EMPRESA").SetAsInteger(0);
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
  q.Open();
  TScriptedDriver script;
  script.On("F_Titulo_Pagar_Detalhe", [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet4");
    g_linhas = payables::F_Titulo_Pagar_Detalhe->Q_Titulo_Modalidade->RecordCount();
    if (q.UpdatesPending() || q.Modified()) script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  l->B_Altera->Click();
  l->Free();
}

void Grade_Abre1000(benchmark::State& state) {
  dados();
  for (auto _ : state) abreGrade();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Grade_Abre1000)->Unit(benchmark::kMillisecond);

void Sqlite_Abre1000(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, abreGrade);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Abre1000)->Unit(benchmark::kMillisecond);

}  // namespace
