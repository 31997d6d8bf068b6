// SAT_test.cpp - the CF-e SAT client against a SAT service of its own on
// 127.0.0.1: the client's checks in order, its TX2 up to FIM, send, consult,
// cancellation, the reply readers and the service's faults.
#include "edoc/pdv/U_SAT.h"

#include "edoc/U_eDoc.h"
#include "edoc/pdv/Global_Library.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Settings.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;
using teste::ServidorFalso;

// The consult reply and the default send reply both carry this key, and the tests expect to find
// it in CHAVE_ACESSO exactly as written, "CFe" prefix included.
const std::string kChaveCFe = "CFe35260112345678000195590009000010000011234";

// Undoes form encoding in one pass over the bytes: "Rua+5%2C" becomes "Rua 5,". It leaves '=' and
// '&' alone, so a body made of one field comes back with its name, as in "chavenota=...".
std::string decodifica(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Decoded characters are never scanned again, so "%2B" gives a real plus sign while a bare '+'
    // gives a space.
    if (s[i] == '+') r += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      // The length test above lets a '%' without two characters after it through as plain text;
      // std::stoi throws if the first of the two is no hex digit.
      r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else r += s[i];
  }
  return r;
}

/// The SAT service: sales it accepted by integration id; replies scripted per path.
class SATFalso {
 public:
  // The handler captures this, so the object must stay where it was built; the mutex member
  // already rules out copying and moving it.
  explicit SATFalso(ServidorFalso::Modo modo = ServidorFalso::Modo::Normal, bool tls = true) : m_servidor(modo, tls) {
    m_servidor.Responde = [this](const Pedido& p) { return atende(p); };
  }
  std::string Host() const { return m_servidor.Url().substr(0, m_servidor.Url().rfind(':')); }
  int Porta() const { return m_servidor.Porta(); }
  std::vector<Pedido> Pedidos() const { return m_servidor.Pedidos(); }
  std::mutex m;
  // Fields are split by the same '|' that SetUp writes to SAT_DELIMITADOR. The third one holds the
  // status, and the reply has neither document number nor authorisation time; those come with the
  // consult.
  std::string envio = "PROT1|" + kChaveCFe + "|06000|Emitido com sucesso|x";
  std::string cancelamento = "PROT2|07000|Cancelamento aceito";
  std::string situacao = "06000";
  // Decides what a consult answers. A send sets it, and tests also set it directly to start with a
  // sale the service knows or has forgotten.
  bool conhece = false;
  // Body of the latest send after decoding, kept so a test can compare it with what the client
  // stored in TXT2.
  std::string tx2;
  // When set, it answers every path before any routing, so a send neither fills tx2 nor changes
  // conhece.
  std::optional<Resposta> fixa;
  int demora = 0;  ///< milliseconds before each reply

 private:
  Resposta atende(const Pedido& p) {
    // Held through the delay as well, so requests are answered one at a time and a slow reply also
    // holds up the next one.
    std::lock_guard<std::mutex> g(m);
    if (demora) std::this_thread::sleep_for(std::chrono::milliseconds(demora));
    if (fixa) return *fixa;
    if (p.caminho == "/ManagerAPIWeb/nfce/envia") {
      tx2 = decodifica(p.corpo);
      // Recomputed on each send, so a rejected one makes the service forget an earlier acceptance.
      // It looks for the code anywhere in the text, so a reply with the wrong delimiter still
      // counts as accepted here.
      conhece = envio.find("06000") != std::string::npos;
      return {200, envio};
    }
    if (p.caminho == "/ManagerAPIWeb/nfce/consultaoffline") {
      if (!conhece) return {200, "Nenhum registro foi encontrado"};
      // Eleven fields. The fifth and sixth become DATA_AUTORIZACAO and the seventh
      // NUMERO_DOCUMENTO: 2026-01-05, 10:31:02 and 123 are what the send test reads back from the
      // sale.
      return {200, kChaveCFe + "|x|" + situacao + "|x|2026-01-05|10:31:02|123|x|x|Autorizado|y"};
    }
    if (p.caminho == "/ManagerAPIWeb/nfce/cancela") return {200, cancelamento};
    if (p.caminho == "/ManagerAPIWeb/nfce/imprime") return {200, "OK"};
    return {404, "?"};
  }
  // Declared last so that it is destroyed first: its handler uses the mutex and the reply fields
  // above, which must outlive it.
  ServidorFalso m_servidor;
};

