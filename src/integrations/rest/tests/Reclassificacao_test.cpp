// Reclassificacao_test.cpp - the REST connector and the reclassification
// webhook against a fake service on 127.0.0.1, on a suite database file
// (the connector's log goes through a connection of its own), and the log of
// a workstation killed in the middle of a save (the child LogFilho.cpp).
#include "integrations/rest/Webhooks_API_Conn.h"
#include "integrations/rest/Webhooks_API_Reclassificacao.h"

#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "integrations/rest/tests/TesteEstacao.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/oracle/Journal.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;
using platform::oracle::Binds;
using namespace integrations;

constexpr const char* kSenhaApi = "segredo-da-api";

class Webhook : public integrations::teste::TesteEstacao {
 protected:
  Webhook() : TesteEstacao("talvo-webhook-") {}
  void SetUp() override {
    TesteEstacao::SetUp();
    // One invoice of company 7 whose reception received product 20
    // (material 200), a child of product 10 (material 100, an item of the
    // invoice), and product 30 (material 300) of no composition.
    for (const char* sql : {
             "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (5, 50)",
             "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
             "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, DATA_ENTRADA) VALUES (77, 7, 5, 1234, '1', "
             "TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'))",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
             "CODIGO_MATERIAL) VALUES (1, 77, 100)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, ROMANEIO_COMPOSICAO, APURACAO_QUANTIDADE_EXPEDIDA) VALUES (10, 100, 0, 0)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, ROMANEIO_COMPOSICAO, APURACAO_QUANTIDADE_EXPEDIDA) VALUES (20, 200, 0, 1)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, ROMANEIO_COMPOSICAO, APURACAO_QUANTIDADE_EXPEDIDA) VALUES (30, 300, 0, 0)",
             "INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (10, 20, 2)",
             "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, "
             "NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE) VALUES (9, 7, 1234, '1', 50)",
             "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (1, 9, 20, 3, 4, 10.5)",
             "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (2, 9, 20, 3, 0, 2.25)",
             "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (3, 9, 30, 3, 1, 1)",
         })
      Exec(sql);
  }
  void TearDown() override {
    DefineEtapaMovimentoLogParaTeste({});
    TesteEstacao::TearDown();
  }
  /// The API "BrivantaWebhooks" at url with its resource "Reclassificacao" at path "reclass".
  void Configura(const std::string& url) {
    Exec("INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
         "VALUES (1, 'BrivantaWebhooks', :u, ' api ', :s)",
         {{"u", Variant(url + "/")}, {"s", Variant(std::string(kSenhaApi))}});
    Exec("INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
         "NOME_RECURSO, STORED_PROCEDURE) VALUES (3, 1, 'Reclassificacao', 'reclass')");
  }
  std::string Post(const std::string& id = "77", const std::string& op = "I") {
    return TReclassificacao().Post_Reclassificacao(id, op, "NF", "N");
  }
  /// The log as "situacao|resolve|id_resolve" rows, by key.
  std::string Log() {
    return Coluna("SELECT SITUACAO || '|' || RESOLVE_INTEGRACAO || '|' || NVL(TO_CHAR(ID_RESOLVE_INTEGRACAO), '-') "
                  "FROM TALVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG");
  }
  std::string TodoLog() {
    return Coluna("SELECT IDENTIFICADOR || JSON_ENVIO || JSON_RETORNO || MENSAGEM_RETORNO "
                  "FROM TALVO_MAT.INTEGRACAO_LOG");
  }

  std::size_t NoDiario() { return platform::oracle::Journal(DiarioDoLog(session->Path())).Count(); }

