// Paths.h - the folders the library reads from and writes to.
#pragma once

#include "platform/Exception.h"

#include <string>
#include <string_view>

namespace platform::os {

/// A folder or file the operating system refused, or one that is not safe to use; the message names it.
class EInOutError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// Folder of the running executable, without a trailing separator ("." when unknown).
std::string ExecutableDir();
/// The system's temporary folder (TMPDIR, else /tmp).
std::string TempDir();
/// The user's own temporary folder, TempDir()/talvo-<uid>, made with mode
/// 0700 when missing. EInOutError when it cannot be made, or when what is
/// there is not a folder (a link included), belongs to another account or is
/// open to others: in a shared folder another account could plant it.
std::string PrivateTempDir();
/// dir and name with exactly one '/' between them; either may be empty.
std::string JoinPath(std::string_view dir, std::string_view name);
/// A file beside the executable: JoinPath(ExecutableDir(), name).
std::string HostFile(std::string_view name);
/// True for a bare file name: non-empty, no '/' or '\\', not "." or "..", no NUL.
/// Check names that come from outside before joining them to a folder.
bool IsPlainFileName(std::string_view name);

}  // namespace platform::os
