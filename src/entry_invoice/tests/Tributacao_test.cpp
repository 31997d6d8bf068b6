// Tributacao_test.cpp - the record editor's taxes tab: the operation nature
// and its direction checks, "Processar" and the manual lines, the other
// taxes and their editor, both grids' refresh, and the routines the taxes
// share with the items (observations, rounding, weights).
//
// The fixture: Brazil's country code 55 for company 1 (SP), operation natures
// 1102 (inside the state), 2102 (across states), 3102 (import), tax kinds 1
// to 4 and 11 and four other taxes (20 IRRF withheld and declared, 21 a
// fixed 11 %, 22 only for the freight category, 23 with a cumulative base),
// and invoice 1003 (supplier in SP, total 2750.75) with two items of nature
// 1102: 1000.00 at ICMS 12 %, IPI 5 %, and 500.00 at ICMS 7 %.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Tributacao_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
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

// These names key the scripted handlers: when a form with the name is shown, the driver runs the
// handler registered under it. They have to match the forms' component names, or the handler stays
// pending and the Done() check fails.
constexpr const char* kEditor = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kLinha = "F_Nota_Entrada_Detalhe_Tributacao_Novo";
constexpr const char* kOutra = "F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo";

// A test first registers what the user does with NosImpostos, then calls Entra, which opens the
// editor and plays it. Expectations inside the handler see the open screen, those after Entra see
// what was left in the database.
class Tributacao : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET LIVRO_FISCAL = 1, CONTA_DEBITO = 1");
    // The strings are spliced into the VALUES list as code, direction type and name; the trailing
    // 'E' makes the three of them entry natures. The type decides the direction check: DE inside
    // the state, FE across states, EI from abroad.
    for (const char* n : {"1102, 'DE', 'COMPRA PARA COMERCIALIZAÇÃO'", "2102, 'FE', 'COMPRA DE OUTRO ESTADO'",
                          "3102, 'EI', 'COMPRA DO EXTERIOR'"})
      Exec(std::string("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, NOME, "
                       "OPERACAO) VALUES (") + n + ", 'E')");
    // The rows differ in the columns the tests turn on: RETENCAO_FONTE and INCLUIR_DIRF for 20,
    // type 'F' with rate 11 for 21, BASE_CALCULO_CUMULATIVA for 23. PERMITIR_TODAS_CATEGORIAS is 0
    // for 22, which limits it to the categories linked below, while the NULL of 20 still lets it
    // be offered for invoice 1003.
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, RETENCAO_FONTE, INCLUIR_DIRF, "
         "TIPO_ALIQUOTA_IMP_RETENCAO, ALIQUOTA_FIXA_IMP_RETENCAO, BASE_CALCULO_CUMULATIVA, PERMITIR_TODAS_CATEGORIAS) "
         "SELECT 1, 'ICMS', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 2, 'IPI', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 11, 'ISS', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 20, 'IRRF', 1, 1, 1, 'V', NULL, 0, NULL FROM DUAL UNION ALL "
         "SELECT 21, 'INSS', 1, 0, 0, 'F', 11, 0, 1 FROM DUAL UNION ALL "
         "SELECT 22, 'CSRF FRETE', 1, 0, 0, 'V', NULL, 0, 0 FROM DUAL UNION ALL "
         "SELECT 23, 'ISS RETIDO', 1, 0, 0, 'V', NULL, 1, 1 FROM DUAL");
    // Has to run after the insert above: it links whatever kinds the table holds at that moment,
    // and the lookup test expects the new ones to be offered for the country.
    Exec("INSERT INTO TALVO_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) "
         "SELECT 1, CODIGO_TIPO_IMPOSTO FROM TALVO_FIS.TIPO_IMPOSTO");
    // The single category link of kind 22. Invoice 1003 is not in category 2 as the suite delivers
    // it, so 22 is refused there.
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (CODIGO_TIPO_IMPOSTO, SEQUENCIAL_CATEGORIA_ENTRADA) "
         "VALUES (22, 2)");
    // The id (7) and the code (1708) differ on purpose of the checks: the user types the code, the
    // line stores the id.
    Exec("INSERT INTO TALVO_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
         "VALUES (7, 1708, 'SERVIÇOS PROFISSIONAIS')");
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO (CODIGO_TIPO_IMPOSTO, ID_TIPO_RETENCAO_IRRF) VALUES (20, 7)");
    // The suite's own items go, so that the totals depend on the two items below alone. With
    // TRIBUTACAO_ENTRADA emptied as well, opening the taxes tab finds an invoice without lines and
    // generates them.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (1003, 1006)");
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    // Gives an ICMS line of 120 and an IPI line of 50. The next item gives ICMS 35 and, with its
    // IPI rate at 0, no IPI line.
    Item(1003, 1102, 1000, 12, 5);
    Item(1003, 1102, 500, 7, 0);
    lista = NovaLista();
    lista->Show();
    // The editor is reached through the list form and is not freed separately in TearDown. The
    // cast also yields null when the member is null, so the assertion below covers both cases and
    // keeps the test body from running without an editor.
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
  }
  // The write failure and the import flag outlive the fixture object, so they are reset here too:
  // a test that leaves early on a failed assertion would otherwise pass them on to the next one.
  // The list is freed before the base class takes its own setup down.
  void TearDown() override {
    platform::db::FailNthWrite(0);
    NotaImportadaXML = false;
    lista->Free();
    NotaSuite::TearDown();
  }
  // The header dataset that Entra hands to the editor. A field changed through it in a test counts
  // as a change made on screen, which is why such tests also script an answer to "Dados
  // alterados".
  TQuery& Q() { return *lista->Q_Nota_Entrada; }

  // Quantity is fixed at 1, so the total also serves as unit price. The two rates are percentages:
  // 1000 at 12 gives a tax of 120.
  void Item(int nota, int cfop, double total, double icms, double ipi) {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, ICMS, IPI) "
         "VALUES (TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :n, 1, 1, :t, :t, :c, :i, :p)",
         {{"n", Variant(nota)}, {"t", Variant(total)}, {"c", Variant(cfop)}, {"i", Variant(icms)},
          {"p", Variant(ipi)}});
  }
  /// A line of the invoice: kind, type, nature, base, origin (ORIGEM null when empty).
  void Linha(int nota, int tipo, int trib, int cfop, double base, const char* origem) {
    // Rate and tax are stored as 0, so a line inserted here can be told from a generated one,
    // which carries its rate and value. An empty origem becomes NULL; the pointer itself must not
    // be null, because its first character is read.
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
         "IMPOSTO_CREDITADO, ORIGEM) VALUES (TALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :n, :t, :r, :c, :b, 0, 0, :o)",
         {{"n", Variant(nota)}, {"t", Variant(tipo)}, {"r", Variant(trib)}, {"c", Variant(cfop)},
          {"b", Variant(base)}, {"o", *origem ? Variant(origem) : Variant::Null()}});
  }
  /// The invoice's lines as "kind/type/nature/base/rate/value/origin", ordered.
  std::string Linhas(int nota = 1003) {
    // The rate is part of the order because two lines can share kind and type: ICMS at 7 comes
    // before ICMS at 12. NVL gives a missing origin a visible mark and a fixed place, so the text
    // can be compared as a whole.
    return Coluna("SELECT CODIGO_TIPO_IMPOSTO || '/' || CODIGO_TIPO_TRIBUTACAO || '/' || CODIGO_NATUREZA_OPERACAO "
                  "|| '/' || BASE_CALCULO || '/' || ALIQUOTA || '/' || IMPOSTO_CREDITADO || '/' || NVL(ORIGEM, '-') "
                  "FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(nota) +
                  " ORDER BY CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, NVL(ORIGEM, '-')");
  }
  /// The editor on the invoice, its taxes tab shown, `acao` done, then closed without saving.
  void NosImpostos(TScriptedDriver& script, int nota, std::function<void(TCustomForm&)> acao,
                   bool fechadas = false) {
    // Nothing is played yet: this positions the list on the invoice and registers the handler. The
    // query is closed first so that the FECHADA parameter takes effect on reopening; closed
    // invoices such as 1006 in the buttons test need it to be found.
    Q().Close();
    if (fechadas) Q().ParamByName("FECHADA").SetAsString("S");
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota)));
    // acao is copied into the handler because it runs later, inside Entra, when this call has
    // returned. What acao itself captured by reference must still be in scope then, so Entra is
    // called from the same block that defined it.
    script.On(kEditor, [this, acao](TCustomForm& f) {
      // Showing the tab may generate the lines and run the nature check. A refusal there ends in
      // an abort, which is absorbed so that acao still runs.
      Clica([&] { UserSelectTab(f, "TabSheetImpostos"); });
      acao(f);
      // acao may already have closed the editor, as the direction test does, and then there is no
      // button left to click.
      if (f.Visible()) UserClick(f, "B_Sair");
    });
  }
  /// The editor opened on the invoice; the caller's driver (in scope) plays it.
  void Entra(TScriptedDriver&) {
    // The driver parameter is unnamed and unused; it is there to make the caller show that a
    // driver exists, since the dialog opened below needs one to play it.
    editor->HabilitaFornecedorOuCliente(0);
    try {
      editor->AlteraRegistro(Q());
    } catch (...) {
      // The exception passes through the open editor, so the dialogs seen up to that point are
      // added to the test report before it is rethrown.
      ADD_FAILURE() << TranscriptText();
      throw;
    }
  }
  /// An action whose refusal (a message, then a silent abort) ends where the application would end it.
  static void Clica(const std::function<void()>& acao) {
    // Only EAbort is absorbed; another exception goes on and fails the test. Use Erro instead
    // where the refusal itself is to be checked: it returns "<abort>" for this exception and an
    // empty text when nothing was raised.
    try {
      acao();
    } catch (const platform::EAbort&) {
    }
  }
  // Created and shown in SetUp, freed in TearDown.
  TF_Nota_Entrada_Novo* lista = nullptr;
  // Borrowed from the list; not to be used after the list is freed.
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
  // Used by the other-taxes tests, whose line editor handlers and lookups are added to the same
  // driver. The tests that loop over cases build a fresh driver for each case instead.
  TScriptedDriver script_;
};

