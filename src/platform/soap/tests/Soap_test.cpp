// Soap_test.cpp - the envelope as sent, replies read inline and by
// reference, and every way a call fails, against the local fake service.
#include "platform/soap/Soap.h"

#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::soap;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

// Drives the SOAP client against a local fake HTTP server and checks both directions: the bytes
// and headers the server received, and the values or exception the caller gets. Each test installs
// a handler in Responde before calling, then inspects the recorded requests; where a call must be
// refused locally, an unchanged request count proves that nothing left. Reply parsing is also
// tested directly on text, without a server.
const TSoapInterface kIntf{"urn:T-IT", "urn:T-IT#%operationName%"};

// Wraps a body in a reply envelope. The xsi prefix is declared for the nil attributes some replies
// carry.
std::string envelope(const std::string& body) {
  return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Used with status 500 and with 200 below, because a Fault has to surface as the same exception
// either way.
const char* const kFault =
    "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Grupo inexistente</faultstring>"
    "<detail>G9</detail></SOAP-ENV:Fault>";

TEST(Soap, PostsAnEscapedEnvelopeWithTheAction) {
  ServidorFalso fake;
  fake.Responde = [](const Pedido&) {
    return Resposta{200, envelope("<NS1:EcoResponse xmlns:NS1=\"urn:T-IT\"><return>ok</return></NS1:EcoResponse>")};
  };
  THTTPRIO rio;
  rio.URL = fake.Url() + "/soap/ISDM";
  // Holds each character that escape() rewrites, plus a line feed, which must go through
  // unchanged.
  const TSoapParam params[] = {{"texto", "xsd:string", "a&b <c> \"d\" 'e'\r\n"}, {"n", "xsd:int", "50"}};
  EXPECT_EQ(rio.Invoke(kIntf, "Eco", params).Text, "ok");
  const auto pedidos = fake.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].caminho, "/soap/ISDM");
  // The quotes are part of the header value, around the action with its placeholder replaced by
  // "Eco".
  EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"urn:T-IT#Eco\"");
  EXPECT_EQ(pedidos[0].Cabecalho("Content-Type"), "text/xml; charset=utf-8");
  const std::string& corpo = pedidos[0].corpo;
  EXPECT_NE(corpo.find("<NS1:Eco xmlns:NS1=\"urn:T-IT\">"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<texto xsi:type=\"xsd:string\">a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;&#13;\n</texto>"),
            std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<n xsi:type=\"xsd:int\">50</n>"), std::string::npos);
  // A control character XML cannot carry is refused before sending.
  const TSoapParam ruim[] = {{"texto", "xsd:string", std::string("a\x01", 2)}};
  // The envelope is built before post() is entered, so the refusal comes from the escaping and the
  // request count below stays at 1.
  EXPECT_THROW(rio.Invoke(kIntf, "Eco", ruim), platform::Exception);
  EXPECT_EQ(fake.Pedidos().size(), 1u);
}

