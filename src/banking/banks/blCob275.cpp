// blCob275.cpp - rules of bank 275, Banco Real.
//
// Free field: agency, account and its digit, 13-digit nosso número; the
// digit is Modulo 10 of nosso número (15), agency and account. No bank files;
// the messages name this bank's own code.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco275 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "Banco Real S.A."; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Modulo10(Z(t.NossoNumero, 15) + Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7));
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

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("275", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("275", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco275>(); }

}  // namespace

void RegistraTblBanco275() { RegistraClasseBanco("TblBanco275", cria); }

}  // namespace banking
