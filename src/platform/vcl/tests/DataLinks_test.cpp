// DataLinks_test.cpp - grids read other rows in place (drawing, footers,
// sorting and styles never scroll the dataset), and data-aware edits hear
// every post through their data links.
#include "Fixture.h"

#include "platform/SysUtils.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/cxGrid.h"

namespace vcltest {
namespace {

using platform::db::TDataSet;
using platform::db::TFieldKind;

/// Bills with a calculated column, counting every scroll and data-source
/// notification; a form shows them in a data grid and a grid view.
struct BillScreen {
  // The declaration order matters: ds is built from q, and the grids, view and columns need the
  // form f, so each must come after what it uses.
  TRxMemoryData q;
  TDataSource ds{&q};
  int scrolls = 0;
  int notifications = 0;
  TForm* f = Create<TForm>(nullptr);
  TDBGrid* dbGrid = new TDBGrid(f);
  TcxGrid* grid = new TcxGrid(f);
  TcxGridDBTableView* view = new TcxGridDBTableView(f);
  TcxGridColumn* titulo = nullptr;
  TcxGridColumn* valor = nullptr;
  TcxGridColumn* dobro = nullptr;

  BillScreen() {
    q.AddField("TITULO", TFieldType::ftString, 10);
    q.AddField("VALOR", TFieldType::ftFloat);
    q.AddField("DOBRO", TFieldType::ftFloat, 0, TFieldKind::fkCalculated);
    // DOBRO is worked out from VALOR of the row being calculated, so a grid reading another row
    // must get that row's own double: 200 for the first row, 500 for the second.
    q.OnCalcFields = [](TDataSet& d) {
      d.FieldByName("DOBRO").SetAsFloat(d.FieldByName("VALOR").AsFloat() * 2);
    };
    q.Open();
    q.AppendRecord({"A-1", 100.0});
    q.AppendRecord({"A-2", 250.0});
    // The Null value lets the tests check where an empty cell sorts and that it adds nothing to a
    // sum.
    q.AppendRecord({"A-3", Variant::Null()});
    q.AppendRecord({"A-4", 1000.0});
    // Row 2 is made current before the counters are hooked up, so the moves of the setup are not
    // counted. The tests later expect to find the dataset on this row.
    q.SetRecNo(2);
    // Both events share one counter, so a single completed scroll adds 2.
    q.BeforeScroll = q.AfterScroll = [this](TDataSet&) { ++scrolls; };
    ds.OnDataChange = [this](TDataSource&, platform::db::TField*) { ++notifications; };
    ds.OnStateChange = [this](TDataSource&) { ++notifications; };

    f->SetName("F_Titulos");
    dbGrid->SetName("DBGrid1");
    dbGrid->SetParent(f);
    dbGrid->SetDataSource(&ds);
    grid->SetName("cxGrid1");
    grid->SetParent(f);
    view->SetName("view_Titulos");
    view->DataController.DataSource = &ds;
    grid->AddLevel(view);
    titulo = view->CreateColumn();
    titulo->Caption = "Título";
    titulo->DataBinding.FieldName = "TITULO";
    valor = view->CreateColumn();
    valor->Caption = "Valor";
    valor->DataBinding.FieldName = "VALOR";
    dobro = view->CreateColumn();
    dobro->Caption = "Dobro";
    dobro->DataBinding.FieldName = "DOBRO";
    view->OptionsView.Footer = true;
    view->FooterSummaryItems.push_back({valor, "", TcxSummaryKind::skSum, ",0.00"});
    view->FooterSummaryItems.push_back({dobro, "", TcxSummaryKind::skSum, ",0.00"});
    // The style looks at VALOR of the record whatever column is being drawn, so a bill of 1000 or
    // more is red in all its cells. The record index starts at 0.
    view->OnGetCellStyle = [this](TcxGridTableView& v, int rec, TcxGridColumn*, bool,
                                  TcxCellStyle& style) {
      if (v.Values(rec, valor).AsFloat() >= 1000) style.TextColor = clRed;
    };
  }
  // The form goes first, while ds and q still exist, because its controls are bound to them. The
  // members are destroyed only after this body. The grids and the view are owned by the form and
  // go with it.
  ~BillScreen() { f->Free(); }
};

TEST(GridReading, DrawingSummingAndSortingLeaveTheDataSetWhereItWas) {
  BillScreen s;
  s.valor->SortOrder = TcxDataSortOrder::soDescending;
  const std::string screen = RenderForm(*s.f);
  EXPECT_NE(screen.find("2000"), std::string::npos) << screen;  // a calculated cell of row 4
  // The data grid counts rows from 1 and columns from 0, so (4, 2) is DOBRO of the fourth bill,
  // 1000 * 2. The view's records count from 0.
  EXPECT_EQ(s.dbGrid->CellText(4, 2), "2000");
  // Record indexes by falling VALOR: 1000 is record 3, 250 is 1, 100 is 0, and the Null of record
  // 2 comes last.
  EXPECT_EQ(s.view->ViewOrder(), (std::vector<int>{3, 1, 0, 2}));
  // 100 + 250 + 1000 = 1350, with the Null adding nothing. The second footer sums the calculated
  // column, 200 + 500 + 2000 = 2700.
  EXPECT_EQ(s.view->FooterSummaryText(0), "1.350,00");
  EXPECT_EQ(s.view->FooterSummaryText(1), "2.700,00");
  // The title cell is red because record 3 has a VALOR of 1000, which shows the style does not
  // depend on the column asked for.
  EXPECT_EQ(s.view->CellStyle(3, s.titulo).TextColor, clRed);
  EXPECT_EQ(s.view->DisplayText(0, s.dobro), "200");
  EXPECT_EQ(s.scrolls, 0);
  EXPECT_EQ(s.notifications, 0);
  EXPECT_EQ(s.q.RecNo(), 2);
  // 500 is the double of row 2, so the calculated value of the current row is back in place after
  // the other rows were read.
  EXPECT_DOUBLE_EQ(s.q.FieldByName("DOBRO").AsFloat(), 500.0);
}

TEST(GridReading, WhileEditingEveryRowCountsAndTheCurrentOneAsEdited) {
  BillScreen s;
  s.q.Edit();
  s.q.FieldByName("VALOR").SetAsFloat(5000);
  // Entering edit mode and setting the field may notify by themselves. Counting restarts here so
  // that only the reading below is measured.
  s.notifications = 0;
  s.valor->SortOrder = TcxDataSortOrder::soAscending;
  // The edited row counts with its unsaved value: 100 + 5000 + 1000 = 6100, and twice that in the
  // calculated column.
  EXPECT_EQ(s.view->FooterSummaryText(0), "6.100,00");
  EXPECT_EQ(s.view->FooterSummaryText(1), "12.200,00");
  EXPECT_EQ(s.view->ViewOrder(), (std::vector<int>{2, 0, 3, 1}));  // Null first when ascending
  // Row 1 still shows its stored 100 while row 2 below shows 5000 * 2, so the edit buffer is used
  // for the current row and not for the others.
  EXPECT_EQ(s.dbGrid->CellText(1, 1), "100");
  EXPECT_EQ(s.dbGrid->CellText(2, 2), "10000");
  const std::string screen = RenderForm(*s.f);
  EXPECT_NE(screen.find("(editing)"), std::string::npos) << screen;
  // Reading the other rows must neither post nor cancel the edit in progress, so the state and the
  // modified flag are checked after all the drawing.
  EXPECT_EQ(s.q.State(), TDataSetState::dsEdit);
  EXPECT_TRUE(s.q.Modified());
  EXPECT_EQ(s.scrolls, 0);
  EXPECT_EQ(s.notifications, 0);
  s.q.Post();
  EXPECT_DOUBLE_EQ(s.q.FieldByName("VALOR").AsFloat(), 5000.0);
  // A row being inserted counts in the footer with what was typed.
  s.q.Append();
  s.q.FieldByName("VALOR").SetAsFloat(1);
  // The new row is not posted yet, but its 1 is added to the 6100 already there.
  EXPECT_EQ(s.view->FooterSummaryText(0), "6.101,00");
  // One scroll gives 2 here, because the before and after events both add to the counter.
  EXPECT_EQ(s.scrolls, 2) << "only the append's own scroll";
}

TEST(DataLinks, TextTypedBeforeTheFormAssignsOnUpdateDataIsStillPosted) {
  auto* f = Create<TF_Cadastro>(nullptr);
  auto* cx = new TcxDBTextEdit(f);
  cx->SetName("cxDBTextEdit_Descricao");
  cx->SetParent(f);
  cx->DataBinding.DataSource = &f->DS;
  cx->DataBinding.FieldName = "DESCRICAO";
  std::vector<std::string> seen;
  TScriptedDriver script;
  script.On("F_Cadastro", [&](TCustomForm& form) {
    // The typed text stays in the edit as pending. Nothing has left the control yet when Post is
    // called below.
    UserType(form, "DBEdit_Nome", "Milho");
    cx->UserType("Cereal claro");
    // The form takes the data source's post event after the typing began.
    f->DS.OnUpdateData = [&](TDataSource&) {
      // The handler records the fields, not the controls, so the entry shows what had already
      // reached the dataset when the event ran.
      seen.push_back(f->Q.FieldByName("NOME").AsString() + "/" +
                     f->Q.FieldByName("DESCRICAO").AsString());
    };
    // No control loses the focus before this call, so the post itself has to collect the text of
    // both edits through the data source.
    f->Q.Post();
    form.Close();
  });
  f->ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(f->Q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f->Q.FieldByName("NOME").AsString(), "Milho");
  EXPECT_EQ(f->Q.FieldByName("DESCRICAO").AsString(), "Cereal claro");
  // The controls wrote their text first, then the form's handler ran once.
  EXPECT_EQ(seen, std::vector<std::string>{"Milho/Cereal claro"});
  // Every data-aware control of the form is a link of its data source.
  EXPECT_EQ(f->DS.DataLinks().size(), 3u);
  f->Free();
}

TEST(DataLinks, AFreedControlLeavesItsDataSource) {
  TRxMemoryData q;
  q.AddField("NOME", TFieldType::ftString, 20);
  q.Open();
  q.AppendRecord({"Arroz"});
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  auto* edit = new TDBEdit(f);
  edit->SetDataSource(&ds);
  edit->SetDataField("NOME");
  edit->SetText("Trigo");  // pending
  ASSERT_EQ(ds.DataLinks().size(), 1u);
  // Freeing the edit must take its link out of the data source. Otherwise the post below would ask
  // a destroyed control for its text.
  edit->Free();
  EXPECT_TRUE(ds.DataLinks().empty());
  q.Post();  // nothing left to ask
  // The pending "Trigo" is lost with the control, and the record keeps its stored name.
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "Arroz");
  f->Free();
}

TEST(DataLinks, CodeChangingTheFieldOrTheRecordDiscardsTypedText) {
  TRxMemoryData q;
  q.AddField("NOME", TFieldType::ftString, 20);
  q.AddField("PRECO", TFieldType::ftFloat);
  q.AddField("DESCRICAO", TFieldType::ftString, 20);
  q.Open();
  q.AppendRecord({"Arroz", 12.0, "Cereal"});
  int ownWrites = 0;
  q.FieldByName("NOME").OnChange = [&](platform::db::TField& fld) {
    ++ownWrites;
    const std::string upper = platform::AnsiUpperCase(fld.AsString());
    // Setting the field runs this handler again, so the comparison is what stops the recursion.
    // For "trigo" the first run writes "TRIGO" and the second finds nothing to change, which makes
    // the two writes counted below.
    if (upper != fld.AsString()) fld.SetAsString(upper);
  };
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  auto* nome = new TDBEdit(f);
  nome->SetDataSource(&ds);
  nome->SetDataField("NOME");
  auto* preco = new TDBEdit(f);
  preco->SetDataSource(&ds);
  preco->SetDataField("PRECO");
  auto* cx = new TcxDBTextEdit(f);
  cx->DataBinding.DataSource = &ds;
  cx->DataBinding.FieldName = "DESCRICAO";

  // Selecting everything first makes the typed text replace the 12 shown instead of being inserted
  // into it.
  preco->SelectAll();
  preco->InsertTyped("50");
  cx->UserType("Cereal claro");
  ASSERT_TRUE(preco->Modified);
  ASSERT_EQ(preco->Text(), "50");
  // Code sets the field being typed (an exit handler clearing a disabled value).
  q.FieldByName("PRECO").SetAsFloat(0);
  // A field changed by code wins over text being typed for it: the edit drops its 50, is no longer
  // modified and shows the new value.
  EXPECT_FALSE(preco->Modified);
  EXPECT_EQ(preco->Text(), "0");
  EXPECT_EQ(cx->Text(), "Cereal claro") << "another field keeps its typed text";
  // The control's own write (normalised by the field's OnChange) keeps its result.
  nome->SetText("trigo");
  // Writes the pending text to the field at once, without an exit or a post. The change event this
  // causes must not be taken for a change by other code, or the edit would lose its own result.
  nome->UpdateRecord();
  EXPECT_EQ(ownWrites, 2);
  EXPECT_EQ(nome->Text(), "TRIGO");
  q.Post();
  EXPECT_DOUBLE_EQ(q.FieldByName("PRECO").AsFloat(), 0.0);
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "TRIGO");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Cereal claro");

