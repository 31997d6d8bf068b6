// U_PesquisaGlobal.cpp - the lookup dialogs TF_PesquisaGlobal, 2 and 5, and
// the pieces all four share (U_PesquisaGlobal_p.h).
//
// The wrapped statement of TF_PesquisaGlobal2 and 5, as lines:
//   SELECT * FROM (
//   <the caller's SQL>
//   )
//   /* Clausula WHERE */
//   WHERE Upper("NOME") LIKE :PESQUISA_VALOR      <- the search, when one ran
//   /* Clausula ORDER BY */
//   ORDER BY "NOME"                               <- OrderField or a title click
// A search replaces what lies between the last WHERE marker and the last
// ORDER BY marker; a title click what follows the last ORDER BY marker.
#include "core/forms/U_PesquisaGlobal.h"

#include "core/forms/Criterio.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

namespace core {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSource;
using platform::db::TQuery;

// These start null, and the constructors below do not set them; whoever creates a dialog assigns
// its pointer.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace pesquisa {

namespace {

// The height is derived from kTopoGrade so that the panel ends exactly where the grid begins.
constexpr int kTopoPainel = 37, kAlturaPainel = kTopoGrade - kTopoPainel;

// The order matters: DefaultOperator is a one-based position in these lists, so 1 means "Contendo"
// in the first and "Iniciado" in the second. Each text must also be one that Predicado knows,
// since it raises an exception for others.
const char* const kOperadores2[] = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
const char* const kOperadores5[] = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};

// The form owns the control, which frees it and lets FindComponent find it by name; `pai` only
// decides where it is shown.
template <class T>
T* novo(TCustomForm& form, TWinControl& pai, const char* nome, int l, int t, int w, int h) {
  auto* c = new T(&form);
  c->SetName(nome);
  c->SetParent(&pai);
  c->SetBounds(l, t, w, h);
  return c;
}

}  // namespace

// The returned struct holds plain pointers to controls owned by the form, so it must not be used
// after the form is gone. The generation changes only the order of the operators.
TPainelPesquisa MontaPainel(TCustomForm& form, Geracao geracao) {
  TPainelPesquisa p{};
  p.Panel1 = novo<TPanel>(form, form, "Panel1", 0, kTopoPainel, kLargura, kAlturaPainel);
  p.ComboBox1 = novo<TComboBox>(form, *p.Panel1, "ComboBox1", 8, 22, 160, 21);
  // A drop-down list accepts no typed text, so in both combos Text is either one of the items or
  // empty. InsereCondicao relies on this when it builds SQL from them.
  p.ComboBox1->Style = TComboBoxStyle::csDropDownList;
  p.ComboBox2 = novo<TComboBox>(form, *p.Panel1, "ComboBox2", 176, 22, 100, 21);
  p.ComboBox2->Style = TComboBoxStyle::csDropDownList;
  for (const char* op : geracao == Geracao::G2 ? kOperadores2 : kOperadores5) p.ComboBox2->Items().Add(op);
  p.Word_Search = novo<TEdit>(form, *p.Panel1, "Word_Search", 284, 22, 240, 21);
  SetDataCaptions({{p.ComboBox1, "Campo"}, {p.ComboBox2, "Operador"}, {p.Word_Search, "Pesquisa"}});
  p.RadioMaiuscula = novo<TRadioButton>(form, *p.Panel1, "RadioMaiuscula", 8, 50, 100, 17);
  p.RadioMaiuscula->SetCaption("&Maiúsculas");
  p.RadioMinuscula = novo<TRadioButton>(form, *p.Panel1, "RadioMinuscula", 116, 50, 100, 17);
  p.RadioMinuscula->SetCaption("Mi&núsculas");
  p.RadioIdentico = novo<TRadioButton>(form, *p.Panel1, "RadioIdentico", 224, 50, 100, 17);
  p.RadioIdentico->SetCaption("&Idêntico");
  // Upper case is the starting mode and also the fallback branch of InsereCondicao.
  p.RadioMaiuscula->SetChecked(true);
  return p;
}

