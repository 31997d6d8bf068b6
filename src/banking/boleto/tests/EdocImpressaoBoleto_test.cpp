// The boleto form's run on the demo receivables, as the document manager
// drives it: invoice 31544 (key 9) carries receivables 7001 and 7002 of bank
// 1 (account 1); 7003 is Itaú's (account 2). The printer is a recording shell.
#include "banking/boleto/U_EdocImpressaoBoleto.h"

#include <gtest/gtest.h>

#include "core/RotinasBanco.h"
#include "core/forms/ContratoEDoc.h"
#include "core/tests/TelaSuite.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace banking::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Runs the real form against the demo database and judges it by what it leaves behind: stored
// rows, dialogs shown and calls made to the shell. A test puts its selection in a clause key
// (invoices in 9, receivables in 10, the duplicates' invoices in 8), scripts the expected dialogs
// and starts the run. Form() creates the form on first use and keeps it, so options set on it last
// for the rest of the test. EmailBoleto and BoletoExterno build on this fixture for the e-mail
// queue and the outside component.
class ImpressaoBoleto : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    // accounts out of homologation, so the run stores no key and compares none
    Exec("DELETE FROM TALVO_FIN.HOMOLOGACAO_BOLETO");
    // company 1's financial parameters, which the e-mail and the outside component read
    Exec("INSERT INTO TALVO_FIN.PARAMETROS (CODIGO_EMPRESA) SELECT 1 FROM DUAL "
         "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = 1)");
    // both receivables of the invoice through its order, as the laser text finds them
    Exec("UPDATE TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_PEDIDO = 7201 "
         "WHERE SEQUENCIAL_TITULO_RECEBER = 7001");
  }
  void TearDown() override {
    // The form goes before the suite is taken down, and only if a test asked for it.
    if (form) form->Free();
    TelaSuite::TearDown();
  }
  TF_eDocImpressaoBoleto& Form() {
    if (!form) form = Create<TF_eDocImpressaoBoleto>(nullptr);
    return *form;
  }
  /// The run of the "Documentos" button over invoice 7101; the dialogs of `s`.
  bool Documentos(TScriptedDriver& s, TOperacaoBoleto op = TOperacaoBoleto::opVisualizar) {
    // Entries in a key add up, so it is emptied first; a second call in the same test then selects
    // the invoice once.
    core::LimpaClausulaIn(9);
    core::InsereClausulaIn(9, Variant(7101));
    const bool r = Form().GerenciarGeracaoBoleto(op, true, false);
    // Dialogs that were scripted but did not appear fail the test here, with the pending ones in
    // the message.
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    return r;
  }
  // One text with a receivable, origin and file name per row, in order of creation by id. It is
  // empty when nothing was stored, which the refusals compare against.
  std::string Boletos() {
    return Coluna("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || ORIGEM || ':' || NOME_ARQUIVO "
                  "FROM TALVO_FIN.TITULO_RECEBER_BOLETO ORDER BY ID_TITULO_RECEBER_BOLETO");
  }
  /// The merged file the shell printed, as text.
  std::string Impresso(const platform::os::FakeShell& shell) {
    if (shell.impressos.empty()) return "";
    // The process id in the name keeps test programs running at the same time from writing over
    // each other's file.
    const std::filesystem::path p = std::filesystem::temp_directory_path() / ("merge-" + std::to_string(::getpid()) + ".pdf");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the PDF is read.
    std::ofstream(p, std::ios::binary) << shell.impressos.back();
    const std::string texto = platform::print::teste::PdfText(p);
    // Left in the fixture for the caller, who must call Impresso first and compare the pages
    // afterwards. When nothing was printed the function returns earlier and the old count stays.
    paginas = platform::print::teste::PdfInfo(p, "Pages");
    std::filesystem::remove(p);
    return texto;
  }
  TF_eDocImpressaoBoleto* form = nullptr;
  std::string paginas;
};

TEST_F(ImpressaoBoleto, DocumentosGeraGuardaEImprimeCadaTitulo) {
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_TRUE(Documentos(s));
  // The two receivables take consecutive numbers, 121 and 122, and each gets a payment line of 47
  // characters.
  EXPECT_EQ(Coluna("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || NUMERO_TITULO_BANCO || ':' || "
                   "LENGTH(LINHA_DIGITAVEL_BOLETO) FROM TALVO_FIN.TITULO_RECEBER "
                   "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002) ORDER BY 1"),
            "7001:121:47;7002:122:47");
  const std::string boletos = Boletos();
  EXPECT_NE(boletos.find("7001:A:"), std::string::npos) << boletos;
  EXPECT_NE(boletos.find("7002:A:"), std::string::npos) << boletos;
  EXPECT_EQ(boletos.find('/'), std::string::npos) << "the file name only";
  // One call for both receivables, since their boletos are merged into a single file before
  // printing.
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0].rfind("print ", 0), 0u) << shell.chamadas[0];
  const std::string texto = Impresso(shell);
  EXPECT_EQ(paginas, "2");
  EXPECT_NE(texto.find("JOAO DA SILVA"), std::string::npos) << texto;
  EXPECT_LT(texto.find("7001-1"), texto.find("7002-1")) << "in the selection's order";
  // A second run reuses what is stored: no number, no row, the same files printed.
  TScriptedDriver s2;
  EXPECT_TRUE(Documentos(s2));
  EXPECT_EQ(Boletos(), boletos);
  // The counter still stands at 122 after the second run, so no number was used up by it.
  EXPECT_EQ(Valor("SELECT NUMERO_BOLETO FROM TALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 1").AsInteger(),
            122);
  EXPECT_EQ(shell.chamadas.size(), 2u);
}

