// U_Titulo_Pagar_Detalhe.h - the payable record editor TF_Titulo_Pagar_Detalhe
// ("Título Pagar Detalhe").
//
// Edits the payable list's current row (MainTable is F_Titulo_Pagar's
// Q_TituloPagar); it never has a row of its own. States of the title at a
// show, and who enters each:
//   1. insert  - the entry-invoice editor added a due date (ShowModal)
//   2. edit    - a changed due date (the list's B_AlteraClick, AlteraRegistro)
//   3. browse  - an approved or vistado title whose company forbids changes
//                (AtivaOuDesativa false), read-only
// The save (B_GravaClick) stores the title in one transaction together with
// what the show left to it (the invoices unlinked by "Outras Despesas").
// The cost distribution rows are typed in TF_Titulo_Pagar_Detalhe_Custo;
// tabs whose units come later (modalities) and their buttons say so.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "platform/Currency.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TUpdateSQL;
}
namespace platform::print {
class TppDBText;
class TppImage;
class TppLabel;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TDBDateEdit;
class TDBEdit;
class TDBMemo;
class TDBRadioGroup;
class TDBComboBox;
class TDBGrid;
class TDBText;
class TEdit;
class TGroupBox;
class TcxGrid;
class TcxGridDBTableView;
class TLabel;
class TPageControl;
class TTabSheet;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar;

class TF_Titulo_Pagar_Detalhe : public core::TF_DetailGrid2 {
 public:
  /// The owner must be the payable list.
  explicit TF_Titulo_Pagar_Detalhe(platform::vcl::TComponent* owner);
  ~TF_Titulo_Pagar_Detalhe() override;
  VCL_CLASS(TF_Titulo_Pagar_Detalhe, TF_DetailGrid2)

  // public fields of the callers
  bool AtivaOuDesativa = true;
  bool v_nota_entrada_fechado = false;
  bool nao_gravou = false;
  int gerou_parcela = 0;
  bool altera_distribuicao = false;
  int plano_contas_unificado = 0;
  int oldOrigem = -1;
  std::string sql_baixa;
  std::string numero;
  bool AdiantamentoFornecedorDetalhe = false;

  // toolbar and header
  platform::vcl::TSpeedButton* b_parcela;  ///< "G&erar Parcelas"
  platform::vcl::TPanel* Panel1;
  platform::vcl::TDBRadioGroup* RG_Origem;  ///< "Origem": ORIGEM
  platform::vcl::TDBEdit *DBEdit13, *DBEdit20, *DBEdit15, *DBEdit1, *DBEdit2, *DBEdit18, *dbdtDocumento;
  platform::vcl::TSpeedButton *B_Local, *b_Empresa, *B_Especie, *b_Fornecedor, *B_Contrato, *b_Matricula;
  platform::vcl::TLabel *Label32, *Label40, *lblDocumento, *Label6, *Label45;
  // pages
  platform::vcl::TPageControl* PageControl1;
  platform::vcl::TTabSheet *TabSheet1, *TabSheet2, *tbFavorecido, *TabSheet4, *TabSheet3, *TabSheet5, *tabAnexos,
      *TabSheet6, *TabSheet7, *tbs_Conversao, *tabTitulosAdiantamento, *tbHistoricoCancelamentoBaixa;
  // the Document tab
  platform::vcl::TDBDateEdit *DBDateEdit1, *DBDateEdit2, *DBDateEdit3, *DBDateEdit4;
  platform::vcl::TDBEdit *DBEdit4, *DBEdit7, *dbMultaPerc, *DBEdit8, *dbMoraPerc, *DBEdit9, *DBEdit12,
      *dbEdtTaxaBoleto, *AdrockDBCalcEdit4, *DBEdit16, *DBEdit10, *DBEdit11, *DBEdit14;
  platform::vcl::TDBComboBox* DBComboBox1;  ///< "%" or "$": DESC_TIPO_DESCONTO
  platform::vcl::TDBMemo *edmObservacao, *edmObservacaoPagEletronico;
  platform::vcl::TSpeedButton *b_indice, *b_Banco;
  platform::vcl::TDBText *DBText28, *DBText11;
  platform::vcl::TPanel* pnlFechamentoCambio;
  // the payment history footer
  platform::vcl::TLabel *lbMoedaNacional, *lbMoedaEstrangeira, *LbNacional, *LbEstrangeira1, *LbEstrangeira2;
  // grid buttons of later units
  platform::vcl::TSpeedButton *b_adiciona, *b_modifica, *b_exclui, *SpeedButton1, *SpeedButton2, *SpeedButton3,
      *b_imprimir, *b_add_ocorrencia, *b_del_ocorrencia;
  // the payee tab
  platform::vcl::TDBEdit* edtFavorecido;  ///< "Favorecido": CODIGO_FAVORECIDO
  platform::vcl::TSpeedButton* btnFavorecido;
  platform::vcl::TLabel* lblCNPJ;  ///< "CNPJ" or "CPF" by the account's person type
  // the distribution table of the cost tab (the unified chart of accounts)
  platform::vcl::TPanel* Panel12;
  platform::vcl::TEdit* Edit2;  ///< "Tabela": the table's number, not data-bound
  platform::vcl::TLabel* Label44;
  platform::vcl::TSpeedButton *SpeedButton4, *SpeedButton5;

