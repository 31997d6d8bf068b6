// blCob399.cpp - rules of bank 399, HSBC.
//
// Registered collection (CobrancaRegistrada not 0): nosso número (10) with a
// Modulo 11 base 7 digit, agency, account part, "001". Unregistered (0):
// payee code (7), nosso número less its last three characters (13), the
// title's Julian date (4) and "2". No bank files.
#include "banking/Bancos.h"

namespace banking {

int DataJuliano(platform::TDateTime DT) {
  int ano = 0, mes = 0, dia = 0;
  platform::DecodeDate(DT, ano, mes, dia);
  const int diaDoAno =
      static_cast<int>(platform::DateOf(DT) - platform::EncodeDate(ano, 1, 1)) + 1;
  return diaDoAno * 10 + ano % 10;
}

namespace {
using namespace regra;

// Account part of the registered free field and of the printed agency text.
std::string parteConta(const TblContaBancaria& c, bool impresso) {
  const std::string sep = impresso ? "-" : "";
  if (c.BancoCorrespondente == "637") {
    if (Comprimento(c.DigitoConta) == 1) return Z(c.NumeroConta, 6) + sep + c.DigitoConta;
    if (!impresso) return Z(c.NumeroConta, 5) + c.DigitoConta;
  }
  return Z(c.NumeroConta, 5) + sep + Z(c.DigitoConta, 2);
}

class TblBanco399 final : public BancoCodigo {
 public:
  TblBanco399() : BancoCodigo("399", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "HSBC"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    if (t.CobrancaRegistrada != 0) return Modulo11(Z(t.NossoNumero, 10), 7);
    return Modulo11(t.NossoNumero, 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    if (t.CobrancaRegistrada != 0) {
      const std::string nn = Z(t.NossoNumero, 10);
      return nn + Modulo11(nn, 7) + Z(c.CodigoAgencia, 4) + parteConta(c, false) + "001";
    }
    const std::size_t n = Comprimento(t.NossoNumero);
    return Z(t.Cedente.CodigoCedente, 7) + Z(Primeiros(t.NossoNumero, n > 3 ? n - 3 : 0), 13) +
           Z(t.DataJuliana, 4) + "2";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& /*ACarteira*/,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AEspecieDocumento = "";
    if (t.CobrancaRegistrada != 1) return;
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + parteConta(c, true);
    ANossoNumero = Z(t.NossoNumero, 10) + "-" + CalcularDigitoNossoNumero(t);
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco399() { RegistraBanco<TblBanco399>("TblBanco399"); }

}  // namespace banking
