// Grid_test.cpp - the data grid and the grid component's table views:
// columns, selected column, keys, multi-select, footers, view order,
// check columns that post at once, cell styles, expansion.
#include "Fixture.h"

#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/cxGrid.h"

namespace vcltest {
namespace {

struct Titulos {
  TRxMemoryData q;
  TDataSource ds{&q};
  Titulos() {
    q.AddField("TITULO", TFieldType::ftString, 10);
    q.AddField("VALOR", TFieldType::ftFloat);
    q.AddField("PAGO", TFieldType::ftString, 1);
    q.Open();
    q.AppendRecord({"A-1", 100.0, "N"});
    q.AppendRecord({"A-2", 250.5, "S"});
    q.AppendRecord({"A-3", Variant::Null(), "N"});
    q.AppendRecord({"A-4", 1000.0, "N"});
    q.First();
  }
};

TEST(DBGrid, DefaultColumnsSelectedColumnAndKeys) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  auto* g = new TDBGrid(f);
  g->SetParent(f);
  g->SetDataSource(&t.ds);
  ASSERT_EQ(g->ColumnCount(), 3);
  EXPECT_EQ(g->Columns(1).Title.Caption, "VALOR");
  g->SetSelectedIndex(7);
  EXPECT_EQ(g->SelectedIndex(), 2);
  EXPECT_EQ(g->SelectedField()->FieldName(), "PAGO");
  g->DefaultKeyDown(VK_DOWN, ssNone);
  g->DefaultKeyDown(VK_DOWN, ssNone);
  EXPECT_EQ(t.q.RecNo(), 3);
  EXPECT_EQ(g->CellText(2, 1), "250,5");
  EXPECT_EQ(t.q.RecNo(), 3);  // reading another row comes back
  g->ToggleCurrentRowSelected();
  t.q.First();
  g->ToggleCurrentRowSelected();
  EXPECT_EQ(g->SelectedRows().size(), 2u);
  g->ToggleCurrentRowSelected();
  EXPECT_EQ(g->SelectedRows().size(), 1u);
  // Explicit columns replace the default ones.
  g->AddColumn("TITULO", "Título", 80);
  EXPECT_EQ(g->ColumnCount(), 1);
  f->Free();
}

// A shared grid whose data now has other fields, as many as before: the
// default columns are the new fields', with their values.
TEST(DBGrid, DefaultColumnsFollowTheFieldsOfTheData) {
  Titulos t;
  TRxMemoryData outra;
  outra.AddField("CODIGO", TFieldType::ftString, 10);
  outra.AddField("VALOR", TFieldType::ftFloat);
  outra.AddField("PAGO", TFieldType::ftString, 1);
  outra.Open();
  outra.AppendRecord({"7", 1.5, "S"});
  auto* f = Create<TForm>(nullptr);
  auto* g = new TDBGrid(f);
  g->SetParent(f);
  g->SetDataSource(&t.ds);
  ASSERT_EQ(g->ColumnCount(), 3);
  g->Columns(1).Width = 120;  // kept while the fields stay
  EXPECT_EQ(g->Columns(1).Width, 120);
  t.ds.SetDataSet(&outra);
  ASSERT_EQ(g->ColumnCount(), 3);
  EXPECT_EQ(g->Columns(0).Title.Caption, "CODIGO");
  EXPECT_EQ(g->CellText(1, 0), "7");
  EXPECT_EQ(g->Columns(1).Width, 64) << "a column made anew";
  f->Free();
}

// Leaving a column runs its exit before the move, on the column being left: an abort keeps the
// column, a column chosen inside the exit is where the move ends (its own exit not run again).
TEST(DBGrid, ColumnExitBeforeTheMoveMayRefuseOrRedirectIt) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  auto* g = new TDBGrid(f);
  g->SetParent(f);
  g->SetDataSource(&t.ds);
  std::string vistos;
  int recusa = -1, desvia = -1;
  g->OnColExit = [&](TObject*) {
    vistos += "sai" + std::to_string(g->SelectedIndex()) + " ";
    if (g->SelectedIndex() == desvia) g->SetSelectedIndex(0);
    if (g->SelectedIndex() == recusa) platform::Abort();
  };
  g->OnColEnter = [&](TObject*) { vistos += "entra" + std::to_string(g->SelectedIndex()) + " "; };
  g->DefaultKeyDown(VK_RIGHT, ssNone);
  g->DefaultKeyDown(VK_TAB, ssNone);
  g->SetSelectedIndex(2);  // already there: nothing runs
  EXPECT_EQ(vistos, "sai0 entra1 sai1 entra2 ");
  vistos.clear();
  recusa = 2;
  EXPECT_THROW(g->DefaultKeyDown(VK_LEFT, ssNone), platform::EAbort);
  EXPECT_EQ(g->SelectedIndex(), 2);
  recusa = -1;
  desvia = 2;
  g->SetSelectedIndex(1);
  EXPECT_EQ(g->SelectedIndex(), 0);
  EXPECT_EQ(vistos, "sai2 sai2 entra0 ");
  // Shown to the renderers: the selected column, in brackets while the grid has the focus.
  g->SetSelectedIndex(1);
  EXPECT_EQ(DescribeForm(*f).grids.at(0).selected, 1);
  f->SetActiveControl(g);
  EXPECT_NE(RenderForm(*f).find("| [VALOR] |"), std::string::npos) << RenderForm(*f);
  f->Free();
}

