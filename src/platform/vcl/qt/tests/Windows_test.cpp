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
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/demo/SampleForm.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/cxVGrid.h"
#include "platform/vcl/qt/QtWindows.h"
#include "suite/Suite.h"

#include "platform/vcl/qt/QtWindows_p.h"
#include "platform/vcl/qt/tests/TwoDrivers.h"
#include "platform/vcl/tests/Fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QComboBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QFont>
#include <QFontInfo>
#include <QColor>
#include <QTest>

#include <functional>
#include <vector>

#include <string>

namespace vcltest {
namespace {

using platform::db::TQuery;
using platform::db::TUpdateSQL;
using namespace windowtest;

// ---- the grid form ------------------------------------------------------------------

/// Items in a data grid (a title click orders by its column, a double click
/// names the item) and entities in a table grid (check column ATIVA posting
/// at once, multi-select, a count footer, inactive rows grey, a header click
/// sorting, the items as detail level), over the suite database.
class TF_Grade : public TForm {
 public:
  // Opens both queries before the grids are built; db must already have its DatabaseName, which
  // the queries copy. Some handlers use controls created further down, such as L_Ordem, which
  // works because they run later, at the person's actions.
  explicit TF_Grade(platform::db::TDatabase& db) : TForm(nullptr) {
    SetName("F_Grade");
    SetCaption("Itens e entidades");
    SetBounds(0, 0, 420, 382);
    Q_Itens.DatabaseName = db.DatabaseName;
    Q_Itens.SQL.SetText(itensSql("SEQUENCIAL_ITEM_ENTRADA"));
    Q_Itens.Open();
    Q_Entidades.DatabaseName = db.DatabaseName;
    Q_Entidades.SQL.SetText(
        "SELECT ID_ENTIDADE, ATIVA FROM TALVO_VEN.ENTIDADE ORDER BY ID_ENTIDADE");
    // Writes the check column back. :OLD_ID_ENTIDADE is the key as it was read, so the row is
    // found by that value.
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
    // Sorting is left to the database: the query is closed, given the clicked column as its ORDER
    // BY and opened again. By VALOR_TOTAL the values come as 10.5, 99.9 and 250, which are items
    // 2, 3 and 1.
    DBGrid_Itens->OnTitleClick = [this](TColumn* c) {
      Q_Itens.Close();
      Q_Itens.SQL.SetText(itensSql(c->FieldName));
      Q_Itens.Open();
      L_Ordem->SetCaption("Ordem: " + c->Title.Caption);
    };
    // Names the dataset's current record, so the row has to be current before the double click;
    // the session clicks a cell of it first.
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
    // Created first, so this is Columns(0) and ATIVA is Columns(1); the cell style below relies on
    // that index.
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
    // The texts for a ticked and a cleared box have to match what ATIVA stores, 1 and 0.
    ativa->Properties.ValueChecked = "1";
    ativa->Properties.ValueUnchecked = "0";
    V_Entidades->FooterSummaryItems.push_back({id, "", TcxSummaryKind::skCount, "0"});
    // The column argument is ignored, so a record whose ATIVA is 0 turns grey in whichever of its
    // cells is asked about.
    V_Entidades->OnGetCellStyle = [](TcxGridTableView& v, int record, TcxGridColumn*, bool,
                                     TcxCellStyle& s) {
      if (v.Values(record, v.Columns(1)).AsString() == "0") s.TextColor = clGray;
    };
    // Keeps a single sort column. The first click on an unsorted column gives descending, since
    // soNone is not soDescending; the next gives ascending, then descending again.
    V_Entidades->OnColumnHeaderClick = [](TcxGridTableView& v, TcxGridColumn* c) {
      for (int i = 0; i < v.ColumnCount(); ++i)
        if (v.Columns(i) != c) v.Columns(i)->SortOrder = TcxDataSortOrder::soNone;
      c->SortOrder = c->SortOrder == TcxDataSortOrder::soDescending
                         ? TcxDataSortOrder::soAscending
                         : TcxDataSortOrder::soDescending;
    };
    // The record counts from 0, so expanding the third entity writes "Entidade aberta: 3".
    V_Entidades->OnRecordExpanded = [this](TcxGridTableView&, int record) {
      L_Ordem->SetCaption("Entidade aberta: " + std::to_string(record + 1));
    };
    // The detail level reads the same data source as DBGrid_Itens, and no key ties it to the
    // entity, so it lists the items of the grid above.
    V_Itens = new TcxGridDBTableView(this);
    V_Itens->SetName("V_Itens");
    V_Itens->DataController.DataSource = &DS_Itens;
    TcxGridDBColumn* item = V_Itens->CreateColumn();
    item->SetName("V_ItensITEM");
    item->Caption = "Item";
    item->DataBinding.FieldName = "SEQUENCIAL_ITEM_ENTRADA";
    grid->AddLevel(V_Entidades);
    grid->AddLevel(V_Itens, V_Entidades);

    // A search text taken whole, and a combo picked from its list.
    cxEdit_Busca = new TcxTextEdit(this);
    cxEdit_Busca->SetName("cxEdit_Busca");
    cxEdit_Busca->SetParent(this);
    cxEdit_Busca->SetBounds(8, 352, 150, 21);
    // Title clicks on the data grid, expansions, this edit and the combo all write L_Ordem, so it
    // shows whichever happened last and makes the order of events visible in the drawings.
    cxEdit_Busca->OnChange = [this](TObject*) { L_Ordem->SetCaption("Busca: " + cxEdit_Busca->Text()); };
    CB_Situacao = new TComboBox(this);
    CB_Situacao->SetName("CB_Situacao");
    CB_Situacao->SetParent(this);
    CB_Situacao->SetBounds(166, 352, 120, 21);
    CB_Situacao->Style = TComboBoxStyle::csDropDownList;
    // One item per line, counted from 0: index 1 in a "select" step is "Inativas".
    CB_Situacao->Items().SetText("Ativas\nInativas\nTodas");
    CB_Situacao->OnChange = [this](TObject*) { L_Ordem->SetCaption("Situação: " + CB_Situacao->Text()); };

    L_Ordem = new TLabel(this);
    L_Ordem->SetName("L_Ordem");
    L_Ordem->SetParent(this);
    L_Ordem->SetBounds(8, 334, 250, 13);
    auto* fechar = new TButton(this);
    fechar->SetName("B_Fechar");
    fechar->SetCaption("&Fechar");
    fechar->SetParent(this);
    fechar->SetBounds(332, 350, 80, 25);
    // Takes the place of an OnClick handler: a click on this button ends ShowModal with mrOk.
    fechar->ModalResult = mrOk;
  }

