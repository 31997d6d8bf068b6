// U_Titulo_Pagar_DataPagamento.cpp - the payment-date dialog and the payment
// receipts of the payable list. Their queries read the selection from
// TALVO.CLAUSULA_IN key 0 and every party value bound; the receipts' texts
// are made in their detail (or group) band's hook from the row being printed.
//
// A receipt's copy ("via", 525 design pixels, two to an A4 page):
//   0    logo (120 x 45); the company block at 130: name (bold), branch
//        address, city-postal code, "Fone/Fax", "Inscr. Est." and "CNPJ"
//   0    "  Recibo" (bold, 14) at 560, "Valor Recebido", "R$" and the amount
//   92   the declaration (3 lines), the titles, emissions (and due dates)
//   212  "Através das formas de pagamento:" and its 4 lines (C, F)
//   292  the observations, 4 lines (C: the title numbers in a column of their own)
//   372  the closing sentence; 404 the place and date, right-aligned
//   436  the signature line, "Assinatura", the party's name, address, city,
//        "CPF/CNPJ:"; the copy's name at the bottom right
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_Preview.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Relatorio_p.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace payables {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;
using detalhe::valorDe;

// Starts null and is filled on the first click in B_ReciboClick, which reuses the form on later
// clicks. The destructor sets it back to null, so a click after the form is gone builds a new one
// instead of using a dead pointer.
TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

namespace {

/// A value of the party: the supplier's column, or the client's when the title has a client.
std::string parte(const char* fornecedor, const char* cliente) {
  // The client wins whenever T.CODIGO_CLIENTE is set, even if the title has a supplier code too.
  // Both arguments are pasted in as SQL expressions, so parte("F.UF", "C.UF") gives CASE WHEN
  // T.CODIGO_CLIENTE IS NULL THEN F.UF ELSE C.UF END, and the query around it must have the
  // aliases those expressions name.
  return std::string("CASE WHEN T.CODIGO_CLIENTE IS NULL THEN ") + fornecedor + " ELSE " + cliente + " END";
}

/// The selected titles of permitted companies.
constexpr const char* kSelecionados =
    "T.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 0)\n"
    "   AND TALVO.PERMISSAO_EMPRESA(T.CODIGO_EMPRESA) = 1";
/// The titles of the party :CODIGO_FORNECEDOR (a client's code when :CODIGO_CLIENTE is not null).
constexpr const char* kDaParte =
    "((:CODIGO_CLIENTE IS NOT NULL AND T.CODIGO_CLIENTE = :CODIGO_CLIENTE)\n"
    "        OR (:CODIGO_CLIENTE IS NULL AND T.CODIGO_CLIENTE IS NULL AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR))";
/// Kinds of settlement a receipt lists.
constexpr const char* kTipoRecibo = "B.PAGAR = 1 AND B.TIPO IN ('B', 'C', 'D')";

/// A date as "15 de MARÇO de 2026".
std::string porExtensoData(const std::string& d) {
  // `d` is pasted three times, so it has to be an expression that can be evaluated repeatedly.
  // Oracle pads MONTH with blanks to the longest month name; without the TRIM there would be a gap
  // before the second " de ".
  return "TO_CHAR(" + d + ", 'DD') || ' de ' || UPPER(TRIM(TO_CHAR(" + d + ", 'MONTH'))) || ' de ' || TO_CHAR(" + d +
         ", 'YYYY')";
}

// The inner select gives one row per selected title and the outer one adds them up per party,
// company and settled state. With :LISTA_VALOR_LIQUIDADO = 'N' the title's number becomes 0 in
// each row, so a party's titles fall into the same group; with another value each title keeps a
// row of its own.
std::string sqlRecibo() {
  // A null :DATA means today. Imprime binds null for layouts B, E and F, so their receipts carry
  // the current date.
  const std::string data = "NVL(:DATA, TRUNC(SYSDATE))";
  // :COM_DATA = 0 turns the date condition off; 1 keeps the titles with at least one payment on
  // the day. TRUNC on both sides makes a payment stored with 14:30 match a date typed without a
  // time.
  const std::string naData = "(:COM_DATA = 0 OR EXISTS (SELECT 1 FROM TALVO_FIN.PAGAMENTO_TITULO P\n"
                             "         WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                             "           AND TRUNC(P.DATA) = TRUNC(" + data + ")))";
  // Kept as whole CASE expressions because a select list can't refer to its own aliases: the CGC
  // column has to repeat them to choose between the CPF and the CNPJ format.
  const std::string tipo = parte("F.TIPO_PESSOA", "C.TIPO_PESSOA");
  const std::string cgc = parte("F.CGC", "C.CGC");
  // PARTE prefixes the code, so supplier 12 (F12) and client 12 (C12) stay apart, and the ORDER BY
  // keeps a party's rows together, as the report groups need. Additions count days after the
  // original due date: fine 10, 2 a day, 5 days late and interest 3 give 10 + 5 * 2 + 3 = 23.
  // Discounts mirror this for days before it; on the due date itself neither daily part applies.
  return "SELECT /*PRG #4043*/ R.ATUAL_EMISSAO, R.CODIGO_EMPRESA, SUM(R.VALOR_LIQUIDO) VALOR_LIQUIDO, R.TIPO_PESSOA,\n"
         "       R.PARTE, R.CODIGO_FORNECEDOR, R.CODIGO_CLIENTE, R.RAZAO_SOCIAL_FORNECEDOR, R.ENDERECO_FORNECEDOR, R.UF,\n"
         "       R.CIDADE_FORNECEDOR, R.CNPJ, R.FONE, R.CODIGO_BANCO, R.CODIGO_AGENCIA, R.CONTA_CORRENTE_FORNECEDOR,\n"
         "       R.RAZAO_SOCIAL_EMPRESA, R.CIDADE_EMPRESA, R.CGC, SUM(R.ACRESCIMOS) ACRESCIMOS,\n"
         "       SUM(R.DESCONTOS) DESCONTOS, MAX(R.NUMERO_TITULO) NUMERO_TITULO, MAX(R.EMISSAO) EMISSAO,\n"
         "       MAX(R.VENCIMENTO) VENCIMENTO, MAX(R.OBSERVACAO) OBSERVACAO, SUM(R.VALOR) VALOR_TOTAL,\n"
         "       MAX(R.VALOR_TITULO) VALOR_TITULO, R.BAIXA_LIQUIDADA, R.SEQUENCIAL_TITULO_PAGAR\n"
         "  FROM (SELECT " + porExtensoData(data) + " ATUAL_EMISSAO,\n"
         "               T.CODIGO_EMPRESA, TALVO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,\n"
         "               " + tipo + " TIPO_PESSOA,\n"
         "               " + parte("'F' || T.CODIGO_FORNECEDOR", "'C' || T.CODIGO_CLIENTE") + " PARTE,\n"
         "               NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_FORNECEDOR, T.CODIGO_CLIENTE,\n"
         "               " + parte("F.RAZAO_SOCIAL", "C.RAZAO_SOCIAL") + " RAZAO_SOCIAL_FORNECEDOR,\n"
         "               " + parte("F.ENDERECO || ', ' || F.NUMERO_ENDERECO", "C.ENDERECO || ', ' || C.NUMERO") +
         " ENDERECO_FORNECEDOR,\n"
         "               " + parte("F.UF", "C.UF") + " UF, " + parte("F.CIDADE", "C.CIDADE") + " CIDADE_FORNECEDOR,\n"
         "               " + cgc + " CNPJ, " + parte("NULL", "C.FONE") + " FONE,\n"
         "               " + parte("F.CODIGO_BANCO", "NULL") + " CODIGO_BANCO, " + parte("F.CODIGO_AGENCIA", "NULL") +
         " CODIGO_AGENCIA,\n"
         "               " + parte("F.CONTA_CORRENTE_FORNECEDOR || '-' || F.DIGITO_CONTA_CORRENTE", "NULL") +
         " CONTA_CORRENTE_FORNECEDOR,\n"
         "               E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, E.CIDADE CIDADE_EMPRESA,\n"
         "               CASE WHEN " + tipo + " = 'F' THEN TALVO.FORMATA_CPF(" + cgc + ") ELSE TALVO.FORMATA_CNPJ(" +
         cgc + ") END CGC,\n"
         "               CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL\n"
         "                    THEN NVL(T.MULTA, 0) + (TRUNC(SYSDATE) - T.DATA_VENCIMENTO_ORIGINAL) * NVL(T.MORA_DIARIA, 0)\n"
         "                    ELSE 0 END + NVL(T.VALOR_JUROS, 0) ACRESCIMOS,\n"
         "               NVL(T.DESCONTO, 0) + NVL(T.ABATIMENTO, 0) +\n"
         "               CASE WHEN TRUNC(SYSDATE) < T.DATA_VENCIMENTO_ORIGINAL\n"
         "                    THEN (T.DATA_VENCIMENTO_ORIGINAL - TRUNC(SYSDATE)) * NVL(T.DESCONTO_DIARIO, 0)\n"
         "                    ELSE 0 END DESCONTOS,\n"
         "               TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(T.CODIGO_FORNECEDOR, T.CODIGO_CLIENTE, :DATA_TITULOS) NUMERO_TITULO,\n"
         "               TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(T.CODIGO_FORNECEDOR, T.CODIGO_CLIENTE, :DATA_TITULOS) EMISSAO,\n"
         "               TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(T.CODIGO_FORNECEDOR, T.CODIGO_CLIENTE, :DATA_TITULOS) VENCIMENTO,\n"
         "               TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(T.CODIGO_FORNECEDOR, T.CODIGO_CLIENTE, :DATA_TITULOS) OBSERVACAO,\n"
         "               T.VALOR,\n"
         "               (SELECT SUM(X.VALOR) FROM TALVO_FIN.TITULO_PAGAR X\n"
         "                 WHERE X.SEQUENCIAL_TITULO_PAGAR IN (SELECT C2.NUMERO FROM TALVO.CLAUSULA_IN C2 WHERE C2.CHAVE = 0)\n"
         "                   AND NVL(X.CODIGO_CLIENTE, -1) = NVL(T.CODIGO_CLIENTE, -1)\n"
         "                   AND (T.CODIGO_CLIENTE IS NOT NULL OR X.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR)\n"
         "                   AND (:COM_DATA = 0 OR EXISTS (SELECT 1 FROM TALVO_FIN.PAGAMENTO_TITULO P2\n"
         "                         WHERE P2.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR\n"
         "                           AND TRUNC(P2.DATA) = TRUNC(" + data + ")))) VALOR_TITULO,\n"
         "               CASE WHEN TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) = 0 THEN 1 ELSE 0 END\n"
         "                 BAIXA_LIQUIDADA,\n"
         "               CASE WHEN :LISTA_VALOR_LIQUIDADO = 'N' THEN 0 ELSE T.SEQUENCIAL_TITULO_PAGAR END\n"
         "                 SEQUENCIAL_TITULO_PAGAR\n"
         "          FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C, TALVO_FIS.EMPRESA E\n"
         "         WHERE " + kSelecionados + "\n"
         "           AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR AND C.CODIGO_CLIENTE(+) = T.CODIGO_CLIENTE\n"
         "           AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
         "           AND " + naData + ") R\n"
         " GROUP BY R.ATUAL_EMISSAO, R.CODIGO_EMPRESA, R.TIPO_PESSOA, R.PARTE, R.CODIGO_FORNECEDOR, R.CODIGO_CLIENTE,\n"
         "          R.RAZAO_SOCIAL_FORNECEDOR, R.ENDERECO_FORNECEDOR, R.UF, R.CIDADE_FORNECEDOR, R.CNPJ, R.FONE,\n"
         "          R.CODIGO_BANCO, R.CODIGO_AGENCIA, R.CONTA_CORRENTE_FORNECEDOR, R.RAZAO_SOCIAL_EMPRESA,\n"
         "          R.CIDADE_EMPRESA, R.CGC, R.BAIXA_LIQUIDADA, R.SEQUENCIAL_TITULO_PAGAR\n"
         " ORDER BY R.RAZAO_SOCIAL_FORNECEDOR, R.PARTE, R.BAIXA_LIQUIDADA";
}

