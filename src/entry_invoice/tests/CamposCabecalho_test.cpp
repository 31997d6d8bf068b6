// CamposCabecalho_test.cpp - the header fields of the entry-invoice editor,
// driven through the editor's sessions: the category and what it switches,
// the parties, the document fields, the totals, the carrier and the other
// code fields, the return numbering at save and a failed refresh of the totals.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/RotinasBanco.h"

#include "core/forms/Gravacao.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/WS_MDE.h"
#include "entry_invoice/tests/SdmFalso.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Transaction.h"
#include "platform/http/Http.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <optional>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Kept apart from CamposCabecalho because these statements go straight to the database through
// Valor: no list, editor or lookup dialog is created. A failure here points to the SQL itself,
// while the same failure seen through an editor session could also come from an exit handler.
class SqlCabecalho : public teste::NotaSuite {};

// The statements the header fields rely on, as the database answers them.
TEST_F(SqlCabecalho, HeaderStatementsOnTheSuiteDatabase) {
  // Both sides are text, because the answers are read with AsString. Counts, padded numbers and
  // joined pairs can then share one table and one comparison.
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  // First case: TO_CHAR of 7 with the format 000 leaves a blank for the sign, and LTRIM removes
  // it. Second: MAX over no rows is null, NVL makes it 0, GREATEST(0, 4) is 4 and adding 1 gives
  // 5; without the inner NVL the null would win and the answer would be 1. Third: COUNT(*) counts
  // the added null row and MIN skips it. Last: the outer join keeps supplier 10 although it has no
  // rural property, so the null maximum reads as a dash.
  const Caso casos[] = {
      {"SELECT LTRIM(TO_CHAR(TO_NUMBER(:s), F)) FROM (SELECT '000' F FROM DUAL)", "007"},
      {"SELECT NVL(GREATEST(NVL((SELECT MAX(1) FROM DUAL WHERE 1 = 0), 0), NVL((SELECT MAX(4) FROM DUAL), 0)), 0) + 1 "
       "FROM DUAL", "5"},
      {"SELECT COUNT(*) || '/' || MIN(UF) FROM (SELECT UF FROM TALVO_MAT.ESTADO UNION SELECT NULL UF FROM DUAL "
       "ORDER BY 1)", "4/MS"},
      {"SELECT COUNT(*) FROM DUAL WHERE SYSDATE >= (SELECT TRUNC(SYSDATE) FROM DUAL)", "1"},
      {"SELECT E.TIPO_ENTIDADE || '/' || NVL(TO_CHAR(MAX(PR.ID_PROPRIEDADE_RURAL)), '-') FROM TALVO_MAT.FORNECEDOR F, "
       "TALVO_VEN.V_PROPRIEDADE_RURAL PR, TALVO_VEN.ENTIDADE E WHERE F.CODIGO_FORNECEDOR = 10 "
       "AND PR.ID_ENTIDADE(+) = F.ID_ENTIDADE AND E.ID_ENTIDADE = F.ID_ENTIDADE GROUP BY E.TIPO_ENTIDADE", "J/-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    // The value s goes along with each case, though the first statement is the only one that names
    // it. Valor therefore has to accept a value the statement does not use.
    EXPECT_EQ(Valor(c.sql, {{"s", Variant("7")}}).AsString(), c.esperado);
  }
  // A text that is not a number has to come back as an exception, not as null or zero.
  // SeriesFollowsTheModelsFormat relies on the same conversion failing when a series such as A is
  // left.
  EXPECT_THROW(Valor("SELECT TO_NUMBER(:s) FROM DUAL", {{"s", Variant("A1")}}), platform::Exception);
}

// The tests share one list and one editor, and both work on the current row of the list's
// Q_Nota_Entrada. A test types through the form and reads the outcome through Q() or Campo, mostly
// inside the callback given to Sessao, because after it a new row has been dropped.
class CamposCabecalho : public teste::NotaSuite {
 protected:
  // The base fixture comes first, since the forms need its database. The two lookup dialogs are
  // created here because the tests reach them through the global pointers in core. A null editor
  // is a fatal failure, which keeps the test body from running and dereferencing it.
  void SetUp() override {
    NotaSuite::SetUp();
    Application->CreateForm(core::F_PesquisaGlobal);
    Application->CreateForm(core::F_PesquisaGlobal5);
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
  }
  // The reverse of SetUp: the list goes before the dialogs, and the base fixture last. FreeAndNil
  // also clears the global pointers, so the next test does not start with pointers to destroyed
  // forms.
  void TearDown() override {
    lista->Free();
    FreeAndNil(core::F_PesquisaGlobal5);
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  // A null field reads as an empty string here, so this cannot tell null from empty text. Where
  // that difference matters the tests ask IsNull on the field.
  std::string Campo(const char* c) { return Q().FieldByName(c).AsString(); }
  /// The list's rows read again (after a change of the categories or of the invoices).
  void Reabre() {
    // Rows already fetched do not change when a test updates the tables with Exec. Closing first
    // makes Open run the statement again, so the Locate in Sessao and the editor work on the new
    // values.
    Q().Close();
    Q().Open();
  }
  /// A session of the editor on a new invoice (seq 0) or on an existing one; `passos` runs while
  /// it shows, `roteiro` adds the dialogs it opens; then the row is dropped and the editor left.
  void Sessao(int seq, const std::function<void(TCustomForm&)>& passos,
              const std::function<void(TScriptedDriver&)>& roteiro = {}) {
    // The script has to exist before the editor is opened: the click or double click further down
    // comes back only after the editor has closed, so whatever happens inside has to be registered
    // beforehand. The references captured below stay valid for the same reason.
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&, seq](TCustomForm& f) {
      passos(f);
      // An existing invoice is left as it was; a new one the steps changed is dropped at the closing
      // question (one they left as its defaults closes without it).
      if (seq != 0 && Q().State() != TDataSetState::dsBrowse) Q().Cancel();
      // The answer is queued just before the click that raises the question. It therefore comes
      // after the dialogs added by roteiro, which open earlier, while passos runs. Queuing it
      // without a changed row would leave an unused reply, and the Done check would fail.
      if (seq == 0 && (Q().UpdatesPending() || core::RegistroAlterado(&Q())))
        script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
      // The way out is here and not in passos, so the steps must leave the editor open. A test
      // that saves, and so closes the editor itself, cannot use Sessao and builds its own script.
      UserClick(f, "B_Sair");
    });
    if (roteiro) roteiro(script);
    if (seq == 0) {
      lista->B_NovoClick(lista->B_Novo);
    } else {
      // If the row is not in the list, the assertion leaves Sessao before anything opens and the
      // steps do not run. Tests that change which rows are listed call Reabre first.
      ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
      lista->view_NotasEntradaDblClick(nullptr);
    }
    // Two different failures: Done is false when an expected dialog did not appear, and Pending
    // names what was left over; Error holds what went wrong while the script was running.
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(script.Error(), "");
  }
  /// Types into a field and leaves it for the memo (whose exit does nothing).
  /// Focuses a field: leaving the category field moves the focus on to the party, so it is focused again.
  static void Entra(TCustomForm& f, const char* campo) {
    UserFocus(f, campo);
    if (f.ActiveControl()->Name() != campo) UserFocus(f, campo);
  }
  // Typing an empty text changes nothing, so the Del key empties the field instead. Moving to the
  // memo is what fires the field's exit handler: after Digita of 10 into DBEdit1 the supplier's
  // data is already filled in. An exit that aborts throws from the last line, which is why tests
  // expecting an abort call Entra and UserType and wrap the focus change themselves.
  static void Digita(TCustomForm& f, const char* campo, const char* texto) {
    Entra(f, campo);
    UserType(f, campo, texto);
    if (!*texto) UserKey(f, "Del");
    UserFocus(f, "DBMemo1");
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  // Set once in SetUp, so several sessions in one test reuse the same form object. What one
  // session leaves in its controls or members is still there when the next one opens, unless
  // showing the editor resets it.
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- the category ----------------------------------------------------------------------------

TEST_F(CamposCabecalho, ReturnCategoryTurnsThePartyIntoACustomerAndBack) {
  // Series 5 in the format 000 has to come out as 005, which neither the raw default nor an
  // untouched field could give. The second update makes category 1 a complement category, so that
  // going back to it also has to show the origin invoice's field.
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET SERIE_PADRAO = '5', FORMATO_SERIE = '000' WHERE CODIGO = '55'");
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Sessao(0, [&](TCustomForm& f) {
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28)) << "the show's exit moves nothing";
    // Written into the dataset, not typed, so no party exit runs. The category's exit alone must
    // then drop the supplier when the party becomes a customer.
    Q().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
    // Tab is used here instead of Digita because the place the focus lands on is part of the test;
    // Digita would move it to the memo.
    UserType(f, "DBEdit28", "3");
    UserKey(f, "Tab");
    EXPECT_EQ(editor->Label1->Caption(), "Cliente");
    EXPECT_EQ(editor->DBEdit1->DataField(), "CODIGO_CLIENTE");
    EXPECT_EQ(editor->DBEdtCNPJPessoa->DataField(), "CGC_CLIENTE");
    EXPECT_EQ(editor->DBText1->DataField(), "RAZAO_SOCIAL_CLIENTE");
    EXPECT_TRUE(Q().FieldByName("CODIGO_FORNECEDOR").IsNull());
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "DEVOLUÇÃO DE VENDA");
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdtCNPJPessoa))
        << "leaving the category goes on to the party";
    // The mirror of the first half: with a customer set, going back to category 1 must rebind the
    // party controls to the supplier's columns and empty the customer.
    Q().FieldByName("CODIGO_CLIENTE").SetAsInteger(20);
    UserType(f, "DBEdit28", "1");
    UserKey(f, "Tab");
    EXPECT_EQ(editor->Label1->Caption(), "Fornecedor");
    EXPECT_EQ(editor->DBEdit1->DataField(), "CODIGO_FORNECEDOR");
    EXPECT_TRUE(Q().FieldByName("CODIGO_CLIENTE").IsNull());
    EXPECT_TRUE(editor->dbNFOrigem->Visible()) << "a complement category asks for the origin invoice";
    // The category and the invoice both have a column of this name. The category's holds 1 at this
    // point, so a null on the invoice shows that the flag was not copied across with the
    // category's other data.
    EXPECT_TRUE(Q().FieldByName("NOTA_COMPLEMENTO").IsNull()) << "the origin invoice's number is not the flag";
    EXPECT_EQ(Campo("CODIGO_MODELO_DOCUMENTO"), "55");
    EXPECT_EQ(Campo("SERIE"), "005") << "the model's standard series in its format";
    EXPECT_EQ(Campo("ESPECIE"), "NFe");
    EXPECT_EQ(Campo("ORIGEM"), "M");
    // An inactive or unknown category: no name, no message.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
    // The category is switched off while the editor is open, so the exit has to read the table
    // again to notice. An inactive code and a missing one end alike, with the old name removed and
    // no dialog for the script to answer.
    UserType(f, "DBEdit28", "2");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "");
    UserType(f, "DBEdit28", "99");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "");
  });
}

