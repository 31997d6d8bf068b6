// Shell.h - opening and printing files and starting programs, behind one
// small interface that tests replace.
//
// The system's shell opens a file with the desktop's opener (xdg-open) and
// prints it with lp; programs are started from an argument vector, never
// through a command interpreter, and a file is always passed by its absolute
// path, so a name beginning with "-" is never read as an option. Open and
// Print return once the opener has started: its own outcome is not awaited.
// Elevation (running as administrator) is not offered on this system: Start
// with elevated set reports "did not start".
#pragma once

#include "platform/Exception.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::os {

/// The opener or printer program could not be started at all; the message names the file and why.
class EShellError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// A process started through the shell.
struct ProcessId {
  long long value = 0;
  friend bool operator==(ProcessId, ProcessId) = default;
};

class TShell {
 public:
  virtual ~TShell();
  /// Hands the file to the desktop's opener; EShellError when the opener cannot start.
  virtual void Open(const std::string& file) = 0;
  /// Sends the file to `printer` (the default printer when empty); EShellError as Open.
  virtual void Print(const std::string& file, const std::string& printer) = 0;
  /// Starts `program` (looked up in PATH unless it holds a '/') with `args`;
  /// nullopt when it did not start (always when elevated on this system).
  virtual std::optional<ProcessId> Start(const std::string& program,
                                         const std::vector<std::string>& args, bool elevated) = 0;
  /// Waits up to timeoutMs (0: only looks) for the process to end; true once it has.
  virtual bool Wait(ProcessId process, int timeoutMs) = 0;
};

/// The shell in use: the system's unless another was installed.
TShell& Shell();
/// Installs `shell` (nullptr: the system's again); returns the one installed before (nullptr for the system's).
TShell* SetShell(TShell* shell);

}  // namespace platform::os
