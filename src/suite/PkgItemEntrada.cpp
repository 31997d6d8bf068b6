// PkgItemEntrada.cpp - the suite's functions about entry-invoice items.
//
// TALVO_MAT.CUSTO_MEDIO(material, date, company): the material's average
// unit cost in the company at that moment, weighted by the stock quantity:
// SUM(VALOR_UNITARIO * QUANTIDADE_UND) / SUM(QUANTIDADE_UND) over the items
// of the material in the company's invoices entered up to the date
// (TALVO_MAT.NOTA_ENTRADA.DATA_ENTRADA <= date) that are not cancelled
// (SITUACAO other than "C") and whose stock quantity is positive; 0 when
// there is none; Null when an argument is Null.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

void PkgItemEntrada(RoutineList& list) {
  using platform::Variant;
  list.push_back(Function("TALVO_MAT.CUSTO_MEDIO", [](Session& s, Args& a) {
    if (a.size() < 3 || a[0].IsClear() || a[1].IsClear() || a[2].IsClear()) return Variant::Null();
    platform::oracle::Binds b{{"m", a[0]}, {"d", a[1]}, {"e", a[2]}};
    auto c = s.Query(
        "SELECT SUM(I.VALOR_UNITARIO * I.QUANTIDADE_UND) / SUM(I.QUANTIDADE_UND) "
        "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N "
        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
        "   AND I.CODIGO_MATERIAL = :m AND N.CODIGO_EMPRESA = :e AND N.DATA_ENTRADA <= :d "
        "   AND NVL(N.SITUACAO, 'A') <> 'C' AND I.QUANTIDADE_UND > 0",
        b);
    if (!c->Next() || c->Value(0).IsClear()) return Variant(0.0);
    return Variant(c->Value(0).AsFloat());
  }));
}

}  // namespace suite
