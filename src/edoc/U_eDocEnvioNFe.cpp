// U_eDocEnvioNFe.cpp - NF-e transmission and state: the send of the work set
// as one TX2 batch, the resend of one note, the resolve and discard at the
// manager, the service status and the state setters.
//
// States of one note (TALVO_NFE.NOTA_FISCAL.SITUACAO):
//   D typing --send--> P in process --reply A--> A (protocol, date, XML)
//                                    --reply G--> G (denegar_nfe_facade)
//                                    --reply D--> D (discarded, mode normal)
//                                    --reply P under EPEC--> P, discarded and sent once more
//   P --resolve fails--> D (discarded and mode normal unless handle-not-found
//                           or expired certificate); P without key --resolve--> D
// Any other word of the manager (REGISTRADA, ENVIADA, RECEBIDA ...) changes nothing.
//
// Batch consult lines are split on the manager's configured delimiter. The
// authorised state, its protocol and the XML are written in one transaction:
// an XML the manager cannot give is left unset (red line), and a failing
// write leaves the note as it was.
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

using envio::estado;
using envio::executa;
using envio::linhas;
using envio::segundoCampo;

namespace {

// The refusal message in validarSelecaoNFe has the 50 written in its text, so the two must change
// together.
constexpr int kLimiteEnvio = 50;
// Compared with the configured country of the company; on a match consultarStatusNFe returns
// without asking the manager.
constexpr int kPaisParaguai = 5860;

// The order of these names is part of the contract: enviarLoteNFe finds the note by the second
// field of each reply line, so chave must stay second.
constexpr const char* kCamposLote =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";

// Works byte by byte and is used here to search for plain ASCII words. The cast to unsigned char
// is needed because toupper is undefined for negative values, which the bytes of accented letters
// can be.
std::string maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

/// Posts the batch (its lines joined by CR LF) and gives the batch consult; an error reply raises.
std::string enviaLote(TF_eDoc& f, const std::vector<std::string>& lote, double numero, const char* aviso) {
  f.exibirLog(aviso, clBlack);
  std::string texto;
  for (const std::string& l : lote) texto += l + "\r\n";
  // An error in the reply to the send raises here, before the consult is made.
  f.validaException(f.Conexao().Post("/ManagerAPIWeb/nfe/envia", {{"arquivo", texto}}));
  f.exibirLog("Processando retorno...", clBlack);
  // The send's own reply is only checked for errors; the result of each note comes from this
  // consult, filtered by the batch number, with its fields in the order of kCamposLote.
  const std::string resposta = f.Conexao().Consulta(
      "/ManagerAPIWeb/nfe/consulta",
      {{"Campos", kCamposLote}, {"Visao", "TspdNFe"}, {"Filtro", "lote=" + platform::FloatToStr(numero)}});
  f.validaException(resposta);
  return resposta;
}

}  // namespace

// ---- the selection -----------------------------------------------------------------------------

