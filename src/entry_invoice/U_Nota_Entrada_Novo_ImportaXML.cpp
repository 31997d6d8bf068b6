// U_Nota_Entrada_Novo_ImportaXML.cpp - the list's "Importação XML" tab:
// Q_ImportaXML and its grid, the selection, the colours, the manifest (with
// its dialog), the download, the manifest history.
//
// Replies of TALVO_FIS.PKG_MDE are judged key by key: each key's last
// history reply is tested for the markers below, and a reply that carries
// none is logged red as it came.
//
//   marker                                   log                               success
//   "AUTORIZADA" + delimiter, "AUTORIZADA,"  "Operação executada com sucesso!"  yes
//   "Duplicidade de evento"                  "Essa operação já foi executada!"  yes
//   "REJEITADA", "EXCEPTION"                 the reply, red                     no
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "entry_invoice/ImportacaoDocumento.h"
#include "entry_invoice/U_HistoricoManifesto.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "entry_invoice/U_Notas_Destinadas_Mde.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "entry_invoice/CriaControle.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"

#include <functional>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

namespace {

// Logged for a selection over the 50-key limit in the manifest, and for both an empty and an
// over-long one in the download. The number is spelled out in the text, so a change of
// kMaximoChaves must change this message too.
constexpr const char* kLimiteChaves = "Selecione no mímino 1 chave e no máximo 50 chaves.";
constexpr const char* kEspeciesMisturadas = "Não é permitido selecionar NF-e e CTe simultaneamente!";
constexpr int kMaximoChaves = 50;
// Ceiling for generating invoices in one go. The refusal in b_importa_notaClick spells out 10 in
// its text, so the two must change together.
constexpr int kMaximoGeracao = 10;
// Positions in the manifest dialog's event box, not the codes that are sent: CodigoEvento turns a
// position into its code. Reordering the box's items would break these constants and that table at
// once.
constexpr int kConhecimento = 0, kDesconhecimento = 2, kNaoRealizada = 3, kDesacordo = 4;

/// The statement of the tab (tag "PRG#1753"): the company's documents of
/// the period without an entry invoice; the search's condition at /*FILTRO*/.
constexpr const char* kSqlImportaXML =
    "SELECT X.*,\n"
    "       DECODE(X.EVENTO, '1', 'Confirmação da Operação', 'CO', 'Confirmação da Operação',\n"
    "              '2', 'Ciência da Operação', 'CC', 'Ciência da Operação',\n"
    "              '3', 'Desconhecimento', 'DO', 'Desconhecimento',\n"
    "              '4', 'Operação não Realizada', 'OR', 'Operação não Realizada',\n"
    "              'X', 'Desacordo') MDEDESCRICAO,\n"
    "       DECODE(X.TEM_HISTORICO, 0, 'Não', DECODE(X.EVENTO, '1', 'Sim/Confirmado', 'Sim')) MDE\n"
    "  FROM (SELECT /*PRG#1753*/ 0 \"Check\", MDE.ID_MDECONSULTARETORNO, MDE.CHAVE, MDE.SERIE, MDE.NNF,\n"
    "               MDE.HANDLE, MDE.SITUACAO_NFE SITUACAO, MDE.CNPJ_EMITENTE CNPJ,\n"
    "               TALVO.FORMATA_CNPJ(MDE.CNPJ_EMITENTE) CNPJ_FORMATADO,\n"
    "               MDE.NOME_EMITENTE NOMEEMITENTE, MDE.VALOR_TOTAL VALORTOTAL, MDE.DHEMI DTEMISSAO,\n"
    "               MDE.DATA_AUTORIZACAO DTAUTORIZACAO, MDE.NOME_DESTINATARIO DESTINATARIO,\n"
    "               MDE.TIPO_CONSULTA ESPECIE, DECODE(MDE.XML_DOWNLOAD, 'S', 'Sim', 'Não') XML,\n"
    "               'Não' CADASTRADO,\n"
    "               (SELECT H.EVENTO FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
    "                 WHERE H.ID_HISTORICO_MANIFESTO = (SELECT MAX(H2.ID_HISTORICO_MANIFESTO)\n"
    "                                                     FROM TALVO_NFE.HISTORICO_MANIFESTO H2\n"
    "                                                    WHERE H2.CHAVE_ACESSO = MDE.CHAVE)) EVENTO,\n"
    "               CASE WHEN EXISTS (SELECT 1 FROM TALVO_NFE.HISTORICO_MANIFESTO H3\n"
    "                                  WHERE H3.CHAVE_ACESSO = MDE.CHAVE) THEN 1 ELSE 0 END TEM_HISTORICO,\n"
    "               MDE.ARQUIVO_XML_INVALIDO, MDE.CIENCIAOPERACAO_CONFIRMADA,\n"
    "               NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR,\n"
    "               CASE WHEN EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_MULTICTE IM\n"
    "                                  WHERE IM.CTE_CHAVE_ACESSO = MDE.CHAVE) THEN 'Sim' ELSE 'Não' END MULTICTE\n"
    "          FROM TALVO_FIS.MDE_CONSULTARETORNO MDE, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C\n"
    "         WHERE MDE.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "           AND (TRUNC(MDE.DHEMI) BETWEEN :DATA_INICIAL AND :DATA_FINAL OR :ELIMINAR_FILTRO_DATA = 1)\n"
    "           AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.CHAVE_ACESSO_NFE = MDE.CHAVE)\n"
    "           AND F.CGC(+) = MDE.CNPJ_EMITENTE\n"
    "           AND C.CGC(+) = MDE.CNPJ_EMITENTE\n"
    "           /*FILTRO*/) X\n"
    " ORDER BY 2 DESC";

// One grid column: caption, dataset field, width in pixels and whether it is shown. A hidden one
// still exists in the view, so its values can be read by row.
struct Coluna {
  const char* caption;
  const char* campo;
  int largura;
  bool visivel;
};
// The hidden columns at the end are not leftovers: the row colours, the history button and
// Marcadas read MDE, CADASTRADO, EVENTO, ARQUIVO_XML_INVALIDO and CIENCIAOPERACAO_CONFIRMADA
// through the view. Removing one leaves GetColumnByFieldName without a column to return.
constexpr Coluna kColunas[] = {
    {"", "Check", 24, true},
    {"Situação", "SITUACAO", 90, true},
    {"Série", "SERIE", 40, true},
    {"Documento", "NNF", 70, true},
    {"Valor Total", "VALORTOTAL", 90, true},
    {"CNPJ / CPF", "CNPJ_FORMATADO", 110, true},
    {"Nome Emitente", "NOMEEMITENTE", 220, true},
    {"XML", "XML", 40, true},
    {"Emissão", "DTEMISSAO", 120, true},
    {"Esp.", "ESPECIE", 40, true},
    {"MDe", "MDEDESCRICAO", 150, true},
    {"Chave", "CHAVE", 300, true},
    {"Multi Cte", "MULTICTE", 60, true},
    {"Autorização", "DTAUTORIZACAO", 120, false},
    {"MDe", "MDE", 60, false},
    {"Cadastrado", "CADASTRADO", 60, false},
    {"Evento", "EVENTO", 40, false},
    {"Destinatário", "DESTINATARIO", 200, false},
    {"arquivo_xml_invalido", "ARQUIVO_XML_INVALIDO", 40, false},
    {"cienciaoperacao_confirmada", "CIENCIAOPERACAO_CONFIRMADA", 40, false},
};

// A label of the colour legend. Its font colour is also the palette of the grid:
// view_ImportacaoXmlCustomDrawCell reads it back from the label, so recolouring the label
// recolours the rows.
TLabel* legenda(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, TColor cor, int x) {
  auto* l = CriaControle<TLabel>(owner, parent, nome, x, 350, 150, 14);
  l->SetCaption(texto);
  l->Font().Color = cor;
  return l;
}

// Case-sensitive search, so the markers must be written exactly as the replies carry them.
bool contem(const std::string& texto, std::string_view marca) { return texto.find(marca) != std::string::npos; }

/// The time zone as the dialog shows it: "-03:00" for -3; a text as it is.
std::string fuso(const Variant& v) {
  // A company without a configured time zone is shown with the -3 one.
  if (v.IsClear()) return "-03:00";
  double horas = 0;
  // A value that is no number, such as a text already written "-03:00", is handed back unchanged.
  if (!platform::TryStrToFloat(v.AsString(), horas)) return v.AsString();
  // The sign is taken apart from the hours so that the padding works on a positive number: 5 gives
  // "+05:00", -10 gives "-10:00", and 0 gives "+00:00".
  const int h = static_cast<int>(horas < 0 ? -horas : horas);
  return std::string(horas < 0 ? "-" : "+") + (h < 10 ? "0" : "") + std::to_string(h) + ":00";
}

// What the search contract runs for this tab. A list on which the tab's component was not built is
// left alone.
void pesquisa(TF_Nota_Entrada_Novo& lista) {
  if (TImportacaoXML* aba = ImportacaoXMLDa(lista)) aba->Pesquisa();
}

// What the history contract runs, for both the invoices tab and the import tab. The active page
// decides which extras the dialog gets.
void historico(TF_Nota_Entrada_Novo& lista, const std::string& chave) {
  // The dialog lives in a global pointer while it is open, so one opening at a time is assumed.
  F_HistoricoManifesto = Create<TF_HistoricoManifesto>(&lista);
  struct Libera {
    // Frees the dialog and clears the global on every way out, including an exception from
    // AbreHistorico or ShowModal.
    ~Libera() { FreeAndNil(F_HistoricoManifesto); }
  } libera;
  TF_HistoricoManifesto& f = *F_HistoricoManifesto;
  f.chave = chave;
  // Saving, and the document kind and company that go with it, are offered when the key comes from
  // an invoice of the list. From the other tabs the dialog keeps its own defaults.
  if (lista.pgPrincipal->ActivePage() == lista.tsNotasEntrada) {
    f.B_Grava->SetVisible(true);
    f.sEspecie = lista.Q_Nota_Entrada->FieldByName("ESPECIE").AsString();
    f.empresa = platform::FloatToStr(lista.EmpresaSelecionada());
  }
  // Comes after the key, kind and company are set, because the history is opened for them.
  f.AbreHistorico();
  f.ShowModal();
}

}  // namespace

