// CartaFrete_test.cpp - the carta frete of the CT-e tab's selection as the
// documents dialog starts it: new and reprinted letters, the reprint rule by
// user, the "Modo Rascunho." question, what is recorded (a preview records
// nothing), contingency CT-e, the warning texts with and without CIOT and a
// failed record that leaves nothing behind; the fuel vouchers of their trips;
// the CT-e documents dialog that starts both.
#include "edoc/U_eDoc.h"
#include "edoc/printing/U_eDocAbastecimentoViagem.h"
#include "edoc/printing/U_eDocCartaFrete.h"
#include "edoc/templates/U_eDocImpressaoDocumentos.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/SysUtils.h"
#include "platform/os/Shell.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <cstdlib>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

/// The spooler of the tests: keeps the text of every page sent to print.
class Spooler : public platform::os::TShell {
 public:
  // Borrowed, not owned: it points into an object local to NaAba's handler, which sets it before
  // the step and clears it afterwards. While it is null, Start refuses the job and keeps nothing.
  const platform::print::TppReport* relatorio = nullptr;
  std::vector<std::string> impressos;
  void Open(const std::string&) override {}
  void Print(const std::string&, const std::string&) override {}
  std::optional<platform::os::ProcessId> Start(const std::string& programa, const std::vector<std::string>&,
                                               bool) override {
    // An empty result tells the caller that no process started. Print jobs are recognised by the
    // program name lp, and the page text comes from the report in memory, not from the arguments.
    if (programa != "lp" || !relatorio || !relatorio->Document()) return std::nullopt;
    std::string texto;
    // The form feed closes each page and the whole document becomes one entry, so impressos.size()
    // counts print jobs and not pages: two letters in one job give one entry holding two form
    // feeds.
    for (const auto& p : relatorio->Document()->pages) texto += p.text + "\f";
    impressos.push_back(texto);
    // Any fixed id will do, because Wait accepts every id and reports success at once.
    return platform::os::ProcessId{1};
  }
  bool Wait(platform::os::ProcessId, int) override { return true; }
};

