// DocumentosRelacionados_test.cpp - the record editor's referenced
// documents (the kinds, the checks of a posted row, manual apportionment,
// the romaneio road, the producer's key), the referenced-document editor's
// tabs and exits, the equipment history and the expenses by export invoice,
// driven through the scripted modal driver, and failed writes of their saves.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <set>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using Referenciados = TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo;

// Script steps name the form they wait for. Several steps queued under this name are successive
// moments of one modal conversation, such as filling the row and later leaving through Sair.
constexpr const char* kEditorDoc = "F_Nota_entrada_Detalhe_Documento_Referenciados_Novo";

// Shared fixture. A test seeds rows with SQL, calls Abre to open the header and its tabs, queues
// what the user does in a TScriptedDriver, and clicks an add or modify button, which runs the
// modal editor. The result is then read twice: from the table through Referencias and from the
// grid's dataset through Docs().
class DocumentosRelacionados : public teste::NotaSuite {
 protected:
  // ListaComEditor hands back the list form through its argument and the editor as its result. A
  // failed assertion here makes GoogleTest skip the test body, so the tests use `editor` without
  // checking it again.
  void SetUp() override {
    NotaSuite::SetUp();
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
  }
  // Undoes SetUp in reverse: the list form goes before the base suite tears down. The editor is
  // not freed here.
  void TearDown() override {
    lista->Free();
    NotaSuite::TearDown();
  }
  // The header dataset belongs to the list form, and the editor edits through it. Tests that call
  // Abre again therefore cancel this dataset's edit state first.
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  // The grid's dataset is also the one the modal editor writes its new row into, which is why the
  // script steps can read and set fields here while the editor is open.
  TQuery& Docs() { return *editor->q_DocumentosRelacionados; }
  /// The invoice in the editor, in edit state, with its tabs' datasets open (kind and rateio as given).
  void Abre(int seq, const char* tipo = "NE", int rateio = 0) {
    // The kind and the apportionment flag go straight into the table, so the dataset has to be
    // closed and reopened afterwards. Without that, Q() would still hold the values read earlier
    // and the tabs would open for the wrong kind.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = :t, RATEIO_MANUAL = :r "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
         {{"t", Variant(tipo)}, {"r", Variant(rateio)}, {"s", Variant(seq)}});
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    // The record must already be located, because both dataset openings below work for the header
    // the editor stands on.
    editor->Altera();
    editor->AbreDocumentosRelacionados();
    editor->AbreNotaEntradaInvoice();
  }
  /// A reference row as the import or an earlier session wrote it.
  void Referencia(int id, int seq, const char* tipo, const char* colunas = "", const char* valores = "") {
    // `colunas` and `valores` are pasted into the SQL as text. Each must begin with a comma and
    // both must list the same number of items, as in ", ID_CTE" with ", 70"; left empty, the row
    // has its key, invoice and kind alone. Tests pass keys from 9001 up, which sort after the rows
    // the editor creates.
    Exec(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                     "SEQUENCIAL_NOTA_ENTRADA, TIPO") + colunas + ") VALUES (:id, :s, :t" + valores + ")",
         {{"id", Variant(id)}, {"s", Variant(seq)}, {"t", Variant(tipo)}});
  }
  // Gives one text per row, kind:entry invoice:exit invoice:romaneio:apportioned value, with '-'
  // for NULL and rows joined by ';'. An entry reference to key 1002 without apportionment reads
  // "E:1002:-:-:-"; a value of 15230.40 reads "15230,4". No rows give an empty string. A CT-e key
  // is not part of the text.
  std::string Referencias(int seq) {
    return Coluna("SELECT TIPO || ':' || NVL(TO_CHAR(NOTA_ENTRADA_RELACIONADA), '-') || ':' || "
                  "NVL(TO_CHAR(NOTA_SAIDA_RELACIONADA), '-') || ':' || NVL(TO_CHAR(SEQUENCIAL_ROMANEIO), '-') || ':' || "
                  "NVL(TO_CHAR(VALOR_RATEIO), '-') FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq) + " ORDER BY ID_NOTA_ENTRADA_DOCUMENTOS");
  }
  /// The editor left without saving: Sair and No to the closing question.
  static void Desiste(TScriptedDriver& script) {
    // Fits only when the row has changes to lose. An editor whose row holds nothing but its
    // defaults closes without the question, and the queued reply would then remain pending.
    script.On(kEditorDoc, [](TCustomForm& f) { UserClick(f, "B_Sair"); }).Reply(mrNo, "Deseja gravar");
  }
  /// A row added through the editor playing `script`; when refused, the message and leaving the editor.
  void Adiciona(TScriptedDriver& script, const char* mensagem) {
    // The caller has already queued the step that fills the row and clicks B_Grava. What is queued
    // here comes after it: the refusal's message, then Sair and No, because a refused save leaves
    // the editor open. With a null `mensagem` the save itself closes the editor and nothing more
    // is expected.
    if (mensagem) {
      script.Reply(mrOk, mensagem);
      Desiste(script);
    }
    // The click returns only when the modal editor has closed, so the whole conversation must be
    // queued before it. Done() then shows whether the queued steps were used up.
    editor->b_addDocumentosRelacionados->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // The reference cast throws std::bad_cast if the open form is of another class, so a step
  // attached to the wrong form fails instead of reading foreign memory.
  static Referenciados& Doc(TCustomForm& f) { return dynamic_cast<Referenciados&>(f); }

  // Owned by the fixture and released in TearDown.
  TF_Nota_Entrada_Novo* lista = nullptr;
  // Borrowed from ListaComEditor, so tests must not free it.
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

TEST_F(DocumentosRelacionados, AnEntryInvoiceTypedByCnpjAndNumberIsReferencedAndListed) {
  Abre(1001);
  TScriptedDriver script;
  script.On(kEditorDoc, [&](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes Documentos Relacionados");
    Referenciados& d = Doc(f);
    EXPECT_TRUE(d.ts_nota_entrada->TabVisible());
    EXPECT_FALSE(d.ts_nota_saida->TabVisible() || d.TabNFP->TabVisible() || d.TabNP->TabVisible());
    EXPECT_FALSE(d.DBEditValorRateio->Visible()) << "no manual apportionment";
    UserType(f, "edt_fornecedor_cliente_ne", "11222333000181");
    UserType(f, "edt_numero_nota_ne", "1502");
    // Moving the focus away from the number runs that edit's exit, which does the lookup. Supplier
    // 11222333000181 with number 1502 finds invoice key 1002 and fills the party, series and
    // species.
    UserFocus(f, "edt_fornecedor_cliente_ne");
    EXPECT_EQ(Docs().FieldByName("CLIENTE_FORNECEDOR").AsString(), "AGROPECUARIA BOA VISTA LTDA");
    EXPECT_EQ(Docs().FieldByName("SERIE").AsString(), "1");
    EXPECT_EQ(Docs().FieldByName("ESPECIE").AsString(), "NFE");
    // The key found is kept in a member of the form, apart from the typed number in the dataset:
    // 1502 was typed, 1002 is what gets stored.
    EXPECT_EQ(d.nota_entrada_relacionada.AsInteger(), 1002);
    UserClick(f, "B_Grava");
  });
  editor->b_addDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Referencias(1001), "E:1002:-:-:-");
  ASSERT_EQ(Docs().RecordCount(), 1);
  // The table stores the letter 'E', while the grid's query shows a word for it. Tests on Docs()
  // therefore expect "Entrada" where Referencias gives "E".
  EXPECT_EQ(Docs().FieldByName("TIPO").AsString(), "Entrada");
  EXPECT_EQ(Docs().FieldByName("NUMERO_DOCUMENTO").AsInteger(), 1502);
  EXPECT_EQ(Docs().FieldByName("VALOR_TOTAL").DisplayText(), "8100,00");
  EXPECT_FALSE(editor->dbcomboTipo->Enabled()) << "the kind is fixed once rows exist";
  EXPECT_FALSE(editor->checkRateioManual->Enabled());
  EXPECT_EQ(F_Nota_entrada_Detalhe_Documento_Referenciados_Novo, nullptr) << "the editor is released";
}

// A document typed on the entry-invoice tab: what the checks say, in order, and that nothing is written.
TEST_F(DocumentosRelacionados, TypedEntryInvoicesAreRefusedWithTheirMessage) {
  // A second invoice numbered 1502 with the same series and species as key 1002, but from supplier
  // 11. It makes the number ambiguous when no CNPJ is typed, which the "two parties" case relies
  // on.
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
       "SERIE, ESPECIE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE) VALUES (3001, 1, 11, 1502, '1', 'NFE', "
       "'A', 1, 1)");
  struct Caso {
    const char* nome;
    const char* cnpj;
    int numero;  ///< 0: nothing typed
    const char* mensagem;
  };
  // An empty CNPJ is meant in three cases. With number 1501 the search reaches the open invoice
  // itself, and with 1502 it matches both 1002 and 3001. With nothing typed there is no search
  // value at all.
  const Caso casos[] = {
      {"nothing typed", "", 0, "Operação não permitida! Uma nota de entrada deve ser informada!"},
      {"the invoice itself", "", 1501, "A Nota Fiscal que está sendo editada não pode ser relacionada a ela mesma!"},
      {"cancelled", "11222333000181", 4410, "Operação não permitida! Nota Fiscal Cancelada ou Denegada!"},
      {"not found", "11222333000181", 777777, "A nota de entrada informada não foi localizada."},
      {"two parties without CNPJ", "", 1502, "Existe mais de uma nota de entrada cadastrada com os parametros"},
      {"already referenced", "11222333000181", 1004, "Documento já relacionado!"},
  };
  Referencia(9001, 1001, "E", ", NOTA_ENTRADA_RELACIONADA", ", 1003");
  // Number and key are deliberately different things here. Invoice key 1003 gets the number 1004,
  // so the "already referenced" case types 1004, finds key 1003 and collides with the row seeded
  // above.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 1004 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Abre(1001);
  // The seeded reference alone, "E:1003:-:-:-". One snapshot serves the whole loop because a
  // refusal must leave no row behind for the next case.
  const std::string antes = Referencias(1001);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      // The series and species an earlier lookup left on the row (their edits are read-only).
      UserFocus(f, "pc_Notas");
      // The values are set on the dataset instead of being typed, so the refusal has to come from
      // the checks that B_Grava runs. With numero 0 the new row goes to the save without a
      // document.
      if (c.numero) {
        Docs().FieldByName("CODIGO_FORNECEDOR").SetAsString(c.cnpj);
        Docs().FieldByName("NUMERO_DOCUMENTO").SetAsInteger(c.numero);
        Docs().FieldByName("SERIE").SetAsString("1");
        Docs().FieldByName("ESPECIE").SetAsString("NFE");
      }
      UserClick(f, "B_Grava");
    });
    script.Reply(mrOk, c.mensagem);
    Desiste(script);
    editor->b_addDocumentosRelacionados->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(Referencias(1001), antes);
  }
}

