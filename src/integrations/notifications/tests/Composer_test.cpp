// Composer_test.cpp - the notification composer driven as a person would:
// the recipients grid by process, the lookups, the selection buttons, the
// attachments, the validation and the send with the address registry.
#include "integrations/notifications/U_Notify.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "core/tests/TelaSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace integrations {
namespace {

using platform::Variant;
using namespace platform::vcl;
namespace fs = std::filesystem;

// Drives the real form against seeded rows: SetUp fills the tables, abre collects the parties and
// opens the composer over them, and sessao shows it modally while a script clicks, types and
// answers dialogs. Results are then read back from outside the form: grade from the recipients
// data set, fila and emails by query through the session, mensagens from the dialog transcript. A
// test that opens a second composer deletes the first one and clears entidades itself, because
// abre overwrites the pointer and appends to the list.
class Composer : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    // The expectations below depend on these rows. 9001 has four addresses, two of them FI, 9002
    // has none and 9003 has one CP. 9010 is the party tied to user DEMO, so its address turns up
    // among the senders. Another address for 9001 would break the size checks of 4 in
    // FalhasAoEnviar.
    const char* linhas[] = {
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, NOME) VALUES (9001, 1, 501, 'ALFA LTDA')",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, NOME) VALUES (9002, 1, 502, 'BETA SA')",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, NOME) VALUES (9003, 1, 503, 'GAMA ME')",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, NOME) VALUES (9010, 1, 510, 'DEMO')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (1, 9001, 'FI', 'fin1@alfa.com.br')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (2, 9001, 'CO', 'vendas@alfa.com.br')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (3, 9001, 'FI', 'fin2@alfa.com.br')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (4, 9001, 'EX', 'export@alfa.com.br')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (5, 9003, 'CP', 'compras@gama.com.br')",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL VALUES (6, 9010, 'PE', 'demo@empresa.com.br')",
        "INSERT INTO TALVO.PROCESSO_NOTIFICACAO VALUES (1, 'BOLETO', 'cobranca@empresa.com.br')",
        "INSERT INTO TALVO.PROCESSO_NOTIFICACAO VALUES (2, 'PEDIDO DE COMPRA', 'compras@empresa.com.br')",
        "INSERT INTO TALVO.AUTO_TEXTO VALUES (1, 1, 'Boleto em aberto', 'Seu boleto está em aberto.')",
        "INSERT INTO TALVO.AUTO_TEXTO VALUES (2, 1, 'Boleto vencido', 'Seu boleto venceu.')",
        "INSERT INTO TALVO.AUTO_TEXTO VALUES (3, 2, 'Pedido', 'Segue o pedido.')",
        "UPDATE TALVO_RH.FUNCIONARIO SET ID_ENTIDADE = 9010 WHERE USERNAME = 'DEMO'",
    };
    for (const char* l : linhas) Exec(l);
    // Starting at 100 keeps drawn numbers clear of the seeded ids 1 to 6, and an address
    // registered with one sorts after them in emails, which orders by id.
    Exec("DROP SEQUENCE TALVO_VEN.SQ_ENTIDADE_EMAIL");
    Exec("CREATE SEQUENCE TALVO_VEN.SQ_ENTIDADE_EMAIL START WITH 100");
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    pasta = fs::temp_directory_path() / ("composer_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    // Exactly 8 characters, which AnexosDoComposer expects to see as "8 bytes". The temporary
    // stream closes at the end of the statement, so the file is complete before a test attaches
    // it.
    std::ofstream(pasta / "Boleto.pdf", std::ios::binary) << "%PDF-1.4";
    // The address and text lookups open this shared search form, and the scripts reach its query
    // through the same global, so it must exist before a test clicks a lookup button.
    Application->CreateForm(core::F_PesquisaGlobal2);
  }
  void TearDown() override {
    // The form was created without an owner, so the fixture has to delete it. A test that never
    // called abre, such as ValidarEmail, leaves the pointer null and the delete does nothing.
    delete form;
    FreeAndNil(core::F_PesquisaGlobal2);
    // Removes the whole folder, including files that single tests add, such as BOLETO.PDF.
    fs::remove_all(pasta);
    TelaSuite::TearDown();
  }

  /// The composer for the process over the parties (each with the variable <NOME>).
  void abre(double processo, std::vector<int> ids, bool anexos = true) {
    // Appends to whatever entidades already holds. Opening twice for 9001 without a Clear in
    // between would hand the composer that party twice.
    for (int id : ids) {
      // The value differs per party, so a sent body proves whose variables were used: "Prezado
      // <NOME>" becomes "Prezado Cliente 9001" for one and "Prezado Cliente 9002" for the other.
      auto e = std::make_shared<TEntidade>();
      e->idEntidade = Variant(id);
      e->adicionarTag(Variant("<NOME>"), Variant("Cliente " + std::to_string(id)));
      entidades.Add(std::to_string(id), e);
    }
    // Overwrites the pointer without deleting an earlier form; the caller does that first.
    form = Create<TF_Notify>(nullptr);
    form->gerenciarNotificacoes(processo, "TALVO_FIN.TITULO_RECEBER", entidades, 1, anexos);
  }
  /// Shows the composer modally with the steps; the last step closes it unless the send did.
  void sessao(TScriptedDriver& script) {
    // ShowModal returns once the form has closed, and the script's steps run during the call. The
    // checks after it therefore catch steps or answers that were never used, as well as an error
    // raised by the script.
    form->ShowModal();
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(script.Error(), "");
  }
  /// Each grid row: "selected|code|name|e-mail".
  std::vector<std::string> grade() {
    std::vector<std::string> r;
    platform::db::TDataSet& md = *form->mdDestinatarios;
    // Walks the data set itself, so the current record moves and ends on the first row. A step
    // that needs another row current must click it again after calling this.
    for (md.First(); !md.Eof(); md.Next())
      r.push_back(md.FieldByName("SELECIONADO").AsString() + "|" + md.FieldByName("CODIGO_CLIENTE").AsString() + "|" +
                  md.FieldByName("RAZAO_SOCIAL").AsString() + "|" + md.FieldByName("EMAIL").AsString());
    md.First();
    return r;
  }
  TcxGridColumn* coluna(const char* campo) {
    return form->grdDestinatariosDBTableView1->GetColumnByFieldName(campo);
  }
  // Here registro counts from 0, while the row given to UserClickCell counts from 1:
  // digitaEmail(1, ...) and UserClickCell(f, "grdDestinatarios", 2, ...) both mean the second
  // party.
  void digitaEmail(int registro, const std::string& texto) {
    form->grdDestinatariosDBTableView1->UserSetValue(registro, coluna("EMAIL"), Variant(texto));
    // Stores the edited record, so that the data set and not just the grid editor has the new
    // address.
    form->mdDestinatarios->Post();
  }
  /// Each queued e-mail: "key|to|subject|body|files".
  std::vector<std::string> fila() {
    std::vector<std::string> r;
    platform::oracle::Binds b;
    auto c = session->Query(
        "SELECT N.CHAVE, N.DESTINATARIO, N.ASSUNTO, N.MENSAGEM, N.REMETENTE,"
        " (SELECT COUNT(*) FROM TALVO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO)"
        " FROM TALVO.NOTIFICACAO N ORDER BY N.ID_NOTIFICACAO",
        b);
    while (c->Next())
      r.push_back(c->Value(0).AsString() + "|" + c->Value(1).AsString() + "|" + c->Value(2).AsString() + "|" +
                  c->Value(3).AsString() + "|" + c->Value(4).AsString() + "|" + c->Value(5).AsString());
    return r;
  }
  std::vector<std::string> emails(int entidade) {
    std::vector<std::string> r;
    platform::oracle::Binds b{{"e", Variant(entidade)}};
    auto c = session->Query(
        "SELECT TIPO_MAIL || ' ' || EMAIL FROM TALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :e ORDER BY ID_ENTIDADE_EMAIL",
        b);
    while (c->Next()) r.push_back(c->Value(0).AsString());
    return r;
  }
  /// Subject and body typed, then the send asked.
  static void preencheEEnvia(TCustomForm& f) {
    UserType(f, "edtAssunto", "Boleto");
    UserType(f, "meMensagens", "Prezado <NOME>");
    UserClick(f, "btnEnviar");
  }
  /// The message dialogs shown, in order.
  static std::vector<std::string> mensagens() {
    std::vector<std::string> r;
    // Confirmation questions count as messages too, so a refused send yields two entries: "Deseja
    // Enviar as Notificações?" and then the reason.
    for (const TranscriptEntry& e : Transcript())
      if (e.kind == DialogKind::MessageDlg) r.push_back(e.text);
    return r;
  }
  // Gives an empty text when no message was shown, since back() on an empty list is undefined. The
  // result is copied before the temporary list goes.
  static std::string ultimaMensagem() { return mensagens().empty() ? "" : mensagens().back(); }

  TListaObjetos<TEntidade> entidades;
  TF_Notify* form = nullptr;
  fs::path pasta;
};

