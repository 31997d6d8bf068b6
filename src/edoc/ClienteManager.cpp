// ClienteManager.cpp - encoding, error replies, consult lines and the
// connection of the document manager.
#include "edoc/ClienteManager.h"

#include "core/ConexaoEDoc.h"
#include "platform/SysUtils.h"
#include "platform/http/Http.h"

namespace edoc {

namespace {

// Turns requests to the document manager into encoded text and its replies into TRetornoManager
// records or exceptions. A consult line passes through Leitor, which cuts it field by field;
// leCampos fills the twelve common fields, and the converters derive the key parts, the XML and
// the one-letter situation. interpretarRetornoManager then works on a copy of that record and lays
// the contingency acceptance over it. TConexaoManager keeps the base address and delimiter taken
// by Configura, which its requests and the reply parsing depend on, so Configura has to run first.
bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

/// Reads the consult line field by field, never past its end.
class Leitor {
 public:
  // Both members are views into the caller's text, so the line and the delimiter must outlive the
  // reader.
  Leitor(std::string_view linha, std::string_view delimitador) : m_resto(linha), m_d(delimitador) {}
  /// Fields 1-10 (and 13): the text before the next delimiter, the line
  /// cut after it; without one, "" and nothing cut.
  std::string Campo() {
    // An empty delimiter counts as not found. With "|" and the rest "135|3524|100", this returns
    // "135" and leaves "3524|100".
    const std::size_t p = m_d.empty() ? std::string_view::npos : m_resto.find(m_d);
    if (p == std::string_view::npos) return {};
    std::string r(m_resto.substr(0, p));
    m_resto.remove_prefix(p + m_d.size());
    return r;
  }
  /// Fields 11-12: as Campo, but without a delimiter the whole rest, and the line is then empty.
  std::string CampoOuResto() {
    // Without the empty test, find would match an empty delimiter at position 0 and give ""
    // instead of the whole rest.
    const std::size_t p = m_d.empty() ? std::string_view::npos : m_resto.find(m_d);
    if (p == std::string_view::npos) {
      std::string r(m_resto);
      m_resto = {};
      return r;
    }
    return Campo();
  }
  std::string_view Resto() const { return m_resto; }

 private:
  std::string_view m_resto;
  std::string_view m_d;
};

/// Fields 1 to 12 into r; the rest of the line after them.
std::string_view leCampos(TRetornoManager& r, Leitor& l) {
  // This is the order of the fields on the line; a changed order puts values in the wrong members
  // without raising an error.
  std::string* const campos[] = {&r.protocolo,          &r.chaveAcesso,      &r.codigoRetorno,
                                 &r.descricaoRetorno,   &r.situacao,         &r.eMailEnviado,
                                 &r.destinatariosEmail, &r.dataCancelamento, &r.dataAutorizacao,
                                 &r.numero_documento};
  // A short line keeps its tail for the next step: "a|b" gives protocolo "a", nine empty fields,
  // and then serie_documento takes "b".
  for (std::string* c : campos) *c = l.Campo();
  r.serie_documento = l.CampoOuResto();
  r.protocoloCancelamento = l.CampoOuResto();
  return l.Resto();
}

/// The i-th character of the key (counted from 1), "" past its end.
std::string caractere(const std::string& chave, std::size_t i) {
  // The range test comes first because substr throws when the start lies beyond the end, and i = 0
  // would wrap around.
  return i >= 1 && i <= chave.size() ? chave.substr(i - 1, 1) : std::string();
}

// Without a lookup the letter serves as its own description; an exception from the lookup passes
// on to the caller.
std::string descreve(const TDescricaoSituacao& descricao, const std::string& letra) {
  return descricao ? descricao(letra) : letra;
}

// Being noreturn, it lets a converter's catch block end here without returning a value.
[[noreturn]] void problemaDocumento(const std::string& erro) {
  throw platform::Exception("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r" + erro);
}

}  // namespace

std::string CodificaCampo(std::string_view valor) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(valor.size());
  for (const char c : valor) {
    // The byte is made unsigned because a negative char would give a negative index into kHex for
    // UTF-8 bytes above 127.
    const auto b = static_cast<unsigned char>(c);
    const bool mantem = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                        std::string_view("!$'()*-.@_").find(c) != std::string_view::npos;
    if (mantem) {
      r += c;
    } else if (c == ' ') {
      r += '+';
    } else {
      r += '%';
      // High half first, then the low one: byte 0xC3 gives 12 and 3, so "%C3".
      r += kHex[b >> 4];
      r += kHex[b & 15];
    }
  }
  return r;
}

