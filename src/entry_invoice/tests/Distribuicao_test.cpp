// Distribuicao_test.cpp - the financial distribution of an entry invoice:
// the editor's "Fin&anceiro" group driven from the list through the row
// editor, the row checks over a small chart in both chart modes, the
// rights, the payable lock, the distribution tables and failed saves.
//
// The demo data (src/suite/DemoDistribuicao.cpp) gives company 1 its
// commitments (101, 102 expenses; 103 a revenue group) and company 2 the
// unified chart (3110101 one cost object, 3110102 two, 3110103 no cost
// centre, 31101 their parent); cost objects 11 and 12 are the demo user's.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <string>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

constexpr int kNota = 1003;        // company 1, situation V, total 2750.75
constexpr int kNotaPlano = 1001;   // company 1 (a branch of 2 for the unified chart), situation A, total 15230.40
// The scripted driver recognises a form by these names when it opens and runs the handler
// registered for it.
constexpr const char* kEditor = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kCusto = "F_Nota_Entrada_Detalhe_Custo_Novo";

// A test prepares rows with Linha and Exec, registers what each form should do through
// NoFinanceiro and script.On, then calls Entra, during which those handlers run. Afterwards it
// compares the stored rows through Linhas and the messages through Vezes. The handlers must be
// registered before Entra. Two tests skip the forms and drive the datasets directly.
class Distribuicao : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // The cost system applies to every demo invoice.
    Exec("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 400");
    lista = NovaLista();
    lista->Show();
    // The editor is reached through the list, the row editor through its global pointer. Tests use
    // these typed pointers to read controls, while the handlers receive the same forms as plain
    // TCustomForm.
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
    custo = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(F_Nota_Entrada_Detalhe_Custo_Novo);
    ASSERT_NE(custo, nullptr);
  }
  void TearDown() override {
    // An ASSERT can leave a test with a write failure still armed. It is switched off first so
    // that it cannot strike the clean-up or the next test.
    platform::db::FailNthWrite(0);
    lista->Free();
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }

  // Inserts straight into the table, past the editor's row checks, so tests can also start from
  // rows the editor would refuse. The caller picks the key, which decides the row's place in
  // Linhas.
  void Linha(int id, int nota, Variant empenho, Variant objeto, Variant conta, double valor, const char* origem) {
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
         "CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) VALUES (:i, :n, :e, :o, :c, :v, :g)",
         {{"i", Variant(id)}, {"n", Variant(nota)}, {"e", empenho}, {"o", objeto}, {"c", conta},
          {"v", Variant(valor)}, {"g", Variant(origem)}});
  }
  /// The invoice's rows as "commitment/object/account/value/origin", by key.
  std::string Linhas(int nota) {
    // Rows are joined by ';' and numbers carry a decimal comma, for example
    // "102/11/9102/750,75/M;101/12/9101/2000/M". A missing object or account shows as '-'. The
    // account here is its internal key (9101), not the code the user sees (41101).
    return Coluna("SELECT CODIGO_EMPENHO || '/' || NVL(TO_CHAR(CODIGO_OBJETO_CUSTO), '-') || '/' || "
                  "NVL(TO_CHAR(CODIGO_CONTA_CONTABIL), '-') || '/' || TO_CHAR(VALOR) || '/' || ORIGEM "
                  "FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(nota) +
                  " ORDER BY ID_NOTA_ENTRADA_CUSTO");
  }
  /// The editor on the invoice, its financial tab shown, `acao` done, then closed.
  void NoFinanceiro(TScriptedDriver& script, int nota, std::function<void(TCustomForm&)> acao) {
    // Moves the list's cursor, and Entra later opens the editor on that record. A closed invoice
    // is found only after ListaFechadas.
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota)));
    // acao is copied because the handler runs later, inside Entra, when this function has already
    // returned. Locals that a test's lambda captures by reference must therefore live until Entra
    // ends.
    script.On(kEditor, [this, acao](TCustomForm& f) {
      UserSelectTab(f, "TabSheetCusto");
      acao(f);
      // The action may have closed the editor itself, in which case a second click on its exit
      // button would have no form to act on.
      if (f.Visible()) UserClick(f, "B_Sair");
    });
  }
  void Entra() {
    editor->HabilitaFornecedorOuCliente(0);
    try {
      editor->AlteraRegistro(Q());
    } catch (...) {
      // The transcript is added before rethrowing, so a failure shows which dialogs came up and
      // not just the exception.
      ADD_FAILURE() << TranscriptText();
      throw;
    }
  }
  /// Company 1 a branch of company 2, whose unified chart it then uses; the chart switched on.
  void PlanoUnificado() {
    Exec("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)");
    Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1");
  }
  /// The list shows closed invoices too.
  void ListaFechadas() {
    Q().Close();
    // The parameter takes effect when the query is opened again, hence the close and open around
    // it.
    Q().ParamByName("FECHADA").SetAsString("S");
    Q().Open();
  }
  /// A click whose refusal (a message, then a silent abort) ends where the application would end it.
  static void Clica(TCustomForm& f, const char* nome) {
    // Only EAbort, the silent exception, is absorbed. Any other error leaves the handler and fails
    // the test. Where the abort itself is the point, tests call UserFocus under EXPECT_THROW
    // instead.
    try {
      UserClick(f, nome);
    } catch (const platform::EAbort&) {
    }
  }
  /// Every message of the session so far, one a line.
  static std::string Mensagens() {
    std::string r;
    for (const TranscriptEntry& e : Transcript())
      if (e.kind == DialogKind::MessageDlg || e.kind == DialogKind::MessageBox) r += e.text + "\n";
    return r;
  }
  static int Vezes(const std::string& texto) {
    int n = 0;
    // Counts entries, not occurrences: a text found twice in one message adds 1. Everything since
    // the last ClearTranscript is included, so tests that loop clear it in each round.
    for (const TranscriptEntry& e : Transcript()) n += e.text.find(texto) != std::string::npos;
    return n;
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
  TF_Nota_Entrada_Detalhe_Custo_Novo* custo = nullptr;
};