// Event code for a position of the dialog's box: 0 gives "2" (Ciência), 1 gives "1", 2 gives "3",
// 3 gives "4". Position 4, the CT-e disagreement, also gives "1"; it does not clash with the
// confirmation because CT-e keys go to another procedure. A position outside 0 to 4, such as -1
// for no choice, gives "".
const char* CodigoEvento(int indice) {
  static constexpr const char* kCodigos[] = {"2", "1", "3", "4", "1"};
  return indice >= 0 && indice < 5 ? kCodigos[indice] : "";
}

// Text for a stored event code, numeric or two-letter, with the same wording as the DECODE in
// kSqlImportaXML; keep both in step. An unknown code gives "".
const char* DescricaoEvento(const std::string& codigo) {
  static constexpr struct {
    const char* codigo;
    const char* descricao;
  } kEventos[] = {{"1", "Confirmação da Operação"}, {"CO", "Confirmação da Operação"},
                  {"2", "Ciência da Operação"},     {"CC", "Ciência da Operação"},
                  {"3", "Desconhecimento"},         {"DO", "Desconhecimento"},
                  {"4", "Operação não Realizada"},  {"OR", "Operação não Realizada"},
                  {"X", "Desacordo"}};
  // Linear search over nine entries; the comparison is exact, so "co" would not be found.
  for (const auto& e : kEventos)
    if (codigo == e.codigo) return e.descricao;
  return "";
}

// Finds the tab's component by the name its constructor gives it among the list's components;
// nullptr when it is not there. Renaming the component in one place alone would silently disable
// the search of this tab.
TImportacaoXML* ImportacaoXMLDa(TF_Nota_Entrada_Novo& lista) {
  return dynamic_cast<TImportacaoXML*>(lista.FindComponent("ImportacaoXML"));
}

TImportacaoXML& MontaImportacaoXML(TF_Nota_Entrada_Novo& lista) {
  // A function-local static is initialised once per process, so opening the list again builds a
  // new tab without registering the two contracts a second time.
  static const bool kRegistrado =
      PesquisaImportacaoXML().Registra(&pesquisa) && HistoricoManifesto().Registra(&historico);
  (void)kRegistrado;
  // Owned by the list through the TComponent constructor, so the list destroys it and callers must
  // not delete the reference.
  return *new TImportacaoXML(lista);
}

// ---- construction ---------------------------------------------------------------------

