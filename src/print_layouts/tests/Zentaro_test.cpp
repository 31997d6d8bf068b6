// Zentaro_test.cpp - the Zentaro single-page layouts printed on the demo
// invoice and its variations, read back from the printer's bytes.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Sorvel.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Taquen.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include "platform/db/FaultInjection.h"
#include "platform/vcl/Forms.h"

#include <functional>

namespace print_layouts::teste {
namespace {

using platform::vcl::mrCancel;
using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;

// The bare message, without the "<abort>" that Imprime returns apart from it; Variacoes compares
// it with what Mensagens collects.
constexpr const char* kExcesso = "A nota possui mais itens que o permitido!";

// Fixture that prints with one TRDprint, `rd`, and then looks at three places: the string Imprime
// returns, the dialogs in the transcript, and the jobs in `shell`. Imprime clears neither the
// transcript nor the jobs, so a test that prints twice sees both prints together unless it clears
// them itself.
class Zentaro : public ImpressaoSuite {
 protected:
  /// The Zentaro layout on the invoice with the printer dialog answered `resposta`; the error, "<abort>" or "".
  std::string Imprime(int resposta = mrOk, double nota = kNota) {
    TScriptedDriver script;
    // The reply is queued even when no dialog will open. One left unused does not change the
    // result, as ChaveSemNotaNaoImprimeNada shows.
    script.Reply(resposta);
    std::string erro;
    try {
      imprime_nota_entrada_zentaro(nullptr, rd.get(), nota);
    } catch (const platform::EAbort&) {
      // Handlers are tried in order, so the silent abort has to be caught ahead of the general
      // std::exception to keep its own result.
      erro = "<abort>";
    } catch (const std::exception& e) {
      erro = e.what();
    }
    return erro;
  }
  std::string Mensagens() const {
    std::string r;
    // Each message ends with a newline, so a message shown twice does not compare equal to the
    // same one shown once.
    for (const auto& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageDlg) r += e.text + "\n";
    return r;
  }
  int Dialogos() const {
    int n = 0;
    for (const auto& e : platform::vcl::Transcript()) n += e.kind == platform::vcl::DialogKind::PrintDialog;
    return n;
  }
  // Adds title n to invoice 1901, worth 10,00 and due 01/12/2024: n = 4 gives key 190104 and
  // number "4520/4". The demo invoice already holds 4520/1 to 4520/3, so callers start at 4.
  void Titulo(int n) {
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, VALOR, "
         "SEQUENCIAL_ESPECIE_TITULO, DATA_VENCIMENTO) VALUES (:s, 1901, :t, 10, 1990, TO_DATE('01/12/2024','DD/MM/YYYY'))",
         {{"s", platform::Variant(190100 + n)}, {"t", platform::Variant("4520/" + std::to_string(n))}});
  }
};

TEST_F(Zentaro, NotaDemonstracao) {
  EXPECT_EQ(Imprime(), "");
  // Tag has gone from 0 to 1, which is how a later print on the same component knows the dialog
  // was already shown.
  EXPECT_EQ(rd->Tag(), 1);
  EXPECT_FALSE(rd->Aberto());
  // ASSERT rather than EXPECT, because the lines below index these vectors.
  ASSERT_EQ(shell.impressos.size(), 1u);
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0], "start lp -o raw " + rd->UltimoArquivo());
  const auto l = Leitura();
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.paginas, 1);
  ConfereGolden("zentaro.txt", l.texto);
  ConfereGolden("zentaro.prn", UltimoTrabalho());
  EXPECT_EQ(Marca(), "I");
}

TEST_F(Zentaro, ExtensoEmTresPedacosEmpurraOsVencimentos) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 777777777777.77 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(), "");
  const auto l = Leitura();
  ConfereGolden("zentaro-extenso-3.txt", l.texto);
  EXPECT_EQ(l.Linha(1, 27).substr(13, 30), "SETECENTOS E SETENTA E SETE BI");
  EXPECT_EQ(l.Linha(1, 29).substr(13, 7), "NTAVOS ");
  for (int linha : {29, 30, 31}) EXPECT_NE(l.Linha(1, linha).find("4520/"), std::string::npos) << linha;
  EXPECT_EQ(l.Linha(1, 28).find("4520/"), std::string::npos);
}