  /// Runs the child workstation on this file until it reports ponto, then kills it with SIGKILL.
  ::testing::AssertionResult MataFilhoEm(const std::string& ponto) {
    int saida[2];
    if (::pipe(saida) != 0) return ::testing::AssertionFailure() << "pipe";
    const std::string arquivo = session->Path();
    const pid_t filho = ::fork();
    if (filho < 0) return ::testing::AssertionFailure() << "fork";
    if (filho == 0) {
      ::dup2(saida[1], STDOUT_FILENO);
      ::close(saida[0]);
      ::close(saida[1]);
      ::execl(LOG_FILHO, LOG_FILHO, arquivo.c_str(), ponto.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(saida[1]);
    std::string lido;
    pollfd espera{saida[0], POLLIN, 0};
    char buf[64];
    while (lido.find('\n') == std::string::npos && ::poll(&espera, 1, 30000) > 0) {
      const ssize_t n = ::read(saida[0], buf, sizeof buf);
      if (n <= 0) break;
      lido.append(buf, static_cast<std::size_t>(n));
    }
    ::close(saida[0]);
    ::kill(filho, SIGKILL);
    int status = 0;
    ::waitpid(filho, &status, 0);
    if (lido != ponto + "\n")
      return ::testing::AssertionFailure()
             << "the child said \"" << lido << "\" and ended with status "
             << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      return ::testing::AssertionFailure() << "the child was not killed";
    return ::testing::AssertionSuccess();
  }
};

Resposta ok() { return {200, R"({"status":"OK","message":"recebido"})"}; }

TEST_F(Webhook, PostaODocumentoParAParComAutenticacaoBasica) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  EXPECT_EQ(Post("77", "D"), "OK");
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const Pedido& p = pedidos[0];
  EXPECT_EQ(p.metodo, "POST");  // "delete" travels in the document
  EXPECT_EQ(p.caminho, "/reclass");
  EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(p.Cabecalho("Authorization"), "Basic YXBpOnNlZ3JlZG8tZGEtYXBp");  // "api:segredo-da-api"
  // Pair by pair: keys, order, encodings. Product 20 is grouped (4 and 0 read
  // as 1 each, the product counting shipped quantities); product 30 has no
  // parent among the invoice's items and is left out.
  EXPECT_EQ(p.corpo,
            R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":77,)"
            R"("dados":{"codigo_empresa":7,"data":"2024-03-05 14:07:09","documento":"NE77",)"
            R"("itens":[{"codigo_produto_origem":"100","codigo_almoxarifado_origem":3,)"
            R"("id_endereco_origem":" ","codigo_produto_destino":"200",)"
            R"("codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":5,)"
            R"("peso":12.75}]}})");
  EXPECT_EQ(Log(), "Integração Concluida|0|-");
  EXPECT_EQ(Coluna("SELECT IDENTIFICADOR || ':' || CHAVE FROM TALVO_MAT.INTEGRACAO_LOG"), "EXCLUSÃO:77");
  EXPECT_EQ(Coluna("SELECT ULTIMA_MENSAGEM FROM TALVO_MAT.INTEGRACAO_RECURSO"), "Integração OK");
}

TEST_F(Webhook, NadaASerEnviadoResponde_OK_SemRequisicao) {
  ServidorFalso servidor;
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* id;
  };
  const Caso casos[] = {
      {"recurso desabilitado (API sem URL)", "UPDATE TALVO_MAT.INTEGRACAO_API SET URL = NULL", "77"},
      {"chave que não é número", nullptr, "abc"},
      {"nota sem recepção", "UPDATE TALVO_VEN.RECEPCAO_PRODUTO SET SERIE = '2'", "77"},
  };
  Configura(servidor.Url());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("SAVEPOINT caso");
    if (c.preparo) Exec(c.preparo);
    EXPECT_EQ(Post(c.id), "OK");
    Exec("ROLLBACK TO SAVEPOINT caso");
  }
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(Log(), "");
}