// Manual apportionment: the proposal is what the stored total leaves; the sum may reach the total, not pass it.
TEST_F(DocumentosRelacionados, ManualApportionmentProposesTheRestAndCapsTheSum) {
  struct Caso {
    const char* nome;
    double outros;    ///< what the other rows take of 15230.40
    double proposta;  ///< the new row's value when it opens
    double digitado;  ///< 0: the proposal kept
    const char* mensagem;  ///< nullptr: saved
  };
  // The invoice total is 15230.40. With 15000 taken by the other row, 15230.40 - 15000 = 230.40 is
  // proposed. Keeping it brings the sum exactly to the total and passes; typing 300 gives 15300
  // and is refused. With the whole total taken the proposal is 0, which counts as a missing value
  // and gets a different message.
  const Caso casos[] = {
      {"the rest proposed and saved", 15000, 230.40, 0, nullptr},
      {"a sum equal to the total", 15000, 230.40, 230.40, nullptr},
      {"a sum above the total", 15000, 230.40, 300, "ultrapassou o valor da nota Fiscal R$ "},
      {"nothing left: the proposal 0 is refused", 15230.40, 0, 0, "obrigatório preencher o Valor de Rateio!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Two of the cases save a row, so the table is emptied each time. The UPDATE below has no
    // WHERE clause and relies on the seeded row being the only one.
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS");
    Referencia(9001, 1001, "E", ", NOTA_ENTRADA_RELACIONADA", ", 1003");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS SET VALOR_RATEIO = :v", {{"v", Variant(c.outros)}});
    Abre(1001, "NE", 1);
    EXPECT_TRUE(editor->view_DocRelacionadosRateio->Visible);
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      EXPECT_TRUE(Doc(f).DBEditValorRateio->Visible());
      // Read before anything is typed, so this is the value the editor proposed on opening. The
      // tolerance allows for the subtraction being done in doubles.
      EXPECT_NEAR(Docs().FieldByName("VALOR_RATEIO").AsFloat(), c.proposta, 0.001);
      UserType(f, "edt_fornecedor_cliente_ne", "11222333000181");
      UserType(f, "edt_numero_nota_ne", "1502");
      // A zero in the table leaves the edit untouched, so the save works with the proposal.
      if (c.digitado) UserType(f, "DBEditValorRateio", platform::FloatToStr(c.digitado));
      UserClick(f, "B_Grava");
    });
    Adiciona(script, c.mensagem);
    // The seeded row counts as one; a saved reference makes it two.
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS"), c.mensagem ? "1" : "2");
    editor->Cancela();
    // Abre left the header in edit state. It is dropped here so that the next pass can close and
    // reopen the dataset from a clean start.
    Q().Cancel();
  }
}

