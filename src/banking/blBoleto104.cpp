// blBoleto104.cpp - the boleto form of bank 104: its own captions, the payment line on
// the payer's receipt too and the bank's contact memo.
//
// The layout is built by blBoletoForm.cpp; PrepararBoleto104 of TblTitulo fills it.
#include "banking/blBoleto104.h"

#include "banking/blCobranca.h"

namespace banking {

TBoleto104::TBoleto104(platform::vcl::TComponent* owner) : TFormBoleto(owner, FormaBoleto::Caixa104) {}

TBoleto104::~TBoleto104() = default;

void TblTitulo::PrepararBoleto104(TBoleto104& ABoleto) { PreencherBoleto(*this, ABoleto); }

}  // namespace banking
