// Enviador_test.cpp - the mail sender over the queue, against the fake mail
// server: the message as it arrives, the marks of every outcome, the order.
#include "integrations/notifications/EnviaNotificacoes.h"
#include "integrations/notifications/MensagemEmail.h"
#include "integrations/notifications/U_Notify.h"

#include "core/tests/TelaSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/http/Smtp.h"
#include "platform/http/tests/ServidorSmtpFalso.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Forms.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace integrations {
namespace {

using platform::Variant;
using platform::http::teste::EmailRecebido;
using platform::http::teste::ServidorSmtpFalso;
using Modo = ServidorSmtpFalso::Modo;
namespace fs = std::filesystem;

// Collects six bits per character and emits a byte as soon as eight are there. bits starts at -8,
// so the first character only fills the accumulator: for "Zg==", Z is 25 and g is 32, valor
// becomes 25 * 64 + 32 = 1632, bits is 4, and 1632 >> 4 = 102, the letter f.
std::string base64Decodifica(const std::string& s) {
  static const std::string kTabela = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  int valor = 0, bits = -8;
  for (char ch : s) {
    const std::size_t p = kTabela.find(ch);
    // Characters outside the alphabet are skipped, so the "=" padding and the line breaks inside a
    // body or before a MIME delimiter do no harm. Callers can pass a slice of the raw message
    // without trimming it.
    if (p == std::string::npos) continue;
    valor = (valor << 6) + int(p);
    bits += 6;
    if (bits >= 0) {
      r += char((valor >> bits) & 0xFF);
      bits -= 8;
    }
  }
  return r;
}

/// One MIME part: its headers (names as written, continuation lines joined) and its decoded body.
struct Parte {
  std::map<std::string, std::string> cabecalhos;
  std::string corpo;
};

// Splits at the first blank line: headers before it, body after it. The body is decoded as base64
// whatever the headers say, so for a multipart message only cabecalhos is meaningful, and the
// caller must cut the parts out of the raw text itself.
Parte leParte(const std::string& texto) {
  Parte p;
  const std::size_t fim = texto.find("\r\n\r\n");
  std::string cab = texto.substr(0, fim);
  std::string ultimo;
  std::size_t i = 0;
  while (i < cab.size()) {
    std::size_t e = cab.find("\r\n", i);
    if (e == std::string::npos) e = cab.size();
    const std::string l = cab.substr(i, e - i);
    // A line that starts with a space or tab continues the previous header. It is appended with
    // that leading blank kept and the CRLF dropped, so a folded Subject stays one value for
    // palavras to read.
    if (!l.empty() && (l[0] == ' ' || l[0] == '\t')) {
      p.cabecalhos[ultimo] += l;
    } else {
      const std::size_t dp = l.find(':');
      ultimo = l.substr(0, dp);
      // Skips the colon and the one space after it, so headers are expected as "Name: value". A
      // name that occurs twice keeps only its last value.
      p.cabecalhos[ultimo] = l.substr(dp + 2);
    }
    // Steps over the CRLF. On the last header line e is cab.size(), so i ends up past the end and
    // the loop stops.
    i = e + 2;
  }
  p.corpo = base64Decodifica(texto.substr(fim + 4));
  return p;
}

/// The subject's encoded words decoded.
std::string palavras(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; (i = s.find("=?UTF-8?B?", i)) != std::string::npos;) {
    // The opening mark is 10 characters long, so the content starts at i + 10 and runs up to "?=".
    // For "=?UTF-8?B?bsK6?=" i is 0 and f is 14, and the 4 characters "bsK6" are decoded to "nº".
    const std::size_t f = s.find("?=", i + 10);
    r += base64Decodifica(s.substr(i + 10, f - i - 10));
    i = f + 2;
  }
  return r.empty() ? s : r;
}