  platform::db::TQuery *Q_Baixa, *Q_ConfigTalvo, *Q_ValorAtualizado, *Q_Cotacao, *Q_Custo_Titulo_Pagar,
      *Q_Total_Custo, *Q_NotaEntrada, *Q_Total, *Q_Conversao, *Q_Titulo_Modalidade;
  platform::db::TDataSource *DSQ_Baixa, *DS_Custo_Titulo_Pagar, *DS_NotaEntrada;

  // the payment modalities: the title's rows (cached, edited by the modality editor) and their totals
  platform::db::TQuery* Q_Total_Modalidade;
  platform::db::TUpdateSQL* Upd_Titulo_Modalidade;
  platform::db::TDataSource *DS_Titulo_Modalidade, *DS_Total_Modalidade;
  platform::vcl::TDBGrid* DBGrid3;   ///< the modality rows, read only
  platform::vcl::TDBText* DBText17;  ///< "Valor Carteira": VALOR_CARTEIRA of the title
  /// Display formats; the free value enables the add button; an open title's VALOR_CARTEIRA
  /// recomputed and the title saved.
  void Q_Titulo_ModalidadeAfterOpen(platform::db::TDataSet& DataSet);
  /// Key, title, mode "01", zeros, the value still free and the supplier's account type.
  void Q_Titulo_ModalidadeAfterInsert(platform::db::TDataSet& DataSet);
  /// The rules per paying bank, the value limit, the boleto value; a failing rule aborts.
  void Q_Titulo_ModalidadeBeforePost(platform::db::TDataSet& DataSet);
  /// With VALIDAR_CNPJ_CPF = 1 the favoured party's CPF or CNPJ must pass its check digits.
  void ValidaDocumentoFavorecido();
  /// Valor at Casas decimals, a half to the even neighbour.
  static double ArredondaCasas(unsigned char Casas, double Valor);
  /// The title saved, a new modality row through the modality editor; the grid reopened.
  void SpeedButton1Click(platform::vcl::TObject* Sender);
  /// The current modality row in the modality editor; the grid reopened.
  void SpeedButton2Click(platform::vcl::TObject* Sender);
  /// The current modality row deleted after the question; the grid reopened.
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  /// Q_Titulo_Modalidade and Q_Total_Modalidade (re)opened for the title.
  void AbreModalidades();