// Fixture with one company, one PDV pointing at sat, and sale 9001 in state 'D' with one item and
// two payments. Tests change these rows with SQL and then build a client or go through the form,
// since the client takes its settings from the database.
class SAT : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    // The session comes from the base SetUp, so this has to follow it, and it has to precede any
    // client or form.
    Global_Library::DefineDBXConnection(session.get());
    Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = '12.345.678/0001-95', INSCRICAO_ESTADUAL = '111.222.333' "
         "WHERE CODIGO_EMPRESA = 1");
    // The CNPJs are stored with punctuation on purpose; the TX2 test expects the digits alone.
    Exec("INSERT INTO TALVO_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_GRUPO, EDOC_USUARIO, EDOC_SENHA, SAT_DELIMITADOR, "
         "CNPJ_SOFTWARE_HOUSE, IDENTIFICACAO_AMBIENTE_NFCE) VALUES (1, 'G1', 'pdv', :s, '|', '16.716.114/0001-72', 1)",
         {{"s", Variant(teste::kSenha)}});
    Exec("INSERT INTO TALVO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SAT_ID_MODELO_DOCUMENTO) VALUES (1, 59)");
    // sat is a fixture member, so it already has its host and port when this row is written.
    Exec("INSERT INTO TALVO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, MODO_INTEGRACAO, FORMA_IMPRESSAO, SAT_IP, "
         "SAT_PORTA, SAT_SERIE, SAT_VERSAO, SAT_SIGN_AC, NFCE_IMPRESSORA) VALUES (7, 1, 1, 'ONLINE', 'E', :h, :p, "
         "'900001', '0.07', 'SGN-AC', 'Bematech')",
         {{"h", Variant(sat.Host())}, {"p", Variant(std::to_string(sat.Porta()))}});
    Exec("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) VALUES "
         "(1, '01', 'Dinheiro', 1)");
    Exec("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) VALUES "
         "(4, '04', 'Débito', 1)");
    // The all-zero CPF marks a sale without an identified consumer; tests that need the address
    // checks replace it and link an ENTIDADE. The change of 1.50 matters to the payment lines of
    // the TX2.
    Exec("INSERT INTO TALVO_PDV.CUPOM (ID_CUPOM, SITUACAO, NUMERO_CUPOM, CRIACAO_DATA, TIPO_EMISSAO_NFCE, CODIGO_EMPRESA, "
         "SEQUENCIAL_PDV, CPF, VALOR_TROCO) VALUES (9001, 'D', 9001, TO_DATE('05/01/2026 09:00', 'DD/MM/YYYY HH24:MI'), "
         "1, 1, 7, '00000000000', 1.5)");
    // Several values are picked to be transformed on the way out: accents and 'º' in the
    // description, dots in the NCM, ORIGEM 9 and a three-digit CST.
    Exec("INSERT INTO TALVO_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, DESCRICAO, NCM, "
         "CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ORIGEM, CST_ICMS, ALIQUOTA_ICMS, CST_PIS, ALIQUOTA_PIS, "
         "VALOR_PIS, CST_COFINS, ALIQUOTA_COFINS, VALOR_COFINS, VALOR_TRIBUTOS) VALUES (90011, 9001, 1, 'P1', "
         "'Açúcar 1º', '1701.99.00', '5102', 'KG', 2, 4.25, 8.5, 9, '000', 18, '01', 1.65, 0.14, '03', 7.6, 0.65, 1.2)");
    Exec("INSERT INTO TALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, ORIGEM, VALOR) "
         "VALUES (1, 9001, 1, 'M', 5)");
    Exec("INSERT INTO TALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, ORIGEM, VALOR) "
         "VALUES (2, 9001, 4, 'M', 5)");
    script.AutoOk = true;
  }
  void TearDown() override {
    // The form goes while the connection is still registered, and the base TearDown comes last.
    // F_eDoc is a global, so a form left here would reach the next test.
    FreeAndNil(F_eDoc);
    Global_Library::DefineDBXConnection(nullptr);
    EDocSuite::TearDown();
  }
  // Creates the form on first use and then hands back the same one; TearDown frees it. The
  // connection type is set on every call, before the form is used.
  TF_eDoc& form() {
    if (!F_eDoc) Application->CreateForm(F_eDoc);
    F_eDoc->FtipoConexao = TTipoConexao::tcDBE;
    return *F_eDoc;
  }
  // Builds a new client each time, so changes made by SQL since the last call are picked up. The
  // constructor runs its checks first, and a failed one throws out of here; use erroAoCriar when a
  // refusal is expected.
  std::vector<std::string> tx2() {
    TSAT s(9001, TTipoConexao::tcDBE);
    TNFCe r;
    r.id_NFCe = 9001;
    s.GerarTX2Sat(0, r, nullptr, nullptr);
    return r.NFCe;
  }
  // Returns the message of the constructor's exception, or an empty string when the client starts.
  // The client is destroyed at once, which also lets F_SAT go away between calls.
  std::string erroAoCriar() {
    try {
      TSAT s(9001, TTipoConexao::tcDBE);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  std::string sit() { return Valor("SELECT SITUACAO FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").AsString(); }
  // Matches a whole line exactly, leading spaces and embedded \r included; a fragment of a line is
  // not found.
  bool logou(const std::string& t) const {
    const auto l = fita.Lines().Lines();
    return std::find(l.begin(), l.end(), t) != l.end();
  }
  SATFalso sat;
  TScriptedDriver script;
  TRichEdit fita{nullptr};
  TFormaEmissao normal{1, "Normal", ""};
};

// Compares the complete list, so an extra, missing or moved line fails. Worked values: PIS 1.65 %
// goes out as 0.0165, ORIGEM 9 as 0, CST '000' as 00, and the cash payment as 5.00 + 1.50 change =
// 6.50, after the card. With CST_COFINS 03 the quantity 2.00 and the value 0.65 are sent instead
// of a percentage.
TEST_F(SAT, TX2AteOFimSemAcentos) {
  EXPECT_EQ(tx2(), (std::vector<std::string>{
                       "Formato=tx2", "IdIntegracao=9001", "INCLUIR",
                       "VERSAODADOSENT_A03=0.07", "CNPJ_B11=16716114000172", "SIGNAC_B12=SGN-AC",
                       "NUMEROCAIXA_B14=007", "CNPJ_C02=12345678000195", "IE_C12=111222333", "IM_C13=",
                       "CREGTRIBISSQN_C15=", "INDRATISSQN_C16=N", "CNPJ_E02=", "VCFELEI12741_W22=1.20",
                       "INCLUIRITEM", "NITEM_H02=1", "CPROD_I02=P1", "XPROD_I04=Acucar 1.", "NCM_I05=17019900",
                       "CFOP_I06=5102", "UCOM_I07=KG", "QCOM_I08=2.0000", "VUNCOM_I09=4.25", "INDREGRA_I11=A",
                       "VITEM12741_M02=1.20", "ORIG_N06=0", "CST_N07=00", "PICMS_N08=18.00", "CST_Q07=01",
                       "VBC_Q08=8.50", "PPIS_Q09=0.0165", "CST_S07=03", "QBCPROD_S11=2.00", "VALIQPROD_S12=0.65",
                       "SALVARITEM",
                       "INCLUIRPARTE=PAGAMENTO", "CMP_WA03=04", "VMP_WA04=5.00", "SALVARPARTE=PAGAMENTO",
                       "INCLUIRPARTE=PAGAMENTO", "CMP_WA03=01", "VMP_WA04=6.50", "SALVARPARTE=PAGAMENTO",
                       "SALVAR"}));
  // homologation: the test CNPJs and registration
  Exec("UPDATE TALVO_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 2");
  // The indexes below follow the header order checked above: 4 is CNPJ_B11, 7 is CNPJ_C02 and 8 is
  // IE_C12. A new header line before them shifts all three.
  const std::vector<std::string> h = tx2();
  EXPECT_EQ(h[4], "CNPJ_B11=22222222222222");
  EXPECT_EQ(h[7], "CNPJ_C02=11111111111111");
  EXPECT_EQ(h[8], "IE_C12=111111111111");
}

// No broken setting is repaired before the next is broken, so each expected message must win over
// those of the earlier cases. The table therefore runs from the last check to the first: the port
// is tested before the delimiter, then the software house's CNPJ, version, document model,
// signature and finally the client's address.
TEST_F(SAT, VerificacoesDoClienteNaOrdem) {
  EXPECT_EQ(erroAoCriar(), "");  // the anonymous consumer needs no address
  Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (99101, 'São Paulo', 'SP')");
  Exec("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES ('01001000', 99101)");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ENDERECO, CEP) VALUES (5, 'Jo', 'Rua', '01001000')");
  // A real CPF together with a linked client turns the address checks on; that record has no
  // BAIRRO, and this failure stays in place underneath all the cases below.
  Exec("UPDATE TALVO_PDV.CUPOM SET CPF = '12345678909', ID_ENTIDADE = 5 WHERE ID_CUPOM = 9001");
  EXPECT_EQ(erroAoCriar(), "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no "
                           "cadastro do cliente.");
  struct Caso {
    const char* sql;
    const char* mensagem;
  };
  for (const Caso& c : {Caso{"UPDATE TALVO_PDV.PDV SET SAT_SIGN_AC = NULL", "A assinatura do SAT não está parametrizada."},
                        Caso{"UPDATE TALVO_PDV.PARAMETRO_EMPRESA SET SAT_ID_MODELO_DOCUMENTO = NULL",
                             "O modelo de documento utilizado para o SAT não está parametrizado."},
                        Caso{"UPDATE TALVO_PDV.PDV SET SAT_VERSAO = NULL", "A versão do SAT utilizado não está parametrizada."},
                        Caso{"UPDATE TALVO_PDV.PARAMETROS SET CNPJ_SOFTWARE_HOUSE = NULL",
                             "O CNPJ da Software House não está parametrizado."},
                        Caso{"UPDATE TALVO_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL",
                             "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
                             "talvo_pdv.parametros campo sat_delimitador."},
                        Caso{"UPDATE TALVO_PDV.PDV SET SAT_PORTA = NULL",
                             "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba "
                             "SAT."}}) {
    Exec(c.sql);
    EXPECT_EQ(erroAoCriar(), c.mensagem);
  }
  // Each refused constructor above must also have undone its share of the form.
  EXPECT_EQ(F_SAT, nullptr) << "a client that refused to start leaves no form behind";
}

