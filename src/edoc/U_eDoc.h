// U_eDoc.h - the document manager "Gerenciador e-Doc" (TF_eDoc, global F_eDoc).
//
// Lists the electronic documents the suite recorded, lets the user select
// some and runs on the selection the operations that go through the outside
// document manager (ClienteManager.h). The frame: the entry points and the
// tabs they show, the selection (SEL) of each list and the work set built
// from it (Q_NFeSelecionada over TALVO.CLAUSULA_IN key 1), the connection
// set-up, the progress log and the records an operation carries.
//
// States of one use (the entry-invoice list creates, calls gerenciarNFe, releases):
//   1. created   FormCreate: FSemControle false, the invoicing-date control off
//   2. prepared  an entry point hid the other tabs, opened its list and,
//                when the company issues NF-e, configured the connection
//   3. shown     FormShow asked the manager for its mode; a failure sets
//                FSemControle (send, resolve and cancel refuse) until the end
//   4. closed    FormClose cleared the log; the entry point fills its result
//
// Operations of later issues (the CT-e, MDF-e and NFS-e cancellations,
// layouts and templates) say plainly that they are not available yet.
#pragma once

#include "core/forms/C_Form5.h"
#include "edoc/ClienteManager.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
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
}  // namespace platform::db
namespace platform::http {
class TIdHTTP;
}
namespace platform::print {
class TppImage;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TBitBtn;
class TCheckBox;
class TcxGrid;
class TcxGridDBTableView;
class TcxGridTableView;
class TComboBox;
class TDBText;
class TFolderDialog;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRichEdit;
class TTabSheet;
class TTimer;
}  // namespace platform::vcl

namespace edoc {

namespace cte {
struct TXMLAverbacao;
}

/// Which connection the point-of-sale operations use.
enum class TTipoConexao { tcBDE, tcDBE };
/// The kind of a point-of-sale document.
enum class TTipoEnvioNFCe { teNFCE, TeNFE, TeCFE };
/// Who drives the consumer-document operations (it decides how the coupon log is kept).
enum class TOrigemEnvio_Log { oePDV, oeGerenciadoreDOC, oeThreadEnvio };

/// One NF-e or NFS-e in an operation; NFe holds its TX2 block (empty until built).
struct TNFe {
  int id_nota = 0;
  std::vector<std::string> NFe;
  std::string chave_acesso, descricaoFormaEmissao, situacao, descricao_situacao;
};
/// The same for a CT-e.
struct TCTe {
  int id_cte = 0;
  std::vector<std::string> CTe;
  std::string chave_acesso, descricaoFormaEmissao, situacao, descricao_situacao;
};
/// The same for an MDF-e.
struct TMDFe {
  int id_mdfe = 0;
  std::vector<std::string> MDFe;
  std::string chave_acesso, descricaoFormaEmissao, situacao, descricao_situacao, retorno_completo;
};
/// One point-of-sale document (id of the sale in TALVO_PDV.CUPOM).
struct TNFCe {
  double id_NFCe = 0;
  std::vector<std::string> NFCe;
  std::string chave_acesso, situacao, descricao_situacao;
  TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::teNFCE;
};
/// One emission mode: the tpEmis code (1 normal), its name and the contingency reason.
struct TFormaEmissao {
  int codigo = 1;
  std::string descricao, MotivoContingencia;
};
/// A parsed service status.
struct TStatusNFCe {
  std::string Ambiente, SitScan, SitSefaz;
  int Modo = 0;
};

class TF_eDoc : public core::TF_Single_Form5 {
 public:
  explicit TF_eDoc(platform::vcl::TComponent* owner = nullptr);
  ~TF_eDoc() override;
  VCL_CLASS(TF_eDoc, TF_Single_Form5)

  // ---- tabs and lists
  platform::vcl::TPageControl* PageControl1;
  platform::vcl::TTabSheet* TabSheetNFe;          ///< "NFe"
  platform::vcl::TTabSheet* TabSheetCTe;          ///< "CTe"
  platform::vcl::TTabSheet* TabSheetNFSe;         ///< "NFSe"
  platform::vcl::TTabSheet* TabSheetRomaneio;     ///< "Romaneio"
  platform::vcl::TTabSheet* TabSheetOrdemCompra;  ///< "Ordem de Compra"
  platform::vcl::TTabSheet* TabSheetViagem;       ///< "Viagem"
  platform::vcl::TTabSheet* TabSheetMDFe;         ///< "MDFe"
  /// The one NF-e of gerenciarNFe (parameters ID_NOTA_FISCAL, PAIS).
  std::unique_ptr<platform::db::TQuery> Q_NFe;
  std::unique_ptr<platform::db::TDataSource> DS_NFe;
  /// The invoices of the manifests in key 14; SEL preset to 1 for P and D.
  std::unique_ptr<platform::db::TQuery> Q_Romaneio;
  std::unique_ptr<platform::db::TDataSource> DS_Romaneio;
  /// The invoices of one cattle purchase order (ID_ORDEM_COMPRA_GADO).
  std::unique_ptr<platform::db::TQuery> Q_OrdemCompra;
  std::unique_ptr<platform::db::TDataSource> DS_OrdemCompra;
  /// The closed CT-e of key 15; SEL preset for P and D outside a hand-typed category.
  std::unique_ptr<platform::db::TQuery> Q_Cte;
  std::unique_ptr<platform::db::TDataSource> DS_Cte;
  /// The closed CT-e of the trips of key 14 (or, with Q_ViagemCteNfe's text, of one manifest).
  std::unique_ptr<platform::db::TQuery> Q_Viagem;
  std::unique_ptr<platform::db::TDataSource> DS_Viagem;
  /// The outgoing service invoices whose ids stand under the key given as ID_NOTA_FISCAL.
  std::unique_ptr<platform::db::TQuery> Q_NFSe;
  std::unique_ptr<platform::db::TDataSource> DS_NFSe;
  /// The closed MDF-e of key 16 (or, with Q_MDFeRomaneioViagem's text, of a manifest or trip).
  std::unique_ptr<platform::db::TQuery> Q_MDFe;
  std::unique_ptr<platform::db::TDataSource> DS_MDFe;
  /// The CT-e and MDF-e work sets (key 1).
  std::unique_ptr<platform::db::TQuery> Q_CTeSelecionado;
  std::unique_ptr<platform::db::TQuery> Q_MDFeSelecionado;
  /// The trips of the CT-e that carry one manifest's invoices (SEQUENCIAL_ROMANEIO).
  std::unique_ptr<platform::db::TQuery> Q_VerificaFat_NFe_CTe;
  /// The MDF-e of a manifest (or its master) or of a trip.
  std::unique_ptr<platform::db::TQuery> Q_VerificaFatVia_MDFe;
  /// The work set: the notes of key 1 with company and sales settings.
  std::unique_ptr<platform::db::TQuery> Q_NFeSelecionada;
  /// The manager's settings of one company (CODIGO_EMPRESA).
  std::unique_ptr<platform::db::TQuery> Q_Parametros;
  std::unique_ptr<platform::db::TQuery> Q_ParametrosVendas;
  /// One row per kind of the given ids (TIPO, OBSERVACOES, ID), edited in memory only.
  std::unique_ptr<platform::db::TQuery> Q_Observacoes;
  std::unique_ptr<platform::db::TDataSource> DS_Observacoes;

  platform::vcl::TcxGrid* cxGridRomaneio;
  platform::vcl::TcxGridDBTableView* DBTVRomaneio;
  platform::vcl::TcxGrid* cxGridOrdemCompra;
  platform::vcl::TcxGridDBTableView* DBTVOrdemCompra;
  platform::vcl::TcxGrid* cxGridCTe;
  platform::vcl::TcxGridDBTableView* cxGridDBTCTeAvulso;
  platform::vcl::TcxGrid* cxGridViagem;
  platform::vcl::TcxGridDBTableView* cxGridDBTViagem;
  platform::vcl::TcxGrid* cxGridNFSe;
  platform::vcl::TcxGridDBTableView* cxGridNFSeDBTb;
  platform::vcl::TcxGrid* cxGridMDFe;
  platform::vcl::TcxGridDBTableView* cxGridDBTVMDFe;

  // ---- the NF-e tab's labels
  platform::vcl::TDBText* DBText4;  ///< CHAVE_ACESSO, with ppChaveAcesso
  platform::vcl::TGroupBox* GroupCancelamento;  ///< "Cancelamento"
  platform::vcl::TPopupMenu* ppChaveAcesso;
  platform::vcl::TMenuItem* CopiarChaveAcesso1;  ///< "Copiar Chave Acesso"

