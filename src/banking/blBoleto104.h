// blBoleto104.h - the boleto form of bank 104: its own captions, the payment line on
// the payer's receipt too and the bank's contact memo.
#pragma once

#include "banking/blBoletoForm.h"

namespace banking {

class TBoleto104 : public TFormBoleto {
 public:
  explicit TBoleto104(platform::vcl::TComponent* owner = nullptr);
  ~TBoleto104() override;
  VCL_CLASS(TBoleto104, TFormBoleto)
};

}  // namespace banking
