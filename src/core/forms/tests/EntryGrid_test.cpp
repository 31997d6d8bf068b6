// EntryGrid_test.cpp - the list bases on the fixture table: restrictions and
// button states, both filters and what they keep between calls, the title
// orderings, AplicaFiltro, AtualizaValueFields and printing the grid.
#include "core/RotinasBanco.h"
#include "core/forms/C_EntryGrid2.h"
#include "core/forms/C_EntryGrid5.h"
#include "core/forms/C_FiltroGlobal.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "core/tests/Externos.h"
#include "core/tests/TelaSuite.h"
#include "platform/print/Devices.h"
#include "platform/print/Viewer.h"

#include "platform/StringList.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <string>

namespace core {
namespace {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TQuery;
using teste::Cadastro;

// Rewinds the data set and joins the CODIGO values with ';', so rows 4 and 5 give "4;5" and an
// empty result gives "". It leaves the cursor at the end; a test that needs a certain current row
// has to position it again afterwards.
std::string codigos(TDataSet& q) {
  std::string r;
  for (q.First(); !q.Eof(); q.Next())
    r += (r.empty() ? "" : ";") + q.FieldByName("CODIGO").AsString();
  return r;
}

/// A generation-2 list over the fixture's query, its grid ordering by title.
class TLista2 : public TF_EntryGrid2 {
 public:
  // The form borrows the fixture's query and data source, so it must be freed while the fixture is
  // still alive; the grid belongs to the form. Grid is left unset here, which the print test
  // relies on to see B_Print do nothing.
  TLista2(TComponent* owner, Cadastro& c) : TF_EntryGrid2(owner) {
    SetName("F_Lista");
    SetCaption("Cadastro");
    MainTable = &c.Q;
    DBGrid1 = new TDBGrid(this);
    DBGrid1->SetName("DBGrid1");
    DBGrid1->SetParent(this);
    DBGrid1->SetDataSource(&c.DS);
    DBGrid1->OnTitleClick = [this](TColumn* col) { OnCliqueTitulo(col); };
  }
  TDBGrid* DBGrid1;
};

/// A generation-5 list with its own query on the same table.
class TLista5 : public TF_EntryGrid5 {
 public:
  // Takes no fixture query: MainTable, DS_MainTable and UPD_MainTable come from the base, so
  // filtering or ordering this list leaves the fixture's own query alone.
  explicit TLista5(TComponent* owner) : TF_EntryGrid5(owner) {
    SetName("F_Lista5");
    SetCaption("Cadastro");
    MainTable->SQL.Add("SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO");
    // The two marker lines show where clauses may be written. A title click replaces the ORDER BY
    // after its marker and leaves the text before it as it is, so the markers must stay in this
    // order and in this spelling.
    MainTable->SQL.Add("/* Clausula WHERE */");
    MainTable->SQL.Add("/* Clausula ORDER BY */");
    MainTable->SQL.Add("ORDER BY CODIGO");
    UPD_MainTable->InsertSQL.Add("INSERT INTO TALVO.TESTE_CADASTRO (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
    DBGrid1 = new TDBGrid(this);
    DBGrid1->SetName("DBGrid1");
    DBGrid1->SetParent(this);
    DBGrid1->SetDataSource(DS_MainTable.get());
    DBGrid1->OnTitleClick = [this](TColumn* col) { CliqueTitulo(col); };
    // Setting Grid is what gives B_Print something to print.
    Grid = DBGrid1;
  }
  TDBGrid* DBGrid1;
};

class Listas : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    AbreCadastro(c);
    // The flag is global and becomes true when a list is created. Clearing it before and after a
    // test keeps one test's list from satisfying the next test's EXPECT_TRUE.
    EntryGridCriado = false;
  }
  void TearDown() override {
    EntryGridCriado = false;
    TelaSuite::TearDown();
  }
  /// The generation-2 filter dialog: its script made by `roteiro`, from B_Filtro.
  static void filtro(TF_EntryGrid2& l, const std::function<void(TScriptedDriver&)>& roteiro) {
    // The script has to be complete before the click, because UserClick returns after the dialog
    // has closed. Done() then shows that the queued steps were used up; a dialog that failed to
    // open would leave some pending.
    TScriptedDriver s;
    roteiro(s);
    UserClick(l, "B_Filtro");
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  Cadastro c;
};

// ---- generation 2 ----------------------------------------------------------------------

TEST_F(Listas, RestricoesDoUsuarioNosBotoesDaGeracao2) {
  // With the three restrictions on, Novo and Exclui are disabled in both the button and the menu,
  // while Altera stays enabled under the caption "&Visualiza".
  Restringe(true, true, true);
  auto* l = Create<TLista2>(Application, c);
  EXPECT_TRUE(EntryGridCriado);
  l->Show();
  EXPECT_FALSE(l->B_Novo->Enabled() || l->Novo1->Enabled);
  EXPECT_FALSE(l->B_Exclui->Enabled() || l->Exclui1->Enabled);
  EXPECT_EQ(l->B_Altera->Caption(), "&Visualiza");
  EXPECT_TRUE(l->Altera1->Enabled);
  // The list keeps the unfiltered statement here. The cancelled-filter test compares against it to
  // show that the query went back to, or stayed at, this text.
  EXPECT_EQ(l->SQL_INICIAL_Filtro, c.Q.SQL.Text());
  EXPECT_EQ(l->MainTableFiltro, &c.Q);
  // Hiding and showing the same form is enough to pick up the new restrictions: the captions and
  // enabled states change without creating the list again.
  l->Hide();
  Restringe(false, false, false);
  l->Show();
  EXPECT_TRUE(l->B_Novo->Enabled() && l->B_Exclui->Enabled() && l->Exclui1->Enabled);
  EXPECT_EQ(l->B_Altera->Caption(), "&Altera");
  l->Hide();
  l->Free();
}

// The counter is hooked after Show, so it counts what the filter does and not the opening of the
// fixture. Cancelling must leave both the rows and the statement text as they were.
TEST_F(Listas, FiltroCanceladoNaoReabreALista) {
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  int aberturas = 0;
  c.Q.AfterOpen = [&](TDataSet&) { ++aberturas; };
  filtro(*l, [](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserClick(f, "B_Cancela"); });
  });
  EXPECT_EQ(aberturas, 0);
  EXPECT_EQ(c.Q.SQL.Text(), l->SQL_INICIAL_Filtro);
  EXPECT_EQ(F_FiltroGlobal, nullptr) << "freed";
  l->Hide();
  l->Free();
}

