// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_distribution_bench.cpp - the save of one financial
// distribution row of an entry invoice of 500 items on the demo database,
// with the unified chart of accounts and REFERENCIADA 2 (the account must be
// the expense account of an item's material group, which the row checks look
// up over the items): the row editor's Grava (the checks, the apply, the
// commit) against the very statements it sent, captured from the connection
// and replayed through the raw SQLite API as bench::Reproducao runs it (each
// text prepared once, values bound, the rows the screen read, its
// transactions as it made them).
// Editor_* / Sqlite_* is the editor's overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using entry_invoice::TF_Nota_Entrada_Detalhe_Custo_Novo;
using entry_invoice::TF_Nota_Entrada_Detalhe_Novo;
using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;
using namespace platform::vcl;

constexpr int kNota = 1001;
constexpr int kItens = 500;

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_distribution_bench") {
    platform::oracle::Binds none;
    session->StartTransaction();
    // company 1 uses company 2's unified chart; its items' group spends on 3110102
    session->Execute("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)", none);
    session->Execute("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1", none);
    session->Execute("INSERT INTO TALVO_MAT.GRUPO_CONTA_CONTABIL (CODIGO_EMPRESA, CODIGO_FAMILIA, CODIGO_GRUPO, "
                     "CONTA_DESPESA_ESTOQUE) VALUES (1, 7, 70, 9202)",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                     "SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA_RELACIONADA) VALUES (1, 1001, 1004)",
                     none);
    for (int m = 0; m < 50; ++m) {
      platform::oracle::Binds b{{"m", Variant(900 + m)}, {"n", Variant("MATERIAL " + std::to_string(m))},
                                {"g", Variant(m == 49 ? 70 : 71)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO) "
                       "VALUES (:m, :n, 7, :g)",
                       b);
    }
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001", none);
    for (int i = 0; i < kItens; ++i) {
      platform::oracle::Binds b{{"s", Variant(900000 + i)}, {"n", Variant(kNota)}, {"m", Variant(900 + i % 50)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:s, :n, :m, 1, 2.5, 2.5)",
                       b);
    }
    session->Commit();
    AbreLista();
    custo = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(entry_invoice::F_Nota_Entrada_Detalhe_Custo_Novo);
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
    editor->plano_contas_unificado = custo->plano_contas_unificado = 1;
    for (platform::db::TQuery* q : {editor->Q_VerificaNotasReferenciadas, editor->Q_DistribuicaoCusto}) {
      q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(kNota);
      q->Open();
    }
    custo->MainTable = editor->Q_DistribuicaoCusto;
  }
  TF_Nota_Entrada_Detalhe_Custo_Novo* custo = nullptr;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// A new row on 3110102 (its group's expense account), as typed; its key already drawn.
void novaLinha() {
  platform::db::TQuery& q = *dados().editor->Q_DistribuicaoCusto;
  q.Append();
  q.FieldByName("CODIGO_EMPENHO").SetAsInteger(3110102);
  q.FieldByName("CODIGO_OBJETO_CUSTO").SetAsInteger(12);
  q.FieldByName("CONTA").SetAsInteger(3110102);
  q.FieldByName("VALOR").SetAsFloat(1);
}

void grava() { dados().custo->Grava(); }

void apagaLinhas() {
  sqlite3* db = dados().session->NativeHandle();
  if (sqlite3_exec(db, "DELETE FROM TALVO_MAT__NOTA_ENTRADA_CUSTO", nullptr, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "delete: %s\n", sqlite3_errmsg(db));
}

void Editor_GravaLinhaDistribuicao(benchmark::State& state) {
  dados();
  for (auto _ : state) {
    state.PauseTiming();
    novaLinha();
    state.ResumeTiming();
    grava();
  }
}
BENCHMARK(Editor_GravaLinhaDistribuicao)->Unit(benchmark::kMillisecond);

void Sqlite_GravaLinhaDistribuicao(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, grava, novaLinha);
  for (auto _ : state) {
    state.PauseTiming();
    apagaLinhas();  // the captured insert's key is free again
    state.ResumeTiming();
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_GravaLinhaDistribuicao)->Unit(benchmark::kMillisecond);

}  // namespace
