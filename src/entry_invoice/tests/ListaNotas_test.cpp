// ListaNotas_test.cpp - the entry-invoice list as a person meets it: the
// opening and its clock check, the unconfigured road, what it lists, the
// company box, the tabs, new, edit, delete, the e-Doc button and the exports.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/C_DetailGrid2.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/tests/Externos.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <set>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Company 2's invoices that show the record editor's optional areas (src/suite/DemoAreas.cpp).
#define NOTAS_AREAS_EMPRESA_2 "2101;2102;2103;2104;2105;2106;2107;2108;2109;2110;2111;2112"

// The fixture adds nothing to NotaSuite and only gives these tests their own suite name. In the
// modal tests the script is queued before ShowModal, because that call returns only when the form
// closes. Its steps are used up in order, so several handlers for the same form are successive
// visits to it, and the last one has to press B_Sair. The check on script.Done() then shows that
// no step was left over.
class ListaNotas : public teste::NotaSuite {};

// The two clocks' distance decides whether the modal list shows.
TEST_F(ListaNotas, ModalOpeningChecksTheClocks) {
  // A TDateTime counts days, so adding 0.5 gives noon and 1.0 / 86400 is one second. On the same
  // scale the 0.125 used below is three hours.
  const platform::TDateTime servidor = platform::EncodeDate(2024, 6, 10) + 0.5;
  const platform::TDateTime umSegundo = 1.0 / 86400;
  struct Caso {
    const char* nome;
    platform::TDateTime local;
    bool mostra;
  };
  // The limit is inclusive and works in both directions: at noon on the server, local clocks of
  // 09:00 and 15:00 still open the list, while 08:59:59 and 15:00:01 are refused. Eighths of a day
  // have an exact binary form, so rounding cannot push the two boundary cases over the limit.
  const Caso casos[] = {
      {"same", servidor, true},
      {"0.125 behind", servidor - 0.125, true},
      {"0.125 ahead", servidor + 0.125, true},
      {"0.125 + 1 s behind", servidor - 0.125 - umSegundo, false},
      {"0.125 + 1 s ahead", servidor + 0.125 + umSegundo, false},
  };
  platform::SetClock([=] { return servidor; });
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The transcript is emptied on every pass; otherwise the "ShowModal" of an earlier case would
    // be found again in a case that must refuse.
    ClearTranscript();
    DefineRelogioLocal([=] { return c.local; });
    TScriptedDriver script;
    if (c.mostra)
      script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    else
      script.Reply(mrOk, "Data/hora do servidor é muito diferente do computador local.");
    Ex_F_Nota_Entrada_Novo(true);
    EXPECT_TRUE(script.Done()) << script.Pending();
    // Both roads have to end alike: the global form pointer is null again and the mark is 0,
    // whether the list was shown and closed or never shown.
    EXPECT_EQ(F_Nota_Entrada_Novo, nullptr);
    const bool mostrou = TranscriptText().find("ShowModal") != std::string::npos;
    EXPECT_EQ(mostrou, c.mostra) << TranscriptText();
    EXPECT_EQ(Marca(), 0);
  }
}

