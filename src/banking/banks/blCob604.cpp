// blCob604.cpp - rules of bank 604, Banco Industrial do Brasil.
//
// Digit, free field and nosso número as bank 212; prints agency (4) and its
// digit "/" payee (8) and its digit. No bank files (its return message keeps
// the remittance wording).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco604 final : public BancoRegra212 {
 public:
  TblBanco604() : BancoRegra212("604", ArquivosKind::RetornoComoRemessa) {}
  std::string GetNomeBanco() const override { return "BANCO INDUSTRIAL DO BRASIL"; }

 protected:
  std::string AgenciaCodigoCedente(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" + Z(t.Cedente.CodigoCedente, 8) +
           Z(t.Cedente.DigitoCodigoCedente, 1);
  }
};

}  // namespace

void RegistraTblBanco604() { RegistraBanco<TblBanco604>("TblBanco604"); }

}  // namespace banking