// Fixture for the tests that queue through the form and send in the same process. A typical test
// calls enfileira, runs passa against a ServidorSmtpFalso of its own, then compares marca with
// what the server recorded.
class Enviador : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    pasta = fs::temp_directory_path() / ("enviador_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    form = platform::vcl::Create<TF_Notify>(nullptr);
  }
  void TearDown() override {
    // The form was created without an owner, so the fixture deletes it, and does so before the
    // base class tears down what SetUp prepared first.
    delete form;
    fs::remove_all(pasta);
    TelaSuite::TearDown();
  }
  /// One e-mail queued through the library; its key.
  double enfileira(const std::string& assunto, const std::string& mensagem,
                   std::vector<std::pair<std::string, std::string>> arquivos = {},
                   const std::string& para = "cliente@exemplo.com.br; outro@exemplo.com.br") {
    auto n = std::make_shared<TNotificacoes>();
    n->remetente = Variant("cobranca@empresa.com.br");
    n->destinatario = Variant(para);
    n->assunto = Variant(assunto);
    n->mensagem = Variant(mensagem);
    n->tabela = Variant("TALVO_FIN.TITULO_RECEBER");
    n->chave = Variant(1);
    n->codigoEmpresa = Variant(1);
    n->idProcesso = Variant(1);
    for (const auto& [nome, bytes] : arquivos) {
      // The stream is a temporary and closes at the end of this statement, so the bytes are on
      // disk before notificar reads the file by its path.
      std::ofstream(pasta / nome, std::ios::binary) << bytes;
      auto a = std::make_shared<TAnexo>();
      a->nomeArquivo = Variant(nome);
      a->caminhoArquivo = Variant((pasta / nome).string());
      n->ListaAnexos.Add(nome, a);
    }
    TListaObjetos<TNotificacoes> lista;
    lista.Add("1", n);
    EXPECT_TRUE(form->notificar(lista));
    // Takes the highest id as that of the row just queued. This holds as long as new ids exceed
    // those already in the table, so a test that inserts rows with fixed ids should not mix them
    // with this helper.
    return Valor("SELECT MAX(ID_NOTIFICACAO) FROM TALVO.NOTIFICACAO").AsFloat();
  }
  // Settings to reach the fake server on the loopback address at the port it reports. The user and
  // password must match what a test passes to Credenciais.
  platform::http::SmtpServidor servidor(const ServidorSmtpFalso& s) {
    platform::http::SmtpServidor r;
    r.host = "127.0.0.1";
    r.porta = s.Porta();
    r.usuario = "cobranca@empresa.com.br";
    r.senha = "s3nh@-secreta";
    r.CAFile = std::string(TALVO_HTTP_TEST_DATA) + "/ca.pem";
    // Kept short because a server that accepts and then says nothing costs this whole wait, as in
    // the Mudo case of FalhasDeConexao.
    r.tempoLimiteMs = 700;
    return r;
  }
  // Runs one pass over the queue. EnviaPendentes chooses and marks the rows, while the lambda does
  // the actual delivery over SMTP. The lambda holds srv by reference, often a temporary of the
  // caller, so it must not be used after this call returns.
  ResumoEnvio passa(const platform::http::SmtpServidor& srv) {
    return EnviaPendentes(database, [&](const std::string& de, const std::vector<std::string>& para,
                                        const std::string& msg) { return platform::http::EnviaEmail(srv, de, para, msg); });
  }
  /// "ENVIADO TENTATIVAS RESPOSTA_ENVIO" of the row.
  std::string marca(double id) {
    platform::oracle::Binds b{{"id", Variant(id)}};
    // In Oracle a null joins as empty text, so missing values leave only the spaces: a row whose
    // attempts and reply are both null reads "0  ", while one queued by enfileira starts as "0 0
    // ".
    auto c = session->Query(
        "SELECT ENVIADO || ' ' || TENTATIVAS || ' ' || RESPOSTA_ENVIO FROM TALVO.NOTIFICACAO WHERE ID_NOTIFICACAO = :id",
        b);
    // "?" stands for a row that does not exist, which keeps a lost row distinct from one with
    // empty columns.
    return c->Next() ? c->Value(0).AsString() : "?";
  }

  fs::path pasta;
  TF_Notify* form = nullptr;
};

