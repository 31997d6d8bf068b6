// EnvioViagem_test.cpp - sending and cancelling trips against a local service:
// the gate, each kind of reply or failure, the manifest's state and copies,
// the password's path, the number format and write failures.
#include "integrations/trip_monitoring/U_IntegracaoMonitoramento.h"

#include "integrations/trip_monitoring/tests/MonitoramentoSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace integrations {
namespace {

using platform::Variant;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

// Nests corpo in an op + "Result" element inside op + "Response", so "ImportarViagem" gives
// ImportarViagemResponse around ImportarViagemResult. The text goes in unescaped and must already
// be well-formed XML. The namespace here is fixed while requests carry the service address as
// theirs, and the replies are still expected to be read.
std::string envelope(const std::string& op, const std::string& corpo) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><" + op + "Response xmlns=\"http://ravex/\"><" + op + "Result>" + corpo + "</" + op +
         "Result></" + op + "Response></soap:Body></soap:Envelope>";
}

// Sent with HTTP status 500 in both reply tables. Its faultstring is what has to appear after the
// failure prefix in the message, and Cancelamento also compares a row's body with it to choose the
// status.
const std::string kFault =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
    "<faultcode>soap:Server</faultcode><faultstring>Login inválido</faultstring></soap:Fault></soap:Body></soap:Envelope>";

class EnvioViagem : public teste::MonitoramentoSuite {
 protected:
  // The settings follow the base SetUp. The fake server speaks plain http unless told otherwise,
  // so without PermiteSenhaHttpSemTLS each send would stop with -1 before any request, as
  // SenhaSoComTls shows. CertificadosCA names the test authority for the https case.
  void SetUp() override {
    MonitoramentoSuite::SetUp();
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    platform::os::SetSettingForTest("TempoLimiteHttp", std::string("1"));
    platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
    platform::RestoreDefaultFormatSettings();
  }
  // Settings and number format outlive a test object, so they are put back here.
  // EnvelopeAcaoESenha, for one, ends with "," as the decimal separator, which the next test would
  // otherwise inherit.
  void TearDown() override {
    for (const char* n : {"PermiteSenhaHttpSemTLS", "TempoLimiteHttp", "CertificadosCA"})
      platform::os::SetSettingForTest(n, std::nullopt);
    platform::RestoreDefaultFormatSettings();
    MonitoramentoSuite::TearDown();
  }
  // Call it after the server is built, since the address comes from that object, and before
  // envia() or cancela(), which find the service through this column.
  void aponta(const ServidorFalso& s) {
    Exec("UPDATE TALVO_VEN.PARAMETROS SET WEB_SERVICE_URL = :U", {{"U", Variant(s.Url() + "/sivirafull/Service.asmx")}});
  }
  // Turns a database null into the text "<null>", so a column never written can be told from an
  // empty one and compared as a plain string. The column name is pasted into the query and must be
  // a literal.
  std::string campo(const char* coluna, int romaneio = 10) {
    const Variant v = Valor(std::string("SELECT ") + coluna + " FROM TALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = " +
                            std::to_string(romaneio));
    return v.IsNull() ? "<null>" : v.AsString();
  }
  struct Saida {
    std::string envio, retorno, mensagem;
    // No case expects 99, so a call that returns without setting the code fails the comparison
    // instead of passing by chance.
    int codigo = 99;
  };
  Saida envia(double romaneio = 10, double empresa = 1) {
    Saida s;
    EnviarViagemMonitoramento(s.envio, s.retorno, s.codigo, empresa, romaneio, true, s.mensagem);
    return s;
  }
  // The 42 and the "10" come back as IdViagem and Identificador in the request that Cancelamento
  // inspects. There is no sent copy among the outputs, so envio stays empty here.
  Saida cancela(int id = 42, double empresa = 1) {
    Saida s;
    CancelarViagemMonitoramento(id, "10", "", empresa, s.retorno, s.codigo, true, s.mensagem);
    return s;
  }
};

