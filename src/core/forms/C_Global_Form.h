// C_Global_Form.h - the plainest base form: a toolbar across the top.
//
// TF_Global_Form (and its later twin TF_Global_Form5, C_Global_Form5.h)
// only lays out the strip that every base of the framework carries:
// Panel_ToolBar with Panel_TopToolBar, ToolBar1 and Bevel_Panel. Screens
// that need no more derive from it; TF_Single_Form adds the close button.
//
// Deriving: construct with the owner, give the form its name, put the
// controls on the form or the toolbar, and override the handlers (calling
// the base's) - the handlers are virtual so that a derived form's handler of
// the same name is the one the events reach.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TBevel;
class TPanel;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TF_Global_Form : public platform::vcl::TForm {
 public:
  explicit TF_Global_Form(platform::vcl::TComponent* owner = nullptr);
  ~TF_Global_Form() override;
  VCL_CLASS(TF_Global_Form, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;

  /// Closes the form.
  virtual void B_SairClick(platform::vcl::TObject* Sender);
};

}  // namespace core
