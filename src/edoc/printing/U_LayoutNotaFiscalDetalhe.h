// U_LayoutNotaFiscalDetalhe.h - the layout editor ("Detalhes Layout Nota
// Fiscal"): the code, the description (upper case) and "Abrir Arquivo", which
// opens the designer on the layout's template.
//
// The designer edits the stored text (platform/print/Modelo.h); leaving it
// modified asks "Deseja salvar as alterações?": Yes writes LAYOUT of the row
// under one transaction (a text that does not read as a template is refused
// and the designer stays open), No leaves it, Cancel keeps the designer open.
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppDesigner;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TButton;
class TDBEdit;
class TDBText;
class TGroupBox;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_LayoutNotaFiscal;

class TF_LayoutNotaFiscalDetalhe : public core::TF_DetailGrid5 {
 public:
  explicit TF_LayoutNotaFiscalDetalhe(TF_LayoutNotaFiscal& lista);
  ~TF_LayoutNotaFiscalDetalhe() override;
  VCL_CLASS(TF_LayoutNotaFiscalDetalhe, TF_DetailGrid5)

  platform::vcl::TLabel* LabelCodigo;  ///< "Código"
  platform::vcl::TDBText* DBTextCodigo;
  platform::vcl::TLabel* LabelDescricao;  ///< "Descrição"
  platform::vcl::TDBEdit* DBEditDescricao;
  platform::vcl::TGroupBox* GroupBoxLayout;  ///< "Layout"
  platform::vcl::TButton* B_AbrirArquivo;    ///< "A&brir Arquivo"

  /// The invoice data a layout reads, with no row (the designer checks the template against them).
  std::unique_ptr<platform::db::TQuery> Q_NotaFiscal, Q_ItemNota;
  /// The VAT-withholding voucher a layout of the designer may read (RBpp_Imprime_Comprovante_Retencao).
  std::unique_ptr<platform::db::TQuery> Q_Imprime_Comprovante_Retencao;
  /// The layout row being designed (by DESCRICAO).
  std::unique_ptr<platform::db::TQuery> ppQ_Reports;
  platform::print::TppDesigner* RB_Designer = nullptr;
  platform::print::TppReport* CurrentReport = nullptr;

  void B_AbrirArquivoClick(platform::vcl::TObject* Sender);
  void DesignReport();
  void LoadReport();
  void NewReport();
  void AtualizaQuerysReport();
  void DesignerClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action);
  /// The row's description is required.
  void MainTableBeforePost(platform::db::TDataSet& DataSet);

 private:
  std::string m_layout;  ///< the stored template's text
  /// Writes `texto` to the row's LAYOUT in one transaction; false after the message.
  bool gravarLayout(const std::string& texto);
};

}  // namespace edoc
