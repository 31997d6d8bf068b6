// ManagerNFSeFalso.h - the NFS-e paths of the fake manager, put in front of a
// ManagerFalso through its Roteiro (their own RPS and lock):
//
//   POST nfse/envia     arquivo: each INCLUIRRPS..SALVARRPS block (IDINTEGRACAO,
//        NUMERORPS or NUMERORT, SERIERPS or CODIGOSERIERT) takes the outcome
//        scripted for its id (authorised by default); one reply line per RPS:
//          Normal       "H<id>|<id>|Lote recebido"
//          JaExiste     "EXCEPTION|EspdManNFSeJaExisteException|... rps(N) ... série(S) ..."
//          SemHandle    a line without the delimiter
//   GET  nfse/consulta  Filtro handle=H, idintegracao=N, "cnpj=C and nrps=N and
//        serie=S", "cnpj=C and idintegracao=N" (Campos=handle: the handle);
//        the Campos of the request in order; "NENHUM" for no RPS
//        (SemHandle: "NENHUM" to that id's Campos=handle)
//   POST nfse/resolve   Handle: the scripted resolution of that RPS; "OK"
//   POST nfse/descarta  handle: the RPS dropped, recorded; "OK"
//   POST nfse/cancela   IDIntegracao: CANCELADA; "OK|protocol|message"
//   POST nfse/email     "Email enviado" (RecusaEmail: an EXCEPTION)
//
// Every request is still recorded by the ManagerFalso below.
#pragma once

#include "edoc/tests/ManagerDocumentosFalso.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace edoc::teste {

/// One RPS as the fake keeps it.
struct RPSFalso {
  enum class Linha { Normal, JaExiste, SemHandle };
  std::string id, numero, serie;
  std::string protocolo = "NFSE-2026-0001";
  std::string motivo = "RPS convertido em NFS-e";
  std::string situacao = "AUTORIZADA";
  std::string dtAutorizacao = "10/03/2026 08:31:00";
  std::string dtCancelamento, nprotcanc;
  Linha linha = Linha::Normal;
};

/// The NFS-e paths' state: the common documents (RPS by integration id) and the ids without a handle.
struct EstadoNFSeFalso : EstadoDocumentosFalso<RPSFalso> {
  std::vector<std::string> semHandle;

  /// The field `n` (lower case) of an RPS.
  static std::string campo(const RPSFalso& r, const std::string& n) {
    if (n == "nprotocolo") return r.protocolo;
    if (n == "idintegracao") return r.id;
    if (n == "motivo") return r.motivo;
    if (n == "situacao") return r.situacao;
    if (n == "dtcancelamento") return r.dtCancelamento;
    if (n == "dtautorizacao") return r.dtAutorizacao;
    if (n == "nrps") return r.numero;
    if (n == "serie") return r.serie;
    if (n == "nprotcanc") return r.nprotcanc;
    if (n == "handle") return "H" + r.id;
    return {};
  }
  /// The value after `nome=` in a filter of "a=x and b=y" terms.
  static std::string termo(const std::string& filtro, const std::string& nome) {
    std::istringstream in(filtro);
    for (std::string t; in >> t;)
      if (t.rfind(nome + "=", 0) == 0) return t.substr(nome.size() + 1);
    return {};
  }
  RPSFalso* acha(const std::string& filtro) {
    const std::string handle = termo(filtro, "handle");
    const std::string id = termo(filtro, "idintegracao");
    const std::string nrps = termo(filtro, "nrps");
    for (auto& [k, r] : documentos) {
      if (!handle.empty() && "H" + r.id == handle) return &r;
      if (!id.empty() && r.id == id) return &r;
      if (!nrps.empty() && r.numero == nrps && r.serie == termo(filtro, "serie")) return &r;
    }
    return nullptr;
  }

