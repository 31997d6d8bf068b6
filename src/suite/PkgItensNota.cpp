// PkgItensNota.cpp - the suite's routines the record editor's item save and
// recalculation call.
//
//   TALVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(material,
//       quantity, unit)   the quantity in the material's stock unit: as given
//       for the stock unit itself (or no unit), times the material's
//       conversion factor of that unit otherwise; 0 for a unit the material
//       does not convert; Null for a Null material or quantity
//   TALVO_MAT.CALCULA_VALOR_UNITARIO(invoice, material, discounts, products)
//       the value of the invoice's items of the material less their share of
//       the invoice discount (VALOR_TOTAL - discounts * VALOR_TOTAL /
//       products, rounded to cents), plus their freight and expenses; the
//       items' value as it stands when products is 0
//   TALVO_MAT.PKG_ITEM_ENTRADA.ATUALIZAR_DISTRIBUICAO_FINANC: see
//       PkgItemEntrada.cpp (both of its forms)
// None commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <cmath>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

double valor(const Args& a, std::size_t i) { return a.size() > i && !a[i].IsClear() ? a[i].AsFloat() : 0.0; }
double centavos(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

void PkgItensNota(RoutineList& list) {
  list.push_back(Function("TALVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA", [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant::Null();
    const double quantidade = a[1].AsFloat();
    const std::string unidade = a.size() > 2 && !a[2].IsClear() ? platform::Trim(a[2].AsString()) : "";
    Binds b{{"m", a[0]}, {"u", Variant(unidade)}};
    auto m = s.Query("SELECT NVL(CODIGO_UNIDADE_MEDIDA, ' ') FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :m", b);
    if (unidade.empty() || (m->Next() && platform::Trim(m->Value(0).AsString()) == unidade)) return Variant(quantidade);
    m.reset();
    auto c = s.Query("SELECT FATOR_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE "
                     " WHERE CODIGO_MATERIAL = :m AND UNIDADE_MEDIDA_CONVERSAO = :u",
                     b);
    if (!c->Next() || c->Value(0).IsClear()) return Variant(0.0);
    return Variant(quantidade * c->Value(0).AsFloat());
  }));

  list.push_back(Function("TALVO_MAT.CALCULA_VALOR_UNITARIO", [](Session& s, Args& a) {
    Binds b{{"n", Variant(valor(a, 0))}, {"m", Variant(valor(a, 1))}};
    auto c = s.Query("SELECT NVL(SUM(VALOR_TOTAL), 0), NVL(SUM(NVL(VALOR_FRETE, 0) + NVL(DESPESAS_ACESSORIAS, 0)), 0)"
                     "  FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND CODIGO_MATERIAL = :m",
                     b);
    c->Next();
    const double total = c->Value(0).AsFloat(), outros = c->Value(1).AsFloat();
    const double descontos = valor(a, 2), produtos = valor(a, 3);
    const double desconto = produtos == 0 ? 0 : centavos(descontos * total / produtos);
    return Variant(total - desconto + outros);
  }));
}

}  // namespace suite
