// C_Filter.h - the OK/Cancel parameter dialog.
//
// TFilter: caption "Filter", single border, the toolbar with B_OK "&OK" and
// B_Cancela "&Cancela". Both buttons only close the dialog: they carry no
// modal result, so a modal TFilter closed by either ends with mrCancel. A
// derived dialog that must tell them apart sets ModalResult after calling
// the base's B_OKClick, or keeps a result field of its own.
// Enter as Tab: the next column in a data grid, a memo keeps the key,
// elsewhere the focus moves to the next control.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TBevel;
class TPanel;
class TSpeedButton;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TFilter : public platform::vcl::TForm {
 public:
  explicit TFilter(platform::vcl::TComponent* owner = nullptr);
  ~TFilter() override;
  VCL_CLASS(TFilter, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TSpeedButton* B_OK;
  platform::vcl::TSpeedButton* B_Cancela;

  /// Closes the dialog (mrCancel when modal).
  virtual void B_OKClick(platform::vcl::TObject* Sender);
  /// Closes the dialog.
  virtual void B_CancelaClick(platform::vcl::TObject* Sender);
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
};

}  // namespace core
