// blCob643.cpp - rules of bank 643, Banco Pine.
//
// Digit and free field as bank 212; prints agency (4) "/" payee (7), the
// nosso número opens with the agency alone and has no dash before its digit,
// UsoBanco as stored. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {
using namespace regra;

class TblBanco643 final : public BancoRegra212 {
 public:
  TblBanco643() : BancoRegra212("643", ArquivosKind::Indisponiveis, {false, false}) {}
  std::string GetNomeBanco() const override { return "Banco Pine S/A"; }

 protected:
  std::string AgenciaCodigoCedente(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 7);
  }
  std::string AgenciaNossoNumero(const TblTitulo& t) const override {
    return Z(Conta(t).CodigoAgencia, 4);
  }
};

}  // namespace

void RegistraTblBanco643() { RegistraBanco<TblBanco643>("TblBanco643"); }

}  // namespace banking