// Both categories run in one session, the asset credit first. The second pass then proves that the
// lock is undone, and not merely that it was not applied.
TEST_F(CamposCabecalho, AssetCreditZeroesAndLocksAmountsAndDueDates) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_ICMS_ATIVO_PERMANENTE = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  Sessao(0, [&](TCustomForm& f) {
    for (const char* categoria : {"2", "1"}) {
      SCOPED_TRACE(categoria);
      const bool ativo = categoria[0] == '2';
      for (const char* c : {"TOTAL_PRODUTOS", "DESCONTOS", "DESPESAS_ACESSORIAS", "VALOR_SERVICO", "VALOR_TOTAL"})
        Q().FieldByName(c).SetAsFloat(10);
      // The five amounts are 10 before the category is left, so its exit is what zeroes them. They
      // are set again in the second pass because the first one emptied them.
      UserType(f, "DBEdit28", categoria);
      UserKey(f, "Tab");
      // Each control names its own column through DataField, so amount and control are checked as
      // a pair. For category 1 the total must stay 10: a recomputation would give 10 - 10 + 10 +
      // 10 = 20 from products, discount, expenses and services, so leaving the category does not
      // add up the total.
      for (TDBEdit* e : {editor->DBEdit7, editor->DBEdit8, editor->DBEdit9, editor->DBEdit29, editor->DBEdit10}) {
        EXPECT_EQ(Q().FieldByName(e->DataField().c_str()).AsFloat(), ativo ? 0 : 10) << e->Name();
        EXPECT_EQ(e->Enabled(), !ativo);
        EXPECT_EQ(e->Color(), ativo ? clMenu : clWindow);
      }
      EXPECT_EQ(editor->b_add_vencimento->Enabled(), !ativo);
      EXPECT_EQ(editor->b_exclui_vencimento->Enabled(), !ativo);
      EXPECT_EQ(editor->Modifica2->Enabled, !ativo);
      // The grid stays enabled in both passes. Adding, removing and the menu item are what the
      // asset credit locks, so the due dates can still be looked at.
      EXPECT_TRUE(editor->grd_Titulo_Pagar->Enabled());
    }
  });
}

TEST_F(CamposCabecalho, OwnNFeNumberByKindWithOriginDAndLockedFields) {
  // The flag is set on all categories, so whether a number is drawn does not depend on the
  // category. What differs is the kind: category 1 draws NE, 3 draws DS, and the next update turns
  // category 2 to NEP.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1");
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NFE_PRODUTOR_RURAL = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET SERIE_MATERIA_PRIMA = '2', ESPECIE_MATERIA_PRIMA = 'NFE', "
       "SERIE_DEVOLUCAO_SAIDA = '3', ESPECIE_DEVOLUCAO_SAIDA = 'NFD' WHERE CODIGO_EMPRESA = 1");
  // The kinds' sequences apart: the next NE is 1, DS 6, NEP 11.
  for (int i = 0; i < 5; ++i) Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'DS') FROM DUAL");
  // Distinct starting points make the sequence used visible in the number: 1 comes from NE, 6 from
  // DS and 11 from NEP. With equal counters a category drawing from the wrong kind would go
  // unnoticed.
  for (int i = 0; i < 10; ++i) Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'NEP') FROM DUAL");
  // A member of the list that the editor goes by, not a value reloaded from the database here, so
  // it has to be set before the session opens.
  lista->utiliza_nfe = 1;
  struct Caso {
    const char* categoria;
    int numero;
    const char* serie;
  };
  // Number and series are checked together: 1 and 3 differ in both, while 1 and 2 share series 2
  // and are told apart by the number. The cases use separate sequences, so their order does not
  // matter.
  for (const Caso& c : {Caso{"1", 1, "2"}, Caso{"3", 6, "3"}, Caso{"2", 11, "2"}}) {
    SCOPED_TRACE(c.categoria);
    Sessao(0, [&](TCustomForm& f) {
      UserType(f, "DBEdit28", c.categoria);
      UserKey(f, "Tab");
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), c.numero);
      EXPECT_EQ(Campo("ORIGEM"), "D");
      EXPECT_EQ(Campo("SERIE"), c.serie);
      for (TDBEdit* e : {editor->DBEdit2, editor->DBEdit3, editor->DBEdit4, editor->DBEdit25, editor->DBEdit30})
        EXPECT_FALSE(e->Enabled()) << e->Name();
      // Leaving the category again draws nothing more.
      UserFocus(f, "DBEdit28");
      UserKey(f, "Tab");
      // A second draw would show here as 2, 7 or 12, and would also leave a gap in the numbering.
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), c.numero);
    });
  }
  // Without NF-e of its own the company numbers by hand.
  lista->utiliza_nfe = 0;
  // The categories still carry the flag set above, so the list's utiliza_nfe is the one thing that
  // changed. It alone turns the origin back to M and leaves the number empty and open for typing.
  Sessao(0, [&](TCustomForm& f) {
    UserType(f, "DBEdit28", "1");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("ORIGEM"), "M");
    EXPECT_TRUE(Q().FieldByName("NOTA_ENTRADA").IsNull());
    EXPECT_TRUE(editor->DBEdit4->Enabled());
  });
}

/// A return category numbered by the company: one above both invoice tables of its species and series.
class NumeroDevolucao : public CamposCabecalho {
 protected:
  // The rows surround the right answer with near misses. For company 1, species NFD and series 7,
  // the outgoing invoices reach 40 and the entries of origin D reach 55, so the next number is 56.
  // The base SetUp has to run first, since the updates change rows it provides.
  void SetUp() override {
    CamposCabecalho::SetUp();
    Exec("UPDATE TALVO_VEN.PARAMETROS SET CONTROLA_NUMERACAO_NOTA = 1, SERIE_MATERIA_PRIMA = '7', "
         "ESPECIE_MATERIA_PRIMA = 'NFD' WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE TALVO.CONFIG_TALVO SET DOCUMENTO_NOTA_ENTRADA = 1");
    Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
    // Just the first row counts. The second has another series and the third another company;
    // taking either in would move the proposal to 91 or 96.
    for (const char* l : {"(1, 1, 40, 'NFD', '7')", "(2, 1, 90, 'NFD', '8')", "(3, 2, 95, 'NFD', '7')"})
      Exec(std::string("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "ESPECIE, SERIE) VALUES ") + l);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFD', SERIE = '7', NOTA_ENTRADA = 55, ORIGEM = 'D' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
    // Same company, species and series as the entry above, but origin M. If such entries were
    // counted the proposal would be 71 and not 56.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFD', SERIE = '7', NOTA_ENTRADA = 70, ORIGEM = 'M' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1007");
  }
  /// Category 3 chosen on a new invoice of customer 20; the save's messages go to `script`.
  void Proposta(TCustomForm& f) {
    // The category has to be left before the party is typed: its exit turns DBEdit1 into the
    // customer's code. In the other order 20 would be looked up as a supplier. The final assertion
    // stops this helper alone, so the callers check the number themselves.
    UserType(f, "DBEdit28", "3");
    UserKey(f, "Tab");
    UserType(f, "DBEdit1", "20");
    UserKey(f, "Tab");
    ASSERT_EQ(Campo("RAZAO_SOCIAL_CLIENTE"), "JOAO DA SILVA");
  }
};

TEST_F(NumeroDevolucao, OneAboveBothTables) {
  Sessao(0, [&](TCustomForm& f) {
    Proposta(f);
    EXPECT_EQ(Campo("SERIE"), "7");
    EXPECT_EQ(Campo("ESPECIE"), "NFe") << "a new NF-e model's species";
    EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), 56) << "entries of origin D and outgoing invoices";
  });
}

TEST_F(NumeroDevolucao, SecondSaveOfTheSameProposalTakesTheNextFreeNumberAndSaysSo) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'NFD'");
  // Sessao would answer No to the closing question and drop the row, while this test needs it
  // saved. The script therefore ends with B_Grava, and the save itself closes the editor.
  TScriptedDriver script;
  Variant chave;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Proposta(f);
    // Puts the header in the same species as the rows inserted below, so that the proposal and the
    // other invoices compete for the same numbering.
    Q().FieldByName("ESPECIE").SetAsString("NFD");
    ASSERT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), 56);
    // Taken while the row is current. A new invoice already has its key before the save, and after
    // it the list may be on another row, so the stored invoice is found again by this value.
    chave = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
    // Another clerk saves a return with the same proposal meanwhile.
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_CLIENTE, NOTA_ENTRADA, "
         "SERIE, ESPECIE, ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (5001, 1, 21, 56, '7', 'NFD', 'M', "
         "'A', 3)");
    // With 57 taken as well, simply trying one more than the proposal is not enough. The save has
    // to look at both tables again and arrive at 58.
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ESPECIE, SERIE) "
         "VALUES (9, 1, 57, 'NFD', '7')");
    UserClick(f, "B_Grava");
  });
  script.Reply(mrOk, "O número 56 foi utilizado por outra nota enquanto esta era digitada. A nota será gravada com "
                     "o número 58.");
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  // Read from the table and not from the dataset, to prove that the number announced in the
  // message is the one that was stored.
  EXPECT_EQ(Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                  {{"s", chave}}).AsInteger(),
            58);
}

TEST_F(CamposCabecalho, UnchangedCategoryExitKeepsTheName) {
  // A trap for the show: if opening an existing invoice applied the model's default series, the 1
  // would turn into 005.
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET SERIE_PADRAO = '5', FORMATO_SERIE = '000' WHERE CODIGO = '55'");
  Sessao(1003, [&](TCustomForm& f) {
    EXPECT_EQ(Campo("SERIE"), "1") << "showing an existing invoice keeps its series";
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_NE(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdtCNPJPessoa))
        << "the show's category exit does not move the focus";
    // A marker no lookup would return. If the handler queried the unchanged category again, the
    // marker would be overwritten by the real name.
    Q().FieldByName("NOME_CATEGORIA").SetAsString("COMO ESTAVA");
    editor->DBEdit28Exit(editor->DBEdit28);
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "COMO ESTAVA");
    // With the code changed the same direct call must query, which shows that the handler compares
    // the category with the last one handled and does not just ignore calls made from outside.
    Q().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsInteger(2);
    editor->DBEdit28Exit(editor->DBEdit28);
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "FRETE SOBRE COMPRAS");
  });
}

