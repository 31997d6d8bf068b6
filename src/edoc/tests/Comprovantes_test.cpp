// Comprovantes_test.cpp - the delivery receipts of the manifest tab's
// selection as a clerk prints them: 13 items a receipt with the totals on
// the invoice's last, the copy label by place on the sheet, the refusal
// rule by situation, emission mode and category, the dialog's two boxes,
// and the stub list; the certificates of the same selection.
#include "edoc/U_eDoc.h"
#include "edoc/printing/U_eDocCertificados.h"
#include "edoc/printing/U_eDocComprovantes.h"

#include "core/forms/Contratos.h"
#include "core/tests/Externos.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/os/Shell.h"
#include "platform/print/Render.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

/// The spooler of the tests: the pages (one string each) of every receipt report sent to print.
class Spooler : public platform::os::TShell {
 public:
  // One entry per captured document, holding its page texts. It is filled in step with nomes and
  // documentos, so equal indexes belong together until a test clears impressos alone between two
  // runs.
  std::vector<std::vector<std::string>> impressos;
  std::vector<std::string> nomes;
  // Shared ownership keeps a document usable after clica has freed the form that made it, which
  // SavePDF relies on. It also keeps the address occupied, so a later document cannot reuse it and
  // be mistaken in vistos for one already recorded.
  std::vector<std::shared_ptr<const platform::print::TReportDocument>> documentos;
  void Open(const std::string&) override {}
  void Print(const std::string&, const std::string&) override {}
  // The argument list of each accepted lp call, where a test can look up the chosen printer.
  std::vector<std::vector<std::string>> argumentos;
  // Stands in for starting the print command. The call brings only a program name and arguments,
  // so the pages are taken from the two reports on the open form instead. Another program, a
  // closed form or a missing receipts component gives nullopt, which means not started.
  std::optional<platform::os::ProcessId> Start(const std::string& programa, const std::vector<std::string>& args,
                                               bool) override {
    if (programa != "lp" || !F_eDoc) return std::nullopt;
    argumentos.push_back(args);
    auto* c = dynamic_cast<TComprovantesEDoc*>(F_eDoc->FindComponent("ComprovantesEDoc"));
    if (!c) return std::nullopt;
    // Both reports are looked at on every call, because the arguments are not used to tell which
    // one is being printed. When the stub list goes out after the receipts, the receipts' document
    // may still be attached to its report, and vistos keeps it from being recorded twice.
    for (const platform::print::TppReport* r : {c->ppComprovante, c->ppCanhotos})
      if (const auto* doc = r->Document(); doc && std::find(vistos.begin(), vistos.end(), doc) == vistos.end()) {
        vistos.push_back(doc);
        std::vector<std::string> paginas;
        for (const auto& p : doc->pages) paginas.push_back(p.text);
        impressos.push_back(paginas);
        nomes.push_back(r->Name());
        documentos.push_back(r->SharedDocument());
      }
    // No process exists behind this number. It only has to be a value, so that the caller takes
    // the start as successful and Wait can then report a finished job at once.
    return platform::os::ProcessId{1};
  }
  bool Wait(platform::os::ProcessId, int) override { return true; }

 private:
  // Compared by address, not by content, so two runs that print identical pages still count as two
  // documents.
  std::vector<const platform::print::TReportDocument*> vistos;
};