// What the two fixture items generate: one line for each kind and rate, with 500 x 7 % = 35, 1000
// x 12 % = 120 and 1000 x 5 % = 50. Several tests compare against it to show that nothing was
// stored or replaced.
constexpr const char* kGeradas =
    "1/1/1102/500/7/35/A;1/1/1102/1000/12/120/A;2/1/1102/1000/5/50/A";

// ---- "Processar" ----------------------------------------------------------------------------------

// The tab generates the lines of an invoice without any; "Processar" replaces the generated
// ones (also those without origin) and keeps the manual ones; the combo follows the first line.
TEST_F(Tributacao, ProcessarReplacesGeneratedLinesAndKeepsManualOnes) {
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    // The lines exist before anything was clicked, because NosImpostos has already shown the tab.
    EXPECT_EQ(Linhas(), kGeradas);
    EXPECT_EQ(editor->Edit1->Text(), "1102");
    EXPECT_EQ(editor->Label32->Caption(), "COMPRA PARA COMERCIALIZAÇÃO");
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 3);
    EXPECT_EQ(editor->Q_Grid_Tributacao->FieldByName("TIPO_IMPOSTO").AsString(), "ICMS");
    EXPECT_TRUE(editor->b_gera_tributacao->Enabled());
    // With both items at 12 % their bases fall into one ICMS line: 1000 + 500 = 1500, tax 180. The
    // result can thus be told from the lines generated on opening.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET ICMS = 12 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    // Origin "M" with type 3: it has to come through the processing untouched.
    Linha(1003, 1, 3, 1102, 80, "M");
    // No origin, so it counts as generated. Its base of 999 must be gone afterwards, replaced by
    // the IPI line of 1000 computed from the items.
    Linha(1003, 2, 1, 1102, 999, "");
    editor->Edit1->SetText("2102");
    UserClick(f, "b_gera_tributacao");
    // Three lines again, but different ones: the two ICMS lines merged, the manual one kept, the
    // IPI one rebuilt. The nature is 1102 because it comes from the items and not from the combo.
    EXPECT_EQ(Linhas(), "1/1/1102/1500/12/180/A;1/3/1102/80/0/0/M;2/1/1102/1000/5/50/A");
    EXPECT_EQ(editor->Edit1->Text(), "1102") << "the nature of the first line, whatever was typed";
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 3);
  });
  Entra(script);
  // Without this check a handler that was not reached would leave its expectations unrun and the
  // test would still pass. The pending steps and the driver's error are printed to show where the
  // play stopped.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A failure at any write of "Processar" leaves every line as it was.
