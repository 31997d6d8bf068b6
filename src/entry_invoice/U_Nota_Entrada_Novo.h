// U_Nota_Entrada_Novo.h - the entry-invoice list, the module's way in.
//
// TF_Nota_Entrada_Novo ("Notas Entrada", a TF_EntryGrid2 list) owns
// Q_Nota_Entrada, one row per entry invoice, which every screen of the
// module edits, and three tabs: "Notas de Entrada", "Importação XML" (the
// recipient manifests) and "Multi CTe". Above the tabs, the company box and
// the search bar (Localiza). Its life:
//
//   1. created    FormCreate: ATIVA_NOTA_ENTRADA_UNIFICADA read; when 0 the
//                 error is shown, the form posts its own close and does
//                 nothing more (vAtivaCadNotaEntrada false)
//   2. shown      FormShow: boxes captioned and coloured by the database,
//                 the session company chosen, the last 60 days listed; the
//                 session carries the supply-screen mark (1)
//   3. destroyed  FormDestroy: the mark back to 0; the editors it keeps released
//
// Ex_F_Nota_Entrada_Novo opens it; modally only when the server's clock
// and the local one are at most 0.125 day apart, freeing it afterwards.
//
// The forms of later areas are reached through contracts (core/forms/
// Contratos.h and the ones below): until an area registers its form the
// button says plainly that it is not available yet.
#pragma once

#include "core/forms/C_EntryGrid2.h"
#include "core/forms/Contratos.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <span>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TStoredProc;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::http {
class TIdHTTP;
}
namespace platform::print {
class TRDprint;
}
namespace platform::vcl {
class TCheckBox;
class TComboBox;
class TDBLookupComboBox;
class TEdit;
class TLabel;
class TOpenDialog;
class TPageControl;
class TRichEdit;
class TTabSheet;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TControl;
struct TcxCellStyle;
struct TcxEditProperties;
}  // namespace platform::vcl
namespace core {
class TF_DetailGrid2;
}

namespace entry_invoice {

class TF_Nota_Entrada_Novo : public core::TF_EntryGrid2 {
 public:
  explicit TF_Nota_Entrada_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Novo, TF_EntryGrid2)

  // ---- toolbar, menu, search bar -------------------------------------------
  platform::vcl::TSpeedButton* btnLocaliza;  ///< "&Localiza"
  platform::vcl::TSpeedButton* BtneDoc;      ///< "e&Doc"
  platform::vcl::TMenuItem* ExecutaConsulta1;  ///< "Executa Consulta" (F9), no action
  platform::vcl::TMenuItem* ImportaXML1;       ///< "Importa XML": the search
  platform::vcl::TMenuItem* eDoc1;             ///< "eDoc"
  platform::vcl::TPanel* Panel1;
  platform::vcl::TDBLookupComboBox* Combo_Empresa;
  platform::vcl::TComboBox* ComboCampo;
  platform::vcl::TComboBox* ComboOperador;
  platform::vcl::TEdit* Word_Search;
  platform::vcl::TSpeedButton* btnPesquisaEmitente;
  platform::vcl::TLabel* lbEmitente;

