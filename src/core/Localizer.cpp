// Localizer.cpp - the grid localizer's INI file and lookups.
//
// Reads the section-per-language file described in Localizer.h into memory
// once; lookups never touch the file again.
#include "core/Localizer.h"

#include "platform/SysUtils.h"

#include <fstream>

namespace core {

// Parses into a local list that replaces the held one only at the end, so a file that cannot be
// opened leaves earlier texts and selection intact.
bool TcxLocalizer::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<Language> languages;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of CRLF endings, which would otherwise end up in the untrimmed
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = platform::Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      languages.push_back({platform::Trim(std::string_view(t).substr(1, t.size() - 2)), {}});
      continue;
    }
    // Splits the raw line, not t, so the text keeps its spaces: "A = b=c" gives "A" and " b=c".
    std::size_t eq = line.find('=');
    if (languages.empty() || eq == std::string::npos) continue;
    languages.back().texts.emplace_back(platform::Trim(std::string_view(line).substr(0, eq)),
                                        line.substr(eq + 1));
  }
  m_languages = std::move(languages);
  // An old index could overrun the new list; Translate gives defaults until SetLanguageIndex is
  // called again.
  m_index = -1;
  return true;
}

std::string TcxLocalizer::LanguageName(int index) const {
  if (index < 0 || index >= LanguageCount()) return {};
  return m_languages[index].name;
}

void TcxLocalizer::SetLanguageIndex(int index) {
  if (m_languages.empty()) return;
  if (index < 0) index = 0;
  if (index >= LanguageCount()) index = LanguageCount() - 1;
  m_index = index;
}

std::string TcxLocalizer::Translate(std::string_view name, std::string_view defaultText) const {
  if (!m_active || m_index < 0) return std::string(defaultText);
  // The first of duplicate names wins, and an empty text is returned as found.
  for (const auto& [n, text] : m_languages[m_index].texts)
    if (platform::SameText(n, name)) return text;
  return std::string(defaultText);
}

}  // namespace core