  // A change of the whole record by code drops every pending text.
  preco->SetText("7");
  cx->UserType("Grão");
  // While the controls are disabled the field change is held back, and enabling them again
  // announces the record as a whole. That is why the 7 pending in PRECO is dropped too, although
  // only DESCRICAO was changed.
  q.DisableControls();
  q.FieldByName("DESCRICAO").SetAsString("Cereal polido");
  q.EnableControls();
  EXPECT_EQ(preco->Text(), "0");
  EXPECT_EQ(cx->Text(), "Cereal polido");
  q.Post();
  EXPECT_DOUBLE_EQ(q.FieldByName("PRECO").AsFloat(), 0.0);
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Cereal polido");
  f->Free();
}

/// Form F_Datas: a date edit DBDateEdit1 bound to `campo` of `ds`, and an edit Edit1 to leave it for.
TDBDateEdit* FormularioDeData(TForm*& f, TDataSource& ds, const char* campo) {
  // The new form is handed back through the reference and the caller has to free it. The data
  // source must outlive the form.
  f = Create<TForm>(nullptr);
  f->SetName("F_Datas");
  auto* data = new TDBDateEdit(f);
  data->SetName("DBDateEdit1");
  data->SetParent(f);
  data->SetDataSource(&ds);
  data->SetDataField(campo);
  auto* outro = new TEdit(f);
  outro->SetName("Edit1");
  outro->SetParent(f);
  return data;
}

