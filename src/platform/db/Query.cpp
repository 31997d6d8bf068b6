// Query.cpp - SQL datasets over the suite database session.
//
// Parses `:NAME` parameters from the SQL (quotes skipped, `::` sent as `:`),
// binds every value, fetches rows from the session's cursor into the
// dataset's store as the dataset asks for them (and all that are left when
// the session settles the cursor), and
// writes cached changes through the update object: all changes of one
// ApplyUpdates run under one TransactionGuard (a savepoint of the open
// transaction, or a transaction of its own), so a failure undoes them all.
// Also TDBDataSet (the database lookup) and TStoredProc.
#include "platform/db/Query.h"

#include "platform/db/DataSet_p.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/db/Write_p.h"
#include "platform/ThreadCache.h"
#include "platform/oracle/Lexer.h"
#include "platform/oracle/Session.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

namespace platform::db {

namespace {

bool isNameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

struct ParsedSql {
  std::string text;                ///< as sent to the engine
  std::vector<std::string> names;  ///< one per distinct name, in order of first use
};

/// What f gives for a statement's text, kept per thread for the texts seen
/// last: screens build the same queries again and again. f depends on the text alone.
/// Once the thread's cache is gone (at exit) each text is worked out anew.
template <class T, T (*f)(std::string_view)>
const T& remembered(const std::string& text) {
  struct Seen {
    std::unordered_map<std::string, T> map;
  };
  Seen* cache = platform::ThreadCache<Seen>::Get();
  if (!cache) {
    static T* const late = new T;  // never freed: still reachable at exit
    *late = f(text);
    return *late;
  }
  auto& seen = cache->map;
  auto it = seen.find(text);
  if (it != seen.end()) return it->second;
  if (seen.size() >= 2048) seen.clear();
  return seen.emplace(text, f(text)).first->second;
}

/// Finds the parameters of a statement; quoted text and names are left alone.
ParsedSql parseSql(std::string_view sql) {
  ParsedSql out;
  out.text.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = sql.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      out.text.append(sql.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (c != ':') {
      out.text += c;
      ++i;
      continue;
    }
    if (i + 1 < sql.size() && sql[i + 1] == ':') {
      out.text += ':';
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < sql.size() && isNameChar(static_cast<unsigned char>(sql[j]))) ++j;
    if (j == i + 1) {
      out.text += ':';
      ++i;
      continue;
    }
    const std::string name(sql.substr(i + 1, j - i - 1));
    bool seen = false;
    for (const std::string& n : out.names)
      if (SameText(n, name)) seen = true;
    if (!seen) out.names.push_back(name);
    out.text += ':';
    out.text += name;
    i = j;
  }
  return out;
}

/// Skips blanks and comments; returns the index of the first code character.
std::size_t skipNoise(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (s.compare(i, 2, "--") == 0) {
      const auto end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else {
      break;
    }
  }
  return i;
}

bool onlyNoise(std::string_view s) { return skipNoise(s, 0) >= s.size(); }

bool isDml(std::string_view s) {
  const std::size_t i = skipNoise(s, 0);
  std::size_t j = i;
  while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
  const std::string word = UpperCase(s.substr(i, j - i));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE";
}

oracle::BindDirection direction(TParamType t) {
  switch (t) {
    case TParamType::ptOutput:
    case TParamType::ptResult: return oracle::BindDirection::Out;
    case TParamType::ptInputOutput: return oracle::BindDirection::InOut;
    case TParamType::ptUnknown:
    case TParamType::ptInput: return oracle::BindDirection::In;
  }
  return oracle::BindDirection::In;
}

TFieldType fieldType(oracle::ColumnType t) {
  switch (t) {
    case oracle::ColumnType::Unknown: return TFieldType::ftUnknown;
    case oracle::ColumnType::Integer:
    case oracle::ColumnType::Float: return TFieldType::ftFloat;
    case oracle::ColumnType::Text: return TFieldType::ftString;
    case oracle::ColumnType::Blob: return TFieldType::ftBlob;
    case oracle::ColumnType::Date: return TFieldType::ftDateTime;
  }
  return TFieldType::ftUnknown;
}

/// Sizes of the string literals standing alone (optionally aliased) as items
/// of the outermost select list, by position; 0 for any other item. Oracle
/// describes such an item as a CHAR of the literal's length, rows or none:
/// "SELECT '  ' CONECTOR FROM DUAL WHERE 1 = 0" has a string field of size 2.
std::vector<int> literalSizes(std::string_view sql) {
  const std::vector<oracle::Token> toks = oracle::Tokenize(sql);
  std::vector<const oracle::Token*> sig;
  for (const oracle::Token& t : toks)
    if (!t.Trivia()) sig.push_back(&t);
  std::size_t i = 0;
  if (sig.empty() || !sig[0]->Is("SELECT")) return {};
  ++i;
  if (i < sig.size() && (sig[i]->Is("DISTINCT") || sig[i]->Is("ALL"))) ++i;
  std::vector<int> sizes;
  std::vector<const oracle::Token*> item;
  int depth = 0;
  const auto close = [&] {
    int size = 0;
    const bool aliased = item.size() == 2 || (item.size() == 3 && item[1]->Is("AS"));
    if (!item.empty() && item[0]->kind == oracle::TokenKind::String &&
        (item.size() == 1 || aliased)) {
      const std::string& lit = item[0]->text;  // 'text', '' for a quote
      for (std::size_t k = 1; k + 1 < lit.size(); ++k) {
        if (lit[k] == '\'' && lit[k + 1] == '\'') ++k;
        if ((static_cast<unsigned char>(lit[k]) & 0xC0) != 0x80) ++size;
      }
    }
    sizes.push_back(size);
    item.clear();
  };
  for (; i < sig.size(); ++i) {
    const oracle::Token& t = *sig[i];
    if (t.IsOp("(")) ++depth;
    if (t.IsOp(")")) --depth;
    if (depth == 0 && t.Is("FROM")) break;
    if (depth == 0 && t.IsOp(",")) {
      close();
      continue;
    }
    item.push_back(&t);
  }
  close();
  return sizes;
}

/// text is the lines as TStringList::Text joins them (each ended by CR LF).
bool sameLines(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& l : lines) {
    if (text.size() - at < l.size() + 2 || text.compare(at, l.size(), l) != 0 || text[at + l.size()] != '\r' ||
        text[at + l.size() + 1] != '\n')
      return false;
    at += l.size() + 2;
  }
  return at == text.size();
}

void copyOut(TParams& params, const oracle::Binds& binds) {
  for (const oracle::Bind& b : binds) {
    if (b.direction == oracle::BindDirection::In) continue;
    if (TParam* p = params.FindParam(b.name)) {
      const TFieldType keep = p->DataType;
      p->SetValue(b.Value());
      p->DataType = keep == TFieldType::ftUnknown ? p->DataType : keep;
    }
  }
}

}  // namespace

