// C_FiltroGlobal.cpp - TF_FiltroGlobal: building, testing and returning the
// filtered statement of a generation-2 list.
#include "core/forms/C_FiltroGlobal.h"

#include "core/RotinasBanco.h"
#include "core/forms/Criterio.h"
#include "core/forms/Montagem.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;
using platform::db::TQuery;

// Wraps a caller's statement in a SELECT with a typed criterion, an extra condition and a chosen
// ordering, and tries the result on the database before handing it back. Filtro copies the query's
// parameters and field names into the dialog, then shows it modally or, when hidden, goes straight
// to B_OKClick. The operator buttons append text to MemoWhere, and B_OKClick joins that text with
// CONDICAO_EXTRA and the ordering list into ResultCommand. SQL_MAINTABLE and CONDICAO_EXTRA must
// be set before Filtro runs, and the query passed in must outlive the button clicks, because the
// value literals look up its fields.
TF_FiltroGlobal* F_FiltroGlobal = nullptr;

struct TF_FiltroGlobal::Impl {
  // Borrowed from the caller of Filtro and not owned. It is null until the first Filtro, and
  // literal() then treats the value as text.
  TQuery* MTable = nullptr;
  /// The criterion as it was when the dialog opened ("&Restaurar").
  std::string StrWhere;
};

namespace {

// The form becomes the owner of the new control and pai its visual parent, so callers keep plain
// pointers and delete nothing.
template <class T>
T* novo(TCustomForm& f, TWinControl* pai, const char* nome, const char* caption, int x, int y,
        int w, int h) {
  auto* c = new T(&f);
  c->SetName(nome);
  c->SetCaption(caption);
  c->SetBounds(x, y, w, h);
  c->SetParent(pai);
  return c;
}

// Creates the title label at y 4 and the list below it at y 20. An unsorted list keeps the order
// in which items are added, which the ordering list depends on.
TListBox* lista(TCustomForm& f, TWinControl* pai, const char* nome, const char* titulo, int x,
                bool ordenada) {
  novo<TLabel>(f, pai, (std::string("L_") + nome).c_str(), titulo, x, 4, 150, 14);
  auto* l = novo<TListBox>(f, pai, nome, "", x, 20, 150, 220);
  l->Sorted = ordenada;
  if (ordenada) l->Items().SetSorted(true);
  return l;
}

/// " desc" written inside the closing quote of a comma-text item comes out after it.
std::string descForaDasAspas(std::string s) {
  // CommaText quotes an item that holds a space, so the entry NOME desc arrives as "NOME desc",
  // which SQL would read as one identifier. Here p is 5, and the pieces "NOME, a quote with a
  // blank, and desc give "NOME" desc. Each pass mends one item, and the loop ends when no desc
  // stands directly before a quote.
  for (;;) {
    std::size_t p = std::string::npos;
    // The bound of six characters (blank, desc, quote) keeps s[i + 5] inside the string, and a
    // shorter text skips the loop.
    for (std::size_t i = 0; i + 6 <= s.size(); ++i)
      if (s[i] == ' ' && platform::SameText(std::string_view(s).substr(i + 1, 4), "desc") &&
          s[i + 5] == '"') {
        p = i;
        break;
      }
    if (p == std::string::npos) return s;
    s = s.substr(0, p) + "\" " + s.substr(p + 1, 4) + s.substr(p + 6);
  }
}

}  // namespace

