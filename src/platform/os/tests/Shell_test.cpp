// Shell_test.cpp - the system's shell against fake xdg-open and lp on PATH.
#include "platform/os/Shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace platform::os;
namespace fs = std::filesystem;

namespace {

/// A folder of fake programs in front of PATH, and the file where they write their arguments.
class ShellDoSistema : public ::testing::Test {
 protected:
  // PATH is replaced, not extended, so a real xdg-open or lp can never be started and a program
  // the test did not create is not found.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("shell_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    saida = dir / "args.txt";
    const char* p = std::getenv("PATH");
    pathAntes = p ? p : "";
    ::setenv("PATH", (dir / "bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", pathAntes.c_str(), 1);
    fs::remove_all(dir);
  }
  /// A fake program that writes one argument a line, then a last line "fim".
  void Programa(const std::string& nome) {
    const fs::path f = dir / "bin" / nome;
    // The script fills a ".part" file and renames it at the end, so Argumentos, which waits for
    // the final name to exist, cannot read half a list. mv is called by its full path because PATH
    // holds only the fake programs.
    std::ofstream(f) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     << saida.string() << ".part'\necho fim >> '" << saida.string()
                     << ".part'\n/bin/mv '" << saida.string() << ".part' '" << saida.string() << "'\n";
    fs::permissions(f, fs::perms::owner_all);
  }
  /// The arguments the detached fake received (it runs on its own: wait for its file).
  std::string Argumentos() {
    // If the fake never runs, the wait ends after 20 seconds and the result is an empty string, so
    // the comparison fails instead of hanging.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(saida) && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(saida);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir, saida;
  std::string pathAntes;
};

TEST_F(ShellDoSistema, AbreEImprimePeloCaminhoAbsolutoSemOpcoesFalsas) {
  Programa("xdg-open");
  Programa("lp");
  const fs::path antes = fs::current_path();
  // The relative name is resolved against this folder. Passed on unchanged, "-nota.pdf" would look
  // like an option; as an absolute path it starts with a slash.
  fs::current_path(dir);
  Shell().Open("-nota.pdf");
  fs::current_path(antes);
  EXPECT_EQ(Argumentos(), (dir / "-nota.pdf").string() + "\nfim\n");

  // Without this, Argumentos would find the earlier output at once and return it.
  fs::remove(saida);
  Shell().Print((dir / "a b.pdf").string(), "-fila");
  // The printer name is joined to -d in a single argument, so a queue called "-fila" cannot be
  // read as an option of its own.
  EXPECT_EQ(Argumentos(), "-d-fila\n" + (dir / "a b.pdf").string() + "\nfim\n");
  fs::remove(saida);
  Shell().Print((dir / "x.pdf").string(), "");
  EXPECT_EQ(Argumentos(), (dir / "x.pdf").string() + "\nfim\n");
}

TEST_F(ShellDoSistema, AbridorQueNaoIniciaEhErroClaro) {
  // none on PATH
  try {
    Shell().Open("/tmp/nota.pdf");
    FAIL() << "opened";
  } catch (const EShellError& e) {
    EXPECT_NE(std::string(e.what()).find("/tmp/nota.pdf"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("xdg-open"), std::string::npos) << e.what();
  }
  // present but its interpreter is missing: execv itself fails
  const fs::path f = dir / "bin" / "lp";
  std::ofstream(f) << "#!/nao/existe/sh\n";
  // The file is present and executable, so finding it on PATH succeeds; the error has to come back
  // from the later step of running it.
  fs::permissions(f, fs::perms::owner_all);
  EXPECT_THROW(Shell().Print("/tmp/nota.pdf", ""), EShellError);
}

TEST_F(ShellDoSistema, StartEWait) {
  Programa("prog");
  const auto p = Shell().Start("prog", {"um", "-dois"}, false);
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(Shell().Wait(*p, 20000));
  EXPECT_TRUE(Shell().Wait(*p, 0));  // stays ended
  EXPECT_EQ(Argumentos(), "um\n-dois\nfim\n");

  // The program exists and started a moment ago, so the empty result comes from the elevated flag
  // alone.
  EXPECT_FALSE(Shell().Start("prog", {}, true).has_value());  // no elevation here
  EXPECT_FALSE(Shell().Start("nao-existe", {}, false).has_value());

  const auto longo = Shell().Start("/bin/sleep", {"30"}, false);
  ASSERT_TRUE(longo.has_value());
  // A timeout of 0 looks once without waiting, and sleep is still running, hence false. After the
  // kill, an end by signal counts as ended too.
  EXPECT_FALSE(Shell().Wait(*longo, 0));
  ::kill(pid_t(longo->value), SIGKILL);
  EXPECT_TRUE(Shell().Wait(*longo, 20000));
}

TEST(ShellInstalado, SubstituiEVolta) {
  struct Falso : TShell {
    void Open(const std::string& f) override { aberto = f; }
    void Print(const std::string&, const std::string&) override {}
    std::optional<ProcessId> Start(const std::string&, const std::vector<std::string>&,
                                   bool) override {
      return std::nullopt;
    }
    bool Wait(ProcessId, int) override { return true; }
    std::string aberto;
  } falso;
  // SetShell returns the shell installed before, with nullptr standing for the system's own.
  // Installing nullptr brings that one back, which must happen before the local falso goes out of
  // scope.
  EXPECT_EQ(SetShell(&falso), nullptr);
  Shell().Open("x");
  EXPECT_EQ(falso.aberto, "x");
  EXPECT_EQ(SetShell(nullptr), &falso);
  EXPECT_NE(&Shell(), &falso);
}

}  // namespace