std::string CorpoFormulario(const std::vector<std::pair<std::string, std::string>>& campos) {
  std::string r;
  // The "&" goes before each pair but the first: limite=1 and nome="a b" give "limite=1&nome=a+b".
  for (const auto& [nome, valor] : campos) r += (r.empty() ? "" : "&") + nome + "=" + CodificaCampo(valor);
  return r;
}

std::string LinhasCampos(const std::vector<std::pair<std::string, std::string>>& campos) {
  std::string r;
  for (const auto& [nome, valor] : campos) r += nome + "=" + valor + "\r\n";
  return r;
}

std::string CaminhoConsulta(std::string_view caminho,
                            const std::vector<std::pair<std::string, std::string>>& parametros) {
  if (parametros.empty()) return std::string(caminho);
  return std::string(caminho) + "?" + CorpoFormulario(parametros);
}

bool validaExceptionSemRetornarExcecao(std::string_view resposta) {
  return contem(platform::UpperCase(resposta), "EXCEPTION");
}

void validaException(std::string_view resposta, std::string_view delimitador) {
  // The test is on the text alone, so an ordinary reply that mentions "exception" in a field also
  // counts as an error.
  if (!validaExceptionSemRetornarExcecao(resposta)) return;
  std::string_view resto = resposta;
  if (!delimitador.empty()) {
    const std::size_t p = resto.find(delimitador);
    // Drops the lead before the name. With "|", "ERRO|EFalha Exception|Sem rede" leaves "EFalha
    // Exception|Sem rede", which is then split into name and message. Without a delimiter nothing
    // is dropped.
    if (p != std::string_view::npos) resto.remove_prefix(p + delimitador.size());
  }
  const std::size_t p = delimitador.empty() ? std::string_view::npos : resto.find(delimitador);
  // With no second delimiter, all that is left becomes the name and the message stays empty.
  if (p == std::string_view::npos) throw EManagerEDoc(std::string(resto), "");
  throw EManagerEDoc(std::string(resto.substr(0, p)), std::string(resto.substr(p + delimitador.size())));
}

std::string extrairXmlProcessado(std::string_view resto, std::string_view fim) {
  if (resto.size() <= 9) return {};
  resto.remove_prefix(9);
  const std::size_t p = resto.find(fim);
  if (p == std::string_view::npos) return {};
  // The end tag is kept so that the XML stays closed, while the CDATA ending after it is dropped.
  return std::string(resto.substr(0, p + fim.size()));
}