TImportacaoXML::TImportacaoXML(TF_Nota_Entrada_Novo& lista) : TComponent(&lista), Lista(lista) {
  // ImportacaoXMLDa looks the component up by this name.
  SetName("ImportacaoXML");
  // These four objects are created without an owner, which is why the destructor deletes them by
  // hand.
  UpImportaXML = new platform::db::TUpdateSQL();
  DS = new platform::db::TDataSource(lista.Q_ImportaXML);
  Q_ResultadoDownload = new platform::db::TQuery();
  Q_ResultadoCiencia = new platform::db::TQuery();
  platform::db::TQuery& q = *lista.Q_ImportaXML;
  q.SQL.SetText(kSqlImportaXML);
  UpImportaXML->ModifySQL.SetText(
      "UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET CHAVE = :CHAVE, SERIE = :SERIE, NNF = :NNF, HANDLE = :HANDLE,\n"
      "       SITUACAO_NFE = :SITUACAO, CNPJ_EMITENTE = :CNPJ, NOME_EMITENTE = :NOMEEMITENTE,\n"
      "       VALOR_TOTAL = :VALORTOTAL, DHEMI = :DTEMISSAO, TIPO_CONSULTA = :ESPECIE,\n"
      "       ARQUIVO_XML_INVALIDO = :ARQUIVO_XML_INVALIDO,\n"
      "       CIENCIAOPERACAO_CONFIRMADA = :CIENCIAOPERACAO_CONFIRMADA\n"
      " WHERE ID_MDECONSULTARETORNO = :OLD_ID_MDECONSULTARETORNO");
  // The update object supplies the UPDATE for a select over joined tables and subqueries, which
  // could not be edited by itself. "Check" is a literal 0 in the select and is absent from the
  // UPDATE, so a tick is never a column to write.
  q.UpdateObject = UpImportaXML;
  // Ticking a row edits and posts it. With cached updates that post stays in memory instead of
  // running the UPDATE for each tick.
  q.SetCachedUpdates(true);
  // Amounts as the invoice list shows them (1.000,00).
  q.AfterOpen = [](platform::db::TDataSet& d) { d.FieldByName("VALORTOTAL").DisplayFormat = "###,###,##0.00"; };
  // A tick in the grid posts at once, so this is where a mixed selection is noticed. m_marcando
  // switches the test off while the code itself is writing ticks; without it the bulk marking
  // would validate on each row and the untick in ValidaEspecieSelecionada would validate again.
  q.AfterPost = [this](platform::db::TDataSet&) {
    if (!m_marcando) view_ImportacaoXmlCheckPropertiesEditValueChanged(this);
  };
  for (platform::db::TQuery* r : {Q_ResultadoDownload, Q_ResultadoCiencia}) r->DatabaseName = "Data_Base";
  Q_ResultadoDownload->Name = "Q_ResultadoDownload";
  // State of one key's download plus the last reply in its history. The join with MDE_XMLNFE is an
  // inner one: a key without a stored XML row returns nothing, which BaixaMarcadas reads as empty
  // texts.
  Q_ResultadoDownload->SQL.SetText(
      "SELECT /*PRG#1753*/ M.XML_DOWNLOAD, M.XML_EXPORTADO, M.ARQUIVO_XML_INVALIDO, M.CNPJ_EMITENTE,\n"
      "       (SELECT H.WEBSERVICE_RETORNO FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
      "         WHERE H.ID_HISTORICO_MANIFESTO = (SELECT MAX(H2.ID_HISTORICO_MANIFESTO)\n"
      "                                             FROM TALVO_NFE.HISTORICO_MANIFESTO H2\n"
      "                                            WHERE H2.CHAVE_ACESSO = M.CHAVE)) WEBSERVICE_RETORNO,\n"
      "       X.ARQUIVO_ZIP_NOME, X.ARQUIVO_XML\n"
      "  FROM TALVO_FIS.MDE_CONSULTARETORNO M, TALVO_FIS.MDE_XMLNFE X\n"
      " WHERE M.CHAVE = :CHAVE\n"
      "   AND X.CHAVE = M.CHAVE");
  Q_ResultadoCiencia->Name = "Q_ResultadoCiencia";
  // The reply of the key's newest history row, taken by the highest id. EnviaManifestacao opens it
  // after each call to learn how that call ended.
  Q_ResultadoCiencia->SQL.SetText(
      "SELECT /*PRG#1753*/ H.WEBSERVICE_RETORNO FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
      " WHERE H.ID_HISTORICO_MANIFESTO = (SELECT MAX(H2.ID_HISTORICO_MANIFESTO)\n"
      "                                     FROM TALVO_NFE.HISTORICO_MANIFESTO H2\n"
      "                                    WHERE H2.CHAVE_ACESSO = :CHAVE)");
  montaGrade();
  montaControles();
}

// The list's queries may be gone already: the list frees its components last.
TImportacaoXML::~TImportacaoXML() {
  // Released here as they have no owner; the grid view and the controls belong to the list and go
  // with it.
  delete Q_ResultadoCiencia;
  delete Q_ResultadoDownload;
  delete DS;
  delete UpImportaXML;
}

void TImportacaoXML::montaGrade() {
  TTabSheet* aba = Lista.tsImportacaoXML;
  Lista.cxGridImportaXML = CriaControle<TcxGrid>(&Lista, aba, "cxGridImportaXML", 4, 34, 988, 306);
  view_ImportacaoXml = new TcxGridDBTableView(&Lista);
  view_ImportacaoXml->SetName("view_ImportacaoXml");
  view_ImportacaoXml->DataController.DataSource = DS;
  // The row identity for the grid; the same column is the key in the WHERE of the UPDATE.
  view_ImportacaoXml->DataController.KeyFieldNames = "ID_MDECONSULTARETORNO";
  view_ImportacaoXml->OptionsData.Inserting = false;
  view_ImportacaoXml->OptionsData.Deleting = false;
  view_ImportacaoXml->OptionsView.GroupByBox = false;
  // Each column is named after its field and created even when hidden, since later code asks for
  // cells by field name. All start read-only; the tick is opened for editing below.
  for (const Coluna& c : kColunas) {
    TcxGridDBColumn* col = view_ImportacaoXml->CreateColumn();
    col->SetName(std::string("view_ImportacaoXml") + c.campo);
    col->Caption = c.caption;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Visible = c.visivel;
    col->Options.Editing = false;
  }
  TcxGridColumn* check = view_ImportacaoXml->GetColumnByFieldName("Check");
  check->Kind = TcxColumnKind::CheckBox;
  check->Options.Editing = true;
  // The same "1" that Marcadas compares the cell with, and the 1 and 0 that MarcaDesmarcaXML
  // writes.
  check->Properties.ValueChecked = "1";
  check->Properties.ValueUnchecked = "0";
  // Posts as soon as the box is clicked, rather than when the user leaves the row. That post
  // triggers the kind check and makes the tick count for the buttons straight away.
  check->Properties.ImmediatePost = true;
  Lista.cxGridImportaXML->AddLevel(view_ImportacaoXml);
  // The "MDe" cell of a manifested key: the list's history button, with its hint.
  view_ImportacaoXml->OptionsView.ShowEditButtons = TcxGridShowEditButtons::gsebForFocusedRecord;
  // Two columns carry the caption "MDe". The button sits on the visible description, while the
  // test for it reads the hidden MDE field.
  TcxGridColumn* mde = view_ImportacaoXml->GetColumnByFieldName("MDEDESCRICAO");
  // The editor is replaced for rows with a history; for the others the reference is left untouched
  // and the cell keeps its plain text.
  mde->OnGetProperties = [this](TcxGridColumn*, int registro, TcxEditProperties*& p) {
    if (view_ImportacaoXmlMdeDescricaoGetProperties(registro)) p = Lista.cxEditRepository1ButtonItem1;
  };
  mde->OnGetCellHint = [this](TcxGridColumn*, int registro, std::string& hint) {
    hint = view_ImportacaoXmlMdeDescricaoGetCellHint(registro);
  };
  view_ImportacaoXml->OnGetCellStyle = [this](TcxGridTableView&, int registro, TcxGridColumn*, bool selecionado,
                                              TcxCellStyle& estilo) {
    view_ImportacaoXmlCustomDrawCell(registro, selecionado, estilo);
  };
}