// The run's refusals: each a dialog and an abort; nothing stored.
TEST_F(ImpressaoBoleto, RecusasDaSelecao) {
  struct Caso {
    const char* nome;
    std::vector<std::string> comandos;
    const char* mensagem;
  };
  // Each case changes the demo data so that one check of the selection fails. The text must match
  // the dialog, so a change to a message in the form has to be made here too.
  const Caso casos[] = {
      {"nenhum título", {"UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE"},
       "Não há boletos a serem impressos!"},
      {"sem banco", {"UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL"},
       "O título referente a nota 31544 não esta relacionado a nenhum banco!"},
      {"sem conta", {"UPDATE TALVO_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 1"},
       "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"},
      {"nota não autorizada", {"UPDATE TALVO_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P'"},
       "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!"},
  };
  platform::os::FakeShell shell;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The changes of a case live in this transaction and are undone at the end of the loop, so the
    // next case starts from the demo data.
    database.StartTransaction();
    for (const std::string& sql : c.comandos) Exec(sql);
    ClearTranscript();
    TScriptedDriver s;
    s.Reply(mrOk, c.mensagem);
    EXPECT_THROW(Documentos(s), platform::EAbort);
    EXPECT_EQ(Boletos(), "");
    database.Rollback();
  }
  // Checked once after the loop: none of the refusals reached the printer.
  EXPECT_TRUE(shell.chamadas.empty());
  // SomenteLinhaDigitavel lets an unauthorised invoice's receivables through.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P'");
  core::InsereClausulaIn(9, Variant(7101));
  TScriptedDriver s;
  // The last argument is the one that lets the run pass; the same data was refused with false in
  // the last case above.
  EXPECT_TRUE(Form().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, true));
  EXPECT_NE(Boletos(), "");
}

// Only receivables without a stored boleto are listed; Faturamento 1 prints nothing.
TEST_F(ImpressaoBoleto, ApenasSeNaoExistirEFaturamento) {
  platform::os::FakeShell shell;
  // Key 10 names the receivable directly, so 7001 gets its boleto while 7002, of the same invoice,
  // is still without one.
  core::InsereClausulaIn(10, Variant(7001));
  {
    TScriptedDriver s;
    EXPECT_TRUE(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false));
  }
  ASSERT_EQ(shell.chamadas.size(), 1u);
  Form().SetEnviaBoletoApenasSeNaoExistir(1);
  TScriptedDriver s;
  // The invoice has two receivables, but only 7002 lacks a boleto, so the merged file has a single
  // page.
  EXPECT_TRUE(Documentos(s));
  ASSERT_EQ(shell.chamadas.size(), 2u);
  const std::string texto = Impresso(shell);
  EXPECT_EQ(paginas, "1");
  EXPECT_EQ(texto.find("7001-1"), std::string::npos) << "stored before: not listed";
  EXPECT_NE(texto.find("7002-1"), std::string::npos);
  // everything stored now: nothing asks for the print
  TScriptedDriver s2;
  // Nothing is left to list, and the run still succeeds without a dialog or another shell call.
  EXPECT_TRUE(Documentos(s2));
  EXPECT_EQ(shell.chamadas.size(), 2u);
  Form().SetEnviaBoletoApenasSeNaoExistir(0);
  // The option above is back at 0, so the stored boletos are listed again, and it is Faturamento
  // that holds back the print.
  Form().Faturamento = 1;
  TScriptedDriver s3;
  EXPECT_TRUE(Documentos(s3));
  EXPECT_EQ(shell.chamadas.size(), 2u);
}

// With Imprimir 0, or the user's preference "V", the merged file is opened instead.
TEST_F(ImpressaoBoleto, ImprimirZeroAbre) {
  platform::os::FakeShell shell;
  Form().Imprimir = 0;
  TScriptedDriver s;
  EXPECT_TRUE(Documentos(s));
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0].rfind("open ", 0), 0u) << shell.chamadas[0];
  EXPECT_NE(shell.chamadas[0].find("Merge.pdf"), std::string::npos);
  // An empty list of files brings a message and still returns true, so having nothing to print
  // does not count as a failure.
  platform::TStringList nenhum;
  TScriptedDriver s2;
  s2.Reply(mrOk, "Nenhum Boleto a Ser Impresso!");
  EXPECT_TRUE(Form().ImprimeBoletosGerados(nenhum));
  EXPECT_TRUE(s2.Done()) << s2.Pending();
}

// A homologated account whose configuration changed: the report for each receivable, no boleto
// stored, the run goes on to the end.
TEST_F(ImpressaoBoleto, DivergenciaMostraORelatorioENaoGuarda) {
  // SetUp emptied this table, so this is the only homologation: account 1 is marked as homologated
  // but has no key stored.
  Exec("INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
       "ID_ESPECIE_COBRANCA, HOMOLOGADO, CHAVE_BOLETO, VERSAO_CHAVE_BOLETO) VALUES (1, 1, 71, 1, NULL, 1)");
  platform::os::FakeShell shell;
  TScriptedDriver s;
  int relatorios = 0;
  // The key messages are not scripted one by one; they are answered with OK and counted in the
  // transcript further down.
  s.AutoOk = true;
  // A handler serves one opening of the form, so the report is registered twice, once for each
  // receivable.
  s.On("F_Preview", [&](TCustomForm& f) {
    ++relatorios;
    UserClick(f, "B_Sair");
  });
  s.On("F_Preview", [&](TCustomForm& f) {
    ++relatorios;
    UserClick(f, "B_Sair");
  });
  EXPECT_TRUE(Documentos(s));
  EXPECT_EQ(relatorios, 2);
  EXPECT_TRUE(Form().VDivergenciaHomologacao);
  EXPECT_EQ(Boletos(), "");
  // Counts the messages by how they begin, because the rest of the text may vary; there must be
  // one for each receivable.
  int chaves = 0;
  for (const TranscriptEntry& e : Transcript())
    chaves += e.text.rfind("Chave inválida! Não é possível gerar o boleto", 0) == 0;
  EXPECT_EQ(chaves, 2);
  EXPECT_NE(TranscriptText().find("Nenhum Boleto a Ser Impresso!"), std::string::npos) << TranscriptText();
  EXPECT_TRUE(shell.chamadas.empty());
}

