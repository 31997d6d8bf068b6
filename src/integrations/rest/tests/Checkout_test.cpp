// Checkout_test.cpp - the checkout connector and the card-payment client
// against a fake service on 127.0.0.1, on a suite database file (the
// connector writes on a connection of its own).
//
// The fixture: API 9 "Cielo" with a valid token and its nine resources;
// charge species 31 (the checkout) and 32 (another integration); order 8001
// (number 801) of species 31 with three items, its link lnk-1 and the
// service's order number ord-1, a pre-authorisation of R$ 150,00 valid until
// 20/06/2024 and a receivable of R$ 150,00. The clock stands at 10/06/2024
// 09:00:00.
#include "integrations/rest/BrivantaCheckout_API_Conn.h"
#include "integrations/rest/Cielo_API_Checkout.h"
#include "integrations/rest/Webhooks_API_Conn.h"

#include "core/forms/ContratosFaturamento.h"
#include "integrations/rest/tests/TesteEstacao.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/tests/Fuso.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;
using platform::oracle::Binds;
using namespace integrations;

constexpr const char* kSenha = "senha-do-cliente";
using Operacao = std::string (TCieloCheckout::*)(std::string_view, std::string&);

/// One item's text in the order's description: 20 characters, the weight,
/// the value (its field 21 wide, the currency against the digits).
std::string ItemDescricao(const std::string& nome20, const char* peso, const char* valor) {
  const std::string v = std::string("R$") + valor;
  return nome20 + " - " + std::string(10 - std::string(peso).size(), ' ') + peso + "(KG) - " +
         std::string(21 - v.size(), ' ') + v + "|";
}

class Checkout : public integrations::teste::TesteEstacao {
 protected:
  Checkout() : TesteEstacao("talvo-checkout-") {}
  void SetUp() override {
    TesteEstacao::SetUp();
    platform::SetClock([] { return platform::EncodeDate(2024, 6, 10) + platform::EncodeTime(9, 0, 0, 0); });
    for (const char* sql : {
             "INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, "
             "ID_INTEGRACAO_API, PERCENTUAL_PRE_AUTORIZACAO) VALUES (31, 'Cartão', 1, 9, 10)",
             "INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, "
             "ID_INTEGRACAO_API) VALUES (32, 'Outra', 2, 9)",
             "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, CODIGO_EMPRESA, "
             "DATA_ENTREGA) VALUES (801, 8001, 31, 1, TO_DATE('12/06/2024', 'DD/MM/YYYY'))",
             "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, ID_LINK, "
             "ORDER_NUMBER_LINK) VALUES (803, 8003, 32, 'x', 'y')",
             "INSERT INTO TALVO_VEN.EMBALAGEM (CODIGO_EMBALAGEM, DESCRICAO, EMBALAGEM) VALUES (1, 'Caixa', 'L')",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO) VALUES (71, 'FILE MIGNON BOVINO RESFRIADO')",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_PESO, CODIGO_EMBALAGEM) "
             "VALUES (72, 'COSTELA', 'KG', 1)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, PESO_LIQUIDO, CODIGO_UNIDADE_MEDIDA) "
             "VALUES (73, 'LINGUICA', 1.5, 'KG')",
             // by weight; shipped in units of a weighed packing; in units of the product's net weight
             "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, "
             "SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, EXPEDIDO, VALOR_UNITARIO) VALUES (801, 71, 'K', 2.5, 1, 8001, 0, 40)",
             "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, "
             "SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, EXPEDIDO, QUANTIDADE_PESO, VALOR_UNITARIO) "
             "VALUES (801, 72, 'U', 3, 2, 8001, 1, 4.2, 10)",
             "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, "
             "SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, EXPEDIDO, VALOR_UNITARIO) VALUES (801, 73, 'U', 2, 3, 8001, 0, 8)",
             "INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (1, 150)",
             "INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) "
             "VALUES (1, 8001)",
         })
      Exec(sql);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    platform::SetClock({});
    TesteEstacao::TearDown();
  }

  /// API 9 at url with a token valid until 2099, its resources under "api/links", "api/orders", "api/token".
  void Configura(const std::string& url) {
    Exec("INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN, VALIDADE_TOKEN) "
         "VALUES (9, 'Cielo', :u, ' cliente ', :s, 'tok-valido', TO_DATE('01/01/2099', 'DD/MM/YYYY'))",
         {{"u", Variant(url + "/")}, {"s", Variant(std::string(kSenha))}});
    int id = 0;
    for (const char* r : {"CriarLinkPagamento", "AtualizarLinkPagamento", "ExcluirLinkPagamento",
                          "ConsultarLinkPagamento", "ConsultarPagamentoIDLink", "ConsultarPagamentoCheckoutOrderNumber",
                          "CapturarTransacao", "CancelarTransacao", "Token"}) {
      const std::string nome(r);
      const char* caminho = nome == "Token" ? "api/token"
                            : nome.find("Link") != std::string::npos ? "api/links"
                                                                     : "api/orders";
      Exec("INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
           "STORED_PROCEDURE) VALUES (:id, 9, :n, :c)",
           {{"id", Variant(++id)}, {"n", Variant(nome)}, {"c", Variant(std::string(caminho))}});
    }
  }
  /// Order 8001 as the fixture has it, with its history and log emptied.
  void Reinicia() {
    Exec("DELETE FROM TALVO_VEN.HISTORICO_TRANSACAO_CARTAO");
    Exec("DELETE FROM TALVO.NOTIFICACAO");
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
    Exec("UPDATE TALVO_VEN.PEDIDO SET ID_LINK = 'lnk-1', URL_LINK = 'https://c.io/1', ORDER_NUMBER_LINK = 'ord-1', "
         "SITUACAO = 'E', CARTAO_SITUACAO = 'P', DATA_ALTERACAO = NULL, PERCENTUAL_PRE_AUTORIZACAO = NULL "
         "WHERE SEQUENCIAL_PEDIDO = 8001");
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR = 150");
    Exec("INSERT INTO TALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
         "OPERACAO, DATA, VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES (0, 8001, 'A', SYSDATE, "
         "TO_DATE('20/06/2024', 'DD/MM/YYYY'), 150, 1)");
  }
  std::string EstadoPedido() {
    return Coluna("SELECT NVL(SITUACAO, '-') || '|' || NVL(CARTAO_SITUACAO, '-') || '|' || NVL(ID_LINK, '-') || '|' || "
                  "NVL(URL_LINK, '-') || '|' || NVL(ORDER_NUMBER_LINK, '-') FROM TALVO_VEN.PEDIDO "
                  "WHERE SEQUENCIAL_PEDIDO = 8001");
  }
  /// The history rows the operation wrote.
  std::string Historico() {
    return Coluna(
        "SELECT OPERACAO || '|' || STATUS || '|' || NVL(TO_CHAR(VALOR, 'FM99990D00'), '-') || '|' || "
        "NVL(TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI'), '-') || '|' || "
        "NVL(TO_CHAR(DATA_EVENTO, 'DD/MM/YYYY HH24:MI'), '-') || '|' || NVL(BANDEIRA, '-') || '|' || "
        "NVL(CODIGO_AUTORIZACAO, '-') || '|' || NVL(LINK_PREAUTORIZACAO, '-') "
        "FROM TALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO > 0 "
        "ORDER BY ID_HISTORICO_TRANSACAO_CARTAO");
  }
  std::string Log() {
    return Coluna("SELECT IDENTIFICADOR || '|' || CHAVE || '|' || SITUACAO || '|' || RESOLVE_INTEGRACAO || '|' || "
                  "NVL(TO_CHAR(ID_RESOLVE_INTEGRACAO), '-') FROM TALVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG");
  }
  std::string TodoLog() {
    return Coluna("SELECT JSON_ENVIO || JSON_RETORNO || MENSAGEM_RETORNO FROM TALVO_MAT.INTEGRACAO_LOG");
  }
};

