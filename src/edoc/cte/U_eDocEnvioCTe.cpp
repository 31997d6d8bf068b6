// U_eDocEnvioCTe.cpp - sending CT-e through the document manager: the
// selection checks, the batch (built by U_eDocTX2CTe.cpp), the consult of the
// batch and the states each reply line writes, the status of the service and
// the emission mode of the CT-e tabs.
//
// States: D typing, P in process (before every send), A authorised, G denied,
// C cancelled. The denied and cancelled writes run under replication mode and
// then the suite's TALVO_FIS.PKG_CTE.CANCELAR_CTE.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "edoc/ClienteManager.h"
#include "edoc/U_eDocEnvio_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using envio::estado;
using envio::linhas;
using envio::segundoCampo;
using platform::Variant;
using platform::db::TQuery;

namespace {

// The order counts: segundoCampo takes the access key from the second field of each reply line, so
// chave must stay right after nprotenvio. The names are those asked for through the TspdCTe view
// (xmotivo, nct), while consultarCTe asks for motivo and numero without that view.
constexpr const char* kCamposLoteCTe =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,"
    "nprotcanc,xmlcteautorizado";

// A NULL column reads as an empty string, so callers can compare or join the result without
// testing for NULL first.
std::string texto(TQuery& q, const char* c) {
  const Variant v = q.FieldByName(c).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

/// The block of a replicated state: replication mode on around it, off again on a failure.
std::string replicado(const std::string& corpo) {
  // The result is a complete inner block that callers set inside their own BEGIN .. END. It
  // commits by itself, so whatever the caller runs after it starts with the new state already
  // stored. On an error the mode is switched off before RAISE hands the error to the outer block;
  // without that handler the mode would be left on.
  return "BEGIN\n"
         "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n" +
         corpo +
         "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "  COMMIT;\n"
         "EXCEPTION\n"
         "  WHEN OTHERS THEN\n"
         "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "    RAISE;\n"
         "END;";
}

}  // namespace

// ---- mode -------------------------------------------------------------------------------------

std::pair<int, std::string> TF_eDoc::obterFormaEmissaoCTe() {
  // The combo's position is turned into the emission code stored in FORMA_EMISSAO and its
  // description. Index 1 gives code 5 (FS-DA), for example, while index 0, or no selection, falls
  // to the default, code 1.
  switch (comboModo->ItemIndex()) {
    case 1: return {5, "FS-DA"};
    case 2: return {7, "SVC-RS"};
    case 3: return {8, "SVC-SP"};
    default: return {1, "Normal"};
  }
}

// Stores the mode chosen on the screen in the CT-e row and its description in r. It has to run
// before gerarTX2CTe, whose header query reads FORMA_EMISSAO and the contingency columns back from
// the table.
void TF_eDoc::setarFormaEmissaoCTe(TCTe& r) {
  const auto [codigo, descricao] = obterFormaEmissaoCTe();
  r.descricaoFormaEmissao = descricao;
  const bool fsda = codigo == 5;
  try {
    // Only code 5 stores a server date and a reason. The other modes write NULL over both columns,
    // which clears an earlier contingency and keeps dhCont_602 and xJust_603 out of the header, as
    // they need a date.
    envio::executa(
        "BEGIN\n"
        "  UPDATE TALVO_FIS.CTE SET FORMA_EMISSAO = :FORMA, CONTINGENCIA_DATA = :DATA,\n"
        "         CONTINGENCIA_JUSTIFICATIVA = :MOTIVO WHERE ID_CTE = :ID;\n"
        "  COMMIT;\n"
        "END;",
        {{"FORMA", Variant(codigo)},
         {"DATA", fsda ? Variant::FromDate(core::BuscaDataServidor()) : Variant::Null()},
         {"MOTIVO", fsda ? Variant(obterMotivoContingencia()) : Variant::Null()},
         {"ID", Variant(r.id_cte)}});
  } catch (const platform::Exception& e) {
    // The error is raised again with the operation named in front, so the log line tells which
    // write failed.
    throw platform::Exception(std::string("Problemas ao setar a forma de Emissão do CTe! ") + e.what());
  }
}

// ---- states -----------------------------------------------------------------------------------

void TF_eDoc::setarSituacaoCTeProcessamento(double id) {
  // Also records the database user who transmits; the update and its COMMIT go in one block, so
  // the state is stored before the batch leaves.
  estado("Problemas ao setar a CTe em processamento",
         "BEGIN UPDATE TALVO_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_CTE = :ID; "
         "COMMIT; END;",
         {{"ID", Variant(id)}});
}

void TF_eDoc::setarSituacaoCTeAutorizado(const TRetornoManager& r) {
  // Any other state returns without touching the row, so a direct call with a reply that is not
  // authorised does no harm to the stored date and protocol.
  if (r.situacao != "A") return;
  estado("Problemas ao setar a CTe para Autorizada",
         "BEGIN UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), "
         "NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_CTE = :ID; COMMIT; END;",
         {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)}, {"ID", Variant(r.id_documento)}});
}