// The grid by process: FI for 1, CP for 2, none for others; a party without address still has its row.
TEST_F(Composer, GradePorProcesso) {
  struct Caso {
    double processo;
    std::vector<std::string> esperado;
  };
  // Process 1 joins the two FI addresses of 9001 with ";" in id order and leaves out its CO and EX
  // ones. Process 2 finds just the CP address of 9003. Process 7 matches no kind, so the three
  // rows stay with an empty address.
  const Caso casos[] = {
      {1,
       {"1|501|ALFA LTDA|fin1@alfa.com.br;fin2@alfa.com.br", "1|502|BETA SA|", "1|503|GAMA ME|"}},
      {2, {"1|501|ALFA LTDA|", "1|502|BETA SA|", "1|503|GAMA ME|compras@gama.com.br"}},
      {7, {"1|501|ALFA LTDA|", "1|502|BETA SA|", "1|503|GAMA ME|"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.processo);
    entidades.Clear();
    // Null in the first round, where the delete does nothing; later rounds drop the previous
    // case's form before abre replaces the pointer.
    delete form;
    abre(c.processo, {9001, 9002, 9003});
    EXPECT_EQ(grade(), c.esperado);
  }
  // The sender list: the process's default first, then the user's own addresses.
  std::vector<std::string> remetentes;
  // The form left by the loop is the one for process 7, which has no row in PROCESSO_NOTIFICACAO,
  // so the user's own address stands alone.
  for (form->qryRemetente->First(); !form->qryRemetente->Eof(); form->qryRemetente->Next())
    remetentes.push_back(form->qryRemetente->FieldByName("REMETENTE_DEFAULT").AsString());
  EXPECT_EQ(remetentes, (std::vector<std::string>{"demo@empresa.com.br"})) << "process 7 has no default";
  delete form;
  entidades.Clear();
  abre(1, {9001});
  EXPECT_EQ(form->cbRemetente->Text(), "cobranca@empresa.com.br");
  EXPECT_EQ(coluna("CODIGO_CLIENTE")->Caption, "Código");
  EXPECT_TRUE(form->pnlAnexo->Visible());
  // Without the attachments panel the message box gains its space: 378 is 130 more than 248.
  EXPECT_EQ(form->meMensagens->Height(), 248);
  delete form;
  abre(1, {}, false);
  EXPECT_FALSE(form->pnlAnexo->Visible());
  EXPECT_EQ(form->meMensagens->Height(), 378);
}

// Two parties sent with a shared file: one e-mail each, variables per party, the sender chosen;
// a new address registered in small letters, one the party has in other capitals not.
TEST_F(Composer, EnviaERegistraEnderecos) {
  abre(1, {9001, 9002});
  TScriptedDriver script;
  script.On("F_Notify", [&](TCustomForm& f) {
    UserClick(f, "btnAnexarArquivo");
    digitaEmail(0, "fin1@alfa.com.br;FIN2@Alfa.com.br; Novo@Alfa.com.br");
    digitaEmail(1, "contato@beta.com.br");
    UserSelect(f, "cbRemetente", 1);
    preencheEEnvia(f);
  });
  // Answers are scripted after the step that causes them, in the order the dialogs appear: first
  // the file for btnAnexarArquivo, then the question asked by btnEnviar.
  script.ReplyFile((pasta / "Boleto.pdf").string(), 1);
  script.Reply(mrYes, "Deseja Enviar as Notificações?");
  sessao(script);
  EXPECT_EQ(ultimaMensagem(), "Notificações Geradas com Sucesso!");
  // A successful send closes the form by itself, which is why this script has no closing step.
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(fila(), (std::vector<std::string>{
                        "9001|fin1@alfa.com.br;FIN2@Alfa.com.br; Novo@Alfa.com.br|Boleto|Prezado Cliente 9001|"
                        "demo@empresa.com.br|1",
                        "9002|contato@beta.com.br|Boleto|Prezado Cliente 9002|demo@empresa.com.br|1"}));
  EXPECT_EQ(emails(9001), (std::vector<std::string>{"FI fin1@alfa.com.br", "CO vendas@alfa.com.br", "FI fin2@alfa.com.br",
                                                    "EX export@alfa.com.br", "FI novo@alfa.com.br"}));
  EXPECT_EQ(emails(9002), std::vector<std::string>{"FI contato@beta.com.br"});
}

// Each validation message in its order; the form stays open with what was typed and nothing is written.
TEST_F(Composer, ValidacaoMantemAFormAberta) {
  struct Caso {
    const char* nome;
    const char* assunto;
    const char* mensagem;
    bool semRemetente;
    const char* email;
    const char* esperado;
  };
  const Caso casos[] = {
      {"sem mensagem", "Boleto", "  ", false, "a@b.io", "É Necessário Informar uma Mensagem para a Entidade: 9001 - ALFA LTDA!"},
      {"sem remetente", "Boleto", "Oi", true, "a@b.io", "É Necessário Informar o Remetente para a Entidade: 9001 - ALFA LTDA!"},
      {"sem assunto", " ", "Oi", false, "a@b.io", "É Necessário Informar o Assunto para a Entidade: 9001 - ALFA LTDA!"},
      {"sem e-mail", "Boleto", "Oi", false, "  ", "É Necessário informar o Email para a Entidade: 9001 - ALFA LTDA!"},
      {"e-mail inválido", "Boleto", "Oi", false, "a@b.io;c@d", "Email Inválido para a Entidade: 9001 - ALFA LTDA!"},
      {"termina em ;", "Boleto", "Oi", false, "a@b.io;", "Email Inválido para a Entidade: 9001 - ALFA LTDA!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    entidades.Clear();
    delete form;
    abre(1, {9001});
    // The check after the session compares the complete list of messages, so those of the previous
    // case must be gone.
    ClearTranscript();
    TScriptedDriver script;
    script.On("F_Notify", [&](TCustomForm& f) {
      digitaEmail(0, c.email);
      if (c.semRemetente) form->cbRemetente->SetKeyValue(Variant(""));
      UserType(f, "edtAssunto", c.assunto);
      UserType(f, "meMensagens", c.mensagem);
      UserClick(f, "btnEnviar");
    });
    script.Reply(mrYes, "Deseja Enviar");
    // Runs after the refusal, in the same modal session. It has to close the form, because a
    // refused send leaves it open and ShowModal would not return.
    script.On("F_Notify", [&](TCustomForm& f) {
      EXPECT_TRUE(f.Visible()) << "the form stays open";
      EXPECT_EQ(form->meMensagens->Text(), c.mensagem) << "the typed message is kept";
      f.Close();
    });
    sessao(script);
    EXPECT_EQ(mensagens(), (std::vector<std::string>{"Deseja Enviar as Notificações?", c.esperado}));
    EXPECT_TRUE(fila().empty());
  }
  // A party without any address, sent selected: the e-mail message.
  entidades.Clear();
  delete form;
  abre(1, {9002});
  TScriptedDriver script;
  script.On("F_Notify", [&](TCustomForm& f) { preencheEEnvia(f); });
  script.Reply(mrYes, "Deseja Enviar");
  script.On("F_Notify", [](TCustomForm& f) { f.Close(); });
  sessao(script);
  // The transcript still holds the messages of the last case above, so just the newest one is
  // compared.
  EXPECT_EQ(ultimaMensagem(), "É Necessário informar o Email para a Entidade: 9002 - BETA SA!");
}

// ValidarEmail is static, so no composer is opened. The trace names the address, which tells the
// table rows apart when one fails.
TEST_F(Composer, ValidarEmail) {
  struct Caso {
    const char* email;
    bool valido;
  };
  const Caso casos[] = {
      {"fin1@alfa.com.br", true},
      {"a@b.io", true},  // under 8 characters: valid
      {"a@b.c", true},
      {"", false},
      {"ab.io", false},          // no "@"
      {"a@b@c.io", false},       // two
      {"a@bio", false},          // no "."
      {".a@b.io", false},        // edges
      {"a@b.io.", false},
      {"@ab.io", false},
      {"ab.io@", false},
      {"a.@b.io", false},        // beside "@"
      {"a@.b.io", false},
      {"joão@b.io", false},      // forbidden characters
      {"JOÃO@B.IO", false},
      {"a;b@c.io", false},
      {"a/b@c.io", false},
      {"a˜b@c.io", false},
      {"a²@c.io", false},
      {"a(b)@c.io", false},
      {"a_b-c@d.io", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.email);
    EXPECT_EQ(TF_Notify::ValidarEmail(c.email), c.valido);
  }
}

// Nothing selected: the warning, nothing written; the selection buttons over mixed rows.
TEST_F(Composer, SelecaoDeDestinatarios) {
  abre(1, {9001, 9002, 9003});
  TScriptedDriver script;
  // The first character of each grade row is its selection mark, so "010" means that just the
  // second of the three parties is selected.
  auto marcas = [&] {
    std::string r;
    for (const std::string& l : grade()) r += l.substr(0, 1);
    return r;
  };
  script.On("F_Notify", [&](TCustomForm& f) {
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_EQ(marcas(), "000");
    UserClick(f, "btnEnviar");
  });
  script.Reply(mrYes, "Deseja Enviar");
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(ultimaMensagem(), "ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.");
    // Row 2, column 0 is the mark of the second party; the click turns "000" into "010", and the
    // inversion that follows gives "101".
    UserClickCell(f, "grdDestinatarios", 2, 0);
    EXPECT_EQ(marcas(), "010");
    UserClick(f, "b_InverterSelecao");
    EXPECT_EQ(marcas(), "101");
    UserClick(f, "b_SelecionarTodos");
    EXPECT_EQ(marcas(), "111");
    UserClick(f, "btnEnviar");
  });
  // Answering no stops the send although three parties are selected. The form stays open, so the
  // next step closes it.
  script.Reply(mrNo, "Deseja Enviar");
  script.On("F_Notify", [&](TCustomForm& f) { f.Close(); });
  sessao(script);
  EXPECT_TRUE(fila().empty());
}

