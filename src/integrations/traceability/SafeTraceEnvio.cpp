// SafeTraceEnvio.cpp - stores, sends and marks the SafeTrace messages of a
// shipping manifest.
//
// The manifest's row in TALVO_VEN.SAFETRACE:
//   1. no row -> "E": GravarXMLSafeTrace stores the first message;
//   2. "E" again, with the send's date and user, after each order sent
//      (AtualizarEnvioSafeTrace);
//   3. "P" after any failure of building, storing or sending
//      (AtualizarSituacaoSafeTrace), with a notice queued in TALVO.NOTIFICACAO;
//      a later run that sends every order returns it to "E".
// The rows of TALVO_VEN.SAFETRACE_PEDIDO keep "E" from their insert.
//
// Every write goes through the dataset layer on the main connection, each
// step in one transaction that commits, so that the connection "SafeTrace",
// opened for each send with the main connection's parameters, reads the
// stored texts back. The client library is loaded from the host's folder for
// each call and unloaded after it; a file or folder another account could
// have written is refused before anything is loaded from it.
#include "integrations/traceability/SafeTraceEnvio.h"

#include "integrations/traceability/WSIntegracaoSafeTrace.h"
#include "integrations/traceability/dllsafetrace/DLLSafeTrace.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/forms/ContratosFaturamento.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/oracle/Session.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace integrations {