// A whole romaneio: one row per free exit invoice, inside the save; refusals write nothing.
TEST_F(DocumentosRelacionados, ARomaneioBecomesOneRowPerFreeExitInvoice) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET PERMITE_RELACIONAR_ROMANEIO = 1");
  // The exit invoices go to this client. Its CNPJ 11222333000262 differs from the supplier's
  // 11222333000181, so the link to the entry invoice's party is the shared entity 110.
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ID_ENTIDADE) "
       "VALUES (21, 'BOA VISTA FILIAL', '11222333000262', 110)");
  // Romaneio 500 is the master of 501, which is a transshipment, and of 502, which is not. 503
  // stands alone, and its exit invoices are all cancelled or denied.
  for (const char* r : {"500, NULL, NULL", "501, 500, 1", "502, 500, 0", "503, NULL, NULL"})
    Exec(std::string("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, SEQUENCIAL_ROMANEIO_MESTRE, "
                     "TRANSBORDO_CARGA) VALUES (") + r + ")");
  // exit invoices: key, romaneio, situation
  for (const char* n : {"1, 500, 'A'", "2, 500, 'C'", "3, 501, 'A'", "4, 502, 'A'", "5, 503, 'C'", "6, 503, 'R'"})
    Exec(std::string("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SITUACAO, "
                     "CODIGO_CLIENTE, NOTA_SAIDA, SERIE, ESPECIE) VALUES (") + n + ", 21, 7000, '1', 'NFE')");
  // Rows the import wrote without an exit invoice stay.
  Referencia(9001, 1001, "I", ", MODELO, NUMERO_DOCUMENTO", ", 'NFE', 55");
  struct Caso {
    const char* nome;
    const char* romaneio;
    int permite;
    double rateioDeOutros;  ///< > 0: manual apportionment already taken whole, refused after the rows
    const char* mensagem;
    bool fecha;             ///< the editor closed by the romaneio road
    const char* esperado;   ///< the rows after, the import's first
  };
  // The refusals come first because nothing is deleted between cases: each must still find the
  // import's row alone, and the expansion, which leaves its rows behind, runs last. For romaneio
  // 500, invoice 1 is listed under 500, 2 is cancelled and left out, 3 belongs to transshipment
  // 501 and is stored under its master 500, and 4 keeps its own 502.
  const Caso casos[] = {
      {"all cancelled or denied", "503", 1, 0, "Não existem notas disponíveis para o romaneio informado!", false,
       "I:-:-:-:-"},
      {"refused by the category", "500", 0, 0, "não permite relacionar um romaneio inteiro", false, "I:-:-:-:-"},
      {"rolled back by a later check", "500", 1, 15230.40, "obrigatório preencher o Valor de Rateio!", true,
       "I:-:-:-:15230,4"},
      {"expanded with the transshipment master", "500", 1, 0, nullptr, true,
       "S:-:1:500:-;S:-:3:500:-;S:-:4:502:-;I:-:-:-:-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET PERMITE_RELACIONAR_ROMANEIO = :p", {{"p", Variant(c.permite)}});
    // NULL takes back the 15230.40 of the preceding case. Without it the last case would find the
    // import's row still apportioned.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS SET VALOR_RATEIO = :v WHERE ID_NOTA_ENTRADA_DOCUMENTOS = 9001",
         {{"v", c.rateioDeOutros ? Variant(c.rateioDeOutros) : Variant::Null()}});
    // With manual apportionment on and the whole total taken, the posted row's proposal is 0. The
    // save refuses it after the romaneio's rows were inserted, and the expected text without any
    // "S" row shows that those inserts were rolled back.
    Abre(1001, "NS", c.rateioDeOutros ? 1 : 0);
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      Referenciados& d = Doc(f);
      EXPECT_TRUE(d.ts_nota_saida->TabVisible());
      EXPECT_FALSE(d.ts_nota_entrada->TabVisible());
      UserType(f, "edt_romaneio_ns", c.romaneio);
      UserClick(f, "B_Grava");
    });
    if (c.mensagem) script.Reply(mrOk, c.mensagem);
    if (c.mensagem && !c.fecha) Desiste(script);
    // The romaneio road has already asked the form to close, so the question comes without a click
    // on Sair. Queuing Desiste here would leave its Sair step unused.
    if (c.mensagem && c.fecha) script.Reply(mrNo, "Deseja gravar");
    editor->b_addDocumentosRelacionados->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(Referencias(1001), c.esperado);
    Q().Cancel();
  }
  EXPECT_EQ(Docs().RecordCount(), 4) << "the import's row and the three exit invoices are listed";
}

