// Janelas_test.cpp - the entry-invoice list in a window: one table of a
// person's actions played through the scripted driver and through a Qt
// window gives the same drawing, transcript and model; the item rules
// window's vertical grids in both; on an X display the list is photographed.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/qt/QtWindows.h"
#include "platform/vcl/qt/tests/TwoDrivers.h"

#include <QHeaderView>
#include <QTableView>
#include <QWidget>

namespace entry_invoice {
namespace {

using namespace platform::vcl;

const windowtest::Step kLista[] = {
    {"title", "cxGrid1", "", 4},             // "Documento": the list has no handler for it
    {"cell", "cxGrid1", "3", 4},             // the third row
    {"click", "CkbFechadas"},
    {"click", "btnLocaliza"},                // closed invoices too
    {"select", "ComboCampo", "4"},           // "Nome Emitente": the operator becomes "Contendo"
    {"type", "Word_Search", "d'avila"},      // typed in capitals
    {"key", "Enter"},
    {"cell", "cxGrid1", "2", 9},
    {"click", "B_Exclui"},
    {"answer", "Não"},
    {"click", "B_Sair"},
};

/// What the person left: the rows listed, the current one, the search text.
std::string modelo(TF_Nota_Entrada_Novo& l) {
  return teste::Listadas(*l.Q_Nota_Entrada) + " atual " +
         l.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsString() + " busca " +
         l.Word_Search->Text();
}

class Janelas : public teste::NotaSuite {};

TEST_F(Janelas, TheListGivesTheScriptedModelAndTranscript) {
  auto* a = Create<TF_Nota_Entrada_Novo>(nullptr);
  const windowtest::Played script = windowtest::PlayScripted(*a, kLista);
  const std::string porScript = modelo(*a);
  a->Free();
  auto* b = Create<TF_Nota_Entrada_Novo>(nullptr);
  const windowtest::Played janela = windowtest::PlayWindowed(*b, kLista);
  EXPECT_EQ(modelo(*b), porScript);
  b->Free();
  windowtest::ExpectSame(script, janela);
  EXPECT_EQ(porScript, "1004;1005 atual 1004 busca D'AVILA");
}

// The rules window of the demo's São Paulo rules: its three vertical grids drawn alike through both
// drivers, and in the window one row per shown field, caption and value.
TEST_F(Janelas, TheRulesWindowDrawsItsVerticalGrids) {
  const double icms = Valor("SELECT MIN(ID_PARAMETRO_IMP_ENT_ICMS) FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS").AsFloat();
  const double ipi = Valor("SELECT MIN(ID_PARAMETRO_IMP_ENT_IPI) FROM TALVO_FIS.PARAMETRO_IMP_ENT_IPI").AsFloat();
  const double pis =
      Valor("SELECT MIN(ID_PARAMETRO_IMP_ENT_PISCOFINS) FROM TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS").AsFloat();
  auto regras = [&] {
    auto* r = Create<TF_Nota_Entrada_Detalhe_Item_RegrasImposto>(nullptr);
    r->vID_ParametroICMS = icms;
    r->vID_ParametroIPI = ipi;
    r->vID_ParametroPISCOFINS = pis;
    return r;
  };
  const windowtest::Step kSair[] = {{"click", "B_Sair"}};
  auto* a = regras();
  const windowtest::Played script = windowtest::PlayScripted(*a, kSair);
  a->Free();
  auto* b = regras();
  const windowtest::Played janela = windowtest::PlayWindowed(*b, kSair);
  windowtest::ExpectSame(script, janela);
  EXPECT_NE(script.screens.at(0).find("Código Regra: " + platform::FloatToStr(icms)), std::string::npos)
      << script.screens.at(0);
  // The window's own table: no titles, the ICMS rule's shown rows.
  std::vector<std::string> linhas;
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  windows.OnWaiting = [&] {
    QWidget* top = windowtest::FormWindow(*b);
    QTableView* t = windowtest::GridTable(top->findChild<QWidget*>("GridICMS"));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->horizontalHeader()->isVisible());
    for (int r = 0; r < t->model()->rowCount(); ++r)
      linhas.push_back(t->model()->index(r, 0).data().toString().toStdString() + ": " +
                       t->model()->index(r, 1).data().toString().toStdString());
    top->close();
  };
  b->ShowModal();
  b->Free();
  ASSERT_EQ(linhas.size(), 26u);
  EXPECT_EQ(linhas.front(), "Código Regra: " + platform::FloatToStr(icms));
  EXPECT_EQ(linhas.back(), "Forma Cálculo: Base Única (Por Fora)");
}

// The list in a real window ($TALVO_SCREENSHOT_DIR/F_Nota_Entrada_Novo.png).
class Screenshot : public teste::NotaSuite {};

TEST_F(Screenshot, TheListOnTheDisplay) {
  if (!windowtest::OnRealDisplay()) GTEST_SKIP() << "needs an X display (xvfb)";
  auto* l = Create<TF_Nota_Entrada_Novo>(nullptr);
  windowtest::Photograph(*l, {"click", "B_Sair"});
  l->Free();
}

}  // namespace
}  // namespace entry_invoice
