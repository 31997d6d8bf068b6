// U_Titulo_Pagar_SQL.cpp - the statements of the payable title record.
//
// One table of the stored columns drives the list query's column list and
// the insert and update of UpdateSQL1, so that what is read and what is
// written cannot drift apart. Write rules per column:
//
//   rule     insert               update
//   Plain    :X                   :X
//   Zero     NVL(:X, 0)           NVL(:X, 0)        amounts
//   Day      TRUNC(:X)            TRUNC(:X)         dates, to the day
//   Point    NVL(:X, '.')         NVL(:X, '.')      the bank's number
//   ZeroIns  NVL(:X, 0)           :X                VALOR_DOCUMENTO
//   ZeroUpd  :X                   NVL(:X, 0)        VALOR_FECHAMENTO_CAMBIO
#include "payables/U_Titulo_Pagar.h"

#include <string>

namespace payables::sql_titulo {

namespace {

// Builds, as text, the statements that list, insert, change and delete a payable title; nothing
// here runs them. A walk over the column table gives each of the first three its columns, and
// valor turns a column's rule into the bound expression for the two that write. The list text
// carries its filters between named CRITERIO marks: Secoes names them, and SecoesEstado picks
// those that match the open, settled and overdue choices.
enum class Escrita { Nenhuma, Insercao, Ambas };
enum class Regra { Plain, Zero, Day, Point, ZeroIns, ZeroUpd };

// escrita says which statements write the column: Nenhuma is only read, Insercao is set by the
// insert and left alone by the update, Ambas is in both. nome serves as column and bind name at
// once, so it has to match the field that supplies the value.
struct Coluna {
  const char* nome;
  Escrita escrita;
  Regra regra;
};

// A row added here joins the list query at once, and the writes as its escrita says. For Nenhuma
// the regra is a filler, since valor is never called for such a column.
constexpr Coluna kColunas[] = {
    {"SEQUENCIAL_TITULO_PAGAR", Escrita::Insercao, Regra::Plain},
    {"CODIGO_EMPRESA", Escrita::Ambas, Regra::Plain},
    {"CODIGO_EMPRESA_LOCAL", Escrita::Ambas, Regra::Plain},
    {"CODIGO_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    // written too: a client's title keeps its client
    {"CODIGO_CLIENTE", Escrita::Ambas, Regra::Plain},
    {"SEQUENCIAL_NOTA_ENTRADA", Escrita::Insercao, Regra::Plain},
    {"SEQUENCIAL_ESPECIE_TITULO", Escrita::Ambas, Regra::Plain},
    {"NUMERO_TITULO", Escrita::Ambas, Regra::Plain},
    {"NUMERO_TITULO_BANCO", Escrita::Ambas, Regra::Point},
    {"DATA_EMISSAO", Escrita::Ambas, Regra::Day},
    {"DATA_VENCIMENTO_ORIGINAL", Escrita::Ambas, Regra::Day},
    {"DATA_VENCIMENTO", Escrita::Ambas, Regra::Day},
    {"DATA_DESCONTO", Escrita::Ambas, Regra::Day},
    {"VALOR", Escrita::Ambas, Regra::Plain},
    {"MULTA", Escrita::Ambas, Regra::Zero},
    {"MORA_DIARIA", Escrita::Ambas, Regra::Zero},
    {"ABATIMENTO", Escrita::Ambas, Regra::Zero},
    {"DESPESAS", Escrita::Ambas, Regra::Zero},
    {"DESCONTO_DIARIO", Escrita::Ambas, Regra::Zero},
    {"JUROS_MULTA", Escrita::Ambas, Regra::Zero},
    {"JUROS_MORA", Escrita::Ambas, Regra::Zero},
    {"VALOR_JUROS", Escrita::Ambas, Regra::Zero},
    {"DESCONTO", Escrita::Ambas, Regra::Plain},
    {"TIPO_DESCONTO", Escrita::Ambas, Regra::Plain},
    {"ORIGEM", Escrita::Ambas, Regra::Plain},
    {"CODIGO_INDICE", Escrita::Ambas, Regra::Plain},
    {"CODIGO_OBJETO_CUSTO", Escrita::Ambas, Regra::Plain},
    {"CODIGO_EMPENHO", Escrita::Ambas, Regra::Plain},
    {"CODIGO_BANCO", Escrita::Ambas, Regra::Plain},
    {"CODIGO_USUARIO", Escrita::Insercao, Regra::Plain},
    {"USUARIO_CRIACAO", Escrita::Ambas, Regra::Plain},
    {"ID_CONTRATO", Escrita::Ambas, Regra::Plain},
    {"OBSERVACAO", Escrita::Ambas, Regra::Plain},
    {"MODALIDADE_PAGAMENTO", Escrita::Ambas, Regra::Plain},
    {"CAMPO_LIVRE", Escrita::Ambas, Regra::Plain},
    {"FATOR_VENCIMENTO", Escrita::Ambas, Regra::Plain},
    {"DIGITO_CODIGO_BARRA", Escrita::Ambas, Regra::Plain},
    {"NOSSO_NUMERO", Escrita::Ambas, Regra::Plain},
    {"CARTEIRA", Escrita::Ambas, Regra::Plain},
    {"INSTRUCAO", Escrita::Ambas, Regra::Plain},
    {"TIPO_DOCUMENTO", Escrita::Ambas, Regra::Plain},
    {"FINALIDADE_DOC", Escrita::Ambas, Regra::Plain},
    {"TIPO_CONTA", Escrita::Ambas, Regra::Plain},
    {"CODIGO_BANCO_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    {"CODIGO_AGENCIA_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    {"DIGITO_AGENCIA_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    {"CONTA_CORRENTE_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    {"DIGITO_CONTA_FORNECEDOR", Escrita::Ambas, Regra::Plain},
    {"RAZAO_SOCIAL_FAVORECIDO", Escrita::Ambas, Regra::Plain},
    {"TIPO_PESSOA_FAVORECIDO", Escrita::Ambas, Regra::Plain},
    {"CNPJ_CPF_FAVORECIDO", Escrita::Ambas, Regra::Plain},
    {"CODIGO_FAVORECIDO", Escrita::Ambas, Regra::Plain},
    {"ID_CONTA_CORRENTE_ENTIDADE", Escrita::Ambas, Regra::Plain},
    {"VALOR_DOCUMENTO", Escrita::Ambas, Regra::ZeroIns},
    {"VALOR_CARTEIRA", Escrita::Ambas, Regra::Plain},
    {"TAXA_BOLETO", Escrita::Ambas, Regra::Plain},
    {"DOCUMENTO", Escrita::Ambas, Regra::Plain},
    {"DATA_FECHAMENTO_CAMBIO", Escrita::Ambas, Regra::Plain},
    {"VALOR_FECHAMENTO_CAMBIO", Escrita::Ambas, Regra::ZeroUpd},
    {"COMPRA_GADO_APROVADA", Escrita::Ambas, Regra::Plain},
    {"ID_BOLETIM_OCORRENCIA_DEV", Escrita::Ambas, Regra::Plain},
    {"ID_BOLETIM_OCORRENCIA_GNRE", Escrita::Ambas, Regra::Plain},
    {"SEQUENCIAL_TRIBUTACAO_ENTRADA", Escrita::Ambas, Regra::Plain},
    {"ID_CTE_VIAGEM", Escrita::Ambas, Regra::Plain},
    {"OBSERVACAO_PAGFOR", Escrita::Ambas, Regra::Plain},
    {"ID_ADIANTAMENTO_FORNECEDOR", Escrita::Insercao, Regra::Plain},
    {"SEQUENCIAL_ROMANEIO", Escrita::Insercao, Regra::Plain},
    // maintained elsewhere
    {"DATA_BAIXA", Escrita::Nenhuma, Regra::Plain},
    {"VALOR_PAGO", Escrita::Nenhuma, Regra::Plain},
    {"USUARIO_BAIXA", Escrita::Nenhuma, Regra::Plain},
    {"CODIGO_TIPO_BAIXA", Escrita::Nenhuma, Regra::Plain},
    {"JUSTIFICATIVA", Escrita::Nenhuma, Regra::Plain},
    {"SITUACAO_APROVACAO", Escrita::Nenhuma, Regra::Plain},
    {"USUARIO_APROVACAO_PAGTO", Escrita::Nenhuma, Regra::Plain},
    {"DATA_APROVACAO_PAGTO", Escrita::Nenhuma, Regra::Plain},
    {"PEDIDO_CHEQUE", Escrita::Nenhuma, Regra::Plain},
    {"STATUS_PAGFOR", Escrita::Nenhuma, Regra::Plain},
    {"DATA_BAIXA_PAGFOR", Escrita::Nenhuma, Regra::Plain},
    {"ANO_NOSSO_NUMERO", Escrita::Nenhuma, Regra::Plain},
    {"FINALIDADE_CHEQUE", Escrita::Nenhuma, Regra::Plain},
    {"FINALIDADE_TITULO", Escrita::Nenhuma, Regra::Plain},
    {"CODIGO_REPRESENTANTE", Escrita::Nenhuma, Regra::Plain},
    {"NUMERO_RECNO_DATAFLEX", Escrita::Nenhuma, Regra::Plain},
    {"USUARIO_REDIRECIONAMENTO", Escrita::Nenhuma, Regra::Plain},
    {"DATA_REDIRECIONAMENTO", Escrita::Nenhuma, Regra::Plain},
    {"DATA_INTEGRACAO", Escrita::Nenhuma, Regra::Plain},
    {"DATA_ENVIO", Escrita::Nenhuma, Regra::Plain},
    {"DATA_CRIACAO", Escrita::Nenhuma, Regra::Plain},
    {"EXCLUIR_FLUXO_CAIXA", Escrita::Nenhuma, Regra::Plain},
    {"ID_INTEGRACAO_CONTABIL", Escrita::Nenhuma, Regra::Plain},
    {"TITULO_ICMS_FRETE", Escrita::Nenhuma, Regra::Plain},
    {"PAGAMENTO_ANTECIPADO_LIBERADO", Escrita::Nenhuma, Regra::Plain},
};

// insercao matters to ZeroIns and ZeroUpd alone. A null VALOR_DOCUMENTO is inserted as 0 through
// NVL(:VALOR_DOCUMENTO, 0), yet an update that binds null stores null; VALOR_FECHAMENTO_CAMBIO
// goes the other way, null on insert and 0 on update.
std::string valor(const Coluna& c, bool insercao) {
  const std::string p = std::string(":") + c.nome;
  switch (c.regra) {
    case Regra::Plain: return p;
    case Regra::Zero: return "NVL(" + p + ", 0)";
    // Drops the time of day. CRITERIO-06 and CRITERIO-07 compare such columns for equality without
    // a TRUNC, so a time left in the stored value would hide the row from its own day.
    case Regra::Day: return "TRUNC(" + p + ")";
    // Oracle takes an empty string as null, so a cleared number is stored as a point as well.
    case Regra::Point: return "NVL(" + p + ", '.')";
    case Regra::ZeroIns: return insercao ? "NVL(" + p + ", 0)" : p;
    case Regra::ZeroUpd: return insercao ? p : "NVL(" + p + ", 0)";
  }
  return p;
}

/// The currency rate of the day and its test, shared by the money columns.
constexpr const char* kTaxaDia = "TALVO_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)";
// True when the title's index is not the national currency. With no configuration row, or a null
// in it, NVL compares the index with itself, the test is false and the title counts as national.
// ROWNUM = 1 keeps the subquery to the single row a scalar subquery may return.
constexpr const char* kEstrangeira =
    "T.CODIGO_INDICE <> NVL((SELECT MOEDA_NACIONAL FROM TALVO.CONFIG_TALVO WHERE ROWNUM = 1), T.CODIGO_INDICE)";
constexpr const char* kLiquidado =
    "ROUND(NVL(TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 0), 2)";
// Worked out as of :HOJE, the bind that also dates the rate and splits due from overdue, so these
// share one day.
constexpr const char* kAtualizado = "TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE)";

// Takes tipo's newest approval entry for the title and returns one column of it, or null if there
// is none. The sort sits in an inner query because Oracle numbers rows before it orders them at
// the same level, so ROWNUM = 1 beside the ORDER BY would pick an arbitrary row. It sorts on the
// real date, since day-first text would rank the 31st of January after the 1st of December; on
// equal dates the higher id wins. coluna has to be a name the inner query yields.
std::string ultimo(const char* tipo, const char* coluna) {
  return std::string("(SELECT ") + coluna +
         " FROM (SELECT A.USUARIO, TO_CHAR(A.DATA, 'DD/MM/YYYY HH24:MI:SS') DATA_TEXTO, A.SEQUENCIAL_TITULO_PAGAR, "
         "A.TIPO FROM TALVO_FIN.TITULO_PAGAR_APROVACAO A ORDER BY A.DATA DESC, A.ID_TITULO_PAGAR_APROVACAO DESC) X"
         " WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND X.TIPO = '" +
         tipo + "' AND ROWNUM = 1)";
}

// Sums a title's payments up in one cell: the word in diversas when they differ, else the value
// they share. Banks 10 and 10 give 10, 10 and 20 give DIVERSOS, and no payment gives null. For a
// plain column COUNT(DISTINCT) skips nulls, so a payment without a bank movement does not count as
// different. The branches of a CASE must agree in type, so expressao has to yield text.
std::string diversos(const char* expressao, const char* diversas) {
  const std::string de =
      "FROM TALVO_FIN.PAGAMENTO_TITULO PT, TALVO_FIN.MOVIMENTO_BANCARIO MB, TALVO_FIN.CONTA_CORRENTE CO, "
      "TALVO_FIN.AGENCIA AG WHERE PT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
      "AND MB.SEQUENCIAL_MOVIMENTO_BANCARIO(+) = PT.SEQUENCIAL_MOVIMENTO_BANCARIO "
      "AND CO.SEQUENCIAL_CONTA_CORRENTE(+) = MB.SEQUENCIAL_CONTA_CORRENTE AND AG.SEQUENCIAL_AGENCIA(+) = CO.SEQUENCIAL_AGENCIA";
  return std::string("CASE WHEN (SELECT COUNT(DISTINCT ") + expressao + ") " + de + ") > 1 THEN '" + diversas +
         "' ELSE (SELECT MAX(" + expressao + ") " + de + ") END";
}

}  // namespace

// Puts the list query together: stored columns, joined names, amounts, approvals and payments,
// then the joins and the marked filters. It is not ready to run as it stands: CRITERIO-A wants
// DATA_BAIXA null and CRITERIO-D wants it filled, so with all the sections left in no row could
// match. The sections wanted have to be chosen first.
std::string TituloPagar() {
  std::string s = "SELECT /*PRG #4043*/ ";
  for (const Coluna& c : kColunas)
    s += std::string(c.nome) == "OBSERVACAO" ? "SUBSTR(T.OBSERVACAO, 1, 255) OBSERVACAO, "
                                              : std::string("T.") + c.nome + ", ";
  // The loop leaves a comma at the end, so the select list must go on here. A title with a client
  // takes tax number and name from the client L and counts as 'J'; any other takes all three from
  // the supplier F. CODIGO_CLIENTE_FORNECEDOR makes the same choice through NVL.
  s += "\n       E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE_TITULO, F.RAZAO_SOCIAL FAVORECIDO,\n"
       "       I.MASCARA, I.CIFRA, I.DESCRICAO DESCRICAO_INDICE, P.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA,\n"
       "       LOCAL.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL, B.NOME NOME_BANCO, F.NOME_FANTASIA NOME_FANTASIA_FORNECEDOR,\n"
       "       FAVORECIDO.RAZAO_SOCIAL RAZAO_FAVORECIDO, F.CODIGO_BANCO CODIGO_BANCO_F,\n"
       "       F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F,\n"
       "       F.CONTA_CORRENTE_FORNECEDOR CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F,\n"
       "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.CGC ELSE F.CGC END CGC_FORNECEDOR,\n"
       "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN L.RAZAO_SOCIAL ELSE F.RAZAO_SOCIAL END RAZAO_SOCIAL_FORNECEDOR,\n"
       "       CASE WHEN T.CODIGO_CLIENTE IS NOT NULL THEN 'J' ELSE F.TIPO_PESSOA END TIPO_PESSOA_FORNECEDOR,\n"
       "       NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,\n";
  const std::string taxa = kTaxaDia, estrangeira = kEstrangeira, liquidado = kLiquidado, atualizado = kAtualizado;
  // A foreign title of 1000 with ORIGEM 'T' and an exchange contract at 5.10 has VALOR_TITULO
  // 5100; with no contract, or another ORIGEM, the inner CASE is null and the day's rate takes
  // over, 5250 at 5.25. Of several contracts the highest rate counts. For a national title
  // VALOR_ATUALIZADO_DOLAR divides by the day's rate, or by 1 when that is null.
  s += "       CASE WHEN " + estrangeira + " THEN T.VALOR * NVL(CASE WHEN T.ORIGEM = 'T' THEN "
       "(SELECT MAX(CC.VALOR_CAMBIO) FROM TALVO_FIN.CONTRATO_CAMBIO CC WHERE CC.SEQUENCIAL_TITULO_PAGAR = "
       "T.SEQUENCIAL_TITULO_PAGAR) END, " + taxa + ") ELSE T.VALOR END VALOR_TITULO,\n"
       "       " + atualizado + " VALOR_LIQUIDO,\n"
       "       CASE WHEN " + estrangeira + " THEN (T.VALOR - " + liquidado + ") * " + taxa + " ELSE " + atualizado +
       " END VALOR_ATUALIZADO,\n"
       "       CASE WHEN " + estrangeira + " THEN T.VALOR - " + liquidado + " ELSE " + atualizado + " / NVL(" + taxa +
       ", 1) END VALOR_ATUALIZADO_DOLAR,\n"
       "       " + liquidado + " VALOR_LIQUIDO_DOLAR,\n"
       "       TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,\n"
       "       TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(" + taxa + ", 'FM9990D000') COTACAO_DIA,\n"
       "       (SELECT MAX(CC.VALOR_CAMBIO) FROM TALVO_FIN.CONTRATO_CAMBIO CC\n"
       "         WHERE CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) VALOR_CAMBIO,\n"
       "       " + taxa + " COTACAO_HOJE, T.VALOR VALOR_TOTAL,\n"
       "       (SELECT COUNT(*) FROM TALVO_FIN.CONTRATO_CAMBIO CC\n"
       "         WHERE CC.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CONTRATO_CAMBIO,\n";
  // Approvals, modalities and payments can have several rows for a title, so they come in as
  // scalar subqueries; joined in FROM they would repeat the title in the list. RETORNO is 1 while
  // the title is unsettled and has an electronic payment item whose own RETORNO is null, the same
  // test as CRITERIO-R. The payee's bank details come from CCE first and, field by field, from
  // FAVORECIDO where CCE has none.
  s += "       " + ultimo("V", "USUARIO") + " USUARIO_VISTO,\n"
       "       " + ultimo("V", "DATA_TEXTO") + " DATA_VISTO,\n"
       "       " + ultimo("A", "USUARIO") + " USUARIO_APROVACAO,\n"
       "       " + ultimo("A", "DATA_TEXTO") + " DATA_APROVACAO,\n"
       "       (SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR_APROVACAO A\n"
       "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') EXISTE_APROVACAO,\n"
       "       (SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR_APROVACAO A\n"
       "         WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') EXISTE_VISTO,\n"
       "       DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') "
       "SITUACAO,\n"
       "       CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TALVO_FIN.ITEM_PAGAMENTO_ELETRONICO IP\n"
       "         WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL) THEN 1 ELSE 0 END "
       "RETORNO,\n"
       "       CASE WHEN (SELECT COUNT(DISTINCT M.DESCRICAO_MODALIDADE) FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE M\n"
       "         WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS'\n"
       "         ELSE (SELECT MAX(M.DESCRICAO_MODALIDADE) FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE M\n"
       "                WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END DESCRICAO_MODALIDADE_PAGAMENTO,\n"
       "       " + diversos("AG.CODIGO_BANCO", "DIVERSOS") + " CODIGO_BANCO_PAGAMENTO,\n"
       "       " + diversos("AG.CODIGO_AGENCIA", "DIVERSAS") + " CODIGO_AGENCIA_PAGAMENTO,\n"
       "       " + diversos("CO.NUMERO_CONTA", "DIVERSAS") + " NUMERO_CONTA_PAGAMENTO,\n"
       "       " + diversos("'(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO", "DIVERSOS") +
       " DOCUMENTO_PAGAMENTO,\n"
       "       TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_HORA_REDIRECIONAMENTO,\n"
       "       DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') DESC_TIPO_DESCONTO,\n"
       "       NVL(CCE.CGC, FAVORECIDO.CGC) CGC_FAVORECIDO,\n"
       "       NVL(CCE.CODIGO_BANCO, FAVORECIDO.CODIGO_BANCO) || ' - ' ||\n"
       "         (SELECT BF.NOME FROM TALVO_FIN.BANCO BF\n"
       "           WHERE BF.CODIGO_BANCO = NVL(CCE.CODIGO_BANCO, FAVORECIDO.CODIGO_BANCO)) BANCO_FAV,\n"
       "       NVL(CCE.AGENCIA, FAVORECIDO.CODIGO_AGENCIA) CODIGO_AGENCIA_FAV,\n"
       "       NVL(CCE.CONTA, FAVORECIDO.CONTA_CORRENTE_FORNECEDOR) || ' - ' ||\n"
       "         NVL(CCE.DIGITO_CONTA, FAVORECIDO.DIGITO_CONTA_CORRENTE) CONTA_CORRENTE_FAV,\n"
       "       CCE.TIPO_PESSOA_FAVORECIDO TIPO_PESSOA_FAVORECIDO_CCE, CCE.CODIGO_BANCO CODIGO_BANCO_FAVORECIDO_CCE,\n"
       "       CCE.CONTA CONTA_FAVORECIDO_CCE, CCE.DIGITO_CONTA DIGITO_CONTA_FAVORECIDO_CCE,\n"
       "       CCE.AGENCIA AGENCIA_FAVORECIDO_CCE, CCE.DIGITO_AGENCIA DIGITO_AGENCIA_CCE,\n"
       "       :ABERTO P_ABERTO, :VENCIDO P_VENCIDO, :LIQUIDADO P_LIQUIDADO, :CHAVE P_CHAVE, :HOJE P_HOJE,\n"
       "       :USUARIO USUARIO, :EMPRESA P_EMPRESA, :NUMERO_TITULO P_NUMERO_TITULO,\n"
       "       :CODIGO_ESPECIE P_CODIGO_ESPECIE, :NUMERO_TITULO_BANCO P_NUMERO_TITULO_BANCO,\n"
       "       :FAVORECIDO P_FAVORECIDO, :NOME_FANTASIA P_NOME_FANTASIA, :DATA_EMISSAO P_DATA_EMISSAO,\n"
       "       :DATA_VENCIMENTO P_DATA_VENCIMENTO, :DATA_BAIXA P_DATA_BAIXA, :VALOR P_VALOR,\n"
       "       :CODIGO_FORNECEDOR P_CODIGO_FORNECEDOR, :RETORNO_PAGFOR P_RETORNO_PAGFOR\n"
       "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.INDICE I, TALVO_FIN.ESPECIE_TITULO E, TALVO_FIS.EMPRESA P,\n"
       "       TALVO_FIS.EMPRESA LOCAL, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE L, TALVO_FIN.BANCO B,\n"
       "       TALVO_MAT.FORNECEDOR FAVORECIDO, TALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE\n"
       " WHERE I.CODIGO_INDICE = T.CODIGO_INDICE\n"
       "   AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
       "   AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
       "   AND LOCAL.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL\n"
       "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR\n"
       "   AND L.CODIGO_CLIENTE(+) = T.CODIGO_CLIENTE\n"
       "   AND B.CODIGO_BANCO(+) = T.CODIGO_BANCO\n"
       "   AND FAVORECIDO.CODIGO_FORNECEDOR(+) = T.CODIGO_FAVORECIDO\n"
       "   AND CCE.ID_CONTA_CORRENTE_ENTIDADE(+) = T.ID_CONTA_CORRENTE_ENTIDADE\n"
       "   AND T.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS EP)\n"
       "   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT EP.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS EP)\n"
       "   /*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/\n"
       "   /*CRITERIO-B(I)*/ AND T.DATA_VENCIMENTO >= :HOJE /*CRITERIO-B(F)*/\n"
       "   /*CRITERIO-C(I)*/ AND T.DATA_VENCIMENTO < :HOJE /*CRITERIO-C(F)*/\n"
       "   /*CRITERIO-D(I)*/ AND T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY') /*CRITERIO-D(F)*/\n"
       "   /*CRITERIO-U(I)*/ AND T.USUARIO_CRIACAO = :USUARIO /*CRITERIO-U(F)*/\n"
       "   /*CRITERIO-U2(I)*/ AND EXISTS (SELECT 1 FROM TALVO_FIN.ESPECIE_TITULO_USUARIO EU WHERE "
       "EU.ID_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND EU.USUARIO = :USUARIO) /*CRITERIO-U2(F)*/\n"
       "   /*CRITERIO-E(I)*/ AND T.CODIGO_EMPRESA = :EMPRESA /*CRITERIO-E(F)*/\n"
       "   /*CRITERIO-F(I)*/ AND (T.DATA_VENCIMENTO >= :HOJE OR T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY')) "
       "/*CRITERIO-F(F)*/\n"
       "   /*CRITERIO-00(I)*/ AND T.NUMERO_TITULO = :NUMERO_TITULO /*CRITERIO-00(F)*/\n"
       "   /*CRITERIO-01(I)*/ AND T.SEQUENCIAL_TITULO_PAGAR = :CHAVE /*CRITERIO-01(F)*/\n"
       "   /*CRITERIO-02(I)*/ AND E.CODIGO_ESPECIE = :CODIGO_ESPECIE /*CRITERIO-02(F)*/\n"
       "   /*CRITERIO-03(I)*/ AND T.NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO /*CRITERIO-03(F)*/\n"
       "   /*CRITERIO-04(I)*/ AND F.RAZAO_SOCIAL = :FAVORECIDO /*CRITERIO-04(F)*/\n"
       "   /*CRITERIO-05(I)*/ AND F.NOME_FANTASIA = :NOME_FANTASIA /*CRITERIO-05(F)*/\n"
       "   /*CRITERIO-06(I)*/ AND T.DATA_EMISSAO = :DATA_EMISSAO /*CRITERIO-06(F)*/\n"
       "   /*CRITERIO-07(I)*/ AND T.DATA_VENCIMENTO = :DATA_VENCIMENTO /*CRITERIO-07(F)*/\n"
       "   /*CRITERIO-08(I)*/ AND T.DATA_BAIXA = :DATA_BAIXA /*CRITERIO-08(F)*/\n"
       "   /*CRITERIO-09(I)*/ AND T.VALOR = :VALOR /*CRITERIO-09(F)*/\n"
       "   /*CRITERIO-10(I)*/ AND T.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR /*CRITERIO-10(F)*/\n"
       "   /*CRITERIO-R(I)*/ AND T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM TALVO_FIN.ITEM_PAGAMENTO_ELETRONICO IR "
       "WHERE IR.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IR.RETORNO IS NULL) /*CRITERIO-R(F)*/\n"
       "/* Clausula WHERE */\n"
       "/* Clausula ORDER BY */\n"
       " ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR";
  // In this text the outer joins (+) keep titles without supplier, client, bank, payee or entity
  // account, while INDICE, ESPECIE_TITULO and both EMPRESA rows must exist. The two
  // EMPRESAS_PERMITIDAS tests stand outside the marks, so no choice of sections lifts them.
  // DATA_BAIXA after the year 1500 means settled, since a null date fails the comparison. The key
  // ends the sort, so titles due on the same day keep a fixed order.
  return s;
}

// Columns and values grow in the same pass under the same test, so the nth value belongs to the
// nth column. The key is a bind like the rest: this text does not number the title.
std::string Insert() {
  std::string cols, vals;
  for (const Coluna& c : kColunas) {
    if (c.escrita == Escrita::Nenhuma) continue;
    cols += std::string(cols.empty() ? "" : ", ") + c.nome;
    vals += (vals.empty() ? "" : ", ") + valor(c, true);
  }
  return "INSERT /*PRG #4043*/ INTO TALVO_FIN.TITULO_PAGAR (" + cols + ")\nVALUES (" + vals + ")";
}

// Sets each Ambas column, changed or not, so a field left null in the record overwrites the stored
// value with null, or with 0 or a point where its rule says so. The key and CODIGO_USUARIO are
// Insercao and stay as inserted.
std::string Modify() {
  std::string sets;
  for (const Coluna& c : kColunas) {
    if (c.escrita != Escrita::Ambas) continue;
    sets += std::string(sets.empty() ? "" : ",\n       ") + c.nome + " = " + valor(c, false);
  }
  return "UPDATE /*PRG #4043*/ TALVO_FIN.TITULO_PAGAR\n   SET " + sets +
         "\n WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR";
}

// Removes the title's own row by its key and names no dependent table; rows that refer to it are
// left to the database.
std::string Delete() {
  return "DELETE /*PRG #4043*/ FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR";
}

std::vector<std::string> Secoes() {
  return {"CRITERIO-00", "CRITERIO-01", "CRITERIO-02", "CRITERIO-03", "CRITERIO-04", "CRITERIO-05",
          "CRITERIO-06", "CRITERIO-07", "CRITERIO-08", "CRITERIO-09", "CRITERIO-10", "CRITERIO-A",
          "CRITERIO-B",  "CRITERIO-C",  "CRITERIO-D",  "CRITERIO-E",  "CRITERIO-U",  "CRITERIO-U2",
          "CRITERIO-R",  "CRITERIO-F"};
}

// Turns the three choices into sections, which the query joins by AND. Just "S" counts as chosen;
// any other text, empty included, is a no. Overdue means due before :HOJE, so a title due on :HOJE
// itself is still open.
std::vector<std::string> SecoesEstado(const std::string& aberto, const std::string& liquidado,
                                      const std::string& vencido) {
  const bool a = aberto == "S", l = liquidado == "S", v = vencido == "S";
  // Open alone leaves overdue titles out: A keeps the unsettled, B those due on :HOJE or later.
  if (a && !l && !v) return {"CRITERIO-A", "CRITERIO-B"};
  // F holds both states in one OR; A together with D would be joined by AND and match nothing.
  if (a && l && !v) return {"CRITERIO-F"};
  // Without B or C the due date is free, so unsettled titles come whether overdue or not.
  if (a && !l && v) return {"CRITERIO-A"};
  if (!a && l && !v) return {"CRITERIO-D"};
  if (!a && l && v) return {"CRITERIO-C"};
  if (!a && !l && v) return {"CRITERIO-A", "CRITERIO-C"};
  // None or all three chosen: no section limits the state.
  return {};
}

}  // namespace payables::sql_titulo
