// TX2NFe_test.cpp - the NF-e TX2 builder on fixture notes: the line rule as
// a table, golden blocks checked in beside the tests (tests/data/*.tx2,
// compared line by line), the checks that refuse a note and the payments'
// technical-note rules.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/NFeSuite.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace edoc {
namespace {

using platform::Variant;

using teste::kChaveEntrada;
using teste::kChaveSaida;

class TX2 : public teste::NFeSuite {
 protected:
  void SetUp() override {
    NFeSuite::SetUp();
    form = std::make_unique<TF_eDoc>();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
  }
  void TearDown() override {
    form.reset();
    NFeSuite::TearDown();
  }
  /// The golden file tests/data/<nome>, line by line.
  void confere(const std::string& gerado, const std::string& nome) {
    std::ifstream in("tests/data/" + nome);
    ASSERT_TRUE(in) << nome;
    std::vector<std::string> esperado, obtido;
    for (std::string l; std::getline(in, l);) esperado.push_back(l);
    std::istringstream g(gerado);
    for (std::string l; std::getline(g, l);) obtido.push_back(l);
    for (std::size_t i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
      EXPECT_EQ(i < obtido.size() ? obtido[i] : "<fim>", i < esperado.size() ? esperado[i] : "<fim>")
          << nome << " linha " << i + 1;
  }
  std::vector<std::string> log() const { return form->RichProgresso->Lines().Lines(); }
  std::string gera(int id) {
    TNFe r;
    r.id_nota = id;
    form->gerarTX2NFe(r);
    std::string t;
    for (const std::string& l : r.NFe) t += l + "\n";
    return t;
  }
  std::unique_ptr<TF_eDoc> form;
};

// ---- the line rule ---------------------------------------------------------------------------

struct CasoLinha {
  const char* nome;
  const char* select;  // the columns before the key column
  std::vector<std::string> esperado;
};

TEST_F(TX2, RegraDaLinha) {
  const CasoLinha casos[] = {
      {"uma coluna só: nada", "", {}},
      {"só a chave não nula", "NULL A, NULL B,", {}},
      {"nome em maiúsculas, valor aparado", "'  x  ' campo_B01,", {"CAMPO_B01=x"}},
      {"várias linhas viram uma", ":MULTI OBS_Z03,",
       {"OBS_Z03=linha 1 linha 2 fim"}},
      {"texto em branco não nulo", "' ' VAZIO_X,", {"VAZIO_X="}},
      {"nulos saltados, ordem das colunas", "'1' A, NULL B, '3' C,", {"A=1", "C=3"}},
      // a bare number is written with the platform's separator: the tag queries format theirs
      {"número sem formato", "12.5 N,", {"N=12,5"}},
  };
  for (const CasoLinha& c : casos) {
    SCOPED_TRACE(c.nome);
    auto q = core::NovaQuery();
    q->SQL.SetText(std::string("SELECT ") + c.select + " 99 CHAVE FROM DUAL");
    if (std::string(c.select).find(":MULTI") != std::string::npos)
      q->ParamByName("MULTI").SetValue(Variant("linha 1\r\n   linha 2  \nfim"));
    q->Open();
    std::vector<std::string> l;
    TF_eDoc::adicionarCamposTX2(l, *q);
    EXPECT_EQ(l, c.esperado);
  }
}

TEST_F(TX2, NumeroDoLote) {
  std::vector<std::string> l{"x"};
  const double a = form->gerarNumeroLote(l);
  const double b = form->gerarNumeroLote(l);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(l.at(1), "NumLote=" + std::to_string(static_cast<long long>(a)));
}

// ---- golden blocks ---------------------------------------------------------------------------

TEST_F(TX2, NotaDeEntrada) {
  notaEntrada();
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET TIPO_MOVIMENTACAO_CANCELAMENTO = 7 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  TNFe r;
  r.id_nota = 902;
  form->gerarTX2NFe(r);
  EXPECT_EQ(r.chave_acesso, kChaveEntrada);
  std::string t;
  for (const std::string& l : r.NFe) t += l + "\n";
  confere(t, "nfe_entrada.tx2");
  // stored on the note, CR LF
  const std::string guardado = Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 902").AsString();
  EXPECT_EQ(guardado.substr(0, 9), "INCLUIR\r\n");
  EXPECT_EQ(guardado.find("SALVAR\r\n", guardado.size() - 8), guardado.size() - 8);
  EXPECT_EQ(log(), (std::vector<std::string>{"Validando Categoria da Nota de Entrada",
                                             "Categoria da Nota de Entrada Validada!!"}));
}

TEST_F(TX2, NotaDeSaidaComTudo) {
  notaSaida();
  anexosSaida();
  confere(gera(901), "nfe_saida.tx2");
}

TEST_F(TX2, ReferenciasDoLeiaute2) {
  notaSaida();
  anexosSaida();
  Exec("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_XML = '2.00'");
  std::vector<std::string> l;
  form->gerarReferenciasTX2NFe(l, 901);
  std::string t;
  for (const std::string& x : l) t += x + "\n";
  confere(t, "nfe_referencias_leiaute2.tx2");
}

// ---- checks ----------------------------------------------------------------------------------

TEST_F(TX2, SeriePessoaFisica) {
  const struct {
    int serie;
    bool fisica, aceita;
  } casos[] = {{1, true, false}, {919, true, false}, {920, true, true}, {969, true, true},
               {970, true, false}, {1, false, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.serie);
    const std::string erro = Erro([&] { form->validarSerieEmitentePessoaFisica(c.serie, c.fisica); });
    if (c.aceita)
      EXPECT_EQ(erro, "");
    else
      EXPECT_EQ(erro, "Atenção! Série " + std::to_string(c.serie) +
                          " não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
                          "entre 920 e 969");
  }
  // through the builder: an individual issuer with series 1, nothing stored
  notaSaida();
  Exec("UPDATE TALVO_FIS.EMPRESA SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1");
  EXPECT_NE(Erro([&] { gera(901); }).find("Série 1 não permitida"), std::string::npos);
  EXPECT_TRUE(Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 901").IsClear());
}

TEST_F(TX2, CategoriaSemEstornoRecusada) {
  notaEntrada();
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N', "
       "TIPO_MOVIMENTACAO_CANCELAMENTO = NULL WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  const std::string desc =
      Valor("SELECT DESCRICAO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1").AsString();
  EXPECT_EQ(Erro([&] { gera(902); }),
            "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
            "Categoria da Nota!\rCategoria de Entrada: 1-" + desc);
  EXPECT_TRUE(Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 902").IsClear());
}

TEST_F(TX2, SemChaveDeAcesso) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 901");
  EXPECT_EQ(Erro([&] { gera(901); }), "Atenção! A Chave de acesso não foi gerada corretamente!");
  EXPECT_EQ(Erro([&] { gera(12345); }), "Atenção! A Chave de acesso não foi gerada corretamente!");
}

// ---- payments and technical notes ------------------------------------------------------------

TEST_F(TX2, MeioDePagamento17AntesDaVigencia) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET FORMA_PAGAMENTO_SEFAZ = '17' WHERE ID_NOTA_FISCAL = 901");
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '55', '1.00', 'P', TO_DATE('01/01/2099 00:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
  EXPECT_THROW(gera(901), platform::EAbort);
  EXPECT_EQ(Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 901").AsString(), "D");
  ASSERT_FALSE(log().empty());
  EXPECT_EQ(log().back(),
            "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "
            "01/01/2099 para o ambiente de P.");
  // in force: the payment goes
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2021', 'DD/MM/YYYY')");
  EXPECT_NE(gera(901).find("TPAG_YA02=17\n"), std::string::npos);
}

TEST_F(TX2, IndicadorDeIntermediador) {
  notaSaida();
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
       "IDENTIFICACAO_PERFIL) VALUES (901, 'MARKETPLACE', '55666777000199', 'LOJA-42')");
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CATEGORIA = 901, UTILIZA_INTERMEDIADOR = 1 WHERE ID_NOTA_FISCAL = 901");
  // not registered: no indicator, no intermediary
  std::string t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos);
  EXPECT_EQ(t.find("YB"), std::string::npos);
  // in force for the header (1.10) and the payments (1.00): indicator 1, YA with the intermediary, YB
  for (const char* v : {"1.00", "1.10"})
    Exec(std::string("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, "
         "DATA_VIGENCIA) VALUES ('2020.006', '55', '") + v + "', 'P', TO_DATE('05/04/2021', 'DD/MM/YYYY'))");
  t = gera(901);
  EXPECT_NE(t.find("INDINTERMED_B25C=1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("INCLUIRPARTE=YA\nTPAG_YA02=01\nVPAG_YA03=1500.50\nTPINTEGRA_YA04A=1\n"
                   "CNPJ_YA05=55666777000199\nSALVARPARTE=YA\n"
                   "INCLUIRPARTE=YB\nCNPJ_YB02=55666777000199\nIDCADINTTRAN_YB03=LOJA-42\nSALVARPARTE=YB\nSALVAR\n"),
            std::string::npos)
      << t;
  // the header in force, the payments' date not yet: the line is dropped
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2099', 'DD/MM/YYYY') "
       "WHERE VERSAO = '1.00'");
  t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos) << t;
  EXPECT_EQ(t.find("YB"), std::string::npos);
}

