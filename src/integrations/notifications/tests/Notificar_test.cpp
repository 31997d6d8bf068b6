// Notificar_test.cpp - the e-mail queue: rows and files written per e-mail,
// all or nothing, the variables, the size text.
#include "integrations/notifications/U_Notify.h"

#include "core/tests/TelaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace integrations {
namespace {

using platform::Variant;
using namespace platform::vcl;
namespace fs = std::filesystem;

// Fixture for the queue itself: nova and anexo build the objects, the form queues them, and fila
// and erros read back the rows written and the error boxes shown.
class Notificar : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    pasta = fs::temp_directory_path() / ("notificar_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    // The length is given because the content holds a NUL: 4 letters and 3 raw bytes make 7.
    // ColunasDaFila compares the stored file with these same bytes.
    escreve("a.pdf", std::string("%PDF\0\x01\xff", 7));
    escreve("b.xml", "<b/>");
    escreve("c.txt", "ccc");
    form = Create<TF_Notify>(nullptr);
  }
  void TearDown() override {
    delete form;
    fs::remove_all(pasta);
    TelaSuite::TearDown();
  }
  void escreve(const std::string& nome, const std::string& bytes) {
    std::ofstream(pasta / nome, std::ios::binary) << bytes;
  }
  // Without entidade the file has no party and goes with any e-mail. The size text comes from the
  // form, so this can be called only after SetUp has created it. The file need not exist: a
  // missing one gets the text "-1 bytes" and fails later, in notificar.
  std::shared_ptr<TAnexo> anexo(const std::string& nome, Variant entidade = Variant()) {
    auto a = std::make_shared<TAnexo>();
    a->nomeArquivo = Variant(nome);
    a->caminhoArquivo = Variant((pasta / nome).string());
    a->tamanhoArquivo = Variant(form->getTamanhoArquivoFormatado((pasta / nome).string()));
    a->idEntidade = entidade;
    return a;
  }
  std::shared_ptr<TNotificacoes> nova(int entidade, std::string assunto = "Boleto",
                                      std::string mensagem = "Segue") {
    auto n = std::make_shared<TNotificacoes>();
    // The key differs from the party so that a mix-up of the two would show: party 10 has key
    // 1000.
    n->chave = Variant(entidade * 100);
    n->tabela = Variant("TALVO_FIN.TITULO_RECEBER");
    n->remetente = Variant("cobranca@empresa.com.br");
    n->destinatario = Variant("cliente@exemplo.com.br;outro@exemplo.com.br");
    n->assunto = Variant(assunto);
    n->mensagem = Variant(mensagem);
    n->codigoEmpresa = Variant(1);
    n->idProcesso = Variant(1);
    // The party that decides which files go along: those with no party, with party 0, or with this
    // same one.
    n->Entidade->idEntidade = Variant(entidade);
    return n;
  }
  /// Each queued e-mail: "subject|body|file; file" in id order.
  std::vector<std::string> fila() {
    std::vector<std::string> r;
    platform::oracle::Binds b;
    auto c = session->Query("SELECT ID_NOTIFICACAO, ASSUNTO, MENSAGEM FROM TALVO.NOTIFICACAO ORDER BY 1", b);
    while (c->Next()) {
      std::string linha = c->Value(1).AsString() + "|" + c->Value(2).AsString() + "|";
      // A second query per row, bound to its id, lists the files in the order they were written.
      // An e-mail without files ends in a bare "|".
      platform::oracle::Binds ba{{"id", c->Value(0)}};
      auto a = session->Query(
          "SELECT NOME_ARQUIVO FROM TALVO.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :id ORDER BY ID_NOTIFICACAO_ANEXO",
          ba);
      bool primeiro = true;
      while (a->Next()) {
        linha += (primeiro ? "" : "; ") + a->Value(0).AsString();
        primeiro = false;
      }
      r.push_back(linha);
    }
    return r;
  }
  // Counts only the error boxes in the transcript of dialogs; other kinds of message are ignored.
  int erros() {
    int n = 0;
    for (const TranscriptEntry& e : Transcript()) n += e.type == TMsgDlgType::mtError;
    return n;
  }

  fs::path pasta;
  TF_Notify* form = nullptr;
};

