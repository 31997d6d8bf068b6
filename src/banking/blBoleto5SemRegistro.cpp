// blBoleto5SemRegistro.cpp - the boleto form of bank 399 without registration (CNR), in the older
// wording ("Cedente", "Sacado") with a parcel box and the payee's address.
//
// The layout is built by blBoletoForm.cpp; PrepararBoletoSemRegistro of TblTitulo fills it.
#include "banking/blBoleto5SemRegistro.h"

#include "banking/blCobranca.h"

namespace banking {

TBoletoSemRegistro::TBoletoSemRegistro(platform::vcl::TComponent* owner) : TFormBoleto(owner, FormaBoleto::SemRegistro) {}

TBoletoSemRegistro::~TBoletoSemRegistro() = default;

void TblTitulo::PrepararBoletoSemRegistro(TBoletoSemRegistro& ABoleto) { PreencherBoleto(*this, ABoleto); }

}  // namespace banking
