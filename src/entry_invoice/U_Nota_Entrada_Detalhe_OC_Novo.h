// U_Nota_Entrada_Detalhe_OC_Novo.h - "Notas de Entrada vinculadas ao Item da
// Ordem de Compra": the order item of the current entry item's material and
// the entry invoices that delivered its order. Shown by the items tab's
// "Histórico OC"; read only (B_Novo and B_Grava hidden).
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <memory>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TDBText;
class TGroupBox;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_OC_Novo : public core::TF_DetailGrid5 {
 public:
  /// Labels bound to `itens` (the editor's DS_ItensOrdemCompra).
  explicit TF_Nota_Entrada_Detalhe_OC_Novo(platform::db::TDataSource& itens);
  ~TF_Nota_Entrada_Detalhe_OC_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_OC_Novo, TF_DetailGrid5)

  platform::vcl::TDBText* DBText3;  ///< the material: CODIGO_DESCRICAO_MATERIAL
  platform::vcl::TGroupBox* GroupBox1;  ///< " Notas de Entrada "
  platform::vcl::TcxGrid* grdNotas;
  platform::vcl::TcxGridDBTableView* viewNotas;
  /// Parameters ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL; newest invoice number first.
  std::unique_ptr<platform::db::TQuery> Q_Notas;
  std::unique_ptr<platform::db::TDataSource> DS_Notas;
};

}  // namespace entry_invoice
