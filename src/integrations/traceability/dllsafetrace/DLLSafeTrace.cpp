// DLLSafeTrace.cpp - the SafeTrace client library that the traceability
// export loads from the host's folder for each call (file DLLSafeTrace.dll).
//
// Exports one function, envioXML (C calling convention):
//
//   ARG  TEXT (zero-terminated, 8-bit)
//   1    service address
//   2    the XML of one order, lines ended by CR LF
//   3    user name
//   4    password
//   ->   the reply, valid until the next call or the library's unloading
//
// It posts the XML as the body (text/xml; charset=UTF-8) to the address over
// the platform's HTTP client: certificates and host names verified, the user
// and password as basic authentication, sent only over https unless the
// deployment setting PermiteSenhaHttpSemTLS allows plain http (the settings
// CertificadosCA and TempoLimiteHttp apply as for every client; this library
// reads them from the environment and the settings file, as it has its own
// copy of the settings). The reply is the body of a 2xx answer as received;
// a request that fails or is refused gives "FALHA: " and the reason, which
// never names the password.
#include "integrations/traceability/dllsafetrace/DLLSafeTrace.h"

#include "platform/http/Http.h"

#include <exception>
#include <string>

namespace {

// One caller at a time (the host's interface thread); a plain static goes
// with the library when it is unloaded, as a thread's own copy would not.
std::string g_resposta;

std::string texto(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

const char* envioXML(const char* url, const char* xml, const char* usuario, const char* senha) {
  try {
    platform::http::TIdHTTP http;
    platform::http::AplicaAjustes(http);
    http.Request.ContentType = "text/xml; charset=UTF-8";
    http.Request.Accept = "*/*";
    http.Request.BasicAuthentication = true;
    http.Request.Username = texto(usuario);
    http.Request.Password = texto(senha);
    g_resposta = http.Post(texto(url), texto(xml), "text/xml; charset=UTF-8");
    http.Request.ClearCredentials();
  } catch (const platform::http::EIdHTTPProtocolException& e) {
    g_resposta = "FALHA: " + std::string(e.what()) + (e.ErrorMessage.empty() ? "" : " " + e.ErrorMessage);
  } catch (const std::exception& e) {
    g_resposta = std::string("FALHA: ") + e.what();
  } catch (...) {
    g_resposta = "FALHA: erro desconhecido";
  }
  return g_resposta.c_str();
}