// ---- TDBDataSet ---------------------------------------------------------------

TDBDataSet::TDBDataSet() = default;

TDBDataSet::~TDBDataSet() { Detach(); }

TDatabase* TDBDataSet::Database() const { return TDatabase::FindDatabase(DatabaseName); }

oracle::Session& TDBDataSet::OpenSession() {
  if (Trim(DatabaseName).empty()) throw EDatabaseError(Qualify("Database name missing"));
  TDatabase* db = Database();
  if (!db) throw EDatabaseError(Qualify("Unknown database '" + DatabaseName + "'"));
  if (!db->Connected()) db->Open();
  m_opened = db;
  return *db->Handle();
}

void TDBDataSet::Attach() {
  TDatabase* db = m_opened ? m_opened : Database();
  m_opened = nullptr;
  if (!db || db == m_attached) return;
  Detach();
  db->AddDataSet(this);
  m_attached = db;
}

void TDBDataSet::Detach() {
  if (m_attached) m_attached->RemoveDataSet(this);
  m_attached = nullptr;
}

// ---- TUpdateSQL ---------------------------------------------------------------

TStringList& TUpdateSQL::SQL(TUpdateKind kind) {
  switch (kind) {
    case TUpdateKind::ukModify: return ModifySQL;
    case TUpdateKind::ukInsert: return InsertSQL;
    case TUpdateKind::ukDelete: return DeleteSQL;
  }
  return ModifySQL;
}

const TStringList& TUpdateSQL::SQL(TUpdateKind kind) const {
  return const_cast<TUpdateSQL*>(this)->SQL(kind);
}