TEST_F(ListaNotas, UnconfiguredListSaysSoAndClosesItself) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET ATIVA_NOTA_ENTRADA_UNIFICADA = 0");
  // The mark starts at 7, a value that neither an opening for company 1 (which sets 1) nor a
  // normal destruction (which leaves 0) would produce. If the unconfigured list touched it on
  // either road, the last check would see it.
  Exec("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO(7); END;");
  TScriptedDriver script;
  script.Reply(mrOk, "É necessário configurar o sistema para ativar a utilização da tela! Ative o "
                     "parâmetro \"Ativa Nota de Entrada Unificada\" nas Configurações do Sistema!\" ");
  // The message is answered while the list is still being created, before ShowModal. Creation
  // stops early on this road: the embedded record editor is never made, and both queries are still
  // closed after the modal call.
  TF_Nota_Entrada_Novo* lista = NovaLista();
  EXPECT_FALSE(lista->vAtivaCadNotaEntrada);
  EXPECT_EQ(lista->F_Nota_Entrada_Detalhe_Novo, nullptr);
  lista->ShowModal();  // the posted close ends it at once
  EXPECT_FALSE(lista->Q_Nota_Entrada->Active());
  EXPECT_FALSE(lista->Q_ConfigTalvo->Active());
  lista->Free();
  EXPECT_EQ(Marca(), 7) << "the destruction must not touch the mark";
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Three visits to the same form: the first only reads what the opening produced, the second
// changes the situation boxes and searches, and the third reads the new result and leaves. The
// mark is 1 while the list is open and 0 once it has been freed.
TEST_F(ListaNotas, ShowsTheSessionCompanysLastSixtyDays) {
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm&) {
    // company 1, entry in the last 60 days, situations A D V O L (1009 is D, settled)
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001;1002;1003;1004;1005;1009;1010");
    EXPECT_EQ(lista->EmpresaSelecionada(), 1);
    EXPECT_EQ(lista->Combo_Empresa->Text(), "( 01) Empresa Demonstração Ltda");
    EXPECT_EQ(Marca(), 1);
    // captions and colours from the database; the console boxes shown for company 1
    EXPECT_EQ(lista->CkbDivergentes->Caption(), "* Divergentes");
    EXPECT_EQ(lista->CkbDivergentes->Font().Color, clRed);
    EXPECT_EQ(lista->ChkAgAnalise->Font().Color, clPurple);
    EXPECT_TRUE(lista->ChkAgAnalise->Visible());
    EXPECT_GT(lista->CkbFechadas->Left(), lista->ChkAnalisado->Left());
    EXPECT_EQ(lista->vFluxoEntrada, "EN");
    EXPECT_TRUE(lista->tsMultiCTe->TabVisible()) << "the carrier integration is on for company 1";
    platform::db::TQuery& q = *lista->Q_Nota_Entrada;
    // In a handler ASSERT_TRUE leaves just the lambda, so a failed Locate keeps the reads below
    // from being made on whatever row happens to be current.
    ASSERT_TRUE(q.Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1009)));
    // Two similar field names carry different facts. DESCRICAO_SITUACAO says that 1009 is closed,
    // while DESC_SITUACAO still says that it had divergences, and that is why it appears both in
    // the opening list and under "Fechadas".
    EXPECT_EQ(q.FieldByName("DESCRICAO_SITUACAO").AsString(), "FECHADA");
    EXPECT_EQ(q.FieldByName("DESC_SITUACAO").AsString(), "DIVERGÊNCIAS");
    ASSERT_TRUE(q.Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    EXPECT_EQ(q.FieldByName("DESC_SITUACAO").AsString(), "AUTORIZADA");
    EXPECT_EQ(q.FieldByName("DESC_FORMA_EMISSAO").AsString(), "Normal");
    EXPECT_EQ(q.FieldByName("NOME_CLIENTE_FORNECEDOR").AsString(), "JOAO DA SILVA");
    // The expected date is worked out from today, as the list itself covers a moving window of 60
    // days; a fixed date would drop out of step with the data.
    EXPECT_EQ(q.FieldByName("CRIACAO").AsString(),
              "DEMO " + platform::FormatDateTime("dd/mm/yyyy", platform::Date() - 3) + " 14:30");
    ASSERT_TRUE(q.Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1002)));
    EXPECT_EQ(q.FieldByName("MDE").AsString(), "Sim/Confirmado");
    EXPECT_EQ(q.FieldByName("ULTIMO_EVENTO").AsString(), "Confirmação da Operação");
    EXPECT_EQ(q.FieldByName("SITUACAO").AsString(), "D") << "the invoice's own column";
    // Only the display text is grouped. The stored key is the plain 44 digits that the manifest
    // history test expects: state 35, year and month 2406, the 14-digit CNPJ, model 55, series
    // 001, number 000001502, a nine-digit code and the check digit 8.
    EXPECT_EQ(q.FieldByName("CHAVE_ACESSO_NFE").DisplayText(),
              "35-2406-11.222.333/0001-81-55-001-000001502-112345671-8");
  });
  // One click flips a box, so clicking the six of them turns off the five that were on at the
  // opening and turns on "Fechadas". The result is read in the next visit, after btnLocaliza has
  // searched.
  script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) {
    // "Fechadas" alone: a settled divergence shows through it, whatever its situation
    for (const char* c : {"CkbAbertas", "CkbDivergentes", "CkbAdvertencia", "ChkAgAnalise", "ChkAnalisado",
                          "CkbFechadas"})
      UserClick(f, c);
    UserClick(f, "btnLocaliza");
  });
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    // 1006 appears only now, while 1009 was in the opening list as well.
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1006;1009");
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Marca(), 0);
}

