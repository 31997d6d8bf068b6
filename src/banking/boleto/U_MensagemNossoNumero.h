// U_MensagemNossoNumero.h - the nosso-número range check of a collection
// account and its warning window.
//
// VerificaFaixaNossoNumero tells whether the account's range is exhausted
// and, when it is exhausted or running out, shows TF_MensagemNossoNumero
// ("Limite da Faixa de Nosso Número atingido ...") modally with the current
// and the last number and the bank to contact.
#pragma once

#include "core/forms/C_Form.h"
#include "platform/Variant.h"

namespace platform::vcl {
class TLabel;
}

namespace banking {

class TF_MensagemNossoNumero : public core::TF_Single_Form {
 public:
  explicit TF_MensagemNossoNumero(platform::vcl::TComponent* owner = nullptr);
  ~TF_MensagemNossoNumero() override;
  VCL_CLASS(TF_MensagemNossoNumero, TF_Single_Form)

  platform::vcl::TLabel* lblMensagem;  ///< the message, red, bold, centred
  platform::vcl::TLabel* Label1;       ///< how to switch the warning off
  platform::Variant SeqNumeroConta;    ///< the account, not read
};

extern TF_MensagemNossoNumero* F_MensagemNossoNumero;

/// True when the range of the account is exhausted (the last number already
/// used); shows the window when it is exhausted or running out. Errors are
/// swallowed: the answer is then what was decided so far.
bool VerificaFaixaNossoNumero(const platform::Variant& CodigoBanco, const platform::Variant& SeqNumeroConta);

}  // namespace banking
