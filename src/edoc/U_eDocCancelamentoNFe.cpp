// U_eDocCancelamentoNFe.cpp - cancelling NF-e from the document manager: the
// selection check, the cancellation dialog, the database cancellation and
// the manager's, the cancelled state, and the print panel's cancellation of
// printed invoices for companies without NF-e.
//
// One NF-e (TALVO_NFE.NOTA_FISCAL.SITUACAO):
//   A --setarNFeProcessamento, committed--> P
//   P --cancelar_nfe + POST cancela + consult by key, one transaction-->
//        consult C: the C state (protocol, date, XML) written in it, committed
//        consult another letter: rolled back, the note takes that letter (A)
//        no answer (refused, timeout, 500, garbage, EXCEPTION): rolled back, P
//        stays until a resolve or consult settles it
// cancelar_nfe runs once per cancellation. Boxes moved by the dialog to a
// destination order go back to the invoice's order for every note that did
// not end cancelled (a red line says so).
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "edoc/dialogs/U_eDocCancelamento.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

constexpr int kPaisParaguai = 5860;

// NVL fills an empty cancellation date with the database clock, so DATA_CANCELAMENTO_NFE has a
// value for any row found and can go straight into the cancellation procedure.
constexpr const char* kSqlCancelamento =
    "SELECT NF.CHAVE_ACESSO, NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO,\n"
    "       NF.JUSTIFICATIVA_CANCELAMENTO, NF.DATA_EMISSAO, NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// Binds the parameters by name and runs one statement. It neither opens nor commits a transaction,
// so the caller decides whether the change lasts, and a database error travels up to the caller.
void executa(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : ps) q->ParamByName(n).SetValue(v);
  q->ExecSQL();
}

// NULL reads as 0, which is why callers test for values below 1 to mean "none".
int inteiro(TDataSet& q, const char* campo) {
  const Variant v = q.FieldByName(campo).Value();
  return v.IsClear() ? 0 : v.AsInteger();
}

// A missing setting counts as "not Paraguay". The answer only decides whether cancelarNotaImpressa
// shows its error box.
bool paisParaguai() {
  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  return !pais.IsClear() && pais.AsInteger() == kPaisParaguai;
}

/// The dialog while the cancellation runs; released at the end in every case.
struct Dialogo {
  // F_eDocCancelamento is a global that other functions here test for null. It is valid only while
  // a Dialogo lives, so work that needs the dialog's state must finish before this object goes out
  // of scope.
  explicit Dialogo(TF_eDoc& f) { F_eDocCancelamento = Create<TF_eDocCancelamento>(f); }
  ~Dialogo() { FreeAndNil(F_eDocCancelamento); }
};

}  // namespace

// ---- the button and the facade ---------------------------------------------------------------

void TF_eDoc::btnCancelaClick(TObject*) {
  verificarDatasFaturamento();
  if (FSemControle) {
    MessageDlg("Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle.",
               TMsgDlgType::mtWarning, mbOK);
    // Abort throws EAbort, so cancelarFacade is not reached for a process without control.
    platform::Abort();
  }
  cancelarFacade();
}

// MDF-e and CT-e have their own routines; NF-e and NFS-e both continue here. The selection is
// checked before the question is asked, and the buttons are enabled again on the last line after
// success, refusal or error alike.
void TF_eDoc::cancelarFacade() {
  if (abaMDFeAtiva()) return cancelarMDFeFacade();
  if (abaCTeAtiva()) return cancelarCTeFacade();
  try {
    verificaSelecaoCancelamento(selecionarNFe());
    if (MessageDlg("Deseja realmente Cancelar esta(s) NFe(s)?", TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
      Dialogo dialogo(*this);
      RichProgresso->Clear();
      vJustificativaCanc.clear();
      // Must be false before the dialog opens: gerenciaCancelamento takes a value still false
      // after ShowModal as the user giving up.
      vConfirmaCanc = false;
      habilitarBotoesManager(false, false);
      gerenciaCancelamento(selecionarNFe());
      // An exception in gerenciaCancelamento jumps past this line, so the monitoring trips are
      // left alone when the run breaks off.
      if (utilizaSistemaMonitoramento && vConfirmaCanc) cancelarViagensMonitoramento();
    }
    if (vConfirmaCanc && TabSheetNFe->TabVisible()) GroupCancelamento->SetVisible(true);
  } catch (const platform::EAbort&) {
    // a refused selection: its warning was the message
  } catch (const std::exception& e) {
    reselecionarDocumentos(selecionarNFe());
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
  habilitarBotoesManager(true, false);
}

// ---- the selection ---------------------------------------------------------------------------

bool TF_eDoc::VerificaBO(int id_nota_fiscal) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT COUNT(*) QTDE FROM TALVO_MAT.NOTA_SAIDA NS\n"
      " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
      "   AND EXISTS (SELECT 1 FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B\n"
      "                WHERE B.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO)");
  q->ParamByName("ID_NOTA_FISCAL").SetAsInteger(id_nota_fiscal);
  q->Open();
  return q->FieldByName("QTDE").AsInteger() > 0;
}