// 'joao' changed to 'JOAO' is a new criterion: the list follows it.
TEST_F(Listas, FiltroComparaOTextoExatamente) {
  // Three rounds through the dialog: a first criterion, the same one again, and one that differs
  // in letter case alone. Row 4 holds 'joao' and row 5 'JOAO', so a comparison that ignored case
  // would miss the third change.
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  filtro(*l, [](TScriptedDriver& s) {
    // B_Igual comes last in this step because it opens an input box. The ReplyText that follows
    // answers the box, and the next step finds the dialog again.
    s.On("F_FiltroGlobal", [](TCustomForm& f) {
      auto& campos = static_cast<TListBox&>(FindOn(f, "ListFieldWhere"));
      UserSelect(f, "ListFieldWhere", campos.Items().IndexOf("NOME"));
      UserClick(f, "B_Igual");
    });
    s.ReplyText("joao");
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserClick(f, "B_OK"); });
  });
  EXPECT_EQ(codigos(c.Q), "4");
  EXPECT_EQ(l->ULTIMO_CRITERIO_Filtro, " \"NOME\" = 'joao'");
  int aberturas = 0;
  c.Q.AfterOpen = [&](TDataSet&) { ++aberturas; };
  filtro(*l, [](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserClick(f, "B_OK"); });
  });
  EXPECT_EQ(aberturas, 0) << "the same statement again: not reopened";
  filtro(*l, [](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) {
      // The memo opens with the criterion of the previous round, including its leading blank, so
      // the user edits the text instead of starting over.
      EXPECT_EQ(static_cast<TMemo&>(FindOn(f, "MemoWhere")).Text(), " \"NOME\" = 'joao'");
      UserType(f, "MemoWhere", " \"NOME\" = 'JOAO'");
      UserClick(f, "B_OK");
    });
  });
  EXPECT_EQ(codigos(c.Q), "5");
  EXPECT_EQ(aberturas, 1);
  EXPECT_EQ(l->ULTIMO_CRITERIO_Filtro, " \"NOME\" = 'JOAO'");
  l->Hide();
  l->Free();
}

