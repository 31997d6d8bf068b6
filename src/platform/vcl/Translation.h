// Translation.h - interface languages: a dispatcher and per-form string tables.
//
// The dispatcher holds the active language: 1 Portuguese, 2 Spanish,
// 3 English. Every TsiLang linked to it follows it: its string table
// (IDS_0, IDS_1 ...) answers in the active language, and its captions and
// hints are put on the owner's components when the language changes.
// A text missing in a language falls back to the first (Portuguese).
#pragma once

#include "platform/vcl/Classes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

class TsiLang;

class TsiLangDispatcher : public TComponent {
 public:
  /// The first dispatcher created becomes the default that new TsiLang components link to.
  explicit TsiLangDispatcher(TComponent* owner = nullptr);
  ~TsiLangDispatcher() override;
  VCL_CLASS(TsiLangDispatcher, TComponent)

  int ActiveLanguage() const { return m_active; }
  /// Values outside 1..LanguageCount() are kept; texts then fall back to language 1.
  void SetActiveLanguage(int language);
  int LanguageCount() const { return int(m_names.size()); }
  /// "Portuguese", "Spanish", "English" for 1..3; "" outside.
  std::string LangName(int language) const;
  /// The active language's name ("" when out of range).
  std::string Language() const { return LangName(m_active); }

  static TsiLangDispatcher* Default();

 private:
  friend class TsiLang;
  std::vector<std::string> m_names{"Portuguese", "Spanish", "English"};
  int m_active = 1;
  std::vector<TsiLang*> m_linked;
};

class TsiLang : public TComponent {
 public:
  explicit TsiLang(TComponent* owner = nullptr);
  ~TsiLang() override;
  VCL_CLASS(TsiLang, TComponent)

  TsiLangDispatcher* Dispatcher() const { return m_dispatcher; }
  void SetDispatcher(TsiLangDispatcher* d);
  /// The dispatcher's language, or the own one without dispatcher.
  int ActiveLanguage() const;
  void SetActiveLanguage(int language);

  /// Texts of one string id, in language order (Portuguese, Spanish, English).
  void AddString(std::string id, std::vector<std::string> texts);
  /// Caption of the owner's component `name`, per language; applied on every language change.
  void AddCaption(std::string name, std::vector<std::string> texts);
  void AddHint(std::string name, std::vector<std::string> texts);
  /// Text in the active language; "" when the id is unknown.
  std::string GetText(std::string_view id) const;
  /// As GetText, but the id itself when unknown.
  std::string GetTextOrDefault(std::string_view id) const;
  /// Puts the captions and hints of the active language on the owner's components.
  void Apply();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::string pick(const std::vector<std::string>& texts) const;
  TsiLangDispatcher* m_dispatcher = nullptr;
  int m_own = 1;
  std::map<std::string, std::vector<std::string>, std::less<>> m_strings;
  std::map<std::string, std::vector<std::string>, std::less<>> m_captions;
  std::map<std::string, std::vector<std::string>, std::less<>> m_hints;
};

}  // namespace platform::vcl
