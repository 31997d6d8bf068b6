// deps: entry_invoice_items core suite platform_db platform_oracle platform_base
// entry_invoice_items_bench.cpp - the automatic entry-tax rule lookups and
// the item dataset, against the very statements they sent, as the engine
// rewrote them, replayed through the raw SQLite API on the same connection
// as bench::Reproducao runs it (each text prepared once, values bound, the
// rows read that the screen read).
//
// Regras_Busca / Sqlite_Regras: 1,500 lookups (500 ICMS, 500 IPI, 500
// PIS/COFINS) over 20,000 rules of 200 categories. The ratio is the cost of
// the lookups' query objects, binding by name, fields and result vectors
// (aim: within 1.5x).
// Itens_Abre / Sqlite_Itens: Q_Item_Entrada opened on an invoice of 500
// items (every column read).
#include "BancoBench.h"

#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"

#include "platform/Variant.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using platform::Variant;
using platform::oracle::Binds;

constexpr int kCategorias = 200;
constexpr int kRegrasIcms = 10000, kRegrasIpi = 5000, kRegrasPis = 5000;
constexpr int kBuscas = 500;  // of each kind
constexpr int kItens = 500;
const char* const kUFs[] = {"SP", "PR", "MG", "RS", "SC"};

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_items_bench", false) {
    Binds none;
    session->StartTransaction();
    for (int i = 0; i < kRegrasIcms; ++i) {
      Binds b{{"id", Variant(i + 1)},           {"c", Variant(1 + i % kCategorias)},
              {"o", Variant(kUFs[i % 5])},      {"n", Variant(i % 3 ? Variant(i % 5) : Variant::Null())},
              {"e", Variant(i % 4 ? Variant(i % 3) : Variant::Null())},
              {"cl", Variant(i % 2 ? Variant(100 + i % 50) : Variant::Null())},
              {"f", Variant::FromDate(45000.0 + i % 400)}};
      session->Execute(
          "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
          "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, NATUREZA_ESTABELECIMENTO, "
          "ENQUADRAMENTO_ESTABELECIMENTO, ID_CLASSIFICACAO_FISCAL, DATA_FINAL, CODIGO_NATUREZA_OPERACAO, "
          "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (:id, :c, :o, 'SP', :n, :e, :cl, :f, 1102, '000', 18)",
          b);
    }
    for (int i = 0; i < kRegrasIpi; ++i) {
      Binds b{{"id", Variant(i + 1)}, {"c", Variant(1 + i % kCategorias)},
              {"en", Variant(i % 3 ? Variant(1000 + i % 40) : Variant::Null())},
              {"cl", Variant(i % 2 ? Variant(100 + i % 50) : Variant::Null())}};
      session->Execute(
          "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, "
          "SEQUENCIAL_CATEGORIA_ENTRADA, ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL, CODIGO_SITUACAO_TRIBUTARIA, "
          "ALIQUOTA) VALUES (:id, :c, :en, :cl, '049', 5)",
          b);
    }
    for (int i = 0; i < kRegrasPis; ++i) {
      Binds b{{"id", Variant(i + 1)}, {"c", Variant(1 + i % kCategorias)},
              {"e", Variant(i % 4 ? Variant(1 + i % 3) : Variant::Null())},
              {"en", Variant(i % 3 ? Variant(1000 + i % 40) : Variant::Null())},
              {"cl", Variant(i % 2 ? Variant(100 + i % 50) : Variant::Null())}};
      session->Execute(
          "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
          "SEQUENCIAL_CATEGORIA_ENTRADA, ENQUADRAMENTO_ESTABELECIMENTO, ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL, "
          "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (:id, :c, :e, :en, :cl, '50', 1.65, 7.6)",
          b);
    }
    // an invoice of 500 items over 50 materials, 5 warehouses
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                     "CODIGO_FORNECEDOR, DATA_ENTRADA, SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (100, 1, 10, SYSDATE, 1)",
                     none);
    for (int m = 0; m < 50; ++m) {
      Binds b{{"m", Variant(m + 1)}, {"n", Variant("MATERIAL " + std::to_string(m))}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) "
                       "VALUES (:m, :n, 'UN')", b);
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                       "CODIGO_MATERIAL_FORNECEDOR) VALUES (:m, 10, :n)", b);
    }
    for (int a = 0; a < 5; ++a) {
      Binds b{{"a", Variant(a + 1)}, {"n", Variant("ALMOX " + std::to_string(a))}};
      session->Execute("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) "
                       "VALUES (:a, :n, 1)", b);
    }
    for (int i = 0; i < kItens; ++i) {
      Binds b{{"s", Variant(i + 1)}, {"m", Variant(1 + i % 50)}, {"a", Variant(1 + i % 5)},
              {"v", Variant(10.0 + i)}, {"q", Variant(1 + i % 7)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR_UNITARIO, QUANTIDADE_UND, VALOR_TOTAL, "
                       "CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_PIS, CODIGO_UNIDADE_MEDIDA) "
                       "VALUES (:s, 100, :m, :a, :v, :q, :v, '000', '70', 'UN')", b);
    }
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

// The arguments of lookup k.
int categoria(int k) { return 1 + (k * 37) % kCategorias; }
int classificacao(int k) { return 100 + k % 50; }
int entidade(int k) { return 1000 + k % 40; }
double dia(int k) { return 45000.0 + k % 500; }

/// The 1,500 lookups.
void busca() {
  std::size_t achadas = 0;
  for (int k = 0; k < kBuscas; ++k) {
    achadas += entry_invoice::RegraEncontrada(entry_invoice::BuscaRegraImpostoICMS(
        categoria(k), kUFs[k % 5], "SP", k % 5, k % 3, classificacao(k), dia(k)));
    achadas += entry_invoice::RegraEncontrada(
        entry_invoice::BuscaRegraImpostoIPI(categoria(k), classificacao(k), entidade(k), dia(k)));
    achadas += entry_invoice::RegraEncontrada(entry_invoice::BuscaRegraImpostoPisCofins(
        categoria(k), classificacao(k), 1 + k % 3, entidade(k), dia(k)));
  }
  benchmark::DoNotOptimize(achadas);
}

void Regras_Busca(benchmark::State& st) {
  dados();
  for (auto _ : st) busca();
}
BENCHMARK(Regras_Busca)->Unit(benchmark::kMillisecond);

/// The statements the lookups sent, replayed (bench::Reproducao).
void Sqlite_Regras(benchmark::State& st) {
  dados();
  const auto replay = bench::Captura(*dados().session, busca);
  for (auto _ : st)
    if (!bench::Executa(st, *replay)) break;
  bench::Conta(st, *replay);
}
BENCHMARK(Sqlite_Regras)->Unit(benchmark::kMillisecond);

/// The items opened and every field of every row read.
void abreItens(entry_invoice::TItensNotaEntrada& itens) {
  itens.Abre(100);
  auto& q = itens.Q_Item_Entrada;
  for (q.First(); !q.Eof(); q.Next())
    for (int i = 0; i < q.FieldCount(); ++i) benchmark::DoNotOptimize(q.Fields(i).Value());
  q.Close();
}

void Itens_Abre(benchmark::State& st) {
  dados();
  platform::db::TQuery cabecalho;  // the header is not read by the opening
  entry_invoice::TItensNotaEntrada itens(cabecalho);
  for (auto _ : st) abreItens(itens);
}
BENCHMARK(Itens_Abre)->Unit(benchmark::kMillisecond);

/// The statements one opening sent, replayed (bench::Reproducao).
void Sqlite_Itens(benchmark::State& st) {
  dados();
  platform::db::TQuery cabecalho;
  entry_invoice::TItensNotaEntrada itens(cabecalho);
  const auto replay = bench::Captura(*dados().session, [&itens] { abreItens(itens); });
  for (auto _ : st)
    if (!bench::Executa(st, *replay)) break;
  bench::Conta(st, *replay);
}
BENCHMARK(Sqlite_Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
