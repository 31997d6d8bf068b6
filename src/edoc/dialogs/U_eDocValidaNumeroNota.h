// U_eDocValidaNumeroNota.h - the retyped number of the first invoice to print
// on pre-printed forms ("Formulário de Confirmação", TF_eDocValidaNumeroNota).
//
// The printing caller sets v_numero_nota, shows the dialog modally and
// prints only on mrOk. OK compares the typed text with the expected number
// as numbers ("0123" is 123); an empty text, a text that is not a number or
// another number keeps the dialog open with an error message.
#pragma once

#include "core/forms/C_Filter5.h"

namespace platform::vcl {
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_eDocValidaNumeroNota : public core::TFilter5 {
 public:
  explicit TF_eDocValidaNumeroNota(platform::vcl::TComponent* owner = nullptr);
  ~TF_eDocValidaNumeroNota() override;
  VCL_CLASS(TF_eDocValidaNumeroNota, TFilter5)

  platform::vcl::TGroupBox* GroupBox1;  ///< "Informe o Número da Nota"
  platform::vcl::TLabel* Label1;        ///< "Número"
  platform::vcl::TEdit* Edit1;
  double v_numero_nota = 0;  ///< the expected number

  /// The checks above, then the base's OK.
  void SpeedButton2Click(platform::vcl::TObject* Sender) override;
};

extern TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota;

}  // namespace edoc
