// Envio_test.cpp - the SafeTrace export of a manifest through our client
// library against a local service: statuses, stored rows, the notice, the
// raised texts, the library's checks, the settings and write failures.
#include "integrations/traceability/SafeTraceEnvio.h"

#include "integrations/rest/tests/Estacao.h"
#include "integrations/traceability/WSIntegracaoSafeTrace.h"
#include "integrations/traceability/tests/SafeTraceSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace integrations {
namespace {

namespace fs = std::filesystem;
using platform::Variant;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

// Runs the whole export of manifest 10 and checks what it leaves behind: the requests a local
// server received, the stored rows, the notices and the raised text. Each test gets its own folder
// with a fresh database and a private copy of the client library, so it may delete, replace or
// chmod that copy freely. A test points the parameters at its server with url(), usually makes the
// second customer participate, calls envia(), then reads the tables back as text. Environment
// variables, the write-failure counter, the library folder and the dialog transcript outlive the
// fixture, so they are set or reset around each test.
class Envio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs apart; a folder left by an aborted run
    // under the same name is removed first.
    pasta = fs::temp_directory_path() / ("safetrace_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pasta);
    // The folder's mode is set explicitly, because the export refuses a library whose folder
    // others can write to, as the Biblioteca test shows.
    fs::create_directories(pasta / "host");
    ::chmod((pasta / "host").c_str(), 0700);
    session = teste::AbreEstacao(database, (pasta / "banco.db").string());
    teste::CarregaSafeTrace(*session);
    instala(DLL_SAFETRACE);
    DefinePastaBibliotecaParaTeste((pasta / "host").string());
    // The library reads its settings from the environment.
    ::setenv("TALVO_PERMITESENHAHTTPSEMTLS", "1", 1);
    ::setenv("TALVO_TEMPOLIMITEHTTP", "2", 1);
    ::setenv("TALVO_CERTIFICADOSCA", (platform::http::teste::DadosTeste() + "/ca.pem").c_str(), 1);
    platform::vcl::ClearTranscript();
  }
  // Undoes the process-wide state first, then detaches the database while the session still
  // exists, and deletes the folder last, once the session on the database file is gone.
  void TearDown() override {
    for (const char* v : {"TALVO_PERMITESENHAHTTPSEMTLS", "TALVO_TEMPOLIMITEHTTP", "TALVO_CERTIFICADOSCA"}) ::unsetenv(v);
    platform::db::FailNthWrite(0);
    DefinePastaBibliotecaParaTeste("");
    database.SetHandle(nullptr);
    session.reset();
    fs::remove_all(pasta);
  }
  // Also replaces a library already installed: copy_file throws when the target exists, so the old
  // file is removed first, which does nothing when there is none. The mode is then fixed at 0755
  // whatever the source had, since a file writable by others would be refused.
  void instala(const std::string& origem) {
    const fs::path destino = pasta / "host" / kBibliotecaSafeTrace;
    fs::remove(destino);
    fs::copy_file(origem, destino);
    ::chmod(destino.c_str(), 0755);
  }
  void url(const std::string& u) {
    exec("UPDATE TALVO_VEN.PARAMETROS SET URL_SAFE_TRACE = :u", {{"u", Variant(u + "/safetrace")}});
  }
  void exec(const std::string& sql, platform::oracle::Binds b = {}) { session->Execute(sql, b); }
  // First column of the first row as text. "-" stands for both no row and a NULL value, so a test
  // that must tell them apart needs a COUNT.
  std::string valor(const std::string& sql) {
    platform::oracle::Binds b;
    auto c = session->Query(sql, b);
    return c->Next() && !c->Value(0).IsNull() ? c->Value(0).AsString() : std::string("-");
  }
  /// The manifest's row as "SITUACAO|sent?" ("-" without a row).
  std::string situacao() {
    // The send date is reduced to sent or not, because its value changes with every run.
    return valor("SELECT SITUACAO || '|' || CASE WHEN DATA_ENVIO IS NULL THEN 'nao enviado' ELSE 'enviado' END "
                 "FROM TALVO_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 10");
  }
  std::string notificacoes() { return valor("SELECT COUNT(*) FROM TALVO.NOTIFICACAO"); }
  /// The raised text ("" when none).
  std::string envia(bool regerar = true) {
    // An empty answer means only that nothing was raised, which is also the case when the run had
    // nothing to do; tests therefore check situacao() as well. Exceptions of other types pass
    // through and fail the test.
    try {
      EnviarRomaneioSafeTrace(regerar, 1, 10);
      return "";
    } catch (const platform::Exception& e) {
      return e.what();
    }
  }
  // Customer 101 belongs to order 501. Without this the second order is still built and stored,
  // but its sending fails.
  void participa() { exec("UPDATE TALVO_FIN.CLIENTE SET ATIVO_SAFE_TRACE = 1 WHERE CODIGO_CLIENTE = 101"); }

