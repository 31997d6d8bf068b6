// Translation.cpp - the language dispatcher and the per-form string tables.
#include "platform/vcl/Translation.h"

#include "platform/vcl/Controls.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Menus.h"

#include <algorithm>

namespace platform::vcl {

using platform::SameText;

// Keeps interface texts in step with one active language number. The dispatcher stores that number
// and a list of linked string tables; setting it calls Apply on each table, which writes captions
// and hints onto its owner's components. SetDispatcher is the one place where a table joins or
// leaves that list, and both destructors go through it. The default dispatcher is a static shared
// by the whole process, so a table created while there is none stays unlinked until SetDispatcher
// is called.
static TsiLangDispatcher*& defaultDispatcher() {
  static TsiLangDispatcher* d = nullptr;
  return d;
}

TsiLangDispatcher::TsiLangDispatcher(TComponent* owner) : TComponent(owner) {
  if (!defaultDispatcher()) defaultDispatcher() = this;
}

TsiLangDispatcher::~TsiLangDispatcher() {
  if (defaultDispatcher() == this) defaultDispatcher() = nullptr;
  // SetDispatcher(nullptr) erases the table from m_linked, so the loop walks a copy; erasing from
  // the vector being iterated would invalidate its iterators.
  std::vector<TsiLang*> linked = m_linked;
  for (TsiLang* l : linked) l->SetDispatcher(nullptr);
}

TsiLangDispatcher* TsiLangDispatcher::Default() { return defaultDispatcher(); }

void TsiLangDispatcher::SetActiveLanguage(int language) {
  // Stored before the loop because Apply reads it back through ActiveLanguage.
  m_active = language;
  for (TsiLang* l : m_linked) l->Apply();
}

std::string TsiLangDispatcher::LangName(int language) const {
  if (language < 1 || language > LanguageCount()) return "";
  return m_names[std::size_t(language - 1)];
}

TsiLang::TsiLang(TComponent* owner) : TComponent(owner) { SetDispatcher(TsiLangDispatcher::Default()); }

TsiLang::~TsiLang() { SetDispatcher(nullptr); }

void TsiLang::SetDispatcher(TsiLangDispatcher* d) {
  if (m_dispatcher == d) return;
  if (m_dispatcher) {
    auto& v = m_dispatcher->m_linked;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    m_dispatcher->RemoveFreeNotification(this);
  }
  m_dispatcher = d;
  if (d) {
    d->m_linked.push_back(this);
    d->FreeNotification(this);
  }
}

void TsiLang::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == m_dispatcher) m_dispatcher = nullptr;
}

int TsiLang::ActiveLanguage() const { return m_dispatcher ? m_dispatcher->ActiveLanguage() : m_own; }

void TsiLang::SetActiveLanguage(int language) {
  if (m_dispatcher) m_dispatcher->SetActiveLanguage(language);
  else {
    m_own = language;
    Apply();
  }
}

void TsiLang::AddString(std::string id, std::vector<std::string> texts) {
  m_strings[std::move(id)] = std::move(texts);
}
void TsiLang::AddCaption(std::string name, std::vector<std::string> texts) {
  // Replaces the texts already held under this name. Nothing appears on the component until the
  // next Apply.
  m_captions[std::move(name)] = std::move(texts);
}
void TsiLang::AddHint(std::string name, std::vector<std::string> texts) {
  m_hints[std::move(name)] = std::move(texts);
}

std::string TsiLang::pick(const std::vector<std::string>& texts) const {
  const int lang = ActiveLanguage();
  // Languages count from 1, so language 2 reads texts[1]. With {"Sim", ""} language 2 finds an
  // empty entry, language 3 lies past the end, and both give "Sim".
  if (lang >= 1 && lang <= int(texts.size()) && !texts[std::size_t(lang - 1)].empty())
    return texts[std::size_t(lang - 1)];
  return texts.empty() ? std::string() : texts.front();
}

std::string TsiLang::GetText(std::string_view id) const {
  auto it = m_strings.find(id);
  return it == m_strings.end() ? std::string() : pick(it->second);
}

std::string TsiLang::GetTextOrDefault(std::string_view id) const {
  auto it = m_strings.find(id);
  return it == m_strings.end() ? std::string(id) : pick(it->second);
}

void TsiLang::Apply() {
  TComponent* owner = Owner();
  if (!owner) return;
  for (const auto& [name, texts] : m_captions) {
    // The owner is matched by its own name first, so an entry can also set the caption of the form
    // itself.
    TComponent* c = SameText(name, owner->Name()) ? owner : owner->FindComponent(name);
    if (auto* ctl = dynamic_cast<TControl*>(c)) ctl->SetCaption(pick(texts));
    else if (auto* item = dynamic_cast<TMenuItem*>(c)) item->Caption = pick(texts);
  }
  for (const auto& [name, texts] : m_hints)
    if (auto* ctl = dynamic_cast<TControl*>(owner->FindComponent(name))) ctl->SetHint(pick(texts));
}

}  // namespace platform::vcl
