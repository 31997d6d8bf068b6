// Numeracao_test.cpp - the numbering step of pre-printed forms on invoice
// 1901 of company 3, whose items move stock rows 51 and 52 (53 is another's).
#include "print_layouts/NumeraNotaEntrada.h"

#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoNotaEntrada.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include <chrono>
#include <optional>
#include <thread>

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>

namespace print_layouts::teste {
namespace {

using platform::Variant;

// Exercises NumeraNotaEntrada, which takes the company's highest form number plus one and writes
// it to the number table, the invoice, the stock rows of its items and the caller's list row.
// Tests on this fixture seed the rows, open the header and usually a list row, call the step and
// compare Estado, a one-line snapshot of the tables. They cover the numbers given, refusals, a
// failure at each write and a transaction the caller already holds. A second fixture opens two
// sessions on one database file to test how the table lock orders them.
class Numeracao : public ImpressaoSuite {
 protected:
  // Items 190101 and 190102 point to stock rows 51 and 52. Row 53 and company 9 are controls: they
  // must still hold 11 and 500 after the step, which shows that its updates stay within the
  // invoice and its company.
  void SetUp() override {
    ImpressaoSuite::SetUp();
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = 51 WHERE SEQUENCIAL_ITEM_ENTRADA = 190101");
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = 52 WHERE SEQUENCIAL_ITEM_ENTRADA = 190102");
    for (int m : {51, 52, 53})
      Exec("INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE (SEQUENCIAL_MATERIAL, CODIGO_MATERIAL, DOCUMENTO) "
           "VALUES (:m, 7101, 11)",
           {{"m", Variant(m)}});
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (9, 500)");
  }
  // Replaces the rows of company 3; an empty list leaves the company without any numbering.
  void Sequencias(std::initializer_list<double> valores) {
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA_SEQUENCIA WHERE CODIGO_EMPRESA = 3");
    for (double v : valores)
      Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (3, :v)",
           {{"v", Variant(v)}});
  }
  // Opened anew for each call, after the seeds, so that it carries the mark and number the invoice
  // has at that moment.
  std::unique_ptr<platform::db::TQuery> Cabecalho() {
    return AbreConsulta(nullptr,
                        "SELECT uso_interno, nota_entrada, codigo_empresa, sequencial_nota_entrada "
                        "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                        kNota);
  }
  /// The list row: the invoice in a query with cached updates.
  std::unique_ptr<platform::db::TQuery> Lista() {
    auto q = std::make_unique<platform::db::TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.SetText("SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    // Cached updates keep a posted change in the query until it is applied, so UpdatesPending
    // tells whether the step left something behind.
    q->SetCachedUpdates(true);
    q->Open();
    return q;
  }
  /// Invoice number, mark, property; the company's table values; the documents of rows 51, 52, 53.
  std::string Estado() {
    // Joins the first column of the result with commas. A null value and an empty result both read
    // "<null>", so the snapshot does not tell them apart.
    auto lista = [&](const std::string& sql) {
      platform::db::TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.SetText(sql);
      q.Open();
      std::string r;
      for (; !q.Eof(); q.Next()) {
        if (!r.empty()) r += ',';
        r += q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
      }
      return r.empty() ? std::string("<null>") : r;
    };
    // For example "1235/I/77 seq 1235 doc 1235,1235,11": number, mark and property, then the
    // company's rows, then the stock documents. NVL makes a missing mark or property show as "-",
    // and the ORDER BY clauses keep the text stable. The documents are read without a filter, so a
    // stray write to row 53 shows.
    return lista("SELECT NOTA_ENTRADA || '/' || NVL(USO_INTERNO, '-') || '/' || "
                 "NVL(TO_CHAR(ID_PROPRIEDADE_RURAL), '-') FROM TALVO_MAT.NOTA_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901") +
           " seq " +
           lista("SELECT SEQUENCIA_NOTA FROM TALVO_MAT.NOTA_SAIDA_SEQUENCIA WHERE CODIGO_EMPRESA = 3 "
                 "ORDER BY SEQUENCIA_NOTA") +
           " doc " + lista("SELECT DOCUMENTO FROM TALVO_MAT.CONTA_CORRENTE_ESTOQUE ORDER BY SEQUENCIAL_MATERIAL");
  }
};

// One run of the step: the rows and marks to seed, the number it must return and the Estado it
// must leave.
struct Caso {
  const char* nome;
  std::vector<double> sequencias;  ///< the company's rows in the table
  const char* usoInterno;          ///< nullptr: never printed
  std::optional<double> propriedade;
  // Deletes the invoice's items first, so that no stock row belongs to it.
  bool semItens;
  double esperado;
  const char* estado;
};

// The next number is the maximum plus one, not the row count or the last row: 10, 57, 33 gives 58,
// and the three rows all become 58. A result of 1000000 or 2000000 is passed over, so 999999 leads
// to 1000001, while 99999 leads to 100000, which is kept.
const Caso kCasos[] = {
    // a reprint runs nothing and returns what is stored
    {"reimpressao", {100}, "I", std::nullopt, false, 4520, "4520/I/- seq 100 doc 11,11,11"},
    {"reimpressao sem linha", {}, "X", 77, false, 4520, "4520/X/- seq <null> doc 11,11,11"},
    // first print: max + 1 in the invoice, every row of the company and the invoice's stock rows
    {"1234", {1234}, nullptr, std::nullopt, false, 1235, "1235/I/- seq 1235 doc 1235,1235,11"},
    {"varias linhas", {10, 57, 33}, nullptr, std::nullopt, false, 58, "58/I/- seq 58,58,58 doc 58,58,11"},
    {"999999 salta 1000000", {999999}, nullptr, std::nullopt, false, 1000001,
     "1000001/I/- seq 1000001 doc 1000001,1000001,11"},
    {"1999999 salta 2000000", {1999999}, nullptr, std::nullopt, false, 2000001,
     "2000001/I/- seq 2000001 doc 2000001,2000001,11"},
    {"99999 de seis digitos fica", {99999}, nullptr, std::nullopt, false, 100000,
     "100000/I/- seq 100000 doc 100000,100000,11"},
    {"com propriedade", {1234}, nullptr, 77, false, 1235, "1235/I/77 seq 1235 doc 1235,1235,11"},
    {"sem itens", {1234}, nullptr, std::nullopt, true, 1235, "1235/I/- seq 1235 doc 11,11,11"},
};

TEST_F(Numeracao, Tabela) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // The cases share one database, so numbers, invoice and documents are put back before each of
    // them.
    Sequencias({});
    for (double v : c.sequencias)
      Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (3, :v)",
           {{"v", Variant(v)}});
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 4520, ID_PROPRIEDADE_RURAL = NULL, USO_INTERNO = :u "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
         {{"u", c.usoInterno ? Variant(c.usoInterno) : Variant::Null()}});
    Exec("UPDATE TALVO_MAT.CONTA_CORRENTE_ESTOQUE SET DOCUMENTO = 11");
    // The deletion is not undone inside the loop, so a case placed after this one would run
    // without items too.
    if (c.semItens) Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");  // last case
    auto cab = Cabecalho();
    auto lista = Lista();
    EXPECT_EQ(NumeraNotaEntrada(lista.get(), *cab, c.propriedade, "/*PRG# 1688*/"), c.esperado);
    EXPECT_EQ(Estado(), c.estado);
    // A reprint leaves the list row at the stored 4520; a first print shows the new number there
    // as well.
    EXPECT_EQ(lista->FieldByName("NOTA_ENTRADA").AsFloat(), c.usoInterno ? 4520 : c.esperado);
    EXPECT_FALSE(lista->UpdatesPending());
    EXPECT_EQ(Valor("SELECT SEQUENCIA_NOTA FROM TALVO_MAT.NOTA_SAIDA_SEQUENCIA WHERE CODIGO_EMPRESA = 9").AsFloat(),
              500);
  }
}