// The address lookup leaves out the process's kind and names the others; the choice is appended.
TEST_F(Composer, LocalizaEmailEAssunto) {
  abre(1, {9001, 9002});
  TScriptedDriver script;
  // Filled inside the lookup step and compared after the session, so it must outlive the script's
  // steps.
  std::vector<std::string> vistos;
  script.On("F_Notify", [&](TCustomForm& f) {
    // Makes 9001 the current row, since the address button works on the current party.
    UserClickCell(f, "grdDestinatarios", 1, 1);
    UserClick(f, "btnEmailDestinatario");
  });
  script.On("F_PesquisaGlobal2", [&](TCustomForm&) {
    auto& q = *core::F_PesquisaGlobal2->Query;
    for (q.First(); !q.Eof(); q.Next())
      vistos.push_back(q.FieldByName("Email").AsString() + " " + q.FieldByName("Tipo de Email").AsString());
    // The walk above ended past the last record, so the wanted one has to be made current before
    // OK takes it.
    ASSERT_TRUE(q.Locate("Email", Variant("vendas@alfa.com.br")));
    core::F_PesquisaGlobal2->B_OKClick(nullptr);
  });
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(grade()[0], "1|501|ALFA LTDA|fin1@alfa.com.br;fin2@alfa.com.br;vendas@alfa.com.br");
    UserClickCell(f, "grdDestinatarios", 2, 1);
    UserClick(f, "btnEmailDestinatario");
  });
  // The lookup opens even with nothing to offer. Cancelling must leave the address of 9002 empty,
  // without a stray ";".
  script.On("F_PesquisaGlobal2", [&](TCustomForm&) {
    EXPECT_TRUE(core::F_PesquisaGlobal2->Query->IsEmpty()) << "BETA has no address";
    core::F_PesquisaGlobal2->B_CancelaClick(nullptr);
  });
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(grade()[1], "1|502|BETA SA|");
    // Typed first to show that a chosen text is added on a new line below the existing message,
    // whereas the subject is set to the chosen one.
    UserType(f, "meMensagens", "Linha digitada");
    UserClick(f, "btnLocalizarAssunto");
  });
  script.On("F_PesquisaGlobal2", [&](TCustomForm&) {
    auto& q = *core::F_PesquisaGlobal2->Query;
    EXPECT_EQ(q.RecordCount(), 2) << "only the process's texts";
    ASSERT_TRUE(q.Locate("Código", Variant(2)));
    core::F_PesquisaGlobal2->B_OKClick(nullptr);
  });
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(form->edtAssunto->Text(), "Boleto vencido");
    EXPECT_EQ(form->meMensagens->Text(), "Linha digitada\r\nSeu boleto venceu.");
    f.Close();
  });
  sessao(script);
  // The FI addresses are missing because that is the kind process 1 has already put in the grid.
  EXPECT_EQ(vistos, (std::vector<std::string>{"vendas@alfa.com.br Comercial", "export@alfa.com.br Exportação"}));
}

