// TituloBase.h - a title every bank test (and the benchmark) starts from,
// plain recomputations of the barcode digits that the tests hold the library
// to, and the message of an expected error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "banking/BancoBase.h"
#include "banking/blCobranca.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

namespace banking::teste {

/// Agency 1234-5, post 07, account 0012345-6, payee 7654321-8, agreement
/// 1234567, nosso número 12345678, wallet 09, R$ 1.234,56 due 10/03/2025,
/// issued 20/12/2024.
inline TblTitulo TituloBase(std::string_view banco) {
  RegistraClassesBanco();
  TblTitulo t;
  TblContaBancaria& c = t.Cedente.ContaBancaria;
  c.Banco.SetCodigo(banco);
  c.CodigoAgencia = "1234";
  c.DigitoAgencia = "5";
  c.PostoAgencia = "07";
  c.NumeroConta = "0012345";
  c.DigitoConta = "6";
  c.TipoContrato = "12";
  c.NumeroContrato = "3456789";
  c.DigitoContrato = "4";
  t.Cedente.CodigoCedente = "7654321";
  t.Cedente.DigitoCodigoCedente = "8";
  t.Cedente.CodigoConvenio = "1234567";
  t.Cedente.CodigoEmpresaBanco = "87654321";
  t.NossoNumero = "12345678";
  t.Carteira = "09";
  t.Parcela = "1";
  t.DataJuliana = "0695";
  t.ValorDocumento = platform::Currency::FromRaw(12345600);
  t.DataVencimento = platform::EncodeDate(2025, 3, 10);
  t.DataDocumento = platform::EncodeDate(2024, 12, 20);
  return t;
}

/// The what() of the E that f throws; "(sem erro)" when it throws none.
template <class E>
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(sem erro)";
}

// ---- plain recomputations, written apart from the library ----------------

/// Modulo 11 remainder with weights 2..9 from the right.
inline int RestoGeral(std::string_view digitos) {
  int soma = 0;
  int peso = 2;
  for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  return soma % 11;
}

/// General check digit of the 43 digits: 11 - r, and 1 where that gives 10 or 11.
inline char DigitoGeral(std::string_view corpo43) {
  const int r = RestoGeral(corpo43);
  const int d = 11 - r;
  return (d == 10 || d == 11) ? '1' : static_cast<char>('0' + d);
}

/// Modulo 10 of a payment-line field: weights 2,1 from the right, digit sums.
inline char DigitoCampo(std::string_view campo) {
  int soma = 0;
  bool dobra = true;
  for (auto it = campo.rbegin(); it != campo.rend(); ++it) {
    int p = (*it - '0') * (dobra ? 2 : 1);
    soma += p / 10 + p % 10;
    dobra = !dobra;
  }
  return static_cast<char>('0' + (10 - soma % 10) % 10);
}

/// The 44 digits from their parts.
inline std::string CodigoEsperado(std::string_view banco, std::string_view fator,
                                  std::string_view valor, std::string_view campoLivre) {
  const std::string corpo =
      std::string(banco) + "9" + std::string(fator) + std::string(valor) + std::string(campoLivre);
  return corpo.substr(0, 4) + DigitoGeral(corpo) + corpo.substr(4);
}

/// The 54-character payment line of a 44-digit code.
inline std::string LinhaEsperada(const std::string& c) {
  const std::string c1 = c.substr(0, 4) + c.substr(19, 5);
  const std::string c2 = c.substr(24, 10);
  const std::string c3 = c.substr(34, 10);
  return c1.substr(0, 5) + "." + c1.substr(5) + DigitoCampo(c1) + " " + c2.substr(0, 5) + "." +
         c2.substr(5) + DigitoCampo(c2) + " " + c3.substr(0, 5) + "." + c3.substr(5) +
         DigitoCampo(c3) + " " + c.substr(4, 1) + " " + c.substr(5, 14);
}

}  // namespace banking::teste
