// blCob653.cpp - rules of bank 653, Banco Indusval (Voiter).
//
// Free field: "30000", nosso número (8), company code at the bank (8),
// "0000"; the digit is Modulo 10 of the nosso número. CNAB 400 files: the
// records of bank 341 (blCob341Arquivos.cpp) under this bank's code and name,
// installed with the class.
#include "banking/Bancos.h"
#include "banking/Cnab.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco653 final : public BancoCodigo {
 public:
  TblBanco653() : BancoCodigo("653", ArquivosKind::Instalados) {}
  std::string GetNomeBanco() const override { return "Banco Indusval S. A. - Voiter"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo10(Z(t.NossoNumero, 8));
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    return "30000" + Z(t.NossoNumero, 8) + Z(t.Cedente.CodigoEmpresaBanco, 8) + "0000";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 9) + "-" +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(t.NossoNumero, 8);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco653() {
  RegistraBanco<TblBanco653>("TblBanco653");
  RegistraArquivosBanco(
      "653", [](TblCobranca& c, platform::TStringList& l) { return cnab::GerarRemessa341(c, l, "653"); },
      [](TblCobranca& c, platform::TStringList& l) { return cnab::LerRetorno341(c, l, "653"); });
}

}  // namespace banking