// The Part's cases: which files go with which e-mail, and the variables.
TEST_F(Notificar, AnexosEVariaveis) {
  struct Caso {
    const char* nome;
    const char* mensagem;
    std::vector<std::pair<const char*, int>> anexos;  // file, party (-1 unset)
    std::vector<std::pair<const char*, const char*>> tags;
    // In the form that fila returns: subject, body, files.
    const char* esperado;
  };
  // The e-mail is for party 10 in all cases. A file of party 20 is left out, and the list variable
  // then becomes empty text, not the "?" given as its value. Variables are replaced in the order
  // added: <A> gives "[<B>]", then <B> turns that into "[fim]". With <NOME> given twice, the first
  // replaces both places, whatever their case, and leaves nothing for the second.
  const Caso casos[] = {
      // which files
      {"anexo sem entidade vai", "<LISTA_ANEXO>", {{"a.pdf", -1}}, {{"<LISTA_ANEXO>", ""}}, "Boleto|a.pdf|a.pdf"},
      {"anexo de entidade 0 vai", "x", {{"a.pdf", 0}}, {}, "Boleto|x|a.pdf"},
      {"anexo da própria entidade vai", "x", {{"a.pdf", 10}}, {}, "Boleto|x|a.pdf"},
      {"anexo de outra entidade fica", "<LISTA_ANEXO>", {{"a.pdf", 20}}, {{"<LISTA_ANEXO>", "?"}}, "Boleto||"},
      {"dois anexos, em ordem", "Anexos: <LISTA_ANEXO>.", {{"b.xml", -1}, {"a.pdf", 10}},
       {{"<LISTA_ANEXO>", ""}}, "Boleto|Anexos: b.xml; a.pdf.|b.xml; a.pdf"},
      // the variables
      {"lista em minúsculas", "<lista_anexo>", {{"a.pdf", -1}}, {{"<LISTA_ANEXO>", ""}}, "Boleto|a.pdf|a.pdf"},
      {"variável duas vezes: a primeira vale", "<nome> e <NOME>", {}, {{"<NOME>", "Ana"}, {"<NOME>", "Bia"}},
       "Boleto|Ana e Ana|"},
      {"valor com a variável seguinte", "<A>", {}, {{"<A>", "[<B>]"}, {"<B>", "fim"}}, "Boleto|[fim]|"},
      {"sem variáveis", "<A> fica", {}, {}, "Boleto|<A> fica|"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The files go first, because their rows refer to the e-mail by its id.
    Exec("DELETE FROM TALVO.NOTIFICACAO_ANEXO");
    Exec("DELETE FROM TALVO.NOTIFICACAO");
    auto n = nova(10, "Boleto", c.mensagem);
    for (auto [arquivo, entidade] : c.anexos) {
      Variant dono;
      // -1 leaves the Variant unset, which is a different case from party 0, though both send the
      // file.
      if (entidade >= 0) dono = Variant(entidade);
      n->ListaAnexos.Add(arquivo, anexo(arquivo, dono));
    }
    for (auto [variavel, valor] : c.tags) n->Entidade->adicionarTag(Variant(variavel), Variant(valor));
    TListaObjetos<TNotificacoes> lista;
    lista.Add("1000", n);
    EXPECT_TRUE(form->notificar(lista));
    // Compares the whole queue, so an extra row would fail the case as well as a wrong one.
    EXPECT_EQ(fila(), std::vector<std::string>{c.esperado});
  }
  EXPECT_EQ(erros(), 0);
}

// The row's columns, and the bytes of a file as they are.
TEST_F(Notificar, ColunasDaFila) {
  auto n = nova(10, "Boleto <N>", "Prezado <N>");
  n->Entidade->adicionarTag(Variant("<N>"), Variant("José"));
  n->ListaAnexos.Add("a.pdf", anexo("a.pdf"));
  TListaObjetos<TNotificacoes> lista;
  lista.Add("1000", n);
  ASSERT_TRUE(form->notificar(lista));
  platform::oracle::Binds b;
  auto c = session->Query(
      "SELECT ID_PROCESSO_NOTIFICACAO, USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO,"
      " TABELA, CHAVE, CODIGO_EMPRESA, DATA_CRIACAO - SYSDATE FROM TALVO.NOTIFICACAO",
      b);
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->Value(0).AsInteger(), 1);
  EXPECT_EQ(c->Value(1).AsString(), suite::kDemoUser);
  EXPECT_EQ(c->Value(2).AsString(), "E");
  EXPECT_EQ(c->Value(3).AsString(), "cobranca@empresa.com.br");
  // The recipients are stored as one text, unsplit; separating them is left to the sending side.
  EXPECT_EQ(c->Value(4).AsString(), "cliente@exemplo.com.br;outro@exemplo.com.br");
  EXPECT_EQ(c->Value(5).AsString(), "Boleto José");
  EXPECT_EQ(c->Value(6).AsString(), "Prezado José");
  // 0 marks the row as pending, and together with type "E" it is what the sender looks for.
  EXPECT_EQ(c->Value(7).AsInteger(), 0);
  EXPECT_EQ(c->Value(8).AsString(), "TALVO_FIN.TITULO_RECEBER");
  EXPECT_EQ(c->Value(9).AsString(), "1000");
  EXPECT_EQ(c->Value(10).AsInteger(), 1);
  // The difference of two Oracle dates is in days, so 1.0 / 24 allows an hour either way.
  EXPECT_LT(std::abs(c->Value(11).AsFloat()), 1.0 / 24);
  EXPECT_FALSE(c->Next());
  // The query needs no condition, as this test queues a single file.
  EXPECT_EQ(Valor("SELECT ANEXO FROM TALVO.NOTIFICACAO_ANEXO").AsString(), std::string("%PDF\0\x01\xff", 7));
  EXPECT_FALSE(session->InTransaction()) << "its own transaction committed";
}

