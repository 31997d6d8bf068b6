// SqlNotaEntrada.h - statement pieces that the entry-invoice screens share.
//
// Each piece is Oracle SQL over the aliases its comment names; the screens
// join them into their own statements. For the units of this directory.
#pragma once

namespace entry_invoice::sql {

/// The invoice's own columns over N, in the table's order: what N.* would fetch, without the stored supplier
/// document (ARQUIVO_XML), which no list shows and each row would carry whole.
inline constexpr const char* kColunasNota =
    "       N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.CODIGO_INDICE, N.CODIGO_FORNECEDOR,\n"
    "       N.CODIGO_CLIENTE, N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_EMISSAO, N.DATA_ENTRADA,\n"
    "       N.VALOR_TOTAL, N.DESPESAS_ACESSORIAS, N.DESCONTOS, N.TOTAL_PRODUTOS, N.VALOR_IPI, N.FRETE,\n"
    "       N.SUBSTITUICAO_ICMS, N.VALOR_SERVICO, N.SENHA, N.CONFERIDA, N.USUARIO_BAIXA_DIVERGENCIA,\n"
    "       N.DATA_BAIXA_DIVERGENCIA, N.JUSTIFICATIVA_BAIXA_DIVERGEN, N.VOUCHER, N.VOUCHER_UTILIZADO,\n"
    "       N.CHAVE_ACESSO_NFE, N.NOTA_SAIDA, N.ORIGEM, N.OBSERVACOES, N.OBSERVACOES_ADICIONAIS, N.SITUACAO,\n"
    "       N.SEQUENCIAL_CATEGORIA_ENTRADA, N.CODIGO_OBJETO_CUSTO, N.CODIGO_EMPENHO, N.DOCUMENTO,\n"
    "       N.NUMERO_COMPLEMENTO, N.ID_PROPRIEDADE_RURAL, N.UF_DESTINO, N.NOTA_COMPLEMENTO,\n"
    "       N.SERIE_COMPLEMENTO, N.CODIGO_FUNCIONARIO, N.ID_BOLETIM_OCORRENCIA_DEV, N.PLACA_VEICULO,\n"
    "       N.UF_PLACA, N.TIPO_FRETE, N.ID_RECEPCAO_PRODUTO, N.ID_MODALIDADE_TRANSPORTE,\n"
    "       N.ID_CONTA_CORRENTE_AGENTE, N.PESO_BRUTO, N.PESO_LIQUIDO, N.ID_ORDEM_COMPRA_ANIMAL,\n"
    "       N.VALOR_IMPOSTO_IMPORTACAO, N.ID_MODELO_DOCUMENTO_EFD, N.ESPECIE_VOLUMES, N.QUANTIDADE_VOLUMES,\n"
    "       N.ID_CONTROLE_TIMBRADO, N.FORMA_PAGAMENTO, N.IMPORTADA, N.TIPO_DOCUMENTOS_RELACIONADOS,\n"
    "       N.RATEIO_MANUAL, N.ID_CONTRATO, N.SEQUENCIAL_TITULO_PAGAR, N.VENCIMENTO_PARCELA,\n"
    "       N.CODIGO_TIPO_LIGACAO, N.CODIGO_GRUPO_TENSAO, N.ID_CONTA_CORRENTE_ENTIDADE, N.ORIGEM_FRETE,\n"
    "       N.DESTINO_FRETE, N.REGRA_FINANCEIRA_DEVOLUCAO, N.SEQUENCIAL_TRANSPORTADORA, N.ID_NOTA_FISCAL,\n"
    "       N.IMPORTACAO_BRIVANTA_API, N.CATEGORIA_NOTA_COMPLEMENTO, N.TRANSFERENCIA, N.DATA_CRIACAO,\n"
    "       N.SITUACAO_ANTERIOR, N.SEQUENCIAL_CARTA_FRETE, N.USO_INTERNO, N.SEQUENCIAL_LANCAMENTO,\n"
    "       N.USUARIO, N.UF, N.DATA_LIVRO, N.BASE_ICMS, N.ALIQUOTA_ICMS, N.VALOR_ICMS, N.ISENTOS_ICMS,\n"
    "       N.OUTRAS_ICMS, N.BASE_IPI, N.ALIQUOTA_IPI, N.ISENTOS_IPI, N.OUTRAS_IPI, N.VALOR_TRANSFERIDO,\n"
    "       N.COMPLEMENTO, N.IMPRESSAO_BASE_ICMS, N.NECESSITA_AJUSTE_MANUAL, N.ACERTO_PESSOA_JURIDICA,\n"
    "       N.SEQUENCIAL_CONDICAO_PAGAMENTO";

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
