// U_Nota_Entrada_Detalhe_Tributacao_Novo.h - "Nota Entrada Tributação
// Detalhe ": the editor of a manual ICMS or IPI line of the taxes tab.
//
// A record editor on the entry-invoice editor's Q_Grid_Tributacao (its
// controls bound to ds_grid_tributacao). A line is editable when it is new
// or entered by hand (ORIGEM 'M') on an invoice that is not a freight
// invoice: then the base, the kind and the type are open, of the types only
// "Isentas" and "Outras", and a new line starts as "Isentas" with the
// observation configured for its nature, kind and type. The row's last
// values come from the editor's Q_Grid_TributacaoBeforePost.
#pragma once

#include "core/forms/C_DetailGrid2.h"

#include <array>

namespace platform::vcl {
class TDBEdit;
class TDBRadioGroup;
class TPanel;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Tributacao_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Tributacao_Novo, TF_DetailGrid2)

  platform::vcl::TPanel* PnlTributacao;         ///< leaving it saves and closes
  platform::vcl::TDBRadioGroup* rtipoimposto;   ///< "Tipo Imposto": "ICMS" 1, "IPI" 2
  platform::vcl::TDBRadioGroup* cx;             ///< "Tipo": the five taxation types
  /// Which of cx's options can be chosen ("Tributado", "Isentas", "Outras", "Diferença", "Substituição Tributária").
  std::array<bool, 5> cxHabilitado{true, true, true, true, true};
  platform::vcl::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5;  ///< base, rate, value, corresp. rate, observations

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void rtipoimpostoClick(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void cxExit(platform::vcl::TObject* Sender);
  /// The fields open or closed by whether the line may be edited.
  void HabilitaDesabilita();
  /// A user's choice of a type: refused (nothing changes) when the option is disabled.
  void EscolheTipo(int indice);

 private:
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

}  // namespace entry_invoice
