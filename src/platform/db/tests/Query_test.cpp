// Query_test.cpp - parameters, fetching and fields of queries.
#include "platform/db/Query.h"

#include "Fixture.h"
#include "platform/oracle/Routine.h"

namespace platform::db::testing {

namespace {

// Gives each test its own in-memory database holding three NOTA rows, then drives queries through
// binding, opening, stepping and reading. Tests lean on the seeded values: SEQ 1 is the only row
// with VALOR 10.5, and SEQ 3 the only one where it is Null. GoogleTest builds a new fixture for
// every test, so rows that one inserts or changes never reach another.
class QueryTest : public DbTest {
 protected:
  void SetUp() override {
    // The base must run first: it opens the session that exec uses and gives the database its
    // handle.
    DbTest::SetUp();
    exec("CREATE TABLE NOTA (SEQ NUMBER(10), NOME VARCHAR2(60), VALOR NUMBER(15,2), DATA DATE)");
    exec("INSERT INTO NOTA VALUES (1, 'ALFA', 10.5, NULL)");
    exec("INSERT INTO NOTA VALUES (2, 'BETA', 20, NULL)");
    exec("INSERT INTO NOTA VALUES (3, 'GAMA', NULL, NULL)");
  }
};

TEST_F(QueryTest, OpensAndReadsEveryRow) {
  auto q = query("SELECT SEQ, NOME, VALOR FROM NOTA ORDER BY SEQ");
  q->Open();
  ASSERT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->FieldByName("nome").AsString(), "ALFA");
  EXPECT_EQ(q->FieldByName("SEQ").DataType(), TFieldType::ftFloat) << "numbers are floats";
  EXPECT_EQ(q->FieldByName("SEQ").Value().Type(), VarType::Double);
  EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 10.5);
  // Text takes a decimal comma, while AsFloat on the same field gives the plain number 10.5.
  EXPECT_EQ(q->FieldByName("VALOR").AsString(), "10,5");
  q->Last();
  EXPECT_TRUE(q->FieldByName("VALOR").IsNull());
  // A Null reads as 0.0, so only IsNull tells it from a stored zero.
  EXPECT_EQ(q->FieldByName("VALOR").AsFloat(), 0.0);
  // Opening attaches the query to the database it names, "data_base" finding "Data_Base", and
  // Close detaches it.
  EXPECT_EQ(db.DataSetCount(), 1);
  q->Close();
  EXPECT_EQ(db.DataSetCount(), 0);
}

// One SQL text, the parameter names expected from it in order of first use, and the text expected
// to go to the engine, without its final line break.
struct ParamCase {
  const char* name;
  const char* sql;
  std::vector<std::string> params;
  const char* sent;
};

TEST_F(QueryTest, ParametersParsedFromTheText) {
  // Names match in any case and keep their first spelling: ":B + :a + :b" gives B and a, since :b
  // is B again. A colon inside quotes starts no parameter, and neither does a doubled one, which
  // is sent as a single colon.
  const ParamCase cases[] = {
      {"plain", "SELECT * FROM T WHERE A = :A", {"A"}, "SELECT * FROM T WHERE A = :A"},
      {"repeated in any case", "DECODE(:CHAVE,0,X,:chave)", {"CHAVE"}, "DECODE(:CHAVE,0,X,:chave)"},
      {"order of first use", ":B + :a + :b", {"B", "a"}, ":B + :a + :b"},
      {"numeric name", "WHERE K = :1", {"1"}, "WHERE K = :1"},
      {"double colon is a colon", "/*S(R) X = ::CHAVE S(R)*/", {}, "/*S(R) X = :CHAVE S(R)*/"},
      {"inside text", "WHERE A = ':X' AND B = :Y", {"Y"}, "WHERE A = ':X' AND B = :Y"},
      {"inside quoted name", "SELECT \"A:B\" FROM T", {}, "SELECT \"A:B\" FROM T"},
      {"assignment", "BEGIN :R := F(:P); END;", {"R", "P"}, "BEGIN :R := F(:P); END;"},
      {"time mask", "TO_CHAR(D, 'HH24:MI')", {}, "TO_CHAR(D, 'HH24:MI')"},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No database is named here; parsing needs only the text.
    TQuery q;
    q.SQL.Add(c.sql);
    std::vector<std::string> names;
    for (int i = 0; i < q.ParamCount(); ++i) names.push_back(q.Params()[i].Name);
    EXPECT_EQ(names, c.params);
    // Text() ends the added line with CR LF, hence the suffix.
    EXPECT_EQ(q.Text(), std::string(c.sent) + "\r\n");
  }
}

