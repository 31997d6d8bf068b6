// Windows_test.cpp - the window renderer on Qt's offscreen platform.
//
// One table of actions per form is played twice: through the scripted
// driver (UserInput calls) and through windows driven by synthetic Qt key
// and mouse events. The form's console drawing before every action, the
// model's state afterwards, the transcript and the modal result must be the
// same. The forms: the sample product form, and a grid form over a query
// of the suite database (a data grid, and a table grid with a check column,
// multi-select, a footer, cell styles, sorting titles and a detail level).
// Screenshot.* runs only on a real display (the xvfb test).
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/console/demo/SampleForm.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/qt/QtWindows.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vcltest {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TDataSource;
using platform::db::TQuery;
using platform::db::TUpdateSQL;

// ---- the grid form ------------------------------------------------------------------

/// Items in a data grid (a title click orders by its column, a double click
/// names the item) and entities in a table grid (check column ATIVA posting
/// at once, multi-select, a count footer, inactive rows grey, a header click
/// sorting, the items as detail level), over the suite database.
class TF_Grade : public TForm {
 public:
  explicit TF_Grade(platform::db::TDatabase& db) : TForm(nullptr) {
    SetName("F_Grade");
    SetCaption("Itens e entidades");
    SetBounds(0, 0, 420, 380);
    Q_Itens.DatabaseName = db.DatabaseName;
    Q_Itens.SQL.SetText(itensSql("SEQUENCIAL_ITEM_ENTRADA"));
    Q_Itens.Open();
    Q_Entidades.DatabaseName = db.DatabaseName;
    Q_Entidades.SQL.SetText(
        "SELECT ID_ENTIDADE, ATIVA FROM TALVO_VEN.ENTIDADE ORDER BY ID_ENTIDADE");
    UPD_Entidades.ModifySQL.SetText(
        "UPDATE TALVO_VEN.ENTIDADE SET ATIVA = :ATIVA WHERE ID_ENTIDADE = :OLD_ID_ENTIDADE");
    Q_Entidades.UpdateObject = &UPD_Entidades;
    Q_Entidades.Open();

    DBGrid_Itens = new TDBGrid(this);
    DBGrid_Itens->SetName("DBGrid_Itens");
    DBGrid_Itens->SetParent(this);
    DBGrid_Itens->SetBounds(8, 8, 404, 110);
    DBGrid_Itens->SetDataSource(&DS_Itens);
    DBGrid_Itens->AddColumn("SEQUENCIAL_ITEM_ENTRADA", "Item", 80);
    DBGrid_Itens->AddColumn("VALOR_TOTAL", "Valor total", 120);
    DBGrid_Itens->OnTitleClick = [this](TColumn* c) {
      Q_Itens.Close();
      Q_Itens.SQL.SetText(itensSql(c->FieldName));
      Q_Itens.Open();
      L_Ordem->SetCaption("Ordem: " + c->Title.Caption);
    };
    DBGrid_Itens->OnDblClick = [this](TObject*) {
      ShowMessage("Item " + Q_Itens.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsString());
    };

    auto* grid = new TcxGrid(this);
    grid->SetName("cxGrid1");
    grid->SetParent(this);
    grid->SetBounds(8, 126, 404, 200);
    V_Entidades = new TcxGridDBTableView(this);
    V_Entidades->SetName("V_Entidades");
    V_Entidades->DataController.DataSource = &DS_Entidades;
    V_Entidades->OptionsSelection.MultiSelect = true;
    V_Entidades->OptionsView.Footer = true;
    TcxGridDBColumn* id = V_Entidades->CreateColumn();
    id->SetName("V_EntidadesID");
    id->Caption = "Entidade";
    id->DataBinding.FieldName = "ID_ENTIDADE";
    id->Width = 100;
    TcxGridDBColumn* ativa = V_Entidades->CreateColumn();
    ativa->SetName("V_EntidadesATIVA");
    ativa->Caption = "Ativa";
    ativa->DataBinding.FieldName = "ATIVA";
    ativa->Kind = TcxColumnKind::CheckBox;
    ativa->Properties.ValueChecked = "1";
    ativa->Properties.ValueUnchecked = "0";
    V_Entidades->FooterSummaryItems.push_back({id, "", TcxSummaryKind::skCount, "0"});
    V_Entidades->OnGetCellStyle = [](TcxGridTableView& v, int record, TcxGridColumn*, bool,
                                     TcxCellStyle& s) {
      if (v.Values(record, v.Columns(1)).AsString() == "0") s.TextColor = clGray;
    };
    V_Entidades->OnColumnHeaderClick = [](TcxGridTableView& v, TcxGridColumn* c) {
      for (int i = 0; i < v.ColumnCount(); ++i)
        if (v.Columns(i) != c) v.Columns(i)->SortOrder = TcxDataSortOrder::soNone;
      c->SortOrder = c->SortOrder == TcxDataSortOrder::soDescending
                         ? TcxDataSortOrder::soAscending
                         : TcxDataSortOrder::soDescending;
    };
    V_Entidades->OnRecordExpanded = [this](TcxGridTableView&, int record) {
      L_Ordem->SetCaption("Entidade aberta: " + std::to_string(record + 1));
    };
    V_Itens = new TcxGridDBTableView(this);
    V_Itens->SetName("V_Itens");
    V_Itens->DataController.DataSource = &DS_Itens;
    TcxGridDBColumn* item = V_Itens->CreateColumn();
    item->SetName("V_ItensITEM");
    item->Caption = "Item";
    item->DataBinding.FieldName = "SEQUENCIAL_ITEM_ENTRADA";
    grid->AddLevel(V_Entidades);
    grid->AddLevel(V_Itens, V_Entidades);

    L_Ordem = new TLabel(this);
    L_Ordem->SetName("L_Ordem");
    L_Ordem->SetParent(this);
    L_Ordem->SetBounds(8, 334, 250, 13);
    auto* fechar = new TButton(this);
    fechar->SetName("B_Fechar");
    fechar->SetCaption("&Fechar");
    fechar->SetParent(this);
    fechar->SetBounds(332, 346, 80, 25);
    fechar->ModalResult = mrOk;
  }

  static std::string itensSql(const std::string& order) {
    return "SELECT SEQUENCIAL_ITEM_ENTRADA, VALOR_TOTAL FROM TALVO_MAT.ITEM_ENTRADA ORDER BY " +
           order;
  }

  TQuery Q_Itens;
  TDataSource DS_Itens{&Q_Itens};
  TQuery Q_Entidades;
  TUpdateSQL UPD_Entidades;
  TDataSource DS_Entidades{&Q_Entidades};
  TDBGrid* DBGrid_Itens = nullptr;
  TcxGridDBTableView* V_Entidades = nullptr;
  TcxGridDBTableView* V_Itens = nullptr;
  TLabel* L_Ordem = nullptr;
};

// ---- one table of actions --------------------------------------------------------------

/// verb: type TARGET TEXT | key KEY | click | dblclick | cell GRID ROW COLUMN [ctrl]
/// | title GRID COLUMN | expand GRID ROW | answer BUTTON (the dialog's Portuguese button).
/// Rows are 1-based positions in the grid's view order; columns the grid's own indexes.
struct Step {
  const char* verb;
  const char* target;
  const char* arg = "";
  int column = 0;
  bool ctrl = false;
};

int answerOf(std::string_view button) {
  if (button == "Sim") return mrYes;
  if (button == "Não") return mrNo;
  if (button == "Cancelar") return mrCancel;
  return mrOk;
}

/// The record number of a 1-based view position (a table grid may be sorted).
int recordAt(TCustomForm& form, const Step& s) {
  const int position = std::atoi(s.arg);
  if (auto* g = dynamic_cast<TcxGrid*>(form.FindComponent(s.target)))
    return g->FocusedView()->ViewOrder().at(std::size_t(position - 1)) + 1;
  return position;
}

/// The step through UserInput, as the scripted driver runs it.
void perform(TCustomForm& f, const Step& s) {
  const std::string verb = s.verb;
  if (verb == "type") UserType(f, s.target, s.arg);
  else if (verb == "key") UserKey(f, s.target);
  else if (verb == "click") UserClick(f, s.target);
  else if (verb == "dblclick") UserDblClick(f, s.target);
  else if (verb == "cell") UserClickCell(f, s.target, recordAt(f, s), s.column, s.ctrl ? ssCtrl : ssNone);
  else if (verb == "title") UserTitleClick(f, s.target, s.column);
  else if (verb == "expand") UserExpand(f, s.target, recordAt(f, s), true);
  else FAIL() << "unknown verb " << verb;
}

struct Played {
  std::vector<std::string> screens;  ///< the form's drawing before each action
  std::string transcript;
  int result = -1;
};

Played scripted(TCustomForm& form, std::span<const Step> steps) {
  Played run;
  ClearTranscript();
  TScriptedDriver script;
  script.AutoOk = false;
  for (const Step& s : steps) {
    if (std::string_view(s.verb) == "answer") {
      script.Reply(answerOf(s.target));
      continue;
    }
    script.On(form.Name(), [&run, s](TCustomForm& f) {
      run.screens.push_back(RenderForm(f));
      perform(f, s);
    });
  }
  run.result = form.ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(script.Error(), "");
  run.transcript = TranscriptText();
  return run;
}

QWidget* windowOf(const TCustomForm& form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QString::fromStdString(form.Name())) return w;
  return nullptr;
}

