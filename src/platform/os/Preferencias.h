// Preferencias.h - what a user last chose on a screen (a folder, a file),
// kept for that user between runs: named values under a key, as the current
// user's registry key holds them on the desktop.
//
// The values live in one text file of the user's: TALVO_PREFERENCIAS when
// set, else $XDG_CONFIG_HOME/talvo/preferencias.ini, else
// $HOME/.config/talvo/preferencias.ini. A key is a section, a value a line:
//
//   [NotaEntradaImportacaoXML]
//   caminho=/srv/cte/entrada
//
// A lookup reads the file each time; a write reads it, replaces or adds the
// one line and writes the whole file again (SaveLinesAtomically), making its
// folder (mode 0700) when missing. Keys and names compare ignoring case.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

/// The file the preferences are kept in ("" when neither TALVO_PREFERENCIAS nor a home is known).
std::string ArquivoPreferencias();
/// The value, "" when the file, the key or the name is missing or the file cannot be read.
std::string LePreferencia(std::string_view chave, std::string_view nome);
/// False when the file could not be written (the preference is then not kept). Line breaks in the
/// value are dropped: a value is one line.
bool GravaPreferencia(std::string_view chave, std::string_view nome, std::string_view valor);

}  // namespace platform::os
