// EnviaNotificacoes.cpp - one pass of the mail sender over the queue, and
// the SMTP server's settings.
#include "integrations/notifications/EnviaNotificacoes.h"

#include "integrations/notifications/MensagemEmail.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/Settings.h"

#include <ctime>

namespace integrations {

namespace {

using platform::Variant;
using platform::http::SmtpResultado;
using platform::http::SmtpStatus;

// Takes a batch of queued mails into memory, then builds, sends and marks them one at a time, so
// each outcome is in the table before the next mail is tried. The status of a send picks both the
// UPDATE that records it and the counter that goes up. ENVIADO = 0 is what keeps a row in the
// queue: a postponed row is read again on a later pass, the other two outcomes take it out. The
// server settings are read by a separate function, and the pass itself knows the server only
// through the transport it is given.
struct Pendente {
  double id = 0;
  Email email;
};

constexpr const char* kMarcaAceita =
    "UPDATE /*PRG #5212*/ TALVO.NOTIFICACAO SET ENVIADO = 1, DATA_ENVIO = SYSDATE, RESPOSTA_ENVIO = :resposta\n"
    " WHERE ID_NOTIFICACAO = :id AND ENVIADO = 0";
// NVL makes the first failed attempt count as 1 when TENTATIVAS is still null; a plain + 1 would
// leave it null.
constexpr const char* kMarcaRecusada =
    "UPDATE /*PRG #5212*/ TALVO.NOTIFICACAO SET ENVIADO = 2, TENTATIVAS = NVL(TENTATIVAS, 0) + 1,\n"
    "       RESPOSTA_ENVIO = :resposta\n"
    " WHERE ID_NOTIFICACAO = :id AND ENVIADO = 0";
// ENVIADO is not set here, and that alone keeps the row queued.
constexpr const char* kMarcaAdiada =
    "UPDATE /*PRG #5212*/ TALVO.NOTIFICACAO SET TENTATIVAS = NVL(TENTATIVAS, 0) + 1, RESPOSTA_ENVIO = :resposta\n"
    " WHERE ID_NOTIFICACAO = :id AND ENVIADO = 0";

// The rows are copied out and the query closed before anything is sent, so no cursor stays open
// across the sends and the marking transactions.
std::vector<Pendente> lePendentes(platform::db::TDatabase& banco, int limite) {
  std::vector<Pendente> r;
  platform::db::TQuery q;
  q.DatabaseName = banco.DatabaseName;
  q.SQL.SetText(
      "SELECT /*PRG #5212*/ ID_NOTIFICACAO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM\n"
      "  FROM TALVO.NOTIFICACAO\n"
      " WHERE ENVIADO = 0 AND TIPO = 'E'\n"
      " ORDER BY DATA_CRIACAO, ID_NOTIFICACAO");
  q.Open();
  // The limit is applied while fetching, not in the SQL; a limit of 0 or less gives an empty list.
  for (; !q.Eof() && int(r.size()) < limite; q.Next()) {
    Pendente p;
    p.id = q.FieldByName("ID_NOTIFICACAO").AsFloat();
    p.email.de = platform::Trim(q.FieldByName("REMETENTE").AsString());
    p.email.para = SeparaDestinatarios(q.FieldByName("DESTINATARIO").AsString());
    p.email.assunto = q.FieldByName("ASSUNTO").AsString();
    p.email.corpo = q.FieldByName("MENSAGEM").AsString();
    p.email.identificador = platform::FloatToStr(p.id);
    r.push_back(std::move(p));
  }
  q.Close();
  q.SQL.SetText(
      "SELECT /*PRG #5212*/ NOME_ARQUIVO, ANEXO FROM TALVO.NOTIFICACAO_ANEXO\n"
      " WHERE ID_NOTIFICACAO = :id ORDER BY ID_NOTIFICACAO_ANEXO");
  for (Pendente& p : r) {
    // The one query object runs again for each mail, so the previous mail's result is closed
    // before the parameter changes.
    q.Close();
    q.ParamByName("id").SetAsFloat(p.id);
    q.Open();
    for (; !q.Eof(); q.Next()) p.email.anexos.push_back({q.Fields(0).AsString(), q.Fields(1).AsString()});
  }
  return r;
}

void marca(platform::db::TDatabase& banco, const char* sql, double id, const std::string& resposta) {
  platform::db::TransactionGuard tx(banco);
  platform::db::TQuery q;
  q.DatabaseName = banco.DatabaseName;
  q.SQL.SetText(sql);
  // A reply of 5000 bytes keeps its first 4000; a shorter one passes whole.
  q.ParamByName("resposta").SetAsString(resposta.substr(0, 4000));
  q.ParamByName("id").SetAsFloat(id);
  q.ExecSQL();
  tx.Commit();
}

}  // namespace

ResumoEnvio EnviaPendentes(platform::db::TDatabase& banco, const TransporteEmail& transporte, int limite) {
  ResumoEnvio resumo;
  const std::string data = DataEmail(static_cast<long long>(std::time(nullptr)));
  for (Pendente& p : lePendentes(banco, limite)) {
    p.email.data = data;
    const Montagem m = MontaMensagem(p.email);
    SmtpResultado r;
    // A mail that cannot be built never reaches the transport. It counts as a permanent refusal,
    // since the same row would fail the same way on every pass.
    if (!m) {
      r.status = SmtpStatus::Permanente;
      r.resposta = m.description();
    } else {
      r = transporte(p.email.de, p.email.para, m.texto);
    }
    const char* sql = kMarcaAdiada;
    switch (r.status) {
      case SmtpStatus::Aceita: sql = kMarcaAceita; break;
      case SmtpStatus::Permanente: sql = kMarcaRecusada; break;
      case SmtpStatus::Temporaria: sql = kMarcaAdiada; break;
    }
    // The mail may already be delivered here, so a failed marking ends the pass with the totals of
    // the earlier rows; this row is in none of the counters.
    try {
      marca(banco, sql, p.id, r.resposta);
    } catch (const platform::Exception& e) {
      resumo.falhaMarcacao = p.email.identificador + ": " + e.what();
      return resumo;
    }
    // Counting waits until the marking is committed, so the totals never include a row whose
    // outcome was not written.
    switch (r.status) {
      case SmtpStatus::Aceita: ++resumo.aceitas; break;
      case SmtpStatus::Permanente: ++resumo.recusadas; break;
      case SmtpStatus::Temporaria: ++resumo.adiadas; break;
    }
    if (r.status != SmtpStatus::Aceita) resumo.ocorrencias.push_back(p.email.identificador + ": " + r.resposta);
  }
  return resumo;
}

platform::http::SmtpServidor ServidorSmtpDasConfiguracoes() {
  using platform::os::Setting;
  platform::http::SmtpServidor s;
  s.host = platform::Trim(Setting("SmtpServidor"));
  if (s.host.empty()) throw platform::Exception("Configuração SmtpServidor não informada: nada foi enviado.");
  // Case and outer spaces don't matter, so " TLS " is accepted; any other word throws instead of
  // falling back to an unencrypted connection.
  const std::string seguranca = platform::LowerCase(platform::Trim(Setting("SmtpSeguranca", "starttls")));
  if (seguranca == "starttls")
    s.seguranca = platform::http::SmtpSeguranca::StartTls;
  else if (seguranca == "tls")
    s.seguranca = platform::http::SmtpSeguranca::TlsImplicito;
  else
    throw platform::Exception("Configuração SmtpSeguranca deve ser starttls ou tls: nada foi enviado.");
  int porta = 0;
  // The default port follows the security mode: 465 when TLS starts with the connection, 587 when
  // STARTTLS upgrades it.
  const std::string padrao = s.seguranca == platform::http::SmtpSeguranca::TlsImplicito ? "465" : "587";
  if (!platform::TryStrToInt(platform::Trim(Setting("SmtpPorta", padrao)), porta) || porta <= 0 || porta > 65535)
    throw platform::Exception("Configuração SmtpPorta inválida: nada foi enviado.");
  s.porta = porta;
  s.usuario = Setting("SmtpUsuario");
  s.senha = Setting("SmtpSenha");
  if (!s.usuario.empty() && s.senha.empty())
    throw platform::Exception("Configuração SmtpSenha não informada para o usuário: nada foi enviado.");
  s.CAFile = Setting("CertificadosCA");
  int segundos = 30;
  // Unlike the settings above, a bad timeout does not stop the sending. "-5" parses and overwrites
  // the initial value, hence the second assignment of 30, which gives 30000 ms.
  if (!platform::TryStrToInt(Setting("TempoLimiteSmtp", "30"), segundos) || segundos <= 0) segundos = 30;
  s.tempoLimiteMs = segundos * 1000;
  return s;
}

}  // namespace integrations
