// Report_test.cpp - laying bands out into pages, and what the pages hold.
//
// Reports are built with the listing face (QuickRpt.h) over a memory table;
// the pages are read back through the plain-text rendering and the
// document's operations, whose positions are design pixels.
#include "platform/print/QuickRpt.h"
#include "platform/print/Render.h"

#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::print;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

/// Rows NOME = "Linha n", VALOR = n * 1.5, OBS a memo given by the test.
void fill(TRxMemoryData& t, int rows) {
  // Columns are declared before Open, and First puts the cursor back on row 1, which the RecNo
  // checks and the tests that edit "the current row" start from. VALOR of row 1 is 1.5 and of row
  // 2 is 3.
  t.AddField("NOME", TFieldType::ftString, 40);
  t.AddField("VALOR", TFieldType::ftFloat);
  t.AddField("OBS", TFieldType::ftMemo);
  t.Open();
  for (int i = 1; i <= rows; ++i) t.AppendRecord({"Linha " + std::to_string(i), i * 1.5, ""});
  t.First();
}

/// A listing frame: page header with a title, column header, detail of
/// NOME and VALOR (right-aligned), footer with the page number.
struct Listing {
  // Members are built in the order they are declared, so rep must stay first: each band and
  // element below takes its address as owner while the fixture is still being constructed.
  TQuickRep rep;
  TQRBand* header = new TQRBand(&rep);
  TQRBand* columns = new TQRBand(&rep);
  TQRBand* detail = new TQRBand(&rep);
  TQRBand* footer = new TQRBand(&rep);
  TQRLabel* title = new TQRLabel(&rep);
  TQRDBText* nome = new TQRDBText(&rep);
  TQRDBText* valor = new TQRDBText(&rep);
  TQRSysData* page = new TQRSysData(&rep);
  TRxMemoryData data;

  explicit Listing(int rows) {
    fill(data, rows);
    rep.DataSet = &data;
    header->SetBandType(rbPageHeader);
    columns->SetBandType(rbColumnHeader);
    detail->SetBandType(rbDetail);
    footer->SetBandType(rbPageFooter);
    for (TQRBand* b : {header, columns, detail, footer}) b->SetParentReport(&rep);
    // These heights fix the page arithmetic of the tests: 30 + 18 + 20 = 68 px go to the frame and
    // a row takes 14. Changing one of them moves the page breaks the tests expect.
    header->Height = 30;
    columns->Height = 18;
    detail->Height = 14;
    footer->Height = 20;
    title->SetBand(header);
    title->Caption = "Título";
    auto* cap = columns->AddPrintable<TQRLabel>();
    cap->Caption = "Nome";
    nome->SetBand(detail);
    nome->DataField = "NOME";
    // The column starts where its caption does. NOME then ends at 100 and VALOR runs from 200 to
    // 280, which leaves 300 and beyond free for the memos some tests add to this band.
    nome->Left = cap->Left;
    nome->Width = 100;
    valor->SetBand(detail);
    valor->DataField = "VALOR";
    valor->Left = 200;
    valor->Width = 80;
    valor->Alignment = platform::vcl::TAlignment::taRightJustify;
    page->SetBand(footer);
    page->Data = qrsPageNumber;
    page->Caption = "Página: ";
  }
};

// Counts the places where `what` begins. The search resumes one byte after each hit, so
// overlapping hits count too: "aaa" holds "aa" twice.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A4 portrait with 10 mm margins: 1122.5 px of paper, 75.6 px of margins,
// 68 px of header, column header and footer: 979 px of body, 69 rows of 14.
TEST(Layout, RowsFlowOverPagesUnderRepeatedHeaders) {
  // 150 rows at 69 a page give 69, 69 and 12, so the third page is only partly filled and must
  // still carry the whole frame.
  Listing l(150);
  const TReportDocument& doc = l.rep.Generate();
  ASSERT_EQ(doc.PageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const std::string text = RenderText(doc, p);
    EXPECT_EQ(count(text, "Título"), 1);
    EXPECT_EQ(count(text, "Nome"), 1);
    EXPECT_EQ(count(text, "Página: " + std::to_string(p + 1)), 1);
  }
  // Without a page number the rendering covers all the pages, so this total shows that no row is
  // lost or printed twice at a page break.
  const std::string all = RenderText(doc);
  EXPECT_EQ(count(all, "Linha "), 150);
  EXPECT_EQ(count(RenderText(doc, 0), "Linha "), 69);
  // Page index 1 opens with row 70, the first after the 69 of page index 0. The blank after the
  // number is there because VALOR follows on the same line.
  EXPECT_NE(RenderText(doc, 1).find("Linha 70 "), std::string::npos);
  // The dataset did not move.
  EXPECT_EQ(l.data.RecNo(), 1);
}