// Base fixture: it fills the tables, swaps the system shell for the spooler and drives the real
// form through a script. A test first adds its CT-es, then passes NaAba a step that runs while the
// form is open, and finally checks the spooled text and the recorded printings.
class CartaFrete : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    // Points the configuration at the fake manager, so that the form talks to that server during
    // the tests.
    Configura(fake.Host(), fake.Porta());
    // Entity 9001 is the issuer that CTe() and Viagem() write in their rows, so it has to exist
    // before either is called.
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (9001, 'TRANSPORTES ALVO', "
         "'12345678000195')");
    Exec("INSERT INTO TALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
         "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (1, 'FRETE', 0, 0)");
    // SetShell hands back the shell it replaces. It is kept because the spooler is a member of the
    // fixture and must not stay installed once the fixture is gone.
    anterior = platform::os::SetShell(&spooler);
  }
  void TearDown() override {
    // Put back before the base class cleans up and before the spooler is destroyed.
    platform::os::SetShell(anterior);
    EDocSuite::TearDown();
  }
  /// A closed CT-e with its carta frete (sequence = id + 1000), on key 15 for the CT-e tab.
  void CTe(int id, int numero, const char* situacao, int forma = 1, const char* ciot = nullptr) {
    // Issuer 9001, category 1 and company 1 are fixed, so tests vary just number, status, emission
    // form and CIOT. The id closes the access key, which keeps the keys of different CT-es apart.
    Exec("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, ID_CATEGORIA_CTE, FECHADO, "
         "EMITENTE_ID_ENTIDADE, CODIGO_EMPRESA, FORMA_EMISSAO, TIPO_CTE, CHAVE_ACESSO) "
         "VALUES (:id, :n, 1, 'CTe', :s, 1, 1, 9001, 1, :f, 0, :ch)",
         {{"id", Variant(id)},
          {"n", Variant(numero)},
          {"s", Variant(situacao)},
          {"f", Variant(forma)},
          {"ch", Variant("3519" + std::string(36, '0') + std::to_string(id))}});
    // A null ciot is stored as SQL NULL, which selects the texts for a letter without CIOT. CT-e
    // 601 gets letter 1601, the number the tests look for in the records.
    Exec("INSERT INTO TALVO_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, REGISTRO_CIOT, VALOR_FRETE) "
         "VALUES (:c, :id, :ciot, 900)",
         {{"c", Variant(id + 1000)}, {"id", Variant(id)}, {"ciot", ciot ? Variant(ciot) : Variant::Null()}});
    // Without this row the CT-e would exist in the database but not be among those the tab works
    // with.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {{"id", Variant(id)}});
  }
  // Makes the letter of CT-e `id` count as printed before. The user 'ANTIGO' lets Registros and
  // the clean-up between cases tell this row from those the code under test writes; for 602 the
  // row is 900602 for letter 1602. Call CTe(id) first.
  void JaImpressa(int id) {
    Exec("INSERT INTO TALVO_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, SEQUENCIAL_CARTA_FRETE, "
         "USUARIO) VALUES (:e, :c, 'ANTIGO')",
         {{"e", Variant(900000 + id)}, {"c", Variant(id + 1000)}});
  }
  /// Every recorded printing after the fixture's, "carta:user" in order.
  std::string Registros() {
    // Several rows come back joined by semicolons, such as "1602:user;1603:user", and no rows give
    // an empty string. Ordering by the emission id makes the text show the order of recording.
    return Coluna("SELECT SEQUENCIAL_CARTA_FRETE || ':' || USUARIO FROM TALVO_FIS.CTE_CARTA_FRETE_EMISSAO "
                  "WHERE USUARIO <> 'ANTIGO' ORDER BY ID_CTE_CARTA_FRETE_EMISSAO");
  }
  /// Opens the CT-e tab and runs `passo` with the carta frete while the form is up.
  void NaAba(TScriptedDriver& script, const std::function<void(TCartaFreteEDoc&)>& passo, int marca = 1) {
    // The parameter type of the caller's lambda picks this overload or the fuel one. The explicit
    // template argument then reaches the shared version and lets the captureless lambda convert to
    // the plain function pointer it takes.
    NaAba<TCartaFreteEDoc>(script, passo, [](TCartaFreteEDoc& c) { return c.ppCartaFrete; }, marca);
  }
  // Fuel voucher variant: it always marks the selection, so it has no `marca` parameter.
  void NaAba(TScriptedDriver& script, const std::function<void(TAbastecimentoViagemEDoc&)>& passo) {
    NaAba<TAbastecimentoViagemEDoc>(script, passo, [](TAbastecimentoViagemEDoc& a) { return a.ppRViagemAbastecimento; },
                                    1);
  }
  // Shared by both kinds of printing. The handler is registered first, then gerenciarCTe opens the
  // form and the script runs the handler inside that call; `relatorio` tells which report of T the
  // spooler should read.
  template <class T>
  void NaAba(TScriptedDriver& script, const std::function<void(T&)>& passo,
             platform::print::TppReport* (*relatorio)(T&), int marca) {
    Application->CreateForm(F_eDoc);
    script.On("F_eDoc", [&](TCustomForm& f) {
      TF_eDoc& e = *F_eDoc;
      // With 1 the CT-es of the tab are selected; 0 leaves none selected, which the test of the
      // empty selection relies on.
      e.marcarSelecaoCTe(marca);
      T impressao(e);
      // The report belongs to `impressao`, which dies with this handler. Anything a test wants
      // from the report itself must therefore be copied inside `passo`.
      spooler.relatorio = relatorio(impressao);
      passo(impressao);
      spooler.relatorio = nullptr;
      // Closing the form is what lets gerenciarCTe return; the form is freed after that, not in
      // here.
      f.Close();
    });
    F_eDoc->gerenciarCTe();
    FreeAndNil(F_eDoc);
    // Fails when a scripted dialog did not appear or the script met an error, so a test that
    // registers no reply also checks that no question was asked.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Moves on by one character after each hit, so overlapping matches count too: "aa" is found
  // twice in "aaa". This matters for zero-padded numbers, where a shorter pattern also matches
  // inside a longer one.
  static int conta(const std::string& texto, const std::string& parte) {
    int n = 0;
    for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
  }
  teste::ManagerFalso fake;
  Spooler spooler;
  platform::os::TShell* anterior = nullptr;
};