struct CasoEnvio {
  const char* nome;
  ServidorFalso::Modo modo;
  int status;
  std::string corpo;
  // Above 0 is the trip number given by the service, 0 a refusal by the service, -1 a send that
  // failed and left the manifest unrecorded.
  int codigo;
  const char* mensagem;  ///< the whole message, or its start after the failure prefix
  const char* situacao;  ///< STATUS_MONITORAMENTO afterwards
};

TEST_F(EnvioViagem, RespostasEFalhas) {
  const CasoEnvio casos[] = {
      {"aceita", ServidorFalso::Modo::Normal, 200, envelope("ImportarViagem", "<Id>42</Id><Mensagem>Importada</Mensagem>"),
       42, "42 - Importada", "A"},
      {"recusada", ServidorFalso::Modo::Normal, 200,
       envelope("ImportarViagem", "<Id>0</Id><Mensagem>Placa inválida</Mensagem>"), 0, "0 - Placa inválida", "P"},
      {"sem Mensagem", ServidorFalso::Modo::Normal, 200, envelope("ImportarViagem", "<Id>7</Id>"), 7, "7 - ", "A"},
      // failures: nothing recorded
      {"Fault", ServidorFalso::Modo::Normal, 500, kFault, -1, "Falha no envio do XML. Erro: Login inválido", "<null>"},
      {"500", ServidorFalso::Modo::Erro500, 0, "", -1, "Falha no envio do XML. Erro: ", "<null>"},
      {"lixo", ServidorFalso::Modo::Lixo, 0, "", -1, "Falha no envio do XML. Erro: ", "<null>"},
      {"resposta sem Id", ServidorFalso::Modo::Normal, 200, envelope("ImportarViagem", "<Mensagem>x</Mensagem>"), -1,
       "Falha no envio do XML. Erro: ", "<null>"},
      {"recusa a conexão", ServidorFalso::Modo::Recusa, 0, "", -1, "Falha no envio do XML. Erro: ", "<null>"},
      {"tempo esgotado", ServidorFalso::Modo::Demora, 0, "", -1, "Falha no envio do XML. Erro: ", "<null>"},
  };
  for (const CasoEnvio& c : casos) {
    SCOPED_TRACE(c.nome);
    // The rows share one manifest. Clearing these columns first means that a "<null>" found after
    // a failed send shows that this send wrote nothing, not that an earlier row did.
    Exec("UPDATE TALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL, XML_ENVIO_MONITORAMENTO = NULL,"
         " XML_RETORNO_MONITORAMENTO = NULL, PROTOCOLO_ENVIO_MONI = NULL, DATA_ENVIO_MONITORAMENTO = NULL");
    ServidorFalso servidor(c.modo);
    const std::string corpo = c.corpo;
    const int status = c.status;
    servidor.Responde = [&](const Pedido&) { return Resposta{status, corpo}; };
    aponta(servidor);
    const Saida s = envia();
    EXPECT_EQ(s.codigo, c.codigo);
    // rfind at position 0 returning 0 is a starts-with test. Failure rows that give just the
    // prefix leave the rest open, because the wording after it depends on the transport error.
    EXPECT_EQ(s.mensagem.rfind(c.mensagem, 0), 0u) << s.mensagem;
    EXPECT_EQ(campo("STATUS_MONITORAMENTO"), c.situacao);
    EXPECT_NE(s.envio.find("<Login>frigo</Login><Senha/>"), std::string::npos);  // made before the call
    // A readable reply is recorded even when it is a refusal: Id 0 stores both copies and state
    // "P", but no protocol, date or user. With -1 neither the copy nor the state is touched.
    if (c.codigo >= 0) {
      EXPECT_EQ(campo("XML_ENVIO_MONITORAMENTO"), s.envio);
      EXPECT_EQ(campo("XML_RETORNO_MONITORAMENTO"), s.retorno);
      // The stored reply is a readable copy, not the bytes received: Id sits directly under
      // ImportarViagemResponse, whereas envelope() had an ImportarViagemResult between them.
      EXPECT_NE(s.retorno.find("<ImportarViagemResponse><Id>"), std::string::npos);
      EXPECT_EQ(campo("PROTOCOLO_ENVIO_MONI"), c.codigo > 0 ? std::to_string(c.codigo) : "<null>");
      // Compares two truth values, so both directions are checked. With code 42 the date must be
      // filled, and with code 0 it must be null.
      EXPECT_EQ(campo("DATA_ENVIO_MONITORAMENTO") == "<null>", c.codigo <= 0);
      EXPECT_EQ(campo("USUARIO_ENVIO_MONITORAMENTO") == "<null>", c.codigo <= 0);
    } else {
      EXPECT_EQ(campo("XML_ENVIO_MONITORAMENTO"), "<null>");
      EXPECT_EQ(campo("PROTOCOLO_ENVIO_MONI"), "<null>");
    }
  }
}