// ---- TQuery -------------------------------------------------------------------

struct TQuery::Impl {
  // the open result
  std::unique_ptr<oracle::Cursor> cursor;
  std::vector<oracle::ColumnType> types;  ///< of the cursor's columns
  std::vector<TColumnDef> columns;        ///< the result's, as BeginResult takes them
  std::vector<oracle::RawValue> raw;      ///< the row being fetched
  std::vector<RowStore::Plan> plans;      ///< how each column's values reach the store
  bool done = true;    ///< the cursor has no rows left
  bool ready = false;  ///< the store takes rows (EndResult ran)
  std::string fetchError;  ///< an error while the session settled the cursor

  TParams params;
  /// The SQL parsed last and of the open (or last opened) result, as TStringList::Text
  /// gives it: one text each rather than a copy of every line (sameLines).
  std::string parsedText;
  std::string openedText;
  bool parsedOnce = false;
  std::string text;
  /// literalSizes of text, read at the first open with an untyped column.
  std::vector<int> sizes;
  bool sizesRead = false;
  bool prepared = false;
  std::int64_t rowsAffected = -1;
  /// The update object's statement of each kind as last written: its text,
  /// parsed, and the binds of its last run (names and room reused).
  struct Write {
    std::string text;  ///< as TStringList::Text gives it (sameLines)
    bool read = false;
    bool noise = false;  ///< comments only: nothing runs
    std::shared_ptr<const ParsedSql> parsed;
    oracle::Binds binds;
  };
  Write writes[3];
  oracle::Binds openBinds;  ///< of the last open, kept for the next

  /// Re-parses when the SQL changed, keeping the values of names that remain.
  void Sync(const TStringList& sql) {
    if (parsedOnce && sameLines(parsedText, sql.Lines())) return;
    std::string joined = sql.Text();
    const ParsedSql& p = remembered<ParsedSql, parseSql>(joined);
    TParams next;
    for (const std::string& n : p.names) {
      if (const TParam* old = params.FindParam(n)) {
        TParam& np = next.CreateParam(old->DataType, n, old->ParamType);
        np.Assign(*old);
        np.Name = n;
      } else {
        next.CreateParam(TFieldType::ftUnknown, n, TParamType::ptInput);
      }
    }
    params = std::move(next);
    text = p.text;
    sizes.clear();
    sizesRead = false;
    parsedText = std::move(joined);
    parsedOnce = true;
  }

  /// Puts up to n rows of the cursor into store; false once it has none left.
  bool Fetch(RowStore& store, std::size_t n);
  /// The cursor's next row into raw; false at its end.
  bool Step();
  /// The row in raw into store through a RowWriter (AppendRaw did not take it).
  void Put(RowStore& store);
  /// The plans of the store's slots, once its types are set.
  void PlanSlots(RowStore& store);
  std::vector<std::uint8_t> whole;  ///< BindResult's, by the first row
};

namespace {

/// Puts a cursor's value as the session's Value would give it, without a
/// variant where none is needed; scratch holds one when one is.
void putCell(RowStore::RowWriter& w, const oracle::RawValue& r, const oracle::Cursor& c, std::size_t i,
             oracle::ColumnType type, Variant& scratch) {
  switch (r.kind) {
    case oracle::RawValue::Kind::Null: return w.Null();
    case oracle::RawValue::Kind::Integer:
      if (type == oracle::ColumnType::Date) return w.Real(VarType::Date, static_cast<double>(r.integer));
      if (type == oracle::ColumnType::Float) return w.Real(VarType::Double, static_cast<double>(r.integer));
      if (r.integer >= INT32_MIN && r.integer <= INT32_MAX) return w.Whole(VarType::Integer, r.integer);
      return w.Whole(VarType::Int64, r.integer);
    case oracle::RawValue::Kind::Float:
      return w.Real(type == oracle::ColumnType::Date ? VarType::Date : VarType::Double, r.real);
    case oracle::RawValue::Kind::Blob: return w.Text(r.bytes);
    case oracle::RawValue::Kind::Text:
      if (type != oracle::ColumnType::Date) return w.Text(r.bytes);
      scratch = c.Value(i);  // a date written as text: the session reads it
      return w.Put(scratch);
  }
}

}  // namespace

