// Dialogos_test.cpp - the manager's small dialogs as a clerk drives them:
// the observations of the manifest's notes (Yes, No, mixed kinds, a failed
// write at each statement), the retyped invoice number and the key of a
// rejected RPS written into a fake manager NFS-e database.
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"

#include "edoc/tests/EDocSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/vcl/StdCtrls.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// The fixture for the "Observações" dialog. SetUp stores the text 'antes' in every place a save
// can reach, edita drives one whole manager session through the script, and gravadas reads the
// tables back as one string, so a test states its outcome in a single comparison.
class Observacoes : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    // two outgoing notes of manifest 500 being typed; the second NF-e is also an entry invoice's
    for (int id : {101, 102}) {
      Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
           "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE) VALUES (:id, 0, 'D', 1, 1, 1, :id, '1')",
           {{"id", Variant(id)}});
      Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
           "ID_NOTA_FISCAL, OBSERVACOES_CORPO) VALUES (:id, 1, :id, 500, :id, 'antes')",
           {{"id", Variant(id)}});
    }
    // NF-e 102 now hangs on both an outgoing and an entry invoice, whose texts live in different
    // tables and columns. A save that handled only outgoing notes would leave this row at 'antes'.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 102, OBSERVACOES_ADICIONAIS = 'antes' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1009");
  }
  teste::ManagerFalso fake;
  // Joins both tables in a fixed order: outgoing notes as id:text separated by semicolons, then a
  // slash and the entry invoice's text. The untouched state reads "101:antes;102:antes/antes".
  std::string gravadas() {
    return Coluna("SELECT ID_NOTA_FISCAL || ':' || OBSERVACOES_CORPO FROM TALVO_MAT.NOTA_SAIDA "
                  "WHERE ID_NOTA_FISCAL IN (101, 102) ORDER BY 1") +
           "/" + Coluna("SELECT OBSERVACOES_ADICIONAIS FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1009");
  }
  /// The manifest, "Observações", the text typed and "&Grava", answering the question with `resposta`.
  /// falha: the write (counted from the save's first UPDATE) that fails, 0 for none.
  void edita(const std::string& texto, int resposta, int falha = 0) {
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");  // the manifest entry empties it
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // The manager form is scripted twice, here to open the dialog and further down to leave by
    // B_Sair once the dialog is gone. The entries are queued in the order the screens are
    // expected.
    script.On("F_eDoc", [](TCustomForm& f) { UserClick(f, "btnObservacoesRomaneio"); });
    script.On("F_eDocObservacao", [&](TCustomForm& f) {
      EXPECT_EQ(f.Caption(), "Observações");
      EXPECT_EQ(dynamic_cast<TCustomEdit&>(*f.FindComponent("DBMemo1")).Text(), "antes") << "the first one's text";
      UserType(f, "DBMemo1", texto);
      // the save rebuilds the work set first: keys 1 and 10 emptied, the two ids inserted
      platform::db::FailNthWrite(falha ? 4 + falha : 0);
      // The fault is armed just before this click, so only the save's own writes are counted. With
      // falha = 2 the armed number is 4 + 2 = 6: four writes rebuild the work set, and the second
      // one after them fails.
      UserClick(f, "B_Grava");
      // Disarmed as soon as the click returns, so that closing the forms and the inserts of a
      // later edita call cannot hit the simulated failure.
      platform::db::FailNthWrite(0);
    });
    script.Reply(resposta, "Atenção! Existe mais de uma NFe selecionada.");
    if (falha) script.Reply(mrOk, "Problemas ao gravar Observações!\rSimulated write failure");
    script.On("F_eDoc", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    // Done also proves the messages: a question or error box that was expected but did not appear
    // leaves its entry pending, and the test fails with that entry's text.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(F_eDocObservacao, nullptr) << "released";
  }
};

TEST_F(Observacoes, SimGravaEmTodasCadaUmaEmSuaTabela) {
  edita("nova observação", IDYES);
  EXPECT_EQ(gravadas(), "101:nova observação;102:nova observação/nova observação");
}

TEST_F(Observacoes, NaoNadaGrava) {
  edita("nova", IDNO);
  EXPECT_EQ(gravadas(), "101:antes;102:antes/antes");
}

