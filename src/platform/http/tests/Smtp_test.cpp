// Smtp_test.cpp - EnviaEmail against the fake mail server: TLS always before
// credentials, the outcome of every kind of reply and failure.
#include "platform/http/Smtp.h"

#include "platform/http/tests/ServidorSmtpFalso.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::http {
namespace {

using teste::ServidorSmtpFalso;
using Modo = ServidorSmtpFalso::Modo;

// The last body line starts with a dot because SMTP ends the data with a line holding a lone dot:
// the client has to double a leading dot and the receiver takes one off.
const std::string kMensagem = "Subject: teste\r\n\r\nlinha\r\n.comeca com ponto\r\n";

// The port is read from the running fake, so each test builds it first. The settings come back by
// value, and a test may change its copy before sending.
SmtpServidor servidor(const ServidorSmtpFalso& s, SmtpSeguranca seg = SmtpSeguranca::StartTls) {
  SmtpServidor r;
  r.host = "127.0.0.1";
  r.porta = s.Porta();
  r.seguranca = seg;
  r.usuario = "envio@empresa.com.br";
  // The tests search the replies for the first five characters of this password, so a change here
  // has to be made there too, and in the credentials of the delivery test.
  r.senha = "s3nh@-secreta";
  r.CAFile = std::string(TALVO_HTTP_TEST_DATA) + "/ca.pem";
  r.tempoLimiteMs = 3000;
  return r;
}

bool autenticou(const ServidorSmtpFalso& s) {
  // One copy of the list is kept so that begin and end belong to the same container.
  const auto c = s.Comandos();
  return std::find(c.begin(), c.end(), "tls:AUTH") != c.end();
}

// STARTTLS first, then AUTH, then the message; and the same over implicit TLS.
TEST(Smtp, EntregaCifradaComAutenticacao) {
  // The two halves of each pair must agree: with implicit TLS the handshake comes before the
  // greeting, with STARTTLS after it.
  for (auto [modo, seg] : {std::pair{Modo::StartTls, SmtpSeguranca::StartTls},
                           std::pair{Modo::TlsImplicito, SmtpSeguranca::TlsImplicito}}) {
    SCOPED_TRACE(int(modo));
    ServidorSmtpFalso s(modo);
    s.Credenciais("envio@empresa.com.br", "s3nh@-secreta");
    const SmtpResultado r = EnviaEmail(servidor(s, seg), "envio@empresa.com.br", {"a@b.io", "c@d.io"}, kMensagem);
    EXPECT_EQ(r.status, SmtpStatus::Aceita) << r.resposta;
    EXPECT_EQ(r.codigo, 250);
    // ASSERT, not EXPECT: the next line indexes the first message. One entry is expected for two
    // recipients, so both travel in a single transaction.
    ASSERT_EQ(s.Recebidos().size(), 1u);
    const teste::EmailRecebido m = s.Recebidos()[0];
    EXPECT_TRUE(m.cifrado);
    EXPECT_EQ(m.de, "<envio@empresa.com.br>");
    EXPECT_EQ(m.para, (std::vector<std::string>{"<a@b.io>", "<c@d.io>"}));
    EXPECT_EQ(m.dados, kMensagem) << "a leading dot travels stuffed and arrives as sent";
    EXPECT_TRUE(autenticou(s));
    EXPECT_FALSE(s.AuthSemTls());
  }
}

// Each failure: whether it is for good, and that nothing of the message or the credentials went out.
TEST(Smtp, Falhas) {
  struct Caso {
    const char* nome;
    Modo modo;
    const char* rcpt;
    const char* dados;
    bool outraAutoridade;
    SmtpStatus esperado;
    // 0 leaves the code unchecked. A failure can carry 250: without STARTTLS the last reply was
    // itself a success.
    int codigo;
    const char* resposta;  ///< a part of the reply text
  };
  const Caso casos[] = {
      {"RCPT 550", Modo::StartTls, "550 5.1.1 usuario inexistente", nullptr, false, SmtpStatus::Permanente, 550,
       "550 5.1.1 usuario inexistente"},
      {"DATA 554", Modo::StartTls, nullptr, "554 5.7.1 spam", false, SmtpStatus::Permanente, 554, "554 5.7.1 spam"},
      {"DATA 451", Modo::StartTls, nullptr, "451 4.3.0 tente depois", false, SmtpStatus::Temporaria, 451,
       "451 4.3.0 tente depois"},
      {"RCPT 452", Modo::StartTls, "452 4.2.2 caixa cheia", nullptr, false, SmtpStatus::Temporaria, 452, "caixa cheia"},
      {"sem STARTTLS", Modo::SemStartTls, nullptr, nullptr, false, SmtpStatus::Temporaria, 250, "STARTTLS"},
      {"recusada", Modo::Recusa, nullptr, nullptr, false, SmtpStatus::Temporaria, 0, ""},
      {"muda", Modo::Mudo, nullptr, nullptr, false, SmtpStatus::Temporaria, 0, ""},
      {"lixo", Modo::Lixo, nullptr, nullptr, false, SmtpStatus::Temporaria, 0, ""},
      {"certificado de outra autoridade", Modo::StartTls, nullptr, nullptr, true, SmtpStatus::Temporaria, 0, ""},
  };
  // A new server for each case, so messages and commands recorded by one cannot satisfy or break
  // the checks of the next.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorSmtpFalso s(c.modo);
    if (c.rcpt) s.RespostaRcpt(c.rcpt);
    if (c.dados) s.RespostasDados({c.dados});
    SmtpServidor srv = servidor(s);
    // A server that never answers costs the whole limit, so a short one keeps the loop quick.
    srv.tempoLimiteMs = 700;
    if (c.outraAutoridade) srv.CAFile.clear();  // the system's authorities, which never issued the test's
    const SmtpResultado r = EnviaEmail(srv, "envio@empresa.com.br", {"a@b.io"}, kMensagem);
    EXPECT_EQ(r.status, c.esperado) << r.resposta;
    if (c.codigo) {
      EXPECT_EQ(r.codigo, c.codigo);
    }
    EXPECT_NE(r.resposta.find(c.resposta), std::string::npos) << r.resposta;
    // Holds even where the server sent no usable reply: the client must then supply a text of its
    // own.
    EXPECT_FALSE(r.resposta.empty());
    EXPECT_EQ(r.resposta.find("s3nh@"), std::string::npos);
    EXPECT_TRUE(s.Recebidos().empty());
    EXPECT_FALSE(s.AuthSemTls()) << "credentials never over a plain connection";
    // AuthSemTls would miss a login sent over TLS to a server whose certificate failed
    // verification; this check catches it.
    if (c.modo == Modo::SemStartTls || c.outraAutoridade) {
      EXPECT_FALSE(autenticou(s));
    }
  }
}

