// DemoTelas.cpp - the demo data set's rows that bring the last forms of the
// screens table (src/host/telas/Telas.h) within a clerk's reach, each group
// loaded once (a database that holds its first row keeps it):
//
//   titles 591 and 592  two advances (origin A) of company 1 to supplier 10
//              (BOA VISTA), open, due in 25 and 40 days, linked to no invoice: "Adiciona" on the
//              financial tab of the supplier's invoices offers them, and the
//              import of the supplier's NF-e offers to pick among them
//   order 2024/372  a purchase order of company 2 to BOA VISTA delivered by
//              the open 3204 (2104): its item of 10 boxes of material 7101,
//              4 received (the screens table adds the invoice's item of the
//              same material, whose "Histórico OC" shows it)
#include "suite/DemoNotas.h"

#include "platform/oracle/Session.h"

#include <vector>

namespace suite {

namespace {

/// A payable title's columns, its values to follow.
#define DEMO_TITULO                                                                                            \
  "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "          \
  "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, "       \
  "DATA_VENCIMENTO, VALOR, MULTA, MORA_DIARIA, ABATIMENTO, DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, " \
  "VALOR_JUROS, DESCONTO, TIPO_DESCONTO, ORIGEM, CODIGO_INDICE, USUARIO_CRIACAO, MODALIDADE_PAGAMENTO, "        \
  "VALOR_DOCUMENTO, VALOR_CARTEIRA, TAXA_BOLETO, VALOR_FECHAMENTO_CAMBIO, SITUACAO_APROVACAO) "

struct Grupo {
  const char* existe;  ///< counts the group's first row
  std::vector<const char*> linhas;
};

const Grupo kGrupos[] = {
    {"SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 591",
     {DEMO_TITULO "VALUES (591, 1, 1, 10, 11, 'AD-591', TRUNC(SYSDATE) - 30, TRUNC(SYSDATE) + 25, "
                  "TRUNC(SYSDATE) + 25, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'P', 'A', 1, 'DEMO', '00', 0, 0, 0, 0, 'N')",
      DEMO_TITULO "VALUES (592, 1, 1, 10, 11, 'AD-592', TRUNC(SYSDATE) - 12, TRUNC(SYSDATE) + 40, "
                  "TRUNC(SYSDATE) + 40, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'P', 'A', 1, 'DEMO', '00', 0, 0, 0, 0, 'N')"}},
    {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_COMPRA WHERE ID_ITEM_COMPRA = 37201",
     {"INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, NUMERO_ORDEM, "
      "CODIGO_EMPRESA, CODIGO_FORNECEDOR, CODIGO_INDICE, VALOR_TOTAL) "
      "VALUES (2024, 372, TRUNC(SYSDATE) - 40, '372/2024', 2, 10, 1, 1899)",
      "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, FRETE, "
      "VALOR_ICMS_ST, VALOR_IPI, DESCONTO_VALOR, ACRESCIMO_VALOR, VALOR_TOTAL, APROVADO) "
      "VALUES (37201, 2024, 372, 7101, 72, 'CX', 10, 4, 189.9, 0, 0, 0, 0, 0, 1899, 1)",
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
      "VALUES (2104, 2024, 372)"}},
};

#undef DEMO_TITULO

}  // namespace

void LoadDemoTelas(platform::oracle::Session& s) {
  platform::oracle::Binds none;
  for (const Grupo& g : kGrupos) {
    auto c = s.Query(g.existe, none);
    if (c->Next() && c->Value(0).AsInteger() > 0) continue;
    for (const char* l : g.linhas) s.Execute(l, none);
  }
}

}  // namespace suite