TEST_F(Tributacao, ProcessarFailingAtAnyWriteLeavesTheLines) {
  // Two existing lines, one manual and one generated, so that opening the tab does not generate
  // and the processing has something to keep and something to delete.
  Linha(1003, 1, 3, 1102, 80, "M");
  Linha(1003, 1, 1, 1102, 10, "A");
  const std::string antes = Linhas();
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    ASSERT_EQ(Linhas(), antes) << "the tab generates only when there is no line";
    // The first click runs without a failure, just to count its writes; the count then sets how
    // many failure points the loop has to try.
    platform::db::FailNthWrite(0);
    UserClick(f, "b_gera_tributacao");
    const int escritas = platform::db::WritesSeen();
    // With a single write there would be no state between two writes, and the loop would not show
    // that a partly done run is undone.
    ASSERT_GE(escritas, 2);
    const std::string depois = Linhas();
    for (int n = 1; n <= escritas; ++n) {
      SCOPED_TRACE(n);
      // The lines are rebuilt before the failure is armed, so these statements are not counted
      // among the writes of the click. Each round starts from the same text as antes.
      Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
      Linha(1003, 1, 3, 1102, 80, "M");
      Linha(1003, 1, 1, 1102, 10, "A");
      platform::db::FailNthWrite(n);
      // The failure has to reach the caller; if it were swallowed, the user would take the old
      // lines for newly processed ones.
      EXPECT_NE(Erro([&] { UserClick(f, "b_gera_tributacao"); }), "");
      // Disarmed before the lines are read and before the next round writes its setup.
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Linhas(), antes);
    }
    // After the last failure the same click has to work and give the result of the undisturbed
    // run, which shows that no half-open state is left in the editor.
    UserClick(f, "b_gera_tributacao");
    EXPECT_EQ(Linhas(), depois);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// Closing an imported invoice regenerates through "Processar", on the import's key.
