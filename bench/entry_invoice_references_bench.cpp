// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_references_bench.cpp - the record editor's referenced
// documents on the demo database: the list of an invoice with 1,000
// references (the eight selects united) and a romaneio of 500 exit invoices
// expanded and saved through the referenced-document editor; each against
// the very statements it sent, as the engine rewrote them, captured from the
// connection and replayed through the raw SQLite API as bench::Reproducao
// runs it (each text prepared once, values bound, the rows the screen read,
// its transactions as it made them).
// Editor_* / Sqlite_* is the editor's overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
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

constexpr int kLista = 1001;     ///< the invoice with 1,000 references
constexpr int kRomaneio = 1004;  ///< the invoice a romaneio is referenced on
constexpr int kReferencias = 1000;
constexpr int kSaidas = 500;

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_references_bench") {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0", none);
    session->Execute("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET PERMITE_RELACIONAR_ROMANEIO = 1", none);
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = 'NS' "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = 1004", none);
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ID_ENTIDADE) "
                     "VALUES (21, 'D''AVILA FILIAL', '44555666000203', 111)", none);
    session->Execute("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (500)", none);
    for (int i = 0; i < kSaidas; ++i) {
      platform::oracle::Binds b{{"s", Variant(10000 + i)}, {"n", Variant(70000 + i)}};
      session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SERIE, ESPECIE, "
                       "SITUACAO, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, VALOR_TOTAL) "
                       "VALUES (:s, :n, '1', 'NFE', 'A', 21, 500, 100)", b);
    }
    // the list: entry invoices, exit invoices and the import's rows, a third each
    for (int i = 0; i < kReferencias; ++i) {
      platform::oracle::Binds b{{"id", Variant(800000 + i)},
                                {"e", i % 3 == 0 ? Variant(1002 + i % 2) : Variant::Null()},
                                {"s", i % 3 == 1 ? Variant(10000 + i % kSaidas) : Variant::Null()},
                                {"t", Variant(i % 3 == 0 ? "E" : i % 3 == 1 ? "S" : "I")}};
      session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                       "SEQUENCIAL_NOTA_ENTRADA, TIPO, NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, MODELO, "
                       "NUMERO_DOCUMENTO) VALUES (:id, 1001, :t, :e, :s, 'NFE', 9)", b);
    }
    session->Commit();
    AbreLista();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_linhas = 0;

void abreLista() {
  Dados& d = dados();
  d.lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kLista));
  d.editor->AbreDocumentosRelacionados();
  g_linhas = d.editor->q_DocumentosRelacionados->RecordCount();
}

void gravaRomaneio() {
  Dados& d = dados();
  d.lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kRomaneio));
  d.editor->AbreDocumentosRelacionados();
  TScriptedDriver script;
  script.On("F_Nota_entrada_Detalhe_Documento_Referenciados_Novo", [](TCustomForm& f) {
    UserType(f, "edt_romaneio_ns", "500");
    UserClick(f, "B_Grava");
  });
  d.editor->b_addDocumentosRelacionados->Click();
  g_linhas = d.editor->q_DocumentosRelacionados->RecordCount();
}

void limpaRomaneio() {
  platform::oracle::Binds none;
  dados().session->Execute("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 1004",
                           none);
  dados().session->Commit();
}

void Editor_Lista1000Referencias(benchmark::State& state) {
  dados();
  for (auto _ : state) abreLista();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Editor_Lista1000Referencias)->Unit(benchmark::kMillisecond);

void Sqlite_Lista1000Referencias(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, abreLista);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Lista1000Referencias)->Unit(benchmark::kMillisecond);

void Editor_Romaneio500Notas(benchmark::State& state) {
  dados();
  for (auto _ : state) {
    gravaRomaneio();
    state.PauseTiming();
    limpaRomaneio();
    state.ResumeTiming();
  }
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Editor_Romaneio500Notas)->Unit(benchmark::kMillisecond);

void Sqlite_Romaneio500Notas(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, gravaRomaneio, limpaRomaneio);
  limpaRomaneio();
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    state.PauseTiming();
    limpaRomaneio();
    state.ResumeTiming();
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Romaneio500Notas)->Unit(benchmark::kMillisecond);

}  // namespace
