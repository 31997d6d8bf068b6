// The installments of a payable title, generated from its editor's "G&erar
// Parcelas" as a clerk does it, on the demo database: title 501 (invoice 2002).
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/tests/Titulos.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace payables {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::kEditor;

// Drives the installment generator by scripted clicks from the payable editor and checks the rows
// it writes to the database. SetUp makes title 501 worth 300 of an invoice of 1000, so 700 is left
// to spread. Gera makes one whole pass, from the list through editor and generator and back, and
// Novas reads the titles written; Limpa deletes them so that a loop can generate the same numbers
// again. The first test stands apart and calls NumeroParcela directly.
constexpr const char* kParcelas = "F_GerarParcelasContasPagar";

TEST(NumeroParcela, PeloNumeroDoTitulo) {
  // An integer last part is counted on from: 1/3 gives 2/3, and 4/3 shows that the total after the
  // slash is carried along unchanged. Leading zeros go (01 gives 2), an empty part starts at 2,
  // and a part that is no integer is replaced, starting at 1. The separator written is a hyphen
  // even when the number had only a slash or none, hence NF100-8 and -1235.
  struct Caso {
    const char* numero;
    const char* esperado;  // the first three installments
  } casos[] = {
      {"NF100-1/3", "NF100-2/3;NF100-3/3;NF100-4/3"},
      {"1234", "-1235;-1236;-1237"},
      {"A-B", "A-1;A-2;A-3"},
      {"NF100-01/3", "NF100-2/3;NF100-3/3;NF100-4/3"},
      {"NF100-", "NF100-2;NF100-3;NF100-4"},
      {"NF100/7", "NF100-8;NF100-9;NF100-10"},
  };
  for (const Caso& c : casos) {
    std::string r;
    long contador = 0;
    for (int i = 1; i <= 3; ++i) {
      // Each call hands back the counter that the next one needs, and only the first is flagged as
      // such, so the three calls must run in order.
      auto [numero, k] = NumeroParcela(c.numero, contador, i == 1, false);
      contador = k;
      r += (r.empty() ? "" : ";") + numero;
    }
    EXPECT_EQ(r, c.esperado) << c.numero;
  }
  EXPECT_EQ(NumeroParcela("A-B", 0, true, true).first, "A-2") << "contract mode starts a non-integer part at 2";
}

class Parcelas : public teste::Titulos {
 protected:
  void SetUp() override {
    teste::Titulos::SetUp();
    // 501: 300 of invoice 2002's 1000, due 10/01/2027
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1000 WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
    // Tests that leave the generator's date alone count from this due date: 10/01 plus 30 days is
    // 09/02.
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET VALOR = 300, NUMERO_TITULO = 'NF100-1/3', DATA_VENCIMENTO_ORIGINAL = "
         "TO_DATE('10/01/2027', 'DD/MM/YYYY'), DATA_VENCIMENTO = TO_DATE('10/01/2027', 'DD/MM/YYYY') "
         "WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  }
  /// The generator opened from 501's editor, `prepara` run on it, "&OK" confirmed with `respostas` queued.
  void Gera(const std::function<void(TCustomForm&)>& prepara, const std::function<void(TScriptedDriver&)>& respostas) {
    // Clicking B_Altera runs the editor, and the generator inside it, before it returns, so both
    // handlers are registered first. The generator's handler fires within the click on b_parcela.
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& e) {
      UserClick(e, "b_parcela");
      TScriptedDriver sair;
      // Whether this question came is not checked, so a pass that left the editor unchanged is
      // accepted too.
      sair.Reply(mrNo, "Dados alterados");
      UserClick(e, "B_Sair");
    });
    script.On(kParcelas, [&](TCustomForm& g) {
      prepara(g);
      TScriptedDriver d;
      // The replies are queued before the click on B_OK, because the dialogs appear during that
      // click.
      respostas(d);
      try {
        UserClick(g, "B_OK");
      } catch (const platform::Exception& e) {
        // The exception stops here so that the generator and the editor can still be closed; the
        // caller finds the message in erro.
        erro = e.what();
      }
      EXPECT_TRUE(d.Done()) << d.Pending();
      UserClick(g, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    // The next Gera of the same test opens a list of its own through Lista.
    m_lista->Free();
    m_lista = nullptr;
  }
  // Gera sets it on failure but does not empty it, so a test with several passes must clear it
  // before each one.
  std::string erro;  ///< what the last generation stopped with
  // A generation that succeeds asks first and reports afterwards. Gera checks that both replies
  // were used, so a missing message fails the test.
  static void Confirma(TScriptedDriver& d) {
    d.Reply(mrYes, "Confirma a criação das parcelas?");
    d.Reply(mrOk, "Parcelas geradas com sucesso !");
  }
  std::string Novas() {
    // Reads number:value:day/month:origin for keys from 1000 up, which leaves out title 501 and
    // the duplicate 990 that one test inserts.
    return Coluna("SELECT NUMERO_TITULO || ':' || VALOR || ':' || TO_CHAR(DATA_VENCIMENTO, 'DD/MM') || ':' || ORIGEM "
                  "FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR >= 1000 ORDER BY SEQUENCIAL_TITULO_PAGAR");
  }
  void Limpa() { Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR >= 1000"); }
};

TEST_F(Parcelas, VencimentosEValores) {
  struct Caso {
    const char* nome;
    // Index in AdrockRadioGroup1: 0 gives every installment the base date, 1 a fixed day of each
    // following month, 2 an interval in days.
    int modo;
    const char* dia;  // Dia Fixo's day
    // In interval mode 10/01 leads to 09/02, 11/03 and 10/04, 30 days each time. With a fixed day
    // left empty, the day comes from this date and is cut to the month's length: 31/01 gives
    // 28/02, then 31/03 again and not 28/03, then 30/04.
    const char* base;
    const char* esperado;
  } casos[] = {
      // the last takes the invoice's remainder: 1000 less 300 three times
      {"30 dias", 2, "", "10/01/2027", "NF100-2/3:300:09/02:M;NF100-3/3:300:11/03:M;NF100-4/3:100:10/04:M"},
      {"data fixa", 0, "", "10/01/2027", "NF100-2/3:300:10/01:M;NF100-3/3:300:10/01:M;NF100-4/3:100:10/01:M"},
      {"dia fixo do mês", 1, "", "31/01/2027", "NF100-2/3:300:28/02:M;NF100-3/3:300:31/03:M;NF100-4/3:100:30/04:M"},
      {"dia 10", 1, "10", "31/01/2027", "NF100-2/3:300:10/02:M;NF100-3/3:300:10/03:M;NF100-4/3:100:10/04:M"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case produces the same three numbers, which would be refused as duplicates if the
    // previous rows were still there.
    Limpa();
    Gera(
        [&](TCustomForm& g) {
          UserType(g, "Edit1", "3");
          UserSelect(g, "AdrockRadioGroup1", c.modo);
          auto& f = *F_GerarParcelasContasPagar;
          f.cxDateEdit1->SetDate(platform::StrToDate(c.base));
          if (*c.dia) UserType(g, "edtDiaFixo", c.dia);
        },
        Confirma);
    EXPECT_EQ(Novas(), c.esperado);
  }
}

TEST_F(Parcelas, PrevisaoSemRestoComLocalEEmissao) {
  Gera(
      [&](TCustomForm& g) {
        UserType(g, "Edit1", "2");
        // Index 1 makes forecasts, stored with origin P. They all keep the title's value: the
        // second is 300, where the remainder rule would give 1000 - 300 - 300 = 400.
        UserSelect(g, "cxRadioGroup1", 1);
        auto& f = *F_GerarParcelasContasPagar;
        EXPECT_TRUE(f.Panel2->Visible());
        EXPECT_EQ(f.EditEmpresaLocal->Text(), "2") << "filled from the title";
        UserType(g, "EditEmpresaLocal", "1");
        f.cxDateEdit2->SetDate(platform::StrToDate("05/01/2027"));
      },
      Confirma);
  EXPECT_EQ(Novas(), "NF100-2/3:300:09/02:P;NF100-3/3:300:11/03:P");
  EXPECT_EQ(Coluna("SELECT CODIGO_EMPRESA_LOCAL || ':' || TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY') FROM TALVO_FIN.TITULO_PAGAR "
                   "WHERE SEQUENCIAL_TITULO_PAGAR >= 1000 ORDER BY 1"),
            "1:05/01/2027;1:05/01/2027");
}

TEST_F(Parcelas, RecusasENumeroRepetido) {
  // a count, a number of days or a fixed day that is no whole number writes nothing
  struct Recusa {
    int modo;
    const char *parcelas, *dias, *dia, *mensagem;
  };
  const Recusa recusas[] = {
      {2, "2x", "30", "", "A quantidade de parcelas deve ser um número inteiro!"},
      {2, "3", "3d", "", "A quantidade de dias deve ser um número inteiro!"},
      {1, "3", "", "x", "O dia fixo deve ser um número inteiro entre 1 e 31!"},
      {1, "3", "", "32", "O dia fixo deve ser um número inteiro entre 1 e 31!"},
  };
  // The refusal is the only reply queued, as it is expected before the confirmation question.
  // Nothing is written, so the passes need no Limpa between them.
  for (const Recusa& r : recusas) {
    SCOPED_TRACE(std::string(r.parcelas) + " " + r.dias + " " + r.dia);
    Gera(
        [&](TCustomForm& g) {
          UserType(g, "Edit1", r.parcelas);
          UserSelect(g, "AdrockRadioGroup1", r.modo);
          if (*r.dias) UserType(g, "Edit2", r.dias);
          if (*r.dia) UserType(g, "edtDiaFixo", r.dia);
        },
        [&](TScriptedDriver& d) { d.Reply(mrOk, r.mensagem); });
    EXPECT_EQ(Novas(), "");
  }
  // a duplicate at the third: the first two stay
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
       "SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM) SELECT 990, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
       "SEQUENCIAL_ESPECIE_TITULO, 'NF100-4/3', 1, 'D' FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Gera([&](TCustomForm& g) { UserType(g, "Edit1", "3"); },
       [](TScriptedDriver& d) {
         d.Reply(mrYes, "Confirma a criação das parcelas?");
         d.Reply(mrOk, "Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!");
       });
  // Installments are stored one at a time, so the refusal of NF100-4/3 does not take back the two
  // before it.
  EXPECT_EQ(Novas(), "NF100-2/3:300:09/02:M;NF100-3/3:300:11/03:M");
}

TEST_F(Parcelas, DistribuicaoConferidaAoCentavo) {
  // DUP requires the distribution: 299.99 of cost rows on a title of 300 stops the generation
  Exec("UPDATE TALVO_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1 WHERE CODIGO_ESPECIE = 'DUP'");
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) "
       "VALUES (91, 501, 299.99)");
  // The distribution is checked after the clerk has confirmed, so the question comes before the
  // refusal. One cent of difference is enough.
  Gera([&](TCustomForm& g) { UserType(g, "Edit1", "2"); },
       [](TScriptedDriver& d) {
         d.Reply(mrYes, "Confirma a criação das parcelas?");
         d.Reply(mrOk, "O total do rateio custo ( 299,99 ) não confere com o \nvalor do título ( 300,00 ) !");
       });
  EXPECT_EQ(Novas(), "");
  EXPECT_EQ(F_GerarParcelasContasPagar, nullptr);
  // to the cent, it passes
  Exec("UPDATE TALVO_FIN.CUSTO_TITULO_PAGAR SET VALOR = 300 WHERE ID_CUSTO_TITULO_PAGAR = 91");
  Gera([&](TCustomForm& g) { UserType(g, "Edit1", "1"); }, Confirma);
  EXPECT_EQ(Novas(), "NF100-2/3:700:09/02:M") << "one installment takes the invoice's remainder";
}

TEST_F(Parcelas, CustoCopiadoComADiferencaNaUltima) {
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR, "
       "ORIGEM) VALUES (91, 501, 77, 100, 'M')");
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR, "
       "ORIGEM) VALUES (92, 501, 78, 200, 'M')");
  // three installments: 300, 300 and the remainder 100, the last row of each absorbing the difference
  Gera([&](TCustomForm& g) { UserType(g, "Edit1", "3"); }, Confirma);
  EXPECT_EQ(erro, "");
  // The copied rows are 100 and 200. They fit the two installments of 300 as they are; in the last
  // one, of 100, the first row keeps 100 and the second takes what is left, 100 - 100 = 0.
  EXPECT_EQ(Coluna("SELECT T.VALOR || '=' || C.CODIGO_EMPENHO || ':' || C.VALOR FROM TALVO_FIN.CUSTO_TITULO_PAGAR C, "
                   "TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR AND "
                   "T.SEQUENCIAL_TITULO_PAGAR >= 1000 ORDER BY T.SEQUENCIAL_TITULO_PAGAR, C.CODIGO_EMPENHO"),
            "300=77:100;300=78:200;300=77:100;300=78:200;100=77:100;100=78:0");
}

