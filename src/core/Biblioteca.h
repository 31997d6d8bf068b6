// Biblioteca.h - the library's life inside the host: load, hand-over, exit.
//
//   1. loaded      IniciaBiblioteca: shared forms and the data module exist;
//                  Database1 holds the load-time parameters, no handle.
//   2. attached    DBSync: Database1 runs on the host's session with the
//                  host's parameters; the interface language is chosen.
//   3. released    LibExit: the shared forms (but F_PesquisaGlobal5Report)
//                  and the data module are freed, their variables nil.
//   4. unloaded    FinalizaBiblioteca: what the application still owns is freed.
// A second DBSync repeats step 2.
#pragma once

#include <string>

namespace platform::oracle {
class Session;
}

namespace core {

/// Creates the shared lookup dialogs, the error form and the data module; short dates "dd/mm/yyyy".
void IniciaBiblioteca();
/// Adopts the host's session; errors of attaching and of the hand-over reach the caller.
void DBSync(platform::oracle::Session* handle);
/// Frees the shared forms but F_PesquisaGlobal5Report, then the data module.
void LibExit();
/// Frees what the application object still owns (F_PesquisaGlobal5Report, and all when LibExit was skipped).
void FinalizaBiblioteca();
/// Reads and deletes the "*BDE*" hand-over rows: one "NAME=VALUE" line each, CR LF ended, by N_VALUE.
std::string BuscaParametrosSessao();

/// Name=Value lines on the library's state: the shared variables (1 set, 0 nil),
/// the language, the connection and its parameters with PASSWORD masked.
std::string EstadoBiblioteca();
/// Name=Value lines from the library's routines on its connection: company,
/// company name, server date, database user, whether the role and the NLS
/// settings are on; "Erro=<message>" on failure.
std::string ResumoSessao();

}  // namespace core
