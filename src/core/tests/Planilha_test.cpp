// Planilha_test.cpp - grid export and the spreadsheet writers, read back by
// independent readers (openpyxl for .xlsx, xlrd for .xls).
#include "core/Planilha.h"
#include "core/RotinasArquivo.h"

#include "core/tests/Externos.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/cxGrid.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

using namespace core;
using core::teste::CelulasDe;
using core::teste::PastaDeTeste;
using platform::EncodeDate;
using platform::EncodeTime;
using platform::Variant;
using platform::db::TFieldType;
using namespace platform::vcl;
namespace fs = std::filesystem;

namespace {

// Gives the bytes as they are on disk, to show that an old file was left alone.
std::string Le(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A list of products in a grid: text, whole and currency numbers, a masked
/// float, a date, a date and time, a hidden column, a check column, sorted by
/// value, with a footer sum.
struct GradeProdutos {
  platform::db::TRxMemoryData q;
  platform::db::TDataSource ds{&q};
  // The form has no owner and is freed in the destructor, while the grid and the view are created
  // with the form as owner. f must therefore stay declared before them.
  TForm* f = Create<TForm>(nullptr);
  TcxGrid* grid = new TcxGrid(f);
  TcxGridDBTableView* view = new TcxGridDBTableView(f);

  GradeProdutos() {
    q.AddField("CODIGO", TFieldType::ftInteger);
    q.AddField("NOME", TFieldType::ftString, 40);
    q.AddField("VALOR", TFieldType::ftCurrency);
    // This mask must come out in the sheet as #,##0.000.
    q.AddField("PESO", TFieldType::ftFloat).DisplayFormat = ",0.000";
    q.AddField("EMISSAO", TFieldType::ftDate);
    q.AddField("ALTERADO", TFieldType::ftDateTime);
    q.AddField("OBS", TFieldType::ftString, 20);
    q.AddField("ATIVO", TFieldType::ftBoolean);
    q.Open();
    const auto nulo = Variant::Null();
    // FromRaw counts ten-thousandths, so 12345000 is 1234.5 and -32500 in the third record is
    // -3.25. Adding EncodeTime to EncodeDate gives one value, with the time as the fraction of the
    // day.
    q.AppendRecord({1, "Arroz 'tipo 1'", platform::Currency::FromRaw(12345000), 1000.25,
                    Variant::FromDate(EncodeDate(2024, 3, 15)),
                    Variant::FromDate(EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0)), "oculto1",
                    true});
    // 1900-01-01 tests the start of the spreadsheet calendar, which counts a 29 February 1900 that
    // did not exist, so dates before March 1900 are numbered differently. The second date has no
    // time and must get the plain date format.
    q.AppendRecord({2, "Feijão", platform::Currency::FromInt(10), 0.5, Variant::FromDate(EncodeDate(1900, 1, 1)),
                    Variant::FromDate(EncodeDate(2024, 1, 2)), "oculto2", false});
    // Greek and Chinese letters do not fit in one byte a character. The nulls must leave no cell
    // at all. Appending this record last leaves the dataset on record 3, which a test checks after
    // the export.
    q.AppendRecord({3, "Ωmega 中", platform::Currency::FromRaw(-32500), nulo, nulo, nulo, nulo, true});
    f->SetName("F_Produtos");
    grid->SetName("cxGrid1");
    grid->SetParent(f);
    view->SetName("cxGrid1DBTableView1");
    view->DataController.DataSource = &ds;
    grid->AddLevel(view);
    // Returns the column, so the calls below can still set its order or visibility.
    auto coluna = [&](const char* campo, const char* titulo, TcxColumnKind kind = TcxColumnKind::Text) {
      TcxGridColumn* c = view->CreateColumn();
      c->DataBinding.FieldName = campo;
      c->Caption = titulo;
      c->Kind = kind;
      return c;
    };
    coluna("CODIGO", "Código");
    coluna("NOME", "Nome");
    TcxGridColumn* valor = coluna("VALOR", "Valor", TcxColumnKind::Currency);
    // Ascending by value turns the records around: -3.25, 10 and 1234.5 are records 3, 2 and 1.
    valor->SortOrder = TcxDataSortOrder::soAscending;
    coluna("PESO", "Peso");
    coluna("EMISSAO", "Emissão", TcxColumnKind::Date);
    coluna("ALTERADO", "Alterado", TcxColumnKind::Date);
    coluna("OBS", "Obs")->Visible = false;
    coluna("ATIVO", "Ativo", TcxColumnKind::CheckBox);
    view->OptionsView.Footer = true;
    // 1234.5 + 10 - 3.25 is 1241.25. The footer goes to the sheet as formatted text, 1.241,25, and
    // not as a number.
    view->FooterSummaryItems.push_back({valor, "", TcxSummaryKind::skSum, ",0.00"});
  }
  // The body runs before the members are destroyed, so the view goes while the data source and the
  // dataset still exist.
  ~GradeProdutos() { f->Free(); }
};

// The grid as both readers give it back: rows by value, the hidden column left out.
constexpr const char* kGradeLida =
    "aba;Plan1\n"
    "0;0;s;Código;General;1\n0;1;s;Nome;General;1\n0;2;s;Valor;General;1\n"
    "0;3;s;Peso;General;1\n0;4;s;Emissão;General;1\n0;5;s;Alterado;General;1\n"
    "0;6;s;Ativo;General;1\n"
    "1;0;n;3;General;0\n1;1;s;Ωmega 中;General;0\n1;2;n;-3.25;#,##0.00;0\n1;6;b;True;General;0\n"
    "2;0;n;2;General;0\n2;1;s;Feijão;General;0\n2;2;n;10;#,##0.00;0\n2;3;n;0.5;#,##0.000;0\n"
    "2;4;d;1900-01-01 00:00:00;dd/mm/yyyy;0\n2;5;d;2024-01-02 00:00:00;dd/mm/yyyy;0\n"
    "2;6;b;False;General;0\n"
    "3;0;n;1;General;0\n3;1;s;Arroz 'tipo 1';General;0\n3;2;n;1234.5;#,##0.00;0\n"
    "3;3;n;1000.25;#,##0.000;0\n3;4;d;2024-03-15 00:00:00;dd/mm/yyyy;0\n"
    "3;5;d;2024-03-15 10:30:00;dd/mm/yyyy hh:mm:ss;0\n3;6;b;True;General;0\n"
    "4;2;s;1.241,25;General;1\n";

class Exporta : public ::testing::Test {
 protected:
  // The transcript is shared by the tests, so what earlier ones left in it would upset the counts.
  void SetUp() override { ClearTranscript(); }
  /// Runs the export answering the save dialog with `arquivo` and, when the file exists, `substitui`.
  void ExportaComo(const std::string& arquivo, int substitui = mrYes) {
    TScriptedDriver script;
    script.ReplyText(arquivo);
    // The question is expected only when the file is already there. A reply queued without need
    // would stay pending and fail the check below.
    if (fs::exists(arquivo)) script.Reply(substitui, "Arquivo já existe. Deseja substituí-lo?");
    ExportaGridExcel(*g.grid);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  PastaDeTeste pasta{"exporta"};
  GradeProdutos g;
};

TEST_F(Exporta, XlsxEXlsLidosDeVoltaPelosLeitoresIndependentes) {
  // The upper-case extension must choose the .xls writer just as the lower-case one would.
  for (const char* nome : {"produtos.xlsx", "produtos.XLS"}) {
    SCOPED_TRACE(nome);
    // Cleared for each file, so that the count of two entries below holds for one export.
    ClearTranscript();
    ExportaComo(pasta / nome);
    EXPECT_EQ(CelulasDe(pasta / nome), kGradeLida);
    const auto& t = Transcript();
    // The save dialog and the closing message; the file is new, so no question comes between them.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, DialogKind::SaveDialog);
    EXPECT_EQ(t[0].caption, "Exportar dados do grid");
    EXPECT_EQ(t[1].text, "Exportação do grid concluída.");
    EXPECT_EQ(t[1].type, TMsgDlgType::mtInformation);
  }
  EXPECT_EQ(g.q.RecNo(), 3) << "the grid's dataset did not move";
}

TEST_F(Exporta, SemExtensaoAODoFiltroEscolhido) {
  // a name typed without extension takes the chosen filter's: XLSX first, XLS the second
  for (const auto& [filtro, nome, arquivo] :
       {std::tuple{1, "planilha", "planilha.xlsx"}, std::tuple{2, "antiga", "antiga.xls"}}) {
    SCOPED_TRACE(arquivo);
    TScriptedDriver script;
    // The filter number starts at 1 and decides the extension that is added to the bare name.
    script.ReplyFile(pasta / nome, filtro);
    ExportaGridExcel(*g.grid);
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(CelulasDe(pasta / arquivo), kGradeLida);
  }
  // another extension is still refused, and nothing is written
  for (const char* nome : {"planilha.csv", "planilha.xlsx.bak"}) {
    SCOPED_TRACE(nome);
    TScriptedDriver script;
    script.ReplyText(pasta / nome);
    try {
      ExportaGridExcel(*g.grid);
      ADD_FAILURE() << "exported";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "Extensão de arquivo não suportada!");
    }
    EXPECT_FALSE(fs::exists(pasta / nome));
  }
}

// A folder that is not there: a message naming it, nothing written.
TEST_F(Exporta, PastaQueNaoExisteNomeada) {
  const std::string arquivo = pasta / "falta/notas.xlsx";
  TScriptedDriver script;
  script.ReplyText(arquivo);
  try {
    ExportaGridExcel(*g.grid);
    ADD_FAILURE() << "exported";
  } catch (const platform::Exception& e) {
    // The message gives the missing folder, not the full path of the file.
    EXPECT_EQ(e.Message(), "A pasta \"" + std::string(pasta / "falta") + "\" não existe.");
  }
  EXPECT_TRUE(fs::is_empty(pasta.Caminho()));
}

TEST_F(Exporta, ArquivoExistenteECancelado) {
  EXPECT_TRUE(fs::is_empty(pasta.Caminho()));

  // No keeps the old file; Yes replaces it
  std::ofstream(pasta / "velho.xlsx") << "conteúdo antigo";
  ClearTranscript();
  ExportaComo(pasta / "velho.xlsx", mrNo);
  EXPECT_EQ(Le(pasta / "velho.xlsx"), "conteúdo antigo");
  // The save dialog and the question. After No there is no closing message.
  ASSERT_EQ(Transcript().size(), 2u) << "no message after No";
  EXPECT_EQ(Transcript()[1].type, TMsgDlgType::mtConfirmation);
  ExportaComo(pasta / "velho.xlsx", mrYes);
  EXPECT_EQ(CelulasDe(pasta / "velho.xlsx"), kGradeLida);

  // a cancelled dialog ends silently
  ClearTranscript();
  {
    TScriptedDriver script;
    script.Reply(mrCancel);
    ExportaGridExcel(*g.grid);
  }
  // Only the save dialog itself: cancelling brings neither a question nor a message.
  ASSERT_EQ(Transcript().size(), 1u);
  // The one entry is velho.xlsx from the step before.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta.Caminho()), fs::directory_iterator()), 1)
      << "no temporary left behind";
}

TEST_F(Exporta, LinhasDemaisParaOXlsNadaGravado) {
  // With the three records already there this makes 65539, more than the 65536 rows of an .xls
  // sheet even before the titles.
  for (int i = 0; i < 65536; ++i) g.q.AppendRecord({i, "x"});
  try {
    // The export throws inside the helper, so its check for pending replies is not reached here.
    ExportaComo(pasta / "grande.xls");
    ADD_FAILURE() << "exported";
  } catch (const EPlanilhaError& e) {
    EXPECT_NE(e.Message().find("65.536"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(fs::is_empty(pasta.Caminho()));
}

// ---- the writers -----------------------------------------------------------------

TEST(Planilha, TextosLongosEMuitosNaTabelaCompartilhada) {
  PastaDeTeste pasta("planilha_textos");
  // texts enough to fill several SST records: one byte or two a character,
  // repeated texts, a text of each kind longer than one record, one past the cell's limit
  std::vector<std::string> textos;
  for (int i = 0; i < 1500; ++i)
    textos.push_back((i % 3 ? "item " : "ação – ") + std::to_string(i) + std::string(i % 7, 'z'));
  // 20000 bytes, more than the 8224 that one record holds, so the text has to continue in further
  // records. The 6000 Greek letters below do the same with 12000 bytes at two bytes each.
  textos.push_back(std::string(20000, 'L'));
  std::string grego;
  for (int i = 0; i < 6000; ++i) grego += "Ω";
  textos.push_back(grego);
  // Longer than the 32767 characters a cell can hold, so it is expected back cut to that length.
  textos.push_back(std::string(40000, 'C'));
  // These two bytes are not valid UTF-8. The writer must still produce a readable file.
  textos.push_back("inválido \xFF\xFE fim");
  for (const char* ext : {"t.xls", "t.xlsx"}) {
    SCOPED_TRACE(ext);
    // Square brackets are not allowed in a sheet name and are expected back as underscores.
    auto p = TPlanilha::Cria(std::string(ext) == "t.xls" ? FormatoPlanilha::Xls : FormatoPlanilha::Xlsx,
                             pasta / ext, "Textos [1]");
    for (std::size_t i = 0; i < textos.size(); ++i) {
      p->Texto(int(i), 0, textos[i]);
      // Repeats the first ten texts down the second column, so the table has to hand out the same
      // entry many times.
      p->Texto(int(i), 1, textos[i % 10]);  // shared
    }
    // The file appears under its final name only with this call, so it must come before the
    // reading.
    p->Fecha();
    std::string esperado = "aba;Textos _1_\n";
    for (std::size_t i = 0; i < textos.size(); ++i) {
      std::string t = textos[i];
      // Recognised by its size, which no other text in the list has.
      if (t.size() == 40000) t.resize(32767);
      if (i == textos.size() - 1) t = "inválido ÿþ fim";  // single bytes read as Latin-1
      esperado += std::to_string(i) + ";0;s;" + t + ";General;0\n";
      esperado += std::to_string(i) + ";1;s;" + textos[i % 10] + ";General;0\n";
    }
    EXPECT_EQ(CelulasDe(pasta / ext), esperado);
  }
}

TEST(Planilha, XlsGrandeComMaisDe109SetoresDeFat) {
  PastaDeTeste pasta("planilha_grande");
  // 60,000 rows of 8 numbers: a Workbook stream of some 8.6 MB, past what 109 FAT sectors map
  auto p = TPlanilha::Cria(FormatoPlanilha::Xls, pasta / "g.xls", "Números");
  // The cells must be written row by row from left to right. Cell values run from 0 to 479999.
  for (int r = 0; r < 60000; ++r)
    for (int c = 0; c < 8; ++c) p->Numero(r, c, r * 8 + c, "");
  p->Fecha();
  // The sum is 480000 * 479999 / 2 = 115199760000. A sector lost or out of order in the chain
  // would change the count or the sum. One FAT sector maps 128 sectors of 512 bytes, so 109 of
  // them reach about 7.1 MB, less than this stream.
  EXPECT_EQ(CelulasDe(pasta / "g.xls", true), "aba=Números celulas=480000 soma=1.1519976e+11 caracteres=0\n");
}

TEST(Planilha, LimitesOrdemEAlvoIntactoSemFecha) {
  PastaDeTeste pasta("planilha_limites");
  auto xls = TPlanilha::Cria(FormatoPlanilha::Xls, pasta / "l.xls", "x");
  // Rows and columns count from zero, so 65536 and 256 are the first ones outside an .xls sheet.
  EXPECT_THROW(xls->Numero(65536, 0, 1, ""), EPlanilhaError);
  EXPECT_THROW(xls->Numero(0, 256, 1, ""), EPlanilhaError);
  EXPECT_THROW(xls->Largura(256, 10), EPlanilhaError);
  // Row 1 is still accepted after the refused row 65536, so a refused cell does not move the
  // writing position.
  xls->Numero(1, 1, 1, "");
  EXPECT_THROW(xls->Numero(1, 1, 2, ""), EPlanilhaError) << "same cell again";
  EXPECT_THROW(xls->Texto(0, 5, "a"), EPlanilhaError) << "an earlier row";
  auto xlsx = TPlanilha::Cria(FormatoPlanilha::Xlsx, pasta / "l.xlsx", "x");
  // The same position that .xls refuses is valid in .xlsx, whose rows end at index 1048575.
  EXPECT_NO_THROW(xlsx->Numero(65536, 256, 1, ""));
  EXPECT_THROW(xlsx->Numero(1048576, 0, 1, ""), EPlanilhaError);

  // dropped before Fecha: the old file stays and no temporary is left
  std::ofstream(pasta / "l.xls") << "antigo";
  // Destroys the writer without Fecha, which must drop the unfinished work and leave the old file
  // under that name alone.
  xls.reset();
  xlsx.reset();
  EXPECT_EQ(Le(pasta / "l.xls"), "antigo");
  // Only l.xls remains; the .xlsx that was not closed must not exist either.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta.Caminho()), fs::directory_iterator()), 1);
  // a folder that does not exist
  EXPECT_THROW(TPlanilha::Cria(FormatoPlanilha::Xls, pasta / "nao/existe.xls", "x"), platform::Exception);
}

}  // namespace
