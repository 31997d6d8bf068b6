// PkgItemPedidoLote.cpp - the shipped boxes of the sales orders: what the
// transfer of shipped products (and the NF-e cancellation) calls, here and
// over the link MASTER, whose tables are the link's copy in this file.
//
//   TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(SEQUENCIAL_ITEM_PEDIDO)
//       recounts the item's shipped boxes: QUANTIDADE_EXPEDIDA := the sum of
//       their QUANTIDADE (a box without one counts 1), QUANTIDADE_PESO := the
//       sum of their PESO; an item without boxes gets 0 and 0.
//   TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(ID_ITEM_PEDIDO_LOTE)
//       the same recount for the item the box hangs from now; an unknown box
//       changes nothing.
//   both @MASTER: the same on the master's tables.
//   TALVO_MAT.COMPOSICAO_VIRTUAL(CODIGO_MATERIAL)
//       1 when a product of the material is made of others (it has rows in
//       TALVO_VEN.COMPOSICAO), else 0; NULL gives 0.
//   TALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER, DISABLE_REPLICATION_MODE@MASTER
//       the master's replication switch: session state REPLICACAO_MASTER 1 and 0.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

void recontaItem(Session& s, const Variant& item, const std::string& link) {
  Binds b{{"item", item}};
  s.Execute("UPDATE TALVO_VEN.ITEM_PEDIDO" + link +
                " I SET QUANTIDADE_EXPEDIDA = (SELECT NVL(SUM(NVL(L.QUANTIDADE, 1)), 0) FROM "
                "TALVO_VEN.ITEM_PEDIDO_LOTE" + link + " L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO),"
                " QUANTIDADE_PESO = (SELECT NVL(SUM(L.PESO), 0) FROM TALVO_VEN.ITEM_PEDIDO_LOTE" + link +
                " L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO) WHERE I.SEQUENCIAL_ITEM_PEDIDO = :item",
            b);
}

void recontaCaixa(Session& s, const Variant& caixa, const std::string& link) {
  Binds b{{"caixa", caixa}};
  auto c = s.Query("SELECT SEQUENCIAL_ITEM_PEDIDO FROM TALVO_VEN.ITEM_PEDIDO_LOTE" + link +
                       " WHERE ID_ITEM_PEDIDO_LOTE = :caixa",
                   b);
  if (c->Next()) recontaItem(s, c->Value(0), link);
}

Variant argumento(const Args& a) { return a.empty() ? Variant::Null() : a[0]; }

}  // namespace

void PkgItemPedidoLote(RoutineList& list) {
  for (const std::string link : {"", "@MASTER"}) {
    list.push_back(Procedure("TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO" + link,
                             [link](Session& s, Args& a) { recontaItem(s, argumento(a), link); }));
    list.push_back(Procedure("TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO" + link,
                             [link](Session& s, Args& a) { recontaCaixa(s, argumento(a), link); }));
  }
  list.push_back(Function("TALVO_MAT.COMPOSICAO_VIRTUAL", [](Session& s, Args& a) {
    Binds b{{"m", argumento(a)}};
    auto c = s.Query("SELECT COUNT(*) FROM TALVO_VEN.PRODUTO P WHERE P.CODIGO_MATERIAL = :m AND EXISTS "
                     "(SELECT 1 FROM TALVO_VEN.COMPOSICAO C WHERE C.CODIGO_PRODUTO = P.CODIGO_PRODUTO)",
                     b);
    return Variant(c->Next() && c->Value(0).AsInteger() > 0 ? 1 : 0);
  }));
  list.push_back(Procedure("TALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER",
                           [](Session& s, Args&) { s.State("REPLICACAO_MASTER") = Variant(1); }));
  list.push_back(Procedure("TALVO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER",
                           [](Session& s, Args&) { s.State("REPLICACAO_MASTER") = Variant(0); }));
}

}  // namespace suite
