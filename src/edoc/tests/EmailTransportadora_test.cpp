// EmailTransportadora_test.cpp - the carriers told by e-mail of their
// manifests' authorised invoices, read back from the notification queue:
// 23 invoices in three e-mails (10, 10, 3, "CONTINUE..." twice) to each of
// the carrier's two addresses, a rejected invoice left out, two manifests
// from the highest down; a carrier that is not mailed, no template, a
// template without the list, no address; a failed insert skipping its
// address only; the run after "Reenvia Email".
#include "edoc/U_eDoc.h"

#include "edoc/tests/ManifestoSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"

#include <sstream>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Runs the carrier e-mail step on manifests and checks the rows it leaves in TALVO.NOTIFICACAO and
// the lines it writes to the progress log. SetUp lays down one carrier with two addresses, a
// template and manifest 500; a test adds notes with notaDoRomaneio, calls envia and reads the
// result through notificacoes and `log`. The run goes through the real screen, opened by a
// scripted driver, so the manifests under key 14 must be in place before the form is opened.
class EmailTransportadora : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    Exec("UPDATE TALVO_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@demo.com.br' WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (7000, 'TRANSPORTES RAPIDO')");
    // Rows 7001 and 7002 get different mail types, and both are expected to be mailed, logistica
    // first. That order is what the tests rely on when they index the notifications.
    for (int i : {1, 2})
      Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
           "VALUES (:i, 7000, :e, :t)",
           {{"i", Variant(7000 + i)},
            {"e", Variant(i == 1 ? "logistica@rapido.com.br" : "frota@rapido.com.br")},
            {"t", Variant(i == 1 ? "FA" : "CO")}});
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (700, 'TRANSPORTES RAPIDO', 7000, 1, 900)");
    Exec("INSERT INTO TALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO) VALUES (3, 'TRANSPORTADORA')");
    // The list placeholder is followed directly by the company's, so any blank line between the
    // two in a finished message comes from the list itself.
    Exec("INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES (900, 3, "
         "'Romaneio <SEQUENCIAL_ROMANEIO> - <Placa_Veiculo>', "
         "'Prezados <razao_social_transportadora>,' || CHR(13) || CHR(10) || '<lista_dados_notas>' || "
         "'<razao_social_empresa>')");
    romaneio(500, "ABC1D23");
  }
  void romaneio(int seq, const char* placa) {
    Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_VEICULO, SEQUENCIAL_TRANSPORTADORA) "
         "VALUES (:s, :p, 700)",
         {{"s", Variant(seq)}, {"p", Variant(placa)}});
  }
  /// Note `id` of the manifest, its order, weight and total as the list shows them.
  void notaDoRomaneio(int id, int numero, const char* situacao, int romaneio = 500) {
    // The note has to exist first: both updates below find it by id, and an UPDATE that matches no
    // row changes nothing and raises no error.
    nota(id, numero, situacao);
    // The order number is derived from the note number, so note 1 belongs to order 8001. Weight
    // and total have decimals so that the tests can see the comma in the text.
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = :p, PESO_BRUTO = 1250.5, VALOR_TOTAL = 3400.25, "
         "SEQUENCIAL_ROMANEIO = :r WHERE SEQUENCIAL_NOTA_SAIDA = :id",
         {{"p", Variant(8000 + numero)}, {"r", Variant(romaneio)}, {"id", Variant(id)}});
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET DATA_EMISSAO = DATE '2026-01-05' WHERE ID_NOTA_FISCAL = :id",
         {{"id", Variant(id)}});
  }
  /// The manifests' notes ticked and their carriers told; `falha` the write of the run that fails (0 none).
  void envia(const std::vector<int>& romaneios = {}, int falha = 0) {
    // Only manifests besides 500 are passed here.
    for (int r : romaneios) Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, :r)", {{"r", Variant(r)}});
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // The handler is registered before the screen opens and runs while it is shown. The ticking of
    // the notes has to come before selecionarNFe, whose query is handed to the e-mail step.
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      // Drops what opening the screen and ticking the notes may have logged, so that `log` holds
      // the run's lines alone.
      F_eDoc->RichProgresso->Clear();
      platform::db::TQuery& w = F_eDoc->selecionarNFe();
      // Armed only after the selection is made, so the count starts at the first write of the
      // e-mail step; it is set back to 0 right after, to keep the fault from reaching later
      // writes.
      platform::db::FailNthWrite(falha);
      F_eDoc->EnviarEmailTransportadora(w);
      platform::db::FailNthWrite(0);
      // Copied while the form is still open, since the form is freed before the tests look at the
      // log.
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    // Puts manifest 500 back under key 14 for a next call, as CasosSemEmail runs the step several
    // times in one test.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  struct Notificacao {
    std::string destinatario, assunto, mensagem;
  };
  std::vector<Notificacao> notificacoes() {
    std::vector<Notificacao> r;
    // Coluna joins the values with ";", which the loop splits again. Ids ascend with insertion, so
    // the vector follows the order of the e-mails; with no rows the loop does not run and the
    // result is empty.
    std::istringstream ids(Coluna("SELECT ID_NOTIFICACAO FROM TALVO.NOTIFICACAO ORDER BY ID_NOTIFICACAO"));
    for (std::string id; std::getline(ids, id, ';');) {
      const auto v = [&](const char* c) {
        return Valor(std::string("SELECT ") + c + " FROM TALVO.NOTIFICACAO WHERE ID_NOTIFICACAO = :i",
                     {{"i", Variant(std::stoi(id))}})
            .AsString();
      };
      r.push_back({v("DESTINATARIO"), v("ASSUNTO"), v("MENSAGEM")});
    }
    return r;
  }
  static int conta(const std::string& s, const std::string& t) {
    int n = 0;
    for (auto p = s.find(t); p != std::string::npos; p = s.find(t, p + 1)) ++n;
    return n;
  }
};

