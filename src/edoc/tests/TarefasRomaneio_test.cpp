// TarefasRomaneio_test.cpp - the side jobs of a send from manifest 500 on the
// fake manager: Supplier Pay, card pre-authorisations and capture, boletos,
// trip monitoring and traceability in their order; the first Supplier Pay
// step stopping the send, the later ones and the capture per note; the card
// checks as a table (a refused note leaves the batch); the jobs of a resolve
// in their order, a refused Supplier Pay cancellation; a transshipped
// manifest monitored under its master, one with a pending invoice skipped;
// the monitoring button; a traceability failure in red; a cancellation's
// Supplier Pay and trip steps; the term of commitment; the closed slaughter
// apuration refusing a purchase order's cancellation; the billing-date
// refusals as a table.
#include "edoc/U_eDoc.h"

#include "edoc/tests/FaturamentoSuite.h"

#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Each test arranges rows through the suite's helpers and the four below, clicks a button of the
// manager form, then reads three traces: `log` for the lines shown to the clerk, `chamadas` for
// the calls that reached the fakes, and the database for what was stored. Supplier Pay steps
// appear in `log` and in the order's columns but not in `chamadas`, so order is checked on both
// lists. `supplierPay` updates an order and so must follow the `notaPedido` that creates it;
// `monitoramento` inserts a fixed carrier and fits one call per test.
class TarefasRomaneio : public teste::FaturamentoSuite {
 protected:
  /// Customer 20 on Supplier Pay; order `id` with a valid transaction.
  void supplierPay(int id, const char* situacao = "P") {
    // The credit form belongs to the customer, so one call switches it for all of customer 20's
    // orders; repeating it for a second order changes nothing.
    Exec("UPDATE TALVO_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2 WHERE CODIGO_CLIENTE = 20");
    // The transaction code is derived from the order: 101 gets `TX101`, which the send test later
    // expects as the authorisation on the receivable. The validity counts from today, so the data
    // does not expire as the calendar moves on.
    Exec("UPDATE TALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'TX' || SEQUENCIAL_PEDIDO, "
         "SUPPLIER_VALIDADE_PRE_AUTORIZACAO = TRUNC(SYSDATE) + 5, SUPPLIER_SITUACAO = :s WHERE SEQUENCIAL_PEDIDO = :id",
         {{"id", Variant(id)}, {"s", Variant(situacao)}});
  }
  /// Order `id`'s card pre-authorisation read at the processor: status, value, validity in days from today.
  void cartao(int id, int status, double valor, int dias = 3) {
    // The key is order times ten plus status, so order 102 with status 7 becomes 1027, and the
    // same pair twice in one test would repeat it. A negative `dias` puts the end of validity in
    // the past, which is how the expired case is made.
    Exec("INSERT INTO TALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
         "OPERACAO, DATA, VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES (:h, :id, 'F', SYSDATE - 1, SYSDATE + :d, :v, :s)",
         {{"h", Variant(id * 10 + status)}, {"id", Variant(id)}, {"d", Variant(dias)}, {"v", Variant(valor)},
          {"s", Variant(status)}});
  }
  /// Manifest 500's carrier monitors trips and the company uses monitoring and traceability.
  void monitoramento() {
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, UTILIZA_SISTEMA_MONITORAMENTO) "
         "VALUES (700, 'TRANSPORTES RAPIDO', 1)");
    Exec("UPDATE TALVO_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 700 WHERE SEQUENCIAL_ROMANEIO = 500");
    // Trip monitoring and traceability are separate switches on the same row; tests that look at
    // one of them turn the other off afterwards, so that `chamadas` holds a single kind of call.
    Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R', "
         "INTEGRA_SAFE_TRACE = 1 "
         "WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE TALVO_FIN.CLIENTE SET ATIVO_SAFE_TRACE = 1 WHERE CODIGO_CLIENTE = 20");
  }
  /// The notes of the batch, as the log added them.
  std::string enviadas() {
    // Takes the number between the prefix and the next space: "NFe 101 adicionado ao lote." has
    // that space at position 7, so three characters from position 4 give "101;". The result
    // follows log order, and the closing semicolon lets a caller search for "101;" without
    // matching a longer number that starts the same way.
    std::string r;
    for (const std::string& l : log)
      if (l.size() > 4 && l.rfind("NFe ", 0) == 0 && l.find(" adicionado ao lote.") != std::string::npos)
        r += l.substr(4, l.find(' ', 4) - 4) + ";";
    return r;
  }
  // Each pair is a dialog's expected text with the button that answers it; the default is a send
  // that should ask nothing.
  void envia(const std::vector<std::pair<int, std::string>>& respostas = {}) { clica("btnEnvia", respostas); }
};

