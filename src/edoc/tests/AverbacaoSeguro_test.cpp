// AverbacaoSeguro_test.cpp - the insurance endorsement of the CT-e tab on a
// fake insurer (TLS, 127.0.0.1): the request as the insurer receives it
// (ISO-8859-1, the four parameters, the signed CT-e XML as stored), every
// kind of reply and what it writes, the cancellation with its MDF-e link, the
// pending cancellations resent, the CT-e not sent, the service's failures, the
// password only over TLS, and each write of a result failed in turn.
#include "edoc/U_eDoc.h"

#include "edoc/cte/U_AverbacaoSeguro.h"
#include "edoc/tests/CTeGerenciadorSuite.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Settings.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::kChaveCTe;
using teste::Pedido;
using teste::Resposta;
using teste::ServidorFalso;

// Besides being stored for the insurer and expected in the request, this value is searched for in
// the log by temSenha, so it has to be text that no log line would contain by chance.
constexpr const char* kSenhaSeguradora = "Seg#Senha-77";
/// The sender's name of the signed CT-e: Latin-1 letters and a dash outside Latin-1.
constexpr const char* kRemetente = "AGROPECUÁRIA SÃO JOSÉ – FILIAL";

// Works one character at a time, so the ampersands it adds are not escaped again: "a&b<" becomes
// "a&amp;b&lt;". Quotes stay as they are, because the result is placed as element text and not
// inside an attribute.
std::string escapa(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '&') r += "&amp;";
    else if (c == '<') r += "&lt;";
    else if (c == '>') r += "&gt;";
    else r += c;
  }
  return r;
}

// `codificacao` only changes the label in the XML declaration; the bytes of `corpo` are not
// converted, so they must already be in the encoding named.
std::string envelope(const std::string& corpo, const char* codificacao = "utf-8") {
  return std::string("<?xml version=\"1.0\" encoding=\"") + codificacao +
         "\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>" +
         corpo + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

/// The insurer's reply text `xml` as the operation's string result.
Resposta resposta(const std::string& xml) {
  return {200, envelope("<NS1:averbaCTe20Response xmlns:NS1=\"urn:ATMWebSvr\"><return xsi:type=\"xsd:string\">" +
                        escapa(xml) + "</return></NS1:averbaCTe20Response>")};
}

// With `comData` false the DATA and HORA elements are left out altogether, not sent empty; that is
// how the fallback to the server's clock is exercised.
std::string protocolo(const std::string& numero, bool comData = true) {
  return "<PROTOCOLO>" + std::string(comData ? "<DATA>06/01/2026</DATA><HORA>08:30:15</HORA>" : "") +
         "<PROTOCOLONUMERO>" + numero + "</PROTOCOLONUMERO></PROTOCOLO>";
}

// The document number is 700 whichever CT-e was sent, and the same text also answers
// cancellations. The resend of 705 gets this reply and is still expected to update row 705, so the
// result must follow the CT-e sent, not NUMDOC.
std::string averbado(const std::string& numero, bool comData = true) {
  return "<Resposta><AVERBADO><NUMDOC>700</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>1</FILIALDOC>"
         "<CNPJEMISSOR>77888999000105</CNPJEMISSOR>" +
         protocolo(numero, comData) + "</AVERBADO></Resposta>";
}

// `dentro` lands inside ERRODETALHE, after the description. Error 001 uses it to carry the
// protocol of the earlier endorsement.
std::string erro(const std::string& codigo, const std::string& descricao, const std::string& dentro = {}) {
  return "<Resposta><ERRO><NUMDOC>700</NUMDOC><ERRODETALHE><CODIGO>" + codigo + "</CODIGO><DESCCOMPLETA>" + descricao +
         "</DESCCOMPLETA>" + dentro + "</ERRODETALHE></ERRO></Resposta>";
}

/// A parameter's text as the insurer reads it: Latin-1 bytes and references decoded to UTF-8.
std::string parametro(const std::string& corpo, const std::string& nome) {
  // The value is itself XML sent as escaped text, so it holds no raw "<" and `[^<]*` runs exactly
  // to the closing tag of the parameter.
  const std::regex e("<" + nome + " xsi:type=\"xsd:string\">([^<]*)</" + nome + ">");
  std::smatch m;
  // A visible marker instead of an empty string keeps a parameter that is absent apart from one
  // that was sent empty.
  if (!std::regex_search(corpo, m, e)) return "(ausente)";
  const std::string t = m[1].str();
  std::string r;
  // Encodes one code point in one to three bytes, which covers everything up to U+FFFF. Á arrives
  // as byte 0xC1 and becomes C3 81; the dash arrives as 8211 (0x2013) and becomes E2 80 93.
  const auto utf8 = [&r](unsigned cp) {
    if (cp < 0x80) r += char(cp);
    else if (cp < 0x800) r += char(0xC0 | (cp >> 6)), r += char(0x80 | (cp & 0x3F));
    else r += char(0xE0 | (cp >> 12)), r += char(0x80 | ((cp >> 6) & 0x3F)), r += char(0x80 | (cp & 0x3F));
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '&') {
      // In Latin-1 the byte value is the code point. The cast matters where char is signed: 0xC1
      // would otherwise be widened as a negative number and come out as a huge code point.
      utf8(static_cast<unsigned char>(t[i]));
      continue;
    }
    const std::size_t f = t.find(';', i);
    const std::string ent = t.substr(i + 1, f - i - 1);
    // Moves to the semicolon, so that the loop's own increment continues with the character after
    // the reference.
    i = f;
    // Numeric references are read as decimal. A name outside this list adds nothing to the result,
    // so it would show up as a difference when the text is compared with the stored XML.
    if (ent == "amp") r += '&';
    else if (ent == "lt") r += '<';
    else if (ent == "gt") r += '>';
    else if (ent == "quot") r += '"';
    else if (ent == "apos") r += '\'';
    else if (ent[0] == '#') utf8(unsigned(std::stoul(ent.substr(1))));
  }
  return r;
}

