// deps: platform_vcl_qt platform_vcl platform_db platform_oracle
// vcl_window_bench.cpp - a grid window over a query of 1,000 and of 100,000 rows, on
// Qt's offscreen platform: opening it (the form described, the window
// built, shown and drawn whole, then closed), scrolling its grid one page
// and drawing the new rows, and a PageDown key through the whole driver
// (the dataset moves ten rows, the form is described and the window
// refreshed and drawn). The opening opens the query too, as a window
// opened over a new query does; the query reads the table in its key's
// order, so its first rows cost the same at both sizes (unkeyed, the sort
// of every row alone costs about 20 ms at 100,000). Rows are read only as
// they are drawn (the grid counts those fetched while more are to come), so
// the 100,000-row cases should cost about what the 1,000-row ones do.
#include "Escala.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/qt/QtWindows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSource;
using platform::db::TQuery;

/// A form with one data grid over a query of `rows` rows of four columns.
struct GridForm {
  std::unique_ptr<platform::oracle::Session> session = platform::oracle::Session::Open(":memory:");
  platform::db::TDatabase db;
  TQuery table;
  TDataSource source{&table};
  TForm* form = nullptr;

  explicit GridForm(int rows) {
    platform::oracle::Binds none;
    session->Execute("CREATE TABLE PRODUTO (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), "
                     "VALOR NUMBER(15,2), SITUACAO VARCHAR2(1))", none);
    session->StartTransaction();
    for (int i = 1; i <= rows; ++i) {
      platform::oracle::Binds b{{"c", Variant(i)}, {"n", Variant("Produto " + std::to_string(i))},
                                {"v", Variant(i * 1.25)}, {"s", Variant(i % 3 ? "A" : "I")}};
      session->Execute("INSERT INTO PRODUTO VALUES (:c, :n, :v, :s)", b);
    }
    session->Commit();
    db.DatabaseName = "Data_Base_" + std::to_string(rows);
    db.SetHandle(session.get());
    table.DatabaseName = db.DatabaseName;
    table.SQL.SetText("SELECT CODIGO, NOME, VALOR, SITUACAO FROM PRODUTO ORDER BY CODIGO");
    table.Open();
    form = Create<TForm>(nullptr);
    form->SetName("F_Grade");
    form->SetCaption("Grade");
    form->SetBounds(0, 0, 800, 600);
    auto* grid = new TDBGrid(form);
    grid->SetName("DBGrid1");
    grid->SetParent(form);
    grid->SetBounds(8, 8, 784, 584);
    grid->SetDataSource(&source);
    grid->AddColumn("CODIGO", "Código", 80);
    grid->AddColumn("NOME", "Nome", 300);
    grid->AddColumn("VALOR", "Valor", 120);
    grid->AddColumn("SITUACAO", "Situação", 80);
  }
  ~GridForm() {
    form->Free();
    table.Close();
    db.SetHandle(nullptr);
  }
};

std::map<int, std::unique_ptr<GridForm>>& forms() {
  static std::map<int, std::unique_ptr<GridForm>> f;
  return f;
}

GridForm& fixture(int rows) {
  std::unique_ptr<GridForm>& f = forms()[rows];
  if (!f) f = std::make_unique<GridForm>(rows);
  return *f;
}

/// The window system, with the process's QApplication; freed by main, not at exit.
std::unique_ptr<TQtWindowSystem>& windowSystem() {
  static std::unique_ptr<TQtWindowSystem> w;
  return w;
}

TQtWindowSystem& windows() {
  std::unique_ptr<TQtWindowSystem>& w = windowSystem();
  if (!w) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    w = std::make_unique<TQtWindowSystem>();
    w->RealTimeTimers = false;
  }
  return *w;
}

QWidget* windowNamed(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == name) return w;
  return nullptr;
}

void BM_OpenGridWindow(benchmark::State& state) {
  GridForm& g = fixture(int(state.range(0)));
  TQtWindowSystem& w = windows();
  TWindowDriver driver(w);
  w.OnWaiting = [] {
    QWidget* top = windowNamed("F_Grade");
    benchmark::DoNotOptimize(top->grab());  // every widget drawn, the grid's rows read
    top->close();                           // the window's close button
  };
  for (auto _ : state) {
    g.table.Close();
    g.table.Open();
    g.form->Show();
    driver.Step(*g.form);
  }
  w.OnWaiting = nullptr;
}
BENCHMARK(BM_OpenGridWindow)->Arg(1000)->Arg(bench::Tamanho(100000, 10000))->Unit(benchmark::kMicrosecond);

void BM_ScrollGridPage(benchmark::State& state) {
  GridForm& g = fixture(int(state.range(0)));
  TQtWindowSystem& w = windows();
  TWindowDriver driver(w);
  w.OnWaiting = [&] {
    QWidget* top = windowNamed("F_Grade");
    auto* table = top->findChild<QTableView*>();
    QScrollBar* bar = table->verticalScrollBar();
    table->viewport()->grab();
    for (auto _ : state) {
      if (bar->value() >= bar->maximum()) bar->setValue(0);
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      benchmark::DoNotOptimize(table->viewport()->grab());
    }
    top->close();
  };
  g.form->Show();
  driver.Step(*g.form);
  w.OnWaiting = nullptr;
}
BENCHMARK(BM_ScrollGridPage)->Arg(1000)->Arg(bench::Tamanho(100000, 10000))->Unit(benchmark::kMicrosecond);

void BM_PageDownKey(benchmark::State& state) {
  GridForm& g = fixture(int(state.range(0)));
  TQtWindowSystem& w = windows();
  TWindowDriver driver(w);
  const int rows = int(state.range(0));
  g.form->Show();
  g.table.First();
  w.OnWaiting = [] {
    QWidget* top = windowNamed("F_Grade");
    benchmark::DoNotOptimize(top->grab());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(top->findChild<QTableView*>(), &key);
  };
  for (auto _ : state) {
    if (g.table.RecNo() + 10 > rows) g.table.First();
    driver.Step(*g.form);
  }
  w.OnWaiting = [] { windowNamed("F_Grade")->close(); };
  driver.Step(*g.form);
  w.OnWaiting = nullptr;
}
BENCHMARK(BM_PageDownKey)->Arg(1000)->Arg(bench::Tamanho(100000, 10000))->Unit(benchmark::kMicrosecond);

}  // namespace

// The forms and then the QApplication go before main returns: destroyed among
// the exit handlers, after Qt's own, the application crashes on its way out.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  forms().clear();
  windowSystem().reset();
  return 0;
}
