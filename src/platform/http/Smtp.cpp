// Smtp.cpp - EnviaEmail over libcurl's SMTP.
//
// TLS is demanded for the whole session (CURLUSESSL_ALL): on smtp:// curl
// issues STARTTLS and gives up when the server does not offer it, before
// AUTH or MAIL; on smtps:// the connection starts encrypted. The server's
// replies are read through the debug hook, which sees what came in only
// (HEADER_IN); what went out, AUTH included, is never looked at or kept.
#include "platform/http/Smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform::http {

namespace {

struct Leitura {
  const std::string* texto;
  std::size_t posicao = 0;
};

std::size_t le(char* destino, std::size_t tamanho, std::size_t n, void* usuario) {
  auto* l = static_cast<Leitura*>(usuario);
  const std::size_t resta = l->texto->size() - l->posicao;
  const std::size_t k = std::min(resta, tamanho * n);
  std::memcpy(destino, l->texto->data() + l->posicao, k);
  l->posicao += k;
  return k;
}

/// Keeps the server's last reply lines (QUIT's reply comes after the one that failed).
int depura(CURL*, curl_infotype tipo, char* dados, std::size_t n, void* usuario) {
  if (tipo != CURLINFO_HEADER_IN) return 0;
  auto& linhas = *static_cast<std::vector<std::string>*>(usuario);
  std::string linha(dados, n);
  while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
  if (linha.empty()) return 0;
  if (linhas.size() == 16) linhas.erase(linhas.begin());
  linhas.push_back(linha.substr(0, 500));
  return 0;
}

/// The last reply line of that code; "" when none.
std::string respostaDoCodigo(const std::vector<std::string>& linhas, long codigo) {
  const std::string prefixo = std::to_string(codigo);
  for (auto i = linhas.rbegin(); i != linhas.rend(); ++i)
    if (i->rfind(prefixo, 0) == 0) return *i;
  return {};
}

bool enderecoValido(const std::string& e) {
  return !e.empty() && e.find_first_of("\r\n<>") == std::string::npos;
}

void iniciaCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

SmtpResultado EnviaEmail(const SmtpServidor& servidor, const std::string& de, const std::vector<std::string>& para,
                         const std::string& mensagem) {
  SmtpResultado r;
  if (!enderecoValido(de) || para.empty() ||
      !std::all_of(para.begin(), para.end(), [](const std::string& e) { return enderecoValido(e); })) {
    r.status = SmtpStatus::Permanente;
    r.resposta = "Endereço de remetente ou destinatário inválido";
    return r;
  }
  if (servidor.host.empty() || servidor.host.find_first_of("/\r\n@ ") != std::string::npos) {
    r.resposta = "Servidor de e-mail não configurado";
    return r;
  }
  iniciaCurl();
  CURL* c = curl_easy_init();
  if (!c) {
    r.resposta = "Não foi possível iniciar a conexão";
    return r;
  }
  const bool implicito = servidor.seguranca == SmtpSeguranca::TlsImplicito;
  const std::string url =
      std::string(implicito ? "smtps://" : "smtp://") + servidor.host + ":" + std::to_string(servidor.porta);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!servidor.CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, servidor.CAFile.c_str());
  if (!servidor.usuario.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, servidor.usuario.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, servidor.senha.c_str());
  }
  const std::string remetente = "<" + de + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, remetente.c_str());
  curl_slist* destinos = nullptr;
  for (const std::string& e : para) destinos = curl_slist_append(destinos, ("<" + e + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinos);
  Leitura leitura{&mensagem};
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, le);
  curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mensagem.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(servidor.tempoLimiteMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(servidor.tempoLimiteMs));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  std::vector<std::string> respostas;
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, depura);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &respostas);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  char erro[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);

  const CURLcode rc = curl_easy_perform(c);
  long codigo = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &codigo);
  curl_slist_free_all(destinos);
  curl_easy_cleanup(c);

  r.codigo = int(codigo);
  const std::string ultima = codigo ? respostaDoCodigo(respostas, codigo) : std::string();
  if (rc == CURLE_OK) {
    r.status = SmtpStatus::Aceita;
    r.resposta = ultima;
    return r;
  }
  // A refused login is the configuration's fault, never the message's: it stays for the next pass.
  const bool permanente = codigo >= 500 && codigo <= 599 && rc != CURLE_LOGIN_DENIED && rc != CURLE_USE_SSL_FAILED;
  r.status = permanente ? SmtpStatus::Permanente : SmtpStatus::Temporaria;
  if (rc == CURLE_USE_SSL_FAILED)
    r.resposta = "O servidor não oferece STARTTLS; nada foi enviado";
  else if (!ultima.empty() && codigo != 0)
    r.resposta = ultima;
  else
    r.resposta = std::string(curl_easy_strerror(rc)) + (*erro ? std::string(": ") + erro : std::string());
  return r;
}

}  // namespace platform::http