// The four passes share one database with no reset between them. Each pass therefore depends on
// the previous failure having left nothing behind, which edita checks again when it expects the
// memo to open with 'antes'.
TEST_F(Observacoes, FalhaEmCadaEscritaDeixaTudoComoEstava) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    edita("falha", IDYES, n);
    EXPECT_EQ(gravadas(), "101:antes;102:antes/antes");
  }
}

TEST_F(Observacoes, SomenteNotasEmDigitacao) {
  // one cancelled note no longer opens the text to the others
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 102");
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [](TCustomForm& f) {
    UserClick(f, "b_SelecionarTodos");
    // Both refusals show a message and then raise EAbort, which reaches the caller of UserClick.
    // Catching it here lets the same handler go on to the next case: first all ticked with one
    // note cancelled, then none ticked.
    EXPECT_THROW(UserClick(f, "btnObservacoesRomaneio"), platform::EAbort);
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_THROW(UserClick(f, "btnObservacoesRomaneio"), platform::EAbort);
    UserClick(f, "B_Sair");
  });
  // The replies are queued in the order of the two clicks above: the refusal for the cancelled
  // note, then the one for the empty selection.
  script.Reply(mrOk, "Somente é permitido alterar observações de notas fiscais em digitaçao!");
  script.Reply(mrOk, "Selecione uma nota para prosseguir!");
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(gravadas(), "101:antes;102:antes/antes");
}

// ---- the retyped number -----------------------------------------------------------------------

TEST(ValidaNumeroNota, ComparaComoNumero) {
  struct Caso {
    const char* digitado;
    const char* mensagem;  ///< nullptr: closes with OK
  };
  const Caso casos[] = {
      {"123", nullptr},
      {"0123", nullptr},
      {"124", "O Número de Documento informado (124) não corresponde com a Sequencia correta de Numeração das "
              "Notas (123). Por favor, verifique!"},
      {"", "É necessário informar o número da Nota!"},
      {"12a", "O Número de Documento informado (12a) não é um número. Por favor, verifique!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    auto* f = Create<TF_eDocValidaNumeroNota>(nullptr);
    f->v_numero_nota = 123;
    EXPECT_EQ(f->Caption(), "Formulário de Confirmação");
    TScriptedDriver script;
    script.On("F_eDocValidaNumeroNota", [&](TCustomForm& d) {
      UserType(d, "Edit1", c.digitado);
      UserClick(d, "SpeedButton2");
    });
    // A refused number leaves the dialog open, so the script needs a second turn to close it with
    // SpeedButton1; ShowModal then returns mrCancel. An accepted number closes at once with mrOk,
    // and a leftover entry would fail the Done check.
    if (c.mensagem) {
      script.Reply(mrOk, c.mensagem);
      script.On("F_eDocValidaNumeroNota", [](TCustomForm& d) { UserClick(d, "SpeedButton1"); });
    }
    const int r = f->ShowModal();
    f->Free();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(r, c.mensagem ? mrCancel : mrOk);
  }
}

// ---- the key of a rejected RPS ------------------------------------------------------------------

class SetaChave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from sharing the
    // file, and the remove clears one left by an earlier run, on which CREATE TABLE would fail.
    caminho = ::testing::TempDir() + "edoc_nfse_" + std::to_string(::getpid()) + ".db";
    std::filesystem::remove(caminho);
    auto s = platform::oracle::Session::Open(caminho);
    platform::oracle::Binds none;
    s->Execute("CREATE TABLE TspdNFSe (nrps VARCHAR2(20), situacao VARCHAR2(20), nprotocolo VARCHAR2(100), "
               "dtautorizacao DATE, nnota VARCHAR2(20), codverificacao VARCHAR2(20))",
               none);
    // Only the first row should change. The authorised row has the same RPS number and the third
    // has the same status, so an update filtering on just one of the two would alter a wrong row.
    for (const char* l : {"'55', 'REJEITADA', NULL, NULL, NULL, 'X'", "'55', 'AUTORIZADA', 'P1', NULL, '9', 'K'",
                          "'56', 'REJEITADA', NULL, NULL, NULL, 'X'"})
      s->Execute(std::string("INSERT INTO TspdNFSe VALUES (") + l + ")", none);
    platform::os::SetSettingForTest("EdocNFSe", caminho);
  }
  void TearDown() override {
    platform::os::SetSettingForTest("EdocNFSe", std::nullopt);
    std::filesystem::remove(caminho);
  }
  // Opens a session of its own on the file instead of going through the dialog. Null columns come
  // out as empty text between the bars, and sorting by number and status keeps the comparison
  // stable.
  std::string linhas() {
    auto s = platform::oracle::Session::Open(caminho);
    platform::oracle::Binds none;
    auto c = s->Query("SELECT nrps || '|' || situacao || '|' || nprotocolo || '|' || nnota || '|' || codverificacao "
                      "|| '|' || TO_CHAR(dtautorizacao, 'DD/MM/YYYY') FROM TspdNFSe ORDER BY nrps, situacao",
                      none);
    std::string r;
    while (c->Next()) r += (r.empty() ? "" : "\n") + c->Value(0).AsString();
    return r;
  }
  /// The dialog on RPS `rps` with `chave` typed and OK; `mensagens` the dialog's replies in order.
  void aplica(const char* rps, const char* chave, std::vector<std::string> mensagens, bool fica) {
    // With fica true the dialog is expected to survive the message, so a Cancel is queued to end
    // ShowModal; with false it must close by itself after the last message.
    auto* f = Create<TF_eDocSetaChaveNFSe>(nullptr);
    f->edNFSe->SetText(rps);
    TScriptedDriver script;
    script.On("F_eDocSetaChaveNFSe", [&](TCustomForm& d) {
      UserType(d, "edChave", chave);
      UserClick(d, "B_OK");
    });
    for (const std::string& m : mensagens) script.Reply(mrOk, m);
    if (fica) script.On("F_eDocSetaChaveNFSe", [](TCustomForm& d) { UserClick(d, "B_Cancela"); });
    f->ShowModal();
    f->Free();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  std::string caminho;
};

