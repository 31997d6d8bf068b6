// RelNotaUnica_test.cpp - the single entry-invoice report: its parameter form
// driven on the list's invoice, the report read back from the printer's PDF.
#include "print_layouts/forms/U_Rel_Nota_Entrada_Unica.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/forms/U_Relatorio_Nota_Entrada_Unica.h"
#include "print_layouts/tests/ImpressaoSuite.h"
#include "print_layouts/tests/PaginaPdf.h"

#include <vector>

namespace print_layouts::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
namespace fs = std::filesystem;

constexpr const char* kForm = "F_Rel_Nota_Entrada_Unica";

class RelNotaUnica : public ImpressaoLista {
 protected:
  void SetUp() override {
    ImpressaoLista::SetUp();
    platform::RestoreDefaultFormatSettings();
    // Two items of warehouse 71, one of warehouse 0 (not listed).
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 71 WHERE SEQUENCIAL_ITEM_ENTRADA IN (190101, 190102)");
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = 190103");
    Application->CreateForm(core::F_PesquisaGlobal2);
    Lista();
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal2);
    ImpressaoLista::TearDown();
  }
  static TF_Rel_Nota_Entrada_Unica& F(TCustomForm& f) { return static_cast<TF_Rel_Nota_Entrada_Unica&>(f); }
  /// A click whose handler may end in the silent abort.
  static void Clica(TCustomForm& f, const char* nome) {
    try {
      UserClick(f, nome);
    } catch (const platform::EAbort&) {
    }
  }
  /// The printed PDF's text (columns kept); "" when nothing was printed.
  std::string Impresso(bool layout = true) {
    if (shell.impressos.empty()) return "";
    const fs::path pdf = fs::path(::testing::TempDir()) / "nota_unica.pdf";
    std::ofstream(pdf, std::ios::binary) << shell.impressos.back();
    return platform::print::teste::PdfText(pdf, layout);
  }
};

