// Query.h - SQL datasets: queries, update objects, stored procedures.
//
// TQuery holds its SQL as lines and parses `:NAME` parameters from them (any
// letter case, one parameter per name, `::` a literal colon, nothing inside
// quotes); values are always bound, never spliced into the text. Open reads
// the first rows into the dataset's buffer, the rest follow as the dataset
// needs them (DataSet.h). Rows are edited in the cache
// (CachedUpdates) and written by the TUpdateSQL statements, where `:COLUMN`
// (or `:NEW_COLUMN`) is the new value and `:OLD_COLUMN` the old one; a
// statement of blanks and comments only writes nothing.
#pragma once

#include "platform/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::oracle {
class Session;
}

namespace platform::db {

class TDatabase;
class TDataSource;

/// A dataset on a TDatabase found by DatabaseName.
class TDBDataSet : public TDataSet {
 public:
  ~TDBDataSet() override;

  /// "Data_Base"; matched in any letter case.
  std::string DatabaseName;
  /// The database named DatabaseName; nullptr when none exists.
  TDatabase* Database() const;

 protected:
  TDBDataSet();
  /// Connects the database when needed; EDatabaseError "Unknown database: X" when none.
  oracle::Session& OpenSession();
  /// Registers the open dataset with its database.
  void Attach();
  void Detach();

 private:
  friend class TDatabase;
  TDatabase* m_attached = nullptr;
  TDatabase* m_opened = nullptr;  ///< OpenSession's, for the Attach of the same open
};

/// The insert, modify and delete statements of a cached dataset.
class TUpdateSQL {
 public:
  std::string Name;
  platform::TStringList InsertSQL;
  platform::TStringList ModifySQL;
  platform::TStringList DeleteSQL;
  platform::TStringList& SQL(TUpdateKind kind);
  const platform::TStringList& SQL(TUpdateKind kind) const;
};

class TQuery : public TDBDataSet {
 public:
  TQuery();
  ~TQuery() override;

  /// The parameters follow the text at their next use, keeping the values of
  /// names that remain; Open on a query whose SQL changed reopens it.
  platform::TStringList SQL;
  /// Params take the same-named fields of this source's dataset when unbound.
  TDataSource* DataSource = nullptr;

  TParams& Params();
  int ParamCount() { return Params().Count(); }
  /// Throws EDatabaseError "Parameter 'X' not found".
  TParam& ParamByName(std::string_view name) { return Params().ParamByName(name); }

  TUpdateSQL* UpdateObject = nullptr;
  bool CanModify() const override;

  /// The text sent to the engine (`::` as `:`).
  std::string Text();
  void Prepare();
  void UnPrepare();
  bool Prepared() const;
  /// Runs DML, DDL or an anonymous block; OUT and IN OUT parameters receive their values.
  void ExecSQL();
  /// Rows of the last ExecSQL (or written by the last apply); -1 before any.
  std::int64_t RowsAffected() const;

 protected:
  void OpenCursor() override;
  void CloseCursor() override;
  bool Stale() const override;
  bool FetchRows(std::size_t n) override;
  void ApplyChanges(const std::vector<TRowChange>& changes) override;

 private:
  /// Every row left, when the session settles the cursor; an error waits for FetchRows.
  void ReadRest();
  struct Impl;
  std::unique_ptr<Impl> q;
};

/// Calls a stored procedure or function with IN and OUT parameters defined in code.
class TStoredProc : public TDBDataSet {
 public:
  TStoredProc();
  ~TStoredProc() override;

  /// "SCHEMA.PACKAGE.ROUTINE"; identifiers only (EDatabaseError otherwise).
  std::string StoredProcName;
  /// In call order; a ptResult parameter receives a function's result.
  TParams Params;
  TParam& ParamByName(std::string_view name) { return Params.ParamByName(name); }
  void Prepare() {}
  void ExecProc();

 protected:
  void OpenCursor() override;
};

}  // namespace platform::db
