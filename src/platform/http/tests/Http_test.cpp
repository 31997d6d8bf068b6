// Http_test.cpp - TIdHTTP against the local fake service: what arrives, the
// ways a request fails, TLS verification and the plain-http credential rule.
#include "platform/http/Http.h"

#include "platform/StringList.h"
#include "platform/http/tests/ServidorFalso.h"

#include <gtest/gtest.h>

namespace {

using platform::http::ECredenciaisSemTLS;
using platform::http::EIdException;
using platform::http::EIdHTTPProtocolException;
using platform::http::TIdHTTP;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

// The failure tests search exception texts for this value, so a password that slips into e.what()
// is noticed.
constexpr const char* kSenha = "s3nh@-secreta";

std::string caFile() { return platform::http::teste::DadosTeste() + "/ca.pem"; }

TEST(Http, GetSendsHeadersAndReturnsTheBody) {
  ServidorFalso fake;
  // Responde runs on the server's thread, so it is set before the first request goes out. at("x")
  // throws when the query did not arrive, and then the reply cannot be "eco 1".
  fake.Responde = [](const Pedido& p) { return Resposta{200, "eco " + p.parametros.at("x")}; };
  TIdHTTP http;
  http.Request.AddHeader("grupo", "G1");
  EXPECT_EQ(http.Get(fake.Url() + "/caminho?x=1"), "eco 1");
  EXPECT_EQ(http.ResponseCode(), 200);
  // A copy taken under the fake's lock. The fake records a request before it answers, so once Get
  // has returned the request is in the list.
  const auto pedidos = fake.Pedidos();
  // ASSERT, not EXPECT: the indexing below needs the element to exist.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "GET");
  EXPECT_EQ(pedidos[0].caminho, "/caminho");
  EXPECT_EQ(pedidos[0].Cabecalho("grupo"), "G1");
  // The test set only "grupo"; this header is the client's own default.
  EXPECT_EQ(pedidos[0].Cabecalho("Accept"), "text/html, */*");
  EXPECT_EQ(pedidos[0].Cabecalho("Authorization"), "");
}

// A cookie the service sets goes back with the client's later requests
// (each request starts from a reset handle), and only with that client's.
TEST(Http, CookiesLastTheClientsLife) {
  ServidorFalso fake;
  fake.Responde = [](const Pedido& p) {
    // Every path but /entra gets a default reply without a cookie, so a cookie seen later can only
    // come from that first answer.
    return p.caminho == "/entra" ? Resposta{200, "OK", "sessao=42; Path=/"} : Resposta{};
  };
  TIdHTTP http;
  http.Get(fake.Url() + "/entra");
  // A header added and a switch to POST between the requests must not lose the cookie.
  http.Request.AddHeader("grupo", "G1");
  http.Post(fake.Url() + "/importa", "<a/>", "text/xml");
  http.Get(fake.Url() + "/consulta");
  TIdHTTP outro;
  outro.Get(fake.Url() + "/consulta");
  const auto pedidos = fake.Pedidos();
  // In order: /entra, /importa and /consulta from the first client, then /consulta from the
  // second.
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[0].Cabecalho("Cookie"), "");
  EXPECT_EQ(pedidos[1].Cabecalho("Cookie"), "sessao=42");
  EXPECT_EQ(pedidos[2].Cabecalho("Cookie"), "sessao=42");
  EXPECT_EQ(pedidos[3].Cabecalho("Cookie"), "") << "another client's cookie";
}