TEST_F(Webhook, OrigemIgualAoDestinoNaoDeixaItemNenhum) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = 200");
  Exec("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (20, 99, 1)");  // 20, a parent, is its own origin
  EXPECT_EQ(Post(), "Não foi encontrado o item para a Reclassificacao informada: 77");
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// Every failure of the service: its text, nothing "OK", the log rows.
TEST_F(Webhook, FalhasDoServico) {
  struct Caso {
    const char* nome;
    ServidorFalso::Modo modo;
    Resposta resposta;
    const char* resultado;  ///< prefix of the result
    const char* log;
  };
  const Caso casos[] = {
      {"recusado", ServidorFalso::Modo::Recusa, {}, "POST http://127.0.0.1:",
       "Conexão Recusada (Servidor não está online)|1|-"},
      {"500", ServidorFalso::Modo::Erro500, {}, "Internal Server Error",
       "Integração Pendente (Servidor)|1|-"},
      {"403 vazio", ServidorFalso::Modo::Normal, {403, "  "},
       R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})",
       "Integração Pendente (Cliente)|1|-"},
      {"lixo", ServidorFalso::Modo::Lixo, {}, "POST http://127.0.0.1:", "Integração Pendente (Cliente)|1|-"},
      {"fora do padrão", ServidorFalso::Modo::Normal, {200, "aceito"},
       "Atenção Json fora do padrão esperado", "Integração Pendente (Cliente)|1|-"},
      {"status ERRO", ServidorFalso::Modo::Normal,
       {200, R"({"status":"ERRO","mensagem":"produto inexistente"})"}, "produto inexistente",
       "Integração Concluida|0|-;Integração Pendente (Cliente)|1|-"},
      {"sem status", ServidorFalso::Modo::Normal, {200, R"({"message":"status?"})"},
       R"({"message":"status?"})", "Integração Concluida|0|-"},
      {"não é objeto", ServidorFalso::Modo::Normal, {200, R"(["status","message"])"},
       "Resposta do WebHooks não é um objeto JSON",
       "Integração Concluida|0|-;Integração Pendente (Cliente)|1|-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_RECURSO");
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_API");
    ServidorFalso servidor(c.modo);
    const Resposta r = c.resposta;
    servidor.Responde = [r](const Pedido&) { return r; };
    Configura(servidor.Url());
    const std::string resultado = Post();
    EXPECT_EQ(resultado.rfind(c.resultado, 0), 0u) << resultado;
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(TodoLog().find(kSenhaApi), std::string::npos);
    EXPECT_EQ(resultado.find(kSenhaApi), std::string::npos);
  }
}

TEST_F(Webhook, TempoLimiteDoServico) {
  ServidorFalso servidor(ServidorFalso::Modo::Demora);
  Configura(servidor.Url());
  const std::string resultado = Post();
  EXPECT_NE(resultado.find("POST http://127.0.0.1:"), std::string::npos) << resultado;
  EXPECT_EQ(Log(), "Integração Pendente (Cliente)|1|-");
}

TEST_F(Webhook, SemApiOuSemEnderecoRespondeOErroSemLog) {
  TConexao conexao;
  int status = -1;
  EXPECT_EQ(conexao.RequestJson("Nenhuma", "I", "x", "1", "{}", status, "I", "N"),
            R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Log(), "");
}

TEST_F(Webhook, CredenciaisSoComTLSOuComOAjuste) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  const std::string resultado = Post();
  EXPECT_NE(resultado.find("sem TLS"), std::string::npos) << resultado;
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(resultado.find(kSenhaApi), std::string::npos);
}

TEST_F(Webhook, HttpsComCertificadoVerificado) {
  ServidorFalso servidor(ServidorFalso::Modo::Normal, true);
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  // Not trusted yet: the system's authorities do not know the test one.
  EXPECT_NE(Post(), "OK");
  platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
  EXPECT_EQ(Post(), "OK");
  platform::os::SetSettingForTest("CertificadosCA", std::nullopt);
}