TEST_F(QueryTest, QuotesAndSqlTextAreStoredAsData) {
  auto ins = query("INSERT INTO NOTA (SEQ, NOME) VALUES (:SEQ, :NOME)");
  const char* nasty[] = {"O'Brien", "x'); DROP TABLE NOTA; --", ":SEQ", "a''b", "/* c */"};
  // Keys start at 10, clear of the seeded 1 to 3, so the SELECT below reads back just these rows
  // in insertion order.
  int seq = 10;
  for (const char* text : nasty) {
    ins->ParamByName("SEQ").SetAsInteger(seq++);
    ins->ParamByName("NOME").SetAsString(text);
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);
  }
  auto sel = query("SELECT NOME FROM NOTA WHERE SEQ >= :S ORDER BY SEQ");
  sel->ParamByName("s").SetAsInteger(10);
  sel->Open();
  for (const char* text : nasty) {
    SCOPED_TRACE(text);
    EXPECT_EQ(sel->FieldByName("NOME").AsString(), text);
    sel->Next();
  }
  // Three seeded rows plus five inserted make 8, which also shows that the DROP TABLE text was
  // stored and not run.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM NOTA").AsInteger(), 8);
}

TEST_F(QueryTest, UnboundParametersAreNullAndTypesConvert) {
  // Both counts are 1 but come from different rows. With V Null, the equality is never true and
  // the second branch finds SEQ 3; with V at 10.5, the first branch finds SEQ 1.
  auto q = query("SELECT COUNT(*) N FROM NOTA WHERE VALOR = :V OR (:V IS NULL AND VALOR IS NULL)");
  q->Open();
  EXPECT_EQ(q->FieldByName("N").AsInteger(), 1) << "unbound is Null";
  q->Close();
  q->ParamByName("V").DataType = TFieldType::ftFloat;
  q->ParamByName("V").SetValue("10,5");  // text in the Brazilian settings
  q->Open();
  EXPECT_EQ(q->FieldByName("N").AsInteger(), 1);
  q->Close();
  // The parameter accepts the text; the conversion to a float fails when the query opens, and the
  // query stays closed.
  q->ParamByName("V").SetValue("abc");
  EXPECT_THROW(q->Open(), EConvertError);
  EXPECT_FALSE(q->Active());
}

