// C_Form5.h - the later single-form base.
//
// TF_Single_Form5 adds to TF_Global_Form5 the close button B_Sair, the menu
// PopupMenu3 whose Sair1 (Esc) clicks it, and Enter as Tab: in a data grid
// Enter moves to the next column (the first after the last), a memo keeps
// it (a line break), anywhere else it moves the focus to the next control.
//
// Deriving: override the handlers you need and call the base's first; the
// events reach the most derived handler of each name.
#pragma once

#include "core/forms/C_Global_Form5.h"

namespace platform::vcl {
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
}  // namespace platform::vcl

namespace core {

class TF_Single_Form5 : public TF_Global_Form5 {
 public:
  explicit TF_Single_Form5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Single_Form5() override;
  VCL_CLASS(TF_Single_Form5, TF_Global_Form5)

  platform::vcl::TSpeedButton* B_Sair;
  platform::vcl::TPopupMenu* PopupMenu3;
  platform::vcl::TMenuItem* Sair1;

  /// Closes the form.
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  /// Clicks B_Sair.
  virtual void Sair1Click(platform::vcl::TObject* Sender);
  /// Processes pending window messages.
  virtual void FormCreate(platform::vcl::TObject* Sender);
  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void FormDestroy(platform::vcl::TObject* Sender);
  /// Enter as Tab (see above); other keys pass.
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
};

}  // namespace core