// Places the button on the search panel but gives it no click handler; that is left to the caller.
// The name is more than a label, because abreEnvolvida finds the button by it.
TSpeedButton* MontaBotao(TCustomForm& form, TPainelPesquisa& p, const char* nome,
                         const char* caption, const char* hint) {
  auto* b = new TSpeedButton(&form);
  b->SetName(nome);
  b->SetCaption(caption);
  b->SetHint(hint);
  // An empty hint turns hints off for the button.
  b->SetShowHint(*hint != '\0');
  b->SetParent(p.Panel1);
  b->SetBounds(532, 20, 96, 25);
  return b;
}

// Builds one menu for the form, one for the grid and one for the search box, all calling the three
// given actions. Only the menus and the "Pesquisar" item are returned; the other items belong to
// the form and can be fetched by name with FindComponent. `caixa` may be null, and then the third
// menu is attached to nothing.
Menus MontaMenus(TCustomForm& form, TControl& grade, TControl* caixa, std::function<void()> ok,
                 std::function<void()> cancela, std::function<void()> pesquisa) {
  Menus m{};
  m.forma = forms::NovoMenu(form, "PopupMenu1");
  m.pesquisar = forms::NovoItem(form, *m.forma, "Pesquisar1", "Pesquisar", "F3");
  // The actions are captured by value, so the handlers keep working after this function has
  // returned.
  m.pesquisar->OnClick = [pesquisa](TObject*) { pesquisa(); };
  form.SetPopupMenu(m.forma);
  m.grade = forms::NovoMenu(form, "PopupMenu2");
  forms::NovoItem(form, *m.grade, "OK1", "Ok", "Enter")->OnClick = [ok](TObject*) { ok(); };
  forms::NovoItem(form, *m.grade, "Cancela1", "Cancela", "Esc")->OnClick = [cancela](TObject*) {
    cancela();
  };
  grade.SetPopupMenu(m.grade);
  m.busca = forms::NovoMenu(form, "PopupMenu3");
  // Null when the control cannot take the focus as a window; the handler below then only searches.
  auto* grid = dynamic_cast<TWinControl*>(&grade);
  forms::NovoItem(form, *m.busca, "Localizar1", "Localizar", "Enter")->OnClick =
      [pesquisa, grid](TObject*) {
        // The search runs before the focus moves. If it raises an exception or aborts, the focus
        // stays where it was and the user can correct the text.
        pesquisa();
        if (grid && grid->CanFocus()) grid->SetFocus();
      };
  if (caixa) caixa->SetPopupMenu(m.busca);
  return m;
}

// Turns an operator into the right-hand side of a condition plus the value to bind. The value
// never enters the SQL text: "Iniciado" with " ANA " gives "LIKE :PESQUISA_VALOR" and the value
// "ANA%", and "<=" with "10" gives "<= :PESQUISA_VALOR" and "10".
TPredicado Predicado(std::string_view operador, std::string_view valor) {
  const std::string v = platform::Trim(valor);
  const std::string p = std::string(":") + kParametro;
  if (operador == "Contendo") return {"LIKE " + p, "%" + v + "%"};
  if (operador == "Iniciado") return {"LIKE " + p, v + "%"};
  if (operador == "Finalizado") return {"LIKE " + p, "%" + v};
  // The whole operator is compared, so "<" cannot be taken for "<=" and the order of this list is
  // free.
  for (const char* s : {"=", "<", "<=", ">", ">=", "<>"})
    if (operador == s) return {std::string(s) + " " + p, v};
  // Also reached by an empty operator, as when nothing is chosen in the combo.
  throw platform::Exception("Operador de pesquisa desconhecido: " + std::string(operador));
}

// The caller's SQL stays one element even if it contains line breaks. Both markers are present
// from the start, with nothing between them, because InsereCondicao needs to find them in this
// order.
std::vector<std::string> Envolve(std::string_view head, std::string_view sql, std::string_view tail) {
  return {std::string(head), std::string(sql), std::string(tail), kMarcadorWhere, kMarcadorOrdem};
}

namespace {

/// Index of the last line holding `marcador`; -1 when none does.
int ultimaLinha(const platform::TStringList& sql, const char* marcador) {
  // Searches from the end because the caller's own SQL, which stands above, may contain the same
  // marker text; the last one is the wrapper's.
  for (int i = int(sql.Count()) - 1; i >= 0; --i)
    if (sql[std::size_t(i)].find(marcador) != std::string::npos) return i;
  return -1;
}

}  // namespace

