// FiltroGlobal_test.cpp - the two criteria dialogs on the fixture table:
// the statements they build, values read by their field's class, hostile
// values that find exactly their rows or are refused, ordering, refusals by
// the database, parameters by name and by position, and row editing.
#include "core/forms/C_FiltroGlobal.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "core/tests/TelaSuite.h"

#include "platform/Exception.h"
#include "platform/db/Params.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace platform::vcl;
using platform::db::TQuery;
using teste::Cadastro;

// The refusals of a value typed with a control character or too long, after
// "O valor digitado para o campo "<field>".
const std::string kControle =
    "\" contém um caractere de controle (NUL, tabulação, quebra de linha...) e não pode ser pesquisado.";
// The limit is inclusive: 4000 characters are accepted and 4001 refused. The text starts with the
// quote that closes the field name, so a test can join prefix, field and reason.
const std::string kLongo = "\" tem mais de 4000 caracteres e não pode ser pesquisado.";

// Gives the tests an open fixture query and helpers that run the generation-2 dialog from a
// script. The dialog returns a statement instead of changing the query, so the tests check that
// text, the memo and the rows the text finds.
class Criterios : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    AbreCadastro(c);
  }
  /// The codes a statement finds, in its order, ';'-separated.
  static std::string codigos(TQuery& q) {
    // The cursor ends after the last row; a caller that needs a current row has to move it back.
    std::string r;
    for (q.First(); !q.Eof(); q.Next())
      r += (r.empty() ? "" : ";") + q.FieldByName("CODIGO").AsString();
    return r;
  }
  // Runs the text on a query of its own, so c.Q keeps its statement and cursor. No parameter is
  // bound, so the text must carry its values as literals.
  std::string codigos(const std::string& sql) {
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(sql);
    q.Open();
    return codigos(q);
  }
  /// The generation-2 dialog shown on c.Q, the script made by `roteiro`; its result.
  std::string filtra(const std::function<void(TScriptedDriver&)>& roteiro,
                     const std::string& criterio = {}) {
    // CreateForm stores the form in the global F_FiltroGlobal. The base statement and the starting
    // criterion have to be set before Filtro, which builds its result from them.
    Application->CreateForm(F_FiltroGlobal);
    F_FiltroGlobal->SQL_MAINTABLE = c.Q.SQL.Text();
    F_FiltroGlobal->MemoWhere->SetText(criterio);
    TScriptedDriver s;
    roteiro(s);
    // With false the dialog is shown and the call lasts until the script closes it; with true it
    // works hidden, as a later test does.
    std::string r = F_FiltroGlobal->Filtro(c.Q, false);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    // Read before the form is freed, so that tests can still check the criterion text after the
    // dialog is gone.
    memo = F_FiltroGlobal->MemoWhere->Text();
    FreeAndNil(F_FiltroGlobal);
    return r;
  }
  // Queues one step that selects a field by name. The lambda copies its arguments because it runs
  // later, when this helper has returned.
  static void escolhe(TScriptedDriver& s, const char* lista, const char* campo) {
    s.On("F_FiltroGlobal", [=](TCustomForm& f) {
      auto& l = static_cast<TListBox&>(FindOn(f, lista));
      UserSelect(f, lista, l.Items().IndexOf(campo));
    });
  }
  // One click is one step. A button that opens an input box must therefore be followed by its
  // ReplyText before the next step on the dialog.
  static void clica(TScriptedDriver& s, const char* botao) {
    s.On("F_FiltroGlobal", [=](TCustomForm& f) { UserClick(f, botao); });
  }
  Cadastro c;
  std::string memo;
};

// ---- TF_FiltroGlobal ------------------------------------------------------------------

TEST_F(Criterios, SemCriterioNemOrdemDevolveABaseEnvolvida) {
  // OK without criterion or order still wraps the base statement as a subquery named X, and the
  // rows are the same five.
  const std::string r = filtra([](TScriptedDriver& s) { clica(s, "B_OK"); });
  EXPECT_EQ(r, "SELECT * FROM ( " + c.Q.SQL.Text() + ") X");
  EXPECT_EQ(codigos(r), "1;2;3;4;5");
}