// The message as the server received it: headers, body and files equal to what was stored.
TEST_F(Enviador, MensagemComoChega) {
  // Bytes that break a careless transfer: a NUL, a 0xFF, and a dot alone between line breaks,
  // which is how SMTP marks the end of the data. The explicit length is needed because
  // construction from a plain C string would stop at the NUL.
  const std::string pdf("%PDF-1.4\0\x01\xff\r\n.\r\nfim", 20);
  // 3000 bytes give 4000 base64 characters, which at 76 per line is 53 lines, so the wrapping of a
  // long file is exercised as well.
  const std::string xml(3000, 'x');
  const double id = enfileira("Boleto nº 12 – José da Conceição Araújo, vencimento próximo", "Prezado José,\nsegue o boleto.\n.\nAtt",
                              {{"relatório.pdf", pdf}, {"nota.xml", xml}});
  ServidorSmtpFalso s;
  s.Credenciais("cobranca@empresa.com.br", "s3nh@-secreta");
  const ResumoEnvio r = passa(servidor(s));
  EXPECT_EQ(r.aceitas, 1);
  EXPECT_TRUE(r.falhaMarcacao.empty());
  // Accepted is ENVIADO 1, and the attempts stay at 0 because only failures are counted. The
  // server's reply follows, and it is left out of the comparison.
  EXPECT_EQ(marca(id).substr(0, 4), "1 0 ");
  EXPECT_FALSE(Valor("SELECT DATA_ENVIO FROM TALVO.NOTIFICACAO").IsNull());
  // Stops the test here if nothing arrived, since the next line indexes the first message.
  ASSERT_EQ(s.Recebidos().size(), 1u);
  const EmailRecebido m = s.Recebidos()[0];
  EXPECT_TRUE(m.cifrado);
  EXPECT_EQ(m.de, "<cobranca@empresa.com.br>");
  EXPECT_EQ(m.para, (std::vector<std::string>{"<cliente@exemplo.com.br>", "<outro@exemplo.com.br>"}));

  const Parte topo = leParte(m.dados);
  EXPECT_EQ(topo.cabecalhos.at("From"), "<cobranca@empresa.com.br>");
  EXPECT_EQ(topo.cabecalhos.at("To"), "<cliente@exemplo.com.br>, <outro@exemplo.com.br>");
  EXPECT_EQ(palavras(topo.cabecalhos.at("Subject")), "Boleto nº 12 – José da Conceição Araújo, vencimento próximo");
  EXPECT_EQ(topo.cabecalhos.at("MIME-Version"), "1.0");
  EXPECT_EQ(topo.cabecalhos.count("Date"), 1u);
  const std::string tipo = topo.cabecalhos.at("Content-Type");
  // The delimiter is "--" plus the boundary value. The text boundary=" is 10 characters long, and
  // the value ends at the last quote of the header, so this reading needs the boundary to be the
  // last quoted parameter.
  const std::string limite = "--" + tipo.substr(tipo.find("boundary=\"") + 10, tipo.rfind('"') - tipo.find("boundary=\"") - 10);
  std::vector<Parte> partes;
  // Cuts from one delimiter to the next, skipping the CRLF after the first. The closing delimiter
  // also matches limite, so it ends the last part; no other follows it, and the loop breaks
  // without making a part of it. Text before the first delimiter is ignored.
  for (std::size_t i = m.dados.find(limite); i != std::string::npos;) {
    const std::size_t j = m.dados.find(limite, i + limite.size());
    if (j == std::string::npos) break;
    partes.push_back(leParte(m.dados.substr(i + limite.size() + 2, j - i - limite.size() - 2)));
    i = j;
  }
  EXPECT_NE(m.dados.find(limite + "--\r\n"), std::string::npos);
  // The text comes first, then the two files in the order they were added.
  ASSERT_EQ(partes.size(), 3u);
  EXPECT_EQ(partes[0].cabecalhos.at("Content-Type"), "text/plain; charset=UTF-8");
  // The message was queued with bare "\n" and arrives with "\r\n", as mail text requires. The line
  // holding only a dot survives because the body travels as base64.
  EXPECT_EQ(partes[0].corpo, "Prezado José,\r\nsegue o boleto.\r\n.\r\nAtt");
  EXPECT_EQ(partes[1].corpo, pdf);
  // A name outside ASCII goes as percent-encoded UTF-8, where "ó" is the two bytes C3 B3. A plain
  // name such as nota.xml uses the simple quoted form checked below.
  EXPECT_NE(partes[1].cabecalhos.at("Content-Disposition").find("filename*=UTF-8''relat%C3%B3rio.pdf"),
            std::string::npos);
  EXPECT_EQ(partes[2].corpo, xml);
  EXPECT_NE(partes[2].cabecalhos.at("Content-Disposition").find("filename=\"nota.xml\""), std::string::npos);
  EXPECT_EQ(passa(servidor(s)).aceitas, 0) << "a sent row is not sent again";
}