TEST_F(Tributacao, ClosingAnImportedInvoiceRegeneratesOnTheImportsKey) {
  // The regeneration is reached through a registered callable, so it has to be registered before
  // Disponivel() can be true.
  TF_Nota_Entrada_Detalhe_Novo::RegistraRegeneraTributacao();
  ASSERT_TRUE(TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao().Disponivel());
  // Invoice 1006 gets its own item, while the editor stands on 1003. A line of 200 x 12 % = 24 on
  // 1006 therefore proves which key was used.
  Item(1006, 1102, 200, 12, 0);
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm&) {
    // The flag and the key work together: with the flag set, the regeneration works on
    // SequenceNotaEntradaImportacao and not on the invoice being edited. The flag is cleared right
    // after the call so that closing the editor runs as for a normal invoice.
    NotaImportadaXML = true;
    editor->SequenceNotaEntradaImportacao = 1006;
    TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao()(*editor);
    NotaImportadaXML = false;
    EXPECT_EQ(Linhas(1006), "1/1/1102/200/12/24/A");
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- the operation nature ---------------------------------------------------------------------------

TEST_F(Tributacao, NatureChecksByDirection) {
  // prepara runs in the open editor just before the nature is typed. mensagem also stands for the
  // outcome: an empty one means accepted, and the divergence flag is expected to be its opposite.
  // alteraCabecalho marks the cases that edit the header and so have a save question at closing.
  struct Caso {
    const char* nome;
    const char* texto;
    std::function<void()> prepara;
    const char* mensagem;  ///< "" when accepted
    const char* rotulo;
    bool processar;
    bool alteraCabecalho = false;
  };
  // Enters edit mode only when the dataset is not in it yet, so it can be called on an editor in
  // either state. The change stays in the dataset and is dropped by the "no" to the save question.
  auto linha = [&](const char* campo, Variant v) {
    if (Q().State() != TDataSetState::dsEdit) Q().Edit();
    Q().FieldByName(campo).SetValue(v);
  };
  // The supplier's state is compared with the company's (SP): the same one wants DE, another one
  // FE, and EX wants EI. Freight and country 5860 skip this comparison and only need a registered
  // nature. "Processar" stays enabled after a refusal and for the unknown 9999, but not for 0 or
  // an empty text.
  const Caso casos[] = {
      {"inside the state", "1102", [] {}, "", "COMPRA PARA COMERCIALIZAÇÃO", true},
      {"across states with DE", "1102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("PR")); },
       "Não pode utilizar esta CFOP, pois não é Fora do Estado!", "", true, true},
      {"inside the state with FE", "2102", [] {}, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!", "",
       true},
      {"abroad with DE", "1102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("EX")); },
       "Não pode utilizar esta CFOP, pois não é Exportação/Importação !", "", true, true},
      {"abroad with EI", "3102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("EX")); }, "", "COMPRA DO EXTERIOR",
       true, true},
      {"freight, any registered nature", "2102", [&] { linha("EH_FRETE", Variant(1)); }, "", "COMPRA DE OUTRO ESTADO",
       true, true},
      {"country 5860, any registered nature", "3102",
       [&] { Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860"); }, "", "COMPRA DO EXTERIOR", true},
      {"unknown", "9999", [] {}, "CFOP inexistente !", "", true},
      {"zero", "0", [] {}, "CFOP inexistente !", "", false},
      {"empty", "", [] {}, "", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The country case stores 5860, and this setting is not undone by closing the editor, so it is
    // put back before each case.
    Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 1058");
    ClearTranscript();
    TScriptedDriver script;
    NosImpostos(script, 1003, [&](TCustomForm& f) {
      c.prepara();
      // Messages from opening the editor and from prepara are dropped, so that Mensagens() below
      // holds just what the exit says.
      ClearTranscript();
      // Flag and label are set to known values first, so that what is checked afterwards was put
      // there by this exit and not by the one that ran when the tab was shown.
      editor->encontrouDivergencia = false;
      editor->Label32->SetCaption("");
      UserType(f, "Edit1", c.texto);
      // The exit is called directly, so its abort is caught here and the focus can be checked
      // afterwards.
      Clica([&] { editor->Edit1Exit(editor->Edit1); });
      EXPECT_EQ(Mensagens(), *c.mensagem ? std::string(c.mensagem) + "\n" : "");
      EXPECT_EQ(editor->encontrouDivergencia, *c.mensagem != 0);
      EXPECT_EQ(editor->Label32->Caption(), c.rotulo);
      EXPECT_EQ(editor->b_gera_tributacao->Enabled(), c.processar);
      // A refused nature keeps the user on the field until it is corrected.
      if (*c.mensagem) {
        EXPECT_TRUE(editor->Edit1->Focused());
      }
      // Closed here and not by NosImpostos, because a refused nature may abort the closing too,
      // and that abort has to be absorbed.
      Clica([&] { UserClick(f, "B_Sair"); });
    });
    if (c.alteraCabecalho) {
      // The expected answers are queued in this order: first the refusal, then the question about
      // the changed header. Answering no leaves the stored invoice as it was, so the next case
      // starts from the same row.
      if (*c.mensagem) script.Reply(mrOk, c.mensagem);
      script.Reply(mrNo, "Dados alterados");
    }
    Entra(script);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
}

// Without the focus (another tab shown) a refusal does not abort: the checks left are skipped and
// the grids still reopen; the refresh runs the exit twice with lines, once without.
TEST_F(Tributacao, RefreshRunsTheExitTwiceWithLinesAndOnceWithout) {
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    // Moves the focus off the combo. A refusal with the combo focused would abort, and the rest of
    // the refresh could not be observed.
    UserSelectTab(f, "TabSheetItens");
    // Turns 1102 into an out-of-state nature. The invoice's supplier is in the same state, so from
    // here on each run of the check leaves one message, and the messages count the runs.
    Exec("UPDATE TALVO_MAT.NATUREZA_OPERACAO SET TIPO_NATUREZA = 'FE' WHERE CODIGO_NATUREZA_OPERACAO = 1102");
    ClearTranscript();
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(Vezes("Dentro do Estado"), 2);
    // The second grid is reopened after the check, so finding it active shows that the refresh
    // went on to its end despite the refusals.
    EXPECT_TRUE(editor->Q_Outra_Tributacao->Active());
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    ClearTranscript();
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(Vezes("Dentro do Estado"), 1);
    EXPECT_EQ(editor->Edit1->Text(), "1102") << "no line: the combo keeps its text";
    // An empty combo leaves both grids as they were.
    Linha(1003, 1, 2, 1102, 5, "M");
    // A blank, not an empty text: it has to be treated as no nature. The line just inserted is
    // then missing from the grid, which keeps the 0 rows of the previous refresh.
    editor->Edit1->SetText(" ");
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 0);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// The lookup lists the entry natures of the invoice's direction (any on a freight invoice); the
// chosen one is checked; F3 opens it; a click on a line of another nature takes it into the combo.
TEST_F(Tributacao, NatureLookupByDirectionAndLineClick) {
  // The two lines have different natures, so that changing the row in the grid has an effect on
  // the combo.
  Linha(1003, 1, 2, 1102, 20, "M");
  Linha(1003, 1, 1, 2102, 10, "A");
  std::string listadas;
  // Builds the handler for the lookup form: it notes the codes listed, in list order, then picks
  // codigo, or cancels when it is 0. codigo is copied because the handler runs after this call has
  // returned; listadas is shared so that the test can read it.
  auto escolhe = [&](int codigo) {
    return [&, codigo](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal5->Query;
      listadas.clear();
      for (q.First(); !q.Eof(); q.Next()) listadas += (listadas.empty() ? "" : ";") + q.Fields(1).AsString();
      if (!codigo) return UserClick(f, "B_Cancela");
      ASSERT_TRUE(q.Locate("Código", Variant(codigo)));
      UserClick(f, "B_OK");
    };
  };
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    // A second driver for the lookup, nested in the first, so that Done() can be checked right
    // after the key and proves that F3 opened the form.
    TScriptedDriver pesquisa;
    pesquisa.On("F_PesquisaGlobal5", escolhe(1102));
    UserFocus(f, "Edit1");
    UserKey(f, VK_F3);
    EXPECT_TRUE(pesquisa.Done()) << pesquisa.Pending() << pesquisa.Error();
    EXPECT_EQ(listadas, "1551;1556;1102") << "inside the state: DE only";
    EXPECT_EQ(editor->Edit1->Text(), "1102");
    EXPECT_EQ(editor->Label32->Caption(), "COMPRA PARA COMERCIALIZAÇÃO");
    // Changes the header in the dataset, which is enough to lift the direction filter of the
    // lookup without storing anything.
    Q().FieldByName("EH_FRETE").SetAsInteger(1);
    pesquisa.On("F_PesquisaGlobal5", escolhe(0));
    UserClick(f, "SpeedButton1");
    EXPECT_EQ(listadas, "2352;1551;1556;2556;2102;3102;1102") << "freight: every entry nature, by name";
    EXPECT_EQ(editor->Edit1->Text(), "1102") << "cancelled: unchanged";
    // Back to a normal invoice. The row click below still shows the name of 2102, although typing
    // that nature on this in-state invoice is refused.
    Q().FieldByName("EH_FRETE").SetAsInteger(0);
    TQuery& g = *editor->Q_Grid_Tributacao;
    // RecNo counts from 1 and the grid view from 0, so record 2 is row 1. -1 marks a line not
    // found and is stopped by the assertion.
    const int outra = g.Locate("CODIGO_NATUREZA_OPERACAO", Variant(2102)) ? g.RecNo() - 1 : -1;
    ASSERT_GE(outra, 0);
    // The other row is focused first; otherwise the target might already be the focused one and no
    // change of row would happen.
    editor->view_Tributacao->UserFocusRecord(outra == 0 ? 1 : 0);
    editor->view_Tributacao->UserFocusRecord(outra);
    EXPECT_EQ(editor->Edit1->Text(), "2102");
    EXPECT_EQ(editor->Label32->Caption(), "COMPRA DE OUTRO ESTADO");
  });
  // The freight field was edited twice, so closing asks about the header even though its value is
  // back to 0.
  script.Reply(mrNo, "Dados alterados");
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The lookup form is held in a global pointer; freeing and clearing it keeps the next test from
  // meeting a form of this one.
  FreeAndNil(core::F_PesquisaGlobal5);
}

// ---- the grid and its buttons -----------------------------------------------------------------------

TEST_F(Tributacao, GridKindsNamesAndDeleteButtonsByOrigin) {
  // With this country the ICMS kind is shown as IVA, while ISS keeps its name.
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  Linha(1003, 11, 1, 1102, 300, "A");
  Linha(1003, 1, 3, 1102, 80, "M");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm&) {
    TQuery& g = *editor->Q_Grid_Tributacao;
    std::string tipos;
    for (g.First(); !g.Eof(); g.Next()) tipos += g.FieldByName("TIPO_IMPOSTO").AsString() + g.FieldByName("ORIGEM").AsString() + ";";
    // Name and origin run together: ISS with A, then IVA with M. The order matters for the First
    // and Next calls below, which step from the generated to the manual line.
    EXPECT_EQ(tipos, "ISSA;IVAM;");
    // Moving in the dataset is enough to update the buttons; no click in the grid is needed.
    g.First();
    EXPECT_FALSE(editor->b_exclui_tributacao->Enabled()) << "a generated line while the items tab shows";
    g.Next();
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled());
    EXPECT_TRUE(editor->MenuItem3->Enabled);
    EXPECT_EQ(g.FieldByName("TRIBUTACAO").AsString(), "Outras");
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").DisplayText(), "80,00");
    // The button rule looks at whether the items tab is visible: without it there are no items to
    // regenerate from on screen, and the generated line can be deleted too. The row is left and
    // entered again so that the rule runs with the new state.
    editor->TabSheetItens->SetTabVisible(false);
    g.First();
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled()) << "without the items tab any line";
    editor->TabSheetItens->SetTabVisible(true);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A freight invoice lists its ISS under the other taxes, not in the first grid, and offers no
// editable manual line.
TEST_F(Tributacao, FreightInvoiceListsItsIssAmongTheOtherTaxes) {
  // Has to come before NosImpostos, which reopens the query: EH_FRETE is read from the reopened
  // row and comes out as 1 for this category with origin and destination filled.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 2, ORIGEM_FRETE = 1, DESTINO_FRETE = 1 "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Linha(1003, 1, 1, 1102, 100, "A");
  Linha(1003, 11, 1, 1102, 100, "A");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    EXPECT_EQ(Q().FieldByName("EH_FRETE").AsInteger(), 1);
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Grid_Tributacao->FieldByName("TIPO_IMPOSTO").AsString(), "ICMS");
    // An assertion, because the fields read next need a current row.
    ASSERT_EQ(editor->Q_Outra_Tributacao->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Outra_Tributacao->FieldByName("NOME_IMPOSTO").AsString(), "ISS");
    EXPECT_FALSE(editor->b_modifica_tributacao->Enabled()) << "a generated line";
    UserClick(f, "b_adiciona_tributacao");
  });
  script.On(kLinha, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Tributacao_Novo&>(f);
    // The casts give the four controls one common type, which the braced list needs to be looped
    // over.
    for (TWinControl* c : {static_cast<TWinControl*>(sub.DBEdit1), static_cast<TWinControl*>(sub.rtipoimposto),
                           static_cast<TWinControl*>(sub.cx), static_cast<TWinControl*>(sub.DBEdit2)})
      EXPECT_FALSE(c->Enabled()) << c->Name();
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- manual lines ---------------------------------------------------------------------------------------

// A new line starts as ICMS "Isentas" with zero amounts and the configured observation; only
// "Isentas" and "Outras" can be chosen; a failed save stores nothing and keeps the editor open.
TEST_F(Tributacao, ManualLineStartsExemptWithItsObservation) {
  // CODIGO_EMPRESA NULL makes the text valid for every company. The next row belongs to company 1
  // and to another type, so the two lookups below cannot be satisfied by the same row.
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
       "CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) VALUES (1102, 1, 2, NULL, 'ISENTO CONF. RICMS')");
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
       "CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) VALUES (1102, 1, 3, 1, 'OUTRAS DA EMPRESA')");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    UserClick(f, "b_adiciona_tributacao");
    // The click returns when the line editor has closed, so the manual line saved there is already
    // stored. The generated ones are unchanged by it.
    EXPECT_EQ(Linhas(), "1/1/1102/500/7/35/A;1/1/1102/1000/12/120/A;1/3/1102/250/0/0/M;2/1/1102/1000/5/50/A");
  });
  script.On(kLinha, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Tributacao_Novo&>(f);
    TQuery& g = *editor->Q_Grid_Tributacao;
    EXPECT_EQ(g.State(), TDataSetState::dsInsert);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_IMPOSTO").AsInteger(), 1);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger(), 2);
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").AsFloat(), 0);
    EXPECT_EQ(g.FieldByName("ORIGEM").AsString(), "M");
    EXPECT_TRUE(sub.DBEdit1->Enabled());
    EXPECT_FALSE(sub.DBEdit2->Enabled());
    // One flag for each choice in screen order; position 1 is "Isentas" and position 2 is
    // "Outras". EscolheTipo takes the same zero-based position, while the field stores the type
    // counted from 1, so choosing 2 stores 3.
    EXPECT_EQ((std::array<bool, 5>{false, true, true, false, false}), sub.cxHabilitado);
    sub.EscolheTipo(0);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger(), 2) << "\"Tributado\" is not offered";
    // The observation is looked up when the type field is left, so the focus goes in and out
    // again.
    UserFocus(f, "cx");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(g.FieldByName("OBSERVACOES").AsString(), "ISENTO CONF. RICMS") << "a row for every company";
    sub.EscolheTipo(2);
    UserFocus(f, "cx");
    UserType(f, "DBEdit1", "250");
    EXPECT_EQ(g.FieldByName("OBSERVACOES").AsString(), "OUTRAS DA EMPRESA") << "the company's own row";
    // The first save fails at its write: nothing stored, the editor open with the values.
    platform::db::FailNthWrite(1);
    // The save has to raise, otherwise the user would believe the line stored.
    EXPECT_NE(Erro([&] { UserClick(f, "B_Grava"); }), "");
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Linhas(), kGeradas);
    // The typed base is still in the dataset, so the second click saves the same record without
    // retyping.
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").AsFloat(), 250);
    UserClick(f, "B_Grava");
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The nature was not entered in the line editor: it comes with the new line from the invoice's
  // nature. The observation stored is the one for type 3, not the earlier one for type 2.
  EXPECT_EQ(Valor("SELECT OBSERVACOES || '/' || CODIGO_NATUREZA_OPERACAO FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
                  "WHERE ORIGEM = 'M'").AsString(),
            "OUTRAS DA EMPRESA/1102");
}

