// Engine_p.h - private: the SQLite side of a session.
//
// One Engine per Session. It owns the connection, the caches of translated
// and prepared statements, the transaction flag and the per-statement ROWNUM
// counters. Only the .cpp files of this directory include it.
#pragma once

#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Routine.h"
#include "platform/oracle/Session.h"

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

namespace platform::oracle {

struct Result {
  std::vector<Column> columns;
  std::vector<std::vector<Variant>> rows;
  std::int64_t changes = 0;
};

using Prepared = Rewritten;

Variant ValueToVariant(sqlite3_value* v);
void ResultVariant(sqlite3_context* c, const Variant& v);

class Engine : public RewriteCatalog {
 public:
  /// Opens path; an in-memory one on a copy of image when given; a sandbox (Sandbox.h) when asked.
  explicit Engine(std::string path, const std::string* image = nullptr, bool sandbox = false);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Result Run(std::string_view sql, Binds& binds, bool wantRows);
  /// Runs SQLite text as it stands (no translation).
  Result RunNative(const std::string& sql, Binds& binds, bool wantRows,
                   const std::vector<ColumnType>* hints = nullptr);
  void ExecRaw(const std::string& sql);
  /// Clears the open-transaction mark when the engine abandoned the transaction.
  void NoteAbandonedTx();

  void Begin();
  void CommitTx();
  void RollbackTx();
  bool InTx() const { return m_inTx; }
  std::uint64_t TxSerial() const { return m_txSerial; }
  const std::string& Path() const { return m_path; }
  /// The main database's pages.
  std::string Serialize();
  /// Sandbox: undoes all work and forgets the session's state; false when that cannot be done.
  bool ResetSandbox();
  /// Statements of the engine's own are being prepared (the sandbox lets them through).
  bool Trusted() const { return m_trusted; }
  sqlite3* db() const { return m_db; }
  /// The SQLite text of a statement, as Run would run it.
  std::string NativeText(std::string_view sql) { return Prepare(sql).text; }

  /// Oracle wording of an SQLite message, with mapped names shown as SCHEMA.TABLE.
  std::string TranslateError(const std::string& msg) const;
  /// An error raised inside an SQL function, kept with its exact wording.
  void SetPendingError(std::string msg) { m_pendingError = std::move(msg); }
  std::string TakePendingError() { return std::exchange(m_pendingError, {}); }

  // ROWNUM counters, one per query block of the running statement.
  void ResetRownum() { m_rownum.assign(m_rownum.size(), 0); }
  std::int64_t& Rownum(std::size_t slot) {
    if (slot >= m_rownum.size()) m_rownum.resize(slot + 1, 0);
    return m_rownum[slot];
  }

  Session* owner = nullptr;  ///< the public session, for routines
  std::int64_t uid = 0;
  std::string user = "TALVO";

  // catalog
  bool IsSchema(const std::string& name) const override;
  bool IsTable(const std::string& mapped) override;
  bool IsRoutine(const std::string& name) const override;
  std::string TableFunction(const std::string& name) override;

  void Register(const Routine& r);
  const Routine* FindRoutine(const std::string& name) const;
  Variant& State(const std::string& key) { return m_state[UpperCase(key)]; }
  void SetRolePassword(const std::string& role, const std::string& pw) { m_rolePasswords[UpperCase(role)] = pw; }
  bool RoleEnabled(const std::string& role) const { return m_enabledRoles.count(UpperCase(role)) > 0; }

  /// Never handed out again, whatever becomes of the transaction taking it.
  std::int64_t NextVal(const std::string& name);
  std::int64_t CurrVal(const std::string& name);

 private:
  struct Stmt {
    sqlite3_stmt* stmt = nullptr;
    ~Stmt();
  };

  const Prepared& Prepare(std::string_view sql);
  Result RunPrepared(const Prepared& p, Binds& binds, bool wantRows);
  Result RunBlock(const std::string& text, Binds& binds);
  void RunBlockBody(const std::vector<Token>& t, std::size_t b, std::size_t e, Binds& binds);
  void RunBlockStatement(const std::vector<Token>& t, std::size_t b, std::size_t e, Binds& binds);
  void SetRole(const Prepared& p, const Binds& binds);
  /// Enables role when password is its configured one.
  void EnableRole(const std::string& role, const std::string& password);
  /// Built-in packages of the server (DBMS_SESSION).
  void RegisterSystemPackages();
  void ConversionTriggers(const std::string& table);
  void LoadTables() const;
  /// Makes this connection's copy of every global temporary table it lacks.
  void MakeTemporaryTables();
  void DefineTemporaryTable(const std::string& mapped, const std::string& definition);
  void ForgetTemporaryTable(const std::string& mapped);
  std::shared_ptr<Stmt> PrepareNative(const std::string& sql);
  void BindAll(sqlite3_stmt* st, const Binds& binds);
  static void BindValue(sqlite3_stmt* st, int i, const Variant& v);
  static Variant ReadValue(sqlite3_stmt* st, int i, ColumnType type);
  void RegisterFunctions();
  void EnsureCatalog();
  std::string Demap(const std::string& msg) const;

  void Close();
  void Deserialize(const std::string& image);
  void OpenSequenceMarks();
  [[noreturn]] void MarksError(const std::string& what) const;
  std::int64_t TakeMark(const std::string& name, std::int64_t floor, std::int64_t step);
  void ForgetMark(const std::string& name);
  /// Writes the floors not yet in the file; without wait, false when another session holds the lock.
  bool WriteFloors(bool wait);

  std::string m_path;
  bool m_sandbox = false;
  /// Set by a sandbox's commit hook: its holding transaction ended.
  bool m_sandboxBroken = false;
  bool m_trusted = false;
  /// The file had sequences (and so a marks file) before this session opened it.
  bool m_hadSequences = false;
  sqlite3* m_db = nullptr;
  /// Autocommit connection to the file of sequence marks (see Dispatch.cpp).
  sqlite3* m_marks = nullptr;
  std::string m_marksPath;
  /// Floors of numbers handed out that the file may not hold yet, by sequence.
  std::map<std::string, std::int64_t> m_floors;
  bool m_writingFloors = false;
  sqlite3_stmt* m_takeMark = nullptr;
  sqlite3_stmt* m_forgetMark = nullptr;
  bool m_inTx = false;
  std::string m_pendingError;
  std::vector<std::int64_t> m_rownum;
  std::unordered_map<std::string, Prepared> m_cache;
  std::unordered_map<std::string, std::shared_ptr<Stmt>> m_native;
  std::map<std::string, Routine> m_routines;
  std::map<std::string, std::string> m_tableFunctions;  // routine -> module
  std::map<std::string, Variant> m_state;
  std::map<std::string, std::string> m_rolePasswords;
  std::set<std::string> m_enabledRoles;
  std::map<std::string, std::int64_t> m_currval;
  mutable std::set<std::string> m_tables;
  mutable bool m_tablesLoaded = false;
  int m_depth = 0;
  /// Bumped by every transaction started; tells a savepoint's transaction from a later one.
  std::uint64_t m_txSerial = 0;
};

}  // namespace platform::oracle
