// NumEdit_test.cpp - the numeric edit: keys against text, caret, value and
// beep; text and value; the range check at the exit; what it paints.
#include "core/forms/NumEdit.h"

#include "platform/SysUtils.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/tests/Fixture.h"

namespace {

using core::TNumEdit;
using namespace platform::vcl;

// Expected texts such as "1.234,50" depend on these separators, so they are set again before each
// test rather than taken from whatever ran earlier.
class NumEdit : public vcltest::VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    platform::RestoreDefaultFormatSettings();  // comma decimals, full-stop thousands
  }
};

/// A form with the numeric edit and a plain edit to leave it for.
struct NumForm {
  // Members are initialised in the order they are declared, so the form must stay above the two
  // edits that take it as owner. Freeing the form frees them too, which is why the destructor
  // names nothing else.
  TForm* f = Create<TForm>(nullptr);
  TNumEdit* num = new TNumEdit(f);
  TEdit* other = new TEdit(f);
  NumForm() {
    f->SetName("F_Num");
    num->SetName("NumEdit1");
    num->SetParent(f);
    other->SetName("Edit1");
    other->SetParent(f);
  }
  ~NumForm() { f->Free(); }
};

struct KeyCase {
  const char* name;
  int decimals;
  const char* text;
  int selStart, selLength;  // selLength -1: the whole text
  const char* key;          // a character, or a key by name
  const char* expect;
  int caret;
  bool beeps;
};

// Each row gives the state before one key and the text, caret and beep after it. In the first,
// "12345" with the caret at 2 becomes "12,345" and is cut to "12,34", caret behind the comma. A 5
// typed into "12,34" at 3 pushes out the last decimal, giving "12,53". A sign put in or taken out
// shifts the caret by one, but not below 0. A minus on zero changes nothing and yet doesn't beep.
const KeyCase kKeys[] = {
    // the separator
    {"separator cuts to the decimals", 2, "12345", 2, 0, ",", "12,34", 3, false},
    {"full stop is the separator", 2, "12", 2, 0, ".", "12,", 3, false},
    {"separator again jumps behind it", 2, "12,34", 1, 0, ",", "12,34", 3, false},
    {"no separator without decimals", 0, "12", 2, 0, ",", "12", 2, true},
    // the decimal limit
    {"a decimal takes the last one's place", 2, "12,34", 3, 0, "5", "12,53", 4, false},
    {"no room at the end", 2, "12,34", 5, 0, "6", "12,34", 5, true},
    {"backspace at the end", 2, "12,34", 5, 0, "BkSp", "12,3", 4, false},
    {"room while decimals are missing", 2, "12,3", 4, 0, "4", "12,34", 5, false},
    {"whole part is free", 2, "12,34", 1, 0, "9", "192,34", 2, false},
    // the sign
    {"minus on a positive", 2, "150,00", 2, 0, "-", "-150,00", 3, false},
    {"minus on a negative", 2, "-150,00", 3, 0, "-", "150,00", 2, false},
    {"minus on zero", 2, "0,00", 1, 0, "-", "0,00", 1, false},
    {"minus over the whole text", 2, "150,00", 0, -1, "-", "-", 1, false},
    {"nothing before the minus", 2, "-12,00", 0, 0, "5", "-12,00", 0, true},
    {"the minus itself at the start", 2, "-12,00", 0, 0, "-", "12,00", 0, false},
    // the filter
    {"a letter", 2, "12", 2, 0, "a", "12", 2, true},
    {"a blank", 2, "12", 2, 0, " ", "12", 2, true},
    {"a digit", 2, "12", 2, 0, "3", "123", 3, false},
    {"a digit over the whole text", 2, "12,00", 0, -1, "7", "7", 1, false},
};