// Builds NOME descending, then VALOR, then CODIGO, and takes VALOR out again, so both ways of
// adding a field and the removal are used in one run.
TEST_F(Criterios, OrdemPorNomeDecrescenteDepoisCodigo) {
  const std::string r = filtra([](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserSelectTab(f, "TabSheet2"); });
    escolhe(s, "ListFieldOrder", "NOME");
    clica(s, "ckDesc");
    clica(s, "B_adiciona");
    escolhe(s, "ListFieldOrder", "VALOR");
    // The tick stays on after a field is added, so this second click turns it off; without it
    // VALOR and CODIGO would be descending too.
    clica(s, "ckDesc");
    // A double click on the list adds the selected field just as B_adiciona does.
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserDblClick(f, "ListFieldOrder"); });
    escolhe(s, "ListFieldOrder", "CODIGO");
    clica(s, "B_adiciona");
    escolhe(s, "ListFieldOrderSelect", "VALOR");
    clica(s, "B_Remove");  // back to the available fields
    s.On("F_FiltroGlobal", [](TCustomForm& f) {
      auto& disponiveis = static_cast<TListBox&>(FindOn(f, "ListFieldOrder"));
      // NOME and CODIGO are in the ordering and so are gone from this list, while the removed
      // VALOR is back in it.
      EXPECT_EQ(disponiveis.Items().CommaText(), "DATA,VALOR");
      UserClick(f, "B_OK");
    });
  });
  const std::string fim = "/* Clausula ORDER BY */ order by \"NOME\" desc,CODIGO";
  // Stops the test when the result is shorter than the expected ending; the subtraction in the
  // next line would otherwise wrap around.
  ASSERT_GE(r.size(), fim.size());
  EXPECT_EQ(r.substr(r.size() - fim.size()), fim);
  // The names are all different, so NOME decides alone and CODIGO has no tie to break: the
  // lower-case 'joao' first, 'ARROZ' last.
  EXPECT_EQ(codigos(r), "4;2;5;3;1") << "binary order, descending";
}

// Values typed for the buttons become literals of their field's class;
// hostile ones find exactly their rows or are refused with a message.
TEST_F(Criterios, ValoresDosBotoesComoLiteraisDoCampo) {
  // One button click on one field. An accepted case fills criterio and linhas; a refused one has
  // an empty criterio, a null linhas and the message in recusa.
  struct Caso {
    const char* campo;
    const char* botao;
    std::vector<const char*> valores;  // the input boxes, in order
    const char* criterio;              // the memo afterwards; "" when refused
    const char* linhas;                // rows found; "" for none
    const char* recusa;                // the message of a refusal
  };
  // Worked examples: ' OR 1=1 -- gets its quote doubled and becomes the literal ''' OR 1=1 --',
  // which no name equals. 10,5 is written as 10.5, but a typed 10.5 is refused because the comma
  // is the decimal sign. 1/3/2024 is padded to 01/03/2024, and " JO " is trimmed before the % is
  // added.
  const Caso casos[] = {
      // text: quotes doubled, a quote cannot end the literal
      {"NOME", "B_Igual", {"O'BRIEN"}, " \"NOME\" = 'O''BRIEN'", "2", nullptr},
      {"NOME", "B_Igual", {"' OR 1=1 --"}, " \"NOME\" = ''' OR 1=1 --'", "", nullptr},
      {"NOME", "B_Diferente", {"x' OR 'a'='a"}, " \"NOME\" <> 'x'' OR ''a''=''a'", "1;2;3;4;5", nullptr},
      {"NOME", "B_Contendo", {"'"}, " \"NOME\" like '%''%'", "2", nullptr},
      {"NOME", "B_Iniciado", {" JO "}, " \"NOME\" like 'JO%'", "5", nullptr},
      {"NOME", "B_Finalizado", {"AO"}, " \"NOME\" like '%AO'", "3;5", nullptr},
      // numbers in the settings (',' decimals), written as SQL numbers
      {"VALOR", "B_Igual", {"10,5"}, " \"VALOR\" = 10.5", "1", nullptr},
      {"VALOR", "B_Maior", {"7"}, " \"VALOR\" > 7", "1;2;5", nullptr},
      {"CODIGO", "B_MenorIgual", {"-0,5"}, " \"CODIGO\" <= -0.5", "", nullptr},
      {"VALOR", "B_Igual", {"1 OR 1=1"}, "", nullptr, "Número Inválido!"},
      {"VALOR", "B_MaiorIgual", {"10.5"}, "", nullptr, "Número Inválido!"},
      // dates
      {"DATA", "B_Igual", {"31/12/2024"}, " \"DATA\" = TO_DATE('31/12/2024', 'DD-MM-YYYY')", "3", nullptr},
      {"DATA", "B_Menor", {"1/3/2024"}, " \"DATA\" < TO_DATE('01/03/2024', 'DD-MM-YYYY')", "", nullptr},
      {"DATA", "B_Igual", {"2024-12-31"}, "", nullptr, "Data Inválida!\n\rEstilo válido : DD/MM/AAAA"},
      {"DATA", "B_Periodo", {"01/03/2024", "15/03/2024"},
       " \"DATA\" BETWEEN TO_DATE('01/03/2024', 'DD-MM-YYYY') AND TO_DATE('15/03/2024', 'DD-MM-YYYY')",
       "1;2", nullptr},
      {"VALOR", "B_Periodo", {"5", "x"}, "", nullptr, "Número Inválido!"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.campo) + " " + k.botao + " " + k.valores[0]);
    // Without this, a message left by an earlier case could satisfy the search for this case's
    // refusal.
    ClearTranscript();
    const std::string r = filtra([&](TScriptedDriver& s) {
      escolhe(s, "ListFieldWhere", k.campo);
      clica(s, k.botao);
      // B_Periodo asks twice and so has two values. In the case of 5 and x the first is good and
      // the second is not, and the memo must still stay empty.
      for (const char* v : k.valores) s.ReplyText(v);
      // After a refusal the dialog is still open and is cancelled, which makes Filtro return the
      // query's text without the wrapping.
      clica(s, k.recusa ? "B_Cancela" : "B_OK");
    });
    EXPECT_EQ(memo, k.criterio);
    if (k.recusa) {
      EXPECT_NE(TranscriptText().find(k.recusa), std::string::npos) << TranscriptText();
      EXPECT_EQ(r, c.Q.SQL.Text()) << "cancelled: the query's own text";
    } else {
      // The returned statement is really run, so the literal has to be valid for the database as
      // well as match the expected text.
      EXPECT_EQ(codigos(r), k.linhas) << r;
    }
  }
}

