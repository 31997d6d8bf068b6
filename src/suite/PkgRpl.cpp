// PkgRpl.cpp - TALVO.PKG_RPL: the replication-mode bracket.
//
// ENABLE_REPLICATION_MODE and DISABLE_REPLICATION_MODE set the session state
// REPLICACAO to 1 and 0; the master's own switch, called over the link
// MASTER, is REPLICACAO_MASTER (PkgItemPedidoLote.cpp).
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

void PkgRpl(RoutineList& list) {
  list.push_back(Procedure("TALVO.PKG_RPL.ENABLE_REPLICATION_MODE",
                           [](Session& s, Args&) { s.State("REPLICACAO") = platform::Variant(1); }));
  list.push_back(Procedure("TALVO.PKG_RPL.DISABLE_REPLICATION_MODE",
                           [](Session& s, Args&) { s.State("REPLICACAO") = platform::Variant(0); }));
}

}  // namespace suite
