// U_eDocRomaneio.cpp - the shipping-manifest tab: its list's events, the
// billing-date control, and the side jobs around an NF-e send, resolve and
// cancellation (card pre-authorisations, Supplier Pay, trip monitoring,
// traceability), with what undoing an invoice calls (the reclassification
// webhook, the withheld ICMS-ST control) and the cattle-settlement check.
//
// Around a send on the manifest tab:
//   before the batch  Supplier Pay revalidated (a failure stops the send),
//                     card pre-authorisations of the notes being sent: a
//                     refused note goes to P and leaves the batch
//   after the batch   Supplier Pay invoicing, its boletos, card capture:
//                     a failing note is logged (invoicing and capture set it P)
//   then              boletos, trip monitoring, traceability
// Every log line is the progress log's; no step but the first stops the send.
#include "edoc/U_eDoc.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/forms/ContratosFaturamento.h"
#include "integrations/rest/Webhooks_API_Reclassificacao.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

// The key under which the ids of the chosen invoices sit in TALVO.CLAUSULA_IN. The SQL texts spell
// it out as C.CHAVE = 1, so changing this constant means changing each of them as well. Those
// queries see whatever selection the table holds when they open, so it must be filled beforehand.
constexpr int kChaveSelecao = 1;

// Serves both card steps through :SITUACAO: 'D' picks the notes about to be sent, whose
// pre-authorisation is checked, and 'A' the authorised ones, whose payment is captured. Only
// orders with charge type 'CT' and API integration 1 come back. DISTINCT folds several
// outgoing-note rows of the same invoice and order into one, so one payment is not asked for
// twice.
constexpr const char* kSqlVendasCartao =
    "SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO, P.SEQUENCIAL_PEDIDO,\n"
    "       EC.TIPO_INTEGRACAO_API, NF.VALOR_TOTAL\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.PEDIDO P, TALVO_FIN.ESPECIE_COBRANCA EC\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NF.SITUACAO = :SITUACAO\n"
    "   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
    "   AND EC.TIPO = 'CT'\n"
    "   AND EC.TIPO_INTEGRACAO_API = 1\n"
    " ORDER BY NF.ID_NOTA_FISCAL";

// Newest transaction first, with the id breaking ties on the date, because the pre-authorisation
// check reads only the first row. The DECODE default also takes a null or unlisted status, so such
// a row is described as 'Chargeback'.
constexpr const char* kSqlHistoricoTransacaoCartao =
    "SELECT H.ID_HISTORICO_TRANSACAO_CARTAO, H.DATA, H.VIGENCIA_AUTORIZACAO, H.VALOR, H.STATUS,\n"
    "       DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado',\n"
    "              6, 'Não Finalizado', 7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS\n"
    "  FROM TALVO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
    " WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND H.OPERACAO = 'F'\n"
    " ORDER BY H.DATA DESC, H.ID_HISTORICO_TRANSACAO_CARTAO DESC";

// With :FILTRAR_AUTORIZADA = 0 the whole OR group is true and the situation does not matter. With
// 1, a note in A passes whatever its emission mode, while a note in P passes only with
// FORMA_EMISSAO 5 and SUPPLIER_ENVIO_NFE_FSDA = 1 in the customer's credit-analysis form. For
// example, P with mode 1 is left out. A null mode counts as 1. The LEFT JOIN keeps customers whose
// form has no row.
constexpr const char* kSqlSupplierPayClientes =
    "SELECT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF\n"
    "  JOIN TALVO_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "  JOIN TALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  JOIN TALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "  LEFT JOIN TALVO_FIN.FORMA_ANALISE_CREDITO FA ON FA.ID_FORMA_ANALISE_CREDITO = CL.FORMA_ANALISE_CREDITO\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND CL.FORMA_ANALISE_CREDITO = 2\n"
    "   AND (:FILTRAR_AUTORIZADA = 0\n"
    "        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5)\n"
    "        OR (NF.SITUACAO = 'A' AND NF.FORMA_EMISSAO = 5 AND NVL(FA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)\n"
    "        OR (NF.SITUACAO IN ('P', 'A') AND NF.FORMA_EMISSAO = 5 AND FA.SUPPLIER_ENVIO_NFE_FSDA = 1))\n"
    " ORDER BY NF.ID_NOTA_FISCAL";

// Yields a row only when the invoice already has its cancellation date, its order has a Supplier
// Pay transaction, and no Supplier Pay cancellation is recorded yet. The cancellation date must
// therefore be written before this is opened, and once SUPPLIER_PAY_DATA_CANCELADA is filled a
// second call finds nothing to do.
constexpr const char* kSqlSupplierNotaCancelamento =
    "SELECT NF.ID_NOTA_FISCAL\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF\n"
    "  JOIN TALVO_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "  JOIN TALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  JOIN TALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NF.DATA_CANCELAMENTO IS NOT NULL\n"
    "   AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL\n"
    "   AND CL.FORMA_ANALISE_CREDITO = 2\n"
    "   AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL";

/// One row per manifest of the selected invoices: its number, or its master's when it is a transshipment.
constexpr const char* kSqlRomaneioEnvioXMLMonitoramento =
    "SELECT DISTINCT\n"
    "       CASE WHEN NVL(R.TRANSBORDO_CARGA, 0) = 1 AND R.SEQUENCIAL_ROMANEIO_MESTRE IS NOT NULL\n"
    "            THEN R.SEQUENCIAL_ROMANEIO_MESTRE ELSE R.SEQUENCIAL_ROMANEIO END SEQUENCIAL_ROMANEIO,\n"
    "       NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO,\n"
    "       (SELECT COUNT(*) FROM TALVO_MAT.NOTA_SAIDA N2 WHERE N2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "           AND (N2.SITUACAO = 'G' OR N2.SITUACAO IS NULL)) POSSUI_NOTA_PENDENTES,\n"
    "       (SELECT COUNT(*) FROM TALVO_MAT.NOTA_SAIDA N3 WHERE N3.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "           AND N3.SITUACAO = 'I') POSSUI_NOTA_APROVADAS,\n"
    "       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS\n"
    "  JOIN TALVO_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN TALVO_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
    " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY 1";

