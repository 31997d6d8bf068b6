// U_AverbacaoSeguroATM.cpp - averbaCTe20 as an RPC call over platform::soap.
#include "edoc/cte/U_AverbacaoSeguroATM.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/http/Http.h"
#include "platform/os/Settings.h"
#include "platform/soap/Soap.h"

namespace edoc::cte {

namespace {

const platform::soap::TSoapInterface kATM{"urn:ATMWebSvr", "urn:ATMWebSvr#%operationName%", "ISO-8859-1"};

// Calls go through m_rio. m_proprio is filled only when the transport was created along with the
// proxy; otherwise it is empty and the caller's transport must outlive the proxy.
class TProxyATM final : public ATMWebSvrPortType {
 public:
  TProxyATM(platform::soap::THTTPRIO* rio, std::unique_ptr<platform::soap::THTTPRIO> proprio)
      : m_rio(rio), m_proprio(std::move(proprio)) {}

  std::string averbaCTe20(const std::string& usuario, const std::string& senha, const std::string& codatm,
                          const std::string& xmlCTe) override {
    const platform::soap::TSoapParam params[] = {
        {"usuario", "xsd:string", usuario},
        {"senha", "xsd:string", senha},
        {"codatm", "xsd:string", codatm},
        {"xmlCTe", "xsd:string", xmlCTe},
    };
    const platform::soap::TSoapValue r = m_rio->Invoke(kATM, "averbaCTe20", params, true);
    // The operation returns one plain text, so a reply with nested elements is refused instead of
    // being handed on as an empty or partial text.
    if (!r.Items.empty())
      throw platform::soap::ESOAPReplyError("SOAP: a resposta de averbaCTe20 não é um texto");
    return r.Text;
  }

 private:
  platform::soap::THTTPRIO* m_rio;
  std::unique_ptr<platform::soap::THTTPRIO> m_proprio;
};

}  // namespace

ATMWebSvrPortType::~ATMWebSvrPortType() = default;

std::string EnderecoAverbacao(bool usarWSDL) {
  // Trailing slashes are cut because the path added below starts with one. A setting made only of
  // slashes ends up empty and counts as not configured.
  std::string host = platform::Trim(platform::os::Setting("AverbacaoSeguroHost"));
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty()) return {};
  return host + (usarWSDL ? "/index.soap?wsdl/averbaCTeRequest" : "/index.soap");
}

std::shared_ptr<ATMWebSvrPortType> obterServicoAverbacao(bool usarWSDL, const std::string& endereco,
                                                         platform::soap::THTTPRIO* rio) {
  // A given address is used as it stands, with no path added, and takes precedence over the
  // setting.
  std::string url = platform::Trim(endereco);
  if (url.empty()) url = EnderecoAverbacao(usarWSDL);
  if (url.empty())
    throw platform::Exception(
        "O endereço do serviço de averbação de seguro não está configurado (ajuste AverbacaoSeguroHost).");
  std::unique_ptr<platform::soap::THTTPRIO> proprio;
  // The HTTP settings are applied only to a transport created here; one passed in keeps its own,
  // though its address fields are overwritten below.
  if (!rio) {
    proprio = std::make_unique<platform::soap::THTTPRIO>();
    rio = proprio.get();
    platform::http::AplicaAjustes(rio->HTTP());
  }
  if (usarWSDL) {
    rio->WSDLLocation = url;
    rio->Service = "ATMWebSvr";
    rio->Port = "ATMWebSvrPort";
  } else {
    rio->URL = url;
  }
  // Moving the unique_ptr does not move the transport itself, so the raw pointer taken earlier
  // stays valid inside the proxy.
  return std::make_shared<TProxyATM>(rio, std::move(proprio));
}

}  // namespace edoc::cte