void TImportacaoXML::montaControles() {
  TTabSheet* aba = Lista.tsImportacaoXML;
  // Builds a toolbar button bound to a method of this class. The method pointer is copied into the
  // handler because the lambda's parameter is gone when the click comes.
  auto botao = [&](const char* nome, const char* caption, const char* hint, int x, int y, int w,
                   void (TImportacaoXML::*acao)(TObject*)) {
    auto* b = CriaControle<TSpeedButton>(&Lista, aba, nome, x, y, w, 26);
    b->SetCaption(caption);
    b->SetHint(hint);
    // An empty hint text turns the hint off, as with the manifest and download buttons.
    b->SetShowHint(*hint != 0);
    b->OnClick = [this, acao](TObject* s) { (this->*acao)(s); };
    return b;
  };
  b_importa_nota = botao("b_importa_nota", "&Gerar Nota Entrada", "Importar XML e Gerar Documento de Entrada", 610,
                         4, 130, &TImportacaoXML::b_importa_notaClick);
  b_mde = botao("b_mde", "Manifestação", "", 745, 4, 100, &TImportacaoXML::b_mdeClick);
  b_download = botao("b_download", "Forçar download do XML no servidor", "", 850, 4, 140,
                     &TImportacaoXML::b_downloadClick);
  // The legend labels must exist before the grid paints its first row, because the cell style
  // takes its colours from them.
  lbLegendaPendente = legenda(&Lista, aba, "lbLegendaPendente", "Pendente", clRed, 4);
  lbLegendaManifestado = legenda(&Lista, aba, "lbLegendaManifestado", "Manifestado", clFuchsia, 90);
  lbLegendaManifestadoConfirmado =
      legenda(&Lista, aba, "lbLegendaManifestadoConfirmado", "Manifestado e Confirmado", clGreen, 190);
  lbLegendaManifestadoOperacaoNaoRealizada =
      legenda(&Lista, aba, "lbLegendaManifestadoOperacaoNaoRealizada",
              "Manifestado - Desconhecimento ou Operação não realizada", clBlack, 350);
  lbLegendaXmlBaixado = legenda(&Lista, aba, "lbLegendaXmlBaixado", "XML Baixado", clBlue, 700);
  auto selecao = [&](const char* nome, const char* caption, int x, void (TImportacaoXML::*acao)(TObject*)) {
    auto* b = CriaControle<TButton>(&Lista, aba, nome, x, 352, 110, 24);
    b->SetCaption(caption);
    b->OnClick = [this, acao](TObject* s) { (this->*acao)(s); };
    return b;
  };
  b_SelecionarTodos = selecao("b_SelecionarTodos", "Selecionar Todos", 600, &TImportacaoXML::b_SelecionarTodosClick);
  b_DesmarcarTodos = selecao("b_DesmarcarTodos", "Desmarcar Todos", 715, &TImportacaoXML::b_DesmarcarTodosClick);
  b_InverterSelecao = selecao("b_InverterSelecao", "Inverter Seleção", 830, &TImportacaoXML::b_InverterSelecaoClick);
  ProgressBar1 = CriaControle<TProgressBar>(&Lista, aba, "ProgressBar1", 4, 530, 988, 16);
  // Hidden until a manifest or download runs; both hide it again through a guard.
  ProgressBar1->SetVisible(false);
}

// ---- the search --------------------------------------------------------------------------

void PesquisaAbaImportacao(TF_Nota_Entrada_Novo& lista, platform::db::TQuery& q, TF_Nota_Entrada_Novo::TAbaPesquisa aba,
                           const TcxDateEdit& inicial, const TcxDateEdit& final) {
  // Shared by the import tabs, each passing its own query, tab and pair of dates. CondicaoPesquisa
  // may refuse the typed value and abort, in which case the query is not touched.
  std::string condicao;
  Variant valor;
  lista.CondicaoPesquisa(aba, condicao, valor);
  // Comes before the parameters below because it rewrites the statement, putting the condition in
  // place of its marker, and binds the search value.
  TF_Nota_Entrada_Novo::AplicaCondicao(q, condicao, valor);
  // A search by the second field of the box with a text typed ignores the period, so a document is
  // found whatever its date. With an empty text the condition is empty and the period applies even
  // if that field is chosen.
  const bool porChave = lista.ComboCampo->ItemIndex() == 1 && !condicao.empty();
  // An empty date box reads as 0 and stands for today. The time is cut off because the statement
  // compares whole days with TRUNC: with both boxes empty the list holds today's documents.
  auto dia = [](const TcxDateEdit& e) {
    const platform::TDateTime d = e.Date();
    return platform::DateOf(d == 0 ? platform::Date() : d);
  };
  q.ParamByName("CODIGO_EMPRESA").SetAsFloat(lista.EmpresaSelecionada());
  q.ParamByName("DATA_INICIAL").SetAsDate(dia(inicial));
  q.ParamByName("DATA_FINAL").SetAsDate(dia(final));
  // 1 makes the OR in the statement true for every date; 0 leaves the period in force.
  q.ParamByName("ELIMINAR_FILTRO_DATA").SetAsInteger(porChave ? 1 : 0);
  q.Open();
}

void TImportacaoXML::Pesquisa() {
  PesquisaAbaImportacao(Lista, *Lista.Q_ImportaXML, TF_Nota_Entrada_Novo::TAbaPesquisa::ImportacaoXML,
                        *Lista.cxDataInicial, *Lista.cxDataFinal);
}

// ---- selection ------------------------------------------------------------------------------

void TImportacaoXML::MarcaDesmarcaXML(int marca) {
  platform::db::TQuery& q = *Lista.Q_ImportaXML;
  if (!q.Active()) return;
  // The loop walks the dataset's own cursor, so the user's row is noted here and restored at the
  // end.
  const int atual = q.RecNo();
  q.DisableControls();
  m_marcando = true;
  // Runs on any exit, also when a post fails. The row is restored while the controls are still
  // disabled, so the grid does not jump, and the kind check comes back on.
  platform::UndoGuard volta([&] {
    m_marcando = false;
    if (!q.IsEmpty()) q.SetRecNo(atual);
    q.EnableControls();
  });
  // Goes through the rows of the dataset, while Marcadas reads the rows of the view. With the
  // check off, marking all can tick NF-e and CT-e together; b_mdeClick therefore compares the
  // kinds again before sending.
  for (q.First(); !q.Eof(); q.Next()) {
    platform::db::TField& check = q.FieldByName("Check");
    // A negative value inverts each row: 1 becomes 0 and anything else becomes 1. 0 and 1 are
    // written as they are.
    const int novo = marca < 0 ? (check.AsInteger() == 1 ? 0 : 1) : marca;
    q.Edit();
    check.SetAsInteger(novo);
    q.Post();
  }
}

// -1 is the value that asks for inversion.
void TImportacaoXML::InverteSelecaoXML() { MarcaDesmarcaXML(-1); }
void TImportacaoXML::b_SelecionarTodosClick(TObject*) { MarcaDesmarcaXML(1); }
void TImportacaoXML::b_DesmarcarTodosClick(TObject*) { MarcaDesmarcaXML(0); }
void TImportacaoXML::b_InverterSelecaoClick(TObject*) { InverteSelecaoXML(); }

// The ticked rows in the order the grid shows them, optionally limited to those whose situation is
// "AUTORIZADA". It reads the view's values, so the dataset's cursor does not move and it may be
// called from AfterPost.
std::vector<TChaveMarcada> TImportacaoXML::Marcadas(bool soAutorizadas) const {
  std::vector<TChaveMarcada> r;
  const TcxGridDBTableView& v = *view_ImportacaoXml;
  // Before the first search there are no rows to read, and the result is empty.
  if (!Lista.Q_ImportaXML->Active()) return r;
  auto valor = [&](int registro, const char* campo) {
    return v.Values(registro, v.GetColumnByFieldName(campo)).AsString();
  };
  for (int registro : v.ViewOrder()) {
    if (valor(registro, "Check") != "1") continue;
    if (soAutorizadas && valor(registro, "SITUACAO") != "AUTORIZADA") continue;
    // The order follows the fields of TChaveMarcada: key, kind, invalid-XML flag, acknowledgement
    // flag. All four are texts, so a swap would compile and send the wrong values.
    r.push_back({valor(registro, "CHAVE"), valor(registro, "ESPECIE"), valor(registro, "ARQUIVO_XML_INVALIDO"),
                 valor(registro, "CIENCIAOPERACAO_CONFIRMADA")});
  }
  return r;
}