void ConfereBusca(const TPainelPesquisa& p) {
  forms::ConfereValorDigitado(p.ComboBox1->Text(), p.Word_Search->Text(), p.Word_Search);
}

// Rewrites the condition and binds its value, but leaves the query closed; the caller must open
// it. The checks on the input and on the markers come before Close, so a refused search leaves the
// current rows on screen.
void InsereCondicao(TQuery& q, const TPainelPesquisa& p) {
  if (p.ComboBox1->ItemIndex() < 0 || p.ComboBox2->ItemIndex() < 0) {
    MessageDlg("Selecione o campo e o operador da pesquisa.", TMsgDlgType::mtInformation, mbOK);
    // Abort raises a silent exception: the message has been shown, and the caller's Open must not
    // run.
    platform::Abort();
  }
  ConfereBusca(p);
  const std::string coluna = forms::NomeEntreAspas(p.ComboBox1->Text());
  std::string expressao, valor;
  // The same case conversion is applied to the column and to the value, otherwise they could not
  // match. In upper case, "Ana" on NOME with "Contendo" becomes Upper("NOME") LIKE with the value
  // "%ANA%".
  if (p.RadioMinuscula->Checked()) {
    expressao = "Lower(" + coluna + ")";
    valor = platform::AnsiLowerCase(p.Word_Search->Text());
  } else if (p.RadioIdentico->Checked()) {
    expressao = coluna;
    valor = p.Word_Search->Text();
  } else {
    expressao = "Upper(" + coluna + ")";
    valor = platform::AnsiUpperCase(p.Word_Search->Text());
  }
  const TPredicado pred = Predicado(p.ComboBox2->Text(), valor);

  // The editing is done on a copy, so the exception below leaves the query's statement as it was.
  platform::TStringList sql = q.SQL;
  const int onde = ultimaLinha(sql, kMarcadorWhere);
  const int ordem = ultimaLinha(sql, kMarcadorOrdem);
  if (onde < 0 || ordem <= onde)
    throw platform::Exception("A pesquisa não encontrou os marcadores da instrução.");
  // Removes the marker and any earlier condition, from the bottom up so that the remaining indexes
  // stay valid. With a one-line SQL the markers first stand at 3 and 4; after a search the marker
  // is at 3, the condition at 4 and the ORDER BY marker at 5. A second search deletes 4 and 3 and
  // inserts both again, so conditions never pile up.
  for (int i = ordem - 1; i >= onde; --i) sql.Delete(std::size_t(i));
  sql.Insert(std::size_t(onde), kMarcadorWhere);
  sql.Insert(std::size_t(onde) + 1, "WHERE " + expressao + " " + pred.Texto);
  q.Close();
  q.SQL = sql;
  // The parameter comes from the new text, so it can be given a value only after the SQL has been
  // assigned.
  q.ParamByName(kParametro).SetAsString(pred.Valor);
}

// The query must be open, since its fields are what fills the list. The selection is cleared;
// callers choose a default afterwards.
void ListaColunas(TComboBox& combo, TQuery& q) {
  combo.Items().Clear();
  for (int i = 0; i < q.FieldCount(); ++i) combo.Items().Add(q.Fields(i).FieldName());
  combo.SetItemIndex(-1);
}

// Takes a one-based position: with nine operators, 1 selects index 0 and 9 selects index 8, while
// 0 or 10 selects nothing.
void Seleciona(TComboBox& combo, int umBase) {
  combo.SetItemIndex(umBase >= 1 && umBase <= int(combo.Items().Count()) ? umBase - 1 : -1);
}

// Deletes every item equal to `nome`, ignoring case, and keeps the user's choice by its text
// because indexes shift. With ROWID, CODIGO and NOME and NOME chosen at index 2, removing ROWID
// leaves NOME chosen at index 1. If the chosen item itself goes, nothing is selected.
void RemoveItem(TComboBox& combo, std::string_view nome) {
  const std::string escolhido = combo.ItemIndex() >= 0 ? combo.Items()[std::size_t(combo.ItemIndex())] : "";
  bool removido = false;
  // Goes backwards so that a deletion does not make the loop skip the item after it.
  for (int i = int(combo.Items().Count()) - 1; i >= 0; --i)
    if (platform::SameText(combo.Items()[std::size_t(i)], nome)) {
      if (combo.Items()[std::size_t(i)] == escolhido) removido = true;
      combo.Items().Delete(std::size_t(i));
    }
  int novo = -1;
  if (!removido && !escolhido.empty())
    for (std::size_t i = 0; i < combo.Items().Count(); ++i)
      if (combo.Items()[i] == escolhido) novo = int(i);
  combo.SetItemIndex(novo);
}

