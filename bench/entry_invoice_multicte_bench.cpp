// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_multicte_bench.cpp - the list's "Multi CTe" tab searched over
// 50,000 CT-e of the carrier integration (a year of them, a tenth with an
// entry invoice, every fiftieth complementary with its MD-e row), against the
// very statements the tab sent, as the engine rewrote them, replayed through
// the raw SQLite API on the same connection (bench::Reproducao: prepared once,
// values bound, the rows the tab read).
//
// MultiCTe_Pesquisa / Sqlite_MultiCTe is the tab's overhead (aim: within 1.5x):
// the dataset layer, the fields and the grid's columns.
#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;

const int kCTe = bench::Tamanho(50000, 1000);

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_multicte_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->Execute("UPDATE TALVO_VEN.PARAMETROS SET ATIVAR_INTEGRACAO_MULTI_CTE = 1 WHERE CODIGO_EMPRESA = 1", none);
    session->StartTransaction();
    for (int i = 0; i < kCTe; ++i) {
      // the carrier's CNPJ at its place in the key, the number and code from i
      const std::string n = std::to_string(1000000000 + i).substr(1);
      const std::string chave = "502412" "77888999000105" "57" "001" + n + "1" + n.substr(1) + "7";
      platform::oracle::Binds b{{"id", Variant(100 + i)}, {"c", Variant(chave)}, {"n", Variant(i)},
                                {"dias", Variant(i % 365)}, {"x", Variant("<cteProc versao=\"3.00\"/>")}};
      const bool complementar = i % 50 == 0;
      session->Execute(complementar
                           ? "INSERT INTO TALVO_VEN.MULTICTE_COMPLEMENTAR (ID_MULTICTE_COMPLEMENTAR, CODIGO_EMPRESA, "
                             "PROTOCOLO_INTEGRACAO, CTE_NUMERO, CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, "
                             "CTE_SITUACAO, CTE_XML, CTE_FINALIZADO) VALUES (:id, 1, :id, :n, '1', :c, "
                             "TRUNC(SYSDATE) - :dias, 'A', :x, 0)"
                           : "INSERT INTO TALVO_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, CODIGO_EMPRESA, "
                             "PROTOCOLO_INTEGRACAO, CTE_NUMERO, CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, "
                             "CTE_SITUACAO, CTE_XML, CTE_FINALIZADO) VALUES (:id, 1, :id, :n, '1', :c, "
                             "TRUNC(SYSDATE) - :dias, 'A', :x, 0)",
                       b);
      if (complementar)
        session->Execute("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, "
                         "NNF, SITUACAO_NFE, CNPJ_EMITENTE, DHEMI, TIPO_CONSULTA) VALUES (100000 + :id, 1, :c, :n, "
                         "'AUTORIZADA', '77888999000105', TRUNC(SYSDATE) - :dias, 'CTE')",
                         b);
      if (i % 10 == 1)
        session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                         "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, SITUACAO, "
                         "CHAVE_ACESSO_NFE) VALUES (100000 + :id, 1, 12, :n, '1', 'CTE', TRUNC(SYSDATE) - :dias, "
                         "TRUNC(SYSDATE) - :dias, 'F', :c)",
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

/// The list on its "Multi CTe" tab, the period a year back.
TF_Nota_Entrada_Novo* abreAba() {
  auto* l = platform::vcl::Create<TF_Nota_Entrada_Novo>(nullptr);
  l->Show();
  l->pgPrincipal->SetActivePage(l->tsMultiCTe);
  l->cxDataInicialMultiCTE->SetDate(platform::Date() - 366);
  return l;
}

void MultiCTe_Pesquisa(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = abreAba();
  for (auto _ : state) l->btnLocalizaClick(l);
  state.counters["linhas"] = l->Q_MultiCTE->RecordCount();
  l->Free();
}
BENCHMARK(MultiCTe_Pesquisa)->Unit(benchmark::kMillisecond);

/// One search as the tab ran it: its statements and the rows its grid read.
void Sqlite_MultiCTe(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = abreAba();
  const auto replay = bench::Captura(*dados().session, [l] { l->btnLocalizaClick(l); });
  l->Free();
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_MultiCTe)->Unit(benchmark::kMillisecond);

}  // namespace
