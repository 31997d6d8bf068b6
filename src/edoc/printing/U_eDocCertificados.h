// U_eDocCertificados.h - the button "Certificados" of the document manager:
// the sanitary certificate / transit-guide print form of the customer print
// layouts, once for every selected NF-e, each closed before the next opens.
#pragma once

namespace platform::vcl {
class TObject;
}

namespace edoc {

class TF_eDoc;

/// BtnCertificadosClick: the selection refused unless authorised or in contingency; then the certificate
/// form (through its contract) on each NF-e's outgoing note, in the selection's order.
void ImprimeCertificados(TF_eDoc& form, platform::vcl::TObject* Sender);

}  // namespace edoc