  // ---- panels and buttons
  platform::vcl::TPanel* Panel1;  ///< the operations
  platform::vcl::TPanel* Pnl_Impressao;  ///< print-only, for companies without NF-e
  platform::vcl::TPanel* Panel4;  ///< selection
  platform::vcl::TPanel* pnlStatusComunicacaoManager;
  platform::vcl::TLabel* lblStatusComunicacaoManager;
  platform::vcl::TPanel* pnlVerificaCertificado;
  platform::vcl::TPanel* pnlAlerta;
  platform::vcl::TLabel* LblDanfeDacte;  ///< "DANFE"
  platform::vcl::TLabel* lblExtras;  ///< "Extras"
  platform::vcl::TGroupBox* GroupBoxEdoc;  ///< "Gerenciador e-Doc"
  platform::vcl::TLabel* lblAmbiente;
  platform::vcl::TLabel* lblSefaz;
  platform::vcl::TLabel* lblScan;
  platform::vcl::TComboBox* comboModo;
  platform::vcl::TGroupBox* GroupBoxProgresso;  ///< "Progresso"
  platform::vcl::TRichEdit* RichProgresso;
  platform::vcl::TBitBtn *btnEnvia, *btnResolve, *btnCancela, *btnImprime, *btnPreview, *btnReenvia,
      *btnExporta, *btnInutiliza, *btnEncerra, *btnAtualizaStatus, *btnObservacoesRomaneio, *btnDocumentos,
      *btnTermoCompromisso, *btnObservacoesCompraGado, *btnComprovante, *BtnCertificados, *btnDesfazer,
      *BtnMonitoramento, *btnExportaRomaneioExcel, *btnImprimeNota, *BtnCancelaIntegral,
      *BtnCancelaFormulario, *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao;
  // the CT-e, trip and MDF-e tabs' own buttons
  platform::vcl::TBitBtn *btnAverbarSeguroManual, *btnObservacoesViagem, *btnDesfazerFaturamentoCTe,
      *btnAverbarSeguro, *btnObservacaoMDFe, *btnInserirCondutor;