TEST(DBCtrlGrid, PanelsFollowTheCurrentRecordAndTheNavigatorInsertsAndDeletes) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Painel");
  auto* panels = new TDBCtrlGrid(f);
  panels->SetName("DBCtrlGrid1");
  panels->SetParent(f);
  panels->SetDataSource(&t.ds);
  panels->RowCount = 2;
  auto* valor = new TDBEdit(f);
  valor->SetName("DBEdit1");
  valor->SetParent(panels);
  valor->SetDataSource(&t.ds);
  valor->SetDataField("TITULO");
  auto* nav = new TDBNavigator(f);
  nav->SetName("DBNavigator1");
  nav->SetParent(f);
  nav->SetDataSource(&t.ds);
  nav->VisibleButtons = NavButton(TNavigateBtn::nbInsert) | NavButton(TNavigateBtn::nbDelete);
  nav->ConfirmDelete = false;
  f->Show();

  EXPECT_EQ(panels->TopRecNo(), 1);
  EXPECT_EQ(panels->PanelIndex(), 0);
  UserSelect(*f, "DBCtrlGrid1", 3);
  EXPECT_EQ(t.q.RecNo(), 3);
  EXPECT_EQ(panels->TopRecNo(), 2) << "scrolled just enough to show the current record";
  EXPECT_EQ(panels->PanelIndex(), 1);
  EXPECT_EQ(valor->Text(), "A-3");
  UserSelect(*f, "DBCtrlGrid1", 1);
  EXPECT_EQ(panels->TopRecNo(), 1);

  EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbNext)) << "not among the visible buttons";
  EXPECT_THROW(UserNavigate(*f, "DBNavigator1", "nbNext"), EModalDriverError);
  UserNavigate(*f, "DBNavigator1", "nbInsert");
  EXPECT_EQ(t.q.State(), TDataSetState::dsInsert);
  UserType(*f, "DBEdit1", "A-0");
  t.q.Post();
  EXPECT_EQ(t.q.RecordCount(), 5);
  ClearTranscript();
  UserNavigate(*f, "DBNavigator1", "nbDelete");  // no question: ConfirmDelete is off
  EXPECT_EQ(t.q.RecordCount(), 4);
  EXPECT_TRUE(Transcript().empty());
  nav->ConfirmDelete = true;
  {
    TScriptedDriver script;
    script.Reply(mrCancel, "Delete record?");
    UserNavigate(*f, "DBNavigator1", "nbDelete");
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(t.q.RecordCount(), 4);
  t.q.Close();
  EXPECT_EQ(panels->PanelIndex(), -1);
  EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbInsert));
  f->Free();
}