// Large values go to the engine without copies of their own: each run of the
// same statement stores what its parameter holds then, and a cursor that
// steps after the values are gone still filters on them.
TEST_F(QueryTest, BlobParametersAreTheirsAtEachRunAndReadBackWhole) {
  exec("CREATE TABLE ANEXO (ID NUMBER(10), ARQUIVO BLOB)");
  exec("INSERT INTO ANEXO VALUES (1, NULL)");
  std::string conteudo(300000, '\0');
  // 131 is odd, so the pattern runs through all 256 byte values, starting 0, 131, 6. The zero
  // bytes would expose any step that stops at a NUL.
  for (std::size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = char((i * 131) & 0xff);
  auto u = query("UPDATE ANEXO SET ARQUIVO = :ARQUIVO WHERE ID = :ID");
  u->ParamByName("ARQUIVO").DataType = TFieldType::ftBlob;
  u->ParamByName("ID").SetAsInteger(1);
  auto s = query("SELECT ID, ARQUIVO FROM ANEXO");
  std::string outro;
  struct Caso {
    const char* nome;
    Variant valor;
    std::string esperado;
  };
  // The order matters: a short value and a Null follow a large one, so a length or buffer left
  // from the previous run would show. The strings with a NUL carry an explicit length of 4,
  // because a plain literal would end after the "a".
  const Caso kCasos[] = {
      {"large", Variant(conteudo), conteudo},
      {"shorter, with NUL", Variant(std::string("a\0b\xff", 4)), std::string("a\0b\xff", 4)},
      {"null", Variant::Null(), ""},
      {"large again", Variant(conteudo.substr(1)), conteudo.substr(1)},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // Moves from a copy, since the case itself is still compared below.
    Variant v = c.valor;
    u->ParamByName("ARQUIVO").SetValue(std::move(v));
    u->ExecSQL();
    u->ParamByName("ARQUIVO").SetValue(Variant("changed after the run"));
    s->Open();
    TField& f = s->FieldByName("ARQUIVO");
    // A Null blob also reads as empty text, so the two are told apart here.
    EXPECT_EQ(f.IsNull(), c.valor.IsNull());
    EXPECT_TRUE(f.AsStringView(outro) == c.esperado);
    EXPECT_EQ(f.AsString(), c.esperado);
    s->Close();
  }
  // In an edit the view reads the edited value; a number gives its text.
  s->SetCachedUpdates(true);
  s->Open();
  s->Edit();
  s->FieldByName("ARQUIVO").SetAsString("editado");
  EXPECT_EQ(s->FieldByName("ARQUIVO").AsStringView(outro), "editado");
  EXPECT_EQ(s->FieldByName("ID").AsStringView(outro), "1");
  s->Cancel();
  s->Close();

  // More rows than a fetch, filtered on a long text: rows read late still compare to it.
  exec("CREATE TABLE LINHA (ID NUMBER(10), NOME VARCHAR2(200))");
  const std::string longo(150, 'n');
  // Odd IDs get the long text and even ones "x", over three fetches' worth of rows.
  for (int i = 1; i <= 3 * TDataSet::kFetchRows; ++i)
    exec("INSERT INTO LINHA VALUES (" + std::to_string(i) + ", '" + (i % 2 ? longo : std::string("x")) + "')");
  auto l = query("SELECT ID FROM LINHA WHERE NOME = :NOME ORDER BY ID");
  l->ParamByName("NOME").SetAsString(longo);
  l->Open();
  // Changed while the cursor is open: rows fetched by Last() must still be filtered on the long
  // text.
  l->ParamByName("NOME").SetAsString("x");
  l->Last();
  // Half the rows rounded up, as the odd IDs start at 1: 9 rows would give 4 + 1 = 5.
  EXPECT_EQ(l->RecordCount(), 3 * TDataSet::kFetchRows / 2 + (3 * TDataSet::kFetchRows) % 2);
  EXPECT_EQ(l->FieldByName("ID").AsInteger() % 2, 1);
}

TEST_F(QueryTest, ChangedSqlKeepsValuesAndReopens) {
  auto q = query("SELECT NOME FROM NOTA WHERE SEQ = :SEQ");
  q->ParamByName("SEQ").SetAsInteger(1);
  q->Open();
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "ALFA");
  // Adds a second line to the statement. The parameters are parsed again, and SEQ keeps its value
  // 1 beside the new OUTRO.
  q->SQL.Add("OR SEQ = :OUTRO");
  q->ParamByName("OUTRO").SetAsInteger(2);
  q->Open();  // the SQL changed: reopened
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->ParamByName("SEQ").AsInteger(), 1);
  EXPECT_THROW(q->ParamByName("NADA"), EDatabaseError);
}

