// C_FiltroGlobal2.cpp - TF_FiltroGlobal2: the criteria grid and the
// rewriting of a generation-5 list's statement with bound criteria.
#include "core/forms/C_FiltroGlobal2.h"

#include "core/RotinasBanco.h"
#include "core/forms/Criterio.h"
#include "core/forms/Montagem.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <charconv>

namespace core {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TParam;
using platform::db::TQuery;

// Lets the user fill a grid of criteria rows and rewrites a query's statement with them, passing
// the values as parameters. Filtro saves the query's own parameters, shows the dialog, then works
// on a copy of the SQL: it strips the earlier criteria and ordering, turns the rows of Q_Criterio
// into WHERE lines and tries the text on QryTeste. MTable is closed and changed after that test
// has passed, and OK reports that it was reopened. The marker comments written into the SQL are
// how the next call finds the parts to replace.
const char* const kSQLCriterio =
    "SELECT '  ' CONECTOR, '                              ' CAMPO, '               ' OPERADOR, "
    "'                                        ' VALOR1, '                                        ' "
    "VALOR2 FROM DUAL where 1 = 0";

namespace {

/// Prefix of the criteria's parameters; the list's own never start with it.
constexpr std::string_view kPrefixo = "CRITERIO_FILTRO_";

// The strict comparison of sizes means the bare prefix, with no number behind it, does not count
// as a criterion's parameter.
bool ehCriterio(std::string_view nome) {
  return nome.size() > kPrefixo.size() && platform::SameText(nome.substr(0, kPrefixo.size()), kPrefixo);
}

// nome is what the user picks and the row stores in OPERADOR, and sql is what goes into the
// statement.
struct Operador {
  const char* nome;
  const char* sql;
};
// Filtro and the row handlers also compare with some of these names literally (NULO, DENTRO,
// ENTRE, INICIADO, FINALIZADO, CONTENDO), so a renamed entry must be changed there too. The three
// LIKE entries differ only in where Filtro puts the %.
constexpr Operador kOperadores[] = {
    {"CONTENDO", "LIKE"}, {"DENTRO", "IN"},       {"DIFERENTE", "<>"},   {"ENTRE", "BETWEEN"},
    {"FINALIZADO", "LIKE"}, {"IGUAL", "="},       {"INICIADO", "LIKE"},  {"MAIOR", ">"},
    {"MAIOR IGUAL", ">="}, {"MENOR", "<"},        {"MENOR IGUAL", "<="}, {"NULO", "IS NULL"},
};

/// A criterion that cannot be written: the dialog says "Erro no Critério de Seleção!".
struct CriterioInvalido {};

/// The elements of a DENTRO list, numbers (digits with an optional '.' and
/// decimals, as SQL writes them) or quoted literals ('' a quote), separated
/// by commas; anything else (a subquery, a name) is CriterioInvalido.
std::vector<Variant> elementosDentro(std::string_view t) {
  // Walks the text once with i. For 'O''BRIEN', -1.5 it returns the text O'BRIEN and the number
  // -1.5, as a String and a double Variant.
  std::vector<Variant> r;
  std::size_t i = 0;
  const auto brancos = [&] {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  };
  for (;;) {
    brancos();
    // An element is due here, so an empty list and a trailing comma, as in "1,", are both refused.
    if (i >= t.size()) throw CriterioInvalido{};
    if (t[i] == '\'') {
      std::string e;
      // Starts past the opening quote. Running out of text before the closing quote refuses the
      // list.
      for (++i;; ++i) {
        if (i >= t.size()) throw CriterioInvalido{};
        if (t[i] != '\'') {
          e += t[i];
        } else if (i + 1 < t.size() && t[i + 1] == '\'') {
          // Two quotes stand for one: this step and the loop's own increment together move past
          // both.
          e += '\'';
          ++i;
        } else {
          // The break skips the loop's increment, so the closing quote is passed by hand.
          ++i;
          break;
        }
      }
      r.emplace_back(std::move(e));
    } else {
      const std::size_t inicio = i;
      if (t[i] == '-' || t[i] == '+') ++i;
      const std::size_t digitos = i;
      while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
      // At least one digit must follow the sign, so "-" alone and ".5" are refused.
      if (i == digitos) throw CriterioInvalido{};
      if (i < t.size() && t[i] == '.') {
        const std::size_t fracao = ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        // A point needs decimals after it, so "1." is refused.
        if (i == fracao) throw CriterioInvalido{};
      }
      // std::from_chars takes a leading minus but not a plus, so the plus is stepped over.
      const std::size_t b = t[inicio] == '+' ? inicio + 1 : inicio;
      double v = 0;
      // from_chars reads the point as decimal separator whatever the locale, and a number out of
      // range for double is refused as well.
      if (std::from_chars(t.data() + b, t.data() + i, v).ec != std::errc()) throw CriterioInvalido{};
      r.emplace_back(v);
    }
    brancos();
    if (i >= t.size()) return r;
    // After an element only a comma may follow. This is what turns away "1 2", and also "1e5",
    // whose digits end at the e.
    if (t[i] != ',') throw CriterioInvalido{};
    ++i;
  }
}

/// The typed value as the field's class reads it: text, a date (a bad one
/// is refused with its message and aborts) or a number (CriterioInvalido).
Variant valorDoCampo(const platform::db::TField& campo, const std::string& texto) {
  // The two kinds of bad input leave differently: a date shows its own message and aborts, while a
  // number throws CriterioInvalido, which Filtro turns into its general message.
  switch (forms::ClasseDoCampo(campo)) {
    case forms::ClasseValor::Texto: return Variant(texto);
    case forms::ClasseValor::Data: {
      platform::TDateTime data = 0;
      if (!forms::LeData(texto, data)) {
        MessageDlg("Data Inválida!\n\rFormato válido : DD/MM/AAAA", TMsgDlgType::mtError, mbOK);
        platform::Abort();
      }
      return Variant::FromDate(data);
    }
    case forms::ClasseValor::Numero: {
      double n = 0;
      std::string sql;
      if (!forms::LeNumero(texto, n, sql)) throw CriterioInvalido{};
      return Variant(n);
    }
  }
  return Variant(texto);
}

/// The criteria of the rows as WHERE lines and the values of their parameters.
struct Criterios {
  std::vector<std::string> linhas;
  // Pairs of parameter name and value, in the order in which the lines mention them.
  std::vector<std::pair<std::string, Variant>> valores;

