// Vinculos_test.cpp - the entry-invoice editor's links, played through the
// scripted driver: delivered purchase orders (lookup, typed numbers, item
// generation, header totals, failed writes), cattle and supply orders, the
// product reception, the freight apportionment and the attachments with
// their private temporary copies.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/AnexoTemporario.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Anexos_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_OC_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Ordem_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/os/Paths.h"
#include "platform/os/Shell.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
namespace fs = std::filesystem;

/// The shell of the tests: records what it is asked to open.
class ShellFalso : public platform::os::TShell {
 public:
  // Paths in the order Open received them; OpeningWritesAPrivateCopy checks both the count and the
  // positions.
  std::vector<std::string> abertos;
  void Open(const std::string& file) override { abertos.push_back(file); }
  void Print(const std::string&, const std::string&) override {}
  // No process is ever started: an empty result stands for "not started", and Wait reports success
  // at once, so nothing blocks a test.
  std::optional<platform::os::ProcessId> Start(const std::string&, const std::vector<std::string>&, bool) override {
    return std::nullopt;
  }
  bool Wait(platform::os::ProcessId, int) override { return true; }
};

// Reads a whole file as raw bytes. Binary mode keeps line ends and zero bytes as stored; a file
// that cannot be opened gives an empty string, so comparing with non-empty text also proves that
// the file exists.
std::string le(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Fixture of the link tests. SetUp seeds suppliers, materials and five purchase orders and opens
// the invoice list; a test then changes rows with Exec, plays the editor through Sessao, and reads
// the outcome back from the tables with Links, Itens or Coluna. Judging by the tables matters
// because Sessao leaves the editor without saving the header: whatever is found there was written
// by the buttons themselves.
class Vinculos : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // The scripts reach the search forms through these global pointers, so the forms must exist
    // before an editor button opens one. TearDown frees them again.
    Application->CreateForm(core::F_PesquisaGlobal);
    Application->CreateForm(core::F_PesquisaGlobal2);
    Application->CreateForm(core::F_PesquisaGlobal5);
    // Supplier 13 carries a CGC_MATRIZ and supplier 14 does not, which separates "same family"
    // from "another supplier" in the order tests. Material 900 is of type P and 901 of type S, so
    // one order feeds both the goods total and the service total of the header.
    const char* linhas[] = {
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ, UF, ID_ENTIDADE) "
        "VALUES (13, 'BOA VISTA FILIAL', '11222333000262', '11222333000181', 'SP', 110)",
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
        "VALUES (14, 'OUTRA EMPRESA LTDA', '99888777000166', 'SP', 114)",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, TIPO_MATERIAL) VALUES (900, 'MILHO', 'P')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, TIPO_MATERIAL) VALUES (901, 'MONTAGEM', 'S')",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (1, 'CENTRAL', 1)",
    };
    for (const char* l : linhas) Exec(l);
    // number, document, company, supplier, fully received
    struct Ordem {
      // Also the base of the item keys: order 501 gets items 5010 and 5011.
      int numero;
      const char* documento;
      int empresa, fornecedor;
      // When true, both items are stored with the received quantity equal to the ordered one,
      // which is what makes the order count as closed.
      bool recebida;
    };
    const Ordem ordens[] = {
        {501, "OC-501", 1, 10, false},  // offered
        {502, "OC-502", 2, 13, false},  // another company of the family
        {503, "OC-503", 1, 10, false},  // linked to an open invoice
        {504, "OC-504", 1, 14, false},  // another supplier
        {505, "OC-505", 1, 10, true},   // fully received
    };
    for (const Ordem& o : ordens) {
      // Every order has the same amounts, so a test can switch orders without new expectations:
      // total 1000, discount 50, surcharge 20, IPI 5. The emission lies 30 days back;
      // RefusedLinksGenerateNothing moves it to today to trip the date rule.
      Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, DATA_EMISSAO, "
           "CODIGO_EMPRESA, CODIGO_FORNECEDOR, CODIGO_EMPENHO, VALOR_TOTAL, VALOR_DESCONTOS, VALOR_ACRESCIMOS, IPI, "
           "ENVIADA, APROVADO) VALUES (2024, :n, :d, TRUNC(SYSDATE) - 30, :e, :f, 77, 1000, 50, 20, 5, 1, 'S')",
           {{"n", Variant(o.numero)}, {"d", Variant(o.documento)}, {"e", Variant(o.empresa)},
            {"f", Variant(o.fornecedor)}});
      // The goods item: 10 units at 80 make 800. Received is 10 for a closed order, else 0.
      Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
           "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, "
           "APROVADO) VALUES (:i, 2024, :n, 900, 1, 10, :r, 80, 800, 1)",
           {{"i", Variant(o.numero * 10)}, {"n", Variant(o.numero)}, {"r", Variant(o.recebida ? 10 : 0)}});
      // The service item: 1 unit at 200. With the 800 of goods it adds up to the order's total of
      // 1000.
      Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
           "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, "
           "APROVADO) VALUES (:i, 2024, :n, 901, 1, 1, :r, 200, 200, 1)",
           {{"i", Variant(o.numero * 10 + 1)}, {"n", Variant(o.numero)}, {"r", Variant(o.recebida ? 1 : 0)}});
    }
    // Puts order 503 on invoice 1002, so the lookup has an order to leave out that differs from
    // 501 only by this link.
    Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
         "NUMERO_ORDEM_COMPRA) VALUES (1002, 2024, 503)");
    // A typed invoice: the orders of an imported one are not added by hand.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    // The list is created after the seeding, so its first opening already reads the rows above.
    lista = NovaLista();
    lista->Show();
    // The list holds its editor through another pointer type; the cast gives the tests its
    // members. A failed assertion ends SetUp here, and TearDown still runs.
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
    // The three parameters let the tests locate invoices in these states too. They take effect
    // when the query opens, hence the close and reopen.
    for (const char* p : {"FECHADA", "CANCELADA", "DENEGADA"}) Q().ParamByName(p).SetAsString("S");
    Q().Close();
    Q().Open();
  }
  /// The row being edited in a sub-form dropped, so that the sub-form closes without a question.
  static void Descarta(TQuery& q) {
    // Cancel ends the edit of the current row, then CancelUpdates drops the changes still cached.
    // With either left pending, the form would ask about saving, and no script has an answer
    // queued for that.
    q.Cancel();
    q.CancelUpdates();
  }
  /// The next action on a sub-form a refused save left open: the row dropped, the form closed.
  static TScriptedDriver::Action Sai(TQuery& q) {
    // The action keeps a reference to the query, so the query must outlive the script; the callers
    // pass datasets of the editor, which lives until TearDown.
    return [&q](TCustomForm& f) {
      // Disarms the simulated failure first, so that it cannot hit a write made while the form
      // closes.
      platform::db::FailNthWrite(0);
      EXPECT_TRUE(f.Visible()) << "the editor stays open";
      Descarta(q);
      UserClick(f, "B_Sair");
    };
  }
  void TearDown() override {
    // A test that stops early may leave a failure armed, and it would hit the next write, in the
    // clean-up or in a later test.
    platform::db::FailNthWrite(0);
    // Null when SetUp stopped before creating the list. The list goes before the search forms and
    // the base class clean-up, so nothing it uses disappears under it.
    if (lista) lista->Free();
    FreeAndNil(core::F_PesquisaGlobal);
    FreeAndNil(core::F_PesquisaGlobal2);
    FreeAndNil(core::F_PesquisaGlobal5);
    NotaSuite::TearDown();
  }
  // The list's query is also the one the editor works on: tests set header fields through it while
  // the editor is open.
  TQuery& Q() { return *lista->Q_Nota_Entrada; }

  /// Opens invoice `seq` in the editor, runs `acao` on it, leaves it without saving; `depois`
  /// queues what the action's dialogs and sub-forms do.
  void Sessao(int seq, const std::function<void(TCustomForm&)>& acao,
              const std::function<void(TScriptedDriver&)>& depois = {}) {
    // The double click opens the current row, so the invoice has to be located first. A failed
    // assertion leaves Sessao only, not the calling test.
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    TScriptedDriver script;
    // The editor's action is queued first and those of `depois` after it, because the sub-forms
    // and messages appear while `acao` is running. The queue order is therefore the order in which
    // the dialogs must show up.
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      acao(f);
      // Header changes are thrown away so that B_Sair closes without a question. Tests that need
      // header values must read them inside `acao`.
      if (Q().State() == TDataSetState::dsEdit || Q().State() == TDataSetState::dsInsert) Q().Cancel();
      UserClick(f, "B_Sair");
    });
    if (depois) depois(script);
    try {
      // Calls the list's double-click handler directly; it returns once the editor has been closed
      // by the queued action.
      lista->view_NotasEntradaDblClick(nullptr);
    } catch (const std::exception& e) {
      // An exception becomes a test failure with the dialog transcript, and the script checks
      // below still run.
      ADD_FAILURE() << e.what() << "\n" << TranscriptText();
    }
    // A dialog that was queued but never appeared is a failure too, so a script also proves which
    // questions are asked and not merely how they are answered.
    EXPECT_TRUE(script.Done()) << script.Pending() << TranscriptText();
    EXPECT_EQ(script.Error(), "");
  }
  // The invoice's orders as "year/number" joined by ";", for example "2024/501", and "" when it
  // has none.
  std::string Links(int seq) {
    return Coluna("SELECT ANO_ORDEM_COMPRA || '/' || NUMERO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq) +
                  " ORDER BY NUMERO_ORDEM_COMPRA");
  }
  // The invoice's items as material, "x" and quantity, for example "900x10;901x1"; "" when nothing
  // was generated.
  std::string Itens(int seq) {
    return Coluna("SELECT CODIGO_MATERIAL || 'x' || QUANTIDADE FROM TALVO_MAT.ITEM_ENTRADA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq) + " ORDER BY CODIGO_MATERIAL");
  }
  // Switches item generation on (1) or off (0). There is no WHERE, so the setting changes in every
  // row of the table.
  void Gerar(int valor) { Exec("UPDATE TALVO.CONFIG_TALVO SET GERAR_ITEM_ENTRADA = :g", {{"g", Variant(valor)}}); }

  // Created by SetUp and freed by TearDown; null until then.
  TF_Nota_Entrada_Novo* lista = nullptr;
  // Belongs to the list and is not freed here. It is valid outside a session as well, which lets
  // scripts name its queries before the editor is shown.
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- delivered purchase orders ----------------------------------------------------------------

// The lookup offers the sent, approved, open orders of the family and the invoice's company that no
// open invoice delivers; its choice is checked and saved.
TEST_F(Vinculos, OrderLookupOffersOnlyOpenOrdersOfTheCompany) {
  // With generation off, saving the link asks for confirmation, and the last reply below answers
  // it.
  Gerar(0);
  std::string oferecidas, data, valor;
  Sessao(1001, [&](TCustomForm& f) { UserClick(f, "b_add_ordem"); },
         [&](TScriptedDriver& s) {
           // The sub-form is queued twice: this action ends with the form still open, the search
           // runs next, and the second action continues on the same form with the chosen order
           // filled in.
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [&](TCustomForm& f) { UserClick(f, "b_pesquisa"); });
           s.On("F_PesquisaGlobal", [&](TCustomForm& f) {
             TQuery& q = *core::F_PesquisaGlobal->Query;
             // Collects every offered row, not just the chosen one, so an order offered by mistake
             // shows up in the comparison.
             for (q.First(); !q.Eof(); q.Next()) oferecidas += q.FieldByName("Documento").AsString() + ";";
             // Read after the loop has passed the end, where the cursor still rests on the last
             // row; with one row offered that is order 501, whose 1000 is displayed in Brazilian
             // format.
             EXPECT_EQ(q.FieldByName("Valor").AsString().find("1.000,00") != std::string::npos, true)
                 << q.FieldByName("Valor").AsString();
             UserSelect(f, "DBGrid1", 1);
             UserClick(f, "B_OK");
           });
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [&](TCustomForm& f) {
             auto& o = dynamic_cast<TF_Nota_Entrada_Detalhe_Ordem_Novo&>(f);
             // The texts are copied before the save, because B_Grava closes the form.
             data = o.Edit1->Text();
             valor = o.Edit4->Text();
             UserClick(f, "B_Grava");
           });
           s.Reply(mrYes, "Dados alterados. Deseja gravar o registro?");
         });
  // One entry with its separator: 502, 503, 504 and 505 each break one condition and stay out.
  EXPECT_EQ(oferecidas, "OC-501;");
  EXPECT_FALSE(data.empty());
  EXPECT_EQ(valor, "1.000,00");
  EXPECT_EQ(Links(1001), "2024/501");
}