// Setting the mark ends nothing: the host's open transaction stays its own.
TEST_F(ListaNotas, OpeningAndClosingCommitNothing) {
  session->StartTransaction();
  Exec("INSERT INTO TALVO.PARAMETERS (NAME) VALUES ('DO HOST')");
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  lista->ShowModal();
  lista->Free();
  // Had the opening or the closing committed, no transaction would be open here and the row
  // inserted above would survive the rollback, giving a count of 1. A rollback made by the list
  // would also show, as the transaction would have ended.
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.PARAMETERS WHERE NAME = 'DO HOST'").AsInteger(), 0);
}

TEST_F(ListaNotas, AllCompaniesListButNewRefuses) {
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    // Choosing "<Todas>" makes EmpresaSelecionada return 0, meaning no single company. The list
    // accepts that, but a new invoice needs one company, so B_Novo answers with a message, puts
    // the session company back and moves the focus to the box.
    UserSelect(f, "Combo_Empresa", 2);  // "( 01)", "( 02)", "<Todas>"
    EXPECT_EQ(lista->EmpresaSelecionada(), 0);
    // Seven invoices of company 1 come first, then five of company 2. The literal ends in a
    // semicolon because the macro is joined straight onto it with the twelve ids 2101 to 2112.
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada),
              "1001;1002;1003;1004;1005;1009;1010;2001;2002;2003;2007;2008;" NOTAS_AREAS_EMPRESA_2);
  });
  script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) { UserClick(f, "B_Novo"); });
  script.Reply(mrOk, "Empresa não foi selecionada.");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(lista->EmpresaSelecionada(), 1) << "back to the session company";
    EXPECT_EQ(f.ActiveControl(), lista->Combo_Empresa);
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
  // This counts the whole table, 31 rows against the 24 listed above, so a row inserted by the
  // refused B_Novo would be noticed even if the list's filters hid it.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA").AsInteger(), 31);
  EXPECT_NE(TranscriptText().find("Informação | Empresa não foi selecionada."), std::string::npos)
      << TranscriptText();
}