TEST(Http, PostEncodesEveryFieldValue) {
  ServidorFalso fake;
  TIdHTTP http;
  platform::TStringList campos;
  // Holds what form encoding gives a meaning to: & splits fields, = ends a name, + reads as a
  // space and % starts an escape. Line breaks and multi-byte letters are there too.
  const std::string xml = "<?xml version=\"1.0\"?>\r\n<a b='1&2'>ação + 100% = x</a>";
  campos.Add("arquivo=" + xml);
  campos.Add("vazio=");
  EXPECT_EQ(http.Post(fake.Url() + "/importa", campos), "OK");
  const auto pedidos = fake.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "POST");
  // The fake decodes the body of any POST as form fields, so equality proves the whole round trip,
  // and the name ends at the first = although the value has more.
  EXPECT_EQ(pedidos[0].parametros.at("arquivo"), xml);
  // at() throws for a missing field, which tells one sent empty from one dropped.
  EXPECT_EQ(pedidos[0].parametros.at("vazio"), "");
  EXPECT_EQ(pedidos[0].Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(Http, EachWayOfFailingRaisesWithoutTheCredentials) {
  struct Caso {
    const char* nome;
    ServidorFalso::Modo modo;
    bool protocolo;  // a reply came, with a status outside 2xx
  };
  const Caso casos[] = {
      {"refused", ServidorFalso::Modo::Recusa, false},
      {"timeout", ServidorFalso::Modo::Demora, false},
      {"500", ServidorFalso::Modo::Erro500, true},
      {"garbage", ServidorFalso::Modo::Lixo, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorFalso fake(c.modo);
    TIdHTTP http;
    // In the timeout case the fake holds its reply until it is destroyed at the end of the
    // iteration, so without this limit Get would wait for something that cannot happen yet.
    http.ReadTimeout = 400;
    // Otherwise the plain-http rule would stop the request before it met the failure under test.
    http.AllowCredentialsOverHttp = true;
    http.Request.BasicAuthentication = true;
    http.Request.Username = "usuario";
    http.Request.Password = kSenha;
    // The password takes both routes, basic authentication and a header marked secret by the last
    // argument, so neither may show up in a message.
    http.Request.AddHeader("Cookie", std::string("senha=") + kSenha, true);
    try {
      http.Get(fake.Url() + "/x");
      ADD_FAILURE() << "no error";
    } catch (const EIdHTTPProtocolException& e) {
      EXPECT_TRUE(c.protocolo);
      EXPECT_EQ(e.ErrorCode, 500);
      EXPECT_EQ(std::string(e.what()).find(kSenha), std::string::npos);
    } catch (const EIdException& e) {
      EXPECT_FALSE(c.protocolo) << e.what();
      // The message has to name the host that failed, yet not the password.
      EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find(kSenha), std::string::npos) << e.what();
    }
  }
}

TEST(Http, StatusOutsideTwoHundredsIsAnError) {
  ServidorFalso fake;
  fake.Responde = [](const Pedido& p) {
    return p.caminho == "/criado" ? Resposta{201, "feito"} : Resposta{404, "nada"};
  };
  TIdHTTP http;
  // 201 counts as success, and its body is returned as a 200's would be.
  EXPECT_EQ(http.Get(fake.Url() + "/criado"), "feito");
  try {
    http.Get(fake.Url() + "/outro");
    ADD_FAILURE() << "no error";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode, 404);
    EXPECT_EQ(e.ErrorMessage, "nada");
    // The status stays readable on the client after the exception.
    EXPECT_EQ(http.ResponseCode(), 404);
  }
}

TEST(Http, CredentialsGoOverPlainHttpOnlyWhenAllowed) {
  ServidorFalso fake;
  for (bool segredoNoCabecalho : {false, true}) {
    SCOPED_TRACE(segredoNoCabecalho ? "secret header" : "basic");
    TIdHTTP http;
    if (segredoNoCabecalho) {
      http.Request.AddHeader("Cookie", std::string("ManagerAPIWeb=senha=") + kSenha, true);
    } else {
      http.Request.BasicAuthentication = true;
      http.Request.Username = "u";
      http.Request.Password = kSenha;
    }
    // The fake serves both rounds: the count is 0 in the first and 1 in the second, after the
    // first round's allowed Get. Hence the comparison with the count before, not with zero.
    const std::size_t antes = fake.Pedidos().size();
    EXPECT_THROW(http.Get(fake.Url() + "/x"), ECredenciaisSemTLS);
    EXPECT_EQ(fake.Pedidos().size(), antes) << "nothing may be sent";
    // Same client, same credentials: the flag alone turns the refusal into a request.
    http.AllowCredentialsOverHttp = true;
    EXPECT_EQ(http.Get(fake.Url() + "/x"), "OK");
  }
  // A header that is not secret is no credential.
  TIdHTTP http;
  http.Request.AddHeader("cnpj", "123");
  EXPECT_EQ(http.Get(fake.Url() + "/x"), "OK");
}

TEST(Http, HttpsVerifiesTheCertificate) {
  ServidorFalso fake(ServidorFalso::Modo::Normal, true);
  fake.Responde = [](const Pedido& p) { return Resposta{200, p.Cabecalho("Authorization")}; };
  TIdHTTP http;
  http.Request.BasicAuthentication = true;
  http.Request.Username = "usuario";
  http.Request.Password = "senha";
  // An authority the system does not know: refused.
  EXPECT_THROW(http.Get(fake.Url() + "/x"), EIdException);
  http.CAFile = caFile();
  // The echoed header also shows that https carries credentials without AllowCredentialsOverHttp.
  EXPECT_EQ(http.Get(fake.Url() + "/x"), "Basic dXN1YXJpbzpzZW5oYQ==");
  // The certificate names 127.0.0.1, not localhost.
  const std::string outroNome = "https://localhost:" + std::to_string(fake.Porta()) + "/x";
  EXPECT_THROW(http.Get(outroNome), EIdException);
}

