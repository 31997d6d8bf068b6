// NFCe_test.cpp - the points of sale's consumer documents: the manager
// settings and modes of a company's points of sale, the NFC-e TX2 block of a
// coupon (golden lines per case), and the coupon's life through the fake
// manager with its faults and failed writes.
#include "edoc/U_eDoc.h"

#include "edoc/pdv/Global_Library.h"
#include "edoc/pdv/U_SAT.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <strings.h>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::DocumentoFalso;
using teste::ManagerFalso;
using teste::Pedido;
using teste::Resposta;
using teste::ServidorFalso;

/// Key of coupon n of company 1 (model 65), emission type tpEmis at the 35th digit.
std::string chave(int n, char tpEmis = '1') {
  // A number of more than nine digits would make 9 - num.size() wrap round and the string
  // constructor throw, so coupon ids here must stay within nine digits.
  std::string num = std::to_string(n);
  num = std::string(9 - num.size(), '0') + num;
  // The fixed head is 25 digits and the padded number brings it to 34, so tpEmis lands at the 35th
  // digit; eight fixed digits and a closing 7 make 44. For n = 5001 the number part is 000005001.
  // The last digit is a constant, not a computed check digit, and the block test expects it back
  // as CDV_B23=7.
  return std::string("3526011234567800019565001") + num + tpEmis + "00001234" + "7";
}

// Fixture for the points of sale. Each test starts from one company in SP, three ONLINE points of
// sale and one OFFLINE, three payment forms and coupon 5001 still in typing, with settings
// pointing at a fake manager of its own. The form is not created here: form() does that on first
// use, so a test can change rows or the connection beforehand.
class PDV : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    // Hands the suite's session to the point-of-sale code as a bare pointer, which the suite still
    // owns. It has to follow the base SetUp, which provides the session, and TearDown takes it
    // back before the base closes down.
    Global_Library::DefineDBXConnection(session.get());
    // The company's values are chosen for the conversions the block tests check: a punctuated CGC
    // that must come out as digits, a null NUMERO that becomes SN, and a ten-digit phone that is
    // padded to 01133334444.
    Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = '12.345.678/0001-95', ENDERECO = 'Rua A', NUMERO = NULL, BAIRRO = 'Centro', "
         "CIDADE = 'Sao Paulo', UF = 'SP', CEP = '01001-000', FONE = '(11) 3333-4444', INSCRICAO_ESTADUAL = '111.222', "
         "REGIME_TRIBUTARIO = 3, FANTASIA = 'Frigo' WHERE CODIGO_EMPRESA = 1");
    parametros(fake.Host(), fake.Porta());
    Exec("INSERT INTO TALVO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, CODIGO_MUNICIPIO) VALUES (1, '3550308')");
    // Points 1 to 3 are ONLINE and are the ones that receive rows in the emission-type log test.
    // FORMA_IMPRESSAO 'E' is the starting print way; the printing tests change it on point 1.
    for (int pdv : {1, 2, 3})
      Exec("INSERT INTO TALVO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, MODO_INTEGRACAO, TIPO_EMISSAO, "
           "FORMA_IMPRESSAO) VALUES (:p, 1, 1, 'ONLINE', '1', 'E')",
           {{"p", Variant(pdv)}});
    // The only OFFLINE point: it counts in the update of all four points' emission type, but gets
    // no log row.
    Exec("INSERT INTO TALVO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, MODO_INTEGRACAO, TIPO_EMISSAO) "
         "VALUES (4, 1, 1, 'OFFLINE', '1')");
    Exec("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) VALUES "
         "(1, '01', 'Dinheiro', 1)");
    Exec("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) VALUES "
         "(3, '03', 'Cartão de Crédito', 1)");
    Exec("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) VALUES "
         "(17, '17', 'PIX', 1)");
    // State D, typing, is the state from which EnviarNFCe accepts a coupon, so a test can send
    // 5001 without further preparation.
    cupom(5001, "D", chave(5001));
  }
  // The form goes first, while the connection it works with still stands. The global pointer is
  // then cleared before the base TearDown, so that it cannot outlast the session.
  void TearDown() override {
    FreeAndNil(F_eDoc);
    Global_Library::DefineDBXConnection(nullptr);
    EDocSuite::TearDown();
  }
  void parametros(const std::string& host, int porta) {
    // Clearing the table first leaves exactly one settings row, so the helper can be called again
    // in a test to restore a nulled column or to point the company at another server. A form that
    // has already read its settings sees the change only after setarParametrosEDocNFCe, which
    // form() runs.
    Exec("DELETE FROM TALVO_PDV.PARAMETROS");
    // The reasons list has a blank entry and a trailing space on purpose: the combo test expects
    // just "Falha de rede" and "Sem internet". RESP_CNPJ is punctuated and must reach the block as
    // digits.
    Exec("INSERT INTO TALVO_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, EDOC_USUARIO, EDOC_SENHA, "
         "EDOC_DELIMITADOR, VERSAO_XML_NFCE, VERSAO_XML, IDENTIFICACAO_AMBIENTE_NFCE, EDOC_MOTIVOS_CONTINGENCIA, "
         "RESP_CNPJ, RESP_CONTATO) VALUES (1, :h, :p, 'G1', 'pdv', :s, '|', '4.00', '4.00', 1, "
         "'Falha de rede; ;Sem internet ', '99.888.777/0001-66', 'Suporte')",
         {{"h", Variant(host)}, {"p", Variant(std::to_string(porta))}, {"s", Variant(teste::kSenha)}});
  }
  /// Coupon id of point of sale 1: two items, paid in cash with change 0.50.
  void cupom(int id, const std::string& situacao, const std::string& k) {
    // The id also serves as the coupon number, which is why the block shows CNF_B03=5001. The CPF
    // of eleven zeros stands for the anonymous consumer, and the block must then carry no buyer
    // data.
    Exec("INSERT INTO TALVO_PDV.CUPOM (ID_CUPOM, SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, SERIE_CUPOM, CRIACAO_USER, "
         "CRIACAO_DATA, TIPO_EMISSAO_NFCE, DATA_EMISSAO, CODIGO_EMPRESA, SEQUENCIAL_PDV, CPF, VALOR_TROCO, "
         "SITUACAO_CUPOM_IGNORADO) VALUES (:id, :s, :k, :id, '1', 'caixa', TO_DATE('05/01/2026 09:00', "
         "'DD/MM/YYYY HH24:MI'), 1, TO_DATE('05/01/2026 09:00:00', 'DD/MM/YYYY HH24:MI:SS'), 1, 1, '00000000000', "
         "0.5, 'N')",
         {{"id", Variant(id)}, {"s", Variant(situacao)}, {"k", Variant(k)}});
    // Items of 2 x 4.50 = 9.00 and 1 x 11.00 = 11.00 give the 20.00 that the receipt below pays.
    // One has a CST and the other a CSOSN, so a single coupon exercises both tax lines.
    item(id, 1, "Açúcar cristal 1º", "1701.99.00", "000", 2, 4.5);
    item(id, 2, "Café", "0901.21.00", "102", 1, 11);
    // The receipt's id is id * 10 + 1, so a test that adds a second receipt to the same coupon
    // must take another last digit, as the card test does with + 2.
    Exec("INSERT INTO TALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, ORIGEM, VALOR) "
         "VALUES (:r, :id, 1, 'M', 20)",
         {{"r", Variant(id * 10 + 1)}, {"id", Variant(id)}});
  }
  // Writes one item whose total and tax base are both qtd * unit, with ICMS at 18 percent of that:
  // item 1 gets 1.62 and item 2 gets 1.98. IPI is 1 and import tax 0 on each. The row id is id *
  // 10 + seq, so seq must stay below 10 or it runs into the next coupon's items.
  void item(int id, int seq, const std::string& desc, const std::string& ncm, const std::string& cst, double qtd,
            double unit) {
    Exec("INSERT INTO TALVO_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, DESCRICAO, NCM, "
         "CFOP, CODIGO_NATUREZA, NATUREZA, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ORIGEM, CST_ICMS, "
         "BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, CST_PIS, CST_COFINS, VALOR_IPI, VALOR_II, VALOR_TRIBUTOS) VALUES "
         "(:i, :id, :seq, :cod, :d, :ncm, '5102', '5102', 'Venda', 'UN', :q, :u, :t, 9, :cst, :t, 18, :icms, '01', "
         "'01', 1, 0, 2)",
         {{"i", Variant(id * 10 + seq)}, {"id", Variant(id)}, {"seq", Variant(seq)}, {"cod", Variant("P" + std::to_string(seq))},
          {"d", Variant(desc)}, {"ncm", Variant(ncm)}, {"q", Variant(qtd)}, {"u", Variant(unit)},
          {"t", Variant(qtd * unit)}, {"cst", Variant(cst)}, {"icms", Variant(qtd * unit * 0.18)}});
  }
  // Reads the state from the table rather than from the form, so the tests see what was really
  // written.
  std::string sit(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :id", {{"id", Variant(id)}}).AsString();
  }
  Variant col(int id, const char* c) {
    // The column is spliced into the SQL as text, which lets a test pass an expression such as
    // TO_CHAR(DATA_AUTORIZACAO, ...). It therefore takes only literals written in the tests.
    return Valor(std::string("SELECT ") + c + " FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :id", {{"id", Variant(id)}});
  }
  /// A form pointed at company 1's point of sale 1, not shown.
  TF_eDoc& form() {
    // Creates the form once and reloads its settings at every call. Tests rely on this after
    // changing PARAMETROS or PDV. The reload also sets the sending origin back to oePDV, so a test
    // that assigns fOrigemEnvioNota keeps its reference and does not call form() again.
    if (!F_eDoc) Application->CreateForm(F_eDoc);
    F_eDoc->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    return *F_eDoc;
  }
  // Builds the coupon's TX2 lines directly through gerarTX2NFCe, with no send around it, and
  // returns them for line-by-line checks. Settings are read again on each call, so an UPDATE
  // between two calls shows in the second block.
  std::vector<std::string> bloco(int id, TTipoEnvioNFCe tipo = TTipoEnvioNFCe::teNFCE) {
    TNFCe r;
    r.id_NFCe = id;
    r.TipoEnvio = tipo;
    // Set by hand because no status reading has filled the label. TPAMB_B24 does not follow it:
    // the homologation test gets 2 under this same caption, from the settings row.
    form().lblAmbiente->SetCaption("Produção");
    form().gerarTX2NFCe(r, nullptr);
    return r.NFCe;
  }
  /// The value of the line named `nome` (names in any letter case, as the manager reads them).
  static std::string valor(const std::vector<std::string>& l, const std::string& nome) {
    // The '=' must stand right after the name, so VICMS_W04 does not match a line named VICMS_W04H
    // or VICMS_W04A. The first match wins, which matters for names repeated per item or in both
    // header and totals.
    for (const std::string& s : l)
      if (s.size() > nome.size() && s[nome.size()] == '=' && strncasecmp(s.c_str(), nome.c_str(), nome.size()) == 0)
        return s.substr(nome.size() + 1);
    // A marker instead of an empty string, so a missing line differs from one present without a
    // value, such as CEAN_I03=.
    return "<ausente>";
  }
  // Looks for a whole line, with the name in any letter case but the value exact. Unlike valor it
  // searches every line, so it can find the second item's XPROD_I04.
  static bool tem(const std::vector<std::string>& l, const std::string& linha) {
    const std::size_t igual = linha.find('=');
    // A line without '=', such as SALVAR, has no name to compare loosely and must match exactly.
    if (igual == std::string::npos) return std::find(l.begin(), l.end(), linha) != l.end();
    const std::string nome = linha.substr(0, igual), v = linha.substr(igual + 1);
    // Equal length is tested first; it also guarantees that the position of '=' lies inside s, so
    // the substr calls cannot throw.
    for (const std::string& s : l)
      if (s.size() == linha.size() && strncasecmp(s.c_str(), nome.c_str(), nome.size()) == 0 &&
          s.substr(igual) == linha.substr(igual))
        return true;
    return false;
  }
  // Belongs to the fixture object, so its requests, batches and stored documents start empty in
  // every test. Within one test they accumulate, and tests that repeat an operation compare counts
  // taken before and after.
  ManagerFalso fake;
};

