// U_eDocTX2NFCe_p.h - the tag queries of the NFC-e TX2 builder, in Oracle SQL.
//
// One column per layout field, named by its alias, in the layout's order;
// the last column is the coupon id and is never written. Values come shaped
// by TALVO_PDV.FORMAT_VALOR_NFCE (4 decimals for quantities, 2 for amounts)
// and TALVO_PDV.FORMAT_DATE_NFCE. Parameters: P_ID_CUPOM, PVERSAO_XML (the
// NFC-e layout), PVERSAO_XML_NFE (the NF-e layout), PTIPO_ENVIO ('NFCE' or
// 'NFE'), AMBIENTE (the environment letter), EMPRESA and MODELO_DOC.
// Private to U_eDocTX2NFCe.cpp.
#pragma once

namespace edoc::tx2nfce {

// Supplies the SQL that turns one coupon into NFC-e or NF-e fields: a header row, a totals row, a
// row per item, a row per accepted receipt, and small rows for the intermediary and the change.
// The macros are SQL fragments pasted in by literal concatenation, so they depend on the table
// aliases and bind names of the query that uses them. Order matters: the totals take the CST 900
// flag as :PEXISTECST900, and the payment and intermediary queries take :ENVIOU_B25C, so both
// values must be known before those queries run. A NULL column means the field has no value for
// this coupon.
#define NFCE_V2(x) "TALVO_PDV.FORMAT_VALOR_NFCE(" x ", 2)"
// The argument must be a string literal, since the compiler joins it to its neighbours before
// Oracle sees any of it. It lands as the first argument of the SQL function, so a sum or a CASE
// needs no extra parentheses, but a comma outside parentheses would shift the arguments. Besides
// quantities, unit prices and the PIS and COFINS rates go through this macro, while the ICMS rate
// takes the two-decimal one.
#define NFCE_Q4(x) "TALVO_PDV.FORMAT_VALOR_NFCE(" x ", 4)"
// The anonymous consumer's document.
#define NFCE_ANONIMO "(C.CPF = '00000000000')"
// Reads the environment number stored for the company, not the :AMBIENTE bind, and needs
// PARAMETROS under the alias P. The header query uses it to replace the recipient's name with the
// test-environment text. The item query writes the same comparison out by hand for the first
// item's description, so a change to the condition has to be made in both places.
#define NFCE_HOMOLOGACAO "(P.IDENTIFICACAO_AMBIENTE_NFCE = 2)"
// The layout of the kind being sent.
#define NFCE_VERSAO "DECODE(:PTIPO_ENVIO, 'NFE', :PVERSAO_XML_NFE, :PVERSAO_XML)"

// An aggregate without GROUP BY returns one row even for a coupon with no items. EXISTE is 1 when
// some item has '900' and NULL otherwise, never 0, because the CASE has no ELSE. The totals query
// compares its flag with 0, and a NULL there would not satisfy the comparison, so a missing value
// has to reach it as 0. The second column only echoes the bind, which keeps the coupon id in last
// place as in the other queries.
constexpr const char* kSqlExisteCST900 =
    "SELECT MAX(CASE WHEN I.CST_ICMS = '900' THEN 1 END) EXISTE, :P_ID_CUPOM ID_CUPOM\n"
    "  FROM TALVO_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = :P_ID_CUPOM";

// The coupon's natures of operation with their item totals.
#define NFCE_NATUREZAS                                                                                   \
  "(SELECT I.CODIGO_NATUREZA || ' ' || I.NATUREZA N, SUM(I.VALOR_TOTAL) T FROM TALVO_PDV.CUPOM_ITEM I" \
  " WHERE I.ID_CUPOM = :P_ID_CUPOM GROUP BY I.CODIGO_NATUREZA, I.NATUREZA)"

// PARAMETROS and EMPRESA are inner joins, so a company missing from either yields no row; the (+)
// tables may be absent. The nature of operation is the one with the largest item total: with 80
// under one and 20 under another the first wins, and a tie takes the alphabetically first.
// DHEMI_B09 and DEMI_B09 exclude each other by kind and layout. For the recipient, the rural
// property's CNPJ comes first, then a 14-character C.CPF as CNPJ, and a shorter one as CPF. Phones
// become 11 digits: a 10-digit number is padded to 12 and loses its first zero.
constexpr const char* kSqlTagsNFCe =
    "SELECT :PTIPO_ENVIO || C.CHAVE_ACESSO ID_A03,\n"
    "       " NFCE_VERSAO " VERSAO_A02,\n"
    "       SUBSTR(PE.CODIGO_MUNICIPIO, 1, 2) CUF_B02,\n"
    "       NVL(C.SENHA_CHAVE_ACESSO, TO_CHAR(C.ID_CUPOM)) CNF_B03,\n"
    "       (SELECT SUBSTR(MIN(X.N), 1, 60) FROM " NFCE_NATUREZAS " X\n"
    "         WHERE X.T = (SELECT MAX(Y.T) FROM " NFCE_NATUREZAS " Y)) NATOP_B04,\n"
    "       CASE WHEN :PTIPO_ENVIO = 'NFE' AND :PVERSAO_XML_NFE = '3.10'\n"
    "            THEN TALVO_PDV.RETORNA_FORMA_PGTO_NFCE(C.ID_CUPOM) END INDPAG_B05,\n"
    "       DECODE(:PTIPO_ENVIO, 'NFCE', '65', '55') MOD_B06,\n"
    "       NULL MOD_B06,\n"
    "       DECODE(:PTIPO_ENVIO, 'NFCE', C.SERIE_CUPOM, C.SERIE_NFE) SERIE_B07,\n"
    "       TO_CHAR(DECODE(:PTIPO_ENVIO, 'NFCE', C.NUMERO_CUPOM, C.NUMERO_DOCUMENTO)) NNF_B08,\n"
    "       CASE WHEN :PTIPO_ENVIO = 'NFCE' OR " NFCE_VERSAO " IN ('3.10', '4.00')\n"
    "            THEN TALVO_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) END DHEMI_B09,\n"
    "       CASE WHEN NOT (:PTIPO_ENVIO = 'NFCE' OR " NFCE_VERSAO " IN ('3.10', '4.00'))\n"
    "            THEN TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') END DEMI_B09,\n"
    "       '1' TPNF_B11,\n"
    "       '1' IDDEST_B11A,\n"
    "       PE.CODIGO_MUNICIPIO CMUNFG_B12,\n"
    "       DECODE(:PTIPO_ENVIO, 'NFCE', '4', '1') TPIMP_B21,\n"
    "       TO_CHAR(C.TIPO_EMISSAO_NFCE) TPEMIS_B22,\n"
    "       SUBSTR(C.CHAVE_ACESSO, 44, 1) CDV_B23,\n"
    "       TO_CHAR(P.IDENTIFICACAO_AMBIENTE_NFCE) TPAMB_B24,\n"
    "       '1' FINNFE_B25,\n"
    "       '1' INDFINAL_B25A,\n"
    "       '1' INDPRES_B25B,\n"
    "       CASE WHEN SYSDATE >= TALVO_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, NVL(:MODELO_DOC, '65'), '1.10',\n"
    "                                                               :AMBIENTE)\n"
    "            THEN TO_CHAR(NVL(CAT.UTILIZA_INTERMEDIADOR, 0)) END indIntermed_b25c,\n"
    "       '0' PROCEMI_B26,\n"
    "       '000' VERPROC_B27,\n"
    "       LPAD(TALVO_PDV.SO_NUMERO(E.CGC), 14, '0') CNPJ_C02,\n"
    "       E.RAZAO_SOCIAL XNOME_C03,\n"
    "       E.FANTASIA XFANT_C04,\n"
    "       E.ENDERECO XLGR_C06,\n"
    "       NVL(E.NUMERO, 'SN') NRO_C07,\n"
    "       NULL XCPL_C08,\n"
    "       E.BAIRRO XBAIRRO_C09,\n"
    "       PE.CODIGO_MUNICIPIO CMUN_C10,\n"
    "       E.CIDADE XMUN_C11,\n"
    "       E.UF UF_C12,\n"
    "       TALVO_PDV.SO_NUMERO(E.CEP) CEP_C13,\n"
    "       '1058' CPAIS_C14,\n"
    "       'BRASIL' XPAIS_C15,\n"
    "       SUBSTR(LPAD(TALVO_PDV.SO_NUMERO(E.FONE), 12, '0'), 2) FONE_C16,\n"
    "       TALVO_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) IE_C17,\n"
    "       DECODE(E.REGIME_TRIBUTARIO, 1, '1', 2, '2', '3') CRT_C21,\n"
    "       CASE WHEN R.CNPJ IS NOT NULL THEN TALVO_PDV.SO_NUMERO(R.CNPJ)\n"
    "            WHEN LENGTH(C.CPF) = 14 THEN C.CPF END CNPJ_E02,\n"
    "       CASE WHEN R.CNPJ IS NULL AND NOT " NFCE_ANONIMO " AND LENGTH(C.CPF) < 14 THEN C.CPF END CPF_E03,\n"
    "       CASE WHEN " NFCE_ANONIMO " THEN NULL\n"
    "            WHEN " NFCE_HOMOLOGACAO " THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
    "            ELSE NVL(R.NOME, D.NOME) END XNOME_E04,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN NVL(R.ENDERECO, D.ENDERECO) END XLGR_E06,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN NVL(NVL(R.NUMERO, D.NUMERO), 'S/N') END NRO_E07,\n"
    "       NULL XCPL_E08,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN NVL(R.BAIRRO, D.BAIRRO) END XBAIRRO_E09,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN R.CODIGO_MUNICIPIO END CMUN_E10,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN NVL(R.CIDADE, D.CIDADE) END XMUN_E11,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN NVL(R.UF, D.UF) END UF_E12,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN TALVO_PDV.SO_NUMERO(NVL(R.CEP, D.CEP)) END CEP_E13,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN '1058' END CPAIS_E14,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN 'BRASIL' END XPAIS_E15,\n"
    "       CASE WHEN NOT " NFCE_ANONIMO " THEN SUBSTR(LPAD(TALVO_PDV.SO_NUMERO(D.FONE), 12, '0'), 2) END FONE_E16,\n"
    "       CASE WHEN :PTIPO_ENVIO = 'NFE' AND NOT " NFCE_ANONIMO " AND LENGTH(C.CPF) = 14\n"
    "             AND UPPER(NVL(NVL(R.INSCRICAO_ESTADUAL, D.RG_INSCRICAO), 'ISENTO')) NOT IN ('ISENTO', 'ISENTA')\n"
    "            THEN TALVO_PDV.SO_NUMERO(NVL(R.INSCRICAO_ESTADUAL, D.RG_INSCRICAO)) END IE_E17,\n"
    "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN DECODE(:PVERSAO_XML, '3.00', NULL, '9')\n"
    "            WHEN NVL(NVL(R.UF, D.UF), '-') = 'EX' OR NVL(LENGTH(C.CPF), 0) < 14 THEN '9'\n"
    "            WHEN UPPER(NVL(NVL(R.INSCRICAO_ESTADUAL, D.RG_INSCRICAO), 'ISENTO')) IN ('ISENTO', 'ISENTA') THEN '2'\n"
    "            ELSE '1' END INDIEDEST_E16A,\n"
    "       NULL ISUF_E18,\n"
    "       C.OBSERVACOES INFCPL_Z03,\n"
    "       CASE WHEN :PTIPO_ENVIO = 'NFCE' AND :PVERSAO_XML <> '3.10'\n"
    "            THEN " NFCE_V2("(SELECT NVL(SUM(I.VALOR_DESONERACAO_BENEFICIO), 0) FROM TALVO_PDV.CUPOM_ITEM I\n"
    "                              WHERE I.ID_CUPOM = C.ID_CUPOM)") " END VICMSDESON_W04A,\n"
    "       DECODE(" NFCE_VERSAO ", '3.10', NULL, '0.00') VFCP_W04H,\n"
    "       TALVO_PDV.SO_NUMERO(P.RESP_CNPJ) CNPJ_ZD02,\n"
    "       P.RESP_CONTATO XCONTATO_ZD04,\n"
    "       P.RESP_EMAIL EMAIL_ZD05,\n"
    "       TALVO_PDV.SO_NUMERO(P.RESP_FONE) FONE_ZD06,\n"
    "       C.ID_CUPOM\n"
    "  FROM TALVO_PDV.CUPOM C, TALVO_PDV.PARAMETROS P, TALVO_PDV.PARAMETRO_EMPRESA PE, TALVO_FIS.EMPRESA E,\n"
    "       TALVO_VEN.ENTIDADE D, TALVO_PDV.PROPRIEDADE_RURAL R, TALVO_PDV.CATEGORIA_PEDIDO CAT\n"
    " WHERE C.ID_CUPOM = :P_ID_CUPOM\n"
    "   AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "   AND PE.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "   AND D.ID_ENTIDADE (+) = C.ID_ENTIDADE\n"
    "   AND R.ID_PROPRIEDADE_RURAL (+) = C.ID_PROPRIEDADE_RURAL\n"
    "   AND CAT.SEQUENCIAL_CATEGORIA_PEDIDO (+) = C.SEQUENCIAL_CATEGORIA_PEDIDO";

// The ICMS situations that carry a base and a value, and those that carry ST.
#define NFCE_CST_ICMS \
  "('000', '010', '020', '051', '070', '090', '100', '110', '120', '151', '170', '190', '200', '210', '220', " \
  "'251', '270', '290', '900')"
// Situations are compared as whole three-character text, so leading zeros count and a code takes
// part only when it is listed in full. The list mixes two families: an origin digit followed by a
// two-digit CST, such as '110', and the three-digit CSOSN codes '201', '202' and '900'. The totals
// use it to choose which items add to the ST base. The item query also demands a BASE_ST above
// zero before it writes the ST fields.
#define NFCE_CST_ST \
  "('010', '030', '070', '090', '110', '130', '170', '190', '201', '202', '210', '230', '270', '290', '900')"

// The inner aggregate S gives one row of zeros when there are no items, so an existing coupon of a
// known company still gets its totals. Item and coupon-level discounts and surcharges are added
// together, and VNF_W16 repeats the terms of VDESC_W10 and VOUTRO_W15, so the three must change
// together. Example: gross 100, item discount 5, coupon discount 2, ST 3, item surcharge 1 and IPI
// 4 give a discount of 7, other charges of 1 and a total of 100 - 7 + 3 + 1 + 4 = 101. VALOR_II is
// reported but not added to the total.
constexpr const char* kSqlTagsNFCeTotais =
    "SELECT CASE WHEN S.BC = 0 OR (E.REGIME_TRIBUTARIO = 1 AND :PEXISTECST900 = 0) THEN '0.00'\n"
    "            ELSE " NFCE_V2("S.BC_CST") " END VBC_W03,\n"
    "       " NFCE_V2("S.ICMS") " VICMS_W04,\n"
    "       " NFCE_V2("S.BCST") " VBCST_W05,\n"
    "       " NFCE_V2("S.ST") " VST_W06,\n"
    "       DECODE(:PVERSAO_XML_NFE, '3.10', NULL, '0.00') VFCPST_W06A,\n"
    "       DECODE(:PVERSAO_XML_NFE, '3.10', NULL, '0.00') VFCPSTRET_W06B,\n"
    "       " NFCE_V2("S.BRUTO") " VPROD_W07,\n"
    "       " NFCE_V2("S.II") " VII_W11,\n"
    "       " NFCE_V2("S.IPI") " VIPI_W12,\n"
    "       DECODE(:PVERSAO_XML_NFE, '3.10', NULL, '0.00') VIPIDEVOL_W12A,\n"
    "       " NFCE_V2("S.PIS") " VPIS_W13,\n"
    "       " NFCE_V2("S.COFINS") " VCOFINS_W14,\n"
    "       " NFCE_V2("S.ACRESCIMO + NVL(C.VALOR_ACRESCIMO, 0)") " VOUTRO_W15,\n"
    "       " NFCE_V2("S.DESCONTO + NVL(C.VALOR_DESCONTO, 0)") " VDESC_W10,\n"
    "       " NFCE_V2("S.BRUTO - S.DESCONTO - NVL(C.VALOR_DESCONTO, 0) + S.ST + S.ACRESCIMO\n"
    "                  + NVL(C.VALOR_ACRESCIMO, 0) + S.IPI") " VNF_W16,\n"
    "       " NFCE_V2("CASE WHEN S.APROX > 0 THEN S.APROX ELSE S.TRIB END") " vTotTrib_W16a,\n"
    "       " NFCE_V2("S.DESON") " vICMSDeson_W04a,\n"
    "       DECODE(:PVERSAO_XML_NFE, '3.10', NULL, '0.00') VFCP_W04H,\n"
    "       '0.00' VFRETE_W08,\n"
    "       '0.00' VSEG_W09,\n"
    "       '9' MODFRETE_X02,\n"
    "       C.ID_CUPOM\n"
    "  FROM TALVO_PDV.CUPOM C, TALVO_FIS.EMPRESA E,\n"
    "       (SELECT NVL(SUM(I.BASE_ICMS), 0) BC,\n"
    "               NVL(SUM(CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " THEN I.BASE_ICMS ELSE 0 END), 0) BC_CST,\n"
    "               NVL(SUM(CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " THEN I.VALOR_ICMS ELSE 0 END), 0) ICMS,\n"
    "               NVL(SUM(CASE WHEN I.CST_ICMS IN " NFCE_CST_ST " THEN I.BASE_ST ELSE 0 END), 0) BCST,\n"
    "               NVL(SUM(I.VALOR_ST), 0) ST, NVL(SUM(I.VALOR_TOTAL), 0) BRUTO, NVL(SUM(I.VALOR_II), 0) II,\n"
    "               NVL(SUM(I.VALOR_IPI), 0) IPI, NVL(SUM(I.VALOR_PIS), 0) PIS, NVL(SUM(I.VALOR_COFINS), 0) COFINS,\n"
    "               NVL(SUM(I.VALOR_ACRESCIMO), 0) ACRESCIMO, NVL(SUM(I.VALOR_DESCONTO), 0) DESCONTO,\n"
    "               NVL(SUM(I.VALOR_TRIBUTOS_APROX), 0) APROX, NVL(SUM(I.VALOR_TRIBUTOS), 0) TRIB,\n"
    "               NVL(SUM(I.VALOR_DESONERACAO_BENEFICIO), 0) DESON\n"
    "          FROM TALVO_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = :P_ID_CUPOM) S\n"
    " WHERE C.ID_CUPOM = :P_ID_CUPOM AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA";