/// The party's payments, invoice payments, reversals (negative) and abatements of the selected titles.
std::string sqlPagamento() {
  // The same condition goes into each branch of the union. It names the alias T, so a new branch
  // must call the title table T as well.
  const std::string t = std::string(" AND ") + kSelecionados + "\n   AND " + kDaParte;
  // UNION ALL keeps equal amounts apart; a plain UNION would count two payments of 100 once.
  // Payments of 100 and 50, a reversal of 30 and an abatement of 5 give 125, and the outer NVL
  // turns "no rows" into 0. There is no date condition, so the total spans all dates, unlike
  // TOTAL_VALOR_LIQUIDO in sqlHistoricoPagamento.
  return "SELECT /*PRG #4043*/ NVL(SUM(M.VALOR), 0) VALOR_PAGO FROM (\n"
         "SELECT P.VALOR_LIQUIDO VALOR FROM TALVO_FIN.PAGAMENTO_TITULO P, TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR" + t + "\n"
         "UNION ALL\n"
         "SELECT P.VALOR_LIQUIDO FROM TALVO_FIN.PAGAMENTO_FATURA P, TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR" + t + "\n"
         "UNION ALL\n"
         "SELECT -ET.VALOR_LIQUIDO FROM TALVO_FIN.ESTORNO_PAGAMENTO_TITULO ET, TALVO_FIN.ESTORNO_PAGAMENTO E,\n"
         "       TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE E.ID_ESTORNO_PAGAMENTO = ET.ID_ESTORNO_PAGAMENTO\n"
         "   AND T.SEQUENCIAL_TITULO_PAGAR = ET.SEQUENCIAL_TITULO_PAGAR" + t + "\n"
         "UNION ALL\n"
         "SELECT TO_NUMBER(H.COMPLEMENTO) FROM TALVO_FIN.HISTORICO_OCORRENCIA H, TALVO_FIN.OCORRENCIA_PAGAR O,\n"
         "       TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE :LISTA_VALOR_LIQUIDADO = 'N' AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
         "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'\n"
         "   AND T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR" + t + ") M";
}

/// The party's payments and invoice payments of the selected titles (P: date, kind, movement, value,
/// observation, title).
std::string movimentos(bool comFatura) {
  // Brings the parameters :CODIGO_FORNECEDOR and :CODIGO_CLIENTE into the queries that embed this
  // text, which is why abreParte binds them on each of those queries.
  const std::string t = std::string(" AND ") + kSelecionados + "\n   AND " + kDaParte;
  // The union matches columns by position and takes their names from this first select, so a
  // column added here needs its counterpart at the same place in the invoice branch.
  std::string s =
      "SELECT P.DATA, P.CODIGO_TIPO_BAIXA, P.SEQUENCIAL_MOVIMENTO_BANCARIO, P.VALOR_LIQUIDO, P.OBSERVACAO,\n"
      "       T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_BAIXA, T.CODIGO_INDICE\n"
      "  FROM TALVO_FIN.PAGAMENTO_TITULO P, TALVO_FIN.TITULO_PAGAR T\n"
      " WHERE T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR" + t;
  // Invoice payments supply NULL for the bank movement. The left joins of kBanco then find
  // nothing, and such a payment stays in the list with empty bank and document columns.
  if (comFatura)
    s += "\nUNION ALL\n"
         "SELECT P.DATA, P.CODIGO_TIPO_BAIXA, NULL, P.VALOR_LIQUIDO, P.OBSERVACAO,\n"
         "       T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_BAIXA, T.CODIGO_INDICE\n"
         "  FROM TALVO_FIN.PAGAMENTO_FATURA P, TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR" + t;
  return s;
}

// Goes after a FROM whose payments have the alias P. The chain runs from movement to account,
// agency and bank, and each step is a LEFT JOIN so that a payment without a bank movement isn't
// dropped.
constexpr const char* kBanco =
    " LEFT JOIN TALVO_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
    " LEFT JOIN TALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE\n"
    " LEFT JOIN TALVO_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
    " LEFT JOIN TALVO_FIN.BANCO BC ON BC.CODIGO_BANCO = AG.CODIGO_BANCO\n";