TEST_F(TarefasRomaneio, TarefasNaOrdemEmVoltaDoEnvio) {
  notaPedido(101, "D");
  notaPedido(102, "D", kCartao);
  // The receivable gives the Supplier Pay invoicing a row to write its authorisation to, checked
  // at the end of the test.
  titulo(1001, 101);
  homologa();
  supplierPay(101);
  supplierPay(102);
  cartao(102, 7, 100);
  monitoramento();
  envia();
  EXPECT_EQ(erro, "");
  EXPECT_EQ(situacao(101), "A");
  EXPECT_EQ(situacao(102), "A");
  // The whole list is compared, so an extra, missing or reordered call fails. "checkout" comes
  // twice because the consult before the batch and the capture after it each open with one.
  EXPECT_EQ(chamadas, (std::vector<std::string>{"checkout", "consulta 102", "checkout", "captura 102",
                                                "boletos empresa=1 envia=1 op=0 enviar 9=101;102;", "viagem 500 empresa=1 gravar",
                                                "safetrace 500 regerar"}));
  // Supplier Pay and the card before the batch, Supplier Pay and the capture after it, then the rest
  const std::vector<int> ordem = {linha("Supplier Pay - Validando Pré-Autorizações...NFe 101"),
                                  linha("Integração Vendas Cartão - Consultando Pagamento ...NFe 102"),
                                  linha("Montando lote de envio NFe..."),
                                  linha("Supplier Pay - Enviando Faturamento ...NFe 101"),
                                  linha("Supplier Pay - Faturamento OK"),
                                  linha("Supplier Pay - Solicitando Boletos ...NFe 101"),
                                  linha("Supplier Pay - Boletos Ok"),
                                  linha("Integração Vendas Cartão - Transação OK"),
                                  linha("Iniciando geração e envio dos Boletos..."),
                                  linha("Iniciando o envio do XML da Viagem... Romaneio: 500"),
                                  linha("7 - Viagem importada"),
                                  linha("Iniciando o envio do XML da Safe Trace... Romaneio: 500")};
  SCOPED_TRACE(::testing::PrintToString(log));
  // `linha` gives a negative position for a line that is absent. Without the check against zero, a
  // missing first line would pass unnoticed, since -1 is below whatever position follows it.
  for (std::size_t i = 0; i < ordem.size(); ++i) {
    EXPECT_GE(ordem[i], 0) << i;
    if (i) EXPECT_LT(ordem[i - 1], ordem[i]) << i;
  }
  // `supplierPay` left the order on 'P', so 'B' can only come from the invoicing and boleto steps
  // of this send.
  EXPECT_EQ(Valor("SELECT SUPPLIER_SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 101").AsString(), "B");
  EXPECT_EQ(Valor("SELECT SUPPLIER_CODIGO_AUTORIZACAO FROM TALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1001")
                .AsString(), "TX101");
  conjuntosVazios();
}