// Counts occurrences of parte, moving on one byte after each hit, so overlapping ones count too:
// "aa" is found twice in "aaa". A short text is also found inside a longer one, as "80,00" is
// inside "R$ 80,00".
int conta(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// Fixture for the receipt and certificate tests. A test builds invoices with nota, adjusts rows by
// SQL, then calls clica, which opens the form, runs the scripted dialogs and frees the form again;
// what was printed is left in spooler.
class Comprovantes : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    // Categories 91 and 92 differ in the flag for documents without fiscal validity. That flag is
    // what lets an invoice still being typed print under 91 and be refused under 92.
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
         "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (91, 'REMESSA SEM VALOR', 1)");
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
         "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (92, 'VENDA', 0)");
    // The shell is shared by the whole process, so the one it replaces is kept for TearDown.
    anterior = platform::os::SetShell(&spooler);
  }
  void TearDown() override {
    // Must happen before the fixture is destroyed, or the process would keep a pointer to a
    // spooler that no longer exists.
    platform::os::SetShell(anterior);
    EDocSuite::TearDown();
  }
  /// An outgoing NF-e of manifest 500 with `itens` items of 10.00 each.
  void nota(int id, int numero, const char* situacao, int itens, int forma = 1, int categoria = 92) {
    // The creation date grows with the id by a hundred-thousandth of a day, about 0.86 seconds: id
    // 101 lies some 87 seconds ahead of now and id 102 some 88. Invoices made in one test
    // therefore get rising dates.
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, DATA_CRIACAO) "
         "VALUES (:id, 0, :s, :f, 1, 1, :n, '1', 'NFe', 'CLIENTE RECEBEDOR', SYSDATE + :id / 100000)",
         {{"id", Variant(id)}, {"s", Variant(situacao)}, {"f", Variant(forma)}, {"n", Variant(numero)}});
    // The outgoing note takes the same id as the fiscal document, so tests can use 101 for either
    // key. Its total is 10.00 per item, which makes 300.00 for 30 items.
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
         "ID_NOTA_FISCAL, SEQUENCIAL_CATEGORIA_PEDIDO, VALOR_TOTAL) VALUES (:id, 1, :n, 500, :id, :c, :v)",
         {{"id", Variant(id)}, {"n", Variant(numero)}, {"c", Variant(categoria)}, {"v", Variant(itens * 10.0)}});
    // Item keys are id * 1000 + i, so item 3 of invoice 101 is 101003 and invoices do not collide
    // below 1000 items. Product codes start at P101, which makes item 13 "P113".
    for (int i = 1; i <= itens; ++i)
      Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
           "UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:k, :id, :i, :p, :d, 'KG', 2, 5, 10)",
           {{"k", Variant(id * 1000 + i)},
            {"id", Variant(id)},
            {"i", Variant(i)},
            {"p", Variant("P" + std::to_string(100 + i))},
            {"d", Variant("PRODUTO " + std::to_string(i))}});
  }
  /// The manifest opened, every note ticked, "Comprovantes" clicked with `passos` queued after.
  void clica(const std::function<void(TScriptedDriver&)>& passos,
             void (*acao)(TF_eDoc&, TObject*) = &ImprimeComprovantes) {
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 14");  // the entry point empties it every time
    // 500 is the manifest number that nota writes on its outgoing notes, so the selection finds
    // them.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
    // F_eDoc has to be set before the script runs, since both the handler below and the spooler
    // reach the form through this global.
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // The steps are queued from inside the form's own handler, after the notes are ticked and
    // before the action runs, so the answers are waiting when the action opens its dialogs. The
    // action is called directly, with no sender.
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      passos(script);
      acao(*F_eDoc, nullptr);
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarRomaneio();
    // Also sets the global to null, so the next clica in the same test starts from a new form with
    // nothing ticked.
    FreeAndNil(F_eDoc);
    // Steps left over fail the test. A dialog that was expected but did not open is caught here,
    // even when the printed pages look right.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The dialog answered: boxes as given, then "Imprime"; each report's print dialog confirmed.
  static void imprime(TScriptedDriver& s, bool comprovante = true, bool canhotos = false) {
    // Captured by value, because the handler runs after imprime has returned and its parameters
    // are gone.
    s.On("F_eDoc_Impressao_Comprovantes", [=](TCustomForm& f) {
      auto& d = static_cast<TF_eDoc_Impressao_Comprovantes&>(f);
      EXPECT_TRUE(d.cbxComprovanteEntrega->Checked() && d.cbxRelacaoCanhotos->Checked()) << "both ticked";
      // The boxes start ticked, so a click on one takes that report out of the run.
      if (!comprovante) UserClick(f, "cbxComprovanteEntrega");
      if (!canhotos) UserClick(f, "cbxRelacaoCanhotos");
      UserClick(f, "B_Imprime");
    });
    // One OK for each report chosen: receipts alone queue one, receipts with the stub list queue
    // two. A wrong number would leave a dialog unanswered or a reply unused.
    for (int i = int(comprovante) + int(canhotos); i > 0; --i) s.Reply(mrOk);
  }
  /// An order of the invoice `id` whose one item shipped a box (8 kg at 10.00) from a lot
  /// of two quarters of the same animal, of species "BOVINO".
  void rastreabilidade(int id) {
    // The rows form one chain: species, slaughter record, order, order item, shipped lot, incoming
    // lot and quarters, and at the end the invoice. The ids are fixed, so one call per test is
    // intended, and nota must have created the invoice first or the last UPDATE finds no row.
    Exec("INSERT INTO TALVO_PEC.GRUPO_ESPECIE (ID_GRUPO_ESPECIE, DESCRICAO) VALUES (9701, 'BOVINO')");
    Exec("INSERT INTO TALVO_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, ID_GRUPO_ESPECIE) VALUES (9701, 9701)");
    Exec("INSERT INTO TALVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, SEQUENCIA_ABATE, ID_ESPECIE_GADO) VALUES (9701, 321, 9701)");
    Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO) VALUES (9701, 9701)");
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
         "VALOR_UNITARIO) VALUES (9701, 9701, 9701, 9701, 10)");
    Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO_FATURAMENTO) VALUES (9701, 'CONTRAFILE')");
    // The lot weighs 8 and the order item costs 10 per unit, which gives the 80,00 expected on the
    // summary page.
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO, QUANTIDADE) "
         "VALUES (9701, 9701, 8, 2)");
    Exec("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, DATA_ABATE) "
         "VALUES (9701, 9701, TO_DATE('03/01/2027', 'DD/MM/YYYY'))");
    // The quarters get ids 9701 and 9702 and share one lot and one slaughter record, differing
    // otherwise only in BANDA. Joined to the lot they give two rows for one box, so a plain sum
    // would show 16 kg instead of 8.
    for (int banda : {1, 2})
      Exec("INSERT INTO TALVO_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, ID_LOTE_ENTRADA, BANDA) "
           "VALUES (:q, 9701, 9701, :b)", {{"q", Variant(9700 + banda)}, {"b", Variant(banda)}});
    // Ties the order to the invoice; without this link the rows above belong to no selected note.
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9701 WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}});
  }
  teste::ManagerFalso fake;
  Spooler spooler;
  platform::os::TShell* anterior = nullptr;
};