// Walks one sale through three address sources: a registered CEP, an unregistered one, and a rural
// property that replaces the client.
TEST_F(SAT, EnderecoDoConsumidorPeloCEPOuDaPropriedade) {
  Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (99101, 'São Paulo', 'SP')");
  Exec("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES ('01001000', 99101)");
  // the record's own city and state are not what counts: its CEP's are
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ENDERECO, NUMERO, BAIRRO, CEP, CIDADE, UF) VALUES "
       "(5, 'José', 'Rua Direita', '10', 'Sé', '01001000', 'Santos', 'RJ')");
  Exec("UPDATE TALVO_PDV.CUPOM SET CPF = '12345678909', ID_ENTIDADE = 5 WHERE ID_CUPOM = 9001");
  std::vector<std::string> l = tx2();
  for (const char* linha : {"CPF_E03=12345678909", "XNOME_E04=Jose", "XLGR_G02=Rua Direita", "NRO_G03=10",
                            "XBAIRRO_G05=Se", "XMUN_G06=Sao Paulo", "UF_G07=SP"})
    EXPECT_NE(std::find(l.begin(), l.end(), linha), l.end()) << linha;
  // a CEP not registered: no state, whatever the record says
  Exec("UPDATE TALVO_VEN.ENTIDADE SET CEP = '99999999' WHERE ID_ENTIDADE = 5");
  // BAIRRO is filled in and the record still says 'RJ', so only the failed CEP lookup can produce
  // this message.
  EXPECT_EQ(erroAoCriar(), "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado.");
  // the rural property's address whole, the client's not mixed in
  Exec("INSERT INTO TALVO_PDV.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, NOME, ENDERECO, CIDADE, UF) VALUES "
       "(3, 'Fazenda Boa Vista', 'Estrada 5', 'Itu', 'SP')");
  Exec("UPDATE TALVO_PDV.CUPOM SET ID_PROPRIEDADE_RURAL = 3 WHERE ID_CUPOM = 9001");
  // The client's own BAIRRO is 'Sé', so this error shows that gaps in the property are not filled
  // from the client.
  EXPECT_EQ(erroAoCriar(), "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no "
                           "cadastro do cliente.");
  Exec("UPDATE TALVO_PDV.PROPRIEDADE_RURAL SET BAIRRO = 'Zona Rural'");
  l = tx2();
  // The missing number becomes S/N although the client has '10', and the state now comes from the
  // property even though the client's CEP is still unregistered.
  for (const char* linha : {"XNOME_E04=Fazenda Boa Vista", "XLGR_G02=Estrada 5", "NRO_G03=S/N",
                            "XBAIRRO_G05=Zona Rural", "XMUN_G06=Itu", "UF_G07=SP"})
    EXPECT_NE(std::find(l.begin(), l.end(), linha), l.end()) << linha;
}