// Every payment of the party's selected titles, of any date or kind, as four ready-made texts.
// RPAD of a null is null in Oracle, so the NVL to a blank keeps the fixed widths: TIPO has 6 + 30
// characters even without a description. The amount's mask has room for eight digits before the
// decimals.
std::string sqlFormaPagamento() {
  return "SELECT /*PRG #4043*/ 'Tipo: ' || RPAD(NVL(B.DESCRICAO, ' '), 30) TIPO,\n"
         "       'Documento: ' || RPAD(NVL(MB.DOCUMENTO, ' '), 35) DOCUMENTO,\n"
         "       'Data: ' || TO_CHAR(P.DATA, 'dd/mm/rrrr') DATA,\n"
         "       'Valor : ' || TO_CHAR(P.VALOR_LIQUIDO, 'FM99G999G990D00') VALOR\n"
         "  FROM (" + movimentos(true) + ") P\n"
         " LEFT JOIN TALVO_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n" + kBanco +
         " ORDER BY P.DATA, P.SEQUENCIAL_TITULO_PAGAR";
}

// Payments of the day :DATA, one row each. The SUM OVER is computed after the WHERE, so it totals
// that day alone, while QTD_BAIXAS counts the title's payments of the listed kinds on all dates. A
// title paid 40 on the 5th and 60 on the 20th, asked for the 20th, gives total 60 and count 2. The
// amount is added to DESCRICAO when the title has more than one row that day.
std::string sqlHistoricoPagamento() {
  return "SELECT /*PRG #4043*/ P.DATA DATA_PAGAMENTO, P.DATA_BAIXA,\n"
         "       SUM(P.VALOR_LIQUIDO) OVER () TOTAL_VALOR_LIQUIDO,\n"
         "       (SELECT COUNT(*) FROM TALVO_FIN.PAGAMENTO_TITULO Q, TALVO_FIN.TIPO_BAIXA B\n"
         "         WHERE Q.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
         "           AND B.CODIGO_TIPO_BAIXA = Q.CODIGO_TIPO_BAIXA AND " + std::string(kTipoRecibo) + ") +\n"
         "       (SELECT COUNT(*) FROM TALVO_FIN.PAGAMENTO_FATURA Q, TALVO_FIN.TIPO_BAIXA B\n"
         "         WHERE Q.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
         "           AND B.CODIGO_TIPO_BAIXA = Q.CODIGO_TIPO_BAIXA AND " + kTipoRecibo + ") QTD_BAIXAS,\n"
         "       CASE WHEN P.CODIGO_TIPO_BAIXA = 29\n"
         "            THEN B.DESCRICAO || ' do Banco ' || BC.CODIGO_BANCO || ' - ' || BC.NOME\n"
         "            ELSE B.DESCRICAO || ' Nº ' || MB.DOCUMENTO || ' do Banco ' || BC.CODIGO_BANCO || ' - ' || BC.NOME\n"
         "       END ||\n"
         "       CASE WHEN COUNT(*) OVER (PARTITION BY P.SEQUENCIAL_TITULO_PAGAR) > 1\n"
         "            THEN ' no valor de ' || I.CIFRA || ' ' || TO_CHAR(P.VALOR_LIQUIDO, 'FM99G999G990D00') END DESCRICAO,\n"
         "       P.SEQUENCIAL_TITULO_PAGAR, 'Título No. ' || P.NUMERO_TITULO || ': ' NUMERO_TITULO, P.OBSERVACAO\n"
         "  FROM (" + movimentos(true) + ") P\n"
         "  JOIN TALVO_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n" + kBanco +
         "  LEFT JOIN TALVO_FIN.INDICE I ON I.CODIGO_INDICE = P.CODIGO_INDICE\n"
         " WHERE TRUNC(P.DATA) = TRUNC(:DATA) AND " + kTipoRecibo + "\n"
         " ORDER BY P.SEQUENCIAL_TITULO_PAGAR, P.DATA";
}

// One row per selected title, with no party grouping and no parameters. GREATEST(..., 0) stops a
// negative number of days from turning a charge around: at 2 a day, 3 days after the original due
// date add 6, and 3 days before it add 0. FONE is a typed null, so the field that montaLayoutA
// binds exists and prints empty.
std::string sqlReciboLayoutA() {
  return "SELECT /*PRG #4043*/ V.SEQUENCIAL_TITULO_PAGAR, V.VALOR, V.NUMERO_TITULO,\n"
         "       CASE WHEN TALVO_FIN.VALOR_LIQUIDO_PAGAR(V.SEQUENCIAL_TITULO_PAGAR) <> V.VALOR\n"
         "            THEN NVL(V.MULTA, 0) * GREATEST(NVL(V.DATA_BAIXA, TRUNC(SYSDATE)) - V.DATA_VENCIMENTO, 0)\n"
         "            ELSE 0 END +\n"
         "       NVL(V.MORA_DIARIA, 0) * GREATEST(TRUNC(SYSDATE) - V.DATA_VENCIMENTO_ORIGINAL, 0) +\n"
         "       NVL(V.VALOR_JUROS, 0) ACRESCIMOS,\n"
         "       CASE WHEN TALVO_FIN.VALOR_LIQUIDO_PAGAR(V.SEQUENCIAL_TITULO_PAGAR) <> V.VALOR\n"
         "            THEN NVL(V.DESCONTO, 0) * GREATEST(NVL(V.DATA_BAIXA, TRUNC(SYSDATE)) - V.DATA_VENCIMENTO, 0)\n"
         "            ELSE 0 END + NVL(V.ABATIMENTO, 0) +\n"
         "       NVL(V.DESCONTO_DIARIO, 0) * GREATEST(V.DATA_VENCIMENTO_ORIGINAL - TRUNC(SYSDATE), 0) DESCONTOS,\n"
         "       TALVO_FIN.VALOR_LIQUIDO_PAGAR(V.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,\n"
         "       F.RAZAO_SOCIAL, F.ENDERECO || ', ' || F.NUMERO_ENDERECO ENDERECO, F.UF, F.CIDADE,\n"
         "       CASE WHEN F.TIPO_PESSOA = 'F' THEN TALVO.FORMATA_CPF(F.CGC) ELSE TALVO.FORMATA_CNPJ(F.CGC) END CGC,\n"
         "       CAST(NULL AS VARCHAR2(20)) FONE, F.CODIGO_BANCO, F.CODIGO_AGENCIA,\n"
         "       F.CONTA_CORRENTE_FORNECEDOR || '-' || F.DIGITO_CONTA_CORRENTE CONTA_CORRENTE_FORNECEDOR,\n"
         "       'Recebemos de ' || UPPER(E.RAZAO_SOCIAL) RECEBEMOS_DE,\n"
         "       UPPER(E.CIDADE) || ', ' || " + porExtensoData("V.DATA_VENCIMENTO") + " DATA_VENCIMENTO_DESC\n"
         "  FROM TALVO_FIN.V_TITULO_PAGAR V, TALVO_MAT.FORNECEDOR F, TALVO_FIS.EMPRESA E\n"
         " WHERE V.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 0)\n"
         "   AND TALVO.PERMISSAO_EMPRESA(V.CODIGO_EMPRESA) = 1\n"
         "   AND F.CODIGO_FORNECEDOR(+) = V.CODIGO_FORNECEDOR AND E.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
         " ORDER BY V.NUMERO_TITULO, V.SEQUENCIAL_TITULO_PAGAR";
}

// Mind the aliases: FILIAL holds the street and number, while ENDERECO holds the city and postal
// code. `formatada` adds the two columns that layout F prints in place of the raw CGC and
// INSCRICAO_ESTADUAL.
std::string sqlEmpresa(bool formatada) {
  return std::string("SELECT /*PRG #4043*/ E.RAZAO_SOCIAL, E.UF, E.ENDERECO || ', ' || E.NUMERO FILIAL,\n"
                     "       E.CIDADE || ' - ' || E.CEP ENDERECO, E.CIDADE, E.CIDADE || ' - ' || E.UF CIDADE_UF,\n"
                     "       E.FONE FAX, E.CGC, E.INSCRICAO_ESTADUAL") +
         (formatada ? ",\n       CASE WHEN E.TIPO_PESSOA = 'F' THEN TALVO.FORMATA_CPF(E.CGC)\n"
                      "            ELSE TALVO.FORMATA_CNPJ(E.CGC) END CGC_FORMATADO,\n"
                      "       TALVO.FORMATA_RG_INSCRICAO(E.INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL_FORMATADO"
                    : "") +
         "\n  FROM TALVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA";
}

// Gives "" for a closed or empty dataset, an unknown column or a null, so the hooks can build
// their captions without testing first. A mistyped column name therefore shows up as a blank on
// the paper and not as an error.
std::string texto(TDataSet& ds, const char* campo) {
  platform::db::TField* f = ds.Active() && !ds.IsEmpty() ? ds.FindField(campo) : nullptr;
  return f && !f->IsNull() ? f->AsString() : std::string();
}

