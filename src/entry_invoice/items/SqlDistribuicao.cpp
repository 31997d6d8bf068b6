// SqlDistribuicao.cpp - statement pieces of the cost distributions.
#include "entry_invoice/items/SqlDistribuicao.h"

#include <cmath>
#include <cstdio>

namespace entry_invoice {

namespace distribuicao {

// Formats without decimals, so 12.0 gives "12" and a fraction is rounded, not cut: 12.7 gives
// "13". NaN and infinity become "0", because their printed text would not be a number in the
// statement.
std::string Literal(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", std::isfinite(v) ? v : 0.0);
  return b;
}

// The outer parentheses keep the OR together when a caller joins this with AND; without them the
// other conditions would bind to one side only. Both arguments are spliced in as they stand, and
// empresa appears twice.
std::string EmpresaOuFilial(const std::string& alias, const std::string& empresa) {
  return "(" + alias + ".CODIGO_EMPRESA = " + empresa + " OR " + alias +
         ".CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = " +
         empresa + "))";
}

// The text starts with AND and refers to CC, so it must follow an existing WHERE condition in a
// statement that gives the account table that alias. EXISTS keeps an account to one row however
// many distribution rows or items match.
std::string CondicaoReferenciada(int referenciada, const std::string& nota, const std::string& empresa) {
  if (referenciada == 1)
    return "\n   AND EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS DR, TALVO_MAT.NOTA_ENTRADA_CUSTO NR"
           " WHERE DR.SEQUENCIAL_NOTA_ENTRADA = " + nota +
           " AND NR.SEQUENCIAL_NOTA_ENTRADA = DR.NOTA_ENTRADA_RELACIONADA"
           " AND NR.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL)";
  // Goes from the invoice's items to their materials, then by family and group to the expense
  // account set for empresa.
  if (referenciada == 2)
    return "\n   AND EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA IR, TALVO_MAT.MATERIAL MR,"
           " TALVO_MAT.GRUPO_CONTA_CONTABIL GR WHERE IR.SEQUENCIAL_NOTA_ENTRADA = " + nota +
           " AND MR.CODIGO_MATERIAL = IR.CODIGO_MATERIAL AND GR.CODIGO_EMPRESA = " + empresa +
           " AND GR.CODIGO_FAMILIA = MR.CODIGO_FAMILIA AND GR.CODIGO_GRUPO = MR.CODIGO_GRUPO"
           " AND GR.CONTA_DESPESA_ESTOQUE = CC.CODIGO_CONTA_CONTABIL)";
  // Any other value adds no restriction.
  return {};
}

// Needs a non-null tag, which lands directly after SELECT and must be valid there.
std::string SqlContaContabil(const char* tag) {
  const std::string objetos =
      "(SELECT COUNT(*) FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_CONTA_CONTABIL = "
      "CC.CODIGO_CONTA_CONTABIL)";
  // MIN makes the subquery return a single value; the CASE uses it only when the count is 1. With
  // two cost objects, POSSUI_OBJETO_CUSTO is 2 and the code and description are null.
  const std::string unico =
      "(SELECT MIN(CO.CODIGO_OBJETO_CUSTO) FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE "
      "CO.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL)";
  // Several accounts can match, so order matters: DECODE ranks the company's own as 0 and others
  // as 1, then the lowest key comes first.
  return std::string("SELECT ") + tag + " CC.CONTA CODIGO_EMPENHO, NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n" +
         "       " + objetos + " POSSUI_OBJETO_CUSTO,\n" +
         "       CASE WHEN " + objetos + " = 1 THEN " + unico + " END CODIGO_OBJETO_CUSTO,\n" +
         "       CASE WHEN " + objetos + " = 1 THEN (SELECT O.DESCRICAO FROM TALVO_GER.OBJETO_CUSTO O\n" +
         "         WHERE O.CODIGO_OBJETO_CUSTO = " + unico + ") END DESCRICAO,\n" +
         "       CC.CODIGO_CONTA_CONTABIL, CC.CONTA\n" +
         "  FROM TALVO_FIS.CONTA_CONTABIL CC\n" +
         " WHERE CC.CONTA = :CODIGO_EMPENHO\n" +
         "   AND " + EmpresaOuFilial("CC", ":CODIGO_EMPRESA") + "\n" +
         " ORDER BY DECODE(CC.CODIGO_EMPRESA, :CODIGO_EMPRESA, 0, 1), CC.CODIGO_CONTA_CONTABIL";
}

}  // namespace distribuicao

}  // namespace entry_invoice
