// U_Notas_Destinadas_Mde.h - the recipient's manifest dialog ("Manifestação
// do Destinatário"): the marked keys, the event and its justification. The
// event's date and time zone are shown only: no procedure takes them.
#pragma once

#include "core/forms/C_Filter5.h"

namespace platform::vcl {
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TcxDateEdit;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Notas_Destinadas_Mde : public core::TFilter5 {
 public:
  explicit TF_Notas_Destinadas_Mde(platform::vcl::TComponent* owner = nullptr);
  ~TF_Notas_Destinadas_Mde() override;
  VCL_CLASS(TF_Notas_Destinadas_Mde, TFilter5)

  platform::vcl::TMemo* Memo1;              ///< "Chaves", one a line, read-only
  platform::vcl::TcxDateEdit* cxDataEvento;  ///< "Data Evento", read-only
  platform::vcl::TComboBox* ComboBox1;       ///< "Evento"
  platform::vcl::TMemo* Memo2;               ///< "Justificativa"
  platform::vcl::TEdit* edFuso;              ///< "Fuso", read-only

  /// The event date becomes the current moment.
  void FormCreate(platform::vcl::TObject* Sender);
};

}  // namespace entry_invoice