// ---- settings, status and modes ----------------------------------------------------------------

TEST_F(PDV, ParametrosDoPontoDeVendaEAusentes) {
  TF_eDoc& f = form();
  // The manager's address is formed from EDOC_HOST and EDOC_PORTA joined by a colon.
  EXPECT_EQ(f.Conexao().ServerURL(), fake.Host() + ":" + std::to_string(fake.Porta()));
  EXPECT_EQ(f.FtipoConexao, TTipoConexao::tcDBE);
  EXPECT_EQ(f.fOrigemEnvioNota, TOrigemEnvio_Log::oePDV);
  // a company without settings changes nothing
  f.setarParametrosEDocNFCe(2, TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oeThreadEnvio);
  // The call passed oeThreadEnvio, so finding oePDV still in place shows that nothing is assigned
  // when the company has no settings row.
  EXPECT_EQ(f.fOrigemEnvioNota, TOrigemEnvio_Log::oePDV);
  EXPECT_EQ(f.Conexao().ServerURL(), fake.Host() + ":" + std::to_string(fake.Porta()));
  for (const auto& [coluna, mensagem] : std::vector<std::pair<std::string, std::string>>{
           {"EDOC_HOST", "Atenção! Host não configurado!"}, {"EDOC_SENHA", "Atenção! Senha não configurada!"},
           {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}}) {
    // The full row is written again on each pass, so that only the column under test is null and
    // its own message, not an earlier column's, is the one raised.
    parametros(fake.Host(), fake.Porta());
    Exec("UPDATE TALVO_PDV.PARAMETROS SET " + coluna + " = NULL");
    try {
      f.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oePDV);
      // Without this line a call that accepted the missing setting would pass the test unnoticed.
      ADD_FAILURE() << coluna;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
  }
}

TEST_F(PDV, SemConexaoDoPontoDeVendaRecusaComClareza) {
  // Undoes what SetUp defined. The form is then created directly, because form() would load the
  // settings outside the try block and the exception would escape the check.
  Global_Library::DefineDBXConnection(nullptr);
  Application->CreateForm(F_eDoc);
  try {
    F_eDoc->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "A conexão do ponto de venda com o banco de dados não foi informada.");
  }
}

TEST_F(PDV, StatusDoServicoEPalavrasDeModo) {
  TF_eDoc& f = form();
  struct Caso {
    const char* palavra;
    int modo;
  };
  // Only FSDA, DPEC and SCAN have selector positions of their own besides Normal; SVCAN is a word
  // without one here and falls to 0.
  for (const Caso& c : {Caso{"Normal", 0}, Caso{"FSDA", 1}, Caso{"DPEC", 2}, Caso{"SCAN", 3}, Caso{"SVCAN", 0}}) {
    // The reply mixes separators on purpose: a line break before NORMAL, then a semicolon and the
    // statistics text after the state. The four characters before each state must go as well, so
    // XXXXAtivo; is read as Ativo.
    const TStatusNFCe s = f.ValidarStatusNFCe(std::string("AMBIENTE=Homologação|MODOATUAL=") + c.palavra +
                                              "|SCAN=XXXXInativo|\r\nNORMAL=XXXXAtivo; [Estatística] 10");
    EXPECT_EQ(s.Modo, c.modo) << c.palavra;
    EXPECT_EQ(s.Ambiente, "Homologação");
    EXPECT_EQ(s.SitScan, "Inativo");
    EXPECT_EQ(s.SitSefaz, "Ativo");
  }
  fake.Ajusta("|", "NORMAL", "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo [Estatística]");
  TRichEdit fita(nullptr);
  // The same parsing, now on a reply fetched from the fake and with a log box supplied by the
  // caller.
  EXPECT_EQ(f.ConsultarStatusNFCe(&fita).Ambiente, "Produção");
  EXPECT_TRUE(f.verificarManagerAtivoNFCe());
  fake.Excecao("EspdManNFCeException", "fora do ar");
  // An exception reply makes the check answer false; it does not reach the caller as an exception.
  EXPECT_FALSE(f.verificarManagerAtivoNFCe());
}

TEST_F(PDV, ModoPedidoAoManagerPorCodigo) {
  TF_eDoc& f = form();
  // Four codes, four outcomes: 9 is sent as 10, 2 as an empty word, 5 as FSDA and 1 as it is. The
  // order of the calls is the order expected below.
  for (const char* m : {"9", "2", "5", "1"}) f.SetarModoManagerNFCe(m);
  std::vector<std::string> modos;
  // Counts a request only if it carries the lower-case field modo, so other requests on the same
  // path do not mix in. The empty word for code 2 still counts, because the field itself is
  // present.
  for (const auto& p : fake.Pedidos())
    if (p.caminho == "/ManagerAPIWeb/nfce/modo" && p.parametros.count("modo")) modos.push_back(p.parametros.at("modo"));
  EXPECT_EQ(modos, (std::vector<std::string>{"10", "", "FSDA", "1"}));
}

TEST_F(PDV, TipoEmissaoNosPontosDeVendaELogPorPontoOnline) {
  TF_eDoc& f = form();
  // A date of 0 means no date and must be stored as null. The apostrophe and the semicolon in the
  // reason must both survive; the doubled quote in the query below is only SQL spelling.
  f.AtualizarTipoEmissaoPDVs("9", TTipoConexao::tcDBE, 1, "Queda d'água; rede", 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_PDV.PDV WHERE TIPO_EMISSAO = '9' AND CONTINGENCIA_DATA IS NULL "
                  "AND CONTINGENCIA_MOTIVO = 'Queda d''água; rede'").AsInteger(), 4);
  // The date is a count of days with the time as a fraction, so .5 is noon.
  f.AtualizarTipoEmissaoPDVs("9", TTipoConexao::tcDBE, 1, "x", 46027.5);  // 05/01/2026 12:00
  EXPECT_EQ(Valor("SELECT TO_CHAR(CONTINGENCIA_DATA, 'DD/MM/YYYY HH24:MI') FROM TALVO_PDV.PDV WHERE SEQUENCIAL_PDV = 1")
                .AsString(), "05/01/2026 12:00");
  // Point of sale 3 makes the change for company 1, as user 7. One row is written per ONLINE
  // point, hence three rows although four points exist.
  f.InserirLogTipoEmissao(3, 9, 7, 1, "Sem internet", "caixa", "OFFLINE", TTipoConexao::tcDBE);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_PDV.PDV_LOG_TIPO_EMISSAO").AsInteger(), 3);
  // Points 1 and 2 learn which point made the change through a prefix on the reason; point 3,
  // which made it, stores the bare reason.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_PDV.PDV_LOG_TIPO_EMISSAO WHERE MOTIVO = "
                  "'Tipo Emissão Alterado pelo PDV:  3 Motivo: Sem internet' AND TIPO_EMISSAO = '9' "
                  "AND USUARIO = 'caixa' AND ID_USUARIO = 7 AND CONTINGENCIA_FORMA = 'OFFLINE'").AsInteger(), 2);
  EXPECT_EQ(Valor("SELECT MOTIVO FROM TALVO_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = 3").AsString(),
            "Sem internet");
  // a failed log write leaves no row
  platform::db::FailNthWrite(1);
  // The first of the new rows is the one that fails, and the count stays at the three left by the
  // earlier call.
  EXPECT_ANY_THROW(f.InserirLogTipoEmissao(3, 9, 7, 1, "outra", "caixa", "OFFLINE", TTipoConexao::tcDBE));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_PDV.PDV_LOG_TIPO_EMISSAO").AsInteger(), 3);
}