// Fixture that puts CT-e 700 in the state where endorsing is possible: authorised, its signed XML
// stored, and an insurance row at insurer 1, whose web service is the fake TLS server held here. A
// test sets `seguradora.Responde`, calls averba() to drive the real form, then checks the requests
// received, the rows through seg() and links(), and the log lines returned.
class AverbacaoSeguro : public teste::CTeGerenciadorSuite {
 protected:
  void SetUp() override {
    // The base must run first: it prepares the database and CT-e 700, which the statements below
    // update and refer to.
    CTeGerenciadorSuite::SetUp();
    xml = teste::XmlAssinadoCTe(kChaveCTe, kRemetente);
    // The address is given with a trailing slash on purpose; the request is still expected at
    // "/index.soap", with a single slash. Other tests set it without the slash.
    platform::os::SetSettingForTest("AverbacaoSeguroHost", seguradora.Url() + "/");
    // The last two values turn on the resending of pending cancellations and set its window to 5
    // days. The cancellation test depends on this: a CT-e issued 3 days ago falls inside it, one
    // issued 6 days ago outside.
    Exec("INSERT INTO TALVO_FIS.SEGURADORA (ID_SEGURADORA, NOME, UTILIZA_WEB_SERVICE, CODIGO_ATM, "
         "USUARIO_WEB_SERVICE, SENHA_WEB_SERVICE, BO_ENVIAR_AVERBACAO_PENDENTE, NUMERO_DIA_ENVIO) "
         "VALUES (1, 'SEGURADORA BOI SEGURO', 1, 'ATM77', 'transp.rapido', :s, 1, 5)",
         {{"s", Variant(kSenhaSeguradora)}});
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = :x WHERE ID_CTE = 700", {{"x", Variant(xml)}});
    // No status or number is given, so the row starts as not yet endorsed, with both columns null.
    seguro(700, 700);
  }
  void TearDown() override {
    // Both overrides are cleared here, including the one that SenhaSoPorTls sets, so that a test
    // that stops halfway does not pass its address or its permission for plain http on to the
    // next.
    platform::os::SetSettingForTest("AverbacaoSeguroHost", std::nullopt);
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
    CTeGerenciadorSuite::TearDown();
  }
  /// A carrier insurance row of the CT-e at insurer 1.
  void seguro(int id, int cte, const char* situacao = nullptr, const char* numero = nullptr) {
    // A null pointer is bound as SQL NULL and not as empty text, since the tests tell a row that
    // was never processed by its null status.
    Exec("INSERT INTO TALVO_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL_SEGURO, ID_SEGURADORA, "
         "SITUACAO_AVERBACAO, NUMERO_AVERBACAO) VALUES (:id, :cte, 4, 1, :s, :n)",
         {{"id", Variant(id)},
          {"cte", Variant(cte)},
          {"s", situacao ? Variant(situacao) : Variant::Null()},
          {"n", numero ? Variant(numero) : Variant::Null()}});
  }
  Variant seg(int id, const char* c) {
    // A column name cannot be a bind parameter, so it is joined into the statement. Callers pass
    // literals, and the row id is bound.
    return Valor(std::string("SELECT ") + c + " FROM TALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = :id",
                 {{"id", Variant(id)}});
  }
  /// MDF-e 900 lists CT-e 700 and carries insurance 901.
  void mdfe() {
    // The parent row goes in before the document and insurance rows that refer to it. Through
    // MDFE_DOCUMENTO, an endorsement of CT-e 700 can be traced to insurance 901.
    Exec("INSERT INTO TALVO_FIS.MDFE (ID_MDFE) VALUES (900)");
    Exec("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_CTE) VALUES (900, 900, 700)");
    Exec("INSERT INTO TALVO_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE) VALUES (901, 900)");
  }
  int links(const char* numero) {
    // Counting rows, instead of testing that one exists, lets the tests catch a duplicate link as
    // well as a missing one.
    return Valor("SELECT COUNT(*) FROM TALVO_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 901 "
                 "AND NUMERO_AVERBACAO = :n",
                 {{"n", Variant(numero)}})
        .AsInteger();
  }
  /// The listed CT-e ticked, "Averbar Seguro" clicked; the log after it.
  std::vector<std::string> averba(const std::vector<int>& ids = {700}) {
    std::vector<std::string> linhas;
    // Each call rewrites the list of CT-e and opens a new form, so the log returned belongs to
    // this run alone.
    naTela(
        [&](TF_eDoc& f) {
          UserClick(f, "b_SelecionarTodos");
          UserClick(f, "btnAverbarSeguroManual");
          // The log has to be copied while the action runs, because naTela closes and frees the
          // form before it returns.
          linhas = log(f);
        },
        ids);
    return linhas;
  }
  static bool tem(const std::vector<std::string>& linhas, const std::string& t) {
    return std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.find(t) != std::string::npos; });
  }
  static bool temSenha(const std::vector<std::string>& linhas) { return tem(linhas, kSenhaSeguradora); }
  // The second argument selects TLS; SenhaSoPorTls passes false to get plain http. The server
  // lasts for the whole test and its list of requests keeps growing, so tests with several runs
  // compare counts instead of expecting one request each time.
  ServidorFalso seguradora{ServidorFalso::Modo::Normal, true};
  std::string xml;
};

