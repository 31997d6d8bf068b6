// The payable list's listing report and cheque request, on the demo
// database's titles 501 to 503 (src/suite/DemoTitulos.cpp); what is printed
// is read back through pdftotext.
#include "payables/tests/Titulos.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace payables {
namespace {

namespace fs = std::filesystem;
using namespace platform::vcl;
using platform::Variant;
using teste::Titulos;

class Listagem : public Titulos {
 protected:
  void TearDown() override {
    platform::db::FailNthWrite(0);
    Titulos::TearDown();
  }
  /// Every title listed (the three state boxes ticked), those of `chaves` selected in the grid.
  TF_Titulo_Pagar& Selecionados(std::initializer_list<int> chaves) {
    TF_Titulo_Pagar& l = Lista(0);
    for (TCheckBox* c : {l.CheckBox1, l.CheckBox2, l.CheckBox3}) c->SetChecked(true);
    for (int k : chaves) {
      EXPECT_TRUE(l.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Variant(k)));
      l.DBGrid1->ToggleCurrentRowSelected();
    }
    return l;
  }
  std::string Pedidos() {
    return Coluna("SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN.TITULO_PAGAR WHERE PEDIDO_CHEQUE = 1 ORDER BY 1");
  }
  std::string Impresso(platform::os::FakeShell& shell) {
    if (shell.impressos.empty()) return "";
    const fs::path pdf = fs::path(::testing::TempDir()) / ("cheque-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << shell.impressos.back();
    const std::string texto = platform::print::teste::PdfText(pdf, true);
    fs::remove(pdf);
    return texto;
  }
};

TEST_F(Listagem, RelatorioComTotaisEDataDiaPrimeiro) {
  TF_Titulo_Pagar& l = Lista(0);
  const int linhas = l.Q_TituloPagar->RecordCount();
  ASSERT_GE(linhas, 3);
  double valor = 0;
  for (int r = 1; r <= linhas; ++r) valor += l.Q_TituloPagar->RowValue(r, "VALOR").AsFloat();
  l.CheckBox3->SetChecked(true);
  const fs::path pdf = fs::temp_directory_path() / ("listagem-" + std::to_string(::getpid()) + ".pdf");
  TScriptedDriver s;
  s.On("F_Preview", [&](TCustomForm& p) {
    l.ppRelatorio->DeviceType = "PDFFile";
    l.ppRelatorio->ShowPrintDialog = false;
    l.ppRelatorio->TextFileName = pdf.string();
    l.ppRelatorio->Print();
    l.ppRelatorio->DeviceType = "Screen";
    UserClick(p, "B_Sair");
  });
  l.B_Print->Click();
  EXPECT_TRUE(s.Done()) << s.Pending();
  const std::string texto = platform::print::teste::PdfText(pdf, true);
  fs::remove(pdf);
  const std::string hoje = platform::FormatDateTime("dd/mm/yyyy", platform::Now());
  for (const std::string& t :
       {std::string("Listagem de Títulos a Pagar"), std::string("[X] Abertos"), std::string("[ ] Liquidados"),
        std::string("[X] Vencidos"), std::string("[ ] PagFor"), std::string("Vr. Atualizado"), std::string("Total"),
        platform::FormatFloat("##,##0.00", valor), std::string("Usuário: DEMO"), "Emissão: " + hoje,
        std::string("TALVO - Sistemas Corporativos")})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

TEST_F(Listagem, SolicitacaoDeChequeMarcaSoOQueImprimiu) {
  platform::os::FakeShell shell;
  struct Caso {
    const char* nome;
    std::initializer_list<int> selecionados;
    int resposta;  ///< of the printer dialog
    bool falhaImpressao;
    const char* marcados;
  } casos[] = {
      {"diálogo cancelado", {501, 502}, mrCancel, false, ""},
      {"nenhum selecionado", {}, mrOk, false, ""},
      {"a impressão falha", {501, 502}, mrOk, true, ""},
      {"impressos", {501, 502}, mrOk, false, "501;502"},
  };
  Application->OnException = [](TObject*, const std::exception&) {};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 0");
    shell.impressos.clear();
    shell.falha = shell.naoInicia = c.falhaImpressao;
    TF_Titulo_Pagar& l = Selecionados(c.selecionados);
    TScriptedDriver s;
    s.Reply(c.resposta);
    bool falhou = false;
    try {
      l.b_solicitacaoClick(nullptr);
    } catch (const platform::Exception&) {
      falhou = true;
    }
    EXPECT_EQ(falhou, c.falhaImpressao);
    EXPECT_EQ(Pedidos(), c.marcados);
    if (std::string(c.marcados) == "501;502") {
      const std::string texto = Impresso(shell);
      for (const char* t : {"Solicitação de Cheque", "501", "502"}) EXPECT_NE(texto.find(t), std::string::npos) << t;
      EXPECT_EQ(texto.find("503"), std::string::npos) << "not selected";
    }
    m_lista->Free();
    m_lista = nullptr;
  }
  // the mark's one write failing leaves none marked
  shell.falha = shell.naoInicia = false;
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 0");
  TF_Titulo_Pagar& l = Selecionados({501});
  TScriptedDriver s;
  s.Reply(mrOk);
  platform::db::FailNthWrite(1);
  EXPECT_THROW(l.b_solicitacaoClick(nullptr), platform::Exception);
  platform::db::FailNthWrite(0);
  EXPECT_EQ(Pedidos(), "");
  Application->OnException = nullptr;
}

}  // namespace
}  // namespace payables