TEST_F(TX2, PagamentoComCartaoAntesEDepoisDaVigencia) {
  notaSaida();
  Exec("INSERT INTO TALVO_FIN.CREDENCIADORA_CARTAO (ID_CREDENCIADORA, NOME, CNPJ) VALUES (1, 'CIELO', '01027058000191')");
  Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, ID_CREDENCIADORA) "
       "VALUES (905, 'CARTAO DE CREDITO', 'CT', 1)");
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (9077, 9077, 905)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
       "SEQUENCIAL_PEDIDO) VALUES (9901, 1, 1234, 901, 9077)");
  Exec("INSERT INTO TALVO_VEN.TRANSACAO_CARTAO_PEDIDO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, CODIGO_AUTORIZACAO) "
       "VALUES (1, 9077, 'Visa', 'OLD001')");
  Exec("INSERT INTO TALVO_VEN.TRANSACAO_CARTAO_PEDIDO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, CODIGO_AUTORIZACAO) "
       "VALUES (2, 9077, 'MasterCard', 'A1B2C3')");
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
       "IDENTIFICACAO_PERFIL) VALUES (901, 'MARKETPLACE', '55666777000199', 'LOJA-42')");
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CATEGORIA = 901, UTILIZA_INTERMEDIADOR = 1 WHERE ID_NOTA_FISCAL = 901");
  for (const char* v : {"1.00", "1.10"})
    Exec(std::string("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, "
         "DATA_VIGENCIA) VALUES ('2020.006', '55', '") + v + "', 'P', TO_DATE('01/01/2099', 'DD/MM/YYYY'))");
  auto pagamentos = [](const std::string& t) { return t.substr(t.find("INCLUIRPARTE=YA")); };
  // before the technical note: the acquirer's CNPJ, no intermediary
  std::string t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos);
  confere(pagamentos(t), "nfe_cartao_antes.tx2");
  // from its date on: the intermediary in YA and its YB part
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('05/04/2021', 'DD/MM/YYYY')");
  t = gera(901);
  EXPECT_NE(t.find("INDINTERMED_B25C=1\n"), std::string::npos);
  confere(pagamentos(t), "nfe_cartao_depois.tx2");
}