// Keeps the button enabled only while there is text to search for. The handler holds references to
// both arguments, so the panel struct must be one that lives as long as the edit box, such as a
// form's member, and not a local copy.
void LigaLocalizar(TPainelPesquisa& p, TSpeedButton& botao) {
  botao.SetEnabled(!p.Word_Search->Text().empty());
  p.Word_Search->OnChange = [&p, &botao](TObject*) { botao.SetEnabled(!p.Word_Search->Text().empty()); };
}

// Shows and enables the three ways into the search together. Disabling the menu item matters as
// well as hiding the panel, because its shortcut would otherwise still start a search.
void MostraPesquisa(TPainelPesquisa& p, TSpeedButton& botao, TMenuItem& item, bool mostra) {
  p.Panel1->SetVisible(mostra);
  p.Panel1->SetEnabled(mostra);
  botao.SetVisible(mostra);
  botao.SetEnabled(mostra);
  item.Visible = mostra;
  item.Enabled = mostra;
}

// The position is zero-based, while the dialogs' ResultField counts from 1; callers pass
// ResultField - 1, so a ResultField of 0 arrives as -1 and raises EListError.
platform::db::TField& Campo(TQuery& q, int posicao) {
  if (posicao < 0 || posicao >= q.FieldCount())
    throw platform::EListError("List index out of bounds (" + std::to_string(posicao) + ")");
  return q.Fields(posicao);
}

// A null value and one that cannot be converted to a whole number both give `padrao`.
int Inteiro(const Variant& v, int padrao) {
  try {
    return v.IsClear() ? padrao : v.AsInteger();
  } catch (const platform::Exception&) {
    return padrao;
  }
}

/// The dialog's query on "Data_Base" and its data source.
void MontaConsulta(std::unique_ptr<TQuery>& q, std::unique_ptr<TDataSource>& ds) {
  // Must run before MontaGrade, which needs the data source. The source is built on the raw
  // pointer, so the query object must not be replaced while the source is in use.
  q = std::make_unique<TQuery>();
  q->Name = "Query";
  q->DatabaseName = "Data_Base";
  ds = std::make_unique<TDataSource>(q.get());
}

TDBGrid* MontaGrade(TCustomForm& form, TDataSource& ds) {
  auto* g = new TDBGrid(&form);
  g->SetName("DBGrid1");
  g->SetParent(&form);
  g->SetBounds(0, kTopoGrade, kLargura, kAltura - kTopoGrade);
  g->SetDataSource(&ds);
  g->ReadOnly = true;
  // Selects whole rows, and keeps the selected row marked while the focus is in the search box,
  // since OK takes the current row.
  g->Options = (g->Options & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection;
  return g;
}

void Dimensiona(TCustomForm& form) {
  form.SetCaption("Pesquisa ");
  form.SetWidth(kLargura);
  form.SetHeight(kAltura);
}

}  // namespace pesquisa

using namespace pesquisa;

// ---- TF_PesquisaGlobal --------------------------------------------------------------