// Typed numbers are checked against the family without the company or the linked-invoice conditions.
TEST_F(Vinculos, TypedOrderNumbers) {
  Gerar(0);
  struct Caso {
    // Typed exactly as written, blanks included.
    const char* numero;
    const char* mensagem;  ///< "" when accepted
    // What Links must return after the session.
    const char* ligada;
  };
  const Caso casos[] = {
      {"  OC-502 ", "", "2024/502"},  // another company of the family, trimmed
      {"OC-503", "", "2024/503"},     // delivered by an open invoice, not offered yet accepted
      {"OC-504", "Ordem de Compra não cadastrada ou já baixada!", ""},
      {"OC-505", "Ordem de Compra não cadastrada ou já baixada!", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    // Each case needs an invoice without orders: a second one would be refused by the
    // multiple-orders rule before the sub-form opens.
    Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Sessao(1001, [&](TCustomForm& f) { UserClick(f, "b_add_ordem"); },
           [&](TScriptedDriver& s) {
             s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [&](TCustomForm& f) {
               UserType(f, "DBEdit1", c.numero);
               UserClick(f, "B_Grava");
               // An accepted number closes the form through the save. A refused one leaves it open
               // with the row pending, so the same action has to drop the row and leave.
               if (*c.mensagem) {
                 Descarta(*editor->Q_Ordem_Compra_Entregue);
                 UserClick(f, "B_Sair");
               }
             });
             if (*c.mensagem) {
               // A refused number gives two messages in this order: the check's reason first, then
               // the general "inválida".
               s.Reply(mrOk, c.mensagem);
               s.Reply(mrOk, "Ordem de Compra inválida!");
             } else {
               // Asked because Gerar(0) is in force; with generation on, the save goes through
               // without it.
               s.Reply(mrYes, "Dados alterados. Deseja gravar o registro?");
             }
           });
    EXPECT_EQ(Links(1001), c.ligada);
  }
}