  fs::path pasta;
  platform::db::TDatabase database;
  std::unique_ptr<platform::oracle::Session> session;
};

// The second pass runs over the rows stored by the first, so the unchanged count of two also shows
// that a repeated export replaces an order's row instead of adding one. The server is new in each
// pass and counts that pass's requests alone.
TEST_F(Envio, DoisPedidosPelaBibliotecaComTLS) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    ServidorFalso servidor(ServidorFalso::Modo::Normal, tls);
    url(servidor.Url());
    participa();
    EXPECT_EQ(envia(), "");
    const auto pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(pedidos[0].caminho, "/safetrace");
    // trimmed credentials as basic authentication: "frigo:s3nha"
    EXPECT_EQ(pedidos[0].Cabecalho("Authorization"), "Basic ZnJpZ286czNuaGE=");
    // The stored text has bare LF and the body CR LF. The library posts its argument unchanged, so
    // the conversion happens before envioXML is called.
    EXPECT_EQ(pedidos[0].corpo,
              platform::StringReplace(
                  valor("SELECT XML_REMESSA FROM TALVO_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 500"), "\n",
                  "\r\n", platform::ReplaceFlags::ReplaceAll));
    // 23 is the 21 characters of the declaration plus CR LF; 11 below is the 9 of the closing tag
    // plus CR LF, so the body ends in a single line break.
    EXPECT_EQ(pedidos[0].corpo.substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
    EXPECT_EQ(pedidos[0].corpo.substr(pedidos[0].corpo.size() - 11), "</pedido>\r\n");
    EXPECT_NE(pedidos[1].corpo.find("<numeroPedido>501</numeroPedido>"), std::string::npos);
    EXPECT_EQ(situacao(), "E|enviado");
    // "20E" reads as 2 rows, a sum of 0 for ENVIADO_MANUAL and E as the lowest status.
    EXPECT_EQ(valor("SELECT COUNT(*) || SUM(ENVIADO_MANUAL) || MIN(SITUACAO) FROM TALVO_VEN.SAFETRACE_PEDIDO"), "20E");
    // The manifest row holds the last order's message.
    const std::string ultimo = valor("SELECT XML_REMESSA FROM TALVO_VEN.SAFETRACE");
    // rfind from position 0 can match only at the start, so this is a prefix test, used throughout
    // the file. Unlike the body sent, this text wraps the order in pedidos.
    EXPECT_EQ(ultimo.rfind("<?xml version=\"1.0\"?>\n<pedidos><pedido><tipoProteina/><numeroPedido>501<", 0), 0u);
    EXPECT_EQ(notificacoes(), "0");
  }
}

// With plain http disallowed, the library's client refuses before anything reaches the server. The
// library turns that exception into a "FALHA: " reply, which the export raises with the order's
// number.
TEST_F(Envio, SenhaNaoVaiSemTLS) {
  ::setenv("TALVO_PERMITESENHAHTTPSEMTLS", "0", 1);
  ServidorFalso servidor;
  url(servidor.Url());
  participa();
  const std::string erro = envia();
  EXPECT_EQ(erro.rfind("Falha no envio do XML. Erro: FALHA: ", 0), 0u) << erro;
  EXPECT_NE(erro.find(" Pedido: 500"), std::string::npos);
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(erro.find("s3nha"), std::string::npos);
}

// resposta is filled in only for the Normal case; the other modes fail by themselves.
struct CasoFalha {
  const char* nome;
  ServidorFalso::Modo modo;
  Resposta resposta;
};