TEST_F(Comprovantes, TrintaItensEmTresRecibosTotaisNoUltimo) {
  // Thirty items split as 13 + 13 + 4, so three receipts. Two fit on a sheet, which leaves the
  // third alone on the second sheet.
  nota(101, 12, "A", 30);
  clica([&](TScriptedDriver& s) { imprime(s); });
  ASSERT_EQ(spooler.impressos.size(), 1u);
  const auto& paginas = spooler.impressos[0];
  ASSERT_EQ(paginas.size(), 2u) << "two receipts a sheet";
  const std::string& folha1 = paginas[0];
  const std::string& folha2 = paginas[1];
  EXPECT_EQ(conta(folha1, "1a. Via"), 1);
  EXPECT_EQ(conta(folha1, "2a. Via"), 1);
  // The label follows the place on the sheet and not the receipt's number: the third receipt is
  // again "1a. Via".
  EXPECT_EQ(conta(folha2, "1a. Via"), 1) << "the first receipt of the new sheet";
  EXPECT_EQ(conta(folha1, "Página 1/3"), 1);
  EXPECT_EQ(conta(folha1, "Página 2/3"), 1);
  EXPECT_EQ(conta(folha2, "Página 3/3"), 1);
  // items 1-13 on the first, 14-26 on the second, 27-30 on the third
  EXPECT_LT(folha1.find("013  P113"), folha1.find("014  P114"));
  // find gives npos, the largest possible value, for a text that is absent, so a missing page
  // heading fails this comparison too.
  EXPECT_LT(folha1.find("Página 1/3"), folha1.find("013  P113"));
  EXPECT_LT(folha1.find("Página 2/3"), folha1.find("014  P114"));
  EXPECT_EQ(conta(folha1, "027  P127"), 0);
  EXPECT_EQ(conta(folha2, "027  P127"), 1);
  EXPECT_EQ(conta(folha2, "030  P130"), 1);
  EXPECT_EQ(conta(folha2, "031"), 0);
  EXPECT_EQ(conta(folha1, "TOTAL DA NOTA"), 0) << "totals on the last receipt only";
  EXPECT_EQ(conta(folha2, "TOTAL DA NOTA"), 1);
  EXPECT_EQ(conta(folha2, "R$ 300,00"), 1) << folha2;
}