// Rows of documents the import did not find are never changed, in edit state or not; they may be deleted.
TEST_F(DocumentosRelacionados, AnInconsistencyIsDeletedNeverChanged) {
  Referencia(9001, 1001, "I", ", MODELO, SERIE, NUMERO_DOCUMENTO", ", 'NFE', '1', 123");
  Abre(1001);
  ASSERT_EQ(Docs().RecordCount(), 1);
  EXPECT_EQ(Docs().FieldByName("TIPO").AsString(), "Inconsistência");
  EXPECT_EQ(Docs().FieldByName("DESCRICAO_FORNECEDOR").AsString(), "nfe não encontrada");
  for (bool editando : {true, false}) {
    SCOPED_TRACE(editando ? "header in edit state" : "header browsing");
    // The first pass leaves the header in edit state as Abre set it, and cancelling it gives the
    // second pass a browsing header. The delete after the loop thus also runs while browsing.
    if (!editando) Q().Cancel();
    TScriptedDriver script;
    script.Reply(mrOk, "Não é possível alterar este registro pois não foi encontrado no sistema");
    // EAbort is the VCL's silent exception: the message has already been shown, and the abort
    // keeps the editor from opening. No step for the form is queued for that reason.
    EXPECT_THROW(editor->B_modificaRef->Click(), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  TScriptedDriver script;
  script.Reply(mrYes, "Confirma exclusão do registro?");
  editor->b_delDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Referencias(1001), "");
  EXPECT_EQ(Orfaos(), "");
  EXPECT_TRUE(editor->dbcomboTipo->Enabled()) << "the kind may change again";
}

// A user who may not delete finds every delete of these tabs disabled, buttons and menu items.
TEST_F(DocumentosRelacionados, DeletesFollowTheUsersRight) {
  for (bool proibido : {false, true}) {
    SCOPED_TRACE(proibido ? "NO_Delete" : "may delete");
    // Set before Abre, so that opening the tabs applies the right. Running the allowed case first
    // shows the controls being switched off again from an enabled state.
    editor->NO_Delete = proibido;
    Abre(1001);
    EXPECT_EQ(editor->b_delDocumentosRelacionados->Enabled(), !proibido);
    EXPECT_EQ(editor->B_ExcluiDocRef->Enabled, !proibido);
    EXPECT_EQ(editor->b_ExcluiHistorico->Enabled(), !proibido);
    EXPECT_EQ(editor->ExcluiHist->Enabled, !proibido);
    EXPECT_EQ(editor->SpeedButton6->Enabled(), !proibido);
    EXPECT_EQ(editor->ExcluiInvoice->Enabled, !proibido);
    Q().Cancel();
  }
}

// Choosing a kind: the "Rateio Manual" box for entry invoices only; any other kind clears the apportionment.
TEST_F(DocumentosRelacionados, TheKindDecidesTheApportionmentBox) {
  Abre(1001, "NE", 1);
  const char* kinds[] = {"NE", "NS", "RG", "NP", "CT"};
  // The index is both the combo's item and the position in `kinds`. Entry invoices come last, so
  // that each step is a real change of kind from the "NE" it opened with and the box is visible
  // again for the checks after the loop. The flag set by Abre must already be cleared on the first
  // step.
  for (int i : {1, 2, 3, 4, 0}) {
    SCOPED_TRACE(kinds[i]);
    editor->dbcomboTipo->SetItemIndex(i);
    // Setting ItemIndex from code does not fire OnSelect in the VCL, so the handler is called by
    // hand as a user's choice would.
    if (editor->dbcomboTipo->OnSelect) editor->dbcomboTipo->OnSelect(editor->dbcomboTipo);
    EXPECT_EQ(Q().FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString(), kinds[i]);
    EXPECT_EQ(editor->checkRateioManual->Visible(), i == 0);
    EXPECT_EQ(editor->checkRateioManual->Enabled(), i == 0);
    if (i != 0) {
      EXPECT_EQ(Q().FieldByName("RATEIO_MANUAL").AsInteger(), 0);
    }
  }
  // After the loop the flag is 0, so the 1 read from the header below can only come from checking
  // the box.
  editor->checkRateioManual->SetChecked(true);
  EXPECT_EQ(Q().FieldByName("RATEIO_MANUAL").AsInteger(), 1);
  EXPECT_TRUE(editor->view_DocRelacionadosRateio->Visible);
  editor->checkRateioManual->SetChecked(false);
  EXPECT_FALSE(editor->view_DocRelacionadosRateio->Visible);
}

// The editor's tabs: a new row without a kind offers three, and a tab switch clears the document and the keys.
TEST_F(DocumentosRelacionados, ANewRowWithoutKindOffersThreeTabsAndASwitchClears) {
  Abre(1001, "");
  TScriptedDriver script;
  script.On(kEditorDoc, [&](TCustomForm& f) {
    Referenciados& d = Doc(f);
    EXPECT_TRUE(d.ts_nota_entrada->TabVisible() && d.ts_nota_saida->TabVisible() && d.TabNFP->TabVisible());
    EXPECT_FALSE(d.TabNP->TabVisible() || d.TabCTe->TabVisible());
    UserType(f, "edt_fornecedor_cliente_ne", "11222333000181");
    UserType(f, "edt_numero_nota_ne", "1502");
    UserFocus(f, "edt_fornecedor_cliente_ne");
    ASSERT_EQ(d.nota_entrada_relacionada.AsInteger(), 1002);
    // The key 1002 was found just before. If it outlived the switch, a save from the producer tab
    // could store a reference to a document no longer shown.
    UserSelectTab(f, "TabNFP");
    EXPECT_TRUE(d.nota_entrada_relacionada.IsNull());
    for (const char* c : {"NUMERO_DOCUMENTO", "CODIGO_FORNECEDOR", "SERIE", "ESPECIE", "CLIENTE_FORNECEDOR"})
      EXPECT_TRUE(Docs().FieldByName(c).IsNull()) << c;
    // An empty supplier means all of them.
    UserFocus(f, "edtforn");
    UserFocus(f, "EDTnfp");
    EXPECT_EQ(Docs().FieldByName("CODIGO_FORNECEDOR").AsString(), "0");
    EXPECT_EQ(Docs().FieldByName("DESCRICAO_FORNECEDOR").AsString(), "<Todos>");
  });
  Desiste(script);
  editor->b_addDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// An exit-invoice reference opens read-only; an entry-invoice one lets only its apportioned value change.
TEST_F(DocumentosRelacionados, ExistingReferencesOpenLocked) {
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SITUACAO) VALUES (7, 7007, 'A')");
  Referencia(9001, 1001, "S", ", NOTA_SAIDA_RELACIONADA", ", 7");
  Referencia(9002, 1001, "E", ", NOTA_ENTRADA_RELACIONADA", ", 1002");
  Abre(1001, "");
  ASSERT_EQ(Docs().RecordCount(), 2);
  // B_modificaRef works on the current row of the grid's dataset, hence the Locate. Row 9001
  // refers to an exit invoice and 9002 to an entry invoice, and the editor chooses its tab by the
  // row, as the header has no kind.
  for (int id : {9001, 9002}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(Docs().Locate("ID_NOTA_ENTRADA_DOCUMENTOS", Variant(id)));
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      Referenciados& d = Doc(f);
      if (id == 9001) {
        EXPECT_EQ(d.pc_Notas->ActivePage(), d.ts_nota_saida);
        EXPECT_FALSE(d.B_Grava->Enabled() || d.B_Novo->Enabled());
        EXPECT_FALSE(d.edt_romaneio_ns->Enabled() || d.edt_numero_nota_ns->Enabled() || d.b_numero_nota_ns->Enabled());
        EXPECT_EQ(d.edt_romaneio_ns->Color(), clMenu);
      } else {
        EXPECT_EQ(d.pc_Notas->ActivePage(), d.ts_nota_entrada);
        EXPECT_TRUE(d.B_Grava->Enabled());
        EXPECT_FALSE(d.B_Novo->Enabled() || d.edt_numero_nota_ne->Enabled() || d.edt_fornecedor_cliente_ne->Enabled());
        EXPECT_TRUE(d.DBEditValorRateio->Enabled());
      }
      // Nothing was changed, so the editor closes without asking and no reply is queued.
      UserClick(f, "B_Sair");
    });
    editor->B_modificaRef->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
}

