// blCob422.cpp - rules of bank 422, Safra.
//
// Free field: "7", agency (5), account (8), payee-code digit, nosso número
// (8), its alternative Modulo 11 digit, "2". No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Builds the digit, free field and slip texts of a title from its payee and bank account. The
// digit method is the common source: the bar code and the printed nosso número both call it, and
// all three bring the number to eight positions first, so that width has to change in every place
// together.
class TblBanco422 final : public BancoCodigo {
 public:
  TblBanco422() : BancoCodigo("422", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Banco Safra"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11Alternativo(Z(t.NossoNumero, 8), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    // The widths give the 25 positions of a free field: 1 + 5 + 8 + 1 + 8 + 1 + 1. The account
    // number goes in without its own digit; the single digit after it is the payee code's.
    return "7" + Z(c.CodigoAgencia, 5) + Z(c.NumeroConta, 8) +
           Z(t.Cedente.DigitoCodigoCedente, 1) + Z(t.NossoNumero, 8) +
           Z(CalcularDigitoNossoNumero(t), 1) + "2";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) + "-" +
                            Z(t.Cedente.DigitoCodigoCedente, 1);
    ANossoNumero = Z(t.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco422() { RegistraBanco<TblBanco422>("TblBanco422"); }

}  // namespace banking
