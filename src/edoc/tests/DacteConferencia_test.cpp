// DacteConferencia_test.cpp - the DACTE conference report read back from
// its PDF: a page per CT-e and driver, the page label of each CT-e's own
// pages, a CT-e without a driver on one page, each CT-e's own insurance, and
// the "TARIFA" row of the value components.
#include "edoc/printing/U_DacteConferencia.h"

#include "core/RotinasBanco.h"
#include "core/tests/Externos.h"
#include "edoc/tests/CTeSuite.h"
#include "platform/db/Query.h"
#include "platform/print/Document.h"
#include "platform/print/Render.h"
#include "platform/print/ppReport.h"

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

}  // namespace
}  // namespace edoc