// Walks the whole selection first and then judges it, so that one warning can name all the refused
// notes. The checks run in order and the first that fails ends the method with EAbort; returning
// normally means the selection was accepted.
void TF_eDoc::verificaSelecaoCancelamento(TDataSet& q) {
  // One type for the whole selection: a single note with TIPO_DOCUMENTO 1 turns it to "1".
  // gerenciaCancelamento passes it to the dialog, so this check has to run before the dialog is
  // used.
  vTipoNotaCanc = "0";
  std::string recusadas;
  bool algum = false, scan = false;
  for (q.First(); !q.Eof(); q.Next()) {
    const int id = inteiro(q, "ID_NOTA_FISCAL");
    if (VerificaBO(id)) {
      MessageDlg("Nota fiscal [" + platform::FormatFloat("00000000", q.FieldByName("NUMERO_DOCUMENTO").AsFloat()) +
                     "] \rcontem Ocorrencia de Devolução não podendo ser cancelada!",
                 TMsgDlgType::mtInformation, mbOK);
      continue;
    }
    // Builds a comma-separated list for the warning: notes 101 in P and 102 in C give "101,102",
    // while a note in A adds nothing.
    if (q.FieldByName("SITUACAO").AsString() != "A")
      recusadas += (recusadas.empty() ? "" : ",") + q.FieldByName("NUMERO_DOCUMENTO").AsString();
    if (inteiro(q, "TIPO_DOCUMENTO") == 1) vTipoNotaCanc = "1";
    // Stays false for an empty selection and also when every note was skipped above, which leads
    // to the "select a note" warning.
    algum = true;
    scan = scan || inteiro(q, "FORMA_EMISSAO") == 3;
  }
  // Does not return: Abort throws EAbort, which cancelarFacade and cancelarImpressao swallow
  // because the user has already seen the warning.
  auto para = [](const std::string& texto) {
    MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  };
  if (!recusadas.empty())
    para("Não é permitido o cancelamento da(s) nota(s) " + recusadas +
         " pois somente é permitido o cancelamento de notas fiscais Autorizadas! ");
  if (!algum) para("Atenção! Selecione uma nota para prosseguir! ");
  // One note issued in form 3 is enough to require that the current issuing mode be 3 as well.
  if (scan && obterFormaEmissaoNFe().first != 3)
    para("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada transmitida em "
         "Contigência SCAN ");
  // This flag and the next are only read here; they are not worked out from the rows of q.
  if (V_ValidaSigSifApuracaoFechamentoAbate)
    para("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. Caso seja "
         "necessário reabra a apuração.!");
  if (V_ExistGuiaRecolhimento)
    para("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
         "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir com o "
         "cancelamento.");
}

// Stores the dialog's answers in the form, where they outlast the dialog's own controls.
// cancelamento_nota decides whether the run starts, and the other values serve all the selected
// notes, except that the reader mode takes reception and destination order from each row.
void TF_eDoc::dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                                int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) {
  vJustificativaCanc = justificativa;
  vMotivoCanc = motivo;
  vReimprimeCanc = reimprime;
  vRecepcaoCanc = id_recepcao_produto;
  vPedidoDestinoCanc = sequencial_pedido_destino;
  vConfirmaCanc = cancelamento_nota;
}

// ---- the run ---------------------------------------------------------------------------------