  // the information tabs (read only)
  platform::db::TQuery *Q_Resumo, *Q_TipoBaixa, *Q_TitulosAdiantamento, *Q_ConversaoOrigem, *Q_ConversaoDestino,
      *Q_HistoricoCancelamentoPagFor, *Q_HistoricoCancelamento;
  /// DBGrid1: the payment history, reversals in red.
  platform::vcl::TcxGrid *DBGrid1, *grdNotaEntrada, *grdTipoBaixa, *grdTitulosAdiantamento, *dbg_Origem,
      *dbg_Destino, *grdCancelamentoPagFor, *grdCancelamentoBaixa;
  platform::vcl::TcxGridDBTableView *viewBaixa, *viewNotaEntrada, *viewTipoBaixa, *viewTitulosAdiantamento,
      *viewOrigem, *viewDestino, *viewCancelamentoPagFor, *viewCancelamentoBaixa;
  platform::vcl::TPanel *pMoedaNacional, *pLegenda, *pCotacao, *pMoedaEstrangeira, *p_Total, *pnlConversao;
  platform::vcl::TGroupBox *gbNotaEntrada, *gbTipoBaixa;
  platform::vcl::TSpeedButton *SpeedButton6, *B_AnexosNotaEntrada;  ///< "&Vencimentos", " &Anexos"
  /// The payment history's report; the summary's national (13), first foreign (14) and open (19) lines.
  platform::print::TppReport* RB_Relatorio;
  platform::print::TppImage* ppImage1;
  platform::print::TppLabel *ppLabel13, *ppLabel14, *ppLabel19;
  platform::print::TppDBText *ppDBText14, *ppDBText13, *ppDBText18;

  // occurrences and attachments
  platform::db::TQuery *Q_HistoricoOcorrencia, *Q_TituloPagarAnexos;
  platform::db::TUpdateSQL *Upd_HistoricoOcorrencia, *UPD_TituloPagarAnexos;
  platform::db::TDataSource *DS_HistoricoOcorrencia, *DS_TituloPagarAnexos;
  platform::vcl::TDBGrid* DBGrid4;  ///< the occurrence history, read only
  platform::vcl::TcxGrid* cxGridAnexos;
  platform::vcl::TcxGridDBTableView* cxGridAnexosDBTV;
  platform::vcl::TSpeedButton *B_AdicionaAnexos, *B_ModificaAnexos, *B_ExcluiAnexos;

  /// The title saved, a new occurrence through its sub-form, the title read again.
  void b_add_ocorrenciaClick(platform::vcl::TObject* Sender);
  /// The rights, the logistics link, the order of title-updating occurrences; the title read again.
  void b_del_ocorrenciaClick(platform::vcl::TObject* Sender);
  /// A click on the "Descrição" of a row with an observation shows the whole observation.
  void DBGrid4CellClick(int coluna);
  void Q_HistoricoOcorrenciaAfterInsert(platform::db::TDataSet& DataSet);
  void Q_HistoricoOcorrenciaBeforePost(platform::db::TDataSet& DataSet);
  void Q_HistoricoOcorrenciaAfterPost(platform::db::TDataSet& DataSet);
  void Q_HistoricoOcorrenciaBeforeDelete(platform::db::TDataSet& DataSet);
  void B_AdicionaAnexosClick(platform::vcl::TObject* Sender);
  void B_ModificaAnexosClick(platform::vcl::TObject* Sender);
  void B_ExcluiAnexosClick(platform::vcl::TObject* Sender);
  /// The change command (also the invoice and "Tipo Baixa" grids' double click).
  void cxGridAnexosDBTVDblClick(platform::vcl::TObject* Sender);
  /// The current attachment copied to the private temporary folder and opened.
  void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(platform::vcl::TObject* Sender);
  void tabAnexosShow(platform::vcl::TObject* Sender);
  void Q_TituloPagarAnexosAfterInsert(platform::db::TDataSet& DataSet);
  void Q_TituloPagarAnexosBeforePost(platform::db::TDataSet& DataSet);
  /// The sub-form's commit step: the content of the file chosen, read by the before post.
  void gravaConteudoAnexo(bool exclusao);
  void Q_TituloPagarAnexosAfterOpen(platform::db::TDataSet& DataSet);

  /// The payment-history panels: quotation and foreign ones only for a foreign currency.
  void MostraPaineisMoeda(bool Estrangeira);
  /// The payment history's report ("Não há Dados para Imprimir! " without payments).
  void b_imprimirClick(platform::vcl::TObject* Sender);
  /// The due dates of the current invoice of the invoice grid.
  void SpeedButton6Click(platform::vcl::TObject* Sender);
  /// The attachments of the current invoice and of its titles.
  void B_AnexosNotaEntradaClick(platform::vcl::TObject* Sender);

