// EditorNota_test.cpp - the entry-invoice record editor: opened from the
// list for a new and an existing invoice, the screen state by situation,
// closing a divergent invoice, the header's validation chain as a table of
// posts, the origin walk, the own NF-e number and failed saves.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"
#include "suite/Suite.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// The fixture keeps one list form and the detail editor that came with it for the whole test. Both
// work on the list's query Q_Nota_Entrada: a test positions that query with Locate and the editor
// then edits the current row, so changes made through Q() are what the editor's Grava saves.
class EditorNota : public teste::NotaSuite {
 protected:
  // The base SetUp runs first, then ListaComEditor fills `lista` through its argument and returns
  // the editor. The fatal assertion stops googletest from running a test body with a null editor.
  void SetUp() override {
    NotaSuite::SetUp();
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
  }
  // Undoes SetUp in reverse: the list is freed before the base class takes down what it was built
  // on. Only the list is freed here, so `editor` must not be used after this until SetUp assigns
  // it again.
  void TearDown() override {
    lista->Free();
    NotaSuite::TearDown();
  }
  // Read through the list at every call instead of being stored, so after a TearDown and SetUp in
  // the middle of a test it refers to the new list's query.
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  /// The invoice in edit state with `muda` applied, saved as the editor saves; "" when saved, else "recusada".
  std::string Grava(int seq, const std::function<void(TQuery&)>& muda) {
    // EXPECT rather than ASSERT, since googletest's fatal assertions can only be used in functions
    // returning void and this one returns the outcome.
    EXPECT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    // Altera has to come before `muda`: field values can only be set once the dataset is in edit
    // state.
    editor->Altera();
    muda(Q());
    // Only EAbort counts as a refusal. A database error or another exception type leaves the
    // helper and fails the test, so it can't pass for a refusal. After "recusada" the row is still
    // in edit state and the caller has to cancel it or go on with it.
    try {
      editor->Grava();
      return "";
    } catch (const platform::EAbort&) {
      return "recusada";
    }
  }
  // Returns a query's single value as text, so counts and dates alike are compared as strings.
  std::string Coluna1(const std::string& sql) { return Valor(sql).AsString(); }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

TEST_F(EditorNota, NewInvoiceFromTheListGetsDefaultsAndFocusesTheCategory) {
  Exec("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 598");  // the company in Uruguay: a new invoice gets series A
  TScriptedDriver script;
  // Handlers and replies are queued before the call that opens the form and are used up in that
  // order. Done() at the end tells whether something queued was left over, which would mean that a
  // form or question never appeared.
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes Nota Entrada");
    EXPECT_EQ(Q().State(), TDataSetState::dsInsert);
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28));
    // The counterpart of the existing invoice's test: category and currency can be edited on a new
    // row and are locked on a stored one.
    EXPECT_TRUE(editor->DBEdit28->Enabled() && editor->b_categoria->Enabled() && editor->DBEdit31->Enabled() &&
                editor->b_moeda->Enabled());
    EXPECT_EQ(editor->DBEdit28->Color(), clWindow);
    EXPECT_EQ(Q().FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
    EXPECT_EQ(Q().FieldByName("SERIE").AsString(), "A");
    EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), "A");
    EXPECT_EQ(Q().FieldByName("DESCRICAO_SITUACAO").AsString(), "ABERTA");
    EXPECT_EQ(Q().FieldByName("TIPO_FRETE").AsString(), "C");
    // The key is already there while the row is still in insert state. The fixtures' keys lie
    // around 1001, so a value above 100000 also shows that it was not taken from one of them.
    EXPECT_GT(Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), 100000);
    EXPECT_GT(Q().FieldByName("SENHA").AsFloat(), 0);
    EXPECT_EQ(editor->Label1->Caption(), "Fornecedor");
    // 0 for a new invoice; the test of an existing one expects 1.
    EXPECT_EQ(editor->auxT, 0);
    EXPECT_EQ(editor->b_conferir_nota->Caption(), "&Fechar Nota");
    UserClick(f, "B_Sair");  // untouched: its defaults are no change, nothing is asked
  });
  // Once a value changes, closing asks.
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    // One changed field is enough to turn the silent close of the first handler into a question.
    Q().FieldByName("OBSERVACOES").SetAsString("conferir");
    UserClick(f, "B_Sair");
  });
  // Answering No drops the inserted row, which the equal counts before and after confirm.
  script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
  const std::string antes = Coluna1("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA");
  // The two calls match the two handlers in order: the first opening is left untouched, the second
  // is changed and then discarded.
  lista->B_NovoClick(lista->B_Novo);
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Coluna1("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA"), antes);
}

TEST_F(EditorNota, ExistingInvoiceOpensLockedOnItsNumber) {
  // The double click opens whatever row is current, so the query is positioned on 1001 first.
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    // The currency field itself follows the lock of items and payables, which runs afterwards.
    EXPECT_FALSE(editor->DBEdit28->Enabled() || editor->b_categoria->Enabled() || editor->b_moeda->Enabled());
    // The colour goes with the lock: clMenu when locked, against clWindow for the same field on a
    // new invoice.
    EXPECT_EQ(editor->DBEdit28->Color(), clMenu);
    EXPECT_EQ(editor->auxT, 1);
    // The number follows the category field: locked, so the focus falls to the items tab.
    EXPECT_NE(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28));
    EXPECT_EQ(editor->PageControl1->ActivePage(), editor->TabSheetItens);
    UserClick(f, "B_Sair");
  });
  // The event handler is called directly with a null sender; the row to open comes from the
  // query's position.
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// The header's date edits show what is stored, as the list does, and a typed issue date stays after the save.
TEST_F(EditorNota, DateEditsShowTheStoredDatesAndATypedOneAfterTheSave) {
  // Gives both dates in one string, such as "05/03/2024 01/03/2024": ten characters, a space and
  // ten more. From offset 11 on it is the issue date, and the first 11 characters are the entry
  // date with the space.
  const std::string datas =
      "SELECT TO_CHAR(DATA_ENTRADA, 'DD/MM/YYYY') || ' ' || TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY') "
      "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001";
  const std::string guardadas = Coluna1(datas);
  // Guards the substr offsets used below. In Oracle a null date joins as an empty string, so one
  // missing date would leave 11 characters instead of 21.
  ASSERT_EQ(guardadas.size(), 21u);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  EXPECT_EQ(Q().FieldByName("DATA_EMISSAO").DisplayText(), guardadas.substr(11)) << "the list's column";
  // Two days before the entry date, so the typed issue date never falls after the entry.
  const std::string digitada = platform::DateToStr(Q().FieldByName("DATA_ENTRADA").AsDateTime() - 2);
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(editor->DBDateEdit1->DisplayText() + " " + editor->dbDataEmissao->DisplayText(), guardadas);
    UserType(f, "dbDataEmissao", digitada);
    // EditText is what the user typed, still unsaved; DisplayText, checked after the save, is what
    // the control shows for the field.
    EXPECT_EQ(editor->dbDataEmissao->EditText(), digitada);
    // Saving by a direct call leaves the form open, so the control can be looked at after the save
    // and before the close.
    editor->Grava();
    EXPECT_EQ(editor->dbDataEmissao->DisplayText(), digitada) << "the typed date stays shown";
    // No reply is queued for this close: once saved, the record counts as unchanged and nothing is
    // expected to be asked.
    UserClick(f, "B_Sair");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
  // The entry date must come through the save untouched while the issue date takes the typed
  // value.
  EXPECT_EQ(Coluna1(datas), guardadas.substr(0, 11) + digitada);
}