// Decides which of two item columns carries the situation. A listed code goes whole into
// CSOSN_N12A, so '102' stays '102'; any other loses its origin digit and goes into CST_N12, so
// '020' becomes '20'. A NULL situation satisfies neither test and leaves both empty. '900' is the
// one code also present in NFCE_CST_ICMS, and that overlap is what the paired IN and NOT IN tests
// on the item's ICMS base, rate and value sort out.
#define NFCE_CSOSN "('101', '102', '201', '202', '500', '900')"

// NITEM_H02 counts the items up to and including this one, so sequences 10, 20 and 40 are numbered
// 1, 2 and 3 without gaps, in step with the ORDER BY. That holds only while SEQUENCIAL_INS is
// unique in the coupon. NCM loses its dots and is padded to 8, so '401.10.00' becomes '04011000',
// but '99' passes unchanged. Discount, surcharge, IPI and relief stay NULL unless above zero.
// PARAMETROS is found through :EMPRESA here, not through the coupon, and a NULL :AMBIENTE or a
// company without parameters returns no items at all.
constexpr const char* kSqlTagsNFCeItem =
    "SELECT TO_CHAR((SELECT COUNT(*) FROM TALVO_PDV.CUPOM_ITEM I3\n"
    "                 WHERE I3.ID_CUPOM = I.ID_CUPOM AND I3.SEQUENCIAL_INS <= I.SEQUENCIAL_INS)) NITEM_H02,\n"
    "       ' ' CEAN_I03,\n"
    "       I.CODIGO_PRODUTO CPROD_I02,\n"
    "       CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2 AND I.SEQUENCIAL_INS =\n"
    "                 (SELECT MIN(I2.SEQUENCIAL_INS) FROM TALVO_PDV.CUPOM_ITEM I2 WHERE I2.ID_CUPOM = I.ID_CUPOM)\n"
    "            THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
    "            ELSE I.DESCRICAO END XPROD_I04,\n"
    "       CASE WHEN I.NCM = '99' THEN I.NCM ELSE LPAD(REPLACE(I.NCM, '.', ''), 8, '0') END NCM_I05,\n"
    "       CASE WHEN I.CEST IS NOT NULL THEN LPAD(REPLACE(I.CEST, '.', ''), 7, '0') END CEST_I05c,\n"
    "       NULL indEscala_I05d,\n"
    "       NULL CNPJFab_I05e,\n"
    "       NULL cBenef_I05f,\n"
    "       NULL EXTIPI_I06,\n"
    "       I.CFOP CFOP_I08,\n"
    "       I.UNIDADE UCOM_I09,\n"
    "       " NFCE_Q4("I.QUANTIDADE") " QCOM_I10,\n"
    "       " NFCE_Q4("I.VALOR_UNITARIO") " VUNCOM_I10A,\n"
    "       " NFCE_V2("I.VALOR_TOTAL") " VPROD_I11,\n"
    "       ' ' cEANTrib_I12,\n"
    "       I.UNIDADE UTRIB_I13,\n"
    "       " NFCE_Q4("I.QUANTIDADE") " QTRIB_I14,\n"
    "       " NFCE_Q4("I.VALOR_UNITARIO") " VUNTRIB_I14A,\n"
    "       TO_CHAR(DECODE(I.ORIGEM, 9, 0, NVL(I.ORIGEM, 0))) ORIG_N11,\n"
    "       CASE WHEN I.CST_ICMS NOT IN " NFCE_CSOSN " THEN SUBSTR(I.CST_ICMS, 2, 2) END CST_N12,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " AND I.CST_ICMS NOT IN " NFCE_CSOSN " THEN '3' END MODBC_N13,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " AND I.CST_ICMS NOT IN " NFCE_CSOSN "\n"
    "            THEN " NFCE_V2("NVL(I.BASE_ICMS, 0)") " END VBC_N15,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " AND I.CST_ICMS NOT IN " NFCE_CSOSN "\n"
    "            THEN " NFCE_V2("NVL(I.ALIQUOTA_ICMS, 0)") " END PICMS_N16,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ICMS " AND I.CST_ICMS NOT IN " NFCE_CSOSN "\n"
    "            THEN " NFCE_V2("NVL(I.VALOR_ICMS, 0)") " END VICMS_N17,\n"
    "       NULL vBCFCP_N17a, NULL pFCP_N17b, NULL vFCP_N17c,\n"
    "       NULL vBCFCPST_N23a, NULL pFCPST_N23b, NULL vFCPST_N23d,\n"
    "       NULL pST_N26a,\n"
    "       NULL vICMSSubstituto_N26b,\n"
    "       NULL vBCFCPSTRet_N27a, NULL pFCPSTRet_N27b, NULL vFCPSTRet_N27d,\n"
    "       CASE WHEN NVL(I.VALOR_DESONERACAO_BENEFICIO, 0) > 0 THEN " NFCE_V2("I.VALOR_DESONERACAO_BENEFICIO") "\n"
    "       END vICMSDeson_N28a,\n"
    "       CASE WHEN NVL(I.VALOR_DESONERACAO_BENEFICIO, 0) > 0 THEN '9' END MOTDESICMS_N28,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ST " AND NVL(I.BASE_ST, 0) > 0 THEN '4' END MODBCST_N18,\n"
    "       NULL PMVAST_N19,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ST " AND NVL(I.BASE_ST, 0) > 0 THEN " NFCE_V2("I.BASE_ST") " END VBCST_N21,\n"
    "       NULL PICMSST_N22,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CST_ST " AND NVL(I.BASE_ST, 0) > 0 THEN " NFCE_V2("NVL(I.VALOR_ST, 0)") "\n"
    "       END VICMSST_N23,\n"
    "       CASE WHEN NVL(I.REDUCAO_BASE, 0) <> 0 THEN " NFCE_V2("I.REDUCAO_BASE") " END PREDBC_N14,\n"
    "       CASE WHEN I.CST_ICMS IN " NFCE_CSOSN " THEN I.CST_ICMS END CSOSN_N12A,\n"
    "       NULL PCREDSN_N29, NULL VCREDICMSSN_N30,\n"
    "       NULL CENQ_O06, NULL CST_O09, NULL vBC_O10, NULL pIPI_O13,\n"
    "       CASE WHEN NVL(I.VALOR_IPI, 0) > 0 THEN " NFCE_V2("I.VALOR_IPI") " END vIPI_O14,\n"
    "       I.CST_PIS CST_Q06,\n"
    "       " NFCE_V2("I.VALOR_TOTAL") " VBC_Q07,\n"
    "       " NFCE_Q4("NVL(I.ALIQUOTA_PIS, 0)") " PPIS_Q08,\n"
    "       " NFCE_V2("NVL(I.VALOR_PIS, 0)") " VPIS_Q09,\n"
    "       NULL QBCPROD_Q10, NULL VALIQPROD_Q11,\n"
    "       I.CST_COFINS CST_S06,\n"
    "       " NFCE_V2("I.VALOR_TOTAL") " VBC_S07,\n"
    "       " NFCE_Q4("NVL(I.ALIQUOTA_COFINS, 0)") " PCOFINS_S08,\n"
    "       " NFCE_V2("NVL(I.VALOR_COFINS, 0)") " VCOFINS_S11,\n"
    "       NULL QBCPROD_S09, NULL VALIQPROD_S10,\n"
    "       CASE WHEN NVL(I.VALOR_DESCONTO, 0) > 0 THEN " NFCE_V2("I.VALOR_DESCONTO") " END VDESC_I17,\n"
    "       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) > 0 THEN " NFCE_V2("I.VALOR_ACRESCIMO") " END VOUTRO_I17A,\n"
    "       '1' INDTOT_I17B,\n"
    "       " NFCE_V2("CASE WHEN NVL(I.VALOR_TRIBUTOS_APROX, 0) > 0 THEN I.VALOR_TRIBUTOS_APROX\n"
    "                       ELSE NVL(I.VALOR_TRIBUTOS, 0) END") " vTotTrib_M02,\n"
    "       I.ID_CUPOM\n"
    "  FROM TALVO_PDV.CUPOM_ITEM I, TALVO_PDV.CUPOM C, TALVO_PDV.PARAMETROS P\n"
    " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND P.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND :AMBIENTE IS NOT NULL AND NVL(:MODELO_DOC, '65') IS NOT NULL\n"
    " ORDER BY I.SEQUENCIAL_INS";

