// Paths.cpp - executable and temporary folders, path joining (Linux).
#include "platform/os/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::os {

// Reads where the kernel's link points, so a program started through a symbolic link still gets
// the real binary's folder. The error_code overload turns a failed read into "." instead of an
// exception.
std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return ".";
  return exe.parent_path().string();
}

std::string TempDir() {
  const char* env = std::getenv("TMPDIR");
  // A TMPDIR set to the empty string counts as unset.
  std::string dir = (env && *env) ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string PrivateTempDir() {
  const std::string dir = JoinPath(TempDir(), "talvo-" + std::to_string(::geteuid()));
  // EEXIST only says that something has the name; the checks below decide whether it can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInOutError(dir + ": não foi possível criar a pasta temporária: " + std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    throw EInOutError(dir + ": " + std::strerror(errno));
  // Any group or other permission bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves
  // 0.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    throw EInOutError(dir + ": a pasta temporária não é privada do usuário (esperada uma pasta "
                            "própria com permissão 0700)");
  return dir;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (name.empty()) return std::string(dir);
  std::string out(dir);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // Leading slashes of name are dropped, so an absolute name still lands under dir: "/a/" and "/b"
  // give "/a/b". With an empty dir, name comes back unchanged.
  std::size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  if (out != "/") out += '/';
  out.append(name.substr(skip));
  return out;
}

std::string HostFile(std::string_view name) { return JoinPath(ExecutableDir(), name); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace platform::os