const std::string kDescricao = ItemDescricao("FILE MIGNON BOVINO R", "2,500", "100,00") +
                               ItemDescricao("COSTELA             ", "4,200", "42,00") +
                               ItemDescricao("LINGUICA            ", "3,000", "24,00");

std::string Produto(bool criacao, const char* preco) {
  return std::string(R"j({"Type":"Asset","name":"Pedido (801)","description":")j") + kDescricao + "\"," +
         (criacao ? R"("showDescription":"true",)" : "") + R"("price":")" + preco +
         R"(","weight":"9700","shipping":{"type":"Free"},"SoftDescriptor":"Pedido801"})";
}

// Each operation on the Part's cases: the request (method, path, amount,
// body), the result, the order and the history rows it wrote, its log row.
TEST_F(Checkout, CadaOperacao) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  struct Caso {
    const char* nome;
    Operacao operacao;
    const char* preparo;  ///< nullptr: the fixture as it is
    Resposta resposta;
    std::string resultado;
    const char* metodo;   ///< nullptr: nothing sent
    const char* caminho;
    const char* amount;   ///< the capture's amount parameter; "" none
    std::string corpo;
    const char* pedido;     ///< SITUACAO|CARTAO_SITUACAO|ID_LINK|URL_LINK|ORDER_NUMBER_LINK
    const char* historico;  ///< OPERACAO|STATUS|VALOR|VIGENCIA|DATA_EVENTO|BANDEIRA|CODIGO|LINK
    const char* log;        ///< IDENTIFICADOR|CHAVE|SITUACAO|RESOLVE|ID_RESOLVE
    bool sintetica = false;  ///< the expired link's reply in place of the service's
  };
  const std::string erro404 = RetornaJsonErro("Erro ao executar ");
  const Caso casos[] = {
      // payment links: recorded with their validity (the reply's, else 15 days)
      {"create", &TCieloCheckout::CriarLinkPagamento, nullptr,
       {201, R"({"id":"lnk-9","shortUrl":"https://c.io/9","price":16060,"expirationDate":"2024-07-01T12:00:00Z"})"},
       "OK", "POST", "/api/links", "", Produto(true, "16060"), "E|P|lnk-9|https://c.io/9|ord-1",
       "A|1|160,60|01/07/2024 12:00|10/06/2024 09:00|-|-|https://c.io/9", "INCLUSÃO|8001|Integração Concluida|0|-"},
      {"update", &TCieloCheckout::AtualizarLinkPagamento, nullptr,
       {200, R"({"id":"lnk-1","shortUrl":"https://c.io/1b","price":"14600"})"}, "OK", "PUT", "/api/links/lnk-1", "",
       Produto(false, "14600"), "E|P|lnk-1|https://c.io/1b|ord-1",
       "A|1|146,00|25/06/2024 09:00|10/06/2024 09:00|-|-|https://c.io/1b", "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      {"delete", &TCieloCheckout::ExcluirLinkPagamento, nullptr, {204, ""}, "OK", "DELETE", "/api/links/lnk-1", "",
       "{}", "E|C|-|-|ord-1", "C|5|-|-|10/06/2024 09:00|-|-|-", "EXCLUSÃO|8001|Integração Concluida|0|-"},
      {"read link", &TCieloCheckout::ConsultarLinkPagamento, nullptr,
       {200, R"({"id":"lnk-1","shortUrl":"https://c.io/1","price":15000})"}, "OK", "GET", "/api/links/lnk-1", "",
       "{}", "E|P|lnk-1|https://c.io/1|ord-1", "A|1|150,00|25/06/2024 09:00|10/06/2024 09:00|-|-|https://c.io/1",
       "CONSULTA|8001|Integração Concluida|0|-"},
      {"read link, empty reply", &TCieloCheckout::ConsultarLinkPagamento, nullptr, {200, ""},
       "Retorno da API vazio. Por favor verifique.", "GET", "/api/links/lnk-1", "", "{}",
       "E|P|lnk-1|https://c.io/1|ord-1", "", "CONSULTA|8001|Integração Concluida|0|-"},
      // payments by link
      {"paid by link", &TCieloCheckout::ConsultarPagamentoIDLink, nullptr,
       {200, R"({"orders":[{"orderNumber":"ord-2","payment":{"createdDate":"2024-06-10T08:30:00.000Z",)"
             R"("status":"Paid","price":15000}}]})"},
       "OK", "GET", "/api/links/lnk-1/payments", "", "{}", "A|A|lnk-1|https://c.io/1|ord-2",
       "P|2|150,00|25/06/2024 09:00|10/06/2024 08:30|-|-|-", "CONSULTA|8001|Integração Concluida|0|-"},
      {"no payment yet", &TCieloCheckout::ConsultarPagamentoIDLink, nullptr, {200, R"({"orders":[]})"}, "OK", "GET",
       "/api/links/lnk-1/payments", "", "{}", "E|P|lnk-1|https://c.io/1|ord-1", "",
       "CONSULTA|8001|Integração Concluida|0|-"},
      {"expired link's 404", &TCieloCheckout::ConsultarPagamentoIDLink,
       "UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = TO_DATE('01/06/2024', 'DD/MM/YYYY')",
       {404, ""}, "OK", "GET", "/api/links/lnk-1/payments", "", "{}", "C|C|lnk-1|https://c.io/1|ord-1",
       "C|4|0,00|25/06/2024 09:00|10/06/2024 09:00|-|-|-", "CONSULTA|8001|Integração Pendente (Cliente)|1|-", true},
      {"404 of a valid authorisation", &TCieloCheckout::ConsultarPagamentoIDLink, nullptr, {404, ""}, erro404, "GET",
       "/api/links/lnk-1/payments", "", "{}", "E|P|lnk-1|https://c.io/1|ord-1", "",
       "CONSULTA|8001|Integração Pendente (Cliente)|1|-"},
      // payments by order number: status by text in any case, validity finishedDate + 15 days
      {"authorized", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber, nullptr,
       {200, R"({"cart":{"items":[{"unitPrice":14990}]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"aUtHoRiZeD","authorizationCode":"123456",)"
             R"("brand":"Visa"}})"},
       "OK", "GET", "/api/orders/ord-1", "", "{}", "E|A|lnk-1|https://c.io/1|ord-1",
       "F|7|149,90|24/06/2024 22:16|09/06/2024 22:15|Visa|123456|-", "CONSULTA|8001|Integração Concluida|0|-"},
      {"denied", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber, nullptr,
       {200, R"({"cart":{"items":[{}]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"DENIED"}})"},
       "OK", "GET", "/api/orders/ord-1", "", "{}", "E|R|lnk-1|https://c.io/1|ord-1",
       "C|3|0,00|24/06/2024 22:16|09/06/2024 22:15|-|-|-", "CONSULTA|8001|Integração Concluida|0|-"},
      {"null card state", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber,
       "UPDATE TALVO_VEN.PEDIDO SET CARTAO_SITUACAO = NULL",
       {200, R"({"cart":{"items":[{"unitPrice":"15000"}]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"pago"}})"},
       "OK", "GET", "/api/orders/ord-1", "", "{}", "E|A|lnk-1|https://c.io/1|ord-1",
       "F|2|150,00|24/06/2024 22:16|09/06/2024 22:15|-|-|-", "CONSULTA|8001|Integração Concluida|0|-"},
      {"pending records nothing", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber, nullptr,
       {200, R"({"cart":{"items":[]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"Pending"}})"},
       "OK", "GET", "/api/orders/ord-1", "", "{}", "E|P|lnk-1|https://c.io/1|ord-1", "",
       "CONSULTA|8001|Integração Concluida|0|-"},
      {"recorded status without items", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber, nullptr,
       {200, R"({"cart":{"items":[]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"Paid"}})"},
       "Retorno da API sem o valor do pagamento (cart.items). Por favor verifique.", "GET", "/api/orders/ord-1", "",
       "{}", "E|P|lnk-1|https://c.io/1|ord-1", "", "CONSULTA|8001|Integração Concluida|0|-"},
      // capture: for the receivables' total when it is below the value sent
      {"capture, equal totals", &TCieloCheckout::CapturarTransacao, nullptr, {200, R"({"status":2})"}, "OK", "PUT",
       "/api/orders/ord-1/capture", "", "{}", "E|A|lnk-1|https://c.io/1|ord-1", "V|2|150,00|-|10/06/2024 09:00|-|-|-",
       "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      {"capture, lower total", &TCieloCheckout::CapturarTransacao, "UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR = 120",
       {200, R"({"status":"7"})"}, "OK", "PUT", "/api/orders/ord-1/capture", "12000", "{}",
       "E|A|lnk-1|https://c.io/1|ord-1", "V|7|120,00|-|10/06/2024 09:00|-|-|-",
       "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      {"capture above the value sent", &TCieloCheckout::CapturarTransacao,
       "UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR = 150.01", {200, R"({"status":2})"},
       "O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique.",
       nullptr, "", "", "", "E|P|lnk-1|https://c.io/1|ord-1", "", ""},
      {"capture refused", &TCieloCheckout::CapturarTransacao, nullptr, {200, R"({"status":3})"},
       "Erro ao capturar a transação: Transação não autorizada", "PUT", "/api/orders/ord-1/capture", "", "{}",
       "E|P|lnk-1|https://c.io/1|ord-1", "", "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      {"capture cancelled by the shop", &TCieloCheckout::CapturarTransacao, nullptr, {200, R"({"status":5})"},
       "Erro ao capturar a transação: Transação cancelada pelo logista", "PUT", "/api/orders/ord-1/capture", "", "{}",
       "E|P|lnk-1|https://c.io/1|ord-1", "", "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      // cancellation
      {"cancel", &TCieloCheckout::CancelarTransacao, nullptr, {200, R"({"status":5})"}, "OK", "PUT",
       "/api/orders/ord-1/void", "", "{}", "E|C|lnk-1|https://c.io/1|ord-1", "C|5|150,00|-|10/06/2024 09:00|-|-|-",
       "ALTERAÇÃO|8001|Integração Concluida|0|-"},
      {"cancel a cancelled order", &TCieloCheckout::CancelarTransacao,
       "UPDATE TALVO_VEN.PEDIDO SET CARTAO_SITUACAO = 'C'", {200, R"({"status":5})"},
       "A Transação já está cancelado no sistema Cielo, Verifique.", nullptr, "", "", "",
       "E|C|lnk-1|https://c.io/1|ord-1", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    if (c.preparo) Exec(c.preparo);
    const Resposta r = c.resposta;
    servidor.Responde = [r](const Pedido&) { return r; };
    const std::size_t antes = servidor.Pedidos().size();
    std::string retorno;
    EXPECT_EQ((TCieloCheckout().*c.operacao)("8001", retorno), c.resultado);
    const auto pedidos = servidor.Pedidos();
    if (c.metodo) {
      ASSERT_EQ(pedidos.size(), antes + 1);
      const Pedido& p = pedidos.back();
      EXPECT_EQ(p.metodo, c.metodo);
      EXPECT_EQ(p.caminho, c.caminho);
      EXPECT_EQ(p.parametros.count("amount") ? p.parametros.at("amount") : "", c.amount);
      EXPECT_EQ(p.corpo, c.corpo);
      EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json");
      EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer tok-valido");
      if (c.sintetica) {
        EXPECT_NE(retorno.find(R"("status":"EXPIRED")"), std::string::npos) << retorno;
      } else {
        EXPECT_EQ(retorno, r.corpo);
      }
    } else {
      EXPECT_EQ(pedidos.size(), antes) << "nothing may be sent";
    }
    EXPECT_EQ(EstadoPedido(), c.pedido);
    EXPECT_EQ(Historico(), c.historico);
    EXPECT_EQ(Log(), c.log);
  }
  // The link's notification is queued on creation only.
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO.NOTIFICACAO"), "0");
  Reinicia();
  servidor.Responde = [](const Pedido&) {
    return Resposta{201, R"({"id":"lnk-9","shortUrl":"https://c.io/9","price":1})"};
  };
  std::string retorno;
  EXPECT_EQ(TCieloCheckout().CriarLinkPagamento("8001", retorno), "OK");
  EXPECT_EQ(Coluna("SELECT TABELA || ':' || CHAVE || ':' || MENSAGEM || ':' || ENVIADO FROM TALVO.NOTIFICACAO"),
            "TALVO_VEN.PEDIDO:8001:https://c.io/9:0");
}

// The document manager's card checkout is this client: the consult records the authorisation the service
// read, the capture is sent, a refusal comes back as its text.
TEST_F(Checkout, CheckoutDoGerenciador) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  Reinicia();
  ASSERT_TRUE(core::CheckoutCartao().Disponivel());
  std::unique_ptr<core::TCheckoutCartao> checkout = core::CheckoutCartao()();
  ASSERT_TRUE(checkout);
  servidor.Responde = [](const Pedido& p) {
    if (p.metodo == "GET")
      return Resposta{200, R"({"cart":{"items":[{"unitPrice":15000}]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
                           R"("finishedDate":"2024-06-09T22:16:00Z","status":"Authorized"}})"};
    return Resposta{200, R"({"status":3})"};
  };
  std::string json;
  EXPECT_EQ(checkout->ConsultarPagamentoCheckoutOrderNumber("8001", json), "OK");
  EXPECT_NE(json.find("Authorized"), std::string::npos);
  EXPECT_EQ(Historico(), "F|7|150,00|24/06/2024 22:16|09/06/2024 22:15|-|-|-");
  EXPECT_EQ(checkout->CapturarTransacao("8001", json), "Erro ao capturar a transação: Transação não autorizada");
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].caminho, "/api/orders/ord-1");
  EXPECT_EQ(pedidos[1].metodo, "PUT");
  EXPECT_EQ(pedidos[1].caminho, "/api/orders/ord-1/capture");
}

// The order's checks, in order, each before anything is sent.
TEST_F(Checkout, VerificacoesDoPedido) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  Reinicia();
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* id;
    Operacao operacao;
    const char* resultado;
  };
  const Caso casos[] = {
      {"unknown order", nullptr, "9999", &TCieloCheckout::ConsultarLinkPagamento,
       "Pedido não foi encontrado, Verifique."},
      {"a key that is no number", nullptr, "abc", &TCieloCheckout::CapturarTransacao,
       "Pedido não foi encontrado, Verifique."},
      {"another species", nullptr, "8003", &TCieloCheckout::ConsultarLinkPagamento,
       "Espécie de Cobrança não configurada para Checkout Cielo, Verifique."},
      {"no link", "UPDATE TALVO_VEN.PEDIDO SET ID_LINK = '  ' WHERE SEQUENCIAL_PEDIDO = 8001", "8001",
       &TCieloCheckout::ConsultarPagamentoIDLink, "ID Link Checkout Cielo não localizado, Verifique."},
      {"no order number", "UPDATE TALVO_VEN.PEDIDO SET ORDER_NUMBER_LINK = NULL WHERE SEQUENCIAL_PEDIDO = 8001",
       "8001", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber,
       "Order Number Link não gerado para o pedido, Verifique."},
      // cancelled is checked before the amounts
      {"cancelled and above",
       "UPDATE TALVO_VEN.PEDIDO SET CARTAO_SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 8001;"
       "UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR = 999",
       "8001", &TCieloCheckout::CancelarTransacao, "A Transação já está cancelado no sistema Cielo, Verifique."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::stringstream preparo(c.preparo ? c.preparo : "");
    for (std::string sql; std::getline(preparo, sql, ';');) Exec(sql);
    std::string retorno = "antes";
    EXPECT_EQ((TCieloCheckout().*c.operacao)(c.id, retorno), c.resultado);
    EXPECT_EQ(retorno, "");
    Reinicia();
  }
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(Log(), "");
}

// Without the operation's resource nothing is sent: the deletion records
// nothing and says the resource is missing; the others find an empty reply.
TEST_F(Checkout, SemORecursoNadaEEnviadoNemGravado) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  Reinicia();
  Exec("DELETE FROM TALVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO <> 'Token'");
  std::string retorno;
  EXPECT_EQ(TCieloCheckout().ExcluirLinkPagamento("8001", retorno),
            "Recurso \"ExcluirLinkPagamento\" não configurado para a API de integração da Espécie de Cobrança, "
            "Verifique.");
  for (Operacao op : {&TCieloCheckout::CriarLinkPagamento, &TCieloCheckout::ConsultarPagamentoIDLink,
                      &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber, &TCieloCheckout::CapturarTransacao})
    EXPECT_EQ((TCieloCheckout().*op)("8001", retorno), "Retorno da API vazio. Por favor verifique.");
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(EstadoPedido(), "E|P|lnk-1|https://c.io/1|ord-1");
  EXPECT_EQ(Historico(), "");
  EXPECT_EQ(Log(), "");
}

