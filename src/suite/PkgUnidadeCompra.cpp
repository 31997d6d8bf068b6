// PkgUnidadeCompra.cpp - what the item editor asks the suite about purchase
// units and lots:
//
// TALVO_MAT.F_UNIDADE_COMPRA(SEQUENCIAL_NOTA_ENTRADA#, CODIGO_MATERIAL#):
//   the unit in which the invoice's supplier last sold the material (the
//   CODIGO_UNIDADE_MEDIDA of the latest other item of the material from that
//   supplier), else the material's first purchase unit of
//   TALVO_MAT.CONVERSAO_UNIDADE (by code), else the material's own unit;
//   Null for an unknown material or a Null argument.
// talvo_mat.f_fator_conversao_compra(material, unit): the FATOR_CONVERSAO
//   of TALVO_MAT.CONVERSAO_UNIDADE from that unit to the material's unit; 1
//   for the material's own unit and for a unit without a conversion row.
// talvo_mat.pkg_lote_validade.gera_lote_validade(item, material): proposes
//   the item's lots from the stock's lots; the stand-in database keeps no
//   stock lots, so it proposes none and writes nothing.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

void PkgUnidadeCompra(RoutineList& list) {
  using platform::Variant;
  using platform::oracle::Binds;
  list.push_back(Function("TALVO_MAT.F_UNIDADE_COMPRA", {"SEQUENCIAL_NOTA_ENTRADA#", "CODIGO_MATERIAL#"},
                          [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    Binds b{{"n", a[0]}, {"m", a[1]}};
    const char* const consultas[] = {
        "SELECT I.CODIGO_UNIDADE_MEDIDA FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N, "
        "       TALVO_MAT.NOTA_ENTRADA P "
        " WHERE P.SEQUENCIAL_NOTA_ENTRADA = :n AND N.CODIGO_FORNECEDOR = P.CODIGO_FORNECEDOR "
        "   AND I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND N.SEQUENCIAL_NOTA_ENTRADA <> :n "
        "   AND I.CODIGO_MATERIAL = :m AND I.CODIGO_UNIDADE_MEDIDA IS NOT NULL "
        " ORDER BY N.SEQUENCIAL_NOTA_ENTRADA DESC, I.SEQUENCIAL_ITEM_ENTRADA DESC",
        "SELECT UNIDADE_MEDIDA_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :m "
        "   AND :n IS NOT NULL ORDER BY UNIDADE_MEDIDA_CONVERSAO",
        "SELECT CODIGO_UNIDADE_MEDIDA FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :m AND :n IS NOT NULL",
    };
    for (const char* sql : consultas) {
      auto c = s.Query(sql, b);
      if (c->Next() && !c->Value(0).IsClear()) return c->Value(0);
    }
    return Variant::Null();
  }));
  list.push_back(Function("TALVO_MAT.F_FATOR_CONVERSAO_COMPRA", [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant(1.0);
    Binds b{{"m", a[0]}, {"u", a[1]}};
    auto c = s.Query("SELECT C.FATOR_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE C, TALVO_MAT.MATERIAL M "
                     " WHERE C.CODIGO_MATERIAL = :m AND C.UNIDADE_MEDIDA_CONVERSAO = :u "
                     "   AND M.CODIGO_MATERIAL = C.CODIGO_MATERIAL "
                     "   AND NVL(M.CODIGO_UNIDADE_MEDIDA, ' ') <> C.UNIDADE_MEDIDA_CONVERSAO",
                     b);
    if (!c->Next() || c->Value(0).IsClear()) return Variant(1.0);
    return Variant(c->Value(0).AsFloat());
  }));
  list.push_back(Procedure("TALVO_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE", [](Session&, Args&) {}));
}

}  // namespace suite