// Counts by building the whole list, so a caller that needs the keys as well should call Marcadas
// once.
int TImportacaoXML::ContaSelecionadas() const { return int(Marcadas(false).size()); }
int TImportacaoXML::ContaSelecionadasAutorizadas() const { return int(Marcadas(true).size()); }

void TImportacaoXML::ValidaEspecieSelecionada(const std::string& especie) {
  // Compares every ticked row with the kind just ticked. With two "NFE" rows ticked and a "CTE"
  // row added, the first "NFE" differs, so the new tick is undone and the earlier two stay.
  for (const TChaveMarcada& m : Marcadas(false)) {
    if (m.Especie == especie) continue;
    Lista.AdicionaResultado(kEspeciesMisturadas, clRed);
    platform::db::TQuery& q = *Lista.Q_ImportaXML;
    // The post below would fire AfterPost and start this check again; the flag holds it back until
    // the guard clears it.
    m_marcando = true;
    platform::UndoGuard fim([&] { m_marcando = false; });
    // After a post the dataset is back in browse state and must be put into edit first; if it is
    // already editing, the pending edit is used.
    if (q.State() == platform::db::TDataSetState::dsBrowse) q.Edit();
    q.FieldByName("Check").SetAsInteger(0);
    q.Post();
    // The reason is already in the log, so the abort is silent and just stops what triggered the
    // check.
    platform::Abort();
  }
}

void TImportacaoXML::view_ImportacaoXmlCheckPropertiesEditValueChanged(TObject*) {
  platform::db::TQuery& q = *Lista.Q_ImportaXML;
  // Removing a tick cannot mix kinds, so the check is left to rows that are now ticked.
  if (q.FieldByName("Check").AsInteger() != 1) return;
  ValidaEspecieSelecionada(q.FieldByName("ESPECIE").AsString());
}

// ---- colours and the history button -------------------------------------------------------

void TImportacaoXML::view_ImportacaoXmlCustomDrawCell(int registro, bool selecionado, TcxCellStyle& estilo) const {
  const TcxGridDBTableView& v = *view_ImportacaoXml;
  auto valor = [&](const char* campo) { return v.Values(registro, v.GetColumnByFieldName(campo)).AsString(); };
  // Start from black regular text, which is what a row matching none of the cases below keeps.
  estilo.TextColor = clBlack;
  estilo.FontStyle = 0;
  const std::string mde = valor("MDE"), xml = valor("XML"), cadastrado = valor("CADASTRADO"),
                    evento = valor("EVENTO"), ciencia = valor("CIENCIAOPERACAO_CONFIRMADA");
  // "Sim/Confirmado" is the select's text for a history whose last event is "1"; any other history
  // gives "Sim".
  const bool manifestado = mde == "Sim" || mde == "Sim/Confirmado";
  // Tested first, so a document that is not authorised is struck out in black whatever its
  // manifest says. The cases after it exclude each other or go from narrow to broad, so their
  // order matters.
  if (platform::AnsiUpperCase(valor("SITUACAO")) != "AUTORIZADA") {
    estilo.FontStyle = fsStrikeOut;
  } else if (mde == "Não" && xml == "Não" && cadastrado == "Não" && ciencia == "N") {
    // Authorised, no history, no XML and acknowledgement "N": still waiting for its manifest.
    estilo.TextColor = lbLegendaPendente->Font().Color;
  } else if (mde == "Sim" && xml == "Não" && cadastrado == "Não" && (evento == "2" || evento == "CC") &&
             ciencia == "S") {
    // For example MDE "Sim", event "2", acknowledgement "S" and XML "Não" gives the manifested
    // colour; once XML turns to "Sim" the same row falls to the downloaded case below.
    estilo.TextColor = lbLegendaManifestado->Font().Color;
  } else if (mde == "Sim/Confirmado" && xml == "Não" && cadastrado == "Não" && (evento == "1" || evento == "CO") &&
             ciencia == "S") {
    estilo.TextColor = lbLegendaManifestadoConfirmado->Font().Color;
  } else if (mde == "Sim" && xml == "Não" && cadastrado == "Não" &&
             (evento == "3" || evento == "4" || evento == "DO" || evento == "OR") && ciencia == "S") {
    estilo.TextColor = lbLegendaManifestadoOperacaoNaoRealizada->Font().Color;
  } else if (manifestado && xml == "Sim" && cadastrado == "Não" && ciencia == "S") {
    // With the XML in hand the kind of event no longer changes the colour.
    estilo.TextColor = lbLegendaXmlBaixado->Font().Color;
  } else if (manifestado && ciencia == "N") {
    // A history exists but the acknowledgement is still "N", so the row is shown as pending again,
    // with or without the XML.
    estilo.TextColor = lbLegendaPendente->Font().Color;
  }
  // Applied last so that the selected row stays readable over any colour above; the strike-out is
  // kept.
  if (selecionado) {
    estilo.TextColor = clWhite;
    estilo.Color = clNavy;
  }
}

// True when the key has a manifest history. The hint below uses the same test, so the text never
// promises a button that is not there.
bool TImportacaoXML::view_ImportacaoXmlMdeDescricaoGetProperties(int registro) const {
  const TcxGridDBTableView& v = *view_ImportacaoXml;
  const std::string mde = v.Values(registro, v.GetColumnByFieldName("MDE")).AsString();
  return mde == "Sim" || mde == "Sim/Confirmado";
}

std::string TImportacaoXML::view_ImportacaoXmlMdeDescricaoGetCellHint(int registro) const {
  return view_ImportacaoXmlMdeDescricaoGetProperties(registro) ? "Clique aqui para visualizar os Detalhes da Manifestação"
                                                               : "";
}

void TImportacaoXML::cxEditRepository1ButtonItem1PropertiesButtonClick(TObject*) {
  platform::db::TQuery& q = *Lista.Q_ImportaXML;
  // Without an open query or a current row the key passed on is empty.
  HistoricoManifesto()(Lista, q.Active() && !q.IsEmpty() ? q.FieldByName("CHAVE").AsString() : std::string());
}

// ---- the manifest -------------------------------------------------------------------------------

