// NFSeSuite.h - invoices of services for the NFS-e builder and tab tests:
//   NotaServico(exec, id, numero, titulos, situacao)  an outgoing invoice of
//        company 1 to the taker 98001, series 'A', two service items and
//        `titulos` receivables, in IN-list key 20; `exec` is the fixture's Exec
#pragma once

#include "edoc/tests/EDocSuite.h"

#include "platform/Variant.h"

#include <string>

namespace edoc::teste {

// Seeds one outgoing service invoice through the caller's executor. The company and the taker come
// first, then the fiscal document, the outgoing note that points to it, the two items and the
// IN-list key, and last the receivables, each tied to the note by a relation row. `id` is the key
// of both the fiscal document and the note, and the item and receivable keys derive from it, so
// several invoices can stand side by side. The shared taker is inserted only when absent. Nothing
// is removed here, so a caller that reuses an id deletes the earlier rows first.
template <class Exec>
void NotaServico(Exec&& ExecServico, int id, int numero, int titulos, const char* situacao = "D") {
    using platform::Variant;
    const Variant i(id), n(numero);
    // Each statement gets the same three named binds, though the company and taker ones use none
    // of them, so the executor must accept binds its SQL does not name. The item totals, 600 and
    // 400, add up to the 1000 of the fiscal document and have to change together with it.
    for (const char* sql : {
             "UPDATE TALVO_FIS.EMPRESA SET INSCRICAO_MUNICIPAL = '998877', EMAIL_FINANCEIRO = 'fin@talvo.com.br' "
             "WHERE CODIGO_EMPRESA = 1",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, ENDERECO, NUMERO, BAIRRO, "
             "CEP, CIDADE, UF, FONE, INSCRICAO_MUNICIPAL) SELECT 98001, 'TOMADOR LTDA', 'J', '98765432000110', "
             "'RUA B', '20', 'VILA', '16200000', 'BIRIGUI', 'SP', '(18) 3642-0000', 'IM-55' FROM DUAL "
             "WHERE NOT EXISTS (SELECT 1 FROM TALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = 98001)",
             "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
             "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, ID_ENTIDADE_DEST, DOCUMENTO_DEST, IE_DEST, "
             "DATA_EMISSAO, VALOR_TOTAL) VALUES (:id, 0, :s, 1, 1, 1, :n, 'A', 'NFS', 'TOMADOR LTDA', 98001, "
             "'98765432000110', 'ISENTO', DATE '2026-03-02', 1000)",
             "INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
             "CODIGO_ATIVIDADE_SERVICO, OBSERVACOES_CORPO) VALUES (:id, 1, :n, :id, '0107', 'SERVICO DE ABATE')",
             "INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, NUMERO_ITEM, "
             "DESCRICAO, CODIGO_NATUREZA_OPERACAO, CODIGO_ATIVIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, "
             "ALIQUOTA_ISS, VALOR_ISS, IMPOSTO_RETIDO, BASE_PIS, ALIQUOTA_PIS, BASE_COFINS, ALIQUOTA_COFINS, CSLL, "
             "IRRF, INSS) VALUES (:id * 10 + 1, :id, 1, 'ABATE DE BOVINOS', 5, '0107', 10, 60, "
             "600, 2, 12, 1, 600, 1.65, 600, 7.6, 1, 1.5, 11)",
             "INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, NUMERO_ITEM, "
             "DESCRICAO, CODIGO_NATUREZA_OPERACAO, CODIGO_ATIVIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, "
             "ALIQUOTA_ISS, VALOR_ISS, IMPOSTO_RETIDO, BASE_PIS, ALIQUOTA_PIS, BASE_COFINS, ALIQUOTA_COFINS, CSLL, "
             "IRRF, INSS) VALUES (:id * 10 + 2, :id, 2, 'DESOSSA', 7, '0108', 4, 100, 400, "
             "3, 12, 0, 400, 1.65, 400, 7.6, 1, 1.5, 11)",
             "INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (20, :id)",
         })
      ExecServico(sql, {{"id", i}, {"n", n}, {"s", Variant(situacao)}});
    for (int t = 1; t <= titulos; ++t) {
      // For id 801 the first key is 801 * 10 + 90 + 1 = 8101 and for id 802 it is 8111, so ten
      // receivables fit before neighbouring ids meet.
      const Variant seq(id * 10 + 90 + t);
      // The value is an equal, unrounded share of 1000, and the due dates step by 30 days,
      // 2026-04-02 and then 2026-05-02. With `titulos` 0 the loop body, and with it the division,
      // is not reached.
      ExecServico("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, "
                  "VALOR, DATA_VENCIMENTO) VALUES (:s, 1, :n, :v, DATE '2026-04-02' + 30 * (:t - 1))",
                  {{"s", seq}, {"n", Variant(std::to_string(numero) + "/" + std::to_string(t))},
                   {"v", Variant(1000.0 / titulos)}, {"t", Variant(t)}});
      ExecServico("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                  "SEQUENCIAL_NOTA_SAIDA) VALUES (:s, :id)",
                  {{"s", seq}, {"id", i}});
    }
}

}  // namespace edoc::teste