namespace {

using platform::Variant;
using platform::db::TDatabase;
using platform::db::TQuery;
using platform::db::TransactionGuard;

// Empty means ChamarEnvioXML loads the library from the executable's folder; a folder set here
// stays in force for the whole process until it is set back to empty.
std::string g_pastaTeste;

// Looks the main connection up by name on each call and opens it if it is closed, so callers can
// start a transaction on the result straight away. The returned object belongs to the dataset
// layer, not to the caller.
TDatabase& banco() {
  TDatabase* db = TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Conexão principal (Data_Base) não encontrada");
  if (!db->Connected()) db->Open();
  return *db;
}

// The keys travel as double through the public functions and are bound as integers. Rounding to
// the nearest whole number, instead of cutting, keeps a value such as 1041.9999999 on key 1042.
Variant chave(double v) { return Variant(static_cast<std::int64_t>(std::llround(v))); }

// Null and empty text become the same empty string, so one empty() test in the callers covers both
// a parameter that was never filled in and a blank one.
std::string texto(const platform::db::TField& f) { return f.IsNull() ? std::string() : f.AsString(); }

/// One statement on the main connection through the dataset layer.
void executa(const char* sql, const std::function<void(TQuery&)>& binds) {
  // The binds callback runs after the SQL is set, because the parameters it looks up by name come
  // from that text. Nothing is committed here: the callers hold a TransactionGuard around the call
  // and commit it themselves.
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  binds(q);
  q.ExecSQL();
}

constexpr const char* kParametros =
    "SELECT INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE,"
    "       DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE"
    "  FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Serves two callers: grava only asks whether a row comes back, while NotificarFalhaSafeTrace uses
// the id itself as the notice's key.
constexpr const char* kExisteRomaneio =
    "SELECT ID_SAFETRACE FROM TALVO_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";
// SITUACAO and the send's date and user are left alone. A manifest marked "P" whose message is
// stored again therefore stays "P" until AtualizarEnvioSafeTrace runs after a send.
constexpr const char* kAtualizaRomaneio =
    "UPDATE TALVO_VEN.SAFETRACE SET XML_REMESSA = :XML_REMESSA, DATA_GERACAO = SYSDATE, USUARIO_GERACAO = USER"
    " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";
constexpr const char* kInsereRomaneio =
    "INSERT INTO TALVO_VEN.SAFETRACE (ID_SAFETRACE, SEQUENCIAL_ROMANEIO, XML_REMESSA, DATA_GERACAO,"
    " USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL)"
    " VALUES (TALVO_VEN.SQ_SAFETRACE.NEXTVAL, :SEQUENCIAL_ROMANEIO, :XML_REMESSA, SYSDATE, USER, 'E', 0)";
constexpr const char* kExistePedido =
    "SELECT ID_SAFETRACE_PEDIDO FROM TALVO_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";
constexpr const char* kAtualizaPedido =
    "UPDATE TALVO_VEN.SAFETRACE_PEDIDO SET XML_REMESSA = :XML_REMESSA, DATA_GERACAO = SYSDATE,"
    " USUARIO_GERACAO = USER WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";
constexpr const char* kInserePedido =
    "INSERT INTO TALVO_VEN.SAFETRACE_PEDIDO (ID_SAFETRACE_PEDIDO, SEQUENCIAL_PEDIDO, XML_REMESSA, DATA_GERACAO,"
    " USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL)"
    " VALUES (TALVO_VEN.SQ_SAFETRACE_PEDIDO.NEXTVAL, :SEQUENCIAL_PEDIDO, :XML_REMESSA, SYSDATE, USER, 'E', 0)";

// An order yields a row only if its customer has ATIVO_SAFE_TRACE = 1, it belongs to the given
// manifest and its stored text is not null. When one of these fails the query is empty,
// enviaPedido counts no sends and EnviarRomaneioSafeTrace treats that as a failure.
constexpr const char* kTextosPedido =
    "SELECT P.SEQUENCIAL_PEDIDO, SP.XML_REMESSA"
    "  FROM TALVO_FIN.CLIENTE C, TALVO_VEN.PEDIDO P, TALVO_VEN.SAFETRACE_PEDIDO SP"
    " WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND C.ATIVO_SAFE_TRACE = 1"
    "   AND P.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO"
    "   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
    "   AND SP.XML_REMESSA IS NOT NULL";

constexpr const char* kModelo =
    "SELECT PN.REMETENTE_DEFAULT, PN.ID_PROCESSO_NOTIFICACAO, AUT.ASSUNTO, AUT.MENSAGEM"
    "  FROM TALVO.PROCESSO_NOTIFICACAO PN, TALVO.AUTO_TEXTO AUT"
    " WHERE PN.ID_PROCESSO_NOTIFICACAO = AUT.ID_PROCESSO_NOTIFICACAO AND AUT.ID_AUTO_TEXTO = :ID_AUTO_TEXTO";

constexpr const char* kInsereNotificacao =
    "BEGIN\n"
    "  INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,\n"
    "         TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA, TENTATIVAS)\n"
    "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, TRUNC(SYSDATE), TRIM(USER), 'E', :REMETENTE,\n"
    "         :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'TALVO_VEN.SAFETRACE', :CHAVE, :CODIGO_EMPRESA, 0);\n"
    "END;";

/// Stores one text under its key: the row's update, or an insert with the next id.
void grava(const char* existe, const char* atualiza, const char* insere, const char* campo, const Variant& chaveRow,
           const std::string& xml) {
  // campo is the name of the key's parameter in all three statements, so existe, atualiza and
  // insere must spell it alike. The two writing statements must also both have a parameter named
  // XML_REMESSA.
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(existe);
  q.ParamByName(campo).SetValue(chaveRow);
  q.Open();
  const bool ha = !q.Eof();
  q.Close();
  executa(ha ? atualiza : insere, [&](TQuery& w) {
    // The text is bound as a memo because a message can outgrow what Oracle accepts as an ordinary
    // character bind. The type is set before the value so that the value is stored under it.
    w.ParamByName("XML_REMESSA").DataType = platform::db::TFieldType::ftMemo;
    w.ParamByName("XML_REMESSA").SetAsString(xml);
    w.ParamByName(campo).SetValue(chaveRow);
  });
}

/// Lines joined by CR LF, with one after the last.
std::string linhasCRLF(const std::string& texto) {
  // Splitting and joining again evens out the line ends whatever the stored text used: "a" and "b"
  // on two lines become "a\r\nb\r\n", also when the last line had no line end of its own.
  platform::TStringList l;
  l.SetText(texto);
  std::string r;
  for (int i = 0; i < l.Count(); ++i) r += l[i] + "\r\n";
  return r;
}

/// The connection "SafeTrace": Database1's parameters, blobs read whole.
class ConexaoSafeTrace {
 public:
  ConexaoSafeTrace() {
    // Queries find their connection by DatabaseName, so each instance takes a fresh number: the
    // first is SafeTrace_1, the next SafeTrace_2. The counter is atomic so that two threads cannot
    // draw the same name.
    static std::atomic<int> serie{0};
    platform::TStringList p;
    // The parameters are copied into a list of their own, so the blob settings added next apply to
    // this connection and not to the main one.
    p.Assign(banco().Params());
    p.SetValues("BLOB SIZE", "32768");
    p.SetValues("BLOBS TO CACHE", "32768");
    m_db.Name = "SafeTrace";
    m_db.DatabaseName = "SafeTrace_" + std::to_string(++serie);
    m_db.LoginPrompt = false;
    m_db.SetParams(p);
    // An enabled role, the NLS settings and the current company belong to a single Oracle session,
    // so what the main connection has set up does not carry over and is set again here. The
    // handler must be assigned before Open, which triggers it.
    m_db.AfterConnect = [](TDatabase& c) {
      platform::oracle::Session& s = *c.Handle();
      platform::oracle::Binds role{{"SENHA", Variant(platform::os::Setting("SenhaRoleAplicacao"))}};
      s.Execute("SET ROLE TALVO_USER IDENTIFIED BY :SENHA", role);
      platform::oracle::Binds nada;
      s.Execute("BEGIN TALVO.SET_NLS_PARAMETERS; END;", nada);
      double empresa = 1;
      // A missing or unreadable DEFAULT COMPANY means company 1. The value is assigned again after
      // a failed conversion, so the result does not depend on what the conversion left in the
      // variable.
      if (!platform::TryStrToFloat(c.Params().Values("DEFAULT COMPANY"), empresa)) empresa = 1;
      platform::oracle::Binds emp{{"empresa", Variant(empresa)}};
      s.Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(:empresa); END;", emp);
    };
    m_db.Open();
  }
  ~ConexaoSafeTrace() { m_db.Close(); }
  ConexaoSafeTrace(const ConexaoSafeTrace&) = delete;
  ConexaoSafeTrace& operator=(const ConexaoSafeTrace&) = delete;
  const std::string& Nome() const { return m_db.DatabaseName; }

