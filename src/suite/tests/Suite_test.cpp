// Suite_test.cpp - schemas, package routines, demo data and atomic commits.
#include "suite/Suite.h"

#include "suite/OndeFalta.h"
#include "suite/Registry.h"

#include "platform/oracle/ForeignKeys.h"
#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::oracle;

namespace {

std::string scalar(Session& s, const std::string& sql, Binds b = {}) {
  auto c = s.Query(sql, b);
  if (!c->Next()) return "<none>";
  const Variant v = c->Value(0);
  return v.IsNull() ? "<null>" : v.AsString();
}

struct TempFile {
  std::string path;
  explicit TempFile(const char* stem)
      : path((std::filesystem::temp_directory_path() /
              (std::string(stem) + "_" + std::to_string(::getpid()) + ".db")).string()) {
    remove();
  }
  ~TempFile() { remove(); }
  void remove() const {
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"}) std::filesystem::remove(path + suffix);
  }
};

class Suite : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetSettingForTest("SenhaRoleAplicacao", std::string("senha-de-teste"));
    s = suite::CreateDatabase(":memory:");
    suite::LoadDemoData(*s);
  }
  void TearDown() override { os::SetSettingForTest("SenhaRoleAplicacao", std::nullopt); }
  std::unique_ptr<Session> s;
};

}  // namespace

TEST_F(Suite, ConnectionStatementsAndSessionRoutines) {
  Binds none;
  s->Execute("SET ROLE TALVO_USER IDENTIFIED BY \"senha-de-teste\"", none);
  EXPECT_TRUE(s->RoleEnabled("TALVO_USER"));
  s->Execute("BEGIN TALVO.SET_NLS_PARAMETERS; END;", none);
  Binds emp{{"empresa", Variant(3)}};
  s->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(:empresa); END;", emp);
  EXPECT_EQ(scalar(*s, "select TALVO.PKG_TALVO.Get_Empresa EMPRESA from dual"), "3");

  // Restrictions by acting user; NULL when the user has none.
  EXPECT_EQ(scalar(*s, "SELECT NVL(TALVO.PKG_TALVO.GET_NO_INSERT, 0) FROM DUAL"), "0");
  s->Execute("INSERT INTO TALVO.RESTRICAO_USUARIO (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES ('JOAO', 1, 0, NULL)", none);
  s->Execute("BEGIN TALVO.PKG_TALVO.SET_USUARIO('joao'); END;", none);
  EXPECT_EQ(scalar(*s, "SELECT TALVO.PKG_TALVO.GET_NO_INSERT || TALVO.PKG_TALVO.GET_NO_UPDATE || "
                       "NVL(TALVO.PKG_TALVO.GET_NO_DELETE, 0) FROM DUAL"),
            "100");

  // Replication bracket; over the link it is the master's own switch.
  s->Execute("BEGIN TALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER; END;", none);
  EXPECT_EQ(s->State("REPLICACAO_MASTER").AsInteger(), 1);
  EXPECT_TRUE(s->State("REPLICACAO").IsClear() || s->State("REPLICACAO").AsInteger() == 0);
  s->Execute("BEGIN TALVO.PKG_RPL.ENABLE_REPLICATION_MODE; END;", none);
  EXPECT_EQ(s->State("REPLICACAO").AsInteger(), 1);
  s->Execute("BEGIN TALVO.PKG_RPL.ENABLE_REPLICATION_MODE; UPDATE TALVO.CONFIG_TALVO SET ATIVA_LOG_AUDITORIA = 0; "
             "TALVO.PKG_RPL.DISABLE_REPLICATION_MODE; END;",
             none);
  EXPECT_EQ(s->State("REPLICACAO").AsInteger(), 0);

  // State is per session.
  auto other = suite::CreateDatabase(":memory:");
  EXPECT_EQ(scalar(*other, "SELECT TALVO.PKG_TALVO.GET_EMPRESA FROM DUAL"), "<null>");
}

// The link MASTER reads and writes its copy of the box tables inside the same
// file: apart from the local rows, in the same transaction, with its own
// sequence and routines; any other link, or a table the copy lacks, is an
// error naming it.
TEST_F(Suite, LinkMasterNaCopiaDoMesmoArquivo) {
  Binds none;
  s->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO@MASTER (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO) "
             "VALUES (1, 10, 77)", none);
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE@MASTER (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO, "
             "QUANTIDADE) SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER, 77, 12, 2 FROM DUAL", none);
  s->Execute("BEGIN TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO@MASTER(77); END;", none);
  EXPECT_EQ(scalar(*s, "SELECT QUANTIDADE_EXPEDIDA || '/' || QUANTIDADE_PESO FROM TALVO_VEN.ITEM_PEDIDO@MASTER "
                       "WHERE SEQUENCIAL_ITEM_PEDIDO = 77"),
            "2/12");
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 77"), "0");
  s->Rollback();
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO_LOTE@MASTER"), "0");
  // the master's sequence is its own
  const long local = std::stol(scalar(*s, "SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL FROM DUAL"));
  scalar(*s, "SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER FROM DUAL");
  EXPECT_EQ(scalar(*s, "SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL FROM DUAL"), std::to_string(local + 1));
  const struct {
    const char* sql;
    const char* nome;
  } erros[] = {
      {"SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO@FILIAL", "FILIAL"},
      {"SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL@MASTER", "TALVO_NFE.NOTA_FISCAL@MASTER"},
      {"BEGIN TALVO_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE@MASTER(1, 0, 'x', SYSDATE, 'D', NULL, NULL); END;",
       "CANCELAR_NFE@MASTER"},
  };
  for (const auto& e : erros) {
    SCOPED_TRACE(e.sql);
    try {
      s->Execute(e.sql, none);
      ADD_FAILURE() << "no error";
    } catch (const OracleError& x) {
      EXPECT_NE(std::string(x.what()).find(e.nome), std::string::npos) << x.what();
    }
  }
}

TEST_F(Suite, ErrorWordings) {
  Binds none;
  s->Execute("INSERT INTO TALVO.MENSAGEM_ERRO (CODIGO, MENSAGEM) VALUES ('ORA-00001', 'Registro já cadastrado.')", none);
  struct Caso {
    const char* nome;
    const char* funcao;
    const char* mensagem;
    const char* esperado;
  };
  const Caso kCasos[] = {
      {"worded code", "MENSAGEM_ERRO", "ORA-00001: unique constraint violated", "Registro já cadastrado."},
      {"package text", "MENSAGEM_ERRO", "ORA-20015: Nota já fechada\nORA-06512: at line 1", "Nota já fechada"},
      {"no code", "MENSAGEM_ERRO", "Access violation", "Access violation"},
      {"package message", "MENSAGEM_PKG", "ORA-20001: Fornecedor inativo", "Fornecedor inativo"},
      {"not from a package", "MENSAGEM_PKG", "ORA-00942: table or view does not exist", "<null>"},
      // a broken key names itself
      {"child found, the key says why", "MENSAGEM_ERRO",
       "ORA-02292: integrity constraint (TALVO_FRO.FK_EQUIPAMENTO_BEM) violated - child record found",
       "Exclusão não permitida: o bem está cadastrado como equipamento (restrição TALVO_FRO.FK_EQUIPAMENTO_BEM)."},
      {"child found", "MENSAGEM_ERRO",
       "ORA-02292: integrity constraint (TALVO_XA.FK_OUTRA) violated - child record found",
       "Exclusão não permitida: existem registros que dependem deste (restrição TALVO_XA.FK_OUTRA)."},
      {"parent missing", "MENSAGEM_ERRO", "ORA-02291: integrity constraint violated - parent key not found",
       "Gravação não permitida: o registro a que este se refere não existe."},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    Binds b{{"m", Variant(c.mensagem)}};
    EXPECT_EQ(scalar(*s, std::string("select talvo.pkg_erro.") + c.funcao + "(:m) mensagem from dual", b),
              c.esperado);
  }
}

