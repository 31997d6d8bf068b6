// U_eDocModos.cpp - emission modes and contingency of the NF-e tab: the
// reasons, the selector's choice and the switch at the manager, the EPEC
// control with its stand-by timer and banner, the status button's throttle,
// the certificate's expiry, the failure panel and the paralysis words.
//
// The mode lives at the manager; the selector mirrors it. A choice the user
// does not confirm goes back to the item shown before it (m_modoAnterior,
// set by each status reading and each confirmed switch), so a later send
// never stores a mode the manager was not switched to.
#include "edoc/U_eDoc.h"

#include "edoc/dialogs/U_eDocContingenciaEPEC.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <string>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;

namespace {

// Milliseconds, so 180000 is three minutes: the period TimerAtualizaStatus runs before its tick
// re-enables the status button.
constexpr int kIntervaloStatus = 180000;

// Works byte by byte, so the result has the same length as the input; verificaCertificadoVencido
// relies on this when it applies a position found here to the original text. The cast to unsigned
// char is needed because toupper is undefined for negative char values, which accented bytes can
// produce.
std::string maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Folds a closed query, an empty one and a null field into 0, so callers see a missing parameter
// as switched off or not configured instead of hitting an error.
int parametro(platform::db::TQuery& q, const char* nome) {
  if (!q.Active() || q.IsEmpty()) return 0;
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? 0 : v.AsInteger();
}

}  // namespace

// Builds the timers and labels and hooks up the handlers. The panels, GroupBoxEdoc, comboModo and
// btnAtualizaStatus must already exist, since they are used here as parents or dereferenced.
void TF_eDoc::montaModos() {
  TimerAtualizaStatus = new TTimer(this);
  TimerAtualizaStatus->SetName("TimerAtualizaStatus");
  TimerAtualizaStatus->SetInterval(kIntervaloStatus);
  TimerAtualizaStatus->OnTimer = [this](TObject* s) { TimerAtualizaStatusTimer(s); };
  TimerStandBy = new TTimer(this);
  TimerStandBy->SetName("TimerStandBy");
  // Starts stopped; HabilitarControleContingenciaEPEC replaces the one-minute interval with the
  // configured one before it enables the timer.
  TimerStandBy->SetEnabled(false);
  TimerStandBy->SetInterval(60000);
  TimerStandBy->OnTimer = [this](TObject* s) { TimerStandByTimer(s); };
  lblTextoDocumentosPendentes = core::CriaControle<TLabel>(this, pnlAlerta, "lblTextoDocumentosPendentes", 4, 2, 220, 16);
  // Initial text only: TrataIndicadoresContingencia replaces the whole caption, count included.
  lblTextoDocumentosPendentes->SetCaption("Documentos em Contingência não Autorizados: %s (Transmitir)");
  btnContingencia = core::CriaControle<TBitBtn>(this, pnlAlerta, "btnContingencia", 230, 0, 60, 20);
  btnContingencia->SetCaption("Transmitir");
  btnContingencia->SetHint("Visualizar e Transmitir Documentos EPEC não Autorizados");
  btnContingencia->OnClick = [this](TObject* s) { btnContingenciaClick(s); };
  lblInfoCertificado = core::CriaControle<TLabel>(this, pnlVerificaCertificado, "lblInfoCertificado", 4, 2, 290, 16);
  lblInfoCertificado->SetHint("Certificado Digital");
  lblInfoDataCertificado =
      core::CriaControle<TLabel>(this, GroupBoxEdoc, "lblInfoDataCertificado", 200, 58, 90, 16);
  lblInfoDataCertificado->SetHint("Data Certificado");
  comboModo->OnSelect = [this](TObject* s) { comboModoCloseUp(s); };
  btnAtualizaStatus->OnClick = [this](TObject* s) { btnAtualizaStatusClick(s); };
}

// ---- reasons and the selector ---------------------------------------------------------------