// ---- adding ---------------------------------------------------------------------------------------

// A new row proposes the whole remainder; the account follows the commitment and
// the cost object; once the remainder is exactly 0 the payables are free.
TEST_F(Distribuicao, NewRowProposesTheRemainderAndFreesThePayablesAtZero) {
  // 2750.75 - 750.75 leaves 2000.00, the amount shown as the remainder and proposed as the value
  // of the new row.
  Linha(1, kNota, Variant(102), Variant(11), Variant(9102), 750.75, "M");
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) {
    EXPECT_TRUE(editor->GrCusto->Visible());
    EXPECT_EQ(editor->DBText12->Text(), "2.000,00");
    EXPECT_FALSE(editor->b_add_vencimento->Enabled()) << "no payable before the invoice is distributed";
    EXPECT_FALSE(editor->Adiciona2->Enabled);
    // The click returns only when the row editor has closed, so the lines after it see the
    // remainder as left by the row saved in the kCusto handler below.
    Clica(f, "b_AdicionaCusto");
    EXPECT_EQ(editor->DBText12->Text(), "0,00");
    EXPECT_TRUE(editor->b_add_vencimento->Enabled());
    EXPECT_TRUE(editor->b_modifica_vencimento->Enabled());
  });
  script.On(kCusto, [&](TCustomForm& f) {
    EXPECT_EQ(editor->Q_DistribuicaoCusto->State(), TDataSetState::dsInsert);
    EXPECT_EQ(editor->Q_DistribuicaoCusto->FieldByName("VALOR").AsFloat(), 2000.0);
    EXPECT_EQ(editor->Q_DistribuicaoCusto->FieldByName("ORIGEM").AsString(), "M");
    EXPECT_EQ(custo->Label2->Caption(), "Empenho");
    EXPECT_TRUE(custo->Panel1->Visible());
    UserType(f, "DBEdit2", "101");
    UserType(f, "DBEdit1", "12");
    // Moving the focus runs the exit handlers of the edits just typed in. They fill the
    // description and the account, which typing alone would leave empty.
    UserFocus(f, "DBEdit4");
    EXPECT_EQ(editor->Q_DistribuicaoCusto->FieldByName("DESCRICAO_EMPENHO").AsString(), "MANUTENÇÃO DE MÁQUINAS");
    EXPECT_EQ(editor->Q_DistribuicaoCusto->FieldByName("CONTA").AsInteger(), 41101) << "from the commitment's table";
    UserClick(f, "B_Grava");
  });
  Entra();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Linhas(kNota), "102/11/9102/750,75/M;101/12/9101/2000/M");
}

// Refusals before the row editor opens, and the invoice of total 0 that has nothing yet.
TEST_F(Distribuicao, AddingRefusedOrAccepted) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    const char* mensagem;  ///< "" when the row editor opens
  };
  // The first two cases both have a remainder of 0. With 2750.75 of 2750.75 distributed, a new row
  // is refused; with a total of 0 and no rows, the row editor opens and proposes 0. So the
  // remainder alone does not decide.
  const Caso casos[] = {
      {"fully distributed", [&] { Linha(1, kNota, Variant(101), Variant(11), Variant(9101), 2750.75, "M"); },
       "Não há mais Saldo a ser Distribuído!!!"},
      {"nothing distributed at total 0",
       [&] { Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"); }, ""},
      {"the cost system starts after the entry",
       [&] { Exec("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) + 1"); },
       "Data de Entrada menor que a Data do Sistema de Custo!!!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cases change the same rows, date and total, so all three are put back before prepara
    // runs.
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO");
    Exec("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 400");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 2750.75 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    c.prepara();
    // The list still holds the old total; opening it again brings in the value that prepara wrote.
    Q().Close();
    Q().Open();
    ClearTranscript();
    bool abriu = false;
    TScriptedDriver script;
    NoFinanceiro(script, kNota, [&](TCustomForm& f) {
      // the grid's hidden group and its button do not stop the action in the test: call it as the button does
      editor->GrCusto->SetVisible(true);
      Clica(f, "b_AdicionaCusto");
    });
    if (!*c.mensagem) script.On(kCusto, [&](TCustomForm& f) {
      abriu = true;
      EXPECT_EQ(editor->Q_DistribuicaoCusto->FieldByName("VALOR").AsFloat(), 0.0);
      UserClick(f, "B_Sair");
    });
    // Leaving the new row unsaved may bring up the question about changed data. Only Error() is
    // checked in this test, not Done(), so the reply permits that question without demanding it.
    if (!*c.mensagem) script.Reply(mrNo, "Dados alterados");
    Entra();
    EXPECT_EQ(script.Error(), "");
    EXPECT_EQ(abriu, !*c.mensagem);
    if (*c.mensagem) {
      EXPECT_EQ(Vezes(c.mensagem), 1) << Mensagens();
    }
  }
}

// ---- rows the tab does not change --------------------------------------------------------------------

TEST_F(Distribuicao, RowsOfTheItemsAreNotChangedHere) {
  Linha(1, kNota, Variant(101), Variant(11), Variant(9101), 100, "A");
  Linha(2, kNota, Variant(102), Variant(11), Variant(9102), 100, "M");
  // This item row has the same cost object and commitment (11 and 102) as row 2. Row 2 has origin
  // M and can be deleted from the tab, yet changing it is refused because its distribution belongs
  // to an item.
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
       "CODIGO_ALMOXARIFADO, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (1003, 1, 1, 11, 102, 100)");
  ClearTranscript();
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) {
    TQuery& d = *editor->Q_DistribuicaoCusto;
    // The state of the buttons follows the current row: the delete button is off on row 1 (origin
    // A) and on again after Next().
    d.First();
    EXPECT_FALSE(editor->b_ExcluiCusto->Enabled()) << "origin A";
    EXPECT_FALSE(editor->MenuItem5->Enabled);
    Clica(f, "b_ModificaCusto");
    d.Next();
    EXPECT_TRUE(editor->b_ExcluiCusto->Enabled());
    Clica(f, "MenuItem4");
  });
  Entra();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(Vezes("Caso deseje alterá-lo, verifique as configurações de Conta Contábil"), 1) << Mensagens();
  EXPECT_EQ(Vezes("Por favor, altere a distribuição pelo item !"), 1) << Mensagens();
}

