// U_RelatorioExportar.h - the export dialog ("Exportar").
//
// TF_RelatorioExportar asks for a path (typed, or chosen with b_arquivo in
// a save dialog) and a format ("Excel" or "PDF") and, on "&Salvar", saves
// Q_Registro as a spreadsheet (exportar_excel2) or ppRelatorio as a PDF
// file at the path plus ".pdf" (exportar_pdf), through the TF_Print_Form5
// it keeps in F_Print_Form5 while it exists. An empty path is refused with
// a message and the focus goes back to it.
#pragma once

#include "core/forms/C_Consult_Form5.h"

namespace platform::db {
class TDataSet;
}
namespace platform::print {
class TppReport;
}
namespace platform::vcl {
class TComboBox;
class TEdit;
class TLabel;
class TSaveDialog;
}  // namespace platform::vcl

namespace core {

class TF_RelatorioExportar : public TF_Consult_Form5 {
 public:
  explicit TF_RelatorioExportar(platform::vcl::TComponent* owner = nullptr);
  ~TF_RelatorioExportar() override;
  VCL_CLASS(TF_RelatorioExportar, TF_Consult_Form5)

  platform::vcl::TLabel* Label1;  ///< "Caminho"
  platform::vcl::TEdit* caminho;
  platform::vcl::TSpeedButton* b_arquivo;
  platform::vcl::TSaveDialog* SaveDialog1;
  platform::vcl::TLabel* Label2;  ///< "Formato"
  platform::vcl::TComboBox* cxComboFormaExportar;

  platform::db::TDataSet* Q_Registro = nullptr;
  platform::print::TppReport* ppRelatorio = nullptr;
  int NumeroTotalColunas = 0;

  /// Creates the exporting TF_Print_Form5 in F_Print_Form5.
  void FormCreate(platform::vcl::TObject* Sender) override;
  /// The format starts as "Excel".
  void FormShow(platform::vcl::TObject* Sender) override;
  /// Releases the exporting form.
  void FormDestroy(platform::vcl::TObject* Sender) override;
  virtual void b_arquivoClick(platform::vcl::TObject* Sender);
  /// "&Salvar".
  void B_LocalizaClick(platform::vcl::TObject* Sender) override;
};

extern TF_RelatorioExportar* F_RelatorioExportar;

}  // namespace core
