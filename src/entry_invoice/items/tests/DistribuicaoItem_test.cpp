// DistribuicaoItem_test.cpp - an item's cost distribution: the totals as a
// case table; sessions played through the scripted modal driver on the
// fixture invoice (the item stored first, the line checks, the line editor's
// modes and locks, delete with its trip expense, the distribution table); the
// trip-expense import with its marks, search and failing writes.
#include "entry_invoice/items/tests/ItensSuite.h"
#include "entry_invoice/tests/Orfaos.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Despesa_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// Steps of a script are registered under these form names, so each must match the name of the form
// that the step is to play in.
constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";
constexpr const char* kLinha = "F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo";
constexpr const char* kDespesas = "F_Nota_Entrada_Detalhe_Item_Despesa_Novo";

// The texts are joined rather than counted, so comparing the result with one exact message also
// proves that no second message appeared, and an empty result means that no message was shown.
// Other kinds of transcript entry are skipped. Call ClearTranscript before the action under test,
// or texts from earlier steps are included.
std::string Mensagens() {
  std::string r;
  for (const auto& t : Transcript())
    if (t.kind == DialogKind::MessageDlg) r += (r.empty() ? "" : " | ") + t.text;
  return r;
}

/// A click whose handler may refuse silently (a message and an abort), as a person sees it.
void Clica(TCustomForm& f, const char* nome) {
  // Only the abort is swallowed. Any other exception still leaves the click and fails the test, so
  // a handler that breaks is not mistaken for one that refuses. The caller tells a refusal from an
  // acceptance by reading Mensagens afterwards.
  try {
    UserClick(f, nome);
  } catch (const platform::EAbort&) {
  }
}

// Fixture for the distribution tests, built on invoice 100 and its category 9. A test stores rows
// with ItemGuardado and Linha, then either plays a whole modal session through Sessao or sets the
// editor's MainTable by hand and reopens the datasets directly. Results are mostly read back from
// the database through NumeroLinhas and Valor, not from the screen.
class DistribuicaoItem : public ItensSuite {
 protected:
  // The order matters: the base fixture supplies the rows, the updates adjust them, and only then
  // are the header and item datasets opened, so that they read the adjusted values. The editor
  // comes after them.
  void SetUp() override {
    ItensSuite::SetUp();
    // Discounts, expenses and freight start at zero so that an item's value to distribute comes
    // from its own columns unless a test says otherwise. The two category switches enable cost
    // lines and trip expenses. Every material goes to family 1, group 1, which the fuel and
    // direct-application tests later refer to by those numbers.
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 500, SERIE = '1', DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, "
        "FRETE = 0 "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = 100",
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1, UTILIZA_DESPESA_VIAGEM = 1 "
        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9",
        "UPDATE TALVO_MAT.MATERIAL SET TIPO_MATERIAL = 'M', CODIGO_ALMOXARIFADO = 9, CODIGO_FAMILIA = 1, "
        "CODIGO_GRUPO = 1",
    };
    for (const char* l : linhas) Exec(l);
    // The header is closed and opened again because an open dataset would keep the values it read
    // before the updates. Tests that change the invoice row or its purchase orders later repeat
    // this close and open for the same reason.
    cabecalho.Close();
    cabecalho.SetCachedUpdates(true);
    cabecalho.Open();
    itens->Abre(100);
    editor = NovoEditor();
    // The search form is held in a global pointer that the commitment look-up test reads, so it
    // must exist before any session starts. TearDown frees it and clears the pointer for the next
    // test.
    Application->CreateForm(core::F_PesquisaGlobal);
  }
  void TearDown() override {
    // Disarms the write failure first: a test that stopped halfway could have left one armed, and
    // it would then strike the cleanup or the next test.
    platform::db::FailNthWrite(0);
    FreeAndNil(core::F_PesquisaGlobal);
    editor->Free();
    ItensSuite::TearDown();
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  platform::db::TQuery& Linhas() { return *editor->Q_Objeto_Custo_Empenho; }
  /// A stored item of invoice 100 (material 9, warehouse 9 unless given), selected.
  void ItemGuardado(int seq, const std::string& extra, int material = 9, int almoxarifado = 9) {
    // Stores the row, reopens the item dataset so that it sees it, and makes it the current
    // record, which is the one Sessao edits. The ASSERT leaves only this helper when the row is
    // missing; the calling test carries on with the failure recorded.
    Item(seq, material, almoxarifado, extra);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(seq)));
  }
  /// A stored line of material 9; extra is ", COL = value ..." of an UPDATE.
  void Linha(int id, double valor, const std::string& extra = "", int almoxarifado = 9) {
    // The line always belongs to invoice 100, material 9, commitment 101 and cost object 11, in
    // warehouse 9 unless given. The identifier is chosen by the caller, so it must not repeat
    // within a test.
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES (" +
         std::to_string(id) + ", 100, 9, " + std::to_string(almoxarifado) + ", 101, 11, " + std::to_string(valor) +
         ")");
    // Assigning VALOR to itself changes nothing; it only gives the SET list a first entry, so that
    // extra can start with a comma. This lets a test overwrite a key that the insert fixed, for
    // instance the commitment with NULL.
    if (!extra.empty())
      Exec("UPDATE TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = VALOR" + extra +
           " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = " + std::to_string(id));
  }
  // Counts the stored lines of the whole invoice, whatever their material or warehouse, so a line
  // written under wrong keys is still noticed. Lines that exist only in the editor's dataset do
  // not count.
  int NumeroLinhas() {
    return Valor("SELECT COUNT(*) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 100")
        .AsInteger();
  }
  /// The refusals a line editor's session answers, in order, then No to saving it on leaving.
  static std::vector<std::pair<int, std::string>> Recusas(std::initializer_list<std::string> mensagens) {
    // Recusas({"Valor maior que saldo"}) gives OK for that text and then No for "Dados alterados".
    // The texts may be fragments of the real messages. Use it only when the line was changed and
    // is abandoned; a line that was saved or left untouched asks no closing question, and the
    // extra answer would stay pending.
    std::vector<std::pair<int, std::string>> r;
    for (const std::string& m : mensagens) r.emplace_back(mrOk, m);
    r.emplace_back(mrNo, "Dados alterados");
    return r;
  }
  /// The item editor on the stored item: `acao` (Adiciona by default), `linha` in the line editor
  /// with the dialogs it answers, then Sair answering No to any closing question.
  void Sessao(TScriptedDriver& script, const TScriptedDriver::Action& linha,
              const TScriptedDriver::Action& acao = nullptr,
              const std::vector<std::pair<int, std::string>>& respostas = {}) {
    // The action on the item editor plays first although it is the later parameter. Its click
    // opens the line editor modally, so linha runs inside that click, and code after the click in
    // acao sees the line already stored or abandoned. With a null linha no line editor step is
    // registered.
    script.On(kItem, acao ? acao : [](TCustomForm& f) { Clica(f, "b_add_obj_custo_empenho"); });
    if (linha) script.On(kLinha, linha);
    for (const auto& [r, texto] : respostas) script.Reply(r, texto);
    script.On(kItem, [this, &script](TCustomForm& f) { SaiSemGravar(script, f, Q()); });
    // The session runs entirely inside this call and returns once the item editor is closed. Done
    // then fails the test if a registered step or answer was not used, so a dialog that never
    // appeared is caught as well.
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The line editor's Grava refused with `mensagem`; it stays open and is left without saving.
  static void GravaRecusada(TCustomForm& f, const std::string& mensagem) {
    // The transcript is cleared so that the exact comparison covers this one click. The form must
    // still be showing afterwards, since a refused save may not close it; the caller has to leave
    // it with B_Sair.
    ClearTranscript();
    Clica(f, "B_Grava");
    EXPECT_EQ(Mensagens(), mensagem);
    EXPECT_TRUE(f.Showing());
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

// ---- totals -----------------------------------------------------------------------------------------

struct CasoTotal {
  const char* nome;
  const char* cabecalho;  ///< SET of the invoice
  int item;               ///< the item whose totals are read
  double distribuido, aDistribuir;
};

// Item 1 is worth 1000 + 20 + 30 = 1050 before discounts, and the line stored for it takes 400.
// Each case therefore shows in A_DISTRIBUIR which discount was applied and whose lines were
// counted.
TEST_F(DistribuicaoItem, Totais) {
  const CasoTotal casos[] = {
      // the note's discount shared by the merchandise: 1050 - 100 x 1000 / 2000 - 400
      {"desconto da nota", "DESCONTOS = 100, TOTAL_PRODUTOS = 2000, VALOR_SERVICO = 0", 1, 400, 600},
      // another item carries its own discount: the note's is not shared
      {"desconto de outro item", "DESCONTOS = 100, TOTAL_PRODUTOS = 2000, VALOR_SERVICO = 0", 1, 400, 650},
      // the other warehouse's item has its own lines: none
      {"outro almoxarifado", "DESCONTOS = 0", 2, 0, 700},
  };
  for (const CasoTotal& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cases reuse the same item and line identifiers, so both tables are emptied before each
    // one.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
    Exec(std::string("UPDATE TALVO_MAT.NOTA_ENTRADA SET ") + c.cabecalho + " WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Item(1, 9, 9, ", VALOR_TOTAL = 1000, DESPESAS_ACESSORIAS = 20, VALOR_FRETE = 30, VALOR_MERCADORIA = 1000");
    Item(2, 9, 12, ", VALOR_TOTAL = 700, VALOR_MERCADORIA = 700");
    // The expected value 650 marks the one case that needs a third item. Its own discount of 5
    // keeps the invoice's 100 from being shared, so item 1 stays at 1050 - 400 = 650 instead of
    // 600.
    if (c.aDistribuir == 650) Item(3, 8, 9, ", VALOR_TOTAL = 400, VALOR_MERCADORIA = 400, VALOR_DESCONTO_ITEM = 5");
    Linha(1, 400);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(c.item)));
    // No session is running, so the editor is given its item dataset by hand before the totals are
    // read. It is set back to null at the end of the case, as the editor was before.
    editor->MainTable = &Q();
    editor->ReabreTotalCusto();
    EXPECT_DOUBLE_EQ(editor->Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO").AsFloat(), c.distribuido);
    EXPECT_DOUBLE_EQ(editor->Q_Total_Custo->FieldByName("A_DISTRIBUIR").AsFloat(), c.aDistribuir);
    editor->MainTable = nullptr;
  }
}

// ---- adding lines -----------------------------------------------------------------------------------

// Nothing distributed: the line proposes the whole value, is stored with the item's keys, and the
// material is locked while the item has lines.
TEST_F(DistribuicaoItem, AdicionaPropoeOSaldo) {
  ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250");
  TScriptedDriver script;
  // With nothing distributed the whole 250 is proposed. In this form DBEdit2 holds the commitment,
  // DBEdit1 the cost object and DBEdit3 the value. Moving the focus to the value leaves the code
  // field, and that exit is what looks up and fills the description checked below.
  Sessao(script, [this](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes da Distribuição Financeira");
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("VALOR").AsFloat(), 250) << "A_DISTRIBUIR";
    EXPECT_FALSE(editor->F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->DBEdit4->Visible())
        << "no asset line for the category";
    UserType(f, "DBEdit2", "101");
    UserType(f, "DBEdit1", "11");
    UserFocus(f, "DBEdit3");
    EXPECT_EQ(Linhas().FieldByName("DESCRICAO_EMPENHO").AsString(), "MANUTENÇÃO DE MÁQUINAS");
    UserClick(f, "B_Grava");
  }, [this](TCustomForm& f) {
    Clica(f, "b_add_obj_custo_empenho");
    // The click above returned only after the line editor had saved and closed, so the locks are
    // read with the line already in place.
    EXPECT_FALSE(editor->DBEdit1->Enabled()) << "the material is locked by its line";
    EXPECT_FALSE(editor->b_fornecedor->Enabled());
  });
  EXPECT_EQ(NumeroLinhas(), 1);
  // The WHERE clause carries the item's material and warehouse and the two typed codes, so the
  // value is found only if the line was stored under exactly these keys.
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_MATERIAL = 9 "
                         "AND CODIGO_ALMOXARIFADO = 9 AND CODIGO_EMPENHO = 101 AND CODIGO_OBJETO_CUSTO = 11")
                       .AsFloat(),
                   250);
}