TEST_F(PDV, MotivosDeContingenciaERejeicaoPendente) {
  TF_eDoc& f = form();
  TComboBox combo(nullptr);
  // An item already in the combo must survive: the reasons are appended, not loaded in place of
  // the list. Nothing is selected afterwards, so the user has to choose.
  combo.Items().Add("já estava");
  f.CarregarMotivosContingenciaNFCe(&combo);
  EXPECT_EQ(combo.Items().Lines(), (std::vector<std::string>{"já estava", "Falha de rede", "Sem internet"}));
  EXPECT_EQ(combo.ItemIndex(), -1);
  Exec("UPDATE TALVO_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 1 WHERE ID_CUPOM = 5001");
  // An ordinary rejection leaves the pending mark at 1. Only the manager's stand-by exception
  // clears it, and its name is recognised in lower case too.
  f.TratarRejeicaoManagerNFCe("Rejeicao: outra coisa", 5001);
  EXPECT_EQ(col(5001, "RESOLVER_CONTINGENCIA_OFFLINE").AsInteger(), 1);
  f.TratarRejeicaoManagerNFCe("EXCEPTION|espdmannfcestandbyexception|parado", 5001);
  EXPECT_EQ(col(5001, "RESOLVER_CONTINGENCIA_OFFLINE").AsInteger(), 0);
}

// ---- the TX2 block --------------------------------------------------------------------------------

TEST_F(PDV, BlocoNFCeDoConsumidorAnonimo) {
  const std::vector<std::string> l = bloco(5001);
  // The opening lines are compared in order, not merely looked up, because the block must start
  // with INCLUIR and then the key.
  const std::vector<std::string> cabeca(l.begin(), l.begin() + 6);
  EXPECT_EQ(cabeca, (std::vector<std::string>{"INCLUIR", "ID_A03=NFCE" + chave(5001), "VERSAO_A02=4.00", "CUF_B02=35",
                                             "CNF_B03=5001", "NATOP_B04=5102 Venda"}));
  EXPECT_EQ(valor(l, "MOD_B06"), "65");
  // Taken from DATA_EMISSAO, with the offset -03:00 added.
  EXPECT_EQ(valor(l, "DHEMI_B09"), "2026-01-05T09:00:00-03:00");
  EXPECT_EQ(valor(l, "TPIMP_B21"), "4");
  EXPECT_EQ(valor(l, "CDV_B23"), "7");
  EXPECT_EQ(valor(l, "CNPJ_C02"), "12345678000195");
  EXPECT_EQ(valor(l, "NRO_C07"), "SN");
  // The punctuation goes and a zero is put in front: (11) 3333-4444 has ten digits and comes out
  // with eleven.
  EXPECT_EQ(valor(l, "FONE_C16"), "01133334444");
  // the anonymous consumer: no document, no name, no address
  for (const char* c : {"CPF_E03", "CNPJ_E02", "XNOME_E04", "XLGR_E06", "NRO_E07", "UF_E12"})
    EXPECT_EQ(valor(l, c), "<ausente>") << c;
  EXPECT_EQ(valor(l, "INDIEDEST_E16A"), "9");
  EXPECT_EQ(valor(l, "CNPJ_ZD02"), "99888777000166");
  // totals: the import tax is no IPI
  EXPECT_EQ(valor(l, "VPROD_W07"), "20.00");
  // IPI of 1 on each of the two items. The document total below is the products' 20.00 plus these
  // 2.00.
  EXPECT_EQ(valor(l, "VIPI_W12"), "2.00");
  EXPECT_EQ(valor(l, "VII_W11"), "0.00");
  EXPECT_EQ(valor(l, "VNF_W16"), "22.00");
  // Only item 1 counts, at 18 percent of 9.00. Item 2 stores an ICMS value of 1.98, but its CSOSN
  // 102 keeps that out of the sum.
  EXPECT_EQ(valor(l, "VICMS_W04"), "1.62");
  // items in order, origin 9 as 0, CST by its last digits, CSOSN whole
  EXPECT_EQ(std::count(l.begin(), l.end(), "INCLUIRITEM"), 2);
  // The fixed offsets below check that the item number and then the product code line follow
  // INCLUIRITEM directly, the code line being present even when empty.
  const auto i1 = std::find(l.begin(), l.end(), "INCLUIRITEM");
  EXPECT_EQ(*(i1 + 1), "NITEM_H02=1");
  EXPECT_EQ(*(i1 + 2), "CEAN_I03=");
  EXPECT_TRUE(tem(l, "XPROD_I04=Açúcar cristal 1º"));
  EXPECT_TRUE(tem(l, "NCM_I05=17019900"));
  EXPECT_TRUE(tem(l, "ORIG_N11=0"));
  // The stored 000 loses its first digit, while the 102 of the other item is kept whole under a
  // different line name.
  EXPECT_TRUE(tem(l, "CST_N12=00"));
  EXPECT_TRUE(tem(l, "CSOSN_N12A=102"));
  EXPECT_TRUE(tem(l, "QCOM_I10=2.0000"));
  // cash with its change; no printer (none set), no e-mail
  const auto ya = std::find(l.begin(), l.end(), "INCLUIRPARTE=YA");
  // An assertion that stops the test, because the range built next from this iterator would be
  // invalid at the end of the list.
  ASSERT_NE(ya, l.end());
  // Under layout 4.00 the amount paid includes the change: 20.00 received plus 0.50 gives 20.50,
  // with the 0.50 stated on its own line.
  EXPECT_EQ(std::vector<std::string>(ya, ya + 5),
            (std::vector<std::string>{"INCLUIRPARTE=YA", "TPAG_YA02=01", "VPAG_YA03=20.50", "VTROCO_YA09=0.50",
                                      "SALVARPARTE=YA"}));
  EXPECT_EQ(valor(l, "Impressora"), "<ausente>");
  EXPECT_EQ(valor(l, "EmailDestinatario"), "<ausente>");
  EXPECT_EQ(l.back(), "SALVAR");
  // Counts through tem, one line at a time, so names in another letter case are included.
  auto vezes = [](const std::vector<std::string>& b, const std::string& linha) {
    return std::count_if(b.begin(), b.end(), [&](const std::string& x) { return tem({x}, linha); });
  };
  EXPECT_EQ(vezes(l, "VFCP_W04H=0.00"), 2) << "the header's and the totals'";
  // NFC-e layout 3.10: cash without its change, no change line; the header without FCP and relief (the
  // totals follow the NF-e layout)
  Exec("UPDATE TALVO_PDV.PARAMETROS SET VERSAO_XML_NFCE = '3.10'");
  const std::vector<std::string> v = bloco(5001);
  EXPECT_EQ(valor(v, "VERSAO_A02"), "3.10");
  const auto ya3 = std::find(v.begin(), v.end(), "INCLUIRPARTE=YA");
  ASSERT_NE(ya3, v.end());
  // Under 3.10 the same receipt is 20.00 without its change, and the part closes one line earlier.
  EXPECT_EQ(std::vector<std::string>(ya3, ya3 + 4),
            (std::vector<std::string>{"INCLUIRPARTE=YA", "TPAG_YA02=01", "VPAG_YA03=20.00", "SALVARPARTE=YA"}));
  for (const char* c : {"VTROCO_YA09", "INDPAG_B05"}) EXPECT_EQ(valor(v, c), "<ausente>") << c;
  // One line instead of two: the header's has gone and the totals' stays. The count for the 4.00
  // block is checked beside it to show the difference.
  EXPECT_EQ(vezes(v, "VFCP_W04H=0.00"), 1);
  EXPECT_EQ(vezes(v, "VICMSDESON_W04A=0.00"), 1);
  EXPECT_EQ(vezes(l, "VICMSDESON_W04A=0.00"), 2);
  EXPECT_EQ(valor(v, "INDIEDEST_E16A"), "9");
}

TEST_F(PDV, BandeirasDeCartaoPelaOrdemDoLayout) {
  struct Caso {
    const char* nome;
    const char* codigo;
  };
  // The names are matched as fragments, so the order of the tests matters: ALELO contains ELO, and
  // HIPERCARD contains HIPER. Were the shorter names tried first, 10 would become 06 and 07 would
  // become 17. Visa Crédito shows that text after the brand does no harm, and an unknown name
  // gives 99.
  int n = 0;
  for (const Caso& c : {Caso{"ALELO", "10"}, Caso{"ELO", "06"}, Caso{"HIPERCARD", "07"}, Caso{"HIPER", "17"},
                        Caso{"Visa Crédito", "01"}, Caso{"Outra", "99"}}) {
    // A new coupon per brand, 6001 to 6006, so the payments of one case never appear in the block
    // of the next.
    const int id = 6000 + ++n;
    cupom(id, "D", chave(id));
    Exec("INSERT INTO TALVO_PDV.TEF_OPERADORA (ID_TEF_OPERADORA, DESCRICAO, CNPJ) VALUES (:o, :d, '01.027.058/0001-91')",
         {{"o", Variant(id)}, {"d", Variant(std::string(c.nome))}});
    // Added beside the cash receipt that cupom has already written; the operator carries the name
    // from which the brand is found.
    Exec("INSERT INTO TALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, ORIGEM, VALOR, "
         "ID_TEF_OPERADORA, AUTORIZACAO) VALUES (:r, :id, 3, 'T', 5, :id, 'AUT1')",
         {{"r", Variant(id * 10 + 2)}, {"id", Variant(id)}});
    // The operation row ties the receipt to an electronic transfer; the checks below expect the
    // integrated type 1 and the authorisation code.
    Exec("INSERT INTO TALVO_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO) VALUES (:r, :r, 'CRT')",
         {{"r", Variant(id * 10 + 2)}});
    const std::vector<std::string> l = bloco(id);
    EXPECT_EQ(valor(l, "tBand_YA06"), c.codigo) << c.nome;
    EXPECT_EQ(valor(l, "tpIntegra_YA04a"), "1");
    EXPECT_EQ(valor(l, "cAut_YA07"), "AUT1");
  }
}