// Origin "A" with e-mail on: a species that is not e-mailed at billing is stored, neither sent nor printed.
TEST_F(ImpressaoBoleto, NaoEmiteNoFaturamento) {
  // The flag sits on the charge species used by the receivables, so it applies to both of them.
  Exec("UPDATE TALVO_FIN.ESPECIE_COBRANCA SET NAO_EMITE_BOLETO_FATURAMENTO = 1 WHERE ID_ESPECIE_COBRANCA = 71");
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_TRUE(Documentos(s, TOperacaoBoleto::opEnviar));
  // Both boletos exist although nothing went out, so they can still be printed or sent later.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 2);
  EXPECT_TRUE(shell.chamadas.empty());
}

// A credit-bureau item takes the boleto in place of the receivable's row.
TEST_F(ImpressaoBoleto, ItemSerasaGuardaOBoleto) {
  Exec("INSERT INTO TALVO_FIN.SERASA_PEFIN_ITEM (ID_SERASA_PEFIN_ITEM, SEQUENCIAL_TITULO_RECEBER) VALUES (5, 7003)");
  // The observation has two parts on purpose of the split: the first ends in a point and the
  // second has none.
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = 'Não receber após 30 dias. Protestar' "
       "WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
  platform::os::FakeShell shell;
  Form().ID_SERASA_PEFIN_ITEM = 5;
  core::InsereClausulaIn(10, Variant(7003));
  TScriptedDriver s;
  EXPECT_TRUE(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false));
  EXPECT_EQ(Boletos(), "");
  EXPECT_EQ(Coluna("SELECT LENGTH(LINHA_DIGITAVEL) || '|' || LINHA_INSTRUCAO_1 || '|' || LINHA_INSTRUCAO_2 || '|' || "
                  "NVL(LINHA_INSTRUCAO_3, '-') || '|' || LOCAL_PAGAMENTO || '|' || SUBSTR(BOLETO_IMPRESSO, 1, 5) "
                  "FROM TALVO_FIN.SERASA_PEFIN_ITEM WHERE ID_SERASA_PEFIN_ITEM = 5"),
            "47|Não receber após 30 dias.|Protestar|-|PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO|%PDF-");
}

// A receivable's guarantor (its correspondent account's) is not printed on the next one's boleto.
TEST_F(ImpressaoBoleto, AvalistaDeUmNaoPassaAoOutro) {
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET SACADOR_AVALISTA = 'AVALISTA DO CORRESPONDENTE', "
       "CPF_CNPJ_AVALISTA = '11.222.333/0001-81' WHERE SEQUENCIAL_CONTA_CORRENTE = 3");
  // Only 7001 gets the correspondent account. It comes first in the run, so a name left over from
  // it would show up in 7002.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 3 WHERE SEQUENCIAL_TITULO_RECEBER = 7001");
  platform::os::FakeShell shell;
  TScriptedDriver s;
  // the correspondent's range (Bradesco's) is running out: its warning, and the run goes on
  s.On("F_MensagemNossoNumero", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  EXPECT_TRUE(Documentos(s));
  // Each stored boleto is loaded by itself, because in the merged file the name could not be tied
  // to one receivable.
  const std::string primeiro = Form().carregarBoleto(7001), segundo = Form().carregarBoleto(7002);
  EXPECT_NE(platform::print::teste::PdfText(primeiro).find("AVALISTA DO CORRESPONDENTE"), std::string::npos);
  EXPECT_EQ(platform::print::teste::PdfText(segundo).find("AVALISTA"), std::string::npos);
}