// ---- the request and the replies ------------------------------------------------------------------

TEST_F(AverbacaoSeguro, PedidoLevaOXmlAssinadoComoGravado) {
  mdfe();
  // Two order insurances hang from the same CT-e: 802 at insurer 1, which must receive the number,
  // and 803 at insurer 2, which must stay null. Together they show that the update is filtered by
  // insurer.
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM) VALUES (800)");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (801, 800, 700)");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO (ID_CTE_VIAGEM_PEDIDO_SEGURO, ID_CTE_VIAGEM_PEDIDO, "
       "ID_SEGURADORA) VALUES (802, 801, 1)");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO (ID_CTE_VIAGEM_PEDIDO_SEGURO, ID_CTE_VIAGEM_PEDIDO, "
       "ID_SEGURADORA) VALUES (803, 801, 2)");
  seguradora.Responde = [](const Pedido&) { return resposta(averbado("123")); };
  const auto linhas = averba();

  const auto pedidos = seguradora.Pedidos();
  // An assertion that stops the test, because the next line indexes the first request.
  ASSERT_EQ(pedidos.size(), 1u);
  const Pedido& p = pedidos[0];
  EXPECT_EQ(p.caminho, "/index.soap");
  EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"urn:ATMWebSvr#averbaCTe20\"");
  EXPECT_EQ(p.Cabecalho("Content-Type"), "text/xml; charset=ISO-8859-1");
  // `rfind` with position 0 can match only at the start, so this checks that the body begins with
  // the declaration and not merely that it contains it.
  EXPECT_EQ(p.corpo.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  EXPECT_NE(p.corpo.find("<NS1:averbaCTe20 xmlns:NS1=\"urn:ATMWebSvr\"><usuario xsi:type=\"xsd:string\">"
                         "transp.rapido</usuario><senha xsi:type=\"xsd:string\">Seg#Senha-77</senha>"
                         "<codatm xsi:type=\"xsd:string\">ATM77</codatm><xmlCTe xsi:type=\"xsd:string\">"),
            std::string::npos)
      << p.corpo;
  // Byte C1 cannot occur in valid UTF-8, where Á is C3 81. Finding it proves that the body was
  // really converted, beyond what its header claims.
  EXPECT_NE(p.corpo.find("\xC1"), std::string::npos) << "Á as its Latin-1 byte";
  EXPECT_NE(p.corpo.find("&#8211;"), std::string::npos) << "the dash outside Latin-1 as a reference";
  const std::string recebido = parametro(p.corpo, "xmlCTe");
  // The signature covers the exact content, so the change to Latin-1 and the escaping must both be
  // fully reversible. The next check confirms it by verifying the signature on the text as
  // received.
  EXPECT_EQ(recebido, xml) << "the CT-e's XML byte for byte as stored";
  EXPECT_TRUE(teste::XmlVerifica(recebido, "http://www.portalfiscal.inf.br/cte:infCte"));

  EXPECT_EQ(seg(700, "SITUACAO_AVERBACAO").AsString(), "A");
  EXPECT_EQ(seg(700, "NUMERO_AVERBACAO").AsString(), "123");
  EXPECT_EQ(seg(700, "ORIGEM_AVERBACAO").AsString(), "A");
  EXPECT_EQ(seg(700, "XML_RETORNO_AVERBACAO").AsString(), averbado("123"));
  // Date and time arrive in two separate elements, DATA and HORA, and must end up joined in one
  // column.
  EXPECT_EQ(Valor("SELECT TO_CHAR(DATA_AVERBACAO, 'DD/MM/YYYY HH24:MI:SS') FROM TALVO_FIS.CTE_SEGURO "
                  "WHERE ID_CTE_SEGURO = 700")
                .AsString(),
            "06/01/2026 08:30:15");
  EXPECT_FALSE(seg(700, "USUARIO_AVERBACAO").IsClear());
  EXPECT_EQ(links("123"), 1);
  EXPECT_EQ(Valor("SELECT NUMERO_AVERBACAO FROM TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO WHERE "
                  "ID_CTE_VIAGEM_PEDIDO_SEGURO = 802").AsString(), "123");
  EXPECT_TRUE(Valor("SELECT NUMERO_AVERBACAO FROM TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO WHERE "
                    "ID_CTE_VIAGEM_PEDIDO_SEGURO = 803").IsClear()) << "another insurer's order insurance";
  EXPECT_TRUE(tem(linhas, "Averbação Seguro. CTe 700 Averbado com Sucesso! Protocolo Averbação: 123"))
      << ::testing::PrintToString(linhas);
  EXPECT_FALSE(temSenha(linhas));
  // endorsed again with the same number: no second link
  averba();
  EXPECT_EQ(links("123"), 1);
}