TEST_F(QueryTest, DuplicateAndDottedColumnNames) {
  // The join pairs each row with its successor, so the first result row has N.SEQ 1 and M.SEQ 2.
  // Repeated names get _1, _2 in column order, making SEQ_1 the column from M.
  auto q = query("SELECT N.SEQ, M.SEQ, N.SEQ, N.VALOR FROM NOTA N, NOTA M WHERE M.SEQ = N.SEQ + 1 "
                 "ORDER BY N.SEQ");
  q->Open();
  EXPECT_EQ(q->GetFieldNames(), (std::vector<std::string>{"SEQ", "SEQ_1", "SEQ_2", "VALOR"}));
  EXPECT_EQ(q->FieldByName("SEQ_1").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(q->FieldByName("N.VALOR").AsFloat(), 10.5) << "the name after the dot";
  // FindField answers nullptr for an unknown name, where FieldByName throws with the query's Name
  // in front of the message.
  EXPECT_EQ(q->FindField("X.NADA"), nullptr);
  try {
    q->Name = "Q_Nota";
    q->FieldByName("NADA");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Q_Nota: Field 'NADA' not found");
  }
}

TEST_F(QueryTest, FieldsReportThePlatformClassAndLiteralSizes) {
  // Oracle numbers are floats, an Oracle DATE a date-time, a blank-padded
  // literal a string of its length, rows or none.
  auto q = query("SELECT SEQ, NOME, VALOR, DATA, '  ' CONECTOR, 'Ação' AS A, 'it''s' X, "
                 "NVL(NOME, 'x') N FROM NOTA WHERE 1 = 0");
  q->Open();
  ASSERT_TRUE(q->IsEmpty());
  struct Caso {
    const char* campo;
    const char* classe;
    int tamanho;
  };
  // Only bare literals report a size, counted after unescaping: 'it''s' is 4 and 'Ação' is 4
  // letters. Columns and the NVL expression report 0, even NOME with its declared 60.
  const Caso casos[] = {{"SEQ", "TFloatField", 0},    {"NOME", "TStringField", 0},
                        {"VALOR", "TFloatField", 0},  {"DATA", "TDateTimeField", 0},
                        {"CONECTOR", "TStringField", 2}, {"A", "TStringField", 4},
                        {"X", "TStringField", 4},     {"N", "TStringField", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    EXPECT_STREQ(q->FieldByName(c.campo).ClassName(), c.classe);
    EXPECT_EQ(q->FieldByName(c.campo).Size(), c.tamanho);
  }
  q->Close();
  q->SQL.SetText("SELECT '                              ' CAMPO FROM DUAL");
  q->Open();
  EXPECT_EQ(q->FieldByName("CAMPO").Size(), 30) << "the same with a row";
}

TEST_F(QueryTest, FieldNamesWithAccentsAreFoundInAnyCase) {
  auto q = query("SELECT 7 \"Código Empresa\" FROM DUAL");
  q->Open();
  EXPECT_EQ(q->Fields(0).FieldName(), "CÓDIGO EMPRESA");
  for (const char* nome : {"Código Empresa", "CÓDIGO EMPRESA", "código empresa"}) {
    SCOPED_TRACE(nome);
    ASSERT_NE(q->FindField(nome), nullptr);
    EXPECT_EQ(q->FieldByName(nome).AsInteger(), 7);
  }
  EXPECT_EQ(q->FindField("CODIGO EMPRESA"), nullptr) << "an accent is a letter of its own";
}

TEST_F(QueryTest, PersistentFieldsKeepTheirSettingsAcrossOpens) {
  auto q = query("SELECT SEQ, VALOR FROM NOTA ORDER BY SEQ");
  q->AddField("VALOR", TFieldType::ftFloat).DisplayFormat = "#,##0.00";
  // A calculated field needs no column in the SELECT; OnCalcFields fills it from VALOR, 10.5
  // giving 21.
  q->AddField("DOBRO", TFieldType::ftFloat, 0, TFieldKind::fkCalculated);
  q->OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("DOBRO").SetAsFloat(ds.FieldByName("VALOR").AsFloat() * 2);
  };
  for (int round = 0; round < 2; ++round) {
    q->Open();
    EXPECT_EQ(q->FieldByName("VALOR").DisplayText(), "10,50");
    EXPECT_DOUBLE_EQ(q->FieldByName("DOBRO").AsFloat(), 21.0);
    // The two fields defined above plus SEQ, which the result adds by itself.
    EXPECT_EQ(q->FieldCount(), 3);
    q->Close();
  }
  auto bad = query("SELECT SEQ FROM NOTA");
  // Unlike a calculated field, this one must find its column, so Open throws.
  bad->AddField("NADA", TFieldType::ftString);
  EXPECT_THROW(bad->Open(), EDatabaseError);
}

// A result's own fields start afresh at every open, the same columns or not,
// and no field of a closed result is found.
TEST_F(QueryTest, ResultFieldsStartAfreshAtEveryOpen) {
  auto q = query("SELECT SEQ, NOME FROM NOTA WHERE SEQ = :SEQ");
  q->ParamByName("SEQ").SetAsInteger(1);
  q->Open();
  TField& seq = q->FieldByName("SEQ");
  seq.DisplayFormat = "000";
  seq.ReadOnly = true;
  int changes = 0;
  seq.OnChange = [&changes](TField&) { ++changes; };
  q->FieldByName("NOME").DisplayLabel = "Nome";
  EXPECT_EQ(seq.DisplayText(), "001");
  q->Close();
  EXPECT_EQ(q->FindField("SEQ"), nullptr);
  EXPECT_EQ(q->FieldCount(), 0);
  q->ParamByName("SEQ").SetAsInteger(2);
  q->Open();
  // Looked up again, because fields of the closed result are no longer found. Without the "000"
  // format, the number shows as "2".
  TField& again = q->FieldByName("SEQ");
  EXPECT_EQ(again.DisplayText(), "2");
  EXPECT_FALSE(again.ReadOnly);
  EXPECT_FALSE(again.OnChange);
  EXPECT_EQ(q->FieldByName("NOME").Caption(), "NOME");
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "BETA");
  EXPECT_EQ(changes, 0);

  // Other columns under the same names take their own types and names.
  q->Close();
  // The aliases are swapped: SEQ now holds the name and NOME the number. The WHERE still tests the
  // table's SEQ, with the parameter value 2 kept from before.
  q->SQL.SetText("SELECT NOME SEQ, SEQ NOME, SEQ FROM NOTA WHERE SEQ = :SEQ");
  q->Open();
  EXPECT_EQ(q->GetFieldNames(), (std::vector<std::string>{"SEQ", "NOME", "SEQ_1"}));
  EXPECT_EQ(q->FieldByName("SEQ").DataType(), TFieldType::ftString);
  EXPECT_EQ(q->FieldByName("SEQ").AsString(), "BETA");
  EXPECT_EQ(q->FieldByName("SEQ_1").AsInteger(), 2);

  // A persistent field defined after a close binds the column it names.
  q->Close();
  q->AddField("NOME", TFieldType::ftString).DisplayLabel = "Número";
  q->Open();
  // Persistent fields come first, then the remaining columns in SELECT order.
  EXPECT_EQ(q->GetFieldNames(), (std::vector<std::string>{"NOME", "SEQ", "SEQ_1"}));
  EXPECT_EQ(q->FieldByName("NOME").Caption(), "Número");
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "2");
}