// One file twice under other capitals is refused; removing takes the selected row and its attachment.
TEST_F(Composer, AnexosDoComposer) {
  // Needs a file system that tells capitals apart. On another one this would overwrite Boleto.pdf
  // with 5 bytes and the "8 bytes" check below would fail.
  std::ofstream(pasta / "BOLETO.PDF", std::ios::binary) << "outro";
  abre(1, {9001});
  // No such file is written to the folder: adicionarAnexo takes the record as given, including its
  // size text.
  TAnexo previo;
  previo.nomeArquivo = Variant("previo.txt");
  previo.caminhoArquivo = Variant((pasta / "previo.txt").string());
  previo.tamanhoArquivo = Variant("3 bytes");
  ASSERT_TRUE(form->adicionarAnexo(previo, 9001));
  // Refused although the party differs, 0 instead of 9001: the name alone decides, across the
  // whole list.
  EXPECT_FALSE(form->adicionarAnexo(previo, 0));
  TScriptedDriver script;
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(form->lvAnexosDBTableView1->RecordCount(), 1) << "listed when shown";
    UserClick(f, "btnAnexarArquivo");
    UserClick(f, "btnAnexarArquivo");
  });
  script.ReplyFile((pasta / "Boleto.pdf").string(), 1);
  script.ReplyFile((pasta / "BOLETO.PDF").string(), 1);
  script.On("F_Notify", [&](TCustomForm& f) {
    EXPECT_EQ(ultimaMensagem(), "ATENÇÃO: O Arquivo \" BOLETO.PDF\" já foi anexado. Por favor verifique.");
    ASSERT_EQ(form->listaAnexos().Count(), 2);
    EXPECT_EQ(form->listaAnexos().Objects(1)->idEntidade.AsInteger(), 0) << "bound to no party";
    EXPECT_EQ(form->listaAnexos().Objects(1)->tamanhoArquivo.AsString(), "8 bytes");
    // Row 1 is previo.txt, attached before the form was shown. Removing it moves Boleto.pdf from
    // index 1 to 0, which shows that grid and list lose the same entry.
    UserClickCell(f, "lvAnexos", 1, 0);
    UserClick(f, "btnRemoverAnexo");
    EXPECT_EQ(form->lvAnexosDBTableView1->RecordCount(), 1);
    ASSERT_EQ(form->listaAnexos().Count(), 1);
    EXPECT_EQ(form->listaAnexos().Strings(0), "Boleto.pdf");
    f.Close();
  });
  sessao(script);
}

