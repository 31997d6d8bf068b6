// blCob224.cpp - rules of bank 224, Banco Fibra.
//
// Digit and free field as bank 212; its own printed texts. Bank files are
// declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco224 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "BANCO FIBRA"; }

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
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 9) +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(c.CodigoAgencia, 4) + "/" + Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 10) +
                   "-" + DigitoBanco212(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = c.UsoBanco;
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override { return false; }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override { return false; }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco224>(); }

}  // namespace

void RegistraTblBanco224() { RegistraClasseBanco("TblBanco224", cria); }

}  // namespace banking
