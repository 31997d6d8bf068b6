// Dialect_test.cpp - Oracle statements through the engine, with their results.
#include "platform/oracle/Session.h"
#include "platform/oracle/tests/TestPackage.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::oracle;

namespace {

// Gives each test a new in-memory database with three notes, two entities, a sequence and the test
// package, so tests may change rows freely. Expected results lean on these rows: note 1 has FORN 2
// and VALOR 10, note 2 has FORN 9 and VALOR 20, note 3 has FORN 1 and VALOR 30.5. No entity has ID
// 9, which is why note 2 shows <null> in outer joins. Only 'Segunda' starts with a capital, so
// byte order puts it before the other names.
class Dialect : public ::testing::Test {
 protected:
  void SetUp() override {
    // SYSDATE must be a known instant, since tests compare it to the second. The clock is set
    // outside the session, so it stays set after the session is gone and TearDown has to clear it.
    SetClock([] { return EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0); });
    s = Session::Open(":memory:");
    // Note 3 goes in before notes 1 and 2, so insertion order differs from key order and a lost
    // ORDER BY can show. Its table name is in lower case to cover unquoted names in any case. Note
    // 2 alone has a time of day, 13:15, for the tests of TRUNC and date order.
    for (const char* ddl : {
             "CREATE TABLE TALVO_MAT.NOTA (SEQ NUMBER(10) PRIMARY KEY, FORN NUMBER(10), "
             "NOME VARCHAR2(40), VALOR NUMBER(15,2), EMISSAO DATE)",
             "CREATE TABLE TALVO_VEN.ENTIDADE (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40))",
             "CREATE SEQUENCE TALVO_MAT.SQ_NOTA START WITH 100 INCREMENT BY 1",
             "INSERT INTO TALVO_VEN.ENTIDADE VALUES (1, 'Alfa')",
             "INSERT INTO TALVO_VEN.ENTIDADE VALUES (2, 'Beta')",
             "INSERT INTO talvo_mat.nota VALUES (3, 1, 'terceira', 30.5, TO_DATE('03/01/2024','DD/MM/YYYY'))",
             "INSERT INTO TALVO_MAT.NOTA VALUES (1, 2, 'primeira', 10, TO_DATE('01/01/2024','DD/MM/YYYY'))",
             "INSERT INTO TALVO_MAT.NOTA VALUES (2, 9, 'Segunda', 20, TO_DATE('02/01/2024 13:15','DD/MM/YYYY HH24:MI'))",
         })
      exec(ddl);
    RegisterTestPackage(*s);
  }
  void TearDown() override { SetClock({}); }

  // Takes the binds by value so that callers can write a list in place. OUT values land in that
  // copy and are lost; a test that needs them calls s->Execute with binds of its own. The result
  // is the count of rows the statement changed.
  std::int64_t exec(const std::string& sql, Binds b = {}) { return s->Execute(sql, b); }
  /// All rows as "a|b;c|d".
  std::string rows(const std::string& sql, Binds b = {}) {
    // Reads the cursor to its end, so errors raised by Query and errors raised by a later row both
    // leave through this call. The error tests below depend on that.
    auto c = s->Query(sql, b);
    std::string out;
    while (c->Next()) {
      if (!out.empty()) out += ";";
      for (std::size_t i = 0; i < c->Columns().size(); ++i) {
        const Variant v = c->Value(i);
        // NULL gets a mark of its own, so it cannot be mixed up with a blank text. Numbers come
        // out with a decimal comma: 7 / 2 reads "3,5".
        out += (i ? "|" : "") + (v.IsNull() ? std::string("<null>") : v.AsString());
      }
    }
    return out;
  }

  /// Each row's statement gives its rows as written.
  template <class Table>
  void expectRows(const Table& table) {
    // A template because some tests pass a table of a local unnamed struct; a row type only needs
    // the fields nome, sql and esperado. Exceptions are caught for each row, so one refused
    // statement is reported with its text and the rest of the table still runs.
    for (const auto& c : table) {
      SCOPED_TRACE(c.nome);
      try {
        EXPECT_EQ(rows(c.sql), c.esperado) << c.sql;
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.sql << ": " << e.what();
      }
    }
  }

  std::unique_ptr<Session> s;
};

struct Caso {
  const char* nome;
  const char* sql;
  // The whole result in the form of rows(): columns parted by "|", rows by ";". A row of two
  // columns, the second null, reads "2|<null>".
  const char* esperado;
};