TEST_F(TX2, HashDoResponsavelTecnico) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = '01'");
  form->Q_Parametros->Close();
  form->Q_Parametros->Open();
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.005', '55', '1.20', 'P', TO_DATE('01/06/2021', 'DD/MM/YYYY'))");
  // no technician's code: no hash, a red line
  std::string t = gera(901);
  EXPECT_EQ(t.find("HASHCSRT_ZD09"), std::string::npos);
  EXPECT_EQ(t.find("IDCSRT_ZD08"), std::string::npos);
  ASSERT_FALSE(log().empty());
  EXPECT_EQ(log().back(), "Código do Responsável Técnico não configurado: NF-e enviada sem o hash do CSRT.");
  // with it: SHA-1 of code + this note's key, whatever key the record held before
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::string("CSRT-TESTE-0001"));
  TNFe r;
  r.id_nota = 901;
  r.chave_acesso = kChaveEntrada;
  form->gerarTX2NFe(r);
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::nullopt);
  t.clear();
  for (const std::string& l : r.NFe) t += l + "\n";
  EXPECT_NE(t.find("IDCSRT_ZD08=01\nHASHCSRT_ZD09=79eb1f442c385db4c116244120caabade5ef6646\n"), std::string::npos)
      << t;
}

}  // namespace
}  // namespace edoc