TEST_F(EnvioViagem, EnvelopeAcaoESenha) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{200, envelope("ImportarViagem", "<Id>42</Id>")}; };
  aponta(servidor);
  // The separator is global, and the message must say 20.08 whether it is "." or ",". The test
  // runs once with each and also checks that the send leaves the caller's choice in place.
  platform::FormatSettings().DecimalSeparator = '.';
  const Saida s = envia();
  EXPECT_EQ(s.codigo, 42);
  EXPECT_EQ(platform::FormatSettings().DecimalSeparator, '.');  // left as it was
  ASSERT_EQ(servidor.Pedidos().size(), 1u);
  const Pedido p = servidor.Pedidos()[0];
  // NamespaceRavex is not set by this fixture, so the service address itself serves as the target
  // namespace, and the quoted SOAPAction is that address plus "/ImportarViagem".
  const std::string ns = servidor.Url() + "/sivirafull/Service.asmx";
  EXPECT_EQ(p.caminho, "/sivirafull/Service.asmx");
  EXPECT_EQ(p.Cabecalho("SOAPAction"), "\"" + ns + "/ImportarViagem\"");
  EXPECT_NE(p.Cabecalho("Content-Type").find("charset=utf-8"), std::string::npos);
  EXPECT_NE(p.corpo.find("<ImportarViagem xmlns=\"" + ns + "\"><Login>frigo</Login><Senha>s3nha</Senha><Viagem>"),
            std::string::npos);
  // This is the value of the stop with two invoices, 10.04 + 10.04, not the trip's total.
  EXPECT_NE(p.corpo.find("<Valor>20.08</Valor>"), std::string::npos);
  // the password only in the message
  EXPECT_EQ(s.envio.find("s3nha"), std::string::npos);
  EXPECT_EQ(campo("XML_ENVIO_MONITORAMENTO").find("s3nha"), std::string::npos);

  platform::FormatSettings().DecimalSeparator = ',';
  // The first send already left the manifest accepted, yet it goes out again as request 1: the
  // recorded state does not block a second send.
  envia();
  EXPECT_EQ(platform::FormatSettings().DecimalSeparator, ',');
  EXPECT_NE(servidor.Pedidos()[1].corpo.find("<Valor>20.08</Valor>"), std::string::npos);
}

TEST_F(EnvioViagem, SenhaSoComTls) {
  // Withdraws the permission granted in SetUp, so the plain server below must be refused before
  // any request reaches it, while the https one gets the password.
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  {
    ServidorFalso plano;
    aponta(plano);
    const Saida s = envia();
    EXPECT_EQ(s.codigo, -1);
    EXPECT_EQ(s.mensagem.rfind("Falha no envio do XML. Erro: credenciais não são enviadas sem TLS", 0), 0u) << s.mensagem;
    EXPECT_TRUE(plano.Pedidos().empty());
  }
  ServidorFalso tls(ServidorFalso::Modo::Normal, true);
  tls.Responde = [](const Pedido&) { return Resposta{200, envelope("ImportarViagem", "<Id>3</Id>")}; };
  aponta(tls);
  EXPECT_EQ(tls.Url().rfind("https://", 0), 0u);
  EXPECT_EQ(envia().codigo, 3);
  EXPECT_EQ(campo("STATUS_MONITORAMENTO"), "A");
}

