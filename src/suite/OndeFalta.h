// OndeFalta.h - DDL applied only where the file lacks it.
//
// The statements of a section (";"-separated, a ";" inside a literal or
// comment does not split) are brought to a database file that may have been
// made by an earlier version: a missing table, view, index or sequence is
// created; a table that exists gets the columns of its list it lacks (added
// without NOT NULL, key or default, as the rows already there have no value
// for them) and the foreign keys of its CREATE it lacks (rows that break
// them stay); an index that exists stays, and a unique index that rows of the
// file already break is left out; ALTER TABLE ... ADD of a column that
// exists does nothing. Any other statement (reference rows, session tables,
// names without an owner) is skipped, so nothing runs twice. The catalogue
// is read once per call.
#pragma once

#include "platform/oracle/Lexer.h"

#include <span>
#include <string>
#include <vector>

namespace platform::oracle {
class Session;
}

namespace suite {

/// One statement: its text and its significant tokens (never empty).
struct ComandoDdl {
  std::string texto;
  std::vector<platform::oracle::Token> sig;
};
/// The statements of text; an empty one (only blanks or comments) is left out.
std::vector<ComandoDdl> ComandosDdl(const char* texto);

/// DDL text with the name its errors carry.
struct SecaoDdl {
  const char* nome;
  const char* texto;
};
/// Brings the file up to the sections, in order; a failing statement throws OracleError naming
/// its section and its start.
void AplicaOndeFalta(platform::oracle::Session& s, std::span<const SecaoDdl> secoes);

}  // namespace suite
