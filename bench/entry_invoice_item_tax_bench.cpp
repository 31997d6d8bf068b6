// deps: entry_invoice_items core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_tax_bench.cpp - the item editor's tax state: one
// verifica_situacao with every update flag on, on an item of the record's own
// dataset, against the very statements it sent (as the engine rewrote
// them) replayed through the raw SQLite API on the same connection as
// bench::Reproducao runs it (each text prepared once, values bound, the rows
// the screen read).
//
// VerificaSituacao_TodasAsFlags / Sqlite_VerificaSituacao: a taxed ICMS, IPI
// and PIS/COFINS item under a special regime with an exemption rate, the ICMS
// on the NF-e above 0 and the supplier's injunction, so every step that can
// read the database does. The "statements" counter is what one call sends
// (aim: within 1.5x of the replay); EditaCancela is the bench's own edit and
// cancel of the item around each call. Both sides capture a call after the
// editor's first, which reads the installation's country it keeps. A shown editor makes one nested call more,
// from the ICMS value's change (AtualizaICMSDestacadoNfe); hidden, as here, not.
#include "BancoBench.h"

#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "platform/Variant.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Variant;
using platform::oracle::Binds;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_item_tax_bench", false) {
    Binds none;
    session->StartTransaction();
    for (const char* sql : {
             "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, DEDUZ_ICMS_PIS, DEDUZ_ICMS_COFINS) VALUES (1, 1, 1)",
             "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, "
             "LIMINAR_EXCLUIR_ICMS_BASE_PIS) VALUES (10, 'FORNECEDOR', 10, 1)",
             "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
             "POSSUI_REGIME_ESPECIAL) VALUES (1, 'COMPRA', 1)",
             "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA) VALUES (1102, 'FE')",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
             "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('020', 1, 0, 1, 0)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, CODIGO_TIPO_TRIBUTACAO) "
             "VALUES ('00', 1)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, "
             "CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO) VALUES ('50', 1, 1)",
             "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (1, 'PARAFUSO', 'UN')",
             "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (1, 'CENTRAL', 1)",
             "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
             "TOTAL_PRODUTOS, VALOR_SERVICO, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, SITUACAO, "
             "SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (1, 1, 10, 2000, 0, 40, 50, 0, 'A', 1)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
             "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
             "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, VALOR_MERCADORIA, VALOR_TOTAL, QUANTIDADE_UND, "
             "ICMS, REDUCAO_ICMS, IPI, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, ALIQUOTA_ISS, "
             "ALIQUOTA_DESONERACAO, VALOR_ICMS_DESTACADO_NFE) "
             "VALUES (1, 1, 1, 1, 1102, '020', '00', '50', 1000, 1000, 10, 18, 10, 5, 1.65, 7.6, 2, 10, 50)",
         })
      session->Execute(sql, none);
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The record editor's header row and item record on invoice 1, and a hidden editor on its item.
struct Sessao {
  platform::db::TQuery cabecalho;
  std::unique_ptr<entry_invoice::TItensNotaEntrada> itens;
  entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;

  Sessao() {
    cabecalho.DatabaseName = "Data_Base";
    cabecalho.SQL.Add("SELECT N.*, C.IMPORTACAO, C.CREDITO_CIAP FROM TALVO_MAT.NOTA_ENTRADA N, "
                      "TALVO_MAT.CATEGORIA_NOTA_ENTRADA C WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = "
                      "N.SEQUENCIAL_CATEGORIA_ENTRADA AND N.SEQUENCIAL_NOTA_ENTRADA = 1");
    cabecalho.Open();
    itens = std::make_unique<entry_invoice::TItensNotaEntrada>(cabecalho);
    itens->Abre(1);
    editor = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr);
    editor->Nota.Cabecalho = &cabecalho;
    editor->LigaItens(*itens);
    editor->MainTable = &itens->Q_Item_Entrada;
    editor->executaVerificaSituacao = true;
    platform::db::TQuery& categoria = *editor->Q_Categoria;
    categoria.ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(Variant(1));
    categoria.Open();
  }
  ~Sessao() {
    editor->MainTable = nullptr;
    editor->Free();
  }
  void verifica() {
    platform::db::TQuery& item = itens->Q_Item_Entrada;
    item.Edit();
    editor->verifica_situacao("020", "00", "50", true, true, true, true, true, true, true, true, true, true, true);
    benchmark::DoNotOptimize(item.FieldByName("VALOR_ICMS_NFE").AsFloat());
    item.Cancel();
  }
};

void VerificaSituacao_TodasAsFlags(benchmark::State& st) {
  Dados& d = dados();
  Sessao s;
  s.verifica();  // the editor's first call reads what it keeps for the later ones
  const auto replay = bench::Captura(*d.session, [&] { s.verifica(); });  // TALVO_BENCH_SQL shows them
  for (auto _ : st) s.verifica();
  st.counters["statements"] = static_cast<double>(replay->size());
}
BENCHMARK(VerificaSituacao_TodasAsFlags)->Unit(benchmark::kMicrosecond);

// The item's edit and cancel around each call above, alone: the replay has no counterpart.
void EditaCancela(benchmark::State& st) {
  dados();
  Sessao s;
  platform::db::TQuery& item = s.itens->Q_Item_Entrada;
  for (auto _ : st) {
    item.Edit();
    item.Cancel();
  }
}
BENCHMARK(EditaCancela)->Unit(benchmark::kMicrosecond);

void Sqlite_VerificaSituacao(benchmark::State& st) {
  Dados& d = dados();
  std::unique_ptr<bench::Reproducao> replay;
  {
    Sessao s;
    s.verifica();
    replay = bench::Captura(*d.session, [&] { s.verifica(); });
  }
  for (auto _ : st)
    if (!bench::Executa(st, *replay)) break;
  st.counters["statements"] = static_cast<double>(replay->size());
}
BENCHMARK(Sqlite_VerificaSituacao)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
