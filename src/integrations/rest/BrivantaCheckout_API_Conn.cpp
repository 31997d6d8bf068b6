// BrivantaCheckout_API_Conn.cpp - TBrivantaCheckoutConn: one call of the
// checkout's REST API and its log, on a connection of the module's own.
//
// A call, step by step (RequestJson):
//   1. the API row by key: no URL, status 500 and the error reply;
//   2. the client: base address, bearer token or basic user and password,
//      redirects followed on the same server only, credentials refused over
//      plain http unless PermiteSenhaHttpSemTLS;
//   3. the request with its body (GET and DELETE too), the reply and its
//      status kept; above 299 a failure, unless it is the expired-link case;
//   4. the log (GravaLogIntegracao): its row, then its texts, then the
//      resource's pointer and last message, in one transaction; earlier rows
//      are never resolved; a failure inside it is ignored.
// A failure logs the error reply as the call's reply and becomes the result.
#include "integrations/rest/BrivantaCheckout_API_Conn.h"

#include "integrations/rest/Webhooks_API_Conn.h"
#include "platform/DateUtils.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/http/Http.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace integrations {

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::db::TQuery;
using Json = nlohmann::ordered_json;
using checkout::Executa;
using checkout::Primeiro;

// An empty text is bound as Null. In a lookup such as UPPER(NOME_RECURSO) = UPPER(:nome_recurso) a
// Null matches no row, so an empty resource name is simply not found, and the token request of
// atualizaToken stays out of the log that way.
Variant texto(std::string_view t) { return t.empty() ? Variant::Null() : Variant(std::string(t)); }

/// The API key as a number; Null (no API) for a text that is not an integer.
Variant chaveApi(std::string_view id) {
  std::int64_t n = 0;
  // A Null key equals no ID_INTEGRACAO_API, so a bad key ends like an unknown API:
  // RecursoHabilitado answers false and RequestJson gives its missing-URL error.
  if (!platform::TryStrToInt64(platform::Trim(id), n)) return Variant::Null();
  return Variant(n);
}

// Values are bound by name, so their order in valores is free, but each name must be spelled as in
// sql, without the colon.
void prepara(TQuery& q, TDatabase& db, const std::string& sql, checkout::Valores valores) {
  q.DatabaseName = db.DatabaseName;
  q.SQL.SetText(sql);
  for (const auto& [nome, valor] : valores) q.ParamByName(nome).SetValue(valor);
}

// Shared tail of RecursoHabilitado and RetornaNomeServico; both must bind nome_recurso and
// id_integracao_api. An API row without a URL makes its resources count as missing here.
constexpr const char* kRecursoDaApi =
    " FROM TALVO_MAT.INTEGRACAO_RECURSO R, TALVO_MAT.INTEGRACAO_API A"
    " WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"
    "   AND UPPER(R.NOME_RECURSO) = UPPER(:nome_recurso)"
    "   AND A.ID_INTEGRACAO_API = :id_integracao_api AND A.URL IS NOT NULL";

// Bytes that are not valid UTF-8 are replaced. The library would otherwise throw an exception of
// its own type, which the handlers of platform::Exception do not catch.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// A Null first column and an empty result look the same to the caller. Queries that must tell them
// apart select something that cannot be null, such as the constant 1 or NVL(R.STORED_PROCEDURE, '
// ').
Variant checkout::Primeiro(TDatabase& db, const std::string& sql, Valores valores) {
  TQuery q;
  prepara(q, db, sql, valores);
  q.Open();
  return q.IsEmpty() ? Variant::Null() : q.Fields(0).Value();
}

void checkout::Executa(TDatabase& db, const std::string& sql, Valores valores) {
  TQuery q;
  prepara(q, db, sql, valores);
  q.ExecSQL();
}

// Held behind a pointer so that the header needs no more than a forward declaration of TDatabase.
struct TBrivantaCheckoutConn::Impl {
  TDatabase FDConnection;
  Impl() { PreparaConexaoPropria(FDConnection, "FDConnection_Checkout", true); }
};

