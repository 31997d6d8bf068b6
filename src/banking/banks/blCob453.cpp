// blCob453.cpp - rules of bank 453, Banco Rural.
//
// The digit is 10 − (weighted sum mod 10) over 21 digits (agency, contract
// type, contract and its digit, nosso número), 0 for a zero remainder.
// No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Turns a title and its account contract into a check digit, a free field and the slip texts. The
// digit covers agency and contract as well as the nosso número, so a changed contract gives the
// same number another digit. Bar code and slip both take it from the one method.
class TblBanco453 final : public BancoCodigo {
 public:
  TblBanco453() : BancoCodigo("453", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "BANCO RURAL"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string d = Modulo10Ponderado(Z(c.CodigoAgencia, 4) + Z(c.TipoContrato, 2) +
                                            Z(c.NumeroContrato, 7) + Z(c.DigitoContrato, 1) +
                                            Z(t.NossoNumero, 7));
    // The helper's result is used as a remainder and only its first character is read: "3" becomes
    // 10 - 3, so "7". Zero is handled apart because 10 - 0 would not fit in one digit.
    return d == "0" ? "0" : std::string(1, static_cast<char>('0' + 10 - (d[0] - '0')));
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    // The agency takes three positions here but four in the digit's input. The total is 1 + 3 + 2
    // + 7 + 1 + 7 + 1 + 3 = 25.
    return "0" + Z(c.CodigoAgencia, 3) + Z(c.TipoContrato, 2) + Z(c.NumeroContrato, 7) +
           Z(c.DigitoContrato, 1) + Z(t.NossoNumero, 7) + Z(CalcularDigitoNossoNumero(t), 1) +
           "000";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + " " + Z(c.TipoConta, 2) + "." +
                            Z(c.NumeroConta, 7) + "-" + c.DigitoConta;
    ANossoNumero = Z(t.NossoNumero, 7) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = "CV";
    AEspecieDocumento = "DM";
    AUsoBanco = Z(c.UsoBanco, 10);
  }
};

}  // namespace

void RegistraTblBanco453() { RegistraBanco<TblBanco453>("TblBanco453"); }

}  // namespace banking
