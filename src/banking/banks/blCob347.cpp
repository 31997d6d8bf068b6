// blCob347.cpp - rules of bank 347, Sudameris.
//
// Free field: agency, payee code (7), Modulo 10 of nosso número (13), agency
// and payee code, nosso número (13). No bank files (its return message
// keeps the remittance wording).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Computes two unrelated check digits and the texts and free field of a title. The Modulo 10 digit
// made here goes into the free field, giving 4 + 7 + 1 + 13 = 25 characters, and closes the
// printed agency text, so both must keep using this one function. The Modulo 11 digit from
// CalcularDigitoNossoNumero enters neither of them.
std::string digitoCampo(const TblTitulo& t) {
  return Modulo10(Z(t.NossoNumero, 13) + Z(Conta(t).CodigoAgencia, 4) +
                  Z(t.Cedente.CodigoCedente, 7));
}

// A kind without a code gives an empty text, unlike the "99" of bank 341's table.
std::string especie(TEspecieDocumento e) {
  using E = TEspecieDocumento;
  if (e == E::edDuplicataMercantil || e == E::edDuplicataMercantialIndicacao) return "01";
  if (e == E::edDuplicataServico || e == E::edDuplicataServicoIndicacao) return "08";
  if (e == E::edNotaSeguro) return "03";
  if (e == E::edRecibo) return "05";
  return "";
}

class TblBanco347 final : public BancoCodigo {
 public:
  TblBanco347() : BancoCodigo("347", ArquivosKind::RetornoComoRemessa) {}
  std::string GetNomeBanco() const override { return "SUDAMERIS"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    // Uses nosso número at width 6, not the 13 of the other digit, so the base is 2 + 6 = 8
    // characters.
    return Modulo11(Z(t.Carteira, 2) + Z(t.NossoNumero, 6), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4) + Z(t.Cedente.CodigoCedente, 7) + digitoCampo(t) +
           Z(t.NossoNumero, 13);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4) + "." + Z(t.Cedente.CodigoCedente, 7) + "." + digitoCampo(t);
    // Printed without a check digit.
    ANossoNumero = Z(t.NossoNumero, 13);
    ACarteira = E(t.Carteira, 2);
    AEspecieDocumento = especie(t.EspecieDocumento);
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco347() { RegistraBanco<TblBanco347>("TblBanco347"); }

}  // namespace banking
