// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_bench.cpp - the entry-invoice list over 100,000 invoices
// (five years, every situation, 300 suppliers): opened with its default
// window (the last 60 days, the default boxes) and searched by a name
// "Contendo"; against the very statements the list sends, as the engine
// rewrites them, read through the raw SQLite API on the same connection.
//
// The ratios Lista_Abre / Sqlite_Abre and Lista_Pesquisa / Sqlite_Pesquisa
// are the list's overhead (aim: within 1.5x): the form and its other small
// statements (companies, boxes, configuration), the dataset layer, the
// fields and display formats.
#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;

constexpr int kNotas = 100000;
constexpr int kFornecedores = 300;
constexpr const char* kNome = "FORNECEDOR 1";  // 111 of the 300 names contain it

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->StartTransaction();
    for (int f = 0; f < kFornecedores; ++f) {
      platform::oracle::Binds b{{"c", Variant(100 + f)},
                                {"n", Variant("FORNECEDOR " + std::to_string(f) + " LTDA")},
                                {"g", Variant(std::to_string(10000000000000LL + f))}};
      session->Execute("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF) "
                       "VALUES (:c, :n, :g, 'SP')",
                       b);
    }
    static const char* const kSituacoes[] = {"A", "D", "V", "L", "O", "F", "C", "R"};
    for (int i = 0; i < kNotas; ++i) {
      platform::oracle::Binds b{{"s", Variant(10000 + i)},
                                {"e", Variant(1 + i % 2)},
                                {"f", Variant(100 + (i * 7) % kFornecedores)},
                                {"n", Variant(200000 + i)},
                                {"dias", Variant(i % 1826)},
                                {"sit", Variant(kSituacoes[i % 8])},
                                {"v", Variant(100.0 + i % 5000)}};
      session->Execute(
          "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_INDICE, "
          "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, "
          "ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTADA) VALUES (:s, :e, 1, :f, :n, '1', 'NFE', "
          "TRUNC(SYSDATE) - :dias - 1, TRUNC(SYSDATE) - :dias, :v, 'M', :sit, 1, 0)",
          b);
    }
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// Shown, as the host's modeless opening leaves it.
TF_Nota_Entrada_Novo* abreLista() {
  auto* l = platform::vcl::Create<TF_Nota_Entrada_Novo>(nullptr);
  l->Show();
  return l;
}

void pesquisa(TF_Nota_Entrada_Novo& l) {
  l.ComboCampo->SetItemIndex(4);
  l.ComboOperador->SetItemIndex(0);
  l.Word_Search->SetText(kNome);
  l.btnLocalizaClick(&l);
}

/// The statement the list last opened, rewritten, with its parameters' values.
struct Nativo {
  std::string texto;
  platform::db::TParams params;
  int linhas = 0;
};

Nativo capturaDe(TF_Nota_Entrada_Novo& l) {
  return {dados().session->NativeText(l.Q_Nota_Entrada->Text()), l.Q_Nota_Entrada->Params(),
          l.Q_Nota_Entrada->RecordCount()};
}

/// Every row and column of the rewritten statement through the raw API.
int leNativo(const Nativo& n) {
  sqlite3* db = dados().session->NativeHandle();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, n.texto.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
  for (int i = 0; i < n.params.Count(); ++i) {
    const int k = sqlite3_bind_parameter_index(st, (":" + n.params[i].Name).c_str());
    if (k == 0) continue;
    const Variant v = n.params[i].BindValue();
    switch (v.Type()) {
      case platform::VarType::Empty:
      case platform::VarType::Null: sqlite3_bind_null(st, k); break;
      case platform::VarType::Integer:
      case platform::VarType::Int64:
      case platform::VarType::Boolean: sqlite3_bind_int64(st, k, v.AsInt64()); break;
      case platform::VarType::Double:
      case platform::VarType::Currency: sqlite3_bind_double(st, k, v.AsFloat()); break;
      case platform::VarType::Date: sqlite3_bind_double(st, k, v.AsDateTime()); break;
      case platform::VarType::String: {
        const std::string s = v.AsString();
        sqlite3_bind_text(st, k, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
  int linhas = 0;
  std::size_t bytes = 0;
  double soma = 0;
  const int colunas = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < colunas; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: soma += sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
          bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                               std::size_t(sqlite3_column_bytes(st, c)))
                       .size();
          break;
        default: break;
      }
    }
    ++linhas;
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(soma);
  benchmark::DoNotOptimize(bytes);
  return linhas;
}

void Lista_Abre(benchmark::State& state) {
  dados();
  int linhas = 0;
  for (auto _ : state) {
    TF_Nota_Entrada_Novo* l = abreLista();
    linhas = l->Q_Nota_Entrada->RecordCount();
    l->Free();
  }
  state.counters["linhas"] = linhas;
}
BENCHMARK(Lista_Abre)->Unit(benchmark::kMillisecond);

/// The statement the list opens (after a search, when asked), read again and again.
void leNativoDaLista(benchmark::State& state, bool pesquisando) {
  dados();
  TF_Nota_Entrada_Novo* l = abreLista();
  if (pesquisando) pesquisa(*l);
  const Nativo n = capturaDe(*l);
  l->Free();
  for (auto _ : state)
    if (leNativo(n) != n.linhas) state.SkipWithError("a different number of rows");
  state.counters["linhas"] = n.linhas;
}

void Sqlite_Abre(benchmark::State& state) { leNativoDaLista(state, false); }
BENCHMARK(Sqlite_Abre)->Unit(benchmark::kMillisecond);

void Lista_Pesquisa(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = abreLista();
  for (auto _ : state) pesquisa(*l);
  state.counters["linhas"] = l->Q_Nota_Entrada->RecordCount();
  l->Free();
}
BENCHMARK(Lista_Pesquisa)->Unit(benchmark::kMillisecond);

void Sqlite_Pesquisa(benchmark::State& state) { leNativoDaLista(state, true); }
BENCHMARK(Sqlite_Pesquisa)->Unit(benchmark::kMillisecond);

}  // namespace
