// U_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo.h - the editor of one
// cost distribution line of an entry-invoice item.
//
// TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo ("Detalhes da
// Distribuição Financeira", a TF_DetailGrid2) edits the item editor's current
// row of Q_Objeto_Custo_Empenho in place: the value, the commitment (or ledger
// account), the asset, the cost object, fuel and odometer, the maintenance or
// fleet order. The item editor creates the one instance and enters it through
// NovoRegistro / AlteraRegistro / ExcluiRegistro; the checks that decide a
// save are the item editor's Q_Objeto_Custo_Empenho BeforePost, which reads
// the state this form prepares (the chart, Q_ContaContabil, the groups shown).
//
// The commitment is accepted by one of three modes, tried in order:
//   A  direct application: the material group's commitments (or all of them)
//   B  unified chart: an account of the company (or its head office) without children
//   C  commitments tied to a cost object of the session user
// Typed codes reach statements only as bound parameters.
#pragma once

#include "core/forms/C_DetailGrid2.h"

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

class TF_Nota_Entrada_Detalhe_Item_Novo;

class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo : public core::TF_DetailGrid2 {
 public:
  /// Bound to the item editor's DS_Objeto_Custo_Empenho and DS_Total_Custo.
  explicit TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo(TF_Nota_Entrada_Detalhe_Item_Novo& item);
  ~TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo, TF_DetailGrid2)

  using TDBEdit = platform::vcl::TDBEdit;
  using TDBText = platform::vcl::TDBText;
  using TGroupBox = platform::vcl::TGroupBox;
  using TLabel = platform::vcl::TLabel;
  using TSpeedButton = platform::vcl::TSpeedButton;

  platform::vcl::TPanel* PNtopo;
  TDBText *DBText3, *DBText4;  ///< VALOR_DISTRIBUIDO, A_DISTRIBUIR of the totals
  TDBEdit* DBEdit3;            ///< VALOR
  TGroupBox* GroupBox1;        ///< "Destino"
  TLabel *Label2, *Label4, *Label1;  ///< "Conta Contábil", "Bem", "Objeto Custo"
  TDBEdit* DBEdit2;                  ///< CODIGO_EMPENHO
  TSpeedButton* b_empenho;
  TDBText* DBText2;  ///< DESCRICAO_EMPENHO
  TDBEdit* DBEdit4;  ///< CODIGO_BEM
  TSpeedButton* b_equipamento;
  TDBText* DBText5;  ///< DESCRICAO_BEM
  TDBEdit* DBEdit1;  ///< CODIGO_OBJETO_CUSTO
  TSpeedButton* b_objeto_custo;
  TDBText* DBText1;        ///< DESCRICAO_OBJETO_CUSTO
  TGroupBox* gpbFrotas;    ///< "Frotas"
  TDBEdit *edtQuantidadeComb, *edtKMAtual;
  TGroupBox* grpManutencaoIndustrial;  ///< "Manutenção Industrial"
  TDBEdit *DBEditQTOS, *DBEditNROS;
  TSpeedButton* b_pesquisaOrdemServicoFrotas;
  TDBText* DBTextDescOS;
  TGroupBox* gpOrdemServicoFrotas;  ///< "Ordem de Serviço Frotas"
  TDBEdit *DBEdit5, *DBEdit6;
  TSpeedButton* b_OrdemServicoFrotas;
  TDBText* DBText6;

  platform::db::TQuery *Q_INFORMAR_EQUIPAMENTO, *Q_ObjCusto, *Q_ContaContabil;

  /// Configuration column plano_contas_unificado, read at each show.
  int plano_contas_unificado = 0;

  /// Q_ContaContabil on the commitment's account; fills, locks or clears the cost object.
  void verifica_conta_contabil(double CodigoEmpenho);
  /// The item editor's Q_Total_Custo reopened.
  void Atualiza_Valores();

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void b_empenhoClick(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void b_equipamentoClick(platform::vcl::TObject* Sender);
  void DBEdit4Exit(platform::vcl::TObject* Sender);
  void b_objeto_custoClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void b_pesquisaOrdemServicoFrotasClick(platform::vcl::TObject* Sender);
  void DBEditNROSExit(platform::vcl::TObject* Sender);
  void b_OrdemServicoFrotasClick(platform::vcl::TObject* Sender);
  void DBEdit6Exit(platform::vcl::TObject* Sender);

  /// Which of the groups the last show left visible (the line checks read them).
  bool MostraBem() const;
  bool MostraFrotas() const;
  bool MostraManutencao() const;
  /// REFERENCIADA of the invoice (the accounts a line may take).
  int Referenciada() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Nota_Entrada_Detalhe_Item_Novo& m_item;
  /// Mode A, B or C by the item and the chart.
  char modo() const;
  /// The statement of the mode's accepted commitments; with `um` only :CODIGO_EMPENHO.
  std::string sqlEmpenhos(bool um, bool pesquisa) const;
  std::string sqlObjetosCusto(bool um) const;
  void travaDespesa(bool travada);
};

}  // namespace entry_invoice