TEST(Layout, FirstPageHeaderAndLastPageFooterOptions) {
  // 100 rows need two pages whether or not the missing header's 30 px go to rows: 69 + 31, or 72 +
  // 28. One page is then the first and the other the last, so each option is seen both acting and
  // not acting.
  Listing l(100);
  l.rep.FirstPageHeader = false;
  l.rep.LastPageFooter = false;
  const TReportDocument& doc = l.rep.Generate();
  ASSERT_EQ(doc.PageCount(), 2);
  EXPECT_EQ(count(RenderText(doc, 0), "Título"), 0);
  EXPECT_EQ(count(RenderText(doc, 1), "Título"), 1);
  EXPECT_EQ(count(RenderText(doc, 0), "Página: 1"), 1);
  // The search stops at the colon so that a footer with any page number would be found.
  EXPECT_EQ(count(RenderText(doc, 1), "Página:"), 0);
}

TEST(Layout, EmptyDataAndNoData) {
  {
    // Each block builds its own Listing, so an option or a closed dataset in one case cannot reach
    // the next.
    Listing l(0);
    EXPECT_EQ(l.rep.Generate().PageCount(), 0);  // nothing when empty
    // The same report is generated again after the option changes, so the first, empty run must
    // leave nothing behind that affects the second.
    l.rep.PrintIfEmpty = true;
    const TReportDocument& doc = l.rep.Generate();
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(count(RenderText(doc, 0), "Título"), 1);
  }
  {
    Listing l(3);
    l.data.Close();  // a closed dataset counts as empty
    EXPECT_EQ(l.rep.Generate().PageCount(), 0);
  }
  {
    Listing l(3);
    l.rep.DataSet = nullptr;  // no data: the frame and one detail band
    const TReportDocument& doc = l.rep.Generate();
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(count(RenderText(doc, 0), "Título"), 1);
  }
  {
    Listing l(3);
    // The report's own hook is a veto on the whole run: with three rows waiting, clearing the flag
    // still gives zero pages, not a page with an empty frame.
    l.rep.BeforePrint = [](TQuickRep*, bool& print) { print = false; };
    EXPECT_EQ(l.rep.Generate().PageCount(), 0);
  }
}

TEST(Layout, BandBeforePrintCanSkipARow) {
  Listing l(10);
  // The hook runs for each row with the dataset standing on the row about to print, which is why
  // it can decide by reading l.data directly. Clearing `print` drops that band only, and the rows
  // after it go on.
  l.detail->BeforePrint = [&](TQRCustomBand*, bool& print) {
    print = l.data.FieldByName("NOME").AsString() != "Linha 4";
  };
  const std::string text = RenderText(l.rep.Generate());
  EXPECT_EQ(count(text, "Linha "), 9);
  EXPECT_EQ(text.find("Linha 4\n"), std::string::npos);
}

TEST(Layout, TextsAreAlignedAndCutToTheirBoxes) {
  Listing l(1);
  // fill left the cursor on the only row, so Edit changes that one. The new name is far wider than
  // the 100 px box.
  l.data.Edit();
  l.data.FieldByName("NOME").SetAsString("Um nome longo demais para a caixa de cem pixels");
  l.data.Post();
  const TReportDocument& doc = l.rep.Generate();
  const TPageLayout& p = doc.pages[0];
  // Operations are placed from the paper's edge and elements from their band's, so the 10 mm
  // margin, about 37.8 px, is added to each Left and Right before comparing.
  const double left = MMToPixels(10);
  bool sawName = false, sawValue = false, sawTitle = false;
  for (const TDrawOp& op : p.ops) {
    if (op.kind != TDrawKind::Text) continue;
    // A text operation holds no glyphs itself: it names a run in the page's shared glyph list,
    // from firstGlyph on for glyphCount entries.
    const TGlyph& first = p.glyphs[op.firstGlyph];
    const TGlyph& last = p.glyphs[op.firstGlyph + op.glyphCount - 1];
    const std::string t = p.TextOf(op);
    if (t.rfind("Um nome", 0) == 0) {
      sawName = true;
      // The cut text is recognised by its beginning, and being shorter than the original proves
      // that characters were dropped, not merely drawn outside the box.
      EXPECT_LT(t.size(), std::string("Um nome longo demais para a caixa de cem pixels").size());
      EXPECT_GE(first.x, left + l.nome->Left - 0.01);
      EXPECT_LE(last.x, left + l.nome->Right());
    } else if (t == "1,5") {
      sawValue = true;  // right-aligned: ends at the box's right edge
      // x is where a glyph starts, so the last one lies a little before the edge. With the box
      // ending at 280, it must fall between about 307.8 and 317.8 on the paper.
      EXPECT_GT(last.x, left + l.valor->Right() - 10);
      EXPECT_LE(last.x, left + l.valor->Right());
    } else if (t == "Título") {
      sawTitle = true;
      EXPECT_NEAR(first.x, left, 0.01);
    }
  }
  // The checks above sit inside branches, so without these flags a page lacking one of the texts
  // would pass with nothing compared.
  EXPECT_TRUE(sawName && sawValue && sawTitle);
}