// Every method with a body: what arrives is the method, the body and its type (a GET's and a DELETE's too).
TEST(Http, EachMethodCarriesItsBody) {
  ServidorFalso fake;
  fake.Responde = [](const Pedido& p) { return Resposta{200, p.metodo + " " + p.corpo}; };
  TIdHTTP http;
  using Metodo = std::string (TIdHTTP::*)(std::string_view, std::string_view, std::string_view);
  // The element type picks the overload with a body; Get, for one, can also be called with a URL
  // alone.
  const std::pair<const char*, Metodo> metodos[] = {
      {"GET", &TIdHTTP::Get},       {"POST", &TIdHTTP::Post},   {"PUT", &TIdHTTP::Put},
      {"PATCH", &TIdHTTP::Patch}, {"DELETE", &TIdHTTP::Delete},
  };
  for (const auto& [nome, metodo] : metodos) {
    SCOPED_TRACE(nome);
    EXPECT_EQ((http.*metodo)(fake.Url() + "/r", R"({"a":1})", "application/json"),
              std::string(nome) + R"( {"a":1})");
    const Pedido p = fake.Pedidos().back();
    EXPECT_EQ(p.metodo, nome);
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json");
    // The fake's own marker for a GET with a body is left out of what it records.
    EXPECT_EQ(p.Cabecalho("X-Metodo-Original"), "");
  }
}

// Redirects: followed within one scheme, host and port only, the bearer token
// with them; one to another server is not followed, so it gets nothing.
TEST(Http, RedirectsStayOnTheSameServer) {
  ServidorFalso outro;
  ServidorFalso fake;
  const std::string alheio = outro.Url() + "/roubo";
  fake.Responde = [&](const Pedido& p) {
    // 307 repeats the method and body at the new address, while 303 turns the request into a GET
    // without one.
    if (p.caminho == "/velho") return Resposta{307, "", {}, {{"Location", "/novo"}}};
    if (p.caminho == "/visto") return Resposta{303, "", {}, {{"Location", "/novo"}}};
    if (p.caminho == "/fora") return Resposta{302, "movido", {}, {{"Location", alheio}}};
    // Points at itself, so the client has to give up; the last 302 then becomes the error.
    if (p.caminho == "/laco") return Resposta{302, "", {}, {{"Location", "/laco"}}};
    return Resposta{200, p.metodo + " " + p.corpo + " " + p.Cabecalho("Authorization")};
  };
  TIdHTTP http;
  http.AllowCredentialsOverHttp = true;
  http.Request.AddBearerToken("tok");
  // Without HandleRedirects a redirect is the request's error.
  EXPECT_THROW(http.Post(fake.Url() + "/velho", "x", "text/plain"), EIdHTTPProtocolException);
  http.HandleRedirects = true;
  EXPECT_EQ(http.Post(fake.Url() + "/velho", "x", "text/plain"), "POST x Bearer tok");
  // Two spaces, because the body between them is empty.
  EXPECT_EQ(http.Put(fake.Url() + "/visto", "x", "text/plain"), "GET  Bearer tok");
  for (const char* caminho : {"/fora", "/laco"}) {
    SCOPED_TRACE(caminho);
    try {
      http.Get(fake.Url() + caminho);
      ADD_FAILURE() << "followed";
    } catch (const EIdHTTPProtocolException& e) {
      EXPECT_EQ(e.ErrorCode, 302);
      EXPECT_EQ(std::string(e.what()).find("tok"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(outro.Pedidos().empty()) << "the other server got the token";
  // The same host on another port, or under another name, is another server.
  const std::string porta = fake.Url() + "/porta";
  fake.Responde = [&](const Pedido&) {
    return Resposta{302, "", {}, {{"Location", "http://localhost:" + std::to_string(fake.Porta()) + "/x"}}};
  };
  EXPECT_THROW(http.Get(porta), EIdHTTPProtocolException);
}

TEST(Http, UrlEncode) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  // Letters, digits and - _ . ~ pass unchanged, a space becomes +, and other bytes become % with
  // two uppercase hex digits. A literal + must turn into %2B or it would read back as a space; ç
  // is two bytes in UTF-8, hence two escapes.
  const Caso casos[] = {
      {"", ""},
      {"abc-_.~XYZ019", "abc-_.~XYZ019"},
      {"a b", "a+b"},
      {"a+b&c=d%", "a%2Bb%26c%3Dd%25"},
      {"\r\n", "%0D%0A"},
      {"ç", "%C3%A7"},
  };
  for (const Caso& c : casos) EXPECT_EQ(platform::http::UrlEncode(c.entrada), c.esperado) << c.entrada;
}

}  // namespace