TEST_F(CamposCabecalho, CategoryLookupListsThePermittedCategories) {
  // Category 2 now asks for a permission the test's user does not have, so it must be missing from
  // the lookup while the categories without the flag stay.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_PERMISSAO_USUARIO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  TScriptedDriver script;
  std::string codigos;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Q().FieldByName("CODIGO_FUNCIONARIO").SetAsInteger(4);
    // No focus change comes first: a new invoice opens with the category field active, so F3 goes
    // to the category's lookup.
    UserKey(f, "F3");
    EXPECT_EQ(Campo("SEQUENCIAL_CATEGORIA_ENTRADA"), "3");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "DEVOLUÇÃO DE VENDA");
    EXPECT_TRUE(Q().FieldByName("CODIGO_FUNCIONARIO").IsNull()) << "the requester goes with the old category";
    UserClick(f, "B_Sair");
  });
  script.On("F_PesquisaGlobal", [&](TCustomForm& f) {
    TQuery& q = *core::F_PesquisaGlobal->Query;
    // The codes are collected before Locate, which moves the cursor to the row that B_OK then
    // takes. They are compared after the session, so the whole list and its order are checked.
    for (q.First(); !q.Eof(); q.Next()) codigos += q.Fields(1).AsString() + ";";
    ASSERT_TRUE(q.Locate("Código", Variant(3)));
    UserClick(f, "B_OK");
  });
  // Part of the question's text is enough to match it. The reply stands last because the question
  // comes from B_Sair, after the lookup has closed.
  script.Reply(mrNo, "Dados alterados");
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  // by description; the 8x are the categories of the optional areas (src/suite/DemoAreas.cpp), 4 the multi-CT-e's
  EXPECT_EQ(codigos, "85;88;82;81;72;86;87;89;1;83;71;84;3;4;90;") << "category 2 asks for a permission DEMO lacks";
}

// ---- the company ------------------------------------------------------------------------------

// The company button on a new invoice lists the companies the user may use,
// titled in the locale's capitals; the one chosen fills the header.
TEST_F(CamposCabecalho, CompanyLookupListsThePermittedCompaniesAndFillsTheHeader) {
  // A company that exists but that the user has no permission for. Without it, a lookup that
  // skipped the permission would list the same two companies and still pass.
  Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE, UF, ID_PAIS) "
       "VALUES (3, 'Curtume Sem Permissão Ltda', 'Curtume', 'PR', 1)");
  std::vector<std::string> titulos, linhas;
  Sessao(
      0,
      [&](TCustomForm& f) {
        // The click returns once the lookup has closed, and the lookup is handled by the second
        // callback below. The header can therefore be checked on the next line.
        UserClick(f, "b_empresa");
        EXPECT_EQ(Campo("CODIGO_EMPRESA"), "2");
        EXPECT_EQ(Campo("RAZAO_SOCIAL_EMPRESA"), "Frigorífico Modelo S/A");
        EXPECT_EQ(Campo("UF_EMPRESA"), "MS");
      },
      [&](TScriptedDriver& s) {
        s.On("F_PesquisaGlobal", [&](TCustomForm& p) {
          TDBGrid& g = *core::F_PesquisaGlobal->DBGrid1;
          // The captions come from the grid, not from the query, whose columns keep their
          // mixed-case names as the Locate below shows. Ó and Ã in the expected titles prove that
          // accented letters are capitalised too.
          for (int i = 0; i < g.ColumnCount(); ++i) titulos.push_back(g.Columns(i).Title.Caption);
          TQuery& q = *core::F_PesquisaGlobal->Query;
          for (q.First(); !q.Eof(); q.Next()) linhas.push_back(q.Fields(0).AsString() + " " + q.Fields(1).AsString());
          ASSERT_TRUE(q.Locate("Código Empresa", Variant(2)));
          UserClick(p, "B_OK");
        });
      });
  EXPECT_EQ(titulos, (std::vector<std::string>{"CÓDIGO EMPRESA", "RAZÃO SOCIAL"}));
  EXPECT_EQ(linhas, (std::vector<std::string>{"1 Empresa Demonstração Ltda", "2 Frigorífico Modelo S/A"}));
}

// ---- the parties ------------------------------------------------------------------------------

TEST_F(CamposCabecalho, CnpjSharedByTwoSuppliersIsChosenOrCancelled) {
  // Gives a second supplier the CNPJ of one already there, so the number alone no longer settles
  // the supplier and the dialog has to open. Its own name and state show afterwards which of the
  // two was taken.
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
       "VALUES (13, 'BOA VISTA FILIAL', '11222333000181', 'MS', 110)");
  std::string linhas;
  bool ligado = true;
  // Builds the handler for one opening of the dialog. The flag ok is captured by value because it
  // ends with this call, while the handler runs later; linhas and ligado belong to the test and
  // outlive it.
  auto escolhe = [&](bool ok) {
    return [&, ok](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal5->Query;
      linhas = std::to_string(q.RecordCount());
      // Looks for the typed number in the statement's text. Finding it would mean that the value
      // had been joined into the SQL instead of being passed as a parameter.
      ligado = q.SQL.Text().find("11222333000181") == std::string::npos;
      if (!ok) return UserClick(f, "B_Cancela");
      ASSERT_TRUE(q.Locate("Código", Variant(13)));
      UserClick(f, "B_OK");
    };
  };
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdtCNPJPessoa", "11222333000181");
    EXPECT_EQ(linhas, "2");
    EXPECT_TRUE(ligado) << "the CNPJ reaches the dialog's statement as a bound value";
    EXPECT_EQ(Campo("CODIGO_FORNECEDOR"), "13");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_FORNECEDOR"), "BOA VISTA FILIAL");
    EXPECT_EQ(Campo("UF_CLIENTE_FORNECEDOR"), "MS");
    EXPECT_EQ(Campo("CGC_FORNECEDOR"), "11222333000181");
    // An emptied code empties the CNPJ and the supplier.
    Digita(f, "DBEdit1", "");
    EXPECT_TRUE(Q().FieldByName("CGC_FORNECEDOR").IsNull());
    EXPECT_TRUE(Q().FieldByName("RAZAO_SOCIAL_FORNECEDOR").IsNull());
    EXPECT_TRUE(editor->edtCodTransparente->Visible() && editor->edtCNPJTransparente->Visible())
        << "the placeholders over the two empty fields";
    // Digita would enter, type and leave in one go. The steps are split here so the placeholder
    // can be checked while the field has the focus and is still empty.
    UserFocus(f, "DBEdtCNPJPessoa");
    EXPECT_FALSE(editor->edtCodTransparente->Visible()) << "not while a party field has the focus";
    // The same CNPJ opens the dialog a second time, and this time the script cancels. Code and
    // CNPJ must then both be empty, so that the header does not keep a number without a supplier
    // behind it.
    UserType(f, "DBEdtCNPJPessoa", "11222333000181");
    UserFocus(f, "DBMemo1");
    EXPECT_TRUE(Q().FieldByName("CODIGO_FORNECEDOR").IsNull()) << "a cancelled choice leaves no supplier";
    EXPECT_TRUE(Q().FieldByName("CGC_FORNECEDOR").IsNull());
  }, [&](TScriptedDriver& s) { s.On("F_PesquisaGlobal5", escolhe(true)).On("F_PesquisaGlobal5", escolhe(false)); });
}

TEST_F(CamposCabecalho, UnchangedCodeIsNotQueriedAgainButTheLookupButtonQueries) {
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Sessao(1003, [&](TCustomForm& f) {
    const std::string antes = Campo("RAZAO_SOCIAL_FORNECEDOR");
    // The rename works as a probe: the new name can reach the header only through a fresh query.
    // Entering and leaving the field with the same code must keep the old name, and choosing the
    // same supplier through the button must bring the new one.
    Exec("UPDATE TALVO_MAT.FORNECEDOR SET RAZAO_SOCIAL = 'NOVO NOME' WHERE CODIGO_FORNECEDOR = 10");
    UserFocus(f, "DBEdit1");
    UserFocus(f, "DBMemo1");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_FORNECEDOR"), antes);
    UserClick(f, "b_fornecedor");
    EXPECT_EQ(Campo("CODIGO_FORNECEDOR"), "10");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_FORNECEDOR"), "NOVO NOME");
  }, [](TScriptedDriver& s) {
    s.On("F_PesquisaGlobal5", [](TCustomForm& f) {
      ASSERT_TRUE(core::F_PesquisaGlobal5->Query->Locate("Código", Variant(10)));
      UserClick(f, "B_OK");
    });
  });
}

TEST_F(CamposCabecalho, CustomerIsLookedUpOnEveryExitOnceShownNeverDuringTheShow) {
  // The list is not reopened afterwards, so its row still has the old name. Seeing the new one in
  // the header therefore means that the exit queried, and seeing the old one right after the show
  // means that it did not.
  Exec("UPDATE TALVO_FIN.CLIENTE SET RAZAO_SOCIAL = 'JOAO RENOMEADO' WHERE CODIGO_CLIENTE = 20");
  Sessao(1010, [&](TCustomForm& f) {
    EXPECT_EQ(editor->Label1->Caption(), "Cliente");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_CLIENTE"), "JOAO DA SILVA") << "the show left the code field unlooked";
    UserFocus(f, "DBEdit1");
    UserFocus(f, "DBMemo1");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_CLIENTE"), "JOAO RENOMEADO");
    EXPECT_EQ(Campo("NOME_CLIENTE_FORNECEDOR"), "JOAO RENOMEADO");
    // The code itself is unchanged, so the abort below also proves that the customer is checked on
    // each exit, unlike the supplier, whose unchanged code is not queried again.
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 120");
    UserFocus(f, "DBEdit1");
    TScriptedDriver erro;
    erro.Reply(mrOk, "Atenção! Esse Cliente encontra-se inativado no Sistema.");
    // The message is answered by the inner driver, then the exit aborts. EAbort is the silent
    // exception of the VCL, so no second error dialog follows.
    EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
    EXPECT_TRUE(erro.Done()) << erro.Pending();
  });
  Q().Close();
}

TEST_F(CamposCabecalho, SupplierCountryAndEntityTypeDecideTheMasks) {
  // Supplier 10 in Brazil, 11 a foreign one (Uruguay).
  Exec("INSERT INTO TALVO_FIS.PAIS (ID_PAIS, CODIGO_PAIS, DESCRICAO) VALUES (2, 598, 'URUGUAI')");
  Exec("UPDATE TALVO_VEN.ENTIDADE SET ID_PAIS = 1 WHERE ID_ENTIDADE = 110");
  Exec("UPDATE TALVO_VEN.ENTIDADE SET ID_PAIS = 2, TIPO_ENTIDADE = 'E' WHERE ID_ENTIDADE = 111");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_PARAMETROS SET MASCARA_NUMERO_DOCUMENTO = '000000000' WHERE CODIGO_EMPRESA = 1");
  Reabre();
  // The list keeps its parameters in an open query, which does not notice the update. It is opened
  // again for company 1 so that the new number mask is there when the editor applies it.
  lista->Q_NotaEntradaParametro->Close();
  lista->Q_NotaEntradaParametro->ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
  lista->Q_NotaEntradaParametro->Open();
  Sessao(0, [&](TCustomForm& f) {
    struct Caso {
      const char* fornecedor;
      const char* placa;
      const char* numero;
    };
    // The Brazilian supplier comes first so that the foreign one has something to clear. In the
    // other order empty masks could simply mean that none had been set yet.
    for (const Caso& c : {Caso{"10", "LLL 0A00", "000000000"}, Caso{"11", "", ""}}) {
      SCOPED_TRACE(c.fornecedor);
      Digita(f, "DBEdit1", c.fornecedor);
      EXPECT_EQ(Q().FieldByName("PLACA_VEICULO").EditMask, c.placa);
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").EditMask, c.numero);
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").DisplayFormat, c.numero);
    }
  });
}