TEST_F(Comprovantes, VencimentosEReciboNoUltimoRecibo) {
  // Fourteen items make two receipts, 13 + 1, on the same sheet. A count of one on that page
  // therefore shows that a block is on one receipt and not on both.
  nota(101, 12, "A", 14);
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET DOCUMENTO_DEST = '98765432000110' WHERE ID_NOTA_FISCAL = 101");
  for (int i = 1; i <= 2; ++i) {
    // Gives titles 12/1 and 12/2, due on 11 and 12 January. Two of 70,000 add up to the 140,000
    // that the payment receipt must state.
    Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO, DATA_VENCIMENTO, VALOR) "
         "VALUES (:t, :n, TO_DATE(:d, 'DD/MM/YYYY'), 70000)",
         {{"t", Variant(880 + i)}, {"n", Variant("12/" + std::to_string(i))}, {"d", Variant("1" + std::to_string(i) + "/01/2027")}});
    Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
         "VALUES (:t, 101)",
         {{"t", Variant(880 + i)}});
  }
  // Brings the items into line with the titles: 14 times 10,000 is also 140,000.
  Exec("UPDATE TALVO_NFE.ITEM_NOTA SET VALOR_TOTAL = 10000 WHERE ID_NOTA_FISCAL = 101");
  // The value serves as the company setting and as the expected count: 0 must print no payment
  // receipt, 1 exactly one.
  for (int recibo : {0, 1}) {
    SCOPED_TRACE(recibo);
    Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = :r WHERE CODIGO_EMPRESA = 1",
         {{"r", Variant(recibo)}});
    spooler.impressos.clear();
    clica([&](TScriptedDriver& s) { imprime(s); });
    ASSERT_EQ(spooler.impressos.size(), 1u);
    ASSERT_EQ(spooler.impressos[0].size(), 1u);
    const std::string& folha = spooler.impressos[0][0];
    EXPECT_EQ(conta(folha, "Vencimentos"), 1) << "the last receipt only: " << folha;
    EXPECT_EQ(conta(folha, "12/1  11/01/2027  R$ 70.000,00"), 1);
    EXPECT_EQ(conta(folha, "12/2  12/01/2027  R$ 70.000,00"), 1);
    EXPECT_EQ(conta(folha, "RECIBO"), recibo);
    EXPECT_EQ(conta(folha, "Recebemos de CLIENTE RECEBEDOR (98765432000110) a importância de R$ 140.000,00"), recibo);
  }
}

TEST_F(Comprovantes, RecusaPorSituacaoModoECategoria) {
  // One row of the rule. Situation "D" with emission mode 1 is refused under category 92, yet
  // prints once the category is 91 or the mode is 5, so neither column decides alone.
  struct Caso {
    const char* nome;
    const char* situacao;
    int forma;
    int categoria;
    bool imprime;
  } casos[] = {
      {"authorised", "A", 1, 92, true},
      {"cancelled", "C", 1, 92, true},
      {"typing, category without fiscal validity", "D", 1, 91, true},
      {"typing, ordinary category", "D", 1, 92, false},
      {"denied", "G", 1, 92, false},
      {"in contingency", "D", 5, 92, true},
  };
  int id = 200;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Clears the previous case, dependent rows first. The manifest then holds a single invoice,
    // and with a new id but the same number 40 the refusal text stays the same for the refused
    // cases.
    Exec("DELETE FROM TALVO_NFE.ITEM_NOTA");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 500");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL >= 200");
    ++id;
    nota(id, 40, c.situacao, 2, c.forma, c.categoria);
    spooler.impressos.clear();
    clica([&](TScriptedDriver& s) {
      // A printable invoice leads to the options dialog and the print dialog. A refused one must
      // show this message alone, since a further dialog would find no step queued for it.
      if (c.imprime) imprime(s);
      else
        s.Reply(mrOk, "Os Documentos 40 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                      "Denegados!");
    });
    EXPECT_EQ(spooler.impressos.size(), c.imprime ? 1u : 0u);
    // Only one invoice is selected, so no message may speak of other documents.
    for (const auto& t : Transcript()) EXPECT_EQ(t.text.find("OS outros"), std::string::npos) << t.text;
  }
}

