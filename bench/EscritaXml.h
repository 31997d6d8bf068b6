// EscritaXml.h - the benches' documents written one element a line,
// indented by tabs, as many issuers send them.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct Writer {
  std::string s;
  int depth = 0;
  void line(const std::string& text) { s.append(std::size_t(depth), '\t').append(text).append("\n"); }
  void open(const std::string& tag, const std::string& attrs = "") {
    line("<" + tag + attrs + ">");
    ++depth;
  }
  void close(const std::string& tag) {
    --depth;
    line("</" + tag + ">");
  }
  void leaf(const std::string& tag, const std::string& value) { line("<" + tag + ">" + value + "</" + tag + ">"); }
};

}  // namespace bench