bool TQuery::Impl::Step() {
  if (done) return false;
  try {
    if (!cursor->Next()) {
      done = true;
      return false;
    }
    raw.resize(types.size());
    cursor->RawRow(raw.data());
  } catch (const oracle::OracleError& e) {
    done = true;
    throw EDatabaseError(e.what());
  }
  return true;
}

void TQuery::Impl::Put(RowStore& store) {
  Variant scratch;
  RowStore::RowWriter w = store.BeginRow();
  for (std::size_t i = 0; i < types.size(); ++i) putCell(w, raw[i], *cursor, i, types[i], scratch);
  w.Append();
}

bool TQuery::Impl::Fetch(RowStore& store, std::size_t n) {
  if (done) return false;
  oracle::Cursor& c = *cursor;
  raw.resize(types.size());
  oracle::RawValue* row = raw.data();
  try {
    for (std::size_t k = 0; k < n; ++k) {
      if (!c.Next()) {
        done = true;
        return false;
      }
      c.RawRow(row);
      if (!store.AppendRaw(row)) Put(store);
    }
  } catch (const oracle::OracleError& e) {
    done = true;
    throw EDatabaseError(e.what());
  }
  return true;
}

void TQuery::Impl::PlanSlots(RowStore& store) {
  // A number into a Double or Date slot, a text (not of a date column) into a
  // String slot: stored as they come (ReadValue, then CoerceToField, change nothing).
  plans.assign(types.size(), RowStore::Plan::Other);
  for (std::size_t i = 0; i < types.size(); ++i) {
    const VarType t = store.SlotType(static_cast<int>(i));
    if (t == VarType::Double || t == VarType::Date)
      plans[i] = RowStore::Plan::Number;
    else if (t == VarType::String && types[i] != oracle::ColumnType::Date)
      plans[i] = RowStore::Plan::Text;
  }
  store.SetPlans(plans.data());
}

namespace {

/// Whether a number column's values are taken for whole numbers, from its
/// declared type and its first row's value: a whole-number column's unless
/// that value is not one; a date column's when its first date has no time.
std::uint8_t wholeByFirst(oracle::ColumnType type, const oracle::RawValue& r) {
  using Kind = oracle::RawValue::Kind;
  const bool fits = (r.kind == Kind::Integer && r.integer >= INT32_MIN && r.integer <= INT32_MAX) ||
                    (r.kind == Kind::Float && r.real > -2147483648.0 && r.real < 2147483648.0 &&
                     r.real == static_cast<double>(static_cast<std::int32_t>(r.real)) &&
                     !(r.real == 0 && std::signbit(r.real)));
  if (type == oracle::ColumnType::Integer) return r.kind == Kind::Null || fits;
  if (type == oracle::ColumnType::Date) return fits;
  return 0;
}

}  // namespace

TQuery::TQuery() : q(std::make_unique<Impl>()) {}

TQuery::~TQuery() = default;

TParams& TQuery::Params() {
  q->Sync(SQL);
  return q->params;
}

std::string TQuery::Text() {
  q->Sync(SQL);
  return q->text;
}

void TQuery::Prepare() {
  q->Sync(SQL);
  q->prepared = true;
}

void TQuery::UnPrepare() { q->prepared = false; }
bool TQuery::Prepared() const { return q->prepared; }
std::int64_t TQuery::RowsAffected() const { return q->rowsAffected; }

bool TQuery::CanModify() const { return CachedUpdates() || UpdateObject != nullptr; }

namespace {

/// The binds of params into binds, whose names (and room) are kept from a run before.
void fillBinds(oracle::Binds& binds, const TParams& params, const TDataSource* master) {
  const auto n = static_cast<std::size_t>(params.Count());
  binds.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TParam& p = params[static_cast<int>(i)];
    oracle::Bind& b = binds[i];
    if (b.name != p.Name) b.name = p.Name;
    b.direction = direction(p.ParamType);
    // A text or blob goes as it is held: read where it is for the run (the params outlive it).
    if (b.direction == oracle::BindDirection::In && p.BindsAsHeld()) {
      b.value = Variant::Null();
      b.borrowed = &p.Value();
      continue;
    }
    Variant v = p.BindValue();
    if (!p.Bound() && master && master->DataSet())
      if (const TField* f = master->DataSet()->FindField(p.Name)) v = f->Value();
    b.value = std::move(v);
    b.borrowed = nullptr;
  }
}

