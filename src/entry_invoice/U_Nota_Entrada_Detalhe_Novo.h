// U_Nota_Entrada_Detalhe_Novo.h - the record editor of one entry invoice.
//
// TF_Nota_Entrada_Detalhe_Novo ("Detalhes Nota Entrada", a TF_DetailGrid2)
// edits the list's current row of Q_Nota_Entrada in place: the list creates
// it once (its F_Nota_Entrada_Detalhe_Novo) and enters it for every invoice
// through NovoRegistro / AlteraRegistro. The editor installs the header
// dataset's events on the list's Q_Nota_Entrada when it is created:
//
//   AfterInsert   the defaults of a new header (keys from the sequences)
//   BeforePost    the validation chain, 28 steps; a refusal is a message and
//                 a silent abort, the corrections made so far stay on the row
//   AfterPost     the company and category locked; a closed devolution's
//                 occurrence report marked inside the save
//
// Its life: created with the list (FormCreate: the nine sub-forms), shown
// once per invoice (FormShow reloads the tabs' datasets and recomputes the
// screen state), closed (FormClose: the divergence question, the base's
// closing question, the list's row reloaded), destroyed with the list.
//
// Tabs load their data when they are shown (PageControl1Change). Tabs and
// buttons of areas built later say plainly that they are not available yet.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "core/forms/Contratos.h"
#include "platform/Variant.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TransactionGuard;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::print {
class TppReport;
}
namespace platform::vcl {
class TcxGridDBBandedTableView;
class TComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TPageControl;
class TTabSheet;
class TTimer;
class TcxDBRadioGroup;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TCheckBox;
class TCustomForm;
}  // namespace platform::vcl

namespace entry_invoice {

class TConsultaSefaz;
class TF_Nota_Entrada_Novo;
class TItensNotaEntrada;

/// An invoice on the chain of complemented numbers (the origin walk).
struct TRetornoNFOrigem {
  double codigo_empresa = 0;
  double sequencial_nota_entrada = 0;
  double cod_cli_for = 0;  ///< supplier, or customer for a devolution
  int devolucao = 0;       ///< 0: the party is a supplier
  double Nota_Entrada = 0;
  std::string Serie;
  double Nota_Complemento = 0;
  std::string Serie_Complemento;
};

/// From an invoice to the last one found on its chain of complemented
/// numbers; the argument itself when it complements nothing. A chain that
/// comes back to an invoice already visited stops there, with the last new one.
TRetornoNFOrigem BuscaNFOrigem(const TRetornoNFOrigem& origem);

/// A sales-return report linked to the entry invoice belongs to a sales order paid by card (species TIPO 'CT').
bool BOPedidoCartao(double SequencialNota);

class TF_Nota_Entrada_Detalhe_Novo : public core::TF_DetailGrid2 {
 public:
  /// The owner is the list whose Q_Nota_Entrada the editor edits.
  explicit TF_Nota_Entrada_Detalhe_Novo(platform::vcl::TComponent* owner);
  ~TF_Nota_Entrada_Detalhe_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Novo, TF_DetailGrid2)

  using TSpeedButton = platform::vcl::TSpeedButton;
  using TPanel = platform::vcl::TPanel;
  using TDBEdit = platform::vcl::TDBEdit;
  using TMenuItem = platform::vcl::TMenuItem;
  using TGroupBox = platform::vcl::TGroupBox;
  using TTabSheet = platform::vcl::TTabSheet;
  using TLabel = platform::vcl::TLabel;

  // ---- toolbar and menu --------------------------------------------------------
  TSpeedButton* b_conferir_nota;  ///< "&Fechar Nota" / "&Reabrir Nota"
  TSpeedButton* btnProtocolo;     ///< "Protocolo"
  TMenuItem *N2, *FecharNota1, *N3, *BaixarDivergncias1, *ReabrirDivergncias1, *N4, *Protocolo1;

  // ---- header --------------------------------------------------------------------
  TPanel *Panel1, *pnTopoEsquerdo, *pnTopoDireito;
  TDBEdit* DBEdit5;  ///< CODIGO_EMPRESA
  TSpeedButton* b_empresa;
  platform::vcl::TDBText* DBText2;
  platform::vcl::TDBDateEdit* DBDateEdit1;  ///< DATA_ENTRADA
  TLabel* Label1;                           ///< "Fornecedor" / "Cliente"
  TDBEdit *DBEdit1, *DBEdtCNPJPessoa;
  platform::vcl::TDBText* DBText1;
  TSpeedButton* b_fornecedor;
  platform::vcl::TEdit *edtCodTransparente, *edtCNPJTransparente;
  TDBEdit* DBEdit28;  ///< SEQUENCIAL_CATEGORIA_ENTRADA
  TSpeedButton* b_categoria;
  platform::vcl::TDBText* dbcategoria;
  TPanel* Panel25;
  TDBEdit* DBEdit_ChaveAcessoNFe;
  /// "Nota Importada, válida no SEFAZ": shown by the list for the current invoice when IMPORTADA is 1.
  platform::vcl::TImage* imgChaveValidaSefaz;
  TPanel* PnConsultaChaveAcesso;
  TLabel* LblResultadoSefaz;
  TSpeedButton *SBResultadoSefazErro, *SBResultadoSefazOk, *SBSinconizaSEFAZ, *SBConsultaSEFAZ;
  TDBEdit* DBEdit31;  ///< CODIGO_INDICE
  TSpeedButton* b_moeda;
  TPanel* Panel19;
  platform::vcl::TDBLookupComboBox* DBLookupComboBox1;  ///< UF_DESTINO
  TLabel* Label63;
  TDBEdit *DBEdit2, *DBEdit3, *DBEdtModeloDocumento;  ///< ESPECIE, SERIE, model
  platform::vcl::TDBDateEdit* dbDataEmissao;
  TPanel* panel_propriedade;
  TDBEdit* DBEdit32;
  TSpeedButton* b_propriedade;
  platform::vcl::TDBText* DBText15;
  TPanel* Panel37;
  TDBEdit *DBEdit4, *DBEdit25, *DBEdit30, *dbNFOrigem, *dbSerieOrigem;
  TLabel *Label29, *LblNFOrigem, *LblSerieComplemento;
  TSpeedButton* b_NF_Origem;
  TPanel* PnRecepcao;
  TGroupBox* grbContratoDespesas;
  platform::vcl::TDBEdit *edtContrato, *edtParcela;  ///< ID_CONTRATO, NUMERO_TITULO (the installment)
  platform::vcl::TDBDateEdit* edtDataVencimento;      ///< VENCIMENTO_PARCELA
  platform::vcl::TDBText *txtContrato, *txtValor;     ///< DESCRICAO_CONTRATO, VALOR_TITULO
  TSpeedButton *btnContrato, *btnParcela;
  TPanel *PnlContaCorrente, *Pnl_FechamentoComissaEntidade;
  TLabel* Lb_ComissaoEntidade;
  TGroupBox *gbCartaFrete, *GroupBox6, *GRB_RegraFinanceira, *groupOrdemCompraAnimais, *GroupBox1,
      *gbOrdemAbastecimento;
  platform::vcl::TDBText* DBTextCartaFrete;  ///< the freight letter's number
  TSpeedButton *SpeedButton8, *SpeedButton9;
  platform::vcl::TcxDBRadioGroup* cxDB_RegraFinanceira;  ///< "Reembolso" / "Compensação"
  TSpeedButton *btnAdicionaOc, *btnExcluiOc, *b_add_ordem, *b_exclui_ordem, *btnExcluiOrdemAbastecimento;
  TPanel* panel_Solicitante;

