// Listagem_test.cpp - grids printed as listings.
//
// A grid of 300 suppliers wider than an upright page: the listing turns
// the page once, leaves out the column that still does not fit, repeats
// its headers and numbers its pages; the PDF is read back with poppler's
// pdftotext and pdfinfo, the first page is compared with a plain-text
// golden (UPDATE_GOLDEN=1 rewrites it), and a PNG of it is left in the
// build folder to be looked at.
#include "core/forms/U_Listagem.h"
#include "core/forms/U_Listagem5.h"

#include "core/tests/BancoSuite.h"
#include "core/tests/Externos.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/print/Render.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace platform::print;
using core::TF_Listagem;
using core::TF_Listagem5;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;
using platform::vcl::TAlignment;

namespace fs = std::filesystem;

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

/// 300 suppliers and a grid over them: code, name, city, state, date,
/// limit (its right edge at 800: past the upright page), a hidden column,
/// and remarks too wide for a turned page.
struct Fornecedores {
  TRxMemoryData q;
  TDataSource ds{&q};
  platform::vcl::TDBGrid grid;
  explicit Fornecedores(int rows = 300) {
    q.AddField("CODIGO", TFieldType::ftInteger);
    q.AddField("NOME", TFieldType::ftString, 40);
    q.AddField("CIDADE", TFieldType::ftString, 30);
    q.AddField("UF", TFieldType::ftString, 2);
    q.AddField("DATA_CADASTRO", TFieldType::ftDateTime);
    q.AddField("LIMITE", TFieldType::ftFloat);
    q.AddField("INTERNO", TFieldType::ftString, 10);
    q.AddField("OBSERVACAO", TFieldType::ftString, 100);
    q.Open();
    const char* cidades[] = {"Chapecó", "Concórdia", "Xanxerê", "São Miguel do Oeste"};
    for (int i = 1; i <= rows; ++i)
      q.AppendRecord({i, "Fornecedor de Insumos nº " + std::to_string(i), cidades[i % 4], "SC",
                      platform::Variant::FromDate(platform::EncodeDate(2024, 1 + i % 12, 1 + i % 28)),
                      i * 1000.5, "x", "observação"});
    q.First();
    grid.SetDataSource(&ds);
    grid.AddColumn("CODIGO", "Código", 60).Alignment = TAlignment::taRightJustify;
    grid.AddColumn("NOME", "Nome", 250);
    grid.AddColumn("CIDADE", "Cidade", 200);
    grid.AddColumn("UF", "UF", 30).Title.Alignment = TAlignment::taCenter;
    grid.AddColumn("DATA_CADASTRO", "Cadastro", 100);
    auto& limite = grid.AddColumn("LIMITE", "Limite", 100);
    limite.Alignment = limite.Title.Alignment = TAlignment::taRightJustify;
    grid.AddColumn("INTERNO", "Interno", 60).Visible = false;
    grid.AddColumn("OBSERVACAO", "Observação", 300);
  }
};

/// A fixed clock for the date of printing.
struct Relogio {
  Relogio() {
    platform::SetClock([] { return platform::EncodeDate(2024, 5, 7) + platform::EncodeTime(9, 15, 0, 0); });
  }
  ~Relogio() { platform::SetClock(nullptr); }
};

std::vector<std::string> captions(TQRBand& band) {
  std::vector<std::string> v;
  for (int i = 0; i < band.ElementCount(); ++i)
    v.push_back(static_cast<TReportText*>(band.Elements(i))->Caption);
  return v;
}

