// JanelasTexto_test.cpp - grids drawn as text: the count of their rows, a
// row's colour, group rows.
#include "host/JanelasTexto.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>
#include <string>

namespace {

using namespace platform::vcl;
using platform::Variant;

/// A table T on a session of its own, read by a query through a data source, on a form with a
/// data grid DBGrid1 over it; the statements make and fill T.
struct Grade {
  std::unique_ptr<platform::oracle::Session> session = platform::oracle::Session::Open(":memory:");
  platform::db::TDatabase db;
  platform::db::TQuery q;
  platform::db::TDataSource fonte{&q};
  TForm* f = Create<TForm>(nullptr);
  TDBGrid* g = new TDBGrid(f);
  Grade(const std::vector<std::string>& comandos, const char* consulta) {
    platform::oracle::Binds none;
    for (const std::string& c : comandos) session->Execute(c, none);
    db.DatabaseName = "Data_Base_Grade";
    db.SetHandle(session.get());
    q.DatabaseName = db.DatabaseName;
    q.SQL.SetText(consulta);
    q.Open();
    f->SetName("F_Grade");
    g->SetName("DBGrid1");
    g->SetParent(f);
    g->SetDataSource(&fonte);
  }
  ~Grade() {
    f->Free();
    q.Close();
    db.SetHandle(nullptr);
  }
  /// The form drawn once as text.
  std::string Texto() {
    std::ostringstream out;
    host::TJanelasTexto janelas(nullptr, out);
    TWindowDriver driver(janelas);
    f->Show();
    driver.Step(*f);
    return out.str();
  }
};

// A grid whose dataset has rows still to fetch counts those read, without
// fetching the rest; one whose rows are all fetched shows its exact count.
TEST(JanelasTexto, AGridCountsItsRowsOnlyWhenItHasThemAll) {
  struct Caso {
    int linhas;
    const char* contagem;
    const char* resto;  ///< the line under the first rows; "" when none
  };
  const Caso kCasos[] = {
      {7, "DBGrid1 (7 linhas)", ""},
      {25, "DBGrid1 (25 linhas)", "... 5 mais"},
      {250, "DBGrid1 (100+ linhas)", "... mais"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.linhas);
    std::vector<std::string> comandos = {"CREATE TABLE T (ID NUMBER(10) PRIMARY KEY)"};
    for (int i = 1; i <= c.linhas; ++i) comandos.push_back("INSERT INTO T VALUES (" + std::to_string(i) + ")");
    Grade grade(comandos, "SELECT ID FROM T ORDER BY ID");
    platform::db::TQuery& q = grade.q;
    const std::string texto = grade.Texto();
    EXPECT_NE(texto.find(std::string(c.contagem) + "\n"), std::string::npos) << texto;
    const std::string resto = std::string("    ") + c.resto + "\n";
    if (*c.resto) {
      EXPECT_NE(texto.find(resto), std::string::npos) << texto;
    } else {
      EXPECT_EQ(texto.find(" mais\n"), std::string::npos) << texto;
    }
    EXPECT_EQ(texto.find("| 21 "), std::string::npos) << "only the first 20 rows";
    if (c.linhas > platform::db::TDataSet::kFetchRows) {
      EXPECT_LT(q.RowsFetched(), c.linhas);
    }
  }
}

// A row in a colour of its own says which; a grouped view draws each group's row with its
// state, and the records of the open ones under it.
TEST(JanelasTexto, RowColourAndGroupRows) {
  Grade grade({"CREATE TABLE T (ID NUMBER(10) PRIMARY KEY, TIPO VARCHAR2(20), PADRAO NUMBER(1))",
               "INSERT INTO T VALUES (1, 'Código Barra', 0)", "INSERT INTO T VALUES (2, 'Código Barra', 1)",
               "INSERT INTO T VALUES (3, 'Linha Digitável', 0)"},
              "SELECT ID, TIPO, PADRAO FROM T ORDER BY ID");
  platform::db::TQuery& q = grade.q;
  TForm* f = grade.f;
  TDBGrid* g = grade.g;
  g->AddColumn("ID", "Código");
  g->OnGetRowStyle = [&](TDBGrid&, int, bool, TDBGridRowStyle& s) {
    s.TextColor = q.FieldByName("PADRAO").AsInteger() == 1 ? clBlue : clBlack;
  };
  auto* cx = new TcxGrid(f);
  cx->SetName("cxGrid1");
  cx->SetParent(f);
  auto* view = new TcxGridDBTableView(f);
  view->DataController.DataSource = &grade.fonte;
  TcxGridColumn* tipo = view->CreateColumn("viewTIPO", "Tipo", "TIPO");
  tipo->Visible = false;
  tipo->GroupIndex = 0;
  view->CreateColumn("viewID", "Código", "ID");
  cx->AddLevel(view);
  view->FullExpand();
  view->SetGroupExpanded(3, false);
  const std::string texto = grade.Texto();
  EXPECT_NE(texto.find("| 2 | (azul)\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("| 1 |\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("    ▾ Tipo: Código Barra\n  > | 1 |\n    | 2 |\n    ▸ Tipo: Linha Digitável\n"),
            std::string::npos)
      << texto;
}

}  // namespace