 private:
  TDatabase m_db;
};

/// The replies for the order's stored texts; enviados counts the calls.
std::string enviaPedido(const std::string& url, const std::string& usuario, const std::string& senha,
                        double pedido, double romaneio, int& enviados) {
  // Reset first, so the caller reads 0 if opening the connection or the query throws.
  enviados = 0;
  // Declared before the query on purpose: locals are destroyed in reverse order, so the query goes
  // first and the connection closes after it, also when a send throws.
  ConexaoSafeTrace conexao;
  TQuery q;
  q.DatabaseName = conexao.Nome();
  q.SQL.SetText(kTextosPedido);
  q.ParamByName("SEQUENCIAL_ROMANEIO").SetValue(chave(romaneio));
  q.ParamByName("SEQUENCIAL_PEDIDO").SetValue(chave(pedido));
  q.Open();
  std::string respostas;
  for (; !q.Eof(); q.Next()) {
    const std::string xml = linhasCRLF(q.FieldByName("XML_REMESSA").AsString());
    const std::string r = ChamarEnvioXML(url, xml, usuario, senha);
    // The post-increment both counts the call and decides on the separator: the first reply sees 0
    // and gets none, later ones get a comma. Replies "A" and "B" give "A, B" with enviados at 2. A
    // call that throws is not counted.
    respostas += (enviados++ ? ", " : "") + r;
  }
  q.Close();
  return respostas;
}

}  // namespace

void DefinePastaBibliotecaParaTeste(const std::string& Pasta) { g_pastaTeste = Pasta; }