TEST_F(CamposCabecalho, RuralPropertyFollowsTheSupplier) {
  // The state is reached in steps: the property has a postal code, the postal code a city and the
  // city the state MS. Supplier 10 itself is in SP, so the change from SP to MS shows where the
  // value came from.
  Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (5002704, 'CAMPO GRANDE', 'MS')");
  Exec("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES ('79000000', 5002704)");
  Exec("INSERT INTO TALVO_VEN.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, DESCRICAO, CEP) "
       "VALUES (1, 110, 'FAZENDA BOA VISTA', '79000000')");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit1", "10");
    EXPECT_TRUE(editor->panel_propriedade->Visible());
    EXPECT_TRUE(editor->b_propriedade->Enabled());
    EXPECT_EQ(Campo("UF_CLIENTE_FORNECEDOR"), "SP");
    Digita(f, "DBEdit32", "1");
    EXPECT_EQ(Campo("DESC_PROPRIEDADE_RURAL"), "FAZENDA BOA VISTA");
    EXPECT_EQ(Campo("UF_CLIENTE_FORNECEDOR"), "MS") << "the property's city gives the state";
    // Supplier 11 has no rural property. Besides hiding the panel, the exit must empty the
    // property's code and description, or the invoice would keep a property belonging to the
    // previous supplier.
    Digita(f, "DBEdit1", "11");
    EXPECT_FALSE(editor->panel_propriedade->Visible());
    EXPECT_TRUE(Q().FieldByName("ID_PROPRIEDADE_RURAL").IsNull()) << "another supplier's property goes";
    EXPECT_TRUE(Q().FieldByName("DESC_PROPRIEDADE_RURAL").IsNull());
  });
}

TEST_F(CamposCabecalho, CurrencyAndRequesterNames) {
  Exec("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES ('ANA', 4, 'ANA', 110)");
  Exec("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES ('RUI', 5, 'RUI', 111)");
  Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 111");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit31", "1");
    EXPECT_EQ(Campo("DESCRICAO_INDICE"), "REAL");
    Digita(f, "DBEdit31", "7");
    EXPECT_TRUE(Q().FieldByName("DESCRICAO_INDICE").IsNull()) << "an unknown index, no message";
    // The code is set in the dataset and the handler called directly, so this part tests the
    // exit's lookup without depending on the field being reachable on the form.
    Q().FieldByName("CODIGO_FUNCIONARIO").SetAsInteger(4);
    editor->DBEdit11Exit(editor->DBEdit11);
    EXPECT_EQ(Campo("NOME"), "ANA");
    Q().FieldByName("CODIGO_FUNCIONARIO").SetAsInteger(5);
    TScriptedDriver erro;
    erro.Reply(mrOk, "Atenção! Esse Solicitante encontra-se inativado no Sistema.");
    EXPECT_THROW(editor->DBEdit11Exit(editor->DBEdit11), platform::EAbort);
    // The name is copied before the inactive check aborts, so the header shows RUI although the
    // exit failed. Changing that order would change what the user sees behind the message.
    EXPECT_EQ(Campo("NOME"), "RUI") << "the name already filled";
    // An employee that does not exist is treated unlike an inactive one: the name is emptied and
    // the exit ends without an abort.
    Q().FieldByName("CODIGO_FUNCIONARIO").SetAsInteger(6);
    editor->DBEdit11Exit(editor->DBEdit11);
    EXPECT_TRUE(Q().FieldByName("NOME").IsNull());
  });
}

// ---- document fields ----------------------------------------------------------------------------

TEST_F(CamposCabecalho, ModelChangesSwitchTheTransportTab) {
  Exec("INSERT INTO TALVO_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) VALUES (3, '01', 'NF')");
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET REGISTRO_88_GRF = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  struct Caso {
    const char* categoria;  ///< 2: a CT-e category (model 57); 1: an NF-e with the transport tab
    const char* modelo;
    bool limpa;  ///< freight type and modality cleared
  };
  // The first case leaves the CT-e model 57 for 55 and must clear the freight data; the second
  // leaves 55 for 01 and must keep it. The tab disappears in both, so hiding it is not what
  // decides the clearing.
  for (const Caso& c : {Caso{"2", "55", true}, Caso{"1", "01", false}}) {
    SCOPED_TRACE(c.modelo);
    Sessao(0, [&](TCustomForm& f) {
      Digita(f, "DBEdit28", c.categoria);
      ASSERT_TRUE(editor->tbsTransporte->TabVisible());
      // Set after the category, whose exit chooses the model and the tab, and before the new model
      // is typed. What is missing afterwards was therefore removed by the model's exit.
      Q().FieldByName("TIPO_FRETE").SetAsString("F");
      Q().FieldByName("CODIGO_MODALIDADE_TRANSPORTE").SetAsString("01");
      Q().FieldByName("DESCRICAO_MODALIDADE_TRANSP").SetAsString("RODOVIÁRIO");
      Digita(f, "DBEdtModeloDocumento", c.modelo);
      EXPECT_FALSE(editor->tbsTransporte->TabVisible());
      EXPECT_EQ(Q().FieldByName("TIPO_FRETE").IsNull(), c.limpa);
      EXPECT_EQ(Q().FieldByName("CODIGO_MODALIDADE_TRANSPORTE").IsNull(), c.limpa);
      EXPECT_EQ(Q().FieldByName("DESCRICAO_MODALIDADE_TRANSP").IsNull(), c.limpa);
      EXPECT_EQ(Campo("ID_MODELO_DOCUMENTO_EFD"), c.limpa ? "1" : "3");
    });
  }
  Sessao(0, [&](TCustomForm& f) {
    TScriptedDriver aviso;
    aviso.Reply(mrOk, "Modelo do Documento inválido ou não cadastrado!");
    Entra(f, "DBEdtModeloDocumento");
    UserType(f, "DBEdtModeloDocumento", "99");
    // The failed exit must also leave the model's key and description empty, so an unknown code
    // cannot stay attached to the id of the model that was there before.
    EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
    EXPECT_TRUE(Q().FieldByName("ID_MODELO_DOCUMENTO_EFD").IsNull());
    EXPECT_EQ(Campo("DESCRICAO_MODELO_DOCUMENTO"), "");
  });
}

TEST_F(CamposCabecalho, EnergyModelProposesTheCompanysValuesWithoutOverwriting) {
  Exec("INSERT INTO TALVO_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) "
       "VALUES (4, '06', 'NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA')");
  // The company proposes connection type 2 and voltage group 5. The group is given 7 before the
  // model changes, so 2 is taken over and 7 stays, which shows that the proposal works field by
  // field.
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO) "
       "VALUES (1, 2, 5)");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    EXPECT_FALSE(editor->tbsEnergia->TabVisible());
    Q().FieldByName("CODIGO_GRUPO_TENSAO").SetAsInteger(7);
    Digita(f, "DBEdtModeloDocumento", "06");
    EXPECT_TRUE(editor->tbsEnergia->TabVisible());
    EXPECT_TRUE(editor->pnlPageControl2->Visible());
    EXPECT_EQ(Campo("CODIGO_TIPO_LIGACAO"), "2");
    EXPECT_EQ(Campo("CODIGO_GRUPO_TENSAO"), "7") << "a value already set stays";
    EXPECT_EQ(editor->cmbTipoLigacao->Text(), "Bifásico");
    Digita(f, "DBEdtModeloDocumento", "55");
    EXPECT_FALSE(editor->tbsEnergia->TabVisible());
    // Leaving the energy model puts both codes to 0, not to null, and the group that was set by
    // hand goes as well as the proposed type.
    EXPECT_EQ(Campo("CODIGO_TIPO_LIGACAO"), "0");
    EXPECT_EQ(Campo("CODIGO_GRUPO_TENSAO"), "0");
  });
}

TEST_F(CamposCabecalho, SeriesFollowsTheModelsFormat) {
  // Model 55 alone gets a format, so a typed 1 becomes 001 under category 1. Under category 2,
  // whose model is 57, the same 1 stays as it is.
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET FORMATO_SERIE = '000' WHERE CODIGO = '55'");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    Digita(f, "DBEdit3", "1");
    EXPECT_EQ(Campo("SERIE"), "001");
    // A series that is not a number fails in the database, and the error goes on to the error form.
    Q().FieldByName("SERIE").SetAsString("A");
    // The handler is called directly so that the database error reaches the test as an exception,
    // with no driver needed to answer an error dialog.
    EXPECT_THROW(editor->DBEdit3Exit(editor->DBEdit3), platform::Exception);
    Digita(f, "DBEdit28", "2");
    Digita(f, "DBEdit3", "1");
    EXPECT_EQ(Campo("SERIE"), "1") << "a model without format keeps the series as typed";
  });
}

// ---- totals -------------------------------------------------------------------------------------

TEST_F(CamposCabecalho, TotalIsRecomputedFromTheAmounts) {
  // These two flags together turn the automatic total off for category 2. The case named CAT 108
  // repeats the amounts of the first one, so the category is what makes the difference.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1, PORTARIA_CAT108_2013 = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  struct Caso {
    const char* nome;
    const char* categoria;
    double produtos, descontos, frete, despesas, ipi, st, servico;
    const char* sai;  ///< the field left
    double total;     ///< VALOR_TOTAL afterwards (it was 1)
  };
  // First case: 1000 - 100 + 50 + 10 + 20 + 5 = 985. Second: 0.1 + 0.2 is slightly more than 0.3
  // in binary, so the sum has to be rounded to match exactly. Leaving the discount or the expenses
  // while the products are zero changes nothing, so the total keeps its 1. Last: 200 - 100 + 30 =
  // 130, which shows that services are added.
  const Caso casos[] = {
      {"soma", "1", 1000, 100, 50, 10, 20, 5, 0, "DBEdit6", 985},
      {"centavos", "1", 0.1, 0, 0.2, 0, 0, 0, 0, "DBEdit27", 0.3},
      {"CAT 108", "2", 1000, 100, 50, 10, 20, 5, 0, "DBEdit26", 1},
      {"desconto sem produtos", "1", 0, 100, 50, 0, 0, 0, 0, "DBEdit8", 1},
      // (services, so the expenses have something to be spread over)
      {"despesas sem produtos", "1", 0, 0, 50, 10, 0, 0, 5, "DBEdit9", 1},
      {"desconto com produtos", "1", 200, 100, 0, 0, 0, 0, 30, "DBEdit8", 130},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Sessao(0, [&](TCustomForm& f) {
      Digita(f, "DBEdit28", c.categoria);
      const std::pair<const char*, double> valores[] = {
          {"TOTAL_PRODUTOS", c.produtos}, {"DESCONTOS", c.descontos}, {"FRETE", c.frete},
          {"DESPESAS_ACESSORIAS", c.despesas}, {"VALOR_IPI", c.ipi}, {"SUBSTITUICAO_ICMS", c.st},
          {"VALOR_SERVICO", c.servico}, {"VALOR_TOTAL", 1}};
      // The amounts are written into the dataset so that no exit runs in between. The total starts
      // at 1, which none of the sums gives, so an untouched total cannot be mistaken for a
      // computed one.
      for (const auto& [campo, valor] : valores) Q().FieldByName(campo).SetAsFloat(valor);
      // Entering and leaving one field is enough to trigger the computation. The field matters:
      // the guard for zero products is tested on DBEdit8 and DBEdit9, while the other cases leave
      // other amounts.
      UserFocus(f, c.sai);
      UserFocus(f, "DBMemo1");
      EXPECT_EQ(Q().FieldByName("VALOR_TOTAL").AsFloat(), c.total);
    });
  }
}

