// blCob643.cpp - rules of bank 643, Banco Pine.
//
// Digit and free field as bank 212; the printed nosso número has no dash
// before its digit. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco643 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "Banco Pine S/A"; }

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
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 7);
    ANossoNumero = Z(c.CodigoAgencia, 4) + "/" + Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 10) +
                   DigitoBanco212(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = c.UsoBanco;
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("643", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("643", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco643>(); }

}  // namespace

void RegistraTblBanco643() { RegistraClasseBanco("TblBanco643", cria); }

}  // namespace banking
