// blBoleto021.cpp - the boleto form of bank 021 (BANESTES): its logo on every part and the
// ASBACE key.
//
// The layout is built by blBoletoForm.cpp; PrepararBoleto021 of TblTitulo fills it.
#include "banking/blBoleto021.h"

#include "banking/blCobranca.h"

namespace banking {

TBoleto021::TBoleto021(platform::vcl::TComponent* owner) : TFormBoleto(owner, FormaBoleto::Banestes021) {}

TBoleto021::~TBoleto021() = default;

void TblTitulo::PrepararBoleto021(TBoleto021& ABoleto) { PreencherBoleto(*this, ABoleto); }

}  // namespace banking