// A send whose queue fails keeps the form and registers nothing; a failed registration is reported.
TEST_F(Composer, FalhasAoEnviar) {
  abre(1, {9001});
  // Armed after abre, so that the first write of the send is the one that fails. The count is
  // global, and the step after the failure resets it with 0.
  platform::db::FailNthWrite(1);
  TScriptedDriver script;
  script.On("F_Notify", [&](TCustomForm& f) {
    digitaEmail(0, "novo@alfa.com.br");
    preencheEEnvia(f);
  });
  script.Reply(mrYes, "Deseja Enviar");
  script.On("F_Notify", [&](TCustomForm& f) {
    platform::db::FailNthWrite(0);
    EXPECT_EQ(ultimaMensagem(), "Erro ao gerar Notificação. Erro: Simulated write failure");
    EXPECT_TRUE(f.Visible());
    f.Close();
  });
  sessao(script);
  EXPECT_TRUE(fila().empty());
  EXPECT_EQ(emails(9001).size(), 4u) << "nothing registered";

  // The queue takes it; the registration's insert fails: reported, nothing registered, the queue kept.
  ClearTranscript();
  TScriptedDriver outro;
  outro.On("F_Notify", [&](TCustomForm& f) {
    // Armed right before the click so that counting starts with this send. No file is attached, so
    // write 1 is the queue row and write 2 the new address.
    platform::db::FailNthWrite(2);  // the row, then the address
    // Nothing is typed again: the same form is shown a second time and still has the subject,
    // message and address from the failed send.
    UserClick(f, "btnEnviar");
  });
  outro.Reply(mrYes, "Deseja Enviar");
  sessao(outro);
  platform::db::FailNthWrite(0);
  // The question, the failed registration and the success. A registration error is reported but
  // does not undo the queued e-mail or hold back the success message.
  ASSERT_EQ(mensagens().size(), 3u);
  EXPECT_EQ(mensagens()[1],
            "Não foi possível registrar o e-mail novo@alfa.com.br para a Entidade: 9001 - ALFA LTDA! Erro: Simulated "
            "write failure");
  EXPECT_EQ(ultimaMensagem(), "Notificações Geradas com Sucesso!");
  EXPECT_EQ(fila().size(), 1u);
  EXPECT_EQ(emails(9001).size(), 4u);
}