// The user is not in PARAMETROS_USUARIO_2VIA, so the reprint goes ahead without a question but is
// marked as having no value. The two letters differ just in the earlier printing that JaImpressa
// adds to 602.
TEST_F(CartaFrete, NovaGravadaAntigaSemValorParaUsuarioForaDaLista) {
  CTe(601, 20, "A");
  CTe(602, 21, "A");
  JaImpressa(602);
  TScriptedDriver script;
  NaAba(script, [&](TCartaFreteEDoc& c) { c.imprimeCartaFrete(true); });
  EXPECT_EQ(Registros(), "1601:" + core::BuscaUsuarioBanco()) << "the new one recorded, the reprint not";
  // The new letter and the reprint leave as separate jobs, the new one first.
  ASSERT_EQ(spooler.impressos.size(), 2u);
  EXPECT_EQ(conta(spooler.impressos[0], "Sem Valor"), 0) << spooler.impressos[0];
  // This pattern has 14 digits and the next one 13. Absence of the longer and presence of the
  // shorter prove that CT-e 20 of series 1 shows 120 padded to exactly 13 digits.
  EXPECT_EQ(conta(spooler.impressos[0], "00000000000120"), 0);
  EXPECT_GE(conta(spooler.impressos[0], "0000000000120"), 3) << "the number on each of the three copies";
  // One mark for each of the three copies on the page.
  EXPECT_EQ(conta(spooler.impressos[1], "Sem Valor"), 3) << spooler.impressos[1];
  EXPECT_GE(conta(spooler.impressos[1], "0000000000121"), 3);
}

// Runs the reprint question through its answers on one letter that was already printed.
TEST_F(CartaFrete, UsuarioListadoEscolheRascunhoOuReimpressaoValida) {
  struct Caso {
    const char* nome;
    // Chooses the button to click: mrYes clicks btnSim and anything else btnNao.
    int resposta;
    // State of the draft box when the dialog is answered; it opens ticked, so just false needs a
    // click.
    bool rascunho;
    // Passed to imprimeCartaFrete: true sends to the printer, false opens the preview.
    bool imprime;
    int semValor;  // -1: nothing printed
    bool registra;
  } casos[] = {
      {"No prints nothing", mrNo, true, true, -1, false},
      {"Yes, draft ticked: marked, not recorded", mrYes, true, true, 3, false},
      {"Yes, draft unticked: valid and recorded again", mrYes, false, true, 0, true},
      {"a preview never records", mrYes, false, false, -1, false},
  };
  CTe(602, 21, "A");
  JaImpressa(602);
  // Being listed here is what makes the question appear; in the previous test the same kind of
  // reprint went through unasked.
  Exec("INSERT INTO TALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES (:u)",
       {{"u", Variant(core::BuscaUsuarioBanco())}});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    spooler.impressos.clear();
    // Each case must start from the same state. The row of 'ANTIGO' stays, since without it the
    // letter would be new and no question would come.
    Exec("DELETE FROM TALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE USUARIO <> 'ANTIGO'");
    TScriptedDriver script;
    NaAba(script, [&](TCartaFreteEDoc& carta) {
      script.On("F_ReimpressaoCartaFrete", [&](TCustomForm& f) {
        auto& d = static_cast<TF_ReimpressaoCartaFrete&>(f);
        EXPECT_EQ(d.Caption(), "Reimpressão de Carta frete");
        EXPECT_EQ(d.lblMensagem->Caption(), "Carta Frete  Nº [121] já impressa.\rDeseja reimprimir?");
        EXPECT_TRUE(d.chkRascunho->Checked()) << "ticked when it opens";
        if (!c.rascunho) UserClick(f, "chkRascunho");
        UserClick(f, c.resposta == mrYes ? "btnSim" : "btnNao");
      });
      // A preview is expected just when the answer is Yes and nothing goes to the printer.
      // Registering this handler in the other cases would leave it pending, and NaAba would fail.
      if (!c.imprime && c.resposta == mrYes)
        script.On("F_Preview", [&](TCustomForm& f) {
          // On screen the mark has to follow the draft box as it does on paper; the preview case
          // has the box unticked, so the label must be disabled.
          EXPECT_EQ(carta.pplblSemValor1->Enabled, c.rascunho);
          UserClick(f, "B_Sair");
        });
      carta.imprimeCartaFrete(c.imprime);
    });
    // -1 means no job at all, which differs from 0, a job whose pages carry no mark.
    if (c.semValor < 0) EXPECT_TRUE(spooler.impressos.empty());
    else {
      ASSERT_EQ(spooler.impressos.size(), 1u);
      EXPECT_EQ(conta(spooler.impressos[0], "Sem Valor"), c.semValor);
    }
    // Just the valid reprint adds a row for letter 1602; a refusal, a draft and a preview leave
    // the list empty.
    EXPECT_EQ(Registros(), c.registra ? "1602:" + core::BuscaUsuarioBanco() : "");
  }
}

