// PkgTalvo.cpp - TALVO.SET_NLS_PARAMETERS and TALVO.PKG_TALVO.
//
// Session state: EMPRESA (current company), USUARIO (acting user), NLS.
// The insert, update and delete restrictions come from
// TALVO.RESTRICAO_USUARIO by acting user (the database user when none was
// set); no row means no restriction (NULL).
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

namespace {

using platform::Variant;

Variant restriction(Session& s, const char* column) {
  std::string user = s.State("USUARIO").AsString();
  if (user.empty()) user = s.User();
  platform::oracle::Binds b{{"u", Variant(platform::UpperCase(user))}};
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
  list.push_back(Function("TALVO.PKG_TALVO.GET_NO_DELETE", [](Session& s, Args&) { return restriction(s, "NO_DELETE"); }));
}

}  // namespace suite