// A resolve runs the Supplier Pay invoicing, its boletos and the card capture on the notes it authorised,
// then the Supplier Pay cancellation of every note it found cancelled; nothing of the send's own jobs.
TEST_F(TarefasRomaneio, TarefasNaOrdemEmVoltaDoResolve) {
  notaPedido(101, "P");
  notaPedido(102, "P", kCartao);
  notaPedido(103, "P");
  supplierPay(101);
  supplierPay(102);
  // Order 103 starts as already invoiced ('B'), which gives the cancellation something to undo; it
  // is expected to end on 'C'.
  supplierPay(103, "B");
  cartao(102, 7, 100);
  // Monitoring and traceability are on although none is expected: the empty part of `chamadas`
  // then shows that a resolve leaves them out, not that the company has them off.
  monitoramento();
  // The fake manager already holds the outcome of all three notes, so the resolve reads them back
  // instead of sending. 101 and 102 keep the fake's default situation and end authorised, while
  // 103 carries a cancellation protocol and date.
  for (int id : {101, 102, 103}) {
    teste::DocumentoFalso d;
    d.chave = chave(id);
    d.numero = std::to_string(id);
    if (id == 103) {
      d.situacao = "CANCELADA";
      d.nprotcanc = "135260000077777";
      d.dtCancelamento = "06/01/2026 09:15:00";
    }
    fake.Guarda(d);
  }
  clica("btnResolve", {});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(situacao(101), "A");
  EXPECT_EQ(situacao(102), "A");
  EXPECT_EQ(situacao(103), "C");
  EXPECT_EQ(chamadas, (std::vector<std::string>{"checkout", "captura 102"})) << "no consult, boletos or trips";
  SCOPED_TRACE(::testing::PrintToString(log));
  const std::vector<int> ordem = {linha("Processando retorno..."),
                                  linha("Supplier Pay - Enviando Faturamento ...NFe 101"),
                                  linha("Supplier Pay - Faturamento OK"),
                                  linha("Supplier Pay - Solicitando Boletos ...NFe 101"),
                                  linha("Supplier Pay - Boletos Ok"),
                                  linha("Integração Vendas Cartão - Atualizando valor da transação ...NFe 102"),
                                  linha("Integração Vendas Cartão - Transação OK"),
                                  linha("Supplier Pay - Solicitando Cancelamento ..."),
                                  linha("Supplier Pay - Cancelamento Ok")};
  for (std::size_t i = 0; i < ordem.size(); ++i) {
    EXPECT_GE(ordem[i], 0) << i;
    if (i) EXPECT_LT(ordem[i - 1], ordem[i]) << i;
  }
  EXPECT_LT(linha("Supplier Pay - Enviando Faturamento ...NFe 103"), 0) << "a cancelled note is not invoiced";
  // The boleto, trip and traceability jobs each announce themselves with a line beginning with
  // this word, so one search rules out all three.
  EXPECT_LT(linha("Iniciando"), 0);
  EXPECT_EQ(Coluna("SELECT SUPPLIER_SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO IN (101, 103) "
                   "ORDER BY SEQUENCIAL_PEDIDO"),
            "B;C");
  // a cancellation Supplier Pay refuses: the note back to P, the refusal in red, the run ended
  tiraNotas({101, 102});
  // The fake still holds 103 as cancelled, so putting the note back to 'P' and clearing the
  // Supplier Pay cancellation date makes the next resolve attempt the cancellation again. This
  // time the order is on 'L', settled, and is refused.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', SUPPLIER_PAY_DATA_CANCELADA = NULL WHERE ID_NOTA_FISCAL = 103");
  Exec("UPDATE TALVO_VEN.PEDIDO SET SUPPLIER_SITUACAO = 'L' WHERE SEQUENCIAL_PEDIDO = 103");
  clica("btnResolve", {});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(situacao(103), "P") << "to run again from a resolve";
  // Calling `back()` on an empty vector is undefined, so the test has to stop here if nothing was
  // logged.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Faturamento do pedido 103 já liquidado no Supplier Pay.");
}

// Only 101 has an expired pre-authorisation, yet 102 stays on 'D' as well: this check comes before
// the batch and stops the whole send. The refusal being the last log line shows that nothing ran
// after it.
TEST_F(TarefasRomaneio, PrimeiroPassoDoSupplierPayParaOEnvio) {
  notaPedido(101, "D");
  notaPedido(102, "D");
  supplierPay(101);
  supplierPay(102);
  Exec("UPDATE TALVO_VEN.PEDIDO SET SUPPLIER_VALIDADE_PRE_AUTORIZACAO = TRUNC(SYSDATE) - 1 WHERE SEQUENCIAL_PEDIDO = 101");
  envia();
  EXPECT_TRUE(pedidos("/envia").empty()) << "nothing sent";
  EXPECT_EQ(situacao(101), "D");
  EXPECT_EQ(situacao(102), "D");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Pré-autorização do Supplier Pay vencida para o pedido 101.");
}

