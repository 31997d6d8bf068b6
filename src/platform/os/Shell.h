// Shell.h - handing a file to the desktop: open it, or print it.
//
// The library opens files for the user (a spreadsheet it exported) and
// sends documents to the printer (a report's PDF) through one small
// interface that tests replace. The real one runs "xdg-open" and "lp" from
// the PATH with an argument vector: no shell reads the name, and a name that
// begins with "-" is passed as a path, never as an option.
#pragma once

#include <string>

namespace platform::os {

class TShell {
 public:
  virtual ~TShell();
  /// Opens `path` with the desktop's program for it (verb "open"); false
  /// when the opener could not be started. What the program then does is
  /// not waited for.
  virtual bool Open(const std::string& path) = 0;
  /// Hands `path` to the print spooler (verb "print") and waits for the
  /// spooler to take it; false when it could not be started or refused it.
  virtual bool Print(const std::string& path) = 0;
};

/// The shell in use: the real one unless a test installed another.
TShell& Shell();
/// Installs `shell` (nullptr: the real one again) and returns the previous one.
TShell* SetShell(TShell* shell);

}  // namespace platform::os
