// deps: integrations core suite platform_vcl platform_db platform_oracle platform_os platform_base
// notifications_bench.cpp - the e-mail queue: 1,000 e-mails with two files
// each queued by TF_Notify::notificar (each e-mail with its files in one
// transaction, the key drawn from its sequence, the files read from disk),
// against the same inserts on the raw SQLite API: the same statements as the
// engine writes them, prepared once, values bound, one transaction per
// e-mail, the same files read. Notificar_* / Raw_* is the overhead (aim: 1.5x).
#include "BancoBench.h"

#include "integrations/notifications/U_Notify.h"

#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using platform::Variant;
using integrations::TAnexo;
using integrations::TListaObjetos;
using integrations::TNotificacoes;

// Fixture for both benchmarks: the session's user and the two attachment files on disk. The
// process id is part of the file names, so two runs at the same time don't overwrite or delete
// each other's files. The destructor removes them.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("notifications_bench", false) {
    session->SetUser("DEMO", 1);
    const std::string base = "/tmp/notifications_bench_" + std::to_string(::getpid());
    for (int i = 0; i < 2; ++i) {
      arquivos[i] = base + (i ? ".xml" : ".pdf");
      // The .pdf gets 20000 bytes of 'a' and the .xml 25000 bytes of 'b'. The stream is a
      // temporary, so it is flushed and closed at the end of this statement and the files are
      // complete before anything reads them.
      std::ofstream(arquivos[i], std::ios::binary) << std::string(std::size_t(20000 + 5000 * i), char('a' + i));
    }
    Liga();
  }
  ~Dados() {
    for (const std::string& a : arquivos) std::remove(a.c_str());
  }
  // Empties both tables, attachments first because their rows carry the ID_NOTIFICACAO of an
  // e-mail. Both benchmarks call it after every round with the clock stopped, so each round
  // inserts into empty tables.
  void limpa() {
    platform::oracle::Binds none;
    session->Execute("DELETE FROM TALVO.NOTIFICACAO_ANEXO", none);
    session->Execute("DELETE FROM TALVO.NOTIFICACAO", none);
  }
  std::string arquivos[2];
};

// Built on the first call and shared by both benchmarks, so they work on the same session and
// files. It lives until the program exits.
Dados& dados() {
  static Dados d;
  return d;
}

int emails() { return bench::Tamanho(1000, 2); }

// Builds the input of notificar: one notification per e-mail, each with the same two attachments.
// The values must match what Raw_MilEmails binds or writes into its SQL, or the two sides stop
// storing the same rows.
TListaObjetos<TNotificacoes> lista() {
  Dados& d = dados();
  TListaObjetos<TAnexo> anexos;
  for (const std::string& a : d.arquivos) {
    auto x = std::make_shared<TAnexo>();
    // Keeps what follows the last slash: "/tmp/notifications_bench_42.pdf" gives
    // "notifications_bench_42.pdf", the name the raw side binds too.
    x->nomeArquivo = Variant(a.substr(a.rfind('/') + 1));
    x->caminhoArquivo = Variant(a);
    anexos.Add(x->nomeArquivo.AsString(), x);
  }
  TListaObjetos<TNotificacoes> r;
  for (int i = 0; i < emails(); ++i) {
    auto n = std::make_shared<TNotificacoes>();
    n->chave = Variant(i);
    n->tabela = Variant("TALVO_FIN.TITULO_RECEBER");
    n->remetente = Variant("cobranca@empresa.com.br");
    n->destinatario = Variant("cliente" + std::to_string(i) + "@exemplo.com.br");
    n->assunto = Variant("Boleto <NUMERO>");
    n->mensagem = Variant("Prezado cliente, segue o boleto <NUMERO>: <LISTA_ANEXO>");
    n->codigoEmpresa = Variant(1);
    n->idProcesso = Variant(1);
    n->Entidade->idEntidade = Variant(i + 1);
    // The tag's value for e-mail 7 is "1007"; the raw side binds the finished text, "Boleto 1007",
    // for the same row.
    n->Entidade->adicionarTag(Variant("<NUMERO>"), Variant(std::to_string(1000 + i)));
    n->Entidade->adicionarTag(Variant("<LISTA_ANEXO>"), Variant());
    n->ListaAnexos = anexos;
    r.Add(std::to_string(i), n);
  }
  return r;
}

