// RotinasBanco_test.cpp - the shared database routines on a private suite database.
#include "core/RotinasBanco.h"

#include "core/ConsultasMantidas.h"

#include "core/tests/BancoSuite.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"

#include <memory>
#include <string>

using namespace core;
using platform::Variant;
using platform::VarType;
using platform::db::TQuery;

namespace {

// Each test starts with two companies: 7 has no logo and 8 has one, and their lines of business
// differ. Code 99 is used throughout as the key that does not exist.
class Rotinas : public teste::BancoSuite {
 protected:
  // The base class goes first because the inserts need its database in place.
  void SetUp() override {
    BancoSuite::SetUp();
    Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE, LOGOTIPO) "
         "VALUES (7, 'Frigorífico Sete', 'FRIGORIFICO', NULL)");
    Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE, LOGOTIPO) "
         "VALUES (8, 'Oito Grãos', 'GRAOS', 'PNGDATA')");
    // A global flag that the audit routine reads. It is cleared before and after each test so that
    // one which sets it cannot change what another writes.
    EntryGridCriado = false;
  }
  void TearDown() override {
    BancoSuite::TearDown();
    EntryGridCriado = false;
  }
};

// ---- lookups: a present and an absent key each ---------------------------------

TEST_F(Rotinas, BuscaValorCampoPresenteAusenteECondicao) {
  EXPECT_EQ(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 7).AsString(),
            "Frigorífico Sete");
  // A missing row gives Null and not an exception, so callers can test for absence.
  EXPECT_TRUE(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 99).IsNull());
  // the condition narrows the lookup on its own line
  EXPECT_TRUE(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA",
                              "RAMO_ATIVIDADE = 'GRAOS'", 7).IsNull());
  // Company 8 meets the condition that just turned company 7 into Null, so the condition is added
  // to the key and does not replace it.
  EXPECT_EQ(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA",
                            "RAMO_ATIVIDADE = 'GRAOS'", 8).AsString(),
            "Oito Grãos");
  // a key holding SQL text is a value, never part of the statement
  EXPECT_TRUE(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "",
                              "7 OR 1=1").IsNull());
}

