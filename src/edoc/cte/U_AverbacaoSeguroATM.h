// U_AverbacaoSeguroATM.h - the insurer's endorsement web service
// ATMWebSvrPortType: SOAP 1.1 RPC in namespace "urn:ATMWebSvr", text in
// ISO-8859-1, action "urn:ATMWebSvr#<operation>".
//
// The service's base address is the deployment setting AverbacaoSeguroHost
// ("https://host[:port]"); the endpoint is its "/index.soap", the WSDL
// "/index.soap?wsdl/averbaCTeRequest" (service "ATMWebSvr", port
// "ATMWebSvrPort"). The insurer's password travels in the body, so a call
// goes only over https unless PermiteSenhaHttpSemTLS allows plain http;
// certificates are verified (CertificadosCA). Nothing here logs, and no
// message names the password.
#pragma once

#include <memory>
#include <string>

namespace platform::soap {
class THTTPRIO;
}

namespace edoc::cte {

class ATMWebSvrPortType {
 public:
  virtual ~ATMWebSvrPortType();
  /// The insurer's reply, an XML text, for one CT-e (or cancellation) XML.
  virtual std::string averbaCTe20(const std::string& usuario, const std::string& senha, const std::string& codatm,
                                  const std::string& xmlCTe) = 0;
};

/// The endpoint of the service ("" when AverbacaoSeguroHost is not set).
std::string EnderecoAverbacao(bool usarWSDL);

/// The proxy over `rio` (nullptr: one of its own, with the HTTP settings). An
/// empty address is the default of usarWSDL; none configured is a clear error.
std::shared_ptr<ATMWebSvrPortType> obterServicoAverbacao(bool usarWSDL, const std::string& endereco,
                                                         platform::soap::THTTPRIO* rio);

}  // namespace edoc::cte
