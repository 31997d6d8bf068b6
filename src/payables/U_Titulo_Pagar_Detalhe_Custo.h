// U_Titulo_Pagar_Detalhe_Custo.h - the row editor of a payable title's
// financial distribution.
//
// TF_Titulo_Pagar_Detalhe_Custo ("Distribuição Financeira", a TF_DetailGrid2)
// edits one row of the payable editor's Q_Custo_Titulo_Pagar in place: the
// editor creates its single instance with itself (F_Titulo_Pagar_Detalhe_Custo)
// and enters it through NovoRegistro / AlteraRegistro / ExcluiRegistro. It
// offers the commitments (with the unified chart of accounts: the ledger
// accounts), cost objects and accounting histories the database user may use
// for the title's company, checks typed codes by the same rules and shows the
// account the row posts to. The checks before the row is stored are the
// editor's Q_Custo_Titulo_Pagar BeforePost, which reads Q_ContaContabil and
// plano_contas_unificado of this form.
#pragma once

#include "core/forms/C_DetailGrid2.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TDBEdit;
class TDBMemo;
class TDBText;
class TGroupBox;
class TLabel;
class TPanel;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Custo : public core::TF_DetailGrid2 {
 public:
  /// Bound to the editor's DS_Custo_Titulo_Pagar and DS_Total_Custo.
  explicit TF_Titulo_Pagar_Detalhe_Custo(TF_Titulo_Pagar_Detalhe& editor);
  ~TF_Titulo_Pagar_Detalhe_Custo() override;
  VCL_CLASS(TF_Titulo_Pagar_Detalhe_Custo, TF_DetailGrid2)

  using TDBEdit = platform::vcl::TDBEdit;
  using TDBText = platform::vcl::TDBText;
  using TLabel = platform::vcl::TLabel;
  using TSpeedButton = platform::vcl::TSpeedButton;

  TDBEdit* DBEdit1;  ///< "Valor": VALOR
  platform::vcl::TGroupBox* GroupBox1;  ///< the destination
  TLabel* Label3;    ///< "Empenho" / "Conta Contábil"
  TDBEdit* DBEdit3;  ///< CODIGO_EMPENHO
  TSpeedButton* b_empenho;
  TDBText* DBText2;  ///< DESCRICAO_EMPENHO
  TLabel* L_Conta_Contabil;  ///< the account the row posts to; hidden with the unified chart
  TDBEdit* DBEdit2;  ///< "Objeto Custo": CODIGO_OBJETO_CUSTO
  TSpeedButton* b_objeto;
  TDBText* DBText1;  ///< DESCRICAO_OBJETO_CUSTO
  platform::vcl::TDBMemo* DBMemo1;  ///< "Observaçâo": OBSERVACAO, 500 characters
  platform::vcl::TPanel* Panelhistorico;
  TDBEdit* DBEdit4;  ///< "Histórico Contábil": CODIGO_HISTORICO
  TSpeedButton* btn_historico;
  TDBText* DBText4;           ///< DESCRICAO_HISTORICO
  TDBText* DBText5;  ///< the editor's VALOR_DISTRIBUIDO
  TLabel* DBText6;   ///< "A Distribuir": the editor's A_DISTRIBUIR, the title's value without stored rows

  platform::db::TQuery* Q_ContaContabil;
  /// Configuration column plano_contas_unificado, read at each show.
  int plano_contas_unificado = 0;

  /// Q_ContaContabil for the commitment and the title's company; the row's cost
  /// object filled, left open or cleared by the account's cost centre.
  void verifica_conta_contabil(double codigo_empenho);

  void FormShow(platform::vcl::TObject* Sender) override;
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action) override;
  /// "Cadastre um empenho válido!" without a commitment, else the base's save.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  void b_empenhoClick(platform::vcl::TObject* Sender);
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void b_objetoClick(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void btn_historicoClick(platform::vcl::TObject* Sender);
  void DBEdit4Exit(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Titulo_Pagar_Detalhe& m_editor;
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;

}  // namespace payables
