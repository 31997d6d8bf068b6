// PkgNotaSaida.cpp - what the document manager's invoicing jobs call of the
// sales side: undoing an order's invoicing in a shipping manifest, and the
// four Supplier Pay steps (the credit-analysis payment service, reached by
// the suite's package; here its state is kept on the order).
//
// TALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(seq_romaneio, sequencial_pedido):
//   takes back the invoicing of one order in one manifest. Each of its
//   outgoing invoices there (TALVO_MAT.NOTA_SAIDA of that manifest and order)
//   loses its NF-e and is marked 'C'; an NF-e still in typing ('D') is deleted
//   with its items and duplicates, one in another state (a re-delivery's, or
//   an invoice billed by order) is kept as it is. The order goes back to
//   approved ('A'); a re-delivery order also leaves the manifest, with its
//   invoices. Nothing commits: the caller's transaction holds it all.
//   Refusals (nothing written):
//     ORA-20001 the order has no invoice in the manifest;
//     ORA-20002 the manifest is shipped (ROMANEIO.EXPEDIDO = 1);
//     ORA-20003 an ordinary order (not a re-delivery, not billed by order)
//               whose NF-e is neither in typing nor absent.
//
// TALVO_VEN.PKG_SUPPLIER_PAY (each with the NF-e id; the order is that of the
// NF-e's outgoing invoice; ORA-20010 when it has none):
//   REVALIDARPREAUTORIZACAO  ORA-20011 the order has no Supplier Pay
//                            transaction; ORA-20012 its pre-authorisation
//                            ended before today (SUPPLIER_VALIDADE_PRE_AUTORIZACAO)
//   ENVIARFATURAMENTO        ORA-20011 without transaction; ORA-20014 the order
//                            is settled ('L'); the order 'F'
//   SOLICITARBOLETOS         ORA-20013 the invoicing was not sent ('F' or 'B'
//                            needed); the order 'B' and the invoice's
//                            receivables take the transaction as their
//                            SUPPLIER_CODIGO_AUTORIZACAO
//   CANCELARFATURAMENTO      ORA-20014 the order is settled ('L'); the order
//                            'C', the NF-e's SUPPLIER_PAY_DATA_CANCELADA today
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

/// The order of the NF-e's outgoing invoice: (SEQUENCIAL_PEDIDO, SUPPLIER_CODIGO_TRANSACAO, SUPPLIER_SITUACAO,
/// validity ended); ORA-20010 when there is none.
struct PedidoSupplier {
  Variant sequencial, transacao;
  std::string situacao;
  bool vencida = false;
};

PedidoSupplier pedidoDaNota(Session& s, const Variant& nota) {
  Binds b{{"n", nota}};
  auto c = s.Query(
      "SELECT P.SEQUENCIAL_PEDIDO, P.SUPPLIER_CODIGO_TRANSACAO, P.SUPPLIER_SITUACAO, "
      "       CASE WHEN P.SUPPLIER_VALIDADE_PRE_AUTORIZACAO < TRUNC(SYSDATE) THEN 1 ELSE 0 END "
      "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.PEDIDO P "
      " WHERE NS.ID_NOTA_FISCAL = :n AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO",
      b);
  if (!c->Next()) throw OracleError("ORA-20010: Nota fiscal sem pedido de venda.");
  PedidoSupplier p;
  p.sequencial = c->Value(0);
  p.transacao = c->Value(1);
  p.situacao = c->Value(2).IsClear() ? "" : c->Value(2).AsString();
  p.vencida = c->Value(3).AsInteger() == 1;
  return p;
}

