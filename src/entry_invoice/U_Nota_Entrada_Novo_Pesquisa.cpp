// U_Nota_Entrada_Novo_Pesquisa.cpp - the entry-invoice list's search bar.
//
// The company box and one condition (field, operator, value) above the tabs;
// Localiza rebuilds the active tab's query from its saved text, puts the
// condition in place of "/*FILTRO*/" and reopens it. The typed value never
// becomes SQL text: it is bound to :PESQUISA (a number where the field is
// one), so a quote or SQL in it finds only what it says; a value holding a
// control character, or longer than a text column holds, is refused first.
#include "core/RotinasBanco.h"
#include "core/forms/Criterio.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/Texto.h"
#include "entry_invoice/U_Nota_Entrada_Novo_p.h"
#include "platform/StringList.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

namespace {

/// Column expression searched, by tab (rows) and field (columns), as the screens write them.
constexpr const char* kColunas[3][5] = {
    {" AND N.NOTA_ENTRADA ", " AND N.CHAVE_ACESSO_NFE ",
     " AND DECODE(F.CGC, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR)", " AND NVL(F.CGC,C.CGC) ",
     " AND DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) "},
    {" AND MDE.NNF ", " AND MDE.CHAVE ", " AND NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) ",
     " AND MDE.CNPJ_EMITENTE ", " AND MDE.NOME_EMITENTE "},
    {" AND N.NUMERO_DOCUMENTO ", " AND I.CTE_CHAVE_ACESSO ",
     " AND DECODE(F.CGC, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR)", " AND C.CGC ",
     " AND DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) "},
};

// The position here is the ComboCampo item index and also the column of kColunas, so the two lists
// must keep the same order: item 4, "Nome Emitente", reads the fifth expression of a tab's row.
constexpr const char* kCampos[] = {"Documento", "Chave de Acesso", "Código Emitente",
                                   "CPF/CNPJ Emitente", "Nome Emitente"};
// Indexed by ComboOperador's item index. From "=" on, the text itself is the SQL operator that
// CondicaoPesquisa writes out, so those entries must stay valid SQL; the first three are turned
// into LIKE patterns instead.
constexpr const char* kOperadores[] = {"Contendo", "Iniciado", "Finalizado", "=", "<",
                                       "<=", ">", ">=", "<>"};
// Positions in kCampos. Reordering that list means changing these, as well as the plain 0 and 3
// that CondicaoPesquisa tests.
constexpr int kCampoChave = 1, kCampoEmitente = 2, kCampoNome = 4;
// Positions in kOperadores; kIgual is also the operator preselected when the bar is built.
constexpr int kContendo = 0, kIniciado = 1, kFinalizado = 2, kIgual = 3;

/// The box's date without time; today when it holds no valid date.
platform::TDateTime dataDa(const TcxDateEdit& e) {
  const platform::TDateTime d = e.Date();
  return platform::DateOf(d == 0 ? platform::Date() : d);
}

}  // namespace