// A user whose session company is not among the permitted ones gets the first permitted one.
TEST_F(ListaNotas, SessionCompanyNotPermittedGivesTheFirstPermitted) {
  Exec("DELETE FROM TALVO.EMPRESA_USUARIO WHERE CODIGO_EMPRESA = 1");
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(lista->EmpresaSelecionada(), 2);
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "2001;2002;2003;2007;2008;" NOTAS_AREAS_EMPRESA_2);
    EXPECT_FALSE(lista->ChkAgAnalise->Visible()) << "company 2 has no divergence console";
    // drawn in its box's colour even with the box hidden
    TcxGridTableView& v = *lista->view_NotasEntrada;
    platform::db::TQuery& q = *lista->Q_Nota_Entrada;
    // The focus is moved to 2001 first because the focused row is drawn in white, whatever its
    // situation. Invoice 2007 must not be the focused one if its purple is to be seen. The loop
    // finds it for certain, since the list checked above contains it.
    ASSERT_TRUE(q.Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(2001)));
    for (int r = 0; r < v.RecordCount(); ++r) {
      if (v.Values(r, v.GetColumnByFieldName("SEQUENCIAL_NOTA_ENTRADA")).AsInteger() == 2007) {
        EXPECT_EQ(v.CellStyle(r, v.Columns(0)).TextColor, clPurple);
      }
    }
    EXPECT_EQ(v.CellStyle(v.FocusedRecordIndex(), v.Columns(0)).TextColor, clWhite);
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(ListaNotas, TabChangeSearchesAgainAndKeepsTheRestrictions) {
  // The first flag withholds B_Novo, while editing and deleting stay allowed. This lets the test
  // tell a button disabled by the restriction from those disabled only by the tab.
  Restringe(true, false, false);
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_FALSE(lista->B_Novo->Enabled());
    UserSelectTab(f, "tsImportacaoXML");
    // B_Altera and BtneDoc are off here because of the tab, not the restriction. Coming back must
    // turn B_Altera on again without turning on B_Novo, which the checks after the second tab
    // change verify.
    EXPECT_FALSE(lista->B_Altera->Enabled());
    EXPECT_FALSE(lista->BtneDoc->Enabled());
    EXPECT_TRUE(lista->Q_ImportaXML->Active()) << "the tab's documents searched";
    EXPECT_EQ(lista->redtResultado->Lines().Count(), 0u);
    // meanwhile an invoice is settled: the list shows it when it comes back
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'C' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    UserSelectTab(f, "tsNotasEntrada");
    // 1001 now has situation 'C', which the boxes set at the opening do not include. Its absence
    // proves that returning to the tab ran the search again and did not show the rows already
    // fetched.
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1002;1003;1004;1005;1009;1010");
    EXPECT_FALSE(lista->B_Novo->Enabled());
    EXPECT_TRUE(lista->B_Altera->Enabled());
    EXPECT_TRUE(lista->B_Exclui->Enabled());
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Four attempts share one modal session: 1005 is refused for its purchase order, then 1003 meets a
// failing write, then a foreign key, and finally goes through. The state is checked in the visit
// after each attempt, once the dialogs have been answered.
TEST_F(ListaNotas, DeleteRefusedWithADeliveredOrderAndDoneOtherwise) {
  // Invoice 1003 with an item, its tax line, the two assets the item made, their unit rows, a lot and a
  // distribution line: all of it goes with the invoice.
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
       "CODIGO_ALMOXARIFADO) VALUES (90301, 1003, 7101, 71)");
  Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ORIGEM) "
       "VALUES (90301, 1003, 'A')");
  // Both assets come from item 90301, and each id serves for the asset and for its unit row. The
  // second one, 90302, is the asset that later becomes a vehicle and blocks the delete.
  for (const char* id : {"90301", "90302"}) {
    Exec(std::string("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, SEQUENCIAL_ITEM_ENTRADA) "
                     "VALUES (") + id + ", 1, 'B" + id + "', 90301)");
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM) "
                     "VALUES (") + id + ", 90301, " + id + ")");
  }
  Exec("INSERT INTO TALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE) VALUES (90301, 90301, 1)");
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (90301, 1003, 7101, 71, 1)");
  // Its own title goes with it; a supplier's advance attached to it stays, let go.
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, ORIGEM) "
       "VALUES (90301, 1003, 'PROPRIO', 'M')");
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, ORIGEM) "
       "VALUES (90302, 1003, 'ADIANTAMENTO', 'A')");
  // This row ties the advance to the invoice. It must go with the invoice although the title it
  // points to stays.
  Exec("INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) VALUES (1003, 90302)");
  // The rows prepared above must leave no orphans themselves; otherwise the same check after the
  // delete could not be laid at the delete's door.
  ASSERT_EQ(Orfaos(), "");
  // Joins the row counts in the order of the list below. Before the delete it gives "1 1 2 2 1 1 1
  // 0 1", the two 2s being the assets and their unit rows. The eighth number counts the advance
  // only once it has no invoice, so it runs against the others: a finished delete gives "0 0 0 0 0
  // 0 0 1 0".
  auto restam = [this] {
    std::string r;
    for (const char* t : {"TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003",
                          "TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003",
                          "TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 90301",
                          "TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 90301",
                          "TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 90301",
                          "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003",
                          "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 90301",
                          "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 90302 AND SEQUENCIAL_NOTA_ENTRADA IS NULL",
                          "TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"})
      r += (r.empty() ? "" : " ") + Valor(std::string("SELECT COUNT(*) FROM ") + t).AsString();
    return r;
  };
  // Taken after the preparation and before the list opens, so any difference found later comes
  // from the list or its delete.
  const std::string antes = session->Snapshot();
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1005)));
    UserClick(f, "B_Exclui");
  });
  script.Reply(mrYes, "Deseja excluir registro?");
  script.Reply(mrOk, "NÃO FOI POSSÍVEL EXCLUIR A NOTA PORQUE POSSUI ORDEM DE COMPRA.");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(session->Snapshot(), antes) << "nothing may change";
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001;1002;1003;1004;1005;1009;1010");
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
    platform::db::FailNthWrite(1);
    UserClick(f, "B_Exclui");
  });
  script.Reply(mrYes, "Deseja excluir registro?");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(session->Snapshot(), antes) << "a failed delete changes nothing";
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001;1002;1003;1004;1005;1009;1010");
    // An asset of its item now serves as a vehicle: the delete is refused whole.
    Exec("INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM) VALUES (90301, 90302)");
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
    UserClick(f, "B_Exclui");
  });
  script.Reply(mrYes, "Deseja excluir registro?");
  script.Reply(mrOk, "ORA-02292: integrity constraint (TALVO_FRO.FK_EQUIPAMENTO_BEM) violated - child record found");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    // The snapshot no longer serves here, because the test itself added the EQUIPAMENTO row, so
    // the counts are compared instead. The 0 in eighth place shows that the advance is still
    // attached: letting it go was undone together with the rest.
    EXPECT_EQ(restam(), "1 1 2 2 1 1 1 0 1") << "a refused delete changes nothing";
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001;1002;1003;1004;1005;1009;1010");
    // With the vehicle row gone nothing refers to asset 90302 any more, and the same click on the
    // same invoice can go through.
    Exec("DELETE FROM TALVO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 90301");
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
    UserClick(f, "B_Exclui");
  });
  script.Reply(mrYes, "Deseja excluir registro?");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(restam(), "0 0 0 0 0 0 0 1 0");
    EXPECT_EQ(Orfaos(), "");
    EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001;1002;1004;1005;1009;1010");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003")
                  .AsInteger(),
              0);
    UserClick(f, "B_Sair");
  });
  // An exception that escapes a click is turned into a message box, which is how the ORA-02292
  // text reaches the script as a question it can answer. It has to be in place before ShowModal
  // starts the clicks.
  Application->OnException = [](TObject*, const std::exception& e) {
    platform::vcl::MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
  };
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending() << TranscriptText();
}