TEST(Layout, AutoSizedLabelAlignedToTheBandFollowsTheOrientation) {
  Listing l(1);
  l.title->AlignToBand = true;
  l.title->Alignment = platform::vcl::TAlignment::taRightJustify;
  // 210 mm less two margins of 10 is 190 mm, or 718.1 px. Turned, 297 - 20 = 277 mm is 1046.9 px,
  // which gives 1046: the fraction is dropped, not rounded. Both widths are read before Generate,
  // so the band must follow the page setup at once.
  EXPECT_EQ(l.header->Width(), 718);
  l.rep.Page.Orientation = TPrinterOrientation::poLandscape;
  EXPECT_EQ(l.header->Width(), 1046);
  const TReportDocument& doc = l.rep.Generate();
  const TPageLayout& p = doc.pages[0];
  EXPECT_NEAR(p.widthMM, 297, 1e-9);
  for (const TDrawOp& op : p.ops)
    if (op.kind == TDrawKind::Text && p.TextOf(op) == "Título") {
      // The last glyph is the one to look at, since a label aligned right is pinned by its end. It
      // must start within 12 px of the band's right edge, about 1083.8 on the paper.
      const TGlyph& g = p.glyphs[op.firstGlyph + op.glyphCount - 1];
      EXPECT_GT(g.x, MMToPixels(10) + 1046 - 12);
      EXPECT_LT(g.x, MMToPixels(10) + 1046);
    }
}

// A memo that stretches over three pages: every line once, in order, none
// past the footer's place, the rows after it going on below it.
TEST(Layout, StretchingMemoGoesOnOverPages) {
  Listing l(3);
  auto* memo = new TQRDBText(&l.rep);
  memo->SetBand(l.detail);
  memo->DataField = "OBS";
  memo->Left = 300;
  memo->Width = 300;
  memo->Height = 14;
  // With Stretch the 14 px given above is only the starting height, and the text below needs 180
  // lines.
  memo->Stretch = true;
  std::string obs;
  // The last line gets no line break, so the memo does not end in an empty 181st line.
  for (int i = 1; i <= 180; ++i) obs += "obs" + std::to_string(i) + (i < 180 ? "\r\n" : "");
  l.data.Next();  // the second row holds the long memo
  l.data.Edit();
  l.data.FieldByName("OBS").SetAsString(obs);
  l.data.Post();
  const TReportDocument& doc = l.rep.Generate();
  ASSERT_EQ(doc.PageCount(), 3);
  const std::string all = RenderText(doc);
  std::size_t at = 0;
  for (int i = 1; i <= 180; ++i) {
    // The line break closes the number: without it "obs1" would also be found in "obs10" and
    // "obs100". The memo is the rightmost element, so its text ends the rendered line.
    const std::string want = "obs" + std::to_string(i) + "\n";
    const std::size_t found = all.find(want, at);
    ASSERT_NE(found, std::string::npos) << want;
    // Each search starts from the previous hit, so a line that came out before its predecessor is
    // not found and the test stops there.
    at = found;
    EXPECT_EQ(count(all, " " + want), 1) << want;
  }
  // Row 3 must wait for the end of the memo, although the other fields of row 2 finished two pages
  // earlier.
  EXPECT_GT(all.find("Linha 3 "), all.find("obs180"));
  // The printable area ends at 287 mm, about 1084.7 px, and the footer takes the last 20, so no
  // memo line may reach below about 1064.7.
  const double footerTop = MMToPixels(297 - 10) - 20;
  for (const TPageLayout& p : doc.pages)
    for (const TDrawOp& op : p.ops)
      if (op.kind == TDrawKind::Text && p.TextOf(op).rfind("obs", 0) == 0) {
        EXPECT_LE(op.y + op.h, footerTop + 0.01);
      }
}

