// PkgItemEntradaBem.cpp - what the item editor's lot and CIAP steps ask the
// suite:
//
//   TALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(product,
//       quantity)   a lot quantity in the material's unit: quantity times the
//       product's QUANTIDADE_CAIXA (by SEQUENCIAL_PRODUTO; a null or zero box
//       counts as 1, an unknown product too); Null for a Null quantity
//   TALVO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA(item,
//       installments, credit, installment value)   replaces the item's
//       installments by 1..N of the value, the last one taking what is left
//       to add up to the credit; raises when the first N - 1 installments
//       already reach the credit (nothing would be left for the last), or
//       for a count outside 1..48
// None commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <cmath>
#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

double valor(const Args& a, std::size_t i) { return a.size() > i && !a[i].IsClear() ? a[i].AsFloat() : 0.0; }

}  // namespace

void PkgItemEntradaBem(RoutineList& list) {
  list.push_back(Function("TALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA", [](Session& s, Args& a) {
    if (a.size() < 2 || a[1].IsClear()) return Variant::Null();
    double caixa = 1;
    if (!a[0].IsClear()) {
      Binds b{{"p", a[0]}};
      auto c = s.Query("SELECT QUANTIDADE_CAIXA FROM TALVO_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :p", b);
      if (c->Next() && !c->Value(0).IsClear() && c->Value(0).AsFloat() != 0) caixa = c->Value(0).AsFloat();
    }
    return Variant(a[1].AsFloat() * caixa);
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA", [](Session& s,
                                                                                               Args& a) {
    if (a.size() < 4 || a[0].IsClear())
      throw OracleError("ORA-06550: GERAR_PARCELA_ITEM_ENTRADA: argument missing");
    const double n = valor(a, 1), credito = valor(a, 2), parcela = valor(a, 3);
    if (n < 1 || n > 48 || n != std::floor(n))
      throw OracleError("ORA-20001: Número de parcelas do CIAP inválido: " + std::to_string(static_cast<long>(n)));
    const int total = static_cast<int>(n);
    // Four decimals, as the installments' column keeps them.
    const double ultima = std::round((credito - parcela * (total - 1)) * 10000.0) / 10000.0;
    if (ultima <= 0)
      throw OracleError("ORA-20001: O valor da parcela do CIAP excede o valor do crédito.");
    Binds item{{"i", a[0]}};
    s.Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :i", item);
    for (int k = 1; k <= total; ++k) {
      Binds nenhum;
      auto id = s.Query("SELECT TALVO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP.NEXTVAL FROM DUAL", nenhum);
      id->Next();
      const Variant chave = id->Value(0);
      id.reset();
      Binds b{{"id", chave}, {"i", a[0]}, {"k", Variant(static_cast<double>(k))},
              {"v", Variant(k == total ? ultima : parcela)}};
      s.Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, "
                "NUMERO_PARCELA, VALOR) VALUES (:id, :i, :k, :v)",
                b);
    }
  }));
}

}  // namespace suite
