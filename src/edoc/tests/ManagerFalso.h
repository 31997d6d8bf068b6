// ManagerFalso.h - a fake document manager on 127.0.0.1 for the tests of the
// e-Doc area, over the platform's ServidorFalso (TLS by default).
//
// It keeps documents by access key and answers as the manager does:
//
//   GET  .../{nfe,cte,nfce,mdfe}/consulta   one line per document matching
//        Filtro=chave=K (or lote=N), the fields of Campos in their order,
//        joined by Delimitador; xml* fields as "<![CDATA[" + XML + "]]>"
//   POST .../envia   arquivo = TX2; each INCLUIR..SALVAR (incluirCTe..salvarCTe)
//        block becomes a document (key from Id_A03 without "NFe", id_3
//        without "CTe", or ChaveAcesso, names in any case; the batch from
//        NumLote or idLote) with the outcome scripted in Desfechos for its key
//        (authorised by default); a batch ending "ignorarmodo=true" is counted
//   POST .../resolve chaveNota: the scripted resolution of the key applied;
//        an unknown key answers EspdManNFeHandleNotFoundException (on
//        .../cte/ EspdManCTeHandleNotFoundException)
//   POST .../descarta chaveNota: the document dropped, the key recorded
//   POST .../cancela ChaveNota: the scripted cancellation of the key applied
//        (CANCELADA with protocol and date by default; Cancelamento sets
//        another outcome); "OK" D protocol D message (on .../cte/ protocol
//        D cstat, 135 by default, D message); an unknown key answers
//        EspdManNFeHandleNotFoundException
//   GET  .../xml     ChaveNota (or chavenota): the document's XML; EXCEPTION without one
//   GET  .../modo    Modo; Config for GetConfig=1; Certificado for
//        GETVENCIMENTOCERTIFICADO; Modo=W switches to W ("OK" D text)
//   GET  .../status  Status
//   anything else    "OK"
//
// Excecao set: every request answers "EXCEPTION" D name D message. Modo of
// ServidorFalso: refused, timeout, 500, garbage. Roteiro, when it gives a
// reply, answers before all of this. Every request is recorded with its
// method, path, decoded fields and cookie.
//
// For tests only: it includes cpp-httplib through ServidorFalso.h.
#pragma once

#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Settings.h"

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <strings.h>

namespace edoc::teste {

using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

/// While it lives: the fake's test authority trusted and a time limit that a
/// loaded machine's TLS handshakes keep within (a test of a timeout sets
/// LimiteCurto itself); at the end those and PermiteSenhaHttpSemTLS are cleared.
struct AjustesTeste {
  static constexpr const char* kLimite = "20";
  static constexpr const char* kLimiteCurto = "1";
  AjustesTeste() {
    platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
    platform::os::SetSettingForTest("TempoLimiteHttp", std::string(kLimite));
  }
  /// The short limit for the clients configured while it lives.
  struct LimiteCurto {
    LimiteCurto() { platform::os::SetSettingForTest("TempoLimiteHttp", std::string(kLimiteCurto)); }
    ~LimiteCurto() { platform::os::SetSettingForTest("TempoLimiteHttp", std::string(kLimite)); }
  };
  ~AjustesTeste() {
    for (const char* a : {"CertificadosCA", "TempoLimiteHttp", "PermiteSenhaHttpSemTLS"})
      platform::os::SetSettingForTest(a, std::nullopt);
  }
  AjustesTeste(const AjustesTeste&) = delete;
  AjustesTeste& operator=(const AjustesTeste&) = delete;
};

/// The faults of one request in the tests of every request.
enum class Falha { Erro500, Lixo, Demora, Excecao };

/// A script for Roteiro: while `ativo`, a request whose path ends in `caminho`
/// meets `falha` (on "/modo" only its GetConfig request); a delay outlasts LimiteCurto.
inline std::function<std::optional<Resposta>(const Pedido&)> RoteiroDeFalha(const bool& ativo, std::string caminho,
                                                                          Falha falha) {
  return [&ativo, caminho, falha](const Pedido& p) -> std::optional<Resposta> {
    const bool alvo = p.caminho.size() >= caminho.size() &&
                      p.caminho.compare(p.caminho.size() - caminho.size(), std::string::npos, caminho) == 0;
    if (!ativo || !alvo) return std::nullopt;
    if (caminho == "/modo" && !p.parametros.count("GetConfig")) return std::nullopt;
    if (falha == Falha::Erro500) return Resposta{500, "erro interno"};
    if (falha == Falha::Lixo) return Resposta{200, "\x01\x02<html>lixo"};
    if (falha == Falha::Excecao) return Resposta{200, "EXCEPTION|EspdManException|falhou"};
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return Resposta{200, "tarde demais"};
  };
}

/// One document as the manager keeps it (consult field names in comments).
struct DocumentoFalso {
  std::string chave;           // chave
  std::string protocolo;       // nprotenvio, nprotocolo
  std::string cstat = "100";   // cstat
  std::string motivo = "Autorizado o uso da NF-e";  // xmotivo, motivo
  std::string situacao = "AUTORIZADA";  // situacao (a word)
  std::string envemail = "Nao";         // envemail
  std::string email;                    // email, emailtomador
  std::string dtCancelamento;           // dtCancelamento
  std::string dtAutorizacao;            // dtAutorizacao
  std::string numero;                   // nnf, numero, nct, nrps
  std::string serie;                    // serie
  std::string nprotcanc;                // nprotcanc
  std::string xml;                      // xmldestinatario, xmlcteautorizado (wrapped in CDATA)
  std::string xmlCancelamento;          // xmlcancdestinatario (wrapped in CDATA)
  std::string lote;                     // the batch it came in
  std::map<std::string, std::string> tx2;  // the fields of its TX2 block
};

class ManagerFalso {
 public:
  explicit ManagerFalso(ServidorFalso::Modo modo = ServidorFalso::Modo::Normal, bool tls = true)
      : m_servidor(modo, tls) {
    m_servidor.Responde = [this](const Pedido& p) { return atende(p); };
  }