  // The order goes into the statement as it stands, so it has to be the name of a column of
  // ITEM_ENTRADA, as the field names of the data grid's columns are.
  static std::string itensSql(const std::string& order) {
    return "SELECT SEQUENCIAL_ITEM_ENTRADA, VALOR_TOTAL FROM TALVO_MAT.ITEM_ENTRADA ORDER BY " +
           order;
  }

  // Declared before the data source built from its address, and so destroyed after it; the
  // entities' query and source keep the same order.
  TQuery Q_Itens;
  TDataSource DS_Itens{&Q_Itens};
  TQuery Q_Entidades;
  TUpdateSQL UPD_Entidades;
  TDataSource DS_Entidades{&Q_Entidades};
  // The controls are created with the form as their owner, so this pointer and those below serve
  // for access and are not deleted here.
  TDBGrid* DBGrid_Itens = nullptr;
  TcxGridDBTableView* V_Entidades = nullptr;
  TcxGridDBTableView* V_Itens = nullptr;
  TLabel* L_Ordem = nullptr;
  TcxTextEdit* cxEdit_Busca = nullptr;
  TComboBox* CB_Situacao = nullptr;
};

class Windows : public VclTest {};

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
    {"popup", "DBGrid1"},  // the form's menu: a new row, the change posted first
    {"menu", "Novo1"},
    {"key", "Esc"},  // the menu's shortcut closes: the new row is asked about
    {"answer", "Cancelar"},
    {"key", "Esc"},
    {"answer", "Não"},
};

// Puts the model into one string that can be compared between two forms: dataset state, position
// and count, then a line per row, then the status label's caption.
std::string sampleState(TF_Produtos& f) {
  std::string s;
  auto& q = f.Q_Produto();
  s += "state " + std::to_string(int(q.State())) + " rec " + std::to_string(q.RecNo()) + " rows " +
       std::to_string(q.RecordCount()) + "\n";
  WalkDataSet(q, [&](int) {
    s += q.FieldByName("CODIGO").AsString() + " " + q.FieldByName("NOME").AsString() + " " +
         q.FieldByName("ATIVO").AsString() + "\n";
  });
  return s + f.L_Status->Caption();
}

// Each player gets a form of its own, so the window run does not start from what the scripted run
// left behind. The state has to be read before Free.
TEST_F(Windows, SampleFormGivesTheScriptedModelAndTranscript) {
  auto* a = Create<TF_Produtos>(nullptr);
  const Played script = PlayScripted(*a, kSampleSession);
  const std::string scriptState = sampleState(*a);
  a->Free();
  auto* b = Create<TF_Produtos>(nullptr);
  const Played window = PlayWindowed(*b, kSampleSession);
  EXPECT_EQ(sampleState(*b), scriptState);
  b->Free();
  ExpectSame(script, window);
  // What the session did, written out: the saved row, the status, the dialogs.
  EXPECT_NE(scriptState.find("7 Açúcar S"), std::string::npos) << scriptState;
  // Row 3 was renamed and its check box clicked without a save; the menu's new row posted both
  // changes.
  EXPECT_NE(scriptState.find("3 Farinha fina S"), std::string::npos) << "posted by the new row";
  // The first Esc is answered "Cancelar" and leaves the new row in place; the second is answered
  // "Não" and drops it.
  EXPECT_NE(scriptState.find(" rows 3\n"), std::string::npos) << "the new row was dropped";
  EXPECT_NE(scriptState.find("Coluna Preço"), std::string::npos) << "the title click";
  // Guards the index used next. screens[2] is the drawing before the third step, when the code has
  // been typed and Enter pressed.
  ASSERT_GE(script.screens.size(), 3u);
  EXPECT_NE(script.screens[2].find("Código 7 conferido"), std::string::npos)
      << "Enter went on to the name after the code's exit:\n" << script.screens[2];
  EXPECT_NE(script.screens[2].find("> DBEdit_Nome"), std::string::npos) << script.screens[2];
  EXPECT_EQ(script.transcript,
            "MessageDlg | Confirmação | Dados alterados. Deseja gravar o registro? | Cancel\n"
            "MessageDlg | Confirmação | Dados alterados. Deseja gravar o registro? | No\n"
            "ShowModal | Cadastro de Produtos | F_Produtos | Cancel\n");
}

// The record form of the form-layer fixture: an unknown code is refused at
// its exit (a warning, the focus back, a silent abort), a known one fills the
// description; saving closes.
const Step kRefusedCode[] = {
    {"type", "DBEdit_Codigo", "99"},
    {"key", "Tab"},
    {"answer", "OK"},
    {"key", "BkSp"},  // the focus stayed, the caret behind the text
    {"key", "BkSp"},
    {"type", "DBEdit_Codigo", "20"},
    {"key", "Tab"},
    {"click", "B_Grava"},
};

// Code 99 is refused at Tab, two backspaces clear it and 20 is typed instead. Had the focus moved
// on despite the refusal, the backspaces would have gone to another control, and the drawings
// would differ from those expected.
TEST_F(Windows, RefusedTextKeepsTheFocusInBothDrivers) {
  auto* a = Create<TF_Cadastro>(nullptr);
  const Played script = PlayScripted(*a, kRefusedCode);
  const std::string saved = a->Q.FieldByName("CODIGO").AsString() + " " +
                            a->Q.FieldByName("DESCRICAO").AsString();
  a->Free();
  auto* b = Create<TF_Cadastro>(nullptr);
  const Played window = PlayWindowed(*b, kRefusedCode);
  EXPECT_EQ(b->Q.FieldByName("CODIGO").AsString() + " " + b->Q.FieldByName("DESCRICAO").AsString(),
            saved);
  b->Free();
  ExpectSame(script, window);
  EXPECT_EQ(saved, "20 Leguminosa");
  // Eight steps less the one answer, which leaves no drawing.
  ASSERT_EQ(script.screens.size(), 7u);
  // Drawing 2 comes just after the warning was answered and before the first backspace, so the
  // focus mark and the refused text still stand on the code.
  EXPECT_NE(script.screens[2].find("> DBEdit_Codigo [99]"), std::string::npos) << script.screens[2];
  EXPECT_EQ(script.transcript,
            "MessageDlg | Aviso | Código não cadastrado! | OK\n"
            "ShowModal | Cadastro | F_Cadastro | Cancel\n");  // saving closes the form
}

/// A form whose button replaces the label "Campo" by an edit of the same name.
class TF_Troca : public TForm {
 public:
  TF_Troca() : TForm(nullptr) {
    SetName("F_Troca");
    SetCaption("Troca");
    SetBounds(0, 0, 200, 100);
    auto* l = new TLabel(this);
    l->SetName("Campo");
    l->SetCaption("rótulo");
    l->SetParent(this);
    l->SetBounds(8, 8, 100, 21);
    auto* b = new TButton(this);
    b->SetName("B_Troca");
    b->SetParent(this);
    b->SetBounds(8, 40, 75, 25);
    // Runs while the window is open. The label goes first so that its name is free for the edit,
    // which takes the same bounds: the name stays and the kind of control changes.
    b->OnClick = [this](TObject*) {
      FindComponent("Campo")->Free();
      auto* e = new TEdit(this);
      e->SetName("Campo");
      e->SetParent(this);
      e->SetBounds(8, 8, 100, 21);
    };
    auto* fim = new TButton(this);
    fim->SetName("B_Fim");
    fim->SetParent(this);
    fim->SetBounds(100, 40, 75, 25);
    fim->ModalResult = mrOk;
  }
};

// The second step looks up the widget named "Campo" and types into it. A label's widget kept
// because the name is unchanged would take no text, and the test would fail.
TEST_F(Windows, AControlReplacedBetweenTurnsGetsItsNewWidget) {
  const Step steps[] = {{"click", "B_Troca"}, {"type", "Campo", "novo"}, {"click", "B_Fim"}};
  auto* a = Create<TF_Troca>();
  const Played script = PlayScripted(*a, steps);
  a->Free();
  auto* b = Create<TF_Troca>();
  const Played window = PlayWindowed(*b, steps);
  // The cast to a reference throws if "Campo" is still the label, so this checks the kind of
  // control as well as its text.
  EXPECT_EQ(dynamic_cast<TEdit&>(*b->FindComponent("Campo")).Text(), "novo");
  b->Free();
  ExpectSame(script, window);
  EXPECT_EQ(window.result, mrOk);
}

// Qt's own texts come in Portuguese (Debian's translations), and a form's stock face is the bundled
// Tahoma at the form's size in 96-dpi pixels, so that the forms' widths hold.
TEST_F(Windows, QtsOwnTextsInPortugueseAndTheFormsFace) {
  // Has to come before the button box: Qt allows no widget without a QApplication, and the window
  // system makes one when there is none.
  TQtWindowSystem windows;
  QDialogButtonBox caixa(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(caixa.button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
  EXPECT_EQ(caixa.button(QDialogButtonBox::Save)->text().toStdString(), "Salvar");
  // Two stock names and an empty name lead to the same face, while "DejaVu Sans" below is kept as
  // named.
  for (const char* face : {"MS Sans Serif", "Tahoma", ""}) {
    TFont f;
    f.Name = face;
    const QFont q = platform::vcl::qtw::toFont(f);
    EXPECT_EQ(q.family().toStdString(), "Tahoma") << face;
    EXPECT_EQ(QFontInfo(q).family().toStdString(), "Tahoma") << face;  // the face drawn, not a stand-in
    // 8 * 96 / 72 is 10.67, rounded to 11; the 12 points below give exactly 16.
    EXPECT_EQ(q.pixelSize(), 11) << face;  // 8 points at 96 dpi
  }
  TFont arial;
  arial.Name = "DejaVu Sans";
  arial.Size = 12;
  EXPECT_EQ(platform::vcl::qtw::toFont(arial).family().toStdString(), "DejaVu Sans");
  EXPECT_EQ(platform::vcl::qtw::toFont(arial).pixelSize(), 16);
}

// A label's accelerator is underlined, never shown as '&'; a doubled one is one '&'; the rest is text, a
// carriage return a line break.
TEST_F(Windows, ALabelUnderlinesItsAccelerator) {
  struct Caso {
    const char* caption;
    const char* texto;
    bool rico;
  };
  // Escaping belongs to rich text: "P&&D" alone becomes a plain "P&D", but next to an underlined
  // letter its ampersand and the angle brackets are escaped. An '&' at the very end marks no
  // letter and is dropped, and a carriage return with a line feed makes one break, not two.
  const Caso casos[] = {
      {"&Tipo:", "<u>T</u>ipo:", true},
      {"Data &Emissão", "Data <u>E</u>missão", true},
      {"&Ótica", "<u>Ó</u>tica", true},
      {"P&&D <b>&Lucro</b>", "P&amp;D &lt;b&gt;<u>L</u>ucro&lt;/b&gt;", true},
      {"P&&D", "P&D", false},
      {"Série", "Série", false},
      {"fim&", "fim", false},
      {"acabou!\rAtual -> 4951\r\nLimite", "acabou!\nAtual -> 4951\nLimite", false},
      {"&Nota\rSérie", "<u>N</u>ota<br>Série", true},
  };
  for (const Caso& c : casos) {
    // Starts as the opposite of what is expected, so a call that leaves the flag untouched fails.
    bool rico = !c.rico;
    EXPECT_EQ(platform::vcl::qtw::labelText(c.caption, rico).toStdString(), c.texto) << c.caption;
    EXPECT_EQ(rico, c.rico) << c.caption;
  }
}

// Opens three dialogs through three different calls, with one handler for all: it notes what the
// person would see, then answers with the next entry of answers. The modal results, the notes and
// the transcript are then checked separately.
TEST_F(Windows, DialogsAreNativeWithPortugueseButtonsAndRecorded) {
  TQtWindowSystem windows;
  TWindowDriver driver(windows);
  std::vector<std::string> seen;  // title, icon, buttons, default, of each dialog
  std::vector<std::function<void(QWidget*)>> answers = {
      [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); },  // Cancelar
      [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); },  // the default: Não
      [](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>();
        // The proposed "1" is selected first so that typing replaces it; otherwise the answer
        // would not be just "42".
        edit->selectAll();
        QTest::keyClicks(edit, "42");
        QTest::keyClick(edit, Qt::Key_Return);
      },
  };
  std::size_t next = 0;
  windows.OnWaiting = [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    std::string line = d->windowTitle().toStdString();
    // A message box also gives its icon and default button; a dialog of another class is described
    // by its push buttons.
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      line += " icon " + std::to_string(int(box->icon())) + ":";
      for (QAbstractButton* b : box->buttons()) line += " " + b->text().toStdString();
      if (box->defaultButton()) line += " default " + box->defaultButton()->text().toStdString();
    } else {
      for (QPushButton* b : d->findChildren<QPushButton*>()) line += " " + b->text().toStdString();
    }
    seen.push_back(line);
    // Keeps an unexpected fourth dialog from reading past the end of answers.
    ASSERT_LT(next, answers.size());
    answers[next++](d);
  };
  EXPECT_EQ(MessageDlg("Deseja gravar?", TMsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
  // MB_DEFBUTTON2 makes the second button the default, so Enter answers "Não" and the call returns
  // IDNO.
  EXPECT_EQ(Application->MessageBox("Excluir o título?", ".:: Advertência ::.",
                                    MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING),
            IDNO);
  EXPECT_EQ(InputBox("Valor igual a", "Informe o valor", "1"), "42");
  ASSERT_EQ(seen.size(), 3u);
  // The number is the QMessageBox::Icon value: 4 is Question, from mtConfirmation, and 2 in the
  // next line is Warning, from MB_ICONWARNING. The '&' marks are kept here because the texts are
  // noted as the buttons hold them.
  EXPECT_EQ(seen[0], "Confirmação icon 4: &Sim &Não Cancelar default &Sim");
  EXPECT_EQ(seen[1], ".:: Advertência ::. icon 2: &Sim &Não default &Não");
  EXPECT_NE(seen[2].find("Valor igual a"), std::string::npos);
  EXPECT_NE(seen[2].find("Cancelar"), std::string::npos) << seen[2];
  EXPECT_EQ(TranscriptText(),
            "MessageDlg | Confirmação | Deseja gravar? | Cancel\n"
            "MessageBox | .:: Advertência ::. | Excluir o título? | No\n"
            "InputBox | Valor igual a | Informe o valor | 42\n");
}

// Reaches the print dialog in two ways: through TPrintDialog, which takes the chosen number into
// its Copies, and through a bare DialogRequest, whose answer comes back as text.
TEST_F(Windows, ThePrintDialogOffersThePrintersAndTheCopies) {
  TQtWindowSystem windows;
  TWindowDriver driver(windows);
  std::string offered;
  windows.OnWaiting = [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    auto* printer = d->findChild<QComboBox*>();
    auto* copies = d->findChild<QSpinBox*>();
    // Both widgets are looked up by type alone, so the first combo box in the dialog has to be the
    // printer list and the first spin box the copies.
    ASSERT_TRUE(printer && copies);
    offered = d->windowTitle().toStdString() + ": " + printer->currentText().toStdString();
    for (int i = 0; i < printer->count(); ++i) offered += " " + printer->itemText(i).toStdString();
    copies->setValue(3);
    QTest::keyClick(copies, Qt::Key_Return);
  };
  TPrintDialog dialog;
  dialog.Title = "Configuração da Impressora";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Copies, 3);
  // This dialog was given no printers, so the current text and the list are empty and nothing
  // follows the colon and space.
  EXPECT_EQ(offered, "Configuração da Impressora: ");

  // A request naming printers: the one offered is current, the answer names the one chosen.
  DialogRequest r;
  r.kind = DialogKind::PrintDialog;
  r.caption = "Imprimir";
  r.buttons = mbOKCancel;
  r.value = "laser";
  r.items = {"matricial", "laser"};
  // Takes the place of the handler above, so the next request is answered by this one; r is
  // answered twice, first with Enter and then with Esc.
  windows.OnWaiting = [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    auto* printer = d->findChild<QComboBox*>();
    offered = printer->currentText().toStdString();
    printer->setCurrentIndex(0);
    QTest::keyClick(printer, Qt::Key_Return);
  };
  const DialogAnswer a = ModalDriver().Answer(r);
  EXPECT_EQ(a.result, mrOk);
  EXPECT_EQ(offered, "laser");
  // Printer and copies, parted by a line break: index 0 is "matricial", and the copies were left
  // at 1.
  EXPECT_EQ(a.value, "matricial\n1");
  windows.OnWaiting = [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); };
  EXPECT_EQ(ModalDriver().Answer(r).result, mrCancel);
}