TEST_F(PDV, HomologacaoImpressoraEmailENFeDoPontoDeVenda) {
  // The environment comes from the settings row, so this one update is enough to turn the block
  // into a homologation one.
  Exec("UPDATE TALVO_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 2");
  // NUMERO is left out so that the buyer's address has to fall back to S/N; the company's missing
  // number is written SN instead.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ENDERECO, BAIRRO, CIDADE, UF, CEP) VALUES "
       "(77001, 'Maria', 'Rua B', 'Vila', 'Campinas', 'SP', '13000000')");
  Exec("UPDATE TALVO_PDV.CUPOM SET CPF = '12345678909', ID_ENTIDADE = 77001, EMAIL = 'maria@exemplo.com' "
       "WHERE ID_CUPOM = 5001");
  Exec("UPDATE TALVO_PDV.PDV SET NFCE_IMPRESSORA = 'Caixa 1' WHERE SEQUENCIAL_PDV = 1");
  std::vector<std::string> l = bloco(5001);
  EXPECT_EQ(valor(l, "TPAMB_B24"), "2");
  EXPECT_EQ(valor(l, "CPF_E03"), "12345678909");
  // In homologation the buyer's real name, Maria, must not appear; the fixed text replaces it
  // while the CPF is kept.
  EXPECT_EQ(valor(l, "XNOME_E04"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_EQ(valor(l, "NRO_E07"), "S/N");
  // Only the first item's description is replaced. The next check finds the second still named
  // Café.
  EXPECT_EQ(valor(l, "XPROD_I04"), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_TRUE(tem(l, "XPROD_I04=Café"));
  // The printer and e-mail lines come after the items and payments, with SALVAR closing the block.
  // They appear only because the point of sale has a printer and the coupon an address.
  const std::vector<std::string> fim(l.end() - 6, l.end());
  EXPECT_EQ(fim, (std::vector<std::string>{"Impressora=Caixa 1", "EmailDestinatario=maria@exemplo.com",
                                          "Assunto= Você recebeu uma NFC-e!",
                                          "Texto=Segue em anexo o XML e o PDF da NFC-e", "AnexaPDF=1", "SALVAR"}));
  // the same sale as NF-e: model 55, no printer line, the NF-e texts; layout 3.10 has no payments but the change
  l = bloco(5001, TTipoEnvioNFCe::TeNFE);
  // The key is used as stored, with only the prefix changed, so its model digits remain 65 while
  // MOD_B06 says 55.
  EXPECT_EQ(valor(l, "ID_A03"), "NFE" + chave(5001));
  EXPECT_EQ(valor(l, "MOD_B06"), "55");
  EXPECT_EQ(valor(l, "TPIMP_B21"), "1");
  EXPECT_EQ(valor(l, "INDIEDEST_E16A"), "9");
  EXPECT_FALSE(tem(l, "Impressora=Caixa 1"));
  EXPECT_TRUE(tem(l, "Assunto= Você recebeu uma NF-e!"));
  EXPECT_TRUE(tem(l, "INCLUIRPARTE=YA"));
  // The NF-e follows VERSAO_XML and the NFC-e VERSAO_XML_NFCE, so each layout can be changed
  // without touching the other.
  Exec("UPDATE TALVO_PDV.PARAMETROS SET VERSAO_XML = '3.10'");
  l = bloco(5001, TTipoEnvioNFCe::TeNFE);
  EXPECT_FALSE(tem(l, "INCLUIRPARTE=YA"));
  EXPECT_EQ(valor(l, "INDPAG_B05"), "0");
  // The change line stands after SALVAR, outside the document proper, so code that expects SALVAR
  // to be last does not hold for this layout.
  EXPECT_EQ(l.back(), "VALORTROCO=0.50");
  EXPECT_EQ(*(l.end() - 2), "SALVAR");
}

TEST_F(PDV, IntermediadorSoComANotaTecnicaEmVigor) {
  // The category asks for an intermediary, so its absence from the first block can only come from
  // the technical note's dates.
  Exec("INSERT INTO TALVO_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, UTILIZA_INTERMEDIADOR, CNPJ_INTERMEDIADOR, "
       "IDENTIFICACAO_PERFIL) VALUES (8, 1, '11.222.333/0001-81', 'loja-x')");
  Exec("UPDATE TALVO_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 8 WHERE ID_CUPOM = 5001");
  // Only version 1.10 is in force at this point. It does not stand in for 1.00, which is the
  // version the block looks for.
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '65', '1.10', 'P', TO_DATE('01/04/2021', 'DD/MM/YYYY'))");
  // version 1.00 not in force: the indicator line leaves the block, no YB part
  std::vector<std::string> l = bloco(5001);
  EXPECT_EQ(valor(l, "indIntermed_b25c"), "<ausente>");
  EXPECT_FALSE(tem(l, "INCLUIRPARTE=YB"));
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '65', '1.00', 'P', TO_DATE('01/04/2021', 'DD/MM/YYYY'))");
  // Nothing on the coupon has changed: the new row for version 1.00 alone brings in the indicator
  // and the YB part.
  l = bloco(5001);
  EXPECT_EQ(valor(l, "indIntermed_b25c"), "1");
  const auto yb = std::find(l.begin(), l.end(), "INCLUIRPARTE=YB");
  ASSERT_NE(yb, l.end());
  // The CNPJ loses its punctuation, and the profile from the category is passed on unchanged.
  EXPECT_EQ(std::vector<std::string>(yb, yb + 4),
            (std::vector<std::string>{"INCLUIRPARTE=YB", "CNPJ_YB02=11222333000181", "IDCADINTTRAN_YB03=loja-x",
                                      "SALVARPARTE=YB"}));
  EXPECT_EQ(valor(l, "CNPJ_YA05"), "11222333000181");
}

TEST_F(PDV, PagamentoDezessetAntesDaNotaTecnicaNaoChegaAoManager) {
  // The coupon's single receipt moves to payment code 17, while the note that allows it starts
  // only in 2099; the send has to stop before any batch leaves.
  Exec("UPDATE TALVO_PDV.CUPOM_RECEBIMENTO SET ID_FORMA_PAGAMENTO = 17 WHERE ID_CUPOM = 5001");
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '65', '1.00', 'P', TO_DATE('01/01/2099', 'DD/MM/YYYY'))");
  TF_eDoc& f = form();
  f.lblAmbiente->SetCaption("Produção");
  TRichEdit fita(nullptr);
  TFormaEmissao normal;
  EXPECT_FALSE(f.EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_TRUE(fake.Lotes().empty());
  // The warning is sought in the form's own progress box rather than in the log box passed to the
  // send, and by its beginning only.
  bool aviso = false;
  for (const std::string& s : f.RichProgresso->Lines().Lines())
    aviso = aviso || s.rfind("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19)", 0) == 0;
  EXPECT_TRUE(aviso);
}

TEST_F(PDV, TextoDoSATSemAcentos) {
  // Both ordinal signs become a full stop, and ü passes through unchanged.
  EXPECT_EQ(TF_SAT::ReplaceCaracteres("Açúcar cristal 1º ÀÉÎõü ª"), "Acucar cristal 1. AEIoü .");
  // These two capitals come out in lower case, unlike À, É and Î above.
  EXPECT_EQ(TF_SAT::ReplaceCaracteres("ËÜ"), "eu");
}

// ---- the coupon's life at the manager ----------------------------------------------------------

DocumentoFalso desfecho(const std::string& palavra, const std::string& motivo = "Autorizado o uso da NFC-e") {
  // Prepares a document as the fake manager would hold it. The protocol is filled for every
  // outcome, so a denied document has one too. The key is left empty: Desfecho receives it
  // separately, but a document given to Guarda must have chave set by the test.
  DocumentoFalso d;
  d.situacao = palavra;
  d.motivo = motivo;
  // Only the word AUTORIZADA gets 100; any other outcome shares 999, so a test cannot tell those
  // apart by this code.
  d.cstat = palavra == "AUTORIZADA" ? "100" : "999";
  d.protocolo = "135260000001111";
  d.dtAutorizacao = "05/01/2026 10:31:02";
  d.xml = "<nfeProc><NFe/></nfeProc>";
  return d;
}

// Adds what a send needs to the point-of-sale fixture: two emission modes, a log box the tests can
// read, and a driver that answers message boxes so that none waits for a user.
class Ciclo : public PDV {
 protected:
  void SetUp() override {
    PDV::SetUp();
    // Plain OK boxes are closed automatically. A Yes or No question still needs a scripted answer,
    // as in the XML test.
    script.AutoOk = true;
  }
  // Code, description and reason. The normal mode needs no reason, while a contingency without one
  // is refused, so offline carries "Sem rede".
  TFormaEmissao normal{1, "Normal", ""};
  TFormaEmissao offline{9, "Contingencia Offline", "Sem rede"};
  TRichEdit fita{nullptr};
  TScriptedDriver script;
  std::vector<std::string> linhas() const { return fita.Lines().Lines(); }
  // Compares whole lines, leading spaces included, so the indentation in the expected texts is
  // part of the check.
  bool logou(const std::string& t) const {
    const auto l = linhas();
    return std::find(l.begin(), l.end(), t) != l.end();
  }
  // Counts by the end of the path, so "/cancela" takes in both document types and "/nfe/envia"
  // excludes /nfce/envia. The length is compared first because the start position would otherwise
  // wrap below zero.
  int pedidos(const std::string& fim) const {
    int n = 0;
    for (const Pedido& p : fake.Pedidos())
      n += p.caminho.size() >= fim.size() && p.caminho.compare(p.caminho.size() - fim.size(), fim.size(), fim) == 0;
    return n;
  }
};