// If the preview were recorded, the printing that follows would count as a reprint and carry the
// mark for this unlisted user.
TEST_F(CartaFrete, PreviewNaoRegistraEAImpressaDepoisSaiValida) {
  CTe(601, 20, "A");
  {
    TScriptedDriver script;
    NaAba(script, [&](TCartaFreteEDoc& c) {
      script.On("F_Preview", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
      c.imprimeCartaFrete(false);
    });
  }
  EXPECT_EQ(Registros(), "") << "a preview is no emission";
  TScriptedDriver script;
  NaAba(script, [&](TCartaFreteEDoc& c) { c.imprimeCartaFrete(true); });
  ASSERT_EQ(spooler.impressos.size(), 1u);
  EXPECT_EQ(conta(spooler.impressos[0], "Sem Valor"), 0);
  EXPECT_EQ(Registros(), "1601:" + core::BuscaUsuarioBanco());
}

// One selection mixes a refused letter with two accepted ones, showing that a refusal warns and
// skips that letter without stopping the rest.
TEST_F(CartaFrete, SituacaoContingenciaETextosPorCIOT) {
  CTe(601, 20, "D");                      // normal emission, not authorised: refused
  CTe(602, 21, "D", 5, "CIOT-123456");    // contingency: printed
  CTe(603, 22, "A");
  TScriptedDriver script;
  NaAba(script, [&](TCartaFreteEDoc& c) {
    // The reply is set before the call because the message box appears, and has to be answered,
    // inside imprimeCartaFrete.
    script.Reply(mrOk, "O CT-e 20 Não esta com situação Autorizada! Por favor Verifique.");
    c.imprimeCartaFrete(true);
  });
  EXPECT_EQ(Registros(), "1602:" + core::BuscaUsuarioBanco() + ";1603:" + core::BuscaUsuarioBanco());
  // New letters share one job, so the counts below run over the pages of 602 and 603 together.
  ASSERT_EQ(spooler.impressos.size(), 1u);
  const std::string& t = spooler.impressos[0];
  // The CIOT number stands on each of the three copies of 602, while 603 contributes none.
  EXPECT_EQ(conta(t, "REGISTRO NO CIOT: CIOT-123456"), 3) << t;
  EXPECT_GE(conta(t, "CONTRATO DE TRANSPORTES"), 1);
  EXPECT_EQ(conta(t, "VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"), 1) << "the letter without CIOT has its own texts";
  EXPECT_EQ(conta(t, "NÃO VALE PARA RECEBIMENTO DE FRETE"), 1);
}

// The header option is tried on two letters that differ in their CIOT, because its effect depends
// on that.
TEST_F(CartaFrete, CabecalhoRetiradoPeloTransportador) {
  CTe(601, 20, "A");
  CTe(602, 21, "A", 1, "CIOT-9");
  // The carrier in the parameters equals the issuer 9001 of both CT-es, and the option is switched
  // on for their company.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET SEQUENCIAL_TRANSPORTADORA = 9001, RETIRAR_CABECALHO_CARTA_FRETE = :r "
       "WHERE CODIGO_EMPRESA = 1",
       {{"r", Variant(1)}});
  TScriptedDriver script;
  std::vector<std::string> paginas;
  NaAba(script, [&](TCartaFreteEDoc& c) {
    c.imprimeCartaFrete(true);
    // Copied while the report still exists. The pages are kept apart here, since the spooler would
    // join them and the two letters must look different.
    for (const auto& p : c.ppCartaFrete->Document()->pages) paginas.push_back(p.text);
  });
  ASSERT_EQ(paginas.size(), 2u);
  // without CIOT the whole header goes; with it the header stays and only the title goes
  EXPECT_EQ(conta(paginas[0], "TRANSPORTES ALVO"), 0) << paginas[0];
  EXPECT_EQ(conta(paginas[0], "ADIANTAMENTO DE FRETE"), 0);
  EXPECT_EQ(conta(paginas[0], "CARTA FRETE"), 0);
  // The carrier's name remains on all three copies when there is a CIOT, against none on the first
  // page.
  EXPECT_EQ(conta(paginas[1], "TRANSPORTES ALVO"), 3 + 0) << paginas[1];
  EXPECT_EQ(conta(paginas[1], "ADIANTAMENTO DE FRETE"), 1);
  EXPECT_EQ(conta(paginas[1], "CONTRATO DE TRANSPORTES"), 0);
  EXPECT_EQ(conta(paginas[1], "RODOVIÁRIO DE BENS"), 1);
}