// ---- rights -------------------------------------------------------------------------------------------

TEST_F(Distribuicao, RightsToChangeAndDelete) {
  struct Caso {
    const char* nome;
    int permite, altera, aprovacao;
    const char* titulos;  ///< situation and origin of each title, in grid order
    bool recusado;
    const char* mensagem;
  };
  // In the first case ALTERAR_DISTRIBUICAO is 1 and still both actions are refused:
  // PERMITE_EXCLUIR_DISTRIB_FIN at 0 stops a change as well as a deletion. The later cases grant
  // it, so their result depends on the titles, on whether approval is in use and on the right to
  // change approved distributions.
  const Caso casos[] = {
      {"without the right to delete", 0, 1, 0, "", true, "Usuário não possui permissão para %s a Distribuição Financeira !"},
      {"approved title above the cursor", 1, 0, 1, "AM NM", true,
       "Usuário não possui permissão para %s a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
      {"visaed title", 1, 0, 1, "NM VM", true, "Títulos Aprovados ou Vistados"},
      {"titles of origin P never refuse", 1, 0, 1, "AP VP", false, ""},
      {"approval not in use", 1, 0, 0, "AM", false, ""},
      {"may change approved distributions", 1, 1, 1, "AM", false, ""},
  };
  for (const Caso& c : casos) {
    for (const char* acao : {"alterar", "excluir"}) {
      SCOPED_TRACE(std::string(c.nome) + ", " + acao);
      Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO");
      Exec("DELETE FROM TALVO_FIN.PAGAMENTO_TITULO");
      Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR");
      Linha(1, kNota, Variant(101), Variant(11), Variant(9101), 100, "M");
      int n = 0;
      // Each title takes two characters, situation then origin, with a space between titles. "AM
      // NM" gives A/M, steps 3 to N/M, then steps 2 onto the terminator and stops. An empty list
      // never enters the loop, so t[2] is not read past its end.
      for (const char* t = c.titulos; *t; t += (t[2] ? 3 : 2)) {
        ++n;
        Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, "
             "VALOR, SITUACAO_APROVACAO, ORIGEM) VALUES (:s, 1003, :s, 10, :a, :o)",
             {{"s", Variant(n)}, {"a", Variant(std::string(1, t[0]))}, {"o", Variant(std::string(1, t[1]))}});
      }
      // No WHERE clause: every employee gets the same rights, whichever one the session runs as.
      Exec("UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = :p, ALTERAR_DISTRIBUICAO = :a",
           {{"p", Variant(c.permite)}, {"a", Variant(c.altera)}});
      Exec("UPDATE TALVO.CONFIG_TALVO SET APROVACAO_PAGAMENTO = :a", {{"a", Variant(c.aprovacao)}});
      ClearTranscript();
      const bool altera = std::string(acao) == "alterar";
      bool abriu = false;
      TScriptedDriver script;
      NoFinanceiro(script, kNota, [&](TCustomForm& f) {
        // With "AM NM" the cursor rests on N, which alone would allow the change. The refusal
        // proves that the titles above it are examined too.
        editor->Q_Titulo_Pagar->Last();  // the cursor on the last title
        Clica(f, altera ? "b_ModificaCusto" : "b_ExcluiCusto");
      });
      // An allowed change opens the row editor and an allowed deletion asks for confirmation,
      // answered No so that nothing is removed. For a refused action neither is registered, since
      // the message is all that may appear.
      if (!c.recusado) {
        if (altera)
          script.On(kCusto, [&](TCustomForm& f) {
            abriu = true;
            UserClick(f, "B_Sair");
          });
        else
          script.Reply(mrNo, "Deseja excluir registro?");
      }
      Entra();
      EXPECT_EQ(script.Error(), "");
      EXPECT_TRUE(script.Done()) << script.Pending();
      EXPECT_EQ(abriu, altera && !c.recusado);
      if (c.recusado) {
        std::string texto = c.mensagem;
        // The message names the action attempted, so the verb replaces %s. The expected text of
        // the "visaed title" case has no %s and is searched for as it stands.
        if (auto p = texto.find("%s"); p != std::string::npos) texto.replace(p, 2, acao);
        EXPECT_EQ(Vezes(texto), 1) << Mensagens();
      }
    }
  }
}