// One list of files for three parties: each gets the common ones and only its own.
TEST_F(Notificar, TresEntidades) {
  TListaObjetos<TAnexo> anexos;
  anexos.Add("a.pdf", anexo("a.pdf"));
  anexos.Add("b.xml", anexo("b.xml", Variant(10)));
  anexos.Add("c.txt", anexo("c.txt", Variant(20)));
  TListaObjetos<TNotificacoes> lista;
  for (int entidade : {10, 20, 30}) {
    auto n = nova(entidade, "Boleto", "<LISTA_ANEXO>");
    // The variable gets no value, yet the list of files still takes its place in the body.
    n->Entidade->adicionarTag(Variant("<LISTA_ANEXO>"), Variant());
    // The three e-mails are given the same list; the choice by party is made when queueing. Party
    // 10 gets a.pdf and b.xml, party 20 gets a.pdf and c.txt, and party 30 only the common a.pdf.
    n->ListaAnexos = anexos;
    lista.Add(std::to_string(entidade), n);
  }
  EXPECT_TRUE(form->notificar(lista));
  EXPECT_EQ(fila(), (std::vector<std::string>{"Boleto|a.pdf; b.xml|a.pdf; b.xml", "Boleto|a.pdf; c.txt|a.pdf; c.txt",
                                              "Boleto|a.pdf|a.pdf"}));
}

// An empty list gives false, the same result as a failure, so the result alone does not tell a
// caller which of the two happened.
TEST_F(Notificar, ListaVaziaNaoGravaNada) {
  TListaObjetos<TNotificacoes> lista;
  EXPECT_FALSE(form->notificar(lista));
  EXPECT_TRUE(fila().empty());
}

// A file that cannot be read queues nothing for its e-mail; the next one is queued; the result is false.
TEST_F(Notificar, ArquivoIlegivelNaoEnfileira) {
  auto ruim = nova(10, "Primeiro");
  ruim->ListaAnexos.Add("a.pdf", anexo("a.pdf"));
  // This file was never written to the folder. It comes after a readable one, so the e-mail's row
  // and its first file must not remain in the queue either.
  ruim->ListaAnexos.Add("sumiu.pdf", anexo("sumiu.pdf"));
  auto boa = nova(20, "Segundo");
  boa->ListaAnexos.Add("a.pdf", anexo("a.pdf"));
  TListaObjetos<TNotificacoes> lista;
  lista.Add("1", ruim);
  lista.Add("2", boa);
  EXPECT_FALSE(form->notificar(lista));
  EXPECT_EQ(fila(), std::vector<std::string>{"Segundo|Segue|a.pdf"});
  ASSERT_EQ(erros(), 1);
  // rfind with position 0 matches only at the start, so this checks the beginning of the text and
  // leaves the system's reason open.
  EXPECT_EQ(Transcript().back().text.rfind("Erro ao gerar Notificação. Erro: ", 0), 0u) << Transcript().back().text;
}

// Every write of an e-mail failing in turn: that e-mail leaves nothing, one box, false; the next is queued.
TEST_F(Notificar, FalhaEmCadaEscrita) {
  // Builds a new list for every round, so no round depends on what notificar did to the objects of
  // the one before.
  auto montar = [&] {
    TListaObjetos<TNotificacoes> lista;
    auto n = nova(10, "Primeiro");
    n->ListaAnexos.Add("a.pdf", anexo("a.pdf"));
    n->ListaAnexos.Add("b.xml", anexo("b.xml"));
    lista.Add("1", n);
    lista.Add("2", nova(20, "Segundo"));
    return lista;
  };
  // With 0 nothing fails and the writes are only counted. This first run shows how many there are.
  platform::db::FailNthWrite(0);
  ASSERT_TRUE(form->notificar(montar()));
  const int escritas = platform::db::WritesSeen();
  ASSERT_GE(escritas, 4) << "row and two files, then the second row";
  // The box expected for each failing write: the e-mail's row has one text, its two files another.
  const char* caixas[] = {"Erro ao gerar Notificação. Erro: ", "Erro ao gerar Anexo Notificação. Erro: ",
                          "Erro ao gerar Anexo Notificação. Erro: "};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    Exec("DELETE FROM TALVO.NOTIFICACAO_ANEXO");
    Exec("DELETE FROM TALVO.NOTIFICACAO");
    // Clears the boxes of the previous round, so that exactly one error can be expected below.
    ClearTranscript();
    const TListaObjetos<TNotificacoes> lista = montar();
    // The last four writes are the first e-mail's row, its two files and the second row, so
    // counting from the end allows for others before them. With 4 writes, k = 1 to 3 fails writes
    // 1 to 3. It is armed after the deletes, which would otherwise be counted.
    platform::db::FailNthWrite(escritas - 4 + k);
    EXPECT_FALSE(form->notificar(lista));
    platform::db::FailNthWrite(0);
    EXPECT_EQ(fila(), std::vector<std::string>{"Segundo|Segue|"});
    ASSERT_EQ(erros(), 1);
    EXPECT_EQ(Transcript().back().text, std::string(caixas[k - 1]) + "Simulated write failure");
  }
}

