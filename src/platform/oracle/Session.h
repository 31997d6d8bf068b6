// Session.h - one session on the suite database.
//
// A session is one connection to the suite's database file (or memory). It
// accepts Oracle SQL as the library writes it (`:NAME` binds, schema-qualified
// names, sequences, package calls, anonymous blocks) and runs it on the
// embedded engine. Binds are matched by name in any letter case; OUT binds of
// anonymous blocks receive their values in place. The session owns its
// transaction: a COMMIT inside a block ends it, as on the real server.
//
// This is the handle the host gives the library: the dataset layer's
// TDatabase attaches to a Session it does not own.
//
// Query results are read as the caller asks for rows (see Cursor). A cursor
// with rows left is live; the session keeps its live cursors apart from
// everything else it runs:
//   1. Before it writes, starts, commits or rolls back a transaction, marks
//      or undoes a savepoint, runs DDL or closes, it settles every live
//      cursor: the rows left are read at once (by the cursor's reader, or
//      into the cursor), so nothing a cursor returns changes with what the
//      session does next.
//   2. Outside a transaction, live cursors hold the database as it was when
//      they started; they never block another session's writes. A query
//      started later must see what other sessions committed since: when
//      something was committed, the live cursors are settled first.
#pragma once

#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform::oracle {

struct Routine;

/// Any error the engine reports, carrying its message ("ORA-00942: table or view does not exist: X").
class OracleError : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class BindDirection { In, Out, InOut };

struct Bind {
  std::string name;  ///< without the colon, any case
  Variant value;     ///< Null when unbound
  BindDirection direction = BindDirection::In;
  /// An In value read where it is, not copied into value: it must outlive the call.
  const Variant* borrowed = nullptr;

  const Variant& Value() const { return borrowed ? *borrowed : value; }
  void SetValue(const Variant& v) {
    value = v;
    borrowed = nullptr;
  }
};
using Binds = std::vector<Bind>;

/// Column type as declared or inferred; Date columns read back as Variant dates.
enum class ColumnType { Unknown, Integer, Float, Text, Blob, Date };

struct Column {
  std::string name;  ///< upper case as Oracle reports it ("VALOR_TOTAL")
  ColumnType type = ColumnType::Unknown;
};

/// A value as the engine stores it, read without a copy.
struct RawValue {
  enum class Kind : std::uint8_t { Null, Integer, Float, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;  ///< Integer
  double real = 0;           ///< Float
  std::string_view bytes;    ///< Text (UTF-8) and Blob; valid until the cursor moves
};

/// Forward-only result of one statement. Query reads the first row itself
/// (an error in it is Query's); later rows are read by Next, and an engine
/// error in one of them is Next's.
class Cursor {
 public:
  virtual ~Cursor();
  virtual const std::vector<Column>& Columns() const = 0;
  /// Advances to the next row; false at the end.
  virtual bool Next() = 0;
  /// Value of column i of the current row.
  virtual Variant Value(std::size_t i) const = 0;
  /// Column i of the current row as stored (a Date column's number or text as it is).
  virtual RawValue Raw(std::size_t i) const = 0;
  /// Every column of the current row as Raw gives it, into out[0 .. Columns().size()).
  virtual void RawRow(RawValue* out) const;
};

class Session {
 public:
  /// Opens (creating when absent) the database at path; ":memory:" for a private one.
  static std::unique_ptr<Session> Open(const std::string& path);
  /// A private in-memory database holding a copy of image (Snapshot).
  static std::unique_ptr<Session> OpenCopy(const std::string& image);
  virtual ~Session();

  /// The database's tables, rows and sequences as one image (see Sandbox.h).
  virtual std::string Snapshot() = 0;
  /// The SQLite text a statement runs as (binds keep their :NAME). For
  /// benchmarks that read the very same statement through the raw SQLite API.
  virtual std::string NativeText(std::string_view sql) = 0;
  /// The connection itself, with the engine's SQL functions; for those benchmarks, tests and AddForeignKeys.
  virtual sqlite3* NativeHandle() = 0;

  /// Runs a query; its rows are read as the cursor is asked for them.
  virtual std::unique_ptr<Cursor> Query(std::string_view sql, Binds& binds) = 0;
  /// The same for a caller that keeps reading while it does other work: when
  /// the session must settle the cursor, it calls reader, which reads every
  /// row left (Next until false) where it keeps them. A reader must not throw.
  virtual std::unique_ptr<Cursor> Query(std::string_view sql, Binds& binds,
                                        std::function<void()> reader) = 0;
  /// Runs DML, DDL, an anonymous block or SET ROLE; returns rows affected.
  virtual std::int64_t Execute(std::string_view sql, Binds& binds) = 0;

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  /// Marks a savepoint in the open transaction (name: an identifier of ours).
  virtual void Savepoint(const std::string& name) = 0;
  /// Undoes the work since the savepoint; the savepoint stays.
  virtual void RollbackToSavepoint(const std::string& name) = 0;
  /// Forgets the savepoint (and those after it); its work stays in the transaction.
  virtual void ReleaseSavepoint(const std::string& name) = 0;
  /// Bumped by every transaction started: tells the one running from an earlier one.
  virtual std::uint64_t TransactionSerial() const = 0;

  /// The file this session is on (":memory:" for a private one).
  virtual const std::string& Path() const = 0;

  /// Adds a package routine callable from statements and blocks; replaces one of the same name.
  virtual void Register(const Routine& routine) = 0;
  /// Per-session state kept for routines (current company, acting user...); Empty when unset.
  virtual Variant& State(const std::string& key) = 0;
  /// The password SET ROLE must give for role; a role without one cannot be enabled.
  virtual void SetRolePassword(const std::string& role, const std::string& password) = 0;
  /// True once SET ROLE enabled role on this session.
  virtual bool RoleEnabled(const std::string& role) const = 0;
  /// The database user (USER in SQL); "TALVO" until set.
  virtual void SetUser(const std::string& user, std::int64_t uid) = 0;
  virtual const std::string& User() const = 0;

  /// Attaches the database file path under the database link's name (a plain
  /// identifier), so that SCHEMA.TABLE@LINK reads that file's table; a name
  /// without a file keeps reading the local table. Outside a transaction;
  /// OracleError when the name is not an identifier or the file cannot be attached.
  virtual void AttachLink(const std::string& link, const std::string& path) = 0;
  /// True once AttachLink attached a file under the link's name (any case).
  virtual bool LinkAttached(const std::string& link) const = 0;
};

}  // namespace platform::oracle