// Nothing left (and something distributed): the warning, no line editor.
TEST_F(DistribuicaoItem, AdicionaSemSaldo) {
  ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250");
  Linha(1, 250);
  TScriptedDriver script;
  // The stored line takes all of the 250, so the balance is 0 and the click must end at the
  // warning. A null line step means that no line editor is expected. The count below still has to
  // be the one line stored beforehand.
  Sessao(script, nullptr);
  EXPECT_NE(Mensagens().find("Não há mais Saldo a ser Distribuído!!!"), std::string::npos) << Mensagens();
  EXPECT_EQ(NumeroLinhas(), 1);
}

// The balance: the limit to the cent is accepted, a cent more refused (the editor stays on the line).
TEST_F(DistribuicaoItem, SaldoAoCentavo) {
  for (const auto& [valor, aceito] : {std::pair{"510,01", false}, std::pair{"510", true}}) {
    SCOPED_TRACE(valor);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
    // the item's expenses and freight are its share of the invoice's
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1000, DESPESAS_ACESSORIAS = 20, FRETE = 30");
    // SetUp opened the header while its expenses and freight were still zero. The product total of
    // 1000 equals the item's merchandise, so this single item carries the full 20 and 30.
    cabecalho.Close();
    cabecalho.Open();
    // The item is worth 1000 + 20 + 50 + 30 + 10 = 1110. The stored line takes 600, which leaves
    // 510: "510" fits exactly, and "510,01" is one cent too much.
    ItemGuardado(1, ", VALOR_TOTAL = 1110, VALOR_MERCADORIA = 1000, DESPESAS_ACESSORIAS = 20, VALOR_IPI = 50, "
                    "VALOR_FRETE = 30, VALOR_ICMS_ST = 10");
    Linha(1, 600);
    TScriptedDriver script;
    // The two loop values are copied into the lambda by name because C++17 does not allow a
    // structured binding to be captured directly.
    Sessao(script, [&, valor = valor, aceito = aceito](TCustomForm& f) {
      UserType(f, "DBEdit3", valor);  // the user's decimal comma
      UserType(f, "DBEdit2", "101");
      UserFocus(f, "DBEdit3");
      if (aceito) {
        ClearTranscript();
        UserClick(f, "B_Grava");
        EXPECT_EQ(Mensagens(), "");
        return;
      }
      GravaRecusada(f, "Valor maior que saldo a ser Distribuído!!!");
      // The insert state shows that the refused save neither posted nor cancelled the line, so the
      // user could correct the value. Leaving then asks about the changed line, which is why the
      // refused case expects the closing question and the accepted one does not.
      EXPECT_EQ(Linhas().State(), TDataSetState::dsInsert) << "the line stays in edit";
      UserClick(f, "B_Sair");
    }, nullptr, aceito ? std::vector<std::pair<int, std::string>>{} : Recusas({"Valor maior que saldo"}));
    EXPECT_EQ(NumeroLinhas(), aceito ? 2 : 1);
  }
}