// Covers two unrelated ends: an empty selection, and database failures at successive points of a
// run.
TEST_F(CartaFrete, SemSelecaoAvisaEFalhaAoRegistrarNaoDeixaNada) {
  CTe(601, 20, "A");
  CTe(602, 21, "A");
  {
    TScriptedDriver script;
    // The final 0 leaves the CT-es unselected although both are in the tab, so the warning is
    // about the selection and not about missing data.
    NaAba(
        script,
        [&](TCartaFreteEDoc& c) {
          script.Reply(mrOk, "Nenhum Documento Selecionado para ser Impresso!");
          c.imprimeCartaFrete(true);
        },
        0);
    EXPECT_TRUE(spooler.impressos.empty());
  }
  // a failing write anywhere: it propagates, the buttons come back, every
  // record is whole (each its own transaction) and a failed run prints nothing
  const std::string u = core::BuscaUsuarioBanco();
  bool passou = false;
  // Run n makes the nth write fail. Raising n moves the failure through the writes of the run
  // until one completes untouched; 40 is merely an upper limit that stops the loop.
  for (int n = 1; n <= 40 && !passou; ++n) {
    SCOPED_TRACE(n);
    // Removes all printings, so both letters are new again and each run attempts the same writes.
    Exec("DELETE FROM TALVO_FIS.CTE_CARTA_FRETE_EMISSAO");
    spooler.impressos.clear();
    TScriptedDriver script;
    NaAba(script, [&](TCartaFreteEDoc& c) {
      // Armed inside the step, after the form has opened, so writes made while opening are not
      // counted.
      platform::db::FailNthWrite(n);
      try {
        c.imprimeCartaFrete(true);
        passou = true;
      } catch (const platform::Exception&) {
      }
      // Disarmed on both paths, before the form closes and the next round prepares its data.
      platform::db::FailNthWrite(0);
      EXPECT_TRUE(F_eDoc->btnImprime->Enabled()) << "the buttons on again";
    });
    const std::string r = Registros();
    if (passou) {
      EXPECT_EQ(r, "1601:" + u + ";1602:" + u);
      EXPECT_EQ(spooler.impressos.size(), 1u);
    } else {
      // A failure before the first record is complete leaves nothing, and one during the second
      // leaves 1601 alone; 1602 without 1601 would be wrong.
      EXPECT_TRUE(r == "" || r == "1601:" + u) << r;
      EXPECT_TRUE(spooler.impressos.empty());
    }
  }
  // Tells a loop that ended in a successful run from one that just ran into its limit.
  EXPECT_TRUE(passou);
}

// ---- fuel vouchers -------------------------------------------------------------------------------------