TRetornoManager converterRetornoManager(std::string_view linha, double id, std::string_view delimitador,
                                        TAbaRetorno aba, const TDescricaoSituacao& descricao) {
  try {
    TRetornoManager r;
    r.id_documento = id;
    Leitor l(linha, delimitador);
    // resto is a view into linha, so it is valid only while the caller's line is.
    std::string_view resto = leCampos(r, l);
    const std::string& chave = r.chaveAcesso;
    // The empty test is needed because size() - 1 would wrap around and substr would throw.
    r.digitoChaveAcesso = chave.empty() ? std::string() : chave.substr(chave.size() - 1);
    // In the 44-digit access key, counted from 1, digit 35 is the form of emission and digits
    // 21-22 are the document model.
    r.formaEmissao = caractere(chave, 35);
    r.modeloDocumento = caractere(chave, 21) + caractere(chave, 22);
    // Has to be known before the situation is worked out, since a rejected EPEC note is treated
    // differently there.
    r.EPEC = r.modeloDocumento == "55" && (contem(linha, " EPEC ") || r.formaEmissao == "4");
    if (aba == TAbaRetorno::MDFe) {
      // A second reader goes on where field 12 ended, as this kind carries two more fields in
      // place of the XML.
      Leitor m(resto, delimitador);
      r.dataEncerramento = m.Campo();
      // the last field of the line: no delimiter need follow it
      r.protocoloEncerramento = m.CampoOuResto();
    } else if (!platform::Trim(resto).empty()) {
      r.xmlDestinatario = extrairXmlProcessado(resto, aba == TAbaRetorno::CTe ? "</cteProc>" : "</nfeProc>");
    }
    // Both words are copied in upper case before situacao is overwritten with its letter; a word
    // not matched below stays as it came.
    const std::string palavra = platform::UpperCase(r.situacao);
    const std::string motivo = platform::UpperCase(r.descricaoRetorno);
    if (palavra == "ENCERRADA") {
      r.situacao = "E";
    } else if (palavra == "AUTORIZADA") {
      r.situacao = "A";
    } else if (palavra == "CANCELADA") {
      r.situacao = "C";
    } else if (palavra == "DENEGADA") {
      r.situacao = "G";
    } else if (palavra == "REJEITADA" || palavra == "INUTILIZADA") {
      // A plain rejection goes back to "D". One whose reason holds "AUTORIZADO", or an EPEC note,
      // is kept in process as "P" when the word is REJEITADA.
      if (!contem(motivo, "AUTORIZADO") && !r.EPEC) r.situacao = "D";
      else if (palavra == "REJEITADA") r.situacao = "P";
    }
    // Runs after the words so that these reasons win: REJEITADA with "Duplicidade de NF-e" is
    // first "D", then "P".
    for (const char* m : {"INDEVIDO", "EXISTE CT-E JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE"})
      if (contem(motivo, m)) r.situacao = "P";
    if (!r.situacao.empty())
      r.descricaoSituacao = aba == TAbaRetorno::NFSe ? r.situacao : descreve(descricao, r.situacao);
    return r;
  } catch (const std::exception& e) {
    problemaDocumento(e.what());
  }
}

TRetornoManager converterRetornoConsumidor(std::string_view linha, double id, std::string_view delimitador,
                                           const TDescricaoSituacao& descricao) {
  // Declared outside the try because the description is looked up after it, where a failure is not
  // reworded as a document problem.
  TRetornoManager r;
  try {
    r.id_documento = id;
    Leitor l(linha, delimitador);
    const std::string_view resto = leCampos(r, l);
    const std::string& chave = r.chaveAcesso;
    r.digitoChaveAcesso = chave.empty() ? std::string() : chave.substr(chave.size() - 1);
    // The rest is stored uncut, with any CDATA wrapping still around it.
    if (!platform::Trim(resto).empty()) r.xmlDestinatario = std::string(resto);
    const std::string palavra = platform::UpperCase(r.situacao);
    if (palavra == "AUTORIZADA") r.situacao = "A";
    else if (palavra == "CANCELADA") r.situacao = "C";
    else if (palavra == "DENEGADA") r.situacao = "G";
    else if (palavra == "REJEITADA" || palavra == "INUTILIZADA") r.situacao = "D";
    const std::string motivo = platform::UpperCase(r.descricaoRetorno);
    for (const char* m : {"INDEVIDO", "EXISTE NFE JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE",
                          "INVALIDCONTENTTYPE", "OPERATION TIMED OUT", "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
                          "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO"})
      if (contem(motivo, m)) r.situacao = "P";
    // A reason holding "NULL" is taken as no answer yet, but it must not undo a final A, C or G.
    if (contem(motivo, "NULL") && r.situacao != "A" && r.situacao != "C" && r.situacao != "G") r.situacao = "P";
  } catch (const std::exception& e) {
    problemaDocumento(e.what());
  }
  // The description's failure is the caller's warning: the letter stays, the text is empty.
  if (!r.situacao.empty()) r.descricaoSituacao = descreve(descricao, r.situacao);
  return r;
}

bool aceitaContingencia(std::string_view modo, std::string_view texto) {
  const std::string t = platform::UpperCase(texto);
  if (modo == "FS-DA") return contem(t, "REGISTRADA") && contem(t, "999");
  if (modo == "CONTINGENCIA") return contem(t, "REGISTRADA");
  if (modo == "DPEC") return contem(t, "DPEC") && contem(t, "124") && contem(t, "RECEBIDO");
  // "ENVIAD" covers both endings: "124 - EPEC enviado" and "124 - EPEC enviada" are accepted.
  if (modo == "EPEC") return contem(t, "EPEC") && contem(t, "124") && (contem(t, "RECEBIDO") || contem(t, "ENVIAD"));
  return false;
}