TF_PesquisaGlobal::TF_PesquisaGlobal(TComponent* owner) : TFilter(owner) {
  SetName("F_PesquisaGlobal");
  Dimensiona(*this);
  MontaConsulta(Query, DataSource1);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 37, 640, 64);
  Word_Search = new TEdit(this);
  Word_Search->SetName("Word_Search");
  Word_Search->SetParent(Panel1);
  Word_Search->SetBounds(8, 8, 300, 21);
  B_Pesquisa = new TSpeedButton(this);
  B_Pesquisa->SetName("B_Pesquisa");
  B_Pesquisa->SetCaption("&Pesquisar");
  B_Pesquisa->SetParent(Panel1);
  B_Pesquisa->SetBounds(316, 6, 96, 25);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetCaption("Modo de Pesquisa:");
  Label1->SetParent(Panel1);
  Label1->SetBounds(8, 40, 96, 13);
  // The reference to the member pointer lets the loop below store each new button directly in its
  // RadioButtonN field.
  struct Modo {
    TRadioButton*& botao;
    const char* nome;
    const char* caption;
    const char* dica;
  };
  const Modo modos[] = {
      {RadioButton1, "RadioButton1", "Conteúdo", "Considera o conteúdo do campo para executar a pesquisa"},
      {RadioButton2, "RadioButton2", "Iniciado por", "Considera o início do campo para executar a pesquisa"},
      {RadioButton3, "RadioButton3", "Finalizado por", "Considera o final do campo para executar a pesquisa"},
  };
  int esquerda = 108;
  for (const Modo& m : modos) {
    m.botao = new TRadioButton(this);
    m.botao->SetName(m.nome);
    m.botao->SetCaption(m.caption);
    m.botao->SetHint(m.dica);
    m.botao->SetShowHint(true);
    m.botao->SetParent(Panel1);
    m.botao->SetBounds(esquerda, 38, 100, 17);
    esquerda += 108;
  }
  // Matches the final branch of B_PesquisaClick, which searches anywhere in the field.
  RadioButton1->SetChecked(true);
  DBGrid1 = MontaGrade(*this, *DataSource1);
  const Menus m = MontaMenus(
      *this, *DBGrid1, Word_Search, [this] { B_OKClick(this); }, [this] { B_CancelaClick(this); },
      [this] { B_PesquisaClick(this); });
  PopupMenu1 = m.forma;
  Pesquisar1 = m.pesquisar;
  PopupMenu2 = m.grade;
  // MontaMenus does not return these items; they are found by the names it gave them, so the names
  // here and there must agree.
  OK1 = static_cast<TMenuItem*>(FindComponent("OK1"));
  Cancela1 = static_cast<TMenuItem*>(FindComponent("Cancela1"));
  PopupMenu3 = m.busca;
  Localizar1 = static_cast<TMenuItem*>(FindComponent("Localizar1"));
  B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
  DBGrid1->OnDblClick = [this](TObject* s) { B_OKClick(s); };
  DBGrid1->OnTitleClick = [this](TColumn* c) {
    if (c) OrdenaPorTitulo(*DBGrid1, *c);
  };
  OnShow = [this](TObject* s) { FormShow(s); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

// The caller sets the statement, ResultField and WordSearch beforehand; FormShow opens the query
// once the dialog appears. Returns Null unless the dialog ended with OK.
Variant TF_PesquisaGlobal::Open() {
  // Closes the query on every way out, exceptions included. The returned value is built before
  // this destructor runs, so it is still read from an open query.
  struct Fecha {
    TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{*Query};
  DBGrid1->ClearColumns();  // the caller's statement brings its own columns
  if (ShowModal() != mrOk) return Variant::Null();
  // Results is refilled only after OK; a cancelled call leaves it as it was.
  Results.clear();
  for (int i = 0; i < Query->FieldCount(); ++i) Results.push_back(Query->Fields(i).Value());
  return Campo(*Query, ResultField - 1).Value();
}

// Counts from 1 like ResultField, but an index out of range gives Null here, where Open raises an
// exception.
Variant TF_PesquisaGlobal::GetResults(int Index) const {
  if (Index < 1 || Index > int(Results.size())) return Variant::Null();
  return Results[std::size_t(Index - 1)];
}

void TF_PesquisaGlobal::FormShow(TObject*) {
  // Without a search the panel is hidden, so the F3 item has to be disabled as well.
  Pesquisar1->Enabled = WordSearch;
  Word_Search->SetText("");
  Panel1->SetVisible(WordSearch);
  Query->Close();
  if (WordSearch) {
    SetActiveControl(Word_Search);
    B_PesquisaClick(this);  // the parameter as the typed (empty) text gives it; reopens
  } else {
    // No parameter is filled in this mode; the statement is opened as the caller left it.
    Query->Open();
    SetActiveControl(DBGrid1);
  }
}

// Needs a parameter named WordSearch in the caller's statement. The text is trimmed and put in
// upper case, so the statement has to compare it with upper-case data: " ana " becomes "%ANA%",
// "ANA%" or "%ANA" according to the radio button, and an empty text becomes "%%" or "%".
void TF_PesquisaGlobal::B_PesquisaClick(TObject*) {
  forms::ConfereValorDigitado("Pesquisa", Word_Search->Text(), Word_Search);
  const std::string texto = platform::AnsiUpperCase(platform::Trim(Word_Search->Text()));
  std::string valor;
  if (RadioButton2->Checked()) valor = texto + "%";
  else if (RadioButton3->Checked()) valor = "%" + texto;
  else valor = "%" + texto + "%";
  // Closed first, because an open query would keep showing the rows of the old value.
  Query->Close();
  Query->ParamByName("WordSearch").SetAsString(valor);
  Query->Open();
}

void TF_PesquisaGlobal::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  // Ends the modal loop with the one result that makes Open read the current row.
  SetModalResult(mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick(TObject* Sender) { TFilter::B_CancelaClick(Sender); }

// Takes the statement apart into base, condition and old order, then puts it together with the
// clicked column as the order. For a statement without an order, the first click on NOME adds
// order by "NOME" ASC, the next finds that text and switches to DESC, and a third returns to ASC.
void TF_PesquisaGlobal::OrdenaPorTitulo(TDBGrid& Grid, TColumn& Column) {
  auto* q = dynamic_cast<TQuery*>(Grid.DataSet());
  if (!q) return;
  TCursorGuard ampulheta;
  const platform::TStringList antigo = q->SQL;
  // Saved because assigning new SQL rebuilds the parameter list; `aplica` puts the values back
  // before opening.
  const platform::db::TParams valores = q->Params();

  // Trailing line breaks are dropped so that the new order follows on the same line, which is the
  // form the ASC test below looks for.
  std::string texto = antigo.Text();
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  // Used only to find the keywords in any case; the pieces are cut from `texto`, so names and
  // literals keep their spelling.
  const std::string minusculo = platform::LowerCase(texto);
  const std::size_t onde = minusculo.find("where");
  const std::size_t ordem = minusculo.find("order by");
  std::string base, condicao, ordemAntiga;
  if (onde != std::string::npos) {
    base = texto.substr(0, onde);
    // An "order by" ends the condition only when it comes after the "where"; otherwise the
    // condition runs to the end of the text.
    const std::size_t ate = ordem != std::string::npos && ordem > onde ? ordem : texto.size();
    // The 6 is the five letters of "where" plus the separator after it; in the same way, the 9
    // below is the eight characters of "order by" plus one.
    if (onde + 6 < ate) condicao = texto.substr(onde + 6, ate - onde - 6);
  } else {
    base = texto.substr(0, ordem != std::string::npos ? ordem : texto.size());
  }
  if (ordem != std::string::npos && ordem + 9 <= texto.size()) ordemAntiga = texto.substr(ordem + 9);

  const std::string coluna = forms::NomeEntreAspas(Column.FieldName);
  std::string novo = base;
  if (!platform::Trim(condicao).empty()) novo += " where " + platform::Trim(condicao);
  if (platform::Trim(ordemAntiga) != coluna) {
    if (texto.find(" order by " + coluna + " ASC /* ORDER ASC */") != std::string::npos)
      novo += " order by " + coluna + " DESC /* ORDER DESC */";
    else
      novo += " order by " + coluna + " ASC /* ORDER ASC */";
  }

  // Serves both for the new statement and for going back to the old one, so the two take the same
  // steps: close, set the SQL, restore the values, open.
  auto aplica = [&](const platform::TStringList& sql) {
    q->Close();
    q->SQL = sql;
    q->Params().AssignValues(valores);
    q->Open();
  };
  try {
    platform::TStringList sql;
    sql.SetText(novo);
    aplica(sql);
  } catch (const platform::Exception&) {
    MessageDlg("Erro no filtro!", TMsgDlgType::mtError, mbOK);
    // Brings the old rows back before leaving; Abort then ends the click without a second message.
    aplica(antigo);
    platform::Abort();
  }
}

// ---- TF_PesquisaGlobal2 and TF_PesquisaGlobal5 ----------------------------------------

namespace {

/// Wraps the statement, opens it and prepares the search controls; shared by 2 and 5.
template <class F>
void abreEnvolvida(F& f, std::string_view SQL, std::string_view OrderField, int DefaultField,
                   int DefaultOperator, pgStyle Style, bool geracao5) {
  // The query is closed and the old columns dropped before the new statement, so that a dialog
  // used again carries nothing over from the earlier one.
  f.Query->Close();
  f.DBGrid1->ClearColumns();  // the caller's statement brings its own columns
  f.Query->SQL.Clear();
  // Wrapping the SQL as a subquery lets the search and the order refer to result columns by name,
  // whatever the inner statement looks like.
  for (std::string& l : Envolve("SELECT * FROM (", SQL, ")")) f.Query->SQL.Add(std::move(l));
  const std::string ordem = platform::Trim(OrderField);
  // Goes after the ORDER BY marker, where a title click will later replace it. TF_PesquisaGlobal2
  // passes an empty field and starts without an order.
  if (!ordem.empty()) f.Query->SQL.Add("ORDER BY " + forms::NomeEntreAspas(ordem));
  // Must come before ListaColunas, which reads the names from the open query.
  f.Query->Open();
  // The two dialogs name this button differently, so it is found by component name. The result is
  // used without a test: the names must match those given to MontaBotao in the constructors.
  TSpeedButton& botao = *static_cast<TSpeedButton*>(f.FindComponent(geracao5 ? "B_Localiza" : "B_Pesquisa"));
  const bool busca = Style == pgStyle::pgWordSearch;
  MostraPesquisa(f.Painel, botao, *f.Pesquisar1, busca);
  // Has to follow MostraPesquisa, which enables the button whatever the box contains.
  if (geracao5) botao.SetEnabled(busca && !f.Painel.Word_Search->Text().empty());
  if (busca) {
    ListaColunas(*f.Painel.ComboBox1, *f.Query);
    // DefaultField is applied while the list still has every column, so it counts ROWID too.
    // Removing ROWID first would move the default by one for the columns after it.
    Seleciona(*f.Painel.ComboBox1, DefaultField);
    if (geracao5) RemoveItem(*f.Painel.ComboBox1, "ROWID");
    Seleciona(*f.Painel.ComboBox2, DefaultOperator);
  }
}

/// Title clicks of 2 and 5: always ascending by the clicked column.
void ordenaPorColuna(TQuery& q, const std::string& campo) {
  TCursorGuard ampulheta;
  q.Close();
  // A search condition stands above the ORDER BY marker, so it stays in force when the order
  // changes.
  forms::TrocaOrdem(q.SQL, "ORDER BY " + forms::NomeEntreAspas(campo), forms::MarcadorWhere::SemWhere);
  q.Open();
}

/// The grid of 2 and 5: a double click is OK, a title click orders by its column.
template <class F>
void ligaGrade(F& f) {
  // The handlers refer to the form itself; the grid is owned by that form, so they are not left
  // behind when it goes.
  f.DBGrid1->OnDblClick = [&f](TObject* s) { f.B_OKClick(s); };
  f.DBGrid1->OnTitleClick = [&f](TColumn* c) {
    if (c) ordenaPorColuna(*f.Query, c->FieldName);
  };
}

/// ROWID stays out of the grid of 5: its field is hidden whenever the query opens.
void escondeRowid(platform::db::TDataSet& ds) {
  // The field is hidden but not removed, so positions do not change and ResultField can still
  // point to ROWID.
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (platform::SameText(ds.Fields(i).FieldName(), "ROWID")) ds.Fields(i).Visible = false;
}

}  // namespace

// The order of the steps matters: the data source is needed by the grid, the panel by the button,
// and the button and the grid by LigaBusca.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(TComponent* owner) : TFilter(owner) {
  SetName("F_PesquisaGlobal2");
  Dimensiona(*this);
  MontaConsulta(Query, DataSource1);
  Painel = MontaPainel(*this, Geracao::G2);
  B_Pesquisa = MontaBotao(*this, Painel, "B_Pesquisa", "&Pesquisar", "");
  DBGrid1 = MontaGrade(*this, *DataSource1);
  LigaBusca(*this, *DBGrid1, *B_Pesquisa, &TF_PesquisaGlobal2::B_PesquisaClick);
  ligaGrade(*this);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

// Unlike TF_PesquisaGlobal, the statement is opened before the dialog is shown, so an error in it
// reaches the caller without a window appearing. ResultField, DefaultField and DefaultOperator
// count from 1.
Variant TF_PesquisaGlobal2::Open(std::string_view SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style) {
  struct Fecha {
    TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{*Query};
  abreEnvolvida(*this, SQL, {}, DefaultField, DefaultOperator, Style, false);
  if (ShowModal() != mrOk) return Variant::Null();
  return Campo(*Query, ResultField - 1).Value();
}

TPredicado TF_PesquisaGlobal2::Predicado(std::string_view Operador, std::string_view Valor) const {
  return pesquisa::Predicado(Operador, Valor);
}

void TF_PesquisaGlobal2::FormShow(TObject*) {
  SetActiveControl(Painel.Word_Search->Visible() ? static_cast<TWinControl*>(Painel.Word_Search)
                                                 : DBGrid1);
}

void TF_PesquisaGlobal2::B_PesquisaClick(TObject*) {
  TCursorGuard ampulheta;
  // Leaves the query closed with the new condition, hence the Open that follows; if it aborts,
  // Open is not reached and the old rows remain.
  InsereCondicao(*Query, Painel);
  Query->Open();
}

void TF_PesquisaGlobal2::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  SetModalResult(mrOk);
}

void TF_PesquisaGlobal2::B_CancelaClick(TObject* Sender) { TFilter::B_CancelaClick(Sender); }

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* owner) : TFilter(owner) {
  SetName("F_PesquisaGlobal5");
  Dimensiona(*this);
  MontaConsulta(Query, DataSource1);
  // Set before any Open, so the first opening and each one after a search or a title click hide
  // ROWID.
  Query->AfterOpen = escondeRowid;
  Painel = MontaPainel(*this, Geracao::G5);
  B_Localiza = MontaBotao(*this, Painel, "B_Localiza", "&Localizar", "Localiza um registro");
  // Works on the member Painel, already assigned, because the handler keeps a reference to it.
  LigaLocalizar(Painel, *B_Localiza);
  DBGrid1 = MontaGrade(*this, *DataSource1);
  LigaBusca(*this, *DBGrid1, *B_Localiza, &TF_PesquisaGlobal5::B_LocalizaClick);
  ligaGrade(*this);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

Variant TF_PesquisaGlobal5::Open(std::string_view SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style, std::string_view OrderField) {
  struct Fecha {
    TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{*Query};
  abreEnvolvida(*this, SQL, OrderField, DefaultField, DefaultOperator, Style, true);
  // Must be set before ShowModal, since FormShow reads it to choose the first control.
  m_pesquisa = Style == pgStyle::pgWordSearch;
  if (ShowModal() != mrOk) return Variant::Null();
  return Campo(*Query, ResultField - 1).Value();
}

TPredicado TF_PesquisaGlobal5::Predicado(std::string_view Operador, std::string_view Valor) const {
  return pesquisa::Predicado(Operador, Valor);
}

void TF_PesquisaGlobal5::FormShow(TObject*) {
  if (m_pesquisa) {
    SetActiveControl(Painel.Word_Search);
    // The box may still hold the text of an earlier search; selecting it lets typing replace it.
    Painel.Word_Search->SelectAll();
  } else {
    SetActiveControl(DBGrid1);
  }
}

void TF_PesquisaGlobal5::B_LocalizaClick(TObject*) {
  {
    // The inner block limits the wait cursor to the search itself; it is restored before a single
    // match closes the dialog.
    TCursorGuard ampulheta;
    InsereCondicao(*Query, Painel);
    Query->Open();
  }
  // A single match is accepted at once as if OK had been pressed. Abort then unwinds silently, so
  // nothing after this call goes on working with a dialog that is closing.
  if (Query->RecordCount() == 1) {
    B_OKClick(this);
    platform::Abort();
  }
  // With no match or several, the dialog stays open on the first row for the user to choose or
  // search again.
  Query->First();
}

void TF_PesquisaGlobal5::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  SetModalResult(mrOk);
}

// Sets no result here; Open treats anything other than mrOk as a cancel and returns Null.
void TF_PesquisaGlobal5::B_CancelaClick(TObject* Sender) { TFilter::B_CancelaClick(Sender); }

}  // namespace core
