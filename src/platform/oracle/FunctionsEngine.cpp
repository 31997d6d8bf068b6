// FunctionsEngine.cpp - the engine's own SQL functions, called by the text
// the rewriter makes, and the values passed to package routines.
//
// ORA_CALL (package routines), ORA_NEXTVAL/ORA_CURRVAL (sequences),
// ORA_ROWNUM_* (ROWNUM counters per query block), ORA_SYSDATE, ORA_USER,
// ORA_UID, ORA_UM (the one row of a scalar subquery, ORA-01427 on a second),
// ORA_LISTAGG (LISTAGG's values joined in the order of its keys),
// and ORA_TONUM/ORA_TODATE (text bound into number and date
// columns, read in the session's settings, run by the conversion triggers).
// A call in named notation reaches ORA_CALL as 'NAME|A|B' for its arguments'
// names in order ("" for a positional one), placed by ArgumentPositions.
#include "platform/oracle/Functions_p.h"
#include "platform/oracle/Routine.h"
#include "platform/os/Settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace platform::oracle {

std::vector<std::size_t> ArgumentPositions(const Routine& routine,
                                           const std::vector<std::string>& names) {
  std::vector<std::size_t> at;
  std::vector<bool> filled;
  bool named = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t k = i;
    if (names[i].empty()) {
      if (named)
        throw OracleError("PLS-00312: a positional parameter association may not follow a named "
                          "association: " + routine.name);
    } else {
      named = true;
      const std::string n = UpperCase(names[i]);
      k = 0;
      while (k < routine.params.size() && UpperCase(routine.params[k]) != n) ++k;
      if (k == routine.params.size() || (k < filled.size() && filled[k]))
        throw OracleError("PLS-00306: wrong number or types of arguments in call to '" +
                          routine.name + "': " + n);
    }
    if (filled.size() <= k) filled.resize(k + 1, false);
    filled[k] = true;
    at.push_back(k);
  }
  return at;
}

Variant ValueToVariant(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_INTEGER: {
      const std::int64_t x = sqlite3_value_int64(v);
      if (x >= INT32_MIN && x <= INT32_MAX) return Variant(static_cast<int>(x));
      return Variant(x);
    }
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    default: return Variant(text(v));
  }
}

void ResultVariant(sqlite3_context* c, const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_result_null(c); return;
    case VarType::Integer:
    case VarType::Int64: sqlite3_result_int64(c, v.AsInt64()); return;
    case VarType::Boolean: sqlite3_result_int64(c, v.AsBoolean() ? 1 : 0); return;
    case VarType::Double:
    case VarType::Currency: sqlite3_result_double(c, v.AsFloat()); return;
    case VarType::Date: sqlite3_result_double(c, v.AsDateTime()); return;
    case VarType::String: resultText(c, v.AsString()); return;
  }
}

namespace {

void fnSysdate(sqlite3_context* c, int, sqlite3_value**) {
  // Oracle DATE holds whole seconds.
  const TDateTime now = Now();
  sqlite3_result_double(c, std::floor(now) + std::round((now - std::floor(now)) * 86400.0) / 86400.0);
}
void fnUser(sqlite3_context* c, int, sqlite3_value**) {
  resultText(c, engineOf(c).user);
}
// The session's time zone as Oracle gives it ("-03:00"), from the setting FusoHorarioSessao.
void fnSessionTz(sqlite3_context* c, int, sqlite3_value**) {
  try {
    resultText(c, platform::os::Setting("FusoHorarioSessao", "-03:00"));
  } catch (const std::exception& e) {
    resultError(c, e.what());
  }
}
void fnUid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int64(c, engineOf(c).uid); }

void fnNextval(sqlite3_context* c, int, sqlite3_value** v) {
  try {
    sqlite3_result_int64(c, engineOf(c).NextVal(text(v[0])));
  } catch (const std::exception& e) {
    resultError(c, e.what());
  }
}
void fnCurrval(sqlite3_context* c, int, sqlite3_value** v) {
  try {
    sqlite3_result_int64(c, engineOf(c).CurrVal(text(v[0])));
  } catch (const std::exception& e) {
    resultError(c, e.what());
  }
}