TEST_F(Rotinas, BuscaRegistroDevolveParametrosPorColuna) {
  // The column list becomes one parameter per column, in the order written, so callers may go by
  // position as well as by name.
  auto p = BuscaRegistro("TALVO_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO",
                         "CODIGO_EMPRESA", "", 7);
  // Checked with ASSERT because the pointer is dereferenced right below, and it is null when no
  // row matches.
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ((*p)[0].Name, "CODIGO_EMPRESA");
  EXPECT_EQ((*p)[0].AsString(), "7");
  EXPECT_EQ((*p)[1].AsString(), "Frigorífico Sete");
  EXPECT_EQ((*p)[2].Value().AsString(), "");  // Null column: empty text
  EXPECT_EQ((*p)[1].ParamType, platform::db::TParamType::ptInputOutput);
  // A null pointer means no row, which differs from a row whose columns are Null.
  EXPECT_EQ(BuscaRegistro("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 99), nullptr);
}

TEST_F(Rotinas, BuscaConfiguracaoLinhaEAusencia) {
  EXPECT_TRUE(BuscaConfiguracao("ativa_log_auditoria").IsNull());  // no row yet
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA, ATIVA_LOG_AUDITORIA) VALUES (1, 0)");
  // The column is asked for in small letters, so callers need not match the case of the schema.
  EXPECT_EQ(BuscaConfiguracao("ativa_nota_entrada_unificada").AsInteger(), 1);
  // An unknown column raises the database error; returning Null would make a mistyped name look
  // like an empty configuration.
  EXPECT_THROW(BuscaConfiguracao("COLUNA_INEXISTENTE"), std::exception);
}

// Inside a scope a column is read once; a failed read keeps nothing; the last scope's end reads again.
TEST_F(Rotinas, ConfiguracaoMantidaLeUmaVezPorEscopo) {
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA, ATIVA_LOG_AUDITORIA) VALUES (1, 0)");
  {
    // Opens the outer scope; the value 1 read next is the one it will keep.
    ConfiguracaoMantida fora;
    EXPECT_EQ(BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").AsInteger(), 1);
    // Changes both columns after only one has been read, which separates a kept value from a fresh
    // one below.
    Exec("UPDATE TALVO.CONFIG_TALVO SET ATIVA_NOTA_ENTRADA_UNIFICADA = 2, ATIVA_LOG_AUDITORIA = 1");
    {
      ConfiguracaoMantida dentro;
      // The inner scope shares what the outer one holds: the table says 2 by now, but 1 is
      // returned.
      EXPECT_EQ(BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").AsInteger(), 1);
      EXPECT_EQ(BuscaConfiguracao("ATIVA_LOG_AUDITORIA").AsInteger(), 1);  // not read before: read now
      // Asked twice on purpose: the second call has to fail as well, which shows that the first
      // failure was not stored as a value.
      EXPECT_THROW(BuscaConfiguracao("COLUNA_INEXISTENTE"), std::exception);
      EXPECT_THROW(BuscaConfiguracao("COLUNA_INEXISTENTE"), std::exception);
    }
    EXPECT_EQ(BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").AsInteger(), 1);  // the outer scope still holds
  }
  // With the last scope gone the read goes to the table again and finds the 2 written earlier.
  EXPECT_EQ(BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").AsInteger(), 2);
}

// Inside a scope a text keeps its query: each run reads the rows as they are now, with the values
// bound for it; a text already in use runs on a query of its own; a failed run hands the query out
// closed; after the last scope's end each run gets a new one.
TEST_F(Rotinas, ConsultasMantidasReusamAQueryDoTexto) {
  // The SQL text identifies a kept query, so the same string is used for every request here.
  const char* sql = "SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E";
  // Takes the query for this text, binds, opens and reads, then gives it back as `q` leaves the
  // lambda. The first check requires that it arrives closed, and "-" tells an absent row from one
  // with an empty name.
  const auto le = [sql](int e) {
    Consulta q(sql);
    EXPECT_FALSE(q->Active());
    q->ParamByName("E").SetAsInteger(e);
    q->Open();
    return q->IsEmpty() ? std::string("-") : q->Fields(0).AsString();
  };
  // Holds the address of the first query, so later requests can be compared with it by identity.
  TQuery* guardada = nullptr;
  {
    ConsultasMantidas escopo;
    {
      Consulta a(sql);
      guardada = &*a;
      a->ParamByName("E").SetAsInteger(7);
      a->Open();
      Consulta b(sql);  // the same text while the first is open: a query of its own
      // Sharing would break the first reader: binding 8 and opening again would move `a` from
      // company 7 to company 8.
      EXPECT_NE(&*b, guardada);
      b->ParamByName("E").SetAsInteger(8);
      b->Open();
      // Read after `b` was opened, so both result sets are live at the same time, each with its
      // own key.
      EXPECT_EQ(a->Fields(0).AsString(), "Frigorífico Sete");
      EXPECT_EQ(b->Fields(0).AsString(), "Oito Grãos");
    }
    // Both queries have been given back here. The new name must appear below, because what is kept
    // is the query and not its rows.
    Exec("UPDATE TALVO_FIS.EMPRESA SET RAZAO_SOCIAL = 'Sete Novo' WHERE CODIGO_EMPRESA = 7");
    {
      ConsultasMantidas dentro;
      // Three runs with different keys, the middle one finding nothing; a value left bound or an
      // old row would show in the next result.
      EXPECT_EQ(le(7), "Sete Novo");
      EXPECT_EQ(le(99), "-");
      EXPECT_EQ(le(8), "Oito Grãos");
      Consulta c(sql);
      // The same object as at the start, even after the runs in between and inside a nested scope.
      EXPECT_EQ(&*c, guardada);  // kept, closed
      EXPECT_FALSE(c->Active());
    }
    {
      // The failing query is given back when this block ends, and the next request for the same
      // text must not receive it in a half open state.
      Consulta falha("SELECT COLUNA_INEXISTENTE FROM TALVO_FIS.EMPRESA");
      EXPECT_THROW(falha->Open(), std::exception);
    }
    Consulta denovo("SELECT COLUNA_INEXISTENTE FROM TALVO_FIS.EMPRESA");
    EXPECT_FALSE(denovo->Active());
    // the lookups run the same way, with the key of each call
    EXPECT_EQ(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 8).AsString(), "Oito Grãos");
    EXPECT_TRUE(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 99).IsNull());
    EXPECT_EQ(BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 7).AsString(), "Sete Novo");
  }
  // Without a scope the routine gives the same answer, so scopes affect the cost of a read and not
  // its result.
  EXPECT_EQ(le(7), "Sete Novo");
}

TEST_F(Rotinas, EmpresaUsuarioEDataDoServidor) {
  EXPECT_EQ(BuscaEmpresaAtual().AsInteger(), 0);  // no company set on the session
  // The current company lives in the database session, set through a package call; the routines
  // below read it from there.
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(7); END;");
  // The type is checked too, since a caller that passes the value on as a key depends on it being
  // an integer.
  EXPECT_EQ(BuscaEmpresaAtual().Type(), VarType::Integer);
  EXPECT_EQ(BuscaEmpresaAtual().AsInteger(), 7);
  session->SetUser("JOAO", 42);
  EXPECT_EQ(BuscaUsuarioBanco(), "JOAO");
  EXPECT_EQ(BuscaCodigoUsuarioBanco(), 42);
  // Dates count in days, so 1.0 / 24 allows one hour between the server's clock and the local one.
  EXPECT_NEAR(BuscaDataServidor(), platform::Now(), 1.0 / 24);
}

TEST_F(Rotinas, NomeRamoLogotipoDaEmpresa) {
  // The name comes back in capitals, accents included: the stored "í" becomes "Í".
  EXPECT_EQ(BuscaNomeEmpresa(7), "FRIGORÍFICO SETE");
  EXPECT_EQ(BuscaNomeEmpresa(99), "");
  // Zero and negative codes mean all companies and give a fixed label; an unknown positive code
  // gives empty text instead.
  EXPECT_EQ(BuscaNomeEmpresa(0), "<Todas>");
  EXPECT_EQ(BuscaNomeEmpresa(-1), "<Todas>");
  EXPECT_EQ(BuscaRamoAtividade(8), "GRAOS");
  EXPECT_EQ(BuscaRamoAtividade(99), "");
  // Both an unset company and a Null logo give an empty result, so the caller sees one "no logo"
  // case.
  EXPECT_FALSE(BuscaLogotipoEmpresa());  // no current company
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(7); END;");
  EXPECT_FALSE(BuscaLogotipoEmpresa());  // NULL logo
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(8); END;");
  // ASSERT guards the dereference on the next line.
  ASSERT_TRUE(BuscaLogotipoEmpresa());
  EXPECT_EQ(*BuscaLogotipoEmpresa(), "PNGDATA");
}

TEST_F(Rotinas, EntidadeAtivaENomeDaInstalacao) {
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA) VALUES (5, 1)");
  EXPECT_EQ(EntidadeAtiva(5), 1);
  // An entity without a row counts as inactive.
  EXPECT_EQ(EntidadeAtiva(6), 0);
  EXPECT_EQ(BuscaNomeInstalacao(), "");
  // Of the two rows the expected name is the one that sorts first, although it is inserted second,
  // and it is returned in capitals.
  Exec("INSERT INTO TALVO.PARAMETERS (NAME) VALUES ('zentaro')");
  Exec("INSERT INTO TALVO.PARAMETERS (NAME) VALUES ('palvoreto')");
  EXPECT_EQ(BuscaNomeInstalacao(), "PALVORETO");
}

