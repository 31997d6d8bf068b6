// blCob104.cpp - rules of bank 104, Caixa Econômica Federal.
//
// Free field (25): payee code (7 digits, or 6 and its digit), the 17-digit
// nosso número shuffled as n[3..5] n[1] n[6..8] n[2] n[9..17], and a
// Modulo 11 digit of those 24. CNAB 240 and CNAB 400 files:
// blCob104Arquivos.cpp, installed with the class.
#include "banking/Bancos.h"
#include "banking/Cnab.h"

namespace banking {
namespace {
using namespace regra;

// The cases name each kind and there is no default, so a compiler that checks enum switches can
// point out a new enumerator. The kinds in the last group have no abbreviation and print as an
// empty string; the return after the switch serves a value outside the enumeration.
std::string especie(TEspecieDocumento e) {
  using E = TEspecieDocumento;
  switch (e) {
    case E::edApoliceSeguro: return "AP";
    case E::edCheque: return "CH";
    case E::edDuplicataMercantil: return "DM";
    case E::edDuplicataMercantialIndicacao: return "DMI";
    case E::edDuplicataRural: return "DR";
    case E::edDuplicataServico: return "DS";
    case E::edDuplicataServicoIndicacao: return "DSI";
    case E::edFatura: return "FAT";
    case E::edLetraCambio: return "LC";
    case E::edMensalidadeEscolar: return "ME";
    case E::edNotaCreditoComercial: return "NCC";
    case E::edNotaCreditoExportacao: return "NCE";
    case E::edNotaCreditoIndustrial: return "NCI";
    case E::edNotaCreditoRural: return "NCR";
    case E::edNotaDebito: return "ND";
    case E::edNotaPromissoria: return "NP";
    case E::edNotaPromissoriaRural: return "NPR";
    case E::edNotaSeguro: return "NS";
    case E::edParcelaConsorcio: return "PC";
    case E::edRecibo: return "RC";
    case E::edTriplicataMercantil: return "TM";
    case E::edTriplicataServico: return "TS";
    case E::edAluguel: case E::edContrato: case E::edContribuicaoConfederativa:
    case E::edCosseguros: case E::edDividaAtivaEstado: case E::edDividaAtivaMunicipio:
    case E::edDividaAtivaUniao: case E::edOutros: case E::edWarrant:
      return "";
  }
  return "";
}

class TblBanco104 final : public BancoCodigo {
 public:
  TblBanco104() : BancoCodigo("104", ArquivosKind::Instalados) {}
  std::string GetNomeBanco() const override { return "Caixa Econ. Federal"; }

  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override {
    return Modulo11(Z(t.NossoNumero, 17), 9);
  }

  // Both forms of the payee part fill seven positions, so s has 7 + 3 + 1 + 3 + 1 + 9 = 24
  // characters and the last digit makes 25. With n = "12345678901234567", the payee part is
  // followed by "345", "1", "678", "2" and "901234567". The digit is taken over s in this shuffled
  // order, so it can only be computed once s is complete.
  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override {
    const TblCedente& ced = t.Cedente;
    const std::string n = Z(t.NossoNumero, 17);
    const std::string c = ced.Cedente7posicoes
                              ? Z(ced.CodigoCedente, 7)
                              : Z(ced.CodigoCedente, 6) + Z(ced.DigitoCodigoCedente, 1);
    const std::string s = c + Trecho(n, 3, 5) + Trecho(n, 1, 1) + Trecho(n, 6, 8) +
                          Trecho(n, 2, 2) + Trecho(n, 9, 17);
    return s + Modulo11(s, 9);
  }

  // The payee's digit is printed after the dash for both code lengths, whereas the free field
  // takes it only with the six-digit code.
  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override {
    const TblContaBancaria& c = Conta(t);
    const TblCedente& ced = t.Cedente;
    AAgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4) + "/" +
        (ced.Cedente7posicoes ? Z(ced.CodigoCedente, 7) : Z(ced.CodigoCedente, 6)) + "-" +
        ced.DigitoCodigoCedente;
    ANossoNumero = Z(t.NossoNumero, 17) + "-" + CalcularDigitoNossoNumero(t);
    ACarteira = E(t.Carteira, 2);
    AEspecieDocumento = especie(t.EspecieDocumento);
    AUsoBanco = platform::Trim(c.UsoBanco);
  }
};

}  // namespace

// The code "104" here matches the one the constructor passes to BancoCodigo. The class holds no
// file code of its own; the second call ties the two cnab functions to the bank by that code,
// which is what Instalados in the constructor goes with.
void RegistraTblBanco104() {
  RegistraBanco<TblBanco104>("TblBanco104");
  RegistraArquivosBanco("104", cnab::GerarRemessa104, cnab::LerRetorno104);
}

}  // namespace banking