/// The ROWNUM counter of the query block the rewriter numbered slot.
std::int64_t& rownum(sqlite3_context* c, sqlite3_value* slot) {
  const std::int64_t k = sqlite3_value_int64(slot);
  if (k < 0 || k > 4096) throw OracleError("ORA-00904: invalid identifier: ROWNUM");
  return engineOf(c).Rownum(static_cast<std::size_t>(k));
}

void fnRownumPeek(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_int64(c, rownum(c, v[0]) + 1); }
void fnRownumTake(sqlite3_context* c, int, sqlite3_value** v) {
  ++rownum(c, v[0]);
  sqlite3_result_int64(c, 1);
}
void fnRownumSel(sqlite3_context* c, int, sqlite3_value** v) {
  auto& r = rownum(c, v[0]);
  if (sqlite3_value_int64(v[1]) == 0) ++r;
  sqlite3_result_int64(c, r);
}

void fnToNum(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  double x = 0;
  if (!number(v[0], x)) {
    resultError(c, "ORA-01722: invalid number: " + text(v[0]));
    return;
  }
  resultNumber(c, x);
}
void fnToDateCol(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
    sqlite3_result_value(c, v[0]);
    return;
  }
  TDateTime dt = 0;
  if (!TryStrToDateTime(Trim(text(v[0])), dt)) {
    resultError(c, "ORA-01858: a non-numeric character was found where a numeric was expected: " +
                       text(v[0]));
    return;
  }
  sqlite3_result_double(c, dt);
}

void fnCall(sqlite3_context* c, int n, sqlite3_value** v) {
  Engine& e = engineOf(c);
  const std::string call = text(v[0]);
  const std::size_t bar = call.find('|');
  const std::string name = call.substr(0, bar);
  const Routine* r = e.FindRoutine(name);
  if (!r || !r->body) {
    resultError(c, "PLS-00201: identifier '" + name + "' must be declared");
    return;
  }
  Args args;
  try {
    if (bar == std::string::npos) {
      for (int i = 1; i < n; ++i) args.push_back(ValueToVariant(v[i]));
    } else {
      std::vector<std::string> names;
      for (std::size_t from = bar + 1;; ) {
        const std::size_t to = call.find('|', from);
        names.push_back(call.substr(from, to == std::string::npos ? to : to - from));
        if (to == std::string::npos) break;
        from = to + 1;
      }
      names.resize(static_cast<std::size_t>(n - 1));
      const std::vector<std::size_t> at = ArgumentPositions(*r, names);
      args.assign(std::max(r->params.size(), names.size()), Variant::Null());
      for (std::size_t i = 0; i < at.size(); ++i) {
        if (args.size() <= at[i]) args.resize(at[i] + 1, Variant::Null());
        args[at[i]] = ValueToVariant(v[i + 1]);
      }
    }
    ResultVariant(c, r->body(*e.owner, args));
  } catch (const std::exception& ex) {
    resultError(c, ex.what());
  }
}

const FunctionDef kFunctions[] = {
    {"ORA_SYSDATE", 0, fnSysdate, false},         {"ORA_USER", 0, fnUser, false},
    {"ORA_UID", 0, fnUid, false},                 {"ORA_NEXTVAL", 1, fnNextval, false},
    {"ORA_SESSIONTZ", 0, fnSessionTz, false},
    {"ORA_CURRVAL", 1, fnCurrval, false},         {"ORA_ROWNUM_PEEK", 1, fnRownumPeek, false},
    {"ORA_ROWNUM_TAKE", 1, fnRownumTake, false},  {"ORA_ROWNUM_SEL", 2, fnRownumSel, false},
    {"ORA_CALL", -1, fnCall, false},              {"ORA_TONUM", 1, fnToNum, true},
    {"ORA_TODATE", 1, fnToDateCol, true},
};

/// ORA_UM(x): the value of a scalar subquery's one row; a second row fails as in Oracle.
struct UmaLinha {
  sqlite3_value* valor;
  bool mais;
};
void umaLinhaStep(sqlite3_context* c, int, sqlite3_value** v) {
  auto* s = static_cast<UmaLinha*>(sqlite3_aggregate_context(c, sizeof(UmaLinha)));
  if (!s) return sqlite3_result_error_nomem(c);
  if (s->mais || s->valor) {
    s->mais = true;
    return resultError(c, "ORA-01427: single-row subquery returns more than one row");
  }
  s->valor = sqlite3_value_dup(v[0]);
  if (!s->valor) sqlite3_result_error_nomem(c);
}
void umaLinhaFinal(sqlite3_context* c) {
  auto* s = static_cast<UmaLinha*>(sqlite3_aggregate_context(c, 0));
  if (!s || !s->valor) return sqlite3_result_null(c);
  if (!s->mais) sqlite3_result_value(c, s->valor);
  sqlite3_value_free(s->valor);
}

