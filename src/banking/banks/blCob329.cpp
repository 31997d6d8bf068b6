// blCob329.cpp - rules of bank 329, QI SCD.
//
// Digit and free field as bank 237 without a correspondent (BancoRegra237:
// Modulo 11 base 7 of wallet and nosso número, 1 gives "P"); its own printed
// texts. Bank files are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco329 final : public BancoRegra237 {
 public:
  TblBanco329() : BancoRegra237("329", ArquivosKind::Recusados) {}
  std::string GetNomeBanco() const override { return "QI SCD"; }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + CodigoCedenteMinimo7(t.Cedente) + "-" +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(Primeiros(t.NossoNumero, 11), 11) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    if (!platform::Trim(c.UsoBanco).empty()) AUsoBanco = Z(c.UsoBanco, 7);
  }
};

}  // namespace

void RegistraTblBanco329() { RegistraBanco<TblBanco329>("TblBanco329"); }

}  // namespace banking