// Rows of ENVIADO 0 and TIPO "E" only, oldest first.
TEST_F(Enviador, SoPendentesDoMaisAntigo) {
  // Ids and dates disagree on purpose: row 5 is a day older than row 3, so sending by id would
  // give "hoje" first. Rows 6 and 7 are older still and each fails one condition, the type or the
  // mark.
  const char* linhas[] = {
      "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, "
      "ENVIADO) VALUES (3, SYSDATE, 'E', 'a@b.io', 'c@d.io', 'hoje', 'x', 0)",
      "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, "
      "ENVIADO) VALUES (5, SYSDATE - 1, 'E', 'a@b.io', 'c@d.io', 'ontem', 'x', 0)",
      "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, "
      "ENVIADO) VALUES (6, SYSDATE - 2, 'S', 'a@b.io', 'c@d.io', 'outro tipo', 'x', 0)",
      "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, "
      "ENVIADO) VALUES (7, SYSDATE - 2, 'E', 'a@b.io', 'c@d.io', 'enviada', 'x', 1)",
  };
  for (const char* l : linhas) Exec(l);
  ServidorSmtpFalso s;
  EXPECT_EQ(passa(servidor(s)).aceitas, 2);
  std::vector<std::string> assuntos;
  for (const EmailRecebido& m : s.Recebidos()) assuntos.push_back(palavras(leParte(m.dados).cabecalhos.at("Subject")));
  EXPECT_EQ(assuntos, (std::vector<std::string>{"ontem", "hoje"}));
  // The row of the other type was left alone: still 0, with attempts and reply null because the
  // INSERT did not set them.
  EXPECT_EQ(marca(6), "0  ");
}

// A passing refusal keeps the row for the next pass; a refusal for good ends it with the reply.
TEST_F(Enviador, TemporariaDepoisPermanente) {
  const double id = enfileira("Boleto", "x");
  ServidorSmtpFalso s;
  // One scripted reply covers one message. Once it is used up the fake server accepts again, which
  // the second pass relies on.
  s.RespostasDados({"451 4.3.0 tente mais tarde"});
  ResumoEnvio r = passa(servidor(s));
  EXPECT_EQ(r.adiadas, 1);
  // Still ENVIADO 0, so the next pass picks it up, with one attempt counted and the server's reply
  // stored as it came.
  EXPECT_EQ(marca(id), "0 1 451 4.3.0 tente mais tarde");
  r = passa(servidor(s));
  EXPECT_EQ(r.aceitas, 1);
  // The attempt counted by the first pass stays at 1, as the acceptance does not add to it.
  EXPECT_EQ(marca(id).substr(0, 4), "1 1 ");
  EXPECT_EQ(s.Recebidos().size(), 1u);

  const double outro = enfileira("Boleto", "x");
  // This time the refusal comes at the recipient, before any message data is sent. A 5xx reply is
  // permanent in SMTP, while the 4xx above is temporary.
  s.RespostaRcpt("550 5.1.1 caixa inexistente");
  r = passa(servidor(s));
  EXPECT_EQ(r.recusadas, 1);
  // ENVIADO 2 takes the row out of the queue, since a pass looks only for 0.
  EXPECT_EQ(marca(outro), "2 1 550 5.1.1 caixa inexistente");
  EXPECT_EQ(passa(servidor(s)).recusadas, 0) << "never tried again";
}

// Refused, silent, garbage, no STARTTLS: the row stays, the attempt counted, nothing delivered, no credentials.
TEST_F(Enviador, FalhasDeConexao) {
  for (Modo modo : {Modo::Recusa, Modo::Mudo, Modo::Lixo, Modo::SemStartTls}) {
    SCOPED_TRACE(int(modo));
    // Clears the row left pending by the previous mode; otherwise this pass would take it too and
    // adiadas would not be 1.
    Exec("DELETE FROM TALVO.NOTIFICACAO");
    const double id = enfileira("Boleto", "x");
    ServidorSmtpFalso s(modo);
    const ResumoEnvio r = passa(servidor(s));
    EXPECT_EQ(r.adiadas, 1);
    // Only the mark and the count are compared, because the stored text depends on the way the
    // connection failed.
    EXPECT_EQ(marca(id).substr(0, 4), "0 1 ");
    EXPECT_TRUE(s.Recebidos().empty());
    EXPECT_FALSE(s.AuthSemTls());
    // Without an encrypted connection the login must not even begin, so no command the server saw
    // may contain AUTH.
    for (const std::string& c : s.Comandos()) EXPECT_EQ(c.find("AUTH"), std::string::npos) << c;
    // The failure text is stored in the row, where others can read it, so the password must not be
    // part of it.
    EXPECT_EQ(marca(id).find("s3nh@"), std::string::npos);
  }
}