TEST_F(Rotinas, SequenciaExistenteEAusente) {
  Exec("CREATE SEQUENCE TALVO.SQ_TESTE START WITH 10");
  // Blanks around the name are dropped; the first number is the START WITH value, 10.
  EXPECT_EQ(BuscaSequencia(" TALVO.SQ_TESTE "), 10);
  EXPECT_EQ(BuscaSequencia("TALVO.SQ_TESTE"), 11);
  // Absent, or not a plain sequence name: nothing but a name reaches the statement.
  for (const char* nome : {" TALVO.SQ_NADA ", "(SELECT 41 FROM DUAL) + 1 SEQUENCIAL, TALVO.SQ_TESTE",
                           "TALVO.SQ_TESTE.NEXTVAL FROM DUAL --", "TALVO..SQ_TESTE", "TALVO.SQ_TESTE.", "",
                           "1SQ", "TALVO.\"SQ_TESTE\""}) {
    SCOPED_TRACE(nome);
    // The name is checked because it goes into the statement as text and cannot be bound like a
    // value. The second entry, for instance, would form valid SQL and draw a number from the real
    // sequence if it were simply pasted in. Empty parts, a leading digit and quotes are refused as
    // well.
    try {
      BuscaSequencia(nome);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      // A malformed name and an absent sequence give the same message, with the blanks trimmed off
      // the name.
      EXPECT_EQ(e.what(), "Sequence " + platform::Trim(nome) + " não existe!");
    }
  }
  // 10 and 11 were drawn above, so 12 shows that the refused names in between used up none.
  EXPECT_EQ(BuscaSequencia("TALVO.SQ_TESTE"), 12) << "no refused name took a number";
}