// A warehouse that does not stock the material: its message, the direct application cleared, nothing stored.
TEST_F(DistribuicaoItem, AdicionaAlmoxarifadoRecusado) {
  // Material 8 with warehouse 9 is the pair that the stock check refuses. The item starts with
  // direct application on, so the cleared box at the end is a real change and not its initial
  // state.
  ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250, APLICACAO_DIRETA = 1", 8);
  TScriptedDriver script;
  Sessao(script, nullptr, [this](TCustomForm& f) {
    EXPECT_TRUE(editor->cbTipoAplicacao->Checked());
    Clica(f, "b_add_obj_custo_empenho");
    EXPECT_NE(Mensagens().find("desativado para o Material 8"), std::string::npos) << Mensagens();
    EXPECT_FALSE(editor->cbTipoAplicacao->Checked());
  });
  EXPECT_EQ(NumeroLinhas(), 0);
}

// The item is stored with its whole chain but without the checks of the lines being added; a
// refusal of the chain ends the action with nothing written.
TEST_F(DistribuicaoItem, ItemGravadoAntes) {
  ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250");
  int cadeia = 0;
  bool estoqueZero = true;  // the record editor's check of the stock quantity, as the chain refuses it
  // Makes the CIAP check fail on purpose. The post handler below aborts silently when it does, so
  // the chain can reach the stock message only if the add action suspends this check while it
  // stores the item.
  editor->validaSomaParcelaCIAPBem = [] { return false; };
  // Stands in for the record editor's chain, in order: the CIAP check, the check of the
  // distributed lines, then the stock quantity. It counts its runs in cadeia and reads estoqueZero
  // through a reference, so the test can switch from refusal to acceptance between the two
  // sessions.
  itens->BeforePostItem = [&](platform::db::TDataSet&) {
    ++cadeia;
    if (!editor->validaSomaParcelaCIAPBem()) platform::Abort();
    if (!itens->Verifica_RateioItem(editor->Q_Objeto_Custo_Empenho, false)) platform::Abort();
    if (estoqueZero) {
      MessageDlg("Quantidade de estoque deve ser maior que ZERO!", TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
  };
  TScriptedDriver script;
  Sessao(script, nullptr, [this](TCustomForm& f) {
    // DBEdit46 is the freight. Changing it gives the item something unsaved, so the database shows
    // later whether the item was written. Focusing DBEdit13 only leaves the field so that the
    // value reaches the record.
    UserType(f, "DBEdit46", "9");
    UserFocus(f, "DBEdit13");
    ClearTranscript();
    Clica(f, "b_add_obj_custo_empenho");
    EXPECT_EQ(Mensagens(), "Quantidade de estoque deve ser maior que ZERO!") << "the lines' sum is not checked";
    // After the refusal the item is still being edited with its freight unsaved, and the CIAP
    // check fails again as the test set it, which shows that the suspension was undone on the
    // failing path too. It is then replaced by one that passes.
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_FALSE(editor->validaSomaParcelaCIAPBem()) << "the CIAP check is back";
    editor->validaSomaParcelaCIAPBem = [] { return true; };
  });
  EXPECT_EQ(cadeia, 1);
  EXPECT_TRUE(ColunaItem(1, "VALOR_FRETE").IsClear()) << "nothing written";
  // The flag for the check of the lines must be on again after the abort; left off, later saves of
  // the item would skip that check.
  EXPECT_TRUE(itens->VerificaRateio);
  // accepted by the chain, the item is stored first, its freight with it
  estoqueZero = false;
  itens->Abre(100);
  TScriptedDriver outro;
  Sessao(outro, [](TCustomForm& f) {
    UserType(f, "DBEdit2", "101");
    UserFocus(f, "DBEdit3");
    UserClick(f, "B_Grava");
  }, [](TCustomForm& f) {
    UserType(f, "DBEdit46", "9");
    UserFocus(f, "DBEdit13");
    ClearTranscript();
    Clica(f, "b_add_obj_custo_empenho");
  });
  EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_FRETE").AsFloat(), 9);
  EXPECT_EQ(NumeroLinhas(), 1);
  // One run for the refused attempt and one for the accepted one: storing the line and leaving the
  // editor do not run the item's chain again.
  EXPECT_EQ(cadeia, 2);
}

// ---- the line checks ----------------------------------------------------------------------------------

class ChecagensLinha : public DistribuicaoItem {
 protected:
  void SetUp() override {
    DistribuicaoItem::SetUp();
    // The category makes the asset mandatory. CAM-1 is in use, CAM-2 is written off, and MAQ-9 is
    // written off and tied to cost object 12, so that choosing this cost object alone can be
    // refused. None of the others has a cost object.
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET INFORMAR_EQUIPAMENTO_ITEM = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9",
        "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA) VALUES (71, 'CAM-1', 'CAMINHÃO', 1)",
        "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, DATA_BAIXA) "
        "VALUES (72, 'CAM-2', 'CAMINHÃO VELHO', 1, TO_DATE('01/01/2024', 'DD/MM/YYYY'))",
        "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, DATA_BAIXA) "
        "VALUES (73, 'MAQ-9', 'MÁQUINA BAIXADA', 1, 12, TO_DATE('01/01/2024', 'DD/MM/YYYY'))",
        "INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM, ATIVO_INATIVO, NUMERO_PLACA) "
        "VALUES (1, 71, 'A', 'ABC1D23')",
        "INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM, ATIVO_INATIVO) VALUES (2, 72, 'A')",
    };
    for (const char* l : linhas) Exec(l);
    // The converted quantity of 4 is what the maintenance test later expects as the proposed
    // quantity of the order.
    ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250, QUANTIDADE_CONVERSAO = 4");
  }
  /// The line typed, saved, refused with `mensagem`, then left.
  /// `alterada`: the line holds more than its defaults, so leaving asks about it.
  void Recusada(const std::function<void(TCustomForm&)>& digita, const std::string& mensagem, bool alterada = true) {
    TScriptedDriver script;
    Sessao(script, [&](TCustomForm& f) {
      digita(f);
      GravaRecusada(f, mensagem);
      // An untouched line closes without a question, so only the refusal is answered. A changed
      // one also needs the No of Recusas. The wrong choice of alterada shows up as an unanswered
      // dialog or an unused answer.
      UserClick(f, "B_Sair");
    }, nullptr, alterada ? Recusas({mensagem}) : std::vector<std::pair<int, std::string>>{{mrOk, mensagem}});
    EXPECT_EQ(NumeroLinhas(), 0);
  }
  // Writes to the dataset and not to the edit, so the edit's exit handler does not run and cannot
  // refuse or complete the value first.
  void Campo(const char* nome, const Variant& v) { Linhas().FieldByName(nome).SetValue(v); }
};

TEST_F(ChecagensLinha, BemObrigatorioEBaixado) {
  Recusada([](TCustomForm&) {}, "É obrigatório a escolha um patrimônio.!", false);
  Recusada([this](TCustomForm&) { Campo("CODIGO_BEM", Variant("CAM-2")); },
           "OPERAÇÃO NÃO PERMITIDA! O Bem informado já foi baixado. Por favor verifique.");
  // CAM-1 passes the check of the asset itself. The refusal comes from cost object 12, because the
  // asset tied to it, MAQ-9, is written off.
  Recusada(
      [this](TCustomForm&) {
        Campo("CODIGO_BEM", Variant("CAM-1"));
        Campo("CODIGO_OBJETO_CUSTO", Variant(12));
      },
      "OPERAÇÃO NÃO PERMITIDA! O Objeto de Custo informado está vinculado a um Bem que já foi baixado. Por favor "
      "verifique.");
}

TEST_F(ChecagensLinha, Combustivel) {
  // Names family 1, group 1 as the fuel group of company 1, which is where SetUp placed the
  // materials. The refusal text asks for both quantity and mileage, and here only the quantity of
  // 10 is given, so one of the two is not enough.
  Exec("INSERT INTO TALVO_FRO.PARAMETRO_EMPRESA (CODIGO_EMPRESA, CODIGO_GRUPO_COMBUSTIVEL, "
       "CODIGO_FAMILIA_COMBUSTIVEL) VALUES (1, 1, 1)");
  Recusada(
      [this](TCustomForm& f) {
        EXPECT_TRUE(editor->F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->gpbFrotas->Visible());
        EXPECT_EQ(f.Height(), 352);
        Campo("CODIGO_BEM", Variant("CAM-1"));
        Campo("QUANTIDADE_COMBUSTIVEL", Variant(10));
      },
      "O Material pertence a um Grupo da Família combustível. \rOs campos Quantidade e KM Atual são obrigatórios!");
}

TEST_F(ChecagensLinha, OrdensDeManutencao) {
  // The rows link invoice 100 to purchase order 2024/5, that order to purchase process 2024/8, and
  // the process through a request to maintenance order 31. Order 32 exists but hangs on nothing,
  // so it is a valid order that does not belong to this invoice. The mandatory asset is switched
  // off so that its refusal does not come first.
  const char* const linhas[] = {
      "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_OS_MNT_APLICACAO_DIRETA = 1, TIPO_OS_APLICACAO_DIRETA = 'M', "
      "INFORMAR_EQUIPAMENTO_ITEM = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9",
      "INSERT INTO TALVO_MAN.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, DESCRICAO_ORDEM_SERVICO) VALUES (31, 'BOMBA')",
      "INSERT INTO TALVO_MAN.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, DESCRICAO_ORDEM_SERVICO) VALUES (32, 'MOTOR')",
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, ANO_PROCESSO_COMPRA, "
      "NUMERO_PROCESSO_COMPRA) VALUES (2024, 5, 2024, 8)",
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
      "VALUES (100, 2024, 5)",
      "INSERT INTO TALVO_MAT.PROCESSO_COMPRA (ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA) VALUES (2024, 8)",
      "INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA, "
      "SEQUENCIAL_ORDEM_SERVICO) VALUES (1, 2024, 8, 31)",
  };
  for (const char* l : linhas) Exec(l);
  cabecalho.Close();
  cabecalho.Open();
  // the purchase orders' maintenance order and the item's quantity are proposed
  TScriptedDriver script;
  Sessao(script, [this](TCustomForm& f) {
    EXPECT_TRUE(editor->F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->grpManutencaoIndustrial->Visible());
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").AsFloat(), 31);
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("QUANTIDADE_OS_MANUTENCAO").AsFloat(), 4);
    EXPECT_EQ(Linhas().FieldByName("DESC_ORDEM_SERVICO").AsString(), "BOMBA");
    // The three refusals also fix the order of the checks. Order 32 with quantity 4 fails for not
    // belonging to the invoice; with quantity 0 the quantity is reported although the order is
    // still 32; with no order the missing order is reported although the quantity is still 0.
    Campo("NUM_OS_MANUTENCAO_INDUSTRIAL", Variant(32));
    GravaRecusada(f, "Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do "
                     "item que esteja relacionado com as Orden(s) de Compra(s) informado(s) na Nota de Entrada!");
    Campo("QUANTIDADE_OS_MANUTENCAO", Variant(0));
    GravaRecusada(f, "Atenção! A categoria exige que seja informada a quantidade executada da ordem de serviço na "
                     "distribuição financeira do item!");
    Linhas().FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").Clear();
    GravaRecusada(f, "Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do "
                     "item!");
    UserClick(f, "B_Sair");
  }, nullptr, Recusas({"Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do item que",
                       "Atenção! A categoria exige que seja informada a quantidade",
                       "Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do item!"}));
  // a closed invoice ("F") skips the order checks
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  cabecalho.Close();
  cabecalho.Open();
  // Here the line is posted without any form. The datasets that a session would open are reopened
  // by hand, after the header has been read again with its closed status.
  Linhas().Close();
  editor->MainTable = &Q();
  editor->ReabreDistribuicao();
  editor->ReabreTotalCusto();
  Linhas().Insert();
  Linhas().FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").Clear();
  Linhas().Post();
  // Browse state means that the post went through without an order. The line was only meant to
  // pass the check, so the pending update is then cancelled and not stored.
  EXPECT_EQ(Linhas().State(), TDataSetState::dsBrowse);
  Linhas().CancelUpdates();
  editor->MainTable = nullptr;
}

