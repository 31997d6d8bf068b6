// Output_test.cpp - PDF and PNG read back, the devices of the report face,
// the preview control.
//
// PDFs are read back with poppler's pdftotext and pdfinfo (poppler-utils),
// which know nothing of how they were written.
#include "platform/print/Devices.h"
#include "platform/print/Render.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"

#include "platform/db/MemoryData.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace platform::print;
namespace fs = std::filesystem;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;
using platform::vcl::TScriptedDriver;

using teste::PdfInfo;
using teste::PdfText;
using teste::Slurp;

// A directory of its own for each test, removed with its content. The process id separates test
// programs running at once, and the object's address separates two of these alive in one program.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("print-test-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

/// A report of the face under test: header label, detail field, footer page.
struct Relatorio {
  // ds is built from the address of data, so data has to be declared first. The bands and elements
  // are created with rep as their owner and nothing here deletes them.
  TRxMemoryData data;
  TDataSource ds{&data};
  TppReport rep;
  TppDBPipeline pipe;
  TppHeaderBand* header = new TppHeaderBand(&rep);
  TppDetailBand* detail = new TppDetailBand(&rep);
  TppFooterBand* footer = new TppFooterBand(&rep);

  // The number of rows sets the number of pages: the tests use 150 rows for a report of three
  // pages, and up to 5 where one page is enough.
  explicit Relatorio(int rows) {
    data.AddField("DESCRICAO", TFieldType::ftString, 60);
    data.Open();
    for (int i = 1; i <= rows; ++i) data.AppendRecord({"Inconsistência nº " + std::to_string(i)});
    pipe.DataSource = &ds;
    rep.DataPipeline = &pipe;
    rep.Title = "Relação";
    for (TReportBand* b : std::initializer_list<TReportBand*>{header, detail, footer}) b->SetReport(&rep);
    header->Height = 24;
    detail->Height = 16;
    footer->Height = 18;
    auto* t = new TppLabel(&rep);
    t->SetBand(header);
    t->Caption = "Relação Inconsistências Contabilização";
    t->Width = 400;
    auto* f = new TppDBText(&rep);
    f->SetBand(detail);
    f->DataField = "DESCRICAO";
    f->Width = 300;
    auto* p = new TppSystemVariable(&rep);
    p->SetBand(footer);
    // Prints the page and the total, as in "Página 3 de 3", so the text depends on how many pages
    // the whole report comes to.
    p->Data = vtPageSetDesc;
    p->Width = 200;
  }
};

