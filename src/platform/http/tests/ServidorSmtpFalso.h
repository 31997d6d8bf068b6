// ServidorSmtpFalso.h - a mail server on 127.0.0.1 for the tests of SMTP clients.
//
// Speaks enough ESMTP for one client at a time: EHLO (offering STARTTLS when
// asked, and AUTH PLAIN), STARTTLS with the test certificate of tests/data,
// AUTH PLAIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT. The replies to MAIL, RCPT
// and the end of DATA are scripted; what came in is kept, with whether it
// came encrypted. It can also fail as a real server does:
//
//   Modo::StartTls      plain greeting, STARTTLS offered
//   Modo::TlsImplicito  TLS from the first byte (smtps)
//   Modo::SemStartTls   STARTTLS never offered (AUTH is, to tempt the client)
//   Modo::Recusa        nothing listens on the port
//   Modo::Mudo          accepts and never says a word (a timeout)
//   Modo::Lixo          a greeting that is not SMTP, then the connection closes
//
// For tests only: it includes OpenSSL. Every wait is bounded; the server
// stops when destroyed.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::http::teste {

struct EmailRecebido {
  std::string de;
  std::vector<std::string> para;
  std::string dados;  ///< the message as sent, dots unstuffed, without the final "."
  bool cifrado = false;
};

class ServidorSmtpFalso {
 public:
  enum class Modo { StartTls, TlsImplicito, SemStartTls, Recusa, Mudo, Lixo };