// Items come from the saved order only with the setting on and the items tab shown, by either button;
// the header takes the orders' totals.
TEST_F(Vinculos, ItemGenerationFollowsTheSettingOnBothButtons) {
  struct Caso {
    // Value of the setting, 0 or 1.
    int gerar;
    const char* botao;
    // Expected result of Itens; "" means that nothing was generated, and the weights below are
    // chosen by it.
    const char* itens;
  };
  const Caso casos[] = {
      {0, "B_Grava", ""},
      {0, "B_Novo", ""},  // the save-and-new button no longer generates regardless
      {1, "B_Grava", "900x10;901x1"},
      {1, "B_Novo", "900x10;901x1"},
  };
  // The corn weighs 2,5 kg a unit in a 0,1 kg wrapping: the invoice weighs what the order generated.
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, APURACAO_QUANTIDADE_EXPEDIDA, PESO_LIQUIDO, "
       "EMBALAGEM_INDIVIDUAL) VALUES (90, 900, 0, 2.5, 0.1)");
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.botao) + " " + std::to_string(c.gerar));
    // The link and items of the previous case are removed, since a leftover link would block the
    // add and leftover items would pass for generated ones.
    Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    // The weights start at 7 and 8, values that no case expects, so finding 0 or 25 proves that
    // they were recalculated.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET PESO_LIQUIDO = 7, PESO_BRUTO = 8 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Gerar(c.gerar);
    // Impossible totals: if the action never gets as far as reading the header, the comparisons
    // with 800 and 200 fail.
    double produtos = -1, servicos = -1;
    const bool grava = std::string(c.botao) == "B_Grava";
    Sessao(1001,
           [&](TCustomForm& f) {
             // Returns only after the sub-form has closed, so the header already shows the order's
             // totals when it is read next.
             UserClick(f, "b_add_ordem");
             produtos = Q().FieldByName("TOTAL_PRODUTOS").AsFloat();
             servicos = Q().FieldByName("VALOR_SERVICO").AsFloat();
           },
           [&](TScriptedDriver& s) {
             s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [&](TCustomForm& f) {
               UserType(f, "DBEdit1", "OC-501");
               UserClick(f, c.botao);
               // B_Novo saves and keeps the form open for another order, so the new row must be
               // dropped and the form closed by hand; B_Grava closes it itself.
               if (!grava) {
                 Descarta(*editor->Q_Ordem_Compra_Entregue);
                 UserClick(f, "B_Sair");
               }
             });
             // Of the four combinations, only B_Grava with generation off asks for confirmation.
             if (grava && c.gerar == 0) s.Reply(mrYes, "Dados alterados. Deseja gravar o registro?");
           });
    EXPECT_EQ(Links(1001), "2024/501");
    EXPECT_EQ(Itens(1001), c.itens);
    const bool gerou = *c.itens != 0;
    // 10 units of 2.5 kg give 25. The service item has no product row and adds nothing; without
    // items the weight falls from 7 to 0.
    EXPECT_DOUBLE_EQ(Valor("SELECT PESO_LIQUIDO FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001")
                         .AsFloat(), gerou ? 25 : 0);
    // Gross is the net 25 plus the 0.1 wrapping counted once, hence 25.1 and not 26. Without items
    // it falls from 8 to 0.
    EXPECT_DOUBLE_EQ(Valor("SELECT PESO_BRUTO FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001")
                         .AsFloat(), gerou ? 25.1 : 0);
    // The totals are compared in three of the four cases: 800 from the goods item and 200 from the
    // service item. B_Grava with generation off is left out.
    if (c.gerar == 1 || !grava) {
      EXPECT_EQ(produtos, 800);
      EXPECT_EQ(servicos, 200);
    }
  }
}

// A refused link save generates nothing and says why; each write of the link fails whole.
TEST_F(Vinculos, FailedLinkWriteGeneratesNothing) {
  // Generation is on, so an empty item list afterwards results from the failed save and not from
  // the setting.
  Gerar(1);
  Sessao(1001, [&](TCustomForm& f) { UserClick(f, "b_add_ordem"); },
         [&](TScriptedDriver& s) {
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [&](TCustomForm& f) {
             UserType(f, "DBEdit1", "OC-501");
             editor->Q_Ordem_Compra_Entregue->FieldByName("NUMERO_ORDEM").SetAsString("OC-501");
             // Armed after the typing and right before the click, so that the write counted as
             // first belongs to the save.
             platform::db::FailNthWrite(1);
             UserClick(f, "B_Grava");
           });
           s.Reply(mrOk, "Simulated write failure");
           // The failed save leaves the form open; this action checks that, disarms the failure,
           // drops the row and leaves.
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", Sai(*editor->Q_Ordem_Compra_Entregue));
         });
  EXPECT_EQ(Links(1001), "");
  EXPECT_EQ(Itens(1001), "");
}

// A post the checks refuse generates nothing: the multiple-orders rule at the add, the order's emission
// after the invoice's at the post.
TEST_F(Vinculos, RefusedLinksGenerateNothing) {
  Gerar(1);
  // Order 502 is already on the invoice, so the add button refuses at once: the script queues the
  // message and no sub-form.
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
       "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, 502)");
  Sessao(1001, [&](TCustomForm& f) { UserClick(f, "b_add_ordem"); },
         [](TScriptedDriver& s) { s.Reply(mrOk, "não permite Várias Ordens de Compra"); });
  EXPECT_EQ(Links(1001), "2024/502");

  // Removes the order again, otherwise the multiple-orders rule would stop the second half before
  // its own rule is reached.
  Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  // The date rule belongs to the category and is switched on here for category 1.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // Moves order 501 from 30 days ago to today, later than the invoice's emission.
  Exec("UPDATE TALVO_MAT.ORDEM_COMPRA SET DATA_EMISSAO = TRUNC(SYSDATE) WHERE NUMERO_ORDEM_COMPRA = 501");
  Sessao(1001, [&](TCustomForm& f) { UserClick(f, "b_add_ordem"); },
         [&](TScriptedDriver& s) {
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", [](TCustomForm& f) {
             UserType(f, "DBEdit1", "OC-501");
             UserClick(f, "B_Grava");
           });
           // This refusal comes at the save, with the sub-form open, so Sai has to follow; the
           // refusal above came before there was a form.
           s.Reply(mrOk, "não pode ser maior que a emissão da nota");
           s.On("F_Nota_Entrada_Detalhe_Ordem_Novo", Sai(*editor->Q_Ordem_Compra_Entregue));
         });
  EXPECT_EQ(Links(1001), "");
  EXPECT_EQ(Itens(1001), "");
}

