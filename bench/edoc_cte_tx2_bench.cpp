// deps: edoc core suite platform_vcl platform_db platform_oracle platform_base
// edoc_cte_tx2_bench.cpp - the CT-e TX2 builder over a batch of 50 CT-e of
// 100 transported documents each (gerarTX2CTe per CT-e: the header, the
// parties, the documents, components, cargo, insurance, vehicles and drivers,
// the block stored), against the very statements it sent, captured from the
// connection and replayed through the raw SQLite API with their rows read
// (bench::Reproducao). Gerenciador_* / Sqlite_* is the builder's overhead
// (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

// First CT-e id. The constructor inserts ids kPrimeiro + n and gera() works the same ids out
// again, so both loops must share this base and the count in ctes: 50 CT-e take 710000 to 710049.
constexpr int kPrimeiro = 710000;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_cte_tx2_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    ctes = bench::Tamanho(50, 3);
    const int documentos = bench::Tamanho(100, 5);
    platform::oracle::Binds none;
    // This UPDATE and the INSERT after it act as a pair: company 1 ends with a parameter row
    // whether or not the database came with one. EDOC_DELIMITADOR is set only by the INSERT, so a
    // row already there keeps its own.
    session->Execute("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00', IDENTIFICACAO_AMBIENTE_NFE = 1 "
                     "WHERE CODIGO_EMPRESA = 1",
                     none);
    session->Execute("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, VERSAO_CTE_MODAL, IDENTIFICACAO_AMBIENTE_NFE, "
                     "EDOC_DELIMITADOR) SELECT 1, '4.00', 1, '|' FROM DUAL "
                     "WHERE NOT EXISTS (SELECT 1 FROM TALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1)",
                     none);
    // the carrier, the sender and the recipient as the CT-e's parties
    session->Execute("UPDATE TALVO_VEN.ENTIDADE SET NOME = 'TRANSPORTES RAPIDO SUL LTDA', CPF_CNPJ = '77888999000105', "
                     "RG_INSCRICAO = '283456789', ENDERECO = 'RUA DO PORTO', NUMERO = '100', BAIRRO = 'CENTRO', "
                     "CEP = '79002000', CIDADE = 'CAMPO GRANDE', UF = 'MS', CODIGO_MUNICIPIO_IBGE = '5002704' "
                     "WHERE ID_ENTIDADE = 112",
                     none);
    // Ids 110, 112 and 120 are only updated, so they must already exist: an UPDATE that matches no
    // row changes nothing, and the CT-e below would then point at parties without this data.
    session->Execute("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '11222333000181', RG_INSCRICAO = 'ISENTO', "
                     "ENDERECO = 'ESTRADA VELHA', NUMERO = 'KM 12', BAIRRO = 'ZONA RURAL', CEP = '14800000', "
                     "CIDADE = 'ARARAQUARA', UF = 'SP', CODIGO_MUNICIPIO_IBGE = '3503208' WHERE ID_ENTIDADE = 110",
                     none);
    session->Execute("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '12345678909', ENDERECO = 'RUA A', NUMERO = '5', "
                     "BAIRRO = 'VILA NOVA', CEP = '79100000', CIDADE = 'CAMPO GRANDE', UF = 'MS', "
                     "CODIGO_MUNICIPIO_IBGE = '5002704' WHERE ID_ENTIDADE = 120",
                     none);
    // One transaction holds the whole batch. Each CT-e takes five rows plus its documents, so 50
    // CT-e of 100 documents make 50 * 105 = 5,250 inserts under a single commit.
    session->StartTransaction();
    for (int n = 0; n < ctes; ++n) {
      const int id = kPrimeiro + n;
      std::string num = std::to_string(id);
      // Pads the number to nine digits, 710000 becoming 000710000, so that the key is 25 + 9 + 10
      // = 44 characters. An id longer than nine digits would wrap the unsigned subtraction.
      num = std::string(9 - num.size(), '0') + num;
      platform::oracle::Binds b{{"id", Variant(id)}, {"k", Variant("5026017788899900010557001" + num + "1000007003")}};
      // The figures agree with each other: 12 percent of the 350 base is the 42 of ICMS, and the
      // single component row further down carries the whole 350 of the service total.
      session->Execute(
          "INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, DATA_EMISSAO, SITUACAO, "
          "EMITENTE_ID_ENTIDADE, REMETENTE_ID_ENTIDADE, DESTINATARIO_ID_ENTIDADE, TOMADOR_PAPEL, "
          "MODELO_DOCUMENTO_FISCAL, CODIGO_EMPRESA, FECHADO, FORMA_EMISSAO, TIPO_CTE, CHAVE_ACESSO, CFOP, "
          "NATUREZA_OPERACAO, MODAL, TIPO_SERVICO, MUNICIPIO_ENVIO_CODIGO, MUNICIPIO_ENVIO_NOME, UF_ENVIO, "
          "MUNICIPIO_INICIO_CODIGO, MUNICIPIO_INICIO_NOME, UF_INICIO, MUNICIPIO_FIM_CODIGO, MUNICIPIO_FIM_NOME, "
          "UF_FIM, RETIRA, CST_ICMS, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, VALOR_PRESTACAO_SERVICO_TOTAL, "
          "VALOR_TOTAL_CARGA, PRODUTO_PREDOMINANTE, RNTRC, DATA_PREVISTA_ENTREGA, OBSERVACOES_GERAIS) "
          "VALUES (:id, :id, 1, 'CTe', SYSDATE, 'D', 112, 110, 120, 0, '57', 1, 1, 1, 0, :k, '6353', "
          "'PRESTACAO DE SERVICO DE TRANSPORTE', '01', 0, '5002704', 'CAMPO GRANDE', 'MS', '3503208', "
          "'ARARAQUARA', 'SP', '5002704', 'CAMPO GRANDE', 'MS', 1, '00', 350, 12, 42, 350, 12000, 'BOVINOS', "
          "'12345678', SYSDATE + 2, 'CARGA VIVA')",
          b);
      // The child tables with one row per CT-e reuse :id as their own key, which stays unique only
      // while there is a single row each.
      session->Execute("INSERT INTO TALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, CAPACIDADE_KG, TIPO_RODADO, "
                       "UF) VALUES (:id, :id, 'ABC1D23', 30000, '03', 'MS')",
                       b);
      session->Execute("INSERT INTO TALVO_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                       "VALUES (:id, :id, 'ANA MOTORISTA', '12345678909')",
                       b);
      session->Execute("INSERT INTO TALVO_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, VALOR) "
                       "VALUES (:id, :id, 350)",
                       b);
      session->Execute("INSERT INTO TALVO_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, UNIDADE, TIPO_MEDIDA, QUANTIDADE) "
                       "VALUES (:id, :id, '03', 'CABECAS', 42)",
                       b);
      for (int d = 0; d < documentos; ++d) {
        std::string nf = std::to_string(d + 1);
        nf = std::string(9 - nf.size(), '0') + nf;
        // The document id leaves room for 1,000 documents per CT-e: 710049 with d = 99 gives
        // 710049099, which still fits an int. The NF-e key depends on d alone, so every CT-e lists
        // the same keys.
        platform::oracle::Binds bd{{"doc", Variant(id * 1000 + d)},
                                   {"id", Variant(id)},
                                   {"k", Variant("3526011122233300018155001" + nf + "1000000453")}};
        session->Execute("INSERT INTO TALVO_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) "
                         "VALUES (:doc, :id, '55', :k)",
                         bd);
      }
    }
    session->Commit();
    Liga();
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    // The parameter goes in before Open, as the query reads it when it runs.
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
  }
  // The form was created with no owner, so it is freed here, before the base class takes down its
  // own members.
  ~Dados() { form->Free(); }
  TF_eDoc* form = nullptr;
  int ctes = 0;
};

