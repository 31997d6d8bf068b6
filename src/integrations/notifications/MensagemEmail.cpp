// MensagemEmail.cpp - the MIME text of one e-mail, as drawn in MensagemEmail.h.
#include "integrations/notifications/MensagemEmail.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace integrations {

namespace {

// Turns an e-mail's fields into the complete text handed to the mail server. The fields are
// checked first, and text is built only when all checks pass. Header values then go through the
// encoders that keep them ASCII and within line limits, while the body and the attachments become
// base64 in short lines. Without attachments the message is a single text part; with them it is a
// multipart whose first part is the body. The functions share no state, so the same fields give
// the same text, date included, because the caller supplies it.
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of 6 bits each, and a remainder of one or two bytes is padded
// with "=": "Ma" gives "TWE=" and "M" gives "TQ==".
std::string base64(std::string_view b) {
  std::string r;
  r.reserve((b.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < b.size(); i += 3) {
    // Without the unsigned casts a byte from 0x80 up could be negative as a char and spoil the
    // upper bits of v, and so the table index.
    const unsigned v = (unsigned char)b[i] << 16 | (unsigned char)b[i + 1] << 8 | (unsigned char)b[i + 2];
    r += kAlfabeto[v >> 18];
    r += kAlfabeto[(v >> 12) & 63];
    r += kAlfabeto[(v >> 6) & 63];
    r += kAlfabeto[v & 63];
  }
  if (i < b.size()) {
    unsigned v = (unsigned char)b[i] << 16;
    if (i + 1 < b.size()) v |= (unsigned char)b[i + 1] << 8;
    r += kAlfabeto[v >> 18];
    r += kAlfabeto[(v >> 12) & 63];
    r += i + 1 < b.size() ? kAlfabeto[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

// Control characters other than tab also make the answer false, so a text holding one is encoded,
// not written raw.
bool ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80 || (c < 0x20 && c != '\t')) return false;
  return true;
}

bool temQuebra(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Not a full syntax check: it wants an at sign and refuses the characters that would end the angle
// brackets or split the address list built in MontaMensagem.
bool enderecoAceito(std::string_view e) {
  if (e.empty() || e.find('@') == std::string_view::npos) return false;
  for (unsigned char c : e)
    if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',') return false;
  return true;
}

/// Line ends made CRLF.
std::string crlf(std::string_view s) {
  std::string r;
  r.reserve(s.size() + s.size() / 40);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A CR takes the LF after it along, so a CRLF pair stays one line break instead of becoming
    // two; a lone CR or LF counts as a break of its own.
    if (s[i] == '\r') {
      r += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      r += "\r\n";
    } else {
      r += s[i];
    }
  }
  return r;
}

/// A file name's RFC 2231 value: UTF-8, every byte outside the attribute characters as %XX.
std::string valor2231(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r = "UTF-8''";
  for (unsigned char c : s) {
    // Works byte by byte, so "ação.pdf" becomes UTF-8''a%C3%A7%C3%A3o.pdf.
    const bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (livre) {
      r += char(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

/// The name as a quoted string: quotes and backslashes left out.
std::string nomeCitado(std::string_view s) {
  // Either character would end or escape the quoted string in the header. The unshortened name
  // still travels in filename*.
  std::string r;
  for (char c : s)
    if (c != '"' && c != '\\') r += c;
  return r;
}

}  // namespace

// The texts are literals, so the pointer outlives the Montagem. EnviaPendentes stores them as the
// row's reply.
const char* Montagem::description() const {
  switch (status) {
    case MontagemStatus::Ok: return "";
    case MontagemStatus::SemRemetente: return "Recusada: e-mail sem remetente";
    case MontagemStatus::SemDestinatario: return "Recusada: e-mail sem destinatário";
    case MontagemStatus::EnderecoInvalido: return "Recusada: endereço de e-mail inválido";
    case MontagemStatus::QuebraDeLinha: return "Recusada: quebra de linha no endereço, no assunto ou no nome de um anexo";
  }
  return "";
}

std::vector<std::string> SeparaDestinatarios(std::string_view texto) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  // The <= lets a text ending in ";" run one more round on an empty piece, which is dropped like
  // any blank one: "a; ;b;" gives "a" and "b". The last piece sets inicio past the size and ends
  // the loop.
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find(';', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    std::string_view p = texto.substr(inicio, fim - inicio);
    while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.remove_prefix(1);
    while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.remove_suffix(1);
    if (!p.empty()) r.emplace_back(p);
    inicio = fim + 1;
  }
  return r;
}

std::string Base64Linhas(std::string_view bytes) {
  const std::string b = base64(bytes);
  std::string r;
  r.reserve(b.size() + b.size() / 76 * 2 + 2);
  // 100 bytes make 136 characters, so one line of 76 and one of 60. Each line, the last included,
  // ends in CRLF, which MontaMensagem relies on when it writes a boundary next; empty input gives
  // no line.
  for (std::size_t i = 0; i < b.size(); i += 76) {
    r.append(b, i, 76);
    r += "\r\n";
  }
  return r;
}

std::string CodificaCabecalho(std::string_view utf8) {
  // A long ASCII text is folded as words too: no header line may pass 998 characters.
  if (ascii(utf8) && utf8.size() <= 900) return std::string(utf8);
  // 45 bytes make 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays within 75.
  std::string r;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Thirty "ã" are 60 bytes: a cut at 45 would split a letter, so the first word takes 44 bytes
    // and the second the other 16.
    std::size_t n = std::min<std::size_t>(45, utf8.size() - i);
    // Never cut a character: back off to the start of a UTF-8 sequence.
    while (n > 0 && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
    // Reached only when malformed input offers no character start to back off to. Taking the bytes
    // as they are keeps i moving; with n at 0 the loop would never end.
    if (n == 0) n = std::min<std::size_t>(45, utf8.size() - i);
    // The space marks the new line as a continuation of the header. Readers drop the white space
    // between two encoded words, so the text joins up without a gap.
    if (!r.empty()) r += "\r\n ";
    r += "=?UTF-8?B?" + base64(utf8.substr(i, n)) + "?=";
    i += n;
  }
  return r;
}

// Day and month names come from fixed tables because mail dates are in English whatever the
// locale. 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string DataEmail(long long segundosUnix) {
  static constexpr const char* kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(segundosUnix);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDias[tm.tm_wday], tm.tm_mday,
                kMeses[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

Montagem MontaMensagem(const Email& e) {
  Montagem m;
  // These values end up in header lines, where a line break could start a header of its own. The
  // body is left out of the check because it travels as base64.
  bool quebra = temQuebra(e.de) || temQuebra(e.assunto) || temQuebra(e.identificador) || temQuebra(e.data);
  for (const std::string& p : e.para) quebra = quebra || temQuebra(p);
  for (const AnexoEmail& a : e.anexos) quebra = quebra || temQuebra(a.nome);
  if (quebra) {
    m.status = MontagemStatus::QuebraDeLinha;
    return m;
  }
  if (e.de.empty()) {
    m.status = MontagemStatus::SemRemetente;
    return m;
  }
  if (e.para.empty()) {
    m.status = MontagemStatus::SemDestinatario;
    return m;
  }
  bool enderecos = enderecoAceito(e.de);
  for (const std::string& p : e.para) enderecos = enderecos && enderecoAceito(p);
  if (!enderecos) {
    m.status = MontagemStatus::EnderecoInvalido;
    return m;
  }

  std::string t;
  t += "From: <" + e.de + ">\r\n";
  t += "To: ";
  // Recipients after the first go on continuation lines, so a long list does not build one
  // overlong header line.
  for (std::size_t i = 0; i < e.para.size(); ++i) t += (i ? ",\r\n <" : "<") + e.para[i] + ">";
  t += "\r\n";
  t += "Subject: " + CodificaCabecalho(e.assunto) + "\r\n";
  if (!e.data.empty()) t += "Date: " + e.data + "\r\n";
  // The at sign is certain to be found, as enderecoAceito has already required it. Identifier 42
  // gives notificacao.42@ plus the sender's domain, the same on every retry of that row.
  const std::size_t arroba = e.de.rfind('@');
  t += "Message-ID: <notificacao." + e.identificador + "@" + e.de.substr(arroba + 1) + ">\r\n";
  t += "MIME-Version: 1.0\r\n";
  // Line ends are made CRLF before encoding, since afterwards they are hidden inside the base64.
  const std::string corpo = Base64Linhas(crlf(e.corpo));
  if (e.anexos.empty()) {
    t += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    t += corpo;
    m.texto = std::move(t);
    return m;
  }
  // No base64 text holds "=_": the boundary cannot occur in a part.
  const std::string limite = "=_talvo_" + e.identificador;
  // The quotes are required: "=" may not appear in an unquoted parameter value.
  t += "Content-Type: multipart/mixed; boundary=\"" + limite + "\"\r\n\r\n";
  t += "--" + limite + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  t += corpo;
  for (const AnexoEmail& a : e.anexos) {
    const std::string nome = nomeCitado(a.nome);
    const std::string citado = ascii(nome) ? nome : CodificaCabecalho(nome);
    t += "--" + limite + "\r\n";
    t += "Content-Type: application/octet-stream; name=\"" + citado + "\"\r\n";
    t += "Content-Transfer-Encoding: base64\r\n";
    // The name goes out twice: filename for readers that know only the plain form, filename* with
    // the exact name, quotes and backslashes included.
    t += "Content-Disposition: attachment; filename=\"" + citado + "\";\r\n filename*=" + valor2231(a.nome) + "\r\n\r\n";
    t += Base64Linhas(a.bytes);
  }
  // The two trailing hyphens mark the end of the last part; without them a reader would expect
  // another.
  t += "--" + limite + "--\r\n";
  m.texto = std::move(t);
  return m;
}

}  // namespace integrations