void TF_eDoc::setarSituacaoCTeDigitacao(double id) {
  // Going back to typing also resets the emission mode to 1, so a contingency mode from the failed
  // send is not carried into the next one.
  estado("Problemas ao setar a CTe em digitação",
         "BEGIN UPDATE TALVO_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID; COMMIT; END;",
         {{"ID", Variant(id)}});
}

void TF_eDoc::setarSituacaoCTeDenegado(double id) {
  // The G state is committed inside the replicated block, before CANCELAR_CTE runs; an error in
  // the package therefore leaves the row already denied.
  estado("Problemas ao setar a CTe Denegada",
         "BEGIN\n" + replicado("  UPDATE TALVO_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID;\n") +
             "\n  TALVO_FIS.PKG_CTE.CANCELAR_CTE(:ID, SYSDATE, 'G');\n  COMMIT;\nEND;",
         {{"ID", Variant(id)}});
}

void TF_eDoc::setarSituacaoCTeCancelado(const std::string& chave, const std::string& tipo, double id) {
  // The cancellation date comes from a new consult, not from the reply being applied. It runs
  // before the update, so an exception here leaves the row as it was.
  const TRetornoManager r = consultarCTe(chave, id);
  const std::string xml = buscarXMLCancelamentoCTe(chave);
  // CANCELAR_CTE is called only for tipo "R", the value aplicarRetornoCTe passes; with another
  // tipo the row is updated and nothing more is run. A missing XML or date is bound as NULL, so
  // the update overwrites the column with NULL too.
  estado("Problemas ao setar a CTe Cancelado",
         "BEGIN\n" +
             replicado("  UPDATE TALVO_FIS.CTE SET SITUACAO = 'C', XML_CANCELAMENTO = :XML,\n"
                       "         DATA_CANCELAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss') WHERE ID_CTE = :ID;\n") +
             (tipo == "R" ? "\n  TALVO_FIS.PKG_CTE.CANCELAR_CTE(:ID, SYSDATE, 'C');\n  COMMIT;\n" : "\n") + "END;",
         {{"XML", xml.empty() ? Variant::Null() : Variant(xml)},
          {"DATA", r.dataCancelamento.empty() ? Variant::Null() : Variant(r.dataCancelamento)},
          {"ID", Variant(id)}});
}

// ---- consults -------------------------------------------------------------------------------

TRetornoManager TF_eDoc::consultarCTe(const std::string& chave, double id) {
  // One row at most is asked for, filtered by access key. The id plays no part in the request: it
  // is handed to converterRetornoManager with the reply.
  const std::string r = m_conexao->Consulta(
      "/ManagerAPIWeb/cte/consulta",
      {{"limite", "1"},
       {"Campos", "nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,"
                  "serie"},
       {"Filtro", "chave=" + chave}});
  validaException(r);
  return converterRetornoManager(r, id);
}