// The asset code: unknown and inactive refused; a found asset or the code 0 brings its cost object
// (none: 0, which the cost object's own check refuses until the user gives one).
TEST_F(ChecagensLinha, CodigoDoBem) {
  // CAM-3 is not written off; it is refused only because its equipment row is marked inactive.
  Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA) VALUES (74, 'CAM-3', 'PARADO', 1)");
  Exec("INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM, ATIVO_INATIVO) VALUES (3, 74, 'I')");
  const std::string semObjeto = "Objeto Custo não cadastrado ou não permitido para o usuário ou não está Ativo!";
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    // Types a code, leaves the field and returns the messages of that exit, with an empty text for
    // an accepted code. The exit handler may abort after its message, and the abort is swallowed
    // so that the next code can be tried in the same session.
    auto sai = [&](const char* edit, const char* texto) {
      ClearTranscript();
      UserType(f, edit, texto);
      try {
        UserFocus(f, "DBEdit3");
      } catch (const platform::EAbort&) {
      }
      return Mensagens();
    };
    EXPECT_EQ(sai("DBEdit2", "101"), "");
    EXPECT_EQ(sai("DBEdit4", "XX-9"), "ATENÇÃO: O Bem não foi localizado !");
    EXPECT_EQ(sai("DBEdit4", "CAM-3"), "ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!");
    // CAM-1 is found and its description filled, but it has no cost object, so 0 is put in that
    // field and the message comes from the cost object's check. Giving 11 settles it, and asset
    // code 0 then resets the field to 0 and brings the same message back.
    EXPECT_EQ(sai("DBEdit4", "CAM-1"), semObjeto);
    EXPECT_EQ(Linhas().FieldByName("DESCRICAO_BEM").AsString(), "CAMINHÃO");
    EXPECT_EQ(sai("DBEdit1", "11"), "");
    EXPECT_EQ(sai("DBEdit4", "0"), semObjeto);
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("CODIGO_OBJETO_CUSTO").AsFloat(), 0);
    // Cost object 12 is accepted on leaving the field although its asset is written off; that
    // refusal belongs to the save, as BemObrigatorioEBaixado shows.
    EXPECT_EQ(sai("DBEdit1", "12"), "");
    UserClick(f, "B_Sair");
  }, nullptr,
         {{mrOk, "ATENÇÃO: O Bem não foi"}, {mrOk, "ATENÇÃO: O Bem encontra-se"}, {mrOk, "Objeto Custo não"},
          {mrOk, "Objeto Custo não"}, {mrNo, "Dados alterados"}});
}

}  // namespace
}  // namespace entry_invoice::teste