// What each variation of the invoice prints; `confere` looks at the page read back.
struct Caso {
  const char* nome;
  // Changes the freshly loaded demo invoice just before the print.
  std::function<void()> prepara;
  // Decides four expectations at once: the abort, the number of jobs, the message's company and
  // the mark on the invoice.
  bool enviado;
  const char* mensagem;  ///< "" none
  // May be null, as in the refused cases, where there is no page to read.
  std::function<void(const platform::print::teste::LeituraEscP&)> confere;
};

TEST_F(Zentaro, Variacoes) {
  using L = platform::print::teste::LeituraEscP;
  // One letter per piece of 80, so a check can tell which piece landed on a line. The cases
  // capture both strings by reference, so they must outlive the loop that runs them.
  const std::string obs200 = std::string(80, 'A') + std::string(80, 'B') + std::string(40, 'C');
  const std::string obs300 = std::string(80, 'A') + std::string(80, 'B') + std::string(80, 'C') + std::string(60, 'D');
  // The two refused cases reach 21 by different ways: 21 items alone, and 19 items plus 100
  // characters of observation, which make two pieces (80 and 20).
  const Caso casos[] = {
      // capacity: items plus observation pieces against 20, tested after the lines were placed
      {"20 itens", [this] { Itens(20); Observacoes(""); }, true, "",
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 52).substr(0, 4), "7101");
         EXPECT_EQ(l.Linha(1, 53), "");
       }},
      {"21 itens", [this] { Itens(21); Observacoes(""); }, false, kExcesso, nullptr},
      {"19 itens e 2 pedaços", [this] { Itens(19); Observacoes(std::string(100, 'X')); }, false, kExcesso,
       nullptr},
      // observations in pieces of 80 from column 11, after the last item
      {"observação de 130", [this] { Observacoes(std::string(80, 'A') + std::string(50, 'B')); }, true, "",
       [](const L& l) {
         // The demo invoice has three items, on 33 to 35, so the observations begin on 36.
         EXPECT_EQ(l.Linha(1, 36), std::string(10, ' ') + std::string(80, 'A'));
         EXPECT_EQ(l.Linha(1, 37), std::string(10, ' ') + std::string(50, 'B'));
       }},
      {"observação de 200", [&] { Observacoes(obs200); }, true, "",
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 38), std::string(10, ' ') + std::string(40, 'C'));
         EXPECT_EQ(l.Linha(1, 39), "");
       }},
      {"observação de 300", [&] { Observacoes(obs300); }, true, "",
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 38), std::string(10, ' ') + std::string(80, 'C'));
         // 300 characters make four pieces, but no more than three print; the fourth, of 60 D's,
         // is dropped without a message.
         EXPECT_EQ(l.texto.find("DDD"), std::string::npos);
         EXPECT_EQ(l.Linha(1, 39), "");
       }},
      // values printed only when greater than 0
      {"quantidade 0 e unitário negativo",
       [this] {
         Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = 190101");
         Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_UNITARIO_ITEM = -5 WHERE SEQUENCIAL_ITEM_ENTRADA = 190102");
       },
       true, "",
       [](const L& l) {
         // quantity at 97, unit value in 113-122
         // in the order of the material's name: 7103, 7101, 7102
         EXPECT_EQ(l.Linha(1, 34).substr(96, 3), "   ");
         // substr counts from 0, so column 113 is offset 112. Item 190101 loses its quantity and
         // still prints its unit value: each box is tested on its own.
         EXPECT_EQ(l.Linha(1, 34).substr(112, 10), "    189,90");
         EXPECT_EQ(l.Linha(1, 35).substr(96, 3), "004");
         EXPECT_EQ(l.Linha(1, 35).substr(112, 10), std::string(10, ' '));
         // The item's total prints although its unit value is negative, so it is not worked out
         // from the unit value shown.
         EXPECT_EQ(l.Linha(1, 35).substr(134, 10), "    342,00");
       }},
      {"sem transportadora",
       [this] {
         Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = NULL, PLACA_VEICULO = NULL "
                "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
       },
       true, "",
       [](const L& l) {
         // The "2" falls on column 95 (8 + 86 characters before it) and "DVS" on 100; the
         // punctuation "..-" prints even with no carrier.
         EXPECT_EQ(l.Linha(1, 63), " O Mesmo" + std::string(86, ' ') + "2    DVS" + std::string(23, ' ') + "..-");
       }},
      {"total 0", [this] { Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901"); },
       true, "",
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 27).substr(0, 100), std::string(100, ' '));
         // The wording takes no line, so the first title stays on 27, at column 101.
         EXPECT_EQ(l.Linha(1, 27).substr(100, 6), "4520/1");
       }},
      // a code twice in the operation natures gives the Common query a second row: printed once
      {"natureza repetida",
       [this] {
         Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
              "VALUES (1556, 'OUTRA', 'SA', 'S')");
       },
       true, "", [](const L& l) { EXPECT_EQ(l.paginas, 1); }},
      {"quarto título", [this] { Titulo(4); }, true, "",
       [](const L& l) {
         // Three titles fit, on 27 to 29; a fourth is left out and the invoice still prints.
         EXPECT_EQ(l.texto.find("4520/4"), std::string::npos);
         EXPECT_EQ(l.Linha(1, 30), "");
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // each case on the demo invoice as it came
    TearDown();
    // Calling the pair by hand stays balanced: the first TearDown closes the framework's own
    // SetUp, and the framework's TearDown closes the last SetUp made here.
    SetUp();
    c.prepara();
    const std::string erro = Imprime();
    EXPECT_EQ(erro, c.enviado ? "" : "<abort>");
    EXPECT_EQ(shell.impressos.size(), c.enviado ? 1u : 0u);
    EXPECT_EQ(Mensagens(), c.mensagem[0] ? std::string(c.mensagem) + "\n" : "");
    EXPECT_EQ(Marca(), c.enviado ? "I" : "<null>");
    EXPECT_FALSE(rd->Aberto()) << "the job is left open";
    // Calling an empty std::function would throw, and a refused invoice has no job for Leitura to
    // read.
    if (c.enviado && c.confere) c.confere(Leitura());
  }
}