TEST_F(Listas, AplicaFiltroJuntaACondicaoAoCriterio) {
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  // No criterion exists yet, so the condition filters alone: 'joao' and 'JOAO' both start with JO
  // once in upper case, giving rows 4 and 5.
  l->AplicaFiltro("UPPER(NOME) LIKE 'JO%'");
  EXPECT_EQ(codigos(c.Q), "4;5");
  EXPECT_EQ(l->ULTIMA_CONDICAO_EXTRA, "UPPER(NOME) LIKE 'JO%'");
  // The criterion is joined to the condition with AND. "VALOR" > 6 alone finds 1, 2 and 5; of the
  // condition's rows 4 and 5, row 5 is the one left.
  filtro(*l, [](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) {
      UserType(f, "MemoWhere", "\"VALOR\" > 6");
      UserClick(f, "B_OK");
    });
  });
  EXPECT_EQ(codigos(c.Q), "5") << "the dialog kept the extra condition";
  // An empty condition removes the extra part and keeps the dialog's criterion, so the rows with
  // VALOR above 6 come back.
  l->AplicaFiltro("");
  EXPECT_EQ(codigos(c.Q), "1;2;5") << "the criterion stays";
  EXPECT_EQ(l->ULTIMA_CONDICAO_EXTRA, "");
  l->Hide();
  l->Free();
}

TEST_F(Listas, TituloDaGeracao2AlternaAscendenteEDescendente) {
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  // Columns count from 0: 1 is NOME and 2 is VALOR. The order is binary, so the lower-case 'joao'
  // of row 4 sorts after "O'BRIEN".
  l->DBGrid1->TitleClick(1);  // NOME
  EXPECT_EQ(codigos(c.Q), "1;3;5;2;4");
  // The fixture's ORDER BY CODIGO is replaced, not added to. The direction is also written in a
  // trailing comment, while ULTIMO_ORDER_BY_Filtro keeps the quoted column without it.
  EXPECT_EQ(c.Q.SQL.Text(),
            "SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO\r\n/* Clausula WHERE */\r\n"
            "/* Clausula ORDER BY */\r\nORDER BY \"NOME\" ASC /* ORDER ASC */\r\n");
  EXPECT_EQ(l->ULTIMO_ORDER_BY_Filtro, "\"NOME\"");
  // A second click on the same title reverses the order; the names differ, so the result is the
  // exact reverse of 1;3;5;2;4.
  l->DBGrid1->TitleClick(1);
  EXPECT_EQ(codigos(c.Q), "4;2;5;3;1");
  l->DBGrid1->TitleClick(2);  // VALOR: starts ascending
  EXPECT_NE(c.Q.SQL.Text().find("ORDER BY \"VALOR\" ASC /* ORDER ASC */"), std::string::npos);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // The next filter keeps the ordering.
  filtro(*l, [](TScriptedDriver& s) {
    s.On("F_FiltroGlobal", [](TCustomForm& f) { UserClick(f, "B_OK"); });
  });
  // The dialog writes the ordering in its own form: lower case, no quotes, on the marker's line.
  // Searching for the title click's text would fail here although the order is kept.
  EXPECT_NE(c.Q.SQL.Text().find("/* Clausula ORDER BY */ order by VALOR"), std::string::npos)
      << c.Q.SQL.Text();
  l->Hide();
  l->Free();
}