TEST(DBControls, RadioGroupCheckBoxAndLookupFollowTheRowAndWriteTheirValues) {
  Titulos t;
  TRxMemoryData situacoes;
  situacoes.AddField("COD", TFieldType::ftString, 1);
  situacoes.AddField("DESCRICAO", TFieldType::ftString, 20);
  situacoes.Open();
  situacoes.AppendRecord({"S", "Pago"});
  situacoes.AppendRecord({"N", "Em aberto"});
  TDataSource listSource(&situacoes);
  auto* f = Create<TForm>(nullptr);
  auto* radio = new TDBRadioGroup(f);
  radio->Items().SetText("Sim\nNão");
  radio->Values = {"S", "N"};
  radio->SetDataSource(&t.ds);
  radio->SetDataField("PAGO");
  auto* box = new TDBCheckBox(f);
  box->SetDataSource(&t.ds);
  box->SetDataField("PAGO");
  box->ValueChecked = "S;1";
  box->ValueUnchecked = "N;0";
  auto* lookup = new TDBLookupComboBox(f);
  lookup->SetDataSource(&t.ds);
  lookup->SetDataField("PAGO");
  lookup->ListSource = &listSource;
  lookup->KeyField = "COD";
  lookup->ListField = "DESCRICAO;COD";
  int clicks = 0;
  radio->OnClick = [&](TObject*) { ++clicks; };
  EXPECT_EQ(radio->ItemIndex(), 1);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(lookup->Text(), "Em aberto");
  t.q.Next();  // A-2 is paid
  EXPECT_EQ(radio->ItemIndex(), 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(lookup->Text(), "Pago");
  radio->SetItemIndex(1);
  EXPECT_EQ(t.q.State(), TDataSetState::dsEdit);
  EXPECT_EQ(t.q.FieldByName("PAGO").AsString(), "N");
  EXPECT_EQ(clicks, 1);
  box->Toggle();
  EXPECT_EQ(t.q.FieldByName("PAGO").AsString(), "S");
  lookup->UserSelectKey(Variant("N"));
  EXPECT_EQ(lookup->Text(), "Em aberto");
  t.q.Cancel();
  EXPECT_EQ(t.q.FieldByName("PAGO").AsString(), "S");
  f->Free();
}

TEST(cxEditors, BoundEditorsWriteAtExitOrPostAndKeepReadOnlyInProperties) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  auto* valor = new TcxDBCurrencyEdit(f);
  valor->DataBinding.DataSource = &t.ds;
  valor->DataBinding.FieldName = "VALOR";
  auto* data = new TcxDateEdit(f);
  EXPECT_EQ(valor->Text(), "100");
  valor->UserType("12,5");
  EXPECT_EQ(t.q.FieldByName("VALOR").AsFloat(), 100.0);  // pending
  EXPECT_EQ(valor->EditValue().AsString(), "12,5");
  t.q.Post();
  EXPECT_EQ(t.q.FieldByName("VALOR").AsFloat(), 12.5);
  valor->Properties.ReadOnly = true;
  valor->UserType("1");
  EXPECT_EQ(t.q.State(), TDataSetState::dsBrowse);
  data->SetDate(platform::EncodeDate(2024, 12, 31));
  EXPECT_EQ(data->Text(), "31/12/2024");
  data->SetDate(0);
  EXPECT_EQ(data->Text(), "");
  EXPECT_TRUE(valor->InheritsFrom("TcxCustomEdit"));
  EXPECT_FALSE(valor->InheritsFrom("TCustomEdit"));
  f->Free();
}

struct View {
  Titulos t;
  TForm* f = Create<TForm>(nullptr);
  TcxGrid* grid = new TcxGrid(f);
  TcxGridDBTableView* view = new TcxGridDBTableView(f);
  TcxGridColumn* titulo;
  TcxGridColumn* valor;
  TcxGridColumn* pago;
  View() {
    grid->SetParent(f);
    view->SetName("view_Titulos");
    view->DataController.DataSource = &t.ds;
    grid->AddLevel(view);
    titulo = view->CreateColumn();
    titulo->SetName("view_TitulosTITULO");
    titulo->DataBinding.FieldName = "TITULO";
    valor = view->CreateColumn();
    valor->DataBinding.FieldName = "VALOR";
    pago = view->CreateColumn();
    pago->DataBinding.FieldName = "PAGO";
    pago->Kind = TcxColumnKind::CheckBox;
    pago->Properties.ValueChecked = "S";
    pago->Properties.ValueUnchecked = "N";
  }
  ~View() { f->Free(); }
};