// One row per manifest, however many of its invoices are selected. A single selected invoice in
// situation 'I' whose customer has ATIVO_SAFE_TRACE on is enough to bring the manifest in.
constexpr const char* kSqlRomaneioXMLSafeTrace =
    "SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS\n"
    "  JOIN TALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NS.SITUACAO = 'I'\n"
    "   AND CL.ATIVO_SAFE_TRACE = 1\n"
    "   AND NS.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
    " ORDER BY 1";

// P_NOTA_SAIDA is filled by the BeforeOpen event that montaRomaneio attaches, so whoever opens the
// query sets no parameter.
constexpr const char* kSqlVerificaControle =
    "SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_SAIDA, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL,\n"
    "       C.UNIDADES_UTILIZADAS, C.UNIDADES_DISPONIVEIS\n"
    "  FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO C\n"
    " WHERE C.SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA\n"
    " ORDER BY C.ID_CONTROLE_ICMSST_RETIDO";

/// The integer of a column of the current row, 0 for none or null.
int inteiro(TDataSet& q, const char* nome) {
  // A closed or empty dataset has no current row to read, so it answers 0 before the field is
  // touched. Callers thus cannot tell a missing row from a stored 0 and treat both as "none".
  if (!q.Active() || q.IsEmpty()) return 0;
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? 0 : v.AsInteger();
}

/// "dd/mm/yyyy" as yyyymmdd; 0 when it is not such a date.
int diaDe(const std::string& texto) {
  int d = 0, m = 0, a = 0;
  // All three numbers must be read and be at least 1. An empty text therefore gives 0, which
  // validarDataFaturamento relies on to recognise an invoice without exit date.
  if (std::sscanf(texto.c_str(), "%d/%d/%d", &d, &m, &a) != 3 || d < 1 || m < 1 || a < 1) return 0;
  // Year first makes integer order the same as date order: "31/01/2024" becomes 20240131 and
  // "01/02/2024" becomes 20240201, which is greater, as it should be.
  return a * 10000 + m * 100 + d;
}

// The steps below show this translated text to the clerk instead of the raw exception text.
std::string mensagem(const std::exception& e) { return core::TraduzMensagemErro(e.what()); }

// Amounts are compared as whole cents, because a double rarely holds a decimal amount exactly:
// 1.15 * 100 comes out as 114.99999999999999, and llround brings it back to 115.
long long centavos(double v) { return std::llround(v * 100.0); }

/// The PL/SQL call of one Supplier Pay step with the NF-e.
void supplierPay(const char* procedimento, int id) {
  // The procedure name becomes part of the statement text because PL/SQL cannot bind an
  // identifier, so callers must pass a fixed literal, as they all do here. The invoice id is a
  // bound parameter. A failure in the package reaches the caller as an exception.
  auto q = core::NovaQuery();
  q->SQL.SetText(std::string("BEGIN talvo_ven.pkg_supplier_pay.") + procedimento + "(:p_id_nota_fiscal); END;");
  q->ParamByName("p_id_nota_fiscal").SetAsInteger(id);
  q->ExecSQL();
}

// Holds the replacement for the webhook call. It starts empty, and while it is empty
// enviarReclassificacaoWebhook uses the real integration client. Being a static inside a function,
// it is built on first use and does not depend on initialisation order between source files.
TPostReclassificacao& postReclassificacao() {
  static TPostReclassificacao post;
  return post;
}

}  // namespace

// Puts `post` in place of the webhook call and hands back what was there, so a caller can restore
// it afterwards. Installing an empty one brings back the real client.
TPostReclassificacao InstalaPostReclassificacao(TPostReclassificacao post) {
  TPostReclassificacao antes = std::move(postReclassificacao());
  postReclassificacao() = std::move(post);
  return antes;
}

// ---- set-up ----------------------------------------------------------------------------------------

void TF_eDoc::montaRomaneio() {
  // Only creates the queries and attaches events; nothing is opened here. Q_Romaneio is not
  // created here but gets its events below, so it must already exist when this runs.
  Q_VendasCartao = core::NovaQuery("Q_VendasCartao", kSqlVendasCartao);
  Q_HistoricoTransacaoCartao = core::NovaQuery("Q_HistoricoTransacaoCartao", kSqlHistoricoTransacaoCartao);
  Q_SupplierPayClientes = core::NovaQuery("Q_SupplierPayClientes", kSqlSupplierPayClientes);
  Q_SupplierNotaCancelamento = core::NovaQuery("Q_SupplierNotaCancelamento", kSqlSupplierNotaCancelamento);
  Q_RomaneioEnvioXMLMonitoramento = core::NovaQuery("Q_RomaneioEnvioXMLMonitoramento", kSqlRomaneioEnvioXMLMonitoramento);
  Q_RomaneioXMLSafeTrace = core::NovaQuery("Q_RomaneioXMLSafeTrace", kSqlRomaneioXMLSafeTrace);
  Q_VerificaControle = core::NovaQuery("Q_VerificaControle", kSqlVerificaControle);
  Q_VerificaControle->BeforeOpen = [this](TDataSet& q) { Q_VerificaControleBeforeOpen(q); };
  Q_Romaneio->AfterOpen = [this](TDataSet& q) { Q_RomaneioAfterOpen(q); };
  Q_Romaneio->AfterScroll = [this](TDataSet& q) { Q_RomaneioAfterScroll(q); };
}