// Re-reading a query goes back to the row of the same fetch position.
TEST_F(QueryTest, BookmarkFindsTheRowAgainAfterReopening) {
  auto q = query("SELECT SEQ, NOME FROM NOTA WHERE SEQ <= :MAX ORDER BY SEQ");
  q->ParamByName("MAX").SetAsInteger(3);
  q->Open();
  q->Last();
  // Marks the third row. It stays valid after a reopen with three rows, but not once MAX = 1
  // leaves a single row.
  const TBookmark mark = q->GetBookmark();
  exec("UPDATE NOTA SET NOME = 'GAMA 2' WHERE SEQ = 3");
  q->Close();
  q->Open();
  ASSERT_TRUE(q->BookmarkValid(mark));
  q->GotoBookmark(mark);
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "GAMA 2");
  q->Close();
  q->ParamByName("MAX").SetAsInteger(1);
  q->Open();
  EXPECT_FALSE(q->BookmarkValid(mark));
}

TEST_F(QueryTest, MasterSourceFillsUnboundParameters) {
  auto master = query("SELECT SEQ FROM NOTA ORDER BY SEQ");
  master->Open();
  master->Next();
  // Declared before detail so that it outlives the query pointing to it.
  TDataSource ds(master.get());
  auto detail = query("SELECT NOME FROM NOTA WHERE SEQ = :SEQ");
  detail->DataSource = &ds;
  // SEQ was never set on the detail, so it takes the master's current field of that name, 2 after
  // the Next above.
  detail->Open();
  EXPECT_EQ(detail->FieldByName("NOME").AsString(), "BETA");
}