// Built on the first call and kept until the program ends, so both benchmarks share one seeded
// database and one form.
Dados& dados() {
  static Dados d;
  return d;
}

/// The batch's header and every CT-e's block built and stored.
void gera() {
  std::vector<std::string> lote;
  dados().form->gerarLoteCTe(lote);
  std::size_t linhas = lote.size();
  for (int n = 0; n < dados().ctes; ++n) {
    // A fresh record for each CT-e, with only the id filled in. Its lines are read back from r.CTe
    // and added to the count, which keeps the result in use.
    edoc::TCTe r;
    r.id_cte = kPrimeiro + n;
    dados().form->gerarTX2CTe(r);
    linhas += r.CTe.size();
  }
  benchmark::DoNotOptimize(linhas);
}

void Gerenciador_TX2CinquentaCTe(benchmark::State& state) {
  // Called ahead of the loop so that seeding the database is not timed.
  dados();
  for (auto _ : state) gera();
}
BENCHMARK(Gerenciador_TX2CinquentaCTe)->Unit(benchmark::kMillisecond);

void Sqlite_TX2CinquentaCTe(benchmark::State& state) {
  // The capture runs once per benchmark call, outside the timed loop, which then only repeats what
  // was recorded.
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_TX2CinquentaCTe)->Unit(benchmark::kMillisecond);

}  // namespace
