// Mask_test.cpp - edit masks applied while typing: a plain masked edit
// with the vehicle-plate mask, a data edit over a field with the 44-digit
// access-key mask, and the mask's text conversions.
#include "Fixture.h"

#include "platform/vcl/Mask.h"

namespace vcltest {
namespace {

class Mask : public VclTest {};

constexpr const char* kPlate = "LLL 0A00";
constexpr const char* kKey = "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_";

/// One step of a person at the keyboard: a key by name ("BkSp", "Del",
/// "Home", "Ctrl+V"), or characters to type ("" for a key step), then what
/// the edit shows, where the caret is, and whether it beeped.
struct Step {
  const char* key;
  const char* typed;
  const char* shows;
  int caret;
  bool beeps;
};

void play(TCustomForm& form, const char* control, const Step* steps, std::size_t n) {
  UserFocus(form, control);
  auto* e = static_cast<TCustomEdit*>(&FindOn(form, control));
  for (std::size_t i = 0; i < n; ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(std::string(s.key) + " " + s.typed);
    const int beeps = BeepCount();
    if (*s.key) UserKey(form, s.key);
    else UserTypeFocused(form, s.typed);
    EXPECT_EQ(e->EditText(), s.shows);
    EXPECT_EQ(e->SelStart(), s.caret);
    EXPECT_EQ(BeepCount() > beeps, s.beeps);
  }
}

struct MaskForm {
  TForm* f = Create<TForm>(nullptr);
  TMaskEdit* placa = new TMaskEdit(f);
  TDBEdit* chave = new TDBEdit(f);
  TEdit* outro = new TEdit(f);
  TRxMemoryData q;
  TDataSource ds{&q};
  MaskForm() {
    f->SetName("F_Mask");
    placa->SetName("Placa");
    placa->SetParent(f);
    placa->EditMask = kPlate;
    chave->SetName("Chave");
    chave->SetParent(f);
    chave->SetDataSource(&ds);
    chave->SetDataField("CHAVE_ACESSO_NFE");
    outro->SetName("Outro");
    outro->SetParent(f);
    q.AddField("CHAVE_ACESSO_NFE", TFieldType::ftString, 44);
    q.Open();
    q.AppendRecord({Variant::Null()});
    q.FieldByName("CHAVE_ACESSO_NFE").EditMask = kKey;
  }
  ~MaskForm() { f->Free(); }
};

// The plate: letters, a blank literal, a digit, a letter or digit, two
// digits; literals stored, letters as typed.
const Step kPlateSteps[] = {
    {"", "abc", "abc ____", 4, false},  // the literal blank is passed over
    {"", "x", "abc ____", 4, true},     // a digit's place
    {"", "1d", "abc 1d__", 6, false},   // A takes a letter ...
    {"", "2", "abc 1d2_", 7, false},
    {"BkSp", "", "abc 1d__", 6, false},
    {"BkSp", "", "abc 1___", 5, false},
    {"", "9", "abc 19__", 6, false},    // ... or a digit
    {"", "23", "abc 1923", 8, false},
    {"", "4", "abc 1923", 8, true},     // nothing left to type into
    {"Home", "", "abc 1923", 0, false},
    {"Del", "", "_bc 1923", 0, false},  // blanks, shifts nothing
    {"", "Z", "Zbc 1923", 1, false},
    {"BkSp", "", "_bc 1923", 0, false},
    {"BkSp", "", "_bc 1923", 0, false}, // nothing before the first position
    {"", "A", "Abc 1923", 1, false},
};

TEST_F(Mask, PlateTypedKeyByKey) {
  MaskForm m;
  TScriptedDriver script;
  script.On("F_Mask", [&](TCustomForm& form) {
    EXPECT_EQ(m.placa->EditText(), "___ ____");
    EXPECT_EQ(m.placa->Text(), "");
    play(form, "Placa", kPlateSteps, std::size(kPlateSteps));
    EXPECT_EQ(m.placa->Text(), "Abc 1923");  // literals stored
    UserFocus(form, "Outro");
    form.Close();
  });
  m.f->ShowModal();
  EXPECT_EQ(m.placa->Text(), "Abc 1923");
  m.placa->SetText("XYZ 9K88");
  EXPECT_EQ(m.placa->EditText(), "XYZ 9K88");
}

TEST_F(Mask, PartlyTypedTextKeepsTheFocusAndNothingTypedIsAccepted) {
  MaskForm m;
  TScriptedDriver script;
  script.On("F_Mask", [&](TCustomForm& form) {
    UserType(form, "Placa", "ab");
    UserFocus(form, "Outro");  // refused: the error goes to the application's handler
  }).Reply(mrOk, "Valor inválido");
  script.On("F_Mask", [&](TCustomForm& form) {
    EXPECT_EQ(form.ActiveControl(), m.placa);
    UserKey(form, "BkSp");
    UserKey(form, "BkSp");
    EXPECT_EQ(m.placa->EditText(), "___ ____");
    UserFocus(form, "Outro");
    EXPECT_EQ(form.ActiveControl(), m.outro);
    form.Close();
  });
  m.f->ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(m.placa->Text(), "");
}

// The access key: 44 optional digits grouped by literals, only the digits stored.
const Step kKeySteps[] = {
    {"", "35", "35-____-__.___.___/____-__-__-___-_________-_________-_", 3, false},
    {"", "2405", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 8, false},
    {"BkSp", "", "35-240_-__.___.___/____-__-__-___-_________-_________-_", 6, false},
    {"", "5", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 8, false},
    {"", "-", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 8, true},
    {"", "a", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 8, true},
    {"Left", "", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 7, false},
    {"", "-", "35-2405-__.___.___/____-__-__-___-_________-_________-_", 8, false},  // its own place
    {"Ctrl+V", "", "35-2405-12.345.678/0001-23-55-001-000000001-100000001-9", 55, false},
    {"", "7", "35-2405-12.345.678/0001-23-55-001-000000001-100000001-9", 55, true},
};

TEST_F(Mask, AccessKeyInADataEditStoresOnlyTheDigits) {
  MaskForm m;
  Clipboard().SetAsText("12345678000123550010000000011000000019");
  TScriptedDriver script;
  script.On("F_Mask", [&](TCustomForm& form) {
    play(form, "Chave", kKeySteps, std::size(kKeySteps));
    EXPECT_TRUE(m.q.FieldByName("CHAVE_ACESSO_NFE").IsNull());  // pending until the exit
    UserFocus(form, "Outro");
    EXPECT_EQ(m.q.FieldByName("CHAVE_ACESSO_NFE").AsString(),
              "35240512345678000123550010000000011000000019");
    // Unfocused it shows the field through the mask; focused again, the edit text.
    EXPECT_EQ(m.chave->Text(), "35-2405-12.345.678/0001-23-55-001-000000001-100000001-9");
    UserFocus(form, "Chave");
    UserKey(form, "End");
    for (int i = 0; i < 3; ++i) UserKey(form, "BkSp");
    EXPECT_EQ(m.chave->EditText(), "35-2405-12.345.678/0001-23-55-001-000000001-1000000__-_");
    UserFocus(form, "Outro");  // every digit is optional: accepted as it stands
    EXPECT_EQ(m.q.FieldByName("CHAVE_ACESSO_NFE").AsString(),
              "35240512345678000123550010000000011000000");
    form.Close();
  });
  m.f->ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(Mask, AllBlankClearsTheField) {
  MaskForm m;
  m.q.Edit();
  m.q.FieldByName("CHAVE_ACESSO_NFE").SetAsString("35240512345678000123550010000000011000000019");
  m.q.Post();
  TScriptedDriver script;
  script.On("F_Mask", [&](TCustomForm& form) {
    UserFocus(form, "Chave");
    UserKey(form, "Del");  // entering selected it all
    EXPECT_EQ(m.chave->EditText(), "__-____-__.___.___/____-__-__-___-_________-_________-_");
    UserFocus(form, "Outro");
    form.Close();
  });
  m.f->ShowModal();
  EXPECT_TRUE(m.q.FieldByName("CHAVE_ACESSO_NFE").IsNull());
}

TEST(EditMask, TextConversions) {
  struct Case {
    const char* mask;
    const char* value;
    const char* edit;
    const char* stored;
  };
  const Case cases[] = {
      // literals not stored, blank given as a space
      {"!000\\.000\\.000\\-00;0; ", "12345678901", "123.456.789-01", "12345678901"},
      // "!": a short stored value is laid from the right
      {"!999;0;_", "7", "__7", "7"},
      {"999;0;_", "7", "7__", "7"},
      // date separators come from the settings; literals stored
      {"!99/99/0000;1;_", "07/05/2024", "07/05/2024", "07/05/2024"},
      // an escaped ';' is a literal
      {"00\\;00;1;*", "12;34", "12;34", "12;34"},
      // nothing stored gives the empty edit text
      {kKey, "", "__-____-__.___.___/____-__-__-___-_________-_________-_", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const TEditMask m(c.mask);
    EXPECT_EQ(m.EditText(c.value), c.edit);
    EXPECT_EQ(m.Value(c.edit), c.stored);
    EXPECT_EQ(FormatMaskText(c.mask, c.value), c.edit);
  }
  // Case conversion applies to what is typed: ">" upper, "<" lower, "<>" as typed.
  const TEditMask cased(">LL<ll<>L;1;_");
  TEditMask::TState s{cased.EmptyText(), 0, 0};
  for (const char* ch : {"a", "b", "C", "D", "e"}) EXPECT_TRUE(cased.Type(s, ch));
  EXPECT_EQ(s.text, "ABcde");
  EXPECT_FALSE(TEditMask("").Masked());
  EXPECT_FALSE(TEditMask(";0;_").Masked());
  EXPECT_TRUE(TEditMask(kPlate).SaveLiterals());
  EXPECT_FALSE(TEditMask(kKey).SaveLiterals());
  EXPECT_FALSE(TEditMask(kPlate).Complete("ABC 1D2_"));
  EXPECT_TRUE(TEditMask(kPlate).Complete("ABC 1D23"));
}

}  // namespace
}  // namespace vcltest