struct CasoGate {
  const char* nome;
  // Text of a SET clause, pasted into the UPDATE as it stands.
  const char* ajuste;  ///< applied to company 1's settings
  double empresa;
  const char* mensagem;
};

// The first three rows end with an empty message, since monitoring does not apply to them. The
// others name the missing setting, and with both URL and user absent the URL is reported, so it is
// checked first.
TEST_F(EnvioViagem, PortaoDosAjustes) {
  const CasoGate casos[] = {
      {"monitoramento desligado", "UTILIZA_MONITORAMENTO_VIAGEM = 0", 1, ""},
      {"outro provedor", "LAYOUT_INTEGRACAO = 'X'", 1, ""},
      {"empresa sem ajustes", "LAYOUT_INTEGRACAO = 'R'", 2, ""},
      {"sem URL nem usuário", "WEB_SERVICE_URL = NULL, WEB_SERVICE_USUARIO = NULL", 1,
       "URL do webservice não está parametrizado!"},
      {"sem usuário", "WEB_SERVICE_USUARIO = NULL", 1, "O Usuário do webservice não está parametrizado!"},
      {"sem senha", "WEB_SERVICE_SENHA = NULL", 1, "A Senha do webservice não está parametrizado!"},
  };
  for (const CasoGate& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorFalso servidor;
    // Must come before the row's own change: the case without a URL sets to null the address
    // written here, and the other order would fill it in again.
    aponta(servidor);
    Exec(std::string("UPDATE TALVO_VEN.PARAMETROS SET ") + c.ajuste);
    const Saida s = envia(10, c.empresa);
    EXPECT_EQ(s.codigo, -1);
    EXPECT_EQ(s.mensagem, c.mensagem);
    EXPECT_EQ(s.envio, "");
    const Saida k = cancela(42, c.empresa);
    EXPECT_EQ(k.codigo, -1);
    EXPECT_EQ(k.mensagem, c.mensagem);
    EXPECT_TRUE(servidor.Pedidos().empty());
    EXPECT_EQ(campo("STATUS_MONITORAMENTO"), "<null>");
    // Puts back what a row may have changed, for the next one. The URL is left out because
    // aponta() writes it at the start of each pass.
    Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R',"
         " WEB_SERVICE_USUARIO = 'frigo', WEB_SERVICE_SENHA = 's3nha'");
  }
}

// The settings are complete here, so the gate lets the send through and it is the lookup of
// manifest 99 that stops it, before the service is contacted.
TEST_F(EnvioViagem, RomaneioInexistenteNaoEEnviado) {
  ServidorFalso servidor;
  aponta(servidor);
  const Saida s = envia(99);
  EXPECT_EQ(s.codigo, -1);
  EXPECT_EQ(s.mensagem, "Romaneio 99 não encontrado: a viagem não foi enviada.");
  EXPECT_TRUE(servidor.Pedidos().empty());
}