  // the cost distribution tab (U_Titulo_Pagar_Detalhe_Distribuicao.cpp)
  platform::db::TUpdateSQL* Upd_Custo_Titulo_Pagar = nullptr;
  platform::db::TDataSource* DS_Total_Custo = nullptr;
  platform::vcl::TDBGrid* DBGrid2 = nullptr;  ///< the rows: "Valor", "Objeto Custo", "Empenho" / "Conta Contábil"
  platform::vcl::TLabel* DBText12 = nullptr;  ///< "A Distribuir", the title's value without stored rows
  /// The user's right to add (0), change (1) or delete (2) cost rows; false after its box.
  bool VerificaPermissaoDistribuicao(int operacao);
  void b_adicionaClick(platform::vcl::TObject* Sender);
  void b_modificaClick(platform::vcl::TObject* Sender);
  /// The row deleted by the row editor, then what is left to distribute reported.
  void b_excluiClick(platform::vcl::TObject* Sender);
  void Q_Custo_Titulo_PagarAfterOpen(platform::db::TDataSet& DataSet);
  /// Its key from the sequence, the title's, the value left to distribute proposed.
  void Q_Custo_Titulo_PagarAfterInsert(platform::db::TDataSet& DataSet);
  /// The row checks in order; a refusal shows its box and aborts the post.
  void Q_Custo_Titulo_PagarBeforePost(platform::db::TDataSet& DataSet);
  void Q_Custo_Titulo_PagarAfterPost(platform::db::TDataSet& DataSet);
  /// Rows of an invoice title under the cost system are the invoice's: never deleted here.
  void Q_Custo_Titulo_PagarBeforeDelete(platform::db::TDataSet& DataSet);
  void Q_Custo_Titulo_PagarAfterScroll(platform::db::TDataSet& DataSet);
  void Q_Total_CustoAfterOpen(platform::db::TDataSet& DataSet);

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action) override;
  void FormDestroy(platform::vcl::TObject* Sender);
  void AtivaDesativaControle();
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// "Numero do Titulo Precisa Ser Preenchido !" and the species check, then the base save and close.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The title, the invoices an origin change unlinked, in one transaction.
  void Grava() override;
  /// Post, apply, commit the cache, back in edit; on failure back in edit and the error again.
  void Gravar(platform::db::TQuery& Tabela);
  /// The title's cost rows from its invoice when its value changed; all or nothing.
  void GeraCustoTituloPagar();
  void b_parcelaClick(platform::vcl::TObject* Sender);
  void RG_OrigemClick(platform::vcl::TObject* Sender);
  void RG_OrigemChange(platform::vcl::TObject* Sender);
  void PageControl1Change(platform::vcl::TObject* Sender);
  /// Reopens the updated value; in edit or insert VALOR_ATUALIZADO and VALOR_LIQUIDO.
  void Calcula_Valor_Liquido();
  /// The net amount payable today (ValorTitulo.h) from the title row.
  platform::Currency ValorLiquidoHoje();
  /// Gross payments not tied to a modality, reversals subtracted.
  double TotalBaixasSemModalidade();
  void DefineLocalCobranca();
  void ExibeFechamentoCambio();
  void HabilitaDataEmissao();
  void desabilita_origem_avulso();
  void habilita_origem_previsao();
  /// A species that requires a distribution: the stored cost rows must add up to the value, to the cent;
  /// otherwise the error box, the title in edit and the calling action aborted.
  void Verifica_Rateio();
  /// Q_Baixa rebuilt from sql_baixa and opened for the title.
  void AbreBaixas();
  /// The footer captions of the payment history ("Moeda Nacional (R$) " ...).
  void CompoeRodape();
  /// Q_Total reopened for the title.
  void ReabreTotal();
  /// The origin rules after a post or an edit (Origem "O" disables the whole group).
  void AplicaOrigens(const std::string& origem);
  /// Whether origin item `i` may be chosen now.
  bool OrigemHabilitada(int i) const;
  void SetOrigemHabilitada(int i, bool on);

