// Valores.cpp - number, variant and date helpers.
//
// Parsing and date arithmetic are the platform's (SysUtils.h); this unit
// only adds the library's conventions on top.
#include "core/utils/Valores.h"

#include <array>
#include <cmath>

namespace core {

// Dots are dropped wherever they stand, so "1.5" reads as 15, not 1.5. The comma becomes whatever
// separator the settings hold, because TryStrToFloat parses with those same settings.
double TextoParaValor(std::string_view Texto, double Padrao) {
  const char decimal = platform::FormatSettings().DecimalSeparator;
  std::string limpo;
  limpo.reserve(Texto.size());
  for (char c : Texto) {
    if (c == '.') continue;
    limpo += c == ',' ? decimal : c;
  }
  double valor = 0;
  return platform::TryStrToFloat(limpo, valor) ? valor : Padrao;
}

// Scales, rounds to an integer and scales back: 0.125 with 2 places becomes 12.5, then 12, then
// 0.12, while 0.375 becomes 37.5, then 38, then 0.38.
double TruncaDecimais(double Valor, std::uint8_t Casas) {
  const long double fator = std::pow(10.0L, static_cast<long double>(Casas));
  return static_cast<double>(static_cast<long double>(platform::Round(Valor * fator)) / fator);
}

platform::Variant NvlVariant(const platform::Variant& Valor, const platform::Variant& Padrao) {
  return platform::VarIsNull(Valor) ? Padrao : Valor;
}

platform::Variant IIF(const platform::Variant& Condicao, const platform::Variant& Verdadeiro,
                      const platform::Variant& Falso) {
  // An ordinary function, so both alternatives are evaluated before the choice is made; an
  // expression that is only valid on one branch still runs.
  return Condicao.AsBoolean() ? Verdadeiro : Falso;
}

std::string NomeMes(std::uint8_t Mes) {
  static const std::array<const char*, 12> kNomes = {
      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // The range test comes before the index, since month 0 would otherwise read kNomes[-1].
  return Mes >= 1 && Mes <= 12 ? kNomes[Mes - 1] : "";
}

DataHoraDecodificada DecodificaDataHora(platform::TDateTime Data) {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
  platform::DecodeDate(Data, ano, mes, dia);
  platform::DecodeTime(Data, hora, minuto, segundo, ms);
  return {std::uint16_t(ano),    std::uint16_t(mes),     std::uint16_t(dia), std::uint16_t(hora),
          std::uint16_t(minuto), std::uint16_t(segundo), std::uint16_t(ms)};
}

}  // namespace core