TEST_F(Rotinas, OperacaoSTDiefRecursoIntegracaoEPermissoes) {
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, "
       "OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM) VALUES (12, 'DE', 'STCOM', 'STSEM')");
  // The first argument is a ready quoted list for an IN clause. The last one picks the column: 0
  // reads OPERACAO_ST_DIEF_SEM, a value such as 3.5 reads OPERACAO_ST_DIEF.
  EXPECT_EQ(BuscaOperacaoSTDief("'DE','FE'", 12, 0).AsString(), "STSEM");
  EXPECT_EQ(BuscaOperacaoSTDief("'DE','FE'", 12, 3.5).AsString(), "STCOM");
  // The row for 12 has type DE, which this list leaves out; the next check has the right type but
  // no row for 13. Both give Null.
  EXPECT_TRUE(BuscaOperacaoSTDief("'FE'", 12, 0).IsNull());
  EXPECT_TRUE(BuscaOperacaoSTDief("'DE'", 13, 0).IsNull());

  Exec("INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (1, 'Webhook Estoque', 'http://127.0.0.1')");
  Exec("INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (2, 'Checkout', NULL)");
  Exec("INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO) VALUES (1, 'Reclassificacao')");
  Exec("INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO) VALUES (2, 'Captura')");
  // "WEBHOOK" finds 'Webhook Estoque': case is ignored and part of the name is enough. The
  // resource name ignores case too.
  EXPECT_TRUE(RecursoIntegracaoHabilitado("WEBHOOK", "reclassificacao"));
  // The resource exists, but under the other integration, so the two names must belong together.
  EXPECT_FALSE(RecursoIntegracaoHabilitado("WEBHOOK", "Captura"));
  EXPECT_FALSE(RecursoIntegracaoHabilitado("Checkout", "Captura"));  // no URL

  // The permission rows have to name the user the suite is connected as, which is known only at
  // run time.
  const std::string usuario = session->User();
  EXPECT_FALSE(VerificaPermissao("print", "TF_Nota_Entrada_Novo"));  // no row refuses
  // An asterisk stands for any form or any action, so this one row allows everything to the user.
  Exec("INSERT INTO TALVO.PERMISSAO_ACAO (USUARIO, FORMULARIO, ACAO, PERMITIDO) VALUES ('" +
       usuario + "', '*', '*', 1)");
  // A row for one form and action outranks the general one: with both present, print is refused on
  // this form and still allowed on the other.
  Exec("INSERT INTO TALVO.PERMISSAO_ACAO (USUARIO, FORMULARIO, ACAO, PERMITIDO) VALUES ('" +
       usuario + "', 'TF_Titulo_Pagar', 'print', 0)");
  EXPECT_TRUE(VerificaPermissao("print", "TF_Nota_Entrada_Novo"));
  // Both names are given in another case and the specific refusal is still found.
  EXPECT_FALSE(VerificaPermissao("PRINT", "tf_titulo_pagar"));
}

// Answers each message box with OK and keeps its text, so a test can run code that would otherwise
// wait for a user and then check what was shown.
class ScriptedAnswers : public platform::vcl::TModalDriver {
 public:
  bool Step(platform::vcl::TCustomForm&) override { return false; }
  platform::vcl::DialogAnswer Answer(const platform::vcl::DialogRequest& r) override {
    texts.push_back(r.text);
    return {platform::vcl::IDOK, {}};
  }
  std::vector<std::string> texts;
};

TEST_F(Rotinas, PermissaoFaturarCTe) {
  ScriptedAnswers respostas;
  platform::vcl::SetModalDriver(&respostas);
  const std::string usuario = session->User();
  // A refusal shows its message and then raises EAbort, which stops the caller's operation.
  EXPECT_THROW(VerificaPermissaoFaturarCTe(), platform::EAbort);  // no employee row
  Exec("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CTE_PERMITIR_FATURAR) VALUES ('" + usuario +
       "', NULL)");
  EXPECT_NO_THROW(VerificaPermissaoFaturarCTe());  // NULL counts as allowed
  Exec("UPDATE TALVO_RH.FUNCIONARIO SET CTE_PERMITIR_FATURAR = 0");
  EXPECT_THROW(VerificaPermissaoFaturarCTe(), platform::EAbort);
  // The driver is a local object, so it is taken out before it goes out of scope. The checks above
  // are EXPECTs because an ASSERT would return early and leave a dangling pointer installed.
  platform::vcl::SetModalDriver(nullptr);
  // Two refusals gave two messages; the allowed call between them showed nothing.
  ASSERT_EQ(respostas.texts.size(), 2u);
  EXPECT_NE(respostas.texts[0].find("não tem Permissão para Manifestar um CTe"), std::string::npos);
}

// ---- IN lists -----------------------------------------------------------------