void TF_Nota_Entrada_Novo::montaPesquisa() {
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 37, 1000, 44);
  // Places a caption above a box; the form owns the label and Panel1 shows it, so no pointer is
  // kept.
  auto rotulo = [&](const char* nome, const char* texto, int x, int w) {
    auto* l = new TLabel(this);
    l->SetName(nome);
    l->SetParent(Panel1);
    l->SetBounds(x, 2, w, 14);
    l->SetCaption(texto);
  };
  rotulo("lbEmpresa", "Empresa", 8, 60);
  rotulo("lbCampo", "Campo", 330, 60);
  rotulo("lbOperador", "Operador", 470, 60);
  rotulo("lbPesquisa", "Pesquisa", 570, 60);
  Combo_Empresa = new TDBLookupComboBox(this);
  Combo_Empresa->SetName("Combo_Empresa");
  Combo_Empresa->SetParent(Panel1);
  Combo_Empresa->SetBounds(8, 17, 310, 21);
  Combo_Empresa->ListSource = DSEmpresa;
  Combo_Empresa->KeyField = "CODIGO_EMPRESA";
  Combo_Empresa->ListField = "RAZAO_SOCIAL";
  // The flag lets the program set the box without starting a search. For a user's choice,
  // Q_Empresa is moved to the chosen company first, so the search that follows finds the dataset
  // on the right row.
  Combo_Empresa->OnClick = [this](TObject* s) {
    if (d->ajustandoEmpresa) return;
    Q_Empresa->Locate("CODIGO_EMPRESA", Combo_Empresa->KeyValue());
    Combo_EmpresaCloseUp(s);
  };
  ComboCampo = new TComboBox(this);
  ComboCampo->SetName("ComboCampo");
  ComboCampo->SetParent(Panel1);
  ComboCampo->SetBounds(330, 17, 135, 21);
  ComboCampo->Style = TComboBoxStyle::csDropDownList;
  for (const char* c : kCampos) ComboCampo->Items().Add(c);
  // The first item is set before OnSelect is assigned: the handler reaches for Word_Search,
  // lbEmitente and the lookup button, which are created further down.
  ComboCampo->SetItemIndex(0);
  ComboCampo->OnSelect = [this](TObject* s) { ComboCampoCloseUp(s); };
  ComboOperador = new TComboBox(this);
  ComboOperador->SetName("ComboOperador");
  ComboOperador->SetParent(Panel1);
  ComboOperador->SetBounds(470, 17, 95, 21);
  ComboOperador->Style = TComboBoxStyle::csDropDownList;
  for (const char* o : kOperadores) ComboOperador->Items().Add(o);
  ComboOperador->SetItemIndex(kIgual);
  ComboOperador->OnSelect = [this](TObject* s) { ComboOperadorCloseUp(s); };
  Word_Search = new TEdit(this);
  Word_Search->SetName("Word_Search");
  Word_Search->SetParent(Panel1);
  Word_Search->SetBounds(570, 17, 280, 21);
  // The conditions compare the column as stored, with no UPPER around it, so the typed text is
  // forced to upper case here.
  Word_Search->SetCharCase(TEditCharCase::ecUpperCase);
  Word_Search->OnChange = [this](TObject* s) { Word_SearchChange(s); };
  Word_Search->OnExit = [this](TObject* s) { Word_SearchExit(s); };
  Word_Search->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Word_SearchKeyDown(s, k, sh); };
  btnPesquisaEmitente = new TSpeedButton(this);
  btnPesquisaEmitente->SetName("btnPesquisaEmitente");
  btnPesquisaEmitente->SetParent(Panel1);
  // Lies over the full-width search box and fits beside the narrow one that ComboCampoCloseUp
  // sets: 570 + 50 ends at 620, the button runs from 624 to 646, and the name label starts at 650.
  btnPesquisaEmitente->SetBounds(624, 17, 22, 21);
  btnPesquisaEmitente->SetCaption("...");
  btnPesquisaEmitente->SetHint("Pesquisar Emitente");
  btnPesquisaEmitente->SetShowHint(true);
  btnPesquisaEmitente->OnClick = [this](TObject* s) { btnPesquisaEmitenteClick(s); };
  lbEmitente = new TLabel(this);
  lbEmitente->SetName("lbEmitente");
  lbEmitente->SetParent(Panel1);
  lbEmitente->SetBounds(650, 20, 300, 14);
}

// ---- the condition ------------------------------------------------------------------------

void TF_Nota_Entrada_Novo::CondicaoPesquisa(TAbaPesquisa aba, std::string& condicao, Variant& valor) {
  // Both outputs are reset before any return, so a blank box yields an empty condition, which
  // AplicaCondicao takes as "no filter".
  condicao.clear();
  valor = Variant::Null();
  std::string texto = platform::Trim(Word_Search->Text());
  if (texto.empty()) return;
  // With nothing selected ItemIndex is -1; it falls back to the first field so that the array
  // lookups stay in range.
  const int campo = std::max(0, ComboCampo->ItemIndex());
  // Gets the text as typed, not the trimmed copy, so characters at either end are checked too.
  core::forms::ConfereValorDigitado(kCampos[campo], Word_Search->Text(), Word_Search);
  const int operador = std::max(0, ComboOperador->ItemIndex());
  // Document number and issuer code are compared as numbers. The value must parse as one even for
  // the LIKE operators, although those then bind it as text.
  const bool numerico = campo == 0 || campo == kCampoEmitente;
  double numero = 0;
  if (numerico && !platform::TryStrToFloat(texto, numero)) {
    Application->MessageBox("Conteúdo digitado é inválido para pesquisar o campo \"" +
                                std::string(kCampos[campo]) + "\".",
                            "Informação", MB_OK | MB_ICONINFORMATION);
    // Focus goes back to the box before Abort, since Abort leaves the whole search: no later step
    // of the caller runs, and its query stays closed.
    if (Word_Search->CanFocus()) Word_Search->SetFocus();
    platform::Abort();
  }
  if (campo == kCampoChave || campo == 3) texto = core::SomenteNumeros(texto);
  std::string comparacao;
  // The wildcards go into the bound value, never into the SQL. With SILVA typed, the three
  // patterns are %SILVA%, SILVA% and %SILVA.
  switch (operador) {
    case kContendo:
      comparacao = " LIKE :PESQUISA";
      valor = Variant("%" + texto + "%");
      break;
    case kIniciado:
      comparacao = " LIKE :PESQUISA";
      valor = Variant(texto + "%");
      break;
    case kFinalizado:
      comparacao = " LIKE :PESQUISA";
      valor = Variant("%" + texto);
      break;
    // A numeric field binds the parsed number, so "<" orders 9 before 10; bound as text, 10 would
    // come first.
    default:
      comparacao = std::string(kOperadores[operador]) + " :PESQUISA";
      valor = numerico ? Variant(numero) : Variant(texto);
      break;
  }
  // TAbaPesquisa must be numbered in the row order of kColunas. The leading AND is already in the
  // expression, so the result continues an existing WHERE: document with ">=" on the first tab
  // gives " AND N.NOTA_ENTRADA >= :PESQUISA".
  condicao = std::string(kColunas[int(aba)][campo]) + comparacao;
}

