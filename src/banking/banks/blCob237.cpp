// blCob237.cpp - rules of bank 237, Bradesco, and of its correspondents.
//
// The account's BancoCorrespondente selects the variant:
//
//   Corr         DIGIT BASE (Modulo 11 base 7)        FREE FIELD (25)
//   empty/other  Cart(2) NN(11)                        Ag(4) Cart(2) NN(11) Cc(7) "0"
//   "320"        Cart(2) AgCorr(2) NN(9)               as empty
//   "229","707"  Cart(2) NN(11)                        Ag(4) Cart(2) NN(11) Ced(7) "0"
//   "422"        Cart(2) yy NN(8) d                    Ag(4) Cart(2) yy NN(8) d Cc(7) "0"
//
// where d is Modulo11Alternativo(NN(8), 9) and yy the title's year: that of
// its document date (else its due date), so that a reprint in another year
// gives the same barcode. The plain rules (first row) are BancoRegra237,
// which banks 329 and 457 share. Code 229 is served by this class. Bank
// files are declined (False).
#include "banking/Bancos.h"

namespace banking {

using namespace regra;

std::string BancoRegra237::CalcularDigitoNossoNumero(const TblTitulo& t) const {
  return DigitoP(Z(t.Carteira, 2) + Z(t.NossoNumero, 11));
}

std::string BancoRegra237::GetCampoLivreCodigoBarra(const TblTitulo& t) const {
  const TblContaBancaria& c = Conta(t);
  return Z(c.CodigoAgencia, 4) + Z(t.Carteira, 2) + Z(t.NossoNumero, 11) + Z(c.NumeroConta, 7) +
         "0";
}

void BancoRegra237::FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                                   std::string& ANossoNumero, std::string& ACarteira,
                                   std::string& AEspecieDocumento, std::string& AUsoBanco) const {
  AAgenciaCodigoCedente = AgenciaCodigoCedente237(t);
  ANossoNumero =
      Z(t.Carteira, 2) + "/" + Z(t.NossoNumero, 11) + "-" + CalcularDigitoNossoNumero(t);
  ACarteira = Z(t.Carteira, 2);
  AEspecieDocumento = "DM";
  AUsoBanco = Conta(t).UsoBanco;
}

std::string BancoRegra237::CodigoCedenteMinimo7(const TblCedente& ced) {
  return Z(ced.CodigoCedente, std::max<int>(7, static_cast<int>(Comprimento(ced.CodigoCedente))));
}

std::string BancoRegra237::AgenciaCodigoCedente237(const TblTitulo& t) {
  const TblContaBancaria& c = Conta(t);
  return Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + CodigoCedenteMinimo7(t.Cedente) +
         "-" + t.Cedente.DigitoCodigoCedente;
}

namespace {

// yy + NN(8) + its alternative digit, the nosso número of correspondent 422.
std::string nossoNumero422(const TblTitulo& t) {
  const std::string nn = Z(t.NossoNumero, 8);
  return AnoTitulo(t) + nn + Modulo11Alternativo(nn, 9);
}

class TblBanco237 final : public BancoRegra237 {
 public:
  TblBanco237() : BancoRegra237("237", ArquivosKind::Recusados) {}
  std::string GetNomeBanco() const override { return "BRADESCO S.A."; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string& corr = c.BancoCorrespondente;
    if (corr == "320")
      return DigitoP(Z(t.Carteira, 2) + Z(c.CodigoAgenciaCorrespondente, 2) +
                     Z(t.NossoNumero, 9));
    if (corr == "422") return DigitoP(Z(t.Carteira, 2) + nossoNumero422(t));
    return BancoRegra237::CalcularDigitoNossoNumero(t);
  }

  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string& corr = c.BancoCorrespondente;
    const std::string inicio = Z(c.CodigoAgencia, 4) + Z(t.Carteira, 2);
    if (corr == "229" || corr == "707")
      return inicio + Z(t.NossoNumero, 11) + Z(t.Cedente.CodigoCedente, 7) + "0";
    if (corr == "422") return inicio + nossoNumero422(t) + Z(c.NumeroConta, 7) + "0";
    return BancoRegra237::GetCampoLivreCodigoBarra(t);
  }

  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    const std::string& corr = c.BancoCorrespondente;
    const bool regraPadrao = corr.empty() && c.NossoNumeroRegraPadrao == 1;
    if (!regraPadrao && corr != "422") {
      BancoRegra237::FormatarBoleto(t, AAgenciaCodigoCedente, ANossoNumero, ACarteira,
                                    AEspecieDocumento, AUsoBanco);
      return;
    }
    AAgenciaCodigoCedente = AgenciaCodigoCedente237(t);
    const std::string dv = CalcularDigitoNossoNumero(t);
    AEspecieDocumento = "DM";
    if (regraPadrao) {
      ANossoNumero = Z(t.Carteira, 3) + "/" + Z(Primeiros(t.NossoNumero, 4), 4) + "/" +
                     Z(t.NossoNumero, 7) + "-" + dv;
      ACarteira = Z(t.Carteira, 3);
      if (!platform::Trim(c.UsoBanco).empty()) AUsoBanco = Z(c.UsoBanco, 7);
    } else {
      ANossoNumero = Z(t.Carteira, 2) + "/" + nossoNumero422(t) + "-" + dv;
      ACarteira = Z(t.Carteira, 2);
      AUsoBanco = platform::Trim(c.UsoBanco);
      if (AUsoBanco.empty()) AUsoBanco = "CIP130";
    }
  }
};

}  // namespace

void RegistraTblBanco237() { RegistraBanco<TblBanco237>("TblBanco237"); }

}  // namespace banking