// The order's description: 20 characters a product, the whole cut at 512
// and the commas after each "|" taken out.
TEST_F(Checkout, DescricaoCortadaEm512) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{201, R"({"id":"l","shortUrl":"u","price":1})"}; };
  Configura(servidor.Url());
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (802, 8002, 31)");
  for (int i = 1; i <= 10; ++i)
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, "
         "SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, VALOR_UNITARIO) VALUES (802, 71, 'K', 1, :s, 8002, 40)",
         {{"s", Variant(100 + i)}});
  std::string retorno;
  EXPECT_EQ(TCieloCheckout().CriarLinkPagamento("8002", retorno), "OK");
  const std::string item = ItemDescricao("FILE MIGNON BOVINO R", "1,000", "40,00");
  ASSERT_EQ(item.size(), 62u);
  std::string esperado;
  for (int i = 0; i < 8; ++i) esperado += item;
  esperado += item.substr(0, 8);  // 8 items and 8 commas fill 504 of the 512
  const auto corpo = nlohmann::json::parse(servidor.Pedidos().back().corpo);
  EXPECT_EQ(corpo["description"], esperado);
  EXPECT_EQ(corpo["price"], "44000");  // 400,00 and the species' 10 per cent
  EXPECT_EQ(corpo["weight"], "10000");
}