std::string TF_eDoc::buscarXMLCancelamentoCTe(const std::string& chave) {
  // The cancellation XML is optional: a failed request or an error reply gives an empty string,
  // and setarSituacaoCTeCancelado still writes the cancelled state, with NULL in the XML column.
  try {
    const std::string r = m_conexao->Consulta(
        "/ManagerAPIWeb/cte/consulta",
        {{"limite", "1"}, {"Campos", "xmlctecancelamento"}, {"Visao", "TspdCTe"}, {"Filtro", "chave=" + chave}});
    validaException(r);
    return extrairXmlProcessado(r, "</procEventoCTe>");
  } catch (const std::exception&) {
    return {};
  }
}

void TF_eDoc::gravarXMLCTe(const TRetornoManager& r) {
  // The XML that came with the reply is preferred; the manager is asked for it by key only when
  // there is none. A failed request counts as no XML, so it does not stop the state from being
  // written afterwards.
  std::string xml = r.xmlDestinatario;
  if (xml.empty()) {
    try {
      xml = m_conexao->Consulta("/ManagerAPIWeb/cte/xml", {{"ChaveNota", r.chaveAcesso}});
    } catch (const std::exception&) {
      xml.clear();
    }
  }
  // an error reply is no XML: the column keeps what it had
  if (xml.empty() || edoc::validaExceptionSemRetornarExcecao(xml)) return;
  try {
    // Unlike the failed request above, a failed write is raised again, and aplicarRetornoCTe then
    // stops before it changes the state.
    envio::executa("UPDATE TALVO_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE = :ID",
                   {{"XML", Variant(xml)}, {"ID", Variant(r.id_documento)}});
  } catch (const platform::Exception& e) {
    throw platform::Exception(std::string("Problemas ao setar o XML no CTe!\r") + e.what());
  }
}

// Saves the XML first, then lets the reply's situation pick one state write. A situation outside
// the five tested here changes no state, and D acts only when resolvendo is true.
void TF_eDoc::aplicarRetornoCTe(const TRetornoManager& r, bool resolvendo) {
  gravarXMLCTe(r);
  if (r.situacao == "A") setarSituacaoCTeAutorizado(r);
  else if (r.situacao == "G") setarSituacaoCTeDenegado(r.id_documento);
  else if (r.situacao == "C") setarSituacaoCTeCancelado(r.chaveAcesso, "R", r.id_documento);
  else if (r.situacao == "P") setarSituacaoCTeProcessamento(r.id_documento);
  else if (r.situacao == "D" && resolvendo) {
    // The discard comes before the row returns to typing: if it throws, the row keeps its state.
    descartarCTe(r.chaveAcesso);
    setarSituacaoCTeDigitacao(r.id_documento);
  }
}

void TF_eDoc::exibirRetornoCTe(const TRetornoManager& r) {
  const std::string inicio = "CTe: " + r.numero_documento + " : Resultado: ";
  // These replies are logged in green without the return code. A CT-e in process under FS-DA is a
  // normal outcome, while under any other mode P falls through to the red line below.
  if (r.situacao == "C" || (r.situacao == "P" && r.descricaoFormaEmissao == "FS-DA")) {
    exibirLog(inicio + r.descricaoRetorno, clGreen);
    return;
  }
  // Black is what remains for a situation that is none of P, D, G or A.
  std::int32_t cor = clBlack;
  if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G") cor = clRed;
  else if (r.situacao == "A") cor = clGreen;
  exibirLog(inicio + platform::Trim(r.codigoRetorno) + "  " + r.descricaoRetorno, cor);
}

void TF_eDoc::consultarStatusCTe() {
  // The button serves as the lock: while it is disabled a further call returns at once, without a
  // second request to the manager.
  if (!btnAtualizaStatus->Enabled()) return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog("Consultando Status do Serviço...", clBlack);
  const std::string status = m_conexao->Get("/ManagerAPIWeb/cte/status");
  // The expired certificate is tested before validaException, so that case ends the method here
  // instead of going through the general error check.
  if (verificaCertificadoVencido(status)) return;
  validaException(status);
  exibirStatusCTe(status);
  RichProgresso->Clear();
  TimerAtualizaStatus->SetEnabled(true);
}