// GTEST_FAIL returns at once: without the poppler tools this test fails and is not skipped.
TEST(Output, PdfReadsBackWithPopplerAndKeepsThePageSize) {
  if (!teste::Have("pdftotext") || !teste::Have("pdfinfo")) GTEST_FAIL() << "poppler-utils is not installed";
  TempDir dir;
  Relatorio r(150);
  r.rep.DeviceType = "PDFFile";
  // With the dialog on, Print would wait for an answer, and no TScriptedDriver is here to give
  // one.
  r.rep.ShowPrintDialog = false;
  r.rep.TextFileName = (dir.path / "saida.pdf").string();
  r.rep.Print();
  EXPECT_EQ(PdfInfo(r.rep.TextFileName, "Pages"), "3");
  // A4 is 210 x 297 mm, and at 72 points per 25.4 mm that is 595.276 x 841.89 points.
  EXPECT_EQ(PdfInfo(r.rep.TextFileName, "Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(PdfInfo(r.rep.TextFileName, "Title"), "Relação");
  const std::string text = PdfText(r.rep.TextFileName, true);
  EXPECT_NE(text.find("Relação Inconsistências Contabilização"), std::string::npos);
  // The last row and the last footer prove that the text runs through all three pages, not just
  // the first.
  EXPECT_NE(text.find("Inconsistência nº 150"), std::string::npos);
  EXPECT_NE(text.find("Página 3 de 3"), std::string::npos);
  // Landscape pages are turned.
  r.rep.Page.Orientation = TPrinterOrientation::poLandscape;
  // Prints again over the same file, so the sizes read next come from the second run.
  r.rep.Print();
  EXPECT_EQ(PdfInfo(r.rep.TextFileName, "Page size"), "841.89 x 595.276 pts (A4)");
}

TEST(Output, PngIsThePageAtTheResolution) {
  Relatorio r(3);
  const TReportDocument& doc = r.rep.Generate();
  // 210 x 297 mm is 793.7 x 1122.5 pixels at 96 dpi and 396.9 x 561.3 at 48. The sizes are rounded
  // to the nearest pixel: 561 would be 562 if they were rounded up.
  for (double dpi : {96.0, 48.0}) {
    const std::string png = RenderPNG(doc, 0, dpi);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads a big-endian 32-bit number. In a PNG the 8-byte signature and the length and name of
    // the IHDR chunk take 16 bytes, so the width is at 16 and the height at 20; the size check
    // above covers both.
    const auto be32 = [&](std::size_t at) {
      return (unsigned(static_cast<unsigned char>(png[at])) << 24) |
             (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
             (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) |
             unsigned(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), dpi == 96 ? 794u : 397u);
    EXPECT_EQ(be32(20), dpi == 96 ? 1123u : 561u);
    EXPECT_NE(DecodeImage(png), nullptr);
  }
  // Pages count from 0 and three rows make one page, so 1 and -1 are both outside; the renderers
  // answer with an empty string and do not throw.
  EXPECT_EQ(RenderPNG(doc, 1), "");
  EXPECT_EQ(RenderText(doc, -1), "");
}

TEST(Output, PdfThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  TempDir dir;
  Relatorio r(2);
  r.rep.DeviceType = "PDF";
  r.rep.ShowPrintDialog = false;
  // The folder "falta" does not exist. The check at the end that the directory is empty also shows
  // that Print did not create it.
  r.rep.TextFileName = (dir.path / "falta" / "saida.pdf").string();
  EXPECT_THROW(r.rep.Print(), EPrintError);
  r.rep.TextFileName = "";
  EXPECT_THROW(r.rep.Print(), EPrintError);
  r.rep.DeviceType = "Fax";
  EXPECT_THROW(r.rep.Print(), EPrintError);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

using platform::os::FakeShell;

// FakeShell stands in for the system: chamadas holds the command lines and impressos the bytes
// handed to lp, which can be checked after the temporary file is gone.
TEST(Output, PrinterGetsThePdfAfterTheDialog) {
  platform::vcl::ClearTranscript();
  FakeShell shell;
  Relatorio r(5);
  r.rep.DeviceType = "Printer";
  {
    TScriptedDriver script;
    script.Reply(platform::vcl::mrCancel);  // the print dialog
    r.rep.Print();
    EXPECT_TRUE(script.Done());
  }
  // A cancelled dialog ends Print without an error and without starting lp.
  EXPECT_TRUE(shell.chamadas.empty());
  {
    TScriptedDriver script;
    script.Reply(platform::vcl::mrOk);
    r.rep.Print();
  }
  ASSERT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(shell.impressos[0].substr(0, 5), "%PDF-");
  ASSERT_EQ(shell.chamadas.size(), 1u);
  const std::string lp = shell.chamadas[0];
  ASSERT_EQ(lp.rfind("start lp /", 0), 0u) << lp;  // an absolute path, never an option
  EXPECT_FALSE(fs::exists(lp.substr(std::strlen("start lp ")))) << "the temporary went away";
  // The temporary file may go only after lp has finished with it, which is why the wait matters.
  EXPECT_EQ(shell.esperasComPrazo, 1) << "lp was waited for";
  shell.chamadas.clear();
  // Without a printer or a number of copies the command above had neither -d nor -n; given here,
  // both come before the path.
  SendToPrinter(r.rep.Generate(), "laser", 3);
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0].rfind("start lp -d laser -n 3 /", 0), 0u) << shell.chamadas[0];
  // the dialog offers the report's printer; the answer chooses another, then the copies, and they stay the report's
  r.rep.PrinterName = "epson";
  // The rounds build on each other. "laser" replaces "epson" as the printer; "2" is a number and
  // so is taken as the copies, and its command still has -d laser from the round before.
  for (const char* resposta : {"laser", "2"}) {
    shell.chamadas.clear();
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    script.ReplyText(resposta);
    r.rep.Print();
    ASSERT_EQ(platform::vcl::Transcript().size(), 1u);
    EXPECT_EQ(platform::vcl::Transcript()[0].answer, std::string("OK ") + resposta);
    ASSERT_EQ(shell.chamadas.size(), 1u);
    EXPECT_EQ(shell.chamadas[0].rfind(resposta == std::string("laser") ? "start lp -d laser /" : "start lp -d laser -n 2 /", 0), 0u)
        << shell.chamadas[0];
  }
  std::string impressora = "laser";
  int copias = 2;
  {
    TScriptedDriver script;
    script.Reply(platform::vcl::mrCancel);
    // Cancelling returns false and leaves both variables as they were.
    EXPECT_FALSE(ChoosePrinter(impressora, copias));
  }
  EXPECT_EQ(impressora, "laser");
  EXPECT_EQ(copias, 2);
  // a window's dialog answers both, "printer\ncopies"; an empty printer keeps the one offered
  for (auto [resposta, nome, n] : {std::tuple{"matricial\n4", "matricial", 4}, std::tuple{"\n1", "matricial", 1},
                                   std::tuple{"laser\nx", "laser", 1}}) {
    // Each round starts from the values the last one left. "\n1" keeps matricial, while "laser\nx"
    // has no number for the copies and ends with 1, which was also the count before it.
    TScriptedDriver script;
    script.ReplyText(resposta);
    EXPECT_TRUE(ChoosePrinter(impressora, copias));
    EXPECT_EQ(impressora, nome) << resposta;
    EXPECT_EQ(copias, n) << resposta;
  }
  r.rep.ShowPrintDialog = false;
  // lp does not start. The dialog is off, so the exception can come from the sending alone.
  shell.naoInicia = true;
  EXPECT_THROW(r.rep.Print(), EPrintError);
}

TEST(Viewer, ZoomScrollAndPages) {
  Relatorio r(150);
  TppViewer viewer;
  viewer.SetBounds(0, 0, 860, 600);
  viewer.SetReport(&r.rep);
  int pageChanges = 0, statusChanges = 0;
  viewer.OnPageChange = [&](platform::vcl::TObject*) { ++pageChanges; };
  viewer.OnStatusChange = [&](platform::vcl::TObject*) { ++statusChanges; };
  // Runs the report into the viewer, which then shows page 1 and fires each of the two events
  // once.
  viewer.Producer()->PrintToDevices();
  ASSERT_EQ(viewer.PageCount(), 3);
  EXPECT_EQ(viewer.AbsolutePageNo(), 1);
  EXPECT_EQ(viewer.Status(), "Página 1 de 3");
  EXPECT_EQ(pageChanges, 1);
  EXPECT_EQ(statusChanges, 1);

  // Page width: the page and its dead space fill the width.
  EXPECT_NEAR(viewer.Zoom(), (860 - 60) / MMToPixels(210), 1e-9);
  viewer.SetZoomSetting(TZoomSetting::zs100Percent);
  EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
  const double normal = viewer.Zoom();
  viewer.SetZoomPercentage(100);
  EXPECT_DOUBLE_EQ(viewer.Zoom(), normal);
  viewer.SetZoomSetting(TZoomSetting::zsWholePage);
  // 60 is the dead space around the page, both sides together. The whole page fits by height: 540
  // / 1122.5 is about 0.48.
  EXPECT_NEAR(viewer.Zoom(), (600 - 60) / MMToPixels(297), 1e-9);

  viewer.SetZoomSetting(TZoomSetting::zs100Percent);
  TViewerScrollBar& v = viewer.ScrollBox().VertScrollBar;
  // At 100% the page is 1123 high and the dead space 60, so the range is 1183; with 600 visible
  // the last position is 583. Positions outside 0 to 583 are brought to the nearer end.
  EXPECT_EQ(v.Range(), 1123 + 60);
  EXPECT_EQ(v.MaxPosition(), 1123 + 60 - 600);
  v.SetPosition(100000);
  EXPECT_EQ(v.Position(), v.MaxPosition());
  v.SetPosition(-5);
  EXPECT_EQ(v.Position(), 0);
  // Scrolled down first, so that the return to the top on the next page can be seen.
  v.SetPosition(200);
  viewer.NextPage();
  EXPECT_EQ(viewer.AbsolutePageNo(), 2);
  EXPECT_EQ(v.Position(), 0);  // a new page shows from its top
  // Page numbers here start at 1 and are held to the pages there are: 99 goes to 3 and -4 to 1.
  viewer.GotoPage(99);
  EXPECT_EQ(viewer.AbsolutePageNo(), 3);
  viewer.GotoPage(-4);
  EXPECT_EQ(viewer.AbsolutePageNo(), 1);
  EXPECT_EQ(viewer.Status(), "Página 1 de 3");
  EXPECT_NE(viewer.DisplayText().find("=== page 1/3"), std::string::npos);
  EXPECT_EQ(viewer.PagePNG().substr(1, 3), "PNG");
}

// The viewer does not own its report. It is declared outside the block to outlive the report,
// whose destruction must clear the pointer the viewer holds.
TEST(Viewer, ForgetsAReportThatGoes) {
  TppViewer viewer;
  {
    Relatorio r(1);
    viewer.SetReport(&r.rep);
    EXPECT_EQ(viewer.Report(), &r.rep);
  }
  EXPECT_EQ(viewer.Report(), nullptr);
  viewer.Print();  // nothing to print, nothing happens
}

// DeviceType is left at its default, which opens the preview window. Print returns only once the
// window closes, so all the steps are queued in the script beforehand.
TEST(Preview, ScreenDeviceShowsTheLayersWindow) {
  platform::vcl::ClearTranscript();
  Relatorio r(150);
  TempDir dir;
  const std::string file = (dir.path / "copia.pdf").string();
  TScriptedDriver script;
  script
      .On("ppPrintPreview",
          [&](platform::vcl::TCustomForm& f) {
            // A failed ASSERT_NE returns from this lambda only; the window would still get the
            // steps that follow.
            auto* p = dynamic_cast<TReportPreview*>(&f);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Viewer->PageCount(), 3);
            EXPECT_EQ(f.Caption(), "Relação");
            EXPECT_EQ(f.WindowState, platform::vcl::TWindowState::wsMaximized);
            platform::vcl::UserKey(f, "PgDn");
            EXPECT_EQ(p->Viewer->AbsolutePageNo(), 2);
            platform::vcl::UserClick(f, "LastPage");
            EXPECT_EQ(p->Viewer->AbsolutePageNo(), 3);
          })
      .On("ppPrintPreview", [](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, "SaveReport"); })
      .ReplyText(file)
      .On("ppPrintPreview", [](platform::vcl::TCustomForm& f) { platform::vcl::UserKey(f, "Esc"); });
  // The steps run in order: turn the pages, click SaveReport, answer its dialog with the file
  // name, close with Esc. Done() is false if one was not reached.
  r.rep.Print();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Slurp(file).substr(0, 5), "%PDF-");
}

}  // namespace