TEST_F(Ciclo, EnviaAutorizaEGuardaTudoNoCupom) {
  // The outcome is set under the coupon's key before sending, since the fake answers by key.
  fake.Desfecho(chave(5001), desfecho("AUTORIZADA"));
  TF_eDoc& f = form();
  EXPECT_TRUE(f.EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(sit(5001), "A");
  EXPECT_EQ(col(5001, "NUMERO_PROTOCOLO").AsString(), "135260000001111");
  EXPECT_EQ(col(5001, "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')").AsString(), "05/01/2026 10:31:02");
  EXPECT_EQ(col(5001, "XML_SEFAZ").AsString(), "<nfeProc><NFe/></nfeProc>");
  // The text sent is kept on the coupon, starting with the batch header rather than with the
  // document block.
  EXPECT_EQ(col(5001, "TXT2").AsString().rfind("Formato=tx2\r\nNumLote=", 0), 0u);
  // The digit 1 in the key agrees with the normal mode, so the request has no reason to ask the
  // manager to ignore its mode.
  EXPECT_EQ(fake.IgnorouModo(), 0);
  ASSERT_EQ(fake.Lotes().size(), 1u);
  // The surrounding line breaks make sure that INCLUIR and the key are complete, adjacent lines of
  // the batch.
  EXPECT_NE(fake.Lotes()[0].find("\r\nINCLUIR\r\nID_A03=NFCE" + chave(5001) + "\r\n"), std::string::npos);
  EXPECT_TRUE(logou("   Início do Envio da NFCe a SEFAZ"));
  EXPECT_TRUE(logou("      Autorizado o uso da NFCe"));
  EXPECT_EQ(linhas().back(), "   " + std::string(40, '-'));
  const std::vector<std::string> l = linhas();
  const auto verde = std::find(l.begin(), l.end(), "      Autorizado o uso da NFCe");
  // The position in the copied list is also the line's index in the log box, which is how the
  // colour of that one line is found.
  EXPECT_EQ(fita.LineAttributes(static_cast<int>(verde - l.begin())).Color, clGreen);
  // the point of sale's origin keeps the log on the coupon; the password travels only in the cookie
  EXPECT_NE(col(5001, "LOG_OPERACAO_VENDA").AsString().find("Início do Envio da NFCe a SEFAZ"), std::string::npos);
  for (const std::string& l : linhas()) EXPECT_EQ(l.find(teste::kSenha), std::string::npos) << l;
  EXPECT_NE(fake.Cookie(0).find(std::string("senha=") + teste::kSenha), std::string::npos);
  // a second batch takes the next number
  for (TTipoEnvioNFCe t : {TTipoEnvioNFCe::teNFCE, TTipoEnvioNFCe::TeNFE}) {
    // The number is drawn twice for each document type; the second must be strictly greater, or
    // two batches could share one.
    const double primeiro = f.GerarNFCeNumeroLote(t);
    EXPECT_LT(primeiro, f.GerarNFCeNumeroLote(t));
  }
}

TEST_F(Ciclo, ChaveEmContingenciaEnviadaEmModoNormalIgnoraOModo) {
  // A key issued in contingency, 9 at the 35th digit, is sent in normal mode. The two disagree,
  // and exactly one request must tell the manager to ignore the mode.
  Exec("UPDATE TALVO_PDV.CUPOM SET CHAVE_ACESSO = :k WHERE ID_CUPOM = 5001", {{"k", Variant(chave(5001, '9'))}});
  fake.Desfecho(chave(5001, '9'), desfecho("AUTORIZADA"));
  EXPECT_TRUE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(fake.IgnorouModo(), 1);
}

TEST_F(Ciclo, NumeracaoAutomaticaRecusaAntesDeEscrever) {
  // With automatic numbering on at the manager, the send is refused before the coupon changes: it
  // stays in typing and no text is stored.
  fake.Config("NumeroAutomatico=1");
  EXPECT_FALSE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(sit(5001), "D");
  EXPECT_TRUE(col(5001, "TXT2").IsClear());
  EXPECT_TRUE(fake.Lotes().empty());
}

TEST_F(Ciclo, SoEnviaEmDigitacaoEContingenciaPedeMotivo) {
  // A coupon in process is not in typing and so is not accepted, even though nothing has been
  // transmitted.
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 5001");
  EXPECT_FALSE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 5001");
  // A reason made only of a space counts as none.
  TFormaEmissao semMotivo{9, "Contingencia Offline", " "};
  EXPECT_FALSE(form().EnviarNFCe(5001, &fita, semMotivo, TTipoEnvioNFCe::teNFCE));
  EXPECT_TRUE(fake.Lotes().empty());
  // the chosen mode is stored on a coupon never transmitted
  EXPECT_EQ(col(5001, "TIPO_EMISSAO_NFCE").AsInteger(), 9);
}

TEST_F(Ciclo, ContingenciaSoContaRegistroAceito) {
  // a reply that is no registration is no send, under any contingency mode
  fake.Desfecho(chave(5001), desfecho("ENVIADA", "Lote enviado"));
  // ENVIADA means only that the batch arrived. The send reports false and the coupon stays in
  // process, to be settled by a later query.
  EXPECT_FALSE(form().EnviarNFCe(5001, &fita, offline, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(sit(5001), "P");
  // Back to typing by hand, since the first attempt left it in P and a send would not accept that.
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 5001");
  fake.Desfecho(chave(5001), desfecho("REGISTRADA", "Registrada em contingencia"));
  EXPECT_TRUE(form().EnviarNFCe(5001, &fita, offline, TTipoEnvioNFCe::teNFCE));
  EXPECT_TRUE(logou("      NFCe emitida em Contingência Contingencia Offline"));
}

TEST_F(Ciclo, FalhasDoManagerNaoAutorizam) {
  // The manager would authorise this key, so each refusal below comes from the broken reply and
  // not from the document.
  fake.Desfecho(chave(5001), desfecho("AUTORIZADA"));
  enum class Falha { Erro500, Lixo, Demora };
  // Six passes: each of the two requests, the send and the query after it, fails in three ways.
  // With /consulta the batch has already reached the manager, and the coupon still may not become
  // authorised without a readable answer.
  for (const char* caminho : {"/envia", "/consulta"})
    for (Falha falha : {Falha::Erro500, Falha::Lixo, Falha::Demora}) {
      SCOPED_TRACE(std::string(caminho) + " " + std::to_string(int(falha)));
      Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_CUPOM = 5001");
      // Both values are captured by copy because the fake calls this later. Returning nullopt
      // leaves the request to the fake's normal answer, so only the chosen path fails.
      fake.Roteiro([caminho, falha](const Pedido& p) -> std::optional<Resposta> {
        const std::string c(caminho);
        if (p.caminho.size() < c.size() || p.caminho.compare(p.caminho.size() - c.size(), c.size(), c) != 0)
          return std::nullopt;
        if (falha == Falha::Erro500) return Resposta{500, "erro interno"};
        if (falha == Falha::Lixo) return Resposta{200, "\x01\x02<html>lixo"};
        // Slower than the shortened limit in force for this case, so the caller gives up before
        // the late text arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Resposta{200, "tarde demais"};
      });
      // An optional, so that the short limit exists only during the slow case and ends before the
      // checks; the other cases run with the usual one.
      std::optional<teste::AjustesTeste::LimiteCurto> curto;
      if (falha == Falha::Demora) curto.emplace();
      EXPECT_FALSE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
      curto.reset();
      EXPECT_NE(sit(5001), "A");
      EXPECT_TRUE(col(5001, "NUMERO_PROTOCOLO").IsClear());
      fake.Roteiro(nullptr);
    }
  // A second fake that refuses connections. The settings are pointed at it, and form() below makes
  // the form read them.
  ManagerFalso fora(ServidorFalso::Modo::Recusa, false);
  parametros(fora.Host(), fora.Porta());
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 5001");
  EXPECT_FALSE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_NE(sit(5001), "A");
}

TEST_F(Ciclo, ReenvioPelaConsulta) {
  TF_eDoc& f = form();
  // absent at the manager, ignored and not to keep: not transmitted
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'I' WHERE ID_CUPOM = 5001");
  // The state becomes B and the result is false: with no document at the manager, an ignored
  // coupon is annulled rather than transmitted.
  EXPECT_FALSE(f.ReenviarNFCe(5001, &fita, normal, "caixa", TTipoEnvioNFCe::teNFCE, 0));
  EXPECT_EQ(sit(5001), "B");
  EXPECT_TRUE(logou("   Documento Não encontrado. Cupom foi ANULADA"));
  EXPECT_TRUE(fake.Lotes().empty());
  // absent and in process: back to typing, then sent anew
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 5001");
  fake.Desfecho(chave(5001), desfecho("AUTORIZADA"));
  // The manager has no document for the key yet, so this goes through a full send; the single
  // batch counted below is its proof.
  EXPECT_TRUE(f.ReenviarNFCe(5001, &fita, normal, "caixa", TTipoEnvioNFCe::teNFCE, 0));
  EXPECT_EQ(sit(5001), "A");
  EXPECT_EQ(fake.Lotes().size(), 1u);
  // authorised at the manager but not here: updated, nothing sent
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P', NUMERO_PROTOCOLO = NULL WHERE ID_CUPOM = 5001");
  // The document now exists at the manager from the previous step. The missing protocol is
  // recovered from the query, and the batch count staying at 1 shows that no second transmission
  // took place.
  EXPECT_TRUE(f.ReenviarNFCe(5001, &fita, normal, "caixa", TTipoEnvioNFCe::teNFCE, 0));
  EXPECT_EQ(sit(5001), "A");
  EXPECT_EQ(col(5001, "NUMERO_PROTOCOLO").AsString(), "135260000001111");
  EXPECT_EQ(fake.Lotes().size(), 1u);
  // cancelled at the manager: cancelled here with the user
  DocumentoFalso c = desfecho("CANCELADA", "Cancelamento homologado");
  // Guarda files the document under its own key, so without this the query would still find the
  // authorised one.
  c.chave = chave(5001);
  c.dtCancelamento = "06/01/2026 08:00:00";
  fake.Guarda(c);
  // False although the coupon was updated: the result speaks of an authorised document, and this
  // one is cancelled. The user passed in is recorded as the one who cancelled.
  EXPECT_FALSE(f.ReenviarNFCe(5001, &fita, normal, "gerente", TTipoEnvioNFCe::teNFCE, 0));
  EXPECT_EQ(sit(5001), "C");
  EXPECT_EQ(col(5001, "CANCELAMENTO_USER").AsString(), "gerente");
  EXPECT_EQ(col(5001, "TO_CHAR(CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI')").AsString(), "06/01/2026 08:00");
}

TEST_F(Ciclo, ResolverSoEmProcessamento) {
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = 5001");
  DocumentoFalso a = desfecho("AUTORIZADA");
  a.chave = chave(5001);
  fake.Guarda(a);
  TF_eDoc& f = form();
  // Authorised here and at the manager, so there is nothing to resolve: an empty result, a log
  // line and no request to /resolve.
  EXPECT_EQ(f.ResolverNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE), "");
  EXPECT_TRUE(logou("   Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser "
                    "resolvidos!"));
  EXPECT_EQ(sit(5001), "A");
  EXPECT_EQ(pedidos("/resolve"), 0);
  // in process there: resolved to authorised
  a.situacao = "ENVIADA";
  fake.Guarda(a);
  fake.Resolucao(chave(5001), desfecho("AUTORIZADA"));
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 5001");
  // Now the manager holds the document as sent, and Resolucao gives what its resolve will turn it
  // into. The coupon ends up authorised here as well.
  EXPECT_EQ(f.ResolverNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE), "OK");
  EXPECT_EQ(sit(5001), "A");
  // a resolve the manager refuses: discarded there, typing here; its stand-by keeps the document there
  a.situacao = "ENVIADA";
  fake.Guarda(a);
  // Only /resolve is replaced; the query that comes before it still gets the stored document. The
  // coupon was left authorised by the step above, yet the resolve is asked, because the manager
  // reports the document as sent.
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/resolve") == std::string::npos) return std::nullopt;
    return Resposta{200, "EXCEPTION|EspdManNFCeStandByException|Manager em stand-by"};
  });
  // The manager's text is returned as it came. Stand-by is a passing condition, so the document
  // there is kept, while the coupon goes back to typing.
  EXPECT_EQ(f.ResolverNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE),
            "EXCEPTION|EspdManNFCeStandByException|Manager em stand-by");
  EXPECT_EQ(sit(5001), "D");
  EXPECT_TRUE(fake.Descartados().empty());
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/resolve") == std::string::npos) return std::nullopt;
    return Resposta{200, "EXCEPTION|EspdManNFCeException|Rejeição"};
  });
  // The same call with an ordinary exception: this time the document is discarded at the manager,
  // once, under the coupon's key.
  f.ResolverNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(fake.Descartados(), (std::vector<std::string>{chave(5001)}));
}