// A manual line is deleted after the question; without the right to delete nothing is; an empty
// grid says there is nothing to remove.
TEST_F(Tributacao, DeletingLines) {
  struct Caso {
    const char* nome;
    bool noDelete;
    int restantes;
  };
  // One line left means that the manual one went and the generated one stayed; two mean that
  // nothing was deleted.
  for (const Caso& c : {Caso{"allowed", false, 1}, Caso{"NO_Delete", true, 2}}) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    Linha(1003, 1, 1, 1102, 10, "A");
    Linha(1003, 1, 3, 1102, 80, "M");
    // Set before the editor is opened, because the button states are checked as soon as the tab is
    // shown.
    Restringe(false, false, c.noDelete);
    TScriptedDriver script;
    NosImpostos(script, 1003, [&](TCustomForm& f) {
      TQuery& g = *editor->Q_Grid_Tributacao;
      ASSERT_TRUE(g.Locate("ORIGEM", Variant("M")));
      EXPECT_EQ(editor->b_exclui_tributacao->Enabled(), !c.noDelete);
      EXPECT_EQ(editor->MenuItem3->Enabled, !c.noDelete);
      // The result is ignored on purpose of the two cases: with the right the click asks and
      // deletes, without it the button is disabled and the click may raise. What counts is the
      // number of lines left.
      Erro([&] { UserClick(f, "b_exclui_tributacao"); });
      editor->b_exclui_tributacao->SetEnabled(true);  // the click itself refuses too
      // The handler is called directly with the button enabled, which shows that the right is
      // checked in the routine too and not just by disabling the button.
      if (c.noDelete) editor->b_exclui_tributacaoClick(editor);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA").AsInteger(), c.restantes);
    });
    // The question is expected only where deleting is allowed; queued in the other case it would
    // stay pending and fail the Done() check.
    if (!c.noDelete) script.Reply(mrYes, "Deseja excluir");
    Entra(script);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Nothing to remove (no items tab, no line).
  Restringe(false, false, false);
  // Lines and items both have to go: with items left, showing the tab would generate lines again.
  Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  ClearTranscript();
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    // Hiding the items tab enables the delete button even with an empty grid. The page change is
    // then called by hand, since hiding the tab alone is not relied on to set the buttons again.
    editor->TabSheetItens->SetTabVisible(false);
    editor->PageControl1Change(editor);
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled());
    Clica([&] { UserClick(f, "b_exclui_tributacao"); });
    EXPECT_EQ(Mensagens(), "Não existe Tributação gerada para ser removida!\n");
    editor->TabSheetItens->SetTabVisible(true);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- other taxes -----------------------------------------------------------------------------------------

