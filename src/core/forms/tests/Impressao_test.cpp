// Impressao_test.cpp - the report forms and what the lists print: the
// "print" permission, the wrapped report buttons, the spreadsheet and PDF
// exports read back, the export dialog, a list printing a grid view (a list
// printing its data grid: EntryGrid_test.cpp).
//
// Spreadsheets are read back with openpyxl, PDFs with poppler's pdftotext
// (core/tests/Externos.h).
#include "core/forms/C_EntryGrid5.h"
#include "core/forms/C_Print_Form.h"
#include "core/forms/C_Print_Form5.h"
#include "core/forms/U_Preview.h"
#include "core/forms/U_RelatorioExportar.h"
#include "core/tests/Externos.h"
#include "core/tests/TelaSuite.h"

#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/Devices.h"
#include "platform/print/Viewer.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace core {
namespace {

using namespace platform::vcl;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;
using platform::os::FakeShell;
using platform::print::TppReport;
namespace fs = std::filesystem;

using teste::Aspas;
using teste::CelulasDe;
using teste::PastaDeTeste;
using teste::SaidaDe;

std::string pdfTexto(const std::string& pdf) { return SaidaDe("pdftotext " + Aspas(pdf) + " -"); }

std::string conteudo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Impressao : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    platform::RestoreDefaultFormatSettings();
  }
  PastaDeTeste pasta{"impressao"};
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
       suite::kDemoUser, "INSERT INTO TALVO.PERMISSAO_ACAO (USUARIO, FORMULARIO, ACAO, PERMITIDO) VALUES ('DEMO', 'F_Teste', 'print', 0)", false},
      {"a grant for this form only", "OUTRO",
       "INSERT INTO TALVO.PERMISSAO_ACAO (USUARIO, FORMULARIO, ACAO, PERMITIDO) VALUES ('OUTRO', 'F_TESTE', 'PRINT', 1)", true},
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
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const std::string um = pasta / "um.xlsx", dois = pasta / "dois.xlsx";
  {
    TScriptedDriver s;
    s.Reply(mrOk, "Relatório exportado com sucesso");
    f->exportar_excel(&d.q, um, 0);
    s.Reply(mrNo, "Deseja visualizar a planilha?");
    f->exportar_excel2(&d.q, dois);
    EXPECT_TRUE(s.Done()) << s.Pending();
  }
  // exportar_excel converts whatever converts: the text "00123" is the
  // number 123 and the text "07/05/2024" a date; "ABC" and "ontem" stay text.
  EXPECT_EQ(CelulasDe(um),
            "aba;Plan1\n"
            "0;0;s;CODIGO;General;0\n0;1;s;VALOR;General;0\n0;2;s;QUANDO;General;0\n"
            "0;3;s;DATA;General;0\n0;4;s;NOME;General;0\n"
            "1;0;n;123;General;0\n1;1;n;12.5;General;0\n1;2;d;2024-05-07 00:00:00;dd/mm/yyyy;0\n"
            "1;3;d;2024-05-07 00:00:00;dd/mm/yyyy;0\n1;4;s;Fornecedor de nome bem comprido;General;0\n"
            "2;0;s;ABC;General;0\n2;2;s;ontem;General;0\n2;4;s;Beta;General;0\n");
  // exportar_excel2 looks at the field types only: text stays text; nulls are left empty.
  EXPECT_EQ(CelulasDe(dois),
            "aba;Relatório\n"
            "0;0;s;CODIGO;General;0\n0;1;s;VALOR;General;0\n0;2;s;QUANDO;General;0\n"
            "0;3;s;DATA;General;0\n0;4;s;NOME;General;0\n"
            "1;0;s;00123;General;0\n1;1;n;12.5;General;0\n1;2;s;07/05/2024;General;0\n"
            "1;3;d;2024-05-07 00:00:00;dd/mm/yyyy;0\n1;4;s;Fornecedor de nome bem comprido;General;0\n"
            "2;0;s;ABC;General;0\n2;2;s;ontem;General;0\n2;4;s;Beta;General;0\n");
  // The added sheet beside "Relatório"; NOME widened to its text + 5 (36
  // characters, which the file keeps as 36.7109375), CODIGO at the default 8.43 (9.140625).
  const std::string py = "/usr/bin/python3 -c \"import openpyxl, sys; wb = openpyxl.load_workbook(sys.argv[1]); "
                         "print(wb.sheetnames, wb.active.column_dimensions['E'].width, "
                         "wb.active.column_dimensions['A'].width)\" ";
  EXPECT_EQ(SaidaDe(py + Aspas(um)), "['Plan1'] 36.7109375 9.140625\n");
  EXPECT_EQ(SaidaDe(py + Aspas(dois)).substr(0, 24), "['Relatório', 'Plan2'] ");
  // Nothing is left beside the files.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta.Caminho()), fs::directory_iterator()), 2);
  f->Free();
}