Qt::Key qtKey(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_DOWN: return Qt::Key_Down;
    case VK_UP: return Qt::Key_Up;
    default: return Qt::Key_unknown;
  }
}

QTableView* topTable(QWidget* grid) {
  for (QTableView* t : grid->findChildren<QTableView*>())
    if (t->isVisible()) return t;
  return nullptr;
}

/// The header section whose title starts with the grid column's caption.
int sectionOf(TCustomForm& form, QTableView* t, const Step& s) {
  std::string caption;
  if (auto* g = dynamic_cast<TDBGrid*>(form.FindComponent(s.target)))
    caption = g->Columns(s.column).Title.Caption;
  else if (auto* cx = dynamic_cast<TcxGrid*>(form.FindComponent(s.target)))
    caption = cx->FocusedView()->Columns(s.column)->Caption;
  for (int i = 0; i < t->model()->columnCount(); ++i)
    if (t->model()->headerData(i, Qt::Horizontal).toString().startsWith(QString::fromStdString(caption)))
      return i;
  ADD_FAILURE() << "no title " << caption;
  return 0;
}

void clickCell(QTableView* t, int position, int section, Qt::KeyboardModifiers mods, bool twice) {
  const QModelIndex i = t->model()->index(position - 1, section);
  t->scrollTo(i);
  const QPoint at = t->visualRect(i).center();
  if (twice) QTest::mouseDClick(t->viewport(), Qt::LeftButton, mods, at);
  else QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, at);
}