// A failure at any write of an invoice's delete (its titles let go or deleted, the row with what it owns)
// leaves the database as it was; the delete then goes through whole and leaves nothing behind.
TEST_F(ListaNotas, EveryWriteOfADeleteIsAllOrNothing) {
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (90301, 1003)");
  Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, SEQUENCIAL_ITEM_ENTRADA) "
       "VALUES (90301, 1, 'B90301', 90301)");
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, ORIGEM) "
       "VALUES (90301, 1003, 'PROPRIO', 'M')");
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, ORIGEM) "
       "VALUES (90302, 1003, 'ADIANTAMENTO', 'A')");
  TF_Nota_Entrada_Novo* lista = nullptr;
  // ListaComEditor hands the list back through its argument and returns the record editor, so a
  // null result means there is nothing to test with.
  ASSERT_NE(ListaComEditor(lista), nullptr);
  int falhas = 0;
  // Pass n makes the nth write fail, and n grows until the delete has fewer writes than that. With
  // three writes, passes 1, 2 and 3 fail and pass 4 deletes the invoice and leaves the loop. No
  // write count is fixed here, so writes added to the delete are covered too.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Ends the test if the delete keeps failing, as the loop has no other limit.
    ASSERT_LT(n, 20);
    const std::string antes = session->Snapshot();
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
    // The confirmation is asked again on every attempt, so each pass needs its own script.
    TScriptedDriver script;
    script.Reply(mrYes, "Deseja excluir registro?");
    platform::db::FailNthWrite(n);
    bool ok = false;
    try {
      // The handler is called directly, so the database error comes back to the catch here and
      // does not end in the application's exception handler. ok is set only if the call returns
      // normally.
      lista->B_ExcluiClick(nullptr);
      ok = true;
    } catch (const platform::db::EDatabaseError&) {
      ++falhas;
    }
    // On the pass that succeeds the nth write was never reached, so the fault is still armed and
    // would strike a later write of the test.
    platform::db::FailNthWrite(0);
    if (ok) break;
    EXPECT_EQ(session->Snapshot(), antes) << "a failed delete changes nothing";
  }
  EXPECT_GE(falhas, 3) << "the advance let go, the own title, the invoice";
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003").AsInteger(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE ID_BEM = 90301").AsInteger(), 0);
  // The advance must still exist with its invoice cleared, whereas the own title, checked next,
  // must be gone altogether.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IS NULL "
                  "AND SEQUENCIAL_TITULO_PAGAR = 90302").AsInteger(),
            1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 90301").AsInteger(), 0);
  EXPECT_EQ(Orfaos(), "");
  lista->Free();
}