TEST_F(NumEdit, KeysAgainstTextCaretValueAndBeep) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.name);
    NumForm n;
    TScriptedDriver script;
    script.On("F_Num", [&](TCustomForm& form) {
      UserFocus(form, "NumEdit1");
      // All this has to follow the focus, since entering the edit rewrites its text and selects
      // it: "12,3" would already have become "12,30". The decimals go before the text because
      // changing them reformats it, and the selection's start before its length because moving the
      // start drops the selection.
      n.num->SetDecimals(std::uint8_t(c.decimals));
      n.num->SetText(c.text);
      n.num->SetSelStart(c.selStart);
      n.num->SetSelLength(c.selLength < 0 ? int(std::string(c.text).size()) : c.selLength);
      // The counter runs on from case to case, so only the difference counts.
      const int beeps = BeepCount();
      if (std::string(c.key).size() == 1) UserTypeFocused(form, c.key);
      else UserKey(form, c.key);
      EXPECT_EQ(n.num->Text(), c.expect);
      EXPECT_EQ(n.num->SelStart(), c.caret);
      EXPECT_EQ(BeepCount() > beeps, c.beeps);
      form.Close();
    });
    n.f->ShowModal();
  }
}

TEST_F(NumEdit, TextToValueAndBack) {
  struct Case {
    const char* text;
    long double value;
  };
  // Thousands separators are skipped, and a second comma is dropped while its digits stay: "1,2,3"
  // reads as 1,23. The control's own name gives 0, not the 1 it ends in, because at design time
  // the name stands in for a zero.
  const Case cases[] = {
      {"1.234,50", 1234.5}, {"-0,5", -0.5}, {"", 0},   {"-", 0},       {"abc", 0},
      {"1,2,3", 1.23},      {"12,", 12},    {"-0", 0}, {"NumEdit1", 0},
  };
  TNumEdit e;
  e.SetName("NumEdit1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    e.SetText(c.text);
    EXPECT_DOUBLE_EQ(double(e.Value()), double(c.value));
  }
  EXPECT_EQ(e.Alignment(), TAlignment::taRightJustify);
  // Text() is the form for editing, without thousands separators; DisplayText() adds them unless
  // they are switched off. Changing the decimals rewrites the text at once.
  e.SetValue(1234.5);
  EXPECT_EQ(e.Text(), "1234,50");
  EXPECT_EQ(e.DisplayText(), "1.234,50");
  e.SetShowSeparator(false);
  EXPECT_EQ(e.DisplayText(), "1234,50");
  e.SetDecimals(3);
  EXPECT_EQ(e.Text(), "1234,500");
  e.SetValue(-7);
  EXPECT_EQ(e.Text(), "-7,000");
  // At design time a zero shows the name.
  e.SetValue(0);
  EXPECT_EQ(e.Text(), "0,000");
  e.SetDesigning(true);
  EXPECT_EQ(e.Text(), "NumEdit1");
  EXPECT_EQ(e.DisplayText(), "NumEdit1");
  EXPECT_DOUBLE_EQ(double(e.Value()), 0.0);
  // Disabled: grey.
  EXPECT_EQ(e.TextColor(), e.Font().Color);
  e.SetEnabled(false);
  EXPECT_EQ(e.TextColor(), clGrayText);
}

TEST_F(NumEdit, EnterRewritesTheTextAndSelectsItWhole) {
  NumForm n;
  TScriptedDriver script;
  script.On("F_Num", [&](TCustomForm& form) {
    // The focus starts elsewhere, so that the click really enters the edit.
    UserFocus(form, "Edit1");
    n.num->SetText("1.234,5");
    UserClick(form, "NumEdit1");  // the first click selects the whole number
    EXPECT_EQ(n.num->Text(), "1234,50");
    EXPECT_EQ(n.num->SelLength(), 7);
    form.Close();
  });
  n.f->ShowModal();
}