// The order-item history lists the invoices that delivered the current item's order.
TEST_F(Vinculos, OrderItemHistory) {
  // Two invoices deliver the same order, so the history must list both and not just the one being
  // edited.
  for (int nota : {1001, 1003})
    Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
         "NUMERO_ORDEM_COMPRA) VALUES (:n, 2024, 501)",
         {{"n", Variant(nota)}});
  // Calls the generating procedure directly, so the items exist whatever the GERAR_ITEM_ENTRADA
  // setting is.
  Exec("BEGIN talvo_mat.pkg_item_entrada.gera_item_entrada(1001, 2024, 501); END;");
  std::string notas, material, saldo;
  Sessao(1001, [&](TCustomForm& f) {
    // The history is that of the current item, so the corn must be selected before the click. A
    // failed assertion leaves this action only; the script check in Sessao then reports the
    // unopened form.
    ASSERT_TRUE(editor->Q_Item_Entrada->Locate("CODIGO_MATERIAL", Variant(900)));
    UserClick(f, "b_Historico_OC");
  }, [&](TScriptedDriver& s) {
    s.On("F_Nota_Entrada_Detalhe_OC_Novo", [&](TCustomForm& f) {
      auto& h = dynamic_cast<TF_Nota_Entrada_Detalhe_OC_Novo&>(f);
      // Keeps the query's own order, so the expected text also fixes the sorting: 1503, which is
      // invoice 1003, comes before 1501, which is invoice 1001.
      for (h.Q_Notas->First(); !h.Q_Notas->Eof(); h.Q_Notas->Next())
        notas += h.Q_Notas->FieldByName("NOTA_ENTRADA").AsString() + ":" +
                 h.Q_Notas->FieldByName("SITUACAO").AsString() + ";";
      material = h.DBText3->Text();
      // The balance is read from the editor's query while the history is open: 10 ordered less 0
      // received gives 10.
      saldo = editor->Q_ItensOrdemCompra->FieldByName("QUANTIDADE_SALDO").DisplayText();
      // The history is for viewing; its save button is hidden.
      EXPECT_FALSE(h.B_Grava->Visible());
      UserClick(f, "B_Sair");
    });
  });
  EXPECT_EQ(notas, "1503:ADVERTÊNCIAS;1501:ABERTA;");
  EXPECT_EQ(material, "900 - MILHO");
  EXPECT_EQ(saldo, "10,0000 UN");
}

// Expanding an item row shows the delivered orders' items of its material; their scroll refreshes
// the history button, and collapsing the row hides it.
TEST_F(Vinculos, OrderItemsUnderTheItemRow) {
  // Both orders contain material 900, but the items are generated from 501 alone. The expanded row
  // must still show both, as it goes by the linked orders and the material.
  for (int ordem : {501, 502})
    Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
         "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, :o)",
         {{"o", Variant(ordem)}});
  Exec("BEGIN talvo_mat.pkg_item_entrada.gera_item_entrada(1001, 2024, 501); END;");
  Sessao(1001, [&](TCustomForm& f) {
    TQuery& itens = *editor->Q_Item_Entrada;
    ASSERT_TRUE(itens.Locate("CODIGO_MATERIAL", Variant(900)));
    // The row number is kept for expanding and later collapsing the same row.
    const int linha = itens.RecNo();
    EXPECT_TRUE(editor->b_Historico_OC->Visible());
    EXPECT_EQ(editor->grd_ItensEntrada->LevelMaster(1), editor->view_ItensEntrada);
    UserExpand(f, "grd_ItensEntrada", linha, true);
    TQuery& oc = *editor->Q_ItensOrdemCompra;
    std::string ordens;
    // Rows count from 1 and are read by number instead of with First and Next, so the scroll being
    // tested is the Next further down.
    for (int r = 1; r <= oc.RecordCount(); ++r)
      ordens += oc.RowValue(r, "ANO_NUMERO_ORDEM_COMPRA").AsString() + "=" +
                oc.RowValue(r, "CODIGO_MATERIAL").AsString() + ";";
    // The service item 901 of either order is missing because the expanded row is the corn's.
    EXPECT_EQ(ordens, "2024/501=900;2024/502=900;");
    EXPECT_EQ(editor->view_ItensOrdemCompra->RecordCount(), 2);
    // Another session removes the links: the next order item's scroll hides the history.
    Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    // The scroll makes the editor look at the links again; they are gone by now, so the button
    // must disappear.
    oc.Next();
    EXPECT_FALSE(editor->b_Historico_OC->Visible());
    // Shown again by hand, since the button is already hidden and the collapse would otherwise
    // have nothing to prove.
    editor->b_Historico_OC->SetVisible(true);
    UserExpand(f, "grd_ItensEntrada", linha, false);
    EXPECT_FALSE(editor->b_Historico_OC->Visible());
  });
}

// Deleting a link keeps the items generated from it; the delete buttons follow NO_Delete.
TEST_F(Vinculos, DeletedLinkKeepsItsItemsAndNoDeleteDisablesDeletes) {
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
       "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, 501)");
  Exec("BEGIN talvo_mat.pkg_item_entrada.gera_item_entrada(1001, 2024, 501); END;");
  Sessao(1001, [&](TCustomForm& f) {
    // Order 501 has neither a quotation nor payment forms here, so the term stays empty;
    // PaymentTermFromQuotationOrPaymentForms covers the filled cases.
    EXPECT_EQ(editor->Q_Ordem_Compra_Entregue->FieldByName("PRAZO_PAGAMENTO").AsString(), "");
    UserClick(f, "b_exclui_ordem");
  }, [](TScriptedDriver& s) { s.Reply(mrYes, "Deseja excluir registro?"); });
  // The link is gone from the table although the header was not saved: the delete button writes by
  // itself. The two generated items remain.
  EXPECT_EQ(Links(1001), "");
  EXPECT_EQ(Itens(1001), "900x10;901x1");

  // The third flag is the one that forbids deleting. The rights are set between sessions, so the
  // editor opens with them already in force.
  Restringe(false, false, true);
  Sessao(1001, [&](TCustomForm&) {
    for (TSpeedButton* b : {editor->b_exclui_ordem, editor->B_Exclui_Nota, editor->B_ExcluiAnexos,
                            editor->btnExcluiOc, editor->btnExcluiOrdemAbastecimento})
      EXPECT_FALSE(b->Enabled()) << b->Name();
    // The popup menus offer the same deletions as the buttons, so their entries must be off as
    // well.
    for (TMenuItem* m : {editor->Exclui1, editor->Exclui4, editor->Exclui14, editor->Exclui15, editor->Exclui12})
      EXPECT_FALSE(m->Enabled) << m->Name();
  });
}

