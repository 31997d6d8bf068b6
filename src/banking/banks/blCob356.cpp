// blCob356.cpp - rules of bank 356, Banco Real ABN AMRO.
//
// Free field: agency, account (7), Modulo 10 of nosso número (13), agency
// and account, nosso número (13). No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco356 final : public TblBancoBase {
 public:
  std::string GetNomeBanco() const override { return "Banco Real ABN AMRO"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Modulo10(Z(t.NossoNumero, 15) + Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7));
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

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("356", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("356", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco356>(); }

}  // namespace

void RegistraTblBanco356() { RegistraClasseBanco("TblBanco356", cria); }

}  // namespace banking