namespace entry_invoice::teste {
namespace {

// ---- the line editor ----------------------------------------------------------------------------------

class EditorLinha : public DistribuicaoItem {
 protected:
  void SetUp() override {
    DistribuicaoItem::SetUp();
    ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250");
  }
  TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo& L() {
    return *editor->F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo;
  }
  /// The code typed into the line's commitment and left: the transcript of that exit.
  std::string Empenho(TCustomForm& f, const char* codigo) {
    ClearTranscript();
    UserType(f, "DBEdit2", codigo);
    try {
      UserFocus(f, "DBEdit3");
    } catch (const platform::EAbort&) {
    }
    return Mensagens();
  }
};

// Classic commitments: those tied to a cost object of the session's user, for the note's company.
TEST_F(EditorLinha, EmpenhoDoUsuario) {
  // Commitment 104 is active, financial and tied to the note's company, but its one cost object,
  // 14, belongs to another employee. The user's right to the cost object is thus what gets it
  // refused.
  const char* const linhas[] = {
      "INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO) VALUES ('OUTRO', 2)",
      "INSERT INTO TALVO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (14, 'FROTA', 1)",
      "INSERT INTO TALVO_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (14, 2)",
      "INSERT INTO TALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, "
      "CODIGO_GRUPO_EMPENHO) VALUES (104, 'COMBUSTÍVEIS', 1, 1, 1)",
      "INSERT INTO TALVO_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO) VALUES (1, 104, 14)",
  };
  for (const char* l : linhas) Exec(l);
  const std::string recusa =
      "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não "
      "ser um empenho financeiro! Verifique no cadastro de empenho!";
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_EQ(Empenho(f, "104"), recusa) << "another user's cost object";
    EXPECT_EQ(Empenho(f, "103"), recusa) << "a revenue group";
    EXPECT_EQ(Empenho(f, "102"), "");
    EXPECT_EQ(Linhas().FieldByName("DESCRICAO_EMPENHO").AsString(), "FRETES SOBRE COMPRAS");
    // the cost object must be tied to the commitment: 12 is not, for 102
    ClearTranscript();
    // Cost object 12 exists and is accepted under commitment 101 in the asset code test, so this
    // refusal depends on commitment 102 and not on the cost object alone.
    UserType(f, "DBEdit1", "12");
    try {
      UserFocus(f, "DBEdit3");
    } catch (const platform::EAbort&) {
    }
    EXPECT_EQ(Mensagens(), "Objeto Custo não cadastrado ou não permitido para o usuário ou não está Ativo!");
    UserType(f, "DBEdit1", "11");
    UserFocus(f, "DBEdit3");
    EXPECT_EQ(Linhas().FieldByName("DESCRICAO_OBJETO_CUSTO").AsString(), "ABATE");
    // The saved line closes without a question, so the answers below hold the three refusals and
    // no final No.
    UserClick(f, "B_Grava");
  }, nullptr,
         {{mrOk, "Este empenho"}, {mrOk, "Este empenho"}, {mrOk, "Objeto Custo não cadastrado"}});
  EXPECT_EQ(NumeroLinhas(), 1);
}

// Direct application: the material group's commitment, or any active one when the group allows all.
TEST_F(EditorLinha, AplicacaoDireta) {
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET APLICACAO_DIRETA = 1");
  // The group of the fixture's material prescribes commitment 101 and does not open the other
  // accounts, so 102 must be refused at first. The item dataset is reopened below to pick up the
  // direct application just set.
  Exec("INSERT INTO TALVO_MAT.GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPENHO, PERMITE_TODAS_CONTAS_CONSUMO) "
       "VALUES (1, 1, 101, 0)");
  itens->Abre(100);
  const std::string recusa =
      "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou pode não estar no grupo famila deste "
      "material! Verifique o cadastro de Conta Contábil!";
  std::string listados;
  TScriptedDriver script;
  // The script is written out instead of using Sessao because the search form opens from within
  // the line editor, and the item is left unchanged, so its leaving step is a plain click.
  script.On(kItem, [](TCustomForm& f) { Clica(f, "b_add_obj_custo_empenho"); });
  script.On(kLinha, [&](TCustomForm& f) {
    EXPECT_EQ(Empenho(f, "102"), recusa);
    EXPECT_EQ(Empenho(f, "101"), "");
    // The permission is changed while the line editor is open, and the next exit already follows
    // it: the group is read at each exit and not kept from the opening.
    Exec("UPDATE TALVO_MAT.GRUPO SET PERMITE_TODAS_CONTAS_CONSUMO = 1");
    EXPECT_EQ(Empenho(f, "103"), "") << "all accounts: a revenue commitment passes the exit";
    UserClick(f, "b_empenho");
  });
  script.Reply(mrOk, "Esta conta contábil");
  // the look-up lists only those of expense groups
  script.On("F_PesquisaGlobal", [&](TCustomForm&) {
    // Collects the second column of each row offered, then cancels so that no commitment is
    // chosen. Control returns to the line editor, where the second step registered for it leaves.
    auto& q = *core::F_PesquisaGlobal->Query;
    for (q.First(); !q.Eof(); q.Next()) listados += q.Fields(1).AsString() + ";";
    core::F_PesquisaGlobal->B_CancelaClick(nullptr);
  });
  script.On(kLinha, [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  script.Reply(mrNo, "Dados alterados");
  script.On(kItem, [](TCustomForm& f) { UserClick(f, "B_Sair"); });  // the item itself unchanged
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // every active commitment of an expense group, not the revenue one
  EXPECT_EQ(listados.rfind("101;102;", 0), 0u) << listados;
  // The list gets a leading semicolon so that its first entry is also enclosed. Searching for
  // ";103;" then matches the whole code only, not a longer code that ends in 103.
  EXPECT_EQ((";" + listados).find(";103;"), std::string::npos) << listados;
}

// Unified chart: the account prescribes, frees or clears the cost object; the save checks both.
TEST_F(EditorLinha, PlanoUnificado) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1");
  Exec("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)");
  TScriptedDriver script;
  Sessao(script, [this](TCustomForm& f) {
    // The three accounts cover the three outcomes: 3110101 has one cost object, which is filled in
    // and locked; 3110103 has none, so the field is emptied and locked; 3110102 has two, so the
    // choice is opened to the user.
    EXPECT_EQ(Empenho(f, "3110101"), "");
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("CODIGO_OBJETO_CUSTO").AsFloat(), 11) << "its one cost object";
    EXPECT_FALSE(L().b_objeto_custo->Enabled());
    EXPECT_TRUE(L().DBEdit1->ReadOnly());
    EXPECT_EQ(Empenho(f, "3110103"), "");
    EXPECT_TRUE(Linhas().FieldByName("CODIGO_OBJETO_CUSTO").IsNull()) << "no cost centre";
    EXPECT_TRUE(L().DBEdit1->ReadOnly());
    EXPECT_EQ(Empenho(f, "3110102"), "");
    EXPECT_TRUE(L().b_objeto_custo->Enabled()) << "two cost objects: the user picks";
    // The values are set in the dataset to get past the exits and reach the save's own checks.
    // Cost object 13 is refused for account 3110102. With account 31101 the cost object is still
    // 13, yet the account is reported, so the account is checked first.
    Linhas().FieldByName("CODIGO_OBJETO_CUSTO").SetAsInteger(13);
    GravaRecusada(f, "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ");
    Linhas().FieldByName("CODIGO_EMPENHO").SetAsInteger(31101);
    GravaRecusada(f, "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
                     "necessário configurá-la no cadastro de Plano de Contas! ");
    UserClick(f, "B_Sair");
  }, [this](TCustomForm& f) {
    EXPECT_TRUE(editor->Panel5->Visible());
    EXPECT_EQ(editor->cxGridDistribuicaoDBTableView1->GetColumnByFieldName("CODIGO_EMPENHO")->Caption,
              "Conta Contábil");
    Clica(f, "b_add_obj_custo_empenho");
  }, Recusas({"Objeto de Custo não permitido", "Conta Contábil inválida"}));
  EXPECT_EQ(NumeroLinhas(), 0);
}