// The payment term: the quotation's condition, else the order's payment forms, at most 40 characters.
TEST_F(Vinculos, PaymentTermFromQuotationOrPaymentForms) {
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
       "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, 501)");
  Exec("INSERT INTO TALVO_MAT.FORMA_PAGAMENTO_ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
       "DESCRICAO) VALUES (2024, 501, 1, '30 DIAS BOLETO BANCARIO')");
  Exec("INSERT INTO TALVO_MAT.FORMA_PAGAMENTO_ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
       "DESCRICAO) VALUES (2024, 501, 2, '60 DIAS BOLETO BANCARIO')");
  // Opens a new session per call, so the term is worked out again from the rows changed in
  // between.
  auto prazo = [&] {
    std::string r;
    Sessao(1001, [&](TCustomForm&) { r = editor->Q_Ordem_Compra_Entregue->FieldByName("PRAZO_PAGAMENTO").AsString(); });
    return r;
  };
  // The two descriptions of 23 characters joined by " / " make 49. Cut at 40, the text keeps the
  // first, the separator and 14 characters of the second: "60 DIAS BOLETO".
  EXPECT_EQ(prazo(), std::string("30 DIAS BOLETO BANCARIO / 60 DIAS BOLETO BANCARIO").substr(0, 40));
  // The path to the quotation: the order names process 2024/7, quotation 1 belongs to that
  // process, and supplier 10 has condition 3 in it. Without one of these rows the term would still
  // come from the payment forms.
  Exec("UPDATE TALVO_MAT.ORDEM_COMPRA SET ANO_PROCESSO_COMPRA = 2024, NUMERO_PROCESSO_COMPRA = 7 "
       "WHERE NUMERO_ORDEM_COMPRA = 501");
  Exec("INSERT INTO TALVO_MAT.COTACAO_COMPRA (ID_COTACAO_COMPRA, ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA) "
       "VALUES (1, 2024, 7)");
  Exec("INSERT INTO TALVO_MAT.CONDICAO_PAGAMENTO_COMPRA (CODIGO_CONDICAO_PAGAMENTO, DESCRICAO) VALUES (3, '28/56')");
  Exec("INSERT INTO TALVO_MAT.COTACAO_COMPRA_FORNECEDOR (ID_COTACAO_COMPRA, CODIGO_FORNECEDOR, "
       "CODIGO_CONDICAO_PAGAMENTO) VALUES (1, 10, 3)");
  // The payment forms are still stored, so this also proves that the quotation goes first.
  EXPECT_EQ(prazo(), "28/56");
}

// Header totals: discount and surcharge only with goods or services.
TEST_F(Vinculos, SurchargeWithoutGoodsOrServicesLeavesTheHeader) {
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
       "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, 501)");
  // Company 1 is set to take the orders' discount into the invoice.
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, CONSIDERA_DESC_OC_NE) VALUES (1, 1)");
  struct Caso {
    const char* semItens;  ///< "" keeps the order's items
    // Expected header values after atualizaDados: the order's surcharge and its discount.
    double despesas, descontos;
  };
  // The case that deletes the items has to come last, because the deletion is not undone. With
  // items the header takes 20 and 50, without them 0 and 0.
  const Caso casos[] = {{"", 20, 50}, {"DELETE FROM TALVO_MAT.ITEM_COMPRA WHERE NUMERO_ORDEM_COMPRA = 501", 0, 0}};
  for (const Caso& c : casos) {
    if (*c.semItens) Exec(c.semItens);
    Sessao(1001, [&](TCustomForm&) {
      // Both fields are zeroed first, so a non-zero result can only come from the call below.
      // Sessao cancels the edit, which gives the second case the same start.
      Q().FieldByName("DESPESAS_ACESSORIAS").SetAsFloat(0);
      Q().FieldByName("DESCONTOS").SetAsFloat(0);
      // Uses the global sub-form without showing it, so no dialog is queued; the method works on
      // the open invoice and its linked orders.
      auto* o = dynamic_cast<TF_Nota_Entrada_Detalhe_Ordem_Novo*>(F_Nota_Entrada_Detalhe_Ordem_Novo);
      o->atualizaDados();
      EXPECT_EQ(Q().FieldByName("DESPESAS_ACESSORIAS").AsFloat(), c.despesas);
      EXPECT_EQ(Q().FieldByName("DESCONTOS").AsFloat(), c.descontos);
      // The IPI is taken over in both cases, unlike the surcharge and the discount.
      EXPECT_EQ(Q().FieldByName("VALOR_IPI").AsFloat(), 5);
    });
  }
}

// ---- cattle and supply orders, reception ------------------------------------------------------------

TEST_F(Vinculos, FirstCattleOrderOfARequiringCategory) {
  // The category must require cattle orders for this group of the editor to be used.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_ORDEM_COMPRA_ANIMAIS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // The names shown on the invoice come through a chain: order 70 to property 40, to cattle farmer
  // 30, to entity 300.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, NOME) VALUES (300, 1, 'JOSE PECUARISTA')");
  Exec("INSERT INTO TALVO_PEC.PECUARISTA (ID_ENTIDADE, ID_PECUARISTA) VALUES (300, 30)");
  Exec("INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_PECUARISTA) "
       "VALUES (40, 'FAZENDA SANTA FE', 30)");
  Exec("INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, DATA_EMISSAO, "
       "VALOR_TOTAL) VALUES (70, 40, TRUNC(SYSDATE), 1500)");
  // The same as order 70 except for a total of 0, which keeps it out of the lookup.
  Exec("INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, DATA_EMISSAO, "
       "VALOR_TOTAL) VALUES (71, 40, TRUNC(SYSDATE), 0)");
  std::string oferecidas;
  Sessao(1001, [&](TCustomForm& f) {
    UserClick(f, "btnAdicionaOc");
    // Checked right after the add, in the same session: the row already shows the names found
    // through the chain.
    EXPECT_EQ(editor->qryOrdCompAnimais->FieldByName("PECUARISTA").AsString(), "JOSE PECUARISTA");
    EXPECT_EQ(editor->qryOrdCompAnimais->FieldByName("PROPRIEDADE").AsString(), "FAZENDA SANTA FE");
    UserClick(f, "btnExcluiOc");
  }, [&](TScriptedDriver& s) {
    s.On("F_PesquisaGlobal5", [&](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal5->Query;
      for (q.First(); !q.Eof(); q.Next()) oferecidas += q.Fields(0).AsString() + ";";
      // The loop left the cursor at the end, and B_OK takes the current row, so the cursor goes
      // back to the first.
      q.First();
      UserClick(f, "B_OK");
    });
    // Answering no has to keep the order, which the final query confirms. It also shows that
    // adding saved the link, as the session ends without a save.
    s.Reply(mrNo, "Deseja excluir registro?");
  });
  EXPECT_EQ(oferecidas, "70;");
  EXPECT_EQ(Coluna("SELECT ID_ORDEM_COMPRA_GADO FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"),
            "70");
}

