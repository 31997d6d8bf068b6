// U_Nota_Entrada_Novo.cpp - the entry-invoice list: its controls, its life
// (creation, show, destruction), the datasets' events, the tabs, the grid,
// new, edit and delete, the e-Doc button, the exports and the result log.
//
// Exports the form, its unit variables and the opener. The search bar is in
// U_Nota_Entrada_Novo_Pesquisa.cpp, the document manager in
// U_Nota_Entrada_Novo_EDoc.cpp, the statements in U_Nota_Entrada_Novo_SQL.cpp.
#include "entry_invoice/U_Nota_Entrada_Novo.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/C_DetailGrid2.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/ImpressaoNota.h"
#include "entry_invoice/SqlNotaEntrada.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_ExportarXml.h"
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "entry_invoice/U_Nota_Entrada_Novo_p.h"
#include "platform/StringList.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;
using platform::db::TFieldType;
using platform::db::TParamType;

// Application->CreateForm fills this in Ex_F_Nota_Entrada_Novo. A modal opening sets it back to
// null before the form is freed, while a non-modal opening leaves it pointing at the live form.
TF_Nota_Entrada_Novo* F_Nota_Entrada_Novo = nullptr;
// B_AlteraClick clears this before it calls the editor, so a value left by an earlier import does
// not carry over into an edit started from the list.
bool NotaImportadaXML = false;
bool ImportadaComInconsistencia = false;
bool ImportacaoMultiCTe = false;

namespace {

// Holds the replacement for the workstation clock that DefineRelogioLocal stores. An empty
// function, the initial state, makes AbreNotaEntradaNovo fall back to platform::Now(). Being a
// function-local static, it is built at the first call, whatever the initialisation order of other
// units.
std::function<platform::TDateTime()>& relogioLocal() {
  static std::function<platform::TDateTime()> r;
  return r;
}

constexpr const char* kNaoConfigurado =
    "É necessário configurar o sistema para ativar a utilização da tela! Ative o parâmetro "
    "\"Ativa Nota de Entrada Unificada\" nas Configurações do Sistema!\" ";

template <class T>
T* novo(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w, int h) {
  return CriaControle<T>(owner, parent, nome, x, y, w, h);
}

TLabel* rotulo(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, int x,
               int y, int w = 90) {
  auto* l = novo<TLabel>(owner, parent, nome, x, y, w, 16);
  l->SetCaption(texto);
  return l;
}

// The hint text does not show unless ShowHint is on as well, so both are set here. The button
// comes back without an OnClick; the caller assigns it.
TSpeedButton* botao(TComponent* owner, TWinControl* parent, const char* nome, const char* caption,
                    const char* hint, int x, int y, int w = 60) {
  auto* b = novo<TSpeedButton>(owner, parent, nome, x, y, w, 26);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->Flat = true;
  return b;
}

// An empty atalho leaves the item without a shortcut, so TextToShortCut is not asked to parse an
// empty text. The item belongs to the owner component, which is why the plain new has no matching
// delete here.
TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption,
                const char* atalho) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  if (*atalho) i->ShortCut = TextToShortCut(atalho);
  menu.Items().Add(i);
  return i;
}

/// Horizontal distance between two situation boxes.
constexpr int kPassoCaixa = 112;

// The three columns marked false are hidden but needed: SITUACAO is read by the cell style
// callback, MDE by TemHistoricoManifesto, and SEQUENCIAL_NOTA_ENTRADA is the view's key field. The
// first two are looked up as grid columns by field name, so removing them would break the row
// colours and the history button.
constexpr TColunaNota kColunas[] = {
    {"Emp.", "CODIGO_EMPRESA", 40, true},
    {"Mod.", "CODIGO_MODELO_DOCUMENTO", 40, true},
    {"Esp.", "ESPECIE", 40, true},
    {"Série", "SERIE", 40, true},
    {"Documento", "NOTA_ENTRADA", 80, true},
    {"Situação", "DESC_SITUACAO", 110, true},
    {"Modo", "DESC_FORMA_EMISSAO", 70, true},
    {"Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA", 60, true},
    {"Remetente", "CODIGO_CLIENTE_FORNECEDOR", 70, true},
    {"Razão Social", "NOME_CLIENTE_FORNECEDOR", 220, true},
    {"Emissão", "DATA_EMISSAO", 80, true},
    {"Entrada", "DATA_ENTRADA", 80, true},
    {"Valor Total", "VALOR_TOTAL", 90, true},
    {"Chave de Acesso", "CHAVE_ACESSO_NFE", 300, true},
    {"Criação", "CRIACAO", 150, true},
    {"Importada", "IMPORTADA_D", 60, true},
    {"MDe", "ULTIMO_EVENTO", 150, true},
    {"Multi Cte", "MultiCte", 60, true},
    {"SITUACAO", "SITUACAO", 40, false},
    {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", 40, false},
    {"MDE", "MDE", 40, false},
};

/// The situation boxes: the invoice's SITUACAO, the box, its design caption,
/// its default, and the code the database colours it by.
struct Caixa {
  const char* nome;
  const char* caption;
  // Sent to DESCRICAO_SITUACAO_TELAS in FormShow, which answers with the box's final caption and
  // colour. It is not the letter that an invoice row carries in SITUACAO.
  const char* codigoTela;
};
// The order is a contract: montaAbas and FormShow each keep an array of the check boxes in this
// same sequence and pair it with this table by index. A box added or moved here must be added or
// moved in both arrays, or names, captions and colours land on the wrong box.
constexpr Caixa kCaixas[] = {
    {"CkbAbertas", "* Abertas", "D"},         {"CkbDivergentes", "* Divergentes", "I"},
    {"CkbAdvertencia", "* Advertências", "V"}, {"CkbCanceladas", "* Canceladas", "C"},
    {"CkbDenegadas", "* Denegadas", "R"},     {"ChkAgAnalise", "* Ag. Análise", "O"},
    {"ChkAnalisado", "* Analisado", "L"},     {"CkbFechadas", "* Fechadas", "F"},
};

}  // namespace

// ---- construction -----------------------------------------------------------------