TEST_F(EnvioViagem, Cancelamento) {
  struct Caso {
    const char* nome;
    ServidorFalso::Modo modo;
    std::string corpo;
    int codigo;
    const char* mensagem;
    const char* situacao;
  };
  const Caso casos[] = {
      {"aceito", ServidorFalso::Modo::Normal, envelope("CancelarViagem", "<Id>1</Id><Mensagem>Cancelada</Mensagem>"), 1,
       "1 - Cancelada", "C"},
      {"recusado", ServidorFalso::Modo::Normal, envelope("CancelarViagem", "<Id>0</Id><Mensagem>Em trânsito</Mensagem>"),
       0, "0 - Em trânsito", "A"},
      {"Fault", ServidorFalso::Modo::Normal, kFault, -1, "Falha no envio do XML. Erro: Login inválido", "A"},
      {"recusa a conexão", ServidorFalso::Modo::Recusa, "", -1, "Falha no envio do XML. Erro: ", "A"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each row starts from a trip accepted as 42. A refused or failed cancellation must leave it
    // at "A", unlike a refused send, which moves the manifest to "P".
    Exec("UPDATE TALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 42,"
         " DATA_CANCELAMENTO_MONI = NULL, USUARIO_CANCELAMENTO_MONI = NULL");
    ServidorFalso servidor(c.modo);
    const std::string corpo = c.corpo;
    const int status = c.corpo == kFault ? 500 : 200;
    servidor.Responde = [&](const Pedido&) { return Resposta{status, corpo}; };
    aponta(servidor);
    const Saida s = cancela();
    EXPECT_EQ(s.codigo, c.codigo);
    EXPECT_EQ(s.mensagem.rfind(c.mensagem, 0), 0u) << s.mensagem;
    EXPECT_EQ(campo("STATUS_MONITORAMENTO"), c.situacao);
    EXPECT_EQ(campo("DATA_CANCELAMENTO_MONI") == "<null>", c.codigo <= 0);
    if (c.codigo >= 0) {
      EXPECT_NE(s.retorno.find("<CancelarViagemResponse><Id>"), std::string::npos);
      // at(0) throws when no request arrived, which fails the test instead of reading past the
      // end. The password is present because this is the message itself, not the stored copy.
      const std::string e = servidor.Pedidos().at(0).corpo;
      EXPECT_NE(e.find("<Login>frigo</Login><Senha>s3nha</Senha><IdViagem>42</IdViagem><Identificador>10</Identificador>"
                       "<Cnpj></Cnpj><Anomalia>CANC-01</Anomalia>"),
                std::string::npos)
          << e;
    }
  }
}

TEST_F(EnvioViagem, FalhaAoGravarORomaneio) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido& p) {
    return Resposta{200, p.corpo.find("CancelarViagem") != std::string::npos ? envelope("CancelarViagem", "<Id>1</Id>")
                                                                            : envelope("ImportarViagem", "<Id>42</Id>")};
  };
  aponta(servidor);
  // Armed after aponta(), whose UPDATE is a write too, so that the failure falls on the recording
  // of the reply.
  platform::db::FailNthWrite(1);
  const Saida s = envia();
  // the service accepted: the code says so, the message tells the write failed
  EXPECT_EQ(s.codigo, 42);
  // The prefix is the same as for a send that never arrived. The code tells them apart: 42 means
  // the trip exists at the service although the manifest does not show it, -1 that no usable reply
  // came.
  EXPECT_EQ(s.mensagem.rfind("Falha no envio do XML. Erro: ", 0), 0u) << s.mensagem;
  EXPECT_EQ(campo("STATUS_MONITORAMENTO"), "<null>");
  EXPECT_EQ(campo("XML_ENVIO_MONITORAMENTO"), "<null>");

  Exec("UPDATE TALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 42");
  // The UPDATE just above succeeds, so the earlier failure was spent on one write and has to be
  // armed again for the cancellation.
  platform::db::FailNthWrite(1);
  const Saida k = cancela();
  EXPECT_EQ(k.codigo, 1);
  EXPECT_EQ(k.mensagem.rfind("Falha no envio do XML. Erro: ", 0), 0u) << k.mensagem;
  EXPECT_EQ(campo("STATUS_MONITORAMENTO"), "A");
  EXPECT_EQ(campo("DATA_CANCELAMENTO_MONI"), "<null>");
}

}  // namespace
}  // namespace integrations