// ---- the tab's events ------------------------------------------------------------------------------

void TF_eDoc::Q_RomaneioAfterOpen(TDataSet& q) {
  // FindField gives null for an absent column, so a list without the totals or weights still opens
  // and merely goes without the format.
  if (platform::db::TField* f = q.FindField("VALOR_TOTAL")) f->DisplayFormat = "#,0.00";
  if (platform::db::TField* f = q.FindField("PESO_BRUTO")) f->DisplayFormat = "#,0.000";
  // Records the first row's manifest as the selected one, or 0 for an empty list. A scroll event
  // that then lands on that manifest counts as no change and runs no trip checks.
  v_sequencial_romaneio_selecionado = q.IsEmpty() ? 0 : q.RowValue(1, "SEQUENCIAL_ROMANEIO").AsInteger();
}

void TF_eDoc::Q_RomaneioAfterScroll(TDataSet& q) {
  if (q.IsEmpty()) return;
  const int romaneio = inteiro(q, "SEQUENCIAL_ROMANEIO");
  // Moving between rows of the same manifest stops here, so the trip and MDF-e checks run only
  // when the manifest changes.
  if (romaneio == v_sequencial_romaneio_selecionado) return;
  // Stored before the checks, so a scroll event raised while they run sees the manifest as already
  // handled and does not start them again.
  v_sequencial_romaneio_selecionado = romaneio;
  verificarViagemRomaneio(romaneio);
  verificarMDFeRomaneioViagem(romaneio, 0);
}

void TF_eDoc::verificarViagemRomaneio(int sequencial_romaneio) {
  Q_VerificaFat_NFe_CTe->Close();
  Q_VerificaFat_NFe_CTe->ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(sequencial_romaneio);
  Q_VerificaFat_NFe_CTe->Open();
  if (Q_VerificaFat_NFe_CTe->IsEmpty()) return;
  // An ID_CTE_VIAGEM that is null becomes trip 0. The trip and its manifest are stored before
  // habilitaEdoc_Nfe_Cte is called with the same manifest.
  v_id_viagem_romaneio = inteiro(*Q_VerificaFat_NFe_CTe, "ID_CTE_VIAGEM");
  v_sequencial_romaneio_viagem = sequencial_romaneio;
  habilitaEdoc_Nfe_Cte(sequencial_romaneio);
}

void TF_eDoc::Q_VerificaControleBeforeOpen(TDataSet&) {
  // Ties the control query to the outgoing note on the list's current row. With the list closed or
  // empty the parameter is 0.
  Q_VerificaControle->ParamByName("P_NOTA_SAIDA")
      .SetAsInteger(inteiro(*Q_Romaneio, "SEQUENCIAL_NOTA_SAIDA"));
}

void TF_eDoc::btnExportaRomaneioExcelClick(TObject*) {
  // A closed or empty list exports nothing and shows no message.
  if (Q_Romaneio->Active() && !Q_Romaneio->IsEmpty()) core::ExportaGridExcel(*cxGridRomaneio);
}

