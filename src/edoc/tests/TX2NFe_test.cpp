// TX2NFe_test.cpp - the NF-e TX2 builder on fixture notes: the line rule as
// a table, golden blocks checked in beside the tests (tests/data/*.tx2,
// compared line by line), the checks that refuse a note and the payments'
// technical-note rules.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/EDocSuite.h"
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

constexpr const char* kChaveSaida = "35260112345678000195550010000012341000012340";
constexpr const char* kChaveEntrada = "35260112345678000195550010000012351000012351";

class TX2 : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Exec("DELETE FROM TALVO_NFE.PARAMETROS");
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, IDENTIFICACAO_AMBIENTE_NFE, VERSAO_XML, EDOC_DELIMITADOR) "
         "VALUES (1, 1, '4.00', '|')");
    Exec("UPDATE TALVO_FIS.EMPRESA SET TIPO_PESSOA = 'J' WHERE CODIGO_EMPRESA = 1");
    form = std::make_unique<TF_eDoc>();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
  }
  void TearDown() override {
    form.reset();
    EDocSuite::TearDown();
  }
  /// An outgoing note 901 with two items (values of the fixture written out in the golden file).
  void notaSaida() {
    Exec(std::string("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, ORIGEM, NUMERO_DOCUMENTO, SERIE, NOME_DEST, DATA_EMISSAO, VALOR_TOTAL, VALOR_PRODUTOS, "
         "CHAVE_ACESSO, FINALIDADE, NATUREZA_OPERACAO, CODIGO_NUMERICO, DOCUMENTO_DEST, UF_DEST, IE_DEST, IND_IE_DEST, "
         "INFORMACOES_COMPLEMENTARES, ESPECIE_PAGAMENTO) VALUES (901, 0, 'D', 1, 1, 1, 'F', 1234, '1', "
         "'FRIGORIFICO BOM BOI LTDA', TO_DATE('05/01/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), 1500.5, 1500.5, '") +
         kChaveSaida + "', 1, 'VENDA DE MERCADORIA', '00001234', '98765432000110', 'SP', '123456789012', 1, "
         "'PEDIDO 77\r\n   ENTREGA  NA DOCA 3  ', 'AV')");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, EAN, NCM, "
         "CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, "
         "CST_PIS, CST_COFINS) VALUES (9011, 901, 1, '1001', 'CARNE BOVINA DIANTEIRO', '7891234567895', '02013000', "
         "'5101', 'KG', 100, 12.5, 1250, '000', 1250, 12, 150, '01', '01')");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, "
         "CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, CST_PIS, CST_COFINS) VALUES "
         "(9012, 901, 2, '1002', 'MIUDOS', '02062100', '5101', 'KG', 20.5, 12.2195121951, 250.5, '040', '07', '07')");
  }
  /// The outgoing note's references (both layouts by the company's version),
  /// invoice with two instalments, export, observation, parties, a DI with
  /// two additions on item 1, a DI without additions, an export, two indirect
  /// exports and a drawback on item 2.
  void anexosSaida() {
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET UF_EMBARQUE = 'SP', LOCAL_EMBARQUE = 'PORTO DE SANTOS' WHERE ID_NOTA_FISCAL = 901");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, CHAVE_ACESSO) "
         "VALUES (1, 901, 'DV', '35251112345678000195550010000000991000000995')");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, UF, AAMM, "
         "CNPJ, MODELO, SERIE, NUMERO) VALUES (2, 901, 'EN', '35', '2512', '11222333000181', '01', '2', '4455')");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, UF, AAMM, "
         "CPF, IE, MODELO, SERIE, NUMERO) VALUES (3, 901, 'PR', '50', '2512', '12345678909', '283456789', '04', '0', '88')");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, NUMERO_ECF, COO) "
         "VALUES (4, 901, 'EC', '001', '004321')");
    Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR, DESCONTO) VALUES "
         "(901, 2, TO_DATE('04/03/2026', 'DD/MM/YYYY'), 750.25, 0)");
    Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR, DESCONTO) VALUES "
         "(901, 1, TO_DATE('04/02/2026', 'DD/MM/YYYY'), 750.25, 0)");
    Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR, DESCONTO) VALUES "
         "(901, 3, TO_DATE('04/04/2026', 'DD/MM/YYYY'), 0, 0)");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_OBS_CONT (ID_NOTA_FISCAL, CAMPO, TEXTO) VALUES (901, 'Filial', 'FILIAL 02')");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, DOCUMENTO) VALUES (901, '11222333000181')");
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, DOCUMENTO) VALUES (901, '12345678909')");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA, NUMERO_DI, DATA_DI, LOCAL_DESEMBARACO, UF_DESEMBARACO, "
         "DATA_DESEMBARACO, VIA_TRANSPORTE, VALOR_AFRMM, TIPO_INTERMEDIO, CODIGO_EXPORTADOR) VALUES (9011, '2601234567', "
         "TO_DATE('02/01/2026', 'DD/MM/YYYY'), 'SANTOS', 'SP', TO_DATE('03/01/2026', 'DD/MM/YYYY'), 1, 35.1, 1, 'EXP01')");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA, NUMERO_ADICAO, FABRICANTE, VALOR_DESCONTO) "
         "VALUES (9011, 2, 'FAB B', 0)");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA, NUMERO_ADICAO, FABRICANTE, VALOR_DESCONTO, "
         "NUMERO_DRAWBACK) VALUES (9011, 1, 'FAB A', 10, '20260000001')");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA, NUMERO_DI, DATA_DI, LOCAL_DESEMBARACO, UF_DESEMBARACO, "
         "DATA_DESEMBARACO, VIA_TRANSPORTE, TIPO_INTERMEDIO, CODIGO_EXPORTADOR) VALUES (9012, '2609999999', "
         "TO_DATE('02/01/2026', 'DD/MM/YYYY'), 'PARANAGUA', 'PR', TO_DATE('03/01/2026', 'DD/MM/YYYY'), 1, 1, 'EXP02')");
    Exec("UPDATE TALVO_NFE.ITEM_NOTA SET NUMERO_DRAWNBACK = ' 20269999999' WHERE ID_ITEM_NOTA = 9012");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA, INDIRETA, NUMERO_RE, QUANTIDADE) "
         "VALUES (9012, 0, '260000000001', 20.5)");
    Exec(std::string("INSERT INTO TALVO_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA, INDIRETA, NUMERO_RE, CHAVE_NFE, "
         "QUANTIDADE) VALUES (9012, 1, '260000000003', '") + kChaveEntrada + "', 10)");
    Exec(std::string("INSERT INTO TALVO_NFE.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA, INDIRETA, NUMERO_RE, CHAVE_NFE, "
         "QUANTIDADE) VALUES (9012, 1, '260000000002', '") + kChaveEntrada + "', 10.5)");
  }
  /// An entry note 902 of an entry invoice (origin ES), one item, category 1.
  void notaEntrada() {
    Exec(std::string("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
         "CODIGO_EMPRESA, TIPO_DOCUMENTO, ORIGEM, CATEGORIA, NUMERO_DOCUMENTO, SERIE, NOME_DEST, DATA_EMISSAO, "
         "VALOR_TOTAL, VALOR_PRODUTOS, CHAVE_ACESSO, FINALIDADE, NATUREZA_OPERACAO, DOCUMENTO_DEST, UF_DEST, "
         "IND_IE_DEST) VALUES (902, 0, 'D', 1, 1, 0, 'ES', 1, 1235, '1', 'JOAO DA SILVA', "
         "TO_DATE('06/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'), 300, 300, '") + kChaveEntrada +
         "', 1, 'COMPRA DE GADO', '12345678909', 'MS', 9)");
    Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, NCM, "
         "CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, BASE_ICMS, CST_PIS, CST_COFINS) VALUES "
         "(9021, 902, 1, '500', 'BOVINO VIVO', '01022990', '1101', 'CB', 1, 300, 300, '051', 0, '73', '73')");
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
