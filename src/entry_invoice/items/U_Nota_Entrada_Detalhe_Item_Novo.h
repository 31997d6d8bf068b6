// U_Nota_Entrada_Detalhe_Item_Novo.h - the item editor of an entry invoice.
//
// TF_Nota_Entrada_Detalhe_Item_Novo ("Detalhes Item Entrada", a
// TF_DetailGrid2) edits one row of the record editor's item dataset in a
// modal window: the material, warehouse, quantities and values of the line,
// a tax page control (one tab per tax) and a lower page control (cost
// distribution, lots, fixed assets, import data). It computes the line's
// merchandise value, total and the unit cost at which the material enters
// stock, following the chain of complementary invoices.
//
// States of the editor (FormShow tells them by the item's state):
//   1. closed
//   2. open on a new item       MainTable in insert state
//   3. open on a stored item    MainTable in edit state (browse for a closed invoice)
// Novo is true only inside B_NovoClick; a page change while inserting
// saves first (2 -> 3); FormClose asks about pending changes and keeps the
// window open on Cancel, on a failed check or a failed save.
//
// The record editor that opens the editor is reached through Nota (what the
// editor reads and drives of it); the record editor fills it before every
// show. The tax tabs, lots, assets, retention, import and distribution
// handlers belong to their own areas: their tabs are laid out here and
// their entry points (TabSheet2Show, DBEdit1Exit, ...) do nothing yet.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Variant;
}
namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TStoredProc;
}  // namespace platform::db
namespace platform::vcl {
class TCheckBox;
class TComboBox;
class TDBCheckBox;
class TDBRadioGroup;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TTabSheet;
class TcxGrid;
class TcxGridDBTableView;
class TButton;
}  // namespace platform::vcl

