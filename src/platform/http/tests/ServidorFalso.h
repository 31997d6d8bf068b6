// ServidorFalso.h - a local service on 127.0.0.1 for the tests of HTTP clients.
//
// Answers every request through Responde (200 and "OK" by default) and keeps
// what it received; over TLS with the test certificate of tests/data (issued
// for 127.0.0.1 by the authority in ca.pem) when asked. It can also be told
// to fail as a real service does:
//
//   Modo::Recusa  nothing listens on the port: the connection is refused
//   Modo::Demora  the reply waits until the server is destroyed (a timeout)
//   Modo::Erro500 every request gets "500 Internal Server Error"
//   Modo::Lixo    the reply is bytes that are not HTTP, then the connection closes
//
// cpp-httplib reads no body of a GET: each connection is read through
// FluxoFalso, which hands it a GET that carries a body as a POST marked
// X-Metodo-Original, so that the body is read and the request recorded as
// the GET it was.
//
// For tests only: it includes cpp-httplib.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::http::teste {

/// The folder of the test certificate and authority.
inline std::string DadosTeste() { return TALVO_HTTP_TEST_DATA; }

struct Pedido {
  std::string metodo;
  std::string caminho;   ///< without the query
  std::map<std::string, std::string> parametros;  ///< query and form fields, decoded
  std::multimap<std::string, std::string> cabecalhos;  ///< names as sent
  std::string corpo;
  /// The header's value ("" when absent); names compare in any case.
  std::string Cabecalho(const std::string& nome) const {
    for (const auto& [n, v] : cabecalhos)
      if (strcasecmp(n.c_str(), nome.c_str()) == 0) return v;
    return {};
  }
};

struct Resposta {
  int status = 200;
  std::string corpo = "OK";
  std::string cookie = {};  ///< a Set-Cookie header's value, when not empty
  std::vector<std::pair<std::string, std::string>> cabecalhos = {};  ///< further headers (Location...)
};

/// One connection's bytes, plain or over TLS, with a GET that carries a body
/// turned into a POST marked "X-Metodo-Original: GET".
class FluxoFalso : public httplib::Stream {
 public:
  FluxoFalso(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
  bool is_readable() const override {
    return !m_lidos.empty() || (m_ssl && SSL_pending(m_ssl) > 0) || espera(POLLIN);
  }
  bool is_writable() const override { return espera(POLLOUT); }
  ssize_t read(char* p, size_t n) override {
    if (!m_cabecalho) leCabecalho();
    if (!m_lidos.empty()) {
      const std::size_t k = std::min(n, m_lidos.size());
      std::copy(m_lidos.begin(), m_lidos.begin() + static_cast<std::ptrdiff_t>(k), p);
      m_lidos.erase(0, k);
      return static_cast<ssize_t>(k);
    }
    return bruto(p, n);
  }
  ssize_t write(const char* p, size_t n) override {
    if (m_ssl) return SSL_write(m_ssl, p, static_cast<int>(n));
    return ::send(m_fd, p, n, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return m_fd; }

 private:
  bool espera(short evento) const {
    pollfd f{m_fd, evento, 0};
    return ::poll(&f, 1, 5000) > 0;
  }
  ssize_t bruto(char* p, std::size_t n) {
    if (m_ssl) return SSL_read(m_ssl, p, static_cast<int>(n));
    return ::recv(m_fd, p, n, 0);
  }
  void leCabecalho() {
    m_cabecalho = true;
    char buf[4096];
    while (m_lidos.find("\r\n\r\n") == std::string::npos) {
      const ssize_t k = bruto(buf, sizeof buf);
      if (k <= 0) return;
      m_lidos.append(buf, static_cast<std::size_t>(k));
    }
    std::string cabecalho = m_lidos.substr(0, m_lidos.find("\r\n\r\n"));
    std::transform(cabecalho.begin(), cabecalho.end(), cabecalho.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (m_lidos.rfind("GET ", 0) != 0 || cabecalho.find("\r\ncontent-length:") == std::string::npos) return;
    m_lidos.replace(0, 4, "POST ");
    m_lidos.insert(m_lidos.find("\r\n") + 2, "X-Metodo-Original: GET\r\n");
  }
  int m_fd;
  SSL* m_ssl;
  bool m_cabecalho = false;
  std::string m_lidos;
};

/// A cpp-httplib server (plain or TLS) whose connections are read through FluxoFalso.
template <class Base>
class ServidorHttplib : public Base {
 public:
  using Base::Base;

 private:
  bool process_and_close_socket(socket_t sock) override {
    timeval limite{5, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
    SSL* ssl = nullptr;
    bool ok = true;
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
      ssl = SSL_new(this->ssl_context());
      ok = ssl && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1;
    }
    if (ok) {
      FluxoFalso fluxo(sock, ssl);
      bool fechada = false;
      this->process_request(fluxo, true, fechada, [](httplib::Request&) {});
    }
    if (ssl) {
      if (ok) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
};

class ServidorFalso {
 public:
  enum class Modo { Normal, Recusa, Demora, Erro500, Lixo };

  explicit ServidorFalso(Modo modo = Modo::Normal, bool tls = false) : m_modo(modo), m_tls(tls) {
    if (modo == Modo::Recusa) {
      m_porta = portaLivre();
      return;
    }
    if (modo == Modo::Lixo) {
      abreLixo();
      return;
    }
    if (tls) {
      const std::string d = DadosTeste();
      m_servidor = std::make_unique<ServidorHttplib<httplib::SSLServer>>((d + "/servidor.pem").c_str(),
                                                                         (d + "/servidor.key").c_str());
    } else {
      m_servidor = std::make_unique<ServidorHttplib<httplib::Server>>();
    }
    auto trata = [this](const httplib::Request& req, httplib::Response& res) { atende(req, res); };
    m_servidor->Get(".*", trata);
    m_servidor->Post(".*", trata);
    m_servidor->Put(".*", trata);
    m_servidor->Patch(".*", trata);
    m_servidor->Delete(".*", trata);
    m_porta = m_servidor->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_servidor->listen_after_bind(); });
    // stop() only reaches a server that is accepting.
    while (!m_servidor->is_running()) std::this_thread::yield();
  }

  ~ServidorFalso() {
    {
      std::lock_guard<std::mutex> g(m_mutex);
      m_fim = true;
    }
    m_libera.notify_all();
    if (m_servidor) m_servidor->stop();
    if (m_lixo >= 0) {
      ::shutdown(m_lixo, SHUT_RDWR);
      ::close(m_lixo);
    }
    if (m_thread.joinable()) m_thread.join();
  }

  ServidorFalso(const ServidorFalso&) = delete;
  ServidorFalso& operator=(const ServidorFalso&) = delete;

  /// The reply to each request (called on the server's thread).
  std::function<Resposta(const Pedido&)> Responde;

  int Porta() const { return m_porta; }
  /// "http://127.0.0.1:<port>" (https with TLS).
  std::string Url() const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_porta);
  }
  std::vector<Pedido> Pedidos() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_pedidos;
  }