// Two failures for one record and label, then a success: each resolves the
// one before. The first failure moves the resource's pointer, the second
// (which resolved the first) leaves it; the success moves it and says
// "Integração OK" although it resolved a failure.
TEST_F(Webhook, LogResolvePendencias) {
  ServidorFalso servidor;
  int chamada = 0;
  servidor.Responde = [&chamada](const Pedido&) {
    return ++chamada < 3 ? Resposta{500, "falhou"} : ok();
  };
  Configura(servidor.Url());
  auto recurso = [&] {
    return Coluna("SELECT NVL(ULTIMA_MENSAGEM, '-') || '|' || NVL(TO_CHAR(PONTEIRO_INTEGRACAO, 'YYYY'), '-') "
                  "FROM TALVO_MAT.INTEGRACAO_RECURSO");
  };
  EXPECT_EQ(Post(), "falhou");
  EXPECT_EQ(recurso().substr(0, recurso().find('|')), "Integração com pendências");
  Exec("UPDATE TALVO_MAT.INTEGRACAO_RECURSO SET ULTIMA_MENSAGEM = 'marca', PONTEIRO_INTEGRACAO = NULL");
  EXPECT_EQ(Post(), "falhou");
  EXPECT_EQ(recurso(), "marca|-");
  EXPECT_EQ(Post(), "OK");
  EXPECT_EQ(Log(), "Integração Pendente (Servidor)|0|2;Integração Pendente (Servidor)|0|3;Integração Concluida|0|-");
  EXPECT_EQ(recurso().substr(0, recurso().find('|')), "Integração OK");
  EXPECT_EQ(recurso().find("|-"), std::string::npos) << "the success moves the pointer";
}

// A failed call whose row waited in the journal (its save open) while a later
// call for the same record reached the table first, as another workstation's
// would: the waiting row is written resolved by the later one, which keeps
// the resource's pointer.
TEST_F(Webhook, LogQueChegaDepoisDeUmaChamadaPosterior) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{500, "falhou"}; };
  Configura(servidor.Url());
  {
    platform::db::TransactionGuard tx(database);
    EXPECT_EQ(Post(), "falhou");
  }
  EXPECT_EQ(Log(), "");
  Exec("INSERT INTO TALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, IDENTIFICADOR, "
       "CHAVE, SITUACAO, RESOLVE_INTEGRACAO) VALUES (1000, 3, 'INCLUSÃO', '77', 'Integração Concluida', 0)");
  Exec("UPDATE TALVO_MAT.INTEGRACAO_RECURSO SET ULTIMA_MENSAGEM = 'marca'");
  EXPECT_EQ(GravaLogsPendentes(), 0u);
  EXPECT_EQ(Log(), "Integração Pendente (Servidor)|0|1000;Integração Concluida|0|-");
  EXPECT_EQ(Coluna("SELECT ULTIMA_MENSAGEM || NVL(TO_CHAR(PONTEIRO_INTEGRACAO), '-') FROM TALVO_MAT.INTEGRACAO_RECURSO"),
            "marca-");
}

// The log survives the caller's rollback, and the caller's open transaction
// neither waits on it nor loses it: it is written once the transaction ends.
TEST_F(Webhook, LogSobreviveAoRollbackSemBloquearASalva) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{200, R"({"status":"ERRO","message":"não"})"}; };
  Configura(servidor.Url());
  std::string envia = "S";
  {
    LogAposTransacao log;
    platform::db::TransactionGuard tx(database);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SERIE = SERIE");  // the save holds the write lock
    try {
      EnviaReclassificacaoWebHooks(false, 77, "I", envia, [](double) { return true; });
      FAIL() << "a refused report must fail the save";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "Erro ao comunicar com o WebHooks não");
    }
    EXPECT_EQ(envia, "S");
  }
  EXPECT_EQ(Log(), "Integração Concluida|0|-;Integração Pendente (Cliente)|1|-");
}