// "&Novo" saves the line and starts another; with nothing left it refuses.
TEST_F(EditorLinha, NovoSemSaldo) {
  TScriptedDriver script;
  Sessao(script, [this](TCustomForm& f) {
    UserType(f, "DBEdit2", "101");
    UserFocus(f, "DBEdit3");
    // The first line took the proposed 250 and this click stored it, which is why one line remains
    // at the end. The new line then starts with 0, and a second click meets the empty balance and
    // is refused.
    UserClick(f, "B_Novo");
    EXPECT_EQ(Linhas().State(), TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(Linhas().FieldByName("VALOR").AsFloat(), 0) << "nothing left to propose";
    ClearTranscript();
    Clica(f, "B_Novo");
    EXPECT_EQ(Mensagens(), "Não há mais Saldo a ser Distribuído!!!");
    UserClick(f, "B_Sair");  // the new line holds only its defaults: no question
  }, nullptr, {{mrOk, "Não há mais Saldo"}});
  EXPECT_EQ(NumeroLinhas(), 1);
}

// A line from a trip expense opens locked but for its maintenance fields.
TEST_F(EditorLinha, LinhaDeDespesaTravada) {
  Linha(1, 100);
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, "
       "ID_OBJETO_CUSTO_ITEM_ENTRADA) VALUES (1, 7, 1)");
  TScriptedDriver script;
  Sessao(script, [this](TCustomForm& f) {
    for (TDBEdit* e : {L().DBEdit1, L().DBEdit2, L().DBEdit3, L().DBEdit4, L().edtQuantidadeComb, L().edtKMAtual}) {
      EXPECT_FALSE(e->Enabled()) << e->Name();
      EXPECT_EQ(e->Font().Color, clNavy);
    }
    for (TSpeedButton* b : {L().b_empenho, L().b_equipamento, L().b_objeto_custo}) EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(L().DBEditQTOS->Enabled());
    UserClick(f, "B_Sair");
  }, [](TCustomForm& f) { Clica(f, "b_modify_obj_custo_empenho"); });
}

// Every line is listed, with an empty or unknown commitment too: it counts, so it must be seen and deletable.
TEST_F(EditorLinha, LinhasSemEmpenhoListadas) {
  Linha(1, 10);
  Linha(2, 20, ", CODIGO_EMPENHO = NULL");
  Linha(3, 30, ", CODIGO_EMPENHO = 999");
  Linha(4, 40, "", 12);  // another warehouse
  // The lines of warehouse 9 add up to 10 + 20 + 30 = 60 in the footer; the 40 of warehouse 12
  // must stay out. The list has to keep lines whose commitment matches no row, which a plain inner
  // join to the commitments would drop.
  editor->MainTable = &Q();
  editor->ReabreDistribuicao();
  EXPECT_EQ(Linhas().RecordCount(), 3);
  EXPECT_EQ(editor->cxGridDistribuicaoDBTableView1->FooterSummaryText(0), "60,00");
  editor->MainTable = nullptr;
}

// Exclui frees the line's trip expense in the delete's transaction: both or neither.
TEST_F(EditorLinha, ExcluiLiberaDespesa) {
  Linha(1, 100);
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, "
       "ID_OBJETO_CUSTO_ITEM_ENTRADA) VALUES (1, 7, 1)");
  auto ligada = [this] {
    return !Valor("SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA FROM TALVO_FIS.CTE_VIAGEM_DESPESA "
                  "WHERE ID_CTE_VIAGEM_DESPESA = 1").IsClear();
  };
  int falhas = 0;
  // Each round makes the n-th write of the delete fail and moves on to the next, until a round has
  // no failing write and the line is gone. The limit of 10 stops the loop should the delete never
  // succeed.
  for (int n = 1; NumeroLinhas() == 1 && n < 10; ++n) {
    SCOPED_TRACE(n);
    TScriptedDriver script;
    bool falhou = false;
    script.On(kItem, [&](TCustomForm& f) {
      // The material is locked because a line exists. After the click it must be free exactly when
      // the delete succeeded, so a rolled-back delete leaves the lock in place.
      EXPECT_FALSE(editor->DBEdit1->Enabled());
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "b_exc_obj_custo_empenho");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      EXPECT_EQ(editor->DBEdit1->Enabled(), !falhou) << "the material follows the lines";
      UserClick(f, "B_Sair");
    });
    script.Reply(mrYes, "Deseja excluir registro?");
    script.Reply(mrNo, "Dados alterados");
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    // Checked after every round, failed or not: a line without its link would let the expense be
    // imported again, and a link without its line would leave the expense blocked.
    EXPECT_EQ(NumeroLinhas() == 1, ligada()) << "line and link together";
    falhas += falhou;
  }
  EXPECT_EQ(NumeroLinhas(), 0);
  EXPECT_FALSE(ligada());
  EXPECT_GE(falhas, 2) << "the release and the delete each failed once";
  EXPECT_EQ(Orfaos(*session), "");
}

// ---- the distribution table and the recomputation -------------------------------------------------------

