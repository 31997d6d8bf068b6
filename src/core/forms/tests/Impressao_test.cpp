// Impressao_test.cpp - the report forms and what the lists print: the
// "print" permission, the wrapped report buttons, the spreadsheet and PDF
// exports read back, the export dialog, a list printing a grid view (a list
// printing its data grid: EntryGrid_test.cpp).
//
// Spreadsheets are read back with Python's zipfile (the sheet's XML as the
// file holds it), PDFs with poppler's pdftotext.
#include "core/forms/C_EntryGrid5.h"
#include "core/forms/C_Print_Form.h"
#include "core/forms/C_Print_Form5.h"
#include "core/forms/U_Preview.h"
#include "core/forms/U_RelatorioExportar.h"
#include "core/tests/TelaSuite.h"

#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/Devices.h"
#include "platform/print/Viewer.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <filesystem>
#include <fstream>

namespace core {
namespace {

using namespace platform::vcl;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;
using platform::os::FakeShell;
using platform::print::TppReport;
namespace fs = std::filesystem;

using platform::print::teste::Have;
using platform::print::teste::PdfText;
using platform::print::teste::Slurp;
using platform::print::teste::ZipMember;

/// The <c> element of a cell ("A2"), as written in the sheet.
std::string celula(const std::string& folha, const std::string& ref) {
  const std::size_t at = folha.find("<c r=\"" + ref + "\"");
  if (at == std::string::npos) return {};
  std::size_t end = folha.find("</c>", at);
  const std::size_t shortEnd = folha.find("/>", at);
  if (shortEnd != std::string::npos && shortEnd < end && folha.find('>', at) == shortEnd + 1) end = shortEnd;
  return folha.substr(at, end - at);
}

/// A text cell (shared or inline string), as against a number.
bool texto(const std::string& c) {
  return c.find("t=\"s\"") != std::string::npos || c.find("t=\"inlineStr\"") != std::string::npos;
}

class Impressao : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    dir = fs::temp_directory_path() / ("impressao-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::RestoreDefaultFormatSettings();
  }
  void TearDown() override {
    fs::remove_all(dir);
    TelaSuite::TearDown();
  }
  fs::path dir;
};

// ---- the print permission and the wrapped buttons -------------------------------------

/// A report form whose preview shows a small report.
class TF_Teste : public TF_Print_Form {
 public:
  explicit TF_Teste(TComponent* owner) : TF_Print_Form(owner) { SetName("F_Teste"); }
  void B_VisualizaClick(TObject*) override {
    ++previews;
    if (onPreview) onPreview();
  }
  int previews = 0;
  std::function<void()> onPreview;
};

TEST_F(Impressao, PermissaoDeImprimirAoMostrar) {
  struct Caso {
    const char* nome;
    const char* usuario;
    const char* linha;  // an extra row of TALVO.PERMISSAO_ACAO
    bool pode;
  };
  const Caso casos[] = {
      {"the demo user may print from every form", suite::kDemoUser, nullptr, true},
      {"a user without a row may not", "OUTRO", nullptr, false},
      {"a refusal for this form wins over the grant for all",
       suite::kDemoUser, "INSERT INTO TALVO.PERMISSAO_ACAO VALUES ('DEMO', 'F_Teste', 'print', 0)", false},
      {"a grant for this form only", "OUTRO",
       "INSERT INTO TALVO.PERMISSAO_ACAO VALUES ('OUTRO', 'F_TESTE', 'PRINT', 1)", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO.PERMISSAO_ACAO WHERE USUARIO = 'OUTRO' OR FORMULARIO <> '*'");
    if (c.linha) Exec(c.linha);
    session->SetUser(c.usuario, 7);
    auto* f = Create<TF_Teste>(Application);
    f->Show();
    EXPECT_EQ(f->B_Imprime->Enabled(), c.pode);
    EXPECT_EQ(f->B_Visualiza->Enabled(), c.pode);
    f->Hide();
    f->Free();
  }
}

TEST_F(Impressao, SegundoCliqueEmVisualizaEnquantoORelatorioRodaNadaFaz) {
  auto* f = Create<TF_Teste>(Application);
  auto* campo = new TEdit(f);
  campo->SetName("Edit1");
  campo->SetParent(f);
  int saidas = 0;
  campo->OnExit = [&](TObject*) { ++saidas; };
  bool aninhado = true;
  f->onPreview = [&] {
    EXPECT_EQ(saidas, 1) << "the pending exit ran first";
    if (!aninhado) return;
    aninhado = false;
    // A second press while the first report is being prepared: a silent abort.
    EXPECT_THROW(UserClick(*f, "B_Visualiza"), platform::EAbort);
  };
  TScriptedDriver s;
  s.On("F_Teste", [](TCustomForm& form) {
    UserFocus(form, "Edit1");
    UserClick(form, "B_Visualiza");
  });
  s.On("F_Teste", [](TCustomForm& form) {
    UserClick(form, "B_Visualiza");  // the first one done: this one runs
    form.Close();
  });
  f->ShowModal();
  EXPECT_TRUE(s.Done()) << s.Pending();
  EXPECT_EQ(f->previews, 2);
  f->Free();
}

// ---- exports --------------------------------------------------------------------------

/// Rows whose text column reads as numbers and dates.
struct Dados {
  TRxMemoryData q;
  Dados() {
    q.AddField("CODIGO", TFieldType::ftString, 10);  // text that reads as a number
    q.AddField("VALOR", TFieldType::ftFloat);
    q.AddField("QUANDO", TFieldType::ftString, 10);  // text that reads as a date
    q.AddField("DATA", TFieldType::ftDateTime);
    q.AddField("NOME", TFieldType::ftString, 30);
    q.Open();
    q.AppendRecord({"00123", 12.5, "07/05/2024", platform::Variant::FromDate(platform::EncodeDate(2024, 5, 7)),
                    "Fornecedor de nome bem comprido"});
    q.AppendRecord({"ABC", platform::Variant::Null(), "ontem", platform::Variant::Null(), "Beta"});
    q.First();
  }
};

TEST_F(Impressao, NumerosContraTextoNasDuasExportacoes) {
  if (!Have("python3")) GTEST_FAIL() << "python3 is not installed";
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const fs::path um = dir / "um.xlsx", dois = dir / "dois.xlsx";
  {
    TScriptedDriver s;
    s.Reply(mrOk, "Relatório exportado com sucesso");
    f->exportar_excel(&d.q, um.string(), 0);
    s.Reply(mrNo, "Deseja visualizar a planilha?");
    f->exportar_excel2(&d.q, dois.string());
    EXPECT_TRUE(s.Done()) << s.Pending();
  }
  const std::string a = ZipMember(um, "xl/worksheets/sheet1.xml");
  const std::string b = ZipMember(dois, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // exportar_excel converts whatever converts: "00123" is the number 123,
  // "07/05/2024" the date 45419; "ABC" and "ontem" stay text.
  EXPECT_NE(celula(a, "A2").find("<v>123</v>"), std::string::npos) << celula(a, "A2");
  EXPECT_FALSE(texto(celula(a, "A2")));
  EXPECT_NE(celula(a, "C2").find("<v>45419</v>"), std::string::npos) << celula(a, "C2");
  EXPECT_TRUE(texto(celula(a, "A3")));
  EXPECT_NE(celula(a, "B2").find("<v>12.5</v>"), std::string::npos);
  EXPECT_TRUE(texto(celula(a, "A1"))) << "the header row";
  // NOME widened to its text + 5 (36; the writer adds its padding), CODIGO left at the default.
  EXPECT_NE(a.find("<col min=\"5\" max=\"5\" width=\"36.7"), std::string::npos) << a;
  EXPECT_NE(a.find("<col min=\"1\" max=\"1\" width=\"9.14"), std::string::npos) << a;
  // exportar_excel2 looks at the field types only: text stays text.
  EXPECT_TRUE(texto(celula(b, "A2"))) << celula(b, "A2");
  EXPECT_TRUE(texto(celula(b, "C2")));
  EXPECT_NE(celula(b, "B2").find("<v>12.5</v>"), std::string::npos);
  EXPECT_NE(celula(b, "D2").find("<v>45419</v>"), std::string::npos);
  EXPECT_EQ(celula(b, "B3"), "") << "nulls are left empty";
  const std::string livro = ZipMember(dois, "xl/workbook.xml");
  EXPECT_NE(livro.find("name=\"Relatório\" sheetId=\"1\""), std::string::npos) << livro;
  EXPECT_NE(livro.find("sheetId=\"2\""), std::string::npos);
  // Nothing is left beside the files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  f->Free();
}

TEST_F(Impressao, PerguntaAntesDeSobrescreverEAbreAPlanilha) {
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const fs::path arquivo = dir / "lista.xlsx";
  std::ofstream(arquivo) << "antigo";
  FakeShell shell;
  {
    TScriptedDriver s;
    s.Reply(mrNo, "O Arquivo informado já existe.");
    f->exportar_excel(&d.q, arquivo.string(), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(Slurp(arquivo), "antigo");
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Deseja sobrescrever o arquivo existente?").Reply(mrOk, "Relatório exportado com sucesso");
    f->exportar_excel(&d.q, arquivo.string(), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(Slurp(arquivo).substr(0, 2), "PK");
  // exportar_excel2 overwrites without asking and offers to open the file.
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Exportação concluída!");
    f->exportar_excel2(&d.q, arquivo.string());
    EXPECT_TRUE(s.Done());
  }
  ASSERT_EQ(shell.chamadas, std::vector<std::string>{"open " + arquivo.string()});
  shell.falha = true;
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Exportação concluída!").Reply(mrOk, "Não foi possível iniciar o Microsoft Excel");
    f->exportar_excel2(&d.q, arquivo.string());
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(Transcript().back().caption, ".:: Advertência ::.");
  EXPECT_EQ(Transcript().back().type, TMsgDlgType::mtWarning);
  // A file that cannot be written: the message, nothing left behind.
  {
    TScriptedDriver s;
    s.Reply(mrOk, "Erro ao Gerar Arquivo!");
    f->exportar_excel2(&d.q, (dir / "falta" / "x.xlsx").string());
    EXPECT_TRUE(s.Done());
  }
  f->Free();
}

/// A report of the fixture's rows (the test opens c).
struct RelatorioCadastro {
  teste::Cadastro c;
  TppReport rep;
  platform::print::TppDBPipeline pipe;
  RelatorioCadastro() {
    pipe.DataSource = &c.DS;
    rep.DataPipeline = &pipe;
    auto* detalhe = new platform::print::TppDetailBand(&rep);
    detalhe->SetReport(&rep);
    auto* nome = new platform::print::TppDBText(&rep);
    nome->SetBand(detalhe);
    nome->DataField = "NOME";
  }
};

TEST_F(Impressao, PdfEODialogoDeExportacao) {
  if (!Have("pdftotext")) GTEST_FAIL() << "poppler-utils is not installed";
  RelatorioCadastro r;
  AbreCadastro(r.c);
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const fs::path x = dir / "C:\\x";
  TScriptedDriver s;
  // An empty path is refused; PDF adds ".pdf" to the path; Excel writes the path as given.
  // The dialog makes its own exporting instance beside this one (F_Print_Form5_1).
  s.On("F_RelatorioExportar", [](TCustomForm& form) {
     EXPECT_EQ(static_cast<TF_RelatorioExportar&>(form).cxComboFormaExportar->Text(), "Excel");
     UserClick(form, "B_Localiza");
   })
      .Reply(mrOk, "Não foi informado o caminho")
      .On("F_RelatorioExportar", [&](TCustomForm& form) {
        EXPECT_EQ(form.ActiveControl()->Name(), "caminho");
        UserType(form, "caminho", x.string());
        UserSelect(form, "cxComboFormaExportar", 1);
        UserClick(form, "B_Localiza");
      })
      .Reply(mrOk, "Relatório exportado com sucesso")
      .On("F_RelatorioExportar", [&](TCustomForm& form) { UserClick(form, "b_arquivo"); })
      .ReplyText((dir / "planilha.xlsx").string())
      .On("F_RelatorioExportar", [](TCustomForm& form) {
        UserSelect(form, "cxComboFormaExportar", 0);
        UserClick(form, "B_Localiza");
      })
      .Reply(mrNo, "Deseja visualizar a planilha?")
      .On("F_RelatorioExportar", [](TCustomForm& form) { UserClick(form, "B_Sair"); });
  f->exportar_relatorio(&d.q, &r.rep, 0);
  EXPECT_TRUE(s.Done()) << s.Pending();
  const fs::path pdf = dir / "C:\\x.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(PdfText(pdf).find("O'BRIEN"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "planilha.xlsx"));
  Application->ProcessMessages();  // the dialog goes, and releases its exporting form
  EXPECT_EQ(F_RelatorioExportar, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(F_Print_Form5, nullptr) << "the dialog's own instance went with it";
  {
    TScriptedDriver t;
    t.Reply(mrNo, "O Arquivo informado já existe.");
    f->exportar_pdf(&r.rep, pdf.string());
    EXPECT_TRUE(t.Done());
  }
  f->Free();
}

TEST_F(Impressao, PreviewMostraORelatorioNaJanelaDaBiblioteca) {
  RelatorioCadastro r;
  AbreCadastro(r.c);
  auto* f = Create<TF_Print_Form5>(Application);
  TScriptedDriver s;
  s.On("F_Preview", [](TCustomForm& form) {
    auto& p = static_cast<TF_Preview&>(form);
    EXPECT_EQ(p.ppViewer1->PageCount(), 1);
    EXPECT_NE(p.ppViewer1->DisplayText().find("JOAO"), std::string::npos);
    form.Close();
  });
  f->Preview(f, &r.rep);
  EXPECT_TRUE(s.Done()) << s.Pending();
  Application->ProcessMessages();
  EXPECT_EQ(F_Preview, nullptr) << "released";
  f->Free();
}

// ---- the lists' printing --------------------------------------------------------------

TEST_F(Impressao, AGeracao5ImprimeComOTextoDoIdioma) {
  auto* l = Create<TF_EntryGrid5>(Application);
  l->SetCaption("Cadastro");
  l->MainTable->SQL.Add("SELECT CODIGO, NOME FROM TALVO.TESTE_CADASTRO ORDER BY CODIGO");
  auto* view = new TcxGridDBTableView(l);
  view->SetName("cxGrid1DBTableView1");
  view->DataController.DataSource = l->DS_MainTable.get();
  TcxGridDBColumn* col = view->CreateColumn();
  col->Caption = "Nome";
  col->DataBinding.FieldName = "NOME";
  col->Width = 200;
  l->cxGridTV = view;
  l->Show();
  TScriptedDriver s;
  s.On("QRStandardPreview", [](TCustomForm& form) {
    const std::string page = static_cast<platform::print::TReportPreview&>(form).Viewer->DisplayText();
    EXPECT_NE(page.find("Listagem Cadastro"), std::string::npos) << page;
    EXPECT_NE(page.find("FEIJAO"), std::string::npos);
    form.Close();
  });
  UserClick(*l, "B_Print");
  EXPECT_TRUE(s.Done()) << s.Pending();
  l->Hide();
  l->Free();
}

}  // namespace
}  // namespace core
