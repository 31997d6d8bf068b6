// Http.cpp - TIdHTTP over libcurl.
//
// One easy handle per client, reset before every request so that nothing of
// an earlier one (method, body, headers) leaks into the next. Its cookies
// live in a share of its own, which a reset leaves alone; the cookie engine
// is switched on for each request and its (empty) list of cookie files
// dropped after it, since a reset would lose that list without freeing it.
// libcurl is initialised once per process.
#include "platform/http/Http.h"

#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/Settings.h"

#include <curl/curl.h>

#include <algorithm>

#include <mutex>

namespace platform::http {

namespace {

// The flag is shared by all clients, and the constructor calls this before any other libcurl
// function, so clients created at the same moment on several threads wait for a single
// initialisation.
void iniciaCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this once per chunk, so the body builds up by appending. The return value must
// equal the bytes offered; a different count makes libcurl abort the transfer with a write error.
std::size_t recebe(char* p, std::size_t tamanho, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(p, tamanho * n);
  return tamanho * n;
}

/// The address without its query, user part or fragment: what a message may name.
std::string semSegredos(std::string_view url) {
  std::string_view u = url.substr(0, url.find_first_of("?#"));
  const std::size_t esquema = u.find("://");
  const std::size_t inicio = esquema == std::string_view::npos ? 0 : esquema + 3;
  const std::size_t arroba = u.find('@', inicio);
  const std::size_t barra = u.find('/', inicio);
  if (arroba != std::string_view::npos && (barra == std::string_view::npos || arroba < barra))
    return std::string(u.substr(0, inicio)) + std::string(u.substr(arroba + 1));
  return std::string(u);
}

bool https(std::string_view url) {
  return url.size() >= 8 && platform::SameText(url.substr(0, 8), "https://");
}

// perform counts hops from 0, so five redirects mean at most six exchanges.
constexpr int kMaxRedirects = 5;

/// Scheme, host and port of an address, as libcurl reads it; "" when it cannot.
std::string origem(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string r;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* esquema = nullptr;
    char* host = nullptr;
    char* porta = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &porta, CURLU_DEFAULT_PORT) == CURLUE_OK)
      r = platform::LowerCase(esquema) + "://" + platform::LowerCase(host) + ":" + porta;
    // The chain above may stop early and leave some of these null, which curl_free accepts.
    curl_free(esquema);
    curl_free(host);
    curl_free(porta);
  }
  curl_url_cleanup(u);
  return r;
}

bool mesmaOrigem(const std::string& de, const std::string& para) {
  const std::string a = origem(de);
  // Without the empty check, two addresses that libcurl cannot parse would both give "" and pass
  // as the same origin.
  return !a.empty() && a == origem(para);
}

// Owns the header list, so it is freed on every way out of exchange, exceptions included. libcurl
// does not copy the list, so this object has to live until the transfer ends.
struct Cabecalhos {
  curl_slist* lista = nullptr;
  ~Cabecalhos() { curl_slist_free_all(lista); }
  void Add(const std::string& linha) {
    // On failure curl_slist_append returns null and leaves the old list intact. Assigning straight
    // to lista would lose the pointer and leak it.
    curl_slist* nova = curl_slist_append(lista, linha.c_str());
    if (!nova) throw EIdException("sem memória para os cabeçalhos da requisição");
    lista = nova;
  }
};

}  // namespace

void TIdHTTPRequest::AddHeader(std::string name, std::string value, bool secret) {
  CustomHeaders.push_back({std::move(name), std::move(value), secret});
}

// Each call appends another Authorization header and replaces none; call ClearCredentials before
// setting a new token on the same client.
void TIdHTTPRequest::AddBearerToken(std::string_view token) {
  AddHeader("Authorization", "Bearer " + std::string(token), true);
}

// Drops the headers not marked secret as well, so callers must add those again. Accept and
// ContentType stay as they were.
void TIdHTTPRequest::ClearCredentials() {
  CustomHeaders.clear();
  BasicAuthentication = false;
  Username.clear();
  Password.clear();
}

