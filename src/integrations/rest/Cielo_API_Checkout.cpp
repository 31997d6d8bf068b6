// Cielo_API_Checkout.cpp - TCieloCheckout: the eight operations, the token
// refresh and the recorders of the replies.
//
// An operation (opera), step by step:
//   1. a connector of its own (its connection opens with the first query);
//   2. creating a link: the order's pre-authorisation share brought up to date;
//   3. the order (TPedido) with its charge species, which must be the checkout's;
//   4. the operation's checks, in the table's order;
//   5. with the API's resource: the token refreshed when expired, the request;
//      without it nothing is sent;
//   6. on "OK", the operation's recorder on the reply.
//
//   operation                              resource, letter  path after the service   recorder
//   CriarLinkPagamento                     "I" POST          -                         link "I"
//   AtualizarLinkPagamento                 "U" PUT           /ID_LINK                  link "U"
//   ExcluirLinkPagamento                   "D" DELETE        /ID_LINK                  link "D"
//   ConsultarLinkPagamento                 "G" GET           /ID_LINK                  link "G"
//   ConsultarPagamentoIDLink               "G" GET           /ID_LINK/payments         payment by link
//   ConsultarPagamentoCheckoutOrderNumber  "G" GET           /ORDER_NUMBER_LINK        payment by order number
//   CapturarTransacao                      "U" PUT           /ORDER_NUMBER_LINK/capture[?amount=]  capture
//   CancelarTransacao                      "U" PUT           /ORDER_NUMBER_LINK/void[?amount=]     cancellation
//
// Each operation's resource is named as the operation. The ids the service
// gave (ID_LINK, ORDER_NUMBER_LINK) go into the path percent-encoded, so a
// stored value cannot reach another path. The amounts of TPedido are texts of
// digits: cents, and thousandths for the weight.
//
// The token (AtualizaToken) is refreshed under the API row's lock: the expiry
// is read again once the lock is held, and a token another workstation stored
// meanwhile is used as it is. The token request has a connector of its own,
// opened before the lock is taken (its opening runs a block that would wait
// on it), and is not logged.
//
// Card states: P link sent, A authorised or captured, R refused, C cancelled.
// History operations: A link or pre-authorisation, F authorised, V captured,
// C cancelled or refused.
//
// The client is the document manager's card checkout (core::CheckoutCartao):
// one client a run, its consult and capture as they stand.
#include "integrations/rest/Cielo_API_Checkout.h"

#include "core/forms/ContratosFaturamento.h"
#include "integrations/rest/BrivantaCheckout_API_Conn.h"
#include "platform/DateUtils.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace integrations {

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::db::TQuery;
using Json = nlohmann::ordered_json;
using checkout::Executa;
using checkout::Primeiro;

// Raised by objeto. It is also what most operations answer when their resource is not enabled:
// nothing was sent, AJsonRetorno is still empty, and the recorder refuses it.
constexpr const char* kVazio = "Retorno da API vazio. Por favor verifique.";
// In hours, while dates count in days, so it is divided by 24 wherever it is added: 360 / 24 = 15
// days.
constexpr double kHorasValidade = 360;

// A new value needs an entry in definicao, its checks in opera, a case in the switch that builds
// the path and one in the switch that picks the recorder.
enum class Operacao {
  CriarLink,
  AtualizarLink,
  ExcluirLink,
  ConsultarLink,
  PagamentoIDLink,
  PagamentoOrderNumber,
  Capturar,
  Cancelar
};

// The letter is used twice by opera: RequestJson takes it as the HTTP method and as the label of
// the log row.
struct DefOperacao {
  const char* recurso;
  const char* letra;
};

DefOperacao definicao(Operacao op) {
  switch (op) {
    case Operacao::CriarLink: return {"CriarLinkPagamento", "I"};
    case Operacao::AtualizarLink: return {"AtualizarLinkPagamento", "U"};
    case Operacao::ExcluirLink: return {"ExcluirLinkPagamento", "D"};
    case Operacao::ConsultarLink: return {"ConsultarLinkPagamento", "G"};
    case Operacao::PagamentoIDLink: return {"ConsultarPagamentoIDLink", "G"};
    case Operacao::PagamentoOrderNumber: return {"ConsultarPagamentoCheckoutOrderNumber", "G"};
    case Operacao::Capturar: return {"CapturarTransacao", "U"};
    case Operacao::Cancelar: return {"CancelarTransacao", "U"};
  }
  return {"", ""};
}

Variant texto(const std::string& t) { return t.empty() ? Variant::Null() : Variant(t); }
Variant data(platform::TDateTime t) { return Variant::FromDate(t); }

/// The order key as a number; 0 when the text does not read as one.
double chavePedido(std::string_view id) {
  double n = 0;
  // An unreadable key becomes 0 rather than an error; lePedido then searches for order 0 and
  // reports that the order was not found.
  return platform::TryStrToFloat(platform::Trim(id), n) ? n : 0;
}

// ---- the order --------------------------------------------------------------

// The amounts as texts of digits: two decimals (three for the weight) with
// both separators removed.
#define SO_DIGITOS(x, mascara) "REPLACE(REPLACE(TO_CHAR(" x ", '" mascara "'), '.', ''), ',', '')"

// One item's weight, its weight in the description and its value, over
// ITEM_PEDIDO IP, PRODUTO PR and the product's packing EM.
#define PESO_MEDIO "NVL(IP.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))"
// A recorded weight of zero counts as not weighed: NULLIF turns it into Null and the surrounding
// NVL falls back to another quantity.
#define PESADO "NULLIF(IP.QUANTIDADE_PESO, 0)"
#define UNIDADE_PESO "NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA)"
// Three cases, tried in order. A shipped item takes its recorded weight, else its quantity. An
// unshipped item sold by unit is estimated, so 10 units averaging 2.5 give 25. Any other quantity
// is taken as a weight already.
constexpr const char* kPesoItem =
    "CASE WHEN IP.EXPEDIDO = 1 THEN NVL(" PESADO ", IP.QUANTIDADE)"
    "     WHEN IP.TIPO_UNIDADE = 'U' THEN IP.QUANTIDADE * " PESO_MEDIO
    "     ELSE IP.QUANTIDADE END";
