// Webhooks_API_Conn.h - the REST connector of the integration tables.
//
// TConexao performs one configured call: TALVO_MAT.INTEGRACAO_API names an
// API (base address, user, password), INTEGRACAO_RECURSO maps its resources
// to service paths, and every call is logged in INTEGRACAO_LOG, where a
// failed call stays pending until the next call for the same record and
// label resolves it.
//
// Every log row is written for good as its call ends, into a journal beside
// the database file (DiarioDoLog), and then moved into INTEGRACAO_LOG on the
// connector's own connection, in a short transaction of its own. The journal
// never waits on the lock of a caller's open transaction, so a save killed
// after the service answered still leaves the call logged; the move waits
// while the main connection has a transaction open and happens once it has
// ended (GravaLogsPendentes, or LogAposTransacao around the caller's
// transaction), or at the next call of any session on the same file.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::db {
class TDatabase;
}

namespace integrations {

/// {"errorCode": "404", "status": "Erro", "message": message}, in that order.
std::string RetornaJsonErro(std::string_view message);

/// What a call's status makes of its log row and of its resource.
struct CategoriaStatus {
  const char* situacao;        ///< the row's SITUACAO
  const char* ultimaMensagem;  ///< the resource's ULTIMA_MENSAGEM
  int resolve;                 ///< the row's RESOLVE_INTEGRACAO: 1 while the call needs resolving
};
/// 200-299 done, 300-414 client, 500-511 server, 10061 refused; any other "ERRO DESCONHECIDO".
CategoriaStatus CategoriaDoStatus(int status);
/// The log label of an operation letter (I, U, G, D); "PATCH" for any other, an empty text included.
std::string RetornaRotuloOperacao(std::string_view AOperacao);

/// Sets c up as a connection of the library's own, named nome plus a serial:
/// on connecting it takes the main connection's "SERVER NAME", "USER NAME" and
/// "PASSWORD" (no main connection: "Não foi possível conectar ao banco de
/// dados."), then enables the application role with the role password of the
/// settings and, with nls, runs TALVO.SET_NLS_PARAMETERS. Opens nothing itself.
void PreparaConexaoPropria(platform::db::TDatabase& c, std::string_view nome, bool nls);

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

/// Moves the journal's log rows into INTEGRACAO_LOG when the main connection
/// has no transaction open; keeps them otherwise or when the move fails.
/// Never throws; the count left in the journal (1 when it cannot be read).
std::size_t GravaLogsPendentes();

/// The file of the log's journal beside the database file banco (banco + "-integracao");
/// ":memory:" for a database in memory, whose journal the process keeps.
std::string DiarioDoLog(const std::string& banco);

/// Where the move of one log row from the journal into the table stands.
enum class EtapaMovimentoLog { AntesDoCommit, DepoisDoCommit };
/// Test seam: called at each stage of every row's move; an empty function removes it.
void DefineEtapaMovimentoLogParaTeste(std::function<void(EtapaMovimentoLog)> etapa);

/// Declared before the caller's transaction guard: moves the journal's log rows once it has ended.
class LogAposTransacao {
 public:
  LogAposTransacao() = default;
  ~LogAposTransacao() { GravaLogsPendentes(); }
  LogAposTransacao(const LogAposTransacao&) = delete;
  LogAposTransacao& operator=(const LogAposTransacao&) = delete;
};

}  // namespace integrations