// A failed refresh of the totals leaves the header as it was; inside another save it commits nothing.
TEST_F(CamposCabecalho, RefreshOfTheTotalsFromTheItems) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  // The items add up to 1.5 + 2.25 = 3.75 for the tax substitution, 10 + 5 = 15 for the freight
  // and 0 + 7 = 7 for the import tax. They replace the invoice's own items, deleted just before.
  for (const char* i : {"(901, 1003, 1.5, 10, 0)", "(902, 1003, 2.25, 5, 7)"})
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "VALOR_ICMS_ST, VALOR_FRETE, VALOR_IMPOSTO_IMPORTACAO) VALUES ") + i);
  // The three totals are joined into one text, so a single comparison covers them. NVL is there
  // because the import tax may be null, and the decimal comma in the expected 3,75 comes from the
  // database's own conversion of numbers to text.
  const char* kGravado = "SELECT SUBSTITUICAO_ICMS || '/' || FRETE || '/' || NVL(VALOR_IMPOSTO_IMPORTACAO, 0) "
                         "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003";
  Sessao(1003, [&](TCustomForm&) {
    const std::string antes = Valor(kGravado).AsString();
    const std::string mostrado = Campo("SUBSTITUICAO_ICMS") + "/" + Campo("FRETE");
    // Makes the next write fail. The count is put back to 0 right after the call, before other
    // writes run, or the refreshes further down could be hit by it too.
    platform::db::FailNthWrite(1);
    EXPECT_THROW(editor->AtualizaValorNota(), platform::db::EDatabaseError);
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Valor(kGravado).AsString(), antes);
    EXPECT_EQ(Campo("SUBSTITUICAO_ICMS") + "/" + Campo("FRETE"), mostrado) << "the header as it was";
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    {
      // The guard opens an outer transaction that is not committed in this block, and the nesting
      // object marks the refresh as part of it. At the closing brace the nesting mark ends first
      // and then the guard rolls back, which undoes what the refresh wrote.
      platform::db::TransactionGuard fora(*session);
      core::TGravacaoAninhada aninha;
      editor->AtualizaValorNota();
      EXPECT_TRUE(session->InTransaction()) << "the enclosing save's transaction stays open";
    }
    EXPECT_EQ(Valor(kGravado).AsString(), antes) << "rolled back with the enclosing work";
    // The same call outside any other save commits its own work. Just before it the table still
    // held the old totals, so the sums found next come from this call.
    editor->AtualizaValorNota();
    EXPECT_EQ(Valor(kGravado).AsString(), "3,75/15/7");
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
  });
}

// ---- carrier, modality, freight type, commissions ----------------------------------------------------

TEST_F(CamposCabecalho, CarrierCodeIsCheckedAndFillsNamePlateAndState) {
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "2");
    ASSERT_TRUE(editor->tbsTransporte->TabVisible());
    // The button's state is a precondition for the whole test: the carrier's exit does its checks
    // only while the button is enabled, as the last step shows by switching it off.
    ASSERT_TRUE(editor->b_transportadora->Enabled());
    Digita(f, "DBEdit13", "30");
    EXPECT_EQ(Campo("RAZAO_SOCIAL"), "TRANSPORTES RAPIDO SUL LTDA");
    EXPECT_EQ(Campo("PLACA_VEICULO"), "ABC1D23");
    EXPECT_EQ(Campo("UF_PLACA"), "MS");
    Digita(f, "DBEdit13", "");
    EXPECT_TRUE(Q().FieldByName("RAZAO_SOCIAL").IsNull());
    EXPECT_EQ(Campo("PLACA_VEICULO"), "ABC1D23") << "clearing the code keeps the plate";
    {
      // The driver lives in its own block so that it ends before the next message is scripted. A
      // second driver opened further down would otherwise be nested in this one.
      TScriptedDriver aviso;
      aviso.Reply(mrOk, "Tranportadora não encontrada ou não cadastrada!");
      Entra(f, "DBEdit13");
      UserType(f, "DBEdit13", "99");
      EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
      EXPECT_TRUE(aviso.Done()) << aviso.Pending();
    }
    // Carrier 31 belongs to entity 112, which is now inactive. The exit copies name and plate
    // before it checks the entity, so the abort leaves them filled in.
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 112");
    {
      TScriptedDriver erro;
      erro.Reply(mrOk, "Atenção! Essa Transportadora encontra-se inativada no Sistema.");
      Entra(f, "DBEdit13");
      UserType(f, "DBEdit13", "31");
      EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
      EXPECT_EQ(Campo("RAZAO_SOCIAL"), "LOGISTICA CAMPO GRANDE") << "name and plate already copied";
      EXPECT_EQ(Campo("PLACA_VEICULO"), "XYZ9K88");
    }
    // With the transport panel locked nothing is checked.
    editor->b_transportadora->SetEnabled(false);
    // Code 99 brought the not-found message above. With the button off the same code passes in
    // silence and the old name stays, so the exit left before making any query.
    Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").SetAsInteger(99);
    editor->DBEdit13Exit(editor->DBEdit13);
    EXPECT_EQ(Campo("RAZAO_SOCIAL"), "LOGISTICA CAMPO GRANDE");
  });
}

TEST_F(CamposCabecalho, TransportModalityDecidesThePlateFields) {
  Exec("INSERT INTO TALVO_MAT.MODALIDADE_TRANSPORTE (ID_MODALIDADE_TRANSPORTE, CODIGO_MODALIDADE_TRANSPORTE, "
       "DESCRICAO_MODALIDADE_TRANSP, UTILIZA_PLACA) SELECT 1, '01', 'RODOVIÁRIO', 1 FROM DUAL UNION ALL "
       "SELECT 2, '02', 'AÉREO', 0 FROM DUAL");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "2");
    struct Caso {
      const char* codigo;
      bool placa;
      int utiliza;
      const char* descricao;
    };
    // The air modality hides the plate, the road one has to bring it back, and an empty code also
    // leaves it visible although its flag reads 0. Visibility is therefore not a plain copy of
    // UTILIZA_PLACA: having no modality counts as plate allowed.
    for (const Caso& c : {Caso{"02", false, 0, "AÉREO"}, Caso{"01", true, 1, "RODOVIÁRIO"}, Caso{"", true, 0, ""}}) {
      SCOPED_TRACE(c.codigo);
      Digita(f, "DBEdit17", c.codigo);
      EXPECT_EQ(editor->DBEdit14->Visible(), c.placa);
      EXPECT_EQ(editor->Label18->Visible(), c.placa);
      EXPECT_EQ(Q().FieldByName("UTILIZA_PLACA").AsInteger(), c.utiliza);
      EXPECT_EQ(Campo("DESCRICAO_MODALIDADE_TRANSP"), c.descricao);
    }
    EXPECT_TRUE(Q().FieldByName("ID_MODALIDADE_TRANSPORTE").IsNull());
    TScriptedDriver aviso;
    aviso.Reply(mrOk, "Modalidade de Transporte não encontrada!");
    Entra(f, "DBEdit17");
    UserType(f, "DBEdit17", "77");
    EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
  });
}

TEST_F(CamposCabecalho, FreightTypesFollowTheNFeVersion) {
  // The seven codes go in for both versions, so what the lookup leaves out is its own filtering.
  // Code 5 appears with 4.00 only.
  for (int c : {0, 1, 2, 3, 4, 5, 9})
    Exec("INSERT INTO TALVO_FIS.MODALIDADE_FRETE_NFE (CODIGO_MODALIDADE_FRETE, DESCRICAO) VALUES (:c, 'M' || :c)",
         {{"c", Variant(c)}});
  struct Caso {
    const char* versao;
    const char* codigos;
  };
  for (const Caso& c : {Caso{"3.10", "C;F;2;3;4;9;"}, Caso{"4.00", "C;F;2;3;4;5;9;"}}) {
    SCOPED_TRACE(c.versao);
    Exec("UPDATE TALVO_VEN.PARAMETROS SET VERSAO_XML_NFE = :v WHERE CODIGO_EMPRESA = 1", {{"v", Variant(c.versao)}});
    Sessao(0, [&](TCustomForm& f) {
      Digita(f, "DBEdit28", "2");
      TQuery& q = *editor->Q_ModalidadeFrete;
      std::string codigos;
      for (q.First(); !q.Eof(); q.Next()) codigos += q.FieldByName("CODIGO").AsString() + ";";
      // Codes 0 and 1 are offered as C and F, while the description keeps the number, as in 0 -
      // M0. The invoice stores the letters for these two and the digits for the rest.
      EXPECT_EQ(codigos, c.codigos);
      q.First();
      EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "0 - M0");
      // Rows are chosen by position from zero, so the last one is 9 and position 1 is F. Both
      // choices must write the code, not the description, into TIPO_FRETE.
      UserSelect(f, "DBLookupComboBox2", q.RecordCount() - 1);
      EXPECT_EQ(Campo("TIPO_FRETE"), "9");
      UserSelect(f, "DBLookupComboBox2", 1);
      EXPECT_EQ(Campo("TIPO_FRETE"), "F");
    });
  }
}

