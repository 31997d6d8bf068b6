// blCob246.cpp - rules of bank 246, Banco ABC do Brasil.
//
// Digit, free field and printed texts as bank 212. No bank files.
#include "banking/Bancos.h"

namespace banking {
namespace {

class TblBanco246 final : public BancoRegra212 {
 public:
  TblBanco246() : BancoRegra212("246", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return "ABC do Brasil"; }
};

}  // namespace

void RegistraTblBanco246() { RegistraBanco<TblBanco246>("TblBanco246"); }

}  // namespace banking
