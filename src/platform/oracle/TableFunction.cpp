// TableFunction.cpp - TABLE(package.function(...)) as SQLite table-valued functions.
//
// Each routine with result columns gets an eponymous virtual table named
// ORA_TF_<n>; its hidden columns are the routine's arguments, which SQLite
// passes as equality constraints. The rows are computed once per scan.
#include "platform/oracle/Engine_p.h"

#include <sqlite3.h>

namespace platform::oracle {

namespace {

// Client data of one registered module. It keeps the routine's name rather than a pointer, so each
// callback that needs the routine looks it up again in the engine.
struct Module {
  Engine* engine;
  std::string routine;
};

// SQLite holds only a pointer to base and the callbacks cast it back, so base must stay the first
// member. columns is fixed at connect and is also the index of the first hidden argument column.
struct VTab {
  sqlite3_vtab base{};
  Module* module = nullptr;
  std::size_t columns = 0;
};

// One scan: the rows it computed and the position in them. base comes first for the same cast as
// in VTab.
struct VCursor {
  sqlite3_vtab_cursor base{};
  Rows rows;
  std::size_t at = 0;
};

const Routine* routineOf(VTab* t) { return t->module->engine->FindRoutine(t->module->routine); }

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  auto* m = static_cast<Module*>(aux);
  const Routine* r = m->engine->FindRoutine(m->routine);
  if (!r) return SQLITE_ERROR;
  // With result columns A and B and two arguments this declares x("A", "B", arg0 HIDDEN, arg1
  // HIDDEN).
  std::string ddl = "CREATE TABLE x(";
  for (std::size_t i = 0; i < r->columns.size(); ++i) ddl += (i ? ", \"" : "\"") + r->columns[i] + "\"";
  for (std::size_t i = 0; i < r->tableArgs; ++i) ddl += ", arg" + std::to_string(i) + " HIDDEN";
  ddl += ")";
  if (const int rc = sqlite3_declare_vtab(db, ddl.c_str()); rc != SQLITE_OK) return rc;
  auto* t = new VTab;
  t->module = m;
  t->columns = r->columns.size();
  *out = &t->base;
  return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* v) {
  delete reinterpret_cast<VTab*>(v);
  return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  auto* t = reinterpret_cast<VTab*>(v);
  const Routine* r = routineOf(t);
  if (!r) return SQLITE_ERROR;
  std::size_t bound = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn < static_cast<int>(t->columns) || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    // The argument's value is not available in this join order; refusing the plan makes SQLite try
    // another.
    if (!c.usable) return SQLITE_CONSTRAINT;
    const int arg = c.iColumn - static_cast<int>(t->columns);
    // argvIndex counts from 1. With two result columns, a constraint on column 3 is argument 1 and
    // reaches xFilter as argv[1].
    info->aConstraintUsage[i].argvIndex = arg + 1;
    // SQLite need not test the equality again, which matters because xColumn may give NULL for an
    // argument column.
    info->aConstraintUsage[i].omit = 1;
    ++bound;
  }
  if (bound < r->tableArgs) return SQLITE_CONSTRAINT;
  info->estimatedCost = 10;
  return SQLITE_OK;
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new VCursor)->base;
  return SQLITE_OK;
}
int xClose(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<VCursor*>(c);
  return SQLITE_OK;
}

// Runs the routine and restarts the cursor. SQLite may call it repeatedly on one cursor, as for
// the inner side of a join, so the rows are replaced each time.
int xFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  auto* t = reinterpret_cast<VTab*>(cur->pVtab);
  const Routine* r = routineOf(t);
  Args args;
  for (int i = 0; i < argc; ++i) args.push_back(ValueToVariant(argv[i]));
  // An exception must not unwind through SQLite's C frames, so it becomes an error code here.
  try {
    c->rows = r->rows(*t->module->engine->owner, args);
  } catch (const std::exception& e) {
    // SQLite frees zErrMsg itself, so the text must come from its allocator and any earlier
    // message is released first.
    sqlite3_free(t->base.zErrMsg);
    t->base.zErrMsg = sqlite3_mprintf("%s", e.what());
    t->module->engine->SetPendingError(e.what());
    return SQLITE_ERROR;
  }
  c->at = 0;
  return SQLITE_OK;
}
int xNext(sqlite3_vtab_cursor* cur) {
  ++reinterpret_cast<VCursor*>(cur)->at;
  return SQLITE_OK;
}
int xEof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  return c->at >= c->rows.size();
}
int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  const auto& row = c->rows[c->at];
  // A row shorter than the declared columns reads as NULL past its end.
  if (static_cast<std::size_t>(i) < row.size()) ResultVariant(ctx, row[static_cast<std::size_t>(i)]);
  else sqlite3_result_null(ctx);
  return SQLITE_OK;
}
int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
  *id = static_cast<sqlite3_int64>(reinterpret_cast<VCursor*>(cur)->at);
  return SQLITE_OK;
}

// With xCreate null the table is eponymous only: usable by its module name, without CREATE VIRTUAL
// TABLE. A null xUpdate makes it read-only.
const sqlite3_module kModule = {
    0,       nullptr, xConnect, xBestIndex, xDisconnect, nullptr, xOpen,   xClose,
    xFilter, xNext,   xEof,     xColumn,    xRowid,      nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,  nullptr,    nullptr,     nullptr, nullptr, nullptr};

}  // namespace

// Registers the module on first use and returns the cached name afterwards. The result is empty
// when the routine is unknown, has no result columns or has no row function.
std::string Engine::TableFunction(const std::string& name) {
  const std::string key = UpperCase(Trim(name));
  auto it = m_tableFunctions.find(key);
  if (it != m_tableFunctions.end()) return it->second;
  const Routine* r = FindRoutine(key);
  if (!r || r->columns.empty() || !r->rows) return {};
  const std::string module = "ORA_TF_" + std::to_string(m_tableFunctions.size());
  // SQLite owns this from the registration on and deletes it through the callback passed below.
  auto* m = new Module{this, key};
  sqlite3_create_module_v2(m_db, module.c_str(), &kModule, m,
                           [](void* p) { delete static_cast<Module*>(p); });
  m_tableFunctions.emplace(key, module);
  return module;
}

}  // namespace platform::oracle