// Without a row of the company the invoice would be numbered 0 and marked printed: refused.
TEST_F(Numeracao, EmpresaSemNumeracaoRecusa) {
  Sequencias({});
  auto cab = Cabecalho();
  auto lista = Lista();
  // Taken before the call, so the refusal is held against the real starting state.
  const std::string antes = Estado();
  try {
    NumeraNotaEntrada(lista.get(), *cab, std::nullopt, {});
    // FAIL records the failure and returns from the test; it is not a platform::Exception, so the
    // handler below does not swallow it.
    FAIL() << "numbered";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Não há numeração de formulário cadastrada para a empresa 3: a nota não foi numerada nem "
                           "impressa.");
  }
  EXPECT_EQ(Estado(), antes);
  // The tables alone would not show a number left in the list row's own buffer.
  EXPECT_EQ(lista->FieldByName("NOTA_ENTRADA").AsFloat(), 4520);
  EXPECT_FALSE(lista->UpdatesPending());
}

// Each write of the step failing in turn: table, invoice and movements as before, the list row
// without the number; the first run without a failure numbers.
TEST_F(Numeracao, FalhaEmCadaEscrita) {
  Sequencias({1234});
  const std::string antes = Estado();
  int n = 1;
  // Each pass makes a later write fail: n = 1 the first, n = 2 the second, and so on. The loop
  // ends at the first n beyond the step's writes, so it needs no change when the step gains or
  // loses one.
  for (;; ++n) {
    SCOPED_TRACE(n);
    // Bounds the loop should the step keep failing for some other reason.
    ASSERT_LT(n, 20);
    auto cab = Cabecalho();
    auto lista = Lista();
    // Armed after the seeds and the two queries, just before the call, so the count starts with
    // the step's own writes.
    platform::db::FailNthWrite(n);
    try {
      // A property is passed so that its column takes part in the writes as well.
      EXPECT_EQ(NumeraNotaEntrada(lista.get(), *cab, 77, {}), 1235);
      platform::db::FailNthWrite(0);
      break;
    } catch (const platform::Exception&) {
      // Disarmed before the state is read, and on the success path too, so the injection does not
      // reach later statements.
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Estado(), antes);
      EXPECT_EQ(lista->FieldByName("NOTA_ENTRADA").AsFloat(), 4520);
      EXPECT_FALSE(lista->UpdatesPending());
    }
  }
  // Shows that at least one failure really fired; an injection that did nothing would succeed at n
  // = 1 and prove nothing.
  EXPECT_GT(n, 1);
  EXPECT_EQ(Estado(), "1235/I/77 seq 1235 doc 1235,1235,11");
}