// These failures come after the manager has authorised the notes, so the batch cannot be taken
// back. Each failing note goes to 'P', where a resolve can pick it up, and the others finish: 101
// fails at invoicing, 103 at capture, and 102 completes.
TEST_F(TarefasRomaneio, PassosSeguintesDoSupplierPayEACapturaPorNota) {
  notaPedido(101, "D");
  notaPedido(102, "D");
  notaPedido(103, "D", kCartao);
  supplierPay(101, "L");  // settled: its invoicing is refused
  supplierPay(102);
  supplierPay(103);
  cartao(103, 2, 100);
  // Any text put here is the processor's refusal for that order's capture, and it is expected in
  // the log word for word.
  captura["103"] = "Transação não encontrada na Cielo";
  envia();
  // All three reach the batch, which places the two failures after the send and not in the checks
  // before it.
  EXPECT_EQ(enviadas(), "101;102;103;");
  EXPECT_EQ(situacao(101), "P") << "to run again from a resolve";
  EXPECT_EQ(situacao(102), "A");
  EXPECT_EQ(situacao(103), "P");
  EXPECT_GE(linha("Faturamento do pedido 101 já liquidado no Supplier Pay."), 0) << ::testing::PrintToString(log);
  EXPECT_GE(linha("Supplier Pay - Boletos Ok"), 0) << "the other note goes on";
  EXPECT_LT(linha("Supplier Pay - Solicitando Boletos ...NFe 101"), 0) << "the refused one is no longer authorised";
  EXPECT_GE(linha("Transação não encontrada na Cielo"), 0);
  EXPECT_EQ(Valor("SELECT SUPPLIER_SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 102").AsString(), "B");
}

TEST_F(TarefasRomaneio, PreAutorizacaoDoCartaoAntesDoEnvio) {
  // The value limit is inclusive: 100.00 pre-authorised covers a note of 100.00, while 99.99 is
  // refused for one cent. Note 102 has no card and goes along in each row, to show that a refusal
  // touches only its own note.
  struct Caso {
    const char* nome;
    int status;
    double valor;  // pre-authorised; the note is 100.00
    int dias;
    const char* consulta;
    bool historico;
    const char* recusa;  // "" passes
  } casos[] = {
      {"autorizada, o total exato", 7, 100, 3, "OK", true, ""},
      {"paga", 2, 150, 3, "OK", true, ""},
      {"um centavo a mais", 7, 99.99, 3, "OK", true,
       "O Valor da Nota Fiscal (100,00) ultrapassa o valor Pré Autorizado no Cartão de Crédito (99,99)"},
      {"negada", 3, 100, 3, "OK", true, "A Pré Autorização do Cartão de Crédito do Pedido 101 está com status (Negado)"},
      {"vencida", 7, 100, -1, "OK", true, "A Pré Autorização do Cartão de Crédito do Pedido 101 expirou!"},
      {"sem histórico", 7, 100, 3, "OK", false,
       "Nenhuma Pré Autorização do Cartão de Crédito encontrada para o Pedido 101!"},
      {"consulta recusada", 7, 100, 3, "Pedido não encontrado no Checkout", true, "Pedido não encontrado no Checkout"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The rows reuse the same note numbers, so what the previous row left has to go first.
    tiraNotas({101, 102});
    // The fake's request list grows over the rows, so each row compares against the count it
    // started with.
    const std::size_t antes = pedidos("/envia").size();
    notaPedido(101, "D", kCartao);
    notaPedido(102, "D");
    if (c.historico) cartao(101, c.status, c.valor, c.dias);
    consulta["101"] = c.consulta;
    chamadas.clear();
    envia();
    EXPECT_EQ(erro, "");
    const auto lotes = pedidos("/envia");
    // One request is expected even when 101 is refused, because 102 still makes up a batch.
    ASSERT_EQ(lotes.size(), antes + 1);
    const bool noLote = enviadas().find("101;") != std::string::npos;
    // Tests the first character: an empty text means that the note must pass.
    if (*c.recusa) {
      // The refused note is expected on 'P' and not back on 'D', even though it never entered the
      // batch.
      EXPECT_EQ(situacao(101), "P");
      EXPECT_FALSE(noLote) << "a refused note is not sent";
      EXPECT_GE(linha(c.recusa), 0) << ::testing::PrintToString(log);
    } else {
      EXPECT_EQ(situacao(101), "A");
      EXPECT_TRUE(noLote);
    }
    EXPECT_EQ(situacao(102), "A") << "the other note is sent either way";
  }
}

TEST_F(TarefasRomaneio, MonitoramentoPeloMestreEPendenteFicaDeFora) {
  monitoramento();
  Exec("UPDATE TALVO_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
  // The master manifest has its own carrier link, the same monitored carrier 700, since the trip
  // is sent under 400 and not under 500.
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_TRANSPORTADORA) "
       "VALUES (400, 1, 700)");
  Exec("UPDATE TALVO_VEN.ROMANEIO SET TRANSBORDO_CARGA = 1, SEQUENCIAL_ROMANEIO_MESTRE = 400 "
       "WHERE SEQUENCIAL_ROMANEIO = 500");
  notaPedido(101, "D");
  envia();
  EXPECT_EQ(chamadas, std::vector<std::string>{"viagem 400 empresa=1 gravar"});
  EXPECT_GE(linha("Iniciando o envio do XML da Viagem... Romaneio: 400"), 0);
  // refused by the monitoring: a red line
  chamadas.clear();
  // Makes the fake monitoring refuse the trip. The call is still recorded, so the difference shows
  // in the log.
  codigoViagem = 0;
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D'");
  envia();
  EXPECT_EQ(chamadas, std::vector<std::string>{"viagem 400 empresa=1 gravar"});
  EXPECT_GE(linha("Erro: Viagem recusada"), 0) << ::testing::PrintToString(log);
  // an invoice of the manifest still pending: no trip yet
  chamadas.clear();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D'");
  // Invoice 199 belongs to manifest 500 but gets no electronic note here, which leaves the
  // manifest incomplete. Note 101 is still authorised below; the trip alone is held back.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO) "
       "VALUES (199, 1, 199, 500)");
  envia();
  EXPECT_TRUE(chamadas.empty()) << ::testing::PrintToString(chamadas);
  EXPECT_EQ(situacao(101), "A");
}