void GravarXMLSafeTrace(const romaneio& Romaneio, double SEQUENCIAL_ROMANEIO) {
  std::string xml;
  // The manifest's message is built before any transaction opens, so a failure here leaves the
  // database untouched and carries its own wording, distinct from a failure to store.
  try {
    xml = GerarXMLSafeTrace(Romaneio);
  } catch (const std::exception& e) {
    throw ESafeTrace(std::string("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
                     e.what());
  }
  try {
    // The manifest's row and the rows of its orders share one transaction, so an error at any
    // order skips Commit for all of them. The commit must come before enviaPedido, whose separate
    // session sees only committed rows.
    TransactionGuard tx(banco());
    grava(kExisteRomaneio, kAtualizaRomaneio, kInsereRomaneio, "SEQUENCIAL_ROMANEIO", chave(SEQUENCIAL_ROMANEIO),
          xml);
    for (const auto& p : Romaneio.pedidos.itens)
      grava(kExistePedido, kAtualizaPedido, kInserePedido, "SEQUENCIAL_PEDIDO", Variant(p->numeroPedido),
            GerarXMLSafeTrace(*p));
    tx.Commit();
  } catch (const std::exception& e) {
    throw ESafeTrace(std::string("Erro na gravação do XML de Integração Safe Trace ") + e.what());
  }
}

std::string EnviarXMLSafeTrace(const std::string& URL, const std::string& Usuario, const std::string& Senha,
                               double SEQUENCIAL_PEDIDO, double SEQUENCIAL_ROMANEIO) {
  int enviados = 0;
  // The count of sends is dropped here, so an empty result can mean that no text was found or that
  // the replies were empty. Callers who must tell these apart need enviaPedido's count, as
  // EnviarRomaneioSafeTrace does.
  return enviaPedido(URL, Usuario, Senha, SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, enviados);
}

std::string ChamarEnvioXML(const std::string& URL, const std::string& XML, const std::string& Usuario,
                           const std::string& Senha) {
  const std::string pasta = g_pastaTeste.empty() ? platform::os::ExecutableDir() : g_pastaTeste;
  const std::string arquivo = platform::os::JoinPath(pasta, kBibliotecaSafeTrace);
  // Tested separately so that a missing library gets its own message instead of the loader's.
  if (::access(arquivo.c_str(), F_OK) != 0)
    throw ESafeTrace("DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique.");
  // Code loaded into the process must be what this account or the administrator put there.
  if (!core::ArquivoSoNosso(pasta, true) || !core::ArquivoSoNosso(arquivo, false))
    throw ESafeTrace("A DLLSafeTrace em " + pasta +
                     " pode ter sido alterada por outro usuário e não foi carregada.");
  // RTLD_NOW resolves the library's function references during loading, so an unresolved one fails
  // here and not in the middle of a send. RTLD_LOCAL keeps its symbols from being used to resolve
  // those of libraries loaded later.
  void* h = ::dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* erro = ::dlerror();
    throw ESafeTrace(erro ? erro : "Não foi possível carregar a DLLSafeTrace.");
  }
  std::string resposta;
  try {
    // The symbol is looked up by its plain exported name, and the cast is unchecked: EnvioXMLFunc
    // must match the library's real signature and calling convention.
    auto envio = reinterpret_cast<EnvioXMLFunc>(::dlsym(h, "envioXML"));
    if (!envio) throw ESafeTrace("Falha na comunicação com o WebService Safe Trace envioXML não encontrada.");
    // The system's 8-bit texts are UTF-8 here: the texts go as they are.
    const char* r = envio(URL.c_str(), XML.c_str(), Usuario.c_str(), Senha.c_str());
    // The reply is copied into a string before dlclose, since the returned pointer may lead into
    // memory that goes away with the library. A null reply becomes an empty string.
    resposta = r ? std::string(r) : std::string();
  } catch (...) {
    ::dlclose(h);
    throw;
  }
  ::dlclose(h);
  return resposta;
}

void AtualizarEnvioSafeTrace(const std::string& Situacao, double SEQUENCIAL_ROMANEIO) {
  // Stamps the send's date and user whatever Situacao is, unlike AtualizarSituacaoSafeTrace, which
  // does so only for "E".
  TransactionGuard tx(banco());
  executa("UPDATE TALVO_VEN.SAFETRACE SET DATA_ENVIO = SYSDATE, USUARIO_ENVIO = USER, SITUACAO = :SITUACAO"
          " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO",
          [&](TQuery& q) {
            q.ParamByName("SITUACAO").SetAsString(Situacao);
            q.ParamByName("SEQUENCIAL_ROMANEIO").SetValue(chave(SEQUENCIAL_ROMANEIO));
          });
  tx.Commit();
}

void AtualizarSituacaoSafeTrace(const std::string& Situacao, double SEQUENCIAL_ROMANEIO) {
  TransactionGuard tx(banco());
  // With a status other than "E" the date and user of the last send are kept, so a failed run does
  // not look like a send. If the manifest has no row yet, the update matches nothing and none is
  // created.
  executa(Situacao == "E"
              ? "UPDATE TALVO_VEN.SAFETRACE SET SITUACAO = :SITUACAO, DATA_ENVIO = SYSDATE, USUARIO_ENVIO = USER"
                " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"
              : "UPDATE TALVO_VEN.SAFETRACE SET SITUACAO = :SITUACAO WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO",
          [&](TQuery& q) {
            q.ParamByName("SITUACAO").SetAsString(Situacao);
            q.ParamByName("SEQUENCIAL_ROMANEIO").SetValue(chave(SEQUENCIAL_ROMANEIO));
          });
  tx.Commit();
}

