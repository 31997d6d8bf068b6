// U_Nota_Entrada_Impressao.h - the entry-invoice print dialog ("Impressão",
// TF_Nota_Entrada_Impressao): customer, carrier and rural property of the
// list's current invoice, saved to the invoice on OK before it prints.
//
// The billing method (TALVO.CONFIG_TALVO.CALCULO_FATURAMENTO) decides what
// is offered: "METODO_A" every control, properties of TALVO_COOP limited to
// the customer's entity; "METODO_C" no customer controls, properties of
// TALVO_PEC, the customer must exist; any other value no property controls,
// the invoice's property left as stored. Cancel saves nothing and drops the
// row's pending edit.
#pragma once

#include "core/forms/C_Filter.h"

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TDBEdit;
class TDBText;
class TEdit;
class TLabel;
class TSpeedButton;
}  // namespace platform::vcl
namespace entry_invoice {
class TF_Nota_Entrada_Novo;
}

namespace print_layouts {

class TF_Nota_Entrada_Impressao : public core::TFilter {
 public:
  /// The list's invoice query and data source, positioned on the invoice to print.
  TF_Nota_Entrada_Impressao(platform::db::TQuery& nota, platform::db::TDataSource& ds);
  ~TF_Nota_Entrada_Impressao() override;
  VCL_CLASS(TF_Nota_Entrada_Impressao, TFilter)

  platform::vcl::TLabel *Label1, *Label2, *Label3, *Lb_Transportadora, *Lb_Propriedade;
  platform::vcl::TDBEdit *DBEdit1, *DBEdit2;
  platform::vcl::TDBText* DBText1;
  platform::vcl::TEdit* Edit_Propriedade;
  platform::vcl::TSpeedButton *b_Cliente, *b_transportadora, *b_propriedade;

  void FormShow(platform::vcl::TObject* Sender);
  void b_ClienteClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void b_transportadoraClick(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void b_propriedadeClick(platform::vcl::TObject* Sender);
  /// A box that is no number: "Informe um código de propriedade numérico.", nothing stored.
  void Edit_PropriedadeExit(platform::vcl::TObject* Sender);
  /// Checks, stores and applies the row; a failure keeps the dialog open with the row as it was.
  void B_OKClick(platform::vcl::TObject* Sender) override;
  /// Closes with Cancel; the row's pending edit is cancelled.
  void B_CancelaClick(platform::vcl::TObject* Sender) override;

 private:
  platform::db::TQuery& m_nota;
};

extern TF_Nota_Entrada_Impressao* F_Nota_Entrada_Impressao;

/// The list's print dialog: created, shown modally, released; true when confirmed.
bool MostraDialogoImpressao(entry_invoice::TF_Nota_Entrada_Novo& lista);

}  // namespace print_layouts
