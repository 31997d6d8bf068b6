// blCob356.cpp - rules of bank 356, Banco Real ABN AMRO.
//
// Free field: agency, account (7), Modulo 10 of nosso número (13), agency
// and account, nosso número (13). Its nosso-número digit (DigitoBanco356) is
// shared with bank 275. No bank files.
#include "banking/Bancos.h"

namespace banking {

using namespace regra;

std::string DigitoBanco356(const TblTitulo& t) {
  const TblContaBancaria& c = Conta(t);
  return Modulo10(Z(t.NossoNumero, 15) + Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7));
}

namespace {

class TblBanco356 final : public BancoCodigo {
 public:
  TblBanco356() : BancoCodigo("356", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Banco Real ABN AMRO"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return DigitoBanco356(t);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string agConta = Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7);
    return agConta + Modulo10(Z(t.NossoNumero, 13) + agConta) + Z(t.NossoNumero, 13);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string agConta = Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(c.NumeroConta, 7) + "-" +
                            Modulo10(Z(t.NossoNumero, 7) + agConta);
    ANossoNumero = Z(t.NossoNumero, 7);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco356() { RegistraBanco<TblBanco356>("TblBanco356"); }

}  // namespace banking