  explicit ServidorSmtpFalso(Modo modo = Modo::StartTls, std::string certificados = TALVO_HTTP_TEST_DATA)
      : m_modo(modo) {
    m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_escuta, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&a), &n);
    m_porta = ntohs(a.sin_port);
    if (modo == Modo::Recusa) {
      ::close(m_escuta);
      m_escuta = -1;
      return;
    }
    ::listen(m_escuta, 4);
    m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(m_ctx, (certificados + "/servidor.pem").c_str());
    SSL_CTX_use_PrivateKey_file(m_ctx, (certificados + "/servidor.key").c_str(), SSL_FILETYPE_PEM);
    m_thread = std::thread([this] { escuta(); });
  }

  ~ServidorSmtpFalso() {
    m_fim = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_escuta >= 0) ::close(m_escuta);
    if (m_ctx) SSL_CTX_free(m_ctx);
  }
  ServidorSmtpFalso(const ServidorSmtpFalso&) = delete;
  ServidorSmtpFalso& operator=(const ServidorSmtpFalso&) = delete;

  int Porta() const { return m_porta; }

  /// The replies to the end of DATA, one per message in order; "250 2.0.0 Ok" once they run out.
  void RespostasDados(std::deque<std::string> r) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_respostasDados = std::move(r);
  }
  void RespostaRcpt(std::string r) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_respostaRcpt = std::move(r);
  }
  /// The credentials AUTH PLAIN accepts; any other pair gets 535.
  void Credenciais(std::string usuario, std::string senha) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_credencial = std::string(1, '\0') + usuario + std::string(1, '\0') + senha;
  }

  std::vector<EmailRecebido> Recebidos() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_recebidos;
  }
  /// Every command line received (AUTH's argument left out), "tls:" before those that came encrypted.
  std::vector<std::string> Comandos() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_comandos;
  }
  /// True once an AUTH came over a connection not yet encrypted.
  bool AuthSemTls() const { return m_authSemTls; }
  int Conexoes() const { return m_conexoes; }

 private:
  struct Conexao {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string buffer;
  };

  bool prazo(const std::chrono::steady_clock::time_point& limite) const {
    return !m_fim && std::chrono::steady_clock::now() < limite;
  }

  void escuta() {
    while (!m_fim) {
      pollfd p{m_escuta, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(m_escuta, nullptr, nullptr);
      if (c < 0) continue;
      ++m_conexoes;
      Conexao con;
      con.fd = c;
      atende(con);
      if (con.ssl) {
        SSL_shutdown(con.ssl);
        SSL_free(con.ssl);
      }
      ::close(c);
    }
  }

  bool cifra(Conexao& c) {
    c.ssl = SSL_new(m_ctx);
    SSL_set_fd(c.ssl, c.fd);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    for (;;) {
      const int r = SSL_accept(c.ssl);
      if (r == 1) break;
      const int e = SSL_get_error(c.ssl, r);
      if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !prazo(limite)) return false;
      pollfd p{c.fd, short(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 50);
    }
    return true;
  }

  void escreve(Conexao& c, const std::string& s) {
    if (c.ssl) {
      std::size_t feito = 0;
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (feito < s.size() && prazo(limite)) {
        const int r = SSL_write(c.ssl, s.data() + feito, int(s.size() - feito));
        if (r > 0) {
          feito += std::size_t(r);
          continue;
        }
        const int e = SSL_get_error(c.ssl, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return;
        pollfd p{c.fd, POLLIN | POLLOUT, 0};
        ::poll(&p, 1, 50);
      }
    } else {
      (void)::send(c.fd, s.data(), s.size(), MSG_NOSIGNAL);
    }
  }

  /// One line without its CRLF; false when the peer closed or ten seconds went by.
  bool linha(Conexao& c, std::string& out) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::size_t p = c.buffer.find("\r\n");
      if (p != std::string::npos) {
        out = c.buffer.substr(0, p);
        c.buffer.erase(0, p + 2);
        return true;
      }
      if (!prazo(limite)) return false;
      char buf[4096];
      int n = 0;
      if (c.ssl) {
        n = SSL_read(c.ssl, buf, sizeof buf);
        if (n <= 0) {
          const int e = SSL_get_error(c.ssl, n);
          if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
          pollfd pf{c.fd, POLLIN, 0};
          ::poll(&pf, 1, 50);
          continue;
        }
      } else {
        pollfd pf{c.fd, POLLIN, 0};
        if (::poll(&pf, 1, 50) <= 0) continue;
        n = int(::recv(c.fd, buf, sizeof buf, 0));
        if (n <= 0) return false;
      }
      c.buffer.append(buf, std::size_t(n));
    }
  }

  static bool comeca(const std::string& l, const char* prefixo) {
    return strncasecmp(l.c_str(), prefixo, std::strlen(prefixo)) == 0;
  }

  static std::string base64Decodifica(const std::string& s) {
    std::string r;
    int valor = 0, bits = -8;
    for (unsigned char ch : s) {
      const char* tabela = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* p = std::strchr(tabela, ch);
      if (!p || !ch) continue;
      valor = (valor << 6) + int(p - tabela);
      bits += 6;
      if (bits >= 0) {
        r += char((valor >> bits) & 0xFF);
        bits -= 8;
      }
    }
    return r;
  }

  void atende(Conexao& c) {
    if (m_modo == Modo::Mudo) {
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      std::string l;
      while (prazo(limite) && linha(c, l)) {
      }
      return;
    }
    if (m_modo == Modo::Lixo) {
      escreve(c, "\x01\x02 isto nao e SMTP \xff\r\n");
      return;
    }
    if (m_modo == Modo::TlsImplicito && !cifra(c)) return;
    escreve(c, "220 falso.local ESMTP pronto\r\n");
    EmailRecebido atual;
    std::string l;
    while (linha(c, l)) {
      {
        std::lock_guard<std::mutex> g(m_mutex);
        m_comandos.push_back((c.ssl ? "tls:" : "") + (comeca(l, "AUTH") ? std::string("AUTH") : l));
      }
      if (comeca(l, "EHLO") || comeca(l, "HELO")) {
        std::string r = "250-falso.local\r\n";
        if (m_modo == Modo::StartTls && !c.ssl) r += "250-STARTTLS\r\n";
        r += "250-SIZE 10485760\r\n250 AUTH PLAIN\r\n";
        escreve(c, r);
      } else if (comeca(l, "STARTTLS")) {
        if (m_modo != Modo::StartTls || c.ssl) {
          escreve(c, "502 5.5.1 nao\r\n");
          continue;
        }
        escreve(c, "220 2.0.0 pode comecar\r\n");
        c.buffer.clear();
        if (!cifra(c)) return;
      } else if (comeca(l, "AUTH PLAIN")) {
        if (!c.ssl) m_authSemTls = true;
        std::string argumento = l.size() > 11 ? l.substr(11) : "";
        if (argumento.empty()) {
          escreve(c, "334 \r\n");
          if (!linha(c, argumento)) return;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        const bool ok = m_credencial.empty() || base64Decodifica(argumento) == m_credencial;
        escreve(c, ok ? "235 2.7.0 ok\r\n" : "535 5.7.8 credenciais recusadas\r\n");
      } else if (comeca(l, "AUTH")) {
        if (!c.ssl) m_authSemTls = true;
        escreve(c, "504 5.5.4 mecanismo nao suportado\r\n");
      } else if (comeca(l, "MAIL FROM:")) {
        atual = EmailRecebido{};
        atual.de = l.substr(10, l.find('>') == std::string::npos ? std::string::npos : l.find('>') - 9);
        escreve(c, "250 2.1.0 Ok\r\n");
      } else if (comeca(l, "RCPT TO:")) {
        std::string r;
        {
          std::lock_guard<std::mutex> g(m_mutex);
          r = m_respostaRcpt;
        }
        if (r[0] == '2') atual.para.push_back(l.substr(8, l.find('>') == std::string::npos ? std::string::npos : l.find('>') - 7));
        escreve(c, r + "\r\n");
      } else if (comeca(l, "DATA")) {
        escreve(c, "354 termine com .\r\n");
        std::string d;
        while (linha(c, l) && l != ".") d += (l.rfind("..", 0) == 0 ? l.substr(1) : l) + "\r\n";
        atual.dados = d;
        atual.cifrado = c.ssl != nullptr;
        std::string r = "250 2.0.0 Ok: na fila";
        {
          std::lock_guard<std::mutex> g(m_mutex);
          if (!m_respostasDados.empty()) {
            r = m_respostasDados.front();
            m_respostasDados.pop_front();
          }
          if (r[0] == '2') m_recebidos.push_back(atual);
        }
        escreve(c, r + "\r\n");
      } else if (comeca(l, "RSET") || comeca(l, "NOOP")) {
        escreve(c, "250 2.0.0 Ok\r\n");
      } else if (comeca(l, "QUIT")) {
        escreve(c, "221 2.0.0 tchau\r\n");
        return;
      } else {
        escreve(c, "500 5.5.2 comando desconhecido\r\n");
      }
    }
  }

  Modo m_modo;
  int m_escuta = -1;
  int m_porta = 0;
  SSL_CTX* m_ctx = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_fim{false};
  std::atomic<bool> m_authSemTls{false};
  std::atomic<int> m_conexoes{0};
  mutable std::mutex m_mutex;
  std::deque<std::string> m_respostasDados;
  std::string m_respostaRcpt = "250 2.1.5 Ok";
  std::string m_credencial;
  std::vector<EmailRecebido> m_recebidos;
  std::vector<std::string> m_comandos;
};

}  // namespace platform::http::teste