TIdHTTP::TIdHTTP() {
  iniciaCurl();
  m_cookies = curl_share_init();
  if (!m_cookies) throw EIdException("não foi possível criar o cliente HTTP");
  // Only cookies are shared, and no lock callbacks are set, so one client must not be used by two
  // threads at once.
  curl_share_setopt(static_cast<CURLSH*>(m_cookies), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  m_curl = curl_easy_init();
  // The destructor does not run when a constructor throws, so the share has to be released here.
  if (!m_curl) {
    curl_share_cleanup(static_cast<CURLSH*>(m_cookies));
    throw EIdException("não foi possível criar o cliente HTTP");
  }
}

TIdHTTP::~TIdHTTP() {
  // The easy handle goes first: libcurl refuses to free a share that a handle still uses.
  curl_easy_cleanup(static_cast<CURL*>(m_curl));
  curl_share_cleanup(static_cast<CURLSH*>(m_cookies));
}

std::string TIdHTTP::Get(std::string_view url) { return perform("GET", url, nullptr, {}); }

std::string TIdHTTP::Get(std::string_view url, std::string_view body, std::string_view contentType) {
  const std::string corpo(body);
  return perform("GET", url, &corpo, contentType);
}

std::string TIdHTTP::Patch(std::string_view url, std::string_view body,
                           std::string_view contentType) {
  const std::string corpo(body);
  return perform("PATCH", url, &corpo, contentType);
}

std::string TIdHTTP::Post(std::string_view url, const platform::TStringList& fields) {
  std::string corpo;
  for (std::size_t i = 0; i < fields.Count(); ++i) {
    const std::string& linha = fields[i];
    // Only the first '=' separates name from value, and a line without one is sent as a bare name.
    // The lines "nome=Ana B", "x=1=2" and "ativo" become "nome=Ana+B&x=1%3D2&ativo".
    const std::size_t igual = linha.find('=');
    if (!corpo.empty()) corpo += '&';
    corpo += UrlEncode(linha.substr(0, igual));
    if (igual != std::string::npos) corpo += "=" + UrlEncode(linha.substr(igual + 1));
  }
  return perform("POST", url, &corpo, "application/x-www-form-urlencoded");
}

std::string TIdHTTP::Post(std::string_view url, std::string_view body,
                          std::string_view contentType) {
  const std::string corpo(body);
  return perform("POST", url, &corpo, contentType);
}

std::string TIdHTTP::Put(std::string_view url, std::string_view body,
                         std::string_view contentType) {
  const std::string corpo(body);
  return perform("PUT", url, &corpo, contentType);
}

std::string TIdHTTP::Delete(std::string_view url, std::string_view body,
                            std::string_view contentType) {
  const std::string corpo(body);
  return perform("DELETE", url, &corpo, contentType);
}

std::string TIdHTTP::perform(std::string_view method, std::string_view url,
                             const std::string* body, std::string_view contentType) {
  std::string metodo(method);
  std::string endereco(url);
  const std::string* corpo = body;
  // Each pass is one complete exchange. An empty destino means a final reply; otherwise the loop
  // checks the target and goes round again with the same Request headers and credentials.
  for (int salto = 0;; ++salto) {
    std::string destino;
    std::string resposta = exchange(metodo, endereco, corpo, contentType, destino);
    if (destino.empty()) return resposta;
    const std::string de = semSegredos(endereco);
    if (salto == kMaxRedirects)
      throw EIdHTTPProtocolException(m_code, "HTTP " + std::to_string(m_code) + " de " + de +
                                                 ": redirecionamentos demais", std::move(resposta));
    // This must come before endereco changes, because the next exchange would send the credentials
    // to whatever host it names. A move from https to http on the same host also fails here, as
    // the scheme is part of the origin.
    if (!mesmaOrigem(endereco, destino))
      throw EIdHTTPProtocolException(m_code,
                                     "HTTP " + std::to_string(m_code) + " de " + de +
                                         ": redirecionamento para outro servidor não seguido (" +
                                         semSegredos(destino) + ")",
                                     std::move(resposta));
    // The other cases keep method and body: a 307 after a POST posts the same body again, and a
    // 302 after a PUT stays a PUT. Once corpo is null, exchange takes the content type from
    // Request.
    if (m_code == 303 || ((m_code == 301 || m_code == 302) && metodo == "POST")) {
      metodo = "GET";
      corpo = nullptr;
    }
    endereco = destino;
  }
}

std::string TIdHTTP::exchange(const std::string& method, const std::string& endereco,
                              const std::string* body, std::string_view contentType,
                              std::string& location) {
  // Cleared first so that a request refused or broken off below leaves ResponseCode at 0 and not
  // at the previous reply's status.
  m_code = 0;
  location.clear();
  const std::string mostrado = semSegredos(endereco);
  // Basic authentication or a single secret header is enough to require https. The test runs on
  // each hop, before the handle is touched.
  const bool credenciais = Request.BasicAuthentication ||
                           std::any_of(Request.CustomHeaders.begin(), Request.CustomHeaders.end(),
                                       [](const TIdHTTPHeader& h) { return h.Secret; });
  if (credenciais && !https(endereco) && !AllowCredentialsOverHttp)
    throw ECredenciaisSemTLS("credenciais não são enviadas sem TLS (http) a " + mostrado);

  CURL* c = static_cast<CURL*>(m_curl);
  curl_easy_reset(c);
  std::string resposta;
  // Zeroed so that an empty first character later shows that libcurl wrote no detail, in which
  // case the generic text for the code is used.
  char erro[CURL_ERROR_SIZE] = {};
  Cabecalhos cabecalhos;
  cabecalhos.Add("Accept: " + Request.Accept);
  cabecalhos.Add("Content-Type: " + std::string(body ? contentType : Request.ContentType));
  // A header name with nothing after the colon tells libcurl to leave that header out, so a body
  // is not held back waiting for "100 Continue".
  cabecalhos.Add("Expect:");
  for (const TIdHTTPHeader& h : Request.CustomHeaders) cabecalhos.Add(h.Name + ": " + h.Value);

  curl_easy_setopt(c, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(c, CURLOPT_SHARE, static_cast<CURLSH*>(m_cookies));
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  // libcurl must not follow redirects by itself, or it would bypass the origin check and hop limit
  // in perform.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which would be a hazard in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CAFile.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
  // This limit covers the whole transfer, connecting included, so a ReadTimeout below
  // ConnectTimeout cuts the connection phase short too.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(ReadTimeout));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.lista);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recebe);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  if (Request.BasicAuthentication) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, Request.Username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, Request.Password.c_str());
  }
  if (body) {
    // CURLOPT_POST selects the mode that sends a body, and CUSTOMREQUEST then changes only the
    // verb. That is how GET, PUT, PATCH and DELETE carry one.
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the caller's string must outlive the
    // transfer. The explicit size on the next line lets bodies contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  const CURLcode r = curl_easy_perform(c);
  // The handle keeps pointers to these; none may outlive this call.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, nullptr);
  // Thrown only after the options above are detached, so a failed transfer leaves no pointer to
  // this call's locals in them. m_code is still 0 here.
  if (r != CURLE_OK)
    throw EIdException(method + " " + mostrado + ": " +
                       (erro[0] ? std::string(erro) : std::string(curl_easy_strerror(r))));
  long codigo = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &codigo);
  m_code = static_cast<int>(codigo);
  if (HandleRedirects && (m_code == 301 || m_code == 302 || m_code == 303 || m_code == 307 || m_code == 308)) {
    const char* destino = nullptr;
    // libcurl gives the target as an absolute address even when the Location header was relative.
    // Without that header there is no target, and the 3xx falls through to the status error below.
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &destino) == CURLE_OK && destino && *destino) {
      // Copied because the string belongs to the handle and does not survive its next use.
      location = destino;
      return resposta;
    }
  }
  if (m_code < 200 || m_code > 299)
    throw EIdHTTPProtocolException(m_code,
                                   "HTTP " + std::to_string(m_code) + " de " + mostrado,
                                   std::move(resposta));
  return resposta;
}