// The statement starts without markers. The first click wraps it in SELECT * FROM (...) X and adds
// the ORDER BY marker; the second finds it wrapped and changes the column alone, or the wrapping
// would grow with the clicks.
TEST_F(Listas, CliqueTituloGridEnvolveUmaVezSo) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO");
  q.Open();
  platform::db::TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  auto* g = new TDBGrid(f);
  g->SetDataSource(&ds);
  CliqueTituloGrid(g, &g->Columns(1));
  EXPECT_EQ(q.SQL.Text(), "SELECT * FROM (SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO\r\n) X\r\n"
                          "/* Clausula ORDER BY */\r\nORDER BY \"NOME\"\r\n");
  CliqueTituloGrid(g, &g->Columns(0));
  EXPECT_EQ(q.SQL.Text(), "SELECT * FROM (SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO\r\n) X\r\n"
                          "/* Clausula ORDER BY */\r\nORDER BY \"CODIGO\"\r\n");
  EXPECT_EQ(codigos(q), "1;2;3;4;5");
  // The form has no owner, so it is freed by hand, and before ds and q leave scope because its
  // grid still refers to them.
  f->Free();
}

TEST_F(Listas, AtualizaValueFieldsRelaALinhaSemReabrir) {
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  // Changes the row behind the list's back, so the open query still holds the old name and value
  // until the method rereads them.
  Exec("UPDATE TALVO.TESTE_CADASTRO SET NOME = 'ARROZ NOVO', VALOR = 11 WHERE CODIGO = 1");
  int aberturas = 0;
  c.Q.AfterOpen = [&](TDataSet&) { ++aberturas; };
  // The method works on the current row, so the cursor must stand on CODIGO 1, the row just
  // changed.
  c.Q.First();
  // A copy taken before the call. The update object's statement must have the same lines
  // afterwards, also when the key finds no row.
  const platform::TStringList modifica = c.Upd.ModifySQL;
  l->AtualizaValueFields("CODIGO");
  EXPECT_EQ(c.Q.FieldByName("NOME").AsString(), "ARROZ NOVO");
  EXPECT_EQ(c.Q.FieldByName("VALOR").AsFloat(), 11);
  // The fresh values are not left as a pending edit, so a later apply has nothing to write back
  // for this row.
  EXPECT_FALSE(c.Q.UpdatesPending());
  EXPECT_EQ(c.Upd.ModifySQL.Lines(), modifica.Lines());
  EXPECT_EQ(aberturas, 0);
  // A key the database no longer has changes nothing.
  Exec("DELETE FROM TALVO.TESTE_CADASTRO WHERE CODIGO = 2");
  // Moves to CODIGO 2, whose database row is gone while the cached one remains; the cached name
  // must survive the call.
  c.Q.Next();
  l->AtualizaValueFields("CODIGO");
  EXPECT_EQ(c.Q.FieldByName("NOME").AsString(), "O'BRIEN");
  EXPECT_EQ(c.Upd.ModifySQL.Lines(), modifica.Lines());
  l->Hide();
  l->Free();
}

// ---- generation 5 ----------------------------------------------------------------------