// Differs from kPesoItem for shipped items only: the recorded weight is used just for packing 'L',
// and every other packing shows the plain quantity.
constexpr const char* kPesoDescricao =
    "CASE WHEN IP.EXPEDIDO = 1 THEN"
    "          CASE WHEN EM.EMBALAGEM = 'L' THEN NVL(" PESADO ", IP.QUANTIDADE) ELSE IP.QUANTIDADE END"
    "     WHEN IP.TIPO_UNIDADE = 'U' THEN IP.QUANTIDADE * " PESO_MEDIO
    "     ELSE IP.QUANTIDADE END";
// The unit of the price decides what is multiplied. For 10 units averaging 2.5 at a price of 8, an
// unshipped item priced by 'KG' is worth 10 * 2.5 * 8 = 200, and one priced otherwise 10 * 8 = 80.
// Once shipped, the recorded weight or the shipped quantity replaces the estimate when it is not
// zero.
constexpr const char* kValorItem =
    "CASE WHEN IP.EXPEDIDO = 1 AND IP.TIPO_UNIDADE = 'U' THEN"
    "          CASE WHEN " UNIDADE_PESO " = 'KG'"
    "               THEN NVL(" PESADO ", IP.QUANTIDADE * " PESO_MEDIO ") * IP.VALOR_UNITARIO"
    "               ELSE NVL(NULLIF(IP.QUANTIDADE_EXPEDIDO, 0), IP.QUANTIDADE) * IP.VALOR_UNITARIO END"
    "     WHEN IP.EXPEDIDO = 1 THEN NVL(" PESADO ", IP.QUANTIDADE) * IP.VALOR_UNITARIO"
    "     WHEN IP.TIPO_UNIDADE = 'U' AND " UNIDADE_PESO " = 'KG'"
    "          THEN IP.QUANTIDADE * " PESO_MEDIO " * IP.VALOR_UNITARIO"
    "     ELSE IP.QUANTIDADE * IP.VALOR_UNITARIO END";

std::string sqlPedido() {
  // The amounts leave as digits without separators: 1234.5 becomes "1,234.50" and then "123450".
  // VALOR_ENVIADO comes from the history row with the highest id, whatever its operation.
  // VALOR_TOTAL_NOTA sums the order's receivable titles and, when there are none, equals
  // VALOR_ENVIADO, so the comparison in opera passes. Outer joins keep an order that has no
  // species, history or items. Each item's text ends in '|', so the '|,' that LISTAGG produces is
  // reduced to '|' after the cut to 512 characters.
  return std::string(
             "SELECT /*PRG #8204*/ P.NUMERO_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO,\n"
             "       E.TIPO_INTEGRACAO_API, E.ID_INTEGRACAO_API,\n"
             "       " SO_DIGITOS("NVL(H.VALOR, 0)", "fm999G999G999D00") " VALOR_ENVIADO,\n"
             "       " SO_DIGITOS("NVL((SELECT SUM(T.VALOR)\n"
             "                     FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_FIN.TITULO_RECEBER T\n"
             "                    WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
             "                      AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER),\n"
             "                   NVL(H.VALOR, 0))", "fm999G999G999D00") " VALOR_TOTAL_NOTA,\n"
             "       " SO_DIGITOS("NVL(TALVO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO), 0)",
                                  "fm999G999G999D00") " VALOR_TOTAL,\n"
             "       " SO_DIGITOS("NVL(I.PESO, 0)", "fm999G999G999D000") " PESO,\n"
             "       I.DESCRICAO_PRODUTOS\n"
             "  FROM TALVO_VEN.PEDIDO P\n"
             "  LEFT JOIN TALVO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
             "  LEFT JOIN TALVO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
             "         ON H.ID_HISTORICO_TRANSACAO_CARTAO =\n"
             "            (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) FROM TALVO_VEN.HISTORICO_TRANSACAO_CARTAO H2\n"
             "              WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
             "  LEFT JOIN (SELECT X.SEQUENCIAL_PEDIDO, SUM(X.PESO) PESO,\n"
             "                    REPLACE(SUBSTR(LISTAGG(X.TEXTO, ',') WITHIN GROUP (ORDER BY X.SEQUENCIAL_ITEM_PEDIDO),\n"
             "                                   1, 512), '|,', '|') DESCRICAO_PRODUTOS\n"
             "               FROM (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_ITEM_PEDIDO, ") +
         kPesoItem +
         " PESO,\n"
         "                            RPAD(SUBSTR(PR.DESCRICAO, 1, 20), 20) || ' - ' || TO_CHAR(" +
         kPesoDescricao +
         ", '9G999D000') || '(KG) - ' ||\n"
         "                            TO_CHAR(ROUND(" +
         kValorItem +
         ", 2), 'L999G999D00') || '|' TEXTO\n"
         "                       FROM TALVO_VEN.ITEM_PEDIDO IP\n"
         "                       JOIN TALVO_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = IP.CODIGO_PRODUTO\n"
         "                       LEFT JOIN TALVO_VEN.EMBALAGEM EM ON EM.CODIGO_EMBALAGEM = PR.CODIGO_EMBALAGEM\n"
         "                      WHERE IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO) X\n"
         "              GROUP BY X.SEQUENCIAL_PEDIDO) I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
         " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";
}

