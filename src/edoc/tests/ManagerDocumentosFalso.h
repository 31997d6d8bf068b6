// ManagerDocumentosFalso.h - what the MDF-e and NFS-e paths of the fake
// manager share: their documents, the outcomes scripted for a send, the
// resolutions and the discards, all under one lock, the route put in front
// of a ManagerFalso, and the reading of a request's parameters and Campos.
//
// A fake derives its state from EstadoDocumentosFalso (adding atende, which
// answers its paths) and itself from ManagerDocumentosFalso.
#pragma once

#include "edoc/tests/ManagerFalso.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace edoc::teste {

/// The documents of one kind, keyed as the manager knows them (MDF-e: access key; RPS: integration id).
template <class Documento>
struct EstadoDocumentosFalso {
  std::mutex mutex;
  std::map<std::string, Documento> documentos, desfechos, resolucoes;
  std::vector<std::string> descartados;
  bool recusaEmail = false;

  static std::string parametro(const Pedido& p, const std::string& n) {
    auto it = p.parametros.find(n);
    return it == p.parametros.end() ? std::string() : it->second;
  }
  static bool termina(const std::string& s, const std::string& fim) {
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
  }
  static std::string minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  /// The consult's line: the value `campo` gives each name of the request's Campos, in order, joined by "|".
  template <class Campo>
  static std::string linhaCampos(const Pedido& p, Campo campo) {
    std::istringstream in(parametro(p, "Campos"));
    std::string linha;
    bool primeiro = true;
    for (std::string nome; std::getline(in, nome, ',');) {
      linha += (primeiro ? "" : "|") + campo(minusculas(nome));
      primeiro = false;
    }
    return linha;
  }
};

template <class Documento, class Estado>
class ManagerDocumentosFalso {
 public:
  explicit ManagerDocumentosFalso(ManagerFalso& base) : m_estado(std::make_shared<Estado>()) {
    auto e = m_estado;
    base.Roteiro([e](const Pedido& p) { return e->atende(p); });
  }
  /// What the document of `chave` becomes when it is sent.
  void Desfecho(const std::string& chave, const Documento& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->desfechos[chave] = d;
  }
  /// What a resolve of the document of `chave` turns it into.
  void Resolucao(const std::string& chave, const Documento& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->resolucoes[chave] = d;
  }
  /// Every e-mail request answers an exception.
  void RecusaEmail() {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->recusaEmail = true;
  }
  /// What was discarded, in order.
  std::vector<std::string> Descartados() const {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    return m_estado->descartados;
  }

 protected:
  void guarda(const std::string& chave, const Documento& d) {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    m_estado->documentos[chave] = d;
  }
  std::optional<Documento> documento(const std::string& chave) const {
    std::lock_guard<std::mutex> g(m_estado->mutex);
    auto it = m_estado->documentos.find(chave);
    if (it == m_estado->documentos.end()) return std::nullopt;
    return it->second;
  }
  std::shared_ptr<Estado> m_estado;
};

}  // namespace edoc::teste