// The destination: none (error), an unknown code (warning), one that is no integer (ours), each
// keeping the form open with nothing shown; a known code shows its name and prints its code.
TEST_F(RelNotaUnica, DestinoEImpressao) {
  TScriptedDriver script;
  script.On(kForm, [&](TCustomForm& f) {
    EXPECT_EQ(F(f).NotaEntradaID->Text(), "4520");
    EXPECT_EQ(F(f).EmpresaOrigemID->Text(), "1");
    EXPECT_FALSE(F(f).EmpresaOrigemRazaoSocial->Text().empty());
    Clica(f, "B_Visualiza");
    UserType(f, "EmpresaDestinoID", "97");
    Clica(f, "B_Imprime");
    EXPECT_FALSE(F(f).EmpresaDestinoOK);
    EXPECT_EQ(F(f).EmpresaDestinoRazaoSocial->Text(), "");
    UserType(f, "EmpresaDestinoID", "2x");
    try {
      F(f).EmpresaDestinoIDExit(F(f).EmpresaDestinoID);
      ADD_FAILURE() << "accepted";
    } catch (const platform::Exception& e) {
      EXPECT_STREQ(e.what(), "Informe o código numérico da empresa destino.");
    }
    EXPECT_FALSE(F(f).EmpresaDestinoOK);
    UserType(f, "EmpresaDestinoID", "2");
    UserFocus(f, "NotaEntradaID");
    EXPECT_TRUE(F(f).EmpresaDestinoOK);
    EXPECT_EQ(F(f).EmpresaDestinoRazaoSocial->Text(),
              Valor("SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").AsString());
    Clica(f, "B_Imprime");  // the printer dialog cancelled
    EXPECT_TRUE(shell.impressos.empty());
    F(f).PrintDialog1->Copies = 2;
    Clica(f, "B_Imprime");
    EXPECT_TRUE(f.Visible());
    f.Close();
  });
  script.Reply(mrOk, "A empresa destino deve ser informada!");
  script.Reply(mrOk, "A empresa 97 não existe.");
  script.Reply(mrCancel);  // the printer dialog
  script.Reply(mrOk);
  MostraRelatorioNotaEntradaUnica(*lista);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  ASSERT_EQ(shell.impressos.size(), 1u);
  EXPECT_NE(shell.chamadas.back().find(" -n 2 "), std::string::npos) << shell.chamadas.back();

  const std::string texto = Impresso();
  for (const char* t : {"Nota de Entrada", "Número", "Empresa Origem", "Empresa Destino", "Entrada", "Emissão",
                        "Total dos Itens", "Total da Nota", "MATERIAIS", "C.Médio (R$)", "12/06/2024",
                        "10/06/2024"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  const std::string custo = platform::FormatFloat(
      "###,##0.00", Valor("SELECT TALVO_MAT.CUSTO_MEDIO(7101, SYSDATE, 1) FROM DUAL").AsFloat());
  const std::string nome7101 = Valor("SELECT NOME FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = 7101").AsString();
  // One masked line per listed item, in item order; warehouse 0 absent.
  const std::size_t l1 = texto.find("07101");
  const std::size_t l2 = texto.find("07102");
  ASSERT_NE(l1, std::string::npos) << texto;
  ASSERT_NE(l2, std::string::npos) << texto;
  EXPECT_LT(l1, l2);
  EXPECT_EQ(texto.find("07103"), std::string::npos) << texto;
  EXPECT_GT(l1, texto.find("MATERIAIS"));  // the spaced heading as pdftotext joins it
  const std::string linha1 = texto.substr(l1, texto.find('\n', l1) - l1);
  for (const std::string& t : {nome7101.substr(0, 10), std::string("071"), std::string("10,00"),
                               std::string("CX"), std::string("1.899,00"), custo})
    EXPECT_NE(linha1.find(t), std::string::npos) << t << " in " << linha1;
  // The material lines under the column titles, under the heading; the boxes framed.
  const fs::path pdf = fs::path(::testing::TempDir()) / "nota_unica.pdf";
  const std::vector<Palavra> ps = Palavras(pdf);
  const auto acha = [&](const std::string& t) {
    for (const Palavra& p : ps)
      if (p.texto == t) return p;
    ADD_FAILURE() << t << " not placed";
    return Palavra{};
  };
  const Palavra titulos = acha("Item"), item1 = acha("07101"), item2 = acha("07102"), numero = acha("Número");
  EXPECT_GT(titulos.y0, acha("S").y0);  // the heading's last letter
  EXPECT_GT(item1.y0, titulos.y1);
  EXPECT_GT(item2.y0, item1.y1);
  EXPECT_NEAR(item1.x0, titulos.x0, 2);
  const Imagem img = Pagina(pdf);
  ASSERT_GT(img.w, 0) << "pdftoppm";
  const int cx = int(numero.x0 * 96 / 72), cy = int(numero.y0 * 96 / 72);
  bool topo = false, esquerda = false;
  for (int y = cy - 12; y < cy && !topo; ++y) {
    bool linha = true;
    for (int x = cx; x < cx + 100 && linha; ++x) linha = img.escuro(x, y);
    topo = linha;
  }
  for (int x = cx - 10; x < cx && !esquerda; ++x) {
    bool coluna = true;
    for (int y = cy; y < cy + 25 && coluna; ++y) coluna = img.escuro(x, y);
    esquerda = coluna;
  }
  EXPECT_TRUE(topo) << "the box's top edge above \"Número\"";
  EXPECT_TRUE(esquerda) << "the box's left edge";
  // The destination prints its code, not its name.
  EXPECT_EQ(texto.find(Valor("SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2").AsString()),
            std::string::npos);
}

// An invoice without items: the body and no material line; the preview shows the same pages.
TEST_F(RelNotaUnica, SemItensEPrevia) {
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  TF_Relatorio_Nota_Entrada_Unica rel(nullptr, *lista->Q_Nota_Entrada);
  rel.EmpresaDestino = "2";
  const platform::print::TReportDocument& doc = rel.Generate();
  ASSERT_EQ(doc.PageCount(), 1);
  EXPECT_EQ(rel.Q_Item_Entrada->RecordCount(), 0);
  TScriptedDriver script;
  script.On(kForm, [&](TCustomForm& f) {
    UserType(f, "EmpresaDestinoID", "2");
    Clica(f, "B_Visualiza");
    f.Close();
  });
  bool previa = false;
  script.On("QRStandardPreview", [&](TCustomForm& p) {
    previa = true;
    p.Close();
  });
  MostraRelatorioNotaEntradaUnica(*lista);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(previa);
  EXPECT_TRUE(shell.impressos.empty());
}

// The lookup: the chosen company's code and name; closed without a choice, the box as it was.
TEST_F(RelNotaUnica, Pesquisa) {
  TScriptedDriver script;
  script.On(kForm, [&](TCustomForm& f) {
    UserClick(f, "BtnPesquisaEmpresaDestino");
    EXPECT_EQ(F(f).EmpresaDestinoID->Text(), "");
    UserClick(f, "BtnPesquisaEmpresaDestino");
    EXPECT_FALSE(F(f).EmpresaDestinoID->Text().empty());
    EXPECT_TRUE(F(f).EmpresaDestinoOK);
    EXPECT_FALSE(F(f).EmpresaDestinoRazaoSocial->Text().empty());
    f.Close();
  });
  script.On("F_PesquisaGlobal2", [](TCustomForm& p) { UserClick(p, "B_Cancela"); });
  script.On("F_PesquisaGlobal2", [](TCustomForm& p) {
    UserSelect(p, "DBGrid1", 1);
    UserClick(p, "B_OK");
  });
  MostraRelatorioNotaEntradaUnica(*lista);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

}  // namespace
}  // namespace print_layouts::teste