// The marker has to be replaced before the bind, because :PESQUISA exists in the statement only
// once the condition is in. Without a condition the marker stays, and to the database it is just
// an SQL comment.
void TF_Nota_Entrada_Novo::AplicaCondicao(platform::db::TQuery& query, const std::string& condicao,
                                          const Variant& valor) {
  if (condicao.empty()) return;
  core::SubstituiSQL(query, "/*FILTRO*/", condicao);
  query.ParamByName("PESQUISA").SetValue(valor);
}

// ---- Localiza ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Novo::btnLocalizaClick(TObject* Sender) {
  TTabSheet* aba = pgPrincipal->ActivePage();
  // This tab skips exigeEmpresa: pesquisaNotas hands on whatever EmpresaSelecionada returns, zero
  // included. The other tabs stop without a company.
  if (aba == tsNotasEntrada) {
    pesquisaNotas();
    return;
  }
  exigeEmpresa();
  TCursorGuard ampulheta;
  std::string condicao;
  Variant valor;
  if (aba == tsImportacaoXML) {
    // A call with a null Sender keeps the messages already listed; a click, Enter or a company
    // change passes an object and starts a clean list.
    if (Sender) redtResultado->Clear();
    Q_ImportaXML->Close();
    Q_ImportaXML->SQL.SetText(SQLOriginalImportaXML);
    // The two results are not handed on here; what matters is that a refused value aborts before
    // the search below is started.
    CondicaoPesquisa(TAbaPesquisa::ImportacaoXML, condicao, valor);
    if (!PesquisaImportacaoXML().Disponivel()) {
      AdicionaResultado(core::TextoIndisponivel(PesquisaImportacaoXML().OQue()), clRed);
      return;
    }
    PesquisaImportacaoXML()(*this);
    return;
  }
  // Reached for whichever tab is neither of the two tested above, so a new tab needs its own
  // branch before this point.
  Q_MultiCTE->Close();
  Q_MultiCTE->SQL.SetText(SQLOriginalMultiCTE);
  CondicaoPesquisa(TAbaPesquisa::MultiCTe, condicao, valor);
  PesquisaMultiCTe()(*this);
}