TEST_F(Suite, DemoDataAndSharedTables) {
  EXPECT_EQ(scalar(*s, "SELECT ATIVA_NOTA_ENTRADA_UNIFICADA FROM TALVO.CONFIG_TALVO"), "1");
  EXPECT_EQ(scalar(*s, "SELECT UPPER(RAZAO_SOCIAL) FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
            "EMPRESA DEMONSTRAÇÃO LTDA");
  EXPECT_EQ(scalar(*s, "SELECT PERMITIDO FROM TALVO.PERMISSAO_ACAO WHERE USUARIO = 'DEMO' "
                       "AND FORMULARIO = '*' AND ACAO = 'print'"), "1");
  suite::LoadDemoData(*s);  // once only
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.CONFIG_TALVO"), "1");
  // IN-list values bound as text in the session's formats.
  Binds b{{"CHAVE", Variant(9)}, {"DADOS", Variant("2,5")}};
  s->Execute("INSERT INTO TALVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )", b);
  Binds d{{"CHAVE", Variant(9)}, {"DADOS", Variant("31/12/2023")}};
  s->Execute("INSERT INTO TALVO.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :CHAVE , :DADOS )", d);
  EXPECT_EQ(scalar(*s, "SELECT SUM(NUMERO) * 2 FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9"), "5");
  EXPECT_EQ(scalar(*s, "SELECT TO_CHAR(MAX(DATA) + 1, 'DD/MM/YYYY') FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9"),
            "01/01/2024");
  s->Execute("DELETE TALVO.CLAUSULA_IN WHERE CHAVE = :Chave", b);
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.CLAUSULA_IN"), "0");
}

// The item data: once, also into a demo database made before it existed; the rules start on the day the
// database was made.
TEST_F(Suite, DemoItemData) {
  // three items' stock, and the two services of the multi-CT-e freight
  const char* estoque = "SELECT COUNT(*) FROM TALVO_MAT.ESTOQUE WHERE CODIGO_ALMOXARIFADO = 71";
  EXPECT_EQ(scalar(*s, estoque), "5");
  EXPECT_EQ(scalar(*s, "SELECT CONTROLE_PATRIMONIAL || OPERACAO_CONTROLE_PATRIMONIAL FROM "
                       "TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 72"),
            "1A");
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.CONFIG_TALVO WHERE INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE)"),
            "1");
  suite::LoadDemoData(*s);
  EXPECT_EQ(scalar(*s, estoque), "5");
  Binds none;
  for (const char* t : {"TALVO_MAT.ESTOQUE", "TALVO_MAT.MATERIAL", "TALVO_MAT.CATEGORIA_NOTA_ENTRADA",
                        "TALVO_MAT.UNIDADE_MEDIDA", "TALVO_FIS.CLASSIFICACAO_FISCAL", "TALVO_FIS.SITUACAO_TRIBUTARIA",
                        "TALVO_FIS.SITUACAO_TRIBUTARIA_IPI", "TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                        "TALVO_MAT.NATUREZA_OPERACAO", "TALVO_FIS.PARAMETRO_IMP_ENT_ICMS",
                        "TALVO_FIS.PARAMETRO_IMP_ENT_IPI", "TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS",
                        "TALVO_VEN.PRODUTO", "TALVO_MAT.ALMOXARIFADO", "TALVO_FIS.CONTA_CONTABIL",
                        "TALVO_FIS.CTE_VIAGEM_PEDIDO", "TALVO_FIS.CTE_VIAGEM", "TALVO_FIS.CTE_VIAGEM_DESPESA",
                        "TALVO_FIS.BASE_CREDITO_PIS_COFINS",
                        "TALVO_FIS.TIPO_CREDITO_PIS_COFINS", "TALVO_FIS.BASE_CREDITO_CFOP", "TALVO_FIS.TIPO_CREDITO_CFOP"})
    s->Execute(std::string("DELETE FROM ") + t, none);
  suite::LoadDemoData(*s);
  EXPECT_EQ(scalar(*s, estoque), "5") << "an older demo database gets them";
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_FIS.PAIS"), "1") << "and not the invoices again";
  // the optional areas' categories come back, their invoices (still there) are not loaded twice
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA "
                       "BETWEEN 81 AND 89"),
            "9");
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 2 AND "
                       "SEQUENCIAL_NOTA_ENTRADA BETWEEN 2101 AND 2111"),
            "11");
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM_DESPESA WHERE ID_CTE_VIAGEM = 72"), "2");
}

// Brazil's country code is the suite's 55; a demo database made with the NF-e's 1058 gets 55 when loaded again,
// and a country the user changed keeps its code.
TEST_F(Suite, DemoBrazilHasTheSuitesCountryCode) {
  const char* codigo = "SELECT CODIGO_PAIS FROM TALVO_FIS.PAIS WHERE ID_PAIS = 1";
  EXPECT_EQ(scalar(*s, codigo), "55");
  Binds none;
  s->Execute("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 1058 WHERE ID_PAIS = 1", none);
  for (int vez : {1, 2}) {
    SCOPED_TRACE(vez);
    suite::LoadDemoData(*s);
    EXPECT_EQ(scalar(*s, codigo), "55");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_FIS.PAIS"), "1");
  }
  s->Execute("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 598, DESCRICAO = 'URUGUAI' WHERE ID_PAIS = 1", none);
  suite::LoadDemoData(*s);
  EXPECT_EQ(scalar(*s, codigo), "598");
}

// The demo's purchase of goods moves stock and its asset purchase is no CIAP-credit category (the items' ICMS
// is computed, the CIAP installments come from the item): a demo database made before gets both when loaded
// again; a category the user changed keeps its values.
TEST_F(Suite, DemoCategoriesMoveStockAndComputeTheAssetsIcms) {
  const char* categorias = "SELECT NVL(ESTOQUE, -1) || '/' || (SELECT NVL(CREDITO_CIAP, -1) FROM "
                           "TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 72) "
                           "FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1";
  EXPECT_EQ(scalar(*s, categorias), "1/0");
  Binds none;
  s->Execute("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = NULL WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1", none);
  s->Execute("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_CIAP = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 72",
             none);
  for (int vez : {1, 2}) {
    SCOPED_TRACE(vez);
    suite::LoadDemoData(*s);
    EXPECT_EQ(scalar(*s, categorias), "1/0");
  }
  s->Execute("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1", none);
  s->Execute("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_CIAP = 1, DESCRICAO = 'CREDITO CIAP' "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 72",
             none);
  suite::LoadDemoData(*s);
  EXPECT_EQ(scalar(*s, categorias), "0/1");
}

TEST_F(Suite, RoleNeedsTheDeploymentPassword) {
  Binds none;
  EXPECT_THROW(s->Execute("SET ROLE TALVO_USER IDENTIFIED BY outra", none), OracleError);
  os::SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
  auto semSenha = suite::CreateDatabase(":memory:");
  EXPECT_THROW(semSenha->Execute("SET ROLE TALVO_USER IDENTIFIED BY \"\"", none), OracleError)
      << "an unset password enables nothing";
}

