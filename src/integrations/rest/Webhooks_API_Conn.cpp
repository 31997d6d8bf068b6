// Webhooks_API_Conn.cpp - TConexao: one REST call of the integration tables
// and its log.
//
// The resource checks, the resource-name lookup and the log's sequence run
// on the main connection ("Data_Base"); the API row, the resource row and
// the log on the module's own connection. A call's log row carries:
//
//   status          situacao                                      ultima_mensagem               resolve
//   200-299         "Integração Concluida"                        "Integração OK"               0
//   300-414         "Integração Pendente (Cliente)"               "Integração com pendências"   1
//   500-511         "Integração Pendente (Servidor)"              "Integração com pendências"   1
//   10061           "Conexão Recusada (Servidor não está online)" "Não Houve Integração"        1
//   any other       "ERRO DESCONHECIDO"                           "Integração com pendências"   1
//
// A call's log row is complete (key, resource, time) when the call ends and
// is appended at once to the journal beside the database file, one field of
// the row per field of the record:
//
//   FIELD  CONTENT
//   0      ID_INTEGRACAO_LOG, decimal
//   1      ID_INTEGRACAO_RECURSO, decimal
//   2      TIMESTAMP_LOG as the date's number, shortest exact text; "" when null
//   3      IDENTIFICADOR
//   4      CHAVE
//   5      JSON_ENVIO
//   6      JSON_RETORNO
//   7      the message of the call ("" for none)
//   8      the call's status, decimal
//
// Why a journal and not a second connection to the database: the file has
// one writer at a time, and a save holds the writer's lock from its first
// write to its commit; a log row written on any connection to that file would
// wait for the save, and be lost with the process if it were killed first.
// The journal is another file: an append takes its lock for a few statements
// only, never while waiting on the database's.
//
// Moving the rows (moveDiario), oldest first, each in one transaction of the
// connector's own connection that also resolves the earlier pending rows and
// moves the resource's pointer:
//   1. only while the main connection of this process has no transaction
//      open (the move would wait on it: the same process holds its lock);
//   2. a row whose key the table holds already was moved by an earlier move
//      cut short before its removal, or by another session: nothing written;
//   3. the record leaves the journal after the move has committed, never
//      before, so a crash in between leaves it to be found by rule 2.
//   4. a row whose record and label have a later call in the table already
//      (moved first by another session) is written as resolved by that call,
//      and neither resolves rows nor moves the pointer: that call did both.
// A row that cannot be moved now stays in the journal for the next call,
// save or start of any session on the file; nothing is lost, and the call
// that logged it does not fail for it.
#include "integrations/rest/Webhooks_API_Conn.h"

#include "platform/Exception.h"
#include "platform/ProcessGlobal.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/http/Http.h"
#include "platform/oracle/Journal.h"
#include "platform/oracle/Session.h"
#include "platform/oracle/Transaction.h"
#include "platform/os/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace integrations {

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::oracle::Binds;
using platform::oracle::Journal;
using platform::oracle::Session;
using Json = nlohmann::ordered_json;

// A resource of that name (any case) under an API whose name contains :api (any case), with a URL.
constexpr const char* kRecursoDaApi =
    " FROM TALVO_MAT.INTEGRACAO_RECURSO R, TALVO_MAT.INTEGRACAO_API A"
    " WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"
    "   AND UPPER(R.NOME_RECURSO) = UPPER(:recurso)"
    "   AND INSTR(UPPER(A.NOME), UPPER(:api)) > 0 AND A.URL IS NOT NULL";

constexpr const char* kFormatoInvalido =
    "Atenção Json fora do padrão esperado pelo Brivanta ERP! Campos esperados: status e message, "
    "por favor verifique!";

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Session& principal() {
  TDatabase* db = TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Conexão principal (Data_Base) não encontrada");
  if (!db->Connected()) db->Open();
  return *db->Handle();
}

Variant valor(Session& s, std::string_view sql, Binds binds) {
  auto c = s.Query(sql, binds);
  return c->Next() ? c->Value(0) : Variant::Null();
}