// A line break in the subject or an address refuses the row before any connection: no header injected.
TEST_F(Enviador, QuebraDeLinhaRecusaALinha) {
  const double a = enfileira("Boleto\r\nBcc: todos@exemplo.com.br", "x");
  const double b = enfileira("Boleto", "x", {}, "c@d.io\r\nBcc: todos@exemplo.com.br");
  // One valid address does not save the row: a single bad one in the list refuses the whole
  // e-mail, so it is not sent to only some of its recipients.
  const double c = enfileira("Boleto", "x", {}, "c@d.io;não é endereço");
  ServidorSmtpFalso s;
  const ResumoEnvio r = passa(servidor(s));
  EXPECT_EQ(r.recusadas, 3);
  // A refusal made locally is marked like a permanent one from the server, 2 with one attempt, but
  // the text starts with "Recusada:" in place of a reply code.
  EXPECT_EQ(marca(a), "2 1 Recusada: quebra de linha no endereço, no assunto ou no nome de um anexo");
  EXPECT_EQ(marca(b), "2 1 Recusada: quebra de linha no endereço, no assunto ou no nome de um anexo");
  EXPECT_EQ(marca(c), "2 1 Recusada: endereço de e-mail inválido");
  // The check happens before connecting: with all three rows refused, the server saw no connection
  // at all.
  EXPECT_EQ(s.Conexoes(), 0);
}

// A marking that fails: the row stays queued (delivered again later, never lost) and the pass stops.
TEST_F(Enviador, FalhaAoMarcar) {
  const double primeiro = enfileira("Primeiro", "x");
  const double segundo = enfileira("Segundo", "x");
  ServidorSmtpFalso s;
  // Armed after both e-mails are queued, so the first write counted is the marking of the first
  // row. Passing 0 afterwards disarms it, and must come before the final pass.
  platform::db::FailNthWrite(1);
  const ResumoEnvio r = passa(servidor(s));
  platform::db::FailNthWrite(0);
  EXPECT_NE(r.falhaMarcacao.find("Simulated write failure"), std::string::npos) << r.falhaMarcacao;
  EXPECT_EQ(marca(primeiro), "0 0 ");
  EXPECT_EQ(marca(segundo), "0 0 ");
  // The first message had been delivered when its marking failed, and the second was not
  // attempted.
  EXPECT_EQ(s.Recebidos().size(), 1u);
  // Both rows are still pending, so both go out now and the first recipient gets a second copy.
  // Sending twice is the accepted price for not losing an e-mail.
  EXPECT_EQ(passa(servidor(s)).aceitas, 2);
}