void TImportacaoXML::b_mdeClick(TObject*) {
  platform::db::TQuery& q = *Lista.Q_ImportaXML;
  if (!q.Active() || q.IsEmpty()) return;
  // Taken without the situation filter, unlike the download. This list is what is sent later, so
  // changes made while the dialog is open do not affect it.
  const std::vector<TChaveMarcada> chaves = Marcadas(false);
  if (chaves.empty()) {
    Lista.AdicionaResultado("Nenhuma nota foi selecionada para Manifestar!", clRed);
    platform::Abort();
  }
  // Raises when the company's settings are incomplete, before any dialog is created. It also opens
  // Q_ParametrosEDoc, from which the time zone is read below.
  Lista.ConfiguraConexaoEDoc();
  auto* dialogo = Create<TF_Notas_Destinadas_Mde>(&Lista);
  struct Libera {
    TF_Notas_Destinadas_Mde* f;
    // Releases the dialog on cancel, on abort and on an exception alike.
    ~Libera() { f->Free(); }
  } libera{dialogo};
  dialogo->edFuso->SetText(fuso(Lista.Q_ParametrosEDoc->FieldByName("FUSO_HORARIO").Value()));
  dialogo->Memo1->Lines().Clear();
  // The memo shows the keys to the user; the text in it is not read back.
  for (const TChaveMarcada& c : chaves) dialogo->Memo1->Lines().Add(c.Chave);
  dialogo->Memo1->LinesChanged();
  Lista.redtResultado->Clear();
  if (chaves.size() > std::size_t(kMaximoChaves)) {
    Lista.AdicionaResultado(kLimiteChaves, clRed);
    platform::Abort();
  }
  // One manifest, one kind: each key's event goes to its kind's procedure.
  for (const TChaveMarcada& c : chaves)
    if (c.Especie != chaves.front().Especie) {
      // The kind check on ticking is off during bulk marking, so a mixed selection can get this
      // far and is stopped here.
      Lista.AdicionaResultado(kEspeciesMisturadas, clRed);
      platform::Abort();
    }
  // The disagreement exists for CT-e alone. As the last item it can be removed without moving
  // positions 0 to 3, which CodigoEvento relies on. The acknowledgement is proposed, and the user
  // may choose another.
  if (chaves.front().Especie != "CTE") {
    dialogo->ComboBox1->Items().Delete(kDesacordo);
    dialogo->ComboBox1->SetItemIndex(kConhecimento);
    dialogo->ComboBox1->SetEnabled(true);
  } else {
    // A CT-e has a single possible event here, so it is chosen and the box locked.
    dialogo->ComboBox1->SetItemIndex(kDesacordo);
    dialogo->ComboBox1->SetEnabled(false);
  }
  if (dialogo->ShowModal() != mrOk) return;
  EnviaManifestacao(chaves, dialogo->ComboBox1->ItemIndex(), dialogo->Memo2->Text());
}

// Sends the keys one after another and judges each by its newest history reply. Every block
// commits by itself: if the third key raises, the first two stay manifested and the rest are not
// sent.
void TImportacaoXML::EnviaManifestacao(const std::vector<TChaveMarcada>& chaves, int indiceEvento,
                                       const std::string& justificativa) {
  TCursorGuard ampulheta;
  Lista.redtResultado->Clear();
  // Repeated after the log is cleared, so the connection line shows again above the results. It
  // also refreshes the delimiter copied below.
  Lista.ConfiguraConexaoEDoc();
  // Positions run from 0, so three keys give a maximum of 2 and the bar is full on the last one.
  ProgressBar1->Max = int(chaves.size()) - 1;
  ProgressBar1->SetVisible(true);
  platform::UndoGuard esconde([this] { ProgressBar1->SetVisible(false); });
  const std::string delimitador = Lista.e_delimitador;
  const Variant empresa(Lista.EmpresaSelecionada());
  bool algumSucesso = false;
  for (std::size_t i = 0; i < chaves.size(); ++i) {
    const TChaveMarcada& c = chaves[i];
    const std::string chave = platform::Trim(c.Chave);
    // A blank key is skipped without a line in the log.
    if (chave.empty()) continue;
    ProgressBar1->Position = int(i);
    const char* codigo = CodigoEvento(indiceEvento);
    auto bloco = core::NovaQuery();
    // NF-e goes to the general procedure; the other branch serves the CT-e, whose procedure takes
    // neither of the two flags.
    if (c.Especie == "NFE") {
      // The justification is passed on for "Desconhecimento" and "Operação não Realizada"; for the
      // other NF-e events the text typed in the dialog is dropped.
      const bool justifica = indiceEvento == kDesconhecimento || indiceEvento == kNaoRealizada;
      Lista.AdicionaResultado("Chave: " + chave, clBlack);
      Lista.AdicionaResultado("Enviando MDe a Sefaz...", clBlue);
      bloco->SQL.Add("BEGIN TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE(pn_cod_empresa => :pn_cod_empresa,");
      bloco->SQL.Add("  pv_tipo_consulta => :pv_tipo_consulta, pv_chave => :pv_chave, pv_manifesto => :pv_manifesto,");
      bloco->SQL.Add("  pv_justificativa => :pv_justificativa, pv_manifesto_terc => :pv_manifesto_terc,");
      bloco->SQL.Add("  pv_xml_invalido_resolve => :pv_xml_invalido_resolve); COMMIT; END;");
      bloco->ParamByName("pn_cod_empresa").SetValue(empresa);
      bloco->ParamByName("pv_tipo_consulta").SetAsString(c.Especie);
      bloco->ParamByName("pv_chave").SetAsString(chave);
      bloco->ParamByName("pv_manifesto").SetAsString(codigo);
      bloco->ParamByName("pv_justificativa").SetAsString(justifica ? justificativa : std::string());
      // The flags come from the row as it was when the selection was read, not from a new query.
      bloco->ParamByName("pv_manifesto_terc").SetAsString(c.Ciencia);
      bloco->ParamByName("pv_xml_invalido_resolve").SetAsString(c.ArquivoXmlInvalido);
    } else {
      bloco->SQL.Add("BEGIN TALVO_FIS.PKG_MDE.MANIFESTO_MDE_INDIVIDUAL(pv_manifesto_tipo => :pv_manifesto_tipo,");
      bloco->SQL.Add("  pv_tipo_consulta => :pv_tipo_consulta, pv_chave => :pv_chave,");
      bloco->SQL.Add("  pv_codigo_empresa => :pv_codigo_empresa, pv_justificativa => :pv_justificativa); COMMIT; END;");
      bloco->ParamByName("pv_manifesto_tipo").SetAsString(codigo);
      bloco->ParamByName("pv_tipo_consulta").SetAsString(c.Especie);
      bloco->ParamByName("pv_chave").SetAsString(chave);
      bloco->ParamByName("pv_codigo_empresa").SetValue(empresa);
      bloco->ParamByName("pv_justificativa").SetAsString(justificativa);
    }
    bloco->ExecSQL();

    // Closed and reopened for each key so that the row just written by the call is read, not the
    // previous key's.
    Q_ResultadoCiencia->Close();
    Q_ResultadoCiencia->ParamByName("CHAVE").SetAsString(chave);
    Q_ResultadoCiencia->Open();
    const std::string retorno = Q_ResultadoCiencia->FieldByName("WEBSERVICE_RETORNO").AsString();
    // Stays false when neither success marker appears, which sends even an unfamiliar reply to the
    // red line below instead of letting it pass unnoticed.
    bool reconhecido = false;
    if (contem(retorno, "AUTORIZADA" + delimitador) || contem(retorno, "AUTORIZADA,")) {
      Lista.AdicionaResultado("Operação executada com sucesso!", clGreen);
      algumSucesso = reconhecido = true;
    }
    // An event sent twice counts as success, because the state the user wanted is already in
    // place.
    if (contem(retorno, "Duplicidade de evento")) {
      Lista.AdicionaResultado("Essa operação já foi executada!", clGreen);
      algumSucesso = reconhecido = true;
    }
    // Not an else: a reply with both a success marker and "REJEITADA" logs the green line and then
    // its full text in red.
    if (contem(retorno, "REJEITADA") || contem(retorno, "EXCEPTION") || !reconhecido)
      Lista.AdicionaResultado(retorno, clRed);
  }
  // Shown once, after the loop, and just for the acknowledgement (position 0), the event that is
  // followed by a download.
  if (algumSucesso && indiceEvento == kConhecimento)
    Lista.AdicionaResultado(
        "O próximo passo é o Download XML, atualize a pesquisa (F3). Recomendamos aguardar alguns minutos, "
        "porque mesmo após o manifesto, a SEFAZ pode demorar para disponibilizar o XML para Download.",
        clBlue);
}