TEST_F(EditorNota, ScreenStateBySituation) {
  // One row per situation: the invoice used, the situation code written to it, the caption of the
  // close/reopen button, and whether the protocol button, that close/reopen button and the save
  // button are enabled.
  struct Caso {
    int seq;
    const char* situacao;
    const char* legenda;
    bool protocolo, fechar, grava;
  };
  // Caption and enabling are separate things. F, C and R all offer "&Reabrir Nota", but only F can
  // use it; A and O both show "&Fechar Nota", but O has it disabled. The protocol is open for F
  // alone, and O is the only situation that also blocks saving.
  const Caso casos[] = {
      {1001, "A", "&Fechar Nota", false, true, true},   {1006, "F", "&Reabrir Nota", true, true, true},
      {1005, "O", "&Fechar Nota", false, false, false}, {1007, "C", "&Reabrir Nota", false, false, true},
      {1008, "R", "&Reabrir Nota", false, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.situacao);
    // The situation is written straight to the table, behind the open query, which is why the
    // query is closed and opened again below.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = :s WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"s", Variant(c.situacao)}, {"n", Variant(c.seq)}});
    // Parameters take effect at the next Open, so they are set before the query is reopened. With
    // them the rows in closed, cancelled and denied situations can be located below.
    lista->Q_Nota_Entrada->ParamByName("FECHADA").SetAsString("S");
    lista->Q_Nota_Entrada->ParamByName("CANCELADA").SetAsString("S");
    lista->Q_Nota_Entrada->ParamByName("DENEGADA").SetAsString("S");
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(c.seq)));
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      EXPECT_EQ(editor->b_conferir_nota->Caption(), c.legenda);
      EXPECT_EQ(editor->btnProtocolo->Enabled(), c.protocolo);
      EXPECT_EQ(editor->Protocolo1->Enabled, c.protocolo);
      EXPECT_EQ(editor->b_conferir_nota->Enabled(), c.fechar);
      EXPECT_EQ(editor->B_Grava->Enabled(), c.grava);
      EXPECT_TRUE(editor->b_modifica_item->Enabled()) << "rows can still be opened";
      // O locks the screen only in part: the header's left panel and the taxes tab are closed,
      // while items, checking and sending for analysis stay available.
      if (std::string(c.situacao) == "O") {
        EXPECT_FALSE(editor->TabSheetImpostos->Enabled());
        EXPECT_TRUE(editor->TabSheetItens->Enabled());
        EXPECT_TRUE(editor->TabSheetConferencia->Enabled());
        EXPECT_TRUE(editor->b_EnviarAnalise->Enabled());
        EXPECT_FALSE(editor->pnTopoEsquerdo->Enabled());
      }
      UserClick(f, "B_Sair");
    });
    // Queued in case the close asks; a locked situation may not ask at all. That is why this test
    // checks Error() at the end and not Done(), which would also object to an unused reply. The
    // text is only the beginning of the full question.
    script.Reply(mrNo, "Dados alterados");
    editor->HabilitaFornecedorOuCliente(0);
    editor->AlteraRegistro(Q());
    EXPECT_EQ(script.Error(), "");
  }
}

// One opening of the form takes two handlers: after the No the form stays on screen and is driven
// again, so the second handler runs without another AlteraRegistro call.
TEST_F(EditorNota, ClosingADivergentInvoiceAnsweringNoKeepsItOpen) {
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1002)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  script.Reply(mrNo, "Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?");
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    // The refused close must not have posted or cancelled the row.
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    UserClick(f, "B_Sair");
  });
  // The second answer lets the form go. Had the first No closed it, this handler and reply would
  // be left over and Done() would fail.
  script.Reply(mrYes, "Ainda possue(m) divergência(s)");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// The same editor object is shown twice, so values kept in its members and labels outlive a show
