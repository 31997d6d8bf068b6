// PkgAdiantamento.cpp - what the suite says about a supplier advance:
//
// TALVO_FIN.PKG_TITULO_PAGAR.ValorCompensacaoAdiantamento(title): the part of
//   the advance title compensated outside invoices, the sum of VALOR_COMPENSADO
//   of its TALVO_FIN.ADIANTAMENTO_FORNECEDOR rows; 0 when it has none.
// TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(advance): the
//   reimbursements of the advance, the sum of VALOR of its
//   TALVO_FIN.ADIANTAMENTO_RESARCIMENTO rows; 0 for none and for a Null id.
// TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(title[, date]): VALOR less
//   VALOR_RECEBIDO of the receivable title; 0 for an unknown title or a Null
//   argument. Given a date, a title in another index than 1 (CODIGO_INDICE,
//   Null counting as 1) is converted at that index's quotation of the date
//   (TALVO_FIN.VALOR_INDICE), and left as it is when the index has none.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

namespace {

platform::Variant soma(Session& s, const char* sql, const platform::Variant& chave) {
  if (chave.IsClear()) return platform::Variant(0.0);
  platform::oracle::Binds b{{"k", chave}};
  auto c = s.Query(sql, b);
  if (!c->Next() || c->Value(0).IsClear()) return platform::Variant(0.0);
  return platform::Variant(c->Value(0).AsFloat());
}

}  // namespace

void PkgAdiantamento(RoutineList& list) {
  using platform::Variant;
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.VALORCOMPENSACAOADIANTAMENTO", [](Session& s, Args& a) {
    return soma(s,
                "SELECT SUM(NVL(VALOR_COMPENSADO, 0)) FROM TALVO_FIN.ADIANTAMENTO_FORNECEDOR "
                " WHERE SEQUENCIAL_TITULO_PAGAR = :k",
                a.empty() ? Variant() : a[0]);
  }));
  list.push_back(Function("TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO", [](Session& s, Args& a) {
    return soma(s,
                "SELECT SUM(NVL(VALOR, 0)) FROM TALVO_FIN.ADIANTAMENTO_RESARCIMENTO "
                " WHERE ID_ADIANTAMENTO_FORNECEDOR = :k",
                a.empty() ? Variant() : a[0]);
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", [](Session& s, Args& a) {
    const Variant aberto = soma(s,
                                "SELECT NVL(VALOR, 0) - NVL(VALOR_RECEBIDO, 0) FROM TALVO_FIN.TITULO_RECEBER "
                                " WHERE SEQUENCIAL_TITULO_RECEBER = :k",
                                a.empty() ? Variant() : a[0]);
    if (a.size() < 2 || a[1].IsClear()) return aberto;
    platform::oracle::Binds b{{"k", a[0]}, {"d", a[1]}};
    auto c = s.Query(
        "SELECT I.VALOR FROM TALVO_FIN.TITULO_RECEBER T, TALVO_FIN.COTACAO_INDICE I "
        " WHERE T.SEQUENCIAL_TITULO_RECEBER = :k AND NVL(T.CODIGO_INDICE, 1) <> 1 "
        "   AND I.CODIGO_INDICE = T.CODIGO_INDICE AND I.DATA_COTACAO <= TRUNC(:d) "
        " ORDER BY I.DATA_COTACAO DESC",
        b);
    if (!c->Next() || c->Value(0).IsClear()) return aberto;
    return Variant(aberto.AsFloat() * c->Value(0).AsFloat());
  }));
}

}  // namespace suite