TBrivantaCheckoutConn::TBrivantaCheckoutConn() : d(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it; the connection is
// closed while Impl is still alive.
TBrivantaCheckoutConn::~TBrivantaCheckoutConn() { d->FDConnection.Close(); }

TDatabase& TBrivantaCheckoutConn::FDConnection() { return d->FDConnection; }

bool TBrivantaCheckoutConn::RecursoHabilitado(std::string_view AIdAPI, std::string_view ANomeRecurso) {
  const std::string sql = std::string("SELECT 1") + kRecursoDaApi;
  return !Primeiro(d->FDConnection, sql.c_str(),
                   {{"nome_recurso", texto(ANomeRecurso)}, {"id_integracao_api", chaveApi(AIdAPI)}})
              .IsNull();
}

std::string TBrivantaCheckoutConn::RetornaNomeServico(std::string_view AIdAPI, std::string_view ANomeRecurso) {
  // Converted before the query, unlike the lenient chaveApi, so a key that is not an integer
  // raises an error instead of passing for a resource that was not found.
  const std::int64_t id = platform::StrToInt64(platform::Trim(AIdAPI));
  const std::string sql = std::string("SELECT NVL(R.STORED_PROCEDURE, ' ')") + kRecursoDaApi;
  const Variant caminho =
      Primeiro(d->FDConnection, sql.c_str(), {{"nome_recurso", texto(ANomeRecurso)}, {"id_integracao_api", Variant(id)}});
  // Null means that no row matched. A matching row with no STORED_PROCEDURE arrives as one blank,
  // is trimmed to an empty path and does not fall back to the resource's name.
  if (caminho.IsNull()) return std::string(ANomeRecurso);
  return platform::Trim(caminho.AsString());
}

std::string TBrivantaCheckoutConn::RetornaOperacao(std::string_view AOperacao) {
  return TConexao::RetornaOperacao(AOperacao);
}

std::string TBrivantaCheckoutConn::RetornaHeadJson(std::string_view ADocumento, std::string_view AOperacao,
                                                   std::string_view Aid_integracao) {
  return TConexao::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
}

std::string TBrivantaCheckoutConn::RetornaJsonLinkExpirado() {
  // One instant for the three dates, so that the reply is consistent in itself.
  const std::string agora = platform::DateToISO8601(platform::ToUniversalTime(platform::Now()), true);
  // The fields are those gravaRetornoIDLink reads. There "EXPIRED" becomes status 4, which cancels
  // the order; the price "0" is read as the integer 0; and the empty orderNumber is bound as Null,
  // so the stored one is kept.
  Json pagamento;
  pagamento["$id"] = "3";
  pagamento["price"] = "0";
  pagamento["numberOfPayments"] = "1";
  pagamento["createdDate"] = agora;
  pagamento["status"] = "EXPIRED";
  Json pedido;
  pedido["$id"] = "2";
  pedido["orderNumber"] = "";
  pedido["createdDate"] = agora;
  pedido["payment"] = std::move(pagamento);
  Json j;
  j["$id"] = "1";
  j["productId"] = "";
  j["createdDate"] = agora;
  j["orders"] = Json::array({std::move(pedido)});
  return dump(j);
}

std::string TBrivantaCheckoutConn::RequestJson(std::string_view AIdAPI, std::string_view AOperacao,
                                               std::string_view AServico, std::string_view ARecurso,
                                               std::string_view Aid_integracao, std::string_view AJson,
                                               std::string_view AParametro, int& AStatusCode,
                                               std::string& AJsonRetorno, std::string_view AMetodoLog,
                                               TAutenticacao AAutenticacao, bool AVerificaVigencia,
                                               bool ADataVigente) {
  // Cleared before anything can fail, so a call that gets no reply leaves it empty. AJson must not
  // be a view of the same string, since the body is copied after this.
  AJsonRetorno.clear();
  const std::string corpo(AJson);
  std::string falha;
  try {
    // TDadosAPI
    std::string url, usuario, senha, token;
    {
      // The row is read again on every call, so a token that atualizaToken has just stored is used
      // without being passed along. The inner scope ends the query before the request starts.
      TQuery api;
      prepara(api, d->FDConnection,
              "SELECT ID_INTEGRACAO_API, NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA, TRIM(TOKEN) TOKEN"
              "  FROM TALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :id_integracao_api",
              {{"id_integracao_api", chaveApi(AIdAPI)}});
      api.Open();
      if (!api.IsEmpty() && !api.FieldByName("URL").IsNull()) {
        url = api.FieldByName("URL").AsString();
        usuario = api.FieldByName("USUARIO").AsString();
        senha = api.FieldByName("SENHA").AsString();
        token = api.FieldByName("TOKEN").AsString();
      }
    }
    // Covers an unknown key, a Null URL and an empty one alike. It also guarantees that url.back()
    // below has a character to read.
    if (url.empty()) {
      AStatusCode = 500;
      AJsonRetorno = RetornaJsonErro("URL API não informado.");
      throw platform::Exception("URL API não informado.");
    }
    // One final slash is dropped because endereco adds its own: "base/" and "links" give
    // "base/links", not "base//links".
    if (url.back() == '/') url.pop_back();

    platform::http::TIdHTTP http;
    // The shared settings come first, so the values assigned below are the ones that hold for this
    // call.
    platform::http::AplicaAjustes(http);
    http.HandleRedirects = true;
    http.Request.ContentType = "applicationx/www-form-urlencoded";
    http.Request.Accept = "application/json";
    if (AAutenticacao == TAutenticacao::BASIC) {
      http.Request.BasicAuthentication = true;
      http.Request.Username = usuario;
      http.Request.Password = senha;
    } else {
      http.Request.AddBearerToken(token);
    }
    // Only after both branches have handed the credentials over; done earlier, the request would
    // carry zero bytes in their place.
    std::fill(senha.begin(), senha.end(), '\0');
    std::fill(token.begin(), token.end(), '\0');
    std::string recurso(AServico);
    // AParametro is appended as it stands, including slashes and a query part such as
    // "/capture?amount=8000". The caller must have percent-encoded its variable pieces already.
    if (!AParametro.empty()) recurso += "/" + std::string(AParametro);
    const std::string endereco = url + "/" + recurso;

    bool sintetica = false;
    try {
      constexpr const char* kTipo = "application/json";
      // The test for an empty text comes first because a view without characters has no element 0;
      // an empty operation falls to the default.
      switch (AOperacao.empty() ? '\0' : AOperacao[0]) {
        case 'I': AJsonRetorno = http.Post(endereco, corpo, kTipo); break;
        case 'G': AJsonRetorno = http.Get(endereco, corpo, kTipo); break;
        case 'U': AJsonRetorno = http.Put(endereco, corpo, kTipo); break;
        case 'D': AJsonRetorno = http.Delete(endereco, corpo, kTipo); break;
        default: AJsonRetorno = http.Patch(endereco, corpo, kTipo); break;
      }
      AStatusCode = http.ResponseCode();
    } catch (const platform::http::EIdHTTPProtocolException& e) {
      AJsonRetorno = e.ErrorMessage;
      AStatusCode = e.ErrorCode;
      // All four conditions are needed: the caller asked for the check, there is no body, the
      // status is 404 and the authorisation has run out. A 404 on a link still in force stays an
      // error. When the case applies, AStatusCode remains 404 although the result is "OK".
      if (!(AVerificaVigencia && AJsonRetorno.empty() && AStatusCode == 404 && !ADataVigente))
        throw platform::Exception("Erro ao executar " + AJsonRetorno);
      AJsonRetorno = RetornaJsonLinkExpirado();
      sintetica = true;
    } catch (const platform::http::ECredenciaisSemTLS& e) {
      // Ours: nothing was sent, and the reason is told.
      throw platform::Exception("Erro ao executar " + std::string(e.what()));
    } catch (const platform::http::EIdException&) {
      // No reply was stored in this case, so the message normally ends after its prefix, and
      // AStatusCode keeps the value the caller passed in.
      throw platform::Exception("Erro ao executar " + AJsonRetorno);
    }
    http.Request.ClearCredentials();
    // The caller gets the synthetic reply, but the log gets an empty one, so it shows what the
    // service really sent.
    GravaLogIntegracao(AIdAPI, ARecurso, AMetodoLog, AStatusCode, Aid_integracao, corpo,
                       sintetica ? std::string() : AJsonRetorno, "");
    return "OK";
  } catch (const platform::Exception& e) {
    falha = e.Message();
  }
  // Reached only through the handler above, since the successful path has returned. AJsonRetorno
  // may still hold the service's own text, while the result and the log carry the error reply.
  const std::string resultado = RetornaJsonErro(falha);
  GravaLogIntegracao(AIdAPI, ARecurso, AMetodoLog, AStatusCode, Aid_integracao, corpo, resultado, "");
  return resultado;
}

void TBrivantaCheckoutConn::GravaLogIntegracao(std::string_view AIdAPI, std::string_view ARecurso,
                                               std::string_view AMetodoLog, int AStatusCode,
                                               std::string_view Aid_integracao, std::string_view AJsonEnvio,
                                               std::string_view AJsonRetorno, std::string_view APrefixo) {
  try {
    // The status alone decides the row's situation, its resolve mark and the resource's last
    // message.
    const CategoriaStatus cat = CategoriaDoStatus(AStatusCode);
    std::string identificador = RetornaRotuloOperacao(AMetodoLog);
    if (!APrefixo.empty()) identificador = std::string(APrefixo) + " " + identificador;
    TDatabase& db = d->FDConnection;
    // TIntegracaoRecurso
    const Variant recurso = Primeiro(db,
                                     "SELECT ID_INTEGRACAO_RECURSO FROM TALVO_MAT.INTEGRACAO_RECURSO"
                                     " WHERE UPPER(NOME_RECURSO) = UPPER(:nome_recurso)"
                                     "   AND ID_INTEGRACAO_API = :id_integracao_api AND ROWNUM = 1",
                                     {{"nome_recurso", texto(ARecurso)}, {"id_integracao_api", chaveApi(AIdAPI)}});
    // Leaves before the transaction starts, so a call under an unknown or empty resource name
    // writes nothing and waits on no lock.
    if (recurso.IsNull()) return;
    if (!db.Connected()) db.Open();
    platform::db::TransactionGuard tx(db);
    Variant id;
    try {
      id = Primeiro(db, "SELECT talvo_mat.sq_integracao_log.NEXTVAL SEQUENCIAL FROM DUAL", {});
    } catch (const platform::Exception&) {
      throw platform::Exception("Sequence talvo_mat.sq_integracao_log não existe!");
    }
    // One value serves as the row's timestamp and as the resource's pointer, so the pointer
    // matches its latest log row exactly.
    const Variant agora = Variant::FromDate(platform::Now());
    Executa(db,
            "INSERT INTO TALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,"
            " IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO) VALUES (:id_integracao_log,"
            " :id_integracao_recurso, :timestamp_log, :identificador, :chave, :situacao, :resolve_integracao)",
            {{"id_integracao_log", id},
             {"id_integracao_recurso", recurso},
             {"timestamp_log", agora},
             {"identificador", Variant(identificador)},
             {"chave", texto(Aid_integracao)},
             {"situacao", Variant(std::string(cat.situacao))},
             {"resolve_integracao", Variant(cat.resolve)}});
    // The same reply goes into both JSON_RETORNO and MENSAGEM_RETORNO. As the insert is not
    // committed yet, a failure here does not leave a committed row without its texts.
    Executa(db,
            "UPDATE TALVO_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :json_envio, JSON_RETORNO = :json_retorno,"
            " MENSAGEM_RETORNO = :mensagem_retorno WHERE ID_INTEGRACAO_LOG = :id_integracao_log",
            {{"json_envio", texto(AJsonEnvio)},
             {"json_retorno", texto(AJsonRetorno)},
             {"mensagem_retorno", texto(AJsonRetorno)},
             {"id_integracao_log", id}});
    Executa(db,
            "UPDATE TALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :ponteiro_integracao,"
            " ULTIMA_MENSAGEM = :ultima_mensagem WHERE ID_INTEGRACAO_RECURSO = :id_integracao_recurso",
            {{"ponteiro_integracao", agora},
             {"ultima_mensagem", Variant(std::string(cat.ultimaMensagem))},
             {"id_integracao_recurso", recurso}});
    // The last step on purpose: an exception in any statement above skips it, and the handler
    // below then ends the method without a word to the caller.
    tx.Commit();
  } catch (const platform::Exception&) {
  }
}

}  // namespace integrations
