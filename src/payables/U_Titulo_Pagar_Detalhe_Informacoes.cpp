// U_Titulo_Pagar_Detalhe_Informacoes.cpp - the payable editor's read-only
// tabs: the payment history's grid, panels and report, the title's entry
// invoices (with their due dates and attachments), an advance's totals and
// the payments made with it, the advance titles that paid this one, the
// conversion the title takes part in, and the two cancellation histories.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_Preview.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"
#include "payables/U_Titulo_Pagar_Detalhe_p.h"
#include "payables/U_Titulo_Pagar_Relatorio_p.h"
#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <optional>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;
using namespace detalhe;

namespace {

/// The title's net payments in the national currency and in its first and second foreign ones.
constexpr const char* kResumo =
    "SELECT /*PRG #4044*/ X.VALOR_LIQUIDADO_N,\n"
    "       CASE WHEN X.CONTA = 0 AND X.E1 <> 0 THEN X.E1 ELSE X.I1 END VALOR_LIQUIDADO1_E,\n"
    "       CASE WHEN X.CONTA = 0 AND X.E2 <> 0 THEN X.E2 ELSE X.I2 END VALOR_LIQUIDADO2_E\n"
    "  FROM (SELECT NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) CONTA,\n"
    "               (SELECT NVL(SUM(P.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
    "                 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = C.MOEDA_NACIONAL)\n"
    "             + (SELECT NVL(SUM(F.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_FATURA F, TALVO_FIN.TITULO_PAGAR T\n"
    "                 WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "                   AND T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
    "                   AND NVL(T.CODIGO_INDICE, -1) <> NVL(C.MOEDA_ESTRANGEIRA1, -1)) VALOR_LIQUIDADO_N,\n"
    "               (SELECT NVL(SUM(P.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
    "                 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = C.MOEDA_ESTRANGEIRA1)\n"
    "             + (SELECT NVL(SUM(F.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_FATURA F, TALVO_FIN.TITULO_PAGAR T\n"
    "                 WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "                   AND T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
    "                   AND T.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1) E1,\n"
    "               (SELECT NVL(SUM(P.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
    "                 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = C.MOEDA_ESTRANGEIRA2) E2,\n"
    "               (SELECT NVL(SUM(P.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
    "                 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = :moeda_internacional1) I1,\n"
    "               (SELECT NVL(SUM(P.VALOR_LIQUIDO), 0) FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
    "                 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = :moeda_internacional2) I2\n"
    "          FROM TALVO.CONFIG_TALVO C WHERE ROWNUM = 1) X";

/// The columns every branch of the invoice list gives.
constexpr const char* kNotaColunas =
    "N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,\n"
    "       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO DESC_CATEGORIA, N.VALOR_TOTAL";

// Lists the title's entry invoices through three branches that exclude one another, so UNION ALL
// repeats no invoice across them: the title's own invoice when that invoice has no row in
// VENCIMENTOS_NOTA, the invoices tied to the title by such rows, and the invoices of a cattle
// settlement. The first two branches reject a title found in ACERTO_FORMA_PAGAMENTO and the third
// starts from that table. When a branch's condition changes, change its counterpart too, or an
// invoice is shown twice or dropped.
std::string sqlNotaEntrada() {
  // Shared by the first two branches; the settlement branch builds its own order text from OC.
  // SUBSTR caps the list of orders at 250 characters. The closing line break is needed, because
  // the FROM clause is appended straight after it.
  const std::string ordens =
      "SUBSTR(TALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) "
      "ORDEM_COMPRA\n";
  // The column order must be the same in all three branches, as a UNION matches columns by
  // position and takes the names from the first one. ADIANTAMENTO differs by branch: here it is
  // the title's own value if its ORIGEM is 'A' and 0 otherwise; in the second it sums what every
  // advance title paid on the invoice, so advances of 100 and 50 show 150 even when the open title
  // is neither of them; in the third it is the settlement's VALOR_ADIANTAMENTO.
  return std::string("SELECT /*PRG #4044*/ ") + kNotaColunas +
         ", N.VALOR_TOTAL VALOR_PAGO,\n"
         "       CASE WHEN T.ORIGEM = 'A' THEN T.VALOR ELSE 0 END ADIANTAMENTO,\n       " + ordens +
         "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
         "   AND N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                    WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_PEC.ACERTO_FORMA_PAGAMENTO AF\n"
         "                    WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
         "UNION ALL\n"
         "SELECT " + kNotaColunas +
         ", V.VALOR_PAGO,\n"
         "       (SELECT NVL(SUM(VA.VALOR_PAGO), 0) FROM TALVO_MAT.VENCIMENTOS_NOTA VA, TALVO_FIN.TITULO_PAGAR TA\n"
         "         WHERE VA.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
         "           AND TA.SEQUENCIAL_TITULO_PAGAR = VA.SEQUENCIAL_TITULO_PAGAR AND TA.ORIGEM = 'A') ADIANTAMENTO,\n"
         "       " + ordens +
         "  FROM TALVO_MAT.VENCIMENTOS_NOTA V, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
         " WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
         "   AND N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_PEC.ACERTO_FORMA_PAGAMENTO AF\n"
         "                    WHERE AF.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR)\n"
         "UNION ALL\n"
         "SELECT " + kNotaColunas +
         ", N.VALOR_TOTAL VALOR_PAGO, AC.VALOR_ADIANTAMENTO ADIANTAMENTO,\n"
         "       OC.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(OC.DATA_EMISSAO, 'DD/MM/YYYY') ORDEM_COMPRA\n"
         "  FROM TALVO_PEC.ACERTO_FORMA_PAGAMENTO AF, TALVO_PEC.ACERTO AC, TALVO_PEC.ACERTO_NOTA_FISCAL AN,\n"
         "       TALVO_PEC.ORDEM_COMPRA_GADO OC, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
         " WHERE AF.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
         "   AND AC.ID_ACERTO = AF.ID_ACERTO AND AN.ID_ACERTO = AC.ID_ACERTO\n"
         "   AND OC.ID_ORDEM_COMPRA_GADO(+) = AC.ID_ORDEM_COMPRA_GADO\n"
         "   AND N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA";
}

/// An advance title (not refused, with cost rows on a commitment, not a travel advance).
constexpr const char* kAdiantamento =
    "T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R'\n"
    "     AND NOT EXISTS (SELECT 1 FROM TALVO_VEN.ADIANTAMENTO_VIAGEM AV\n"
    "                      WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n";
// Starts with AND because it is appended to kAdiantamento. One cost row whose commitment exists is
// enough; EXISTS keeps a title with several cost rows from being multiplied, which a join would do
// to the sums in sqlTotal.
constexpr const char* kComEmpenho =
    "     AND EXISTS (SELECT 1 FROM TALVO_FIN.CUSTO_TITULO_PAGAR CT, TALVO_GER.EMPENHO EM\n"
    "                  WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
    "                    AND EM.CODIGO_EMPENHO = CT.CODIGO_EMPENHO)\n";
// The looser alternative to kComEmpenho: any cost row will do, with or without a commitment. Only
// the occurrence branch of sqlTotal uses it.
constexpr const char* kComCusto =
    "     AND EXISTS (SELECT 1 FROM TALVO_FIN.CUSTO_TITULO_PAGAR CT\n"
    "                  WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n";

/// What compensated and reimbursed an advance, per advance value.
std::string sqlTotal() {
  // The filter most branches of sqlTotal share. It mentions the alias T and the parameter :CHAVE,
  // so each branch that embeds it must name TITULO_PAGAR as T. The occurrence branch combines
  // kAdiantamento with kComCusto instead, and the branch of other titles' payments filters by key
  // alone.
  const std::string adiantamento = std::string(kAdiantamento) + kComEmpenho;
  // Each branch yields the advance's value, a compensated amount and a reimbursed amount, and the
  // outer query sums the last two per advance value. For an advance of 1000 with 300 paid on a
  // linked invoice, the linked branch gives 300 and the last branch a row of zeros, so SALDO is
  // 1000 - (300 + 0) = 700. If the company's advance occurrence is in the history, its branch adds
  // the remaining 1000 - 300 = 700 and SALDO becomes 0. UNION ALL matters: with UNION, two equal
  // payments of 100 would count once. The zero row keeps an advance with no movement in the
  // result.
  return std::string(
             "SELECT /*PRG #4044*/ X.VALOR_ADIANTAMENTO, SUM(X.COMPENSADO) T_COMPENSADO, SUM(X.RESARCIDO) "
             "T_RESARCIDO,\n"
             "       X.VALOR_ADIANTAMENTO - (SUM(X.COMPENSADO) + SUM(X.RESARCIDO)) SALDO\n"
             "  FROM (\n"
             // reimbursed by receivables
             "   SELECT AF.VALOR_ADIANTAMENTO, 0 COMPENSADO,\n"
             "          NVL(TR.VALOR, 0) - TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER) "
             "RESARCIDO\n"
             "     FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF,\n"
             "          TALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR, TALVO_FIN.TITULO_RECEBER TR\n"
             "    WHERE ") +
         adiantamento +
         "      AND AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "      AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR\n"
         "      AND TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER\n"
         "   UNION ALL\n"
         // compensated by the invoices linked to it
         "   SELECT T.VALOR, NVL(V.VALOR_PAGO, 0), 0 FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "    WHERE " + adiantamento +
         "      AND V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "   UNION ALL\n"
         // compensated by the company's advance occurrence
         "   SELECT T.VALOR, NVL(T.VALOR, 0) - NVL((SELECT SUM(V.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                                      WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0), 0\n"
         "     FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.PARAMETROS P\n"
         "    WHERE " + kAdiantamento + kComCusto +
         "      AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
         "      AND EXISTS (SELECT 1 FROM TALVO_FIN.HISTORICO_OCORRENCIA H\n"
         "                   WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "                     AND H.ID_OCORRENCIA_PAGAR = P.OCORRENCIA_ADIANTAMENTO)\n"
         "   UNION ALL\n"
         // compensated by its own invoice
         "   SELECT T.VALOR, LEAST(NVL(N.VALOR_TOTAL, 0), NVL(T.VALOR, 0)), 0\n"
         "     FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.NOTA_ENTRADA N\n"
         "    WHERE " + adiantamento +
         "      AND N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
         "      AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                       WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
         "   UNION ALL\n"
         // compensated by payments of other titles
         "   SELECT T.VALOR, NVL(PA.VALOR_PAGO, 0), 0\n"
         "     FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA\n"
         "    WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n"
         "      AND PA.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR\n"
         "   UNION ALL\n"
         // the advance itself, without invoice and without reimbursement
         "   SELECT T.VALOR, 0, 0 FROM TALVO_FIN.TITULO_PAGAR T\n"
         "    WHERE " + adiantamento +
         "      AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL\n"
         "      AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF, TALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR\n"
         "                       WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "                         AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR)\n"
         "  ) X\n"
         " GROUP BY X.VALOR_ADIANTAMENTO";
}