TEST_F(CamposCabecalho, SalesCommissionClosingOfferedByDayCheckedByTime) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDA_COMISSAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // The start is today at ten. The closings at eight and at eleven are on the same day, so a
  // comparison by day takes both, while one by time refuses the earlier.
  Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_FECHAMENTO_COMISSAO = TRUNC(SYSDATE) + 10 / 24");
  Exec("INSERT INTO TALVO_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME_FANTASIA, ID_ENTIDADE) VALUES (1, 'REP', 110)");
  // 501 created that day before the start time, 502 after it, 503 named by invoice 1001, 504 not calculated.
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_AGENTE (ID_CONTA_CORRENTE_AGENTE, CODIGO_REPRESENTANTE, VALOR, "
       "DATA_CRIACAO, ID_HISTORICO_CALCULO_COMISSAO) SELECT 501, 1, 10, TRUNC(SYSDATE) + 8 / 24, 1 FROM DUAL "
       "UNION ALL SELECT 502, 1, 20, TRUNC(SYSDATE) + 11 / 24, 1 FROM DUAL "
       "UNION ALL SELECT 503, 1, 30, TRUNC(SYSDATE) + 11 / 24, 1 FROM DUAL "
       "UNION ALL SELECT 504, 1, 40, TRUNC(SYSDATE) + 11 / 24, NULL FROM DUAL");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_CONTA_CORRENTE_AGENTE = 503 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Reabre();
  std::string oferecidos;
  const char* kInvalida = "Comissão de Fechamento inválida ou não foi fechada a comissão!";
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    EXPECT_TRUE(editor->PnlContaCorrente->Visible());
    EXPECT_FALSE(editor->Pnl_FechamentoComissaEntidade->Visible());
    {
      TScriptedDriver aviso;
      aviso.Reply(mrOk, "Informe o Fornecedor!");
      // The button needs a supplier, since a closing belongs to a representative's entity. Without
      // one it must stop at the message; an opened lookup would use up a step of the outer script
      // too early.
      UserClick(f, "SbtContaCorrente");
      EXPECT_TRUE(aviso.Done());
    }
    Digita(f, "DBEdit1", "10");
    UserClick(f, "SbtContaCorrente");  // the lookup offers 501 and 502; 501 is refused by the check
    EXPECT_TRUE(Q().FieldByName("ID_CONTA_CORRENTE_AGENTE").IsNull());
    struct Caso {
      const char* id;
      const char* aviso;  ///< "" when accepted
    };
    // 502 is later than the start and free. 503 is just as late but already named by another
    // invoice, and 504 has no calculation. Neither can be kept by typing its code, though the
    // lookup would not have offered them.
    for (const Caso& c : {Caso{"502", ""}, Caso{"503", kInvalida}, Caso{"504", kInvalida}}) {
      SCOPED_TRACE(c.id);
      TScriptedDriver aviso;
      if (*c.aviso) aviso.Reply(mrOk, c.aviso);
      Digita(f, "DBContaCorrente", c.id);
      EXPECT_TRUE(aviso.Done()) << aviso.Pending();
      EXPECT_EQ(Campo("ID_CONTA_CORRENTE_AGENTE"), *c.aviso ? "" : c.id);
    }
    // Another supplier's invoice: the representative is of supplier 10's entity.
    Q().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(11);
    {
      TScriptedDriver aviso;
      aviso.Reply(mrOk, "Fornecedor informado na nota diferente do representante informado no fechamento da comissão!");
      Digita(f, "DBContaCorrente", "502");
      EXPECT_TRUE(Q().FieldByName("ID_CONTA_CORRENTE_AGENTE").IsNull());
    }
    // F3 opens the lookup even with the button disabled.
    Q().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
    editor->SbtContaCorrente->SetEnabled(false);
    Entra(f, "DBContaCorrente");
    UserKey(f, "F3");
  }, [&](TScriptedDriver& s) {
    // Builds the handler for either opening of the lookup. The list of offered codes is cleared
    // each time, so the final comparison is about the last opening, made with F3 and cancelled.
    auto lista5 = [&](bool escolhe) {
      return [&, escolhe](TCustomForm& f) {
        TQuery& q = *core::F_PesquisaGlobal5->Query;
        oferecidos.clear();
        for (q.First(); !q.Eof(); q.Next()) oferecidos += q.Fields(3).AsString() + ";";
        if (!escolhe) return UserClick(f, "B_Cancela");
        ASSERT_TRUE(q.Locate("Código Fechamento Comissão", Variant(501)));
        UserClick(f, "B_OK");
      };
    };
    // The order follows the session: the first lookup picks 501, the check refuses it with a
    // message, and the second lookup is cancelled. The messages for typed codes belong to the
    // inner drivers.
    s.On("F_PesquisaGlobal5", lista5(true)).Reply(mrOk, kInvalida).On("F_PesquisaGlobal5", lista5(false));
  });
  EXPECT_EQ(oferecidos, "501;502;") << "offered from the start day; named and uncalculated closings are not";
  // The invoice that names a closing accepts it again.
  Sessao(1001, [&](TCustomForm&) {
    // Closing 503 was refused above because invoice 1001 names it. Here that same invoice is open,
    // so the check has to leave the current invoice out of its search, or it could not be left
    // unchanged.
    ASSERT_EQ(Campo("ID_CONTA_CORRENTE_AGENTE"), "503");
    editor->DBContaCorrenteExit(editor->DBContaCorrente);
    EXPECT_EQ(Campo("ID_CONTA_CORRENTE_AGENTE"), "503");
  });
}

TEST_F(CamposCabecalho, PurchaseClosingPanelAndItsRefusal) {
  // This flag and the sales commission's flag show different panels. The test checks both, so that
  // switching one on does not bring up the other as well.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDA_FECHAMENTO_FRETE_COMPRA = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    EXPECT_FALSE(editor->PnlContaCorrente->Visible());
    EXPECT_TRUE(editor->Pnl_FechamentoComissaEntidade->Visible());
    EXPECT_EQ(editor->Lb_ComissaoEntidade->Caption(), "Fechamento Frete Compra");
    Digita(f, "DBEdit1", "10");
    TScriptedDriver aviso;
    aviso.Reply(mrOk, "Código de Fechamento não Localizado!\rVerifique se o Frete Compra foi fechado ou \rSe este "
                      "fechamento já foi relacionado a um outra Nota Entrada ou \rSe está setado a Data de Início do "
                      "Processo de Fechamento de Frete Compra no Config do Sistema ou \rSe a Espécie de Comissão de "
                      "Fechamento está configurada para gerar título a pagar!");
    // There is no closing 7, so the lookup finds nothing. The exit shows the message without
    // aborting, which is why Digita can be used here, and then empties the code.
    Digita(f, "DBE_ComissaoEntidade", "7");
    EXPECT_TRUE(aviso.Done()) << aviso.Pending();
    EXPECT_TRUE(Q().FieldByName("ID_CONTA_CORRENTE_ENTIDADE").IsNull());
  });
}

// ---- the carrier proposed from a CT-e's party -----------------------------------------------------------

TEST_F(CamposCabecalho, CarrierOfTheCTePartysEntity) {
  // Supplier 12's entity (112, not its code) has carriers 30 and 31: the lowest is proposed.
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "2");
    // The supplier's entity leads to the carriers, and the lower of 30 and 31 is taken. The name
    // is filled too, so the proposal also runs the lookup that normally follows a typed carrier
    // code.
    Digita(f, "DBEdit1", "12");
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA"), "30") << "a new invoice takes it without asking";
    EXPECT_EQ(Campo("RAZAO_SOCIAL"), "TRANSPORTES RAPIDO SUL LTDA");
    Digita(f, "DBEdit1", "");
    EXPECT_TRUE(Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").IsNull()) << "a cleared party clears the carrier";
    EXPECT_TRUE(Q().FieldByName("RAZAO_SOCIAL").IsNull());
  });
  // Other models never have their carrier touched.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET REGISTRO_88_GRF = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    ASSERT_TRUE(editor->tbsTransporte->TabVisible());
    // The carrier is typed before the party, and it is not the one that would be proposed. Had the
    // party's exit acted for this model, 30 would have replaced 31.
    Digita(f, "DBEdit13", "31");
    Digita(f, "DBEdit1", "12");
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA"), "31");
  });
}

TEST_F(CamposCabecalho, ExistingCTeAsksBeforeReplacingItsCarrier) {
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  // Turns an existing invoice into a CT-e with carrier 31 and a party whose entity has none.
  // Changing the party to 12 then proposes 30, which differs from the stored carrier and so calls
  // for the question.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 2, CODIGO_FORNECEDOR = 11, "
       "SEQUENCIAL_TRANSPORTADORA = 31 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Reabre();
  Sessao(1003, [&](TCustomForm& f) {
    ASSERT_EQ(Campo("CODIGO_MODELO_DOCUMENTO"), "57");
    {
      TScriptedDriver pergunta;
      pergunta.Reply(mrNo, "Deseja alterar a Transportadora da aba de Transporte ?");
      Digita(f, "DBEdit1", "12");
      EXPECT_TRUE(pergunta.Done()) << pergunta.Pending();
    }
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA"), "31");
    EXPECT_EQ(Campo("RAZAO_SOCIAL"), "LOGISTICA CAMPO GRANDE") << "the carrier's exit still ran";
    // The three changes of party cover the three outcomes: a different carrier is asked about, a
    // party without carriers clears the code, and an empty code takes the proposal. Only the first
    // needs a reply, so a question in the other two would have nothing scripted to answer it.
    Digita(f, "DBEdit1", "11");  // entity 111 has no carrier: cleared without asking
    EXPECT_TRUE(Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").IsNull());
    Digita(f, "DBEdit1", "12");  // none to replace: set without asking
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA"), "30");
  });
}

TEST_F(CamposCabecalho, ProposedCarrierSurvivesSaveAndReopen) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
  Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (5002704, 'CAMPO GRANDE', 'MS')");
  // A script of its own, since the row has to be saved and not dropped as Sessao does.
  TScriptedDriver script;
  Variant chave;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "2");
    Digita(f, "DBEdit1", "12");
    Digita(f, "DBEdit4", "4321");
    Digita(f, "DBEdit19", "5002704");
    Digita(f, "DBEdit22", "5002704");
    EXPECT_EQ(Campo("CID_ORIG_DESC"), "CAMPO GRANDE");
    chave = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
    UserClick(f, "B_Grava");
  });
  lista->B_NovoClick(lista->B_Novo);
  ASSERT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT SEQUENCIAL_TRANSPORTADORA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                  {{"s", chave}}).AsInteger(),
            30);
  // the save closed it (no divergences), so the list no longer shows it: reopened to look again
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = :s", {{"s", chave}});
  Reabre();
  // The key comes back from the database as a Variant and is turned into the int that Sessao
  // takes. Reading the controls' texts, and not the fields, shows that the descriptions are
  // displayed again after reopening.
  Sessao(static_cast<int>(chave.AsFloat()), [&](TCustomForm&) {
    EXPECT_EQ(editor->DBEdit13->Text(), "30");
    EXPECT_EQ(editor->DBText18->Text(), "TRANSPORTES RAPIDO SUL LTDA");
    EXPECT_EQ(editor->DBText3->Text(), "CAMPO GRANDE");
  });
}

// ---- occurrence reports: dates and products ------------------------------------------------------------