TEST_F(ListaNotas, NewAndEditOpenTheRecordEditor) {
  TF_Nota_Entrada_Novo* lista = NovaLista();
  // Set to true beforehand so that the false expected at the end can only come from the flag
  // having been cleared along the way.
  NotaImportadaXML = true;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) { UserClick(f, "B_Novo"); });
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });  // untouched: no question
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    // The double click edits the current row, so an invoice is located first. Leaving the editor
    // untouched brings no question here either, which is why the script has no reply between the
    // two forms.
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
    UserDblClick(f, "cxGrid1");
  });
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  script.On("F_Nota_Entrada_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_FALSE(NotaImportadaXML);
}

// The button passes two gates in turn: 1001 has no linked NFe and is refused at once, while 1010
// has one but finds no manager registered. Only with a callback registered does the click open
// anything.
TEST_F(ListaNotas, EDocNeedsALinkedNFeThenTheManager) {
  int aberto = 0;
  TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
    UserClick(f, "BtneDoc");
  });
  script.Reply(mrOk, "Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    UserClick(f, "BtneDoc");
  });
  script.Reply(mrOk, "O gerenciador e-Doc ainda não está disponível nesta versão.");
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    // The callback notes the id it is given and changes the invoice in the database behind the
    // list's back. Reading a VALOR_TOTAL of 1 afterwards is possible only if the list fetched its
    // rows again once the manager returned.
    core::GerenciarNFe().Registra([&](TComponent*, int id) {
      aberto = id;
      Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
    });
    UserClick(f, "BtneDoc");
    // The callback refers to locals of this test, so it is taken away before they go out of scope.
    core::GerenciarNFe().Registra({});
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("VALOR_TOTAL").AsFloat(), 1) << "reopened";
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
  // The manager is given 1, not 1010: what it receives is a different key from the invoice's own
  // sequence number.
  EXPECT_EQ(aberto, 1);
}

// The "MDe" cell offers the history on imported or confirmed invoices; its
// button reaches the history through its contract.
TEST_F(ListaNotas, ManifestHistoryOnImportedOrConfirmedRows) {
  TF_Nota_Entrada_Novo* lista = NovaLista();
  // Show does not block as ShowModal does, so the test can work on the form directly and needs a
  // script only for message boxes.
  lista->Show();
  TcxGridTableView& v = *lista->view_NotasEntrada;
  std::set<int> com;
  for (int r = 0; r < v.RecordCount(); ++r)
    if (lista->TemHistoricoManifesto(r))
      com.insert(v.Values(r, v.GetColumnByFieldName("SEQUENCIAL_NOTA_ENTRADA")).AsInteger());
  EXPECT_EQ(com, (std::set<int>{1001, 1002, 1003, 1004, 1005})) << "the imported ones";
  ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1002)));
  // The button shows on the focused row only, where it has a history.
  TcxGridColumn* mde = v.GetColumnByFieldName("ULTIMO_EVENTO");
  for (int r = 0; r < v.RecordCount(); ++r)
    EXPECT_EQ(v.ShowsButton(r, mde), r == v.FocusedRecordIndex()) << r;
  std::string chave;
  HistoricoManifesto().Registra([&](TF_Nota_Entrada_Novo&, const std::string& c) { chave = c; });
  // The click helper's rows run one ahead of the record index, so record 0 is row 1; without the +
  // 1 the click would land one row too high.
  UserClickCellButton(*lista, "cxGrid1", v.FocusedRecordIndex() + 1, mde->Index());
  HistoricoManifesto().Registra({});
  EXPECT_EQ(chave, "35240611222333000181550010000015021123456718");
  TScriptedDriver script;
  script.Reply(mrOk, "O histórico de manifestos ainda não está disponível nesta versão.");
  // With no history registered the handler shows the message and then raises EAbort. It is called
  // directly so that the test can catch that exception.
  EXPECT_THROW(lista->view_NotasEntradaULTIMO_EVENTOPropertiesButtonClick(lista), platform::EAbort);
  lista->Free();
}

