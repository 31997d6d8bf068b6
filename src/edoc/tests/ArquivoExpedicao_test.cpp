// ArquivoExpedicao_test.cpp - the customer's shipping file after "Reenvia
// Email" on the manifest tab, read back from the notification queue: the
// five formats against files written out by hand (a title with quotes, a
// decimal comma, a null number under a "9" mask, "Texto Fixo" with ";" in P,
// dates, hours, a text through an edit mask, CP1252 and CR LF, ASCII JSON); one notification with its
// file per FA address, the NF-e's own order in the template; an inactive
// layout, one of another kind, an unknown format, no rows, no address, a bad
// mask, no template, a CAMPO outside the data view, a file that cannot be
// written (each red, the next NF-e still served); a failed write of the
// notification or its file leaving the queue as it was; the file removed.
#include "edoc/U_eDoc.h"

#include "edoc/tests/ManifestoSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Must match the dialog's text exactly, since the scripted answer is tied to it.
constexpr const char* kPergunta = "Deseja reenviar o email da nota Fiscal eletrônica?";

// Fixture for the shipping file: SetUp builds one customer, order and layout, reenvia drives the
// e-Doc form through a script and keeps its log, and the other helpers read the queue and the
// temporary folder. The tests then alter single rows of this data, so the ids used here are relied
// on further down.
class ArquivoExpedicao : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    // NF-e with id 101 and number 12 for customer 7001. The number goes into the file name
    // EXPEDICAO_NF12, the id into the notification's CHAVE.
    nota(101, 12, "A", 1, 7001);
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (7001, 'CLIENTE')");
    // The flag 1 asks for the file by e-mail and 50 names the layout. Both are changed or matched
    // in the tests below.
    Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE, ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, "
         "ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (7001, 'CLIENTE', 7001, 1, 50)");
    // Two FA addresses and one CO between them: the file is expected at a@ and b@, and the CO
    // address must stay out of the queue.
    for (auto [id, tipo, email] : {std::tuple{1, "FA", "a@cliente.com.br"}, std::tuple{2, "CO", "compras@cliente.com.br"},
                                   std::tuple{3, "FA", "b@cliente.com.br"}})
      Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
           "VALUES (:i, 7001, :t, :e)",
           {{"i", Variant(id)}, {"t", Variant(tipo)}, {"e", Variant(email)}});
    // Supplies the sender that the notification is expected to carry.
    Exec("INSERT INTO TALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
         "VALUES (7, 'EXPEDICAO', 'expedicao@demo.com.br')");
    // The placeholder stands in upper case in the subject and in lower case in the text; both are
    // expected to become 4455.
    Exec("INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES (950, 7, "
         "'Expedição do pedido <NUMERO_PEDIDO>', 'Segue o arquivo do pedido <numero_pedido>.')");
    Exec("UPDATE TALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 950 WHERE CODIGO_EMPRESA = 1");
    // the NF-e's order, its item and two boxes read into its lots (the second without weight)
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9001, NUMERO_PEDIDO = 4455, "
         "DATA_SAIDA = TO_DATE('05/01/2026 14:30:00', 'DD/MM/YYYY HH24:MI:SS') WHERE ID_NOTA_FISCAL = 101");
    // Boxes hang on the order through a chain: order 9001, item 9101, lots 9201 and 9202, boxes
    // 9301 and 9302. Breaking one link leaves the NF-e without rows.
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO) "
         "VALUES (4455, 77, 9101, 9001)");
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
         "(9201, 9101, 25.5)");
    // The null weight shows how each format writes a missing number.
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
         "(9202, 9101, NULL)");
    Exec("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, DATA_PRODUCAO, "
         "QUANTIDADE, ID_PALLET_EXPEDICAO) VALUES (9301, 9201, 'CX001', DATE '2026-01-05', 2, 'A12345')");
    // No pallet here, so the edit mask is also tried on a null text.
    Exec("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, DATA_PRODUCAO, "
         "QUANTIDADE) VALUES (9302, 9202, 'CX002', DATE '2026-01-06', 3)");
    // layout 50: its fields in order
    Exec("INSERT INTO TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
         "FORMATO) VALUES (50, 'CLIENTE', 1, 1, 'F')");
    // Column and mask in file order. For TEXTO_FIXO and ZEROS the mask itself is the content. The
    // weight has a decimal comma in its mask, the pallet an edit mask, under which A12345 becomes
    // A12-345.
    const std::vector<std::pair<const char*, const char*>> campos = {
        {"NUMERO_CAIXA", "XXXXXXXX"}, {"PESO_LIQUIDO", "99999,99"}, {"DATA_PRODUCAO", "yyyymmdd"},
        {"DATA_SAIDA", "HH24:MI"},    {"TEXTO_FIXO", "LOJA;01"},    {"ZEROS", "0000"},
        {"QUANTIDADE", "000"},        {"ID_PALLET_EXPEDICAO", "L99-999"}};
    // Field ids run from 500 and ORDEM from 1, so NUMERO_CAIXA is 500 and PESO_LIQUIDO is 501, the
    // two ids the layout cases alter. Just the first field has a DESCRICAO, with quotes in it; the
    // others are null and show the default titles.
    for (std::size_t i = 0; i < campos.size(); ++i)
      Exec("INSERT INTO TALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, ORDEM, "
           "CAMPO, DESCRICAO, FORMATO) VALUES (:i, 50, :o, :c, :d, :f)",
           {{"i", Variant(int(500 + i))}, {"o", Variant(int(i + 1))}, {"c", Variant(campos[i].first)},
            {"d", i == 0 ? Variant("Caixa \"Nº\"") : Variant::Null()}, {"f", Variant(campos[i].second)}});
  }
  /// "Reenvia Email" answered No: the carriers' e-mails and the shipping files follow.
  void reenvia(int falha = 0) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      // Armed right before the click and disarmed right after it, so that selecting the rows and
      // leaving the form are not counted.
      platform::db::FailNthWrite(falha);
      UserClick(f, "btnReenvia");
      platform::db::FailNthWrite(0);
      // Copied while the form is still open, because the form and its rich edit are freed before
      // the tests look at the log.
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    // No declines resending the NF-e's own e-mail, which leads to the branch under test.
    script.Reply(mrNo, kPergunta);
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    // Fails when a scripted step or answer was never used, for instance because the question did
    // not come up.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    // Puts 500 into set 14 again for the next call, since the tests run this helper several times.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  /// The queue: per notification its address, subject, text, file name and bytes.
  std::string fila() {
    // The join leaves out a notification without a file, so that case has to be counted with
    // notificacoes. The rows come back as one text joined by ";".
    return Coluna("SELECT N.DESTINATARIO || '|' || N.ASSUNTO || '|' || N.MENSAGEM || '|' || A.NOME_ARQUIVO "
                  "FROM TALVO.NOTIFICACAO N, TALVO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO "
                  "ORDER BY N.ID_NOTIFICACAO");
  }
  // Reads the attachment with the lowest id, so with two recipients just the first one's bytes are
  // compared.
  std::string anexo() {
    return Valor("SELECT A.ANEXO FROM TALVO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO_ANEXO = "
                 "(SELECT MIN(ID_NOTIFICACAO_ANEXO) FROM TALVO.NOTIFICACAO_ANEXO)")
        .AsString();
  }
  int notificacoes() { return Valor("SELECT COUNT(*) FROM TALVO.NOTIFICACAO").AsInteger(); }
  // Compares whole lines; a message with a variable tail needs a search of its own.
  bool noLog(const std::string& linha) const {
    for (const std::string& l : log)
      if (l == linha) return true;
    return false;
  }
  // Looks for names beginning with EXPEDICAO_NF, whatever the extension. A folder of such a name
  // counts as well, so a test that makes one has to remove it first.
  static bool semArquivos() {
    for (const auto& e : std::filesystem::directory_iterator(platform::os::PrivateTempDir()))
      if (e.path().filename().string().rfind("EXPEDICAO_NF", 0) == 0) return false;
    return true;
  }
  // Also empties the queue, so that what is read next comes from the coming run. anexo takes the
  // lowest id of the whole table, so it relies on the attachments going along with their
  // notifications.
  void formato(const char* f) {
    Exec("UPDATE TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET FORMATO = :f WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 50",
         {{"f", Variant(f)}});
    Exec("DELETE FROM TALVO.NOTIFICACAO");
  }
};