// The connector alone: the method of each letter with its body, the path
// parameter appended as it is, the labels of the log.
TEST_F(Checkout, ConectorMetodosECaminho) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido& p) { return Resposta{200, R"({"eco":")" + p.metodo + "\"}"}; };
  Configura(servidor.Url());
  struct Caso {
    const char* letra;
    const char* metodo;
    const char* rotulo;
  };
  const Caso casos[] = {
      {"I", "POST", "INCLUSÃO"}, {"G", "GET", "CONSULTA"}, {"U", "PUT", "ALTERAÇÃO"},
      {"D", "DELETE", "EXCLUSÃO"}, {"X", "PATCH", "PATCH"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.letra);
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
    TBrivantaCheckoutConn conexao;
    int status = 0;
    std::string retorno;
    EXPECT_EQ(conexao.RequestJson("9", c.letra, "api/links", "ConsultarLinkPagamento", "77", R"({"a":1})",
                                  "lnk-1/sub/caminho", status, retorno, c.letra, TAutenticacao::BASIC, false, true),
              "OK");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(retorno, std::string(R"({"eco":")") + c.metodo + "\"}");
    const Pedido p = servidor.Pedidos().back();
    EXPECT_EQ(p.metodo, c.metodo);
    EXPECT_EQ(p.caminho, "/api/links/lnk-1/sub/caminho");
    EXPECT_EQ(p.corpo, R"({"a":1})");
    EXPECT_EQ(p.Cabecalho("Authorization"), "Basic Y2xpZW50ZTpzZW5oYS1kby1jbGllbnRl");  // cliente:senha-do-cliente
    EXPECT_EQ(Log(), std::string(c.rotulo) + "|77|Integração Concluida|0|-");
    EXPECT_EQ(Coluna("SELECT JSON_ENVIO || '#' || JSON_RETORNO || '#' || MENSAGEM_RETORNO FROM TALVO_MAT.INTEGRACAO_LOG"),
              std::string(R"({"a":1}#)") + retorno + "#" + retorno);
  }
  // Earlier rows are never resolved, each call moves the resource's pointer.
  Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
  servidor.Responde = [](const Pedido&) { return Resposta{500, "x"}; };
  TBrivantaCheckoutConn conexao;
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    std::string retorno;
    conexao.RequestJson("9", "G", "api/links", "ConsultarLinkPagamento", "77", "{}", "", status, retorno, "G",
                        TAutenticacao::OAUTH2, false, true);
    Exec("UPDATE TALVO_MAT.INTEGRACAO_RECURSO SET ULTIMA_MENSAGEM = 'marca'");
  }
  EXPECT_EQ(Log(), "CONSULTA|77|Integração Pendente (Servidor)|1|-;CONSULTA|77|Integração Pendente (Servidor)|1|-");
  servidor.Responde = [](const Pedido&) { return Resposta{200, "{}"}; };
  int status = 0;
  std::string retorno;
  conexao.RequestJson("9", "G", "api/links", "ConsultarLinkPagamento", "77", "{}", "", status, retorno, "G",
                      TAutenticacao::OAUTH2, false, true);
  EXPECT_EQ(Log(), "CONSULTA|77|Integração Pendente (Servidor)|1|-;CONSULTA|77|Integração Pendente (Servidor)|1|-;"
                   "CONSULTA|77|Integração Concluida|0|-");
  EXPECT_EQ(Coluna("SELECT ULTIMA_MENSAGEM FROM TALVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = "
                   "'ConsultarLinkPagamento'"),
            "Integração OK");
  // A resource of another name, or none, goes out unlogged.
  const std::size_t antes = servidor.Pedidos().size();
  for (const char* recurso : {"Outro", ""})
    EXPECT_EQ(conexao.RequestJson("9", "I", "api/x", recurso, "77", "{}", "", status, retorno, "I",
                                  TAutenticacao::OAUTH2, false, true),
              "OK");
  EXPECT_EQ(servidor.Pedidos().size(), antes + 2);
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_LOG"), "3");
  // The resource's lookups by the API's key.
  EXPECT_TRUE(conexao.RecursoHabilitado("9", "CONSULTARLINKPAGAMENTO"));
  EXPECT_FALSE(conexao.RecursoHabilitado("8", "ConsultarLinkPagamento"));
  EXPECT_FALSE(conexao.RecursoHabilitado("nove", "ConsultarLinkPagamento"));
  EXPECT_EQ(conexao.RetornaNomeServico("9", "token"), "api/token");
  EXPECT_EQ(conexao.RetornaNomeServico("9", "Nenhum"), "Nenhum");
  EXPECT_THROW(conexao.RetornaNomeServico("nove", "Token"), platform::EConvertError);
}