TEST(Soap, RepliesReadInlineAndByReference) {
  // The same two-item result twice, first nested and then by reference. In the second, id 3 stands
  // before id 2 in the text, so the items come out right only if the order follows the references.
  // Nil is spelled "true" in one and "1" in the other; both must be accepted.
  const std::string inline_ = envelope(
      "<ns:OpResponse xmlns:ns=\"urn:x\"><return><item><chave>1</chave><v xsi:nil=\"true\"/></item>"
      "<item><chave>2</chave></item></return></ns:OpResponse>");
  const std::string porRef = envelope(
      "<ns:OpResponse xmlns:ns=\"urn:x\"><return href=\"#1\"/></ns:OpResponse>"
      "<ns2:Arr id=\"1\"><item href=\"#2\"/><item href=\"#3\"/></ns2:Arr>"
      "<ns2:S id=\"3\"><chave>2</chave></ns2:S><ns2:S id=\"2\"><chave>1</chave><v xsi:nil=\"1\"/></ns2:S>");
  for (const std::string* xml : {&inline_, &porRef}) {
    const TSoapValue r = LeRespostaSoap(*xml, "Op");
    ASSERT_EQ(r.Items.size(), 2u);
    EXPECT_EQ(r.Items[0].ChildText("chave"), "1");
    EXPECT_TRUE(r.Items[0].Find("v")->Nil);
    EXPECT_EQ(r.Items[1].ChildText("chave"), "2");
    // An absent child gives nullptr, whereas the nil one above is found and carries the Nil flag.
    EXPECT_EQ(r.Items[1].Find("v"), nullptr);
  }
  struct Caso {
    const char* nome;
    std::string xml;
  };
  // Each reply gets one step further than the one before: parsing, envelope, response element,
  // result, then the references. In the circular one, return opens element 1, whose child b refers
  // to element 1 again while it is still on the path.
  const Caso ruins[] = {
      {"not XML", "<<garbage"},
      {"not an envelope", "<a/>"},
      {"no response element", envelope("<Outra/>")},
      {"no result", envelope("<OpResponse/>")},
      {"dangling reference", envelope("<OpResponse><return href=\"#9\"/></OpResponse>")},
      {"circular reference", envelope("<OpResponse><return href=\"#1\"/></OpResponse><a id=\"1\"><b href=\"#1\"/></a>")},
  };
  for (const Caso& c : ruins) {
    SCOPED_TRACE(c.nome);
    EXPECT_THROW(LeRespostaSoap(c.xml, "Op"), ESOAPReplyError);
  }
  // Shared references that expand beyond reason are refused, not walked.
  std::string bomba = "<OpResponse><return href=\"#0\"/></OpResponse>";
  // Each element refers twice to the next, so the values double per level: 1, 2, 4, up to 2^40 at
  // the leaf. There is no loop and the depth of 40 is under the limit of 64, so the value count of
  // 100000 is what stops it.
  for (int i = 0; i < 40; ++i)
    bomba += "<n id=\"" + std::to_string(i) + "\"><a href=\"#" + std::to_string(i + 1) + "\"/><b href=\"#" +
             std::to_string(i + 1) + "\"/></n>";
  bomba += "<n id=\"40\">x</n>";
  EXPECT_THROW(LeRespostaSoap(envelope(bomba), "Op"), ESOAPReplyError);
}

