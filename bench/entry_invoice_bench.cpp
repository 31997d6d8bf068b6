// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_bench.cpp - the entry-invoice list over 100,000 invoices
// (five years, every situation, 300 suppliers): opened with its default
// window (the last 60 days, the default boxes) and searched by a name
// "Contendo"; against the very statements the list sent, as the engine
// rewrote them, replayed through the raw SQLite API on the same connection
// (bench::Reproducao: prepared once, values bound, the rows the list read).
//
// The ratios Lista_Abre / Sqlite_Abre and Lista_Pesquisa / Sqlite_Pesquisa
// are the list's overhead (aim: within 1.5x): the form and its other small
// statements (companies, boxes, configuration), the dataset layer, the
// fields and display formats.
//
// ImportaXML_Pesquisa / Sqlite_ImportaXML: the "Importação XML" tab's search
// over 50,000 documents of the tax authority (a year of them) with 100,000
// manifest events, against its rewritten statement the same way (aim: within 1.5x).
#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;

const int kNotas = bench::Tamanho(100000, 2000);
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

/// The raw side replays what one round of the screen ran (see bench::Reproducao):
/// the opening, its every statement, the rows RecordCount read, the close.
void Sqlite_Abre(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, [] {
    TF_Nota_Entrada_Novo* l = abreLista();
    benchmark::DoNotOptimize(l->Q_Nota_Entrada->RecordCount());
    l->Free();
  });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Abre)->Unit(benchmark::kMillisecond);

void Lista_Pesquisa(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = abreLista();
  for (auto _ : state) pesquisa(*l);
  state.counters["linhas"] = l->Q_Nota_Entrada->RecordCount();
  l->Free();
}
BENCHMARK(Lista_Pesquisa)->Unit(benchmark::kMillisecond);

/// One search as the screen ran it: its statements and the rows its grid read.
void Sqlite_Pesquisa(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = abreLista();
  const auto replay = bench::Captura(*dados().session, [l] { pesquisa(*l); });
  l->Free();
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Pesquisa)->Unit(benchmark::kMillisecond);

// ---- the manifests' tab ------------------------------------------------------------

const int kDocumentos = bench::Tamanho(50000, 1000);

/// The documents and their events, added once to the list's data set.
void dadosMde() {
  static const bool kFeito = [] {
    auto& s = *dados().session;
    s.StartTransaction();
    static const char* const kEventos[] = {"2", "1", "3", "4"};
    for (int i = 0; i < kDocumentos; ++i) {
      const std::string chave = "3524" + std::to_string(10000000000000LL + i % kFornecedores) + "55001" +
                                std::to_string(100000000000000000LL + i) + "7";
      platform::oracle::Binds b{{"id", Variant(1000 + i)},
                                {"c", Variant(chave)},
                                {"n", Variant(i)},
                                {"cnpj", Variant(std::to_string(10000000000000LL + i % kFornecedores))},
                                {"dias", Variant(i % 365)},
                                {"sit", Variant(i % 20 == 0 ? "CANCELADA" : "AUTORIZADA")},
                                {"x", Variant(i % 3 == 0 ? "S" : "N")}};
      s.Execute("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, SERIE, "
                "NNF, SITUACAO_NFE, CNPJ_EMITENTE, NOME_EMITENTE, VALOR_TOTAL, DHEMI, TIPO_CONSULTA, XML_DOWNLOAD, "
                "XML_EXPORTADO, ARQUIVO_XML_INVALIDO, CIENCIAOPERACAO_CONFIRMADA) VALUES (:id, 1, :c, '1', :n, "
                ":sit, :cnpj, 'EMITENTE', 100, TRUNC(SYSDATE) - :dias, 'NFE', :x, :x, 'N', :x)",
                b);
      for (int e = 0; e < 2; ++e) {
        platform::oracle::Binds h{{"id", Variant(10000 + 2 * i + e)}, {"c", Variant(chave)},
                                  {"e", Variant(kEventos[(i + e) % 4])}};
        s.Execute("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, "
                  "DATA_EVENTO, USUARIO, WEBSERVICE_RETORNO) VALUES (:id, :c, :e, SYSDATE, 'DEMO', "
                  "'135|AUTORIZADA|')",
                  h);
      }
    }
    s.Commit();
    return true;
  }();
  (void)kFeito;
}

/// The list on its manifests' tab, the period a year back.
TF_Nota_Entrada_Novo* abreAbaMde() {
  TF_Nota_Entrada_Novo* l = abreLista();
  l->pgPrincipal->SetActivePage(l->tsImportacaoXML);
  l->cxDataInicial->SetDate(platform::Date() - 366);
  return l;
}

void ImportaXML_Pesquisa(benchmark::State& state) {
  dados();
  dadosMde();
  TF_Nota_Entrada_Novo* l = abreAbaMde();
  for (auto _ : state) l->btnLocalizaClick(l);
  state.counters["linhas"] = l->Q_ImportaXML->RecordCount();
  l->Free();
}
BENCHMARK(ImportaXML_Pesquisa)->Unit(benchmark::kMillisecond);

void Sqlite_ImportaXML(benchmark::State& state) {
  dados();
  dadosMde();
  TF_Nota_Entrada_Novo* l = abreAbaMde();
  const auto replay = bench::Captura(*dados().session, [l] { l->btnLocalizaClick(l); });
  l->Free();
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_ImportaXML)->Unit(benchmark::kMillisecond);

}  // namespace