// and have to be reset at the next one. The first show leaves marks and the second must not see
// them.
TEST_F(EditorNota, TwoShowsLeaveNothingBehind) {
  TScriptedDriver script;
  for (int seq : {1001, 1003}) {
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    // `seq` is captured by copy because the script that holds the handler lives longer than the
    // loop's iteration.
    script.On("F_Nota_Entrada_Detalhe_Novo", [&, seq](TCustomForm& f) {
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
      EXPECT_EQ(editor->v_ChaveAcessoNfe, "");
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), "");
      // The remembered supplier has to be the one of the row now open, not the one kept from the
      // previous show.
      EXPECT_EQ(editor->v_codigo_fornecedor_old, Q().FieldByName("CODIGO_FORNECEDOR").AsFloat());
      EXPECT_EQ(Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), seq);
      // Dirties the three values checked above: on the first pass for the second show to find
      // reset, on the second without effect.
      editor->ErroChaveAcessoSefaz = "CANCELADA";
      editor->v_ChaveAcessoNfe = "x";
      editor->LblResultadoSefaz->SetCaption("erro");
      UserClick(f, "B_Sair");
    });
    editor->AlteraRegistro(Q());
  }
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// At show the header discount is open only while no item carries one, and the freight
// letter the invoice was generated for is shown with its number; without one its group is hidden.
TEST_F(EditorNota, ShowSetsTheHeaderDiscountAndTheFreightLetter) {
  // Builds the path from invoice to document: invoice 1001 points to freight letter 55, which is
  // linked to CTE 77 with number 4321 and series 1. Invoice 1003 gets no letter.
  Exec("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE) VALUES (77, 4321, 1)");
  Exec("INSERT INTO TALVO_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE) VALUES (55, 77)");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CARTA_FRETE = 55 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  // `descontoItem` does two jobs: a negative value means that no test item is inserted, zero or
  // more is the discount of item 9901. The last member has a default, so rows that don't need it
  // can leave it out.
  struct Caso {
    int seq;
    double descontoItem;  // < 0: no item
    bool descontoAberto, carta;
    bool ativoPermanente = false;  // the category credits fixed assets' ICMS: the header amounts stay locked
  };
  // An item with discount 0 leaves the header discount open just as no item does; 5 or 2.5 closes
  // it. The last case has no item discount at all and is still locked, because of the category's
  // flag. The letter depends on the invoice only: shown for 1001, hidden for 1003.
  const Caso casos[] = {
      {1001, -1, true, true},
      {1001, 0, true, true},
      {1001, 5, false, true},
      {1003, 2.5, false, false},
      {1001, -1, false, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.seq) + " " + std::to_string(c.descontoItem) + (c.ativoPermanente ? " CIAP" : ""));
    // Without a WHERE clause the flag reaches whichever category the invoice has, and writing it
    // in every case also clears what an earlier case set.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_ICMS_ATIVO_PERMANENTE = :a",
         {{"a", Variant(c.ativoPermanente ? 1 : 0)}});
    // Removes the item of the case before, so its key can be inserted again and the negative cases
    // really run without it.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 9901");
    if (c.descontoItem >= 0)
      Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "VALOR_DESCONTO_ITEM) VALUES (9901, :n, 7101, :d)",
           {{"n", Variant(c.seq)}, {"d", Variant(c.descontoItem)}});
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(c.seq)));
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      EXPECT_EQ(editor->DBEdit8->Enabled(), c.descontoAberto);
      EXPECT_EQ(editor->DBEdit8->Color(), c.descontoAberto ? clWindow : clMenu);
      EXPECT_EQ(editor->gbCartaFrete->Visible(), c.carta);
      // The letter's query is opened only when there is a letter, in step with the visible group.
      EXPECT_EQ(editor->Q_CartaFrete->Active(), c.carta);
      // The digits end in 1 followed by 4321, the series and number inserted above. The caption is
      // compared as text, so its leading zeros count.
      if (c.carta) { EXPECT_EQ(editor->DBTextCartaFrete->Caption(), "0000000014321"); }
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Dados alterados");
    lista->view_NotasEntradaDblClick(nullptr);
    EXPECT_EQ(script.Error(), "");
  }
}

// An imported invoice from a product reception opens with the order group locked: the
// order buttons' clicks are detached, the cattle orders' stay; a later tab change, with the
// group enabled again, attaches them back.
TEST_F(EditorNota, ImportedInvoiceDetachesTheOrderButtonsWhileTheirGroupIsLocked) {
  // Both invoices get origin R and differ in IMPORTADA, so a difference in the buttons can only
  // come from the import flag.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 1, ORIGEM = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0, ORIGEM = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  for (int seq : {1001, 1003}) {
    SCOPED_TRACE(seq);
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      const bool importada = seq == 1001;
      // An event without a handler converts to false. The explicit cast is needed because
      // EXPECT_EQ compares two values and does not convert by itself.
      EXPECT_EQ(static_cast<bool>(editor->b_add_ordem->OnClick), !importada);
      EXPECT_EQ(static_cast<bool>(editor->b_exclui_ordem->OnClick), !importada);
      EXPECT_TRUE(editor->btnAdicionaOc->OnClick && editor->btnExcluiOc->OnClick);
      // Enabling the group does not bring the handlers back: for the imported invoice the group is
      // enabled here while the two clicks are still detached. Only the tab change below attaches
      // them.
      ASSERT_TRUE(editor->GroupBox1->Enabled()) << "the whole-screen unlock enables every group again";
      // Going to another tab first makes the return to the items a real change of page, so the
      // page-change handling runs.
      UserSelectTab(f, "tabAnexos");
      UserSelectTab(f, "TabSheetItens");
      EXPECT_TRUE(editor->b_add_ordem->OnClick && editor->b_exclui_ordem->OnClick);
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Dados alterados");
    lista->view_NotasEntradaDblClick(nullptr);
    EXPECT_EQ(script.Error(), "");
  }
}