// Notes 1 to 23 have ids 101 to 123 and split into 10, 10 and 3; with two addresses that makes six
// rows. Rows 0 and 1 are the first e-mail, 2 and 3 the second, 4 and 5 the third, so i / 2 gives
// the e-mail and i % 2 the address.
TEST_F(EmailTransportadora, VinteETresNotasEmTresEmailsParaCadaEndereco) {
  for (int n = 1; n <= 23; ++n) notaDoRomaneio(100 + n, n, "A");
  notaDoRomaneio(124, 24, "D");  // rejected: travels with no valid NF-e, not listed
  envia();
  const auto r = notificacoes();
  ASSERT_EQ(r.size(), 6u);
  const int esperadas[] = {10, 10, 3};
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].destinatario, i % 2 == 0 ? "logistica@rapido.com.br" : "frota@rapido.com.br");
    EXPECT_EQ(r[i].assunto, "Romaneio 500 - ABC1D23");
    EXPECT_EQ(r[i].mensagem.rfind("Prezados TRANSPORTES RAPIDO,\r\n     Pedido: ", 0), 0u) << r[i].mensagem;
    EXPECT_EQ(conta(r[i].mensagem, "     Nota: "), esperadas[i / 2]);
    // The first two e-mails, rows 0 to 3, announce a continuation; the last one does not.
    EXPECT_EQ(conta(r[i].mensagem, "CONTINUE..."), i < 4 ? 1 : 0);
    EXPECT_EQ(r[i].mensagem.find("Nota: 24\r"), std::string::npos);
  }
  EXPECT_NE(r[0].mensagem.find("     Pedido: 8001\r\n     Nota: 1\r\n     Data: 05/01/2026\r\n     Chave de Acesso: " +
                               chave(101) + "\r\n     Peso Bruto: 1250,5 Kg \r\n     Valor Total: R$ 3400,25\r\n\r\n"),
            std::string::npos)
      << r[0].mensagem;
  EXPECT_NE(r[0].mensagem.find("Nota: 10\r\n"), std::string::npos);
  EXPECT_NE(r[2].mensagem.find("Nota: 11\r\n"), std::string::npos) << "the manifest goes on in the next e-mail";
  const std::string empresa = Valor("SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").AsString();
  // The 4 stands for the two line breaks ahead of the company name, so the comparison covers
  // exactly the end of the message.
  EXPECT_EQ(r[4].mensagem.substr(r[4].mensagem.size() - 4 - empresa.size()), "\r\n\r\n" + empresa)
      << "the list, then the company";
  // Grouping by every selected column gives a single row only if all six notifications agree; one
  // differing value would add a second row and fail the comparison. The 000000 shows a creation
  // date stored without a time.
  EXPECT_EQ(Coluna("SELECT ID_PROCESSO_NOTIFICACAO || ',' || TIPO || ',' || REMETENTE || ',' || ENVIADO || ',' || "
                   "TABELA || ',' || CODIGO_EMPRESA || ',' || TO_CHAR(DATA_CRIACAO, 'HH24MISS') || ',' || "
                   "USUARIO_CRIACAO FROM TALVO.NOTIFICACAO GROUP BY ID_PROCESSO_NOTIFICACAO, TIPO, REMETENTE, "
                   "ENVIADO, TABELA, CODIGO_EMPRESA, DATA_CRIACAO, USUARIO_CRIACAO"),
            "3,E,faturamento@demo.com.br,0,TALVO_NFE.NOTA_FISCAL,1,000000," + Valor("SELECT USER FROM DUAL").AsString());
  // One line is logged per e-mail, not per address: three lines for six notifications.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Enviando e-mail para Transportadora ...",
                     "E-mail do Romaneio (500) enviado para Transportadora (TRANSPORTES RAPIDO).",
                     "E-mail do Romaneio (500) enviado para Transportadora (TRANSPORTES RAPIDO).",
                     "E-mail do Romaneio (500) enviado para Transportadora (TRANSPORTES RAPIDO).",
                     "Envio de email para Transportadora finalizado.",
                 }));
}