// The NFS-e tab of a showing document manager: origin "M", the receivables of key 10, the avulso text.
TEST_F(ImpressaoBoleto, AbaNFSeDoGerenciador) {
  core::GerenciadorEDoc().Registra({[] { return true; }, [] { return true; }, [] { return false; },
                                    [] { return true; }, nullptr});
  // The registration is global and outlives the form. The guard clears it however the test ends,
  // so later tests run without a document manager.
  platform::UndoGuard desliga([] { core::GerenciadorEDoc().Registra({}); });
  platform::os::FakeShell shell;
  core::InsereClausulaIn(10, Variant(7002));
  TScriptedDriver s;
  EXPECT_TRUE(Form().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
  // The full text is compared, so exactly one row is allowed: 7002, with origin M and whatever
  // file name it was given.
  EXPECT_EQ(Boletos(), "7002:M:" + Valor("SELECT NOME_ARQUIVO FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsString());
  // The query has one of two texts, and the alias searched for belongs to the one through the
  // invoice's order.
  EXPECT_EQ(Form().Q_Impressao_Boleto_Laser->SQL.Text().find("PD.CODIGO_REPRESENTANTE"), std::string::npos)
      << "the avulso text";
}

// The direct print: a new nosso número and boleto for each receivable, printed or previewed at once,
// nothing stored.
TEST_F(ImpressaoBoleto, ImpressaoDiretaImprimeOuVisualizaCada) {
  core::InsereClausulaIn(9, Variant(7101));
  {
    platform::os::FakeShell shell;
    TScriptedDriver s;
    Form().B_ImpressaoLaserClick(nullptr);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    // One shell call for each receivable, unlike the merged print, which makes a single call.
    EXPECT_EQ(shell.chamadas.size(), 2u) << "each printed";
    EXPECT_EQ(Boletos(), "");
  }
  // The numbers are kept in the receivables even though no boleto was stored.
  EXPECT_EQ(Coluna("SELECT NUMERO_TITULO_BANCO FROM TALVO_FIN.TITULO_RECEBER "
                   "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002) ORDER BY 1"),
            "121;122");
  // The numbers are cleared, and the second pass goes on to 123 and 124; the account's counter
  // does not go back to the ones used before.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL");
  platform::os::FakeShell shell;
  Form().Imprimir = 0;
  TScriptedDriver s;
  int previas = 0;
  // Two handlers for two previews. Each receivable opens its own preview, which has to be closed
  // before the next can appear.
  for (int i = 0; i < 2; ++i)
    s.On("QRStandardPreview", [&](TCustomForm& f) {
      ++previas;
      UserClick(f, "ExitButton");
    });
  Form().B_ImpressaoLaserClick(nullptr);
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_EQ(previas, 2);
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_EQ(Coluna("SELECT NUMERO_TITULO_BANCO FROM TALVO_FIN.TITULO_RECEBER "
                   "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002) ORDER BY 1"),
            "123;124") << "a new number each time";
}

TEST_F(ImpressaoBoleto, BoletoGravadoAbertoOuImpresso) {
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
       "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (1, 7003, 'b7003.pdf', '%PDF-1.4', SYSDATE)");
  platform::os::FakeShell shell;
  // True opens the file and false prints it. A receivable without a stored boleto returns false
  // and adds no shell call, so only two are recorded.
  EXPECT_TRUE(Form().ImprimeBoletoGerado(7003, true));
  EXPECT_TRUE(Form().ImprimeBoletoGerado(7003, false));
  EXPECT_FALSE(Form().ImprimeBoletoGerado(7004, true));
  const std::string arquivo = platform::os::JoinPath(platform::os::PrivateTempDir(), "b7003.pdf");
  EXPECT_EQ(shell.chamadas, (std::vector<std::string>{"open " + arquivo, "print " + arquivo}));
  // The form leaves the file in the private folder, so the test removes it.
  std::filesystem::remove(arquivo);
}

// The duplicates of invoice 31544 (key 8): 7001 and 7002 through the invoice, 7005 (company 2) through its
// order with the invoice's total; in payer, invoice and due-date order, two copies each.
TEST_F(ImpressaoBoleto, DuplicatasDaNota) {
  // 1550 is the sum of the invoice's two receivables, 300 and 1250. The duplicate of 7005, reached
  // through the order, must show this total.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET VALOR_TOTAL = 1550 WHERE SEQUENCIAL_NOTA_SAIDA = 7101");
  // 7001 is moved ten days later and 7005 five, so the due-date order becomes 7002, 7005, 7001,
  // which differs from the order of their numbers.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = DATA_VENCIMENTO + 10 WHERE SEQUENCIAL_TITULO_RECEBER = 7001");
  Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) "
       "VALUES (7005, 7201)");
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = DATA_VENCIMENTO + 5 WHERE SEQUENCIAL_TITULO_RECEBER = 7005");
  Exec("UPDATE TALVO_FIS.EMPRESA SET CIDADE = 'CASCAVEL', UF = 'PR', FONE = '45 3220-1000', "
       "INSCRICAO_ESTADUAL = '9012345678' "
       "WHERE CODIGO_EMPRESA = 1");
  core::InsereClausulaIn(8, Variant(7101));
  // Closes and opens the query on each call, so that it sees changes made since the last one. It
  // ends past the last record, where the fields still show that record.
  auto duplicatas = [&] {
    platform::db::TQuery& q = *Form().Q_Duplicata;
    q.Close();
    q.Open();
    std::string r;
    for (q.First(); !q.Eof(); q.Next())
      r += q.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsString() + ":" + q.FieldByName("VALOR_DUPLICATA").AsString() +
           ";";
    return r;
  };
  EXPECT_EQ(duplicatas(), "7002:300;7005:1550;7001:1250;");
  platform::db::TQuery& q = *Form().Q_Duplicata;
  // The cursor is still on the last duplicate, 7001, so the amount in words is that of 1250.
  EXPECT_EQ(q.FieldByName("VALOR_EXTENSO").AsString(), "**mil, duzentos e cinquenta reais**");
  EXPECT_EQ(q.FieldByName("CIDADE_FONE_EMPRESA").AsString().substr(0, 11), "CASCAVEL-PR");
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("duplicata-" + std::to_string(::getpid()) + ".pdf");
  platform::print::TppReport& r = *Form().ppRpDuplicata;
  r.DeviceType = "PDFFile";
  // Without the dialog the report goes straight to the file named below, with no one needed to
  // answer.
  r.ShowPrintDialog = false;
  r.TextFileName = pdf.string();
  r.Print();
  const std::string texto = platform::print::teste::PdfText(pdf);
  // Three duplicates on three pages, so both copies of each share a page.
  EXPECT_EQ(platform::print::teste::PdfInfo(pdf, "Pages"), "3");
  // With this environment variable set the PDF stays in the temporary folder, to be looked at by
  // hand.
  if (!std::getenv("TALVO_GUARDA_DUPLICATA")) std::filesystem::remove(pdf);
  for (const char* t : {"DATA DE EMISSÃO:", "FATURA", "DUPLICATA", "1.250,00", "1.550,00", "7001/1",
                        "JOAO DA SILVA", "1ª Via", "2ª Via", "Assinatura do Sacado", "Reconheço (cemos)",
                        "Insc. CNPJ:", "Fone 45 3220-1000"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  EXPECT_LT(texto.find("7002/1"), texto.find("7001/1")) << "by due date";
  // a company the user may not see has no duplicate
  Exec("DELETE FROM TALVO.EMPRESA_USUARIO WHERE CODIGO_EMPRESA = 2");
  // 7005 belongs to company 2 and disappears once the user's access to that company is removed.
  EXPECT_EQ(duplicatas(), "7002:300;7001:1250;");
}

// The document manager's two calls: each on a form of its own, released afterwards.
TEST_F(ImpressaoBoleto, ChamadasDoGerenciador) {
  platform::os::FakeShell shell;
  core::InsereClausulaIn(9, Variant(7101));
  {
    TScriptedDriver s;
    EXPECT_TRUE(GerenciarBoletosDocumentos(1, 0, TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  // The global pointer must be empty again after the call; a form left behind would carry its
  // options into the next one.
  EXPECT_EQ(F_eDocImpressaoBoleto, nullptr);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 2);
  // Key 8 has not been filled yet, so there is nothing to show: the call returns false and no
  // preview opens.
  EXPECT_FALSE(VisualizaDuplicatas(1)) << "key 8 empty";
  core::InsereClausulaIn(8, Variant(7101));
  TScriptedDriver s;
  int previas = 0;
  s.On("F_Preview", [&](TCustomForm& f) {
    ++previas;
    UserClick(f, "B_Sair");
  });
  EXPECT_TRUE(VisualizaDuplicatas(1));
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_EQ(previas, 1);
  EXPECT_EQ(F_eDocImpressaoBoleto, nullptr);
}

// ---- the boleto e-mail --------------------------------------------------------------------------

class EmailBoleto : public ImpressaoBoleto {
 protected:
  // Sets up what an e-mail needs: a default sender, a text template, the company's switch and the
  // customer's addresses. The tests below take these away one at a time to see what stops the
  // sending.
  void SetUp() override {
    ImpressaoBoleto::SetUp();
    Exec("INSERT INTO TALVO.PROCESSO_NOTIFICACAO VALUES (1, 'BOLETOS', 'cobranca@agrosul.com.br')");
    // The last marker, for overdue receivables, sits right after the full stop. The expected
    // message ends at that stop, so it must be replaced by nothing here.
    Exec("INSERT INTO TALVO.AUTO_TEXTO VALUES (1, 1, 'Boleto da NF <TITULO_NUMERO_NOTA>', "
         "'Prezado <CLIENTE_RAZAO_SOCIAL>, segue o boleto (<LISTA_ANEXO>) com vencimento em "
         "<TITULO_DATA_VENCIMENTO>.<CLIENTE_TOTAL_ATRASADOS>')");
    Exec("UPDATE TALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 1 WHERE CODIGO_EMPRESA = 1");
    // the customer's addresses are this fixture's alone, whatever the demo gave it
    Exec("DELETE FROM TALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 120");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (1, 120, 'FI', 'joao@fazenda.com.br')");
    // An address of another group between the two financial ones; it must not show up among the
    // recipients.
    Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (2, 120, 'CO', 'compras@fazenda.com.br')");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (3, 120, 'FI', 'contas@fazenda.com.br')");
  }
  // One text for each queued e-mail: key, sender, recipients, subject and number of attachments.
  // An empty result means an empty queue.
  std::string Fila() {
    return Coluna("SELECT N.CHAVE || '|' || N.REMETENTE || '|' || N.DESTINATARIO || '|' || N.ASSUNTO || '|' || "
                  "(SELECT COUNT(*) FROM TALVO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO) "
                  "FROM TALVO.NOTIFICACAO N ORDER BY N.ID_NOTIFICACAO");
  }
};

TEST_F(EmailBoleto, CadaBoletoGeradoVaiAosEnderecosFinanceiros) {
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_TRUE(Documentos(s, TOperacaoBoleto::opEnviar));
  // The two addresses of type FI are joined by a semicolon in one e-mail. The key is the
  // receivable, so there is one e-mail for each and not one for the invoice.
  EXPECT_EQ(Fila(),
            "7001|cobranca@agrosul.com.br|joao@fazenda.com.br;contas@fazenda.com.br|Boleto da NF 31544|1;"
            "7002|cobranca@agrosul.com.br|joao@fazenda.com.br;contas@fazenda.com.br|Boleto da NF 31544|1");
  const std::string mensagem = Valor("SELECT MENSAGEM FROM TALVO.NOTIFICACAO WHERE CHAVE = '7001'").AsString();
  const std::string arquivo = Valor("SELECT NOME_ARQUIVO FROM TALVO_FIN.TITULO_RECEBER_BOLETO "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = 7001").AsString();
  // The template with its markers replaced. The due date is computed from today because the demo
  // dates move with the day of the run.
  EXPECT_EQ(mensagem, "Prezado JOAO DA SILVA, segue o boleto (" + arquivo + ") com vencimento em " +
                          platform::DateToStr(platform::Date() + 20) + ".");
  // The attachment carries the same file name as the stored boleto, which is also the one quoted
  // in the message.
  EXPECT_EQ(Valor("SELECT A.NOME_ARQUIVO FROM TALVO.NOTIFICACAO_ANEXO A, TALVO.NOTIFICACAO N "
                  "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '7001'").AsString(),
            arquivo);
  // Re-sending ("N") queues the stored boletos again and makes none.
  TScriptedDriver s2;
  EXPECT_TRUE(Documentos(s2, TOperacaoBoleto::opReenviar));
  // Two from the first run and two from this one: sending again adds to the queue and does not
  // replace what is there.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.NOTIFICACAO").AsInteger(), 4);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 2);
}

// What stops an e-mail: each case's queue and result.
TEST_F(EmailBoleto, SemRemetenteDestinatarioOuModelo) {
  platform::os::FakeShell shell;
  struct Caso {
    const char* nome;
    std::vector<std::string> comandos;
    bool enviar;
    const char* dialogo;  ///< "" for none
    // False only where a sender or a recipient is missing. Not sending at all, or having no
    // template, leaves the run successful.
    bool resultado;
  };
  // The first two cases end without a dialog because no e-mail was due. The others were due one
  // and must say what was missing.
  const Caso casos[] = {
      {"Enviar falso", {}, false, "", true},
      {"empresa que não envia", {"UPDATE TALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 0"}, true, "", true},
      {"sem modelo", {"UPDATE TALVO_FIN.PARAMETROS SET ID_AUTO_TEXTO = 9"}, true,
       "ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados.", true},
      {"sem remetente", {"UPDATE TALVO.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = ' '"}, true,
       "ATENÇÃO! É necessário informar o email do remetente(Processo Notificação 1) para o título 7003", false},
      {"sem destinatário", {"DELETE FROM TALVO_VEN.ENTIDADE_EMAIL WHERE TIPO_MAIL = 'FI'"}, true,
       "ATENÇÃO! É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para o "
       "título 7003",
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    database.StartTransaction();
    for (const std::string& sql : c.comandos) Exec(sql);
    core::InsereClausulaIn(10, Variant(7003));
    TScriptedDriver s;
    // Scripted only when a dialog is expected, as Done would fail on one that does not come.
    if (*c.dialogo) s.Reply(mrOk, c.dialogo);
    EXPECT_EQ(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, c.enviar, false), c.resultado);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(Fila(), "");
    database.Rollback();
  }
}

// A receivable without a stored boleto: its e-mail is not queued without the file, and the box says so.
TEST_F(EmailBoleto, SemBoletoGravadoNadaNaFila) {
  TScriptedDriver s;
  s.Reply(mrOk, "ATENÇÃO! Não há boleto gravado para o título 7003: e-mail não enviado.");
  // Calls the queueing step by itself, without the run that would have generated the boleto first.
  EXPECT_FALSE(Form().GerarNotificacaoEnvioBoleto(7003, true));
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_EQ(Fila(), "");
}

// The e-mail's notification or its file failing to be queued: nothing queued, the boleto kept, the run false.
TEST_F(EmailBoleto, FilaQueFalhaNaoDeixaNada) {
  platform::os::FakeShell shell;
  for (int n : {5, 6}) {  // after the nosso número, the homologation's, the boleto's row and its payment line
    SCOPED_TRACE(n);
    database.StartTransaction();
    core::InsereClausulaIn(10, Variant(7003));
    TScriptedDriver s;
    // Set after the test's own preparation, so that the count begins with the writes of the run:
    // the fifth is the notification and the sixth its file.
    platform::db::FailNthWrite(n);
    EXPECT_FALSE(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, true, false));
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Fila(), "");
    // The boleto was stored before the e-mail was tried and must survive its failure.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 1);
    EXPECT_NE(TranscriptText().find("Erro ao gerar"), std::string::npos) << TranscriptText();
    database.Rollback();
    // The next round looks for the error text again and must not find this round's.
    ClearTranscript();
  }
}

// With the document manager open its log tells each receivable that went unsent, naming its NF-e.
TEST_F(EmailBoleto, NoGerenciadorCadaFaltaNoLog) {
  std::vector<std::string> log;
  core::GerenciadorEDoc().Registra({[] { return true; }, [] { return false; }, [] { return false; },
                                    [] { return false; },
                                    [&log](const std::string& t, std::int32_t) { log.push_back(t); }});
  // Gives the invoice an NF-e, whose number and series the log entry uses in place of the
  // receivable's number.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, SERIE) "
       "VALUES (7301, 'A', 31544, '1')");
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I', ID_NOTA_FISCAL = 7301 WHERE SEQUENCIAL_NOTA_SAIDA = 7101");
  Exec("UPDATE TALVO.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = NULL");
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_FALSE(Documentos(s, TOperacaoBoleto::opEnviar));
  // The manager's callback writes to the local log vector, so it is removed before the test ends.
  core::GerenciadorEDoc().Registra({});
  const std::string falta =
      "É necessário informar o email do remetente(Processo Notificação 1) para a NFe 31544 série 1";
  EXPECT_EQ(log, (std::vector<std::string>{falta, falta})) << "both receivables, not only the first";
  EXPECT_EQ(Fila(), "");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 2);
  EXPECT_EQ(shell.chamadas.size(), 1u) << "the failures keep the print";
}