// The grid, the search box, the selection count and a new row all work on the
// item record's own dataset: its columns, its update statements, its defaults.
TEST_F(EditorNota, ItemsAreTheItemRecordWithItsDefaults) {
  // Materials 7 and 8 differ in name, so the search by description can tell the items apart.
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (7, 'MILHO')");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (8, 'SOJA')");
  Exec("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (3, 'SEDE', 1)");
  // Clears the invoice's own items so that the count of exactly three below refers to the rows
  // inserted here.
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  // The tuples hold only what varies. The insert at size() - 1 puts the common values before the
  // closing parenthesis: "(901, 7, 1101, '020')" becomes "(901, 7, 1101, '020', 1003, 3)", the
  // invoice and the warehouse.
  for (const char* item : {"(901, 7, 1101, '020')", "(902, 8, 1101, '040')", "(903, 7, 1102, NULL)"})
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, "
                     "CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, SEQUENCIAL_NOTA_ENTRADA, "
                     "CODIGO_ALMOXARIFADO) VALUES ") +
         std::string(item).insert(std::string(item).size() - 1, ", 1003, 3"));
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    TQuery& itens = *editor->Q_Item_Entrada;
    // Identity of the objects, not equality of content: the record's dataset must carry the form's
    // update object, and the form's data source must point to that same dataset.
    EXPECT_EQ(itens.UpdateObject, editor->Upd_Item_Entrada);
    EXPECT_EQ(editor->DS_Item_Entrada->DataSet(), &itens);
    ASSERT_EQ(editor->view_ItensEntrada->RecordCount(), 3);
    // A computed field: the material's code padded to six digits and its name, 7 and MILHO giving
    // "000007 - MILHO".
    EXPECT_EQ(itens.FieldByName("MATERIAL").AsString(), "000007 - MILHO");
    // the search by description finds the computed name
    UserSelect(f, "cbCampoPesq", 1);
    // Two lower-case letters are enough: "so" finds SOJA, the name of material 8, which only item
    // 902 has.
    UserType(f, "edtPesq", "so");
    EXPECT_EQ(itens.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsInteger(), 902);
    // two rows ticked
    for (int seq : {901, 903}) {
      ASSERT_TRUE(itens.Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(seq)));
      // Edit and Post go through the item dataset, as a tick in the grid would, and not through
      // SQL.
      itens.Edit();
      itens.FieldByName("SELECIONADO").SetAsInteger(1);
      itens.Post();
    }
    // Rows 901 and 903 are ticked and 902 between them is not, so the count has to go over the
    // rows and can't stop at the first unticked one.
    EXPECT_EQ(editor->ContaItensSelecionados(), 2);
    // a new row: the invoice's key, the last item's CFOP (not its null situation), PIS/COFINS 70
    itens.Append();
    EXPECT_EQ(itens.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 1003);
    EXPECT_GT(itens.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat(), 0);
    // Item 903 is the last row, with 1102 and a null situation. The new row takes both as they
    // are: it must not reach back to 902 for its '040'.
    EXPECT_EQ(itens.FieldByName("CODIGO_NATUREZA_OPERACAO").AsInteger(), 1102);
    EXPECT_TRUE(itens.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").IsNull());
    EXPECT_EQ(itens.FieldByName("SITUACAO_TRIBUTARIA_PIS").AsString(), "70");
    EXPECT_EQ(itens.FieldByName("TPVIA_TRANSPORTE_INTERMEDIARIO").AsInteger(), 1);
    // The appended row was only needed for its defaults. Cancelling it leaves nothing pending, so
    // the close that follows asks nothing.
    itens.Cancel();
    UserClick(f, "B_Sair");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(EditorNota, ItemsTabGeneratesTheOrdersItemsAfterSaving) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET GERAR_ITEM_ENTRADA = 1");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, COMPOSTO) VALUES (7, 'MILHO', 0)");
  Exec("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (3, 'SEDE', 1)");
  // The order has a single line of 10 units at 2.5, which is where the item's total of 25 further
  // down comes from.
  Exec("INSERT INTO TALVO_MAT.ITEM_ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
       "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, CODIGO_ALMOXARIFADO) VALUES (2024, 1, 1, 7, 10, 2.5, 3)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO) "
       "VALUES (2024, 1, SYSDATE - 100)");
  // Links left from the fixture would bring other orders into the generation, so order 2024/1 is
  // made the only one delivered by this invoice.
  Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
       "NUMERO_ORDEM_COMPRA) VALUES (1003, 2024, 1)");
  // The invoice has to start without items: then the one item found later can only be the
  // generated one.
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    // Makes the header dirty, so the check of OBSERVACOES below shows that the tab change saved
    // it.
    UserType(f, "DBMemo1", "observado");
    // An existing invoice opens on the items tab, and choosing the page already shown would be no
    // change. The page is therefore switched in code first, and only the second switch is made as
    // a user would.
    editor->PageControl1->SetActivePage(editor->TabSheetImpostos);
    UserSelectTab(f, "TabSheetItens");
    EXPECT_EQ(Coluna1("SELECT OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
              "observado") << "the header is saved first";
    EXPECT_EQ(editor->Q_Item_Entrada->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Item_Entrada->FieldByName("NOME_MATERIAL").AsString(), "MILHO");
    // 10 units at 2.5 from the order's line.
    EXPECT_EQ(editor->Q_Item_Entrada->FieldByName("VALOR_TOTAL").AsFloat(), 25);
    // The save posts the row, so the editor has to put it back in edit state for the user to go on
    // working.
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_FALSE(editor->DBEdit3->Enabled()) << "an invoice with items locks its series";
    // The taxes tab generates the automatic lines before listing the natures.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, ICMS = 12 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    // The nature is added so that code 1102, just given to the item, exists for the taxes tab to
    // list.
    Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, NOME, OPERACAO) "
         "VALUES (1102, 'DE', 'COMPRA PARA COMERCIALIZAÇÃO', 'E')");
    UserSelectTab(f, "TabSheetImpostos");
    // Base 25 is the item's total and the credit is 12 percent of it, 3. The last part is the
    // line's stored origin, A, as expected of a generated line.
    EXPECT_EQ(Coluna1("SELECT CODIGO_NATUREZA_OPERACAO || '/' || BASE_CALCULO || '/' || IMPOSTO_CREDITADO || '/' "
                      "|| ORIGEM FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
              "1102/25/3/A");
    EXPECT_EQ(editor->Edit1->Items().Count(), 1);
    UserClick(f, "B_Sair");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// ---- the chain ----------------------------------------------------------------------------

TEST_F(EditorNota, ChainRefusalsAndCorrections) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
  // Case "CT-e fechado" works on invoice 1006, a closed one, which the query has to return for
  // Locate to find it.
  Q().ParamByName("FECHADA").SetAsString("S");
  // `muda` plays the user's changes in the editor, `prepara` changes database or form state before
  // the query is reopened, and `confere` looks at the stored row. The last two default to empty
  // functions, which test as false and are skipped.
  struct Caso {
    const char* nome;
    int seq;
    std::function<void(TQuery&)> muda;
    const char* mensagem;  ///< the refusal's text, "" when saved
    std::function<void()> prepara = {};
    std::function<void()> confere = {};  ///< what a pass stored
  };
  // The text is spliced into the SELECT, so an expression works as well as a column name; one case
  // passes an NVL to tell null from a value. Only invoice 1003 is read.
  auto gravado = [&](const char* coluna) {
    return Coluna1(std::string("SELECT ") + coluna +
                   " FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  };
  // Ledger accounts of the unified chart, by commitment: 77 with cost object 5, 78 without cost centre,
  // 79 of the head company of which company 1 is a branch, 80 with a child account, 82 none.
  auto plano = [&] {
    // `editor` is the fixture's member, read when the lambda runs, so the setting lands on the
    // editor of the current case and not on one already freed.
    editor->plano_contas_unificado = 1;
    for (int e : {77, 78, 79, 80, 81, 82})
      Exec("INSERT INTO TALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (:e, 'E')", {{"e", Variant(e)}});
    Exec("INSERT INTO TALVO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO) VALUES (5, 'LAVOURA')");
    // Account 81 exists only to be the child of 80, which makes 80 a parent. Account 79 is stored
    // under company 2, and the branch row below ties company 1 to it.
    Exec("INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, CONTA_PAI, "
         "POSSUI_CENTRO_CUSTO) SELECT 1, 1, 77, NULL, 1 FROM DUAL UNION ALL SELECT 2, 1, 78, NULL, 0 FROM DUAL "
         "UNION ALL SELECT 3, 2, 79, NULL, 1 FROM DUAL UNION ALL SELECT 4, 1, 80, NULL, 1 FROM DUAL "
         "UNION ALL SELECT 5, 1, 81, 80, 1 FROM DUAL");
    Exec("INSERT INTO TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (1, 5)");
    Exec("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)");
  };
  // Returns the change to apply. The arguments are captured by copy because the returned function
  // runs long after this call has ended.
  auto conta = [](int empenho, Variant objeto) {
    return [=](TQuery& q) {
      q.FieldByName("CODIGO_EMPENHO").SetValue(Variant(empenho));
      q.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(objeto);
    };
  };
  // Stamped invoices: T1 of supplier 10 valid twice, T2 of supplier 11.
  auto timbrados = [&] {
    Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
    // Closed so that the configuration is read again and the new country code is seen.
    lista->Q_ConfigTalvo->Close();
    // T1's first row is valid for 200 days and its second for 100. The expected id 2 is therefore
    // the earlier expiry and not merely the first row found; T2 has the same 100 days but belongs
    // to another supplier.
    Exec("INSERT INTO TALVO_FIS.CONTROLE_TIMBRADO (ID_CONTROLE_TIMBRADO, NUMERO_TIMBRADO, DATA_VALIDADE, "
         "CODIGO_FORNECEDOR) SELECT 1, 'T1', TRUNC(SYSDATE) + 200, 10 FROM DUAL UNION ALL "
         "SELECT 2, 'T1', TRUNC(SYSDATE) + 100, 10 FROM DUAL UNION ALL SELECT 3, 'T2', TRUNC(SYSDATE) + 100, 11 FROM DUAL");
  };
  // A devolution complement: its origin is looked for among the customer's invoices (1010: customer 20, 77/1).
  auto devolucaoComplemento = [&] {
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1, NOTA_COMPLEMENTO = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  };
  // Builds both sides of the comparison: with 9999 no origin exists, with 77 it does, and
  // `situacao` decides whether the save is also a closing one.
  auto complementa = [](int numero, const char* situacao) {
    return [=](TQuery& q) {
      q.FieldByName("CODIGO_CLIENTE").SetAsInteger(20);
      q.FieldByName("NOTA_COMPLEMENTO").SetAsInteger(numero);
      q.FieldByName("SERIE_COMPLEMENTO").SetAsString("1");
      q.FieldByName("SITUACAO").SetAsString(situacao);
    };
  };
  // A physical reception of number/1 from supplier 10, the flow "EN".
  auto recepcao = [&](int numero, const char* categoria) {
    lista->vFluxoEntrada = "EN";
    Exec("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, SERIE, "
         "ID_ENTIDADE, TIPO_DOCUMENTO, DATA_RECEPCAO) VALUES (1, 1, :n, '1', 110, 'N', TRUNC(SYSDATE))",
         {{"n", Variant(numero)}});
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ") + categoria +
         " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  };
  // Covers the cases that change one field. Null is passed as Variant::Null(), so clearing a field
  // needs no form of its own.
  auto campo = [](const char* f, Variant v) { return [=](TQuery& q) { q.FieldByName(f).SetValue(v); }; };
  // Several cases come in pairs that fix a limit. Series 919 and 970 are refused while 920 and 969
  // pass, so both ends are included. The same CT-e model is refused on open invoice 1003 for its
  // missing cities and accepted on closed 1006. A complement whose origin 9999-1 doesn't exist is
  // saved while open and refused only when closing.
  const Caso casos[] = {
      {"API", 1003, campo("IMPORTACAO_BRIVANTA_API", Variant(1)), "importado pela API Contábil"},
      {"produtor 919", 1003, campo("SERIE", Variant("919")), "fora do invervalo permitido (920 a 969)",
       [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 920", 1003, campo("SERIE", Variant("920")), "", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 969", 1003, campo("SERIE", Variant("969")), "", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 970", 1003, campo("SERIE", Variant("970")), "fora do invervalo", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"sem fornecedor", 1003, campo("CODIGO_FORNECEDOR", Variant::Null()), "Informe o Fornecedor para prosseguir"},
      {"chave cancelada", 1003, campo("CHAVE_ACESSO_NFE", Variant("3524")), "pois ela se encontra com a situação CANCELADA",
       [&] { editor->ErroChaveAcessoSefaz = "CANCELADA"; }},
      {"fornecedor inativo", 1003, [](TQuery&) {}, "Esse Fornecedor encontra-se inativado",
       [&] { Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 110"); }},
      {"total negativo", 1003, campo("VALOR_TOTAL", Variant(-1)), "O valor total não pode ser negativo!"},
      {"complemento igual", 1003,
       [](TQuery& q) {
         // Copied from the row itself, so the complement equals the invoice whatever number and
         // series the fixture gives it.
         q.FieldByName("NOTA_COMPLEMENTO").SetValue(q.FieldByName("NOTA_ENTRADA").Value());
         q.FieldByName("SERIE_COMPLEMENTO").SetValue(q.FieldByName("SERIE").Value());
       },
       "não pode ser igual ao N° da NF Complementar"},
      {"categoria sem permissão", 1003, [](TQuery&) {}, "Usuário não possui permissão para a Categoria",
       [&] { Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"); }},
      {"CT-e sem cidades", 1003, campo("CODIGO_MODELO_DOCUMENTO", Variant("57")), "informar o campo Município Origem"},
      {"CT-e fechado", 1006, campo("CODIGO_MODELO_DOCUMENTO", Variant("57")), ""},
      {"recepção exigida", 1003, [](TQuery&) {}, "Solicita Recepção , porém não existe recepção",
       [&] { Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITA_NUMERO_RECEPCAO = 1"); }},
      {"recepção de categoria que não atualiza estoque", 1003, [](TQuery&) {},
       "do tipo \"não atualiza estoque entrada\", porém existe recepção para esta nota.\rNão é possível",
       [&] { recepcao(1503, "ATUALIZA_ESTOQUE_ENTRADA = 'N'"); }},
      {"complemento: a recepção da origem", 1003,
       [](TQuery& q) {
         q.FieldByName("NOTA_COMPLEMENTO").SetAsInteger(1501);
         q.FieldByName("SERIE_COMPLEMENTO").SetAsString("1");
       },
       "Não existe recepção para esta nota. É necessário recepcionar a mercadoria.",
       [&] { recepcao(1501, "ATUALIZA_ESTOQUE_ENTRADA = 'S', SOLICITA_NUMERO_RECEPCAO = 1, NOTA_COMPLEMENTO = 1"); }},
      {"plano unificado: conta de um só objeto o preenche", 1003, conta(77, Variant::Null()), "", plano,
       [&] { EXPECT_EQ(gravado("CODIGO_OBJETO_CUSTO"), "5"); }},
      {"plano unificado: objeto da conta", 1003, conta(77, Variant(5)), "", plano,
       [&] { EXPECT_EQ(gravado("CODIGO_OBJETO_CUSTO"), "5"); }},
      {"plano unificado: conta sem centro de custo limpa o objeto", 1003, conta(78, Variant(5)), "", plano,
       [&] { EXPECT_EQ(gravado("NVL(TO_CHAR(CODIGO_OBJETO_CUSTO), 'vazio')"), "vazio"); }},
      {"plano unificado: conta da matriz", 1003, conta(79, Variant(5)), "", plano},
      {"plano unificado: conta com filhas", 1003, conta(80, Variant::Null()),
       "Conta Contábil inválida, não pertencente á empresa", plano},
      {"plano unificado: sem conta", 1003, conta(82, Variant::Null()), "Conta Contábil inválida", plano},
      {"timbrado desconhecido", 1003, campo("NUMERO_TIMBRADO", Variant("T9")),
       "Número Timbrado inválido ou não cadastrado!", timbrados},
      {"timbrado de outro fornecedor", 1003, campo("NUMERO_TIMBRADO", Variant("T2")), "Número Timbrado inválido",
       timbrados},
      {"timbrado válido duas vezes: a validade mais cedo", 1003, campo("NUMERO_TIMBRADO", Variant("T1")), "",
       timbrados, [&] { EXPECT_EQ(gravado("ID_CONTROLE_TIMBRADO"), "2"); }},
      {"complemento de devolução sem origem, aberto", 1003, complementa(9999, "V"), "", devolucaoComplemento},
      {"complemento de devolução sem origem, fechando", 1003, complementa(9999, "F"),
       "\" e necessita da NF de Origem. \rA NF informada (9999-1) não existe.",
       devolucaoComplemento},
      {"complemento de devolução com origem, fechando", 1003, complementa(77, "F"), "", devolucaoComplemento,
       [&] { EXPECT_EQ(gravado("SITUACAO"), "F"); }},
  };
  // Each case on a fresh database, list and editor: a pass commits.
  bool primeiro = true;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The first case uses what googletest's own SetUp built. Later ones rebuild everything by
    // hand, and googletest's final TearDown then takes down the last build.
    if (!primeiro) {
      TearDown();
      SetUp();
      // The rebuild also drops the two settings made at the top of the test, so they have to be
      // repeated for the new database and list.
      Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
      Q().ParamByName("FECHADA").SetAsString("S");
    }
    primeiro = false;
    // The preparation comes before the reopening, so the row read for the case already reflects
    // it.
    if (c.prepara) c.prepara();
    Q().Close();
    Q().Open();
    TScriptedDriver script;
    // An empty text starts with the terminating zero, which is false: then no dialog is queued and
    // the save is expected to go through without one.
    if (*c.mensagem) script.Reply(mrOk, c.mensagem);
    const std::string r = Grava(c.seq, c.muda);
    EXPECT_EQ(r, *c.mensagem ? "recusada" : "");
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    if (*c.mensagem) {
      EXPECT_EQ(Q().State(), TDataSetState::dsEdit) << "the user's values wait in the edit";
      // A refused row would otherwise stay in edit state when the list is freed or the test ends.
      Q().Cancel();
    } else if (c.confere) {
      c.confere();
    }
  }
}

TEST_F(EditorNota, DuplicateSpeciesAsksAndTheAnswerDecides) {
  // 1002 becomes a twin of 1001 but for the species' case.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 1501, ESPECIE = 'NFe' WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
  Q().Close();
  Q().Open();
  // The order matters: No stores nothing, so the same row can be tried again with Yes. The other
  // way round the row would already be saved when No is answered.
  for (int resposta : {mrNo, mrYes}) {
    TScriptedDriver script;
    script.Reply(resposta, "divergindo apenas caracteres em maiúsculo ou minúsculo no campo \"Espécie\".\rDeseja");
    const std::string r = Grava(1002, [](TQuery& q) { q.FieldByName("OBSERVACOES").SetAsString("gêmea"); });
    EXPECT_EQ(r, resposta == mrNo ? "recusada" : "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    // After the No the row is still being edited, and the next round has to start by locating it
    // afresh.
    if (resposta == mrNo) Q().Cancel();
  }
  // Read after both rounds: the text can only have been stored by the one answered Yes.
  EXPECT_EQ(Coluna1("SELECT OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1002"), "gêmea");
}

TEST_F(EditorNota, ImportedInvoiceWithoutSupplierPassesTheParty) {
  // A global flag, not part of the fixture. It is set back below because it would otherwise carry
  // over to the tests that follow.
  NotaImportadaXML = true;
  TScriptedDriver script;
  // Without the flag a missing supplier stops at "Informe o Fornecedor para prosseguir". Getting
  // this other text shows that the check was passed and a later one refused.
  script.Reply(mrOk, "Fornecedor inexistente ou inativo!");  // the category still asks for an active supplier
  EXPECT_EQ(Grava(1003, [](TQuery& q) { q.FieldByName("CODIGO_FORNECEDOR").Clear(); }), "recusada");
  EXPECT_TRUE(script.Done()) << script.Pending();
  NotaImportadaXML = false;
  Q().Cancel();
}

TEST_F(EditorNota, OriginWalk) {
  // 1003 complements 1002, which complements 1001: the walk from 1003 ends at 1001.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1502, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1501, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
  // The walk starts from the values handed over in this record: the company, the party and the
  // complement's number and series, here those of 1003.
  TRetornoNFOrigem a;
  a.codigo_empresa = 1;
  a.sequencial_nota_entrada = 1003;
  a.cod_cli_for = 10;
  a.Nota_Entrada = 1503;
  a.Serie = "1";
  a.Nota_Complemento = 1502;
  a.Serie_Complemento = "1";
  // Two steps: 1003 names 1502, which is invoice 1002, and that names 1501, which is invoice 1001.
  // This one complements nothing yet, so it is the origin.
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1001);
  EXPECT_EQ(BuscaNFOrigem(a).Nota_Entrada, 1501);
  // 1001 and 1002 complement each other: the walk stops at the invoice already visited.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1502, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  // The walk again goes 1003, 1002, 1001. The next step would lead back to 1002, already seen, so
  // the result stays 1001 and the loop ends.
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1001);
  // Complementing nothing: the invoice itself.
  a.Nota_Complemento = 0;
  // Row 1003 still names 1502 in the database. The answer 1003 shows that the record's own zero
  // decides and the starting row is not read again.
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1003);
}

TEST_F(EditorNota, OwnNFeNumberIsDrawnOncePerNewInvoice) {
  // A category that prints its own NF-e; the first attempt is refused after the draw.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Q().Close();
  Q().Open();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  // The model has to be taken before Novo, which moves the query from 1003 to a new row.
  const Variant modelo = Q().FieldByName("CODIGO_MODELO_DOCUMENTO").Value();
  editor->Novo();
  // Chooses each value by field name: the model is the one copied from 1003, the species is NFE,
  // and of the two left the one starting with S, the category, gets 1 and the supplier gets 10.
  // The name tests must come first, or the model would fall into the last branch and get 10.
  for (const char* f : {"SEQUENCIAL_CATEGORIA_ENTRADA", "CODIGO_FORNECEDOR", "ESPECIE", "CODIGO_MODELO_DOCUMENTO"})
    Q().FieldByName(f).SetValue(f == std::string("CODIGO_MODELO_DOCUMENTO") ? modelo
                                : f == std::string("ESPECIE")           ? Variant("NFE")
                                                                        : Variant(f[0] == 'S' ? 1 : 10));
  Q().FieldByName("IMPRIME_NOTA").SetAsInteger(1);
  Q().FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetAsString("X");
  // The negative total makes the save fail at a check that runs after the number is drawn.
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(-5);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "O valor total não pode ser negativo!");
    EXPECT_THROW(editor->Grava(), platform::EAbort);
  }
  // The number stays in the field of the row still being inserted, although the save was refused.
  const double primeiro = Q().FieldByName("NOTA_ENTRADA").AsFloat();
  EXPECT_GT(primeiro, 0);
  // Another invoice of the same company and kind gets another number meanwhile.
  EXPECT_NE(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'NE') FROM DUAL").AsFloat(), primeiro);
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(5);
  // The second attempt on the same row, with no dialog queued: it has to pass without a question
  // and without drawing again.
  editor->Grava();
  EXPECT_EQ(Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                  {{"s", Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}})
                .AsFloat(),
            primeiro)
      << "the refused attempt's number is kept";
  EXPECT_THROW(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(9, 'NE') FROM DUAL"), platform::Exception);
  // Inside the SQL literal the doubled quote is one character, so the kind passed is X followed by
  // a quote. Like company 9 above, it has to raise an error rather than yield a number.
  EXPECT_THROW(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'X''') FROM DUAL"), platform::Exception);
}

// Each write of a header save fails in turn, until the save goes through: a new devolution printing its own
// NF-e (the tables' lock, the insert; its number drawn by an earlier refused attempt) and the closing of an
// invoice with an occurrence report (the report's update after the post, the header's update).
TEST_F(EditorNota, EachFailedWriteOfTheSaveChangesNothing) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1, IMPRIME_NOTA_DEVOLUCAO = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3");
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SITUACAO) VALUES (5, 'A')");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_BOLETIM_OCORRENCIA_DEV = 5 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  lista->utiliza_nfe = 1;
  lista->tipo_ambiente = 1;
  Q().Close();
  Q().Open();
  // `abre` leaves a row ready to save. `confere` is a query with the invoice's key as :s, run once
  // the save has gone through, and `esperado` is its result.
  struct Caso {
    const char* nome;
    std::function<void()> abre;  ///< the row in insert or edit state with the user's values
    const char* confere;         ///< what the save stored, read back
    const char* esperado;
  };
  const Caso casos[] = {
      {"nova devolução com NF-e própria",
       [&] {
         editor->Novo();
         Q().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsInteger(3);
         Q().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
         Q().FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetAsString("X");
         Q().FieldByName("ESPECIE").SetAsString("NFE");
         Q().FieldByName("CODIGO_MODELO_DOCUMENTO").SetAsString("55");
         Q().FieldByName("IMPRIME_NOTA").SetAsInteger(1);
         Q().FieldByName("OBSERVACOES").SetAsString("não fica");
         // The first save is refused on purpose. It draws the invoice's number before the failures
         // are injected, so that draw is neither counted among the writes nor undone by them.
         Q().FieldByName("VALOR_TOTAL").SetAsFloat(-1);
         TScriptedDriver script;
         script.Reply(mrOk, "O valor total não pode ser negativo!");
         EXPECT_THROW(editor->Grava(), platform::EAbort);
         EXPECT_TRUE(script.Done()) << script.Pending();
         // Corrects the total, so from here on only an injected failure can stop the save.
         Q().FieldByName("VALOR_TOTAL").SetAsFloat(0);
       },
       "SELECT ORIGEM || '/' || OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
       "D/não fica"},
      {"fechamento com boletim de ocorrência",
       [&] {
         // This assertion returns from the lambda alone, not from the test.
         ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
         editor->Altera();
         Q().FieldByName("DESCRICAO_SITUACAO").SetAsString("FECHADA");
         Q().FieldByName("IMPRIME_NOTA").SetAsInteger(0);
         Q().FieldByName("OBSERVACOES").SetAsString("não fica");
       },
       "SELECT B.SITUACAO || '/' || N.OBSERVACOES FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_MAT.NOTA_ENTRADA N "
       "WHERE B.ID_BOLETIM_OCORRENCIA_DEV = 5 AND N.SEQUENCIAL_NOTA_ENTRADA = :s",
       "I/não fica"},
  };
  // Both cases come to two: the tables' lock and the insert for the new devolution, the report's
  // update and the header's update for the closing.
  constexpr int kEscritas = 2;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.abre();
    // Taken after `abre`, so whatever the preparation wrote belongs to the state that a failed
    // save has to restore.
    const std::string antes = session->Snapshot();
    const Variant chave = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
    const double numero = Q().FieldByName("NOTA_ENTRADA").AsFloat();
    ASSERT_GT(numero, 0);
    int falhas = 0;
    // With two writes the loop takes three rounds: n = 1 fails the first write, n = 2 the second,
    // and n = 3 is never reached, so the save succeeds. The row is not reopened in between; every
    // round retries the same edit.
    for (int n = 1;; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      platform::db::FailNthWrite(n);
      bool falhou = false;
      try {
        editor->Grava();
      } catch (const platform::db::EDatabaseError& e) {
        falhou = true;
        // Makes sure the error is the injected one and not a real database error met on the way.
        EXPECT_NE(std::string(e.what()).find("Simulated write failure"), std::string::npos);
      }
      const int escritas = platform::db::WritesSeen();
      // Zero turns the injection off before the checks and the next case. The number of writes is
      // read before that.
      platform::db::FailNthWrite(0);
      if (!falhou) {
        EXPECT_EQ(escritas, kEscritas) << "a retry makes the same writes as the first attempt";
        break;
      }
      ++falhas;
      // Ends the loop if the save keeps failing beyond the expected writes; without it a save that
      // never succeeds would loop forever.
      ASSERT_LE(falhas, kEscritas);
      // The failed attempt has to roll back by itself: an open transaction would be carried into
      // the next attempt.
      EXPECT_FALSE(session->InTransaction());
      EXPECT_EQ(session->Snapshot(), antes) << "the database as before the attempt";
      // Compared against dsBrowse because the two cases wait in different states, one inserting
      // and the other editing.
      EXPECT_NE(Q().State(), TDataSetState::dsBrowse) << "the editor still edits the row";
      EXPECT_EQ(Q().FieldByName("OBSERVACOES").AsString(), "não fica");
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsFloat(), numero) << "the number waits for the next attempt";
    }
    // Together with the count at the success, this shows that both writes failed once and that
    // neither error was swallowed by the save.
    EXPECT_EQ(falhas, kEscritas);
    EXPECT_EQ(Valor(c.confere, {{"s", chave}}).AsString(), c.esperado);
    // The number drawn before the first failure is the one finally stored, after two failed
    // attempts.
    EXPECT_EQ(Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                    {{"s", chave}}).AsFloat(),
              numero);
  }
}

// Two sessions on one database file drawing the own NF-e numbers of one company and kind, one of them in
// transactions that are rolled back: no number comes out twice.
TEST(NumeroNFe, TwoSessionsNeverGetTheSameNumber) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = "/tmp/numero_nfe_" + std::to_string(::getpid()) + ".db";
  // Removes the database together with SQLite's side files, and the same for the companion file
  // ending in "-seq". Results are ignored, since most of these files need not exist.
  auto apaga = [&] {
    for (const char* s : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
      std::remove((path + s).c_str());
  };
  // Clears what an interrupted run with the same process id may have left.
  apaga();
  {
    auto a = suite::CreateDatabase(path);
    auto b = platform::oracle::Session::Open(path);
    // The second session only opens the file, so the suite is installed on it separately before it
    // can draw numbers.
    suite::Install(*b);
    platform::oracle::Binds none;
    // Draws through SQL, as the program's callers would, on whichever session is given.
    auto sorteia = [&](platform::oracle::Session& s) {
      auto c = s.Query("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'NE') FROM DUAL", none);
      EXPECT_TRUE(c->Next());
      return c->Value(0).AsInt64();
    };
    // Numbers from both sessions go into one set; insert() reports false in `second` for a value
    // already there, which is how a repeated number shows.
    std::set<std::int64_t> vistos;
    // Three draws a round make 60 numbers that must all differ: one inside session a's
    // transaction, one by session b while that is open, and one by a after it has ended.
    for (int i = 0; i < 20; ++i) {
      a->StartTransaction();
      EXPECT_TRUE(vistos.insert(sorteia(*a)).second);
      EXPECT_TRUE(vistos.insert(sorteia(*b)).second) << "drawn while the other session's transaction is open";
      // Even rounds commit and odd ones roll back. A rolled-back draw is used up all the same: its
      // number stays in the set, so handing it out again would fail the next insert.
      if (i % 2) a->Rollback(); else a->Commit();
      EXPECT_TRUE(vistos.insert(sorteia(*a)).second) << "after the other session's rollback";
    }
  }
  // Runs after the inner block has ended and both sessions are closed, so no connection still
  // holds the files.
  apaga();
}

}  // namespace
}  // namespace entry_invoice