// The rows run in order on one database, so a statement that changed data would shift the results
// after it; the DELETE at the end matches nothing, as note 2 has FORN 9 but neither of the names.
// Worked examples: ABS(N.FORN - 3) gives 1, 6 and 2 for notes 1 to 3, hence Alfa, null and Beta.
// NULLIF(VALOR, 20) makes note 2 null, so descending order lists 2, then 3 (30.5), then 1 (10).
// The running sum of VALOR is 10, 30 and 60,5.
const Caso kCasos[] = {
    // DUAL, NVL, package functions
    {"nvl", "SELECT NVL(NULL, 5), NVL('a', 'b') FROM DUAL", "5|a"},
    {"nvl2", "SELECT NVL2(NULL, 1, 2), NVL2('x', 1, 2) FROM DUAL", "2|1"},
    {"package function", "SELECT TALVO.PKG_TESTE.DOBRO(21) D FROM DUAL", "42"},
    {"package function without parens", "select talvo.pkg_teste.get_empresa E from dual", "<null>"},
    {"decode", "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro'), DECODE(NULL, NULL, 'nulo', 'x'), "
               "DECODE(9, 1, 'um') FROM DUAL", "dois|nulo|<null>"},
    {"coalesce greatest least", "SELECT COALESCE(NULL, 3), GREATEST(1, 7, 3), LEAST(4, 2) FROM DUAL", "3|7|2"},
    {"texts compared byte by byte", "SELECT DECODE('b', 'a', 1, 'b', 2), DECODE('a', 'A', 1, 0), "
                                    "GREATEST('ab', 'b', 'aa'), LEAST('é', 'z', 'ab'), DECODE('10', 10, 'n', 't') FROM DUAL",
     "2|0|b|ab|n"},
    // the empty string is NULL
    {"empty literal is null", "SELECT CASE WHEN '' IS NULL THEN 'S' ELSE 'N' END FROM DUAL", "S"},
    {"concat skips null", "SELECT 'a' || NULL || 'b' FROM DUAL", "ab"},
    {"concat of nulls is null", "SELECT NVL(NULL || '', 'vazio') FROM DUAL", "vazio"},
    {"concat with function and column",
     "SELECT LPAD(SEQ, 3, '0') || '-' || UPPER(NOME) FROM TALVO_MAT.NOTA WHERE SEQ = 1", "001-PRIMEIRA"},
    // text functions
    {"substr from zero", "SELECT SUBSTR('abcdef', 0, 3), SUBSTR('abcdef', 1, 3), SUBSTR('abcdef', -2) FROM DUAL",
     "abc|abc|ef"},
    {"substr out of range is null", "SELECT NVL(SUBSTR('abc', 5), 'nulo') FROM DUAL", "nulo"},
    {"utf-8 lengths", "SELECT LENGTH('ação'), SUBSTR('ação', 2, 2), UPPER('ação') FROM DUAL", "4|çã|AÇÃO"},
    {"substr by characters", "SELECT SUBSTR('aç€o', -3, 2), SUBSTR('aç€o', 3), SUBSTR(123.5, 2, 3), "
                             "NVL(SUBSTR('ab', 2, 0), 'nulo') FROM DUAL", "ç€|€o|23,|nulo"},
    {"initcap", "SELECT INITCAP('SÃO JOSÉ DOS-PINHAIS d''oeste 2a'), NVL(INITCAP(NULL), 'nulo') FROM DUAL",
     "São José Dos-Pinhais D'Oeste 2a|nulo"},
    {"chr", "SELECT LENGTH('a' || CHR(13) || CHR(10) || 'b'), CHR(231), NVL(CHR(-1), 'nulo') FROM DUAL", "4|ç|nulo"},
    {"instr replace translate", "SELECT INSTR('a-b-c', '-', 1, 2), REPLACE('a-b', '-'), "
                                "TRANSLATE('a.b,c', '.,', '-') FROM DUAL", "4|ab|a-bc"},
    {"trim pad", "SELECT TRIM('  x  '), LTRIM('xxy', 'x'), RTRIM('yxx', 'x'), RPAD('ab', 4, '*') FROM DUAL",
     "x|y|y|ab**"},
    // division is of numbers, never of integers; by zero it gives null
    {"whole numbers divided", "SELECT 7 / 2, 4 / 2, -7 / 2, 7 / -2, 1 / 3 * 3 FROM DUAL", "3,5|2|-3,5|-3,5|1"},
    {"division keeps precedence", "SELECT 1 + 7 / 2 * 2, 2 * 7 / 4, 12 / 2 / 4, 10 - 9 / 2, (1 + 6) / 2 FROM DUAL",
     "8|3,5|1,5|5,5|3,5"},
    {"column by column", "SELECT SEQ / FORN, FORN / SEQ FROM TALVO_MAT.NOTA WHERE SEQ IN (1, 2) ORDER BY SEQ",
     "0,5|2;0,222222222222222|4,5"},
    {"division inside a function and a concatenation",
     "SELECT ROUND(7 / 2), 'x' || 5 / 2 || 'y', 3 * SEQ / 2 || ':' || -SEQ * 3, TRUNC(9 / 4) FROM TALVO_MAT.NOTA "
     "WHERE SEQ = 1", "4|x2,5y|1,5:-3|2"},
    {"division by zero", "SELECT NVL(7 / 0, -1), NVL(SEQ / 0, -1) FROM TALVO_MAT.NOTA WHERE SEQ = 1", "-1|-1"},
    {"numbers", "SELECT ABS(-2), MOD(7, 3), MOD(5, 0), ROUND(1.005, 2), TRUNC(-1.7), ROUND(2.5) FROM DUAL",
     "2|1|5|1,01|-1|3"},
    {"whole numbers kept at any place", "SELECT ROUND(-0.0, 2), TRUNC(42, 3), ROUND(-999999999999999, 1), "
                                        "ROUND(1234, -2), TRUNC(1.99, 0) FROM DUAL",
     "0|42|-999999999999999|1200|1"},
    {"ceil and floor", "SELECT CEIL(14 / 13), CEIL(26 / 13), CEIL(-1.5), FLOOR(-1.5), FLOOR(2), CEIL(NULL) FROM DUAL",
     "2|2|-1|-2|2|<null>"},
    {"to_number and to_char masks", "SELECT TO_NUMBER('12,5'), TO_CHAR(1234.5, 'FM9G990D00'), "
                                    "TO_CHAR(7, 'FM000'), TO_CHAR(0.5, '0D99') FROM DUAL",
     "12,5|1.234,50|007| 0,50"},
    {"to_char with the numeric characters",
     "SELECT TO_CHAR(1234.5, '9G990D000', 'NLS_NUMERIC_CHARACTERS = ''.,'''), "
     "TRIM(TO_CHAR(12.5, '9G990D000', 'nls_numeric_characters=''.,''')) FROM DUAL",
     " 1,234.500|12.500"},
    // L: the currency symbol against the digits, its field 10 wide
    {"to_char with the currency",
     "SELECT '[' || TO_CHAR(1234.5, 'L999G999D00') || ']', TO_CHAR(-3, 'FML990D00'), "
     "TO_CHAR(0.5, 'FML999G999D00') FROM DUAL",
     "[           R$1.234,50]|-R$3,00|R$,50"},
    // LISTAGG: the values in the order of the keys, nulls last ascending, first descending
    {"listagg", "SELECT LISTAGG(NOME, ',') WITHIN GROUP (ORDER BY SEQ) FROM TALVO_MAT.NOTA",
     "primeira,Segunda,terceira"},
    {"listagg by text bytes, no delimiter",
     "SELECT LISTAGG(NOME) WITHIN GROUP (ORDER BY NOME), LISTAGG(SEQ) WITHIN GROUP (ORDER BY SEQ) "
     "FROM TALVO_MAT.NOTA",
     "Segundaprimeiraterceira|123"},
    {"listagg by several keys",
     "SELECT LISTAGG(SEQ || '-' || NOME, '; ') WITHIN GROUP (ORDER BY NULLIF(VALOR, 20) DESC, SEQ) "
     "FROM TALVO_MAT.NOTA",
     "2-Segunda; 3-terceira; 1-primeira"},
    {"listagg nulls last",
     "SELECT LISTAGG(SEQ, ',') WITHIN GROUP (ORDER BY NULLIF(VALOR, 20)), "
     "NVL(LISTAGG(SEQ, ',') WITHIN GROUP (ORDER BY SEQ), 'nada') FROM TALVO_MAT.NOTA WHERE SEQ > 0",
     "1,3,2|1,2,3"},
    {"listagg per row of a correlated subquery",
     "SELECT E.ID, (SELECT LISTAGG(N.SEQ, ',') WITHIN GROUP (ORDER BY N.SEQ DESC) FROM TALVO_MAT.NOTA N "
     "WHERE N.FORN >= E.ID) FROM TALVO_VEN.ENTIDADE E ORDER BY E.ID",
     "1|3,2,1;2|2,1"},
    {"listagg of no row", "SELECT NVL(LISTAGG(NOME, ',') WITHIN GROUP (ORDER BY SEQ), 'nada') "
                          "FROM TALVO_MAT.NOTA WHERE SEQ > 9", "nada"},
    // dates and date arithmetic
    {"sysdate", "SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') FROM DUAL", "15/03/2024 10:30:00"},
    {"date minus date is days", "SELECT TO_DATE('10/01/2024','DD/MM/YYYY') - TO_DATE('01/01/2024','DD/MM/YYYY') FROM DUAL",
     "9"},
    {"date plus days", "SELECT TO_CHAR(TO_DATE('31/01/2024','DD/MM/YYYY') + 1, 'DD/MM/YYYY') FROM DUAL", "01/02/2024"},
    {"day of the year and the year's last digit",
     "SELECT TO_CHAR(TO_DATE('10/03/2026','DD/MM/YYYY'), 'DDD') || TO_CHAR(TO_DATE('10/03/2026','DD/MM/YYYY'), 'Y') "
     "FROM DUAL", "0696"},
    {"trunc date keeps the day", "SELECT TO_CHAR(TRUNC(EMISSAO), 'DD/MM HH24:MI'), TO_CHAR(TRUNC(EMISSAO, 'MM'), 'DD/MM') "
                                 "FROM TALVO_MAT.NOTA WHERE SEQ = 2", "02/01 00:00|01/01"},
    {"add_months last_day", "SELECT TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY'), "
                            "TO_CHAR(LAST_DAY(TO_DATE('10/02/2023','DD/MM/YYYY')), 'DD') FROM DUAL",
     "29/02/2024|28"},
    {"months_between", "SELECT MONTHS_BETWEEN(TO_DATE('31/03/2024','DD/MM/YYYY'), TO_DATE('29/02/2024','DD/MM/YYYY')) FROM DUAL",
     "1"},
    {"dates order with their time", "SELECT SEQ FROM TALVO_MAT.NOTA WHERE EMISSAO > TO_DATE('02/01/2024','DD/MM/YYYY') "
                                    "ORDER BY EMISSAO DESC", "3;2"},
    {"date literal", "SELECT TO_CHAR(DATE '2024-02-29', 'DD/MM/YYYY') FROM DUAL", "29/02/2024"},
    {"to_date: any punctuation for the format's", "SELECT TO_CHAR(TO_DATE('31/12/2024', 'DD-MM-YYYY'), "
                                                  "'DD/MM/YYYY HH24:MI') FROM DUAL", "31/12/2024 00:00"},
    {"to_date: short numbers, no time", "SELECT TO_CHAR(TO_DATE('1.2.2024', 'DD/MM/YYYY HH24:MI'), "
                                        "'DD/MM/YYYY HH24:MI') FROM DUAL", "01/02/2024 00:00"},
    {"to_date equals a stored date", "SELECT SEQ FROM TALVO_MAT.NOTA "
                                     "WHERE TRUNC(EMISSAO) = TO_DATE('02/01/2024', 'DD-MM-YYYY')", "2"},
    // joins, set operations
    {"outer join mark", "SELECT N.SEQ, E.NOME FROM TALVO_MAT.NOTA N, TALVO_VEN.ENTIDADE E "
                        "WHERE N.FORN = E.ID(+) ORDER BY N.SEQ", "1|Beta;2|<null>;3|Alfa"},
    {"outer join on aliases with accents, in any case",
     "SELECT NOTÃO.SEQ, entidadé.NOME FROM TALVO_MAT.NOTA Notão, TALVO_VEN.ENTIDADE ENTIDADÉ "
     "WHERE notão.FORN = Entidadé.ID(+) ORDER BY NOTÃO.SEQ", "1|Beta;2|<null>;3|Alfa"},
    {"outer join with constant on optional side",
     "SELECT N.SEQ, E.NOME FROM TALVO_MAT.NOTA N, TALVO_VEN.ENTIDADE E "
     "WHERE E.ID(+) = N.FORN AND E.NOME(+) = 'Alfa' AND N.SEQ <= 3 ORDER BY N.SEQ",
     "1|<null>;2|<null>;3|Alfa"},
    {"unaliased table named by its own name",
     "SELECT NOTA.SEQ, ENTIDADE.NOME FROM TALVO_MAT.NOTA, TALVO_VEN.ENTIDADE "
     "WHERE NOTA.FORN = ENTIDADE.ID ORDER BY NOTA.SEQ", "1|Beta;3|Alfa"},
    {"outer join mark after a blank, on an unaliased table",
     "SELECT NOTA.SEQ, ENTIDADE.NOME FROM TALVO_MAT.NOTA, TALVO_VEN.ENTIDADE "
     "WHERE NOTA.FORN = ENTIDADE.ID (+) ORDER BY NOTA.SEQ", "1|Beta;2|<null>;3|Alfa"},
    {"outer joins chained through a table written after the one joined",
     "SELECT N.SEQ, B.NOME FROM TALVO_MAT.NOTA N, TALVO_VEN.ENTIDADE B, TALVO_VEN.ENTIDADE A "
     "WHERE N.FORN = A.ID(+) AND A.ID = B.ID(+) ORDER BY N.SEQ", "1|Beta;2|<null>;3|Alfa"},
    {"outer join against a function",
     "SELECT N.SEQ, E.NOME FROM TALVO_MAT.NOTA N, TALVO_VEN.ENTIDADE E "
     "WHERE E.ID(+) = ABS(N.FORN - 3) ORDER BY N.SEQ", "1|Alfa;2|<null>;3|Beta"},
    {"outer join beside an or-ed filter",
     "SELECT N.SEQ, E.NOME FROM TALVO_MAT.NOTA N, TALVO_VEN.ENTIDADE E WHERE E.ID(+) = N.FORN "
     "AND (('S' = 'S' AND N.SEQ = 2) OR ('N' = 'S' AND N.SEQ = 1) OR N.VALOR > 30) ORDER BY N.SEQ",
     "2|<null>;3|Alfa"},
    {"correlated scalar subquery and not exists",
     "SELECT E.ID, (SELECT COUNT(*) FROM TALVO_MAT.NOTA N WHERE N.FORN = E.ID) FROM TALVO_VEN.ENTIDADE E "
     "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA X WHERE X.FORN = E.ID AND X.VALOR > 20)", "2|1"},
    {"minus", "SELECT ID FROM TALVO_VEN.ENTIDADE MINUS SELECT FORN FROM TALVO_MAT.NOTA WHERE SEQ = 3", "2"},
    {"union all ordered by a column of the first select",
     "SELECT NOME, 2 ordem FROM TALVO_MAT.NOTA WHERE SEQ = 1 UNION ALL "
     "SELECT NOME, CASE WHEN FORN = 9 THEN 0 ELSE 5 END FROM TALVO_MAT.NOTA WHERE SEQ > 1 UNION ALL "
     "SELECT NOME, 1 FROM TALVO_VEN.ENTIDADE WHERE ID = 1 ORDER BY ORDEM", "Segunda|0;Alfa|1;primeira|2;terceira|5"},
    {"union all with binds, ordered descending",
     "SELECT SEQ, SEQ * 10 ORDEM FROM TALVO_MAT.NOTA WHERE SEQ = 1 UNION ALL SELECT ID, ID FROM "
     "TALVO_VEN.ENTIDADE ORDER BY ordem DESC", "1|10;2|2;1|1"},
    {"window function", "SELECT SEQ, SUM(VALOR) OVER (ORDER BY SEQ) FROM TALVO_MAT.NOTA ORDER BY SEQ",
     "1|10;2|30;3|60,5"},
    // ROWNUM is assigned before ORDER BY
    {"rownum limit", "SELECT COUNT(*) FROM (SELECT SEQ FROM TALVO_MAT.NOTA WHERE ROWNUM <= 2)", "2"},
    {"rownum before order by", "SELECT SEQ FROM TALVO_MAT.NOTA WHERE ROWNUM <= 2 ORDER BY NOME", "1;3"},
    // the key index visits 2 before 3: their numbers follow that visit, not the sort
    {"rownum in select list", "SELECT ROWNUM, SEQ FROM TALVO_MAT.NOTA WHERE SEQ > 1 ORDER BY NOME DESC",
     "2|3;1|2"},
    {"rownum greater than one selects nothing", "SELECT COUNT(*) FROM TALVO_MAT.NOTA WHERE ROWNUM > 1 ORDER BY 1",
     "0"},
    {"rownum = 1 in correlated subquery",
     "SELECT E.ID, (SELECT N.SEQ FROM TALVO_MAT.NOTA N WHERE N.FORN = E.ID AND ROWNUM = 1) FROM "
     "TALVO_VEN.ENTIDADE E ORDER BY E.ID", "1|3;2|1"},
    // a number's sign place is a blank; minutes are "mi"
    {"to_char number with sign blank", "SELECT '(' || TO_CHAR(7, '09') || ')', TO_CHAR(-7, '09') FROM DUAL",
     "( 07)|-07"},
    {"to_char date with minutes", "SELECT TO_CHAR(EMISSAO, 'DD/MM/YYYY hh24:mi') FROM TALVO_MAT.NOTA "
                                  "WHERE SEQ = 2", "02/01/2024 13:15"},
    // LIKE is case-sensitive
    {"like case-sensitive", "SELECT COUNT(*) FROM TALVO_MAT.NOTA WHERE NOME LIKE 's%'", "0"},
    {"like matches case", "SELECT SEQ FROM TALVO_MAT.NOTA WHERE NOME LIKE 'S%'", "2"},
    // table functions
    {"table function", "SELECT N, TEXTO FROM TABLE(TALVO.PKG_TESTE.LINHAS(2)) ORDER BY N", "1|L1;2|L2"},
    // catalogue
    {"all_tab_columns", "SELECT COLUMN_NAME, DATA_TYPE FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO_VEN' "
                        "AND TABLE_NAME = 'ENTIDADE' ORDER BY COLUMN_ID", "ID|NUMBER;NOME|VARCHAR2"},
    {"user", "SELECT USER FROM DUAL", "TALVO"},
    {"session time zone", "SELECT SESSIONTIMEZONE FROM DUAL", "-03:00"},
    // DELETE without FROM, with an alias; long enough that adding FROM regrows the token list
    {"delete without from", "DELETE TALVO_MAT.NOTA N WHERE N.FORN = 9 AND N.NOME IN ('x', 'y')", ""},
};

}  // namespace

