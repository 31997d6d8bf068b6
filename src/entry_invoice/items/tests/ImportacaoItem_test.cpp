// ImportacaoItem_test.cpp - an item's import data: the intermediation and
// transport way with what they empty, the exporter and clearance state exits,
// and the declaration's additions through their editor (the checks before a
// post, the manufacturer's entity id, delete with its question, a new item
// stored before its first addition).
#include "entry_invoice/items/tests/ImpostosSuite.h"

#include "entry_invoice/items/U_NotaEntradaDetalheItemAdicao_Novo.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Form name under which both addition tests queue their script steps for the addition editor.
constexpr const char* kAdicao = "F_NotaEntradaDetalheItemAdicao_Novo";

// Adds suppliers, an entity and states to the tax suite's data, and gives each test a way to open
// the item editor on one page of the import tab.
class ImportacaoItem : public ImpostosSuite {
 protected:
  // The base set-up comes first because these statements change tables it prepares. Supplier 91
  // differs from the others by its state 'I' while still having an entity, 501, so a rejected 91
  // can only be due to that state. PR and EX are deleted before being inserted, which avoids
  // duplicates and fixes their descriptions.
  void SetUp() override {
    ImpostosSuite::SetUp();
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1",
        "UPDATE TALVO_MAT.FORNECEDOR SET SITUACAO = 'A'",
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, SITUACAO) "
        "VALUES (91, 'INATIVO', 501, 'I')",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (500, 'AGENTE DE CARGA')",
        "DELETE FROM TALVO_MAT.ESTADO WHERE UF IN ('PR', 'EX')",
        "INSERT INTO TALVO_MAT.ESTADO (UF, DESCRICAO) VALUES ('PR', 'PARANÁ')",
        "INSERT INTO TALVO_MAT.ESTADO (UF, DESCRICAO) VALUES ('EX', 'EXTERIOR')",
    };
    for (const char* l : linhas) Exec(l);
    Cabecalho();
  }
  /// The session on the page `pagina` of the import tab.
  void NaPagina(const char* pagina, const std::string& extra, const std::function<void(TCustomForm&)>& acao) {
    // The outer tab has to be selected before the inner one, since `pagina` lies inside
    // TS_Importacao. `extra` is passed on to set the starting column values of the item.
    Sessao(extra, [&](TCustomForm& f) {
      UserSelectTab(f, "TS_Importacao");
      UserSelectTab(f, pagina);
      acao(f);
    });
  }
  // Enters the edit and then leaves it for the NCM field, so that the edit's exit handling runs on
  // the typed text. Checks on looked-up columns belong after this call.
  static void Sai(TCustomForm& f, const char* edit) {
    UserFocus(f, edit);
    UserFocus(f, "DBEditNCM");
  }
  // Counts the whole table without filtering by item, so it is only meaningful while a test works
  // with a single item.
  int Adicoes() { return Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_ADICAO").AsInteger(); }
};

// ---- intermediation and transport way ----------------------------------------------------------------

