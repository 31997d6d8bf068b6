// blCob246.cpp - rules of bank 246, Banco ABC do Brasil.
//
// Digit, free field and printed texts as bank 212. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco246 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "ABC do Brasil"; }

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
    RemessaIndisponivel("246", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("246", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco246>(); }

}  // namespace

void RegistraTblBanco246() { RegistraClasseBanco("TblBanco246", cria); }

}  // namespace banking