// ---- the grid form ------------------------------------------------------------------------

class GridForm : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    session = suite::CreateDatabase(":memory:");
    // The forms' queries copy this name to find the database, so it is set before a form is
    // created.
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
    platform::oracle::Binds none;
    // Invoice 9 gets the three items that the forms show, while invoice 1 stays empty for Itens()
    // to fill. The invoices go in before the items that refer to them.
    for (const char* sql : {
             // the invoices the items belong to
             "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA) VALUES (1)",
             "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA) VALUES (9)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (1, 9, 250)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (2, 9, 10.5)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL) VALUES (3, 9, 99.9)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (1, 1)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (2, 0)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (3, 1)",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (4, 0)"})
      session->Execute(sql, none);
  }
  void TearDown() override {
    // The database was given a plain pointer to a session that the fixture owns, so it lets go of
    // it before the session is destroyed.
    db.SetHandle(nullptr);
    Windows::TearDown();
  }

  // Joins what the form holds with what the database holds. The entities are queried through the
  // session and not read from the form's dataset, so a tick that was never posted would show as a
  // difference.
  std::string state(TF_Grade& f) {
    std::string s = "itens rec " + std::to_string(f.Q_Itens.RecNo()) + " entidades rec " +
                    std::to_string(f.Q_Entidades.RecNo()) + " selected";
    // These indexes count from 0 while RecNo counts from 1: entity 4, current and selected, reads
    // "rec 4 selected 3".
    for (int r : f.V_Entidades->SelectedRecords()) s += " " + std::to_string(r);
    s += "\n" + f.L_Ordem->Caption() + "\n";
    // The combo is checked on its own because L_Ordem no longer tells of it: the text typed after
    // the choice has overwritten the label.
    EXPECT_EQ(f.CB_Situacao->Text(), "Inativas");
    platform::oracle::Binds none;
    auto c = session->Query("SELECT ID_ENTIDADE, ATIVA FROM TALVO_VEN.ENTIDADE ORDER BY 1", none);
    while (c->Next()) s += c->Value(0).AsString() + "=" + c->Value(1).AsString() + " ";
    return s;
  }

  /// n items of invoice 1 (keys from 11), in one transaction; kItens reads them in key order.
  void Itens(int n) {
    session->StartTransaction();
    for (int i = 1; i <= n; ++i) {
      // Keys start at 11, clear of items 1 to 3 from SetUp, so row k in key order has key k + 10.
      platform::oracle::Binds b{{"n", Variant(i + 10)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, "
                       "SEQUENCIAL_NOTA_ENTRADA) VALUES (:n, 1)", b);
    }
    session->Commit();
  }
  static constexpr const char* kItens =
      "SELECT SEQUENCIAL_ITEM_ENTRADA N FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 ORDER BY 1";

  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;
};

// Counts row reads through a calculated field, since OnCalcFields runs when a row is read. A grid
// that copied the whole result would push the count to 100000; the limits below allow fewer than
// 60 at the opening and fewer than 60 after the jump.
TEST_F(GridForm, AGridOver100000RowsReadsOnlyTheRowsOnScreen) {
  Itens(100000);
  TQuery q;
  q.DatabaseName = db.DatabaseName;
  q.SQL.SetText(kItens);
  q.AddField("N", platform::db::TFieldType::ftFloat);
  q.AddField("DOBRO", platform::db::TFieldType::ftInteger, 0, platform::db::TFieldKind::fkCalculated);
  int reads = 0, scrolls = 0;
  q.OnCalcFields = [&](platform::db::TDataSet& ds) {
    ++reads;  // once for every row read apart from the current one
    ds.FieldByName("DOBRO").SetAsInteger(2 * ds.FieldByName("N").AsInteger());
  };
  q.Open();
  // Asking for the count settles the full length before the grid opens, so the scroll bar can
  // reach row 50000 at once. The next test leaves this call out on purpose, to see rows being
  // fetched.
  ASSERT_EQ(q.RecordCount(), 100000);
  q.First();
  // Attached after First(), so that move is not counted and a scroll seen later would come from
  // the grid.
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
  // Drops the reads made while opening the query and setting up the grid.
  reads = 0;

  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  int onOpen = -1, onScroll = -1;
  QString shown;
  windows.OnWaiting = [&] {
    QWidget* top = FormWindow(*f);
    QTableView* t = GridTable(top->findChild<QWidget*>("DBGrid1"));
    // Rows are read as they are painted, so grabbing the viewport forces the painting before the
    // count is taken.
    t->viewport()->grab();
    onOpen = reads;
    t->verticalScrollBar()->setValue(50000);  // the person drags the scroll bar half way
    t->viewport()->grab();
    onScroll = reads - onOpen;
    // rowAt(0) is the row at the top edge. The scroll bar counts in rows, so that is index 50000
    // with key 50011, and column 1 holds its double, 100022.
    shown = t->model()->data(t->model()->index(t->rowAt(0), 1)).toString();
    // Closing the window ends the form with mrCancel, as the check after ShowModal expects.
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

// Opened without counting, the grid shows the rows fetched and fetches more
// as its last row comes into sight, to the very last one.
TEST_F(GridForm, AGridFetchesMoreRowsAsItsLastRowComesIntoSight) {
  Itens(1000);
  TQuery q;
  q.DatabaseName = db.DatabaseName;
  q.SQL.SetText(kItens);
  q.Open();
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Muitas");
  f->SetBounds(0, 0, 300, 400);
  auto* g = new TDBGrid(f);
  g->SetName("DBGrid1");
  g->SetParent(f);
  g->SetBounds(0, 0, 300, 400);
  g->SetDataSource(&ds);

  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  // scrolls is also a brake: the loop below gives up after 100 trips if the model never runs out
  // of rows to fetch.
  int onOpen = -1, fetchedOnOpen = -1, scrolls = 0, total = -1;
  QString last;
  windows.OnWaiting = [&] {
    QTableView* t = GridTable(FormWindow(*f)->findChild<QWidget*>("DBGrid1"));
    t->viewport()->grab();
    // Taken before any scrolling: the model should have one batch of kFetchRows rows, not the 1000
    // that exist.
    onOpen = t->model()->rowCount();
    fetchedOnOpen = q.RowsFetched();
    // the person drags the scroll bar to the bottom, again and again
    for (; scrolls < 100 && t->model()->canFetchMore({}); ++scrolls) t->scrollToBottom();
    total = t->model()->rowCount();
    t->viewport()->grab();
    last = t->model()->data(t->model()->index(total - 1, 0)).toString();
    FormWindow(*f)->close();
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(onOpen, TQuery::kFetchRows) << "the rows fetched at the opening";
  EXPECT_EQ(fetchedOnOpen, TQuery::kFetchRows);
  // More than one trip to the bottom shows that the rest did not arrive in a single fetch.
  EXPECT_GT(scrolls, 1);
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(last, "1010");
  EXPECT_EQ(q.RecNo(), 1) << "the dataset never moved";
  // Described again, the grid counts every row: the dataset has them all now.
  const FormView v = DescribeForm(*f);
  EXPECT_EQ(v.grids.at(0).rowCount, 1000);
  EXPECT_FALSE(v.grids.at(0).more);
  f->Free();
}

// Row numbers follow the order on screen at that step: row 3 after the click on "Valor total" is
// item 1 (250), and row 1 after the descending sort is entity 4.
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
    {"type", "cxEdit_Busca", "Feijão"},  // handed over whole, as typed
    {"select", "CB_Situacao", "1"},
    {"type", "cxEdit_Busca", "Arroz"},   // entering selects the text: replaced
    {"click", "B_Fechar"},
};

TEST_F(GridForm, GridsGiveTheScriptedModelAndTranscript) {
  auto* a = Create<TF_Grade>(db);
  const Played script = PlayScripted(*a, kGridSession);
  const std::string scriptState = state(*a);
  a->Free();
  platform::oracle::Binds none;
  // Both runs share one database. The first run ticked entity 2, so its old value is put back;
  // otherwise the same click would untick it in the second run and the states would differ.
  session->Execute("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 2", none);
  auto* b = Create<TF_Grade>(db);
  const Played window = PlayWindowed(*b, kGridSession);
  EXPECT_EQ(state(*b), scriptState);
  b->Free();
  ExpectSame(script, window);
  // Item 1 is third by value, hence rec 3. The last plain click left entity 4 as the one selected
  // record, index 3. "2=1" is the tick on entity 2, posted without a save step.
  EXPECT_EQ(scriptState,
            "itens rec 3 entidades rec 4 selected 3\n"
            "Busca: Arroz\n"
            "1=1 2=1 3=1 4=0 ");
  EXPECT_EQ(script.transcript,
            "ShowMessage | NotasEntrada | Item 1 | OK\n"
            "ShowModal | Itens e entidades | F_Grade | OK\n");
}

// ---- columns that act: an exit, an editor button, a link; a vertical grid ------------------------------

/// Items in a data grid whose "Valor total" cannot be left above 200, and in a vertical grid;
/// entities whose code cells carry a button on active ones and whose state is a link.
class TF_Colunas : public TForm {
 public:
  explicit TF_Colunas(platform::db::TDatabase& db) : TForm(nullptr) {
    SetName("F_Colunas");
    SetCaption("Colunas");
    SetBounds(0, 0, 420, 382);
    Q_Itens.DatabaseName = Q_Entidades.DatabaseName = db.DatabaseName;
    Q_Itens.SQL.SetText("SELECT SEQUENCIAL_ITEM_ENTRADA, VALOR_TOTAL FROM TALVO_MAT.ITEM_ENTRADA ORDER BY 1");
    Q_Itens.Open();
    Q_Entidades.SQL.SetText("SELECT ID_ENTIDADE, ATIVA FROM TALVO_VEN.ENTIDADE ORDER BY 1");
    Q_Entidades.Open();
    DBGrid_Itens = new TDBGrid(this);
    DBGrid_Itens->SetName("DBGrid_Itens");
    DBGrid_Itens->SetParent(this);
    DBGrid_Itens->SetBounds(8, 8, 250, 110);
    DBGrid_Itens->SetDataSource(&DS_Itens);
    DBGrid_Itens->AddColumn("SEQUENCIAL_ITEM_ENTRADA", "Item", 80);
    DBGrid_Itens->AddColumn("VALOR_TOTAL", "Valor total", 120);
    // SelectedIndex still names the column being left. Abort() stops the move without a message,
    // so the selection stays: item 1 (250) cannot be left from "Valor total", while item 2 (10.5)
    // can.
    DBGrid_Itens->OnColExit = [this](TObject*) {
      if (DBGrid_Itens->SelectedIndex() == 1 && Q_Itens.FieldByName("VALOR_TOTAL").AsFloat() > 200) {
        L_Aviso->SetCaption("Valor acima de 200");
        platform::Abort();
      }
    };
    VG_Item = new TcxDBVerticalGrid(this);
    VG_Item->SetName("VG_Item");
    VG_Item->SetParent(this);
    VG_Item->SetBounds(266, 8, 146, 110);
    // Shares the data grid's source, so it shows the record that is current there.
    VG_Item->DataController.DataSource = &DS_Itens;
    VG_Item->AddRow("Item", "SEQUENCIAL_ITEM_ENTRADA");
    // The false hides this row, so the window shows two rows, "Item" and "Valor".
    VG_Item->AddRow("Oculto", "SEQUENCIAL_ITEM_ENTRADA", false);
    VG_Item->AddRow("Valor", "VALOR_TOTAL");

    auto* grid = new TcxGrid(this);
    grid->SetName("cxGrid1");
    grid->SetParent(this);
    grid->SetBounds(8, 126, 404, 200);
    V_Entidades = new TcxGridDBTableView(this);
    V_Entidades->SetName("V_Entidades");
    V_Entidades->DataController.DataSource = &DS_Entidades;
    V_Entidades->OptionsData.Editing = false;
    // Buttons appear on the focused record alone, so a row needs the focus before its button can
    // be clicked; the session clicks the link of entity 3 first for that reason.
    V_Entidades->OptionsView.ShowEditButtons = TcxGridShowEditButtons::gsebForFocusedRecord;
    TcxGridDBColumn* id = V_Entidades->CreateColumn("V_EntidadesID", "Entidade", "ID_ENTIDADE");
    id->Width = 150;
    TcxGridDBColumn* ativa = V_Entidades->CreateColumn("V_EntidadesATIVA", "Ativa", "ATIVA");
    ativa->Width = 150;
    Botao.ButtonHint = "Detalhes da entidade";
    // Reads the query's current record instead of being told the row. The two agree because the
    // button clicked is on the focused row.
    Botao.OnButtonClick = [this](TObject*, int) {
      L_Aviso->SetCaption("Entidade " + Q_Entidades.FieldByName("ID_ENTIDADE").AsString());
    };
    // p is redirected for active entities; for the others it keeps what the caller put there, so
    // they get no button. Botao is a member of the form, so the address stays valid as long as the
    // form lives.
    id->OnGetProperties = [this](TcxGridColumn* c, int registro, TcxEditProperties*& p) {
      if (V_Entidades->Values(registro, V_Entidades->Columns(1)).AsString() == "1") p = &Botao;
      (void)c;
    };
    // The handler makes the cells of this column a link: the window underlines them, and a click
    // runs this with the clicked row current, so it reports that row's ATIVA.
    ativa->Properties.OnStartClick = [this](TObject*) {
      L_Aviso->SetCaption("Situação " + Q_Entidades.FieldByName("ATIVA").AsString());
    };
    grid->AddLevel(V_Entidades);
    L_Aviso = new TLabel(this);
    L_Aviso->SetName("L_Aviso");
    L_Aviso->SetParent(this);
    L_Aviso->SetBounds(8, 334, 250, 13);
    auto* fechar = new TButton(this);
    fechar->SetName("B_Fechar");
    fechar->SetCaption("&Fechar");
    fechar->SetParent(this);
    fechar->SetBounds(332, 350, 80, 25);
    fechar->ModalResult = mrOk;
  }

  TQuery Q_Itens, Q_Entidades;
  TDataSource DS_Itens{&Q_Itens}, DS_Entidades{&Q_Entidades};
  TcxEditProperties Botao;
  TDBGrid* DBGrid_Itens = nullptr;
  TcxDBVerticalGrid* VG_Item = nullptr;
  TcxGridDBTableView* V_Entidades = nullptr;
  TLabel* L_Aviso = nullptr;
};

// This table has no answers, so screens.at(i) is the drawing just before step i, counted from 0.
const Step kColunasSession[] = {
    {"cell", "DBGrid_Itens", "1", 1},  // "Valor total" of item 1 (250)
    {"cell", "DBGrid_Itens", "1", 0},  // refused: the column's exit aborts
    {"cell", "DBGrid_Itens", "2", 0},  // another row: 10,5 leaves
    {"cell", "cxGrid1", "3", 1},       // the link of entity 3 (its row focused)
    {"button", "cxGrid1", "3", 0},     // entity 3 is active: the focused row shows its button
    {"cell", "cxGrid1", "2", 1},       // the link of entity 2
    {"click", "B_Fechar"},
};

// The session moves and reads but writes nothing to the database, so the second form can follow
// the first without putting values back, unlike the test before it.
TEST_F(GridForm, ColumnExitButtonsLinksAndVerticalGridsGiveTheScriptedModel) {
  auto estado = [](TF_Colunas& f) {
    return "itens rec " + std::to_string(f.Q_Itens.RecNo()) + " coluna " +
           std::to_string(f.DBGrid_Itens->SelectedIndex()) + " entidades rec " +
           std::to_string(f.Q_Entidades.RecNo()) + " " + f.L_Aviso->Caption();
  };
  auto* a = Create<TF_Colunas>(db);
  const Played script = PlayScripted(*a, kColunasSession);
  // The last link clicked was that of entity 2, whose ATIVA is 0; the items stand on row 2, column
  // 0, where the third step was let through.
  EXPECT_EQ(estado(*a), "itens rec 2 coluna 0 entidades rec 2 Situação 0");
  a->Free();
  auto* b = Create<TF_Colunas>(db);
  const Played window = PlayWindowed(*b, kColunasSession);
  EXPECT_EQ(estado(*b), "itens rec 2 coluna 0 entidades rec 2 Situação 0");
  b->Free();
  ExpectSame(script, window);
  // Drawn before the third step: the second one was refused, and the warning set by OnColExit is
  // on the label.
  EXPECT_NE(script.screens.at(2).find("Valor acima de 200"), std::string::npos) << script.screens.at(2);
  EXPECT_NE(script.screens.at(4).find("Situação 1"), std::string::npos) << script.screens.at(4);
  // Entity 3 is both focused and active, the two conditions for its button to be drawn.
  EXPECT_NE(script.screens.at(4).find("| 3 [...]  |"), std::string::npos) << script.screens.at(4);
  EXPECT_NE(script.screens.at(5).find("Entidade 3"), std::string::npos) << "after the button";
  EXPECT_NE(script.screens.at(0).find("Valor: 250"), std::string::npos) << script.screens.at(0);
}

// What the window shows: the selected cell of the current row the other way round, the vertical grid's
// rows as caption and value, the button cell with its hint, the link underlined.
TEST_F(GridForm, TheWindowShowsTheSelectedCellVerticalRowsButtonsAndLinks) {
  auto* f = Create<TF_Colunas>(db);
  // Selects "Valor total", so cell (0, 1) is the selected one and (0, 0) stands for the rest of
  // the current row.
  f->DBGrid_Itens->SetSelectedIndex(1);
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  std::vector<std::string> visto;
  windows.OnWaiting = [&] {
    QWidget* top = FormWindow(*f);
    // Asks the table's model for a role instead of looking at pixels, so the checks do not depend
    // on how the style draws a cell.
    auto texto = [](QTableView* t, int r, int c, int role = Qt::DisplayRole) {
      return t->model()->data(t->model()->index(r, c), role).toString().toStdString();
    };
    QTableView* itens = GridTable(top->findChild<QWidget*>("DBGrid_Itens"));
    const QPalette& pal = QApplication::palette();
    // The current row has the Highlight colour behind it and the selected cell the ordinary Base
    // colour, which makes the cell stand out within its row.
    visto.push_back(itens->model()->data(itens->model()->index(0, 1), Qt::BackgroundRole).value<QColor>() ==
                            pal.color(QPalette::Base)
                        ? "selecionada ao contrário"
                        : "selecionada igual");
    visto.push_back(itens->model()->data(itens->model()->index(0, 0), Qt::BackgroundRole).value<QColor>() ==
                            pal.color(QPalette::Highlight)
                        ? "linha marcada"
                        : "linha sem marca");
    QTableView* vg = GridTable(top->findChild<QWidget*>("VG_Item"));
    visto.push_back(std::to_string(vg->model()->rowCount()) + " " + texto(vg, 0, 0) + "=" + texto(vg, 0, 1) +
                    " " + texto(vg, 1, 0) + "=" + texto(vg, 1, 1));
    QTableView* ent = GridTable(top->findChild<QWidget*>("cxGrid1"));
    // Row 0 is entity 1, focused and active, so its code carries the button mark and the hint. Row
    // 1 is entity 2, neither focused nor active, and shows the bare code.
    visto.push_back(texto(ent, 0, 0) + " | " + texto(ent, 0, 0, Qt::ToolTipRole) + " | " + texto(ent, 1, 0));
    visto.push_back(ent->model()->data(ent->model()->index(0, 1), Qt::FontRole).value<QFont>().underline()
                        ? "link"
                        : "texto");
    top->close();
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(visto, (std::vector<std::string>{"selecionada ao contrário", "linha marcada", "2 Item=1 Valor=250",
                                             "1 [...] | Detalhes da entidade | 2", "link"}));
  f->Free();
}

// A banded grid: the band strip above the titles spans each band's columns
// in the model's order (a hidden column gone, a column of no band last), the
// footer strip below holds the summaries under their columns.
TEST_F(Windows, ABandedGridShowsItsBandsAboveTheTitlesAndItsFooterBelow) {
  platform::db::TRxMemoryData q;
  q.AddField("TITULO", TFieldType::ftString, 10);
  q.AddField("VALOR", TFieldType::ftFloat);
  q.Open();
  q.AppendRecord({"A-1", 100.0});
  q.AppendRecord({"A-2", 250.5});
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Bandas");
  f->SetBounds(0, 0, 420, 200);
  auto* grid = new TcxGrid(f);
  grid->SetName("cxGrid1");
  grid->SetParent(f);
  grid->SetBounds(8, 8, 400, 180);
  auto* view = new TcxGridDBBandedTableView(f);
  view->DataController.DataSource = &ds;
  // Two bands give the indexes 0 and 1. The 7 given to bv_SOLTA names no band, so that column goes
  // last.
  view->Bands = {"Título", "Valores"};
  view->OptionsView.Footer = true;
  grid->AddLevel(view);
  // Created before the title column but shown after it, because it is put into band 1 further
  // down. Within band 1 the order of creation holds: "Valor", then "Valor 2".
  TcxGridColumn* valor = view->CreateColumn("bv_VALOR", "Valor", "VALOR");
  view->CreateColumn("bv_TITULO", "Título", "TITULO");
  TcxGridColumn* dobro = view->CreateColumn("bv_DOBRO", "Valor 2", "VALOR");
  view->CreateColumn("bv_OCULTA", "Oculta", "TITULO")->Visible = false;
  view->CreateColumn("bv_SOLTA", "Solta", "TITULO")->BandIndex = 7;
  valor->BandIndex = dobro->BandIndex = 1;
  // Adds 100 and 250.5; the two decimals and the decimal comma give "350,50".
  view->FooterSummaryItems.push_back({valor, "", TcxSummaryKind::skSum, ",0.00"});
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  std::vector<std::string> visto;
  windows.OnWaiting = [&] {
    QWidget* g = FormWindow(*f)->findChild<QWidget*>("cxGrid1");
    // The strips are found by object name and their contents read from the accessible name, where
    // the cells are parted by " | ". A hidden strip is marked, so a strip that has the right text
    // but is not shown fails too.
    for (const char* strip : {"bands", "footer"}) {
      QWidget* w = g->findChild<QWidget*>(strip);
      visto.push_back(std::string(strip) + (w->isVisible() ? ": " : " (hidden): ") +
                      w->accessibleName().toStdString());
    }
    QTableView* t = GridTable(g);
    std::string titulos = "titles:";
    for (int c = 0; c < t->model()->columnCount(); ++c)
      titulos += " " + t->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    visto.push_back(titulos);
    FormWindow(*f)->close();
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  // The band strip has three cells, the last one blank above "Solta". The footer has four, one per
  // visible column, with the sum in the second, under "Valor"; the hidden column appears in none
  // of the three lines.
  EXPECT_EQ(visto, (std::vector<std::string>{"bands: Título | Valores | ", "footer:  | 350,50 |  | ",
                                             "titles: Título Valor Valor 2 Solta"}));
  f->Free();
}

// A grouped view's group rows span the row, bold, with their state; a data grid's row style colours its text.
TEST_F(Windows, GroupRowsAndARowsColour) {
  platform::db::TRxMemoryData q;
  q.AddField("TIPO", TFieldType::ftString, 20);
  q.AddField("ORDEM", TFieldType::ftFloat);
  q.Open();
  q.AppendRecord({"Código Barra", 1.0});
  q.AppendRecord({"Código Barra", 2.0});
  q.AppendRecord({"Linha Digitável", 1.0});
  // Goes back to the first record, so that the second, which is to turn blue, is not the selected
  // row: the handler below leaves a selected row alone.
  q.First();
  TDataSource ds(&q);
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Grupos");
  f->SetBounds(0, 0, 420, 400);
  auto* grid = new TcxGrid(f);
  grid->SetName("cxGrid1");
  grid->SetParent(f);
  grid->SetBounds(8, 8, 400, 180);
  auto* view = new TcxGridDBTableView(f);
  view->DataController.DataSource = &ds;
  TcxGridColumn* tipo = view->CreateColumn("gv_TIPO", "Tipo", "TIPO");
  // The grouping column is hidden because its value is shown in the group rows. That leaves two
  // visible columns, "Ordem" and "Nome".
  tipo->Visible = false;
  tipo->GroupIndex = 0;
  view->CreateColumn("gv_ORDEM", "Ordem", "ORDEM");
  view->CreateColumn("gv_TIPO2", "Nome", "TIPO");
  grid->AddLevel(view);
  // Opens the groups so that the records show below them: two group rows and three records make
  // the five rows read later.
  view->FullExpand();
  auto* dados = new TDBGrid(f);
  dados->SetName("DBGrid1");
  dados->SetParent(f);
  dados->SetBounds(8, 200, 400, 180);
  dados->SetDataSource(&ds);
  // Ignores the row number and reads the query's field, so it relies on the grid having the drawn
  // row's values in place when it calls.
  dados->OnGetRowStyle = [&](TDBGrid&, int, bool selected, TDBGridRowStyle& st) {
    if (!selected && q.FieldByName("ORDEM").AsFloat() == 2) st.TextColor = clBlue;
  };
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  std::vector<std::string> visto;
  windows.OnWaiting = [&] {
    QTableView* t = GridTable(FormWindow(*f)->findChild<QWidget*>("cxGrid1"));
    for (int r = 0; r < t->model()->rowCount(); ++r) {
      const QModelIndex i = t->model()->index(r, 0);
      // A span of 2 covers both visible columns, so "[2]" marks a row drawn across the whole
      // width; the record rows should have neither this mark nor bold.
      visto.push_back(t->model()->data(i).toString().toStdString() + (t->columnSpan(r, 0) == 2 ? " [2]" : "") +
                      (t->model()->data(i, Qt::FontRole).value<QFont>().bold() ? " bold" : ""));
    }
    QTableView* d = GridTable(FormWindow(*f)->findChild<QWidget*>("DBGrid1"));
    const QColor cor = d->model()->data(d->model()->index(1, 0), Qt::ForegroundRole).value<QColor>();
    // clBlue has to arrive in Qt as red 0, green 0, blue 255. Another colour is noted by its name,
    // so that a failure shows what was drawn.
    visto.push_back(cor == QColor(0, 0, 255) ? "blue" : cor.name().toStdString());
    FormWindow(*f)->close();
  };
  f->ShowModal();
  EXPECT_EQ(visto, (std::vector<std::string>{"▾ Tipo: Código Barra [2] bold", "1", "2",
                                             "▾ Tipo: Linha Digitável [2] bold", "1", "blue"}));
  f->Free();
}

// ---- on a real display ----------------------------------------------------------------

/// Each form in a real window, the X display grabbed once it is drawn
/// ($TALVO_SCREENSHOT_DIR/F_*.png, for a person to look at), then closed.
class Screenshot : public GridForm {};

TEST_F(Screenshot, FormsOnTheDisplay) {
  // GTEST_SKIP leaves the test at this point, so no form is created on the offscreen platform.
  if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display (xvfb)";
  auto* sample = Create<TF_Produtos>(nullptr);
  Photograph(*sample, {"key", "Esc"});
  sample->Free();
  auto* grid = Create<TF_Grade>(db);
  // The entity is made current by its key, then expanded by its record index, which counts from 0:
  // ordered by ID_ENTIDADE, entity 3 is index 2.
  grid->Q_Entidades.Locate("ID_ENTIDADE", Variant(3));
  grid->V_Entidades->SetExpanded(2, true);  // the detail level shows under the master
  Photograph(*grid, {"click", "B_Fechar"});
  grid->Free();
}

}  // namespace
}  // namespace vcltest