// A snapshot taken once, before the request. The recorders do not read the order again, so a
// capture is recorded with the invoice total that was sent. Null columns are empty texts here.
struct Pedido {
  std::string numero, idLink, orderNumber, cartaoSituacao, idApi, descricao;
  int tipoIntegracao = 0;
  std::string valorEnviado, valorTotalNota, valorTotal, peso;
};

// Null and empty become the same, so the checks in opera need no more than empty().
std::string campo(const TQuery& q, const char* nome) {
  const auto& f = q.FieldByName(nome);
  return f.IsNull() ? std::string() : f.AsString();
}

Pedido lePedido(TDatabase& db, double id) {
  // The query is the one NovaTPedido hands out, so the operations and its outside users read the
  // order with the same SQL.
  const auto consulta = NovaTPedido(db.DatabaseName);
  TQuery& q = *consulta;
  q.ParamByName("SEQUENCIAL_PEDIDO").SetValue(Variant(id));
  q.Open();
  if (q.IsEmpty()) throw platform::Exception("Pedido não foi encontrado, Verifique.");
  Pedido p;
  p.numero = campo(q, "NUMERO_PEDIDO");
  // Trimmed so that an id made of blanks counts as missing in the checks of opera instead of
  // ending up in the path.
  p.idLink = platform::Trim(campo(q, "ID_LINK"));
  p.orderNumber = platform::Trim(campo(q, "ORDER_NUMBER_LINK"));
  p.cartaoSituacao = campo(q, "CARTAO_SITUACAO");
  // A Null type, which includes an order without a charge species, reads as 0 and so fails the
  // check for type 1.
  p.tipoIntegracao = q.FieldByName("TIPO_INTEGRACAO_API").IsNull() ? 0 : q.FieldByName("TIPO_INTEGRACAO_API").AsInteger();
  p.idApi = campo(q, "ID_INTEGRACAO_API");
  p.valorEnviado = campo(q, "VALOR_ENVIADO");
  p.valorTotalNota = campo(q, "VALOR_TOTAL_NOTA");
  p.valorTotal = campo(q, "VALOR_TOTAL");
  p.peso = campo(q, "PESO");
  p.descricao = campo(q, "DESCRICAO_PRODUTOS");
  return p;
}

// The number is in the unit of the digits: "8000" is 8000 cents. An empty or unreadable text
// counts as 0.
double numeroDe(const std::string& digitos) { return platform::StrToFloatDef(digitos, 0); }

