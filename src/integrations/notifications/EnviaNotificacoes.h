// EnviaNotificacoes.h - the mail sender: delivers the queued e-mails.
//
// One pass reads the rows of TALVO.NOTIFICACAO with ENVIADO 0 and TIPO "E",
// oldest first, each with its files, builds the message (MensagemEmail.h)
// and hands it to the transport (SMTP in the program). Each row's outcome is
// written in a transaction of its own:
//
//   outcome                                   ENVIADO  TENTATIVAS  RESPOSTA_ENVIO  DATA_ENVIO
//   accepted by the server                    1        kept        server's reply  SYSDATE
//   refused for good (5xx), or a row that     2        +1          the reason      -
//     cannot be sent (CR/LF, no address)
//   passing failure (4xx, refused, timeout,   0        +1          the reason      -
//     TLS, login, garbage)
//
// A row accepted by the server whose marking then fails stays 0 and would be
// delivered again on the next pass: the pass stops there and says so
// (delivered at least once, never lost).
#pragma once

#include "platform/http/Smtp.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::db {
class TDatabase;
}

namespace integrations {

/// Hands one message to the mail server.
using TransporteEmail = std::function<platform::http::SmtpResultado(
    const std::string& de, const std::vector<std::string>& para, const std::string& mensagem)>;

struct ResumoEnvio {
  int aceitas = 0;
  int recusadas = 0;
  int adiadas = 0;
  /// The row whose marking failed ("" when none), and why.
  std::string falhaMarcacao;
  /// One line per row not accepted: "ID: reason".
  std::vector<std::string> ocorrencias;
};

/// At most `limite` rows, on the connection `banco`.
ResumoEnvio EnviaPendentes(platform::db::TDatabase& banco, const TransporteEmail& transporte, int limite = 200);

/// The server from the settings SmtpServidor, SmtpPorta, SmtpSeguranca ("starttls" or "tls"),
/// SmtpUsuario, SmtpSenha, CertificadosCA and TempoLimiteSmtp (seconds, 30). Throws
/// platform::Exception naming the setting that is missing or wrong; never its value.
platform::http::SmtpServidor ServidorSmtpDasConfiguracoes();

}  // namespace integrations
