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

#include "edoc/tests/ManagerDocumentosFalso.h"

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

/// The MDF-e paths' state: the common documents and the cancel code, status and replies of the MDF-e.
struct EstadoMDFeFalso : EstadoDocumentosFalso<MDFeFalso> {
  std::string codigoCancelamento = "135", mensagemCancelamento = "Evento registrado e vinculado a MDF-e";
  std::string status = "AMBIENTE=Homologação|MODOATUAL=Normal|NORMAL=1.00 Serviço em operação[Estatística]";

  static Resposta excecao(const std::string& nome, const std::string& msg) {
    return {200, "EXCEPTION|" + nome + "|" + msg};
  }
  /// The field `n` (lower case) of an MDF-e.
  static std::string campo(const MDFeFalso& d, const std::string& n) {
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
      return Resposta{200, linhaCampos(p, [&](const std::string& n) { return campo(it->second, n); })};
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

class ManagerMDFeFalso : public ManagerDocumentosFalso<MDFeFalso, EstadoMDFeFalso> {
 public:
  using ManagerDocumentosFalso::ManagerDocumentosFalso;
  void Guarda(const MDFeFalso& d) { guarda(d.chave, d); }
  std::optional<MDFeFalso> Documento(const std::string& chave) const { return documento(chave); }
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
};

}  // namespace edoc::teste
