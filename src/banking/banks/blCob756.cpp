// blCob756.cpp - rules of bank 756, Sicoob.
//
// The digit weights the 21 digits agency (4), payee code (9), its digit and
// nosso número (7) from the left with 3, 1, 9, 7, …; r = sum mod 11 gives
// 11 − r, or 0 for r of 0 or 1. The free field ends with the installment,
// left-aligned and zero-filled to three ("1" gives "100"). Bank files are
// declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco756 final : public BancoCodigo {
 public:
  TblBanco756() : BancoCodigo("756", ArquivosKind::Recusados) {}
  std::string GetNomeBanco() const override { return "SICOOB"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    static constexpr int kPesos[4] = {3, 1, 9, 7};
    const TblContaBancaria& c = Conta(t);
    const std::string s = Z(c.CodigoAgencia, 4) + Z(t.Cedente.CodigoCedente, 9) +
                          Z(t.Cedente.DigitoCodigoCedente, 1) + Z(t.NossoNumero, 7);
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9')
        throw platform::EConvertError("'" + std::string(1, s[i]) +
                                      "' is not a valid integer value");
      soma += (s[i] - '0') * kPesos[i % 4];
    }
    const int r = soma % 11;
    return std::to_string(r > 1 ? 11 - r : 0);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const TblCedente& ced = t.Cedente;
    return Z(t.Carteira, 1) + Z(c.CodigoAgencia, 4) + Z(t.Carteira, 2) +
           Z(RemoverZerosEsquerda(ced.CodigoCedente), 6) + Z(ced.DigitoCodigoCedente, 1) +
           Z(t.NossoNumero, 7) + Z(CalcularDigitoNossoNumero(t), 1) + EZ(t.Parcela, 3);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" +
                            Z(RemoverZerosEsquerda(t.Cedente.CodigoCedente), 6) +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(t.NossoNumero, 7);
    if (c.ImprimirDigitoBoleto == 1) ANossoNumero += "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 1);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco756() { RegistraBanco<TblBanco756>("TblBanco756"); }

}  // namespace banking
