// RecepcaoFisica.cpp - the eight sources of the physical-reception comparison.
#include "suite/RecepcaoFisica.h"

namespace suite {

namespace {

constexpr const char* kMedidas[] = {"PESO_RECEPCAO",       "QTDE_RECEPCAO",       "PESO_REFATURAMENTO",
                                    "QTDE_REFATURAMENTO",  "PESO_NF_COMPLEMENTO", "QTDE_NF_COMPLEMENTO",
                                    "PESO_NF_DEVOLUCAO",   "QTDE_NF_DEVOLUCAO",   "AJUSTE_ENTRADA",
                                    "AJUSTE_ENTRADA_PC",   "AJUSTE_SAIDA",        "AJUSTE_SAIDA_PC"};

/// Materials of the invoice's items.
constexpr const char* kMateriaisNota =
    "(SELECT IE.CODIGO_MATERIAL FROM TALVO_MAT.ITEM_ENTRADA IE WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota)";

/// The highest material among the products that are `produto` or hold it in their composition, and are
/// items of the invoice.
std::string pai(const std::string& produto) {
  return "(SELECT MAX(PP.CODIGO_MATERIAL) FROM TALVO_VEN.PRODUTO PP\n"
         "   WHERE (PP.CODIGO_PRODUTO = " + produto + "\n"
         "          OR PP.CODIGO_PRODUTO IN (SELECT CP.CODIGO_PRODUTO FROM TALVO_VEN.COMPOSICAO CP\n"
         "                                    WHERE CP.CODIGO_PRODUTO_COMPOSICAO = " + produto + "))\n"
         "     AND PP.CODIGO_MATERIAL IN " + kMateriaisNota + ")";
}

/// The material of the first of the invoice's items (in their order) whose product's composition tree
/// holds `produto` at any depth: the tree's main material.
std::string principal(const std::string& produto) {
  return "(SELECT IT.CODIGO_MATERIAL FROM TALVO_MAT.ITEM_ENTRADA IT\n"
         "   WHERE IT.SEQUENCIAL_ITEM_ENTRADA =\n"
         "         (SELECT MIN(IE.SEQUENCIAL_ITEM_ENTRADA)\n"
         "            FROM TALVO_MAT.ITEM_ENTRADA IE, TALVO_VEN.PRODUTO PE,\n"
         "                 TABLE(TALVO_VEN.PKG_PRODUTO.PPL_COMPOSICAO(PE.CODIGO_PRODUTO)) T\n"
         "           WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
         "             AND PE.CODIGO_MATERIAL = IE.CODIGO_MATERIAL\n"
         "             AND T.CODIGO_PRODUTO = " + produto + "))";
}

/// The pair `peso`/`qtde` of the measures; every other one 0.
std::string medidas(const std::string& peso, const std::string& qtde, const char* nomePeso, const char* nomeQtde) {
  std::string s;
  for (const char* m : kMedidas) {
    const std::string_view n(m);
    s += ",\n       " + (n == nomePeso ? peso : n == nomeQtde ? qtde : std::string("0")) + " " + m;
  }
  return s;
}

/// The leading columns of a branch over the product `p` and its material `m`.
std::string cabeca(const char* comentario, const std::string& paiExpr) {
  return std::string("SELECT /*") + comentario + "*/\n"
         "       M.CODIGO_MATERIAL || ' - ' || M.NOME PRODUTO, M.NOME DESCRICAO, M.CODIGO_UNIDADE_MEDIDA UNIDADE,\n"
         "       " + paiExpr + " CODIGO_MATERIAL_PAI, M.CODIGO_MATERIAL";
}

/// A reception item's quantity: the composition's when the product is shipped by composition, else 1
/// unless its shipped quantity counts (then the item's, 1 when 0).
std::string qtdeRecepcao(const std::string& p, const std::string& quantidade) {
  return "DECODE(NVL(" + p + ".ROMANEIO_COMPOSICAO, 0), 1,\n"
         "         (SELECT NVL(SUM(CQ.QUANTIDADE), 0) FROM TALVO_VEN.COMPOSICAO CQ WHERE CQ.CODIGO_PRODUTO = " + p +
         ".CODIGO_PRODUTO),\n"
         "         DECODE(NVL(" + p + ".APURACAO_QUANTIDADE_EXPEDIDA, 0), 0, 1,\n"
         "                DECODE(NVL(" + quantidade + ", 0), 0, 1, " + quantidade + ")))";
}

}  // namespace

std::string SomasRecepcaoFisica(const std::string& x) {
  std::string s;
  for (const char* m : kMedidas) {
    const std::string_view n(m);
    const bool peso = n.starts_with("PESO_") || n == "AJUSTE_ENTRADA" || n == "AJUSTE_SAIDA";
    s += ",\n       " +
         (peso ? "SUM(DECODE(" + x + ".UNIDADE, 'KG', " + x + "." + m + ", 0)) " : "SUM(" + x + "." + m + ") ") + m;
  }
  return s;
}

std::string FontesRecepcaoFisica() {
  std::string s;
  // Material items of the receptions with the invoice's number and series.
  s += cabeca("Itens Recepção Física Material", pai("P.CODIGO_PRODUTO")) +
       medidas("NVL(IR.PESO, 0)", qtdeRecepcao("P", "IR.QUANTIDADE"), "PESO_RECEPCAO", "QTDE_RECEPCAO") +
       "\n  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_VEN.RECEPCAO_PRODUTO R, TALVO_VEN.ITEM_RECEPCAO_MATERIAL IR,\n"
       "       TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND R.NUMERO_NOTA_ENTRADA = N.NOTA_ENTRADA AND R.SERIE = N.SERIE\n"
       "   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO\n"
       "   AND P.CODIGO_PRODUTO = IR.CODIGO_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Product items of the receptions of the supplier's entity; counted as the origin product when set: its
  // composition parent among the items, else the main material of the items' composition tree that holds
  // it, else its own material. CASE and COALESCE stop at the first answer (NVL and DECODE would run the
  // tree for every row).
  s += "UNION ALL\n" +
       cabeca("Itens Recepção Física Produto",
              "CASE WHEN IR.SEQUENCIAL_PRODUTO_ORIGEM IS NULL THEN PR.CODIGO_MATERIAL\n"
              "            ELSE COALESCE(" + pai("P.CODIGO_PRODUTO") + ",\n            " +
                  principal("P.CODIGO_PRODUTO") + ",\n            P.CODIGO_MATERIAL) END") +
       medidas("NVL(IR.PESO, 0)",
               "DECODE(IR.SEQUENCIAL_PRODUTO_ORIGEM, NULL, " + qtdeRecepcao("P", "IR.QUANTIDADE") +
                   ",\n         DECODE(NVL(P.APURACAO_QUANTIDADE_EXPEDIDA, 0), 0, 1, "
                   "DECODE(NVL(IR.QUANTIDADE, 0), 0, 1, IR.QUANTIDADE)))",
               "PESO_RECEPCAO", "QTDE_RECEPCAO") +
       "\n  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F, TALVO_VEN.RECEPCAO_PRODUTO R,\n"
       "       TALVO_VEN.ITEM_RECEPCAO_PRODUTO IR, TALVO_VEN.PRODUTO PR, TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
       "   AND R.NUMERO_NOTA_ENTRADA = N.NOTA_ENTRADA AND R.SERIE = N.SERIE AND R.ID_ENTIDADE = F.ID_ENTIDADE\n"
       "   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO\n"
       "   AND PR.CODIGO_PRODUTO = IR.CODIGO_PRODUTO\n"
       "   AND P.CODIGO_PRODUTO = NVL(IR.SEQUENCIAL_PRODUTO_ORIGEM, IR.CODIGO_PRODUTO)\n"
       "   AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Items of the orders rebilled for the invoice's occurrence reports without a physical reception.
  s += "UNION ALL\n" + cabeca("Itens BO Refaturamento", pai("P.CODIGO_PRODUTO")) +
       medidas("DECODE(IP.TIPO_UNIDADE, 'P', NVL(IP.QUANTIDADE, 0),\n"
               "         NVL(IP.PESO_LIQUIDO, 0) * NVL(IP.QUANTIDADE, 0)\n"
               "         / DECODE(NVL(P.UNIDADE_PESO, 'KG'), 'KG', 1, DECODE(NVL(P.QUANTIDADE_EMBALAGEM, 0), 0, 1,\n"
               "                  P.QUANTIDADE_EMBALAGEM)))",
               "DECODE(NVL(IP.QUANTIDADE_EXPEDIDA, 0), 0, 1, IP.QUANTIDADE_EXPEDIDA)", "PESO_REFATURAMENTO",
               "QTDE_REFATURAMENTO") +
       "\n  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_PEDIDO_REFATURADO BR, TALVO_VEN.ITEM_PEDIDO IP,\n"
       "       TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND NVL(B.REFATURAMENTO, 0) = 1 AND NVL(B.RECEPCAO_FISICA, 0) = 0\n"
       "   AND BR.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
       "   AND IP.NUMERO_PEDIDO = BR.NUMERO_PEDIDO\n"
       "   AND P.CODIGO_PRODUTO = IP.CODIGO_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Returned lot items of the invoice's occurrence-report items: the product's own material when an item.
  s += "UNION ALL\n" +
       cabeca("Itens Recepção Física BO", std::string("DECODE((SELECT COUNT(*) FROM ") +
                                              "TALVO_MAT.ITEM_ENTRADA IE WHERE IE.SEQUENCIAL_NOTA_ENTRADA = "
                                              ":p_sequencial_nota AND IE.CODIGO_MATERIAL = P.CODIGO_MATERIAL), 0, "
                                              "NULL, P.CODIGO_MATERIAL)") +
       medidas("NVL(IL.PESO, 0)", qtdeRecepcao("P", "IL.QUANTIDADE"), "PESO_RECEPCAO", "QTDE_RECEPCAO") +
       "\n  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI,\n"
       "       TALVO_VEN.ITEM_LOTE_DEVOLUCAO IL, TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
       "   AND IL.ID_BOLETIM_OCORRENCIA_DEV_ITEM = BI.ID_BOLETIM_OCORRENCIA_DEV_ITEM\n"
       "   AND P.CODIGO_PRODUTO = IL.CODIGO_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Items of closed complementary invoices of this one, same supplier (customer for a return category).
  s += "UNION ALL\n" + cabeca("Itens Nota Complemento", pai("P.CODIGO_PRODUTO")) +
       medidas("NVL(IC.QUANTIDADE, 0)", "NVL(IC.QUANTIDADE_CAIXA, 0)", "PESO_NF_COMPLEMENTO", "QTDE_NF_COMPLEMENTO") +
       "\n  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.NOTA_ENTRADA NC, TALVO_MAT.CATEGORIA_NOTA_ENTRADA CC,\n"
       "       TALVO_MAT.ITEM_ENTRADA IC, TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND NC.SITUACAO = 'F' AND NC.NOTA_COMPLEMENTO = N.NOTA_ENTRADA AND NC.SERIE_COMPLEMENTO = N.SERIE\n"
       "   AND CC.SEQUENCIAL_CATEGORIA_ENTRADA = NC.SEQUENCIAL_CATEGORIA_ENTRADA\n"
       "   AND DECODE(NVL(CC.DEVOLUCAO, 0), 0, NC.CODIGO_FORNECEDOR, NC.CODIGO_CLIENTE)\n"
       "       = DECODE(NVL(CC.DEVOLUCAO, 0), 0, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE)\n"
       "   AND IC.SEQUENCIAL_NOTA_ENTRADA = NC.SEQUENCIAL_NOTA_ENTRADA\n"
       "   AND P.CODIGO_PRODUTO = (SELECT MIN(PC.CODIGO_PRODUTO) FROM TALVO_VEN.PRODUTO PC\n"
       "                            WHERE PC.CODIGO_MATERIAL = IC.CODIGO_MATERIAL)\n"
       "   AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Items of the issued return invoices linked to the entry.
  s += "UNION ALL\n" + cabeca("Itens Nota Devolução", pai("P.CODIGO_PRODUTO")) +
       medidas("NVL(ID.QUANTIDADE_DIGITADA, 0)", "NVL(ID.QUANTIDADE_CAIXA_DIGITADA, 0)", "PESO_NF_DEVOLUCAO",
               "QTDE_NF_DEVOLUCAO") +
       "\n  FROM TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO ED, TALVO_MAT.NOTA_DEVOLUCAO D, TALVO_MAT.NOTA_SAIDA NS,\n"
       "       TALVO_MAT.ITEM_NOTA_DEVOLUCAO ID, TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
       " WHERE ED.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota\n"
       "   AND D.ID_NOTA_DEVOLUCAO = ED.ID_NOTA_DEVOLUCAO\n"
       "   AND NS.SEQUENCIAL_NOTA_SAIDA = D.SEQUENCIAL_NOTA_SAIDA AND NS.SITUACAO = 'I'\n"
       "   AND ID.ID_NOTA_DEVOLUCAO = D.ID_NOTA_DEVOLUCAO\n"
       "   AND P.CODIGO_PRODUTO = ID.CODIGO_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n";
  // Stock adjustments of the invoice whose product is a component of an item's product: counted for
  // that item's material.
  const std::string paiAjuste =
      "(SELECT MAX(IA.CODIGO_MATERIAL) FROM TALVO_MAT.ITEM_ENTRADA IA, TALVO_VEN.PRODUTO PA, TALVO_VEN.COMPOSICAO CA\n"
      "   WHERE IA.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota AND PA.CODIGO_MATERIAL = IA.CODIGO_MATERIAL\n"
      "     AND CA.CODIGO_PRODUTO = PA.CODIGO_PRODUTO AND CA.CODIGO_PRODUTO_COMPOSICAO = A.CODIGO_PRODUTO)";
  const std::pair<const char*, std::pair<const char*, const char*>> ajustes[] = {
      {"E", {"Itens Ajuste Entrada", "AJUSTE_ENTRADA"}},
      {"S", {"Itens Ajustes Saída", "AJUSTE_SAIDA"}},
  };
  for (const auto& [operacao, nomes] : ajustes)
    s += "UNION ALL\n" + cabeca(nomes.first, paiAjuste) +
         medidas("NVL(A.QUANTIDADE, 0)", "0", nomes.second, "") +
         "\n  FROM TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A, TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M\n"
         " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :p_sequencial_nota AND A.OPERACAO = '" + operacao + "'\n"
         "   AND P.CODIGO_PRODUTO = A.CODIGO_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
         "   AND " + paiAjuste + " IS NOT NULL\n";
  return s;
}

}  // namespace suite