TEST_F(Ciclo, CancelamentoConfirmadoRecusadoOuAposOFechamento) {
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = 5001");
  DocumentoFalso a = desfecho("AUTORIZADA");
  a.chave = chave(5001);
  fake.Guarda(a);
  TF_eDoc& f = form();
  // the manager does not confirm: still authorised, nothing of the cancellation kept
  fake.Cancelamento(chave(5001), a, "Rejeicao: prazo de cancelamento superado");
  // The fake answers with the document unchanged and a rejection text. Since the document is still
  // authorised, the date, reason and user must not be written.
  f.CancelarNFCe(5001, chave(5001), "Cliente desistiu da compra", &fita, "gerente", TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(sit(5001), "A");
  EXPECT_TRUE(col(5001, "CANCELAMENTO_DATA").IsClear());
  EXPECT_TRUE(logou("      Rejeicao: prazo de cancelamento superado"));
  // confirmed: cancelled with date, reason, user and protocol
  fake.Guarda(a);
  DocumentoFalso c = a;
  c.situacao = "CANCELADA";
  c.nprotcanc = "135260000077777";
  fake.Cancelamento(chave(5001), c);
  // The same call as before; only the manager's answer differs, now a cancelled document with its
  // own protocol.
  f.CancelarNFCe(5001, chave(5001), "Cliente desistiu da compra", &fita, "gerente", TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(sit(5001), "C");
  EXPECT_EQ(col(5001, "CANCELAMENTO_MOTIVO").AsString(), "Cliente desistiu da compra");
  EXPECT_EQ(col(5001, "CANCELAMENTO_USER").AsString(), "gerente");
  EXPECT_EQ(col(5001, "CANCELAMENTO_PROTOCOLO").AsString(), "135260000077777");
  EXPECT_EQ(col(5001, "SITUACAO_WS_OFFLINE").AsString(), "P");
  EXPECT_TRUE(logou("      Evento Registrado e Vinculado a NFCe!"));
  // Searches all requests so far for one carrying both the full reason and the group. Field names
  // are compared with their exact letter case.
  bool justificativa = false;
  for (const Pedido& p : fake.Pedidos())
    justificativa |= p.caminho == "/ManagerAPIWeb/nfce/cancela" && p.parametros.count("Justificativa") &&
                     p.parametros.at("Justificativa") == "Cliente desistiu da compra" && p.parametros.at("Grupo") == "G1";
  EXPECT_TRUE(justificativa);
  // after the cash closing of its point of sale: refused, left authorised, the manager not asked
  cupom(5002, "A", chave(5002));
  // The coupon was issued at 09:00 and its point of sale closed at 18:00 on the same day, so it
  // falls inside the closed period.
  Exec("INSERT INTO TALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES "
       "(1, 1, TO_DATE('05/01/2026 18:00', 'DD/MM/YYYY HH24:MI'))");
  // Counted beforehand, because the earlier cancellations in this test have already made requests.
  const int antes = pedidos("/cancela");
  // A closed cash register stops the caller with EAbort, whereas the coupon in the wrong state
  // further down is only refused, with no exception.
  EXPECT_THROW(f.CancelarNFCe(5002, chave(5002), "Cliente desistiu", &fita, "gerente", TTipoEnvioNFCe::teNFCE),
               platform::EAbort);
  EXPECT_EQ(sit(5002), "A");
  EXPECT_EQ(pedidos("/cancela"), antes);
  EXPECT_TRUE(logou("      Fechamento de caixa já realizado."));
  // a coupon not authorised is refused before anything
  EXPECT_NO_THROW(f.CancelarNFCe(5001, chave(5001), "x", &fita, "gerente", TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(pedidos("/cancela"), antes);
}

TEST_F(Ciclo, FalhaDeEscritaDeixaOCupomComoEstava) {
  TF_eDoc& f = form();
  // the cancellation, each write in turn
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // Each round starts again from an authorised coupon without cancellation data, whatever the
    // last failure left behind.
    Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_DATA = NULL, CANCELAMENTO_PROTOCOLO = NULL "
         "WHERE ID_CUPOM = 5001");
    DocumentoFalso a = desfecho("AUTORIZADA");
    a.chave = chave(5001);
    fake.Guarda(a);
    // Built by a lambda called on the spot, so that the authorised document stays as it is and
    // only the copy is cancelled.
    fake.Cancelamento(chave(5001), [&] {
      DocumentoFalso c = a;
      c.situacao = "CANCELADA";
      c.nprotcanc = "1352";
      return c;
    }());
    // With the point of sale's origin each log line would be a write too, and n would hit the log
    // instead of the coupon.
    f.fOrigemEnvioNota = TOrigemEnvio_Log::oeGerenciadoreDOC;  // no log writes in between
    platform::db::FailNthWrite(n);
    // Only EAbort is accepted as the way out; any other exception ends the test as a failure.
    try {
      f.CancelarNFCe(5001, chave(5001), "Cliente desistiu", &fita, "gerente", TTipoEnvioNFCe::teNFCE);
    } catch (const platform::EAbort&) {
    }
    platform::db::FailNthWrite(0);
    const std::string s = sit(5001);
    // Two outcomes are allowed: the coupon untouched, or cancelled with its protocol. A
    // cancellation date on a coupon still in A would mean a half-written change.
    if (s == "A") EXPECT_TRUE(col(5001, "CANCELAMENTO_DATA").IsClear());
    else EXPECT_EQ(col(5001, "CANCELAMENTO_PROTOCOLO").AsString(), "1352");
  }
  // the authorised state from a consult
  Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'P', NUMERO_PROTOCOLO = NULL WHERE ID_CUPOM = 5001");
  DocumentoFalso a = desfecho("AUTORIZADA");
  a.chave = chave(5001);
  fake.Guarda(a);
  platform::db::FailNthWrite(1);
  // The manager has the document authorised, so the failed write is the one that would bring that
  // state here. The error must reach the caller, and neither state nor protocol may change.
  EXPECT_ANY_THROW(f.ReenviarNFCe(5001, nullptr, normal, "caixa", TTipoEnvioNFCe::teNFCE, 0));
  platform::db::FailNthWrite(0);
  EXPECT_EQ(sit(5001), "P");
  EXPECT_TRUE(col(5001, "NUMERO_PROTOCOLO").IsClear());
  // the log of the point of sale
  f.fOrigemEnvioNota = TOrigemEnvio_Log::oePDV;
  fita.Lines().Add("antes");
  fita.LinesChanged();
  platform::db::FailNthWrite(1);
  try {
    f.RegistrarLogNFCe("uma linha", &fita, 5001);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    // Compared by its beginning, because the database's own text follows the fixed part.
    EXPECT_EQ(std::string(e.what()).rfind("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ", 0), 0u);
  }
  platform::db::FailNthWrite(0);
  EXPECT_TRUE(col(5001, "LOG_OPERACAO_VENDA").IsClear());
}

// Every write of a send and of a send again failing in turn: the coupon in a state it may hold, the
// authorised and denied ones always with their protocol, the result true only for a finished one.
TEST_F(Ciclo, CadaEscritaDosEstadosQueFalha) {
  struct Caso {
    const char* nome;
    const char* antes;     ///< the coupon's state
    const char* palavra;   ///< the manager's outcome of a send ("" none)
    bool reenvio;          ///< send again instead of send
    // States the coupon may be left in when some write fails. An authorised send, for instance,
    // may stop in D, P or A, but in nothing else.
    std::vector<std::string> possiveis;
    const char* fim;       ///< the state of a true result
  };
  const Caso casos[] = {
      {"envio autorizado", "D", "AUTORIZADA", false, {"D", "P", "A"}, "A"},
      {"envio denegado", "D", "DENEGADA", false, {"D", "P", "G"}, "G"},
      {"reenvio de ausente em processamento", "P", "AUTORIZADA", true, {"P", "D", "A"}, "A"},
      {"reenvio de ausente ignorado", "I", "", true, {"I", "B"}, ""},
  };
  TF_eDoc& f = form();
  f.fOrigemEnvioNota = TOrigemEnvio_Log::oeGerenciadoreDOC;  // no log writes in between
  // Every round takes a new key from 6001 on, so the fake holds no document from the round before
  // and a send again really finds it absent.
  int rodada = 0;
  // Runs one case from a fresh start with the given write failing, or none for 0, and returns the
  // result together with the number of writes seen.
  auto roda = [&](const Caso& c, int falha) {
    const std::string k = chave(6000 + ++rodada);
    Exec("UPDATE TALVO_PDV.CUPOM SET SITUACAO = :s, CHAVE_ACESSO = :k, NUMERO_PROTOCOLO = NULL WHERE ID_CUPOM = 5001",
         {{"s", Variant(c.antes)}, {"k", Variant(k)}});
    // A case without an outcome gives the manager nothing for this key.
    if (*c.palavra) fake.Desfecho(k, desfecho(c.palavra));
    platform::db::FailNthWrite(falha);
    bool r = false;
    // A failed write may surface as an exception or as a false result. Both are accepted, and r
    // then stays false.
    try {
      r = c.reenvio ? f.ReenviarNFCe(5001, &fita, normal, "caixa", TTipoEnvioNFCe::teNFCE, 0)
                    : f.EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE);
    } catch (const platform::Exception&) {
    }
    // Taken before the fault injector is set again, so the number belongs to this round.
    const int escritas = platform::db::WritesSeen();
    platform::db::FailNthWrite(0);
    return std::pair{r, escritas};
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A run without failure comes first: it checks the normal ending and tells how many writes
    // there are to break.
    const auto [certo, escritas] = roda(c, 0);
    // The only case without a successful ending is the ignored coupon, which must finish annulled,
    // in B, with a false result.
    EXPECT_EQ(sit(5001), *c.fim ? c.fim : "B");
    EXPECT_EQ(certo, *c.fim != 0);
    // With no writes counted the loop below would not run at all, and the case would pass without
    // testing anything.
    ASSERT_GT(escritas, 0);
    for (int n = 1; n <= escritas; ++n) {
      SCOPED_TRACE(n);
      const bool r = roda(c, n).first;
      const std::string s = sit(5001);
      EXPECT_NE(std::find(c.possiveis.begin(), c.possiveis.end(), s), c.possiveis.end()) << s;
      if (s == "A" || s == "G") EXPECT_FALSE(col(5001, "NUMERO_PROTOCOLO").IsClear());
      // It works in both directions: true needs the final state, and the final state needs true.
      // If a late write fails after the state is stored, the caller must still hear that the
      // document is finished.
      EXPECT_EQ(r, *c.fim && s == c.fim);
    }
  }
}

TEST_F(Ciclo, LogDoCupomPorOrigem) {
  TF_eDoc& f = form();
  // the manager's origin keeps only "Gravar", merged after the stored log
  f.fOrigemEnvioNota = TOrigemEnvio_Log::oeGerenciadoreDOC;
  Exec("UPDATE TALVO_PDV.CUPOM SET LOG_OPERACAO_VENDA = 'venda' WHERE ID_CUPOM = 5001");
  // Under this origin a line goes to the log box, indented by three spaces, and the coupon's
  // stored log stays as it was.
  f.RegistrarLogNFCe("linha", &fita, 5001);
  EXPECT_EQ(col(5001, "LOG_OPERACAO_VENDA").AsString(), "venda");
  // "Gravar" is a command here, not text: the box's content is added after the stored log, and the
  // box itself gains no line.
  f.RegistrarLogNFCe("Gravar", &fita, 5001);
  EXPECT_EQ(col(5001, "LOG_OPERACAO_VENDA").AsString(), "venda\r\n   linha");
  EXPECT_EQ(linhas(), (std::vector<std::string>{"   linha"}));
  // the sending thread without a log box keeps the occurrence itself
  f.fOrigemEnvioNota = TOrigemEnvio_Log::oeThreadEnvio;
  // With no box to gather lines, the text goes straight to the coupon, in the sending log and not
  // the sale log.
  f.RegistrarLogNFCe("Enviando", nullptr, 5001);
  EXPECT_EQ(col(5001, "LOG_OPERACAO_ENVIO").AsString(), "Enviando");
}

TEST_F(Ciclo, XmlEmailEDescarte) {
  TF_eDoc& f = form();
  // Only the query for the recipient's XML is answered here, wrapped in CDATA. The file must hold
  // the inner document without the wrapper.
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho != "/ManagerAPIWeb/nfce/consulta" || p.parametros.count("Campos") == 0 ||
        p.parametros.at("Campos") != "xmldestinatario")
      return std::nullopt;
    return Resposta{200, "<![CDATA[<nfeProc>ok</nfeProc>]]>"};
  });
  // Answering No keeps the file from being opened; it must have been written all the same, under
  // the key's name in the temporary folder.
  script.Reply(mrNo, "Deseja visualizar o arquivo XML referente ao cupom nº 5001?");
  f.RecuperarXMLNFCe(chave(5001), &fita, 5001, TTipoEnvioNFCe::teNFCE);
  EXPECT_TRUE(script.Done());
  const std::string arquivo = f.GetNomeDiretorioTemp() + chave(5001) + ".xml";
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream conteudo;
  conteudo << in.rdbuf();
  EXPECT_EQ(conteudo.str(), "<nfeProc>ok</nfeProc>");
  EXPECT_TRUE(logou("      Arquivo xml gerado em: " + arquivo));
  fake.Roteiro(nullptr);
  f.EnviarEmailNFCe(5001, "maria@exemplo.com", chave(5001), &fita, TTipoEnvioNFCe::teNFCE);
  EXPECT_TRUE(logou("      E-mail enviado para: maria@exemplo.com"));
  EXPECT_EQ(pedidos("/nfce/email"), 1);
  // With an empty address nothing is asked of the manager, so the count stays at 1.
  f.EnviarEmailNFCe(5001, "", chave(5001), &fita, TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(pedidos("/nfce/email"), 1);
  f.DescartarNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(fake.Descartados(), (std::vector<std::string>{chave(5001)}));
  // From here the manager answers with an exception, and the discard must raise an error with its
  // own opening text instead of ending quietly.
  fake.Excecao("EspdManNFCeException", "não pode");
  try {
    f.DescartarNFCe(5001, chave(5001), &fita, TTipoEnvioNFCe::teNFCE);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Problemas ao descartar no Manager e-Doc! ", 0), 0u);
  }
}

