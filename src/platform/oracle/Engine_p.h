// Engine_p.h - private: the SQLite side of a session.
//
// One Engine per Session. It owns the connection, the caches of translated
// and prepared statements, the transaction flag, the per-statement ROWNUM
// counters and the list of live cursors (Cursor.cpp). Only the .cpp files of
// this directory include it.
#pragma once

#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Routine.h"
#include "platform/oracle/Session.h"

#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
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

class LiveCursor;

/// Hash and equality that find a std::string key from a std::string_view: no copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

Variant ValueToVariant(sqlite3_value* v);
void ResultVariant(sqlite3_context* c, const Variant& v);

class Engine : public RewriteCatalog {
 public:
  /// Opens path; an in-memory one on a copy of image when given; a sandbox (Sandbox.h) when asked.
  explicit Engine(std::string path, const std::string* image = nullptr, bool sandbox = false);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// A prepared statement of the connection with what it reports of itself,
  /// read once: column names and types, parameter names.
  struct Stmt {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;      ///< a running statement or a live cursor holds it
    bool readonly = true;
    int reprepares = -1;    ///< the engine's count when columns were read
    std::shared_ptr<const std::vector<Column>> columns;
    std::vector<ColumnType> hints;    ///< types for columns the engine declares none of
    std::vector<std::string> params;  ///< by position, without ':'; "" when unnamed
    ~Stmt();
  };
  /// Reads the columns again when the engine prepared the statement anew
  /// (another session changed the schema); true when it did.
  bool ReadColumns(Stmt& s);

  Result Run(std::string_view sql, Binds& binds, bool wantRows);
  /// Runs a query whose rows are read as asked (Session::Query).
  std::unique_ptr<Cursor> Query(std::string_view sql, Binds& binds, std::function<void()> reader);
  /// Runs SQLite text as it stands (no translation).
  Result RunNative(const std::string& sql, Binds& binds, bool wantRows,
                   const std::vector<ColumnType>* hints = nullptr);
  void ExecRaw(const std::string& sql);
  void ForgetControlStatements();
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
  std::string NativeText(std::string_view sql) { return Prepare(sql).p.text; }

  /// Oracle wording of an SQLite message, with mapped names shown as SCHEMA.TABLE.
  std::string TranslateError(const std::string& msg) const;
  /// An error raised inside an SQL function, kept with its exact wording.
  void SetPendingError(std::string msg) { m_pendingError = std::move(msg); }
  std::string TakePendingError() { return std::exchange(m_pendingError, {}); }

  // ROWNUM counters, one per query block of the running statement; a live
  // cursor brings its own while it steps.
  std::int64_t& Rownum(std::size_t slot) {
    std::vector<std::int64_t>& r = *m_rownum;
    if (slot >= r.size()) r.resize(slot + 1, 0);
    return r[slot];
  }

  // ---- live cursors (Cursor.cpp) ----
  /// Before a statement: a write settles every live cursor; a read at the top
  /// level settles those that no longer see the database as it is.
  void BeforeStatement(bool write);
  /// Settles every live cursor that is not stepping.
  void SettleAll();
  void AddLive(LiveCursor* c) { m_live.push_back(c); }
  void RemoveLive(LiveCursor* c);
  /// Counters the running statement uses; returns the previous ones.
  std::vector<std::int64_t>* UseRownum(std::vector<std::int64_t>* r) { return std::exchange(m_rownum, r); }
  int& Depth() { return m_depth; }
  /// Oracle wording of the connection's last error, or of a pending function error.
  std::string StepError();
  /// ORA-02291 or ORA-02292 naming the key st broke (ForeignKeys.cpp); st must have just failed on it.
  std::string ForeignKeyError(sqlite3_stmt* st);
  /// ORA-02091 with the ORA-02291 of the first deferred key the open transaction leaves broken.
  std::string DeferredKeyError();

  Session* owner = nullptr;  ///< the public session, for routines
  std::int64_t uid = 0;
  std::string user = "TALVO";

  // catalog
  bool IsSchema(const std::string& name) const override;
  bool IsTable(const std::string& mapped) override;
  bool IsRoutine(const std::string& name) const override;
  std::string TableFunction(const std::string& name) override;
  std::string LinkSchema(const std::string& link) const override;
  /// Attaches path as the schema LINK_<LINK> (see Session::AttachLink).
  void AttachLink(const std::string& link, const std::string& path);