// Two decimals with grouped thousands; the second section of the mask puts the minus sign before a
// negative amount. Q_Recibo_layoutA's amounts use the same mask, so the layouts agree.
std::string reais(double v) { return platform::FormatFloat("#,0.00;-#,0.00", v); }

// The value is also the index into Impl::vias. A new layout needs a larger array there, a line in
// layoutDe and a case in Imprime, whose default goes to F.
enum class Layout { A, B, C, D, E, F };

// The match is exact and case-sensitive. An empty setting, "LAYOUT_A" and an unknown text all end
// in layout A; Imprime trims the blanks around the setting first.
Layout layoutDe(const std::string& v) {
  if (v == "LAYOUT_B") return Layout::B;
  if (v == "LAYOUT_C") return Layout::C;
  if (v == "LAYOUT_D") return Layout::D;
  if (v == "LAYOUT_E") return Layout::E;
  if (v == "LAYOUT_F") return Layout::F;
  return Layout::A;
}

/// The texts of one copy of a receipt.
struct Via {
  // Plain pointers to controls made by montaVia. Copying a Via copies the pointers alone, so the
  // hooks of layout D can capture it by value and still write to the printed controls.
  TppImage* logo = nullptr;
  TppLabel *empresa = nullptr, *filial = nullptr, *cidadeCep = nullptr, *fone = nullptr, *inscricao = nullptr,
           *cnpj = nullptr;
  TppLabel *valor = nullptr, *local = nullptr, *nome = nullptr, *endereco = nullptr, *cidade = nullptr,
           *documento = nullptr;
  // Some of these stay null by layout: `vencimentos` is made for E, `formas` and `observacoes` for
  // C and F, and `numeros` for C. They are filled through poeLinhas, which skips a null memo.
  TppMemo *declaracao = nullptr, *titulos = nullptr, *emissoes = nullptr, *vencimentos = nullptr, *formas = nullptr,
          *numeros = nullptr, *observacoes = nullptr, *fecho = nullptr;
};

}  // namespace

// Holds the queries themselves; the form's Q_ members are pointers into it. The data sources come
// after the queries they point at, so they are destroyed before them.
struct TF_Titulo_Pagar_DataPagamento::Impl {
  TQuery recibo, pagamento, formaPagamento, historico, reciboA, empresaReport, firma;
  platform::db::TDataSource dsRecibo{&recibo}, dsReciboA{&reciboA};
  // Set by each Imprime from the configuration. The print hooks don't read it: each was built for
  // one report and carries its own layout.
  Layout layout = Layout::A;
  /// The date the receipt is of (layouts C and D: the dialog's, else today when out of range).
  Variant data;
  // montaRecibos puts two copies into the entries of B, C, E and F. Those of A and D stay empty,
  // because their reports keep their controls in the hooks.
  std::vector<Via> vias[6];  // by Layout
};

// Builds the dialog, the queries and all the reports once; a later print just binds new
// parameters. The Q_ pointers must be set before the monta methods run, since montaLayoutA takes
// the dataset for its fields from Q_Recibo_layoutA.
TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(TComponent* owner)
    : TFilter(owner), d(std::make_unique<Impl>()) {
  SetName("F_Titulo_Pagar_DataPagamento");
  SetCaption("Informe a data");
  SetBounds(0, 0, 260, 110);
  // the base laid its toolbar out before the form had a width
  for (TControl* c : std::initializer_list<TControl*>{Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel})
    c->SetWidth(Width());
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetCaption("Data Pagamento");
  Label1->SetBounds(12, 44, 100, 16);
  data_pagamento = new TMaskEdit(this);
  data_pagamento->SetName("data_pagamento");
  data_pagamento->SetParent(this);
  data_pagamento->SetBounds(120, 40, 90, 21);
  // The 1 in the mask's second part keeps the slashes in Text, which TryStrToDate needs to read
  // the date. The zeros make all four digits of the year mandatory.
  data_pagamento->EditMask = "!99/99/0000;1;_";
  Label1->FocusControl = data_pagamento;
  Q_Recibo = &d->recibo;
  Q_Pagamento = &d->pagamento;
  Q_FormaPagamento = &d->formaPagamento;
  Q_HistoricoPagamento = &d->historico;
  Q_Recibo_layoutA = &d->reciboA;
  Q_Empresa_Report = &d->empresaReport;
  Q_Firma = &d->firma;
  // The SQL texts are fixed here for the life of the form. What varies between prints comes in
  // through parameters and the rows of CLAUSULA_IN.
  for (auto [q, nome, sql] :
       {std::tuple{Q_Recibo, "Q_Recibo", sqlRecibo()}, std::tuple{Q_Pagamento, "Q_Pagamento", sqlPagamento()},
        std::tuple{Q_FormaPagamento, "Q_FormaPagamento", sqlFormaPagamento()},
        std::tuple{Q_HistoricoPagamento, "Q_HistoricoPagamento", sqlHistoricoPagamento()},
        std::tuple{Q_Recibo_layoutA, "Q_Recibo_layoutA", sqlReciboLayoutA()},
        std::tuple{Q_Empresa_Report, "Q_Empresa_Report", sqlEmpresa(true)},
        std::tuple{Q_Firma, "Q_Firma", sqlEmpresa(false)}}) {
    q->Name = nome;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(sql);
  }
  // The formats are set after each opening because FieldByName needs the query's fields to be
  // there. The band fields made by montaLayoutA show these four amounts directly, so this is where
  // their two decimals come from.
  Q_Recibo_layoutA->AfterOpen = [](TDataSet& q) {
    for (const char* c : {"VALOR", "ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO"}) q.FieldByName(c).DisplayFormat = "#,0.00;-#,0.00";
  };
  // With "N", sqlRecibo merges a party's titles into shared rows and sqlPagamento counts the
  // abatements as paid. Another value gives a row per title and leaves the abatements out.
  v_lista_valor_liquidado = "N";  // FormCreate
  montaRecibos();
  montaLayoutD();
  montaLayoutA();
}

// The comparison protects the global when the form being destroyed isn't the one it points to.
TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() {
  if (F_Titulo_Pagar_DataPagamento == this) F_Titulo_Pagar_DataPagamento = nullptr;
}

// Abort raises an exception that ends the click silently, so an unreadable date never reaches
// SetModalResult and the dialog stays open with the field focused. The range isn't judged here:
// Imprime replaces a date that is too early or too late.
void TF_Titulo_Pagar_DataPagamento::B_OKClick(TObject*) {
  platform::TDateTime dia = 0;
  if (!platform::TryStrToDate(platform::Trim(data_pagamento->Text()), dia)) {
    MessageDlg("Informe uma data válida !", TMsgDlgType::mtError, mbOK);
    detalhe::foca(data_pagamento);
    platform::Abort();
  }
  SetModalResult(mrOk);
}

// Any result but mrOk makes Imprime return before it opens Q_Recibo, so cancelling prints nothing.
void TF_Titulo_Pagar_DataPagamento::B_CancelaClick(TObject*) { SetModalResult(mrCancel); }

// Rounds to whole cents first, halves away from zero: 10.126 becomes 1012.6, then 1013, then
// 10.13. This drops the stray fractions that sums in floating point can leave. Extenso1 is shared
// by all the receipts, so the value has to be set right before its text is read.
std::string TF_Titulo_Pagar_DataPagamento::PorExtenso(double valor) {
  Extenso1.SetValue(std::round(valor * 100.0) / 100.0);
  return "(" + Extenso1.Text() + ")";
}

// ---- the layouts ----------------------------------------------------------------------------------

