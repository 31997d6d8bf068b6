// U_Erro.h - the error form, the application's exception handler.
#pragma once

#include "platform/vcl/Forms.h"

#include <exception>
#include <string>

namespace platform::vcl {
class TImage;
class TMemo;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
}  // namespace platform::vcl

namespace core {

class TF_Erro : public platform::vcl::TForm {
 public:
  explicit TF_Erro(platform::vcl::TComponent* owner = nullptr);
  ~TF_Erro() override;
  VCL_CLASS(TF_Erro, TForm)

  platform::vcl::TImage* Image1;
  platform::vcl::TImage* Image2;
  platform::vcl::TMemo* Memo1;
  platform::vcl::TSpeedButton* SpeedButton1;
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Copiarinformaestcnicas1;
  platform::vcl::TMenuItem* Fechar1;

  /// Raw text of the last error shown.
  std::string sMensagemTecnica;

  /// Shows the database's wording of the error; an error of the wording query
  /// propagates. A message holding "CTB_ONLINE" (exactly so) lists the
  /// accounting inconsistencies instead; their failures propagate too.
  void Translate(platform::vcl::TObject* Sender, const std::exception& E);
  void SpeedButton1Click(platform::vcl::TObject* Sender);
  /// Clipboard: shown text and raw text under their two headings.
  void Copiarinformaestcnicas1Click(platform::vcl::TObject* Sender);
};

extern TF_Erro* F_Erro;

}  // namespace core
