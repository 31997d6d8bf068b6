// Valores.h - number, variant and date helpers.
//
// Reading typed amounts in the Brazilian form, rounding to a number of
// decimals, Null defaults, month names and split date-times.
#pragma once

#include "platform/SysUtils.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

/// "1.234,56" gives 1234.56: dots dropped, comma read as the decimal mark whatever
/// the settings; Padrao when the rest is not a number.
double TextoParaValor(std::string_view Texto, double Padrao);
/// Valor rounded to Casas decimals, halves to the even neighbour, in extended precision.
double TruncaDecimais(double Valor, std::uint8_t Casas);
/// Valor unless it is Null (Empty is not Null).
platform::Variant NvlVariant(const platform::Variant& Valor, const platform::Variant& Padrao);
/// Verdadeiro when Condicao converts to true; a Null condition raises EVariantError.
platform::Variant IIF(const platform::Variant& Condicao, const platform::Variant& Verdadeiro,
                      const platform::Variant& Falso);
/// "Janeiro" to "Dezembro"; "" outside 1 to 12.
std::string NomeMes(std::uint8_t Mes);

struct DataHoraDecodificada {
  std::uint16_t Ano, Mes, Dia, Hora, Minuto, Segundo, Milissegundo;
};
/// The seven parts of a date-time.
DataHoraDecodificada DecodificaDataHora(platform::TDateTime Data);

}  // namespace core
