// blBoleto5.h - the generic boleto form: every bank without a layout of its own.
#pragma once

#include "banking/blBoletoForm.h"

namespace banking {

class TBoleto : public TFormBoleto {
 public:
  explicit TBoleto(platform::vcl::TComponent* owner = nullptr);
  ~TBoleto() override;
  VCL_CLASS(TBoleto, TFormBoleto)
};

}  // namespace banking