// Every way the service fails: the result, the status, the reply kept, the log row.
TEST_F(Checkout, ConectorFalhasDoServico) {
  struct Caso {
    const char* nome;
    ServidorFalso::Modo modo;
    Resposta resposta;
    int status;            ///< AStatusCode afterwards (-1: untouched)
    const char* retorno;   ///< AJsonRetorno afterwards
    const char* situacao;  ///< of the log row
  };
  const Caso casos[] = {
      {"refused", ServidorFalso::Modo::Recusa, {}, -1, "", "ERRO DESCONHECIDO"},
      {"timeout", ServidorFalso::Modo::Demora, {}, -1, "", "ERRO DESCONHECIDO"},
      {"garbage", ServidorFalso::Modo::Lixo, {}, -1, "", "ERRO DESCONHECIDO"},
      {"500", ServidorFalso::Modo::Erro500, {}, 500, "Internal Server Error", "Integração Pendente (Servidor)"},
      {"empty 404", ServidorFalso::Modo::Normal, {404, ""}, 404, "", "Integração Pendente (Cliente)"},
      {"422 with a body", ServidorFalso::Modo::Normal, {422, R"({"message":"inválido"})"}, 422,
       R"({"message":"inválido"})", "ERRO DESCONHECIDO"},
      {"302 elsewhere", ServidorFalso::Modo::Normal,
       {302, "", {}, {{"Location", "http://localhost:1/roubo"}}}, 302, "", "Integração Pendente (Cliente)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_RECURSO");
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_API");
    Exec("DELETE FROM TALVO_MAT.INTEGRACAO_LOG");
    ServidorFalso servidor(c.modo);
    const Resposta r = c.resposta;
    servidor.Responde = [r](const Pedido&) { return r; };
    Configura(servidor.Url());
    TBrivantaCheckoutConn conexao;
    int status = -1;
    std::string retorno = "antes";
    const std::string resultado =
        conexao.RequestJson("9", "G", "api/orders", "ConsultarPagamentoCheckoutOrderNumber", "8001", "{}", "ord-1",
                            status, retorno, "G", TAutenticacao::OAUTH2, false, true);
    EXPECT_EQ(resultado, RetornaJsonErro(std::string("Erro ao executar ") + c.retorno));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(retorno, c.retorno);
    EXPECT_EQ(Log(), std::string("CONSULTA|8001|") + c.situacao + "|1|-");
    EXPECT_EQ(Coluna("SELECT JSON_RETORNO FROM TALVO_MAT.INTEGRACAO_LOG"), resultado);
    EXPECT_EQ(TodoLog().find("tok-valido"), std::string::npos);
  }
}