TEST_F(AverbacaoSeguro, CadaTipoDeResposta) {
  // Covers how a reply maps to the row. Error 001 counts as success and takes the number from the
  // protocol inside the error, here 555. Another error leaves the row at P with no number. A TESTE
  // reply also stays at P: its protocol T-9 appears in the log but is not stored.
  const struct {
    const char* nome;
    std::string resposta;
    const char* situacao;  // the row's letter after it
    const char* numero;    // NUMERO_AVERBACAO after it ("" null)
    const char* linha;
  } casos[] = {
      {"averbado", averbado("123"), "A", "123", "CTe 700 Averbado com Sucesso! Protocolo Averbação: 123"},
      {"erro 001: averbado antes", erro("001", "Documento ja averbado", protocolo("555")), "A", "555",
       "CTe 700 Averbado com Sucesso! Protocolo Averbação: 555"},
      {"erro", erro("935", "Valor acima do limite da apólice"), "P", "",
       "Averbação Seguro. CTe 700. Erro: 935 | Valor acima do limite da apólice"},
      {"teste: segue pendente", "<Resposta><TESTE><NUMDOC>700</NUMDOC>" + protocolo("T-9") + "</TESTE></Resposta>", "P",
       "", "a seguradora respondeu em TESTE (protocolo T-9); o seguro segue pendente de averbação."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Puts the row back to unendorsed before each case; otherwise the number and date of an
    // earlier success would still be there when a case expects none.
    Exec("UPDATE TALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL, DATA_AVERBACAO = NULL");
    seguradora.Responde = [&](const Pedido&) { return resposta(c.resposta); };
    const auto linhas = averba();
    EXPECT_EQ(seg(700, "SITUACAO_AVERBACAO").AsString(), c.situacao);
    EXPECT_EQ(seg(700, "NUMERO_AVERBACAO").IsClear() ? "" : seg(700, "NUMERO_AVERBACAO").AsString(), c.numero);
    EXPECT_TRUE(tem(linhas, c.linha)) << ::testing::PrintToString(linhas);
    // The date must be filled exactly when the status is A, so a rejected or test reply that wrote
    // a date would fail here too.
    EXPECT_EQ(std::string(c.situacao) == "A", !seg(700, "DATA_AVERBACAO").IsClear());
  }
  // no DATA under PROTOCOLO: the server's date and time
  Exec("UPDATE TALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL");
  seguradora.Responde = [](const Pedido&) { return resposta(averbado("124", false)); };
  averba();
  // Both dates are cut to the day before subtracting, so 0 means today whatever the time.
  EXPECT_EQ(Valor("SELECT TRUNC(SYSDATE) - TRUNC(DATA_AVERBACAO) FROM TALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = 700")
                .AsInteger(),
            0);
}

// ---- cancellation and the pending ones ----------------------------------------------------------------

TEST_F(AverbacaoSeguro, CancelamentoRemoveOVinculoEPendentesReenviados) {
  mdfe();
  // The link is created beforehand so that its removal by the cancellation can be observed.
  Exec("INSERT INTO TALVO_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
       "VALUES (1, 901, '123')");
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'C', XML_CANCELAMENTO = '<procEventoCTe><evento>700</evento></procEventoCTe>' "
       "WHERE ID_CTE = 700");
  Exec("UPDATE TALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'A', NUMERO_AVERBACAO = '123' WHERE ID_CTE_SEGURO = 700");
  // 705: cancelled three days ago, its cancellation pending (resent unticked); 706: too old; 707: never endorsed
  for (int id : {705, 706, 707}) {
    copia(id);
    // 706 gets 6 days and the others 3, against the insurer's window of 5. Each XML carries its
    // own id, which is how the requests are told apart below.
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'C', DATA_EMISSAO = TRUNC(SYSDATE) - :d, "
         "XML_CANCELAMENTO = '<procEventoCTe><evento>' || ID_CTE || '</evento></procEventoCTe>' WHERE ID_CTE = :id",
         {{"d", Variant(id == 706 ? 6 : 3)}, {"id", Variant(id)}});
    seguro(id, id, "P", "77");
    // The stored reply is what shows that an endorsement once took place. 707 has the same status,
    // number and date as 705 but no reply, so it must not be resent.
    if (id != 707) Exec("UPDATE TALVO_FIS.CTE_SEGURO SET XML_RETORNO_AVERBACAO = '<x/>' WHERE ID_CTE_SEGURO = :id",
                        {{"id", Variant(id)}});
  }
  std::vector<std::string> enviados;
  seguradora.Responde = [&](const Pedido& p) {
    // Keeps the decoded document of each request in order of arrival, which allows both the choice
    // of CT-e and their sequence to be checked.
    enviados.push_back(parametro(p.corpo, "xmlCTe"));
    return resposta(averbado("123"));
  };
  std::vector<std::string> linhas;
  // Only 700 is listed and ticked. 705 is therefore sent because it is pending, not because the
  // user chose it.
  naTela([&](TF_eDoc& f) {
    UserClick(f, "b_SelecionarTodos");
    UserClick(f, "btnAverbarSeguroManual");
    linhas = log(f);
    // the pending ones went through the selection's query: it holds the selection again
    ASSERT_EQ(f.Q_CTeSelecionado->RecordCount(), 1);
    EXPECT_EQ(f.Q_CTeSelecionado->FieldByName("ID_CTE").AsInteger(), 700);
  });
  ASSERT_EQ(enviados.size(), 2u) << ::testing::PrintToString(enviados);
  // The selected CT-e goes first and the pending one after it, each with its cancellation XML
  // instead of the authorised one.
  EXPECT_EQ(enviados[0], "<procEventoCTe><evento>700</evento></procEventoCTe>");
  EXPECT_EQ(enviados[1], "<procEventoCTe><evento>705</evento></procEventoCTe>");
  EXPECT_EQ(seg(700, "SITUACAO_AVERBACAO").AsString(), "C");
  EXPECT_EQ(seg(700, "XML_RETORNO_CANCELAMENTO").AsString(), averbado("123"));
  EXPECT_FALSE(seg(700, "DATA_CANCELAMENTO").IsClear());
  EXPECT_EQ(links("123"), 0);
  EXPECT_EQ(seg(705, "SITUACAO_AVERBACAO").AsString(), "C");
  EXPECT_EQ(seg(706, "SITUACAO_AVERBACAO").AsString(), "P");
  EXPECT_EQ(seg(707, "SITUACAO_AVERBACAO").AsString(), "P");
  EXPECT_TRUE(tem(linhas, "CTe 700 Cancelamento Averbação com Sucesso! Protocolo Averbação: 123"));
  // a row already cancelled is never read again
  enviados.clear();
  // 700 and 705 are now at C, while 706 and 707 are still at P but do not qualify for resending,
  // so a second run has nothing to send.
  averba();
  EXPECT_TRUE(enviados.empty());
}