TEST_F(SAT, DescontoEAcrescimoDaVendaRateadosNosItens) {
  // three items of 1.00 besides the first of 8.50; the sale's 1.00 off and 0.50 on, to the cent
  Exec("UPDATE TALVO_PDV.CUPOM SET VALOR_DESCONTO = 1, VALOR_ACRESCIMO = 0.5 WHERE ID_CUPOM = 9001");
  // Runs before the other two items exist, so only the first gets a discount of its own and drops
  // from 8.50 to 1.00. The three items then weigh the same.
  Exec("UPDATE TALVO_PDV.CUPOM_ITEM SET VALOR_DESCONTO = 0.1, VALOR_TOTAL = 1 WHERE ID_CUPOM = 9001");
  for (int seq : {2, 3})
    Exec("INSERT INTO TALVO_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, DESCRICAO, "
         "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, CST_PIS, CST_COFINS) VALUES (:i, 9001, :s, 'P', 'X', 1, "
         "1, 1, '102', '07', '07')",
         {{"i", Variant(90010 + seq)}, {"s", Variant(seq)}});
  std::vector<std::string> descontos, acrescimos;
  for (const std::string& l : tx2()) {
    // rfind from position 0 is a prefix test; 10 and 11 are the lengths of the two prefixes,
    // equals sign included.
    if (l.rfind("VDESC_I12=", 0) == 0) descontos.push_back(l.substr(10));
    if (l.rfind("VOUTRO_I13=", 0) == 0) acrescimos.push_back(l.substr(11));
  }
  // 1.00 over three equal items is 0.33, 0.33 and the remaining 0.34; the first adds its own 0.10
  // and shows 0.43. The sum is 1.10, the sale's discount plus the item's.
  EXPECT_EQ(descontos, (std::vector<std::string>{"0.43", "0.33", "0.34"}));
  // 0.50 / 3 rounds to 0.17 twice, and the last item takes 0.50 - 0.34 = 0.16, so rounding never
  // changes the sale's total.
  EXPECT_EQ(acrescimos, (std::vector<std::string>{"0.17", "0.17", "0.16"}));
  // nothing on the sale nor the item: no line
  Exec("UPDATE TALVO_PDV.CUPOM SET VALOR_DESCONTO = NULL, VALOR_ACRESCIMO = 0 WHERE ID_CUPOM = 9001");
  // By now this clears all three items. With a null discount and a zero surcharge on the sale,
  // both kinds of absence are covered.
  Exec("UPDATE TALVO_PDV.CUPOM_ITEM SET VALOR_DESCONTO = NULL WHERE ID_CUPOM = 9001");
  for (const std::string& l : tx2()) {
    EXPECT_NE(l.rfind("VDESC_I12=", 0), 0u) << l;
    EXPECT_NE(l.rfind("VOUTRO_I13=", 0), 0u) << l;
  }
}