TEST_F(Checkout, ConectorSemEnderecoECredenciaisSemTLS) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  TBrivantaCheckoutConn conexao;
  int status = 0;
  std::string retorno;
  const std::string semUrl = RetornaJsonErro("URL API não informado.");
  EXPECT_EQ(conexao.RequestJson("5", "I", "api/links", "ConsultarLinkPagamento", "1", "{}", "", status, retorno,
                                "I", TAutenticacao::BASIC, false, true),
            semUrl);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(retorno, semUrl);
  EXPECT_EQ(Log(), "") << "no API 5, no resource of it";
  Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET URL = NULL");
  EXPECT_EQ(conexao.RequestJson("9", "I", "api/links", "ConsultarLinkPagamento", "1", "{}", "", status, retorno,
                                "I", TAutenticacao::BASIC, false, true),
            semUrl);
  EXPECT_EQ(Log(), "INCLUSÃO|1|Integração Pendente (Servidor)|1|-");
  // Over plain http the credentials are refused unless the setting allows them.
  Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET URL = :u", {{"u", Variant(servidor.Url())}});
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  for (TAutenticacao a : {TAutenticacao::BASIC, TAutenticacao::OAUTH2}) {
    const std::string r = conexao.RequestJson("9", "G", "api/links", "ConsultarLinkPagamento", "1", "{}", "",
                                              status, retorno, "G", a, false, true);
    EXPECT_NE(r.find("sem TLS"), std::string::npos) << r;
    EXPECT_EQ(r.find(kSenha), std::string::npos);
  }
  EXPECT_TRUE(servidor.Pedidos().empty());
  EXPECT_EQ(TodoLog().find(kSenha), std::string::npos);
}

TEST_F(Checkout, TLSComCertificadoVerificado) {
  ServidorFalso servidor(ServidorFalso::Modo::Normal, true);
  servidor.Responde = [](const Pedido& p) { return Resposta{200, R"({"status":)" + std::string(p.corpo == "{}" ? "2" : "0") + "}"}; };
  Configura(servidor.Url());
  Reinicia();
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  std::string retorno;
  // The system's authorities do not know the test one.
  EXPECT_EQ(TCieloCheckout().CapturarTransacao("8001", retorno), RetornaJsonErro("Erro ao executar "));
  platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
  EXPECT_EQ(TCieloCheckout().CapturarTransacao("8001", retorno), "OK");
  const auto pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Cabecalho("Authorization"), "Bearer tok-valido");
  EXPECT_EQ(pedidos[0].caminho, "/api/orders/ord-1/capture");
  EXPECT_EQ(EstadoPedido(), "E|A|lnk-1|https://c.io/1|ord-1");
}