TEST_F(Suite, SenhasGuardadasSoComoHashSalgado) {
  // the demo user's password is the deployment's SenhaBanco, when there is one
  EXPECT_FALSE(suite::ConfereSenha(*s, "DEMO", "")) << "no SenhaBanco: no password at all";
  os::SetSettingForTest("SenhaBanco", std::string("segredo-Demo"));
  auto demo = suite::CreateDatabase(":memory:");
  suite::LoadDemoData(*demo);
  os::SetSettingForTest("SenhaBanco", std::nullopt);
  EXPECT_TRUE(suite::ConfereSenha(*demo, "demo", "segredo-Demo")) << "user names in any case";
  EXPECT_FALSE(suite::ConfereSenha(*demo, "DEMO", "segredo-demo")) << "passwords keep their case";
  EXPECT_FALSE(suite::ConfereSenha(*demo, "OUTRO", "segredo-Demo"));

  suite::DefineSenha(*s, " joao ", "abc'; DROP TABLE x --");
  suite::DefineSenha(*s, "MARIA", "abc'; DROP TABLE x --");
  EXPECT_TRUE(suite::ConfereSenha(*s, "JOAO", "abc'; DROP TABLE x --"));
  EXPECT_FALSE(suite::ConfereSenha(*s, "JOAO", "abc"));
  const std::string hash = scalar(*s, "SELECT SENHA_HASH FROM TALVO.USUARIO_BANCO WHERE USERNAME = 'JOAO'");
  EXPECT_EQ(hash.find("abc"), std::string::npos) << hash;
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
  EXPECT_NE(hash, scalar(*s, "SELECT SENHA_HASH FROM TALVO.USUARIO_BANCO WHERE USERNAME = 'MARIA'"))
      << "each user its own salt";
  suite::DefineSenha(*s, "JOAO", "nova");  // replaced
  EXPECT_FALSE(suite::ConfereSenha(*s, "JOAO", "abc'; DROP TABLE x --"));
  EXPECT_TRUE(suite::ConfereSenha(*s, "JOAO", "nova"));
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.USUARIO_BANCO WHERE USERNAME = 'JOAO'"), "1");
  EXPECT_THROW(suite::DefineSenha(*s, "JOAO", ""), OracleError);
}

namespace {

const char* const kThreeSchemas[] = {"TALVO.LOG_TALVO", "TALVO_FIS.EMPRESA", "TALVO_VEN.ENTIDADE"};

std::vector<int> counts(Session& s) {
  std::vector<int> r;
  for (const char* t : kThreeSchemas) r.push_back(std::stoi(scalar(s, std::string("SELECT COUNT(*) FROM ") + t)));
  return r;
}

/// One transaction writing many rows into three schemas, then COMMIT.
void writeThree(Session& s, int base, int rows) {
  Binds none;
  s.StartTransaction();
  for (int i = 0; i < rows; ++i) {
    Binds b{{"id", Variant(base + i)}, {"txt", Variant(std::string(200, 'x'))}};
    s.Execute("INSERT INTO TALVO.LOG_TALVO (USUARIO, DATA, OBSERVACAO) VALUES ('T', SYSDATE, :txt)", b);
    s.Execute("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:id, :txt)", b);
    s.Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (:id, 1)", b);
  }
  s.Commit();
}

// A routine registered twice would silently replace the first (two areas writing the same package
// procedure): every name is defined once.
TEST(SuiteRoutines, EachNameIsDefinedOnce) {
  std::map<std::string, int> vezes;
  for (const auto& r : suite::AllRoutines()) ++vezes[platform::UpperCase(r.name)];
  for (const auto& [nome, n] : vezes) EXPECT_EQ(n, 1) << nome;
}

}  // namespace

TEST(SuiteAtomicity, RollbackLeavesEverySchemaUnchanged) {
  auto s = suite::CreateDatabase(":memory:");
  const auto before = counts(*s);
  s->StartTransaction();
  Binds none;
  s->Execute("INSERT INTO TALVO.LOG_TALVO (USUARIO) VALUES ('X')", none);
  s->Execute("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (77)", none);
  s->Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE) VALUES (77)", none);
  s->Rollback();
  EXPECT_EQ(counts(*s), before);
}