// ---- the outside boleto component ---------------------------------------------------------------

/// Records what the route sets, in order.
class BoletoExtGravado : public TBoletoExt {
 public:
  // Keeps a reference to the fixture's list and not a list of its own, so the record can be read
  // after the form has let go of the component.
  explicit BoletoExtGravado(std::vector<std::string>& l) : linhas(l) {}
  void Conta(const std::string& c, const Variant& v) override { linhas.push_back("conta " + c + "=" + v.AsString()); }
  void LimpaDocumentos() override { linhas.push_back("limpa"); }
  void NovoDocumento() override { linhas.push_back("novo"); }
  void Documento(const std::string& c, const Variant& v) override { linhas.push_back("doc " + c + "=" + v.AsString()); }
  // The route compares this length with the number it sends: "31" has two characters, so the check
  // digit is left for the component to calculate.
  int MascaraNossoNumero() const override { return 2; }
  void ImprimeBoletosSemPreview() override { linhas.push_back("imprime"); }
  std::vector<std::string>& linhas;
};

class BoletoExterno : public ImpressaoBoleto {
 protected:
  // Only account 2 uses the outside component, so receivables of account 1 still follow the usual
  // route. The image folder is given without a closing backslash, which the route has to add.
  void SetUp() override {
    ImpressaoBoleto::SetUp();
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET UTILIZA_BOLETO_EXT = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
    Exec("UPDATE TALVO_FIN.PARAMETROS SET CAMINHO_IMAGENS_BOLETO_EXT = 'C:\\img' WHERE CODIGO_EMPRESA = 1");
    // The factory keeps a pointer to this fixture and is global, so the earlier one is saved here
    // to be put back.
    anterior = InstalaFabricaBoletoExt([this] { return std::make_unique<BoletoExtGravado>(linhas); });
    platform::os::SetSettingForTest("BoletoExtSmtpSenha", "segredo");
  }
  void TearDown() override {
    // Put back before anything else, because the installed factory refers to this object.
    InstalaFabricaBoletoExt(anterior);
    platform::os::SetSettingForTest("BoletoExtSmtpSenha", std::nullopt);
    ImpressaoBoleto::TearDown();
  }
  // Adds to key 10 without clearing it, so a test that calls it twice runs over the receivables of
  // both calls.
  bool Roda(std::initializer_list<int> titulos) {
    for (int t : titulos) core::InsereClausulaIn(10, Variant(t));
    return Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false);
  }
  /// The recorded value of a path, "(nenhum)" when it was not set.
  std::string Valor_(const std::string& prefixo) const {
    // Returns the first match, so with several receivables it is the value of the first one
    // printed. The equals sign is part of the search, so a path does not match a longer one that
    // begins with it.
    for (const std::string& l : linhas)
      if (l.rfind(prefixo + "=", 0) == 0) return l.substr(prefixo.size() + 1);
    return "(nenhum)";
  }
  std::vector<std::string> linhas;
  TFabricaBoletoExt anterior;
};