std::string UrlEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  r.reserve(text.size() * 3 / 2);
  // Reading bytes as unsigned keeps ch >> 4 within 0 to 15; a negative char would index outside
  // the table. The UTF-8 letter "é", bytes C3 A9, becomes "%C3%A9".
  for (unsigned char ch : text) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      r += static_cast<char>(ch);
    } else if (ch == ' ') {
      r += '+';
    } else {
      r += '%';
      r += kHex[ch >> 4];
      r += kHex[ch & 15];
    }
  }
  return r;
}

void AplicaAjustes(TIdHTTP& http) {
  http.CAFile = platform::os::Setting("CertificadosCA");
  int segundos = 0;
  // Text that is not a number, zero and negative values leave both timeouts as the client already
  // had them.
  if (platform::TryStrToInt(platform::os::Setting("TempoLimiteHttp", "30"), segundos) &&
      segundos > 0) {
    http.ReadTimeout = segundos * 1000;
    // Connecting gets at most ten seconds: a setting of 30 gives 30000 and 10000 ms, a setting of
    // 5 gives 5000 for both.
    http.ConnectTimeout = std::min(http.ReadTimeout, 10000);
  }
  // Only "1", with blanks around it ignored, turns this on; "true" or "yes" leaves it off.
  http.AllowCredentialsOverHttp = platform::Trim(platform::os::Setting("PermiteSenhaHttpSemTLS")) == "1";
}

}  // namespace platform::http