void TF_eDoc::carregarMotivosContingencia(const std::string& motivos) {
  // The list is rebuilt from a semicolon-separated string. Each piece is trimmed and blank ones
  // are dropped, so "Falha no link; ;Sem energia;" gives two items.
  cbMotivoContingencia->Items().Clear();
  std::string peca;
  auto fecha = [&] {
    const std::string t = platform::Trim(peca);
    if (!t.empty()) cbMotivoContingencia->Items().Add(t);
    peca.clear();
  };
  for (char c : motivos) {
    if (c == ';') fecha();
    else peca += c;
  }
  // Closes the last piece, which has no semicolon after it; when the text ends in one, the piece
  // is empty and nothing is added.
  fecha();
  // Leaves no reason selected, so the user has to pick one.
  cbMotivoContingencia->SetItemIndex(-1);
}

// Permission is the default: a company without a parameter row, or with a null column (NVL turns
// it into 1), may use FS-DA. A stored value other than 1 denies it.
bool TF_eDoc::permiteContingenciaFSDA(const Variant& empresa) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT NVL(PERMITE_CONTIGENCIA_FSDA, 1) PERMITE FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA");
  q->ParamByName("EMPRESA").SetValue(empresa);
  q->Open();
  return q->IsEmpty() || q->FieldByName("PERMITE").AsInteger() == 1;
}