TEST_F(Listas, BotoesDaGeracao5SeguemALinhaCorrente) {
  // Emptying the table first makes the list open without a current row, where Novo is the one
  // button with something to do.
  Exec("DELETE FROM TALVO.TESTE_CADASTRO");
  Restringe(false, false, true);
  auto* l = Create<TLista5>(Application);
  EXPECT_TRUE(EntryGridCriado);
  l->Show();
  EXPECT_TRUE(l->B_Novo->Enabled() && l->Novo1->Enabled);
  EXPECT_FALSE(l->B_Altera->Enabled() || l->B_Exclui->Enabled() || l->B_Print->Enabled());
  EXPECT_FALSE(l->Altera1->Enabled || l->Imprime1->Enabled);
  // Posting a row gives the list a current one, and the buttons follow without another Show.
  // Exclui stays disabled because its restriction is on.
  l->MainTable->Append();
  l->MainTable->FieldByName("CODIGO").SetAsInteger(9);
  l->MainTable->FieldByName("NOME").SetAsString("SOJA");
  l->MainTable->Post();
  EXPECT_TRUE(l->B_Altera->Enabled() && l->B_Print->Enabled() && l->Imprime1->Enabled);
  EXPECT_FALSE(l->B_Exclui->Enabled()) << "NO_Delete";
  EXPECT_EQ(l->B_Altera->Caption(), "&Altera") << "never relabelled";
  // An invisible button keeps its state.
  l->B_Print->SetVisible(false);
  // Reopening drops the posted row, so the list is empty again. Altera goes off, but the hidden
  // B_Print is skipped and keeps the state it had.
  l->MainTable->Close();
  l->MainTable->Open();
  EXPECT_FALSE(l->B_Altera->Enabled()) << "the cached row was never applied";
  EXPECT_TRUE(l->B_Print->Enabled());
  l->Hide();
  l->Free();
}

