// ChaveBoleto.h - scrambling of the boleto homologation key.
//
// The key text is stored scrambled with the caller's key followed by an
// installation-wide text of 47 characters, read from the deployment setting
// kSettingTextoCifra (the built-in default when unset or empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

/// Name of the deployment setting with the fixed scrambling text.
inline constexpr std::string_view kSettingTextoCifra = "TextoCifraChaveBoleto";

/// "E" scrambles into upper-case hex pairs after a random first pair; "D" restores;
/// any other Modo gives "". "D" raises platform::EConvertError on a text that is not
/// an even number (4 or more) of hexadecimal digits.
std::string CifraChaveBoleto(std::string_view Modo, std::string_view Texto, std::string_view Chave);
/// "E" with the given first value, for reproducible output.
std::string CifraChaveBoletoInicio(std::string_view Texto, std::string_view Chave,
                                   std::uint8_t Inicio);
/// The warning shown when boleto printing is not homologated for an account and collection type.
std::string MensagemContaNaoHomologada(std::string_view Conta, double IdEspecieCobranca);

}  // namespace core
