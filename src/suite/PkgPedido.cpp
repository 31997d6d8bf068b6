// PkgPedido.cpp - what the suite says about a sales order's card payment
// (ours; the suite documents no more than this):
//
// TALVO_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO(order): copies the
//   PERCENTUAL_PRE_AUTORIZACAO of the order's charge species (0 when it has
//   none) onto the order (TALVO_VEN.PEDIDO by SEQUENCIAL_PEDIDO); an unknown
//   order changes nothing.
// TALVO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(order): the amount the
//   card pre-authorisation reserves: the sum of the items' QUANTIDADE times
//   VALOR_UNITARIO, each rounded to cents, raised by the order's
//   PERCENTUAL_PRE_AUTORIZACAO and rounded to cents; Null for an order
//   without items.
// TALVO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(order): queues the
//   payment link (URL_LINK) for the mail sender: one TALVO.NOTIFICACAO row,
//   TIPO 'E', not sent, keyed TALVO_VEN.PEDIDO / the order, to the
//   financial ('FI') addresses of the customer's party, subject "Link de
//   pagamento do pedido " and the order's number. An order without a link
//   queues nothing.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <cmath>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

Variant um(Session& s, const char* sql, const Variant& pedido) {
  Binds b{{"p", pedido}};
  auto c = s.Query(sql, b);
  return c->Next() ? c->Value(0) : Variant::Null();
}

}  // namespace

void PkgPedido(RoutineList& list) {
  Routine atualiza = Procedure("TALVO_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return;
    Binds b{{"p", a[0]}};
    s.Execute(
        "UPDATE TALVO_VEN.PEDIDO P SET PERCENTUAL_PRE_AUTORIZACAO = "
        "       NVL((SELECT E.PERCENTUAL_PRE_AUTORIZACAO FROM TALVO_FIN.ESPECIE_COBRANCA E"
        "             WHERE E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA), 0)"
        " WHERE P.SEQUENCIAL_PEDIDO = :p",
        b);
  });
  atualiza.params = {"P_SEQUENCIAL_PEDIDO"};
  list.push_back(std::move(atualiza));

  list.push_back(Function("TALVO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO", {"P_SEQUENCIAL_PEDIDO"},
                          [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const Variant total = um(s,
                             "SELECT SUM(ROUND(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0), 2))"
                             "  FROM TALVO_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = :p",
                             a[0]);
    if (total.IsClear()) return Variant::Null();
    const Variant perc = um(s,
                            "SELECT NVL(PERCENTUAL_PRE_AUTORIZACAO, 0) FROM TALVO_VEN.PEDIDO"
                            " WHERE SEQUENCIAL_PEDIDO = :p",
                            a[0]);
    const double fator = 1 + (perc.IsClear() ? 0.0 : perc.AsFloat()) / 100;
    return Variant(std::round(total.AsFloat() * fator * 100) / 100);
  }));

  Routine notifica = Procedure("TALVO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return;
    Binds b{{"p", a[0]}};
    s.Execute(
        "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO, DESTINATARIO,"
        "       ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA, TENTATIVAS)"
        " SELECT TALVO.SQ_NOTIFICACAO.NEXTVAL, SYSDATE, USER, 'E',"
        "        (SELECT MAX(EE.EMAIL) FROM TALVO_FIN.CLIENTE C, TALVO_VEN.ENTIDADE_EMAIL EE"
        "          WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND EE.ID_ENTIDADE = C.ID_ENTIDADE"
        "            AND EE.TIPO_MAIL = 'FI'),"
        "        'Link de pagamento do pedido ' || P.NUMERO_PEDIDO, P.URL_LINK, 0, 'TALVO_VEN.PEDIDO',"
        "        TO_CHAR(P.SEQUENCIAL_PEDIDO), P.CODIGO_EMPRESA, 0"
        "   FROM TALVO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :p AND P.URL_LINK IS NOT NULL",
        b);
  });
  notifica.params = {"P_SEQUENCIAL_PEDIDO"};
  list.push_back(std::move(notifica));
}

}  // namespace suite
