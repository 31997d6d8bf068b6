// Cielo_API_Checkout.h - the client of the Cielo card-payment checkout.
//
// Each operation takes one sales order (SEQUENCIAL_PEDIDO of
// TALVO_VEN.PEDIDO, as text), reads it with its charge species (which names
// the API), refreshes the API's OAuth2 token when it has expired, calls the
// service through TBrivantaCheckoutConn and records the reply on the order
// and in TALVO_VEN.HISTORICO_TRANSACAO_CARTAO. Every operation answers "OK"
// or the reason of its failure, and receives the service's reply text in
// AJsonRetorno; none throws. Each uses a connector, and so a connection, of
// its own, closed when it ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform::db {
class TQuery;
}

namespace integrations {

/// TPedido on the database named ABanco, :SEQUENCIAL_PEDIDO to bind: the
/// order with its charge species, its amounts as texts of digits (cents, and
/// thousandths for the weight) and its products' description.
std::unique_ptr<platform::db::TQuery> NovaTPedido(std::string_view ABanco);

class TCieloCheckout {
 public:
  /// POST of the order's product: a new payment link, recorded with its validity.
  std::string CriarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// PUT of the order's product to its link.
  std::string AtualizarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// DELETE of the order's link; recorded as the link removed. Without the
  /// resource nothing is sent or recorded, and the answer says so.
  std::string ExcluirLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// GET of the order's link.
  std::string ConsultarLinkPagamento(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// GET of the payments of the order's link; an expired authorisation that
  /// the service no longer knows (404, no body) is recorded as expired.
  std::string ConsultarPagamentoIDLink(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// GET of the payment by the service's order number.
  std::string ConsultarPagamentoCheckoutOrderNumber(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// PUT capturing the pre-authorisation, for the receivables' total when it is below the value sent.
  std::string CapturarTransacao(std::string_view AIdPedido, std::string& AJsonRetorno);
  /// PUT voiding the pre-authorisation, with the same amount rule.
  std::string CancelarTransacao(std::string_view AIdPedido, std::string& AJsonRetorno);

  /// True when the order has authorisation rows ("A") and the latest of
  /// their validities (the order's delivery date when all are null) is not
  /// before the database's now; false for an unknown order.
  bool AutorizacaoVigente(std::string_view AIdPedido);

  /// The payment status number of a text, ASCII letters in any case; 0 for an unknown text.
  static int RetornaStatusPagamento(std::string_view AStatus);
  /// The value of the first pair named value (trimmed, any case), depth
  /// first, arrays through their first element only; "" when none or when
  /// json (read as ASCII) is no object.
  static std::string getCamposJsonString(std::string_view json, std::string_view value);
};

}  // namespace integrations