class OutrosImpostos : public Tributacao {
 protected:
  /// The editor on 1003's taxes tab, "Adiciona" of the other taxes clicked, `acao` in the line editor.
  void NovaOutra(TScriptedDriver& script, std::function<void(TCustomForm&)> acao) {
    // This handler runs after NovaOutra has returned, so it must not use script or acao, although
    // it captures by reference. The transcript is cleared so that the messages start with the line
    // editor.
    NosImpostos(script, 1003, [&](TCustomForm& f) {
      ClearTranscript();
      UserClick(f, "b_add_tributacao");
    });
    script.On(kOutra, std::move(acao));
  }
  // The dataset the line editor works on; reading it shows what its fields and exits have set,
  // before anything is saved.
  TQuery& O() { return *editor->Q_Outra_Tributacao; }
  /// The line editor closed without saving.
  void Sai(TCustomForm& f) {
    // A pending insert or edit is cancelled first, so that closing the form has no unsaved line
    // left to deal with.
    if (O().State() == TDataSetState::dsInsert || O().State() == TDataSetState::dsEdit) O().Cancel();
    if (f.Visible()) UserClick(f, "B_Sair");
  }
};

// A withheld tax with its code: the value follows base and rate; the line and the regenerated
// automatic lines commit together; a failure at any write of the save leaves all as it was.
TEST_F(OutrosImpostos, LineAndRegeneratedLinesCommitTogether) {
  NovaOutra(script_, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo&>(f);
    EXPECT_EQ(O().State(), TDataSetState::dsInsert);
    EXPECT_EQ(O().FieldByName("CODIGO_NATUREZA_OPERACAO").AsInteger(), 1102);
    // The new line starts as highlighted. The stored value is 0 in the end, because kind 20 is
    // withheld at source.
    EXPECT_EQ(O().FieldByName("DESTACADO").AsInteger(), 1);
    EXPECT_TRUE(sub.DBEdit4->Enabled());
    UserType(f, "DBEdit4", "20");
    // The kind is looked up when its field is left; name, code panel and rate rules depend on this
    // exit having run.
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(O().FieldByName("NOME_IMPOSTO").AsString(), "IRRF");
    EXPECT_TRUE(sub.PanelCodigoRetencao->Visible()) << "a kind declared to DIRF asks for its code";
    UserType(f, "DBEdit5", "1708");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(O().FieldByName("DESCRICAO_CODIGO_RETENCAO").AsString(), "SERVIÇOS PROFISSIONAIS");
    UserType(f, "DBEdit1", "1000");
    UserType(f, "DBEdit2", "1,5");
    UserFocus(f, "DBEdit1");
    // 1000 x 1.5 % = 15, computed when the rate field is left. The rate is typed with a decimal
    // comma.
    EXPECT_EQ(O().FieldByName("IMPOSTO_CREDITADO").AsFloat(), 15);
    // Changed while the editor is open, so that regenerated lines would show a base of 1500. This
    // lets the loop below tell whether the regeneration was stored without the new line.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET ICMS = 12 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    // The number of writes is not known here, so the failure moves one write further each round
    // until a save meets none. That save is the one that counts, and the limit of 20 stops the
    // loop if saving keeps failing.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      platform::db::FailNthWrite(n);
      const std::string erro = Erro([&] { UserClick(f, "B_Grava"); });
      platform::db::FailNthWrite(0);
      if (erro.empty()) break;
      // Neither the line of kind 20 nor the merged ICMS line may be visible after a failed save.
      EXPECT_EQ(Linhas(), kGeradas);
      ASSERT_TRUE(f.Visible());
      ASSERT_LT(n, 20);
    }
  });
  Entra(script_);
  EXPECT_TRUE(script_.Done()) << script_.Pending() << script_.Error();
  EXPECT_EQ(Linhas(), "1/1/1102/1500/12/180/A;2/1/1102/1000/5/50/A;20/1/1102/1000/1,5/15/M")
      << "regenerated once, with the line";
  // The stored value is the id 7 that belongs to the typed code 1708.
  EXPECT_EQ(Coluna("SELECT DESTACADO || '/' || ID_TIPO_RETENCAO_IRRF || '/' || LIBERADO_IMPOSTO_CREDITADO FROM "
                   "TALVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 20"),
            "0/7/0") << "withheld at source: not highlighted";
}

// Kinds barred from the category (at the field and before the post), a missing or foreign
// withholding code.
TEST_F(OutrosImpostos, KindsAndCodesRefused) {
  NovaOutra(script_, [&](TCustomForm& f) {
    UserType(f, "DBEdit4", "22");
    // Leaving the field runs the check, and its refusal aborts the change of focus.
    Clica([&] { UserFocus(f, "DBEdit1"); });
    EXPECT_EQ(Mensagens(),
              "Atenção! Este tipo de imposto não é permitido para esta operação de entrada! Verifique o cadastro de "
              "Tipo Imposto!\n");
    // Before the post (the field's exit would refuse first).
    O().FieldByName("BASE_CALCULO").SetAsFloat(10);
    ClearTranscript();
    // Posting directly goes round the field's exit, so the dataset's own check before the post is
    // what refuses here. The field still holds 22 after the first refusal.
    EXPECT_EQ(Erro([&] { O().Post(); }), "<abort>");
    EXPECT_EQ(Mensagens(), "Tipo imposto inválido !\n");
    // Set in the dataset and not typed, again to reach the check before the post and not the one
    // at the field.
    O().FieldByName("CODIGO_TIPO_IMPOSTO").SetAsFloat(2);
    ClearTranscript();
    EXPECT_EQ(Erro([&] { O().Post(); }), "<abort>");
    EXPECT_EQ(Mensagens(), "Tipo imposto inválido !\n") << "IPI is not an other tax in Brazil";
    UserType(f, "DBEdit4", "20");
    UserFocus(f, "DBEdit1");
    ClearTranscript();
    // The click takes the focus off the empty code field, whose exit refuses before the save
    // begins. The direct post below then reaches the other message.
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Grava"); }), "<abort>");
    EXPECT_EQ(Mensagens(), "Atenção! Código Retenção não localizado. Por favor verifique.\n")
        << "the code's own exit first";
    ClearTranscript();
    EXPECT_EQ(Erro([&] { O().Post(); }), "<abort>");
    EXPECT_EQ(Mensagens(), "Atenção! É obrigatório informar o Código de Retenção. Por favor verifique.\n");
    // A code that is not registered for kind 20; the table links that kind to 1708 alone.
    UserType(f, "DBEdit5", "1234");
    ClearTranscript();
    Clica([&] { UserFocus(f, "DBEdit1"); });
    EXPECT_EQ(Mensagens(), std::string(outra_tributacao::kRetencaoNaoPermitida) + "\n");
    Sai(f);
  });
  Entra(script_);
  EXPECT_TRUE(script_.Done()) << script_.Pending() << script_.Error();
  // None of the refused attempts left a line, and the generated ones were not touched.
  EXPECT_EQ(Linhas(), kGeradas);
}

