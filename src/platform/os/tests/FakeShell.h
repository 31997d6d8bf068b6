// FakeShell.h - a shell for tests: records what it is asked to open, print
// or start (the bytes of a file handed to "lp" are kept, since a printer's
// temporary goes away afterwards) and answers as told. Installed while it lives.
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

  void Open(const std::string& file) override {
    opened.push_back(file);
    if (!accept) throw EShellError(file + ": não foi possível iniciar xdg-open");
  }
  void Print(const std::string& file, const std::string& printer) override {
    keep(file, printer);
    if (!accept) throw EShellError(file + ": não foi possível iniciar lp");
  }
  std::optional<ProcessId> Start(const std::string& program, const std::vector<std::string>& args,
                                 bool elevated) override {
    started.push_back(program);
    if (!accept || elevated) return std::nullopt;
    if (program == "lp" && !args.empty()) keep(args.back(), "");
    return ProcessId{++m_pid};
  }
  bool Wait(ProcessId, int) override { return true; }

  /// What Open, Print and Start answer.
  bool accept = true;
  std::vector<std::string> opened;
  std::vector<std::string> started;
  std::vector<std::string> printed;  ///< the bytes of each printed file
  std::vector<std::string> printedPaths;

 private:
  void keep(const std::string& file, const std::string&) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    printed.push_back(bytes.str());
    printedPaths.push_back(file);
  }
  TShell* m_previous;
  long long m_pid = 0;
};

}  // namespace platform::os::teste