// ---- what is not sent ---------------------------------------------------------------------------

TEST_F(AverbacaoSeguro, SemXmlSemSeguroOuSemWebServiceNaoEnvia) {
  // Each CT-e is held back for a different reason: 700 by its TIPO_CTE, 701 by the missing XML,
  // 702 by an insurer with its web service turned off, and 703 by an insurance row already at C.
  // Only 701 is reported in the log; the others are passed over silently.
  copia(701);
  copia(702);
  copia(703);
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = NULL WHERE ID_CTE = 701");
  seguro(701, 701);
  Exec("INSERT INTO TALVO_FIS.SEGURADORA (ID_SEGURADORA, NOME, UTILIZA_WEB_SERVICE) VALUES (2, 'SEM WS', 0)");
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = '<x/>' WHERE ID_CTE IN (702, 703)");
  seguro(702, 702);
  Exec("UPDATE TALVO_FIS.CTE_SEGURO SET ID_SEGURADORA = 2 WHERE ID_CTE_SEGURO = 702");
  seguro(703, 703, "C");
  Exec("UPDATE TALVO_FIS.CTE SET TIPO_CTE = 1 WHERE ID_CTE = 700");
  const auto linhas = averba({700, 701, 702, 703});
  EXPECT_TRUE(seguradora.Pedidos().empty());
  EXPECT_TRUE(tem(linhas, "Averbação Seguro. CTe 701: não há XML autorizado gravado no CTe; nada foi enviado"))
      << ::testing::PrintToString(linhas);
  for (const char* n : {"CTe 700", "CTe 702", "CTe 703"}) EXPECT_FALSE(tem(linhas, n)) << n;
  // Nothing was sent, so the status stays null and does not move to P, the letter used after an
  // insurer's refusal.
  EXPECT_TRUE(seg(701, "SITUACAO_AVERBACAO").IsClear());
}

