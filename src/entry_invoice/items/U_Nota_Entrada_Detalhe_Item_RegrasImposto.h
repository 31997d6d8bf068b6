// U_Nota_Entrada_Detalhe_Item_RegrasImposto.h - "Regras de Impostos de
// Entrada": the ICMS, IPI and PIS/COFINS rule rows an item received, side by
// side, each in a read-only vertical grid. An id of 0 or one that does not
// exist shows an empty grid. The window only reads.
#pragma once

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

namespace platform::vcl {
class TcxDBVerticalGrid;
class TGroupBox;
class TSpeedButton;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_RegrasImposto : public platform::vcl::TForm {
 public:
  explicit TF_Nota_Entrada_Detalhe_Item_RegrasImposto(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_Detalhe_Item_RegrasImposto() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Item_RegrasImposto, TForm)

  double vID_ParametroICMS = 0, vID_ParametroIPI = 0, vID_ParametroPISCOFINS = 0;
  platform::vcl::TSpeedButton* B_Sair;
  platform::vcl::TGroupBox *GroupBox3, *GroupBox2, *GroupBox1;  ///< " ICMS ", " IPI ", " PIS/COFINS "
  platform::vcl::TcxDBVerticalGrid *GridICMS, *GridIPI, *GridPISCOFINS;
  platform::db::TQuery Q_ICMS, Q_IPI, Q_PISCOFINS;
  platform::db::TDataSource DS_ICMS{&Q_ICMS}, DS_IPI{&Q_IPI}, DS_PISCOFINS{&Q_PISCOFINS};

  /// Stores the ids, shows the window modally and closes it afterwards.
  void ChamaTela(double ID_ParametroICMS, double ID_ParametroIPI, double ID_ParametroPISCOFINS);
  void FormShow(platform::vcl::TObject* Sender);
  /// Each group box gets (window width - 100) / 3.
  void FormResize(platform::vcl::TObject* Sender);
  void Q_ICMSAfterOpen(platform::db::TDataSet& DataSet);
  void Q_IPIAfterOpen(platform::db::TDataSet& DataSet);
  void Q_PISCOFINSAfterOpen(platform::db::TDataSet& DataSet);
};

/// The window the item editor made; the supplier XML import may make its own into it.
extern TF_Nota_Entrada_Detalhe_Item_RegrasImposto* F_Nota_Entrada_Detalhe_Item_RegrasImposto;

}  // namespace entry_invoice