// The fiscal models of a typed producer invoice and the species and key field each one sets.
TEST_F(DocumentosRelacionados, TheProducerInvoiceModelSetsSpeciesAndKey) {
  Abre(1001, "NP");
  struct Caso {
    int indice;  ///< row of the models list
    const char* especie;
    bool chave;
  };
  // `indice` is a position in the list, not the model's code: a new row starts with code 4 and
  // species "NFP", while list position 4 gives "GTA". The model that takes a key comes first, so
  // the next choice has to disable an edit that was enabled.
  const Caso casos[] = {{2, "NFe", true}, {4, "GTA", false}, {0, "NFP", false}, {1, "NFP", false}, {3, "NF", false}};
  TScriptedDriver script;
  script.On(kEditorDoc, [&](TCustomForm& f) {
    Referenciados& d = Doc(f);
    EXPECT_EQ(d.pc_Notas->ActivePage(), d.TabNP);
    EXPECT_EQ(Docs().FieldByName("ESPECIE").AsString(), "NFP");
    EXPECT_EQ(Docs().FieldByName("NP_MODELO_DOCUMENTO_FISCAL").AsInteger(), 4);
    EXPECT_FALSE(d.DBEdit10ChaveAcesso->Enabled());
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.especie);
      // Filled again before each choice, so that an empty field afterwards proves the choice
      // cleared it. Only the model at position 2 keeps the key and moves the focus to its edit.
      Docs().FieldByName("CHAVE_ACESSO").SetAsString("35240611222333000181550010000015011123456702");
      UserSelect(f, "DBLookupComboBox1", c.indice);
      EXPECT_EQ(Docs().FieldByName("ESPECIE").AsString(), c.especie);
      EXPECT_EQ(d.DBEdit10ChaveAcesso->Enabled(), c.chave);
      EXPECT_EQ(Docs().FieldByName("CHAVE_ACESSO").IsNull(), !c.chave);
      if (c.chave) {
        EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(d.DBEdit10ChaveAcesso));
      }
    }
    // A code that is no producer: both messages, and the row left for the save to refuse.
    UserType(f, "DBEdit2", "999");
    // Leaving the code runs the producer check. Both messages appear while this step is still
    // running, but their replies are queued after it.
    UserFocus(f, "DBEdit3");
  });
  script.Reply(mrOk, "O Código selecionado não é um pecuarista válido! ");
  script.Reply(mrOk, "Não existe Propriedade Rural cadastrada para o Pecuarista! ");
  // The focus came back to the code: leaving the editor runs its exit once more, the property unchanged.
  script.On(kEditorDoc, [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  script.Reply(mrOk, "O Código selecionado não é um pecuarista válido! ");
  script.Reply(mrNo, "Deseja gravar");
  editor->b_addDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A producer's NF-e: characters 7 to 20 of the key are the property's CNPJ, else the producer's, else the
// entity's digits; then the key must fit the document (model 55).
TEST_F(DocumentosRelacionados, AProducerNFeKeyCarriesItsCnpj) {
  // The document is stored with punctuation. The case that falls back to the entity passes only if
  // it is reduced to the digits 11222333000181 before the comparison.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
       "VALUES (130, 130, 'PECUARISTA X', '11.222.333/0001-81')");
  Exec("INSERT INTO TALVO_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (5, 5, 'P')");
  Exec("INSERT INTO TALVO_VEN.RELACIONAMENTO_ENTIDADE (ID_ENTIDADE, ID_TIPO_ENTIDADE) VALUES (130, 5)");
  Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (9001, 'SÃO PAULO', 'SP')");
  Exec("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES ('01000000', 9001)");
  // The property's CEP leads to the city and its state SP. The state's code must be 35 for the key
  // to fit, since the key begins with it.
  Exec("UPDATE TALVO_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 35 WHERE UF = 'SP'");
  Exec("INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, DESCRICAO, CEP) "
       "VALUES (40, 130, 'FAZENDA X', '01000000')");
  // Split by the NF-e layout: 35 state, 2406 year and month, 11222333000181 CNPJ, 55 model, 001
  // series, 000001501 number, then emission type, random code and check digit. The values entered
  // in the step below match these parts, so each case fails for its own reason.
  const char* kChave = "35240611222333000181550010000015011123456702";
  struct Caso {
    const char* nome;
    const char* propriedade;  ///< CNPJ_PROPRIEDADE
    const char* pecuarista;   ///< the producer's CNPJ (POSSUI_CNPJ 1), nullptr: no producer row
    int serie;
    const char* mensagem;     ///< nullptr: saved
  };
  // The fourth case proves the precedence: the producer's CNPJ matches the key, yet the property's
  // 99888777000166 is the one compared and the save is refused. The last case types series 2
  // against 001 in the key. Messages are matched by a fragment, so "rie" is enough.
  const Caso casos[] = {
      {"the property's CNPJ", "11222333000181", nullptr, 1, nullptr},
      {"the producer's when the property has none", nullptr, "11222333000181", 1, nullptr},
      {"the entity's digits at last", nullptr, nullptr, 1, nullptr},
      {"a property of another CNPJ", "99888777000166", "11222333000181", 1,
       "O CNPJ 11222333000181 informado na chave de acesso diverge do CNPJ cadastrado na Propriedade rural ou "
       "Entidade 99888777000166 !"},
      {"a key of another series", "11222333000181", nullptr, 2, "rie"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS");
    Exec("DELETE FROM TALVO_PEC.PECUARISTA");
    // Set to NULL when the case has no property CNPJ, which also removes the one left by the
    // preceding case. There is a single property, so no WHERE is needed.
    Exec("UPDATE TALVO_PEC.PROPRIEDADE_RURAL SET CNPJ_PROPRIEDADE = :c",
         {{"c", c.propriedade ? Variant(c.propriedade) : Variant::Null()}});
    if (c.pecuarista)
      Exec("INSERT INTO TALVO_PEC.PECUARISTA (ID_ENTIDADE, POSSUI_CNPJ, CNPJ) VALUES (130, 1, :c)",
           {{"c", Variant(c.pecuarista)}});
    Abre(1001, "NP");
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      UserSelect(f, "DBLookupComboBox1", 2);
      UserType(f, "DBEdit10ChaveAcesso", kChave);
      UserType(f, "DBEdit1", "1501");
      UserType(f, "DBEdit8", std::to_string(c.serie));
      UserType(f, "DBEdit2", "130");
      // Leaving the producer's code 130 fills in the property, whose key 40 is then stored with
      // the row.
      UserFocus(f, "DBEdit3");
      EXPECT_EQ(Docs().FieldByName("DESC_PROPRIEDADE_RURAL").AsString(), "FAZENDA X");
      // June 2024 agrees with the 2406 in the key.
      Docs().FieldByName("DATA_EMISSAO").SetAsDateTime(platform::EncodeDate(2024, 6, 10));
      UserClick(f, "B_Grava");
    });
    Adiciona(script, c.mensagem);
    EXPECT_EQ(Coluna("SELECT NP_ESPECIE || '/' || NP_NUMERO_NOTA_FISCAL_PRODUTOR || '/' || NP_ID_PROPRIEDADE_RURAL "
                     "|| '/' || NP_ID_ENTIDADE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS"),
              c.mensagem ? "" : "NFe/1501/40/130");
    Q().Cancel();
  }
}

