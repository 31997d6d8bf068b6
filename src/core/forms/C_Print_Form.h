// C_Print_Form.h - the report parameter form base.
//
// TF_Print_Form ("Relatorio"): the toolbar B_Visualiza "&Visualiza",
// B_Imprime "&Imprime", a divider and B_Sair "&Sair"; PrintDialog1; a menu
// whose items (Ctrl+L, Ctrl+P, Esc) do nothing of their own. Showing it
// enables the two report buttons only when the user may "print" from the
// form (VerificaPermissao with the form's name). Clicks on the report
// buttons are wrapped (RelatorioComum.h): a second click while a report
// runs is ignored. Enter moves to the next control (the next column in a
// data grid, memos included).
//
// Deriving: give B_Visualiza and B_Imprime their handlers (override
// B_VisualizaClick and B_ImprimeClick) before the form is created with
// Create<T> or Application->CreateForm, which runs FormCreate.
#pragma once

#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TBevel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TPrintDialog;
class TSpeedButton;
class TToolBar;
class TToolButton;
}  // namespace platform::vcl

namespace core {

class TF_Print_Form : public platform::vcl::TForm {
 public:
  explicit TF_Print_Form(platform::vcl::TComponent* owner = nullptr);
  ~TF_Print_Form() override;
  VCL_CLASS(TF_Print_Form, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TSpeedButton* B_Visualiza;  ///< "&Visualiza"
  platform::vcl::TSpeedButton* B_Imprime;    ///< "&Imprime"
  platform::vcl::TToolButton* ToolButton1;
  platform::vcl::TSpeedButton* B_Sair;       ///< "&Sair"
  platform::vcl::TPrintDialog* PrintDialog1;
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Visualiza1;  ///< Ctrl+L, no handler
  platform::vcl::TMenuItem* Imprime1;    ///< Ctrl+P, no handler
  platform::vcl::TMenuItem* Sair1;       ///< Esc, no handler

  /// Wraps the report buttons' handlers.
  virtual void FormCreate(platform::vcl::TObject* Sender);
  /// The report buttons follow VerificaPermissao("print", the form's name).
  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  /// Shows PrintDialog1 (for a derived form's set-up button).
  virtual void B_ConfiguraClick(platform::vcl::TObject* Sender);
  /// Empty: the derived form's report.
  virtual void B_VisualizaClick(platform::vcl::TObject* Sender);
  virtual void B_ImprimeClick(platform::vcl::TObject* Sender);

 private:
  bool BotaoClicado = false;
  platform::vcl::TNotifyEvent EventoVisualizaFilho;
  platform::vcl::TNotifyEvent EventoImprimeFilho;
};

}  // namespace core