void TF_eDoc::comboModoCloseUp(TObject*) {
  // Checked before the confirmation, so the user is not asked to confirm a mode the parameters
  // forbid. Abort then leaves the handler without a second message.
  if (!vPermiteContigenciaFSDA && comboModo->ItemIndex() == 1) {
    comboModo->SetItemIndex(0);
    MessageDlg("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  if (MessageDlg("Deseja realmente mudar o Modo de Transmissão?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
    // Setting the index back matters because later operations read the mode from the form; the
    // manager has not been contacted at this point.
    comboModo->SetItemIndex(m_modoAnterior);
    return;
  }
  // The active tab decides which document's mode is switched, with NF-e as the fallback. Only the
  // NF-e path goes on to set up the EPEC stand-by timer.
  if (abaCTeAtiva()) return alterarModoCTe(obterFormaEmissaoCTe().second);
  if (abaMDFeAtiva()) return alterarModoMDFe(obterFormaEmissaoMDFe().second);
  alterarModoNFe(obterFormaEmissaoNFe().second);
  HabilitarControleContingenciaEPEC(true);
}

std::string TF_eDoc::ConsultaFormaEmissaoNFE() { return m_conexao->Get("/ManagerAPIWeb/nfe/modo?GetConfig=1"); }

std::string TF_eDoc::ConsultaFormaEmissaoNFCE() { return m_conexao->Get("/ManagerAPIWeb/nfce/modo?GetConfig=1"); }

void TF_eDoc::AlterarModoNFeParametros(const std::string& modo) {
  // An empty mode means there is nothing to switch, so the manager is not called and no message
  // appears.
  if (modo.empty()) return;
  try {
    // The manager's word for this mode has no hyphen; the messages below keep the spelling the
    // user knows.
    m_conexao->Consulta("/ManagerAPIWeb/nfe/modo", {{"Modo", modo == "FS-DA" ? "FSDA" : modo}});
    MessageDlg(maiusculas(modo) != "NORMAL" ? "Modo de Emissão alterado com sucesso para Contingência " + modo + "\r"
                                            : "Modo de Emissão alterado com sucesso para " + modo,
               TMsgDlgType::mtInformation, mbOK);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao alterar Modo!\r") + e.what(), TMsgDlgType::mtError, mbOK);
  }
}

// An expired certificate is shown through the failure panel, so validaException is skipped in that
// case and the caller still receives the raw response. Any other response must pass
// validaException before it is returned.
std::string TF_eDoc::ConsultarStatusNFeParametros() {
  const std::string r = m_conexao->Get("/ManagerAPIWeb/nfe/status");
  if (!verificaCertificadoVencido(r)) validaException(r);
  return r;
}

void TF_eDoc::alterarModoNFe(const std::string& Modo) {
  // The manager's words carry no hyphens: "SVC-AN" is sent as "SVCAN", for instance. Modes not
  // listed go through unchanged, and Modo itself is kept for the messages.
  const std::string palavra = Modo == "FS-DA" ? "FSDA" : Modo == "SVC-AN" ? "SVCAN" : Modo == "SVC-RS" ? "SVCRS" : Modo;
  try {
    RichProgresso->Clear();
    exibirLog("Solicitando alteração de modo ...", clBlack);
    const std::string r = m_conexao->Get("/ManagerAPIWeb/nfe/modo?Modo=" + palavra);
    exibirLog("recuperando retorno ...", clBlack);
    validaException(r);
    validarModo(r);
    // Recorded only after the response has passed validaException. Moving it earlier would make a
    // refused switch the item that later cancellations return to.
    m_modoAnterior = comboModo->ItemIndex();
    if (maiusculas(Modo) != "NORMAL") {
      // The reason box follows the mode: shown for a contingency, which needs a reason, and hidden
      // again on return to normal.
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg("Modo de Emissão alterado com sucesso para Contingência " + Modo + "\rInforme o Motivo da Contingência.",
                 TMsgDlgType::mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg("Modo de Emissão alterado com sucesso para " + Modo, TMsgDlgType::mtInformation, mbOK);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
    MessageDlg(std::string("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                   e.what(),
               TMsgDlgType::mtError, mbOK);
    // After a failure the selector may show a mode the manager did not accept, so the status is
    // read again to bring both into line. If that reading fails too, the selector falls back to
    // the last known item.
    try {
      btnAtualizaStatus->SetEnabled(true);
      consultarStatusNFe();
    } catch (const std::exception& e2) {
      exibirLog(e2.what(), clRed);
      comboModo->SetItemIndex(m_modoAnterior);
    }
  }
}

// Despite its name it checks nothing: it logs the part of the response after the first delimiter.
// With "|" as delimiter, "OK|NORMAL" logs "NORMAL"; without a delimiter in the text, or with none
// configured, the whole response is logged.
void TF_eDoc::validarModo(const std::string& resposta) {
  std::string t = resposta;
  const std::string& d = m_conexao->Delimitador();
  if (!d.empty())
    if (const std::size_t p = t.find(d); p != std::string::npos) t = t.substr(p + d.size());
  exibirLog(platform::Trim(t), clBlack);
}

// ---- the EPEC control -----------------------------------------------------------------------

void TF_eDoc::HabilitarControleContingenciaEPEC(bool Habilitar) {
  // With the control switched off in the parameters the timer is stopped whatever Habilitar says.
  if (parametro(*Q_Parametros, "ATIVA_CONTROLE_EPEC") != 1) {
    TimerStandBy->SetEnabled(false);
    return;
  }
  const int intervalo = parametro(*Q_Parametros, "CONTROLE_EPEC_INTERVALO");
  // A zero interval also covers a null or missing parameter, see parametro. The timer is stopped
  // before the warning, and Abort ends the caller's operation as well.
  if (intervalo == 0) {
    TimerStandBy->SetEnabled(false);
    MessageDlg("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor "
               "Verique!",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // The parameter is in minutes and the timer in milliseconds: 5 becomes 300000.
  TimerStandBy->SetInterval(intervalo * 60000);
  TimerStandBy->SetEnabled(Habilitar);
}

void TF_eDoc::TrataIndicadoresContingencia(const std::pair<int, std::string>& forma) {
  // Returning here leaves the banner as it was; it is refreshed only when the emission form is 1
  // and the EPEC control is active.
  if (forma.first != 1 || parametro(*Q_Parametros, "ATIVA_CONTROLE_EPEC") != 1) return;
  int pendentes = 0;
  try {
    auto q = core::NovaQuery();
    // Characters 21 and 22 of the access key hold the document model, and 55 is NF-e, so other
    // models are left out of the count.
    q->SQL.SetText(
        "SELECT COUNT(*) QTDE FROM TALVO_NFE.NOTA_FISCAL NF\n"
        " WHERE NF.CODIGO_EMPRESA = :EMPRESA\n"
        "   AND NF.CHAVE_ACESSO IS NOT NULL\n"
        "   AND SUBSTR(NF.CHAVE_ACESSO, 21, 2) = '55'\n"
        "   AND NF.SITUACAO = 'P'\n"
        "   AND NF.FORMA_EMISSAO = '4'");
    q->ParamByName("EMPRESA").SetValue(Q_Parametros->FieldByName("CODIGO_EMPRESA").Value());
    q->Open();
    // COUNT(*) without grouping yields one row even when nothing matches, so no emptiness test is
    // needed.
    pendentes = q->FieldByName("QTDE").AsInteger();
  } catch (...) {
    // A failed count must not leave an old number on screen: the banner is reset and hidden, then
    // the error goes on to the caller.
    lblTextoDocumentosPendentes->SetCaption("Documentos em Contingência não Autorizados: 0 (Transmitir)");
    pnlAlerta->SetVisible(false);
    pnlAlerta->SetEnabled(false);
    throw;
  }
  lblTextoDocumentosPendentes->SetCaption(
      "Documentos em Contingência não Autorizados: " + std::to_string(pendentes) + " (Transmitir)");
  pnlAlerta->SetVisible(pendentes > 0);
  pnlAlerta->SetEnabled(pendentes > 0);
}

// Each tick reads the emission form afresh, so a mode change since the last tick is taken into
// account.
void TF_eDoc::TimerStandByTimer(TObject*) { TrataIndicadoresContingencia(obterFormaEmissaoNFe()); }

// Acts as a one-shot: it gives the button back and stops itself until the timer is enabled again.
void TF_eDoc::TimerAtualizaStatusTimer(TObject*) {
  btnAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->SetEnabled(false);
}

void TF_eDoc::btnAtualizaStatusClick(TObject*) {
  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  // Installations configured with this country code skip the status query altogether; a missing
  // setting carries on as usual.
  if (!pais.IsClear() && pais.AsInteger() == 5860) return;
  // Each tab has its own status query, and errors go to the progress log in red instead of a
  // dialog. The NF-e query at the end also serves the Romaneio and OrdemCompra tabs, and is
  // reached only if one of those three is visible.
  if (abaMDFeAtiva()) {
    try {
      consultarStatusMDFe();
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
    }
    return;
  }
  if (abaNFSeAtiva()) {
    try {
      atualizarStatusNFSe();
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
    }
    return;
  }
  if (abaCTeAtiva()) {
    try {
      consultarStatusCTe();
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
    }
    return;
  }
  if (!TabSheetNFe->TabVisible() && !TabSheetRomaneio->TabVisible() && !TabSheetOrdemCompra->TabVisible())
    core::Indisponivel("A consulta de status deste documento");
  try {
    consultarStatusNFe();
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::btnContingenciaClick(TObject*) {
  // Pending EPEC documents are transmitted only in normal mode; Abort stops here before the dialog
  // is created, so there is nothing to free.
  if (maiusculas(obterFormaEmissaoNFe().second) != "NORMAL") {
    MessageDlg("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  F_eDocContingenciaEPEC = Create<TF_eDocContingenciaEPEC>(*this);
  // Frees the dialog and clears its global pointer when the scope ends, including when ShowModal
  // throws.
  struct Libera {
    ~Libera() { FreeAndNil(F_eDocContingenciaEPEC); }
  } libera;
  F_eDocContingenciaEPEC->ShowModal();
}

// ---- certificate, failure panel, paralysis --------------------------------------------------

void TF_eDoc::VerificaVencimentoCertificado(const std::string& tipo) {
  // Cleared first so that a warning from an earlier check does not outlast a failure or a
  // certificate that is still well within its validity.
  lblInfoCertificado->SetCaption("");
  try {
    const std::string grupo = Q_Parametros->FieldByName("EDOC_GRUPO").AsString();
    const std::string cnpj = Q_Parametros->FieldByName("CNPJ").AsString();
    // NFS-e also sends the city name; the other types differ only in the path segment taken from
    // tipo. Field values are encoded because they become part of the query string.
    const std::string caminho =
        tipo == "nfse" ? "/ManagerAPIWeb/nfse/modo?GETVENCIMENTOCERTIFICADO&nomecidade=" +
                             CodificaCampo(Q_Parametros->FieldByName("CIDADE").AsString()) + "&Grupo=" +
                             CodificaCampo(grupo) + "&CNPJ=" + CodificaCampo(cnpj)
                       : "/ManagerAPIWeb/" + tipo + "/modo?GETVENCIMENTOCERTIFICADO&Grupo=" + CodificaCampo(grupo) +
                             "&CNPJ=" + CodificaCampo(cnpj);
    const std::string r = platform::Trim(m_conexao->Get(caminho));
    validaException(r);
    if (r.empty()) {
      lblInfoCertificado->SetCaption("Data de Validade do Certificado não encontrada!");
      return;
    }
    // Shown as received, before the calculation, so the date stays visible even if the query below
    // fails.
    lblInfoDataCertificado->SetCaption(r);
    auto q = core::NovaQuery();
    // The database does the date arithmetic. Both sides are truncated, so whole calendar days are
    // counted: an expiry at 00:10 tomorrow gives 1, and any time today gives 0.
    q->SQL.SetText(
        "SELECT TRUNC(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS FROM DUAL");
    q->ParamByName("DATA").SetAsString(r);
    q->Open();
    const int dias = q->IsEmpty() ? 0 : q->FieldByName("DIAS").AsInteger();
    const int aviso = Q_Parametros->FieldByName("QTD_DIAS_NOTIFICACAO").AsInteger();
    std::string texto;
    // The limit is exclusive: with 30 notification days, 29 remaining days warn and 30 leave the
    // text empty.
    if (dias > 0 && dias < aviso) texto = "Faltam " + std::to_string(dias) + " Dia(s) para vencer o Certificado Digital!";
    else if (dias == 0) texto = "O Certificado Digital Vence Hoje!";
    else if (dias < 0) texto = "O Certificado Digital expirou!";
    lblInfoCertificado->SetCaption(texto);
    if (!texto.empty()) lblInfoDataCertificado->Font().Color = clRed;
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                           "eDoc!\r") +
                   e.what(),
               TMsgDlgType::mtError, mbOK);
  }
}

// Besides answering, it sets the failure panel either way: a response without the phrase hides the
// panel again, so calling this with a good response is what restores the normal screen.
bool TF_eDoc::verificaCertificadoVencido(const std::string& resposta) {
  const std::size_t p = maiusculas(resposta).find("CERTIFICADO VENCIDO EM");
  if (p == std::string::npos) {
    exibirPainelFalhaComunicacao(false, "");
    return false;
  }
  // The phrase itself takes 22 of the 43 characters, leaving up to 21 for what follows it; substr
  // stops at the end of a shorter response.
  exibirPainelFalhaComunicacao(true, "Atenção! " + resposta.substr(p, 43));
  return true;
}

void TF_eDoc::exibirPainelFalhaComunicacao(bool Exibir, const std::string& mensagem) {
  // Messages of up to 99 bytes are pushed down two lines in the panel; longer ones start at the
  // top to have room.
  lblStatusComunicacaoManager->SetCaption(mensagem.size() > 99 ? mensagem : "\r\n\r\n" + mensagem);
  pnlStatusComunicacaoManager->SetVisible(Exibir);
  // The panel and the two group boxes exclude each other, and the manager buttons are switched in
  // the same step, so the screen's states change together.
  habilitarBotoesManager(!Exibir, Exibir);
  GroupBoxProgresso->SetVisible(!Exibir);
  GroupBoxEdoc->SetVisible(!Exibir);
}

// Needs both the word and the code: "109 - Servico Paralisado sem Previsao" returns true, while
// the word alone returns false and logs nothing. Code 108 is a momentary stop and 109 one without
// a forecast; 108 is tested first.
bool TF_eDoc::verificaServicoParalisado(const std::string& resposta) {
  const bool paralisado = maiusculas(resposta).find("PARALISADO") != std::string::npos;
  if (paralisado && resposta.find("108") != std::string::npos) {
    exibirLog("SEFAZ: Serviço paralizado Momentaneamente", clRed);
    return true;
  }
  if (paralisado && resposta.find("109") != std::string::npos) {
    exibirLog("SEFAZ: Serviço paralizado sem Previsão", clRed);
    return true;
  }
  return false;
}

}  // namespace edoc