// Reads the link table from the advance's side: :CHAVE is the advance, and the rows are the titles
// settled with it. kTitulosAdiantamento reads the same table the other way round. The outer join
// on the supplier keeps a payment listed even if its title has no matching supplier.
constexpr const char* kTipoBaixa =
    "SELECT /*PRG #4044*/ PA.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, F.RAZAO_SOCIAL, T.DATA_BAIXA, PA.VALOR_PAGO\n"
    "  FROM TALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA, TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F\n"
    " WHERE PA.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE\n"
    "   AND T.SEQUENCIAL_TITULO_PAGAR = PA.SEQUENCIAL_TITULO_PAGAR\n"
    "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR\n"
    " ORDER BY PA.SEQUENCIAL_TITULO_PAGAR";

// Here the key is the paid title and the rows are the advances that paid it. TOTAL_PAGO is a
// subquery over all of them, repeated on each row: payments of 300 and 200 give 500 on both. That
// lets a single field below the grid show the total whichever row is current.
constexpr const char* kTitulosAdiantamento =
    "SELECT /*PRG #4044*/ PA.SEQUENCIAL_TITULO_ADIANTAMENTO, A.NUMERO_TITULO, A.VALOR, A.DATA_BAIXA, F.RAZAO_SOCIAL,\n"
    "       PA.VALOR_PAGO,\n"
    "       (SELECT SUM(P2.VALOR_PAGO) FROM TALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P2\n"
    "         WHERE P2.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar) TOTAL_PAGO\n"
    "  FROM TALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA, TALVO_FIN.TITULO_PAGAR A, TALVO_MAT.FORNECEDOR F\n"
    " WHERE PA.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
    "   AND A.SEQUENCIAL_TITULO_PAGAR = PA.SEQUENCIAL_TITULO_ADIANTAMENTO\n"
    "   AND F.CODIGO_FORNECEDOR(+) = A.CODIGO_FORNECEDOR\n"
    " ORDER BY PA.SEQUENCIAL_TITULO_ADIANTAMENTO";

/// One side of a conversion: `lado` names the item's title column; the origin shows the item's value.
std::string sqlConversao(const char* lado, const char* valor, bool distintos) {
  // The arguments are pasted into the SQL as text, so pass only fixed column names, never values.
  // The destination side asks for DISTINCT because a title that received several items would come
  // back once per item; since it shows T.VALOR and no column of the item, those rows are identical
  // and collapse. The origin side shows I.VALOR and must not use DISTINCT, or two items of equal
  // value from one title would merge. With DISTINCT, the ORDER BY column must also be selected,
  // which CHAVE satisfies.
  return std::string("SELECT /*PRG #4044*/ ") + (distintos ? "DISTINCT " : "") +
         "T.SEQUENCIAL_TITULO_PAGAR CHAVE, F.RAZAO_SOCIAL FORNECEDOR, T.DATA_EMISSAO EMISSAO,\n"
         "       T.DATA_VENCIMENTO VENCIMENTO, " + valor +
         " VALOR, T.CODIGO_EMPRESA_LOCAL, T.CODIGO_EMPRESA,\n"
         "       T.NUMERO_TITULO, C.SEQUENCIAL_CONVERSAO CONVERSAO, C.DATA, E.CODIGO_ESPECIE ESP\n"
         "  FROM TALVO_FIN.ITEM_CONVERSAO_PAGAR I, TALVO_FIN.CONVERSAO_TITULO_PAGAR C, TALVO_FIN.TITULO_PAGAR T,\n"
         "       TALVO_MAT.FORNECEDOR F, TALVO_FIN.ESPECIE_TITULO E\n"
         " WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO\n"
         "   AND T.SEQUENCIAL_TITULO_PAGAR = I." + lado +
         "\n   AND C.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO AND C.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
         "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR\n"
         "   AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
         " ORDER BY T.SEQUENCIAL_TITULO_PAGAR";
}