  void Register(const Routine& r);
  const Routine* FindRoutine(const std::string& name) const;
  Variant& State(const std::string& key) { return m_state[UpperCase(key)]; }
  void SetRolePassword(const std::string& role, const std::string& pw) { m_rolePasswords[UpperCase(role)] = pw; }
  bool RoleEnabled(const std::string& role) const { return m_enabledRoles.count(UpperCase(role)) > 0; }

  /// Never handed out again, whatever becomes of the transaction taking it.
  std::int64_t NextVal(const std::string& name);
  std::int64_t CurrVal(const std::string& name);

 private:
  /// A translated statement and, once run, its prepared form.
  struct Entry {
    Prepared p;
    std::shared_ptr<Stmt> stmt;
    /// An anonymous block's tokens, made at its first run.
    std::shared_ptr<const std::vector<Token>> block;
  };

  /// Numbers this session reserved in the marks file and has not handed out yet, by sequence.
  struct Reserved {
    std::int64_t next = 0;   ///< the next number to hand out
    std::int64_t limit = 0;  ///< the mark written: first number past the block
    std::int64_t step = 1;
    std::int64_t block = 1;  ///< the block's size; the next doubles it while the session takes alone
    std::int64_t version = 0;  ///< the file's data version (ReadKey(0)) when reserved
  };

  Entry& Prepare(std::string_view sql);
  /// Empties the statement cache (and the entries Prepare found last).
  void ClearCache();
  Result RunPrepared(Entry& e, Binds& binds, bool wantRows);
  /// The entry's prepared statement, or another one when that is busy; columns current.
  std::shared_ptr<Stmt> StatementOf(Entry& e);
  Result RunStmt(const std::shared_ptr<Stmt>& s, Binds& binds, bool wantRows);
  Result RunBlock(const std::vector<Token>& t, Binds& binds);
  void RunBlockBody(const std::vector<Token>& t, std::size_t b, std::size_t e, Binds& binds);
  void RunBlockStatement(const std::vector<Token>& t, std::size_t b, std::size_t e, Binds& binds);
  void SetRole(const Prepared& p, const Binds& binds);
  /// Enables role when password is its configured one.
  void EnableRole(const std::string& role, const std::string& password);
  /// Built-in packages of the server (DBMS_SESSION).
  void RegisterSystemPackages();
  void ConversionTriggers(const std::string& table);
  /// Before a table's columns change: its conversion triggers name them.
  void DropConversionTriggers(const std::string& table);
  void LoadTables() const;
  /// The table list read again at its next use, and no name known absent.
  void ForgetTables() {
    m_tablesLoaded = false;
    m_absent.clear();
  }
  /// What tells whether a table may have come since: the data version (other
  /// connections' commits) and the schema versions of main and temp.
  std::array<std::int64_t, 3> SchemaKey();
  /// One of SchemaKey's three, as this connection's read sees it (the running
  /// statement's, or one of its own); unread, a value never seen before.
  std::int64_t ReadKey(std::size_t i);
  /// Makes this connection's copy of every global temporary table it lacks.
  void MakeTemporaryTables();
  void DefineTemporaryTable(const std::string& mapped, const std::string& definition);
  void ForgetTemporaryTable(const std::string& mapped);
  std::shared_ptr<Stmt> PrepareNative(const std::string& sql, const std::vector<ColumnType>* hints);
  /// Borrowed binds point at the values themselves: they must outlive every step
  /// of the statement, and the statement's bindings are cleared before they go.
  void BindAll(const Stmt& s, const Binds& binds, bool borrow);
  static void BindValue(sqlite3_stmt* st, int i, const Variant& v, bool borrow);
  void RegisterFunctions();
  void EnsureCatalog();
  std::string Demap(const std::string& msg) const;

