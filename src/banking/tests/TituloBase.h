// TituloBase.h - a title every bank test (and the benchmark) starts from,
// and the message of an expected error. Expected barcodes and payment lines
// are written out in the tests, never recomputed.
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

}  // namespace banking::teste
