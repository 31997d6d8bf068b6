// Http.h - HTTP and HTTPS requests for the clients of outside services.
//
// TIdHTTP sends one request at a time (HTTP 1.0, cookies kept for the
// client's life) and returns the reply's body. Redirects are followed only
// when HandleRedirects is set, and only to the same scheme, host and port:
// one that leads elsewhere is not followed, so credentials never reach
// another server (the 3xx reply is then the request's error). A
// reply outside 2xx raises EIdHTTPProtocolException; a request that does not
// complete (refused, timed out, a certificate that does not verify, a reply
// that is not HTTP) raises EIdException. Certificates and host names are
// always verified, against the system's authorities or the file CAFile.
//
// Credentials (basic authentication, headers marked secret) travel only over
// https: over plain http the request is refused before anything is sent
// (ECredenciaisSemTLS) unless AllowCredentialsOverHttp is set. Nothing here
// logs, and no message names a password or a secret header's value.
#pragma once

#include "platform/Exception.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStringList;
}

namespace platform::http {

/// The request did not complete; the message says why and names the address (no credentials).
class EIdException : public platform::Exception {
 public:
  using Exception::Exception;
};
/// The peer answered with a status outside 200-299.
class EIdHTTPProtocolException : public EIdException {
 public:
  EIdHTTPProtocolException(int code, std::string message, std::string body)
      : EIdException(std::move(message)), ErrorCode(code), ErrorMessage(std::move(body)) {}
  int ErrorCode;
  std::string ErrorMessage;  ///< the reply's body
};
/// Credentials over plain http without AllowCredentialsOverHttp: nothing was sent.
class ECredenciaisSemTLS : public EIdException {
 public:
  using EIdException::EIdException;
};

struct TIdHTTPHeader {
  std::string Name;
  std::string Value;
  bool Secret = false;  ///< carries credentials
};

struct TIdHTTPRequest {
  std::string ContentType = "*/*";
  std::string Accept = "text/html, */*";
  bool BasicAuthentication = false;
  std::string Username;
  std::string Password;
  std::vector<TIdHTTPHeader> CustomHeaders;
  /// A secret header counts as credentials.
  void AddHeader(std::string name, std::string value, bool secret = false);
  /// "Authorization: Bearer token" as a secret header.
  void AddBearerToken(std::string_view token);
  /// Custom headers and basic authentication off; user and password cleared.
  void ClearCredentials();
};

class TIdHTTP {
 public:
  TIdHTTP();
  ~TIdHTTP();
  TIdHTTP(const TIdHTTP&) = delete;
  TIdHTTP& operator=(const TIdHTTP&) = delete;

  TIdHTTPRequest Request;
  /// Milliseconds to connect and for the whole request.
  int ConnectTimeout = 10000;
  int ReadTimeout = 30000;
  /// PEM file of trusted authorities; "" uses the system's.
  std::string CAFile;
  bool AllowCredentialsOverHttp = false;
  /// Follows up to 5 redirects to the same origin; 303 (and 301/302 after a POST) as a GET without body.
  bool HandleRedirects = false;

  /// GET; the reply's body.
  std::string Get(std::string_view url);
  /// GET carrying a body, with its content type.
  std::string Get(std::string_view url, std::string_view body, std::string_view contentType);
  /// POST of Name=Value lines as URL-encoded form fields; the reply's body.
  std::string Post(std::string_view url, const platform::TStringList& fields);
  /// POST of a body as it is, with its content type.
  std::string Post(std::string_view url, std::string_view body, std::string_view contentType);
  /// PUT of a body as it is, with its content type.
  std::string Put(std::string_view url, std::string_view body, std::string_view contentType);
  /// DELETE carrying a body, with its content type.
  std::string Delete(std::string_view url, std::string_view body, std::string_view contentType);
  /// PATCH of a body as it is, with its content type.
  std::string Patch(std::string_view url, std::string_view body, std::string_view contentType);
  /// Status of the last reply; 0 when none came.
  int ResponseCode() const { return m_code; }

 private:
  std::string perform(std::string_view method, std::string_view url, const std::string* body,
                      std::string_view contentType);
  /// One exchange; sets m_code and, for a redirect, its target in location.
  std::string exchange(const std::string& method, const std::string& url, const std::string* body,
                       std::string_view contentType, std::string& location);
  void* m_curl = nullptr;
  void* m_cookies = nullptr;  ///< the handle's cookie store, kept across resets
  int m_code = 0;
};

/// Percent-encoding of a form value: unreserved characters stay, a blank is "+".
std::string UrlEncode(std::string_view text);
/// The deployment settings of every client: CertificadosCA (file of trusted
/// authorities), TempoLimiteHttp (seconds for a request, 30 by default) and
/// PermiteSenhaHttpSemTLS (1 allows credentials over plain http).
void AplicaAjustes(TIdHTTP& http);

}  // namespace platform::http