void TF_eDoc::BtnMonitoramentoClick(TObject*) {
  if (!BtnMonitoramento->Enabled()) return;
  if (MessageDlg("Confirma o envio do XML Viagem para Monitoramento?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  enviarViagensMonitoramento();
}

void TF_eDoc::btnTermoCompromissoClick(TObject*) {
  // The company comes from the list on the active tab. Without an open list holding a row the
  // parameter is set to null rather than left with an old value. The commercial parameters are
  // opened once, and later clicks reuse them while they stay open.
  TQuery* ativa = retornarQueryAtiva();
  if (!Q_ParametrosVendas->Active()) {
    Q_ParametrosVendas->ParamByName("CODIGO_EMPRESA")
        .SetValue(ativa && ativa->Active() && !ativa->IsEmpty() ? ativa->FieldByName("CODIGO_EMPRESA").Value()
                                                                : Variant::Null());
    Q_ParametrosVendas->Open();
  }
  // No parameter row, a null document and a stored 0 all arrive here as 0, and all three get the
  // same request to set the document up.
  const int documento = inteiro(*Q_ParametrosVendas, "ID_DOCUMENTO_TERMO_COMPROMISSO");
  if (documento == 0) {
    MessageDlg("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais "
               "aba Faturamento. Verifique!",
               TMsgDlgType::mtWarning, mbOK);
    // Abort raises the silent exception: the click ends here with no further message, before the
    // selection table is touched.
    platform::Abort();
  }
  // Rows left from an earlier selection under the same key would otherwise be printed along with
  // this one.
  core::LimpaClausulaIn(kChaveSelecao);
  TcxGridTableView& v = *DBTVRomaneio;
  TcxGridColumn* sel = v.GetColumnByFieldName("SEL");
  TcxGridColumn* id = v.GetColumnByFieldName("ID_NOTA_FISCAL");
  // The ticks are read from the grid view, row by row in its display order, so the dataset's
  // current row does not move. A null SEL counts as not ticked.
  for (int i : v.ViewOrder()) {
    const Variant marcado = v.Values(i, sel);
    if (!marcado.IsClear() && marcado.AsInteger() == 1)
      core::InsereClausulaIn(kChaveSelecao, Variant(v.Values(i, id).AsInteger()));
  }
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO FROM TALVO_MAT.NOTA_SAIDA NS\n"
      " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND NS.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
      " ORDER BY 1");
  q->Open();
  std::string romaneios;
  // The line break goes only between numbers, so manifests 101 and 102 become "101\r\n102" with
  // nothing at the end. Several ticked invoices of one manifest give one number, thanks to the
  // DISTINCT.
  for (; !q->Eof(); q->Next()) romaneios += (romaneios.empty() ? "" : "\r\n") + q->Fields(0).AsString();
  // With nothing ticked, or no ticked invoice on a manifest, no document is asked for.
  if (romaneios.empty()) return;
  core::ImprimeDocumentoRomaneios()(this, documento, romaneios);
}

// ---- the billing-date control ----------------------------------------------------------------------

void TF_eDoc::verificarDatasFaturamento() {
  // The control applies only when the parameter is 1; with another value no invoice is checked
  // against the billing date.
  if (vParametroDataFaturamento != 1) return;
  TQuery& lista = *Q_Romaneio;
  if (!lista.Active()) return;
  // read in place: the list keeps its row
  for (int i = 1; i <= lista.RecordCount(); ++i) {
    const Variant forma = lista.RowValue(i, "FORMA_EMISSAO");
    // Only invoices with emission mode 1 are held to the billing date. A null mode is skipped like
    // the other modes.
    if (forma.IsClear() || forma.AsInteger() != 1) continue;
    const Variant saida = lista.RowValue(i, "DATA_SAIDA_ENTRADA");
    // A refusal aborts from inside this call, so the first offending invoice ends the loop and the
    // clerk sees one message, not one per invoice. A null exit date is passed as an empty text,
    // which counts as not belonging to the date.
    validarDataFaturamento(vDataFaturamento,
                           saida.IsClear() ? std::string() : platform::FormatDateTime("dd/mm/yyyy", saida.AsDateTime()),
                           vCodigoEmpresa);
  }
}

// Passes silently only when the billing date is open for the company and the exit date is that
// same day. Otherwise it shows one message and aborts. The date's own state is judged first, so a
// closed date is reported even if the invoice's date is wrong too.
void TF_eDoc::validarDataFaturamento(const std::string& dataFaturamento, const std::string& dataSaida, int empresa) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT C.SITUACAO FROM TALVO_FIS.CONTROLE_DATA_FATURAMENTO C\n"
      " WHERE C.DATA_FATURAMENTO = TO_DATE(:DATA_FATURAMENTO, 'DD/MM/YYYY')\n"
      "   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->ParamByName("DATA_FATURAMENTO").SetAsString(dataFaturamento);
  q->ParamByName("CODIGO_EMPRESA").SetAsInteger(empresa);
  q->Open();
  // A date with no control row, a blank situation and 'P' all mean the date was not opened, so a
  // missing row has to end up as the empty text.
  const std::string situacao = q->IsEmpty() ? "" : platform::Trim(q->FieldByName("SITUACAO").AsString());
  // Does not return to its caller, because Abort throws. The checks below rely on that and need no
  // return after a refusal.
  auto recusa = [](const std::string& texto) {
    MessageDlg(texto, TMsgDlgType::mtError, mbOK);
    platform::Abort();
  };
  if (situacao.empty() || situacao == "P")
    recusa("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ");
  if (situacao == "F") recusa("Operação não permitida! A Data de Faturamento escolhida está Fechada! ");
  // With billing date 10/05/2024 (20240510), an exit on 09/05/2024 (20240509) gets the "não
  // pertence" message, one on 11/05/2024 (20240511) gets "maior que", and only 20240510 passes.
  const int saida = diaDe(dataSaida), faturamento = diaDe(dataFaturamento);
  // an invoice without exit date cannot be shown to belong to the date
  if (saida < faturamento || saida == 0)
    recusa("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
           "principal! (Data Saída Nota: " +
           dataSaida + " Data de Faturamento: " + dataFaturamento + ")");
  if (saida > faturamento)
    recusa("A Data Movimento " + dataSaida + " maior que a Data do Faturamento " + dataFaturamento);
}

// ---- Supplier Pay ----------------------------------------------------------------------------------

namespace {

/// The Supplier Pay invoices of the selection with `filtrar` (0 all, 1 the authorised as the mode allows).
TQuery& supplierPayClientes(TF_eDoc& f, int filtrar) {
  // The three Supplier Pay loops share this one query, and each call closes and reopens it. The
  // returned reference is therefore good only until the next call, and one loop must not be
  // started from inside another.
  TQuery& q = *f.Q_SupplierPayClientes;
  q.Close();
  q.ParamByName("FILTRAR_AUTORIZADA").SetAsInteger(filtrar);
  q.Open();
  return q;
}

}  // namespace

void TF_eDoc::revalidarPreAutorizacoesSupplierPay() {
  // Uses filter 0 because this runs before the batch, when the notes are not authorised yet and
  // filter 1 would leave them out.
  TQuery& q = supplierPayClientes(*this, 0);
  for (; !q.Eof(); q.Next()) {
    exibirLog("Supplier Pay - Validando Pré-Autorizações..." + q.FieldByName("DOCUMENTO").AsString(), clBlack);
    try {
      supplierPay("revalidarpreautorizacao", q.FieldByName("ID_NOTA_FISCAL").AsInteger());
    } catch (const platform::Exception& e) {
      // Thrown on with the translated text, so the first refused invoice ends the loop and those
      // after it are not revalidated. This is how the failure reaches the send and stops it.
      throw platform::Exception(mensagem(e));
    }
    exibirLog("", clGreen);
    exibirLog("Supplier Pay - Pré-Autorizações - Ok", clGreen);
  }
}

void TF_eDoc::enviarFaturamentoSupplierPay() {
  // Filter 1, since only the notes the batch got authorised may be invoiced, plus those in P that
  // the customer's credit form allows for emission mode 5.
  TQuery& q = supplierPayClientes(*this, 1);
  for (; !q.Eof(); q.Next()) {
    const int id = q.FieldByName("ID_NOTA_FISCAL").AsInteger();
    try {
      exibirLog("Supplier Pay - Enviando Faturamento ..." + q.FieldByName("DOCUMENTO").AsString(), clBlack);
      supplierPay("enviarfaturamento", id);
      exibirLog("Supplier Pay - Faturamento OK", clGreen);
    } catch (const platform::EAbort&) {
      // An abort is the wish to stop everything, so it passes through and ends the loop. The
      // general handler below would log it as an ordinary failure of this note and go on to the
      // next.
      throw;
    } catch (const std::exception& e) {
      // Only this note is set aside; the loop carries on with the others.
      setarNFeProcessamento(id);
      exibirLog(mensagem(e), clRed);
    }
  }
}

