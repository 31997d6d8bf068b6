// DataSet_test.cpp - navigation, editing, events, filter and fields, shown on
// memory tables (no database needed).
#include "platform/db/MemoryData.h"

#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {

namespace {

/// CODIGO, NOME, VALOR, DATA with four rows.
class MemoryTest : public ::testing::Test {
 protected:
  // The rows are picked for the search and filter tables: two names that differ in the case of
  // their first letter, one with an accent, and one row whose VALOR is Null. AppendRecord moves
  // the cursor, so First() puts each test on row 1.
  void SetUp() override {
    t.Name = "RxMemoryData";
    t.AddField("CODIGO", TFieldType::ftInteger);
    t.AddField("NOME", TFieldType::ftString, 40);
    t.AddField("VALOR", TFieldType::ftFloat);
    t.AddField("DATA", TFieldType::ftDateTime);
    t.Open();
    t.AppendRecord({1, "Arroz", 10.5, Variant::FromDate(EncodeDate(2024, 1, 31))});
    t.AppendRecord({2, "feijão", 2.25, Variant::Null()});
    t.AppendRecord({3, "Farinha", Variant::Null(), Variant::Null()});
    t.AppendRecord({4, "arroz integral", 7.0, Variant::Null()});
    t.First();
  }
  // Lists CODIGO in the order the cursor visits the rows, so filters and insert positions show in
  // the result. The cursor is not put back: it ends on the last row with Eof set.
  std::vector<int> codes() {
    std::vector<int> out;
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("CODIGO").AsInteger());
    t.EnableControls();
    return out;
  }
  TRxMemoryData t;
};

TEST_F(MemoryTest, NavigationSetsEofBofAndRecNo) {
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.RecNo(), 1);
  t.Prior();  // already first: stays, Bof stays
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_TRUE(t.Bof());
  // Last() sets Eof by itself while the cursor stays on row 4, so the Next() below has nowhere to
  // go.
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 4);
  t.Next();
  EXPECT_EQ(t.RecNo(), 4);
  // Moving back clears Eof and goes to row 3, which shows that the cursor was on row 4 and not
  // behind it.
  t.Prior();
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_FALSE(t.Eof());
  EXPECT_FALSE(t.Bof());
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), 2);
  // MoveBy returns the rows really moved: from row 2 of 4 only two of the ten steps are possible,
  // and hitting the end sets Eof.
  EXPECT_EQ(t.MoveBy(10), 2);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MemoryTest, EmptyTableIsBothEofAndBof) {
  t.EmptyTable();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 0);
  // With no current row a field can still be read and gives Null, whereas Delete, which needs a
  // row, throws.
  EXPECT_TRUE(t.FieldByName("NOME").IsNull());
  EXPECT_THROW(t.Delete(), EDatabaseError);
  t.Edit();  // an empty dataset inserts instead
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  t.FieldByName("NOME").SetAsString("depois");
  t.Post();
  // Fewer values than fields are accepted: they fill CODIGO and NOME, the first two in definition
  // order.
  t.AppendRecord({6, "mais"});
  t.First();
  EXPECT_EQ(t.FieldByName("NOME").AsString(), "depois");
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(MemoryTest, BookmarksSurviveInsertsAndDeletes) {
  t.SetRecNo(3);
  const TBookmark mark = t.GetBookmark();
  t.First();
  t.Insert();
  t.FieldByName("CODIGO").SetAsInteger(0);
  t.Post();
  t.First();
  t.Delete();
  // The bookmark follows its row and not a row number. Inserting in front moves the row from
  // number 3 to 4, and deleting the new row brings it back to 3.
  t.GotoBookmark(mark);
  EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), 3);
  t.Delete();
  // Once the row is gone the mark is refused; it does not slide to a neighbour.
  EXPECT_FALSE(t.BookmarkValid(mark));
  EXPECT_THROW(t.GotoBookmark(mark), EDatabaseError);
}

TEST_F(MemoryTest, APostedRowStandsWhereItWasInsertedAmongTheRowsLeft) {
  t.SetRecNo(2);
  t.Delete();  // 1 3 4, on 3
  t.Insert();  // before 3
  t.FieldByName("CODIGO").SetAsInteger(5);
  t.Post();
  // The rows are now 1 5 3 4, so the new one is number 2. The deleted row 2 must not be counted
  // when the place is worked out.
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), 5);
  t.Last();
  t.Edit();
  t.FieldByName("NOME").SetAsString("editado");
  t.Post();
  // Posting an edit leaves the row in its place, unlike an insert, which has to find one.
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), 4);
  t.First();
  t.Insert();  // before the first
  t.FieldByName("CODIGO").SetAsInteger(6);
  t.Post();
  EXPECT_EQ(t.RecNo(), 1);
  t.Append();
  t.FieldByName("CODIGO").SetAsInteger(7);
  t.Post();
  EXPECT_EQ(t.RecNo(), 6);
  // Inserting before the first row put 6 in front and Append put 7 at the end of 1 5 3 4.
  EXPECT_EQ(codes(), (std::vector<int>{6, 1, 5, 3, 4, 7}));
  EXPECT_EQ(t.RecordCount(), 6);
  EXPECT_TRUE(t.Locate("NOME", Variant("editado"), 0));
  EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), 4);
}

// One search: the field names are separated by semicolons, with one value for each. Zero can stand
// for "not found" because the stored codes run from 1 to 4.
struct LocateCase {
  const char* name;
  const char* fields;
  std::vector<Variant> values;
  TLocateOptions options;
  int expected;  // CODIGO found, 0 = not found
};