namespace {

/// Counts the pixels of a binary PGM (pdftoppm -gray) that are neither black nor white.
int greyPixels(const std::string& pgm) {
  // "P5\nW H\n255\n" then the bytes
  std::size_t at = 0;
  // Skips "P5", width, height and maximum, each with the one whitespace byte after it. For "P5\n8
  // 1\n255\n" at ends at 11, the first pixel. No more whitespace may be skipped, since a pixel can
  // have the same value. Header comments are not handled.
  for (int fields = 0; fields < 4 && at < pgm.size(); ++fields) {
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    ++at;
  }
  int n = 0;
  for (; at < pgm.size(); ++at) {
    const auto v = static_cast<unsigned char>(pgm[at]);
    // Values up to 16 count as black and from 240 as white, which leaves room for small rounding
    // differences.
    if (v > 16 && v < 240) ++n;
  }
  return n;
}

}  // namespace

TEST(Output, UnsmoothedPictureKeepsSharpEdgesInThePdf) {
  if (!teste::Have("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
  // Eight picture pixels, black and white in turn, stretched over 400 x 40:
  // unsmoothed each becomes a sharp 50-pixel block; smoothed the edges blur.
  TMonoPicture bars(8, 1);
  // Columns 0, 2, 4 and 6 become black and the odd ones stay white.
  for (int x = 0; x < 8; x += 2) bars.SetBlack(x, 0, true);
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "sharp");
    // A new directory each round, so the search below finds the .pgm of this round and not the one
    // before.
    TempDir dir;
    TppReport rep;
    auto* band = new TppTitleBand(&rep);
    band->SetReport(&rep);
    band->Height = 60;
    auto* img = new TReportImage(&rep);
    img->SetBand(band);
    img->Left = 3;  // not on a pixel boundary of the page either way
    img->Top = 7;
    img->Width = 400;
    img->Height = 40;
    img->Stretch = true;
    img->Smooth = smooth;
    img->Picture = bars.Png();
    const fs::path pdf = dir.path / "barras.pdf";
    SavePDF(rep.Generate(), pdf.string());
    // Draws only the top left 2000 x 400 pixels of page one at 300 dpi. pdftoppm adds the page
    // number to the name it is given, so the result is found by its extension.
    teste::Run("pdftoppm -r 300 -gray -f 1 -l 1 -x 0 -y 0 -W 2000 -H 400 '" + pdf.string() + "' '" +
               (dir.path / "p").string() + "'");
    std::string pgm;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().extension() == ".pgm") pgm = Slurp(e.path());
    // With the limits in the comment below, the sharp picture has at most 8 x 167 + 2 x 1667 =
    // 4670 grey pixels, under the 5000 allowed.
    ASSERT_FALSE(pgm.empty());
    // Sharp: only the anti-aliased rims of the blocks (a pixel column or row
    // per edge, 8 edges x 167 rows + 2 x 1667 columns at most).
    if (smooth)
      EXPECT_GT(greyPixels(pgm), 20000);
    else
      EXPECT_LT(greyPixels(pgm), 5000);
  }
}

