// U_Nota_Entrada_Detalhe_Novo_SQL.cpp - the statements of the entry-invoice
// record editor, Oracle SQL as the server takes it.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"

namespace entry_invoice {

namespace sql_editor {

// Builds the SQL texts the entry-invoice editor reads with: payables, cattle purchase orders, NF-e
// number, occurrence reports, freight letter and source invoice. The functions keep no state and
// run nothing; they return a statement whose colon names are the parameters that must be bound
// before it is opened. Where a statement joins two branches, both are built from one shared column
// list, so a column added there reaches both. ContaContabil takes its text from the financial
// distribution instead of holding its own.
std::string TituloPagar() {
  // Ends in a comma because each branch appends its own VALOR_TITULO and VALOR_TOTAL. The final
  // ORDER BY 7, 1 counts positions in this list: 7 is DATA_VENCIMENTO and 1 is
  // SEQUENCIAL_TITULO_PAGAR, so inserting a column before the due date changes the sort.
  const std::string colunas =
      "SELECT /*PRG #1754*/ T.SEQUENCIAL_TITULO_PAGAR, T.SEQUENCIAL_NOTA_ENTRADA, T.NUMERO_TITULO, T.VALOR,\n"
      "       T.SITUACAO_APROVACAO, T.ORIGEM, T.DATA_VENCIMENTO, I.CIFRA, T.MORA_DIARIA, T.MULTA, T.VALOR_PAGO,\n"
      "       T.DESPESAS, T.ABATIMENTO, T.DESCONTO, T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.CODIGO_EMPRESA,\n"
      "       T.CODIGO_FORNECEDOR,\n";
  // The first branch takes payables that carry the invoice key and have no row in
  // VENCIMENTOS_NOTA; the second takes those linked through that table, with the linked amount as
  // value. The NOT EXISTS keeps a payable out of both at once, which UNION ALL would not.
  // VALOR_TOTAL sums its own branch only: direct payables of 100 and 50 both show 150, and one
  // linked amount of 30 shows 30.
  return colunas +
         "       T.VALOR VALOR_TITULO,\n"
         "       (SELECT SUM(X.VALOR) FROM TALVO_FIN.V_TITULO_PAGAR X\n"
         "         WHERE X.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "           AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                            WHERE V.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR)) VALOR_TOTAL\n"
         "  FROM TALVO_FIN.V_TITULO_PAGAR T, TALVO_FIN.INDICE I\n"
         " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND I.CODIGO_INDICE(+) = T.CODIGO_INDICE\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                    WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
         "UNION ALL\n" +
         colunas +
         "       VN.VALOR_PAGO VALOR_TITULO,\n"
         "       (SELECT SUM(Y.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA Y\n"
         "         WHERE Y.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA) VALOR_TOTAL\n"
         "  FROM TALVO_FIN.V_TITULO_PAGAR T, TALVO_FIN.INDICE I, TALVO_MAT.VENCIMENTOS_NOTA VN\n"
         " WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND T.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND I.CODIGO_INDICE(+) = T.CODIGO_INDICE\n"
         " ORDER BY 7, 1";
}

std::string OrdCompAnimais() {
  // The outer joins form a chain: a link row stays in the list even when its order, property,
  // rancher or entity is missing, with nulls in those columns. A plain equality anywhere along the
  // chain would drop the row.
  return "SELECT /*PRG #1754*/ A.ID_NOTA_ENTRADA_ORD_COMP_GADO, A.SEQUENCIAL_NOTA_ENTRADA, A.ID_ORDEM_COMPRA_GADO,\n"
         "       O.VALOR_TOTAL, P.DESCRICAO PROPRIEDADE, E.NOME PECUARISTA\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO A, TALVO_PEC.ORDEM_COMPRA_GADO O,\n"
         "       TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_PEC.PECUARISTA PE, TALVO_VEN.ENTIDADE E\n"
         " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND O.ID_ORDEM_COMPRA_GADO(+) = A.ID_ORDEM_COMPRA_GADO\n"
         "   AND P.ID_PROPRIEDADE_RURAL(+) = O.ID_PROPRIEDADE_RURAL\n"
         "   AND PE.ID_PECUARISTA(+) = P.ID_PECUARISTA\n"
         "   AND E.ID_ENTIDADE(+) = PE.ID_ENTIDADE\n"
         " ORDER BY A.ID_NOTA_ENTRADA_ORD_COMP_GADO";
}