TEST_F(Parcelas, CadaParcelaComSeuCustoTudoOuNada) {
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR, "
       "ORIGEM) VALUES (91, 501, 77, 300, 'M')");
  Application->OnException = [](TObject*, const std::exception&) {};
  erro.clear();
  std::set<std::string> feitas;  // how many installments each failing run left
  bool completa = false;
  // Run n makes the nth write fail, so the failure moves one write further each time until n is
  // past the last write and the run completes. The limit of 20 ends the loop if that never
  // happens, and the check on completa then fails.
  for (int n = 1; n <= 20 && !completa; ++n) {
    SCOPED_TRACE(n);
    Limpa();
    erro.clear();
    Gera(
        [&](TCustomForm& g) {
          UserType(g, "Edit1", "2");
          // Armed just before B_OK, so that writes made while the forms open are not counted.
          platform::db::FailNthWrite(n);
        },
        [&](TScriptedDriver& d) {
          d.Reply(mrYes, "Confirma a criação das parcelas?");
          // The text of the error message depends on which write failed, so any message is
          // answered with OK.
          d.AutoOk = true;
        });
    // Disarmed before the checks and before the Limpa of the next run, whose delete must not fail.
    platform::db::FailNthWrite(0);
    // every installment there has its cost row: none is left without its distribution
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR >= 1000 "
                     "AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.CUSTO_TITULO_PAGAR C WHERE "
                     "C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"),
              "0");
    const std::string quantas =
        Coluna("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR >= 1000");
    // Both conditions are needed: a failure may surface as an exception or only as a missing
    // installment.
    completa = erro.empty() && quantas == "2";
    if (!completa) feitas.insert(quantas);
  }
  EXPECT_TRUE(completa);
  // A "2" here would mean a run that stopped with an error after both installments had been
  // written.
  EXPECT_EQ(feitas, (std::set<std::string>{"0", "1"})) << "a failure in the second keeps the first whole";
}

}  // namespace
}  // namespace payables