TEST(Soap, EachWayOfFailingIsAClearError) {
  // One value per family of exception; each handler in the loop compares its own with the one the
  // case expects.
  enum class Espera { Fault, Http, Resposta, Transporte };
  struct Caso {
    const char* nome;
    ServidorFalso::Modo modo;
    Resposta resposta;
    Espera espera;
  };
  // The page "<html>oops" is never closed, so with status 200 it fails as XML. The 404 text is no
  // XML either, but there the status wins and the parse error is not shown to the caller.
  const Caso casos[] = {
      {"fault with 500", ServidorFalso::Modo::Normal, {500, envelope(kFault)}, Espera::Fault},
      {"fault with 200", ServidorFalso::Modo::Normal, {200, envelope(kFault)}, Espera::Fault},
      {"500 without a fault", ServidorFalso::Modo::Erro500, {}, Espera::Http},
      {"404", ServidorFalso::Modo::Normal, {404, "nada"}, Espera::Http},
      {"200 not XML", ServidorFalso::Modo::Normal, {200, "<html>oops"}, Espera::Resposta},
      {"garbage", ServidorFalso::Modo::Lixo, {}, Espera::Transporte},
      {"timeout", ServidorFalso::Modo::Demora, {}, Espera::Transporte},
      {"refused", ServidorFalso::Modo::Recusa, {}, Espera::Transporte},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorFalso fake(c.modo);
    fake.Responde = [&](const Pedido&) { return c.resposta; };
    THTTPRIO rio;
    rio.URL = fake.Url() + "/soap";
    // Shortened so that the case with the delayed answer does not hold up the run.
    rio.HTTP().ReadTimeout = 300;
    try {
      rio.Invoke(kIntf, "Op", {});
      // Reached only when Invoke returns. Without it a call that wrongly succeeds would pass
      // unnoticed, since the expectations sit in the handlers.
      ADD_FAILURE() << "no error";
    } catch (const ERemotableException& e) {
      EXPECT_EQ(c.espera, Espera::Fault);
      EXPECT_STREQ(e.what(), "Grupo inexistente");
      EXPECT_EQ(e.FaultCode, "SOAP-ENV:Server");
      EXPECT_EQ(e.Detail, "G9");
    } catch (const ESOAPHTTPException& e) {
      EXPECT_EQ(c.espera, Espera::Http) << e.what();
      // One bound serves both the 500 and the 404 case, and rules out the 0 that stands for
      // nothing sent.
      EXPECT_GE(e.StatusCode, 400);
    } catch (const ESOAPReplyError& e) {
      EXPECT_EQ(c.espera, Espera::Resposta) << e.what();
    } catch (const platform::http::EIdException& e) {
      EXPECT_EQ(c.espera, Espera::Transporte) << e.what();
      // The message has to name the host, so that a failed connection can be traced to its
      // service.
      EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
  }
}

TEST(Soap, EndpointFromTheWsdlOrNoneAtAll) {
  ServidorFalso fake;
  // GET is the WSDL download, anything else a call. The WSDL holds two decoys, the right port name
  // under another service and another port under the right service, so matching only one of the
  // names leads to the wrong address.
  fake.Responde = [&](const Pedido& p) {
    if (p.metodo == "GET")
      return Resposta{200,
                      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                      "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
                      "<service name=\"Outro\"><port name=\"P\"><soap:address location=\"http://errado\"/></port></service>"
                      "<service name=\"S\"><port name=\"X\"><soap:address location=\"http://errado\"/></port>"
                      "<port name=\"P\"><soap:address location=\"" + fake.Url() + "/fim\"/></port></service>"
                      "</definitions>"};
    return Resposta{200, envelope("<OpResponse><return>1</return></OpResponse>")};
  };
  THTTPRIO rio;
  rio.WSDLLocation = fake.Url() + "/wsdl";
  rio.Service = "S";
  rio.Port = "P";
  EXPECT_EQ(rio.Invoke(kIntf, "Op", {}).Text, "1");
  EXPECT_EQ(rio.Invoke(kIntf, "Op", {}).Text, "1");
  const auto pedidos = fake.Pedidos();
  // One GET and two POSTs: the second call reuses the address found by the first.
  ASSERT_EQ(pedidos.size(), 3u) << "the WSDL is read once";
  EXPECT_EQ(pedidos[0].caminho, "/wsdl");
  EXPECT_EQ(pedidos[1].caminho, "/fim");
  rio.Port = "Q";
  // The location changes along with the port because the address is remembered per location; the
  // new one forces another read, and no service there has a port "Q".
  rio.WSDLLocation += "?v=2";
  EXPECT_THROW(rio.Endpoint(), ESOAPReplyError);

  // With neither URL nor WSDLLocation set, the call fails in Endpoint() before any request.
  THTTPRIO nenhum;
  EXPECT_THROW(nenhum.Invoke(kIntf, "Op", {}), ESOAPHTTPException);
}

}  // namespace

