// SqlNotaEntrada.h - statement pieces that the entry-invoice screens share.
//
// Each piece is Oracle SQL over the aliases its comment names; the screens
// join them into their own statements. For the units of this directory.
#pragma once

namespace entry_invoice::sql {

/// Columns computed alike by the list and the XML export, over N (the
/// invoice), F (supplier), C (customer), T (category), MD and MC (the
/// invoice's and the category's document models), NF (the electronic
/// document) and TP (the payable title).
inline constexpr const char* kColunasComuns =
    "       NVL(MD.CODIGO, MC.CODIGO) CODIGO_MODELO_DOCUMENTO, MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO,\n"
    "       SUBSTR(DECODE(NF.EMITENTE, 0, TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF'),\n"
    "                     TALVO_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NE')), 1, 255) DESC_SITUACAO,\n"
    "       DECODE(NF.EMITENTE, 0, TALVO_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)),\n"
    "              NULL) DESC_FORMA_EMISSAO,\n"
    "       DECODE(F.CGC, NULL, C.CODIGO_CLIENTE, F.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,\n"
    "       DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) NOME_CLIENTE_FORNECEDOR,\n"
    "       F.CGC CGC_FORNECEDOR,\n"
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY hh24:mi') CRIACAO,\n"
    "       DECODE(NVL(N.IMPORTADA, 0), 1, 'Sim', 'Não') IMPORTADA_D,\n"
    // MDE and ULTIMO_EVENTO: the newest manifest event of the access key.
    "       (SELECT DECODE(H.EVENTO, 'CO', 'Sim/Confirmado', '1', 'Sim/Confirmado', NULL, NULL, 'Sim')\n"
    "          FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
    "         WHERE H.ID_HISTORICO_MANIFESTO = (SELECT MAX(H2.ID_HISTORICO_MANIFESTO)\n"
    "                                             FROM TALVO_NFE.HISTORICO_MANIFESTO H2\n"
    "                                            WHERE H2.CHAVE_ACESSO = N.CHAVE_ACESSO_NFE)) MDE,\n"
    "       (SELECT DECODE(H.EVENTO, '1', 'Confirmação da Operação', 'CO', 'Confirmação da Operação',\n"
    "                      '2', 'Ciência da Operação', 'CC', 'Ciência da Operação',\n"
    "                      '3', 'Desconhecimento', 'DO', 'Desconhecimento',\n"
    "                      '4', 'Operação não Realizada', 'OR', 'Operação não Realizada',\n"
    "                      'X', 'Desacordo')\n"
    "          FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
    "         WHERE H.ID_HISTORICO_MANIFESTO = (SELECT MAX(H2.ID_HISTORICO_MANIFESTO)\n"
    "                                             FROM TALVO_NFE.HISTORICO_MANIFESTO H2\n"
    "                                            WHERE H2.CHAVE_ACESSO = N.CHAVE_ACESSO_NFE)) ULTIMO_EVENTO,\n"
    "       TP.VALOR VALOR_TITULO";

/// The joins kColunasComuns reads, as outer-join conditions on N.
inline constexpr const char* kJuncoesComuns =
    "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
    "   AND C.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
    "   AND MD.ID_MODELO_DOCUMENTO_EFD(+) = N.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND MC.ID_MODELO_DOCUMENTO_EFD(+) = T.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND NF.ID_NOTA_FISCAL(+) = N.ID_NOTA_FISCAL\n"
    "   AND TP.SEQUENCIAL_TITULO_PAGAR(+) = N.SEQUENCIAL_TITULO_PAGAR\n";

/// The invoices every screen of the module shows: origin, permitted
/// company, not a customer's devolution; the company :CODIGO_EMPRESA or any for 0.
inline constexpr const char* kCondicoesComuns =
    "   AND N.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, N.CODIGO_EMPRESA, :CODIGO_EMPRESA)\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND N.ORIGEM IN ('M', 'D', 'R', 'A')\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_VEN.DEVOLUCAO_CLIENTE DC\n"
    "                    WHERE DC.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n";

/// The companies the user may see, labelled "( 01) Name", and "<Todas>" (code 0).
inline constexpr const char* kEmpresas =
    "SELECT E.CODIGO_EMPRESA, '(' || TO_CHAR(E.CODIGO_EMPRESA, '09') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL\n"
    "  FROM TALVO_FIS.EMPRESA E\n"
    " WHERE TALVO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA, USER) = 1\n"
    "UNION ALL\n"
    "SELECT 0, '<Todas>' FROM DUAL\n"
    " ORDER BY 2";

}  // namespace entry_invoice::sql