  /// "https://127.0.0.1" (the host setting), and the port.
  std::string Host() const { return m_servidor.Url().substr(0, m_servidor.Url().rfind(':')); }
  int Porta() const { return m_servidor.Porta(); }
  std::vector<Pedido> Pedidos() const { return m_servidor.Pedidos(); }
  /// The cookie of the i-th request ("" without one).
  std::string Cookie(std::size_t i) const { return Pedidos().at(i).Cabecalho("Cookie"); }

  void Guarda(const DocumentoFalso& d) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_documentos[d.chave] = d;
  }
  void Esquece(const std::string& chave) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_documentos.erase(chave);
  }
  std::optional<DocumentoFalso> Documento(const std::string& chave) const {
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_documentos.find(chave);
    if (it == m_documentos.end()) return std::nullopt;
    return it->second;
  }
  /// The outcome given to a key when its document is sent.
  void Desfecho(const std::string& chave, const DocumentoFalso& d) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_desfechos[chave] = d;
  }
  /// What a resolve of the key turns its document into.
  void Resolucao(const std::string& chave, const DocumentoFalso& d) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_resolucoes[chave] = d;
  }
  /// What a cancellation of the key turns its document into (the message after the reply's second delimiter).
  void Cancelamento(const std::string& chave, const DocumentoFalso& d, std::string mensagem = "Cancelamento homologado") {
    std::lock_guard<std::mutex> g(m_mutex);
    m_cancelamentos[chave] = {d, std::move(mensagem)};
  }
  /// The reply to modo?GetConfig=1.
  void Config(std::string texto) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_config = std::move(texto);
  }
  /// The certificate's expiry date-time the manager gives ("" for none).
  void Certificado(std::string texto) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_certificado = std::move(texto);
  }
  /// The mode words switched to, in order.
  std::vector<std::string> Trocas() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_trocas;
  }
  /// Keys discarded so far, in order.
  std::vector<std::string> Descartados() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_descartados;
  }
  /// Batches sent with "ignorarmodo=true".
  int IgnorouModo() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_ignorouModo;
  }
  /// The TX2 text of every batch, in order.
  std::vector<std::string> Lotes() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lotes;
  }
  void Ajusta(std::string delimitador, std::string modo, std::string status) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_delimitador = std::move(delimitador);
    m_modo = std::move(modo);
    m_status = std::move(status);
  }
  /// Every request answers this exception ("" for none).
  void Excecao(std::string nome, std::string mensagem = "documento não encontrado") {
    std::lock_guard<std::mutex> g(m_mutex);
    m_excecao = std::move(nome);
    m_mensagemExcecao = std::move(mensagem);
  }
  /// A reply before everything else, when it gives one (it runs under the
  /// fake's lock: it must not call the fake back).
  void Roteiro(std::function<std::optional<Resposta>(const Pedido&)> r) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_roteiro = std::move(r);
  }

 private:
  static bool termina(const std::string& s, const std::string& fim) {
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
  }
  static std::vector<std::string> parte(const std::string& s, char c) {
    std::vector<std::string> r;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, c)) r.push_back(item);
    return r;
  }
  static std::string campo(const DocumentoFalso& d, const std::string& nome) {
    std::string n = nome;
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "chave") return d.chave;
    if (n == "nprotenvio" || n == "nprotocolo") return d.protocolo;
    if (n == "cstat") return d.cstat;
    if (n == "xmotivo" || n == "motivo") return d.motivo;
    if (n == "situacao") return d.situacao;
    if (n == "envemail") return d.envemail;
    if (n == "email" || n == "emailtomador") return d.email;
    if (n == "dtcancelamento") return d.dtCancelamento;
    if (n == "dtautorizacao") return d.dtAutorizacao;
    if (n == "nnf" || n == "numero" || n == "nct" || n == "nrps") return d.numero;
    if (n == "serie") return d.serie;
    if (n == "nprotcanc") return d.nprotcanc;
    if (n == "xmlcancdestinatario" || n == "xmlctecancelamento")
      return d.xmlCancelamento.empty() ? std::string() : "<![CDATA[" + d.xmlCancelamento + "]]>";
    if (n.rfind("xml", 0) == 0) return d.xml.empty() ? std::string() : "<![CDATA[" + d.xml + "]]>";
    return {};
  }

  Resposta consulta(const Pedido& p) {
    const auto campos = p.parametros.count("Campos") ? parte(p.parametros.at("Campos"), ',')
                                                     : std::vector<std::string>{};
    const std::string filtro = p.parametros.count("Filtro") ? p.parametros.at("Filtro") : std::string();
    std::string r;
    for (const auto& [chave, d] : m_documentos) {
      const bool serve = filtro == "chave=" + chave || (!d.lote.empty() && filtro == "lote=" + d.lote);
      if (!serve) continue;
      std::string linha;
      for (std::size_t i = 0; i < campos.size(); ++i) linha += (i ? m_delimitador : "") + campo(d, campos[i]);
      r += (r.empty() ? "" : "\r\n") + linha;
    }
    return {200, r};
  }

  Resposta envia(const Pedido& p) {
    const std::string tx2 = p.parametros.count("arquivo") ? p.parametros.at("arquivo") : std::string();
    std::string lote;
    std::map<std::string, std::string>* bloco = nullptr;
    std::map<std::string, std::string> atual;
    std::istringstream in(tx2);
    for (std::string linha; std::getline(in, linha);) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha == "INCLUIR" || linha == "incluirCTe") {
        atual.clear();
        bloco = &atual;
        continue;
      }
      if ((linha == "SALVAR" || linha == "salvarCTe") && bloco) {
        DocumentoFalso d;
        std::string chave = valor(atual, "Id_A03");
        if (chave.empty()) chave = valor(atual, "id_3");
        if (chave.empty()) chave = valor(atual, "ChaveAcesso");
        if (chave.rfind("NFCE", 0) == 0) chave = chave.substr(4);
        else if (chave.rfind("NFe", 0) == 0 || chave.rfind("NFE", 0) == 0 || chave.rfind("CTe", 0) == 0)
          chave = chave.substr(3);
        if (m_desfechos.count(chave)) d = m_desfechos[chave];
        d.chave = chave;
        d.lote = lote;
        if (d.numero.empty()) d.numero = valor(atual, "nNF_B08");
        if (d.numero.empty()) d.numero = valor(atual, "nCT_12");
        if (d.serie.empty()) d.serie = valor(atual, "serie_B07");
        if (d.serie.empty()) d.serie = valor(atual, "serie_11");
        d.tx2 = atual;
        m_documentos[chave] = d;
        bloco = nullptr;
        continue;
      }
      const std::size_t igual = linha.find('=');
      if (igual == std::string::npos) continue;
      if (!bloco && (linha.compare(0, igual, "NumLote") == 0 || linha.compare(0, igual, "idLote") == 0))
        lote = linha.substr(igual + 1);
      if (!bloco && linha == "ignorarmodo=true") ++m_ignorouModo;
      if (bloco) (*bloco)[linha.substr(0, igual)] = linha.substr(igual + 1);
    }
    m_lotes.push_back(tx2);
    return {200, "Lote" + m_delimitador + lote};
  }

  static std::string valor(const std::map<std::string, std::string>& m, const std::string& nome) {
    for (const auto& [n, v] : m)
      if (strcasecmp(n.c_str(), nome.c_str()) == 0) return v;
    return {};
  }
  std::string parametro(const Pedido& p, const std::string& nome) const {
    auto it = p.parametros.find(nome);
    return it == p.parametros.end() ? std::string() : it->second;
  }
  Resposta excecao(const std::string& nome, const std::string& mensagem) const {
    return {200, "EXCEPTION" + m_delimitador + nome + m_delimitador + mensagem};
  }

  Resposta resolve(const Pedido& p) {
    const std::string chave = parametro(p, "chaveNota");
    auto it = m_documentos.find(chave);
    if (it == m_documentos.end())
      return excecao(p.caminho.find("/cte/") != std::string::npos ? "EspdManCTeHandleNotFoundException"
                                                                  : "EspdManNFeHandleNotFoundException",
                     "Handle não encontrado");
    if (m_resolucoes.count(chave)) {
      DocumentoFalso d = m_resolucoes[chave];
      d.chave = chave;
      d.lote = it->second.lote;
      d.tx2 = it->second.tx2;
      it->second = d;
    }
    return {200, "OK"};
  }

  Resposta cancela(const Pedido& p) {
    const std::string chave = parametro(p, "ChaveNota");
    auto it = m_documentos.find(chave);
    if (it == m_documentos.end()) return excecao("EspdManNFeHandleNotFoundException", "Handle não encontrado");
    std::string mensagem = "Cancelamento homologado";
    DocumentoFalso d = it->second;
    std::string cstat = "135";
    if (m_cancelamentos.count(chave)) {
      d = m_cancelamentos[chave].first;
      mensagem = m_cancelamentos[chave].second;
      cstat = d.cstat;
    } else {
      d.situacao = "CANCELADA";
      d.nprotcanc = "135260000077777";
      d.dtCancelamento = "06/01/2026 09:15:00";
    }
    d.chave = chave;
    it->second = d;
    if (p.caminho.find("/cte/") != std::string::npos)
      return {200, d.nprotcanc + m_delimitador + cstat + m_delimitador + mensagem};
    return {200, "OK" + m_delimitador + d.nprotcanc + m_delimitador + mensagem};
  }

  Resposta descarta(const Pedido& p) {
    const std::string chave = parametro(p, "chaveNota");
    m_descartados.push_back(chave);
    m_documentos.erase(chave);
    return {200, "OK"};
  }

  Resposta xml(const Pedido& p) {
    const std::string chave = p.parametros.count("ChaveNota") ? parametro(p, "ChaveNota") : parametro(p, "chavenota");
    auto it = m_documentos.find(chave);
    if (it == m_documentos.end() || it->second.xml.empty())
      return excecao("EspdManNFeXmlNotFoundException", "XML não encontrado");
    return {200, it->second.xml};
  }

  Resposta atende(const Pedido& p) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_roteiro)
      if (std::optional<Resposta> r = m_roteiro(p)) return *r;
    if (!m_excecao.empty())
      return {200, "EXCEPTION" + m_delimitador + m_excecao + m_delimitador + m_mensagemExcecao};
    if (termina(p.caminho, "/consulta")) return consulta(p);
    if (termina(p.caminho, "/envia")) return envia(p);
    if (termina(p.caminho, "/resolve")) return resolve(p);
    if (termina(p.caminho, "/descarta")) return descarta(p);
    if (termina(p.caminho, "/cancela")) return cancela(p);
    if (termina(p.caminho, "/xml")) return xml(p);
    if (termina(p.caminho, "/modo")) {
      if (p.parametros.count("GetConfig")) return {200, m_config};
      if (p.parametros.count("GETVENCIMENTOCERTIFICADO")) return {200, m_certificado};
      if (p.parametros.count("Modo")) {
        m_modo = p.parametros.at("Modo");
        m_trocas.push_back(m_modo);
        return {200, "OK" + m_delimitador + "Modo alterado para " + m_modo};
      }
      return {200, m_modo};
    }
    if (termina(p.caminho, "/status")) return {200, m_status};
    return {};
  }

  ServidorFalso m_servidor;
  mutable std::mutex m_mutex;
  std::map<std::string, DocumentoFalso> m_documentos;
  std::map<std::string, DocumentoFalso> m_desfechos;
  std::map<std::string, DocumentoFalso> m_resolucoes;
  std::map<std::string, std::pair<DocumentoFalso, std::string>> m_cancelamentos;
  std::vector<std::string> m_descartados, m_lotes;
  int m_ignorouModo = 0;
  std::vector<std::string> m_trocas;
  std::string m_certificado = "31/12/2099 23:59:59";
  std::string m_config = "NumeroAutomatico=0";
  std::string m_delimitador = "|";
  std::string m_modo = "NORMAL";
  std::string m_status = "AMBIENTE=2|MODOATUAL=NORMAL|SCAN=Inativo|NORMAL=Ativo";
  std::string m_excecao, m_mensagemExcecao;
  std::function<std::optional<Resposta>(const Pedido&)> m_roteiro;
};

}  // namespace edoc::teste