// Clients share the global F_SAT, created with the first and freed with the last, while each keeps
// its own SAT address. Two servers make it visible where a request went.
TEST_F(SAT, UmFormularioParaOsClientesVivos) {
  SATFalso outro;
  Exec("INSERT INTO TALVO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, SAT_IP, SAT_PORTA) VALUES (8, 1, 1, :h, :p)",
       {{"h", Variant(outro.Host())}, {"p", Variant(std::to_string(outro.Porta()))}});
  // Nothing is sent in this test, so the consult further down finds the sale only because of this.
  sat.conhece = true;
  EXPECT_EQ(F_SAT, nullptr);
  {
    auto cupom = std::make_unique<TSAT>(9001, TTipoConexao::tcDBE);
    TF_SAT* f = F_SAT;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "SAT");
    EXPECT_EQ(f->Owner(), nullptr);
    {
      TSAT pdv(8);  // joins the same form, on another SAT
      EXPECT_EQ(F_SAT, f);
      // Called while the newer client is alive, so a form that kept just the latest address would
      // print on the wrong SAT.
      cupom->ImprimirCFE(kChaveCFe);
    }
    // the other client gone: the form stays for this one, its requests still reach its own SAT
    ASSERT_EQ(F_SAT, f);
    EXPECT_EQ(cupom->ConsultarCFeSAT().situacao, "A");
    EXPECT_TRUE(outro.Pedidos().empty());
    // One print and one consult, both made through cupom.
    EXPECT_EQ(sat.Pedidos().size(), 2u);
  }
  EXPECT_EQ(F_SAT, nullptr) << "the last client takes the form down";
  // Lives to the end of the test body, so the form is released before TearDown runs.
  TSAT novo(8);
  EXPECT_NE(F_SAT, nullptr) << "and the next one makes it again";
}

