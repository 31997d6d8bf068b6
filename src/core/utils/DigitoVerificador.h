// DigitoVerificador.h - check digits of fiscal and banking numbers.
//
// The system's routines keep their contract: a character that is not a
// digit where a digit is read raises platform::EConvertError (except in
// CalculaDigitoModulo, which skips it). The Le* readers are the same checks
// as a status plus the offset of the fault, for callers that must not throw.
#pragma once

#include "platform/SysUtils.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

/// Modulus 11 over the digits, weights 2..PesoMaximo from the right, restarting at 2.
/// Resto: the remainder itself ("0".."10"); else 11 - remainder, "0" when it is 0 or 1.
std::string CalculaDigitoModulo11(std::string_view Numero, int PesoMaximo, bool Resto);
/// Modulus 10 (weights 2,1 with product digits added) or 11 (weights 2..9); non-digits
/// skipped; any other modulus gives 0.
int CalculaDigitoModulo(std::string_view Numero, int Modulo);
/// "" when the 44-digit access key fits the invoice's data; else the messages, CR LF after each.
std::string ValidaChaveAcesso(std::string_view Chave, int UF, std::string_view CNPJ,
                              platform::TDateTime DataEmissao, int Modelo, int Serie, int Numero,
                              std::string_view CNPJAlternativo);
/// General check digit (position 5) of a boleto barcode; false under 5 characters,
/// missing positions up to 44 count as 0.
bool ValidaCodigoBarrasBoleto(std::string_view Codigo);
/// The three field digits (positions 10, 21, 32) of a payment line; false under 32 characters.
bool ValidaLinhaDigitavel(std::string_view Linha);
/// Check digit of a bank agency or account number, zero-filled to 7.
std::string DigitoContaBancaria(std::string_view Numero);
/// A CPF's two check digits (modulus 11, weights 10..2 then 11..2); dots, dashes and blanks are
/// ignored, anything else fails; eleven equal digits are no CPF.
bool ValidaCPF(std::string_view Documento);
/// A CNPJ's two check digits (modulus 11, weights 2..9 from the right); "./-" and blanks are
/// ignored, anything else fails; fourteen equal digits are no CNPJ.
bool ValidaCNPJ(std::string_view Documento);

enum class LeituraStatus { Ok, TamanhoInvalido, CaractereInvalido, DigitoInvalido };

struct LeituraResult {
  LeituraStatus status = LeituraStatus::Ok;
  std::size_t offset = 0;  ///< 0-based character: the non-digit, the failing check digit, or the length
  explicit operator bool() const { return status == LeituraStatus::Ok; }
  /// Portuguese text of the status.
  const char* description() const;
};

/// Exactly 44 digits whose check digit (the last) is right.
LeituraResult LeChaveAcesso(std::string_view Chave);
/// Exactly 44 digits whose general check digit is right.
LeituraResult LeCodigoBarrasBoleto(std::string_view Codigo);
/// Exactly 47 digits whose three field digits are right (the general digit is the barcode's).
LeituraResult LeLinhaDigitavel(std::string_view Linha);

}  // namespace core
