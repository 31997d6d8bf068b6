// Shell.cpp - the system's shell: xdg-open, lp and plain process starts (POSIX).
//
// Programs run from an argument vector (posix_spawnp: no command
// interpreter). Open and Print start theirs through an intermediate child
// that exits at once, so the program is adopted by init and nothing waits
// for it; a pipe closed on exec tells whether it could start at all. Start
// keeps the child for Wait.
#include "platform/os/Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

extern char** environ;

namespace platform::os {

TShell::~TShell() = default;

namespace {

std::string absolute(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(file, ec);
  return ec ? file : p.lexically_normal().string();
}

std::vector<char*> argvOf(std::vector<std::string>& owned) {
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

/// Starts the program detached; 0, or the errno of a failed start.
int startDetached(std::vector<std::string> owned) {
  std::vector<char*> argv = argvOf(owned);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return e;
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here to exec.
    ::close(fds[0]);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execvp(argv[0], argv.data());
      const int e = errno;
      (void)!::write(fds[1], &e, sizeof e);
      ::_exit(127);
    }
    if (child < 0) {
      const int e = errno;
      (void)!::write(fds[1], &e, sizeof e);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int err = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return n == ssize_t(sizeof err) ? err : 0;
}

class SystemShell final : public TShell {
 public:
  void Open(const std::string& file) override { detached({"xdg-open", absolute(file)}, file); }

  void Print(const std::string& file, const std::string& printer) override {
    std::vector<std::string> argv{"lp"};
    // "-dNAME" as one argument: a printer name beginning with "-" stays a name.
    if (!printer.empty()) argv.push_back("-d" + printer);
    argv.push_back(absolute(file));
    detached(std::move(argv), file);
  }

  std::optional<ProcessId> Start(const std::string& program, const std::vector<std::string>& args,
                                 bool elevated) override {
    if (elevated || program.empty()) return std::nullopt;
    std::vector<std::string> owned{program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(owned);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      return std::nullopt;
    return ProcessId{pid};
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
  static void detached(std::vector<std::string> argv, const std::string& file) {
    const std::string program = argv[0];
    if (const int e = startDetached(std::move(argv)))
      throw EShellError(file + ": não foi possível iniciar " + program + ": " + std::strerror(e));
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