// The card brands of the layout, matched in this order on the operator's (else the card's) name.
#define NFCE_BANDEIRA(x)                                                                                         \
  "CASE WHEN " x " LIKE '%VISA%' THEN '01' WHEN " x " LIKE '%MASTERCARD%' THEN '02'"                            \
  " WHEN " x " LIKE '%AMERICAN%EXPRESS%' THEN '03' WHEN " x " LIKE '%SOROCRED%' THEN '04'"                      \
  " WHEN " x " LIKE '%DINERS%CLUB%' THEN '05' WHEN " x " LIKE '%ALELO%' THEN '10' WHEN " x " LIKE '%ELO%' THEN '06'" \
  " WHEN " x " LIKE '%HIPERCARD%' THEN '07' WHEN " x " LIKE '%AURA%' THEN '08' WHEN " x " LIKE '%CABAL%' THEN '09'" \
  " WHEN " x " LIKE '%BANES CARD%' THEN '11' WHEN " x " LIKE '%CALCARD%' THEN '12' WHEN " x " LIKE '%CREDZ%' THEN '13'" \
  " WHEN " x " LIKE '%DISCOVER%' THEN '14' WHEN " x " LIKE '%GOODCARD%' THEN '15'"                              \
  " WHEN " x " LIKE '%GREENCARD%' THEN '16' WHEN " x " LIKE '%HIPER%' THEN '17' WHEN " x " LIKE '%JCB%' THEN '18'" \
  " WHEN " x " LIKE '%MAIS%' THEN '19' WHEN " x " LIKE '%MAXVAN%' THEN '20' WHEN " x " LIKE '%POLICARD%' THEN '21'" \
  " WHEN " x " LIKE '%REDECOMPRAS%' THEN '22' WHEN " x " LIKE '%SODEXO%' THEN '23'"                             \
  " WHEN " x " LIKE '%VALECARD%' THEN '24' WHEN " x " LIKE '%VEROCHEQUE%' THEN '25' WHEN " x " LIKE '%VR%' THEN '26'" \
  " WHEN " x " LIKE '%TICKET%' THEN '27' ELSE '99' END"