oracle::Binds bindsOf(const TParams& params, const TDataSource* master) {
  oracle::Binds binds;
  fillBinds(binds, params, master);
  return binds;
}

}  // namespace

void TQuery::OpenCursor() {
  oracle::Session& s = OpenSession();
  CountQuery();
  q->Sync(SQL);
  // The binds of the last open, names and room reused (taken: an open inside this one starts anew).
  oracle::Binds binds = std::move(q->openBinds);
  fillBinds(binds, q->params, DataSource);
  struct KeepBinds {
    oracle::Binds& from;
    oracle::Binds& to;
    ~KeepBinds() { to = std::move(from); }
  } keep{binds, q->openBinds};
  q->done = false;
  q->ready = false;
  q->fetchError.clear();
  bool more = false;
  bool untyped = false;
  try {
    // The session settles a cursor with rows left before it writes: they come here.
    q->cursor = s.Query(q->text, binds, [this] { ReadRest(); });
    const std::vector<oracle::Column>& cols = q->cursor->Columns();
    // Into the room of the last open's: a query mostly opens again with the same columns.
    std::vector<TColumnDef>& columns = q->columns;
    columns.resize(cols.size());
    q->types.resize(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const oracle::Column& c = cols[i];
      if (columns[i].name != c.name) columns[i].name = c.name;
      columns[i].type = fieldType(c.type);
      columns[i].size = 0;
      q->types[i] = c.type;
      untyped = untyped || c.type == oracle::ColumnType::Unknown;
    }
    if (untyped) {
      if (!q->sizesRead) {
        q->sizes = remembered<std::vector<int>, literalSizes>(q->text);
        q->sizesRead = true;
      }
      const std::vector<int>& sizes = q->sizes;
      for (std::size_t i = 0; i < columns.size() && i < sizes.size(); ++i)
        if (sizes[i] > 0 && columns[i].type == TFieldType::ftUnknown) {
          columns[i].type = TFieldType::ftString;
          columns[i].size = sizes[i];
        }
    }
    BeginResult(columns);
    RowStore& store = ResultRows();
    if (untyped) {
      // The first rows show the untyped columns' types: they bind after them.
      more = q->Fetch(store, static_cast<std::size_t>(kFetchRows));
    } else {
      // Every column typed: the fields bind before the rows, which go straight into their slots.
      const bool first = q->Step();
      q->whole.resize(q->types.size());
      for (std::size_t i = 0; i < q->types.size(); ++i)
        q->whole[i] = first ? wholeByFirst(q->types[i], q->raw[i]) : q->types[i] == oracle::ColumnType::Integer;
      BindResult(q->whole.data());
      q->PlanSlots(store);
      if (first) {
        try {
          if (!store.AppendRaw(q->raw.data())) q->Put(store);
        } catch (const oracle::OracleError&) {
          q->done = true;
          throw;
        }
        more = q->Fetch(store, static_cast<std::size_t>(kFetchRows) - 1);
      }
    }
  } catch (const oracle::OracleError& e) {
    throw EDatabaseError(e.what());
  }
  EndResult(more);
  if (untyped) q->PlanSlots(ResultRows());
  q->ready = true;
  if (q->openedText != q->parsedText) q->openedText = q->parsedText;
  Attach();
}

bool TQuery::FetchRows(std::size_t n) {
  if (!q->fetchError.empty()) throw EDatabaseError(std::exchange(q->fetchError, {}));
  return q->ready && q->Fetch(ResultRows(), n);
}

void TQuery::ReadRest() {
  // Before EndResult the cursor keeps the rows itself; FetchRows reads them later.
  if (!q->ready) return;
  try {
    while (q->Fetch(ResultRows(), static_cast<std::size_t>(kFetchRows))) {
    }
  } catch (const std::exception& e) {
    q->fetchError = e.what();
  }
}

void TQuery::CloseCursor() {
  q->cursor.reset();
  q->done = true;
  q->ready = false;
  q->fetchError.clear();
  Detach();
}

