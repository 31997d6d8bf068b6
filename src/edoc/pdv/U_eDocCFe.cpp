// U_eDocCFe.cpp - the CF-e SAT operations of the document manager: send,
// send again after a consult, cancel. A CF-e goes D -> P (the send starts)
// -> A when the SAT accepts it and its consult confirms it, A -> C by a
// cancellation the SAT accepts ("07000"); a failed send leaves it in P for
// the next send again to settle. Each client lives for one operation.
#include "edoc/U_eDoc.h"

#include "edoc/pdv/Global_Library.h"
#include "edoc/pdv/U_SAT.h"
#include "edoc/pdv/U_eDocCupom_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <string>

namespace edoc {

using namespace platform::vcl;
using namespace cupom;
using platform::Variant;

TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio) {
  auto log = [&](const std::string& t, std::int32_t cor = clBlack) { linha(*this, mmFita, t, cor, id_Cupom); };
  TRetornoManager r;
  try {
    TSAT sat(id_Cupom, FtipoConexao);
    log("");
    log(kSeparador);
    log("Início do Envio da CFe ao SAT");
    log(" ");
    setarCupomProcessamento(id_Cupom);
    log("   Enviando arquivo...");
    TNFCe registro;
    registro.id_NFCe = id_Cupom;
    registro.TipoEnvio = TipoEnvio;
    r = sat.enviarCFESat(0, registro, Q_Parametros_NFCe_DBE.get(), mmFita);
    log("   Aguardando retorno do SAT...");
    log("   Processando retorno do SAT...");
    const std::string& s = r.situacao;
    if (s == "A") log("   Autorizado o uso da CFe", clGreen);
    else if (FormaEmissaoSelecionada.codigo == 1 || (s != "R" && s != "C")) log("   " + r.descricaoRetorno, clRed);
    else log("   " + r.descricaoRetorno, clGreen);
  } catch (const std::exception& e) {
    log(std::string("   ") + e.what(), clRed);
    r.descricaoRetorno = e.what();
  }
  log(" ", clBlack);
  log("Término do Envio da CFe ao SAT");
  log(kSeparador);
  return r;
}

bool TF_eDoc::ReenviarCFe(double idCupom, TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                          const std::string&, TTipoEnvioNFCe) {
  const std::string antes = abreCupom(*this, idCupom).FieldByName("SITUACAO").AsString();
  TRetornoManager r;
  try {
    TSAT sat(idCupom, FtipoConexao);
    r = sat.ConsultarCFeSAT();
  } catch (const TRegistroNaoEncontrado&) {
    // Not at the SAT: sent anew below.
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
  if (r.situacao == "A" || r.situacao == "C") {
    linha(*this, mmFita, "Atualização realizada!", clBlack, idCupom);
    linha(*this, mmFita, r.descricaoRetorno, clBlack, idCupom);
    if (antes != r.situacao) abreCupom(*this, idCupom);
    return true;
  }
  if (antes == "P") setarCupomDigitacao(idCupom);
  return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE).situacao == "A";
}

void TF_eDoc::CancelarCFe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                          TRichEdit* mmFita, const std::string& UserName, TTipoEnvioNFCe) {
  cancelarCupom(*this, id_Cupom, mmFita, "CFe",
                "Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!", Justificativa, UserName,
                [&](std::string& recusa) {
                  TSAT sat(id_Cupom, FtipoConexao);
                  const TRetornoManager r = sat.CancelarCFESAT(chave_Acesso, "Cancelamento da CFe.");
                  recusa = r.descricaoRetorno;
                  return r.situacao == "C";
                });
}

}  // namespace edoc