// The server's settings: each one missing or wrong is named, the password never.
TEST_F(Enviador, Configuracoes) {
  using platform::os::SetSettingForTest;
  const char* nomes[] = {"SmtpServidor", "SmtpPorta", "SmtpSeguranca", "SmtpUsuario", "SmtpSenha", "TempoLimiteSmtp"};
  // Removes the test values. They outlive a single lookup, so the test clears them before it
  // starts and again at the end to keep them from other tests.
  auto limpa = [&] {
    for (const char* n : nomes) SetSettingForTest(n, std::nullopt);
  };
  // Returns the message of the exception, or empty text when the settings are accepted, so a
  // setting that is wrongly accepted fails the find that follows.
  auto erro = [] {
    try {
      ServidorSmtpDasConfiguracoes();
    } catch (const platform::Exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  limpa();
  for (const char* n : nomes) SetSettingForTest(n, std::string());
  EXPECT_NE(erro().find("SmtpServidor"), std::string::npos);
  SetSettingForTest("SmtpServidor", "smtp.empresa.com.br");
  SetSettingForTest("SmtpSeguranca", "nenhuma");
  EXPECT_NE(erro().find("SmtpSeguranca"), std::string::npos);
  SetSettingForTest("SmtpSeguranca", "TLS");
  // The steps correct one setting at a time, so that the next problem is the one reported. Here
  // the port is removed and a user given without a password, which leaves SmtpSenha to be named.
  SetSettingForTest("SmtpPorta", std::nullopt);
  SetSettingForTest("SmtpUsuario", "cobranca");
  EXPECT_NE(erro().find("SmtpSenha"), std::string::npos);
  SetSettingForTest("SmtpSenha", "s3nh@-secreta");
  // Ports end at 65535, so this one is out of range. The password is already set by now, which
  // gives the check on the message text below something to find.
  SetSettingForTest("SmtpPorta", "70000");
  EXPECT_NE(erro().find("SmtpPorta"), std::string::npos);
  EXPECT_EQ(erro().find("s3nh@"), std::string::npos);
  // With no port set, TLS brings its own default, 465. The time limit is given in seconds and kept
  // in milliseconds, so "5" becomes 5000.
  SetSettingForTest("SmtpPorta", std::nullopt);
  SetSettingForTest("TempoLimiteSmtp", "5");
  const platform::http::SmtpServidor s = ServidorSmtpDasConfiguracoes();
  EXPECT_EQ(s.seguranca, platform::http::SmtpSeguranca::TlsImplicito);
  EXPECT_EQ(s.porta, 465);
  EXPECT_EQ(s.tempoLimiteMs, 5000);
  limpa();
}

/// The sender run with exactly the environment env: exit status (-1 when killed) and its output.
std::pair<int, std::string> rodaEnviador(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, ""};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(0);
    // execve takes arrays of char* that end in a null pointer, hence the casts and the closing
    // nullptr. The strings belong to args and env, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(ENVIADOR_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(ENVIADOR_EXE, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string texto;
  char buf[4096];
  // One deadline of 60 seconds for the whole run, not for each read, so a program that keeps
  // printing slowly is stopped as well.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    // The remaining time is tested before poll because a negative timeout would make it wait
    // without limit. When time runs out the child is killed, and the loop ends with whatever
    // output was read.
    if (resta.count() <= 0 || ::poll(&p, 1, int(resta.count())) == 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // Zero is the end of the output, which comes only once no process holds the write end. That is
    // why the parent closed its own copy before reading.
    if (n <= 0) break;
    texto.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  // waitpid collects the child in every case, so none is left as a zombie. A child ended by a
  // signal has no exit status and gives -1, while 127 means that execve itself failed.
  int st = 0;
  ::waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, texto};
}

// The program on a data folder: the server and login from the settings (the password from the
// settings file), each row marked, the password nowhere in what it prints.
TEST(EnviadorPrograma, UmaPassagemPelaPasta) {
  const fs::path pasta = fs::temp_directory_path() / ("enviador_programa_" + std::to_string(::getpid()));
  // Process ids are reused, so a folder left by an earlier run that was interrupted is removed
  // first.
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  {
    // The inner block ends the use of this session before the program opens the same file.
    auto s = suite::CreateDatabase((pasta / "suite.db").string());
    platform::oracle::Binds b;
    s->Execute("INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO,"
               " MENSAGEM, ENVIADO) VALUES (1, SYSDATE - 1, 'E', 'cobranca@empresa.com.br', 'a@b.io', 'um', 'x', 0)",
               b);
    s->Execute("INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO,"
               " MENSAGEM, ENVIADO) VALUES (2, SYSDATE, 'E', 'cobranca@empresa.com.br', 'x@y.io', 'dois', 'x', 0)",
               b);
  }
  const fs::path ajustes = pasta / "talvo.ini";
  std::ofstream(ajustes) << "SmtpSenha = s3nh@-secreta\n";
  ServidorSmtpFalso servidor;
  servidor.Credenciais("cobranca@empresa.com.br", "s3nh@-secreta");
  // The whole environment of the program, since nothing is inherited. Settings are passed as
  // TALVO_ plus their name in capitals; the password is missing here on purpose, so it can only
  // come from the file. The server must stay second in the list, because the last run replaces
  // env[1].
  std::vector<std::string> env{"TALVO_SETTINGS=" + ajustes.string(), "TALVO_SMTPSERVIDOR=127.0.0.1",
                               "TALVO_SMTPPORTA=" + std::to_string(servidor.Porta()),
                               "TALVO_SMTPUSUARIO=cobranca@empresa.com.br",
                               "TALVO_CERTIFICADOSCA=" + std::string(TALVO_HTTP_TEST_DATA) + "/ca.pem",
                               "TALVO_TEMPOLIMITESMTP=5"};
  // Handed on only when set: the search path, the temporary folder and the sanitizers' options, so
  // that an instrumented build behaves as in the test itself.
  for (const char* k : {"PATH", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(k)) env.push_back(std::string(k) + "=" + v);
  // Replies are used in the order of delivery. Row 1 is a day older and gets the 250, row 2 gets
  // the 554.
  servidor.RespostasDados({"250 2.0.0 Ok", "554 5.7.1 recusada"});
  auto [status, texto] = rodaEnviador({"--data", pasta.string()}, env);
  // A refused e-mail is a normal outcome of a pass and does not change the exit status.
  EXPECT_EQ(status, 0) << texto;
  EXPECT_NE(texto.find("Não enviada 2: 554 5.7.1 recusada"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Enviadas: 1; recusadas: 1; adiadas: 0"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("s3nh@"), std::string::npos);
  EXPECT_EQ(servidor.Recebidos().size(), 1u);
  {
    auto s = suite::CreateDatabase((pasta / "suite.db").string());
    platform::oracle::Binds b;
    auto c = s->Query("SELECT ENVIADO FROM TALVO.NOTIFICACAO ORDER BY ID_NOTIFICACAO", b);
    std::string marcas;
    while (c->Next()) marcas += c->Value(0).AsString();
    // Two marks side by side, not a number: row 1 accepted (1), row 2 refused for good (2).
    EXPECT_EQ(marcas, "12");
  }
  // No server in the settings: nothing sent, the setting named.
  env[1] = "TALVO_SMTPSERVIDOR=";
  std::tie(status, texto) = rodaEnviador({"--data", pasta.string()}, env);
  // Both rows are already finished, so this failure comes from the settings alone: they are
  // checked even when there is nothing left to send.
  EXPECT_EQ(status, 1);
  EXPECT_NE(texto.find("SmtpServidor"), std::string::npos) << texto;
  fs::remove_all(pasta);
}

// The pieces of the message text: addresses, words, base64.
TEST(MensagemEmail, Pecas) {
  // Addresses are trimmed, and empty entries from doubled or trailing semicolons are dropped.
  EXPECT_EQ(SeparaDestinatarios(" a@b.io ;; c@d.io;"), (std::vector<std::string>{"a@b.io", "c@d.io"}));
  EXPECT_TRUE(SeparaDestinatarios(" ; ").empty());
  EXPECT_EQ(CodificaCabecalho("Boleto"), "Boleto");
  // "nº" is the bytes 6E C2 BA in UTF-8, which are the four characters bsK6 in base64. Text in
  // plain ASCII stays as it is.
  EXPECT_EQ(CodificaCabecalho("nº"), "=?UTF-8?B?bsK6?=");
  const std::string comprido(1200, 'a');
  EXPECT_EQ(palavras(CodificaCabecalho(comprido)), comprido) << "folded: no line past 998";
  // RFC 4648 vectors
  EXPECT_EQ(Base64Linhas("f"), "Zg==\r\n");
  EXPECT_EQ(Base64Linhas("fo"), "Zm8=\r\n");
  EXPECT_EQ(Base64Linhas("foobar"), "Zm9vYmFy\r\n");
  // 57 bytes are 19 groups of three, which give 76 characters, exactly one full line. One byte
  // more starts a second line, so the first break is at position 76.
  EXPECT_EQ(Base64Linhas(std::string(57, 'a')).size(), 78u) << "76 characters and CRLF";
  EXPECT_EQ(Base64Linhas(std::string(58, 'a')).find("\r\n"), 76u);
  EXPECT_EQ(DataEmail(0), "Thu, 01 Jan 1970 00:00:00 +0000");
  // A long subject: words of at most 75 characters, no character cut.
  const std::string longo = std::string(40, 'a') + "çççççççççççççççççççççç";
  // The 40 letters place the cut in an awkward spot. A word of 75 leaves 63 characters after its
  // 12 of marks, so 60 in whole groups, or 45 bytes: the 40 letters, two "ç" of two bytes, and
  // half of a third.
  const std::string c = CodificaCabecalho(longo);
  EXPECT_EQ(palavras(c), longo);
  // Walks the folded lines, each separated by CRLF and a space, 3 characters in all. On the last
  // one j is the full length, so i passes the end and the loop stops.
  for (std::size_t i = 0, j; i < c.size(); i = j + 3) {
    j = c.find("\r\n ", i);
    if (j == std::string::npos) j = c.size();
    EXPECT_LE(j - i, 75u);
  }
}

}  // namespace
}  // namespace integrations