Variant texto(std::string_view t) { return t.empty() ? Variant::Null() : Variant(std::string(t)); }

/// One log row, complete but for its writes (steps 6 to 8 of the log).
struct EntradaLog {
  std::int64_t id = 0;
  std::int64_t recurso = 0;
  Variant momento;
  std::string identificador, chave, jsonEnvio, jsonRetorno, mensagem;
  int status = 0;
};

// The record's fields, as drawn at the top of the file.
enum CampoDiario : std::size_t {
  kCampoId,
  kCampoRecurso,
  kCampoMomento,
  kCampoIdentificador,
  kCampoChave,
  kCampoEnvio,
  kCampoRetorno,
  kCampoMensagem,
  kCampoStatus,
  kCamposDiario
};

template <class T>
std::string numero(T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
bool leNumero(const std::string& t, T& v) {
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

std::vector<std::string> codifica(const EntradaLog& e) {
  std::vector<std::string> f(kCamposDiario);
  f[kCampoId] = numero(e.id);
  f[kCampoRecurso] = numero(e.recurso);
  if (!e.momento.IsClear()) f[kCampoMomento] = numero(static_cast<double>(e.momento.AsDateTime()));
  f[kCampoIdentificador] = e.identificador;
  f[kCampoChave] = e.chave;
  f[kCampoEnvio] = e.jsonEnvio;
  f[kCampoRetorno] = e.jsonRetorno;
  f[kCampoMensagem] = e.mensagem;
  f[kCampoStatus] = numero(e.status);
  return f;
}

/// False for a record not of this layout.
bool decodifica(const std::vector<std::string>& f, EntradaLog& e) {
  if (f.size() != kCamposDiario) return false;
  double momento = 0;
  if (!leNumero(f[kCampoId], e.id) || !leNumero(f[kCampoRecurso], e.recurso) ||
      !leNumero(f[kCampoStatus], e.status) ||
      (!f[kCampoMomento].empty() && !leNumero(f[kCampoMomento], momento)))
    return false;
  e.momento = f[kCampoMomento].empty() ? Variant::Null() : Variant::FromDate(momento);
  e.identificador = f[kCampoIdentificador];
  e.chave = f[kCampoChave];
  e.jsonEnvio = f[kCampoEnvio];
  e.jsonRetorno = f[kCampoRetorno];
  e.mensagem = f[kCampoMensagem];
  return true;
}

/// The journal of a database in memory, which no other process can open.
struct DiarioEmMemoria {
  Journal diario{":memory:"};
};

bool haDiario(const std::string& caminho) {
  std::error_code ec;
  return caminho == ":memory:" || std::filesystem::exists(caminho, ec);
}

/// The log's journal of the database file banco, open for one use (created when absent).
class Diario {
 public:
  explicit Diario(const std::string& banco) {
    const std::string caminho = DiarioDoLog(banco);
    if (caminho == ":memory:") {
      m_diario = &platform::Global<DiarioEmMemoria>().diario;
      return;
    }
    m_proprio = std::make_unique<Journal>(caminho);
    m_diario = m_proprio.get();
  }
  Journal* operator->() const { return m_diario; }
  Journal& operator*() const { return *m_diario; }

 private:
  std::unique_ptr<Journal> m_proprio;
  Journal* m_diario = nullptr;
};

struct EtapaParaTeste {
  std::function<void(EtapaMovimentoLog)> f;
};

void etapa(EtapaMovimentoLog e) {
  const auto& f = platform::Global<EtapaParaTeste>().f;
  if (f) f(e);
}

/// Writes one row (steps 6 to 8 of the log) in one transaction; nothing when the table has its key already.
void grava(Session& propria, const EntradaLog& e) {
  const CategoriaStatus cat = CategoriaDoStatus(e.status);
  platform::oracle::Transaction tx(propria);
  if (!valor(propria, "SELECT 1 FROM TALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = :id",
             {{"id", Variant(e.id)}})
           .IsNull())
    return;
  Binds resolve{{"novo", Variant(e.id)},
                {"recurso", Variant(e.recurso)},
                {"identificador", texto(e.identificador)},
                {"chave", texto(e.chave)}};
  // A later call for the same record and label reached the table first (its
  // session moved it while this row waited): that call resolved the earlier
  // rows and moved the resource's pointer already, and it resolves this row.
  const Variant posterior =
      valor(propria,
            "SELECT MIN(ID_INTEGRACAO_LOG) FROM TALVO_MAT.INTEGRACAO_LOG"
            " WHERE ID_INTEGRACAO_RECURSO = :recurso AND ID_INTEGRACAO_LOG > :novo"
            "   AND IDENTIFICADOR = :identificador AND CHAVE = :chave",
            resolve);
  std::int64_t anteriores = 0;
  if (posterior.IsNull())
    anteriores = propria.Execute(
        "UPDATE TALVO_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :novo, RESOLVE_INTEGRACAO = 0"
        " WHERE ID_INTEGRACAO_RECURSO = :recurso AND ID_INTEGRACAO_LOG < :novo"
        "   AND IDENTIFICADOR = :identificador AND CHAVE = :chave AND RESOLVE_INTEGRACAO = 1",
        resolve);
  const bool resolvida = !posterior.IsNull() && cat.resolve == 1;
  Binds linha{{"id", Variant(e.id)},
              {"recurso", Variant(e.recurso)},
              {"momento", e.momento},
              {"identificador", texto(e.identificador)},
              {"chave", texto(e.chave)},
              {"situacao", Variant(std::string(cat.situacao))},
              {"envio", texto(e.jsonEnvio)},
              {"retorno", texto(e.jsonRetorno)},
              {"mensagem", texto(e.mensagem.empty() ? e.jsonRetorno : e.mensagem)},
              {"resolve", Variant(resolvida ? 0 : cat.resolve)},
              {"resolvida_por", resolvida ? posterior : Variant::Null()}};
  propria.Execute(
      "INSERT INTO TALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO,"
      " TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO,"
      " RESOLVE_INTEGRACAO, ID_RESOLVE_INTEGRACAO) VALUES (:id, :recurso, :momento, :identificador,"
      " :chave, :situacao, :envio, :retorno, :mensagem, :resolve, :resolvida_por)",
      linha);
  // A success always moves the pointer; a failure only when it resolved
  // nothing, so that the pointer keeps the first of a run of failures.
  if (posterior.IsNull() && (anteriores == 0 || cat.resolve == 0)) {
    Binds recurso{{"momento", e.momento},
                  {"mensagem", Variant(std::string(cat.ultimaMensagem))},
                  {"recurso", Variant(e.recurso)}};
    propria.Execute(
        "UPDATE TALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :momento,"
        " ULTIMA_MENSAGEM = :mensagem WHERE ID_INTEGRACAO_RECURSO = :recurso",
        recurso);
  }
  etapa(EtapaMovimentoLog::AntesDoCommit);
  tx.Commit();
}

bool principalEmTransacao() {
  TDatabase* db = TDatabase::FindDatabase("Data_Base");
  return db && db->Connected() && db->InTransaction();
}

/// Moves the journal's rows into the table, oldest first, by the rules at the top of the file.
void moveDiario(Session& propria, Journal& diario) {
  for (const Journal::Record& r : diario.Records()) {
    if (principalEmTransacao()) return;
    EntradaLog e;
    if (!decodifica(r.fields, e)) continue;  // not of this layout: kept, not lost
    grava(propria, e);
    etapa(EtapaMovimentoLog::DepoisDoCommit);
    diario.Remove(r.id);
  }
}

/// Moves what it can now; a row left waits in the journal.
void tentaMover(Session& propria, const std::string& banco) {
  try {
    if (!haDiario(DiarioDoLog(banco))) return;
    Diario diario(banco);
    moveDiario(propria, *diario);
  } catch (const platform::Exception&) {
  }
}

/// Enables the application role with the password of the settings. A plain
/// SET ROLE takes no lock: an anonymous block would wait on the caller's open
/// transaction in the same database file.
void habilitaRole(Session& s) {
  Binds b{{"SENHA", Variant(platform::os::Setting("SenhaRoleAplicacao"))}};
  s.Execute("SET ROLE TALVO_USER IDENTIFIED BY :SENHA", b);
}

bool recusada(std::string_view mensagem) {
  return mensagem.find("Couldn't connect") != std::string_view::npos ||
         mensagem.find("Connection refused") != std::string_view::npos;
}

}  // namespace

CategoriaStatus CategoriaDoStatus(int status) {
  if (status >= 200 && status <= 299) return {"Integração Concluida", "Integração OK", 0};
  if (status >= 300 && status <= 414)
    return {"Integração Pendente (Cliente)", "Integração com pendências", 1};
  if (status >= 500 && status <= 511)
    return {"Integração Pendente (Servidor)", "Integração com pendências", 1};
  if (status == 10061)
    return {"Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1};
  return {"ERRO DESCONHECIDO", "Integração com pendências", 1};
}

std::string RetornaRotuloOperacao(std::string_view AOperacao) {
  switch (AOperacao.empty() ? '\0' : AOperacao[0]) {
    case 'I': return "INCLUSÃO";
    case 'U': return "ALTERAÇÃO";
    case 'G': return "CONSULTA";
    case 'D': return "EXCLUSÃO";
    default: return "PATCH";
  }
}

void PreparaConexaoPropria(TDatabase& c, std::string_view nome, bool nls) {
  static std::atomic<int> serie{0};
  c.Name = std::string(nome);
  c.DatabaseName = std::string(nome) + "_" + std::to_string(++serie);
  c.LoginPrompt = false;
  c.BeforeConnect = [](TDatabase& propria) {
    const TDatabase* db = TDatabase::FindDatabase("Data_Base");
    if (!db) throw platform::Exception("Não foi possível conectar ao banco de dados.");
    platform::TStringList p;
    for (const char* n : {"SERVER NAME", "USER NAME", "PASSWORD"})
      p.Add(std::string(n) + "=" + db->Params().Values(n));
    propria.SetParams(p);
  };
  c.AfterConnect = [nls](TDatabase& propria) {
    habilitaRole(*propria.Handle());
    if (!nls) return;
    Binds nenhum;
    propria.Handle()->Execute(" BEGIN TALVO.SET_NLS_PARAMETERS; END;", nenhum);
  };
}

std::string RetornaJsonErro(std::string_view message) {
  Json j;
  j["errorCode"] = "404";
  j["status"] = "Erro";
  j["message"] = std::string(message);
  return dump(j);
}

struct TConexao::Impl {
  TDatabase Conexao;
  std::string banco;  ///< the main connection's file: the journal lies beside it
  Session& propria() { return *Conexao.Handle(); }
};

TConexao::TConexao() : d(std::make_unique<Impl>()) {
  d->banco = principal().Path();
  PreparaConexaoPropria(d->Conexao, "Conexao_Webhooks", false);
  d->Conexao.Name = "Conexao";
  d->Conexao.Open();
  // Rows left by an earlier call, of this process or another, go first.
  tentaMover(d->propria(), d->banco);
}

TConexao::~TConexao() { d->Conexao.Close(); }

bool TConexao::RecursoHabilitado(std::string_view ANomeApi, std::string_view ANomeRecurso) {
  return !valor(principal(), std::string("SELECT 1") + kRecursoDaApi,
                {{"recurso", texto(ANomeRecurso)}, {"api", texto(ANomeApi)}})
              .IsNull();
}

std::string TConexao::RetornaNomeServico(std::string_view ANomeApi, std::string_view ANomeRecurso) {
  Binds b{{"recurso", texto(ANomeRecurso)}, {"api", texto(ANomeApi)}};
  auto c = principal().Query(std::string("SELECT R.STORED_PROCEDURE") + kRecursoDaApi, b);
  // A resource without a path posts to the API's address itself.
  if (c->Next()) return c->Value(0).IsNull() ? std::string() : c->Value(0).AsString();
  return std::string(ANomeRecurso);
}

std::string TConexao::RetornaOperacao(std::string_view AOperacao) {
  if (!AOperacao.empty() && AOperacao[0] == 'D') return "delete";
  if (!AOperacao.empty() && AOperacao[0] == 'I') return "insert";
  return "update";
}

std::string TConexao::RetornaHeadJson(std::string_view ADocumento, std::string_view AOperacao,
                                      std::string_view Aid_integracao) {
  double id = 0;
  if (!platform::TryStrToFloat(platform::Trim(Aid_integracao), id)) id = 0;
  Json j;
  j["documento"] = std::string(ADocumento);
  j["operacao"] = std::string(AOperacao);
  if (id == static_cast<double>(static_cast<std::int64_t>(id)))
    j["id_integracao"] = static_cast<std::int64_t>(id);
  else
    j["id_integracao"] = id;
  return dump(j);
}

std::string TConexao::RequestJson(std::string_view ANomeApi, std::string_view AOperacao,
                                  std::string_view AServico, std::string_view Aid_integracao,
                                  std::string_view AJson, int& AStatusCode,
                                  std::string_view AMetodoLog, std::string_view AJsonRetorno) {
  const std::string corpo(AJson);
  const std::string identificador = RetornaRotuloOperacao(AMetodoLog);
  const char letra = AOperacao.empty() ? '\0' : AOperacao[0];

  // TDadosAPI: the API of exactly that name, any case.
  Binds api{{"nome_api", Variant(platform::UpperCase(ANomeApi))}};
  auto q = d->propria().Query(
      "SELECT URL, USUARIO, SENHA FROM TALVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) = :nome_api", api);
  if (!q->Next() || q->Value(0).IsNull()) return RetornaJsonErro("URL API não informado.");
  std::string url = q->Value(0).AsString();
  if (!url.empty() && url.back() == '/') url.pop_back();
  std::string usuario = platform::Trim(q->Value(1).AsString());
  std::string senha = platform::Trim(q->Value(2).AsString());
  q.reset();
  const std::string endereco = url + "/" + std::string(AServico);

  // One log row of this call (GravaLogIntegracao): resource, key and time now,
  // into the journal at once; into the table now or once the caller's
  // transaction has ended.
  auto registra = [&](int status, const std::string& retorno, const std::string& mensagem) {
    Session& main = principal();
    Binds b{{"servico", texto(AServico)}, {"api", texto(ANomeApi)}};
    const Variant nome = valor(main,
                               "SELECT R.NOME_RECURSO FROM TALVO_MAT.INTEGRACAO_RECURSO R,"
                               " TALVO_MAT.INTEGRACAO_API A"
                               " WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"
                               "   AND UPPER(R.STORED_PROCEDURE) = UPPER(:servico)"
                               "   AND INSTR(UPPER(A.NOME), UPPER(:api)) > 0 AND A.URL IS NOT NULL",
                               b);
    const std::string nomeRecurso = nome.IsNull() ? std::string(AServico) : nome.AsString();
    const Variant recurso =
        valor(d->propria(),
              "SELECT ID_INTEGRACAO_RECURSO FROM TALVO_MAT.INTEGRACAO_RECURSO"
              " WHERE UPPER(NOME_RECURSO) = UPPER(:nome)"
              "   AND (:servico IS NULL OR INSTR(UPPER(STORED_PROCEDURE), UPPER(:servico)) > 0)"
              "   AND ROWNUM = 1",
              {{"nome", texto(nomeRecurso)}, {"servico", texto(AServico)}});
    if (recurso.IsNull()) return;
    EntradaLog e;
    try {
      e.id = valor(main, "SELECT talvo_mat.sq_integracao_log.NEXTVAL SEQUENCIAL FROM DUAL", {})
                 .AsInt64();
    } catch (const platform::Exception&) {
      throw platform::Exception("Sequence talvo_mat.sq_integracao_log não existe!");
    }
    e.recurso = recurso.AsInt64();
    e.momento = valor(main, "SELECT SYSDATE FROM DUAL", {});
    e.identificador = identificador;
    e.chave = std::string(Aid_integracao);
    e.jsonEnvio = corpo;
    e.jsonRetorno = retorno;
    e.mensagem = mensagem;
    e.status = status;
    Diario(d->banco)->Append(codifica(e));
    tentaMover(d->propria(), d->banco);
  };

  platform::http::TIdHTTP http;
  platform::http::AplicaAjustes(http);
  http.Request.ContentType = "application/json";
  http.Request.Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
  http.Request.AddHeader("Content-Encoding", "UTF-8");
  http.Request.AddHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
  if (!usuario.empty() || !senha.empty()) {
    http.Request.BasicAuthentication = true;
    http.Request.Username = usuario;
    http.Request.Password = senha;
  }
  std::fill(senha.begin(), senha.end(), '\0');

  std::string resposta;
  bool retida = false;
  try {
    switch (letra) {
      case 'I': resposta = http.Post(endereco, corpo, "application/json"); break;
      case 'U': resposta = http.Put(endereco, corpo, "application/json"); break;
      case 'D': resposta = http.Delete(endereco, corpo, "application/json"); break;
      default: break;
    }
    http.Request.ClearCredentials();
    if (letra == 'I' || letra == 'U' || letra == 'D') AStatusCode = http.ResponseCode();
    const std::size_t chave = resposta.find("\"mensagem\"");
    if (chave != std::string::npos) resposta.replace(chave, 10, "\"message\"");
    if (resposta.find("status") == std::string::npos ||
        resposta.find("message") == std::string::npos) {
      retida = true;
      throw platform::Exception(kFormatoInvalido);
    }
    registra(AStatusCode, resposta, {});
    if (AJsonRetorno != "N") return resposta;
    const Json j = Json::parse(resposta, nullptr, false);
    if (!j.is_object()) throw platform::Exception("Resposta do WebHooks não é um objeto JSON");
    const auto status = j.find("status");
    if (status == j.end()) return resposta;
    if (status->is_string() && status->get<std::string>() == "OK") return "OK";
    const auto message = j.find("message");
    std::string texto;
    if (message != j.end()) texto = message->is_string() ? message->get<std::string>() : dump(*message);
    throw platform::Exception(texto);
  } catch (const platform::http::EIdHTTPProtocolException& e) {
    http.Request.ClearCredentials();
    AStatusCode = e.ErrorCode;
    const std::string resultado = e.ErrorCode == 403 && platform::Trim(e.ErrorMessage).empty()
                                      ? RetornaJsonErro("403 : Permissão negada")
                                      : e.ErrorMessage;
    registra(e.ErrorCode, resultado, {});
    return resultado;
  } catch (const platform::Exception& e) {
    http.Request.ClearCredentials();
    const std::string falha = e.Message();
    const int status = recusada(falha) ? 10061 : 404;
    registra(status, retida ? resposta : RetornaJsonErro(falha), retida ? falha : std::string());
    throw platform::Exception(falha);
  }
}

std::size_t GravaLogsPendentes() {
  TDatabase* db = TDatabase::FindDatabase("Data_Base");
  if (!db || !db->Connected()) return 0;
  try {
    const std::string banco = db->Handle()->Path();
    if (!haDiario(DiarioDoLog(banco))) return 0;
    Diario diario(banco);
    if (diario->Count() > 0 && !db->InTransaction()) try {
        TConexao conexao;  // its opening moves what it can
      } catch (...) {
      }
    return diario->Count();
  } catch (...) {
    return 1;  // the journal cannot be read: not known to be empty
  }
}

std::string DiarioDoLog(const std::string& banco) {
  if (banco.empty() || banco == ":memory:") return ":memory:";
  return banco + "-integracao";
}

void DefineEtapaMovimentoLogParaTeste(std::function<void(EtapaMovimentoLog)> f) {
  platform::Global<EtapaParaTeste>().f = std::move(f);
}

}  // namespace integrations