void Notificar_MilEmails(benchmark::State& state) {
  Dados& d = dados();
  auto* form = platform::vcl::Create<integrations::TF_Notify>(nullptr);
  // Built once before the loop, so the cost of making the list stays out of the measured time.
  const TListaObjetos<TNotificacoes> l = lista();
  for (auto _ : state) {
    if (!form->notificar(l)) {
      state.SkipWithError("notificar failed");
      break;
    }
    state.PauseTiming();
    d.limpa();
    state.ResumeTiming();
  }
  delete form;
  state.counters["emails"] = emails();
}
BENCHMARK(Notificar_MilEmails)->Unit(benchmark::kMillisecond);

std::string le(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs on the session's own connection, so both sides share one database. Preparing happens before
// the loop; reading the files is inside it, once per e-mail.
void Raw_MilEmails(benchmark::State& state) {
  Dados& d = dados();
  sqlite3* db = d.session->NativeHandle();
  // NativeText turns the Oracle text into the text SQLite is given. The translated string is a
  // temporary, which is enough because SQLite keeps no pointer to it after preparing.
  auto prepara = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, d.session->NativeText(sql).c_str(), -1, &st, nullptr);
    return st;
  };
  sqlite3_stmt* seq = prepara("SELECT TALVO.SQ_NOTIFICACAO.NEXTVAL FROM DUAL");
  // Binding below is by number, and SQLite numbers named parameters in order of first appearance:
  // :ID is 1, :REMETENTE 2, up to :CHAVE 6. Moving a parameter in this text means renumbering the
  // binds.
  sqlite3_stmt* linha = prepara(
      "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO,"
      " REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA, TENTATIVAS)"
      " VALUES (:ID, 1, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0,"
      " 'TALVO_FIN.TITULO_RECEBER', :CHAVE, 1, 0)");
  sqlite3_stmt* anexo = prepara(
      "INSERT INTO TALVO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"
      " VALUES (TALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID, :ANEXO, :NOME)");
  // With no transaction open, SAVEPOINT starts one and releasing that outermost savepoint commits
  // it, which gives one transaction per e-mail.
  sqlite3_stmt* inicio = prepara("SAVEPOINT raw");
  sqlite3_stmt* fim = prepara("RELEASE raw");
  const std::string nomes[2] = {d.arquivos[0].substr(d.arquivos[0].rfind('/') + 1),
                                d.arquivos[1].substr(d.arquivos[1].rfind('/') + 1)};
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. That is required here, since
  // several callers pass strings that are gone once the statement ends.
  auto texto = [](sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  };
  for (auto _ : state) {
    for (int i = 0; i < emails(); ++i) {
      const std::string conteudo[2] = {le(d.arquivos[0]), le(d.arquivos[1])};
      sqlite3_step(seq);
      // The column has to be read before the reset, which ends the row. The reset then lets the
      // next step draw a new key.
      const sqlite3_int64 id = sqlite3_column_int64(seq, 0);
      sqlite3_reset(seq);
      sqlite3_step(inicio);
      sqlite3_reset(inicio);
      sqlite3_bind_int64(linha, 1, id);
      texto(linha, 2, "cobranca@empresa.com.br");
      texto(linha, 3, "cliente" + std::to_string(i) + "@exemplo.com.br");
      texto(linha, 4, "Boleto " + std::to_string(1000 + i));
      texto(linha, 5, "Prezado cliente, segue o boleto " + std::to_string(1000 + i) + ": " + nomes[0] + "; " + nomes[1]);
      texto(linha, 6, std::to_string(i));
      sqlite3_step(linha);
      sqlite3_reset(linha);
      // Both attachment rows reuse the key drawn for the e-mail, inside the same savepoint as its
      // row.
      for (int a = 0; a < 2; ++a) {
        sqlite3_bind_int64(anexo, 1, id);
        sqlite3_bind_text(anexo, 2, conteudo[a].data(), int(conteudo[a].size()), SQLITE_TRANSIENT);
        texto(anexo, 3, nomes[a]);
        sqlite3_step(anexo);
        sqlite3_reset(anexo);
      }
      sqlite3_step(fim);
      sqlite3_reset(fim);
    }
    state.PauseTiming();
    d.limpa();
    state.ResumeTiming();
  }
  // The connection belongs to the session and outlives this function, so the statements are
  // released here one by one.
  for (sqlite3_stmt* st : {seq, linha, anexo, inicio, fim}) sqlite3_finalize(st);
  state.counters["emails"] = emails();
}
BENCHMARK(Raw_MilEmails)->Unit(benchmark::kMillisecond);

}  // namespace
