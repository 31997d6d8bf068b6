// blCob409.cpp - rules of bank 409, Unibanco.
//
// Free field: "04", due date as yymmdd, agency and its digit, nosso número
// (10), its digit d1 and d2 = Modulo 11 of "1" + nosso número + d1. No bank
// files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Computes the check digit, the bar code free field and the printed texts of one title. The digit
// of the ten-wide nosso número comes first, because the second digit is taken over a string that
// already contains it. Bar code and slip build that string separately, so they agree only while
// both keep the same widths and the leading "1".
class TblBanco409 final : public BancoCodigo {
 public:
  TblBanco409() : BancoCodigo("409", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "UNIBANCO"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(Z(t.NossoNumero, 10), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string nn = Z(t.NossoNumero, 10);
    const std::string d1 = CalcularDigitoNossoNumero(t);
    // The parts fill the 25 positions of a free field: 2 + 6 + 4 + 1 + 10 + 1 + 1. A due date of 5
    // March 2024 enters as "240305".
    return "04" + platform::FormatDateTime("yymmdd", t.DataVencimento) + Z(c.CodigoAgencia, 4) +
           Z(c.DigitoAgencia, 1) + nn + d1 + Modulo11("1" + nn + d1, 9);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = D(c.CodigoAgencia, 4) + "-" + Z(c.DigitoAgencia, 1) + "/" +
                            Z(t.Cedente.CodigoCedente, 6) + "-" +
                            Z(t.Cedente.DigitoCodigoCedente, 1);
    // Number and first digit are joined before the second digit is computed, as in the free field.
    const std::string base = Z(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t);
    ANossoNumero = "1/" + base + "/" + Modulo11("1" + base, 9);
    ACarteira = E(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco409() { RegistraBanco<TblBanco409>("TblBanco409"); }

}  // namespace banking