// A selected party missing from the caller's list ends the send before anything is written.
TEST_F(Composer, EntidadeForaDaLista) {
  abre(1, {9001});
  entidades.Clear();
  TListaObjetos<TEntidade> vazia;
  // Prepares the same form again with a list that lacks 9001; the row for that party is then added
  // by hand, since the composer builds its rows from the list.
  form->gerenciarNotificacoes(1, "TALVO_FIN.TITULO_RECEBER", vazia, 1, true);
  platform::db::TDataSet& md = *form->mdDestinatarios;
  md.Append();
  md.FieldByName("SELECIONADO").SetAsInteger(1);
  md.FieldByName("ID_ENTIDADE").SetAsFloat(9001);
  // A valid address, with the subject and message typed later, gets the send past the field
  // checks, so the missing party is what stops it.
  md.FieldByName("EMAIL").SetAsString("a@b.io");
  md.Post();
  TScriptedDriver script;
  script.On("F_Notify", [&](TCustomForm& f) { preencheEEnvia(f); });
  script.Reply(mrYes, "Deseja Enviar");
  script.On("F_Notify", [](TCustomForm& f) { f.Close(); });
  sessao(script);
  EXPECT_EQ(ultimaMensagem(), "Erro: Entidade 9001 não está na lista de entidades.");
  EXPECT_TRUE(fila().empty());
}

}  // namespace
}  // namespace integrations