TEST(SuiteAtomicity, KilledInTheMiddleOfACommitLeavesAllOrNothing) {
  TempFile f("atomico");
  { suite::CreateDatabase(f.path); }
  constexpr int kRows = 400;
  int base = 1000;
  int sawAfter = 0, sawBefore = 0;
  for (int round = 0; round < 12; ++round, base += kRows) {
    std::vector<int> before;
    {
      auto s = suite::CreateDatabase(f.path);
      before = counts(*s);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      try {
        auto s = suite::CreateDatabase(f.path);
        char go = 1;
        (void)!::write(ready[1], &go, 1);
        writeThree(*s, base, kRows);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    (void)!::read(ready[0], &go, 1);
    ::close(ready[0]);
    // Kill at a different moment of the write each round, up to after the commit.
    ::usleep(static_cast<useconds_t>(round * 4000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    auto s = suite::CreateDatabase(f.path);
    const auto after = counts(*s);
    const bool none = after == before;
    const bool all = after[0] == before[0] + kRows && after[1] == before[1] + kRows &&
                     after[2] == before[2] + kRows;
    EXPECT_TRUE(none || all) << "round " << round << ": " << after[0] << "/" << after[1] << "/" << after[2];
    (all ? sawAfter : sawBefore)++;
  }
  EXPECT_GT(sawBefore, 0) << "no round killed the child before its commit";
}

// Two hosts on one file at once: each session sees only the hand-over rows
// and IN lists it wrote itself.
TEST(SuiteSessions, TwoProcessesOnOneFileSeeOnlyTheirOwnRows) {
  TempFile f("sessoes");
  { suite::CreateDatabase(f.path); }
  int written[2], go[2];
  ASSERT_EQ(::pipe(written), 0);
  ASSERT_EQ(::pipe(go), 0);
  auto run = [&](int id) -> int {
    auto s = suite::CreateDatabase(f.path);
    const std::string senha = "senha-" + std::to_string(id);
    Binds rows[] = {
        {{"n", Variant("*BDE*LANGUAGE")}, {"o", Variant(1)}, {"v", Variant(std::to_string(id))}},
        {{"n", Variant("*BDE*PASSWORD")}, {"o", Variant(2)}, {"v", Variant(senha)}},
    };
    for (Binds& b : rows)
      s->Execute("INSERT INTO TALVO.TALVO_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:n, :o, :v)", b);
    for (int k = 0; k < 3; ++k) {
      Binds b{{"CHAVE", Variant(1)}, {"DADOS", Variant(id)}};
      s->Execute("INSERT INTO TALVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )", b);
    }
    char c = 1;
    if (::write(written[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return 4;
    // Both have written: each reads back its own rows only.
    Binds none;
    auto h = s->Query("SELECT C_VALUE FROM TALVO.TALVO_SESSION WHERE NAME LIKE '*BDE*%' ORDER BY N_VALUE", none);
    std::string lidos;
    while (h->Next()) lidos += h->Value(0).AsString() + ";";
    if (lidos != std::to_string(id) + ";" + senha + ";") return 1;
    if (scalar(*s, "SELECT COUNT(*) || '/' || SUM(NUMERO) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1") !=
        "3/" + std::to_string(3 * id))
      return 2;
    return 0;
  };
  pid_t children[2];
  for (int id = 1; id <= 2; ++id) {
    children[id - 1] = ::fork();
    ASSERT_GE(children[id - 1], 0);
    if (children[id - 1] == 0) {
      int rc = 3;
      try {
        rc = run(id);
      } catch (...) {
      }
      ::_exit(rc);
    }
  }
  char c = 0;
  for (int k = 0; k < 2; ++k) ASSERT_EQ(::read(written[0], &c, 1), 1);
  for (int k = 0; k < 2; ++k) ASSERT_EQ(::write(go[1], &c, 1), 1);
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << " status " << status;
  }
  for (int fd : {written[0], written[1], go[0], go[1]}) ::close(fd);
  // And nothing of theirs stayed in the file.
  auto s = suite::CreateDatabase(f.path);
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.TALVO_SESSION"), "0");
}

// The inconsistencies of a failed accounting run: recorded, listed and
// cleared in the session that failed; another session's stay.
TEST(SuiteSessions, AccountingInconsistenciesBelongToTheirSession) {
  TempFile f("contabil");
  auto a = suite::CreateDatabase(f.path);
  auto b = suite::CreateDatabase(f.path);
  Binds none;
  const char* pendente =
      "INSERT INTO TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, "
      "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (1, SYSDATE, :c, 'NFE', '123', 'Conta sem plano')";
  for (Session* s : {a.get(), b.get()}) {
    Binds c{{"c", Variant(s == a.get() ? "A" : "B")}};
    s->Execute(pendente, c);
    s->Execute("BEGIN  TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", none);
  }
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) || CHAVE FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO GROUP BY CHAVE"), "1B");
  b->Execute("BEGIN  TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
             "DELETE TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;", none);
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "0");
  EXPECT_EQ(scalar(*b, "SELECT COUNT(*) FROM TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE"), "0");
  EXPECT_EQ(scalar(*a, "SELECT CHAVE FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "A");
  EXPECT_EQ(scalar(*a, "SELECT COUNT(*) FROM TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE"), "1");
}

// A file made when the session tables were plain tables keeps no shared rows.
TEST(SuiteSessions, AnOlderFileGetsItsSessionTablesMadePrivate) {
  TempFile f("antigo");
  Binds none;
  {
    auto s = suite::CreateDatabase(f.path);
    s->Execute("DROP TABLE TALVO.TALVO_SESSION", none);
    s->Execute("CREATE TABLE TALVO.TALVO_SESSION (NAME VARCHAR2(100) NOT NULL, N_VALUE NUMBER, "
               "C_VALUE VARCHAR2(4000))", none);
    s->Execute("INSERT INTO TALVO.TALVO_SESSION VALUES ('*BDE*PASSWORD', 1, 'senha-esquecida')", none);
  }
  auto s = suite::CreateDatabase(f.path);
  for (const char* t : {"TALVO_SESSION", "CLAUSULA_IN"}) {
    Binds b{{"t", Variant(t)}};
    EXPECT_EQ(scalar(*s, "SELECT TEMPORARY FROM ALL_TABLES WHERE OWNER = 'TALVO' AND TABLE_NAME = :t", b), "Y") << t;
  }
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.TALVO_SESSION"), "0");
  s.reset();
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(f.path + suffix, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.find("senha-esquecida"), std::string::npos) << "left in " << f.path << suffix;
  }
}

// Which companies a user may see: the function and the view agree, per user.
TEST_F(Suite, PermittedCompaniesFollowTheUser) {
  Binds none;
  s->Execute("INSERT INTO TALVO.EMPRESA_USUARIO (USUARIO, CODIGO_EMPRESA) VALUES ('ANA', 7)", none);
  s->SetUser("ANA", 50);
  EXPECT_EQ(scalar(*s, "SELECT TALVO.PERMISSAO_EMPRESA(7) FROM DUAL"), "1");
  EXPECT_EQ(scalar(*s, "SELECT TALVO.PERMISSAO_EMPRESA(7, 'BIA') FROM DUAL"), "0");
  EXPECT_EQ(scalar(*s, "SELECT TALVO.PERMISSAO_EMPRESA(NULL) FROM DUAL"), "0");
  EXPECT_EQ(scalar(*s, "SELECT MAX(CODIGO_EMPRESA) || '/' || COUNT(*) FROM TALVO.EMPRESAS_PERMITIDAS"), "7/1");
  s->SetUser("BIA", 51);
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.EMPRESAS_PERMITIDAS"), "0");
}

TEST_F(Suite, SituationTextsAndColours) {
  Binds b{{"s", Variant("I"), BindDirection::InOut}, {"c", Variant(), BindDirection::Out}};
  s->Execute("BEGIN TALVO_NFE.DESCRICAO_SITUACAO_TELAS(:s, :c); END;", b);
  EXPECT_EQ(b[0].value.AsString(), "* Divergentes");
  EXPECT_EQ(b[1].value.AsString(), "clRed");
  b[0].value = Variant("?");
  s->Execute("BEGIN TALVO_NFE.DESCRICAO_SITUACAO_TELAS(:s, :c); END;", b);
  EXPECT_EQ(b[0].value.AsString(), "?");
  EXPECT_EQ(b[1].value.AsString(), "clWindowText");
  EXPECT_EQ(scalar(*s, "SELECT TALVO_NFE.DESCRICAO_SITUACAO('A', 'NE') || '/' || "
                       "TALVO_NFE.DESCRICAO_SITUACAO('A', 'NF') || '/' || "
                       "TALVO_NFE.DESCRICAO_SITUACAO('Z', 'NE') FROM DUAL"),
            "ABERTA/AUTORIZADA/Z");
  EXPECT_EQ(scalar(*s, "SELECT TALVO_NFE.DESCRICAO_FORMA_EMISSAO(1) FROM DUAL"), "Normal");
  EXPECT_EQ(scalar(*s, "SELECT TALVO_NFE.DESCRICAO_FORMA_EMISSAO(8) FROM DUAL"), "<null>");
}

// The supply-screen mark is session state: setting it ends no transaction.
TEST_F(Suite, SupplyScreenMarkCommitsNothing) {
  Binds none;
  s->StartTransaction();
  s->Execute("INSERT INTO TALVO.PARAMETERS (NAME) VALUES ('PENDENTE')", none);
  s->Execute("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO(1); END;", none);
  EXPECT_TRUE(s->InTransaction());
  EXPECT_EQ(scalar(*s, "SELECT TALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO FROM DUAL"), "1");
  s->Rollback();
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO.PARAMETERS WHERE NAME = 'PENDENTE'"), "0");
}

// A file made by an earlier version gets what it lacks when opened, and the
// demo invoices when it is a demo database without them.
TEST_F(Suite, EarlierFilesGetTheNewTablesColumnsAndDemoInvoices) {
  TempFile f("suite_upgrade");
  {
    auto antigo = suite::CreateDatabase(f.path);
    suite::LoadDemoData(*antigo);
    Binds none;
    // As the demo database was before the entry invoices: no such tables, columns or rows.
    for (const char* st : {"DROP VIEW TALVO.EMPRESAS_PERMITIDAS", "DROP VIEW TALVO_NFE.VW_NFE2",
                           "ALTER TABLE TALVO_MAT.NOTA_ENTRADA DROP COLUMN SEQUENCIAL_TRANSPORTADORA",
                           "ALTER TABLE TALVO_FIS.EMPRESA DROP COLUMN CGC",
                           "DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE", "DELETE FROM TALVO_MAT.NOTA_ENTRADA",
                           "DELETE FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2",
                           "DELETE FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 2", "DELETE FROM TALVO_VEN.ENTIDADE",
                           "DELETE FROM TALVO.EMPRESA_USUARIO"})
      antigo->Execute(st, none);
    for (const char* t : {"TALVO_FIS.PAIS", "TALVO_MAT.ESTADO", "TALVO_MAT.NOTA_ENTRADA_PARAMETROS",
                          "TALVO_FIN.INDICE", "TALVO_FIS.MODELO_DOCUMENTO_EFD", "TALVO_MAT.CATEGORIA_NOTA_ENTRADA",
                          "TALVO_MAT.FORNECEDOR", "TALVO_FIN.CLIENTE", "TALVO_VEN.TRANSPORTADORA", "TALVO_NFE.NOTA_FISCAL",
                          "TALVO_MAT.ORDEM_COMPRA_ENTREGUE", "TALVO_FIS.MDE_XMLNFE", "TALVO_NFE.HISTORICO_MANIFESTO",
                          "TALVO_FIS.MDE_CONSULTARETORNO", "TALVO_VEN.ITEM_MULTICTE"})
      antigo->Execute(std::string("DROP TABLE ") + t, none);
  }
  auto s2 = suite::CreateDatabase(f.path);
  suite::LoadDemoData(*s2);
  EXPECT_EQ(scalar(*s2, "SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_TRANSPORTADORA = 30"), "1");
  EXPECT_EQ(scalar(*s2, "SELECT COUNT(*) FROM TALVO_MAT.FORNECEDOR"), "3");
  EXPECT_EQ(scalar(*s2, "SELECT CGC FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "12.345.678/0001-95");
  s2->SetUser("DEMO", 1);
  EXPECT_EQ(scalar(*s2, "SELECT COUNT(*) FROM TALVO.EMPRESAS_PERMITIDAS"), "2");
}

// The keys the schema declares on what hangs off an entry invoice, an item, an asset or a queued e-mail, each with what a
// delete of its parent does; the demo data breaks none of them.
TEST_F(Suite, TheDeclaredKeysAndWhatADeleteDoes) {
  struct Chave {
    const char* filho;
    const char* coluna;
    const char* pai;
    const char* exclusao;  ///< what a delete of the parent does to the row
  };
  const Chave kChaves[] = {
      // its titles: the list's delete takes its own and lets the attached advances go; a title outlives it
      {"TALVO_FIN.TITULO_PAGAR", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "SET NULL"},
      // what the invoice owns: it takes them
      {"TALVO_FIN.TITULO_PAGAR_ANEXOS", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "CASCADE"},
      {"TALVO_FIN.HISTORICO_OCORRENCIA", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.TRIBUTACAO_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ORDEM_COMPRA_ANIMAIS", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_CUSTO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.FRETE_NOTA_ENTRADA", "SEQUENCIAL_NOTA_FRETE", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_ANEXOS", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.VENCIMENTOS_NOTA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.VENCIMENTOS_NOTA", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "CASCADE"},
      {"TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_INVOICE", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_OCORRENCIA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM", "ID_NOTA_ENTRADA_OCORRENCIA", "TALVO_MAT.NOTA_ENTRADA_OCORRENCIA", "CASCADE"},
      {"TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM", "ID_NOTA_ENTRADA_DIVERGENCIA", "TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA", "CASCADE"},
      {"TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_COMPOSTO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "CASCADE"},
      // an outgoing invoice takes its NF-e text
      {"TALVO_MAT.ARQUIVO_TEXTO_NFE", "SEQUENCIAL_NOTA_SAIDA", "TALVO_MAT.NOTA_SAIDA", "CASCADE"},
      // the transport documents: a CT-e takes its insurance rows, an MDF-e its documents; a category
      // or a trip that names them refuses their delete
      {"TALVO_FIS.CTE_SEGURO", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_DOCUMENTO", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_SERVICO_COMPONENTE", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_CARGA", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_VALE_PEDAGIO", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_VEICULO", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_MOTORISTA", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_COMPLEMENTO", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_FIS.CTE_COMPLEMENTO_COMPONENTE", "ID_CTE_COMPLEMENTO", "TALVO_FIS.CTE_COMPLEMENTO", "CASCADE"},
      {"TALVO_FIS.MDFE_DOCUMENTO", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      // an MDF-e takes its trip rows, its freight payment its components and instalments, a policy its endorsements
      {"TALVO_FIS.MDFE_LOCAL_CARREGAMENTO", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_UF_PERCURSO", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_LACRE", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_CIOT", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_MOTORISTA", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_VALE_PEDAGIO", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_CONTRATANTE", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_PAGAMENTO_FRETE", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_COMPONENTES_PAG_FRETE", "ID_MDFE_PAGAMENTO_FRETE", "TALVO_FIS.MDFE_PAGAMENTO_FRETE", "CASCADE"},
      {"TALVO_FIS.MDFE_PAGAMENTO_PRAZO", "ID_MDFE_PAGAMENTO_FRETE", "TALVO_FIS.MDFE_PAGAMENTO_FRETE", "CASCADE"},
      {"TALVO_FIS.MDFE_SEGURO", "ID_MDFE", "TALVO_FIS.MDFE", "CASCADE"},
      {"TALVO_FIS.MDFE_SEGURO_AVERBACAO", "ID_MDFE_SEGURO", "TALVO_FIS.MDFE_SEGURO", "CASCADE"},
      {"TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO", "ID_CTE_VIAGEM_PEDIDO", "TALVO_FIS.CTE_VIAGEM_PEDIDO", "CASCADE"},
      {"TALVO_FIS.CTE", "ID_CATEGORIA_CTE", "TALVO_FIS.CATEGORIA_CTE", "NO ACTION"},
      {"TALVO_FIS.CTE_VIAGEM_PEDIDO", "ID_CTE_VIAGEM", "TALVO_FIS.CTE_VIAGEM", "NO ACTION"},
      // other documents that hold the invoice: they refuse its delete
      {"TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_MAT.ENTRADA_TRANSFERENCIA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_MAT.ORDEM_COMPRA_ENTREGUE", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS", "NOTA_ENTRADA_RELACIONADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_MAT.FRETE_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_PEC.ACERTO_NOTA_FISCAL", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_VEN.BOLETIM_OCORRENCIA_DEV", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      {"TALVO_VEN.DEVOLUCAO_CLIENTE", "SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA", "NO ACTION"},
      // what the item owns, the assets it made included: it takes them (checked at the commit)
      {"TALVO_FIS.LOCALIZACAO_BEM", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_FIS.BEM", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_ADICAO", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_BEM", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_PROCESSO", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.LOTE_VALIDADE", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      {"TALVO_MAT.ITEM_ENTRADA_COMPOSTO", "SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "CASCADE"},
      // what holds an asset or a lot: it refuses their delete, or lets go
      {"TALVO_FIS.LOCALIZACAO_BEM", "ID_BEM", "TALVO_FIS.BEM", "SET NULL"},
      {"TALVO_FIS.BEM", "ID_AGREGADO", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_FIS.CTE_VIAGEM_DESPESA", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_FRO.EQUIPAMENTO", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_MAN.OBJETO_INDUSTRIA", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_MAT.ITEM_ENTRADA", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_MAT.ITEM_ENTRADA_BEM", "ID_BEM", "TALVO_FIS.BEM", "SET NULL"},
      {"TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      {"TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA", "ID_LOTE_VALIDADE", "TALVO_MAT.LOTE_VALIDADE", "NO ACTION"},
      {"TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO", "ID_BEM", "TALVO_FIS.BEM", "NO ACTION"},
      // a queued e-mail's files go with it
      {"TALVO.NOTIFICACAO_ANEXO", "ID_NOTIFICACAO", "TALVO.NOTIFICACAO", "CASCADE"},
      // a document template takes its queries, parameters and carrier declarations; a folder in use is kept
      {"TALVO.MODELO_DOCUMENTO", "ID_GRUPO_DOCUMENTO_PASTA", "TALVO.GRUPO_DOCUMENTO_PASTA", "NO ACTION"},
      {"TALVO.MODELO_DOCUMENTO_QUERY", "ID_MODELO_DOCUMENTO", "TALVO.MODELO_DOCUMENTO", "CASCADE"},
      {"TALVO.MODELO_DOCUMENTO_PARAMETRO", "ID_MODELO_DOCUMENTO", "TALVO.MODELO_DOCUMENTO", "CASCADE"},
      {"TALVO.MODELO_DOCUMENTO_PARAMETRO", "ID_MODELO_DOCUMENTO_QUERY", "TALVO.MODELO_DOCUMENTO_QUERY", "SET NULL"},
      {"TALVO_VEN.DOCUMENTOS_TRANSPORTADORA", "ID_MODELO_DOCUMENTO", "TALVO.MODELO_DOCUMENTO", "CASCADE"},
      // a shipping-file layout takes its fields
      {"TALVO_VEN.LAYOUT_EXP_REC_CAMPOS", "ID_LAYOUT_ARQUIVO_EXP_REC", "TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC", "CASCADE"},
      // the bank registry: what names a bank, an agency, a type or a kind refuses their delete
      {"TALVO_FIN.AGENCIA", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.CONTA_CORRENTE", "SEQUENCIAL_AGENCIA", "TALVO_FIN.AGENCIA", "NO ACTION"},
      {"TALVO_FIN.BANCO_PRODUTO_FINANCEIRO", "ID_PRODUTO_FINANCEIRO", "TALVO_FIN.PRODUTO_FINANCEIRO", "NO ACTION"},
      {"TALVO_FIN.BANCO_PRODUTO_FINANCEIRO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.TIPO_CODBAR", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.CONFIG_BOLETO", "ID_TIPO_CODBAR", "TALVO_FIN.TIPO_CODBAR", "NO ACTION"},
      {"TALVO_FIN.HISTORICO_BANCARIO", "CODIGO_ESPECIE_MOVIMENTO", "TALVO_FIN.ESPECIE_MOVIMENTO", "NO ACTION"},
      {"TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      // so do a paying bank's launch forms, purposes and service complements
      {"TALVO_FIN.MODALIDADE_PAGTO_BANCO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.FINALIDADE_DOC_PAGTO_BANCO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.COMP_TIPO_SERVICO_PAGTO_BANCO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      {"TALVO_FIN.FINALIDADE_TED_PAGTO_BANCO", "CODIGO_BANCO", "TALVO_FIN.BANCO", "NO ACTION"},
      // a payable title takes its cost rows and approvals
      {"TALVO_FIN.CUSTO_TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "CASCADE"},
      {"TALVO_FIN.TITULO_PAGAR_APROVACAO", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "CASCADE"},
      // a paid title cannot go: its payments refuse the delete
      {"TALVO_FIN.PAGAMENTO_TITULO", "SEQUENCIAL_TITULO_PAGAR", "TALVO_FIN.TITULO_PAGAR", "NO ACTION"},
      // a receivable with instructions or stored boletos refuses its delete; so does an instruction in use
      {"TALVO_FIN.INSTRUCAO_TITULO", "SEQUENCIAL_TITULO_RECEBER", "TALVO_FIN.TITULO_RECEBER", "NO ACTION"},
      {"TALVO_FIN.INSTRUCAO_TITULO", "ID_INSTRUCAO_COBRANCA", "TALVO_FIN.INSTRUCAO_COBRANCA", "NO ACTION"},
      {"TALVO_FIN.TITULO_RECEBER_BOLETO", "SEQUENCIAL_TITULO_RECEBER", "TALVO_FIN.TITULO_RECEBER", "NO ACTION"},
      // a printed carta frete keeps its printings; an order item takes its cost rows
      {"TALVO_FIS.CTE_CARTA_FRETE_EMISSAO", "SEQUENCIAL_CARTA_FRETE", "TALVO_FIS.CTE_CARTA_FRETE", "NO ACTION"},
      {"TALVO_VEN.CATEGORIA_PEDIDO", "ID_LAYOUT_NOTA_FISCAL", "TALVO_FIS.LAYOUT_NOTA_FISCAL", "NO ACTION"},
      {"TALVO_FIS.CTE_TITULO_RECEBER", "ID_CTE", "TALVO_FIS.CTE", "CASCADE"},
      {"TALVO_MAT.ITEM_COMPRA_CUSTO", "ID_ITEM_COMPRA", "TALVO_MAT.ITEM_COMPRA", "CASCADE"},
      // an outgoing invoice's withheld ICMS-ST control, a settlement's batches and an apuration's batches
      // refuse the delete of what they name
      {"TALVO_VEN.CONTROLE_ICMSST_RETIDO", "SEQUENCIAL_NOTA_SAIDA", "TALVO_MAT.NOTA_SAIDA", "NO ACTION"},
      {"TALVO_PEC.ACERTO_LOTE", "ID_ACERTO", "TALVO_PEC.ACERTO", "NO ACTION"},
      {"TALVO_PEC.ACERTO_LOTE", "ID_LOTE_ABATE", "TALVO_PEC.LOTE_ABATE", "NO ACTION"},
      {"TALVO_PCP.SIGSIF_APURACAO_ABATE_LOTE", "ID_SIGSIF_APURACAO_ABATE", "TALVO_PCP.SIGSIF_APURACAO_ABATE",
       "NO ACTION"},
      // a sale takes its items, receipts and their card operations; a point of sale with sales, closings
      // or mode log rows, a payment form or card operator in use refuse their delete
      {"TALVO_PDV.CUPOM_ITEM", "ID_CUPOM", "TALVO_PDV.CUPOM", "CASCADE"},
      {"TALVO_PDV.CUPOM_RECEBIMENTO", "ID_CUPOM", "TALVO_PDV.CUPOM", "CASCADE"},
      {"TALVO_PDV.TEF_OPERACAO", "ID_CUPOM_RECEBIMENTO", "TALVO_PDV.CUPOM_RECEBIMENTO", "CASCADE"},
      {"TALVO_PDV.CUPOM", "SEQUENCIAL_PDV", "TALVO_PDV.PDV", "NO ACTION"},
      {"TALVO_PDV.FECHAMENTO", "SEQUENCIAL_PDV", "TALVO_PDV.PDV", "NO ACTION"},
      {"TALVO_PDV.PDV_LOG_TIPO_EMISSAO", "SEQUENCIAL_PDV", "TALVO_PDV.PDV", "NO ACTION"},
      {"TALVO_PDV.CUPOM_RECEBIMENTO", "ID_FORMA_PAGAMENTO", "TALVO_PDV.FORMA_PAGAMENTO", "NO ACTION"},
      {"TALVO_PDV.CUPOM_RECEBIMENTO", "ID_TEF_OPERADORA", "TALVO_PDV.TEF_OPERADORA", "NO ACTION"},
      // a VAT-withholding voucher takes its titles; a vehicle make, an incoterm or a sales order
      // named by a vehicle or an export order refuses its delete
      {"TALVO_FIN.RETENCAO_IVA_TITULO", "ID_RELACIONAMENTO_RETENCAO_IVA", "TALVO_FIN.RELACIONAMENTO_RETENCAO_IVA",
       "CASCADE"},
      {"TALVO_VEN.VEICULO", "ID_MARCA_VEICULO", "TALVO_VEN.MARCA_VEICULO", "NO ACTION"},
      {"TALVO_VEN.PEDIDO_EXPORTACAO", "ID_INCOTERMS", "TALVO_VEN.INCOTERMS", "NO ACTION"},
      {"TALVO_VEN.PEDIDO_EXPORTACAO", "ID_ORDEM_VENDA", "TALVO_VEN.ORDEM_VENDA", "NO ACTION"},
  };
  std::set<std::string> esperadas, declaradas;
  for (const Chave& c : kChaves)
    esperadas.insert(std::string(c.filho) + " (" + c.coluna + ") -> " + c.pai + " " + c.exclusao);
  sqlite3* db = s->NativeHandle();
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT T.name, K.\"from\", K.\"table\", K.on_delete FROM sqlite_schema T, "
                               "pragma_foreign_key_list(T.name) K WHERE T.type = 'table'",
                               -1, &st, nullptr),
            SQLITE_OK);
  auto texto = [&](int i) { return platform::oracle::DemapName(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
  while (sqlite3_step(st) == SQLITE_ROW)
    declaradas.insert(texto(0) + " (" + texto(1) + ") -> " + texto(2) + " " +
                      reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
  // named one by one: the whole sets are too long for the failure to show where they differ
  std::vector<std::string> semDeclarar, aMais;
  std::set_difference(esperadas.begin(), esperadas.end(), declaradas.begin(), declaradas.end(),
                      std::back_inserter(semDeclarar));
  std::set_difference(declaradas.begin(), declaradas.end(), esperadas.begin(), esperadas.end(),
                      std::back_inserter(aMais));
  EXPECT_EQ(semDeclarar, std::vector<std::string>{});
  EXPECT_EQ(aMais, std::vector<std::string>{});
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM pragma_foreign_key_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the demo data breaks no key";
  sqlite3_finalize(st);
}

// A file made before the keys were declared gains them when opened; rows it
// already holds without their invoice stay (and are reported), and from then
// on an invoice takes its items with it.
TEST_F(Suite, AFileWithoutKeysGainsThemAndKeepsItsOrphans) {
  TempFile f("suite_sem_chaves");
  auto nativo = [](Session& s, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(s.NativeHandle(), sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
  };
  auto contaNativo = [](Session& s, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(s.NativeHandle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  };
  const char* kChaves = "SELECT COUNT(*) FROM pragma_foreign_key_list('TALVO_MAT__ITEM_ENTRADA')";
  std::string nota, outra;
  {
    auto antigo = suite::CreateDatabase(f.path);
    suite::LoadDemoData(*antigo);
    nota = scalar(*antigo, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA");
    outra = scalar(*antigo, "SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA");
    ASSERT_NE(nota, outra);
    Binds none;
    antigo->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (-1, " +
                        nota + ")",
                    none);
    antigo->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (-2, " +
                        outra + ")",
                    none);
    // The items' table as an earlier version made it, and an invoice deleted under it.
    std::string sql;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(antigo->NativeHandle(), "SELECT sql FROM sqlite_schema WHERE name = 'TALVO_MAT__ITEM_ENTRADA'",
                         -1, &st, nullptr);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
      sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    const int versao = contaNativo(*antigo, "PRAGMA schema_version");
    nativo(*antigo, "PRAGMA foreign_keys = OFF");
    nativo(*antigo, "PRAGMA writable_schema = ON");
    std::string semChaves = platform::oracle::WithoutForeignKeys(sql), literal;
    for (char c : semChaves) literal += c == '\'' ? std::string("''") : std::string(1, c);
    nativo(*antigo, "UPDATE sqlite_schema SET sql = '" + literal + "' WHERE name = 'TALVO_MAT__ITEM_ENTRADA'");
    nativo(*antigo, "PRAGMA schema_version = " + std::to_string(versao + 1));
    nativo(*antigo, "PRAGMA writable_schema = OFF");
    EXPECT_EQ(contaNativo(*antigo, kChaves), 0);
    nativo(*antigo, "DELETE FROM TALVO_MAT__ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota);
    nativo(*antigo, "DELETE FROM TALVO_MAT__NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota);
  }
  auto s2 = suite::CreateDatabase(f.path);
  suite::LoadDemoData(*s2);
  EXPECT_GT(contaNativo(*s2, kChaves), 0);
  const std::string orfaos = "SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ";
  EXPECT_NE(scalar(*s2, orfaos + nota), "0");
  EXPECT_GT(contaNativo(*s2, "SELECT COUNT(*) FROM pragma_foreign_key_check('TALVO_MAT__ITEM_ENTRADA')"), 0);
  Binds none;
  s2->Execute("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = " + outra, none);
  s2->Execute("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + outra, none);
  EXPECT_EQ(scalar(*s2, orfaos + outra), "0");
}

// A table an earlier version made with fewer columns gains the columns it
// lacks and keeps its rows.
TEST(SuiteSessions, SharedTablesAreAddedOnlyWhereMissing) {
  TempFile f("compartilhadas");
  Binds none;
  {
    auto s = suite::CreateDatabase(f.path);
    s->Execute("DROP TABLE TALVO_FIS.SITUACAO_TRIBUTARIA_IPI", none);
    s->Execute("DROP TABLE TALVO_MAT.FORNECEDOR", none);
    s->Execute("CREATE TABLE TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR NUMBER(10) PRIMARY KEY, "
               "RAZAO_SOCIAL VARCHAR2(100))", none);
    s->Execute("INSERT INTO TALVO_MAT.FORNECEDOR VALUES (7, 'Fornecedor')", none);
  }
  auto s = suite::CreateDatabase(f.path);
  EXPECT_EQ(scalar(*s, "SELECT RAZAO_SOCIAL || '/' || NVL(FORMA_CALCULO_DIFAL, '-') || NVL(ID_ENTIDADE, 0) "
                       "FROM TALVO_MAT.FORNECEDOR"),
            "Fornecedor/-0");
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI"), "0");
  // applied again, nothing changes
  const char* colunas = "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO_MAT' AND TABLE_NAME = 'FORNECEDOR'";
  const std::string antes = scalar(*s, colunas);
  s = suite::CreateDatabase(f.path);
  EXPECT_EQ(scalar(*s, colunas), antes);
}

namespace {

// What a file holds of the schemas: each table's columns with their types, and the names of its
// views, indexes and sequences (with the sequence's next number).
std::set<std::string> Catalogo(Session& s) {
  std::set<std::string> r;
  Binds none;
  auto c = s.Query("SELECT C.OWNER, C.TABLE_NAME, C.COLUMN_NAME, C.DATA_TYPE FROM ALL_TAB_COLUMNS C, ALL_TABLES T "
                   "WHERE T.OWNER = C.OWNER AND T.TABLE_NAME = C.TABLE_NAME",
                   none);
  while (c->Next())
    r.insert(c->Value(0).AsString() + "." + c->Value(1).AsString() + "." + c->Value(2).AsString() + " " +
             c->Value(3).AsString());
  auto q = s.Query("SELECT NAME, NEXT_VALUE FROM ORA__SEQUENCES", none);
  while (q->Next()) r.insert("sequence " + q->Value(0).AsString() + " " + q->Value(1).AsString());
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s.NativeHandle(),
                     "SELECT type, name FROM sqlite_master WHERE type IN ('view', 'index') AND sql IS NOT NULL "
                     "AND name NOT LIKE 'ORA\\_\\_%' ESCAPE '\\'",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    r.insert(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
             reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return r;
}

// Makes path a file as an early version left it: no table but the session tables, the
// configuration with its first column and TALVO_FIS.BEM with its key and asset code; no view,
// index or sequence.
void ArquivoAntigo(const std::string& path) {
  auto s = suite::CreateDatabase(path);
  Binds none;
  std::vector<std::string> comandos;
  auto t = s->Query("SELECT C.OWNER, C.TABLE_NAME, C.COLUMN_NAME, C.DATA_TYPE FROM ALL_TAB_COLUMNS C, ALL_TABLES T "
                    "WHERE T.OWNER = C.OWNER AND T.TABLE_NAME = C.TABLE_NAME AND T.TEMPORARY = 'N' "
                    "AND C.COLUMN_ID = 1",
                    none);
  while (t->Next()) {
    const std::string nome = t->Value(0).AsString() + "." + t->Value(1).AsString();
    comandos.push_back("DROP TABLE " + nome);
    if (nome == "TALVO.CONFIG_TALVO" || nome == "TALVO_FIS.BEM")
      comandos.push_back("CREATE TABLE " + nome + " (" + t->Value(2).AsString() + " " + t->Value(3).AsString() +
                         (nome == "TALVO_FIS.BEM" ? ", CODIGO_EMPRESA NUMBER(10), CODIGO_BEM VARCHAR2(20))" : ")"));
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s->NativeHandle(), "SELECT name FROM sqlite_master WHERE type = 'view'", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    comandos.push_back("DROP VIEW " +
                       StringReplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "__", ".", ReplaceFlags::None));
  sqlite3_finalize(st);
  auto q = s->Query("SELECT NAME FROM ORA__SEQUENCES", none);
  while (q->Next()) comandos.push_back("DROP SEQUENCE " + q->Value(0).AsString());
  // An early file held no keys: the tables go as they went then.
  sqlite3_exec(s->NativeHandle(), "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
  s->StartTransaction();
  for (const std::string& c : comandos) s->Execute(c, none);
  s->Commit();
}

}  // namespace

// A file an early version made is brought to what a new one holds; a unique index its rows
// already break is left out and the rows stay.
TEST(SuiteSessions, AnEarlyFileUpgradesToTheCatalogueOfANewOne) {
  const std::set<std::string> novo = Catalogo(*suite::CreateDatabase(":memory:"));
  auto bem = [](Session& s, int id) {
    Binds b{{"id", Variant(id)}};
    s.Execute("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM) VALUES (:id, 1, '7')", b);
  };
  TempFile f("antigo_catalogo");
  ArquivoAntigo(f.path);
  {
    auto s = suite::CreateDatabase(f.path);
    EXPECT_EQ(Catalogo(*s), novo);
    bem(*s, 1);
    EXPECT_THROW(bem(*s, 2), OracleError) << "a code once per company";
    // The early assets' table has no key on ID_BEM: the keys on it are left out, so their tables take rows,
    // and the other keys are there.
    Binds none;
    EXPECT_NO_THROW(s->Execute("INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM) VALUES (1, 1)", none));
    EXPECT_THROW(s->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) "
                            "VALUES (1, 99)",
                            none),
                 OracleError)
        << "an item without its invoice";
  }
  f.remove();
  ArquivoAntigo(f.path);
  {
    auto s = Session::Open(f.path);
    for (int id : {1, 2}) bem(*s, id);
  }
  auto s = suite::CreateDatabase(f.path);
  EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_BEM = '7'"), "2");
  std::set<std::string> semUnico = novo;
  semUnico.erase("index TALVO_FIS__UK_BEM_EMPRESA_CODIGO");
  EXPECT_EQ(Catalogo(*s), semUnico);
}

// A section applied to a file that has part of it, then again: only what is
// missing is made, the rest (rows, a sequence's number) stays as it was, and
// statements other than DDL never run.
TEST(SuiteSessions, OnlyWhatIsMissingIsApplied) {
  auto s = Session::Open(":memory:");
  Binds none;
  s->Execute("CREATE TABLE TALVO.T_OF (A NUMBER(10) PRIMARY KEY)", none);
  s->Execute("INSERT INTO TALVO.T_OF (A) VALUES (1)", none);
  const suite::SecaoDdl secao[] = {{"teste", R"SQL(
    CREATE TABLE TALVO.T_OF (A NUMBER(10) PRIMARY KEY, B VARCHAR2(5) NOT NULL, C NUMBER DEFAULT 7,
                             CONSTRAINT U_OF UNIQUE (A));
    CREATE TABLE TALVO.T_NOVA (X NUMBER(10) PRIMARY KEY, Y VARCHAR2(3) NOT NULL);
    INSERT INTO TALVO.T_OF (A, B) VALUES (2, 'x;y');
    ALTER TABLE TALVO.T_NOVA ADD Z NUMBER;
    ALTER TABLE TALVO.T_NOVA ADD Y VARCHAR2(3);
    CREATE INDEX TALVO.IX_OF ON TALVO.T_OF (B);
    CREATE SEQUENCE TALVO.SQ_OF START WITH 10;
    CREATE VIEW TALVO.V_OF AS SELECT A, B FROM TALVO.T_OF;
  )SQL"}};
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    suite::AplicaOndeFalta(*s, secao);
    if (vez == 1) {
      EXPECT_EQ(scalar(*s, "SELECT TALVO.SQ_OF.NEXTVAL FROM DUAL"), "10");
    }
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) || '/' || NVL(MAX(T.B), '-') || NVL(MAX(T.C), 0) FROM TALVO.V_OF V, TALVO.T_OF T "
                         "WHERE V.A = T.A"),
              "1/-0");
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO' AND TABLE_NAME = 'T_NOVA'"), "3");
  }
  EXPECT_EQ(scalar(*s, "SELECT TALVO.SQ_OF.NEXTVAL FROM DUAL"), "11");
  // a statement the file refuses names its section
  const suite::SecaoDdl errada[] = {{"errada", "CREATE TABLE TALVO.T_ERR (A NUMBER(10), A NUMBER(10))"}};
  try {
    suite::AplicaOndeFalta(*s, errada);
    ADD_FAILURE() << "no error";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find("[errada: CREATE TABLE TALVO.T_ERR"), std::string::npos) << e.what();
  }
}

// The DIFAL functions as the library calls them: in named notation from DUAL.
TEST_F(Suite, DifalBaseAndValueOfThePackage) {
  struct Caso {
    const char* nome;
    Variant forma;
    double vm, diferencial, origem, interna, libera, informada;
    const char* base;
    const char* valor;
  };
  const Caso casos[] = {
      {"unica", Variant("U"), 1000, 6, 12, 18, 0, 0, "1000", "60"},
      {"unica, base informada", Variant("U"), 1000, 6, 12, 18, 1, 900, "900", "54"},
      {"forma vazia e unica", Variant::Null(), 1000, 6, 12, 18, 0, 0, "1000", "60"},
      {"dupla", Variant("D"), 1000, 6, 12, 18, 0, 0, "1073,17", "73,17"},
      {"dupla, base informada", Variant("D"), 1000, 6, 12, 18, 1, 1100, "1100", "78"},
      // halves away from zero: 0.125 -> 0.13
      {"meio para cima", Variant("U"), 12.5, 1, 0, 0, 0, 0, "12,5", "0,13"},
      {"interna de 100", Variant("D"), 1000, 6, 12, 100, 0, 0, "0", "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Binds b{{"p_forma_calculo_difal", c.forma},        {"p_valor_mercadoria", Variant(c.vm)},
            {"p_diferencial_aliquota", Variant(c.diferencial)}, {"p_aliquota_estado_origem", Variant(c.origem)},
            {"p_aliquota_icms_interno", Variant(c.interna)},    {"p_libera_base_dif_aliquota", Variant(c.libera)},
            {"p_base_diferencial_aliquota", Variant(c.informada)}};
    const std::string base = scalar(
        *s,
        "SELECT talvo_mat.pkg_item_entrada.calcula_base_dif_aliquota(p_forma_calculo_difal => "
        ":p_forma_calculo_difal, p_valor_mercadoria => :p_valor_mercadoria, p_diferencial_aliquota => "
        ":p_diferencial_aliquota, p_aliquota_estado_origem => :p_aliquota_estado_origem, "
        "p_aliquota_icms_interno => :p_aliquota_icms_interno, p_libera_base_dif_aliquota => "
        ":p_libera_base_dif_aliquota, p_base_diferencial_aliquota => :p_base_diferencial_aliquota) "
        "base_diferencial_aliquota FROM TALVO.DUAL",
        b);
    EXPECT_EQ(base, c.base);
    b[6].value = Variant(StrToFloat(base));
    EXPECT_EQ(scalar(*s,
                     "SELECT talvo_mat.pkg_item_entrada.calcula_valor_dif_aliquota(p_forma_calculo_difal => "
                     ":p_forma_calculo_difal, p_valor_mercadoria => :p_valor_mercadoria, "
                     "p_base_diferencial_aliquota => :p_base_diferencial_aliquota, p_diferencial_aliquota => "
                     ":p_diferencial_aliquota, p_aliquota_icms_interno => :p_aliquota_icms_interno, "
                     "p_aliquota_estado_origem => :p_aliquota_estado_origem) Valor_Diferencial_Aliquota "
                     "FROM TALVO.DUAL",
                     b),
              c.valor);
  }
}

// A new database is a copy of the first one the process made: a private one
// and a new file hold exactly what applying the schemas makes, and a file's
// sequences go on across sessions.
TEST(SuiteSessions, CopiedDatabasesHoldWhatApplyingTheSchemasMakes) {
  auto aplicado = Session::Open(":memory:");
  suite::Install(*aplicado);
  suite::ApplySchemas(*aplicado);
  const char* catalogo =
      "SELECT COUNT(*) || '/' || SUM(LENGTH(OWNER || TABLE_NAME || COLUMN_NAME || DATA_TYPE)) "
      "FROM ALL_TAB_COLUMNS";
  const std::string esperado = scalar(*aplicado, catalogo);
  TempFile f("copia");
  auto memoria = suite::CreateDatabase(":memory:");
  EXPECT_EQ(scalar(*memoria, catalogo), esperado);
  {
    auto arquivo = suite::CreateDatabase(f.path);
    EXPECT_EQ(scalar(*arquivo, catalogo), esperado);
    EXPECT_EQ(scalar(*arquivo, "SELECT TALVO_MAT.SQ_NOTA_ENTRADA.NEXTVAL FROM DUAL"), "100001");
  }
  EXPECT_TRUE(std::filesystem::exists(f.path + "-seq"));
  auto reaberto = suite::CreateDatabase(f.path);
  EXPECT_EQ(scalar(*reaberto, "SELECT TALVO_MAT.SQ_NOTA_ENTRADA.NEXTVAL FROM DUAL"), "100002");
}