  void Close();
  /// The file's data version seen by a connection of its own; tells whether
  /// another session committed since a live cursor began.
  std::int64_t DataVersion();
  bool Shared() const { return !m_path.empty() && m_path != ":memory:"; }
  void Deserialize(const std::string& image);
  void OpenSequenceMarks();
  [[noreturn]] void MarksError(const std::string& what) const;
  /// The next number of r's block, its floor noted.
  std::int64_t HandOut(const std::string& key, Reserved& r);
  /// Moves the mark of name past count numbers from at least floor; returns the first.
  std::int64_t TakeMark(const std::string& name, std::int64_t floor, std::int64_t step, std::int64_t count);

  void ForgetMark(const std::string& name);
  /// Writes the floors not yet in the file; without wait, false when another session holds the lock.
  bool WriteFloors(bool wait);

  std::string m_path;
  bool m_sandbox = false;
  /// Set by a sandbox's commit hook: its holding transaction ended.
  bool m_sandboxBroken = false;
  bool m_trusted = false;
  /// Database links (upper case) and the attached schema each reads.
  std::map<std::string, std::string> m_links;
  /// The file had sequences (and so a marks file) before this session opened it.
  bool m_hadSequences = false;
  sqlite3* m_db = nullptr;
  /// Autocommit connection to the file of sequence marks (see Dispatch.cpp).
  sqlite3* m_marks = nullptr;
  std::string m_marksPath;
  /// Floors of numbers handed out that the file may not hold yet, by sequence.
  std::map<std::string, std::int64_t> m_floors;
  bool m_writingFloors = false;
  std::unordered_map<std::string, Reserved> m_reserved;
  sqlite3_stmt* m_takeMark = nullptr;
  sqlite3_stmt* m_forgetMark = nullptr;
  bool m_inTx = false;
  std::string m_pendingError;
  std::vector<std::int64_t> m_topRownum;
  std::vector<std::int64_t>* m_rownum = &m_topRownum;
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> m_cache;
  /// Entries of m_cache found lately, by where the caller's text was: a text
  /// asked for again from the same place is compared, not hashed.
  struct Recent {
    const char* data = nullptr;
    const std::string* key = nullptr;
    Entry* entry = nullptr;
  };
  std::array<Recent, 16> m_recent{};
  std::unordered_map<std::string, std::shared_ptr<Stmt>> m_native;
  /// ExecRaw's transaction statements (BEGIN, COMMIT, SAVEPOINT...), prepared.
  std::unordered_map<std::string, sqlite3_stmt*> m_control;
  std::map<std::string, Routine> m_routines;
  std::map<std::string, std::string> m_tableFunctions;  // routine -> module
  std::map<std::string, Variant> m_state;
  std::map<std::string, std::string> m_rolePasswords;
  std::set<std::string> m_enabledRoles;
  std::map<std::string, std::int64_t> m_currval;
  mutable std::set<std::string> m_tables;
  mutable bool m_tablesLoaded = false;
  /// Mapped names IsTable found to be no table, while SchemaKey stays m_absentKey.
  std::set<std::string> m_absent;
  std::array<std::int64_t, 3> m_absentKey{};
  sqlite3_stmt* m_schemaKey[3] = {nullptr, nullptr, nullptr};
  int m_depth = 0;
  /// Bumped by every transaction started; tells a savepoint's transaction from a later one.
  std::uint64_t m_txSerial = 0;
  std::vector<LiveCursor*> m_live;
  /// A read-only connection of its own that watches the file's data version.
  sqlite3* m_watch = nullptr;
  sqlite3_stmt* m_watchVersion = nullptr;
  /// The data version when the live cursors outside a transaction began.
  std::int64_t m_liveVersion = 0;
  bool m_liveVersionSet = false;
  std::int64_t m_watchFailures = 0;
  /// The data version DataVersion read last, while the session has written nothing since.
  std::int64_t m_watchSeen = 0;
  bool m_watchSeenSet = false;
};

/// Value of column i of a statement's current row as a column of type type.
Variant ReadValue(sqlite3_stmt* st, int i, ColumnType type);
/// The same without a copy, as stored, into r.
void ReadRaw(sqlite3_stmt* st, int i, RawValue& r);
/// A variant as the engine would store it; a text's view reads the variant's own string.
RawValue RawOf(const Variant& v);
/// Rows the engine read whole, handed out as a cursor.
std::unique_ptr<Cursor> MaterializedRows(Result r);

}  // namespace platform::oracle
