// ManagerMDFeFalso.h - the MDF-e and NFS-e paths of the fake manager, put in
// front of a ManagerFalso through its Roteiro (their own documents and lock):
//
//   POST mdfe/envia     arquivo: each incluirenviMDFe block (key from id_3
//        without "MDFe") takes the outcome scripted for its key (authorised,
//        signed XML, by default); one reply line per MDF-e: "lote|key|100|..."
//        or, for an outcome with Linha999, "key|999|Rejeição ..."
//   GET  mdfe/consulta  Filtro=chave=K: the Campos of the request in order
//        (dtencerramento, nprotenc too); Campos=xml and xmlcancdestinatario
//        as CDATA; nothing for an unknown key
//   POST mdfe/resolve, mdfe/descarta  chaveNota (resolve: the scripted
//        resolution, or EspdManCTeHandleNotFoundException for an unknown key)
//   POST mdfe/cancela   the scripted cancel code (135 by default: CANCELADA)
//   POST mdfe/encerra   ENCERRADA with date and protocol; mdfe/inccond "OK"
//   POST mdfe/email     "Email enviado" (Recusa: an EXCEPTION)
//   GET  mdfe/xml       the XML; mdfe/status the status; mdfe/modo "OK|..."
//
// Every request is still recorded by the ManagerFalso below.
#pragma once

#include "edoc/tests/ManagerFalso.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace edoc::teste {

/// One MDF-e as the fake keeps it.
struct MDFeFalso {
  std::string chave;
  std::string protocolo = "958260000012345";
  std::string cstat = "100";
  std::string motivo = "Autorizado o uso do MDF-e";
  std::string situacao = "AUTORIZADA";
  std::string dtAutorizacao = "10/03/2026 08:31:00";
  std::string dtCancelamento, nprotcanc, dtEncerramento, nprotenc;
  std::string numero, serie;
  std::string xml, xmlCancelamento;
  bool linha999 = false;  ///< the send's reply line starts with the key and carries 999
};

