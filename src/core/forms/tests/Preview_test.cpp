// Preview_test.cpp - the report preview: generation at the page box's first
// focus, the page box, its keys, the zoom list, printing.
#include "core/forms/NumEdit.h"
#include "core/forms/U_Preview.h"

#include "platform/db/MemoryData.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/tests/Fixture.h"

namespace {

using core::TF_Preview;
using namespace platform::vcl;
using namespace platform::print;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

class Preview : public vcltest::VclTest {};

/// A report of `rows` detail lines over a memory table (five pages for 300).
struct Report {
  TRxMemoryData data;
  TDataSource ds{&data};
  TppDBPipeline pipe;
  TppReport rep;
  explicit Report(int rows) {
    data.AddField("TEXTO", TFieldType::ftString, 30);
    data.Open();
    for (int i = 1; i <= rows; ++i) data.AppendRecord({"linha " + std::to_string(i)});
    pipe.DataSource = &ds;
    rep.DataPipeline = &pipe;
    auto* detail = new TppDetailBand(&rep);
    detail->SetReport(&rep);
    detail->Height = 16;
    auto* t = new TppDBText(&rep);
    t->SetBand(detail);
    t->DataField = "TEXTO";
  }
};

/// Runs `steps` in the preview of a report of `rows` lines.
void preview(int rows, const std::function<void(TF_Preview&)>& steps) {
  Report r(rows);
  auto* f = Create<TF_Preview>(Application);
  TScriptedDriver script;
  script.On("F_Preview", [&](TCustomForm& form) {
    steps(static_cast<TF_Preview&>(form));
    form.Close();
  });
  f->Execute(&r.rep);
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
}

TEST_F(Preview, GeneratesAtTheFirstFocusOfThePageBoxAndFollowsThePage) {
  preview(300, [](TF_Preview& f) {
    EXPECT_EQ(f.Caption(), "Visualização");
    EXPECT_EQ(f.WindowState, TWindowState::wsMaximized);
    EXPECT_EQ(f.ActiveControl(), f.NumEdit1);
    ASSERT_EQ(f.ppViewer1->PageCount(), 5);
    EXPECT_EQ(f.AdrockComboBox1->Text(), "Largura da Página");
    EXPECT_EQ(f.L_Status->Caption(), "Página 1 de 5");
    EXPECT_EQ(f.NumEdit1->Text(), "1");
    // 3 and Enter.
    UserTypeFocused(f, "3");
    UserKey(f, "Enter");
    EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), 3);
    EXPECT_EQ(f.L_Status->Caption(), "Página 3 de 5");
    // The box follows the buttons; a second focus generates nothing again.
    const TReportDocument* doc = f.ppViewer1->Document();
    UserClick(f, "SpeedButton6");
    EXPECT_EQ(f.NumEdit1->Text(), "5");
    UserClick(f, "SpeedButton4");
    EXPECT_EQ(f.NumEdit1->Text(), "4");
    UserClick(f, "SpeedButton3");
    EXPECT_EQ(f.NumEdit1->Text(), "1");
    UserClick(f, "SpeedButton5");
    EXPECT_EQ(f.NumEdit1->Text(), "2");
    UserKey(f, "Ctrl+Z");
    UserKey(f, "Ctrl+G");
    EXPECT_EQ(f.ActiveControl(), f.NumEdit1);
    EXPECT_EQ(f.ppViewer1->Document(), doc);
    // Outside 1 to 5: the nearest page, which the box then shows.
    for (const char* typed : {"9", "0"}) {
      UserTypeFocused(f, typed);
      UserKey(f, "Enter");
    }
    EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), 1);
    EXPECT_EQ(f.NumEdit1->Text(), "1");
    UserTypeFocused(f, "9");
    UserKey(f, "Enter");
    EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), 5);
    EXPECT_EQ(f.NumEdit1->Text(), "5");
  });
}