// A user who may not delete (the editor's NO_Delete) gets neither the button nor the menu item.
TEST_F(Distribuicao, NoDeleteRestrictionLocksTheDeleteButton) {
  Linha(1, kNota, Variant(101), Variant(11), Variant(9101), 100, "M");
  // The third argument is the restriction on deleting. It is set before Entra, so the editor opens
  // with it in force.
  Restringe(false, false, true);
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) {
    EXPECT_FALSE(editor->b_ExcluiCusto->Enabled());
    EXPECT_FALSE(editor->MenuItem5->Enabled);
    // The shortcut is tried as well as the disabled button. No reply is scripted, so a
    // confirmation question would show up as a script error.
    UserKey(f, "Ctrl+Del");
    editor->b_ExcluiCustoClick(nullptr);  // even called directly, nothing is asked
  });
  Entra();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(Linhas(kNota), "101/11/9101/100/M");
}

// ---- the row editor ---------------------------------------------------------------------------------------

// The unified chart: an account of one cost object fills and locks it; a row
// opened again without changing its code keeps the cost object it has.
TEST_F(Distribuicao, UnifiedChartFillsTheSingleCostObjectOnlyWhenTheCodeChanges) {
  PlanoUnificado();
  // Account 3110101 has the single cost object 11, but this row stores 12. If opening the row
  // filled the object in again, it would turn into 11 and the check for 12 would fail.
  Linha(1, kNotaPlano, Variant(3110101), Variant(12), Variant(9201), 400, "M");
  TScriptedDriver script;
  NoFinanceiro(script, kNotaPlano, [&](TCustomForm& f) {
    EXPECT_EQ(editor->view_DistribuicaoCustoDESCRICAO_EMPENHO->Caption, "Conta Contábil");
    EXPECT_FALSE(editor->view_DistribuicaoCustoCONTA->Visible);
    Clica(f, "b_ModificaCusto");
    Clica(f, "b_AdicionaCusto");
  });
  // Two handlers wait for the same form and are used in the order registered: this one for the
  // modification, the next for the new row.
  script.On(kCusto, [&](TCustomForm& f) {
    TQuery& d = *editor->Q_DistribuicaoCusto;
    EXPECT_EQ(custo->Label2->Caption(), "Conta Contábil");
    EXPECT_FALSE(custo->Panel1->Visible());
    EXPECT_EQ(d.FieldByName("CODIGO_OBJETO_CUSTO").AsInteger(), 12) << "unchanged code, object kept";
    EXPECT_TRUE(custo->DBEdit1->ReadOnly());
    EXPECT_FALSE(custo->b_ObjetoCusto->Enabled());
    UserClick(f, "B_Sair");
  });
  script.On(kCusto, [&](TCustomForm& f) {
    TQuery& d = *editor->Q_DistribuicaoCusto;
    UserType(f, "DBEdit2", "3110101");
    UserFocus(f, "DBEdit4");
    EXPECT_EQ(d.FieldByName("CODIGO_OBJETO_CUSTO").AsInteger(), 11);
    EXPECT_EQ(d.FieldByName("DESCRICAO_OBJETO_CUSTO").AsString(), "ABATE");
    EXPECT_TRUE(custo->DBEdit1->ReadOnly());
    // Going from an account with one cost object to one with two has to unlock the field,
    // otherwise the user could not replace the 11 filled in a moment ago.
    UserType(f, "DBEdit2", "3110102");
    UserFocus(f, "DBEdit4");
    EXPECT_FALSE(custo->DBEdit1->ReadOnly()) << "two cost objects: the user chooses";
    UserType(f, "DBEdit1", "12");
    UserFocus(f, "DBEdit4");
    UserClick(f, "B_Grava");
  });
  Entra();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The new row keeps the proposed remainder: 15230.40 - 400 = 14830.40.
  EXPECT_EQ(Linhas(kNotaPlano), "3110101/12/9201/400/M;3110102/12/9202/14830,4/M");
}

// A modification shows the row as it stands, running no exit; the exits run afterwards.
TEST_F(Distribuicao, TheFirstShowRunsNoExit) {
  // Commitment 103 belongs to a revenue group, so its exit check refuses it. That makes the row a
  // probe: had showing it run the exit, the message would be there already.
  Linha(1, kNota, Variant(103), Variant::Null(), Variant::Null(), 100, "M");
  ClearTranscript();
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) { Clica(f, "b_ModificaCusto"); });
  script.On(kCusto, [&](TCustomForm& f) {
    EXPECT_EQ(Mensagens(), "");
    UserFocus(f, "DBEdit2");
    // The abort keeps the focus on the commitment, so the user cannot move past a refused code.
    // The message is counted as well, because an abort shows nothing by itself.
    EXPECT_THROW(UserFocus(f, "DBEdit4"), platform::EAbort);
    EXPECT_EQ(Vezes("Este empenho pode não estar cadastrado"), 1) << Mensagens();
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(custo->DBEdit2));
    UserClick(f, "B_Sair");
  });
  Entra();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