namespace {

/// Where a copy's closing sentence starts; the signature block follows it.
constexpr int kFecho = 372;

/// One copy at `y0` of `banda`: the company block, the amount, the declaration and what the layout
/// adds, the closing sentence, the place, the signature and the copy's name.
Via montaVia(relatorio::Montador& m, TReportBand* banda, int y0, Layout layout, const char* nomeVia) {
  // Every position is y0 plus a fixed offset. The two-copy receipts call this with 0 and 530, and
  // layout D's footer with 10 - 372 = -362, which pulls the bottom part of the copy up into a
  // short band.
  Via v;
  // Only the frame is made here; the print hooks load the picture through relatorio::Logotipo.
  v.logo = new TppImage(m.dono);
  v.logo->SetBand(banda);
  v.logo->Top = y0;
  v.logo->Width = 120;
  v.logo->Height = 45;
  // The labels with an empty caption are placeholders that the hooks fill for each party.
  v.empresa = m.rotulo(banda, "", 130, y0, 420);
  v.empresa->Font.Style = fsBold;
  v.empresa->Font.Size = 10;
  v.filial = m.rotulo(banda, "", 130, y0 + 16, 420);
  v.cidadeCep = m.rotulo(banda, "", 130, y0 + 30, 420);
  v.fone = m.rotulo(banda, "", 130, y0 + 44, 420);
  v.inscricao = m.rotulo(banda, "", 130, y0 + 58, 200);
  v.cnpj = m.rotulo(banda, "", 334, y0 + 58, 216);
  auto* recibo = m.rotulo(banda, "  Recibo", 560, y0, 186);
  recibo->Font.Size = 14;
  recibo->Font.Style = fsBold;
  recibo->Height = 24;
  m.traco<TppShape>(banda, 560, y0 + 28, 186, 42);
  m.rotulo(banda, "Valor Recebido", 566, y0 + 31, 170);
  m.rotulo(banda, "R$", 566, y0 + 50, 24)->Font.Style = fsBold;
  // Ends at 592 + 148 = 740, just inside the box, which ends at 560 + 186 = 746. Right alignment
  // lets a long amount grow towards the "R$".
  v.valor = m.rotulo(banda, "", 592, y0 + 50, 148);
  v.valor->Alignment = TAlignment::taRightJustify;
  v.valor->Font.Style = fsBold;
  v.declaracao = m.memo(banda, 0, y0 + 92, relatorio::kLargura, 3);
  v.titulos = m.memo(banda, 0, y0 + 142, relatorio::kLargura, 2);
  v.emissoes = m.memo(banda, 0, y0 + 176, relatorio::kLargura, 2);
  // Layout E's due dates take the place where C and F start their payments block (offset 212), so
  // a layout can have one or the other, not both.
  if (layout == Layout::E) v.vencimentos = m.memo(banda, 0, y0 + 210, relatorio::kLargura, 2);
  // The four payment lines have the 64 pixels between offsets 228 and 292. More lines would run
  // into the observations heading.
  if (layout == Layout::C || layout == Layout::F) {
    m.rotulo(banda, layout == Layout::C ? "Através das formas de pagamento:" : "Através das formas de Pagamento:", 0,
             y0 + 212, 300)
        ->Font.Style = fsBold;
    v.formas = m.memo(banda, 12, y0 + 228, relatorio::kLargura - 12, 4);
    m.rotulo(banda, layout == Layout::C ? "Observações:" : "Observação:", 0, y0 + 292, 300)->Font.Style = fsBold;
    // C puts the title numbers beside the observations: the first column ends at 12 + 160 = 172
    // and the second starts at 176. Both memos have the same top and line count, so entry n of one
    // list stands next to entry n of the other.
    if (layout == Layout::C) {
      v.numeros = m.memo(banda, 12, y0 + 308, 160, 4);
      v.observacoes = m.memo(banda, 176, y0 + 308, relatorio::kLargura - 176, 4);
    } else {
      v.observacoes = m.memo(banda, 12, y0 + 308, relatorio::kLargura - 12, 4);
    }
  }
  // Its offset is a named constant because montaLayoutD works out the footer's y0 from it.
  v.fecho = m.memo(banda, 0, y0 + kFecho, relatorio::kLargura, 2);
  v.local = m.rotulo(banda, "", 300, y0 + 404, 446);
  v.local->Alignment = TAlignment::taRightJustify;
  m.traco<TppLine>(banda, 300, y0 + 436, 446, 2);
  m.rotulo(banda, "Assinatura", 300, y0 + 438, 200);
  v.nome = m.rotulo(banda, "", 0, y0 + 456, 560);
  v.endereco = m.rotulo(banda, "", 0, y0 + 470, 560);
  v.cidade = m.rotulo(banda, "", 0, y0 + 484, 560);
  v.documento = m.rotulo(banda, "", 0, y0 + 498, 400);
  // A null name leaves the copy unnamed; layout D's header passes null because its footer prints
  // the name.
  if (nomeVia) {
    auto* via = m.rotulo(banda, nomeVia, 646, y0 + 498, 100);
    via->Alignment = TAlignment::taRightJustify;
    via->Font.Style = fsBold;
  }
  return v;
}

// Full discharge, used by the layouts other than F, and by F when the row's titles have nothing
// left open.
constexpr const char* kFechoTotal =
    "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ";
// Used by layout F alone, for a row whose BAIXA_LIQUIDADA is 0.
constexpr const char* kFechoParcial = "Por ser verdade, firmo o presente recibo. ";

/// The sentence of layouts C and D by the payment read of Q_HistoricoPagamento: partial when the
/// title was not liquidated on its date, else total for its only payment and final for its last
/// (none without payments); `valor` the party's total of the date.
std::string frasePorBaixa(TDataSet& h, double& valor) {
  // Reads the row the caller's TRowReader stands on, so the query must be open and have a row.
  // `valor` is set before the sentence is chosen, so it is valid on each return path.
  valor = valorDe(h.FieldByName("TOTAL_VALOR_LIQUIDO").Value());
  const Variant baixa = h.FieldByName("DATA_BAIXA").Value();
  const int qtd = static_cast<int>(valorDe(h.FieldByName("QTD_BAIXAS").Value()));
  // floor drops the time of day, so a title settled on the 20th matches a payment made on the 20th
  // at 14:30. For a title paid on the 5th and the 20th and settled on the 20th, the receipt of the
  // 5th says "parcial" and that of the 20th, with a count of 2, says "final". A title with no
  // settlement date is partial.
  if (baixa.IsClear() || std::floor(baixa.AsFloat()) != std::floor(h.FieldByName("DATA_PAGAMENTO").AsFloat()))
    return "referente ao pagamento parcial do(s):";
  if (qtd == 1) return "referente ao pagamento total do(s):";
  if (qtd > 1) return "referente ao pagamento final do(s):";
  return "";
}

// The memos are reused from row to row; without the Clear, a party's lines would be added below
// those of the one before.
void poeLinhas(TppMemo* memo, const std::vector<std::string>& linhas) {
  if (!memo) return;
  memo->Lines.Clear();
  for (const std::string& l : linhas) memo->Lines.Add(l);
}

}  // namespace