TEST_F(Listas, FiltroDaGeracao5GuardaOsCriteriosAteFechar) {
  auto* l = Create<TLista5>(Application);
  l->Show();
  // Finds an item by its text, because UserSelect takes a position and the order of the items is
  // no concern of the test.
  const auto indice = [](TCustomForm& f, const char* combo, const char* item) {
    return static_cast<TDBComboBox&>(FindOn(f, combo)).Items().IndexOf(item);
  };
  {
    TScriptedDriver s;
    s.On("F_FiltroGlobal2", [&](TCustomForm& f) {
      UserNavigate(f, "DBNavigator1", "nbInsert");
      UserSelect(f, "DBComboBox1", indice(f, "DBComboBox1", "NOME"));
      UserSelect(f, "DBComboBox2", indice(f, "DBComboBox2", "INICIADO"));
      UserType(f, "DBEdit1", "JO");
      UserClick(f, "B_OK");
    });
    UserClick(*l, "B_Filtro");
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  // The match respects case: "JO" finds 'JOAO' in row 5 but not 'joao' in row 4.
  EXPECT_EQ(codigos(*l->MainTable), "5");
  EXPECT_EQ(l->Q_Criterio_Filtro2->RecordCount(), 1);
  {
    TScriptedDriver s;
    // The dialog starts from the stored criterion, yet the deletion touches its own rows: after
    // B_Cancela the list's store still has the one record.
    s.On("F_FiltroGlobal2", [](TCustomForm& f) {
      auto& d = static_cast<TF_FiltroGlobal2&>(f);
      EXPECT_EQ(d.Q_Criterio->RecordCount(), 1);
      EXPECT_EQ(d.Q_Criterio->FieldByName("VALOR1").AsString(), "JO");
      UserNavigate(f, "DBNavigator1", "nbDelete");
      UserClick(f, "B_Cancela");
    });
    UserClick(*l, "B_Filtro");
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(codigos(*l->MainTable), "5") << "cancelled: nothing changes";
  EXPECT_EQ(l->Q_Criterio_Filtro2->RecordCount(), 1);
  l->Close();
  EXPECT_FALSE(l->Q_Criterio_Filtro2->Active()) << "the store is emptied with the form";
  l->Free();
}

// B_Print: nothing without a grid; with one, the grid as a listing titled
// "Listagem " + the caption in the layer's preview (maximised, the whole
// page), which saves it as PDF.
TEST_F(Listas, ImprimeAGradeComoListagem) {
  auto* l = Create<TLista2>(Application, c);
  l->Show();
  // Grid is still null, so the handler must return without a preview or a message; the empty
  // transcript shows it.
  l->B_PrintClick(l->B_Print);
  EXPECT_TRUE(Transcript().empty()) << "no grid to print: nothing";
  l->Grid = l->DBGrid1;
  teste::PastaDeTeste pasta("lista");
  const std::string pdf = pasta / "lista.pdf";
  TScriptedDriver s;
  // Three steps in the order the windows appear: SaveReport asks for a file name, ReplyText
  // supplies it, and the preview, still open, is then closed by its own button.
  s.On("QRStandardPreview", [](TCustomForm& form) {
     auto& p = static_cast<platform::print::TReportPreview&>(form);
     EXPECT_EQ(form.WindowState, TWindowState::wsMaximized);
     EXPECT_EQ(p.Viewer->ZoomSetting(), platform::print::TZoomSetting::zsWholePage);
     const std::string page = p.Viewer->DisplayText();
     EXPECT_NE(page.find("Listagem Cadastro"), std::string::npos) << page;
     EXPECT_NE(page.find("O'BRIEN"), std::string::npos);
     UserClick(form, "SaveReport");
   })
      .ReplyText(pdf)
      .On("QRStandardPreview", [](TCustomForm& form) { UserClick(form, "ExitButton"); });
  UserKey(*l, "Ctrl+P");  // Imprime1 clicks B_Print
  EXPECT_TRUE(s.Done()) << s.Pending();
  // Reads the saved PDF back with pdftotext, so the tool must be installed; the check covers the
  // file's text and not just the preview's.
  EXPECT_NE(teste::SaidaDe("pdftotext " + teste::Aspas(pdf) + " -").find("O'BRIEN"), std::string::npos);
  l->Hide();
  l->Free();
  // Generation 5: its language text IDS_0 before the caption.
  auto* l5 = Create<TLista5>(Application);
  l5->Show();
  TScriptedDriver s5;
  s5.On("QRStandardPreview", [](TCustomForm& form) {
    const std::string page = static_cast<platform::print::TReportPreview&>(form).Viewer->DisplayText();
    EXPECT_NE(page.find("Listagem Cadastro"), std::string::npos) << page;
    form.Close();
  });
  UserClick(*l5, "B_Print");
  EXPECT_TRUE(s5.Done()) << s5.Pending();
  l5->Hide();
  l5->Free();
}

TEST_F(Listas, TitulosDaGeracao5) {
  auto* l = Create<TLista5>(Application);
  l->Show();
  // Here the title click writes no ASC and no trailing direction comment, unlike generation 2, so
  // the expected text is the bare quoted column.
  l->DBGrid1->TitleClick(1);
  EXPECT_EQ(l->MainTable->SQL.Text(),
            "SELECT CODIGO, NOME, VALOR, DATA FROM TALVO.TESTE_CADASTRO\r\n/* Clausula WHERE */\r\n"
            "/* Clausula ORDER BY */\r\nORDER BY \"NOME\"\r\n");
  EXPECT_EQ(codigos(*l->MainTable), "1;3;5;2;4");
  // The list has no grid of this kind, so a view is made on the same data source to drive
  // CliqueTituloCxGrid.
  auto* view = new TcxGridDBTableView(l);
  view->SetName("cxGrid1DBTableView1");
  view->DataController.DataSource = l->DS_MainTable.get();
  TcxGridDBColumn* col = view->CreateColumn();
  col->DataBinding.FieldName = "VALOR";
  // The column's current SortOrder decides the next direction: ascending gives DESC, and soNone,
  // further down, gives ASC.
  col->SortOrder = TcxDataSortOrder::soAscending;
  l->CliqueTituloCxGrid(view, col);
  EXPECT_NE(l->MainTable->SQL.Text().find("ORDER BY \"VALOR\" DESC"), std::string::npos);
  // Row 3 has a null VALOR and comes last in the descending order.
  EXPECT_EQ(codigos(*l->MainTable), "2;1;5;4;3");
  col->SortOrder = TcxDataSortOrder::soNone;
  l->CliqueTituloCxGrid(view, col);
  EXPECT_NE(l->MainTable->SQL.Text().find("ORDER BY \"VALOR\" ASC"), std::string::npos);
  l->Hide();
  l->Free();
}

}  // namespace
}  // namespace core