TEST(cxGridView, FooterSummariesSkipNullsAndFormat) {
  View v;
  v.view->FooterSummaryItems.push_back({v.valor, "", TcxSummaryKind::skSum, ",0.00"});
  v.view->FooterSummaryItems.push_back({v.titulo, "VALOR", TcxSummaryKind::skCount, "Total:,0"});
  v.view->FooterSummaryItems.push_back({v.valor, "", TcxSummaryKind::skAverage, "0.00"});
  v.t.q.SetRecNo(2);
  EXPECT_EQ(v.view->FooterSummaryText(0), "1.350,50");
  EXPECT_EQ(v.view->FooterSummaryValue(1).AsInteger(), 3);
  EXPECT_EQ(v.view->FooterSummaryText(2), "450,17");
  EXPECT_EQ(v.t.q.RecNo(), 2);
  v.t.q.Close();
  EXPECT_EQ(v.view->FooterSummaryText(0), "");
}

TEST(cxGridView, ViewOrderSelectionAndExpansion) {
  View v;
  v.valor->SortOrder = TcxDataSortOrder::soDescending;
  EXPECT_EQ(v.view->ViewOrder(), (std::vector<int>{3, 1, 0, 2}));  // Null last when descending
  // Without multi-select the focused record is the selection.
  v.view->UserFocusRecord(2);
  EXPECT_EQ(v.view->SelectedRecords(), std::vector<int>{2});
  v.view->OptionsSelection.MultiSelect = true;
  v.view->SelectRecord(0, true);
  v.view->SelectRecord(3, true);
  EXPECT_EQ(v.view->SelectedRecords(), (std::vector<int>{0, 2, 3}));
  std::vector<std::string> events;
  v.view->OnRecordExpanded = [&](TcxGridTableView&, int r) { events.push_back("+" + std::to_string(r)); };
  v.view->OnRecordCollapsed = [&](TcxGridTableView&, int r) { events.push_back("-" + std::to_string(r)); };
  v.view->SetExpanded(1, true);
  v.view->SetExpanded(1, true);
  v.view->SetExpanded(3, true);
  v.view->CollapseAll();
  EXPECT_EQ(events, (std::vector<std::string>{"+1", "+3", "-1", "-3"}));
  // A new row changes the count: selection and expansion start over.
  v.t.q.AppendRecord({"A-5", 1.0, "N"});
  EXPECT_EQ(v.view->SelectedRecordCount(), 0);
}