// One receipt: card-terminal receipts first, then the manual ones, each in entry order.
#define NFCE_TEF_VALIDO                                                                                   \
  "EXISTS (SELECT 1 FROM TALVO_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO"  \
  " AND T.TIPO = 'CRT') AND NOT EXISTS (SELECT 1 FROM TALVO_PDV.TEF_OPERACAO T"                          \
  " WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CNC')"
// The version is pasted between SQL quotes, so v must be a bare literal such as "1.10" with no
// quotes of its own. The test runs on the database clock, and if the function returns NULL the
// comparison is not true and the guarded field stays empty. The header query writes the 1.10 test
// out in full for indIntermed_b25c; both must keep the same arguments, or the intermediary flag
// and the payment CNPJ would start on different days.
#define NFCE_VIGENTE(v) \
  "SYSDATE >= TALVO_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, NVL(:MODELO_DOC, '65'), '" v "', :AMBIENTE)"

// For cash ('01') in a layout not starting with '3', the change is added back to the receipt: 50
// kept with 10 of change gives vPag 60 and vTroco 10. In a 3.x layout the receipt stands alone and
// vTroco is NULL. A terminal receipt (ORIGEM 'T') counts only with a CRT operation and no CNC one;
// a NULL origin is treated as manual, and any other letter is left out. The brand test order
// matters: 'ALELO' contains 'ELO' and 'HIPERCARD' contains 'HIPER', so the longer names must be
// tried first to give '10' and '07'.
constexpr const char* kSqlParteNFCe =
    "SELECT F.CODIGO_NFCE tPag_YA02,\n"
    "       CASE WHEN F.CODIGO_NFCE = '99' AND " NFCE_VIGENTE("1.20") " THEN F.DESCRICAO END xPag_YA02a,\n"
    "       " NFCE_V2("R.VALOR + CASE WHEN F.CODIGO_NFCE = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3'\n"
    "                                     THEN NVL(C.VALOR_TROCO, 0) ELSE 0 END") " vPag_YA03,\n"
    "       CASE WHEN R.ORIGEM = 'T' THEN '1' WHEN F.CODIGO_NFCE IN ('03', '04') THEN '2' END tpIntegra_YA04a,\n"
    "       CASE WHEN " NFCE_VIGENTE("1.10") " THEN\n"
    "            CASE WHEN :ENVIOU_B25C = '1' THEN TALVO_PDV.SO_NUMERO(:CNPJ_INTERMED)\n"
    "                 WHEN R.ORIGEM = 'T' THEN TALVO_PDV.SO_NUMERO(O.CNPJ) END END CNPJ_YA05,\n"
    "       CASE WHEN R.ORIGEM = 'T' THEN " NFCE_BANDEIRA("UPPER(NVL(O.DESCRICAO, R.NOME_CARTAO))") " END tBand_YA06,\n"
    "       CASE WHEN R.ORIGEM = 'T' THEN R.AUTORIZACAO END cAut_YA07,\n"
    "       CASE WHEN F.CODIGO_NFCE = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3'\n"
    "            THEN " NFCE_V2("NVL(C.VALOR_TROCO, 0)") " END vTroco_YA09,\n"
    "       C.ID_CUPOM\n"
    "  FROM TALVO_PDV.CUPOM_RECEBIMENTO R, TALVO_PDV.FORMA_PAGAMENTO F, TALVO_PDV.CUPOM C, TALVO_PDV.TEF_OPERADORA O\n"
    " WHERE R.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = R.ID_CUPOM AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
    "   AND O.ID_TEF_OPERADORA (+) = R.ID_TEF_OPERADORA\n"
    "   AND ((R.ORIGEM = 'T' AND " NFCE_TEF_VALIDO ") OR NVL(R.ORIGEM, 'M') = 'M')\n"
    " ORDER BY DECODE(R.ORIGEM, 'T', 0, 1), R.ID_CUPOM_RECEBIMENTO";

