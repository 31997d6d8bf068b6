// U_Nota_Entrada_Detalhe_Novo_SQL.cpp - the statements of the entry-invoice
// record editor, Oracle SQL as the server takes it.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"

namespace entry_invoice {

namespace sql_editor {

std::string TituloPagar() {
  return "SELECT /*PRG #1753*/ T.SEQUENCIAL_TITULO_PAGAR, T.SEQUENCIAL_NOTA_ENTRADA, T.NUMERO_TITULO, T.VALOR\n"
         "  FROM TALVO_FIN.TITULO_PAGAR T\n"
         " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         " ORDER BY T.SEQUENCIAL_TITULO_PAGAR";
}

std::string OrdCompAnimais() {
  return "SELECT /*PRG #1753*/ A.ID_ORDEM_COMPRA_ANIMAL, A.SEQUENCIAL_NOTA_ENTRADA, A.QUANTIDADE\n"
         "  FROM TALVO_MAT.ORDEM_COMPRA_ANIMAIS A\n"
         " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA";
}

std::string NumeroNFe() {
  return "SELECT /*PRG #1753*/ TALVO_MAT.GERAR_NUMERO_NFE(:CODIGO_EMPRESA,:TIPO_NOTA) NUMERO_NOTA FROM DUAL";
}

// The account whose CONTA is the commitment, of the invoice's company or of
// a company it is a branch of; its cost centre flag and its cost objects.
std::string ContaContabil() {
  return "SELECT /*PRG #1753*/ C.CODIGO_CONTA_CONTABIL, NVL(C.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n"
         "       (SELECT COUNT(*) FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
         "         WHERE CO.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO\n"
         "  FROM TALVO_FIS.CONTA_CONTABIL C\n"
         " WHERE C.CONTA = :CONTA\n"
         "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
         "        OR C.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI\n"
         "                                 WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))\n"
         " ORDER BY DECODE(C.CODIGO_EMPRESA, :CODIGO_EMPRESA, 0, 1), C.CODIGO_CONTA_CONTABIL";
}

// The occurrence reports linked to the invoice: their sales invoice found by the sales
// order, or by the invoice itself for the return options 'C' and 'N'.
std::string BO() {
  const std::string colunas =
      "SELECT /*PRG #1754*/ B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, S.NOTA_SAIDA NF,\n"
      "       DECODE(B.OPERACAO, 'I', 'Integral', 'Parcial') TIPO_DEVOLUCAO,\n"
      "       DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') DESC_RECEPCAO_FISICA\n"
      "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_MAT.NOTA_SAIDA S\n"
      " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND B.OPERACAO <> 'R'\n";
  return colunas + "   AND S.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO\n"
                   "UNION\n" +
         colunas + "   AND B.OPCAO_DEVOLUCAO IN ('C', 'N')\n"
                   "   AND S.SEQUENCIAL_NOTA_SAIDA = B.SEQUENCIAL_NOTA_SAIDA\n"
                   " ORDER BY 1";
}

std::string VerificaNotasReferenciadas() {
  return "SELECT /*PRG #1753*/ 1 REFERENCIADA FROM DUAL\n"
         " WHERE TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:SEQUENCIAL_NOTA_ENTRADA) = 1";
}

std::string BuscaNFOrigem() {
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