TEST_F(Zentaro, SegundaImpressaoSemDialogoEMarcaDeNovo) {
  EXPECT_EQ(Imprime(), "");
  EXPECT_EQ(Marca(), "I");
  // Cleared so that the "I" checked at the end can only come from the second print.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  platform::vcl::ClearTranscript();
  {
    TScriptedDriver script;  // no reply queued: a printer dialog would be a script error
    // Called directly, since Imprime would queue a reply and so hide an unwanted dialog.
    imprime_nota_entrada_zentaro(nullptr, rd.get(), kNota);
    EXPECT_EQ(script.Error(), "");
  }
  EXPECT_EQ(Dialogos(), 0);
  EXPECT_EQ(shell.impressos.size(), 2u);
  EXPECT_EQ(shell.impressos[0], shell.impressos[1]);
  EXPECT_EQ(Marca(), "I");
}

TEST_F(Zentaro, CancelarODialogoNaoImprimeNemMarca) {
  // Cancelling returns normally, without the abort, and still leaves Tag at 1.
  EXPECT_EQ(Imprime(mrCancel), "");
  EXPECT_EQ(Dialogos(), 1);
  EXPECT_EQ(rd->Tag(), 1);
  EXPECT_FALSE(rd->Aberto());
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_EQ(Marca(), "<null>");
}

TEST_F(Zentaro, ChaveSemNotaNaoImprimeNada) {
  EXPECT_EQ(Imprime(mrOk, 999999), "");
  EXPECT_FALSE(rd->Aberto());
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_EQ(Mensagens(), "");
  EXPECT_EQ(Dialogos(), 0);
  // The layout leaves before the dialog, so the component's first real print will still ask.
  EXPECT_EQ(rd->Tag(), 0);
}

TEST_F(Zentaro, MarcacaoNaoConfirmaOQueOChamadorTemAberto) {
  session->StartTransaction();
  // Another invoice than the one printed, changed in the caller's open transaction. Had the
  // marking committed that transaction, the rollback below would come too late and 'do chamador'
  // would remain.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET OBSERVACOES = 'do chamador' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  EXPECT_EQ(Imprime(), "");
  EXPECT_EQ(Marca(), "I");
  session->Rollback();
  EXPECT_EQ(Valor("SELECT NVL(OBSERVACOES, '-') FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001")
                .AsString(),
            "-");
}

