// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_close_bench.cpp - closing an entry invoice of 500 items
// whose physical reception has 500 items too (the validation, the titles'
// observations, the reception comparison, the save), and the reception
// comparison alone; each against the very statements it sent, as the engine
// rewrote them, captured from the connection and replayed through the raw
// SQLite API as bench::Reproducao runs it (each text prepared once, values
// bound, the rows the screen read, its transactions as it made them).
// Editor_* / Sqlite_* is the overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "suite/Registry.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Novo;
using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;
using namespace platform::vcl;

constexpr int kNota = 1003;
constexpr int kItens = 500;

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_close_bench") {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0", none);
    session->StartTransaction();
    // 500 items over 50 materials in KG (each with its product) and a reception of the same weights from
    // the supplier, into a category that updates the stock.
    for (int m = 0; m < 50; ++m) {
      platform::oracle::Binds b{{"m", Variant(900 + m)}, {"n", Variant("MATERIAL " + std::to_string(m))}};
      session->Execute(
          "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (:m, :n, 'KG')", b);
      session->Execute("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (:m, :m)", b);
    }
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003", none);
    session->Execute(
        "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, "
        "SERIE, ID_ENTIDADE) SELECT 77, 1, N.NOTA_ENTRADA, N.SERIE, F.ID_ENTIDADE "
        "FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F "
        "WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1003 AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR",
        none);
    session->Execute(
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'S' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
        "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003)",
        none);
    double total = 0;
    for (int i = 0; i < kItens; ++i) {
      const int q = 1 + i % 7;
      total += q * 2.5;
      platform::oracle::Binds b{
          {"s", Variant(900000 + i)}, {"n", Variant(kNota)}, {"q", Variant(q)}, {"m", Variant(900 + i % 50)}};
      session->Execute(
          "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
          "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
          "VALUES (:s, :n, :m, :q, 2.5, :q * 2.5)",
          b);
      session->Execute(
          "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (:s, 77, :m, 1, :q)",
          b);
    }
    session->Execute(
        "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, OBSERVACAO) "
        "VALUES (77, 1003, 'obs')",
        none);
    platform::oracle::Binds t{{"t", Variant(total)}};
    session->Execute(
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0, DATA_EMISSAO = DATA_ENTRADA, "
        "TOTAL_PRODUTOS = :t WHERE SEQUENCIAL_NOTA_ENTRADA = 1003",
        t);
    session->Commit();
    AbreLista();
    editor->OnCommit = [this](bool e) { editor->EnviaReclassificacaoWebHooks(e); };
    comparacao.DatabaseName = "Data_Base";
    comparacao.SQL.SetText(
        "SELECT * FROM TABLE(TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:N)) "
        "ORDER BY CODIGO_MATERIAL");
  }
  /// The invoice open again, as the list reads it.
  void reabre() {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'V' WHERE SEQUENCIAL_NOTA_ENTRADA = 1003", none);
    lista->Q_Nota_Entrada->Close();
    lista->Q_Nota_Entrada->Open();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
  }
  platform::db::TQuery comparacao;
};

Dados& dados() {
  static Dados d;
  return d;
}

std::string g_situacao;
int g_materiais = 0;

void fecha() {
  Dados& d = dados();
  d.editor->b_conferir_nota->SetCaption("&Fechar Nota");
  d.editor->b_conferir_nota->Click();
  g_situacao = d.lista->Q_Nota_Entrada->FieldByName("SITUACAO").AsString();
  d.lista->Q_Nota_Entrada->Cancel();
}

/// The comparison's routine called straight, so that its statements are the connection's own
/// (SQLite traces no statement run from inside a table function's scan).
void comparaDireto() {
  static const platform::oracle::Routine* r = [] {
    static const auto todas = suite::AllRoutines();
    for (const auto& x : todas)
      if (x.name == "TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA") return &x;
    return static_cast<const platform::oracle::Routine*>(nullptr);
  }();
  g_materiais = int(r->rows(*dados().session, {Variant(kNota)}).size());
}

void compara() {
  Dados& d = dados();
  d.comparacao.Close();
  d.comparacao.ParamByName("N").SetAsInteger(kNota);
  d.comparacao.Open();
  g_materiais = d.comparacao.RecordCount();
}

void Editor_Fecha500Itens(benchmark::State& state) {
  Dados& d = dados();
  for (auto _ : state) {
    state.PauseTiming();
    d.reabre();
    state.ResumeTiming();
    fecha();
  }
  if (g_situacao != "F") state.SkipWithError(("closed as " + g_situacao).c_str());
}
BENCHMARK(Editor_Fecha500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_Fecha500Itens(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, fecha, [] { dados().reabre(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Fecha500Itens)->Unit(benchmark::kMillisecond);

void Editor_ComparacaoRecepcao(benchmark::State& state) {
  dados();
  for (auto _ : state) compara();
  state.counters["materiais"] = g_materiais;
}
BENCHMARK(Editor_ComparacaoRecepcao)->Unit(benchmark::kMillisecond);

void Sqlite_ComparacaoRecepcao(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, comparaDireto);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_ComparacaoRecepcao)->Unit(benchmark::kMillisecond);

}  // namespace