bool TF_eDoc::validarSelecaoNFe(TQuery& trabalho, const std::string& operacao) {
  // An empty selection is remembered rather than returned at once, so the checks below still run;
  // the last line then gives false.
  bool ok = true;
  if (trabalho.IsEmpty()) {
    MessageDlg("Atenção! Selecione uma nota para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    ok = false;
  }
  // Applies to sending only: 50 notes pass, 51 are refused.
  if (operacao == "E" && trabalho.RecordCount() > kLimiteEnvio) {
    MessageDlg("Atenção! Envio não permitido, selecione no máximo 50 NFe´s", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  auto q = core::NovaQuery();
  // The state is read from the table for the ids listed under key 1, not from the open dataset,
  // which may be older. NVL turns a null state into '-', since a comparison with null would not be
  // true and the note would go uncounted.
  q->SQL.SetText(
      "SELECT COUNT(*) QTDE FROM TALVO_NFE.NOTA_FISCAL NF\n"
      " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND NVL(NF.SITUACAO, '-') <> :SITUACAO");
  // Sending asks for D throughout; any other operation, such as the resolve, asks for P. One note
  // in another state refuses the whole selection.
  q->ParamByName("SITUACAO").SetAsString(operacao == "E" ? "D" : "P");
  q->Open();
  if (q->FieldByName("QTDE").AsInteger() > 0) {
    MessageDlg(operacao == "E" ? "Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver "
                                 "caso tenha NFe em Processamento."
                               : "Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão "
                                 "enviar caso tenha NFe em Digitação.",
               TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // Any form other than 1 needs a reason, and one made of blanks counts as missing.
  if (operacao == "E" && obterFormaEmissaoNFe().first != 1 && platform::Trim(obterMotivoContingencia()).empty()) {
    MessageDlg("Atenção! Informe o motivo da Contingência para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  return ok;
}

// ---- send ---------------------------------------------------------------------------------------

void TF_eDoc::enviarNFe(TQuery& trabalho) {
  if (!validarSelecaoNFe(trabalho, "E")) return;
  try {
    // Comes before the batch because it can change the mode selector, which decides the emission
    // form of the notes, and because its exception stops the send before a note changes state.
    if (!trabalho.IsEmpty()) consultarStatusNFe();
    RichProgresso->Clear();
    // Read once, so the steps before and after the batch act on the same answer.
    const bool romaneio = TabSheetRomaneio->TabVisible();
    if (romaneio) {
      revalidarPreAutorizacoesSupplierPay();
      // a note whose card pre-authorisation is refused went to P: it is not sent
      const std::vector<int> recusadas = validarPreAutorizacoesCartao();
      if (!recusadas.empty()) {
        auto tira = core::NovaQuery();
        // The refused notes leave the list under key 1, and the dataset is then closed and opened
        // again so that the batch loop no longer meets them.
        tira->SQL.SetText("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = :ID");
        for (int id : recusadas) {
          tira->ParamByName("ID").SetAsInteger(id);
          tira->ExecSQL();
        }
        trabalho.Close();
        trabalho.Open();
      }
    }
    // The set may have become empty when each note was refused; the batch is then skipped and the
    // steps below still run.
    if (!trabalho.IsEmpty()) enviarLoteNFe(trabalho);
    if (romaneio) {
      enviarFaturamentoSupplierPay();
      solicitarBoletosSupplierPay();
      capturarTransacoesCartao();
    }
    exibirLog("", clBlack);
    gerenciarBoletosEnvio(trabalho);
    reselecionarDocumentos(trabalho);
    if (utilizaSistemaMonitoramento) enviarViagensMonitoramento();
    if (utilizaIntegracaoSafeTrace) enviarRastreabilidadeRomaneios();
  } catch (const platform::EAbort&) {
    // An abort reloads the selection without a message, unlike the handler below.
    reselecionarDocumentos(trabalho);
  } catch (const std::exception& e) {
    // The notes may already have gone to P when the failure came, so the selection is reloaded
    // here as well.
    reselecionarDocumentos(trabalho);
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
}

// Gives the outcome of the last reply line that matched a note, or an empty one when none did. The
// outcome of each note is stored inside the loop, not through the return value.
TRetornoManager TF_eDoc::enviarLoteNFe(TQuery& trabalho) {
  // Tested first, before a batch number is taken or a note changes state.
  if (consultarNumeracaoAutomatica("NFE") == "1")
    throw platform::Exception(
        "Atenção! Operação não permitida!\r    O ducumento NF-e está com numeração\r      automática ativa no "
        "ManagerEdoc.");
  if (TabSheetOrdemCompra->TabVisible()) {
    bool saida = false, entrada = false;
    // Type 1 counts as outgoing and any other value as incoming. Types 1, 1 pass; types 1, 0 set
    // both flags and the batch is refused with an empty result.
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next())
      (trabalho.FieldByName("TIPO_DOCUMENTO").AsInteger() == 1 ? saida : entrada) = true;
    if (saida && entrada) {
      MessageDlg("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!",
                 TMsgDlgType::mtError, mbOK);
      return {};
    }
  }
  // Read once, so a change of the selector during the loop, where messages are processed, does not
  // mix two modes in one batch.
  const std::pair<int, std::string> forma = obterFormaEmissaoNFe();
  exibirLog("Montando lote de envio NFe...", clBlack);
  std::vector<std::string> lote;
  // It receives the list while still empty, so whatever it adds stands ahead of the Formato line
  // and the notes.
  const double numeroLote = gerarNumeroLote(lote);
  lote.push_back("Formato=tx2");
  for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
    TNFe r;
    r.id_nota = trabalho.FieldByName("ID_NOTA_FISCAL").AsInteger();
    // Only a note still in form 1 takes the mode of the selector; one already marked with another
    // form keeps it.
    if (trabalho.FieldByName("FORMA_EMISSAO").AsInteger() == 1) aplicarFormaEmissaoNFe(r, forma);
    // The state is committed before anything is posted. If the send breaks off later, the note
    // stays in P, where the resolve accepts it and a second send does not.
    setarNFeProcessamento(r.id_nota);
    validarRegraTransportadora(r.id_nota);
    // Must come before the replies are read: they are matched by the key held in this dataset,
    // which may be older than the table.
    atualizarNumeracaoNFe(trabalho, r.id_nota);
    // Lets the window handle its pending messages between notes, since the loop runs on the
    // interface's own thread.
    Application->ProcessMessages();
    gerarTX2NFe(r);
    lote.insert(lote.end(), r.NFe.begin(), r.NFe.end());
    exibirLog("NFe " + trabalho.FieldByName("NUMERO_DOCUMENTO").AsString() + " adicionado ao lote.", clBlack);
  }
  const std::string resposta = enviaLote(*this, lote, numeroLote, "Enviando Lote...aguardando retorno da SEFAZ");
  TRetornoManager ultimo;
  for (const std::string& linha : linhas(resposta)) {
    const std::string chave = segundoCampo(linha, m_conexao->Delimitador());
    // Lines are matched by key and not by position, so the manager may answer in another order. A
    // line without a key, or with one outside the selection, is skipped.
    if (chave.empty() || !trabalho.Locate("CHAVE_ACESSO", Variant(chave))) continue;
    ultimo = interpretarRetornoManager(trabalho.FieldByName("ID_NOTA_FISCAL").AsInteger(), chave, false,
                                       forma.second, linha);
    // True allows one more send for a note that comes back P under EPEC.
    atualizarSituacaoNFe(ultimo, true);
    exibirRetornoDocumento("NFe", ultimo);
  }
  return ultimo;
}

// Copies number, series and key from the table into the current row of the dataset. A note that is
// not found leaves the row alone.
void TF_eDoc::atualizarNumeracaoNFe(TQuery& trabalho, int id) {
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID");
  q->ParamByName("ID").SetValue(Variant(id));
  q->Open();
  if (q->IsEmpty()) return;
  trabalho.Edit();
  for (const char* c : {"NUMERO_DOCUMENTO", "SERIE", "CHAVE_ACESSO"})
    trabalho.FieldByName(c).SetValue(q->FieldByName(c).Value());
  trabalho.Post();
}

// Sends one note as a batch of its own, with the same steps as enviarLoteNFe but without its
// numbering check and without applying the selector's mode to the note.
TRetornoManager TF_eDoc::reenviarNFe(const std::string& id, const std::string& chave) {
  exibirLog("Envio NFe...", clBlack);
  std::vector<std::string> lote;
  const double numeroLote = gerarNumeroLote(lote);
  lote.push_back("Formato=tx2");
  TNFe r;
  r.id_nota = platform::StrToIntDef(id, 0);
  setarNFeProcessamento(r.id_nota);
  gerarTX2NFe(r);
  lote.insert(lote.end(), r.NFe.begin(), r.NFe.end());
  // Added after the lines of the note; the normal batch does not carry it.
  lote.push_back("ignorarmodo=true");
  const std::string resposta = enviaLote(*this, lote, numeroLote, "Enviando NFe...aguardando retorno da SEFAZ");
  const std::vector<std::string> l = linhas(resposta);
  // With no line to read the note stays in P, as set above.
  if (l.empty()) return {};
  TRetornoManager ret = interpretarRetornoManager(r.id_nota, chave, false, obterFormaEmissaoNFe().second, l.front());
  // False is what ends the recursion: atualizarSituacaoNFe calls this method for P under EPEC, and
  // a second such reply would otherwise send the note again and again.
  atualizarSituacaoNFe(ret, false);
  exibirRetornoDocumento("NFe", ret);
  return ret;
}

// Turns the manager's word into the change of state. It is used after a send, a resend and a
// resolve, and only reenviaEPEC tells them apart.
void TF_eDoc::atualizarSituacaoNFe(const TRetornoManager& r, bool reenviaEPEC) {
  const std::string& s = r.situacao;
  if (s == "A") {
    setarNFeAutorizada(r);
  } else if (s == "G") {
    setarNFeDenegada(r.id_documento);
  } else if (s == "C") {
    setarSituacaoNFeCancelada(r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento,
                              static_cast<int>(r.id_documento));
  } else if (s == "P") {
    setarNFeProcessamento(r.id_documento);
    validarRegraTransportadora(r.id_documento);
    if (r.EPEC && reenviaEPEC) {
      // The copy held by the manager is discarded before the same note is sent again.
      descartarNFe(r.chaveAcesso);
      reenviarNFe(platform::IntToStr(static_cast<int>(r.id_documento)), r.chaveAcesso);
    }
  } else if (s == "D") {
    // The manager goes first: should the discard raise, the note keeps its state and its emission
    // form.
    descartarNFe(r.chaveAcesso);
    setarNFeDigitacao(r.id_documento);
    setarFormaEmissaoNota(r.id_documento, 1, "");
  }
}

// ---- state --------------------------------------------------------------------------------------

void TF_eDoc::setarNFeProcessamento(double id) {
  // The COMMIT inside the block makes the state outlast a later failure, and it would also end a
  // transaction open on the same session. The note also records the database user who transmits.
  estado("Problemas ao setar a NFe em processamento",
         "BEGIN\n"
         "  UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER)\n"
         "   WHERE ID_NOTA_FISCAL = :ID_NOTA;\n"
         "  COMMIT;\n"
         "END;",
         {{"ID_NOTA", Variant(id)}});
}

void TF_eDoc::setarNFeDigitacao(double id) {
  // Only the state goes back; the emission form is reset apart, by setarFormaEmissaoNota.
  estado("Problemas ao setar a NFe em digitação",
         "BEGIN\n"
         "  UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA;\n"
         "  COMMIT;\n"
         "END;",
         {{"ID_NOTA", Variant(id)}});
}

void TF_eDoc::setarNFeDenegada(double id) {
  // Replication mode is switched on around the package call and must be switched off on both ways
  // out: the handler does it for a failure and raises the error again.
  estado("Problemas ao setar a situação da NFe para Denegada!",
         "BEGIN\n"
         "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
         "  TALVO_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA);\n"
         "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "  COMMIT;\n"
         "EXCEPTION\n"
         "  WHEN OTHERS THEN\n"
         "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "    RAISE;\n"
         "END;",
         {{"ID_NOTA", Variant(id)}});
}

void TF_eDoc::validarRegraTransportadora(double id) {
  try {
    // Unlike the state setters, this block has no COMMIT of its own. A rule that fails raises, and
    // in enviarLoteNFe that stops the whole batch before it is posted.
    executa("BEGIN TALVO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(:ID_NOTA); END;", {{"ID_NOTA", Variant(id)}});
  } catch (const platform::Exception& e) {
    throw platform::Exception(std::string("Problemas na Validação\r") + e.what());
  }
}

// There are two ways to fail: a broken request raises, while an error reply from the manager comes
// back as an empty string. Callers have to handle both.
std::string TF_eDoc::buscarXMLNFe(const TRetornoManager& r) {
  // XML that already came with the reply saves the request.
  if (!r.xmlDestinatario.empty()) return r.xmlDestinatario;
  std::string xml;
  try {
    xml = m_conexao->Get("/ManagerAPIWeb/nfe/xml?ChaveNota=" + r.chaveAcesso);
  } catch (const std::exception& e) {
    throw platform::Exception(std::string(" Falha ao obter o XML da NFe!\r") + e.what());
  }
  return validaExceptionSemRetornarExcecao(xml) ? std::string() : xml;
}

void TF_eDoc::setarNFeAutorizada(const TRetornoManager& r) {
  if (r.situacao != "A") return;
  // The XML is fetched before anything is written: a failed fetch leaves it unset.
  std::string xml;
  // A failure to get the XML is only logged, so that it does not keep the authorisation from being
  // recorded.
  try {
    xml = buscarXMLNFe(r);
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
  if (xml.empty())
    exibirLog("NFe " + r.numero_documento + ": XML autorizado não obtido do Manager e-Doc; resolva a nota para gravá-lo.",
              clRed);
  auto q = core::NovaQuery();
  try {
    // Both updates are sent without a COMMIT in their text, unlike the state setters; adding one
    // would break the pair apart.
    platform::db::TransactionGuard tx(*q->Database());
    // The reply's date is passed as text and must fit this mask, day before month with a 24-hour
    // clock; otherwise the update fails and the note keeps its state.
    executa("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A',\n"
            "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), PROTOCOLO = :PROTOCOLO\n"
            " WHERE ID_NOTA_FISCAL = :ID_NOTA",
            {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)},
             {"ID_NOTA", Variant(r.id_documento)}});
    // When there is no XML the column is left out, so a value stored earlier is not overwritten
    // with an empty one.
    if (!xml.empty())
      executa("UPDATE TALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID_NOTA",
              {{"XML", Variant(xml)}, {"ID_NOTA", Variant(r.id_documento)}});
    tx.Commit();
  } catch (const platform::Exception& e) {
    throw platform::Exception(std::string("Problemas ao setar a NFe para Autorizada\r") + e.what());
  }
}

// Stores the XML alone, without touching state, protocol or date. An error reply gives a red line,
// while a broken request raises to the caller.
void TF_eDoc::gravarXMLNFe(const TRetornoManager& r) {
  const std::string xml = buscarXMLNFe(r);
  if (xml.empty()) {
    exibirLog("NFe " + r.numero_documento + ": XML autorizado não obtido do Manager e-Doc.", clRed);
    return;
  }
  executa("UPDATE TALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID_NOTA",
          {{"XML", Variant(xml)}, {"ID_NOTA", Variant(r.id_documento)}});
}

// ---- resolve and discard ------------------------------------------------------------------------

void TF_eDoc::resolverNFeFacade(TQuery& Q_Notas) {
  RichProgresso->Clear();
  const int modo = obterFormaEmissaoNFe().first;
  // Refuses the contingency choices of the selector: FS-DA (5), SVC-AN (6), SVC-RS (7) and EPEC
  // (4).
  if (modo != 1 && modo != 3) {
    MessageDlg("Atenção! Somente é possível utilizar o Resolve no modo Normal!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (!validarSelecaoNFe(Q_Notas, "R")) return;
  try {
    if (!Q_Notas.IsEmpty()) consultarStatusNFe();
    for (; !Q_Notas.Eof(); Q_Notas.Next()) {
      const int id = Q_Notas.FieldByName("ID_NOTA_FISCAL").AsInteger();
      const std::string chave = platform::Trim(Q_Notas.FieldByName("CHAVE_ACESSO").AsString());
      // Without a key there is nothing to ask the manager about, so the note goes straight back to
      // typing.
      if (!chave.empty()) {
        // This call logs its own errors, so one note that fails does not stop the others; an abort
        // does.
        consultarResolverNFe(id, chave);
      } else {
        exibirLog("Resolvendo NFe...", clBlack);
        setarNFeDigitacao(id);
        exibirLog("NFe Resolvida!!", clGreen);
      }
      exibirLog("", clBlack);
    }
    // The selection is reloaded before the steps below, so that they and the last loop work on the
    // states the resolve has left.
    reselecionarDocumentos(Q_Notas);
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    capturarTransacoesCartao();
    for (Q_Notas.First(); !Q_Notas.Eof(); Q_Notas.Next())
      cancelarFaturamentoSupplierPay(Q_Notas.FieldByName("ID_NOTA_FISCAL").AsInteger());
  } catch (const platform::EAbort&) {
    reselecionarDocumentos(Q_Notas);
  } catch (const std::exception& e) {
    reselecionarDocumentos(Q_Notas);
    exibirLog(e.what(), clRed);
  }
}

// Asks for the state first and posts the resolve only when that state is still open, then stores
// and shows the result. On a failure it logs and gives back what had been read by then.
TRetornoManager TF_eDoc::consultarResolverNFe(int id, const std::string& chave) {
  TRetornoManager r;
  try {
    exibirLog("Consultando NFe ...", clBlack);
    r = consultarNFePorChave(chave, id);
    const std::string& s = r.situacao;
    // An answer of "A" skips this block and is stored directly; "ENVIADA" or an empty state asks
    // the manager to resolve the note first.
    if (s == "P" || s.empty() || s == "REGISTRADA" || s == "ENVIADA" || s == "RECEBIDA") {
      exibirLog("Setando parâmetros ...", clBlack);
      exibirLog("Resolvendo NFe...", clBlack);
      try {
        validaException(m_conexao->Post("/ManagerAPIWeb/nfe/resolve", {{"chaveNota", chave}}));
      } catch (const std::exception& e) {
        const std::string texto = e.what();
        // In these two cases the note is not discarded at the manager and keeps its emission form.
        // The certificate text is compared in upper case, so its spelling may vary; the exception
        // name must match exactly.
        if (texto.find("EspdManNFeHandleNotFoundException") == std::string::npos &&
            maiusculas(texto).find("CERTIFICADO VENCIDO") == std::string::npos) {
          descartarNFe(chave);
          setarFormaEmissaoNota(id, 1, "");
        }
        // Done for each failure, including the two exceptions above.
        setarNFeDigitacao(id);
        // Passes to the outer handler, which logs the text; the update of the state below is
        // skipped, so the D just set stands.
        throw;
      }
      // The resolve leaves no batch line to read, so an empty one is passed, where the send hands
      // over the line of the note.
      r = interpretarRetornoManager(id, chave, true, obterFormaEmissaoNFe().second, "");
    }
    exibirLog("Processando retorno...", clBlack);
    atualizarSituacaoNFe(r, true);
    exibirRetornoDocumento("NFe", r);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
  return r;
}

void TF_eDoc::descartarNFe(const std::string& chave) {
  envio::descarta(*this, "/ManagerAPIWeb/nfe/descarta", "NFe", {{"chaveNota", chave}});
}

// ---- status and modes ---------------------------------------------------------------------------

void TF_eDoc::consultarStatusNFe() {
  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  // An unset country goes on to the consult; it is tested first so that the number is read only
  // when there is one.
  if (!pais.IsClear() && pais.AsInteger() == kPaisParaguai) return;
  // The button doubles as a flag: it is disabled below before the request, and a call that finds
  // it disabled returns at once.
  if (!btnAtualizaStatus->Enabled()) return;
  const std::string escolhido = obterFormaEmissaoNFe().second;
  // These two modes are the user's own choice in the selector; the consult would replace it with
  // the mode the manager reports.
  if (escolhido == "FS-DA" || escolhido == "EPEC") return;
  btnAtualizaStatus->SetEnabled(false);
  exibirLog("Consultando Status do Serviço...", clBlack);
  const std::string status = m_conexao->Get("/ManagerAPIWeb/nfe/status");
  // Handled before the parsing, as this reply is a message about the certificate and not a status.
  if (maiusculas(status).find("CERTIFICADO VENCIDO EM") != std::string::npos) {
    verificaCertificadoVencido(status);
    return;
  }
  // The list must be filled before validarStatus, which selects an entry by its index.
  carregarModosNFe();
  const std::string modo = validarStatus(status);
  m_modoAnterior = comboModo->ItemIndex();
  if (modo != "EPEC") {
    // Comes before the test for an empty mode, so a reply that holds an error shows the manager's
    // own message rather than the general one below.
    validaException(status);
    TimerAtualizaStatus->SetEnabled(true);
  } else {
    TimerAtualizaStatus->SetEnabled(false);
  }
  // A reply without its markers says nothing of the service: the operation stops.
  if (modo.empty()) throw platform::Exception("Atenção! Retorno de status do Manager e-Doc não reconhecido.");
  RichProgresso->Clear();
}

// Cuts the reply at its markers, fills the three labels and selects the mode. It returns the mode
// as the manager spells it, or an empty string when a marker is missing, which consultarStatusNFe
// turns into an exception.
std::string TF_eDoc::validarStatus(const std::string& status, bool cte) {
  std::string t = core::SubstituiTexto(status, "\r\n", " ");
  t = platform::Trim(t);
  // Separators become blanks before the trim, so a bar or semicolon left at the end of a value
  // goes too.
  auto limpa = [](std::string s) {
    for (char& c : s)
      if (c == '|' || c == ';') c = ' ';
    return platform::Trim(s);
  };
  // Every marker in its order; a reply without them leaves labels and selector.
  const std::size_t pa = t.find("AMBIENTE="), pm = t.find("MODOATUAL=", pa == std::string::npos ? 0 : pa),
                    ps = t.find("SCAN=", pm == std::string::npos ? 0 : pm),
                    pn = t.find("NORMAL=", ps == std::string::npos ? 0 : ps);
  if (pa == std::string::npos || pm == std::string::npos || ps == std::string::npos || pn == std::string::npos) {
    exibirLog("Retorno de status do Manager e-Doc sem os campos esperados: " + t.substr(0, 100), clRed);
    return {};
  }
  // 9 is the length of "AMBIENTE=". In "AMBIENTE=Producao|MODOATUAL=Normal" pa is 0 and pm is 18,
  // so 9 characters from position 9 give "Producao|", and the cleaning leaves "Producao".
  lblAmbiente->SetCaption(limpa(t.substr(pa + 9, pm - pa - 9)));
  const std::string modo = limpa(t.substr(pm + 10, ps - pm - 10));
  if (cte) {
    // the CT-e selector: Normal, FS-DA, SVC-RS, SVC-SP; another word leaves it
    const std::string m = maiusculas(modo);
    if (m == "NORMAL") comboModo->SetItemIndex(0);
    else if (m == "FSDA") comboModo->SetItemIndex(1);
    else if (m == "SVCRS") comboModo->SetItemIndex(2);
    else if (m == "SVCSP") comboModo->SetItemIndex(3);
    // For the CT-e the reason is shown only with FS-DA; for the NF-e, below, with each choice
    // other than Normal.
    GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  } else {
    if (comboModo->Items().Count() == 0) carregarModosNFe();
    // The indexes follow the order in which carregarModosNFe adds the entries. Both SVC words
    // select the third, whose text comes from the parameters. A word that is not listed leaves the
    // selection as it was.
    if (modo == "Normal" || maiusculas(modo) == "NORMAL") comboModo->SetItemIndex(0);
    else if (modo == "FSDA" || modo == "FS") comboModo->SetItemIndex(1);
    else if (modo == "SVCAN" || modo == "SVCRS") comboModo->SetItemIndex(2);
    else if (modo == "EPEC") comboModo->SetItemIndex(3);
    GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() != 0);
  }
  const std::size_t fimScan = std::min(pn, t.size());
  // Skips the 5 characters of "SCAN=" and 4 more. The limit keeps the start from passing the end,
  // where the unsigned length would wrap: with ps 40 and pn 47 the start is 47, not 49, and the
  // label is empty.
  const std::size_t iniScan = std::min(ps + 5 + 4, fimScan);
  lblScan->SetCaption(limpa(t.substr(iniScan, fimScan - iniScan)));
  const std::size_t est = t.find("[Estatística]", pn);
  // Limited to the length of the text, since substr throws when it starts beyond the end.
  const std::size_t iniSefaz = std::min(pn + 7 + 4, t.size());
  lblSefaz->SetCaption(limpa(t.substr(iniSefaz, (est == std::string::npos ? t.size() : est) - iniSefaz)));
  return modo;
}

std::string TF_eDoc::consultarNumeracaoAutomatica(const std::string& tipo) {
  // A type outside these four gives an empty answer without a request.
  const char* caminho = tipo == "NFCE" ? "nfce" : tipo == "NFE" ? "nfe" : tipo == "MDFE" ? "mdfe" : tipo == "CTE" ? "cte"
                                                                                                                   : nullptr;
  if (!caminho) return {};
  const std::string r = m_conexao->Get(std::string("/ManagerAPIWeb/") + caminho + "/modo?GetConfig=1");
  validaException(r);
  bool algum = false;
  for (const std::string& l : linhas(r)) {
    const std::size_t igual = l.find('=');
    if (igual == std::string::npos) continue;
    algum = true;
    // "NumeroAutomatico = 1" gives "1", the value on which enviarLoteNFe refuses to send.
    if (platform::Trim(l.substr(0, igual)) == "NumeroAutomatico") return platform::Trim(l.substr(igual + 1));
  }
  // Text that is no configuration at all cannot tell whether the manager numbers the documents.
  if (!algum && !platform::Trim(r).empty())
    throw platform::Exception("Atenção! Retorno de configuração do Manager e-Doc não reconhecido.");
  // A blank reply, or a configuration without that name, ends here; enviarLoteNFe reads the empty
  // answer as numbering that is not automatic.
  return {};
}

void TF_eDoc::carregarModosNFe() {
  // Clearing the list loses the selection, so the index is kept and set again at the end.
  const int antes = comboModo->ItemIndex();
  comboModo->Items().Clear();
  comboModo->Items().Add("Normal");
  comboModo->Items().Add("FS-DA");
  // The third entry depends on the company: the SVC parameter when it can be read, and SVC-AN when
  // the dataset is closed or empty or the value is null.
  const Variant svc = Q_Parametros->Active() && !Q_Parametros->IsEmpty() ? Q_Parametros->FieldByName("SVC").Value()
                                                                        : Variant("SVC-AN");
  comboModo->Items().Add(svc.IsClear() ? std::string("SVC-AN") : svc.AsString());
  comboModo->Items().Add("EPEC");
  // Entries are found again by position, so the order of the four must stay. No earlier selection
  // (-1) becomes Normal.
  comboModo->SetItemIndex(antes >= 0 && antes < 4 ? antes : 0);
}

// Gives the code stored with the note and the text used when replies are read. The SVC entries are
// told apart by text because both stand at the same index; whatever is not recognised counts as
// Normal, 1.
std::pair<int, std::string> TF_eDoc::obterFormaEmissaoNFe() {
  if (comboModo->ItemIndex() == 1) return {5, "FS-DA"};
  const std::string t = comboModo->Text();
  if (t == "SVC-AN") return {6, "SVC-AN"};
  if (t == "SVC-RS") return {7, "SVC-RS"};
  if (t == "EPEC") return {4, "EPEC"};
  return {1, "Normal"};
}

std::string TF_eDoc::obterMotivoContingencia() { return cbMotivoContingencia->Text(); }

void TF_eDoc::setarFormaEmissaoNota(double id, int forma, const std::string&) {
  try {
    // Commits at once, so the emission form stays with the note even when the batch is not sent
    // afterwards.
    executa("BEGIN\n"
            "  TALVO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(:P_ID_NOTA, :P_FORMA_EMISSAO, :P_JUSTIFICATIVA);\n"
            "  COMMIT;\n"
            "END;",
            {{"P_ID_NOTA", Variant(id)}, {"P_FORMA_EMISSAO", Variant(forma)},
             {"P_JUSTIFICATIVA", Variant(obterMotivoContingencia())}});
  } catch (const platform::Exception& e) {
    throw platform::Exception(std::string("Problemas ao setar a forma de Emissão para Contingência! ") + e.what());
  }
}

void TF_eDoc::aplicarFormaEmissaoNFe(TNFe& r, const std::pair<int, std::string>& forma) {
  // The work record takes the description and the table the code, from the same pair.
  r.descricaoFormaEmissao = forma.second;
  setarFormaEmissaoNota(r.id_nota, forma.first, obterMotivoContingencia());
}

void TF_eDoc::exibirRetornoDocumento(const std::string& prefixo, const TRetornoManager& r) {
  const std::string& s = r.situacao;
  const std::string& f = r.descricaoFormaEmissao;
  const std::string curto = prefixo + ": " + r.numero_documento + " : " + r.descricaoRetorno;
  const std::string longo = prefixo + ": " + r.numero_documento + " : Código " + platform::Trim(r.codigoRetorno) +
                            "  " + r.descricaoRetorno;
  // P under a contingency mode is an accepted outcome and is shown in green without the code; P
  // under Normal is shown in red with it. A is green, D and G are red, and other words such as
  // REGISTRADA are black with their code.
  if ((s == "P" && (f == "FS-DA" || f == "DPEC" || f == "SCAN" || f == "EPEC")) || s == "C")
    exibirLog(curto, clGreen);
  else if (s == "P" || s == "D" || s == "G")
    exibirLog(longo, clRed);
  else if (s != "A")
    exibirLog(longo, clBlack);
  else
    exibirLog(curto, clGreen);
}

}  // namespace edoc