/// A path segment: every byte but the unreserved ones percent-encoded.
std::string segmento(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  // Read as unsigned, so that bytes from 0x80 up give table indexes from 0 to 15 and not negative
  // ones.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      // The high half of the byte comes first: '/' is 0x2F and becomes "%2F", which keeps a slash
      // inside an id from starting a new path segment.
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

bool autorizacaoVigente(TDatabase& db, double id) {
  // The condition OPERACAO = 'A' sits in the join, so an order without such a row is still
  // returned, with a count of 0, and is not in force. Otherwise the latest expiry is compared with
  // the database's clock, and the delivery date stands in when no expiry is stored. A negative
  // answer lets RequestJson take an empty 404 for an expired link.
  const Variant v = Primeiro(db,
                             "SELECT CASE WHEN COUNT(H.ID_HISTORICO_TRANSACAO_CARTAO) > 0"
                             "             AND NVL(MAX(H.VIGENCIA_AUTORIZACAO), MAX(P.DATA_ENTREGA)) >= SYSDATE"
                             "            THEN 1 ELSE 0 END"
                             "  FROM TALVO_VEN.PEDIDO P"
                             "  LEFT JOIN TALVO_VEN.HISTORICO_TRANSACAO_CARTAO H"
                             "         ON H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND H.OPERACAO = 'A'"
                             " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO",
                             {{"SEQUENCIAL_PEDIDO", Variant(id)}});
  return !v.IsNull() && v.AsInteger() == 1;
}

// ---- the reply ----------------------------------------------------------------

Json objeto(const std::string& resposta) {
  if (resposta.empty()) throw platform::Exception(kVazio);
  // Parsing runs with exceptions off: malformed text yields a discarded value, which is not an
  // object, so the next test reports both cases as a platform exception that opera can turn into
  // its answer.
  Json j = Json::parse(resposta, nullptr, false);
  if (!j.is_object()) throw platform::Exception("Retorno da API não é um objeto JSON. Por favor verifique.");
  return j;
}

// The result is a reference into o, so the parsed reply must stay in a named variable while its
// fields are used. A field that is present but null counts as missing.
const Json& par(const Json& o, const char* nome) {
  const auto it = o.is_object() ? o.find(nome) : o.end();
  if (!o.is_object() || it == o.end() || it->is_null())
    throw platform::Exception(std::string("Retorno da API sem o campo \"") + nome + "\". Por favor verifique.");
  return *it;
}

// A value that is not a string is returned as its JSON text, so an id works whether it is sent as
// "12" or as 12.
std::string textoDe(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::int64_t inteiro(const Json& v, const char* nome) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  // A number written with a decimal point passes when it is whole: 1500.0 is accepted and 1500.5
  // is not. Below 9e15 a double still represents each integer exactly, so the cast loses nothing.
  if (v.is_number_float() && std::trunc(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 9e15)
    return static_cast<std::int64_t>(v.get<double>());
  std::int64_t n = 0;
  // Numbers sent as text are accepted too; the price "0" of the synthetic expired-link reply
  // arrives this way.
  if (v.is_string() && platform::TryStrToInt64(platform::Trim(v.get<std::string>()), n)) return n;
  throw platform::Exception(std::string("O campo \"") + nome + "\" do retorno da API não é um número inteiro: " +
                            textoDe(v) + ".");
}

platform::TDateTime dataIso(const Json& v, const char* nome) {
  // TryISO8601ToDate is not called for a value that is not a string, so a number or an object ends
  // in the same message as a malformed date.
  platform::TDateTime t = 0;
  if (!v.is_string() || !platform::TryISO8601ToDate(v.get<std::string>(), t, true))
    throw platform::Exception(std::string("O campo \"") + nome + "\" do retorno da API não é uma data: " +
                              textoDe(v) + ".");
  return t;
}

// A fragment for use inside a BEGIN ... END block, hence its closing semicolon. Each caller must
// bind all ten names, with Null where it has no value. The new row gets the next id and so
// supplies VALOR_ENVIADO the next time the order is read.
constexpr const char* kInsereHistorico =
    "INSERT INTO TALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO,"
    " OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO,"
    " LINK_PREAUTORIZACAO) VALUES (TALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO,"
    " :OPERACAO, :DATA, :DATA_EVENTO, :VIGENCIA_AUTORIZACAO, :VALOR, :STATUS, :BANDEIRA, :CODIGO_AUTORIZACAO,"
    " :LINK_PREAUTORIZACAO);\n";

/// GravaRetornoLinkPagamento: the link, the card state, a history row and (but for "D") the notification.
void gravaRetornoLink(TDatabase& db, double id, char letra, const std::string& resposta) {
  const platform::TDateTime agora = platform::Now();
  Variant idLink, url, valor, vigencia;
  // A deletion does not look at its reply. idLink, url, valor and vigencia stay Null, which clears
  // the link on the order, and later link operations then stop at the check for a missing ID Link.
  if (letra != 'D') {
    const Json o = objeto(resposta);
    idLink = texto(textoDe(par(o, "id")));
    url = texto(textoDe(par(o, "shortUrl")));
    // The price is in cents and is stored in whole units: 1500 becomes 15.00.
    valor = Variant(static_cast<double>(inteiro(par(o, "price"), "price")) / 100);
    const auto expira = o.find("expirationDate");
    // Without an expiration date in the reply the link is taken to last 15 days from now. The date
    // goes into the 'A' history row, where autorizacaoVigente looks for it.
    vigencia = data(expira != o.end() && !expira->is_null() ? dataIso(*expira, "expirationDate")
                                                            : agora + kHorasValidade / 24);
  }
  const bool exclusao = letra == 'D';
  // Sent as one block, so an error in any statement undoes the others. Creating, updating and
  // consulting a link all set the situation to "E" and the card to "P", while a deletion passes a
  // Null situation, which NVL turns into the existing one. The numbers 1 and 5 are those
  // RetornaStatusPagamento gives for pending and cancelled.
  Executa(db,
          std::string("BEGIN\n"
                      "UPDATE TALVO_VEN.PEDIDO SET ID_LINK = :ID_LINK, URL_LINK = :URL_LINK,"
                      " SITUACAO = NVL(:SITUACAO, SITUACAO), CARTAO_SITUACAO = :CARTAO_SITUACAO"
                      " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico +
              (exclusao ? "" : "TALVO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:SEQUENCIAL_PEDIDO);\n") + "END;",
          {{"ID_LINK", idLink},
           {"URL_LINK", url},
           {"SITUACAO", exclusao ? Variant::Null() : Variant("E")},
           {"CARTAO_SITUACAO", Variant(exclusao ? "C" : "P")},
           {"SEQUENCIAL_PEDIDO", Variant(id)},
           {"OPERACAO", Variant(exclusao ? "C" : "A")},
           {"DATA", data(agora)},
           {"DATA_EVENTO", data(agora)},
           {"VIGENCIA_AUTORIZACAO", vigencia},
           {"VALOR", valor},
           {"STATUS", Variant(exclusao ? 5 : 1)},
           {"BANDEIRA", Variant::Null()},
           {"CODIGO_AUTORIZACAO", Variant::Null()},
           {"LINK_PREAUTORIZACAO", url}});
}

/// What a payment's status records: the card state and the history operation
/// (autorizado for a paid or authorised one); none for the others.
struct Desfecho {
  // Both pointers refer to literals or to the text passed as autorizado, so nothing is owned here.
  const char* cartao;
  const char* operacao;
  // Read by gravaRetornoIDLink to choose the order's situation; gravaRetornoOrderNumber does not
  // change the situation and ignores it.
  bool aprovado;
};
// Takes the numbers of RetornaStatusPagamento. Pending (1), not finished (6) and unknown (0) have
// no outcome, so a consult in those states leaves the order as it was. Denied is the one refusal
// with card state "R"; expired, cancelled and charged back share "C".
std::optional<Desfecho> desfecho(int status, const char* autorizado) {
  switch (status) {
    case 3: return Desfecho{"R", "C", false};
    case 4:
    case 5:
    case 8: return Desfecho{"C", "C", false};
    case 2:
    case 7: return Desfecho{"A", autorizado, true};
    default: return std::nullopt;
  }
}

/// GravaRetornoPagamentoOrderNumber: the card state where it differs (a null one too) and a history row.
void gravaRetornoOrderNumber(TDatabase& db, double id, const std::string& resposta) {
  const Json o = objeto(resposta);
  const Json& itens = par(par(o, "cart"), "items");
  if (!itens.is_array()) throw platform::Exception("Retorno da API sem os itens do carrinho. Por favor verifique.");
  // Empty means a cart without items, which is kept apart from a first item without unitPrice,
  // read as 0. A unitPrice that is present but null is an error, since inteiro cannot read it.
  std::optional<std::int64_t> preco;
  if (!itens.empty()) {
    const Json& primeiroItem = itens.front();
    const auto it = primeiroItem.is_object() ? primeiroItem.find("unitPrice") : primeiroItem.end();
    preco = primeiroItem.is_object() && it != primeiroItem.end() ? inteiro(*it, "unitPrice") : 0;
  }
  const Json& pagamento = par(o, "payment");
  const platform::TDateTime evento = dataIso(par(pagamento, "createdDate"), "createdDate");
  // Here the validity runs from the payment's finishing date, where gravaRetornoIDLink counts from
  // the present moment. Both payment dates are required before the status is judged.
  const platform::TDateTime vigencia = dataIso(par(pagamento, "finishedDate"), "finishedDate") + kHorasValidade / 24;
  // The status must be a word: "Paid" gives 2, but a numeric 2 would be looked up as the text "2",
  // give 0 and record nothing.
  const int status = TCieloCheckout::RetornaStatusPagamento(textoDe(par(pagamento, "status")));
  const auto opcional = [&](const char* nome) {
    const auto it = pagamento.find(nome);
    return it == pagamento.end() || it->is_null() ? Variant::Null() : texto(textoDe(*it));
  };
  const auto d = desfecho(status, "F");
  if (!d) return;
  // Placed after the outcome test, so an empty cart is an error only for a payment that would be
  // recorded.
  if (!preco) throw platform::Exception("Retorno da API sem o valor do pagamento (cart.items). Por favor verifique.");
  // The condition avoids rewriting an equal card state, but the history row is added regardless,
  // so repeating a consult adds another row each time.
  Executa(db,
          std::string("BEGIN\n"
                      "UPDATE TALVO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO"
                      " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
                      "   AND (CARTAO_SITUACAO IS NULL OR CARTAO_SITUACAO <> :CARTAO_SITUACAO);\n") +
              kInsereHistorico + "END;",
          {{"CARTAO_SITUACAO", Variant(d->cartao)},
           {"SEQUENCIAL_PEDIDO", Variant(id)},
           {"OPERACAO", Variant(d->operacao)},
           {"DATA", data(platform::Now())},
           {"DATA_EVENTO", data(evento)},
           {"VIGENCIA_AUTORIZACAO", data(vigencia)},
           {"VALOR", Variant(static_cast<double>(*preco) / 100)},
           {"STATUS", Variant(status)},
           {"BANDEIRA", opcional("brand")},
           {"CODIGO_AUTORIZACAO", opcional("authorizationCode")},
           {"LINK_PREAUTORIZACAO", Variant::Null()}});
}

/// GravaRetornoPagamentoIDLink: the order's situation and card state and a history row, in replication mode.
void gravaRetornoIDLink(TDatabase& db, double id, const std::string& resposta) {
  const Json o = objeto(resposta);
  const Json& pedidos = par(o, "orders");
  if (!pedidos.is_array()) throw platform::Exception("Retorno da API sem a lista de pedidos. Por favor verifique.");
  // A link nobody has used yet has no orders; this is a normal answer, and the operation ends "OK"
  // with nothing recorded.
  if (pedidos.empty()) return;
  const Json& pedido = pedidos.front();
  // An empty number is allowed and is bound as Null below, where NVL keeps the number already
  // stored.
  const std::string numero = textoDe(par(pedido, "orderNumber"));
  const Json& pagamento = par(pedido, "payment");
  const platform::TDateTime evento = dataIso(par(pagamento, "createdDate"), "createdDate");
  const int status = TCieloCheckout::RetornaStatusPagamento(textoDe(par(pagamento, "status")));
  const std::int64_t preco = inteiro(par(pagamento, "price"), "price");
  // A paid or authorised payment is recorded with operation "P" here, where the consult by order
  // number uses "F".
  const auto d = desfecho(status, "P");
  if (!d) return;
  const platform::TDateTime agora = platform::Now();
  // The COMMIT stands before the replication mode is turned off, so the changes are committed
  // while the mode is still on. Unlike the other recorders' blocks, this one therefore ends its
  // own transaction. An approved payment sets the situation to "A", any other outcome to "C".
  Executa(db,
          std::string("BEGIN\n"
                      "TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
                      "UPDATE TALVO_VEN.PEDIDO SET ORDER_NUMBER_LINK = NVL(:ORDER_NUMBER_LINK, ORDER_NUMBER_LINK),"
                      " SITUACAO = :SITUACAO, CARTAO_SITUACAO = :CARTAO_SITUACAO, DATA_ALTERACAO = :DATA"
                      " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico +
              "COMMIT;\n"
              "TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
              "END;",
          {{"ORDER_NUMBER_LINK", texto(numero)},
           {"SITUACAO", Variant(d->aprovado ? "A" : "C")},
           {"CARTAO_SITUACAO", Variant(d->cartao)},
           {"SEQUENCIAL_PEDIDO", Variant(id)},
           {"OPERACAO", Variant(d->operacao)},
           {"DATA", data(agora)},
           {"DATA_EVENTO", data(evento)},
           {"VIGENCIA_AUTORIZACAO", data(agora + kHorasValidade / 24)},
           {"VALOR", Variant(static_cast<double>(preco) / 100)},
           {"STATUS", Variant(status)},
           {"BANDEIRA", Variant::Null()},
           {"CODIGO_AUTORIZACAO", Variant::Null()},
           {"LINK_PREAUTORIZACAO", Variant::Null()}});
}

/// GravaRetornoTransacao: a capture's refusals fail; statuses 1 to 8 left record the card state and history.
void gravaRetornoTransacao(TDatabase& db, double id, bool captura, const std::string& valorTotalNota,
                           const std::string& resposta) {
  const Json o = objeto(resposta);
  // This reply carries its status as a number, not as a word, so RetornaStatusPagamento is not
  // involved.
  const std::int64_t status = inteiro(par(o, "status"), "status");
  if (captura) {
    // Of the statuses 1 to 8, only 2 and 7 get past this switch on a capture. The others throw
    // before the update, so the order and its history stay as they were. A cancellation skips the
    // test and records any of the eight.
    const char* motivo = nullptr;
    switch (status) {
      case 1:
      case 6: motivo = "Transação em processamento"; break;
      case 3: motivo = "Transação não autorizada"; break;
      case 4: motivo = "Transação expirada"; break;
      case 5: motivo = "Transação cancelada pelo logista"; break;
      case 8: motivo = "Transação cancelada pelo cliente"; break;
      default: break;
    }
    if (motivo) throw platform::Exception(std::string("Erro ao capturar a transação: ") + motivo);
  }
  // A status outside the range is not an error: the operation still ends "OK", with nothing
  // recorded.
  if (status < 1 || status > 8) return;
  const platform::TDateTime agora = platform::Now();
  // The value is the invoice total read before the request, turned from cents into units: "8000"
  // gives 80.00. No expiry is stored with it.
  Executa(db,
          std::string("BEGIN\n"
                      "UPDATE TALVO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO"
                      " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;\n") +
              kInsereHistorico + "END;",
          {{"CARTAO_SITUACAO", Variant(captura ? "A" : "C")},
           {"SEQUENCIAL_PEDIDO", Variant(id)},
           {"OPERACAO", Variant(captura ? "V" : "C")},
           {"DATA", data(agora)},
           {"DATA_EVENTO", data(agora)},
           {"VIGENCIA_AUTORIZACAO", Variant::Null()},
           {"VALOR", Variant(numeroDe(valorTotalNota) / 100)},
           {"STATUS", Variant(static_cast<int>(status))},
           {"BANDEIRA", Variant::Null()},
           {"CODIGO_AUTORIZACAO", Variant::Null()},
           {"LINK_PREAUTORIZACAO", Variant::Null()}});
}

// ---- the token ----------------------------------------------------------------

/// True when the API's token expires now or earlier, or has no expiry.
bool tokenVencido(TDatabase& db, const std::string& idApi, bool trava) {
  // With trava the row stays locked until the transaction ends, so the caller must have opened one
  // on the same connection.
  const Variant validade =
      Primeiro(db,
               std::string("SELECT VALIDADE_TOKEN FROM TALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :id") +
                   (trava ? " FOR UPDATE" : ""),
               {{"id", Variant(platform::StrToInt64(idApi))}});
  // A missing row gives Null as well and counts as expired. The comparison uses this machine's
  // clock, the same one that dates the expiry when atualizaToken stores it.
  return validade.IsNull() || validade.AsDateTime() <= platform::Now();
}

/// AtualizaToken, with GeraToken: a new token from the resource "Token" when the stored one has expired.
void atualizaToken(TDatabase& db, const std::string& idApi, std::string_view idPedido) {
  try {
    // The first look takes no lock, so a token still valid costs a single query and does not hold
    // up other workstations.
    if (!tokenVencido(db, idApi, false)) return;
    TBrivantaCheckoutConn gerador;
    // Also serves to open the second connection. It has to happen before the guard below.
    const bool temRecurso = gerador.RecursoHabilitado(idApi, "Token");
    const std::string servico = temRecurso ? gerador.RetornaNomeServico(idApi, "Token") : std::string();
    platform::db::TransactionGuard trava(db);
    // Another workstation may have refreshed the token while this one waited for the lock. Without
    // the second look both would request a token, and the later one would overwrite the first.
    if (!tokenVencido(db, idApi, true)) return;  // stored meanwhile by another workstation
    const std::string falhou = "Falha ao gerar o Token de Autenticação.";
    if (!temRecurso) throw platform::Exception(falhou);
    int status = 0;
    std::string resposta;
    // The empty resource name matches no row, so GravaLogIntegracao leaves without writing. The
    // second connection thus reads the API row without asking for the lock held on the first. The
    // token request authenticates with user and password, not with the expired token.
    const std::string r = gerador.RequestJson(idApi, "I", servico, "", idPedido, "{}", "", status, resposta, "I",
                                              TAutenticacao::BASIC, false, true);
    if (r != "OK" || status < 200 || status > 299) throw platform::Exception(falhou);
    // Taken when the reply has arrived, so the expiry counts from then and the parsing below does
    // not shift it.
    const platform::TDateTime lida = platform::Now();
    const Json o = objeto(resposta);
    const std::string token = textoDe(par(o, "access_token"));
    (void)par(o, "token_type");
    const std::int64_t segundos = inteiro(par(o, "expires_in"), "expires_in");
    // Must run on db, the connection that holds the lock; from the other one the update would wait
    // for this very transaction. Seconds become a fraction of a day: 1200 / 86400 is about 0.0139,
    // that is 20 minutes.
    Executa(db,
            "UPDATE TALVO_MAT.INTEGRACAO_API SET TOKEN = :TOKEN, VALIDADE_TOKEN = :VALIDADE_TOKEN"
            " WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API",
            {{"TOKEN", texto(token)},
             {"VALIDADE_TOKEN", data(lida + static_cast<double>(segundos) / 86400)},
             {"ID_INTEGRACAO_API", Variant(platform::StrToInt64(idApi))}});
    // Stores the token and releases the row for whoever is waiting.
    trava.Commit();
  } catch (const platform::Exception&) {
    // Any platform exception above ends in this one text, whatever its cause. It leaves opera as
    // the operation's answer, so the request itself is not sent.
    throw platform::Exception("Falha ao gerar novo token.");
  }
}

// ---- the operation --------------------------------------------------------------

std::string produto(const Pedido& p, bool criacao) {
  // The ordered JSON type keeps the fields in the order they are assigned. The price and the
  // weight go out as the digit texts of the order, without conversion.
  Json j;
  j["Type"] = "Asset";
  j["name"] = "Pedido (" + p.numero + ")";
  j["description"] = p.descricao;
  if (criacao) j["showDescription"] = "true";
  j["price"] = p.valorTotal;
  j["weight"] = p.peso;
  j["shipping"] = Json{{"type", "Free"}};
  j["SoftDescriptor"] = "Pedido" + p.numero;
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string opera(Operacao op, std::string_view AIdPedido, std::string& AJsonRetorno) {
  AJsonRetorno.clear();
  try {
    const DefOperacao def = definicao(op);
    TBrivantaCheckoutConn conexao;
    TDatabase& db = conexao.FDConnection();
    const double id = chavePedido(AIdPedido);
    // Must come before lePedido, because VALOR_TOTAL is computed from the pre-authorisation share.
    // The block commits by itself, so the new share remains even if a later check refuses the
    // order.
    if (op == Operacao::CriarLink && !AIdPedido.empty() && AIdPedido != "0")
      Executa(db,  // AtualizaPercPreAutorizacao
              "BEGIN talvo_ven.pkg_pedido.atualiza_perc_pre_autorizacao(p_sequencial_pedido => :p_sequencial_pedido);"
              " COMMIT; END;",
              {{"p_sequencial_pedido", Variant(id)}});
    const Pedido p = lePedido(db, id);
    if (p.tipoIntegracao != 1)
      throw platform::Exception("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");
    const bool doLink = op == Operacao::AtualizarLink || op == Operacao::ExcluirLink ||
                        op == Operacao::ConsultarLink || op == Operacao::PagamentoIDLink;
    const bool transacao = op == Operacao::Capturar || op == Operacao::Cancelar;
    if (doLink && p.idLink.empty()) throw platform::Exception("ID Link Checkout Cielo não localizado, Verifique.");
    if (op == Operacao::PagamentoOrderNumber && p.orderNumber.empty())
      throw platform::Exception("Order Number Link não gerado para o pedido, Verifique.");
    if (op == Operacao::Cancelar && p.cartaoSituacao == "C")
      throw platform::Exception("A Transação já está cancelado no sistema Cielo, Verifique.");
    // Compared as cents: 12000 invoiced against 10000 sent is refused, while 8000 goes through and
    // becomes a partial amount below.
    if (transacao && numeroDe(p.valorEnviado) < numeroDe(p.valorTotalNota))
      throw platform::Exception(
          "O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique.");

    std::string resultado = "OK";
    // When the resource is not enabled, resultado stays "OK" and the recorder is reached with an
    // empty reply, which it rejects. The deletion needs its own branch because its recorder never
    // reads the reply.
    if (conexao.RecursoHabilitado(p.idApi, def.recurso)) {
      // Runs before RequestJson, which reads the token from the API row itself.
      atualizaToken(db, p.idApi, AIdPedido);
      const std::string servico = conexao.RetornaNomeServico(p.idApi, def.recurso);
      std::string corpo = "{}";
      std::string parametro;
      switch (op) {
        case Operacao::CriarLink: corpo = produto(p, true); break;
        case Operacao::AtualizarLink:
          corpo = produto(p, false);
          parametro = segmento(p.idLink);
          break;
        case Operacao::ExcluirLink:
        case Operacao::ConsultarLink: parametro = segmento(p.idLink); break;
        case Operacao::PagamentoIDLink: parametro = segmento(p.idLink) + "/payments"; break;
        case Operacao::PagamentoOrderNumber: parametro = segmento(p.orderNumber); break;
        case Operacao::Capturar:
        case Operacao::Cancelar:
          parametro = segmento(p.orderNumber) + (op == Operacao::Capturar ? "/capture" : "/void");
          // The amount is sent only when it differs: 8000 of 10000 adds "?amount=8000", and equal
          // totals leave it out. Comparing as numbers ignores differences in leading zeros.
          if (numeroDe(p.valorEnviado) != numeroDe(p.valorTotalNota)) parametro += "?amount=" + p.valorTotalNota;
          break;
      }
      const bool porLink = op == Operacao::PagamentoIDLink;
      // Just the consult by link can turn a 404 into an expired link. The other operations pass
      // true and skip the query.
      const bool vigente = porLink ? autorizacaoVigente(db, id) : true;
      int status = 0;
      resultado = conexao.RequestJson(p.idApi, def.letra, servico, def.recurso, AIdPedido, corpo, parametro, status,
                                      AJsonRetorno, def.letra, TAutenticacao::OAUTH2, porLink, vigente);
    } else if (op == Operacao::ExcluirLink) {
      // Returning here matters: going on would clear the link on the order and record a
      // cancellation although nothing was sent to the service.
      return std::string("Recurso \"") + def.recurso +
             "\" não configurado para a API de integração da Espécie de Cobrança, Verifique.";
    }
    // What is returned here is the error reply in JSON built by RequestJson, whereas the checks
    // and the recorders answer with plain message text. Callers should test for "OK" and nothing
    // else.
    if (resultado != "OK") return resultado;
    switch (op) {
      case Operacao::CriarLink: gravaRetornoLink(db, id, 'I', AJsonRetorno); break;
      case Operacao::AtualizarLink: gravaRetornoLink(db, id, 'U', AJsonRetorno); break;
      case Operacao::ExcluirLink: gravaRetornoLink(db, id, 'D', AJsonRetorno); break;
      case Operacao::ConsultarLink: gravaRetornoLink(db, id, 'G', AJsonRetorno); break;
      case Operacao::PagamentoIDLink: gravaRetornoIDLink(db, id, AJsonRetorno); break;
      case Operacao::PagamentoOrderNumber: gravaRetornoOrderNumber(db, id, AJsonRetorno); break;
      case Operacao::Capturar: gravaRetornoTransacao(db, id, true, p.valorTotalNota, AJsonRetorno); break;
      case Operacao::Cancelar: gravaRetornoTransacao(db, id, false, p.valorTotalNota, AJsonRetorno); break;
    }
    return "OK";
  } catch (const platform::Exception& e) {
    // If a recorder failed, the service has already carried out the request; AJsonRetorno then
    // still holds its reply while the result tells the error.
    return e.Message();
  }
}

// ---- getCamposJsonString ----------------------------------------------------

bool procura(const Json& o, const std::string& nome, std::string& achado) {
  // Only the first element of a list is searched; a name that appears only in later elements is
  // not found.
  if (o.is_array()) return !o.empty() && procura(o.front(), nome, achado);
  if (!o.is_object()) return false;
  // The search goes depth first in the order of the text, so a nested field can win over a later
  // one at the outer level: in {"a":{"id":1},"id":2} the name "id" gives "1".
  for (const auto& [chave, valor] : o.items()) {
    if (platform::SameText(platform::Trim(chave), nome)) {
      // A null field counts as found with an empty text, which ends the search; objects and lists
      // are returned as their JSON text.
      achado = valor.is_string() ? valor.get<std::string>() : (valor.is_null() ? std::string() : valor.dump());
      return true;
    }
    if ((valor.is_object() || valor.is_array()) && procura(valor, nome, achado)) return true;
  }
  return false;
}

}  // namespace

// Returns the query prepared but not opened. The caller owns it and must set SEQUENCIAL_PEDIDO
// before opening it, as lePedido does.
std::unique_ptr<TQuery> NovaTPedido(std::string_view ABanco) {
  auto q = std::make_unique<TQuery>();
  q->Name = "TPedido";
  q->DatabaseName = std::string(ABanco);
  q->SQL.SetText(sqlPedido());
  return q;
}

std::string TCieloCheckout::CriarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::CriarLink, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::AtualizarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::AtualizarLink, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::ExcluirLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::ExcluirLink, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::ConsultarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::ConsultarLink, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::ConsultarPagamentoIDLink(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::PagamentoIDLink, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(std::string_view AIdPedido,
                                                                  std::string& AJsonRetorno) {
  return opera(Operacao::PagamentoOrderNumber, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::CapturarTransacao(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::Capturar, AIdPedido, AJsonRetorno);
}
std::string TCieloCheckout::CancelarTransacao(std::string_view AIdPedido, std::string& AJsonRetorno) {
  return opera(Operacao::Cancelar, AIdPedido, AJsonRetorno);
}

bool TCieloCheckout::AutorizacaoVigente(std::string_view AIdPedido) {
  try {
    TBrivantaCheckoutConn conexao;
    return autorizacaoVigente(conexao.FDConnection(), chavePedido(AIdPedido));
  } catch (const platform::Exception&) {
    // A failed query is answered like an authorisation that has run out.
    return false;
  }
}

int TCieloCheckout::RetornaStatusPagamento(std::string_view AStatus) {
  const std::string s = platform::UpperCase(AStatus);
  struct Par {
    const char* texto;
    int numero;
  };
  static constexpr Par kStatus[] = {
      {"PENDENTE", 1},  {"PENDING", 1},        {"PAGO", 2},         {"PAID", 2},         {"NEGADO", 3},
      {"DENIED", 3},    {"EXPIRADO", 4},       {"EXPIRED", 4},      {"CANCELADO", 5},    {"CANCELED", 5},
      {"ANULADO", 5},   {"VOIDED", 5},         {"NÃO FINALIZADO", 6}, {"NOT FINISHED", 6}, {"AUTORIZADO", 7},
      {"AUTHORIZED", 7}, {"CHARGEBACK", 8},
  };
  // The whole text must match after upper-casing; blanks around it are not trimmed. Anything not
  // listed gives 0, for which desfecho has no outcome.
  for (const Par& p : kStatus)
    if (s == p.texto) return p.numero;
  return 0;
}

std::string TCieloCheckout::getCamposJsonString(std::string_view json, std::string_view value) {
  // One "?" a character beyond ASCII: a UTF-8 sequence counts once.
  std::string ascii;
  ascii.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto c = static_cast<unsigned char>(json[i]);
    if (c < 0x80) {
      ascii += static_cast<char>(c);
      continue;
    }
    ascii += '?';
    if (c >= 0xC0)
      while (i + 1 < json.size() && (static_cast<unsigned char>(json[i + 1]) & 0xC0) == 0x80) ++i;
  }
  const Json o = Json::parse(ascii, nullptr, false);
  // Malformed text and a list at the top level both give an empty result, although procura would
  // accept a list further down.
  if (!o.is_object()) return {};
  std::string achado;
  // A field that is missing and one that is null or empty cannot be told apart by the caller.
  return procura(o, platform::Trim(value), achado) ? achado : std::string();
}

}  // namespace integrations

// ---- the document manager's entry ------------------------------------------------------------------

namespace integrations {

namespace {

/// The manager's card checkout of one run (core::CheckoutCartao) on this client.
class CheckoutCielo : public core::TCheckoutCartao {
 public:
  std::string CapturarTransacao(const std::string& pedido, std::string& jsonRetorno) override {
    return m_cielo.CapturarTransacao(pedido, jsonRetorno);
  }
  std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string& jsonRetorno) override {
    return m_cielo.ConsultarPagamentoCheckoutOrderNumber(pedido, jsonRetorno);
  }

 private:
  // Each adapter holds its own client; every call through it opens a connector of its own inside
  // opera.
  TCieloCheckout m_cielo;
};

// The constant exists for its initialiser, which registers the factory during static
// initialisation. Each call of the factory builds a new adapter owned by the caller.
const bool kRegistrado = core::CheckoutCartao().Registra(
    []() -> std::unique_ptr<core::TCheckoutCartao> { return std::make_unique<CheckoutCielo>(); });

}  // namespace

}  // namespace integrations
