// ValorDistribuirItem.h - what an entry-invoice item has to distribute over its
// cost lines, as the suite's routines compute it: its total with accessory
// expenses and freight, less its share of the invoice's discount when no item
// carries a discount of its own, ROUND to cents. A select-list expression over
// TALVO_MAT.ITEM_ENTRADA I and TALVO_MAT.NOTA_ENTRADA N.
#pragma once

#include <cmath>

namespace suite {

inline constexpr const char* kValorDistribuirItem =
    "ROUND(NVL(I.VALOR_TOTAL, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) + NVL(I.VALOR_FRETE, 0)"
    "   - CASE WHEN (SELECT NVL(SUM(NVL(O2.VALOR_DESCONTO_ITEM, 0)), 0) FROM TALVO_MAT.ITEM_ENTRADA O2"
    "                 WHERE O2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) > 0 THEN 0"
    "          WHEN NVL(N.TOTAL_PRODUTOS + N.VALOR_SERVICO, 0) = 0 OR NVL(N.DESCONTOS, 0) = 0 THEN 0"
    "          ELSE ROUND(N.DESCONTOS * (I.VALOR_MERCADORIA * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO)) / 100, 2)"
    "     END, 2)";

/// Oracle's ROUND to cents: halves away from zero (a value a hair below a half, from its binary
/// form, is taken as the half it was written as).
inline double ArredondaCentavos(double v) {
  return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0;
}

}  // namespace suite
