// U_NFe_SQL.cpp - the NF-e TXT writer's queries. The kinds share their
// pieces: the identification (record B) differs by the invoice's table, key
// kind, operation text, model and type; the emitter (C, C02, C05) and the
// transport (X to X18) are the same for all; the entry kinds (DS, FE, ES,
// EC) share the entry invoice's recipient, totals and items, the outgoing
// kinds (F, A, DE) those of the outgoing invoice. Aliases: N the invoice,
// E the company with CE/CI its CEP and city, PV its sales settings, EN the
// recipient's entity with CEE/CIE, PR the rural property with CEP2/CIP,
// T/ET the carrier, I the item.
#include "edoc/nfe_txt/U_NFe_SQL.h"

#include <map>

namespace edoc::nfe_txt {

namespace {

// Builds the Oracle statements of each invoice kind by joining text fragments; nothing is run
// here. ConsultasDoTipo hands out a kind's set, put together once by montaTipos from the header,
// item, reference, lookup and text-storing builders. The header queries pick their invoices from
// TALVO.CLAUSULA_IN under CHAVE 1, so those rows must be in place before a header is opened, while
// the other statements take one invoice through :SEQUENCIAL_NOTA. The fragments rely on shared
// table aliases and on where their commas stand, and the column aliases are the names by which the
// results are read. The free-standing statements at the end add texts and the receivables.
constexpr const char* kValor = "'FM999999999999990.00'";
// Holds two TO_CHAR arguments, the mask and its NLS setting, so it must stand as the last thing in
// the call. The setting makes D a comma and G a point whatever the session uses: 1234.5 becomes
// 1.234,50. The mask in kValor has a literal point instead and gives 1234.50.
constexpr const char* kBrasil = "'FM999G999G999G990D00', 'NLS_NUMERIC_CHARACTERS = '',.'''";

/// Record B's fields: `seq` the invoice key, `chave` the access key's kind.
std::string identificacao(const std::string& seq, const std::string& chave, const std::string& natOp,
                          const std::string& mod, const std::string& numero, const std::string& saida,
                          const std::string& tpNF, const std::string& finNFe) {
  // Most arguments are spliced in as SQL expressions, so a constant among them must bring its own
  // quotes, as "'1'" does for finNFe; chave and tpNF are quoted here. The fragment needs the
  // aliases N, E, CI and PV in the FROM list. cDV calls the key function again because the id
  // column carries the prefix 'NFe', which would move the 44th character by three places. A
  // missing environment setting counts as 2.
  return "SELECT /*PRG #8110*/\n"
         "       NVL(TRIM(PV.VERSAO_XML_NFE), ' ') versao,\n"
         "       'NFe' || TALVO_MAT.CHAVE_ACESSO_NFE(" + seq + ", '" + chave + "') id,\n"
         "       NVL(TALVO.CODIGO_UF_IBGE(E.UF), ' ') cUF,\n"
         "       LPAD(TO_CHAR(" + seq + "), 9, '0') cNF,\n"
         "       NVL(SUBSTR(" + natOp + ", 1, 60), ' ') natOp,\n"
         "       '0' indPag,\n"
         "       " + mod + " mod,\n"
         "       NVL(TALVO.SO_NUMERO(N.SERIE), '1') serie,\n"
         "       TO_CHAR(" + numero + ") nNF,\n"
         "       NVL(TO_CHAR(N.DATA_EMISSAO, 'YYYY-MM-DD'), ' ') dEmi,\n"
         "       NVL(TO_CHAR(" + saida + ", 'YYYY-MM-DD'), ' ') dSaiEnt,\n"
         "       '" + tpNF + "' tpNF,\n"
         "       NVL(CI.CODIGO_MUNICIPIO_IBGE, ' ') cMunFG,\n"
         "       TO_CHAR(NVL(PV.FORMATO_IMPRESSAO_DANFE, 1)) tpImp,\n"
         "       '1' tpEmis,\n"
         "       SUBSTR(TALVO_MAT.CHAVE_ACESSO_NFE(" + seq + ", '" + chave + "'), 44, 1) cDV,\n"
         "       TO_CHAR(NVL(PV.IDENTIFICACAO_AMBIENTE_NFE, 2)) tpAmb,\n"
         "       " + finNFe + " finNFe,\n"
         "       '3' procEmi,\n"
         "       NVL(TRIM(PV.VERSAO_PROCESSO_EMISSAO_NFE), ' ') verProc,\n";
}

// Records C, C02, C05: the company.
constexpr const char* kEmitente =
    "       TRIM(E.RAZAO_SOCIAL) xNome,\n"
    "       NVL(TRIM(E.FANTASIA), ' ') xFant,\n"
    "       NVL(TALVO.COMPLETAR_IE(E.INSCRICAO_ESTADUAL, E.UF, E.TIPO_PESSOA), ' ') IE,\n"
    "       ' ' IEST,\n"
    "       NVL(TRIM(E.INSCRICAO_MUNICIPAL), ' ') IM,\n"
    "       CASE WHEN TRIM(E.INSCRICAO_MUNICIPAL) IS NOT NULL THEN NVL(TRIM(E.CNAE), ' ') ELSE ' ' END CNAE,\n"
    "       LPAD(TALVO.SO_NUMERO(E.CGC), 14, '0') CNPJ,\n"
    "       NVL(TRIM(E.ENDERECO), ' ') xLgr,\n"
    "       NVL(TRIM(E.NUMERO), 'SN') nro,\n"
    "       ' ' xCpl,\n"
    "       NVL(TRIM(E.BAIRRO), ' ') xBairro,\n"
    "       NVL(CI.CODIGO_MUNICIPIO_IBGE, ' ') cMun,\n"
    "       NVL(INITCAP(CI.DESCRICAO), ' ') xMun,\n"
    "       NVL(E.UF, ' ') UF,\n"
    "       REPLACE(E.CEP, '-', '') CEP,\n"
    "       '1058' cPais,\n"
    "       'BRASIL' xPais,\n"
    "       NVL(REPLACE(SUBSTR(LPAD(TALVO.SO_NUMERO(E.FONE), 11, ' '), 2, 10), ' ', ''), ' ') fone,\n";

// Records X, X03, X04/X05, X18: freight, carrier, vehicle.
constexpr const char* kTransporte =
    "       DECODE(N.TIPO_FRETE, 'C', '0', '1') modFrete,\n"
    "       NVL(TRIM(T.RAZAO_SOCIAL), ' ') xNome_TRANS,\n"
    "       CASE WHEN ET.TIPO_ENTIDADE = 'J'\n"
    "            THEN NVL(TALVO.COMPLETAR_IE(NVL(T.INSCRICAO_ESTADUAL, ET.RG_INSCRICAO), T.UF, 'J'), ' ')\n"
    "            ELSE ' ' END IE_TRANS,\n"
    "       NVL(TRIM(T.ENDERECO || ' ' || T.NUMERO), ' ') xEnder_TRANS,\n"
    "       NVL(T.UF, ' ') UF_TRANS,\n"
    "       NVL(TRIM(T.CIDADE), ' ') xMun_TRANS,\n"
    "       CASE WHEN ET.TIPO_ENTIDADE = 'J' THEN 'X04|' || LPAD(TALVO.SO_NUMERO(NVL(T.CGC, ET.CPF_CNPJ)), 14, '0')\n"
    "            WHEN T.SEQUENCIAL_TRANSPORTADORA IS NOT NULL\n"
    "            THEN 'X05|' || LPAD(TALVO.SO_NUMERO(NVL(ET.CPF_CNPJ, T.CGC)), 11, '0')\n"
    "            ELSE 'X05|' END CPF_CNPJ_TRANS,\n"
    "       NVL(REPLACE(REPLACE(REPLACE(NVL(T.PLACA_VEICULO, N.PLACA_VEICULO), ' ', ''), '-', ''), '.', ''), ' ') placa,\n"
    "       NVL(NVL(T.UF_PLACA, N.UF_PLACA), ' ') UF_placa,\n"
    "       ' ' RNTC,\n";

/// The net and gross weights to the settings' decimals, written with three.
std::string pesos(const std::string& exibe) {
  // `exibe` is an SQL expression, and the value 0 turns both weights into a blank. The outgoing
  // kinds pass "1", so there the test 1 = 0 is never true and the weights are written whatever the
  // settings say.
  std::string r;
  // Each entry is an invoice column and its result alias, split at the blank. The weight is
  // rounded to the settings' decimals first and then padded to three: 1234.5678 with two decimals
  // becomes 1234.57 and is written 1234.570; without a setting it is 1234.568. A null weight gives
  // a blank.
  for (const char* c : {"PESO_LIQUIDO pesoL", "PESO_BRUTO pesoB"}) {
    const std::string s(c);
    const std::string coluna = s.substr(0, s.find(' ')), nome = s.substr(s.find(' ') + 1);
    r += "       CASE WHEN " + exibe + " = 0 THEN ' '\n"
         "            ELSE NVL(TO_CHAR(ROUND(N." + coluna +
         ", NVL(PV.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999990.000'), ' ')\n"
         "       END " + nome + ",\n";
  }
  return r;
}

// The additional observations and the first 255 characters of the
// observations without line breaks.
constexpr const char* kObservacoes =
    "TRIM(DECODE(TRIM(N.OBSERVACOES_ADICIONAIS), NULL, NULL, TRIM(N.OBSERVACOES_ADICIONAIS) || '. ') ||\n"
    "            SUBSTR(REPLACE(REPLACE(TRIM(N.OBSERVACOES), CHR(13), ''), CHR(10), ''), 1, 255))";

// The company, its sales settings and the carrier, with their joins.
constexpr const char* kTabelasEmpresa =
    "       TALVO_FIS.EMPRESA E, TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI, TALVO_VEN.PARAMETROS PV,\n"
    "       TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.ENTIDADE ET";
// Every line starts with AND, so these joins must follow a first condition in the WHERE. The
// company's CEP, its city and the sales settings are inner joins: if one of them is missing, the
// header query returns no row for the invoice. Only the carrier and its entity are outer joined,
// since an invoice may have none. The hyphen is taken out of the company's CEP because the CEP
// table is matched without it.
constexpr const char* kJuncoesEmpresa =
    "   AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND CE.CEP = REPLACE(E.CEP, '-', '')\n"
    "   AND CI.ID_CIDADE = CE.ID_CIDADE\n"
    "   AND PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA(+) = N.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND ET.ID_ENTIDADE(+) = T.ID_ENTIDADE\n";

// ---- the items -----------------------------------------------------------------------------------

/// A situation code of the item: three digits, zero-padded, its last two.
std::string codigo(const std::string& coluna, const std::string& padrao) {
  return "SUBSTR(LPAD(NVL(I." + coluna + ", '" + padrao + "'), 3, '0'), 2, 2)";
}

std::string cstIcms() {
  const std::string cst = codigo("SITUACAO_TRIBUTARIA_ICMS", "40");
  // TAG_N selects the record for the code: '00' gives '02', '20' gives '04', '90' gives '10'. A
  // code outside the list falls to the closing '06', the tag of '40', while CST keeps the code
  // itself: '41' is returned as CST '41' with TAG_N '06'.
  return "       " + cst + " CST,\n"
         "       DECODE(" + cst + ", '00', '02', '10', '03', '20', '04',\n"
         "              '30', '05', '40', '06', '51', '07', '60', '08', '70', '09', '90', '10', '06') TAG_N,\n";
}

// Like the other item fragments, this one ends with a comma and can be followed by more columns;
// impostosItem is the one that closes the list.
constexpr const char* kAliquotaIcms =
    "       TO_CHAR(NVL(I.ALIQUOTA_ICMS_NFE, 0), 'FM99990.00') pICMS,\n"
    "       TO_CHAR(NVL(I.VALOR_ICMS_NFE, 0), 'FM999999999999990.00') vICMS,\n";

// Used by the entry items and by the outgoing items of kinds A and DE; itensSaida writes its own
// version for kind F. A zero or null reduction becomes a blank, while base, rate and value become
// 0.00. The last column, pRedBC, is the reduction of the item's own ICMS and not of the ST, so
// whatever replaces this fragment has to supply that column as well.
constexpr const char* kIcmsSt =
    "       '3' modBCST,\n"
    "       ' ' pMVast,\n"
    "       CASE WHEN NVL(I.ALIQUOTA_REDUCAO_ICMS_ST, 0) = 0 THEN ' '\n"
    "            ELSE TO_CHAR(I.ALIQUOTA_REDUCAO_ICMS_ST, 'FM99990.00') END pRedBCST,\n"
    "       TO_CHAR(NVL(I.BASE_CALCULO_ICMS_ST, 0), 'FM999999999999990.00') vBCST,\n"
    "       TO_CHAR(NVL(I.ALIQUOTA_ICMS_ST, 0), 'FM99990.00') pICMSST,\n"
    "       TO_CHAR(NVL(I.VALOR_ICMS_ST, 0), 'FM999999999999990.00') vICMSST,\n"
    "       CASE WHEN NVL(I.REDUCAO_ICMS, 0) = 0 THEN ' ' ELSE TO_CHAR(I.REDUCAO_ICMS, 'FM99990.00') END pRedBC,\n";

/// PIS and COFINS of an item, with their tags.
std::string pisCofins(const char* sufixo, const char* tag, const char* cstNome) {
  // `sufixo` is both the ending of the item's column names and part of the result aliases, so it
  // must be spelled as the table spells it. A null situation code counts as '07'.
  const std::string s(sufixo), cst = codigo("SITUACAO_TRIBUTARIA_" + s, "07");
  // Both taxes stand in the same SELECT, so the quantity columns of COFINS get a suffix to keep
  // their names apart: qBCProd and vAliqProd for PIS, qBCProd_COFINS and vAliqProd_COFINS for
  // COFINS.
  const std::string v = s == "PIS" ? "" : "_COFINS";
  // Codes '01' and '02' share tag '02', '03' has its own, '99' gives '05', and the rest, listed or
  // not, give '04'. The fragment ends without a comma or line break, because impostosItem puts a
  // comma after PIS and only a line break after COFINS.
  return "       " + cst + " " + cstNome + ",\n"
         "       DECODE(" + cst + ", '01', '02', '02', '02', '03', '03',\n"
         "              '04', '04', '06', '04', '07', '04', '08', '04', '09', '04', '99', '05', '04') " + tag + ",\n"
         "       TO_CHAR(NVL(I.BASE_CALCULO_" + s + ", 0), 'FM999999999999990.00') vBC_" + s + ",\n"
         "       TO_CHAR(NVL(I.ALIQUOTA_PERCENTUAL_" + s + ", 0), 'FM99990.00') p" + s + ",\n"
         "       TO_CHAR(NVL(I.VALOR_" + s + "_NFE, 0), 'FM999999999999990.00') v" + s + ",\n"
         "       TO_CHAR(NVL(I.QUANTIDADE, 0), 'FM999999999990.0000') qBCProd" + v + ",\n"
         "       TO_CHAR(NVL(I.VALOR_" + s + "_NFE, 0), 'FM999999999990.0000') vAliqProd" + v;
}

/// IPI (with RECUPERA_IPI), PIS and COFINS of an item: the last columns of every item query.
std::string impostosItem() {
  // These columns must come last in an item query: the text ends without a comma and FROM follows
  // directly. CRIA_TAG_O reads the setting through MAX, so an empty CONFIG_TALVO gives null, the
  // comparison fails and the answer is 'NAO' instead of an error or a missing value.
  const std::string ipi = codigo("SITUACAO_TRIBUTARIA_IPI", "52");
  // TAG_O07_O08 splits the situation codes in two: '00', '49', '50' and '99' take '07', the others
  // '08'. An item without an IPI code counts as '52' and so takes '08'. The alias CST_CONFINS is
  // the name the result column carries; respelling it here means changing whatever reads that
  // column.
  return "       CASE WHEN (SELECT MAX(CT.RECUPERA_IPI) FROM TALVO.CONFIG_TALVO CT) = 1 THEN 'SIM' ELSE 'NAO' END "
         "CRIA_TAG_O,\n"
         "       ' ' clEnq, ' ' CNPJProd, ' ' cSelo, ' ' qSelo, '999' cEnq,\n"
         "       " + ipi + " CST_IPI,\n"
         "       CASE WHEN " + ipi + " IN ('00', '49', '50', '99')\n"
         "            THEN '07' ELSE '08' END TAG_O07_O08,\n"
         "       TO_CHAR(NVL(I.VALOR_IPI_NFE, 0), 'FM999999999999990.00') vIPI,\n"
         "       TO_CHAR(NVL(I.BASE_CALCULO_IPI, 0), 'FM999999999999990.00') vBCIPI,\n"
         "       TO_CHAR(NVL(I.ALIQUOTA_IPI_NFE, 0), 'FM99990.00') pIPI,\n" +
         pisCofins("PIS", "TAG_Q", "CST_PIS") + ",\n" + pisCofins("COFINS", "TAG_S", "CST_CONFINS") + "\n";
}

/// Record I of an item (and its origin): code, description, NCM, unit,
/// quantity, the item value; the unit value is the item's VALOR_UNITARIO.
std::string produto(const std::string& codigo, const std::string& descricao, const std::string& ncm,
                    const std::string& unidade, const std::string& quantidade, const std::string& valor) {
  // Unit, quantity and unit value are kept without their aliases because each is written twice,
  // once as the commercial and once as the taxable figure, so uCom equals uTrib, qCom equals qTrib
  // and vUnCom equals vUnTrib. Within this function the parameter `codigo` hides the function of
  // that name.
  const std::string un = "       NVL(TRIM(" + unidade + "), ' ') ";
  const std::string qt = "       TO_CHAR(NVL(" + quantidade + ", 0), 'FM999999999990.0000') ";
  const std::string vu = "       TO_CHAR(NVL(I.VALOR_UNITARIO, 0), 'FM999999999990.0000') ";
  // The arguments are complete SQL expressions, and `valor` must already be formatted as text
  // because it is written as it comes. The NCM loses its points and is padded to eight digits:
  // '0201.30.00' becomes '02013000'. The origin is fixed at '0' and closes the fragment, with the
  // ICMS columns following.
  return "       TRIM(" + codigo + ") cProd,\n"
         "       ' ' cEAN,\n"
         "       " + descricao + " xProd,\n"
         "       LPAD(REPLACE(" + ncm + ", '.', ''), 8, '0') NCM,\n"
         "       ' ' EX_TIPI,\n"
         "       ' ' genero,\n"
         "       LPAD(TO_CHAR(I.CODIGO_NATUREZA_OPERACAO), 4, '0') CFOP,\n" +
         un + "uCom,\n" + qt + "qCom,\n" + vu + "vUnCom,\n"
         "       " + valor + " vProd,\n"
         "       ' ' cEANtrib,\n" +
         un + "uTrib,\n" + qt + "qTrib,\n" + vu + "vUnTrib,\n"
         "       ' ' vFrete,\n"
         "       ' ' vSeg,\n"
         "       ' ' vDesc,\n"
         "       '0' orig,\n";
}

// The items of an entry invoice with their material and its fiscal classification.
std::string itensEntrada() {
  // An item's own details and NCM win over those of the material and its classification, and both
  // tables are outer joined, so an item without a registered material is still returned. vBC first
  // asks F_BASE_ICMS about the whole invoice: when that is zero, every item shows 0.00 even if its
  // own base is filled, in step with vBC_ICMS in the header, which comes from the same function.
  return "SELECT /*PRG #8110*/\n"
         "       ' ' infAdProd,\n" +
         produto("TO_CHAR(I.CODIGO_MATERIAL)", "TRIM(SUBSTR(NVL(TRIM(I.DETALHES), MA.NOME_MATERIAL), 1, 120))",
                 "NVL(I.NCM, CF.CODIGO_NCM)", "I.UNIDADE_ENTRADA", "I.QUANTIDADE",
                 "TO_CHAR(NVL(I.VALOR_TOTAL, 0), 'FM999999999999990.00')") +
         cstIcms() +
         "       '3' modBC,\n"
         "       CASE WHEN NVL(TALVO_MAT.F_BASE_ICMS(I.SEQUENCIAL_NOTA_ENTRADA), 0) = 0 THEN '0.00'\n"
         "            ELSE TO_CHAR(NVL(I.BASE_CALCULO_ICMS, 0), 'FM999999999999990.00') END vBC,\n" +
         kAliquotaIcms + kIcmsSt + impostosItem() +
         "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL MA, TALVO_FIS.CLASSIFICACAO_FISCAL CF\n"
         " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
         "   AND MA.CODIGO_MATERIAL(+) = I.CODIGO_MATERIAL\n"
         "   AND CF.ID_CLASSIFICACAO_FISCAL(+) = MA.ID_CLASSIFICACAO_FISCAL\n"
         " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA";
}

/// The sold products of an outgoing invoice. A sales invoice (`faturamento`)
/// adds the tax-guideline note, the export description and the quantity in
/// the description, ICMS-ST only with its modality and its own rule for the
/// base reduction.
std::string itensSaida(bool faturamento) {
  // The guideline price of the item's product in the price table named by the company's settings.
  // Without such a price MAX gives null, and the comparison that uses it is then not true, so the
  // item gets no note.
  const std::string pauta =
      "(SELECT MAX(TP.PRECO) FROM TALVO_VEN.ITEM_TABELA_PRECO TP WHERE TP.ID_TABELA_PRECO = "
      "PV.TABELA_PRECO_PAUTA_FISCAL AND TP.CODIGO_PRODUTO = I.CODIGO_PRODUTO AND TP.PRECO > 0)";
  // An item sold by unit ('U') counts its pieces; the others use the lot weight, then the weight,
  // and the piece count only when both are null. The same expression feeds qCom and vProd, which
  // keeps quantity and value consistent: 10.5 at 8.00 with a 5 percent discount gives ROUND(84.00
  // * 0.95, 2) = 79.80.
  const std::string quantidade =
      "DECODE(I.TIPO_UNIDADE, 'U', I.QUANTIDADE, NVL(I.PESO_LOTE, NVL(I.PESO, I.QUANTIDADE)))";
  // The number in brackets is the piece count, not the quantity of the record: 12 pieces weighing
  // 240 give a qCom of 240.0000 and a description ending in ' (12)'. The export description is
  // taken only when the customer's state is 'EX' and the product has one.
  const std::string descricao =
      faturamento ? "TRIM(SUBSTR(DECODE(CL.UF, 'EX', NVL(P.DESCRICAO_EXPORTACAO, P.DESCRICAO_FATURAMENTO),\n"
                    "                           P.DESCRICAO_FATURAMENTO), 1, 120)) || ' (' || TO_CHAR(I.QUANTIDADE) || ')'"
                  : "TRIM(SUBSTR(NVL(P.DESCRICAO_FATURAMENTO, P.DESCRICAO), 1, 120))";
  // A unit value of 9.50 against a guideline of 10.00 for product 123 gives 'Pauta Fiscal: Prod.:
  // 123 Valor Pauta: 10.00.'. At or above the guideline the column is a blank.
  std::string r =
      "SELECT /*PRG #8110*/\n" +
      std::string(faturamento ? "       CASE WHEN I.VALOR_UNITARIO < " + pauta +
                                    "\n            THEN 'Pauta Fiscal: Prod.: ' || TO_CHAR(I.CODIGO_PRODUTO) || "
                                    "' Valor Pauta: ' ||\n                 TO_CHAR(" +
                                    pauta + ", 'FM999999999990.00') || '.' ELSE ' ' END infAdProd,\n"
                              : "       ' ' infAdProd,\n") +
      produto("TO_CHAR(I.CODIGO_PRODUTO)", descricao, "CF.CODIGO_NCM", "I.CODIGO_UNIDADE_MEDIDA", quantidade,
              "TO_CHAR(ROUND(NVL(" + quantidade + ", 0) * NVL(I.VALOR_UNITARIO, 0)\n"
              "                     * (1 - NVL(I.PERCENTUAL_DESCONTO, 0) / 100), 2), 'FM999999999999990.00')") +
      cstIcms() +
      "       TO_CHAR(NVL(I.MODALIDADE_BC_ICMS, 3)) modBC,\n"
      "       TO_CHAR(NVL(I.BASE_CALCULO_ICMS, 0), 'FM999999999999990.00') vBC,\n" +
      kAliquotaIcms;
  // Both branches must produce the same aliases, modBCST to pRedBC, since the rest of the query
  // and its readers are shared.
  if (faturamento) {
    // Wraps an ST column so that it is a blank, not 0.00, when the item has no ST modality.
    // `valor` has to be text, because the other branch of the CASE is a blank string.
    auto st = [](const std::string& valor, const char* nome) {
      return "       CASE WHEN I.MODALIDADE_BC_ST IS NULL THEN ' ' ELSE " + valor + " END " + nome + ",\n";
    };
    // pRedBC depends on the environment setting. With 2, also the default, a zero reduction
    // becomes a blank and another is written. With 1, only situation code '90' gives a blank, so
    // an item of code '20' without a reduction shows 0.00 there.
    r += st("TO_CHAR(I.MODALIDADE_BC_ST)", "modBCST") + "       ' ' pMVast,\n" +
         st("DECODE(NVL(I.ALIQUOTA_REDUCAO_ICMS_ST, 0), 0, ' ', TO_CHAR(I.ALIQUOTA_REDUCAO_ICMS_ST, 'FM99990.00'))",
            "pRedBCST") +
         st("TO_CHAR(NVL(I.BASE_CALCULO_ICMS_ST, 0), 'FM999999999999990.00')", "vBCST") +
         st("TO_CHAR(NVL(I.ALIQUOTA_ICMS_ST, 0), 'FM99990.00')", "pICMSST") +
         st("TO_CHAR(NVL(I.VALOR_ICMS_ST, 0), 'FM999999999999990.00')", "vICMSST") +
         "       CASE WHEN (NVL(PV.IDENTIFICACAO_AMBIENTE_NFE, 2) = 2 AND NVL(I.REDUCAO_ICMS, 0) = 0)\n"
         "              OR (NVL(PV.IDENTIFICACAO_AMBIENTE_NFE, 2) = 1 AND " +
         codigo("SITUACAO_TRIBUTARIA_ICMS", "40") +
         " = '90') THEN ' '\n"
         "            ELSE TO_CHAR(NVL(I.REDUCAO_ICMS, 0), 'FM99990.00') END pRedBC,\n";
  } else {
    r += kIcmsSt;
  }
  // The item is tied to its invoice so that the settings and the customer can be reached. Both of
  // these are outer joined: this query also serves kind DE, whose header takes the recipient from
  // the supplier, and an inner join on the customer would lose the items of an invoice that has
  // none.
  return r + impostosItem() +
         "  FROM TALVO_VEN.ITEM_SAIDA_PRODUTO I, TALVO_VEN.PRODUTO P, TALVO_FIS.CLASSIFICACAO_FISCAL CF,\n"
         "       TALVO_MAT.NOTA_SAIDA N, TALVO_VEN.PARAMETROS PV, TALVO_FIN.CLIENTE CL\n"
         " WHERE I.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
         "   AND P.CODIGO_PRODUTO(+) = I.CODIGO_PRODUTO\n"
         "   AND CF.ID_CLASSIFICACAO_FISCAL(+) = P.ID_CLASSIFICACAO_FISCAL\n"
         "   AND N.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA\n"
         "   AND PV.CODIGO_EMPRESA(+) = N.CODIGO_EMPRESA\n"
         "   AND CL.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
         " ORDER BY I.SEQUENCIAL_ITEM_SAIDA";
}

/// The totals of a header (group W): the kind's ICMS sums (`icms`: vBC_ICMS to vST) and its IPI,
/// PIS and COFINS sums (`ipiPisCofins`) around the invoice's own amounts.
std::string totais(const std::string& icms, const std::string& ipiPisCofins) {
  // Both arguments are lists of columns that end with a comma, so they can be set in as they are.
  // The invoice's own amounts become a blank when null, unlike the tax sums, which their builders
  // turn into 0.00. Freight is hidden only when the setting is exactly 0; a missing setting shows
  // it.
  return icms +
         "       NVL(TO_CHAR(N.TOTAL_PRODUTOS, 'FM999999999999990.00'), ' ') vProd,\n"
         "       CASE WHEN NVL(PV.EXIBE_VALOR_FRETE_NFE, 1) = 0 THEN ' '\n"
         "            ELSE NVL(TO_CHAR(N.FRETE, 'FM999999999999990.00'), ' ') END vFrete,\n"
         "       ' ' vSeg,\n"
         "       NVL(TO_CHAR(N.DESCONTOS, 'FM999999999999990.00'), ' ') vDesc,\n"
         "       ' ' vII,\n" +
         ipiPisCofins +
         "       NVL(TO_CHAR(N.DESPESAS_ACESSORIAS, 'FM999999999999990.00'), ' ') vOutro,\n"
         "       NVL(TO_CHAR(N.VALOR_TOTAL, 'FM999999999999990.00'), ' ') vNF,\n";
}

// ---- the entry kinds ---------------------------------------------------------------------------

/// The sum of the credited tax of one type of the entry invoice.
std::string creditado(int tipo, const char* nome) {
  // Inside the subquery T is the tax table and hides the carrier T of the header, while N still
  // refers to the header's invoice. The NVL around SUM gives 0.00 when the invoice has no row of
  // that type. The header calls this with type 2 for IPI, 3 for PIS and 4 for COFINS.
  return "       TO_CHAR((SELECT NVL(SUM(T.IMPOSTO_CREDITADO), 0) FROM TALVO_MAT.TRIBUTACAO_ENTRADA T\n"
         "                 WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND T.CODIGO_TIPO_IMPOSTO = " +
         std::to_string(tipo) + "),\n               'FM999999999999990.00') " + nome + ",\n";
}

/// The header of an entry invoice: the supplier's (or the customer's) entity,
/// the rural property of `propriedade` and the `extras` columns of the kind.
std::string cabecalhoEntrada(const char* chave, const char* propriedade, const std::string& extras) {
  // The customer's entity wins over the supplier's when the invoice has both. That entity, its
  // CEP, its city and the invoice's category are inner joins, so an invoice lacking one of them
  // returns no row. A rural property replaces state registration, street, district and CEP, each
  // only where it has a value except the registration, and 'SN' stands for the number once its
  // street is used; city and state stay those of the entity. `extras` must be empty or end with a
  // comma.
  return identificacao("N.SEQUENCIAL_NOTA_ENTRADA", chave,
                       "TALVO_MAT.CONCATENA_CFOP_ENTRADA(N.SEQUENCIAL_NOTA_ENTRADA)", "NVL(M.CODIGO, '55')",
                       "N.NOTA_ENTRADA", "N.DATA_ENTRADA", "0", "'1'") +
         kEmitente +
         "       NVL(SUBSTR(TRIM(EN.NOME), 1, 60), ' ') xNomedest,\n"
         "       NVL(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL\n"
         "                THEN TALVO.COMPLETAR_IE(PR.INSCRICAO_PRODUTOR, NVL(CIP.UF, CIE.UF), 'P')\n"
         "                ELSE TALVO.COMPLETAR_IE(EN.RG_INSCRICAO, NVL(CIE.UF, EN.UF), EN.TIPO_ENTIDADE) END, ' ') "
         "IEdest,\n"
         "       ' ' ISUF,\n"
         "       DECODE(EN.TIPO_ENTIDADE, 'J', '02', '03') TAG_E02_03,\n"
         "       DECODE(EN.TIPO_ENTIDADE, 'J', LPAD(TALVO.SO_NUMERO(EN.CPF_CNPJ), 14, '0'),\n"
         "              LPAD(TALVO.SO_NUMERO(EN.CPF_CNPJ), 11, '0')) CNPJdest,\n"
         "       NVL(TRIM(NVL(PR.ENDERECO, EN.ENDERECO)), ' ') xLgrdest,\n"
         "       CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NULL OR TRIM(PR.ENDERECO) IS NULL THEN NVL(TRIM(EN.NUMERO), 'SN')\n"
         "            ELSE 'SN' END nrodest,\n"
         "       ' ' xCpldest,\n"
         "       NVL(TRIM(NVL(PR.BAIRRO, EN.BAIRRO)), ' ') xBairrodest,\n"
         "       NVL(CIE.CODIGO_MUNICIPIO_IBGE, ' ') cMundest,\n"
         "       NVL(INITCAP(NVL(CIE.DESCRICAO, EN.CIDADE)), ' ') xMundest,\n"
         "       NVL(NVL(CIE.UF, EN.UF), ' ') UFdest,\n"
         "       NVL(REPLACE(NVL(PR.CEP, EN.CEP), '-', ''), ' ') CEPdest,\n"
         "       '1058' cPaisdest,\n"
         "       'BRASIL' xPaisdest,\n"
         "       NVL(REPLACE(SUBSTR(LPAD(TALVO.SO_NUMERO(NVL(EN.FONE, PR.TELEFONE)), 11, ' '), 2, 10), ' ', ''), ' ')\n"
         "         fonedest,\n" +
         totais("       TO_CHAR(NVL(TALVO_MAT.F_BASE_ICMS(N.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00') "
                "vBC_ICMS,\n"
                "       TO_CHAR(NVL(TALVO_MAT.F_VALOR_ICMS(N.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00') "
                "vICMS,\n"
                "       TO_CHAR(NVL(TALVO_FIS.BASE_ICMS_SUBSTITUICAO_ENTR(N.SEQUENCIAL_NOTA_ENTRADA), 0),\n"
                "               'FM999999999999990.00') vBCST_ICMS,\n"
                "       TO_CHAR(NVL(TALVO_FIS.VALOR_ICMS_SUBSTITUICAO_ENTR(N.SEQUENCIAL_NOTA_ENTRADA), 0),\n"
                "               'FM999999999999990.00') vST,\n",
                creditado(2, "vIPI") + creditado(3, "vPIS") + creditado(4, "vCOFINS")) +
         kTransporte +
         "       NVL((SELECT TO_CHAR(TRUNC(SUM(I.QUANTIDADE_UND))) FROM TALVO_MAT.ITEM_ENTRADA I\n"
         "             WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), ' ') qVol,\n"
         "       NVL(TRIM(N.ESPECIE_VOLUMES), ' ') esp,\n"
         "       ' ' marca,\n"
         "       ' ' nVol,\n" +
         pesos("NVL(PV.EXIBE_PESO_NFE_ENTRADA, 1)") +
         "       ' ' nLacre,\n"
         "       ' ' infAdFisco,\n"
         "       " + kObservacoes + " infCpl,\n" + extras +
         "       N.SEQUENCIAL_NOTA_ENTRADA SEQUENCIAL_NOTA, N.CODIGO_EMPRESA, N.ID_NOTA_FISCAL\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA N,\n" + kTabelasEmpresa + ",\n"
         "       TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE CL, TALVO_VEN.ENTIDADE EN, TALVO_FIN.CEP CEE,\n"
         "       TALVO_FIN.CIDADE CIE, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C,\n"
         "       TALVO_FIS.MODELO_DOCUMENTO_EFD M, " + propriedade + " PR, TALVO_FIN.CEP CEP2,\n"
         "       TALVO_FIN.CIDADE CIP\n"
         " WHERE N.SEQUENCIAL_NOTA_ENTRADA IN (SELECT X.NUMERO FROM TALVO.CLAUSULA_IN X WHERE X.CHAVE = 1)\n" +
         kJuncoesEmpresa +
         "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
         "   AND CL.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
         "   AND EN.ID_ENTIDADE = NVL(CL.ID_ENTIDADE, F.ID_ENTIDADE)\n"
         "   AND CEE.CEP = REPLACE(EN.CEP, '-', '')\n"
         "   AND CIE.ID_CIDADE = CEE.ID_CIDADE\n"
         "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
         "   AND M.ID_MODELO_DOCUMENTO_EFD(+) = C.ID_MODELO_DOCUMENTO_EFD\n"
         "   AND PR.ID_PROPRIEDADE_RURAL(+) = N.ID_PROPRIEDADE_RURAL\n"
         "   AND CEP2.CEP(+) = PR.CEP\n"
         "   AND CIP.ID_CIDADE(+) = CEP2.ID_CIDADE\n"
         " ORDER BY N.NOTA_ENTRADA, N.SEQUENCIAL_NOTA_ENTRADA";
}

// ---- the outgoing kinds --------------------------------------------------------------------------

/// A sum over the outgoing invoice's items, as an amount.
std::string somaItens(const char* coluna, const char* nome) {
  // The sums run over the same item columns that itensSaida writes, so the totals follow the
  // items. Alias S keeps the subquery apart from the header's aliases, and an invoice without
  // items gives 0.00.
  return std::string("       TO_CHAR((SELECT NVL(SUM(S.") + coluna +
         "), 0) FROM TALVO_VEN.ITEM_SAIDA_PRODUTO S\n"
         "                 WHERE S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA), " + kValor + ") " + nome + ",\n";
}

/// The header of an outgoing invoice of kind F, A or DE: the customer's
/// entity (a purchase return: the supplier's), the items' tax totals.
std::string cabecalhoSaida(const std::string& tipo) {
  // Kind A needs no flag of its own: it takes the branches for neither F nor DE and differs
  // further only in finNFe.
  const bool f = tipo == "F", de = tipo == "DE";
  // a sales invoice of an agricultural company to a rural property; a foreign customer
  const std::string agri = f ? "(E.RAMO_ATIVIDADE = 'AGRI' AND PR.ID_PROPRIEDADE_RURAL IS NOT NULL)" : "1 = 0";
  // For kinds A and DE the condition is the constant false 1 = 0, so the CASE expressions below
  // stay valid SQL and fall to their ELSE. It also keeps CL out of the text for DE, whose FROM
  // list has no such alias.
  const std::string exterior = f ? "CL.TIPO_PESSOA = 'E'" : "1 = 0";
  // Kind A writes finNFe '2' when the order category is marked as a complement, and '1' otherwise.
  // The category is outer joined, so an invoice without one gets '1' and model '55'; DE uses '55'
  // without looking at the category.
  std::string r = identificacao("N.SEQUENCIAL_NOTA_SAIDA", "S",
                                "TALVO_MAT.CONCATENA_CFOP_SAIDA(N.SEQUENCIAL_NOTA_SAIDA)",
                                de ? "'55'" : "NVL(M.CODIGO, '55')", "N.NOTA_SAIDA", "N.DATA_SAIDA", "1",
                                tipo == "A" ? "DECODE(C.COMPLEMENTO, 1, '2', '1')" : "'1'") +
                  kEmitente;
  // The rural-property case is tested first, so it decides the registration even for a foreign
  // customer. With the property come its street and CEP, 'SN' and 'Sem bairro', while city and
  // state stay those of the entity. A foreign customer gets blanks for registration and tax id,
  // and '9999999', 'Exterior' and 'EX' for the place.
  r += "       NVL(SUBSTR(TRIM(EN.NOME), 1, 60), ' ') xNomedest,\n"
       "       NVL(CASE WHEN " + agri + "\n"
       "                THEN TALVO.COMPLETAR_IE(PR.INSCRICAO_PRODUTOR, NVL(CIP.UF, CIE.UF), 'P')\n"
       "                WHEN " + exterior + " THEN NULL\n"
       "                ELSE TALVO.COMPLETAR_IE(EN.RG_INSCRICAO, NVL(CIE.UF, EN.UF), EN.TIPO_ENTIDADE) END, ' ') IEdest,\n" +
       (f ? "       NVL(SUBSTR(TRIM(CL.INSCRICAO_SUFRAMA), 1, 9), ' ') ISUF,\n" : "       ' ' ISUF,\n") +
       "       DECODE(EN.TIPO_ENTIDADE, 'J', '02', '03') TAG_E02_03,\n"
       "       CASE WHEN " + exterior + " THEN ' '\n"
       "            ELSE DECODE(EN.TIPO_ENTIDADE, 'J', LPAD(TALVO.SO_NUMERO(EN.CPF_CNPJ), 14, '0'),\n"
       "                        LPAD(TALVO.SO_NUMERO(EN.CPF_CNPJ), 11, '0')) END CNPJdest,\n"
       "       NVL(TRIM(CASE WHEN " + agri + " THEN PR.ENDERECO ELSE EN.ENDERECO END), ' ') xLgrdest,\n"
       "       CASE WHEN " + agri + " THEN 'SN' ELSE NVL(TRIM(EN.NUMERO), 'SN') END nrodest,\n"
       "       ' ' xCpldest,\n"
       "       CASE WHEN " + agri + " THEN 'Sem bairro' ELSE NVL(TRIM(EN.BAIRRO), ' ') END xBairrodest,\n"
       "       CASE WHEN " + exterior + " THEN '9999999' ELSE NVL(CIE.CODIGO_MUNICIPIO_IBGE, ' ') END cMundest,\n"
       "       CASE WHEN " + exterior + " THEN 'Exterior' ELSE NVL(INITCAP(NVL(CIE.DESCRICAO, EN.CIDADE)), ' ') END "
       "xMundest,\n"
       "       CASE WHEN " + exterior + " THEN 'EX' ELSE NVL(NVL(CIE.UF, EN.UF), ' ') END UFdest,\n"
       "       NVL(REPLACE(CASE WHEN " + agri + " THEN PR.CEP ELSE EN.CEP END, '-', ''), ' ') CEPdest,\n"
       "       '1058' cPaisdest,\n"
       "       'BRASIL' xPaisdest,\n"
       "       NVL(REPLACE(SUBSTR(LPAD(TALVO.SO_NUMERO(EN.FONE), 11, ' '), 2, 10), ' ', ''), ' ') fonedest,\n" +
       totais(somaItens("BASE_CALCULO_ICMS", "vBC_ICMS") + somaItens("VALOR_ICMS_NFE", "vICMS") +
                  somaItens("BASE_CALCULO_ICMS_ST", "vBCST_ICMS") + somaItens("VALOR_ICMS_ST", "vST"),
              somaItens("VALOR_IPI_NFE", "vIPI") + somaItens("VALOR_PIS_NFE", "vPIS") +
                  somaItens("VALOR_COFINS_NFE", "vCOFINS")) +
       kTransporte +
       "       NVL((SELECT TO_CHAR(TRUNC(SUM(S.QUANTIDADE))) FROM TALVO_VEN.ITEM_SAIDA_PRODUTO S\n"
       "             WHERE S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA), ' ') qVol,\n"
       "       NVL(TRIM(N.ESPECIE_VOLUMES), ' ') esp,\n"
       "       ' ' marca,\n"
       "       ' ' nVol,\n" +
       pesos("1");
  // In Oracle a null joined with || adds nothing, so each CASE without an ELSE drops out when its
  // data is missing, and the outer TRIM removes the last blank: load 77 and order 1234 alone give
  // 'Romaneio: 77. Nro pedido: 1234.'. The first 255 characters of OBSERVACOES go to infAdFisco
  // here, whereas the other kinds put them in infCpl. A new sentence should keep the '. ' ending
  // and test for null, or its label would appear without a value.
  if (f) {
    // the fixed sentences of a sales invoice, each ended by ". "
    r += "       NVL(TRIM(R.NUMERO_LACRE), ' ') nLacre,\n"
         "       NVL(SUBSTR(REPLACE(REPLACE(TRIM(N.OBSERVACOES), CHR(13), ''), CHR(10), ''), 1, 255), ' ') infAdFisco,\n"
         "       TRIM(CASE WHEN TRIM(E.SIF) IS NOT NULL AND INSTR(NVL(PV.CNPJ_SIF_NFE, ' '), TALVO.SO_NUMERO(E.CGC)) > 0\n"
         "                 THEN 'MERCADORIA PRODUZIDA POR ' || TRIM(E.RAZAO_SOCIAL) || ' SIF ' || TRIM(E.SIF) || '. ' END ||\n"
         "            CASE WHEN " + exterior + " THEN 'País destino: ' || TRIM(PA.DESCRICAO) || '. ' END ||\n"
         "            CASE WHEN N.SEQUENCIAL_ROMANEIO IS NOT NULL THEN 'Romaneio: ' || N.SEQUENCIAL_ROMANEIO || '. ' END ||\n"
         "            CASE WHEN N.NUMERO_PEDIDO IS NOT NULL THEN 'Nro pedido: ' || N.NUMERO_PEDIDO || '. ' END ||\n"
         "            CASE WHEN P.ORDEM_CARREGAMENTO IS NOT NULL THEN 'Seq.: ' || P.ORDEM_CARREGAMENTO || '. ' END ||\n"
         "            CASE WHEN TRIM(MO.NOME) IS NOT NULL THEN 'Motorista: ' || TRIM(MO.NOME) || '. ' END ||\n"
         "            CASE WHEN NVL(PV.EXIBE_VALOR_FRETE_NFE, 1) <> 0 AND P.VALOR_FRETE_PAGAR IS NOT NULL\n"
         "                 THEN 'Valor frete: ' || TO_CHAR(P.VALOR_FRETE_PAGAR, " + kBrasil + ") || '. ' END ||\n"
         "            CASE WHEN NVL(P.BASE_ICMS_FRETE, 0) <> 0\n"
         "                 THEN 'Base ICMS frete: ' || TO_CHAR(P.BASE_ICMS_FRETE, " + kBrasil + ") || '. ' END ||\n"
         "            CASE WHEN TRIM(R.NUMERO_LACRE) IS NOT NULL THEN 'Nro lacre: ' || TRIM(R.NUMERO_LACRE) || '. ' END ||\n"
         "            DECODE(TRIM(N.OBSERVACOES_CORPO), NULL, NULL, TRIM(N.OBSERVACOES_CORPO) || '. ') ||\n"
         "            CASE WHEN C.VALIDA_SUFRAMA = 1 AND TRIM(CL.INSCRICAO_SUFRAMA) IS NOT NULL\n"
         "                      AND CL.VALIDADE_SUFRAMA >= TRUNC(N.DATA_EMISSAO)\n"
         "                 THEN 'Cadastro SUFRAMA nro: ' || TRIM(CL.INSCRICAO_SUFRAMA) || ' validade: ' ||\n"
         "                      TO_CHAR(CL.VALIDADE_SUFRAMA, 'DD/MM/YYYY') || '. ' END ||\n"
         "            CASE WHEN PV.UTILIZA_SELO_FISCAL = 1 AND TRIM(N.SELO_FISCAL) IS NOT NULL\n"
         "                 THEN 'Esta NF-e acompanha selo fiscal nro. ' || TRIM(N.SELO_FISCAL) || '. ' END ||\n"
         "            TRIM(N.OBSERVACOES_ADICIONAIS)) infCpl,\n"
         "       LPAD(NVL(TALVO.SO_NUMERO(LE.CNPJ), '0'), 14, '0') CNPJentr,\n"
         "       NVL(TRIM(LE.ENDERECO), ' ') xLgrentr,\n"
         "       NVL(TRIM(LE.NUMERO), 'SN') nroentr,\n"
         "       ' ' xCplentr,\n"
         "       NVL(TRIM(LE.BAIRRO), ' ') xBairroentr,\n"
         "       NVL(CIL.CODIGO_MUNICIPIO_IBGE, ' ') cMunentr,\n"
         "       NVL(INITCAP(NVL(CIL.DESCRICAO, LE.CIDADE)), ' ') xMunentr,\n"
         "       NVL(NVL(CIL.UF, LE.UF), ' ') UFentr,\n"
         "       N.SEQUENCIAL_ROMANEIO, P.SEQUENCIAL_LOCAL_ENTREGA,\n";
  } else {
    // Kinds A and DE return the same three columns as F, but none of the delivery-place columns.
    // The conversion to std::string is needed because two character pointers cannot be added.
    r += "       ' ' nLacre,\n"
         "       ' ' infAdFisco,\n"
         "       " + std::string(kObservacoes) + " infCpl,\n";
  }
  // DE joins the supplier where F and A join the customer, and only F adds load, order, delivery
  // place, country and driver. A column that uses one of these aliases must therefore sit behind
  // the same flag as its table. The recipient's CEP and city are outer joined, unlike in the entry
  // header, so that a foreign customer without them is kept; the closing condition then drops the
  // remaining invoices whose city was not found.
  r += "       N.SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_NOTA, N.CODIGO_EMPRESA, N.ID_NOTA_FISCAL\n"
       "  FROM TALVO_MAT.NOTA_SAIDA N,\n" + std::string(kTabelasEmpresa) + ",\n" +
       (de ? "       TALVO_MAT.FORNECEDOR FO," : "       TALVO_FIN.CLIENTE CL,") +
       " TALVO_VEN.ENTIDADE EN, TALVO_FIN.CEP CEE, TALVO_FIN.CIDADE CIE,\n"
       "       TALVO_VEN.CATEGORIA_PEDIDO C, TALVO_FIS.MODELO_DOCUMENTO_EFD M, TALVO_VEN.PROPRIEDADE_RURAL PR,\n"
       "       TALVO_FIN.CEP CEP2, TALVO_FIN.CIDADE CIP" +
       (f ? ",\n       TALVO_VEN.ROMANEIO R, TALVO_VEN.PEDIDO P, TALVO_FIN.LOCAL_ENTREGA LE, TALVO_FIN.CEP CEL,\n"
            "       TALVO_FIN.CIDADE CIL, TALVO_FIS.PAIS PA, TALVO_VEN.MOTORISTA MO\n"
          : "\n") +
       " WHERE N.SEQUENCIAL_NOTA_SAIDA IN (SELECT X.NUMERO FROM TALVO.CLAUSULA_IN X WHERE X.CHAVE = 1)\n" +
       kJuncoesEmpresa +
       (de ? "   AND FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n   AND EN.ID_ENTIDADE = FO.ID_ENTIDADE\n"
           : "   AND CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n   AND EN.ID_ENTIDADE = CL.ID_ENTIDADE\n") +
       "   AND CEE.CEP(+) = REPLACE(EN.CEP, '-', '')\n"
       "   AND CIE.ID_CIDADE(+) = CEE.ID_CIDADE\n"
       "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO(+) = N.SEQUENCIAL_CATEGORIA_PEDIDO\n"
       "   AND M.ID_MODELO_DOCUMENTO_EFD(+) = C.ID_MODELO_DOCUMENTO_EFD\n"
       "   AND PR.ID_PROPRIEDADE_RURAL(+) = N.ID_PROPRIEDADE_RURAL\n"
       "   AND CEP2.CEP(+) = PR.CEP\n"
       "   AND CIP.ID_CIDADE(+) = CEP2.ID_CIDADE\n" +
       (f ? "   AND R.SEQUENCIAL_ROMANEIO(+) = N.SEQUENCIAL_ROMANEIO\n"
            "   AND P.NUMERO_PEDIDO(+) = N.NUMERO_PEDIDO\n"
            "   AND LE.SEQUENCIAL_LOCAL_ENTREGA(+) = P.SEQUENCIAL_LOCAL_ENTREGA\n"
            "   AND CEL.CEP(+) = LE.CEP\n"
            "   AND CIL.ID_CIDADE(+) = CEL.ID_CIDADE\n"
            "   AND PA.ID_PAIS(+) = EN.ID_PAIS\n"
            "   AND MO.CODIGO_MOTORISTA(+) = R.CODIGO_MOTORISTA\n"
          : "") +
       // the recipient's CEP is required in Brazil, as an entry invoice's is
       "   AND (" + exterior + " OR CIE.ID_CIDADE IS NOT NULL)\n"
       " ORDER BY N.NOTA_SAIDA, N.SEQUENCIAL_NOTA_SAIDA";
  return r;
}

// ---- referenced documents --------------------------------------------------------------------------

/// The columns of a referenced document of the alias `d`, its issuer's state and tax id given.
std::string referenciada(const std::string& chave, const std::string& uf, const std::string& cnpj,
                         const std::string& d, const std::string& numero, const char* tipo) {
  // The three builders below share this column list, so their results can be read alike and joined
  // by UNION ALL, which needs the same columns in the same order. The chave, uf and cnpj arguments
  // are full expressions, but numero is a bare column name of alias `d`. An unknown tax id becomes
  // fourteen zeros and a missing key a blank, so the row survives both. The observation begins
  // with a blank, which sets it off from text in front of it.
  return "SELECT /*PRG #8110*/ NVL(TRIM(" + chave + "), ' ') refNFe,\n"
         "       NVL(TALVO.CODIGO_UF_IBGE(" + uf + "), ' ') cUF,\n"
         "       TO_CHAR(" + d + ".DATA_EMISSAO, 'YYMM') AAMM,\n"
         "       LPAD(NVL(TALVO.SO_NUMERO(" + cnpj + "), '0'), 14, '0') CNPJ,\n"
         "       '01' mod,\n"
         "       NVL(TALVO.SO_NUMERO(" + d + ".SERIE), '1') serie,\n"
         "       TO_CHAR(" + d + "." + numero + ") nNF,\n"
         "       '" + tipo + "' TIPO,\n"
         "       ' Nota fiscal Nro. ' || TO_CHAR(" + d + "." + numero + ") || ' emitida em: ' ||\n"
         "         TO_CHAR(" + d + ".DATA_EMISSAO, 'DD/MM/YYYY') observacao\n";
}

// The entry invoices an outgoing invoice returns.
std::string devolvidasEntrada() {
  // Has no ORDER BY because it also serves as the second half of the union in referenciadasAvulsa,
  // where a closing ORDER BY would apply to both halves and could not name a column of D. The
  // supplier's own state and tax id win over those of its entity. Supplier and entity are outer
  // joined, so the returned invoice is listed without them too.
  return referenciada("D.CHAVE_ACESSO_NFE", "NVL(FO.UF, EN.UF)", "NVL(FO.CGC, EN.CPF_CNPJ)", "D", "NOTA_ENTRADA",
                      "D") +
         "  FROM TALVO_MAT.NOTA_DEVOLUCAO ND, TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO ED, TALVO_MAT.NOTA_ENTRADA D,\n"
         "       TALVO_MAT.FORNECEDOR FO, TALVO_VEN.ENTIDADE EN\n"
         " WHERE ND.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
         "   AND ED.ID_NOTA_DEVOLUCAO = ND.ID_NOTA_DEVOLUCAO\n"
         "   AND D.SEQUENCIAL_NOTA_ENTRADA = ED.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND FO.CODIGO_FORNECEDOR(+) = D.CODIGO_FORNECEDOR\n"
         "   AND EN.ID_ENTIDADE(+) = FO.ID_ENTIDADE\n";
}

// The invoice an outgoing invoice complements, then the entry invoices it returns.
std::string referenciadasAvulsa() {
  // D is the complemented invoice and N the one being written. When N complements nothing, the
  // join on a null key matches no row and only the returned entry invoices remain. TIPO tells the
  // two halves apart, 'C' for the complemented and 'D' for the returned. An invoice without an
  // electronic record still appears, with a blank key, thanks to the outer join on NF.
  return referenciada("NF.CHAVE_ACESSO", "E.UF", "E.CGC", "D", "NOTA_SAIDA", "C") +
         "  FROM TALVO_MAT.NOTA_SAIDA N, TALVO_MAT.NOTA_SAIDA D, TALVO_FIS.EMPRESA E, TALVO_NFE.NOTA_FISCAL NF\n"
         " WHERE N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
         "   AND D.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_COMPLEMENTADA\n"
         "   AND E.CODIGO_EMPRESA = D.CODIGO_EMPRESA\n"
         "   AND NF.ID_NOTA_FISCAL(+) = D.ID_NOTA_FISCAL\n"
         "UNION ALL\n" +
         devolvidasEntrada();
}

// The company's outgoing invoices a customer's return refers to.
std::string referenciadasDevSaida() {
  // Here the referenced invoices are outgoing ones, so the issuer is the company of D, and its
  // state and tax id come from E and not from a supplier. The link table holds the key of the
  // outgoing invoice in NOTA_SAIDA_RELACIONADA; a row where it is null refers to nothing and is
  // left out.
  return referenciada("NF.CHAVE_ACESSO", "E.UF", "E.CGC", "D", "NOTA_SAIDA", "D") +
         "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS R, TALVO_MAT.NOTA_SAIDA D, TALVO_FIS.EMPRESA E,\n"
         "       TALVO_NFE.NOTA_FISCAL NF\n"
         " WHERE R.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
         "   AND D.SEQUENCIAL_NOTA_SAIDA = R.NOTA_SAIDA_RELACIONADA\n"
         "   AND E.CODIGO_EMPRESA = D.CODIGO_EMPRESA\n"
         "   AND NF.ID_NOTA_FISCAL(+) = D.ID_NOTA_FISCAL\n"
         " ORDER BY D.NOTA_SAIDA";
}

// ---- grid lookups and text tables ------------------------------------------------------------------

/// The grid lookup of an invoice of `tabela` (alias N) with the recipient of `destinatario`.
std::string busca(const char* tabela, const char* chave, const char* numero, const char* destinatario,
                  const char* juncao) {
  // `juncao` is only the recipient's table with its alias; the caller appends the join condition,
  // which is why the text ends inside the WHERE and has no ORDER BY. Number 1234 is shown as
  // 000001234 and series 1 as 001, and the recipient is cut to 40 characters.
  return std::string("SELECT /*PRG #8110*/ LPAD(TO_CHAR(N.") + numero + "), 9, '0') NUMERO,\n"
         "       LPAD(NVL(N.SERIE, ' '), 3, '0') SERIE,\n"
         "       SUBSTR(" + destinatario + ", 1, 40) DESTINATARIO\n"
         "  FROM " + tabela + " N, " + juncao + "\n"
         " WHERE N." + chave + " = :SEQUENCIAL_NOTA\n";
}

// Deleting before inserting lets an invoice be written again without a second row for its key.
// Both steps sit in one block, so if the insert fails with an error Oracle undoes the delete as
// well and the former text stays. There is no COMMIT, which leaves the transaction to the caller.
// The text itself is bound to :NOTA.
std::string textoNota(const char* tabela, const char* chave) {
  return std::string("BEGIN /*PRG #8110*/\n  DELETE FROM ") + tabela + " WHERE " + chave +
         " = :SEQUENCIAL_NOTA;\n  INSERT INTO " + tabela + " (" + chave +
         ", NFE, DATA_CRIACAO, USUARIO_CRIACAO)\n  VALUES (:SEQUENCIAL_NOTA, :NOTA, SYSDATE, USER);\nEND;";
}

// Prepares the pieces that several kinds share and then assembles the table of kinds. The lookups
// outer join their recipient, so an invoice without one is still found.
std::map<std::string, Consultas> montaTipos() {
  const std::string saidaCliente =
      busca("TALVO_MAT.NOTA_SAIDA", "SEQUENCIAL_NOTA_SAIDA", "NOTA_SAIDA", "CL.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL",
            "TALVO_FIN.CLIENTE CL") +
      "   AND CL.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE";
  const std::string saidaFornecedor =
      busca("TALVO_MAT.NOTA_SAIDA", "SEQUENCIAL_NOTA_SAIDA", "NOTA_SAIDA",
            "F.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL", "TALVO_MAT.FORNECEDOR F") +
      "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR";
  const std::string entradaCliente =
      busca("TALVO_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "NOTA_ENTRADA",
            "CL.CODIGO_CLIENTE || ' - ' || CL.RAZAO_SOCIAL", "TALVO_FIN.CLIENTE CL") +
      "   AND CL.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE";
  // Shows the supplier's entity id, where saidaFornecedor shows the supplier code. An entry
  // invoice without a supplier gives only ' - ', since the nulls on both sides add nothing.
  const std::string entradaEntidade =
      busca("TALVO_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "NOTA_ENTRADA",
            "F.ID_ENTIDADE || ' - ' || F.RAZAO_SOCIAL", "TALVO_MAT.FORNECEDOR F") +
      "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR";
  const std::string textoSaida = textoNota("TALVO_MAT.ARQUIVO_TEXTO_NFE", "SEQUENCIAL_NOTA_SAIDA");
  const std::string textoEntrada = textoNota("TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA");
  // The item texts do not depend on the kind beyond these two, so DS, FE, ES and EC share one, and
  // A and DE the other.
  const std::string itensE = itensEntrada(), itensS = itensSaida(false);
  const char* pec = "TALVO_PEC.PROPRIEDADE_RURAL";
  // Extra header columns of kind FE, under the names that kSqlTotalNFP and kSqlNPR use for their
  // parameters. MIN reduces several links to one id, the lowest (7 of 7 and 9), because a subquery
  // used as a column may not return more than one row; without a link it gives null. The closing
  // comma is needed as more columns follow.
  const std::string gado =
      "       N.ID_PROPRIEDADE_RURAL,\n"
      "       (SELECT MIN(O.ID_ORDEM_COMPRA_GADO) FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO O\n"
      "         WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) ID_ORDEM_COMPRA_GADO,\n"
      "       (SELECT MIN(A.ID_ACERTO) FROM TALVO_PEC.ACERTO_NOTA_FISCAL A\n"
      "         WHERE A.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) ID_ACERTO,\n";
  // Each set is filled by position: header, items, referenced documents, grid lookup, text
  // storage. An empty third text means the kind has no referenced documents. Since most members
  // are plain texts, two swapped entries would still compile. ES and EC differ only in the schema
  // of the rural property, and FE stands apart through its key kind 'EG' and the extra columns.
  return {
      {"F", {cabecalhoSaida("F"), itensSaida(true), "", saidaCliente, textoSaida}},
      {"A", {cabecalhoSaida("A"), itensS, referenciadasAvulsa(), saidaCliente, textoSaida}},
      {"DE", {cabecalhoSaida("DE"), itensS, devolvidasEntrada(), saidaFornecedor, textoSaida}},
      {"DS", {cabecalhoEntrada("E", pec, ""), itensE, referenciadasDevSaida(), entradaCliente, textoEntrada}},
      {"FE", {cabecalhoEntrada("EG", pec, gado), itensE, "", entradaEntidade, textoEntrada}},
      {"ES", {cabecalhoEntrada("E", pec, ""), itensE, "", entradaEntidade, textoEntrada}},
      {"EC", {cabecalhoEntrada("E", "TALVO_COOP.PROPRIEDADE_RURAL", ""), itensE, "", entradaEntidade, textoEntrada}},
  };
}

/// The receivables of an outgoing invoice or of its order, without those of
/// representatives whose commission is of composition 'R'.
std::string titulosDaNota(const char* t) {
  // `t` is the alias of the receivables table in the calling query, so the same condition serves
  // both the sums and the rows. IN counts a title once even if it is linked to the invoice and to
  // its order. A link through the order takes in all titles of that order, and an invoice without
  // an order matches through its own key alone. A title without a representative passes the NOT
  // EXISTS.
  const std::string a(t);
  return a + ".SEQUENCIAL_TITULO_RECEBER IN (SELECT R.SEQUENCIAL_TITULO_RECEBER\n"
         "         FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_MAT.NOTA_SAIDA S\n"
         "        WHERE S.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
         "          AND (R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA OR R.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO))\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.REPRESENTANTE RP, TALVO_FIN.ESPECIE_COMISSAO EC\n"
         "        WHERE RP.CODIGO_REPRESENTANTE = " + a + ".CODIGO_REPRESENTANTE\n"
         "          AND EC.SEQUENCIAL_ESPECIE_COMISSAO = RP.SEQUENCIAL_ESPECIE_COMISSAO AND EC.COMPOSICAO = 'R')";
}

/// A title's value times its index factor at the invoice's emission (1 without an index).
std::string valorIndexado(const char* t) {
  // A title of 100 with a quotation of 2.5 on the emission day counts as 250. When the index has
  // no quotation for that day the factor is 1 as well, so the title keeps its plain value. TRUNC
  // removes the time of the emission so that it can equal the quotation's date.
  const std::string a(t);
  return a + ".VALOR * NVL((SELECT CX.VALOR FROM TALVO_FIN.COTACAO_INDICE CX, TALVO_MAT.NOTA_SAIDA SX\n"
         "        WHERE SX.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA AND CX.CODIGO_INDICE = " + a + ".CODIGO_INDICE\n"
         "          AND CX.DATA_COTACAO = TRUNC(SX.DATA_EMISSAO)), 1)";
}

}  // namespace

// Returns null for a kind that is not in the table, so the result has to be tested before use. The
// match is exact, including case.
const Consultas* ConsultasDoTipo(const std::string& tpnf) {
  // Built on the first call and kept until the program ends, so the returned pointers stay valid
  // and are not the caller's to delete.
  static const std::map<std::string, Consultas> tipos = montaTipos();
  const auto it = tipos.find(tpnf);
  return it == tipos.end() ? nullptr : &it->second;
}

// The test on :TPNF makes the query come back empty for other kinds, as it does for customers'
// categories not marked as public bodies. GROUP BY matters although one invoice is read: without
// it the SUM would return a row even when nothing matched, and the label would appear with no
// amount. A base of 1000 reduced by 10 percent at a rate of 12 gives 1000 * 0.90 * 0.12 = 108,00.
const char* const kSqlInfCpl =
    "SELECT /*PRG #8110*/ 'VALOR DO ICMS DESCONTADO R$ ' ||\n"
    "       TO_CHAR(SUM(NVL(I.BASE_CALCULO_ICMS, 0) * (1 - NVL(I.REDUCAO_ICMS, 0) / 100)\n"
    "                   * NVL(I.ALIQUOTA_ICMS_NFE, 0) / 100),\n"
    "               'FM999G999G999G990D00', 'NLS_NUMERIC_CHARACTERS = '',.''') OBSERVACAO\n"
    "  FROM TALVO_MAT.NOTA_SAIDA N, TALVO_VEN.CATEGORIA_PEDIDO C, TALVO_VEN.ITEM_SAIDA_PRODUTO I\n"
    " WHERE :TPNF = 'F'\n"
    "   AND N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
    "   AND N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO = N.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "   AND C.ORGAO_PUBLICO = 1\n"
    "   AND I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA\n"
    " GROUP BY N.SEQUENCIAL_NOTA_SAIDA";

// Takes its two main parameters from the extra columns of the FE header; if either is null nothing
// matches. HAVING suppresses the single row that SUM would otherwise return for no data, which
// would read as a label without an amount. :SEQUENCIAL_NOTA does not filter the producer's
// invoices, it only has to be filled.
const char* const kSqlTotalNFP =
    "SELECT /*PRG #8110*/ 'Total NFP.: ' ||\n"
    "       TO_CHAR(SUM(P.VALOR_TOTAL), 'FM999G999G999G990D00', 'NLS_NUMERIC_CHARACTERS = '',.''') || ';'\n"
    "         NFP_VALOR_TOTAL\n"
    "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR P\n"
    " WHERE P.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "   AND P.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL\n"
    "   AND :SEQUENCIAL_NOTA IS NOT NULL\n"
    "HAVING COUNT(*) > 0";

// One row per payment title of the settlement, by due date. The leading blank and the closing
// semicolon let the rows be strung together as they are. A null :ID_ACERTO, as for an invoice
// without a settlement, gives no rows.
const char* const kSqlNPR =
    "SELECT /*PRG #8110*/ ' Vlr.: ' ||\n"
    "       TO_CHAR(T.VALOR, 'FM999G999G999G990D00', 'NLS_NUMERIC_CHARACTERS = '',.''') ||\n"
    "       ' Venc.: ' || TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY') || ';' NPR\n"
    "  FROM TALVO_PEC.ACERTO_FORMA_PAGAMENTO F, TALVO_FIN.TITULO_PAGAR T\n"
    " WHERE F.ID_ACERTO = :ID_ACERTO\n"
    "   AND T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
    " ORDER BY T.DATA_VENCIMENTO";

// A function and not a constant like the statements above, because its text is put together from
// the two helpers; that happens on the first call and later calls return the same string.
const std::string& SqlTitulo() {
  static const std::string sql = [] {
    // The sum over all titles of the invoice, as a subquery with its own alias X so that it does
    // not mix with the row's title T. Every row therefore repeats the invoice's totals beside its
    // own duplicate.
    const std::string origem = "(SELECT SUM(" + valorIndexado("X") + ") FROM TALVO_FIN.TITULO_RECEBER X WHERE " +
                               titulosDaNota("X") + ")";
    // DESCONTO is used as a percentage of that sum: one title of 1000 with 2 gives 20.
    const std::string desconto = "(" + origem + " * (SELECT NVL(SUM(X.DESCONTO), 0) FROM TALVO_FIN.TITULO_RECEBER X "
                                 "WHERE " + titulosDaNota("X") + ") / 100)";
    // VLiq subtracts the discount after rounding, so the three printed amounts agree: 333.33 at
    // 2.5 percent gives 8.33325, written 8.33, and leaves 325.00. A zero discount is a blank in
    // VDesc. The original due date is printed only where the charge kind says 'O'; a title without
    // a charge kind uses the current one, and the rows are ordered by the current date in either
    // case. :NFAT is returned as it was bound.
    return "SELECT /*PRG #8110*/ :NFAT NFAT,\n"
           "       TO_CHAR(" + origem + ", " + kValor + ") VOrig,\n"
           "       CASE WHEN NVL(" + desconto + ", 0) = 0 THEN ' '\n"
           "            ELSE TO_CHAR(ROUND(" + desconto + ", 2), " + kValor + ") END VDesc,\n"
           "       TO_CHAR(" + origem + " - NVL(ROUND(" + desconto + ", 2), 0), " + kValor + ") VLiq,\n"
           "       NVL(TRIM(T.NUMERO_TITULO), ' ') NDup,\n"
           "       TO_CHAR(DECODE(EC.IMPRESSAO_VENCIMENTO_FAT, 'O', T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO),\n"
           "               'YYYY-MM-DD') DVenc,\n"
           "       TO_CHAR(" + valorIndexado("T") + ", " + kValor + ") VDup\n"
           "  FROM TALVO_FIN.TITULO_RECEBER T, TALVO_FIN.ESPECIE_COBRANCA EC\n"
           " WHERE " + titulosDaNota("T") + "\n"
           "   AND EC.ID_ESPECIE_COBRANCA(+) = T.ID_ESPECIE_COBRANCA\n"
           " ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO";
  }();
  return sql;
}

}  // namespace edoc::nfe_txt