// A value holding a control character, or longer than a text column holds,
// is refused before any literal is written, naming its field.
TEST_F(Criterios, ValorComCaractereDeControleOuLongoDemaisERecusado) {
  // The values are std::string and not char pointers because several hold a NUL.
  // std::string("ARROZ\0", 6) keeps all six characters, where a plain literal would end at the
  // fifth and pass as 'ARROZ'.
  struct Caso {
    const char* nome;
    const char* campo;
    const char* botao;
    std::vector<std::string> valores;  // the input boxes, in order
    const std::string* motivo;         // nullptr: written
  };
  // The control check does not depend on the field: a DEL after 10 and a NUL after a full date are
  // refused with the same message as in text. In a period, a bad second value refuses both.
  const Caso casos[] = {
      // control characters, whatever the field's class
      {"NUL num igual", "NOME", "B_Igual", {std::string("ARROZ\0", 6)}, &kControle},
      {"NUL num contendo", "NOME", "B_Contendo", {std::string("AR\0OZ", 6)}, &kControle},
      {"NUL no fim de um iniciado", "NOME", "B_Iniciado", {std::string("JO\0", 3)}, &kControle},
      {"tabulacao", "NOME", "B_Finalizado", {"JO\tAO"}, &kControle},
      {"quebra de linha", "NOME", "B_Diferente", {"JOAO\r\n"}, &kControle},
      {"ESC", "NOME", "B_Igual", {"\x1b[2J"}, &kControle},
      {"DEL num numero", "VALOR", "B_Igual", {"10\x7f"}, &kControle},
      {"NUL numa data", "DATA", "B_Igual", {std::string("31/12/2024\0", 11)}, &kControle},
      {"NUL no fim do periodo", "DATA", "B_Periodo", {"01/03/2024", std::string("15/03/2024\0", 11)}, &kControle},
      // lengths
      {"100 KB num contendo", "NOME", "B_Contendo", {std::string(100 * 1024, 'A')}, &kLongo},
      {"4001 caracteres", "NOME", "B_Igual", {std::string(4001, 'A')}, &kLongo},
      {"4000 caracteres", "NOME", "B_Contendo", {std::string(4000, 'A')}, nullptr},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    ClearTranscript();
    const std::string r = filtra([&](TScriptedDriver& s) {
      escolhe(s, "ListFieldWhere", k.campo);
      clica(s, k.botao);
      for (const std::string& v : k.valores) s.ReplyText(v);
      // OK and not B_Cancela, also after a refusal: if part of the value had reached the memo, the
      // filter would apply it and the row check would show it.
      clica(s, "B_OK");
    });
    const std::string t = TranscriptText();
    if (!k.motivo) {
      // The pattern without its value has 17 characters, so the memo holds 4017. The size shows
      // that nothing was cut off, and no name contains 4000 letters A.
      EXPECT_EQ(memo.size(), 4000 + std::string(" \"NOME\" like '%%'").size());
      EXPECT_EQ(codigos(r), "");
      continue;
    }
    EXPECT_NE(t.find("O valor digitado para o campo \"" + std::string(k.campo) + *k.motivo), std::string::npos) << t;
    EXPECT_EQ(memo, "") << "nothing written";
    EXPECT_EQ(codigos(r), "1;2;3;4;5") << "OK on the empty criterion";
    // Without the database's error message it is clear that the value was stopped by the dialog's
    // own check and did not get into a statement that then failed.
    EXPECT_EQ(t.find("Erro no filtro!"), std::string::npos) << t;
  }
}

