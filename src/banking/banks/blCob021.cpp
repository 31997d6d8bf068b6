// blCob021.cpp - rules of bank 021, Banestes.
//
// The nosso número has two check digits. The free field is the ASBACE key:
// 23 digits (nosso número, account with digit, "4", "021") followed by a
// double digit, Modulo 10 then Modulo 11, where a Modulo 11 remainder of 1
// raises the first digit by one until it differs (DigitoDuploAsbace).
#include "banking/Bancos.h"

namespace banking {

std::string DigitoDuploAsbace(std::string_view s) {
  // first digit: weights 2,1,2,1… from the right, products above 9 less 9
  int soma = 0;
  int peso = 2;
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] < '0' || s[i] > '9')
      throw platform::EConvertError("'" + std::string(1, s[i]) + "' is not a valid integer value");
    int p = (s[i] - '0') * peso;
    soma += p > 9 ? p - 9 : p;
    peso = 3 - peso;
  }
  int a = soma % 10 == 0 ? 0 : 10 - soma % 10;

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

class TblBanco021 final : public TblBancoBase {
 public:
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

  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override {
    RemessaIndisponivel("021", GetNomeBanco());
  }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override {
    RetornoIndisponivel("021", GetNomeBanco());
  }
};

std::unique_ptr<TblBancoBase> cria() { return std::make_unique<TblBanco021>(); }

}  // namespace

void RegistraTblBanco021() { RegistraClasseBanco("TblBanco021", cria); }

}  // namespace banking