void TF_Nota_Entrada_Novo::pesquisaNotas() {
  Q_Nota_Entrada->Close();
  // Starts again from the saved text because the last search may have overwritten the filter
  // marker; without this a second condition would have no place to go.
  Q_Nota_Entrada->SQL.SetText(SQLOriginalNotaEntrada);
  Q_Nota_Entrada->ParamByName("CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
  std::string condicao;
  Variant valor;
  CondicaoPesquisa(TAbaPesquisa::NotasEntrada, condicao, valor);
  AplicaCondicao(*Q_Nota_Entrada, condicao, valor);
  // A search by access key ignores the period and the status boxes, so the invoice is found
  // whatever they hold. Word_SearchChange greys the same controls to show it.
  const bool porChave = ComboCampo->ItemIndex() == kCampoChave && !condicao.empty();
  Q_Nota_Entrada->ParamByName("ELIMINAR_FILTRO_DATA").SetAsInteger(porChave ? 1 : 0);
  const struct {
    const char* parametro;
    TCheckBox* caixa;
  } situacoes[] = {{"ABERTA", CkbAbertas},       {"DIVERGENTE", CkbDivergentes},
                   {"FECHADA", CkbFechadas},     {"ADVERTENCIA", CkbAdvertencia},
                   {"CANCELADA", CkbCanceladas}, {"DENEGADA", CkbDenegadas},
                   {"AG_ANALISE", ChkAgAnalise}, {"ANALISADO", ChkAnalisado}};
  // An unticked CkbAbertas sends ABERTA = "N", but "S" when the search is by key.
  for (const auto& s : situacoes)
    Q_Nota_Entrada->ParamByName(s.parametro).SetAsString(porChave || s.caixa->Checked() ? "S" : "N");
  Q_Nota_Entrada->ParamByName("CHAVE").SetAsFloat(0);
  // An empty date box counts as today, so with both boxes empty the period is today alone.
  Q_Nota_Entrada->ParamByName("DATA_INICIAL").SetAsDate(dataDa(*DataInicialEd));
  Q_Nota_Entrada->ParamByName("DATA_FINAL").SetAsDate(dataDa(*DataFinalEd));
  Q_Nota_Entrada->Open();
}

// A guard for the searches that need a company: code after the call runs only with a non-zero one.
// Otherwise it reports, calls voltaEmpresaSessao, focuses the box and aborts the caller.
void TF_Nota_Entrada_Novo::exigeEmpresa() {
  if (EmpresaSelecionada() != 0) return;
  Application->MessageBox("Empresa não foi selecionada.", "Informação", MB_OK | MB_ICONINFORMATION);
  voltaEmpresaSessao();
  if (Combo_Empresa->CanFocus()) Combo_Empresa->SetFocus();
  platform::Abort();
}

// ---- the bar's events ---------------------------------------------------------------------------

void TF_Nota_Entrada_Novo::ComboCampoCloseUp(TObject*) {
  const bool emitente = ComboCampo->ItemIndex() == kCampoEmitente;
  // The old text was typed for another field, so it is dropped along with the issuer name that
  // belonged to it.
  Word_Search->Clear();
  lbEmitente->SetCaption("");
  lbEmitente->SetVisible(emitente);
  btnPesquisaEmitente->SetVisible(emitente);
  Word_Search->SetWidth(emitente ? 50 : 280);
  // A name is usually known in part and starts with "Contendo"; the other fields start with an
  // exact match.
  ComboOperador->SetItemIndex(ComboCampo->ItemIndex() == kCampoNome ? kContendo : kIgual);
  if (Word_Search->CanFocus()) Word_Search->SetFocus();
}

void TF_Nota_Entrada_Novo::ComboOperadorCloseUp(TObject*) {
  if (Word_Search->CanFocus()) Word_Search->SetFocus();
}

// Passes the button as Sender, so on the XML tab the result list is cleared just as for a click.
void TF_Nota_Entrada_Novo::Combo_EmpresaCloseUp(TObject*) { btnLocalizaClick(btnLocaliza); }

void TF_Nota_Entrada_Novo::Word_SearchChange(TObject*) {
  // Must stay the same test as porChave in pesquisaNotas, or the greyed controls would no longer
  // match what the search ignores. Clearing the text or choosing another field makes it false.
  const bool porChave =
      !platform::Trim(Word_Search->Text()).empty() && ComboCampo->ItemIndex() == kCampoChave;
  TControl* controles[] = {CkbAbertas,   CkbDivergentes,        CkbFechadas,         CkbAdvertencia,
                           CkbCanceladas, CkbDenegadas,         DataInicialEd,       DataFinalEd,
                           cxDataInicial, cxDataFinal,          cxDataInicialMultiCTE,
                           cxDataFinalMultiCTE, Label4,         lbPeriodoMultiCTE,   Label6,
                           Label5};
  for (TControl* c : controles) c->SetEnabled(!porChave);
}

void TF_Nota_Entrada_Novo::Word_SearchExit(TObject*) {
  // Only an issuer code has a name to show; for the other fields lbEmitente is hidden.
  if (ComboCampo->ItemIndex() != kCampoEmitente) return;
  const std::string texto = platform::Trim(Word_Search->Text());
  if (texto.empty()) {
    lbEmitente->SetCaption("");
    return;
  }
  const Variant nome =
      core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", Variant(texto));
  lbEmitente->SetCaption(nome.IsClear() ? std::string() : nome.AsString());
}

void TF_Nota_Entrada_Novo::Word_SearchKeyDown(TObject*, WORD& Key, TShiftState) {
  // Enter follows the button's state, so it cannot start a search while the button is disabled.
  if (Key == VK_RETURN && btnLocaliza->Enabled()) btnLocalizaClick(this);
}

void TF_Nota_Entrada_Novo::btnPesquisaEmitenteClick(TObject*) {
  if (Word_Search->CanFocus()) Word_Search->SetFocus();
  core::F_PesquisaGlobal5Report->parametrosPesquisa.Sql =
      " SELECT CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\", CGC \"CNPJ\" "
      "FROM TALVO_MAT.FORNECEDOR ";
  const std::unique_ptr<platform::TStringList> escolhidos = core::F_PesquisaGlobal5Report->Open();
  // No list or an empty one means nothing was chosen, and the box keeps its text.
  if (!escolhidos || escolhidos->Count() == 0) return;
  Word_Search->SetText((*escolhidos)[0]);
  // Setting the text does not leave the field, so the exit handler is called directly to show the
  // issuer's name.
  Word_SearchExit(Word_Search);
}

}  // namespace entry_invoice
