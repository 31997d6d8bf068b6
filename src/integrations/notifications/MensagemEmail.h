// MensagemEmail.h - one queued e-mail as an Internet message (MIME).
//
// Pure text work, no database or network: the mail sender reads a queue row
// and its files into an Email and turns it into the text handed to the
// server. Layout of the text:
//
//   From / To / Subject / Date / Message-ID / MIME-Version   headers, CRLF
//   Content-Type: multipart/mixed; boundary="=_..."           only with files
//   --=_...  text/plain; charset=UTF-8, base64                the body, CRLF lines
//   --=_...  application/octet-stream, base64, attachment     one per file, its name
//   --=_...--
//
// A header value outside ASCII is an encoded word (=?UTF-8?B?...?=); a file
// name also travels as filename* (RFC 2231). Every part is base64, so no
// line of the body can end the message or a part. A CR or LF in an address,
// the subject or a file name refuses the message: nothing is built, so no
// header can be injected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace integrations {

struct AnexoEmail {
  std::string nome;
  std::string bytes;
};

struct Email {
  std::string de;
  std::vector<std::string> para;
  std::string assunto;  ///< UTF-8
  std::string corpo;    ///< UTF-8, any line ends
  std::vector<AnexoEmail> anexos;
  std::string identificador;  ///< unique text for Message-ID and the boundary ("123")
  std::string data;           ///< the Date header's value, RFC 5322 ("Wed, 16 Dec 2026 18:50:00 +0000")
};

enum class MontagemStatus { Ok, SemRemetente, SemDestinatario, EnderecoInvalido, QuebraDeLinha };

struct Montagem {
  MontagemStatus status = MontagemStatus::Ok;
  std::string texto;  ///< the message; "" unless Ok
  explicit operator bool() const { return status == MontagemStatus::Ok; }
  /// Portuguese, for the queue's reply column.
  const char* description() const;
};

/// The addresses of a recipient text: cut at ";", blanks trimmed, empty pieces skipped.
std::vector<std::string> SeparaDestinatarios(std::string_view texto);
/// Standard base64 (RFC 4648, "=" padding), lines of 76 characters ended by CRLF.
std::string Base64Linhas(std::string_view bytes);
/// ASCII text of up to 900 characters unchanged; otherwise encoded words of at most 75 characters
/// joined by CRLF and a blank.
std::string CodificaCabecalho(std::string_view utf8);
/// The RFC 5322 date of a Unix time, in UTC.
std::string DataEmail(long long segundosUnix);
Montagem MontaMensagem(const Email& email);

}  // namespace integrations
