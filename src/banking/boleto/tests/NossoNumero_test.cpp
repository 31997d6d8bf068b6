// The nosso número from the suite's package on the demo accounts: the
// account's or the bank's counter, a number kept, the errors, a failed write.
#include "banking/boleto/NossoNumero.h"

#include <gtest/gtest.h>

#include "core/tests/TelaSuite.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"

namespace banking::teste {
namespace {

class NossoNumero : public core::teste::TelaSuite {};

// 7001 and 7002 at bank 1 (account 1, counter 120), 7004 at Bradesco, numbered by the bank (4950).
TEST_F(NossoNumero, ContadorDaContaOuDoBancoENumeroMantido) {
  EXPECT_EQ(GeraNossoNumero(7001), "121");
  EXPECT_EQ(GeraNossoNumero(7002), "122");
  EXPECT_EQ(GeraNossoNumero(7001), "121") << "a receivable keeps its number";
  EXPECT_EQ(GeraNossoNumero(7004), "4951");
  EXPECT_EQ(Valor("SELECT NUMERO_BOLETO FROM TALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 1").AsInteger(),
            122);
  EXPECT_EQ(Valor("SELECT NUMERO_BOLETO FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 237").AsInteger(), 4951);
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '.' WHERE SEQUENCIAL_TITULO_RECEBER = 7003");
  EXPECT_EQ(GeraNossoNumero(7003), "31") << "'.' is no number";
  EXPECT_FALSE(session->InTransaction()) << "committed at once";
}

TEST_F(NossoNumero, SemBancoOuSemContaRecusado) {
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 7001");
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756 WHERE SEQUENCIAL_TITULO_RECEBER = 7002");
  Exec("UPDATE TALVO_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C', SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 756");
  struct Caso {
    double titulo;
    const char* texto;
  } casos[] = {{7001, "sem banco"}, {7002, "sem conta corrente"}, {9999, "não encontrado"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    try {
      GeraNossoNumero(c.titulo);
      ADD_FAILURE() << "no error";
    } catch (const platform::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.texto), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(session->InTransaction());
}

// The package's block failing: no number taken, none written, and the next run takes the same one.
TEST_F(NossoNumero, FalhaNoBlocoNaoDeixaNada) {
  platform::db::FailNthWrite(1);
  EXPECT_THROW(GeraNossoNumero(7001), platform::Exception);
  platform::db::FailNthWrite(0);
  EXPECT_EQ(Valor("SELECT NUMERO_BOLETO FROM TALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 1").AsInteger(),
            120);
  EXPECT_TRUE(
      Valor("SELECT NUMERO_TITULO_BANCO FROM TALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 7001").IsClear());
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(GeraNossoNumero(7001), "121");
}

}  // namespace
}  // namespace banking::teste