void NotificarFalhaSafeTrace(const std::string& Destinatario, const std::string& Resposta, double CODIGO_EMPRESA,
                             double ID_AUTO_TEXTO, double SEQUENCIAL_ROMANEIO) {
  // Standard exceptions end in a dialog here and are not passed on, so the caller, already
  // handling a failed send, can still raise its own error.
  try {
    Variant remetente, processo(std::int64_t(0));
    std::string assunto, mensagem;
    {
      TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.SetText(kModelo);
      q.ParamByName("ID_AUTO_TEXTO").SetValue(chave(ID_AUTO_TEXTO));
      q.Open();
      if (!q.Eof()) {
        remetente = q.FieldByName("REMETENTE_DEFAULT").Value();
        processo = q.FieldByName("ID_PROCESSO_NOTIFICACAO").Value();
        assunto = texto(q.FieldByName("ASSUNTO"));
        mensagem = texto(q.FieldByName("MENSAGEM"));
      }
    }
    // Stays 0 when the manifest has no stored row, for instance after a failure before the first
    // store; the notice is then queued with CHAVE "0".
    Variant id(std::int64_t(0));
    {
      TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.SetText(kExisteRomaneio);
      q.ParamByName("SEQUENCIAL_ROMANEIO").SetValue(chave(SEQUENCIAL_ROMANEIO));
      q.Open();
      if (!q.Eof()) id = q.FieldByName("ID_SAFETRACE").Value();
    }
    if (mensagem.empty())
      mensagem = "Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.";
    // The reply is appended before the tag is replaced, so the replacement covers template and
    // reply alike. For manifest 1234 the default text ends in "romanenio 1234." with the reply
    // right behind it.
    mensagem += Resposta;
    mensagem = platform::StringReplace(mensagem, "<SEQUENCIAL_ROMANEIO>",
                                       platform::FloatToStr(SEQUENCIAL_ROMANEIO),
                                       platform::ReplaceFlags::ReplaceAllIgnoreCase);
    if (assunto.empty()) assunto = "Falha envio/estrutura Integração Safe Trace";
    const double idNotificacao = core::BuscaSequencia("TALVO.SQ_NOTIFICACAO");
    TransactionGuard tx(banco());
    executa(kInsereNotificacao, [&](TQuery& q) {
      q.ParamByName("ID_NOTIFICACAO").SetAsFloat(idNotificacao);
      q.ParamByName("ID_PROCESSO_NOTIFICACAO").SetValue(processo);
      q.ParamByName("REMETENTE").SetValue(remetente);
      q.ParamByName("DESTINATARIO").SetAsString(Destinatario);
      q.ParamByName("ASSUNTO").SetAsString(assunto);
      q.ParamByName("MENSAGEM").SetAsString(mensagem);
      q.ParamByName("CHAVE").SetAsString(platform::FloatToStr(id.AsFloat()));
      q.ParamByName("CODIGO_EMPRESA").SetValue(chave(CODIGO_EMPRESA));
    });
    tx.Commit();
  } catch (const std::exception& e) {
    platform::vcl::MessageDlg(std::string("Erro ao gerar Notificação. Erro: ") + e.what(),
                              platform::vcl::TMsgDlgType::mtError, platform::vcl::mbOK);
  }
}

