// CodigoBarras.h - barcodes of what a payable pays: a boleto's payment line
// turned into its barcode, and the FEBRABAN collection barcode of utility and
// tribute bills (segment, value identifier, value, due date, the four blocks
// of its payment line). Pure code: nothing is read past the text.
#pragma once

#include "core/utils/DigitoVerificador.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace payables {

/// The 44-digit barcode of a 47-digit boleto payment line (separators already removed):
/// bank and currency (1-4), general digit (33), due factor and value (34-47), then the
/// free field (5-9, 11-20, 22-31). Nothing is checked; a short line gives a short barcode.
inline std::string LinhaDigitavelParaCodBarra(std::string_view linha) {
  auto parte = [&](std::size_t de, std::size_t ate) {  // characters de..ate, counted from 1
    if (de > linha.size()) return std::string_view{};
    return linha.substr(de - 1, ate - de + 1);
  };
  std::string s;
  s.reserve(44);
  s += parte(1, 4);
  s += parte(33, 33);
  s += parte(34, 47);
  s += parte(5, 9);
  s += parte(11, 20);
  s += parte(22, 31);
  return s;
}

/// A decoded utility or tribute barcode.
struct TCodBarFEBRABAN {
  std::string codigoBarra;
  std::string linhaDigitavelBloco1, linhaDigitavelBloco2, linhaDigitavelBloco3, linhaDigitavelBloco4;
  platform::TDateTime DataVencimento = 0;  ///< 0: no usable date
  std::int64_t Centavos = 0;               ///< characters 5-15; 0 when they are no number
  double Valor = 0;                        ///< Centavos / 100
  /// The payment line: the four blocks joined (48 digits for a whole barcode).
  std::string Linha() const {
    return linhaDigitavelBloco1 + linhaDigitavelBloco2 + linhaDigitavelBloco3 + linhaDigitavelBloco4;
  }
};

enum class StatusFEBRABAN { Ok, TamanhoExcedido, DigitoInvalido };

/// Modulus of a collection barcode's digits by its value identifier (its third character):
/// 10 for "6" and "7", 11 for any other.
inline int ModuloFEBRABAN(char identificadorValor) {
  return identificadorValor == '6' || identificadorValor == '7' ? 10 : 11;
}

namespace detalhe_codbar {

inline std::string_view parte(std::string_view s, std::size_t de, std::size_t n) {
  if (de > s.size()) return {};
  return s.substr(de - 1, n);
}

/// The date "yyyymmdd" at the start of the free field; 0 when it is no calendar date or when
/// the title's issue date is later.
inline platform::TDateTime vencimento(std::string_view codigo, platform::TDateTime emissao) {
  const std::string_view livre = parte(codigo, parte(codigo, 2, 1) == "6" ? 24 : 20, 25);
  if (livre.size() < 8) return 0;
  int campos[3] = {0, 0, 0};
  const int tamanhos[3] = {4, 2, 2};
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k)
    for (int n = 0; n < tamanhos[k]; ++n, ++i) {
      const char c = livre[i];
      if (c < '0' || c > '9') return 0;
      campos[k] = campos[k] * 10 + (c - '0');
    }
  platform::TDateTime d = 0;
  if (!platform::TryEncodeDate(campos[0], campos[1], campos[2], d)) return 0;
  return emissao > d ? 0 : d;
}

}  // namespace detalhe_codbar

/// Decodes a utility or tribute barcode into `dados` (cleared first): more than 44 characters
/// is TamanhoExcedido; a general digit (character 4) that is not the modulus digit of the other
/// 43 is DigitoInvalido (the blocks are then left without their digits). A shorter code passes
/// the length check and its digit decides. `emissao` is the title's issue date bounding the date.
inline StatusFEBRABAN ConverteCodBarFEBRABAN(std::string_view codigo, platform::TDateTime emissao,
                                             TCodBarFEBRABAN& dados) {
  using detalhe_codbar::parte;
  dados = TCodBarFEBRABAN{};
  if (codigo.size() > 44) return StatusFEBRABAN::TamanhoExcedido;
  dados.codigoBarra = std::string(codigo);
  dados.linhaDigitavelBloco1 = parte(codigo, 1, 11);
  dados.linhaDigitavelBloco2 = parte(codigo, 12, 11);
  dados.linhaDigitavelBloco3 = parte(codigo, 23, 11);
  dados.linhaDigitavelBloco4 = parte(codigo, 34, 11);
  const std::string_view valor = parte(codigo, 5, 11);
  bool numero = !valor.empty();
  std::int64_t centavos = 0;
  for (char c : valor) {
    if (c < '0' || c > '9') {
      numero = false;
      break;
    }
    centavos = centavos * 10 + (c - '0');
  }
  dados.Centavos = numero ? centavos : 0;
  dados.Valor = static_cast<double>(dados.Centavos) / 100.0;
  dados.DataVencimento = detalhe_codbar::vencimento(codigo, emissao);
  const int modulo = ModuloFEBRABAN(codigo.size() >= 3 ? codigo[2] : '\0');
  const std::string_view dv = parte(codigo, 4, 1);
  std::string semDigito(parte(codigo, 1, 3));
  semDigito += parte(codigo, 5, 40);
  if (dv.empty() || dv[0] < '0' || dv[0] > '9' || core::CalculaDigitoModulo(semDigito, modulo) != dv[0] - '0')
    return StatusFEBRABAN::DigitoInvalido;
  for (std::string* b : {&dados.linhaDigitavelBloco1, &dados.linhaDigitavelBloco2, &dados.linhaDigitavelBloco3,
                         &dados.linhaDigitavelBloco4})
    *b += static_cast<char>('0' + core::CalculaDigitoModulo(*b, modulo));
  return StatusFEBRABAN::Ok;
}

/// Whether the barcode has exactly 44 characters and a calendar due date not before `emissao`.
inline bool TemVencimentoCodBarFEBRABAN(std::string_view codigo, platform::TDateTime emissao) {
  return codigo.size() == 44 && detalhe_codbar::vencimento(codigo, emissao) > 0;
}

/// Whether a 12-character block of a collection payment line carries its own digit (the 12th),
/// by the modulus of `modulo` (ModuloFEBRABAN of block 1's third digit).
inline bool BlocoFEBRABANConfere(std::string_view bloco, int modulo) {
  if (bloco.size() != 12 || bloco[11] < '0' || bloco[11] > '9') return false;
  return core::CalculaDigitoModulo(bloco.substr(0, 11), modulo) == bloco[11] - '0';
}

/// The barcode of a whole collection payment line: the first 11 digits of each 12-digit block.
inline std::string CodBarDaLinhaFEBRABAN(std::string_view linha) {
  std::string s;
  for (std::size_t i = 0; i < linha.size(); i += 12) s += linha.substr(i, 11);
  return s;
}

}  // namespace payables
