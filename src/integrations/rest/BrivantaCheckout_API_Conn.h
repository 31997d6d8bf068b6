// BrivantaCheckout_API_Conn.h - the REST connector of the card-payment checkout.
//
// TBrivantaCheckoutConn reads the integration tables and writes the call log
// of TConexao (same status table, labels and error reply), with these
// differences: the API is named by its key; every database access runs on
// the module's own connection (FDConnection, with the application role and
// the NLS parameters, opened by its first query); a call may use any of five
// methods, a path parameter and basic or bearer authentication; it never
// throws; a payment-link query that finds nothing on an expired
// authorisation is answered with a synthetic expired-link reply; and the log
// neither resolves earlier rows nor writes any for an unknown resource.
//
// The log and every write of the checkout commit on FDConnection at once:
// with a transaction open on the main connection of the same database file
// they wait for it.
#pragma once

#include "platform/Variant.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform::db {
class TDatabase;
}

namespace integrations {

namespace checkout {
/// Values bound by name.
using Valores = std::initializer_list<std::pair<const char*, platform::Variant>>;
/// The first column of the first row of sql on db; Null when there is none.
platform::Variant Primeiro(platform::db::TDatabase& db, const std::string& sql, Valores valores);
/// Runs sql (a statement or a block) on db.
void Executa(platform::db::TDatabase& db, const std::string& sql, Valores valores);
}  // namespace checkout

enum class TAutenticacao { BASIC, OAUTH2 };

class TBrivantaCheckoutConn {
 public:
  /// Opens nothing yet; FDConnection connects on its first query.
  TBrivantaCheckoutConn();
  ~TBrivantaCheckoutConn();
  TBrivantaCheckoutConn(const TBrivantaCheckoutConn&) = delete;
  TBrivantaCheckoutConn& operator=(const TBrivantaCheckoutConn&) = delete;

  /// The module's own connection; without the library's main connection its
  /// opening fails with "Não foi possível conectar ao banco de dados.".
  platform::db::TDatabase& FDConnection();

  /// A resource of that name (any case) under the API of key AIdAPI, which has a URL.
  bool RecursoHabilitado(std::string_view AIdAPI, std::string_view ANomeRecurso);
  /// The matching resource's service path; ANomeRecurso when none matches.
  /// Throws EConvertError when AIdAPI is not an integer.
  std::string RetornaNomeServico(std::string_view AIdAPI, std::string_view ANomeRecurso);
  /// "delete" for a first letter D, "insert" for I, "update" otherwise.
  static std::string RetornaOperacao(std::string_view AOperacao);
  /// {"documento", "operacao", "id_integracao" as a bare number}; nothing calls it.
  static std::string RetornaHeadJson(std::string_view ADocumento, std::string_view AOperacao,
                                     std::string_view Aid_integracao);
  /// The reply of an expired payment link, its three dates the universal time now.
  static std::string RetornaJsonLinkExpirado();

  /// Sends AJson to AServico (plus "/" AParametro when not empty) of the API
  /// AIdAPI with the method of the letter AOperacao (I POST, G GET, U PUT,
  /// D DELETE, any other PATCH), the body on every method, and logs the call
  /// under resource ARecurso, the label of AMetodoLog and key Aid_integracao.
  /// "OK", with the reply in AJsonRetorno and its status in AStatusCode; else
  /// the error reply of "URL API não informado." (status 500) or "Erro ao
  /// executar " and the reply text (the status received; unchanged when no
  /// reply came). A 404 without body with AVerificaVigencia and not
  /// ADataVigente is "OK" with the expired-link reply. Never throws.
  std::string RequestJson(std::string_view AIdAPI, std::string_view AOperacao, std::string_view AServico,
                          std::string_view ARecurso, std::string_view Aid_integracao, std::string_view AJson,
                          std::string_view AParametro, int& AStatusCode, std::string& AJsonRetorno,
                          std::string_view AMetodoLog, TAutenticacao AAutenticacao, bool AVerificaVigencia,
                          bool ADataVigente);

  /// One log row of a call, its resource's pointer and last message, in one
  /// transaction; nothing for a resource of another API or none. Never throws.
  void GravaLogIntegracao(std::string_view AIdAPI, std::string_view ARecurso, std::string_view AMetodoLog,
                          int AStatusCode, std::string_view Aid_integracao, std::string_view AJsonEnvio,
                          std::string_view AJsonRetorno, std::string_view APrefixo);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace integrations
