// XmlLint.h - an independent reader for the binding tests: xmllint's XPath
// answers for fields of a fixture file.
//
// A field is a path below the document element in local names ("NFe/infNFe/
// det[2]/prod/@x", or a whole XPath expression such as "count(...)") and the
// value the bindings gave for it. CompareWithXmllint asks xmllint for every
// field in one run and expects each value to equal its string value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace documents::testing {

struct Field {
  std::string path;
  std::string value;
};

inline bool HaveXmllint() { return std::system("xmllint --version > /dev/null 2>&1") == 0; }

/// "NFe/infNFe/det[2]/prod/@x" -> an XPath over local names below root.
inline std::string ToXPath(const std::string& root, const std::string& path) {
  std::string x = "/*[local-name()=\"" + root + "\"]";
  std::stringstream in(path);
  std::string step;
  while (std::getline(in, step, '/')) {
    if (step[0] == '@') {
      x += "/" + step;
      continue;
    }
    const auto bracket = step.find('[');
    x += "/*[local-name()=\"" + step.substr(0, bracket) + "\"]";
    if (bracket != std::string::npos) x += step.substr(bracket);
  }
  return x;
}

/// xmllint's string value of an XPath 1.0 expression over file.
inline std::string XPathString(const std::string& file, const std::string& expr) {
  const std::string cmd = "xmllint --xpath 'string(" + expr + ")' " + file + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

/// One xmllint run answers every field: concat(a, sep, b, sep, ...). Returns
/// how many fields had a non-empty value, so a test can show the fixture
/// really holds what it compares.
inline int CompareWithXmllint(const std::string& file, const std::string& root, const std::vector<Field>& fields) {
  const std::string sep = "|~|";
  std::string all = "concat(\"\"";
  for (const Field& f : fields)
    all += ", " + (f.path.find('(') != std::string::npos ? f.path : ToXPath(root, f.path)) + ", \"" + sep + "\"";
  all += ")";
  const std::string answer = XPathString(file, all);
  std::size_t at = 0;
  int nonEmpty = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.path);
    const std::size_t end = answer.find(sep, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "xmllint gave no answer";
      return nonEmpty;
    }
    EXPECT_EQ(f.value, answer.substr(at, end - at));
    at = end + sep.size();
    nonEmpty += !f.value.empty();
  }
  return nonEmpty;
}

}  // namespace documents::testing