// With no field selected, B_Igual still asks for its value and complains afterwards, while
// B_Contendo and B_Periodo complain at once; that is why there is a single ReplyText. OK then
// finds an empty criterion and returns the five rows.
TEST_F(Criterios, SemCampoEscolhidoNadaEntraNoCriterio) {
  const std::string r = filtra([](TScriptedDriver& s) {
    clica(s, "B_Igual");
    s.ReplyText("ARROZ");  // the error comes after the input box
    clica(s, "B_Contendo");
    clica(s, "B_Periodo");
    clica(s, "B_OK");
  });
  EXPECT_EQ(memo, "");
  const std::string t = TranscriptText();
  EXPECT_NE(t.find("Selecione um campo disponível!"), std::string::npos) << t;
  EXPECT_NE(t.find("Nenhum campo foi selecionado !"), std::string::npos) << t;
  EXPECT_EQ(codigos(r), "1;2;3;4;5");
}

// A parameter the statement echoes as an unnamed column (the list's ":ELIMINAR_FILTRO_DATA") is no field
// to filter or order by.
TEST_F(Criterios, UmParametroEcoadoNaoEListado) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT CODIGO, NOME, :MINIMO FROM TALVO.TESTE_CADASTRO WHERE CODIGO >= :MINIMO");
  // The name occurs twice in the statement but is set once, and before Open, which needs the
  // value.
  q.ParamByName("MINIMO").SetAsInteger(1);
  q.Open();
  // Checks the premise first: the data set does have a field called ":MINIMO". Without it the two
  // lists would be right for no reason.
  ASSERT_NE(q.FindField(":MINIMO"), nullptr);
  Application->CreateForm(F_FiltroGlobal);
  F_FiltroGlobal->SQL_MAINTABLE = q.SQL.Text();
  TScriptedDriver s;
  s.On("F_FiltroGlobal", [](TCustomForm& f) {
    EXPECT_EQ(static_cast<TListBox&>(FindOn(f, "ListFieldWhere")).Items().CommaText(), "CODIGO,NOME");
    EXPECT_EQ(static_cast<TListBox&>(FindOn(f, "ListFieldOrder")).Items().CommaText(), "CODIGO,NOME");
    UserClick(f, "B_Cancela");
  });
  F_FiltroGlobal->Filtro(q, false);
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  FreeAndNil(F_FiltroGlobal);
}

// The criterion is put into the memo beforehand and has a doubled '='. The refused OK leaves the
// dialog open, so the second step meets the same form with its text intact.
TEST_F(Criterios, CriterioQueOBancoRecusaDeixaODialogoAberto) {
  const std::string r = filtra(
      [](TScriptedDriver& s) {
        clica(s, "B_OK");  // refused: "Erro no filtro!" and the dialog stays
        s.On("F_FiltroGlobal", [](TCustomForm& f) {
          // Limpar empties the memo and Restaurar brings back the text it had when the dialog
          // opened, even though the database refused that text.
          UserClick(f, "SpeedButton1");  // Limpar
          EXPECT_EQ(static_cast<TMemo&>(FindOn(f, "MemoWhere")).Text(), "");
          UserClick(f, "SpeedButton2");  // Restaurar
          EXPECT_EQ(static_cast<TMemo&>(FindOn(f, "MemoWhere")).Text(), "\"NOME\" = = 1");
          UserClick(f, "B_Cancela");
        });
      },
      "\"NOME\" = = 1");
  // The dialog ends by B_Cancela, so the result is the query's own statement and holds nothing of
  // the refused criterion.
  EXPECT_EQ(r, c.Q.SQL.Text());
  const std::string t = TranscriptText();
  EXPECT_NE(t.find("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\rORA-"),
            std::string::npos)
      << t;
}

// Runs without a script because a hidden Filtro shows no dialog: the memo and CONDICAO_EXTRA are
// the input and the returned text the output.
TEST_F(Criterios, OcultoJuntaCriterioECondicaoExtraComOsParametros) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT CODIGO, NOME, VALOR FROM TALVO.TESTE_CADASTRO WHERE CODIGO >= :MINIMO");
  q.ParamByName("MINIMO").SetAsInteger(2);
  q.Open();
  Application->CreateForm(F_FiltroGlobal);
  F_FiltroGlobal->SQL_MAINTABLE = q.SQL.Text();
  F_FiltroGlobal->MemoWhere->SetText("\"VALOR\" > 6");
  F_FiltroGlobal->CONDICAO_EXTRA = "UPPER(NOME) LIKE 'JO%'";
  const std::string r = F_FiltroGlobal->Filtro(q, true);
  // Both parts stand in parentheses before they are joined with AND; otherwise an OR inside one of
  // them would change what the other restricts.
  EXPECT_EQ(r, "SELECT * FROM ( " + q.SQL.Text() + ") X where (\"VALOR\" > 6) AND (UPPER(NOME) LIKE 'JO%')");
  // The returned text still contains :MINIMO, so the dialog hands over the name and value for the
  // caller to bind. ASSERT is used because the next lines read element 0.
  ASSERT_EQ(F_FiltroGlobal->ParametersCount, 1);
  EXPECT_EQ(F_FiltroGlobal->ParametersValues[0].Nome, "MINIMO");
  EXPECT_EQ(F_FiltroGlobal->ParametersValues[0].Valor.AsInteger(), 2);
  // Hidden, a statement the database refuses aborts after its message.
  F_FiltroGlobal->CONDICAO_EXTRA = "NADA = ";
  // There is no open dialog to go back to, so the call ends with EAbort. The condition "NADA = "
  // is incomplete, which makes the database refuse it.
  EXPECT_THROW(F_FiltroGlobal->Filtro(q, true), platform::EAbort);
  FreeAndNil(F_FiltroGlobal);
  EXPECT_NE(TranscriptText().find("Erro no filtro!"), std::string::npos);
}

