// Settings.h - deployment settings, looked up by name.
//
// A name resolves, first hit wins: a value set by SetSettingForTest; the
// environment variable TALVO_<NAME> (upper case, any character other than a
// letter or digit becomes '_', so "boleto.chave" is TALVO_BOLETO_CHAVE); the
// settings file; the default. The file is the one named by TALVO_SETTINGS,
// else talvo.ini beside the running executable, read once on first use:
//
//   # comment            ; comment
//   name = value         plain names before any section
//   [banco]
//   senha = "  x "       looked up as "banco.senha"; double quotes keep blanks
//
// Names compare ignoring case. Values are never logged or echoed here.
//
// TALVO_SETTINGS must name a readable regular file of at most 1 MiB; so must
// talvo.ini when it is there. Otherwise every lookup that reaches the file
// throws ESettingsError naming it, rather than running on defaults.
#pragma once

#include "platform/Exception.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

/// The settings file cannot be read; the message names it and says why.
class ESettingsError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// defaultValue when no source has the name; an empty value counts as set.
/// Throws ESettingsError when the lookup reaches a file that cannot be read.
std::string Setting(std::string_view name, std::string_view defaultValue = {});
/// True when some source (test value, environment or file) has the name.
bool HasSetting(std::string_view name);
/// A value that wins over every source; nullopt removes it again.
void SetSettingForTest(std::string_view name, std::optional<std::string> value);
/// Forgets the file read so the next lookup reads it again (after TALVO_SETTINGS changes).
void ReloadSettings();
/// The file consulted ("" when there is none); the path only, never its contents.
/// Throws ESettingsError when the file is there (or named) but cannot be read.
std::string SettingsFilePath();

}  // namespace platform::os