TEST_F(Rotinas, ClausulaInPreencheELimpa) {
  // A row under another key. It has to survive both calls that clear key 9.
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (3, 99)");
  // Clearing a key that has no rows is not an error, so callers can always do it before filling
  // the list.
  LimpaClausulaIn(9);
  // The type of the value picks the column: numbers go to NUMERO, dates to DATA and text to
  // CARACTER, while the others stay Null in that row.
  InsereClausulaIn(9, 15);
  InsereClausulaIn(9, 2.5);
  // Currency holds ten-thousandths, so raw 12345 is 1.2345.
  InsereClausulaIn(9, platform::Currency::FromRaw(12345));
  InsereClausulaIn(9, Variant::FromDate(platform::EncodeDate(2024, 2, 29)));
  InsereClausulaIn(9, Variant::FromDate(platform::EncodeDate(2024, 3, 1) +
                                        platform::EncodeTime(13, 45, 10, 0)));
  // The apostrophe must arrive unchanged, which it would not if the text were pasted into a quoted
  // literal.
  InsereClausulaIn(9, "ABC'D");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9").AsInteger(), 6);
  // 18.7345 in all; SUM skips the rows whose number is Null.
  EXPECT_EQ(Valor("SELECT SUM(NUMERO) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9").AsFloat(),
            15 + 2.5 + 1.2345);
  EXPECT_EQ(Valor("SELECT MIN(DATA) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9").AsDateTime(),
            platform::EncodeDate(2024, 2, 29));
  // The time of day is kept. The tolerance of 1e-6 day is just under a tenth of a second and
  // absorbs rounding in the conversion.
  EXPECT_NEAR(Valor("SELECT MAX(DATA) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9").AsDateTime(),
              platform::EncodeDate(2024, 3, 1) + platform::EncodeTime(13, 45, 10, 0), 1e-6);
  EXPECT_EQ(Valor("SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9 AND CARACTER IS NOT NULL")
                .AsString(),
            "ABC'D");
  // the list serves as a subquery
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA IN "
                  "(SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 3)").AsInteger(), 0);

  LimpaClausulaIn(9);
  // Key 9 is now empty while the row under key 3 remains, so clearing is limited to the key given.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 9").AsInteger(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 3").AsInteger(), 1);
}

TEST_F(Rotinas, ClausulaInRecusaTiposSemColuna) {
  // The 64-bit 5 is refused although the plain integer 15 is accepted: the choice goes by the type
  // held and not by the number. A Null and an unassigned value have no type to pick a column by.
  const Variant recusados[] = {Variant(true), Variant(std::int64_t(5)), Variant::Null(), Variant()};
  for (const Variant& v : recusados) {
    SCOPED_TRACE(platform::VarTypeName(v.Type()));
    try {
      InsereClausulaIn(4, v);
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
    }
  }
  // The refusal comes before anything is written.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN").AsInteger(), 0);
}

// ---- SQL text -------------------------------------------------------------------

struct CasoTexto {
  const char* nome;
  const char* texto;
  const char* antigo;
  const char* novo;
  const char* esperado;
};
// In the first row "aa" matches at position 0 of "aaa", and the search goes on after the match,
// where a single "a" is left: "ba". In the last row the inserted "aa" is not searched again;
// otherwise replacing "a" with "aa" would never end. An empty search text would match everywhere,
// so the input comes back unchanged.
constexpr CasoTexto kSubstituicoes[] = {
    {"sem reexame", "aaa", "aa", "b", "ba"},
    {"todas", "a.b.c", ".", "::", "a::b::c"},
    {"maiusculas contam", "Abc abc", "abc", "x", "Abc x"},
    {"antigo vazio", "abc", "", "x", "abc"},
    {"novo contem antigo", "ab", "a", "aa", "aab"},
};

TEST(SubstituiTexto, Tabela) {
  for (const CasoTexto& c : kSubstituicoes) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(SubstituiTexto(c.texto, c.antigo, c.novo), c.esperado);
  }
}

TEST(UneLinhas, QuebrasEBrancos) {
  // All three kinds of line break count, CR LF, LF and CR alone. A break together with the blanks
  // around it shrinks to one space, and the ends are trimmed.
  EXPECT_EQ(UneLinhas("  SELECT *\r\n  FROM X \rWHERE 1 = 1\n"), "SELECT * FROM X WHERE 1 = 1");
  EXPECT_EQ(UneLinhas(""), "");
}