void TF_eDoc::solicitarBoletosSupplierPay() {
  TQuery& q = supplierPayClientes(*this, 1);
  for (; !q.Eof(); q.Next()) {
    try {
      exibirLog("Supplier Pay - Solicitando Boletos ..." + q.FieldByName("DOCUMENTO").AsString(), clBlack);
      supplierPay("solicitarboletos", q.FieldByName("ID_NOTA_FISCAL").AsInteger());
      exibirLog("Supplier Pay - Boletos Ok", clGreen);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // A failed boleto request is only logged and, unlike a failed invoicing, leaves the note's
      // situation as it is.
      exibirLog(mensagem(e), clRed);
    }
  }
}

void TF_eDoc::cancelarFaturamentoSupplierPay(int id_nota_fiscal) {
  Q_SupplierNotaCancelamento->Close();
  Q_SupplierNotaCancelamento->ParamByName("ID_NOTA_FISCAL").SetAsInteger(id_nota_fiscal);
  Q_SupplierNotaCancelamento->Open();
  // Covers the usual invoice that has nothing to do with Supplier Pay as well as one already
  // cancelled there. Neither gets a log line.
  if (Q_SupplierNotaCancelamento->IsEmpty()) return;
  exibirLog("Supplier Pay - Solicitando Cancelamento ...", clBlack);
  // Carries the message out of the try block, so the transaction guard is gone, uncommitted,
  // before the note is marked. Calling setarNFeProcessamento inside the block would put its change
  // in the transaction that is being given up.
  std::string falha;
  try {
    platform::db::TransactionGuard tx(*Q_SupplierNotaCancelamento->Database());
    supplierPay("cancelarfaturamento", id_nota_fiscal);
    tx.Commit();
  } catch (const platform::Exception& e) {
    falha = mensagem(e);
  }
  if (!falha.empty()) {
    setarNFeProcessamento(id_nota_fiscal);
    // Unlike the steps after a send, this one reports its failure by exception, so the caller's
    // own work on the cancellation does not go on as if Supplier Pay had accepted it.
    throw platform::Exception(falha);
  }
  exibirLog("Supplier Pay - Cancelamento Ok", clGreen);
}

// ---- card payments ---------------------------------------------------------------------------------

namespace {

/// The card sales of the selection in `situacao`.
TQuery& vendasCartao(TF_eDoc& f, const char* situacao) {
  // The check and the capture share this query, so opening it for one situation discards the rows
  // of the other.
  TQuery& q = *f.Q_VendasCartao;
  q.Close();
  q.ParamByName("SITUACAO").SetAsString(situacao);
  q.Open();
  return q;
}

/// The run's checkout, or a red line when there is none in this version.
std::unique_ptr<core::TCheckoutCartao> checkout(TF_eDoc& f) {
  // Callers must test for null, which means the red line has already been logged. They ask for the
  // checkout only once they have a card sale, so a batch without any does not show that line.
  if (!core::CheckoutCartao().Disponivel()) {
    f.exibirLog(core::TextoIndisponivel(core::CheckoutCartao().OQue()), clRed);
    return nullptr;
  }
  return core::CheckoutCartao()();
}

}  // namespace