TEST(Listagem, WideGridTurnsThePageOnceAndLeavesOutWhatStillDoesNotFit) {
  Fornecedores f;
  TF_Listagem rep;
  const int footerLeft = rep.QRSysData2->Left;
  rep.CriaRelatorio(&f.grid);
  EXPECT_EQ(rep.DataSet, &f.q);
  EXPECT_EQ(rep.Page.Orientation, TPrinterOrientation::poLandscape);
  EXPECT_EQ(rep.QRSysData2->Left, footerLeft + 328);
  EXPECT_EQ(captions(*rep.ColumnHeaderBand1),
            (std::vector<std::string>{"Código", "Nome", "Cidade", "UF", "Cadastro", "Limite"}));
  EXPECT_EQ(rep.DetailBand1->ElementCount(), 6);
  // Placed 10 pixels apart, each as wide as its column, aligned as the grid.
  const auto* nome = static_cast<TReportText*>(rep.DetailBand1->Elements(1));
  EXPECT_EQ(nome->Left, 80);
  EXPECT_EQ(nome->Width, 250);
  EXPECT_EQ(nome->DataField, "NOME");
  EXPECT_EQ(static_cast<TReportText*>(rep.ColumnHeaderBand1->Elements(3))->Alignment, TAlignment::taCenter);
  EXPECT_EQ(static_cast<TReportText*>(rep.DetailBand1->Elements(3))->Alignment, TAlignment::taLeftJustify);
  EXPECT_EQ(static_cast<TReportText*>(rep.DetailBand1->Elements(0))->Alignment, TAlignment::taRightJustify);
  EXPECT_FALSE(rep.QRShape1->Enabled);
  EXPECT_FALSE(rep.QRShape2->Enabled);
}

TEST(Listagem, MultiPagePdfReadsBack) {
  Relogio relogio;
  Fornecedores f;
  TF_Listagem rep;
  rep.CriaRelatorio(&f.grid);
  rep.QRLabel1->Caption = "Listagem Fornecedores";
  core::teste::PastaDeTeste pasta("listagem");
  const std::string pdf = pasta / "listagem.pdf";
  rep.ExportToPDF(pdf);
  const std::string info = core::teste::SaidaDe("pdfinfo " + core::teste::Aspas(pdf));
  const std::string text = core::teste::SaidaDe("pdftotext -layout " + core::teste::Aspas(pdf) + " -");
  EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("\nPages:           7\n"), std::string::npos) << info;
  const int pages = rep.PageCount();
  EXPECT_EQ(pages, 7);
  EXPECT_EQ(count(text, "Listagem Fornecedores"), pages);
  EXPECT_EQ(count(text, "Código"), pages);
  EXPECT_EQ(count(text, "TALVO - Sistemas Corporativos"), pages);
  EXPECT_EQ(count(text, "Emissão:"), pages);
  std::vector<int> numbers;  // what follows each "Página:"
  for (std::size_t at = text.find("Página:"); at != std::string::npos; at = text.find("Página:", at + 1))
    numbers.push_back(std::atoi(text.c_str() + text.find_first_not_of(' ', at + std::strlen("Página:"))));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(count(text, "Fornecedor de Insumos nº "), 300);
  EXPECT_NE(text.find("Fornecedor de Insumos nº 300"), std::string::npos);
  EXPECT_EQ(text.find("Observação"), std::string::npos);  // left out
  EXPECT_EQ(text.find("Interno"), std::string::npos);     // hidden
  EXPECT_NE(text.find("07/05/2024 09:15:00"), std::string::npos);
}

TEST(Listagem, FirstPageGoldenAndPicture) {
  Relogio relogio;
  Fornecedores f;
  TF_Listagem rep;
  rep.CriaRelatorio(&f.grid);
  rep.QRLabel1->Caption = "Listagem Fornecedores";
  rep.Prepare();
  const std::string page = RenderText(*rep.Document(), 0);
  const std::string golden = "forms/tests/data/listagem_pagina1.txt";
  if (std::getenv("UPDATE_GOLDEN")) std::ofstream(golden) << page;
  std::ifstream in(golden);
  ASSERT_TRUE(in) << "missing " << golden << " (run from src/core)";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(page, want.str());
  std::ofstream(fs::path(TALVO_TEST_OUTPUT_DIR) / "listagem_pagina1.png", std::ios::binary)
      << RenderPNG(*rep.Document(), 0, 96);
}

TEST(Listagem, WithoutDataAnEmptyFrameAndEmptyDataNothing) {
  {
    platform::vcl::TDBGrid grid;  // no data source
    TF_Listagem rep;
    rep.CriaRelatorio(&grid);
    EXPECT_EQ(rep.ColumnHeaderBand1->ElementCount(), 0);
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);
    EXPECT_NE(RenderText(*rep.Document(), 0).find("Título do Relatório"), std::string::npos);
  }
  {
    Fornecedores f(0);
    TF_Listagem rep;
    rep.CriaRelatorio(&f.grid);
    rep.Prepare();
    EXPECT_EQ(rep.PageCount(), 0);
  }
  {
    TF_Listagem5 rep;  // the other variants take no dataset either
    rep.CriaRelatorio(static_cast<platform::vcl::TDBGrid*>(nullptr));
    rep.CriaRelatorio(static_cast<platform::vcl::TcxGridTableView*>(nullptr));
    rep.Prepare();
    EXPECT_EQ(rep.PageCount(), 1);
  }
}

