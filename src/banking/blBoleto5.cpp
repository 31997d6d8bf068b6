// blBoleto5.cpp - the generic boleto form: every bank without a layout of its own.
//
// The layout is built by blBoletoForm.cpp; PrepararBoleto of TblTitulo fills it.
#include "banking/blBoleto5.h"

#include "banking/blCobranca.h"

namespace banking {

TBoleto::TBoleto(platform::vcl::TComponent* owner) : TFormBoleto(owner, FormaBoleto::Generico) {}

TBoleto::~TBoleto() = default;

void TblTitulo::PrepararBoleto(TBoleto& ABoleto) { PreencherBoleto(*this, ABoleto); }

}  // namespace banking
