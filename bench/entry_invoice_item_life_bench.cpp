// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_life_bench.cpp - an invoice of 500 items saved item by
// item (each post: the item-save chain, the item written, the header's totals
// saved, the invoice's automatic taxes made again, in one transaction), and
// its 500 items recalculated after the header discount changes to 100 and
// back to 0 (shares, ICMS, the distribution spread again, the remainder and
// the taxes, in one transaction each); each against the very statements it sent, as the engine
// rewrote them, captured from the connection and replayed through the raw
// SQLite API as bench::Reproducao runs it (each text prepared once, values
// bound, the rows the screen read, a transaction per post as the screen made
// them). Editor_* / Sqlite_* is the overhead (aim: 1.5x).
#include "EditorBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/items/ItensNotaEntrada.h"

#include "platform/db/Query.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using platform::Variant;

constexpr int kNota = 1003;
const int kItens = bench::Tamanho(500, 50);

struct Dados : bench::EditorBench {
  Dados() : EditorBench("entry_invoice_item_life_bench") {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0", none);
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) "
                     "VALUES (9, 'CENTRAL', 1)",
                     none);
    for (int m = 0; m < 50; ++m) {
      platform::oracle::Binds b{{"m", Variant(900 + m)}, {"n", Variant("MATERIAL " + std::to_string(m))}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (:m, :n)", b);
      session->Execute("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (:m, 9, 1)",
                       b);
    }
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003", none);
    double total = 0;
    for (int i = 0; i < kItens; ++i) {
      const int q = 1 + i % 7;
      total += q * 2.5;
      platform::oracle::Binds b{
          {"s", Variant(900000 + i)}, {"n", Variant(kNota)}, {"q", Variant(q)}, {"m", Variant(900 + i % 50)},
          {"o", Variant(i)}};
      session->Execute(
          "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_MATERIAL, "
          "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
          "VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_UNITARIO, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, ICMS, "
          "TRIBUTACAO_ALTERADA_MANUAL, DESCONTO_NOTA, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, "
          "CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS) "
          "VALUES (:s, :n, :o, :m, 9, :q, :q, :q, 2.5, :q * 2.5, 2.5, :q * 2.5, 1556, 12, 0, 0, 2, 101, '500', '03', "
          "'70')",
          b);
      // One distribution row per item, keyed as the table is (invoice, material, warehouse).
      if (i < 50) {
        platform::oracle::Binds o{{"id", Variant(i + 1)}, {"m", Variant(900 + i)}};
        session->Execute(
            "INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
            "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (:id, 1003, :m, 9, 10)",
            o);
      }
    }
    platform::oracle::Binds t{{"t", Variant(total)}};
    session->Execute(
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0, DATA_EMISSAO = DATA_ENTRADA, DESCONTOS = 0, "
        "DESPESAS_ACESSORIAS = 0, VALOR_SERVICO = 0, TOTAL_PRODUTOS = :t WHERE SEQUENCIAL_NOTA_ENTRADA = 1003",
        t);
    session->Commit();
    AbreLista();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
    editor->ItensEntrada->Abre(kNota);
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_gravados = 0;
double g_frete = 0;

/// Every item posted with a new freight value: each is stored with the totals and the taxes.
void gravaItens() {
  Dados& d = dados();
  platform::db::TQuery& itens = *d.editor->Q_Item_Entrada;
  g_frete += 1;
  g_gravados = 0;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    itens.Edit();
    itens.FieldByName("VALOR_FRETE").SetAsFloat(g_frete);
    itens.Post();
    ++g_gravados;
  }
}

/// The header discount set to `novo`: every item's shares again.
void recalcula(double novo) {
  Dados& d = dados();
  platform::db::TQuery& nota = *d.lista->Q_Nota_Entrada;
  if (nota.State() == platform::db::TDataSetState::dsBrowse) nota.Edit();
  nota.FieldByName("DESCONTOS").SetAsFloat(novo);
  d.editor->new_descontos = novo;
  d.editor->RecalculaImpostoItens();
}
/// One round: the discount to 100 and back to 0, so every round (and the
/// captured one) sends the same statements whatever rounds ran before.
void recalculaIdaEVolta() {
  recalcula(100);
  recalcula(0);
}

void Editor_Grava500ItensUmAUm(benchmark::State& state) {
  dados();
  for (auto _ : state) gravaItens();
  if (g_gravados != kItens) state.SkipWithError(("posted " + std::to_string(g_gravados)).c_str());
}
BENCHMARK(Editor_Grava500ItensUmAUm)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(3));

void Sqlite_Grava500ItensUmAUm(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, gravaItens);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Grava500ItensUmAUm)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(3));

void Editor_Recalcula500Itens(benchmark::State& state) {
  dados();
  for (auto _ : state) recalculaIdaEVolta();
  if (dados().editor->old_descontos != 0) state.SkipWithError("the discount was not taken");
}
BENCHMARK(Editor_Recalcula500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_Recalcula500Itens(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, recalculaIdaEVolta);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Recalcula500Itens)->Unit(benchmark::kMillisecond);

}  // namespace