// An expired token (in the past, now, or none) is refreshed once, with the
// user and password, before the request; a valid one is used as stored.
TEST_F(Checkout, Token) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido& p) {
    if (p.caminho == "/api/token")
      return Resposta{200, R"({"access_token":"tok-novo","token_type":"bearer","expires_in":3600})"};
    return Resposta{200, R"({"orders":[]})"};
  };
  Configura(servidor.Url());
  Reinicia();
  struct Caso {
    const char* nome;
    const char* validade;  ///< SQL for VALIDADE_TOKEN
    const char* bearer;
    const char* guardado;  ///< TOKEN|VALIDADE_TOKEN afterwards
  };
  const Caso casos[] = {
      {"expired", "TO_DATE('10/06/2024 08:59', 'DD/MM/YYYY HH24:MI')", "tok-novo", "tok-novo|10/06/2024 10:00:00"},
      {"expiring now", "TO_DATE('10/06/2024 09:00', 'DD/MM/YYYY HH24:MI')", "tok-novo", "tok-novo|10/06/2024 10:00:00"},
      {"no expiry", "NULL", "tok-novo", "tok-novo|10/06/2024 10:00:00"},
      {"valid", "TO_DATE('10/06/2024 09:01', 'DD/MM/YYYY HH24:MI')", "tok-valido", "tok-valido|10/06/2024 09:01:00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("UPDATE TALVO_MAT.INTEGRACAO_API SET TOKEN = 'tok-valido', VALIDADE_TOKEN = ") + c.validade);
    const std::size_t antes = servidor.Pedidos().size();
    std::string retorno;
    EXPECT_EQ(TCieloCheckout().ConsultarPagamentoIDLink("8001", retorno), "OK");
    const auto pedidos = servidor.Pedidos();
    const bool renova = std::string(c.bearer) == "tok-novo";
    ASSERT_EQ(pedidos.size(), antes + (renova ? 2 : 1));
    if (renova) {
      const Pedido& t = pedidos[antes];
      EXPECT_EQ(t.metodo, "POST");
      EXPECT_EQ(t.caminho, "/api/token");
      EXPECT_EQ(t.corpo, "{}");
      EXPECT_EQ(t.Cabecalho("Authorization"), "Basic Y2xpZW50ZTpzZW5oYS1kby1jbGllbnRl");
    }
    EXPECT_EQ(pedidos.back().caminho, "/api/links/lnk-1/payments");
    EXPECT_EQ(pedidos.back().Cabecalho("Authorization"), std::string("Bearer ") + c.bearer);
    EXPECT_EQ(Coluna("SELECT TOKEN || '|' || TO_CHAR(VALIDADE_TOKEN, 'DD/MM/YYYY HH24:MI:SS') "
                     "FROM TALVO_MAT.INTEGRACAO_API"),
              c.guardado);
  }
  // The token's request is not logged, and its token never is.
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_LOG"), "4");
  EXPECT_EQ(TodoLog().find("tok-novo"), std::string::npos);
}

TEST_F(Checkout, FalhaDoToken) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  Reinicia();
  struct Caso {
    const char* nome;
    Resposta token;
    const char* preparo;
  };
  const Caso casos[] = {
      {"500", {500, "erro"}, nullptr},
      {"no access_token", {200, R"({"token_type":"bearer","expires_in":60})"}, nullptr},
      {"expires_in not a number", {200, R"({"access_token":"t","token_type":"bearer","expires_in":"logo"})"}, nullptr},
      {"not json", {200, "token"}, nullptr},
      {"no Token resource", {200, R"({"access_token":"t","token_type":"bearer","expires_in":60})"},
       "DELETE FROM TALVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'Token'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET TOKEN = 'velho', VALIDADE_TOKEN = NULL");
    if (c.preparo) Exec(c.preparo);
    const Resposta t = c.token;
    servidor.Responde = [t](const Pedido&) { return t; };
    std::string retorno;
    EXPECT_EQ(TCieloCheckout().CapturarTransacao("8001", retorno), "Falha ao gerar novo token.");
    for (const Pedido& p : servidor.Pedidos()) EXPECT_EQ(p.caminho, "/api/token") << "the operation went out";
    EXPECT_EQ(Coluna("SELECT TOKEN || NVL(TO_CHAR(VALIDADE_TOKEN), '-') FROM TALVO_MAT.INTEGRACAO_API"), "velho-");
  }
  EXPECT_EQ(Historico(), "");
  EXPECT_EQ(Log(), "");
}

// Two workstations find the token expired at once: the second waits on the
// first's lock, reads the new expiry and uses the new token; one request.
TEST_F(Checkout, TokenRenovadoUmaVezPorDuasEstacoes) {
  ServidorFalso servidor;
  std::mutex m;
  std::condition_variable cv;
  int tokens = 0;
  std::thread segunda;
  std::string resultadoSegunda;
  servidor.Responde = [&](const Pedido& p) {
    if (p.caminho != "/api/token") return Resposta{200, R"({"orders":[]})"};
    std::unique_lock<std::mutex> g(m);
    if (++tokens == 1) {
      // While the first waits for its token, the second workstation starts.
      segunda = std::thread([&] {
        std::string retorno;
        resultadoSegunda = TCieloCheckout().ConsultarPagamentoIDLink("8001", retorno);
      });
      // A second token request would arrive meanwhile if nothing held it back.
      cv.wait_for(g, std::chrono::milliseconds(1500), [&] { return tokens > 1; });
    } else {
      cv.notify_all();
    }
    return Resposta{200, R"({"access_token":"tok-novo","token_type":"bearer","expires_in":3600})"};
  };
  Configura(servidor.Url());
  Reinicia();
  Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL");
  std::string retorno;
  EXPECT_EQ(TCieloCheckout().ConsultarPagamentoIDLink("8001", retorno), "OK");
  ASSERT_TRUE(segunda.joinable());
  segunda.join();
  EXPECT_EQ(resultadoSegunda, "OK");
  EXPECT_EQ(tokens, 1);
  int operacoes = 0;
  for (const Pedido& p : servidor.Pedidos())
    if (p.caminho != "/api/token") {
      ++operacoes;
      EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer tok-novo");
    }
  EXPECT_EQ(operacoes, 2);
}

