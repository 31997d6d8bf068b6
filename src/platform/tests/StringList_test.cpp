/*
 * Checks a list of text lines: joining and splitting text, NAME=value lines, searching, sorted
 * insertion with its duplicate policies, quoted comma text and files. Each test fills its own list
 * and compares its lines, count or text form. Sorting and the duplicate policy change what later
 * calls on the same list do, so the order of the steps inside a test matters.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using platform::TDuplicates;
using platform::TStringList;

namespace {

std::vector<std::string> lines(const TStringList& l) { return l.Lines(); }

}  // namespace

TEST(StringList, TextJoinsWithCrLf) {
  TStringList l;
  // The last line gets its break as well, so an empty list gives "" while a single empty line
  // would give a break.
  EXPECT_EQ(l.Text(), "");
  l.Add("a");
  l.Add("b");
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
}

TEST(StringList, SetTextSplitsEveryLineBreak) {
  struct Caso { const char* nome; const char* texto; std::vector<std::string> esperado; };
  // A CR followed by LF is one break, but LF followed by CR is two. A break at the end closes the
  // last line and does not start another.
  const Caso kCasos[] = {
      {"crlf", "a\r\nb", {"a", "b"}},
      {"lf with terminator", "a\nb\n", {"a", "b"}},
      {"cr", "a\rb", {"a", "b"}},
      {"blank line kept", "a\r\n\r\nb", {"a", "", "b"}},
      {"lf then cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty", "", {}},
      {"only a break", "\n", {""}},
      {"spaces kept", " a \r\n", {" a "}},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    TStringList l;
    // This line must be gone afterwards, since SetText replaces the content.
    l.Add("stale");
    l.SetText(c.texto);
    EXPECT_EQ(lines(l), c.esperado);
  }
}

TEST(StringList, NameValuePairs) {
  TStringList l;
  l.SetText("NOME=João\r\nIDADE=30\r\nURL=a=b\r\nsolto");
  EXPECT_EQ(l.Values("nome"), "João");  // names fold case
  // Only the first = splits, so the rest of the line, = included, is the value.
  EXPECT_EQ(l.Values("URL"), "a=b");
  EXPECT_EQ(l.Values("solto"), "");
  EXPECT_EQ(l.Values("x"), "");
  EXPECT_EQ(l.Names(0), "NOME");
  // A line without = has no name, and Names gives an empty text for it.
  EXPECT_EQ(l.Names(3), "");
  EXPECT_EQ(l.ValueFromIndex(1), "30");
  EXPECT_EQ(l.IndexOfName("idade"), 1);
  // A known name is rewritten in its place, an unknown one is appended at the end.
  l.SetValues("IDADE", "31");
  l.SetValues("NOVO", "1");
  EXPECT_EQ(l.Text(), "NOME=João\r\nIDADE=31\r\nURL=a=b\r\nsolto\r\nNOVO=1\r\n");
  l.SetValues("NOME", "");  // empty value deletes the line
  l.SetValues("AUSENTE", "");
  // Five lines less NOME; clearing the absent name adds nothing.
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_EQ(l.IndexOfName("NOME"), -1);
}

TEST(StringList, IndexOfFoldsCaseUnlessAsked) {
  TStringList l;
  l.Add("Ação");
  l.Add("Abc");
  EXPECT_EQ(l.IndexOf("aBC"), 1);
  EXPECT_EQ(l.IndexOf("AÇÃO"), 0);
  EXPECT_EQ(l.IndexOf("x"), -1);
  // Takes effect on the next search, with no need to refill the list.
  l.CaseSensitive = true;
  EXPECT_EQ(l.IndexOf("aBC"), -1);
  EXPECT_EQ(l.IndexOf("Abc"), 1);
}

TEST(StringList, SortedDuplicates) {
  TStringList ignore;
  ignore.SetSorted(true);
  // Add returns where the line landed: "b" goes to 0, then "a" also to 0 ahead of it, and "c" to
  // 2. Ignoring duplicates is the default policy.
  EXPECT_EQ(ignore.Add("b"), 0);
  EXPECT_EQ(ignore.Add("a"), 0);
  EXPECT_EQ(ignore.Add("B"), -1);  // duplicate ignoring case
  EXPECT_EQ(ignore.Add("c"), 2);
  EXPECT_EQ(lines(ignore), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ignore.IndexOf("C"), 2);
  EXPECT_EQ(ignore.IndexOf("bb"), -1);

  TStringList accept;
  // The policy is set before the first Add, since it is consulted as lines go in.
  accept.Duplicates = TDuplicates::dupAccept;
  accept.SetSorted(true);
  accept.Add("b");
  accept.Add("a");
  EXPECT_EQ(accept.Add("b"), 2);
  EXPECT_EQ(accept.Count(), 3u);

  TStringList error;
  error.Duplicates = TDuplicates::dupError;
  error.SetSorted(true);
  error.Add("x");
  EXPECT_THROW(error.Add("X"), platform::EStringListError);
  EXPECT_EQ(error.Count(), 1u);
  // A sorted list chooses positions itself, so Insert is refused even for a line that is not a
  // duplicate.
  EXPECT_THROW(error.Insert(0, "a"), platform::EStringListError);
}

TEST(StringList, SortingKeepsExistingDuplicates) {
  TStringList l;
  l.SetText("c\na\nc\nB");
  // Sorting only reorders, ignoring case, so "B" falls between "a" and "c" and both "c" lines
  // stay.
  l.SetSorted(true);
  EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "B", "c", "c"}));
  l.SetText("z\ny\nz");  // a sorted list reading text applies its policy
  EXPECT_EQ(lines(l), (std::vector<std::string>{"y", "z"}));
}

TEST(StringList, IndexErrors) {
  TStringList l;
  l.Add("a");
  EXPECT_THROW(l.Delete(1), platform::EStringListError);
  // With one line, Insert takes 0 or 1, where 1 appends, but Delete takes only 0.
  EXPECT_THROW(l.Insert(2, "x"), platform::EStringListError);
  l.Insert(1, "b");
  l.Insert(0, "z");
  EXPECT_EQ(lines(l), (std::vector<std::string>{"z", "a", "b"}));
  // Adding a list to itself must double it from 3 to 6; a loop that kept reading the growing count
  // would never end.
  l.AddStrings(l);
  EXPECT_EQ(l.Count(), 6u);
}

TEST(StringList, CommaTextQuoting) {
  TStringList l;
  for (const char* s : {"a", "b c", "d,e", "", "x\"y"}) l.Add(s);
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d,e\",\"\",\"x\"\"y\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(lines(back), lines(l));
  // With ; as the delimiter, d,e needs no quotes any more, but blanks, quotes and empty lines
  // still do.
  EXPECT_EQ(l.DelimitedText(';'), "a;\"b c\";d,e;\"\";\"x\"\"y\"");

  struct Caso { const char* texto; std::vector<std::string> esperado; };
  // A comma at the end opens one more empty field, and blanks around a quoted field are dropped
  // while those inside it stay.
  const Caso kCasos[] = {
      {"a b,c", {"a", "b", "c"}},  // unquoted blanks separate too
      {"a,", {"a", ""}},
      {" \"x, y\" , z", {"x, y", "z"}},
      {"", {}},
      {"a,,b", {"a", "", "b"}},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    TStringList p;
    p.SetCommaText(c.texto);
    EXPECT_EQ(lines(p), c.esperado);
  }
  TStringList one;
  one.Add("");
  // The lone empty line is quoted because an empty text would read back as no lines at all.
  EXPECT_EQ(one.CommaText(), "\"\"");
}

TEST(StringList, FilesRoundTrip) {
  // The process id in the name keeps test runs at the same time from sharing the file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("stringlist_test_" + std::to_string(::getpid()) + ".txt")).string();
  {
    std::ofstream out(path, std::ios::binary);
    // Begins with a UTF-8 byte order mark, which must not end up in the first line, and mixes LF
    // with CRLF.
    out << "\xEF\xBB\xBFprimeira\nsegunda\r\n";
  }
  TStringList l;
  ASSERT_TRUE(l.LoadFromFile(path));
  EXPECT_EQ(lines(l), (std::vector<std::string>{"primeira", "segunda"}));
  ASSERT_TRUE(l.SaveToFile(path));
  TStringList again;
  ASSERT_TRUE(again.LoadFromFile(path));
  EXPECT_EQ(lines(again), lines(l));
  std::remove(path.c_str());
  EXPECT_FALSE(again.LoadFromFile(path));
  EXPECT_EQ(again.Count(), 2u);  // a failed load leaves the list alone
}