  // ---- tabs ------------------------------------------------------------------
  platform::vcl::TPageControl* pgPrincipal;
  platform::vcl::TTabSheet* tsNotasEntrada;
  platform::vcl::TTabSheet* tsImportacaoXML;
  platform::vcl::TTabSheet* tsMultiCTe;
  platform::vcl::TLabel* Label5;  ///< "Período Entrada"
  platform::vcl::TcxDateEdit* DataInicialEd;
  platform::vcl::TcxDateEdit* DataFinalEd;
  platform::vcl::TLabel* Label6;  ///< "Situação"
  platform::vcl::TCheckBox* CkbAbertas;
  platform::vcl::TCheckBox* CkbDivergentes;
  platform::vcl::TCheckBox* CkbAdvertencia;
  platform::vcl::TCheckBox* CkbCanceladas;
  platform::vcl::TCheckBox* CkbDenegadas;
  platform::vcl::TCheckBox* ChkAgAnalise;
  platform::vcl::TCheckBox* ChkAnalisado;
  platform::vcl::TCheckBox* CkbFechadas;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* view_NotasEntrada;
  platform::vcl::TSpeedButton* btn_ExportaExcelNotaEntrada;
  platform::vcl::TLabel* Label4;  ///< "Período Emissão"
  platform::vcl::TcxDateEdit* cxDataInicial;
  platform::vcl::TcxDateEdit* cxDataFinal;
  platform::vcl::TSpeedButton* SpeedButton3;    ///< manual XML upload
  platform::vcl::TSpeedButton* b_Exporta_Xml;   ///< the XML export dialog
  platform::vcl::TSpeedButton* btnExportaExcel;
  platform::vcl::TRichEdit* redtResultado;
  /// The "Importação XML" tab's grid; it comes with that tab's list.
  platform::vcl::TcxGrid* cxGridImportaXML = nullptr;
  platform::vcl::TLabel* lbPeriodoMultiCTE;  ///< "Período Emissão"
  platform::vcl::TcxDateEdit* cxDataInicialMultiCTE;
  platform::vcl::TcxDateEdit* cxDataFinalMultiCTE;
  platform::vcl::TOpenDialog* OpenDialog1;

  // ---- datasets ----------------------------------------------------------------
  platform::db::TQuery* Q_Nota_Entrada;
  platform::db::TDataSource* DS_Nota_Entrada;
  platform::db::TUpdateSQL* Upd_Nota_Entrada;
  platform::db::TQuery* Q_Empresa;
  platform::db::TDataSource* DSEmpresa;
  platform::db::TQuery* Q_NotaEntradaParametro;
  platform::db::TQuery* Q_ConfigTalvo;
  platform::db::TQuery* qryFluxoEntrada;
  platform::db::TStoredProc* SP_DESCRICAO_SITUACAO_TELAS;
  platform::db::TQuery* Q_ParametrosEDoc;
  /// The queries of the import tabs; their statements come with those tabs.
  platform::db::TQuery* Q_ImportaXML;
  platform::db::TQuery* Q_MultiCTE;
  /// The document manager's client, prepared by ConfiguraConexaoEDoc.
  platform::http::TIdHTTP* IdHTTP1;

  /// The record editor the list deletes through (the protocol's ExcluiRegistro).
  core::TF_DetailGrid2* F_Nota_Entrada_Detalhe_Novo = nullptr;
  /// The supplier-XML data form, when its area registered it.
  platform::vcl::TCustomForm* F_Dados_XML_Novo = nullptr;

  // ---- state -------------------------------------------------------------------
  bool vAtivaCadNotaEntrada = false;
  std::string SQLOriginalNotaEntrada, SQLOriginalImportaXML, SQLOriginalMultiCTE;
  bool telaChamadaNotaEntrada = false;
  bool vAtivaModoDesenvolvedor = false;
  bool v_AprovacaoTituloPagar = false;
  int utiliza_nfe = 0;
  int tipo_ambiente = 0;
  std::string vFluxoEntrada;
  std::string vCalculoFaturamento;
  std::string ServerURL;
  std::string e_delimitador = "|";
  std::string v_numero_titulo;
  const std::string& CNPJDestinatario() const { return FCNPJDestinatario; }

  /// The company chosen in the box: Q_Empresa's current row; 0 for "<Todas>" (or none).
  double EmpresaSelecionada() const;
  /// The invoice fields' display formats and edit masks on an open dataset of
  /// invoices (the document number's mask only for country 5860 and an open
  /// company parameter row).
  void FormataCamposNota(platform::db::TDataSet& notas) const;