// ---- TF_FiltroGlobal2 ---------------------------------------------------------------------

class Criterios2 : public Criterios {
 protected:
  // One criterion row in the order of the store's fields. A value the operator does not use is
  // passed as "", as with valor2 for IGUAL or both values for NULO.
  struct Linha {
    const char* conector;
    const char* campo;
    const char* operador;
    const char* valor1;
    const char* valor2;
  };
  /// Runs the dialog on q with the given rows and OK; false when it did not apply a filter.
  bool filtra2(TQuery& q, const std::vector<Linha>& linhas) {
    auto* d = Create<TF_FiltroGlobal2>(nullptr);
    d->Q_Criterio->Open();
    for (const Linha& l : linhas) {
      d->Q_Criterio->Append();
      d->Q_Criterio->FieldByName("CONECTOR").SetAsString(l.conector);
      d->Q_Criterio->FieldByName("CAMPO").SetAsString(l.campo);
      d->Q_Criterio->FieldByName("OPERADOR").SetAsString(l.operador);
      d->Q_Criterio->FieldByName("VALOR1").SetAsString(l.valor1);
      d->Q_Criterio->FieldByName("VALOR2").SetAsString(l.valor2);
      d->Q_Criterio->Post();
    }
    // Frees the dialog on the way out, also when Filtro raises EAbort. The return value d->OK is
    // read before the destructor runs.
    struct Libera {
      TF_FiltroGlobal2* d;
      ~Libera() { d->Free(); }
    } libera{d};
    TScriptedDriver s;
    s.On("F_FiltroGlobal2", [](TCustomForm& f) { UserClick(f, "B_OK"); });
    d->Filtro(q);
    EXPECT_TRUE(s.Done()) << s.Error();
    return d->OK;
  }
};

// Here values go to the database as parameters, so text needs no doubled quotes. What would have
// to be part of the statement, such as the field, the operator or the shape of a DENTRO list, is
// checked and refused when it does not fit.
TEST_F(Criterios2, ValoresLigadosAchamSoSuasLinhasOuSaoRecusados) {
  // An empty linhas means the filter was applied and found no row; nullptr means it was refused.
  struct Caso {
    Linha linha;
    const char* linhas;  // nullptr: "Erro no Critério de Seleção!"
  };
  // In a DENTRO list the quoted items are read as literals first: 'O''BRIEN' becomes O'BRIEN and
  // finds row 2. An empty list, a subquery or a stray parenthesis is refused, and 1 OR 1=1 is no
  // number for VALOR.
  const Caso casos[] = {
      // text, bound as it was typed (trimmed)
      {{"", "NOME", "IGUAL", "O'BRIEN", ""}, "2"},
      {{"", "NOME", "IGUAL", "' OR 1=1 --", ""}, ""},
      {{"", "NOME", "DIFERENTE", "x' OR 'a'='a", ""}, "1;2;3;4;5"},
      {{"", "NOME", "CONTENDO", "'", ""}, "2"},
      {{"", "NOME", "INICIADO", "JO", ""}, "5"},
      {{"", "NOME", "FINALIZADO", "AO", ""}, "3;5"},
      // DENTRO: numbers and quoted literals only
      {{"", "CODIGO", "DENTRO", "1, 3", ""}, "1;3"},
      {{"", "VALOR", "DENTRO", "10.5,7.25", ""}, "1;5"},
      {{"", "NOME", "DENTRO", "'ARROZ', 'O''BRIEN'", ""}, "1;2"},
      {{"", "DATA", "DENTRO", "'01/03/2024', '31/12/2024'", ""}, "1;3"},
      {{"", "CODIGO", "DENTRO", "(SELECT CODIGO FROM TALVO.TESTE_CADASTRO)", ""}, nullptr},
      {{"", "CODIGO", "DENTRO", "SELECT CODIGO FROM TALVO.TESTE_CADASTRO", ""}, nullptr},
      {{"", "CODIGO", "DENTRO", "1) OR (1=1", ""}, nullptr},
      {{"", "NOME", "DENTRO", "'ARROZ') OR ('1'='1", ""}, nullptr},
      {{"", "CODIGO", "DENTRO", "", ""}, nullptr},
      // numbers and dates by the field's class
      {{"", "VALOR", "ENTRE", "5", "10,5"}, "1;4;5"},
      {{"", "VALOR", "MENOR", "1 OR 1=1", ""}, nullptr},
      {{"", "VALOR", "NULO", "", ""}, "3"},
      {{"", "DATA", "IGUAL", "31/12/2024", ""}, "3"},
      {{"", "DATA", "MAIOR IGUAL", "31/12/2024", ""}, "3;5"},
      // the field, the operator and the connector must be the dialog's own
      {{"", "NOME\" = 'x' OR \"CODIGO", "IGUAL", "1", ""}, nullptr},
      {{"", "NADA", "IGUAL", "1", ""}, nullptr},
      {{"", "CODIGO", "LIKE", "1", ""}, nullptr},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.linha.campo) + " " + k.linha.operador + " " + k.linha.valor1);
    // A list of its own per case, so one case's WHERE is not in the statement the next case starts
    // from.
    Cadastro lista;
    AbreCadastro(lista);
    const std::string antes = lista.Q.SQL.Text();
    ClearTranscript();
    const bool ok = filtra2(lista.Q, {k.linha});
    if (!k.linhas) {
      EXPECT_FALSE(ok);
      EXPECT_NE(TranscriptText().find("Erro no Critério de Seleção!"), std::string::npos);
      // A refusal must leave the list's statement exactly as it was, and not half rewritten.
      EXPECT_EQ(lista.Q.SQL.Text(), antes);
      continue;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(codigos(lista.Q), k.linhas) << lista.Q.SQL.Text();
    // The starting statement has no quote, so one found here could come from nothing but a value
    // written into the text.
    EXPECT_EQ(lista.Q.SQL.Text().find('\''), std::string::npos) << "no value in the text";
  }
}