// Moving through the list shows the record editor's "Nota Importada, válida no SEFAZ" exactly on
// imported invoices.
TEST_F(ListaNotas, ImportedMarkFollowsTheCurrentRow) {
  TF_Nota_Entrada_Novo* lista = NovaLista();
  lista->Show();
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->imgChaveValidaSefaz->Hint(), "Nota Importada, válida no SEFAZ");
  TcxGridTableView& v = *lista->view_NotasEntrada;
  // Collects the two possible values of "imported". A list holding only one kind would let a mark
  // that never changes pass, so both must have been seen by the end.
  std::set<int> vistos;
  for (int r = v.RecordCount() - 1; r >= 0; --r) {
    UserClickCell(*lista, "cxGrid1", r + 1, 0);
    const bool importada = lista->Q_Nota_Entrada->FieldByName("IMPORTADA").AsInteger() == 1;
    EXPECT_EQ(editor->imgChaveValidaSefaz->Visible(), importada) << r;
    vistos.insert(importada);
  }
  EXPECT_EQ(vistos.size(), 2u) << "imported and typed invoices both listed";
  lista->Free();
}

// An empty list exports nothing; otherwise the grid's rows become a real .xlsx.
TEST_F(ListaNotas, ExportsTheGridToASpreadsheet) {
  core::teste::PastaDeTeste pasta("lista_notas_xlsx");
  const std::string arquivo = pasta / "notas.xlsx";
  TF_Nota_Entrada_Novo* lista = NovaLista();
  lista->Show();
  lista->Word_Search->SetText("999999");
  UserClick(*lista, "btnLocaliza");
  ASSERT_TRUE(lista->Q_Nota_Entrada->IsEmpty());
  // Cleared after the search and just before the export, so that whatever the transcript holds
  // next can only come from the export button.
  ClearTranscript();
  UserClick(*lista, "btn_ExportaExcelNotaEntrada");
  EXPECT_EQ(TranscriptText(), "") << "no dialog at all";
  lista->Word_Search->SetText("1501");
  UserClick(*lista, "btnLocaliza");
  {
    TScriptedDriver script;
    // Answers the request for a file name with a path inside the test's own folder.
    script.ReplyText(arquivo);
    UserClick(*lista, "btn_ExportaExcelNotaEntrada");
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // The workbook is read back by a separate Python script, so the check does not rest on the
  // program's own idea of the format.
  const std::string lida = core::teste::SaidaDe(
      "/usr/bin/python3 " +
      // The tests run in their unit's source folder.
      core::teste::Aspas("../core/tests/data/le_planilha.py") +
      " " + core::teste::Aspas(arquivo));
  EXPECT_NE(lida.find(";s;Razão Social;"), std::string::npos) << lida;
  EXPECT_NE(lida.find(";s;AGROPECUARIA BOA VISTA LTDA;"), std::string::npos) << lida;
  // The letter before the value gives the kind of cell, s for the texts above and n here. An
  // amount exported as text would not match, even if it looked right in the sheet.
  EXPECT_NE(lida.find(";n;15230.4;"), std::string::npos) << lida;
  lista->Free();
}

// The issuer lookup fills the code and shows the supplier's name.
TEST_F(ListaNotas, IssuerLookupFillsTheCode) {
  // The lookup dialog is a global form that the list expects to find already created. The test
  // therefore creates it and at the end frees it with FreeAndNil, which leaves no dangling pointer
  // for later tests.
  Application->CreateForm(core::F_PesquisaGlobal5Report);
  TF_Nota_Entrada_Novo* lista = NovaLista();
  lista->Show();
  UserSelect(*lista, "ComboCampo", 2);
  {
    TScriptedDriver script;
    script.On("F_PesquisaGlobal5Report", [](TCustomForm& f) {
      UserType(f, "Word_Search", "RAPIDO");
      UserKey(f, "Enter");  // one row found: the dialog takes it
    });
    UserClick(*lista, "btnPesquisaEmitente");
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // The dialog and the list both have a Word_Search. The typed "RAPIDO" went into the dialog's;
  // the list's own receives the code of the row found, and the name goes to the label.
  EXPECT_EQ(lista->Word_Search->Text(), "12");
  EXPECT_EQ(lista->lbEmitente->Caption(), "TRANSPORTES RAPIDO SUL LTDA");
  lista->Free();
  FreeAndNil(core::F_PesquisaGlobal5Report);
}

}  // namespace
}  // namespace entry_invoice
