// SdmFalso.h - the XML-database web service as a local fake: answers
// ConsultaNotasDestinadas with the documents it was given, by reference
// (multiRef) or inline, and keeps the parameters of every call.
#pragma once

#include "entry_invoice/WS_MDE.h"
#include "platform/http/tests/ServidorFalso.h"

#include <mutex>
#include <string>
#include <vector>

namespace entry_invoice::teste {

/// The text of one parameter of a SOAP request body ("" when absent).
inline std::string ParametroSoap(const std::string& corpo, const std::string& nome) {
  const std::string abre = "<" + nome + " ";
  std::size_t i = corpo.find(abre);
  if (i == std::string::npos) return {};
  i = corpo.find('>', i) + 1;
  return corpo.substr(i, corpo.find("</" + nome + ">", i) - i);
}

/// A received document of the service's reply.
inline NFeStruct Documento(const std::string& chave, const std::string& situacao) {
  NFeStruct n;
  n.chave = chave;
  n.situacao = situacao;
  return n;
}

/// The check's dialog for a key still not found after the synchronisation.
inline constexpr const char* kDialogoNaoLocalizada =
    "Nota não localizada na SEFAZ! Pode ser que existam Documentos que não foram sincronizados!\r\n"
    "Por favor, informe a Data de Entrada e Emissão da nota, verifique clicando no botão\r\n"
    "\"Sincronizar com SEFAZ\" e repita a operação! ";

/// The document manager's replies that end a synchronisation without a query: the label they leave and
/// whether the error icon shows.
struct RespostaQueEncerra {
  const char* nome;
  const char* resposta;
  const char* rotulo;
  bool erro;
};
inline constexpr RespostaQueEncerra kRespostasQueEncerram[] = {
    {"too many requests", "656|Consumo indevido|", "Consumo indevido, tente mais tarde.", false},
    {"authentication", "EXCEPTION,EspdAPIWebAuthenticationException,Usuário ou senha inválidos",
     "Usuário ou senha inválidos", true},
    {"other", "999|Falha|interna", "999\r\nFalha\r\ninterna", true},
};

class SdmFalso {
 public:
  explicit SdmFalso(bool porReferencia = true) : m_porReferencia(porReferencia) {
    m_servidor.Responde = [this](const platform::http::teste::Pedido&) {
      std::lock_guard<std::mutex> g(m_mutex);
      return platform::http::teste::Resposta{200, resposta()};
    };
  }
  /// The documents of every reply.
  void Documentos(std::vector<NFeStruct> docs) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_docs = std::move(docs);
  }
  std::string Url() const { return m_servidor.Url() + "/soap/ISDM"; }
  std::vector<platform::http::teste::Pedido> Pedidos() const { return m_servidor.Pedidos(); }

 private:
  static std::string campos(const NFeStruct& n) {
    auto t = [](const char* nome, const std::string& v) {
      std::string e;
      for (char c : v) e += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
      return std::string("<") + nome + " xsi:type=\"xsd:string\">" + e + "</" + nome + ">";
    };
    return t("chave", n.chave) + t("situacao", n.situacao) + t("serie", n.serie) +
           "<nnf xsi:type=\"xsd:int\">" + std::to_string(n.nnf) + "</nnf>" + t("cnpj", n.cnpj);
  }
  std::string resposta() const {
    std::string r =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:NS2=\"urn:U_SDM\">"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<NS1:ConsultaNotasDestinadasResponse xmlns:NS1=\"urn:U_SDM-ISDM\">";
    if (!m_porReferencia) {
      r += "<return xsi:type=\"SOAP-ENC:Array\">";
      for (const NFeStruct& n : m_docs) r += "<item xsi:type=\"NS2:NFeStruct\">" + campos(n) + "</item>";
      return r + "</return></NS1:ConsultaNotasDestinadasResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    }
    r += "<return href=\"#1\"/></NS1:ConsultaNotasDestinadasResponse><SOAP-ENC:Array id=\"1\" "
         "SOAP-ENC:arrayType=\"NS2:NFeStruct[" + std::to_string(m_docs.size()) + "]\">";
    for (std::size_t i = 0; i < m_docs.size(); ++i) r += "<item href=\"#" + std::to_string(i + 2) + "\"/>";
    r += "</SOAP-ENC:Array>";
    for (std::size_t i = 0; i < m_docs.size(); ++i)
      r += "<NS2:NFeStruct id=\"" + std::to_string(i + 2) + "\" xsi:type=\"NS2:NFeStruct\">" + campos(m_docs[i]) +
           "</NS2:NFeStruct>";
    return r + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  }

  bool m_porReferencia;
  platform::http::teste::ServidorFalso m_servidor;
  mutable std::mutex m_mutex;
  std::vector<NFeStruct> m_docs;
};

}  // namespace entry_invoice::teste