TEST(SubstituiSQL, LinhaALinha) {
  TQuery q;
  q.SQL.Add("SELECT A FROM T");
  // The literal opened here is closed on the next line, so the text of the query contains a quote,
  // a line break and another quote.
  q.SQL.Add("WHERE A = 'T' AND B = 'T");
  q.SQL.Add("'");
  SubstituiSQL(q, "T", "U");
  // The replacement knows nothing of words, so the T inside SELECT changes as well; callers need a
  // search text that occurs nowhere else.
  EXPECT_EQ(q.SQL[0], "SELECU A FROM U");
  // Joined into one text, the lines would contain this pattern. It is not found because each line
  // is searched by itself, which also keeps the number of lines at 3.
  SubstituiSQL(q, "'U\r\n'", "x");  // split across lines: untouched
  EXPECT_EQ(q.SQL.Count(), 3u);
  EXPECT_EQ(q.SQL[2], "'");
}

struct CasoSecao {
  const char* nome;
  const char* texto;
  // The direction: true turns the section on, false turns it off.
  bool ativa;
  const char* esperado;
};
// Turning S off drops the comment end after the first marker and the comment start before the
// last, so everything between becomes one SQL comment, and each colon in it is doubled. Turning it
// on undoes both. The end marker is looked for after the start, so an earlier one is passed over
// and a start without an end stays as it is. A section already off is not touched again, so its
// colons are not doubled twice.
constexpr CasoSecao kSecoes[] = {
    {"desativa", "A /*S(I)*/ AND X = :X /*S(F)*/ B", false, "A /*S(R) AND X = ::X S(R)*/ B"},
    {"ativa", "A /*S(R) AND X = ::X S(R)*/ B", true, "A /*S(I)*/ AND X = :X /*S(F)*/ B"},
    {"duas secoes do mesmo nome", "/*S(I)*/:A/*S(F)*/ e /*S(I)*/:B/*S(F)*/", false,
     "/*S(R)::AS(R)*/ e /*S(R)::BS(R)*/"},
    {"sem a secao", "SELECT :A FROM DUAL", false, "SELECT :A FROM DUAL"},
    {"outra secao fica", "/*T(I)*/:A/*T(F)*/", false, "/*T(I)*/:A/*T(F)*/"},
    {"nome distingue maiusculas", "/*s(I)*/:A/*s(F)*/", false, "/*s(I)*/:A/*s(F)*/"},
    {"fim antes do inicio", "/*S(F)*/ :A /*S(I)*/ :B", false, "/*S(F)*/ :A /*S(I)*/ :B"},
    {"fim antes e depois", "/*S(F)*/ :A /*S(I)*/ :B /*S(F)*/", false,
     "/*S(F)*/ :A /*S(R) ::B S(R)*/"},
    {"ja inativa fica", "/*S(R) ::A S(R)*/", false, "/*S(R) ::A S(R)*/"},
};

TEST(AtivaSecoesSQL, Tabela) {
  for (const CasoSecao& c : kSecoes) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(AtivaSecoesTexto(c.texto, {"S"}, c.ativa), c.esperado);
  }
}

TEST(AtivaSecoesSQL, DesligaEReligaDevolveOTextoEOsParametros) {
  TQuery q;
  q.SQL.Add("SELECT * FROM TALVO_MAT.NOTA_ENTRADA N");
  q.SQL.Add(" WHERE N.CODIGO_EMPRESA = :EMPRESA");
  q.SQL.Add(" /*CHAVE(I)*/  AND N.SEQUENCIAL_NOTA_ENTRADA = "
            "DECODE(:CHAVE,0,N.SEQUENCIAL_NOTA_ENTRADA,:CHAVE) /*CHAVE(F)*/");
  q.SQL.Add(" /*DATA(I)*/ AND N.DATA_ENTRADA BETWEEN :INICIO AND :FIM /*DATA(F)*/");
  // Kept to prove at the end that turning sections off and on loses no character.
  const std::string original = q.SQL.Text();
  // Lists the parameter names in order. The list follows the text, so this shows whether a changed
  // section really added or removed its parameters.
  auto nomes = [&q] {
    std::string r;
    for (int i = 0; i < q.Params().Count(); ++i) r += q.Params()[i].Name + " ";
    return r;
  };
  // CHAVE appears twice in the text but makes one parameter.
  EXPECT_EQ(nomes(), "EMPRESA CHAVE INICIO FIM ");

  AtivaSecoesSQL(q, {"CHAVE", "DATA"}, false);
  // Inside a comment a single colon would still be read as a parameter and demand a value;
  // doubling it is what removes these names.
  EXPECT_EQ(nomes(), "EMPRESA ");
  EXPECT_NE(q.SQL.Text().find("/*CHAVE(R)  AND N.SEQUENCIAL_NOTA_ENTRADA = "
                              "DECODE(::CHAVE,0,N.SEQUENCIAL_NOTA_ENTRADA,::CHAVE) CHAVE(R)*/"),
            std::string::npos);
  // Turning on one section leaves the other off, so each filter can be switched by itself.
  AtivaSecoesSQL(q, {"DATA"}, true);
  EXPECT_EQ(nomes(), "EMPRESA INICIO FIM ");
  AtivaSecoesSQL(q, {"CHAVE"}, true);
  // CHAVE was turned on last but returns to its old place, since the order is that of the text.
  EXPECT_EQ(nomes(), "EMPRESA CHAVE INICIO FIM ");
  EXPECT_EQ(q.SQL.Text(), original);
}