// Follows a sale from 'D' to 'A' and then checks the three traces it leaves: the stored columns,
// the log on fita and the requests the service received.
TEST_F(SAT, EnviaConsultaEAutoriza) {
  TF_eDoc& f = form();
  const TRetornoManager r = f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE);
  EXPECT_EQ(r.situacao, "A");
  EXPECT_EQ(sit(), "A");
  // Number and time can only come from the consult reply, since the send reply lacks them; the
  // series is the PDV's SAT_SERIE.
  EXPECT_EQ(Valor("SELECT CHAVE_ACESSO || '/' || NUMERO_DOCUMENTO || '/' || SERIE_NFE || '/' || "
                  "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001")
                .AsString(),
            kChaveCFe + "/123/900001/05/01/2026 10:31:02");
  EXPECT_TRUE(logou("      Autorizado o uso da CFe"));
  EXPECT_EQ(Valor("SELECT TXT2 FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").AsString(), sat.tx2);
  // The lines travel joined by CRLF, and TXT2 must hold that same text.
  EXPECT_EQ(sat.tx2.rfind("Formato=tx2\r\nIdIntegracao=9001\r\nINCLUIR\r\n", 0), 0u);
  // Opposite starting values: one print on the right printer is enough, but a single request
  // without the password cookie makes the second flag false.
  bool impresso = false, cookie = true;
  for (const Pedido& p : sat.Pedidos()) {
    impresso |= p.caminho == "/ManagerAPIWeb/nfce/imprime" && p.parametros.count("Impressora") &&
                p.parametros.at("Impressora") == "Bematech";
    cookie &= p.Cabecalho("Cookie").find(std::string("senha=") + teste::kSenha) != std::string::npos;
  }
  EXPECT_TRUE(impresso);
  EXPECT_TRUE(cookie);
}