TF_FiltroGlobal::TF_FiltroGlobal(TComponent* owner)
    : TForm(owner), Query1(NovaQuery()), d(std::make_unique<Impl>()) {
  SetName("F_FiltroGlobal");
  SetCaption("Filtro");
  BorderStyle = TFormBorderStyle::bsDialog;
  SetBounds(0, 0, 520, 380);
  Query1->Name = "Query1";
  const forms::TBarraFerramentas b = forms::MontaBarra(*this);
  Panel_ToolBar = b.Panel_ToolBar;
  ToolBar1 = b.ToolBar1;
  B_OK = forms::NovoBotao(*this, *ToolBar1, "B_OK", "&OK", "");
  B_Cancela = forms::NovoBotao(*this, *ToolBar1, "B_Cancela", "&Cancela", "");

  PageControl1 = novo<TPageControl>(*this, this, "PageControl1", "", 0, 40, 520, 340);
  TabSheet1 = novo<TTabSheet>(*this, PageControl1, "TabSheet1", "Critério de Seleção", 0, 0, 0, 0);
  TabSheet1->SetPageControl(PageControl1);
  TabSheet2 = novo<TTabSheet>(*this, PageControl1, "TabSheet2", "Classificação", 0, 0, 0, 0);
  TabSheet2->SetPageControl(PageControl1);
  PageControl1->SetActivePage(TabSheet1);

  ListFieldWhere = lista(*this, TabSheet1, "ListFieldWhere", "Campos disponíveis", 4, true);
  novo<TLabel>(*this, TabSheet1, "L_MemoWhere", "Critério", 160, 4, 150, 14);
  MemoWhere = novo<TMemo>(*this, TabSheet1, "MemoWhere", "", 160, 20, 340, 120);
  SpeedButton1 = novo<TSpeedButton>(*this, TabSheet1, "SpeedButton1", "&Limpar", 160, 144, 60, 22);
  SpeedButton2 = novo<TSpeedButton>(*this, TabSheet1, "SpeedButton2", "&Restaurar", 224, 144, 60, 22);
  GroupBox1 = novo<TGroupBox>(*this, TabSheet1, "GroupBox1", "Operadores", 160, 170, 340, 110);
  // The reference b is bound to the form's own member pointer, so the loop below fills B_Igual and
  // the others while it creates the buttons.
  struct Op {
    TSpeedButton*& b;
    const char* nome;
    const char* caption;
    const char* dica;
  };
  // A button's place in this table decides its place on screen: entries 0 to 5 form the first row,
  // 6 to 9 the second and the rest the third. Inserting an entry shifts the ones after it.
  const Op ops[] = {
      {B_Igual, "B_Igual", "=", "Igual"},
      {B_Diferente, "B_Diferente", "<>", "Diferente"},
      {B_Menor, "B_Menor", "<", "Menor"},
      {B_Maior, "B_Maior", ">", "Maior"},
      {B_MenorIgual, "B_MenorIgual", "<=", "Menor ou Igual"},
      {B_MaiorIgual, "B_MaiorIgual", ">=", "Maior ou Igual"},
      {B_Iniciado, "B_Iniciado", "Iniciado por", ""},
      {B_Contendo, "B_Contendo", "Contendo", ""},
      {B_Finalizado, "B_Finalizado", "Finalizado por", ""},
      {B_Periodo, "B_Periodo", "Período", ""},
      {B_E, "B_E", "E", ""},
      {B_OU, "B_OU", "OU", ""},
      {B_AbreParentese, "B_AbreParentese", "(", ""},
      {B_FechaParentese, "B_FechaParentese", ")", ""},
  };
  // The comparisons six a row, the word operators four a row as wide as "Finalizado por", the
  // connectives and parentheses below.
  int k = 0;
  for (const Op& o : ops) {
    // For B_Contendo k is 7, giving row 1, column 1 and width 80, hence x = 4 + 1 * 83 = 87 and y
    // = 16 + 28 = 44.
    const int linha = k < 6 ? 0 : k < 10 ? 1 : 2, coluna = k < 6 ? k : k < 10 ? k - 6 : k - 10;
    const int largura = linha == 1 ? 80 : 52;
    o.b = novo<TSpeedButton>(*this, GroupBox1, o.nome, o.caption, 4 + coluna * (largura + 3),
                             16 + linha * 28, largura, 24);
    o.b->SetHint(o.dica);
    o.b->SetShowHint(*o.dica != 0);
    ++k;
  }

  ListFieldOrder = lista(*this, TabSheet2, "ListFieldOrder", "Campos disponíveis", 4, true);
  // Left unsorted, because the position in this list is the priority in the ORDER BY.
  ListFieldOrderSelect =
      lista(*this, TabSheet2, "ListFieldOrderSelect", "Classificar por", 300, false);
  B_adiciona = novo<TSpeedButton>(*this, TabSheet2, "B_adiciona", "&Adiciona >>", 170, 60, 110, 24);
  B_Remove = novo<TSpeedButton>(*this, TabSheet2, "B_Remove", "<< &Remove", 170, 90, 110, 24);
  ckDesc = novo<TCheckBox>(*this, TabSheet2, "ckDesc", "Decrescente", 170, 124, 110, 18);

  // The lambdas call virtual methods, so a derived dialog changes a button by overriding its
  // method, without assigning OnClick again.
  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  B_Igual->OnClick = [this](TObject* s) { B_IgualClick(s); };
  B_Diferente->OnClick = [this](TObject* s) { B_DiferenteClick(s); };
  B_Menor->OnClick = [this](TObject* s) { B_MenorClick(s); };
  B_Maior->OnClick = [this](TObject* s) { B_MaiorClick(s); };
  B_MenorIgual->OnClick = [this](TObject* s) { B_MenorIgualClick(s); };
  B_MaiorIgual->OnClick = [this](TObject* s) { B_MaiorIgualClick(s); };
  B_Iniciado->OnClick = [this](TObject* s) { B_IniciadoClick(s); };
  B_Contendo->OnClick = [this](TObject* s) { B_ContendoClick(s); };
  B_Finalizado->OnClick = [this](TObject* s) { B_FinalizadoClick(s); };
  B_Periodo->OnClick = [this](TObject* s) { B_PeriodoClick(s); };
  B_E->OnClick = [this](TObject* s) { B_EClick(s); };
  B_OU->OnClick = [this](TObject* s) { B_OUClick(s); };
  B_AbreParentese->OnClick = [this](TObject* s) { B_AbreParenteseClick(s); };
  B_FechaParentese->OnClick = [this](TObject* s) { B_FechaParenteseClick(s); };
  B_adiciona->OnClick = [this](TObject* s) { B_adicionaClick(s); };
  B_Remove->OnClick = [this](TObject* s) { B_RemoveClick(s); };
  ListFieldOrder->OnDblClick = [this](TObject* s) { ListFieldOrderDblClick(s); };
  ListFieldOrderSelect->OnDblClick = [this](TObject* s) { ListFieldOrderSelectDblClick(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
}

// Defaulted here and not in the header, because the unique_ptr members need the complete Impl and
// TQuery to delete them.
TF_FiltroGlobal::~TF_FiltroGlobal() = default;

// ---- the dialog ------------------------------------------------------------------

std::string TF_FiltroGlobal::Filtro(TQuery& MainTable, bool Oculto) {
  // Kept for the button handlers, which look up a field's class in this query when they write a
  // literal.
  d->MTable = &MainTable;
  // The values are copied now because the test in B_OKClick runs on Query1, which has parameters
  // of its own to be filled by name.
  ParametersValues.clear();
  ParametersCount = MainTable.ParamCount();
  for (int i = 0; i < ParametersCount; ++i) {
    const platform::db::TParam& p = MainTable.Params()[i];
    ParametersValues.push_back({p.Value(), p.Name, p.DataType});
  }
  const std::vector<std::string> campos = MainTable.GetFieldNames();
  ListFieldWhere->Items().Clear();
  ListFieldOrder->Items().Clear();
  // The chosen ordering survives from one call to the next. A field already in it, plain or with "
  // desc", is left out of the available ones so that it is not offered twice.
  const platform::TStringList& escolhidos = ListFieldOrderSelect->Items();
  for (const std::string& c : campos) {
    // A parameter the statement echoes unnamed (":ELIMINAR_FILTRO_DATA") is no field to filter by.
    if (!c.empty() && c.front() == ':') continue;
    ListFieldWhere->Items().Add(c);
    if (escolhidos.IndexOf(c) < 0 && escolhidos.IndexOf(c + " desc") < 0)
      ListFieldOrder->Items().Add(c);
  }
  ListFieldWhere->ItemsChanged();
  ListFieldOrder->ItemsChanged();
  // Taken before the dialog is shown, so that SpeedButton2Click can bring back this text after
  // edits.
  d->StrWhere = MemoWhere->Text();
  // No modal loop runs here. When the database refuses the statement, the abort raised in
  // B_OKClick leaves Filtro as an exception and nothing is returned.
  if (Oculto) {
    B_OKClick(this);
    return ResultCommand;
  }
  return ShowModal() == mrOk ? ResultCommand : MainTable.SQL.Text();
}

void TF_FiltroGlobal::B_OKClick(TObject*) {
  const std::string memo = MemoWhere->Text();
  const bool temMemo = !platform::Trim(memo).empty();
  const bool temExtra = !platform::Trim(CONDICAO_EXTRA).empty();
  std::string condicao;
  // The parentheses keep an OR in the memo from escaping the extra condition: A = 1 OR B = 2 with
  // C = 3 becomes (A = 1 OR B = 2) AND (C = 3).
  if (temMemo && temExtra) condicao = "(" + memo + ") AND (" + CONDICAO_EXTRA + ")";
  else if (temMemo) condicao = "(" + memo + ")";
  else if (temExtra) condicao = "(" + CONDICAO_EXTRA + ")";
  const std::string ordem =
      descForaDasAspas(platform::Trim(ListFieldOrderSelect->Items().CommaText()));
  // The original statement becomes the inline view X, so criterion and ordering refer to its
  // result columns, aliases included, whatever clauses it has inside.
  const std::string base = "SELECT * FROM ( " + SQL_MAINTABLE + ") X";
  const std::string ordenacao =
      ordem.empty() ? std::string() : "/* Clausula ORDER BY */ order by " + ordem;
  // The condition is already in parentheses, so the added 1 = 0 applies to the whole of it and no
  // row comes back. The ordering takes part in the test too, so a bad ordering is refused as well.
  const std::string teste =
      base + (condicao.empty() ? " where 1 = 0" : " where " + condicao + " and 1 = 0") + ordenacao;
  // Assigned before the test, so after a refusal the field holds the refused text. Filtro returns
  // it only once B_OKClick has run to its end.
  ResultCommand = base + (condicao.empty() ? std::string() : " where " + condicao) + ordenacao;

  Query1->Close();
  Query1->SQL.SetText(teste);
  for (const TParametroFiltro& p : ParametersValues)
    if (platform::db::TParam* q = Query1->Params().FindParam(p.Nome)) {
      // The data type is written after the value, so the type saved from the caller's query is the
      // one that stays. A saved parameter whose name does not occur in the test statement is
      // skipped.
      q->SetValue(p.Valor);
      q->DataType = p.Tipo;
    }
  // Opening the query is the whole check, as the database parses the text and names the error.
  // Exceptions other than EDatabaseError pass through without this message.
  try {
    Query1->Open();
    Query1->Close();
  } catch (const platform::db::EDatabaseError& e) {
    Query1->Close();
    MessageDlg(std::string("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r") +
                   e.what(),
               TMsgDlgType::mtError, mbOK);
    // Leaves before SetModalResult, so a dialog on screen stays open with the memo as typed, ready
    // to be corrected.
    platform::Abort();
  }
  SetModalResult(mrOk);
}

void TF_FiltroGlobal::B_CancelaClick(TObject*) { SetModalResult(mrCancel); }

// ---- building the criterion ----------------------------------------------------------

namespace {

/// The selected field of the list; "" when none.
std::string campoEscolhido(const TListBox& l) {
  // Covers both no selection (-1) and an index past the end, so a caller that gets a name may use
  // ItemIndex for a deletion.
  const int i = l.ItemIndex();
  return i < 0 || std::size_t(i) >= l.Items().Count() ? std::string() : l.Items()[std::size_t(i)];
}

/// The value as an SQL literal for the field's class; a value holding a
/// control character, a bad date or number is refused with its message and
/// the action aborted.
std::string literal(TQuery* tabela, const std::string& campo, const std::string& valor) {
  forms::ConfereValorDigitado(campo, valor);
  // The field's class in the list's query decides how the value is written. Without a query or a
  // matching field it is written as text.
  const platform::db::TField* f = tabela ? tabela->FindField(campo) : nullptr;
  const forms::ClasseValor classe = f ? forms::ClasseDoCampo(*f) : forms::ClasseValor::Texto;
  switch (classe) {
    case forms::ClasseValor::Texto: return forms::LiteralTexto(valor);
    case forms::ClasseValor::Data: {
      platform::TDateTime data = 0;
      if (!forms::LeData(valor, data)) {
        MessageDlg("Data Inválida!\n\rEstilo válido : DD/MM/AAAA", TMsgDlgType::mtError, mbOK);
        platform::Abort();
      }
      // The value's separators may differ from the mask's dashes, since Oracle accepts other
      // punctuation there: 5 March 2024 can go out as TO_DATE('05/03/2024', 'DD-MM-YYYY').
      return "TO_DATE('" + platform::FormatDateTime("dd/mm/yyyy", data) + "', 'DD-MM-YYYY')";
    }
    case forms::ClasseValor::Numero: {
      double numero = 0;
      std::string sql;
      if (!forms::LeNumero(valor, numero, sql)) {
        MessageDlg(std::string("Número Inválido!\n\rEstilo válido : 1234") +
                       platform::FormatSettings().DecimalSeparator + "56",
                   TMsgDlgType::mtError, mbOK);
        platform::Abort();
      }
      return sql;
    }
  }
  // Reached only by a class value outside the three enumerators, and then falls back to text.
  return forms::LiteralTexto(valor);
}

}  // namespace

namespace {

// Adds at the end of the text, not at the cursor, so pieces from the buttons line up in the order
// of the clicks.
void acrescenta(TMemo& memo, const std::string& texto) { memo.SetText(memo.Text() + texto); }

// Asks for the value first and checks the field afterwards. A cancelled InputBox gives back its
// empty default, which ends the action without touching the memo, while a blank counts as a value
// because nothing is trimmed.
void comparacao(TF_FiltroGlobal& f, TQuery* tabela, const char* caption, const char* op) {
  const std::string valor = InputBox(caption, "", "");
  const std::string campo = campoEscolhido(*f.ListFieldWhere);
  if (campo.empty()) {
    MessageDlg("Selecione um campo disponível!", TMsgDlgType::mtError, mbOK);
    return;
  }
  if (valor.empty()) return;
  // literal() runs before the memo is changed, so a refused date or number aborts with the
  // criterion intact.
  acrescenta(*f.MemoWhere, " " + forms::NomeEntreAspas(campo) + " " + op + " " +
                               literal(tabela, campo, valor));
}

// Where the typed text must stand in the column's value: at its beginning, anywhere or at its end.
enum class Parte { Inicio, Meio, Fim };

// Unlike comparacao, this demands the field before asking for the text, raises an exception when
// there is none, and writes a text pattern whatever the field's class.
void semelhante(TF_FiltroGlobal& f, const char* caption, Parte parte) {
  const std::string campo = campoEscolhido(*f.ListFieldWhere);
  if (campo.empty()) throw platform::Exception("Nenhum campo foi selecionado !");
  const std::string digitado = InputBox(caption, "", "");
  const std::string texto = platform::Trim(digitado);
  if (texto.empty()) return;
  // Checks the text as typed, since the trimmed copy may already have lost characters at its ends.
  forms::ConfereValorDigitado(campo, digitado);
  std::string padrao;
  switch (parte) {
    case Parte::Inicio: padrao = texto + "%"; break;
    case Parte::Meio: padrao = "%" + texto + "%"; break;
    case Parte::Fim: padrao = "%" + texto; break;
  }
  acrescenta(*f.MemoWhere,
             " " + forms::NomeEntreAspas(campo) + " like " + forms::LiteralTexto(padrao));
}

}  // namespace

void TF_FiltroGlobal::B_IgualClick(TObject*) { comparacao(*this, d->MTable, "Valor igual a", "="); }
void TF_FiltroGlobal::B_DiferenteClick(TObject*) { comparacao(*this, d->MTable, "Diferente de", "<>"); }
void TF_FiltroGlobal::B_MenorClick(TObject*) { comparacao(*this, d->MTable, "Menor que", "<"); }
void TF_FiltroGlobal::B_MaiorClick(TObject*) { comparacao(*this, d->MTable, "Maior que", ">"); }
void TF_FiltroGlobal::B_MenorIgualClick(TObject*) {
  comparacao(*this, d->MTable, "Menor ou igual a", "<=");
}
void TF_FiltroGlobal::B_MaiorIgualClick(TObject*) {
  comparacao(*this, d->MTable, "Maior ou igual a", ">=");
}
void TF_FiltroGlobal::B_IniciadoClick(TObject*) { semelhante(*this, "Iniciado por", Parte::Inicio); }
void TF_FiltroGlobal::B_ContendoClick(TObject*) { semelhante(*this, "Contendo", Parte::Meio); }
void TF_FiltroGlobal::B_FinalizadoClick(TObject*) { semelhante(*this, "Finalizado por", Parte::Fim); }

// The first value is converted before the second is asked for, so a bad one stops the action
// early. The memo changes in the last step alone: 10 and 20 on a number field append BETWEEN 10
// AND 20, both ends included.
void TF_FiltroGlobal::B_PeriodoClick(TObject*) {
  const std::string campo = campoEscolhido(*ListFieldWhere);
  if (campo.empty()) {
    MessageDlg("Selecione um campo disponível!", TMsgDlgType::mtError, mbOK);
    return;
  }
  const std::string inicial = InputBox("Valor Inicial", "", "");
  if (inicial.empty()) return;
  const std::string de = literal(d->MTable, campo, inicial);
  const std::string final_ = InputBox("Valor Final", "", "");
  if (final_.empty()) return;
  const std::string ate = literal(d->MTable, campo, final_);
  acrescenta(*MemoWhere, " " + forms::NomeEntreAspas(campo) + " BETWEEN " + de + " AND " + ate);
}

// The blanks around the word keep it apart from whatever stands before and after. Whether the
// pieces form a valid expression is found out by the test in B_OKClick.
void TF_FiltroGlobal::B_EClick(TObject*) { acrescenta(*MemoWhere, " AND "); }
void TF_FiltroGlobal::B_OUClick(TObject*) { acrescenta(*MemoWhere, " OR "); }
void TF_FiltroGlobal::B_AbreParenteseClick(TObject*) { acrescenta(*MemoWhere, " ( "); }
void TF_FiltroGlobal::B_FechaParenteseClick(TObject*) { acrescenta(*MemoWhere, " ) "); }

// StrWhere is left alone, so the criterion can still be restored after clearing.
void TF_FiltroGlobal::SpeedButton1Click(TObject*) { MemoWhere->SetText(""); }
void TF_FiltroGlobal::SpeedButton2Click(TObject*) { MemoWhere->SetText(d->StrWhere); }

// ---- ordering ----------------------------------------------------------------------------

void TF_FiltroGlobal::B_adicionaClick(TObject*) {
  const std::string campo = campoEscolhido(*ListFieldOrder);
  if (campo.empty()) return;
  // The guard above rules out index -1, which the cast to size_t would turn into a huge position.
  ListFieldOrder->Items().Delete(std::size_t(ListFieldOrder->ItemIndex()));
  ListFieldOrder->ItemsChanged();
  // Drops the selection so that another click does not move the item that slid into the freed
  // place.
  ListFieldOrder->SetItemIndex(-1);
  // The suffix, one blank and lower-case desc, must stay as it is: Filtro and B_RemoveClick
  // compare with it literally, and descForaDasAspas looks for that blank.
  ListFieldOrderSelect->Items().Add(campo + (ckDesc->Checked() ? " desc" : ""));
  ListFieldOrderSelect->ItemsChanged();
}

void TF_FiltroGlobal::B_RemoveClick(TObject*) {
  std::string campo = campoEscolhido(*ListFieldOrderSelect);
  if (campo.empty()) return;
  ListFieldOrderSelect->Items().Delete(std::size_t(ListFieldOrderSelect->ItemIndex()));
  ListFieldOrderSelect->ItemsChanged();
  ListFieldOrderSelect->SetItemIndex(-1);
  // Asking for more than five characters means a name remains after the cut: "NOME desc" has 9 and
  // becomes the 4 of "NOME". The bare name is what the available list holds.
  if (campo.size() > 5 && campo.compare(campo.size() - 5, 5, " desc") == 0)
    campo.resize(campo.size() - 5);
  ListFieldOrder->Items().Add(campo);
  ListFieldOrder->ItemsChanged();
}

// Goes through the button's Click, so double-click and button share one handler.
void TF_FiltroGlobal::ListFieldOrderDblClick(TObject*) { B_adiciona->Click(); }
void TF_FiltroGlobal::ListFieldOrderSelectDblClick(TObject*) { B_Remove->Click(); }

}  // namespace core
