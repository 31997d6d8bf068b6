// PkgNotaEntrada.cpp - TALVO_MAT.PKG_NOTA_ENTRADA: the session's screen mark.
//
// SET_NOTA_SUPRIMENTO(n) keeps n as the session state NOTA_SUPRIMENTO (1 while
// the supply entry-invoice screen is open, 0 after); GET_NOTA_SUPRIMENTO
// reads it back (0 when never set). Neither commits.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

void PkgNotaEntrada(RoutineList& list) {
  list.push_back(Procedure("TALVO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO", [](Session& s, Args& a) {
    s.State("NOTA_SUPRIMENTO") =
        platform::Variant(a.empty() || a[0].IsClear() ? 0 : a[0].AsInteger());
  }));
  list.push_back(Function("TALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO", [](Session& s, Args&) {
    const platform::Variant& v = s.State("NOTA_SUPRIMENTO");
    return v.IsEmpty() ? platform::Variant(0) : v;
  }));
}

}  // namespace suite