// Whatever goes wrong, the sale must end as 'P' and the caller must get a description, never an
// authorisation. The first table varies the send reply, the next loop fails every path, and the
// last part has a server that refuses connections.
TEST_F(SAT, RecusadoDelimitadorDiferenteEFalhasNaoAutorizam) {
  TF_eDoc& f = form();
  struct Caso {
    std::string envio;
    std::string trecho;
  };
  for (const Caso& c : {Caso{"PROT1|x|06010|Rejeitado", "Problema ao Enviar CFe ao SAT: PROT1|x|06010|Rejeitado"},
                        Caso{"PROT1;x;06000;ok", "O Delimitador de arquivo, para documentos do tipo CFE"},
                        Caso{"", "O retorno não foi preenchido pelo SAT"},
                        Caso{"EXCEPTION|ESatException|SAT desligado", " SAT desligado"}}) {
    SCOPED_TRACE(c.envio);
    // Back to 'D' so that the 'P' checked below is the result of this send and not of the previous
    // case.
    Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 9001");
    sat.envio = c.envio;
    const TRetornoManager r = f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE);
    EXPECT_NE(r.descricaoRetorno.find(c.trecho), std::string::npos) << r.descricaoRetorno;
    EXPECT_EQ(r.descricaoRetorno.rfind("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r", 0),
              0u);
    EXPECT_EQ(sit(), "P");
  }
  for (Resposta falha : {Resposta{500, "erro interno"}, Resposta{200, "\x01\x02<html>lixo"}}) {
    // Consults get this reply too, so the client cannot learn the sale's state that way either.
    sat.fixa = falha;
    EXPECT_FALSE(f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE).descricaoRetorno.empty());
    EXPECT_EQ(sit(), "P");
  }
  sat.fixa.reset();
  SATFalso fora(ServidorFalso::Modo::Recusa);
  // The fixed reply is lifted first and the only PDV is then pointed at fora, which has to stay
  // alive through the send.
  Exec("UPDATE TALVO_PDV.PDV SET SAT_IP = :h, SAT_PORTA = :p", {{"h", Variant(fora.Host())},
                                                                 {"p", Variant(std::to_string(fora.Porta()))}});
  EXPECT_FALSE(f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE).descricaoRetorno.empty());
  EXPECT_EQ(sit(), "P");
}

// A clean run counts the writes of one send; the loop then repeats the send once per write and
// makes that one fail. A write added to the send later is covered without touching the test.
TEST_F(SAT, CadaEscritaDoEnvioQueFalha) {
  TF_eDoc& f = form();
  platform::db::FailNthWrite(0);
  EXPECT_EQ(f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE).situacao, "A");
  const int escritas = platform::db::WritesSeen();
  ASSERT_GT(escritas, 0);
  for (int n = 1; n <= escritas; ++n) {
    SCOPED_TRACE(n);
    // Clearing the key and date keeps leftovers of an earlier round from passing as this round's.
    // It runs before the failure is armed, so n refers to the send's own writes.
    Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D', CHAVE_ACESSO = NULL, DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 9001");
    sat.conhece = false;
    platform::db::FailNthWrite(n);
    const TRetornoManager r = f.EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE);
    // Disarmed before the database is looked at, so the checks and the next reset run normally.
    platform::db::FailNthWrite(0);
    const std::string s = sit();
    EXPECT_TRUE(s == "D" || s == "P" || s == "A") << s;
    // The rule kept here: 'A' is allowed only with both key and date stored; in any other state
    // the caller must be told of a failure.
    if (s == "A") {
      EXPECT_EQ(Valor("SELECT CHAVE_ACESSO FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").AsString(), kChaveCFe);
      EXPECT_FALSE(Valor("SELECT DATA_AUTORIZACAO FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").IsNull());
    } else {
      EXPECT_NE(r.situacao, "A");
      EXPECT_FALSE(r.descricaoRetorno.empty());
    }
  }
}

TEST_F(SAT, SATEmHttpSoQuandoPermitido) {
  // a SAT on the shop's network at a bare address answers plain http: the login's cookie stays home
  SATFalso local(ServidorFalso::Modo::Normal, false);
  Exec("UPDATE TALVO_PDV.PDV SET SAT_IP = '127.0.0.1', SAT_PORTA = :p", {{"p", Variant(std::to_string(local.Porta()))}});
  EXPECT_FALSE(form().EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE).descricaoRetorno.empty());
  // Not even a request without the cookie may arrive while the setting is off.
  EXPECT_TRUE(local.Pedidos().empty());
  EXPECT_NE(sit(), "A");
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  // The refused attempt may have changed the state, so the sale is put back before the allowed
  // one.
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 9001");
  EXPECT_EQ(form().EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE).situacao, "A");
  EXPECT_FALSE(local.Pedidos().empty());
}