namespace {

/// For every note of the work set that did not end cancelled, the boxes the dialog moved to its
/// destination order go back to the note's own order; a red line says what happened.
void devolveCaixas(TF_eDoc& f, TQuery& q) {
  // Boxes are handed back only for reason code "N"; any other code leaves the orders untouched.
  if (f.vMotivoCanc != "N") return;
  // In the reader mode each row names its own destination order; otherwise the single one chosen
  // in the dialog applies to all rows.
  const bool porLinha = F_eDocCancelamento && F_eDocCancelamento->vVariosDocumentosComLeitor;
  for (q.First(); !q.Eof(); q.Next()) {
    const int origem = inteiro(q, "SEQUENCIAL_PEDIDO");
    const int destino = porLinha ? inteiro(q, "SEQUENCIAL_PEDIDO_DESTINO") : f.vPedidoDestinoCanc;
    if (origem <= 0 || destino <= 0) continue;
    // The state is read from the table because the rows of q may predate the run. A note without a
    // state is treated as not cancelled.
    const Variant s = core::BuscaValorCampo("TALVO_NFE.NOTA_FISCAL", "SITUACAO", "ID_NOTA_FISCAL", "",
                                            q.FieldByName("ID_NOTA_FISCAL").Value());
    if (!s.IsClear() && s.AsString() == "C") continue;
    const std::string nota = q.FieldByName("NUMERO_DOCUMENTO").AsString();
    bool voltou = false;
    try {
      auto* t = Create<TF_ExportacaoProdutosExpedidos>(&f);
      // Frees the transfer form at the end of each pass, also when the transfer throws.
      struct Libera {
        TF_ExportacaoProdutosExpedidos* t;
        ~Libera() { delete t; }
      } libera{t};
      voltou = t->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
    } catch (const std::exception& e) {
      // The error is only logged, so the remaining notes still get their boxes back and
      // gerenciaCancelamento can rethrow its own error rather than this one.
      f.exibirLog(e.what(), clRed);
    }
    f.exibirLog(voltou ? "NFe " + nota + " não foi cancelada: as caixas transferidas para o pedido " +
                             platform::IntToStr(destino) + " voltaram ao pedido " + platform::IntToStr(origem) + "."
                       : "NFe " + nota + " não foi cancelada e as caixas transferidas para o pedido " +
                             platform::IntToStr(destino) + " não puderam voltar ao pedido " +
                             platform::IntToStr(origem) + ": transfira-as pela tela de exportação.",
                clRed);
  }
}

}  // namespace

// Shows the dialog and, once confirmed, takes the notes one by one. A note refused with a warning
// lets the loop go on, but an exception ends it: with three notes and an error in the second, the
// third is not tried and the first keeps its result.
void TF_eDoc::gerenciaCancelamento(TQuery& q) {
  // The company comes from the loaded parameters, or else from the current row of the selection.
  // With neither, the sales parameters are opened with NULL.
  const Variant empresa = Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                              ? Q_Parametros->FieldByName("CODIGO_EMPRESA").Value()
                              : (q.Active() && !q.IsEmpty() ? q.FieldByName("CODIGO_EMPRESA").Value() : Variant::Null());
  // The query must be closed and opened again for the new company to take effect. UTILIZA_NFE,
  // read from it below, chooses between the electronic and the printed cancellation.
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
  Q_ParametrosVendas->Open();
  F_eDocCancelamento->MemoJustificativaCancelamento->Clear();
  F_eDocCancelamento->validaReimpressao(vTipoNotaCanc);
  F_eDocCancelamento->ShowModal();
  if (!vConfirmaCanc) return;
  const bool nfe = inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0;
  try {
    // the NFS-e tab reads its own service's state, not the NF-e's
    if (nfe && abaNFSeAtiva()) atualizarStatusNFSe();
    else if (nfe) consultarStatusNFe();
    for (q.First(); !q.Eof(); q.Next()) {
      const int id = inteiro(q, "ID_NOTA_FISCAL");
      if (nfe) cancelarNFe(q.FieldByName("CHAVE_ACESSO").AsString(), id);
      else cancelarNotaImpressa(id);
    }
  } catch (...) {
    // Has to happen inside this handler: once the exception leaves for the caller, Dialogo frees
    // the dialog and the per-row mode can no longer be read.
    devolveCaixas(*this, q);
    throw;
  }
  // Needed without an exception too, since a note may have been refused with a warning or come
  // back from the manager with a letter other than C.
  devolveCaixas(*this, q);
  reselecionarDocumentos(q);
}