TEST_F(Comprovantes, DialogoSemOpcaoFicaAbertoECanhotos) {
  nota(101, 12, "A", 3);
  nota(102, 13, "A", 1);
  clica([&](TScriptedDriver& s) {
    // Unticking both boxes and printing must bring the warning and then return to the same dialog.
    s.On("F_eDoc_Impressao_Comprovantes", [](TCustomForm& f) {
      UserClick(f, "cbxComprovanteEntrega");
      UserClick(f, "cbxRelacaoCanhotos");
      UserClick(f, "B_Imprime");
    });
    s.Reply(mrOk, "Não foi selecionado uma opção para impressão!");
    s.On("F_eDoc_Impressao_Comprovantes", [](TCustomForm& f) {
      EXPECT_TRUE(f.Visible()) << "still open";
      // Both boxes are still unticked from the first attempt, so this one click selects the stub
      // list alone.
      UserClick(f, "cbxRelacaoCanhotos");
      UserClick(f, "B_Imprime");
    });
    s.Reply(mrOk);  // the print dialog
  });
  ASSERT_EQ(spooler.impressos.size(), 1u);
  EXPECT_EQ(spooler.nomes[0], "ppCanhotos");
  const std::string& t = spooler.impressos[0][0];
  EXPECT_EQ(conta(t, "Relação de Canhotos"), 1);
  EXPECT_EQ(conta(t, "Romaneio:"), 1) << "one manifest, one group: " << t;
  EXPECT_NE(t.find("500"), std::string::npos);
  EXPECT_EQ(conta(t, "CLIENTE RECEBEDOR"), 2) << t;
  EXPECT_EQ(conta(t, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), 2);
  // The first invoice's total, three items of 10.00; the other one comes to 10,00 and does not
  // match.
  EXPECT_EQ(conta(t, "30,00"), 1);
  // Sair prints nothing
  spooler.impressos.clear();
  // No print dialog reply is queued, because leaving by this button must not reach that dialog.
  clica([&](TScriptedDriver& s) { s.On("F_eDoc_Impressao_Comprovantes", [](TCustomForm& f) { UserClick(f, "B_Sair"); }); });
  EXPECT_TRUE(spooler.impressos.empty());
}