/// Key presses for each character; a Latin-1 letter comes with its own key code, as a keyboard gives it.
void typeKeys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

/// The step as a person does it at the window: synthetic key and mouse events.
void act(TCustomForm& form, QWidget* top, const Step& s) {
  const std::string verb = s.verb;
  QWidget* w = top->findChild<QWidget*>(QString::fromUtf8(s.target));
  if (verb == "key") {
    WORD key;
    TShiftState shift;
    ShortCutToKey(TextToShortCut(s.target), key, shift);
    Qt::KeyboardModifiers mods;
    if (shift & ssShift) mods |= Qt::ShiftModifier;
    if (shift & ssCtrl) mods |= Qt::ControlModifier;
    if (shift & ssAlt) mods |= Qt::AltModifier;
    QTest::keyClick(top->focusWidget() ? top->focusWidget() : top, qtKey(key), mods);
    return;
  }
  ASSERT_NE(w, nullptr) << s.target;
  if (verb == "type") {
    QTest::mouseClick(w, Qt::LeftButton);
    typeKeys(w, QString::fromUtf8(s.arg));
  } else if (verb == "click") {
    QTest::mouseClick(w, Qt::LeftButton);
  } else if (verb == "dblclick" || verb == "cell" || verb == "expand") {
    QTableView* t = topTable(w);
    ASSERT_NE(t, nullptr);
    if (verb == "dblclick") {
      // On the current row (the indicator marks it), in the selected column.
      int row = 1;
      for (int r = 0; r < t->model()->rowCount(); ++r)
        if (t->model()->headerData(r, Qt::Vertical).toString() == "▶") row = r + 1;
      Step at = s;
      if (auto* g = dynamic_cast<TDBGrid*>(form.FindComponent(s.target))) at.column = g->SelectedIndex();
      clickCell(t, row, sectionOf(form, t, at), {}, true);
    } else if (verb == "cell") {
      clickCell(t, std::atoi(s.arg), sectionOf(form, t, s), s.ctrl ? Qt::ControlModifier : Qt::NoModifier,
                false);
    } else {
      clickCell(t, std::atoi(s.arg), 0, {}, false);  // the expander
    }
  } else if (verb == "title") {
    QTableView* t = topTable(w);
    ASSERT_NE(t, nullptr);
    QHeaderView* h = t->horizontalHeader();
    const int sec = sectionOf(form, t, s);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(sec) + h->sectionSize(sec) / 2, h->height() / 2));
  } else {
    ADD_FAILURE() << "unknown verb " << verb;
  }
}

