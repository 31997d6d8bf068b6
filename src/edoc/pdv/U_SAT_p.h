// U_SAT_p.h - the CF-e SAT client's queries, in Oracle SQL. GerarTags writes the
// columns before FIM; values through TALVO_PDV.FORMAT_VALOR_NFCE. Private to U_SAT.cpp.
#pragma once

namespace edoc::sat {

// The argument must be a string literal or a macro that expands to literals, because the call is
// built by joining adjacent literals: SAT_V2("R.VALOR") becomes
// TALVO_PDV.FORMAT_VALOR_NFCE(R.VALOR, 2).
#define SAT_V2(x) "TALVO_PDV.FORMAT_VALOR_NFCE(" x ", 2)"
// Needs the coupon under the alias C. With a null CPF both this test and its NOT are unknown, so a
// CASE on NOT SAT_ANONIMO yields null and the address tags stay out, just as for the all-zero CPF.
#define SAT_ANONIMO "(C.CPF = '00000000000')"
// Needs PARAMETROS under the alias P. A null environment is unknown here, so each CASE falls to
// its ELSE and the registered CNPJ and IE go out instead of the fixed digits.
#define SAT_HOMOLOGACAO "(P.IDENTIFICACAO_AMBIENTE_NFCE = 2)"
// The consumer's address: the coupon's rural property's when it has one, else the client's street and
// district with the city and state that its CEP names (TALVO_FIN.CEP, TALVO_FIN.CIDADE).
#define SAT_PROPRIEDADE "(C.ID_PROPRIEDADE_RURAL IS NOT NULL)"
// A scalar subquery tied to the outer alias D. No matching CEP gives null, while two matching rows
// would make Oracle raise an error, so it relies on one city per CEP.
#define SAT_CIDADE_CEP(col)                                                                             \
  "(SELECT CI." col " FROM TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI\n"                                     \
  "  WHERE CE.CEP = TALVO_PDV.SO_NUMERO(D.CEP) AND CI.ID_CIDADE = CE.ID_CIDADE)"
// The choice hangs on the coupon having a property, not on the property's street being filled: a
// property with a null ENDERECO gives null and does not fall back to the client's. The query must
// expose the aliases C, R and D, as for the four macros below.
#define SAT_CLI_END "CASE WHEN " SAT_PROPRIEDADE " THEN R.ENDERECO ELSE D.ENDERECO END"
// May be null; kSqlTagsSAT wraps it in NVL and writes 'S/N' then.
#define SAT_CLI_NUMERO "CASE WHEN " SAT_PROPRIEDADE " THEN R.NUMERO ELSE D.NUMERO END"
// Shared by kSqlPdvCupom and kSqlTagsSAT, so the district read with the coupon is the one written
// to the sale; a change here reaches both.
#define SAT_CLI_BAIRRO "CASE WHEN " SAT_PROPRIEDADE " THEN R.BAIRRO ELSE D.BAIRRO END"
// For a client without a property the city depends wholly on the CEP: when D.CEP is null or not in
// TALVO_FIN.CEP the result is null, even if the street is filled.
#define SAT_CLI_MUNI "CASE WHEN " SAT_PROPRIEDADE " THEN R.CIDADE ELSE " SAT_CIDADE_CEP("DESCRICAO") " END"
// This is the state of the written address. The 'EX' tests in kSqlTagsSAT read D.UF, the client's
// own column, so the two can differ.
#define SAT_CLI_UF "CASE WHEN " SAT_PROPRIEDADE " THEN R.UF ELSE " SAT_CIDADE_CEP("UF") " END"

// The outer joins keep the row when the coupon has no consumer, property or company parameters,
// leaving those columns null, SAT_DELIMITADOR included. The point of sale is an inner join:
// without it no row comes back. The bind is :ID_CUPOM here but :P_ID_CUPOM in the tag queries.
constexpr const char* kSqlPdvCupom =
    "SELECT C.SEQUENCIAL_PDV, C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER, C.TIPO_EMISSAO_NFCE,\n"
    "       C.CODIGO_EMPRESA, V.NFCE_IMPRESSORA, V.SAT_SERIE, V.SAT_PORTA, V.SAT_IP, V.SAT_VERSAO, V.SAT_SIGN_AC,\n"
    "       V.FORMA_IMPRESSAO, P.SAT_DELIMITADOR, P.CNPJ_SOFTWARE_HOUSE, PE.SAT_ID_MODELO_DOCUMENTO,\n"
    "       DECODE(C.CPF, '00000000000', 0, 1) INFORMADO_CLIENTE,\n"
    "       " SAT_CLI_END " CLI_END,\n"
    "       " SAT_CLI_BAIRRO " CLI_BAIRRO,\n"
    "       " SAT_CLI_MUNI " CLI_MUNI,\n"
    "       " SAT_CLI_UF " CLI_UF\n"
    "  FROM TALVO_PDV.CUPOM C, TALVO_PDV.PDV V, TALVO_PDV.PARAMETROS P, TALVO_PDV.PARAMETRO_EMPRESA PE,\n"
    "       TALVO_VEN.ENTIDADE D, TALVO_PDV.PROPRIEDADE_RURAL R\n"
    " WHERE C.ID_CUPOM = :ID_CUPOM\n"
    "   AND V.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
    "   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
    "   AND PE.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
    "   AND D.ID_ENTIDADE (+) = C.ID_ENTIDADE\n"
    "   AND R.ID_PROPRIEDADE_RURAL (+) = C.ID_PROPRIEDADE_RURAL";

// Its columns carry the same names as in kSqlPdvCupom, so the settings of a point of sale read
// alike with or without a coupon; rename a column in both. A company without parameters still
// gives a row, with a null delimiter.
constexpr const char* kSqlParametroPdv =
    "SELECT V.SAT_PORTA, V.SAT_IP, V.SEQUENCIAL_PDV, V.NFCE_IMPRESSORA, V.SAT_SERIE, V.FORMA_IMPRESSAO, V.CODIGO_EMPRESA,\n"
    "       P.SAT_DELIMITADOR\n"
    "  FROM TALVO_PDV.PDV V, TALVO_PDV.PARAMETROS P\n"
    " WHERE V.SEQUENCIAL_PDV = :SEQUENCIAL_PDV AND P.CODIGO_EMPRESA (+) = V.CODIGO_EMPRESA";

/// The login of the company's point-of-sale settings, for the SAT service's cookie.
constexpr const char* kSqlCredenciais =
    "SELECT P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, TALVO_PDV.SO_NUMERO(E.CGC) CNPJ\n"
    "  FROM TALVO_PDV.PARAMETROS P, TALVO_FIS.EMPRESA E\n"
    " WHERE P.CODIGO_EMPRESA = :EMPRESA AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA";

// Each alias before FIM is a tag name and the column order is the writing order. A null column is
// left out, whereas ' ' is written as a blank value, so the two are not interchangeable. With an
// 11-digit CPF and no property CNPJ, CNPJ_E02 is ' ' and CPF_E03 holds the CPF; with a property
// CNPJ, that one fills CNPJ_E02 and CPF_E03 is null. Point of sale 7 gives numeroCaixa_B14 '007'.
// PARAMETROS and EMPRESA are inner joins, so a company missing from either yields no row.
constexpr const char* kSqlTagsSAT =
    "SELECT V.SAT_VERSAO versaoDadosEnt_A03,\n"
    "       CASE WHEN " SAT_HOMOLOGACAO " THEN '22222222222222' ELSE TALVO_PDV.SO_NUMERO(P.CNPJ_SOFTWARE_HOUSE) END CNPJ_B11,\n"
    "       V.SAT_SIGN_AC signAC_B12,\n"
    "       LPAD(TO_CHAR(C.SEQUENCIAL_PDV), 3, '0') numeroCaixa_B14,\n"
    "       CASE WHEN " SAT_HOMOLOGACAO " THEN '11111111111111' ELSE LPAD(TALVO_PDV.SO_NUMERO(E.CGC), 14, '0') END CNPJ_C02,\n"
    "       CASE WHEN " SAT_HOMOLOGACAO " THEN '111111111111'\n"
    "            ELSE NVL(TALVO_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ') END IE_C12,\n"
    "       ' ' IM_C13,\n"
    "       ' ' cRegTribISSQN_C15,\n"
    "       'N' indRatISSQN_C16,\n"
    "       CASE WHEN R.CNPJ IS NOT NULL THEN CASE WHEN C.CPF IS NOT NULL THEN TALVO_PDV.SO_NUMERO(R.CNPJ) END\n"
    "            WHEN LENGTH(C.CPF) = 14 AND NVL(D.UF, '-') <> 'EX' THEN C.CPF\n"
    "            ELSE ' ' END CNPJ_E02,\n"
    "       CASE WHEN R.CNPJ IS NULL AND LENGTH(C.CPF) < 14 AND NOT " SAT_ANONIMO " AND NVL(D.UF, '-') <> 'EX'\n"
    "            THEN C.CPF END CPF_E03,\n"
    "       NVL(R.NOME, D.NOME) XNOME_E04,\n"
    "       CASE WHEN NOT " SAT_ANONIMO " THEN " SAT_CLI_END " END xLgr_G02,\n"
    "       CASE WHEN NOT " SAT_ANONIMO " THEN NVL(" SAT_CLI_NUMERO ", 'S/N') END nro_G03,\n"
    "       NULL xCpl_G04,\n"
    "       CASE WHEN NOT " SAT_ANONIMO " THEN " SAT_CLI_BAIRRO " END xBairro_G05,\n"
    "       CASE WHEN NOT " SAT_ANONIMO " THEN " SAT_CLI_MUNI " END xMun_G06,\n"
    "       CASE WHEN NOT " SAT_ANONIMO " THEN " SAT_CLI_UF " END UF_G07,\n"
    "       " SAT_V2("(SELECT CASE WHEN NVL(SUM(I.VALOR_TRIBUTOS_APROX), 0) > 0 THEN SUM(I.VALOR_TRIBUTOS_APROX)\n"
    "                          ELSE NVL(SUM(I.VALOR_TRIBUTOS), 0) END\n"
    "                     FROM TALVO_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = C.ID_CUPOM)") " vCFeLei12741_W22,\n"
    "       NULL FIM\n"
    "  FROM TALVO_PDV.CUPOM C, TALVO_PDV.PDV V, TALVO_PDV.PARAMETROS P, TALVO_FIS.EMPRESA E, TALVO_VEN.ENTIDADE D,\n"
    "       TALVO_PDV.PROPRIEDADE_RURAL R\n"
    " WHERE C.ID_CUPOM = :P_ID_CUPOM AND V.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND D.ID_ENTIDADE (+) = C.ID_ENTIDADE\n"
    "   AND R.ID_PROPRIEDADE_RURAL (+) = C.ID_PROPRIEDADE_RURAL";

// PIS and COFINS: a base and rate for CST 01, 02 and those outside 01-04 and 06-09; quantities for 03.
#define SAT_ALIQUOTA(cst) "(" cst " IN ('01', '02') OR " cst " NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))"

// The sale's discount or surcharge (column col of the coupon) spread over its items by their totals,
// to the cent; the last item takes what the rounding left, so the items add up to the sale's value.
#define SAT_RATEIO(col)                                                                                       \
  "CASE WHEN I.SEQUENCIAL_INS = (SELECT MAX(I2.SEQUENCIAL_INS) FROM TALVO_PDV.CUPOM_ITEM I2\n"                \
  "                               WHERE I2.ID_CUPOM = I.ID_CUPOM)\n"                                           \
  "     THEN NVL(C." col ", 0) - NVL((SELECT SUM(ROUND(NVL(C." col ", 0) * I2.VALOR_TOTAL / NULLIF(T.TOTAL, 0), 2))\n" \
  "                                     FROM TALVO_PDV.CUPOM_ITEM I2\n"                                       \
  "                                    WHERE I2.ID_CUPOM = I.ID_CUPOM AND I2.SEQUENCIAL_INS < I.SEQUENCIAL_INS), 0)\n" \
  "     ELSE NVL(ROUND(NVL(C." col ", 0) * I.VALOR_TOTAL / NULLIF(T.TOTAL, 0), 2), 0) END"
// The item's own discount plus its share of the sale's. For a sale discount of 10.00 over three
// items of 10.00, the first two get 3.33 and the last 10.00 - 6.66 = 3.34. A single item takes it
// whole, and so does the last item when the total is zero, as NULLIF turns the other shares into
// 0. Needs the aliases I, C and T.
#define SAT_DESCONTO "(NVL(I.VALOR_DESCONTO, 0) + " SAT_RATEIO("VALOR_DESCONTO") ")"
// Built the same way: a surcharge of 0.05 over two equal items gives 0.03 to the first, rounded
// from 0.025, and 0.02 to the last. The last item is the one with the highest SEQUENCIAL_INS.
#define SAT_ACRESCIMO "(NVL(I.VALOR_ACRESCIMO, 0) + " SAT_RATEIO("VALOR_ACRESCIMO") ")"

// One row per item. nItem_H02 counts the items up to this one, so SEQUENCIAL_INS 4, 7 and 9 become
// 1, 2 and 3, matching the ORDER BY. The subquery T supplies the total that the discount and
// surcharge shares divide by. Zero discounts and surcharges become null and are not written. The
// list of ICMS codes is repeated in three CASEs and must stay equal, or an item could get both
// CST_N07 and CSOSN_N10, or neither; '060' gives CST_N07 '60'. PIS and COFINS rates are stored as
// percentages and written as fractions: 1.65 goes out as 0.0165.
constexpr const char* kSqlTagsSatItem =
    "SELECT TO_CHAR((SELECT COUNT(*) FROM TALVO_PDV.CUPOM_ITEM I3\n"
    "                 WHERE I3.ID_CUPOM = I.ID_CUPOM AND I3.SEQUENCIAL_INS <= I.SEQUENCIAL_INS)) nItem_H02,\n"
    "       I.CODIGO_PRODUTO cProd_I02,\n"
    "       NULL cEAN_I03,\n"
    "       I.DESCRICAO xProd_I04,\n"
    "       CASE WHEN I.NCM = '99' THEN I.NCM ELSE LPAD(REPLACE(I.NCM, '.', ''), 8, '0') END NCM_I05,\n"
    "       CASE WHEN I.CEST IS NOT NULL THEN LPAD(REPLACE(I.CEST, '.', ''), 7, '0') END CEST_I05C,\n"
    "       I.CFOP CFOP_I06,\n"
    "       I.UNIDADE uCom_I07,\n"
    "       TALVO_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) qCom_I08,\n"
    "       " SAT_V2("I.VALOR_UNITARIO") " vUnCom_I09,\n"
    "       'A' indRegra_I11,\n"
    "       CASE WHEN " SAT_DESCONTO " <> 0 THEN " SAT_V2(SAT_DESCONTO) " END vDesc_I12,\n"
    "       CASE WHEN " SAT_ACRESCIMO " <> 0 THEN " SAT_V2(SAT_ACRESCIMO) " END vOutro_I13,\n"
    "       " SAT_V2("CASE WHEN NVL(I.VALOR_TRIBUTOS_APROX, 0) > 0 THEN I.VALOR_TRIBUTOS_APROX\n"
    "                      ELSE NVL(I.VALOR_TRIBUTOS, 0) END") " VITEM12741_M02,\n"
    "       TO_CHAR(DECODE(I.ORIGEM, 9, 0, NVL(I.ORIGEM, 0))) Orig_N06,\n"
    "       CASE WHEN I.CST_ICMS NOT IN ('101', '102', '201', '202', '500', '900') THEN SUBSTR(I.CST_ICMS, 2, 2) END CST_N07,\n"
    "       CASE WHEN I.CST_ICMS NOT IN ('101', '102', '201', '202', '500', '900')\n"
    "            THEN " SAT_V2("NVL(I.ALIQUOTA_ICMS, 0)") " END pICMS_N08,\n"
    "       CASE WHEN I.CST_ICMS IN ('101', '102', '201', '202', '500', '900') THEN SUBSTR(I.CST_ICMS, 2, 2) END CSOSN_N10,\n"
    "       I.CST_PIS CST_Q07,\n"
    "       CASE WHEN " SAT_ALIQUOTA("I.CST_PIS") " THEN " SAT_V2("I.VALOR_TOTAL") " END vBC_Q08,\n"
    "       CASE WHEN " SAT_ALIQUOTA("I.CST_PIS") "\n"
    "            THEN TALVO_PDV.FORMAT_VALOR_NFCE(NVL(I.ALIQUOTA_PIS, 0) / 100, 4) END pPIS_Q09,\n"
    "       CASE WHEN I.CST_PIS = '03' THEN TO_CHAR(I.QUANTIDADE) END qBCProd_Q11,\n"
    "       CASE WHEN I.CST_PIS = '03' THEN " SAT_V2("NVL(I.VALOR_PIS, 0)") " END vAliqProd_Q12,\n"
    "       I.CST_COFINS CST_S07,\n"
    "       CASE WHEN " SAT_ALIQUOTA("I.CST_COFINS") " THEN " SAT_V2("I.VALOR_TOTAL") " END vBC_S08,\n"
    "       CASE WHEN " SAT_ALIQUOTA("I.CST_COFINS") "\n"
    "            THEN TALVO_PDV.FORMAT_VALOR_NFCE(NVL(I.ALIQUOTA_COFINS, 0) / 100, 4) END pCOFINS_S09,\n"
    "       CASE WHEN I.CST_COFINS = '03' THEN " SAT_V2("I.QUANTIDADE") " END qBCProd_S11,\n"
    "       CASE WHEN I.CST_COFINS = '03' THEN " SAT_V2("NVL(I.VALOR_COFINS, 0)") " END vAliqProd_S12,\n"
    "       NULL vDeducISSQN_U02, NULL vAliq_U04, NULL cMunFG_U06, NULL cListServ_U07, NULL cServTribMun_U08,\n"
    "       NULL cNatOp_U09, NULL indIncFisc_U10, NULL infAdProd_V01,\n"
    "       NULL FIM\n"
    "  FROM TALVO_PDV.CUPOM_ITEM I, TALVO_PDV.CUPOM C,\n"
    "       (SELECT I3.ID_CUPOM, SUM(I3.VALOR_TOTAL) TOTAL FROM TALVO_PDV.CUPOM_ITEM I3\n"
    "         WHERE I3.ID_CUPOM = :P_ID_CUPOM GROUP BY I3.ID_CUPOM) T\n"
    " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND T.ID_CUPOM = I.ID_CUPOM\n"
    " ORDER BY I.SEQUENCIAL_INS";

/// The sale's totals group; not written (see SAT_RATEIO).
constexpr const char* kSqlTagsSATSomaTotais =
    "SELECT NULL vDescSubTot_W20, NULL vAcresSubtot_W21, NULL vCFeLei12741_W22, NULL FIM\n"
    "  FROM TALVO_PDV.CUPOM C WHERE C.ID_CUPOM = :P_ID_CUPOM";

// Card-terminal receipts but cash, manual receipts but cash, then the manual cash with its change.
constexpr const char* kSqlTagsRecebCupom =
    "SELECT X.cMP_WA03, X.vMP_WA04, X.cAdmC_WA05, X.FIM FROM (\n"
    "SELECT F.CODIGO_NFCE cMP_WA03, " SAT_V2("R.VALOR") " vMP_WA04, NULL cAdmC_WA05, NULL FIM, 0 ORDEM,\n"
    "       R.ID_CUPOM_RECEBIMENTO ID\n"
    "  FROM TALVO_PDV.CUPOM_RECEBIMENTO R, TALVO_PDV.FORMA_PAGAMENTO F\n"
    " WHERE R.ID_CUPOM = :P_ID_CUPOM AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO AND R.ORIGEM = 'T'\n"
    "   AND F.CODIGO_NFCE <> '01'\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO\n"
    "                AND T.TIPO = 'CRT')\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_PDV.TEF_OPERACAO T WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO\n"
    "                    AND T.TIPO = 'CNC')\n"
    "UNION ALL\n"
    "SELECT F.CODIGO_NFCE, " SAT_V2("R.VALOR") ", NULL, NULL, 1, R.ID_CUPOM_RECEBIMENTO\n"
    "  FROM TALVO_PDV.CUPOM_RECEBIMENTO R, TALVO_PDV.FORMA_PAGAMENTO F\n"
    " WHERE R.ID_CUPOM = :P_ID_CUPOM AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO AND NVL(R.ORIGEM, 'M') = 'M'\n"
    "   AND F.CODIGO_NFCE <> '01'\n"
    "UNION ALL\n"
    "SELECT F.CODIGO_NFCE, " SAT_V2("R.VALOR + NVL(C.VALOR_TROCO, 0)") ", NULL, NULL, 2, R.ID_CUPOM_RECEBIMENTO\n"
    "  FROM TALVO_PDV.CUPOM_RECEBIMENTO R, TALVO_PDV.FORMA_PAGAMENTO F, TALVO_PDV.CUPOM C\n"
    " WHERE R.ID_CUPOM = :P_ID_CUPOM AND F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO AND NVL(R.ORIGEM, 'M') = 'M'\n"
    "   AND F.CODIGO_NFCE = '01' AND C.ID_CUPOM = R.ID_CUPOM) X\n"
    " ORDER BY X.ORDEM, X.ID";

}  // namespace edoc::sat
