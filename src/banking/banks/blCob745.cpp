// blCob745.cpp - rules of bank 745, Citibank.
//
// Free field: "3", wallet (3), agreement trimmed (9), nosso número (11), its
// Modulo 11 digit. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Derives the digit, free field and slip texts of a title, identifying the payee by agreement
// instead of account number. The digit is computed over eleven positions and reused by both the
// bar code and the slip.
class TblBanco745 final : public BancoCodigo {
 public:
  TblBanco745() : BancoCodigo("745", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "CITIBANK"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11Base9(Z(t.NossoNumero, 11));
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    // The agreement is trimmed before filling so that stray blanks do not take up its nine
    // positions. The total is 1 + 3 + 9 + 11 + 1 = 25.
    return "3" + Z(t.Carteira, 3) + Z(platform::Trim(t.Cedente.CodigoConvenio), 9) +
           Z(t.NossoNumero, 11) + CalcularDigitoNossoNumero(t);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& /*ACarteira*/,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4) + "/" + Z(platform::Trim(t.Cedente.CodigoConvenio), 9);
    // The slip shows the number at width 10, but its digit still comes from the eleven-wide form.
    ANossoNumero = Z(t.NossoNumero, 10) + "-" + CalcularDigitoNossoNumero(t);
    // Other document kinds leave the caller's text as it was.
    if (t.EspecieDocumento == TEspecieDocumento::edDuplicataMercantil) AEspecieDocumento = "DM";
    else if (t.EspecieDocumento == TEspecieDocumento::edDuplicataMercantialIndicacao)
      AEspecieDocumento = "DMI";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco745() { RegistraBanco<TblBanco745>("TblBanco745"); }

}  // namespace banking