TEST_F(Vinculos, SupplyOrdersOfferedAndRemoved) {
  // the supply-order group shows for a category that requires them
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_ORDEM_ABASTECIMENTO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, DATA_EMISSAO) VALUES (5, TRUNC(SYSDATE))");
  // Values in the order of the INSERT below: key, trip, order code, supplier, cancellation date,
  // invoice. Rows 2 to 4 each differ from the first in the one condition that keeps them out.
  const char* abastecimentos[] = {
      "1, 5, 11, 10, NULL, NULL",                  // offered
      "2, 5, 12, 10, NULL, 1002",                  // another invoice's
      "3, 5, 13, 10, TRUNC(SYSDATE), NULL",        // cancelled
      "4, 5, 14, 14, NULL, NULL",                  // another supplier's
  };
  for (const char* a : abastecimentos)
    Exec(std::string("INSERT INTO TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
                     "CODIGO_ORDEM_ABASTECIMENTO, CODIGO_FORNECEDOR, DATA_CANCELAMENTO, SEQUENCIAL_NOTA_ENTRADA) "
                     "VALUES (") + a + ")");
  std::string oferecidas, exibida;
  Sessao(1001, [&](TCustomForm& f) {
    UserClick(f, "btnAdicionaOrdemAbastecimento");
    // Read between the add and the removal, while the order is on the invoice. The code is
    // displayed with five digits, so 11 becomes "00011".
    exibida = editor->Q_OrdemAbastecimento->FieldByName("CODIGO_ORDEM_ABASTECIMENTO").DisplayText();
    UserClick(f, "btnExcluiOrdemAbastecimento");
  }, [&](TScriptedDriver& s) {
    s.On("F_PesquisaGlobal5", [&](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal5->Query;
      for (q.First(); !q.Eof(); q.Next()) oferecidas += q.Fields(0).AsString() + ";";
      q.First();
      UserClick(f, "B_OK");
    });
    // The removal has its own question, not the general "Deseja excluir registro?" of the other
    // links.
    s.Reply(mrYes, "Deseja remover a Ordem de Abastecimento selecionada?");
  });
  EXPECT_EQ(oferecidas, "11;");
  EXPECT_EQ(exibida, "00011");
  // The link is a column of the supply row itself, so removing means that no row names invoice
  // 1001 any more.
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"), "0");
}

TEST_F(Vinculos, ReceptionReenteredAndRefused) {
  // Values in the order of the INSERT below: key, company, invoice number, series, entity.
  const char* recepcoes[] = {
      "9, 1, 777, 'A', 110",   // free
      "10, 1, 1502, '1', 110", // its number and series are invoice 1002's
      "11, 1, 778, 'A', 110",  // stored on invoice 1001
  };
  for (const char* r : recepcoes)
    Exec(std::string("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, "
                     "NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE) VALUES (") + r + ")");
  // Gives invoice 1001 a reception of its own, needed to tell entering it again from taking
  // another invoice's.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = 11 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  struct Caso {
    int seq, recepcao;
    bool aceita;
  };
  // The invoice's own reception is accepted again. 11 on invoice 1003 is refused because 1001
  // holds it, 10 because its number and series belong to invoice 1002, and 9 is free.
  const Caso casos[] = {{1001, 11, true}, {1003, 11, false}, {1001, 10, false}, {1003, 9, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.seq) + "/" + std::to_string(c.recepcao));
    // Reopened for each case so that the field starts from what is stored and not from the
    // previous case.
    Q().Close();
    Q().Open();
    Sessao(c.seq, [&](TCustomForm&) {
      Q().FieldByName("ID_RECEPCAO_PRODUTO").SetAsInteger(c.recepcao);
      bool recusada = false;
      try {
        // Calls the field's exit handler directly. It signals a refusal with EAbort after its
        // message; any other exception passes on to Sessao and fails the test.
        editor->DBEdit16Exit(editor->DBEdit16);
      } catch (const platform::EAbort&) {
        recusada = true;
      }
      EXPECT_EQ(recusada, !c.aceita);
      // A refusal also empties the field, so a wrong number cannot stay in the header.
      EXPECT_EQ(Q().FieldByName("ID_RECEPCAO_PRODUTO").IsNull(), !c.aceita);
    }, [&](TScriptedDriver& s) {
      if (!c.aceita) s.Reply(mrOk, "Recepção do Produto não informada no Sistema!");
    });
  }
}

// ---- freight ---------------------------------------------------------------------------------------

TEST_F(Vinculos, FreightTabFollowsTheCategory) {
  // The two invoices differ in category; each session opens the editor anew, and the tab must
  // follow in both directions.
  Sessao(1006, [&](TCustomForm&) { EXPECT_TRUE(editor->TabSheetFrete->TabVisible()); });
  Sessao(1001, [&](TCustomForm&) { EXPECT_FALSE(editor->TabSheetFrete->TabVisible()); });
}