TEST_F(Preview, PagingDownALongPage) {
  preview(300, [](TF_Preview& f) {
    UserSelect(f, "AdrockComboBox1", 2);  // "Tamanho Normal": a page taller than the view
    EXPECT_EQ(f.ActiveControl(), f.NumEdit1);
    TViewerScrollBar& v = f.ppViewer1->ScrollBox().VertScrollBar;
    const int bottom = v.MaxPosition();
    ASSERT_GT(bottom, 10 * v.Increment);
    int expected = 0;
    while (expected < bottom) {
      UserKey(f, "PgDn");
      expected = std::min(bottom, expected + 10 * v.Increment);
      ASSERT_EQ(v.Position(), expected);
      ASSERT_EQ(f.ppViewer1->AbsolutePageNo(), 1);
    }
    UserKey(f, "PgDn");  // from the bottom: the next page, at its top
    EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), 2);
    EXPECT_EQ(v.Position(), 0);
    UserKey(f, "PgUp");  // from the top: the prior page, at its bottom
    EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), 1);
    EXPECT_EQ(v.Position(), bottom);
    UserKey(f, "PgUp");
    EXPECT_EQ(v.Position(), bottom - 10 * v.Increment);
    struct Key {
      const char* key;
      int page, position;
    };
    const Key keys[] = {
        {"Home", 1, 0},           {"Down", 1, v.Increment}, {"Up", 1, 0},
        {"Up", 1, 0},             {"End", 1, bottom},       {"Ctrl+End", 5, 0},
        {"PgDn", 5, 10 * v.Increment}, {"Ctrl+Home", 1, 0},
    };
    for (const Key& k : keys) {
      SCOPED_TRACE(k.key);
      UserKey(f, k.key);
      EXPECT_EQ(f.ppViewer1->AbsolutePageNo(), k.page);
      EXPECT_EQ(v.Position(), k.position);
    }
    TViewerScrollBar& h = f.ppViewer1->ScrollBox().HorzScrollBar;
    UserSelect(f, "AdrockComboBox1", 8);  // 150%: wider than the view
    UserKey(f, "Right");
    EXPECT_EQ(h.Position(), h.Increment);
    UserKey(f, "Left");
    EXPECT_EQ(h.Position(), 0);
  });
}

TEST_F(Preview, ZoomList) {
  preview(10, [](TF_Preview& f) {
    TppViewer& v = *f.ppViewer1;
    const double width = v.Zoom();
    UserSelect(f, "AdrockComboBox1", 1);
    EXPECT_EQ(v.ZoomSetting(), TZoomSetting::zsWholePage);
    EXPECT_LT(v.Zoom(), width);
    UserSelect(f, "AdrockComboBox1", 2);
    const double normal = v.Zoom();
    UserSelect(f, "AdrockComboBox1", 7);  // "100%"
    EXPECT_EQ(v.ZoomSetting(), TZoomSetting::zsPercentage);
    EXPECT_DOUBLE_EQ(v.Zoom(), normal);
    UserSelect(f, "AdrockComboBox1", 3);
    EXPECT_DOUBLE_EQ(v.Zoom(), 0.10);
    UserSelect(f, "AdrockComboBox1", 0);
    EXPECT_DOUBLE_EQ(v.Zoom(), width);
    EXPECT_EQ(f.ActiveControl(), f.NumEdit1);  // the focus goes back to the page box
  });
}

TEST_F(Preview, PrintsThroughTheViewersDialog) {
  platform::os::FakeShell spooler;
  Report r(10);
  auto* f = Create<TF_Preview>(Application);
  TScriptedDriver script;
  script.On("F_Preview", [](TCustomForm& form) { UserClick(form, "B_Imprime"); })
      .Reply(mrOk)
      .On("F_Preview", [](TCustomForm& form) { UserKey(form, "Ctrl+P"); })
      .Reply(mrCancel)
      .On("F_Preview", [](TCustomForm& form) { UserKey(form, "Esc"); });
  f->Execute(&r.rep);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(spooler.impressos.size(), 1u);
  EXPECT_EQ(r.rep.DeviceType, "Screen");  // the viewer's printing leaves the report as it was
  f->Free();
}

}  // namespace
