// Database.cpp - named connections, handle adoption and transactions.
//
// Keeps the registry that datasets search by DatabaseName and the record of
// which session name holds each adopted handle. Own connections come from
// the connection factory (by default the file named by "SERVER NAME").
#include "platform/db/Database.h"

#include "platform/db/Query.h"
#include "platform/ProcessGlobal.h"
#include "platform/oracle/Session.h"

#include <algorithm>
#include <map>
#include <vector>

namespace platform::db {

namespace {

// Process-wide tables (ProcessGlobal.h): databases living in globals can
// still unregister at exit; FinalizaBanco frees them.
std::vector<TDatabase*>& registry() { return Global<std::vector<TDatabase*>>(); }

// Ownership record of one adopted session: the session name that holds it and how many databases
// share it. When the count falls to zero the entry is erased, and a database with another
// SessionName may then adopt the session.
struct HandleOwner {
  std::string sessionName;
  int count = 0;
};

using HandleOwners = std::map<const oracle::Session*, HandleOwner>;
HandleOwners& handleOwners() { return Global<HandleOwners>(); }

TConnectionFactory& factory() { return Global<TConnectionFactory>(); }

std::unique_ptr<oracle::Session> defaultOpen(const TStringList& params) {
  // Trimmed first, so a value of blanks is refused like a missing one.
  const std::string path = Trim(params.Values("SERVER NAME"));
  if (path.empty()) throw EDatabaseError("Cannot connect: parameter SERVER NAME is empty");
  return oracle::Session::Open(path);
}

// Runs f and turns an OracleError into EDatabaseError with the same text; other exceptions pass
// through unchanged. The return type follows f, so it serves both the opener and the void
// transaction calls.
template <class F>
auto engine(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const oracle::OracleError& e) {
    throw EDatabaseError(e.what());
  }
}

}  // namespace

struct TDatabase::Impl {
  TStringList params;
  // Non-null exactly while connected, whichever way the session was obtained.
  oracle::Session* handle = nullptr;
  // Set only for a session opened here. A handle with no `own` is an adopted one, which must be
  // counted in handleOwners() and not freed.
  std::unique_ptr<oracle::Session> own;
  std::vector<TDBDataSet*> dataSets;
};

TDatabase::TDatabase() : d(std::make_unique<Impl>()) { registry().push_back(this); }

TDatabase::~TDatabase() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // A destructor must not throw, so a dataset that fails to close is dropped from the list below
  // instead.
  try {
    CloseDataSets();
  } catch (...) {
  }
  // Datasets still listed after a failure would otherwise keep a pointer to this freed database.
  for (TDBDataSet* ds : d->dataSets) ds->m_attached = nullptr;
  d->dataSets.clear();
  if (d->handle && !d->own) {
    auto& owners = handleOwners();
    auto it = owners.find(d->handle);
    if (it != owners.end() && --it->second.count <= 0) owners.erase(it);
  }
}

const TStringList& TDatabase::Params() const { return d->params; }

void TDatabase::SetParams(const TStringList& params) {
  if (Connected()) throw EDatabaseError("Cannot perform this operation on an open database");
  d->params = params;
}

bool TDatabase::Connected() const { return d->handle != nullptr; }

void TDatabase::SetConnected(bool on) { on ? Open() : Close(); }

void TDatabase::Open() {
  if (Connected()) return;
  if (BeforeConnect) BeforeConnect(*this);
  // Login values go into a copy: if OnLogin changes USER NAME from a to b, the opener gets b while
  // Params() still says a.
  TStringList params = d->params;
  if (LoginPrompt && OnLogin) {
    TStringList login;
    login.SetValues("USER NAME", params.Values("USER NAME"));
    OnLogin(*this, login);
    for (std::size_t i = 0; i < login.Count(); ++i)
      params.SetValues(login.Names(i), login.ValueFromIndex(i));
  }
  const TConnectionFactory& f = factory();
  d->own = engine([&] { return f ? f(params) : defaultOpen(params); });
  if (!d->own) throw EDatabaseError("Cannot connect to database '" + DatabaseName + "'");
  // Set before AfterConnect, so its handler already finds the database connected.
  d->handle = d->own.get();
  if (AfterConnect) AfterConnect(*this);
}