  // exits of the header and Document tab
  void DBEdit13Exit(platform::vcl::TObject* Sender);
  void DBEdit20Exit(platform::vcl::TObject* Sender);
  void DBEdit15Exit(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void DBEdit4Exit(platform::vcl::TObject* Sender);
  void DBEdit10Exit(platform::vcl::TObject* Sender);
  // lookups of the header and Document tab (F3 in their edits)
  void B_LocalClick(platform::vcl::TObject* Sender);
  void b_EmpresaClick(platform::vcl::TObject* Sender);
  void B_EspecieClick(platform::vcl::TObject* Sender);
  void b_FornecedorClick(platform::vcl::TObject* Sender);
  void b_BancoClick(platform::vcl::TObject* Sender);
  void b_indiceClick(platform::vcl::TObject* Sender);
  /// "Empresa não permitida!" after focusing `c` when the database user may not use the company.
  void ValidaEmpresaPermitida(double empresa, platform::vcl::TWinControl* c);
  void DBEdit7Exit(platform::vcl::TObject* Sender);
  void DBDateEdit3Exit(platform::vcl::TObject* Sender);
  void dbMultaPercExit(platform::vcl::TObject* Sender);
  void dbMoraPercExit(platform::vcl::TObject* Sender);
  /// The payee among the accounts of the title's supplier: its name, document and account shown;
  /// "Favorecido inválido, ou não ativo no Sistema!" and the payee fields cleared otherwise.
  void edtFavorecidoExit(platform::vcl::TObject* Sender);
  /// The favoured suppliers of the title supplier's accounts ("Informe o Fornecedor!" without a supplier).
  void btnFavorecidoClick(platform::vcl::TObject* Sender);
  /// The payable contracts of the title's supplier or of none.
  void B_ContratoClick(platform::vcl::TObject* Sender);
  /// Origin "T": the contract must be of a payable kind and of the title's supplier (or of none).
  void DBEdit18Exit(platform::vcl::TObject* Sender);
  /// The enrolments in courses of the title's company; the chosen one stored as text in DOCUMENTO.
  void b_MatriculaClick(platform::vcl::TObject* Sender);
  /// Origin "T" without an exchange contract: on to the contract.
  void RG_OrigemExit(platform::vcl::TObject* Sender);
  void SpeedButton4Click(platform::vcl::TObject* Sender);
  void Edit2Exit(platform::vcl::TObject* Sender);
  /// The title saved, then the table's rows added to its cost distribution, all or none of them.
  void SpeedButton5Click(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Titulo_Pagar& m_lista;
  void monta();
  /// A lookup's choice (nothing when cancelled) written into the title's column, then the edit's exit.
  template <class Escolha>
  void escolheNoTitulo(const Escolha& escolha, const char* coluna, platform::vcl::TWinControl* edit,
                       void (TF_Titulo_Pagar_Detalhe::*saida)(platform::vcl::TObject*));
  void liberaSubForms();
  void montaInformacoes();
  void montaRelatorio();
  void montaOcorrencias();
  void montaModalidades();
  /// The modality editor's value limit, boleto, bank and document rules (the before post).
  void regrasModalidade(platform::db::TDataSet& m);
  void montaAnexos();
  void montaDistribuicao();
  void reabreTotalCusto();
  void abreOcorrenciasEAnexos();
  /// The stored title copied into the list's row, nothing written; the cost grid reopened.
  void RecarregaTitulo();
  /// Pending header changes stored before an occurrence or attachment command.
  void gravaAntes(bool tambemInsercao);
  /// The title stored (Gravar in return mode, else Grava) and back in edit.
  void gravaTitulo();
  void abreAnexo(bool novo);
  /// The read-only datasets of the show: summary, invoices, advances, conversion, cancellations.
  void abreInformacoes();
  void regeneraCusto();
  void reabreCusto();
};

}  // namespace payables
