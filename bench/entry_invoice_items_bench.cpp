// deps: entry_invoice_items core suite platform_db platform_oracle platform_base
// entry_invoice_items_bench.cpp - the automatic entry-tax rule lookups and
// the item dataset, against the very statements they send, as the engine
// rewrites them, read through the raw SQLite API on the same connection.
//
// Regras_Busca / Sqlite_Regras: 1,500 lookups (500 ICMS, 500 IPI, 500
// PIS/COFINS) over 20,000 rules of 200 categories. The ratio is the cost of
// the lookups' query objects, binding by name, fields and result vectors
// (aim: within 1.5x).
// Itens_Abre / Sqlite_Itens: Q_Item_Entrada opened on an invoice of 500
// items (every column read), against its statement stepped through whole.
#include "BancoBench.h"

#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"

#include "platform/Variant.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

void Regras_Busca(benchmark::State& st) {
  Dados& d = dados();
  (void)d;
  for (auto _ : st) {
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
}
BENCHMARK(Regras_Busca)->Unit(benchmark::kMillisecond);

// One prepared statement, its parameters bound by name (any case).
struct Nativo {
  sqlite3_stmt* st = nullptr;
  Nativo(sqlite3* db, const std::string& texto) { sqlite3_prepare_v2(db, texto.c_str(), -1, &st, nullptr); }
  ~Nativo() { sqlite3_finalize(st); }
  int indice(const char* nome) {
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
      if (sqlite3_stricmp(sqlite3_bind_parameter_name(st, i) + 1, nome) == 0) return i;
    return 0;
  }
  void inteiro(const char* nome, int v) { sqlite3_bind_int64(st, indice(nome), v); }
  void texto(const char* nome, const char* v) { sqlite3_bind_text(st, indice(nome), v, -1, SQLITE_STATIC); }
  void data(const char* nome, double v) { sqlite3_bind_double(st, indice(nome), v); }
  // Reads every column of the row; true when there was one. Resets the statement unless told not to.
  bool le(bool reinicia = true) {
    bool achou = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
      achou = true;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
          case SQLITE_TEXT: benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))); break;
          default: break;
        }
      }
    }
    if (reinicia) sqlite3_reset(st);
    return achou;
  }
};

void Sqlite_Regras(benchmark::State& st) {
  Dados& d = dados();
  using entry_invoice::TextoBuscaRegra;
  using entry_invoice::TipoRegra;
  sqlite3* db = d.session->NativeHandle();
  Nativo icms(db, d.session->NativeText(TextoBuscaRegra(TipoRegra::ICMS)));
  Nativo ipi(db, d.session->NativeText(TextoBuscaRegra(TipoRegra::IPI)));
  Nativo pis(db, d.session->NativeText(TextoBuscaRegra(TipoRegra::PisCofins)));
  for (auto _ : st) {
    std::size_t achadas = 0;
    for (int k = 0; k < kBuscas; ++k) {
      icms.inteiro("sequencial_categoria_entrada", categoria(k));
      icms.texto("uf_origem", kUFs[k % 5]);
      icms.texto("uf_destino", "SP");
      icms.inteiro("natureza_estabelecimento", k % 5);
      icms.inteiro("enquadramento_estabelecimento", k % 3);
      icms.inteiro("id_classificacao_fiscal", classificacao(k));
      icms.data("Data_entrada", dia(k));
      achadas += icms.le();
      ipi.inteiro("sequencial_categoria_entrada", categoria(k));
      ipi.inteiro("id_classificacao_fiscal", classificacao(k));
      ipi.inteiro("id_entidade", entidade(k));
      ipi.data("Data_entrada", dia(k));
      achadas += ipi.le();
      pis.inteiro("sequencial_categoria_entrada", categoria(k));
      pis.inteiro("id_classificacao_fiscal", classificacao(k));
      pis.inteiro("enquadramento_estabelecimento", 1 + k % 3);
      pis.inteiro("id_entidade", entidade(k));
      pis.data("Data_entrada", dia(k));
      achadas += pis.le();
    }
    benchmark::DoNotOptimize(achadas);
  }
}
BENCHMARK(Sqlite_Regras)->Unit(benchmark::kMillisecond);

void Itens_Abre(benchmark::State& st) {
  Dados& d = dados();
  (void)d;
  platform::db::TQuery cabecalho;  // the header is not read by the opening
  entry_invoice::TItensNotaEntrada itens(cabecalho);
  for (auto _ : st) {
    itens.Abre(100);
    double soma = 0;
    auto& q = itens.Q_Item_Entrada;
    for (q.First(); !q.Eof(); q.Next())
      for (int i = 0; i < q.FieldCount(); ++i) benchmark::DoNotOptimize(q.Fields(i).Value());
    benchmark::DoNotOptimize(soma);
    q.Close();
  }
}
BENCHMARK(Itens_Abre)->Unit(benchmark::kMillisecond);

void Sqlite_Itens(benchmark::State& st) {
  Dados& d = dados();
  platform::db::TQuery cabecalho;  // the header is not read by the opening
  entry_invoice::TItensNotaEntrada itens(cabecalho);
  Nativo q(d.session->NativeHandle(), d.session->NativeText(itens.Q_Item_Entrada.SQL.Text()));
  for (auto _ : st) {
    q.inteiro("sequencial_nota_entrada", 100);
    int linhas = 0;
    while (q.le(false)) ++linhas;
    sqlite3_reset(q.st);
    benchmark::DoNotOptimize(linhas);
  }
}
BENCHMARK(Sqlite_Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
