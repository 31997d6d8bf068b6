// PkgTituloPagar_test.cpp - the payable titles' routines on the demo titles
// (src/suite/DemoTitulos.cpp): 502 is 8100,00 with 3000,00 and 1000,00 paid
// and the 1000,00 reversed today; its original due date three days ago.
#include "suite/Suite.h"

#include "platform/oracle/Session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

class PkgTituloPagar : public ::testing::Test {
 protected:
  void SetUp() override {
    s = suite::CreateDatabase(":memory:");
    suite::LoadDemoData(*s);
  }
  std::string valor(const std::string& sql) {
    Binds none;
    auto c = s->Query(sql, none);
    if (!c->Next()) return "<none>";
    const Variant v = c->Value(0);
    return v.IsNull() ? "<null>" : v.AsString();
  }
  /// The first column of every row, ';'-separated.
  std::string lista(const std::string& sql) {
    Binds none;
    auto c = s->Query(sql, none);
    std::string r;
    while (c->Next()) r += (r.empty() ? "" : ";") + c->Value(0).AsString();
    return r;
  }
  void exec(const std::string& sql) {
    Binds none;
    s->Execute(sql, none);
  }
  std::unique_ptr<Session> s;
};

TEST_F(PkgTituloPagar, ValoresDoTitulo) {
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  const Caso casos[] = {
      // the reversal counts from its day on
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(502, TRUNC(SYSDATE)) FROM DUAL", "3000"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(502, TRUNC(SYSDATE) - 1) FROM DUAL", "4000"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(502, TRUNC(SYSDATE) - 2) FROM DUAL", "3000"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(502) FROM DUAL", "3000"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(502) FROM DUAL", "5100"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(501) FROM DUAL", "2210"},
      {"SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(999) FROM DUAL", "<null>"},
      {"SELECT TALVO_FIN.DESCRICAO_TITULO(502) FROM DUAL", "TRANSPORTES RAPIDO SUL LTDA"},
      {"SELECT TALVO_MAT.SITUACAO_FORNECEDOR(10) FROM DUAL", "A"},
      {"SELECT TALVO_MAT.SITUACAO_FORNECEDOR(999) FROM DUAL", "<null>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(valor(c.sql), c.esperado);
  }
}

TEST_F(PkgTituloPagar, AtualizadoSomaMultaEJurosDesdeOVencimento) {
  // due three days ago: fine 10, 2,50 a day, interest value 1
  exec("UPDATE TALVO_FIN.TITULO_PAGAR SET MULTA = 10, MORA_DIARIA = 2.5, VALOR_JUROS = 1 "
       "WHERE SEQUENCIAL_TITULO_PAGAR = 502");
  EXPECT_EQ(valor("SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(502, TRUNC(SYSDATE)) FROM DUAL"),
            "5118,5");
  // on the due date itself, before any payment: no fine, no interest per day
  EXPECT_EQ(valor("SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(502, TRUNC(SYSDATE) - 3) FROM DUAL"), "8101");
  // paid beyond its value: nothing open, nothing updated
  exec("UPDATE TALVO_FIN.PAGAMENTO_TITULO SET VALOR_BRUTO = 9000 WHERE ID_PAGAMENTO_TITULO = 1");
  EXPECT_EQ(valor("SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(502) FROM DUAL"), "0");
  EXPECT_EQ(valor("SELECT TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(502, TRUNC(SYSDATE)) FROM DUAL"), "0");
}

TEST_F(PkgTituloPagar, CustoDoTituloEmProporcaoDaNota) {
  // the invoice's distribution 1 : 1 : 1 over a title of 100,00: 33,33 twice, the rest on the largest (the first)
  for (const char* id : {"900001", "900002", "900003"})
    exec(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
                     "VALUES (") + id + ", 2002, 50)");
  exec("UPDATE TALVO_FIN.TITULO_PAGAR SET VALOR = 100 WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR, ORIGEM) "
       "VALUES (77, 501, 5, 'M')");
  exec("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(2002, 501); END;");
  EXPECT_EQ(lista("SELECT VALOR || ORIGEM FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501 "
                  "ORDER BY ORIGEM, ID_CUSTO_TITULO_PAGAR"),
            "33,34A;33,33A;33,33A;5M");
  // again, with a due date: the generated rows are replaced, the typed one stays
  exec("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(2002, 501, TRUNC(SYSDATE)); END;");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501"), "4");
}

}  // namespace

namespace {

// The receipt's routines: the selection is TALVO.CLAUSULA_IN key 0 (501 and 503 of two suppliers, 502
// of a third); a party's titles, restricted to those paid on a date when one is given.
TEST_F(PkgTituloPagar, RotinasDoRecibo) {
  for (int t : {501, 502, 503}) exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, " + std::to_string(t) + ")");
  exec("UPDATE TALVO_FIN.TITULO_PAGAR SET CODIGO_FORNECEDOR = 10, OBSERVACAO = 'frete', ABATIMENTO = 10, "
       "VALOR_JUROS = 2.5 WHERE SEQUENCIAL_TITULO_PAGAR = 503");
  struct Caso {
    const char* sql;
    const char* esperado;
  } const casos[] = {
      {"TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(10, NULL)", "3102, 3103"},
      {"TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(12, NULL, TRUNC(SYSDATE) - 2)", "3101"},
      {"TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(10, NULL, TRUNC(SYSDATE) - 2)", "<null>"},
      {"TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(10, 20)", "<null>"},  // the client's: none
      {"TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(10, NULL)", "frete"},
      {"TALVO_FIN.VALOR_LIQUIDO_PAGAR(503)", "982,5"},
      {"TALVO_FIN.VALOR_LIQUIDO_PAGAR(999)", "<null>"},
      {"TALVO.FORMATA_CPF('12345678909')", "123.456.789-09"},
      {"TALVO.FORMATA_CPF('123')", "123"},
      {"TALVO.FORMATA_RG_INSCRICAO('1234567890')", "123.456.789.0"},
      {"TALVO.FORMATA_RG_INSCRICAO('ISENTO')", "ISENTO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(valor(std::string("SELECT ") + c.sql + " FROM DUAL"), c.esperado);
  }
  // emission dates: distinct, day first
  EXPECT_EQ(valor("SELECT TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(10, NULL) FROM DUAL").size(), 22u);
}

}  // namespace