// The exit-invoice tab refuses a romaneio the supplier neither carried nor received exit invoices from.
TEST_F(DocumentosRelacionados, AnUncarriedRomaneioIsRefusedOnExit) {
  // Romaneio 600 has carrier 30 and no exit invoices, so neither reason for accepting it applies.
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, SEQUENCIAL_TRANSPORTADORA) VALUES (600, 30)");
  Abre(1001, "NS");
  TScriptedDriver script;
  script.On(kEditorDoc, [&](TCustomForm& f) {
    UserType(f, "edt_romaneio_ns", "600");
    // The edit's exit handler shows its message and aborts, so the focus stays on the romaneio and
    // the row never receives the number.
    EXPECT_THROW(UserFocus(f, "edt_numero_nota_ns"), platform::EAbort);
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(Doc(f).edt_romaneio_ns));
    EXPECT_TRUE(Docs().FieldByName("SEQUENCIAL_ROMANEIO").IsNull());
  });
  script.Reply(mrOk, "O Romaneio informado não foi transportado pela transportadora informada na nota \r"
                     "ou não possue nenhum nota saída para o fornecedor informado na nota!");
  // The refused romaneio never reached the new row, which holds only its defaults: leaving asks nothing.
  script.On(kEditorDoc, [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  editor->b_addDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A CT-e of the invoice's party is taken when typed, unless another entry invoice references it.
TEST_F(DocumentosRelacionados, ACteReferencedElsewhereIsNotTaken) {
  // The key is what gets typed in the editor: 71 is entered and the row shows document number
  // 5071. Both CT-es are taken by entity 110, so they differ only in being referenced or not.
  for (const char* c : {"70, 5070", "71, 5071"})
    Exec(std::string("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, "
                     "TOMADOR_ID_ENTIDADE, VALOR_PRESTACAO_SERVICO_TOTAL) VALUES (") + c + ", 1, 'CTE', 'A', 110, 350)");
  // Invoice 1004 already holds CT-e 70, which blocks it for 1001.
  Referencia(9001, 1004, "C", ", ID_CTE", ", 70");
  Abre(1001, "CT");
  for (const char* cte : {"70", "71"}) {
    SCOPED_TRACE(cte);
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      UserType(f, "edtNumeroCTe", cte);
      UserFocus(f, "pc_Notas");
      const bool livre = std::string(cte) == "71";
      // The CT-e in use is turned down without a message: the row simply stays without kind and
      // number. No reply is queued for that pass beyond leaving the editor.
      EXPECT_EQ(Docs().FieldByName("TIPO").AsString(), livre ? "C" : "");
      EXPECT_EQ(Docs().FieldByName("NUMERO_DOCUMENTO").AsString(), livre ? "5071" : "");
      if (livre) UserClick(f, "B_Grava");
    });
    if (std::string(cte) == "70") Desiste(script);
    editor->b_addDocumentosRelacionados->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  EXPECT_EQ(Referencias(1001), "C:-:-:-:-");
  ASSERT_EQ(Docs().RecordCount(), 1);
  EXPECT_EQ(Docs().FieldByName("TIPO").AsString(), "CT-e");
  EXPECT_EQ(Docs().FieldByName("VALOR_TOTAL").AsFloat(), 350);
  EXPECT_EQ(Docs().FieldByName("CLIENTE_FORNECEDOR").AsString(), "AGROPECUARIA BOA VISTA LTDA");
}

// The origin of a complementary invoice: the company's invoices of the header's party, the chosen one's
// number and series written to the header.
TEST_F(DocumentosRelacionados, TheOriginInvoiceComesFromTheInvoicesOfTheParty) {
  Abre(1001);
  std::set<int> listadas;
  TScriptedDriver script;
  script.On("F_PesquisaGlobal5", [&](TCustomForm& f) {
    auto& p = dynamic_cast<core::TF_PesquisaGlobal5&>(f);
    // The grid query's rows are counted from 1. They are collected before choosing, so the set
    // also shows what the search leaves out.
    for (int r = 1; r <= p.Query->RecordCount(); ++r)
      listadas.insert(p.Query->RowValue(r, p.Query->FieldByName("Chave NF")).AsInteger());
    ASSERT_TRUE(p.Query->Locate("Chave NF", Variant(1002)));
    UserClick(f, "B_OK");
  });
  editor->b_NF_Origem->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The open invoice 1001 itself is among those offered; the search narrows by company and
  // supplier only as far as this set shows.
  EXPECT_EQ(listadas, (std::set<int>{1001, 1002, 1003, 1007, 1009, 1011})) << "company 1's invoices of supplier 10";
  EXPECT_EQ(Q().FieldByName("NOTA_COMPLEMENTO").AsInteger(), 1502);
  EXPECT_EQ(Q().FieldByName("SERIE_COMPLEMENTO").AsString(), "1");
  EXPECT_EQ(Q().FieldByName("CODIGO_FORNECEDOR").AsInteger(), 10);
}

// ---- equipment history ----------------------------------------------------------------------------------

class HistoricoEquipamento : public DocumentosRelacionados {
 protected:
  // Invoice 1001 distributes its item to asset 50 (TR-01). Asset 51 (TR-02) exists but has no
  // entry in the invoice, so it is the one to be refused.
  void SetUp() override {
    DocumentosRelacionados::SetUp();
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO) VALUES (50, 'TR-01', 'TRATOR')");
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO) VALUES (51, 'TR-02', 'COLHEDEIRA')");
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, ID_BEM) VALUES (1001, 1, 1, 50)");
  }
  static constexpr const char* kEditorHist = "F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo";
  // The editor's history dataset, into which the modal form writes as well.
  TQuery& Hist() { return *editor->Q_HistoricoEquip; }
};

