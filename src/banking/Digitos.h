// Digitos.h - check digits and field formatting shared by the boleto code.
//
// Pure routines over text: the modulus-10 and modulus-11 families used by the
// barcode, the payment line and the bank rules, the due-date factor, and the
// fixed-width field formatting of the bank files and free fields. Digit
// strings hold the characters '0' to '9'; any other character throws
// platform::EConvertError with the platform's integer-conversion wording.
#pragma once

#include <string>
#include <string_view>

#include "platform/SysUtils.h"

namespace banking {

/// Whole days from 07/10/1997 to the date, toward zero, as text ("-3" before it).
std::string CalcularFatorVencimento(platform::TDateTime vencimento);

/// The four barcode digits of the due date: days up to 9999 as they are, then
/// 1000 again on 22/02/2025 and every 9000 days after. "" before 07/10/1997.
std::string FatorVencimentoCodigoBarra(platform::TDateTime vencimento);

/// Weights 2,1,2,1… from the right, digits of the products summed; 10 gives 0.
std::string Modulo10(std::string_view Valor);

/// Weights 2..Base from the right; Resto gives the plain remainder ("0".."10"),
/// else 11 − r with 0 for remainders 0 and 1.
std::string Modulo11(std::string_view Valor, int Base = 9, bool Resto = false);
/// Modulo11 with Base 9, Resto false.
std::string Modulo11Base9(std::string_view Valor);
/// As Modulo11, but remainder 0 gives 1 and remainder 1 gives 0.
std::string Modulo11Alternativo(std::string_view Valor, int Base = 9, bool Resto = false);
/// Sum of digit × "019731973197319731973"[i] mod 10; more than 21 digits throws.
std::string Modulo10Ponderado(std::string_view Valor);

/// Integer forms of the above, for callers that need the number.
int Modulo10Valor(std::string_view Valor);
int Modulo11Resto(std::string_view Valor, int Base);

/// Upper case, trimmed, accents folded to ASCII, then cut or padded to exactly
/// Tamanho characters; right-aligned keeps the rightmost characters. A pad that
/// is not an ASCII letter or digit becomes a space. Input is UTF-8.
std::string FormatarCampo(std::string_view Texto, int Tamanho, bool AlinharEsquerda,
                          char Preenchimento);
/// FormatarCampo written into Destino[0, Tamanho) without allocating.
void FormatarCampoEm(char* Destino, std::size_t Tamanho, std::string_view Texto,
                     bool AlinharEsquerda, char Preenchimento);

/// The value laid into an edit mask ("!000\.000\.000\-00;0; "); a mask that
/// saves literals takes the value as typed with them.
std::string FormatarMascara(std::string_view Mascara, std::string_view Valor);

/// From the first "-" or digit 1..9 to the end; "" when there is none.
std::string RemoverZerosEsquerda(std::string_view Texto);

/// Characters (UTF-8 code points) in the text.
std::size_t Comprimento(std::string_view texto);

/// True when the text is non-empty and all '0'..'9'.
bool SoDigitos(std::string_view texto);

}  // namespace banking
