// The two selection texts on the demo receivables: each derivation a row of
// a table, read from both texts (the receivable through CRITERIO-00, key 10),
// and the sections.
#include "banking/boleto/SelecaoBoleto.h"

#include <gtest/gtest.h>

#include "core/RotinasBanco.h"
#include "core/tests/TelaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"

namespace banking::teste {
namespace {

using platform::Variant;

// Runs one selection text for one receivable and hands back a single column as text, so a table
// row can state its expected result as a plain string. The suite base supplies the demo database
// with Exec, Valor and the transaction calls; the rows are isolated from each other by a rollback,
// while the key lists are refilled on each read.
class SelecaoBoleto : public core::teste::TelaSuite {
 protected:
  /// The selection of `texto` opened for receivable `titulo` (key 10); the
  /// column's text of its row, "(sem linha)" when it is not selected.
  std::string coluna(bool laser, int titulo, const std::string& campo, int opcao, platform::TDateTime base) {
    // Key 10 is emptied first because coluna runs up to twice per table row and for different
    // receivables. Without this the list would keep growing, the selection would return several
    // rows and the RecordCount check below would fail.
    core::LimpaClausulaIn(10);
    core::InsereClausulaIn(10, Variant(titulo));
    auto q = laser ? NovaQ_Impressao_Boleto_Laser() : NovaQ_Impressao_Boleto_Avulsa_Laser();
    // With CRITERIO-01 switched off, the invoice list of key 9 plays no part and key 10 alone
    // decides which receivable is read.
    core::AtivaSecoesSQL(*q, {"CRITERIO-01"}, false);
    // The table uses three values: 0 reads the full value, 1 what is still open, 2 the value
    // brought up to DATA_BASE. For 7002 with 100 received, 0 gives 300 and 1 gives 200.
    q->ParamByName("OPCAO_VALOR").SetAsInteger(opcao);
    q->ParamByName("DATA_BASE").SetAsDate(base);
    q->Open();
    // A missing row gets its own marker so that it can't be mistaken for a null column, which
    // comes back as an empty string. The row "sem dias de protesto" expects "", whereas a settled
    // receivable expects "(sem linha)".
    if (q->IsEmpty()) return "(sem linha)";
    // One receivable must give one row; a join that multiplies it is caught here even when the
    // column read would have the right text. EXPECT doesn't stop the function, so the column is
    // still returned and compared.
    EXPECT_EQ(q->RecordCount(), 1);
    return q->FieldByName(campo).AsString();
  }
  // Used where only the keys of the selected rows matter. The table test takes fixed dates
  // instead, since its amounts and due dates depend on them.
  static platform::TDateTime hoje() { return platform::Date(); }
};

// Receivable 7002 of company 1 at bank 1 (default account 1), client 20, invoice 31544 through
// order 88120 (representative 5); 7001 is linked to the same invoice without the order.
TEST_F(SelecaoBoleto, CadaDerivacaoNosDoisTextos) {
  // The due date is pinned because several expected texts derive from it: protest after 5 days
  // gives 15/03/2026, and 10 March is day 69 of a year ending in 6, hence "0696". The update runs
  // ahead of the first StartTransaction, as rows far down the table still count on this date after
  // many rollbacks.
  const platform::TDateTime vence = platform::EncodeDate(2026, 3, 10);
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = :d WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002)",
       {{"d", Variant::FromDate(vence)}});
  // One derivation: the statements that prepare the data, the receivable and option to read with,
  // the column, and the text expected from each of the two selections. The expected texts differ
  // in the rows that record a difference between the selections, so don't level them out.
  struct Caso {
    // The pointers are not owned; whatever they point to has to outlive the table.
    const char* nome;
    // Run in order inside the row's own transaction; an empty list reads the demo data as it
    // stands.
    std::vector<std::string> comandos;
    int titulo;
    int opcao;
    const char* campo;
    const char* laser;
    // A nullptr here means the avulso selection is not read for this column.
    const char* avulso;
  };
  // Read from the database so that the expectation follows the demo data. It must stay a named
  // variable declared before the table, because the table keeps its c_str() pointer.
  const std::string emp1 = Valor("SELECT CGC FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").AsString();
  // Amounts are traced from a value of 300. A discount of 10 is a percentage, giving 30. In
  // another index, the open 200 times the quotation 5 gives 1000; 1200 would mean that today's 6
  // was used. For the rebates, avulso takes 12.5 minus the cancelled 2.5 and gets 10, while laser
  // drops instruction 1, which is listed for the bank, and is left with -2,5. The 99 counts in
  // neither, as its instruction is of type V and not A. Results carry a decimal comma.
  const Caso casos[] = {
      {"conta padrão do banco", {}, 7002, 0, "SEQ_CONTA_CORRENTE_DEFAULT", "1", "1"},
      {"conta própria", {"UPDATE TALVO_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 2 "
                         "WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "CONTA_CORRENTE_DEFAULT", "10442", "10442"},
      {"sem correspondente: responsabilidade B", {}, 7002, 0, "BOLETO_RESPONSABILIDADE", "B", "B"},
      {"sem correspondente: local do banco", {}, 7002, 0, "LOCAL_PAGAMENTO",
       "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"},
      {"correspondente: local do banco da sua agência",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 3 WHERE SEQUENCIAL_TITULO_RECEBER = 7002",
        "UPDATE TALVO_FIN.BANCO SET LOCAL_PAGAMENTO = 'SOMENTE BRADESCO' WHERE CODIGO_BANCO = 237"},
       7002, 0, "LOCAL_PAGAMENTO", "SOMENTE BRADESCO", "SOMENTE BRADESCO"},
      {"correspondente: seu banco",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 3 WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "BANCO_CORRESPONDENTE", "237", "237"},
      {"correspondente: seu avalista, documento da empresa",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 3 WHERE SEQUENCIAL_TITULO_RECEBER = 7002",
        "UPDATE TALVO_FIN.CONTA_CORRENTE SET SACADOR_AVALISTA = 'AVALISTA 3', BOLETO_RESPONSABILIDADE = 'C' "
        "WHERE SEQUENCIAL_CONTA_CORRENTE = 3"},
       7002, 0, "SACADOR_AVALISTA_CNPJ", emp1.c_str(), emp1.c_str()},
      {"numeração B: código da empresa no banco",
       {"UPDATE TALVO_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'B', CODIGO_EMPRESA_BANCO = '77', "
        "DIGITO_EMPRESA_BANCO = '3' WHERE CODIGO_BANCO = 1"},
       7002, 0, "CODIGO_CEDENTE_FORMATADO", "000000000773", "000000000773"},
      {"numeração C: cedente da conta", {}, 7002, 0, "CODIGO_CEDENTE_FORMATADO", "000028947015", "000028947015"},
      {"OPCAO_VALOR 0: o valor", {"UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 100 "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "VALOR", "300", "300"},
      {"OPCAO_VALOR 1: o aberto", {"UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 100 "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 1, "VALOR", "200", "200"},
      // another index: the open value at the quotation of DATA_BASE, not of today
      {"OPCAO_VALOR 1: outro índice na data base",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 100, CODIGO_INDICE = 2 "
        "WHERE SEQUENCIAL_TITULO_RECEBER = 7002",
        "INSERT INTO TALVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('01/03/2026', 'DD/MM/YYYY'), 5)",
        "INSERT INTO TALVO_FIN.COTACAO_INDICE VALUES (2, TRUNC(SYSDATE), 6)"},
       7002, 1, "VALOR", "1000", "1000"},
      {"OPCAO_VALOR 2: o atualizado na data base", {}, 7002, 2, "VALOR", "310,1", "310,1"},
      {"OPCAO_VALOR 2: vence na data base", {}, 7002, 2, "DATA_VENCIMENTO", "20/03/2026", "20/03/2026"},
      {"vencimento original pela espécie",
       {"UPDATE TALVO_FIN.ESPECIE_COBRANCA SET IMPRESSAO_VENCIMENTO_FAT = 'O' WHERE ID_ESPECIE_COBRANCA = 71",
        "UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO_ORIGINAL = TO_DATE('01/03/2026', 'DD/MM/YYYY') "
        "WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "DATA_VENCIMENTO", "01/03/2026", "01/03/2026"},
      {"documento P: o pedido", {"UPDATE TALVO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'P' WHERE CODIGO_BANCO = 1"},
       7002, 0, "NUMERO_TITULO", "88120", "88120"},
      {"documento P sem pedido no vínculo", {"UPDATE TALVO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'P' "
                                            "WHERE CODIGO_BANCO = 1"},
       7001, 0, "NUMERO_TITULO", "7001/1", "88120"},
      {"documento P sem pedido: o título", {"UPDATE TALVO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'P' "
                                           "WHERE CODIGO_BANCO = 1"},
       7001, 0, "NUMERO_DOCUMENTO", "7001/1", "7001/1"},
      {"documento N: a nota", {"UPDATE TALVO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'N' WHERE CODIGO_BANCO = 1"},
       7002, 0, "NUMERO_DOCUMENTO", "31544", "31544"},
      {"documento T: o título", {"UPDATE TALVO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'T' WHERE CODIGO_BANCO = 1"},
       7002, 0, "NUMERO_TITULO", "7002/1", "7002/1"},
      {"representante: do pedido ou do título",
       {"UPDATE TALVO_VEN.PEDIDO SET CODIGO_REPRESENTANTE = 9 WHERE NUMERO_PEDIDO = 88120"},
       7002, 0, "CODIGO_CLIENTE_REPRESENTANTE", "20/9", "20/5"},
      {"abatimentos: NAO_ENVIAR só no laser",
       {"INSERT INTO TALVO_FIN.INSTRUCAO_COBRANCA VALUES (1, 'ABATIMENTO', 'A', 'N', 'D')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_COBRANCA VALUES (2, 'CANCELA ABATIMENTO', 'A', 'N', 'S')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_COBRANCA VALUES (3, 'OUTRA', 'V', 'N', 'D')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_TITULO VALUES (1, 7002, 1, ' 12.50 ')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_TITULO VALUES (2, 7002, 2, '2.5')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_TITULO VALUES (3, 7002, 3, '99')",
        "INSERT INTO TALVO_FIN.INSTRUCAO_BANCO VALUES (1, 1, 1)"},
       7002, 0, "DESCONTO_ABATIMENTO", "-2,5", "10"},
      {"sem instruções: abatimento 0", {}, 7002, 0, "DESCONTO_ABATIMENTO", "0", "0"},
      {"parcela: 001 no laser para o 756",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756 WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "PARCELA", "001", "002"},
      {"parcela: a posição na nota", {}, 7002, 0, "PARCELA", "002", "002"},
      {"endereço de cobrança",
       {"UPDATE TALVO_FIN.CLIENTE SET ENDERECO_COBRANCA = 'RUA DA COBRANÇA', NUMERO_COBRANCA = '5', "
        "BAIRRO_COBRANCA = 'VILA', CEP_COBRANCA = '85818-560' WHERE CODIGO_CLIENTE = 20"},
       7002, 0, "ENDERECO", "RUA DA COBRANÇA 5", "RUA DA COBRANÇA 5"},
      {"cidade do CEP de cobrança",
       {"UPDATE TALVO_FIN.CLIENTE SET ENDERECO_COBRANCA = 'RUA DA COBRANÇA', NUMERO_COBRANCA = '5', "
        "BAIRRO_COBRANCA = 'VILA', CEP_COBRANCA = '85818560' WHERE CODIGO_CLIENTE = 20"},
       7002, 0, "CIDADE", "CASCAVEL", "CASCAVEL"},
      {"cobrança em branco: o principal só no laser",
       {"UPDATE TALVO_FIN.CLIENTE SET ENDERECO_COBRANCA = ' ', BAIRRO_COBRANCA = 'VILA' WHERE CODIGO_CLIENTE = 20"},
       7002, 0, "BAIRRO", "CENTRO", "VILA"},
      {"sem cobrança: o principal", {}, 7002, 0, "ENDERECO", "RUA 14 DE JULHO 1020", "RUA 14 DE JULHO 1020"},
      {"CEP só dígitos", {"UPDATE TALVO_FIN.CLIENTE SET CEP = '79.002-000' WHERE CODIGO_CLIENTE = 20"}, 7002, 0,
       "CEP", "79002000", "79002000"},
      {"CNPJ do cliente", {"UPDATE TALVO_FIN.CLIENTE SET CGC = '12.345.678/0001-95' WHERE CODIGO_CLIENTE = 20"},
       7002, 0, "CNPJ_CLIENTE", "12345678000195", "12.345.678/0001-95"},
      {"protesto: vencimento + dias da carteira", {}, 7002, 0, "DATA_PROTESTO", "15/03/2026", "15/03/2026"},
      {"sem dias de protesto: nulo", {"UPDATE TALVO_FIN.CARTEIRA SET DIAS_PROTESTO = 0 WHERE CODIGO_BANCO = 1"},
       7002, 0, "DATA_PROTESTO", "", ""},
      {"vencimento juliano", {}, 7002, 0, "VENCIMENTO_JULIANO", "0696", "0696"},
      {"desconto em valor", {"UPDATE TALVO_FIN.TITULO_RECEBER SET DESCONTO = 10 WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "VALOR_DESCONTO", "30", "30"},
      {"multa em valor", {}, 7002, 0, "VALOR_MULTA", "6", "6"},
      {"carteira de impressão", {}, 7002, 0, "CARTEIRA_IMPRESSAO", "17/019", "17/019"},
      {"espécie sem registro definido: 1", {"UPDATE TALVO_FIN.ESPECIE_COBRANCA SET COBRANCA_REGISTRADA = NULL"},
       7002, 0, "COBRANCA_REGISTRADA", "1", "1"},
      {"CIP nulo: 000", {}, 7002, 0, "CIP", "000", "000"},
      {"plugboleto da conta padrão", {"UPDATE TALVO_FIN.CONTA_CORRENTE SET TIPO_IMPRESSAO_PLUGBOLETO = 2 "
                                      "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"},
       7002, 0, "TIPO_IMPRESSAO_PLUGBOLETO", "2", nullptr},
      {"Daycoval: parâmetros da conta padrão",
       {"INSERT INTO TALVO_FIN.PARAMETROS_COBRANCA VALUES (1, 'OP1', '4321', '5')"},
       7002, 0, "CODIGO_CEDENTE_DAYCOVAL", "4321", "4321"},
      {"Daycoval: operação só da conta própria no laser",
       {"INSERT INTO TALVO_FIN.PARAMETROS_COBRANCA VALUES (1, 'OP1', '4321', '5')"},
       7002, 0, "OPERACAO_DAYCOVAL", "", "OP1"},
      {"título sem banco só no laser",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "SEQUENCIAL_TITULO_RECEBER", "7002", "(sem linha)"},
      {"título baixado: nenhum", {"UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "SEQUENCIAL_TITULO_RECEBER", "(sem linha)", "(sem linha)"},
      {"espécie que não é de cobrança: nenhum",
       {"UPDATE TALVO_FIN.TITULO_RECEBER SET ID_ESPECIE_COBRANCA = 72 WHERE SEQUENCIAL_TITULO_RECEBER = 7002"},
       7002, 0, "SEQUENCIAL_TITULO_RECEBER", "(sem linha)", "(sem linha)"},
  };
  // Ten days after the pinned due date, so option 2 has a delay to work on: 300 becomes 310,1 and
  // the due date shown moves to 20/03/2026. Changing either date changes those expectations.
  const platform::TDateTime base = platform::EncodeDate(2026, 3, 20);
  for (const Caso& c : casos) {
    // All rows share the same two EXPECT lines, so a failure could not be told apart without the
    // row's name in the message.
    SCOPED_TRACE(c.nome);
    // Each row starts from the same demo data. Several rows update the same receivable, bank or
    // client, and would otherwise see what earlier rows left behind.
    database.StartTransaction();
    for (const std::string& sql : c.comandos) Exec(sql);
    EXPECT_EQ(coluna(true, c.titulo, c.campo, c.opcao, base), c.laser) << "laser";
    // Comparing a std::string with a null pointer is undefined, so the test on avulso must come
    // before the comparison.
    if (c.avulso) {
      EXPECT_EQ(coluna(false, c.titulo, c.campo, c.opcao, base), c.avulso) << "avulso";
    }
    // Reached after failed expectations too, because EXPECT continues. An ASSERT in this loop
    // would leave the function with the transaction still open.
    database.Rollback();
  }
}

// CRITERIO-01 picks the receivables of the invoices of key 9; CRITERIO-00 those of key 10; the
// avulso text leaves out receivables with no invoice.
TEST_F(SelecaoBoleto, SecoesPorNotaEPorTitulo) {
  // Returns the selected keys in ascending order. Both sections are switched off before the wanted
  // one is switched on, so the result doesn't depend on which of them the text has on by default.
  // The ORDER BY is simply appended, so the text has to end where one is allowed.
  auto chaves = [&](const std::string& texto, const char* ligada) {
    auto q = core::NovaQuery();
    q->SQL.SetText(core::AtivaSecoesTexto(core::AtivaSecoesTexto(texto, {"CRITERIO-00", "CRITERIO-01"}, false),
                                          {ligada}, true) +
                   " ORDER BY T.SEQUENCIAL_TITULO_RECEBER");
    // Only keys are compared here, but both parameters still need a value before Open.
    q->ParamByName("OPCAO_VALOR").SetAsInteger(0);
    q->ParamByName("DATA_BASE").SetAsDate(hoje());
    q->Open();
    std::string r;
    // Each key is followed by a semicolon: two rows give "7003;7004;" and no rows give an empty
    // string.
    for (q->First(); !q->Eof(); q->Next()) r += q->FieldByName("SEQUENCIAL_TITULO_RECEBER").AsString() + ";";
    return r;
  };
  // Both lists are filled before any of the four reads, so a section that stayed on by mistake
  // would change the result. Nothing is cleared here, so the test needs both keys empty when it
  // starts.
  core::InsereClausulaIn(9, Variant(7101));
  core::InsereClausulaIn(10, Variant(7003));
  core::InsereClausulaIn(10, Variant(7004));
  // Invoice key 7101 is linked to 7001 and 7002, but 7001 has no order on its link. Laser reaches
  // the receivable through the order and so finds 7002 alone, while avulso finds both.
  EXPECT_EQ(chaves(sql_boleto_laser(), "CRITERIO-01"), "7002;") << "through the order only";
  EXPECT_EQ(chaves(sql_boleto_avulso(), "CRITERIO-01"), "7001;7002;");
  EXPECT_EQ(chaves(sql_boleto_laser(), "CRITERIO-00"), "7003;7004;");
  EXPECT_EQ(chaves(sql_boleto_avulso(), "CRITERIO-00"), "");
}

}  // namespace
}  // namespace banking::teste