TEST_F(QueryTest, ParametersCopyByPosition) {
  auto a = query("SELECT * FROM NOTA WHERE SEQ = :X AND NOME = :Y");
  a->ParamByName("X").SetAsFloat(2);
  a->ParamByName("Y").SetAsString("BETA");
  auto b = query("SELECT COUNT(*) N FROM NOTA WHERE SEQ = :P1 AND NOME = :P2");
  // Pairs parameters by index, so X and Y fill P1 and P2; both statements must use them in the
  // same order.
  for (int i = 0; i < b->ParamCount(); ++i) {
    b->Params()[i].DataType = a->Params()[i].DataType;
    b->Params()[i].SetValue(a->Params()[i].Value());
  }
  b->Open();
  EXPECT_EQ(b->FieldByName("N").AsInteger(), 1);
}

TEST_F(QueryTest, EngineErrorsArriveAsOneExceptionType) {
  auto q = query("SELECT * FROM NAO_EXISTE");
  try {
    q->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-00942"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(q->Active());
  // A text holding only a comment has no statement to run, which is an error too.
  auto empty = query("/* nada */");
  EXPECT_THROW(empty->ExecSQL(), EDatabaseError);
  auto lost = query("SELECT 1 FROM DUAL");
  lost->DatabaseName = "Outro";
  EXPECT_THROW(lost->Open(), EDatabaseError);
}

TEST_F(QueryTest, StoredProcedureWithOutParameters) {
  oracle::Routine proc;
  proc.name = "TALVO.PKG_TESTE.DOBRA";
  // Argument indexes count from 0, so 1 is the second argument, DOBRO.
  proc.outArgs = {1};
  proc.body = [](oracle::Session&, oracle::Args& args) {
    args[1] = Variant(args[0].AsFloat() * 2);
    return Variant();
  };
  session->Register(proc);
  oracle::Routine func;
  func.name = "TALVO.PKG_TESTE.MAIS_UM";
  func.body = [](oracle::Session&, oracle::Args& args) { return Variant(args[0].AsFloat() + 1); };
  session->Register(func);

  TStoredProc p;
  p.DatabaseName = "Data_Base";
  p.StoredProcName = "TALVO.PKG_TESTE.DOBRA";
  p.Params.CreateParam(TFieldType::ftFloat, "VALOR", TParamType::ptInput).SetAsFloat(21);
  p.Params.CreateParam(TFieldType::ftFloat, "DOBRO", TParamType::ptOutput);
  p.ExecProc();
  EXPECT_DOUBLE_EQ(p.ParamByName("DOBRO").AsFloat(), 42.0);

  TStoredProc f;
  f.DatabaseName = "Data_Base";
  f.StoredProcName = "TALVO.PKG_TESTE.MAIS_UM";
  // The ptResult parameter receives the return value and is not passed as an argument: the
  // function sees VALOR as args[0] and returns 21 + 1 = 22.
  f.Params.CreateParam(TFieldType::ftFloat, "RESULTADO", TParamType::ptResult);
  f.Params.CreateParam(TFieldType::ftFloat, "VALOR", TParamType::ptInput).SetAsFloat(21);
  f.ExecProc();
  EXPECT_DOUBLE_EQ(f.ParamByName("RESULTADO").AsFloat(), 22.0);

  f.StoredProcName = "X; DROP TABLE NOTA";
  EXPECT_THROW(f.ExecProc(), EDatabaseError);
}

}  // namespace

}  // namespace platform::db::testing