TEST(Layout, WordWrapBreaksBetweenWordsAndInsideLongWords) {
  Listing l(1);
  auto* memo = new TQRMemo(&l.rep);
  memo->SetBand(l.detail);
  memo->Left = 300;
  memo->Width = 40;
  memo->Stretch = true;
  // The first line has places to break and the line break in the text is kept as one. The second
  // is a single run of 24 letters without a blank, so it can only be divided inside the word.
  memo->Lines.SetText("aa bb cc dd\nxxxxxxxxxxxxxxxxxxxxxxxx");
  const std::string text = RenderText(l.rep.Generate());
  EXPECT_NE(text.find("aa bb"), std::string::npos);
  EXPECT_NE(text.find("cc dd"), std::string::npos);
  // Together with the two checks above, this places the break between "bb" and "cc": five
  // characters fit in 40 px and eight do not.
  EXPECT_EQ(text.find("aa bb cc"), std::string::npos);
  EXPECT_GE(count(text, "xxxx"), 2);
}

TEST(Layout, PageCountWaitsForTheLastPage) {
  Listing l(150);
  auto* total = new TQRSysData(&l.rep);
  total->SetBand(l.footer);
  total->Left = 400;
  // The total is known only once the last page is laid out, so the text on earlier pages has to be
  // completed afterwards. Page index 0 is checked for that reason, and 150 rows make the total 3.
  total->Data = TSystemData::PageOfPages;
  const TReportDocument& doc = l.rep.Generate();
  EXPECT_NE(RenderText(doc, 0).find("Página 1 de 3"), std::string::npos);
  EXPECT_NE(RenderText(doc, 2).find("Página 3 de 3"), std::string::npos);
}

TEST(Layout, DateOfPrinting) {
  // A fixed clock makes the printed moment predictable. The date comes out day first, so 7 May
  // reads 07/05/2024.
  platform::SetClock([] { return platform::EncodeDate(2024, 5, 7) + platform::EncodeTime(14, 30, 5, 0); });
  Listing l(1);
  l.page->Data = qrsDateTime;
  l.page->Caption = "";
  const std::string text = RenderText(l.rep.Generate());
  // The clock is replaced again before the check, so a failure below cannot leave the fixed time
  // to later tests.
  platform::SetClock(nullptr);
  EXPECT_NE(text.find("07/05/2024 14:30:05"), std::string::npos) << text;
}

