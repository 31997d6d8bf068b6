// PkgTalvo.cpp - TALVO.SET_NLS_PARAMETERS and TALVO.PKG_TALVO.
//
// Session state: EMPRESA (current company), USUARIO (acting user), NLS.
// The insert, update and delete restrictions come from
// TALVO.RESTRICAO_USUARIO by acting user (the database user when none was
// set); no row means no restriction (NULL). PERMISSAO_EMPRESA(company
// [, user]) is 1 when TALVO.EMPRESA_USUARIO lets the user (the database user
// when none is given) see the company, else 0; the view
// TALVO.EMPRESAS_PERMITIDAS lists the same rows for the database user.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

namespace {

using platform::Variant;

Variant restriction(Session& s, const char* column) {
  std::string user = s.State("USUARIO").AsString();
  if (user.empty()) user = s.User();
  platform::oracle::Binds b{{"u", Variant(platform::AnsiUpperCase(user))}};
  auto c = s.Query(std::string("SELECT ") + column +
                       " FROM TALVO.RESTRICAO_USUARIO WHERE UPPER(USUARIO) = :u",
                   b);
  return c->Next() ? c->Value(0) : Variant::Null();
}

}  // namespace

void PkgTalvo(RoutineList& list) {
  // The session's number and date formats are the platform's settings.
  list.push_back(Procedure("TALVO.SET_NLS_PARAMETERS", [](Session& s, Args&) { s.State("NLS") = Variant(1); }));
  list.push_back(Procedure("TALVO.PKG_TALVO.SET_EMPRESA", [](Session& s, Args& a) {
    s.State("EMPRESA") = a.empty() || a[0].IsClear() ? Variant::Null() : Variant(a[0].AsInteger());
  }));
  list.push_back(Function("TALVO.PKG_TALVO.GET_EMPRESA", [](Session& s, Args&) {
    const Variant& v = s.State("EMPRESA");
    return v.IsEmpty() ? Variant::Null() : v;
  }));
  list.push_back(Procedure("TALVO.PKG_TALVO.SET_USUARIO", [](Session& s, Args& a) {
    s.State("USUARIO") = a.empty() ? Variant::Null() : a[0];
  }));
  list.push_back(Function("TALVO.PKG_TALVO.GET_NO_INSERT", [](Session& s, Args&) { return restriction(s, "NO_INSERT"); }));
  list.push_back(Function("TALVO.PKG_TALVO.GET_NO_UPDATE", [](Session& s, Args&) { return restriction(s, "NO_UPDATE"); }));
  list.push_back(Function("TALVO.PERMISSAO_EMPRESA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant(0);
    const std::string user = a.size() > 1 && !a[1].IsClear() ? a[1].AsString() : s.User();
    platform::oracle::Binds b{{"u", Variant(platform::AnsiUpperCase(user))}, {"e", a[0]}};
    auto c = s.Query("SELECT COUNT(*) FROM TALVO.EMPRESA_USUARIO WHERE UPPER(USUARIO) = :u "
                     "AND CODIGO_EMPRESA = :e",
                     b);
    return Variant(c->Next() && c->Value(0).AsInteger() > 0 ? 1 : 0);
  }));
  list.push_back(Function("TALVO.PKG_TALVO.GET_NO_DELETE", [](Session& s, Args&) { return restriction(s, "NO_DELETE"); }));
}

}  // namespace suite
