// U_Consulta_Divergencia_Baixar.h - "Informe uma Justificativa...": the
// justification typed to settle an entry invoice's divergences (at most 250
// characters). Created for each use and released afterwards.
#pragma once

#include "core/forms/C_Filter.h"

namespace platform::vcl {
class TMemo;
class TMenuItem;
class TPopupMenu;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Consulta_Divergencia_Baixar : public core::TFilter {
 public:
  explicit TF_Consulta_Divergencia_Baixar(platform::vcl::TComponent* owner = nullptr);
  ~TF_Consulta_Divergencia_Baixar() override;
  VCL_CLASS(TF_Consulta_Divergencia_Baixar, TFilter)

  platform::vcl::TMemo* Memo1;
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Cancela1;  ///< "&Cancela", Esc; hidden

  /// An empty justification: "Justificativa inválida !", the focus back in the memo; else mrOk.
  void B_OKClick(platform::vcl::TObject* Sender) override;
  /// mrCancel.
  void B_CancelaClick(platform::vcl::TObject* Sender) override;
};

extern TF_Consulta_Divergencia_Baixar* F_Consulta_Divergencia_Baixar;

}  // namespace entry_invoice
