// blBoleto5SemRegistro.h - the boleto form of bank 399 without registration (CNR), in the older
// wording ("Cedente", "Sacado") with a parcel box and the payee's address.
#pragma once

#include "banking/blBoletoForm.h"

namespace banking {

class TBoletoSemRegistro : public TFormBoleto {
 public:
  explicit TBoletoSemRegistro(platform::vcl::TComponent* owner = nullptr);
  ~TBoletoSemRegistro() override;
  VCL_CLASS(TBoletoSemRegistro, TFormBoleto)
};

}  // namespace banking