void EnviarRomaneioSafeTrace(bool Regerar, double CODIGO_EMPRESA, double SEQUENCIAL_ROMANEIO) {
  std::string url, usuario, senha, destinatario;
  double idAutoTexto = 0;
  {
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(kParametros);
    q.ParamByName("CODIGO_EMPRESA").SetValue(chave(CODIGO_EMPRESA));
    q.Open();
    // A company without a parameter row, or with the flag null or other than 1, does not use the
    // integration: the call returns quietly, with no error and no change of status.
    if (q.Eof() || q.FieldByName("INTEGRA_SAFE_TRACE").IsNull() ||
        q.FieldByName("INTEGRA_SAFE_TRACE").AsFloat() != 1)
      return;
    url = texto(q.FieldByName("URL_SAFE_TRACE"));
    usuario = texto(q.FieldByName("USUARIO_SAFE_TRACE"));
    senha = texto(q.FieldByName("SENHA_SAFE_TRACE"));
    destinatario = texto(q.FieldByName("DESTINATARIO_SAFE_TRACE"));
    idAutoTexto = q.FieldByName("ID_AUTO_TEXTO_SAFE_TRACE").IsNull()
                      ? 0
                      : q.FieldByName("ID_AUTO_TEXTO_SAFE_TRACE").AsFloat();
  }
  // These checks stand outside the try below, so a missing setting reaches the caller as it is:
  // the manifest is not marked "P" and no notice is queued, which would need the recipient checked
  // last.
  if (url.empty()) throw ESafeTrace("URL do webservice não está parametrizado!");
  if (usuario.empty()) throw ESafeTrace("O Usuário do webservice não está parametrizado!");
  if (senha.empty()) throw ESafeTrace("A Senha do webservice não está parametrizado!");
  if (destinatario.empty())
    throw ESafeTrace(
        "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!");

  std::string resposta;  // the last reply received, for the notice
  try {
    usuario = platform::Trim(usuario);
    senha = platform::Trim(senha);
    // The first failing order ends the run. With orders 10, 11 and 12 and a failure at 11, order
    // 10 has been sent, 12 is not tried and the manifest ends as "P". The next run goes through
    // the whole list again.
    for (double pedido : PedidosSafeTrace(SEQUENCIAL_ROMANEIO)) {
      const std::unique_ptr<romaneio> mensagem = GerarRomaneioSafeTrace(SEQUENCIAL_ROMANEIO, pedido);
      // Without Regerar the texts already stored are sent. The message is built in either case, so
      // an error in building it fails the run even when nothing is to be stored.
      if (Regerar) GravarXMLSafeTrace(*mensagem, SEQUENCIAL_ROMANEIO);
      int enviados = 0;
      resposta = enviaPedido(url, usuario, senha, pedido, SEQUENCIAL_ROMANEIO, enviados);
      const std::string numero = platform::FloatToStr(pedido);
      // Nothing sent (the order's own customer does not take part, or no text stored) is no success.
      if (enviados == 0)
        throw ESafeTrace("Nenhum XML foi enviado: o cliente do pedido não participa da Safe Trace ou o XML não foi "
                         "gravado. Pedido: " + numero);
      // The reply is searched in upper case, so "Falha" and "falha" count too. It may hold several
      // replies joined together, and one failure among them fails the order.
      if (platform::UpperCase(resposta).find("FALHA") != std::string::npos)
        throw ESafeTrace(resposta + " Pedido: " + numero);
      AtualizarEnvioSafeTrace("E", SEQUENCIAL_ROMANEIO);
    }
  } catch (const std::exception& e) {
    const std::string erro = e.what();
    try {
      AtualizarSituacaoSafeTrace("P", SEQUENCIAL_ROMANEIO);
    } catch (const std::exception&) {
      // The raised text below still reports the failure; the notice goes out regardless.
    }
    // The notice carries the service's reply, while the exception raised afterwards carries the
    // error text. After a failure that came before any reply, the notice holds only the template
    // or default text.
    NotificarFalhaSafeTrace(destinatario, resposta, CODIGO_EMPRESA, idAutoTexto, SEQUENCIAL_ROMANEIO);
    throw ESafeTrace("Falha no envio do XML. Erro: " + erro);
  }
}

void ExibirLogIntegracao(platform::vcl::TCustomRichEdit& Log, const std::string& Linha, int Cor) {
  // Colour and style are set before the line is added because they apply to the text inserted
  // next. Colour 0 gives a plain line, any other a bold one.
  Log.SelAttributes.Color = static_cast<platform::vcl::TColor>(Cor);
  Log.SelAttributes.Style = Cor != 0 ? platform::vcl::fsBold : 0;
  Log.AddLine(Linha);
  // Focusing a control that is hidden or disabled raises an error in the VCL, hence the test.
  if (Log.CanFocus()) Log.SetFocus();
  // Headless controls have nothing to repaint: the pending messages show the line.
  platform::vcl::Application->ProcessMessages();
}

// The document manager's entry.
namespace {

// Initialising this constant performs the registration at program start, before main uses the
// entry. The lambda reverses the argument order, from manifest, company, flag to flag, company,
// manifest; both numbers are double, so the compiler would not notice them swapped.
const bool kRegistrado = core::EnvioRastreabilidadeRomaneio().Registra(
    [](double romaneio, double empresa, bool regerar) { EnviarRomaneioSafeTrace(regerar, empresa, romaneio); });

}  // namespace

}  // namespace integrations