  // ---- entry points
  /// Shows the NF-e tab on one note modally; the record holds its id, letter
  /// and situation text after the form closes (id 0 when it is not listed).
  TNFe gerenciarNFe(int id_nota_fiscal);
  /// The invoices of one cattle purchase order.
  void gerenciarOrdemCompra(int id_ordem_compra);
  /// The invoices of the manifests in key 14; the key is emptied in every case.
  void gerenciarRomaneio();
  /// The CT-e of key 15 on the CT-e tab.
  void gerenciarCTe();
  /// The CT-e of the trips of key 14 on the trip tab, with the first trip's MDF-e.
  void gerenciarViagem();
  /// The service invoices standing under key `chave`.
  void gerenciarNFSe(int chave);
  /// The MDF-e of key 16.
  void gerenciarMDFe();
  /// The trip tab on the CT-e of one manifest, shown when there are any.
  void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);
  /// The MDF-e tab on the MDF-e of a manifest or trip, when it has any.
  void verificarMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem);
  void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);
  /// The CT-e work set of the visible CT-e grid (key 1), reopened.
  platform::db::TQuery& selecionarCTe();
  /// The MDF-e work set (key 1), reopened.
  platform::db::TQuery& selecionarMDFe();
  /// The NFS-e work set: the ticked rows of the NFS-e grid (key 1), reopened.
  platform::db::TQuery& selecionarNFSe();
  void PageControl1Change(platform::vcl::TObject* Sender);
  /// The CT-e tab is the visible page, or the trip tab is visible and showing.
  bool abaCTeAtiva();
  bool abaMDFeAtiva();
  bool abaNFSeAtiva();
  int v_id_viagem_romaneio = 0;
  int v_sequencial_romaneio_viagem = 0;
  int v_sequencial_viagem_selecionada = 0;

  /// Refuses (warning, silent abort) a work set, walked from its current row,
  /// that holds a note neither authorised nor issued in contingency, or no note.
  void verificaSelecaoAutorizada(platform::db::TDataSet& q);
  /// None on the NF-e tab; the purchase-order or manifest view on theirs; else `v`.
  platform::vcl::TcxGridTableView* gridAtiva(platform::vcl::TcxGridTableView* v);
  /// The work set of the active tab (keys 1 and 10 rebuilt), reopened.
  platform::db::TQuery& selecionarNFe();
  /// The list query of the active tab; none on a tab without one yet.
  platform::db::TQuery* retornarQueryAtiva();
  /// After an operation: the active list reopened and the work set ticked again.
  void reselecionarDocumentos(platform::db::TDataSet& trabalho);
  void habilitarBotoesManager(bool habilitar, bool manterLaterais);
  /// Reads the settings of the active list's company; a failure is shown in
  /// the set-up error box and the connection keeps what it had.
  void configurarConexaoManager(const platform::Variant& cnpj);

  /// One line of the progress log in a colour (bold unless black).
  void exibirLog(const std::string& texto, std::int32_t cor);
  /// One consult line for the active tab (its kind and descriptions).
  TRetornoManager converterRetornoManager(const std::string& linha, double id);
  /// The NF-e consult by key, one line converted; an error reply raises.
  TRetornoManager consultarNFePorChave(const std::string& chave, double id);
  /// A reply interpreted: the document consulted again by key when
  /// `consultar` (the NF-e consult; the CT-e and MDF-e ones come with their
  /// tabs), else `texto` converted; then the EPEC notice and the contingency
  /// acceptance of `modo`. Raises "Atenção! O Manager eDoc encontrou
  /// problemas com esta NFe! Verifique! \r" + the error.
  TRetornoManager interpretarRetornoManager(int id, const std::string& chave, bool consultar, const std::string& modo,
                                            const std::string& texto);
  /// The description of a situation letter (first 100 characters).
  std::string buscarDescricaoSituacao(const std::string& letra);
  /// The database server's date and time; "Erro ao buscar a Data Servidor" on a failure.
  double fDataServidor();
  /// The same, a failure passed on as it is.
  double ServerDate();
  /// The user's own temporary folder with its trailing '/'; "" when there is none.
  std::string GetNomeDiretorioTemp();
  /// Raises EManagerEDoc for an error reply of this manager (its delimiter).
  void validaException(const std::string& resposta);
  /// True for an error reply.
  bool validaExceptionSemRetornarExcecao(const std::string& resposta);
  /// gera_doc_sem_validade_fiscal of the sales-order category of the NF-e's outgoing note; 0 without one.
  int geraDocSemValidadeFiscal(int id_nota_fiscal);

  // ---- the CT-e send (cte/U_eDocEnvioCTe.cpp)
  /// The mode chosen on a CT-e tab: 1 Normal, 5 FS-DA, 7 SVC-RS, 8 SVC-SP.
  std::pair<int, std::string> obterFormaEmissaoCTe();
  void setarFormaEmissaoCTe(TCTe& r);
  void setarSituacaoCTeProcessamento(double id_cte);
  void setarSituacaoCTeAutorizado(const TRetornoManager& r);
  void setarSituacaoCTeDigitacao(double id_cte);
  void setarSituacaoCTeDenegado(double id_cte);
  /// tipo "R": cancelled at the authority (the suite's steps run here), "N": by this form.
  void setarSituacaoCTeCancelado(const std::string& chave, const std::string& tipo, double id_cte);
  TRetornoManager consultarCTe(const std::string& chave, double id_cte);
  /// The cancellation event's XML; "" on any error.
  std::string buscarXMLCancelamentoCTe(const std::string& chave);
  void gravarXMLCTe(const TRetornoManager& r);
  /// The XML, then the state the reply's letter names (A, G, C, P; D only while resolving: discarded, typing).
  void aplicarRetornoCTe(const TRetornoManager& r, bool resolvendo = false);
  void exibirRetornoCTe(const TRetornoManager& r);
  void consultarStatusCTe();
  /// The status reply into the labels and the CT-e selector (an unknown mode word leaves it).
  void exibirStatusCTe(const std::string& status);
  /// The manager switched to `modo` (the selector's text).
  void alterarModoCTe(const std::string& modo);
  /// "CONTINGENCIA" when the manager's configuration runs FS-DA (the selector follows), else "NORMAL".
  std::string retornaModoCTe();
  /// "Resolve" on a CT-e tab: Normal mode only; each CT-e in P consulted and settled.
  void resolverCTe(platform::db::TQuery& trabalho);
  TRetornoManager resolverCTeDocumento(int id_cte, const std::string& chave);
  /// Raises "Problemas ao descartar CTe do Manager e-Doc!" + the error; a key the manager does not know passes.
  void descartarCTe(const std::string& chave);
  /// "Cancela" on a CT-e tab: the selection checked, the question, the dialog, each CT-e cancelled.
  void cancelarCTeFacade();
  void verificaSelecaoCancelamentoCTe(platform::db::TDataSet& q);
  void gerenciaCancelamentoCTe(platform::db::TQuery& q);
  /// A -> P, then the suite's cancellation and the manager's in one transaction: committed and C on 101
  /// or 135, rolled back and the state consulted otherwise; outside-issued CT-e are cancelled here only.
  void cancelarCTe(int id_cte);
  void cancelarCTeLocal(int id_cte, const std::string& data);
  /// documento_emitido_fora_sistema of the CT-e's category (0 without one).
  int documentoEmitidoForaSistema(int id_cte);
  /// The reply's code; 101 and 135 record the cancellation in the caller's transaction, any other raises.
  std::string validaRetornoCancelamentoCTe(const std::string& retorno, int id_cte);
  /// "Desfazer Manifestação" of the trip tab: the ticked CT-e in typing taken off their trip (or manifest).
  void btnDesfazerFaturamentoCTeClick(platform::vcl::TObject* Sender);
  void desfaturarCTe(int id_cte_viagem, int id_cte);
  /// The entry invoices of the cartas frete of the selection just printed (sets 6 and 5).
  void geraNotaEntradaCartaFrete();
  /// The e-mail on a CT-e tab: authorised or cancelled CT-e, each to the FA addresses of its taker.
  void reenviarEmailCTeFacade();
  void verificaSelecaoReenviarEmailCTe(platform::db::TDataSet& q);
  void gerenciaReenvioEmailsCte(platform::db::TDataSet& q);
  /// One request per FA address of the party `id_entidade`; a failure skips the CT-e's other addresses.
  void enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero, int id_entidade);
  void verificaSelecaoExportaXMLCTe(platform::db::TDataSet& q);
  /// The manager's XML as pasta/key.xml; a key that is not 44 digits is refused.
  void exportarXMLCTe(const std::string& chave, const std::string& pasta);
  /// "E" send or "R" resolve: each refused rule a warning.
  bool validarSelecaoCTe(const std::string& operacao);
  void reselecionarCTe(platform::db::TQuery& trabalho);
  /// "Envia" on a CT-e tab: checks, status, the batch; errors as red lines.
  void enviarCTe(platform::db::TQuery& trabalho);
  TRetornoManager enviarLoteCTe(platform::db::TQuery& trabalho);

  // ---- the insurance endorsement (cte/U_eDocAverbacaoCTe.cpp)
  /// "Averbar Seguro" of the CT-e and trip tabs: the run over the ticked CT-e; errors as red lines.
  void btnAverbarSeguroClick(platform::vcl::TObject* Sender);
  /// Endorses the selection, then resends the pending cancellations; the selection ticked again.
  /// `status`: the service's status consulted first (the send, resolve and cancellation did
  /// already, and a second consult would clear their log).
  void averbarSeguroCTe(platform::db::TQuery& selecao, bool status = true);
  /// The cancelled CT-e whose endorsement cancellation is pending, as the selection (set 1).
  platform::db::TQuery& selecionarCTeAverbacaoPendente();
  void processarAverbacaoCTe(platform::db::TQuery& selecao);
  /// One reply written on the CT-e's carrier insurance rows and its links, all or nothing.
  void gravarRetornoAverbacao(const cte::TXMLAverbacao& x, bool cancelamento, double id_cte);

  // ---- the CT-e TX2 builder (cte/U_eDocTX2CTe.cpp)
  /// The next CT-e batch number; the "incluirenviCTe" block appended unless the layout is 4.00.
  double gerarLoteCTe(std::vector<std::string>& lista);
  /// The incluirCTe block and its sub-blocks in r.CTe, r.chave_acesso set, the text stored on the CT-e.
  void gerarTX2CTe(TCTe& r);
  void gerarTX2CTeDocumentos(TCTe& r);
  void gerarTX2CTeComponentes(TCTe& r);
  void gerarTX2CTeCarga(TCTe& r);
  void gerarTX2CTeSeguro(TCTe& r);
  void gerarTX2CTeDocAnterior(TCTe& r);
  void gerarTX2CTeMultimodal(TCTe& r);
  void gerarTX2CTeComplemento(TCTe& r);
  void gerarTX2CTeComponentesComplemento(TCTe& r, int id_cte_complemento);
  void gerarTX2CTeValePedagio(TCTe& r);
  void gerarTX2CTeVeiculos(TCTe& r);
  void gerarTX2CTeMotoristas(TCTe& r);
  void gerarTX2CTeEmail(TCTe& r);
  /// The text in ARQUIVO_TX2 of the CT-e; a failure is ignored.
  void gravarTX2CTe(const TCTe& r);
  /// The checks of one CT-e before it joins a batch; each failure a red line.
  bool validarCTeEnvio(const std::string& numero, double id_cte);
  /// A state code (two letters, any case) or an empty text.
  static bool validaUF(const std::string& uf);

  // ---- the NF-e TX2 builder (U_eDocTX2NFe.cpp)
  /// The current row's field lines; null columns and the last (key) column are not written.
  static void adicionarCamposTX2(std::vector<std::string>& lista, platform::db::TDataSet& q);
  /// Appends "NumLote=" + the next batch number, and gives it.
  double gerarNumeroLote(std::vector<std::string>& lista);
  /// One complete INCLUIR .. SALVAR block in r.NFe, r.chave_acesso set, the
  /// block stored on the note; a check that refuses raises (the 16-19 payment
  /// check sets the note back to typing and aborts silently).
  void gerarTX2NFe(TNFe& r);
  void gerarReferenciasTX2NFe(std::vector<std::string>& lista, int id);
  void gerarCobrancaTX2NFe(std::vector<std::string>& lista, int id);
  void gerarExportacaoTX2NFe(std::vector<std::string>& lista, int id);
  void gerarObservacaoContribuinteTX2NFe(std::vector<std::string>& lista, int id);
  void gerarAutorizadosXMLTX2NFe(std::vector<std::string>& lista, int id);
  void gerarItensTX2NFe(std::vector<std::string>& lista, int id);
  void gerarDITX2NFe(std::vector<std::string>& lista, int item);
  void gerarAdicoesTX2NFe(std::vector<std::string>& lista, int item);
  void gerarExportacaoItemTX2NFe(std::vector<std::string>& lista, int item);
  void gerarDetExportTX2NFe(std::vector<std::string>& lista, int item);
  void gerarPagamentosTX2NFe(std::vector<std::string>& lista, int id);
  /// Stores the block in ARQUIVO_TX2; a failure is ignored.
  void gravarTX2NFe(const TNFe& r);
  /// Refuses an entry note (tpNF 0) whose category lacks the reversal movement type.
  void validarCategoriaNotaEntrada(int tpNF, int id);
  /// Refuses a series outside 920..969 for an individual issuer.
  void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica);
  /// "55" when the note has no model.
  std::string buscarModeloDocumentoNFe(int id);
  std::string buscarCNPJIntermediador(int id);
  std::string buscarIdentificacaoPerfil(int id);
  /// 0 entry, 1 outgoing.
  int buscarTipoDocumento(int id);
  /// From when the technical note applies; 0 when the database gives none.
  double buscarVigenciaNotaTecnica(const std::string& codigo, const std::string& modelo, const std::string& ambiente,
                                   const std::string& versao, int empresa);
  /// The same on the point of sale's connection.
  double buscarVigenciaNotaTecnicaFD(const std::string& codigo, const std::string& modelo, const std::string& ambiente,
                                     const std::string& versao, int empresa);

  // ---- NF-e transmission and state (U_eDocEnvioNFe.cpp)
  /// The send action over the work set; every error ends as red log lines.
  void enviarNFe(platform::db::TQuery& trabalho);
  /// "E" send or "R" resolve: false (after its warning) when the work set may not go.
  bool validarSelecaoNFe(platform::db::TQuery& trabalho, const std::string& operacao);
  /// The current row of the work set takes the number, series and key the database holds now for `id`.
  void atualizarNumeracaoNFe(platform::db::TQuery& trabalho, int id);
  /// Builds, sends and applies one batch; the last reply applied.
  TRetornoManager enviarLoteNFe(platform::db::TQuery& trabalho);
  /// One note once more with "ignorarmodo=true"; its reply applied.
  TRetornoManager reenviarNFe(const std::string& id, const std::string& chave);
  /// One converted reply applied to its note (A, G, C, P, D; any other word changes nothing).
  void atualizarSituacaoNFe(const TRetornoManager& r, bool reenviaEPEC);
  void setarNFeProcessamento(double id);
  /// A with protocol and date, and the XML, in one transaction; an XML
  /// that cannot be fetched is left unset with a red line.
  void setarNFeAutorizada(const TRetornoManager& r);
  /// The authorised XML of the reply, else fetched; "" when the manager has none.
  std::string buscarXMLNFe(const TRetornoManager& r);
  void gravarXMLNFe(const TRetornoManager& r);
  /// The builder's query of this SQL text, kept by the form and closed; its parameters are the caller's.
  platform::db::TQuery& consultaTX2(const std::string& sql);
  /// The note back to typing (D).
  void setarNFeDigitacao(double id);
  void setarNFeDenegada(double id);
  void validarRegraTransportadora(double id);
  /// Consults, resolves at the manager when the note is still open there, applies; errors only logged.
  TRetornoManager consultarResolverNFe(int id, const std::string& chave);
  /// The resolve action over the work set.
  void resolverNFeFacade(platform::db::TQuery& Q_Notas);
  /// Raises "Problemas ao descartar NFe do Manager e-Doc!" + the error.
  void descartarNFe(const std::string& chave);
  /// The NF-e service status into the labels and the selector.
  void consultarStatusNFe();
  /// Fills the status labels and the selector; gives the mode word.
  std::string validarStatus(const std::string& status, bool cte = false);
  /// NumeroAutomatico of the manager's configuration for "NFE", "NFCE", "MDFE" or "CTE"; "" when absent.
  std::string consultarNumeracaoAutomatica(const std::string& tipo);
  /// The selector's mode: (1 "Normal"), (5 "FS-DA"), (6 "SVC-AN"), (7 "SVC-RS"), (4 "EPEC").
  std::pair<int, std::string> obterFormaEmissaoNFe();
  /// Items Normal, FS-DA, the company's SVC, EPEC; Normal chosen.
  void carregarModosNFe();
  /// talvo_nfe.pkg_nota_fiscal.setarformaemissao with the current reason.
  void setarFormaEmissaoNota(double id, int forma, const std::string& justificativa);
  void aplicarFormaEmissaoNFe(TNFe& r, const std::pair<int, std::string>& forma);
  /// One log line of a document's reply, coloured by its situation.
  void exibirRetornoDocumento(const std::string& prefixo, const TRetornoManager& r);
  /// The chosen contingency reason ("" for none).
  std::string obterMotivoContingencia();
  platform::vcl::TComboBox* cbMotivoContingencia;  ///< "Motivo da Contingência"
  platform::vcl::TGroupBox* GroupBoxMotivoContingencia;

  // ---- emission modes and contingency (U_eDocModos.cpp)
  /// The ';'-separated reasons, blanks dropped, trimmed, none chosen.
  void carregarMotivosContingencia(const std::string& motivos);
  /// nvl(permite_contigencia_FSDA, 1) of the company is 1.
  bool permiteContingenciaFSDA(const platform::Variant& empresa);
  /// The selector's choice: FS-DA guard, the question, the switch; No goes back to the previous item.
  void comboModoCloseUp(platform::vcl::TObject* Sender);
  /// Switches the NF-e mode at the manager; errors become the error box and a new status reading.
  void alterarModoNFe(const std::string& Modo);
  /// Logs the reply's text after its first delimiter.
  void validarModo(const std::string& resposta);
  /// The stand-by timer by the company's EPEC control (warning and silent abort without interval).
  void HabilitarControleContingenciaEPEC(bool Habilitar);
  /// Under normal mode with the control on: the banner of EPEC notes not yet authorised.
  void TrataIndicadoresContingencia(const std::pair<int, std::string>& forma);
  void TimerStandByTimer(platform::vcl::TObject* Sender);
  void TimerAtualizaStatusTimer(platform::vcl::TObject* Sender);
  void btnAtualizaStatusClick(platform::vcl::TObject* Sender);
  void btnContingenciaClick(platform::vcl::TObject* Sender);
  /// The expiry warning of the certificate for "nfe", "cte", "mdfe" or "nfse"; never stops the form.
  void VerificaVencimentoCertificado(const std::string& tipo);
  /// "CERTIFICADO VENCIDO EM" in the reply: the failure panel with its text, true.
  bool verificaCertificadoVencido(const std::string& resposta);
  void exibirPainelFalhaComunicacao(bool Exibir, const std::string& mensagem);
  /// 108 or 109 with "PARALISADO": the red line, true.
  bool verificaServicoParalisado(const std::string& resposta);
  // For other programs (no caller in the library): the configuration reply of
  // the NF-e (resp. NFC-e) modes, unchanged; the NF-e mode switched to a mode
  // word with its information box, errors in the error box; the status reply
  // after its error check (a certificate reported expired passes).
  std::string ConsultaFormaEmissaoNFE();
  std::string ConsultaFormaEmissaoNFCE();
  void AlterarModoNFeParametros(const std::string& modo);
  std::string ConsultarStatusNFeParametros();
  platform::vcl::TTimer* TimerAtualizaStatus;  ///< 180000 ms: the status button again
  platform::vcl::TTimer* TimerStandBy;         ///< controle_epec_intervalo minutes
  platform::vcl::TLabel* lblTextoDocumentosPendentes;
  platform::vcl::TLabel* lblInfoCertificado;
  platform::vcl::TLabel* lblInfoDataCertificado;  ///< "Data Certificado"
  platform::vcl::TBitBtn* btnContingencia;
  bool vPermiteContigenciaFSDA = false;

  // ---- printing through the manager (printing/U_eDocImpressao.cpp)
  platform::vcl::TLabel* lblImpressao;                  ///< "Impressão"
  platform::vcl::TCheckBox* CheckUtilizaImpressaoEdoc;  ///< "Utilizar Gerenciador eDoc"
  platform::vcl::TComboBox* ComboBoxImpressoras;        ///< item 0 "Impressora Padrão eDoc": no name sent
  /// The user's printer preference (ID_ENTIDADE), edited in memory; written on close.
  std::unique_ptr<platform::db::TQuery> Q_UsuarioPreferencias;
  /// "Imprime": the selection of the visible tab printed by the manager, or
  /// its PDFs downloaded, merged and printed; the three closing messages.
  void imprimeFacade();
  /// "Preview": the tab's documents' PDFs downloaded, merged and opened; errors logged in red.
  void previewFacade();
  void previewNFe();
  void previewNFSe();
  void previewCTe();
  void previewMDFe();
  /// The "IMPRESSORA=" line of an NFS-e's TX2 from the user's preference; none for the manager's default.
  void gerarLinhaImpressoraNFSe(std::vector<std::string>& lista);
  /// The chosen manager printer; "" for the manager's default.
  std::string impressoraSelecionada();
  /// Whether the DANFE shows taxable units: 1 for an item of set 1 whose unit differs from its taxable one.
  void configurarImpressaoUnidadeTributada();
  void carregarPreferenciasImpressao();
  void CheckUtilizaImpressaoEdocClick(platform::vcl::TObject* Sender);
  /// The ';'-separated names after item 0; the saved one chosen (item 0 when absent).
  void carregarImpressorasEdoc(const std::string& lista, const std::string& salva);
  void ComboBoxImpressorasCloseUp(platform::vcl::TObject* Sender);
  /// The preference written (updated or inserted) in one transaction; a failure is logged in red.
  void gravarPreferenciasImpressao();
  /// The preferred printer for the TX2, unless the manager's default is chosen; null without one.
  platform::Variant impressoraPreferida();
  /// The manager's reply `endereco` downloaded as `nome` into the user's temporary folder:
  /// http(s) only, the cookie only to the manager's own host, a PDF only; raises otherwise.
  std::string baixarPdf(const std::string& endereco, const std::string& nome);
  /// The bytes at the manager's reply `endereco` (for `nome`), with the same address and cookie rules.
  std::string baixarArquivo(const std::string& endereco, const std::string& nome);

  // ---- invoices on pre-printed forms (printing/U_eDocImpressaoLayout.cpp)
  void btnImprimeNotaClick(platform::vcl::TObject* Sender);
  /// The selected NF-e (at most 50, all in D) printed in order, each on its
  /// category's layout after the number confirmation and one choice of printer
  /// for the run (Cancel prints nothing), and set to A; a failure shows its
  /// message and prints no further invoice. The selection is ticked again.
  void imprimirNotaLayout(platform::db::TQuery& selecao);
  /// The three refusals with their warnings; false when refused.
  bool validarSelecaoImpressaoNota(platform::db::TDataSet& selecao);
  /// The "Custom" form of 18 × 18 cm on the printer the layouts print on (the one chosen).
  void AtribuiPropriedadesImpressora();
  void CriaNovoReport();
  void removerFontesDadosNota();
  void criarFontesDadosNota(double id_nota_fiscal);
  /// The invoice's situation set to A in its own transaction.
  void setarNFeImpressa(double id_nota_fiscal);
  /// The printer of the user's preference row (trimmed), "" for the default.
  std::string impressoraLayout();
  std::unique_ptr<platform::db::TQuery> Q_NotaFiscal, Q_ItemNota, ppQ_LayoutNota;
  /// The invoice report, rebuilt for every invoice.
  platform::vcl::TComponent* CurrentReport = nullptr;

  // ---- number-range voiding (dialogs/U_Inutilizacao_eDoc.cpp)
  /// The log emptied, then inutilizarFacade.
  void btnInutilizaClick(platform::vcl::TObject* Sender);
  /// The MDF-e tab: "Falta Desenvolver!"; the CT-e tab: not available yet; else the NF-e
  /// (or, with the NFS-e tab showing, NFS-e) voiding dialog, modal, released afterwards.
  void inutilizarFacade();

  // ---- the carriers' e-mails (side_jobs/U_eDocEmailTransportadora.cpp)
  /// The authorised NF-e of `query` (the manifest tab's selection) told to their manifests' carriers:
  /// one queued notification per carrier address, ten invoices at most per e-mail; every problem a log line.
  void EnviarEmailTransportadora(platform::db::TQuery& query);

  // ---- the shipping file (side_jobs/U_eDocArquivoExpedicao.cpp)
  /// Each NF-e of `selecao` whose customer asked for it: its shipping file in the customer's
  /// layout queued by e-mail to each FA address; every problem a red line, the next NF-e goes on.
  void enviarArquivoExpedicao(platform::db::TQuery& selecao);
  /// One NF-e's file: `campos` the layout's fields (CAMPO, DESCRICAO, FORMATO) in order.
  void gerarArquivoExpedicao(platform::db::TDataSet& campos, const std::string& numero, const platform::Variant& empresa,
                             const std::string& nome, int layout, int id_nota_fiscal, int entidade);
  /// FORMATO of the layout; "" when there is none.
  std::string buscarFormatoLayout(int layout);
  /// "F", "T" or "P": one CR LF line per row of `dados`, in CP1252.
  void gravarArquivoTextoExpedicao(platform::db::TDataSet& dados, const std::string& formato, int layout,
                                   const std::string& arquivo);
  void gravarArquivoCSVExpedicao(platform::db::TDataSet& dados, int layout, const std::string& arquivo);
  /// One line: an array of one object per row (ASCII, other characters as \u escapes).
  void gravarArquivoJSONExpedicao(platform::db::TDataSet& dados, int layout, const std::string& arquivo);
  /// `numero` through the number mask (a "," mask gives a decimal comma); "" for null.
  std::string formatarNumeroMascara(const std::string& mascara, const platform::Variant& numero);
  /// A 'DD/MM/YYYY HH24:MI:SS' text through the date mask.
  std::string formatarDataMascara(const std::string& valor, const std::string& mascara);
  /// `valor` (a blank when empty) padded with blanks, or cut, to the mask's length.
  std::string completarEspacos(const std::string& mascara, const std::string& valor);
  /// The file queued as one notification with its attachment (all or nothing) to `destinatario`;
  /// "<NUMERO_PEDIDO>" is the order of the NF-e `chave`. Failures are red lines.
  void gerarNotificacaoArquivoExpedicao(const std::string& arquivo, const std::string& destinatario,
                                        const platform::Variant& empresa, const std::string& documento,
                                        const std::string& chave);
  /// The distinct FA addresses of an entity, in the order they were entered.
  std::vector<std::string> emailsFaturamento(int entidade);
  /// 1 while the current NF-e's file was produced without error.
  int FcontrolaExibicaoMSGExpedicao = 0;
  /// The shipping-file template exists (set by gerarNotificacaoArquivoExpedicao).
  bool vExisteAutoTexto = false;

  // ---- the NF-e e-mail and XML export (U_eDocEmailXml.cpp)
  platform::vcl::TFolderDialog* siSelecionaPasta;
  void btnReenviaClick(platform::vcl::TObject* Sender);
  void btnExportaClick(platform::vcl::TObject* Sender);
  void reenviarEmailFacade();
  void exportarXmlFacade();
  /// Refuses (warning, silent abort) a selection empty or holding a note neither authorised nor cancelled.
  void verificaSelecaoReenviarEmail(platform::db::TDataSet& q);
  void verificaSelecaoExportaXml(platform::db::TDataSet& q);
  void gerenciaReenvioemails(platform::db::TDataSet& q);
  /// One request per FA address of the recipient; an error skips the note's other addresses.
  void reenviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero, int entidade);
  void gerenciaExportacao(platform::db::TDataSet& q, const std::string& pasta);
  /// The FA addresses of the note's recipient and of its carrier, each joined with ',' in the
  /// rows' order; the note's number when it has any.
  struct EmailsNota {
    std::string destinatario, numero, transportadora;
  };
  EmailsNota buscarEmailsNota(int id_nota_fiscal);
  /// The e-mail lines of the note's TX2 block (none when it has no address), before its SALVAR.
  void incluirEmailsTX2NFe(std::vector<std::string>& lista, int id_nota_fiscal);
  /// The same for an NFS-e's TX2 block (before its SALVARRPS): addresses joined with ';', no "AnexaPDF".
  void incluirEmailsTX2NFSe(std::vector<std::string>& lista, int id_nota_fiscal);
  /// The manager's XML of the key, bytes as served, as pasta/key.xml (written whole or not at all).
  void exportarXmlNFe(const std::string& chave, const std::string& pasta, int id);
  /// The NFS-e's XML (the NFS-e tab): its number and date, the company's city and CNPJ; as pasta/number.xml.
  void exportarXmlNFSe(const std::string& pasta, int id);

  // ---- NF-e cancellation (U_eDocCancelamentoNFe.cpp)
  /// "Cancela": refused (warning, silent stop) without the manager; else cancelarFacade.
  void btnCancelaClick(platform::vcl::TObject* Sender);
  /// The documents selected on the active tab cancelled; every error ends as red log lines.
  void cancelarFacade();
  /// Refuses (warning, silent abort) a selection with a note not authorised, none, one in SCAN,
  /// a closed slaughter date or collection guides; a note with a return occurrence is skipped.
  void verificaSelecaoCancelamento(platform::db::TDataSet& q);
  /// The NF-e's sales order has a return-occurrence item.
  bool VerificaBO(int id_nota_fiscal);
  /// The dialog, then each selected note cancelled (at the manager or in the database);
  /// boxes moved for a new invoicing go back for every note that did not end cancelled.
  void gerenciaCancelamento(platform::db::TQuery& q);
  /// A -> P (committed) -> cancelar_nfe and the manager's cancel in one transaction, committed
  /// with the C state only when the consult by key says C; otherwise rolled back and the note
  /// put in the state consulted (P stays when no answer came).
  void cancelarNFe(const std::string& chave, int id);
  /// A printed invoice cancelled in the database alone.
  void cancelarNotaImpressa(int id);
  /// talvo_nfe.pkg_nota_fiscal.cancelar_nfe with the dialog's data, in the caller's transaction.
  void registrarCancelamentoNota(int id, const platform::Variant& data);
  /// The manager's message kept; the note consulted by key into `r`.
  void validaRetornoCancelamento(const std::string& resposta, const std::string& chave, TRetornoManager& r, int id);
  /// C with protocol, date and the cancellation XML (a red line when the manager has none).
  /// `registrar`: cancelar_nfe first and a transaction of its own (the consult and resolve
  /// flows); the cancellation itself passes false inside its transaction.
  void setarSituacaoNFeCancelada(const std::string& chave, const std::string& protocolo, const std::string& data,
                                 int id, bool registrar = true);
  /// The cancellation XML through "</procCancNFe>"; "" when the manager has none or fails.
  std::string obterXmlCancelamentoNFe(const std::string& chave);
  /// What the cancellation dialog hands back.
  void dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                         int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota);
  /// The print panel's cancellation: 0 "Integral", 1 "Formulário".
  void cancelarImpressao(int imprime);
  void BtnCancelaIntegralClick(platform::vcl::TObject* Sender);
  void BtnCancelaFormularioClick(platform::vcl::TObject* Sender);
  void habilitaControlesImpressao(bool habilitar, int habilitarCasoException);
  /// One row of TALVO_NFE.NOTA_FISCAL by id with its cancellation date (now when none).
  std::unique_ptr<platform::db::TQuery> Q_cancelamento;
  std::string vJustificativaCanc, vMotivoCanc, vTipoNotaCanc = "0", vMensagemCanc;
  bool vConfirmaCanc = false;
  int vReimprimeCanc = 0, vRecepcaoCanc = 0, vPedidoDestinoCanc = 0;
  /// The purchase-order entry: the slaughter date is closed in the slaughter-map assessment.
  bool V_ValidaSigSifApuracaoFechamentoAbate = false;

  // ---- the points of sale's consumer documents (pdv/); every database step runs on the
  // calling program's connection (pdv/Global_Library.h)
  /// Emission modes (pdv/U_eDocModosPDV.cpp): the manager of the company's point of sale
  /// (0: its first); the six "Atenção! ... não configurado!" refusals; no row changes nothing.
  void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                               TOrigemEnvio_Log Origem_Envio_log);
  bool verificarManagerAtivoNFCe();
  TStatusNFCe ConsultarStatusNFCe(platform::vcl::TRichEdit* mmFita);
  TStatusNFCe ConsultarStatusNFe(platform::vcl::TRichEdit* mmFita);
  /// The NFC-e status reply: Ambiente, SitScan, SitSefaz and Modo (a word it does not know leaves Modo 0).
  TStatusNFCe ValidarStatusNFCe(const std::string& retorno);
  /// The NF-e status reply (13 characters skipped after "SCAN=" and "NORMAL=").
  TStatusNFCe ValidarStatusNFeParametros(const std::string& retorno);
  /// Code 1 asks "1", 5 "FSDA", 9 "10", any other an empty word; an error is a dialog.
  void SetarModoManagerNFCe(const std::string& modo);
  void AtualizarTipoEmissaoPDVs(const std::string& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                const std::string& Motivo_Contingencia, double Data_Contingencia);
  void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                             const std::string& Motivo, const std::string& Usuario,
                             const std::string& ContingenciaForma, TTipoConexao TipoConexao);
  void TratarRejeicaoManagerNFCe(const std::string& retorno, double idCupom);
  void CarregarMotivosContingenciaNFCe(platform::vcl::TComboBox* Combo);
  /// The manager settings of the company's points of sale (CODIGO_EMPRESA, SEQUENCIAL_PDV; 0 all).
  std::unique_ptr<platform::db::TQuery> Q_Parametros_NFCe_DBE;
  TTipoConexao FtipoConexao = TTipoConexao::tcBDE;
  TOrigemEnvio_Log fOrigemEnvioNota = TOrigemEnvio_Log::oeGerenciadoreDOC;

  /// The NFC-e TX2 builder (pdv/U_eDocTX2NFCe.cpp): the coupon's block into r.NFCe
  /// (the 16-19 payment before the note's date logs red and aborts silently).
  void gerarTX2NFCe(TNFCe& r, platform::vcl::TRichEdit* mmFita);
  void gerarItensTX2NFCe(std::vector<std::string>& lista, platform::vcl::TRichEdit* mmFita, double idCupom);
  void gerarPagamentosTX2NFCe(std::vector<std::string>& lista, double idCupom);
  void incluirEmailsTX2NFCe(std::vector<std::string>& lista, platform::vcl::TRichEdit* mmFita,
                            TTipoEnvioNFCe TipoEnvio, double idCupom);
  /// name=value of every column of the current row but the last, nulls skipped.
  static void gerarTagsFD(std::vector<std::string>& lista, platform::db::TDataSet& q);
  int buscarEmpresaCupom(double idCupom);
  int buscarCategoriaCupom(double idCupom);
  std::string buscarCNPJIntermediadorCupom(int categoria);
  std::string buscarPerfilIntermediadorCupom(int categoria);
  std::string buscarModeloDocumentoCupom(double idCupom);
  /// The environment letter of the label; without one, the manager's NFC-e status ("P" when empty).
  std::string ambienteNFCe();

  /// The NFC-e life cycle (pdv/U_eDocNFCe.cpp).
  bool EnviarNFCe(double idCupom, platform::vcl::TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                  TTipoEnvioNFCe TipoEnvio);
  bool ReenviarNFCe(double idCupom, platform::vcl::TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                    const std::string& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
  std::string ResolverNFCe(double id_cupom, const std::string& chave_Acesso, platform::vcl::TRichEdit* mmFita,
                           TTipoEnvioNFCe TipoEnvio);
  TRetornoManager ConsultarNFCe(double id_Cupom, const std::string& chave_Acesso, platform::vcl::TRichEdit* mmFita,
                                TTipoEnvioNFCe TipoEnvio);
  void CancelarNFCe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                    platform::vcl::TRichEdit* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio);
  void ImprimirNFCe(const std::string& chave_acesso, platform::vcl::TRichEdit* mmFita);
  void PreviewNFCe(const std::string& chave_acesso, platform::vcl::TRichEdit* mmFita);
  void EnviarEmailNFCe(double idCupom, const std::string& Emails, const std::string& Chave_Acesso,
                       platform::vcl::TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void RecuperarXMLNFCe(const std::string& chave_acesso, platform::vcl::TRichEdit* mmFita, double id_Cupom,
                        TTipoEnvioNFCe TipoEnvio);
  void DescartarNFCe(double id_cupom, const std::string& chave_Acesso, platform::vcl::TRichEdit* mmFita,
                     TTipoEnvioNFCe TipoEnvio);
  double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
  void RegistrarLogNFCe(const std::string& Ocorrencia, platform::vcl::TRichEdit* mmFita, double idCupom);
  void GravarXMLRetornoSefaz(const std::string& XMLEnvio_RetornadoSEFAZ, const std::string& RetornoSEFAZ,
                             double id_cupom);
  /// A point-of-sale sale sent as NF-e; `r` gets the error text when it fails.
  void enviarNFePDV(platform::vcl::TRichEdit* mmFita, const TFormaEmissao& forma, TRetornoManager& r,
                    TTipoEnvioNFCe TipoEnvio, double idCupom);
  /// A range of NFC-e numbers voided (NF-e path for the other kinds); `MostrarExcecao` raises a reply
  /// that holds an error, a rejection or no "102" with the text after its second delimiter.
  TRetornoManager InutilizarNFCe(const std::string& Serie, const std::string& NotaIni, const std::string& NotaFin,
                                 const std::string& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
  /// The print step of a consumer document ("I" after an authorisation, "R" a reprint).
  std::string ImprimirNFe_NFCeManagerEdoc(const std::string& ID_CUPOM, const std::string& chave_acesso,
                                          TTipoEnvioNFCe TipoEnvio, const std::string& TipoImpressao);
  /// The CF-e SAT operations (pdv/U_eDocCFe.cpp) on the point of sale's SAT service.
  TRetornoManager EnviarCFeSAT(double id_Cupom, platform::vcl::TRichEdit* mmFita,
                               TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
  bool ReenviarCFe(double idCupom, platform::vcl::TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                   const std::string& UserName, TTipoEnvioNFCe TipoEnvio);
  void CancelarCFe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                   platform::vcl::TRichEdit* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio);
  /// The coupon of Q_NFCe (P_ID_CUPOM) and of Q_Cancelamento_NFCe.
  std::unique_ptr<platform::db::TQuery> Q_NFCe, Q_Cancelamento_NFCe;

  // ---- payment documents of the selection (side_jobs/U_eDocDocumentos.cpp)
  /// "Documentos": routes "PM" and "PA" register the titles at the boleto service; route "SM" opens
  /// the templates of the selected CT-e on the CT-e tabs, else the duplicates, boletos, voucher and
  /// stub list of the NF-e selection; any other route does nothing.
  void btnDocumentosClick(platform::vcl::TObject* Sender);
  /// After a send on the manifest tab: the boletos of `q` by the company's route.
  void gerenciarBoletosEnvio(platform::db::TQuery& q);
  /// The boleto form on the authorised notes of `q` paid by boleto (0 send, 1 resend); every outcome logged.
  void gerarBoletosNotas(platform::db::TQuery& q, int operacao);
  /// No open receivable belongs to an invoice of key 9.
  bool verificarTitulosBaixados();
  /// Every account of the receivables of the notes of key 7 homologated (a Supplier Pay group always
  /// passes); false without any.
  bool contasBoletoHomologadas();
  /// TIPO_REMESSA of the default account of the listed titles; "SM" when it has none.
  void buscarTipoRemessa(std::string& rota);
  /// The listed titles (manifest tab, or the NF-e tab's note) numbered, registered and printed at the
  /// boleto service; a title whose nosso número fails is left out with a red line.
  void solicitarBoletosPlugBoleto();
  void imprimirBoletosPlugBoleto();
  /// The title's nosso número in a transaction of its own; false, rolled back, on a failure (`erro` its text).
  bool gerarNossoNumero(int sequencial_titulo_receber, std::string* erro = nullptr);
  void abrirNotasPlugBoleto();
  void abrirTitulosPlugBoleto();
  void fecharConsultasPlugBoleto();
  void Visi(platform::db::TDataSet& DataSet);
  void Q_NotasPlugBoletoBeforeOpen(platform::db::TDataSet& DataSet);
  void Q_NotaSaidaPlugBoletoBeforeOpen(platform::db::TDataSet& DataSet);
  void Q_Obs_BancosBeforeOpen(platform::db::TDataSet& DataSet);
  void Q_SolicitaPlugBoletoBeforeOpen(platform::db::TDataSet& DataSet);
  /// The outgoing invoices of the NF-e of key 7, with DUPLICATA "S" for a collection kind of type CA.
  std::unique_ptr<platform::db::TQuery> Q_Documentos_Financeiros;
  /// The unused devolution voucher of the NF-e (ID_NOTAFISCAL) and the stubs of the listed manifests' customers.
  std::unique_ptr<platform::db::TQuery> QVoucher, Q_Relatorio;
  /// The open titles for the boleto service (FSQLPlugBoleto, before open Visi), the manifests' and the NF-e
  /// tab's invoices, the account's remark and the titles to print.
  std::unique_ptr<platform::db::TQuery> Q_ParametrosPlugBoleto, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto,
      Q_Obs_Bancos, Q_SolicitaPlugBoleto;
  std::unique_ptr<platform::db::TDataSource> DS_Voucher, DS_Relatorio;
  platform::print::TppReport* ppVoucher;    ///< "VOUCHER"
  platform::print::TppReport* ppRelatorio;  ///< "Relação de Canhotos"
  platform::print::TppImage *ppImage3, *ppImage7;
  std::string FSQLPlugBoleto;

  // ---- the shipping-manifest tab and the side jobs of invoicing (side_jobs/U_eDocRomaneio.cpp)
  void Q_RomaneioAfterOpen(platform::db::TDataSet& DataSet);
  void Q_RomaneioAfterScroll(platform::db::TDataSet& DataSet);
  void Q_VerificaControleBeforeOpen(platform::db::TDataSet& DataSet);
  void btnExportaRomaneioExcelClick(platform::vcl::TObject* Sender);
  void BtnMonitoramentoClick(platform::vcl::TObject* Sender);
  void btnTermoCompromissoClick(platform::vcl::TObject* Sender);
  /// The manifest's trip CT-e on the trip tab, when it has any.
  void verificarViagemRomaneio(int sequencial_romaneio);
  /// With the billing-date control on, every normal-mode row of the manifest list belongs to the chosen date;
  /// each refusal is an error box and a silent stop.
  void verificarDatasFaturamento();
  void validarDataFaturamento(const std::string& dataFaturamento, const std::string& dataSaida, int empresa);
  /// Supplier Pay's pre-authorisations of the work set checked again; a failure raises (the send stops).
  void revalidarPreAutorizacoesSupplierPay();
  /// The card pre-authorisations of the notes being sent (D); each refused note goes to P and is returned.
  std::vector<int> validarPreAutorizacoesCartao();
  void enviarFaturamentoSupplierPay();
  void solicitarBoletosSupplierPay();
  void capturarTransacoesCartao();
  /// The invoicing cancelled at Supplier Pay for a cancelled NF-e of a Supplier Pay order; a failure sets
  /// the note to P and raises.
  void cancelarFaturamentoSupplierPay(int id_nota_fiscal);
  void enviarViagensMonitoramento();
  void cancelarViagensMonitoramento();
  /// Each manifest of the authorised selection whose customer uses traceability; a failure is a red line.
  void enviarRastreabilidadeRomaneios();
  /// The manifest's reclassification posted (kind "FAT") when `possuiReclassificacao` and the resource is
  /// enabled; raises "Erro ao comunicar com o WebHooks \r" + the reason.
  void enviarReclassificacaoWebhook(const std::string& id, const std::string& operacao, bool possuiReclassificacao);
  bool romaneioPossuiReclassificacao(double sequencial_romaneio);
  /// The units the invoice's withheld ICMS-ST control rows used given back to the other invoices' rows of
  /// the same entry item, in the caller's transaction.
  void recalcularControleICMSSTRetido(const std::string& sequencial_nota_saida);
  void excluirControleICMSSTRetido(int sequencial_nota_saida);
  /// A slaughter batch of the order is in a closed SIGSIF apuration.
  bool existeApuracaoAbateFechada(int id_ordem_compra_gado);
  std::unique_ptr<platform::db::TQuery> Q_VendasCartao, Q_HistoricoTransacaoCartao, Q_SupplierPayClientes,
      Q_SupplierNotaCancelamento, Q_RomaneioEnvioXMLMonitoramento, Q_RomaneioXMLSafeTrace, Q_VerificaControle;
  int v_sequencial_romaneio_selecionado = 0;
  /// The billing-date control: 1 on; the date ("dd/mm/yyyy") and its company.
  int vParametroDataFaturamento = 0;
  std::string vDataFaturamento;
  int vCodigoEmpresa = 0;

  // ---- undoing the invoicing of manifest orders (side_jobs/U_eDocDesfazerFaturamento.cpp)
  /// "Desfazer Faturamento": each ticked row undone in its own transaction.
  void btnDesfazerClick(platform::vcl::TObject* Sender);
  /// Refuses (warning, silent stop) an empty selection or one with a document not in typing that is neither
  /// billed by order, an imported CT-e nor a re-delivery.
  void verificaSelecaoFaturamento(platform::db::TDataSet& q);

  // ---- the MDF-e TX2 builder (mdfe/U_eDocTX2MDFe.cpp)
  /// The next MDF-e batch number.
  double gerarNumeroLoteMDFe();
  /// The MDF-e's lines (layout 3.00) in mdfe.MDFe, its key in mdfe.chave_acesso, the text stored.
  void gerarTX2MDFe(TMDFe& mdfe, double lote);
  void incluirMunicipioCarregamentoMDFe(TMDFe& mdfe);
  void incluirPercursoMDFe(TMDFe& mdfe);
  void incluirMunicipioDescargaMDFe(TMDFe& mdfe);
  void incluirCTeMDFe(TMDFe& mdfe, const std::string& municipio);
  void incluirCTMDFe(TMDFe& mdfe, const std::string& municipio);
  void incluirNFeMDFe(TMDFe& mdfe, const std::string& municipio);
  void incluirNFMDFe(TMDFe& mdfe, const std::string& municipio);
  void incluirLacresMDFe(TMDFe& mdfe);
  void incluirRodoviarioMDFe(TMDFe& mdfe);
  void incluirCIOTMDFe(TMDFe& mdfe);
  void incluirCondutoresMDFe(TMDFe& mdfe);
  void incluirReboquesMDFe(TMDFe& mdfe);
  void incluirValePedagioMDFe(TMDFe& mdfe);
  void incluirContratanteMDFe(TMDFe& mdfe);
  void incluirSeguroMDFe(TMDFe& mdfe);
  void incluirPagamentoMDFe(TMDFe& mdfe);
  void incluirComponentesMDFe(TMDFe& mdfe);
  void incluirPrazoMDFe(TMDFe& mdfe);
  /// ARQUIVO_TX2 of the MDF-e; a failure is ignored.
  void gravarTX2MDFe(const TMDFe& mdfe);
  /// 1 when the note (code, version) is in force for the MDF-e's company and model, else 0.
  int notaTecnicaVigente(const std::string& codigo, const std::string& versao, int id_mdfe);
  int notaTecnica2021Vigente(int id_mdfe);

  // ---- the MDF-e tab (mdfe/U_eDocMDFe.cpp)
  /// Item 1 of the selector: (2 "CONTINGENCIA"); any other (1 "NORMAL").
  std::pair<int, std::string> obterFormaEmissaoMDFe();
  /// "E" send or "R" resolve: false (after its warning) when the work set may not go.
  bool validarSelecaoMDFe(const std::string& operacao);
  /// The active list reopened and the rows of `q` ticked again; a failure is a black line.
  void reselecionarMDFe(platform::db::TQuery& q);
  void consultarStatusMDFe();
  /// The status reply into the environment, the selector and the authority's labels.
  void exibirStatusMDFe(const std::string& status);
  void alterarModoMDFe(const std::string& modo);
  /// The send action over the work set; refused while an invoice of a selected MDF-e's manifest is not valid.
  void enviarMDFe(platform::db::TQuery& trabalho);
  void enviarLoteMDFe(platform::db::TQuery& trabalho);
  void setarFormaEmissaoMDFe(TMDFe& mdfe);
  /// The raw consult by key (an error reply raises).
  std::string consultarMDFeTexto(const std::string& chave);
  TRetornoManager consultarMDFe(const std::string& chave, int id_mdfe);
  /// The XML first, then the state of the reply (D only while resolving: typing and discarded).
  void aplicarRetornoMDFe(const TRetornoManager& r, bool resolvendo);
  /// The reply's XML, else the manager's; an error reply or none leaves the column as it is.
  void gravarXMLMDFe(const TRetornoManager& r);
  void exibirRetornoMDFe(const TRetornoManager& r);
  void setarSituacaoMDFeProcessamento(int id_mdfe);
  void setarSituacaoMDFeAutorizado(const TRetornoManager& r);
  void setarSituacaoMDFeEncerrado(const TRetornoManager& r);
  void setarSituacaoMDFeDenegado(int id_mdfe);
  void setarSituacaoMDFeDigitacao(int id_mdfe);
  void setarSituacaoMDFeCancelado(int id_mdfe, const std::string& chave_acesso);
  /// The cancellation XML through "</procCancMDFe>"; "" on any failure.
  std::string buscarXMLCancelamentoMDFe(const std::string& chave);
  void resolverMDFe(platform::db::TQuery& trabalho);
  TRetornoManager resolverMDFeDocumento(int id_mdfe, const std::string& chave);
  /// Raises "Problemas ao descartar MDFe do Manager e-Doc!" + the error.
  void descartarMDFe(const std::string& chave);
  /// The cancel button on the MDF-e tab: the selection checked, the question, the dialog, each MDF-e cancelled.
  void cancelarMDFeFacade();
  void verificaSelecaoCancelamentoMDFe(platform::db::TDataSet& q);
  void gerenciaCancelamentoMDFe(platform::db::TQuery& q);
  /// A -> P, then the manager's cancel and the C state in one transaction; a refusal rolls back and
  /// the MDF-e takes the state consulted.
  void cancelarMDFe(int id_mdfe);
  /// The reply's code ("135" records the cancellation in the caller's transaction; any other raises).
  std::string validaRetornoCancelamentoMDFe(const std::string& retorno, int id_mdfe);
  /// E-mail and export on the MDF-e tab: the selection checked, the question (and the folder), each MDF-e.
  void reenviarEmailMDFeFacade();
  void exportarXmlMDFeFacade();
  /// "Encerra": only on the MDF-e tab.
  void encerrarFacade();
  void gerenciaEncerramentoMDFe(platform::db::TQuery& q);
  void encerrarMDFe(int id_mdfe);
  void btnInserirCondutorClick(platform::vcl::TObject* Sender);
  void inserirCondutorMDFe();
  /// The driver chosen in the lookup of the suite's drivers; false when none.
  bool pesquisarCondutor(int& codigo);
  void gravarCondutorMDFe(platform::db::TDataSet& condutor, int id_mdfe);
  void verificaSelecaoReenviarEmailMDFe(platform::db::TDataSet& q);
  void gerenciaReenvioEmailsMDFe(platform::db::TDataSet& q);
  /// One request per invoicing address; a failure skips the MDF-e's other addresses.
  void enviarEmailMDFe(const std::string& chave, int id_mdfe, const std::string& numero);
  void verificaSelecaoExportaXMLMDFe(platform::db::TDataSet& q);
  /// The manager's XML as pasta/key.xml; a key that is not 44 digits is refused.
  void exportarXMLMDFe(const std::string& chave, const std::string& pasta);
  /// Some MDF-e neither in typing nor cancelled lists the NF-e (id_cte 0) or the CT-e (id_nota_fiscal 0).
  bool existeMDFeAtivoDocumento(int id_nota_fiscal, int id_cte);
  /// The situation description of the first such MDF-e; "" when none.
  std::string situacaoMDFeAtivoDocumento(int id_nota_fiscal, int id_cte);

  // ---- the NFS-e TX2 builder (nfse/U_eDocTX2NFSe.cpp)
  /// The company's city is BIRIGUI (upper-cased, trimmed): its own layout, no provider line.
  bool cidadeBirigui();
  /// One RPS block of the invoice rNFe.id_nota in rNFe.NFe, stored on the invoice.
  void gerarNFSe(TNFe& rNFe);

  // ---- the NFS-e tab (nfse/U_eDocNFSe.cpp)
  /// The company's city as stored (trimmed): the NomeCidade of every NFS-e request.
  std::string cidadeNFSe();
  /// "Envia" on the NFS-e tab: checks, status, the batch; errors as red lines.
  void enviarNFSe(platform::db::TQuery& trabalho);
  void enviarLoteNFSe(platform::db::TQuery& trabalho);
  /// "Resolve" on the NFS-e tab: each RPS by integration id, then by number and series.
  void resolverNFSe(platform::db::TQuery& trabalho);
  void resolverLoteNFSe(platform::db::TQuery& trabalho);
  /// One consult line read; idintegracao (the invoice id) in id_documento.
  TRetornoManager converterRetornoNFSe(const std::string& linha);
  /// The state the converted letter names (A, G, C, P; D discards at the manager first).
  void atualizarSituacaoNFSe(const TRetornoManager& r);
  /// The NFS-e service has no status query: the panel, the labels and the mode as a normal service shows them.
  void atualizarStatusNFSe();
  std::string consultarNFSePorHandle(const std::string& handle);
  std::string consultarNFSePorIdIntegracao(int id);
  std::string consultarNFSePorRps(const std::string& cnpj, const std::string& nrps, const std::string& serie);
  /// The manager's handle of the invoice's RPS; raises when the manager has none ("NENHUM").
  std::string buscarHandleNFSe(int id);
  /// Raises "Problemas ao descartar NFse do Manager e-Doc!" + the error.
  void descartarNFSe(int id);
  void gerenciaReenvioemailsNFSe(platform::db::TDataSet& q);
  /// The sending of gerenciaReenvioemailsNFSe without its check, question and log clearing.
  void gerenciaEnvioemailsNFSe(platform::db::TDataSet& q);
  void verificaSelecaoReenviarEmailNFSe(platform::db::TDataSet& q);
  /// One request per invoicing address of the recipient; a failure skips the invoice's other addresses.
  void enviarEmailNFSe(const std::string& chave, int id, int entidade, const std::string& numero,
                       const std::string& nome);
  void setarNFSeAutorizada(const TRetornoManager& r);

  TConexaoManager& Conexao() { return *m_conexao; }
  platform::http::TIdHTTP* IdHTTP1;
  bool FSemControle = false;
  int V_QtdeReentradaSelecionado = 0;
  bool V_ExistGuiaRecolhimento = false;
  bool utilizaSistemaMonitoramento = false;
  bool utilizaIntegracaoSafeTrace = false;

  // ---- handlers
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormClose(platform::vcl::TObject* Sender);
  void b_SelecionarTodosClick(platform::vcl::TObject* Sender);
  void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  void b_InverterSelecaoClick(platform::vcl::TObject* Sender);
  void DBText4Click(platform::vcl::TObject* Sender);
  void CopiarChaveAcesso1Click(platform::vcl::TObject* Sender);
  void btnEnviaClick(platform::vcl::TObject* Sender);
  void btnResolveClick(platform::vcl::TObject* Sender);
  void observacoes(platform::vcl::TObject* Sender);
  void btnObservacoesViagemClick(platform::vcl::TObject* Sender);
  void btnObservacaoMDFeClick(platform::vcl::TObject* Sender);
  /// A tick in the CT-e or trip grid: the actions the last ticked CT-e allows.
  void cxGridDBTCTeSelPropertiesEditValueChanged(platform::vcl::TObject* Sender);

  void marcarSelecaoOrdemCompra(int valor);
  void marcarSelecaoRomaneio(int valor);
  void inverterSelecaoOrdemCompra();
  void inverterSelecaoRomaneio();
  void marcarSelecaoCTe(int valor);
  void marcarSelecaoViagem(int valor);
  void marcarSelecaoMDFe(int valor);
  void inverterSelecaoCTe();
  void inverterSelecaoViagem();
  void inverterSelecaoMDFe();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  std::unique_ptr<TConexaoManager> m_conexao;
  void montaAbas();
  void montaBotoes();
  void abreParametros(const platform::Variant& empresa);
  void preparaPaineis(const platform::Variant& empresa, int alturaNFe, bool conecta = true);
  void dispoePaineis();
  void dispoeImpressaoRomaneio();
  void verificarModoManager();
  void montaModos();
  int m_modoAnterior = 0;
  void montaImpressao();
  int m_entidadePreferencias = 0;
  /// The shipping file's value queries, kept while one file is written; the field being written.
  struct Formatadores;
  std::shared_ptr<Formatadores> m_formatadores;
  std::string m_campoExpedicao;
  struct ColunaGrade {
    const char* campo;
    const char* caption;
    bool visivel = true;
  };
  /// A list's grid on its tab: SEL editable, the rest read-only.
  platform::vcl::TcxGridDBTableView* montaGrade(platform::vcl::TTabSheet* aba, const char* grid, const char* visao,
                                                platform::db::TDataSource* ds,
                                                const std::vector<ColunaGrade>& colunas,
                                                platform::vcl::TcxGrid*& criado, int altura = 220);
  void montaListasDocumentos();
  void montaFaturamento();
  void montaRomaneio();
  bool existeGuiaRecolhimento(const platform::Variant& ordem, const platform::Variant& empresa);
  bool abreListaCTe(platform::vcl::TTabSheet* aba, platform::db::TQuery& lista, const char* vazio);
  void carregarModosCTe();
  void carregarModosMDFe();
  void preencherModoNFSe();
  void abreObservacoes(const platform::Variant& nota, const platform::Variant& cte, const platform::Variant& mdfe);
  void marca(platform::db::TQuery& q, platform::vcl::TcxGridTableView& v, int valor, bool reabre, bool limite,
             const char* chave = "ID_NOTA_FISCAL");
  void inverte(platform::db::TQuery& q, platform::vcl::TcxGridTableView& v, const char* chave = "ID_NOTA_FISCAL");
};

extern TF_eDoc* F_eDoc;

/// `bytes` as `arquivo` through a temporary beside it, whole or not at all; raises naming the file.
void GravaArquivoInteiro(const std::string& arquivo, const std::string& bytes);

/// The reclassification webhook's post of (id, operation): "OK" or the reason. Tests install their own.
using TPostReclassificacao = std::function<std::string(const std::string& id, const std::string& operacao)>;
/// Installs `post` (empty: the webhook module with kind "FAT"); returns the one before.
TPostReclassificacao InstalaPostReclassificacao(TPostReclassificacao post);

/// The list's e-Doc button: F_eDoc created, gerenciarNFe, released.
void AbreGerenciador(platform::vcl::TComponent* owner, int idNotaFiscal);

}  // namespace edoc