// Every write of an operation failed in turn: a recorder's block, the token's
// update and the log's rows are each all or nothing; a log that fails is
// left out and the operation goes on.
TEST_F(Checkout, FalhaEmCadaEscrita) {
  ServidorFalso servidor;
  Configura(servidor.Url());
  struct Caso {
    const char* nome;
    Operacao operacao;
    Resposta resposta;
  };
  const Caso casos[] = {
      {"link", &TCieloCheckout::CriarLinkPagamento, {201, R"({"id":"lnk-9","shortUrl":"https://c.io/9","price":1})"}},
      {"link removed", &TCieloCheckout::ExcluirLinkPagamento, {204, ""}},
      {"payment by link", &TCieloCheckout::ConsultarPagamentoIDLink,
       {200, R"({"orders":[{"orderNumber":"ord-2","payment":{"createdDate":"2024-06-10T08:30:00Z","status":"Paid","price":1}}]})"}},
      {"payment by order number", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber,
       {200, R"({"cart":{"items":[{"unitPrice":1}]},"payment":{"createdDate":"2024-06-09T22:15:00Z",)"
             R"("finishedDate":"2024-06-09T22:16:00Z","status":"Paid"}})"}},
      {"capture", &TCieloCheckout::CapturarTransacao, {200, R"({"status":2})"}},
  };
  const std::string tokenReply = R"({"access_token":"tok-novo","token_type":"bearer","expires_in":3600})";
  for (const Caso& c : casos) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.nome) + ", write " + std::to_string(n));
      Reinicia();
      Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET TOKEN = 'velho', VALIDADE_TOKEN = NULL");
      const Resposta r = c.resposta;
      servidor.Responde = [r, tokenReply](const Pedido& p) {
        return p.caminho == "/api/token" ? Resposta{200, tokenReply} : r;
      };
      const std::string antes = EstadoPedido() + "#" + Historico();
      std::string retorno;
      platform::db::FailNthWrite(n);
      const std::string resultado = (TCieloCheckout().*c.operacao)("8001", retorno);
      const bool falhou = platform::db::WritesSeen() >= n;
      platform::db::FailNthWrite(0);
      const std::string token = Coluna("SELECT TOKEN FROM TALVO_MAT.INTEGRACAO_API");
      const std::string log = Coluna("SELECT COUNT(*) || '|' || COUNT(JSON_ENVIO) FROM TALVO_MAT.INTEGRACAO_LOG");
      EXPECT_TRUE(log == "0|0" || log == "1|1") << "a log row without its texts: " << log;
      if (!falhou) {
        EXPECT_EQ(resultado, "OK");
        EXPECT_EQ(log, "1|1");
        break;
      }
      if (resultado == "OK") {
        // the log's transaction failed: left out, the reply recorded
        EXPECT_EQ(log, "0|0");
        EXPECT_NE(EstadoPedido() + "#" + Historico(), antes);
      } else {
        EXPECT_TRUE(resultado == "Simulated write failure" || resultado == "Falha ao gerar novo token.")
            << resultado;
        EXPECT_EQ(EstadoPedido() + "#" + Historico(), antes) << "a recorder's block left half done";
        if (resultado == "Falha ao gerar novo token.") {
          EXPECT_EQ(token, "velho");
        }
      }
      ASSERT_LT(n, 20) << "writes never end";
    }
  }
}

// The synthetic reply of an expired link carries universal time, and the
// recorder stores that time as the event's.
TEST_F(Checkout, LinkExpiradoEmHoraUniversal) {
  platform::teste::Fuso fuso("America/Sao_Paulo");
  EXPECT_EQ(TBrivantaCheckoutConn::RetornaJsonLinkExpirado(),
            R"({"$id":"1","productId":"","createdDate":"2024-06-10T12:00:00.000Z","orders":[{"$id":"2",)"
            R"("orderNumber":"","createdDate":"2024-06-10T12:00:00.000Z","payment":{"$id":"3","price":"0",)"
            R"("numberOfPayments":"1","createdDate":"2024-06-10T12:00:00.000Z","status":"EXPIRED"}}]})");
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{404, ""}; };
  Configura(servidor.Url());
  Reinicia();
  Exec("UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = NULL");
  Exec("UPDATE TALVO_VEN.PEDIDO SET DATA_ENTREGA = TO_DATE('01/06/2024', 'DD/MM/YYYY')");
  std::string retorno;
  EXPECT_EQ(TCieloCheckout().ConsultarPagamentoIDLink("8001", retorno), "OK");
  EXPECT_EQ(Historico(), "C|4|0,00|25/06/2024 09:00|10/06/2024 12:00|-|-|-");
}

TEST_F(Checkout, AutorizacaoVigente) {
  Reinicia();
  struct Caso {
    const char* nome;
    const char* preparo;
    bool vigente;
  };
  const Caso casos[] = {
      {"valid until the 20th", nullptr, true},
      {"expired on the 1st", "UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = "
                             "TO_DATE('01/06/2024', 'DD/MM/YYYY')", false},
      {"until now", "UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = "
                    "TO_DATE('10/06/2024 09:00', 'DD/MM/YYYY HH24:MI')", true},
      {"no validity: the delivery date", "UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = NULL",
       true},
      {"no authorisation row", "UPDATE TALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET OPERACAO = 'V'", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    if (c.preparo) Exec(c.preparo);
    EXPECT_EQ(TCieloCheckout().AutorizacaoVigente("8001"), c.vigente);
  }
  EXPECT_FALSE(TCieloCheckout().AutorizacaoVigente("9999"));
}

TEST(CieloCheckout, StatusPorTexto) {
  struct Caso {
    const char* texto;
    int numero;
  };
  const Caso casos[] = {
      {"PENDENTE", 1}, {"pending", 1}, {"Pago", 2}, {"PAID", 2}, {"negado", 3}, {"Denied", 3},
      {"EXPIRADO", 4}, {"expired", 4}, {"CANCELADO", 5}, {"canceled", 5}, {"Anulado", 5}, {"VOIDED", 5},
      {"NÃO FINALIZADO", 6}, {"Not Finished", 6}, {"autorizado", 7}, {"AUTHORIZED", 7}, {"ChargeBack", 8},
      // anything else, and non-ASCII letters compared as they are
      {"", 0}, {"PAGO ", 0}, {"não finalizado", 0}, {"7", 0},
  };
  for (const Caso& c : casos) EXPECT_EQ(TCieloCheckout::RetornaStatusPagamento(c.texto), c.numero) << c.texto;
}

TEST(CieloCheckout, CampoDoJson) {
  const std::string json =
      R"({"a":{"b":[{"Status":"primeiro"},{"status":"segundo"}],"nome":"ação"},"status":"fora","n":12,)"
      R"("vazio":null})";
  struct Caso {
    const char* campo;
    const char* valor;
  };
  const Caso casos[] = {
      {"status", "primeiro"},  // depth first, the array's first element
      {" NOME ", "a??o"},      // read as ASCII
      {"n", "12"}, {"vazio", ""}, {"nada", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(TCieloCheckout::getCamposJsonString(json, c.campo), c.valor) << c.campo;
  EXPECT_EQ(TCieloCheckout::getCamposJsonString("[1]", "a"), "");
  EXPECT_EQ(TCieloCheckout::getCamposJsonString("não é json", "a"), "");
}

}  // namespace