TEST_F(HistoricoEquipamento, OnlyTheInvoicesAssetsAreNotedAndTheGridShowsTheObservation) {
  Abre(1001);
  editor->PageControl1->SetActivePage(editor->TabSheetEquipamento);
  // Changing ActivePage from code does not fire OnChange in the VCL. The handler is called by hand
  // because it opens the history dataset.
  editor->PageControl1Change(editor->PageControl1);
  ASSERT_TRUE(Hist().Active());
  // Sixty characters, longer than both lengths at which the grid cuts the observation: 40 right
  // after a save and 50 after a reload.
  const std::string texto(60, 'x');
  TScriptedDriver script;
  script.On(kEditorHist, [&](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes Histórico do Equipamento");
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(dynamic_cast<TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo&>(f).DBEdit4));
    // An asset outside the invoice and an empty code are refused alike on leaving the edit. Each
    // pass uses up one of the two replies queued below.
    for (const char* recusado : {"TR-02", ""}) {
      SCOPED_TRACE(recusado);
      UserType(f, "DBEdit4", recusado);
      EXPECT_THROW(UserFocus(f, "DBMemo1"), platform::EAbort);
      EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(dynamic_cast<TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo&>(f).DBEdit4));
    }
    UserType(f, "DBEdit4", "TR-01");
    UserType(f, "DBMemo1", texto);
    EXPECT_EQ(Hist().FieldByName("DESCRICAO").AsString(), "TRATOR");
    EXPECT_EQ(Hist().FieldByName("ID_BEM").AsInteger(), 50);
    UserClick(f, "B_Grava");
  });
  script.Reply(mrOk, "Bem Inválido! Não existe lançamento para o mesmo nesta nota !");
  script.Reply(mrOk, "Bem Inválido! Não existe lançamento para o mesmo nesta nota !");
  editor->b_AdicionaHistorico->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Coluna("SELECT ID_BEM || ':' || OBSERVACOES FROM TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO"), "50:" + texto);
  EXPECT_EQ(Hist().FieldByName("OBSERVACAO").AsString(), texto.substr(0, 40)) << "right after the save";
  editor->PageControl1Change(editor->PageControl1);
  EXPECT_EQ(Hist().FieldByName("OBSERVACAO").AsString(), texto.substr(0, 50)) << "after a reload";

  // An asset the items do not distribute to is refused again when the note is saved.
  TScriptedDriver muda;
  muda.On(kEditorHist, [&](TCustomForm& f) {
    UserFocus(f, "DBMemo1");
    // Setting the key on the dataset goes round the check made on leaving the code, whose text
    // still says TR-01. The refusal therefore comes from the save's own check, recognisable by
    // "lançamentos" in the plural.
    Hist().FieldByName("ID_BEM").SetAsInteger(51);
    UserClick(f, "B_Grava");
  });
  muda.Reply(mrOk, "Bem Inválido! Não existe lançamentos para o mesmo nesta nota !");
  muda.On(kEditorHist, [](TCustomForm& f) { UserClick(f, "B_Sair"); }).Reply(mrNo, "Deseja gravar");
  editor->b_ModificaHist->Click();
  EXPECT_TRUE(muda.Done()) << muda.Pending() << muda.Error();
  EXPECT_EQ(Coluna("SELECT ID_BEM FROM TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO"), "50");
}

TEST_F(HistoricoEquipamento, EachFailedWriteOfANoteChangesNothing) {
  Abre(1001);
  editor->PageControl1->SetActivePage(editor->TabSheetEquipamento);
  editor->PageControl1Change(editor->PageControl1);
  // The form is driven without being shown: its global pointer is cast to the base class, and
  // MainTable is set by hand before Novo starts a row.
  auto* h = dynamic_cast<core::TF_DetailGrid2*>(F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo);
  ASSERT_NE(h, nullptr);
  h->MainTable = &Hist();
  h->Novo();
  Hist().FieldByName("CODIGO_BEM").SetAsString("TR-01");
  Hist().FieldByName("ID_BEM").SetAsInteger(50);
  Hist().FieldByName("OBSERVACOES").SetAsString("troca de óleo");
  const std::string antes = session->Snapshot();
  int falhas = 0;
  // Each pass makes the n-th write fail and saves the same row again. The loop ends when n exceeds
  // the number of writes and Grava succeeds: write 1 fails, pass 2 stores the note, so exactly one
  // failure is expected.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    platform::db::FailNthWrite(n);
    bool falhou = false;
    try {
      h->Grava();
    } catch (const platform::db::EDatabaseError&) {
      falhou = true;
    }
    // Zero disarms the fault before the checks, so that they and the next pass start without it.
    platform::db::FailNthWrite(0);
    if (!falhou) break;
    ++falhas;
    // Stops an endless loop should the save go on failing.
    ASSERT_LE(falhas, 3);
    EXPECT_EQ(session->Snapshot(), antes);
    // The row has to remain in edit or insert state, since the next pass saves it again without
    // refilling it.
    EXPECT_NE(Hist().State(), TDataSetState::dsBrowse);
  }
  EXPECT_EQ(falhas, 1);
  EXPECT_EQ(Coluna("SELECT ID_BEM || ':' || OBSERVACOES FROM TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO"),
            "50:troca de óleo");
}

// ---- expenses by export invoice -----------------------------------------------------------------------------

class DespesasInvoice : public DocumentosRelacionados {
 protected:
  // The invoice tab is made visible before Abre opens its dataset. Both export invoices hang on
  // the same sales order, so they differ in key and number alone.
  void SetUp() override {
    DocumentosRelacionados::SetUp();
    Exec("INSERT INTO TALVO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO) VALUES (80, 'EXPORTACAO SOJA')");
    Exec("INSERT INTO TALVO_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) VALUES (90, 'INV-90', 80)");
    Exec("INSERT INTO TALVO_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) VALUES (91, 'INV-91', 80)");
    editor->TabInvoice->SetTabVisible(true);
    Abre(1001);
  }
  TQuery& Inv() { return *editor->Q_NotaEntradaInvoice; }
  /// A row added with the export invoice chosen in the search (its first row is the lowest key) and a value.
  void Adiciona(int indiceBusca, double valor) {
    editor->SpeedButton4->Click();
    TScriptedDriver script;
    script.On("F_PesquisaGlobal5", [&](TCustomForm& f) {
      auto& p = dynamic_cast<core::TF_PesquisaGlobal5&>(f);
      p.Query->First();
      // Zero steps choose INV-90, one step INV-91.
      for (int i = 0; i < indiceBusca; ++i) p.Query->Next();
      UserClick(f, "B_OK");
    });
    // The search button of the new row's "Número Invoice", whose text takes no typing.
    TcxGridDBTableView& v = *editor->view_NotaEntradaInvoice;
    TcxGridColumn* numero = v.GetColumnByFieldName("NUMERO_INVOICE");
    // The column refuses typing with the driver's own exception. The invoice can thus come only
    // from the search opened by the button on the next line.
    EXPECT_THROW(v.UserSetValue(v.FocusedRecordIndex(), numero, Variant("INV-X")), EModalDriverError);
    v.UserButtonClick(v.FocusedRecordIndex(), numero);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    Inv().FieldByName("VALOR").SetAsFloat(valor);
  }
  // Pairs of export invoice key and value in order of insertion, such as "90:100;91:70". Reading
  // the table shows what was stored, whatever the grid holds.
  std::string Gravadas() {
    return Coluna("SELECT ID_INVOICE || ':' || VALOR FROM TALVO_MAT.NOTA_ENTRADA_INVOICE ORDER BY ID_NOTA_ENTRADA_INVOICE");
  }
};

