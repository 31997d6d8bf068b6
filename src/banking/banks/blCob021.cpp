// blCob021.cpp - rules of bank 021, Banestes.
//
// The nosso número has two check digits. The free field is the ASBACE key:
// 23 digits (nosso número, account with digit, "4", "021") followed by a
// double digit, Modulo 10 then Modulo 11, where a Modulo 11 remainder of 1
// raises the first digit by one until it differs (DigitoDuploAsbace).
#include "banking/Bancos.h"

namespace banking {

std::string DigitoDuploAsbace(std::string_view s) {
  // first digit: Modulo 10 (weights 2,1,2,1… from the right)
  int a = Modulo10Valor(s);

  // second digit; a remainder of 1 raises the first digit (at most twice:
  // each step shifts the weighted sum by 2, so only one value of a gives 1)
  std::string base(s);
  base.push_back('0');
  for (;;) {
    base.back() = static_cast<char>('0' + a);
    const int r = Modulo11Resto(base, 7);
    if (r == 1) {
      a = (a + 1) % 10;
      continue;
    }
    const int b = r == 0 ? 0 : 11 - r;
    return std::string{static_cast<char>('0' + a), static_cast<char>('0' + b)};
  }
}

namespace {
using namespace regra;

class TblBanco021 final : public BancoCodigo {
 public:
  TblBanco021() : BancoCodigo("021", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "BANESTES"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const std::string nn = Z(t.NossoNumero, 8);
    const std::string d1 = Modulo11(nn, 9);
    return d1 + Modulo11(nn + d1, 10);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string s =
        Z(t.NossoNumero, 8) + Z(Primeiros(c.NumeroConta + c.DigitoConta, 11), 11) + "4" + "021";
    return s + DigitoDuploAsbace(s);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 11) + "-" +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(t.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco021() { RegistraBanco<TblBanco021>("TblBanco021"); }

}  // namespace banking