/// Clicks the dialog's button of that text (accelerator marks aside).
void answer(const char* button) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr) << "no dialog for " << button;
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove('&') == QString::fromUtf8(button)) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "the dialog has no button " << button;
}

Played windowed(TCustomForm& form, std::span<const Step> steps) {
  Played run;
  ClearTranscript();
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  std::size_t next = 0;
  windows.OnWaiting = [&] {
    const bool dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    if (next == steps.size()) {
      ADD_FAILURE() << "the program waits for more than the table holds";
      windows.Shutdown();
      return;
    }
    const Step& s = steps[next++];
    const bool answerStep = std::string_view(s.verb) == "answer";
    if (answerStep != dialog) {
      ADD_FAILURE() << "step " << next << " (" << s.verb << ") met " << (dialog ? "a dialog" : "the form");
      windows.Shutdown();
      return;
    }
    if (answerStep) {
      answer(s.target);
      return;
    }
    run.screens.push_back(RenderForm(form));
    QWidget* top = windowOf(form);
    if (!top) {
      ADD_FAILURE() << "no window for " << form.Name();
      windows.Shutdown();
      return;
    }
    act(form, top, s);
  };
  run.result = form.ShowModal();
  EXPECT_EQ(next, steps.size()) << "steps left";
  run.transcript = TranscriptText();
  return run;
}

void expectSame(const Played& script, const Played& window) {
  ASSERT_EQ(window.screens.size(), script.screens.size());
  for (std::size_t i = 0; i < script.screens.size(); ++i)
    EXPECT_EQ(window.screens[i], script.screens[i]) << "before action " << i + 1;
  EXPECT_EQ(window.transcript, script.transcript);
  EXPECT_EQ(window.result, script.result);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTranscript();
    Application->OnException = nullptr;
  }
};

// ---- the sample form ----------------------------------------------------------------------

const Step kSampleSession[] = {
    {"type", "DBEdit_Codigo", "7"},
    {"key", "Enter"},  // Enter-as-Tab: the code's exit fills the status line
    {"type", "DBEdit_Nome", "Açúcar"},
    {"click", "B_Grava"},
    {"cell", "DBGrid1", "3", 1},
    {"title", "DBGrid1", "", 2},
    {"dblclick", "DBGrid1"},  // goes to the name
    {"type", "DBEdit_Nome", "Farinha fina"},
    {"click", "DBCheckBox_Ativo"},
    {"key", "Esc"},  // the popup menu's shortcut closes: the change is asked about
    {"answer", "Cancelar"},
    {"key", "Esc"},
    {"answer", "Não"},
};

std::string sampleState(TF_Produtos& f) {
  std::string s;
  auto& q = f.Q_Produto();
  s += "state " + std::to_string(int(q.State())) + " rec " + std::to_string(q.RecNo()) + "\n";
  WalkDataSet(q, [&](int) {
    s += q.FieldByName("CODIGO").AsString() + " " + q.FieldByName("NOME").AsString() + " " +
         q.FieldByName("ATIVO").AsString() + "\n";
  });
  return s + f.L_Status->Caption();
}

