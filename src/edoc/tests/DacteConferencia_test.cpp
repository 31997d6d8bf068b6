// DacteConferencia_test.cpp - the DACTE conference report read back from
// its PDF: a page per CT-e and driver, the page label of each CT-e's own
// pages, a CT-e without a driver on one page, each CT-e's own insurance, and
// the "TARIFA" row of the value components; printed from its preview on the
// CT-e tab.
#include "edoc/printing/U_DacteConferencia.h"

#include "core/forms/U_Preview.h"
#include "edoc/tests/CTeGerenciadorSuite.h"
#include "platform/os/tests/FakeShell.h"

#include "core/RotinasBanco.h"
#include "core/tests/Externos.h"
#include "edoc/tests/CTeSuite.h"
#include "platform/db/Query.h"
#include "platform/print/Document.h"
#include "platform/print/Render.h"
#include "platform/print/ppReport.h"

#include <fstream>
#include <string>

namespace edoc {
namespace {

using platform::Variant;

int conta(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

class DacteConferencia : public teste::CTeSuite {};

TEST_F(DacteConferencia, DoisMotoristasDuasFolhasSemMotoristaUma) {
  refaz();
  // 350.00 of components over 1.4 of unit 02: a tariff of 250
  Exec("INSERT INTO TALVO_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, UNIDADE, TIPO_MEDIDA, QUANTIDADE) "
       "VALUES (3, 700, '02', 'TONELADA', 1.4)");
  cte(701, 1, teste::kChaveCTe701);
  core::LimpaClausulaIn(5);
  for (int id : {700, 701}) core::InsereClausulaIn(5, Variant(id));

  TDacteConferencia dacte(nullptr, false);
  EXPECT_EQ(dacte.Relatorio->Name(), "DacteConferencia");
  EXPECT_EQ(dacte.Abrir(), 3);
  const platform::print::TReportDocument& doc = dacte.Relatorio->Generate();
  ASSERT_EQ(doc.PageCount(), 3);
  core::teste::PastaDeTeste pasta("dacte");
  const std::string pdf = pasta / "dacte.pdf";
  platform::print::SavePDF(doc, pdf);
  const std::string texto = core::teste::SaidaDe("pdftotext -layout " + core::teste::Aspas(pdf) + " -");
  EXPECT_EQ(conta(texto, "Documento Auxiliar de Conhecimento Transporte Eletrônico"), 3) << texto;
  EXPECT_EQ(conta(texto, " 1/2 "), 1);
  EXPECT_EQ(conta(texto, " 2/2 "), 1);
  EXPECT_EQ(conta(texto, " 1/1 "), 1);
  EXPECT_EQ(conta(texto, "ANA MOTORISTA"), 1);
  EXPECT_EQ(conta(texto, "PEDRO CARRETEIRO"), 1);
  // 700's own insurance on its two pages, none on 701's
  EXPECT_EQ(conta(texto, "0601AV"), 2);
  EXPECT_EQ(conta(texto, "SEGURADORA BOI SEGURO"), 2);
  EXPECT_EQ(conta(texto, "TARIFA"), 3);
  EXPECT_EQ(conta(texto, "250,00"), 2);
  EXPECT_EQ(conta(texto, "FRETE PESO POR TONELADA"), 2);
  EXPECT_EQ(conta(texto, "CHAVE: 35260111222333000181550010000000451000000453 NF 000000045"), 2);
  EXPECT_EQ(conta(texto, "RESERVADO AO FISCO"), 3);
}

TEST_F(DacteConferencia, DigitadoAMaoSemFolha) {
  cte(701, 0, teste::kChaveCTe701);
  core::LimpaClausulaIn(25);
  core::InsereClausulaIn(25, Variant(701));
  TDacteConferencia rct(nullptr, true);
  EXPECT_EQ(rct.Relatorio->Name(), "ppRCT");
  EXPECT_EQ(rct.Abrir(), 1);
  const platform::print::TReportDocument& doc = rct.Relatorio->Generate();
  ASSERT_EQ(doc.PageCount(), 1);
  EXPECT_NE(doc.pages[0].text.find("Conhecimento Transporte"), std::string::npos);
  EXPECT_EQ(doc.pages[0].text.find(" 1/1 "), std::string::npos);
}

class DacteConferenciaNaTela : public teste::CTeGerenciadorSuite {};

// The CT-e tab's preview of a CT-e the manager cannot render: the conference
// report in the preview, printed from there through the report's printer.
TEST_F(DacteConferenciaNaTela, VisualizadoEImpresso) {
  using namespace platform::vcl;
  platform::os::FakeShell spooler;
  int previews = 0;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "b_SelecionarTodos");
    TScriptedDriver d;
    d.AutoOk = true;
    d.On("F_Preview", [&](TCustomForm& p) {
      ++previews;
      EXPECT_EQ(static_cast<core::TF_Preview&>(p).ppViewer1->Report()->Name(), "DacteConferencia");
      TScriptedDriver impressora;
      impressora.Reply(mrOk);
      UserClick(p, "B_Imprime");
      EXPECT_TRUE(impressora.Done()) << impressora.Pending() << impressora.Error();
      UserClick(p, "B_Sair");
    });
    UserClick(f, "btnPreview");
    EXPECT_TRUE(d.Done()) << d.Pending() << d.Error();
  });
  EXPECT_EQ(previews, 1);
  ASSERT_EQ(spooler.impressos.size(), 1u) << ::testing::PrintToString(spooler.chamadas);
  core::teste::PastaDeTeste pasta("dacte_impresso");
  const std::string pdf = pasta / "impresso.pdf";
  {
    std::ofstream o(pdf, std::ios::binary);
    o << spooler.impressos[0];
  }
  const std::string texto = core::teste::SaidaDe("pdftotext -layout " + core::teste::Aspas(pdf) + " -");
  for (const char* t : {"DACTE", "Documento Auxiliar de Conhecimento Transporte Eletrônico", "RESERVADO AO FISCO",
                        "AGROPECUARIA BOA VISTA LTDA", " 1/1 "})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

}  // namespace
}  // namespace edoc