TEST_F(EmailTransportadora, DoisRomaneiosDoMaiorParaOMenor) {
  romaneio(501, "XYZ9K87");
  notaDoRomaneio(101, 1, "A");
  notaDoRomaneio(102, 2, "A", 501);
  // Manifest 501 joins 500 under key 14. Two manifests with two addresses each give four rows, the
  // first two for 501.
  envia({501});
  const auto r = notificacoes();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].assunto, "Romaneio 501 - XYZ9K87");
  // The "\r" closes the number, so that "Nota: 2" cannot match a longer one such as 20.
  EXPECT_NE(r[0].mensagem.find("Nota: 2\r"), std::string::npos);
  EXPECT_EQ(r[2].assunto, "Romaneio 500 - ABC1D23");
  EXPECT_NE(r[2].mensagem.find("Nota: 1\r"), std::string::npos);
}

TEST_F(EmailTransportadora, CasosSemEmail) {
  notaDoRomaneio(101, 1, "A");
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* desfaz;
    std::size_t linhas;
    const char* log;  ///< the line between the first and the last
  };
  // The first two cases undo their own change so the next starts from a working carrier. The third
  // clears its notifications instead, which the final check for an empty queue needs; its altered
  // template no longer matters once the carrier is not mailed.
  const Caso casos[] = {
      {"no template", "UPDATE TALVO_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = 901",
       "UPDATE TALVO_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = 900", 0,
       "Texto de E-mail da Transportadora (TRANSPORTES RAPIDO) não configurado!"},
      {"no address", "UPDATE TALVO_VEN.ENTIDADE_EMAIL SET ID_ENTIDADE = 7999 WHERE ID_ENTIDADE = 7000",
       "UPDATE TALVO_VEN.ENTIDADE_EMAIL SET ID_ENTIDADE = 7000 WHERE ID_ENTIDADE = 7999", 0,
       "Nenhum e-mail da Transportadora (TRANSPORTES RAPIDO) configurado!"},
      {"template without the list", "UPDATE TALVO.AUTO_TEXTO SET MENSAGEM = 'Segue a carga'",
       "DELETE FROM TALVO.NOTIFICACAO", 2,
       "E-mail do Romaneio (500) enviado para Transportadora (TRANSPORTES RAPIDO)."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(c.preparo);
    envia();
    EXPECT_EQ(notificacoes().size(), c.linhas) << Coluna("SELECT DESTINATARIO || ':' || MENSAGEM FROM TALVO.NOTIFICACAO");
    EXPECT_EQ(log, (std::vector<std::string>{"Enviando e-mail para Transportadora ...", c.log,
                                             "Envio de email para Transportadora finalizado."}));
    if (c.linhas) {
      EXPECT_EQ(notificacoes()[0].mensagem, "Segue a carga");
    }
    Exec(c.desfaz);
  }
  // a carrier that is not mailed: no row, no line
  Exec("UPDATE TALVO_VEN.TRANSPORTADORA SET ENVIAR_EMAIL_TRANSPORTADORA = 0");
  envia();
  EXPECT_TRUE(notificacoes().empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(EmailTransportadora, FalhaNumEnderecoPulaSoEle) {
  notaDoRomaneio(101, 1, "A");
  // the writes of a run: key 15 emptied and its note; then one notification per address
  envia({}, 3);
  const auto r = notificacoes();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].destinatario, "frota@rapido.com.br");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Enviando e-mail para Transportadora ...",
                     "Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário",
                     "E-mail do Romaneio (500) enviado para Transportadora (TRANSPORTES RAPIDO).",
                     "Envio de email para Transportadora finalizado.",
                 }));
}

TEST_F(EmailTransportadora, DepoisDoReenviaEmail) {
  notaDoRomaneio(101, 1, "A");
  // Declining the invoice e-mail does not stop the carrier step: one note still gives one row for
  // each of the two addresses.
  clica("btnReenvia", {{mrNo, "Deseja reenviar o email da nota Fiscal eletrônica?"}});
  EXPECT_EQ(notificacoes().size(), 2u);
}

}  // namespace
}  // namespace edoc
