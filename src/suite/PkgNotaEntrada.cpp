// PkgNotaEntrada.cpp - TALVO_MAT.PKG_NOTA_ENTRADA: the session's screen mark.
//
// SET_NOTA_SUPRIMENTO(n) keeps n as the session state NOTA_SUPRIMENTO (1 while
// the supply entry-invoice screen is open, 0 after); GET_NOTA_SUPRIMENTO
// reads it back (0 when never set). Neither commits.
//
// ATUALIZAORDEMCOMPRA(nota): the delivered orders of the invoice
// (ORDEM_COMPRA_ENTREGUE) receive its items: per material, the invoice's
// quantity is added to the received quantity of the orders' items of that
// material, in order and item order, each up to its ordered quantity; what
// is left over is not received. Does not commit.
//
// TALVO_PCP.PKG_ORDEM_TRANSFERENCIA.ATUALIZA_QTDE_CX_NOTA_ENTRADA(nota): the
// invoice's items keep the box quantity the import wrote; one without any
// gets 0 (the suite keeps no transfer orders whose boxes would be counted).
// Does not commit.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <algorithm>
#include <utility>
#include <vector>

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
  list.push_back(Procedure("TALVO_MAT.PKG_NOTA_ENTRADA.ATUALIZAORDEMCOMPRA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return;
    platform::oracle::Binds nota{{"n", a[0]}};
    auto materiais = s.Query("SELECT CODIGO_MATERIAL, SUM(NVL(QUANTIDADE, 0)) FROM TALVO_MAT.ITEM_ENTRADA "
                             " WHERE SEQUENCIAL_NOTA_ENTRADA = :n GROUP BY CODIGO_MATERIAL",
                             nota);
    std::vector<std::pair<platform::Variant, double>> recebido;
    while (materiais->Next()) recebido.emplace_back(materiais->Value(0), materiais->Value(1).AsFloat());
    for (auto& [material, resto] : recebido) {
      platform::oracle::Binds b{{"n", a[0]}, {"m", material}};
      auto itens = s.Query("SELECT I.ID_ITEM_COMPRA, NVL(I.QUANTIDADE, 0) - NVL(I.QUANTIDADE_RECEBIDA, 0) "
                           "  FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.ORDEM_COMPRA_ENTREGUE E "
                           " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :n AND I.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA "
                           "   AND I.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA AND I.CODIGO_MATERIAL = :m "
                           " ORDER BY I.ANO_ORDEM_COMPRA, I.NUMERO_ORDEM_COMPRA, I.ID_ITEM_COMPRA",
                           b);
      std::vector<std::pair<platform::Variant, double>> pendentes;
      while (itens->Next()) pendentes.emplace_back(itens->Value(0), itens->Value(1).AsFloat());
      for (const auto& [item, pendente] : pendentes) {
        if (resto <= 0) break;
        const double toma = std::min(resto, std::max(0.0, pendente));
        if (toma <= 0) continue;
        resto -= toma;
        platform::oracle::Binds u{{"q", platform::Variant(toma)}, {"i", item}};
        s.Execute("UPDATE TALVO_MAT.ITEM_COMPRA SET QUANTIDADE_RECEBIDA = NVL(QUANTIDADE_RECEBIDA, 0) + :q "
                  " WHERE ID_ITEM_COMPRA = :i",
                  u);
      }
    }
  }));
  list.push_back(Procedure("TALVO_PCP.PKG_ORDEM_TRANSFERENCIA.ATUALIZA_QTDE_CX_NOTA_ENTRADA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return;
    platform::oracle::Binds nota{{"n", a[0]}};
    s.Execute("UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE_CAIXA = 0 "
              " WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND QUANTIDADE_CAIXA IS NULL",
              nota);
  }));
}

}  // namespace suite