// A plain SELECT with a fixed answer belongs in the table; the tests below are for what it cannot
// express, such as errors, OUT binds, transactions and several statements that build on each
// other.
TEST_F(Dialect, StatementTable) { expectRows(kCasos); }

// Counts, positions and places far out of range: the answer of a value at
// the end of the range, never an overflow.
// A subquery in a value's place gives one row's value; a second row is Oracle's ORA-01427.
TEST_F(Dialect, ScalarSubqueriesOfManyRowsFail) {
  // Each subquery here gives at most one row, so a check for a second row must let it pass.
  // DISTINCT folds the two entities into a single 1, and the sum is (10 + 20 + 30.5) * 2 = 121.
  // The IN list and the derived table may have several rows because neither stands in a value's
  // place.
  const struct {
    const char* nome;
    const char* sql;
    const char* esperado;
  } umaLinha[] = {
      {"compared", "SELECT SEQ FROM TALVO_MAT.NOTA WHERE FORN = (SELECT ID FROM TALVO_VEN.ENTIDADE WHERE NOME = 'Alfa')",
       "3"},
      {"none is null", "SELECT NVL((SELECT NOME FROM TALVO_VEN.ENTIDADE WHERE ID = 7), 'nada') FROM DUAL", "nada"},
      {"with its alias, correlated, in the select list",
       "SELECT N.SEQ, (SELECT E.NOME AS X FROM TALVO_VEN.ENTIDADE E WHERE E.ID = N.FORN) FROM TALVO_MAT.NOTA N "
       "ORDER BY N.SEQ", "1|Beta;2|<null>;3|Alfa"},
      {"after a comma of the select list, concatenated",
       "SELECT 1, (SELECT 'a' || E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID = 2) FROM DUAL", "1|aBeta"},
      {"aggregates, distinct and rownum keep their own row",
       "SELECT (SELECT MAX(ID) FROM TALVO_VEN.ENTIDADE), (SELECT DISTINCT 1 FROM TALVO_VEN.ENTIDADE), "
       "(SELECT ID FROM TALVO_VEN.ENTIDADE WHERE ROWNUM = 1), (SELECT NVL(SUM(VALOR), 0) * 2 FROM TALVO_MAT.NOTA), "
       "(SELECT 'n' || COUNT(*) FROM TALVO_MAT.NOTA) FROM DUAL", "2|1|1|121|n3"},
      {"in lists and derived tables are no scalar",
       "SELECT COUNT(*) FROM (SELECT ID FROM TALVO_VEN.ENTIDADE) X WHERE X.ID IN (SELECT FORN FROM TALVO_MAT.NOTA)",
       "2"},
  };
  expectRows(umaLinha);
  // Each subquery finds both entities, Alfa and Beta. The places differ: a comparison, a function
  // argument, the select list and the SET of an UPDATE.
  for (const char* sql :
       {"SELECT SEQ FROM TALVO_MAT.NOTA WHERE FORN = (SELECT ID FROM TALVO_VEN.ENTIDADE)",
        "SELECT NVL((SELECT NOME FROM TALVO_VEN.ENTIDADE), 'x') FROM DUAL",
        "SELECT N.SEQ, (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID > 0) N FROM TALVO_MAT.NOTA N",
        "UPDATE TALVO_MAT.NOTA SET NOME = (SELECT NOME FROM TALVO_VEN.ENTIDADE) WHERE SEQ = 1"}) {
    SCOPED_TRACE(sql);
    try {
      rows(sql);
      // Reached only when the statement ran to its last row without an error. ADD_FAILURE does not
      // throw, so the catch below does not see it.
      ADD_FAILURE() << "no error";
    } catch (const OracleError& e) {
      EXPECT_NE(std::string(e.what()).find("ORA-01427"), std::string::npos) << e.what();
    }
  }
  // Read again after the refused UPDATE: the error must come before the row is written, or be
  // undone with the statement.
  EXPECT_EQ(rows("SELECT NOME FROM TALVO_MAT.NOTA WHERE SEQ = 1"), "primeira") << "the failed update changed nothing";
  // an update's unaliased SCHEMA.TABLE is known by its table name
  exec("UPDATE TALVO_MAT.NOTA SET NOME = 'x' WHERE NOTA.SEQ = 1 AND NOTA.FORN <> 0");
  EXPECT_EQ(rows("SELECT NOME FROM TALVO_MAT.NOTA WHERE SEQ = 1"), "x");
}

