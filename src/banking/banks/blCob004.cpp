// blCob004.cpp - rules of bank 004, Banco do Nordeste.
//
// Seven-digit nosso número with a Modulo 11 digit; the free field carries
// agency, account and its digit, nosso número and digit, wallet. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco004 final : public BancoCodigo {
 public:
  TblBanco004() : BancoCodigo("004", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "BANCO DO NORDESTE"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(Z(t.NossoNumero, 7), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7) + Z(c.DigitoConta, 1) +
           Z(t.NossoNumero, 7) + Z(CalcularDigitoNossoNumero(t), 1) + Z(t.Carteira, 2) + "000";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" +
                            Z(t.Cedente.CodigoCedente, 7) + "-" + t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(t.NossoNumero, 7) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco004() { RegistraBanco<TblBanco004>("TblBanco004"); }

}  // namespace banking
