// PkgItemEntrada.cpp - the suite's functions about entry-invoice items.
//
// TALVO_MAT.CUSTO_MEDIO(material, date, company): the material's average
// unit cost in the company at that moment, weighted by the stock quantity:
// SUM(VALOR_UNITARIO * QUANTIDADE_UND) / SUM(QUANTIDADE_UND) over the items
// of the material in the company's invoices entered up to the date
// (TALVO_MAT.NOTA_ENTRADA.DATA_ENTRADA <= date) that are not cancelled
// (SITUACAO other than "C") and whose stock quantity is positive; 0 when
// there is none; Null when an argument is Null.
//
// TALVO_MAT.PKG_ITEM_ENTRADA.ATUALIZAR_DISTRIBUICAO_FINANC, two forms:
//   (item): the item's cost lines (invoice, material and warehouse) brought to
//   the item's value to distribute (total, expenses and freight, less its share
//   of the invoice's discount when no item carries one); ORA-20001 for an
//   unknown item;
//   (item, old discount, old expenses, new discount, new expenses): the lines
//   brought to the item's new net value (VALOR_TOTAL + new expenses - new
//   discount); nothing for an unknown item.
// Either way each line in proportion to its value, ROUND to cents, the rest on
// the last line; without lines, or lines adding up to 0, nothing changes. It
// does not commit.
//
// TALVO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA(base, rate, principal
// IN OUT, base15, rate15, base20, rate20, base25, rate25, additional IN OUT): the
// social-security retention of an item. principal := ROUND(base x rate / 100, 2);
// additional := ROUND(base15 x rate15 / 100 + base20 x rate20 / 100 + base25 x
// rate25 / 100, 2); halves away from zero, a null argument read as 0. Reads and
// writes nothing.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"
#include "suite/ValorDistribuirItem.h"

#include <string>
#include <vector>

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
  list.push_back(Procedure(
      "TALVO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA",
      [](Session&, Args& a) {
        if (a.size() < 10)
          throw platform::oracle::OracleError("ORA-06550: CALCULAR_IMPOSTOS_PREVIDENCIA: argument missing");
        const auto n = [&a](std::size_t i) { return a[i].IsClear() ? 0.0 : a[i].AsFloat(); };
        a[2] = Variant(ArredondaCentavos(n(0) * n(1) / 100));
        a[9] = Variant(ArredondaCentavos(n(3) * n(4) / 100 + n(5) * n(6) / 100 + n(7) * n(8) / 100));
      },
      {2, 9}));
  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA.ATUALIZAR_DISTRIBUICAO_FINANC", [](Session& s, Args& a) {
    using platform::oracle::OracleError;
    if (a.empty() || a[0].IsClear()) throw OracleError("ORA-06550: ATUALIZAR_DISTRIBUICAO_FINANC: argument missing");
    const bool liquido = a.size() >= 5;
    auto numero = [&](std::size_t i) { return a.size() > i && !a[i].IsClear() ? a[i].AsFloat() : 0.0; };
    platform::oracle::Binds bi{{"i", a[0]}};
    auto ci = s.Query(std::string("SELECT I.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL, I.CODIGO_ALMOXARIFADO, ") +
                          (liquido ? "NVL(I.VALOR_TOTAL, 0)" : kValorDistribuirItem) +
                          "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N"
                          " WHERE I.SEQUENCIAL_ITEM_ENTRADA = :i"
                          "   AND N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA",
                      bi);
    if (!ci->Next()) {
      if (liquido) return;
      throw OracleError("ORA-20001: Item da nota de entrada não encontrado.");
    }
    const Variant nota = ci->Value(0), material = ci->Value(1), almoxarifado = ci->Value(2);
    const double valor = ci->Value(3).IsClear() ? 0 : ci->Value(3).AsFloat();
    const double alvo = liquido ? ArredondaCentavos(valor + numero(4) - numero(3)) : valor;
    ci.reset();
    platform::oracle::Binds bl{{"n", nota}, {"m", material}, {"a", almoxarifado}};
    auto cl = s.Query("SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA, NVL(VALOR, 0) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA"
                      " WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND CODIGO_MATERIAL = :m AND CODIGO_ALMOXARIFADO = :a"
                      " ORDER BY ID_OBJETO_CUSTO_ITEM_ENTRADA",
                      bl);
    std::vector<std::pair<Variant, double>> linhas;
    double soma = 0;
    while (cl->Next()) {
      linhas.emplace_back(cl->Value(0), cl->Value(1).AsFloat());
      soma += cl->Value(1).AsFloat();
    }
    cl.reset();
    if (linhas.empty() || soma == 0) return;
    double feito = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      const double v = i + 1 == linhas.size() ? ArredondaCentavos(alvo - feito)
                                              : ArredondaCentavos(alvo * linhas[i].second / soma);
      feito += v;
      platform::oracle::Binds bu{{"v", Variant(v)}, {"id", linhas[i].first}};
      s.Execute("UPDATE TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = :v WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :id",
                bu);
    }
  }));
}

}  // namespace suite