TEST_F(AverbacaoSeguro, SemControleAvisaENaoEnvia) {
  naTela([&](TF_eDoc& f) {
    f.FSemControle = true;
    UserClick(f, "b_SelecionarTodos");
    TScriptedDriver d;
    // The answer is queued before the click because the message is modal and the click does not
    // return until it is answered. Done() then confirms that the message did appear.
    d.Reply(mrOk, "Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle.");
    UserClick(f, "btnAverbarSeguroManual");
    EXPECT_TRUE(d.Done()) << d.Pending() << d.Error();
  });
  EXPECT_TRUE(seguradora.Pedidos().empty());
}

// ---- failures --------------------------------------------------------------------------------------

TEST_F(AverbacaoSeguro, FalhasDoServicoParamAExecucao) {
  // 701 is made ready to send as well, so a run that carried on after the failure of 700 would
  // produce a second request.
  copia(701);
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = '<x/>' WHERE ID_CTE = 701");
  seguro(701, 701);
  const struct {
    const char* nome;
    Resposta r;
    const char* linha;
  } casos[] = {
      {"fault", {500, envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Usuario invalido"
                               "</faultstring></SOAP-ENV:Fault>")},
       "Averbação Seguro. CTe 700: Usuario invalido"},
      {"500", {500, "Internal Server Error"}, "Averbação Seguro. CTe 700: "},
      {"resposta não XML", resposta("isto nao e xml"), "A resposta da seguradora não é um XML válido"},
      {"sem o elemento do tipo", resposta("<Resposta><OUTRO/></Resposta>"),
       "A resposta da seguradora não traz o elemento ERRO."},
      {"envelope não XML", {200, "<<<"}, "Averbação Seguro. CTe 700: SOAP: a resposta não é XML"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The server's list spans all the cases, so the count is taken before each run and must grow
    // by exactly one.
    const std::size_t antes = seguradora.Pedidos().size();
    seguradora.Responde = [&](const Pedido&) { return c.r; };
    const auto linhas = averba({700, 701});
    EXPECT_TRUE(tem(linhas, c.linha)) << ::testing::PrintToString(linhas);
    EXPECT_EQ(seguradora.Pedidos().size(), antes + 1) << "the run stops at the first failure";
    // Unlike a refusal by the insurer, which sets P, a failed exchange leaves the status null.
    // This is also why the cases need no reset between them.
    EXPECT_TRUE(seg(700, "SITUACAO_AVERBACAO").IsClear());
    EXPECT_FALSE(temSenha(linhas));
  }
  // no answer within the time limit
  ServidorFalso lento(ServidorFalso::Modo::Demora, true);
  platform::os::SetSettingForTest("AverbacaoSeguroHost", lento.Url());
  EXPECT_TRUE(tem(averba(), "Averbação Seguro. CTe 700: "));
  EXPECT_TRUE(seg(700, "SITUACAO_AVERBACAO").IsClear());
  // the button's own failure (the selection cannot be written): a red line, not silence
  naTela([&](TF_eDoc& f) {
    UserClick(f, "b_SelecionarTodos");
    // Armed after the form is open and the CT-e ticked, so that the write that fails belongs to
    // the click. Arming it earlier would hit the writes that naTela makes to fill the list. The 0
    // below disarms it before the form closes.
    platform::db::FailNthWrite(1);
    UserClick(f, "btnAverbarSeguroManual");
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(tem(log(f), "Simulated write failure")) << ::testing::PrintToString(log(f));
  });
}