class AbastecimentoViagem : public CartaFrete {
 protected:
  /// A trip of the CT-e `cte` (by an order naming it) with fuel orders `codigos` (negative: cancelled).
  void Viagem(int viagem, int cte, std::initializer_list<int> codigos) {
    // Needs the CT-e from CTe(), and supplier 77 and driver 9002 from SetUp, to give a complete
    // voucher.
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, EMITENTE_ID_ENTIDADE) VALUES (:v, 9001)",
         {{"v", Variant(viagem)}});
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (:v, :v, :c)",
         {{"v", Variant(viagem)}, {"c", Variant(cte)}});
    // The row id is trip times 100 plus the order code, so trip 8871 with order 5 gives 887105;
    // codes below 100 keep the ids distinct. The sign is dropped from the stored code and just
    // decides whether a cancellation date is written.
    for (int c : codigos)
      Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
           "CODIGO_ORDEM_ABASTECIMENTO, CODIGO_FORNECEDOR, DATA_CANCELAMENTO, QUANTIDADE, DESCRICAO_COMBUSTIVEL, "
           "PLACAS, MOTORISTA_ID_ENTIDADE, NOME_GESTOR) VALUES (:id, :v, :c, 77, :canc, 250.5, 'DIESEL S10', "
           "'ABC1D23', 9002, 'GESTOR DA FROTA')",
           {{"id", Variant(viagem * 100 + std::abs(c))},
            {"v", Variant(viagem)},
            {"c", Variant(std::abs(c))},
            {"canc", c < 0 ? Variant::FromDate(platform::Date()) : Variant::Null()}});
  }
  void SetUp() override {
    CartaFrete::SetUp();
    // Driver and supplier that Viagem() refers to; the tests search the vouchers for these names.
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (9002, 'JOSE MOTORISTA', "
         "'12345678909')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE, UF) VALUES (77, "
         "'POSTO DA ESTRADA', 'CAMPO GRANDE', 'MS')");
  }
  /// Horizontal lines across the whole voucher on each page, by page.
  std::vector<int> Divisorias(const platform::print::TppReport& r) {
    std::vector<int> n;
    for (const auto& p : r.Document()->pages) {
      n.push_back(0);
      // Zero height makes the line horizontal, and the minimum width leaves out the shorter rules
      // inside a voucher.
      for (const auto& op : p.ops)
        if (op.kind == platform::print::TDrawKind::Line && op.h == 0 && op.w > 700) ++n.back();
    }
    return n;
  }
};

// The orders are given as 5, 3 and 9 but the vouchers come out as 3, 5 and 9, two to a page. The
// dividing line goes below the first voucher of a page, hence one line on each of the two pages.
TEST_F(AbastecimentoViagem, UmValePorOrdemViva_LinhaNosImparesEPreview) {
  CTe(601, 20, "A");
  CTe(602, 21, "A");
  Viagem(8871, 601, {5, 3, -4});
  Viagem(8872, 602, {9});
  std::vector<int> linhas;
  TScriptedDriver script;
  NaAba(script, [&](TAbastecimentoViagemEDoc& a) {
    a.previewAbastecimentoViagem(true);
    // Counted inside the step because the report is gone when NaAba returns.
    linhas = Divisorias(*a.ppRViagemAbastecimento);
  });
  ASSERT_EQ(spooler.impressos.size(), 1u);
  const std::string& t = spooler.impressos[0];
  EXPECT_EQ(conta(t, "ORDEM DE ABASTECIMENTO"), 3) << "the cancelled order left out: " << t;
  EXPECT_EQ(conta(t, "POSTO DA ESTRADA"), 3);
  EXPECT_EQ(conta(t, "CAMPO GRANDE-MS"), 3);
  EXPECT_EQ(conta(t, "DIESEL S10"), 3);
  // Two places on each of three vouchers make six.
  EXPECT_EQ(conta(t, "JOSE MOTORISTA"), 6) << "the driver's line and signature";
  EXPECT_EQ(conta(t, "GESTOR DA FROTA"), 3);
  EXPECT_EQ(linhas, (std::vector<int>{1, 1})) << "orders 3 and 9 (first and third) carry the line";

  spooler.impressos.clear();
  TScriptedDriver preview;
  NaAba(preview, [&](TAbastecimentoViagemEDoc& a) {
    // Runs while previewAbastecimentoViagem is still waiting, which is the one moment to see the
    // buttons disabled; after the call they must be enabled again.
    preview.On("F_Preview", [&](TCustomForm& p) {
      EXPECT_FALSE(F_eDoc->btnImprime->Enabled()) << "the buttons are off while the preview shows";
      UserClick(p, "B_Sair");
    });
    a.previewAbastecimentoViagem(false);
    EXPECT_TRUE(F_eDoc->btnImprime->Enabled());
  });
  EXPECT_TRUE(spooler.impressos.empty());
}