void TF_Titulo_Pagar_DataPagamento::montaRecibos() {
  relatorio::Montador m{this};
  // Pairs each report member with its layout. The member's address is stored, so the loop can set
  // ppReport1 and the others once their report exists.
  const struct {
    TppReport** report;
    const char* nome;
    Layout layout;
  } recibos[] = {{&ppReport1, "ppReport1", Layout::B},
                 {&ppReport2, "ppReport2", Layout::C},
                 {&ppReport5, "ppReport5", Layout::E},
                 {&ppRLayout_F, "ppRLayout_F", Layout::F}};
  for (const auto& r : recibos) {
    // The report runs over Q_Recibo, so the detail band, and with it both copies, prints once per
    // row of that query.
    TppReport* rep = relatorio::Novo(this, r.nome, "Recibo", &d->dsRecibo);
    *r.report = rep;
    auto* detalhe = new TppDetailBand(this);
    detalhe->SetName(std::string(r.nome) + "Detalhe");
    // Twice the 525 pixels of a copy. The second starts at 530, below the cutting line at 522, and
    // its last text starts at 530 + 498 = 1028, so it still fits.
    detalhe->Height = 1050;
    detalhe->SetReport(rep);
    std::vector<Via>& vias = d->vias[int(r.layout)];
    vias.push_back(montaVia(m, detalhe, 0, r.layout, "1ª Via"));
    auto* corte = m.traco<TppLine>(detalhe, 0, 522, relatorio::kLargura, 2);
    corte->PenColor = clGray;
    vias.push_back(montaVia(m, detalhe, 530, r.layout, "2ª Via"));
    // The break goes by PARTE and not by CODIGO_FORNECEDOR, which holds the client's code for a
    // client's title: supplier 12 and client 12 would otherwise count as one party.
    TppGroup grupo;
    grupo.FieldName = "PARTE";  // the party of CODIGO_FORNECEDOR
    grupo.KeepTogether = true;
    grupo.NewPage = r.layout == Layout::F;
    rep->Groups.push_back(grupo);
    // Copied because the hook runs long after this loop has ended and must not refer to the loop's
    // `r`.
    const Layout layout = r.layout;
    // Runs for each Q_Recibo row before it is printed. abreParte comes first: the amounts and
    // lists below come from queries that still hold the previous party until it reopens them.
    detalhe->BeforePrint = [this, layout](TObject*) {
      abreParte();
      TQuery& rec = *Q_Recibo;
      TQuery& emp = *Q_Empresa_Report;
      double valor = 0;
      // The fixed sentence of B, E and F. Layout C replaces it with one chosen by frasePorBaixa.
      std::string sentenca = "referente ao pagamento do(s):";
      std::vector<std::string> formas, numeros, observacoes;
      if (layout == Layout::C) {
        // the payments of the date: their total, the sentence and at most 4 lines of each list
        TQuery& h = *Q_HistoricoPagamento;
        valor = 0;
        sentenca.clear();
        std::string ultimoTitulo;
        // Rows count from 1, and `linha` is made anew in each pass, so the reads inside the loop
        // come from row k.
        for (int k = 1; k <= h.RecordCount(); ++k) {
          platform::db::TRowReader linha(h, k);
          // The day's total is the same on every row, so the first row is enough for it. The
          // wording also follows that row's title.
          if (k == 1) sentenca = frasePorBaixa(h, valor);
          // Four is the line count of the memo. The loop still goes on after that, since a later
          // row may bring an observation, and the amount loses nothing because the total was
          // computed in SQL.
          if (formas.size() < 4) formas.push_back(texto(h, "DESCRICAO"));
          const std::string obs = texto(h, "OBSERVACAO");
          // A payment without an observation adds to neither list, which keeps `numeros` and
          // `observacoes` the same length.
          if (!obs.empty() && observacoes.size() < 4) {
            const std::string titulo = texto(h, "SEQUENCIAL_TITULO_PAGAR");
            // A title's number appears beside its first observation only. Two observations of
            // title A and one of title B give the numbers A, blank, B.
            numeros.push_back(titulo != ultimoTitulo ? texto(h, "NUMERO_TITULO") : "");
            ultimoTitulo = titulo;
            observacoes.push_back(obs);
          }
        }
        // Keeps the day's total in the form; the header hook of layout D sets the same member.
        v_valor_titulo = valor;
      } else {
        // The amount of B, E and F is everything paid on the party's selected titles, less
        // reversals, whatever the date. Imprime tests this same value before printing.
        valor = valorDe(Q_Pagamento->FieldByName("VALOR_PAGO").Value());
        if (layout == Layout::F) {
          TQuery& f = *Q_FormaPagamento;
          for (int k = 1; k <= f.RecordCount(); ++k) {
            platform::db::TRowReader linha(f, k);
            formas.push_back(texto(f, "TIPO") + "  " + texto(f, "DOCUMENTO") + "  " + texto(f, "DATA") + "  " +
                             texto(f, "VALOR"));
          }
          // OBSERVACAO is the party's concatenated text from Q_Recibo, so F needs one entry, where
          // C collects one per payment.
          observacoes.push_back(texto(rec, "OBSERVACAO"));
        }
      }
      const std::string empresa = texto(emp, "RAZAO_SOCIAL");
      // Figures and words come from the same `valor`, so they can't disagree on the amount beyond
      // the rounding to cents.
      const std::string declaracao =
          (layout == Layout::F ? "DECLARO, para os devidos fins de direito, ter recebido da empresa "
                               : "DECLARO, para os devidos fins de direito, ter recebido da firma ") +
          empresa + " a importância líquida de R$ " + reais(valor) + " " + PorExtenso(valor) + " " + sentenca;
      // Layout F alone looks at the row's state; for the others the left side is already true and
      // the closing is the full discharge.
      const bool liquidada = layout != Layout::F || valorDe(rec.FieldByName("BAIXA_LIQUIDADA").Value()) != 0;
      const std::string cidade = layout == Layout::F ? texto(emp, "CIDADE_UF") : texto(rec, "CIDADE_EMPRESA");
      // The texts are made once above and written to both copies, so the two halves of the page
      // are identical but for the copy's name.
      for (Via& v : d->vias[int(layout)]) {
        relatorio::Logotipo(v.logo);
        v.empresa->Caption = empresa;
        v.filial->Caption = texto(emp, "FILIAL");
        v.cidadeCep->Caption = texto(emp, "ENDERECO");
        v.fone->Caption = "Fone/Fax: " + texto(emp, "FAX");
        // The formatted columns exist because Q_Empresa_Report was built with sqlEmpresa(true);
        // Q_Firma's query doesn't have them.
        if (layout == Layout::F) {
          v.inscricao->Caption = "Inscrição Estadual: " + texto(emp, "INSCRICAO_ESTADUAL_FORMATADO");
          v.cnpj->Caption = "CNPJ: " + texto(emp, "CGC_FORMATADO");
        } else {
          v.inscricao->Caption = "Inscr. Est.: " + texto(emp, "INSCRICAO_ESTADUAL");
          v.cnpj->Caption = "CNPJ: " + texto(emp, "CGC");
        }
        v.valor->Caption = reais(valor);
        poeLinhas(v.declaracao, {declaracao});
        poeLinhas(v.titulos, {"Título(s): " + texto(rec, "NUMERO_TITULO")});
        poeLinhas(v.emissoes, {(layout == Layout::F ? "Data de Emissão: " : "Emissão(ões): ") + texto(rec, "EMISSAO")});
        // Called for every layout, though only E has this memo: poeLinhas ignores a null one. The
        // same holds for `formas`, `numeros` and `observacoes` below.
        poeLinhas(v.vencimentos, {"Vencimento(s): " + texto(rec, "VENCIMENTO")});
        poeLinhas(v.formas, formas);
        poeLinhas(v.numeros, numeros);
        poeLinhas(v.observacoes, observacoes);
        poeLinhas(v.fecho, {liquidada ? kFechoTotal : kFechoParcial});
        // ATUAL_EMISSAO is the date chosen in the dialog for layout C and today for B, E and F,
        // already spelled out by the query.
        v.local->Caption = cidade + ", " + texto(rec, "ATUAL_EMISSAO");
        v.nome->Caption = "Nome: " + texto(rec, "RAZAO_SOCIAL_FORNECEDOR");
        v.endereco->Caption = "Endereço: " + texto(rec, "ENDERECO_FORNECEDOR");
        v.cidade->Caption = "Cidade: " + texto(rec, "CIDADE_FORNECEDOR");
        v.documento->Caption = "CPF/CNPJ: " + texto(rec, "CGC");
      }
    };
  }
}