TEST_F(Dialect, DivisionOfBindsAndInBlocks) {
  // Both binds are whole numbers, so a division done on integers would give 3 instead of 3,5. The
  // query divides a bind by a literal, a literal by a bind, a bind by a bind and a bind by a
  // column.
  Binds b{{"a", Variant(7)}, {"b", Variant(2)}};
  EXPECT_EQ(rows("SELECT :a / 2, 9 / :b, :a / :b, :a / SEQ FROM TALVO_MAT.NOTA WHERE SEQ = 2", b),
            "3,5|4,5|3,5|3,5");
  // An assignment in a block takes another path than a select list, so the same 7 / 2 is checked
  // there. The result is read from position 0, where :r stands in the list.
  Binds r{{"r", Variant::Null(), BindDirection::Out}, {"a", Variant(7)}};
  s->Execute("BEGIN :r := :a / 2; END;", r);
  EXPECT_DOUBLE_EQ(r[0].value.AsFloat(), 3.5);
}

TEST_F(Dialect, OutOfRangeNumbersInTextAndNumberFunctions) {
  // An extreme argument acts like the last useful one: rounding 1.5 to 1e20 places leaves 1,5, and
  // truncating it at -1e20 places leaves 0. SUBSTR('abc', 2, 1e30) simply reads to the end, "bc".
  // The smallest 64-bit integer is written as -9223372036854775807 - 1 because its digits without
  // the sign do not fit 64 bits; its absolute value does not fit either, so ABS must still give a
  // positive number some other way.
  const Caso kLimites[] = {
      {"places", "SELECT ROUND(1.5, 1e20), TRUNC(1.5, -1e20), ROUND(1234.5, -1e20) FROM DUAL", "1,5|0|0"},
      {"positions", "SELECT INSTR('abc', 'b', 1e30), INSTR('abc', 'b', -1e30), NVL(SUBSTR('abc', 1e30), 'nulo'), "
                    "SUBSTR('abc', 2, 1e30) FROM DUAL", "0|0|nulo|bc"},
      {"smallest integer", "SELECT CASE WHEN ABS(-9223372036854775807 - 1) > 0 THEN 'positivo' END FROM DUAL",
       "positivo"},
      {"padding with an empty blob", "SELECT NVL(LPAD('x', 3, zeroblob(0)), 'nulo') FROM DUAL", "nulo"},
  };
  expectRows(kLimites);
}

// The first query gives no binds at all, so :naobind inside the literal and :outro inside the
// comment must not be taken for bind markers.
TEST_F(Dialect, MarkersLiteralsAndCommentsPassUntouched) {
  // Keywords and names inside literals, quoted identifiers and comments are not rewritten.
  EXPECT_EQ(rows("SELECT 'SYSDATE || TALVO.X ROWNUM (+) :naobind' /* Clausula WHERE */ FROM DUAL "
                 "-- USER :outro\n"),
            "SYSDATE || TALVO.X ROWNUM (+) :naobind");
  // The marker is :s and the bind is named S, so the two must match in any case. The comments
  // after the subquery hold the words WHERE and ORDER BY, which must not be read as clauses.
  EXPECT_EQ(rows("SELECT * FROM (SELECT SEQ \"Seq\" FROM TALVO_MAT.NOTA WHERE SEQ = :s) /* Clausula WHERE */ "
                 "/* Clausula ORDER BY */",
                 {{"S", Variant(2)}}),
            "2");
  auto c = s->Query("SELECT 'it''s' AS \"From\" FROM DUAL", *std::make_unique<Binds>());
  ASSERT_TRUE(c->Next());
  // The doubled quote inside the literal stands for one, and the quoted alias "From" is a name
  // here, not the keyword.
  EXPECT_EQ(c->Value(0).AsString(), "it's");
}

// The statements build on each other: the first NEXTVAL gives the start value 100, the second 101,
// the INSERT takes 102. CURRVAL in the same row as NEXTVAL gives the number just drawn. An extra
// NEXTVAL anywhere in the test would shift what follows.
TEST_F(Dialect, SequencesAreUniqueAndPersistCurrval) {
  EXPECT_EQ(rows("SELECT TALVO_MAT.SQ_NOTA.NEXTVAL FROM DUAL"), "100");
  EXPECT_EQ(rows("SELECT TALVO_MAT.SQ_NOTA.NEXTVAL, TALVO_MAT.SQ_NOTA.CURRVAL FROM DUAL"), "101|101");
  exec("INSERT INTO TALVO_MAT.NOTA (SEQ, NOME) VALUES (TALVO_MAT.SQ_NOTA.NEXTVAL, 'nova')");
  EXPECT_EQ(rows("SELECT SEQ FROM TALVO_MAT.NOTA WHERE NOME = 'nova'"), "102");
}

