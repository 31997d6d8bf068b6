// PesquisaGlobal_test.cpp - the four lookup dialogs driven as a person would,
// on the fixture table: the statements they build, typed values that stay
// bound, operators, case options, ordering, the single-row rule, marking
// rows, the active filter, keys, and failing statements.
#include "core/forms/U_PesquisaGlobal.h"
#include "core/tests/TelaSuite.h"

#include "platform/Exception.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Each test queues the actions of a user on a script, opens a lookup dialog, and compares what the
// dialog did with fixed expectations. The fixtures build on one another: the base one adds a
// product table and collects the errors that reach the application, and the derived ones create
// the dialogs and free them before the base tears down. Inside a script step the tests copy the
// statement text, the row codes or the grid titles into locals, and most comparisons follow once
// the opening has returned. A dialog instance is often opened several times within one test, so
// what one opening leaves behind can affect the next.
constexpr const char* kCadastro = "SELECT CODIGO, NOME, VALOR FROM TALVO.TESTE_CADASTRO";

class Pesquisa : public teste::TelaSuite {
 protected:
  // The base set-up goes first because the statements below run through the environment it
  // prepares. Products 1, 3 and 4 are active and 2 and 5 are not, so an active-only list reads
  // "1;3;4" and an inactive-only one "2;5".
  void SetUp() override {
    TelaSuite::SetUp();
    Exec("CREATE TABLE TALVO.TESTE_PRODUTO (CODIGO NUMBER(10) PRIMARY KEY, "
         "DESCRICAO VARCHAR2(40), ATIVO NUMBER(1))");
    for (const char* l : {"1, 'ARROZ', 1", "2, 'FEIJAO', 0", "3, 'MILHO', 1", "4, 'SOJA', 1",
                          "5, 'TRIGO', 0"})
      Exec(std::string("INSERT INTO TALVO.TESTE_PRODUTO VALUES (") + l + ")");
    // The handler keeps the message and lets the test go on, so a test can assert that no error
    // arrived, or exactly how many did. It captures this fixture by pointer and is valid no longer
    // than the fixture.
    Application->OnException = [this](TObject*, const std::exception& e) { erros.push_back(e.what()); };
  }
  /// The CODIGO of every row of the query, in its order.
  static std::string codigos(TQuery& q) {
    // Rows are numbered from 1 and read by number. Three rows give "1;3;4", and a query with no
    // rows gives an empty string, which is what the tests expect of a search that finds nothing.
    std::string r;
    for (int i = 1; i <= q.RecordCount(); ++i)
      r += (r.empty() ? "" : ";") + q.RowValue(i, "CODIGO").AsString();
    return r;
  }
  template <class F>
  static F& como(TCustomForm& f) {
    return static_cast<F&>(f);
  }
  // Messages pile up over all the openings of one test and are not cleared between them, so a
  // count asserted late in a test includes the earlier errors.
  std::vector<std::string> erros;
};

// ---- TF_PesquisaGlobal ------------------------------------------------------------

class Pesquisa1 : public Pesquisa {
 protected:
  // The statement compares UPPER(NOME) with the parameter, so a search finds rows only if the
  // dialog capitalizes the typed text. WordSearch must be true while the statement has
  // :WordSearch; the tests that put in a statement without it set the flag to false.
  void SetUp() override {
    Pesquisa::SetUp();
    Application->CreateForm(f);
    f->Query->SQL.Add("SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO "
                      "WHERE UPPER(NOME) LIKE :WordSearch ORDER BY CODIGO");
    f->WordSearch = true;
  }
  // The dialog goes first, while the environment that the base class tears down still exists.
  void TearDown() override {
    FreeAndNil(f);
    Pesquisa::TearDown();
  }
  TF_PesquisaGlobal* f = nullptr;
};

// Runs four searches on the same dialog, one mode each, and takes the last row found. " oa "
// finding rows 4 and 5 shows that the outer blanks are dropped and the text is capitalized before
// it is matched.
TEST_F(Pesquisa1, ModosDePesquisaEResultado) {
  struct Caso {
    const char* nome;
    const char* modo;
    const char* texto;
    const char* achados;
  };
  const Caso kCasos[] = {
      {"conteudo, em maiusculas", "RadioButton1", " oa ", "4;5"},
      {"iniciado por", "RadioButton2", "fe", "3"},
      {"finalizado por", "RadioButton3", "o", "3;4;5"},
      {"vazio acha tudo", "RadioButton1", "", "1;2;3;4;5"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    std::string achados;
    TScriptedDriver script;
    script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
      EXPECT_TRUE(f->Panel1->Visible());
      EXPECT_EQ(form.ActiveControl(), f->Word_Search);
      // Checked before anything is typed: the dialog has already searched with an empty text,
      // which matches all five rows.
      EXPECT_EQ(codigos(*f->Query), "1;2;3;4;5") << "the empty text on showing";
      UserClick(form, c.modo);
      UserType(form, "Word_Search", c.texto);
      UserClick(form, "B_Pesquisa");
      achados = codigos(*f->Query);
      // Rows count from 1, so the record count is the number of the last row. The expected result
      // is therefore the last code of the list.
      UserSelect(form, "DBGrid1", f->Query->RecordCount());
      UserClick(form, "B_OK");
    });
    const Variant r = f->Open();
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(achados, c.achados);
    // Takes the part after the last semicolon: "3;4;5" gives "5". For "3" there is no semicolon,
    // rfind returns npos, and npos + 1 wraps to 0, so the whole string is kept.
    const std::string ultimo = std::string(c.achados).substr(std::string(c.achados).rfind(';') + 1);
    EXPECT_EQ(r.AsString(), ultimo);
    EXPECT_EQ(f->GetResults(1).AsString(), ultimo);
    // The query is closed by the time Open returns, yet the chosen values are still readable, so
    // they must have been copied out of the row first.
    EXPECT_FALSE(f->Query->Active());
    // The dialog serves the next case too, so the mode goes back to the first button before it is
    // opened again.
    f->RadioButton1->SetChecked(true);
  }
  // GetResults counts from 1 and the statement has two columns, so 3 is past the end and yields
  // null instead of failing. Results itself counts from 0: index 1 is NOME, here of row 5, the
  // last row chosen by the last case.
  EXPECT_TRUE(f->GetResults(3).IsNull());
  ASSERT_EQ(f->Results.size(), 2u);
  EXPECT_EQ(f->Results[1].AsString(), "JOAO");
}