// Layout D splits one receipt over three bands, so the list of payments in the middle can grow
// while the header and the signature print around it.
void TF_Titulo_Pagar_DataPagamento::montaLayoutD() {
  relatorio::Montador m{this, 1000};
  ppReport3 = relatorio::Novo(this, "ppReport3", "Recibo", &d->dsRecibo);
  auto* cabecalho = new TppGroupHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  auto* rodape = new TppGroupFooterBand(this);
  cabecalho->SetName("ppReport3Cabecalho");
  detalhe->SetName("ppReport3Detalhe");
  rodape->SetName("ppReport3Rodape");
  cabecalho->Height = 150;
  detalhe->Height = 100;
  rodape->Height = 156;
  for (TReportBand* b : std::initializer_list<TReportBand*>{cabecalho, detalhe, rodape}) b->SetReport(ppReport3);
  // The header and footer belong to the party's group and print around its detail rows, in
  // contrast to montaRecibos, where the whole receipt is in the detail.
  TppGroup grupo;
  grupo.FieldName = "PARTE";
  grupo.Header = cabecalho;
  grupo.Footer = rodape;
  grupo.KeepTogether = true;
  ppReport3->Groups.push_back(grupo);
  // the header: the company block, the amount, the declaration
  Via c = montaVia(m, cabecalho, 0, Layout::D, nullptr);
  // montaVia lays a whole copy out: the header keeps its top, the footer gets its own bottom
  for (TReportText* t : std::initializer_list<TReportText*>{c.titulos, c.emissoes, c.fecho, c.local, c.nome, c.endereco,
                                                            c.cidade, c.documento})
    t->Enabled = false;
  // Hides what the Via doesn't name, such as the signature line (436) and "Assinatura" (438). The
  // company block, the amount box and the declaration, which starts at 92, stay visible.
  for (int i = 0; i < cabecalho->ElementCount(); ++i)
    if (cabecalho->Elements(i)->Top >= 200) cabecalho->Elements(i)->Enabled = false;
  // the detail: the titles and emissions, then every payment of the date (the band grows with them)
  auto* titulos = m.memo(detalhe, 0, 0, relatorio::kLargura, 2);
  auto* emissoes = m.memo(detalhe, 0, 34, relatorio::kLargura, 2);
  m.rotulo(detalhe, "Através das formas de pagamento:", 0, 68, 300)->Font.Style = fsBold;
  auto* formas = m.memo(detalhe, 12, 84, relatorio::kLargura - 12, 1);
  // Designed one line high and stretched at print time, so D lists all the day's payments where
  // layout C stops at four.
  formas->Stretch = true;
  // the footer: the closing sentence, the place, "1ª Via" and the signature
  Via f = montaVia(m, rodape, 10 - kFecho, Layout::D, "1ª Via");
  // With y0 = 10 - 372 = -362 the closing sentence lands at 10, the place at 42, the signature
  // line at 74 and the document at 136, within the band's 156. The upper part of the copy falls at
  // negative positions and is switched off here.
  for (int i = 0; i < rodape->ElementCount(); ++i)
    if (rodape->Elements(i)->Top < 10) rodape->Elements(i)->Enabled = false;
  // Prints first for a party, so it opens the party's queries for the detail band too, and fills
  // the footer's texts while Q_Recibo is on a row of that party.
  cabecalho->BeforePrint = [this, c, f](TObject*) mutable {
    abreParte();
    TQuery& rec = *Q_Recibo;
    TQuery& emp = *Q_Empresa_Report;
    TQuery& h = *Q_HistoricoPagamento;
    double valor = 0;
    std::string sentenca;
    // Without a payment on the day the amount stays 0 and the sentence empty; frasePorBaixa may
    // not be called without a row.
    if (h.Active() && !h.IsEmpty()) {
      platform::db::TRowReader linha(h, 1);
      sentenca = frasePorBaixa(h, valor);
    }
    v_valor_titulo = valor;
    relatorio::Logotipo(c.logo);
    c.empresa->Caption = texto(emp, "RAZAO_SOCIAL");
    c.filial->Caption = texto(emp, "FILIAL");
    c.cidadeCep->Caption = texto(emp, "ENDERECO");
    c.fone->Caption = "Fone/Fax: " + texto(emp, "FAX");
    c.inscricao->Caption = "Inscr. Est.: " + texto(emp, "INSCRICAO_ESTADUAL");
    c.cnpj->Caption = "CNPJ: " + texto(emp, "CGC");
    c.valor->Caption = reais(valor);
    poeLinhas(c.declaracao, {"DECLARO, para os devidos fins de direito, ter recebido da firma " +
                                 texto(emp, "RAZAO_SOCIAL") + " a importância líquida de R$ " + reais(valor) + " " +
                                 PorExtenso(valor) + " " + sentenca});
    poeLinhas(f.fecho, {kFechoTotal});
    f.local->Caption = texto(rec, "CIDADE_EMPRESA") + ", " + texto(rec, "ATUAL_EMISSAO");
    f.nome->Caption = "Nome: " + texto(rec, "RAZAO_SOCIAL_FORNECEDOR");
    f.endereco->Caption = "Endereço: " + texto(rec, "ENDERECO_FORNECEDOR");
    f.cidade->Caption = "Cidade: " + texto(rec, "CIDADE_FORNECEDOR");
    f.documento->Caption = "CPF/CNPJ: " + texto(rec, "CGC");
  };
  // Relies on the header's hook having called abreParte for this party, and doesn't reopen
  // anything itself.
  detalhe->BeforePrint = [this, formas, titulos, emissoes](TObject*) {
    TQuery& rec = *Q_Recibo;
    TQuery& h = *Q_HistoricoPagamento;
    std::vector<std::string> linhas;
    for (int k = 1; h.Active() && k <= h.RecordCount(); ++k) {
      platform::db::TRowReader linha(h, k);
      linhas.push_back(texto(h, "DESCRICAO"));
    }
    poeLinhas(formas, linhas);
    poeLinhas(titulos, {"Título(s): " + texto(rec, "NUMERO_TITULO")});
    poeLinhas(emissoes, {"Emissão(ões): " + texto(rec, "EMISSAO")});
  };
}

// One receipt per title, half a page high. Nearly all of it is fields bound straight to
// Q_Recibo_layoutA; the amount in words is the one text that needs a hook.
void TF_Titulo_Pagar_DataPagamento::montaLayoutA() {
  relatorio::Montador m{this, 2000};
  ppReport4 = relatorio::Novo(this, "ppReport4", "Recibo", &d->dsReciboA);
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppReport4Detalhe");
  detalhe->Height = 525;
  detalhe->SetReport(ppReport4);
  TDataSet* a = Q_Recibo_layoutA;
  auto* titulo = m.rotulo(detalhe, "R E C I B O", 0, 0, relatorio::kLargura);
  titulo->Alignment = TAlignment::taCenter;
  titulo->Font.Size = 14;
  titulo->Font.Style = fsBold;
  titulo->Height = 24;
  // The four amounts stand at 40, 58, 76 and 94, which leaves them clear of the "Recebemos de"
  // line at 130.
  int y = 40;
  for (auto [rotulo, campo] : {std::pair{"VALOR .....................", "VALOR"},
                               std::pair{"ACRÉSCIMOS..........", "ACRESCIMOS"},
                               std::pair{"DESCONTOS...........", "DESCONTOS"},
                               std::pair{"LÍQUIDO...................", "VALOR_LIQUIDO"}}) {
    m.rotulo(detalhe, rotulo, 440, y, 170);
    m.rotulo(detalhe, "R$", 612, y, 24);
    // The field shows the amount through its DisplayFormat, set each time the query opens.
    m.campo(detalhe, a, campo, 636, y, 110)->Alignment = TAlignment::taRightJustify;
    y += 18;
  }
  m.campo(detalhe, a, "RECEBEMOS_DE", 0, 130, relatorio::kLargura)->Font.Style = fsBold;
  m.rotulo(detalhe, "A Importância de :", 0, 154, 120);
  auto* extenso = m.memo(detalhe, 124, 154, relatorio::kLargura - 124, 2);
  m.rotulo(detalhe, "Referente a:", 0, 192, 120);
  m.campo(detalhe, a, "NUMERO_TITULO", 124, 192, 400);
  // Three columns of 120 pixels at 0, 130 and 260, each with its heading above the value.
  int x = 0;
  for (auto [rotulo, campo] : {std::pair{"BANCO", "CODIGO_BANCO"}, std::pair{"AGENCIA", "CODIGO_AGENCIA"},
                               std::pair{"C/ CORRENTE", "CONTA_CORRENTE_FORNECEDOR"}}) {
    m.rotulo(detalhe, rotulo, x, 222, 120)->Font.Style = fsBold;
    m.campo(detalhe, a, campo, x, 238, 120);
    x += 130;
  }
  m.campo(detalhe, a, "RAZAO_SOCIAL", 0, 272, 560);
  m.campo(detalhe, a, "ENDERECO", 0, 288, 560);
  m.campo(detalhe, a, "CIDADE", 0, 304, 300);
  m.campo(detalhe, a, "UF", 304, 304, 40);
  m.rotulo(detalhe, "CNPJ/CPF:", 0, 320, 70);
  m.campo(detalhe, a, "CGC", 72, 320, 200);
  m.rotulo(detalhe, "FONE:", 300, 320, 44);
  m.campo(detalhe, a, "FONE", 346, 320, 160);
  auto* data = m.campo(detalhe, a, "DATA_VENCIMENTO_DESC", 200, 360, relatorio::kLargura - 200);
  data->Alignment = TAlignment::taRightJustify;
  m.traco<TppLine>(detalhe, 300, 420, 446, 2);
  auto* corte = m.traco<TppLine>(detalhe, 0, 516, relatorio::kLargura, 2);
  corte->PenColor = clGray;
  // The query stands on the title being printed, so the words match the VALOR shown at the top of
  // the same receipt.
  detalhe->BeforePrint = [this, extenso](TObject*) {
    poeLinhas(extenso, {PorExtenso(valorDe(Q_Recibo_layoutA->FieldByName("VALOR").Value()))});
  };
}

