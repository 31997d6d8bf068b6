// ValorTitulo.h - the net amount of a payable title on a day, from its row.
//
// Pure arithmetic on money (Currency) and day numbers; no database, no
// forms. The editor fills TituloValores from its title row and today's date
// (ValorLiquidoHoje) and shows the result.
#pragma once

#include "platform/Currency.h"

#include <optional>

namespace payables {

/// A day as a whole count of days (the platform's date part); weekday 0 is Sunday.
struct Dia {
  long numero = 0;
  int diaSemana = 0;
};

struct TituloValores {
  bool baixado = false;             ///< DATA_BAIXA set
  platform::Currency valor, abatimento, multa, moraDiaria, valorJuros;
  platform::Currency desconto, descontoDiario, taxaBoleto;
  bool descontoPercentual = true;   ///< DESC_TIPO_DESCONTO "%"
  std::optional<Dia> vencimentoOriginal;
  std::optional<long> dataDesconto;
};

/// The net amount payable on `hoje`: 0 when settled; fine and daily interest
/// only past the effective due date (a Saturday or Sunday due date is paid
/// on the Monday after without them) and never without an original due date;
/// with an abatement only one discount applies; the boleto fee is added.
platform::Currency ValorLiquido(const TituloValores& t, Dia hoje);

}  // namespace payables