TEST_F(MemoryTest, LocateTable) {
  // The two rice names show what each option does. The partial key "arr" skips "Arroz" because of
  // its capital and finds row 4, and "ARROZ I" without regard to case skips row 1 because that
  // name is too short to match.
  const LocateCase cases[] = {
      // exact
      {"exact text", "NOME", {"Farinha"}, 0, 3},
      {"exact is case-sensitive", "NOME", {"farinha"}, 0, 0},
      {"number as text", "CODIGO", {"2"}, 0, 2},
      {"number", "CODIGO", {4}, 0, 4},
      {"null key finds null", "VALOR", {Variant::Null()}, 0, 3},
      // options
      {"case-insensitive", "NOME", {"ARROZ"}, loCaseInsensitive, 1},
      {"accent case-insensitive", "NOME", {"FEIJÃO"}, loCaseInsensitive, 2},
      {"partial", "NOME", {"arr"}, loPartialKey, 4},
      {"partial case-insensitive", "NOME", {"ARROZ I"}, loPartialKey | loCaseInsensitive, 4},
      {"partial is a prefix", "NOME", {"rroz"}, loPartialKey, 0},
      // several fields
      {"two fields", "CODIGO;NOME", {4, "arroz integral"}, 0, 4},
      {"two fields, one wrong", "CODIGO; NOME", {4, "Arroz"}, 0, 0},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts on row 2, so a miss that moved the cursor would show a code other than 2.
    t.SetRecNo(2);
    const bool found = t.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.expected != 0);
    EXPECT_EQ(t.FieldByName("CODIGO").AsInteger(), found ? c.expected : 2) << "cursor moved";
  }
  // An unknown field name is an error and not a plain "not found", so a misspelt name cannot pass
  // for a missing row.
  EXPECT_THROW(t.Locate("NADA", Variant(1)), EDatabaseError);
}

TEST_F(MemoryTest, LookupDoesNotMove) {
  t.SetRecNo(4);
  EXPECT_EQ(t.Lookup("CODIGO", Variant(2), "NOME").AsString(), "feijão");
  // A failed Lookup gives Null and no exception, so the result alone does not tell a missing row
  // from a row whose field is Null.
  EXPECT_TRUE(t.Lookup("CODIGO", Variant(9), "NOME").IsNull());
  // The result holds one value for each name in the last list, in that order: CODIGO first, then
  // VALOR.
  const std::vector<Variant> both = t.LookupValues("NOME", {"Arroz"}, "CODIGO;VALOR");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].AsInteger(), 1);
  EXPECT_DOUBLE_EQ(both[1].AsFloat(), 10.5);
  EXPECT_EQ(t.RecNo(), 4);
}

// One filter expression with the codes of the rows that should remain, in table order.
struct FilterCase {
  const char* name;
  const char* expr;
  TFilterOptions options;
  std::vector<int> expected;
};

TEST_F(MemoryTest, FilterTable) {
  // Row 3 has a Null VALOR, so neither "> 5" nor "< 2.5" lets it through; the comparison with NULL
  // finds it. A trailing asterisk means "starts with" until foNoPartialCompare makes it an
  // ordinary character, which no name contains.
  const FilterCase cases[] = {
      {"equal text", "NOME = 'Arroz'", 0, {1}},
      {"prefix", "NOME = 'arroz*'", 0, {4}},
      {"prefix case-insensitive", "NOME = 'ARROZ*'", foCaseInsensitive, {1, 4}},
      {"no partial compare", "NOME = 'arroz*'", foNoPartialCompare, {}},
      {"number", "VALOR > 5", 0, {1, 4}},
      {"decimal point", "VALOR < 2.5", 0, {2}},
      {"null", "VALOR = NULL", 0, {3}},
      {"is not null", "VALOR IS NOT NULL AND CODIGO <> 1", 0, {2, 4}},
      {"or and parentheses", "(CODIGO = 1 OR CODIGO = 3) AND NOT NOME = 'Farinha'", 0, {1}},
      {"bracketed name", "[CODIGO] >= 3", 0, {3, 4}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are set while the filter is off, so they are in place when SetFiltered(true)
    // puts the expression to work.
    t.FilterOptions = c.options;
    t.SetFilter(c.expr);
    t.SetFiltered(true);
    EXPECT_EQ(codes(), c.expected);
    // RecordCount follows the filter and counts the visible rows, not the stored ones.
    EXPECT_EQ(t.RecordCount(), static_cast<int>(c.expected.size()));
    t.SetFiltered(false);
  }
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4}));
  t.SetFilter("CODIGO = ");
  // A broken expression can be set while the filter is off; the error comes when it is switched
  // on.
  EXPECT_THROW(t.SetFiltered(true), EDatabaseError);
}

TEST_F(MemoryTest, OnFilterRecordSeesEachRow) {
  t.SetFilter("");
  // The handler answers through the reference and reads the row being tested through the dataset,
  // as if it were the current one. Codes 1 and 3 leave accept false.
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) {
    accept = ds.FieldByName("CODIGO").AsInteger() % 2 == 0;
  };
  t.SetFiltered(true);
  EXPECT_EQ(codes(), (std::vector<int>{2, 4}));
}

