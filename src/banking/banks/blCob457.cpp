// blCob457.cpp - rules of bank 457, UY3.
//
// Digit, free field and printed texts as bank 237 without a correspondent
// (BancoRegra237). Bank files are declined (False).
#include "banking/Bancos.h"

namespace banking {
namespace {

class TblBanco457 final : public BancoRegra237 {
 public:
  TblBanco457() : BancoRegra237("457", ArquivosKind::Recusados) {}
  std::string GetNomeBanco() const override { return "UY3"; }
};

}  // namespace

void RegistraTblBanco457() { RegistraBanco<TblBanco457>("TblBanco457"); }

}  // namespace banking