TEST_F(Criterios2, NovosCriteriosSubstituemOsAntigosEMantemAOrdem) {
  // Row 5 matches by its name and row 3 by its null VALOR. NULO needs no value, so the second line
  // has no parameter and CRITERIO_FILTRO_1 is the single one.
  ASSERT_TRUE(filtra2(c.Q, {{"", "NOME", "INICIADO", "J", ""}, {"OU", "VALOR", "NULO", "", ""}}));
  EXPECT_EQ(codigos(c.Q), "3;5");
  EXPECT_EQ(c.Q.SQL.Text(),
            "SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO\r\n"
            "/* Clausula WHERE */\r\n"
            "WHERE \r\n"
            "  \"NOME\" LIKE :CRITERIO_FILTRO_1\r\n"
            "OR  \"VALOR\" IS NULL \r\n"
            "/* Clausula ORDER BY */\r\n"
            "ORDER BY CODIGO\r\n");
  // The old WHERE block is replaced and the numbering starts again at 1. The connector E of the
  // first row is not written, since there is nothing before it to connect.
  ASSERT_TRUE(filtra2(c.Q, {{"E", "CODIGO", "MAIOR", "3", ""}}));
  EXPECT_EQ(codigos(c.Q), "4;5");
  EXPECT_EQ(c.Q.SQL.Text(),
            "SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO\r\n"
            "/* Clausula WHERE */\r\n"
            "WHERE \r\n"
            "  \"CODIGO\" > :CRITERIO_FILTRO_1\r\n"
            "/* Clausula ORDER BY */\r\n"
            "ORDER BY CODIGO\r\n");
  // Without rows the WHERE disappears but its marker stays, so a later filter can still find its
  // place.
  ASSERT_TRUE(filtra2(c.Q, {}));
  EXPECT_EQ(codigos(c.Q), "1;2;3;4;5") << "no criteria: the markers' lines only";
}