// Returns the ids of the refused notes so the caller can take them out of the batch. Each one has
// already been set aside and its reason logged by then. An empty list means nothing was refused.
std::vector<int> TF_eDoc::validarPreAutorizacoesCartao() {
  std::vector<int> recusadas;
  TQuery& q = vendasCartao(*this, "D");
  if (q.IsEmpty()) return recusadas;
  std::unique_ptr<core::TCheckoutCartao> cielo = checkout(*this);
  if (!cielo) return recusadas;
  for (; !q.Eof(); q.Next()) {
    const int id = q.FieldByName("ID_NOTA_FISCAL").AsInteger();
    const std::string pedido = q.FieldByName("SEQUENCIAL_PEDIDO").AsString();
    std::string recusa;
    try {
      exibirLog("Integração Vendas Cartão - Consultando Pagamento ..." + q.FieldByName("DOCUMENTO").AsString(),
                clBlack);
      std::string json;
      const std::string r = cielo->ConsultarPagamentoCheckoutOrderNumber(pedido, json);
      // The checkout answers "OK" or the text of the problem. Throwing that text sends it to the
      // handler below, where it becomes this note's refusal, just like a real exception.
      if (r != "OK") throw platform::Exception(r);
      // Only the latest card transaction of the order is judged: the query sorts newest first and
      // the code stays on the first row.
      TQuery& h = *Q_HistoricoTransacaoCartao;
      h.Close();
      h.ParamByName("SEQUENCIAL_PEDIDO").SetValue(q.FieldByName("SEQUENCIAL_PEDIDO").Value());
      h.Open();
      if (h.IsEmpty())
        throw platform::Exception("Nenhuma Pré Autorização do Cartão de Crédito encontrada para o Pedido " + pedido +
                                  "!");
      // A null status becomes 0, which is neither 2 (Pago) nor 7 (Autorizado), so it is refused.
      const int status = inteiro(h, "STATUS");
      const double valorNota = q.FieldByName("VALOR_TOTAL").AsFloat(), autorizado = h.FieldByName("VALOR").AsFloat();
      // The tests run as expiry, status, amount, and only the first that fails is reported. A null
      // validity skips the expiry test. A note of 150.00 against 150.00 authorised passes (15000
      // against 15000 cents), while 149.99 authorised refuses it (15000 > 14999).
      if (!h.FieldByName("VIGENCIA_AUTORIZACAO").IsNull() &&
          fDataServidor() > h.FieldByName("VIGENCIA_AUTORIZACAO").AsDateTime())
        recusa = "A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " expirou!";
      else if (status != 2 && status != 7)
        recusa = "A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " está com status (" +
                 h.FieldByName("DESCRICAO_STATUS").AsString() + ")";
      else if (centavos(valorNota) > centavos(autorizado))
        recusa = "O Valor da Nota Fiscal (" + platform::FormatFloat("#,##0.00", valorNota) +
                 ") ultrapassa o valor Pré Autorizado no Cartão de Crédito (" +
                 platform::FormatFloat("#,##0.00", autorizado) + ")";
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      recusa = mensagem(e);
    }
    if (recusa.empty()) continue;
    // Reached both by a failed test and by a failed consultation, so a note whose payment could
    // not be verified is held back as well.
    setarNFeProcessamento(id);
    exibirLog(recusa, clRed);
    recusadas.push_back(id);
  }
  return recusadas;
}

void TF_eDoc::capturarTransacoesCartao() {
  // Situation 'A' limits the capture to notes already authorised, so a customer is not charged for
  // an invoice the batch failed to get through.
  TQuery& q = vendasCartao(*this, "A");
  if (q.IsEmpty()) return;
  std::unique_ptr<core::TCheckoutCartao> cielo = checkout(*this);
  if (!cielo) return;
  for (; !q.Eof(); q.Next()) {
    const int id = q.FieldByName("ID_NOTA_FISCAL").AsInteger();
    try {
      exibirLog("Integração Vendas Cartão - Atualizando valor da transação ..." + q.FieldByName("DOCUMENTO").AsString(),
                clBlack);
      std::string json;
      const std::string r = cielo->CapturarTransacao(q.FieldByName("SEQUENCIAL_PEDIDO").AsString(), json);
      if (r != "OK") throw platform::Exception(r);
      exibirLog("Integração Vendas Cartão - Transação OK", clGreen);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The note is set aside for its card payment alone; captures already done for earlier notes
      // stand, and the loop goes on.
      setarNFeProcessamento(id);
      exibirLog(mensagem(e), clRed);
    }
  }
}

// ---- trip monitoring and traceability --------------------------------------------------------------

namespace {

// A double because it is handed to the integration contracts along with the manifest number. It is
// 0 when no list is active or the active one has no row.
double empresaAtiva(TF_eDoc& f) {
  TQuery* ativa = f.retornarQueryAtiva();
  return ativa ? double(inteiro(*ativa, "CODIGO_EMPRESA")) : 0;
}

/// False, with a red line, when the contract has no entry in this version.
template <class C>
bool disponivel(TF_eDoc& f, const C& contrato) {
  // Lets a step end quietly with an explanation in the log, instead of calling a contract that has
  // no implementation behind it.
  if (contrato.Disponivel()) return true;
  f.exibirLog(core::TextoIndisponivel(contrato.OQue()), clRed);
  return false;
}

}  // namespace

namespace {

/// The manifests of the selection that monitor their trips, have no pending invoice and pass `aceita`, each
/// run through `chama` (the contract said once to be missing): its start line, the monitoring's refusal or
/// `concluido`'s line and its message, a failure in red.
template <class C>
void viagens(TF_eDoc& f, const C& contrato, const std::function<bool(TDataSet&)>& aceita,
             const std::function<std::string(const std::string&)>& inicio,
             const std::function<core::TRetornoViagemMonitoramento(TDataSet&)>& chama,
             const std::function<std::string(const core::TRetornoViagemMonitoramento&)>& concluido) {
  // Works on the selection held in CLAUSULA_IN. enviarViagensMonitoramento and
  // cancelarViagensMonitoramento supply only what differs: which manifests to accept, the log
  // texts and the call itself.
  TQuery& q = *f.Q_RomaneioEnvioXMLMonitoramento;
  q.Close();
  q.Open();
  bool avisado = false;
  for (; !q.Eof(); q.Next()) {
    // One invoice still pending (situation 'G' or null) keeps the whole manifest out, even when
    // that invoice is not in the selection, because the count covers all of the manifest's
    // invoices. The manifest goes out once the last of them is settled.
    if (inteiro(q, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiro(q, "POSSUI_NOTA_PENDENTES") != 0 || !aceita(q))
      continue;
    // Tested at the first manifest that qualifies, not before the loop, so a selection with
    // nothing to monitor logs no red line. If the first of three rows is skipped and the other two
    // qualify, the second triggers the test and the third finds avisado already true.
    if (!avisado && !disponivel(f, contrato)) return;
    avisado = true;
    // For a transshipment with a master this is the master's number, whereas the invoice counts
    // tested above belong to the transshipment itself.
    const std::string romaneio = q.FieldByName("SEQUENCIAL_ROMANEIO").AsString();
    try {
      f.exibirLog("", clBlack);
      f.exibirLog(inicio(romaneio), clBlack);
      const core::TRetornoViagemMonitoramento r = chama(q);
      // A code below 1 is the service's refusal, which comes back as a result rather than an
      // exception. Either way the loop moves on to the next manifest.
      if (r.Codigo < 1) {
        f.exibirLog("Erro: " + r.Mensagem, clRed);
      } else {
        f.exibirLog(concluido(r), clGreen);
        f.exibirLog(r.Mensagem, clGreen);
      }
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      f.exibirLog("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: " + romaneio + ". Erro: " + e.what(),
                  clRed);
    }
  }
}

}  // namespace

void TF_eDoc::enviarViagensMonitoramento() {
  // Accepts only status 'P', which the query also gives to a manifest with no status recorded, so
  // one never sent qualifies and one in another status is not sent again.
  viagens(
      *this, core::EnvioViagemMonitoramento(),
      [](TDataSet& q) { return q.FieldByName("STATUS_MONITORAMENTO").AsString() == "P"; },
      [](const std::string& romaneio) { return "Iniciando o envio do XML da Viagem... Romaneio: " + romaneio; },
      [this](TDataSet& q) {
        return core::EnvioViagemMonitoramento()(q.FieldByName("SEQUENCIAL_ROMANEIO").AsFloat(), empresaAtiva(*this),
                                                true);
      },
      [](const core::TRetornoViagemMonitoramento&) { return std::string("Envio do XML Concluído!"); });
}

void TF_eDoc::cancelarViagensMonitoramento() {
  viagens(
      *this, core::CancelamentoViagemMonitoramento(),
      [](TDataSet& q) {
        // Only a trip in status 'A' or 'M' is cancelled, and only when the manifest has no invoice
        // left in situation 'I'. With two such invoices, undoing one leaves a count of 1 and the
        // trip stands; undoing the second brings it to 0.
        const std::string status = q.FieldByName("STATUS_MONITORAMENTO").AsString();
        return (status == "A" || status == "M") && inteiro(q, "POSSUI_NOTA_APROVADAS") == 0;
      },
      [](const std::string&) { return std::string("Iniciando o cancelamento da Integração da Viagem..."); },
      [this](TDataSet& q) {
        // The cancellation identifies the trip by the protocol stored on the manifest; a null
        // protocol is passed as 0.
        return core::CancelamentoViagemMonitoramento()(inteiro(q, "PROTOCOLO_ENVIO_MONI"),
                                                       q.FieldByName("SEQUENCIAL_ROMANEIO").AsString(), "",
                                                       empresaAtiva(*this), true);
      },
      [](const core::TRetornoViagemMonitoramento& r) { return "Integração Viagem Cancelada! " + r.Mensagem; });
}

void TF_eDoc::enviarRastreabilidadeRomaneios() {
  TQuery& q = *Q_RomaneioXMLSafeTrace;
  q.Close();
  q.Open();
  // The emptiness test comes first, so a selection without traceable manifests does not log that
  // the integration is unavailable.
  if (q.IsEmpty() || !disponivel(*this, core::EnvioRastreabilidadeRomaneio())) return;
  for (; !q.Eof(); q.Next()) {
    const std::string romaneio = q.FieldByName("SEQUENCIAL_ROMANEIO").AsString();
    try {
      exibirLog("", clBlack);
      exibirLog("Iniciando o envio do XML da Safe Trace... Romaneio: " + romaneio, clBlack);
      core::EnvioRastreabilidadeRomaneio()(q.FieldByName("SEQUENCIAL_ROMANEIO").AsFloat(), empresaAtiva(*this), true);
      exibirLog("Envio do XML Concluído!", clGreen);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // the client recorded and notified its failure; the clerk sees it here too
      exibirLog("Falha ao enviar o XML da Safe Trace do Romaneio: " + romaneio + ". Erro: " + e.what(), clRed);
    }
  }
}

// ---- what undoing an invoice calls -----------------------------------------------------------------

bool TF_eDoc::romaneioPossuiReclassificacao(double sequencial_romaneio) {
  // True when at least one order item on the manifest has an entry account that leads to a
  // product, its material and its fiscal item type, and also has a lot attached. The inner joins
  // drop an item missing any link of that chain.
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT COUNT(*) QTDE\n"
      "  FROM TALVO_VEN.ITEM_PEDIDO IP\n"
      "  JOIN TALVO_VEN.CONTA_CORRENTE_PRODUTO CCP ON CCP.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA\n"
      "  JOIN TALVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = CCP.SEQUENCIAL_PRODUTO\n"
      "  JOIN TALVO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
      "  JOIN TALVO_FIS.TIPO_ITEM_EFD TI ON TI.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD\n"
      " WHERE IP.SEQUENCIAL_PEDIDO IN (SELECT NS.SEQUENCIAL_PEDIDO FROM TALVO_MAT.NOTA_SAIDA NS\n"
      "                                 WHERE NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
      "   AND EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_PEDIDO_LOTE L\n"
      "                 JOIN TALVO_VEN.PRODUTO LP ON LP.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
      "                WHERE L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO)");
  q->ParamByName("SEQUENCIAL_ROMANEIO").SetAsFloat(sequencial_romaneio);
  q->Open();
  // COUNT without GROUP BY returns exactly one row, so the field can be read without an emptiness
  // test.
  return q->FieldByName("QTDE").AsInteger() > 0;
}

void TF_eDoc::enviarReclassificacaoWebhook(const std::string& id, const std::string& operacao,
                                           bool possuiReclassificacao) {
  try {
    // The caller works out possuiReclassificacao beforehand, for instance with
    // romaneioPossuiReclassificacao. Without a reclassification, or with the resource switched
    // off, nothing is sent and the method ends as a success.
    if (!possuiReclassificacao || !core::RecursoIntegracaoHabilitado("BrivantaWebhooks", "Reclassificacao")) return;
    // An installed replacement takes the place of the real client and must follow the same
    // convention: "OK" for success, anything else being the error text.
    const std::string r = postReclassificacao()
                              ? postReclassificacao()(id, operacao)
                              : integrations::TReclassificacao().Post_Reclassificacao(id, operacao, "FAT", "N");
    // Thrown inside the try on purpose, so a refusal by the webhook gets the same prefix as a
    // failure to reach it. The caller sees one kind of error and the undo does not carry on
    // unnoticed.
    if (r != "OK") throw platform::Exception(r);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Erro ao comunicar com o WebHooks \r") + e.what());
  }
}

// Gives back the units the undone invoice had taken from its entry notes, by recomputing what
// remains for the other invoices using them. It finds the entry note and material through the
// invoice's own control rows, so it must run before excluirControleICMSSTRetido deletes them.
void TF_eDoc::recalcularControleICMSSTRetido(const std::string& sequencial_nota_saida) {
  auto controles = core::NovaQuery();
  controles->SQL.SetText(
      "SELECT C.ID_CONTROLE_ICMSST_RETIDO, NVL(C.SEQUENCIAL_NOTA_ENTRADA, 0) SEQUENCIAL_NOTA_ENTRADA,\n"
      "       C.CODIGO_MATERIAL,\n"
      "       (SELECT SUM(IE.QUANTIDADE) FROM TALVO_MAT.ITEM_ENTRADA IE\n"
      "         WHERE IE.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
      "           AND IE.CODIGO_MATERIAL = C.CODIGO_MATERIAL) QUANTIDADE\n"
      "  FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO C\n"
      " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
      " ORDER BY C.ID_CONTROLE_ICMSST_RETIDO");
  controles->ParamByName("SEQUENCIAL_NOTA_SAIDA").SetAsString(sequencial_nota_saida);
  controles->Open();
  // The first control row speaks for the invoice: if it has no entry note, which NVL turns into 0,
  // nothing is recalculated.
  if (controles->IsEmpty() || controles->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat() <= 0) return;
  auto outras = core::NovaQuery();
  outras->SQL.SetText(
      "SELECT C.ID_CONTROLE_ICMSST_RETIDO, NVL(C.UNIDADES_UTILIZADAS, 0) UNIDADES_UTILIZADAS\n"
      "  FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO C\n"
      " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND C.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
      "   AND C.SEQUENCIAL_NOTA_SAIDA <> :SEQUENCIAL_NOTA_SAIDA\n"
      " ORDER BY C.ID_CONTROLE_ICMSST_RETIDO");
  auto atualiza = core::NovaQuery();
  // no COMMIT here: the undo of the row commits it with the rest of the row
  atualiza->SQL.SetText(
      "BEGIN\n"
      "  UPDATE TALVO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :UNIDADES\n"
      "   WHERE ID_CONTROLE_ICMSST_RETIDO = :ID_CONTROLE_ICMSST_RETIDO;\n"
      "END;");
  for (; !controles->Eof(); controles->Next()) {
    outras->Close();
    outras->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(controles->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
    outras->ParamByName("CODIGO_MATERIAL").SetValue(controles->FieldByName("CODIGO_MATERIAL").Value());
    outras->ParamByName("SEQUENCIAL_NOTA_SAIDA").SetAsString(sequencial_nota_saida);
    outras->Open();
    // When no other invoice draws on this entry note and material, there is no row on which to
    // record the balance.
    if (outras->IsEmpty()) continue;
    // The undone invoice is left out of the sum, which is what frees its units. With 100 units
    // entered and two other invoices using 30 and 20, usadas is 50 and 50 units are available
    // again.
    double usadas = 0;
    for (; !outras->Eof(); outras->Next()) usadas += outras->FieldByName("UNIDADES_UTILIZADAS").AsFloat();
    const double disponiveis = controles->FieldByName("QUANTIDADE").AsFloat() - usadas;
    // A balance of zero or less is not written, so the other invoice's row keeps the figure it
    // had.
    if (disponiveis <= 0) continue;
    // The summing loop left the query at its end, so it goes back to the first row, the one with
    // the lowest control id. That row alone receives the new balance.
    outras->First();
    atualiza->ParamByName("UNIDADES").SetAsFloat(disponiveis);
    atualiza->ParamByName("ID_CONTROLE_ICMSST_RETIDO")
        .SetValue(outras->FieldByName("ID_CONTROLE_ICMSST_RETIDO").Value());
    atualiza->ExecSQL();
  }
}

// Removes every control row of the invoice. Anything that still needs them, such as the
// recalculation above, has to come first.
void TF_eDoc::excluirControleICMSSTRetido(int sequencial_nota_saida) {
  auto q = core::NovaQuery();
  q->SQL.SetText("DELETE FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA");
  q->ParamByName("SEQUENCIAL_NOTA_SAIDA").SetAsInteger(sequencial_nota_saida);
  q->ExecSQL();
}

// Tells whether a slaughter lot settled under this cattle purchase order falls in a slaughter
// report that is already closed: it has a closing date and its situation is not 'A'. NVL matters
// here, since a null situation compared with 'A' would drop the row and hide a closed report.
// TRUNC removes the time of day so the lot's date can match the report's.
bool TF_eDoc::existeApuracaoAbateFechada(int id_ordem_compra_gado) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT COUNT(*) QTDE\n"
      "  FROM TALVO_PEC.ACERTO A, TALVO_PEC.ACERTO_LOTE AL, TALVO_PEC.LOTE_ABATE LA,\n"
      "       TALVO_PCP.SIGSIF_APURACAO_ABATE S, TALVO_PCP.SIGSIF_APURACAO_ABATE_LOTE SL\n"
      " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
      "   AND AL.ID_ACERTO = A.ID_ACERTO\n"
      "   AND LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE\n"
      "   AND S.DATA_ABATE = TRUNC(LA.DATA)\n"
      "   AND SL.ID_SIGSIF_APURACAO_ABATE = S.ID_SIGSIF_APURACAO_ABATE\n"
      "   AND SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE\n"
      "   AND S.FECHAMENTO_DATA IS NOT NULL\n"
      "   AND NVL(S.SITUACAO, ' ') <> 'A'");
  q->ParamByName("ID_ORDEM_COMPRA_GADO").SetAsInteger(id_ordem_compra_gado);
  q->Open();
  return q->FieldByName("QTDE").AsInteger() > 0;
}

}  // namespace edoc