std::string NumeroNFe() {
  return "SELECT /*PRG #1753*/ TALVO_MAT.GERAR_NUMERO_NFE(:CODIGO_EMPRESA,:TIPO_NOTA) NUMERO_NOTA FROM DUAL";
}

// The account whose CONTA is the commitment (the financial distribution's query).
std::string ContaContabil() { return distribuicao::SqlContaContabil("/*PRG #1754*/"); }

// The occurrence reports linked to the invoice: their sales invoice found by the sales
// order, or by the invoice itself for the return options 'C' and 'N'.
std::string BO() {
  // The text stops inside the WHERE clause, so each branch must continue with AND. A report whose
  // OPERACAO is null is left out too, since a comparison with null is not true.
  const std::string colunas =
      "SELECT /*PRG #1754*/ B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, S.NOTA_SAIDA NF,\n"
      "       DECODE(B.OPERACAO, 'I', 'Integral', 'Parcial') TIPO_DEVOLUCAO,\n"
      "       DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') DESC_RECEPCAO_FISICA\n"
      "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_MAT.NOTA_SAIDA S\n"
      " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND B.OPERACAO <> 'R'\n";
  // UNION, not UNION ALL: a report that reaches the same sales invoice by both routes is listed
  // once. The joins are plain, so a report with no sales invoice by either route does not appear.
  return colunas + "   AND S.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO\n"
                   "UNION\n" +
         colunas + "   AND B.OPCAO_DEVOLUCAO IN ('C', 'N')\n"
                   "   AND S.SEQUENCIAL_NOTA_SAIDA = B.SEQUENCIAL_NOTA_SAIDA\n"
                   " ORDER BY 1";
}

std::string VerificaNotasReferenciadas() {
  return "SELECT /*PRG #1753*/ TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:SEQUENCIAL_NOTA_ENTRADA)\n"
         "       REFERENCIADA FROM DUAL";
}

std::string CartaFrete() {
  // The shown number is series and document number run together and padded to 13 digits: series 1
  // with number 2345 gives 0000000012345. The join to CTE is plain, so a letter without its CT-e
  // returns no row.
  return "SELECT /*PRG #1753*/ C.SEQUENCIAL_CARTA_FRETE, C.ID_CTE,\n"
         "       LPAD(TO_CHAR(T.SERIE) || TO_CHAR(T.NUMERO_DOCUMENTO), 13, '0') NUMERO_CARTA_FRETE,\n"
         "       T.DATA_EMISSAO, T.VALOR_PRESTACAO_SERVICO_TOTAL\n"
         "  FROM TALVO_FIS.CTE_CARTA_FRETE C, TALVO_FIS.CTE T\n"
         " WHERE C.SEQUENCIAL_CARTA_FRETE = :SEQUENCIAL_CARTA_FRETE\n"
         "   AND T.ID_CTE = C.ID_CTE";
}

std::string BuscaNFOrigem() {
  // Two different return flags are at work. The bound DEVOLUCAO decides which column the party
  // code is compared with: 0 the supplier, anything else the customer. The returned COD_CLI_FOR
  // and DEVOLUCAO follow the category of the invoice found, a missing category counting as 0.
  // Several matches come lowest key first.
  return "SELECT /*PRG #1753*/ N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.NOTA_ENTRADA, N.SERIE,\n"
         "       N.NOTA_COMPLEMENTO, N.SERIE_COMPLEMENTO,\n"
         "       DECODE(NVL(T.DEVOLUCAO, 0), 0, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) COD_CLI_FOR,\n"
         "       NVL(T.DEVOLUCAO, 0) DEVOLUCAO\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T\n"
         " WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
         "   AND N.NOTA_ENTRADA = :NOTA_COMPLEMENTO\n"
         "   AND N.SERIE = :SERIE_COMPLEMENTO\n"
         "   AND DECODE(:DEVOLUCAO, 0, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) = :COD_CLI_FOR\n"
         "   AND T.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
         " ORDER BY N.SEQUENCIAL_NOTA_ENTRADA";
}

}  // namespace sql_editor

}  // namespace entry_invoice
