// blCob748.cpp - rules of bank 748, Sicredi.
//
// k is the payee code (5), or the account (5) when that code is "00000" or
// empty. Free field: t = ("1" registered, else "3") + wallet (1) + nosso
// número with its digit (9) + agency + post (2) + k + "10", then Modulo 11
// of t. Bank files are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

std::string codigoK(const TblTitulo& t) {
  const std::string ced = Z(t.Cedente.CodigoCedente, 5);
  return ced == "00000" ? Z(Conta(t).NumeroConta, 5) : ced;
}

class TblBanco748 final : public BancoCodigo {
 public:
  TblBanco748() : BancoCodigo("748", ArquivosKind::Recusados) {}
  std::string GetNomeBanco() const override { return "SICREDI"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Modulo11(Z(c.CodigoAgencia, 4) + Z(c.PostoAgencia, 2) + codigoK(t) +
                        Z(t.NossoNumero, 8),
                    9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string s = std::string(t.CobrancaRegistrada == 1 ? "1" : "3") + Z(t.Carteira, 1) +
                          Z(t.NossoNumero + CalcularDigitoNossoNumero(t), 9) +
                          Z(c.CodigoAgencia, 4) + Z(c.PostoAgencia, 2) + codigoK(t) + "10";
    return s + Modulo11(s, 9);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4) + "." + c.PostoAgencia + "." + Z(t.Cedente.CodigoCedente, 5);
    ANossoNumero = Z(Primeiros(t.NossoNumero, 2), 2) + "/" + Z(Trecho(t.NossoNumero, 3, 8), 6) +
                   "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    if (!platform::Trim(c.UsoBanco).empty()) AUsoBanco = Z(c.UsoBanco, 7);
  }
};

}  // namespace

void RegistraTblBanco748() { RegistraBanco<TblBanco748>("TblBanco748"); }

}  // namespace banking
