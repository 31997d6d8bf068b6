// ClienteManager.h - the document manager's client: the connection, the two
// request forms, the encoding of field values and the reply grammar shared
// by every document kind.
//
// The manager answers under ServerURL + "/ManagerAPIWeb/...". A request
// carries the login cookie (core::PreparaCredenciais, form Cookie), so the
// platform client sends it only over verified https, or over plain http when
// PermiteSenhaHttpSemTLS allows it; nothing here logs or shows the password.
//
// Replies:
//   error reply   any text holding "EXCEPTION" (any case):
//                 <lead> D <exception name> D <message>
//   consult line  one per document, the fields of the request's Campos in
//                 order, separated by the delimiter D:
//
//     FIELD  NAME                    NOTE
//       1    protocolo               fields 1-10: a missing D gives "" and cuts nothing
//       2    chaveAcesso
//       3    codigoRetorno
//       4    descricaoRetorno
//       5    situacao                a word, turned into one letter
//       6    eMailEnviado
//       7    destinatariosEmail
//       8    dataCancelamento
//       9    dataAutorizacao
//      10    numero_documento
//      11    serie_documento         fields 11-12: a missing D takes the whole rest
//      12    protocoloCancelamento
//     rest   xmlDestinatario         "<![CDATA[" + XML up to its end tag (MDF-e: fields 13, 14)
//
// The conversions are pure: the caller passes the tab's kind and the
// description lookup, so they run without a form or a database.
#pragma once

#include "platform/Exception.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {
struct TConfiguracaoEDoc;
}
namespace platform::http {
class TIdHTTP;
}

namespace edoc {

/// An error reply of the manager: "<exception name> <message>".
class EManagerEDoc : public platform::Exception {
 public:
  EManagerEDoc(std::string nome, std::string mensagem)
      : Exception(nome + " " + mensagem), Nome(std::move(nome)), Mensagem(std::move(mensagem)) {}
  std::string Nome;  ///< "EspdManNFeHandleNotFoundException" and the like
  std::string Mensagem;
};

/// One converted manager reply for one document.
struct TRetornoManager {
  double id_documento = 0;
  std::string protocolo, chaveAcesso, digitoChaveAcesso, formaEmissao, modeloDocumento;
  std::string codigoRetorno, descricaoRetorno, situacao, descricaoSituacao;
  std::string eMailEnviado, destinatariosEmail, descricaoFormaEmissao;
  std::string dataCancelamento, dataAutorizacao, numero_documento, serie_documento;
  std::string protocoloCancelamento, xmlDestinatario, dataEncerramento, protocoloEncerramento;
  std::string retorno_completo;
  bool EPEC = false;
};

/// The tab a consult line is read for: what ends the XML and where the description comes from.
enum class TAbaRetorno {
  NFe,   ///< XML through "</nfeProc>"
  CTe,   ///< the CT-e or trip tab: XML through "</cteProc>"
  MDFe,  ///< fields 13 and 14 in place of the XML
  NFSe,  ///< the description is the letter itself
};

/// The description of a situation letter (talvo_nfe.descricao_situacao); may throw.
using TDescricaoSituacao = std::function<std::string(const std::string& letra)>;

/// Form-style encoding of one value: letters, digits and ! $ ' ( ) * - . @ _
/// stay; a blank is "+"; every other byte (UTF-8) is "%" and two upper-case
/// hexadecimal digits.
std::string CodificaCampo(std::string_view valor);
/// name=encoded value pairs joined with "&" (names as they are).
std::string CorpoFormulario(const std::vector<std::pair<std::string, std::string>>& campos);
/// name=value lines ended by CR LF, values as they are (the e-mail requests post them encoded whole).
std::string LinhasCampos(const std::vector<std::pair<std::string, std::string>>& campos);
/// path + "?" + name=encoded value pairs joined with "&"; the path alone without pairs.
std::string CaminhoConsulta(std::string_view caminho,
                            const std::vector<std::pair<std::string, std::string>>& parametros);

/// True when the upper-cased reply holds "EXCEPTION".
bool validaExceptionSemRetornarExcecao(std::string_view resposta);
/// Raises EManagerEDoc for an error reply; any other reply passes.
void validaException(std::string_view resposta, std::string_view delimitador);

/// The authorised XML of a consult's rest: its first 9 characters (the CDATA
/// opening) dropped, cut after the first `fim`; "" when `fim` is missing.
std::string extrairXmlProcessado(std::string_view resto, std::string_view fim);
/// One consult line converted; raises "Atenção! O Manager eDoc encontrou
/// problemas com este documento! Verifique! \r" + the error.
TRetornoManager converterRetornoManager(std::string_view linha, double id, std::string_view delimitador,
                                        TAbaRetorno aba, const TDescricaoSituacao& descricao);
/// The same for consumer documents: the whole rest is the XML, the consumer words and motives.
TRetornoManager converterRetornoConsumidor(std::string_view linha, double id, std::string_view delimitador,
                                           const TDescricaoSituacao& descricao);
/// Whether the reply `texto` accepts the document in the contingency mode `modo`
/// ("FS-DA", "CONTINGENCIA", "DPEC", "EPEC"); false for any other mode.
bool aceitaContingencia(std::string_view modo, std::string_view texto);
/// The interpreted reply from the converted one (`convertido`): id, the EPEC
/// code-468 notice and the contingency acceptance of `modo` over `texto`.
TRetornoManager interpretarRetornoManager(int id, const TRetornoManager& convertido, std::string_view modo,
                                          std::string_view texto);

/// The manager's address, cookie and delimiter of one company, and its two
/// request forms. Set up by Configura; requests before that go nowhere.
class TConexaoManager {
 public:
  explicit TConexaoManager(platform::http::TIdHTTP& http);
  ~TConexaoManager();
  TConexaoManager(const TConexaoManager&) = delete;
  TConexaoManager& operator=(const TConexaoManager&) = delete;

  /// Checks the settings (the first missing one raises its "Atenção! ...
  /// não configurado!"; a value that would split the cookie raises naming its
  /// column), then takes the address, the cookie for `cnpj` and the
  /// delimiter. On a raise nothing changes.
  void Configura(const core::TConfiguracaoEDoc& c);
  const std::string& ServerURL() const { return m_serverUrl; }
  const std::string& Delimitador() const { return m_delimitador; }

  /// GET ServerURL + caminho (its query written by the caller); the body.
  std::string Get(std::string_view caminho);
  /// GET ServerURL + caminho + "?" + encoded pairs; the body.
  std::string Consulta(std::string_view caminho,
                       const std::vector<std::pair<std::string, std::string>>& parametros);
  /// POST of pre-encoded form fields as "text/html"; the body.
  std::string Post(std::string_view caminho, const std::vector<std::pair<std::string, std::string>>& campos);
  /// POST of a whole text encoded as one form line (CodificaCampo), "text/html"; the body.
  std::string PostTexto(std::string_view caminho, std::string_view texto);
  /// POST of a form text built by the caller (its values encoded already), "text/html"; the body.
  std::string PostFormulario(std::string_view caminho, std::string_view corpo);

 private:
  platform::http::TIdHTTP& m_http;
  std::string m_serverUrl;
  std::string m_delimitador;
};

}  // namespace edoc
