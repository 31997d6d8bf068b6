// Pty.h - a pseudo-terminal pair for the serial tests and the bench: the
// master written as a reader would, the slave's path given to the port.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform::serial::teste {

struct Pty {
  int master = -1;
  std::string escravo;  ///< empty when the pair could not be made
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    escravo = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  /// Writes `s` whole on the master; false when it could not.
  bool Escreve(const std::string& s) const { return ::write(master, s.data(), s.size()) == ssize_t(s.size()); }
};

}  // namespace platform::serial::teste