// The outer joins keep a cancellation listed when its electronic payment or its modality is
// absent. DECODE has no default, so a RETORNO outside the four codes comes back null and the cell
// is blank. The id in the ORDER BY settles the order of entries with the same date.
constexpr const char* kCancelamentoPagFor =
    "SELECT /*PRG #4044*/ H.ID_HISTORICO_CANCELAMENTO_PAGFOR, P.NUMERO_PAGAMENTO, P.DATA_PAGAMENTO,\n"
    "       M.MODALIDADE_PAGAMENTO,\n"
    "       DECODE(H.RETORNO, 'E', 'Enviado', 'O', 'OK', 'R', 'Rejeitado', 'F', 'Finalizado') RETORNO,\n"
    "       H.DATA_BAIXA, H.USUARIO, H.DATA\n"
    "  FROM TALVO_FIN.HISTORICO_CANCELAMENTO_PAGFOR H, TALVO_FIN.PAGAMENTO_ELETRONICO P,\n"
    "       TALVO_FIN.TITULO_PAGAR_MODALIDADE M\n"
    " WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
    "   AND P.ID_PAGAMENTO_ELETRONICO(+) = H.ID_PAGAMENTO_ELETRONICO\n"
    "   AND M.ID_TITULO_PAGAR_MODALIDADE(+) = H.ID_TITULO_PAGAR_MODALIDADE\n"
    " ORDER BY H.DATA DESC, H.ID_HISTORICO_CANCELAMENTO_PAGFOR DESC";

// ID_DOCUMENTO is compared with the title's key only among rows of TIPO 'P', so the two conditions
// belong together. DATA_CRIACAO is when the cancellation was recorded and DATA is the settlement's
// date; the grid captions them "Cancelamento" and "Baixa".
constexpr const char* kCancelamento =
    "SELECT /*PRG #4044*/ H.DATA_CRIACAO, H.USUARIO, H.DATA, H.VALOR\n"
    "  FROM TALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA H\n"
    " WHERE H.TIPO = 'P' AND H.ID_DOCUMENTO = :sequencial_titulo\n"
    " ORDER BY H.DATA_CRIACAO DESC";

// Sets one display mask on several fields. A name the result does not have is skipped, so a
// misspelt column shows up as an unformatted value and not as an error. It is called from
// AfterOpen handlers, so the mask is applied again at each reopening.
void formato(TQuery& q, std::initializer_list<const char*> campos, const char* mascara) {
  for (const char* c : campos)
    if (auto* f = q.FindField(c)) f->DisplayFormat = mascara;
}

// Reruns a query that has a single parameter. The Close comes first because Open does nothing on a
// dataset that is already open, and the old title's rows would stay. Q_Resumo has three parameters
// and is handled separately in abreInformacoes.
void reabre(TQuery& q, const char* parametro, const Variant& valor) {
  q.Close();
  q.ParamByName(parametro).SetValue(valor);
  q.Open();
}

}  // namespace