  // Stores the value and returns the placeholder to write in the SQL. The number is the count so
  // far plus one, so the first call gives :CRITERIO_FILTRO_1 and names do not repeat within one
  // set of criteria.
  std::string parametro(Variant v) {
    std::string nome = std::string(kPrefixo) + std::to_string(valores.size() + 1);
    valores.emplace_back(nome, std::move(v));
    return ":" + nome;
  }
};

/// The list's own parameters get the saved values in their order, the criteria's theirs by name.
void atribui(TQuery& q, const std::vector<TParam>& proprios, const Criterios& c) {
  // k advances on the list's own parameters alone, so criteria parameters standing between them do
  // not shift the matching by position.
  platform::db::TParams& ps = q.Params();
  std::size_t k = 0;
  for (int i = 0; i < ps.Count(); ++i) {
    TParam& p = ps[i];
    if (ehCriterio(p.Name)) {
      // Value and type are reset first, so nothing left from an earlier statement stays behind
      // when the new value is set.
      p.Clear();
      p.DataType = platform::db::TFieldType::ftUnknown;
      for (const auto& [nome, valor] : c.valores)
        if (platform::SameText(nome, p.Name)) p.SetValue(valor);
    } else if (k < proprios.size()) {
      p.SetValue(proprios[k].Value());
      p.DataType = proprios[k].DataType;
      ++k;
    }
  }
}

/// Index of the last line holding the marker; 0 (absent) when only the first does.
std::size_t ultimaLinha(const platform::TStringList& l, std::string_view marcador) {
  for (std::size_t i = l.Count(); i-- > 1;)
    if (l[i].find(marcador) != std::string::npos) return i;
  return 0;
}

}  // namespace

struct TF_FiltroGlobal2::Impl {
  /// The query's own parameters by position (value and data type).
  std::vector<TParam> ParametersValues;
  /// The query's first field name, for a new row without a field.
  std::string CampoDefault;
};

TF_FiltroGlobal2::TF_FiltroGlobal2(TComponent* owner)
    : TForm(owner),
      Q_Criterio(std::make_unique<TQuery>()),
      Upd_Criterio(std::make_unique<platform::db::TUpdateSQL>()),
      DS_Criterio(std::make_unique<platform::db::TDataSource>()),
      QryTeste(NovaQuery()),
      d(std::make_unique<Impl>()) {
  SetName("F_FiltroGlobal2");
  SetCaption("Filtro");
  BorderStyle = TFormBorderStyle::bsDialog;
  SetBounds(0, 0, 560, 330);
  const forms::TBarraFerramentas b = forms::MontaBarra(*this);
  Panel_ToolBar = b.Panel_ToolBar;
  ToolBar1 = b.ToolBar1;
  B_OK = forms::NovoBotao(*this, *ToolBar1, "B_OK", "&OK", "");
  B_Cancela = forms::NovoBotao(*this, *ToolBar1, "B_Cancela", "&Cancela", "");

  forms::MontaLojaCriterios(*Q_Criterio, *Upd_Criterio, "Q_Criterio");
  Q_Criterio->AfterInsert = [this](platform::db::TDataSet& ds) { Q_CriterioAfterInsert(ds); };
  DS_Criterio->Name = "DS_Criterio";
  DS_Criterio->SetDataSet(Q_Criterio.get());
  QryTeste->Name = "QryTeste";

  // Writes the new label through the reference, so it serves the member pointers and the two local
  // ones further down alike.
  const auto rotulo = [this](TLabel*& l, const char* nome, const char* caption, int x, int y) {
    l = new TLabel(this);
    l->SetName(nome);
    l->SetCaption(caption);
    l->SetBounds(x, y, 120, 14);
    l->SetParent(this);
  };
  rotulo(Label1, "Label1", "Critério de Seleção", 8, 42);
  rotulo(Label2, "Label2", "Campo", 60, 58);
  rotulo(Label3, "Label3", "Operador", 250, 58);
  rotulo(Label4, "Label4", "Valor", 360, 58);
  // Controls parented to a TDBCtrlGrid are repeated for each visible record. Eight rows in 216
  // pixels give panels 27 high, enough for boxes of 21 placed at y 2.
  DBCtrlGrid1 = new TDBCtrlGrid(this);
  DBCtrlGrid1->SetName("DBCtrlGrid1");
  DBCtrlGrid1->SetBounds(8, 74, 540, 216);
  DBCtrlGrid1->RowCount = 8;
  DBCtrlGrid1->SetDataSource(DS_Criterio.get());
  DBCtrlGrid1->SetParent(this);
  const auto combo = [this](TDBComboBox*& c, const char* nome, const char* campo, int x, int w) {
    c = new TDBComboBox(this);
    c->SetName(nome);
    c->SetBounds(x, 2, w, 21);
    c->SetDataSource(DS_Criterio.get());
    c->SetDataField(campo);
    c->SetParent(DBCtrlGrid1);
  };
  combo(DBComboBox3, "DBComboBox3", "CONECTOR", 2, 48);
  combo(DBComboBox1, "DBComboBox1", "CAMPO", 52, 190);
  combo(DBComboBox2, "DBComboBox2", "OPERADOR", 244, 110);
  // Filtro compares the connector with these two words exactly.
  DBComboBox3->Items().Add("E");
  DBComboBox3->Items().Add("OU");
  DBComboBox2->Sorted = true;
  for (const Operador& o : kOperadores) DBComboBox2->Items().Add(o.nome);
  const auto edita = [this](TDBEdit*& e, const char* nome, const char* campo, int x) {
    e = new TDBEdit(this);
    e->SetName(nome);
    e->SetBounds(x, 2, 90, 21);
    e->SetDataSource(DS_Criterio.get());
    e->SetDataField(campo);
    e->SetParent(DBCtrlGrid1);
  };
  edita(DBEdit1, "DBEdit1", "VALOR1", 356);
  edita(DBEdit2, "DBEdit2", "VALOR2", 448);
  // The column titles above the panels name the first row's boxes; the connector's and the second
  // value's have titles of their own.
  TLabel *conector = nullptr, *valorFinal = nullptr;
  rotulo(conector, "Label5", "E/OU", 10, 58);
  rotulo(valorFinal, "Label6", "Valor Final", 456, 58);
  valorFinal->SetWidth(90);
  conector->FocusControl = DBComboBox3;
  Label2->FocusControl = DBComboBox1;
  Label3->FocusControl = DBComboBox2;
  Label4->FocusControl = DBEdit1;
  valorFinal->FocusControl = DBEdit2;
  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->SetName("DBNavigator1");
  DBNavigator1->SetBounds(8, 294, 60, 25);
  DBNavigator1->SetDataSource(DS_Criterio.get());
  // Rows are just added and removed here, and a deletion goes ahead without a question.
  DBNavigator1->VisibleButtons =
      NavButton(TNavigateBtn::nbInsert) | NavButton(TNavigateBtn::nbDelete);
  DBNavigator1->ConfirmDelete = false;
  DBNavigator1->SetParent(this);

  B_OK->OnClick = [this](TObject* s) { B_OK1Click(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_Cancela1Click(s); };
  DBEdit1->OnClick = [this](TObject* s) { DBEdit1Click(s); };
  DBEdit2->OnClick = [this](TObject* s) { DBEdit2Click(s); };
  DBEdit2->OnDblClick = [this](TObject* s) { DBEdit2Click(s); };
  // Also bound to OnEnter, so reaching the second value by keyboard sets its read-only state as a
  // click does.
  DBEdit2->OnEnter = [this](TObject* s) { DBEdit2Click(s); };
  DBComboBox2->OnChange = [this](TObject* s) { DBComboBox2Change(s); };
}

// Defaulted in this file, where Impl is a complete type, as its unique_ptr requires.
TF_FiltroGlobal2::~TF_FiltroGlobal2() = default;

// ---- the dialog --------------------------------------------------------------------

void TF_FiltroGlobal2::Filtro(TQuery& MTable) {
  DBComboBox1->Items().Clear();
  const std::vector<std::string> campos = MTable.GetFieldNames();
  for (const std::string& c : campos) DBComboBox1->Items().Add(c);
  d->CampoDefault = campos.empty() ? std::string() : campos.front();
  d->ParametersValues.clear();
  // Parameters from an earlier filter are left out, since they are built anew from the rows.
  for (int i = 0; i < MTable.ParamCount(); ++i)
    if (!ehCriterio(MTable.Params()[i].Name)) d->ParametersValues.push_back(MTable.Params()[i]);

  // A copy, so cancelling or a refused criterion leaves the query's text as it was.
  platform::TStringList trabalho = MTable.SQL;
  // Opened only when closed, so the rows of the previous call are still there when the dialog
  // comes up again.
  if (!Q_Criterio->Active()) Q_Criterio->Open();
  Q_Criterio->First();
  // Stays false on every way out except the last line of the method.
  OK = false;
  // The destructor empties the saved parameters on each exit, whether by return or by an exception
  // such as the abort for a bad date.
  struct Limpa {
    Impl& d;
    ~Limpa() { d.ParametersValues.clear(); }
  } limpa{*d};
  if (ShowModal() != mrOk) return;

  // The old criteria go; the old ordering lines come back after the new ones.
  const std::size_t onde = ultimaLinha(trabalho, "/* Clausula WHERE */");
  const std::size_t ordem = ultimaLinha(trabalho, "/* Clausula ORDER BY */");
  platform::TStringList ordenacao;
  if (ordem > 0) {
    for (std::size_t i = ordem; i < trabalho.Count(); ++i) ordenacao.Add(trabalho[i]);
    while (trabalho.Count() > ordem) trabalho.Delete(trabalho.Count() - 1);
  }
  if (onde > 0)
    while (trabalho.Count() > onde) trabalho.Delete(trabalho.Count() - 1);

  Criterios c;
  try {
    bool primeiro = true;
    for (Q_Criterio->First(); !Q_Criterio->Eof(); Q_Criterio->Next()) {
      const std::string conector = platform::Trim(Q_Criterio->FieldByName("CONECTOR").AsString());
      const std::string nome = platform::Trim(Q_Criterio->FieldByName("CAMPO").AsString());
      const std::string operador = platform::Trim(Q_Criterio->FieldByName("OPERADOR").AsString());
      const std::string digitado1 = Q_Criterio->FieldByName("VALOR1").AsString();
      const std::string digitado2 = Q_Criterio->FieldByName("VALOR2").AsString();
      // Checks only the values the operator uses, as typed and before trimming: none for NULO, and
      // the second one for ENTRE alone.
      if (operador != "NULO") forms::ConfereValorDigitado(nome, digitado1);
      if (operador == "ENTRE") forms::ConfereValorDigitado(nome, digitado2);
      const std::string valor1 = platform::Trim(digitado1);
      const std::string valor2 = platform::Trim(digitado2);
      std::string sqlConector;
      // The first row's connector is ignored, as nothing stands before it. Later rows must hold E
      // or OU.
      if (!primeiro) {
        if (conector == "E") sqlConector = "AND";
        else if (conector == "OU") sqlConector = "OR";
        else throw CriterioInvalido{};
      }
      // The name written to the SQL comes from a field found in the query and the operator from
      // kOperadores, so a row naming something else is refused.
      const platform::db::TField* campo = nome.empty() ? nullptr : MTable.FindField(nome);
      const Operador* op = nullptr;
      for (const Operador& o : kOperadores)
        if (operador == o.nome) op = &o;
      if (!campo || !op) throw CriterioInvalido{};
      std::string valor;
      if (operador == "NULO") {
      } else if (operador == "DENTRO") {
        // Quoted dates of a date field are read as dates; the rest go as typed.
        const bool datas = forms::ClasseDoCampo(*campo) == forms::ClasseValor::Data;
        // Each element gets a parameter of its own: 1, 2 becomes (:CRITERIO_FILTRO_1,
        // :CRITERIO_FILTRO_2), as one parameter cannot stand for a list.
        for (const Variant& e : elementosDentro(valor1)) {
          const bool texto = e.Type() == platform::VarType::String;
          valor += (valor.empty() ? "" : ", ") +
                   c.parametro(texto && datas ? valorDoCampo(*campo, e.AsString()) : e);
        }
        valor = "(" + valor + ")";
      } else {
        // The % signs go into the parameter's value and not into the statement, and are added
        // before the value is converted for the field's class.
        std::string texto = valor1;
        if (operador == "INICIADO") texto += "%";
        if (operador == "FINALIZADO") texto = "%" + texto;
        if (operador == "CONTENDO") texto = "%" + texto + "%";
        valor = c.parametro(valorDoCampo(*campo, texto));
        // Must follow the line above, so that the lower bound takes the first number:
        // :CRITERIO_FILTRO_1 AND :CRITERIO_FILTRO_2.
        if (operador == "ENTRE") valor += " AND " + c.parametro(valorDoCampo(*campo, valor2));
      }
      // Written once the first row has proved valid. With no rows there is neither marker nor
      // WHERE, and the earlier filter is simply gone.
      if (primeiro) {
        c.linhas.push_back("/* Clausula WHERE */");
        c.linhas.push_back("WHERE ");
      }
      c.linhas.push_back(sqlConector + "  " + forms::NomeEntreAspas(campo->FieldName()) + " " +
                         op->sql + " " + valor);
      primeiro = false;
    }
  } catch (const CriterioInvalido&) {
    // The query has not been touched yet, so the list goes on showing what it had.
    MessageDlg("Erro no Critério de Seleção!", TMsgDlgType::mtError, mbOK);
    return;
  }
  for (const std::string& l : c.linhas) trabalho.Add(l);

  QryTeste->Close();
  QryTeste->SQL = trabalho;
  // Without criteria the added line has to open the WHERE itself; with them it continues the one
  // already written.
  QryTeste->SQL.Add(c.linhas.empty() ? "WHERE 1 = 0" : "AND 1 = 0");
  // The parameters belong to the statement's text, so they are filled after the SQL is assigned
  // and before Open.
  atribui(*QryTeste, d->ParametersValues, c);
  bool valido = true;
  try {
    QryTeste->Open();
  } catch (const platform::Exception&) {
    valido = false;
  }
  // Runs after success and failure alike, so the test query does not stay open.
  QryTeste->Close();
  if (!valido) {
    MessageDlg("Erro no Critério de Seleção!", TMsgDlgType::mtError, mbOK);
    return;
  }
  MTable.Close();
  // ORDER BY must come after the WHERE lines, so the saved ordering is put back last, its marker
  // included for the next call.
  for (std::size_t i = 0; i < ordenacao.Count(); ++i) trabalho.Add(ordenacao[i]);
  MTable.SQL = trabalho;
  atribui(MTable, d->ParametersValues, c);
  MTable.Open();
  // Set after Open, so an exception while reopening leaves OK false.
  OK = true;
}

// Just ends the modal loop. Filtro reads the rows after ShowModal returns, so its error messages
// appear with the dialog already closed.
void TF_FiltroGlobal2::B_OK1Click(TObject*) { SetModalResult(mrOk); }
void TF_FiltroGlobal2::B_Cancela1Click(TObject*) { SetModalResult(mrCancel); }

// ---- row editing ----------------------------------------------------------------------

void TF_FiltroGlobal2::Q_CriterioAfterInsert(platform::db::TDataSet& DataSet) {
  // Starting values that Filtro accepts, so a new row lacks no more than its value. The E is
  // harmless in the first row, where the connector is ignored.
  DataSet.FieldByName("CONECTOR").SetAsString("E");
  DataSet.FieldByName("OPERADOR").SetAsString("IGUAL");
  // Trimmed because the column may hold just blanks. A field name already present is kept.
  if (platform::Trim(DataSet.FieldByName("CAMPO").AsString()).empty())
    DataSet.FieldByName("CAMPO").SetAsString(d->CampoDefault);
}

// Evaluated again at each click, because the operator can differ from row to row while the edit
// box is shared.
void TF_FiltroGlobal2::DBEdit1Click(TObject*) {
  DBEdit1->SetReadOnly(platform::Trim(Q_Criterio->FieldByName("OPERADOR").AsString()) == "NULO");
}

void TF_FiltroGlobal2::DBEdit2Click(TObject*) {
  DBEdit2->SetReadOnly(platform::Trim(Q_Criterio->FieldByName("OPERADOR").AsString()) != "ENTRE");
}

// Empties what the record's operator does not use: NULO clears both values, ENTRE keeps both, and
// the others keep VALOR1 alone.
void TF_FiltroGlobal2::DBComboBox2Change(TObject*) {
  const std::string operador = platform::Trim(Q_Criterio->FieldByName("OPERADOR").AsString());
  if (operador == "NULO") Q_Criterio->FieldByName("VALOR1").Clear();
  if (operador != "ENTRE") Q_Criterio->FieldByName("VALOR2").Clear();
}

}  // namespace core