TEST_F(SAT, DemoraDoSATNaoAutoriza) {
  teste::AjustesTeste::LimiteCurto curto;
  // The service sleeps before it handles the send, so it can still accept the sale after the
  // client has given up. The client may not call that authorised on its own; a later consult has
  // to settle it.
  sat.demora = 1500;
  const TRetornoManager r = form().EnviarCFeSAT(9001, &fita, normal, TTipoEnvioNFCe::TeCFE);
  EXPECT_FALSE(r.descricaoRetorno.empty());
  EXPECT_NE(sit(), "A");
}

// A resend has to ask the service before sending, since a pending sale may already have been
// accepted and a second send would issue it twice.
TEST_F(SAT, ReenvioConsultaPrimeiro) {
  TF_eDoc& f = form();
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 9001");
  // unknown to the SAT: typing, then sent anew
  EXPECT_TRUE(f.ReenviarCFe(9001, &fita, normal, "caixa", TTipoEnvioNFCe::TeCFE));
  EXPECT_EQ(sit(), "A");
  int envios = 0;
  for (const Pedido& p : sat.Pedidos()) envios += p.caminho == "/ManagerAPIWeb/nfce/envia";
  EXPECT_EQ(envios, 1);
  // known and authorised: updated, not sent again
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 9001");
  EXPECT_TRUE(f.ReenviarCFe(9001, &fita, normal, "caixa", TTipoEnvioNFCe::TeCFE));
  EXPECT_EQ(sit(), "A");
  EXPECT_TRUE(logou("   Atualização realizada!"));
  // The server keeps its whole history, so this recount includes the first send; a total still at
  // 1 means the second call sent nothing.
  envios = 0;
  for (const Pedido& p : sat.Pedidos()) envios += p.caminho == "/ManagerAPIWeb/nfce/envia";
  EXPECT_EQ(envios, 1);
}

// The second field of the reply decides, not the HTTP status, which is 200 in both cases: 07001
// leaves the sale authorised and logs the reason, 07000 moves it to 'C' with motive and user.
TEST_F(SAT, CancelamentoPeloStatus) {
  TF_eDoc& f = form();
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'A', CHAVE_ACESSO = :k WHERE ID_CUPOM = 9001", {{"k", Variant(kChaveCFe)}});
  sat.cancelamento = "PROT2|07001|Prazo esgotado";
  f.CancelarCFe(9001, kChaveCFe, "Desistência", &fita, "gerente", TTipoEnvioNFCe::TeCFE);
  EXPECT_EQ(sit(), "A");
  EXPECT_TRUE(Valor("SELECT CANCELAMENTO_DATA FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").IsNull());
  EXPECT_TRUE(logou("      \r Problema ao Cancelar CFe pelo SAT. \r07001: |Prazo esgotado"));
  sat.cancelamento = "PROT2|07000|Cancelamento aceito";
  f.CancelarCFe(9001, kChaveCFe, "Desistência", &fita, "gerente", TTipoEnvioNFCe::TeCFE);
  EXPECT_EQ(sit(), "C");
  EXPECT_EQ(Valor("SELECT CANCELAMENTO_MOTIVO || '/' || CANCELAMENTO_USER FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001")
                .AsString(),
            "Desistência/gerente");
  bool corpo = false;
  for (const Pedido& p : sat.Pedidos())
    corpo |= p.caminho == "/ManagerAPIWeb/nfce/cancela" && decodifica(p.corpo) == "chavenota=" + kChaveCFe;
  EXPECT_TRUE(corpo);
  // the cancellation's write failing: still authorised
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_DATA = NULL WHERE ID_CUPOM = 9001");
  // Armed after the UPDATE that restores the sale, so the write that fails is the cancellation's.
  // Unlike a failed send, which returns a description, this one reaches the caller as EAbort.
  platform::db::FailNthWrite(1);
  EXPECT_THROW(f.CancelarCFe(9001, kChaveCFe, "Desistência", &fita, "gerente", TTipoEnvioNFCe::TeCFE), platform::EAbort);
  platform::db::FailNthWrite(0);
  // State and date must agree after the failure; one changed without the other would leave the
  // sale half cancelled.
  EXPECT_EQ(sit(), "A");
  EXPECT_TRUE(Valor("SELECT CANCELAMENTO_DATA FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = 9001").IsNull());
}

}  // namespace
}  // namespace edoc