TEST_F(Vinculos, FreightNumbers) {
  // The freight invoice: 2001 is another company's; 1001 (entry today - 2) and a second 1501 of supplier 10.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A', ORIGEM_FRETE = 1, DESTINO_FRETE = 1 "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1006");
  // Gives supplier 10 a second invoice numbered 4412, for the ambiguous case. It entered 21 days
  // ago, unlike the freight invoice, so picking it also raises the date question.
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
       "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
       "VALUES (1020, 1, 10, 4412, '2', 'NFE', TRUNC(SYSDATE) - 40, TRUNC(SYSDATE) - 21, 'A', 1)");
  // The entry date as the message prints it, so the expected question can be built from the stored
  // row.
  const std::string entradaFrete =
      Valor("SELECT TO_CHAR(DATA_ENTRADA, 'DD/MM/YYYY') FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1006")
          .AsString();
  struct Caso {
    const char* nome;
    const char* fornecedor;
    const char* numero;
    // Queues the messages this case raises between the save click and the end of the sub-form.
    std::function<void(TScriptedDriver&)> dialogos;
    const char* ligada;  ///< the linked invoice, "" when nothing is saved
  };
  const Caso casos[] = {
      {"desconhecida", "10", "999999",
       [](TScriptedDriver& s) { s.Reply(mrOk, "não encontrada para este Fornecedor"); }, ""},
      {"sem número", "10", "",
       [](TScriptedDriver& s) { s.Reply(mrOk, "Informe o número da nota de entrada do rateio"); }, ""},
      {"outro fornecedor", "11", "1501",
       [](TScriptedDriver& s) { s.Reply(mrOk, "não encontrada para este Fornecedor"); }, ""},
      {"mesma data de entrada", "10", "1503", [](TScriptedDriver&) {}, ""},
      {"outra data", "10", "1501",
       [&](TScriptedDriver& s) { s.Reply(mrYes, "diferente da nota do frete " + entradaFrete); }, "1001"},
      {"ambigua", "10", "4412",
       [](TScriptedDriver& s) {
         // Three steps in order: the notice of the duplicate, the choice of 1020 among the two,
         // and the question about its different entry date.
         s.Reply(mrOk, "Existe  mais de uma Nota de Entrada com o Número 4412");
         s.On("F_PesquisaGlobal2", [](TCustomForm& f) {
           TQuery& q = *core::F_PesquisaGlobal2->Query;
           EXPECT_EQ(q.RecordCount(), 2);
           EXPECT_TRUE(q.Locate("Sequencial", Variant(1020)));
           UserClick(f, "B_OK");
         });
         s.Reply(mrYes, "a qual irá fazer o rateio");
       },
       "1020"},
  };
  // 1003 has the freight invoice's entry date (both today - 8 after this update).
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = (SELECT DATA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1006) WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  // The rows were changed behind the list's back; reopening makes it read the new dates before the
  // first session.
  Q().Close();
  Q().Open();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Empties the table, so that each case is judged by its own link alone.
    Exec("DELETE FROM TALVO_MAT.FRETE_NOTA_ENTRADA");
    // The case with equal entry dates saves without any dialog although its `ligada` is empty, so
    // it is recognised by name here, and its expected invoice, 1003, is filled in below.
    const bool salva = std::string(c.ligada) != "" || std::string(c.nome) == "mesma data de entrada";
    Sessao(1006, [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheetFrete");
      UserClick(f, "B_Adiciona_Nota");
    },
           [&](TScriptedDriver& s) {
             s.On("F_Nota_Entrada_Frete_Novo", [&](TCustomForm& f) {
               UserType(f, "DBEdit1", c.fornecedor);
               UserType(f, "DBEdit2", c.numero);
               UserClick(f, "B_Grava");
             });
             // Queued after the form's action and before Sai: the messages come during the save,
             // and the refused form is dealt with after them.
             c.dialogos(s);
             if (!salva) s.On("F_Nota_Entrada_Frete_Novo", Sai(*editor->Q_Frete_Nota));
           });
    const std::string esperado = std::string(c.nome) == "mesma data de entrada" ? "1003" : c.ligada;
    EXPECT_EQ(Coluna("SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_FRETE = 1006"),
              esperado);
  }
}

// ---- attachments -----------------------------------------------------------------------------------

class Anexos : public Vinculos {
 protected:
  // The base class goes first, as it opens the list. The recording shell is then installed and a
  // folder named after the process is created, which keeps parallel runs apart.
  void SetUp() override {
    Vinculos::SetUp();
    anterior = platform::os::SetShell(&shell);
    pasta = fs::path(platform::os::TempDir()) / ("i34_anexos_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
  }
  void TearDown() override {
    // The shell in use is a member of this fixture, so the previous one must be back before the
    // object is destroyed.
    platform::os::SetShell(anterior);
    fs::remove_all(pasta);
    Vinculos::TearDown();
  }
  // Writes the content unchanged and returns the full path. The temporary stream is closed at the
  // end of the statement, so the file is complete when the path is used.
  std::string Arquivo(const std::string& nome, const std::string& conteudo) {
    const fs::path p = pasta / nome;
    std::ofstream(p, std::ios::binary) << conteudo;
    return p.string();
  }
  /// Adds an attachment from `caminho` with `descricao` through the attachment editor.
  void Adiciona(const std::string& caminho, const std::string& descricao,
                const std::function<void(TScriptedDriver&)>& dialogos = {}, bool fica = false) {
    Sessao(1001, [&](TCustomForm& f) {
      UserSelectTab(f, "tabAnexos");
      UserClick(f, "B_AdicionaAnexos");
    }, [&](TScriptedDriver& s) {
      // An empty `caminho` skips the file button and an empty `descricao` the typing, which lets
      // one helper play the complete and the refused entries.
      s.On("F_Nota_Entrada_Detalhe_Anexos_Novo", [&, fica](TCustomForm& f) {
        if (!caminho.empty()) UserClick(f, "B_Anexo");
        if (!descricao.empty()) UserType(f, "edtDescricao", descricao);
        UserClick(f, "B_Grava");
      });
      // Answers the file dialog of B_Anexo. It is queued under the same condition as the click,
      // otherwise an unused reply would fail the session.
      if (!caminho.empty()) s.ReplyText(caminho);
      if (dialogos) dialogos(s);
      // `fica` says that the save is expected to be refused: the form stays open and has to be
      // left by hand.
      if (fica) s.On("F_Nota_Entrada_Detalhe_Anexos_Novo", Sai(*editor->Q_NotaEntradaAnexos));
    });
  }
  // The stored bytes of the attachment of invoice 1001; meant for tests that keep exactly one
  // there.
  std::string Conteudo() {
    return Valor("SELECT ARQUIVO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsString();
  }

  ShellFalso shell;
  // The shell that was active before the test; kept to be restored, not owned.
  platform::os::TShell* anterior = nullptr;
  fs::path pasta;
};

TEST_F(Anexos, RefusedWithoutFileOrDescription) {
  // One of the two required entries is missing in each call, and each has its own message. The
  // table must stay empty after both.
  Adiciona("", "recibo", [](TScriptedDriver& s) { s.Reply(mrOk, "É Obrigatório anexar um arquivo"); }, true);
  Adiciona(Arquivo("a.pdf", "x"), "", [](TScriptedDriver& s) { s.Reply(mrOk, "informar a Descrição"); }, true);
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS"), "0");
}

TEST_F(Anexos, SavedByteForByteAndDescriptionOnlyChangeKeepsIt) {
  // The length is given because the text contains a zero byte, where a plain C string would end.
  // 14 also counts the closing zero, so the content is tested with a zero byte at its end too.
  std::string bytes("%PDF\0\x01\xff\r\n fim", 14);
  Adiciona(Arquivo("nota.pdf", bytes), "Nota digitalizada");
  EXPECT_EQ(Coluna("SELECT NOME_ARQUIVO || '|' || DESCRICAO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS"),
            "nota.pdf|Nota digitalizada");
  EXPECT_EQ(Conteudo(), bytes);
  // Changes the description without touching B_Anexo. The row is saved with no new file chosen, so
  // the stored content must survive unchanged.
  Sessao(1001, [&](TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    EXPECT_TRUE(editor->B_ModificaAnexos->Enabled());
    UserClick(f, "B_ModificaAnexos");
  }, [&](TScriptedDriver& s) {
    s.On("F_Nota_Entrada_Detalhe_Anexos_Novo", [](TCustomForm& f) {
      UserType(f, "edtDescricao", "Outra descrição");
      UserClick(f, "B_Grava");
    });
  });
  EXPECT_EQ(Coluna("SELECT DESCRICAO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS"), "Outra descrição");
  EXPECT_EQ(Conteudo(), bytes);
}

// Each write of the row and of its content fails the save whole; an unreadable file too.
TEST_F(Anexos, FailedWritesAndUnreadableFileSaveNothing) {
  const std::string caminho = Arquivo("recibo.png", "PNG");
  // One round per write of the save. In the second the first write has already succeeded, so an
  // empty table proves that it was rolled back.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    Sessao(1001, [&](TCustomForm& f) {
      UserSelectTab(f, "tabAnexos");
      UserClick(f, "B_AdicionaAnexos");
    }, [&](TScriptedDriver& s) {
      s.On("F_Nota_Entrada_Detalhe_Anexos_Novo", [&](TCustomForm& f) {
        UserClick(f, "B_Anexo");
        UserType(f, "edtDescricao", "Recibo");
        // Armed after the file and the description are in place, so that only the writes of the
        // save are counted.
        platform::db::FailNthWrite(n);
        UserClick(f, "B_Grava");
      });
      s.ReplyText(caminho);
      s.Reply(mrOk, "Simulated write failure");
      s.On("F_Nota_Entrada_Detalhe_Anexos_Novo", Sai(*editor->Q_NotaEntradaAnexos));
    });
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS"), "0");
  }
  // A path inside the test folder that is never created: it can be chosen in the dialog but not
  // read.
  const std::string sumido = (pasta / "sumido.pdf").string();
  Adiciona(sumido, "Sumido", [&](TScriptedDriver& s) { s.Reply(mrOk, "Não foi possível ler o arquivo"); }, true);
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS"), "0");
}

