// deps: payables entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// payables_installments_bench.cpp - "G&erar Parcelas" of a payable title:
// 120 installments of the demo's title 501 (company 2), which carries 50
// cost rows, generated from its editor as a clerk does it (the count typed,
// "&OK" confirmed): each installment with its copy of the 50 rows in its own
// transaction. Against the very statements it sent, captured from the
// connection and replayed through the raw SQLite API as bench::Reproducao
// runs it (each text prepared once, values bound, the rows the screen read,
// its transactions as it made them; the sequences' NEXTVAL among them).
// Before each round, outside the timing, the installments the last round
// made are deleted, so that both sides add to the same database.
// Editor_* / Sqlite_* is the screen's overhead (aim: 1.5x).
#include "BancoBench.h"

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

using platform::Variant;
using namespace platform::vcl;

constexpr int kTitulo = 501;
constexpr int kParcelas = 120;
constexpr int kCustos = 50;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("payables_installments_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->StartTransaction();
    auto exec = [&](const std::string& sql, platform::oracle::Binds b = {}) { session->Execute(sql, b); };
    // 1,000 of an invoice large enough for every installment to be whole
    exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 200000 WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
    exec("UPDATE TALVO_FIN.TITULO_PAGAR SET VALOR = 1000, NUMERO_TITULO = 'NF100-1/120' "
         "WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    for (int k = 1; k <= kCustos; ++k)
      exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
           "VALOR, ORIGEM) VALUES (:i, 501, :e, 20, 'M')",
           {{"i", Variant(9000000000.0 + k)}, {"e", Variant(100 + k)}});  // keys past the sequence's
    session->Commit();
    Liga();
  }
  /// The installments of a round (keys after the demo's) and their cost rows deleted: the title as before.
  void Limpa() {
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 503", none);
    session->Execute("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 503", none);
    session->Commit();
  }
  int Parcelas() {
    platform::oracle::Binds none;
    auto c = session->Query("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR > 503 "
                            "AND (SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR C WHERE "
                            "C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) = 50",
                            none);
    return c->Next() ? c->Value(0).AsInteger() : -1;
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// Title 501's editor opened from its list, the generator from the editor, the count typed, `corpo` run on it.
void noGerador(const std::function<void(TCustomForm&)>& corpo) {
  dados();
  payables::TF_Titulo_Pagar* lista = nullptr;
  Application->CreateForm(lista);
  platform::db::TQuery& q = *lista->Q_TituloPagar;
  q.Close();
  q.ParamByName("CHAVE").SetAsFloat(kTitulo);
  q.ParamByName("EMPRESA").SetAsInteger(0);
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
  q.Open();
  TScriptedDriver script;
  script.On("F_Titulo_Pagar_Detalhe", [](TCustomForm& e) {
    UserClick(e, "b_parcela");
    TScriptedDriver sair;
    sair.Reply(mrNo, "Dados alterados");
    UserClick(e, "B_Sair");
  });
  script.On("F_GerarParcelasContasPagar", [&](TCustomForm& g) {
    UserType(g, "Edit1", std::to_string(kParcelas));
    corpo(g);
    UserClick(g, "B_Sair");
  });
  lista->B_Altera->Click();
  lista->Free();
}

void gera(TCustomForm& g) {
  TScriptedDriver d;
  d.Reply(mrYes, "Confirma a criação das parcelas?");
  d.Reply(mrOk, "Parcelas geradas com sucesso !");
  UserClick(g, "B_OK");
}

void confere(benchmark::State& state) {
  const int n = dados().Parcelas();
  if (n != kParcelas) state.SkipWithError(("the round left " + std::to_string(n) + " whole installments").c_str());
}

void Editor_120ParcelasCom50Custos(benchmark::State& state) {
  noGerador([&](TCustomForm& g) {
    for (auto _ : state) {
      state.PauseTiming();
      dados().Limpa();
      state.ResumeTiming();
      gera(g);
    }
    confere(state);
  });
  dados().Limpa();
}
BENCHMARK(Editor_120ParcelasCom50Custos)->Unit(benchmark::kMillisecond);

void Sqlite_120ParcelasCom50Custos(benchmark::State& state) {
  noGerador([&](TCustomForm& g) {
    std::unique_ptr<bench::Reproducao> replay;
    try {
      replay = bench::Captura(*dados().session, [&g] { gera(g); }, [] { dados().Limpa(); });
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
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
BENCHMARK(Sqlite_120ParcelasCom50Custos)->Unit(benchmark::kMillisecond);

}  // namespace