TEST_F(Windows, SampleFormGivesTheScriptedModelAndTranscript) {
  auto* a = Create<TF_Produtos>(nullptr);
  const Played script = scripted(*a, kSampleSession);
  const std::string scriptState = sampleState(*a);
  a->Free();
  auto* b = Create<TF_Produtos>(nullptr);
  const Played window = windowed(*b, kSampleSession);
  EXPECT_EQ(sampleState(*b), scriptState);
  b->Free();
  expectSame(script, window);
  // What the session did, written out: the saved row, the status, the dialogs.
  EXPECT_NE(scriptState.find("7 Açúcar S"), std::string::npos) << scriptState;
  EXPECT_NE(scriptState.find("3 Farinha N"), std::string::npos) << "the last change was dropped";
  EXPECT_NE(scriptState.find("Coluna Preço"), std::string::npos) << "the title click";
  ASSERT_GE(script.screens.size(), 3u);
  EXPECT_NE(script.screens[2].find("Código 7 conferido"), std::string::npos)
      << "Enter went on to the name after the code's exit:\n" << script.screens[2];
  EXPECT_NE(script.screens[2].find("> DBEdit_Nome"), std::string::npos) << script.screens[2];
  EXPECT_EQ(script.transcript,
            "MessageDlg | Confirmação | Dados alterados. Deseja gravar o registro? | Cancel\n"
            "MessageDlg | Confirmação | Dados alterados. Deseja gravar o registro? | No\n"
            "ShowModal | Cadastro de Produtos | F_Produtos | Cancel\n");
}

// ---- the grid form ------------------------------------------------------------------------

class GridForm : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    session = suite::CreateDatabase(":memory:");
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
    platform::oracle::Binds none;
    for (const char* sql : {
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (1, 9, 250)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (2, 9, 10.5)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (3, 9, 99.9)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (1, 1)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (2, 0)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (3, 1)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (4, 0)"})
      session->Execute(sql, none);
  }
  void TearDown() override { db.SetHandle(nullptr); }

  std::string state(TF_Grade& f) {
    std::string s = "itens rec " + std::to_string(f.Q_Itens.RecNo()) + " entidades rec " +
                    std::to_string(f.Q_Entidades.RecNo()) + " selected";
    for (int r : f.V_Entidades->SelectedRecords()) s += " " + std::to_string(r);
    s += "\n" + f.L_Ordem->Caption() + "\n";
    platform::oracle::Binds none;
    auto c = session->Query("SELECT ID_ENTIDADE, ATIVA FROM TALVO_VEN.ENTIDADE ORDER BY 1", none);
    while (c->Next()) s += c->Value(0).AsString() + "=" + c->Value(1).AsString() + " ";
    return s;
  }

  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;
};

TEST_F(GridForm, AGridOver100000RowsReadsOnlyTheRowsOnScreen) {
  session->StartTransaction();
  for (int i = 1; i <= 100000; ++i) {
    platform::oracle::Binds b{{"n", Variant(i + 10)}};
    session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, "
                     "SEQUENCIAL_NOTA_ENTRADA) VALUES (:n, 1)", b);
  }
  session->Commit();
  TQuery q;
  q.DatabaseName = db.DatabaseName;
  q.SQL.SetText("SELECT SEQUENCIAL_ITEM_ENTRADA N FROM TALVO_MAT.ITEM_ENTRADA "
                "WHERE SEQUENCIAL_NOTA_ENTRADA = 1 ORDER BY 1");
  q.AddField("N", platform::db::TFieldType::ftFloat);
  q.AddField("DOBRO", platform::db::TFieldType::ftInteger, 0, platform::db::TFieldKind::fkCalculated);
  int reads = 0, scrolls = 0;
  q.OnCalcFields = [&](platform::db::TDataSet& ds) {
    ++reads;  // once for every row read apart from the current one
    ds.FieldByName("DOBRO").SetAsInteger(2 * ds.FieldByName("N").AsInteger());
  };
  q.Open();
  ASSERT_EQ(q.RecordCount(), 100000);
  q.First();
  q.AfterScroll = [&](platform::db::TDataSet&) { ++scrolls; };
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Muitas");
  f->SetBounds(0, 0, 300, 400);
  auto* g = new TDBGrid(f);
  g->SetName("DBGrid1");
  g->SetParent(f);
  g->SetBounds(0, 0, 300, 400);
  g->SetDataSource(&ds);
  reads = 0;

  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  int onOpen = -1, onScroll = -1;
  QString shown;
  windows.OnWaiting = [&] {
    QWidget* top = windowOf(*f);
    QTableView* t = topTable(top->findChild<QWidget*>("DBGrid1"));
    t->viewport()->grab();
    onOpen = reads;
    t->verticalScrollBar()->setValue(50000);  // the person drags the scroll bar half way
    t->viewport()->grab();
    onScroll = reads - onOpen;
    shown = t->model()->data(t->model()->index(t->rowAt(0), 1)).toString();
    top->close();
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_GT(onOpen, 5);
  EXPECT_LT(onOpen, 60) << "only the rows on screen";
  EXPECT_LT(onScroll, 60);
  EXPECT_EQ(shown, "100022") << "row 50001 (item 50011), read in place";
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(q.RecNo(), 1) << "the dataset never moved";
  f->Free();
}