  // ---- handlers ----------------------------------------------------------------
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender) override;
  /// "<Todas>" refused; the editor's checks, then editing through EditaNotaEntrada.
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void B_AlteraClick(platform::vcl::TObject* Sender) override;
  /// The protocol's ExcluiRegistro on Q_Nota_Entrada.
  void B_ExcluiClick(platform::vcl::TObject* Sender) override;
  void BtneDocClick(platform::vcl::TObject* Sender);
  void pgPrincipalChange(platform::vcl::TObject* Sender);
  void view_NotasEntradaDblClick(platform::vcl::TObject* Sender);
  /// The "MDe" cell of a record offers the manifest history: imported or confirmed.
  bool TemHistoricoManifesto(int recordIndex) const;
  /// The "MDe" cell's editor: the history button (cxEditRepository1ButtonItem1) where
  /// TemHistoricoManifesto; the column's plain text otherwise.
  void view_NotasEntradaULTIMO_EVENTOGetProperties(int recordIndex,
                                                   platform::vcl::TcxEditProperties*& properties);
  /// The "MDe" cell's button: the manifest history of the current row's key.
  void view_NotasEntradaULTIMO_EVENTOPropertiesButtonClick(platform::vcl::TObject* Sender);
  /// The editor repository's ellipsis button (hint "Histórico de Manifesto"), the "MDe"
  /// cells' editor in both grids: on the invoices tab it opens the invoice's history,
  /// on the other tabs the "Importação XML" row's.
  platform::vcl::TcxEditProperties* cxEditRepository1ButtonItem1 = nullptr;
  /// The record editor's "Nota Importada, válida no SEFAZ" follows the current invoice.
  void Q_Nota_EntradaAfterScroll();
  void btn_ExportaExcelNotaEntradaClick(platform::vcl::TObject* Sender);
  void btnExportaExcelClick(platform::vcl::TObject* Sender);
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  void b_Exporta_XmlClick(platform::vcl::TObject* Sender);

  // ---- search (the bar above the tabs) ----------------------------------------
  /// The tabs the search knows, in the order of their column expressions.
  enum class TAbaPesquisa { NotasEntrada, ImportacaoXML, MultiCTe };
  /// The search bar's condition for a tab: "" without a search text; else the
  /// tab's column expression and the operator over the parameter :PESQUISA,
  /// whose value goes in `valor` (a number for "Documento" and "Código
  /// Emitente" compared without LIKE). A value that is not a number for those
  /// two fields is refused (message, focus, silent abort).
  void CondicaoPesquisa(TAbaPesquisa aba, std::string& condicao, platform::Variant& valor);
  /// Replaces every "/*FILTRO*/" of the query by the condition and binds its value.
  static void AplicaCondicao(platform::db::TQuery& query, const std::string& condicao,
                             const platform::Variant& valor);
  /// The active tab's search; Sender nullptr leaves the import tab's log alone.
  void btnLocalizaClick(platform::vcl::TObject* Sender);
  void ComboCampoCloseUp(platform::vcl::TObject* Sender);
  void ComboOperadorCloseUp(platform::vcl::TObject* Sender);
  void Combo_EmpresaCloseUp(platform::vcl::TObject* Sender);
  void Word_SearchChange(platform::vcl::TObject* Sender);
  void Word_SearchExit(platform::vcl::TObject* Sender);
  void Word_SearchKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                          platform::vcl::TShiftState Shift);
  void btnPesquisaEmitenteClick(platform::vcl::TObject* Sender);

  // ---- the document manager ------------------------------------------------------
  /// Reads the selected company's settings (the session company for
  /// "<Todas>"), logs one red line per missing one and raises
  /// "Atenção! Host não configurado para CNPJ ..."; otherwise sets ServerURL,
  /// e_delimitador and IdHTTP1's credentials and logs the connection.
  void ConfiguraConexaoEDoc();
  /// One line in the result log, in that colour and style.
  void AdicionaResultado(std::string_view Texto, platform::vcl::TColor Cor,
                         platform::vcl::TFontStyles Estilo = 0);
  /// "Operação não permitida, a Nota está Cancelada." for "CANCELADA" (any case), else "".
  static void VerificaNotaCancelada(std::string_view Situacao, std::string& Mensagem);

  // ---- printing (U_Nota_Entrada_Novo_Impressao.cpp) -----------------------------
  /// The dot-matrix component handed to the print procedures (ImpressaoNota.h, NovoRDprint).
  platform::print::TRDprint* RDprint = nullptr;
  /// The print command, bound to no control: the export named by imprime_nota_entrada on the
  /// current invoice; a name that does not resolve shows "Não foi possível executar a impressão
  /// da nota!"; what the procedure raises passes on.
  void ImprimeNotaEntrada();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  std::string FCNPJDestinatario;

  void montaPesquisa();
  void montaAbas();
  void montaGrade();
  void montaDados();
  void Q_Nota_EntradaBeforeOpen();
  void Q_Nota_EntradaAfterOpen();
  void Q_Nota_EntradaBeforeDelete();
  void Q_ParametrosEDocBeforeOpen();
  void pesquisaNotas();
  /// "<Todas>" refused on the import tabs.
  void exigeEmpresa();
  void voltaEmpresaSessao();
  void marcaSuprimento(int valor);
};

