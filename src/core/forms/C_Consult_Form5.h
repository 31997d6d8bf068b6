// C_Consult_Form5.h - the consultation form base.
//
// TF_Consult_Form5 ("F_Consult_Form5", can be maximised) adds to
// TF_Single_Form5 the toolbar buttons B_Localiza "&Localizar", b_detalhe
// "&Detalhes", b_imprime "&Imprime" and the hidden b_grafico "&Gráfico",
// and PrintDialog1. B_LocalizaClick lets the pending exit of a search field
// run (derived forms search after it); CliqueTitulo orders a data grid's
// query by the clicked column, ascending, as the record editor does.
#pragma once

#include "core/forms/C_Form5.h"

namespace platform::vcl {
class TColumn;
class TPrintDialog;
}  // namespace platform::vcl

namespace core {

class TF_Consult_Form5 : public TF_Single_Form5 {
 public:
  explicit TF_Consult_Form5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Consult_Form5() override;
  VCL_CLASS(TF_Consult_Form5, TF_Single_Form5)

  platform::vcl::TSpeedButton* B_Localiza;  ///< "&Localizar"
  platform::vcl::TSpeedButton* b_detalhe;   ///< "&Detalhes"
  platform::vcl::TSpeedButton* b_imprime;   ///< "&Imprime"
  platform::vcl::TSpeedButton* b_grafico;   ///< "&Gráfico", hidden
  platform::vcl::TPrintDialog* PrintDialog1;

  /// Clears the active control: the pending exit of a search field runs.
  virtual void B_LocalizaClick(platform::vcl::TObject* Sender);
  void CliqueTitulo(platform::vcl::TColumn* Column);
};

}  // namespace core