namespace {

// Creates the query on first use and then reuses it, so Q_cancelamento holds one note at a time.
// Opening another id replaces the row that the other methods read.
void abreCancelamento(TF_eDoc& f, int id) {
  if (!f.Q_cancelamento) {
    f.Q_cancelamento = core::NovaQuery();
    f.Q_cancelamento->Name = "Q_cancelamento";
    f.Q_cancelamento->SQL.SetText(kSqlCancelamento);
  }
  f.Q_cancelamento->Close();
  f.Q_cancelamento->ParamByName("ID_NOTA_FISCAL").SetAsInteger(id);
  f.Q_cancelamento->Open();
}

}  // namespace

// Cancels one electronic note. Refusals known in advance only warn and return, leaving the note
// untouched; failures after that point throw, which stops the whole run.
void TF_eDoc::cancelarNFe(const std::string& chave, int id) {
  abreCancelamento(*this, id);
  // The state is checked again from the table because it can have changed since the selection was
  // checked, for instance through the status consultation before the loop.
  if (Q_cancelamento->FieldByName("SITUACAO").AsString() != "A") {
    MessageDlg("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Autorizada\"!",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  const std::string mdfe = situacaoMDFeAtivoDocumento(id, 0);
  if (!mdfe.empty()) {
    MessageDlg("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação \"" +
                   mdfe + "\"!",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  const bool nfse = abaNFSeAtiva();
  // Placed before the transaction starts, so the rollbacks below do not remove the processing
  // mark.
  setarNFeProcessamento(id);
  vMensagemCanc.clear();
  platform::db::TDatabase& banco = *Q_cancelamento->Database();
  try {
    exibirLog("Configurando Cancelamento...", clBlack);
    // An already open transaction is joined rather than nested. The Commit or Rollback below ends
    // it in either case.
    if (!banco.InTransaction()) banco.StartTransaction();
    // The database goes first: if the procedure refuses, the exception leaves before the manager
    // is asked, and nothing is cancelled there without a local counterpart. It also fills in a
    // blank justification, which the fields below send.
    registrarCancelamentoNota(id, Q_cancelamento->FieldByName("DATA_CANCELAMENTO_NFE").Value());
    const std::string cnpj = Q_Parametros->FieldByName("CNPJ").AsString();
    const std::string grupo = Q_Parametros->FieldByName("EDOC_GRUPO").AsString();
    // An NFS-e is identified by city, series, number and the note's id as IDIntegracao; an NF-e by
    // its access key, and only the NF-e request carries the justification.
    const std::vector<std::pair<std::string, std::string>> campos =
        nfse ? std::vector<std::pair<std::string, std::string>>{{"NomeCidade", cidadeNFSe()},
                                                                {"SerieRPS", Q_cancelamento->FieldByName("SERIE").AsString()},
                                                                {"NumRPS", Q_cancelamento->FieldByName("NUMERO_DOCUMENTO").AsString()},
                                                                {"IDIntegracao", std::to_string(id)},
                                                                {"CNPJ", cnpj},
                                                                {"Grupo", grupo}}
             : std::vector<std::pair<std::string, std::string>>{
                   {"ChaveNota", chave}, {"Justificativa", vJustificativaCanc}, {"CNPJ", cnpj}, {"Grupo", grupo}};
    exibirLog("Carregando dados Cancelamento...", clBlack);
    exibirLog("Recebendo Retorno...", clBlack);
    const std::string resposta = m_conexao->Post(nfse ? "/ManagerAPIWeb/nfse/cancela" : "/ManagerAPIWeb/nfe/cancela", campos);
    // An EXCEPTION reply has to leave through the catch block here, before the NFS-e branch takes
    // the answer as an acceptance.
    validaException(resposta);
    TRetornoManager r;
    if (nfse) {
      // the manager's acceptance is the cancellation: there is no NF-e to consult by key
      r.situacao = "C";
      vMensagemCanc = "Cancelamento de NFSe feito com sucesso!";
    } else {
      // For an NF-e the reply to the POST supplies only the message; the state comes from the
      // consultation made inside this call.
      validaRetornoCancelamento(resposta, chave, r, id);
    }
    if (r.situacao == "C" && nfse) {
      banco.Commit();
      exibirLog("", clGreen);
    } else if (r.situacao == "C") {
      // registrar is false because registrarCancelamentoNota has already run in this transaction;
      // true would run the cancellation procedure a second time.
      setarSituacaoNFeCancelada(chave, r.protocoloCancelamento, r.dataCancelamento, id, false);
      banco.Commit();
      // Comes after the Commit, so a failure here can no longer undo the stored cancellation,
      // though it is still reported as an error.
      cancelarFaturamentoSupplierPay(id);
      exibirLog("", clGreen);
    } else {
      // The rollback must precede the update, or the letter would be undone with the rest. For
      // example, an answer "A" is written to the note, while "P" or an empty letter writes
      // nothing.
      banco.Rollback();
      // the manager answered: the note is what it says (an authorised one goes back to A)
      if (!r.situacao.empty() && r.situacao != "P")
        executa("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = :SITUACAO WHERE ID_NOTA_FISCAL = :ID",
                {{"SITUACAO", Variant(r.situacao)}, {"ID", Variant(id)}});
      exibirLog("", clGreen);
    }
    exibirLog(vMensagemCanc, clGreen);
    vMensagemCanc.clear();
  } catch (const std::exception& e) {
    const std::string texto = e.what();
    if (!Q_ParametrosVendas->Active()) Q_ParametrosVendas->Open();
    if (inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0)
      MessageDlg("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem destacada em vermelho no "
                 "campo \"Progresso\" !",
                 TMsgDlgType::mtError, mbOK);
    else
      MessageDlg("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o erro retornado.\r" + texto,
                 TMsgDlgType::mtError, mbOK);
    // The test matters because the error may come after the Commit, when there may be nothing left
    // to roll back.
    if (banco.InTransaction()) banco.Rollback();
    // Thrown on so that gerenciaCancelamento stops the loop and returns the boxes, and the facade
    // writes the text in red.
    throw platform::Exception(texto);
  }
}

// Runs the database side of a cancellation. Expects the note open in Q_cancelamento and
// Q_NFeSelecionada standing on the same note; the callers own the transaction.
void TF_eDoc::registrarCancelamentoNota(int id, const Variant& data) {
  // A justification of blanks counts as missing. The note's stored text is used, then the fixed
  // one, and the result stays in vJustificativaCanc for the request to the manager.
  if (platform::Trim(vJustificativaCanc).empty()) {
    const Variant j = Q_cancelamento && Q_cancelamento->Active()
                          ? Q_cancelamento->FieldByName("JUSTIFICATIVA_CANCELAMENTO").Value()
                          : Variant::Null();
    vJustificativaCanc = j.IsClear() ? std::string("Erro na Digitação da Nota Fiscal") : j.AsString();
  }
  TQuery& w = *Q_NFeSelecionada;
  const bool linha = w.Active() && !w.IsEmpty();
  const bool porLinha = F_eDocCancelamento && F_eDocCancelamento->vVariosDocumentosComLeitor;
  // With both numbers below 1 the parameter is NULL. Otherwise the reader mode sends the row's
  // number and the normal mode the dialog's: dialog 812 and row 0 give 812 in the normal mode.
  auto valor = [&](int doDialogo, const char* campo) {
    const int daLinha = linha ? inteiro(w, campo) : 0;
    if (doDialogo < 1 && daLinha < 1) return Variant::Null();
    return Variant(porLinha ? daLinha : doDialogo);
  };
  try {
    // The user is set in the same block, before the procedure, so both calls run in one database
    // session.
    executa("BEGIN\n"
            "  TALVO.PKG_TALVO.SET_USUARIO(USER);\n"
            "  TALVO_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(:ID_NOTA_FISCAL, :REIMPRIME_NOTA, :JUSTIFICATIVA,\n"
            "    :DATA_CANCELAMENTO, :MOTIVO_CANCELAMENTO, :ID_RECEPCAO_FISICA, :SEQUENCIA_PEDIDO_DESTINO);\n"
            "END;",
            {{"ID_NOTA_FISCAL", Variant(id)},
             {"REIMPRIME_NOTA", Variant(vReimprimeCanc)},
             {"JUSTIFICATIVA", Variant(vJustificativaCanc)},
             {"DATA_CANCELAMENTO", data},
             {"MOTIVO_CANCELAMENTO", vMotivoCanc.empty() ? Variant::Null() : Variant(vMotivoCanc)},
             {"ID_RECEPCAO_FISICA", valor(vRecepcaoCanc, "ID_RECEPCAO_PRODUTO")},
             {"SEQUENCIA_PEDIDO_DESTINO", valor(vPedidoDestinoCanc, "SEQUENCIAL_PEDIDO_DESTINO")}});
  } catch (const platform::Exception& e) {
    throw platform::Exception(core::TraduzMensagemErro(e.what()));
  }
}

// Keeps the text after the second delimiter as the message. If the delimiter were "|",
// "a|b|done|x" would give "done|x"; with fewer than two delimiters the message is empty. The state
// in r comes from the consultation by key, not from this text.
void TF_eDoc::validaRetornoCancelamento(const std::string& resposta, const std::string& chave, TRetornoManager& r,
                                        int id) {
  const std::string& dl = m_conexao->Delimitador();
  std::string resto;
  const std::size_t a = resposta.find(dl);
  if (a != std::string::npos) {
    const std::size_t b = resposta.find(dl, a + dl.size());
    if (b != std::string::npos) resto = resposta.substr(b + dl.size());
  }
  vMensagemCanc = resto;
  r = consultarNFePorChave(chave, id);
}

// Returns the cancellation XML, or an empty string when the manager has none or the request fails.
std::string TF_eDoc::obterXmlCancelamentoNFe(const std::string& chave) {
  try {
    const std::string r = m_conexao->Consulta(
        "/ManagerAPIWeb/nfe/consulta",
        {{"limite", "1"}, {"Campos", "xmlcancdestinatario"}, {"Visao", "TspdNFe"}, {"Filtro", "chave=" + chave}});
    validaException(r);
    const std::string fim = "</procCancNFe>";
    const std::size_t p = r.find(fim);
    // without its end tag the reply holds no cancellation XML
    if (r.size() <= 9 || p == std::string::npos || p < 9) return {};
    // Drops the first 9 characters and keeps everything through the end tag, which is 14 long.
    // With the tag at 500 the length is 500 + 14 - 9 = 505, covering positions 9 to 513.
    return r.substr(9, p + fim.size() - 9);
  } catch (const std::exception&) {
    // A failed request is reported as "no XML" so that it does not stop the cancellation;
    // setarSituacaoNFeCancelada logs the absence and stores NULL.
    return {};
  }
}

// Writes the final cancelled state. With registrar true it also runs the cancellation procedure,
// in a transaction of its own; with false the caller must have run it already and must commit.
void TF_eDoc::setarSituacaoNFeCancelada(const std::string& chave, const std::string& protocolo,
                                        const std::string& data, int id, bool registrar) {
  try {
    // The open row is reused only if it belongs to this id; otherwise the number and the date read
    // below would be another note's.
    if (!Q_cancelamento || !Q_cancelamento->Active() || Q_cancelamento->IsEmpty() ||
        inteiro(*Q_cancelamento, "ID_NOTA_FISCAL") != id)
      abreCancelamento(*this, id);
    // Fetched before the guard is created, so that with registrar true its transaction does not
    // stay open while the manager answers.
    const std::string xml = obterXmlCancelamentoNFe(chave);
    if (xml.empty())
      exibirLog("NFe " + Q_cancelamento->FieldByName("NUMERO_DOCUMENTO").AsString() +
                    ": XML de cancelamento não obtido do Manager e-Doc; a nota fica cancelada sem ele.",
                clRed);
    std::unique_ptr<platform::db::TransactionGuard> tx;
    if (registrar) {
      tx = std::make_unique<platform::db::TransactionGuard>(*Q_cancelamento->Database());
      registrarCancelamentoNota(id, Q_cancelamento->FieldByName("DATA_CANCELAMENTO_NFE").Value());
    }
    // Replication mode is switched off on both exits; without the exception handler a failed
    // update would leave it on for the session. RAISE then passes the error to the caller. The
    // date text must be day/month/year with a 24-hour time to match TO_DATE.
    executa("BEGIN\n"
            "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
            "  UPDATE TALVO_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML, PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
            "         SITUACAO = 'C', DATA_CANCELAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss')\n"
            "   WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;\n"
            "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
            "EXCEPTION\n"
            "  WHEN OTHERS THEN\n"
            "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
            "    RAISE;\n"
            "END;",
            {{"XML", xml.empty() ? Variant::Null() : Variant(xml)},
             {"PROTOCOLO", Variant(protocolo)},
             {"DATA", Variant(data)},
             {"ID_NOTA_FISCAL", Variant(id)}});
    // tx is empty when registrar is false, and the commit then belongs to cancelarNFe.
    if (tx) tx->Commit();
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

// ---- printed invoices ------------------------------------------------------------------------

void TF_eDoc::cancelarNotaImpressa(int id) {
  abreCancelamento(*this, id);
  // Printed invoices are tested for the same letter A as authorised ones; the message calls that
  // state "Impressa".
  if (Q_cancelamento->FieldByName("SITUACAO").AsString() != "A") {
    MessageDlg("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  vMensagemCanc.clear();
  platform::db::TDatabase& banco = *Q_cancelamento->Database();
  try {
    // Only a transaction started here is committed here; one already open is left for its owner to
    // commit. A failure rolls back either of them.
    const bool propria = !banco.InTransaction();
    if (propria) banco.StartTransaction();
    registrarCancelamentoNota(id, Q_cancelamento->FieldByName("DATA_CANCELAMENTO_NFE").Value());
    if (propria) banco.Commit();
  } catch (const std::exception& e) {
    const std::string texto = e.what();
    // For Paraguay the box is left out, but the exception still goes on and its text reaches the
    // progress log.
    if (!paisParaguai())
      MessageDlg("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em vermelho no "
                 "campo \"\"Progresso\"\" !",
                 TMsgDlgType::mtError, mbOK);
    if (banco.InTransaction()) banco.Rollback();
    throw platform::Exception(texto);
  }
}

// The print panel's counterpart of cancelarFacade, with the same check, question and run. It
// switches the print controls instead of the manager buttons and does not touch the monitoring
// trips.
void TF_eDoc::cancelarImpressao(int imprime) {
  try {
    verificaSelecaoCancelamento(selecionarNFe());
    if (MessageDlg("Deseja realmente Cancelar esta(s) Nota(s)?", TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
      Dialogo dialogo(*this);
      // Must be set before gerenciaCancelamento, which shows the dialog.
      F_eDocCancelamento->imprime = imprime;
      vJustificativaCanc.clear();
      vConfirmaCanc = false;
      habilitaControlesImpressao(false, 0);
      gerenciaCancelamento(selecionarNFe());
    }
    if (vConfirmaCanc && TabSheetNFe->TabVisible()) {
      GroupCancelamento->SetVisible(true);
      if (TControl* p = dynamic_cast<TControl*>(FindComponent("PnlProtocolo"))) p->SetVisible(false);
      GroupCancelamento->SetHeight(50);
    }
  } catch (const platform::EAbort&) {
    // a refused selection: its warning was the message
  } catch (const std::exception& e) {
    reselecionarDocumentos(selecionarNFe());
    exibirLog("", clRed);
    exibirLog(e.what(), clRed);
  }
  // Reached after refusals and logged errors too, so the controls do not stay disabled.
  habilitaControlesImpressao(true, 0);
}

// The two buttons differ only in the number handed to the dialog: 0 here, 1 for the form button.
void TF_eDoc::BtnCancelaIntegralClick(TObject*) { cancelarImpressao(0); }
void TF_eDoc::BtnCancelaFormularioClick(TObject*) { cancelarImpressao(1); }

void TF_eDoc::habilitaControlesImpressao(bool habilitar, int habilitarCasoException) {
  for (TBitBtn* b : {BtnCancelaIntegral, btnDocumentos, btnComprovante}) b->SetEnabled(habilitar);
  // Even when enabling, this button needs the Romaneio tab to be the active page.
  BtnCancelaFormulario->SetEnabled(habilitar && PageControl1->ActivePage() == TabSheetRomaneio);
  // Overrides habilitar for two buttons: (false, 1) leaves documents and receipt enabled and both
  // cancel buttons disabled. cancelarImpressao passes 0.
  if (habilitarCasoException == 1) {
    btnDocumentos->SetEnabled(true);
    btnComprovante->SetEnabled(true);
  }
}

}  // namespace edoc
