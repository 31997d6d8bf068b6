// AtomicFile.h - text files written whole or not at all.
//
// SaveLinesAtomically writes a line list as TStringList::SaveToFile does
// (each line ended by CR LF) into a temporary file beside the target, flushes
// it to the disk and renames it over the target. Readers of the target see
// the old file or the complete new one, never a part; a failure removes the
// temporary and leaves the target as it was. A symbolic link under the name
// is replaced by the file, not followed.
//
// TempFileBeside is the same discipline for writers that fill the file
// themselves (spreadsheets, merged PDFs): a temporary made exclusively
// beside the target, renamed over it by Commit, removed otherwise.
#pragma once

#include "platform/os/Paths.h"

#include <string>

namespace platform {
class TStringList;
}

namespace platform::os {

/// Outcome of a save; error holds the reason when it failed.
struct SaveResult {
  std::string error;
  explicit operator bool() const { return error.empty(); }
};

/// Never throws for file-system failures; an empty path fails.
SaveResult SaveLinesAtomically(const TStringList& lines, const std::string& path);

/// A file made exclusively beside `target` (".<name>.XXXXXX", mode 0666 less
/// the umask), removed when destroyed unless Commit moved it over the target.
class TempFileBeside {
 public:
  /// EInOutError naming the target when the folder refuses the file.
  explicit TempFileBeside(const std::string& target);
  ~TempFileBeside();
  TempFileBeside(const TempFileBeside&) = delete;
  TempFileBeside& operator=(const TempFileBeside&) = delete;
  const std::string& Path() const { return m_path; }
  /// The open descriptor; -1 once Release handed it over.
  int Fd() const { return m_fd; }
  /// Hands the descriptor over: the caller closes it.
  int Release();
  /// Flushes the file to the disk and renames it over the target; EInOutError on failure.
  void Commit();

 private:
  std::string m_target;
  std::string m_path;
  int m_fd = -1;
  bool m_committed = false;
};

/// Test seam: the nth block written to a file from now fails as a full disk
/// would (each block is at most 64 KiB); 0 disables.
void FailNthFileWrite(int n);

}  // namespace platform::os
