// Xmllint.h - xmllint as an independent reader for the realistic document
// tests: fields read through a binding are compared with xmllint's XPath
// string values for the same file, all in one xmllint run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace documents::testing {

/// The bytes of a fixture file, as received.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool HaveXmllint() { return std::system("xmllint --version > /dev/null 2>&1") == 0; }

/// "CTe/infCte/det[2]/@x" under the document element root -> an XPath over
/// local names. A path that opens with "(" or a function call ("count(",
/// "local-name(") is an XPath already.
inline std::string LocalXPath(const std::string& root, const std::string& path) {
  const auto open = path.find_first_not_of("abcdefghijklmnopqrstuvwxyz-");
  if (open != std::string::npos && path[open] == '(') return path;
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

/// One field read through a binding: its path (LocalXPath form) and value.
struct Field {
  std::string path;
  std::string value;
};

/// Compares every field with xmllint's answer for file; returns how many
/// fields were not empty, so a caller can show the fixture really holds
/// what it compares.
inline int ExpectSameAsXmllint(const std::string& file, const std::string& root, const std::vector<Field>& fields) {
  const std::string sep = "|~|";
  std::string all = "concat(\"\"";
  for (const Field& f : fields) all += ", string(" + LocalXPath(root, f.path) + "), \"" + sep + "\"";
  all += ")";
  const std::string cmd = "xmllint --xpath '" + all + "' " + file + " 2>/dev/null";
  std::string answer;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) answer += buf;
    pclose(p);
  }
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  std::size_t at = 0;
  int nonEmpty = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.path);
    const std::size_t end = answer.find(sep, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "xmllint gave no answer for this field";
      return nonEmpty;
    }
    EXPECT_EQ(f.value, answer.substr(at, end - at));
    at = end + sep.size();
    nonEmpty += !f.value.empty();
  }
  return nonEmpty;
}

/// Appends base/name = (node->*getter)() for each leaf getter.
template <class T>
using Leaf = std::string (T::*)();
template <class T>
void Leaves(std::vector<Field>& out, const std::string& base, T* node,
            std::initializer_list<std::pair<const char*, Leaf<T>>> list) {
  for (const auto& [name, get] : list) out.push_back({base + "/" + name, (node->*get)()});
}

}  // namespace documents::testing
