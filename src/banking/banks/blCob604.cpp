// blCob604.cpp - rules of bank 604, Banco Industrial do Brasil.
//
// Digit and free field as bank 212; its own printed texts. No bank files
// (its return message keeps the remittance wording).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco604 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "BANCO INDUSTRIAL DO BRASIL"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return DigitoBanco212(t);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    return CampoLivreBanco212(t);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" +
                            Z(t.Cedente.CodigoCedente, 8) + Z(t.Cedente.DigitoCodigoCedente, 1);
    ANossoNumero = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" + Z(t.Carteira, 3) + "/" +
                   Z(t.NossoNumero, 10) + "-" + DigitoBanco212(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("604", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivelComoRemessa("604", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco604>(); }

}  // namespace

void RegistraTblBanco604() { RegistraClasseBanco("TblBanco604", cria); }

}  // namespace banking
