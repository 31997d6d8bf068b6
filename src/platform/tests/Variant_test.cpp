/*
 * Checks how a Variant of each kind converts to numbers, money, dates, booleans and text, and when
 * two variants compare equal. The expectations assume the default format settings, with a decimal
 * comma and day-first dates, so the fixture restores those global settings around each test.
 * Failures go through one helper that turns a thrown exception into its message, letting a single
 * comparison check both the exception type and the wording. Two failure families are kept apart:
 * EVariantError when the kind or range of the value forbids the conversion, EConvertError when
 * text does not parse.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The format settings are global and one test changes the decimal separator. Restoring them on
// both sides keeps a test independent of what ran before it and stops its own change from leaking.
class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreDefaultFormatSettings(); }
  void TearDown() override { RestoreDefaultFormatSettings(); }
};

// Only E and types derived from it are caught; an exception of another type leaves the helper and
// fails the test. When f does not throw, the marker returned matches none of the expected
// messages, so a missing exception fails too.
template <class E, class F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST_F(VariantTest, NullRaisesOnNumbersAndReadsAsEmptyText) {
  const Variant n = Variant::Null();
  EXPECT_TRUE(n.IsNull());
  // IsClear holds for Null and for Empty alike, so only IsNull or VarIsNull can tell the two
  // apart.
  EXPECT_TRUE(n.IsClear());
  EXPECT_TRUE(VarIsNull(n));
  EXPECT_EQ(n.AsString(), "");
  // The message names the target by its variant type, not by the method called: AsFloat reports
  // Double and AsDateTime reports Date.
  EXPECT_EQ(errorOf<EVariantError>([&] { n.AsFloat(); }), "Could not convert variant of type (Null) into type (Double)");
  EXPECT_EQ(errorOf<EVariantError>([&] { n.AsInteger(); }), "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(errorOf<EVariantError>([&] { n.AsCurrency(); }), "Could not convert variant of type (Null) into type (Currency)");
  EXPECT_EQ(errorOf<EVariantError>([&] { n.AsBoolean(); }), "Could not convert variant of type (Null) into type (Boolean)");
  EXPECT_EQ(errorOf<EVariantError>([&] { n.AsDateTime(); }), "Could not convert variant of type (Null) into type (Date)");
}

// A default-constructed variant is Empty, which converts to the zero of each type where Null
// raises.
TEST_F(VariantTest, EmptyReadsAsZero) {
  const Variant e;
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_TRUE(e.IsClear());
  EXPECT_FALSE(VarIsNull(e));
  EXPECT_EQ(e.AsFloat(), 0);
  EXPECT_EQ(e.AsInteger(), 0);
  EXPECT_EQ(e.AsCurrency(), Currency());
  EXPECT_FALSE(e.AsBoolean());
  EXPECT_EQ(e.AsString(), "");
  EXPECT_EQ(e.AsDateTime(), 0);
}

TEST_F(VariantTest, StringsParseInTheSettings) {
  EXPECT_DOUBLE_EQ(Variant("1,5").AsFloat(), 1.5);
  EXPECT_EQ(Variant(" 12").AsInteger(), 12);
  // The ties 2,5 and 3,5 are both needed: rounding half up would give 3 and 4, truncation 2 and 3,
  // and only half to even gives 2 and 4.
  EXPECT_EQ(Variant("2,5").AsInteger(), 2);  // number rounded half to even
  EXPECT_EQ(Variant("3,5").AsInt64(), 4);
  EXPECT_EQ(CurrToStr(Variant("1,23455").AsCurrency()), "1,2346");  // exact, not through binary
  EXPECT_EQ(Variant("15/01/2020").AsDateTime(), EncodeDate(2020, 1, 15));
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("abc").AsFloat(); }), "'abc' is not a valid floating point value");
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("x").AsInteger(); }), "'x' is not a valid integer value");
  // The point is no alternative to the configured comma. The same text parses at the end of this
  // test, once the separator is a point, so the setting is read at conversion time.
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("1.5").AsFloat(); }), "'1.5' is not a valid floating point value");
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("").AsInteger(); }), "'' is not a valid integer value");
  // 3000000000 is above the 32-bit maximum of 2147483647. Out-of-range text counts as invalid text
  // (EConvertError), while an out-of-range number raises the overflow EVariantError.
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("3000000000").AsInteger(); }), "'3000000000' is not a valid integer value");
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("32/13/2020").AsDateTime(); }), "'32/13/2020' is not a valid date and time");
  FormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(Variant("1.5").AsFloat(), 1.5);
}

TEST_F(VariantTest, NumbersConvertBetweenKinds) {
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  // Raw currency counts ten-thousandths, so 25000 is 2.5 and the tie goes to the even 2, as it
  // does for a double.
  EXPECT_EQ(Variant(Currency::FromRaw(25000)).AsInteger(), 2);
  EXPECT_EQ(Variant(std::int64_t(5000000000)).AsInt64(), 5000000000);
  EXPECT_EQ(errorOf<EVariantError>([] { Variant(std::int64_t(5000000000)).AsInteger(); }),
            "Overflow while converting variant of type (Int64) into type (Integer)");
  EXPECT_EQ(errorOf<EVariantError>([] { Variant(1e10).AsInteger(); }),
            "Overflow while converting variant of type (Double) into type (Integer)");
  EXPECT_EQ(Variant(0.1).AsCurrency().Raw(), 1000);
  EXPECT_DOUBLE_EQ(Variant(Currency::FromRaw(15000)).AsFloat(), 1.5);
  EXPECT_EQ(Variant(true).AsInteger(), -1);  // the platform's True
  EXPECT_EQ(Variant(false).AsFloat(), 0);
  // A date converts to its day count, with the time of day as the fraction: .5 is noon.
  EXPECT_EQ(Variant::FromDate(45356.5).AsFloat(), 45356.5);
}

// Text may be either word in any letter case, or a number with blanks around it. Any nonzero
// number is true, even raw currency 1, which is 0.0001 and would be lost if it were first rounded
// to an integer.
TEST_F(VariantTest, BooleansFromTextAndNumbers) {
  struct Caso { Variant v; bool esperado; };
  const Caso kCasos[] = {
      {Variant("True"), true}, {Variant("true"), true}, {Variant("FALSE"), false},
      {Variant("1"), true}, {Variant("0"), false}, {Variant(" -1 "), true},
      {Variant(2), true}, {Variant(0.0), false}, {Variant(Currency::FromRaw(1)), true},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.v.AsString());
    EXPECT_EQ(c.v.AsBoolean(), c.esperado);
  }
  EXPECT_EQ(errorOf<EConvertError>([] { Variant("sim").AsBoolean(); }), "'sim' is not a valid boolean value");
}

// The sum 0.1 + 0.2 is slightly above 0.3 in binary, so "0,3" shows that the text drops the last
// noisy digits. A date at midnight prints without a time; the same day at 08:00 prints both parts.
TEST_F(VariantTest, TextOfEachKind) {
  struct Caso { Variant v; const char* esperado; };
  const Caso kCasos[] = {
      {Variant(42), "42"}, {Variant(std::int64_t(-5000000000)), "-5000000000"},
      {Variant(1.5), "1,5"}, {Variant(0.1 + 0.2), "0,3"}, {Variant(Currency::FromRaw(25000)), "2,5"},
      {Variant(true), "True"}, {Variant(false), "False"}, {Variant("abc"), "abc"},
      {Variant::FromDate(EncodeDate(2024, 3, 5)), "05/03/2024"},
      {Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(8, 0, 0, 0)), "05/03/2024 08:00:00"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(c.v.AsString(), c.esperado);
  }
  EXPECT_STREQ(VarTypeName(Variant("x").Type()), "OleStr");
  EXPECT_STREQ(VarTypeName(Variant(1.0).Type()), "Double");
}

// Text compared with a number, date or boolean is matched by value, and text that does not parse
// makes the pair unequal instead of raising.
TEST_F(VariantTest, Equality) {
  struct Caso { const char* nome; Variant a, b; bool igual; };
  const Caso kCasos[] = {
      // Null equals only Null
      {"null null", Variant::Null(), Variant::Null(), true},
      {"null empty", Variant::Null(), Variant(), false},
      {"null zero", Variant::Null(), Variant(0), false},
      {"null empty text", Variant::Null(), Variant(""), false},
      // Empty is zero and ""
      {"empty empty", Variant(), Variant(), true},
      {"empty zero", Variant(), Variant(0), true},
      {"empty text", Variant(), Variant(""), true},
      {"empty letter", Variant(), Variant("a"), false},
      // numbers numerically
      {"int double", Variant(1), Variant(1.0), true},
      {"int int64", Variant(1), Variant(std::int64_t(1)), true},
      {"int currency", Variant(1), Variant(Currency::FromInt(1)), true},
      {"currency double", Variant(Currency::FromRaw(1000)), Variant(0.1), true},
      {"different", Variant(1), Variant(2), false},
      {"date number", Variant::FromDate(2), Variant(2), true},
      // strings
      {"case-sensitive", Variant("a"), Variant("A"), false},
      {"same text", Variant("a"), Variant("a"), true},
      {"numeric text", Variant("1,5"), Variant(1.5), true},
      {"text not a number", Variant("abc"), Variant(1), false},
      {"text currency", Variant("1,23"), Variant(Currency::FromRaw(12300)), true},
      {"text date", Variant("15/01/2020"), Variant::FromDate(EncodeDate(2020, 1, 15)), true},
      {"text boolean", Variant("true"), Variant(true), true},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.a == c.b, c.igual);
    // Each pair is also compared the other way round, since the two operands may be of different
    // kinds and the result must not depend on their order.
    EXPECT_EQ(c.b == c.a, c.igual);
    EXPECT_EQ(c.a != c.b, !c.igual);
  }
}