void TF_eDoc::exibirStatusCTe(const std::string& status) {
  carregarModosCTe();
  // a reply without its markers says nothing of the service: the operation stops
  if (validarStatus(status, true).empty())
    throw platform::Exception("Atenção! Retorno de status do Manager e-Doc não reconhecido.");
  // Remembered last, so an unrecognised reply, which throws above, leaves the previous value in
  // place.
  m_modoAnterior = comboModo->ItemIndex();
}

// ---- the send -------------------------------------------------------------------------------

bool TF_eDoc::validarSelecaoCTe(const std::string& operacao) {
  // Every check runs even after one has failed, so the user gets a warning for each problem in one
  // go; ok only ever turns false. Operation "E" means send, and anything else is treated as
  // resolving.
  bool ok = true;
  auto recusa = [&](const std::string& aviso) {
    MessageDlg(aviso, TMsgDlgType::mtWarning, mbOK);
    ok = false;
  };
  const bool envio = operacao == "E";
  if (Q_CTeSelecionado->IsEmpty()) recusa("Atenção! Selecione um CTe para prosseguir! ");
  bool fora = false;
  // Sending wants SITUACAO D, resolving wants P, and both want a closed CT-e. One row that breaks
  // the rule refuses the whole selection, with a single warning after the loop.
  for (Q_CTeSelecionado->First(); !Q_CTeSelecionado->Eof(); Q_CTeSelecionado->Next())
    if (texto(*Q_CTeSelecionado, "SITUACAO") != (envio ? "D" : "P") ||
        Q_CTeSelecionado->FieldByName("FECHADO").AsInteger() == 0)
      fora = true;
  if (fora)
    recusa(envio ? "Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver caso "
                   "tenha CTe em Processamento."
                 : "Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar caso tenha CTe "
                   "em Digitação.");
  // on a shipping manifest: every NF-e of every selected CT-e authorised
  if (envio && Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty()) {
    // The selected ids are read from TALVO.CLAUSULA_IN under key 1, so that list must already hold
    // this selection. NVL makes an NF-e with no situation count as not authorised; a plain
    // comparison with NULL would drop it from the list.
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT CT.NUMERO_DOCUMENTO NUMERO_CTE, NF.NUMERO_DOCUMENTO NUMERO_NFE\n"
        "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_VIAGEM_PEDIDO VP, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF\n"
        " WHERE CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
        "   AND VP.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO\n"
        "   AND NS.SEQUENCIAL_PEDIDO = VP.SEQUENCIAL_PEDIDO\n"
        "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
        "   AND NVL(NF.SITUACAO, '-') <> 'A'\n"
        " ORDER BY CT.NUMERO_DOCUMENTO, NF.NUMERO_DOCUMENTO");
    q->Open();
    std::string lista;
    for (; !q->Eof(); q->Next())
      lista += (lista.empty() ? "" : "\r") + std::string("CTe ") + texto(*q, "NUMERO_CTE") + " - NFe " +
               texto(*q, "NUMERO_NFE");
    if (!lista.empty())
      recusa("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r" + lista);
  }
  // Mode 5 is FS-DA, the mode for which setarFormaEmissaoCTe stores the reason; blanks alone do
  // not count as one.
  if (envio && obterFormaEmissaoCTe().first == 5 && platform::Trim(obterMotivoContingencia()).empty())
    recusa("Atenção! Informe o motivo da Contingência para prosseguir! ");
  return ok;
}

void TF_eDoc::reselecionarCTe(TQuery& trabalho) {
  // Called from the catch handlers of enviarCTe, so it must not throw itself: an error here is
  // only logged.
  try {
    TQuery* lista = retornarQueryAtiva();
    if (!lista) return;
    lista->Close();
    lista->Open();
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
      // Reopening the list loses the marks, so each CT-e of the work query is looked up by id and
      // marked again. One that is no longer in the list is skipped.
      if (!lista->Locate("ID_CTE", trabalho.FieldByName("ID_CTE").Value())) continue;
      lista->Edit();
      lista->FieldByName("SEL").SetAsInteger(1);
      lista->Post();
    }
  } catch (const std::exception& e) {
    exibirLog(e.what(), clBlack);
  }
}