// A workstation killed (SIGKILL) at each point of a save after the service
// answered: the call is in the journal, and then in the log once, whether
// the save was undone or kept.
TEST_F(Webhook, LogDeUmaSalvaMortaNoMeio) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  struct Caso {
    const char* ponto;
    const char* especie;  ///< "NFE" when the save was kept
  };
  const Caso casos[] = {
      // inside the save: its writes are undone, its call stays logged
      {"respondida", "-"},
      {"antesDoCommit", "-"},
      // after the save, before and inside the log's move
      {"depoisDoCommit", "NFE"},
      {"movendo", "NFE"},
      {"movida", "NFE"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ponto);
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = NULL");
    const std::size_t pedidos = servidor.Pedidos().size();
    ASSERT_TRUE(MataFilhoEm(c.ponto));
    EXPECT_EQ(servidor.Pedidos().size(), pedidos + 1);
    EXPECT_EQ(Coluna("SELECT NVL(ESPECIE, '-') FROM TALVO_MAT.NOTA_ENTRADA"), c.especie);
    EXPECT_EQ(NoDiario(), 1u);
    EXPECT_EQ(GravaLogsPendentes(), 0u);  // the next workstation's save or call moves it
    EXPECT_EQ(Log(), "Integração Concluida|0|-");
    EXPECT_EQ(Coluna("SELECT IDENTIFICADOR || ':' || CHAVE FROM TALVO_MAT.INTEGRACAO_LOG"), "INCLUSÃO:77");
  }
}

// Two sessions on one file. Another session's save is open while this one's
// call ends: the call's row is in the journal before that save ends, and in
// the table once it has.
TEST_F(Webhook, LogNaoEsperaASalvaDeOutraSessao) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  const std::string arquivo = session->Path();
  std::promise<void> aberta;
  std::string falha;
  bool noDiario = false;
  std::thread outra([&] {
    try {
      auto s = platform::oracle::Session::Open(arquivo);
      Binds none;
      s->StartTransaction();
      s->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFE'", none);
      aberta.set_value();
      platform::oracle::Journal diario(DiarioDoLog(arquivo));
      for (int i = 0; i < 1000 && !noDiario; ++i) {
        noDiario = diario.Count() == 1;
        if (!noDiario) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      s->Commit();
    } catch (const std::exception& e) {
      falha = e.what();
    }
  });
  aberta.get_future().wait();
  EXPECT_EQ(Post(), "OK");
  outra.join();
  EXPECT_EQ(falha, "");
  EXPECT_TRUE(noDiario) << "the call's row waited on the other session's save";
  EXPECT_EQ(Log(), "Integração Concluida|0|-");
  EXPECT_EQ(NoDiario(), 0u);
  EXPECT_EQ(Coluna("SELECT ESPECIE FROM TALVO_MAT.NOTA_ENTRADA"), "NFE");
}

// The other way round: a save of another session begins while this one's
// row is being moved; it waits for the move's commit, then goes on.
TEST_F(Webhook, SalvaDeOutraSessaoEsperaOMovimentoDoLog) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  const std::string arquivo = session->Path();
  std::thread outra;
  std::string falha;
  std::atomic<bool> gravou{false};
  DefineEtapaMovimentoLogParaTeste([&](EtapaMovimentoLog etapa) {
    if (etapa != EtapaMovimentoLog::AntesDoCommit || outra.joinable()) return;
    std::promise<void> comecou;
    outra = std::thread([&] {
      try {
        auto s = platform::oracle::Session::Open(arquivo);
        Binds none;
        comecou.set_value();
        s->StartTransaction();
        s->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFE'", none);
        s->Commit();
        gravou = true;
      } catch (const std::exception& e) {
        falha = e.what();
      }
    });
    comecou.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(gravou) << "the move holds the file's writer lock";
  });
  EXPECT_EQ(Post(), "OK");
  ASSERT_TRUE(outra.joinable());
  outra.join();
  EXPECT_EQ(falha, "");
  EXPECT_TRUE(gravou);
  EXPECT_EQ(Log(), "Integração Concluida|0|-");
  EXPECT_EQ(NoDiario(), 0u);
  EXPECT_EQ(Coluna("SELECT ESPECIE FROM TALVO_MAT.NOTA_ENTRADA"), "NFE");
}

