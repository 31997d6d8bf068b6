// blCob479.cpp - rules of bank 479, BankBoston.
//
// Free field: payee code (9), nosso número (14), its digit, "8". No bank
// files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco479 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "Bank Boston"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(Z(t.NossoNumero, 8), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    return Z(t.Cedente.CodigoCedente, 9) + Z(t.NossoNumero, 14) + CalcularDigitoNossoNumero(t) +
           "8";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = c.CodigoAgencia + "/" + t.Cedente.CodigoCedente;
    ANossoNumero = D(t.NossoNumero, 14) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = E(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("479", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("479", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco479>(); }

}  // namespace

void RegistraTblBanco479() { RegistraClasseBanco("TblBanco479", cria); }

}  // namespace banking
