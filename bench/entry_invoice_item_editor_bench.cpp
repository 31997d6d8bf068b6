// deps: entry_invoice_items core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_item_editor_bench.cpp - the item editor's unit cost over
// complement chains, against the very statements it sends, as the engine
// rewrites them, read through the raw SQLite API on the same connection.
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
#include <sqlite3.h>

#include <string>

namespace {

using platform::Variant;
using platform::oracle::Binds;

constexpr int kItens = 500;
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
    "SELECT I.*, 0 TOTAL_PRODUTOS_NOTA, 0 DESCONTOS_NOTA, 0 DESPESAS_ACESSORIAS_NOTA, 0 FRETE_NOTA "
    "  FROM TALVO_MAT.ITEM_ENTRADA I WHERE SEQUENCIAL_NOTA_ENTRADA <= 500 ORDER BY SEQUENCIAL_NOTA_ENTRADA";
const char* const kDevolucao =
    "SELECT /*PRG #1757*/ nvl(Devolucao,0) DEVOLUCAO FROM Talvo_Mat.Categoria_Nota_Entrada\n"
    " WHERE Sequencial_Categoria_Entrada = :SEQUENCIAL_CATEGORIA_ENTRADA";

void Custo_Cadeia(benchmark::State& st) {
  Dados& d = dados();
  (void)d;
  auto* editor = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr);
  platform::db::TQuery cabecalho, itens;
  for (platform::db::TQuery* q : {&cabecalho, &itens}) q->DatabaseName = "Data_Base";
  cabecalho.SQL.Add(kCabecalho);
  itens.SQL.Add(kItensSql);
  itens.SetCachedUpdates(true);
  cabecalho.Open();
  itens.Open();
  editor->Nota.Cabecalho = &cabecalho;
  editor->MainTable = &itens;
  for (auto _ : st) {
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
  editor->MainTable = nullptr;
  editor->Free();
}
BENCHMARK(Custo_Cadeia)->Unit(benchmark::kMillisecond);

// One prepared statement, its parameters bound by name (any case).
struct Nativo {
  sqlite3_stmt* st = nullptr;
  Nativo(sqlite3* db, const std::string& texto) { sqlite3_prepare_v2(db, texto.c_str(), -1, &st, nullptr); }
  ~Nativo() { sqlite3_finalize(st); }
  void numero(const char* nome, double v) {
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
      if (sqlite3_stricmp(sqlite3_bind_parameter_name(st, i) + 1, nome) == 0) sqlite3_bind_double(st, i, v);
  }
  /// Every column of the first row read; the key of its first column, or 0 when none.
  double le() {
    double chave = 0;
    if (sqlite3_step(st) == SQLITE_ROW) {
      chave = sqlite3_column_double(st, 0);
      for (int i = 0; i < sqlite3_column_count(st); ++i) benchmark::DoNotOptimize(sqlite3_column_double(st, i));
    }
    sqlite3_reset(st);
    return chave;
  }
};

void Sqlite_Cadeia(benchmark::State& st) {
  Dados& d = dados();
  auto* editor = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr);
  sqlite3* db = d.session->NativeHandle();
  Nativo devolucao(db, d.session->NativeText(kDevolucao));
  Nativo complementar(db, d.session->NativeText(editor->Q_NF_Complementar->SQL.Text()));
  Nativo item(db, d.session->NativeText(editor->Q_NF_Item->SQL.Text()));
  Nativo origem(db, d.session->NativeText(editor->Q_NF_Origem->SQL.Text()));
  auto passo = [](Nativo& q, double chave) {
    q.numero("EMPRESA", 1);
    q.numero("SEQUENCIAL_NOTA_ENTRADA", chave);
    q.numero("DEVOLUCAO", 0);
    q.numero("CLI_FOR", kFornecedor);
    return q.le();
  };
  for (auto _ : st) {
    double soma = 0;
    for (int k = 0; k < kItens; ++k) {
      devolucao.numero("SEQUENCIAL_CATEGORIA_ENTRADA", 1);
      soma += devolucao.le();
      double chave = nota(k, 0);
      for (double proxima; (proxima = passo(complementar, chave)) != 0;) chave = proxima;
      for (;;) {
        if (chave != nota(k, 0)) {
          item.numero("SEQUENCIAL_NOTA_ENTRADA", chave);
          item.numero("CODIGO_MATERIAL", 1 + k % 50);
          soma += item.le();
        }
        const double anterior = passo(origem, chave);
        if (anterior == 0) break;
        chave = anterior;
      }
    }
    benchmark::DoNotOptimize(soma);
  }
  editor->Free();
}
BENCHMARK(Sqlite_Cadeia)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
