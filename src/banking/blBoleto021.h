// blBoleto021.h - the boleto form of bank 021 (BANESTES): its logo on every part and the
// ASBACE key.
#pragma once

#include "banking/blBoletoForm.h"

namespace banking {

class TBoleto021 : public TFormBoleto {
 public:
  explicit TBoleto021(platform::vcl::TComponent* owner = nullptr);
  ~TBoleto021() override;
  VCL_CLASS(TBoleto021, TFormBoleto)
};

}  // namespace banking
