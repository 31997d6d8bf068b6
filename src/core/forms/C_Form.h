// C_Form.h - the single-form base: a tool window with a close button.
//
// TF_Single_Form adds to TF_Global_Form the close button B_Sair, the menu
// PopupMenu3 whose Sair1 (Esc) clicks it, and Enter as Tab: in a data grid
// Enter moves to the next column (the first after the last), anywhere else,
// memos included, it moves the focus to the next control.
//
// Deriving: override the handlers you need and call the base's first; the
// events reach the most derived handler of each name.
#pragma once

#include "core/forms/C_Global_Form.h"

namespace platform::vcl {
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
}  // namespace platform::vcl

namespace core {

class TF_Single_Form : public TF_Global_Form {
 public:
  explicit TF_Single_Form(platform::vcl::TComponent* owner = nullptr);
  ~TF_Single_Form() override;
  VCL_CLASS(TF_Single_Form, TF_Global_Form)

  platform::vcl::TSpeedButton* B_Sair;
  platform::vcl::TPopupMenu* PopupMenu3;
  platform::vcl::TMenuItem* Sair1;

  /// Closes the form.
  void B_SairClick(platform::vcl::TObject* Sender) override;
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
