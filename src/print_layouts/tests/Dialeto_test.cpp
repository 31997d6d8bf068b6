// Dialeto_test.cpp - the Oracle forms the print layouts' statements use, as
// the suite database's dialect runs them.
#include "print_layouts/tests/ImpressaoSuite.h"

namespace print_layouts::teste {
namespace {

struct Caso {
  const char* nome;
  const char* sql;
  const char* esperado;
};

// Each statement reads the demo invoice 1901 (client 1921, carrier 1932, no rural property).
constexpr Caso kCasos[] = {
    // qualified by an unaliased table's own name
    {"tabela sem apelido", "SELECT NOTA_ENTRADA.NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA "
                           "WHERE NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = 1901", "4520"},
    // (+) after a blank, on an unaliased table
    {"(+) depois de um branco",
     "SELECT TRANSPORTADORA.RAZAO_SOCIAL FROM TALVO_MAT.NOTA_ENTRADA, TALVO_VEN.TRANSPORTADORA "
     "WHERE NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA = TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA (+) "
     "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = 1901", "TRANSPORTADORA PANTANAL LTDA"},
    // (+) against a function of the other table
    {"(+) contra uma função",
     "SELECT NVL(NATUREZA_OPERACAO.NOME, '-') FROM TALVO_MAT.NOTA_ENTRADA, TALVO_MAT.NATUREZA_OPERACAO "
     "WHERE NATUREZA_OPERACAO.CODIGO_NATUREZA_OPERACAO(+) = "
     "TALVO_MAT.NATUREZA_DEVOLUCAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) "
     "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = 1901", "COMPRA DE MATERIAL PARA USO OU CONSUMO"},
    // a chain of outer joins with nothing on the far side
    {"(+) em cadeia",
     "SELECT NVL(C.DESCRICAO, 'sem cidade') FROM TALVO_MAT.NOTA_ENTRADA, TALVO_PEC.PROPRIEDADE_RURAL PR, "
     "TALVO_FIN.CEP, TALVO_FIN.CIDADE C WHERE NOTA_ENTRADA.ID_PROPRIEDADE_RURAL = PR.ID_PROPRIEDADE_RURAL(+) "
     "AND PR.CEP = CEP.CEP(+) AND CEP.CODIGO_CIDADE = C.ID_CIDADE(+) "
     "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = 1901", "sem cidade"},
    {"DECODE com NULL", "SELECT DECODE(NULL, NULL, 'O Mesmo', 'outro') FROM DUAL", "O Mesmo"},
    {"DECODE sem acerto", "SELECT DECODE('X', 'PROPRIO', 1, 2) FROM DUAL", "2"},
    {"TRANSLATE tira a pontuação", "SELECT TRANSLATE('12.345.678/0001-95','0123456789.-/','0123456789') FROM DUAL",
     "12345678000195"},
    {"TO_CHAR de data", "SELECT TO_CHAR(TO_DATE('05/01/2024','DD/MM/YYYY'), 'DD/MM/YYYY') FROM DUAL", "05/01/2024"},
    {"TO_CHAR de hora", "SELECT TO_CHAR(TO_DATE('05/01/2024 07:08:09','DD/MM/YYYY HH24:MI:SS'),'HH24:MI:SS') FROM DUAL",
     "07:08:09"},
    {"SUBSTR desde 0", "SELECT SUBSTR('COMPRA DE MERCADORIAS', 0, 6) FROM DUAL", "COMPRA"},
    {"LPAD do código", "SELECT LPAD(130, 8, '0') || ' - ' || 'X' FROM DUAL", "00000130 - X"},
    // the paged layouts' item count on every row
    {"COUNT(1) OVER()",
     "SELECT MIN(N) || '/' || MAX(N) FROM (SELECT COUNT(1) OVER() N FROM TALVO_MAT.ITEM_ENTRADA I "
     "WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1901)", "3/3"},
    // QuenvarCP's next number: two grouped maxima, the chosen one by DECODE, today for no date
    {"DECODE de dois maximos",
     "SELECT DECODE(1, 1, B.N, A.N) || ' ' || DECODE(0, 1, B.N, A.N) || ' ' || "
     "DECODE(A.D, TRUNC(SYSDATE), 'hoje', 'outro') FROM "
     "(SELECT NVL(MAX(NOTA_ENTRADA), 0) + 1 N, NVL(MAX(DATA_EMISSAO), TRUNC(SYSDATE)) D FROM TALVO_MAT.NOTA_ENTRADA "
     "WHERE CODIGO_EMPRESA = -1) A, (SELECT NVL(MAX(NOTA_ENTRADA), 0) + 1 N FROM TALVO_MAT.NOTA_ENTRADA "
     "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901) B", "4521 1 hoje"},
    // the numbering's next number over no row of the company: null
    {"Max + 1 sem linha",
     "SELECT NVL(TO_CHAR(Max(sequencia_nota) + 1), 'nulo') FROM talvo_mat.nota_saida_sequencia "
     "WHERE codigo_empresa = -1", "nulo"},
};

class Dialeto : public ImpressaoSuite {};

TEST_F(Dialeto, FormasDasImpressoes) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    try {
      EXPECT_EQ(Valor(c.sql).AsString(), c.esperado);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// A bound value as a select item (the Felisca property's columns) keeps its text.
TEST_F(Dialeto, ItemDeSelecaoLigado) {
  EXPECT_EQ(Valor("SELECT :ENDERECO ENDERECO_CLIENTE FROM DUAL", {{"ENDERECO", platform::Variant("KM 40, 7")}})
                .AsString(),
            "KM 40, 7");
}

// LOCK TABLE inside a block holds the table in the transaction until it ends.
TEST_F(Dialeto, TravaNumBloco) {
  session->StartTransaction();
  Exec("Begin \nlock table talvo_mat.nota_saida_sequencia in exclusive mode; \nEnd; \n");
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_THROW(Exec("BEGIN LOCK TABLE TALVO_MAT.NAO_EXISTE IN EXCLUSIVE MODE; END;"), std::exception);
}

TEST_F(Dialeto, BlocoComCommit) {
  // the marking as the layouts wrote it, COMMIT included, runs as a block
  Exec("BEGIN UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = 'I' WHERE SEQUENCIAL_NOTA_ENTRADA = 1901; COMMIT; END;");
  EXPECT_EQ(Marca(), "I");
}

}  // namespace
}  // namespace print_layouts::teste