TEST_F(EditorLinha, TabelaDeRateio) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 91.01, VALOR_MERCADORIA = 91.01");  // freight 9 typed below
  itens->Abre(100);
  TScriptedDriver script;
  script.On(kItem, [this](TCustomForm& f) {
    UserType(f, "DBEdit46", "9");
    UserFocus(f, "DBEdit13");
    // The three keys fail in different ways: not a number, not a whole number, and a number
    // without a table. The transcript is cleared after the field is left, so the message compared
    // is that of the button.
    for (const auto& [chave, mensagem] : {std::pair{"x1", "'x1' não é um número de tabela de rateio válido."},
                                          std::pair{"1,5", "'1,5' não é um número de tabela de rateio válido."},
                                          std::pair{"99", "Tabela de rateio 99 não cadastrada!"}}) {
      UserType(f, "Edit2", chave);
      UserFocus(f, "DBEdit13");
      ClearTranscript();
      Clica(f, "SpeedButton2");
      EXPECT_EQ(Mensagens(), mensagem);
    }
    EXPECT_EQ(NumeroLinhas(), 0);
    EXPECT_TRUE(ColunaItem(1, "VALOR_FRETE").IsClear()) << "a bad key writes nothing, the item neither";
    UserType(f, "Edit2", "1");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(editor->Label29->Caption(), "ABATE E DESOSSA");
    // The first click is answered No and the second Yes. The freight is already stored after the
    // No, so the item is saved before the question and refusing the table does not undo it. The
    // answers below stand in the order of the clicks.
    UserClick(f, "SpeedButton2");
    EXPECT_EQ(NumeroLinhas(), 0) << "answered No";
    EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_FRETE").AsFloat(), 9) << "the item stored first";
    UserClick(f, "SpeedButton2");
    EXPECT_EQ(Linhas().RecordCount(), 2);
    EXPECT_FALSE(editor->DBEdit1->Enabled());
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "'x1'").Reply(mrOk, "'1,5'").Reply(mrOk, "Tabela de rateio 99");
  script.Reply(mrNo, "Deseja incluir a Distribuição Financeira com base na Tabela ABATE E DESOSSA?");
  script.Reply(mrYes, "Deseja incluir a Distribuição Financeira com base na Tabela ABATE E DESOSSA?");
  editor->AlteraRegistro(Q());  // the lines are stored at once; the item is left unchanged
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // 60 % of 100.01 rounds half away, the rest goes to the last line
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_OBJETO_CUSTO = 11")
                       .AsFloat(),
                   60.01);
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_OBJETO_CUSTO = 12")
                       .AsFloat(),
                   40);
}

TEST_F(EditorLinha, AtualizaDistribuicao) {
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 200, VALOR_MERCADORIA = 200");
  itens->Abre(100);
  Linha(1, 30);
  Linha(2, 70);
  TScriptedDriver script;
  script.On(kItem, [this](TCustomForm& f) {
    // The stored lines of 30 and 70 add up to 100 while the item is now worth 200. Each keeps its
    // share: 30 x 200 / 100 = 60 and 70 x 200 / 100 = 140.
    editor->AtualizarDistribuicaoFinanceira();
    EXPECT_EQ(Linhas().RecordCount(), 2);
    UserClick(f, "B_Sair");  // the item itself unchanged: no question
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 1")
                       .AsFloat(),
                   60);
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 2")
                       .AsFloat(),
                   140);
}

// ---- the trip-expense import --------------------------------------------------------------------------

class ImportaDespesas : public DistribuicaoItem {
 protected:
  void SetUp() override {
    DistribuicaoItem::SetUp();
    // Ties account 9101 to commitment 101, so an expense on that account gets a commitment when
    // imported. Expenses 2 and 3 are on 9102 and are listed too, although the line made from
    // expense 2 ends up without a commitment.
    Exec("UPDATE TALVO_GER.EMPENHO SET CODIGO_CONTA_CONTABIL = 9101 WHERE CODIGO_EMPENHO = 101");
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO) VALUES (71, 'CAM-1', 'CAMINHÃO')");
    // listed: 1 to 3; another company's account, another supplier, already linked, no account: not
    for (const char* v : {"1, 7, 90, 9101, 11, 71, 10, 100, NULL", "2, 7, 90, 9102, NULL, NULL, NULL, 50, NULL",
                          "3, 8, 90, 9102, NULL, NULL, NULL, 25, NULL", "4, 8, 90, 9201, NULL, NULL, NULL, 1, NULL",
                          "5, 9, 91, 9101, NULL, NULL, NULL, 2, NULL", "6, 9, 90, 9101, NULL, NULL, NULL, 3, 777",
                          "7, 9, 90, NULL, NULL, NULL, NULL, 4, NULL"})
      Exec(std::string("INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, "
                       "CODIGO_FORNECEDOR, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO, ID_BEM, QUANTIDADE, "
                       "DESPESA_VALOR, ID_OBJETO_CUSTO_ITEM_ENTRADA) VALUES (") + v + ")");
    ItemGuardado(1, ", VALOR_TOTAL = 250, VALOR_MERCADORIA = 250");
  }
  /// The list for the item, `acao` played in it.
  void Lista(const TScriptedDriver::Action& acao) {
    // Opens the expense list directly, without the item editor, for supplier 90 and the current
    // item. The modal call returns when the played action is over, so the caller checks the
    // database after this helper.
    auto* lista = Create<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo>(Application);
    lista->Abre(1, 90, Q());
    TScriptedDriver script;
    script.On(kDespesas, acao);
    lista->ShowModal();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    lista->Free();
  }
  static TF_Nota_Entrada_Detalhe_Item_Despesa_Novo& D(TCustomForm& f) {
    return dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo&>(f);
  }
  // Sets the mark through the grid as a user's edit and not in the dataset, so that the form's own
  // reaction, such as the total, takes part. Rows count from 0.
  static void Marca(TCustomForm& f, int linha, int valor) {
    TcxGridDBBandedTableView& v = *D(f).grdClientesDBBandedTableView1;
    v.UserSetValue(linha, v.GetColumnByFieldName("SELECIONADO"), Variant(valor));
  }
  // The expected caption is built with a mask that pads the whole part to eight digits, so a plain
  // "150,00" would not match.
  static std::string Total(double v) { return platform::FormatFloat(",00000000.00", v); }
  // Expense 6 is left out because SetUp links it from the start. The count therefore begins at 0
  // and shows only links made during the test.
  int Ligadas() {
    return Valor("SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM_DESPESA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA IS NOT NULL "
                 "AND ID_CTE_VIAGEM_DESPESA <> 6")
        .AsInteger();
  }
};

