// Janelas_test.cpp - the entry-invoice list in a window: one table of a
// person's actions played through the scripted driver and through a Qt
// window gives the same drawing, transcript and model; on an X display the
// list is photographed.
#include "entry_invoice/tests/NotaSuite.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/tests/TwoDrivers.h"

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
    {"dblclick", "cxGrid1"},                 // edit: not available yet
    {"answer", "OK"},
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
  EXPECT_NE(script.transcript.find("A edição de notas de entrada ainda não está disponível"),
            std::string::npos)
      << script.transcript;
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
