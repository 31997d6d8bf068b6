// Paths.h - the folders the library reads from and writes to.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

/// Folder of the running executable, without a trailing separator ("." when unknown).
std::string ExecutableDir();
/// The system's temporary folder (TMPDIR, else /tmp).
std::string TempDir();
/// dir and name with exactly one '/' between them; either may be empty.
std::string JoinPath(std::string_view dir, std::string_view name);
/// A file beside the executable: JoinPath(ExecutableDir(), name).
std::string HostFile(std::string_view name);
/// True for a bare file name: non-empty, no '/' or '\\', not "." or "..", no NUL.
/// Check names that come from outside before joining them to a folder.
bool IsPlainFileName(std::string_view name);

}  // namespace platform::os