TEST_F(ImportacaoItem, IntermediadorEViaTransporte) {
  NaPagina("tsIntermediador",
           ", TPVIA_TRANSPORTE_INTERMEDIARIO = 1, IMPORT_VALOR_ADICIONAL_RENOV = 12, IMPORT_TIPO_INTERMEDIADOR = 1",
           [&](TCustomForm& f) {
             EXPECT_TRUE(editor->DBEditAFRMM->Visible()) << "Marítima";
             EXPECT_FALSE(editor->DBIntermediador->Visible()) << "por conta própria";
             // The group's index is zero-based and the stored code is one higher: index 3 stores
             // 4, and index 0 stores 1.
             UserSelect(f, "rgViaTransporteIntermediador", 3);  // Aérea
             EXPECT_DOUBLE_EQ(N("TPVIA_TRANSPORTE_INTERMEDIARIO"), 4);
             EXPECT_DOUBLE_EQ(N("IMPORT_VALOR_ADICIONAL_RENOV"), 0);
             EXPECT_FALSE(editor->DBEditAFRMM->Visible());
             EXPECT_FALSE(editor->LabelAFRMM->Visible());
             UserSelect(f, "rgViaTransporteIntermediador", 0);
             EXPECT_TRUE(editor->DBEditAFRMM->Visible());
             // The starting 12 was zeroed on leaving index 0; going back shows the edit again but
             // does not restore the amount.
             EXPECT_DOUBLE_EQ(N("IMPORT_VALOR_ADICIONAL_RENOV"), 0);

             UserSelect(f, "rgTipoIntermediador", 1);  // por conta e ordem
             ASSERT_TRUE(editor->DBIntermediador->Visible());
             UserType(f, "DBIntermediador", "500");
             // The name is looked up on exit, from the entity 500 inserted in SetUp.
             Sai(f, "DBIntermediador");
             EXPECT_EQ(S("NOME_INTERMEDIADOR"), "AGENTE DE CARGA");
             UserSelect(f, "rgTipoIntermediador", 0);
             EXPECT_FALSE(editor->DBIntermediador->Visible());
             EXPECT_TRUE(Q().FieldByName("IMPORT_ID_ENTIDADE_INTER").IsNull());
             EXPECT_TRUE(Q().FieldByName("NOME_INTERMEDIADOR").IsNull());
             // Choosing a type that shows the edit must not bring back the 500 cleared by the
             // previous choice.
             UserSelect(f, "rgTipoIntermediador", 2);  // por encomenda: shown, empty
             EXPECT_TRUE(editor->DBTxtIntermediador->Visible());
             EXPECT_TRUE(Q().FieldByName("IMPORT_ID_ENTIDADE_INTER").IsNull());
             UserType(f, "DBIntermediador", "999");
             Sai(f, "DBIntermediador");
             EXPECT_TRUE(Q().FieldByName("IMPORT_ID_ENTIDADE_INTER").IsNull()) << "no such entity";
           });
}

// A stored 0 (or null) selects no entry: both groups show as "none" and their controls hide.
TEST_F(ImportacaoItem, ValorZeroNaoSelecionaNada) {
  // With the index one below the stored code, 0 gives -1, and null ends at the same index.
  NaPagina("tsIntermediador", ", TPVIA_TRANSPORTE_INTERMEDIARIO = 0, IMPORT_TIPO_INTERMEDIADOR = NULL",
           [&](TCustomForm&) {
             EXPECT_EQ(editor->rgViaTransporteIntermediador->ItemIndex(), -1);
             EXPECT_EQ(editor->rgTipoIntermediador->ItemIndex(), -1);
             EXPECT_FALSE(editor->DBEditAFRMM->Visible());
             EXPECT_FALSE(editor->DBIntermediador->Visible());
           });
}

// ---- declaration ------------------------------------------------------------------------------------

TEST_F(ImportacaoItem, ExportadorEUF) {
  struct Caso {
    const char* edit;
    const char* texto;
    const char* coluna;
    const char* esperado;  ///< "" for empty or null
  };
  // Besides the plain match, the rows cover an inactive supplier, text that is not a number, and
  // lower case 'pr' finding PR. EX does exist in ESTADO, so its empty description shows a refusal
  // and not a failed lookup.
  const Caso casos[] = {
      {"DBEdtExportador", "90", "RAZAO_FORNECEDOR_EXPORTADOR", "FORNECEDOR NOVENTA"},
      {"DBEdtExportador", "91", "RAZAO_FORNECEDOR_EXPORTADOR", ""},  // not active
      {"DBEdtExportador", "x", "RAZAO_FORNECEDOR_EXPORTADOR", ""},
      {"DBEdit66", "pr", "UF_DESEMBARACO_DESCRICAO", "PARANÁ"},
      {"DBEdit66", "EX", "UF_DESEMBARACO_DESCRICAO", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.texto);
    // Each case opens its own session, so the item left by the previous one is removed first.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    // Starting from 77 makes both outcomes visible: a valid exporter must replace it with 500, and
    // a rejected one must clear it.
    NaPagina("tsDeclaracaoImportacao", ", ID_ENTIDADE_EXPORTADOR = 77", [&](TCustomForm& f) {
      UserType(f, c.edit, c.texto);
      Sai(f, c.edit);
      EXPECT_EQ(S(c.coluna), c.esperado);
      if (std::string(c.edit) == "DBEdtExportador") {
        // A non-empty `esperado` has a non-zero first character, which selects 500; the empty
        // string selects 0.
        EXPECT_DOUBLE_EQ(N("ID_ENTIDADE_EXPORTADOR"), *c.esperado ? 500 : 0);
      }
    });
  }
}

// ---- additions --------------------------------------------------------------------------------------