TEST_F(Impressao, PerguntaAntesDeSobrescreverEAbreAPlanilha) {
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const std::string arquivo = pasta / "lista.xlsx";
  std::ofstream(arquivo) << "antigo";
  FakeShell shell;
  {
    TScriptedDriver s;
    s.Reply(mrNo, "O Arquivo informado já existe.");
    f->exportar_excel(&d.q, arquivo, 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(conteudo(arquivo), "antigo");
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Deseja sobrescrever o arquivo existente?").Reply(mrOk, "Relatório exportado com sucesso");
    f->exportar_excel(&d.q, arquivo, 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(conteudo(arquivo).substr(0, 2), "PK");
  // exportar_excel2 overwrites without asking and offers to open the file.
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Exportação concluída!");
    f->exportar_excel2(&d.q, arquivo);
    EXPECT_TRUE(s.Done());
  }
  ASSERT_EQ(shell.chamadas, std::vector<std::string>{"open " + arquivo});
  shell.falha = true;
  {
    TScriptedDriver s;
    s.Reply(mrYes, "Exportação concluída!").Reply(mrOk, "Não foi possível iniciar o Microsoft Excel");
    f->exportar_excel2(&d.q, arquivo);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(Transcript().back().caption, ".:: Advertência ::.");
  EXPECT_EQ(Transcript().back().type, TMsgDlgType::mtWarning);
  // A file that cannot be written: the message, nothing left behind.
  {
    TScriptedDriver s;
    s.Reply(mrOk, "Erro ao Gerar Arquivo!");
    f->exportar_excel2(&d.q, pasta / "falta/x.xlsx");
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
  RelatorioCadastro r;
  AbreCadastro(r.c);
  Dados d;
  auto* f = Create<TF_Print_Form5>(Application);
  const std::string x = pasta / "C:\\x";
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
        UserType(form, "caminho", x);
        UserSelect(form, "cxComboFormaExportar", 1);
        UserClick(form, "B_Localiza");
      })
      .Reply(mrOk, "Relatório exportado com sucesso")
      .On("F_RelatorioExportar", [&](TCustomForm& form) { UserClick(form, "b_arquivo"); })
      .ReplyText(pasta / "planilha.xlsx")
      .On("F_RelatorioExportar", [](TCustomForm& form) {
        UserSelect(form, "cxComboFormaExportar", 0);
        UserClick(form, "B_Localiza");
      })
      .Reply(mrNo, "Deseja visualizar a planilha?")
      .On("F_RelatorioExportar", [](TCustomForm& form) { UserClick(form, "B_Sair"); });
  f->exportar_relatorio(&d.q, &r.rep, 0);
  EXPECT_TRUE(s.Done()) << s.Pending();
  const std::string pdf = pasta / "C:\\x.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(pdfTexto(pdf).find("O'BRIEN"), std::string::npos);
  EXPECT_TRUE(fs::exists(pasta / "planilha.xlsx"));
  Application->ProcessMessages();  // the dialog goes, and releases its exporting form
  EXPECT_EQ(F_RelatorioExportar, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(F_Print_Form5, nullptr) << "the dialog's own instance went with it";
  {
    TScriptedDriver t;
    t.Reply(mrNo, "O Arquivo informado já existe.");
    f->exportar_pdf(&r.rep, pdf);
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
