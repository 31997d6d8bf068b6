// U_Consulta_Divergencia_Detalhe_Novo.h - "Detalhes Divergências": the
// pending divergences of an entry invoice that closing found, shown modally
// by the record editor (mandatory ones in red).
#pragma once

#include "core/forms/C_Form.h"

#include <memory>

namespace platform::db {
class TQuery;
class TDataSource;
}  // namespace platform::db
namespace platform::vcl {
class TcxGrid;
class TcxGridDBTableView;
struct TcxCellStyle;
class TcxGridTableView;
class TcxGridColumn;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Consulta_Divergencia_Detalhe_Novo : public core::TF_Single_Form {
 public:
  explicit TF_Consulta_Divergencia_Detalhe_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Consulta_Divergencia_Detalhe_Novo() override;
  VCL_CLASS(TF_Consulta_Divergencia_Detalhe_Novo, TF_Single_Form)

  /// The invoice's divergences not resolved and not handed to purchasing; parameter SEQUENCIAL_NOTA_ENTRADA.
  platform::db::TQuery* Q_Compra;
  platform::db::TDataSource* DS_Compra;
  platform::vcl::TcxGrid* grdDivergencias;
  platform::vcl::TcxGridDBTableView* grdDivergenciasDBTableView1;

  void FormShow(platform::vcl::TObject* Sender) override;
  /// The selected row white on dark blue; others red for a mandatory divergence, black otherwise.
  void grdDivergenciasDBTableView1CustomDrawCell(platform::vcl::TcxGridTableView& view, int record,
                                                 platform::vcl::TcxGridColumn* column, bool selected,
                                                 platform::vcl::TcxCellStyle& style);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace entry_invoice
