// ConsultasBoleto.cpp - the statements read beside the receivables' selection.
//
// Q_AgenciaBoleto folds two parts into one row of maxima: the default
// account's agency, number, digit, prefix and post, and the correspondent
// account's; POSTO_AGENCIA is the larger of the two.
#include "banking/boleto/ConsultasBoleto.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"

namespace banking {

namespace {

using platform::db::TQuery;

// Hands back a closed query that the caller owns. Its parameters are still unbound, so the caller
// binds them and opens it; the name and text are all that is set here.
std::unique_ptr<TQuery> nova(const char* nome, const char* sql) {
  auto q = core::NovaQuery();
  q->Name = nome;
  q->SQL.SetText(sql);
  return q;
}

/// The first row's first column of a statement over the receivable; nullopt when it fails.
std::optional<std::string> primeiro(const char* sql, double titulo) {
  // The try covers building, binding, opening and reading, so a database error at whichever step
  // becomes nullopt. SubstituiVariaveisObservacao takes nullopt as "leave the placeholder in the
  // text".
  try {
    auto q = nova("Q_VariavelObservacao", sql);
    q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(titulo);
    q->Open();
    // No row is an answer, not a failure: it gives "" and the placeholder is then erased. When the
    // receivable has several rows, the first one read is taken.
    return q->IsEmpty() ? std::string() : q->Fields(0).AsString();
  } catch (const platform::Exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Bind codigo_empresa before opening. DESCONTO_ABATIMENTO_BOLETO is read twice later: by step 17
// of the fill, to decide on the rebate, and as value 48 of the homologation key.
std::unique_ptr<TQuery> NovaQ_Parametros() {
  return nova("Q_Parametros",
              "select /*PRG# 9070*/ valor_minimo_boleto, taxa_adicional, desconto_abatimento_boleto\n"
              "  from TALVO_VEN.PARAMETROS\n"
              " where codigo_empresa = :codigo_empresa");
}

// IMPRIME_COMPROVANTE_ENTREGA feeds step 19 of the fill and value 42 of the homologation key, so
// both need this dataset open on its row.
std::unique_ptr<TQuery> NovaQ_ParametrosFinanceiro() {
  return nova("Q_ParametrosFinanceiro",
              "SELECT /*PRG# 9070*/ IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_BOLETO_EXT\n"
              "  FROM TALVO_FIN.PARAMETROS\n"
              " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

// RAZAO_SOCIAL is renamed to CEDENTE, the name under which the fill asks for it. Renaming the
// alias breaks the payee name and the registration data for correspondent bank 320.
std::unique_ptr<TQuery> NovaQ_DadosCedente() {
  return nova("Q_DadosCedente",
              "SELECT /*PRG# 9070*/ RAZAO_SOCIAL CEDENTE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF\n"
              "  FROM TALVO_FIS.EMPRESA\n"
              " WHERE CODIGO_EMPRESA = :EMPRESA");
}

// The match on the method is exact. With METODO_E, company 2 gives 4 and company 5 stays 5; with
// another method, company 1 stays 1.
double EmpresaDadosCedente(double Empresa, const std::string& MetodoFaturamento) {
  if (MetodoFaturamento != "METODO_E") return Empresa;
  if (Empresa == 1) return 3;
  if (Empresa == 2) return 4;
  return Empresa;
}

// Each half of the union leaves the other half's columns NULL, and MAX skips nulls, so agencies
// 1234 (default) and 5678 (correspondent) fold into one row holding both. A null
// SEQ_CONTA_CORRESPONDENTE matches no account and leaves the correspondent columns null. An
// aggregate without GROUP BY returns a row even when neither account exists, so a row here does
// not prove that an account was found.
std::unique_ptr<TQuery> NovaQ_AgenciaBoleto() {
  return nova("Q_AgenciaBoleto",
              "SELECT /*PRG# 9070*/ MAX(CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT,\n"
              "       MAX(DIGITO_AGENCIA_DEFAULT) DIGITO_AGENCIA_DEFAULT,\n"
              "       MAX(NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT,\n"
              "       MAX(DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,\n"
              "       MAX(PREFIXO_BOLETO_DEFAULT) PREFIXO_BOLETO_DEFAULT,\n"
              "       MAX(CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE,\n"
              "       MAX(DIGITO_AGENCIA_CORRESPONDENTE) DIGITO_AGENCIA_CORRESPONDENTE,\n"
              "       MAX(NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE,\n"
              "       MAX(DIGITO_CONTA_CORRESPONDENTE) DIGITO_CONTA_CORRESPONDENTE,\n"
              "       MAX(PREFIXO_BOLETO_CORRESPONDENTE) PREFIXO_BOLETO_CORRESPONDENTE,\n"
              "       MAX(POSTO_AGENCIA) POSTO_AGENCIA\n"
              "  FROM (SELECT A.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, A.DIGITO_AGENCIA DIGITO_AGENCIA_DEFAULT,\n"
              "               C.NUMERO_CONTA NUMERO_CONTA_DEFAULT, C.DIGITO_CONTA DIGITO_CONTA_DEFAULT,\n"
              "               C.PREFIXO_BOLETO PREFIXO_BOLETO_DEFAULT,\n"
              "               NULL CODIGO_AGENCIA_CORRESPONDENTE, NULL DIGITO_AGENCIA_CORRESPONDENTE,\n"
              "               NULL NUMERO_CONTA_CORRESPONDENTE, NULL DIGITO_CONTA_CORRESPONDENTE,\n"
              "               NULL PREFIXO_BOLETO_CORRESPONDENTE, C.POSTO_AGENCIA\n"
              "          FROM TALVO_FIN.CONTA_CORRENTE C, TALVO_FIN.AGENCIA A\n"
              "         WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
              "           AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
              "        UNION ALL\n"
              "        SELECT NULL, NULL, NULL, NULL, NULL,\n"
              "               A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, C.NUMERO_CONTA, C.DIGITO_CONTA,\n"
              "               C.PREFIXO_BOLETO, C.POSTO_AGENCIA\n"
              "          FROM TALVO_FIN.CONTA_CORRENTE C, TALVO_FIN.AGENCIA A\n"
              "         WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
              "           AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE)");
}

// UTILIZA_OBSERVACAO_BOLETO = 1 picks the account's own text, otherwise the bank's text is read by
// BANCO. An account with the flag at 1 and a null text gives null; the bank's text is not tried.
// GERAR_OBS_PADRAO_VARIAVEIS counts just for the account's own text: with the bank's text it comes
// out as 0, so the placeholders are filled with bare values instead of sentences.
std::unique_ptr<TQuery> NovaQ_Observacao_Banco() {
  return nova("Q_Observacao_Banco",
              "SELECT /*PRG# 9070*/\n"
              "       DECODE(NVL(C.UTILIZA_OBSERVACAO_BOLETO, 0), 1, C.OBSERVACAO_BOLETO,\n"
              "              (SELECT B.OBSERVACAO_BOLETO FROM TALVO_FIN.BANCO B WHERE B.CODIGO_BANCO = :BANCO))\n"
              "         OBSERVACAO_BOLETO,\n"
              "       DECODE(NVL(C.UTILIZA_OBSERVACAO_BOLETO, 0), 1, NVL(C.GERAR_OBS_PADRAO_VARIAVEIS, 0), 0)\n"
              "         GERAR_OBS_PADRAO_VARIAVEIS\n"
              "  FROM TALVO_FIN.CONTA_CORRENTE C\n"
              " WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE");
}

// The three functions capture nothing and build a new query at each call, so the returned struct
// holds no open dataset and may be kept in the context for many receivables. No statement runs
// until the fill calls them.
ConsultasObservacao ConsultasObservacaoBanco() {
  ConsultasObservacao c;
  // The inner join means that a receivable not linked to an invoice returns no row, hence "" and
  // an erased "<numero nota>".
  c.NumeroNota = [](double titulo) {
    return primeiro(
        "SELECT /*PRG# 9070*/ N.NOTA_SAIDA\n"
        "  FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_MAT.NOTA_SAIDA N\n"
        " WHERE N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
        "   AND R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
        titulo);
  };
  // Same path as the invoice number, through the order's key in the relationship table.
  c.NumeroPedido = [](double titulo) {
    return primeiro(
        "SELECT /*PRG# 9070*/ P.NUMERO_PEDIDO\n"
        "  FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_VEN.PEDIDO P\n"
        " WHERE P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO\n"
        "   AND R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
        titulo);
  };
  // Two columns are needed from the same row, so this one does the work of primeiro itself: one
  // statement fills both placeholders, and they succeed or fail together.
  c.ClienteAgente = [](double titulo) -> std::optional<std::pair<std::string, std::string>> {
    try {
      auto q = nova("Q_VariavelObservacao",
                    "SELECT /*PRG# 9070*/ CODIGO_CLIENTE, CODIGO_REPRESENTANTE\n"
                    "  FROM TALVO_FIN.TITULO_RECEBER\n"
                    " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER");
      q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(titulo);
      q->Open();
      // A receivable that is not found gives two empty texts, which erase both placeholders;
      // nullopt is kept for a failed statement.
      if (q->IsEmpty()) return std::make_pair(std::string(), std::string());
      return std::make_pair(q->FieldByName("CODIGO_CLIENTE").AsString(),
                            q->FieldByName("CODIGO_REPRESENTANTE").AsString());
    } catch (const platform::Exception&) {
      return std::nullopt;
    }
  };
  return c;
}

}  // namespace banking