// Four cases fail inside the library and come back as "FALHA: " texts. The last is a 200 answer
// passed on as received, so the export has to recognise the failure from the word in the body. The
// delayed server is cut off by the short time limit set in SetUp.
TEST_F(Envio, FalhasDoServicoMarcamPendenteENotificam) {
  const CasoFalha casos[] = {
      {"recusada", ServidorFalso::Modo::Recusa, {}},
      {"tempo esgotado", ServidorFalso::Modo::Demora, {}},
      {"erro 500", ServidorFalso::Modo::Erro500, {}},
      {"lixo", ServidorFalso::Modo::Lixo, {}},
      {"resposta com falha", ServidorFalso::Modo::Normal, {200, "Estrutura com falha no campo GTA"}},
  };
  participa();
  for (const CasoFalha& c : casos) {
    SCOPED_TRACE(c.nome);
    // Notices and the manifest row are cleared so that the count of one and the pending status
    // belong to this case.
    exec("DELETE FROM TALVO.NOTIFICACAO");
    exec("DELETE FROM TALVO_VEN.SAFETRACE");
    ServidorFalso servidor(c.modo);
    servidor.Responde = [&](const Pedido&) { return c.resposta; };
    url(servidor.Url());
    const std::string erro = envia();
    EXPECT_EQ(erro.rfind("Falha no envio do XML. Erro: ", 0), 0u) << erro;
    EXPECT_NE(erro.find(" Pedido: 500"), std::string::npos) << erro;
    EXPECT_EQ(situacao(), "P|nao enviado");
    EXPECT_EQ(notificacoes(), "1");
    const std::string corpo = valor("SELECT MENSAGEM FROM TALVO.NOTIFICACAO");
    EXPECT_EQ(corpo.rfind("Falha ao enviar o XML de Integração Safe Trace para o romanenio 10.", 0), 0u) << corpo;
    // The search is case-sensitive: the lower-case "falha" of the service's own reply cannot pass
    // for the library's "FALHA: " prefix.
    EXPECT_NE(corpo.find(c.modo == ServidorFalso::Modo::Normal ? "com falha no campo GTA" : "FALHA: "),
              std::string::npos)
        << corpo;
  }
}

TEST_F(Envio, SegundoPedidoSemClienteParticipanteFalha) {
  ServidorFalso servidor;
  url(servidor.Url());
  const std::string erro = envia();  // customer 101 only shares the head office
  EXPECT_EQ(erro.rfind("Falha no envio do XML. Erro: Nenhum XML foi enviado", 0), 0u) << erro;
  // " Pedido: 501" is 12 characters, so the order number must close the text.
  EXPECT_EQ(erro.substr(erro.size() - 12), " Pedido: 501");
  EXPECT_EQ(servidor.Pedidos().size(), 1u);
  // Status and send date are independent: the date stays from the order that went out while the
  // status returns to pending.
  EXPECT_EQ(situacao(), "P|enviado");  // the first order went out
  EXPECT_EQ(valor("SELECT COUNT(*) FROM TALVO_VEN.SAFETRACE_PEDIDO"), "2");
  EXPECT_EQ(notificacoes(), "1");
  // Joins the notice's fields into one string for a single comparison. CHAVE is the manifest row's
  // ID_SAFETRACE, not its sequence number, the process id is 0 when no template is configured, and
  // 'hoje' appears only if the creation date has no time part.
  EXPECT_EQ(valor("SELECT TABELA || '|' || CHAVE || '|' || DESTINATARIO || '|' || ASSUNTO || '|' || ENVIADO || '|' "
                  "|| CODIGO_EMPRESA || '|' || ID_PROCESSO_NOTIFICACAO || '|' || "
                  "CASE WHEN DATA_CRIACAO = TRUNC(SYSDATE) THEN 'hoje' END FROM TALVO.NOTIFICACAO"),
            "TALVO_VEN.SAFETRACE|" + valor("SELECT ID_SAFETRACE FROM TALVO_VEN.SAFETRACE") +
                "|rastreio@frigo.com.br|Falha envio/estrutura Integração Safe Trace|0|1|0|hoje");
  // the notice carries the last reply received: none for the second order
  EXPECT_EQ(valor("SELECT MENSAGEM FROM TALVO.NOTIFICACAO"),
            "Falha ao enviar o XML de Integração Safe Trace para o romanenio 10.");
}

