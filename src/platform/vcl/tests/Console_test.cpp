// Console_test.cpp - the console renderer against a golden screen file:
// a script of commands on the sample product form, the whole output compared.
// Set UPDATE_GOLDEN=1 to rewrite the golden file after an intended change.
#include "Fixture.h"

#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/console/demo/SampleForm.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vcltest {
namespace {

// Binary mode keeps the line ends as stored, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string rather than an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ConsoleRenderer, ScriptAgainstTheSampleFormMatchesTheGoldenScreens) {
  std::ifstream script("tests/data/console_session.txt");
  // The data paths are relative, so the working directory decides whether the script is found.
  // Stopping here avoids a modal run with no commands to close the form.
  ASSERT_TRUE(script) << "run from src/platform/vcl";
  std::ostringstream out;
  auto* form = Create<TF_Produtos>(nullptr);
  {
    // The driver lives only for this block, which covers the modal run. The result line goes to
    // the same stream and so becomes part of the golden text.
    TConsoleDriver driver(script, out);
    const int result = form->ShowModal();
    out << "modal result: " << ModalResultName(result) << "\n";
  }
  // The session has to leave the dataset on this record. The call to First below then shows that
  // the first row is a different one.
  EXPECT_EQ(form->Q_Produto().FieldByName("NOME").AsString(), "Farinha");
  form->Q_Produto().First();
  EXPECT_EQ(form->Q_Produto().FieldByName("NOME").AsString(), "Açúcar");
  form->Free();
  const std::string golden = "tests/data/console_session.golden";
  if (std::getenv("UPDATE_GOLDEN")) {
    // The temporary stream closes at the end of this statement, so the new text is on disk before
    // readFile opens the same path. In an update run the comparison therefore reads back what was
    // just written.
    std::ofstream(golden, std::ios::binary) << out.str();
  }
  EXPECT_EQ(out.str(), readFile(golden));
}

TEST(ConsoleRenderer, DialogsAndInputAreDrawnAndAnswered) {
  // The message box uses up two lines: "maybe" is refused with a note and "no" answers it. "text
  // 42" is left for the input box and replaces its default of 1.
  std::istringstream in("maybe\nno\ntext 42\n");
  std::ostringstream out;
  TConsoleDriver driver(in, out);
  driver.Echo = false;
  EXPECT_EQ(MessageDlg("Confirma?\nLinha 2", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(InputBox("Valor igual a", "", "1"), "42");
  EXPECT_EQ(out.str(),
            "-- MessageDlg: Confirmação --\n   Confirma?\n   Linha 2\n   [Yes] [No]\n"
            "! unknown answer maybe\n"
            "-- InputBox: Valor igual a --\n   \n   value: [1]\n   [OK] [Cancel]\n");
}

TEST(ConsoleRenderer, APasswordEditShowsOneMarkACharacter) {
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Senha");
  auto* e = new TEdit(f);
  e->SetName("Senha");
  e->SetParent(f);
  e->PasswordChar = '*';
  // This is eight characters but nine bytes in UTF-8, because é takes two. The eight marks
  // expected below show that the mask counts characters, not bytes.
  e->SetText("sé-gredo");
  f->Show();
  e->SetFocus();
  const std::string tela = RenderForm(*f);
  EXPECT_EQ(tela.find("gredo"), std::string::npos) << tela;
  EXPECT_NE(tela.find("[********]"), std::string::npos) << tela;
  f->Free();
}

// Toolbar buttons by name and caption, a combo's items with the chosen one, a radio group's and a list's
// items with the chosen ones; a command naming no control, a hidden or a disabled one says why it did nothing.
TEST(ConsoleRenderer, ItemsAndButtonNamesAreDrawnAndRefusedCommandsSayWhy) {
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Itens");
  f->SetCaption("Itens");
  auto* barra = new TToolBar(f);
  barra->SetName("ToolBar1");
  barra->SetParent(f);
  auto* novo = new TSpeedButton(f);
  novo->SetName("B_Novo");
  novo->SetCaption("&Novo");
  novo->SetParent(barra);
  auto* fecha = new TToolButton(f);
  fecha->SetName("B_Fecha");
  fecha->SetCaption("Fechar Nota");
  fecha->SetParent(barra);
  fecha->SetLeft(60);
  fecha->SetEnabled(false);
  auto* combo = new TComboBox(f);
  combo->SetName("CB_Tipo");
  combo->SetParent(f);
  combo->SetTop(40);
  combo->Items().SetText("Entrada\nSaída\nDevolução");
  // Item indexes start at 0, so 1 chooses Saída. It is drawn twice, as the combo's text and in
  // brackets within the list.
  combo->SetItemIndex(1);
  auto* radio = new TRadioGroup(f);
  radio->SetName("RG_Frete");
  radio->SetCaption("Frete");
  radio->SetParent(f);
  radio->SetTop(80);
  radio->Items().SetText("Emitente\nDestinatário");
  radio->SetItemIndex(0);
  auto* lista = new TListBox(f);
  lista->SetName("LB_Series");
  lista->SetParent(f);
  lista->SetTop(120);
  lista->Items().SetText("1\n2\n3");
  // Multiple selection is switched on before the two calls below, so items 1 and 2, the texts "2"
  // and "3", can be marked together.
  lista->MultiSelect = true;
  lista->SetSelected(1, true);
  lista->SetSelected(2, true);
  auto* oculto = new TEdit(f);
  oculto->SetName("E_Oculto");
  oculto->SetParent(f);
  oculto->SetVisible(false);
  // One command for each refusal: an unknown name, a hidden control and a disabled one.
  std::istringstream in("click B_Nada\nfocus E_Oculto\nclick B_Fecha\n");
  std::ostringstream out;
  f->Show();
  {
    TConsoleDriver driver(in, out);
    driver.Echo = false;
    // Each call handles a command against the form without a modal loop, and the loop ends when
    // Step returns false.
    while (driver.Step(*f)) {
    }
  }
  // Drawn after the refused commands, so the focus mark still on CB_Tipo shows that they moved
  // nothing. E_Oculto is absent because it is hidden.
  const std::string tela = RenderForm(*f);
  EXPECT_EQ(tela,
            "== Itens (F_Itens) ==\n"
            "  ToolBar1\n"
            "    B_Novo [Novo]\n"
            "    B_Fecha [Fechar Nota] (off)\n"
            "> CB_Tipo [Saída v] {Entrada | [Saída] | Devolução}\n"
            "  RG_Frete Frete: (*) Emitente ( ) Destinatário\n"
            "  LB_Series {1 | [2] | [3]}\n");
  const std::string texto = out.str();
  EXPECT_NE(texto.find("! form F_Itens has no component B_Nada\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("! E_Oculto is not showing\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("! B_Fecha is disabled\n"), std::string::npos) << texto;
  f->Free();
}

}  // namespace
}  // namespace vcltest
