// Rewriter.h - Oracle SQL to SQLite SQL, on tokens.
//
// The rewriter knows nothing of SQLite's connection: what it needs of the
// database (which schemas, tables and routines exist) it asks a catalog.
// Literals, quoted identifiers and comments pass through untouched.
#pragma once

#include "platform/oracle/Lexer.h"
#include "platform/oracle/Session.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::oracle {

/// What a statement turned into after translation.
enum class StatementKind { Native, Block, SetRole, LockTable, Commit, Rollback, Nothing };

class RewriteCatalog {
 public:
  virtual ~RewriteCatalog();
  /// name in upper case ("TALVO_MAT").
  virtual bool IsSchema(const std::string& name) const = 0;
  /// mapped name ("TALVO_MAT__NOTA_ENTRADA").
  virtual bool IsTable(const std::string& mapped) = 0;
  /// dotted routine name in upper case ("TALVO.PKG_TALVO.GET_EMPRESA").
  virtual bool IsRoutine(const std::string& name) const = 0;
  /// Name of the table-valued function serving a routine; empty when it has none.
  virtual std::string TableFunction(const std::string& name) = 0;
  /// The attached database that a database link (upper case) names; empty
  /// when none is attached, and the link then reads its copy (LinkCopySchema).
  virtual std::string LinkSchema(const std::string& link) const;
};

struct Rewritten {
  StatementKind kind = StatementKind::Native;
  std::string text;                  ///< SQLite text; the whole block for Block
  std::vector<ColumnType> hints;     ///< result columns known to be dates
  std::string role, password;        ///< SET ROLE; password empty when given as a bind
  std::string passwordBind;          ///< SET ROLE ... IDENTIFIED BY :bind
  std::vector<std::string> intoBinds;  ///< RETURNING ... INTO :a, :b
  std::string createdTable;          ///< mapped name of a table created by the statement
  std::string droppedTable;          ///< mapped name of a table dropped by the statement
  std::string alteredTable;          ///< mapped name of a table whose columns the statement changes
  bool temporary = false;            ///< createdTable is a global temporary table
  std::string sequence;              ///< sequence created or dropped by the statement
  bool ddl = false;
};

/// Table name of SCHEMA.OBJECT in the one database file.
std::string MapName(std::string_view schema, std::string_view object);
/// The schema of this database that holds a database link's copy of SCHEMA's
/// objects: SCHEMA_LINK (TALVO_VEN_MASTER for TALVO_VEN@MASTER). A linked name
/// with no attached file reads the copy; without a copy it is an error.
std::string LinkCopySchema(std::string_view schema, std::string_view link);
/// SCHEMA.OBJECT back from a mapped name; the name itself when not mapped.
std::string DemapName(std::string_view mapped);

/// Throws OracleError naming an unknown routine or an unsupported construct.
Rewritten Rewrite(std::string_view sql, RewriteCatalog& catalog);

/// Rewrites an expression or statement fragment (block arguments, assignments).
std::string RewriteFragment(const std::vector<Token>& tokens, RewriteCatalog& catalog);

}  // namespace platform::oracle
