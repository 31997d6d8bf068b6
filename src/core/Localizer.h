// Localizer.h - texts of the grid and editor components by language.
//
// The file "traducaodevexpress.ini" beside the host's executable holds one
// section per language, in file order, each with Name=Text lines:
//
//   ; comment lines start with ';' or '#'
//   [Portuguese]
//   cxSGridNoDataInfo=<Nenhum dado para exibir>
//   [English]
//   cxSGridNoDataInfo=<No data to display>
//
// Names are matched in any letter case; the text runs from after the first
// '=' to the end of the line (UTF-8). Lines before the first section are
// ignored. While inactive, or for a name the selected language lacks, the
// component keeps its own text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

class TcxLocalizer {
 public:
  /// False (and nothing loaded) when the file cannot be read.
  bool LoadFromFile(const std::string& path);
  int LanguageCount() const { return static_cast<int>(m_languages.size()); }
  /// "" for an index out of range.
  std::string LanguageName(int index) const;
  /// -1 before a language is selected or when none is loaded.
  int LanguageIndex() const { return m_index; }
  /// Clamps to the last language; ignored when none is loaded.
  void SetLanguageIndex(int index);
  bool Active() const { return m_active; }
  void SetActive(bool on) { m_active = on; }
  /// The selected language's text for name; defaultText when inactive or absent.
  std::string Translate(std::string_view name, std::string_view defaultText) const;

 private:
  struct Language {
    std::string name;
    std::vector<std::pair<std::string, std::string>> texts;
  };
  std::vector<Language> m_languages;
  int m_index = -1;
  bool m_active = false;
};

}  // namespace core