// ---- queries and records --------------------------------------------------------

TEST_F(Rotinas, AbreQueryEAtualizaQuery) {
  std::unique_ptr<TQuery> q;
  // The pointer starts empty and the routine fills it. The SQL arrives as one string, and its line
  // break makes two lines in the query.
  TQuery* aberta = AbreQuery(q, "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA\r\n"
                               "ORDER BY CODIGO_EMPRESA");
  // The returned pointer is the object that `q` owns, so the caller must not delete it.
  ASSERT_EQ(aberta, q.get());
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->SQL.Count(), 2u);
  q->Last();
  Exec("UPDATE TALVO_FIS.EMPRESA SET RAZAO_SOCIAL = 'Oito Grãos Ltda' WHERE CODIGO_EMPRESA = 8");
  // Reads the rows again and goes back to the record with the same key: company 8 is still
  // current, at position 2, and now shows the new name.
  AtualizaQuery(*q, "CODIGO_EMPRESA");
  EXPECT_EQ(q->RecNo(), 2);
  EXPECT_EQ(q->FieldByName("RAZAO_SOCIAL").AsString(), "Oito Grãos Ltda");
  EXPECT_THROW(AbreQuery(q, "SELECT NADA FROM TALVO.NADA"), std::exception);
  EXPECT_TRUE(q->Active());  // a failed open leaves the previous query alone
}

TEST_F(Rotinas, RegistroAlterado) {
  EXPECT_FALSE(RegistroAlterado(nullptr));
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :C");
  // With cached updates the edits stay in the query, so the test can change and cancel freely
  // without writing to the table.
  q.SetCachedUpdates(true);
  EXPECT_FALSE(RegistroAlterado(&q));  // closed
  // No company has code 0, so the query opens with no rows.
  q.ParamByName("C").SetAsInteger(0);
  q.Open();
  EXPECT_FALSE(RegistroAlterado(&q));  // empty
  q.Insert();
  EXPECT_FALSE(RegistroAlterado(&q));  // inserting, every field null
  // One filled field is enough for a new row to count as changed.
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Nova");
  EXPECT_TRUE(RegistroAlterado(&q));
  q.Cancel();
  // A new row's defaults, from the insert or kept by its editor afterwards, are not a change.
  q.AfterInsert = [](platform::db::TDataSet& ds) { ds.FieldByName("CODIGO_EMPRESA").SetAsInteger(9); };
  q.Insert();
  // The hook has just set the code to 9 during the insert, and that value is what later ones are
  // compared with.
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Proposta");
  // Takes the present values as the new starting point, so "Proposta" no longer counts as a change
  // but "Digitada" does.
  q.MarkNewRecordValues();
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Digitada");
  EXPECT_TRUE(RegistroAlterado(&q));
  // The name returns to its starting value, so only the code, 10 against the 9 set by the hook,
  // makes the row count as changed.
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Proposta");
  q.FieldByName("CODIGO_EMPRESA").SetAsInteger(10);
  EXPECT_TRUE(RegistroAlterado(&q));
  q.Cancel();
  // Removed so that the rest of the test deals with plain editing of a stored row.
  q.AfterInsert = nullptr;
  q.Close();
  q.ParamByName("C").SetAsInteger(7);
  q.Open();
  EXPECT_FALSE(RegistroAlterado(&q));  // browsing
  q.Edit();
  EXPECT_FALSE(RegistroAlterado(&q));
  // The comparison is by value: assigning what the field already holds is not a change.
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Frigorífico Sete");  // same text
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("RAZAO_SOCIAL").SetAsString("Outro");
  EXPECT_TRUE(RegistroAlterado(&q));
  q.Cancel();
  // A new edit after the cancel, so the name changed above cannot influence the blob checks.
  q.Edit();
  q.FieldByName("LOGOTIPO").SetAsString("");  // blob assigned the null it holds: no change
  EXPECT_FALSE(RegistroAlterado(&q));
  q.FieldByName("LOGOTIPO").SetAsString("logo");
  EXPECT_TRUE(RegistroAlterado(&q));
}

