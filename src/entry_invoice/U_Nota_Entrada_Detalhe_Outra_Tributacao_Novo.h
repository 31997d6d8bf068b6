// U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.h - "Detalhes Imposto": the
// editor of one other tax of an entry invoice (mostly taxes withheld at
// source, with their withholding codes).
//
// A record editor on the entry-invoice editor's Q_Outra_Tributacao (bound to
// DS_Outra_Tributacao). The kind must be one the invoice's entry category may
// use; a kind with a fixed rate forces it; a kind declared to DIRF asks for
// its withholding code. The value follows base x rate / 100 until the user
// releases it (chkLiberadoImposto); changing the base or the rate takes the
// release back. The final checks are the editor's Q_Outra_TributacaoBeforePost.
// Saving a line regenerates the invoice's automatic tax lines inside the
// same save: the line and those lines commit together or not at all.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "platform/Variant.h"

#include <string>

namespace platform::db {
class TDataSet;
}
namespace platform::vcl {
class TCheckBox;
class TDBEdit;
class TDBText;
class TPanel;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

/// The kinds and withholding codes the other taxes may use.
namespace outra_tributacao {
struct TTipoImposto {
  bool encontrado = false;
  std::string descricao;
  int retencaoFonte = 0, incluirDirf = 0, baseCalculoCumulativa = 0;
  std::string tipoAliquota;  ///< 'F': fixed rate
  double aliquotaFixa = 0;
  /// PERMITIR_TODAS_CATEGORIAS (null = 1) or the invoice's category listed for the kind.
  bool permitidoNaCategoria = false;
};
/// Campo: the field's exit (kinds 1, 2 barred on a freight invoice, else 1, 2, 3, 4, 8, 11).
/// Gravacao: before the post (for entries in the company's country; in Brazil 1, 2, 3, 4, 8
/// barred on a freight invoice, else 1, 2, 3, 4, 8, 11).
enum class Exclusoes { Campo, Gravacao };
/// The kind `codigo` for the invoice `nota` (its company, category and EH_FRETE).
TTipoImposto LeTipoImposto(const platform::Variant& codigo, platform::db::TDataSet& nota, Exclusoes modo);
struct TRetencao {
  platform::Variant id;  ///< ID_TIPO_RETENCAO_IRRF; Null when the code is not allowed for the kind
  std::string descricao;
};
TRetencao RetencaoPermitida(const platform::Variant& tipoImposto, const platform::Variant& codigoRetencao);
inline constexpr const char* kRetencaoNaoPermitida =
    "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!";
}  // namespace outra_tributacao

class TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo, TF_DetailGrid2)

  platform::vcl::TDBEdit* DBEdit4;  ///< "Imposto": CODIGO_TIPO_IMPOSTO
  platform::vcl::TSpeedButton* b_imposto;
  platform::vcl::TDBText* DBText3;  ///< NOME_IMPOSTO
  platform::vcl::TPanel* PanelCodigoRetencao;
  platform::vcl::TDBEdit* DBEdit5;  ///< "Código Retenção": CODIGO_RETENCAO
  platform::vcl::TSpeedButton* b_CodigoRetencao;
  platform::vcl::TDBText* DBText1;  ///< DESCRICAO_CODIGO_RETENCAO
  platform::vcl::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3;  ///< "Base Cálculo", "Alíquota", "Valor"
  platform::vcl::TCheckBox* chkLiberadoImposto;         ///< "Alterar o valor do imposto"

  void FormShow(platform::vcl::TObject* Sender) override;
  void DBEdit4Exit(platform::vcl::TObject* Sender);
  void b_impostoClick(platform::vcl::TObject* Sender);
  void DBEdit5Exit(platform::vcl::TObject* Sender);
  void b_CodigoRetencaoClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void chkLiberadoImpostoClick(platform::vcl::TObject* Sender);

 private:
  /// A base or rate left: a changed value takes the release back; the value follows the rate.
  void saiDoValor(const char* campo, double& antigo, double& novo);
  void recalcula();
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
  double baseCalculo_Old = 0, baseCalculo_New = 0, aliquota_Old = 0, aliquota_New = 0;
  /// The check box's state is being shown, not changed by the user.
  bool m_mostrando = false;
};

}  // namespace entry_invoice