// The caller's open transaction is not committed by the step.
TEST_F(Numeracao, NaoConfirmaOQueOChamadorTemAberto) {
  Sequencias({1234});
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  ASSERT_NE(db, nullptr);
  db->StartTransaction();
  // Work of the caller's own, left uncommitted when the step is called.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 9999 WHERE CODIGO_EMPRESA = 9");
  auto cab = Cabecalho();
  // With no list row to update, the step still numbers the invoice in the tables.
  EXPECT_EQ(NumeraNotaEntrada(static_cast<platform::db::TDataSet*>(nullptr), *cab, std::nullopt, {}), 1235);
  // Takes back the step's writes together with the caller's. Had the step committed, the snapshot
  // below would show 1235 instead of 4520.
  db->Rollback();
  EXPECT_EQ(Estado(), "4520/-/- seq 1234 doc 11,11,11");
}

// The list row's post of the number runs the row's BeforePost (the header's checks), with or without
// a pending edit of the clerk's own; a refusal numbers nothing.
TEST_F(Numeracao, APostagemDaLinhaEValidada) {
  struct Caso {
    const char* nome;
    bool editando;
    bool recusa;
    const char* estado;
  } casos[] = {
      {"linha em consulta", false, false, "1235/I/- seq 1235 doc 1235,1235,11"},
      {"linha em consulta recusada", false, true, "4520/-/- seq 1234 doc 11,11,11"},
      {"edicao pendente", true, false, "1235/I/- seq 1235 doc 1235,1235,11"},
      {"edicao pendente recusada", true, true, "4520/-/- seq 1234 doc 11,11,11"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Sequencias({1234});
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 4520, USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Exec("UPDATE TALVO_MAT.CONTA_CORRENTE_ESTOQUE SET DOCUMENTO = 11");
    auto cab = Cabecalho();
    auto lista = Lista();
    int validacoes = 0;
    // A local copy that the handler reads by reference, so it can be switched off after the step.
    bool recusa = c.recusa;
    lista->BeforePost = [&](platform::db::TDataSet&) {
      ++validacoes;
      // An exception from BeforePost stops the post, which is how a header check refuses the row.
      if (recusa) throw platform::Exception("recusada");
    };
    // Leaves the row in edit state, as when the clerk has begun a change and not yet posted it.
    if (c.editando) lista->Edit();
    try {
      // A refused case has to throw: if the call returned instead, its number would not match -1
      // and the test would fail.
      EXPECT_EQ(NumeraNotaEntrada(lista.get(), *cab, std::nullopt, {}), c.recusa ? -1 : 1235);
    } catch (const platform::Exception& e) {
      EXPECT_TRUE(c.recusa) << e.what();
      EXPECT_EQ(lista->FieldByName("NOTA_ENTRADA").AsFloat(), 4520);
    }
    // Once in each of the four cases: the checks are neither skipped nor run twice when an edit
    // was already open.
    EXPECT_EQ(validacoes, 1);
    EXPECT_EQ(Estado(), c.estado);
    EXPECT_FALSE(lista->UpdatesPending());
    // Asserted because the second post below means nothing if the step left the row without its
    // handler.
    ASSERT_TRUE(lista->BeforePost);
    // The handler now lets the row through, so the next post tests its presence and not its
    // refusal.
    recusa = false;
    lista->Edit();
    lista->Post();
    EXPECT_EQ(validacoes, 2) << "the handler stays";
    // Drops the change that this last post put in the cache.
    lista->CancelUpdates();
  }
}

// Two connections on one database file: invoices 1 and 2 of company 1, its last number 100.
class NumeracaoDuasConexoes : public ::testing::Test {
 protected:
  // The sessions need a real file in common for one to lock out the other. The first creates the
  // database there before the second opens it, and apaga clears leftovers beforehand.
  void SetUp() override {
    apaga();
    a = suite::CreateDatabase(path);
    b = platform::oracle::Session::Open(path);
    a->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (1, 100)", none);
    for (const char* n : {"1", "2"})
      a->Execute(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                             "NOTA_ENTRADA) VALUES (") + n + ", 1, 7)",
                 none);
    database.DatabaseName = "Data_Base";
  }
  void TearDown() override {
    // The component holds a plain pointer to a session, so it is detached before the sessions go;
    // the files are removed once both are closed.
    database.SetHandle(nullptr);
    a.reset();
    b.reset();
    apaga();
  }
  void apaga() {
    // Covers the database, its "-seq" companion and the side files SQLite may leave next to them.
    // Names that do not exist are harmless, as the result of remove is ignored.
    for (const char* x : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"}) std::remove((path + x).c_str());
  }
  /// Numbers the invoice on the session, as the layouts do on "Data_Base".
  double Numera(platform::oracle::Session& s, double nota) {
    database.SetHandle(&s);
    // Detaches the session even when the numbering throws. Being declared before the header query,
    // it is destroyed after it, so the query closes while its session is still attached.
    struct Solta {
      platform::db::TDatabase& d;
      ~Solta() { d.SetHandle(nullptr); }
    } solta{database};
    auto cab = AbreConsulta(nullptr,
                            "SELECT uso_interno, nota_entrada, codigo_empresa, sequencial_nota_entrada FROM "
                            "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                            nota);
    return NumeraNotaEntrada(static_cast<platform::db::TDataSet*>(nullptr), *cab, std::nullopt, {});
  }
  /// The company's number; invoice 2's number and mark.
  std::string Estado() {
    // Read through the first session whichever one did the numbering, so a number given by the
    // second shows here once it is committed. The inner select relies on the table holding a
    // single row.
    auto c = a->Query("SELECT (SELECT SEQUENCIA_NOTA FROM TALVO_MAT.NOTA_SAIDA_SEQUENCIA) || ' ' || NOTA_ENTRADA "
                      "|| '/' || NVL(USO_INTERNO, '-') FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2",
                      none);
    return c->Next() ? c->Value(0).AsString() : "<none>";
  }

  // The process id keeps test runs going on at the same time on separate files.
  const std::string path = "/tmp/numeracao_" + std::to_string(::getpid()) + ".db";
  platform::oracle::Binds none;
  std::unique_ptr<platform::oracle::Session> a, b;
  platform::db::TDatabase database;
};

// 100 + 1 for the first session, then 101 + 1 for the second, which must read what the first
// committed and not a value of its own.
TEST_F(NumeracaoDuasConexoes, ASegundaTomaOProximoNumero) {
  EXPECT_EQ(Numera(*a, 1), 101);
  EXPECT_EQ(Numera(*b, 2), 102);
  EXPECT_EQ(Estado(), "102 102/I");
}

// The first connection holds the table's lock while it numbers: the second waits for it and
// reads the number the first wrote.
TEST_F(NumeracaoDuasConexoes, ASegundaEsperaATrava) {
  a->StartTransaction();
  a->Execute("BEGIN LOCK TABLE TALVO_MAT.NOTA_SAIDA_SEQUENCIA IN EXCLUSIVE MODE; END;", none);
  // Written but not yet committed: without the wait, the second session would still see 100 and
  // give out 101 again.
  a->Execute("UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 101", none);
  // Commits from another thread, since the main one is blocked inside Numera until the lock is
  // released.
  std::thread primeira([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    a->Commit();
  });
  double n = 0;
  // The macro catches whatever is thrown, so join is still reached; destroying a thread that was
  // not joined would end the whole program.
  EXPECT_NO_THROW(n = Numera(*b, 2));
  primeira.join();
  EXPECT_EQ(n, 102);
  EXPECT_EQ(Estado(), "102 102/I");
}

// Past the connection's busy time the second gives up with a clear message, nothing numbered.
TEST_F(NumeracaoDuasConexoes, PassadoOTempoDeEsperaRecusa) {
  a->StartTransaction();
  a->Execute("BEGIN LOCK TABLE TALVO_MAT.NOTA_SAIDA_SEQUENCIA IN EXCLUSIVE MODE; END;", none);
  // Shortens the second session's wait to 50 ms. The first keeps its lock until the rollback
  // further down, so the wait is bound to run out.
  sqlite3_busy_timeout(b->NativeHandle(), 50);
  try {
    Numera(*b, 2);
    // Records the failure without leaving the test, so the first session's rollback still runs.
    ADD_FAILURE() << "numbered";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "A numeração de formulários está em uso por outra estação há mais tempo que o permitido: "
                           "a nota não foi numerada nem impressa. Tente imprimir de novo.");
  }
  a->Rollback();
  // The refused attempt must end its own transaction, or it would stay open on a connection that
  // goes on being used.
  EXPECT_FALSE(b->InTransaction());
  EXPECT_EQ(Estado(), "100 7/-");
  // the lock free again, the same connection numbers
  EXPECT_EQ(Numera(*b, 2), 101);
}

// The tag is passed with its comment signs here and goes into the statement as it stands.
TEST(NumeracaoSql, Textos) {
  EXPECT_EQ(SqlProximaNota("/*PRG# 1688*/"),
            "Select /*PRG# 1688*/ Max(sequencia_nota) + 1 proxima_nota\n  from talvo_mat.nota_saida_sequencia \n"
            " where codigo_empresa = :empresa \n");
  const std::string sem = SqlNumeracao({}, false);
  EXPECT_NE(sem.find(" UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA \n"), std::string::npos);
  // Without a property the column is left out altogether, so numbering does not overwrite a
  // property the invoice already has.
  EXPECT_EQ(sem.find("ID_PROPRIEDADE_RURAL"), std::string::npos);
  EXPECT_NE(SqlNumeracao({}, true).find("ID_PROPRIEDADE_RURAL = :id_propriedade_rural"), std::string::npos);
}

}  // namespace
}  // namespace print_layouts::teste