bool TQuery::Stale() const { return !sameLines(q->openedText, SQL.Lines()); }

void TQuery::ExecSQL() {
  oracle::Session& s = OpenSession();
  q->Sync(SQL);
  if (onlyNoise(q->text)) throw EDatabaseError(Qualify("No SQL statement available"));
  oracle::Binds binds = bindsOf(q->params, DataSource);
  q->rowsAffected = ExecuteWrite(s, q->text, binds);
  copyOut(q->params, binds);
}

void TQuery::ApplyChanges(const std::vector<TRowChange>& changes) {
  if (!UpdateObject) throw EDatabaseError(Qualify("Cannot modify a read-only dataset"));
  oracle::Session& s = OpenSession();
  TransactionGuard tx(s);
  std::int64_t total = 0;
  for (const TRowChange& c : changes) {
    const TStringList& lines = UpdateObject->SQL(c.kind);
    Impl::Write& w = q->writes[static_cast<std::size_t>(c.kind) % std::size(q->writes)];
    if (!w.read || !sameLines(w.text, lines.Lines())) {
      w.text = lines.Text();
      w.noise = onlyNoise(w.text);
      w.parsed = w.noise ? nullptr : std::make_shared<const ParsedSql>(parseSql(w.text));
      w.read = true;
    }
    if (w.noise) continue;
    const std::shared_ptr<const ParsedSql> parsed = w.parsed;  // a write run inside this one may parse anew
    const ParsedSql& p = *parsed;
    // The values are read where the change holds them: it outlives the run.
    oracle::Binds binds = std::move(w.binds);
    binds.resize(p.names.size());
    for (std::size_t i = 0; i < p.names.size(); ++i) {
      const std::string& name = p.names[i];
      const TField* f = nullptr;
      bool old = false;
      if (name.size() > 4 && SameText(std::string_view(name).substr(0, 4), "OLD_")) {
        f = FindField(std::string_view(name).substr(4));
        old = true;
      } else {
        f = FindField(name);
        if (!f && name.size() > 4 && SameText(std::string_view(name).substr(0, 4), "NEW_"))
          f = FindField(std::string_view(name).substr(4));
        old = c.newValues == nullptr;
      }
      oracle::Bind& b = binds[i];
      if (b.name != name) b.name = name;
      b.direction = oracle::BindDirection::In;
      b.value = Variant::Null();
      b.borrowed = f ? ChangeValueAt(c, *f, old) : nullptr;
    }
    const std::int64_t n = ExecuteWrite(s, p.text, binds);
    w.binds = std::move(binds);
    if (n == 0 && isDml(p.text)) throw EDatabaseError(Qualify("Update failed"));
    total += n;
  }
  tx.Commit();
  q->rowsAffected = total;
}

// ---- TStoredProc ----------------------------------------------------------------

TStoredProc::TStoredProc() = default;
TStoredProc::~TStoredProc() = default;

void TStoredProc::OpenCursor() {
  throw EDatabaseError(Qualify("Stored procedure returns no result set"));
}

void TStoredProc::ExecProc() {
  const auto identifier = [](std::string_view s, bool dots) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
            (dots && c == '.')))
        return false;
    return s.front() != '.' && s.back() != '.' && s.find("..") == std::string_view::npos;
  };
  const std::string name = Trim(StoredProcName);
  if (!identifier(name, true))
    throw EDatabaseError(Qualify("Invalid stored procedure name '" + StoredProcName + "'"));
  std::string call;
  std::string args;
  for (int i = 0; i < Params.Count(); ++i) {
    const TParam& p = Params[i];
    if (!identifier(p.Name, false))
      throw EDatabaseError(Qualify("Invalid parameter name '" + p.Name + "'"));
    if (p.ParamType == TParamType::ptResult) {
      call = ":" + p.Name + " := ";
      continue;
    }
    if (!args.empty()) args += ", ";
    args += ":" + p.Name;
  }
  const std::string sql =
      "BEGIN " + call + name + (args.empty() ? std::string() : "(" + args + ")") + "; END;";
  oracle::Session& s = OpenSession();
  oracle::Binds binds = bindsOf(Params, nullptr);
  ExecuteWrite(s, sql, binds);
  copyOut(Params, binds);
}

}  // namespace platform::db