// The kind's lookup offers the other taxes the invoice's country and category allow; the code's
// lookup the codes allowed for the chosen kind. Each choice runs its field's exit.
TEST_F(OutrosImpostos, KindAndCodeLookups) {
  // The lookup form has to exist before the line editor uses it; it is freed and cleared at the
  // end of the test because the pointer is global.
  Application->CreateForm(core::F_PesquisaGlobal);
  std::string listados;
  // Queues the handler for the next lookup, so it has to be called just before the action that
  // opens it. Column and code are copied for the later run; listados is shared to be read after
  // the choice.
  auto escolhe = [&](const char* coluna, int codigo) {
    script_.On("F_PesquisaGlobal", [&listados, coluna, codigo](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal->Query;
      listados.clear();
      for (q.First(); !q.Eof(); q.Next()) listados += (listados.empty() ? "" : ";") + q.Fields(0).AsString();
      ASSERT_TRUE(q.Locate(coluna, Variant(codigo)));
      UserClick(f, "B_OK");
    });
  };
  NovaOutra(script_, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo&>(f);
    escolhe("Código", 20);
    UserFocus(f, "DBEdit4");
    UserKey(f, VK_F3);
    // 1, 2 and 11 are missing because they belong to the tax lines, 22 because its category link
    // does not match the invoice.
    EXPECT_EQ(listados, "20;21;23") << "no tax of the lines, no kind barred from the category";
    EXPECT_EQ(O().FieldByName("CODIGO_TIPO_IMPOSTO").AsInteger(), 20);
    EXPECT_EQ(O().FieldByName("NOME_IMPOSTO").AsString(), "IRRF");
    ASSERT_TRUE(sub.PanelCodigoRetencao->Visible());
    escolhe("Código Retenção", 1708);
    UserClick(f, "b_CodigoRetencao");
    EXPECT_EQ(listados, "1708");
    EXPECT_EQ(O().FieldByName("CODIGO_RETENCAO").AsString(), "1708");
    EXPECT_EQ(O().FieldByName("DESCRICAO_CODIGO_RETENCAO").AsString(), "SERVIÇOS PROFISSIONAIS");
    Sai(f);
  });
  Entra(script_);
  EXPECT_TRUE(script_.Done()) << script_.Pending() << script_.Error();
  FreeAndNil(core::F_PesquisaGlobal);
  EXPECT_EQ(Linhas(), kGeradas);
}

// A fixed rate is forced and locked; a changed base takes the release back and recomputes;
// a base above the invoice total is refused unless the kind's base is cumulative.
TEST_F(OutrosImpostos, RateReleaseAndBase) {
  NovaOutra(script_, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo&>(f);
    UserType(f, "DBEdit4", "21");
    UserFocus(f, "DBEdit1");
    // The rate comes from the kind when its field is left, and the rate field is then locked.
    EXPECT_EQ(O().FieldByName("ALIQUOTA").AsFloat(), 11);
    EXPECT_FALSE(sub.DBEdit2->Enabled());
    EXPECT_FALSE(sub.PanelCodigoRetencao->Visible());
    UserType(f, "DBEdit1", "100");
    // Leaving the base recomputes the tax: 100 x 11 % = 11.
    UserFocus(f, "DBEdit4");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(O().FieldByName("IMPOSTO_CREDITADO").AsFloat(), 11);
    EXPECT_FALSE(sub.DBEdit3->Enabled());
    // Releasing the tax hands its value over to the user; 12.5 then stays, although base and rate
    // would give 11.
    UserClick(f, "chkLiberadoImposto");
    EXPECT_TRUE(sub.DBEdit3->Enabled());
    EXPECT_EQ(sub.DBEdit3->Color(), RGB(255, 255, 128));
    EXPECT_EQ(O().FieldByName("LIBERADO_IMPOSTO_CREDITADO").AsInteger(), 1);
    UserType(f, "DBEdit3", "12,5");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(O().FieldByName("IMPOSTO_CREDITADO").AsFloat(), 12.5) << "released: the user's value";
    UserType(f, "DBEdit1", "3000");
    UserFocus(f, "DBEdit4");
    EXPECT_FALSE(sub.chkLiberadoImposto->Checked()) << "a new base takes the release back";
    // 3000 x 11 % = 330: with the release gone the value is computed again and the typed 12.5 is
    // lost.
    EXPECT_EQ(O().FieldByName("IMPOSTO_CREDITADO").AsFloat(), 330);
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Grava"); }), "<abort>");
    EXPECT_EQ(Mensagens(), "ATENÇÃO: a base de cálculo informada (3000,00) está maior que o total da nota (2750,75)\n");
    // Same base, other kind: the limit of 2750.75 is not applied to a cumulative base, so the save
    // that was just refused now goes through.
    UserType(f, "DBEdit4", "23");
    UserFocus(f, "DBEdit1");
    UserClick(f, "B_Grava");
  });
  Entra(script_);
  EXPECT_TRUE(script_.Done()) << script_.Pending() << script_.Error();
  EXPECT_EQ(Valor("SELECT BASE_CALCULO || '/' || ORIGEM FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
                  "WHERE CODIGO_TIPO_IMPOSTO = 23").AsString(),
            "3000/M");
}