TEST_F(TarefasRomaneio, MonitoramentoPeloBotaoDepoisDaPergunta) {
  monitoramento();
  notaPedido(101, "A");
  const std::pair<int, std::string> pergunta{mrNo, "Confirma o envio do XML Viagem para Monitoramento?"};
  // the manifests of the last operation's work set
  antesDoClique = [](TF_eDoc& f) { f.selecionarNFe(); };
  // Answering no must leave the monitoring uncalled; the same question answered yes then sends the
  // trip.
  clica("BtnMonitoramento", {pergunta});
  EXPECT_TRUE(chamadas.empty());
  clica("BtnMonitoramento", {{mrYes, pergunta.second}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(chamadas, std::vector<std::string>{"viagem 500 empresa=1 gravar"});
  EXPECT_GE(linha("Envio do XML Concluído!"), 0) << ::testing::PrintToString(log);
}

TEST_F(TarefasRomaneio, FalhaDaRastreabilidadeEmVermelho) {
  monitoramento();
  Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 0 WHERE CODIGO_EMPRESA = 1");
  notaPedido(101, "D");
  falhaRastreabilidade = "Servidor da Safe Trace recusou o XML";
  envia();
  // The call was made and failed, and the note stays authorised: a traceability failure does not
  // undo the send.
  EXPECT_EQ(chamadas, std::vector<std::string>{"safetrace 500 regerar"});
  EXPECT_EQ(situacao(101), "A");
  const int l = linha("Falha ao enviar o XML da Safe Trace do Romaneio: 500. Erro: Servidor da Safe Trace recusou o XML");
  ASSERT_GE(l, 0) << ::testing::PrintToString(log);
  // without the traceability client: said once, in red
  core::EnvioRastreabilidadeRomaneio().Registra({});
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D'");
  envia();
  EXPECT_GE(linha(core::TextoIndisponivel(core::EnvioRastreabilidadeRomaneio().OQue())), 0)
      << ::testing::PrintToString(log);
}

TEST_F(TarefasRomaneio, CancelamentoDesfazOSupplierPayEAViagem) {
  monitoramento();
  Exec("UPDATE TALVO_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
  // Protocol 55 marks a trip already registered; the cancellation has to quote it, as the expected
  // call "cancela viagem 55 500" shows.
  Exec("UPDATE TALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 55 "
       "WHERE SEQUENCIAL_ROMANEIO = 500");
  notaPedido(101, "A");
  supplierPay(101, "B");
  teste::DocumentoFalso guardada;
  guardada.chave = chave(101);
  guardada.numero = "101";
  // The fake needs two documents: the note as it stands now, and below it the answer to give when
  // the cancellation is requested.
  fake.Guarda(guardada);
  teste::DocumentoFalso cancelada;
  cancelada.situacao = "CANCELADA";
  cancelada.nprotcanc = "135260000077777";
  cancelada.dtCancelamento = "06/01/2026 09:15:00";
  fake.Cancelamento(chave(101), cancelada);
  clica("btnCancela", {}, [](TScriptedDriver& s) {
    s.Reply(mrYes, "Deseja realmente Cancelar esta(s) NFe(s)?");
    s.On("F_eDocCancelamento", [](TCustomForm& f) {
      UserType(f, "MemoJustificativaCancelamento", "Cliente desistiu da compra");
      UserClick(f, "B_Sair");
    });
  });
  EXPECT_EQ(erro, "");
  EXPECT_EQ(situacao(101), "C");
  EXPECT_EQ(Valor("SELECT SUPPLIER_SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 101").AsString(), "C");
  EXPECT_FALSE(Valor("SELECT SUPPLIER_PAY_DATA_CANCELADA FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101")
                   .IsNull());
  EXPECT_EQ(chamadas, std::vector<std::string>{"cancela viagem 55 500 [] gravar"});
  SCOPED_TRACE(::testing::PrintToString(log));
  EXPECT_GE(linha("Supplier Pay - Cancelamento Ok"), 0);
  EXPECT_GE(linha("Integração Viagem Cancelada! Viagem cancelada"), 0);
  // Also proves that the trip line exists: the Supplier Pay line is known to be at zero or later,
  // so an absent trip line, at a negative position, would fail here.
  EXPECT_LT(linha("Supplier Pay - Cancelamento Ok"), linha("Iniciando o cancelamento da Integração da Viagem..."));
}

TEST_F(TarefasRomaneio, TermoDeCompromissoDosRomaneiosMarcados) {
  notaPedido(101, "A");
  // no template in the company's parameters
  clica("btnTermoCompromisso",
        {{mrOk, "É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais "
                "aba Faturamento. Verifique!"}});
  Exec("UPDATE TALVO_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 9 WHERE CODIGO_EMPRESA = 1");
  clica("btnTermoCompromisso", {});
  EXPECT_EQ(chamadas, std::vector<std::string>{"termo 9 [500]"});
  // without the templates' print it says so
  core::ImprimeDocumentoRomaneios().Registra({});
  clica("btnTermoCompromisso", {{mrOk, core::TextoIndisponivel(core::ImprimeDocumentoRomaneios().OQue())}});
  EXPECT_EQ(erro, "");
}

// A purchase order whose slaughter day is closed in the SIGSIF apuration refuses the cancellation of its
// invoices; a reopened apuration ('A') or another day does not.
TEST_F(TarefasRomaneio, ApuracaoDoAbateFechadaRecusaOCancelamentoDaOrdem) {
  // The rows join purchase order 9 to the apuration: settlement 31 ties the order to entry note
  // 1002 (electronic note 202) and to slaughter lot 61, and the lot is listed in apuration 71. The
  // lot is stamped 07:30 while the apuration holds a bare date, so the closed case also requires
  // the time of day to be ignored.
  Exec("INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (31, 9)");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
       "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SEQUENCIAL_NOTA, ORIGEM) VALUES (202, 0, 'A', 1, 1, 0, 202, 1002, 'FE')");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 202 WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
  Exec("INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (31, 1002)");
  Exec("INSERT INTO TALVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA) "
       "VALUES (61, 9, TO_DATE('04/03/2026 07:30', 'DD/MM/YYYY HH24:MI'))");
  Exec("INSERT INTO TALVO_PEC.ACERTO_LOTE (ID_ACERTO_LOTE, ID_ACERTO, ID_LOTE_ABATE) VALUES (1, 31, 61)");
  Exec("INSERT INTO TALVO_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, CODIGO_EMPRESA, DATA_ABATE, "
       "FECHAMENTO_DATA) VALUES (71, 1, DATE '2026-03-04', DATE '2026-03-05')");
  Exec("INSERT INTO TALVO_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) VALUES (71, 61)");
  // The statements build on each other, so the order of rows matters. "aberta" clears what
  // "reaberta" set, and the last row closes the apuration again but moves it to 3 March, leaving
  // the day as its one difference from the first.
  const struct {
    const char* nome;
    const char* sql;
    bool recusa;
  } casos[] = {
      {"fechada", nullptr, true},
      {"reaberta", "UPDATE TALVO_PCP.SIGSIF_APURACAO_ABATE SET SITUACAO = 'A'", false},
      {"aberta", "UPDATE TALVO_PCP.SIGSIF_APURACAO_ABATE SET SITUACAO = NULL, FECHAMENTO_DATA = NULL", false},
      {"de outro dia", "UPDATE TALVO_PCP.SIGSIF_APURACAO_ABATE SET FECHAMENTO_DATA = SYSDATE, "
                       "DATA_ABATE = DATE '2026-03-03'", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.sql) Exec(c.sql);
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      UserClick(f, "btnCancela");
      UserClick(f, "B_Sair");
    });
    // The refusal replaces the confirmation question. Where the cancellation is allowed, the
    // question is answered no, so the note stays on 'A' and the next row starts from the same
    // state; the dialog that appears is what tells the cases apart.
    if (c.recusa)
      script.Reply(mrOk, "Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate "
                         "SIGSIF. Caso seja necessário reabra a apuração.!");
    else
      script.Reply(mrNo, "Deseja realmente Cancelar esta(s) NFe(s)?");
    F_eDoc->gerenciarOrdemCompra(9);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(situacao(202), "A");
  }
}

