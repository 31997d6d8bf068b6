// Database.h - a named connection that datasets find by DatabaseName.
//
// A TDatabase either adopts a session it does not own (SetHandle: the host's
// session; no connect events) or opens one of its own from its parameters on
// first use (Open or a dataset's Open; BeforeConnect, OnLogin when
// LoginPrompt, AfterConnect). The default opener takes the parameter
// "SERVER NAME" as the database file (":memory:" for a private one); tests and
// the start-up code can install another. Transactions delegate to the session.
#pragma once

#include "platform/StringList.h"
#include "platform/db/DBTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::oracle {
class Session;
}

namespace platform::db {

class TDBDataSet;
class TDatabase;

using TDatabaseNotifyEvent = std::function<void(TDatabase&)>;
using TLoginEvent = std::function<void(TDatabase&, platform::TStringList& loginParams)>;
/// Opens a session from a database's parameters; throws to refuse.
using TConnectionFactory =
    std::function<std::unique_ptr<oracle::Session>(const platform::TStringList& params)>;

class TDatabase {
 public:
  TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;
  ~TDatabase();

  std::string Name;
  /// The alias datasets name ("Data_Base"), matched in any letter case.
  std::string DatabaseName;
  std::string DriverName;
  /// Handles belong to a session by name; see SetHandle.
  std::string SessionName = "Default";
  bool LoginPrompt = false;
  bool KeepConnection = true;

  TDatabaseNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  /// Only when LoginPrompt: fills "USER NAME" and "PASSWORD" for the new connection.
  TLoginEvent OnLogin;

  /// Name=Value lines.
  const platform::TStringList& Params() const;
  /// Replaces the list; EDatabaseError "Cannot perform this operation on an open database" when connected.
  void SetParams(const platform::TStringList& params);

  bool Connected() const;
  /// true opens (as Open), false closes (as Close).
  void SetConnected(bool on);
  /// Opens a session of its own unless connected.
  void Open();
  /// Closes every dataset, then releases an adopted handle or closes its own session.
  void Close();

  /// The session in use; nullptr when not connected.
  oracle::Session* Handle() const;
  /// Adopts a session it does not own (nullptr releases it); closes first when
  /// connected. EDatabaseError "Database handle owned by a different session"
  /// when a database of another SessionName holds that handle.
  void SetHandle(oracle::Session* session);

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  /// Open datasets on this database.
  int DataSetCount() const;
  TDBDataSet* DataSets(int i) const;
  void CloseDataSets();

  /// The live database of that name (any letter case); nullptr when none.
  static TDatabase* FindDatabase(std::string_view databaseName);
  /// Replaces the opener of own connections; an empty function restores the default.
  static void SetConnectionFactory(TConnectionFactory factory);

 private:
  friend class TDBDataSet;
  void AddDataSet(TDBDataSet* ds);
  void RemoveDataSet(TDBDataSet* ds);
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// Frees the process-wide tables of the database layer (databases, adopted
/// sessions, the connection factory). For a shared
/// object's unload, after its databases are freed; calling it again does nothing.
void FinalizaBanco();

}  // namespace platform::db