TEST_F(BoletoExterno, ContaEDocumentoNaOrdem) {
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_TRUE(Roda({7003}));
  // The first nine entries are compared as a block because their order counts; the later ones are
  // looked up by path.
  const std::vector<std::string> inicio(linhas.begin(), linhas.begin() + 9);
  EXPECT_EQ(inicio, (std::vector<std::string>{
                        "conta CodigoAgencia=0912", "conta NumeroContaCorrente=10442-3",
                        "conta CodigoCedente=000028947015", "conta InicioNossoNumero=1", "conta FimNossoNumero=4",
                        "conta ProximoNossoNumero=2", "conta PadroesBoleto/PadroesBoletoEmail/SMTP/Servidor=localhost",
                        "conta PadroesBoleto/PadroesBoletoEmail/SMTP/Porta=25",
                        "conta PadroesBoleto/PadroesBoletoEmail/SMTP/Usuario="}));
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoEmail/SMTP/Senha"), "segredo") << "from the settings";
  // The backslash missing from the parameter has been added, so the logo's name below can be
  // joined directly.
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoImpresso/CaminhoImagensCodigoBarras"), "C:\\img\\");
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoImpresso/ArquivoLogotipo"), "C:\\img\\BannerBEX.gif");
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoImpresso/LayoutBoleto"), "CarnetReciboTopo");
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoEmail/PadroesEmail/EmailFrom/Endereco"),
            "financeiro@agrosul.com.br");
  EXPECT_EQ(Valor_("doc NomeSacado"), "JOAO DA SILVA");
  EXPECT_EQ(Valor_("doc CPFSacado"), "12345678909");
  EXPECT_EQ(Valor_("doc NossoNumero"), "31");
  EXPECT_EQ(Valor_("doc CalculaDacNossoNumero"), "True") << "two characters, the mask's two";
  // Interest goes out as an amount or as a percentage, not both, so the percentage must be absent
  // here.
  EXPECT_EQ(Valor_("doc ValorJurosDiaAtraso"), "0,41");
  EXPECT_EQ(Valor_("doc PercentualJurosDiaAtraso"), "(nenhum)");
  EXPECT_EQ(Valor_("doc valorMultaAtraso"), "2");
  EXPECT_EQ(Valor_("doc PadroesBoleto/InstrucoesCaixa"), "Após o vencimento cobrar multa de 2,00%.");
  EXPECT_EQ(linhas.back(), "imprime");
  EXPECT_EQ(Boletos(), "") << "no PDF, no row";
  EXPECT_TRUE(shell.chamadas.empty()) << "nothing for the merged print";
}