TEST_F(Zentaro, FalhaNaMarcacao) {
  // Armed after SetUp, so the demo data is not what fails; the write hit is the marking. Its error
  // must reach the caller with a text, not as the silent abort.
  platform::db::FailNthWrite(1);
  const std::string erro = Imprime();
  EXPECT_NE(erro, "");
  EXPECT_NE(erro, "<abort>");
  EXPECT_EQ(Marca(), "<null>");
}

// The plant layouts, directly and through the company dispatch.
TEST_F(Zentaro, TaquenSeisTitulosEVinteItens) {
  Itens(20);
  Observacoes("");
  Titulo(4);
  Titulo(5);
  Titulo(6);
  TScriptedDriver script;
  script.Reply(mrOk);
  imprime_nota_entrada_zentaro_taquen(nullptr, rd.get(), kNota);
  const auto l = Leitura();
  ConfereGolden("taquen.txt", l.texto);
  ConfereGolden("taquen.prn", UltimoTrabalho());
  EXPECT_NE(l.Linha(1, 19).find("4520/5"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 19).substr(0, 78), std::string(78, ' '));
  EXPECT_EQ(l.texto.find("4520/6"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 72).substr(8, 4), "7101");
  EXPECT_EQ(l.Linha(1, 91).substr(8, 4), "7101");
  EXPECT_EQ(l.Linha(1, 92), "");
  EXPECT_NE(l.texto.find("PRG"), 0u);
  EXPECT_EQ(Marca(), "I");
}

TEST_F(Zentaro, SorvelComBairro) {
  TScriptedDriver script;
  script.Reply(mrOk);
  imprime_nota_entrada_zentaro_sorvel(nullptr, rd.get(), kNota);
  const auto l = Leitura();
  ConfereGolden("sorvel.txt", l.texto);
  ConfereGolden("sorvel.prn", UltimoTrabalho());
  EXPECT_EQ(l.Linha(1, 13).substr(80, 6), "CENTRO");
  EXPECT_EQ(Marca(), "I");
}

TEST_F(Zentaro, EmpresasQuatroECincoVaoParaAsPlantas) {
  struct Planta {
    int empresa;
    void (*layout)(platform::vcl::TComponent*, platform::print::TRDprint*, double);
  };
  for (const Planta& p : {Planta{4, &imprime_nota_entrada_zentaro_taquen}, Planta{5, &imprime_nota_entrada_zentaro_sorvel}}) {
    SCOPED_TRACE(p.empresa);
    TearDown();
    SetUp();
    Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:e, 'PLANTA')",
         {{"e", platform::Variant(p.empresa)}});
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = :e WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
         {{"e", platform::Variant(p.empresa)}});
    {
      TScriptedDriver script;
      script.Reply(mrOk);
      // This direct print is the reference, and it uses up the dialog: the two prints after it go
      // to the same component, the export with no script in place.
      p.layout(nullptr, rd.get(), kNota);
    }
    // the general layout prints the plant's page and ends with the silent abort
    EXPECT_EQ(Imprime(), "<abort>");
    // through the export: the same page, and a quiet return
    platform::vcl::Application->OnException = [](platform::vcl::TObject*, const std::exception& e) {
      // The abort that ends the general layout must not reach the application's error handler when
      // it comes through the export.
      ADD_FAILURE() << "error form: " << e.what();
    };
    ExecutaExportacao("ex_imprime_nota_entrada_zentaro", nullptr, rd.get(), kNota);
    // Application is shared, so the handler is taken off before the next plant or test.
    platform::vcl::Application->OnException = nullptr;
    // In order: the plant's layout called directly, the general layout, and the export.
    ASSERT_EQ(shell.impressos.size(), 3u);
    EXPECT_EQ(shell.impressos[2], shell.impressos[1]);
    EXPECT_EQ(platform::print::teste::LeEscP(shell.impressos[1]).texto,
              platform::print::teste::LeEscP(shell.impressos[0]).texto);
  }
}

}  // namespace
}  // namespace print_layouts::teste
