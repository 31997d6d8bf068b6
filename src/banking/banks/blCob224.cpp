// blCob224.cpp - rules of bank 224, Banco Fibra.
//
// Digit and free field as bank 212; prints agency (4) "/" payee (9) and its
// digit, the nosso número opens with the agency alone, UsoBanco as stored.
// Bank files are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco224 final : public BancoRegra212 {
 public:
  TblBanco224() : BancoRegra212("224", ArquivosKind::Recusados, {true, false}) {}
  std::string GetNomeBanco() const override { return "BANCO FIBRA"; }

 protected:
  std::string AgenciaCodigoCedente(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 9) +
           t.Cedente.DigitoCodigoCedente;
  }
  std::string AgenciaNossoNumero(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4);
  }
};

}  // namespace

void RegistraTblBanco224() { RegistraBanco<TblBanco224>("TblBanco224"); }

}  // namespace banking