// The percentage modes, the bank's HTML layout, and two receivables: each printed, the run going on.
TEST_F(BoletoExterno, PercentuaisHtmlEDoisTitulos) {
  // These two modes switch interest and fine to percentages, so other property names are set than
  // in the test above.
  Exec("UPDATE TALVO.CONFIG_TALVO SET CALCULO_MORA = 'METODO_C', CALCULO_MULTA = 'METODO_A'");
  Exec("UPDATE TALVO_FIN.BANCO SET HTML_BOLETO_EXT = '<html>ITAU</html>' WHERE CODIGO_BANCO = 341");
  // With bank 341 receivable 7001 also goes to the component, while 7002 stays with bank 1. The
  // run then mixes both routes, with the usual one last.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 341 WHERE SEQUENCIAL_TITULO_RECEBER = 7001");
  platform::os::FakeShell shell;
  TScriptedDriver s;
  EXPECT_TRUE(Roda({7001, 7003, 7002}));
  // One print for each of the two receivables on the component's route.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "imprime"), 2);
  EXPECT_EQ(Valor_("doc PercentualJurosDiaAtraso"), "0,41");
  EXPECT_EQ(Valor_("doc ValorJurosDiaAtraso"), "(nenhum)");
  EXPECT_EQ(Valor_("doc PercentualMultaAtraso"), "2");
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoImpresso/LayoutBoleto"), "PadraoReciboPersonalizado");
  EXPECT_EQ(Valor_("conta PadroesBoleto/PadroesBoletoImpresso/HTMLReciboPersonalizado"), "<html>ITAU</html>");
  EXPECT_EQ(Boletos().substr(0, 7), "7002:M:") << "bank 1's receivable generated as usual";
  EXPECT_EQ(shell.chamadas.size(), 1u) << "the merged print of the others";
}

TEST_F(BoletoExterno, SemPastaOuNossoNumeroZeroInterrompe) {
  {
    Exec("UPDATE TALVO_FIN.PARAMETROS SET CAMINHO_IMAGENS_BOLETO_EXT = NULL WHERE CODIGO_EMPRESA = 1");
    TScriptedDriver s;
    s.Reply(mrOk, "É necessário informar o caminho das imagens nos Parâmetros Financeiro!");
    EXPECT_THROW(Roda({7003}), platform::EAbort);
    EXPECT_TRUE(s.Done()) << s.Pending();
    // Put back so that the second half fails because of the number and not the folder again.
    Exec("UPDATE TALVO_FIN.PARAMETROS SET CAMINHO_IMAGENS_BOLETO_EXT = 'C:\\img\\' WHERE CODIGO_EMPRESA = 1");
  }
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL");
  // The next number is the counter plus one, so -1 leads to 0, which is refused.
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = -1 WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
  TScriptedDriver s;
  s.Reply(mrOk, "Nosso Número em branco ou Inválido (0)");
  EXPECT_THROW(Roda({7003}), platform::EAbort);
  EXPECT_TRUE(s.Done()) << s.Pending();
  // Both halves stopped before the component printed anything.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "imprime"), 0);
}