TEST_F(Comprovantes, CanhotosComAChaveEmCodigoDeBarrasLidaDeVolta) {
  nota(101, 12, "A", 1);
  nota(102, 13, "A", 1);
  const std::string chave1 = "35261212345678000195550010000000121000001013";
  const std::string chave2 = "35261212345678000195550010000000131000001024";
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :c, DOCUMENTO_DEST = '98765432000110' "
       "WHERE ID_NOTA_FISCAL = 101", {{"c", Variant(chave1)}});
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :c WHERE ID_NOTA_FISCAL = 102", {{"c", Variant(chave2)}});
  // the order's representative and collection kind; the second invoice's own collection kind wins
  Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (9701, 'BOLETO BANCARIO')");
  Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (9702, 'CARTEIRA')");
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA) "
       "VALUES (9701, 9701, 4321, 9701)");
  // Both invoices share the order, so its representative 4321 is expected twice below, while each
  // collection kind is expected once.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9701 WHERE ID_NOTA_FISCAL IN (101, 102)");
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 9702 WHERE ID_NOTA_FISCAL = 102");
  clica([](TScriptedDriver& s) {
    s.On("F_eDoc_Impressao_Comprovantes", [](TCustomForm& f) {
      UserClick(f, "cbxComprovanteEntrega");
      UserClick(f, "B_Imprime");
    });
    s.ReplyText("LASER");  // the printer chosen in the print dialog
  });
  ASSERT_EQ(spooler.documentos.size(), 1u);
  ASSERT_EQ(spooler.argumentos.size(), 1u);
  // lp takes its destination from -d, so the printer name typed in the dialog must come right
  // after it.
  EXPECT_EQ(spooler.argumentos[0][0], "-d");
  EXPECT_EQ(spooler.argumentos[0][1], "LASER");
  core::teste::PastaDeTeste pasta("canhotos");
  const std::string pdf = pasta / "canhotos.pdf";
  // The form is already freed here; the spooler's shared pointer is what keeps the document alive.
  platform::print::SavePDF(*spooler.documentos[0], pdf);
  const std::string texto = core::teste::SaidaDe("pdftotext " + core::teste::Aspas(pdf) + " -");
  EXPECT_EQ(conta(texto, "Relação de Canhotos"), 1) << texto;
  EXPECT_EQ(conta(texto, chave1), 1);
  EXPECT_EQ(conta(texto, "98765432000110"), 1);
  EXPECT_EQ(conta(texto, "DATA DE RECEBIMENTO"), 2);
  EXPECT_EQ(conta(texto, "AGENTE:"), 2);
  EXPECT_EQ(conta(texto, "COBRANÇA:"), 2);
  EXPECT_EQ(conta(texto, "4321"), 2);
  EXPECT_EQ(conta(texto, "BOLETO BANCARIO"), 1) << texto;
  EXPECT_EQ(conta(texto, "CARTEIRA"), 1);
  // Draws the first page only, at 300 dpi so that the narrow bars stay readable. pdftoppm adds the
  // page number to the given name, which is why the loop below searches by extension.
  core::teste::SaidaDe("pdftoppm -r 300 -png -f 1 -l 1 " + core::teste::Aspas(pdf) + " " +
                       core::teste::Aspas(pasta / "pagina"));
  std::string png;
  for (const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
    if (e.path().extension() == ".png") png = e.path().string();
  ASSERT_FALSE(png.empty());
  // Reads the codes from the picture, so the test proves that the bars can be scanned and not
  // merely that the digits are printed as text. Raw output gives the key without a symbology
  // prefix.
  const std::string lidos = core::teste::SaidaDe("zbarimg -q --raw -Scode128.enable " + core::teste::Aspas(png));
  EXPECT_EQ(conta(lidos, chave1), 1) << lidos;
  EXPECT_EQ(conta(lidos, chave2), 1) << lidos;
}

// The print dialog cancelled prints nothing of that report.
TEST_F(Comprovantes, DialogoDeImpressaoCanceladoNadaImprime) {
  nota(101, 12, "A", 2);
  clica([](TScriptedDriver& s) {
    s.On("F_eDoc_Impressao_Comprovantes", [](TCustomForm& f) { UserClick(f, "B_Imprime"); });
    // The receipts are offered first. Cancelling them must not stop the stub list, whose own
    // dialog follows.
    s.Reply(mrCancel);  // the receipts
    s.Reply(mrOk);      // the stub list
  });
  ASSERT_EQ(spooler.nomes.size(), 1u);
  EXPECT_EQ(spooler.nomes[0], "ppCanhotos");
}