/// ORA_LISTAGG(x, delimiter, key1, 'A' | 'D', ...): LISTAGG ... WITHIN GROUP
/// (ORDER BY key1 ...). The values not null, as text, joined by the first
/// row's delimiter in the keys' order (numbers before texts, texts by their
/// bytes; nulls last ascending and first descending, as Oracle sorts); rows
/// of equal keys keep their arrival order. Null when no value is.
struct ChaveListagg {
  int tipo;  ///< SQLITE_NULL, SQLITE_FLOAT (any number) or SQLITE_TEXT
  double numero;
  std::string texto;
};
struct LinhaListagg {
  std::string valor;
  std::vector<ChaveListagg> chaves;
};
struct Listagg {
  std::string delimitador;
  std::vector<bool> descendente;
  std::vector<LinhaListagg> linhas;
};
int comparaChave(const ChaveListagg& a, const ChaveListagg& b) {
  if (a.tipo != b.tipo) {
    if (a.tipo == SQLITE_NULL) return 1;
    if (b.tipo == SQLITE_NULL) return -1;
    return a.tipo == SQLITE_FLOAT ? -1 : 1;
  }
  if (a.tipo == SQLITE_FLOAT) return a.numero < b.numero ? -1 : (b.numero < a.numero ? 1 : 0);
  return a.texto.compare(b.texto) < 0 ? -1 : (b.texto.compare(a.texto) < 0 ? 1 : 0);
}
void listaggStep(sqlite3_context* c, int n, sqlite3_value** v) {
  auto** slot = static_cast<Listagg**>(sqlite3_aggregate_context(c, sizeof(Listagg*)));
  if (!slot) return sqlite3_result_error_nomem(c);
  if (n < 2 || n % 2) return resultError(c, "ORA-00909: invalid number of arguments");
  if (!*slot) {
    *slot = new Listagg;
    (*slot)->delimitador = valueText(v[1]);
    for (int k = 3; k < n; k += 2) (*slot)->descendente.push_back(valueText(v[k]) == "D");
  }
  if (isNull(v[0])) return;
  LinhaListagg linha{valueText(v[0]), {}};
  for (int k = 2; k < n; k += 2) {
    const int tipo = sqlite3_value_type(v[k]);
    if (tipo == SQLITE_NULL) linha.chaves.push_back({SQLITE_NULL, 0, {}});
    else if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) linha.chaves.push_back({SQLITE_FLOAT, sqlite3_value_double(v[k]), {}});
    else linha.chaves.push_back({SQLITE_TEXT, 0, text(v[k])});
  }
  (*slot)->linhas.push_back(std::move(linha));
}
void listaggFinal(sqlite3_context* c) {
  auto** slot = static_cast<Listagg**>(sqlite3_aggregate_context(c, 0));
  if (!slot || !*slot) return sqlite3_result_null(c);
  std::unique_ptr<Listagg> a(*slot);
  *slot = nullptr;
  std::stable_sort(a->linhas.begin(), a->linhas.end(), [&](const LinhaListagg& x, const LinhaListagg& y) {
    for (std::size_t k = 0; k < x.chaves.size(); ++k) {
      // Descending reverses the order whole: the nulls come first.
      const int r = a->descendente[k] ? -comparaChave(x.chaves[k], y.chaves[k]) : comparaChave(x.chaves[k], y.chaves[k]);
      if (r) return r < 0;
    }
    return false;
  });
  std::string juntos;
  for (std::size_t k = 0; k < a->linhas.size(); ++k) {
    if (k) juntos += a->delimitador;
    juntos += a->linhas[k].valor;
  }
  resultText(c, juntos);
}

}  // namespace

void registerEngineFunctions(Engine& e) {
  registerFunctionTable(e, kFunctions);
  registerAggregate(e, "ORA_UM", 1, umaLinhaStep, umaLinhaFinal);
  registerAggregate(e, "ORA_LISTAGG", -1, listaggStep, listaggFinal);
}

}  // namespace platform::oracle
