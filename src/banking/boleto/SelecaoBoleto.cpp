// SelecaoBoleto.cpp - the two selection texts, written once: the common
// statement with the pieces where the texts differ (SelecaoBoleto.h).
#include "banking/boleto/SelecaoBoleto.h"

#include "core/RotinasBanco.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

namespace banking {

namespace {

/// The pieces where sql_boleto_avulso and sql_boleto_laser differ.
struct Variante {
  // SQL expression for CNPJ_CLIENTE, the column the title map sends as SacadoCPFCNPJ. The laser
  // text strips the punctuation with three nested REPLACE calls, so '12.345/0001-90' becomes
  // '12345000190'; the avulso text passes the column through.
  const char* cnpjCliente;
  // Must be a complete SQL condition, as it lands between WHEN and THEN. The laser form joins
  // street and number with a blank and trims the result: with both null that leaves '', which
  // Oracle treats as null, so the client's own address is taken. The avulso form looks at the
  // street alone.
  const char* semCobranca;  ///< true when the client's billing address is not used
  // Used as a prefix before ENDERECO, NUMERO and BAIRRO, and only reached when the account's
  // IMPRIME_ENDERECO_CEDENTE is not 1. The alias must be joined in the same variant: EMP is in the
  // common part, while EMP_END comes with the laser joinNota.
  const char* empresaEndereco;  ///< alias of the company whose address ENDERECO_CEDENTE shows
  // Stands inside TO_CHAR and counts only for banks whose NUMERO_DOCUMENTO_BOLETO is 'P'. When it
  // is null, NUMERO_TITULO falls back to the receivable's own number.
  const char* pedido;           ///< NUMERO_PEDIDO of the linked order
  // Inserted twice, as its own column and behind the client code. In the laser text it comes from
  // the order, so it is null when no NF row joins, and client 15 then shows as '15/'.
  const char* representante;
  // The laser DECODE gives '001' in quotes because a number would lose its leading zeros.
  const char* parcela;
  // Follows directly after the last condition of the rebate subquery and before its closing
  // bracket, so it is either empty or starts with its own line break and AND. It may refer to IT,
  // IB and TR, which are visible at that point.
  const char* abatimentoBanco;  ///< more conditions on a rebate instruction
  // Three whole select items, each ending in a comma and a line break, because the next common
  // column follows directly. Both variants must give the same three aliases for readers to work on
  // either dataset.
  const char* daycoval;         ///< OPERACAO_DAYCOVAL, CODIGO_CEDENTE_DAYCOVAL, DIGITO_CEDENTE_DAYCOVAL
  // Carries its own trailing comma, so leaving it empty keeps the select list valid.
  // MapeamentoImpressaoPlugBoleto reads this column; on a dataset without it the print request
  // gets TipoImpressao 0.
  const char* plugBoleto;       ///< the TIPO_IMPRESSAO_PLUGBOLETO column, or ""
  // Placed ahead of the account joins because they fall back on B.SEQUENCIAL_CONTA_CORRENTE. The
  // inner form drops a receivable whose bank has no row; the outer form keeps it with null bank
  // columns.
  const char* joinBanco;
  // Goes in last, after all common joins. The laser piece relies on that, since it also joins
  // EMP_END through EMP_CT and EMP.
  const char* joinNota;         ///< the invoice (alias NF: SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, NUMERO_PEDIDO,
                                ///< CODIGO_REPRESENTANTE)
  const char* joinCobranca;     ///< the collection parameters PCO (avulso) or PCT and PCC (laser)
  // Written right before IN, so it must be a single expression. A null never satisfies IN, so
  // although the laser text joins NF as outer, a receivable without an NF row is dropped for as
  // long as this section is in the text.
  const char* criterioNota;     ///< the CRITERIO-01 condition of the outer WHERE
};

// Street and number as one text, so 'Rua A' and 10 give 'Rua A 10'. The placeholder becomes the
// variant's condition in monta.
const char* const kEndereco =
    "CASE WHEN {SEMCOB} THEN C.ENDERECO || ' ' || C.NUMERO ELSE C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA END";
// Shares the condition of the street, so that street and district always come from the same one of
// the client's two addresses.
const char* const kBairro = "CASE WHEN {SEMCOB} THEN C.BAIRRO ELSE C.BAIRRO_COBRANCA END";
// The CASE sits inside the function call, so whichever postcode is chosen passes through
// TALVO.SO_NUMERO.
const char* const kCep = "TALVO.SO_NUMERO(CASE WHEN {SEMCOB} THEN C.CEP ELSE C.CEP_COBRANCA END)";

// Joins the common statement and the variant's pieces into one text. Nothing here checks the SQL:
// a piece that lacks a comma, a line break or an alias used elsewhere shows up only when the query
// runs. An alias added to one variant and used in the common part must be added to the other too.
std::string monta(const Variante& v) {
  // The placeholders are resolved first because each expression is used twice below, once in a
  // combined address line and once as a column of its own. Both uses thus follow the same choice
  // of address.
  const std::string endereco = core::SubstituiTexto(kEndereco, "{SEMCOB}", v.semCobranca);
  const std::string bairro = core::SubstituiTexto(kBairro, "{SEMCOB}", v.semCobranca);
  const std::string cep = core::SubstituiTexto(kCep, "{SEMCOB}", v.semCobranca);
  // A std::string, because a literal and a char pointer can't be added with +. The
  // std::string(...) wrappers further down are there for the same reason; pieces added to a text
  // that is already a std::string need none.
  const std::string emp = v.empresaEndereco;
  // Two layers: the inner SELECT DISTINCT computes due date and amount from OPCAO_VALOR, and the
  // outer one derives from those results, which it can name only because they are columns of T. An
  // amount of 200 with a DESCONTO of 5 gives VALOR_DESCONTO 10. A due date on day 32 of a year
  // ending in 5 gives VENCIMENTO_JULIANO '0325', day of the year first and then the last digit of
  // the year. DATA_PROTESTO stays null unless the portfolio has a positive number of days.
  std::string s =
      "SELECT /*PRG# 9070*/ T.*,\n"
      "       CASE WHEN T.DIAS_PROTESTO > 0 THEN TO_CHAR(T.DATA_VENCIMENTO + T.DIAS_PROTESTO, 'DD/MM/RRRR') END "
      "DATA_PROTESTO,\n"
      "       ROUND(T.VALOR * NVL(T.DESCONTO, 0) / 100, 2) VALOR_DESCONTO,\n"
      "       TO_CHAR(T.DATA_VENCIMENTO, 'DDD') || TO_CHAR(T.DATA_VENCIMENTO, 'Y') VENCIMENTO_JULIANO,\n"
      "       TALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(T.CODIGO_BANCO, T.CODIGO_CEDENTE || T.DIGITO_CEDENTE) "
      "CODIGO_CEDENTE_FORMATADO\n"
      "  FROM (SELECT DISTINCT\n"
      "               TR.SEQUENCIAL_TITULO_RECEBER,\n"
      "               TR.DATA_EMISSAO,\n"
      "               DECODE(B.NUMERO_DOCUMENTO_BOLETO, 'P', NVL(TO_CHAR(" + std::string(v.pedido) +
      "), TR.NUMERO_TITULO),\n"
      "                      'N', NVL(TO_CHAR(NF.NOTA_SAIDA), TR.NUMERO_TITULO), TR.NUMERO_TITULO) NUMERO_TITULO,\n"
      "               TR.NUMERO_TITULO_BANCO,\n"
      "               CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE\n"
      "                    WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL\n"
      "                    ELSE TR.DATA_VENCIMENTO END DATA_VENCIMENTO,\n"
      "               TO_CHAR(TR.DATA_VENCIMENTO, 'DDMMYY') DATA_VENCIMENTO_HSBC,\n"
      "               NVL(CASE WHEN :OPCAO_VALOR = 0 THEN TR.VALOR\n"
      "                        WHEN :OPCAO_VALOR = 1 AND NVL(TR.CODIGO_INDICE, 1) = 1\n"
      "                          THEN TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, SYSDATE)\n"
      "                        WHEN :OPCAO_VALOR = 1\n"
      "                          THEN TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)\n"
      "                        ELSE TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, "
      ":DATA_BASE)\n"
      "                   END, 0) VALOR,\n"
      "               TR.DESCONTO,\n"
      "               TR.DATA_DESCONTO,\n"
      "               TR.MORA_DIARIA,\n"
      "               TR.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL,\n"
      "               C.RAZAO_SOCIAL,\n"
      "               " + std::string(v.cnpjCliente) + " CNPJ_CLIENTE,\n"
      "               " + endereco + " || ' - ' || " + bairro + " ENDERECO_BAIRRO_CLIENTE,\n"
      "               " + cep + " || ' ' || CID.DESCRICAO || '/' || CID.UF CEP_CIDADE_CLIENTE,\n"
      "               CASE WHEN EMP_CT.CEP IS NOT NULL THEN EMP_CT.CEP || ' ' || EMP_CT.CIDADE || ' ' || EMP_CT.UF\n"
      "                    ELSE EMP.CEP || ' ' || EMP.CIDADE || ' ' || EMP.UF END COMPLEMENTO_CEDENTE,\n"
      "               " + endereco + " ENDERECO,\n"
      "               " + bairro + " BAIRRO,\n"
      "               " + cep + " CEP,\n"
      "               C.TIPO_PESSOA TIPO_INSCRICAO,\n"
      "               C.RAZAO_SOCIAL NOME_CLIENTE,\n"
      "               C.CODIGO_CLIENTE || '/' || " + std::string(v.representante) +
      " CODIGO_CLIENTE_REPRESENTANTE,\n"
      "               CID.UF,\n"
      "               TR.CODIGO_EMPRESA,\n"
      "               EMP.CGC CNPJ,\n"
      "               EMP.RAZAO_SOCIAL NOME_EMPRESA,\n"
      "               " + std::string(v.representante) + " CODIGO_REPRESENTANTE,\n"
      "               C.CODIGO_CLIENTE,\n"
      "               CID.DESCRICAO CIDADE,\n"
      "               PV.VALOR_MINIMO_BOLETO,\n"
      "               NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,\n"
      "               PV.TAXA_ADICIONAL,\n"
      "               IC.INSTRUCAO,\n"
      "               E.OBSERVACAO OBSERVACAO_ESPECIE,\n"
      "               E.MORA,\n"
      "               TR.CODIGO_BANCO,\n"
      "               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN BCOR.LOCAL_PAGAMENTO\n"
      "                    ELSE B.LOCAL_PAGAMENTO END LOCAL_PAGAMENTO,\n"
      "               E.CODIGO_CARTEIRA CARTEIRA,\n"
      "               CTR.CARTEIRA_IMPRESSAO,\n"
      "               CTR.ESPECIE_BOLETO,\n"
      "               CTA.NOME NOME_CEDENTE,\n"
      "               CTA.IMPRIME_ENDERECO_CEDENTE,\n"
      "               CASE WHEN CTA.IMPRIME_ENDERECO_CEDENTE = 1\n"
      "                      THEN CTA.ENDERECO || ',' || CTA.NUMERO || ' - ' || CTA.BAIRRO || ' - ' || CTA.CIDADE ||\n"
      "                           ' - ' || CTA.UF || ' - CEP: ' || CTA.CEP\n"
      "                    ELSE " + emp + ".ENDERECO || ', ' || " + emp + ".NUMERO || ' ' || " + emp +
      ".BAIRRO END ENDERECO_CEDENTE,\n"
      "               CASE WHEN CTC.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL THEN CTC.IMPRIME_SACADOR_AVALISTA\n"
      "                    ELSE CTA.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,\n"
      "               CASE WHEN CTC.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL THEN CTC.SACADOR_AVALISTA\n"
      "                    ELSE CTA.SACADOR_AVALISTA END SACADOR_AVALISTA,\n"
      "               NVL(CASE WHEN CTC.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL THEN CTC.CPF_CNPJ_AVALISTA\n"
      "                        ELSE CTA.CPF_CNPJ_AVALISTA END, EMP.CGC) SACADOR_AVALISTA_CNPJ,\n"
      "               CTA.USO_BANCO_COBRANCA,\n"
      "               CTA.IMPRIME_DIGITO_VERIFICADOR,\n"
      "               CTA.NOSSO_NUMERO_REGRA_PADRAO,\n"
      "               CTA.ACEITE_COBRANCA,\n"
      "               DECODE(B.TIPO_NUMERACAO_BOLETO, 'B', B.CODIGO_EMPRESA_BANCO, CTA.CODIGO_CEDENTE) CODIGO_CEDENTE,\n"
      "               DECODE(B.TIPO_NUMERACAO_BOLETO, 'B', B.DIGITO_EMPRESA_BANCO, CTA.DIGITO_CEDENTE) DIGITO_CEDENTE,\n"
      "               CTA.CODIGO_EMPRESA_BANCO,\n"
      "               CTA.IDENTIFICACAO_EMPRESA_COBRANCA,\n"
      "               CTA.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT,\n"
      "               CTA.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,\n"
      "               CTA.DIGITO_CONTA DIGITO_CONTA_CORRENTE_DEFAULT,\n"
      "               CTA.ID_TIPO_CONTA TIPO_CONTA,\n" +
      v.plugBoleto +
      "               E.MULTA,\n"
      "               NF.NOTA_SAIDA,\n"
      "               NF.SEQUENCIAL_NOTA_SAIDA,\n"
      "               TR.SEQ_CONTA_CORRESPONDENTE,\n"
      "               AGC.CODIGO_BANCO BANCO_CORRESPONDENTE,\n"
      "               TR.COMPLEMENTO,\n"
      "               NVL((SELECT SUM(DECODE(IB.TIPO_MODIFICACAO, 'S', -1, 1) *\n"
      "                               TO_NUMBER(NVL(REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ','), '0')))\n"
      "                      FROM TALVO_FIN.INSTRUCAO_TITULO IT, TALVO_FIN.INSTRUCAO_COBRANCA IB\n"
      "                     WHERE IT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
      "                       AND IB.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA\n"
      "                       AND IB.CAMPO_MODIFICACAO = 'A'\n"
      "                       AND IB.TIPO_COMPLEMENTO = 'N'" + v.abatimentoBanco + "), 0) DESCONTO_ABATIMENTO,\n"
      "               NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,\n"
      "               NVL(E.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA,\n"
      "               " + v.parcela + " PARCELA,\n"
      "               NVL(CTR.TIPO_COBRANCA, 0) TIPO_COBRANCA_CARTEIRA,\n"
      "               CTA.UTILIZA_BOLETO_EXT,\n"
      "               TR.ID_ESPECIE_COBRANCA,\n"
      "               EMP.EMAIL_FINANCEIRO,\n"
      "               NVL(CTA.CIP, '000') CIP,\n"
      "               DECODE(B.NUMERO_DOCUMENTO_BOLETO,\n"
      "                      'P', NVL(TO_CHAR((SELECT MIN(PD.NUMERO_PEDIDO)\n"
      "                                          FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RP, TALVO_VEN.PEDIDO PD\n"
      "                                         WHERE RP.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
      "                                           AND PD.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO)), "
      "TR.NUMERO_TITULO),\n"
      "                      'N', NVL(TO_CHAR((SELECT MIN(NN.NOTA_SAIDA)\n"
      "                                          FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RN, TALVO_MAT.NOTA_SAIDA NN\n"
      "                                         WHERE RN.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
      "                                           AND NN.SEQUENCIAL_NOTA_SAIDA = RN.SEQUENCIAL_NOTA_SAIDA)), "
      "TR.NUMERO_TITULO),\n"
      "                      TR.NUMERO_TITULO) NUMERO_DOCUMENTO,\n"
      "               ROUND(TR.VALOR * TR.MULTA / 100, 2) VALOR_MULTA,\n"
      "               CASE WHEN CTC.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL THEN CTC.BOLETO_RESPONSABILIDADE\n"
      "                    ELSE NVL(CTA.BOLETO_RESPONSABILIDADE, 'B') END BOLETO_RESPONSABILIDADE,\n"
      "               CTR.DIAS_PROTESTO,\n"
      "               CTA.CODIGO_CONVENIO_PAGAMENTO,\n"
      "               CTA.LINHA_DIGITAVEL_RECIB_PAGADOR,\n"
      "               TR.SUPPLIER_CODIGO_AUTORIZACAO,\n" +
      v.daycoval +
      "               CTA.NOME_BENEFICIARIO,\n"
      "               B.NUMERO_DOCUMENTO_BOLETO,\n"
      "               E.IMPRESSAO_VENCIMENTO_FAT,\n"
      "               E.PERCENTUAL_MORA_DIARIA,\n"
      "               CTA.NOSSO_NUMERO_INI,\n"
      "               CTA.NOSSO_NUMERO_FIM,\n"
      "               CTA.PREFIXO_BOLETO,\n"
      "               CTA.QUANTIDADE_RESTA_MSG,\n"
      "               CTA.FLAG_MENSAGEM,\n"
      "               NVL(TR.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO\n"
      "          FROM TALVO_FIN.TITULO_RECEBER TR\n"
      "          JOIN TALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
      "          LEFT JOIN TALVO_FIN.CEP CP ON CP.CEP = TALVO.SO_NUMERO(NVL(C.CEP_COBRANCA, C.CEP))\n"
      "          LEFT JOIN TALVO_FIN.CIDADE CID ON CID.ID_CIDADE = CP.ID_CIDADE\n"
      "          JOIN TALVO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA AND E.TIPO = 'CO'\n"
      "          JOIN TALVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n" +
      v.joinBanco +
      "          LEFT JOIN TALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n"
      "          LEFT JOIN TALVO_FIN.CONTA_CORRENTE CT ON CT.SEQUENCIAL_CONTA_CORRENTE = TR.SEQUENCIAL_CONTA_CORRENTE\n"
      "          LEFT JOIN TALVO_FIN.CONTA_CORRENTE CTA\n"
      "                 ON CTA.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n"
      "          LEFT JOIN TALVO_FIS.EMPRESA EMP_CT ON EMP_CT.CODIGO_EMPRESA = CTA.CODIGO_EMPRESA\n"
      "          LEFT JOIN TALVO_FIN.CONTA_CORRENTE CTC ON CTC.SEQUENCIAL_CONTA_CORRENTE = TR.SEQ_CONTA_CORRESPONDENTE\n"
      "          LEFT JOIN TALVO_FIN.AGENCIA AGC ON AGC.SEQUENCIAL_AGENCIA = CTC.SEQUENCIAL_AGENCIA\n"
      "          LEFT JOIN TALVO_FIN.BANCO BCOR ON BCOR.CODIGO_BANCO = AGC.CODIGO_BANCO\n"
      "          LEFT JOIN TALVO_FIN.CARTEIRA CTR ON CTR.CODIGO_BANCO = TR.CODIGO_BANCO\n"
      "                                        AND CTR.CODIGO_CARTEIRA = E.CODIGO_CARTEIRA\n"
      "          LEFT JOIN TALVO_FIN.INSTRUCAO_CLIENTE IC ON IC.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
      "          LEFT JOIN TALVO_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n" +
      v.joinCobranca + v.joinNota +
      "         WHERE TR.DATA_BAIXA IS NULL\n"
      "           /*CRITERIO-00(I)*/ AND TR.SEQUENCIAL_TITULO_RECEBER IN\n"
      "               (SELECT CI.NUMERO FROM TALVO.CLAUSULA_IN CI WHERE CI.CHAVE = 10) /*CRITERIO-00(F)*/\n"
      "           /*CRITERIO-01(I)*/ AND " + v.criterioNota +
      " IN\n"
      "               (SELECT CI.NUMERO FROM TALVO.CLAUSULA_IN CI WHERE CI.CHAVE = 9) /*CRITERIO-01(F)*/\n"
      "       ) T";
  // The text still holds its parameters, and both IN lists are read from TALVO.CLAUSULA_IN when
  // the query runs. Keys 10 and 9 must therefore be filled before opening; with either list empty
  // no row comes back. Receivables with a DATA_BAIXA never appear, whatever the lists hold.
  return s;
}

// Filled by position. All thirteen members are plain char pointers, so two swapped pieces still
// compile and only spoil the SQL. The inner join to NF drops receivables without an invoice, while
// an invoice without an order stays with a null NUMERO_PEDIDO. PCO is joined on the same NVL as
// the CTA account, so parameters and account always belong together. A receivable linked to two
// selected invoices comes out twice, since the invoice columns differ and DISTINCT keeps both
// rows.
const Variante kAvulso = {
    "C.CGC",
    "C.ENDERECO_COBRANCA IS NULL",
    "EMP",
    "NF.NUMERO_PEDIDO",
    "TR.CODIGO_REPRESENTANTE",
    "TALVO_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER)",
    "",
    "               PCO.CODIGO_OPERACAO OPERACAO_DAYCOVAL,\n"
    "               PCO.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,\n"
    "               PCO.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL,\n",
    "",
    "          JOIN TALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO\n",
    "          JOIN (SELECT RT.SEQUENCIAL_TITULO_RECEBER, NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, PD.NUMERO_PEDIDO\n"
    "                  FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "                  JOIN TALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA\n"
    "                  LEFT JOIN TALVO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO) NF\n"
    "            ON NF.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n",
    "          LEFT JOIN TALVO_FIN.PARAMETROS_COBRANCA PCO\n"
    "                 ON PCO.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n",
    "NF.SEQUENCIAL_NOTA_SAIDA",
};

// Same positions as kAvulso. NF is reached through the order here: a relationship that names no
// invoice matches each invoice of its order, one that names an invoice matches only that one. PCT
// belongs to the receivable's own account and PCC to the bank's default, so with no payee code in
// PCT and '55' in PCC the column shows '55'. The operation code has no such fallback and stays
// null. CC, read for the PlugBoleto print type, is likewise the bank's default account and not the
// receivable's.
const Variante kLaser = {
    "REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', '')",
    "TRIM(C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA) IS NULL",
    "EMP_END",
    "NF.NUMERO_PEDIDO",
    "NF.CODIGO_REPRESENTANTE",
    "DECODE(TR.CODIGO_BANCO, 756, '001', TALVO_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER))",
    "\n                       AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.INSTRUCAO_BANCO NE\n"
    "                                        WHERE NE.CODIGO_BANCO = TR.CODIGO_BANCO\n"
    "                                          AND NE.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA\n"
    "                                          AND NE.NAO_ENVIAR = 1)",
    "               PCT.CODIGO_OPERACAO OPERACAO_DAYCOVAL,\n"
    "               NVL(PCT.CODIGO_CEDENTE, PCC.CODIGO_CEDENTE) CODIGO_CEDENTE_DAYCOVAL,\n"
    "               NVL(PCT.DIGITO_CEDENTE, PCC.DIGITO_CEDENTE) DIGITO_CEDENTE_DAYCOVAL,\n",
    "               NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,\n",
    "          LEFT JOIN TALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO\n",
    "          LEFT JOIN (SELECT RT.SEQUENCIAL_TITULO_RECEBER, NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA,\n"
    "                            PD.NUMERO_PEDIDO, PD.CODIGO_REPRESENTANTE\n"
    "                       FROM TALVO_MAT.NOTA_SAIDA NS\n"
    "                       JOIN TALVO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "                       JOIN TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "                         ON RT.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO\n"
    "                        AND (RT.SEQUENCIAL_NOTA_SAIDA IS NULL\n"
    "                             OR RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)\n"
    "                      WHERE 1 = 1\n"
    "                        /*CRITERIO-01(I)*/ AND NS.SEQUENCIAL_NOTA_SAIDA IN\n"
    "                            (SELECT CI.NUMERO FROM TALVO.CLAUSULA_IN CI WHERE CI.CHAVE = 9) /*CRITERIO-01(F)*/\n"
    "                    ) NF ON NF.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "          LEFT JOIN TALVO_FIS.EMPRESA EMP_END\n"
    "                 ON EMP_END.CODIGO_EMPRESA = CASE WHEN EMP_CT.ENDERECO IS NOT NULL THEN EMP_CT.CODIGO_EMPRESA\n"
    "                                                  ELSE EMP.CODIGO_EMPRESA END\n",
    "          LEFT JOIN TALVO_FIN.PARAMETROS_COBRANCA PCT\n"
    "                 ON PCT.SEQUENCIAL_CONTA_CORRENTE = TR.SEQUENCIAL_CONTA_CORRENTE\n"
    "          LEFT JOIN TALVO_FIN.PARAMETROS_COBRANCA PCC\n"
    "                 ON PCC.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n",
    "NF.SEQUENCIAL_NOTA_SAIDA",
};

// Returns the query closed and owned by the caller, who binds OPCAO_VALOR and DATA_BASE and opens
// it. DATA_VENCIMENTO is a CASE that may yield the DATA_BASE parameter itself, which is why its
// type is declared here, before any opening.
std::unique_ptr<platform::db::TQuery> nova(const char* nome, const std::string& texto) {
  auto q = core::NovaQuery();
  q->Name = nome;
  q->SQL.SetText(texto);
  // a computed date: its field says so, as the engine cannot
  q->AddField("DATA_VENCIMENTO", platform::db::TFieldType::ftDateTime);
  return q;
}

}  // namespace

// The returned reference stays valid until the program ends, so callers may keep it without
// copying the text.
const std::string& sql_boleto_laser() {
  // Assembled on the first call and kept; initialisation of a local static runs once even when
  // several threads arrive together.
  static const std::string texto = monta(kLaser);
  return texto;
}

// Kept apart from the laser text, so a caller that changes its query's SQL leaves both shared
// texts as they are.
const std::string& sql_boleto_avulso() {
  static const std::string texto = monta(kAvulso);
  return texto;
}

// Each call creates a separate query, so parameters and cursor are not shared between runs; only
// the text is.
std::unique_ptr<platform::db::TQuery> NovaQ_Impressao_Boleto_Laser() {
  return nova("Q_Impressao_Boleto_Laser", sql_boleto_laser());
}

// Its rows lack TIPO_IMPRESSAO_PLUGBOLETO, unlike those of the laser query; the other column names
// are the same in both.
std::unique_ptr<platform::db::TQuery> NovaQ_Impressao_Boleto_Avulsa_Laser() {
  return nova("Q_Impressao_Boleto_Avulsa_Laser", sql_boleto_avulso());
}

}  // namespace banking