  // ---- lower pages -----------------------------------------------------------------
  TPanel* pnlPageControl2;
  platform::vcl::TPageControl* PageControl2;
  TTabSheet *tbsTransporte, *tbsContabil, *tbsEnergia;
  TPanel *PnlTransporte, *PnlOBjCustoEmpenho, *pnlNotaEnergiaEletrica;

  // ---- main pages --------------------------------------------------------------------
  platform::vcl::TPageControl* PageControl1;
  TTabSheet *TabSheetItens, *TabSheetImpostos, *TabSheetFrete, *TabSheetCusto, *TabSheetEquipamento,
      *TabInvoice, *tsDocumentosRelacionados, *tabAnexos, *TabSheetConferencia;
  platform::vcl::TPageControl* pgcConferencia;
  TTabSheet *tbsDivergenciaNota, *tbsDivergenciaCompra, *tbsDivergenciaResolvida;
  // items
  TPanel* Panel7;
  TSpeedButton *b_add_item, *b_modifica_item, *b_exclui_item, *b_Historico_OC;
  TGroupBox* GroupBox2;  ///< " Pesquisa "
  platform::vcl::TComboBox* cbCampoPesq;
  platform::vcl::TEdit* edtPesq;
  platform::vcl::TcxGrid* grd_ItensEntrada;
  platform::vcl::TcxGridDBBandedTableView* view_ItensEntrada;
  platform::vcl::TcxGridDBColumn *view_ItensEntradaSELECIONADO, *view_ItensEntradaVALOR_TOTAL,
      *view_ItensEntradaNOTA_REMESSA;
  // taxes
  TPanel *Panel8, *Panel13, *Panel12;
  platform::vcl::TComboBox* Edit1;  ///< the operation natures of the taxes
  TLabel* Label32;
  TSpeedButton* SpeedButton1;
  TGroupBox* GrIcmsIpi;
  platform::vcl::TcxGrid *grd_Tributacao, *grd_OutrosImpostos;
  TSpeedButton *b_adiciona_tributacao, *b_exclui_tributacao, *b_modifica_tributacao, *b_del_tributacao;
  TMenuItem *MenuItem1, *MenuItem3, *MenuItem9, *MenuItem11, *MenuItem5, *MenuItem15;
  // freight
  platform::vcl::TcxGrid* grd_FreteNota;
  TPanel* panelFrete;
  // financial
  TPanel *pnDistribuicaoFinanceiraTopo, *Panel16;
  TLabel* L_Empenho;
  TGroupBox* GrCusto;
  platform::vcl::TcxGrid *grd_DistribuicaoCusto, *grd_Titulo_Pagar;
  TSpeedButton *b_ModificaCusto, *b_ExcluiCusto, *b_add_vencimento, *b_modifica_vencimento,
      *b_exclui_vencimento;
  TMenuItem *Adiciona2, *Modifica2, *Exclui2;
  // referenced documents, attachments, conference
  TPanel *Panel22, *Panel26;
  platform::vcl::TComboBox* dbcomboTipo;
  platform::vcl::TCheckBox* checkRateioManual;
  TSpeedButton *B_ModificaAnexos, *B_ExcluiAnexos, *b_baixar, *b_reabrir, *b_EnviarAnalise;

  // financial distribution (group GrCusto and the Contábil tab)
  TSpeedButton *b_AdicionaCusto, *SpeedButton2, *SpeedButton3, *b_empenho, *b_objeto_custo;
  TLabel *Label38, *Label39, *L_Objeto;
  platform::vcl::TEdit* Edit2;  ///< the distribution table
  TDBEdit *DBEdit23, *DBEdit24;  ///< header CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO
  platform::vcl::TDBText *DBText4, *DBText5, *DBText12, *DBText13, *DBText14;
  platform::vcl::TPopupMenu* PopupMenu8;
  TMenuItem *MenuItem2, *MenuItem4;
  platform::vcl::TcxGridDBTableView* view_DistribuicaoCusto;
  platform::vcl::TcxGridDBTableView* view_Titulo_Pagar;  ///< the due dates, over DS_Titulo_Pagar
  platform::vcl::TcxGridDBColumn *view_DistribuicaoCustoDESCRICAO_EMPENHO, *view_DistribuicaoCustoCONTA,
      *view_DistribuicaoCustoDESCRICAO_CONTA_CONTABIL;

  // ---- bottom ------------------------------------------------------------------------
  TPanel *pnBottom, *PnlPeso, *PnlQuantVol;
  TDBEdit *DBEdit27, *DBEdit8;  ///< VALOR_IPI, DESCONTOS
  platform::vcl::TDBMemo* DBMemoObservacoes;
  platform::vcl::TTimer* TimerSefaz;