TEST_F(ImportacaoItem, AdicaoPeloEditor) {
  Item(1, 9, 9);
  itens->Abre(100);
  // AlteraRegistro edits the dataset's current row, so the cursor must be on item 1 before the
  // call.
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  NovoEditor();
  TScriptedDriver script;
  // Steps are queued here and run in this order once the editor opens. The item form appears again
  // each time control returns to it from the addition editor or from a question.
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [](TCustomForm& f) {
    UserSelectTab(f, "TS_Importacao");
    UserSelectTab(f, "tsAdicao");
    UserClick(f, "SpeedButton12");
  });
  script.On(kAdicao, [&](TCustomForm& f) {
    // Emptied before the click so that Mensagens holds only what this attempt to save reports.
    ClearTranscript();
    // A refused save may abort with EAbort; catching it lets the step go on to check the message
    // and correct the input.
    try {
      UserClick(f, "B_Grava");
    } catch (const platform::EAbort&) {
    }
    EXPECT_EQ(Mensagens(), "O campo número adição deve ser informado!");
    UserType(f, "DBEdtNumeroAdicao", "1");
    UserType(f, "DBEdtCodFabricante", "91");
    // Leaving the manufacturer edit triggers its check: 91 is inactive, so the column stays null
    // and does not receive 501.
    UserFocus(f, "DBEdtDesconto");
    EXPECT_TRUE(editor->Q_Adicao->FieldByName("CODIGO_FABRICANTE").IsNull()) << "an inactive supplier";
    ClearTranscript();
    try {
      UserClick(f, "B_Grava");
    } catch (const platform::EAbort&) {
    }
    // The number is now filled in, so saving gets past the first check and stops at the
    // manufacturer.
    EXPECT_EQ(Mensagens(), "Código do Fabricante inválido ou não informado!");
    EXPECT_TRUE(f.Showing());
    UserType(f, "DBEdtCodFabricante", "90");
    UserType(f, "DBEdtDesconto", "2,5");
    EXPECT_EQ(editor->Q_Adicao->FieldByName("RAZAO_SOCIAL_FABRICANTE").AsString(), "FORNECEDOR NOVENTA");
    UserClick(f, "B_Grava");
  });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Adicoes(), 1);
    // The user typed supplier code 90, but the column holds that supplier's entity, 500.
    EXPECT_DOUBLE_EQ(editor->Q_Adicao->FieldByName("CODIGO_FABRICANTE").AsFloat(), 500) << "the entity id";
    UserClick(f, "SpeedButton14");
  });
  script.Reply(mrNo, "Deseja excluir registro?");
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Adicoes(), 1) << "No keeps it";
    UserClick(f, "SpeedButton14");
  });
  script.Reply(mrYes, "Deseja excluir registro?");
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Adicoes(), 0);
    // Drops the pending item edit before closing, as the script has no reply queued for a further
    // question.
    Q().Cancel();
    f.Close();
  });
  editor->AlteraRegistro(Q());
  // Expectations inside a step that never ran would be skipped silently, so the script must be
  // fully used up.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_DOUBLE_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_ADICAO").AsFloat(), 0);
}

// "Adiciona" on a new item stores it first: the addition refers to its key.
TEST_F(ImportacaoItem, AdicionaGravaONovoItem) {
  itens->Abre(100);
  NovoEditor();
  Variant chave;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    UserType(f, "DBEdit1", "9");
    UserType(f, "DBEdit11", "9");
    UserType(f, "DBEdit13", "2");
    UserFocus(f, "DBEditNCM");
    // The handler is called directly because this test never selects the import tab that holds the
    // button.
    editor->SpeedButton12Click(nullptr);
  });
  script.On(kAdicao, [&](TCustomForm& f) {
    // MAX over an empty table returns null, so a clear value would mean the item had not been
    // stored yet.
    chave = Valor("SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM TALVO_MAT.ITEM_ENTRADA");
    EXPECT_FALSE(chave.IsClear()) << "stored before the addition";
    EXPECT_EQ(editor->Q_Adicao->FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsString(), chave.AsString());
    UserClick(f, "B_Sair");  // the new addition holds only its defaults: no question
  });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    // The item was stored on the way to the addition, so it is now being edited and no longer
    // inserted.
    EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsEdit);
    EXPECT_EQ(Adicoes(), 0) << "left without saving";
    Q().Cancel();
    f.Close();
  });
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

}  // namespace
}  // namespace entry_invoice::teste