TRetornoManager interpretarRetornoManager(int id, const TRetornoManager& convertido, std::string_view modo,
                                          std::string_view texto) {
  TRetornoManager r = convertido;
  r.id_documento = id;
  // These values are not carried into the interpreted reply; the EPEC flag is, as the next test
  // needs it.
  r.protocoloCancelamento.clear();
  r.dataEncerramento.clear();
  r.protocoloEncerramento.clear();
  r.formaEmissao.clear();
  r.modeloDocumento.clear();
  if (r.EPEC && r.codigoRetorno == "468")
    r.descricaoRetorno += "\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e Realize a "
                          "Trasmissão da NFe Novamente.";
  // Assigns over the converted code, letter and text, so an acceptance also replaces the code-468
  // notice added above.
  if (aceitaContingencia(modo, texto)) {
    const bool fsda = modo == "FS-DA" || modo == "CONTINGENCIA";
    // FS-DA gives "999" and "NFe emitida em Contingência FS-DA"; EPEC gives "124" and its own mode
    // in the text.
    r.codigoRetorno = fsda ? "999" : "124";
    r.situacao = "P";
    r.descricaoSituacao = "Processamento";
    r.descricaoRetorno = modo == "CONTINGENCIA" ? std::string("MDFe emitido em Contingência")
                                                : "NFe emitida em Contingência " + std::string(modo);
    r.descricaoFormaEmissao = std::string(modo);
  }
  return r;
}

// ---- the connection ------------------------------------------------------------------------

TConexaoManager::TConexaoManager(platform::http::TIdHTTP& http) : m_http(http) {}
TConexaoManager::~TConexaoManager() = default;

void TConexaoManager::Configura(const core::TConfiguracaoEDoc& c) {
  const std::vector<std::string> ausentes = core::ParametrosAusentes(c);
  if (!ausentes.empty()) throw platform::Exception(ausentes.front());
  const std::string invalido = core::CampoCookieInvalido(c, {"CNPJ", "EDOC_GRUPO", "EDOC_USUARIO", "EDOC_SENHA"});
  if (!invalido.empty()) throw platform::Exception(core::MensagemCookieInvalido(invalido));
  // The request paths start with "/", so trailing slashes are removed here to avoid a double one.
  std::string url = core::EnderecoBase(c.Host.AsString(), c.Porta.AsString());
  while (!url.empty() && url.back() == '/') url.pop_back();
  platform::http::AplicaAjustes(m_http);
  core::PreparaCredenciais(m_http, c, core::TFormaCredencial::Cookie);
  m_http.Request.ContentType = "text/html";
  m_http.Request.Accept = "*/*";
  // Stored last, so an exception in an earlier step leaves the previous address and delimiter in
  // place.
  m_serverUrl = std::move(url);
  m_delimitador = c.Delimitador.AsString();
}

std::string TConexaoManager::Get(std::string_view caminho) { return m_http.Get(m_serverUrl + std::string(caminho)); }

std::string TConexaoManager::Consulta(std::string_view caminho,
                                      const std::vector<std::pair<std::string, std::string>>& parametros) {
  return Get(CaminhoConsulta(caminho, parametros));
}

std::string TConexaoManager::Post(std::string_view caminho,
                                  const std::vector<std::pair<std::string, std::string>>& campos) {
  return m_http.Post(m_serverUrl + std::string(caminho), CorpoFormulario(campos), "text/html");
}

std::string TConexaoManager::PostTexto(std::string_view caminho, std::string_view texto) {
  // The text is encoded as one value, so its separators are escaped too: "a=b" with CR LF becomes
  // "a%3Db%0D%0A".
  return m_http.Post(m_serverUrl + std::string(caminho), CodificaCampo(texto), "text/html");
}

std::string TConexaoManager::PostFormulario(std::string_view caminho, std::string_view corpo) {
  // Not encoded here: a second pass would turn each "%" into "%25".
  return m_http.Post(m_serverUrl + std::string(caminho), std::string(corpo), "text/html");
}

}  // namespace edoc
