// blCob212.cpp - rules of bank 212, Banco Original.
//
// Its digit (Modulo 10 of agency, wallet and nosso número), free field
// (agency, wallet, agreement, nosso número, digit) and printed texts are
// BancoRegra212, which banks 224, 246, 604, 643 and 707 share, printing
// their own agency texts where they differ. No bank files.
#include "banking/Bancos.h"

namespace banking {

using namespace regra;

std::string BancoRegra212::CalcularDigitoNossoNumero(const TblTitulo& t) const {
  return Modulo10(Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.NossoNumero, 10));
}

std::string BancoRegra212::GetCampoLivreCodigoBarra(const TblTitulo& t) const {
  return Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.Cedente.CodigoConvenio, 7) +
         Z(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t);
}

void BancoRegra212::FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                                   std::string& ANossoNumero, std::string& ACarteira,
                                   std::string& AEspecieDocumento, std::string& AUsoBanco) const {
  const TblContaBancaria& c = Conta(t);
  AAgenciaCodigoCedente = AgenciaCodigoCedente(t);
  ANossoNumero = AgenciaNossoNumero(t) + "/" + Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 10) +
                 (m_impressao.tracoAntesDoDigito ? "-" : "") + CalcularDigitoNossoNumero(t);
  ACarteira = Z(t.Carteira, 3);
  AEspecieDocumento = "DM";
  AUsoBanco = m_impressao.usoBancoAparado ? platform::Trim(c.UsoBanco) : c.UsoBanco;
}

std::string BancoRegra212::AgenciaCodigoCedente(const TblTitulo& t) const {
  return Z(Conta(t).CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) +
         t.Cedente.DigitoCodigoCedente;
}

std::string BancoRegra212::AgenciaNossoNumero(const TblTitulo& t) const {
  return Z(Conta(t).CodigoAgencia, 4) + Z(Conta(t).DigitoAgencia, 1);
}

namespace {

class TblBanco212 final : public BancoRegra212 {
 public:
  TblBanco212() : BancoRegra212("212", ArquivosKind::Indisponiveis) {}
  std::string GetNomeBanco() const override { return " Banco Original S/A"; }
};

}  // namespace

void RegistraTblBanco212() { RegistraBanco<TblBanco212>("TblBanco212"); }

}  // namespace banking