TEST_F(Dialect, BlocksWithOutBindsAndCommit) {
  // The list order, the order of use in the block and the letter case all differ: R, saida, EMP
  // here against :emp, :R, :saida there. Binds are matched by name, and results are read back by
  // their position in this list.
  Binds b{{"r", Variant::Null(), BindDirection::Out}, {"saida", Variant(), BindDirection::Out},
          {"EMP", Variant(7)}};
  s->Execute("BEGIN TALVO.PKG_TESTE.SET_EMPRESA(:emp); :R := TALVO.PKG_TESTE.GET_EMPRESA; "
             "TALVO.PKG_TESTE.SAIDA('oi', :saida); END;",
             b);
  EXPECT_EQ(b[0].value.AsInteger(), 7);
  EXPECT_EQ(b[1].value.AsString(), "oi!");
  // The value set in the block is still there for a later statement, so the package's state
  // belongs to the session and not to one call.
  EXPECT_EQ(rows("select TALVO.PKG_TESTE.Get_Empresa EMPRESA from dual"), "7");

  // COMMIT inside a block ends the session's transaction.
  s->StartTransaction();
  exec("INSERT INTO TALVO_VEN.ENTIDADE VALUES (5, 'antes')");
  // Row 5 was inserted by the session's own transaction and row 6 by the block; the COMMIT in the
  // block keeps both.
  exec("BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (6, 'no bloco'); COMMIT; END;");
  EXPECT_FALSE(s->InTransaction());
  // Nothing is left to undo at this point. If the COMMIT had only ended the block's own work, this
  // would take rows 5 and 6 away.
  s->Rollback();
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_VEN.ENTIDADE WHERE ID IN (5, 6)"), "2");

  // A failing block undoes its own statements only.
  s->StartTransaction();
  // Row 7 goes in before the block, and the block fails on ID 1, which SetUp already inserted.
  // Only row 8, written by the block before the failure, is undone; the transaction stays open and
  // commits row 7.
  exec("INSERT INTO TALVO_VEN.ENTIDADE VALUES (7, 'fica')");
  EXPECT_THROW(exec("BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (8, 'sai'); "
                    "INSERT INTO TALVO_VEN.ENTIDADE VALUES (1, 'duplicada'); END;"),
               OracleError);
  s->Commit();
  EXPECT_EQ(rows("SELECT ID FROM TALVO_VEN.ENTIDADE WHERE ID IN (7, 8)"), "7");

  // An inner block with WHEN OTHERS swallows its own error.
  exec("BEGIN BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (1, 'dup'); EXCEPTION WHEN OTHERS THEN NULL; END; END;");

  // A routine that cannot take its arguments fails the block with the engine's error.
  EXPECT_THROW(exec("BEGIN TALVO.PKG_TESTE.DOBRO('abc'); END;"), OracleError);
  // SAIDA is called with two arguments above; without them the call is refused.
  EXPECT_THROW(exec("BEGIN TALVO.PKG_TESTE.SAIDA; END;"), OracleError);
}