// ---- the download ---------------------------------------------------------------------------------

void TImportacaoXML::b_downloadClick(TObject*) {
  TCursorGuard ampulheta;
  // The log is cleared here and not in BaixaMarcadas, because the invoice generation calls that
  // method too and must keep the lines it has already written.
  Lista.redtResultado->Clear();
  BaixaMarcadas();
}

// For each authorised ticked key: read its state, request the XML if needed, read the state again
// and log what it says. As in the manifest, each request commits on its own.
void TImportacaoXML::BaixaMarcadas() {
  const std::vector<TChaveMarcada> chaves = Marcadas(true);
  // An empty and an over-long selection share one message and abort. b_importa_notaClick catches
  // that abort.
  if (chaves.empty() || chaves.size() > std::size_t(kMaximoChaves)) {
    Lista.AdicionaResultado(kLimiteChaves, clRed);
    platform::Abort();
  }
  Lista.ConfiguraConexaoEDoc();
  ProgressBar1->Max = int(chaves.size()) - 1;
  ProgressBar1->SetVisible(true);
  platform::UndoGuard esconde([this] { ProgressBar1->SetVisible(false); });
  const Variant empresa(Lista.EmpresaSelecionada());
  platform::db::TQuery& r = *Q_ResultadoDownload;
  auto abre = [&](const std::string& chave) {
    r.Close();
    r.ParamByName("CHAVE").SetAsString(chave);
    r.Open();
  };
  // A key without a row gives "" for any field, so the comparisons below need no separate test for
  // an empty result.
  auto campo = [&](const char* nome) { return r.IsEmpty() ? std::string() : r.FieldByName(nome).AsString(); };
  for (std::size_t i = 0; i < chaves.size(); ++i) {
    const std::string chave = platform::Trim(chaves[i].Chave);
    if (chave.empty()) continue;
    ProgressBar1->Position = int(i);
    // First reading, used to decide whether a request is necessary.
    abre(chave);
    // A key already exported, or marked as having an invalid XML, is not requested again; its
    // stored state is simply reported. A key without a row reads as "" twice and is therefore
    // requested.
    if (campo("XML_EXPORTADO") != "S" && campo("ARQUIVO_XML_INVALIDO") != "S") {
      Lista.AdicionaResultado("Solicitando XML a Sefaz da chave'" + chave + "'. Aguarde...", clBlue);
      auto bloco = core::NovaQuery();
      bloco->SQL.Add("BEGIN TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE(pn_cod_empresa => :pn_cod_empresa,");
      bloco->SQL.Add("  pv_tipo_consulta => :pv_tipo_consulta, pv_chave => :pv_chave, pv_manifesto => :pv_manifesto,");
      bloco->SQL.Add("  pv_justificativa => :pv_justificativa, pv_manifesto_terc => :pv_manifesto_terc,");
      bloco->SQL.Add("  pv_xml_invalido_resolve => :pv_xml_invalido_resolve); COMMIT; END;");
      bloco->ParamByName("pn_cod_empresa").SetValue(empresa);
      bloco->ParamByName("pv_tipo_consulta").SetAsString(chaves[i].Especie);
      bloco->ParamByName("pv_chave").SetAsString(chave);
      // The same procedure as the manifest, called without an event or justification. The
      // parameters still have to be bound because the statement names them.
      for (const char* vazio : {"pv_manifesto", "pv_justificativa", "pv_manifesto_terc"})
        bloco->ParamByName(vazio).SetAsString("");
      bloco->ParamByName("pv_xml_invalido_resolve").SetAsString(chaves[i].ArquivoXmlInvalido);
      bloco->ExecSQL();
    }
    // Second reading: the call may have changed the flags, and the outcome is judged by them and
    // not by the call itself.
    abre(chave);
    const std::string download = campo("XML_DOWNLOAD"), exportado = campo("XML_EXPORTADO");
    // The invalid mark wins over the other two flags. After it, download/export N/N is
    // unavailable, S/N is stored but not exported, and S/S is a success; other pairs, including
    // the empty ones of a missing row, mean no document was found.
    if (campo("ARQUIVO_XML_INVALIDO") == "S")
      Lista.AdicionaResultado("XML não disponível!" + campo("WEBSERVICE_RETORNO"), clRed);
    else if (download == "N" && exportado == "N")
      Lista.AdicionaResultado("XML não disponível ou com mais 6 meses de emissão.", clRed);
    else if (download == "S" && exportado == "N")
      Lista.AdicionaResultado("XML Autorizado o uso da NF-e e importado com falha na exportação do arquivo,aguarde "
                              "alguns minutos e solicite novamente.",
                              clPurple);
    else if (download != "S" || exportado != "S")
      Lista.AdicionaResultado("Nenhum documento Encontrado.", clRed);
    else
      Lista.AdicionaResultado("XML exportado com sucesso!", clGreen);
  }
}

// ---- entry invoices from the downloaded XML ----------------------------------------------------