TEST_F(Distribuicao, AClosedInvoiceShowsItsRowsReadOnly) {
  Linha(1, 1006, Variant(101), Variant(11), Variant(9101), 100, "M");
  ListaFechadas();
  TScriptedDriver script;
  NoFinanceiro(script, 1006, [&](TCustomForm& f) {
    EXPECT_FALSE(editor->b_ExcluiCusto->Enabled());
    // Modifying still opens the row editor on a closed invoice, but only for viewing: its save and
    // new buttons are off and its fields are read-only.
    Clica(f, "b_ModificaCusto");
  });
  script.On(kCusto, [&](TCustomForm& f) {
    EXPECT_FALSE(custo->B_Grava->Enabled());
    EXPECT_FALSE(custo->B_Novo->Enabled());
    EXPECT_TRUE(custo->DBEdit4->ReadOnly());
    EXPECT_TRUE(custo->DBEdit2->ReadOnly());
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  Entra();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(Linhas(1006), "101/11/9101/100/M");
}

// ---- the row checks ------------------------------------------------------------------------------------------

// Every stored row passes the editor's before-post checks: both chart modes,
// and with the unified chart the referenced-note condition (REFERENCIADA 1, 2).
TEST_F(Distribuicao, RowChecks) {
  // Company 1 is a branch of company 2 and sees its accounts. 1002 is distributed on
  // 3110101; item material 50 of group 7/70 has company 1's expense account 3110102.
  Exec("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)");
  // This row makes 3110101 an account of invoice 1002. The inserts below link invoice 1003,
  // through item 950, material 50 and group 7/70, to account key 9202, which is 3110102. The two
  // referenced-note modes thus accept different accounts.
  Linha(50, 1002, Variant(3110101), Variant(11), Variant(9201), 10, "M");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO) VALUES (50, 'SABAO', 7, 70)");
  Exec("INSERT INTO TALVO_MAT.GRUPO_CONTA_CONTABIL (CODIGO_EMPRESA, CODIGO_FAMILIA, CODIGO_GRUPO, "
       "CONTA_DESPESA_ESTOQUE) VALUES (1, 7, 70, 9202)");
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL) "
       "VALUES (950, 1003, 50)");
  struct Caso {
    const char* nome;
    int plano;         ///< PLANO_CONTAS_UNIFICADO
    int referenciada;  ///< 0, 1 (1003 references 1002) or 2 (it references 1004, not distributed)
    Variant empenho, objeto, conta;
    const char* mensagem;  ///< "" when stored
    bool edita = false;    ///< a stored row changed in its value only (its code unchanged)
  };
  // Left unassigned, it stands for "no value" in the table below and leaves the field null.
  const Variant n;
  const Caso casos[] = {
      // by commitments
      {"commitment with its cost object", 0, 0, Variant(101), Variant(11), Variant(41101), ""},
      {"cost object not of the commitment", 0, 0, Variant(102), Variant(12), n,
       "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
      {"revenue commitment", 0, 0, Variant(103), n, n, "O empenho deve pertencer a um grupo de empenho do tipo"},
      {"unknown account", 0, 0, Variant(101), Variant(11), Variant(99999), "Conta Contábil inválida !"},
      {"account with children", 0, 0, Variant(101), Variant(11), Variant(31101), "Conta Contábil não é do último nível !"},
      // the unified chart
      {"account of one cost object", 1, 0, Variant(3110101), Variant(11), n, ""},
      {"a new row's single cost object is the account's", 1, 0, Variant(3110101), Variant(12), n, ""},
      {"cost object not of the account", 1, 0, Variant(3110101), Variant(12), n,
       "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", true},
      {"account without cost centre", 1, 0, Variant(3110103), Variant(11), n,
       "Objeto de Custo não Permitido! A Conta Contábil 3110103 não requer Objeto de Custo!", true},
      {"account without cost centre, no object", 1, 0, Variant(3110103), n, n, ""},
      {"REFERENCIADA 1: account of the referenced invoice", 1, 1, Variant(3110101), Variant(11), n, ""},
      {"REFERENCIADA 1: another account", 1, 1, Variant(3110102), Variant(11), n,
       "Conta Contábil inválida, não pertencente á empresa"},
      {"REFERENCIADA 2: expense account of an item's group", 1, 2, Variant(3110102), Variant(12), n, ""},
      {"REFERENCIADA 2: another account", 1, 2, Variant(3110101), Variant(11), n,
       "Conta Contábil inválida, não pertencente á empresa"},
  };
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota)));
  // The forms are never opened here, so the test sets by hand what the checks rely on: the main
  // tables, the chart mode and the query parameters.
  editor->MainTable = &Q();
  TQuery& d = *editor->Q_DistribuicaoCusto;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS");
    if (c.referenciada)
      Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
           "NOTA_ENTRADA_RELACIONADA) VALUES (1, 1003, :r)",
           {{"r", Variant(c.referenciada == 1 ? 1002 : 1004)}});
    // REFERENCIADA is computed by this query, so it is run again after the document row changes.
    // The assertion below confirms that the case really starts in the mode it names.
    editor->Q_VerificaNotasReferenciadas->Close();
    editor->Q_VerificaNotasReferenciadas->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(kNota);
    editor->Q_VerificaNotasReferenciadas->Open();
    ASSERT_EQ(editor->Q_VerificaNotasReferenciadas->FieldByName("REFERENCIADA").AsInteger(), c.referenciada);
    // Each form keeps its own copy of the mode, and both copies must agree for the checks to
    // follow one chart.
    editor->plano_contas_unificado = custo->plano_contas_unificado = c.plano;
    custo->MainTable = &d;
    d.Close();
    d.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(kNota);
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    if (c.edita) Linha(60, kNota, c.empenho, c.objeto, n, 5, "M");
    d.Open();
    if (c.edita) {
      d.Edit();
      // Equal old and new codes mean that the account was not changed, so the object is checked as
      // it stands. That separates two cases with the same data: 3110101 with object 12 is accepted
      // as a new row, where the account's own object replaces it, and refused as an edited one.
      custo->new_conta = custo->old_conta = c.empenho.AsFloat();
    } else {
      d.Append();
      d.FieldByName("CODIGO_EMPENHO").SetValue(c.empenho);
      d.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(c.objeto);
    }
    // Under the unified chart the commitment field holds the account code itself, so both fields
    // get the same number. By commitments, the account comes from its own column in the case.
    d.FieldByName("CONTA").SetValue(c.plano ? c.empenho : c.conta);
    d.FieldByName("VALOR").SetAsFloat(1);
    ClearTranscript();
    std::string r;
    try {
      // The checks run before the post and refuse by a message and a silent abort. A different
      // exception is not caught and fails the test, so a database error cannot pass for a refusal.
      d.Post();
    } catch (const platform::EAbort&) {
      r = "recusada";
    }
    EXPECT_EQ(r, *c.mensagem ? "recusada" : "");
    if (*c.mensagem) {
      EXPECT_EQ(Vezes(c.mensagem), 1) << Mensagens();
    }
    // Drops the row, whether accepted or refused, before the next case closes and reopens the
    // dataset.
    d.CancelUpdates();
  }
}

