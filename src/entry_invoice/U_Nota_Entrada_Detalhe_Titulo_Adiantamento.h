// U_Nota_Entrada_Detalhe_Titulo_Adiantamento.h - "Titulo Adiantamento": the
// open advance and contract titles of the invoice's supplier family and
// company group, of which the clerk attaches the selected ones to the invoice
// (each gets its due-date link from the database). Created by the add-due-date
// action for its duration, shown only when it has titles.
#pragma once

#include "core/forms/C_Form.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TColumn;
class TDBGrid;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Titulo_Adiantamento : public core::TF_Single_Form {
 public:
  explicit TF_Nota_Entrada_Detalhe_Titulo_Adiantamento(TF_Nota_Entrada_Detalhe_Novo& editor);
  ~TF_Nota_Entrada_Detalhe_Titulo_Adiantamento() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Titulo_Adiantamento, TF_Single_Form)

  platform::vcl::TSpeedButton* SpeedButton1;  ///< "Adiciona no Vencimento"
  platform::vcl::TDBGrid* DBGrid1;            ///< several rows selectable
  /// Parameters CGC_FORNECEDOR and CODIGO_EMPRESA: the invoice's.
  platform::db::TQuery* Q_Titulo_Adiantamento;

  /// Opens Q_Titulo_Adiantamento for the invoice of the editor.
  void Abre();
  /// Each selected row, first to last, given the invoice; an unsettled advance stops it (those before stay).
  void SpeedButton1Click(platform::vcl::TObject* Sender);
  void DBGrid1TitleClick(platform::vcl::TColumn* Column);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

extern TF_Nota_Entrada_Detalhe_Titulo_Adiantamento* F_Nota_Entrada_Detalhe_Titulo_Adiantamento;

/// The columns of an advance picker's grid: company, emission, number, origin, due date, value, open value,
/// reimbursement open, settlement, supplier and its name; each `largura` wide.
void ColunasAdiantamento(platform::vcl::TDBGrid& grade, int largura = 88);

}  // namespace entry_invoice
