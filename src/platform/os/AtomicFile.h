// AtomicFile.h - files written whole or not at all.
//
// SaveLinesAtomically writes a line list as TStringList::SaveToFile does
// (each line ended by CR LF) into a temporary file beside the target, flushes
// it to the disk and renames it over the target. Readers of the target see
// the old file or the complete new one, never a part; a failure removes the
// temporary and leaves the target as it was. A symbolic link under the name
// is replaced by the file, not followed.
#pragma once

#include <string>
#include <string_view>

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
/// The same for bytes as they are (a PDF, a picture).
SaveResult SaveBytesAtomically(std::string_view bytes, const std::string& path);

/// Test seam: the nth block written to a file from now fails as a full disk
/// would (each block is at most 64 KiB); 0 disables.
void FailNthFileWrite(int n);

}  // namespace platform::os