// A configured template supplies sender, process id, subject and message. The tag is replaced in
// the message whatever its case, so both spellings become 10, and the service's reply is appended;
// the subject keeps its tag as written.
TEST_F(Envio, ModeloDaNotificacao) {
  exec("INSERT INTO TALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) VALUES (7, 'erp@frigo.com.br')");
  exec("INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES "
       "(3, 7, 'SafeTrace <SEQUENCIAL_ROMANEIO>', 'Romaneio <sequencial_romaneio> (<Sequencial_Romaneio>): ')");
  exec("UPDATE TALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_SAFE_TRACE = 3");
  ServidorFalso servidor(ServidorFalso::Modo::Normal);
  servidor.Responde = [](const Pedido&) { return Resposta{200, "Falha: sem GTA"}; };
  url(servidor.Url());
  EXPECT_NE(envia(), "");
  EXPECT_EQ(valor("SELECT REMETENTE || '|' || ID_PROCESSO_NOTIFICACAO || '|' || ASSUNTO || '|' || MENSAGEM "
                  "FROM TALVO.NOTIFICACAO"),
            "erp@frigo.com.br|7|SafeTrace <SEQUENCIAL_ROMANEIO>|Romaneio 10 (10): Falha: sem GTA");
}

// Each case spoils the installed library in one way. The row is expected to be pending rather than
// absent, so the messages are stored before the library is loaded.
TEST_F(Envio, Biblioteca) {
  ServidorFalso servidor;
  url(servidor.Url());
  participa();
  const fs::path dll = pasta / "host" / kBibliotecaSafeTrace;
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    const char* inicio;
  } casos[] = {
      {"ausente", [&] { fs::remove(dll); },
       "Falha no envio do XML. Erro: DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."},
      {"não carrega", [&] { fs::remove(dll); std::ofstream(dll) << "MZ nada"; ::chmod(dll.c_str(), 0755); },
       "Falha no envio do XML. Erro: "},
      {"sem a exportação", [&] { instala(LIB_SEM_ENVIO); },
       "Falha no envio do XML. Erro: Falha na comunicação com o WebService Safe Trace "},
      {"gravável por outros", [&] { instala(DLL_SAFETRACE); ::chmod(dll.c_str(), 0666); },
       "Falha no envio do XML. Erro: A DLLSafeTrace em "},
      {"pasta gravável por outros", [&] { instala(DLL_SAFETRACE); ::chmod((pasta / "host").c_str(), 0777); },
       "Falha no envio do XML. Erro: A DLLSafeTrace em "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cases share one folder: those that need a working file install it again, so the two
    // permission cases differ from a good setup in the mode alone.
    c.prepara();
    const std::string erro = envia();
    EXPECT_EQ(erro.rfind(c.inicio, 0), 0u) << erro;
    EXPECT_EQ(situacao(), "P|nao enviado");
    ::chmod((pasta / "host").c_str(), 0700);
  }
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// The columns stay empty from one pass to the next, so the last pass has all four empty and must
// still name the URL. No row and no notice may result, as these checks come before any storing.
TEST_F(Envio, AjustesConferidosEmOrdemAntesDeGravar) {
  struct Caso {
    const char* coluna;
    const char* mensagem;
  } casos[] = {
      {"URL_SAFE_TRACE", "URL do webservice não está parametrizado!"},
      {"USUARIO_SAFE_TRACE", "O Usuário do webservice não está parametrizado!"},
      {"SENHA_SAFE_TRACE", "A Senha do webservice não está parametrizado!"},
      {"DESTINATARIO_SAFE_TRACE",
       "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
  };
  // Emptied from the last to the first: each run reports the first empty one.
  for (int i = 3; i >= 0; --i) {
    SCOPED_TRACE(casos[i].coluna);
    exec(std::string("UPDATE TALVO_VEN.PARAMETROS SET ") + casos[i].coluna + " = NULL");
    EXPECT_EQ(envia(), casos[i].mensagem);
    EXPECT_EQ(situacao(), "-");
    EXPECT_EQ(notificacoes(), "0");
  }
  // The four settings are still empty here, yet nothing is raised: this switch is looked at before
  // them.
  exec("UPDATE TALVO_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 2");
  EXPECT_EQ(envia(), "");
  EXPECT_EQ(situacao(), "-");
}

// The first run stores the texts, one is then overwritten by hand, and the second run must send
// that text instead of building it again.
TEST_F(Envio, SemRegerarEnviaOsTextosGravados) {
  ServidorFalso servidor;
  url(servidor.Url());
  participa();
  ASSERT_EQ(envia(), "");
  exec("UPDATE TALVO_VEN.SAFETRACE_PEDIDO SET XML_REMESSA = :x WHERE SEQUENCIAL_PEDIDO = 500",
       {{"x", Variant(std::string("<a>1</a>\n<b/>"))}});
  ASSERT_EQ(envia(false), "");
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 4u);
  // Index 2 is order 500 in the second run, after the two requests of the first. The stored text
  // has no final line break, so one is added on sending; a generated text already ends in one and
  // gets no second.
  EXPECT_EQ(pedidos[2].corpo, "<a>1</a>\r\n<b/>\r\n");
  // Line ends are adapted for sending only; the stored text stays as it was.
  EXPECT_EQ(valor("SELECT XML_REMESSA FROM TALVO_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 500"),
            "<a>1</a>\n<b/>");
}

// Moving the orders to manifest 99 leaves manifest 10 empty, which counts as nothing to do and not
// as an error.
TEST_F(Envio, RomaneioSemPedidosNaoGravaNemEnvia) {
  ServidorFalso servidor;
  url(servidor.Url());
  exec("UPDATE TALVO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 99 WHERE SEQUENCIAL_ROMANEIO = 10");
  EXPECT_EQ(envia(), "");
  EXPECT_EQ(situacao(), "-");
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// Each write of a run in turn fails: the stored texts go all or nothing, the
// manifest ends "P" with a notice, or, when the notice is the write that
// fails, with the error box; a run whose writes all pass ends "E".
TEST_F(Envio, FalhaEmCadaEscrita) {
  ServidorFalso servidor;
  url(servidor.Url());
  participa();
  // Has no end condition of its own: it stops at the first n beyond the writes of a full run. With
  // 7 writes, for example, passes 1 to 7 fail and pass 8 succeeds.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    exec("DELETE FROM TALVO_VEN.SAFETRACE");
    exec("DELETE FROM TALVO_VEN.SAFETRACE_PEDIDO");
    exec("DELETE FROM TALVO.NOTIFICACAO");
    platform::vcl::ClearTranscript();
    // Armed after the clean-up, so that the failure falls on a write of the export and not on one
    // of the DELETEs.
    platform::db::FailNthWrite(n);
    const std::string erro = envia();
    const int escritas = platform::db::WritesSeen();
    platform::db::FailNthWrite(0);
    const std::string manifesto = valor("SELECT COUNT(*) FROM TALVO_VEN.SAFETRACE");
    const std::string pedidos = valor("SELECT COUNT(*) FROM TALVO_VEN.SAFETRACE_PEDIDO");
    // each order's store writes the manifest row and its own row together
    EXPECT_TRUE((manifesto == "0" && pedidos == "0") || (manifesto == "1" && pedidos != "0")) << manifesto << pedidos;
    if (erro.empty()) {
      // A run without an error must have made fewer than n writes; otherwise the failure was hit
      // and swallowed.
      EXPECT_LT(escritas, n);
      EXPECT_EQ(situacao(), "E|enviado");
      EXPECT_EQ(pedidos, "2");
      break;
    }
    EXPECT_EQ(erro.rfind("Falha no envio do XML. Erro: ", 0), 0u) << erro;
    EXPECT_NE(erro.find("Simulated write failure"), std::string::npos) << erro;
    // The row is missing when the first order's store was rolled back, so its status is checked
    // only if it exists.
    if (manifesto == "1") EXPECT_EQ(situacao().substr(0, 1), "P");
    // The box and the notice exclude each other: a box means that writing the notice failed, so no
    // notice may exist, and without a box there must be exactly one.
    const bool caixa = !platform::vcl::Transcript().empty();
    EXPECT_EQ(notificacoes(), caixa ? "0" : "1");
    if (caixa)
      EXPECT_EQ(platform::vcl::Transcript().back().text.rfind("Erro ao gerar Notificação. Erro: ", 0), 0u);
    // Ends the test should the export never get through, since the loop would otherwise run
    // forever.
    ASSERT_LT(n, 60);
  }
}

// Needs no database or server, so it runs without the fixture. Colour 0 gives a plain line, while
// green also makes it bold.
TEST(ExibirLogIntegracao, CorENegrito) {
  platform::vcl::TRichEdit log;
  ExibirLogIntegracao(log, " Iniciando o envio do XML da Safe Trace... Romaneio: 10", 0);
  ExibirLogIntegracao(log, "Envio do XML Concluído!", platform::vcl::clGreen);
  ASSERT_EQ(log.Lines().Count(), 2);
  EXPECT_EQ(log.LineAttributes(0).Style, 0u);
  EXPECT_EQ(log.LineAttributes(1).Color, platform::vcl::clGreen);
  EXPECT_EQ(log.LineAttributes(1).Style, platform::vcl::fsBold);
}

}  // namespace
}  // namespace integrations