// ---- audit and messages ----------------------------------------------------------

TEST_F(Rotinas, GravaLogAuditoriaSoComAsTresCondicoes) {
  // Counts from the table on each call, so a row shows only if it was really written.
  auto linhas = [this] { return Valor("SELECT COUNT(*) FROM TALVO.LOG_TALVO").AsInteger(); };
  std::string obs = "Nota 15 alterada";
  // The switch works in reverse: 0 lets the audit write, while 1 and Null, tried below, stop it.
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_LOG_AUDITORIA) VALUES (0)");
  session->SetUser("JOAO", 42);

  // The switch and the user are right here and only the flag is missing, so the flag alone holds
  // the row back.
  GravaLogAuditoria(obs, "Altera", "TF_Nota_Entrada_Novo");
  EXPECT_EQ(linhas(), 0);  // no list form created yet

  EntryGridCriado = true;
  GravaLogAuditoria(obs, "Altera", "TF_Nota_Entrada_Novo");
  ASSERT_EQ(linhas(), 1);
  // The routine takes the note as a variable; this makes sure it comes back as it was.
  EXPECT_EQ(obs, "Nota 15 alterada");
  EXPECT_EQ(Valor("SELECT USUARIO || '|' || FORM || '|' || ACTION || '|' || OBSERVACAO "
                  "FROM TALVO.LOG_TALVO").AsString(),
            "JOAO|TF_Nota_Entrada_Novo|Altera|Nota 15 alterada");

  struct Caso { const char* nome; const char* config; const char* usuario; };
  // Each case breaks a single condition: the first two change only the switch, and the third sets
  // it back to 0 and changes only the user.
  const Caso kNaoGrava[] = {
      {"switch 1", "1", "JOAO"}, {"switch null", "NULL", "JOAO"}, {"usuario TALVO", "0", "TALVO"}};
  for (const Caso& c : kNaoGrava) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("UPDATE TALVO.CONFIG_TALVO SET ATIVA_LOG_AUDITORIA = ") + c.config);
    session->SetUser(c.usuario, 1);
    GravaLogAuditoria(obs, "Exclui", "TF_Nota_Entrada_Novo");
    // Still the one row from the successful call above.
    EXPECT_EQ(linhas(), 1);
  }
}

TEST_F(Rotinas, GravaLogAuditoriaConfirmaATransacaoAberta) {
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_LOG_AUDITORIA) VALUES (0)");
  session->SetUser("JOAO", 42);
  EntryGridCriado = true;
  database.StartTransaction();
  // Written inside the open transaction, before the audit call; its fate shows what that call did.
  Exec("INSERT INTO TALVO.PARAMETERS (NAME) VALUES ('pendente')");
  std::string obs = "x";
  GravaLogAuditoria(obs, "Grava", "TF_Teste");
  // Writing the audit row commits and so ends the caller's transaction. A caller can no longer
  // undo earlier work after this call, so it belongs at the end of an operation.
  EXPECT_FALSE(database.InTransaction());
  // A rollback after the call finds nothing to undo, and the pending row is still there.
  session->Rollback();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.PARAMETERS WHERE NAME = 'pendente'").AsInteger(), 1);
}

TEST_F(Rotinas, GravaLogAuditoriaIgnoraAFalhaDoProprioRegistro) {
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_LOG_AUDITORIA) VALUES (0)");
  session->SetUser("JOAO", 42);
  EntryGridCriado = true;
  // Without its table the insert has to fail. The failure must not reach the caller, whose own
  // work would otherwise be stopped by the log.
  Exec("DROP TABLE TALVO.LOG_TALVO");
  std::string obs = "x";
  EXPECT_NO_THROW(GravaLogAuditoria(obs, "Grava", "TF_Teste"));
}

TEST_F(Rotinas, TraduzMensagemErro) {
  const std::string semTexto = "ORA-00942: table or view does not exist";
  // A message with no translation comes back whole, so the user still sees the database's own
  // text.
  EXPECT_EQ(TraduzMensagemErro(semTexto), semTexto);
  Exec("INSERT INTO TALVO.MENSAGEM_ERRO (CODIGO, MENSAGEM) VALUES ('ORA-20001', 'Nota já confirmada.')");
  // The row is found by the code at the start of the message, and its text replaces the whole
  // message, code included.
  EXPECT_EQ(TraduzMensagemErro("ORA-20001: NOTA_CONFIRMADA"), "Nota já confirmada.");
}

}  // namespace