// A login the server refuses is the configuration's fault: never a refusal for good.
TEST(Smtp, CredenciaisRecusadas) {
  ServidorSmtpFalso s;
  // Differs from the password servidor() sends, so the login fails.
  s.Credenciais("envio@empresa.com.br", "outra");
  const SmtpResultado r = EnviaEmail(servidor(s), "envio@empresa.com.br", {"a@b.io"}, kMensagem);
  EXPECT_EQ(r.status, SmtpStatus::Temporaria);
  EXPECT_EQ(r.resposta.find("s3nh@"), std::string::npos);
  EXPECT_TRUE(s.Recebidos().empty());
}

// An address with a line break never reaches the server.
TEST(Smtp, QuebraDeLinhaNoEndereco) {
  ServidorSmtpFalso s;
  for (auto [de, para] : {std::pair<std::string, std::string>{"envio@empresa.com.br", "a@b.io\r\nRCPT TO:<x@y.io>"},
                          {"envio@empresa.com.br\n", "a@b.io"}, {"envio@empresa.com.br", ""}}) {
    const SmtpResultado r = EnviaEmail(servidor(s), de, {para}, kMensagem);
    EXPECT_EQ(r.status, SmtpStatus::Permanente);
  }
  EXPECT_EQ(EnviaEmail(servidor(s), "envio@empresa.com.br", {}, kMensagem).status, SmtpStatus::Permanente);
  // The server is shared by all four sends, so zero shows that each was refused before connecting.
  EXPECT_EQ(s.Conexoes(), 0);
}

}  // namespace
}  // namespace platform::http
