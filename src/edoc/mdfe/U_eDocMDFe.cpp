// U_eDocMDFe.cpp - the MDF-e tab of the document manager: send in one batch,
// consult, resolve and discard, the service status and mode, cancellation,
// closing ("encerramento"), a driver added after authorisation, e-mail and
// XML export, and the state setters of TALVO_FIS.MDFE.SITUACAO_MDFE.
//
// States:
//   D typing --send--> P --reply--> A authorised, G denied, back to D
//   P --resolve--> the state the manager gives (D: discarded there)
//   A --cancel--> P --code 135--> C; any other reply: the state consulted (A)
//   A --close--> E;  A --driver--> A (a TALVO_FIS.MDFE_MOTORISTA row)
// Every setter commits in its own block; the cancellation, the closing and
// the driver run under one transaction (opened unless one is) and roll back
// whole on a failure.
//
// The cancel, close and driver requests are one "&"-joined form text, each
// value encoded (CodificaCampo); the manager answers "protocol D code D message".
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "edoc/dialogs/U_eDocCancelamento.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;
using envio::executa;
using envio::linhas;

// Takes MDF-e documents from the user's selection through the manager's web service to their state
// in TALVO_FIS.MDFE. The button-level methods check the selection, switch the buttons and walk a
// work query one document at a time. Replies are checked by validaException and, when a state is
// expected, turned into a TRetornoManager whose situacao picks the state setter. Sending and
// cancelling commit P before calling the manager, so an interrupted run leaves the document where
// resolving accepts it. Afterwards reselecionarMDFe reloads the list and ticks the same documents
// again.
constexpr const char* kCamposConsulta =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtencerramento,nprotenc";

// The event time of the database as the manager wants it.
#define MDFE_DH_EVENTO "REPLACE(TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T') || SESSIONTIMEZONE"

// The event time is computed by the database, not the client: the blank between date and time
// becomes T and the session's offset, such as -03:00, is appended. It is fixed when the row is
// fetched, so cancelarMDFe opens this query immediately before its request.
constexpr const char* kSqlCancelamento =
    "SELECT M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO,\n"
    "       " MDFE_DH_EVENTO " DATA_HORA_EVENTO\n"
    "  FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE";

// Serves both the closing and the added driver, which use the same key, protocol and event time.
// The closing date falls back to today when the row has none yet; the driver request leaves it
// out.
constexpr const char* kSqlEncerramento =
    "SELECT M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, M.EMITENTE_UF_CODIGO_IBGE,\n"
    "       M.EMITENTE_MUNICIPIO_CODIGO, " MDFE_DH_EVENTO " DATA_HORA_EVENTO,\n"
    "       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE\n"
    "  FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE";

#undef MDFE_DH_EVENTO

// The returned pointer owns the query, so the cursor lives as long as the caller's variable. A
// parameter that occurs several times in the text, like :ID_MDFE in enviarEmailMDFe, is given
// once.
std::unique_ptr<TQuery> abre(const std::string& sql, Parametros ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : ps) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

/// A state block; a failure raised as prefixo + the database's text.
void estado(const std::string& prefixo, const std::string& sql, Parametros ps) {
  // The prefix is added to platform::Exception only; other exception types pass through unchanged.
  // An empty prefix, as setarSituacaoMDFeDenegado gives, leaves the database's text alone.
  try {
    envio::executa(sql, ps);
  } catch (const platform::Exception& e) {
    throw platform::Exception(prefixo + e.what());
  }
}