// Selecting from DUAL always gives exactly one row, whatever the binds hold. Unless :ENVIOU_B25C
// is '1', both fields come back NULL, so having a row does not mean there is an intermediary. The
// same flag makes the payment query put :CNPJ_INTERMED in its own CNPJ field, so both queries
// should receive the same values. No coupon is read here, and the constant 'FIXO' fills the last
// column, where the other queries carry the id.
constexpr const char* kSqlParteYB =
    "SELECT DECODE(:ENVIOU_B25C, '1', TALVO_PDV.SO_NUMERO(:CNPJ_INTERMED)) CNPJ_YB02,\n"
    "       DECODE(:ENVIOU_B25C, '1', :ID_PERFIL) idCadIntTran_YB03,\n"
    "       'FIXO' CHAVE\n"
    "  FROM DUAL";

// Returns the change even where the payment query gives none, that is for receipts other than cash
// and for layouts starting with '3'. A coupon without change gives zero through the NVL, not NULL,
// while an unknown id gives no row.
constexpr const char* kSqlTagsNFCeExtra =
    "SELECT " NFCE_V2("NVL(C.VALOR_TROCO, 0)") " ValorTroco, C.ID_CUPOM FROM TALVO_PDV.CUPOM C WHERE C.ID_CUPOM = :P_ID_CUPOM";

}  // namespace edoc::tx2nfce
