// blCob479.cpp - rules of bank 479, BankBoston.
//
// Free field: payee code (9), nosso número (14), its digit, "8". No bank
// files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

// Produces the digit, free field and slip texts of a title, with the digit method feeding the
// other two. The digit is taken over the nosso número at width 8, while the bar code and the slip
// show it at width 14, so the two widths are independent settings.
class TblBanco479 final : public BancoCodigo {
 public:
  TblBanco479() : BancoCodigo("479", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Bank Boston"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(Z(t.NossoNumero, 8), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    // The widths sum to the 25 positions of a free field: 9 + 14 + 1 + 1. No account data enters
    // it, only the payee code and the title's number.
    return Z(t.Cedente.CodigoCedente, 9) + Z(t.NossoNumero, 14) + CalcularDigitoNossoNumero(t) +
           "8";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = c.CodigoAgencia + "/" + t.Cedente.CodigoCedente;
    ANossoNumero = D(t.NossoNumero, 14) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = E(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco479() { RegistraBanco<TblBanco479>("TblBanco479"); }

}  // namespace banking