TEST_F(Webhook, EnviaSoNoSalvarDeNotaComItensCompostos) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  auto compostos = [](double) { return true; };
  struct Caso {
    const char* nome;
    bool exclusao;
    const char* tipo;
    const char* envia;
    bool temCompostos;
  };
  const Caso semEnvio[] = {
      {"exclusão", true, "I", "S", true},
      {"operação N", false, "N", "S", true},
      {"já enviado", false, "I", "N", true},
      {"sem itens compostos", false, "D", "S", false},
  };
  for (const Caso& c : semEnvio) {
    SCOPED_TRACE(c.nome);
    std::string envia = c.envia;
    EnviaReclassificacaoWebHooks(c.exclusao, 77, c.tipo, envia,
                                 [&c](double) { return c.temCompostos; });
    EXPECT_EQ(envia, c.envia);
  }
  EXPECT_TRUE(servidor.Pedidos().empty());
  std::string envia = "S";
  EnviaReclassificacaoWebHooks(false, 77, "I", envia, compostos);
  EXPECT_EQ(envia, "N");
  envia = "S";
  EnviaReclassificacaoWebHooks(false, 77, "D", envia, compostos);
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(pedidos[0].corpo)["operacao"], "insert");
  EXPECT_EQ(nlohmann::json::parse(pedidos[1].corpo)["operacao"], "delete");
}

TEST_F(Webhook, OperacoesDoConector) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{201, R"({"status":"OK","message":"x"})"}; };
  Configura(servidor.Url());
  TConexao c;
  int status = 0;
  EXPECT_EQ(c.RequestJson("brivantawebhooks", "U", "reclass", "5", "{}", status, "U", "S"),
            R"({"status":"OK","message":"x"})");
  EXPECT_EQ(status, 201);
  EXPECT_EQ(c.RequestJson("BRIVANTAWEBHOOKS", "D", "reclass", "5", "{}", status, "D", "N"), "OK");
  EXPECT_THROW(c.RequestJson("BrivantaWebhooks", "G", "reclass", "5", "{}", status, "G", "N"),
               platform::Exception);  // nothing sent: the empty reply fails the format check
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].metodo, "PUT");
  EXPECT_EQ(pedidos[1].metodo, "DELETE");
  EXPECT_EQ(pedidos[1].corpo, "{}");
  EXPECT_EQ(Coluna("SELECT IDENTIFICADOR FROM TALVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"),
            "ALTERAÇÃO;EXCLUSÃO;CONSULTA");
  EXPECT_TRUE(c.RecursoHabilitado("brivanta", "RECLASSIFICACAO"));
  EXPECT_EQ(c.RetornaNomeServico("Brivanta", "Outro"), "Outro");
  EXPECT_EQ(TConexao::RetornaHeadJson("Doc", "insert", "12"),
            R"({"documento":"Doc","operacao":"insert","id_integracao":12})");
}

}  // namespace

namespace {

// A file made before the log's sequence existed gets it; opening it again
// keeps the numbers going on.
TEST_F(Webhook, ReabrirOBancoMantemASequenciaDoLog) {
  Binds none;
  auto proximo = [&](platform::oracle::Session& s) {
    auto c = s.Query("SELECT TALVO_MAT.SQ_INTEGRACAO_LOG.NEXTVAL FROM DUAL", none);
    c->Next();
    return c->Value(0).AsInt64();
  };
  const std::int64_t primeiro = proximo(*session);
  auto outra = suite::CreateDatabase(session->Path());
  EXPECT_GT(proximo(*outra), primeiro);
}

}  // namespace