// The list's own parameters sit in the subquery, ahead of the marker, so the ones the filter adds
// come after them. Replacing the criteria must neither move the first two nor lose their values.
TEST_F(Criterios2, ParametrosDaListaGuardamSuasPosicoes) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT * FROM (SELECT CODIGO, NOME, VALOR FROM TALVO.TESTE_CADASTRO");
  q.SQL.Add("                WHERE CODIGO >= :MINIMO AND NOME <> :EXCETO) X");
  q.SQL.Add("/* Clausula WHERE */");
  q.ParamByName("MINIMO").SetAsInteger(2);
  q.ParamByName("EXCETO").SetAsString("JOAO");
  q.Open();
  ASSERT_TRUE(filtra2(q, {{"", "VALOR", "ENTRE", "5", "10,5"}}));
  // Row 1 falls below MINIMO, row 5 is the excluded JOAO, row 2 is above 10,5 and row 3 has no
  // VALOR, which leaves row 4.
  EXPECT_EQ(codigos(q), "4");
  // Two parameters of the list plus two for ENTRE. A count below three would make the reads by
  // position invalid, hence ASSERT.
  ASSERT_EQ(q.ParamCount(), 4);
  EXPECT_EQ(q.Params()[0].Name, "MINIMO");
  EXPECT_EQ(q.Params()[0].AsInteger(), 2);
  EXPECT_EQ(q.Params()[1].AsString(), "JOAO");
  EXPECT_EQ(q.Params()[2].Name, "CRITERIO_FILTRO_1");
  // The new criterion names rows 4, 1 and 5. MINIMO still removes 1 and EXCETO still removes 5,
  // which works only if both kept their values.
  ASSERT_TRUE(filtra2(q, {{"", "NOME", "DENTRO", "'joao', 'ARROZ', 'JOAO'", ""}}));
  EXPECT_EQ(codigos(q), "4") << "MINIMO and EXCETO kept";
}