TEST_F(MemoryTest, EventsComeInThePlatformOrder) {
  std::vector<std::string> log;
  // Builds a handler that logs a fixed name. The name is captured by value because the outer
  // lambda's parameter is gone when the event fires, while the log is shared by reference.
  const auto rec = [&log](const char* name) { return [&log, name](TDataSet&) { log.push_back(name); }; };
  t.BeforeInsert = rec("BeforeInsert");
  t.AfterInsert = rec("AfterInsert");
  t.OnNewRecord = rec("OnNewRecord");
  t.BeforeEdit = rec("BeforeEdit");
  t.AfterEdit = rec("AfterEdit");
  t.BeforePost = rec("BeforePost");
  t.AfterPost = rec("AfterPost");
  t.BeforeCancel = rec("BeforeCancel");
  t.AfterCancel = rec("AfterCancel");
  t.BeforeDelete = rec("BeforeDelete");
  t.AfterDelete = rec("AfterDelete");
  t.BeforeScroll = rec("BeforeScroll");
  t.AfterScroll = rec("AfterScroll");
  t.BeforeClose = rec("BeforeClose");
  t.AfterClose = rec("AfterClose");
  t.BeforeOpen = rec("BeforeOpen");
  t.AfterOpen = rec("AfterOpen");

  // One action with the exact events it should raise. The steps share one table and each starts
  // where the one before stopped, so their order matters.
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> expected;
  };
  // A move first settles the pending edit, so the post or cancel events come before BeforeScroll.
  // Changed data is posted, while an insert in which nothing was typed is cancelled.
  const Step steps[] = {
      {"insert", [&] { t.Insert(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"post", [&] { t.FieldByName("CODIGO").SetAsInteger(9); t.Post(); },
       {"BeforePost", "AfterPost"}},
      {"edit", [&] { t.Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {"cancel", [&] { t.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {"scroll", [&] { t.Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"edited row posts on scroll",
       [&] { t.Edit(); t.FieldByName("NOME").SetAsString("x"); t.Prior(); },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"untouched insert cancels on scroll", [&] { t.Append(); t.First(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
        "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
      {"delete", [&] { t.Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"close", [&] { t.Close(); }, {"BeforeClose", "AfterClose"}},
      {"open", [&] { t.Open(); }, {"BeforeOpen", "AfterOpen"}},  // empty: no AfterScroll
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Cleared before each step, so the comparison covers the events of this step alone.
    log.clear();
    s.run();
    EXPECT_EQ(log, s.expected);
  }
}

TEST_F(MemoryTest, SilentAbortInBeforePostKeepsTheEdit) {
  t.BeforePost = [](TDataSet& ds) {
    // Abort() throws EAbort, which passes through Post to the caller before anything is stored.
    if (ds.FieldByName("NOME").IsNull()) Abort();
  };
  t.Edit();
  t.FieldByName("NOME").Clear();
  EXPECT_THROW(t.Post(), EAbort);
  // The dataset is still editing, so the value can be corrected and posted without a new Edit().
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  t.FieldByName("NOME").SetAsString("Arroz agulhinha");
  t.Post();
  EXPECT_EQ(t.FieldByName("NOME").AsString(), "Arroz agulhinha");
}

TEST_F(MemoryTest, DefaultsOfOnNewRecordDoNotCountAsChanges) {
  t.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("VALOR").SetAsFloat(1); };
  t.Append();
  // Values set in OnNewRecord are the starting point of the row and do not mark it as modified,
  // although the field does hold the 1.
  EXPECT_FALSE(t.Modified());
  EXPECT_DOUBLE_EQ(t.FieldByName("VALOR").AsFloat(), 1.0);
  t.CheckBrowseMode();  // nothing typed: the insert goes away
  EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(MemoryTest, AssigningTheValueAFieldHoldsChangesNothing) {
  int mudancas = 0, gravacoes = 0;
  // OnChange is watched on VALOR alone, which is why four assignments below give a count of one.
  t.FieldByName("VALOR").OnChange = [&](TField&) { ++mudancas; };
  t.BeforePost = [&](TDataSet&) { ++gravacoes; };
  t.Edit();
  // the same value of each type, Null as Null: the events run, nothing is marked
  t.FieldByName("CODIGO").SetAsInteger(1);
  t.FieldByName("NOME").SetAsString("Arroz");
  t.FieldByName("VALOR").SetAsFloat(10.5);
  t.FieldByName("DATA").SetAsDateTime(EncodeDate(2024, 1, 31));
  EXPECT_EQ(mudancas, 1);
  EXPECT_FALSE(t.Modified());
  EXPECT_FALSE(t.FieldByName("VALOR").Modified());
  t.CheckBrowseMode();  // untouched: the edit is cancelled, nothing is posted
  EXPECT_EQ(gravacoes, 0);
  t.Next();
  // This is row 2, with "feijão" in NOME and Null in DATA, so clearing DATA changes nothing and
  // emptying NOME does.
  t.Edit();
  t.FieldByName("DATA").Clear();
  t.FieldByName("NOME").SetAsString("");  // "" is Null for a string field, and this one holds text
  EXPECT_TRUE(t.Modified());
  EXPECT_TRUE(t.FieldByName("NOME").Modified());
  EXPECT_FALSE(t.FieldByName("DATA").Modified());
  t.Cancel();
  // a new value that goes back to the old one still counts: the record was changed
  t.Edit();
  t.FieldByName("VALOR").SetAsFloat(3);
  // 2.25 is what row 2 held before the edit. The mark is set by the first real change, to 3, and
  // is not taken back by comparing with the stored value.
  t.FieldByName("VALOR").SetAsFloat(2.25);
  EXPECT_TRUE(t.Modified());
  t.Cancel();
}

TEST_F(MemoryTest, ANewRowKeepsTheValuesItStartedWith) {
  t.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("VALOR").SetAsFloat(1); };
  t.AfterInsert = [](TDataSet& ds) { ds.FieldByName("CODIGO").SetAsInteger(5); };
  t.Append();
  // The starting values include what both OnNewRecord and AfterInsert filled in, so they are
  // recorded after the two events have run.
  EXPECT_DOUBLE_EQ(t.FieldByName("VALOR").NewRecordValue().AsFloat(), 1.0);
  EXPECT_EQ(t.FieldByName("CODIGO").NewRecordValue().AsInteger(), 5);
  EXPECT_TRUE(t.FieldByName("NOME").NewRecordValue().IsNull());
  t.FieldByName("NOME").SetAsString("Proposto");  // what an editor's show fills in
  // Takes the values held now as the new starting point. What is typed later changes the field but
  // not its NewRecordValue.
  t.MarkNewRecordValues();
  t.FieldByName("NOME").SetAsString("Digitado");
  EXPECT_EQ(t.FieldByName("NOME").NewRecordValue().AsString(), "Proposto");
  t.Post();
  EXPECT_TRUE(t.FieldByName("NOME").NewRecordValue().IsNull()) << "only a row being inserted has them";
  t.Edit();
  t.MarkNewRecordValues();  // nothing outside an insert
  EXPECT_TRUE(t.FieldByName("CODIGO").NewRecordValue().IsNull());
  t.Cancel();
}

TEST_F(MemoryTest, FieldsOutsideEditingRefuseValues) {
  // The dataset is browsing here, so the field refuses the value even before it is made read-only.
  EXPECT_THROW(t.FieldByName("NOME").SetAsString("x"), EDatabaseError);
  t.FieldByName("NOME").ReadOnly = true;
  // With editing open, the field's own ReadOnly is the one reason left for the refusal tested
  // next.
  t.Edit();
  try {
    t.FieldByName("NOME").SetAsString("x");
    FAIL() << "read-only field accepted a value";
  } catch (const EDatabaseError& e) {
    // The message starts with the Name given to the dataset in SetUp.
    EXPECT_STREQ(e.what(), "RxMemoryData: Field 'NOME' cannot be modified");
  }
  // Text that is no number fails in the conversion, with a different exception type from a refused
  // write.
  EXPECT_THROW(t.FieldByName("VALOR").SetAsString("abc"), EConvertError);
  t.FieldByName("CODIGO").Required = true;
  t.FieldByName("CODIGO").Clear();
  // Required is checked at Post: the Clear() above is accepted, so a field may be empty for a
  // while during the edit.
  EXPECT_THROW(t.Post(), EDatabaseError);
}

TEST_F(MemoryTest, OldValueKeepsTheStoredValue) {
  t.Edit();
  t.FieldByName("VALOR").SetAsFloat(99);
  // The stored 10.5 stays readable beside the typed 99 until the record is posted.
  EXPECT_DOUBLE_EQ(t.FieldByName("VALOR").OldValue().AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(t.FieldByName("VALOR").NewValue().AsFloat(), 99.0);
  EXPECT_TRUE(t.FieldByName("VALOR").Modified());
  EXPECT_FALSE(t.FieldByName("NOME").Modified());
  t.Post();
  t.Append();
  // A row being inserted has no stored version, so its old value is Null.
  EXPECT_TRUE(t.FieldByName("VALOR").OldValue().IsNull());
}

// display is what a grid would show, and text is what an editor would start from. DisplayFormat
// affects the first and leaves the second alone.
struct TextCase {
  const char* name;
  TFieldType type;
  Variant value;
  const char* displayFormat;
  const char* display;
  const char* text;
};

TEST(FieldText, Table) {
  // For 1234.5 with "#,##0.00" the display is "1.234,50" and the text stays "1234,5". The month
  // format shows "02/2024" while the text keeps the whole date, so editing loses no day. A Null
  // gives two empty texts, whatever the format.
  const TextCase cases[] = {
      // numbers in the Brazilian settings
      {"float plain", TFieldType::ftFloat, 1234.5, "", "1234,5", "1234,5"},
      {"float formatted", TFieldType::ftFloat, 1234.5, "#,##0.00", "1.234,50", "1234,5"},
      {"integer formatted", TFieldType::ftInteger, 7, "000", "007", "7"},
      {"currency", TFieldType::ftCurrency, 1234.5, "", "R$ 1.234,50", "1234,5"},
      {"null float", TFieldType::ftFloat, Variant::Null(), "#,##0.00", "", ""},
      // dates
      {"date", TFieldType::ftDate, Variant::FromDate(EncodeDate(2024, 2, 29)), "", "29/02/2024",
       "29/02/2024"},
      {"date formatted", TFieldType::ftDateTime, Variant::FromDate(EncodeDate(2024, 2, 29)),
       "mm/yyyy", "02/2024", "29/02/2024"},
      // others
      {"boolean", TFieldType::ftBoolean, true, "", "True", "True"},
      {"text", TFieldType::ftString, "açúcar", "", "açúcar", "açúcar"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case, because the type belongs to the field definition.
    TRxMemoryData m;
    TField& f = m.AddField("F", c.type);
    f.DisplayFormat = c.displayFormat;
    m.Open();
    m.AppendRecord({c.value});
    EXPECT_EQ(f.DisplayText(), c.display);
    EXPECT_EQ(f.Text(), c.text);
  }
}

TEST(FieldText, EditMaskStoresOnlyTheDigits) {
  TRxMemoryData m;
  TField& cnpj = m.AddField("CNPJ", TFieldType::ftString, 14);
  // The 0 in the second part of the mask keeps the punctuation out of the stored value, and the
  // last part names the blank character. The 18 characters typed below become 14 digits, which is
  // exactly the size of the field.
  cnpj.EditMask = "99.999.999/9999-99;0;_";
  m.Open();
  m.Append();
  cnpj.SetText("12.345.678/0001-95");
  EXPECT_EQ(cnpj.AsString(), "12345678000195");
  m.Post();
  EXPECT_EQ(cnpj.DisplayText(), "12.345.678/0001-95");
  m.Edit();
  // A mask with nothing but blanks holds no digits, so the field becomes Null and not a text of
  // underscores.
  cnpj.SetText("__.___.___/____-__");
  EXPECT_TRUE(cnpj.IsNull());
}

// Fields defined one after another are found at once, in any letter case, and a name is taken once.
TEST(FieldDefinitions, EachNewFieldIsFoundAndNamesAreTakenOnce) {
  TRxMemoryData m;
  for (int i = 0; i < 200; ++i) {
    TField& f = m.AddField("CAMPO_" + std::to_string(i), TFieldType::ftInteger);
    // Searched right after each definition, so a name lookup prepared earlier has to take in the
    // new field as well.
    EXPECT_EQ(m.FindField("campo_" + std::to_string(i)), &f);
    EXPECT_EQ(f.Index(), i);
  }
  // CAMPO_7 exists already, and letter case does not make a different name.
  EXPECT_THROW(m.AddField("Campo_7", TFieldType::ftString), EDatabaseError);
  m.Open();
  // Three values for 200 fields fill the first three in definition order, so CAMPO_2 gets the 3.
  m.AppendRecord({1, 2, 3});
  EXPECT_EQ(m.FieldByName("CAMPO_2").AsInteger(), 3);
  m.Close();
  // Clearing the definitions after the close frees their names and starts the numbering at 0
  // again.
  m.ClearFields();
  EXPECT_EQ(m.FindField("CAMPO_0"), nullptr);
  EXPECT_EQ(m.AddField("CAMPO_0", TFieldType::ftString).Index(), 0);
}

TEST(FieldValues, TextTakesTheFieldsType) {
  TRxMemoryData m;
  TField& valor = m.AddField("VALOR", TFieldType::ftFloat);
  TField& nome = m.AddField("NOME", TFieldType::ftString);
  TField& data = m.AddField("DATA", TFieldType::ftDate);
  m.Open();
  m.Append();
  // The text is converted when it is assigned, with the decimal comma, so the field holds a Double
  // and not the text.
  valor.SetAsString("1,5");
  nome.SetAsString("");
  data.SetAsString("05/03/2024");
  EXPECT_EQ(valor.Value().Type(), VarType::Double);
  EXPECT_DOUBLE_EQ(valor.AsFloat(), 1.5);
  // AsInteger rounds 1.5 to 2 and does not cut it to 1.
  EXPECT_EQ(valor.AsInteger(), 2);
  EXPECT_TRUE(nome.IsNull()) << "the empty string is null";
  // Dates are read day first: 05/03/2024 is the fifth of March.
  EXPECT_EQ(data.AsDateTime(), EncodeDate(2024, 3, 5));
  // Empty text in a number field is stored as Null; it is not treated as a failed conversion.
  valor.SetAsString("");
  EXPECT_TRUE(valor.IsNull());
}

TEST(CalculatedFields, FollowTheCurrentRowAndTheEdit) {
  TRxMemoryData m;
  m.AddField("QTD", TFieldType::ftFloat);
  m.AddField("PRECO", TFieldType::ftFloat);
  TField& total = m.AddField("TOTAL", TFieldType::ftFloat, 0, TFieldKind::fkCalculated);
  m.OnCalcFields = [](TDataSet& ds) {
    // While the handler runs the dataset is in its own state, in which a calculated field accepts
    // a value; the state before it returns afterwards.
    EXPECT_EQ(ds.State(), TDataSetState::dsCalcFields);
    ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("QTD").AsFloat() *
                                       ds.FieldByName("PRECO").AsFloat());
  };
  m.Open();
  m.AppendRecord({2.0, 3.0});
  m.AppendRecord({4.0, 5.0});
  m.First();
  EXPECT_DOUBLE_EQ(total.AsFloat(), 6.0);
  m.Next();
  EXPECT_DOUBLE_EQ(total.AsFloat(), 20.0);
  m.Edit();
  m.FieldByName("QTD").SetAsFloat(10);
  // 10 times 5: the total is worked out again from the edit buffer as soon as QTD changes, before
  // any Post.
  EXPECT_DOUBLE_EQ(total.AsFloat(), 50.0);
  EXPECT_EQ(m.State(), TDataSetState::dsEdit);
  m.Post();
  EXPECT_THROW(total.SetAsFloat(1), EDatabaseError) << "only while calculating or editing";
}

TEST(DataSources, HearStateAndDataUnlessControlsAreDisabled) {
  TRxMemoryData m;
  m.AddField("N", TFieldType::ftInteger);
  TDataSource ds(&m);
  std::vector<std::string> log;
  ds.OnStateChange = [&](TDataSource& s) {
    // The state is logged as its number in the enumeration: in the lists below 1 is browsing and 3
    // is inserting.
    log.push_back(std::string("state:") + std::to_string(static_cast<int>(s.State())));
  };
  ds.OnDataChange = [&](TDataSource&, TField* f) {
    log.push_back(f ? "field:" + f->FieldName() : "data");
  };
  m.Open();
  EXPECT_EQ(log, (std::vector<std::string>{"state:1", "data"}));
  log.clear();
  ds.Edit();  // AutoEdit on an empty table inserts
  m.FieldByName("N").SetAsInteger(1);
  m.Post();
  // The first two entries come from opening the insert, the third from the assignment, and the
  // last two from Post, which reports the new state before the data.
  EXPECT_EQ(log, (std::vector<std::string>{"state:3", "data", "field:N", "state:1", "data"}));
  log.clear();
  m.DisableControls();
  m.AppendRecord({2});
  m.AppendRecord({3});
  m.First();
  EXPECT_TRUE(log.empty());
  m.EnableControls();
  // Two appended rows and a move are reported as a single data change when the controls are
  // enabled again, and without any state entry, since the table is browsing as before.
  EXPECT_EQ(log, (std::vector<std::string>{"data"}));
  m.Close();
  ds.SetDataSet(nullptr);
  EXPECT_EQ(ds.State(), TDataSetState::dsInactive);
}

TEST(DataSources, OutliveTheirDataSet) {
  TDataSource ds;
  {
    TRxMemoryData m;
    ds.SetDataSet(&m);
  }
  // The dataset clears the pointer when it is destroyed; otherwise the data source would be left
  // with the address of an object that is gone.
  EXPECT_EQ(ds.DataSet(), nullptr);
}

TEST(RowReading, AnyRowIsReadWithoutMovingOrEvents) {
  TRxMemoryData m;
  m.Name = "Q_Itens";
  m.AddField("QTD", TFieldType::ftFloat);
  m.AddField("PRECO", TFieldType::ftFloat).DisplayFormat = "#,##0.00";
  TField& total = m.AddField("TOTAL", TFieldType::ftFloat, 0, TFieldKind::fkCalculated);
  int calcs = 0;
  m.OnCalcFields = [&](TDataSet& ds) {
    ++calcs;
    ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("QTD").AsFloat() *
                                       ds.FieldByName("PRECO").AsFloat());
  };
  m.Open();
  m.AppendRecord({1.0, 10.0});
  m.AppendRecord({2.0, 20.0});
  m.AppendRecord({3.0, 1500.0});
  m.SetRecNo(2);
  int scrolls = 0, changes = 0;
  // One counter serves both scroll events, as the reads below must raise neither.
  m.BeforeScroll = m.AfterScroll = [&](TDataSet&) { ++scrolls; };
  TDataSource source(&m);
  source.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
  source.OnStateChange = [&](TDataSource&) { ++changes; };
  // Reset after the rows are loaded and the source is attached, so that the counts belong to the
  // reads alone.
  changes = 0;
  calcs = 0;

  EXPECT_DOUBLE_EQ(m.RowValue(3, "PRECO").AsFloat(), 1500.0);
  EXPECT_DOUBLE_EQ(m.RowValue(1, total).AsFloat(), 10.0);  // computed for that row
  // Reading PRECO from row 3 needs no calculation; reading TOTAL from row 1 needs one.
  EXPECT_EQ(calcs, 1);
  {
    // While this object lives, all fields show row 3, calculated ones included: 3 times 1500 is
    // 4500. The end of the block gives the fields back to the current row.
    TRowReader row(m, 3);
    EXPECT_EQ(m.FieldByName("PRECO").DisplayText(), "1.500,00");
    EXPECT_DOUBLE_EQ(total.AsFloat(), 4500.0);
    EXPECT_DOUBLE_EQ(m.RowValue(1, "QTD").AsFloat(), 1.0);  // readers nest
    // The inner read of row 1 returns to row 3, the row of the enclosing reader, and not to the
    // current row 2.
    EXPECT_DOUBLE_EQ(m.FieldByName("QTD").AsFloat(), 3.0);
    // Moving or editing is refused while a reader is open, because the fields do not stand for the
    // current row.
    EXPECT_THROW(m.Next(), EDatabaseError);
    EXPECT_THROW(m.Edit(), EDatabaseError);
  }
  // Back on row 2: 2 times 20.
  EXPECT_DOUBLE_EQ(total.AsFloat(), 40.0) << "the current row's own calculated values";
  EXPECT_FALSE(m.ReadingRow());
  // Row numbers run from 1 to RecordCount, which is 3 here, so 4 and 0 are both refused.
  EXPECT_THROW(m.RowValue(4, "QTD"), EDatabaseError);
  EXPECT_THROW(m.RowValue(0, "QTD"), EDatabaseError);

  // While editing, the current row reads the edit buffer and the others their stored values.
  m.Edit();
  m.FieldByName("QTD").SetAsFloat(5);
  changes = 0;
  EXPECT_DOUBLE_EQ(m.RowValue(2, "QTD").AsFloat(), 5.0);
  // 5 from the edit buffer times the stored 20. Row 1 is computed from its own values, and the
  // edit survives both reads.
  EXPECT_DOUBLE_EQ(m.RowValue(2, total).AsFloat(), 100.0);
  EXPECT_DOUBLE_EQ(m.RowValue(1, total).AsFloat(), 10.0);
  EXPECT_EQ(m.State(), TDataSetState::dsEdit);
  EXPECT_TRUE(m.Modified());
  m.Post();
  changes = 0;

  // The filter decides which rows have numbers.
  m.SetFilter("QTD >= 3");
  m.SetFiltered(true);
  scrolls = changes = 0;
  ASSERT_EQ(m.RecordCount(), 2);
  // QTD is now 1, 5 and 3, so the filter leaves two rows and numbers them again: the old row 2
  // becomes 1 and the old row 3 becomes 2.
  EXPECT_DOUBLE_EQ(m.RowValue(1, "QTD").AsFloat(), 5.0);
  EXPECT_DOUBLE_EQ(m.RowValue(2, "QTD").AsFloat(), 3.0);
  EXPECT_EQ(m.RecNo(), 1);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 0);
}

TEST(DataLinks, EveryLinkHearsChangesAndPostsBeforeTheEvents) {
  struct Link : TDataLink {
    std::vector<std::string>& log;
    std::string name;
    Link(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
    void DataChanged(TField* f) override { log.push_back(name + (f ? ":" + f->FieldName() : ":data")); }
    void StateChanged() override { log.push_back(name + ":state"); }
    void UpdateData() override {
      log.push_back(name + ":update");
      // Only the first link finds N empty and fills it. Filling it tells all links, so a:N and b:N
      // are logged before b has its own turn to update.
      if (DataSet()->FieldByName("N").IsNull()) DataSet()->FieldByName("N").SetAsInteger(7);
    }
  };
  std::vector<std::string> log;
  TRxMemoryData m;
  m.AddField("N", TFieldType::ftInteger);
  m.Open();
  // The source and b are held by pointer so that the test can destroy them before the others.
  auto source = std::make_unique<TDataSource>(&m);
  Link a(log, "a");
  auto b = std::make_unique<Link>(log, "b");
  a.SetDataSource(source.get());
  b->SetDataSource(source.get());
  EXPECT_TRUE(a.Active());
  m.Append();
  EXPECT_TRUE(b->Editing());
  source->OnUpdateData = [&](TDataSource&) { log.push_back("event:update"); };
  log.clear();
  m.Post();
  EXPECT_EQ(m.FieldByName("N").AsInteger(), 7);
  // Post first collects data from the links and then from the source's own event. State and data
  // changes follow once the record has been stored, each going through the links in the order they
  // were attached.
  EXPECT_EQ(log, (std::vector<std::string>{"a:update", "a:N", "b:N", "b:update", "event:update",
                                           "a:state", "b:state", "a:data", "b:data"}));
  // a link that leaves during a notification is not called by it
  struct Quem : TDataLink {
    std::function<void()> f;
    void DataChanged(TField*) override { f(); }
  } primeiro;
  primeiro.f = [&] {
    log.push_back("primeiro");
    b->SetDataSource(nullptr);
  };
  primeiro.SetDataSource(source.get());
  // Detaching and attaching again moves b to the end of the list, so it is still waiting for its
  // call when primeiro removes it.
  b->SetDataSource(nullptr);
  b->SetDataSource(source.get());  // after primeiro now
  log.clear();
  m.Edit();
  m.FieldByName("N").SetAsInteger(8);
  // b still hears the state change, since only data changes make primeiro remove it. After that
  // each data change reaches a and primeiro alone.
  EXPECT_EQ(log, (std::vector<std::string>{"a:state", "b:state", "a:data", "primeiro", "a:N", "primeiro"}))
      << "b, behind primeiro, is dropped by it";
  m.Cancel();
  // primeiro detaches b at each data change, so it has to leave before b is attached again.
  primeiro.SetDataSource(nullptr);
  b->SetDataSource(source.get());
  // A link that is destroyed takes itself out of the source's list, which leaves a alone in it.
  b.reset();  // a link may go first
  ASSERT_EQ(source->DataLinks().size(), 1u);
  log.clear();
  source->Enabled = false;
  m.Edit();
  EXPECT_EQ(log, (std::vector<std::string>{"a:state"})) << "no data changes while disabled";
  m.Cancel();
  source.reset();  // or the data source
  // The source, when destroyed, clears the pointer in the links that are left, so a becomes
  // inactive and does not point at freed memory.
  EXPECT_EQ(a.DataSource(), nullptr);
  EXPECT_FALSE(a.Active());
}

TEST(DataLinks, ALinkThatStopsHearingDataChangesStillHearsTheRest) {
  struct Link : TDataLink {
    std::vector<std::string>& log;
    std::string name;
    Link(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
    using TDataLink::SetHearsDataChanges;
    void DataChanged(TField*) override { log.push_back(name + ":data"); }
    void StateChanged() override { log.push_back(name + ":state"); }
  };
  std::vector<std::string> log;
  TRxMemoryData m;
  m.AddField("N", TFieldType::ftInteger);
  m.Open();
  m.AppendRecord({1});
  TDataSource one(&m), two(&m);
  int events = 0;
  one.OnDataChange = [&](TDataSource&, TField*) { ++events; };
  Link a(log, "a"), b(log, "b");
  // The setting belongs to the link and goes with it from source to source, so each source has to
  // take it into account when the link arrives or leaves.
  a.SetHearsDataChanges(false);  // before it has a source, then moved between two
  a.SetDataSource(&two);
  a.SetDataSource(&one);
  b.SetDataSource(&one);
  // Each call makes three data changes: opening the edit, assigning the value and cancelling. It
  // also makes two state changes.
  const auto change = [&](int n) {
    log.clear();
    events = 0;
    m.Edit();
    m.FieldByName("N").SetAsInteger(n);
    m.Cancel();
  };
  change(2);
  // a hears the two state changes and b hears these and the three data changes.
  EXPECT_EQ(log, (std::vector<std::string>{"a:state", "b:state", "b:data", "b:data", "a:state", "b:state",
                                           "b:data"}));
  EXPECT_EQ(events, 3) << "the source's own event with no link hearing";
  b.SetHearsDataChanges(false);
  change(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:state", "b:state", "a:state", "b:state"}));
  EXPECT_EQ(events, 3);
  a.SetDataSource(&two);  // leaves one with no link hearing, and hears again on two
  a.SetHearsDataChanges(true);
  b.SetHearsDataChanges(true);
  change(4);
  // Both sources watch the same table and the first one is told first, so b, on one, comes before
  // a, on two, for each change.
  EXPECT_EQ(log, (std::vector<std::string>{"b:state", "a:state", "b:data", "a:data", "b:data", "a:data",
                                           "b:state", "a:state", "b:data", "a:data"}));
}

TEST(MemoryData, CopiesStructureAndRowsFromAnotherDataSet) {
  TRxMemoryData src;
  src.AddField("A", TFieldType::ftInteger).DisplayLabel = "Código";
  src.AddField("B", TFieldType::ftString);
  src.Open();
  src.AppendRecord({1, "um"});
  src.AppendRecord({2, "dois"});
  TRxMemoryData copy;
  // The structure is copied first, because the new table has no fields to receive the rows.
  copy.CopyStructure(src);
  // The result is the number of rows copied. The copy is not opened by hand, yet it can be moved
  // and read right afterwards.
  EXPECT_EQ(copy.LoadFromDataSet(src), 2);
  EXPECT_EQ(copy.FieldByName("A").Caption(), "Código");
  copy.Last();
  EXPECT_EQ(copy.FieldByName("B").AsString(), "dois");
}

// ---- a handler that fails leaves the dataset as it was ---------------------------

/// QTD, PRECO and the calculated TOTAL, two rows; `falha` names the handler that throws.
class HandlerFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    m.AddField("QTD", TFieldType::ftFloat);
    m.AddField("PRECO", TFieldType::ftFloat);
    m.AddField("TOTAL", TFieldType::ftFloat, 0, TFieldKind::fkCalculated);
    // The handlers look at falha each time they run, so a test can switch one failure on and off
    // after the table is set up.
    m.OnCalcFields = [this](TDataSet& ds) {
      if (falha == "calculo") throw Exception("calculo");
      ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("QTD").AsFloat() *
                                         ds.FieldByName("PRECO").AsFloat());
    };
    m.OnFilterRecord = [this](TDataSet& ds, bool& ok) {
      // Throws on the second row only, so the failure comes when the first row has already been
      // accepted and the filter is half applied.
      if (falha == "filtro" && ds.FieldByName("QTD").AsFloat() == 2) throw Exception("filtro");
      ok = true;
    };
    m.OnNewRecord = [this](TDataSet&) {
      if (falha == "novo") throw Exception("novo");
    };
    m.Open();
    m.AppendRecord({1.0, 10.0});
    m.AppendRecord({2.0, 20.0});
    m.First();
    m.FieldByName("PRECO").OnValidate = [this](TField&) {
      if (falha == "validacao") throw Exception("validacao");
    };
  }
  TRxMemoryData m;
  std::string falha;
};

TEST_F(HandlerFailure, StateProbeReadersAndValuesComeBack) {
  struct Caso {
    const char* falha;
    std::function<void(TRxMemoryData&)> acao;
    TDataSetState estado;  // right after the failure
    double qtd, preco;     // the current row as read right after
  };
  // The first case ends on row 2, with 2 and 20, because the move is finished before the
  // calculation fails. The others stay on row 1. The last one is left editing, with PRECO still 10
  // and not the refused 99.
  const Caso kCasos[] = {
      // the move is done; the state is not left in calculation
      {"calculo", [](TRxMemoryData& d) { d.Next(); }, TDataSetState::dsBrowse, 2, 20},
      // another row read: the current row is read again, nobody is reading
      {"calculo", [](TRxMemoryData& d) { d.RowValue(2, "TOTAL"); }, TDataSetState::dsBrowse, 1, 10},
      {"filtro", [](TRxMemoryData& d) { d.SetFiltered(true); }, TDataSetState::dsBrowse, 1, 10},
      {"novo", [](TRxMemoryData& d) { d.Append(); }, TDataSetState::dsBrowse, 1, 10},
      // the refused value leaves the edit buffer as it was
      {"validacao",
       [](TRxMemoryData& d) {
         d.Edit();
         d.FieldByName("PRECO").SetAsFloat(99);
       },
       TDataSetState::dsEdit, 1, 10},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.falha);
    falha = c.falha;
    EXPECT_THROW(c.acao(m), Exception);
    // Cleared before the checks, which read fields and move the cursor and would otherwise set off
    // the same failure again.
    falha.clear();
    EXPECT_FALSE(m.ReadingRow());
    EXPECT_EQ(m.State(), c.estado);
    EXPECT_DOUBLE_EQ(m.FieldByName("QTD").AsFloat(), c.qtd);
    EXPECT_DOUBLE_EQ(m.FieldByName("PRECO").AsFloat(), c.preco);
    // Ends the edit left by the refused value; together with the next two lines it gives the
    // following case the same starting point.
    m.Cancel();
    m.SetFiltered(false);
    m.First();
    EXPECT_EQ(m.RecordCount(), 2);
    m.Next();  // moves and calculates again
    // 2 times 20, which shows that the calculation works again after the failure.
    EXPECT_DOUBLE_EQ(m.FieldByName("TOTAL").AsFloat(), 40.0);
    m.First();
  }
}

}  // namespace

}  // namespace platform::db