namespace entry_invoice {

class TItensNotaEntrada;
class TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo;
class TF_NotaEntradaDetalheItemAdicao_Novo;

/// What the item editor reads and drives of the record editor that opens it.
struct TNotaDoItem {
  platform::db::TDataSet* Cabecalho = nullptr;  ///< the invoice header row (Q_Nota_Entrada)
  TItensNotaEntrada* Itens = nullptr;           ///< the item record the editor edits a row of
  int Estoque = 1;
  /// The category asks for a purchase order, or it is an expense contract's: the save then asks for a
  /// stock quantity even when the invoice moves no stock.
  int obriga_ordem_compra = 0, contrato_despesa = 0;
  int solicita_boletim_ocorrencia = 0;
  int vInformarQtdeAuxMovEstoque = 0;
  int vRealizaApontamentoRetornoNotaRemessa = 0;
  double FsolicitarBoletimOcorrencia = 0;
  /// Return occurrence reports and delivered purchase orders of the invoice; nullptr reads as empty.
  platform::db::TDataSet* Q_BO = nullptr;
  platform::db::TDataSet* Q_Ordem_Compra_Entregue = nullptr;
  /// Q_ItemPedidoBO reopened for the invoice: whether it has a row; empty reads as a row.
  std::function<bool()> ItemPedidoBOComLinhas;
  /// The header discount edit (DESCONTOS); nullptr when absent.
  platform::vcl::TWinControl* EditDescontos = nullptr;
  /// The record editor's Q_Total_Custo reopened for the invoice; may be empty.
  std::function<void()> ReabreTotalCusto;
  /// Run first at every show: the record editor refreshes the switches above; may be empty.
  std::function<void(TNotaDoItem&)> Atualiza;
};

/// The material search's row colour: white for the focused grid's selected
/// row, red for a blocked material ("Situação" "Bloqueado"), else the default text.
platform::vcl::TColor CorGridPesquisa(bool selecionada, bool gradeFocada, const std::string& situacao);

class TF_Nota_Entrada_Detalhe_Item_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Item_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_Detalhe_Item_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Item_Novo, TF_DetailGrid2)

  using TDBEdit = platform::vcl::TDBEdit;
  using TDBText = platform::vcl::TDBText;
  using TDBCheckBox = platform::vcl::TDBCheckBox;
  using TPanel = platform::vcl::TPanel;
  using TSpeedButton = platform::vcl::TSpeedButton;
  using TTabSheet = platform::vcl::TTabSheet;
  using TLabel = platform::vcl::TLabel;

  TNotaDoItem Nota;
  /// The item record whose rows the editor edits: its controls bound to the item's
  /// data source, and the new row's step that opens the material and warehouse.
  void LigaItens(TItensNotaEntrada& itens);

  // ---- upper panel ---------------------------------------------------------------
  TPanel *Panel1, *pnlCodigo, *pnlCodigoProduto, *pnlNotaSaida, *pnlFabricante, *pnlAplicacaoDireta;
  TDBEdit* DBEdit1;  ///< CODIGO_MATERIAL
  TSpeedButton* b_fornecedor;
  TDBText* DBText1;  ///< NOME_MATERIAL
  TDBEdit* edtNotaRemessa;  ///< NOTA_REMESSA
  TSpeedButton* btnNotaRemessa;
  platform::vcl::TEdit* Edit1;  ///< the supplier's product code (not bound)
  TDBCheckBox* cbTipoAplicacao;  ///< "Aplicação Direta"
  platform::vcl::TDBMemo* DBMemo1;  ///< DETALHES
  // values
  TPanel* pnlValores;
  TDBEdit* DBEdit11;  ///< CODIGO_ALMOXARIFADO
  TSpeedButton* b_almoxarifado;
  TDBText* DBText3;  ///< NOME_ALMOXARIFADO
  TLabel* Label23;
  TDBEdit *DBEdit19, *DBEdit13;  ///< QUANTIDADE_CAIXA, QUANTIDADE_CONVERSAO
  platform::vcl::TDBLookupComboBox* DBLookupComboBox1;  ///< CODIGO_UNIDADE_MEDIDA over Q_Unidade
  TDBEdit* DBTxtQdtEstoque;  ///< QUANTIDADE_UND: a label unless typed
  TDBText* DBTxtDescUnidadeEntrada;
  TDBEdit *DBEdit3, *DBEdit17, *DBEdit12, *DBEdit14, *DBEdit15, *DBEdit46;
  TDBEdit *DBEditDespesas, *DBEditDescontoNota;  ///< DESPESAS_ACESSORIAS, DESCONTO_NOTA (read-only)
  platform::vcl::TGroupBox* GroupBox2;  ///< "Estoque"
  TLabel* Label10;
  TDBEdit* DBEdit10;  ///< VALOR_UNITARIO, always disabled
  TDBCheckBox *cbIpi, *cbIcms, *cbPis, *cbCofins, *CBICMSST, *cbxDifAliquota;
  platform::vcl::TGroupBox* GroupBox1;  ///< "Tributação"
  TDBEdit *DBEdit18, *DBEditNCM;  ///< CFOP, NCM
  TSpeedButton* b_cfop;
  TDBText* DBTextCFOP;
  TDBCheckBox* cbNaoConsideraDesconto;
  TSpeedButton* btnVisualizaRegrasImpostos;
  platform::vcl::TPageControl* PageControl4;
  TTabSheet *TabSheet10, *TSICMSST, *TabSheet12, *TabSheet13, *TabSheet14, *TabIVA, *tbDifal, *tbPrevidencia;
  /// First fields of the tax tabs (their areas fill the tabs).
  TDBEdit *DBEditSitICMS, *DBEditAliqST, *DBEditSitIPI, *DBEditSitPIS, *DBEditBaseISS;
  /// Override boxes of the tax values.
  TDBCheckBox *chkLiberadaBaseICMS, *chkLiberadoICMS, *chkLiberadoIPI, *chkLiberadoPIS, *chkLiberadoCOFINS,
      *chkLiberadoISS, *chkLiberadaValorDesoneracao, *chkLiberaBaseDifal, *chkPossuiContribuicao;
  TLabel *lblPrevProcessoPrincipal, *lblPrevProcessoAdicional;
  platform::vcl::TDBLookupComboBox* DBLCBFormatoICMSST;  ///< FORMATO_ICMS_ST_RETIDO over Q_FormatoICMSSTRetido

  // ---- lower pages -------------------------------------------------------------------
  platform::vcl::TPageControl* PageControl1;
  TTabSheet *TabSheet2, *TabLoteValidade, *TabSheet1, *TS_Importacao;
  platform::vcl::TPageControl* PageControl2;  ///< the asset pages
  TTabSheet *TabSheet7, *TabSheet11, *TabObjetoCusto;
  TSpeedButton *btnDespesa, *b_exc_obj_custo_empenho, *b_add_lote, *b_mod_lote, *b_exc_lote;
  platform::vcl::TMenuItem *AdicionaLocalizacao, *ExcluiLocalizacao;

  // ---- datasets ------------------------------------------------------------------------
  platform::db::TQuery *Q_Categoria, *Q_Unidade, *F_UNIDADE_COMPRA, *Q_ValidaNotaAlmoxarifado,
      *Q_FormatoICMSSTRetido, *Q_Objeto_Custo_Empenho, *Q_Total_Custo, *Q_Viagem_Despesa, *Q_NF_Complementar,
      *Q_NF_Item, *Q_NF_Origem, *Q_LoteValidade, *Q_TotalLote;
  platform::db::TDataSource *DS_Unidade, *DS_Objeto_Custo_Empenho;

  // ---- own fields ----------------------------------------------------------------------
  double valor_total_Old = 0, valor_total_New = 0, valor_frete_Old = 0, valor_frete_New = 0,
         quantidade_Old = 0, quantidade_new = 0, valor_unitario_Old = 0, valor_unitario_new = 0,
         valor_ipi_Old = 0, valor_ipi_New = 0, desconto_Old = 0, desconto_New = 0, qtde_caixas_Old = 0,
         qtde_caixas_New = 0, valorDescontoOld = 0, valorDescontoNew = 0, qtd_compra_old = 0,
         qtd_compra_new = 0, qtd_estoque_old = 0, qtd_estoque_new = 0, Qtde_Conv = 0, Qtde_Old = 0;
  std::string UNIDADE_MEDIDA_OLD;
  double Custo_medio_unit_old = 0, Custo_medio_unit_new = 0, ValorUnitarioAntigo = 0, ValorAntigo = 0;
  double old_total_item = 0, new_total_item = 0;
  double base_Old = 0, base_New = 0, aliq_Old = 0, aliq_New = 0, aliq_red_Old = 0, aliq_red_New = 0,
         aliq_Desoneracao_Old = 0, aliq_Desoneracao_New = 0, aliq_estado_origem_old = 0,
         aliq_estado_origem_new = 0, aliq_icms_interno_old = 0, aliq_icms_interno_new = 0,
         valorBaseCiapOld = 0, valorBaseCiapNew = 0;
  std::string sit_trib_Old, sit_trib_New, sitTribIPIOld, sitTribIPINew, sit_trib_pis_cofins_old,
      sit_trib_pis_cofins_new, Cfop_Old, CFOP_new, codBemOld, codBemNew;
  int V_CodigoTipoTributacao = -1;
  bool executaVerificaSituacao = false, vCalculaQtdeEstoque = true, vHabilitaCheck = false,
       validaBaseCiap = false, ClickAdiciona = false, Novo = false;
  int plano_contas_unificado = 0, controle_patrimonial = 0;
  std::string vOperacaoControlePatrimonial;

  // ---- life, save and close ----------------------------------------------------------------
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action) override;
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void B_SairClick(platform::vcl::TObject* Sender) override;
  void PageControl1Change(platform::vcl::TObject* Sender);
  void PageControl4Change(platform::vcl::TObject* Sender);
  /// Height by the lower tabs shown (742 or 515), then kept on the screen 30 pixels above its bottom.
  void AjustaForm();
  /// The move rule of AjustaForm without the bottom margin.
  void MantemFormNaTela();
  /// With occurrence reports on the invoice, the quantity, price and value edits are locked.
  void verificaBoletimNotaEntrada();

  // ---- values and unit cost ------------------------------------------------------------------
  /// The database's ROUND: halves away from zero.
  double Redonda(int casasDecimais, double VR);
  void Valor_Total_Item(platform::vcl::TObject* Sender);
  void Valor_Unitario_Item(platform::vcl::TObject* Sender);
  void Valor_Total(platform::vcl::TObject* Sender);
  /// The unit cost over the chain of complements; nothing unless MainTable edits or inserts. No dialog.
  void Valor_Unitario(platform::vcl::TObject* Sender);
  /// Sums the items' discounts (leaving out the given item, none when 0), enables the
  /// header discount edit when the sum with desconto_item is 0 and, with "S", writes it.
  void configurarCampoDesconto(double sequencial_item_entrada, double desconto_item,
                               const std::string& gravar_valor);
  void cbNaoConsideraDescontoClick(platform::vcl::TObject* Sender);
  void DBEdit13Enter(platform::vcl::TObject* Sender);
  void DBEdit13Exit(platform::vcl::TObject* Sender);

  // ---- material, warehouse, direct application, remittance note -----------------------------
  void b_fornecedorClick(platform::vcl::TObject* Sender);
  void Edit1Exit(platform::vcl::TObject* Sender);
  void DBLookupComboBox1KeyUp(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                              platform::vcl::TShiftState Shift);
  void b_almoxarifadoClick(platform::vcl::TObject* Sender);
  void DBEdit11Exit(platform::vcl::TObject* Sender);
  void DBEdit11KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// True without material, or when the item's warehouse agrees with the product reception
  /// of a row of its material; else the divergence message and a silent abort.
  bool ValidaNotaAlmoxarifado();
  void cbTipoAplicacaoClick(platform::vcl::TObject* Sender);
  void VerificaAplicacaoDireta();
  bool ExisteOrdemCompraEntregueMaterial(double CodigoMaterial, double SequencialNota);
  bool MaterialFamiliaCombustivel();
  void PosicionaPaineisCodigo();
  void btnNotaRemessaClick(platform::vcl::TObject* Sender);
  void edtNotaRemessaExit(platform::vcl::TObject* Sender);
  void edtNotaRemessaKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                             platform::vcl::TShiftState Shift);

  // ---- entry points of the tax, distribution, lot, asset and import areas ---------------------
  // ---- CST-driven tax state (U_Nota_Entrada_Detalhe_Item_Novo_Situacao.cpp) -------------------
  /// Tax edits the state governs, by column: ICMS, REDUCAO_ICMS, BASE_CALCULO_ICMS, VALOR_ICMS_NFE,
  /// VALOR_ICMS_DESTACADO_NFE, ALIQUOTA_DESONERACAO, VALOR_DESONERACAO, ICMS_DIFERIDO.
  TDBEdit *DBEdit4, *DBEdit16, *DBEdit43, *DBEdit44, *Edt_ValorIcmsDestacadoNfe, *Edt_AliquotaDesoneracao,
      *Edt_ValorDesoneracao, *edtIcmsDiferido;
  /// DIFERENCIAL_ALIQUOTA, ALIQUOTA_ICMS_INTERNO, ALIQUOTA_ESTADO_ORIGEM, BASE_DIFERENCIAL_ALIQUOTA;
  /// the differential base's override box is chkLiberaBaseDifal.
  TDBEdit *DBEdit45, *DBEdit37, *Edt_AliquotaEstadoOrigem, *DBEditBASEDIFERENCIAL;
  /// "Aproveitamento de Crédito" (base, rate DBEditAliqST, rate reduction, value of ICMS ST) and
  /// "Sem Aproveitamento de Crédito" (the retained ST's base, rate, rate reduction, value).
  platform::vcl::TGroupBox *GBAproveitamentoCreditoICMSST, *GBSemAproveitamentoCreditoICMSST;
  TDBEdit *DBEditBaseST, *DBEditRedST, *DBEditValorST;
  TDBEdit *DBEditBaseSTRetido, *DBEditAliqSTRetido, *DBEditRedSTRetido, *DBEditValorSTRetido;
  /// IPI, VALOR_IPI_NFE; PIS and COFINS rates and values; ISS rate and value (base DBEditBaseISS).
  TDBEdit *DBEdit5, *DBEdit48, *DBEdit53, *DBEdit56, *DBEdit54, *DBEdit57, *DBEdit59, *DBEdit60;
  bool vImpostoEntradaAutomatico = false;
  double V_Valor_ICMS = 0, V_Valor_Desonerado = 0;
  /// Field state and dependent bases and values of the item from its three situations.
  /// Raises platform::Exception, before the ICMS step writes, when the invoice's products
  /// and services add up to 0 while it carries a discount or expenses to share.
  void verifica_situacao(const std::string& situacao_icms, const std::string& situacao_ipi,
                         const std::string& situacao_pis_cofins, bool pergunta, bool atualiza_base,
                         bool atualiza_valor_imposto, bool atualiza_base_ipi, bool atualiza_valor_ipi,
                         bool atualiza_base_pis_cofins, bool atualiza_base_iss, bool atualiza_valor_pis,
                         bool atualiza_valor_cofins, bool atualiza_valor_iss, bool atualiza_valor_desoneracao);
  /// True when the invoice's category is neither an import nor a complement invoice.
  bool BuscaBaseICMS();
  void HabilitaICMSDestacadoNfe(int TipoTributacao);
  void cbIcmsClick(platform::vcl::TObject* Sender);
  void cbIpiClick(platform::vcl::TObject* Sender);
  void cbPisClick(platform::vcl::TObject* Sender);
  void cbCofinsClick(platform::vcl::TObject* Sender);
  void CBICMSSTClick(platform::vcl::TObject* Sender);
  /// The override boxes' shared handler (the seven value and base boxes).
  void chkLiberadoICMSClick(platform::vcl::TObject* Sender);
  /// The item's rate differential (DIFAL area); does nothing until it lands.
  std::function<void()> RecalculaDifal;
  /// Re-evaluates the automatic-tax mode (material entry area); does nothing until it lands.
  std::function<void()> HabilitaDesabilitaImpostoEntradaAutomatico;
  /// The distribution tab's show; does nothing until its area lands.
  std::function<void()> TabSheet2Show;
  /// The material code's exit (material entry); does nothing until its area lands.
  std::function<void()> DBEdit1Exit;
  /// The close check of the CIAP installments; true until its area lands.
  std::function<bool()> validaSomaParcelaCIAPBem;
  // ---- fixed-asset and CIAP steps the record editor's item save and delete call (the asset area fills them)
  /// A new item's assets; empty (nothing) until the asset area lands.
  std::function<bool()> GerarBem;
  /// A changed item's assets; empty (nothing) until the asset area lands.
  std::function<void()> atualizaDadosBemPatrimonio;
  /// The item's CIAP installments removed; empty: the record editor deletes the rows itself.
  std::function<void(double)> excluirCiapItem;

  // ---- cost distribution tab (U_Nota_Entrada_Detalhe_Item_Novo_Distribuicao.cpp) ------------------
  platform::vcl::TcxGrid* cxGridDistribuicao;
  platform::vcl::TcxGridDBTableView* cxGridDistribuicaoDBTableView1;
  TSpeedButton *b_add_obj_custo_empenho, *b_modify_obj_custo_empenho;
  platform::vcl::TMenuItem* Despesa1;
  TPanel* Panel5;  ///< the distribution table, under the unified chart only
  platform::vcl::TEdit* Edit2;
  TSpeedButton *SpeedButton1, *SpeedButton2;
  TLabel* Label29;
  platform::db::TQuery* Q_VerificaOrdemServicoIndustrial;
  platform::db::TDataSource* DS_Total_Custo;
  /// The line editor, created with the editor and freed with it.
  TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo* F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo =
      nullptr;
  /// Stores and commits the item before an action adds lines: the item dataset's whole post
  /// chain and after-post in one transaction, leaving out only the checks of the dependants being
  /// added (the distribution's sum, the CIAP installments); the item goes back into edit. A
  /// refusal or a database error ends the action with nothing written.
  void GravaItemPrimeiro();
  /// Q_Total_Custo and Q_Objeto_Custo_Empenho reopened for the item.
  void ReabreTotalCusto();
  void ReabreDistribuicao();
  /// Recomputes the item's lines in the database (its block commits); no control calls it.
  void AtualizarDistribuicaoFinanceira();
  void b_add_obj_custo_empenhoClick(platform::vcl::TObject* Sender);
  void b_modify_obj_custo_empenhoClick(platform::vcl::TObject* Sender);
  void b_exc_obj_custo_empenhoClick(platform::vcl::TObject* Sender);
  void btnDespesaClick(platform::vcl::TObject* Sender);
  void SpeedButton1Click(platform::vcl::TObject* Sender);
  void SpeedButton2Click(platform::vcl::TObject* Sender);
  void Edit2Exit(platform::vcl::TObject* Sender);
  void Q_Objeto_Custo_EmpenhoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_Objeto_Custo_EmpenhoBeforePost(platform::db::TDataSet& DataSet);
  void Q_Objeto_Custo_EmpenhoBeforeDelete(platform::db::TDataSet& DataSet);
  // ---- lots, fixed assets and CIAP (U_Nota_Entrada_Detalhe_Item_Novo_Lote.cpp, _Ciap.cpp) ------------
  /// Lots: the grid over Q_LoteValidade, the total panel, the grid's menu (Ins, Ctrl+Del).
  platform::vcl::TDBGrid* DBGrid2;
  TPanel* pnlTotalLote;
  TDBText *DBTextTotalLote, *DBTextUnidadeLote;
  platform::vcl::TMenuItem *Adiciona2, *Exclui2;
  /// Q_LoteValidade's tag: rows can be inserted once it is 1 (the item is stored).
  int TagLoteValidade = 0;
  void b_AdicionaLoteClick(platform::vcl::TObject* Sender);
  void b_ModificaLoteClick(platform::vcl::TObject* Sender);
  void b_ExcluiLoteClick(platform::vcl::TObject* Sender);
  void Q_LoteValidadeAfterOpen(platform::db::TDataSet& DataSet);
  void Q_LoteValidadeBeforeInsert(platform::db::TDataSet& DataSet);
  void Q_LoteValidadeBeforePost(platform::db::TDataSet& DataSet);
  void Q_LoteValidadeAfterPost(platform::db::TDataSet& DataSet);
  void Q_LoteValidadeAfterDelete(platform::db::TDataSet& DataSet);
  /// Leaving grid column `coluna` (0-based) of the lot grid.
  void DBGrid2ColExit(int coluna);
  /// Pairs of a product of the item's material with one in the material's unit and box 1.
  double QuantidadeProdutosMaterial();
  /// Q_LoteValidade and Q_TotalLote reopened for the item.
  void ReabreLotes();
  /// Q_TotalLote reopened: the lots' total in the stock unit, four decimals.
  double TotalLote();
  /// The close's lot rule: false (and the item back in edit) keeps the editor open.
  bool FechaLotes();
  /// CIAP: the panel PnlPatrimonioCiap of the tab "Patrimônio" and the page "CIAP" (TabCiap).
  TPanel* PnlPatrimonioCiap;
  TDBCheckBox* cbGerarCIAP;
  TDBEdit *DBValorCredito, *dbeValorOriginalCiap;
  platform::vcl::TComboBox* cbNumeroParcela;  ///< an empty line, then "1" to "48"
  platform::vcl::TEdit* edtValorParcela;
  TLabel *lblValorCredito, *lblNumeroParcela, *lblValorParcela, *lblValorOriginalCiap;
  platform::vcl::TButton* bGerarParcelas;
  TTabSheet* TabCiap;
  platform::vcl::TcxGrid* cxgCiap;
  platform::vcl::TcxGridDBTableView* cxgCiapDBTableView1;
  platform::db::TQuery* Q_CiapBem;
  void cbGerarCIAPClick(platform::vcl::TObject* Sender);
  void DBValorCreditoEnter(platform::vcl::TObject* Sender);
  void DBValorCreditoExit(platform::vcl::TObject* Sender);
  void cbNumeroParcelaChange(platform::vcl::TObject* Sender);
  void cbNumeroParcelaExit(platform::vcl::TObject* Sender);
  void bGerarParcelasClick(platform::vcl::TObject* Sender);
  void Q_CiapBemBeforeOpen(platform::db::TDataSet& DataSet);
  void Q_CiapBemAfterPost(platform::db::TDataSet& DataSet);
  /// The installments' check (validaSomaParcelaCIAPBem runs it): the invoice's category read now.
  bool ValidaSomaParcelaCIAPBem();
  /// The item stored for the asset and CIAP handlers: refused (error, abort) when a credit above 0
  /// is not below the unit price; then the save-first routine. The flag has no effect.
  void GravaItemSemEventos(bool flag);
  /// The value "Valor Parcela" shows (three decimals), and setting it.
  double ValorParcela() const;
  void ValorParcela(double valor);
  /// Recomputes the depreciation base: the unit cost less the CIAP credit (Base_Depreciacao_Bem runs it).
  std::function<void()> Base_Depreciacao_Bem;
  void BaseDepreciacaoBem();
  /// Assets (tab "Bem"): initial code, description, yearly rate and useful life.
  TDBEdit *DBEdit34, *DBEdit21, *DBEdit31, *DBEdit27;
  /// Entering an empty initial code proposes the register's next; leaving it refuses a code another
  /// item holds in the company and stores a changed code.
  void DBEdit34Enter(platform::vcl::TObject* Sender);
  void DBEdit34Exit(platform::vcl::TObject* Sender);
  /// The rate's exit: the useful life is 100 / rate, 0 for a rate of 0.
  void DBEdit31Exit(platform::vcl::TObject* Sender);
  // ---- asset identification, depreciation, aggregate and complement (_Patrimonio.cpp) ----------
  /// Page "Bem": the existing asset's code (operation R), "Acumulada" (Label43, DBEdit32) and the
  /// category, brand and model panel.
  TDBEdit *DBEdit29, *DBEdit22, *DBEdit25, *DBEdit24;
  TSpeedButton *SpeedButton8, *SpeedButton3, *B_Marca, *SpeedButton4;
  TDBText *DBTextCategoria, *DBText10, *DBText9;
  TPanel* PnlPatrimonioGeral;
  /// Page "Depreciação": the base (DBText19, DBEdit30), the rate DBEdit31 and the life DBEdit27.
  TTabSheet* TabDepreciacao;
  TPanel* PnlPatrimonioDepreciacao;
  TDBText* DBText19;
  TDBEdit *DBEdit30, *DBEdit32;
  TLabel* Label43;
  /// Page "Agregado" (TabSheet7): the asset the item is aggregated to. Page "Complemento": DBMemo2.
  TDBEdit* DBEdit35;
  TSpeedButton* SpeedButton9;
  TDBText* DBText12;
  TTabSheet* TabComplemento;
  platform::vcl::TDBMemo* DBMemo2;
  /// One asset by its code, with its category, brand, model, cost object and location.
  platform::db::TQuery* Q_Bem;
  /// Q_Bem reopened for the code; false when the register does not hold it.
  bool AbreBem(const std::string& Codigo);
  /// Entering the tab with a new item and no asset data yet stores the item at once.
  void TabSheet1Enter(platform::vcl::TObject* Sender);
  /// Operation R: the asset in service chosen or typed is copied into the item.
  void SpeedButton8Click(platform::vcl::TObject* Sender);
  void DBEdit29Exit(platform::vcl::TObject* Sender);
  /// The category: its description and depreciation flag; a rate of its own fixes rate and life.
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  void DBEdit22Exit(platform::vcl::TObject* Sender);
  void B_MarcaClick(platform::vcl::TObject* Sender);
  void DBEdit25Exit(platform::vcl::TObject* Sender);
  /// The models of the item's brand.
  void SpeedButton4Click(platform::vcl::TObject* Sender);
  void DBEdit24Exit(platform::vcl::TObject* Sender);
  void SpeedButton9Click(platform::vcl::TObject* Sender);
  void DBEdit35Exit(platform::vcl::TObject* Sender);
  /// The page "Depreciação" shown when the category computes depreciation; a category rate other
  /// than 0 closes the rate and life edits (menu colour), 0 opens them.
  void MostraDepreciacao(bool Calcula, double Taxa);
  /// ID_BEM of the company's asset with that code; 0 when none.
  double BuscaIdBem(double CodigoBem, double Empresa);
  /// The register's next code: its highest plus one, 1 when empty.
  std::string ProximoCodigoBem();
  /// GerarBem and atualizaDadosBemPatrimonio (run in the item save's transaction).
  bool GeraBensItem();
  void AtualizaBensItem();
  /// The close's hand-out of the item's assets to its locations; false keeps the editor open.
  bool FechaPatrimonio();
  /// Locations by cost object (page "Objeto Custo"): the grid over Q_Localizacao_Bem, each post and
  /// delete written at once; "Adiciona" and "Exclui" save the item first.
  platform::db::TQuery* Q_Localizacao_Bem;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* cxGrid1DBTableView1;
  TSpeedButton *b_AdicionaHistorico, *b_ExcluiHistorico;
  void b_AdicionaHistoricoClick(platform::vcl::TObject* Sender);
  void b_ExcluiHistoricoClick(platform::vcl::TObject* Sender);
  void Q_Localizacao_BemAfterInsert(platform::db::TDataSet& DataSet);
  void Q_Localizacao_BemAfterPost(platform::db::TDataSet& DataSet);
  void Q_Localizacao_BemAfterDelete(platform::db::TDataSet& DataSet);
  /// The footer's text: stores the sum of the quantities in qtde_objeto and, when the sum changed
  /// and exceeds the purchase quantity, says so once (the rows stay as entered).
  std::string cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
  /// The last sum the footer showed; empty until it has been drawn over rows.
  std::optional<double> qtde_objeto;
  void montaLocalizacao();
  /// Q_Localizacao_Bem reopened for the item, its footer drawn afresh.
  void ReabreLocalizacao();
  // asset locations (general) and the series and plates of the asset units
  // (U_Nota_Entrada_Detalhe_Item_Novo_Localizacao.cpp, _SeriePlaca.cpp)
  /// Page "Localização" (TabLocalizacao) of PageControl2 holds pcLocalizacao: "Objeto Custo"
  /// (TabObjetoCusto, the grid) and "Geral" (TabLocalizacaoGeral): the general cost object panel
  /// (operation R only), the location, the person responsible and the remarks.
  TTabSheet *TabLocalizacao, *TabLocalizacaoGeral;
  platform::vcl::TPageControl* pcLocalizacao;
  TPanel* PnlLocalizacaoObjetoGeral;
  TDBEdit *DBEdit23, *DBEdit28, *DBEdit33;  ///< CODIGO_OBJETO_CUSTO_BEM, ID_LOCAL_BEM, RESPONSAVEL_BEM
  TDBText *DBText8, *DBText11;  ///< DESC_OBJETO_CUSTO, DESC_LOCAL
  TSpeedButton *SpeedButton7, *SpeedButton5, *SpeedButton6;
  platform::vcl::TDBMemo* DBMemo3;  ///< OBSERVACAO_LOCAL_BEM
  /// The active cost objects' lookup into CODIGO_OBJETO_CUSTO_BEM, then the exit.
  void SpeedButton7Click(platform::vcl::TObject* Sender);
  /// A code: DESC_OBJETO_CUSTO of the active cost object (Null for an inactive or missing one).
  void DBEdit23Exit(platform::vcl::TObject* Sender);
  /// The locations' lookup into ID_LOCAL_BEM, then the exit: while DBEdit23 is enabled those of the
  /// general cost object, else those of the item's location rows; always those without one.
  void SpeedButton5Click(platform::vcl::TObject* Sender);
  void DBEdit28Exit(platform::vcl::TObject* Sender);
  /// The employees' lookup: RESPONSAVEL_BEM takes the name.
  void SpeedButton6Click(platform::vcl::TObject* Sender);
  /// F3 presses the edit's lookup button when it is enabled.
  void DBEdit23KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  void DBEdit28KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  void DBEdit33KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// The grid's "Objeto Custo" column: its button (or F3 in the grid) writes the chosen active cost
  /// object and its description into the row; a typed code takes the active one's description.
  void cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesButtonClick(platform::vcl::TObject* Sender, int AButtonIndex);
  void cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesValidate(platform::vcl::TObject* Sender,
                                                               platform::Variant& DisplayValue,
                                                               std::string& ErrorText, bool& Error);
  /// Page "Série e Placa (Registro)": one row per asset unit (Q_SeriePlaca), series and plate
  /// editable unless the invoice is closed ("F"), each post written at once; no inserts or deletes.
  TTabSheet* TabSeriePlaca;
  platform::vcl::TDBGrid* dbgSeriePlaca;
  platform::db::TQuery* Q_SeriePlaca;
  /// PageControl2's change: the CIAP page's rule, and the series page reopened (an empty one of an
  /// item being edited stores the item first).
  void pcPatrimonioChange(platform::vcl::TObject* Sender);
  void Q_SeriePlacaBeforeInsert(platform::db::TDataSet& DataSet);
  void Q_SeriePlacaBeforeDelete(platform::db::TDataSet& DataSet);
  void Q_SeriePlacaBeforePost(platform::db::TDataSet& DataSet);
  /// Applied and committed at once; a failed write is rolled back and shown, the row back in edit.
  void Q_SeriePlacaAfterPost(platform::db::TDataSet& DataSet);
  /// Q_SeriePlaca reopened for the item (a row being edited is posted first).
  void ReabreSeriePlaca();
  // ---- IPI, PIS/COFINS, ISS and IVA tabs, DIFAL, automatic rules and material entry --------------
  // (U_Nota_Entrada_Detalhe_Item_Novo_Impostos.cpp, _Difal.cpp, _RegraAutomatica.cpp). The hooks
  // RecalculaDifal, HabilitaDesabilitaImpostoEntradaAutomatico and DBEdit1Exit above run these.
  /// IPI: DBEditSitIPI is the situation edit (with SpeedButton11, DBText13), DBEdit47 the base.
  /// PIS/COFINS: DBEditSitPIS the situation (b_sit_pis_cofins, DBText16); DBEdit49/DBEdit50 the
  /// base and type of credit; DBEdit52 and Edt_BaseCalculoCofins the bases; DBEdit55 the presumed
  /// credit. IVA: heading, rate, base, value, inciso and casilla over the ICMS columns.
  TSpeedButton *SpeedButton11, *b_base_credito, *b_tipo_credito, *b_sit_pis_cofins, *B_Rubro;
  TDBText *DBText13, *DBText14, *DBText15, *DBText16, *DBText20;
  TDBEdit *DBEdit47, *DBEdit49, *DBEdit50, *DBEdit52, *DBEdit55, *Edt_BaseCalculoCofins;
  TDBEdit *DBEditRubro, *DBEditAliquotaIVA, *DBEditBaseIVA, *DBEditImpostoIVA, *DBEditInciso, *DBEditCasilla;
  /// The DIFAL tab's edits and "Calcular".
  TDBEdit *edtDifaBaseCalcUFTermino, *edtDifaAliquotaUFDestino, *edtDifaPercentualPartilha,
      *edtAliquotaReducaoUfDest, *edtDifaAliquotaInterEstadual, *edtDifaValorICMSInicio, *edtDifaValorICMSDestino,
      *edtDifaPercentualPobreza, *edtDifaValorCombatePobreza;
  platform::vcl::TButton* btnCalculoDifal;
  double aliq_IPI_Old = 0, aliq_IPI_New = 0, base_ipi_old = 0, base_ipi_New = 0, base_pis_cofins_old = 0,
         base_pis_cofins_new = 0, aliq_pis_old = 0, aliq_pis_new = 0, aliq_cofins_old = 0, aliq_cofins_new = 0,
         Base_Calculo_Cofins_old = 0, Base_Calculo_Cofins_new = 0, base_iss_old = 0, base_iss_new = 0,
         aliq_iss_old = 0, aliq_iss_new = 0, valor_icms_old = 0, valor_icms_new = 0;
  /// Start date of the automatic rules as read when the mode was last decided.
  platform::TDateTime vDataImpostoEntradaAutomatico = 0;
  /// Tax tabs: the situation exits (also run by the show and the lookups) and the lookups.
  void DBEdit38Exit(platform::vcl::TObject* Sender);
  void DBEdit51Exit(platform::vcl::TObject* Sender);
  void DBEdit49Exit(platform::vcl::TObject* Sender);
  void DBEdit50Exit(platform::vcl::TObject* Sender);
  void DBEditRubroExit(platform::vcl::TObject* Sender);
  void SpeedButton11Click(platform::vcl::TObject* Sender);
  void b_base_creditoClick(platform::vcl::TObject* Sender);
  void b_tipo_creditoClick(platform::vcl::TObject* Sender);
  void b_sit_pis_cofinsClick(platform::vcl::TObject* Sender);
  void B_RubroClick(platform::vcl::TObject* Sender);
  /// DIFAL: the tab shows for a CFOP that begins with 2 or 3.
  void HabilitaAbaDifal();
  void CalculaDifalItem();
  void CalculaPartilhaDifal();
  /// Vr to Casas places, halves to even.
  double RedondaValores(double Vr, unsigned char Casas);
  /// 1 when a court order lets the supplier's purchases exclude ICMS from the PIS/COFINS base.
  int BuscaLiminarExcluirICMSBasePis(double Fornecedor);
  void tbDifalShow(platform::vcl::TObject* Sender);
  void btnCalculoDifalClick(platform::vcl::TObject* Sender);
  void edtDifaValorCombatePobrezaExit(platform::vcl::TObject* Sender);
  void CKLIBERABASEDIFClick(platform::vcl::TObject* Sender);
  void cbxDifAliquotaClick(platform::vcl::TObject* Sender);
  /// Material entry, CFOP and the automatic rules' controls.
  void LimpaCamposRegraImposto();
  void BloqueiaCamposRegraImposto();
  void CorCamposRegraImposto(platform::vcl::TColor Cor);
  /// SITUACAO of the material; "" when there is none.
  std::string BuscaSituacaoMaterial(const std::string& Codigo);
  void b_cfopClick(platform::vcl::TObject* Sender);
  void DBEdit18Enter(platform::vcl::TObject* Sender);
  void DBEdit18Exit(platform::vcl::TObject* Sender);
  /// The item's PIS (Imposto 3) or COFINS (4) credit rate as a fraction. Database errors propagate.
  double BuscaAliquotaPisCofins(platform::db::TDataSet& QueryItem, int Imposto);
  /// The observation's rate for the CFOP and tax type, of the company or of none; 0 without a row.
  /// Database errors propagate.
  double BuscaAliquotaObservacaoImposto(double Empresa, double CFOP, double Imposto);
  void btnVisualizaRegrasImpostosClick(platform::vcl::TObject* Sender);
  // ---- ICMS and ICMS ST tabs (U_Nota_Entrada_Detalhe_Item_Novo_ICMS.cpp) ---------------------
  /// The situation edit DBEditSitICMS is the control "DBEdit20"; its lookup button and description.
  TSpeedButton *b_STributaria, *b_cst_obsicms;
  TDBText *DBText6, *DBText20ObsCst;
  /// "Imprime na OBS. dos Livros" and its group: CST, rate, rate reduction, base and value.
  TDBCheckBox* dbCheckImprimeObsLivros;
  platform::vcl::TGroupBox *GPObsIcms, *GroupBox5;  ///< GroupBox5: "Diferencial de Alíquota"
  TDBEdit *DBEditCSTOBS, *DBEditObsAliq, *DBEditObsAliqRed, *DBEditObsBase, *DBEditObsValor;
  TDBEdit* Edt_ValorDiferencialAliquota;  ///< VALOR_DIFERENCIAL_ALIQUOTA, always disabled
  double Valor_Icms_Destacado_Nfe_Old = 0,
         Valor_Icms_Destacado_Nfe_New = 0;
  void DBEdit4Enter(platform::vcl::TObject* Sender);
  void DBEdit4Exit(platform::vcl::TObject* Sender);
  void DBEdit16Enter(platform::vcl::TObject* Sender);
  void DBEdit16Exit(platform::vcl::TObject* Sender);
  void DBEdit43Enter(platform::vcl::TObject* Sender);
  void DBEdit43Exit(platform::vcl::TObject* Sender);
  void DBEdit44Enter(platform::vcl::TObject* Sender);
  void DBEdit44Exit(platform::vcl::TObject* Sender);
  void DBEdit44Change(platform::vcl::TObject* Sender);
  void DBEdit20Enter(platform::vcl::TObject* Sender);
  /// The situation exit; also run by the show and the lookup button.
  void DBEdit20Exit(platform::vcl::TObject* Sender);
  void DBEdit20KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// Only the digits and backspace get through.
  void DBEdit20KeyPress(platform::vcl::TObject* Sender, char& Key);
  void b_STributariaClick(platform::vcl::TObject* Sender);
  void edtIcmsDiferidoExit(platform::vcl::TObject* Sender);
  void Edt_AliquotaDesoneracaoEnter(platform::vcl::TObject* Sender);
  void Edt_AliquotaDesoneracaoExit(platform::vcl::TObject* Sender);
  void Edt_ValorIcmsDestacadoNfeEnter(platform::vcl::TObject* Sender);
  void Edt_ValorIcmsDestacadoNfeExit(platform::vcl::TObject* Sender);
  void dbCheckImprimeObsLivrosClick(platform::vcl::TObject* Sender);
  void b_cst_obsicmsClick(platform::vcl::TObject* Sender);
  void DBEditCSTOBSExit(platform::vcl::TObject* Sender);
  void DBEditCSTOBSKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                           platform::vcl::TShiftState Shift);
  void DBEdit37Enter(platform::vcl::TObject* Sender);
  void DBEdit37Exit(platform::vcl::TObject* Sender);
  void Edt_AliquotaEstadoOrigemEnter(platform::vcl::TObject* Sender);
  void Edt_AliquotaEstadoOrigemExit(platform::vcl::TObject* Sender);
  void DBEditBASEDIFERENCIALExit(platform::vcl::TObject* Sender);
  void DBEdit45Exit(platform::vcl::TObject* Sender);
  /// Exit of both ICMS ST value edits.
  void DbEdtValorSAproveitamentoICMSSTExit(platform::vcl::TObject* Sender);
  void DBLCBFormatoICMSSTCloseUp(platform::vcl::TObject* Sender);
  /// While editing: a taxed situation's ICMS on the NF-e follows the item's ICMS; then the
  /// PIS/COFINS values (and their bases under the supplier's injunction) are recomputed.
  void AtualizaICMSDestacadoNfe();
  void HabilitaDesoneracao(TDBEdit& Aliquota, TDBEdit& Valor, TDBCheckBox& Liberado, double RegimeEspecial);
  void HabilitaObsLivros(bool Habilita);
  void RecalculaDiferencialAliquota();
  void MarcaDifAliquota();
  /// The company's switch that ticks "DIF (+)" by itself; false without a row.
  bool MarcaAutoDifal(double Empresa);
  /// Releases an override box: a ticked one is unticked (its click runs), an unticked one
  /// goes through chkLiberadoICMSClick; neither recalculates.
  void LiberaCaixa(TDBCheckBox& Caixa);

  // ---- social-security retention and import data (U_Nota_Entrada_Detalhe_Item_Novo_Previdencia.cpp,
  // _Importacao.cpp) -------------------------------------------------------------------------------
  /// "Previdência": the REINF tax type and service, the principal retention (tab "Retenção
  /// Principal") and the additional one on the 15, 20 and 25-year bases ("Retenção Adicional").
  TPanel *pnlPrevClient, *pnlTotalPrev;
  TDBEdit *edtTipoImposto, *edtTipoServico;
  TSpeedButton *btnTipoImposto, *btnTipoServico;
  TDBText *txtTipoImposto, *txtTipoServico;
  platform::vcl::TPageControl* pgctrlPrevidRetencoes;
  TTabSheet *tbPrincipal, *tbAdicional;
  TDBEdit *edtPrevBaseCalculo, *edtPrincipalAliq, *edtPrincipalRetApurada, *edtPrincipalSub, *edtPrincipalRetido,
      *edtPrincipalTotal;
  TDBEdit *edt15Anos, *edt20anos, *edt25Anos, *edtAliq15Anos, *edtAliq20Anos, *edtAliq25Anos, *edtAdicionalApurada,
      *edtValorProcessoAdicional, *edtAdicionalTotal, *edtTotalGeralPrevidencia;
  TDBCheckBox *chkLiberaRetencaoPrincipal, *chkLiberaRetencaoAdicional;
  platform::db::TStoredProc* strprcdCalculaPrevidencia;
  /// The database's calculation; the computed retentions and the totals while the item is edited.
  void CalculaPrevidencia();
  /// The three totals, unrounded.
  void CalculaTotaisPrevidencia();
  void HabilitaPrevidencia(bool Habilita);
  /// Stores the item first, then the processes of one kind (0 principal, 1 additional); their sum
  /// goes into `Coluna` and the retention is recalculated.
  void AbreProcessosRetencao(int Tipo, const std::string& Coluna, double CodigoEmpresa, double SequencialItem);
  /// "P" for 0, "A" for 1.
  static std::string TipoProcessoRetencao(int Tipo);
  void tbPrevidenciaShow(platform::vcl::TObject* Sender);
  void chkPossuiContribuicaoClick(platform::vcl::TObject* Sender);
  void btnTipoImpostoClick(platform::vcl::TObject* Sender);
  void edtTipoImpostoExit(platform::vcl::TObject* Sender);
  void btnTipoServicoClick(platform::vcl::TObject* Sender);
  void edtTipoServicoExit(platform::vcl::TObject* Sender);
  void edtPrevBaseCalculoExit(platform::vcl::TObject* Sender);
  void edtPrincipalAliqExit(platform::vcl::TObject* Sender);
  void edtPrincipalRetApuradaExit(platform::vcl::TObject* Sender);
  void edtAdicionalApuradaExit(platform::vcl::TObject* Sender);
  void chkLiberaRetencaoPrincipalClick(platform::vcl::TObject* Sender);
  void chkLiberaRetencaoAdicionalClick(platform::vcl::TObject* Sender);
  void lblPrevProcessoPrincipalClick(platform::vcl::TObject* Sender);
  void lblPrevProcessoAdicionalClick(platform::vcl::TObject* Sender);
  /// "Importação": declaration, values, intermediary and the additions (Q_Adicao, edited in
  /// F_NotaEntradaDetalheItemAdicao_Novo). PageControlImportacao is the tab's page control.
  platform::vcl::TPageControl* PageControlImportacao;
  TTabSheet *tsDeclaracaoImportacao, *tsValoresImportacao, *tsIntermediador, *tsAdicao;
  platform::vcl::TDBRadioGroup *rgTipoDI, *rgViaTransporteIntermediador, *rgTipoIntermediador;
  TDBEdit *DBEditNumeroDI, *DBEditAtoDrawback, *DBEditDataRegistroDI, *DBEdit66, *DBEditLocalDesembaraco,
      *DBEditDataDesembaraco, *DBEdtExportador;
  TDBEdit *DBEditBaseImportacao, *DBEditDespesasAduaneiras, *DBEditImpostoImportacao, *DBEditIOF;
  TDBEdit *DBEditAFRMM, *DBIntermediador;
  TLabel *LabelAFRMM, *LabelIntermediador;
  TSpeedButton *B_UF_Desembaracao, *B_exportador, *b_Intermediador;
  TDBText *DBTextUFDesembaraco, *DBTxtEsportador, *DBTxtIntermediador;
  platform::vcl::TcxGrid* cxGrid2;
  platform::vcl::TcxGridDBTableView* cxGrid2DBTableView1;
  TSpeedButton *SpeedButton12, *SpeedButton13, *SpeedButton14;
  platform::vcl::TMenuItem *Adiciona4, *Modifica4, *Exclui4;
  platform::db::TQuery* Q_Adicao;
  platform::db::TDataSource* DS_Adicao;
  TF_NotaEntradaDetalheItemAdicao_Novo* F_NotaEntradaDetalheItemAdicao_Novo = nullptr;
  void B_UF_DesembaracaoClick(platform::vcl::TObject* Sender);
  void DBEdit66Exit(platform::vcl::TObject* Sender);
  void B_exportadorClick(platform::vcl::TObject* Sender);
  void DBEdtExportadorExit(platform::vcl::TObject* Sender);
  void b_IntermediadorClick(platform::vcl::TObject* Sender);
  void DBIntermediadorExit(platform::vcl::TObject* Sender);
  void rgTipoIntermediadorClick(platform::vcl::TObject* Sender);
  void rgViaTransporteIntermediadorClick(platform::vcl::TObject* Sender);
  void SpeedButton12Click(platform::vcl::TObject* Sender);
  void SpeedButton13Click(platform::vcl::TObject* Sender);
  void SpeedButton14Click(platform::vcl::TObject* Sender);
  void Q_AdicaoAfterOpen(platform::db::TDataSet& DataSet);
  void Q_AdicaoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_AdicaoBeforePost(platform::db::TDataSet& DataSet);
  /// Q_Adicao reopened for the item.
  void ReabreAdicoes();
  /// The show's visibility of the merchant-navy value and of the intermediary, without emptying.
  void MostraViaTransporte();
  void MostraIntermediador();
  /// The show's steps of the retention tab.
  void MostraPrevidencia();
  /// The active suppliers' lookup (exporter and manufacturer).
  static std::string sqlFornecedoresAtivos();
  /// The name and entity id of the active supplier of a typed code; both Null when there is none.
  static std::pair<platform::Variant, platform::Variant> FornecedorAtivo(const std::string& Codigo);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void montaTela();
  void montaDados();
  void libera(platform::vcl::TObject* Sender, bool comDesoneracao);
  void saidaValor(TDBEdit& edit, double& novo, double antigo, bool soIPI);
  void montaSituacao();
  void AtualizaCreditosSituacao(int TipoICMS, int Substituicao, int TipoIPI, int TipoPisCofins,
                                int IncideCustoMedio);
  void DeduzICMSBasePisCofins(double VM, double E, double D, double F);
  void creditoClick(TDBCheckBox& caixa, const char* coluna);
  /// verifica_situacao with the item's own three situations.
  void verificaItem(bool pergunta, bool atualiza_base, bool atualiza_valor_imposto, bool atualiza_base_ipi,
                    bool atualiza_valor_ipi, bool atualiza_base_pis_cofins, bool atualiza_base_iss,
                    bool atualiza_valor_pis, bool atualiza_valor_cofins, bool atualiza_valor_iss,
                    bool atualiza_valor_desoneracao);
  /// The value exits' call: overrides unticked ask for a recalculation, `mudou` for new bases.
  void verificaSaidaValor(bool mudou, bool soIPI);
  // IPI, PIS/COFINS, ISS and IVA tabs, DIFAL, automatic rules and material entry
  void montaImpostos();
  void montaDifal();
  /// Show steps: the IPI, PIS, COFINS, ISS and DIFAL base override boxes (37); the IPI and PIS
  /// situation exits and the DIFAL tab (38).
  void mostraLiberacoesImpostos();
  void mostraImpostos();
  void recalculaDifal();
  /// The item's DIFAL calculation form (the stored one under an occurrence bulletin).
  std::string formaCalculoDifal();
  void decideImpostoAutomatico();
  void entradaMaterial();
  void recalculaBasePisCofinsDifal();
  void pesquisa(TDBEdit& edit, const std::string& sql, int resultado, int padrao,
                const std::vector<const char*>& colunas, const std::function<void()>& saida);
  platform::db::TDataSet& cabecalho() const;
  double h(const char* campo) const;
  std::string hs(const char* campo) const;
  double f(const char* campo) const;
  bool editando() const;
  bool inserindo() const;
  // lots, fixed assets and CIAP
  void montaLotes();
  void mostraLotes();
  /// The item's lots are kept on the tab: lot material, no transfer, situation not C, R or O.
  bool loteNaAba();
  void montaCiap();
  void montaPatrimonio();
  void mostraPatrimonio();
  /// The item has asset data (description, category, brand, model) or asks for CIAP.
  bool temDadosBem() const;
  /// At "&Grava" of an asset item (A, T) that has no assets and nothing to make them from: the clerk is told
  /// that the description is missing and asked whether to save so; false (the "Bem" page shown) when not.
  bool confirmaPatrimonio();
  void mostraCiap();
  void paginaCiap();
  void ReabreCiap();
  /// The item row the CIAP steps read: the editor's, or the record's when it was never shown.
  platform::db::TQuery* itemCiap() const;
  double colunaCiap(const char* campo) const;
  /// The invoice category's asset operation; empty unless it controls assets.
  std::string operacaoCiap() const;
  // asset locations (general) and the series and plates of the asset units
  void montaLocalizacaoGeral();
  /// The show's rows of the location pages and of the series page, the series opened.
  void mostraLocalizacao();
  void montaSeriePlaca();
  // cost distribution tab
  void montaDistribuicao();
  /// Show steps: the table panel and column caption by the chart; the trip-expense button.
  void mostraDistribuicao();
  void habilitaDespesa();
  /// The material edit and its search follow whether the item has lines.
  void materialPelasLinhas();
  // ICMS and ICMS ST tabs
  void montaICMS();
  /// The show's steps of these tabs: the override boxes (37), the ICMS on the NF-e (38), the
  /// exemption and the rate differential (39).
  void mostraLiberacoesICMS();
  void mostraICMS();
  /// A new item: the observation group closed and its box disabled.
  void mostraObsLivrosNovoItem();
  double categoriaICMS(const char* coluna) const;
  /// The supplier's injunction that takes ICMS out of the PIS/COFINS bases.
  bool liminarICMSBasePis();
  // social-security retention and import data
  void montaPrevidencia();
  void montaImportacao();
  /// The rate edits writable (window colour) or read-only (button face).
  void aliquotasPrevidencia(bool Permite);
  /// An override box's edit opened (light yellow, black) or closed (button face, grey).
  void liberaRetencao(TDBCheckBox& Caixa, TDBEdit& Edit);
};

}  // namespace entry_invoice
