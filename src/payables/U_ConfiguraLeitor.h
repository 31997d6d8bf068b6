// U_ConfiguraLeitor.h - "Configuração do Leitor CodBar": the serial port of
// the barcode reader (port, speed, data bits, stop bits, parity, flow
// control) chosen for the modality editor's current showing. The choice is
// applied to the port on OK and stored nowhere.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::serial {
class TComPort;
}
namespace platform::vcl {
class TButton;
class TComboBox;
}  // namespace platform::vcl

namespace payables {

class TF_ConfiguraLeitor : public platform::vcl::TForm {
 public:
  explicit TF_ConfiguraLeitor(platform::vcl::TComponent* owner, platform::serial::TComPort& porta);
  VCL_CLASS(TF_ConfiguraLeitor, TForm)
  platform::vcl::TComboBox *cbPorta, *cbVelocidade, *cbBitsDados, *cbBitsParada, *cbParidade, *cbControleFluxo;
  platform::vcl::TButton *B_OK, *B_Cancela;
  /// The dialog shown on `porta`; true when OK applied the choice.
  static bool Executa(platform::vcl::TComponent* owner, platform::serial::TComPort& porta);

 private:
  platform::serial::TComPort& m_porta;
  void aplica();
};

}  // namespace payables