TF_Nota_Entrada_Novo::TF_Nota_Entrada_Novo(TComponent* owner)
    : TF_EntryGrid2(owner), d(std::make_unique<Impl>()) {
  SetName("F_Nota_Entrada_Novo");
  SetCaption("Notas Entrada");
  SetBounds(0, 0, 1000, 660);
  // The base laid its toolbar out before the form had a width.
  for (TControl* c : std::initializer_list<TControl*>{Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel})
    c->SetWidth(Width());
  // The order matters. montaDados sets the dataset pointers that montaGrade binds to the view, and
  // montaAbas creates the tab sheet that montaGrade uses as the grid's parent.
  montaDados();
  montaPesquisa();
  montaAbas();
  montaGrade();
  MontaImportacaoXML(*this);
  MontaMultiCTe(*this);
  RDprint = NovoRDprint(this);
}

// Defaulted in this unit because destroying the unique_ptr d needs the complete Impl type.
TF_Nota_Entrada_Novo::~TF_Nota_Entrada_Novo() = default;

void TF_Nota_Entrada_Novo::montaDados() {
  // The form's dataset pointers are aliases of objects held by value inside Impl. They live
  // exactly as long as d, so nothing may delete them or keep them after the form is gone.
  Q_Nota_Entrada = &d->notaEntrada;
  DS_Nota_Entrada = &d->dsNotaEntrada;
  Upd_Nota_Entrada = &d->updNotaEntrada;
  Q_Empresa = &d->empresa;
  DSEmpresa = &d->dsEmpresa;
  Q_NotaEntradaParametro = &d->parametro;
  Q_ConfigTalvo = &d->configTalvo;
  qryFluxoEntrada = &d->fluxoEntrada;
  SP_DESCRICAO_SITUACAO_TELAS = &d->situacaoTelas;
  Q_ParametrosEDoc = &d->parametrosEDoc;
  Q_ImportaXML = &d->importaXML;
  Q_MultiCTE = &d->multiCTE;
  IdHTTP1 = &d->http;

  struct {
    platform::db::TQuery* q;
    const char* nome;
  } nomes[] = {{Q_Nota_Entrada, "Q_Nota_Entrada"}, {Q_Empresa, "Q_Empresa"},
               {Q_NotaEntradaParametro, "Q_NotaEntradaParametro"}, {Q_ConfigTalvo, "Q_ConfigTalvo"},
               {qryFluxoEntrada, "qryFluxoEntrada"}, {Q_ParametrosEDoc, "Q_ParametrosEDoc"},
               {Q_ImportaXML, "Q_ImportaXML"}, {Q_MultiCTE, "Q_MultiCTE"}};
  for (const auto& n : nomes) {
    n.q->Name = n.nome;
    n.q->DatabaseName = "Data_Base";
  }
  DS_Nota_Entrada->Name = "DS_Nota_Entrada";
  DSEmpresa->Name = "DSEmpresa";
  Upd_Nota_Entrada->Name = "Upd_Nota_Entrada";

  Q_Nota_Entrada->SQL.SetText(SqlNotaEntrada());
  Upd_Nota_Entrada->InsertSQL.SetText(SqlInsereNotaEntrada());
  Upd_Nota_Entrada->ModifySQL.SetText(SqlAlteraNotaEntrada());
  Upd_Nota_Entrada->DeleteSQL.SetText(SqlExcluiNotaEntrada());
  // With cached updates, posted changes stay in the dataset until they are applied, and the update
  // object then writes them with its insert, modify and delete statements. A column that has to be
  // saved must therefore appear in those statements, not just in the SELECT.
  Q_Nota_Entrada->UpdateObject = Upd_Nota_Entrada;
  Q_Nota_Entrada->SetCachedUpdates(true);
  Q_Nota_Entrada->BeforeOpen = [this](platform::db::TDataSet&) { Q_Nota_EntradaBeforeOpen(); };
  Q_Nota_Entrada->AfterOpen = [this](platform::db::TDataSet&) { Q_Nota_EntradaAfterOpen(); };
  Q_Nota_Entrada->AfterScroll = [this](platform::db::TDataSet&) { Q_Nota_EntradaAfterScroll(); };
  Q_Nota_Entrada->BeforeDelete = [this](platform::db::TDataSet&) { Q_Nota_EntradaBeforeDelete(); };

  Q_Empresa->SQL.SetText(sql::kEmpresas);
  // Run for one company at a time: FormCreate and Q_Nota_EntradaAfterOpen close it, set
  // CODIGO_EMPRESA and open it again. Changing the parameter alone would leave the previous
  // company's row loaded.
  Q_NotaEntradaParametro->SQL.SetText(
      "SELECT MASCARA_NUMERO_DOCUMENTO, PERMITE_VARIAS_ORDENS_COMPRA, UTILIZA_CONSOLE_DIVERGENCIA\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA_PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  Q_ConfigTalvo->SQL.SetText("SELECT CODIGO_PAIS_EMPRESA, CALCULO_FATURAMENTO FROM TALVO.CONFIG_TALVO");
  qryFluxoEntrada->SQL.SetText(
      "SELECT FLUXO_ENTRADA FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  // The host is read trimmed and in lower case: "HTTPS://X" is "https://x". The company's row
  // comes without a parameter row too (every setting then missing), so that the refusal names its CNPJ.
  Q_ParametrosEDoc->SQL.SetText(
      "SELECT LOWER(TRIM(P.XML_HOST)) XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_USUARIO, P.XML_SENHA,\n"
      "       LOWER(TRIM(P.EDOC_HOST)) EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO,\n"
      "       P.EDOC_SENHA, P.EDOC_DELIMITADOR, E.CGC, E.UF, ES.FUSO_HORARIO\n"
      "  FROM TALVO_FIS.EMPRESA E, TALVO_NFE.PARAMETROS P, TALVO_MAT.ESTADO ES\n"
      " WHERE P.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA\n"
      "   AND ES.UF(+) = E.UF\n"
      "   AND E.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, TALVO.PKG_TALVO.GET_EMPRESA, :CODIGO_EMPRESA)");
  Q_ParametrosEDoc->BeforeOpen = [this](platform::db::TDataSet&) { Q_ParametrosEDocBeforeOpen(); };

  SP_DESCRICAO_SITUACAO_TELAS->Name = "SP_DESCRICAO_SITUACAO_TELAS";
  SP_DESCRICAO_SITUACAO_TELAS->DatabaseName = "Data_Base";
  SP_DESCRICAO_SITUACAO_TELAS->StoredProcName = "TALVO_NFE.DESCRICAO_SITUACAO_TELAS";
  // Input and output share this parameter: the code goes in and the caption comes back in its
  // place. A caller has to set it again before each execution.
  SP_DESCRICAO_SITUACAO_TELAS->Params.CreateParam(TFieldType::ftString, "SITUACAO",
                                                  TParamType::ptInputOutput);
  SP_DESCRICAO_SITUACAO_TELAS->Params.CreateParam(TFieldType::ftString, "COR_LABEL",
                                                  TParamType::ptOutput);
}

void TF_Nota_Entrada_Novo::montaAbas() {
  // The toolbar: Localiza and e-Doc among the base's buttons; laid out by Tag at show.
  btnLocaliza = botao(this, ToolBar1, "btnLocaliza", "&Localiza",
                      "Localizar os registros de Notas Fiscais", 0, 0);
  BtneDoc = botao(this, ToolBar1, "BtneDoc", "e&Doc", "Abrir gerenciador eDoc", 0, 0);
  // The array index becomes the Tag, so the visual order is the order written here: B_Novo gets 0
  // and B_Sair gets 9. B_Print keeps its place although it is hidden below.
  TControl* ordem[] = {B_Novo, B_Altera, B_Exclui, ToolButton1, btnLocaliza, BtneDoc,
                       B_Filtro, B_Print, ToolButton2, B_Sair};
  for (int i = 0; i < int(std::size(ordem)); ++i) ordem[i]->SetTag(i);
  btnLocaliza->OnClick = [this](TObject* s) { btnLocalizaClick(s); };
  BtneDoc->OnClick = [this](TObject* s) { BtneDocClick(s); };
  // Printing, receipts and permissions are not offered by this list.
  B_Print->SetVisible(false);
  Imprime1->Visible = false;
  Permisses1->Visible = false;
  ExecutaConsulta1 = item(this, *PopupMenu1, "ExecutaConsulta1", "Executa Consulta", "F9");
  ImportaXML1 = item(this, *PopupMenu1, "ImportaXML1", "Importa XML", "");
  ImportaXML1->OnClick = [this](TObject* s) { btnLocalizaClick(s); };
  eDoc1 = item(this, *PopupMenu1, "eDoc1", "eDoc", "");
  eDoc1->OnClick = [this](TObject* s) { BtneDocClick(s); };

  pgPrincipal = novo<TPageControl>(this, this, "pgPrincipal", 0, 82, 1000, 578);
  pgPrincipal->OnChange = [this](TObject* s) { pgPrincipalChange(s); };
  // Builds one tab sheet owned by the form; SetPageControl is what attaches it to pgPrincipal. The
  // 24 pixels of top offset plus the height of 554 make up the page control's 578.
  auto aba = [&](const char* nome, const char* caption) {
    auto* t = new TTabSheet(this);
    t->SetName(nome);
    t->SetCaption(caption);
    t->SetPageControl(pgPrincipal);
    t->SetBounds(0, 24, 1000, 554);
    return t;
  };
  tsNotasEntrada = aba("tsNotasEntrada", "Notas de Entrada");
  tsImportacaoXML = aba("tsImportacaoXML", "Importação XML");
  tsMultiCTe = aba("tsMultiCTe", "Multi CTe");

  // "Notas de Entrada": period, situation boxes, the grid, its export.
  Label5 = rotulo(this, tsNotasEntrada, "Label5", "Período Entrada", 8, 10);
  DataInicialEd = novo<TcxDateEdit>(this, tsNotasEntrada, "DataInicialEd", 100, 6, 100, 21);
  DataFinalEd = novo<TcxDateEdit>(this, tsNotasEntrada, "DataFinalEd", 228, 6, 100, 21);
  Label6 = rotulo(this, tsNotasEntrada, "Label6", "Situação", 8, 36, 60);
  // Addresses of the member pointers, so that the loop can fill the members themselves. The
  // sequence must match kCaixas.
  TCheckBox** caixas[] = {&CkbAbertas,  &CkbDivergentes, &CkbAdvertencia, &CkbCanceladas,
                          &CkbDenegadas, &ChkAgAnalise,  &ChkAnalisado,   &CkbFechadas};
  for (std::size_t i = 0; i < std::size(kCaixas); ++i) {
    *caixas[i] = novo<TCheckBox>(this, tsNotasEntrada, kCaixas[i].nome, 70 + int(i) * kPassoCaixa, 34,
                                 kPassoCaixa - 4, 17);
    (*caixas[i])->SetCaption(kCaixas[i].caption);
  }
  // These five defaults correspond to the status parameters that FormShow sets to "S" for the
  // first query; the other three boxes start unchecked and their parameters start as "N". Change
  // both places together, or the first result will not agree with the boxes on screen.
  CkbAbertas->SetChecked(true);
  CkbDivergentes->SetChecked(true);
  CkbAdvertencia->SetChecked(true);
  ChkAgAnalise->SetChecked(true);
  ChkAnalisado->SetChecked(true);
  btn_ExportaExcelNotaEntrada = botao(this, tsNotasEntrada, "btn_ExportaExcelNotaEntrada", "Excel",
                                      "Exportar para Excel", 4, 520, 80);
  btn_ExportaExcelNotaEntrada->OnClick = [this](TObject* s) { btn_ExportaExcelNotaEntradaClick(s); };

  // "Importação XML": its period, the result log and the list form's buttons of that tab.
  Label4 = rotulo(this, tsImportacaoXML, "Label4", "Período Emissão", 8, 10);
  cxDataInicial = novo<TcxDateEdit>(this, tsImportacaoXML, "cxDataInicial", 100, 6, 100, 21);
  cxDataFinal = novo<TcxDateEdit>(this, tsImportacaoXML, "cxDataFinal", 228, 6, 100, 21);
  SpeedButton3 = botao(this, tsImportacaoXML, "SpeedButton3", "Carga XML",
                       "Fazer carga do XML manualmente", 340, 4, 90);
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  b_Exporta_Xml = botao(this, tsImportacaoXML, "b_Exporta_Xml", "Exportar XML",
                        "Exportar XML em pasta local", 435, 4, 100);
  b_Exporta_Xml->OnClick = [this](TObject* s) { b_Exporta_XmlClick(s); };
  btnExportaExcel = botao(this, tsImportacaoXML, "btnExportaExcel", "Excel", "Exportar para Excel",
                          540, 4, 80);
  btnExportaExcel->OnClick = [this](TObject* s) { btnExportaExcelClick(s); };
  redtResultado = novo<TRichEdit>(this, tsImportacaoXML, "redtResultado", 4, 380, 988, 170);
  // Blocks typing by the user; AdicionaResultado still appends its lines from code.
  redtResultado->SetReadOnly(true);
  // The period's end boxes and the import log: no label names them.
  SetDataCaptions({{DataFinalEd, "até"}, {cxDataFinal, "até"}, {redtResultado, "Resultado"}});

  // "Multi CTe": its period; the grid and buttons come with the tab (MontaMultiCTe), which reports in the
  // rows themselves.
  lbPeriodoMultiCTE = rotulo(this, tsMultiCTe, "lbPeriodoMultiCTE", "Período Emissão", 8, 10);
  cxDataInicialMultiCTE = novo<TcxDateEdit>(this, tsMultiCTe, "cxDataInicialMultiCTE", 100, 6, 100, 21);
  cxDataFinalMultiCTE = novo<TcxDateEdit>(this, tsMultiCTe, "cxDataFinalMultiCTE", 228, 6, 100, 21);
  cxDataFinalMultiCTE->SetDataCaption("até");

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Filter = "xml|*.xml";
}

void TF_Nota_Entrada_Novo::montaGrade() {
  cxGrid1 = novo<TcxGrid>(this, tsNotasEntrada, "cxGrid1", 4, 58, 988, 456);
  view_NotasEntrada = new TcxGridDBTableView(this);
  view_NotasEntrada->SetName("view_NotasEntrada");
  view_NotasEntrada->DataController.DataSource = DS_Nota_Entrada;
  // Identifies a grid record by the invoice's sequence number, which is why that column stays in
  // kColunas even though it is hidden.
  view_NotasEntrada->DataController.KeyFieldNames = "SEQUENCIAL_NOTA_ENTRADA";
  // The grid is for viewing only. Changes go through the record editor, which a double click
  // reaches by way of B_Altera.
  view_NotasEntrada->OptionsData.Editing = false;
  view_NotasEntrada->OptionsData.Inserting = false;
  view_NotasEntrada->OptionsData.Deleting = false;
  view_NotasEntrada->OptionsView.GroupByBox = false;
  view_NotasEntrada->OptionsSelection.CellSelect = false;
  CriaColunasNota(*view_NotasEntrada, kColunas);
  cxGrid1->AddLevel(view_NotasEntrada);
  cxGridTV = view_NotasEntrada;
  // Every cell in the font colour of the box of the row's situation; the selected row white on navy.
  view_NotasEntrada->OnGetCellStyle = [this](TcxGridTableView& v, int registro, TcxGridColumn*,
                                             bool selecionado, TcxCellStyle& estilo) {
    // The letters here are those found in the row's SITUACAO and differ from the codes in kCaixas.
    // A row with "D" takes the colour of CkbDivergentes, whereas in kCaixas "D" is the code sent
    // for CkbAbertas. The box fonts are read each time a cell is styled, so the colours loaded by
    // FormShow take effect without rebuilding this list.
    EstiloDaSituacao(estilo, selecionado, v.Values(registro, v.GetColumnByFieldName("SITUACAO")).AsString(),
                     {{"D", CkbDivergentes}, {"A", CkbAbertas}, {"F", CkbFechadas}, {"V", CkbAdvertencia},
                      {"C", CkbCanceladas}, {"R", CkbDenegadas}, {"O", ChkAgAnalise}, {"L", ChkAnalisado}});
  };
  // A double click on a row reaches the grid control (the view's event is the same handler).
  view_NotasEntrada->OnDblClick = [this](TObject* s) { view_NotasEntradaDblClick(s); };
  cxGrid1->OnDblClick = view_NotasEntrada->OnDblClick;
  // The "MDe" cells' button, shown on the focused row that has a history; one editor for both grids.
  cxEditRepository1ButtonItem1 = &d->botaoHistorico;
  d->botaoHistorico.ReadOnly = true;
  d->botaoHistorico.ButtonHint = "Histórico de Manifesto";
  // The button editor is shared by two grids, so the click is routed by the active page. Outside
  // tsNotasEntrada it goes to the XML import tab's handler, and when ImportacaoXMLDa returns null
  // the click does nothing.
  d->botaoHistorico.OnButtonClick = [this](TObject* s, int) {
    if (pgPrincipal->ActivePage() == tsNotasEntrada)
      view_NotasEntradaULTIMO_EVENTOPropertiesButtonClick(s);
    else if (TImportacaoXML* aba = ImportacaoXMLDa(*this))
      aba->cxEditRepository1ButtonItem1PropertiesButtonClick(s);
  };
  view_NotasEntrada->OptionsView.ShowEditButtons = TcxGridShowEditButtons::gsebForFocusedRecord;
  // Asked per record: the handler puts the button editor in p for rows that have a history and
  // otherwise leaves p alone, so those cells keep the column's normal properties.
  view_NotasEntrada->GetColumnByFieldName("ULTIMO_EVENTO")->OnGetProperties =
      [this](TcxGridColumn*, int registro, TcxEditProperties*& p) { view_NotasEntradaULTIMO_EVENTOGetProperties(registro, p); };
}

// ---- life -----------------------------------------------------------------------------

void TF_Nota_Entrada_Novo::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  // FormShow and FormDestroy return at once when this is false. It starts true and is turned off
  // below when the configuration value is missing or 0.
  vAtivaCadNotaEntrada = true;
  const Variant ativa = core::BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA");
  if (!ativa.IsClear() && ativa.AsFloat() != 0) {
    // Copies of the statements as they were built. Q_Nota_EntradaBeforeOpen switches sections of
    // Q_Nota_Entrada's SQL at each opening, so the text is saved here, ahead of the list's opening
    // at show.
    SQLOriginalNotaEntrada = Q_Nota_Entrada->SQL.Text();
    SQLOriginalImportaXML = Q_ImportaXML->SQL.Text();
    SQLOriginalMultiCTE = Q_MultiCTE->SQL.Text();
    telaChamadaNotaEntrada = false;
    MainTable = Q_Nota_Entrada;
    // The record editor, which installs the header's events on Q_Nota_Entrada.
    F_Nota_Entrada_Detalhe_Novo = Create<TF_Nota_Entrada_Detalhe_Novo>(this);
    if (core::CriaDadosXML().Disponivel()) F_Dados_XML_Novo = core::CriaDadosXML()(this);
  } else {
    vAtivaCadNotaEntrada = false;
    MessageDlg(kNaoConfigurado, TMsgDlgType::mtError, mbOK);
    // Posts the close instead of performing it, so the rest of this method still runs before the
    // form goes away.
    PostClose();
  }
  if (!Q_Empresa->Active()) Q_Empresa->Open();
  // An empty company list, or a code of 0 or less, falls back to the session's company, so that
  // the parameter query below is asked for a usable code.
  double empresa = Q_Empresa->IsEmpty() ? 0 : Q_Empresa->FieldByName("CODIGO_EMPRESA").AsFloat();
  if (empresa <= 0) empresa = core::BuscaEmpresaAtual().AsFloat();
  Q_NotaEntradaParametro->Close();
  Q_NotaEntradaParametro->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  Q_NotaEntradaParametro->Open();
  // A company without a parameter row reads as 0 here, which hides the two analysis boxes.
  const bool console =
      Q_NotaEntradaParametro->FieldByName("UTILIZA_CONSOLE_DIVERGENCIA").AsFloat() == 1;
  ChkAgAnalise->SetVisible(console);
  ChkAnalisado->SetVisible(console);
  // Closes the gap when the analysis boxes are hidden. With the console, CkbFechadas sits at 742 +
  // 112 = 854; without it, the box takes the place of ChkAgAnalise at 70 + 5 * 112 = 630.
  CkbFechadas->SetLeft(console ? ChkAnalisado->Left() + kPassoCaixa : ChkAgAnalise->Left());
  Q_Empresa->Close();
  Q_NotaEntradaParametro->Close();
}

void TF_Nota_Entrada_Novo::FormShow(TObject* Sender) {
  // When the setting is off FormCreate has already posted the close, and neither MainTable nor the
  // record editor was set up, so there is nothing to prepare.
  if (!vAtivaCadNotaEntrada) return;
  vAtivaModoDesenvolvedor = false;
  core::OrganizaToolBar(*ToolBar1);
  pgPrincipal->SetActivePage(tsNotasEntrada);
  lbEmitente->SetVisible(false);
  btnPesquisaEmitente->SetVisible(false);
  Word_Search->SetWidth(280);

  // The server's date, cut to midnight, is used rather than the workstation's. Subtracting 60 from
  // a TDateTime goes back 60 days, which gives the list its initial period.
  const platform::TDateTime hoje = platform::DateOf(core::BuscaDataServidor());
  DataInicialEd->SetDate(hoje - 60);
  DataFinalEd->SetDate(hoje);
  for (TcxDateEdit* e : {cxDataInicial, cxDataFinal, cxDataInicialMultiCTE, cxDataFinalMultiCTE})
    e->SetDate(hoje);
  ComboCampo->SetItemIndex(0);

  Q_ConfigTalvo->Close();
  Q_ConfigTalvo->Open();
  vCalculoFaturamento = Q_ConfigTalvo->FieldByName("CALCULO_FATURAMENTO").AsString();

  TCheckBox* caixas[] = {CkbAbertas,  CkbDivergentes, CkbAdvertencia, CkbCanceladas,
                         CkbDenegadas, ChkAgAnalise,  ChkAnalisado,   CkbFechadas};
  for (std::size_t i = 0; i < std::size(kCaixas); ++i) {
    // Must be set inside the loop, because the previous call replaced this parameter's value with
    // a caption. COR_LABEL is cleared for the same reason: a colour left from the previous box
    // must not be taken for this one's.
    SP_DESCRICAO_SITUACAO_TELAS->ParamByName("SITUACAO").SetAsString(kCaixas[i].codigoTela);
    SP_DESCRICAO_SITUACAO_TELAS->ParamByName("COR_LABEL").Clear();
    SP_DESCRICAO_SITUACAO_TELAS->ExecProc();
    caixas[i]->SetCaption(SP_DESCRICAO_SITUACAO_TELAS->ParamByName("SITUACAO").AsString());
    TColor cor = clWindowText;
    // A colour name that IdentToColor does not recognise leaves the box's font as it was. The
    // colour set here also paints the grid rows of that situation, through EstiloDaSituacao.
    if (IdentToColor(SP_DESCRICAO_SITUACAO_TELAS->ParamByName("COR_LABEL").AsString(), cor))
      caixas[i]->Font().Color = cor;
  }

  Q_Empresa->Close();
  Q_Empresa->Open();
  // Needs Q_Empresa open, since it moves that dataset to the session's company.
  // EmpresaSelecionada, called just below, reads the row it leaves current.
  voltaEmpresaSessao();

  DataInicialEd->SetDate(hoje - 60);
  DataFinalEd->SetDate(hoje);
  Q_Nota_Entrada->ParamByName("CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
  for (const char* p : {"ABERTA", "DIVERGENTE", "ADVERTENCIA", "AG_ANALISE", "ANALISADO"})
    Q_Nota_Entrada->ParamByName(p).SetAsString("S");
  for (const char* p : {"FECHADA", "CANCELADA", "DENEGADA"}) Q_Nota_Entrada->ParamByName(p).SetAsString("N");
  // Zero tells Q_Nota_EntradaBeforeOpen to search by the date range; another value asks for a
  // single invoice.
  Q_Nota_Entrada->ParamByName("CHAVE").SetAsFloat(0);
  Q_Nota_Entrada->ParamByName("DATA_INICIAL").SetAsDate(hoje - 60);
  Q_Nota_Entrada->ParamByName("DATA_FINAL").SetAsDate(hoje);

  // Called after the parameters above are filled in, because the code that follows already reads
  // Q_Nota_Entrada's rows.
  TF_EntryGrid2::FormShow(Sender);
  // Sets the session mark for as long as the list lives; FormDestroy puts it back to 0.
  marcaSuprimento(1);

  qryFluxoEntrada->Close();
  // Uses the company of the list's current row, which is not necessarily the one selected in the
  // combo. With an empty list the query runs for company 0.
  qryFluxoEntrada->ParamByName("CODIGO_EMPRESA")
      .SetAsFloat(Q_Nota_Entrada->IsEmpty() ? 0 : Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").AsFloat());
  qryFluxoEntrada->Open();
  vFluxoEntrada = qryFluxoEntrada->FieldByName("FLUXO_ENTRADA").AsString();
  v_AprovacaoTituloPagar = false;

  auto p = core::NovaQuery();
  p->SQL.Add("SELECT /*PRG#1753*/ UTILIZA_NFE, IDENTIFICACAO_AMBIENTE_NFE, TIPO_EMISSOR, "
             "NVL(ATIVAR_INTEGRACAO_MULTI_CTE,0) ATIVAR_INTEGRACAO_MULTI_CTE");
  p->SQL.Add("  FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  // The settings read here belong to the session's company, whatever company the combo shows.
  p->ParamByName("CODIGO_EMPRESA").SetAsFloat(core::BuscaEmpresaAtual().AsFloat());
  p->Open();
  utiliza_nfe = p->FieldByName("UTILIZA_NFE").AsInteger();
  tipo_ambiente = p->FieldByName("IDENTIFICACAO_AMBIENTE_NFE").AsInteger();
  // The tab appears when the integration flag is exactly 1. NVL turns a null flag into 0, so an
  // unset value hides it.
  tsMultiCTe->SetTabVisible(p->FieldByName("ATIVAR_INTEGRACAO_MULTI_CTE").AsFloat() == 1);
}

void TF_Nota_Entrada_Novo::FormDestroy(TObject* Sender) {
  // With the setting off, FormCreate created no editor and FormShow left before setting the
  // session mark, so there is nothing of this form's to undo.
  if (!vAtivaCadNotaEntrada) return;
  TF_EntryGrid2::FormDestroy(Sender);
  marcaSuprimento(0);
  // The pointer is cleared as well as freed, because Q_Nota_EntradaAfterScroll tests it. A late
  // scroll event then finds null instead of a destroyed editor.
  FreeAndNil(F_Nota_Entrada_Detalhe_Novo);
  FreeAndNil(F_Dados_XML_Novo);
}

// The mark is the session's state only: no COMMIT, which would end the
// transaction the host has open on the same session.
void TF_Nota_Entrada_Novo::marcaSuprimento(int valor) {
  auto q = core::NovaQuery();
  q->SQL.Add("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO(:VALOR); END;");
  q->ParamByName("VALOR").SetAsInteger(valor);
  q->ExecSQL();
}

// ---- the main dataset ------------------------------------------------------------------

void TF_Nota_Entrada_Novo::Q_Nota_EntradaBeforeOpen() {
  // CHAVE chooses between two searches. A nonzero value takes the date range out of the statement
  // and activates the CHAVE section, so one invoice is found whatever its date. With 0 the DATA
  // section is active and the period applies.
  const bool umaNota = Q_Nota_Entrada->ParamByName("CHAVE").AsFloat() != 0;
  core::AtivaSecoesSQL(*Q_Nota_Entrada, {"DATA"}, false);
  if (!umaNota) core::AtivaSecoesSQL(*Q_Nota_Entrada, {"DATA"}, true);
  if (umaNota) core::AtivaSecoesSQL(*Q_Nota_Entrada, {"CHAVE"}, true);
  // A null parameter has no value from which its type could be inferred, so type and direction are
  // stated before it is cleared.
  platform::db::TParam& seq = Q_Nota_Entrada->ParamByName("SEQUENCIAL_NOTA_ENTRADA");
  seq.DataType = TFieldType::ftFloat;
  seq.ParamType = TParamType::ptInput;
  seq.Clear();
}

void TF_Nota_Entrada_Novo::Q_Nota_EntradaAfterOpen() {
  // FormataCamposNota reads this query and the parameter query, and applies the company's number
  // mask when both are active. They are therefore opened before the formatting call at the end.
  if (!Q_ConfigTalvo->Active()) Q_ConfigTalvo->Open();
  double empresa = EmpresaSelecionada();
  if (empresa == 0) empresa = core::BuscaEmpresaAtual().AsFloat();
  Q_NotaEntradaParametro->Close();
  Q_NotaEntradaParametro->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  Q_NotaEntradaParametro->Open();
  FormataCamposNota(*Q_Nota_Entrada);
}

// Works on the dataset it is given, which must contain each field named below, since FieldByName
// raises an error for one that is missing.
void TF_Nota_Entrada_Novo::FormataCamposNota(platform::db::TDataSet& notas) const {
  // The company's document mask is applied just for country code 5860; for other codes
  // NOTA_ENTRADA keeps its existing format. The same mask serves display and typing.
  if (Q_ConfigTalvo->Active() && Q_ConfigTalvo->FieldByName("CODIGO_PAIS_EMPRESA").AsFloat() == 5860 &&
      Q_NotaEntradaParametro->Active()) {
    TField& nota = notas.FieldByName("NOTA_ENTRADA");
    nota.DisplayFormat = Q_NotaEntradaParametro->FieldByName("MASCARA_NUMERO_DOCUMENTO").AsString();
    nota.EditMask = nota.DisplayFormat;
  }
  for (const char* f : {"TOTAL_PRODUTOS", "DESCONTOS", "FRETE", "DESPESAS_ACESSORIAS", "VALOR_TOTAL",
                        "VALOR_IPI", "VALOR_SERVICO", "VALOR_TITULO"})
    notas.FieldByName(f).DisplayFormat = "###,###,##0.00";
  for (const char* f : {"SUBSTITUICAO_ICMS", "PESO_BRUTO", "PESO_LIQUIDO", "QUANTIDADE_VOLUMES"})
    notas.FieldByName(f).DisplayFormat = ",0.00";
  // The digit positions add up to 44: 2 + 4 + 14 + 2 + 3 + 9 + 9 + 1. After the semicolons, 0
  // means that the punctuation is not stored in the field, and the underscore marks positions not
  // yet filled.
  notas.FieldByName("CHAVE_ACESSO_NFE").EditMask = "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_";
}

void TF_Nota_Entrada_Novo::Q_Nota_EntradaBeforeDelete() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT 1 FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE");
  q->SQL.Add(" WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
      .SetAsFloat(Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  q->Open();
  // A single matching purchase order row is enough to refuse. Abort raises a silent exception that
  // cancels the delete, and it comes before any title has been touched.
  if (!q->IsEmpty()) {
    MessageDlg("NÃO FOI POSSÍVEL EXCLUIR A NOTA PORQUE POSSUI ORDEM DE COMPRA. EXCLUA A ORDEM DE "
               "COMPRA ANTES DE EXCLUIR A NOTA",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  // In the delete's transaction: the advance and contract titles attached to the invoice stay, detached, as
  // a due date's delete leaves them; the invoice's own titles go with it (their links to it go with the row).
  for (const char* sql : {"UPDATE TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL\n"
                          " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND ORIGEM IN ('A', 'T')",
                          "DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"}) {
    // The order of the two statements protects the detached titles. The UPDATE first nulls the
    // link of titles with ORIGEM 'A' or 'T'; the DELETE then matches by that link alone and no
    // longer finds them. Run the other way round, it would remove them too.
    auto t = core::NovaQuery();
    t->SQL.Add(sql);
    t->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
        .SetAsFloat(Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    t->ExecSQL();
  }
}

// Returns 0 when the company query is closed or empty. Callers read 0 as "no company": B_NovoClick
// refuses to go on, and Q_Nota_EntradaAfterOpen uses the session's company instead.
double TF_Nota_Entrada_Novo::EmpresaSelecionada() const {
  if (!Q_Empresa->Active() || Q_Empresa->IsEmpty()) return 0;
  return Q_Empresa->FieldByName("CODIGO_EMPRESA").AsFloat();
}

void TF_Nota_Entrada_Novo::voltaEmpresaSessao() {
  const Variant sessao = core::BuscaEmpresaAtual();
  Q_Empresa->Locate("CODIGO_EMPRESA", sessao);
  // Marks the combo change below as made by code rather than by the user. The guard drops the mark
  // when the scope ends, even if SetKeyValue throws, so later user choices are not mistaken for
  // adjustments.
  d->ajustandoEmpresa = true;
  platform::UndoGuard fim([this] { d->ajustandoEmpresa = false; });
  Combo_Empresa->SetKeyValue(sessao);
}

// ---- tabs and grid -------------------------------------------------------------------------

void TF_Nota_Entrada_Novo::pgPrincipalChange(TObject* Sender) {
  TTabSheet* aba = pgPrincipal->ActivePage();
  // The invoice and Multi CTe tabs search again each time they are entered. The XML import tab
  // does so just when its query is closed or empty, so a result already loaded survives moving
  // between tabs.
  if (aba == tsNotasEntrada || aba == tsMultiCTe ||
      (aba == tsImportacaoXML && (!Q_ImportaXML->Active() || Q_ImportaXML->IsEmpty())))
    btnLocalizaClick(Sender);
  const bool notas = aba == tsNotasEntrada;
  B_Altera->SetEnabled(notas);
  B_Filtro->SetEnabled(notas);
  BtneDoc->SetEnabled(notas);
  // New and delete need the invoice tab and also the absence of the NO_Insert or NO_Delete
  // restriction. Returning to the tab must not re-enable a button the user is denied.
  B_Novo->SetEnabled(notas && !NO_Insert);
  B_Exclui->SetEnabled(notas && !NO_Delete);
}

void TF_Nota_Entrada_Novo::view_NotasEntradaDblClick(TObject*) { B_Altera->Click(); }

// Reads the grid's values for recordIndex, not the dataset's current row, because the grid asks
// about rows other than the current one while drawing. Either "Sim" in IMPORTADA_D or
// "Sim/Confirmado" in the hidden MDE column is enough.
bool TF_Nota_Entrada_Novo::TemHistoricoManifesto(int recordIndex) const {
  const TcxGridColumn* importada = view_NotasEntrada->GetColumnByFieldName("IMPORTADA_D");
  const TcxGridColumn* mde = view_NotasEntrada->GetColumnByFieldName("MDE");
  return view_NotasEntrada->Values(recordIndex, importada).AsString() == "Sim" ||
         view_NotasEntrada->Values(recordIndex, mde).AsString() == "Sim/Confirmado";
}

void TF_Nota_Entrada_Novo::view_NotasEntradaULTIMO_EVENTOGetProperties(int recordIndex,
                                                                       TcxEditProperties*& properties) {
  if (TemHistoricoManifesto(recordIndex)) properties = cxEditRepository1ButtonItem1;
}

void TF_Nota_Entrada_Novo::Q_Nota_EntradaAfterScroll() {
  // Scroll events can arrive while no editor exists. The cast of a null pointer gives null, so the
  // method then simply returns.
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(F_Nota_Entrada_Detalhe_Novo);
  if (!editor) return;
  editor->imgChaveValidaSefaz->SetVisible(Q_Nota_Entrada->FieldByName("IMPORTADA").AsInteger() == 1);
}

void TF_Nota_Entrada_Novo::view_NotasEntradaULTIMO_EVENTOPropertiesButtonClick(TObject*) {
  // The first pair of parentheses fetches the contract and the second calls it. The key comes from
  // the dataset's current row, which matches the button because it is shown on the focused row.
  HistoricoManifesto()(*this, Q_Nota_Entrada->FieldByName("CHAVE_ACESSO_NFE").AsString());
}

// ---- new, edit, delete ----------------------------------------------------------------------

void TF_Nota_Entrada_Novo::B_NovoClick(TObject* Sender) {
  TF_EntryGrid2::B_NovoClick(Sender);
  // Without a company the new invoice is stopped: the session's company is restored, the combo
  // gets the focus if it can take it, and Abort keeps the editor from opening. CanFocus is tested
  // because SetFocus raises an error on a control that is hidden or disabled.
  if (EmpresaSelecionada() == 0) {
    Application->MessageBox("Empresa não foi selecionada.", "Informação", MB_OK | MB_ICONINFORMATION);
    voltaEmpresaSessao();
    if (Combo_Empresa->CanFocus()) Combo_Empresa->SetFocus();
    platform::Abort();
  }
  EditaNotaEntrada()(*this, true);
}

void TF_Nota_Entrada_Novo::B_AlteraClick(TObject* Sender) {
  TF_EntryGrid2::B_AlteraClick(Sender);
  NotaImportadaXML = false;
  EditaNotaEntrada()(*this, false);
}

void TF_Nota_Entrada_Novo::B_ExcluiClick(TObject* Sender) {
  TF_EntryGrid2::B_ExcluiClick(Sender);
  // The editor carries out the removal on this list's dataset. A delete there fires
  // Q_Nota_EntradaBeforeDelete, where the purchase order check and the handling of titles take
  // place.
  F_Nota_Entrada_Detalhe_Novo->ExcluiRegistro(*Q_Nota_Entrada);
}

void TF_Nota_Entrada_Novo::BtneDocClick(TObject*) {
  // The field is read just when the dataset is open; a closed list gives Null and meets the same
  // refusal as an invoice without an ID_NOTA_FISCAL.
  const Variant id = Q_Nota_Entrada->Active() ? Q_Nota_Entrada->FieldByName("ID_NOTA_FISCAL").Value()
                                              : Variant::Null();
  if (id.IsClear()) {
    MessageDlg("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!",
               TMsgDlgType::mtInformation, mbOK);
    platform::Abort();
  }
  core::GerenciarNFe()(Application, id.AsInteger());
  // Reads the list again so that changes made in the document manager show up. The before-open and
  // after-open handlers run again, so sections, masks and formats are reapplied.
  Q_Nota_Entrada->Close();
  Q_Nota_Entrada->Open();
}

void TF_Nota_Entrada_Novo::b_Exporta_XmlClick(TObject*) { AbreExportarXml(*this); }

// ---- exports and the result log ---------------------------------------------------------------

void TF_Nota_Entrada_Novo::btn_ExportaExcelNotaEntradaClick(TObject*) {
  if (Q_Nota_Entrada->Active() && !Q_Nota_Entrada->IsEmpty()) core::ExportaGridExcel(*cxGrid1);
}

void TF_Nota_Entrada_Novo::btnExportaExcelClick(TObject*) {
  // The grid pointer is tested first, then that the query is open and has rows; otherwise the
  // click does nothing.
  if (cxGridImportaXML && Q_ImportaXML->Active() && !Q_ImportaXML->IsEmpty())
    core::ExportaGridExcel(*cxGridImportaXML);
}

void TF_Nota_Entrada_Novo::AdicionaResultado(std::string_view Texto, TColor Cor, TFontStyles Estilo) {
  // SelAttributes governs the text inserted next, so colour and style must be set before the line
  // is added.
  redtResultado->SelAttributes.Color = Cor;
  redtResultado->SelAttributes.Style = Estilo;
  redtResultado->AddLine(Texto);
  // Lets the log repaint while a long import is still running. Other waiting events are dispatched
  // too, so callers must allow for handlers running between two log lines.
  Application->ProcessMessages();
}

// Mensagem is overwritten in both cases, and an empty text means the operation may go on. The
// comparison ignores case, so "Cancelada" is refused as well.
void TF_Nota_Entrada_Novo::VerificaNotaCancelada(std::string_view Situacao, std::string& Mensagem) {
  Mensagem = platform::AnsiUpperCase(Situacao) == "CANCELADA"
                 ? "Operação não permitida, a Nota está Cancelada."
                 : "";
}

// ---- opening -------------------------------------------------------------------------------------

void CriaColunasNota(TcxGridDBTableView& view, std::span<const TColunaNota> colunas) {
  for (const TColunaNota& c : colunas) {
    TcxGridDBColumn* col = view.CreateColumn();
    // The prefix is fixed whatever view is passed in: SERIE, for example, becomes
    // view_NotasEntradaSERIE.
    col->SetName(std::string("view_NotasEntrada") + c.campo);
    col->Caption = c.caption;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Visible = c.visivel;
    col->Options.Editing = false;
  }
}

void EstiloDaSituacao(TcxCellStyle& estilo, bool selecionado, std::string_view situacao,
                      std::initializer_list<std::pair<const char*, const TControl*>> cores) {
  // The style is reset first so that nothing from an earlier cell remains. A selected row returns
  // early, so its white on navy wins over the situation's colour; a code not in the list stays
  // black.
  estilo.FontStyle = 0;
  if (selecionado) {
    estilo.TextColor = clWhite;
    estilo.Color = clNavy;
    return;
  }
  estilo.TextColor = clBlack;
  for (const auto& [codigo, controle] : cores)
    if (situacao == codigo) estilo.TextColor = controle->Font().Color;
}

bool RelogiosDivergem(platform::TDateTime servidor, platform::TDateTime local) {
  // The limit is 0.125 of a day, that is 3 hours, in either direction. With the server at 12:00, a
  // local time of 08:59 diverges because 09:00 is later than it. A difference of exactly 3 hours
  // is still accepted.
  return servidor - 0.125 > local || servidor + 0.125 < local;
}

void DefineRelogioLocal(std::function<platform::TDateTime()> relogio) {
  relogioLocal() = std::move(relogio);
}

void AbreNotaEntradaNovo(TF_Nota_Entrada_Novo* Form, bool Modal) {
  // A non-modal form is just shown and outlives this call. The clock comparison and the release
  // below belong to the modal path.
  if (!Modal) {
    Form->Show();
    return;
  }
  // Frees the form on each way out of the modal path: after ShowModal, on the clock refusal and on
  // an exception. The global is cleared first, and just if it still points to this form, so it
  // does not refer to a freed object.
  struct Libera {
    TF_Nota_Entrada_Novo* f;
    ~Libera() {
      if (F_Nota_Entrada_Novo == f) F_Nota_Entrada_Novo = nullptr;
      f->Free();
    }
  } libera{Form};
  const platform::TDateTime servidor = core::BuscaDataServidor();
  const platform::TDateTime local = relogioLocal() ? relogioLocal()() : platform::Now();
  // Clocks too far apart end the opening here: the user gets the warning and the form is released
  // without being shown.
  if (RelogiosDivergem(servidor, local)) {
    MessageDlg("Data/hora do servidor é muito diferente do computador local.",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  Form->ShowModal();
}

void Ex_F_Nota_Entrada_Novo(bool Modal) {
  Application->CreateForm(F_Nota_Entrada_Novo);
  AbreNotaEntradaNovo(F_Nota_Entrada_Novo, Modal);
}

// ---- contracts of this area's later screens -------------------------------------------------------

core::TContrato<void(TF_Nota_Entrada_Novo&, bool)>& EditaNotaEntrada() {
  // One shared slot, created at the first call and returned by reference, so that whoever installs
  // the implementation and whoever calls it use the same object. The bool tells a new invoice
  // (true, from B_NovoClick) from an edit (false, from B_AlteraClick).
  static core::TContrato<void(TF_Nota_Entrada_Novo&, bool)> c("A edição de notas de entrada");
  return c;
}

core::TContrato<void(TF_Nota_Entrada_Novo&)>& PesquisaImportacaoXML() {
  static core::TContrato<void(TF_Nota_Entrada_Novo&)> c("A importação de XML dos manifestos");
  return c;
}

core::TContrato<void(TF_Nota_Entrada_Novo&)>& PesquisaMultiCTe() {
  static core::TContrato<void(TF_Nota_Entrada_Novo&)> c("A importação Multi CTe");
  return c;
}

core::TContrato<void(TF_Nota_Entrada_Novo&, const std::string&)>& HistoricoManifesto() {
  static core::TContrato<void(TF_Nota_Entrada_Novo&, const std::string&)> c(
      "O histórico de manifestos");
  return c;
}

}  // namespace entry_invoice