namespace {

// The other three kinds on one fixture each, distinct keys:
//   OP 40: table of operation C, order of product 41 (material 500, of an
//          EFD type), items 42, 43 and 41 (the last its own origin) with lots;
//   FAT 50: two orders, the later first in number, their items' stock entries
//          of product 41, boxes of products 42, 43 and 41;
//   EP 60: order of product 61, parent of 62 and 63, two boning weighings,
//          reclassifying exits of both children.
void DadosDosTipos(const std::function<void(const std::string&)>& exec) {
  for (const char* sql : {
           "INSERT INTO TALVO_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, DESCRICAO) VALUES (1, 'Mercadoria')",
           "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, ID_TIPO_ITEM_EFD) VALUES (500, 1)",
           "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL) VALUES (600)",
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (41, 410, 500)",
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (42, 420, 600)",
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (43, 430, 600)",
           // OP
           "INSERT INTO TALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) VALUES "
           "(40, 7, 'C', TO_DATE('01/04/2024 08:00:00', 'DD/MM/YYYY HH24:MI:SS'))",
           "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (1, 40, 410)",
           "INSERT INTO TALVO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (1, 40, 420)",
           "INSERT INTO TALVO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (2, 40, 430)",
           "INSERT INTO TALVO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (3, 40, 410)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (1, 40, 420, 5, 10)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (2, 40, 420, 5, 2.5)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (3, 40, 430, 6, 4)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (4, 40, 410, 5, 1)",
           // OP 44: its only item is the order's own product; OP 45 is not a reclassification
           "INSERT INTO TALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) VALUES (44, 7, 'C', SYSDATE)",
           "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (2, 44, 410)",
           "INSERT INTO TALVO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (4, 44, 410)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (5, 44, 410, 5, 1)",
           "INSERT INTO TALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) VALUES (45, 7, 'P', SYSDATE)",
           "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (3, 45, 410)",
           "INSERT INTO TALVO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (5, 45, 420)",
           "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (6, 45, 420, 5, 1)",
           // FAT
           "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
           "VALUES (501, 5010, 7, 50, TO_DATE('02/05/2024', 'DD/MM/YYYY'))",
           "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
           "VALUES (502, 5020, 8, 50, TO_DATE('01/05/2024', 'DD/MM/YYYY'))",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, OPERACAO) VALUES (900, 410, 'E')",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, OPERACAO) VALUES (901, 410, 'E')",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
           "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (501, 42, 5011, 5010, 900)",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
           "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (502, 42, 5021, 5020, 901)",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (1, 5011, 420, 3, 9)",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (2, 5011, 420, 4, 9)",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (3, 5021, 430, 5, 9)",
           "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (4, 5021, 410, 1, 9)",
           // EP
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (61, 610, 6100, 3)",
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (62, 620, 6200)",
           "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (63, 630, 6300)",
           "INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE, CODIGO_ALMOXARIFADO) VALUES (61, 62, 1, 11)",
           "INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE, CODIGO_ALMOXARIFADO) VALUES (61, 63, 1, 11)",
           "INSERT INTO TALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO) VALUES "
           "(60, 7, TO_DATE('01/06/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'))",
           "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (6, 60, 610)",
           "INSERT INTO TALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) VALUES (1, 6, 20)",
           "INSERT INTO TALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) VALUES (2, 6, 5)",
           "INSERT INTO TALVO_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, CLASSIFICACAO) VALUES (1, 'R')",
           "INSERT INTO TALVO_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, CLASSIFICACAO) VALUES (2, 'N')",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
           "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO) VALUES (910, 620, 60, 'S', 1, 1, 1)",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
           "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO) VALUES (911, 630, 60, 'S', 2, 2, 1)",
           // left out: not a reclassification, an entry, no second quantity
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
           "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO) VALUES (912, 620, 60, 'S', 1, 1, 2)",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
           "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO) VALUES (913, 620, 60, 'E', 1, 1, 1)",
           "INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
           "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO) VALUES (914, 630, 60, 'S', 1, 0, 1)",
       })
    exec(sql);
}