const Step kGridSession[] = {
    {"cell", "DBGrid_Itens", "2", 1},
    {"title", "DBGrid_Itens", "", 1},  // ordered by value: 10,5 99,9 250
    {"cell", "DBGrid_Itens", "3", 0},
    {"dblclick", "DBGrid_Itens"},
    {"answer", "OK"},
    {"cell", "cxGrid1", "2", 0},
    {"cell", "cxGrid1", "4", 0, true},  // Ctrl: a second selected row
    {"cell", "cxGrid1", "2", 1},        // the check cell: posted at once
    {"expand", "cxGrid1", "3"},
    {"title", "cxGrid1", "", 0},  // sorted by entity, descending
    {"cell", "cxGrid1", "1", 0},
    {"click", "B_Fechar"},
};

TEST_F(GridForm, GridsGiveTheScriptedModelAndTranscript) {
  auto* a = Create<TF_Grade>(db);
  const Played script = scripted(*a, kGridSession);
  const std::string scriptState = state(*a);
  a->Free();
  platform::oracle::Binds none;
  session->Execute("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 2", none);
  auto* b = Create<TF_Grade>(db);
  const Played window = windowed(*b, kGridSession);
  EXPECT_EQ(state(*b), scriptState);
  b->Free();
  expectSame(script, window);
  EXPECT_EQ(scriptState,
            "itens rec 3 entidades rec 4 selected 3\n"
            "Entidade aberta: 3\n"
            "1=1 2=1 3=1 4=0 ");
  EXPECT_EQ(script.transcript,
            "ShowMessage | NotasEntrada | Item 1 | OK\n"
            "ShowModal | Itens e entidades | F_Grade | OK\n");
}

// ---- on a real display ----------------------------------------------------------------

/// Each form in a real window, the X display grabbed once it is drawn, then closed.
/// The pictures ($TALVO_SCREENSHOT_DIR/F_*.png) are for a person to look at.
class Screenshot : public GridForm {};

TEST_F(Screenshot, FormsOnTheDisplay) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string_view(platform) != "xcb") GTEST_SKIP() << "needs an X display (xvfb)";
  const char* dir = std::getenv("TALVO_SCREENSHOT_DIR");
  auto shoot = [&](TCustomForm& form, const Step& close) {
    TQtWindowSystem windows;
    windows.RealTimeTimers = false;
    TWindowDriver driver(windows);
    bool done = false;
    windows.OnWaiting = [&] {
      if (done) return windows.Shutdown();
      done = true;
      QWidget* top = windowOf(form);
      ASSERT_NE(top, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
      top->repaint();
      const QImage shot = top->screen()->grabWindow(0).toImage();
      const QString file = QString::fromUtf8(dir ? dir : ".") + "/" + QString::fromStdString(form.Name()) + ".png";
      EXPECT_TRUE(shot.save(file)) << file.toStdString();
      // Something was drawn where the window is: more than a handful of colours.
      const QRect r = QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).intersected(shot.rect());
      std::set<QRgb> colours;
      for (int y = r.top(); y < r.bottom(); y += 3)
        for (int x = r.left(); x < r.right(); x += 3) colours.insert(shot.pixel(x, y));
      EXPECT_GT(colours.size(), 8u) << file.toStdString();
      act(form, top, close);
    };
    form.ShowModal();
    EXPECT_TRUE(done);
  };
  auto* sample = Create<TF_Produtos>(nullptr);
  shoot(*sample, {"key", "Esc"});
  sample->Free();
  auto* grid = Create<TF_Grade>(db);
  grid->Q_Entidades.Locate("ID_ENTIDADE", Variant(3));
  grid->V_Entidades->SetExpanded(2, true);  // the detail level shows under the master
  shoot(*grid, {"click", "B_Fechar"});
  grid->Free();
}

}  // namespace
}  // namespace vcltest
