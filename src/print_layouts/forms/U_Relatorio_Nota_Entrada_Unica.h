// U_Relatorio_Nota_Entrada_Unica.h - the single entry-invoice report
// (TF_Relatorio_Nota_Entrada_Unica): one body of boxed fields (number,
// origin and destination company, dates, totals) and, under the heading
// "M A T E R I A I S", one line per item of a storeroom and a material with
// its current average cost. A4 upright, no logo.
#pragma once

#include "core/forms/U_Relatorio_Default.h"

#include <memory>
#include <string>

namespace platform::db {
class TQuery;
}

namespace print_layouts {

class TF_Relatorio_Nota_Entrada_Unica : public core::TF_Relatorio_Default {
 public:
  /// `nota`: the list's invoice query, on the invoice to report.
  TF_Relatorio_Nota_Entrada_Unica(platform::vcl::TComponent* owner, platform::db::TQuery& nota);
  ~TF_Relatorio_Nota_Entrada_Unica() override;
  VCL_CLASS(TF_Relatorio_Nota_Entrada_Unica, TF_Relatorio_Default)

  /// The destination company's code as typed on the parameter form.
  std::string EmpresaDestino;

  /// "SELECT 1 FROM DUAL": the body prints once.
  std::unique_ptr<platform::db::TQuery> Query1;
  /// The invoice's items of a storeroom and a material, with CUSTO_MEDIO.
  std::unique_ptr<platform::db::TQuery> Q_Item_Entrada;
  platform::print::TQRBand* Corpo;
  platform::print::TQRSubDetail* Materiais;
  platform::print::TQRLabel *NotaEntradaID, *EmpresaOrigemID, *EmpresaDestinoID, *DataEntrada, *DataEmissao,
      *TotalItens, *TotalGeral;

  /// Replaces the base's (no logo): the items reopened, the body's fields filled.
  void F_Relatorio_Nota_Entrada_UnicaBeforePrint(platform::print::TQuickRep* Sender, bool& PrintReport);

 private:
  platform::db::TQuery& m_nota;
};

}  // namespace print_layouts