// The orders' slaughter traceability follows the receipts on a page of its own, a box
// counted once for its two quarters; with it the payment receipt is not printed.
TEST_F(Comprovantes, RastreabilidadeNoResumoSemRecibo) {
  nota(101, 12, "A", 2);
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 1 WHERE CODIGO_EMPRESA = 1");
  // The run without traceability has to come first, because the rows that rastreabilidade adds
  // stay in the database for the rest of the test.
  for (bool com : {false, true}) {
    SCOPED_TRACE(com);
    if (com) rastreabilidade(101);
    spooler.impressos.clear();
    clica([&](TScriptedDriver& s) { imprime(s); });
    ASSERT_EQ(spooler.impressos.size(), 1u);
    const auto& paginas = spooler.impressos[0];
    // Two items fit on one receipt and so on one page; the summary adds the second.
    ASSERT_EQ(paginas.size(), com ? 2u : 1u);
    EXPECT_EQ(conta(paginas[0], "RECIBO"), com ? 0 : 1);
    if (!com) continue;
    EXPECT_EQ(conta(paginas[0], "Comprovante de entrega de mercadorias"), 0);
    const std::string& resumo = paginas[1];
    for (const char* parte : {"Comprovante de entrega de mercadorias", "Cliente: CLIENTE RECEBEDOR", "1a. Via",
                              "Especie", "Cab.", "Data Abate", "BOVINO", "321", "03/01/2027", "CONTRAFILE",
                              "Peso: 8,000   Total: R$ 80,00",
                              "Recebi (emos) a Mercadoria em Perfeito Estado", "Cliente Assinatura e Carimbo"})
      EXPECT_EQ(conta(resumo, parte), 1) << parte << " in " << resumo;
    // The shorter text also matches inside "R$ 80,00", hence two hits. A box counted per quarter
    // would show 160,00 in the sum instead.
    EXPECT_EQ(conta(resumo, "80,00"), 2) << "the row and the sum, once each";
  }
}

// ---- certificates ------------------------------------------------------------------------------------

/// The button's click: a refusal aborts silently, as the application takes it.
void certificados(TF_eDoc& f, TObject* sender) {
  // Only the silent abort is swallowed; other exceptions go on and fail the test.
  try {
    ImprimeCertificados(f, sender);
  } catch (const platform::EAbort&) {
  }
}

TEST_F(Comprovantes, CertificadosUmFormularioPorNotaAutorizada) {
  nota(101, 12, "A", 1);
  nota(102, 13, "D", 1, 5);  // contingency
  nota(103, 14, "A", 1);
  std::vector<std::string> abertos;
  // Takes the place of the certificate form and notes what it would be opened with. It refers to
  // the local abertos, so it must not stay registered after this test ends.
  core::ImprimeCertificadoInspecao().Registra([&](TComponent* owner, const core::TNFeCertificado& nfe) {
    EXPECT_EQ(owner, Application);
    abertos.push_back(std::to_string(nfe.codigoEmpresa) + ":" + platform::FloatToStr(nfe.sequencialNota) + ":" +
                      platform::FloatToStr(nfe.numeroDocumento) + ":" + nfe.nomeEmpresa + ":" + nfe.cidade);
  });
  // No steps are queued: with printable notes the certificates open without asking anything.
  clica([](TScriptedDriver&) {}, &certificados);
  // the outgoing note, the number, the company's name and city as the selected row holds them
  const std::string empresa = ":Empresa Demonstração Ltda: - SP";
  EXPECT_EQ(abertos, (std::vector<std::string>{"1:101:12" + empresa, "1:102:13" + empresa, "1:103:14" + empresa}))
      << "in the selection's order";

  // a cancelled note refuses the whole selection
  abertos.clear();
  // One cancelled note joins three printable ones. Unlike the receipts, which accept a cancelled
  // invoice, this must open no form at all, and the message names only number 15.
  nota(104, 15, "C", 1);
  clica(
      [](TScriptedDriver& s) {
        s.Reply(mrOk, "Não é permitido a impressão dos Documentos da(s) nota(s) 15 pois somente é permitido a "
                      "impressão de Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! ");
      },
      &certificados);
  EXPECT_TRUE(abertos.empty());

  // until the print layouts register the form, the button says so
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 104");
  // An empty handler stands for a form nobody has registered, and it also drops the lambda that
  // refers to abertos. Note 104 was made authorised just before, so the refusal cannot hide this
  // message.
  core::ImprimeCertificadoInspecao().Registra({});
  clica([](TScriptedDriver& s) { s.Reply(mrOk, core::TextoIndisponivel(core::ImprimeCertificadoInspecao().OQue())); },
        &certificados);
}

}  // namespace
}  // namespace edoc