// From the item's tab: marks and their total, a value edited before importing; the lines appear in the tab.
TEST_F(ImportaDespesas, MarcasTotalEValorEditado) {
  TScriptedDriver script;
  script.On(kItem, [](TCustomForm& f) {
    ASSERT_TRUE(dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo&>(f).btnDespesa->Enabled());
    UserClick(f, "btnDespesa");
  });
  script.On(kDespesas, [](TCustomForm& f) {
    TF_Nota_Entrada_Detalhe_Item_Despesa_Novo& d = D(f);
    EXPECT_EQ(f.Caption(), "Distribuição Financiera de Despesa");
    ASSERT_EQ(d.Q_ViagemDespesa->RecordCount(), 3);
    EXPECT_EQ(d.ComboCampo->Text(), "Cód. Veiculo");
    EXPECT_EQ(d.ComboBox2->Text(), "Contendo");
    // All three rows are marked and the last is unmarked again, so the total is 100 + 50 = 150.
    // Marking all and inverting then brings it to 0.
    for (int i : {0, 1, 2}) Marca(f, i, 1);
    Marca(f, 2, 0);
    EXPECT_EQ(d.lblTotal->Caption(), Total(150));
    UserClick(f, "btnMarcarTodosImportar");
    UserClick(f, "btnInverterTodosImportar");
    EXPECT_EQ(d.lblTotal->Caption(), Total(0)) << "every listed row unmarked";
    TcxGridDBBandedTableView& v = *d.grdClientesDBBandedTableView1;
    // The value of the second row is changed from 50 to 60 while it is unmarked; once both rows
    // are marked the total is 100 + 60 = 160, so it follows the edited value.
    v.UserSetValue(1, v.GetColumnByFieldName("DESPESA_VALOR"), Variant(60.0));
    Marca(f, 0, 1);
    Marca(f, 1, 1);
    EXPECT_EQ(d.lblTotal->Caption(), Total(160));
    UserClick(f, "btnGravar");
  });
  script.On(kItem, [this](TCustomForm& f) {
    EXPECT_EQ(Linhas().RecordCount(), 2) << "the lines reopened; the one without commitment too";
    EXPECT_FALSE(editor->DBEdit1->Enabled());
    UserClick(f, "B_Sair");  // the item itself unchanged: no question
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O, TALVO_FIS.CTE_VIAGEM_DESPESA D "
                  "WHERE D.ID_OBJETO_CUSTO_ITEM_ENTRADA = O.ID_OBJETO_CUSTO_ITEM_ENTRADA AND O.CODIGO_MATERIAL = 9 "
                  "AND O.CODIGO_ALMOXARIFADO = 9 AND O.SEQUENCIAL_NOTA_ENTRADA = 100")
                .AsInteger(),
            2);
  EXPECT_DOUBLE_EQ(Valor("SELECT O.VALOR FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O, TALVO_FIS.CTE_VIAGEM_DESPESA D "
                         "WHERE D.ID_OBJETO_CUSTO_ITEM_ENTRADA = O.ID_OBJETO_CUSTO_ITEM_ENTRADA "
                         "AND D.ID_CTE_VIAGEM_DESPESA = 2")
                       .AsFloat(),
                   60)
      << "the value as edited";
  EXPECT_DOUBLE_EQ(Valor("SELECT DESPESA_VALOR FROM TALVO_FIS.CTE_VIAGEM_DESPESA WHERE ID_CTE_VIAGEM_DESPESA = 2")
                       .AsFloat(),
                   50)
      << "the expense keeps its own";
  // Reads four fields of the line made from expense 1 in one text: commitment 101, found through
  // account 9101, then the cost object 11, asset 71 and quantity 10 copied from the expense.
  EXPECT_EQ(Valor("SELECT O.CODIGO_EMPENHO || '/' || O.CODIGO_OBJETO_CUSTO || '/' || O.ID_BEM || '/' || "
                  "O.QUANTIDADE_COMBUSTIVEL FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O, TALVO_FIS.CTE_VIAGEM_DESPESA D "
                  "WHERE D.ID_OBJETO_CUSTO_ITEM_ENTRADA = O.ID_OBJETO_CUSTO_ITEM_ENTRADA AND D.ID_CTE_VIAGEM_DESPESA = 1")
                .AsString(),
            "101/11/71/10");
}

// The search reruns for a new value under the same column and operator; a text that is no number is refused.
TEST_F(ImportaDespesas, Pesquisa) {
  Lista([](TCustomForm& f) {
    TF_Nota_Entrada_Detalhe_Item_Despesa_Novo& d = D(f);
    // Chooses column and operator by their visible texts, runs the search and returns the number
    // of rows listed. A refused search is swallowed by Clica, so the returned count is then that
    // of the unchanged list.
    auto busca = [&](const char* campo, const char* operador, const char* valor) {
      d.ComboCampo->SetItemIndex(d.ComboCampo->Items().IndexOf(campo));
      d.ComboBox2->SetItemIndex(d.ComboBox2->Items().IndexOf(operador));
      if (*valor)
        UserType(f, "edPesquisa", valor);
      else
        d.edPesquisa->SetText("");  // the text erased
      Clica(f, "btnLocalizar");
      return d.Q_ViagemDespesa->RecordCount();
    };
    EXPECT_EQ(busca("Viagem", "=", "7"), 2);
    // Trip 8 has two expenses, but number 4 was never in the list because of its account. One row
    // therefore shows that the search narrows the list's own conditions and does not replace them.
    EXPECT_EQ(busca("Viagem", "=", "8"), 1) << "a second value on the same column and operator";
    EXPECT_EQ(busca("Descrição Conta", "Iniciado", "fre"), 2);
    EXPECT_EQ(busca("Descrição Conta", "Contendo", "NUT"), 1);
    // The row is marked so that the last search has a mark to lose: its total must be back at 0
    // once the list has been read again.
    Marca(f, 0, 1);
    ClearTranscript();
    EXPECT_EQ(busca("Viagem", "=", "sete"), 1) << "the list stays as it was";
    EXPECT_EQ(Mensagens(), "Valor Inválido!");
    EXPECT_EQ(busca("Viagem", "=", ""), 3) << "an empty text removes the condition; the marks are gone";
    EXPECT_EQ(d.lblTotal->Caption(), Total(0));
    UserClick(f, "B_Sair");
  });
}

// Lines and links in one transaction: a failure at any write leaves neither.
TEST_F(ImportaDespesas, FalhaEmCadaEscrita) {
  int falhas = 0;
  // Round n lets the n-th write fail. Two marked expenses need four writes, a line and a link
  // each, so at least four rounds must fail before one succeeds and ends the loop.
  for (int n = 1; Ligadas() == 0 && n < 20; ++n) {
    SCOPED_TRACE(n);
    Lista([&](TCustomForm& f) {
      Marca(f, 0, 1);
      Marca(f, 2, 1);
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "btnGravar");
      } catch (const platform::Exception& e) {
        ++falhas;
        // A link that could not be written because of the injected failure must not be reported as
        // an expense taken by another user; that message is reserved for the case tested next.
        EXPECT_EQ(e.Message().find("outro usuário"), std::string::npos) << "its own links are not another's";
      }
      platform::db::FailNthWrite(0);
    });
    if (Ligadas() == 0) {
      EXPECT_EQ(NumeroLinhas(), 0) << "no line without its link";
    }
  }
  EXPECT_EQ(Ligadas(), 2);
  EXPECT_EQ(NumeroLinhas(), 2);
  EXPECT_GE(falhas, 4) << "two lines and two links";
}

// An expense another session imported since the list was read rolls the import back, named.
TEST_F(ImportaDespesas, DuasSessoesUmaDespesa) {
  Lista([this](TCustomForm& f) {
    Marca(f, 0, 1);
    Marca(f, 1, 1);
    // Plays the other session after the list was read, so the form still shows expense 2 as free.
    // Expense 1 could be imported on its own, but no line may remain of it, since the whole import
    // is rolled back.
    Exec("UPDATE TALVO_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = 888 WHERE ID_CTE_VIAGEM_DESPESA = 2");
    try {
      UserClick(f, "btnGravar");
      // Reached only when the import raised nothing, which would mean that the expense was
      // distributed a second time.
      ADD_FAILURE() << "imported twice";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "A despesa 2 já foi distribuída por outro usuário. Nenhuma despesa foi importada.");
    }
  });
  EXPECT_EQ(NumeroLinhas(), 0);
  EXPECT_EQ(Ligadas(), 1) << "only the other session's link";
}

// Nothing marked: nothing written, the form closes.
TEST_F(ImportaDespesas, NadaMarcado) {
  Lista([](TCustomForm& f) { UserClick(f, "btnGravar"); });
  EXPECT_EQ(NumeroLinhas(), 0);
  EXPECT_EQ(Ligadas(), 0);
}

}  // namespace
}  // namespace entry_invoice::teste