TEST_F(AverbacaoSeguro, SenhaSoPorTls) {
  ServidorFalso http(ServidorFalso::Modo::Normal, false);
  http.Responde = [](const Pedido&) { return resposta(averbado("9")); };
  platform::os::SetSettingForTest("AverbacaoSeguroHost", http.Url());
  const auto linhas = averba();
  EXPECT_TRUE(http.Pedidos().empty()) << "nothing sent over plain http";
  EXPECT_TRUE(tem(linhas, "credenciais não são enviadas sem TLS")) << ::testing::PrintToString(linhas);
  EXPECT_FALSE(temSenha(linhas));
  EXPECT_TRUE(seg(700, "SITUACAO_AVERBACAO").IsClear());
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  averba();
  // The refused run left this count at zero, so one request means that only the run with the
  // setting at "1" reached the server.
  EXPECT_EQ(http.Pedidos().size(), 1u);
  EXPECT_EQ(seg(700, "SITUACAO_AVERBACAO").AsString(), "A");
  // no address configured: a clear line, nothing sent
  platform::os::SetSettingForTest("AverbacaoSeguroHost", std::string());
  // The previous run left the row at A; this returns it to unendorsed before trying without an
  // address.
  Exec("UPDATE TALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL");
  EXPECT_TRUE(tem(averba(), "não está configurado (ajuste AverbacaoSeguroHost)"));
}