/// The bytes of a file.
std::string conteudo(const std::string& arquivo) {
  // Opened in binary so that line ends are compared as written. A file that does not exist gives
  // an empty string, which then fails the comparison.
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream c;
  c << in.rdbuf();
  return c.str();
}

TEST_F(Ciclo, ImpressaoPelaFormaDoPontoDeVenda) {
  // Takes the place of the desktop: it records what would be printed and opened, so no real
  // printer or viewer is involved.
  platform::os::FakeShell mesa;
  // PDF addresses on the manager itself, and the PDF of each key
  fake.Roteiro([this](const Pedido& p) -> std::optional<Resposta> {
    const auto url = p.parametros.find("url");
    // Has to come before the general /nfce/imprime answer below. A request with url=1 gets the
    // address of a PDF, which the form then fetches from this same fake; the printer request uses
    // Url=0 and passes on.
    if (p.caminho.find("/imprime") != std::string::npos && url != p.parametros.end() && url->second == "1")
      return Resposta{200, F_eDoc->Conexao().ServerURL() + "/pdf/" + p.parametros.at("chavenota") + ".pdf"};
    // Cutting the five characters of "/pdf/" leaves the file name, so each PDF's content shows
    // which key it was fetched for.
    if (p.caminho.rfind("/pdf/", 0) == 0) return Resposta{200, "%PDF-1.4 " + p.caminho.substr(5)};
    if (p.caminho == "/ManagerAPIWeb/nfce/imprime") return Resposta{200, "Impresso na Epson"};
    if (p.caminho == "/ManagerAPIWeb/printmanager") return Resposta{200, "Enviado ao PrintManager"};
    return std::nullopt;
  });
  const std::string k = chave(5001);
  const std::string pdf = "%PDF-1.4 " + k + ".pdf";
  struct Caso {
    const char* forma;
    const char* tipo;
    std::vector<std::string> pedidos;  ///< method, path and fields of the requests, in order
    const char* resultado;
    bool impresso;
  };
  // The forms E and P do nothing on a first print, I, and make a request only on a reprint, R. L
  // prints both times, and an unknown form such as X does nothing.
  const Caso casos[] = {
      // E: the manager's printer, reprints only
      {"E", "I", {}, "", false},
      {"E", "R",
       {"GET /ManagerAPIWeb/nfce/imprime ChaveNota=" + k +
        " Impressora=Epson TM ModoImpressao=impressora TextoLivre=SEGUNDA VIA Url=0 quantidade=1"},
       "Impresso na Epson", false},
      // L: the PDF printed here, the reprint marked
      {"L", "I", {"GET /ManagerAPIWeb/nfce/imprime chavenota=" + k + " url=1", "GET /pdf/" + k + ".pdf"}, "", true},
      {"L", "R",
       {"GET /ManagerAPIWeb/nfce/imprime TextoLivre=SEGUNDA VIA chavenota=" + k + " url=1", "GET /pdf/" + k + ".pdf"},
       "", true},
      // P: the print manager, reprints only
      {"P", "I", {}, "", false},
      {"P", "R",
       {"POST /ManagerAPIWeb/printmanager Visao=TspdNFCe chave=" + k + " cnpj=12345678000195 grupo=G1 sincronizadopm=0"},
       "Enviado ao PrintManager", false},
      {"X", "R", {}, "", false},
  };
  // Fields come out in the order of the parameter map, not in the order sent, which is why the
  // expected texts list capitals first. The sent order is checked separately on the request body.
  auto descreve = [](const Pedido& p) {
    std::string d = p.metodo + " " + p.caminho;
    for (const auto& [n, v] : p.parametros) d += " " + n + "=" + v;
    return d;
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.forma) + c.tipo);
    Exec("UPDATE TALVO_PDV.PDV SET FORMA_IMPRESSAO = :f, NFCE_IMPRESSORA = 'Epson TM' WHERE SEQUENCIAL_PDV = 1",
         {{"f", Variant(c.forma)}});
    // The print form was changed just above, so the settings are read again for each case.
    TF_eDoc& f = form();
    const std::size_t antes = fake.Pedidos().size();
    // The prints are cleared for each case but the shell calls are not, so the count further down
    // includes those of the two L cases.
    mesa.impressos.clear();
    EXPECT_EQ(f.ImprimirNFe_NFCeManagerEdoc("5001", k, TTipoEnvioNFCe::teNFCE, c.tipo), c.resultado);
    std::vector<std::string> feitos;
    for (std::size_t i = antes; i < fake.Pedidos().size(); ++i) feitos.push_back(descreve(fake.Pedidos()[i]));
    EXPECT_EQ(feitos, c.pedidos);
    EXPECT_EQ(mesa.impressos, c.impresso ? std::vector<std::string>{pdf} : std::vector<std::string>{});
  }
  // the printer way's POST sends its fields in their order
  const std::vector<Pedido> todos = fake.Pedidos();
  const auto pm = std::find_if(todos.begin(), todos.end(), [](const Pedido& p) { return p.caminho == "/ManagerAPIWeb/printmanager"; });
  ASSERT_NE(pm, todos.end());
  EXPECT_EQ(pm->corpo, "chave=" + k + "&Visao=TspdNFCe&sincronizadopm=0&cnpj=12345678000195&grupo=G1");
  TF_eDoc& f = form();
  // an NF-e of the point of sale: its PDF opened, whatever the way; a blank key asks nothing
  const std::size_t antes = fake.Pedidos().size();
  // The point of sale is still set to X here, and the PDF is fetched all the same: for an NF-e the
  // print form is not consulted.
  EXPECT_EQ(f.ImprimirNFe_NFCeManagerEdoc("", k, TTipoEnvioNFCe::TeNFE, "I"), "");
  ASSERT_EQ(fake.Pedidos().size(), antes + 2);
  EXPECT_EQ(descreve(fake.Pedidos()[antes]), "GET /ManagerAPIWeb/nfe/imprime ModoImpressao=PDF chavenota=" + k + " url=1");
  // Two calls come from the L cases of the loop; the third is the opening of this PDF.
  ASSERT_EQ(mesa.chamadas.size(), 3u);
  EXPECT_EQ(mesa.chamadas.back(), "open " + f.GetNomeDiretorioTemp() + k + ".pdf");
  EXPECT_EQ(conteudo(f.GetNomeDiretorioTemp() + k + ".pdf"), pdf);
  EXPECT_EQ(f.ImprimirNFe_NFCeManagerEdoc("", "  ", TTipoEnvioNFCe::teNFCE, "R"), "");
  EXPECT_EQ(fake.Pedidos().size(), antes + 2);
  // the manager's refusal reaches the caller as a plain error with its text
  Exec("UPDATE TALVO_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE SEQUENCIAL_PDV = 1");
  // Called for its effect alone: it reloads the point of sale, now L, into the form that f already
  // refers to.
  form();
  // The script is removed first, since it would answer the print request before the exception
  // could.
  fake.Roteiro(nullptr);
  fake.Excecao("EspdManNFCeException", "Documento sem autorização");
  mesa.impressos.clear();
  try {
    f.ImprimirNFe_NFCeManagerEdoc("", k, TTipoEnvioNFCe::teNFCE, "R");
    ADD_FAILURE();
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Documento sem autorização"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(mesa.impressos.empty());
}

