// Settings.cpp - name lookup over test values, environment and one file.
//
// The file is parsed once into a map under a mutex; nothing here writes a
// value anywhere but the caller's return value.
#include "platform/os/Settings.h"

#include "platform/os/Paths.h"
#include "platform/SysUtils.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace platform::os {

namespace {

struct State {
  std::mutex mutex;
  bool loaded = false;
  std::string filePath;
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

void loadFile(State& s) {
  s.loaded = true;
  s.file.clear();
  s.filePath.clear();
  const char* env = std::getenv("TALVO_SETTINGS");
  const std::string path = (env && *env) ? std::string(env) : HostFile("talvo.ini");
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  s.filePath = path;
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
  return s.filePath;
}

}  // namespace platform::os