// ---- the header's account (tab Contábil) ----------------------------------------------------------------------

TEST_F(Distribuicao, HeaderAccountOfOneCostObjectFillsAndLocksIt) {
  PlanoUnificado();
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_OBJETO_CUSTO_ENTRADA = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");  // typed: editable
  Q().Close();
  // Both the cost object option and the IMPORTADA value were written after the list had been
  // opened in SetUp, so its query is run again before the editor uses the record.
  Q().Open();
  TScriptedDriver script;
  NoFinanceiro(script, kNotaPlano, [&](TCustomForm& f) {
    UserSelectTab(f, "tbsContabil");
    UserType(f, "DBEdit23", "3110101");
    UserFocus(f, "DBEdit24");
    EXPECT_EQ(Q().FieldByName("CODIGO_OBJETO_CUSTO").AsInteger(), 11);
    EXPECT_EQ(Q().FieldByName("DESCRICAO_EMPENHO").AsString(), "ENERGIA ELÉTRICA");
    EXPECT_TRUE(editor->DBEdit24->ReadOnly());
    EXPECT_FALSE(editor->b_objeto_custo->Enabled());
    UserType(f, "DBEdit23", "3110103");
    UserFocus(f, "DBEdit24");
    // The 11 filled in for the previous account must not survive the change to an account without
    // a cost centre.
    EXPECT_TRUE(Q().FieldByName("CODIGO_OBJETO_CUSTO").IsNull()) << "no cost centre";
    // The account is switched off while the editor is already open, so the exit has to look up its
    // current state and not rely on data read earlier.
    Exec("UPDATE TALVO_GER.EMPENHO SET ATIVO = 0 WHERE CODIGO_EMPENHO = 3110102");
    UserType(f, "DBEdit23", "3110102");
    EXPECT_THROW(UserFocus(f, "DBEdit24"), platform::EAbort);
    EXPECT_EQ(Vezes("Conta Contábil Desativada!!"), 1) << Mensagens();
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit23));
  });
  script.Reply(mrOk, "Conta Contábil Desativada!!");
  script.Reply(mrNo, "Dados alterados");
  Entra();
  EXPECT_EQ(script.Error(), "");
}

// ---- lookups -------------------------------------------------------------------------------------------

class DistribuicaoPesquisa : public Distribuicao {
 protected:
  void SetUp() override {
    Distribuicao::SetUp();
    // The buttons reach the lookup forms through these globals. They are created after the base
    // SetUp and freed before the base TearDown, and FreeAndNil leaves no stale pointer for the
    // next test.
    Application->CreateForm(core::F_PesquisaGlobal);
    Application->CreateForm(core::F_PesquisaGlobal2);
    Application->CreateForm(core::F_PesquisaGlobal5);
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal);
    FreeAndNil(core::F_PesquisaGlobal2);
    FreeAndNil(core::F_PesquisaGlobal5);
    Distribuicao::TearDown();
  }
  /// The lookup lists `linhas` rows; the first is chosen.
  void Escolhe(TScriptedDriver& script, const char* dialogo, platform::db::TQuery* (*consulta)(), int linhas) {
    script.On(dialogo, [=](TCustomForm& f) {
      EXPECT_EQ(consulta()->RecordCount(), linhas) << dialogo;
      UserSelect(f, "DBGrid1", 1);
      UserClick(f, "B_OK");
    });
  }
  // Static, so that their addresses fit the plain function pointer that Escolhe takes; a member
  // function would not.
  static platform::db::TQuery* q1() { return core::F_PesquisaGlobal->Query.get(); }
  static platform::db::TQuery* q2() { return core::F_PesquisaGlobal2->Query.get(); }
  static platform::db::TQuery* q5() { return core::F_PesquisaGlobal5->Query.get(); }
};

