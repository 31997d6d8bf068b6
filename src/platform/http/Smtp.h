// Smtp.h - one e-mail handed to a mail server over SMTP.
//
// The connection is always encrypted before anything of the message or the
// credentials goes out: either implicit TLS (smtps, usually port 465) or
// STARTTLS, which is required - a server that does not offer it gets
// nothing. Certificates and host names are verified, against the system's
// authorities or CAFile. Nothing here logs; the outcome carries the server's
// last reply (what the server said, never what was sent to it).
#pragma once

#include <string>
#include <vector>

namespace platform::http {

enum class SmtpSeguranca { StartTls, TlsImplicito };

struct SmtpServidor {
  std::string host;
  int porta = 587;
  SmtpSeguranca seguranca = SmtpSeguranca::StartTls;
  std::string usuario;  ///< "" sends no AUTH
  std::string senha;
  std::string CAFile;  ///< "" the system's authorities
  int tempoLimiteMs = 30000;
};

enum class SmtpStatus {
  Aceita,      ///< the server took the message (250 after DATA)
  Permanente,  ///< refused for good: a 5xx reply to MAIL, RCPT or DATA
  Temporaria,  ///< try again later: 4xx, refused, timed out, TLS, login or a reply that is not SMTP
};

struct SmtpResultado {
  SmtpStatus status = SmtpStatus::Temporaria;
  int codigo = 0;           ///< the last reply's code; 0 when none came
  std::string resposta;     ///< the server's last reply line, or why nothing was said
  explicit operator bool() const { return status == SmtpStatus::Aceita; }
};

/// Sends the message (a whole RFC 5322 text, CRLF lines) from `de` to every
/// address of `para`; no address may hold CR or LF (refused as Permanente
/// before connecting).
SmtpResultado EnviaEmail(const SmtpServidor& servidor, const std::string& de, const std::vector<std::string>& para,
                         const std::string& mensagem);

}  // namespace platform::http
