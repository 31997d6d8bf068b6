// ManagerEDoc.cpp - requests and replies of the fiscal document manager.
#include "entry_invoice/ManagerEDoc.h"

#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/http/Http.h"

namespace entry_invoice {

namespace {

using platform::http::UrlEncode;

/// The reply's fields split by the delimiter (the whole reply when it is empty).
std::vector<std::string> campos(std::string_view resposta, std::string_view delimitador) {
  // A reply without the delimiter gives one field and an empty reply gives one empty field, so
  // callers may take front() unchecked.
  std::vector<std::string> r;
  if (delimitador.empty()) return {std::string(resposta)};
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t p = resposta.find(delimitador, inicio);
    // At the last field p is npos, and substr cuts the oversized count at the end of the reply.
    // With ";" as delimiter, "OK;12;" gives "OK", "12" and an empty last field.
    r.emplace_back(resposta.substr(inicio, p - inicio));
    if (p == std::string_view::npos) return r;
    inicio = p + delimitador.size();
  }
}

bool comeca(std::string_view s, std::string_view prefixo) {
  return s.size() >= prefixo.size() && s.compare(0, prefixo.size(), prefixo) == 0;
}

}  // namespace

TImportacaoEDoc LeRespostaImporta(std::string_view resposta, std::string_view delimitador) {
  TImportacaoEDoc r;
  r.Resposta = std::string(resposta);
  // Only the first field decides, blanks around it ignored: " OK ;123" counts as stored,
  // "OKAY;123" does not.
  r.Armazenado = platform::Trim(campos(resposta, delimitador).front()) == "OK";
  return r;
}

TEnvioEDoc LeRespostaEnvia(std::string_view resposta, std::string_view delimitador) {
  const std::string d(delimitador);
  TEnvioEDoc r;
  r.Texto = std::string(resposta);
  // The code must open the reply and be followed at once by the delimiter, so with ";" the reply
  // "1380;x" is not taken for 138. These tests run before the EXCEPTION search, which looks
  // anywhere in the text.
  if (comeca(resposta, "138" + d)) {
    r.Status = TEnvioStatus::MaisDocumentos;
  } else if (comeca(resposta, "137" + d)) {
    r.Status = TEnvioStatus::NadaMais;
  } else if (comeca(resposta, "656" + d)) {
    r.Status = TEnvioStatus::ConsumoIndevido;
    r.Texto = "Consumo indevido, tente mais tarde.";
  } else if (resposta.find("EXCEPTION") != std::string_view::npos) {
    r.Status = TEnvioStatus::Excecao;
    r.Texto = platform::StringReplace(r.Texto, "EXCEPTION,EspdAPIWebAuthenticationException,", "",
                                      platform::ReplaceFlags::ReplaceAll);
  } else {
    r.Status = TEnvioStatus::Outra;
    // The empty delimiter is tested first because there is then nothing to replace, and the reply
    // stays whole.
    r.Texto = d.empty() ? r.Texto : platform::StringReplace(r.Texto, d, "\r\n", platform::ReplaceFlags::ReplaceAll);
  }
  return r;
}

TXmlEDoc LeRespostaXml(std::string_view resposta, std::string_view delimitador) {
  TXmlEDoc r;
  r.Texto = std::string(resposta);
  // The upper-case copy serves only the searches, which so ignore case; Texto keeps the reply as
  // received.
  const std::string maiusculo = platform::UpperCase(resposta);
  if (maiusculo.find("EXCEPTION") == std::string::npos) return r;
  if (maiusculo.find("ESPDMANNFEHANDLENOTFOUNDEXCEPTION") != std::string::npos) {
    r.Status = TXmlStatus::NaoEncontrado;
    return r;
  }
  r.Status = TXmlStatus::Erro;
  const std::vector<std::string> f = campos(resposta, delimitador);
  r.Texto.clear();
  // The first two fields are dropped and the rest joined again, so a message that contains the
  // delimiter survives: with "," the reply "EXCEPTION,EErro,falha,linha 2" leaves "falha,linha 2".
  // With fewer than three fields Texto ends empty.
  for (std::size_t i = 2; i < f.size(); ++i) r.Texto += (i > 2 ? std::string(delimitador) : "") + f[i];
  return r;
}

// The client is held by reference and must outlive this object. The base goes without a trailing
// slash, since each path begins with one.
TManagerEDoc::TManagerEDoc(platform::http::TIdHTTP& http, std::string base, std::string delimitador)
    : m_http(http), m_base(std::move(base)), m_delimitador(std::move(delimitador)) {}

TImportacaoEDoc TManagerEDoc::Importa(std::string_view xml) {
  platform::TStringList f;
  f.Add("arquivo=" + std::string(xml));
  return LeRespostaImporta(m_http.Post(m_base + "/ManagerAPIWeb/nfe/importa", f), m_delimitador);
}

TEnvioEDoc TManagerEDoc::Envia() {
  platform::TStringList f;
  // The first "=" ends the field name, so the value sent is "Documento=dfe".
  f.Add("arquivo=Documento=dfe");
  return LeRespostaEnvia(m_http.Post(m_base + "/ManagerAPIWeb/nfe/envia", f), m_delimitador);
}

std::string TManagerEDoc::Imprime(std::string_view chave) {
  // The reply goes back unread, without the delimiter, unlike in the other three operations.
  return m_http.Get(m_base + "/ManagerAPIWeb/nfe/imprime?ChaveNota=" + UrlEncode(chave) + "&Url=1");
}

TXmlEDoc TManagerEDoc::Xml(std::string_view chave, std::string_view grupo, std::string_view cnpj) {
  return LeRespostaXml(m_http.Get(m_base + "/ManagerAPIWeb/nfe/xml?ChaveNota=" + UrlEncode(chave) +
                                  "&encode=true&grupo=" + UrlEncode(grupo) +
                                  "&cnpj=" + UrlEncode(cnpj)),
                       m_delimitador);
}

}  // namespace entry_invoice