TEST(DataLinks, ADateEditWritesItsDateAtTheExitAndKeepsABadOne) {
  TRxMemoryData q;
  q.AddField("DATA_EMISSAO", TFieldType::ftDate);
  q.AddField("NOME", TFieldType::ftString, 20);
  q.Open();
  q.AppendRecord({Variant::Null(), "A"});
  TDataSource ds(&q);
  TForm* f = nullptr;
  TDBDateEdit* data = FormularioDeData(f, ds, "DATA_EMISSAO");
  EXPECT_TRUE(data->InheritsFrom("TCustomEdit"));
  EXPECT_EQ(data->Date(), 0);
  bool exitedWithBadDate = false;
  TScriptedDriver script;
  script.On("F_Datas", [&](TCustomForm& form) {
    // February has no 31st, but typing it raises nothing. The text is checked when the focus
    // leaves the edit.
    UserType(form, "DBDateEdit1", "31/02/2024");
    try {
      // The exception is caught inside the step so that the same step can go on to check the focus
      // and type a good date.
      UserFocus(form, "Edit1");
    } catch (const platform::Exception&) {
      exitedWithBadDate = true;
    }
    EXPECT_EQ(form.ActiveControl(), data) << "a bad date keeps the focus";
    UserType(form, "DBDateEdit1", "15/03/2024");
    UserFocus(form, "Edit1");
    form.Close();
  });
  f->ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_TRUE(exitedWithBadDate);
  // The good date must have reached both the control and the field by the exit alone, since the
  // test never posts.
  EXPECT_EQ(data->Date(), platform::EncodeDate(2024, 3, 15));
  EXPECT_EQ(q.FieldByName("DATA_EMISSAO").AsDateTime(), platform::EncodeDate(2024, 3, 15));
  f->Free();
}

