// ChavePix.h - the PIX key types of a payment modality: their codes and captions,
// the typing filter, the length limit and the exit check of a key, as one table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace payables {

struct TipoChavePix {
  const char* codigo;   ///< TIPO_CHAVE
  const char* legenda;  ///< caption in the key-type group
  std::size_t tamanhoMaximo;
  bool somenteDigitos;  ///< the typing filter drops anything but digits and backspace
};

/// By position in the key-type group; "05" is offered by Banrisul only.
inline constexpr std::array<TipoChavePix, 5> kTiposChavePix{{
    {"01", "Telefone", 14, true},
    {"02", "E-mail", 77, false},
    {"03", "CPF/CNPJ", 14, true},
    {"04", "Chave Aleatória", 36, false},
    {"05", "Dados Bancários", 36, false},
}};

/// The maximum key length of a position (-1 or beyond the table: no type, 36).
inline std::size_t TamanhoMaximoChavePix(int posicao) {
  if (posicao < 0 || posicao >= static_cast<int>(kTiposChavePix.size())) return 36;
  return kTiposChavePix[static_cast<std::size_t>(posicao)].tamanhoMaximo;
}

/// Whether the typed key character is kept; a Telefone key of one digit becomes "+55" and
/// that digit first (`texto` is the memo's text before the key).
inline bool FiltraTeclaChavePix(int posicao, std::string& texto, char tecla) {
  constexpr char kBackspace = 8;
  if (posicao != 0 && posicao != 2) return true;
  if ((tecla < '0' || tecla > '9') && tecla != kBackspace) return false;
  if (posicao == 0 && texto.size() == 1 && texto[0] >= '0' && texto[0] <= '9') texto = "+55" + texto;
  return true;
}

/// The exit check's message ("" when the key passes): E-mail needs an "@", CPF/CNPJ 11 or 14
/// characters (no check digit); a blank key always passes.
inline std::string VerificaChavePix(int posicao, std::string_view chave) {
  const std::size_t i = chave.find_first_not_of(' ');
  if (i == std::string_view::npos) return "";
  const std::string_view aparada = chave.substr(i, chave.find_last_not_of(' ') - i + 1);
  if (posicao == 1 && chave.find('@') == std::string_view::npos)
    return "O padrão do Tipo Chave E-mail está incorreto\nFavor verificar.";
  if (posicao == 2 && aparada.size() != 11 && aparada.size() != 14)
    return "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\nFavor verificar.";
  return "";
}

/// The key as stored: the letters a to z in upper case, nothing else changed.
inline std::string MaiusculaChavePix(std::string_view chave) {
  std::string s(chave);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace payables