TEST_F(DespesasInvoice, RowsAreWrittenAsPostedAndARepeatedInvoiceIsRefused) {
  Adiciona(0, 100);
  EXPECT_EQ(Inv().FieldByName("NUMERO_INVOICE").AsString(), "INV-90");
  EXPECT_EQ(Inv().FieldByName("DESCRICAO").AsString(), "EXPORTACAO SOJA");
  Inv().Post();
  EXPECT_EQ(Gravadas(), "90:100");
  // the same export invoice again: a new row disappears
  Adiciona(0, 50);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Selecione uma invoice que não esteja relacionada para esta Nota de Entrada !");
    EXPECT_THROW(Inv().Post(), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // The refused new row is gone and the dataset is browsing again. A refused change of a stored
  // row, tested below, stays in edit state.
  EXPECT_EQ(Inv().RecordCount(), 1);
  EXPECT_EQ(Inv().State(), TDataSetState::dsBrowse);
  // a changed row is left to correct, the stored one kept
  Adiciona(1, 70);
  Inv().Post();
  EXPECT_EQ(Gravadas(), "90:100;91:70");
  ASSERT_TRUE(Inv().Locate("ID_INVOICE", Variant(91)));
  Inv().Edit();
  // Turns the row of 91 into a second one for 90, the same repetition as before but on a stored
  // row.
  Inv().FieldByName("ID_INVOICE").SetAsInteger(90);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Selecione uma invoice que não esteja relacionada");
    EXPECT_THROW(Inv().Post(), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(Inv().State(), TDataSetState::dsEdit);
  Inv().Cancel();
  EXPECT_EQ(Gravadas(), "90:100;91:70");
  // listed again when the invoice is shown again
  editor->AbreNotaEntradaInvoice();
  EXPECT_EQ(Inv().RecordCount(), 2);
  EXPECT_EQ(Inv().FieldByName("VALOR").DisplayText(), "100,00");
  // and deleted at once after the question
  TScriptedDriver script;
  script.Reply(mrYes, "Deseja excluir registro?");
  editor->SpeedButton6->Click();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Gravadas(), "91:70");
}

// The footer's sum: an excess is reported once, when the sum becomes it; an equal sum is not.
TEST_F(DespesasInvoice, TheExpenseTotalAboveTheInvoiceIsReportedWhenItChanges) {
  Adiciona(0, 15230.40);
  std::string texto;
  {
    TScriptedDriver script;
    // With AutoOk off and nothing queued, a message for the sum that merely equals 15230.40 would
    // not pass unnoticed.
    script.AutoOk = false;
    Inv().Post();
    // The footer handler is called directly, as a redraw of the grid would do. Besides returning
    // the text it stores the sum in valor_total_invoice.
    editor->cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(texto, "15230,40");
  EXPECT_NEAR(editor->valor_total_invoice.AsFloat(), 15230.40, 0.001);
  // One cent is enough: 15230.40 + 0.01 = 15230.41 exceeds the total.
  Adiciona(1, 0.01);
  {
    TScriptedDriver script;
    script.AutoOk = false;
    script.Reply(mrOk, "A soma das despesas por Invoice não pode ultrapassar o Valor Total da Nota! ");
    Inv().Post();
    // Two redraws against one queued reply: a second message would find no answer.
    editor->cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
    editor->cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
    EXPECT_TRUE(script.Done()) << script.Pending() << "one message: when the sum went above, not per redraw";
  }
  EXPECT_EQ(texto, "15230,41");
  EXPECT_NEAR(editor->valor_total_invoice.AsFloat(), 15230.41, 0.001);
}

TEST_F(DespesasInvoice, AFailedWriteOfAnExpenseStoresNothingAndTheNextPostStoresItOnce) {
  Adiciona(0, 120);
  const std::string antes = session->Snapshot();
  platform::db::FailNthWrite(1);
  EXPECT_THROW(Inv().Post(), platform::db::EDatabaseError);
  platform::db::FailNthWrite(0);
  EXPECT_EQ(session->Snapshot(), antes);
  // The failed post must end its transaction too. One left open would carry its effects into the
  // next post.
  EXPECT_FALSE(session->InTransaction());
  // In the VCL, Edit does nothing on a dataset already inserting or editing, so the retry posts
  // the row as it stands after the failure.
  Inv().Edit();
  Inv().Post();
  EXPECT_EQ(Gravadas(), "90:120");
}

// ---- failed writes of a reference save ---------------------------------------------------------------------

// A whole romaneio saved with each of its writes failing in turn: the database as before, then all at once.
TEST_F(DocumentosRelacionados, EachFailedWriteOfARomaneioSaveChangesNothing) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET PERMITE_RELACIONAR_ROMANEIO = 1");
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ID_ENTIDADE) VALUES (21, 'FILIAL', 'X', 110)");
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (500)");
  // Two free exit invoices, so the save inserts two romaneio rows. The row being posted is written
  // as well and then removed, as the romaneio's rows take its place.
  for (int n : {1, 2})
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SITUACAO, CODIGO_CLIENTE) "
         "VALUES (:n, 500, 'A', 21)",
         {{"n", Variant(n)}});
  Abre(1001, "NS");
  std::string erro;
  constexpr int kEscritas = 4;  // two romaneio rows, the posted row, its removal
  int falhas = 0;
  // Writes 1 to 4 fail in turn and the fifth pass runs through. The header stays in the edit state
  // Abre gave it, so every attempt starts from the same database and header.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    erro.clear();
    std::string antes;
    int escritas = 0;
    TScriptedDriver script;
    script.On(kEditorDoc, [&](TCustomForm& f) {
      UserType(f, "edt_romaneio_ns", "500");
      // Leaves the romaneio edit before the snapshot is taken and the fault armed, so its exit
      // check is over and the counted writes are those of the save.
      UserFocus(f, "pc_Notas");
      antes = session->Snapshot();
      platform::db::FailNthWrite(n);
      // Caught inside the step, so the form stays under the script's control and the conversation
      // can go on to the closing question.
      try {
        UserClick(f, "B_Grava");
      } catch (const platform::db::EDatabaseError& e) {
        erro = e.what();
      }
      // Read before the fault is disarmed, while the count still belongs to this save.
      escritas = platform::db::WritesSeen();
      platform::db::FailNthWrite(0);
      if (erro.empty()) return;
      // The romaneio road asked to close before a later write failed: the closing question comes.
      if (f.ModalResult() == 0) script.On(kEditorDoc, [](TCustomForm& g) { UserClick(g, "B_Sair"); });
      script.Reply(mrNo, "Deseja gravar");
    });
    editor->b_addDocumentosRelacionados->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    if (erro.empty()) {
      EXPECT_EQ(escritas, kEscritas);
      break;
    }
    // Makes sure the error is the injected one and not a database error of the save's own making.
    EXPECT_NE(erro.find("Simulated write failure"), std::string::npos) << erro;
    EXPECT_EQ(session->Snapshot(), antes) << "the database as before the attempt";
    ASSERT_LE(++falhas, kEscritas);
  }
  EXPECT_EQ(falhas, kEscritas);
  // Two rows for two exit invoices: the failed attempts left no duplicates and the posted row
  // itself is gone.
  EXPECT_EQ(Referencias(1001), "S:-:1:500:-;S:-:2:500:-");
}

}  // namespace
}  // namespace entry_invoice
