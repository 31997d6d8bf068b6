// DemoTitulos.cpp - the demo data set's payable titles and what the payable
// screens read: the species DUP, TIT and NFE granted to DEMO, the real (R$)
// as both companies' currency, their payable parameters, and company 2's
// titles (each reached from its invoice's financial tab, "Modifica"; company
// 1's invoices keep none):
//
//   title  invoice  what it shows
//   501    2002     an invoice title of origin M, open, due in 10 days
//   502    2001     a title with two payments and the reversal of one
//   503    2003     an approved title: opens read-only (changes forbidden)
//
// The occurrence types: 1 a new due date (a date, updates the title), 2 an
// abatement (a number), 3 a note (no complement), 4 a new title number (text,
// the number proposed); DEMO may delete occurrences. Title 502 has a note in its
// history and a cancelled settlement and electronic payment; title 501 one
// attachment.
//
// Titles typed by hand get the emission window of 5 days
// (TALVO_FIS.PARAMETRO_CONTABIL "p$dias_emissao_titulo_avulso").
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

void exec(platform::oracle::Session& s, const char* sql) {
  Binds none;
  s.Execute(sql, none);
}

}  // namespace

void LoadDemoTitulos(platform::oracle::Session& s) {
  Binds none;
  {
    auto c = s.Query("SELECT COUNT(*) FROM TALVO_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = 'DUP'", none);
    if (c->Next() && c->Value(0).AsInteger() > 0) return;
  }
  exec(s, "INSERT INTO TALVO_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO) "
          "VALUES (11, 'DUP', 'DUPLICATA')");
  exec(s, "INSERT INTO TALVO_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO) "
          "VALUES (12, 'TIT', 'TITULO')");
  exec(s, "INSERT INTO TALVO_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO) "
          "VALUES (13, 'NFE', 'NOTA FISCAL ELETRONICA')");
  for (int e : {11, 12, 13}) {
    Binds b{{"e", Variant(e)}};
    s.Execute("INSERT INTO TALVO_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (:e, 'DEMO')", b);
  }
  exec(s, "UPDATE TALVO_FIN.INDICE SET CIFRA = 'R$', MASCARA = ',0.00' WHERE CODIGO_INDICE = 1");
  exec(s, "INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA, MASCARA) "
          "SELECT 2, 'DOLAR', 'US$', ',0.00' FROM DUAL WHERE NOT EXISTS "
          "(SELECT 1 FROM TALVO_FIN.INDICE WHERE CODIGO_INDICE = 2)");
  exec(s, "UPDATE TALVO.CONFIG_TALVO SET MOEDA_NACIONAL = NVL(MOEDA_NACIONAL, 1)");
  // DUP is company 2's default species of an invoice's title (its material parameters: DemoAreas.cpp)
  exec(s, "UPDATE TALVO_MAT.PARAMETRO_MATERIAIS SET SEQUENCIAL_ESPECIE_DEFAULT = 11 "
          "WHERE CODIGO_EMPRESA = 2 AND SEQUENCIAL_ESPECIE_DEFAULT IS NULL");
  exec(s, "UPDATE TALVO_FIS.EMPRESA SET CODIGO_INDICE = 1 WHERE CODIGO_INDICE IS NULL");
  exec(s, "UPDATE TALVO_RH.FUNCIONARIO SET VISUALIZAR_TITULO_PAGAR = 1 WHERE USERNAME = 'DEMO'");
  // company 2 forbids changes of approved titles (company 1 has no payable parameters)
  exec(s, "INSERT INTO TALVO_FIN.PARAMETROS (CODIGO_EMPRESA, ALTERA_TITULO_PAGAR) "
          "SELECT 2, 0 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = 2)");
  exec(s, "INSERT INTO TALVO_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) "
          "SELECT 'p$dias_emissao_titulo_avulso', 5 FROM DUAL WHERE NOT EXISTS "
          "(SELECT 1 FROM TALVO_FIS.PARAMETRO_CONTABIL WHERE NOME = 'p$dias_emissao_titulo_avulso')");
  // the titles of invoices 2001 to 2003 (company 2), older than the cost system
  struct Titulo {
    int seq, nota;
    double valor;
    int vence;
    const char* aprovacao;
  };
  const Titulo titulos[] = {{501, 2002, 2210.00, 10, "N"}, {502, 2001, 8100.00, -3, "N"}, {503, 2003, 990.00, 20, "A"}};
  for (const Titulo& t : titulos) {
    Binds b{{"seq", Variant(t.seq)}, {"nota", Variant(t.nota)}, {"valor", Variant(t.valor)},
            {"vence", Variant(t.vence)}, {"aprovacao", Variant(t.aprovacao)}};
    s.Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
              "CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, NUMERO_TITULO_BANCO, "
              "DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, MULTA, MORA_DIARIA, ABATIMENTO, "
              "DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, VALOR_JUROS, DESCONTO, TIPO_DESCONTO, ORIGEM, "
              "CODIGO_INDICE, USUARIO_CRIACAO, MODALIDADE_PAGAMENTO, VALOR_DOCUMENTO, VALOR_CARTEIRA, TAXA_BOLETO, "
              "VALOR_FECHAMENTO_CAMBIO, SITUACAO_APROVACAO) "
              "SELECT :seq, N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, 11, "
              "TO_CHAR(N.NOTA_ENTRADA), TO_CHAR(N.NOTA_ENTRADA), N.DATA_ENTRADA, TRUNC(SYSDATE) + :vence, "
              "TRUNC(SYSDATE) + :vence, :valor, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'P', 'M', 1, 'DEMO', '00', 0, 0, 0, 0, "
              ":aprovacao FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota",
              b);
    s.Execute("INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) "
              "SELECT :nota, :seq FROM DUAL WHERE EXISTS (SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE "
              "SEQUENCIAL_TITULO_PAGAR = :seq)",
              b);
  }
  exec(s, "INSERT INTO TALVO_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
          "USUARIO, DATA) SELECT 1, 503, 'A', 'DEMO', TRUNC(SYSDATE) FROM DUAL WHERE EXISTS "
          "(SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 503)");
  // title 502: two payments through bank movements and the reversal of the second
  // on account 1 of the bank registry's demo (Banco do Brasil, agency 3064)
  LoadDemoBancos(s);
  exec(s, "INSERT INTO TALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
          "CODIGO_ESPECIE_MOVIMENTO, DOCUMENTO, SITUACAO, DATA, USUARIO_CRIACAO) "
          "VALUES (1, 1, 'CHQ', '1001', 'C', TRUNC(SYSDATE) - 2, 'DEMO')");
  exec(s, "INSERT INTO TALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
          "CODIGO_ESPECIE_MOVIMENTO, DOCUMENTO, SITUACAO, DATA, USUARIO_CRIACAO) "
          "VALUES (2, 1, 'TED', '2002', 'N', TRUNC(SYSDATE) - 1, 'DEMO')");
  exec(s, "INSERT INTO TALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
          "CODIGO_ESPECIE_MOVIMENTO, DOCUMENTO, SITUACAO, DATA, USUARIO_CRIACAO) "
          "VALUES (3, 1, 'EST', '2002', 'N', TRUNC(SYSDATE), 'DEMO')");
  for (const char* p :
       {"VALUES (1, 502, 1, TRUNC(SYSDATE) - 2, 'DEMO', TRUNC(SYSDATE) - 2, 3000, 3000, 1)",
        "VALUES (2, 502, 2, TRUNC(SYSDATE) - 1, 'DEMO', TRUNC(SYSDATE) - 1, 1000, 1000, 1)"})
    s.Execute(std::string("INSERT INTO TALVO_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                          "SEQUENCIAL_MOVIMENTO_BANCARIO, DATA, USUARIO, DATA_CRIACAO, VALOR_LIQUIDO, VALOR_BRUTO, "
                          "MOEDA_PAGAMENTO) ") + p,
              none);
  exec(s, "INSERT INTO TALVO_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, ID_MOVIMENTO_ESTORNADO, ID_MOVIMENTO_GERADO, "
          "DATA, USUARIO_CRIACAO, DATA_CRIACAO) VALUES (1, 2, 3, TRUNC(SYSDATE), 'DEMO', TRUNC(SYSDATE))");
  exec(s, "INSERT INTO TALVO_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, "
          "VALOR_LIQUIDO, VALOR_BRUTO) VALUES (1, 502, 1000, 1000)");
  // occurrences, cancellations and an attachment
  for (const char* o : {"(1, 'PRORROGACAO DE VENCIMENTO', 'D', 'V', 'V', 1, 1)", "(2, 'ABATIMENTO', 'N', 'A', 'A', 1, 1)",
                        "(3, 'OBSERVACAO', 'C', 'G', NULL, 0, 0)", "(4, 'ALTERACAO DO NUMERO', 'C', 'U', NULL, 0, 1)"})
    s.Execute(std::string("INSERT INTO TALVO_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, TIPO_COMPLEMENTO, "
                          "CAMPO_MODIFICACAO, TIPO_MODIFICACAO, ATUALIZA_TITULO, COMPLEMENTO) VALUES ") + o,
              none);
  exec(s, "UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 1 WHERE USERNAME = 'DEMO'");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
          "ID_OCORRENCIA_PAGAR, COMPLEMENTO, DATA, USUARIO, OBSERVACAO, DATA_CRIACAO) "
          "SELECT TALVO_FIN.SQ_HISTORICO_OCORRENCIA.NEXTVAL, 502, 3, '.', TRUNC(SYSDATE) - 1, 'DEMO', "
          "'Fornecedor pediu o pagamento em duas partes', SYSDATE - 1 FROM DUAL WHERE EXISTS "
          "(SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 502)");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (ID_HISTORICO_CANCELAMENTO, TIPO, ID_DOCUMENTO, DATA, "
          "VALOR, USUARIO, DATA_CRIACAO) VALUES (1, 'P', 502, TRUNC(SYSDATE) - 5, 500, 'DEMO', TRUNC(SYSDATE) - 4)");
  exec(s, "INSERT INTO TALVO_FIN.PAGAMENTO_ELETRONICO (ID_PAGAMENTO_ELETRONICO, NUMERO_PAGAMENTO, DATA_PAGAMENTO) "
          "VALUES (1, 77, TRUNC(SYSDATE) - 6)");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_CANCELAMENTO_PAGFOR (ID_HISTORICO_CANCELAMENTO_PAGFOR, "
          "SEQUENCIAL_TITULO_PAGAR, ID_PAGAMENTO_ELETRONICO, RETORNO, USUARIO, DATA) "
          "VALUES (1, 502, 1, 'R', 'DEMO', TRUNC(SYSDATE) - 6)");
  exec(s, "INSERT INTO TALVO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
          "NOME_ARQUIVO, ARQUIVO) SELECT TALVO_FIN.SQ_TITULO_PAGAR_ANEXOS.NEXTVAL, 501, 'Boleto do fornecedor', "
          "'boleto.txt', 'boleto 2210,00' FROM DUAL WHERE EXISTS "
          "(SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501)");
  // payment modalities: the paying banks of the registry carry electronic payments; supplier 10 has its bank
  // data and a PIX key; the INSS payment codes of the tribute launch forms
  exec(s, "UPDATE TALVO_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'pagfor' WHERE REMESSA_PAGAMENTO_ELETRONICO IS NULL "
          "AND CODIGO_BANCO IN (1, 33, 41, 237, 356, 399, 409, 422, 637, 745, 756)");
  LoadDemoModalidadesPagto(s);
  exec(s, "UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_BANCO = 341, CODIGO_AGENCIA = '0912', DIGITO_AGENCIA = NULL, "
          "CONTA_CORRENTE_FORNECEDOR = '55021', DIGITO_CONTA_CORRENTE = '7', TIPO_CONTA = '1', TIPO_CHAVE = '04', "
          "CHAVE_PIX = '6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b' WHERE CODIGO_FORNECEDOR = 10 AND CODIGO_BANCO IS NULL");
  struct Inss {
    int id, codigo;
    const char* descricao;
  };
  for (const Inss& i : {Inss{1, 2100, "Empresas em Geral CNPJ"}, Inss{2, 2208, "Empresas em Geral CEI"},
                        Inss{3, 1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP"}}) {
    Binds b{{"id", Variant(i.id)}, {"codigo", Variant(i.codigo)}, {"descricao", Variant(i.descricao)}};
    s.Execute("INSERT INTO TALVO_RH.PARAMETRO_PAGAMENTO_INSS (ID_PARAMETRO_PAGAMENTO_INSS, CODIGO, DESCRICAO) "
            "SELECT :id, :codigo, :descricao FROM DUAL WHERE NOT EXISTS "
            "(SELECT 1 FROM TALVO_RH.PARAMETRO_PAGAMENTO_INSS WHERE ID_PARAMETRO_PAGAMENTO_INSS = :id)",
              b);
  }
}

}  // namespace suite
