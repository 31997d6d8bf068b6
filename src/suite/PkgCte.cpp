// PkgCte.cpp - TALVO_FIS.PKG_CTE's state routine of the document manager.
//
//   CANCELAR_CTE(ID_CTE, DATA, TIPO)
//       the suite's side of a CT-e the tax authority cancelled (TIPO 'C') or
//       denied ('G'): SITUACAO becomes TIPO; a cancelled CT-e without a
//       cancellation date takes DATA (a date, or text 'DD/MM/YYYY'). Any
//       other TIPO raises ORA-20001.
#include "suite/Registry.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

namespace suite {

using platform::Variant;

void PkgCte(RoutineList& list) {
  list.push_back(Procedure("TALVO_FIS.PKG_CTE.CANCELAR_CTE", [](Session& s, Args& a) {
    if (a.size() < 3) throw platform::Exception("ORA-06553: PLS-306: wrong number of arguments to CANCELAR_CTE");
    const std::string tipo = a[2].IsClear() ? std::string() : platform::Trim(a[2].AsString());
    if (tipo != "C" && tipo != "G")
      throw platform::Exception("ORA-20001: Tipo de cancelamento de CTe inválido: " + tipo);
    const bool texto = a[1].Type() == platform::VarType::String;
    platform::oracle::Binds b{{"t", Variant(tipo)}, {"d", a[1]}, {"id", a[0]}};
    s.Execute(std::string("UPDATE TALVO_FIS.CTE SET SITUACAO = :t, DATA_CANCELAMENTO = CASE WHEN :t = 'C' "
                          "THEN NVL(DATA_CANCELAMENTO, ") +
                  (texto ? "TO_DATE(:d, 'DD/MM/YYYY')" : ":d") + ") ELSE DATA_CANCELAMENTO END WHERE ID_CTE = :id",
              b);
  }));
}

}  // namespace suite
