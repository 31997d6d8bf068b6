// deps: payables entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_due_dates_bench.cpp - the due dates of an entry invoice made
// by its supplier's carrier rule of 60 installments: the financial tab's
// "Adiciona" on the demo's invoice 2002 (company 2), shown from the list as
// a clerk opens it: the invoice saved, the checks, one title per installment
// with its key from the sequence, its number, its cost rows and the first's
// approval in one transaction, the grid read again. Against the very
// statements it sent, captured from the connection and replayed through the
// raw SQLite API as bench::Reproducao runs it (each text prepared once,
// values bound, the rows the screen read, its transactions as it made them;
// the sequence's NEXTVAL is one of them, so the raw side takes its numbers
// too). Before each round, outside the timing, the titles the last round
// made are deleted, so that both sides add to the same database.
// Editor_* / Sqlite_* is the screen's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "payables/U_Titulo_Pagar.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Novo;
using platform::Variant;
using namespace platform::vcl;

constexpr int kNota = 2002;
constexpr int kParcelas = 60;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_due_dates_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->StartTransaction();
    auto exec = [&](const std::string& sql, platform::oracle::Binds b = {}) { session->Execute(sql, b); };
    exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A', VALOR_TOTAL = 60000 WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
    exec("UPDATE TALVO_MAT.VENCIMENTOS_NOTA SET VALOR_PAGO = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
    // the supplier is a carrier whose rule pays the freight in 60 installments, ten days apart
    exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1, SEQUENCIAL_ESPECIE_TITULO = 11 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = (SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 2002)");
    exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
    exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) SELECT 9901, 'FRETES', F.ID_ENTIDADE, 77, 'S' "
         "FROM TALVO_MAT.FORNECEDOR F, TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 2002 "
         "AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR");
    for (int n = 1; n <= kParcelas; ++n)
      exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS VALUES (:id, 77, :n, :p, :d)",
           {{"id", Variant(9900 + n)}, {"n", Variant(n)}, {"p", Variant(1.5)}, {"d", Variant(10 * n)}});
    exec("INSERT INTO TALVO_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) "
         "SELECT C.SEQUENCIAL_ESPECIE_TITULO, UPPER(TRIM(USER)) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA C "
         "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = 1 AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.ESPECIE_TITULO_USUARIO U "
         "WHERE U.ID_ESPECIE_TITULO = C.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = UPPER(TRIM(USER)))");
    session->Commit();
    Liga();
  }
  /// The titles (and their cost rows) a round made deleted (the demo's keys end at 503): the invoice as before the round.
  void Limpa() {
    platform::oracle::Binds b{{"n", Variant(kNota)}};
    session->StartTransaction();
    session->Execute("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT "
                     "SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :n "
                     "AND SEQUENCIAL_TITULO_PAGAR > 503)",
                     b);
    session->Execute("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND SEQUENCIAL_TITULO_PAGAR > 503",
                     b);
    session->Commit();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_titulos = 0;  ///< the grid's rows after the last round

/// Company 2's invoice 2002 opened from the list, its financial tab shown, `corpo` run with its editor.
void naNota(const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& corpo) {
  dados();
  TScriptedDriver script;
  script.AutoOk = true;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& lista) {
    UserSelect(lista, "Combo_Empresa", 1);
    entry_invoice::F_Nota_Entrada_Novo->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
    TScriptedDriver editor;
    editor.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheetCusto");
      corpo(dynamic_cast<TF_Nota_Entrada_Detalhe_Novo&>(f));
      TScriptedDriver talvez;
      talvez.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    UserDblClick(lista, "cxGrid1");
    UserClick(lista, "B_Sair");
  });
  entry_invoice::Ex_F_Nota_Entrada_Novo(true);
}

void adiciona(TF_Nota_Entrada_Detalhe_Novo& e) {
  e.b_add_vencimento->Click();
  g_titulos = e.Q_Titulo_Pagar->RecordCount();
}

void confere(benchmark::State& state) {
  // the demo's title and one per installment
  if (g_titulos != kParcelas + 1)
    state.SkipWithError(("the grid lists " + std::to_string(g_titulos) + " titles").c_str());
}

void Editor_Vencimentos60Parcelas(benchmark::State& state) {
  naNota([&](TF_Nota_Entrada_Detalhe_Novo& e) {
    for (auto _ : state) {
      state.PauseTiming();
      dados().Limpa();
      state.ResumeTiming();
      adiciona(e);
    }
  });
  confere(state);
  dados().Limpa();
}
BENCHMARK(Editor_Vencimentos60Parcelas)->Unit(benchmark::kMillisecond);

void Sqlite_Vencimentos60Parcelas(benchmark::State& state) {
  naNota([&](TF_Nota_Entrada_Detalhe_Novo& e) {
    const auto replay = bench::Captura(*dados().session, [&e] { adiciona(e); }, [] { dados().Limpa(); });
    confere(state);
    for (auto _ : state) {
      state.PauseTiming();
      dados().Limpa();  // the captured keys are free again
      state.ResumeTiming();
      if (!bench::Executa(state, *replay)) break;
    }
    bench::Conta(state, *replay);
  });
  dados().Limpa();
}
BENCHMARK(Sqlite_Vencimentos60Parcelas)->Unit(benchmark::kMillisecond);

}  // namespace
