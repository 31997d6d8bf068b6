// FakeShell.h - a shell for tests: records what it is asked to open or
// print (a printed file's bytes are kept, since the printer's temporary
// goes away afterwards) and answers as told. Installed while it lives.
#pragma once

#include "platform/os/Shell.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::os::teste {

class FakeShell : public TShell {
 public:
  FakeShell() : m_previous(SetShell(this)) {}
  ~FakeShell() override { SetShell(m_previous); }
  FakeShell(const FakeShell&) = delete;
  FakeShell& operator=(const FakeShell&) = delete;

  bool Open(const std::string& path) override {
    opened.push_back(path);
    return accept;
  }
  bool Print(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    printed.push_back(bytes.str());
    printedPaths.push_back(path);
    return accept;
  }

  /// What Open and Print answer.
  bool accept = true;
  std::vector<std::string> opened;
  std::vector<std::string> printed;  ///< the bytes of each printed file
  std::vector<std::string> printedPaths;

 private:
  TShell* m_previous;
};

}  // namespace platform::os::teste