TEST(cxGridView, CheckColumnPostsAtOnceAndStylesFollowTheRow) {
  View v;
  v.view->UserSetValue(0, v.pago, Variant("S"));
  EXPECT_EQ(v.t.q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(v.t.q.FieldByName("PAGO").AsString(), "S");
  v.view->OnGetCellStyle = [](TcxGridTableView& view, int rec, TcxGridColumn*, bool selected,
                              TcxCellStyle& style) {
    if (!selected && view.Values(rec, view.GetColumnByFieldName("PAGO")).AsString() == "S")
      style.TextColor = clGreen;
  };
  EXPECT_EQ(v.view->CellStyle(1, v.titulo).TextColor, clGreen);
  EXPECT_EQ(v.view->CellStyle(0, v.titulo).TextColor, clHighlightText);  // focused row
  EXPECT_EQ(v.view->CellStyle(2, v.titulo).TextColor, clWindowText);
  v.valor->Options.Editing = false;
  EXPECT_THROW(v.view->UserSetValue(1, v.valor, Variant(1.0)), EModalDriverError);
  // A freed column leaves the view.
  v.titulo->Free();
  EXPECT_EQ(v.view->ColumnCount(), 2);
  EXPECT_EQ(v.f->FindComponent("view_TitulosTITULO"), nullptr);
}

// A typed value passes the column's check, which may change it or refuse it (nothing written); a button
// click focuses its record first; the row being inserted stays where it is.
// Grouping by PAGO: a row per group in value order, its records while it is open; the group
// column orders first, the sorted column within each group.
TEST(cxGridView, GroupRowsHeadTheirRecordsWhileOpen) {
  View v;
  v.pago->Caption = "Pago";
  v.pago->GroupIndex = 0;
  v.valor->SortOrder = TcxDataSortOrder::soDescending;
  EXPECT_EQ(v.view->ViewOrder(), (std::vector<int>{3, 0, 2, 1}));
  auto rows = [&] {
    std::string s;
    for (const TcxGridViewRow& r : v.view->ViewRows())
      s += (r.record < 0 ? std::string(r.expanded ? "+" : "-") + r.text : std::to_string(r.record)) + ";";
    return s;
  };
  EXPECT_EQ(rows(), "-Pago: N;-Pago: S;") << "groups start collapsed";
  v.view->FullExpand();
  EXPECT_EQ(rows(), "+Pago: N;3;0;2;+Pago: S;1;");
  v.view->SetGroupExpanded(0, false);
  EXPECT_EQ(rows(), "-Pago: N;+Pago: S;1;");
  v.view->SetGroupExpanded(2, false);  // a record's row: nothing
  v.view->SetGroupExpanded(1, false);
  v.view->SetGroupExpanded(0, true);
  EXPECT_EQ(rows(), "+Pago: N;3;0;2;-Pago: S;");
  v.view->FullCollapse();
  EXPECT_EQ(rows(), "-Pago: N;-Pago: S;");
  // Without a group column every record is a row of its own.
  v.pago->GroupIndex = -1;
  EXPECT_EQ(rows(), "3;1;0;2;");
}

// A data grid's row style: the handler reads the row it is asked about, the dataset stays put.
TEST(DBGrid, RowStyleReadsTheRowInPlace) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  auto* g = new TDBGrid(f);
  g->SetParent(f);
  g->SetDataSource(&t.ds);
  EXPECT_EQ(g->RowStyle(2).TextColor, clWindowText) << "no handler";
  g->OnGetRowStyle = [&](TDBGrid&, int, bool selected, TDBGridRowStyle& s) {
    if (selected) s.TextColor = clWhite;
    else if (t.q.FieldByName("PAGO").AsString() == "S") s.TextColor = clBlue;
  };
  EXPECT_EQ(g->RowStyle(2).TextColor, clBlue);
  EXPECT_EQ(g->RowStyle(3).TextColor, clWindowText);
  EXPECT_EQ(g->RowStyle(1).TextColor, clWhite) << "the current row";
  EXPECT_EQ(g->RowStyle(9).TextColor, clWindowText) << "no such row";
  EXPECT_EQ(t.q.RecNo(), 1);
  f->Free();
}

TEST(cxGridView, ColumnValidateAndButton) {
  View v;
  v.titulo->Properties.OnValidate = [](TObject*, Variant& valor, std::string& texto, bool& erro) {
    if (valor.AsString().empty()) {
      texto = "Título obrigatório";
      erro = true;
    }
    valor = Variant(valor.AsString() + "!");
  };
  v.view->UserSetValue(1, v.titulo, Variant("B-9"));
  EXPECT_EQ(v.t.q.FieldByName("TITULO").AsString(), "B-9!");
  v.t.q.Post();
  try {
    v.view->UserSetValue(2, v.titulo, Variant(""));
    ADD_FAILURE() << "refused";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "Título obrigatório");
  }
  EXPECT_NE(v.t.q.FieldByName("TITULO").AsString(), "!");
  v.t.q.Cancel();
  std::vector<int> cliques;
  EXPECT_THROW(v.view->UserButtonClick(0, v.titulo), EModalDriverError) << "no button";
  v.titulo->Properties.OnButtonClick = [&](TObject*, int botao) { cliques.push_back(v.t.q.RecNo() * 10 + botao); };
  v.view->UserButtonClick(2, v.titulo, 1);
  v.t.q.Insert();
  v.view->UserButtonClick(v.view->FocusedRecordIndex(), v.titulo);
  EXPECT_EQ(v.t.q.State(), TDataSetState::dsInsert);
  EXPECT_EQ(cliques.front(), 31);
  EXPECT_EQ(cliques.size(), 2u);
}