std::string Item(const char* origem, int almoxarifado, const char* destino, const char* quantidade,
                 const char* peso) {
  const std::string a = std::to_string(almoxarifado);
  return std::string(R"({"codigo_produto_origem":")") + origem + R"(","codigo_almoxarifado_origem":)" + a +
         R"(,"id_endereco_origem":" ","codigo_produto_destino":")" + destino +
         R"(","codigo_almoxarifado_destino":)" + a + R"(,"id_endereco_destino":" ","quantidade":)" +
         quantidade + R"(,"peso":)" + peso + "}";
}

TEST_F(Webhook, CadaTipoParAPar) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return ok(); };
  Configura(servidor.Url());
  DadosDosTipos([this](const std::string& sql) { Exec(sql); });
  struct Caso {
    const char* tipo;
    const char* id;
    std::string dados;  ///< the "dados" object
  };
  const Caso casos[] = {
      // one row per origin, destination and lot warehouse; 41 to 41 left out
      {"OP", "40",
       R"({"codigo_empresa":7,"data":"2024-04-01 08:00:00","documento":"OP40","itens":[)" +
           Item("41", 5, "42", "2", "12.5") + "," + Item("41", 6, "43", "1", "4") + "]}"},
      // the earliest of the manifest's orders heads the document
      {"FAT", "50",
       R"({"codigo_empresa":8,"data":"2024-05-01 00:00:00","documento":"ROM50","itens":[)" +
           Item("42", 9, "41", "2", "7") + "," + Item("43", 9, "41", "1", "5") + "]}"},
      // each child material into the parent product, counted over the weighings
      {"EP", "60",
       R"({"codigo_empresa":7,"data":"2024-06-01 10:00:00","documento":"EP60","itens":[)" +
           Item("6200", 3, "61", "2", "25") + "," + Item("6300", 3, "61", "2", "25") + "]}"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(TReclassificacao().Post_Reclassificacao(c.id, "U", c.tipo, "N"), "OK");
    const Pedido p = servidor.Pedidos().back();
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.corpo, std::string(R"({"documento":"Reclassificacao","operacao":"update","id_integracao":)") +
                           c.id + R"(,"dados":)" + c.dados + "}");
  }
  EXPECT_EQ(servidor.Pedidos().size(), 3u);
  EXPECT_EQ(Coluna("SELECT IDENTIFICADOR || ':' || CHAVE FROM TALVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"),
            "ALTERAÇÃO:40;ALTERAÇÃO:50;ALTERAÇÃO:60");
}

// What a kind does not report: no header (nothing sent, "OK"), or a header
// whose items are all their own origin (its message, nothing sent).
TEST_F(Webhook, TiposSemOQueReportar) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  DadosDosTipos([this](const std::string& sql) { Exec(sql); });
  struct Caso {
    const char* nome;
    const char* tipo;
    const char* id;
    const char* resultado;
  };
  const Caso casos[] = {
      {"not a reclassification table", "OP", "45", "OK"},
      {"a table's key as another kind", "FAT", "40", "OK"},
      {"an invoice's key as a manifest", "FAT", "77", "OK"},
      {"no boning of the table", "EP", "40", "OK"},
      {"an unknown kind", "XX", "40", "OK"},
      {"items only their own origin", "OP", "44", "Não foi encontrado o item para a Reclassificacao informada: 44"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(TReclassificacao().Post_Reclassificacao(c.id, "I", c.tipo, "N"), c.resultado);
  }
  // A manifest whose entries' product has no EFD type has nothing to report.
  Exec("UPDATE TALVO_MAT.MATERIAL SET ID_TIPO_ITEM_EFD = NULL");
  EXPECT_EQ(TReclassificacao().Post_Reclassificacao("50", "D", "FAT", "N"), "OK");
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(Log(), "");
}

}  // namespace
