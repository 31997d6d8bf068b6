// The data read beside the selection, on the demo accounts 1 (bank 1) and
// 2 (bank 341), and the observation's database placeholders.
#include "banking/boleto/ConsultasBoleto.h"

#include <gtest/gtest.h>

#include "banking/boleto/tests/LinhaTeste.h"
#include "core/tests/TelaSuite.h"
#include "platform/db/Query.h"

namespace banking::teste {
namespace {

using platform::Variant;

// Gives accounts 1 and 2 different prefixes and posts, so a value taken from the wrong account
// shows up in the compared line.
class ConsultasBoleto : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET PREFIXO_BOLETO = 'PX1', POSTO_AGENCIA = '07' "
         "WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
    // The null UTILIZA_OBSERVACAO_BOLETO makes account 2 start without a text of its own, which
    // the first check of ObservacaoDaContaOuDoBanco depends on.
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET PREFIXO_BOLETO = 'PX2', POSTO_AGENCIA = '02', "
         "UTILIZA_OBSERVACAO_BOLETO = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
    Exec("UPDATE TALVO_FIN.BANCO SET OBSERVACAO_BOLETO = 'DO BANCO <multa>' WHERE CODIGO_BANCO = 341");
  }
  // Joins the columns with "|", so one comparison covers both the values and the column order. An
  // empty column shows as two bars in a row, as in "0912||10442".
  static std::string linhaDe(platform::db::TQuery& q) {
    std::string r;
    for (int i = 0; i < q.FieldCount(); ++i) r += (i ? "|" : "") + q.Fields(i).AsString();
    return r;
  }
};

TEST_F(ConsultasBoleto, AgenciaDaContaEDoCorrespondente) {
  auto q = NovaQ_AgenciaBoleto();
  struct Caso {
    const char* nome;
    Variant conta, correspondente;
    std::string linha;
  };
  // The line has 11 columns: five of the account, the same five of the corresponding account, and
  // the account's post. Without a corresponding account the middle five are empty, which gives the
  // six bars between PX2 and 02.
  const Caso casos[] = {
      {"com correspondente", Variant(1), Variant(2), "3064|1|45123|9|PX1|0912||10442|3|PX2|07"},
      {"sem correspondente", Variant(2), Variant::Null(), "0912||10442|3|PX2||||||02"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    q->Close();
    q->ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(c.conta);
    q->ParamByName("SEQ_CONTA_CORRESPONDENTE").SetValue(c.correspondente);
    q->Open();
    EXPECT_EQ(linhaDe(*q), c.linha);
  }
}

TEST_F(ConsultasBoleto, ObservacaoDaContaOuDoBanco) {
  auto q = NovaQ_Observacao_Banco();
  // Closes before setting the parameters, so each call sees the effect of the Exec that came
  // before it.
  auto abre = [&](int conta, int banco) {
    q->Close();
    q->ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetAsInteger(conta);
    q->ParamByName("BANCO").SetAsInteger(banco);
    q->Open();
    return linhaDe(*q);
  };
  EXPECT_EQ(abre(2, 341), "DO BANCO <multa>|0");
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, OBSERVACAO_BOLETO = 'DA CONTA', "
       "GERAR_OBS_PADRAO_VARIAVEIS = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
  EXPECT_EQ(abre(2, 341), "DA CONTA|1");
  // Only the switch goes back to 0; the account's text and mode 1 remain stored. The expected 0
  // therefore shows that text and mode are chosen together.
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 2");
  EXPECT_EQ(abre(2, 341), "DO BANCO <multa>|0") << "the account's mode counts only with its own text";
}

TEST_F(ConsultasBoleto, ParametrosECedente) {
  Exec("UPDATE TALVO_FIS.EMPRESA SET ENDERECO = 'RUA DAS INDÚSTRIAS', CEP = '85800000', BAIRRO = 'CENTRO' "
       "WHERE CODIGO_EMPRESA = 1");
  auto c = NovaQ_DadosCedente();
  c->ParamByName("EMPRESA").SetAsFloat(EmpresaDadosCedente(1, ""));
  c->Open();
  EXPECT_EQ(c->FieldByName("CEDENTE").AsString(), "Empresa Demonstração Ltda");
  EXPECT_EQ(c->FieldByName("ENDERECO").AsString(), "RUA DAS INDÚSTRIAS");
  // Under METODO_E company 1 becomes 3 and 2 becomes 4, while 5 stays as it is; METODO_B leaves 2
  // unchanged.
  EXPECT_EQ(EmpresaDadosCedente(1, "METODO_E"), 3);
  EXPECT_EQ(EmpresaDadosCedente(2, "METODO_E"), 4);
  EXPECT_EQ(EmpresaDadosCedente(5, "METODO_E"), 5);
  EXPECT_EQ(EmpresaDadosCedente(2, "METODO_B"), 2);
  // An initializer list cannot hand over unique_ptrs, so the raw pointers are released into it and
  // dono takes each one back at the start of its turn.
  for (auto* q : {NovaQ_Parametros().release(), NovaQ_ParametrosFinanceiro().release()}) {
    std::unique_ptr<platform::db::TQuery> dono(q);
    // Set by position, so the loop does not depend on the parameter's name in either query.
    q->Params().Items(0).SetAsInteger(1);
    // Checks only that the SQL runs with its parameter; the content of the rows is not compared.
    EXPECT_NO_THROW(q->Open()) << q->Name;
  }
}

TEST_F(ConsultasBoleto, MarcadoresDoBanco) {
  // Receivable 601 is linked to note key 9001, whose number is 4321; the expected text proves that
  // the number is printed and not the key. No order is linked.
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, CODIGO_CLIENTE, "
       "CODIGO_REPRESENTANTE) VALUES (601, 1, 10, 77, 5)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA) VALUES (9001, 1, 4321)");
  Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
       "VALUES (601, 9001)");
  const ConsultasObservacao q = ConsultasObservacaoBanco();
  auto texto = [&](int titulo) {
    // The row carries neither client nor agent, so 77 and 5 can only come from the database
    // queries. The amounts are zero and do not appear in the text.
    auto l = linha({{"SEQUENCIAL_TITULO_RECEBER", Variant(titulo)}, {"DESCONTO_ABATIMENTO", Variant(0.0)},
                    {"VALOR_MULTA", Variant(0.0)}, {"DIAS_PROTESTO", Variant(0.0)}, {"MULTA", Variant(0.0)},
                    {"MORA_DIARIA", Variant(0.0)}, {"PERCENTUAL_MORA_DIARIA", Variant(0.0)},
                    {"VALOR_DESCONTO", Variant(0.0)}, {"DESCONTO", Variant(0.0)}});
    // A new state for each call, so nothing carries over from one receivable to the next.
    EstadoBoletoTitulo e;
    return SubstituiVariaveisObservacao("NF <numero nota> PED <numero pedido> CLI <codigo cliente>/<codigo agente>",
                                        0, 0, *l, q, e);
  };
  // The two spaces after PED are the empty order number.
  EXPECT_EQ(texto(601), "NF 4321 PED  CLI 77/5");
  EXPECT_EQ(texto(602), "NF  PED  CLI /") << "a receivable without links empties them";
}

}  // namespace
}  // namespace banking::teste
