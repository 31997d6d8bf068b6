// FakeShell.h - a shell for tests: records what it is asked and starts nothing.
//
//   platform::os::FakeShell shell;          // installed while it lives
//   shell.fimAposEsperas = 3;               // started programs end at the 3rd look
//   ... code under test ...
//   EXPECT_EQ(shell.chamadas, (std::vector<std::string>{"open /tmp/x.pdf"}));
//
// Calls are recorded one a line: "open FILE", "print FILE [PRINTER]",
// "start PROGRAM ARG... [elevated]". `falha` makes Open and Print throw as an
// opener that cannot start; `naoInicia` makes Start report "did not start".
// The bytes of a file handed to lp (printed, or lp started on it) are kept
// in `impressos`: a printer's temporary goes away once lp has it.
#pragma once

#include "platform/os/Shell.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::os {

class FakeShell : public TShell {
 public:
  FakeShell() : m_previous(SetShell(this)) {}
  ~FakeShell() override { SetShell(m_previous); }
  FakeShell(const FakeShell&) = delete;
  FakeShell& operator=(const FakeShell&) = delete;

  void Open(const std::string& file) override {
    chamadas.push_back("open " + file);
    if (falha) throw EShellError(file + ": não foi possível iniciar xdg-open");
  }
  void Print(const std::string& file, const std::string& printer) override {
    chamadas.push_back("print " + file + (printer.empty() ? "" : " " + printer));
    guarda(file);
    if (falha) throw EShellError(file + ": não foi possível iniciar lp");
  }
  std::optional<ProcessId> Start(const std::string& program, const std::vector<std::string>& args,
                                 bool elevated) override {
    std::string c = "start " + program;
    for (const std::string& a : args) c += " " + a;
    if (elevated) c += " [elevated]";
    chamadas.push_back(c);
    if (naoInicia) return std::nullopt;
    if (program == "lp" && !args.empty()) guarda(args.back());
    return ProcessId{++m_last};
  }
  bool Wait(ProcessId, int timeoutMs) override {
    ++esperas;
    if (timeoutMs > 0) ++esperasComPrazo;
    return fimAposEsperas > 0 && esperas >= fimAposEsperas;
  }

  std::vector<std::string> chamadas;
  bool falha = false;
  bool naoInicia = false;
  /// A started program has ended from this look on (1: already at the first); 0: never.
  int fimAposEsperas = 1;
  int esperas = 0;
  int esperasComPrazo = 0;
  std::vector<std::string> impressos;

 private:
  void guarda(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    impressos.push_back(bytes.str());
  }
  TShell* m_previous;
  long long m_last = 0;
};

}  // namespace platform::os
