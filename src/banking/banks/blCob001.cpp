// blCob001.cpp - rules of bank 001, Banco do Brasil.
//
// A seven-digit agreement (CodigoConvenio) selects the 17-digit nosso número
// and a free field of "000000" + nosso número + wallet; any other agreement
// the 11-digit nosso número with agency and payee code. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

bool convenio7(const TblTitulo& t) { return Comprimento(t.Cedente.CodigoConvenio) == 7; }

class TblBanco001 final : public BancoCodigo {
 public:
  TblBanco001() : BancoCodigo("001", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "Banco do Brasil SA"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(convenio7(t) ? Z(t.NossoNumero, 17) : Z(t.NossoNumero, 11), 9);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    if (convenio7(t)) return "000000" + Z(t.NossoNumero, 17) + Z(t.Carteira, 2);
    return Z(t.NossoNumero, 11) + Z(c.CodigoAgencia, 4) + Z(t.Cedente.CodigoCedente, 8) +
           Z(t.Carteira, 2);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" +
                            Z(t.Cedente.CodigoCedente, 8) + "-" + t.Cedente.DigitoCodigoCedente;
    ANossoNumero = convenio7(t) ? Z(t.NossoNumero, 17) : Z(t.NossoNumero, 11);
    if (c.ImprimirDigitoBoleto == 1) ANossoNumero += "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco001() { RegistraBanco<TblBanco001>("TblBanco001"); }

}  // namespace banking
