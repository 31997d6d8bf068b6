// deps: edoc core suite platform_vcl platform_db platform_oracle platform_base
// edoc_tx2_bench.cpp - the NF-e TX2 builder over 50 outgoing notes of 200
// items each (gerarTX2NFe per note: header, references, invoice, parties,
// items with their DI and export parts, payments, the block stored), against
// the very statements it sent, captured from the connection and replayed
// through the raw SQLite API with their rows read (bench::Reproducao), and
// the same blocks by plain string building (name=value lines, each block
// joined with CR LF as it is stored).
// Gerenciador_* / Sqlite_* is the builder's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

constexpr int kPrimeira = 700000;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_tx2_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    notas = bench::Tamanho(50, 3);
    const int itens = bench::Tamanho(200, 5);
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_XML = '4.00', IDENTIFICACAO_AMBIENTE_NFE = 1", none);
    session->StartTransaction();
    for (int n = 0; n < notas; ++n) {
      const int id = kPrimeira + n;
      std::string num = std::to_string(id);
      num = std::string(9 - num.size(), '0') + num;
      platform::oracle::Binds b{{"id", Variant(id)},
                                {"k", Variant("3526011234567800019555001" + num + "1000012340")}};
      session->Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "CODIGO_EMPRESA, TIPO_DOCUMENTO, ORIGEM, NUMERO_DOCUMENTO, SERIE, NOME_DEST, DATA_EMISSAO, "
                       "VALOR_TOTAL, VALOR_PRODUTOS, CHAVE_ACESSO, FINALIDADE, NATUREZA_OPERACAO, DOCUMENTO_DEST, "
                       "UF_DEST, IND_IE_DEST) VALUES (:id, 0, 'D', 1, 1, 1, 'F', :id, '1', 'CLIENTE', SYSDATE, "
                       "1000, 1000, :k, 1, 'VENDA', '98765432000110', 'SP', 1)",
                       b);
      session->Execute("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) "
                       "VALUES (:id, 1, SYSDATE + 30, 1000)",
                       b);
      for (int i = 0; i < itens; ++i) {
        platform::oracle::Binds bi{{"item", Variant(id * 1000 + i)}, {"id", Variant(id)}, {"n", Variant(i + 1)}};
        session->Execute("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                         "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, "
                         "BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, CST_PIS, CST_COFINS) VALUES (:item, :id, :n, 'P' || :n, "
                         "'PRODUTO', '02013000', '5101', 'KG', 10, 0.5, 5, '000', 5, 12, 0.6, '01', '01')",
                         bi);
      }
    }
    session->Commit();
    Liga();
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
    form->lblAmbiente->SetCaption("Produção");  // as the status reading leaves it
  }
  ~Dados() { form->Free(); }
  TF_eDoc* form = nullptr;
  int notas = 0;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// One line of a block: a keyword alone, or a name and its value.
struct Linha {
  std::string nome, valor;
  bool campo = false;
};

/// The blocks of the last round, each line split at its first "=".
std::vector<std::vector<Linha>>& blocos() {
  static std::vector<std::vector<Linha>> b;
  return b;
}

/// Every note's block built and stored.
void gera() {
  std::size_t linhas = 0;
  blocos().clear();
  for (int n = 0; n < dados().notas; ++n) {
    edoc::TNFe r;
    r.id_nota = kPrimeira + n;
    dados().form->gerarTX2NFe(r);
    linhas += r.NFe.size();
    auto& b = blocos().emplace_back();
    for (const std::string& l : r.NFe) {
      const std::size_t p = l.find('=');
      if (p == std::string::npos) b.push_back({l, {}, false});
      else b.push_back({l.substr(0, p), l.substr(p + 1), true});
    }
  }
  benchmark::DoNotOptimize(linhas);
}

/// The same blocks by plain string building: the lines, then each block's text.
void monta() {
  for (const auto& b : blocos()) {
    std::vector<std::string> lista;
    lista.reserve(b.size());
    for (const Linha& l : b) lista.push_back(l.campo ? l.nome + "=" + l.valor : l.nome);
    std::string texto;
    for (const std::string& l : lista) texto += l + "\r\n";
    benchmark::DoNotOptimize(texto.data());
  }
}

void Gerenciador_TX2CinquentaNotas(benchmark::State& state) {
  dados();
  for (auto _ : state) gera();
}
BENCHMARK(Gerenciador_TX2CinquentaNotas)->Unit(benchmark::kMillisecond);

void Sqlite_TX2CinquentaNotas(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    monta();
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_TX2CinquentaNotas)->Unit(benchmark::kMillisecond);

}  // namespace
