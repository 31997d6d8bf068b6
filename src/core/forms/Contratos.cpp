// Contratos.cpp - the notice of a form not available yet, and the contracts
// of other areas' forms that the entry-invoice screens reach.
#include "core/forms/Contratos.h"
#include "core/forms/ContratoBancos.h"

#include "platform/Exception.h"
#include "platform/vcl/Dialogs.h"

namespace core {

std::string TextoIndisponivel(std::string_view oQue) {
  return std::string(oQue) + " ainda não está disponível nesta versão.";
}

// The [[noreturn]] promise rests on platform::Abort leaving by an exception. TContrato's call
// operator depends on it: it goes straight on to the registered entry, which is empty in this
// case.
void Indisponivel(std::string_view oQue) {
  platform::vcl::MessageDlg(TextoIndisponivel(oQue), platform::vcl::TMsgDlgType::mtInformation,
                            platform::vcl::mbOK);
  platform::Abort();
}

// The local static gives registration and call the same object, and exists by the time a static
// initialiser in another unit registers. The text opens the user's sentence, hence its capital and
// article: "O gerenciador e-Doc ainda não está disponível nesta versão."
TContrato<void(platform::vcl::TComponent*, int)>& GerenciarNFe() {
  static TContrato<void(platform::vcl::TComponent*, int)> c("O gerenciador e-Doc");
  return c;
}

TContrato<void(platform::vcl::TComponent*, int)>& GerarNFeEntrada() {
  static TContrato<void(platform::vcl::TComponent*, int)> c("O arquivo NF-e da nota");
  return c;
}

// Without a registered entry the call aborts rather than returning a null form.
TContrato<platform::vcl::TCustomForm*(platform::vcl::TComponent*)>& CriaDadosXML() {
  static TContrato<platform::vcl::TCustomForm*(platform::vcl::TComponent*)> c(
      "O formulário de dados do XML");
  return c;
}

TContrato<void(platform::vcl::TComponent*, const TNFeCertificado&)>& ImprimeCertificadoInspecao() {
  static TContrato<void(platform::vcl::TComponent*, const TNFeCertificado&)> c(
      "A impressão de certificados sanitários e guias de trânsito");
  return c;
}

TContrato<void(platform::vcl::TComponent*)>& CadastroBancos() {
  static TContrato<void(platform::vcl::TComponent*)> c("O cadastro de bancos");
  return c;
}

}  // namespace core
