// C_Print_Form5.h - the later report parameter form base, with its exports.
//
// TF_Print_Form5 ("Relatorio"): B_Visualiza "&Visualiza", B_Imprime
// "&Imprime", the hidden B_Exportar "E&xportar" and B_Envia "&Envia",
// B_Sair "&Sair"; PrintDialog1. The report buttons are wrapped as in
// TF_Print_Form; showing it checks nothing. Enter moves to the next control
// (the next column in a data grid; a memo keeps it). Its operations take
// their inputs as arguments:
//
//   Preview            the report in TF_Preview, modally
//   exportar_excel     a query as a spreadsheet: a header row of the fields'
//                      names, each value a number when its text reads as one,
//                      else a date when it reads as one, else text; columns
//                      widened to their texts; asks before overwriting
//   exportar_excel2    the same typed by the fields: numbers for number
//                      fields, dates for date fields, text for the rest, on
//                      the sheet "Relatório" beside an added one; offers to
//                      open it (AbrePlanilha: the desktop's program)
//   exportar_pdf       a report as a PDF file; asks before overwriting
//   exportar_relatorio the export dialog TF_RelatorioExportar
//
// Spreadsheets are written whole or not at all (a temporary beside the file,
// renamed over it).
#pragma once

#include "platform/vcl/Forms.h"

#include <string>

namespace platform::db {
class TDataSet;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppReport;
}
namespace platform::vcl {
class TBevel;
class TPanel;
class TPrintDialog;
class TSpeedButton;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TF_Print_Form5 : public platform::vcl::TForm {
 public:
  explicit TF_Print_Form5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Print_Form5() override;
  VCL_CLASS(TF_Print_Form5, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TSpeedButton* B_Visualiza;  ///< "&Visualiza"
  platform::vcl::TSpeedButton* B_Imprime;    ///< "&Imprime"
  platform::vcl::TSpeedButton* B_Exportar;   ///< "E&xportar", hidden
  platform::vcl::TSpeedButton* B_Envia;      ///< "&Envia", hidden
  platform::vcl::TSpeedButton* B_Sair;       ///< "&Sair"
  platform::vcl::TPrintDialog* PrintDialog1;

  /// For derived forms; the base's operations do not read them.
  platform::db::TQuery* MainTable = nullptr;
  platform::print::TppReport* ppRelatorio = nullptr;
  int QuantidadeColunas = 0;
  int forma_exportar = 0;
  std::string caminho;

  /// Shows `Report` in TF_Preview (F_Preview), modally; the window is
  /// released also after a failure.
  void Preview(platform::vcl::TObject* Sender, platform::print::TppReport* Report);
  /// NumeroTotalColunas 0: every field (more than the fields: every field).
  void exportar_excel(platform::db::TDataSet* Q_Registro, const std::string& caminho,
                      int NumeroTotalColunas);
  void exportar_excel2(platform::db::TDataSet* Q_Registro, const std::string& caminho);
  void exportar_pdf(platform::print::TppReport* ppRelatorio, const std::string& caminho);
  void exportar_relatorio(platform::db::TDataSet* Q_Registro, platform::print::TppReport* ppRelatorio,
                          int NumeroTotalColunas);

  virtual void FormCreate(platform::vcl::TObject* Sender);
  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  virtual void ToolButton6Click(platform::vcl::TObject* Sender);
  virtual void B_ConfiguraClick(platform::vcl::TObject* Sender);
  virtual void B_VisualizaClick(platform::vcl::TObject* Sender);
  virtual void B_ImprimeClick(platform::vcl::TObject* Sender);

 private:
  /// Opens a spreadsheet for the user; a warning when no program can.
  void AbrePlanilha(const std::string& arquivo);
  bool BotaoClicado = false;
  platform::vcl::TNotifyEvent EventoVisualizaFilho;
  platform::vcl::TNotifyEvent EventoImprimeFilho;
};

/// The instance the export dialog exports through, while it exists.
extern TF_Print_Form5* F_Print_Form5;

}  // namespace core