 private:
  void atende(const httplib::Request& req, httplib::Response& res) {
    Pedido p;
    p.metodo = req.has_header("X-Metodo-Original") ? req.get_header_value("X-Metodo-Original") : req.method;
    p.caminho = req.path;
    for (const auto& [n, v] : req.params) p.parametros[n] = v;
    for (const auto& [n, v] : req.headers)
      if (strcasecmp(n.c_str(), "X-Metodo-Original") != 0) p.cabecalhos.emplace(n, v);
    p.corpo = req.body;
    // Form fields whatever the content type said.
    if (p.metodo == "POST") {
      httplib::Params campos;
      httplib::detail::parse_query_text(req.body, campos);
      for (const auto& [n, v] : campos) p.parametros[n] = v;
    }
    {
      std::lock_guard<std::mutex> g(m_mutex);
      m_pedidos.push_back(p);
    }
    if (m_modo == Modo::Demora) {
      std::unique_lock<std::mutex> g(m_mutex);
      m_libera.wait(g, [this] { return m_fim; });
      return;
    }
    if (m_modo == Modo::Erro500) {
      res.status = 500;
      res.set_content("Internal Server Error", "text/plain");
      return;
    }
    const Resposta r = Responde ? Responde(p) : Resposta{};
    res.status = r.status;
    if (!r.cookie.empty()) res.set_header("Set-Cookie", r.cookie);
    for (const auto& [n, v] : r.cabecalhos) res.set_header(n.c_str(), v);
    res.set_content(r.corpo, "text/html");
  }

  static int portaLivre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
  }

  void abreLixo() {
    m_lixo = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_lixo, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_lixo, 4);
    socklen_t n = sizeof a;
    ::getsockname(m_lixo, reinterpret_cast<sockaddr*>(&a), &n);
    m_porta = ntohs(a.sin_port);
    m_thread = std::thread([this] {
      for (;;) {
        const int c = ::accept(m_lixo, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        (void)::recv(c, buf, sizeof buf, 0);
        {
          std::lock_guard<std::mutex> g(m_mutex);
          m_pedidos.push_back(Pedido{});
        }
        static const char kLixo[] = "\x01\x02 isto nao e HTTP \xff\r\n\r\n";
        (void)::send(c, kLixo, sizeof kLixo - 1, MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }

  Modo m_modo;
  bool m_tls;
  int m_porta = 0;
  int m_lixo = -1;
  std::unique_ptr<httplib::Server> m_servidor;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::condition_variable m_libera;
  bool m_fim = false;
  std::vector<Pedido> m_pedidos;
};

}  // namespace platform::http::teste
