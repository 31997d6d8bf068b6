// blCob275.cpp - rules of bank 275, Banco Real.
//
// Free field: agency, account and its digit, 13-digit nosso número; the
// digit is bank 356's (Modulo 10 of nosso número (15), agency and account).
// No bank files; the messages name this bank's own code.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco275 final : public BancoCodigo {
 public:
  TblBanco275() : BancoCodigo("275", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Banco Real S.A."; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return DigitoBanco356(t);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7) + Z(c.DigitoConta, 1) +
           Z(t.NossoNumero, 13);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(c.NumeroConta, 7) + "-" + c.DigitoConta;
    ANossoNumero = Z(t.NossoNumero, 15) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 1);
    AEspecieDocumento = "";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco275() { RegistraBanco<TblBanco275>("TblBanco275"); }

}  // namespace banking