void TImportacaoXML::b_importa_notaClick(TObject*) {
  // Counts authorised ticks, so a selection made up of cancelled documents is refused like an
  // empty one.
  const int n = ContaSelecionadasAutorizadas();
  if (n == 0) {
    Lista.AdicionaResultado("Nenhuma nota foi selecionada para gerar a entrada!", clRed);
    platform::Abort();
  }
  // Ten pass, eleven are refused before anything is changed.
  if (n > kMaximoGeracao) {
    Lista.AdicionaResultado("Não é permitido selecionar mais que 10 notas simultaneamente!", clRed);
    platform::Abort();
  }
  // What an earlier action left open is made durable before the invoices are generated.
  if (platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base"); db && db->InTransaction())
    db->Commit();
  Lista.redtResultado->Clear();
  // A copy of the cells needed per row, so the loop below does not depend on the grid while
  // downloads and imports run.
  struct Linha {
    std::string chave, xml, evento, documento, especie;
  };
  std::vector<Linha> linhas;
  const TcxGridDBTableView& v = *view_ImportacaoXml;
  auto valor = [&](int registro, const char* campo) {
    return v.Values(registro, v.GetColumnByFieldName(campo)).AsString();
  };
  for (int registro : v.ViewOrder())
    if (valor(registro, "Check") == "1" && valor(registro, "SITUACAO") == "AUTORIZADA")
      linhas.push_back({valor(registro, "CHAVE"), valor(registro, "XML"), valor(registro, "EVENTO"),
                        valor(registro, "NNF"), valor(registro, "ESPECIE")});
  const Variant empresa(Lista.EmpresaSelecionada());
  for (const Linha& l : linhas) {
    // Tested before the event: a row without its XML is sent to download and gets no invoice in
    // this run, even if its event would also forbid one.
    if (l.xml == "Não") {
      Lista.AdicionaResultado(
          "O XML está sendo baixado. É necessário aguardar o fim do download. Chave de acesso: " + l.chave, clBlue);
      try {
        // Works on the whole authorised selection, not just on this row. Its aborts have already
        // logged their reason and are swallowed, and other errors are logged, so the next row
        // still gets its turn.
        BaixaMarcadas();
      } catch (const platform::EAbort&) {
      } catch (const std::exception& e) {
        Lista.AdicionaResultado(e.what(), clRed);
      }
      Lista.AdicionaResultado("XML não encontrado! Chave de acesso: " + l.chave, clRed);
    } else if (l.evento == "3" || l.evento == "4" || l.evento == "DO" || l.evento == "OR" || l.evento == "X") {
      Lista.AdicionaResultado("Não é permitido gerar entrada quando o evento do Manifesto é \"Desconhecimento da "
                              "Operação\", \"Operação não realizada\" ou \"Desacordo(CTe)\"! Chave de acesso: " +
                                  l.chave,
                              clRed);
    } else {
      // Outside the try: a refusal or error in here aborts the whole click, leaving later rows
      // unprocessed and the list not refreshed. On success the continue skips the "Não foi gerado"
      // line.
      GeraEntradaXML(empresa, l.chave, l.especie, l.documento);
      continue;
    }
    Lista.AdicionaResultado("Não foi gerado Entrada para a Chave de acesso: " + l.chave, clRed);
  }
  // Searches again so that documents that now have an invoice leave the list; the null sender
  // keeps the log just written.
  Lista.btnLocalizaClick(nullptr);
}

void TImportacaoXML::GeraEntradaXML(const Variant& Empresa, const std::string& Chave, const std::string& Especie,
                                    const std::string&) {
  // Logs in red and aborts, so code after a call to it is not reached.
  auto para = [&](const std::string& mensagem) {
    Lista.AdicionaResultado(mensagem, clRed);
    platform::Abort();
  };
  // Adds the prefix and the key unless the message already starts with the prefix, which keeps
  // texts from inner steps from being wrapped twice: "x" becomes "Erro ao importar XML: x - Chave
  // de Acesso: " and the key.
  auto erroXML = [&](const std::exception& e) {
    const std::string m = e.what();
    para(m.rfind("Erro ao importar XML", 0) == 0 ? m : "Erro ao importar XML: " + m + " - Chave de Acesso: " + Chave);
  };
  platform::db::TQuery& edoc = *Lista.Q_ParametrosEDoc;
  edoc.Close();
  edoc.ParamByName("CODIGO_EMPRESA").SetValue(Empresa);
  edoc.Open();
  // The multi-CT-e tab keeps the company as shared state, so it is set before the import; without
  // that tab there is nothing to set.
  if (TMultiCTe* multi = MultiCTeDa(Lista)) multi->codEmpresa = Empresa;

  TDocumentoImportacao doc;
  doc.CodigoEmpresa = Empresa.AsFloat();
  doc.UfEmpresa = edoc.IsEmpty() ? std::string() : edoc.FieldByName("UF").AsString();
  doc.ChaveAcesso = Chave;
  doc.Especie = Especie;
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE");
    q->ParamByName("CHAVE").SetAsString(platform::Trim(Chave));
    q->Open();
    // The abort raised here passes through the handlers below unchanged. If it were caught as an
    // ordinary exception, the same refusal would be logged twice.
    if (q->IsEmpty()) para("Erro ao importar XML do CTe: Chave de Acesso: " + Chave + " não encontrada!");
    doc.Xml = q->FieldByName("ARQUIVO_XML").AsString();
    if (Especie == "CTE") {
      // The layout check depends on a form registered through a contract; until it is, the import
      // stops with the text that says so.
      if (!VersaoLayoutCTe().Disponivel()) para(core::TextoIndisponivel(VersaoLayoutCTe().OQue()));
      // the check parses the text once; the form takes the tree over
      auto lido = std::make_shared<platform::xml::TXMLDocument>();
      PreparaImportacaoCTe(doc.Xml, Especie, lido.get());
      // Moved in after the version check has passed, so the generator can use the tree without
      // parsing the XML again.
      doc.Lido = std::move(lido);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    erroXML(e);
  }
  // NF-e is checked here and accepts exactly "4.00"; CT-e has already been checked in
  // PreparaImportacaoCTe.
  if (Especie == "NFE") {
    std::string versao;
    RetornaVersaoXML(doc.Xml, Especie, versao);
    if (versao != "4.00")
      para("Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! Chave de Acesso: " + Chave);
  }
  // Asked before the generator is called, so a missing one ends in a clear message and not in a
  // failed call.
  if (!GeraEntradaV3().Disponivel()) para(core::TextoIndisponivel(GeraEntradaV3().OQue()));
  const double empresa = doc.CodigoEmpresa;
  // Handed to the generator, which calls it with the issuer's CNPJ. It refuses a key that already
  // has an invoice for the company, then returns the supplier's code, or 0 for a document that is
  // not an NF-e. Its refusals are aborts and travel out through the generator.
  auto fornecedor = [&](const std::string& cnpj) -> double {
    // A CT-e key is refused too: its invoice may come from the multi-CT-e tab.
    const std::string existente = MensagemNotaExistente(empresa, Chave);
    if (!existente.empty()) para(existente);
    if (Especie != "NFE") return 0;
    auto q = core::NovaQuery();
    // The CNPJ is looked up on the entity joined to the supplier. If several suppliers share it,
    // the ordering makes the lowest code the one used: 12 and 40 give 12.
    q->SQL.SetText(
        "SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, E.UF FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.ENTIDADE E\n"
        " WHERE E.ID_ENTIDADE = F.ID_ENTIDADE AND E.CPF_CNPJ = :CGC ORDER BY F.CODIGO_FORNECEDOR");
    q->ParamByName("CGC").SetAsString(cnpj);
    q->Open();
    if (q->IsEmpty()) para("Fornecedor não cadastrado! Chave de Acesso: " + Chave);
    return q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  };
  try {
    // An abort means the reason is already logged and is passed on as it is; other errors are
    // turned into one red line and an abort by erroXML.
    GeraEntradaV3()(Lista, doc, fornecedor);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    erroXML(e);
  }
}

void TImportacaoXML::PreparaImportacaoCTe(const std::string& Xml, const std::string& Especie,
                                          platform::xml::TXMLDocument* lido) {
  std::string versao;
  // Reads the layout version from the XML. When a document is passed in, it receives the parsed
  // tree for the caller to keep; with nullptr just the version is wanted.
  RetornaVersaoXML(Xml, Especie, versao, lido);
  // Stored before the test below, so the multi-CT-e tab sees the version even of a document that
  // is then refused.
  if (TMultiCTe* multi = MultiCTeDa(Lista)) multi->VersaoXMLCTe = versao;
  // The comparison is on text: "4.00" and "3.00" go on, while "2.00", "4.0" or an empty version
  // abort.
  if (versao != "4.00" && versao != "3.00") {
    Lista.AdicionaResultado("Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe!", clRed);
    platform::Abort();
  }
}

}  // namespace entry_invoice