void TDatabase::Close() {
  if (!Connected()) return;
  // Datasets go first, while the session they use still exists.
  CloseDataSets();
  if (d->own) {
    if (BeforeDisconnect) BeforeDisconnect(*this);
    d->handle = nullptr;
    d->own.reset();
    if (AfterDisconnect) AfterDisconnect(*this);
    return;
  }
  auto& owners = handleOwners();
  auto it = owners.find(d->handle);
  // With two databases on one session the first to close lowers the count from 2 to 1 and the
  // entry stays; the second erases it.
  if (it != owners.end() && --it->second.count <= 0) owners.erase(it);
  d->handle = nullptr;
}

oracle::Session* TDatabase::Handle() const { return d->handle; }

void TDatabase::SetHandle(oracle::Session* session) {
  // Adopting the same handle again must not close the datasets or count it twice.
  if (session && session == d->handle && !d->own) return;
  if (session) {
    // Checked before Close(), so a refusal leaves the present connection as it was.
    auto& owners = handleOwners();
    auto it = owners.find(session);
    if (it != owners.end() && !SameText(it->second.sessionName, SessionName))
      throw EDatabaseError("Database handle owned by a different session");
  }
  Close();
  if (!session) return;
  // Looked up afresh because Close() may have erased an entry; a first adoption starts from count
  // 0.
  HandleOwner& o = handleOwners()[session];
  o.sessionName = SessionName;
  ++o.count;
  d->handle = session;
}

void TDatabase::StartTransaction() {
  if (!Connected()) throw EDatabaseError("Cannot perform this operation on a closed database");
  engine([&] { d->handle->StartTransaction(); });
}

void TDatabase::Commit() {
  if (!Connected()) throw EDatabaseError("Cannot perform this operation on a closed database");
  engine([&] { d->handle->Commit(); });
}

void TDatabase::Rollback() {
  if (!Connected()) throw EDatabaseError("Cannot perform this operation on a closed database");
  engine([&] { d->handle->Rollback(); });
}

// False on a closed database, where the other transaction calls throw.
bool TDatabase::InTransaction() const { return d->handle && d->handle->InTransaction(); }

int TDatabase::DataSetCount() const { return static_cast<int>(d->dataSets.size()); }

TDBDataSet* TDatabase::DataSets(int i) const {
  return i >= 0 && i < DataSetCount() ? d->dataSets[static_cast<std::size_t>(i)] : nullptr;
}

void TDatabase::CloseDataSets() {
  // Closing detaches each dataset from the list.
  while (!d->dataSets.empty()) {
    TDBDataSet* ds = d->dataSets.back();
    ds->Close();
    // Removes a dataset that is still last after closing, so the loop shrinks the list each time
    // and ends.
    if (!d->dataSets.empty() && d->dataSets.back() == ds) RemoveDataSet(ds);
  }
}

TDatabase* TDatabase::FindDatabase(std::string_view databaseName) {
  // In order of construction, so among databases with equal names the oldest live one wins.
  for (TDatabase* db : registry())
    if (SameText(db->DatabaseName, databaseName)) return db;
  return nullptr;
}

void TDatabase::SetConnectionFactory(TConnectionFactory f) { factory() = std::move(f); }

void FinalizaBanco() {
  ReleaseGlobal<std::vector<TDatabase*>>();
  ReleaseGlobal<HandleOwners>();
  ReleaseGlobal<TConnectionFactory>();
}

void TDatabase::AddDataSet(TDBDataSet* ds) {
  // Adding a dataset twice has no effect, which keeps DataSetCount() right.
  if (std::find(d->dataSets.begin(), d->dataSets.end(), ds) == d->dataSets.end())
    d->dataSets.push_back(ds);
}

void TDatabase::RemoveDataSet(TDBDataSet* ds) {
  auto& v = d->dataSets;
  v.erase(std::remove(v.begin(), v.end(), ds), v.end());
  // Cleared only if it points here, so a dataset attached to another database keeps that link.
  if (ds->m_attached == this) ds->m_attached = nullptr;
}

}  // namespace platform::db
