// Contratos.h - forms of areas built later, reached through their contracts.
//
// A screen that opens a form of another area calls it through that form's
// contract:
//
//   core::GerenciarNFe()(owner, idNotaFiscal);
//
// Until the area registers its form the call tells the user plainly that it
// is not available yet ("<what> ainda não está disponível nesta versão.")
// and aborts the action silently; callers that only log check Disponivel()
// first. The area plugs in with one line in one of its units, run when the
// library loads:
//
//   static const bool kRegistrado = core::GerenciarNFe().Registra(&AbreGerenciador);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::vcl {
class TComponent;
class TCustomForm;
}  // namespace platform::vcl

namespace core {

/// "<what> ainda não está disponível nesta versão."
std::string TextoIndisponivel(std::string_view oQue);
/// Shows TextoIndisponivel in an information box, then aborts silently.
[[noreturn]] void Indisponivel(std::string_view oQue);

template <class F>
class TContrato;

template <class R, class... A>
class TContrato<R(A...)> {
 public:
  /// oQue names the form for the user ("O gerenciador e-Doc").
  explicit TContrato(std::string oQue) : m_oQue(std::move(oQue)) {}
  /// Replaces what was registered; true, so that a unit can register in a static initialiser.
  bool Registra(std::function<R(A...)> entrada) {
    m_entrada = std::move(entrada);
    return true;
  }
  bool Disponivel() const { return static_cast<bool>(m_entrada); }
  const std::string& OQue() const { return m_oQue; }
  /// The registered entry; without one, Indisponivel.
  R operator()(A... args) const {
    if (!m_entrada) Indisponivel(m_oQue);
    return m_entrada(std::forward<A>(args)...);
  }

 private:
  std::string m_oQue;
  std::function<R(A...)> m_entrada;
};

/// The document manager on an invoice's NF-e (TF_eDoc.gerenciarNFe): shown modally, then released.
TContrato<void(platform::vcl::TComponent* owner, int idNotaFiscal)>& GerenciarNFe();
/// The NF-e TXT writer on one entry invoice (TF_NFe.gerarNFe as (invoice, 1, "ES", -1, 1)), for the
/// entry-invoice print path: created with its owner, shown, released.
TContrato<void(platform::vcl::TComponent* owner, int sequencialNotaEntrada)>& GerarNFeEntrada();
/// The supplier-XML data form (TF_Dados_XML_Novo), created with its owner; the owner releases it.
TContrato<platform::vcl::TCustomForm*(platform::vcl::TComponent* owner)>& CriaDadosXML();

/// One NF-e the certificate and transit-guide form prints for: its outgoing note's key, its number, its
/// company with the company's name and city (" - " and its UF).
struct TNFeCertificado {
  double sequencialNota = 0;
  double numeroDocumento = 0;
  int codigoEmpresa = 0;
  std::string nomeEmpresa;
  std::string cidade;
};
/// The certificate and transit-guide print form (TF_Rel_Nota_Avulsa_Certificado_Inspecao) on one NF-e:
/// shown modally, then released.
TContrato<void(platform::vcl::TComponent* owner, const TNFeCertificado& nfe)>& ImprimeCertificadoInspecao();

}  // namespace core
