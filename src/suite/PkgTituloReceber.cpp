// PkgTituloReceber.cpp - what the suite says about a receivable's boleto
// (ours; the suite documents no more than this):
//
// TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(title, date): the open value
//   (VALOR less VALOR_RECEBIDO); when the date is past the due date, plus the
//   fine (open value × MULTA / 100) and the daily interest (MORA_DIARIA for
//   each day late), rounded to cents; 0 for an unknown title or a Null one.
// TALVO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(title): what has been
//   received of the title (VALOR_RECEBIDO), 0 for none, an unknown title or a
//   Null one.
// TALVO_FIN.PARCELA(title): the title's position, as three digits, among the
//   receivables of the sales invoice it is linked to (by due date, then key);
//   '001' for a title linked to none.
// TALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(bank, code): the payee code as
//   the remittance writes it: its digits, zero-filled on the left to 12
//   (bank 104: 15); Null for a code without digits.
// TALVO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(title): gives an open title
//   without one (NUMERO_TITULO_BANCO null or '.') its nosso número: the next
//   NUMERO_BOLETO of its bank when the bank's TIPO_NUMERACAO_BOLETO is 'B'
//   (or null, as the range check reads it), else of the title's account (its own, else the bank's default); the
//   counter is raised first, so the row stays locked by the caller's
//   transaction until it ends and two sessions never take the same number.
//   A title that has one keeps it. ORA-20001 for an unknown title, one
//   without bank, or one whose numbering has no account.
// TALVO.EXTENSO(amount): the amount in Portuguese words with "real"/"reais"
//   and "centavo"/"centavos" (platform::TExtenso); "" for 0, a negative or
//   a Null amount.
#include "suite/Registry.h"

#include "platform/Extenso.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <cmath>
#include <cstdio>

namespace suite {

void PkgTituloReceber(RoutineList& list) {
  using platform::Variant;
  list.push_back(Function("TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant(0.0);
    platform::oracle::Binds b{{"k", a[0]}};
    auto c = s.Query(
        "SELECT NVL(VALOR, 0) - NVL(VALOR_RECEBIDO, 0), DATA_VENCIMENTO, NVL(MULTA, 0), NVL(MORA_DIARIA, 0) "
        "  FROM TALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :k",
        b);
    if (!c->Next()) return Variant(0.0);
    const double aberto = c->Value(0).AsFloat();
    double valor = aberto;
    if (a.size() > 1 && !a[1].IsClear() && !c->Value(1).IsClear()) {
      const double atraso = std::floor(a[1].AsDateTime()) - std::floor(c->Value(1).AsDateTime());
      if (atraso > 0) valor += aberto * c->Value(2).AsFloat() / 100 + c->Value(3).AsFloat() * atraso;
    }
    return Variant(std::round(valor * 100) / 100);
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant(0.0);
    platform::oracle::Binds b{{"k", a[0]}};
    auto c = s.Query("SELECT NVL(VALOR_RECEBIDO, 0) FROM TALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :k",
                     b);
    return c->Next() ? Variant(c->Value(0).AsFloat()) : Variant(0.0);
  }));
  list.push_back(Function("TALVO_FIN.PARCELA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant("001");
    platform::oracle::Binds b{{"k", a[0]}};
    auto c = s.Query(
        "SELECT COUNT(*) FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER O, "
        "       TALVO_FIN.TITULO_RECEBER T, TALVO_FIN.TITULO_RECEBER E "
        " WHERE R.SEQUENCIAL_TITULO_RECEBER = :k AND O.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
        "   AND T.SEQUENCIAL_TITULO_RECEBER = O.SEQUENCIAL_TITULO_RECEBER "
        "   AND E.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "   AND (NVL(T.DATA_VENCIMENTO, TO_DATE('01/01/1900', 'DD/MM/YYYY')) < "
        "        NVL(E.DATA_VENCIMENTO, TO_DATE('01/01/1900', 'DD/MM/YYYY')) "
        "        OR (NVL(T.DATA_VENCIMENTO, TO_DATE('01/01/1900', 'DD/MM/YYYY')) = "
        "            NVL(E.DATA_VENCIMENTO, TO_DATE('01/01/1900', 'DD/MM/YYYY')) "
        "            AND T.SEQUENCIAL_TITULO_RECEBER <= E.SEQUENCIAL_TITULO_RECEBER))",
        b);
    const long n = c->Next() && !c->Value(0).IsClear() ? long(c->Value(0).AsFloat()) : 0;
    char texto[24];
    std::snprintf(texto, sizeof texto, "%03ld", n > 0 ? n : 1);
    return Variant(std::string(texto));
  }));
  list.push_back(Procedure("TALVO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO", [](Session& s, Args& a) {
    using platform::oracle::OracleError;
    if (a.empty() || a[0].IsClear()) throw OracleError("ORA-20001: Título a receber não informado.");
    platform::oracle::Binds k{{"k", a[0]}};
    auto t = s.Query(
        "SELECT TR.NUMERO_TITULO_BANCO, TR.CODIGO_BANCO, B.TIPO_NUMERACAO_BOLETO, "
        "       NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE) "
        "  FROM TALVO_FIN.TITULO_RECEBER TR LEFT JOIN TALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO "
        " WHERE TR.SEQUENCIAL_TITULO_RECEBER = :k",
        k);
    if (!t->Next()) throw OracleError("ORA-20001: Título a receber não encontrado.");
    const std::string atual = t->Value(0).IsClear() ? "" : t->Value(0).AsString();
    if (!atual.empty() && atual != ".") return;
    if (t->Value(1).IsClear()) throw OracleError("ORA-20001: Título a receber sem banco.");
    const bool doBanco = t->Value(2).IsClear() || t->Value(2).AsString() == "B";
    const platform::Variant chave = doBanco ? t->Value(1) : t->Value(3);
    if (chave.IsClear()) throw OracleError("ORA-20001: Título a receber sem conta corrente para a numeração.");
    const std::string tabela = doBanco ? "TALVO_FIN.BANCO" : "TALVO_FIN.CONTA_CORRENTE";
    const std::string onde = doBanco ? " WHERE CODIGO_BANCO = :c" : " WHERE SEQUENCIAL_CONTA_CORRENTE = :c";
    platform::oracle::Binds c{{"c", chave}};
    s.Execute("UPDATE " + tabela + " SET NUMERO_BOLETO = NVL(NUMERO_BOLETO, 0) + 1" + onde, c);
    auto n = s.Query("SELECT NUMERO_BOLETO FROM " + tabela + onde, c);
    if (!n->Next()) throw OracleError("ORA-20001: Conta corrente da numeração não encontrada.");
    platform::oracle::Binds w{{"n", platform::Variant(platform::FloatToStr(n->Value(0).AsFloat()))}, {"k", a[0]}};
    s.Execute("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :n WHERE SEQUENCIAL_TITULO_RECEBER = :k", w);
  }));
  list.push_back(Function("TALVO.EXTENSO", [](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant(std::string());
    platform::TExtenso e;
    e.SetValue(a[0].AsFloat());
    return Variant(e.Text());
  }));
  list.push_back(Function("TALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE", [](Session&, Args& a) {
    if (a.size() < 2 || a[1].IsClear()) return Variant::Null();
    std::string d;
    for (char c : a[1].AsString())
      if (c >= '0' && c <= '9') d += c;
    if (d.empty()) return Variant::Null();
    const std::size_t largura = !a[0].IsClear() && a[0].AsFloat() == 104 ? 15 : 12;
    if (d.size() < largura) d.insert(0, largura - d.size(), '0');
    return Variant(d);
  }));
}

}  // namespace suite