// Three openings of one dialog, in an order that matters: the last block replaces the statement
// and the settings, so a word search could not follow it without setting them again.
TEST_F(Pesquisa1, TeclasCancelaESemPainel) {
  {  // Enter in the search box searches and goes to the grid; Enter there is OK
    TScriptedDriver script;
    script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
      UserType(form, "Word_Search", "arr");
      UserKey(form, "Enter");
      // The first Enter must move the focus to the grid, because the second Enter means OK only
      // there.
      EXPECT_EQ(form.ActiveControl(), f->DBGrid1);
      EXPECT_EQ(codigos(*f->Query), "1");
      UserKey(form, "Enter");
    });
    EXPECT_EQ(f->Open().AsInteger(), 1);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  {  // F3 searches from anywhere; Esc on the grid cancels
    TScriptedDriver script;
    script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
      UserType(form, "Word_Search", "j");
      UserFocus(form, "DBGrid1");
      UserKey(form, "F3");
      // "j" finds row 3, whose name starts with "fe", so the untouched mode matches anywhere in
      // the name and not just at its start.
      EXPECT_EQ(codigos(*f->Query), "3;4;5");
      UserKey(form, "Esc");
    });
    // Cancelling gives a null value, which callers can tell apart from a code.
    EXPECT_TRUE(f->Open().IsNull());
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  {  // without the panel: the whole statement, a double click chooses
    f->Query->SQL.Clear();
    f->Query->SQL.Add("SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO ORDER BY CODIGO");
    // The new statement has no :WordSearch parameter, so the panel is turned off with it; the
    // search item is then disabled as well.
    f->WordSearch = false;
    // Counts from 1, so 2 returns NOME. The double click on the second row must then give the name
    // of code 2 and not the code itself.
    f->ResultField = 2;
    TScriptedDriver script;
    script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
      EXPECT_FALSE(f->Panel1->Visible());
      EXPECT_FALSE(f->Pesquisar1->Enabled);
      UserSelect(form, "DBGrid1", 2);
      UserDblClick(form, "DBGrid1");
    });
    EXPECT_EQ(f->Open().AsString(), "O'BRIEN");
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
}

// Each click on a title rewrites the order of the statement and runs it again, so both the text
// and the rows are recorded after each of the three clicks.
TEST_F(Pesquisa1, TituloOrdenaAscendenteDepoisDescendente) {
  std::vector<std::string> textos, ordens;
  TScriptedDriver script;
  script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
    for (int i = 0; i < 3; ++i) {
      // Grid columns count from 0, unlike rows: column 1 is NOME.
      UserTitleClick(form, "DBGrid1", 1);
      textos.push_back(f->Query->SQL.Text());
      ordens.push_back(codigos(*f->Query));
    }
    UserClick(form, "B_Cancela");
  });
  f->Open();
  EXPECT_TRUE(script.Done()) << script.Pending();
  // as the ordering rebuilds it: the base keeps the blank before "where", so each click adds one
  const std::string base = "SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO";
  // The ORDER BY CODIGO of the original statement is gone, replaced by the clicked column, while
  // the condition and its parameter stay. The trailing comment in the text tells the direction.
  const std::string resto = "where UPPER(NOME) LIKE :WordSearch order by \"NOME\"";
  EXPECT_EQ(textos, (std::vector<std::string>{
                        base + "  " + resto + " ASC /* ORDER ASC */\r\n",
                        base + "   " + resto + " DESC /* ORDER DESC */\r\n",
                        base + "    " + resto + " ASC /* ORDER ASC */\r\n"}));
  // The order is case-sensitive. Row 5, JOAO, comes before row 2, O'BRIEN, while row 4, which
  // matches "JO" only when case is ignored, comes after it. The third click gives the first order
  // again.
  EXPECT_EQ(ordens, (std::vector<std::string>{"1;3;5;2;4", "4;2;5;3;1", "1;3;5;2;4"}));
  EXPECT_TRUE(erros.empty());
}

TEST_F(Pesquisa1, TituloRecusadoVoltaAoQueEra) {
  // the first "where" of the text is inside a literal: the rebuilt statement is broken
  f->Query->SQL.Clear();
  // The literal 'somewhere' contains "where", which misleads the search for the clause. The
  // descending order makes the restored rows recognizable: "5;4;3;2;1" can come only from this
  // statement's own ORDER BY.
  f->Query->SQL.Add("SELECT CODIGO, 'somewhere' LOCAL FROM TALVO.TESTE_CADASTRO ORDER BY CODIGO DESC");
  f->WordSearch = false;
  const std::string antes = f->Query->SQL.Text();
  TScriptedDriver script;
  script.On("F_PesquisaGlobal", [&](TCustomForm& form) { UserTitleClick(form, "DBGrid1", 0); });
  // The steps are consumed in order: the title click, the answer to the error message, then a
  // second step on the same dialog, which is still open with its old statement running.
  script.Reply(mrOk, "Erro no filtro!");
  script.On("F_PesquisaGlobal", [&](TCustomForm& form) {
    EXPECT_EQ(f->Query->SQL.Text(), antes);
    EXPECT_TRUE(f->Query->Active());
    EXPECT_EQ(codigos(*f->Query), "5;4;3;2;1");
    UserClick(form, "B_Cancela");
  });
  f->Open();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_TRUE(erros.empty()) << "the silent abort reaches no handler";
}

// ---- TF_PesquisaGlobal2 and TF_PesquisaGlobal5 -----------------------------------------

/// One search in a dialog of generation 2 or 5: field, operator, case option, text.
struct Busca {
  // Both numbers are positions in the combo boxes, counted from 0. The operator lists differ
  // between generations, so operator 0 is "Contendo" in generation 2 and "Iniciado" in generation
  // 5. The case option is the name of the radio button to click.
  int campo;
  int operador;
  const char* caso;
  const char* texto;
};
// Sets all four inputs before the click, so no choice left from an earlier search takes part. The
// button is passed in because generation 2 searches with B_Pesquisa and generation 5 with
// B_Localiza.
void busca(TCustomForm& form, const Busca& b, const char* botao) {
  UserSelect(form, "ComboBox1", b.campo);
  UserSelect(form, "ComboBox2", b.operador);
  UserClick(form, b.caso);
  UserType(form, "Word_Search", b.texto);
  UserClick(form, botao);
}