// A trip whose sole order is cancelled is treated like a trip without orders: a message and no
// print job.
TEST_F(AbastecimentoViagem, SemOrdensAvisa) {
  CTe(601, 20, "A");
  Viagem(8871, 601, {-4});
  TScriptedDriver script;
  NaAba(script, [&](TAbastecimentoViagemEDoc& a) {
    script.Reply(mrOk, "Não foi Encontrado Dados para a Impressão!");
    a.previewAbastecimentoViagem(true);
  });
  EXPECT_TRUE(spooler.impressos.empty());
}

// ---- the CT-e documents dialog ------------------------------------------------------------------------

class DocumentosCTe : public AbastecimentoViagem {
 protected:
  void SetUp() override {
    AbastecimentoViagem::SetUp();
    // The user reaches both templates through a chain: user in group 10, group 10 on folder 1,
    // templates 1 and 2 in folder 1.
    Exec("INSERT INTO TALVO.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (1, 10)");
    Exec("INSERT INTO TALVO.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (10, :u)",
         {{"u", Variant(core::BuscaUsuarioBanco())}});
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
         "ID_GRUPO_DOCUMENTO_PASTA) VALUES (1, 'CONTRATO', 'D', 'contrato.txt', 'Contrato <<ID_CTE>>', 1)");
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
         "ID_GRUPO_DOCUMENTO_PASTA) VALUES (2, 'DECLARACAO', 'D', 'declaracao.txt', 'Declaro', 1)");
    // Template 1 becomes the contract of company 1, and the next insert ties template 2 to entity
    // 9002, which the declaration case makes the payer.
    Exec("UPDATE TALVO_VEN.PARAMETROS SET ID_MODELO_DOCUMENTO_CONTRATO = 1 WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_VEN.DOCUMENTOS_TRANSPORTADORA (ID_DOCUMENTOS_TRANSPORTADORA, CODIGO_EMPRESA, "
         "ID_ENTIDADE, ID_MODELO_DOCUMENTO) VALUES (1, 1, 9002, 2)");
  }
  /// The dialog on the CT-e tab's selection (set 16 as "Documentos" fills it), `passo` while it shows.
  void Dialogo(TScriptedDriver& script, const std::function<void(TF_eDocImpressaoDocumentos&)>& passo) {
    Application->CreateForm(F_eDoc);
    script.On("F_eDoc", [&](TCustomForm& f) {
      F_eDoc->marcarSelecaoCTe(1);
      // Set 16 is emptied before it is filled, so CT-es from an earlier dialog in the same test
      // cannot remain in it.
      core::LimpaClausulaIn(16);
      platform::db::TQuery& w = F_eDoc->selecionarCTe();
      for (w.First(); !w.Eof(); w.Next()) core::InsereClausulaIn(16, w.FieldByName("ID_CTE").Value());
      script.On("F_eDocImpressaoDocumentos", [&](TCustomForm& d) {
        passo(static_cast<TF_eDocImpressaoDocumentos&>(d));
        // A step may already have led the dialog to close itself; clicking the exit button is
        // needed just while it is still showing.
        if (d.Visible()) UserClick(d, "B_Sair");
      });
      DocumentosModeloCTe(F_eDoc);
      f.Close();
    });
    F_eDoc->gerenciarCTe();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Two characters for each box, in the order contract, declaration, carta frete, fuelling: E or -
  // for enabled, X or _ for ticked. "-_-_EX-_" means that just the carta frete is enabled and
  // ticked.
  static std::string Caixas(TF_eDocImpressaoDocumentos& d) {
    std::string r;
    for (TCheckBox* c : {d.chkContrato, d.chkDeclaracao, d.chkCartaFrete, d.chkAbastecimento})
      r += std::string(c->Enabled() ? "E" : "-") + (c->Checked() ? "X" : "_");
    return r;
  }
};