// Binds the three party queries to the current row of Q_Recibo, which must be open and not empty.
// Imprime calls it to test for payments, and the hooks call it again for the party about to be
// printed.
void TF_Titulo_Pagar_DataPagamento::abreParte() {
  TQuery& rec = *Q_Recibo;
  const Variant fornecedor = rec.FieldByName("CODIGO_FORNECEDOR").Value();
  const Variant cliente = rec.FieldByName("CODIGO_CLIENTE").Value();
  for (TQuery* q : {Q_Pagamento, Q_FormaPagamento, Q_HistoricoPagamento}) {
    // Closed first so that Open runs the query again with the new party and the new selection.
    q->Close();
    q->ParamByName("CODIGO_FORNECEDOR").SetValue(fornecedor);
    q->ParamByName("CODIGO_CLIENTE").SetValue(cliente);
    // Q_Pagamento is the only one of the three whose SQL has this parameter.
    if (q == Q_Pagamento) q->ParamByName("LISTA_VALOR_LIQUIDADO").SetValue(Variant(v_lista_valor_liquidado));
    if (q == Q_HistoricoPagamento) {
      // With no date (layouts B, E and F) the history stays closed, its old rows already gone
      // through the Close above. Code shared with those layouts must check Active() before reading
      // it.
      if (d->data.IsClear()) continue;
      q->ParamByName("DATA").SetValue(d->data);
    }
    q->Open();
  }
}

// ---- printing ----------------------------------------------------------------------------------

void TF_Titulo_Pagar_DataPagamento::Imprime(TDataSet& cursor, bool tela) {
  // The company comes from the list's current title and serves the whole run, whichever titles are
  // selected.
  const Variant empresa = cursor.FieldByName("CODIGO_EMPRESA").Value();
  for (TQuery* q : {Q_Empresa_Report, Q_Firma}) {
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
    q->Open();
  }
  // Read at each print, so a changed setting takes effect without recreating the form.
  const Variant config = core::BuscaConfiguracao("IMPRIME_RECIBO_PAGAR");
  d->layout = layoutDe(config.IsClear() ? std::string() : platform::Trim(config.AsString()));
  // The form lives on between prints. A date left from an earlier run with C or D would reach
  // Q_Recibo and the payment history of a layout that has none.
  d->data = Variant::Null();
  TppReport* report = nullptr;
  // Layout A asks for no date and doesn't test for payments. The query is closed and opened again
  // to pick up the new rows of CLAUSULA_IN.
  if (d->layout == Layout::A) {
    Q_Recibo_layoutA->Close();
    Q_Recibo_layoutA->Open();
    report = ppReport4;
  } else {
    const bool comData = d->layout == Layout::C || d->layout == Layout::D;
    if (comData) {
      // the dialog, preset to the latest payment of the cursor's title
      const Variant ultimo = detalhe::busca(
          "SELECT /*PRG #4043*/ MAX(D) FROM (\n"
          "SELECT P.DATA D FROM TALVO_FIN.PAGAMENTO_TITULO P, TALVO_FIN.TIPO_BAIXA B\n"
          " WHERE P.SEQUENCIAL_TITULO_PAGAR = :t AND B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA AND " +
              std::string(kTipoRecibo) +
              "\nUNION ALL\n"
              "SELECT P.DATA FROM TALVO_FIN.PAGAMENTO_FATURA P, TALVO_FIN.TIPO_BAIXA B\n"
              " WHERE P.SEQUENCIAL_TITULO_PAGAR = :t AND B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA AND " +
              kTipoRecibo + ")",
          {{"t", cursor.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}});
      // The next line formats `ultimo` as a date, so this relies on recusa not returning.
      if (ultimo.IsClear()) detalhe::recusa("Não existe Pagamento nesta data!");
      data_pagamento->SetText(platform::FormatDateTime("dd/mm/yyyy", ultimo.AsFloat()));
      // Cancelling leaves here, before Q_Recibo is touched.
      if (ShowModal() != mrOk) return;
      // a date out of range is today's
      platform::TDateTime dia = 0;
      // The result isn't tested because B_OKClick accepts only a readable date. Should the text
      // fail all the same, `dia` stays 0, which is before 1970 and becomes today below.
      platform::TryStrToDate(platform::Trim(data_pagamento->Text()), dia);
      const double hoje = std::floor(platform::Now());
      // Accepted from 01/01/1970 to 3650 days from today, both included: 01/01/1960 becomes today.
      // floor removes the time of day.
      d->data = dia >= platform::EncodeDate(1970, 1, 1) && dia <= hoje + 3650 ? Variant::FromDate(std::floor(dia))
                                                                                : Variant::FromDate(hoje);
    }
    TQuery& rec = *Q_Recibo;
    rec.Close();
    // Null for B, E and F, which the SQL reads as today. :DATA_TITULOS gets the same value, but
    // goes to the package functions as it is, without that replacement.
    rec.ParamByName("DATA").SetValue(d->data);
    rec.ParamByName("DATA_TITULOS").SetValue(d->data);
    // 1 restricts the titles to those paid on the day; 0 lets all the selected ones through.
    rec.ParamByName("COM_DATA").SetValue(Variant(comData ? 1 : 0));
    rec.ParamByName("LISTA_VALOR_LIQUIDADO").SetValue(Variant(v_lista_valor_liquidado));
    rec.Open();
    // Tested before any report starts, on the party of the first row. An empty Q_Recibo leaves 0
    // and is refused too, as is a payment of 100 fully reversed (100 - 100 = 0).
    double pago = 0;
    if (!rec.IsEmpty()) {
      abreParte();
      pago = valorDe(Q_Pagamento->FieldByName("VALOR_PAGO").Value());
    }
    if (pago <= 0)
      detalhe::recusa("Não existe pagamento para o título " + cursor.FieldByName("NUMERO_TITULO").AsString() + "!");
    // A was handled above, so the default can only be F.
    switch (d->layout) {
      case Layout::B: report = ppReport1; break;
      case Layout::C: report = ppReport2; break;
      case Layout::D: report = ppReport3; break;
      case Layout::E: report = ppReport5; break;
      default: report = ppRLayout_F; break;
    }
  }
  if (!tela) {
    // Set on each run because the report objects are reused and keep the device of the last one.
    report->DeviceType = "Printer";
    report->Print();
    return;
  }
  report->DeviceType = "Screen";
  auto* preview = Create<core::TF_Preview>(Owner());
  // Frees the preview when Execute returns and also when it throws.
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(report);
}

// ---- the list's button ---------------------------------------------------------------------------

void TF_Titulo_Pagar::B_ReciboClick(TObject* Sender) {
  // Stores the selected titles under key 0 of CLAUSULA_IN, then hands the list's query to Imprime,
  // which reads its current row.
  TQuery& q = *Q_TituloPagar;
  if (!q.Active() || q.IsEmpty()) return;
  // The current row must itself be selected because Imprime takes the company, the preset date and
  // the title number of its message from it.
  if (DBGrid1->SelectedRows().empty() || !DBGrid1->CurrentRowSelected())
    detalhe::recusa("ATENÇÃO: É necessário selecionar o(s) Título(s) !", TMsgDlgType::mtInformation, DBGrid1);
  // Without this, titles of an earlier selection would be printed along with the new ones.
  core::LimpaClausulaIn(0);
  {
    // The inner block ends before Imprime is called, so by then the guard has put the cursor back
    // on the row the user was on.
    const platform::db::TBookmark volta = q.GetBookmark();
    // Keeps the grid from following the cursor through the selected rows.
    q.DisableControls();
    // Also runs if an insert throws. The cursor returns first, while the controls are still off,
    // so the grid shows no jump.
    platform::UndoGuard guarda([&q, volta] {
      q.GotoBookmark(volta);
      q.EnableControls();
    });
    for (const platform::db::TBookmark& b : DBGrid1->SelectedRows()) {
      q.GotoBookmark(b);
      core::InsereClausulaIn(0, q.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
    }
  }
  // Owned by this list form, and reused on the next click while it exists.
  if (!F_Titulo_Pagar_DataPagamento) F_Titulo_Pagar_DataPagamento = Create<TF_Titulo_Pagar_DataPagamento>(this);
  // B_Recibo opens the preview; a click that comes from another control prints directly.
  F_Titulo_Pagar_DataPagamento->Imprime(q, Sender == B_Recibo);
}

}  // namespace payables
