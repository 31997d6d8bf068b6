// blCob033.cpp - rules of bank 033, Santander.
//
// A nosso número of more than seven characters is used in its 12-digit form
// everywhere; a shorter one in its 7-digit form, preceded by "00000" in the
// free field. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

bool nossoNumeroLongo(const TblTitulo& t) { return Comprimento(t.NossoNumero) > 7; }

std::string nossoNumero(const TblTitulo& t) {
  return nossoNumeroLongo(t) ? Z(t.NossoNumero, 12) : Z(t.NossoNumero, 7);
}

class TblBanco033 final : public BancoCodigo {
 public:
  TblBanco033() : BancoCodigo("033", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Santander"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(nossoNumero(t), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    return "9" + Z(t.Cedente.CodigoCedente, 7) +
           (nossoNumeroLongo(t) ? nossoNumero(t) : "00000" + nossoNumero(t)) +
           CalcularDigitoNossoNumero(t) + "0" + Z(t.Carteira, 3);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string& ced = t.Cedente.CodigoCedente;
    AAgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4) + "/" + (Comprimento(ced) > 7 ? Z(ced, 9) : Z(ced, 7));
    ANossoNumero = nossoNumero(t) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco033() { RegistraBanco<TblBanco033>("TblBanco033"); }

}  // namespace banking