TEST(DataLinks, ADateEditShowsTheStoredDateAndKeepsTheTypedOneAfterThePost) {
  // An Oracle DATE is a date-time field; what a renderer draws is DisplayText, EditText when focused.
  TRxMemoryData q;
  q.AddField("DATA_ENTRADA", TFieldType::ftDateTime);
  q.Open();
  q.AppendRecord({Variant::FromDate(platform::EncodeDate(2024, 6, 3))});
  q.AppendRecord({Variant::Null()});
  q.First();
  TDataSource ds(&q);
  TForm* f = nullptr;
  TDBDateEdit* data = FormularioDeData(f, ds, "DATA_ENTRADA");
  TScriptedDriver script;
  script.On("F_Datas", [&](TCustomForm& form) {
    // The edit does not have the focus here, so this is the text a renderer draws. After the focus
    // moves in, the editing text has to show the same date.
    EXPECT_EQ(data->DisplayText(), "03/06/2024");
    UserFocus(form, "DBDateEdit1");
    EXPECT_EQ(data->EditText(), "03/06/2024");
    UserFocus(form, "Edit1");
    // Moving the dataset is enough to refresh the edit, which has neither the focus nor pending
    // text at this point.
    q.Next();  // another row: the edit follows it
    EXPECT_EQ(data->DisplayText(), "");
    UserType(form, "DBDateEdit1", "15/03/2024");
    EXPECT_EQ(data->EditText(), "15/03/2024");
    // Leaving the edit writes the date to the second row, which the post below then saves.
    UserFocus(form, "Edit1");
    q.Post();
    EXPECT_EQ(data->DisplayText(), "15/03/2024") << "the date typed stays after the post";
    // Going back shows the first row's own date, so the typed one was stored in the second row
    // only.
    q.First();
    EXPECT_EQ(data->DisplayText(), "03/06/2024");
    form.Close();
  });
  f->ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
}

}  // namespace
}  // namespace vcltest
