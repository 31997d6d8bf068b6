// U_Nota_Entrada_Detalhe_Custo_Novo.h - the row editor of an entry invoice's
// financial distribution.
//
// TF_Nota_Entrada_Detalhe_Custo_Novo ("Detalhes Distribuição Financeira", a
// TF_DetailGrid2) edits one row of the entry-invoice editor's
// Q_DistribuicaoCusto in place: the editor creates its single instance with
// itself (F_Nota_Entrada_Detalhe_Custo_Novo) and enters it through
// NovoRegistro / AlteraRegistro / ExcluiRegistro. The form derives the
// account from the commitment (with the unified chart of accounts the
// commitment code is the account number) and the cost object from the
// account, and checks each code as it is left; the final checks before the
// row is stored are the editor's Q_DistribuicaoCusto BeforePost.
//
// The exits wait for the first show (vchecaFormShow): a row opened for the
// first time is shown as it stands. new_conta / old_conta tell whether the
// user changed the code during this edit; only then are the account and the
// cost object rewritten.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "entry_invoice/items/SqlDistribuicao.h"

#include <memory>
#include <string>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TDBEdit;
class TDBText;
class TGroupBox;
class TLabel;
class TPanel;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Custo_Novo : public core::TF_DetailGrid2 {
 public:
  /// Bound to the editor's DS_DistribuicaoCusto and DS_Total_Custo.
  explicit TF_Nota_Entrada_Detalhe_Custo_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  ~TF_Nota_Entrada_Detalhe_Custo_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Custo_Novo, TF_DetailGrid2)

  using TDBEdit = platform::vcl::TDBEdit;
  using TDBText = platform::vcl::TDBText;
  using TLabel = platform::vcl::TLabel;
  using TSpeedButton = platform::vcl::TSpeedButton;

  platform::vcl::TGroupBox* GroupBox1;  ///< "Destino"
  TLabel* Label2;                       ///< "Empenho" / "Conta Contábil"
  TDBEdit* DBEdit2;                     ///< CODIGO_EMPENHO
  TSpeedButton* b_empenho;
  TDBText* DBText2;  ///< DESCRICAO_EMPENHO
  TLabel* Label1;    ///< "Objeto Custo"
  TDBEdit* DBEdit1;  ///< CODIGO_OBJETO_CUSTO
  TSpeedButton* b_ObjetoCusto;
  TDBText* DBText1;         ///< DESCRICAO_OBJETO_CUSTO
  platform::vcl::TPanel* Panel1;  ///< the account, hidden with the unified chart
  TLabel* Label3;           ///< "Conta Contábil"
  TDBEdit* DBEdit3;         ///< CONTA
  TSpeedButton* b_ContaContabil;
  TDBText* DBText3;  ///< DESCRICAO_CONTA_CONTABIL
  platform::vcl::TPanel* Panel2;
  TLabel *Label4, *Label5, *Label6;  ///< "Valor", "Distribuído R$ ", "A Distribuir R$ "
  TDBEdit* DBEdit4;                  ///< VALOR
  TDBText *DBText5, *DBText4;        ///< VALOR_DISTRIBUIDO, A_DISTRIBUIR of the editor's totals

  platform::db::TQuery *Q_ContaContabil, *Q_ConsultaConta, *Q_ConsultaContaReferenciada;

  /// Configuration column plano_contas_unificado, read at each show.
  int plano_contas_unificado = 0;
  /// False until the first show has focused the value; the exits run only when true.
  bool vchecaFormShow = false;
  /// CODIGO_EMPENHO when the code field was last left / entered (0 when null).
  double new_conta = 0, old_conta = 0;

  /// Q_ContaContabil on the commitment's account; the row's account and cost
  /// object rewritten only when the code changed (or the row is new).
  void verifica_conta_contabil(double codigo_empenho);

  void FormShow(platform::vcl::TObject* Sender) override;
  void DBEdit2Enter(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void b_empenhoClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void b_ObjetoCustoClick(platform::vcl::TObject* Sender);
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void b_ContaContabilClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

/// The editor's row editor, created (FormCreate run) without owner.
platform::vcl::TCustomForm* CriaEditorCusto(TF_Nota_Entrada_Detalhe_Novo& editor);

}  // namespace entry_invoice