// Builds the read-only tabs once: first the queries with their SQL and events, then the controls
// bound to them, and the report last. Nothing is opened here; abreInformacoes loads the data for
// each title. The tab sheets, Q_NotaEntrada, Q_Total, Q_Conversao and the list's DS_TituloPagar
// must exist before the call.
void TF_Titulo_Pagar_Detalhe::montaInformacoes() {
  // Prepares a query held in d and points the form's member at it. The member is a borrowed
  // address: the query must not be freed through it, and the member is unusable until this has
  // run.
  auto query = [&](TQuery*& membro, TQuery& q, const char* nome, const std::string& sql) {
    membro = &q;
    q.Name = nome;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(sql);
  };
  // The two foreign columns depend on the configuration. With CONTA_MOEDA_INTERNACIONAL at 0 or
  // null, the total paid in the configured foreign currency is used if it is not zero: 500 there
  // gives 500. If that total is zero, or the account setting is not 0, the column takes the total
  // paid in the currency passed as :moeda_internacional1 or 2. The currencies are alternatives and
  // are never added together. Payments made through an invoice count as foreign when the title's
  // index is the first foreign currency.
  query(Q_Resumo, d->resumo, "Q_Resumo", kResumo);
  query(Q_TipoBaixa, d->tipoBaixa, "Q_TipoBaixa", kTipoBaixa);
  query(Q_TitulosAdiantamento, d->titulosAdiantamento, "Q_TitulosAdiantamento", kTitulosAdiantamento);
  // The origin grid shows the amount each title put into the conversion, which is the item's
  // value, and keeps one row per item.
  query(Q_ConversaoOrigem, d->conversaoOrigem, "Q_ConversaoOrigem",
        sqlConversao("SEQUENCIAL_TITULO_ORIGEM", "I.VALOR", false));
  // The destination grid shows each title's full value, once per title however many items point to
  // it.
  query(Q_ConversaoDestino, d->conversaoDestino, "Q_ConversaoDestino",
        sqlConversao("SEQUENCIAL_TITULO_DESTINO", "T.VALOR", true));
  query(Q_HistoricoCancelamentoPagFor, d->cancelamentoPagFor, "Q_HistoricoCancelamentoPagFor", kCancelamentoPagFor);
  query(Q_HistoricoCancelamento, d->cancelamento, "Q_HistoricoCancelamento", kCancelamento);
  // These three queries already exist at this point, so only their text is set; name and database
  // are left as they are.
  Q_NotaEntrada->SQL.SetText(sqlNotaEntrada());
  Q_Total->SQL.SetText(sqlTotal());
  Q_Conversao->SQL.SetText(
      "SELECT /*PRG #4044*/ I.SEQUENCIAL_CONVERSAO FROM TALVO_FIN.ITEM_CONVERSAO_PAGAR I\n"
      " WHERE I.SEQUENCIAL_TITULO_DESTINO = :sequencial_titulo_pagar");
  // display formats
  Q_Resumo->AfterOpen = [this](TDataSet&) {
    formato(*Q_Resumo, {"VALOR_LIQUIDADO_N", "VALOR_LIQUIDADO1_E", "VALOR_LIQUIDADO2_E"}, ",0.00");
  };
  // The handlers use B_AnexosNotaEntrada, which is created further down. They read the member when
  // they run, so attaching them here works, provided Q_NotaEntrada is not opened until this method
  // has finished.
  Q_NotaEntrada->AfterOpen = [this](TDataSet&) {
    formato(*Q_NotaEntrada, {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"}, ",0.00");
    B_AnexosNotaEntrada->SetEnabled(!Q_NotaEntrada->IsEmpty());
  };
  // Repeats the check on each move between rows, so the attachments button is enabled only while
  // there is an invoice for B_AnexosNotaEntradaClick to read.
  Q_NotaEntrada->AfterScroll = [this](TDataSet&) { B_AnexosNotaEntrada->SetEnabled(!Q_NotaEntrada->IsEmpty()); };
  Q_Total->AfterOpen = [this](TDataSet&) {
    formato(*Q_Total, {"SALDO", "VALOR_ADIANTAMENTO", "T_RESARCIDO", "T_COMPENSADO"}, "##,###,##0.00");
  };
  Q_TipoBaixa->AfterOpen = [this](TDataSet&) { formato(*Q_TipoBaixa, {"VALOR_PAGO"}, ",0.00"); };
  // The mask has a second section for negative amounts, which writes the minus sign ahead of the
  // grouped number: -1234.5 appears as -1,234.50, with the separators of the regional settings.
  Q_TitulosAdiantamento->AfterOpen = [this](TDataSet&) {
    formato(*Q_TitulosAdiantamento, {"VALOR", "VALOR_PAGO", "TOTAL_PAGO"}, ",0.00;-,0.00");
  };
  Q_ConversaoOrigem->AfterOpen = [this](TDataSet&) { formato(*Q_ConversaoOrigem, {"VALOR"}, ",0.00;-,0.00"); };
  Q_ConversaoDestino->AfterOpen = [this](TDataSet&) { formato(*Q_ConversaoDestino, {"VALOR"}, ",0.00;-,0.00"); };
  Q_HistoricoCancelamento->AfterOpen = [this](TDataSet&) {
    formato(*Q_HistoricoCancelamento, {"VALOR"}, "##,###,##0.00");
  };

  // Creates a grid and its view and returns both through the reference arguments. The view's name
  // is the grid's plus "DBTableView". Editing, inserting and deleting are all switched off here,
  // and this is what keeps every grid of these tabs read-only.
  auto grade = [&](TcxGrid*& g, TcxGridDBTableView*& v, TWinControl* p, const char* nome, platform::db::TDataSource* ds,
                   int x, int y, int w, int h, std::initializer_list<std::pair<const char*, const char*>> colunas) {
    g = core::CriaControle<TcxGrid>(this, p, nome, x, y, w, h);
    v = core::CriaVisao(this, *g, (std::string(nome) + "DBTableView").c_str(), ds, colunas);
    v->OptionsData.Editing = v->OptionsData.Inserting = v->OptionsData.Deleting = false;
  };
  // Returns the label so the caller can go on to set its colour. The name given is also the
  // component name that later FindComponent calls search for.
  auto rotulo = [&](TWinControl* p, const char* nome, const char* texto, int x, int y, int w = 90) {
    auto* l = core::CriaControle<TLabel>(this, p, nome, x, y, w, 14);
    l->SetCaption(texto);
    return l;
  };
  auto valor = [&](TWinControl* p, const char* nome, platform::db::TDataSource* ds, const char* campo, int x, int y) {
    auto* t = core::CriaCampo<TDBText>(this, p, nome, ds, campo, x, y, 110, 14);
    t->SetAlignment(TAlignment::taRightJustify);
    return t;
  };
  // The title label is named after the panel with "Titulo" added; the currency panels find their
  // label by that name afterwards, so the suffix must not change on one side only. The width less
  // 8 leaves 4 pixels on each side.
  auto painel = [&](TWinControl* p, const char* nome, const char* titulo, int x, int y, int w, int h) {
    auto* q = core::CriaControle<TPanel>(this, p, nome, x, y, w, h);
    q->SetCaption("");
    rotulo(q, (std::string(nome) + "Titulo").c_str(), titulo, 4, 2, w - 8);
    return q;
  };

  // Histórico Pagamento
  b_imprimir = core::CriaControle<TSpeedButton>(this, TabSheet3, "b_imprimir", 0, 0, 80, 24);
  b_imprimir->SetCaption("Imprimir");
  b_imprimir->OnClick = [this](TObject* s) { b_imprimirClick(s); };
  // ESTORNO is not among the columns, yet the style handler below reads it from the same rows, so
  // the query behind DSQ_Baixa has to keep returning it.
  grade(DBGrid1, viewBaixa, TabSheet3, "DBGrid1", DSQ_Baixa, 0, 28, 892, 226,
        {{"Conc.", "CONCILIADO"},
         {"Data", "DATA"},
         {"Tipo", "CODIGO_TIPO_BAIXA"},
         {"Moeda", "CIFRA"},
         {"Bruto", "VALOR_BRUTO"},
         {"Acréscimos", "ACRESCIMOS"},
         {"Descontos", "DESCONTOS"},
         {"Líquido", "VALOR_LIQUIDO"},
         {"Cotação", "VALOR_COTACAO"},
         {"Banco", "CODIGO_BANCO"},
         {"Agência", "CODIGO_AGENCIA"},
         {"Conta", "NUMERO_CONTA"},
         {"Situação", "SITUACAO"},
         {"Documento", "DOCUMENTO"},
         {"Observações", "OBSERVACAO"},
         {"Usuário", "USUARIO"},
         {"Data Criação", "DATA_CRIACAO"}});
  // a reversal is red; the selected cell of the focused grid white
  viewBaixa->OnGetCellStyle = [this](TcxGridTableView& v, int rec, TcxGridColumn*, bool selected, TcxCellStyle& s) {
    // The view counts records from 0 and RowValue counts rows from 1, hence the + 1: record 0
    // reads row 1. The Active test comes first because a cell may be styled while the query is
    // closed, when there is no row to read.
    TDataSet* ds = v.DataSet();
    const bool estorno = ds && ds->Active() && valorDe(ds->RowValue(rec + 1, "ESTORNO")) == 1;
    // The conditions are tried in order, so the selected cell is white even on a reversal. Once
    // the grid loses the focus, that cell goes back to red or black.
    s.TextColor = selected && DBGrid1->Focused() ? clWhite : estorno ? clRed : clBlack;
  };
  auto* menuBaixa = core::forms::NovoMenu(*this, "PopupMenu5");
  auto* imprime = core::forms::NovoItem(*this, *menuBaixa, "MenuItem6", "Imprime", "Ctrl+P");
  // The menu item and its Ctrl+P shortcut do not depend on the button, so the handler tests the
  // button's state itself; otherwise the shortcut would print while the button is disabled.
  imprime->OnClick = [this](TObject* s) {
    if (b_imprimir->Enabled()) b_imprimirClick(s);
  };
  DBGrid1->SetPopupMenu(menuBaixa);
  // The title's own amounts come from the list form's data source, so the panels follow the list's
  // current row without a query of their own.
  auto* dsTitulo = m_lista.DS_TituloPagar;
  pLegenda = painel(TabSheet3, "pLegenda", "Legenda", 0, 258, 180, 126);
  rotulo(pLegenda, "lbLiquidacao", "Liquidação", 8, 24)->Font().Color = clBlack;
  rotulo(pLegenda, "lbEstorno", "Estorno", 8, 42)->Font().Color = clRed;
  pMoedaNacional = painel(TabSheet3, "pMoedaNacional", "", 185, 258, 608, 126);
  // painel returns only the panel, so the title label is fetched by the name painel gave it. The
  // pointer is used at once without a test, which relies on that name matching.
  lbMoedaNacional = dynamic_cast<TLabel*>(FindComponent("pMoedaNacionalTitulo"));
  lbMoedaNacional->SetCaption("Moeda Nacional");
  // One entry per line of the national panel, top to bottom, with three sources: the title in the
  // list, the totals of Q_Resumo, and the payments query for the open amount. The first member
  // becomes the label's component name, and the lookups after the loop depend on it.
  const struct {
    const char *rotulo, *texto, *campo;
    platform::db::TDataSource* ds;
  } nacionais[] = {{"lbOriginal", "Original", "VALOR_TITULO", dsTitulo},
                   {"lbAtualizado", "Atualizado", "VALOR_ATUALIZADO", dsTitulo},
                   {"LbNacional", "Liquidado", "VALOR_LIQUIDADO_N", &d->dsResumo},
                   {"LbEstrangeira1", "Liquidado", "VALOR_LIQUIDADO1_E", &d->dsResumo},
                   {"LbEstrangeira2", "Liquidado", "VALOR_LIQUIDADO2_E", &d->dsResumo},
                   {"lbEmAberto", "Em Aberto", "VALOR_ABERTO", DSQ_Baixa}};
  // Runs parallel to nacionais and is indexed by i, so both must keep the same length and order:
  // the third name, DBTextLiquidadoN, belongs to the third line, VALOR_LIQUIDADO_N.
  // b_imprimirClick looks up DBTextLiquidadoN and DBTextLiquidado1 by name to learn which
  // currencies are on screen.
  const char* textos[] = {"DBTextOriginal", "DBTextAtualizado", "DBTextLiquidadoN", "DBTextLiquidado1", "DBTextLiquidado2", "DBText11"};
  int y = 20, i = 0;
  for (const auto& n : nacionais) {
    rotulo(pMoedaNacional, n.rotulo, n.texto, 8, y, 160);
    valor(pMoedaNacional, textos[i++], n.ds, n.campo, 170, y);
    y += kLinhaRodape;
  }
  // The loop keeps no pointers, so the controls that need to be reached afterwards are fetched by
  // name into members. b_imprimirClick reads the visibility and caption of LbNacional and
  // LbEstrangeira1 from here.
  LbNacional = dynamic_cast<TLabel*>(FindComponent("LbNacional"));
  LbEstrangeira1 = dynamic_cast<TLabel*>(FindComponent("LbEstrangeira1"));
  LbEstrangeira2 = dynamic_cast<TLabel*>(FindComponent("LbEstrangeira2"));
  DBText11 = dynamic_cast<TDBText*>(FindComponent("DBText11"));
  pCotacao = painel(TabSheet3, "pCotacao", "Cotação", 602, 258, 76, 126);
  for (auto [nome, campo, yy] : {std::tuple{"DBTextValorCambio", "VALOR_CAMBIO", 24}, std::tuple{"DBTextCotacaoHoje", "COTACAO_HOJE", 42}})
    core::CriaCampo<TDBText>(this, pCotacao, nome, dsTitulo, campo, 4, yy, 68, 14);
  pMoedaEstrangeira = painel(TabSheet3, "pMoedaEstrangeira", "U$", 680, 258, 210, 126);
  lbMoedaEstrangeira = dynamic_cast<TLabel*>(FindComponent("pMoedaEstrangeiraTitulo"));
  y = 20;
  for (auto [nome, texto, campo] : {std::tuple{"DBTextTotalDolar", "Original", "VALOR_TOTAL"},
                                    std::tuple{"DBTextAtualizadoDolar", "Atualizado", "VALOR_ATUALIZADO_DOLAR"},
                                    std::tuple{"DBTextLiquidoDolar", "Liquidado", "VALOR_LIQUIDO_DOLAR"}}) {
    rotulo(pMoedaEstrangeira, (std::string("lb") + nome).c_str(), texto, 8, y, 80);
    valor(pMoedaEstrangeira, nome, dsTitulo, campo, 92, y);
    y += 17;
  }
  // Starts in the national layout. The call has to come after all four panels exist, since the
  // method touches each of them.
  MostraPaineisMoeda(false);

  // Nota Entrada
  gbNotaEntrada = core::CriaControle<TGroupBox>(this, TabSheet6, "gbNotaEntrada", 0, 0, 892, 412);
  gbNotaEntrada->SetCaption("Nota Entrada");
  SpeedButton6 = core::CriaControle<TSpeedButton>(this, gbNotaEntrada, "SpeedButton6", 8, 16, 90, 24);
  SpeedButton6->SetCaption("&Vencimentos");
  SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
  B_AnexosNotaEntrada = core::CriaControle<TSpeedButton>(this, gbNotaEntrada, "B_AnexosNotaEntrada", 102, 16, 80, 24);
  B_AnexosNotaEntrada->SetCaption(" &Anexos");
  // The handler checks the state as well, so a click that arrives while the button is disabled
  // opens nothing.
  B_AnexosNotaEntrada->OnClick = [this](TObject* s) {
    if (B_AnexosNotaEntrada->Enabled()) B_AnexosNotaEntradaClick(s);
  };
  // Disabled until the invoice query is opened and finds rows; from then on the AfterOpen and
  // AfterScroll handlers decide.
  B_AnexosNotaEntrada->SetEnabled(false);
  grade(grdNotaEntrada, viewNotaEntrada, gbNotaEntrada, "grdNotaEntrada", DS_NotaEntrada, 8, 44, 876, 96,
        {{"Nota Entrada", "NOTA_ENTRADA"},
         {"Espécie", "ESPECIE"},
         {"Série", "SERIE"},
         {"Data Entrada", "DATA_ENTRADA"},
         {"Data Emissão", "DATA_EMISSAO"},
         {"Categoria", "DESC_CATEGORIA"},
         {"Valor Total", "VALOR_TOTAL"},
         {"Valor Pago", "VALOR_PAGO"},
         {"Valor Adiantamento", "ADIANTAMENTO"},
         {"Ordem Compra", "ORDEM_COMPRA"}});
  auto* menuNota = core::forms::NovoMenu(*this, "PopupMenu6");
  // Needs no test of its own, unlike the Ctrl+P item: SpeedButton6Click returns by itself when
  // there is no invoice.
  core::forms::NovoItem(*this, *menuNota, "Vencimentos1", "&Vencimentos", "Alt+V")->OnClick = [this](TObject* s) {
    SpeedButton6Click(s);
  };
  grdNotaEntrada->SetPopupMenu(menuNota);
  p_Total = core::CriaControle<TPanel>(this, TabSheet6, "p_Total", 0, 140, 892, 40);
  p_Total->SetCaption("");
  int x = 8;
  // The four totals of sqlTotal, placed 220 pixels apart: 8, 228, 448 and 668. The last one is 110
  // wide and ends at 778, inside the panel's 892.
  for (auto [nome, texto, campo] : {std::tuple{"DBTextValorTitulo", "Valor Título", "VALOR_ADIANTAMENTO"},
                                    std::tuple{"DBTextCompensado", "Compensado", "T_COMPENSADO"},
                                    std::tuple{"DBTextRessarcido", "Ressarcido", "T_RESARCIDO"},
                                    std::tuple{"DBTextSaldo", "Saldo", "SALDO"}}) {
    rotulo(p_Total, (std::string("lb") + nome).c_str(), texto, x, 4, 110);
    valor(p_Total, nome, &d->dsTotal, campo, x, 20);
    x += 220;
  }
  gbTipoBaixa = core::CriaControle<TGroupBox>(this, TabSheet6, "gbTipoBaixa", 0, 184, 892, 228);
  gbTipoBaixa->SetCaption("Tipo Baixa");
  grade(grdTipoBaixa, viewTipoBaixa, gbTipoBaixa, "grdTipoBaixa", &d->dsTipoBaixa, 8, 16, 876, 204,
        {{"Chave", "SEQUENCIAL_TITULO_PAGAR"},
         {"Número", "NUMERO_TITULO"},
         {"Fornecedor", "RAZAO_SOCIAL"},
         {"Data Baixa", "DATA_BAIXA"},
         {"Valor Pago", "VALOR_PAGO"}});

  // Títulos de Adiantamento
  grade(grdTitulosAdiantamento, viewTitulosAdiantamento, tabTitulosAdiantamento, "grdTitulosAdiantamento",
        &d->dsTitulosAdiantamento, 0, 0, 892, 370,
        {{"Chave", "SEQUENCIAL_TITULO_ADIANTAMENTO"},
         {"Número Título", "NUMERO_TITULO"},
         {"Valor Título", "VALOR"},
         {"Data Baixa", "DATA_BAIXA"},
         {"Fornecedor", "RAZAO_SOCIAL"},
         {"Valor Pago", "VALOR_PAGO"}});
  rotulo(tabTitulosAdiantamento, "lbTotalPago", "Total Pago", 640, 376);
  // Bound to the same source as the grid, so it follows the current row; the figure stays put
  // because TOTAL_PAGO is equal on all rows.
  valor(tabTitulosAdiantamento, "DBTextTotalPago", &d->dsTitulosAdiantamento, "TOTAL_PAGO", 736, 376);

  // Conversão: the current title in bold navy in both grids
  pnlConversao = core::CriaControle<TPanel>(this, tbs_Conversao, "pnlConversao", 0, 0, 892, 40);
  pnlConversao->SetCaption("");
  x = 8;
  // The header reads the destination query's current row. Conversion number and date are the same
  // on every row, as the query is limited to one conversion, but VALOR is that of the destination
  // title selected in the lower grid.
  for (auto [nome, texto, campo] : {std::tuple{"DBTextConversao", "Conversão", "CONVERSAO"},
                                    std::tuple{"DBTextDataConversao", "Data", "DATA"},
                                    std::tuple{"DBTextValorConversao", "Valor", "VALOR"}}) {
    rotulo(pnlConversao, (std::string("lb") + nome).c_str(), texto, x, 4, 110);
    valor(pnlConversao, nome, &d->dsDestino, campo, x, 20);
    x += 200;
  }
  // One list serves both grids because both queries come from sqlConversao and give the same
  // column names. A column added here must be added there too.
  const std::initializer_list<std::pair<const char*, const char*>> colunasConversao = {
      {"Chave", "CHAVE"},           {"Fornecedor", "FORNECEDOR"}, {"Emissão", "EMISSAO"},
      {"Vencimento", "VENCIMENTO"}, {"Valor", "VALOR"},           {"Local", "CODIGO_EMPRESA_LOCAL"},
      {"Empresa", "CODIGO_EMPRESA"}, {"Número Título", "NUMERO_TITULO"}, {"Conversão", "CONVERSAO"},
      {"Data", "DATA"},             {"Esp", "ESP"}};
  grade(dbg_Origem, viewOrigem, tbs_Conversao, "dbg_Origem", &d->dsOrigem, 0, 44, 892, 180, colunasConversao);
  grade(dbg_Destino, viewDestino, tbs_Conversao, "dbg_Destino", &d->dsDestino, 0, 228, 892, 180, colunasConversao);
  // The capture g = g makes a copy of its own: C++17 does not allow a structured binding to be
  // captured directly, and the handler outlives the loop, so a reference would dangle.
  for (auto [v, g] : {std::pair{viewOrigem, dbg_Origem}, std::pair{viewDestino, dbg_Destino}})
    v->OnGetCellStyle = [this, g = g](TcxGridTableView& vv, int rec, TcxGridColumn*, bool selected, TcxCellStyle& s) {
      TDataSet* ds = vv.DataSet();
      // A row counts as current when its key equals that of the list's current title. The list is
      // read each time a cell is styled, so the highlight follows the title without being rebuilt.
      // As in the payment grid, rec is zero-based and RowValue is not.
      const bool atual = ds && ds->Active() &&
                         valorDe(ds->RowValue(rec + 1, "CHAVE")) ==
                             valorDe(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
      // On the selected cell of the focused grid, white takes precedence and the bold is dropped,
      // even for the current title. Both properties are set in each path, so nothing carries over
      // from an earlier cell.
      if (selected && g->Focused()) {
        s.TextColor = clWhite;
        s.FontStyle = 0;
      } else {
        s.TextColor = atual ? clNavy : clBlack;
        s.FontStyle = atual ? fsBold : 0;
      }
    };

  // cancellations
  grade(grdCancelamentoPagFor, viewCancelamentoPagFor, TabSheet7, "grdCancelamentoPagFor", &d->dsCancelamentoPagFor,
        0, 0, 892, 408,
        {{"Chave", "ID_HISTORICO_CANCELAMENTO_PAGFOR"},
         {"Número Pagamento", "NUMERO_PAGAMENTO"},
         {"Data Pagamento", "DATA_PAGAMENTO"},
         {"Modalidade", "MODALIDADE_PAGAMENTO"},
         {"Retorno", "RETORNO"},
         {"Data Baixa", "DATA_BAIXA"},
         {"Usuário", "USUARIO"},
         {"Data", "DATA"}});
  grade(grdCancelamentoBaixa, viewCancelamentoBaixa, tbHistoricoCancelamentoBaixa, "grdCancelamentoBaixa",
        &d->dsCancelamento, 0, 0, 892, 408,
        {{"Cancelamento", "DATA_CRIACAO"}, {"Usuário", "USUARIO"}, {"Baixa", "DATA"}, {"Valor", "VALOR"}});
  for (TcxGridDBTableView* v : {viewNotaEntrada, viewTipoBaixa})
    v->OnDblClick = [this](TObject* s) {
      cxGridAnexosDBTVDblClick(s);
    };
  // Has to come after the queries are assigned: the report's fields receive Q_Resumo by value, and
  // the member points to the query only from the top of this method on.
  montaRelatorio();
}

// Loads every read-only tab for the list's current title and hides the tabs that have nothing to
// show. It expects montaInformacoes to have run. All queries take the key read here, except the
// two conversion grids, which need the conversion's number looked up first.
void TF_Titulo_Pagar_Detalhe::abreInformacoes() {
  TQuery& t = *m_lista.Q_TituloPagar;
  const Variant chave = t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  // 11
  Q_Resumo->Close();
  Q_Resumo->ParamByName("sequencial").SetValue(chave);
  // Without a configuration row the parameter is null. A comparison with null matches no payment,
  // and the NVL around the sum turns that into 0, so the totals still come back as numbers.
  Q_Resumo->ParamByName("moeda_internacional1").SetValue(
      Q_ConfigTalvo->Active() && !Q_ConfigTalvo->IsEmpty() ? Q_ConfigTalvo->FieldByName("MOEDA_INTERNACIONAL1").Value()
                                                           : Variant::Null());
  Q_Resumo->ParamByName("moeda_internacional2").SetValue(
      Q_ConfigTalvo->Active() && !Q_ConfigTalvo->IsEmpty() ? Q_ConfigTalvo->FieldByName("MOEDA_INTERNACIONAL2").Value()
                                                           : Variant::Null());
  Q_Resumo->Open();
  Q_Cotacao->Close();
  Q_Cotacao->Open();
  abreOcorrenciasEAnexos();
  reabre(*Q_HistoricoCancelamentoPagFor, "sequencial_titulo_pagar", chave);
  // The tab is shown only when the title has cancelled electronic payments. The test must follow
  // the reopening, or it would judge the previous title's rows.
  TabSheet7->SetTabVisible(!Q_HistoricoCancelamentoPagFor->IsEmpty());
  reabre(*Q_NotaEntrada, "SEQUENCIAL_TITULO_PAGAR", chave);
  // The key is passed as the advance here, so for a title that never served to pay another the
  // grid is simply empty.
  reabre(*Q_TipoBaixa, "CHAVE", chave);
  // 31: the conversion the title takes part in, as origin or as destination
  const Variant conversao =
      busca("SELECT SEQUENCIAL_CONVERSAO FROM TALVO_FIN.ITEM_CONVERSAO_PAGAR WHERE SEQUENCIAL_TITULO_ORIGEM = "
            ":SEQUENCIAL_TITULO OR SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO",
            {{"SEQUENCIAL_TITULO", chave}});
  // A title outside any conversion gives no number, and 0 is sent in its place so that both grids
  // are reopened anyway and do not keep the conversion of the title shown before.
  const Variant numero = conversao.IsClear() ? Variant(0.0) : conversao;
  reabre(*Q_ConversaoOrigem, "SEQUENCIAL_CONVERSAO", numero);
  reabre(*Q_ConversaoDestino, "SEQUENCIAL_CONVERSAO", numero);
  if (!Q_ConversaoOrigem->IsEmpty()) tbs_Conversao->SetTabVisible(true);
  tbs_Conversao->SetTabVisible(!Q_ConversaoDestino->IsEmpty());
  // 32
  reabre(*Q_TitulosAdiantamento, "sequencial_titulo_pagar", chave);
  // Visible only for a title that advances helped to pay; for the others the query returns no row.
  tabTitulosAdiantamento->SetTabVisible(!Q_TitulosAdiantamento->IsEmpty());
  // 37
  reabre(*Q_HistoricoCancelamento, "sequencial_titulo", chave);
}

// Arranges the four panels under the payment grid. With a foreign currency all four share the row;
// without one the rate and foreign panels are hidden and the national panel takes their room. It
// sets positions outright and so may be called repeatedly and in either direction.
void TF_Titulo_Pagar_Detalhe::MostraPaineisMoeda(bool Estrangeira) {
  pLegenda->SetVisible(true);
  pMoedaNacional->SetVisible(true);
  pCotacao->SetVisible(Estrangeira);
  pMoedaEstrangeira->SetVisible(Estrangeira);
  if (!Estrangeira) {
    // The panel runs from 185 to 793, over the place of the hidden rate panel, which starts at
    // 602. Only left and width change; top and height are passed back as they were.
    pMoedaNacional->SetBounds(185, pMoedaNacional->Top(), 608, pMoedaNacional->Height());
    return;
  }
  for (auto [p, left] : {std::pair{pCotacao, 602}, std::pair{pMoedaEstrangeira, 680}, std::pair{pMoedaNacional, 185},
                         std::pair{pLegenda, 0}}) {
    p->SetLeft(left);
  }
  // Narrows the panel again after the national layout: 185 + 409 = 594, which stops 8 pixels short
  // of the rate panel at 602. At 608 wide it would overlap it.
  pMoedaNacional->SetWidth(409);
}

// ---- commands ---------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::SpeedButton6Click(TObject*) {
  // The button and the menu both arrive here, and either may be used with no invoice loaded. The
  // closed and empty tests come first so that the field is read only when there is a row; a key
  // below 1 is treated as no invoice.
  if (!Q_NotaEntrada->Active() || Q_NotaEntrada->IsEmpty() ||
      valorDe(Q_NotaEntrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()) < 1)
    return;
  auto* f = Create<TF_Titulo_Pagar_Vencimentos_Notas_Entrada>(this);
  F_Titulo_Pagar_Vencimentos_Notas_Entrada = f;
  // The guard runs on every way out, including an exception from the modal form. It also clears
  // the global pointer, which would otherwise go on pointing at a freed form.
  platform::UndoGuard libera([f] {
    f->Free();
    F_Titulo_Pagar_Vencimentos_Notas_Entrada = nullptr;
  });
  // The form learns which invoice to show from this member, so it is set before ShowModal.
  f->pb_Sequencial_Nota_Entrada = Q_NotaEntrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger();
  f->ShowModal();
}

void TF_Titulo_Pagar_Detalhe::B_AnexosNotaEntradaClick(TObject*) {
  // Created without an owner, so the guard on the next line is what releases it, on the early
  // return as well as after the modal form closes.
  auto* f = Create<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada>(nullptr);
  platform::UndoGuard libera([f] { f->Free(); });
  f->Q_NotaEntradaAnexos->Close();
  f->Q_NotaEntradaAnexos->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(
      Q_NotaEntrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  f->Q_NotaEntradaAnexos->Open();
  // The attachments are loaded before the form is shown, so an invoice without any gets a warning
  // and no empty window.
  if (f->Q_NotaEntradaAnexos->IsEmpty()) {
    MessageDlg("ATENÇÃO! A Nota Fiscal selecionada não possue anexos.", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  f->ShowModal();
}

// ---- the payment history's report ----------------------------------------------------------

// In design pixels on A4 with 6.35 mm margins (746 wide):
//   header (150)  logo 0,0 (150 x 50); "Histórico Pagamento" right-aligned, bold
//                 "Empresa:", "N° Título:", "Fornecedor:", "Vencimento:", "Valor:" at 0, values at 90,
//                 rows 56 to 112; the column titles, bold, at 132
//   detail (16)   one line per payment
//   summary (120) "Original" 35, "Atualizado" 51, "Liquidado" 67 (national), 83 (first foreign),
//                 "Em Aberto" 99; labels at 430, values at 560
//   footer (22)   "TALVO - Sistemas Corporativos (RB)" 0; "Emissão :" with date and time 300; page 640
namespace {
// The two "Liquidado" rows of the summary, 16 pixels apart. They are shared by montaRelatorio,
// which places the lines, and b_imprimirClick, which moves them, so both agree on the positions.
constexpr int kLinhaNacional = 67, kLinhaEstrangeira = 83;
// Position and width of each printed column, with 2 pixels between neighbours: "Conc." covers 0 to
// 28 and "Data" starts at 30. The last column ends at 668 + 78 = 746, the full width, so widening
// one means taking the space from another.
constexpr struct {
  const char *titulo, *campo;
  int x, w;
} kColunasRelatorio[] = {{"Conc.", "CONCILIADO", 0, 28},       {"Data", "DATA", 30, 60},
                         {"Tipo", "CODIGO_TIPO_BAIXA", 92, 30}, {"Moeda", "CIFRA", 124, 34},
                         {"Bruto", "VALOR_BRUTO", 160, 64},     {"Acréscimos", "ACRESCIMOS", 226, 60},
                         {"Descontos", "DESCONTOS", 288, 60},   {"Líquido", "VALOR_LIQUIDO", 350, 64},
                         {"Banco", "CODIGO_BANCO", 416, 34},    {"Agência", "CODIGO_AGENCIA", 452, 44},
                         {"Conta", "NUMERO_CONTA", 498, 56},    {"Documento", "DOCUMENTO", 556, 110},
                         {"Usuário", "USUARIO", 668, 78}};
}  // namespace

// Builds the report once: bands, then the header, the column titles with their detail fields, the
// summary and the footer. The summary's movable lines are kept in members because b_imprimirClick
// rearranges them before each preview.
void TF_Titulo_Pagar_Detalhe::montaRelatorio() {
  using namespace platform::print;
  RB_Relatorio = relatorio::Novo(this, "RB_Relatorio", "Histórico Pagamento", DSQ_Baixa, "ppDBPipeline1");
  // The logo is loaded when printing begins. ppImage1 does not exist yet at this line, but the
  // handler reads the member only when it runs.
  RB_Relatorio->BeforePrint = [this](TObject*) { relatorio::Logotipo(ppImage1); };
  auto* cabecalho = new TppHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  auto* resumo = new TppSummaryBand(this);
  auto* rodape = new TppFooterBand(this);
  cabecalho->Height = 150;
  detalhe->Height = 16;
  resumo->Height = 120;
  rodape->Height = 22;
  for (TReportBand* b : std::initializer_list<TReportBand*>{cabecalho, detalhe, resumo, rodape}) b->SetReport(RB_Relatorio);
  relatorio::Montador m{this};
  const auto poe = [&m](TReportText* t, TReportBand* banda, int x, int y, int w) { return m.poe(t, banda, x, y, w); };
  const auto rotulo = [&m](TReportBand* banda, const char* caption, int x, int y, int w, const char* nome = nullptr) {
    return m.rotulo(banda, caption, x, y, w, nome);
  };
  const auto campo = [&m](TReportBand* banda, TDataSet* ds, const char* field, int x, int y, int w,
                          const char* nome = nullptr) { return m.campo(banda, ds, field, x, y, w, nome); };
  ppImage1 = new TppImage(this);
  ppImage1->SetName("ppImage1");
  ppImage1->SetBand(cabecalho);
  ppImage1->Width = 150;
  ppImage1->Height = 50;
  auto* titulo = rotulo(cabecalho, "Histórico Pagamento", 300, 0, 446);
  titulo->Alignment = TAlignment::taRightJustify;
  titulo->Font.Size = 11;
  titulo->Font.Style = fsBold;
  TDataSet* t = m_lista.Q_TituloPagar;
  int y = 56;
  // Five rows from 56 in steps of 14 put the last at 112, clear of the column titles at 132. A
  // sixth row would start at 126 and run into them.
  for (auto [texto, c] : {std::pair{"Empresa:", "RAZAO_SOCIAL_EMPRESA"}, std::pair{"N° Título:", "NUMERO_TITULO"},
                          std::pair{"Fornecedor:", "RAZAO_SOCIAL_FORNECEDOR"},
                          std::pair{"Vencimento:", "DATA_VENCIMENTO"}, std::pair{"Valor:", "VALOR"}}) {
    rotulo(cabecalho, texto, 0, y, 86)->Font.Style = fsItalic;
    campo(cabecalho, t, c, 90, y, 500);
    y += 14;
  }
  // Title and field take x and width from the same entry, one in the header and one in the detail
  // band, which keeps them aligned.
  for (const auto& c : kColunasRelatorio) {
    rotulo(cabecalho, c.titulo, c.x, 132, c.w)->Font.Style = fsBold;
    campo(detalhe, nullptr, c.campo, c.x, 0, c.w);
  }
  rotulo(resumo, "Original", 430, 35, 120);
  campo(resumo, t, "VALOR", 560, 35, 120)->Alignment = TAlignment::taRightJustify;
  rotulo(resumo, "Atualizado", 430, 51, 120);
  campo(resumo, t, "VALOR_LIQUIDO", 560, 51, 120)->Alignment = TAlignment::taRightJustify;
  // The "Liquidado" and "Em Aberto" lines are named and stored, unlike the two above them, since
  // they are hidden, moved or recaptioned according to the currencies on screen. The positions
  // given here are those of the case where both currencies show.
  ppLabel13 = rotulo(resumo, "Liquidado", 430, kLinhaNacional, 120, "ppLabel13");
  ppDBText14 = campo(resumo, Q_Resumo, "VALOR_LIQUIDADO_N", 560, kLinhaNacional, 120, "ppDBText14");
  ppLabel14 = rotulo(resumo, "Liquidado", 430, kLinhaEstrangeira, 120, "ppLabel14");
  ppDBText13 = campo(resumo, Q_Resumo, "VALOR_LIQUIDADO1_E", 560, kLinhaEstrangeira, 120, "ppDBText13");
  ppLabel19 = rotulo(resumo, "Em Aberto", 430, 99, 120, "ppLabel19");
  ppDBText18 = campo(resumo, nullptr, "VALOR_ABERTO", 560, 99, 120, "ppDBText18");
  for (TReportText* v : std::initializer_list<TReportText*>{ppDBText14, ppDBText13, ppDBText18})
    v->Alignment = TAlignment::taRightJustify;
  auto* linha = new TppLine(this);
  linha->SetBand(rodape);
  linha->Width = 746;
  linha->Height = 2;
  rotulo(rodape, "TALVO - Sistemas Corporativos (RB)", 0, 6, 290);
  rotulo(rodape, "Emissão :", 300, 6, 56);
  auto* emissao = new TppSystemVariable(this);
  emissao->Data = vtPrintDateTime;
  poe(emissao, rodape, 360, 6, 160);
  auto* numero = new TppSystemVariable(this);
  numero->Data = vtPageNo;
  // Right-aligned in a box from 640 to 746, so the page number ends at the right margin whatever
  // its number of digits.
  numero->Alignment = TAlignment::taRightJustify;
  poe(numero, rodape, 640, 6, 106);
}

// Previews the history with the same currency lines as the screen. It reads the state of the
// panel's labels and values, so their visibility must be settled for the current title before it
// is called.
void TF_Titulo_Pagar_Detalhe::b_imprimirClick(TObject*) {
  // 1
  if (!Q_Baixa->Active() || Q_Baixa->IsEmpty()) {
    MessageDlg("Não há Dados para Imprimir! ", TMsgDlgType::mtInformation, mbOK);
    // Ends the command by raising the silent exception of the VCL, so whoever called the handler
    // is interrupted too and nothing below runs.
    platform::Abort();
  }
  // 2: the line of a currency the screen hides leaves its place to the next
  TDBText* estrangeira1 = dynamic_cast<TDBText*>(FindComponent("DBTextLiquidado1"));
  TDBText* nacional = dynamic_cast<TDBText*>(FindComponent("DBTextLiquidadoN"));
  // The report objects are reused from one print to the next, so the previous run's hiding and
  // moving are undone first. Without this, a line hidden for one title would stay hidden for the
  // next.
  for (platform::print::TReportText* r :
       std::initializer_list<platform::print::TReportText*>{ppLabel13, ppDBText14, ppLabel14, ppDBText13})
    r->Enabled = true;
  ppLabel13->Top = ppDBText14->Top = kLinhaNacional;
  ppLabel14->Top = ppDBText13->Top = kLinhaEstrangeira;
  ppLabel19->Top = ppDBText18->Top = 99;
  // Label and value must both be hidden for the currency to count as absent. The foreign line is
  // then switched off and "Em Aberto" rises from 99 to 83, leaving no gap below the national line
  // at 67.
  if (!LbEstrangeira1->Visible() && !estrangeira1->Visible()) {
    ppLabel14->Enabled = ppDBText13->Enabled = false;
    ppLabel19->Top = ppDBText18->Top = kLinhaEstrangeira;
    // The caption is copied from the screen, so the printed line carries the wording the panel
    // shows at that moment.
    ppLabel13->Caption = LbNacional->Caption();
  } else if (!LbNacional->Visible() && !nacional->Visible()) {
    // Only the foreign currency is on screen: its line moves up from 83 to 67, the national one's
    // place, and "Em Aberto" from 99 to 83. When both currencies show, neither branch runs and the
    // rows stay at 67, 83 and 99.
    ppLabel13->Enabled = ppDBText14->Enabled = false;
    ppLabel14->Top = ppDBText13->Top = kLinhaNacional;
    ppLabel19->Top = ppDBText18->Top = kLinhaEstrangeira;
    ppLabel14->Caption = LbEstrangeira1->Caption();
  }
  // 3
  RB_Relatorio->DeviceType = "Screen";
  // The guard frees the preview when Execute returns or throws. The report itself belongs to the
  // form and is kept for the next print.
  auto* preview = Create<core::TF_Preview>(this);
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(RB_Relatorio);
}

}  // namespace payables