TEST_F(TarefasRomaneio, DataDeFaturamento) {
  notaPedido(101, "D");  // leaves on 10/03/2026
  // The note leaves on 10/03. Against a billing date of 11/03 it is too early, against 09/03 too
  // late, and each has its own message. The passing row must stay last, because it takes the note
  // off 'D' and the others need it unsent.
  struct Caso {
    const char* nome;
    const char* controle;  // the date's situation, nullptr without a row
    const char* dataFaturamento;
    const char* recusa;  // "" sends
  } casos[] = {
      {"sem linha", nullptr, "10/03/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"pendente", "P", "10/03/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"fechada", "F", "10/03/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
      {"nota anterior", "A", "11/03/2026",
       "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
       "principal! (Data Saída Nota: 10/03/2026 Data de Faturamento: 11/03/2026)"},
      {"nota posterior", "A", "09/03/2026", "A Data Movimento 10/03/2026 maior que a Data do Faturamento 09/03/2026"},
      {"a mesma", "A", "10/03/2026", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIS.CONTROLE_DATA_FATURAMENTO");
    if (c.controle)
      Exec("INSERT INTO TALVO_FIS.CONTROLE_DATA_FATURAMENTO (ID_CONTROLE_DATA_FATURAMENTO, CODIGO_EMPRESA, "
           "DATA_FATURAMENTO, SITUACAO) VALUES (1, 1, TO_DATE(:d, 'DD/MM/YYYY'), :s)",
           {{"d", Variant(c.dataFaturamento)}, {"s", Variant(c.controle)}});
    antesDoClique = [&](TF_eDoc& f) {
      f.vParametroDataFaturamento = 1;
      f.vDataFaturamento = c.dataFaturamento;
      f.vCodigoEmpresa = 1;
    };
    const std::size_t antes = pedidos("/envia").size();
    if (*c.recusa) envia({{mrOk, c.recusa}});
    else envia();
    EXPECT_EQ(pedidos("/envia").size(), antes + (*c.recusa ? 0 : 1));
    EXPECT_EQ(situacao(101), *c.recusa ? "D" : "A");
  }
  // a note without exit date cannot belong to the date
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', DATA_SAIDA_ENTRADA = NULL");
  envia({{mrOk, "A nota selecionada não pertence a mesma data de faturamento"}});
  EXPECT_EQ(situacao(101), "D");
  // the same refusal before a cancellation
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', DATA_SAIDA_ENTRADA = DATE '2026-03-12'");
  // The billing date is still the 10/03 of the last table row, so an exit on 12/03 is past it. No
  // cancellation request may reach the manager.
  clica("btnCancela", {{mrOk, "A Data Movimento 12/03/2026 maior que a Data do Faturamento 10/03/2026"}});
  EXPECT_EQ(situacao(101), "A");
  EXPECT_TRUE(pedidos("/cancela").empty());
}

}  // namespace
}  // namespace edoc