TEST_F(Dialect, NamedArgumentsInAnyOrderAndCaseAfterPositionalOnes) {
  struct Caso {
    const char* nome;
    const char* chamada;
    const char* esperado;  // the OUT value, or the error's code
  };
  // REPETE takes p_texto, p_vezes and p_saida in that order and writes the text repeated: :t is
  // 'xy', so three times gives "xyxyxy". A name may follow positional arguments but not come
  // before them, which has its own code, PLS-00312; a wrong, repeated or left-out argument is
  // PLS-00306.
  const Caso casos[] = {
      {"positional", "('ab', 2, :s)", "abab"},
      {"named in order", "(p_texto => 'ab', p_vezes => 2, p_saida => :s)", "abab"},
      {"named out of order, any case", "(P_Saida => :s, p_VEZES => 3, p_texto => :t)", "xyxyxy"},
      {"positional then named", "('ab', p_saida => :s, p_vezes => 1)", "ab"},
      {"an expression by name", "(p_texto => 'a' || 'b', p_vezes => 1 + 1, p_saida => :s)", "abab"},
      // refused
      {"unknown name", "(p_texto => 'a', p_vezes => 1, p_outro => :s)", "PLS-00306"},
      {"repeated name", "(p_texto => 'a', p_texto => 'b', p_saida => :s)", "PLS-00306"},
      {"repeated by position and name", "('a', p_texto => 'b', p_saida => :s)", "PLS-00306"},
      {"missing", "(p_texto => 'a', p_saida => :s)", "PLS-00306"},
      {"too many positional", "('a', 1, :s, 4)", "PLS-00306"},
      {"positional after named", "(p_texto => 'a', 1, :s)", "PLS-00312"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Built anew for each case, so an OUT value from one call cannot pass for the result of the
    // next. Only one case uses :t; a bind the block does not name does no harm.
    Binds b{{"s", Variant(), BindDirection::Out}, {"t", Variant("xy")}};
    try {
      s->Execute(std::string("BEGIN TALVO.PKG_TESTE.REPETE") + c.chamada + "; END;", b);
      // One field holds either kind of answer and needs no flag. A call that should be refused but
      // runs compares its text with an error code and fails here; a good call that throws compares
      // its code with the text and fails in the catch.
      EXPECT_EQ(b[0].value.AsString(), c.esperado);
    } catch (const OracleError& e) {
      // The message begins with the code, and "PLS-00306" is nine characters long.
      EXPECT_EQ(std::string(e.what()).substr(0, 9), c.esperado) << e.what();
    }
  }
  // A routine that names no parameters takes no named arguments.
  EXPECT_THROW(exec("BEGIN TALVO.PKG_TESTE.SET_EMPRESA(p_empresa => 1); END;"), OracleError);
}

TEST_F(Dialect, WhenOthersAroundCommitKeepsWorkAndUndoesOnlyTheFailingStatement) {
  // Fails on the primary key, since SetUp inserted ID 1. It is joined to the blocks below wherever
  // a statement has to fail at run time.
  const std::string dup = "INSERT INTO TALVO_VEN.ENTIDADE VALUES (1, 'dup'); ";
  // IDs from 10 up are the ones this test inserts, so the fixture's entities 1 and 2 stay out.
  // Each check lists what has been kept so far, which makes the steps depend on their order.
  auto ids = [&] { return rows("SELECT ID FROM TALVO_VEN.ENTIDADE WHERE ID >= 10 ORDER BY ID"); };
  // insert, commit, errors of its own ignored: outside and inside the session's transaction
  const std::string audit =
      "BEGIN BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (:id, 'log'); COMMIT; "
      "EXCEPTION WHEN OTHERS THEN NULL; END; END;";
  exec(audit, {{"id", Variant(10)}});
  // With no transaction open before it, the block must not leave one behind.
  EXPECT_FALSE(s->InTransaction());
  s->StartTransaction();
  exec("INSERT INTO TALVO_VEN.ENTIDADE VALUES (11, 'antes')");
  // The COMMIT inside the block keeps row 11 too, although it was inserted before the block began.
  exec(audit, {{"id", Variant(12)}});
  EXPECT_FALSE(s->InTransaction()) << "the COMMIT ended the session's transaction";
  exec(audit, {{"id", Variant(12)}});  // fails on the key: ignored, nothing left open
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(ids(), "10;11;12");

  // After the COMMIT, a handled error undoes only the failing statement.
  exec("BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (13, 'a'); COMMIT; "
       "INSERT INTO TALVO_VEN.ENTIDADE VALUES (14, 'b'); " + dup +
       "EXCEPTION WHEN OTHERS THEN INSERT INTO TALVO_VEN.ENTIDADE VALUES (15, 'handler'); END;");
  // The handler catches the failure of the duplicate insert alone: row 14, written after the
  // COMMIT and before the failure, survives, and the handler adds 15. Undoing back to the COMMIT
  // would lose 14.
  EXPECT_EQ(ids(), "10;11;12;13;14;15");
  // Nested scopes, the COMMIT in the inner one, the error in the outer one.
  exec("BEGIN BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (16, 'c'); COMMIT; " + dup +
       "EXCEPTION WHEN OTHERS THEN NULL; END; INSERT INTO TALVO_VEN.ENTIDADE VALUES (17, 'd'); " + dup +
       "EXCEPTION WHEN OTHERS THEN NULL; END;");
  // The inner handler swallows its error, so the outer scope goes on and inserts 17. The error
  // after that is handled outside and must not take 17 with it, even though the COMMIT ran in a
  // scope that has already ended.
  EXPECT_EQ(ids(), "10;11;12;13;14;15;16;17");
  // Unhandled after the COMMIT: what follows the COMMIT is undone, what precedes it stays.
  EXPECT_THROW(exec("BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (18, 'e'); COMMIT; "
                    "INSERT INTO TALVO_VEN.ENTIDADE VALUES (19, 'f'); " + dup + "END;"),
               OracleError);
  EXPECT_FALSE(s->InTransaction());
  // 18 was committed before the failure and stays. 19 came after the COMMIT, in a transaction of
  // the block's own, and nothing handled the error, so it is undone.
  EXPECT_EQ(ids(), "10;11;12;13;14;15;16;17;18");
  // Inside the session's transaction without a COMMIT, an unhandled error undoes the block only.
  s->StartTransaction();
  // Row 20 belongs to the session's transaction. The block inserts 21, fails, and fails again in
  // its own handler, so the error leaves the block.
  exec("INSERT INTO TALVO_VEN.ENTIDADE VALUES (20, 'fica')");
  EXPECT_THROW(exec("BEGIN BEGIN INSERT INTO TALVO_VEN.ENTIDADE VALUES (21, 'sai'); " + dup +
                    "EXCEPTION WHEN OTHERS THEN " + dup + "END; END;"),
               OracleError);
  // Without a COMMIT inside, the failed block goes back only to where it began: the transaction is
  // still open, row 21 is gone and row 20 can be committed.
  EXPECT_TRUE(s->InTransaction());
  s->Commit();
  EXPECT_EQ(ids(), "10;11;12;13;14;15;16;17;18;20");
}

TEST_F(Dialect, EmptyStringBindsAndTextInNumberAndDateColumns) {
  // The number and the date are bound as text in the local form. The columns must convert them:
  // "1,5" is stored as 1.5, so doubled it reads 3, and "20/05/2024" is taken as day, month and
  // year.
  exec("INSERT INTO TALVO_MAT.NOTA (SEQ, NOME, VALOR, EMISSAO) VALUES (:s, :n, :v, :d)",
       {{"s", Variant(50)}, {"n", Variant("")}, {"v", Variant("1,5")}, {"d", Variant("20/05/2024")}});
  EXPECT_EQ(rows("SELECT NVL(NOME, 'nulo'), VALOR * 2, TO_CHAR(EMISSAO, 'YYYY-MM-DD') FROM TALVO_MAT.NOTA "
                 "WHERE SEQ = 50"),
            "nulo|3|2024-05-20");
  exec("UPDATE TALVO_MAT.NOTA N SET N.NOME = :n WHERE N.SEQ = 1", {{"n", Variant("")}});
  // Counts note 50 from the insert above and note 1 from this update, whose SET names the column
  // through the table's alias.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_MAT.NOTA WHERE NOME IS NULL"), "2");
  // The DELETE has no FROM, and its result is the number of rows removed.
  EXPECT_EQ(exec("DELETE TALVO_MAT.NOTA WHERE SEQ = 50"), 1);
}

// Arguments by name land in the routine's own order, after any by position;
// what is left out is null.
TEST_F(Dialect, NamedArgumentsInCallsAndBlocks) {
  // COMPOE joins p_base, p_divisor and p_sufixo with hyphens, so an argument left out shows as
  // nothing between two of them: "1--y" has no p_divisor. In the nested case DOBRO(2) + 1 is 5 and
  // NVL(NULL, 5) is 5, hence "5-5-". A misplaced argument would change the order of the parts.
  const Caso kNomeados[] = {
      {"by position", "SELECT TALVO.PKG_TESTE.COMPOE(1, 2, 'x') FROM DUAL", "1-2-x"},
      {"by name, any order and case",
       "SELECT talvo.pkg_teste.compoe(p_sufixo => 'x', P_Base => 1, p_divisor => 2) FROM DUAL", "1-2-x"},
      {"mixed", "SELECT TALVO.PKG_TESTE.COMPOE(1, p_sufixo => :s) FROM DUAL", "1--y"},
      {"nested call and expression",
       "SELECT TALVO.PKG_TESTE.COMPOE(p_divisor => TALVO.PKG_TESTE.DOBRO(2) + 1, p_base => NVL(NULL, 5)) "
       "FROM DUAL", "5-5-"},
      {"with a column, ordered", "SELECT TALVO.PKG_TESTE.COMPOE(p_base => SEQ) FROM TALVO_MAT.NOTA ORDER BY SEQ",
       "1--;2--;3--"},
  };
  for (const Caso& c : kNomeados) {
    SCOPED_TRACE(c.nome);
    // Only the mixed case names :s; the others get the bind too and must ignore it.
    EXPECT_EQ(rows(c.sql, {{"s", Variant("y")}}), c.esperado);
  }
  Binds b{{"v", Variant(21)}, {"r", Variant(), BindDirection::Out}};
  s->Execute("BEGIN TALVO.PKG_TESTE.DOBRA_SAIDA(p_resultado => :r, p_valor => :v); END;", b);
  // The block names :r first, but the result is in the second place of the list, where r was
  // declared.
  EXPECT_EQ(b[1].value.AsInteger(), 42);

  // wrong names and orders fail as the server does
  for (const char* sql : {"SELECT TALVO.PKG_TESTE.COMPOE(p_nada => 1) FROM DUAL",
                          "SELECT TALVO.PKG_TESTE.COMPOE(p_base => 1, p_base => 2) FROM DUAL",
                          "SELECT TALVO.PKG_TESTE.COMPOE(1, p_base => 2) FROM DUAL",
                          "SELECT TALVO.PKG_TESTE.DOBRO(p_x => 1) FROM DUAL",
                          "BEGIN TALVO.PKG_TESTE.DOBRA_SAIDA(p_outro => 1); END;"}) {
    SCOPED_TRACE(sql);
    try {
      // rfind with position 0 only tests whether the text starts with BEGIN. A block runs through
      // Execute and a query through rows(), so the name check is covered on both paths.
      if (std::string(sql).rfind("BEGIN", 0) == 0) exec(sql);
      else rows(sql);
      ADD_FAILURE() << "no error";
    } catch (const OracleError& e) {
      EXPECT_NE(std::string(e.what()).find("PLS-00306"), std::string::npos) << e.what();
    }
  }
  // Kept apart from the loop because its code differs: a positional argument after a named one is
  // PLS-00312, not PLS-00306.
  try {
    rows("SELECT TALVO.PKG_TESTE.COMPOE(p_base => 1, 2) FROM DUAL");
    ADD_FAILURE() << "no error";
  } catch (const OracleError& e) {
    EXPECT_NE(std::string(e.what()).find("PLS-00312"), std::string::npos) << e.what();
  }
}

TEST_F(Dialect, ReturningIntoAndComputedDateColumns) {
  // The statement has one OUT bind and no input. RETURNING gives the value after the change: note
  // 1 had 10, so 11 comes back.
  Binds b{{"id", Variant(), BindDirection::Out}};
  s->Execute("UPDATE TALVO_MAT.NOTA SET VALOR = VALOR + 1 WHERE SEQ = 1 RETURNING VALOR INTO :id", b);
  EXPECT_EQ(b[0].value.AsInteger(), 11);
  Binds none;
  // These columns are expressions and have no declared type to look up, so the date type must come
  // from the expression itself. The sum is there as a counterexample: it must not be reported as a
  // date.
  auto c = s->Query("SELECT SYSDATE AGORA, TRUNC(SYSDATE) HOJE, 1 + 1 N FROM DUAL", none);
  EXPECT_EQ(c->Columns()[0].type, ColumnType::Date);
  EXPECT_EQ(c->Columns()[1].type, ColumnType::Date);
  EXPECT_NE(c->Columns()[2].type, ColumnType::Date);
  ASSERT_TRUE(c->Next());
  // TRUNC drops the fixed clock's 10:30, leaving midnight of the same day.
  EXPECT_EQ(c->Value(1).AsDateTime(), EncodeDate(2024, 3, 15));
}

TEST_F(Dialect, UnknownObjectsFailNamingThem) {
  // Here nome is the text the error message must contain, in full and with its schema where the
  // statement gave one, so the user can tell which object was not found.
  struct Erro {
    const char* sql;
    const char* nome;
  };
  const Erro kErros[] = {
      {"SELECT * FROM TALVO_MAT.NAO_EXISTE", "TALVO_MAT.NAO_EXISTE"},
      {"SELECT COLUNA_X FROM TALVO_MAT.NOTA", "COLUNA_X"},
      {"SELECT TALVO.PKG_TESTE.NAO_HA(1) FROM DUAL", "TALVO.PKG_TESTE.NAO_HA"},
      {"SELECT TALVO_MAT.SQ_NADA.NEXTVAL FROM DUAL", "TALVO_MAT.SQ_NADA"},
      {"BEGIN TALVO.PKG_TESTE.PROC_X; END;", "TALVO.PKG_TESTE.PROC_X"},
      {"LOCK TABLE TALVO_FIN.NENHUMA IN EXCLUSIVE MODE", "TALVO_FIN.NENHUMA"},
  };
  for (const Erro& e : kErros) {
    SCOPED_TRACE(e.sql);
    try {
      // Goes through Query for each text, the block and the LOCK TABLE included, so the naming
      // must hold there too.
      rows(e.sql);
      ADD_FAILURE() << "no error";
    } catch (const OracleError& err) {
      EXPECT_NE(std::string(err.what()).find(e.nome), std::string::npos) << err.what();
    }
  }
}

TEST_F(Dialect, MalformedTextFailsWithAnOracleError) {
  using namespace std::string_literals;
  struct Erro {
    // A std::string and not a char pointer: two of the texts hold NUL bytes, and only the "..."s
    // literals keep their full length.
    std::string sql;
    const char* codigo;
  };
  // Each text must give its own error code, not just any failure. Some are valid in form and fail
  // on size: 200000 months are over 16,000 years, past what a date can hold, and replacing each of
  // 100000 letters by 100000 others would make a text of 10 billion characters, which must be
  // refused before it is built.
  const Erro kErros[] = {
      // a NUL would end the text early and run only what comes before it
      {"\0\0\0\0CT COUNT(*) FROM (SELECT2 SEQ FROM TALVO_MAT.NOTA WHERE ROWNUM <= 2)"s, "ORA-00911"},
      {"DELETE FROM TALVO_MAT.NOTA\0 WHERE SEQ = 1"s, "ORA-00911"},
      {";", "ORA-00900"},
      // a second statement is refused, not left out
      {"SELECT 1 FROM DUAL; DELETE FROM TALVO_MAT.NOTA", "ORA-00911"},
      {"SELECT 1 FROM DUAL; nada", "ORA-00911"},
      {"CREATE SEQUENCE TALVO_MAT.SQ_X START WITH 1 INCREMENT BY!1", "ORA-01722"},
      {"CREATE SEQUENCE TALVO_MAT.SQ_X START WITH 99999999999999999999", "ORA-01722"},
      {"CREATE SEQUENCE TALVO_MAT.SQ_X INCREMENT BY 0", "ORA-04002"},
      // numbers no date or text can hold
      {"SELECT TO_CHAR(1e300, 'DD/MM/YYYY') FROM DUAL", "ORA-01841"},
      {"SELECT TO_CHAR(SYSDATE + 1e7, 'J DDD') FROM DUAL", "ORA-01841"},
      {"SELECT ADD_MONTHS(SYSDATE, 200000) FROM DUAL", "ORA-01841"},
      {"SELECT ADD_MONTHS(SYSDATE, 1e30) FROM DUAL", "ORA-01841"},
      {"SELECT TRUNC(-1e300, 'MM') FROM DUAL", "ORA-01841"},
      {"SELECT LAST_DAY(1e300), MONTHS_BETWEEN(1, 1e300) FROM DUAL", "ORA-01841"},
      {"SELECT LPAD('x', 1e12) FROM DUAL", "ORA-01489"},
      // LISTAGG wants its order
      {"SELECT LISTAGG(NOME, ',') FROM TALVO_MAT.NOTA", "ORA-02000"},
      {"SELECT LISTAGG(NOME, ',') WITHIN GROUP (SEQ) FROM TALVO_MAT.NOTA", "ORA-30491"},
      {"SELECT LISTAGG(NOME, ',') WITHIN GROUP (ORDER BY ) FROM TALVO_MAT.NOTA", "ORA-00936"},
      // dates TO_DATE refuses, with Oracle's reason
      {"SELECT TO_DATE('32/12/2024', 'DD-MM-YYYY') FROM DUAL", "ORA-01847"},
      {"SELECT TO_DATE('31/02/2024', 'DD-MM-YYYY') FROM DUAL", "ORA-01839"},
      {"SELECT TO_DATE('31/13/2024', 'DD-MM-YYYY') FROM DUAL", "ORA-01843"},
      {"SELECT TO_DATE('31/12/2024 10:00', 'DD-MM-YYYY') FROM DUAL", "ORA-01830"},
      {"SELECT TO_DATE('xx/12/2024', 'DD-MM-YYYY') FROM DUAL", "ORA-01858"},
      {"SELECT TO_DATE('31/12/2024 25:00', 'DD/MM/YYYY HH24:MI') FROM DUAL", "ORA-01850"},
      {"SELECT TO_DATE('31/12/2024 10:61', 'DD/MM/YYYY HH24:MI') FROM DUAL", "ORA-01851"},
      {"SELECT REPLACE(LPAD('a', 100000, 'a'), 'a', LPAD('b', 100000, 'b')) FROM DUAL", "ORA-01489"},
      {"SELECT ORA_ROWNUM_PEEK(1e12) FROM DUAL", "ORA-00904"},
      // a double-quoted name is never taken for a text
      {"SELECT 1 FROM DUAL ORDER BY \"NAO_EXISTE\"", "ORA-00904"},
      {"SELECT * FROM DUAL WHERE UPPER(\"NAO_EXISTE\") LIKE 'X%'", "ORA-00904"},
      // incomplete statements: refused before anything past their end is read
      {"UPDATE", "ORA-00903"},
      {"update /* nada */ ;", "ORA-00903"},
      {"UPDATE TALVO_MAT.NOTA", "ORA-00971"},
      {"UPDATE TALVO_MAT.NOTA N", "ORA-00971"},
      {"DELETE", "ORA-00903"},
      {"DELETE FROM", "ORA-00903"},
      {"TRUNCATE TABLE", "ORA-00903"},
      {"LOCK TABLE", "ORA-00903"},
      {"LOCK TABLE IN EXCLUSIVE MODE", "ORA-00903"},
      {"LOCK TABLE TALVO_MAT.NOTA IN", "ORA-00905"},
      {"SET ROLE", "ORA-01919"},
      {"CREATE SEQUENCE", "ORA-02277"},
      {"DROP SEQUENCE", "ORA-02277"},
      {"CREATE SEQUENCE TALVO_MAT.", "ORA-02277"},
      {"CREATE OR REPLACE SEQUENCE", "ORA-02277"},
      {"CREATE SEQUENCE TALVO_MAT.SQ_X START WITH", "ORA-01722"},
      // a quoted name is refused, never made into another (or an empty) one
      {"CREATE SEQUENCE \"A'B\"", "ORA-02277"},
      {"CREATE SEQUENCE TALVO_MAT.\"sq\"", "ORA-02277"},
  };
  for (const Erro& e : kErros) {
    SCOPED_TRACE(e.sql);
    // Both ways into the session must refuse the text with the same code. The cursor of Query is
    // dropped without a Next, so the error has to come from Query itself, even where it concerns a
    // value such as TO_CHAR(1e300).
    for (const bool query : {true, false}) {
      // No binds are given; none of the texts has a marker.
      Binds b;
      try {
        if (query)
          s->Query(e.sql, b);
        else
          s->Execute(e.sql, b);
        ADD_FAILURE() << "no error";
      } catch (const OracleError& err) {
        EXPECT_NE(std::string(err.what()).find(e.codigo), std::string::npos) << err.what();
      }
    }
  }
  // Two of the texts contain a DELETE on this table, one cut by a NUL before its WHERE and one
  // after a semicolon. All three notes being there shows that neither part was run.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_MAT.NOTA"), "3");
}

TEST_F(Dialect, SetRoleChecksTheConfiguredPassword) {
  Binds none;
  // The role has no password yet, so any password must be refused; a role that was never
  // configured is not open to everyone.
  EXPECT_THROW(s->Execute("SET ROLE TALVO_USER IDENTIFIED BY qualquer", none), OracleError)
      << "a role without a configured password cannot be enabled";
  s->SetRolePassword("TALVO_USER", "segredo");
  EXPECT_THROW(s->Execute("SET ROLE TALVO_USER IDENTIFIED BY errada", none), OracleError);
  // A refused SET ROLE leaves the role off.
  EXPECT_FALSE(s->RoleEnabled("TALVO_USER"));
  // Keywords and role name are in lower case here, while the password was configured under the
  // upper-case name. Role names match in any case; the quoted password is taken as written.
  s->Execute("set role talvo_user identified by \"segredo\"", none);
  EXPECT_TRUE(s->RoleEnabled("talvo_user"));
}

TEST_F(Dialect, DbmsSessionSetRoleTakesTheCommandAsAValue) {
  // The block puts the bind between double quotes with ||, so the command only exists as a value
  // at run time and has to be parsed then, not together with the block.
  const std::string block =
      "BEGIN DBMS_SESSION.SET_ROLE('TALVO_USER IDENTIFIED BY \"' || :SENHA || '\"'); END;";
  // Gives "ok" or the nine characters of the error code, so results can be compared as plain
  // texts.
  auto setRole = [&](const std::string& senha) {
    Binds b{{"SENHA", Variant(senha)}};
    try {
      s->Execute(block, b);
      return std::string("ok");
    } catch (const OracleError& e) {
      // The message must not repeat the password it was given. An empty text is found at the start
      // of any string, so the check would fail without this guard.
      if (!senha.empty()) {
        EXPECT_EQ(std::string(e.what()).find(senha), std::string::npos) << e.what();
      }
      return std::string(e.what()).substr(0, 9);
    }
  };
  // Runs before SetRolePassword: an unknown role and a wrong password have different codes,
  // ORA-01919 here and ORA-01979 below.
  EXPECT_EQ(setRole("qualquer"), "ORA-01919") << "no role configured";
  s->SetRolePassword("TALVO_USER", "Segredo 1");
  struct Caso {
    const char* senha;
    const char* esperado;
  };
  // The accepted password comes last, because after each refusal the loop expects the role to be
  // off.
  const Caso kCasos[] = {
      {"segredo 1", "ORA-01979"},      // passwords are case-sensitive
      {"Segredo 1\" X", "ORA-01979"},  // a quote cannot end the password early
      {"", "ORA-01979"},
      {"Segredo 1", "ok"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.senha);
    EXPECT_EQ(setRole(c.senha), c.esperado);
    // Checked beside the returned text, so a call that reports an error but still enables the role
    // would be caught.
    EXPECT_EQ(s->RoleEnabled("TALVO_USER"), std::string(c.esperado) == "ok");
  }
  Binds none;
  // The same call in lower case and with the command as one literal, its password without quotes,
  // must be checked the same way.
  EXPECT_THROW(s->Execute("begin dbms_session.set_role('TALVO_USER IDENTIFIED BY errada'); end;", none),
               OracleError);
  EXPECT_THROW(s->Execute("BEGIN DBMS_SESSION.NAO_EXISTE('x'); END;", none), OracleError);
}

TEST_F(Dialect, LockTableOpensTheTransaction) {
  Binds none;
  // No transaction is open at this point; the lock has to start one, or it would be gone as soon
  // as the statement ended.
  s->Execute("LOCK TABLE TALVO_MAT.NOTA IN EXCLUSIVE MODE", none);
  EXPECT_TRUE(s->InTransaction());
  s->Execute("DELETE FROM TALVO_MAT.NOTA", none);
  // ROLLBACK is given as a statement and must end the transaction the lock opened. The DELETE ran
  // inside it, so all three notes are back.
  s->Execute("ROLLBACK", none);
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_MAT.NOTA"), "3");
  // Several tables at once, with a comment, inside a block; a missing one is named.
  s->StartTransaction();
  // The same table stands twice in the list and a comment sits between the keywords and the first
  // name; neither may make the lock fail.
  s->Execute("begin\n  lock table /*x*/ talvo_mat.nota, talvo_mat.nota in exclusive mode;\nend;", none);
  s->Rollback();
  // The first table exists, so the whole list has to be checked and not only its first name.
  EXPECT_THROW(s->Execute("LOCK TABLE TALVO_MAT.NOTA, TALVO_FIN.NENHUMA IN EXCLUSIVE MODE", none), OracleError);
  // After the comma a table name must follow; the keyword IN is not taken for one.
  EXPECT_THROW(s->Execute("LOCK TABLE TALVO_MAT.NOTA, IN EXCLUSIVE MODE", none), OracleError);
}

// A view is kept in the file: DUAL in it is a row of its own, aliased or not.
TEST_F(Dialect, ViewsOverDual) {
  // The first SELECT uses DUAL plainly, the second through an alias and its DUMMY column, so both
  // forms must work inside a stored view.
  exec("CREATE VIEW TALVO_FIS.V_TIPO AS SELECT 1 CODIGO, 'um' DESCRICAO FROM DUAL UNION ALL "
       "SELECT 2, 'dois' FROM DUAL D WHERE D.DUMMY = 'X'");
  EXPECT_EQ(rows("SELECT CODIGO, DESCRICAO FROM TALVO_FIS.V_TIPO ORDER BY CODIGO"), "1|um;2|dois");
  // The view stands on the optional side of an outer join. It has the codes 1 and 2, so note 3
  // finds no match and gets null.
  EXPECT_EQ(rows("SELECT N.SEQ, T.DESCRICAO FROM TALVO_MAT.NOTA N, TALVO_FIS.V_TIPO T "
                 "WHERE T.CODIGO(+) = N.SEQ ORDER BY N.SEQ"),
            "1|um;2|dois;3|<null>");
}

// Stored documents come back byte for byte: NUL, bytes that are not UTF-8, CR LF.
TEST_F(Dialect, BlobAndClobKeepEveryByte) {
  exec("CREATE TABLE TALVO_FIS.DOC (ID NUMBER(10), B BLOB, C CLOB)");
  std::string bytes;
  // All 256 byte values in order, starting with NUL: a path that treats the value as a C string
  // would store nothing of it. Many of these bytes are not valid UTF-8 in this sequence, while the
  // two added at the end are one valid character.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\r\n<?xml?>\xC3\xA7";
  // The same bytes go into the BLOB and the CLOB, because a text column must not convert or cut
  // them either.
  exec("INSERT INTO TALVO_FIS.DOC VALUES (1, :b, :c)", {{"b", Variant(bytes)}, {"c", Variant(bytes)}});
  Binds none;
  auto c = s->Query("SELECT B, C, LENGTH(B) FROM TALVO_FIS.DOC", none);
  ASSERT_TRUE(c->Next());
  EXPECT_EQ(c->Value(0).AsString(), bytes);
  EXPECT_EQ(c->Value(1).AsString(), bytes);
}

// A column added later converts text as the others do; a column can be dropped.
TEST_F(Dialect, AlteredTablesKeepConvertingTheirColumns) {
  exec("ALTER TABLE TALVO_MAT.NOTA ADD PESO NUMBER(10,2)");
  // Bound as text on purpose: the column added by ALTER TABLE has to convert it to a number, as
  // the columns of the original CREATE TABLE do.
  exec("UPDATE TALVO_MAT.NOTA SET PESO = :p WHERE SEQ = 1", {{"p", Variant("8")}});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_MAT.NOTA WHERE PESO > 9"), "0") << "8 is a number, not text";
  exec("ALTER TABLE TALVO_MAT.NOTA DROP COLUMN PESO");
  exec("INSERT INTO TALVO_MAT.NOTA (SEQ, VALOR) VALUES (4, :v)", {{"v", Variant("7")}});
  // VALOR must still convert text after another column was dropped. The notes of SetUp have 10, 20
  // and 30.5, so only the new row with 7 is below 10.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TALVO_MAT.NOTA WHERE VALOR < 10"), "1");
}
