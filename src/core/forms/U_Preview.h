// U_Preview.h - the library's own report preview.
//
// TF_Preview shows a report in its viewer: page buttons, the page box (a
// TNumEdit), the zoom list, printing and the status line. Callers create
// it, call Execute with their report and release it afterwards. The report
// is generated into the viewer the first time the page box takes the focus
// after the window shows (it has the focus when the window opens); a page
// typed outside 1 to the page count goes to the nearest one. Keys in the
// page box:
//
//   Enter        go to the typed page
//   PgUp / PgDn  scroll 10 steps; at the top (bottom) go to the end (top)
//                of the prior (next) page
//   Home / End   the top / bottom of the page; with Ctrl alone the first /
//                last page
//   arrows       scroll one step
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::print {
class TppReport;
class TppViewer;
}  // namespace platform::print
namespace platform::vcl {
class TComboBox;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TNumEdit;

class TF_Preview : public platform::vcl::TForm {
 public:
  explicit TF_Preview(platform::vcl::TComponent* owner = nullptr);
  ~TF_Preview() override;
  VCL_CLASS(TF_Preview, TForm)

  platform::print::TppViewer* ppViewer1;
  platform::vcl::TPanel* Panel1;  ///< the toolbar
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TSpeedButton* B_Sair;
  platform::vcl::TSpeedButton* B_Imprime;
  platform::vcl::TPanel* Panel_Paginacao;
  platform::vcl::TSpeedButton* SpeedButton3;  ///< first page
  platform::vcl::TSpeedButton* SpeedButton4;  ///< prior page
  platform::vcl::TSpeedButton* SpeedButton5;  ///< next page
  platform::vcl::TSpeedButton* SpeedButton6;  ///< last page
  platform::vcl::TLabel* Label1;              ///< "Paginação"
  TNumEdit* NumEdit1;
  platform::vcl::TPanel* Panel_Zoom;
  platform::vcl::TLabel* Label2;  ///< "Zoom"
  platform::vcl::TComboBox* AdrockComboBox1;
  platform::vcl::TPanel* Panel_Status;
  platform::vcl::TLabel* L_Status;
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Imprime1;      ///< Ctrl+P
  platform::vcl::TMenuItem* Irparapgina1;  ///< Ctrl+G
  platform::vcl::TMenuItem* Zoom1;         ///< Ctrl+Z
  platform::vcl::TMenuItem* Sair1;         ///< Esc

  /// Binds the report to the viewer and shows the window modally.
  void Execute(platform::print::TppReport* Report);

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void NumEdit1Enter(platform::vcl::TObject* Sender);
  virtual void NumEdit1Exit(platform::vcl::TObject* Sender);
  virtual void NumEdit1KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                               platform::vcl::TShiftState Shift);
  virtual void AdrockComboBox1Change(platform::vcl::TObject* Sender);
  virtual void ppViewer1PageChange(platform::vcl::TObject* Sender);
  virtual void ppViewer1StatusChange(platform::vcl::TObject* Sender);
  virtual void SpeedButton3Click(platform::vcl::TObject* Sender);
  virtual void SpeedButton4Click(platform::vcl::TObject* Sender);
  virtual void SpeedButton5Click(platform::vcl::TObject* Sender);
  virtual void SpeedButton6Click(platform::vcl::TObject* Sender);
  virtual void B_ImprimeClick(platform::vcl::TObject* Sender);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  virtual void Imprime1Click(platform::vcl::TObject* Sender);
  virtual void Irparapgina1Click(platform::vcl::TObject* Sender);
  virtual void Zoom1Click(platform::vcl::TObject* Sender);
  virtual void Sair1Click(platform::vcl::TObject* Sender);

 private:
  bool Executed = false;
};

/// The preview a report form creates while it shows one.
extern TF_Preview* F_Preview;

}  // namespace core