// Opening writes a private copy under the bare stored name, replacing (never following) what is there.
TEST_F(Anexos, OpeningWritesAPrivateCopy) {
  struct Caso {
    const char* armazenado;
    const char* copia;
  };
  // Both kinds of slash end a folder part, so only the text after the last one remains. A leading
  // dash is kept, while ".." and an empty name leave nothing usable and become "anexo".
  const Caso casos[] = {{"../x", "x"}, {"-x", "-x"}, {"a\\b.pdf", "b.pdf"}, {"..", "anexo"}, {"", "anexo"}};
  const std::string privada = platform::os::PrivateTempDir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.armazenado);
    EXPECT_EQ(NomeAnexoSeguro(c.armazenado), c.copia);
  }
  // A link planted under the name is replaced, its target untouched.
  const std::string alvo = Arquivo("alvo.txt", "intacto");
  // The path the editor will use for '../planta.pdf' once the folder part is gone, which is why
  // the link is planted exactly here.
  const std::string copia = platform::os::JoinPath(privada, "planta.pdf");
  ::unlink(copia.c_str());
  ASSERT_EQ(::symlink(alvo.c_str(), copia.c_str()), 0);
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, "
       "NOME_ARQUIVO, ARQUIVO) VALUES (90, 1001, 'planta', '../planta.pdf', 'primeira')");
  // A payable title of the same invoice: its attachments are listed together with the invoice's
  // own, marked T instead of N.
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO) "
       "VALUES (60, 1001, 'T-60')");
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
       "NOME_ARQUIVO, ARQUIVO) VALUES (5, 60, 'boleto', 'boleto.pdf', 'titulo')");
  Sessao(1001, [&](TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    TQuery& q = *editor->Q_NotaEntradaAnexos;
    ASSERT_EQ(q.RecordCount(), 2);
    ASSERT_TRUE(q.Locate("TIPO", Variant("T")));
    EXPECT_EQ(q.FieldByName("ORIGEM").AsString(), "Título - T-60");
    // A title's attachment can be opened here but not changed or deleted; the buttons follow the
    // type of the current row.
    EXPECT_FALSE(editor->B_ModificaAnexos->Enabled());
    EXPECT_FALSE(editor->B_ExcluiAnexos->Enabled());
    // A click on the "Arquivo" link of a row opens that row's file; the other columns open nothing.
    const int arquivo = editor->view_Anexos->GetColumnByFieldName("NOME_ARQUIVO")->Index();
    // Both row numbers are taken before the clicks, because the clicks address rows by number and
    // move the cursor.
    const int titulo = q.RecNo();
    ASSERT_TRUE(q.Locate("TIPO", Variant("N")));
    const int daNota = q.RecNo();
    // The current row is the invoice's own, so the click has to move to the title's row before
    // opening, as the next check shows.
    UserClickCell(f, "grd_Anexos", titulo, arquivo);
    EXPECT_EQ(q.FieldByName("TIPO").AsString(), "T");
    UserClickCell(f, "grd_Anexos", daNota, 0);
    EXPECT_EQ(shell.abertos.size(), 1u) << "\"Origem\" is no link";
    EXPECT_TRUE(editor->B_ModificaAnexos->Enabled());
    UserClickCell(f, "grd_Anexos", daNota, arquivo);
    // The content changes between two openings of the same row, so a copy left from the first
    // would be noticed.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_ANEXOS SET ARQUIVO = 'segunda' WHERE ID_NOTA_ENTRADA_ANEXOS = 90");
    UserClickCell(f, "grd_Anexos", daNota, arquivo);
  });
  // One opening of the title's file and two of the invoice's; the click on column 0 added none.
  ASSERT_EQ(shell.abertos.size(), 3u);
  EXPECT_EQ(shell.abertos[0], platform::os::JoinPath(privada, "boleto.pdf"));
  EXPECT_EQ(shell.abertos[1], copia);
  EXPECT_EQ(le(copia), "segunda") << "the second opening replaces the copy";
  EXPECT_EQ(le(alvo), "intacto") << "the planted link was not followed";
  // lstat looks at the entry itself; stat would follow a link and report its target as a regular
  // file.
  struct stat st {};
  ASSERT_EQ(::lstat(copia.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask keeps the permission bits: reading and writing for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::unlink(copia.c_str());
  ::unlink(platform::os::JoinPath(privada, "boleto.pdf").c_str());
}

// A closed invoice's attachments stay read-only as rows change.
TEST_F(Anexos, ClosedInvoiceKeepsModifyAndDeleteOff) {
  // A row without content is enough here, since the file is not opened.
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, "
       "NOME_ARQUIVO) VALUES (91, 1006, 'ct-e', 'cte.xml')");
  Sessao(1006, [&](TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    // Moves to a row explicitly, as it is the row change that sets the buttons and could switch
    // them on again.
    editor->Q_NotaEntradaAnexos->First();
    EXPECT_FALSE(editor->B_ModificaAnexos->Enabled());
    EXPECT_FALSE(editor->B_ExcluiAnexos->Enabled());
  });
}

}  // namespace
}  // namespace entry_invoice