/// A column of an invoice grid: caption, field, width, shown.
struct TColunaNota {
  const char* caption;
  const char* campo;
  int largura;
  bool visivel = true;
};
/// Read-only columns added to the view, each named "view_NotasEntrada" + its field.
void CriaColunasNota(platform::vcl::TcxGridDBTableView& view, std::span<const TColunaNota> colunas);

/// A grid cell of an invoice list: black regular text, or the font colour of
/// the control paired with the row's situation; the selected row white on navy.
void EstiloDaSituacao(platform::vcl::TcxCellStyle& estilo, bool selecionado, std::string_view situacao,
                      std::initializer_list<std::pair<const char*, const platform::vcl::TControl*>> cores);

/// The one list; set by Ex_F_Nota_Entrada_Novo, nil once a modal opening frees it.
extern TF_Nota_Entrada_Novo* F_Nota_Entrada_Novo;
/// Set by the XML import while the editor works on an invoice it generated; Altera clears it.
extern bool NotaImportadaXML;
extern bool ImportadaComInconsistencia;
/// True while the multi-CT-e import drives the XML import without a user.
extern bool ImportacaoMultiCTe;

/// Creates the list into F_Nota_Entrada_Novo (FormCreate runs) and opens it.
void Ex_F_Nota_Entrada_Novo(bool Modal);
/// Modal: the clock check, then ShowModal, and the form freed either way;
/// modeless: shown and left to its user.
void AbreNotaEntradaNovo(TF_Nota_Entrada_Novo* Form, bool Modal);
/// True when the two clocks are more than 0.125 day apart (exactly 0.125 passes).
bool RelogiosDivergem(platform::TDateTime servidor, platform::TDateTime local);
/// The workstation's clock the check compares with; an empty function restores platform::Now.
void DefineRelogioLocal(std::function<platform::TDateTime()> relogio);

// ---- forms of later issues of this area ---------------------------------------------

/// The record editor on the list's current row (true) or a new one (false).
core::TContrato<void(TF_Nota_Entrada_Novo& lista, bool novo)>& EditaNotaEntrada();
/// The "Importação XML" tab's list, refreshed by the search after its refusals.
core::TContrato<void(TF_Nota_Entrada_Novo& lista)>& PesquisaImportacaoXML();
/// The "Multi CTe" tab's list, likewise.
core::TContrato<void(TF_Nota_Entrada_Novo& lista)>& PesquisaMultiCTe();
/// The manifest history of an access key.
core::TContrato<void(TF_Nota_Entrada_Novo& lista, const std::string& chave)>& HistoricoManifesto();

}  // namespace entry_invoice
