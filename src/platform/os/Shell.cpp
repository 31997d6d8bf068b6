// Shell.cpp - the desktop opener and the print spooler (POSIX).
//
// Both programs get an absolute path, so a name beginning with "-" can never
// be read as an option. "lp" is waited for: it has copied the file to the
// spooler when it exits, and its status says whether it took it. "xdg-open"
// is started through an intermediate child that exits at once, so the
// opened program is adopted by init and leaves no zombie behind; a pipe
// closed on exec tells whether the opener could be started at all.
#include "platform/os/Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

extern char** environ;

namespace platform::os {

TShell::~TShell() = default;

namespace {

std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

class RealShell final : public TShell {
 public:
  bool Open(const std::string& path) override {
    const std::string file = absolute(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    if (middle == 0) {
      // Only async-signal-safe calls from here to exec.
      if (::fork() == 0) {
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(file.c_str()), nullptr};
        ::execvp("xdg-open", argv);
        const int e = errno;
        (void)!::write(fds[1], &e, sizeof e);
        ::_exit(127);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    int err = 0;
    ssize_t n;
    while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    waitFor(middle);
    return n == 0;  // closed by a successful exec
  }

  bool Print(const std::string& path) override {
    const std::string file = absolute(path);
    char* argv[] = {const_cast<char*>("lp"), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "lp", nullptr, nullptr, argv, environ) != 0) return false;
    const int status = waitFor(pid);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

RealShell& realShell() {
  static RealShell s;
  return s;
}

TShell*& installed() {
  static TShell* s = nullptr;
  return s;
}

}  // namespace

TShell& Shell() { return installed() ? *installed() : realShell(); }

TShell* SetShell(TShell* shell) {
  TShell* previous = installed();
  installed() = shell;
  return previous;
}

}  // namespace platform::os