// Leaving with a value out of range brings the focus back with the text selected, and either calls
// the handler or beeps, never both. The limits themselves are allowed: 11 is held back, 10 may
// leave.
TEST_F(NumEdit, OutOfRangeKeepsTheFocus) {
  for (bool handler : {true, false}) {
    SCOPED_TRACE(handler ? "OnOutOfRange" : "beep");
    NumForm n;
    n.num->MinValue = 1;
    n.num->MaxValue = 10;
    int calls = 0;
    if (handler) n.num->OnOutOfRange = [&](TObject*) { ++calls; };
    TScriptedDriver script;
    script.On("F_Num", [&](TCustomForm& form) {
      UserType(form, "NumEdit1", "11");
      // Taken after the typing, so that only the attempt to leave is counted.
      const int beeps = BeepCount();
      UserFocus(form, "Edit1");
      EXPECT_EQ(form.ActiveControl(), n.num);
      EXPECT_EQ(n.num->SelLength(), 2);
      EXPECT_EQ(calls, handler ? 1 : 0);
      EXPECT_EQ(BeepCount() - beeps, handler ? 0 : 1);
      UserType(form, "NumEdit1", "10");
      UserFocus(form, "Edit1");
      EXPECT_EQ(form.ActiveControl(), n.other);
      form.Close();
    });
    n.f->ShowModal();
  }
}

TEST_F(NumEdit, RenderersShowItAsAnEdit) {
  NumForm n;
  n.num->SetValue(98765.4);
  const FormView v = DescribeForm(*n.f);
  // Without this flag the test would pass when the edit is missing from the view.
  bool found = false;
  for (const ControlView& c : v.controls)
    if (c.name == "NumEdit1") {
      found = true;
      EXPECT_EQ(c.className, "TNumEdit");
      EXPECT_EQ(c.kind, WidgetKind::Edit);
      EXPECT_EQ(c.text, "98.765,40");
      EXPECT_EQ(c.alignment, TAlignment::taRightJustify);
    }
  EXPECT_TRUE(found);
}

TEST(NumEditPainting, StyleMarginsAndOrigin) {
  using namespace core;
  // The low two bits carry the alignment: 0 left, 1 centre, 2 right. The old ones are cleared
  // first, or 2 turned to centre would give 3; the bits 0x80 and 0x40 are removed as well.
  EXPECT_EQ(NumEditStyle(0x50010080u | 0x40u, TAlignment::taRightJustify), 0x50010002u);
  EXPECT_EQ(NumEditStyle(0x50010002u, TAlignment::taCenter), 0x50010001u);
  EXPECT_EQ(NumEditStyle(0x50010003u, TAlignment::taLeftJustify), 0x50010000u);

  struct Case {
    bool newStyle;
    TNumEditBorder border;
    bool ctl3D;
    int left, top;
  };
  // In the new style the left margin is the frame's width plus the 2 passed in, and the top is the
  // frame's width alone. The old style ignores that 2 and takes a quarter of the smaller font
  // height, 13 / 4 = 3, or nothing without a border.
  const Case cases[] = {
      {true, TNumEditBorder::Single, true, 1 + 2, 1},
      {true, TNumEditBorder::Single, false, 2 + 2, 2},
      {true, TNumEditBorder::None, true, 0 + 2, 0},
      {false, TNumEditBorder::Single, true, 13 / 4, 13 / 4},  // the smaller font: 13
      {false, TNumEditBorder::None, true, 0, 0},
  };
  for (const Case& c : cases) {
    const TNumEditMargins m = NumEditMargins(c.newStyle, c.border, c.ctl3D, 2, 16, 13);
    EXPECT_EQ(m.left, c.left);
    EXPECT_EQ(m.top, c.top);
  }
  // Right: 100 - 30 - 3 leaves 67, and one pixel more is kept free, so 66. Centre: (100 - 30) / 2
  // = 35, where the margin plays no part. Left: the margin itself.
  EXPECT_EQ(NumEditTextLeft(TAlignment::taRightJustify, 0, 100, 30, 3), 66);
  EXPECT_EQ(NumEditTextLeft(TAlignment::taCenter, 0, 100, 30, 3), 35);
  EXPECT_EQ(NumEditTextLeft(TAlignment::taLeftJustify, 0, 100, 30, 3), 3);
  // A single border is drawn here unless both flags are set; without a border neither flag
  // matters.
  EXPECT_TRUE(NumEditDrawsFrame(TNumEditBorder::Single, false, true));
  EXPECT_TRUE(NumEditDrawsFrame(TNumEditBorder::Single, true, false));
  EXPECT_FALSE(NumEditDrawsFrame(TNumEditBorder::Single, true, true));
  EXPECT_FALSE(NumEditDrawsFrame(TNumEditBorder::None, false, false));
}

}  // namespace
