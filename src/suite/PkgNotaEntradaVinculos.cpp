// PkgNotaEntradaVinculos.cpp - the functions an entry invoice's links read.
//
//   TALVO_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(order, year)   the
//       descriptions of the purchase order's payment forms
//       (TALVO_MAT.FORMA_PAGAMENTO_ORDEM_COMPRA) in SEQUENCIA order, joined
//       by " / "; Null when it has none or an argument is Null
//   TALVO_FIN.VALOR_INDICE(index, date)   the value of the index's latest
//       quotation (TALVO_FIN.COTACAO_INDICE) on or before the date's day;
//       Null when there is none or an argument is Null
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <string>

namespace suite {

void PkgNotaEntradaVinculos(RoutineList& list) {
  using platform::Variant;
  list.push_back(Function("TALVO_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO", [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    platform::oracle::Binds b{{"n", a[0]}, {"a", a[1]}};
    auto c = s.Query("SELECT DESCRICAO FROM TALVO_MAT.FORMA_PAGAMENTO_ORDEM_COMPRA "
                     " WHERE NUMERO_ORDEM_COMPRA = :n AND ANO_ORDEM_COMPRA = :a AND DESCRICAO IS NOT NULL "
                     " ORDER BY SEQUENCIA",
                     b);
    std::string r;
    while (c->Next()) r += (r.empty() ? "" : " / ") + c->Value(0).AsString();
    return r.empty() ? Variant::Null() : Variant(r);
  }));
  list.push_back(Function("TALVO_FIN.VALOR_INDICE", [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    platform::oracle::Binds b{{"i", a[0]}, {"d", a[1]}};
    auto c = s.Query("SELECT VALOR FROM TALVO_FIN.COTACAO_INDICE "
                     " WHERE CODIGO_INDICE = :i AND DATA_COTACAO <= TRUNC(:d) "
                     " ORDER BY DATA_COTACAO DESC",
                     b);
    if (!c->Next() || c->Value(0).IsClear()) return Variant::Null();
    return Variant(c->Value(0).AsFloat());
  }));
}

}  // namespace suite