// A null column reads as empty text, so callers can compare states and build requests without a
// separate null test.
std::string texto(TDataSet& q, const char* nome) {
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

std::string maiusculas(std::string s) {
  // toupper needs a value in the unsigned char range, hence the inner cast. The text is converted
  // byte by byte, so in the default C locale accented letters keep their case; enviarLoteMDFe
  // allows for that by testing two spellings.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

/// name=value pairs joined with "&", each value encoded.
std::string formulario(const std::vector<std::pair<std::string, std::string>>& pares) {
  // The pairs a=1 and b=2 give "a=1&b=2". The value is encoded because a raw "&" or "=" in it, for
  // instance in a typed justification, would be read as the start of another field. Names are
  // written as they are and must need no encoding.
  std::string t;
  for (const auto& [n, v] : pares) t += (t.empty() ? "" : "&") + n + "=" + CodificaCampo(v);
  return t;
}

// Does not return: Abort raises EAbort, which the callers treat as already explained to the user.
// Code after a call runs only when the warning was not needed.
void aviso(const std::string& t) {
  MessageDlg(t, TMsgDlgType::mtWarning, mbOK);
  platform::Abort();
}

bool chaveValida(const std::string& chave) {
  // Length first, then plain ASCII digits, so separators, dots and blanks are all refused and the
  // key can become part of a path.
  if (chave.size() != 44) return false;
  for (char c : chave)
    if (c < '0' || c > '9') return false;
  return true;
}


/// MDF-e `id` read by `sql`; none, told why, when it is not authorised (`verbo` what was asked of it).
std::unique_ptr<TQuery> abreAutorizada(const std::string& sql, int id, const char* verbo) {
  // The state is read again from the table rather than from the work query, so a document that
  // changed since it was selected is caught here. A null result means skip this document;
  // cancelarMDFe and encerrarMDFe then return normally and their loops go on with the next one.
  auto q = abre(sql, {{"ID_MDFE", Variant(id)}});
  if (texto(*q, "SITUACAO_MDFE") == "A") return q;
  MessageDlg(std::string("Atenção! Somente é permitido ") + verbo + " uma MDFe na situação \"Autorizada\"!",
             TMsgDlgType::mtWarning, mbOK);
  return nullptr;
}
}  // namespace

// ---- selection and mode ---------------------------------------------------------------------------

std::pair<int, std::string> TF_eDoc::obterFormaEmissaoMDFe() {
  // The combo is the single source of the mode: index 1 is contingency, everything else, including
  // no choice, counts as normal. exibirStatusMDFe sets the combo from the manager's reply, so a
  // status consult can change what this returns.
  return comboModo->ItemIndex() == 1 ? std::pair<int, std::string>{2, "CONTINGENCIA"}
                                     : std::pair<int, std::string>{1, "NORMAL"};
}

bool TF_eDoc::validarSelecaoMDFe(const std::string& operacao) {
  bool ok = true;
  // An empty selection does not return at once; the result is remembered and the state check below
  // still runs.
  if (Q_MDFeSelecionado->IsEmpty()) {
    MessageDlg("Atenção! Selecione um MDFe para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    ok = false;
  }
  // Counts the selected documents in the wrong state: "E" needs D, any other operation needs P.
  // The selection is read from CLAUSULA_IN under key 1, which must already be filled. NVL makes a
  // null state count as wrong, since a plain <> with null would leave the row out of the count.
  auto q = abre(
      "SELECT COUNT(*) QTDE FROM TALVO_FIS.MDFE M\n"
      " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND NVL(M.SITUACAO_MDFE, '-') <> :SITUACAO",
      {{"SITUACAO", Variant(operacao == "E" ? "D" : "P")}});
  // One unfit document refuses the whole selection. With two in D and one in P, an "E" counts 1
  // and nothing is sent.
  if (q->FieldByName("QTDE").AsInteger() > 0) {
    MessageDlg(operacao == "E" ? "Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver "
                                 "caso tenha MDFe em Processamento."
                               : "Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão "
                                 "enviar caso tenha MDFe em Digitação.",
               TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // The reason is demanded before sending because setarFormaEmissaoMDFe writes it to each document
  // sent in contingency. Resolving does not need it.
  if (operacao == "E" && obterFormaEmissaoMDFe().first == 2 && platform::Trim(obterMotivoContingencia()).empty()) {
    MessageDlg("Atenção! Informe o motivo da Contingência para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  return ok;
}

void TF_eDoc::reselecionarMDFe(TQuery& q) {
  // Called from exception handlers as well, so its own failures are logged instead of raised;
  // raising would hide the error being reported.
  try {
    TQuery* lista = retornarQueryAtiva();
    if (!lista) return;
    std::vector<Variant> ids;
    // The ids are collected before the list is reopened, because reopening drops the ticks. An id
    // the list no longer shows, perhaps because of its filter, is simply not found by Locate and
    // stays unticked.
    if (q.Active())
      for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("ID_MDFE").Value());
    lista->Close();
    lista->Open();
    for (const Variant& id : ids)
      if (lista->Locate("ID_MDFE", id)) {
        lista->Edit();
        lista->FieldByName("SEL").SetValue(Variant(1));
        lista->Post();
      }
  } catch (const std::exception& e) {
    exibirLog(e.what(), clBlack);
  }
}

// ---- status and mode ------------------------------------------------------------------------------

void TF_eDoc::consultarStatusMDFe() {
  // The disabled button doubles as a brake: while it is off the call returns without a request, so
  // sending, resolving, cancelling and closing can all ask for the status first without repeating
  // it.
  if (!btnAtualizaStatus->Enabled()) return;
  try {
    btnAtualizaStatus->SetEnabled(false);
    exibirLog("Consultando Status do Serviço...", clBlack);
    const std::string status = m_conexao->Get("/ManagerAPIWeb/mdfe/status");
    // With an expired certificate neither the status is shown nor the timer started. Otherwise
    // validaException comes first, so an error text is not cut up as if it were a status.
    if (!verificaCertificadoVencido(status)) {
      validaException(status);
      exibirStatusMDFe(status);
      RichProgresso->Clear();
      TimerAtualizaStatus->SetEnabled(true);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

void TF_eDoc::exibirStatusMDFe(const std::string& status) {
  // Separators become blanks before trimming, so a trailing "|" or ";" does not end up in the
  // captions.
  const auto limpa = [](std::string s) {
    for (char& c : s)
      if (c == '|' || c == ';') c = ' ';
    return platform::Trim(s);
  };
  // The text is consumed from the left, so the tags have to come in this order.
  // "AMBIENTE=X|MODOATUAL=Normal|" is first cut to "X|MODOATUAL=Normal|", giving the caption "X",
  // and then to "Normal|", giving the mode. A tag that is absent leaves the text uncut at that
  // step.
  std::string t = status;
  if (std::size_t p = t.find("AMBIENTE="); p != std::string::npos) t.erase(0, p + 9);
  lblAmbiente->SetCaption(limpa(t.substr(0, t.find("MODOATUAL"))));
  if (std::size_t p = t.find("MODOATUAL="); p != std::string::npos) t.erase(0, p + 10);
  // Takes 6 characters for "Normal" and otherwise 12, the length of "Contingencia". Anything that
  // is not exactly "Normal" selects index 1 and shows the box for the contingency reason.
  const std::string modo =
      platform::Trim(maiusculas(t.substr(0, 10)).find("NORMAL") != std::string::npos ? t.substr(0, 6) : t.substr(0, 12));
  comboModo->SetItemIndex(modo == "Normal" ? 0 : 1);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  // Drops everything through "NORMAL=" and the four characters after it; min keeps the count
  // within a shorter text. The caption then runs up to "[Estatística]", or to the end when that
  // heading is absent.
  if (std::size_t p = t.find("NORMAL="); p != std::string::npos) t.erase(0, std::min(t.size(), p + 7 + 4));
  lblSefaz->SetCaption(limpa(t.substr(0, t.find("[Estatística]"))));
}

void TF_eDoc::alterarModoMDFe(const std::string& modo) {
  try {
    RichProgresso->Clear();
    exibirLog("Solicitando alteração de modo ...", clBlack);
    const std::string r = m_conexao->Consulta("/ManagerAPIWeb/mdfe/modo", {{"Modo", modo}});
    exibirLog("recuperando retorno ...", clBlack);
    // Both checks come before any change on screen, so the reason box and the success message
    // follow only a reply that passed them.
    validaException(r);
    validarModo(r);
    if (maiusculas(modo) != "NORMAL") {
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência.",
                 TMsgDlgType::mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg("Modo de Emissão alterado com sucesso para Normal", TMsgDlgType::mtInformation, mbOK);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                   e.what(),
               TMsgDlgType::mtError, mbOK);
    // After a failure the status is asked again so that the combo can return to the manager's
    // actual mode. This second consult has its own handler: an error in it goes to the log and
    // does not escape the method.
    try {
      consultarStatusMDFe();
    } catch (const std::exception& e2) {
      exibirLog(e2.what(), clRed);
    }
  }
}

// ---- send -----------------------------------------------------------------------------------------

void TF_eDoc::enviarMDFe(TQuery& trabalho) {
  // every selected MDF-e's manifest: an invoice neither valid nor in contingency refuses the send
  auto nota = abre(
      "SELECT M.NUMERO_MDFE FROM TALVO_FIS.MDFE M, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF\n"
      " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND NS.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO\n"
      "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
      "   AND NVL(NF.SITUACAO, '-') NOT IN ('A', 'T', 'C')\n"
      "   AND NOT (NF.SITUACAO = 'D' AND NF.FORMA_EMISSAO = 2)\n"
      " ORDER BY M.NUMERO_MDFE, NF.NUMERO_DOCUMENTO",
      {});
  // This check stands outside the try below, so the EAbort raised by aviso goes to the caller and
  // no document has been touched yet. The rows are ordered by MDF-e number, so the lowest one
  // concerned is named.
  if (!nota->IsEmpty())
    aviso("Atenção! Não foi possível transmitir MDFe: Documento " + texto(*nota, "NUMERO_MDFE") +
          "\rPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.");
  if (!validarSelecaoMDFe("E")) return;
  try {
    // Comes after validation and before the batch because it may move the mode combo, which
    // enviarLoteMDFe reads for each document. The log is cleared next, leaving only the messages
    // of the send itself.
    if (!trabalho.IsEmpty()) consultarStatusMDFe();
    RichProgresso->Clear();
    enviarLoteMDFe(trabalho);
    exibirLog("", clBlack);
    // Runs on success and in both handlers, so the list shows the new states and keeps the user's
    // ticks however the send ended.
    reselecionarMDFe(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarMDFe(trabalho);
  } catch (const std::exception& e) {
    reselecionarMDFe(trabalho);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::enviarLoteMDFe(TQuery& trabalho) {
  try {
    // Refused before any document is changed: with "1" the manager numbers MDF-e itself, while the
    // batch built here carries the documents' own numbers.
    if (consultarNumeracaoAutomatica("MDFE") == "1")
      throw platform::Exception(
          "Atenção! Operação não permitida!\r    O ducumento MDF-e está com numeração\r      automática ativa no "
          "ManagerEdoc.");
    exibirLog("Montando lote de envio MDFe...", clBlack);
    const double lote = gerarNumeroLoteMDFe();
    // The format line opens the batch once; the lines of every document follow it, so all of them
    // travel in a single request.
    std::vector<std::string> corpoLote{"Formato=tx2"};
    // The order matters: the emission form is stored first, then P is committed, then the
    // document's text is generated. Since each setter commits, a failure later in the batch does
    // not take the documents back to D; those already passed stay in P and are handled by
    // resolving.
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
      TMDFe m;
      m.id_mdfe = trabalho.FieldByName("ID_MDFE").AsInteger();
      setarFormaEmissaoMDFe(m);
      setarSituacaoMDFeProcessamento(m.id_mdfe);
      gerarTX2MDFe(m, lote);
      corpoLote.insert(corpoLote.end(), m.MDFe.begin(), m.MDFe.end());
      exibirLog("MDFe " + texto(trabalho, "NUMERO_MDFE") + " adicionado ao lote.", clBlack);
    }
    exibirLog("Enviando Lote...aguardando retorno da SEFAZ", clBlack);
    std::string corpo;
    for (const std::string& l : corpoLote) corpo += l + "\r\n";
    const std::string resposta = m_conexao->Post("/ManagerAPIWeb/mdfe/envia", {{"arquivo", corpo}});
    // An error for the batch as a whole stops here, before any reply line is read, and leaves its
    // documents in P.
    validaException(resposta);
    const std::string& d = m_conexao->Delimitador();
    std::vector<std::string> consultas;
    for (std::string linha : linhas(resposta)) {
      // Ordinary reply lines carry a field before the key, which is cut off; lines with 999 or the
      // contingency wording start with the key and are kept whole. With ";" as delimiter,
      // "7;KEY;100" becomes "KEY;100" and yields KEY. The second spelling covers lower-case text,
      // whose accented letter maiusculas may leave unchanged.
      if (linha.find("999") == std::string::npos && maiusculas(linha).find("CONTINGÊNCIA") == std::string::npos &&
          maiusculas(linha).find("CONTINGêNCIA") == std::string::npos) {
        const std::size_t p = linha.find(d);
        linha = p == std::string::npos ? std::string() : linha.substr(p + d.size());
      }
      const std::string chave = platform::Trim(linha.substr(0, linha.find(d)));
      if (chave.empty()) continue;
      // The send reply serves only to find the keys; the state applied below comes from a separate
      // consult of each one. An error in a consult ends the method before any result is applied.
      for (const std::string& c : linhas(consultarMDFeTexto(chave))) consultas.push_back(c);
    }
    const std::string modo = obterFormaEmissaoMDFe().second;
    for (const std::string& linha : consultas) {
      const std::size_t p = linha.find(d);
      if (p == std::string::npos) continue;
      // Relies on the order of kCamposConsulta, where nprotenvio comes first and chave second:
      // dropping the first field leaves the key in front.
      const std::string resto = linha.substr(p + d.size());
      const std::string chave = resto.substr(0, resto.find(d));
      // Matches the reply to its document by key, not by position, so replies may come in any
      // order. A key outside the work set is ignored. Locate also moves the cursor, which the id
      // and number reads below depend on.
      if (!trabalho.Locate("CHAVE_ACESSO", Variant(chave))) continue;
      const int id = trabalho.FieldByName("ID_MDFE").AsInteger();
      // Each document has its own handler, so one that fails is logged in red and the remaining
      // replies are still applied. EAbort is the exception and ends the whole loop.
      try {
        TRetornoManager r = interpretarRetornoManager(id, chave, false, modo, linha);
        r.numero_documento = r.numero_documento.empty() ? texto(trabalho, "NUMERO_MDFE") : r.numero_documento;
        aplicarRetornoMDFe(r, false);
        exibirRetornoMDFe(r);
      } catch (const platform::EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // Writes the emission form again from the current mode. This is a best effort: a second
        // failure is swallowed so that the original error is the one logged.
        try {
          TMDFe m;
          m.id_mdfe = id;
          setarFormaEmissaoMDFe(m);
        } catch (const std::exception&) {
        }
        exibirLog(e.what(), clRed);
      }
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

void TF_eDoc::setarFormaEmissaoMDFe(TMDFe& m) {
  const std::pair<int, std::string> forma = obterFormaEmissaoMDFe();
  m.descricaoFormaEmissao = forma.second;
  // A normal send writes null to the contingency date and reason, which clears what an earlier
  // contingency attempt left on the row. In contingency the date is the server's, not the
  // client's.
  const bool contingencia = forma.first == 2;
  estado("Problemas ao setar a forma de Emissão do MDFe! ",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET FORMA_EMISSAO = :FORMA, CONTINGENCIA_DATA = :DATA,\n"
         "         CONTINGENCIA_JUSTIFICATIVA = :MOTIVO\n"
         "   WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"FORMA", Variant(forma.first)},
          {"DATA", contingencia ? Variant(core::BuscaDataServidor()) : Variant::Null()},
          {"MOTIVO", contingencia ? Variant(obterMotivoContingencia()) : Variant::Null()},
          {"ID_MDFE", Variant(m.id_mdfe)}});
}

// ---- consult and replies --------------------------------------------------------------------------

std::string TF_eDoc::consultarMDFeTexto(const std::string& chave) {
  // One row per key, with the fields in the order of kCamposConsulta. enviarLoteMDFe splits the
  // line by position, so changing that list means changing the parsing too.
  const std::string r = m_conexao->Consulta(
      "/ManagerAPIWeb/mdfe/consulta", {{"limite", "1"}, {"Campos", kCamposConsulta}, {"Filtro", "chave=" + chave}});
  validaException(r);
  return r;
}

TRetornoManager TF_eDoc::consultarMDFe(const std::string& chave, int id) {
  const std::vector<std::string> l = linhas(consultarMDFeTexto(chave));
  // A reply without lines is converted from empty text instead of reading the front of an empty
  // vector.
  return converterRetornoManager(l.empty() ? std::string() : l.front(), id);
}

void TF_eDoc::aplicarRetornoMDFe(const TRetornoManager& r, bool resolvendo) {
  // The XML is written before the state. If that update fails the exception leaves here and the
  // state is not changed, so a document is not marked authorised while its XML write failed. A
  // state matching no branch below changes nothing else.
  gravarXMLMDFe(r);
  const std::string& s = r.situacao;
  const int id = static_cast<int>(r.id_documento);
  if (s == "E") setarSituacaoMDFeEncerrado(r);
  else if (s == "A") setarSituacaoMDFeAutorizado(r);
  else if (s == "G") setarSituacaoMDFeDenegado(id);
  else if (s == "C") setarSituacaoMDFeCancelado(id, r.chaveAcesso);
  else if (s == "P") setarSituacaoMDFeProcessamento(id);
  else if (s == "D" && resolvendo) {
    // Reached only when resolving; a D during a send passes through without a change here. The row
    // goes back to D first, and then the manager is told to drop its copy under the same key.
    setarSituacaoMDFeDigitacao(id);
    descartarMDFe(r.chaveAcesso);
  }
}

void TF_eDoc::gravarXMLMDFe(const TRetornoManager& r) {
  std::string xml = r.xmlDestinatario;
  // The XML that came with the reply is preferred; otherwise it is asked from the TspdMDFe view. A
  // failure of that request is swallowed, because a missing XML must not keep the state from being
  // recorded.
  if (xml.empty()) {
    try {
      xml = m_conexao->Consulta(
          "/ManagerAPIWeb/mdfe/consulta",
          {{"limite", "1"}, {"Campos", "xml"}, {"Visao", "TspdMDFe"}, {"Filtro", "chave=" + r.chaveAcesso}});
    } catch (const std::exception&) {
      xml.clear();
    }
  }
  // an error reply is no XML: the column keeps what it had
  if (validaExceptionSemRetornarExcecao(xml)) return;
  // Takes the XML out of its wrapper: "<![CDATA[<a/>]]>" becomes "<a/>". The prefix has 9
  // characters, and the last "]]>" is searched so that an earlier one inside the text does not cut
  // it short.
  if (xml.rfind("<![CDATA[", 0) == 0) {
    xml.erase(0, 9);
    if (std::size_t f = xml.rfind("]]>"); f != std::string::npos) xml.erase(f);
  }
  // Nothing but blanks counts as no XML, so a stored document is not overwritten with an empty
  // one.
  if (platform::Trim(xml).empty()) return;
  estado("Problemas ao setar o XML no MDFe!\r",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"XML", Variant(xml)}, {"ID_MDFE", Variant(r.id_documento)}});
}

void TF_eDoc::exibirRetornoMDFe(const TRetornoManager& r) {
  const std::string& s = r.situacao;
  const std::string inicio = "MDFe: " + r.numero_documento + " : Resultado: ";
  // P has two meanings: in contingency it is the expected outcome and shown in green, in normal
  // mode it means still unresolved and is shown in red below. The return code is left out of this
  // short form.
  if ((s == "P" && maiusculas(r.descricaoFormaEmissao) == "CONTINGENCIA") || s == "C") {
    exibirLog(inicio + r.descricaoRetorno, clGreen);
    return;
  }
  const std::string t = inicio + platform::Trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
  if (s == "P" || s == "D" || s == "G") exibirLog(t, clRed);
  else if (s == "A" || s == "E") exibirLog(t, clGreen);
  else exibirLog(t, clBlack);
}

// ---- state setters --------------------------------------------------------------------------------

void TF_eDoc::setarSituacaoMDFeProcessamento(int id) {
  // Commits at once and independently of what follows. Callers rely on P surviving a later
  // failure, and cancelarMDFe therefore has to put the state back itself when the cancellation is
  // refused.
  estado("Problemas ao setar a MDFe em processamento\r",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc::setarSituacaoMDFeAutorizado(const TRetornoManager& r) {
  // Does nothing for another state, so a reply that is not an authorisation cannot write its date
  // and protocol. The date text must match the mask in the statement, otherwise the database
  // refuses the whole block.
  if (r.situacao != "A") return;
  estado("Problemas ao setar a MDFe para Autorizada\r",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'A', DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), NUMERO_PROTOCOLO = :PROTOCOLO\n"
         "   WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"DATA", Variant(platform::Trim(r.dataAutorizacao))}, {"PROTOCOLO", Variant(r.protocolo)},
          {"ID_MDFE", Variant(r.id_documento)}});
}

void TF_eDoc::setarSituacaoMDFeEncerrado(const TRetornoManager& r) {
  // encerrarMDFe calls this directly with whatever state it consulted, so this test is what keeps
  // a document the manager does not report as closed from becoming E.
  if (r.situacao != "E") return;
  estado("Problemas ao setar a MDFe para Enerrada\r",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'E', DATA_ENCERRAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
         "         NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER\n"
         "   WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"DATA", Variant(platform::Trim(r.dataEncerramento))}, {"PROTOCOLO", Variant(r.protocoloEncerramento)},
          {"ID_MDFE", Variant(r.id_documento)}});
}

void TF_eDoc::setarSituacaoMDFeDenegado(int id) {
  // The update runs in replication mode, which the exception branch switches off again before
  // raising; without that branch a failed update would leave the session in that mode. The empty
  // prefix passes the database's message on as it is.
  estado("",
         "BEGIN\n"
         "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
         "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'G' WHERE ID_MDFE = :ID_MDFE;\n"
         "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "  COMMIT;\n"
         "EXCEPTION\n"
         "  WHEN OTHERS THEN\n"
         "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "    RAISE;\n"
         "END;",
         {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc::setarSituacaoMDFeDigitacao(int id) {
  // Resets the emission form to 1 together with the state, so a document that was tried in
  // contingency returns to typing as a normal one.
  estado("Problemas ao setar a MDFe em digitação\r",
         "BEGIN\n"
         "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 WHERE ID_MDFE = :ID_MDFE;\n"
         "  COMMIT;\n"
         "END;",
         {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc::setarSituacaoMDFeCancelado(int id, const std::string& chave) {
  try {
    // Both requests are made before the block starts, so replication mode is not held during
    // network calls. The consult is needed for the cancellation date; if it fails, the row is not
    // updated.
    const TRetornoManager r = consultarMDFe(chave, id);
    const std::string xml = buscarXMLCancelamentoMDFe(chave);
    // A cancellation XML that could not be fetched is stored as null and does not prevent C. The
    // exception branch leaves replication mode before raising again, as in
    // setarSituacaoMDFeDenegado.
    executa("BEGIN\n"
            "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
            "  UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER,\n"
            "         XML_CANCELAMENTO = :XML, DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')\n"
            "   WHERE ID_MDFE = :ID_MDFE;\n"
            "  COMMIT;\n"
            "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
            "EXCEPTION\n"
            "  WHEN OTHERS THEN\n"
            "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
            "    RAISE;\n"
            "END;",
            {{"XML", xml.empty() ? Variant::Null() : Variant(xml)},
             {"DATA", Variant(platform::Trim(r.dataCancelamento))},
             {"ID_MDFE", Variant(id)}});
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Problemas ao setar a MDFe Cancelado\r") + e.what());
  }
}

std::string TF_eDoc::buscarXMLCancelamentoMDFe(const std::string& chave) {
  try {
    std::string r = m_conexao->Consulta("/ManagerAPIWeb/mdfe/consulta", {{"limite", "1"},
                                                                         {"Campos", "xmlcancdestinatario"},
                                                                         {"Visao", "TspdMDFe"},
                                                                         {"Filtro", "chave=" + chave}});
    validaException(r);
    // Removes the 9 characters of an opening "<![CDATA[" and keeps the text through the closing
    // tag, which is 15 characters long; whatever follows it, such as "]]>", is dropped. Without
    // that tag the result is empty. Errors also give empty text, so the caller needs a single
    // test.
    r.erase(0, std::min<std::size_t>(9, r.size()));
    const std::size_t f = r.find("</procCancMDFe>");
    return f == std::string::npos ? std::string() : r.substr(0, f + 15);
  } catch (const std::exception&) {
    return {};
  }
}

// ---- resolve and discard --------------------------------------------------------------------------

void TF_eDoc::resolverMDFe(TQuery& trabalho) {
  try {
    RichProgresso->Clear();
    // The mode is checked before anything is consulted. These early returns leave the list and its
    // ticks untouched, so reselecionarMDFe is not needed for them.
    if (obterFormaEmissaoMDFe().first != 1) {
      MessageDlg("Atenção! Somente é possível utilizar o Resolve no modo Normal!", TMsgDlgType::mtWarning, mbOK);
      return;
    }
    if (!validarSelecaoMDFe("R")) return;
    if (!trabalho.IsEmpty()) consultarStatusMDFe();
    // resolverMDFeDocumento logs its own errors, so one failing document does not stop the others;
    // an EAbort does.
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
      resolverMDFeDocumento(trabalho.FieldByName("ID_MDFE").AsInteger(), texto(trabalho, "CHAVE_ACESSO"));
      exibirLog("", clBlack);
    }
    reselecionarMDFe(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarMDFe(trabalho);
  } catch (const std::exception& e) {
    reselecionarMDFe(trabalho);
    exibirLog(e.what(), clRed);
  }
}

TRetornoManager TF_eDoc::resolverMDFeDocumento(int id, const std::string& chave) {
  TRetornoManager r;
  try {
    exibirLog("Consultando MDFe ...", clBlack);
    r = consultarMDFe(chave, id);
    const std::string& s = r.situacao;
    // A final state from the manager is used as it stands. P, an empty state, REGISTRADA, ENVIADA
    // and REJEITADA still need the resolve request. For example, A goes straight to
    // aplicarRetornoMDFe, while ENVIADA is posted first.
    if (s != "P" && !s.empty() && s != "REGISTRADA" && s != "ENVIADA" && s != "REJEITADA") {
      if (r.descricaoRetorno.empty()) r.descricaoRetorno = "MDFe Resolvido, faça as correções e transmita novamente";
    } else {
      exibirLog("Setando parâmetros ...", clBlack);
      exibirLog("Resolvendo MDFe...", clBlack);
      try {
        validaException(m_conexao->Post("/ManagerAPIWeb/mdfe/resolve", {{"chaveNota", chave}}));
      } catch (const std::exception& e) {
        const std::string t = e.what();
        // A refused resolve frees the document for correction by returning it to D, and the
        // manager's copy is discarded too. The discard is skipped when the error says the manager
        // did not find the document, as there is nothing to discard. The rethrow goes to the outer
        // handler, which logs it and skips the processing of a reply.
        setarSituacaoMDFeDigitacao(id);
        if (t.find("EspdManCTeHandleNotFoundException") == std::string::npos) descartarMDFe(chave);
        throw;
      }
      r = interpretarRetornoManager(id, chave, true, obterFormaEmissaoMDFe().second, "");
    }
    exibirLog("Processando retorno...", clBlack);
    // true allows the D branch of aplicarRetornoMDFe, which a send does not take.
    aplicarRetornoMDFe(r, true);
    exibirRetornoMDFe(r);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
  // After an error this is what had been read so far: the consulted reply, or a default one when
  // the consult itself failed. The error is visible in the log, not in the return value.
  return r;
}

void TF_eDoc::descartarMDFe(const std::string& chave) {
  envio::descarta(*this, "/ManagerAPIWeb/mdfe/descarta", "MDFe", {{"chaveNota", chave}});
}

// ---- cancellation ---------------------------------------------------------------------------------

void TF_eDoc::cancelarMDFeFacade() {
  try {
    TQuery& w = selecionarMDFe();
    verificaSelecaoCancelamentoMDFe(w);
    // This return, like a refused selection, comes before the buttons are switched off, so it can
    // skip the line at the end that switches them on.
    if (MessageDlg("Deseja realmente Cancelar esta(s) MDFe(s)?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
    // The sales parameters are reopened for the company of the listed documents before the dialog
    // is created; with no list open or an empty one the company is null.
    Q_ParametrosVendas->Close();
    Q_ParametrosVendas->ParamByName("CODIGO_EMPRESA").SetValue(
        Q_MDFe->Active() && !Q_MDFe->IsEmpty() ? Q_MDFe->FieldByName("CODIGO_EMPRESA").Value() : Variant::Null());
    Q_ParametrosVendas->Open();
    F_eDocCancelamento = Create<TF_eDocCancelamento>(*this);
    // Frees the dialog on each way out of the block, exceptions included. It must outlive
    // gerenciaCancelamentoMDFe, which uses the global pointer.
    struct Libera {
      ~Libera() { FreeAndNil(F_eDocCancelamento); }
    } libera;
    RichProgresso->Clear();
    // Cleared so that the answer and justification of an earlier cancellation cannot be reused:
    // gerenciaCancelamentoMDFe goes on only if vConfirmaCanc is true once the dialog has closed.
    vJustificativaCanc.clear();
    vConfirmaCanc = false;
    habilitarBotoesManager(false, false);
    gerenciaCancelamentoMDFe(w);
  } catch (const platform::EAbort&) {
    // a refused selection: its warning was the message
  } catch (const std::exception& e) {
    reselecionarMDFe(*Q_MDFeSelecionado);
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
  habilitarBotoesManager(true, false);
}

void TF_eDoc::verificaSelecaoCancelamentoMDFe(TDataSet& q) {
  vTipoNotaCanc = "0";
  // Accepts documents in A and E as a first filter on the selection; cancelarMDFe then reads each
  // row again and goes on only with A.
  envio::exigeSituacoes(q, "SITUACAO_MDFE", "NUMERO_MDFE", "AE", "Não é permitido o cancelamento da(s) MDFe(s) ",
                        " pois somente é permitido o cancelamento de MDFe Autorizadas! ",
                        "Atenção! Selecione uma MDFe para prosseguir! ");
}

void TF_eDoc::gerenciaCancelamentoMDFe(TQuery& q) {
  F_eDocCancelamento->MemoJustificativaCancelamento->Clear();
  F_eDocCancelamento->validaReimpressao(vTipoNotaCanc);
  F_eDocCancelamento->ShowModal();
  // Closing the dialog without confirming ends here, with no document changed and no request sent.
  if (!vConfirmaCanc) return;
  consultarStatusMDFe();
  // cancelarMDFe raises on a refusal, so the first failure ends the loop and later documents are
  // not tried. Those already cancelled stay cancelled, and cancelarMDFeFacade reloads the list in
  // its handler.
  for (q.First(); !q.Eof(); q.Next()) cancelarMDFe(q.FieldByName("ID_MDFE").AsInteger());
  reselecionarMDFe(q);
}

void TF_eDoc::cancelarMDFe(int id) {
  auto q = abreAutorizada(kSqlCancelamento, id, "cancelar");
  if (!q) return;
  const std::string chave = texto(*q, "CHAVE_ACESSO");
  // Committed before the transaction below begins, so the rollback does not undo it. That is why
  // the handler has to ask the manager for the state to restore.
  setarSituacaoMDFeProcessamento(id);
  vMensagemCanc.clear();
  platform::db::TDatabase& banco = *q->Database();
  // A transaction is opened, committed and rolled back here only when none was running; otherwise
  // its owner decides.
  const bool propria = !banco.InTransaction();
  try {
    exibirLog("Configurando Cancelamento...", clBlack);
    if (propria) banco.StartTransaction();
    exibirLog("Carregando dados Cancelamento...", clBlack);
    const std::string corpo = formulario(
        {{"ChaveNota", chave}, {"Justificativa", vJustificativaCanc}, {"DHEvento", texto(*q, "DATA_HORA_EVENTO")}});
    exibirLog("Recebendo Retorno...", clBlack);
    const std::string resposta = m_conexao->PostFormulario("/ManagerAPIWeb/mdfe/cancela", corpo);
    validaException(resposta);
    // Writes C and the protocol inside the transaction, or raises when the code is not the
    // accepted one, which leads to the handler below instead of the commit.
    validaRetornoCancelamentoMDFe(resposta, id);
    if (propria) banco.Commit();
  } catch (const std::exception& e) {
    // The message is copied before the recovery, which raises and catches exceptions of its own,
    // and is thrown again at the end.
    const std::string t = e.what();
    if (propria && banco.InTransaction()) banco.Rollback();
    // not cancelled: the MDF-e takes the state the manager gives it (P stays when it gives none)
    try {
      const TRetornoManager r = consultarMDFe(chave, id);
      // A and E are written back as consulted. C means the manager did register the cancellation
      // although this call failed, so the full setter records it with date and XML. For any other
      // state the row stays in P and can be resolved. Errors in here are swallowed so that the
      // user sees the original one.
      if (r.situacao == "A" || r.situacao == "E") {
        estado("", "UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = :S WHERE ID_MDFE = :ID_MDFE",
               {{"S", Variant(r.situacao)}, {"ID_MDFE", Variant(id)}});
      } else if (r.situacao == "C") {
        setarSituacaoMDFeCancelado(id, chave);
      }
    } catch (const std::exception&) {
    }
    throw platform::Exception(t);
  }
}

std::string TF_eDoc::validaRetornoCancelamentoMDFe(const std::string& retorno, int id) {
  const std::string& d = m_conexao->Delimitador();
  // With ";" as delimiter, "900;135;Evento registrado" gives protocol 900, code 135 and the rest
  // as the message. The message is everything after the second delimiter, so it may contain the
  // delimiter itself.
  const std::size_t a = retorno.find(d);
  const std::string protocolo = retorno.substr(0, a);
  std::string resto = a == std::string::npos ? std::string() : retorno.substr(a + d.size());
  const std::size_t b = resto.find(d);
  const std::string codigo = platform::Trim(resto.substr(0, b));
  vMensagemCanc = b == std::string::npos ? std::string() : resto.substr(b + d.size());
  // A reply without delimiters has an empty code and message, so it lands here and the whole reply
  // becomes the error text.
  if (codigo != "135") throw platform::Exception(vMensagemCanc.empty() ? retorno : vMensagemCanc);
  // Has no COMMIT of its own, unlike the state setters: it belongs to the transaction of
  // cancelarMDFe, which commits after this returns.
  executa("UPDATE TALVO_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
          "       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO_MDFE = 'C'\n"
          " WHERE ID_MDFE = :ID_MDFE",
          {{"PROTOCOLO", Variant(protocolo)}, {"JUSTIFICATIVA", Variant(vJustificativaCanc)},
           {"ID_MDFE", Variant(id)}});
  exibirLog("", clGreen);
  exibirLog(vMensagemCanc, clGreen);
  return codigo;
}

// ---- closing --------------------------------------------------------------------------------------

void TF_eDoc::encerrarFacade() {
  if (!abaMDFeAtiva()) return;
  // The question comes before the selection is read and the buttons are switched off, so declining
  // leaves everything as it was.
  if (MessageDlg("Deseja realmente Encerrar esta(s) MDFe(s)?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  TQuery& w = selecionarMDFe();
  try {
    RichProgresso->Clear();
    habilitarBotoesManager(false, false);
    gerenciaEncerramentoMDFe(w);
  } catch (const platform::EAbort&) {
    reselecionarMDFe(w);
  } catch (const std::exception& e) {
    reselecionarMDFe(w);
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
  habilitarBotoesManager(true, false);
}

void TF_eDoc::gerenciaEncerramentoMDFe(TQuery& q) {
  consultarStatusMDFe();
  // The first closing that fails raises and ends the loop; documents closed before it keep their
  // state. A document that is not in A is only warned about and skipped.
  for (q.First(); !q.Eof(); q.Next()) encerrarMDFe(q.FieldByName("ID_MDFE").AsInteger());
  reselecionarMDFe(q);
}

void TF_eDoc::encerrarMDFe(int id) {
  auto q = abreAutorizada(kSqlEncerramento, id, "encerrar");
  if (!q) return;
  const std::string chave = texto(*q, "CHAVE_ACESSO");
  platform::db::TDatabase& banco = *q->Database();
  const bool propria = !banco.InTransaction();
  try {
    exibirLog("Configurando Encerramento...", clBlack);
    if (propria) banco.StartTransaction();
    exibirLog("Carregando dados Encerramento...", clBlack);
    // The place of closing sent is the issuer's own state and city from the MDF-e row, not the
    // destination of the trip. The event sequence is fixed at 1.
    const std::string corpo = formulario({{"ChaveNota", chave},
                                          {"DHEvento", texto(*q, "DATA_HORA_EVENTO")},
                                          {"NumProtocolo", texto(*q, "NUMERO_PROTOCOLO")},
                                          {"SequenciaEvento", "1"},
                                          {"DataEncerramento", texto(*q, "DATA_ENCERRAMENTO_MDFE")},
                                          {"CodUfEncerramento", texto(*q, "EMITENTE_UF_CODIGO_IBGE")},
                                          {"CodMunicipioEncerramento", texto(*q, "EMITENTE_MUNICIPIO_CODIGO")}});
    exibirLog("Recebendo Retorno...", clBlack);
    // Only checked for an error; the state is not taken from this reply but from the consult after
    // the commit.
    validaException(m_conexao->PostFormulario("/ManagerAPIWeb/mdfe/encerra", corpo));
    exibirLog("Processando retorno...", clBlack);
    // The transaction ends before the consult because setarSituacaoMDFeEncerrado commits in its
    // own block. If the consult then fails, InTransaction is already false in the handler and no
    // rollback is attempted.
    if (propria) banco.Commit();
    TRetornoManager r = consultarMDFe(chave, id);
    // The setter ignores a reply whose state is not E. In that case the row stays in A and the log
    // line shows what the manager answered.
    setarSituacaoMDFeEncerrado(r);
    exibirRetornoMDFe(r);
  } catch (const std::exception& e) {
    const std::string t = e.what();
    MessageDlg("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em vermelho no campo "
               "\"Progresso\" !",
               TMsgDlgType::mtError, mbOK);
    // propria alone is not enough: the failure may come after the commit or from StartTransaction
    // itself, when there is nothing to roll back.
    if (propria && banco.InTransaction()) banco.Rollback();
    throw platform::Exception(t);
  }
}

// ---- drivers --------------------------------------------------------------------------------------

void TF_eDoc::btnInserirCondutorClick(TObject*) {
  // Called for its effect on the selection; the returned query is not used, since
  // inserirCondutorMDFe reopens Q_MDFeSelecionado itself. It stands outside the try, so its
  // exceptions go to the caller.
  selecionarMDFe();
  try {
    inserirCondutorMDFe();
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
}

bool TF_eDoc::pesquisarCondutor(int& codigo) {
  if (!core::F_PesquisaGlobal5) core::Indisponivel("A pesquisa de motoristas");
  // Offers only employees whose function is the one configured for drivers.
  const Variant v = core::F_PesquisaGlobal5->Open(
      "SELECT F.CODIGO_FUNCIONARIO \"Código\", F.CPF \"CPF\", F.NOME \"Nome\" FROM TALVO_RH.FUNCIONARIO F\n"
      " WHERE F.CODIGO_FUNCAO = (SELECT MAX(C.CODIGO_FUNCAO_MOTORISTA) FROM TALVO.CONFIG_TALVO C)\n"
      " ORDER BY F.CODIGO_FUNCIONARIO",
      1, 3, 1, core::pgStyle::pgWordSearch, "");
  // An empty result means the search was closed without a choice, and codigo is left untouched.
  // Text that is not a number becomes 0, which inserirCondutorMDFe then looks up like any other
  // code.
  if (v.IsClear() || platform::Trim(v.AsString()).empty()) return false;
  codigo = platform::StrToIntDef(platform::Trim(v.AsString()), 0);
  return true;
}

void TF_eDoc::inserirCondutorMDFe() {
  int codigo = 0;
  if (!pesquisarCondutor(codigo)) return;
  // The outer join keeps a driver who has no entity record; ID_ENTIDADE is then null in the
  // inserted row. The CPF comes from the employee first and the name from the entity first, each
  // falling back to the other table. SO_NUMERO is applied to the CPF before it is sent and stored.
  auto condutor = abre(
      "SELECT E.ID_ENTIDADE, TALVO.SO_NUMERO(NVL(F.CPF, E.CPF_CNPJ)) CPF_CNPJ, NVL(E.NOME, F.NOME) NOME\n"
      "  FROM TALVO_RH.FUNCIONARIO F, TALVO_VEN.ENTIDADE E\n"
      " WHERE F.CODIGO_FUNCIONARIO = :CODIGO AND E.ID_ENTIDADE(+) = F.ID_ENTIDADE",
      {{"CODIGO", Variant(codigo)}});
  exibirLog("Configurando a Inserção do Condutor...", clBlack);
  if (condutor->IsEmpty()) {
    exibirLog("Condutor " + std::to_string(codigo) + "não localizado...", clRed);
    return;
  }
  // Reopened so that the state test below sees the rows as they are now, after the time spent in
  // the search window.
  Q_MDFeSelecionado->Close();
  Q_MDFeSelecionado->Open();
  for (Q_MDFeSelecionado->First(); !Q_MDFeSelecionado->Eof(); Q_MDFeSelecionado->Next()) {
    // The test is made per document inside the loop, so the first one not in A ends the run;
    // drivers already added to earlier documents are committed and stay.
    if (texto(*Q_MDFeSelecionado, "SITUACAO_MDFE") != "A") {
      MessageDlg("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!",
                 TMsgDlgType::mtWarning, mbOK);
      RichProgresso->Clear();
      return;
    }
    const int id = Q_MDFeSelecionado->FieldByName("ID_MDFE").AsInteger();
    exibirLog("Configurando a Inserção do Condutor...", clBlack);
    auto q = abre(kSqlEncerramento, {{"ID_MDFE", Variant(id)}});
    platform::db::TDatabase& banco = *q->Database();
    // One transaction per document: a failure undoes the local work for this MDF-e only, and the
    // exception then ends the loop.
    const bool propria = !banco.InTransaction();
    try {
      if (propria) banco.StartTransaction();
      exibirLog("Carregando dados Condutor...", clBlack);
      const std::string corpo = formulario({{"ChaveNota", texto(*q, "CHAVE_ACESSO")},
                                            {"DHEvento", texto(*q, "DATA_HORA_EVENTO")},
                                            {"NumProtocolo", texto(*q, "NUMERO_PROTOCOLO")},
                                            {"SequenciaEvento", "1"},
                                            {"Documento", "ICO"},
                                            {"NomeCondutor", texto(*condutor, "NOME")},
                                            {"CPFCondutor", texto(*condutor, "CPF_CNPJ")}});
      exibirLog("Recebendo Retorno...", clBlack);
      // The manager must accept the driver before the local row is written, so a refusal leaves no
      // driver in MDFE_MOTORISTA. The rollback covers the database alone, not a request that was
      // already accepted.
      validaException(m_conexao->PostFormulario("/ManagerAPIWeb/mdfe/inccond", corpo));
      gravarCondutorMDFe(*condutor, id);
      if (propria) banco.Commit();
      exibirLog("Condutor " + texto(*condutor, "NOME") + " incluído na MDFe " + texto(*Q_MDFeSelecionado, "NUMERO_MDFE") +
                    ".",
                clGreen);
    } catch (const std::exception& e) {
      const std::string t = e.what();
      if (propria && banco.InTransaction()) banco.Rollback();
      throw platform::Exception(t);
    }
  }
}

void TF_eDoc::gravarCondutorMDFe(TDataSet& condutor, int id) {
  // No commit here; the caller's transaction decides. The entity, name and CPF are passed on as
  // field values, so a null entity stays null.
  executa("INSERT INTO TALVO_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)\n"
          "VALUES (TALVO_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)",
          {{"ID_MDFE", Variant(id)},
           {"ID_ENTIDADE", condutor.FieldByName("ID_ENTIDADE").Value()},
           {"NOME", condutor.FieldByName("NOME").Value()},
           {"CPF", condutor.FieldByName("CPF_CNPJ").Value()}});
}

// ---- e-mail and export ----------------------------------------------------------------------------

void TF_eDoc::reenviarEmailMDFeFacade() {
  // Declared before the selection is read, so it covers the early return and the exceptions below
  // as well as the normal end.
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  TQuery& w = selecionarMDFe();
  verificaSelecaoReenviarEmailMDFe(w);
  if (MessageDlg("Deseja reenviar o email da MDFe?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Clear();
  habilitarBotoesManager(false, false);
  gerenciaReenvioEmailsMDFe(w);
}

void TF_eDoc::exportarXmlMDFeFacade() {
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  TQuery& w = selecionarMDFe();
  verificaSelecaoExportaXMLMDFe(w);
  if (MessageDlg("Deseja realmente Exportar o XML?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  habilitarBotoesManager(false, false);
  // Cancelling the folder choice leaves here with the buttons already off; the guard at the top is
  // what turns them on again.
  if (!siSelecionaPasta->Execute()) return;
  const std::string pasta = siSelecionaPasta->Directory;
  try {
    RichProgresso->Clear();
    // exportarXMLMDFe raises on failure, so the export stops at the first bad document and the
    // success message is not shown. Files already written remain in the folder.
    for (w.First(); !w.Eof(); w.Next()) exportarXMLMDFe(texto(w, "CHAVE_ACESSO"), pasta);
    exibirLog("", clGreen);
    exibirLog("Xml gerado com Sucesso no caminho: " + pasta, clGreen);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(" ", clRed);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::verificaSelecaoReenviarEmailMDFe(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO_MDFE", "NUMERO_MDFE", "Para a(s) mdfe(s) ",
                                      " selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                                      "e-mail de MDFes Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma MDFe para prosseguir! ");
}

void TF_eDoc::gerenciaReenvioEmailsMDFe(TDataSet& q) {
  // enviarEmailMDFe logs ordinary errors instead of raising them, so one document's failure does
  // not stop the mails of the next.
  for (q.First(); !q.Eof(); q.Next())
    enviarEmailMDFe(texto(q, "CHAVE_ACESSO"), q.FieldByName("ID_MDFE").AsInteger(), texto(q, "NUMERO_MDFE"));
}

void TF_eDoc::enviarEmailMDFe(const std::string& chave, int id, const std::string& numero) {
  try {
    exibirLog("Configurando envio de email...", clBlack);
    exibirLog("Carregando parâmetros...", clBlack);
    // Collects addresses from four sources: recipients of the listed CT-e, recipients of the
    // listed NF-e, recipients of documents linked to neither, and the MDF-e's issuer. DISTINCT
    // makes sure that a recipient with several documents on the manifest is written to once. With
    // no address found the loop sends nothing.
    auto q = abre(
        "SELECT DISTINCT EE.EMAIL FROM TALVO_VEN.ENTIDADE_EMAIL EE\n"
        " WHERE EE.TIPO_MAIL = 'FA'\n"
        "   AND (EE.ID_ENTIDADE IN (SELECT CT.DESTINATARIO_ID_ENTIDADE FROM TALVO_FIS.MDFE_DOCUMENTO D, TALVO_FIS.CTE CT\n"
        "                            WHERE D.ID_MDFE = :ID_MDFE AND CT.ID_CTE = D.ID_CTE)\n"
        "     OR EE.ID_ENTIDADE IN (SELECT NF.ID_ENTIDADE_DEST FROM TALVO_FIS.MDFE_DOCUMENTO D, TALVO_NFE.NOTA_FISCAL NF\n"
        "                            WHERE D.ID_MDFE = :ID_MDFE AND NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL)\n"
        "     OR EE.ID_ENTIDADE IN (SELECT D.DESTINATARIO_ID_ENTIDADE FROM TALVO_FIS.MDFE_DOCUMENTO D\n"
        "                            WHERE D.ID_MDFE = :ID_MDFE AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL)\n"
        "     OR EE.ID_ENTIDADE IN (SELECT M.EMITENTE_ID_ENTIDADE FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE))\n"
        " ORDER BY EE.EMAIL",
        {{"ID_MDFE", Variant(id)}});
    // One request per address, so recipients do not see each other. An error ends the loop for
    // this MDF-e: if the second of three addresses fails, the first has its mail and the third is
    // not tried.
    for (; !q->Eof(); q->Next()) {
      const std::string endereco = texto(*q, "EMAIL");
      const std::string corpo =
          LinhasCampos({{"EmailDestinatario", endereco},
                      {"ChaveNota", chave},
                      {"EmailCCo", ""},
                      {"EmailCC", ""},
                      {"Assunto", "Envio de Manifesto Eletrônico de Documentos Fiscais"},
                      {"Texto", "Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"},
                      {"AnexaPDF", "1"}});
      exibirLog("Enviando email...", clBlack);
      const std::string r = m_conexao->PostTexto("/ManagerAPIWeb/mdfe/email", corpo);
      exibirLog("Recuperando retorno...", clBlack);
      validaException(r);
      exibirLog(r + "! MDFe: " + numero + " ! Destinatário :" + endereco, clGreen);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    habilitarBotoesManager(true, false);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::verificaSelecaoExportaXMLMDFe(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO_MDFE", "NUMERO_MDFE", "O(s) MDFe(s) ",
                                      " selecionado(s) não podem ser exportados! Somente é permitido exportar XML de "
                                      "MDFes Autorizados ou Cancelados! ",
                                      "Atenção! Selecione uma MDFe para prosseguir! ");
}

void TF_eDoc::exportarXMLMDFe(const std::string& chave, const std::string& pasta) {
  try {
    // the key names the file: nothing but its 44 digits
    if (!chaveValida(chave)) throw platform::Exception("Chave de acesso inválida para o nome do arquivo: " + chave);
    exibirLog("Recuperando XML", clBlack);
    // The reply is checked before writing, so an error text does not become an XML file.
    const std::string r = m_conexao->Consulta("/ManagerAPIWeb/mdfe/xml", {{"ChaveNota", chave}});
    validaException(r);
    GravaArquivoInteiro(pasta + "/" + chave + ".xml", r);
  } catch (const std::exception& e) {
    const std::string t = std::string("Problemas ao exportar XML!\r") + e.what();
    // The failure is shown at once, then raised again with the same text, which
    // exportarXmlMDFeFacade puts in the log.
    MessageDlg(t, TMsgDlgType::mtError, mbOK);
    habilitarBotoesManager(true, false);
    throw platform::Exception(t);
  }
}

// ---- links ----------------------------------------------------------------------------------------

bool TF_eDoc::existeMDFeAtivoDocumento(int id_nota_fiscal, int id_cte) {
  // Depends on situacaoMDFeAtivoDocumento returning text that is not empty whenever an active
  // MDF-e exists.
  return !situacaoMDFeAtivoDocumento(id_nota_fiscal, id_cte).empty();
}

// Exactly one of the two ids should be given and the other passed as 0: (15, 0) looks for invoice
// 15 and (0, 8) for CT-e 8. With both different from 0 neither branch of the condition holds and
// nothing is found. Documents in typing, cancelled or without a state do not count as active; a
// closed one does.
std::string TF_eDoc::situacaoMDFeAtivoDocumento(int id_nota_fiscal, int id_cte) {
  // any MDF-e that lists the document counts, not only the first found
  auto q = abre(
      "SELECT SUBSTR(TALVO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO\n"
      "  FROM TALVO_FIS.MDFE_DOCUMENTO D, TALVO_FIS.MDFE M\n"
      " WHERE M.ID_MDFE = D.ID_MDFE\n"
      "   AND ((:ID_CTE = 0 AND D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) OR (:ID_NOTA_FISCAL = 0 AND D.ID_CTE = :ID_CTE))\n"
      "   AND NVL(M.SITUACAO_MDFE, 'D') NOT IN ('D', 'C')\n"
      " ORDER BY M.ID_MDFE",
      {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}, {"ID_CTE", Variant(id_cte)}});
  if (q->IsEmpty()) return {};
  const std::string d = texto(*q, "DESCRICAO_SITUACAO");
  // The dash stands for an active MDF-e without a description; empty text would tell
  // existeMDFeAtivoDocumento that there is none.
  return d.empty() ? std::string("-") : d;
}

}  // namespace edoc