  // ---- links: purchase, cattle and supply orders, reception, freight, attachments ----------
  TSpeedButton *btnAdicionaOrdemAbastecimento, *B_Adiciona_Nota, *B_Exclui_Nota, *B_AdicionaAnexos, *SpeedButton7,
      *SpeedButton5;
  TDBEdit* DBEdit16;  ///< ID_RECEPCAO_PRODUTO
  platform::vcl::TcxGrid *grd_OC, *grd_OrdCompAnimais, *grd_OrdemAbastecimento, *grd_Anexos;
  platform::vcl::TcxGridDBTableView *view_OC, *view_OrdCompAnimais, *view_OrdemAbastecimento, *view_FreteNota,
      *view_Anexos;
  platform::vcl::TPopupMenu *PopupMenu15, *PopupMenu12, *PopupMenu6, *PopupMenu14;
  TMenuItem *Adiciona15, *Modifica15, *Exclui15, *Adiciona12, *Exclui12, *Adiciona4, *Exclui4, *Adiciona14,
      *Modifica14, *Exclui14;
  platform::db::TQuery *Q_Ordem_Compra_Entregue, *Q_ItensOrdemCompra, *Q_OrdemAbastecimento, *Q_Frete_Nota,
      *Q_NotaEntradaAnexos;
  platform::db::TDataSource *DS_Ordem_Compra_Entregue, *DS_ItensOrdemCompra, *dsOrdCompAnimais,
      *DS_OrdemAbastecimento, *DS_Frete_Nota, *DS_NotaEntradaAnexos;
  platform::db::TUpdateSQL *Upd_Ordem_Compra_Entregue, *updOrdCompAnimais, *Upd_Frete_Nota, *UPD_NotaEntradaAnexos;
  void b_add_ordemClick(platform::vcl::TObject* Sender);
  void b_exclui_ordemClick(platform::vcl::TObject* Sender);
  void b_Historico_OCClick(platform::vcl::TObject* Sender);
  /// The order items' scroll refreshes the history button.
  void Q_ItensOrdemCompraAfterScroll(platform::db::TDataSet& DataSet);
  /// Q_ItensOrdemCompra reopened on the invoice and `material`.
  void AbreItensOrdemCompra(const platform::Variant& material);
  /// The items grid's detail level: the delivered orders' items of the row's material.
  platform::vcl::TcxGridDBTableView* view_ItensOrdemCompra = nullptr;
  void btnAdicionaOcClick(platform::vcl::TObject* Sender);
  void btnExcluiOcClick(platform::vcl::TObject* Sender);
  void btnAdicionaOrdemAbastecimentoClick(platform::vcl::TObject* Sender);
  void btnExcluiOrdemAbastecimentoClick(platform::vcl::TObject* Sender);
  void SpeedButton7Click(platform::vcl::TObject* Sender);
  void DBEdit16Exit(platform::vcl::TObject* Sender);
  void B_Adiciona_NotaClick(platform::vcl::TObject* Sender);
  void B_Exclui_NotaClick(platform::vcl::TObject* Sender);
  void B_AdicionaAnexosClick(platform::vcl::TObject* Sender);
  void B_ModificaAnexosClick(platform::vcl::TObject* Sender);
  void B_ExcluiAnexosClick(platform::vcl::TObject* Sender);
  /// The click on an attachment's file name: written to a private temporary file and opened.
  void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(platform::vcl::TObject* Sender);
  void Q_Ordem_Compra_EntregueBeforePost(platform::db::TDataSet& DataSet);
  void Q_Frete_NotaBeforePost(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaAnexosAfterScroll(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaAnexosBeforePost(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaAnexosAfterPost(platform::db::TDataSet& DataSet);
  /// The invoice's supplier family key: CGC_MATRIZ when set, else CGC_FORNECEDOR.
  std::string ChaveFornecedor() const;
  /// The freight tab shown for a freight category's invoice (EH_FRETE 1), hidden otherwise.
  void MostraAbaFrete();
  /// The links' delete buttons and menu items off while NO_Delete is set.
  void RestringeExclusaoVinculos();
  /// The links' datasets reopened on the invoice (the editor's show).
  void ReabreVinculos();
  /// What a tab of the links does when shown.
  void MostraAbaVinculos(TTabSheet* aba);

  // ---- datasets ------------------------------------------------------------------------
  platform::db::TQuery *Q_Item_Entrada, *Q_Titulo_Pagar, *qryOrdCompAnimais, *Q_NumeroNFe,
      *Q_ContaContabil, *Q_BO, *Q_VerificaNotasReferenciadas;
  /// The freight letter the invoice was generated for (SEQUENCIAL_CARTA_FRETE), shown in gbCartaFrete.
  platform::db::TQuery* Q_CartaFrete;
  platform::db::TDataSource *DS_Item_Entrada, *DS_Titulo_Pagar, *DS_CartaFrete;
  platform::db::TUpdateSQL* Upd_Item_Entrada;
  /// The item record Q_Item_Entrada, DS_Item_Entrada and Upd_Item_Entrada
  /// belong to: the new item's defaults, the item checks, the item editor's hooks.
  TItensNotaEntrada* ItensEntrada;
  // financial distribution
  platform::db::TQuery *Q_DistribuicaoCusto, *Q_Total_Custo, *Q_validaAlteracaoDistribuicao;
  platform::db::TDataSource *DS_DistribuicaoCusto, *DS_Total_Custo;
  platform::db::TUpdateSQL* Upd_DistribuicaoCusto;

  // ---- state ----------------------------------------------------------------------------
  bool vSelecao = false;
  bool encontrouDivergencia = false;
  int v_larguracoluna = 193;
  int v_credito_icms_ativo_permanente = 0;
  double new_despesas_acessorias = 0, old_despesas_acessorias = 0, new_total_produtos = 0,
         old_total_produtos = 0, new_descontos = 0, old_descontos = 0;
  std::string vCGCFornecedorold;
  double codigo_fornecedor_pesquisa_lupa = 0;
  bool v_nf_importacao_cat108 = false;
  std::string v_codigo_modelo_documento_old, v_sequencial_categoria_entrada_old;
  double v_codigo_cliente_old = 0, v_codigo_fornecedor_old = 0;
  std::string v_ChaveAcessoNfe;
  int SincronizaTecnoSpeed = 0;
  std::string ErroChaveAcessoSefaz = "N";
  bool V_Carrega_CPF_CNPJ = false;
  int GERAR_ITEM_ENTRADA = 0;
  int auxT = 0;
  int solicita_boletim_ocorrencia = 0, exige_ordem_abastecimento = 0, obriga_ordem_compra = 0,
      contrato_despesa = 0, utiliza_workflow = 0, Estoque = 0, utiliza_registroc100 = 0,
      vObrigatorioTituloPagar = 0, vRealizaApontamentoRetornoNotaRemessa = 0,
      vInformarQtdeAuxMovEstoque = 0, vNFE_Produtor_Rural = 0, utilizaQuantidadeCaixa = 0,
      quebraPeso = 0, plano_contas_unificado = 0;
  bool valida_comissao = false, valida_comissao_compra = false, valida_fechamento_frete_compra = false,
       valida_ordem_compra_animais = false, v_atualiza_boletim = false, nao_gravou_detalhe = false;
  double NFE_transferenciaICMS = 0, NFeEstorno = 0, FsolicitarBoletimOcorrencia = 0;
  double numero_antigo = 0;
  double SequenceNotaEntradaImportacao = 0;
  platform::Variant valor_total_invoice;

  // ---- operations other areas call ---------------------------------------------------------
  /// Situation-driven enabling; status true exactly when SITUACAO is none of F, C, R, O.
  void ativaDesativaTela(bool status);
  /// The key fields locked once the invoice has items or payables.
  void habilitaDesabilitaCampos();
  /// The whole-screen lock of an invoice awaiting analysis.
  void HabilitaTela(bool Habilita);
  /// The screen state recomputed from the situation now on the row, as a tab change does (after a
  /// close, a reopen or a settlement changed it): key fields, enabling, distribution, workflow.
  void estadoTelaPorSituacao();
  /// pnlPageControl2 shown while one of its tabs is.
  void exibePageControlInferior();
  /// The header's parts and the bands under it placed for what is shown (Panel1's height, the lower tabs).
  void dispoeTela();
  void PageControl1Change(platform::vcl::TObject* Sender);
  /// Supplier mode (0) or customer mode (other): Label1 and the party fields' binding.
  void HabilitaFornecedorOuCliente(int Devolucao);
  /// The access-key edit enabled and the row's model electronic.
  bool ModeloDocumentoEletronico();
  /// Q_ContaContabil on the account whose CONTA is the commitment, of the invoice's company or its head.
  void verifica_conta_contabil(double codigoEmpenho);
  bool validar_emissao_compra();
  /// SITUACAO of the invoice's own electronic document; "D" when there is none.
  std::string retornaSituacaoNfe();
  bool existemItensCompostos();
  void ExibePlacaVeiculo();
  void RecarregaNota();
  static void TextoAposUltimaBarra(const std::string& Texto, std::string& Resultado);
  void ValidaRegraFinanceira();
  int ContaItensSelecionados();
  /// The invoice is open: b_conferir_nota does not read "&Reabrir Nota".
  bool NotaAberta() const;

  // ---- handlers --------------------------------------------------------------------------------
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action) override;
  void FormDestroy(platform::vcl::TObject* Sender);
  void cbCampoPesqKeyPress(platform::vcl::TObject* Sender, char& Key);
  void cbCampoPesqChange(platform::vcl::TObject* Sender);
  void edtPesqChange(platform::vcl::TObject* Sender);
  // financial distribution
  void b_AdicionaCustoClick(platform::vcl::TObject* Sender);
  void b_ModificaCustoClick(platform::vcl::TObject* Sender);
  void b_ExcluiCustoClick(platform::vcl::TObject* Sender);
  void SpeedButton2Click(platform::vcl::TObject* Sender);
  void Edit2Exit(platform::vcl::TObject* Sender);
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  void DBEdit23Exit(platform::vcl::TObject* Sender);
  void DBEdit24Exit(platform::vcl::TObject* Sender);
  void b_empenhoClick(platform::vcl::TObject* Sender);
  void b_objeto_custoClick(platform::vcl::TObject* Sender);
  void Q_DistribuicaoCustoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_DistribuicaoCustoAfterOpen(platform::db::TDataSet& DataSet);
  void Q_DistribuicaoCustoAfterScroll(platform::db::TDataSet& DataSet);
  void Q_DistribuicaoCustoBeforePost(platform::db::TDataSet& DataSet);
  void Q_Total_CustoAfterOpen(platform::db::TDataSet& DataSet);

  // ---- the header dataset's events (installed on the list's Q_Nota_Entrada) ---------------------
  void Q_Nota_EntradaAfterInsert(platform::db::TDataSet& DataSet);
  void Q_Nota_EntradaBeforePost(platform::db::TDataSet& DataSet);
  void Q_Nota_EntradaAfterPost(platform::db::TDataSet& DataSet);

  // ---- header fields: category, parties, document, totals, transport, commissions, requester ----
  TLabel *Label16, *Label17, *Label18, *Label20, *lblCidadeOrigem, *lblCidadeDestino, *lblQtdVolumes, *lblEspVol;
  TPanel *Panel4, *Pn_ModalidadeFrete, *Pn_ModalidadeTransporte;
  platform::vcl::TDBLookupComboBox* DBLookupComboBox2;  ///< TIPO_FRETE
  TDBEdit *DBEdit12, *DBEdit13, *DBEdit14, *DBEdit15, *DBEdit17, *DBEdit18, *DBEdit19, *DBEdit22;
  platform::vcl::TDBText *DBText3, *DBText10, *DBText16, *DBText18, *DBText19, *DBText20;
  TSpeedButton *b_transportadora, *b_modalidade, *btnCidadeOrigem, *btnCidadeDestino, *b_solicitante,
      *SbtContaCorrente, *b_comissaoentidade;
  TDBEdit *DBEdit6, *DBEdit7, *DBEdit9, *DBEdit10, *DBEdit26, *DBEdit29;  ///< the amounts
  TDBEdit *DBEdit11, *DBContaCorrente, *DBE_ComissaoEntidade;
  platform::vcl::TDBLookupComboBox *cmbGrupoTensao, *cmbTipoLigacao;
  TGroupBox *GrOutrosImpostos, *grpRecepcaoFisica;
  platform::db::TQuery *Q_Parametros, *Q_EspecieSerie, *Q_UF, *Q_ModalidadeFrete, *Q_ModalidadeTransporte,
      *qryGrupoTensao, *qryTipoLigacao;
  /// The key's check at the tax authority (PnConsultaChaveAcesso and its controls are its own).
  TConsultaSefaz* ConsultaSefaz = nullptr;
  /// The control the last party exit started from (DBEdit1, DBEdtCNPJPessoa or a placeholder).
  platform::vcl::TWinControl* ctrl = nullptr;

  void DBEdit28Exit(platform::vcl::TObject* Sender);
  void b_categoriaClick(platform::vcl::TObject* Sender);
  /// Q_Parametros on the invoice's company.
  void ReabreParametros();
  /// Q_EspecieSerie on the header's model.
  void ReabreEspecieSerie();
  /// The commission panels by the category's three commission switches.
  void ExibePaineisComissao();
  void DBEdit1Enter(platform::vcl::TObject* Sender);
  void DBEdit1Change(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void DBEdtCNPJPessoaExit(platform::vcl::TObject* Sender);
  void b_fornecedorClick(platform::vcl::TObject* Sender);
  void BuscaFornecedor();
  void BuscaCliente();
  /// The supplier chosen among those of the CNPJ; all Null when cancelled.
  void EscolheFornecedorPorCNPJ(const std::string& CNPJ, platform::Variant& Codigo, platform::Variant& UF,
                                platform::Variant& RazaoSocial);
  void edtCodTransparenteEnter(platform::vcl::TObject* Sender);
  void edtCNPJTransparenteEnter(platform::vcl::TObject* Sender);
  void edtCodTransparenteExit(platform::vcl::TObject* Sender);
  void AlternaCamposFornecedor();
  void b_empresaClick(platform::vcl::TObject* Sender);
  void DBEdit5Exit(platform::vcl::TObject* Sender);
  void b_propriedadeClick(platform::vcl::TObject* Sender);
  void DBEdit32Exit(platform::vcl::TObject* Sender);
  void AtualizaPropriedadeRural();
  void VerificaPropriedadeRuralFornecedor();
  void VerificaPropriedadeRuralCliente();
  void HabilitaPropriedadeRural(bool Habilita);
  void DBEdtModeloDocumentoExit(platform::vcl::TObject* Sender);
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void DBEdit_ChaveAcessoNFeExit(platform::vcl::TObject* Sender);
  void DBDateEdit1Enter(platform::vcl::TObject* Sender);
  void DBDateEdit1Exit(platform::vcl::TObject* Sender);
  void dbDataEmissaoEnter(platform::vcl::TObject* Sender);
  void ExibeChaveAcesso();
  void AtualizaConsultaSefaz();
  bool ConsultaChaveSefazAtiva();
  bool InicioNovaDevolucaoFinanceira();
  void ConfiguraNotaEnergia();
  void ConfiguraPainelTransporte();
  void HabilitaPainelTransporte();
  void DesabilitaPainelTransporte();
  /// The key's query at the tax authority; ErroChaveAcessoSefaz and SincronizaTecnoSpeed
  /// go to the check and come back from it.
  void ConsultaChaveSefaz();
  void Valor_Total(platform::vcl::TObject* Sender);
  void AtualizaValorNota();
  void DBEdit7Enter(platform::vcl::TObject* Sender);
  void DBEdit7Exit(platform::vcl::TObject* Sender);
  void DBEdit8Exit(platform::vcl::TObject* Sender);
  void DBEdit9Enter(platform::vcl::TObject* Sender);
  void DBEdit9Exit(platform::vcl::TObject* Sender);
  void b_transportadoraClick(platform::vcl::TObject* Sender);
  void DBEdit13Exit(platform::vcl::TObject* Sender);
  void b_modalidadeClick(platform::vcl::TObject* Sender);
  void DBEdit17Exit(platform::vcl::TObject* Sender);
  void btnCidadeOrigemClick(platform::vcl::TObject* Sender);
  void btnCidadeDestinoClick(platform::vcl::TObject* Sender);
  void DBEdit19Exit(platform::vcl::TObject* Sender);
  void DBEdit22Exit(platform::vcl::TObject* Sender);
  void b_moedaClick(platform::vcl::TObject* Sender);
  void DBEdit31Exit(platform::vcl::TObject* Sender);
  void SbtContaCorrenteClick(platform::vcl::TObject* Sender);
  void DBContaCorrenteExit(platform::vcl::TObject* Sender);
  void b_comissaoentidadeClick(platform::vcl::TObject* Sender);
  void DBE_ComissaoEntidadeExit(platform::vcl::TObject* Sender);
  void b_solicitanteClick(platform::vcl::TObject* Sender);
  void DBEdit11Exit(platform::vcl::TObject* Sender);
  void ExibePlacaVeiculo(bool Visivel);
  /// The carrier of a CT-e's party proposed again after the party changed.
  void SugereTransportadoraCTe();
  /// At save, inside its transaction: a new return numbered by the category
  /// exit gets the next free number when its proposal was taken meanwhile.
  /// True when the row carries such a number (it is not drawn again).
  bool ConfirmaNumeroDevolucao();
  // ---- referenced documents, equipment history, expenses by export invoice (_DocumentosRelacionados.cpp)
  platform::db::TQuery *q_DocumentosRelacionados, *Q_TipoDocRelacionados, *Q_InsereNotasRomaneioRef,
      *Q_HistoricoEquip, *Q_NotaEntradaInvoice, *Q_Invoice;
  platform::db::TDataSource *ds_DocumentosRelacionados, *DS_TipoDocRelacionados, *DS_HistoricoEquip,
      *DS_NotaEntradaInvoice;
  platform::db::TUpdateSQL *UPD_DocumentosRelacionados, *Upd_HistoricoEquip, *Upd_NotaEntradaInvoice;
  TSpeedButton *b_addDocumentosRelacionados, *b_delDocumentosRelacionados, *B_modificaRef;
  TMenuItem *B_InsereDocRef, *B_ModificaDocRef, *B_ExcluiDocRef;
  platform::vcl::TcxGrid* grd_DocRelacionados;
  platform::vcl::TcxGridDBTableView* view_DocRelacionados;
  platform::vcl::TcxGridDBColumn *view_DocRelacionadosRateio, *view_DocRelacionadosVALOR_FRETE,
      *view_DocRelacionadosDataEmissao, *view_DocRelacionadosDataEntrada;
  TSpeedButton *b_AdicionaHistorico, *b_ModificaHist, *b_ExcluiHistorico;
  TMenuItem *AdicionaHist, *ModificaHist, *ExcluiHist;
  platform::vcl::TcxGrid* grd_HistoricoEquip;
  platform::vcl::TcxGridDBTableView* view_HistoricoEquip;
  TSpeedButton *SpeedButton4, *SpeedButton6;
  TMenuItem *AdicionaInvoice, *ExcluiInvoice;
  platform::vcl::TcxGrid* grd_NotaEntradaInvoice;
  platform::vcl::TcxGridDBTableView* view_NotaEntradaInvoice;
  /// FormShow: the references and their kinds reopened, the kind locked once rows exist.
  void AbreDocumentosRelacionados();
  /// FormShow: the expenses by export invoice reopened.
  void AbreNotaEntradaInvoice();
  /// The tab shown: the kind locked, the freight and date columns by kind.
  void MostraDocumentosRelacionados();
  void b_addDocumentosRelacionadosClick(platform::vcl::TObject* Sender);
  void B_modificaRefClick(platform::vcl::TObject* Sender);
  void b_delDocumentosRelacionadosClick(platform::vcl::TObject* Sender);
  void q_DocumentosRelacionadosAfterOpen(platform::db::TDataSet& DataSet);
  void q_DocumentosRelacionadosAfterInsert(platform::db::TDataSet& DataSet);
  void q_DocumentosRelacionadosBeforePost(platform::db::TDataSet& DataSet);
  enum TTipo_Nota { tn_Entrada, tn_Saida };
  /// The typed invoice's key; -1 after its message when none, several, itself or cancelled.
  double sequencial_nota(TTipo_Nota Tipo);
  /// False after "Documento já relacionado!" when a row of the invoice already references the key.
  bool verificaNotaRelacionada(const platform::Variant& Chave);
  /// False after its message when the category may not reference a whole romaneio.
  bool verificaRomaneioRelacionado(const platform::Variant& NotaSaida, const platform::Variant& Romaneio);
  void dbcomboTipoCloseUp(platform::vcl::TObject* Sender);
  void checkRateioManualClick(platform::vcl::TObject* Sender);
  /// The stored total less what the rows take; 0 when nothing is left.
  double retornaValorPendenteRel();
  void validaValorRateioDocRel();
  void b_AdicionaHistoricoClick(platform::vcl::TObject* Sender);
  void b_ModificaHistClick(platform::vcl::TObject* Sender);
  void b_ExcluiHistoricoClick(platform::vcl::TObject* Sender);
  void Q_HistoricoEquipAfterInsert(platform::db::TDataSet& DataSet);
  void Q_HistoricoEquipBeforePost(platform::db::TDataSet& DataSet);
  void SpeedButton4Click(platform::vcl::TObject* Sender);
  void SpeedButton6Click(platform::vcl::TObject* Sender);
  void cxGrid1DBTableView1NUMERO_INVOICEPropertiesButtonClick(platform::vcl::TObject* Sender);
  void Q_NotaEntradaInvoiceAfterInsert(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaInvoiceBeforePost(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaInvoiceAfterPost(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaInvoiceAfterDelete(platform::db::TDataSet& DataSet);
  void Q_NotaEntradaInvoiceAfterOpen(platform::db::TDataSet& DataSet);
  /// The footer's text of the expense sum; valor_total_invoice follows it.
  void cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(std::string& AText);
  /// The origin invoice of a complementary invoice chosen from the company's invoices of the party.
  void b_NF_OrigemClick(platform::vcl::TObject* Sender);
  struct DocumentosRelacionados;
  std::unique_ptr<DocumentosRelacionados, void (*)(DocumentosRelacionados*)> m_documentos{nullptr, nullptr};
  void montaDocumentosRelacionados();
  // ---- saving, closing and reopening; the reclassification report at commit ----
  /// What the commit reports: 'I' after a closing, 'D' after a reopening, 'N' at the start of an action.
  std::string Tipo_Operacao;
  /// 'S' when the next commit must report to the webhook service.
  std::string EnviaWebHooks = "N";
  std::string Log_Talvo, Usuario;
  /// "Adiciona" while a due date is added, "Modifica" while one is changed; read by the payable editor.
  std::string flag;
  /// "S" when the added title's due date was proposed, "" otherwise; read by the payable editor.
  std::string InsereDataVencimentoTitulo;
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// The save sequence, with the webhook connector's log written once the save's transaction has ended.
  void Grava() override;
  /// Closes when the caption reads "&Fechar Nota", reopens otherwise.
  void b_conferir_notaClick(platform::vcl::TObject* Sender);
  /// The closing routine: validate, count, set the situation, show the divergences.
  void Verifica_Divergencia();
  /// True (after its message) when a finished inventory forbids the action ("Fechar" or "Reabrir").
  bool VerificaInventarioFinalizado(const std::string& Acao);
  /// True (after its message) when the tax ledgers of the invoice's entry date are closed.
  bool VerificaApuracaoFechada(double SequencialNota);
  /// The commit callback: reports a closing or reopening of an invoice with composite items.
  void EnviaReclassificacaoWebHooks(bool Exclusao);
  bool ItensCompostosNota(double SequencialNota);
  // divergence settlement and the approval workflow
  TPanel *Panel36, *pnlWorkflow;  ///< the settlement by justification, the workflow's request
  platform::vcl::TDBText *DBText8, *DBText9, *txtData, *txtUsuario, *txtSituacao;
  platform::vcl::TDBMemo *DBMemo2, *mmoJustificativa;
  /// The invoice's physical-reception divergences; the invoice's workflow requests; the settling user's permission.
  platform::db::TQuery *Q_Divergencias, *qryWorkflow, *Q_PermissaoBaixarDivergencias;
  void b_baixarClick(platform::vcl::TObject* Sender);
  void b_reabrirClick(platform::vcl::TObject* Sender);
  /// The workflow request for the invoice's warnings.
  void verificaAdvertencia();
  /// Refuses while mandatory divergences exist.
  void verificaAdvertenciaObrigatoria();
  /// The screen by settlement mode and the newest workflow request.
  void verificaWorkflow();
  // the conference tab and the payment protocol
  /// The invoice's divergences (all, or those not handed to purchasing when the console is used).
  platform::db::TQuery *Q_Compra, *Q_DivergenciaCompra, *Q_ItensOcorencias, *Q_DivergenciaRecepcaoFisica, *Q_Protocolo;
  platform::db::TQuery* Q_DivergenciaRecepcaoFisicaDet;
  platform::vcl::TcxGrid *grd_Conferencia, *grd_DivergenciaCompra, *grd_ItensOcorrencias, *grd_RecepcaoFisica;
  platform::vcl::TcxGridDBTableView *view_Conferencia, *view_DivergenciaCompra;
  platform::vcl::TcxGridDBBandedTableView *view_ItensOcorrencias, *view_RecepcaoFisica;
  platform::vcl::TcxGridDBTableView* view_RecepcaoFisicaDet;
  platform::vcl::TDBMemo* DBMemoComoResolver;  ///< "Resolução da Divergência"
  platform::print::TppReport* ppProtocolo;
  /// A reception row chosen by the user: drawn without the selection colours.
  bool itemRecepcaoSelect = false;
  void TabSheetConferenciaShow(platform::vcl::TObject* Sender);
  void pgcConferenciaChange(platform::vcl::TObject* Sender);
  void tbsDivergenciaNotaShow(platform::vcl::TObject* Sender);
  void tbsDivergenciaCompraShow(platform::vcl::TObject* Sender);
  void tbsDivergenciaResolvidaShow(platform::vcl::TObject* Sender);
  void Q_DivergenciaRecepcaoFisicaAfterOpen(platform::db::TDataSet& DataSet);
  void Q_DivergenciaRecepcaoFisicaDetAfterOpen(platform::db::TDataSet& DataSet);
  void b_EnviarAnaliseClick(platform::vcl::TObject* Sender);
  void btnProtocoloClick(platform::vcl::TObject* Sender);
  void ppProtocoloBeforePrint(platform::vcl::TObject* Sender);
  /// The conference's datasets again (the tab shown, a close or reopen done).
  void AbreConferencia();
  /// The taxes' regeneration of an imported invoice at closing (the taxes area registers it).
  static core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)>& RegeneraTributacao();
  /// The average unit cost of an imported invoice's items (the cost area registers it).
  static core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)>& AtualizaCustoMedioUnitario();

  /// The invoice's automatic tax lines made again from its items (the key
  /// of the XML import while it drives the editor): the generated lines are
  /// deleted and the package generates them in one transaction, the caller's
  /// when one is open, so a failure leaves the lines as they were.
  void GeraTributacaoAutomatica();

  // ---- taxes tab, other taxes, occurrence reports (_Tributacao.cpp, _Boletim.cpp) ----------------
  /// ICMS/IPI/PIS/COFINS/ISS lines (V_TRIBUTACAO_ENTRADA by invoice and `frete`) and the other taxes.
  platform::db::TQuery *Q_Grid_Tributacao, *Q_Outra_Tributacao;
  platform::db::TDataSource *ds_grid_tributacao, *DS_Outra_Tributacao, *DS_BO;
  platform::db::TUpdateSQL *UpdateSQL1, *Upd_Outra_Tributacao;
  TSpeedButton *b_gera_tributacao, *b_add_tributacao;  ///< "Processar"; "Adiciona registro " (other taxes)
  platform::vcl::TcxGridDBTableView *view_Tributacao, *view_OutrosImpostos, *view_BoletimOcorrencia;
  platform::vcl::TcxGrid* grd_BoletimOcorrencia;
  platform::vcl::TPopupMenu *PopupMenu7, *PopupMenuBO;  ///< the other taxes' and the reports' grid menus
  TMenuItem *Adiciona7, *Modifica7, *Exclui7, *AdicionaBO, *ModificaBO, *ExcluiBO;
  void Edit1Exit(platform::vcl::TObject* Sender);
  void SpeedButton1Click(platform::vcl::TObject* Sender);
  void Edit1KeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  void b_gera_tributacaoClick(platform::vcl::TObject* Sender);
  void b_adiciona_tributacaoClick(platform::vcl::TObject* Sender);
  void b_exclui_tributacaoClick(platform::vcl::TObject* Sender);
  void view_TributacaoCellClick(platform::vcl::TObject* Sender);
  void ds_grid_tributacaoDataChange(platform::vcl::TObject* Sender);
  void Q_Grid_TributacaoAfterOpen(platform::db::TDataSet& DataSet);
  void Q_Grid_TributacaoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_Grid_TributacaoBeforePost(platform::db::TDataSet& DataSet);
  void b_add_tributacaoClick(platform::vcl::TObject* Sender);
  void b_modifica_tributacaoClick(platform::vcl::TObject* Sender);
  void b_del_tributacaoClick(platform::vcl::TObject* Sender);
  void view_OutrosImpostosDblClick(platform::vcl::TObject* Sender);
  void Q_Outra_TributacaoAfterOpen(platform::db::TDataSet& DataSet);
  void Q_Outra_TributacaoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_Outra_TributacaoBeforePost(platform::db::TDataSet& DataSet);
  /// The entry-date lock by the cost system's date; the regeneration runs in the sub-form's save.
  void Q_Outra_TributacaoAfterPost(platform::db::TDataSet& DataSet);
  void Q_Outra_TributacaoAfterScroll(platform::db::TDataSet& DataSet);
  /// Both tax grids reopened, the nature combo and "Processar" brought into line (nothing when Edit1 is empty).
  void AtualizaGridsTributacao(platform::vcl::TObject* Sender);
  /// The configured observation of a manual line (a row without company applies to all); "" when none.
  platform::Variant Observacao_Imposto(double CFOP, double Tipo_Imposto, double Tipo_Tributacao, double Codigo_empresa);
  /// Valor rounded to 2 or 4 places, halves to the even neighbour; other places leave it as it is.
  static double ArredondaCasas(int Casas, double Valor);
  /// PESO_LIQUIDO and PESO_BRUTO of the header from the items and their products.
  void PesoNota();
  /// FormShow 5, 7, 8: the tax grids reopened; Edit1 from the current line.
  void AbreTributacao();
  /// FormShow 12: the nature checked (edit state, Edit1 set), else Label32 emptied.
  void ValidaNaturezaAbertura();
  /// PageControl1Change 9 and 11 (the taxes tab shown or not), run after the screen state.
  void MostraAbaTributacao(TTabSheet* aba);
  /// Registers RegeneraTributacao ("Processar"); done at load, again by tests that replaced it.
  static void RegistraRegeneraTributacao();
  // occurrence reports
  void SpeedButton8Click(platform::vcl::TObject* Sender);
  void SpeedButton9Click(platform::vcl::TObject* Sender);
  /// One report's product total added to (Adiciona) or taken from the header's totals.
  void PreencherDados(bool Adiciona, double BO);
  /// A report linked to the invoice belongs to a sales order paid by card (species TIPO 'CT').
  bool VerificaBOPedidoCartao(double SequencialNota);
  /// FormShow 35: the financial rule editable unless a report was paid by card; after the screen
  /// state, the tax and report delete buttons by row and right.
  void HabilitaRegraFinanceira();
  struct Tributacao;
  std::unique_ptr<Tributacao, void (*)(Tributacao*)> m_tributacao{nullptr, nullptr};
  void montaTributacao();
  void criaSubFormsTributacao();
  void montaBoletim();
  // ---- items' life cycle: buttons, selection, dataset events, save checks, recalculation
  //      (_Itens.cpp, _ItensGravacao.cpp, _Recalculo.cpp)
  TPanel* Panel28;
  TSpeedButton *b_MarcarTodos, *b_DesmarcarTodos;  ///< "Selecionar Todos", "Desmarcar Todos"
  platform::vcl::TPopupMenu* PopupMenu4;
  TMenuItem *Adiciona3, *Modifica3, *Exclui3, *N5, *Seleciona1;
  /// The recalculation's item update (UPDATE of one item's shares and ICMS).
  platform::db::TQuery* Q_Atualiza_Item = nullptr;
  std::shared_ptr<platform::db::TQuery> m_atualizaItem;
  void b_add_itemClick(platform::vcl::TObject* Sender);
  void b_modifica_itemClick(platform::vcl::TObject* Sender);
  /// Deletes the ticked items, each with its dependent rows in one transaction.
  void b_exclui_itemClick(platform::vcl::TObject* Sender);
  void b_MarcarTodosClick(platform::vcl::TObject* Sender);
  void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  /// A row's check box changed: the post that follows is the selection's only.
  void view_ItensEntradaSELECIONADOPropertiesEditValueChanged(platform::vcl::TObject* Sender);
  void DS_Item_EntradaStateChange(platform::vcl::TObject* Sender);
  /// SELECIONADO := Valor on every row; the posts run no check and write nothing.
  void MarcaItens(int Valor);
  void ExibeHistoricoOC();
  /// The invoice's DIFAL payables, when the company generates them; no transaction of its own.
  void ExcluiTitulosDifal(double SequencialNotaEntrada, double CodigoEmpresa);
  /// The unit cost of every item again, when the first item's taxes can give credit.
  void atualizaDadosCustoMedioUnitario();
  void Q_Item_EntradaBeforeInsert(platform::db::TDataSet& DataSet);
  void Q_Item_EntradaBeforeEdit(platform::db::TDataSet& DataSet);
  /// The item-save chain.
  void Q_Item_EntradaBeforePost(platform::db::TDataSet& DataSet);
  /// A stored item: written, the header's totals and the invoice's automatic taxes made again.
  void Q_Item_EntradaAfterPost(platform::db::TDataSet& DataSet);
  void Q_Item_EntradaBeforeDelete(platform::db::TDataSet& DataSet);
  void Q_Item_EntradaAfterDelete(platform::db::TDataSet& DataSet);
  void Q_Item_EntradaBeforeScroll(platform::db::TDataSet& DataSet);
  void Q_Item_EntradaAfterScroll(platform::db::TDataSet& DataSet);
  /// The derivations and ICMS ST checks every posted item satisfies; aborts on refusal.
  void BeforePostItemEntrada();
  bool Verifica_RateioItem();
  std::string ValidaAlmoxarifado(double codigo_almoxarifado, double codigo_empresa, double codigo_material);
  /// The import data of the current item; refuses the first one missing.
  void validaDadosImportacao();
  /// The rounding remainders of the spread discount and expenses to the largest item; no transaction of its own.
  void AjustaDiferencaRateioNota(double DescontoNota, double AcrescimoNota, double SequencialNota);
  /// Refuses, before payables are added, items whose cost distribution does not add up.
  void verificaDivergenciaRateioItem();
  // due dates (the group " Títulos a Pagar ")
  /// Adds a due date: the remaining value less the withheld taxes, as the carrier's installments or one title.
  void b_add_vencimentoClick(platform::vcl::TObject* Sender);
  void b_modifica_vencimentoClick(platform::vcl::TObject* Sender);
  /// Detaches an advance or contract title, deletes any other; a carrier rule takes all of the invoice's titles.
  void b_exclui_vencimentoClick(platform::vcl::TObject* Sender);
  /// False, after its box, when a withheld tax type of the invoice has no title parameters for its company.
  bool Valida_GeracaoTitPagar_ImpostosRetidos(double sequencialNota);
  /// The three due-date buttons restricted by category.
  void controlaBotoesTitulosPagar();
  void Q_Titulo_PagarAfterScroll(platform::db::TDataSet& DataSet);
  /// The supplier's expense contracts with a pending value; the chosen one checked.
  void btnContratoClick(platform::vcl::TObject* Sender);
  void edtContratoExit(platform::vcl::TObject* Sender);
  /// The contract's open installments no other invoice took; the chosen one checked.
  void btnParcelaClick(platform::vcl::TObject* Sender);
  void edtParcelaExit(platform::vcl::TObject* Sender);
  /// The installment's due date may not come before the invoice's entry.
  void edtDataVencimentoExit(platform::vcl::TObject* Sender);
  /// Q_Titulo_Pagar read again (the advance picker attached titles).
  void ReabreTitulosPagar();
  /// A due date from the payment terms: Origem 1 the purchase orders delivered with the invoice (their
  /// schedule's payment forms), 0 the sales orders of IN-list key 70 (their condition's installments); the
  /// first candidate on or after the invoice's emission, as text in the short date format; empty for none.
  void BuscaVencimentoCondicaoPagamento(int Origem, std::string& Data);
  /// The number of the invoice's next payable title (TALVO_FIN.COMPLEMENTO_TITULO with the company's kind).
  std::string NumeroTituloComplemento();
  /// What the add leaves to the payable forms for the one title they create.
  struct TituloProposto {
    double restante = 0, retido = 0;
    platform::Variant credor, empresaLocal;
    /// The payment terms' due date (BuscaVencimentoCondicaoPagamento); "" when none.
    std::string dataProposta;
    /// The supplier's commitment (Q_Empenho).
    platform::Variant empenho;
  } tituloProposto;
  /// The header amounts' exits: every item's shares and ICMS again, in one transaction.
  void RecalculaImpostoItens();
  void RecalculaItensNota();
  /// The after-post work of an item save, run inside the item editor's save after its apply.
  void GravaItemPostado();
  /// The item editor's save posted a stored item whose work waits for the save's apply.
  bool itemPostadoPendente = false;
  /// A post outside any save: the transaction its before-post opened for the asset and CIAP writes, which the
  /// after-post ends with the item's own writes.
  std::shared_ptr<platform::db::TransactionGuard> transacaoPostItem;

  /// The list this editor belongs to.
  TF_Nota_Entrada_Novo& Lista() const { return *m_lista; }

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Nota_Entrada_Novo* m_lista;

  TSpeedButton* NovoBotaoBarra(const char* nome, const char* caption, const char* dica);
  void montaCabecalho();
  void montaPaginas();
  void montaDados();
  void reabreComChave(platform::db::TQuery& q, const char* parametro = "SEQUENCIAL_NOTA_ENTRADA");
  double chaveNota() const;
  std::string situacao() const;
  void geraItens();
  void geraTributacao();
  // header fields
  void montaCamposCabecalho();
  /// DBEdit1 is bound to the customer.
  bool modoCliente() const;
  void saiDoParceiro(TDBEdit* campo, TDBEdit* outro);
  /// The placeholders, `saindo` (a party field being left) counting as without the focus.
  void alternaCampos(platform::vcl::TWinControl* saindo);
  /// Sets TIPO_FRETE / the modality from the category's transport defaults.
  bool categoriaOuModeloMudou() const;
  /// Entering a date of an invoice with a linked occurrence report.
  void travaDataComBoletim(const char* campo, platform::vcl::TDBDateEdit* data);
  /// Runs one action of the tax-authority check with the editor's state of it.
  void comConsultaSefaz(const std::function<void(TConsultaSefaz&)>& acao);
  // financial distribution (U_Nota_Entrada_Detalhe_Novo_Distribuicao.cpp)
  void montaDistribuicao();
  void abreDistribuicao();
  void colunasDistribuicao();
  void abreAbaFinanceiro();
  void botoesDistribuicao();
  /// The header saved and back in edit state, as the tabs' actions require (editarAntes: put in
  /// edit state first, so an unchanged header is saved too).
  void gravaCabecalho(bool editarAntes = false);
  // links
  void montaVinculos();
  void criaSubFormsVinculos();
  void gravaAgora(platform::db::TQuery& q);
  // saving, closing and reopening
  void montaFechamento();
  void mostraDivergencias();
  void montaBaixa();
  void montaConferencia();
  bool ordensEntreguesVazias();
  struct Fechamento;
  std::unique_ptr<Fechamento, void (*)(Fechamento*)> m_fechamento{nullptr, nullptr};
};

/// The one editor; the list creates it (nil before and after).
extern TF_Nota_Entrada_Detalhe_Novo* F_Nota_Entrada_Detalhe_Novo;

// ---- the sub-forms, created with the editor and released with it ------------------------------
extern platform::vcl::TCustomForm* F_Nota_Entrada_Frete_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Ordem_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Item_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
extern platform::vcl::TCustomForm* F_Consulta_Divergencia_Detalhe_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Custo_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Tributacao_Novo;
extern platform::vcl::TCustomForm* F_Nota_Entrada_Detalhe_Anexos_Novo;

/// The item editor (its area registers it); created without owner.
core::TContrato<platform::vcl::TCustomForm*()>& CriaEditorItem();

/// A due-date action of the financial tab ("Adiciona", "Modifica", "Exclui") on the
/// editor's current title; the payables area registers it.
core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo& editor, const std::string& acao)>& AcaoVencimento();

}  // namespace entry_invoice
