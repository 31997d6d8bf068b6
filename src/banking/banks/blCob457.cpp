// blCob457.cpp - rules of bank 457, UY3.
//
// Digit as bank 329 (Modulo 11 base 7 of wallet and nosso número, 1 gives
// "P"); free field agency, wallet, nosso número, account, "0". Bank files
// are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco457 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "UY3"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return DigitoP(Z(t.Carteira, 2) + Z(t.NossoNumero, 11));
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(t.Carteira, 2) + Z(t.NossoNumero, 11) +
           Z(c.NumeroConta, 7) + "0";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    const TblCedente& ced = t.Cedente;
    const int w = std::max<int>(7, static_cast<int>(Comprimento(ced.CodigoCedente)));
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" +
                            Z(ced.CodigoCedente, w) + "-" + ced.DigitoCodigoCedente;
    ANossoNumero =
        Z(t.Carteira, 2) + "/" + Z(t.NossoNumero, 11) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = c.UsoBanco;
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override { return false; }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override { return false; }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco457>(); }

}  // namespace

void RegistraTblBanco457() { RegistraClasseBanco("TblBanco457", cria); }

}  // namespace banking