std::string tinyPNG() {
  // 1x1 white pixel.
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90,
      0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8,
      0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC, 0xCC, 0x59, 0xE7, 0x00, 0x00, 0x00,
      0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed because the data holds zero bytes, where a string built from the pointer
  // alone would stop. The array has no terminator, so sizeof is exactly the number of bytes.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

TEST(Layout, PicturesThatDoNotDecodeAreLeftOut) {
  struct Case {
    const char* name;
    std::string bytes;
    bool drawn;
  };
  const Case cases[] = {
      {"png", tinyPNG(), true},
      {"none", "", false},
      {"bitmap bytes", "BM\x36\x00\x00\x00garbage", false},
      {"truncated png", tinyPNG().substr(0, 30), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 80 rows make two pages, 69 and 11, so the header and its picture are laid out twice. That
    // separates drawing operations, two, from stored images, one.
    Listing l(80);
    auto* logo = new TQRImage(&l.rep);
    logo->SetBand(l.header);
    logo->Width = 60;
    logo->Height = 30;
    logo->Stretch = true;
    logo->Picture = c.bytes;
    const TReportDocument& doc = l.rep.Generate();
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(count(RenderText(doc), "[image]"), c.drawn ? 2 : 0);
    EXPECT_EQ(doc.images.size(), c.drawn ? 1u : 0u);  // decoded once
    // A picture that was left out must not spoil the document: the PDF is still written in all
    // four cases.
    EXPECT_FALSE(RenderPDF(doc).empty());
  }
}

TEST(Layout, ElementsLeaveTheirBandWhenFreed) {
  Listing l(1);
  // The count is taken first and compared by difference, so the test does not depend on how many
  // elements Listing puts in the band.
  const int before = l.detail->ElementCount();
  // The pointer in Listing dangles from here on. Generate below must run with the band no longer
  // knowing the freed element.
  delete l.valor;
  EXPECT_EQ(l.detail->ElementCount(), before - 1);
  EXPECT_NE(RenderText(l.rep.Generate()).find("Linha 1"), std::string::npos);
}

}  // namespace

namespace {

// Adds a label with a fixed text to a band, so that a test can read the order of the bands from
// the order of the texts. The callers ignore the result and free nothing.
TQRLabel* caption(TQRCustomBand* band, const char* text) {
  auto* l = band->AddPrintable<TQRLabel>();
  l->Caption = text;
  return l;
}

}  // namespace

TEST(Layout, SubDetailsFollowTheirDetailInOrderAndPrintWithoutData) {
  // title, two sub-details (given in this order), summary; with no data and
  // with an empty dataset they print once; with rows, after each detail.
  struct Case {
    const char* name;
    int rows;  // -1: no dataset
    const char* expected;
  };
  const Case cases[] = {
      {"no dataset", -1, "T|D|A|B|S|"},
      {"empty dataset", 0, "T|A|B|S|"},
      {"two rows", 2, "T|D|A|B|D|A|B|S|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQuickRep rep;
    // Without this the empty dataset would give no page at all and there would be no order to
    // compare.
    rep.PrintIfEmpty = true;
    TRxMemoryData data;
    if (c.rows >= 0) {
      fill(data, c.rows);
      rep.DataSet = &data;
    }
    // The bands are created out of printing order on purpose: A before the detail, B after the
    // summary. Title, detail and summary take their places by type, and only A and B keep the
    // order they were given in.
    auto* title = new TQRBand(&rep);
    auto* a = new TQRSubDetail(&rep);
    auto* detail = new TQRBand(&rep);
    auto* summary = new TQRBand(&rep);
    auto* b = new TQRSubDetail(&rep);
    title->SetBandType(rbTitle);
    detail->SetBandType(rbDetail);
    summary->SetBandType(rbSummary);
    EXPECT_EQ(a->BandType(), rbSubDetail);
    // The list type is spelled out because the pointers are of two classes, and a plain braced
    // list cannot settle on their common base.
    for (TQRCustomBand* band : std::initializer_list<TQRCustomBand*>{title, a, detail, summary, b}) {
      band->SetParentReport(&rep);
      band->Height = 20;
    }
    caption(title, "T");
    caption(a, "A");
    caption(detail, "D");
    caption(summary, "S");
    caption(b, "B");
    const TReportDocument& doc = rep.Generate();
    // The longest case has eight bands of 20 px, 160 in all, so a page break never interferes with
    // the order.
    ASSERT_EQ(doc.PageCount(), 1);
    std::string order;
    for (const TDrawOp& op : doc.pages[0].ops)
      if (op.kind == TDrawKind::Text) order += doc.pages[0].TextOf(op) + "|";
    EXPECT_EQ(order, c.expected);
  }
}

TEST(Layout, ASubReportPrintsTheRowsItsHookReopensForEachMasterRow) {
  // master rows 1 and 2; the sub-report's hook refills its own dataset with
  // the master row's items (none for row 2: the band prints no time); each
  // master row starts a page of its own.
  TQuickRep rep;
  TRxMemoryData master, items;
  fill(master, 2);
  items.AddField("ITEM", TFieldType::ftString, 20);
  items.Open();
  rep.DataSet = &master;
  auto* detail = new TQRBand(&rep);
  auto* sub = new TQRSubDetail(&rep);
  detail->SetBandType(rbDetail);
  // Each detail band opens a page, yet two master rows give two pages: the first does not leave a
  // blank page before it.
  detail->NewPage = true;
  for (TQRCustomBand* band : std::initializer_list<TQRCustomBand*>{detail, sub}) {
    band->SetParentReport(&rep);
    band->Height = 20;
  }
  auto* nome = detail->AddPrintable<TQRDBText>();
  // Neither text names a dataset. This one reads the report's, and the one below reads the dataset
  // of the sub-report band that holds it.
  nome->DataField = "NOME";
  auto* item = sub->AddPrintable<TQRDBText>();
  item->DataField = "ITEM";
  sub->DataSet = &items;
  int runs = 0;
  // The hook is called once per master row, before the items are read, and not once per item.
  // Called per item, `runs` would pass 2, since the first master row alone has two.
  sub->BeforePrint = [&](TQRCustomBand*, bool&) {
    ++runs;
    // Emptying first keeps the items of row 1 from printing again under row 2, which adds none.
    items.EmptyTable();
    if (master.FieldByName("NOME").AsString() == "Linha 1")
      for (const char* i : {"a", "b"}) items.AppendRecord({std::string(i)});
  };
  const TReportDocument& doc = rep.Generate();
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(doc.PageCount(), 2);
  std::string order;
  for (const auto& page : doc.pages) {
    for (const TDrawOp& op : page.ops)
      if (op.kind == TDrawKind::Text) order += page.TextOf(op) + "|";
    // The slash closes a page, so the expected text also shows which page each row landed on.
    order += "/";
  }
  EXPECT_EQ(order, "Linha 1|a|b|/Linha 2|/");
}

TEST(Layout, SubDetailOverItsOwnRowsAfterEachMasterRow) {
  // The master's one row, then a line per row of the sub-detail's dataset (none when it is
  // closed or empty), its field read from that row.
  for (int rows : {0, 1, 3, -1}) {
    SCOPED_TRACE(rows);
    TQuickRep rep;
    TRxMemoryData master, itens;
    fill(master, 1);
    // With -1 the second dataset is left without fields and never opened, and the layout must
    // accept it as one without rows.
    if (rows >= 0) fill(itens, rows);
    rep.DataSet = &master;
    auto* detail = new TQRBand(&rep);
    detail->SetBandType(rbDetail);
    detail->SetParentReport(&rep);
    caption(detail, "D");
    auto* sub = new TQRSubDetail(&rep);
    sub->SetParentReport(&rep);
    sub->DataSet = &itens;
    auto* nome = sub->AddPrintable<TQRDBText>();
    // Both datasets have a NOME whose first row reads "Linha 1". The three-row case tells them
    // apart: "Linha 2" can come only from itens, since the master has one row.
    nome->DataSet = &itens;
    nome->DataField = "NOME";
    const TReportDocument& doc = rep.Generate();
    ASSERT_EQ(doc.PageCount(), 1);
    std::string order;
    for (const TDrawOp& op : doc.pages[0].ops)
      if (op.kind == TDrawKind::Text) order += doc.pages[0].TextOf(op) + "|";
    // A sub-detail that has a dataset prints per row, so none for zero rows, unlike one without a
    // dataset, which prints once after its detail.
    EXPECT_EQ(order, rows == 3 ? "D|Linha 1|Linha 2|Linha 3|" : rows == 1 ? "D|Linha 1|" : "D|");
  }
}

namespace grupos {

using namespace platform::print;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

/// Rows GRUPO, NOME: `tamanhos[g]` rows of group "G<g>", named "L<g>.<n>"; detail bands of 20 px
/// (52 to the 1047 px body of A4 with 10 mm margins), group header and footer of 20 px.
struct Agrupado {
  TCustomReport rep;
  TReportBand* detail = new TReportBand(&rep, TBandKind::Detail);
  TReportBand* header = new TReportBand(&rep, TBandKind::GroupHeader);
  TReportBand* footer = new TReportBand(&rep, TBandKind::GroupFooter);
  TRxMemoryData data;

  // Each number is the size of one group, in order: {2, 1} gives L1.1 and L1.2 in G1, then L2.1 in
  // G2. The rows of a group are appended together, because a group is a run of equal values.
  explicit Agrupado(std::initializer_list<int> tamanhos) {
    data.AddField("GRUPO", TFieldType::ftString, 10);
    data.AddField("NOME", TFieldType::ftString, 20);
    data.Open();
    int g = 0;
    for (int n : tamanhos) {
      ++g;
      for (int i = 1; i <= n; ++i)
        data.AppendRecord({"G" + std::to_string(g), "L" + std::to_string(g) + "." + std::to_string(i)});
    }
    data.First();
    rep.DataSet = &data;
    for (TReportBand* b : {detail, header, footer}) {
      b->Height = 20;
      b->SetReport(&rep);
    }
    texto(detail, "", "NOME");
    texto(header, "Cab ", "GRUPO");
    texto(footer, "Rod ", "GRUPO");
    // Both of the group's options start off, and tests switch them on through Groups[0] before
    // calling Generate.
    rep.Groups.push_back({"GRUPO", header, footer, false, false});
  }
  // Puts a fixed text at the left of the band and a field at 60, so a header over G1 reads "Cab
  // G1" once linhas has squeezed the blanks.
  void texto(TReportBand* b, const char* caption, const char* campo) {
    auto* l = new TReportText(&rep, TTextSource::Caption);
    l->Caption = caption;
    l->SetBand(b);
    auto* t = new TReportText(&rep, TTextSource::Field);
    t->DataField = campo;
    t->Left = 60;
    t->SetBand(b);
  }
};

/// The page's first words of each line, joined by "|".
std::string linhas(const TReportDocument& doc, int page) {
  std::string out, text = RenderText(doc, page);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    std::size_t b = l.find_first_not_of(' ');
    // Lines that are blank or begin with "===" carry no band and are left out of the result.
    if (b != std::string::npos && l.rfind("===", b) != b) {
      l = l.substr(b);
      std::string compacto;
      // A blank is kept only after a character that is not one, so "Cab     G1" becomes "Cab G1"
      // and the expected strings do not depend on column positions.
      for (char c : l)
        if (c != ' ' || (compacto.size() && compacto.back() != ' ')) compacto += c;
      out += (out.empty() ? "" : "|") + compacto;
    }
    at = end + 1;
  }
  return out;
}

TEST(LayoutGroups, HeaderAndFooterAroundEachRunOfTheField) {
  Agrupado a({2, 1});
  const TReportDocument& doc = a.rep.Generate();
  ASSERT_EQ(doc.PageCount(), 1);
  EXPECT_EQ(linhas(doc, 0), "Cab G1|L1.1|L1.2|Rod G1|Cab G2|L2.1|Rod G2");
  // Looking for group changes moves through the rows, and the cursor must be back on row 1
  // afterwards.
  EXPECT_EQ(a.data.RecNo(), 1);
}

TEST(LayoutGroups, NewPageAndKeepTogether) {
  {
    SCOPED_TRACE("new page per group");
    Agrupado a({2, 1, 1});
    // Three groups give exactly three pages, so the option breaks between groups and not before
    // the first.
    a.rep.Groups[0].NewPage = true;
    const TReportDocument& doc = a.rep.Generate();
    ASSERT_EQ(doc.PageCount(), 3);
    EXPECT_EQ(linhas(doc, 1), "Cab G2|L2.1|Rod G2");
  }
  {
    SCOPED_TRACE("kept together: the second group moves whole; one longer than a page runs on");
    // With header and footer the groups take 42, 22 and 62 bands. The first uses 840 of 1047 px,
    // so the second, 440 px, moves to page two. The third needs 1240 px, more than any page: it
    // starts on page three and runs on to page four. Begun below the second group, it would have
    // ended on page three.
    Agrupado a({40, 20, 60});
    a.rep.Groups[0].KeepTogether = true;
    const TReportDocument& doc = a.rep.Generate();
    ASSERT_EQ(doc.PageCount(), 4);
    EXPECT_EQ(count(RenderText(doc, 0), "L2."), 0);
    EXPECT_EQ(linhas(doc, 1).substr(0, 17), "Cab G2|L2.1|L2.2|");
    EXPECT_NE(linhas(doc, 1).find("Rod G2"), std::string::npos);
    std::string todas;
    for (int p = 0; p < doc.PageCount(); ++p) todas += "|" + linhas(doc, p);
    EXPECT_EQ(count(todas, "L3."), 60);
    EXPECT_EQ(count(todas, "Cab G3"), 1);
    // The bars on both sides match the whole entry, so L2.10 to L2.19 do not count. The bar added
    // at the end lets the very last line match too.
    EXPECT_EQ(count(todas + "|", "|L2.1|"), 1) << "laid out again, not twice";
  }
  {
    SCOPED_TRACE("not kept together: the second group is cut");
    // After the first group's 840 px there are 207 left, room for ten bands, so the second group's
    // header and some of its rows stay on the first page.
    Agrupado a({40, 20});
    const TReportDocument& doc = a.rep.Generate();
    EXPECT_GT(count(RenderText(doc, 0), "L2."), 0);
  }
}

}  // namespace grupos