// By commitments: the user's expense commitments of the company (not 103, a revenue), the
// commitment's cost objects, the company's leaf accounts, the distribution tables.
TEST_F(DistribuicaoPesquisa, ByCommitments) {
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) {
    editor->pnDistribuicaoFinanceiraTopo->SetVisible(true);
    UserClick(f, "SpeedButton2");
    EXPECT_EQ(editor->Edit2->Text(), "1");
    EXPECT_EQ(editor->Label39->Caption(), "ABATE E DESOSSA");
    Clica(f, "b_AdicionaCusto");
  });
  Escolhe(script, "F_PesquisaGlobal5", &q5, 1);
  // The three lookups open from inside this handler, one for each button, while the row editor is
  // still open. Their Escolhe registrations below follow the order of the clicks: commitments (2),
  // cost objects (2), accounts (4).
  script.On(kCusto, [&](TCustomForm& f) {
    TQuery& d = *editor->Q_DistribuicaoCusto;
    UserClick(f, "b_empenho");
    EXPECT_FALSE(d.FieldByName("CODIGO_EMPENHO").IsNull());
    EXPECT_FALSE(d.FieldByName("DESCRICAO_EMPENHO").IsNull()) << "the exit ran";
    UserClick(f, "b_ObjetoCusto");
    EXPECT_FALSE(d.FieldByName("DESCRICAO_OBJETO_CUSTO").IsNull());
    UserClick(f, "b_ContaContabil");
    EXPECT_FALSE(d.FieldByName("DESCRICAO_CONTA_CONTABIL").IsNull());
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "F_PesquisaGlobal2", &q2, 2);
  Escolhe(script, "F_PesquisaGlobal2", &q2, 2);
  Escolhe(script, "F_PesquisaGlobal2", &q2, 4);  // 9101, 9102 and the item data's 9171, 9172
  script.Reply(mrNo, "Dados alterados");
  Entra();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// The unified chart: accounts of the company or of its head company without children,
// for the row and for the header.
TEST_F(DistribuicaoPesquisa, UnifiedChart) {
  PlanoUnificado();
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_OBJETO_CUSTO_ENTRADA = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Q().Close();
  Q().Open();
  TScriptedDriver script;
  NoFinanceiro(script, kNotaPlano, [&](TCustomForm& f) {
    UserSelectTab(f, "tbsContabil");
    UserClick(f, "b_empenho");
    const int conta = Q().FieldByName("CODIGO_EMPENHO").AsInteger();
    // The test does not fix the order of the lookup's rows, so any of the three leaf accounts may
    // come first, and the next check adapts to the one chosen. 3110101 has its object filled in
    // and 3110103 takes none, so the button is off for both.
    EXPECT_TRUE(conta == 3110101 || conta == 3110102 || conta == 3110103) << conta;
    // the cost object is chosen only for the account of two
    EXPECT_EQ(editor->b_objeto_custo->Enabled(), conta == 3110102);
    Clica(f, "b_AdicionaCusto");
  });
  // The header's lookup uses F_PesquisaGlobal and the row's F_PesquisaGlobal2, yet both must offer
  // the same three accounts.
  Escolhe(script, "F_PesquisaGlobal", &q1, 3);  // 3110101, 3110102, 3110103; not 31101
  script.On(kCusto, [&](TCustomForm& f) {
    UserClick(f, "b_empenho");
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "F_PesquisaGlobal2", &q2, 3);
  script.Reply(mrNo, "Dados alterados");
  Entra();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- distribution tables ------------------------------------------------------------------------------------

TEST_F(Distribuicao, TableGenerationYesAndNo) {
  // No comes first on purpose: the rows are compared once, after both rounds, so anything written
  // after the No would appear as extra rows beside those of the Yes.
  for (int resposta : {mrNo, mrYes}) {
    SCOPED_TRACE(resposta == mrYes ? "Yes" : "No");
    ClearTranscript();
    TScriptedDriver script;
    NoFinanceiro(script, kNota, [&](TCustomForm& f) {
      editor->pnDistribuicaoFinanceiraTopo->SetVisible(true);  // as for a category without the items tab
      UserType(f, "Edit2", "1");
      // Tab leaves the field, and its exit looks up the table's description, which the
      // confirmation question then quotes.
      UserKey(f, "Tab");
      EXPECT_EQ(editor->Label39->Caption(), "ABATE E DESOSSA");
      Clica(f, "SpeedButton3");
    });
    script.Reply(resposta, "Deseja incluir a Distribuição Financeira com base na Tabela ABATE E DESOSSA?");
    Entra();
    EXPECT_EQ(script.Error(), "");
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // 60% and 40% of 2750.75: 1650.45 and 1100.30, the cent of rounding on the largest share
  EXPECT_EQ(Linhas(kNota), "101/11/9101/1650,45/M;101/12/9101/1100,3/M");
}

TEST_F(Distribuicao, TablePackageSplitsInCentsWithTheDifferenceOnTheLargest) {
  Exec("INSERT INTO TALVO_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (2, 'TERÇOS')");
  for (int i : {1, 2, 3})
    Exec("INSERT INTO TALVO_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
         "PERCENTUAL) VALUES (:i, 2, 101, :p)",
         {{"i", Variant(10 + i)}, {"p", Variant(i == 2 ? 33.34 : 33.33)}});
  // Shares of 0.10 at 33.33, 33.34 and 33.33 per cent each round to 0.03, making 0.09. The missing
  // cent goes to the largest percentage, the second row, giving 0.03, 0.04 and 0.03.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0.1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("BEGIN talvo_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(2, 1003); END;");
  EXPECT_EQ(Linhas(kNota), "101/-/-/0,03/M;101/-/-/0,04/M;101/-/-/0,03/M");
  // An unknown table raises an error instead of quietly distributing nothing.
  EXPECT_THROW(Exec("BEGIN talvo_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(99, 1003); END;"),
               platform::Exception);
}

// ---- failed saves --------------------------------------------------------------------------------------------

// Each write of a row save, a delete and a table generation failing in turn:
// the database as before, the row still in the editor's cache; then it passes.
TEST_F(Distribuicao, EveryWriteFailingLeavesTheDatabaseAsBefore) {
  // As in the row checks, the forms stay closed, so the position and main tables are set by hand.
  // This lets one operation be repeated exactly, with a different write failing each time.
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota)));
  editor->MainTable = &Q();
  TQuery& d = *editor->Q_DistribuicaoCusto;
  custo->MainTable = &d;
  auto abre = [&] {
    d.Close();
    d.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(kNota);
    d.Open();
  };
  struct Caso {
    const char* nome;
    // prepara runs once for a case and faz once for each attempt, so faz must be able to start
    // again from what a failed attempt left behind.
    std::function<void()> prepara, faz;
    const char* depois;
  };
  const Caso casos[] = {
      {"row save",
       [&] {
         d.Append();  // the new row's key drawn from the sequence
         d.FieldByName("CODIGO_EMPENHO").SetAsInteger(101);
         d.FieldByName("CODIGO_OBJETO_CUSTO").SetAsInteger(11);
         d.FieldByName("CONTA").SetAsInteger(41101);
       },
       [&] { custo->Grava(); }, "102/11/9102/750,75/M;101/11/9101/2000/M"},
      {"delete", [&] { d.First(); },
       [&] {
         // A failed attempt may leave the cursor elsewhere, so it is put back on the row to
         // delete. The confirmation comes up each time, which is why every attempt has its own
         // script.
         d.First();
         TScriptedDriver script;
         script.Reply(mrYes, "Deseja excluir registro?");
         custo->ExcluiRegistro(d);
       },
       "101/11/9101/2000/M"},
      {"table",
       [&] {
         editor->Edit2->SetText("1");
         // Setting the text moves no focus, so the exit that finds the table is called directly.
         editor->Edit2Exit(nullptr);
       },
       [&] {
         TScriptedDriver script;
         script.Reply(mrYes, "Deseja incluir");
         editor->SpeedButton3Click(nullptr);
       },
       "101/11/9101/2000/M;101/11/9101/1650,45/M;101/12/9101/1100,3/M"},
  };
  Linha(1, kNota, Variant(102), Variant(11), Variant(9102), 750.75, "M");
  abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    // Taken after prepara, whose changes are part of the starting point, and compared after each
    // failed attempt.
    const std::string antes = session->Snapshot();
    int falhas = 0;
    // Attempt n fails at its nth write. An operation with k writes fails k times, and attempt k +
    // 1 meets no failure, completes and ends the loop. The final rows are those of that attempt,
    // so no count of writes needs to be known here.
    for (int n = 1;; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      platform::db::FailNthWrite(n);
      bool falhou = false;
      try {
        c.faz();
      } catch (const platform::db::EDatabaseError& e) {
        falhou = true;
        // Makes sure that the error is the injected one; another database error would otherwise
        // count as a tested write.
        EXPECT_NE(std::string(e.what()).find("Simulated write failure"), std::string::npos) << e.what();
      }
      // Switched off before the checks, so that the injection covers only the operation under
      // test.
      platform::db::FailNthWrite(0);
      if (!falhou) break;
      ++falhas;
      // Stops the test if the operation never succeeds, since the loop has no other limit.
      ASSERT_LE(falhas, 10);
      EXPECT_FALSE(session->InTransaction());
      EXPECT_TRUE(session->Snapshot() == antes) << "the database as before the attempt";
    }
    // An operation that wrote nothing would pass at the first attempt and prove nothing about
    // failures.
    EXPECT_GE(falhas, 1);
    EXPECT_EQ(Linhas(kNota), c.depois);
    // The table case then starts from a dataset read afresh after the deletion.
    if (std::string(c.nome) == "delete") abre();
  }
}

