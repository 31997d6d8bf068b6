// Bancos.h - entry points of the bank units and the helpers their rules share.
//
// Only the bank units and the registry include this. The short formatters
// follow the notation of the rule tables: Z(x, n) right-aligned and
// zero-filled, E(x, n) left-aligned with blanks, D(x, n) right-aligned with
// blanks, EZ(x, n) left-aligned and zero-filled on the right.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "banking/BancoBase.h"
#include "banking/Digitos.h"
#include "banking/blCobranca.h"

namespace banking {

void RegistraTblBanco001();
void RegistraTblBanco004();
void RegistraTblBanco021();
void RegistraTblBanco033();
void RegistraTblBanco104();
void RegistraTblBanco212();
void RegistraTblBanco224();
void RegistraTblBanco237();
void RegistraTblBanco246();
void RegistraTblBanco275();
void RegistraTblBanco329();
void RegistraTblBanco341();
void RegistraTblBanco347();
void RegistraTblBanco356();
void RegistraTblBanco399();
void RegistraTblBanco409();
void RegistraTblBanco422();
void RegistraTblBanco453();
void RegistraTblBanco457();
void RegistraTblBanco479();
void RegistraTblBanco604();
void RegistraTblBanco643();
void RegistraTblBanco653();
void RegistraTblBanco707();
void RegistraTblBanco745();
void RegistraTblBanco748();
void RegistraTblBanco756();

/// Julian date of bank 399: day of the year then the year's last digit (45 of 2025: 455).
int DataJuliano(platform::TDateTime DT);

/// The double check digit of bank 021 for a digit text.
std::string DigitoDuploAsbace(std::string_view s);

/// Modulo 10 of agency (4), wallet (3) and nosso número (10): the digit of
/// bank 212, which banks 224, 246, 604, 643 and 707 share.
std::string DigitoBanco212(const TblTitulo& t);
/// Agency (4), wallet (3), agreement (7), nosso número (10) and that digit.
std::string CampoLivreBanco212(const TblTitulo& t);

namespace regra {

inline std::string Z(std::string_view x, int n) { return FormatarCampo(x, n, false, '0'); }
inline std::string E(std::string_view x, int n) { return FormatarCampo(x, n, true, ' '); }
inline std::string D(std::string_view x, int n) { return FormatarCampo(x, n, false, ' '); }
inline std::string EZ(std::string_view x, int n) { return FormatarCampo(x, n, true, '0'); }

/// The first n characters (code points) of x.
std::string Primeiros(std::string_view x, std::size_t n);
/// Characters de..ate (1-based, inclusive) of x, clamped.
std::string Trecho(std::string_view x, std::size_t de, std::size_t ate);

/// Remainder of Modulo11 base 7: 1 gives "P", 0 gives "0", else 11 − r.
std::string DigitoP(std::string_view base);

/// The payee's account and the payee of a title.
const TblContaBancaria& Conta(const TblTitulo& t);

/// Two digits of the year the title belongs to: its document date, else its
/// due date, else the clock's date.
std::string AnoTitulo(const TblTitulo& t);

/// "Geração de arquivo remessa não está disponível para o banco %s - %s".
[[noreturn]] void RemessaIndisponivel(std::string_view codigo, std::string_view nome);
/// "Processamento de arquivo retorno não está disponível para o banco %s - %s".
[[noreturn]] void RetornoIndisponivel(std::string_view codigo, std::string_view nome);
/// The wording of banks 347 and 604 for their return files.
[[noreturn]] void RetornoIndisponivelComoRemessa(std::string_view codigo, std::string_view nome);

/// The bank-file writer or reader installed for the code; without one, the
/// not-available messages above.
bool RemessaInstalada(std::string_view codigo, std::string_view nome, TblCobranca& ACobranca,
                      platform::TStringList& Remessa);
bool RetornoInstalado(std::string_view codigo, std::string_view nome, TblCobranca& ACobranca,
                      platform::TStringList& Retorno);

}  // namespace regra
}  // namespace banking
