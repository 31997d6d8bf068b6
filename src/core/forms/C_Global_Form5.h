// C_Global_Form5.h - the later twin of TF_Global_Form.
//
// The same strip (Panel_ToolBar with Panel_TopToolBar, ToolBar1 and
// Bevel_Panel) plus a bottom panel Panel_Separator_1 inside it.
// TF_Single_Form5 derives from it.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TBevel;
class TPanel;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TF_Global_Form5 : public platform::vcl::TForm {
 public:
  explicit TF_Global_Form5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Global_Form5() override;
  VCL_CLASS(TF_Global_Form5, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TPanel* Panel_Separator_1;
};

}  // namespace core
