// Webhooks_API_Conn.h - the REST connector of the integration tables.
//
// TConexao performs one configured call: TALVO_MAT.INTEGRACAO_API names an
// API (base address, user, password), INTEGRACAO_RECURSO maps its resources
// to service paths, and every call is logged in INTEGRACAO_LOG, where a
// failed call stays pending until the next call for the same record and
// label resolves it.
//
// The log is written on a connection of the connector's own, so it outlives
// a rollback of the caller's work. In the one database file a second writer
// would wait on the lock of the caller's open transaction; while one is open
// the rows are held and written as soon as it has ended (GravaLogsPendentes,
// or LogAposTransacao around the caller's transaction), never lost, never
// blocking the save.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace integrations {

/// {"errorCode": "404", "status": "Erro", "message": message}, in that order.
std::string RetornaJsonErro(std::string_view message);

class TConexao {
 public:
  /// Opens the own connection with the main connection's server, user and
  /// password and enables the application role; throws when it cannot.
  TConexao();
  ~TConexao();
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;

  /// A resource of that name (any case) under an API whose name contains ANomeApi (any case) with a URL.
  bool RecursoHabilitado(std::string_view ANomeApi, std::string_view ANomeRecurso);
  /// The matching resource's service path; ANomeRecurso itself when none matches.
  std::string RetornaNomeServico(std::string_view ANomeApi, std::string_view ANomeRecurso);
  /// "delete" for a first letter D, "insert" for I, "update" otherwise.
  static std::string RetornaOperacao(std::string_view AOperacao);
  /// {"documento", "operacao", "id_integracao" as a bare number (0 when not one)}.
  static std::string RetornaHeadJson(std::string_view ADocumento, std::string_view AOperacao,
                                     std::string_view Aid_integracao);

  /// Sends the JSON text AJson to AServico of the API named ANomeApi (any
  /// case, exact) with the request of the letter AOperacao (I POST, U PUT,
  /// D DELETE, others nothing), logs it under the label of AMetodoLog and the
  /// key Aid_integracao, and returns: the error reply "URL API não informado."
  /// without an API or address (nothing sent or logged); the error body (or
  /// the error reply "403 : Permissão negada") of an HTTP error reply; with
  /// AJsonRetorno "N", "OK" for a reply whose status is "OK" and the reply
  /// itself when it has no status; otherwise the reply as received. Throws
  /// platform::Exception, after logging, on a transport failure, a reply
  /// without "status" and "message", or (with "N") another status, whose
  /// message is then the reply's.
  std::string RequestJson(std::string_view ANomeApi, std::string_view AOperacao,
                          std::string_view AServico, std::string_view Aid_integracao,
                          std::string_view AJson, int& AStatusCode, std::string_view AMetodoLog,
                          std::string_view AJsonRetorno);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// Writes the held log rows when the main connection has no transaction open;
/// keeps them otherwise or when the write fails. Never throws; the count left.
std::size_t GravaLogsPendentes();

/// Declared before the caller's transaction guard: writes the held log rows once it has ended.
class LogAposTransacao {
 public:
  LogAposTransacao() = default;
  ~LogAposTransacao() { GravaLogsPendentes(); }
  LogAposTransacao(const LogAposTransacao&) = delete;
  LogAposTransacao& operator=(const LogAposTransacao&) = delete;
};

}  // namespace integrations
