// CustoItemNota.cpp - the cost of one entry-invoice line (see the header).
#include "entry_invoice/items/CustoItemNota.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace entry_invoice {

double Arredonda2(double valor) {
  // The cents read from the value's 15-digit text, as formatting reads a
  // double: 2.675 is 267.49999999999997 cents in binary and 267.5 as text.
  // The text moves the cents by at most half a unit of their 15th digit, so
  // cents farther than that from a half round the same without it.
  const double cents = valor * 100.0;
  double centavos;
  if (std::fabs(cents) < 1e15 &&
      std::fabs(cents - std::floor(cents) - 0.5) > std::fabs(cents) * 1e-14 + 1e-300) {
    centavos = std::round(cents);
  } else {
    char texto[40];
    std::snprintf(texto, sizeof texto, "%.15g", cents);
    centavos = std::round(std::strtod(texto, nullptr));  // halves away from zero
  }
  return centavos / 100.0 + 0.0;  // no negative zero
}

double DescontoNotaLinha(const TLinhaCusto& l) {
  const double share = l.TOTAL_PRODUTOS_NOTA != 0 ? l.VALOR_MERCADORIA * 100 / l.TOTAL_PRODUTOS_NOTA : 0;
  return Arredonda2(l.DESCONTOS_NOTA * share / 100);
}

double CreditoICMSLinha(const TLinhaCusto& l) {
  if (!l.CREDITA_ICMS) return 0;
  const double D = DescontoNotaLinha(l);
  const double V = Arredonda2(l.VALOR_MERCADORIA);
  const double base = Arredonda2(V - D - (V - D) * Arredonda2(l.REDUCAO_ICMS) / 100);
  if (base == 0) return 0;
  return Arredonda2(Arredonda2(l.ICMS) * base / 100);
}

double CalculaCustoItemNota(const TLinhaCusto& l) {
  const double share = l.TOTAL_PRODUTOS_NOTA != 0 ? l.VALOR_MERCADORIA * 100 / l.TOTAL_PRODUTOS_NOTA : 0;
  const double D = DescontoNotaLinha(l);
  const double A = Arredonda2(l.DESPESAS_ACESSORIAS_NOTA * share / 100);
  const double F = Arredonda2(l.VALOR_FRETE);
  const double ipi = l.CREDITA_IPI ? Arredonda2(l.IPI * l.VALOR_MERCADORIA / 100) : 0;
  const double icms = CreditoICMSLinha(l);
  const double pis = l.CREDITA_PIS ? Arredonda2(l.VALOR_PIS_NFE) : 0;
  const double cofins = l.CREDITA_COFINS ? Arredonda2(l.VALOR_COFINS_NFE) : 0;
  const double st = Arredonda2(l.VALOR_ICMS_ST);
  const double retido = l.VALOR_ICMS_ST_RETIDO > 0 && l.VALOR_ICMS_ST == 0 ? Arredonda2(l.VALOR_ICMS_ST_RETIDO) : 0;
  const double dif = Arredonda2(l.VALOR_DIFERENCIAL_ALIQUOTA);
  return Arredonda2(Arredonda2(l.VALOR_MERCADORIA) + Arredonda2(l.VALOR_IPI) - ipi - icms - pis - cofins - D + A +
                    F + st + retido + dif);
}

double ValorMercadoria(double bruto, double percentual, double valorDesconto) {
  const double desconto = percentual != 0 ? bruto * percentual / 100 : valorDesconto;
  return bruto - desconto;
}

bool ValorUnitarioDoTotal(double valorMercadoria, double percentual, double valorDesconto, double quantidade,
                          double& valorUnitario) {
  if (quantidade <= 0 || percentual >= 100) return false;
  const double bruto = percentual > 0 ? valorMercadoria / ((100 - percentual) / 100) : valorMercadoria + valorDesconto;
  valorUnitario = bruto / quantidade;
  return true;
}

}  // namespace entry_invoice