// Inside the caller's transaction the rows join it: nothing committed, and a failure breaks nothing.
TEST_F(Notificar, TransacaoDoChamador) {
  // The log row stands for the caller's own work, done in the same transaction before anything is
  // queued.
  session->StartTransaction();
  Exec("INSERT INTO TALVO.TESTE_LOG VALUES ('do chamador')");
  TListaObjetos<TNotificacoes> lista;
  lista.Add("1", nova(10));
  EXPECT_TRUE(form->notificar(lista));
  EXPECT_TRUE(session->InTransaction()) << "the caller's transaction is still open";
  EXPECT_EQ(fila().size(), 1u);
  session->Rollback();
  EXPECT_TRUE(fila().empty()) << "the row went with the caller's rollback";

  session->StartTransaction();
  Exec("INSERT INTO TALVO.TESTE_LOG VALUES ('do chamador')");
  auto n = nova(10);
  n->ListaAnexos.Add("a.pdf", anexo("a.pdf"));
  lista.Clear();
  lista.Add("1", n);
  // Armed after the log row is written, so the failure falls inside notificar.
  platform::db::FailNthWrite(2);
  EXPECT_FALSE(form->notificar(lista));
  platform::db::FailNthWrite(0);
  // A failure must undo only the e-mail's own writes. If notificar rolled back the whole
  // transaction, the caller's log row would be lost and the commit below would have nothing to
  // save.
  ASSERT_TRUE(session->InTransaction());
  session->Commit();
  // One row, not two: the first was rolled back above and only the second was committed.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.TESTE_LOG").AsInteger(), 1);
  EXPECT_TRUE(fila().empty());
}

// The size text: thresholds, two decimals, the locale's separator (the mask shows no digit for 0).
TEST_F(Notificar, TamanhoFormatado) {
  struct Caso {
    std::int64_t bytes;
    const char* esperado;
  };
  // A unit starts just above its limit, not at it: 1024 is still bytes and 1025 is 1 Kb, as 1025 /
  // 1024 is 1.00 to two decimals and the zeros are not shown. 1536 / 1024 gives "1,5".
  const Caso casos[] = {
      {0, " bytes"},          {1024, "1024 bytes"},     {1025, "1 Kb"},
      {1536, "1,5 Kb"},        {1048576, "1024 Kb"},     {1048577, "1 Mb"},
      {1073741824, "1024 Mb"}, {1073741825, "1 Gb"},     {1610612736, "1,5 Gb"},
  };
  const fs::path f = pasta / "tamanho.bin";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bytes);
    { std::ofstream(f, std::ios::binary); }
    // resize_file needs an existing file, so the line before creates it, empty.
    fs::resize_file(f, std::uintmax_t(c.bytes));  // sparse: no gigabyte written
    EXPECT_EQ(TF_Notify::TamanhoArquivoBytes(f.string()), c.bytes);
    EXPECT_EQ(form->getTamanhoArquivoFormatado(f.string()), c.esperado);
  }
  // A file that is not there gives -1, and the text simply carries that number with the unit of
  // the smallest size.
  EXPECT_EQ(TF_Notify::TamanhoArquivoBytes((pasta / "nada").string()), -1);
  EXPECT_EQ(form->getTamanhoArquivoFormatado((pasta / "nada").string()), "-1 bytes");
  // The separator is read when the text is made, so the same form follows the change. The setting
  // is shared by the whole process and has to be restored at the end, or later tests would see a
  // point.
  platform::FormatSettings().DecimalSeparator = '.';
  fs::resize_file(f, 1536);
  EXPECT_EQ(form->getTamanhoArquivoFormatado(f.string()), "1.5 Kb");
  platform::RestoreDefaultFormatSettings();
}

}  // namespace
}  // namespace integrations
