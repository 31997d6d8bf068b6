// C_Filter5.h - the later OK/Cancel parameter dialog.
//
// TFilter5: caption "Filter5", the toolbar with SpeedButton2 "&OK" and
// SpeedButton1 "&Cancela". Each first clears the active control, so the
// exit validation of the field being edited runs (and, when it aborts, the
// dialog stays open), then ends the modal loop with mrOk (1) or mrCancel (2).
// Enter as Tab: the next column in a data grid, the next control anywhere
// else, memos included; nothing when no control is active, and a move the
// exit of the current control refuses is let go.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TBevel;
class TPanel;
class TSpeedButton;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TFilter5 : public platform::vcl::TForm {
 public:
  explicit TFilter5(platform::vcl::TComponent* owner = nullptr);
  ~TFilter5() override;
  VCL_CLASS(TFilter5, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TSpeedButton* SpeedButton2;  ///< OK
  platform::vcl::TSpeedButton* SpeedButton1;  ///< Cancel

  /// The pending exit, then mrOk; an exit that aborts keeps the dialog open.
  virtual void SpeedButton2Click(platform::vcl::TObject* Sender);
  /// The pending exit, then mrCancel.
  virtual void SpeedButton1Click(platform::vcl::TObject* Sender);
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
};

}  // namespace core
