// Suite.h - the suite's database as the library finds it.
//
// A database file gets every schema's tables on first use (CreateDatabase);
// a session gets the package routines and the application role
// (Install); the demo data set (two companies, one user, the configuration
// row, entry invoices) is loaded once (LoadDemoData).
#pragma once

#include <memory>
#include <string>

namespace platform::oracle {
class Session;
}

namespace suite {

/// Opens path (":memory:" too: a copy of one made per process), applies the schemas when the file
/// has none (else upgrades them),
/// installs the routines.
std::unique_ptr<platform::oracle::Session> CreateDatabase(const std::string& path);
/// Runs every schema's DDL; throws OracleError naming the failing statement.
void ApplySchemas(platform::oracle::Session& s);
/// Brings a file made by an earlier version up to the schema files: its session tables become global
/// temporary tables, and it gains the tables, columns, views, indexes and sequences it lacks.
void UpgradeSchemas(platform::oracle::Session& s);
/// True when the schemas are already in the session's file.
bool HasSchemas(platform::oracle::Session& s);
/// Registers the package routines and the role TALVO_USER (password: setting SenhaRoleAplicacao), and,
/// on a file with the schemas, InstallEffects.
void Install(platform::oracle::Session& s);
/// What the database does by itself when rows are written (the server's triggers, Efeitos.cpp), for the
/// session; the schemas must be there.
void InstallEffects(platform::oracle::Session& s);
/// Loads the demo companies (1 and 2), user, configuration row and entry invoices (DemoNotas.cpp);
/// does nothing when the configuration row exists (but gives an earlier demo file its invoices).
/// The demo user's password is the setting SenhaBanco (no password, no own logins, when it is empty).
void LoadDemoData(platform::oracle::Session& s);

/// Keeps (or replaces) the database user's password as a salted hash
/// (yescrypt); the user name in upper case. An empty password is refused.
void DefineSenha(platform::oracle::Session& s, const std::string& usuario, const std::string& senha);
/// True when the user (any letter case) exists and the password is its own (letter case counts).
bool ConfereSenha(platform::oracle::Session& s, const std::string& usuario, const std::string& senha);
/// The server's refusal of a wrong pair.
inline constexpr const char* kLogonNegado = "ORA-01017: invalid username/password; logon denied";

/// The demo data set's user and company.
inline constexpr const char* kDemoUser = "DEMO";
inline constexpr int kDemoCompany = 1;

}  // namespace suite