TEST(Output, MonochromePageAndItsStretchedPart) {
  Relatorio r(3);
  const TReportDocument& doc = r.rep.Generate();
  const TMonoPicture page = RenderMonochrome(doc, 0);
  EXPECT_EQ(page.Width(), 794);
  EXPECT_EQ(page.Height(), 1123);
  int black = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) black += page.Black(x, y);
  EXPECT_GT(black, 100);  // the texts
  // A page that does not exist gives an empty picture, as RenderPNG gives an empty string.
  EXPECT_TRUE(RenderMonochrome(doc, 1).Empty());
  // A part taken out and stretched to twice its size.
  TMonoPicture p(4, 2);
  p.SetBlack(1, 0, true);
  p.SetBlack(3, 1, true);
  // The source is given by its edges, right and bottom excluded: columns 1 to 3 and rows 0 to 1, a
  // 3 x 2 part made 6 x 4. Each pixel becomes a 2 x 2 block, so black (1, 0) covers columns 0-1 of
  // rows 0-1, and (3, 1) columns 4-5 of rows 2-3.
  const TMonoPicture part = p.Stretched(1, 0, 4, 2, 6, 4);
  ASSERT_EQ(part.Width(), 6);
  ASSERT_EQ(part.Height(), 4);
  EXPECT_TRUE(part.Black(0, 0) && part.Black(1, 1) && !part.Black(2, 0));
  EXPECT_TRUE(part.Black(5, 3) && part.Black(4, 2) && !part.Black(3, 3));
  EXPECT_NE(DecodeImage(part.Png()), nullptr);
  // Reading outside the picture gives white.
  EXPECT_FALSE(part.Black(-1, 0));
}

