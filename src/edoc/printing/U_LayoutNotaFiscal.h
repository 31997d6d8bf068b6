// U_LayoutNotaFiscal.h - the pre-printed invoice layouts (TALVO_FIS.LAYOUT_NOTA_FISCAL).
//
// TF_LayoutNotaFiscal lists the layouts ("Código", "Descrição") and hands the
// current row to its record editor (U_LayoutNotaFiscalDetalhe.h), which it
// creates with itself as owner. A new row's key comes from
// TALVO_FIS.SQ_LAYOUT_NOTA_FISCAL. SetCustomForm and SetFormToPrinter put a
// named paper size on the current printer (platform/print/Modelo.h) before
// invoices print on their layouts.
//
// The invoice's data a layout prints (the designer and the manager's printing
// read the same), both with the parameter ID_NOTA_FISCAL:
// - kSqlNotaFiscalLayout, one row: the invoice's columns (its texts, LOBs
//   aside) and the texts a form needs, for an outgoing invoice (TIPO_DOCUMENTO
//   1: sales-order category and its layout, order, payment condition,
//   manifest, vehicle, carrier, driver, currency, export order) or an
//   incoming one (entry category, which names no layout: ID_LAYOUT_NOTA_FISCAL 0);
// - kSqlItemNotaLayout, one row per item: pieces and weight by the unit (for
//   "KG" the outgoing item's pieces are the quantity and the item's quantity
//   the weight), the VAT bases by rate (0, 5, 10) and the invoice's sums.
// A layout's template names them RBpp_NotaFiscal and RBpp_ItemNota. The
// designer also offers RBpp_Imprime_Comprovante_Retencao: the titles of a
// VAT-withholding voucher (kSqlComprovanteRetencao, parameter
// ID_RELACIONAMENTO_RETENCAO_IVA) with the total in Spanish words.
#pragma once

#include "core/forms/C_EntryGrid5.h"

#include <string>

namespace platform::vcl {
class TDBGrid;
}

namespace edoc {

class TF_LayoutNotaFiscalDetalhe;

extern const char* const kSqlNotaFiscalLayout;
extern const char* const kSqlItemNotaLayout;
extern const char* const kSqlComprovanteRetencao;

class TF_LayoutNotaFiscal : public core::TF_EntryGrid5 {
 public:
  explicit TF_LayoutNotaFiscal(platform::vcl::TComponent* owner = nullptr);
  ~TF_LayoutNotaFiscal() override;
  VCL_CLASS(TF_LayoutNotaFiscal, TF_EntryGrid5)

  platform::vcl::TDBGrid* DBGrid1;  ///< "Código", "Descrição"; read-only, a double click edits
  /// Created by FormCreate, released by FormDestroy.
  TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;

  void FormCreate(platform::vcl::TObject* Sender) override;
  /// The base's show, then the list reopened.
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void B_AlteraClick(platform::vcl::TObject* Sender) override;
  void B_ExcluiClick(platform::vcl::TObject* Sender) override;
  void MainTableAfterInsert(platform::db::TDataSet& DataSet);

  /// Nothing without a printer. Otherwise the form `FormName` of `impressora`
  /// ("" the default printer) is replaced by one of ax × ay centimetres and
  /// its device mode points at it (the position of the form just added).
  /// Throws on failure.
  static void SetCustomForm(const std::string& FormName, int ax, int ay, const std::string& impressora = {});
  /// The printer's device mode names `FormName` (no paper size of its own);
  /// "OpenPrinter() failed." without a printer.
  static void SetFormToPrinter(const std::string& FormName, const std::string& impressora = {});
};

/// The list created, shown modally and released (also when the modal loop ends in an error).
void AbreLayoutsNotaFiscal();

}  // namespace edoc
