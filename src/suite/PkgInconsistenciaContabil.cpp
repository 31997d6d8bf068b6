// PkgInconsistenciaContabil.cpp - TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.
//
// The on-line accounting keeps the inconsistencies of a failed run with the
// session (TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE; tests stage them
// there). GRAVA_INCONSISTENCIA records them in
// TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO for the error form to list;
// ZERA_INCONSISTENCIA forgets the run. Both tables are the session's own.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

void PkgInconsistenciaContabil(RoutineList& list) {
  list.push_back(Procedure("TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
                           [](Session& s, Args&) {
                             platform::oracle::Binds none;
                             s.Execute(
                                 "INSERT INTO TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, "
                                 "DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) SELECT CODIGO_EMPRESA, "
                                 "DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                                 "FROM TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE",
                                 none);
                           }));
  list.push_back(Procedure("TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                           [](Session& s, Args&) {
                             platform::oracle::Binds none;
                             s.Execute("DELETE FROM TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE", none);
                           }));
}

}  // namespace suite