// The codes are drawn into a PDF, turned into an image and read by zbarimg, so the bars are
// checked by a program that shares nothing with the encoder.
TEST(Output, BarCodeReadsBackWithZbar) {
  if (!teste::Have("pdftoppm") || !teste::Have("zbarimg")) GTEST_FAIL() << "poppler-utils or zbar-tools missing";
  // a 44-digit access key (subset C), a text (subset B) from a field; what
  // cannot be encoded draws nothing
  TRxMemoryData data;
  data.AddField("CHAVE", TFieldType::ftString, 60);
  data.Open();
  data.AppendRecord({"35261212345678000195550010000000121000001013"});
  TDataSource ds{&data};
  TppDBPipeline pipe;
  pipe.DataSource = &ds;
  TppReport rep;
  rep.DataPipeline = &pipe;
  auto* band = new TppDetailBand(&rep);
  band->SetReport(&rep);
  band->Height = 200;
  auto* chave = new TppDBBarCode(&rep);
  chave->SetBand(band);
  chave->DataField = "CHAVE";
  chave->Left = 20;
  chave->Width = 360;
  chave->Height = 40;
  // This class takes its text from Caption, as the TTextSource argument says; the one above reads
  // it from DataField.
  auto* texto = new TReportBarCode(&rep, TTextSource::Caption);
  texto->SetBand(band);
  texto->Caption = "NF-e 123/ab";
  texto->Left = 20;
  texto->Top = 80;
  texto->Width = 300;
  texto->Height = 40;
  auto* nada = new TReportBarCode(&rep, TTextSource::Caption);
  nada->SetBand(band);
  nada->Caption = "ção";
  nada->Top = 140;
  const TReportDocument& doc = rep.Generate();
  int barras = 0;
  // The unencodable code is placed at 140 and the other two start higher, at 0 and 80, so a filled
  // rectangle from 140 down could only be one of its bars.
  for (const auto& op : doc.pages[0].ops) barras += op.kind == TDrawKind::Fill && op.y >= 140 ? 1 : 0;
  EXPECT_EQ(barras, 0);
  TempDir dir;
  const fs::path pdf = dir.path / "barras.pdf";
  SavePDF(doc, pdf.string());
  // The key has 22 digit pairs; with start and check that is 24 symbols of 11 modules, plus 13 for
  // the stop: 277 modules in a width of 360. The narrowest bars are thus little more than one unit
  // wide and need a fine resolution to be read.
  teste::Run("pdftoppm -r 300 -png -f 1 -l 1 '" + pdf.string() + "' '" + (dir.path / "p").string() + "'");
  std::string png;
  for (const auto& e : fs::directory_iterator(dir.path))
    if (e.path().extension() == ".png") png = e.path().string();
  ASSERT_FALSE(png.empty());
  const std::string lidos = teste::Run("zbarimg -q --raw '" + png + "'");
  // With --raw zbarimg writes just the content, one code a line. The newline in the expected text
  // makes sure that nothing follows the last character.
  EXPECT_NE(lidos.find("35261212345678000195550010000000121000001013\n"), std::string::npos) << lidos;
  EXPECT_NE(lidos.find("NF-e 123/ab\n"), std::string::npos) << lidos;
  EXPECT_TRUE(Code128Modules("").empty());
  // The result has one entry per bar or space: six for each symbol and seven for the stop, here
  // 25. Two digits share one symbol in subset C.
  EXPECT_EQ(Code128Modules("12").size(), 6u * 3 + 7) << "start, one pair, check, stop";
}