// Our stand-in prints one page of the document's properties.
TEST_F(ImpressaoBoleto, ComponenteLocalImprimeUmaPagina) {
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET UTILIZA_BOLETO_EXT = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
  // No factory is installed in this fixture, so the run uses the default component.
  Exec("UPDATE TALVO_FIN.PARAMETROS SET CAMINHO_IMAGENS_BOLETO_EXT = '/img' WHERE CODIGO_EMPRESA = 1");
  platform::os::FakeShell shell;
  core::InsereClausulaIn(10, Variant(7003));
  TScriptedDriver s;
  EXPECT_TRUE(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false));
  const std::string texto = Impresso(shell);
  EXPECT_EQ(paginas, "1");
  for (const char* t : {"Boleto de Cobrança", "Conta corrente: 10442-3", "Nosso número: 31", "Sacado: JOAO DA SILVA"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

// Turns an observation into eight lines for the credit-bureau item. It is split at the full stops,
// and each piece is trimmed and cut to 70 characters; without an observation the boleto's
// instructions are used in the same eight places.
TEST(LinhasInstrucao, DaObservacaoOuDasInstrucoes) {
  platform::TStringList instrucoes;
  instrucoes.Add("LINHA UM");
  // Longer than a line, to show that instructions are cut at 70 characters too.
  instrucoes.Add(std::string(90, 'X'));
  const std::string cem(100, 'A');
  struct Caso {
    const char* nome;
    std::string observacao;
    // Places a case does not list are empty texts, so the comparison also checks that unused lines
    // stay empty.
    std::array<std::string, 8> linhas;
  };
  // In the 100-character case the other 30 are dropped and do not run on into the next line. In
  // the accent case 69 letters leave room for one more, and "Ç" fits although it takes two bytes
  // in UTF-8.
  const Caso casos[] = {
      {"sem observação: as instruções", "", {"LINHA UM", std::string(70, 'X')}},
      {"frases", "Primeira frase.\r\n Segunda frase. Resto sem ponto",
       {"Primeira frase.", "Segunda frase.", "Resto sem ponto"}},
      {"sem ponto: uma linha", "Cobrar multa de 2%", {"Cobrar multa de 2%"}},
      {"100 caracteres: 70", cem + ". Fim.", {std::string(70, 'A'), "Fim."}},
      {"acentos contam um", std::string(69, 'E') + "ÇÃO.", {std::string(69, 'E') + "Ç"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(TF_eDocImpressaoBoleto::LinhasInstrucao(c.observacao, instrucoes), c.linhas);
  }
  std::string nove;
  // Builds "F1.F2." up to "F9.", nine sentences without blanks between them; the ninth has no
  // place and is dropped.
  for (int i = 1; i <= 9; ++i) nove += "F" + std::to_string(i) + ".";
  const auto oito = TF_eDocImpressaoBoleto::LinhasInstrucao(nove, instrucoes);
  EXPECT_EQ(oito[7], "F8.") << "eight lines at most";
}

// The boleto's row and the receivable's payment line go together or not at all.
TEST_F(ImpressaoBoleto, GravacaoQueFalhaNaoDeixaNada) {
  platform::os::FakeShell shell;
  // the nosso número's block, the homologation check's, the boleto's row, the payment line
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    // Without a number the run has to take a new one, which is the first of the four writes
    // counted here.
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL");
    // Emptied on each round so that 7001 is selected once and the writes keep their positions.
    core::LimpaClausulaIn(10);
    core::InsereClausulaIn(10, Variant(7001));
    TScriptedDriver s;
    platform::db::FailNthWrite(n);
    // Unlike a failure in the e-mail queue, one at any of these four writes leaves the run as an
    // exception.
    EXPECT_THROW(Form().GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false), platform::Exception);
    // The failure is switched off before the checks and the next round's preparation, which use
    // the same database.
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Boletos(), "");
    EXPECT_TRUE(Valor("SELECT LINHA_DIGITAVEL_BOLETO FROM TALVO_FIN.TITULO_RECEBER "
                      "WHERE SEQUENCIAL_TITULO_RECEBER = 7001")
                    .IsClear());
  }
  EXPECT_TRUE(shell.chamadas.empty());
}

// Two stored boletos: the newest is the one loaded, under its own name, into the private folder.
TEST_F(ImpressaoBoleto, CarregaONovoEmPastaPrivada) {
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
       "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (1, 7003, '/tmp/velho.pdf', 'VELHO', SYSDATE - 2)");
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
       "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (2, 7003, 'C:\\Temp\\novo.pdf', 'NOVO', SYSDATE - 1)");
  // The two rows differ in id, date, name and content, so the name and the text read below show
  // which was chosen.
  const std::string caminho = Form().carregarBoleto(7003);
  // Only the last part of the stored "C:\Temp\novo.pdf" is used, so a path from another machine
  // does not decide where the file is written.
  EXPECT_EQ(caminho, platform::os::JoinPath(platform::os::PrivateTempDir(), "novo.pdf"));
  EXPECT_EQ(platform::print::teste::Slurp(caminho), "NOVO");
  std::filesystem::remove(caminho);
  // No stored boleto gives an empty path and no error.
  EXPECT_EQ(Form().carregarBoleto(7004), "");
}

}  // namespace
}  // namespace banking::teste
