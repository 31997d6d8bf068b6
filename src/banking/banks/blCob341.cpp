// blCob341.cpp - rules of bank 341, Itaú.
//
// Free field: wallet (3), nosso número (8), its digit (Modulo 10 of agency,
// account (5), wallet, nosso número), agency, account (5), Modulo 10 of
// agency and account, "000". CNAB 400 files: blCob341Arquivos.cpp, installed
// with the class.
#include "banking/Bancos.h"
#include "banking/Cnab.h"

namespace banking {
namespace {
using namespace regra;

// Computes the check digit, barcode free field and printed texts of a title from its account,
// wallet and nosso número. CalcularDigitoNossoNumero feeds both the free field and the printed
// number, so a change to it alters barcode and slip together. Registration ties the class and its
// two file routines to the same code, "341".
class TblBanco341 final : public BancoCodigo {
 public:
  TblBanco341() : BancoCodigo("341", ArquivosKind::Instalados) {}
  std::string GetNomeBanco() const override { return "Banco Itaú S.A."; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Modulo10(Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 5) + Z(t.Carteira, 3) +
                    Z(t.NossoNumero, 8));
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string agConta = Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 5);
    // The widths add up to 3 + 8 + 1 + 9 + 1 + 3 = 25. The first digit covers all four values; the
    // second covers agency and account alone, so the two are not interchangeable.
    return Z(t.Carteira, 3) + Z(t.NossoNumero, 8) + CalcularDigitoNossoNumero(t) + agConta +
           Modulo10(agConta) + "000";
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    // Prints the payee code, whereas the digits are computed from NumeroConta.
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 5) + "-" +
                            t.Cedente.DigitoCodigoCedente;
    ANossoNumero =
        Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = Z(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

void RegistraTblBanco341() {
  RegistraBanco<TblBanco341>("TblBanco341");
  // The literal passed on is the code GerarRemessa341 demands of each title and LerRetorno341
  // demands of the header.
  RegistraArquivosBanco(
      "341", [](TblCobranca& c, platform::TStringList& l) { return cnab::GerarRemessa341(c, l, "341"); },
      [](TblCobranca& c, platform::TStringList& l) { return cnab::LerRetorno341(c, l, "341"); });
}

}  // namespace banking