TEST_F(CamposCabecalho, LinkedOccurrenceReportLocksDatesAndProducts) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITAR_BOLETIM_OCORRENCIA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3");
  Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_NOVA_DEV_FINANCEIRA = TRUNC(SYSDATE) - 10");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 189.9 WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
  // The report below does not name this outgoing invoice. They meet through order 700, and that is
  // how the editor arrives at the number 3001 expected in Q_BO.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
       "VALUES (1, 1, 3001, 700)");
  Reabre();
  const char* kVinculo = "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, DATA, "
                         "SEQUENCIAL_PEDIDO, OPERACAO, SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA) "
                         "VALUES (8, TRUNC(SYSDATE), 700, 'I', 1010, 1)";
  // The case without a report has to come first, because the link inserted for the second one is
  // not removed again.
  for (bool vinculado : {false, true}) {
    SCOPED_TRACE(vinculado);
    if (vinculado) Exec(kVinculo);
    Sessao(1010, [&](TCustomForm& f) {
      EXPECT_EQ(editor->Q_BO->RecordCount(), vinculado ? 1 : 0);
      if (vinculado) {
        EXPECT_EQ(editor->Q_BO->FieldByName("NF").AsString() + "/" +
                      editor->Q_BO->FieldByName("TIPO_DEVOLUCAO").AsString(),
                  "3001/Integral");
      }
      EXPECT_TRUE(editor->GRB_RegraFinanceira->Visible()) << "an entry date after the new financial return rule";
      TScriptedDriver avisos;
      // Replies are scripted only for the linked case. Without a report the driver stays empty,
      // and Done is true from the start.
      if (vinculado) {
        avisos.Reply(mrOk, "Não é possível alterar a \"Data de Entrada\", pois existe Boletim de Ocorrencia vinculado");
        avisos.Reply(mrOk, "Não é possível alterar o \"Valor Produtos\", pois existe Boletim de Ocorrencia vinculado");
      }
      // The controls are opened by force so that the focus can reach them. The refusal then has to
      // come from their enter handlers and not from a state set when the editor was shown.
      editor->DBDateEdit1->SetEnabled(true);
      editor->DBDateEdit1->SetReadOnly(false);
      editor->DBEdit7->SetEnabled(true);
      UserFocus(f, "DBMemo1");
      UserFocus(f, "DBDateEdit1");
      EXPECT_EQ(editor->DBDateEdit1->ReadOnly(), vinculado);
      // The date reacts by turning read-only after its message, while the products' field refuses
      // the focus with an abort. That is why the date can be entered without an exception and this
      // field cannot.
      if (vinculado) EXPECT_THROW(UserFocus(f, "DBEdit7"), platform::EAbort);
      else UserFocus(f, "DBEdit7");
      EXPECT_TRUE(avisos.Done()) << avisos.Pending();
      // Entering the amount without a report sets it to zero. With one the abort comes before
      // that, so the 189.9 stays.
      EXPECT_EQ(Q().FieldByName("TOTAL_PRODUTOS").AsFloat(), vinculado ? 189.9 : 0)
          << "without a report the amount is typed again from zero";
    });
  }
}

// ---- the key's check at the tax authority -----------------------------------------------------------------

constexpr const char* kChave = "35240611222333000181550010000015011123456702";
// A second key in valid form. It has to pass the editor's own check, because an invalid key is not
// sent and the count of queries would not move.
constexpr const char* kOutraChave = "35240611222333000181550010000015021123456718";

/// The editor against the fakes of the XML-database service and the document manager; model 55
/// electronic, company 2 queries keys (company 1 only where a test says so).
class ChaveSefaz : public CamposCabecalho {
 protected:
  // The two fakes are members, so they are already running when their address and port are written
  // to the settings here. The base SetUp comes first because the rows that follow go into its
  // database.
  void SetUp() override {
    CamposCabecalho::SetUp();
    // The handler reads respostaManager when a request arrives, not now. A test can therefore
    // change the reply in the middle of a session, and the next synchronisation gets it.
    manager.Responde = [this](const platform::http::teste::Pedido&) {
      return platform::http::teste::Resposta{200, respostaManager};
    };
    platform::os::SetSettingForTest("ServicoSDMEndereco", sdm.Url());
    // The fake manager speaks plain http, and without this setting the password is not sent over
    // it. UnusableSettingsSendNothingAndTheKeyIsQueriedOnceMended takes it away to test just that.
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, '127.0.0.1', :p, 'G1', 'fiscal', 's3nha', '|')",
         {{"p", Variant(std::to_string(manager.Porta()))}});
    Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 1");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_PARAMETROS SET CONSULTA_CHAVE_ACESSO_SEFAZ = 1 WHERE CODIGO_EMPRESA = 2");
  }
  // The settings are not held by this object, so they would outlast the fixture. They are taken
  // back before the base TearDown, and later tests do not find them pointing at a fake that is
  // gone.
  void TearDown() override {
    for (const char* a : {"ServicoSDMEndereco", "PermiteSenhaHttpSemTLS"})
      platform::os::SetSettingForTest(a, std::nullopt);
    CamposCabecalho::TearDown();
  }
  // Counts the requests since the fixture was built, not since the session opened. Tests with
  // several sessions note the value first and compare differences.
  std::size_t Consultas() const { return sdm.Pedidos().size(); }
  std::size_t Sincronizacoes() const { return manager.Pedidos().size(); }
  /// Company 1 queries keys too: a new invoice of category 1 shows the panel.
  void ConsultaNaEmpresa1() {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_PARAMETROS SET CONSULTA_CHAVE_ACESSO_SEFAZ = 1 WHERE CODIGO_EMPRESA = 1");
  }
  /// The header a save needs, then the key typed and left.
  static void DigitaNota(TCustomForm& f, const char* chave) {
    // The key comes last because leaving it may query, show messages or throw. By then the
    // category has chosen the model, and party and number are in place, so a refused save can be
    // put down to the key alone.
    Digita(f, "DBEdit28", "1");
    Digita(f, "DBEdit1", "10");
    Digita(f, "DBEdit4", "1501");
    Digita(f, "DBEdit_ChaveAcessoNFe", chave);
  }
  /// B_Grava refused for the key's situation; the editor stays open.
  static void GravacaoRecusada(TCustomForm& f, const std::string& chave, const std::string& situacao) {
    // The message must name both the key and its situation, and the click must abort. Checking
    // that the form still shows makes sure that the refusal did not close the editor, so the steps
    // can go on.
    TScriptedDriver recusa;
    recusa.Reply(mrOk, "Não é permitido gravar essa Nota com a Chave de acesso " + chave +
                           " pois ela se encontra com a situação " + situacao + ", na SEFAZ!");
    EXPECT_THROW(UserClick(f, "B_Grava"), platform::EAbort);
    EXPECT_TRUE(recusa.Done()) << recusa.Pending();
    EXPECT_TRUE(f.Showing());
  }

  teste::SdmFalso sdm;
  platform::http::teste::ServidorFalso manager;
  // The default reply says that no document was found, which ends a synchronisation normally and
  // leads to one more query of the key. Other replies are put in by the tests that need them.
  std::string respostaManager = "137|Nenhum documento localizado|";
};

using teste::Documento;
using teste::kDialogoNaoLocalizada;

TEST_F(ChaveSefaz, AKeyLeftTwiceIsQueriedOnce) {
  ConsultaNaEmpresa1();
  sdm.Documentos({Documento(kChave, "AUTORIZADA"), Documento(kOutraChave, "AUTORIZADA")});
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    EXPECT_TRUE(editor->PnConsultaChaveAcesso->Visible()) << "a new NF-e of a company that queries keys";
    EXPECT_EQ(editor->PnConsultaChaveAcesso->Parent(), editor->Panel25) << "beside the access key";
    Digita(f, "DBEdit_ChaveAcessoNFe", kChave);
    EXPECT_EQ(Consultas(), 1u);
    EXPECT_TRUE(editor->SBResultadoSefazOk->Visible());
    EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
    // Leaves the same key a second time. The exit runs again, so the unchanged count shows that
    // the editor remembers which key it has checked.
    UserFocus(f, "DBEdit_ChaveAcessoNFe");
    UserFocus(f, "DBMemo1");
    EXPECT_EQ(Consultas(), 1u) << "the same key is not queried again";
    Digita(f, "DBEdit_ChaveAcessoNFe", kOutraChave);
    EXPECT_EQ(Consultas(), 2u);
  });
  // An existing invoice does not show the panel.
  Sessao(1003, [&](TCustomForm&) { EXPECT_FALSE(editor->PnConsultaChaveAcesso->Visible()); });
  EXPECT_EQ(Consultas(), 2u);
}

TEST_F(ChaveSefaz, CompanyChangeConsultsTheKeyAgain) {
  sdm.Documentos({Documento(kChave, "AUTORIZADA")});
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    ASSERT_TRUE(editor->DBEdit_ChaveAcessoNFe->Enabled());
    Digita(f, "DBEdit_ChaveAcessoNFe", kChave);
    EXPECT_FALSE(editor->PnConsultaChaveAcesso->Visible()) << "company 1 does not query keys";
    EXPECT_EQ(Consultas(), 0u);
    // The company changes while the key stays as typed. Its exit must show the panel and send the
    // query that company 1 did not ask for, without the key's field being entered again.
    Digita(f, "DBEdit5", "2");
    EXPECT_EQ(Campo("RAZAO_SOCIAL_EMPRESA"), "Frigorífico Modelo S/A");
    EXPECT_EQ(Campo("UF_EMPRESA"), "MS");
    EXPECT_TRUE(editor->PnConsultaChaveAcesso->Visible());
    EXPECT_TRUE(editor->TimerSefaz->Enabled());
    EXPECT_EQ(Consultas(), 1u);
    EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
    // A company the user may not use.
    UserType(f, "DBEdit5", "9");
    TScriptedDriver erro;
    erro.Reply(mrOk, "Empresa não permitida ou não cadastrada!");
    EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
    // The refused company is removed from the header, not just reported, so the invoice cannot go
    // on with a company the user may not use.
    EXPECT_TRUE(Q().FieldByName("CODIGO_EMPRESA").IsNull());
  });
}

TEST_F(ChaveSefaz, ADeniedOrCancelledKeyBlocksTheSave) {
  const std::string antes = Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA").AsString();
  for (const char* situacao : {"DENEGADA", "CANCELADA"}) {
    SCOPED_TRACE(situacao);
    sdm.Documentos({Documento(kChave, situacao)});
    Sessao(0, [&](TCustomForm& f) {
      // Still under company 1, which does not query keys, so the key goes in without a message.
      // The warning then belongs to the change of company that follows.
      DigitaNota(f, kChave);
      {
        TScriptedDriver aviso;  // the company that queries keys queries the key typed
        aviso.Reply(mrOk, std::string("Não é permitido gravar essa Nota pois ela se encontra ") + situacao +
                              " na SEFAZ! Por favor, verifique!");
        Digita(f, "DBEdit5", "2");
        EXPECT_TRUE(aviso.Done()) << aviso.Pending();
      }
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, situacao);
      // The warning itself does not stop the typing; the situation kept in the editor does the
      // blocking when B_Grava is clicked.
      GravacaoRecusada(f, kChave, situacao);
    });
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA").AsString(), antes);
}

TEST_F(ChaveSefaz, TheButtonsActOnTheEditorsStateOfTheCheck) {
  ConsultaNaEmpresa1();
  sdm.Documentos({Documento(kChave, "AUTORIZADA")});
  Sessao(0, [&](TCustomForm& f) {
    Digita(f, "DBEdit28", "1");
    Digita(f, "DBEdit_ChaveAcessoNFe", kChave);
    ASSERT_EQ(Consultas(), 1u);
    // The service now gives another answer for the same key. The exit would not ask again, so the
    // button has to query regardless of what was checked before.
    sdm.Documentos({Documento(kChave, "CANCELADA")});
    TScriptedDriver aviso;
    aviso.Reply(mrOk, "Não é permitido gravar essa Nota pois ela se encontra CANCELADA na SEFAZ!");
    UserClick(f, "SBConsultaSEFAZ");
    EXPECT_TRUE(aviso.Done()) << aviso.Pending();
    EXPECT_EQ(Consultas(), 2u);
    EXPECT_EQ(editor->ErroChaveAcessoSefaz, "CANCELADA");
    const std::size_t sincronizacoes = manager.Pedidos().size();
    sdm.Documentos({Documento(kChave, "AUTORIZADA")});
    UserClick(f, "SBSinconizaSEFAZ");
    // The synchronisation sends one request to the manager and then queries the key again. That
    // query returns the situation as authorised and so lifts the earlier block.
    EXPECT_EQ(manager.Pedidos().size(), sincronizacoes + 1);
    EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N") << "the synchronisation's query found it authorised";
  });
}