  std::optional<Resposta> atende(const Pedido& p) {
    std::lock_guard<std::mutex> g(mutex);
    const std::string& c = p.caminho;
    if (c.find("/nfse/") == std::string::npos) return std::nullopt;
    if (termina(c, "/envia")) return envia(p);
    if (termina(c, "/consulta")) {
      RPSFalso* r = acha(parametro(p, "Filtro"));
      if (!r) return Resposta{200, "NENHUM"};
      if (parametro(p, "Campos") == "handle" &&
          std::find(semHandle.begin(), semHandle.end(), r->id) != semHandle.end())
        return Resposta{200, "NENHUM"};
      return Resposta{200, linhaCampos(p, [&](const std::string& n) { return campo(*r, n); })};
    }
    if (termina(c, "/resolve")) {
      if (RPSFalso* r = acha("handle=" + parametro(p, "Handle")); r && resolucoes.count(r->id)) {
        RPSFalso n = resolucoes[r->id];
        n.id = r->id;
        n.numero = r->numero;
        n.serie = r->serie;
        *r = n;
      }
      return Resposta{200, "OK"};
    }
    if (termina(c, "/descarta")) {
      const std::string h = parametro(p, "handle");
      descartados.push_back(h);
      if (RPSFalso* r = acha("handle=" + h)) documentos.erase(r->id);
      return Resposta{200, "OK"};
    }
    if (termina(c, "/cancela")) {
      RPSFalso* r = acha("idintegracao=" + parametro(p, "IDIntegracao"));
      if (!r) return Resposta{200, "EXCEPTION|EspdManNFSeHandleNotFoundException|RPS não encontrado"};
      r->situacao = "CANCELADA";
      r->nprotcanc = "CANC-77";
      return Resposta{200, "OK|CANC-77|Cancelamento homologado"};
    }
    if (termina(c, "/email")) {
      if (recusaEmail) return Resposta{200, "EXCEPTION|EspdManNFSeEmailException|Servidor de e-mail recusou"};
      return Resposta{200, "Email enviado"};
    }
    if (termina(c, "/modo")) {
      if (p.parametros.count("GETVENCIMENTOCERTIFICADO")) return Resposta{200, "31/12/2099 23:59:59"};
      return Resposta{200, "NORMAL"};
    }
    return std::nullopt;
  }

  Resposta envia(const Pedido& p) {
    std::istringstream in(parametro(p, "arquivo"));
    std::string resposta;
    std::map<std::string, std::string> bloco;
    bool dentro = false;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l == "INCLUIRRPS") {
        bloco.clear();
        dentro = true;
        continue;
      }
      if (l == "SALVARRPS" && dentro) {
        dentro = false;
        const std::string id = bloco["IDINTEGRACAO"];
        RPSFalso r = desfechos.count(id) ? desfechos[id] : RPSFalso{};
        r.id = id;
        r.numero = bloco.count("NUMERORPS") ? bloco["NUMERORPS"] : bloco["NUMERORT"];
        r.serie = bloco.count("SERIERPS") ? bloco["SERIERPS"] : bloco["CODIGOSERIERT"];
        documentos[id] = r;
        std::string linha;
        if (r.linha == RPSFalso::Linha::JaExiste)
          linha = "EXCEPTION|EspdManNFSeJaExisteException|O RPS rps(" + r.numero + ") da série(" + r.serie +
                  ") já existe";
        else if (r.linha == RPSFalso::Linha::SemHandle)
          linha = "Lote recebido sem identificação";
        else
          linha = "H" + id + "|" + id + "|Lote recebido";
        resposta += (resposta.empty() ? "" : "\r\n") + linha;
        continue;
      }
      const std::size_t igual = l.find('=');
      if (dentro && igual != std::string::npos) bloco[l.substr(0, igual)] = l.substr(igual + 1);
    }
    return {200, resposta};
  }
};

class ManagerNFSeFalso : public ManagerDocumentosFalso<RPSFalso, EstadoNFSeFalso> {
 public:
  using ManagerDocumentosFalso::ManagerDocumentosFalso;
  void Guarda(const RPSFalso& r) { guarda(r.id, r); }
  std::optional<RPSFalso> Rps(const std::string& id) const { return documento(id); }
  /// The handle of the id is not found ("NENHUM" to Campos=handle).
  void SemHandle(const std::string& id) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->semHandle.push_back(id);
  }
};

}  // namespace edoc::teste
