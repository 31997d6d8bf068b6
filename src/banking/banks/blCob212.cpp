// blCob212.cpp - rules of bank 212, Banco Original.
//
// Its digit (Modulo 10 of agency, wallet and nosso número) and free field
// (agency, wallet, agreement, nosso número, digit) are shared by several
// banks of the same layout, which call DigitoBanco212 and CampoLivreBanco212.
#include "banking/Bancos.h"

namespace banking {

using namespace regra;

std::string DigitoBanco212(const TblTitulo& t) {
  return Modulo10(Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.NossoNumero, 10));
}

std::string CampoLivreBanco212(const TblTitulo& t) {
  return Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.Cedente.CodigoConvenio, 7) +
         Z(t.NossoNumero, 10) + DigitoBanco212(t);
}

namespace {

class TblBanco212 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return " Banco Original S/A"; }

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
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" + Z(t.Carteira, 3) + "/" +
                   Z(t.NossoNumero, 10) + "-" + DigitoBanco212(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("212", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("212", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco212>(); }

}  // namespace

void RegistraTblBanco212() { RegistraClasseBanco("TblBanco212", cria); }

}  // namespace banking
