// Settings.cpp - name lookup over test values, environment and one file.
//
// The file is parsed once into a map under a mutex; nothing here writes a
// value anywhere but the caller's return value. It is opened without
// blocking and read only when it is a regular file of at most kMaxFileSize
// bytes, so a pipe, a device or a folder named as the file is refused at
// once instead of hanging or filling memory.
#include "platform/os/Settings.h"

#include "platform/os/Paths.h"
#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace platform::os {

namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;

struct State {
  std::mutex mutex;
  bool loaded = false;
  std::string filePath;
  std::string error;  ///< why the file could not be read; empty when it was (or when there is none)
  std::map<std::string, std::string> file;      // key: upper-cased name
  std::map<std::string, std::string> overrides;  // key: upper-cased name
};

State& state() {
  static State s;
  return s;
}

std::string key(std::string_view name) { return UpperCase(Trim(name)); }

std::string envName(std::string_view name) {
  std::string out = "TALVO_";
  for (char c : key(name)) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

std::string unquote(std::string v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

/// The file's text; false with the reason when it cannot be read as a settings file.
bool readFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) error = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
  else if (static_cast<std::size_t>(st.st_size) > kMaxFileSize) error = "larger than 1 MiB";
  ok = ok && error.empty();
  char buf[8192];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
    } else if (text.size() + static_cast<std::size_t>(n) > kMaxFileSize) {
      error = "larger than 1 MiB";
      ok = false;
    } else {
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return ok;
}

void loadFile(State& s) {
  s.loaded = true;
  s.file.clear();
  s.filePath.clear();
  s.error.clear();
  const char* env = std::getenv("TALVO_SETTINGS");
  const bool named = env && *env;
  const std::string path = named ? std::string(env) : HostFile("talvo.ini");
  // Only the file beside the executable may be absent: a named one must be there.
  if (!named && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return;
  std::string text, why;
  if (!readFile(path, text, why)) {
    s.error = "settings file " + path + " cannot be read: " + why;
    return;
  }
  s.filePath = path;
  std::istringstream in(text);
  std::string line, section;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      section = key(std::string_view(t).substr(1, t.size() - 2));
      continue;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // not a setting line
    const std::string name = key(std::string_view(t).substr(0, eq));
    // The first definition wins, as a reader scanning top-down finds it.
    s.file.emplace(section.empty() ? name : section + "." + name, unquote(Trim(std::string_view(t).substr(eq + 1))));
  }
}

std::optional<std::string> lookup(std::string_view name) {
  State& s = state();
  const std::string k = key(name);
  std::lock_guard<std::mutex> lock(s.mutex);
  if (auto it = s.overrides.find(k); it != s.overrides.end()) return it->second;
  if (const char* env = std::getenv(envName(name).c_str())) return std::string(env);
  if (!s.loaded) loadFile(s);
  if (!s.error.empty()) throw ESettingsError(s.error);
  if (auto it = s.file.find(k); it != s.file.end()) return it->second;
  return std::nullopt;
}

}  // namespace

std::string Setting(std::string_view name, std::string_view defaultValue) {
  std::optional<std::string> v = lookup(name);
  return v ? std::move(*v) : std::string(defaultValue);
}

bool HasSetting(std::string_view name) { return lookup(name).has_value(); }

void SetSettingForTest(std::string_view name, std::optional<std::string> value) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (value) s.overrides[key(name)] = std::move(*value);
  else s.overrides.erase(key(name));
}

void ReloadSettings() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loaded = false;
}

std::string SettingsFilePath() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.loaded) loadFile(s);
  if (!s.error.empty()) throw ESettingsError(s.error);
  return s.filePath;
}

}  // namespace platform::os