namespace {

// One record holds the three shapes a field can take: escaped text, nil, and a record without
// fields. They must be written as <Nome>, a self-closed <Peso> and an open and closed <Lista>.
TEST(SoapLiteral, RecordsNilsAndThePasswordOnlyOverTls) {
  ServidorFalso fake;
  fake.Responde = [](const Pedido&) {
    return Resposta{200, envelope("<GravaResponse xmlns=\"urn:doc\"><GravaResult><Id>5</Id></GravaResult></GravaResponse>")};
  };
  THTTPRIO rio;
  rio.URL = fake.Url() + "/Service.asmx";
  TSoapElemento registro{"Registro"};
  registro.Registro = true;
  registro.Items.push_back({"Nome", "a&b"});
  TSoapElemento nulo{"Peso"};
  nulo.Nil = true;
  registro.Items.push_back(nulo);
  TSoapElemento vazia{"Lista"};
  vazia.Registro = true;
  registro.Items.push_back(vazia);
  const TSoapElemento params[] = {{"Login", "u"}, {"Senha", "s"}, registro};
  const TSoapInterface intf{"urn:doc", "urn:doc/%operationName%"};
  // plain http: refused before anything is sent
  EXPECT_THROW(rio.InvokeLiteral(intf, "Grava", params, true), platform::http::ECredenciaisSemTLS);
  // The refusal must come before the POST, since a password already sent in clear cannot be taken
  // back.
  EXPECT_TRUE(fake.Pedidos().empty());
  rio.HTTP().AllowCredentialsOverHttp = true;
  // The value returned is GravaResult, the first element inside GravaResponse, so Id is read as
  // its child.
  EXPECT_EQ(rio.InvokeLiteral(intf, "Grava", params, true).ChildText("Id"), "5");
  const auto pedidos = fake.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"urn:doc/Grava\"");
  EXPECT_NE(pedidos[0].corpo.find("<soap:Body><Grava xmlns=\"urn:doc\"><Login>u</Login><Senha>s</Senha><Registro>"
                                  "<Nome>a&amp;b</Nome><Peso xsi:nil=\"true\"/><Lista></Lista></Registro></Grava>"
                                  "</soap:Body>"),
            std::string::npos)
      << pedidos[0].corpo;
}

}  // namespace

namespace {

TEST(Soap, Latin1ComReferenciasEPasswordSoPorTls) {
  ServidorFalso fake;
  // the reply in ISO-8859-1 too: "Não" as its Latin-1 bytes
  fake.Responde = [](const Pedido&) {
    return Resposta{200, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                         "<NS1:EcoResponse xmlns:NS1=\"urn:L\"><return>N\xE3o</return></NS1:EcoResponse>"
                         "</SOAP-ENV:Body></SOAP-ENV:Envelope>"};
  };
  THTTPRIO rio;
  rio.URL = fake.Url() + "/index.soap";
  const TSoapInterface latin{"urn:L", "urn:L#%operationName%", "ISO-8859-1"};
  // "ã" exists in Latin-1 and must travel as the single byte E3; the dash is U+2013, outside
  // Latin-1, and must become "&#8211;".
  const TSoapParam params[] = {{"senha", "xsd:string", "s"}, {"texto", "xsd:string", "São – 1"}};
  EXPECT_THROW(rio.Invoke(latin, "Eco", params, true), platform::http::ECredenciaisSemTLS);
  EXPECT_TRUE(fake.Pedidos().empty());
  // The same parameters pass here because the credentials argument defaults to false: the caller's
  // flag decides, not a parameter's name. The E3 byte of the reply comes back as UTF-8.
  EXPECT_EQ(rio.Invoke(latin, "Eco", params).Text, "Não") << "no password among them: plain http is fine";
  const auto p = fake.Pedidos();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Cabecalho("Content-Type"), "text/xml; charset=ISO-8859-1");
  EXPECT_EQ(p[0].corpo.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  EXPECT_NE(p[0].corpo.find("<texto xsi:type=\"xsd:string\">S\xE3o &#8211; 1</texto>"), std::string::npos) << p[0].corpo;
  // text that is not UTF-8 is refused before sending
  const TSoapParam ruim[] = {{"texto", "xsd:string", "S\xE3o"}};
  // E3 announces a three-byte sequence, but the "o" after it (0x6F) is no continuation byte, so
  // the conversion throws and the request count stays at 1.
  EXPECT_THROW(rio.Invoke(latin, "Eco", ruim), platform::Exception);
  EXPECT_EQ(fake.Pedidos().size(), 1u);
}

}  // namespace
