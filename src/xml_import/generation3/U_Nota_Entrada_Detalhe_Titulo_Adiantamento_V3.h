// U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.h - "Titulo Adiantamento":
// the supplier's open advance titles, of which the user picks those the
// generation-3 import deducts. Works on the import form of the unit
// variable F_Nota_Entrada_DE_PARA_Produtos_V3_Novo (its advances query and
// its installment table) and holds no data of its own.
#pragma once

#include "core/forms/C_Form.h"

namespace platform::vcl {
class TColumn;
class TDBGrid;
class TSpeedButton;
}  // namespace platform::vcl

namespace xml_import::generation3 {

class TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 : public core::TF_Single_Form {
 public:
  explicit TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3, TF_Single_Form)

  double rVALOR_TOTAL = 0;  ///< the document's total, set by the opener
  platform::vcl::TSpeedButton* btnAdicionaVencimento;  ///< "Adiciona no Vencimento"
  platform::vcl::TDBGrid* DBGrid1;

  /// The selected titles become advance rows of the import's installments (refusals are dialogs).
  void btnAdicionaVencimentoClick(platform::vcl::TObject* Sender);
  void DBGrid1TitleClick(platform::vcl::TColumn* Column);
  /// Sum of VALOR_ABERTO over the selected rows.
  double SomaValorAbertoSelecionados();
};

/// The picker while the load shows it.
extern TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3* F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3;

}  // namespace xml_import::generation3
