// Shell.cpp - the system's shell: xdg-open, lp and plain process starts (POSIX).
//
// Every program runs from an argument vector through execv of a path found
// in PATH by the parent; no command interpreter sees any argument. Whether
// the program could start is learnt through a pipe closed on exec: the child
// writes errno into it when execv fails, so EOF means the program runs.
// Open and Print start their program detached (an intermediate child that
// exits at once, reaped here), so no zombie is left and nothing waits for the
// desktop's opener. Start keeps the child for Wait. Children get no
// descriptor of the host's but the standard three.
#include "platform/os/Shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace platform::os {

TShell::~TShell() = default;

namespace {

/// The program's path: as given when it holds a '/', else the first executable in PATH; "" when none.
std::string procuraPrograma(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end > start ? path.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

void fechaDescritores(int keep) {
  // Only async-signal-safe calls from here on: this runs in a forked child.
  if (keep > 3) ::close_range(3, unsigned(keep - 1), 0);
  ::close_range(unsigned(keep + 1), ~0U, 0);
}

[[noreturn]] void executaNoFilho(const char* path, char* const* argv, int errWrite) {
  fechaDescritores(errWrite);
  ::execv(path, argv);
  const int e = errno;
  (void)!::write(errWrite, &e, sizeof e);
  ::_exit(127);
}

struct Lancamento {
  pid_t pid = -1;  ///< the child kept for Wait, -1 when detached or failed
  int erro = 0;    ///< errno of the failed start, 0 when the program runs
};

/// Starts argv[0] at `path`; detached: through an intermediate child reaped at once.
Lancamento lanca(const std::string& path, const std::vector<std::string>& args, bool detached) {
  std::vector<std::string> owned{path};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, errno};
  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {-1, e};
  }
  if (child == 0) {
    ::close(fds[0]);
    if (detached) {
      const pid_t grandchild = ::fork();
      if (grandchild < 0) {
        const int e = errno;
        (void)!::write(fds[1], &e, sizeof e);
        ::_exit(127);
      }
      if (grandchild > 0) ::_exit(0);
    }
    executaNoFilho(path.c_str(), argv.data(), fds[1]);
  }
  ::close(fds[1]);
  int erro = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &erro, sizeof erro);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (n != ssize_t(sizeof erro)) erro = 0;
  if (detached) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {-1, erro};
  }
  if (erro != 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {-1, erro};
  }
  return {child, 0};
}

std::string absoluto(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(file, ec);
  return ec ? file : p.lexically_normal().string();
}

class SystemShell final : public TShell {
 public:
  void Open(const std::string& file) override { detached("xdg-open", {absoluto(file)}, file); }

  void Print(const std::string& file, const std::string& printer) override {
    std::vector<std::string> args;
    // "-dNAME" in one argument: a printer name beginning with "-" stays a name.
    if (!printer.empty()) args.push_back("-d" + printer);
    args.push_back(absoluto(file));
    detached("lp", args, file);
  }

  std::optional<ProcessId> Start(const std::string& program, const std::vector<std::string>& args,
                                 bool elevated) override {
    if (elevated) return std::nullopt;
    const std::string path = procuraPrograma(program);
    if (path.empty()) return std::nullopt;
    const Lancamento l = lanca(path, args, false);
    if (l.pid < 0) return std::nullopt;
    return ProcessId{l.pid};
  }

  bool Wait(ProcessId process, int timeoutMs) override {
    if (m_ended.count(process.value)) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const pid_t r = ::waitpid(pid_t(process.value), nullptr, WNOHANG);
      if (r == pid_t(process.value) || (r < 0 && errno == ECHILD)) {
        m_ended.insert(process.value);
        return true;
      }
      if (r < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  static void detached(const char* program, const std::vector<std::string>& args,
                       const std::string& file) {
    const std::string path = procuraPrograma(program);
    if (path.empty())
      throw EShellError(file + ": " + program + " não encontrado (não foi possível iniciá-lo)");
    const Lancamento l = lanca(path, args, true);
    if (l.erro != 0)
      throw EShellError(file + ": não foi possível iniciar " + program + ": " +
                        std::strerror(l.erro));
  }

  std::set<long long> m_ended;
};

TShell* g_installed = nullptr;

}  // namespace

TShell& Shell() {
  static SystemShell system;
  return g_installed ? *g_installed : system;
}

TShell* SetShell(TShell* shell) {
  TShell* before = g_installed;
  g_installed = shell;
  return before;
}

}  // namespace platform::os