// Expected bytes are spelled out rather than computed. The title literal is split after \xED
// because a hex escape takes in as many hex digits as follow, and the "da" of "Saída" would become
// part of it.
TEST_F(ArquivoExpedicao, CincoFormatosComoEscritosAMao) {
  // "Número", "Peso Líquido", "Produção", "Saída" in CP1252
  const std::string titulos =
      "Caixa \"N\xBA\";Peso L\xEDquido;Data Produ\xE7\xE3o;Hora Sa\xED"
      "da;Texto Fixo;Zeros;Quantidade;Pallet\r\n";
  struct Caso {
    const char* formato;
    const char* nome;
    std::string bytes;
  };
  // Box CX001 in F is padded to 8 characters, then 25,5 follows without padding; the null weight
  // of CX002 becomes one space, and its null pallet keeps the mask's 7 places with the dash in the
  // middle. P trims these to nothing and to "-", and turns the ";" of the fixed text into a space.
  // T uses commas and a decimal point and leaves the pallet unmasked. E adds the titles and keeps
  // the single space. J writes numbers as 25.5, 2 and 0 for null, the full date and hour for
  // DATA_SAIDA, and an empty text for ZEROS.
  const Caso casos[] = {
      {"F", "EXPEDICAO_NF12.txt",
       "CX001   25,52026010514:30LOJA;010000002A12-345\r\n"
       "CX002    2026010614:30LOJA;010000003   -   \r\n"},
      {"P", "EXPEDICAO_NF12.txt",
       "CX001;25,5;20260105;14:30;LOJA 01;0000;002;A12-345\r\n"
       "CX002;;20260106;14:30;LOJA 01;0000;003;-\r\n"},
      {"T", "EXPEDICAO_NF12.txt",
       "CX001,25.5,20260105,14:30,LOJA;01,0000,002,A12345\r\n"
       "CX002,,20260106,14:30,LOJA;01,0000,003,\r\n"},
      {"E", "EXPEDICAO_NF12.csv",
       titulos + "CX001;25,5;20260105;14:30;LOJA;01;0000;002;A12-345\r\n"
                 "CX002; ;20260106;14:30;LOJA;01;0000;003;-\r\n"},
      {"J", "EXPEDICAO_NF12.json",
       "[{\"Caixa \\\"N\\u00ba\\\"\":\"CX001\",\"Peso L\\u00edquido\":25.5,\"Data Produ\\u00e7\\u00e3o\":\"20260105\","
       "\"Hora Sa\\u00edda\":\"05/01/2026 14:30:00\",\"Texto Fixo\":\"LOJA;01\",\"Zeros\":\"\",\"Quantidade\":2,\"Pallet\":\"A12345\"},"
       "{\"Caixa \\\"N\\u00ba\\\"\":\"CX002\",\"Peso L\\u00edquido\":0,\"Data Produ\\u00e7\\u00e3o\":\"20260106\","
       "\"Hora Sa\\u00edda\":\"05/01/2026 14:30:00\",\"Texto Fixo\":\"LOJA;01\",\"Zeros\":\"\",\"Quantidade\":3,\"Pallet\":\"\"}]\r\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formato);
    // Has to come before reenvia: it switches the layout and clears the previous case's
    // notifications.
    formato(c.formato);
    reenvia();
    // Two entries in the order of their ids, both with the same subject, text and file name; the
    // log is printed on a mismatch because it tells why a file was not sent.
    EXPECT_EQ(fila(), std::string("a@cliente.com.br|Expedição do pedido 4455|Segue o arquivo do pedido 4455.|") +
                          c.nome + ";b@cliente.com.br|Expedição do pedido 4455|Segue o arquivo do pedido 4455.|" +
                          c.nome)
        << ::testing::PrintToString(log);
    EXPECT_EQ(anexo(), c.bytes);
    // The temporary file must be gone once its bytes are in the queue.
    EXPECT_TRUE(semArquivos());
  }
  // DISTINCT folds the last run's two notifications into one line, which proves that they differ
  // in none of these columns. The key 101 is the NF-e's id, not its number 12.
  EXPECT_EQ(Coluna("SELECT DISTINCT ID_PROCESSO_NOTIFICACAO || ',' || TIPO || ',' || REMETENTE || ',' || ENVIADO || "
                   "',' || TABELA || ',' || CHAVE || ',' || CODIGO_EMPRESA FROM TALVO.NOTIFICACAO"),
            "7,E,expedicao@demo.com.br,0,TALVO_NFE.NOTA_FISCAL,101,1");
  // Compares the complete log of the last format, so an extra warning would fail here too.
  EXPECT_EQ(log, (std::vector<std::string>{"Configurando Layout Da Expedição para envio de email...",
                                           "Carregando parâmetros...",
                                           "Envio de email com o Layout da Expedição finalizado."}));
}

TEST_F(ArquivoExpedicao, ProblemasDoLayoutNadaEnviadoEAProximaNotaSegue) {
  // a second NF-e of the same boxes, of another customer in a layout of its own (51, "P", one field)
  nota(102, 13, "A", 1, 7002);
  // Sharing order 9001 gives this NF-e the same two boxes, so its expected file is simply the
  // quantities 2 and 3 under the mask "000": "002" and "003".
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9001 WHERE ID_NOTA_FISCAL = 102");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (7002, 'OUTRO')");
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE, ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, "
       "ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (7002, 'OUTRO', 7002, 1, 51)");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
       "VALUES (4, 7002, 'FA', 'c@outro.com.br')");
  Exec("INSERT INTO TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, ATIVO, EXPEDICAO, FORMATO) "
       "VALUES (51, 1, 1, 'P')");
  Exec("INSERT INTO TALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, ORDEM, "
       "CAMPO, FORMATO) VALUES (510, 51, 1, 'QUANTIDADE', '000')");
  // The field message is put together as this text, the field's ORDEM, " - ", its title, the text
  // below and the error. A bad first field thus reads: campo 1 - Caixa "Nº" com problema de
  // formato.
  const std::string campo =
      "Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o "
      "campo ";
  const std::string verifique = " com problema de formato. Por favor, verifique o Cadastro de Layout de Arquivo "
                                "Expedição/Recepção! ";
  // preparo breaks one thing and desfaz puts exactly that back, so the cases do not depend on
  // their order.
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* desfaz;
    std::string linha;  ///< the red line expected
  };
  // The undo of "no address" names ids 1 and 3 because address 2 was CO from the start. "no rows"
  // points the NF-e at order 9009, which has no items. "no template" changes the company
  // parameters, which both customers share. Field 501 has no DESCRICAO, so its message shows the
  // CAMPO text in place of a title.
  const Caso casos[] = {
      {"inactive", "UPDATE TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET ATIVO = 0 WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 50",
       "UPDATE TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET ATIVO = 1 WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 50",
       "Arquivo Expedição não enviado porque o Layout 50 parametrizado nas Preferências do Cliente 7001 não está "
       "Ativo."},
      {"another kind", "UPDATE TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET EXPEDICAO = 0 WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 50",
       "UPDATE TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET EXPEDICAO = 1 WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 50",
       "Arquivo Expedição não enviado porque o Layout 50 parametrizado nas Preferências do Cliente 7001 não é do "
       "tipo Expedição."},
      {"no rows", "UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9009 WHERE ID_NOTA_FISCAL = 101",
       "UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9001 WHERE ID_NOTA_FISCAL = 101",
       "Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora para envio do "
       "Arquivo por E-mail!"},
      {"no address", "UPDATE TALVO_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'CO' WHERE ID_ENTIDADE = 7001",
       "UPDATE TALVO_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FA' WHERE ID_ENTIDADE_EMAIL IN (1, 3)",
       "Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento 12!"},
      {"a number mask over a text", "UPDATE TALVO_VEN.LAYOUT_EXP_REC_CAMPOS SET FORMATO = '999999' WHERE ID_LAYOUT_EXP_REC_CAMPOS = 500",
       "UPDATE TALVO_VEN.LAYOUT_EXP_REC_CAMPOS SET FORMATO = 'XXXXXXXX' WHERE ID_LAYOUT_EXP_REC_CAMPOS = 500",
       campo + "1 - Caixa \"Nº\"" + verifique + "ORA-01722: invalid number: CX001"},
      {"no template", "UPDATE TALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 951",
       "UPDATE TALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 950",
       "Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! Por "
       "favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!"},
      // a column that is not the data view's: no statement runs with it
      {"CAMPO outside the view",
       "UPDATE TALVO_VEN.LAYOUT_EXP_REC_CAMPOS SET CAMPO = '(SELECT EDOC_SENHA FROM TALVO_NFE.PARAMETROS)' "
       "WHERE ID_LAYOUT_EXP_REC_CAMPOS = 501",
       "UPDATE TALVO_VEN.LAYOUT_EXP_REC_CAMPOS SET CAMPO = 'PESO_LIQUIDO' WHERE ID_LAYOUT_EXP_REC_CAMPOS = 501",
       campo + "2 - (SELECT EDOC_SENHA FROM TALVO_NFE.PARAMETROS)" + verifique +
           "O campo \"(SELECT EDOC_SENHA FROM TALVO_NFE.PARAMETROS)\" não é uma coluna de "
           "TALVO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(c.preparo);
    reenvia();
    // the other customer's file goes out all the same (only a missing template stops both)
    EXPECT_EQ(Coluna("SELECT N.CHAVE || ':' || A.ANEXO FROM TALVO.NOTIFICACAO N, TALVO.NOTIFICACAO_ANEXO A "
                     "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO"),
              std::string(c.nome) == "no template" ? "" : "102:002\r\n003\r\n");
    // Looks for the line anywhere in the log, since the other customer's NF-e writes lines of its
    // own to it.
    EXPECT_TRUE(noLog(c.linha)) << ::testing::PrintToString(log);
    // Cleared for the next case, whose query reads the whole queue.
    Exec("DELETE FROM TALVO.NOTIFICACAO");
    EXPECT_TRUE(semArquivos());
    Exec(c.desfaz);
  }
  // the file cannot be written (a folder under its name): nothing queued for it, red, the next NF-e served
  const std::string pasta = platform::os::PrivateTempDir() + "/EXPEDICAO_NF12.txt";
  // A folder under the file's name makes the write fail, and the subfolder keeps it from being
  // empty, so a plain delete of that name cannot clear the way.
  std::filesystem::create_directories(pasta + "/ocupada");
  reenvia();
  EXPECT_EQ(Coluna("SELECT N.CHAVE FROM TALVO.NOTIFICACAO N"), "102");
  // Matched in part because the system's own error text follows the colon and can differ between
  // platforms.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.find("Não foi possível gravar " + pasta + ": ") != std::string::npos;
  })) << ::testing::PrintToString(log);
  // Must come before semArquivos, which would count this folder as a leftover file.
  std::filesystem::remove_all(pasta);
  Exec("DELETE FROM TALVO.NOTIFICACAO");
  EXPECT_TRUE(semArquivos());
  // an unknown format: nothing written or sent, the missing address still told
  Exec("DELETE FROM TALVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7002");
  // With customer 7002 deleted above, NF-e 13 no longer adds a notification, so the queue can be
  // expected to be empty.
  formato("X");
  reenvia();
  EXPECT_EQ(notificacoes(), 0);
  EXPECT_TRUE(semArquivos());
  // Not undone afterwards: the last check switches the file off for the customer, so the addresses
  // no longer matter.
  Exec("UPDATE TALVO_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'CO' WHERE ID_ENTIDADE = 7001");
  reenvia();
  EXPECT_TRUE(noLog("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do "
                    "documento 12!"))
      << ::testing::PrintToString(log);
  // a customer that did not ask: no line at all
  Exec("UPDATE TALVO_FIN.CLIENTE SET ENVIAR_ARQUIVO_EXPEDICAO_EMAIL = 0");
  reenvia();
  // An empty log, not just an empty queue: customer 7001 still has no FA address at this point,
  // and even that must not be reported.
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(ArquivoExpedicao, CadaNotaComSeuPedidoEFalhaDeGravacaoNadaDeixa) {
  // a second NF-e of another order, its customer's box
  nota(102, 13, "A", 1, 7001);
  // Order 9002 with number 4466, unlike the test above where both NF-e share an order. Subjects
  // 4455 and 4466 then show that the template is filled in anew for each NF-e.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9002, NUMERO_PEDIDO = 4466 WHERE ID_NOTA_FISCAL = 102");
  Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO) "
       "VALUES (4466, 77, 9102, 9002)");
  Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) VALUES "
       "(9203, 9102, 10)");
  // The new order needs its full chain down to a box, otherwise NF-e 13 would have no rows and no
  // notification.
  Exec("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, DATA_PRODUCAO, "
       "QUANTIDADE) VALUES (9303, 9203, 'CX003', DATE '2026-01-07', 1)");
  // Leaves one FA address, so each NF-e gives one notification and the two subjects can be
  // compared in order.
  Exec("DELETE FROM TALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE_EMAIL = 3");
  formato("P");
  reenvia();
  EXPECT_EQ(Coluna("SELECT CHAVE || ':' || ASSUNTO FROM TALVO.NOTIFICACAO ORDER BY ID_NOTIFICACAO"),
            "101:Expedição do pedido 4455;102:Expedição do pedido 4466");

  // the writes of one notification: each failing in turn leaves the queue as it was
  Exec("DELETE FROM TALVO.NOTIFICACAO");
  // From here the notification method is called directly with a file made by the test, so that the
  // failing writes counted are its own and not those of a whole run.
  const std::string arquivo = platform::os::PrivateTempDir() + "/EXPEDICAO_NF12.txt";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // method reads them. Binary mode keeps CR LF as written.
  std::ofstream(arquivo, std::ios::binary) << "CX001;25,5\r\n";
  // The method belongs to the form and reports to its rich edit, so the form is created though
  // never shown.
  Application->CreateForm(F_eDoc);
  int falhas = 0;
  // Fails write 1, then write 2 and so on, until the chosen number lies beyond the method's last
  // write and the call succeeds. With two writes, rounds 1 and 2 fail, round 3 goes through and
  // falhas ends at 2. The limit of 10 ends the loop if no round succeeds.
  for (int falha = 1; falha <= 10; ++falha) {
    SCOPED_TRACE(falha);
    // Cleared so that exactly one line can be expected from this round.
    F_eDoc->RichProgresso->Clear();
    platform::db::FailNthWrite(falha);
    F_eDoc->gerarNotificacaoArquivoExpedicao(arquivo, "a@cliente.com.br", Variant(1), "12", "101");
    // Disarmed before the counts below, so that a fault not yet reached cannot hit a later write.
    platform::db::FailNthWrite(0);
    if (notificacoes() == 1) break;
    ++falhas;
    // No attachment may remain, even when the write that failed was a later one than the
    // attachment's.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.NOTIFICACAO_ANEXO").AsInteger(), 0);
    ASSERT_EQ(F_eDoc->RichProgresso->Lines().Lines().size(), 1u);
    // A position of 0 means that the line begins with this text; the database's error follows it.
    EXPECT_EQ(F_eDoc->RichProgresso->Lines().Lines()[0].rfind(
                  "ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ", 0),
              0u);
  }
  FreeAndNil(F_eDoc);
  std::filesystem::remove(arquivo);
  // Also shows that the loop ended by a success: after ten failures the queue would still be
  // empty.
  EXPECT_EQ(notificacoes(), 1);
  EXPECT_GE(falhas, 2) << "the notification's row and its file";
  // The bytes in the queue must equal the file's, line end included.
  EXPECT_EQ(anexo(), "CX001;25,5\r\n");
}

}  // namespace
}  // namespace edoc