std::string texto(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

void situacaoPedido(Session& s, const Variant& pedido, const char* situacao) {
  Binds b{{"p", pedido}, {"s", Variant(situacao)}};
  s.Execute("UPDATE TALVO_VEN.PEDIDO SET SUPPLIER_SITUACAO = :s WHERE SEQUENCIAL_PEDIDO = :p", b);
}

void desfazerFaturamento(Session& s, Args& a) {
  const Variant romaneio = a.size() > 0 ? a[0] : Variant::Null();
  const Variant pedido = a.size() > 1 ? a[1] : Variant::Null();
  Binds chave{{"r", romaneio}, {"p", pedido}};
  auto notas = s.Query(
      "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.ID_NOTA_FISCAL, NF.SITUACAO, NVL(P.REENTREGA, 0), "
      "       NVL(NS.SEQUENCIAL_PEDIDO_FATURADO, 0), NVL(R.EXPEDIDO, 0) "
      "  FROM TALVO_MAT.NOTA_SAIDA NS "
      "  LEFT JOIN TALVO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
      "  LEFT JOIN TALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
      "  LEFT JOIN TALVO_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO "
      " WHERE NS.SEQUENCIAL_ROMANEIO = :r AND NS.SEQUENCIAL_PEDIDO = :p",
      chave);
  struct Nota {
    Variant seq, nfe;
    std::string situacao;
  };
  std::vector<Nota> lista;
  bool reentrega = false, porPedido = false, expedido = false;
  while (notas->Next()) {
    lista.push_back({notas->Value(0), notas->Value(1), texto(notas->Value(2))});
    reentrega = notas->Value(3).AsInteger() == 1;
    porPedido = porPedido || notas->Value(4).AsInteger() > 0;
    expedido = expedido || notas->Value(5).AsInteger() == 1;
  }
  notas.reset();
  if (lista.empty()) throw OracleError("ORA-20001: Pedido " + texto(pedido) + " não faturado no romaneio " +
                                       texto(romaneio) + ".");
  if (expedido) throw OracleError("ORA-20002: Romaneio " + texto(romaneio) + " já expedido.");
  if (!reentrega && !porPedido)
    for (const Nota& n : lista)
      if (!n.situacao.empty() && n.situacao != "D")
        throw OracleError("ORA-20003: A nota fiscal do pedido " + texto(pedido) + " não está em digitação.");
  for (const Nota& n : lista) {
    if (n.situacao == "D") {
      Binds nf{{"n", n.nfe}};
      s.Execute("DELETE FROM TALVO_NFE.DUPLICATA WHERE ID_NOTA_FISCAL = :n", nf);
      s.Execute("DELETE FROM TALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :n", nf);
      Binds ns{{"s", n.seq}};
      s.Execute("UPDATE TALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL, SITUACAO = 'C' "
                "WHERE SEQUENCIAL_NOTA_SAIDA = :s",
                ns);
      s.Execute("DELETE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :n", nf);
    } else {
      Binds ns{{"s", n.seq}};
      s.Execute("UPDATE TALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL, SITUACAO = 'C' "
                "WHERE SEQUENCIAL_NOTA_SAIDA = :s",
                ns);
    }
  }
  if (reentrega) {
    s.Execute("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = NULL "
              "WHERE SEQUENCIAL_ROMANEIO = :r AND SEQUENCIAL_PEDIDO = :p",
              chave);
    s.Execute("UPDATE TALVO_VEN.PEDIDO SET SITUACAO = 'A', SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_PEDIDO = :p "
              "AND :r IS NOT NULL",
              chave);
  } else {
    s.Execute("UPDATE TALVO_VEN.PEDIDO SET SITUACAO = 'A' WHERE SEQUENCIAL_PEDIDO = :p AND :r IS NOT NULL", chave);
  }
}

}  // namespace

void PkgNotaSaida(RoutineList& list) {
  list.push_back(Procedure("TALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO", &desfazerFaturamento));
  list.push_back(Procedure("TALVO_VEN.PKG_SUPPLIER_PAY.REVALIDARPREAUTORIZACAO", [](Session& s, Args& a) {
    const PedidoSupplier p = pedidoDaNota(s, a.empty() ? Variant::Null() : a[0]);
    if (p.transacao.IsClear())
      throw OracleError("ORA-20011: Pedido " + texto(p.sequencial) + " sem transação no Supplier Pay.");
    if (p.vencida)
      throw OracleError("ORA-20012: Pré-autorização do Supplier Pay vencida para o pedido " + texto(p.sequencial) + ".");
  }));
  list.push_back(Procedure("TALVO_VEN.PKG_SUPPLIER_PAY.ENVIARFATURAMENTO", [](Session& s, Args& a) {
    const PedidoSupplier p = pedidoDaNota(s, a.empty() ? Variant::Null() : a[0]);
    if (p.transacao.IsClear())
      throw OracleError("ORA-20011: Pedido " + texto(p.sequencial) + " sem transação no Supplier Pay.");
    if (p.situacao == "L")
      throw OracleError("ORA-20014: Faturamento do pedido " + texto(p.sequencial) + " já liquidado no Supplier Pay.");
    situacaoPedido(s, p.sequencial, "F");
  }));
  list.push_back(Procedure("TALVO_VEN.PKG_SUPPLIER_PAY.SOLICITARBOLETOS", [](Session& s, Args& a) {
    const Variant nota = a.empty() ? Variant::Null() : a[0];
    const PedidoSupplier p = pedidoDaNota(s, nota);
    if (p.situacao != "F" && p.situacao != "B")
      throw OracleError("ORA-20013: Faturamento do pedido " + texto(p.sequencial) +
                        " não enviado ao Supplier Pay.");
    situacaoPedido(s, p.sequencial, "B");
    Binds b{{"t", p.transacao}, {"n", nota}};
    s.Execute("UPDATE TALVO_FIN.TITULO_RECEBER SET SUPPLIER_CODIGO_AUTORIZACAO = :t "
              " WHERE SEQUENCIAL_TITULO_RECEBER IN (SELECT RT.SEQUENCIAL_TITULO_RECEBER "
              "   FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, TALVO_MAT.NOTA_SAIDA NS "
              "  WHERE RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND NS.ID_NOTA_FISCAL = :n)",
              b);
  }));
  list.push_back(Procedure("TALVO_VEN.PKG_SUPPLIER_PAY.CANCELARFATURAMENTO", [](Session& s, Args& a) {
    const Variant nota = a.empty() ? Variant::Null() : a[0];
    const PedidoSupplier p = pedidoDaNota(s, nota);
    if (p.situacao == "L")
      throw OracleError("ORA-20014: Faturamento do pedido " + texto(p.sequencial) + " já liquidado no Supplier Pay.");
    situacaoPedido(s, p.sequencial, "C");
    Binds b{{"n", nota}};
    s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = TRUNC(SYSDATE) "
              "WHERE ID_NOTA_FISCAL = :n",
              b);
  }));
}

}  // namespace suite