// Creates both dialogs for each test, so that one test can put the same question to the two and
// compare the answers.
class Pesquisa2 : public Pesquisa {
 protected:
  void SetUp() override {
    Pesquisa::SetUp();
    Application->CreateForm(f2);
    Application->CreateForm(f5);
  }
  void TearDown() override {
    FreeAndNil(f2);
    FreeAndNil(f5);
    Pesquisa::TearDown();
  }
  TF_PesquisaGlobal2* f2 = nullptr;
  TF_PesquisaGlobal5* f5 = nullptr;
};

// The order of the operators matters beyond looks: the first one is selected on opening, so a
// person who never touches the list searches by "Contendo" in one dialog and by "Iniciado" in the
// other.
TEST_F(Pesquisa2, OperadoresNaOrdemDeCadaDialogo) {
  const std::vector<std::string> ordem2{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
  const std::vector<std::string> ordem5{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
  std::string escolhido2, escolhido5, campo2;
  TScriptedDriver script;
  script.On("F_PesquisaGlobal2", [&](TCustomForm&) {
    EXPECT_EQ(f2->Painel.ComboBox2->Items().Lines(), ordem2);
    escolhido2 = f2->Painel.ComboBox2->Text();
    campo2 = f2->Painel.ComboBox1->Text();
    // Calls the button's handler directly, with no sender, instead of simulating a click.
    f2->B_CancelaClick(nullptr);
  });
  script.On("F_PesquisaGlobal5", [&](TCustomForm&) {
    EXPECT_EQ(f5->Painel.ComboBox2->Items().Lines(), ordem5);
    escolhido5 = f5->Painel.ComboBox2->Text();
    f5->B_CancelaClick(nullptr);
  });
  // The second argument is the column returned and the third the column selected for searching,
  // both counted from 1; with 2 the field box shows NOME.
  EXPECT_TRUE(f2->Open(kCadastro, 1, 2, 1, pgStyle::pgWordSearch).IsNull());
  EXPECT_TRUE(f5->Open(kCadastro, 1, 2, 1, pgStyle::pgWordSearch, "").IsNull());
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(escolhido2, "Contendo");
  EXPECT_EQ(escolhido5, "Iniciado");
  EXPECT_EQ(campo2, "NOME");

  // every operator of either order, as Predicado writes it
  struct Caso {
    const char* op;
    const char* texto;
    const char* valor;
  };
  const Caso kCasos[] = {
      {"Contendo", "LIKE :PESQUISA_VALOR", "%a b%"}, {"Iniciado", "LIKE :PESQUISA_VALOR", "a b%"},
      {"Finalizado", "LIKE :PESQUISA_VALOR", "%a b"}, {"=", "= :PESQUISA_VALOR", "a b"},
      {"<", "< :PESQUISA_VALOR", "a b"},   {"<=", "<= :PESQUISA_VALOR", "a b"},
      {">", "> :PESQUISA_VALOR", "a b"},   {">=", ">= :PESQUISA_VALOR", "a b"},
      {"<>", "<> :PESQUISA_VALOR", "a b"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.op);
    // The outer blanks go and the inner one stays, then the wildcards are added: "  a b " becomes
    // "%a b%" for "Contendo". The SQL text carries just the parameter name; what was typed travels
    // in Valor.
    const TPredicado p = f2->Predicado(c.op, "  a b ");
    EXPECT_EQ(p.Texto, c.texto);
    EXPECT_EQ(p.Valor, c.valor);
    EXPECT_EQ(f5->Predicado(c.op, "  a b ").Texto, c.texto);
  }
}

// Checks that typed text never becomes part of the statement: the condition names a parameter, and
// the text, with its case changed and its wildcards added, is that parameter's value.
TEST_F(Pesquisa2, BuscaComOValorSempreLigado) {
  struct Caso {
    const char* nome;
    Busca b;
    const char* condicao;
    const char* valor;
    const char* achados;
  };
  // The apostrophe in "'br" needs no doubling because it is bound as "%'BR%". "n " becomes "%N":
  // trimmed first, wildcard after, or the blank would have to match too. The last case is compared
  // as one whole name, so it finds no row, where the same text inside the SQL would have matched
  // them all.
  const Caso kCasos[] = {
      {"apostrofo em maiusculas", {1, 0, "RadioMaiuscula", "'br"}, "WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR", "%'BR%", "2"},
      {"minusculas", {1, 0, "RadioMinuscula", "JO"}, "WHERE Lower(\"NOME\") LIKE :PESQUISA_VALOR", "%jo%", "4;5"},
      {"identico", {1, 0, "RadioIdentico", "JO"}, "WHERE \"NOME\" LIKE :PESQUISA_VALOR", "%JO%", "5"},
      {"finalizado", {1, 2, "RadioMaiuscula", "n "}, "WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR", "%N", "2"},
      {"igual num codigo", {0, 3, "RadioIdentico", " 3 "}, "WHERE \"CODIGO\" = :PESQUISA_VALOR", "3", "3"},
      {"texto que e SQL", {1, 3, "RadioIdentico", "x' OR '1'='1"}, "WHERE \"NOME\" = :PESQUISA_VALOR", "x' OR '1'='1", ""},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> linhas;
    std::string valor, achados;
    TScriptedDriver script;
    script.On("F_PesquisaGlobal2", [&](TCustomForm& form) {
      busca(form, c.b, "B_Pesquisa");
      // Read while the dialog still shows, right after the search, and compared once Open has
      // returned.
      linhas = f2->Query->SQL.Lines();
      valor = f2->Query->ParamByName("PESQUISA_VALOR").AsString();
      achados = codigos(*f2->Query);
      UserClick(form, "B_Cancela");
    });
    f2->Open(kCadastro + std::string(" ORDER BY CODIGO"), 1, 2, 1, pgStyle::pgWordSearch);
    EXPECT_TRUE(script.Done()) << script.Pending();
    // The caller's statement stays whole, with its own ORDER BY, as the inner select. The
    // condition and the order go outside it, each after its marker line; with no title clicked,
    // nothing follows the second marker.
    EXPECT_EQ(linhas, (std::vector<std::string>{"SELECT * FROM (", kCadastro + std::string(" ORDER BY CODIGO"),
                                                ")", "/* Clausula WHERE */", c.condicao,
                                                "/* Clausula ORDER BY */"}));
    EXPECT_EQ(valor, c.valor);
    EXPECT_EQ(achados, c.achados);
  }
}

// A title click and a search change different parts of the statement, so a new condition must
// leave the chosen order in place. "o" matches all five names, which makes the full order visible.
TEST_F(Pesquisa2, TituloOrdenaEBuscaMantemAOrdem) {
  std::vector<std::string> linhas;
  std::string achados;
  TScriptedDriver script;
  script.On("F_PesquisaGlobal2", [&](TCustomForm& form) {
    EXPECT_EQ(form.ActiveControl(), f2->Painel.Word_Search);
    UserTitleClick(form, "DBGrid1", 1);
    UserTitleClick(form, "DBGrid1", 1);  // always ascending
    busca(form, {1, 0, "RadioMaiuscula", "o"}, "B_Pesquisa");
    linhas = f2->Query->SQL.Lines();
    achados = codigos(*f2->Query);
    // The third row by name is code 5. The result column is 2, so the opening returns its name,
    // JOAO.
    UserSelect(form, "DBGrid1", 3);
    UserKey(form, "Enter");  // Enter on the grid is OK
  });
  EXPECT_EQ(f2->Open(kCadastro, 2, 2, 1, pgStyle::pgWordSearch).AsString(), "JOAO");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(linhas, (std::vector<std::string>{"SELECT * FROM (", kCadastro, ")", "/* Clausula WHERE */",
                                              "WHERE Upper(\"NOME\") LIKE :PESQUISA_VALOR",
                                              "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
  EXPECT_EQ(achados, "1;3;5;2;4");
}

// Covers three situations in turn: a dialog without a search panel, a statement that fails on
// opening, and a search that fails while the dialog shows.
TEST_F(Pesquisa2, SemPainelEInstrucaoComErro) {
  TScriptedDriver script;
  script.On("F_PesquisaGlobal2", [&](TCustomForm& form) {
    EXPECT_FALSE(f2->Painel.Panel1->Visible());
    EXPECT_FALSE(f2->B_Pesquisa->Enabled());
    EXPECT_FALSE(f2->Pesquisar1->Enabled);
    EXPECT_EQ(form.ActiveControl(), f2->DBGrid1);
    UserKey(form, "F3");  // the search item is off
    UserClick(form, "B_OK");
  });
  // Nothing was selected before OK, so the row taken is the one the cursor stands on after
  // opening, the first.
  EXPECT_EQ(f2->Open(kCadastro + std::string(" ORDER BY CODIGO"), 1, 2, 1, pgStyle::pgSingle).AsInteger(), 1);
  EXPECT_TRUE(script.Done()) << script.Pending();
  // a statement the database refuses reaches the caller before anything shows
  EXPECT_THROW(f2->Open("SELECT X FROM TALVO.NAO_EXISTE", 1, 1, 1, pgStyle::pgWordSearch),
               platform::Exception);
  // After the failed opening the dialog must be hidden, since the same instance is opened again
  // below.
  EXPECT_FALSE(f2->Visible());
  // a search the database refuses reaches the error form; the dialog stays open
  TScriptedDriver outro;
  outro.On("F_PesquisaGlobal2", [&](TCustomForm& form) {
    // The list holds the three columns of the statement at 0 to 2, so the added name gets position
    // 3, which the search below selects. No such column exists, and the database refuses the
    // condition.
    f2->Painel.ComboBox1->Items().Add("NAO_EXISTE");
    busca(form, {3, 0, "RadioMaiuscula", "x"}, "B_Pesquisa");
  });
  // A second step for the same form: it can run only if the dialog survived the error of the
  // first.
  outro.On("F_PesquisaGlobal2", [&](TCustomForm& form) {
    EXPECT_TRUE(form.Visible());
    UserClick(form, "B_Cancela");
  });
  EXPECT_TRUE(f2->Open(kCadastro, 1, 2, 1, pgStyle::pgWordSearch).IsNull());
  EXPECT_TRUE(outro.Done()) << outro.Pending();
  // Exactly one, because the refused statement above was thrown to the caller of Open and never
  // passed through the application's handler.
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_NE(erros[0].find("NAO_EXISTE"), std::string::npos) << erros[0];
}

// One opening goes through the whole life of the dialog: first list, a search with two rows, then
// a search with one row that closes it without OK.
TEST_F(Pesquisa2, Geracao5RowidOrdemEUmaLinhaSo) {
  std::vector<std::string> colunas, grade, linhas;
  TScriptedDriver script;
  script.On("F_PesquisaGlobal5", [&](TCustomForm& form) {
    colunas = f5->Painel.ComboBox1->Items().Lines();
    for (int i = 0; i < f5->DBGrid1->ColumnCount(); ++i) grade.push_back(f5->DBGrid1->Columns(i).FieldName);
    EXPECT_EQ(f5->Painel.ComboBox1->Text(), "NOME") << "the default field, counted with ROWID";
    EXPECT_EQ(form.ActiveControl(), f5->Painel.Word_Search);
    // The search button waits for a text, so the search helper has to type before it clicks.
    EXPECT_FALSE(f5->B_Localiza->Enabled()) << "nothing typed yet";
    linhas = f5->Query->SQL.Lines();
    EXPECT_EQ(codigos(*f5->Query), "1;3;5;2;4");
    // two rows: the cursor goes back to the first
    busca(form, {1, 0, "RadioMaiuscula", "jo"}, "B_Localiza");
    // The order given to Open also applies to searches: by name, JOAO (5) comes before row 4.
    EXPECT_EQ(codigos(*f5->Query), "5;4");
    EXPECT_EQ(f5->Query->RecNo(), 1);
    // one row: taken at once
    busca(form, {1, 0, "RadioMaiuscula", "fei"}, "B_Localiza");
  });
  const std::string sql = "SELECT ROWID, CODIGO, NOME FROM TALVO.TESTE_CADASTRO";
  // Column numbers include ROWID although it is hidden: 2 is CODIGO, the value returned, and 3 is
  // NOME, the field selected. The blanks around the order column are dropped before it is quoted;
  // inside the quotes they would make another name.
  EXPECT_EQ(f5->Open(sql, 2, 3, 1, pgStyle::pgWordSearch, " NOME ").AsInteger(), 3);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(colunas, (std::vector<std::string>{"CODIGO", "NOME"}));
  EXPECT_EQ(grade, (std::vector<std::string>{"CODIGO", "NOME"}));
  // On opening there is no condition, so the two marker lines stand next to each other.
  EXPECT_EQ(linhas, (std::vector<std::string>{"SELECT * FROM (", sql, ")", "/* Clausula WHERE */",
                                              "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
}

// ---- every dialog: its own columns, titles in the locale's capitals, typed values checked ----

enum class Dialogo { G1, G2, G5, G5R };
// The dialogs the sequence tests run through. The traces print the position, 0 to 3, so a failure
// names the dialog by its number.
constexpr Dialogo kDialogos[] = {Dialogo::G1, Dialogo::G2, Dialogo::G5, Dialogo::G5R};

/// The lookups an editor opens one after another on the shared dialogs.
class PesquisaEmSequencia : public Pesquisa {
 protected:
  // Adds a sixth product whose text has accents in both cases, and creates the four dialogs once
  // per test, so that a second opening meets whatever the first one left in them.
  void SetUp() override {
    Pesquisa::SetUp();
    Exec("INSERT INTO TALVO.TESTE_PRODUTO VALUES (6, 'Açúcar São João', 1)");
    Application->CreateForm(f1);
    Application->CreateForm(f2);
    Application->CreateForm(f5);
    Application->CreateForm(f5r);
  }
  void TearDown() override {
    FreeAndNil(f1);
    FreeAndNil(f2);
    FreeAndNil(f5);
    FreeAndNil(f5r);
    Pesquisa::TearDown();
  }
  /// Opens the dialog on `sql` with the word search (the first dialog when
  /// the statement has its parameter); `passos` runs while it shows.
  Variant abre(Dialogo d, const std::string& sql, const std::function<void(TCustomForm&)>& passos) {
    TScriptedDriver script;
    Variant r;
    switch (d) {
      case Dialogo::G1:
        script.On("F_PesquisaGlobal", passos);
        f1->Query->SQL.SetText(sql);
        // Derived from the statement, so the panel is on exactly when the parameter exists to be
        // filled.
        f1->WordSearch = sql.find(":WordSearch") != std::string::npos;
        r = f1->Open();
        break;
      case Dialogo::G2:
        script.On("F_PesquisaGlobal2", passos);
        // Returns column 2 and selects column 1 for searching, counted from 1.
        r = f2->Open(sql, 2, 1, 1, pgStyle::pgWordSearch);
        break;
      case Dialogo::G5:
        script.On("F_PesquisaGlobal5", passos);
        r = f5->Open(sql, 2, 1, 3, pgStyle::pgWordSearch, "");
        break;
      case Dialogo::G5R: {
        script.On("F_PesquisaGlobal5Report", passos);
        f5r->Painel.Word_Search->SetText("");  // its first search would take the text kept from the last
        f5r->parametrosPesquisa.Sql = sql;
        f5r->parametrosPesquisa.DefaultField = 1;
        auto l = f5r->Open();
        // This dialog returns a list instead of a value. A cancelled one is null and leaves the
        // result null; otherwise the first item stands for the choice.
        if (l && l->Count() > 0) r = Variant((*l)[0]);
        break;
      }
    }
    EXPECT_TRUE(script.Done()) << script.Pending();
    return r;
  }
  /// The grid's titles and its first row as it shows them ("title=text").
  std::vector<std::string> grade(Dialogo d) const {
    std::vector<std::string> r;
    // The report dialog has another kind of grid with a fixed set of columns, so those that are
    // hidden or bound to no field are skipped; the others show just the columns they have.
    if (d == Dialogo::G5R) {
      for (TcxGridDBColumn* c : f5r->Colunas)
        if (c->Visible && c->Field()) r.push_back(c->Caption + "=" + c->Field()->AsString());
      return r;
    }
    TDBGrid& g = d == Dialogo::G1 ? *f1->DBGrid1 : d == Dialogo::G2 ? *f2->DBGrid1 : *f5->DBGrid1;
    // The cell's row counts from 1 and its column from 0. The query needs at least one row for the
    // text to mean anything.
    for (int i = 0; i < g.ColumnCount(); ++i) r.push_back(g.Columns(i).Title.Caption + "=" + g.CellText(1, i));
    return r;
  }
  TF_PesquisaGlobal* f1 = nullptr;
  TF_PesquisaGlobal2* f2 = nullptr;
  TF_PesquisaGlobal5* f5 = nullptr;
  TF_PesquisaGlobal5Report* f5r = nullptr;
};

// A commitment lookup, then a cost-object one of as many columns: the second
// shows its own columns, titled in the locale's capitals, with their values.
TEST_F(PesquisaEmSequencia, CadaAberturaMostraAsSuasColunas) {
  // Both statements have two columns and the same first title, so a grid that compared no more
  // than the number of columns would keep the old ones. "ORDER BY 2 DESC" puts code 6 on the first
  // row.
  const std::string empenhos =
      "SELECT DESCRICAO \"Descrição\", CODIGO \"Código Empenho\" FROM TALVO.TESTE_PRODUTO "
      "WHERE CODIGO IN (1, 6) ORDER BY 2 DESC";
  // The added 10 makes the values differ as well: code 6 shows as 16, so a new title over an old
  // value would be noticed.
  const std::string objetos =
      "SELECT DESCRICAO \"Descrição\", CODIGO + 10 \"Código\" FROM TALVO.TESTE_PRODUTO "
      "WHERE CODIGO IN (1, 6) ORDER BY 2 DESC";
  for (Dialogo d : kDialogos) {
    SCOPED_TRACE(int(d));
    std::vector<std::string> primeira, segunda, campos;
    abre(d, empenhos, [&](TCustomForm& f) {
      primeira = grade(d);
      UserClick(f, "B_Cancela");
    });
    abre(d, objetos, [&](TCustomForm& f) {
      segunda = grade(d);
      if (d == Dialogo::G2) campos = f2->Painel.ComboBox1->Items().Lines();
      UserClick(f, "B_Cancela");
    });
    // The titles are capitalized with their accents, "Descrição" to "DESCRIÇÃO", while the cell
    // keeps the text as stored.
    EXPECT_EQ(primeira, (std::vector<std::string>{"DESCRIÇÃO=Açúcar São João", "CÓDIGO EMPENHO=6"}));
    EXPECT_EQ(segunda, (std::vector<std::string>{"DESCRIÇÃO=Açúcar São João", "CÓDIGO=16"}));
    if (d == Dialogo::G2) {
      EXPECT_EQ(campos, (std::vector<std::string>{"DESCRIÇÃO", "CÓDIGO"}));
    }
  }
}

// The search on a column whose name has accents, by each case option.
TEST_F(PesquisaEmSequencia, PesquisaEmColunaAcentuada) {
  struct Caso {
    const char* caso;
    const char* texto;
    const char* achados;
  };
  const Caso kCasos[] = {
      {"RadioMaiuscula", "são jo", "6"},
      {"RadioMinuscula", "AÇÚCAR", "6"},
      {"RadioIdentico", "São", "6"},
      {"RadioIdentico", "SÃO", ""},
  };
  const std::string sql = "SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM TALVO.TESTE_PRODUTO";
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(std::string(c.caso) + " " + c.texto);
    // A mark that no search can produce. One case expects an empty result, and an empty start
    // would let it pass even if the step never ran.
    std::string achados = "?";
    abre(Dialogo::G2, sql, [&](TCustomForm& f) {
      busca(f, {1, 0, c.caso, c.texto}, "B_Pesquisa");
      achados.clear();
      // The column is called "Código" here, so the shared helper, which reads CODIGO, does not
      // fit.
      for (int i = 1; i <= f2->Query->RecordCount(); ++i)
        achados += (achados.empty() ? "" : ";") + f2->Query->RowValue(i, "Código").AsString();
      UserClick(f, "B_Cancela");
    });
    EXPECT_EQ(achados, c.achados);
    EXPECT_TRUE(erros.empty()) << erros.front();
  }
}

// A typed (pasted) value holding a control character, or longer than a text
// column holds, is refused in every dialog, naming its field, before any
// statement is built: the statement and its rows stay as they were.
TEST_F(PesquisaEmSequencia, ValorComCaractereDeControleOuLongoDemaisERecusado) {
  // The text begins with the quote that closes the field name, so that the test can put the name
  // in front of it and match the whole sentence.
  const std::string controle = "\" contém um caractere de controle (NUL, tabulação, quebra de linha...) e não pode ser pesquisado.";
  const std::string longo = "\" tem mais de 4000 caracteres e não pode ser pesquisado.";
  struct Caso {
    const char* nome;
    std::string texto;
    const std::string* motivo;  // nullptr: searched
  };
  // The values holding NUL are built with an explicit length, since a plain literal would end at
  // that byte. U+0085 is two bytes in UTF-8. 4000 is accepted and 4001 refused, which fixes the
  // limit; the 4000 accented letters take 8000 bytes and still pass, so characters are counted and
  // not bytes.
  const Caso kCasos[] = {
      // control characters
      {"NUL no fim", std::string("ARROZ\0", 6), &controle},
      {"NUL no meio", std::string("AR\0OZ", 6), &controle},
      {"tabulacao", "AR\tROZ", &controle},
      {"quebra de linha", "ARROZ\r\n", &controle},
      {"ESC", "\x1b[2J", &controle},
      {"DEL", "ARROZ\x7f", &controle},
      {"C1 (U+0085)", "ARROZ\xC2\x85", &controle},
      // lengths
      {"100 KB", std::string(100 * 1024, 'A'), &longo},
      {"4001 caracteres", std::string(4001, 'A'), &longo},
      {"4000 caracteres", std::string(4000, 'A'), nullptr},
      {"4000 letras acentuadas", [] {
         std::string s;
         for (int i = 0; i < 4000; ++i) s += "Ã";
         return s;
       }(), nullptr},
  };
  const std::string sql = "SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM TALVO.TESTE_PRODUTO";
  for (Dialogo d : kDialogos) {
    for (const Caso& c : kCasos) {
      SCOPED_TRACE(std::to_string(int(d)) + " " + c.nome);
      // Empties the record of messages, so that a refusal found below belongs to this case and not
      // to an earlier one.
      ClearTranscript();
      std::string antes, depois;
      // No record count is negative, so -1 shows that the step did not run or that the query was
      // closed after the click.
      int linhasAntes = -1, linhasDepois = -1;
      abre(d, d == Dialogo::G1 ? sql + " WHERE UPPER(DESCRICAO) LIKE :WordSearch" : sql, [&](TCustomForm& f) {
        TQuery& q = d == Dialogo::G1 ? *f1->Query : d == Dialogo::G2 ? *f2->Query
                  : d == Dialogo::G5 ? *f5->Query : *f5r->Query;
        // Position 1 is the description. The first dialog has no field box; its field is fixed by
        // the statement.
        if (d != Dialogo::G1) UserSelect(f, "ComboBox1", 1);
        antes = q.SQL.Text();
        linhasAntes = q.RecordCount();
        UserPaste(f, "Word_Search", c.texto);
        try {  // as the application's loop takes the click's errors
          UserClick(f, d == Dialogo::G5 || d == Dialogo::G5R ? "B_Localiza" : "B_Pesquisa");
        } catch (const platform::Exception&) {
          Application->HandleException(&f);
        }
        depois = q.SQL.Text();
        linhasDepois = q.Active() ? q.RecordCount() : -1;
        UserClick(f, "B_Cancela");
      });
      // Without a field to choose, the first dialog names its search box in the message; the
      // others name the column by its capitalized title.
      const std::string campo = d == Dialogo::G1 ? "Pesquisa" : "DESCRIÇÃO";
      const std::string t = TranscriptText();
      // A refusal shows up in the recorded messages and not among the collected errors, so this
      // holds for refused and accepted values alike.
      EXPECT_TRUE(erros.empty()) << erros.front();
      if (!c.motivo) {
        EXPECT_EQ(t.find("O valor digitado"), std::string::npos) << t;
        // Zero, and not -1, means that the query was open and ran. The descriptions hold at most
        // 40 characters, so a value of 4000 matches none.
        EXPECT_EQ(linhasDepois, 0) << "searched, found nothing";
        continue;
      }
      EXPECT_NE(t.find("O valor digitado para o campo \"" + campo + *c.motivo), std::string::npos) << t;
      EXPECT_EQ(depois, antes);
      EXPECT_EQ(linhasDepois, linhasAntes);
    }
  }
}

// ---- TF_PesquisaGlobal5Report -------------------------------------------------------------

class Pesquisa5R : public Pesquisa {
 protected:
  // One dialog per test, opened by the helper below as often as the test needs.
  void SetUp() override {
    Pesquisa::SetUp();
    Application->CreateForm(f);
  }
  void TearDown() override {
    FreeAndNil(f);
    Pesquisa::TearDown();
  }
  /// Opens the dialog with `sql` on the script `roteiro` makes; the list it returns.
  std::unique_ptr<platform::TStringList> abre(const std::string& sql, bool multipla,
                                              const std::function<void(TScriptedDriver&)>& roteiro) {
    // The parameters go back to their defaults when the dialog closes, so the statement and the
    // marking mode are set for each opening. Others, such as ResultField, are set by the test just
    // before the call and would not last to a second one.
    f->parametrosPesquisa.Sql = sql;
    f->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
    TScriptedDriver s;
    // A null script means that the dialog must finish without any action of the user; a test
    // passes it when one row is found or the statement fails.
    if (roteiro) roteiro(s);
    auto r = f->Open();
    EXPECT_TRUE(s.Done()) << s.Pending();
    return r;
  }
  /// A script of one action on the dialog.
  static std::function<void(TScriptedDriver&)> acao(std::function<void(TCustomForm&)> a) {
    // The action is copied into the returned function, which outlives this call; a reference to
    // the parameter would dangle.
    return [a](TScriptedDriver& s) { s.On("F_PesquisaGlobal5Report", a); };
  }
  static std::vector<std::string> itens(const std::unique_ptr<platform::TStringList>& l) {
    // A cancelled dialog returns no list, which must not look like an empty list in a comparison.
    return l ? l->Lines() : std::vector<std::string>{"<nil>"};
  }
  TF_PesquisaGlobal5Report* f = nullptr;
};

constexpr const char* kProdutos = "SELECT CODIGO, DESCRICAO, ATIVO FROM TALVO.TESTE_PRODUTO ORDER BY CODIGO";
// The marking mode needs a column SEL to write its ticks to; the constant 0 starts each row
// unmarked.
constexpr const char* kMarcados = "SELECT 0 SEL, CODIGO, DESCRICAO, ATIVO FROM TALVO.TESTE_PRODUTO ORDER BY CODIGO";

// Follows the two check boxes through their four states: active only, both, inactive only,
// neither. The last is refused with a message and leaves the list as it was.
TEST_F(Pesquisa5R, FiltroDeAtivosEAviso) {
  std::vector<std::string> linhas, achados;
  std::vector<TcxCellStyle> estilos;
  const char* const dialogo = "F_PesquisaGlobal5Report";
  auto r = abre(kProdutos, false, [&](TScriptedDriver& s) {
    s.On(dialogo, [&](TCustomForm& form) {
      EXPECT_TRUE(f->pnlAtivo->Visible()) << "ATIVO found in the statement";
      EXPECT_FALSE(f->pnlMultiplasSelecao->Visible());
      EXPECT_EQ(form.ActiveControl(), f->Painel.Word_Search);
      linhas = f->Query->SQL.Lines();
      achados.push_back(codigos(*f->Query));  // the first search: active only
      UserClick(form, "chkInativos");          // both: no condition
      achados.push_back(codigos(*f->Query));
      UserClick(form, "chkAtivos");            // inactive only
      achados.push_back(codigos(*f->Query));
      auto* view = f->cxGrid1DBTableView1;
      // Style rows count from 0. FEIJAO is inactive too, yet as the current row it is white and
      // not red: the selection wins over the inactive colour.
      estilos.push_back(view->CellStyle(0, f->Colunas[1]));  // FEIJAO, current: selected
      estilos.push_back(view->CellStyle(1, f->Colunas[1]));  // TRIGO, inactive: red
    });
    s.On(dialogo, [&](TCustomForm& form) { UserClick(form, "chkInativos"); });  // neither
    s.Reply(mrOk, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    s.On(dialogo, [&](TCustomForm& form) {
      achados.push_back(codigos(*f->Query));  // nothing else happened
      // Cell clicks count rows from 1, so row 2 of "2;5" is code 5.
      UserClickCell(form, "cxGrid1", 2, 1);
      UserClick(form, "B_OK");
    });
  });
  EXPECT_EQ(itens(r), std::vector<std::string>{"5"});
  // The condition on the name is there although nothing was typed, so the "AND" of the active
  // filter always has something to follow. It stands after the order marker, which is just a
  // comment to the database.
  EXPECT_EQ(linhas, (std::vector<std::string>{"SELECT T.*  FROM (", kProdutos, ") T ",
                                              "/* Clausula WHERE */",
                                              "WHERE Upper(\"DESCRICAO\") LIKE :PESQUISA_VALOR",
                                              "/* Clausula ORDER BY */", " AND ATIVO = 1 "}));
  // The fourth list equals the third: after the refused click no new search ran.
  EXPECT_EQ(achados, (std::vector<std::string>{"1;3;4", "1;2;3;4;5", "2;5", "2;5"}));
  ASSERT_EQ(estilos.size(), 2u);
  EXPECT_EQ(estilos[0].TextColor, clWhite);
  EXPECT_EQ(estilos[0].Color, 6956042);
  EXPECT_EQ(estilos[1].TextColor, clRed);
  EXPECT_TRUE(f->parametrosPesquisa.Sql.empty()) << "parameters back at their defaults";
  EXPECT_TRUE(f->parametrosPesquisa.nomeCampoAtivo.empty());
}

// The view has eleven fixed columns. The first is kept for the marks, the next ones are bound to
// the statement's fields in order, and the rest are hidden. SEL and ATIVO are not offered for
// searching, and ATIVO is bound to a column of its own.
TEST_F(Pesquisa5R, ColunasLigadasEEscondidas) {
  struct Caso {
    const char* nome;
    const char* sql;
    bool multipla;
    std::vector<std::string> ligadas;  // FieldName of view columns 0..10, "-" when hidden
  };
  const Caso kCasos[] = {
      {"sem marcas", kProdutos, false,
       {"-", "CODIGO", "DESCRICAO", "-", "-", "-", "-", "-", "-", "-", "-"}},
      {"com marcas", kMarcados, true,
       {"SEL", "CODIGO", "DESCRICAO", "-", "-", "-", "-", "-", "-", "-", "-"}},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> ligadas, itensCampo;
    int larguraDescricao = 0;
    std::string ativo, titulo = "?";
    abre(c.sql, c.multipla, acao([&](TCustomForm& form) {
      auto* view = f->cxGrid1DBTableView1;
      for (int i = 0; i < view->ColumnCount(); ++i)
        ligadas.push_back(view->Columns(i)->Visible ? view->Columns(i)->DataBinding.FieldName : "-");
      itensCampo = f->Painel.ComboBox1->Items().Lines();
      larguraDescricao = f->Colunas[1]->Width;
      ativo = f->grdAtivo->DataBinding.FieldName;
      titulo = f->grdColunSelecionado->Caption;
      UserClick(form, "B_Cancela");
    }));
    EXPECT_EQ(ligadas, c.ligadas);
    EXPECT_EQ(itensCampo, (std::vector<std::string>{"CODIGO", "DESCRICAO"}));
    // The grid's width is divided among the visible columns: CODIGO and DESCRICAO without marks,
    // and the mark column as a third with them.
    EXPECT_EQ(larguraDescricao, f->cxGrid1->Width() / (c.multipla ? 3 : 2)) << "few columns share the width";
    EXPECT_EQ(ativo, "ATIVO");
    if (c.multipla) {
      EXPECT_EQ(titulo, "");
    }
  }
  // more than three column names: each column as wide as its content asks
  std::vector<int> larguras;
  abre("SELECT CODIGO, DESCRICAO, ATIVO, CODIGO * 2 DOBRO, DESCRICAO NOVA FROM TALVO.TESTE_PRODUTO", false,
       acao([&](TCustomForm& form) {
         for (int i = 0; i < 4; ++i) larguras.push_back(f->Colunas[std::size_t(i)]->Width);
         UserClick(form, "B_Cancela");
       }));
  // (caption or longest text shown, in characters) * 7 + 12 pixels
  EXPECT_EQ(larguras, (std::vector<int>{6 * 7 + 12, 9 * 7 + 12, 5 * 7 + 12, 5 * 7 + 12}));
}

TEST_F(Pesquisa5R, MarcarDesmarcarInverter) {
  std::vector<std::string> marcas;
  int linhaAtual = 0;
  // One digit per row in the order of the query, so "01010" means that rows 2 and 4 are marked.
  auto sels = [&] {
    std::string s;
    for (int i = 1; i <= f->Query->RecordCount(); ++i) s += f->Query->RowValue(i, "SEL").AsString();
    return s;
  };
  auto r = abre(kMarcados, true, acao([&](TCustomForm& form) {
    EXPECT_TRUE(f->pnlMultiplasSelecao->Visible());
    UserClick(form, "chkInativos");  // all five rows
    // A click outside the check column moves to row 3 without ticking it, which the checks after
    // the next buttons rely on.
    UserClickCell(form, "cxGrid1", 3, 1);
    UserClick(form, "b_SelecionarTodos");
    marcas.push_back(sels());
    linhaAtual = f->Query->RecNo();
    UserClick(form, "b_DesmarcarTodos");
    marcas.push_back(sels());
    UserClickCell(form, "cxGrid1", 2, 0);  // the check column ticks row 2
    UserClickCell(form, "cxGrid1", 4, 0);
    marcas.push_back(sels());
    UserClick(form, "b_InverterSelecao");
    marcas.push_back(sels());
    // The second inversion turns "10101" back into "01010", so OK returns codes 2 and 4.
    UserClick(form, "b_InverterSelecao");
    UserClick(form, "B_OK");
  }));
  EXPECT_EQ(marcas, (std::vector<std::string>{"11111", "00000", "01010", "10101"}));
  EXPECT_EQ(linhaAtual, 3) << "back to the row it was on";
  EXPECT_EQ(itens(r), (std::vector<std::string>{"2", "4"}));

  // a double click marks its row, then OK
  r = abre(kMarcados, true, acao([&](TCustomForm& form) {
    // This opening starts with active rows again, though the last one ended showing all: row 1 is
    // code 1 and row 3 is code 4. With five rows, row 3 would have been code 3.
    UserClickCell(form, "cxGrid1", 1, 0);
    UserClickCell(form, "cxGrid1", 3, 2);
    UserDblClick(form, "cxGrid1");
  }));
  EXPECT_EQ(itens(r), (std::vector<std::string>{"1", "4"}));
}

TEST_F(Pesquisa5R, UmaLinhaSoFechaDeUmaVez) {
  // the first search finds one row: chosen at once, marked or not
  for (bool multipla : {false, true}) {
    SCOPED_TRACE(multipla);
    const std::string sql = std::string(multipla ? "SELECT 0 SEL, " : "SELECT ") +
                            "CODIGO, DESCRICAO, ATIVO FROM TALVO.TESTE_PRODUTO WHERE CODIGO = 4";
    // No step is queued, so the dialog has to choose and close by itself. In marking mode the row
    // counts as chosen though nobody ticked it.
    EXPECT_EQ(itens(abre(sql, multipla, nullptr)), std::vector<std::string>{"4"});
  }
  // a later search of one row too
  auto r = abre(kProdutos, false, acao([&](TCustomForm& form) {
    busca(form, {1, 0, "RadioMaiuscula", "mil"}, "B_Localiza");
  }));
  EXPECT_EQ(itens(r), std::vector<std::string>{"3"});
  // Cancel gives nothing and resets the parameters; the shared dialog keeps the
  // last text typed, which its next first search uses
  EXPECT_EQ(f->Painel.Word_Search->Text(), "mil");
  // Left in place, "mil" would match a single row in the first search, and the dialog would close
  // before Esc could be tried.
  f->Painel.Word_Search->SetText("");
  // Set to something other than the default, so that the check at the end can see that cancelling
  // puts it back to 1.
  f->parametrosPesquisa.ResultField = 2;
  r = abre(kProdutos, false, acao([&](TCustomForm& form) {
    UserKey(form, "F3");
    UserFocus(form, "cxGrid1");
    UserKey(form, "Esc");
  }));
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(f->parametrosPesquisa.ResultField.AsInteger(), 1);
}

TEST_F(Pesquisa5R, ErroNaPesquisaNaoPassaPorEscolha) {
  // a statement the database refuses: shown through the handler, nothing chosen
  auto r = abre("SELECT X FROM TALVO.NAO_EXISTE", false, nullptr);
  EXPECT_EQ(r, nullptr);
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_NE(erros[0].find("NAO_EXISTE"), std::string::npos) << erros[0];
  EXPECT_TRUE(f->parametrosPesquisa.Sql.empty());
  EXPECT_FALSE(f->Visible());
  // an error while the list is being built: no half list as the user's choice
  f->parametrosPesquisa.ResultField = 9;
  r = abre(kMarcados, true, acao([&](TCustomForm& form) {
    UserClick(form, "b_SelecionarTodos");
    UserClick(form, "B_OK");
  }));
  EXPECT_EQ(r, nullptr);
  // Counts the refused statement from the first half as well, so this opening added exactly one.
  EXPECT_EQ(erros.size(), 2u);
  EXPECT_EQ(f->parametrosPesquisa.ResultField.AsInteger(), 1);
}

}  // namespace
}  // namespace core
