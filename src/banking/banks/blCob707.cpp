// blCob707.cpp - rules of bank 707, Daycoval.
//
// Digit and free field as bank 212; prints agency (4) "-" its digit "/"
// payee (7) "-" its digit, the nosso número opens with the agency and its
// digit as stored, UsoBanco as stored. Bank files are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco707 final : public BancoRegra212 {
 public:
  TblBanco707() : BancoRegra212("707", ArquivosKind::Recusados, {true, false}) {}
  std::string GetNomeBanco() const override { return "DAYCOVAL"; }

 protected:
  std::string AgenciaCodigoCedente(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + Z(t.Cedente.CodigoCedente, 7) +
           "-" + t.Cedente.DigitoCodigoCedente;
  }
  std::string AgenciaNossoNumero(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4) + Conta(t).DigitoAgencia;
  }
};

}  // namespace

void RegistraTblBanco707() { RegistraBanco<TblBanco707>("TblBanco707"); }

}  // namespace banking