void TF_eDoc::enviarCTe(TQuery& trabalho) {
  try {
    // The selection is checked before the manager is contacted and before any row is written, so a
    // refusal costs nothing.
    if (!validarSelecaoCTe("E")) return;
    if (!trabalho.IsEmpty()) consultarStatusCTe();
    RichProgresso->Clear();
    enviarLoteCTe(trabalho);
    exibirLog("", clBlack);
    averbarSeguroCTe(trabalho, false);
    reselecionarCTe(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarCTe(trabalho);
  } catch (const std::exception& e) {
    reselecionarCTe(trabalho);
    exibirLog(e.what(), clRed);
  }
}

TRetornoManager TF_eDoc::enviarLoteCTe(TQuery& trabalho) {
  // Refused before a batch number is drawn or a row is changed.
  if (consultarNumeracaoAutomatica("CTE") == "1")
    throw platform::Exception(
        "Atenção! Operação não permitida!\r    O ducumento CT-e está com numeração\r      automática ativa no "
        "ManagerEdoc.");
  exibirLog("Montando lote de envio CTe...", clBlack);
  std::vector<std::string> lote;
  // The number identifies the batch in its header and later filters the consult, so it has to be
  // kept until the reply is read.
  const double numeroLote = gerarLoteCTe(lote);
  lote.push_back("Formato=tx2");
  TCTe r;
  bool algum = false;
  for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
    const std::string numero = platform::IntToStr(trabalho.FieldByName("NUMERO_DOCUMENTO").AsInteger());
    const int id = trabalho.FieldByName("ID_CTE").AsInteger();
    // A CT-e that fails the checks is left out before anything is written to it, so it keeps its
    // state while the rest of the batch goes on.
    if (!validarCTeEnvio(numero, id)) continue;
    r.id_cte = id;
    // The mode goes first because gerarTX2CTe reads it from the table. The same r serves every
    // CT-e of the loop; gerarTX2CTe clears its lines each time.
    setarFormaEmissaoCTe(r);
    setarSituacaoCTeProcessamento(id);
    gerarTX2CTe(r);
    lote.insert(lote.end(), r.CTe.begin(), r.CTe.end());
    exibirLog("CTe " + numero + " adicionado ao lote.", clBlack);
    algum = true;
  }
  if (algum) exibirLog("Enviando Lote...aguardando retorno da SEFAZ", clBlack);
  std::string textoLote;
  for (const std::string& l : lote) textoLote += l + "\r\n";
  validaException(m_conexao->Post("/ManagerAPIWeb/cte/envia", {{"arquivo", textoLote}}));
  const std::string resposta =
      m_conexao->Consulta("/ManagerAPIWeb/cte/consulta", {{"Campos", kCamposLoteCTe},
                                                          {"Visao", "TspdCTe"},
                                                          {"Filtro", "lote=" + platform::FloatToStr(numeroLote)}});
  // Reopened so that the Locate below searches the rows as they stand after the writes above.
  trabalho.Close();
  trabalho.Open();
  TRetornoManager ultimo;
  for (const std::string& linha : linhas(resposta)) {
    const std::string chave = segundoCampo(linha, m_conexao->Delimitador());
    // A line without a key, or with a key that is not in the work query, is passed over.
    if (chave.empty() || !trabalho.Locate("CHAVE_ACESSO", Variant(chave))) continue;
    TCTe outro;
    outro.id_cte = trabalho.FieldByName("ID_CTE").AsInteger();
    try {
      ultimo = interpretarRetornoManager(outro.id_cte, chave, false, obterFormaEmissaoCTe().second, linha);
      aplicarRetornoCTe(ultimo);
      exibirRetornoCTe(ultimo);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      try {
        setarFormaEmissaoCTe(outro);
      } catch (const std::exception&) {
      }
      exibirLog(e.what(), clRed);
    }
  }
  // The last reply interpreted, even when applying it failed; a default one when no line matched.
  return ultimo;
}

}  // namespace edoc
