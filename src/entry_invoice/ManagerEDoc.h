// ManagerEDoc.h - the fiscal document manager's HTTP service.
//
// The manager keeps a company's NF-e and CT-e under /ManagerAPIWeb/. Its
// address and credentials are settings per company (TALVO_NFE.PARAMETROS);
// a caller reads them, checks that none is missing, builds the base address
// and prepares the HTTP client in one of the two credential forms, then calls
// the operations below. Each operation returns what the reply means; a
// request that fails (refused, timed out, not 2xx, not HTTP, credentials
// refused over plain http) raises platform::http::EIdException.
//
//   operation                         sent                          reply
//   POST /ManagerAPIWeb/nfe/importa   arquivo = the XML's text      stored when 2xx and the
//                                                                   first field is "OK"
//   POST /ManagerAPIWeb/nfe/envia     arquivo = "Documento=dfe"     138 more, 137 none left,
//                                                                   656 too many, EXCEPTION, other
//   GET  /ManagerAPIWeb/nfe/imprime   ChaveNota, Url=1              the PDF's address
//   GET  /ManagerAPIWeb/nfe/xml       ChaveNota, encode, grupo, cnpj  the XML, or EXCEPTION
#pragma once

#include "core/ConexaoEDoc.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::http {
class TIdHTTP;
}

namespace entry_invoice {

// The settings and credentials (core/ConexaoEDoc.h), under this area's names.
using core::DelimitadorEDoc;
using core::EnderecoBase;
using core::MensagemNaoConfigurado;
using core::ParametrosAusentes;
using core::PreparaCredenciais;
using core::TConfiguracaoEDoc;
using core::TFormaCredencial;

struct TImportacaoEDoc {
  bool Armazenado = false;  ///< 2xx and the reply's first field is "OK"
  std::string Resposta;     ///< the reply as it came
};

enum class TEnvioStatus { MaisDocumentos, NadaMais, ConsumoIndevido, Excecao, Outra };
struct TEnvioEDoc {
  TEnvioStatus Status = TEnvioStatus::Outra;
  /// Excecao: the error without "EXCEPTION,EspdAPIWebAuthenticationException,";
  /// ConsumoIndevido: "Consumo indevido, tente mais tarde."; Outra: the reply,
  /// delimiters as line breaks; otherwise the reply.
  std::string Texto;
};

enum class TXmlStatus { Ok, NaoEncontrado, Erro };
struct TXmlEDoc {
  TXmlStatus Status = TXmlStatus::Ok;
  std::string Texto;  ///< the XML, or the message after the second delimiter
};

/// Meaning of each reply, apart from the request (pure).
TImportacaoEDoc LeRespostaImporta(std::string_view resposta, std::string_view delimitador);
TEnvioEDoc LeRespostaEnvia(std::string_view resposta, std::string_view delimitador);
TXmlEDoc LeRespostaXml(std::string_view resposta, std::string_view delimitador);

/// The four operations over a prepared client.
class TManagerEDoc {
 public:
  TManagerEDoc(platform::http::TIdHTTP& http, std::string base, std::string delimitador);
  TImportacaoEDoc Importa(std::string_view xml);
  TEnvioEDoc Envia();
  /// The address of the document's PDF.
  std::string Imprime(std::string_view chave);
  TXmlEDoc Xml(std::string_view chave, std::string_view grupo, std::string_view cnpj);

 private:
  platform::http::TIdHTTP& m_http;
  std::string m_base;
  std::string m_delimitador;
};

}  // namespace entry_invoice