TEST_F(ChaveSefaz, ANotFoundKeySynchronisesOnceThenBlocksTheSave) {
  ConsultaNaEmpresa1();
  const std::string antes = Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA").AsString();
  // The two replies differ in whether more documents are waiting, yet the outcome must be the
  // same: one synchronisation for the key, without repeating it to fetch the rest.
  for (const char* resposta : {"137|Nenhum documento localizado|", "138|Há mais|"}) {
    SCOPED_TRACE(resposta);
    respostaManager = resposta;
    sdm.Documentos({});
    const std::size_t sincronizacoes = Sincronizacoes(), consultas = Consultas();
    Sessao(0, [&](TCustomForm& f) {
      {
        TScriptedDriver aviso;
        aviso.AutoOk = false;  // a second message would be a script error
        aviso.Reply(mrOk, kDialogoNaoLocalizada);
        DigitaNota(f, kChave);
        EXPECT_TRUE(aviso.Done()) << aviso.Pending();
      }
      EXPECT_EQ(Sincronizacoes() - sincronizacoes, 1u);
      // The first query misses and starts the synchronisation, whose own query misses again. The
      // message comes after the second miss, and AutoOk is off so that a message after the first
      // one would show up as an error.
      EXPECT_EQ(Consultas() - consultas, 2u) << "the key's query and the synchronisation's";
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "NÃO LOCALIZADA");
      EXPECT_EQ(editor->SincronizaTecnoSpeed, 0);
      // The label on the editor's panel, until the timer's tick at 6000 ms.
      EXPECT_EQ(editor->LblResultadoSefaz->Parent(), editor->PnConsultaChaveAcesso);
      EXPECT_TRUE(editor->LblResultadoSefaz->Visible());
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), "Nota não localizada na SEFAZ! Tente a opção Sincronizar!");
      EXPECT_EQ(editor->LblResultadoSefaz->Font().Color, clRed);
      // Time is moved by the test, so no waiting is involved. 5999 ms leave the label in place,
      // and one more makes 6000, when the timer hides it and resets its text and colour.
      Application->AdvanceTime(5999);
      EXPECT_TRUE(editor->LblResultadoSefaz->Visible());
      Application->AdvanceTime(1);
      EXPECT_FALSE(editor->LblResultadoSefaz->Visible());
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), "");
      EXPECT_EQ(editor->LblResultadoSefaz->Font().Color, clWindowText);
      // The label is gone by now but the block is not. Hiding the message must not touch the
      // stored situation of the key.
      GravacaoRecusada(f, kChave, "NÃO LOCALIZADA");
      // Found after all: the query button lifts the block.
      sdm.Documentos({Documento(kChave, "AUTORIZADA")});
      UserClick(f, "SBConsultaSEFAZ");
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
      EXPECT_TRUE(editor->SBResultadoSefazOk->Visible());
    });
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA").AsString(), antes);
}

// A reply that ends the synchronisation leaves the editor's step at 1 and the key unconfirmed: the save is
// refused, and the key then not found is reported at once, without a second synchronisation.
TEST_F(ChaveSefaz, ManagerRepliesThatEndTheSynchronisationReachTheEditor) {
  ConsultaNaEmpresa1();
  for (const teste::RespostaQueEncerra& k : teste::kRespostasQueEncerram) {
    SCOPED_TRACE(k.nome);
    // The session starts from a confirmed key, so the state checked later is a step back from N
    // and not simply the value the editor began with.
    sdm.Documentos({Documento(kChave, "AUTORIZADA")});
    Sessao(0, [&](TCustomForm& f) {
      DigitaNota(f, kChave);
      ASSERT_EQ(editor->ErroChaveAcessoSefaz, "N");
      const std::size_t consultas = Consultas(), sincronizacoes = Sincronizacoes();
      // Changed only after the key has been confirmed, so that the failing reply reaches the
      // synchronisation started by the button and nothing before it.
      respostaManager = k.resposta;
      UserClick(f, "SBSinconizaSEFAZ");
      EXPECT_EQ(Sincronizacoes() - sincronizacoes, 1u);
      EXPECT_EQ(Consultas(), consultas) << "no query after it";
      EXPECT_TRUE(editor->LblResultadoSefaz->Visible());
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), k.rotulo);
      EXPECT_EQ(editor->LblResultadoSefaz->Font().Color, clRed);
      EXPECT_EQ(editor->SBResultadoSefazErro->Visible(), k.erro);
      EXPECT_FALSE(editor->SBResultadoSefazOk->Visible());
      EXPECT_TRUE(editor->TimerSefaz->Enabled());
      // The step stays at 1 because the synchronisation ended early. The next query that does not
      // find the key reads it as already synchronised, reports at once and puts it back to 0, as
      // the last lines check.
      EXPECT_EQ(editor->SincronizaTecnoSpeed, 1);
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "NÃO LOCALIZADA");
      GravacaoRecusada(f, kChave, "NÃO LOCALIZADA");
      sdm.Documentos({});
      TScriptedDriver aviso;
      aviso.AutoOk = false;
      aviso.Reply(mrOk, kDialogoNaoLocalizada);
      UserClick(f, "SBConsultaSEFAZ");
      EXPECT_TRUE(aviso.Done()) << aviso.Pending();
      EXPECT_EQ(Sincronizacoes() - sincronizacoes, 1u) << "no second synchronisation";
      EXPECT_EQ(Consultas() - consultas, 1u);
      EXPECT_EQ(editor->SincronizaTecnoSpeed, 0);
    });
  }
}

// The field's mask keeps digits only: hostile text reaches the check as the digits it held.
TEST_F(ChaveSefaz, AnInvalidKeyIsNotSentAndBlocksTheSave) {
  ConsultaNaEmpresa1();
  sdm.Documentos({Documento(kChave, "AUTORIZADA")});
  struct Caso {
    const char* digitada;
    const char* guardada;
  };
  // The first key has 43 digits, one short of the 44 of a full key. In the second text the mask
  // drops everything but its two digits, leaving 11.
  const Caso casos[] = {{"3524061122233300018155001000001501112345670", "3524061122233300018155001000001501112345670"},
                        {"' OR 1=1 --", "11"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.digitada);
    const std::size_t consultas = Consultas();
    Sessao(0, [&](TCustomForm& f) {
      DigitaNota(f, k.digitada);
      // Checks what the mask let through before the rest is judged, since the refusal of the save
      // must quote the stored digits and not the text that was typed.
      ASSERT_EQ(Campo("CHAVE_ACESSO_NFE"), k.guardada);
      EXPECT_EQ(Consultas(), consultas) << "nothing is sent";
      EXPECT_TRUE(editor->LblResultadoSefaz->Visible());
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), "Chave de acesso inválida!");
      EXPECT_EQ(editor->LblResultadoSefaz->Font().Color, clRed);
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "NÃO LOCALIZADA");
      GravacaoRecusada(f, k.guardada, "NÃO LOCALIZADA");
      // Typed again as a valid key, it is queried and the block goes.
      Digita(f, "DBEdit_ChaveAcessoNFe", kChave);
      EXPECT_EQ(Consultas() - consultas, 1u);
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
    });
  }
  // An invalid key ends in the same situation as one not found, but it must not start a
  // synchronisation: that belongs to a key that was queried and missed.
  EXPECT_EQ(Sincronizacoes(), 0u);
}

// Settings the check cannot use stop the key's exit with the error before the password is sent: at the query's
// preparation (no query either) or, over plain http, at the synchronisation of a key not found. The key is not
// taken as checked, so leaving it again once they are mended queries it.
TEST_F(ChaveSefaz, UnusableSettingsSendNothingAndTheKeyIsQueriedOnceMended) {
  ConsultaNaEmpresa1();
  struct Caso {
    const char* nome;
    std::function<void()> estraga, conserta;
    const char* erro;
    std::size_t consultas;  // sent before the error
  };
  // Taking the setting away altogether, not writing another value, is what stands for not allowed.
  // It is also the state in which TearDown leaves it.
  const auto permiteHttp = [](bool sim) {
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", sim ? std::optional<std::string>("1") : std::nullopt);
  };
  // The last number tells how far the check gets. Without permission for plain http the query
  // still goes out and the synchronisation stops, so it is 1; a cookie that cannot be built or a
  // missing host stops the preparation, so it is 0.
  const Caso casos[] = {
      {"plain http not allowed", [&] { permiteHttp(false); }, [&] { permiteHttp(true); }, "sem TLS", 1},
      {"a password that splits the cookie",
       [this] { Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_SENHA = 'a;grupo=x'"); },
       [this] { Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_SENHA = 's3nha'"); }, "não pode ser enviado", 0},
      {"no host", [this] { Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_HOST = NULL"); },
       [this] { Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_HOST = '127.0.0.1'"); },
       "Atenção! Host não configurado para CNPJ 12345678000195", 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    sdm.Documentos({});
    const std::size_t consultas = Consultas();
    Sessao(0, [&](TCustomForm& f) {
      // The settings are spoilt with the editor already open, and mended in the same session. The
      // check must therefore read them each time it runs and not keep what it found at the show.
      k.estraga();
      ClearTranscript();
      {
        TScriptedDriver erro;
        erro.Reply(mrOk, k.erro);
        // The exception is caught instead of merely expected, so that it can be passed to the
        // application's handler as in a running program. That handler shows the error, and the
        // script checks its text.
        try {
          DigitaNota(f, kChave);
          ADD_FAILURE() << "the key's exit went on";
        } catch (const platform::Exception&) {
          Application->HandleException(&f);
        }
        EXPECT_TRUE(erro.Done()) << erro.Pending();
      }
      // The transcript was cleared after the settings were changed, so it covers this attempt
      // alone. Neither the usual password nor the start of the altered one may appear in what was
      // shown.
      for (const char* senha : {"s3nha", "a;grupo"}) EXPECT_EQ(TranscriptText().find(senha), std::string::npos);
      EXPECT_EQ(Consultas() - consultas, k.consultas);
      EXPECT_EQ(Sincronizacoes(), 0u);
      k.conserta();
      sdm.Documentos({Documento(kChave, "AUTORIZADA")});
      // The same key is typed again. It is queried because the failed attempt did not record it as
      // checked; otherwise the user would have to change the key to get it confirmed.
      Digita(f, "DBEdit_ChaveAcessoNFe", kChave);
      EXPECT_EQ(Consultas() - consultas, k.consultas + 1);
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
    });
  }
}

}  // namespace
}  // namespace entry_invoice