class ManagerMDFeFalso {
 public:
  explicit ManagerMDFeFalso(ManagerFalso& base) : m_estado(std::make_shared<Estado>()) {
    auto e = m_estado;
    base.Roteiro([e](const Pedido& p) { return e->atende(p); });
  }
  void Guarda(const MDFeFalso& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->documentos[d.chave] = d;
  }
  std::optional<MDFeFalso> Documento(const std::string& chave) const {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    auto it = m_estado->documentos.find(chave);
    if (it == m_estado->documentos.end()) return std::nullopt;
    return it->second;
  }
  void Desfecho(const std::string& chave, const MDFeFalso& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->desfechos[chave] = d;
  }
  void Resolucao(const std::string& chave, const MDFeFalso& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->resolucoes[chave] = d;
  }
  /// The code and message of the next cancellations ("135" cancels).
  void Cancelamento(std::string codigo, std::string mensagem) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->codigoCancelamento = std::move(codigo);
    m_estado->mensagemCancelamento = std::move(mensagem);
  }
  void Status(std::string s) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->status = std::move(s);
  }
  /// Every e-mail request answers an exception.
  void RecusaEmail() {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->recusaEmail = true;
  }
  std::vector<std::string> Descartados() const {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    return m_estado->descartados;
  }

 private:
  struct Estado {
    std::mutex mutex;
    std::map<std::string, MDFeFalso> documentos, desfechos, resolucoes;
    std::vector<std::string> descartados;
    std::string codigoCancelamento = "135", mensagemCancelamento = "Evento registrado e vinculado a MDF-e";
    std::string status = "AMBIENTE=Homologação|MODOATUAL=Normal|NORMAL=1.00 Serviço em operação[Estatística]";
    bool recusaEmail = false;

    static std::string parametro(const Pedido& p, const std::string& n) {
      auto it = p.parametros.find(n);
      return it == p.parametros.end() ? std::string() : it->second;
    }
    static bool termina(const std::string& s, const std::string& fim) {
      return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
    }
    static Resposta excecao(const std::string& nome, const std::string& msg) {
      return {200, "EXCEPTION|" + nome + "|" + msg};
    }
    static std::string campo(const MDFeFalso& d, std::string n) {
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == "nprotenvio") return d.protocolo;
      if (n == "chave") return d.chave;
      if (n == "cstat") return d.cstat;
      if (n == "motivo") return d.motivo;
      if (n == "situacao") return d.situacao;
      if (n == "dtcancelamento") return d.dtCancelamento;
      if (n == "dtautorizacao") return d.dtAutorizacao;
      if (n == "nmdf") return d.numero;
      if (n == "serie") return d.serie;
      if (n == "nprotcanc") return d.nprotcanc;
      if (n == "dtencerramento") return d.dtEncerramento;
      if (n == "nprotenc") return d.nprotenc;
      if (n == "xml") return d.xml.empty() ? std::string() : "<![CDATA[" + d.xml + "]]>";
      if (n == "xmlcancdestinatario")
        return d.xmlCancelamento.empty() ? std::string() : "<![CDATA[" + d.xmlCancelamento + "]]>";
      return {};
    }

    std::optional<Resposta> atende(const Pedido& p) {
      std::lock_guard<std::mutex> g(mutex);
      const std::string& c = p.caminho;
      if (c.find("/mdfe/") == std::string::npos) return std::nullopt;
      if (termina(c, "/envia")) return envia(p);
      if (termina(c, "/consulta")) {
        const std::string filtro = parametro(p, "Filtro");
        auto it = documentos.find(filtro.rfind("chave=", 0) == 0 ? filtro.substr(6) : std::string());
        if (it == documentos.end()) return Resposta{200, ""};
        std::istringstream in(parametro(p, "Campos"));
        std::string linha, nome;
        bool primeiro = true;
        while (std::getline(in, nome, ',')) {
          linha += (primeiro ? "" : "|") + campo(it->second, nome);
          primeiro = false;
        }
        return Resposta{200, linha};
      }
      const std::string chave = parametro(p, "chaveNota").empty() ? parametro(p, "ChaveNota") : parametro(p, "chaveNota");
      auto it = documentos.find(chave);
      if (termina(c, "/resolve")) {
        if (it == documentos.end()) return excecao("EspdManCTeHandleNotFoundException", "Handle não encontrado");
        if (resolucoes.count(chave)) {
          MDFeFalso d = resolucoes[chave];
          d.chave = chave;
          it->second = d;
        }
        return Resposta{200, "OK"};
      }
      if (termina(c, "/descarta")) {
        descartados.push_back(chave);
        documentos.erase(chave);
        return Resposta{200, "OK"};
      }
      if (termina(c, "/cancela")) {
        if (it == documentos.end()) return excecao("EspdManMDFeHandleNotFoundException", "Handle não encontrado");
        if (codigoCancelamento == "135") {
          it->second.situacao = "CANCELADA";
          it->second.nprotcanc = "958260000099999";
          it->second.dtCancelamento = "11/03/2026 09:15:00";
          it->second.xmlCancelamento = "<procCancMDFe versao=\"3.00\"><retEventoMDFe/></procCancMDFe>";
        }
        return Resposta{200, "958260000099999|" + codigoCancelamento + "|" + mensagemCancelamento};
      }
      if (termina(c, "/encerra")) {
        if (it == documentos.end()) return excecao("EspdManMDFeHandleNotFoundException", "Handle não encontrado");
        it->second.situacao = "ENCERRADA";
        it->second.cstat = "135";
        it->second.motivo = "Evento de encerramento registrado";
        it->second.dtEncerramento = "12/03/2026 18:00:00";
        it->second.nprotenc = "958260000055555";
        return Resposta{200, "OK"};
      }
      if (termina(c, "/inccond")) {
        if (it == documentos.end()) return excecao("EspdManMDFeHandleNotFoundException", "Handle não encontrado");
        return Resposta{200, "958260000066666|135|Evento registrado"};
      }
      if (termina(c, "/email")) {
        if (recusaEmail) return excecao("EspdManMDFeEmailException", "Servidor de e-mail recusou");
        return Resposta{200, "Email enviado"};
      }
      if (termina(c, "/xml")) {
        auto d = documentos.find(parametro(p, "ChaveNota"));
        if (d == documentos.end() || d->second.xml.empty())
          return excecao("EspdManMDFeXmlNotFoundException", "XML não encontrado");
        return Resposta{200, d->second.xml};
      }
      if (termina(c, "/status")) return Resposta{200, status};
      if (termina(c, "/modo")) {
        if (p.parametros.count("GetConfig")) return Resposta{200, "NumeroAutomatico=0"};
        if (p.parametros.count("GETVENCIMENTOCERTIFICADO")) return Resposta{200, "31/12/2099 23:59:59"};
        return Resposta{200, "OK|Modo alterado para " + parametro(p, "Modo")};
      }
      return std::nullopt;
    }

    Resposta envia(const Pedido& p) {
      std::istringstream in(parametro(p, "arquivo"));
      std::string r, lote, chave, numero, serie;
      for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const std::size_t igual = l.find('=');
        std::string nome = l.substr(0, igual);
        for (char& ch : nome) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string valor = igual == std::string::npos ? "" : l.substr(igual + 1);
        if (nome == "IDLOTE") lote = valor;
        if (nome == "ID_3") chave = valor.rfind("MDFe", 0) == 0 ? valor.substr(4) : valor;
        if (nome == "NMDF_10") numero = valor;
        if (nome == "SERIE_9") serie = valor;
        if (l == "salvarenviMDFe" && !chave.empty()) {
          MDFeFalso d = desfechos.count(chave) ? desfechos[chave] : MDFeFalso{};
          d.chave = chave;
          d.numero = numero;
          d.serie = serie;
          documentos[chave] = d;
          r += (r.empty() ? "" : "\r\n") +
               (d.linha999 ? chave + "|999|Rejeição: Erro não catalogado" : lote + "|" + chave + "|" + d.cstat + "|" + d.motivo);
          chave.clear();
        }
      }
      return {200, r};
    }
  };
  std::shared_ptr<Estado> m_estado;
};

}  // namespace edoc::teste