TEST_F(AverbacaoSeguro, CadaEscritaDoResultadoFalhaInteira) {
  mdfe();
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM) VALUES (800)");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (801, 800, 700)");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO (ID_CTE_VIAGEM_PEDIDO_SEGURO, ID_CTE_VIAGEM_PEDIDO, "
       "ID_SEGURADORA) VALUES (802, 801, 1)");
  // Joins into one text everything that saving a result touches: status and number of the
  // insurance row, number on the order insurance, and count of MDF-e links. Comparing two such
  // texts shows a partial write in any of them.
  const auto estado = [&] {
    return seg(700, "SITUACAO_AVERBACAO").AsString() + "|" + seg(700, "NUMERO_AVERBACAO").AsString() + "|" +
           Valor("SELECT NUMERO_AVERBACAO FROM TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO WHERE "
                 "ID_CTE_VIAGEM_PEDIDO_SEGURO = 802").AsString() +
           "|" + std::to_string(links("123"));
  };
  // Parses the reply and saves it directly, without the insurer, making write 1 fail, then write
  // 2, and so on. Once n is greater than the number of writes nothing fails and the loop ends:
  // with three writes, runs 1 to 3 throw and run 4 saves. The limit of 20 ends the loop if saving
  // keeps failing, and the check after it then reports that.
  const auto grava = [&](bool cancelamento, const std::string& reply) {
    const cte::TXMLAverbacao x = cte::lerRetornoAverbacao(reply);
    const std::string antes = estado();
    bool gravou = false;
    for (int n = 1; !gravou && n < 20; ++n) {
      SCOPED_TRACE(n);
      naTela([&](TF_eDoc& f) {
        // Set inside the action, since naTela's own writes to the list would otherwise be counted.
        // The exception is caught in here too, so the fault is disarmed and the form closes
        // normally before the state is read.
        platform::db::FailNthWrite(n);
        try {
          f.gravarRetornoAverbacao(x, cancelamento, 700);
          gravou = true;
        } catch (const platform::Exception&) {
        }
        platform::db::FailNthWrite(0);
      });
      if (!gravou) EXPECT_EQ(estado(), antes) << "a failed write leaves nothing of the result";
    }
    EXPECT_TRUE(gravou);
  };
  grava(false, averbado("123"));
  EXPECT_EQ(estado(), "A|123|123|1");
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 700");
  // Starts from the state the first call left, A|123|123|1. The cancellation changes the status
  // and removes the link, while the number stays on both the insurance row and the order
  // insurance.
  grava(true, averbado("123"));
  EXPECT_EQ(estado(), "C|123|123|0");
}

}  // namespace
}  // namespace edoc