// Modify for the lines entered by hand, delete also only while the invoice is open and the
// user may delete; a closed invoice's line opens read-only.
TEST_F(OutrosImpostos, ButtonsByOriginSituationAndRight) {
  struct Caso {
    const char* nome;
    int nota;
    const char* origem;
    bool noDelete, modifica, exclui;
  };
  // Modifying depends on the origin alone, also on a closed invoice, where it opens the line for
  // reading. Deleting needs origin "M", an open invoice and the right to delete together.
  const Caso casos[] = {
      {"generated", 1003, "A", false, false, false},
      {"manual", 1003, "M", false, true, true},
      {"manual, NO_Delete", 1003, "M", true, true, false},
      {"manual, closed invoice", 1006, "M", false, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    Linha(c.nota, 1, 1, 1102, 1, "A");
    // The line under test; it is the only other tax, hence the one row asserted below. The ICMS
    // line above belongs to the first grid.
    Linha(c.nota, 20, 1, 1102, 50, c.origem);
    Restringe(false, false, c.noDelete);
    TScriptedDriver script;
    bool abriu = false;
    NosImpostos(script, c.nota, [&](TCustomForm& f) {
      ASSERT_EQ(O().RecordCount(), 1);
      EXPECT_EQ(editor->b_modifica_tributacao->Enabled(), c.modifica);
      EXPECT_EQ(editor->b_del_tributacao->Enabled(), c.exclui);
      EXPECT_EQ(editor->Exclui7->Enabled, c.exclui);
      // Shown again after another tab, and the screen state set again as closing, reopening and
      // sending to analysis set it: the same buttons.
      UserSelectTab(f, "tabAnexos");
      UserSelectTab(f, "TabSheetImpostos");
      EXPECT_EQ(editor->b_modifica_tributacao->Enabled(), c.modifica);
      EXPECT_EQ(editor->b_del_tributacao->Enabled(), c.exclui);
      // Switching the whole screen on or off could enable buttons without regard to the current
      // row, so the rule is checked once more after it.
      editor->ativaDesativaTela(c.nota != 1006);
      EXPECT_EQ(editor->b_modifica_tributacao->Enabled(), c.modifica);
      EXPECT_EQ(editor->b_del_tributacao->Enabled(), c.exclui);
      // The buttons act only on the rows the rule allows, whatever enabled them.
      editor->b_modifica_tributacao->SetEnabled(true);
      editor->b_del_tributacao->SetEnabled(true);
      // Double click stands for modify and is called directly, as is the delete. On the generated
      // line neither may open a form or ask a question: no handler and no answer is queued for
      // them.
      editor->view_OutrosImpostos->OnDblClick(editor);
      editor->b_del_tributacao->Click();
    }, true);
    // Registered only when the line may be opened; otherwise abriu stays false and the check after
    // Entra confirms it.
    if (c.modifica) script.On(kOutra, [&](TCustomForm& f) {
      abriu = true;
      auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo&>(f);
      EXPECT_EQ(sub.B_Grava->Enabled(), c.nota != 1006);
      EXPECT_EQ(sub.DBEdit1->Enabled(), c.nota != 1006);
      EXPECT_FALSE(sub.DBEdit4->Enabled()) << "the kind stays once stored";
      Sai(f);
    });
    // The question comes only when a deletion is permitted.
    if (c.exclui) script.Reply(mrYes, "Deseja excluir");
    Entra(script);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(abriu, c.modifica);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 20").AsInteger(),
              c.exclui ? 0 : 1);
  }
}

// ---- routines shared with the items ------------------------------------------------------------------------

TEST_F(Tributacao, RoundingObservationAndWeights) {
  struct Arredonda {
    int casas;
    double valor, esperado;
  };
  // Exact halves go to the even digit: 0.125 gives 0.12, 0.375 gives 0.38 and -0.625 gives -0.62.
  // These values are exact in binary, so they are true ties. With 3 places the value comes back
  // unrounded, unlike with 2 and 4.
  for (const Arredonda& a : {Arredonda{2, 1.004, 1.0}, Arredonda{2, 0.125, 0.12},
                             Arredonda{2, 0.375, 0.38}, Arredonda{4, 2.00004, 2.0},
                             Arredonda{4, 1.23456, 1.2346}, Arredonda{2, -0.625, -0.62}, Arredonda{3, 1.23456, 1.23456}})
    EXPECT_DOUBLE_EQ(TF_Nota_Entrada_Detalhe_Novo::ArredondaCasas(a.casas, a.valor), a.esperado)
        << a.casas << " " << a.valor;

  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
       "CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) SELECT 1102, 1, 2, NULL, 'GERAL' FROM DUAL "
       "UNION ALL SELECT 1102, 1, 2, 2, 'DA EMPRESA 2' FROM DUAL UNION ALL SELECT 1102, 2, 2, 1, 'IPI 1' FROM DUAL");
  // Company 1 has no row of its own for this kind and type, so the general one answers; company 2
  // below gets its own row before the general one.
  EXPECT_EQ(editor->Observacao_Imposto(1102, 1, 2, 1).AsString(), "GERAL");
  EXPECT_EQ(editor->Observacao_Imposto(1102, 1, 2, 2).AsString(), "DA EMPRESA 2");
  // The IPI text belongs to company 1 and there is no general row, so another company gets an
  // empty text and not someone else's.
  EXPECT_EQ(editor->Observacao_Imposto(1102, 2, 2, 2).AsString(), "");
  EXPECT_EQ(editor->Observacao_Imposto(1102, 1, 3, 1).AsString(), "");

  // Weights: 10 KG; 4 boxes of 2.5 net (counted by the product); 7 counted as shipped;
  // a material without product; tare per row 2 x 0.1 + 0.5 packaging + 1.
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("INSERT INTO TALVO_VEN.EMBALAGEM (CODIGO_EMBALAGEM, DESCRICAO, PESO) VALUES (1, 'CAIXA', 0.5)");
  // PESO_LIQUIDO 9 of products 901 and 903 must not show in the result: 901 is received in KG and
  // 903 is counted as shipped. Only 902 multiplies its net weight. NULL packing fields add no
  // tare.
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, APURACAO_QUANTIDADE_EXPEDIDA, PESO_LIQUIDO, "
       "QUANTIDADE_EMBALAGEM, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA, CODIGO_EMBALAGEM) "
       "SELECT 901, 51, 1, 9, 2, 0.1, 1, 1 FROM DUAL UNION ALL SELECT 902, 52, 0, 2.5, NULL, NULL, NULL, NULL "
       "FROM DUAL UNION ALL SELECT 903, 53, 1, 9, NULL, NULL, NULL, NULL FROM DUAL");
  // Material, unit, quantity and box quantity. The net weight is 10 + 4 x 2.5 + 7 + 0 = 27; the
  // 100 units of material 54 add nothing because it has no product.
  const char* itens[] = {"51, 'KG', 10, NULL", "52, 'CX', 3, 4", "53, 'UN', 7, NULL", "54, 'UN', 100, NULL"};
  for (const char* i : itens)
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_CAIXA) VALUES "
                     "(TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, 1003, ") + i + ")");
  // PesoNota writes its sums into the current header record, so the query has to stand on 1003.
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  editor->PesoNota();
  EXPECT_DOUBLE_EQ(Q().FieldByName("PESO_LIQUIDO").AsFloat(), 27);
  // 27 plus the tare of the first item, 2 x 0.1 + 0.5 + 1 = 1.7.
  EXPECT_DOUBLE_EQ(Q().FieldByName("PESO_BRUTO").AsFloat(), 28.7);
  // Drops the weights just written to the open record, so that the second call starts from the
  // stored values and its 0 is not a leftover.
  Q().Cancel();
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  editor->PesoNota();
  EXPECT_EQ(Q().FieldByName("PESO_BRUTO").AsFloat(), 0) << "nothing summed";
  Q().Cancel();
}

}  // namespace
}  // namespace entry_invoice