TEST_F(SetaChave, SoARejeitadaDoRps) {
  const std::string antes = linhas();
  aplica("55", "abcdefg", {"Informe a chave!"}, true);
  EXPECT_EQ(linhas(), antes) << "7 characters refused";
  aplica("55", "abcd-xyzw", {"Ok, chave aplicada!"}, false);
  const std::string hoje = platform::FormatDateTime("dd/mm/yyyy", platform::Date());
  // The key is stored in upper case inside the protocol, followed by today's date at midnight and
  // a fixed tail. The row also becomes ENVIADA, takes the RPS number 55 as its note number and
  // loses its verification code 'X'.
  EXPECT_EQ(linhas(), "55|AUTORIZADA|P1|9|K|\n"
                      "55|ENVIADA|ABCD-XYZW_" + hoje + " 00:00:00_1_2705101|55||" + hoje + "\n"
                      "56|REJEITADA|||X|");
  // no rejected row of that RPS: nothing written, and said so
  aplica("57", "ABCDEFGH", {"Nenhum RPS 57 rejeitado foi encontrado no Manager eDoc: a chave não foi aplicada."},
         false);
  EXPECT_EQ(linhas().find("57"), std::string::npos);
}

TEST_F(SetaChave, SemOBancoOErroVaiAoTratadorEODialogoFica) {
  platform::os::SetSettingForTest("EdocNFSe", caminho + ".nao_existe");
  auto* f = Create<TF_eDocSetaChaveNFSe>(nullptr);
  f->edNFSe->SetText("55");
  TScriptedDriver script;
  script.On("F_eDocSetaChaveNFSe", [&](TCustomForm& d) {
    UserType(d, "edChave", "ABCDEFGH");
    // The failure to open the database leaves the click as an exception, and the dialog is still
    // there afterwards, which is why Cancel is needed to end ShowModal.
    EXPECT_THROW(UserClick(d, "B_OK"), platform::Exception);
    UserClick(d, "B_Cancela");
  });
  f->ShowModal();
  f->Free();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_FALSE(std::filesystem::exists(caminho + ".nao_existe")) << "no empty database made";
}

}  // namespace
}  // namespace edoc
