// U_eDocCTe.cpp - the CT-e tabs after the send: resolve and discard, the
// emission-mode switch, the cancellation, and the undoing of a trip's CT-e
// invoicing.
//
// One CT-e (TALVO_FIS.CTE.SITUACAO) through a cancellation:
//   A --setarSituacaoCTeProcessamento, committed--> P
//   P --cancelar_cte 'C' + POST cancela (101 or 135), one transaction-->
//        committed, then C with the event's XML and date
//   refused, failed or unanswered: rolled back, and the CT-e takes the state
//        the manager gives it (A again; C with the suite's steps when the
//        manager did cancel it); P stays only when the consult fails too
//   issued outside the system: cancelar_cte alone, committed; no request
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "edoc/ClienteManager.h"
#include "edoc/U_eDocEnvio_p.h"
#include "edoc/dialogs/U_eDocCancelamento.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <memory>
#include <string>

namespace edoc {

using namespace platform::vcl;
using envio::estado;
using envio::executa;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

// The outer join keeps the row when the CT-e has no issuer entity, so CNPJ then comes back null
// and goes out as an empty field. DATA_CANCELAMENTO_CTE is the stored cancellation date, or the
// database's current day when there is none, already as DD/MM/YYYY text because cancelarCTeLocal
// passes it on as a string.
constexpr const char* kSqlCancelamentoCTe =
    "SELECT CT.ID_CTE, CT.JUSTIFICATIVA_CANCELAMENTO, CT.DATA_CANCELAMENTO, CT.SITUACAO, CT.CHAVE_ACESSO,\n"
    "       TALVO.SO_NUMERO(EM.CPF_CNPJ) CNPJ,\n"
    "       TO_CHAR(NVL(CT.DATA_CANCELAMENTO, SYSDATE), 'DD/MM/YYYY') DATA_CANCELAMENTO_CTE,\n"
    "       CT.FUSO_HORARIO FUSO\n"
    "  FROM TALVO_FIS.V_CTE CT, TALVO_VEN.ENTIDADE EM\n"
    " WHERE CT.ID_CTE = :ID_CTE\n"
    "   AND EM.ID_ENTIDADE(+) = CT.EMITENTE_ID_ENTIDADE";

// Null reads as "", so a comparison such as texto(...) != "A" treats a null state as not
// authorized. The value is not trimmed here.
std::string texto(TDataSet& q, const char* c) {
  const Variant v = q.FieldByName(c).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

// Runs a query that has exactly one parameter, named by `nome`, and hands the open result to the
// caller, who owns it. Tests against it are made on its first row, without a First().
std::unique_ptr<TQuery> abre(const std::string& sql, const char* nome, const Variant& valor) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

std::string maiusculas(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which accented bytes become where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void aviso(const std::string& t) { MessageDlg(t, TMsgDlgType::mtWarning, mbOK); }

}  // namespace

// ---- resolve and discard ----------------------------------------------------------------------

void TF_eDoc::resolverCTe(TQuery& trabalho) {
  try {
    RichProgresso->Clear();
    if (obterFormaEmissaoCTe().first != 1) {
      aviso("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
      return;
    }
    // A refused selection leaves before anything is consulted or changed, so there is nothing to
    // reselect.
    if (!validarSelecaoCTe("R")) return;
    if (!trabalho.IsEmpty()) consultarStatusCTe();
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
      // An ordinary failure is logged inside resolverCTeDocumento and the loop goes on with the
      // next CT-e. Only an EAbort comes out of it, and that ends the loop and skips the
      // endorsement below.
      resolverCTeDocumento(trabalho.FieldByName("ID_CTE").AsInteger(), texto(trabalho, "CHAVE_ACESSO"));
      exibirLog("", clBlack);
    }
    // status is false because the service status was already consulted before the loop. The
    // endorsement comes after all the CT-e were resolved, since it picks endorsement or
    // cancellation by each one's SITUACAO.
    averbarSeguroCTe(trabalho, false);
    reselecionarCTe(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarCTe(trabalho);
  } catch (const std::exception& e) {
    reselecionarCTe(trabalho);
    exibirLog(e.what(), clRed);
  }
}

// Consults the manager first and asks for a resolve only when the consulted state is still open.
// Either way the result goes through aplicarRetornoCTe and exibirRetornoCTe. After an ordinary
// failure the caller gets whatever had been filled in by then: an empty result if the consult
// itself failed, the consulted one if the resolve did.
TRetornoManager TF_eDoc::resolverCTeDocumento(int id, const std::string& chave) {
  TRetornoManager r;
  try {
    exibirLog("Consultando CTe ...", clBlack);
    r = consultarCTe(chave, id);
    const std::string& s = r.situacao;
    // An empty state counts as unresolved. A state outside this list, for example "A", sends no
    // resolve: the consulted result is applied as it came, with a default description when it has
    // none.
    if (s == "P" || s.empty() || s == "REGISTRADA" || s == "ENVIADA" || s == "REJEITADA") {
      exibirLog("Setando parâmetros ...", clBlack);
      exibirLog("Resolvendo CTe...", clBlack);
      std::string resposta;
      try {
        resposta = m_conexao->Post("/ManagerAPIWeb/cte/resolve", {{"chaveNota", CodificaCampo(chave)}});
        // A stopped service leaves as EAbort, which the first handler below passes on untouched.
        // As an ordinary exception it would lead to the discard and put the CT-e back to typing
        // although nothing had been decided about it.
        if (verificaServicoParalisado(resposta)) platform::Abort();
        validaException(resposta);
      } catch (const platform::EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // a CT-e the manager does not hold needs no discard: it goes back to typing either way
        if (std::string(e.what()).find("EspdManCTeHandleNotFoundException") == std::string::npos)
          descartarCTe(chave);
        // The state is set before the rethrow, and the rethrow skips aplicarRetornoCTe, so no
        // consulted result is written over the return to typing. The outer handler then shows the
        // error in red.
        setarSituacaoCTeDigitacao(id);
        throw;
      }
      // From here on r is the reading of the resolve's reply; the consulted result is dropped.
      r = interpretarRetornoManager(id, chave, true, "", resposta);
    } else if (r.descricaoRetorno.empty()) {
      r.descricaoRetorno = "CTe Resolvido, faça as correções e transmita novamente";
    }
    exibirLog("Processando retorno...", clBlack);
    aplicarRetornoCTe(r, true);
    exibirRetornoCTe(r);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
  return r;
}

void TF_eDoc::descartarCTe(const std::string& chave) {
  envio::descarta(*this, "/ManagerAPIWeb/cte/descarta", "CTe", {{"chaveNota", CodificaCampo(chave)}},
                  "não foi encontrad");
}

// ---- mode ------------------------------------------------------------------------------------------

void TF_eDoc::alterarModoCTe(const std::string& modo) {
  try {
    RichProgresso->Clear();
    exibirLog("Solicitando alteração de modo ...", clBlack);
    // The manager takes the mode without hyphens: "FS-DA" is sent as "FSDA", the same spelling
    // retornaModoCTe looks for in the configuration. The messages and the test further down keep
    // using the hyphenated text.
    const std::string palavra = platform::Trim(platform::StringReplace(modo, "-", "", platform::ReplaceFlags::ReplaceAll));
    const std::string r = m_conexao->Consulta("/ManagerAPIWeb/cte/modo", {{"Modo", palavra}});
    exibirLog("recuperando retorno ...", clBlack);
    validaException(r);
    validarModo(r);
    // Updated only after both validations passed, so after a refused change m_modoAnterior still
    // holds the last mode that was accepted.
    m_modoAnterior = comboModo->ItemIndex();
    // Item 1 is the one retornaModoCTe selects for FSDA; the service status is not consulted for
    // it.
    if (comboModo->ItemIndex() != 1) consultarStatusCTe();
    if (maiusculas(modo) != "FS-DA") {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg("Modo de Emissão alterado com sucesso para " + modo, TMsgDlgType::mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg("Modo de Emissão alterado com sucesso para Contingência " + modo +
                     "\rInforme o Motivo da Contingência.",
                 TMsgDlgType::mtInformation, mbOK);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
    MessageDlg(std::string("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                   e.what(),
               TMsgDlgType::mtError, mbOK);
  }
}

// Reads the mode from the manager's configuration text, compared in upper case. Without
// MODOOPERACAO=FSDA it returns "NORMAL" and leaves the screen as it is; with it, the environment
// label, the mode combo and the contingency reason box are set as well.
std::string TF_eDoc::retornaModoCTe() {
  const std::string r = m_conexao->Get("/ManagerAPIWeb/cte/modo?getconfig");
  validaException(r);
  const std::string m = maiusculas(r);
  if (m.find("MODOOPERACAO=FSDA") == std::string::npos) return "NORMAL";
  const std::size_t p = m.find("AMBIENTE=");
  // "AMBIENTE=" has 9 characters, so p + 9 is the character right after it: "AMBIENTE=2" shows
  // Homologação. Another digit, a missing key or a text that ends at the equals sign shows
  // Produção.
  lblAmbiente->SetCaption(p != std::string::npos && p + 9 < m.size() && m[p + 9] == '2' ? "Homologação" : "Produção");
  comboModo->SetItemIndex(1);
  GroupBoxMotivoContingencia->SetVisible(true);
  return "CONTINGENCIA";
}

// ---- cancellation ------------------------------------------------------------------------------

void TF_eDoc::cancelarCTeFacade() {
  // Stays null until the selection is open, which tells the error handler whether there is
  // something to reselect.
  TQuery* trabalho = nullptr;
  try {
    TQuery& w = selecionarCTe();
    trabalho = &w;
    verificaSelecaoCancelamentoCTe(w);
    if (MessageDlg("Deseja realmente Cancelar esta(s) CTe(s)?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
    F_eDocCancelamento = Create<TF_eDocCancelamento>(*this);
    // Frees the dialog on every way out of the try block, exceptions included, and before the
    // handlers below run. F_eDocCancelamento is therefore valid only during
    // gerenciaCancelamentoCTe.
    struct Libera {
      ~Libera() { FreeAndNil(F_eDocCancelamento); }
    } libera;
    RichProgresso->Clear();
    // The justification and the confirmation are members shared with the steps that follow. They
    // are cleared for each run so that an earlier confirmation or text cannot count for this one.
    vJustificativaCanc.clear();
    vConfirmaCanc = false;
    habilitarBotoesManager(false, false);
    gerenciaCancelamentoCTe(w);
    // Runs only when the cancellation was confirmed and no CT-e failed, since a failure in
    // cancelarCTe jumps to the handlers. status is false because gerenciaCancelamentoCTe has
    // already consulted it.
    if (vConfirmaCanc) averbarSeguroCTe(w, false);
  } catch (const platform::EAbort&) {
    // a refused selection: its warning was the message
  } catch (const std::exception& e) {
    if (trabalho) reselecionarCTe(*trabalho);
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
  // Reached after a normal end and after both handlers. The "No" answer returns earlier, but at
  // that point the buttons had not been disabled yet.
  habilitarBotoesManager(true, false);
}

// Reads from the current row to the end and expects a freshly opened selection. All refused
// numbers are gathered before warning: rows 10 'A', 11 'C' and 12 'P' give one message naming
// "11,12". Each refusal warns and then aborts, so the caller's EAbort handler has nothing more to
// show.
void TF_eDoc::verificaSelecaoCancelamentoCTe(TDataSet& q) {
  vTipoNotaCanc = "0";
  std::string recusadas;
  int linhas = 0, scan = 0;
  for (; !q.Eof(); q.Next()) {
    ++linhas;
    if (texto(q, "SITUACAO") != "A") recusadas += (recusadas.empty() ? "" : ",") + texto(q, "NUMERO_DOCUMENTO");
    if (texto(q, "FORMA_EMISSAO") == "3") ++scan;
  }
  // Puts the selection back on its first row, because the count above ran it to the end.
  q.First();
  if (!recusadas.empty()) {
    aviso("Não é permitido o cancelamento da(s) CTe(s) " + recusadas +
          " pois somente é permitido o cancelamento de CTe Autorizadas! ");
    platform::Abort();
  }
  if (linhas == 0) {
    aviso("Atenção! Selecione uma CTe para prosseguir! ");
    platform::Abort();
  }
  if (scan > 0 && obterFormaEmissaoNFe().first != 3) {
    aviso("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada transmitida em "
          "Contigência SCAN ");
    platform::Abort();
  }
}

void TF_eDoc::gerenciaCancelamentoCTe(TQuery& q) {
  F_eDocCancelamento->MemoJustificativaCancelamento->Clear();
  F_eDocCancelamento->validaReimpressao(vTipoNotaCanc);
  F_eDocCancelamento->ShowModal();
  // ShowModal returns only when the dialog is closed, so the flag is final here. Without
  // confirmation no CT-e has been touched.
  if (!vConfirmaCanc) return;
  consultarStatusCTe();
  // A CT-e refused by one of cancelarCTe's warnings only returns, and the loop continues. A failed
  // cancellation throws and stops the loop; those already committed stay cancelled.
  for (q.First(); !q.Eof(); q.Next()) cancelarCTe(q.FieldByName("ID_CTE").AsInteger());
  reselecionarCTe(q);
}

void TF_eDoc::cancelarCTe(int id) {
  // The CT-e is read again by id: the selection was checked before the dialog opened, and its
  // state may have changed since.
  auto q = abre(kSqlCancelamentoCTe, "ID_CTE", Variant(id));
  if (texto(*q, "SITUACAO") != "A") {
    aviso("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!");
    return;
  }
  if (existeMDFeAtivoDocumento(0, id)) {
    // MIN reduces several linked MDF-e to one description, and an aggregate without grouping
    // returns a row even when nothing matches. MDF-e in D or C do not block, and a null state
    // counts as D.
    auto m = abre(
        "SELECT MIN(SUBSTR(TALVO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100)) DESCRICAO_SITUACAO\n"
        "  FROM TALVO_FIS.MDFE_DOCUMENTO D, TALVO_FIS.MDFE M\n"
        " WHERE D.ID_CTE = :ID_CTE AND M.ID_MDFE = D.ID_MDFE AND NVL(M.SITUACAO_MDFE, 'D') NOT IN ('D', 'C')",
        "ID_CTE", Variant(id));
    aviso("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"" +
          texto(*m, "DESCRICAO_SITUACAO") + "\"!");
    return;
  }
  auto recebido = abre(
      "SELECT COUNT(*) QTDE FROM TALVO_FIS.CTE_TITULO_RECEBER T\n"
      " WHERE T.ID_CTE = :ID_CTE\n"
      "   AND TALVO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER) > 0",
      "ID_CTE", Variant(id));
  if (recebido->FieldByName("QTDE").AsInteger() > 0) {
    aviso("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a baixa do "
          "Titulo se quiser continuar o Cancelamento!\"");
    return;
  }
  const std::string chave = texto(*q, "CHAVE_ACESSO");
  // Done before the transaction opens, so the rollback below does not undo it. From here each
  // failure has to settle the state through the consult.
  setarSituacaoCTeProcessamento(id);
  vMensagemCanc.clear();
  platform::db::TDatabase& banco = *q->Database();
  // When the caller already has a transaction open, this method neither commits nor rolls back;
  // both are left to whoever started it.
  const bool propria = !banco.InTransaction();
  try {
    exibirLog("Configurando Cancelamento...", clBlack);
    if (propria) banco.StartTransaction();
    // The local cancellation comes before the request: if the database package refuses, the
    // exception leaves before anything is sent to the manager. It also fills vJustificativaCanc,
    // which the request body needs.
    cancelarCTeLocal(id, texto(*q, "DATA_CANCELAMENTO_CTE"));
    if (documentoEmitidoForaSistema(id) != 0) {
      // issued elsewhere: the manager holds nothing of it, the local cancellation is the whole of it
      if (propria) banco.Commit();
      return;
    }
    const std::string corpo = CorpoFormulario({{"ChaveNota", chave},
                                               {"Justificativa", vJustificativaCanc},
                                               {"fuso", texto(*q, "FUSO")},
                                               {"CNPJ", texto(*q, "CNPJ")},
                                               {"Grupo", texto(*Q_Parametros, "EDOC_GRUPO")}});
    exibirLog("Carregando dados Cancelamento...", clBlack);
    exibirLog("Recebendo Retorno...", clBlack);
    const std::string resposta = m_conexao->PostFormulario("/ManagerAPIWeb/cte/cancela", corpo);
    validaException(resposta);
    // A code that is not accepted throws, so the commit below is reached only with the manager's
    // confirmation and the local cancellation rolls back with everything else.
    validaRetornoCancelamentoCTe(resposta, id);
    if (propria) banco.Commit();
  } catch (const std::exception& e) {
    // The text is kept first because the consult below may fail as well, and the user must see the
    // original error.
    const std::string t = e.what();
    // The second test covers a failure where no transaction is open any more, or where it never
    // started.
    if (propria && banco.InTransaction()) banco.Rollback();
    // not cancelled here: the CT-e takes the state the manager gives it (P stays when it gives none)
    try {
      // Must follow the rollback, otherwise the state written here would be undone with it. A
      // failure of this consult is swallowed: it must not hide the first error.
      const TRetornoManager r = consultarCTe(chave, id);
      if (r.situacao == "A")
        estado("", "UPDATE TALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = :ID", {{"ID", Variant(id)}});
      else if (r.situacao == "C")
        setarSituacaoCTeCancelado(chave, "R", id);
    } catch (const std::exception&) {
    }
    MessageDlg("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em vermelho no campo "
               "\"Progresso\" !",
               TMsgDlgType::mtError, mbOK);
    // Goes up through gerenciaCancelamentoCTe, ending its loop, to cancelarCTeFacade, which
    // reselects and logs the text in red.
    throw platform::Exception(t);
  }
  // Outside the try block because the cancellation is already committed: a failure here must not
  // lead to the rollback and the consult above.
  setarSituacaoCTeCancelado(chave, "N", id);
}

// The justification is the first one found: the text typed in the dialog, the one stored on the
// CT-e, then a fixed default. It is kept in vJustificativaCanc because the request body and the
// final UPDATE must carry the same text.
void TF_eDoc::cancelarCTeLocal(int id, const std::string& data) {
  if (platform::Trim(vJustificativaCanc).empty()) {
    auto q = abre("SELECT JUSTIFICATIVA_CANCELAMENTO FROM TALVO_FIS.CTE WHERE ID_CTE = :ID_CTE", "ID_CTE", Variant(id));
    const std::string anterior = texto(*q, "JUSTIFICATIVA_CANCELAMENTO");
    vJustificativaCanc = anterior.empty() ? "Erro na Digitação da Nota Fiscal" : anterior;
  }
  executa("BEGIN\n"
          "  TALVO.PKG_TALVO.SET_USUARIO(USER);\n"
          "  TALVO_FIS.PKG_CTE.CANCELAR_CTE(:ID, :DATA, 'C');\n"
          "END;",
          {{"ID", Variant(id)}, {"DATA", Variant(data)}});
}

// MAX with NVL yields one row in every case: a CT-e without a category gives 0 and is cancelled
// through the manager like the others.
int TF_eDoc::documentoEmitidoForaSistema(int id) {
  auto q = abre(
      "SELECT NVL(MAX(CC.DOCUMENTO_EMITIDO_FORA_SISTEMA), 0) FORA\n"
      "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CATEGORIA_CTE CC\n"
      " WHERE CT.ID_CTE = :ID_CTE AND CC.ID_CATEGORIA_CTE = CT.ID_CATEGORIA_CTE",
      "ID_CTE", Variant(id));
  return q->FieldByName("FORA").AsInteger();
}

// Splits the reply as protocol, code and message by the connection's delimiter. With "|" as the
// delimiter, "123|135|Evento|ok" gives protocol 123, code 135 and message "Evento|ok", since only
// the first two delimiters count. A reply with no delimiter has an empty code and is thrown whole
// as the error text. The UPDATE runs in cancelarCTe's transaction and does not commit by itself.
std::string TF_eDoc::validaRetornoCancelamentoCTe(const std::string& retorno, int id) {
  const std::string& d = m_conexao->Delimitador();
  const std::size_t a = retorno.find(d);
  const std::string protocolo = retorno.substr(0, a);
  std::string resto = a == std::string::npos ? std::string() : retorno.substr(a + d.size());
  const std::size_t b = resto.find(d);
  const std::string codigo = platform::Trim(resto.substr(0, b));
  vMensagemCanc = b == std::string::npos ? std::string() : resto.substr(b + d.size());
  if (codigo != "101" && codigo != "135") throw platform::Exception(vMensagemCanc.empty() ? retorno : vMensagemCanc);
  executa("UPDATE TALVO_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
          "       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO = 'C'\n"
          " WHERE ID_CTE = :ID",
          {{"PROTOCOLO", Variant(protocolo)}, {"JUSTIFICATIVA", Variant(vJustificativaCanc)}, {"ID", Variant(id)}});
  exibirLog("", clGreen);
  exibirLog(vMensagemCanc, clGreen);
  return codigo;
}

// ---- undoing the invoicing ---------------------------------------------------------------------

void TF_eDoc::btnDesfazerFaturamentoCTeClick(TObject*) {
  // The permission, the selection check and the question all come before the buttons are disabled,
  // so leaving at one of them needs no clean-up.
  core::VerificaPermissaoFaturarCTe();
  verificaSelecaoFaturamento(selecionarCTe());
  if (MessageDlg("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", TMsgDlgType::mtConfirmation,
                 mbYesNo) != mrYes)
    platform::Abort();
  habilitarBotoesManager(false, false);
  TQuery* lista = retornarQueryAtiva();
  try {
    // each CT-e commits on its own: those undone before a failure stay undone
    if (lista)
      for (lista->First(); !lista->Eof(); lista->Next())
        if (lista->FieldByName("SEL").AsInteger() == 1)
          desfaturarCTe(lista->FieldByName("ID_CTE_VIAGEM").AsInteger(), lista->FieldByName("ID_CTE").AsInteger());
  } catch (const std::exception&) {
    // The buttons come back and the selection is reread, since some CT-e may already be undone,
    // before the error goes on to the caller.
    habilitarBotoesManager(true, false);
    reselecionarCTe(selecionarCTe());
    throw;
  }
  MessageDlg("Processamento Concluído!", TMsgDlgType::mtInformation, mbOK);
  reselecionarDocumentos(selecionarNFe());
  habilitarBotoesManager(true, false);
}

void TF_eDoc::desfaturarCTe(int viagem, int id) {
  // An open, non-empty Q_VerificaFat_NFe_CTe chooses the romaneio procedure, which gets 0 and does
  // not use `viagem`. Both blocks end with COMMIT, so an open transaction of the session would be
  // committed with them.
  const bool romaneio = Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty();
  if (romaneio)
    executa("BEGIN TALVO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :ID_CTE); COMMIT; END;", {{"ID_CTE", Variant(id)}});
  else
    executa("BEGIN TALVO_FIS.PKG_CTE.DESFATURAR_CTE(:ID_VIAGEM, :ID_CTE); COMMIT; END;",
            {{"ID_VIAGEM", Variant(viagem)}, {"ID_CTE", Variant(id)}});
}

// ---- the entry invoices of the cartas frete ------------------------------------------------------

void TF_eDoc::geraNotaEntradaCartaFrete() {
  // the cartas frete of the selection the carta-frete print just handled: set 6 printed for the first
  // time (always generated), set 5 printed before (only when no entry invoice names it yet)
  const auto cartas = [](int conjunto) {
    // Keeps the CT-e present under both keys of CLAUSULA_IN. Key 1 is the current selection, so
    // this must run before another selection replaces it. The rows are per carta frete: a CT-e
    // with two of them appears twice.
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT CF.ID_CTE, CF.SEQUENCIAL_CARTA_FRETE FROM TALVO_FIS.CTE_CARTA_FRETE CF\n"
        " WHERE CF.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
        "   AND CF.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = :CONJUNTO)\n"
        " ORDER BY CF.ID_CTE, CF.SEQUENCIAL_CARTA_FRETE");
    q->ParamByName("CONJUNTO").SetAsInteger(conjunto);
    q->Open();
    return q;
  };
  const auto gera = [](const Variant& id) {
    // Unlike the blocks in desfaturarCTe, this one has no COMMIT; when the invoice becomes
    // permanent depends on the connection's transaction.
    executa("BEGIN TALVO_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:ID_CTE); END;", {{"ID_CTE", id}});
  };
  for (auto q = cartas(6); !q->Eof(); q->Next()) gera(q->FieldByName("ID_CTE").Value());
  // Set 5 comes second so that its lookup also finds entry invoices generated by the loop above.
  // The lookup is by carta frete, while the generation is by CT-e: a carta frete already named on
  // an invoice is skipped, and a null answer generates.
  for (auto q = cartas(5); !q->Eof(); q->Next())
    if (core::BuscaValorCampo("TALVO_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_CARTA_FRETE", "",
                              q->FieldByName("SEQUENCIAL_CARTA_FRETE").Value())
            .IsClear())
      gera(q->FieldByName("ID_CTE").Value());
}

}  // namespace edoc