// A banded view draws its columns band by band (a column of no band last),
// each band's caption over its columns; a column's format shows its numbers;
// a user's change reaches the column's handler before the check column posts.
TEST(cxBandedView, BandsOrderTheColumnsAndHeadThem) {
  Titulos t;
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Bandas");
  auto* grid = new TcxGrid(f);
  grid->SetName("cxGrid1");
  grid->SetParent(f);
  auto* view = new TcxGridDBBandedTableView(f);
  view->DataController.DataSource = &t.ds;
  view->Bands = {"Título", "Valores"};
  grid->AddLevel(view);
  TcxGridColumn* valor = view->CreateColumn("bv_VALOR", "Valor", "VALOR");
  TcxGridColumn* titulo = view->CreateColumn("bv_TITULO", "Título", "TITULO");
  TcxGridColumn* pago = view->CreateColumn("bv_PAGO", "Pago", "PAGO", true);
  TcxGridColumn* oculta = view->CreateColumn("bv_OCULTA", "Oculta", "TITULO");
  TcxGridColumn* solta = view->CreateColumn("bv_SOLTA", "Solta", "VALOR");
  valor->BandIndex = 1;
  pago->BandIndex = 1;
  oculta->Visible = false;
  solta->BandIndex = 5;
  pago->Kind = TcxColumnKind::CheckBox;
  pago->Properties.ValueChecked = "S";
  pago->Properties.ValueUnchecked = "N";
  EXPECT_EQ(view->BandColumns(0), std::vector<TcxGridColumn*>{titulo});
  EXPECT_EQ(view->BandColumns(1), (std::vector<TcxGridColumn*>{valor, pago}));
  EXPECT_TRUE(view->BandColumns(2).empty());
  EXPECT_EQ(view->VisibleColumns(), (std::vector<TcxGridColumn*>{titulo, valor, pago, solta}));
  // The column's format, for numbers only; an empty cell stays empty.
  valor->Properties.DisplayFormat = ",0.0000";
  titulo->Properties.DisplayFormat = ",0.0000";
  EXPECT_EQ(view->DisplayText(1, valor), "250,5000");
  EXPECT_EQ(view->DisplayText(2, valor), "");
  EXPECT_EQ(view->DisplayText(1, titulo), "A-2");
  EXPECT_EQ(view->DisplayText(1, solta), "250,5") << "the field's own text";
  // The description the windowed driver draws from: the same order, each column's band.
  const GridView g = DescribeForm(*f).grids.at(0);
  EXPECT_EQ(g.bands, (std::vector<std::string>{"Título", "Valores"}));
  std::string bandas;
  for (const GridColumnView& c : g.columns) bandas += c.caption + ":" + std::to_string(c.band) + " ";
  EXPECT_EQ(bandas, "Título:0 Valor:1 Pago:1 Solta:5 ");
  const std::string texto = RenderForm(*f);
  EXPECT_NE(texto.find("      | Título | Valores           |       |\n"
                       "      | Título | Valor      | Pago | Solta |\n"
                       "    >*| A-1    | 100,0000   | [ ]  | 100   |\n"
                       "      | A-2    | 250,5000   | [x]  | 250,5 |\n"),
            std::string::npos)
      << texto;
  // The change is in the field, not yet posted, when the handler runs; an unchanged value runs nothing.
  std::vector<std::string> mudancas;
  pago->Properties.OnEditValueChanged = [&](TObject* s) {
    mudancas.push_back(std::string(s == pago ? "pago " : "? ") + t.q.FieldByName("PAGO").AsString() +
                       (t.q.State() == TDataSetState::dsEdit ? " edit" : " browse"));
  };
  view->UserSetValue(0, pago, Variant("S"));
  view->UserSetValue(0, pago, Variant("S"));
  EXPECT_EQ(mudancas, std::vector<std::string>{"pago S edit"});
  EXPECT_EQ(t.q.State(), TDataSetState::dsBrowse);
  f->Free();
}

}  // namespace
}  // namespace vcltest