TEST_F(Ciclo, AutorizadoImprimeNoPontoDeVendaQueImprimeAqui) {
  platform::os::FakeShell mesa;
  fake.Desfecho(chave(5001), desfecho("AUTORIZADA"));
  fake.Roteiro([this](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho == "/ManagerAPIWeb/nfce/imprime")
      return Resposta{200, F_eDoc->Conexao().ServerURL() + "/pdf/cupom.pdf"};
    if (p.caminho == "/pdf/cupom.pdf") return Resposta{200, "%PDF-1.4 cupom"};
    return std::nullopt;
  });
  // the manager prints on its own printer ("E"): nothing after the authorisation
  EXPECT_TRUE(form().EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(pedidos("/nfce/imprime"), 0);
  cupom(5002, "D", chave(5002));
  fake.Desfecho(chave(5002), desfecho("AUTORIZADA"));
  Exec("UPDATE TALVO_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE SEQUENCIAL_PDV = 1");
  // Now with L: one request for the PDF's address, and the PDF itself reaches the local printer
  // once as part of the send.
  EXPECT_TRUE(form().EnviarNFCe(5002, &fita, normal, TTipoEnvioNFCe::teNFCE));
  EXPECT_EQ(pedidos("/nfce/imprime"), 1);
  EXPECT_EQ(mesa.impressos, (std::vector<std::string>{"%PDF-1.4 cupom"}));
}

TEST_F(Ciclo, InutilizacaoDeFaixaPorTipo) {
  TF_eDoc& f = form();
  // The first number of the range chooses the answer: 9 is refused, 8 gets a text without fields,
  // and any other is approved.
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/inutiliza") == std::string::npos) return std::nullopt;
    if (p.parametros.at("NFIni") == "9") return Resposta{200, "0|217|Rejeicao: faixa ja utilizada"};
    if (p.parametros.at("NFIni") == "8") return Resposta{200, "Servico de inutilizacao indisponivel"};
    return Resposta{200, "135260000088888|102|Inutilizacao de numero homologado"};
  });
  // The reply's three fields are protocol, code and description, in that order. The flag true asks
  // for an exception on refusal.
  const TRetornoManager r = f.InutilizarNFCe("1", "10", "12", "Falha na impressão do cupom", true, TTipoEnvioNFCe::teNFCE);
  EXPECT_EQ(r.protocolo, "135260000088888");
  EXPECT_EQ(r.codigoRetorno, "102");
  EXPECT_EQ(r.descricaoRetorno, "Inutilizacao de numero homologado");
  // This type has no path of its own and goes to the NF-e one, as the list of paths below shows.
  f.InutilizarNFCe("1", "10", "12", "Falha na impressão do cupom", true, TTipoEnvioNFCe::TeCFE);
  std::vector<std::string> caminhos;
  for (const Pedido& p : fake.Pedidos())
    if (p.caminho.find("/inutiliza") != std::string::npos) {
      caminhos.push_back(p.caminho);
      // Every request must carry the CNPJ as digits, a two-digit year and the reason unchanged,
      // whichever path it takes.
      EXPECT_EQ(p.parametros.at("CNPJ"), "12345678000195");
      EXPECT_EQ(p.parametros.at("Ano").size(), 2u);
      EXPECT_EQ(p.parametros.at("Justificativa"), "Falha na impressão do cupom");
    }
  EXPECT_EQ(caminhos, (std::vector<std::string>{"/ManagerAPIWeb/nfce/inutiliza", "/ManagerAPIWeb/nfe/inutiliza"}));
  try {
    f.InutilizarNFCe("1", "9", "9", "Falha na impressão do cupom", true, TTipoEnvioNFCe::teNFCE);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    // The error has only the description, without the code 217 or the delimiters.
    EXPECT_EQ(std::string(e.what()), "Rejeicao: faixa ja utilizada");
  }
  // With the flag false the same refusal is returned and not raised, so the caller must look at
  // the code itself.
  EXPECT_EQ(f.InutilizarNFCe("1", "9", "9", "Falha", false, TTipoEnvioNFCe::teNFCE).codigoRetorno, "217");
  // A reply without delimiters is the error's text whole.
  try {
    f.InutilizarNFCe("1", "8", "8", "Falha na impressão do cupom", true, TTipoEnvioNFCe::teNFCE);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Servico de inutilizacao indisponivel");
  }
}

TEST_F(Ciclo, NFeDoPontoDeVenda) {
  fake.Desfecho(chave(5001), desfecho("AUTORIZADA", "Autorizado o uso da NF-e"));
  TF_eDoc& f = form();
  // The same coupon and key as an NFC-e; only the type passed in sends it down the NF-e path.
  EXPECT_TRUE(f.EnviarNFCe(5001, &fita, normal, TTipoEnvioNFCe::TeNFE));
  EXPECT_EQ(sit(5001), "A");
  EXPECT_EQ(pedidos("/nfe/envia"), 1);
  EXPECT_EQ(pedidos("/nfce/envia"), 0);
  // The log names the document as NFe, so the texts follow the type sent and not the model digits
  // in the key.
  EXPECT_TRUE(logou("      Autorizado o uso da NFe"));
  EXPECT_EQ(fake.IgnorouModo(), 0);
}

}  // namespace
}  // namespace edoc
