// U_Titulo_Pagar_Ocorrencia.h - "Observação": the whole observation of an
// occurrence, read only. Created for each showing, without owner, and freed.
#pragma once

#include "core/forms/C_Form5.h"

namespace platform::vcl {
class TMemo;
}

namespace payables {

class TF_Titulo_Pagar_Ocorrencia : public core::TF_Single_Form5 {
 public:
  explicit TF_Titulo_Pagar_Ocorrencia(platform::vcl::TComponent* owner = nullptr);
  VCL_CLASS(TF_Titulo_Pagar_Ocorrencia, TF_Single_Form5)

  platform::vcl::TMemo* mObservacao;

  /// Empties the memo.
  void FormCreate(platform::vcl::TObject* Sender) override;
};

extern TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia;

}  // namespace payables