// The cases build on each other: what one `prepara` writes stays for the next. The trip of the
// second case is why fuelling is still ticked in the last two, so the order of the table matters.
TEST_F(DocumentosCTe, CaixasPelasLinhasDaSelecao) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    const char* caixas;
  } casos[] = {
      {"carta frete only", [] {}, "-_-_EX-_"},
      {"subcontracted trip with fuel: contract and fuelling",
       [&] {
         Viagem(8871, 601, {5});
         Exec("UPDATE TALVO_FIS.CTE_VIAGEM SET SUBCONTRATACAO = 1, SUBCONTRATADO_ID_ENTIDADE = 9002");
       },
       "EX-_EXEX"},
      {"the paying entity's declaration",
       [&] { Exec("UPDATE TALVO_FIS.CTE SET TOMADOR_PAPEL = 4, TOMADOR_ID_ENTIDADE = 9002"); }, "EXEXEXEX"},
      {"a replaced CT-e has no declaration; a subcontractor of the group no contract nor carta frete",
       [&] {
         Exec("UPDATE TALVO_FIS.CTE SET ID_CTE_SUBSTITUIDO = 601 WHERE ID_CTE = 601");
         // Giving entity 9002 the company's own registration number turns the subcontractor into
         // one of the group.
         Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = (SELECT CGC FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1) "
              "WHERE ID_ENTIDADE = 9002");
       },
       "-_-_-_EX"},
  };
  CTe(601, 20, "A");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    TScriptedDriver script;
    Dialogo(script, [&](TF_eDocImpressaoDocumentos& d) { EXPECT_EQ(Caixas(d), c.caixas); });
  }
}

// First the refusals with an unauthorised CT-e in the selection, then a complete preview after it
// has been taken out.
TEST_F(DocumentosCTe, RecusasECartaFreteEAbastecimento) {
  CTe(601, 20, "A");
  CTe(602, 21, "D");
  Viagem(8871, 601, {5});
  TScriptedDriver script;
  Dialogo(script, [&](TF_eDocImpressaoDocumentos& d) {
    // Both boxes open ticked, so these clicks clear them and the first attempt finds no document
    // type chosen.
    UserClick(d, "chkCartaFrete");
    UserClick(d, "chkAbastecimento");
    script.Reply(mrOk, "É Necessário Informar um Tipo de Documento!");
    UserClick(d, "B_Imprime");
    // Ticks the carta frete again, which gets past the first check and reaches the status check of
    // CT-e 602.
    UserClick(d, "chkCartaFrete");
    script.Reply(mrOk, "O CT-e 21 Não esta com situação Autorizada! Por favor Verifique.");
    UserClick(d, "B_Imprime");
  });
  EXPECT_TRUE(spooler.impressos.empty());
  EXPECT_EQ(Registros(), "");

  // the authorised one alone: its carta frete and fuel vouchers on screen, nothing recorded
  Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 15 AND NUMERO = 602");
  TScriptedDriver preview;
  int previews = 0;
  Dialogo(preview, [&](TF_eDocImpressaoDocumentos& d) {
    EXPECT_TRUE(d.chkCartaFrete->Checked() && d.chkAbastecimento->Checked());
    // One handler for each expected preview, the carta frete and the vouchers; the closing message
    // is answered after both.
    preview.On("F_Preview", [&](TCustomForm& p) {
      ++previews;
      UserClick(p, "B_Sair");
    });
    preview.On("F_Preview", [&](TCustomForm& p) {
      ++previews;
      UserClick(p, "B_Sair");
    });
    preview.Reply(mrOk, "Processo Concluído!");
    UserClick(d, "B_Visualiza");
  });
  EXPECT_EQ(previews, 2);
  EXPECT_EQ(Registros(), "");
}

}  // namespace
}  // namespace edoc