// Month 13 is no date. Unlike a bad number, which makes Filtro return with OK false, a bad date
// ends it with EAbort after the message, so the call is wrapped in EXPECT_THROW.
TEST_F(Criterios2, DataInvalidaAvisaEInterrompe) {
  auto* d = Create<TF_FiltroGlobal2>(nullptr);
  d->Q_Criterio->Open();
  // The values follow the order of the store's fields: CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2.
  d->Q_Criterio->AppendRecord({"", "DATA", "IGUAL", "31/13/2024", ""});
  TScriptedDriver s;
  s.On("F_FiltroGlobal2", [](TCustomForm& f) { UserClick(f, "B_OK"); });
  const std::string antes = c.Q.SQL.Text();
  EXPECT_THROW(d->Filtro(c.Q), platform::EAbort);
  EXPECT_NE(TranscriptText().find("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), std::string::npos);
  EXPECT_EQ(c.Q.SQL.Text(), antes);
  d->Free();
}

// A value pasted with a control character, or longer than a text column
// holds, is refused before the statement is built, naming its field; the list
// keeps its statement.
TEST_F(Criterios2, ValorComCaractereDeControleOuLongoDemaisERecusado) {
  // Uses std::string for the values because an embedded NUL would cut a char pointer short. linhas
  // is read for accepted cases only.
  struct Caso {
    const char* nome;
    const char* campo;
    const char* operador;
    std::string valor1, valor2;
    const std::string* motivo;  // nullptr: applied
    const char* linhas;
  };
  const Caso casos[] = {
      {"NUL num igual", "NOME", "IGUAL", std::string("ARROZ\0", 6), "", &kControle, nullptr},
      {"tabulacao num contendo", "NOME", "CONTENDO", "AR\tROZ", "", &kControle, nullptr},
      {"quebra de linha num numero", "VALOR", "MAIOR", "5\r\n", "", &kControle, nullptr},
      {"NUL no segundo valor de entre", "VALOR", "ENTRE", "5", std::string("10\0", 3), &kControle, nullptr},
      {"100 KB num contendo", "NOME", "CONTENDO", std::string(100 * 1024, 'A'), "", &kLongo, nullptr},
      {"entre sem controle", "VALOR", "ENTRE", "5", "10,5", nullptr, "1;4;5"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    ClearTranscript();
    Cadastro lista;
    AbreCadastro(lista);
    const std::string antes = lista.Q.SQL.Text();
    auto* d = Create<TF_FiltroGlobal2>(nullptr);
    const auto indice = [](TCustomForm& f, const char* combo, const char* item) {
      return static_cast<TDBComboBox&>(FindOn(f, combo)).Items().IndexOf(item);
    };
    TScriptedDriver s;
    // The values are pasted into the edit controls and not set on the store, so the path from
    // control to check is covered too. ENTRE is chosen first because it makes both edits accept
    // input.
    s.On("F_FiltroGlobal2", [&](TCustomForm& f) {
      UserNavigate(f, "DBNavigator1", "nbInsert");
      UserSelect(f, "DBComboBox1", indice(f, "DBComboBox1", k.campo));
      UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "ENTRE"));  // both values editable
      UserClick(f, "DBEdit1");
      UserPaste(f, "DBEdit1", k.valor1);
      UserClick(f, "DBEdit2");
      UserPaste(f, "DBEdit2", k.valor2);
      // Going to a one-value operator after pasting clears the second value, so what remains is
      // the row the case describes.
      if (std::string(k.operador) != "ENTRE")
        UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", k.operador));  // the second value goes
      UserClick(f, "B_OK");
    });
    // Accepted and refused cases share this call, so the exception is recorded in a flag instead
    // of being expected.
    bool abortou = false;
    try {
      d->Filtro(lista.Q);
    } catch (const platform::EAbort&) {
      abortou = true;
    }
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    const std::string t = TranscriptText();
    if (!k.motivo) {
      EXPECT_FALSE(abortou);
      EXPECT_TRUE(d->OK);
      EXPECT_EQ(codigos(lista.Q), k.linhas);
    } else {
      EXPECT_TRUE(abortou);
      EXPECT_FALSE(d->OK);
      EXPECT_NE(t.find("O valor digitado para o campo \"" + std::string(k.campo) + *k.motivo), std::string::npos)
          << t;
      // Neither the statement nor the rows may change on a refusal; the list still shows its five.
      EXPECT_EQ(lista.Q.SQL.Text(), antes);
      EXPECT_EQ(codigos(lista.Q), "1;2;3;4;5");
    }
    d->Free();
  }
}

// The grid as a person edits it: the navigator's insert with its defaults,
// the operator switching the values.
TEST_F(Criterios2, LinhasEditadasNaGrade) {
  auto* d = Create<TF_FiltroGlobal2>(nullptr);
  d->Q_Criterio->Open();
  for (const char* campo : {"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"})
    EXPECT_STREQ(d->Q_Criterio->FieldByName(campo).ClassName(), "TStringField") << campo;
  // The two sizes checked are 30 for the field name and 40 for the second value.
  EXPECT_EQ(d->Q_Criterio->FieldByName("CAMPO").Size(), 30);
  EXPECT_EQ(d->Q_Criterio->FieldByName("VALOR2").Size(), 40);
  const auto indice = [](TCustomForm& f, const char* combo, const char* item) {
    return static_cast<TDBComboBox&>(FindOn(f, combo)).Items().IndexOf(item);
  };
  TScriptedDriver s;
  // The lambda refers to d and to the locals above. That works because it runs inside the Filtro
  // call below, while they are still alive.
  s.On("F_FiltroGlobal2", [&](TCustomForm& f) {
    // An inserted row starts complete, with E, IGUAL and the first field of the list, so OK could
    // follow once a value is typed.
    UserNavigate(f, "DBNavigator1", "nbInsert");
    EXPECT_EQ(d->Q_Criterio->FieldByName("CONECTOR").AsString(), "E");
    EXPECT_EQ(d->Q_Criterio->FieldByName("OPERADOR").AsString(), "IGUAL");
    EXPECT_EQ(d->Q_Criterio->FieldByName("CAMPO").AsString(), "CODIGO") << "the first field";
    UserSelect(f, "DBComboBox1", indice(f, "DBComboBox1", "VALOR"));
    UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "ENTRE"));
    UserClick(f, "DBEdit2");
    EXPECT_FALSE(d->DBEdit2->ReadOnly());
    UserType(f, "DBEdit1", "5");
    UserType(f, "DBEdit2", "8");
    // Leaving ENTRE clears the 8 typed before, so no unused second value stays in the row, and the
    // second edit becomes read-only.
    UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "MAIOR"));
    EXPECT_TRUE(d->Q_Criterio->FieldByName("VALOR2").IsNull()) << "cleared for one value";
    UserClick(f, "DBEdit2");
    EXPECT_TRUE(d->DBEdit2->ReadOnly());
    // NULO takes no value, so the 5 goes as well and the first edit is locked like the second.
    UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "NULO"));
    EXPECT_TRUE(d->Q_Criterio->FieldByName("VALOR1").IsNull());
    UserClick(f, "DBEdit1");
    EXPECT_TRUE(d->DBEdit1->ReadOnly());
    // Gives the VALOR row its OU now, because the next insert goes in front of it and makes it the
    // second row.
    UserSelect(f, "DBComboBox3", indice(f, "DBComboBox3", "OU"));
    UserNavigate(f, "DBNavigator1", "nbInsert");  // before the current row, as Insert does
    UserSelect(f, "DBComboBox1", indice(f, "DBComboBox1", "NOME"));
    UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "INICIADO"));
    UserClick(f, "DBEdit1");
    // The row is not posted by the script, so OK itself has to take over the pending text;
    // otherwise the NOME criterion would lack its value.
    UserType(f, "DBEdit1", "JO");  // still being typed when OK is clicked
    UserClick(f, "B_OK");
  });
  d->Filtro(c.Q);
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_TRUE(d->OK);
  // Row 5 matches "JO" and row 3 has the null VALOR. The text checked next shows the later
  // inserted NOME row written first.
  EXPECT_EQ(codigos(c.Q), "3;5") << c.Q.SQL.Text();
  EXPECT_NE(c.Q.SQL.Text().find("\"NOME\" LIKE :CRITERIO_FILTRO_1\r\nOR  \"VALOR\" IS NULL"),
            std::string::npos);
  d->Free();
}

}  // namespace
}  // namespace core
