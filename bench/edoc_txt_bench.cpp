// deps: edoc core suite platform_vcl platform_db platform_oracle platform_os platform_base
// edoc_txt_bench.cpp - the NF-e TXT writer over 200 entry invoices of 100
// items each (TF_NFe.gerarNFe, emitter 2: the invoices' lookup, the header
// and item queries, every invoice's records and text row, the file), against
// the very statements it sent, captured from the connection and replayed
// through the raw SQLite API with their rows read (bench::Reproducao), plus
// the same file built by plain string building from its fields and written.
// Gerenciador_* / Sqlite_* is the writer's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/nfe_txt/U_NFe.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using edoc::TF_NFe;
using platform::Variant;

constexpr int kPrimeira = 800000;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_txt_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    notas = bench::Tamanho(200, 3);
    const int itens = bench::Tamanho(100, 5);
    pasta = std::filesystem::temp_directory_path() / ("edoc_txt_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    platform::oracle::Binds none;
    platform::oracle::Binds p{{"p", Variant(pasta.string())}};
    // the writer reads the settings of the session's company
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->StartTransaction();
    session->Execute("UPDATE TALVO_VEN.PARAMETROS SET TIPO_EMISSOR = 2, PASTA_DESTINO_NFE = :p, "
                     "IMPRIME_DANFE_CONFERENCIA = 0 WHERE CODIGO_EMPRESA = 1",
                     p);
    session->Execute("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
                     "VALUES (880001, 'CASCAVEL', 'PR', '4104808')",
                     none);
    session->Execute("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES ('88000001', 880001)", none);
    session->Execute("UPDATE TALVO_FIS.EMPRESA SET CEP = '88000001', UF = 'PR' WHERE CODIGO_EMPRESA = 1", none);
    session->Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, CEP) "
                     "VALUES (880001, 'FORNECEDOR', 'J', '11222333000181', '88000001')",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) "
                     "VALUES (880001, 'FORNECEDOR', 880001)",
                     none);
    for (int n = 0; n < notas; ++n) {
      const int seq = kPrimeira + n;
      platform::oracle::Binds b{{"s", Variant(seq)}, {"n", Variant(n + 1)}};
      session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                       "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, "
                       "TOTAL_PRODUTOS, SEQUENCIAL_CATEGORIA_ENTRADA, TIPO_FRETE, SITUACAO) VALUES (:s, 1, 880001, "
                       ":n, '1', SYSDATE, SYSDATE, 1000, 1000, 1, 'C', 'A')",
                       b);
      for (int i = 0; i < itens; ++i) {
        platform::oracle::Binds bi{{"i", Variant(seq * 1000 + i)}, {"s", Variant(seq)}};
        session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                         "CODIGO_MATERIAL, NCM, CODIGO_NATUREZA_OPERACAO, UNIDADE_ENTRADA, QUANTIDADE, "
                         "VALOR_UNITARIO, VALOR_TOTAL, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, "
                         "ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS) "
                         "VALUES (:i, :s, 1, '02013000', 1101, 'KG', 10, 1, 10, '000', 10, 18, 1.8, '001', '001')",
                         bi);
      }
    }
    session->Commit();
    Liga();
    for (int n = 0; n < notas; ++n) chaves[std::size_t(n + 1)] = kPrimeira + n;
  }
  ~Dados() { std::filesystem::remove_all(pasta); }
  edoc::TNronf chaves{};
  int notas = 0;
  std::filesystem::path pasta;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The last file written, as it was.
std::string& ultimoArquivo() {
  static std::string s;
  return s;
}

/// The file of every invoice written (its success message acknowledged).
void gera() {
  platform::vcl::TScriptedDriver script;
  auto* f = platform::vcl::Create<TF_NFe>(nullptr);
  f->gerarNFe(dados().chaves, dados().notas, "ES", -1, 0);
  f->Free();
  for (const auto& e : std::filesystem::directory_iterator(dados().pasta)) {
    std::ifstream in(e.path(), std::ios::binary);
    ultimoArquivo().assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(dados().pasta);
  std::filesystem::create_directories(dados().pasta);
}

/// The file's records, each as its fields ("|" after each, CR after each record).
std::vector<std::vector<std::string>> campos(const std::string& arquivo) {
  std::vector<std::vector<std::string>> r;
  std::size_t de = 0;
  while (de < arquivo.size()) {
    std::size_t fim = arquivo.find('\r', de);
    if (fim == std::string::npos) fim = arquivo.size();
    std::vector<std::string>& registro = r.emplace_back();
    for (std::size_t p = de; p < fim;) {
      const std::size_t barra = std::min(arquivo.find('|', p), fim);
      registro.push_back(arquivo.substr(p, barra - p));
      p = barra + 1;
    }
    de = fim + 1;
  }
  return r;
}

/// The same file by plain string building, written and removed.
void escreve(const std::vector<std::vector<std::string>>& registros, const std::string& caminho) {
  std::string t;
  for (const auto& registro : registros) {
    for (const std::string& c : registro) {
      t += c;
      t += '|';
    }
    t += '\r';
  }
  if (std::FILE* f = std::fopen(caminho.c_str(), "wb")) {
    std::fwrite(t.data(), 1, t.size(), f);
    std::fclose(f);
  }
  std::remove(caminho.c_str());
}

void Gerenciador_TXTDuzentasNotas(benchmark::State& state) {
  dados();
  for (auto _ : state) gera();
}
BENCHMARK(Gerenciador_TXTDuzentasNotas)->Unit(benchmark::kMillisecond);

void Sqlite_TXTDuzentasNotas(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  const auto registros = campos(ultimoArquivo());
  if (registros.empty()) {
    state.SkipWithError("the writer wrote no file");
    return;
  }
  const std::string caminho = (dados().pasta / "raw.txt").string();
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    escreve(registros, caminho);
  }
  bench::Conta(state, *replay);
  state.counters["registros"] = double(registros.size());
}
BENCHMARK(Sqlite_TXTDuzentasNotas)->Unit(benchmark::kMillisecond);

}  // namespace
