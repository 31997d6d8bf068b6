// U_eDocTX2CTe_p.h - the tag queries of the CT-e TX2 builder, in Oracle SQL.
//
// As the NF-e ones: one column per layout field, named by its alias, the
// last column the row's key (never written), values shaped for the layout.
// The header query unites one branch per layout (2.00, 3.00, 4.00, by the
// company's VERSAO_CTE_MODAL), all with the same columns in the same order;
// its text is put together by kSqlTagsCTe() from the column table of
// U_eDocTX2CTe.cpp. The sub-queries read the layout from L.VER.
// Private to U_eDocTX2CTe.cpp.
#pragma once

#include <string>

namespace edoc::tx2cte {

// The single quotes belong to the macro, so it drops into the SQL text as a complete Oracle
// literal by joining adjacent C++ strings. FM removes the leading blank that TO_CHAR keeps for the
// sign, and the zeros of the mask force digits: 0.5 gives 0.50 and 1234.5 gives 1234.50. The dot
// in the mask is a plain point whatever the session's language settings. A null stays null, which
// is why some columns wrap the value in NVL to print 0.00, and a number too wide for the mask
// comes out as # signs.
#define CTE_V2 "'FM999999999990.00'"
// Same scheme with four decimals, for quantities: 1500.5 gives 1500.5000.
#define CTE_Q4 "'FM99999999990.0000'"

/// The layout of the CT-e's company: '2.00' unless VERSAO_CTE_MODAL reads 3.00 or 4.00.
#define CTE_LEIAUTE                                                                                  \
  "(SELECT CASE WHEN TRIM(P.VERSAO_CTE_MODAL) IN ('3.00', '4.00') THEN TRIM(P.VERSAO_CTE_MODAL) "    \
  "ELSE '2.00' END VER FROM TALVO_FIS.CTE C0 JOIN TALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = "      \
  "C0.CODIGO_EMPRESA WHERE C0.ID_CTE = :id_cte) L"

/// The header query (parameters id_cte, hashCSRT).
std::string kSqlTagsCTe();

// Documents of models 01, 04 and 55 (paper invoices as "incluirInfNF", mod_605 set).
constexpr const char* kSqlInfNFe =
    "SELECT CASE WHEN D.MODELO <> '55' THEN D.MODELO END mod_605,\n"
    "       CASE WHEN D.MODELO <> '55' THEN D.SERIE END serie_132,\n"
    "       CASE WHEN D.MODELO <> '55' THEN D.NUMERO END nDoc_133,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') END dEmi_134,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.BASE_ICMS, 0), " CTE_V2 ") END vBC_135,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.VALOR_ICMS, 0), " CTE_V2 ") END vICMS_136,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.BASE_ICMS_ST, 0), " CTE_V2 ") END vBCST_137,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.VALOR_ICMS_ST, 0), " CTE_V2 ") END vST_138,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.VALOR_PRODUTOS, 0), " CTE_V2 ") END vProd_139,\n"
    "       CASE WHEN D.MODELO <> '55' THEN TO_CHAR(NVL(D.VALOR_DOCUMENTO, 0), " CTE_V2 ") END vNF_140,\n"
    "       CASE WHEN D.MODELO <> '55' THEN D.CFOP END nCFOP_141,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN TALVO.SO_NUMERO(R.CPF_CNPJ) END cnpj_145,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.NOME END xNome_147,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.ENDERECO END xLgr_148,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.NUMERO END nro_149,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.BAIRRO END xBairro_151,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.CODIGO_MUNICIPIO_IBGE END cMun_152,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.CIDADE END xMun_153,\n"
    "       CASE WHEN L.VER = '2.00' AND D.RETIRADA_ID_ENTIDADE IS NOT NULL THEN R.UF END uf_154,\n"
    "       CASE WHEN D.MODELO = '55' THEN D.CHAVE_ACESSO END chave_156,\n"
    "       CASE WHEN D.MODELO = '55' THEN D.PIN_SUFRAMA END pin_157,\n"
    "       D.ID_CTE_DOCUMENTO\n"
    "  FROM TALVO_FIS.CTE_DOCUMENTO D\n"
    "  JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE\n"
    "  LEFT JOIN TALVO_VEN.ENTIDADE R ON R.ID_ENTIDADE = D.RETIRADA_ID_ENTIDADE,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE D.ID_CTE = :id_cte AND D.MODELO IN ('01', '04', '55')\n"
    "   AND NVL(CT.TIPO_CTE, 0) NOT IN (1, 2) AND NVL(CT.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
    " ORDER BY D.ID_CTE_DOCUMENTO";

// Takes the models that kSqlInfNFe leaves out, so a document row falls in one query or the other,
// not in both. The type test is looser here: type 2 is let through, while kSqlInfNFe drops types 1
// and 2. A null type or service counts as 0 because of NVL; without it the comparison would be
// unknown and the row would vanish. DECODE has no default, so models 00 and 10 get a null
// description, and a null document value stays null instead of becoming 0.00.
constexpr const char* kSqlInfOutros =
    "SELECT D.MODELO tpDoc_159, DECODE(D.MODELO, '99', 'Outros') descOutros_160, D.NUMERO nDoc_161,\n"
    "       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') dEmi_162, TO_CHAR(D.VALOR_DOCUMENTO, " CTE_V2 ") vDocFisc_163,\n"
    "       TO_CHAR(D.DATA_PREVISTA, 'YYYY-MM-DD') dPrev_801, D.ID_CTE_DOCUMENTO\n"
    "  FROM TALVO_FIS.CTE_DOCUMENTO D JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE\n"
    " WHERE D.ID_CTE = :id_cte AND D.MODELO IN ('00', '10', '99')\n"
    "   AND NVL(CT.TIPO_CTE, 0) <> 1 AND NVL(CT.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
    " ORDER BY D.ID_CTE_DOCUMENTO";

// The LEFT JOIN keeps a component whose material is not found: its value still comes out, with a
// null name. Names are cut at 15 characters. Type 1 gives no rows here, since the components of a
// complement are read by kSqlComplementoCompPrest for each complemented CT-e.
constexpr const char* kSqlCompPrest =
    "SELECT SUBSTR(M.NOME_MATERIAL, 1, 15) xNome_231, TO_CHAR(SC.VALOR, " CTE_V2 ") vComp_232, SC.ID_CTE_SERVICO_COMPONENTE\n"
    "  FROM TALVO_FIS.CTE_SERVICO_COMPONENTE SC\n"
    "  JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = SC.ID_CTE\n"
    "  LEFT JOIN TALVO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = SC.CODIGO_MATERIAL\n"
    " WHERE SC.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) <> 1\n"
    " ORDER BY SC.ID_CTE_SERVICO_COMPONENTE";

// The measure type that the view gives for the unit wins, and the one stored on the cargo row is
// the fallback for a unit the view does not know; the LEFT JOIN keeps such a row alive. The join
// is by unit alone, so the view must hold one row per unit, otherwise a cargo row would be
// repeated. Types 0 (also null) and 3 pass the filter.
constexpr const char* kSqlCarga =
    "SELECT C.UNIDADE cUnid_274, NVL(TM.TIPO_MEDIDA, C.TIPO_MEDIDA) tpMed_275,\n"
    "       TO_CHAR(C.QUANTIDADE, " CTE_Q4 ") qCarga_276, C.ID_CTE_CARGA\n"
    "  FROM TALVO_FIS.CTE_CARGA C\n"
    "  JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = C.ID_CTE\n"
    "  LEFT JOIN TALVO_FIS.V_CTE_TIPO_MEDIDA TM ON TM.UNIDADE = C.UNIDADE\n"
    " WHERE C.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    " ORDER BY C.ID_CTE_CARGA";

// The layout test stands in the WHERE clause, so from 3.00 on the set is empty rather than made of
// null columns. L is a one-row view cross joined by the comma; if the company has no PARAMETROS
// row, L is empty and so is the whole result. L comes after the ANSI joins and can't be named in
// their ON clauses. The cargo value is left null when it is zero or null, and the endorsement
// number is given for type 0 but not for type 3.
constexpr const char* kSqlSeguro =
    "SELECT TO_CHAR(S.RESPONSAVEL_SEGURO) respSeg_299, SG.NOME xSeg_300, S.NUMERO_APOLICE nApol_301,\n"
    "       CASE WHEN NVL(CT.TIPO_CTE, 0) = 0 THEN S.NUMERO_AVERBACAO END nAver_302,\n"
    "       CASE WHEN NVL(S.VALOR_CARGA, 0) <> 0 THEN TO_CHAR(S.VALOR_CARGA, " CTE_V2 ") END vCarga_675,\n"
    "       S.ID_CTE_SEGURO\n"
    "  FROM TALVO_FIS.CTE_SEGURO S\n"
    "  JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = S.ID_CTE\n"
    "  LEFT JOIN TALVO_FIS.SEGURADORA SG ON SG.ID_SEGURADORA = S.ID_SEGURADORA,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE S.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) IN (0, 3) AND L.VER = '2.00'\n"
    " ORDER BY S.ID_CTE_SEGURO";

/// The previous documents of the CT-e's trip order, or of the CT-e without one.
#define CTE_DOC_ANTERIOR                                                                          \
  "  FROM TALVO_FIS.CTE CT\n"                                                                     \
  "  JOIN TALVO_FIS.CTE_DOCUMENTO_ANTERIOR DA\n"                                                  \
  "    ON (CT.ID_CTE_VIAGEM_PEDIDO IS NOT NULL AND DA.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO)\n" \
  "    OR (CT.ID_CTE_VIAGEM_PEDIDO IS NULL AND DA.ID_CTE = CT.ID_CTE)\n"

// Gives one row per issuer, not per document. The role code picks a party of the CT-e; any other
// or null role falls to ELSE, which takes the issuer from the access key: two state digits and
// four of year and month come first, so characters 7 to 20 are the CNPJ. MIN settles the case of
// several entities with that CNPJ. An issuer not found still gives a row, with null columns. ORDER
// BY 5 means the MIN id by position, so a column added before it would change the sort.
constexpr const char* kSqlDocAnteriorEmissor =
    "SELECT TALVO.SO_NUMERO(E.CPF_CNPJ) CNPJ_284, DECODE(TRIM(E.RG_INSCRICAO), 'ISENTO', 'ISENTO', TALVO.SO_NUMERO(E.RG_INSCRICAO)) IE_286, E.UF UF_287,\n"
    "       E.NOME xNome_288, MIN(DA.ID_CTE_DOCUMENTO_ANTERIOR) ID\n"
    CTE_DOC_ANTERIOR
    "  LEFT JOIN TALVO_VEN.ENTIDADE E\n"
    "    ON E.ID_ENTIDADE = CASE CT.EMISSOR_DOC_ANTERIOR_PAPEL WHEN 0 THEN CT.REMETENTE_ID_ENTIDADE\n"
    "                         WHEN 1 THEN CT.EXPEDIDOR_ID_ENTIDADE WHEN 2 THEN CT.RECEBEDOR_ID_ENTIDADE\n"
    "                         WHEN 3 THEN CT.DESTINATARIO_ID_ENTIDADE WHEN 4 THEN CT.TOMADOR_ID_ENTIDADE\n"
    "                         ELSE (SELECT MIN(X.ID_ENTIDADE) FROM TALVO_VEN.ENTIDADE X\n"
    "                                WHERE TALVO.SO_NUMERO(X.CPF_CNPJ) = SUBSTR(DA.CHAVE_ACESSO, 7, 14)) END\n"
    " WHERE CT.ID_CTE = :id_cte AND NVL(CT.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
    " GROUP BY TALVO.SO_NUMERO(E.CPF_CNPJ), E.RG_INSCRICAO, E.UF, E.NOME\n"
    " ORDER BY 5";

// Draws on the same CTE_DOC_ANTERIOR rows as kSqlDocAnteriorEmissor, but one row per document and
// without any column that ties a key to its issuer. Documents with a null key are dropped here,
// although they still count in the issuer query, so that one can return an issuer while this one
// returns nothing.
constexpr const char* kSqlDocAnterior =
    "SELECT DA.CHAVE_ACESSO chCTe_1410, DA.ID_CTE_DOCUMENTO_ANTERIOR\n"
    CTE_DOC_ANTERIOR
    " WHERE CT.ID_CTE = :id_cte AND DA.CHAVE_ACESSO IS NOT NULL AND NVL(CT.TIPO_SERVICO, 0) NOT IN (3, 4)\n"
    " ORDER BY DA.ID_CTE_DOCUMENTO_ANTERIOR";

// The equality on TIPO_SERVICO needs no NVL: a null service fails it, as it should. Service 4 is
// one of the two that the previous-document queries exclude, so a CT-e gets either those rows or
// this single one. A null key gives no row at all.
constexpr const char* kSqlMultimodal =
    "SELECT CT.CHAVE_CTE_MULTIMODAL ChCTeMultimodal_1415, CT.ID_CTE FROM TALVO_FIS.CTE CT\n"
    " WHERE CT.ID_CTE = :id_cte AND CT.TIPO_SERVICO = 4 AND CT.CHAVE_CTE_MULTIMODAL IS NOT NULL";

/// One row per complemented CT-e; from layout 4 on one more row with chCTE_1414 only (id 0).
constexpr const char* kSqlComplemento =
    "SELECT chave_467, chCTE_1414, id_cte_complemento FROM (\n"
    "SELECT CC.CHAVE_ACESSO chave_467, NULL chCTE_1414, CC.ID_CTE_COMPLEMENTO id_cte_complemento, 1 ORDEM\n"
    "  FROM TALVO_FIS.CTE_COMPLEMENTO CC JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = CC.ID_CTE\n"
    " WHERE CC.ID_CTE = :id_cte AND CT.TIPO_CTE = 1\n"
    "UNION ALL\n"
    "SELECT NULL, CC.CHAVE_ACESSO, 0, 2\n"
    "  FROM TALVO_FIS.CTE_COMPLEMENTO CC JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = CC.ID_CTE,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE CC.ID_CTE = :id_cte AND CT.TIPO_CTE = 1 AND L.VER >= '4.00'\n"
    ") ORDER BY ORDEM, id_cte_complemento";

// Detail of kSqlComplemento: the parameter takes that query's last column, the key of the
// complemented CT-e. The extra row added there from layout 4.00 on carries 0 instead of a real
// key. Neither the CT-e type nor the layout is tested here, so the right rows depend on taking the
// id from the parent query.
constexpr const char* kSqlComplementoCompPrest =
    "SELECT NOME xNome_471, TO_CHAR(VALOR, " CTE_V2 ") vComp_472, ID_CTE_COMPLEMENTO_COMPONENTE\n"
    "  FROM TALVO_FIS.CTE_COMPLEMENTO_COMPONENTE WHERE ID_CTE_COMPLEMENTO = :id_cte_complemento\n"
    " ORDER BY ID_CTE_COMPLEMENTO_COMPONENTE";

// Each CNPJ is stripped to its digits and then filled on the left to 14, which restores leading
// zeros lost in storage: 1234567000195 becomes 01234567000195. LPAD also cuts, so a longer text
// would keep its first 14 digits, and a null stays null. As with kSqlSeguro, layouts other than
// 2.00 give an empty set.
constexpr const char* kSqlValePedagio =
    "SELECT LPAD(TALVO.SO_NUMERO(VP.CNPJ_FORNECEDOR), 14, '0') CNPJForn_1002, VP.NUMERO_COMPRA nCompra_1003,\n"
    "       LPAD(TALVO.SO_NUMERO(VP.CNPJ_PAGADOR), 14, '0') CNPJPg_1004, VP.ID_CTE_VALE_PEDAGIO\n"
    "  FROM TALVO_FIS.CTE_VALE_PEDAGIO VP JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = VP.ID_CTE,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE VP.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) IN (0, 3) AND L.VER = '2.00'\n"
    " ORDER BY VP.ID_CTE_VALE_PEDAGIO";

/// At most four vehicles, the traction unit first; observations from layout 3.00 on.
constexpr const char* kSqlVeiculos =
    "SELECT * FROM (\n"
    "SELECT CASE WHEN L.VER = '2.00' THEN V.CODIGO_INTERNO END cInt_332,\n"
    "       CASE WHEN L.VER = '2.00' THEN LPAD(V.RENAVAM, 9, '0') END renavam_333,\n"
    "       V.PLACA placa_334,\n"
    "       CASE WHEN L.VER = '2.00' THEN TO_CHAR(NVL(V.TARA, 0)) END tara_335,\n"
    "       TO_CHAR(NVL(V.CAPACIDADE_KG, 0)) capKG_336,\n"
    "       CASE WHEN L.VER = '2.00' THEN TO_CHAR(NVL(V.CAPACIDADE_M3, 0)) END capM3_337,\n"
    "       CASE WHEN L.VER = '2.00' THEN V.TIPO_PROPRIEDADE_VEICULO END tpProp_338,\n"
    "       CASE WHEN V.TIPO_RODADO = '00' THEN '1' ELSE '0' END tpVeic_339,\n"
    "       CASE WHEN L.VER = '2.00' THEN NVL(V.TIPO_RODADO, '00') END tpRod_340,\n"
    "       CASE WHEN L.VER = '2.00' THEN NVL(V.TIPO_CARROCERIA, '00') END tpCar_341,\n"
    "       V.UF uf_342,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T' AND V.PROPRIETARIO_TIPO_PESSOA = 'F'\n"
    "            THEN LPAD(TALVO.SO_NUMERO(V.PROPRIETARIO_DOCUMENTO), 11, '0') END CPF_344,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T' AND V.PROPRIETARIO_TIPO_PESSOA = 'J'\n"
    "            THEN LPAD(TALVO.SO_NUMERO(V.PROPRIETARIO_DOCUMENTO), 14, '0') END CNPJ_345,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T' THEN LPAD(V.PROPRIETARIO_RNTRC, 8, '0') END RNTRC_346,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T' THEN V.PROPRIETARIO_NOME END xNome_347,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T'\n"
    "            THEN DECODE(TRIM(V.PROPRIETARIO_IE), 'ISENTO', 'ISENTO', TALVO.SO_NUMERO(V.PROPRIETARIO_IE)) END IE_348,\n"
    "       V.PROPRIETARIO_UF UF_349,\n"
    "       CASE WHEN L.VER = '2.00' AND V.TIPO_PROPRIEDADE_VEICULO = 'T' THEN '2' END tpProp_350,\n"
    "       CASE WHEN L.VER <> '2.00' THEN 'PLACA' END xCampo_89,\n"
    "       CASE WHEN L.VER <> '2.00' THEN V.PLACA END xTexto_90,\n"
    "       V.ID_CTE_VEICULO\n"
    "  FROM TALVO_FIS.CTE_VEICULO V JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = V.ID_CTE,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE V.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    " ORDER BY 8 DESC, V.ID_CTE_VEICULO\n"
    ") WHERE ROWNUM <= 4";

// Each row fills one of two column pairs: name and CPF for 2.00, or an observation pair (the label
// MOTORISTA and the name) for the later layouts. CTE_LEIAUTE falls back to 2.00 for anything
// unknown, so VER is not null and one of the branches applies. The observation aliases are the
// same as in kSqlVeiculos. There is no cap on the number of drivers, unlike the four vehicles
// there.
constexpr const char* kSqlMotoristas =
    "SELECT CASE WHEN L.VER = '2.00' THEN M.NOME END xNome_354,\n"
    "       CASE WHEN L.VER = '2.00' THEN LPAD(TALVO.SO_NUMERO(M.CPF), 11, '0') END CPF_355,\n"
    "       CASE WHEN L.VER <> '2.00' THEN 'MOTORISTA' END xCampo_89,\n"
    "       CASE WHEN L.VER <> '2.00' THEN M.NOME END xTexto_90,\n"
    "       M.ID_CTE_MOTORISTA\n"
    "  FROM TALVO_FIS.CTE_MOTORISTA M JOIN TALVO_FIS.CTE CT ON CT.ID_CTE = M.ID_CTE,\n"
    "  " CTE_LEIAUTE "\n"
    " WHERE M.ID_CTE = :id_cte AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    " ORDER BY M.ID_CTE_MOTORISTA";

/// The billing addresses of the party the taker role names.
constexpr const char* kSqlEnvEmail =
    "SELECT DECODE(CT.TOMADOR_PAPEL, 4, 'Tomador', 0, 'Remetente', 3, 'Destinatario', 2, 'Recebedor',\n"
    "              1, 'Expedidor') ENTIDADE,\n"
    "       E.ID_ENTIDADE, E.NOME, EM.EMAIL\n"
    "  FROM TALVO_FIS.CTE CT\n"
    "  JOIN TALVO_VEN.ENTIDADE E\n"
    "    ON E.ID_ENTIDADE = DECODE(CT.TOMADOR_PAPEL, 4, CT.TOMADOR_ID_ENTIDADE, 0, CT.REMETENTE_ID_ENTIDADE,\n"
    "                              3, CT.DESTINATARIO_ID_ENTIDADE, 2, CT.RECEBEDOR_ID_ENTIDADE,\n"
    "                              1, CT.EXPEDIDOR_ID_ENTIDADE)\n"
    "  LEFT JOIN TALVO_VEN.ENTIDADE_EMAIL EM ON EM.ID_ENTIDADE = E.ID_ENTIDADE AND EM.TIPO_MAIL = 'FA'\n"
    " WHERE CT.ID_CTE = :id_cte\n"
    " ORDER BY EM.ID_ENTIDADE_EMAIL";

}  // namespace edoc::tx2cte