// A header that cannot be stored before a modification keeps the user's
// values in edit state; the failure is reported once and no row editor opens.
TEST_F(Distribuicao, AFailedHeaderSaveBeforeAModificationKeepsTheTypedHeader) {
  Linha(1, kNota, Variant(101), Variant(11), Variant(9101), 100, "M");
  ClearTranscript();
  TScriptedDriver script;
  NoFinanceiro(script, kNota, [&](TCustomForm& f) {
    Q().FieldByName("OBSERVACOES").SetAsString("digitada");
    // The changed header is saved before the row editor opens, so its write is the first and the
    // one that fails. The injection ends right after the click, before the closing of the editor.
    platform::db::FailNthWrite(1);
    Clica(f, "b_ModificaCusto");
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Q().FieldByName("OBSERVACOES").AsString(), "digitada");
  });
  script.Reply(mrOk, "Simulated write failure");
  script.Reply(mrNo, "Dados alterados");
  Entra();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  // Scripted replies alone would not show a message reported twice through different paths, so the
  // entries with this caption are counted.
  int atencao = 0;
  for (const TranscriptEntry& e : Transcript())
    if (e.caption == "Atenção") {
      ++atencao;
      EXPECT_NE(e.text.find("Simulated write failure"), std::string::npos) << e.text;
    }
  EXPECT_EQ(atencao, 1) << Mensagens();
  // The typed text lives only in the edit buffer: the user can still correct it or give it up, and
  // the stored invoice is unchanged after the editor closes with No.
  EXPECT_NE(Coluna("SELECT NVL(OBSERVACOES, '-') FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
            "digitada");
}

}  // namespace
}  // namespace entry_invoice