TEST(Listagem5, ColumnsAndAlignmentByVariant) {
  Fornecedores f;
  const auto alignments = [](TQRBand& band) {
    std::string s;
    for (int i = 0; i < band.ElementCount(); ++i)
      switch (static_cast<TReportText*>(band.Elements(i))->Alignment) {
        case TAlignment::taLeftJustify: s += 'L'; break;
        case TAlignment::taRightJustify: s += 'R'; break;
        case TAlignment::taCenter: s += 'C'; break;
      }
    return s;
  };
  {
    // TDBGrid: every column, even a hidden one; right for numbers only.
    TF_Listagem5 rep;
    rep.CriaRelatorio(&f.grid);
    EXPECT_EQ(captions(*rep.ColumnHeaderBand1),
              (std::vector<std::string>{"Código", "Nome", "Cidade", "UF", "Cadastro", "Limite", "Interno"}));
    EXPECT_EQ(alignments(*rep.ColumnHeaderBand1), "RLLLLRL");
    EXPECT_EQ(alignments(*rep.DetailBand1), "RLLLLRL");
    EXPECT_EQ(rep.ShapeRodape->Enabled, false);
    EXPECT_EQ(rep.QRLabel4->Caption, " TALVO - Sistemas Corporativos");
  }
  platform::vcl::TcxGridDBBandedTableView view;
  view.DataController.DataSource = &f.ds;
  for (int i = 0; i < f.grid.ColumnCount(); ++i) {
    const platform::vcl::TColumn& g = f.grid.Columns(i);
    platform::vcl::TcxGridColumn* c = view.CreateColumn();
    c->Caption = g.Title.Caption;
    c->DataBinding.FieldName = g.FieldName;
    c->Width = g.Width;
    c->Visible = g.Visible;
  }
  {
    // A table view: every column; strings and dates right-aligned too.
    TF_Listagem5 rep;
    rep.CriaRelatorio(static_cast<platform::vcl::TcxGridTableView*>(&view));
    EXPECT_EQ(alignments(*rep.DetailBand1), "RRRRRRR");
  }
  {
    // A banded view: its visible columns only.
    TF_Listagem5 rep;
    rep.CriaRelatorio(&view);
    EXPECT_EQ(captions(*rep.ColumnHeaderBand1),
              (std::vector<std::string>{"Código", "Nome", "Cidade", "UF", "Cadastro", "Limite"}));
  }
}

/// The logo comes from the current company's row; none, or one that is no
/// picture, prints the listing without it and without an error.
class LogoListagem : public core::teste::BancoSuite {};

TEST_F(LogoListagem, LoadedOnceAndLeftOutWhenMissingOrNoPicture) {
  suite::LoadDemoData(*session);
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
  const std::string png = RenderPNG(TReportDocument{{}, {TPageLayout{}}, {}, {}}, 0, 4);
  struct Case {
    const char* name;
    platform::Variant logo;
    int images;
  };
  const Case cases[] = {
      {"png", platform::Variant(png), 7},
      {"no logo", platform::Variant::Null(), 0},
      {"not a picture", platform::Variant(std::string("GIF89a not really")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("UPDATE TALVO_FIS.EMPRESA SET LOGOTIPO = :l", {{"l", c.logo}});
    Fornecedores f;
    TF_Listagem5 rep;
    rep.CriaRelatorio(&f.grid);
    rep.Prepare();
    EXPECT_EQ(rep.QRImage1->Tag(), 1);
    EXPECT_EQ(count(RenderText(*rep.Document()), "[image]"), c.images);
    rep.Prepare();  // the tag keeps it from being read again
    EXPECT_EQ(count(RenderText(*rep.Document()), "[image]"), c.images);
  }
  // Without a database at all the listing still prints.
  database.SetHandle(nullptr);
  Fornecedores f;
  TF_Listagem rep;
  rep.CriaRelatorio(&f.grid);
  rep.Prepare();
  EXPECT_EQ(rep.PageCount(), 7);
}

}  // namespace
