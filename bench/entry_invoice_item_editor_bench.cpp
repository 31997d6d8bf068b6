// deps: entry_invoice_items core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_editor_bench.cpp - the item editor's unit cost over
// complement chains, against the very statements it sent, as the engine
// rewrote them, replayed through the raw SQLite API on the same connection.
//
// Custo_Cadeia / Sqlite_Cadeia: Valor_Unitario for 500 items, each on an
// invoice complemented twice (a chain of three invoices with a line of the
// material each), with the editor hidden as the record editor runs it: the
// category's return flag, three forward steps, two lines and three origin
// steps per item. The ratio is the cost of the editor's query objects,
// binding by name and the fields (aim: within 1.5x).
#include "BancoBench.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "platform/Variant.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using platform::Variant;
using platform::oracle::Binds;

const int kItens = bench::Tamanho(500, 50);
constexpr int kFornecedor = 10;

// Invoice keys: the first of chain k is k + 1, its complements 1000 + k + 1 and 2000 + k + 1.
int nota(int k, int elo) { return elo * 1000 + k + 1; }

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_item_editor_bench", false) {
    Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                     "DEVOLUCAO) VALUES (1, 'COMPRA', 0)",
                     none);
    for (int k = 0; k < kItens; ++k) {
      for (int elo = 0; elo < 3; ++elo) {
        // the chain: invoice numbers 10k+1, 10k+2, 10k+3, each complementing the previous
        Binds b{{"s", Variant(nota(k, elo))},
                {"n", Variant(10 * k + 1 + elo)},
                {"c", elo ? Variant(10 * k + elo) : Variant::Null()},
                {"sc", elo ? Variant("1") : Variant::Null()},
                {"f", Variant(kFornecedor)}};
        session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                         "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO, "
                         "TOTAL_PRODUTOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, SEQUENCIAL_CATEGORIA_ENTRADA) "
                         "VALUES (:s, 1, :f, :n, '1', :c, :sc, 1000, 10, 5, 0, 1)",
                         b);
        Binds i{{"i", Variant(nota(k, elo))}, {"s", Variant(nota(k, elo))}, {"m", Variant(1 + k % 50)},
                {"v", Variant(elo ? 50.0 : 1000.0)}, {"q", Variant(elo ? 0 : 100)}};
        session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR_MERCADORIA, QUANTIDADE_UND, ICMS, "
                         "CREDITA_ICMS, VALOR_IPI) VALUES (:i, :s, :m, 1, :v, :q, 18, 1, 5)",
                         i);
      }
    }
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

const char* const kCabecalho =
    "SELECT * FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA <= 500 ORDER BY SEQUENCIAL_NOTA_ENTRADA";
const char* const kItensSql =
    "SELECT I.*, M.ID_CLASSIFICACAO_FISCAL, 0 TOTAL_PRODUTOS_NOTA, 0 DESCONTOS_NOTA, 0 DESPESAS_ACESSORIAS_NOTA, "
    "       0 FRETE_NOTA "
    "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL M "
    " WHERE I.SEQUENCIAL_NOTA_ENTRADA <= 500 AND M.CODIGO_MATERIAL (+) = I.CODIGO_MATERIAL "
    " ORDER BY I.SEQUENCIAL_NOTA_ENTRADA";
const char* const kDevolucao =
    "SELECT /*PRG #1757*/ nvl(Devolucao,0) DEVOLUCAO FROM Talvo_Mat.Categoria_Nota_Entrada\n"
    " WHERE Sequencial_Categoria_Entrada = :SEQUENCIAL_CATEGORIA_ENTRADA";

/// The item editor hidden over the 500 items, as the record editor runs it.
struct Cadeia {
  Cadeia() {
    dados();
    editor = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr);
    for (platform::db::TQuery* q : {&cabecalho, &itens}) q->DatabaseName = "Data_Base";
    cabecalho.SQL.Add(kCabecalho);
    itens.SQL.Add(kItensSql);
    itens.SetCachedUpdates(true);
    cabecalho.Open();
    itens.Open();
    editor->Nota.Cabecalho = &cabecalho;
    editor->MainTable = &itens;
  }
  ~Cadeia() {
    editor->MainTable = nullptr;
    editor->Free();
  }
  /// Valor_Unitario on every item.
  void rodada() {
    double soma = 0;
    cabecalho.First();
    for (itens.First(); !itens.Eof(); itens.Next(), cabecalho.Next()) {
      itens.Edit();
      editor->Valor_Unitario(nullptr);
      soma += itens.FieldByName("VALOR_UNITARIO").AsFloat();
      itens.Cancel();
    }
    benchmark::DoNotOptimize(soma);
  }
  entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
  platform::db::TQuery cabecalho, itens;
};

void Custo_Cadeia(benchmark::State& st) {
  Cadeia c;
  for (auto _ : st) c.rodada();
}
BENCHMARK(Custo_Cadeia)->Unit(benchmark::kMillisecond);

/// The statements one round above sent, replayed (bench::Reproducao).
void Sqlite_Cadeia(benchmark::State& st) {
  Cadeia c;
  const auto replay = bench::Captura(*dados().session, [&c] { c.rodada(); });
  for (auto _ : st)
    if (!bench::Executa(st, *replay)) break;
  bench::Conta(st, *replay);
}
BENCHMARK(Sqlite_Cadeia)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
