// JanelasTexto_test.cpp - grids drawn as text: the count of their rows.
#include "host/JanelasTexto.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace platform::vcl;
using platform::Variant;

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
    auto session = platform::oracle::Session::Open(":memory:");
    platform::oracle::Binds none;
    session->Execute("CREATE TABLE T (ID NUMBER(10) PRIMARY KEY)", none);
    for (int i = 1; i <= c.linhas; ++i) {
      platform::oracle::Binds b{{"i", Variant(i)}};
      session->Execute("INSERT INTO T VALUES (:i)", b);
    }
    platform::db::TDatabase db;
    db.DatabaseName = "Data_Base_Grade";
    db.SetHandle(session.get());
    platform::db::TQuery q;
    q.DatabaseName = db.DatabaseName;
    q.SQL.SetText("SELECT ID FROM T ORDER BY ID");
    q.Open();
    platform::db::TDataSource fonte(&q);
    auto* f = Create<TForm>(nullptr);
    f->SetName("F_Grade");
    auto* g = new TDBGrid(f);
    g->SetName("DBGrid1");
    g->SetParent(f);
    g->SetDataSource(&fonte);
    std::ostringstream out;
    host::TJanelasTexto janelas(nullptr, out);
    TWindowDriver driver(janelas);
    f->Show();
    driver.Step(*f);
    const std::string texto = out.str();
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
    f->Free();
    q.Close();
    db.SetHandle(nullptr);
  }
}

}  // namespace
