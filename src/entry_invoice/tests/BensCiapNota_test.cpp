// BensCiapNota_test.cpp - an asset item's CIAP installments, assets and lots
// through the record editor and the item editor together: the installment
// checks and the starting value at "&Grava" and "&Novo", "&Novo" after lots
// were added on a mismatch, the asset step and the CIAP check of an item
// posted with the item editor never shown, and a failure at each write of an
// asset save, of the installments' generation and of the untick.
//
// Invoice 1001 (company 1, category 1: stock, fixed assets of operation T
// unless a test says otherwise), typed by hand; material 9 "PARAFUSO" and 8
// "PORCA" (lots, product 801 in its own unit) in warehouse 9 "CENTRAL".
#include "entry_invoice/tests/NotaSuite.h"
#include "entry_invoice/items/tests/ParcelasCiap.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using teste::GravaParcelas;
using teste::Numero;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

constexpr const char* kRegistro = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";
/// What an asset save, a generation or an untick may write.
const std::initializer_list<const char*> kTabelas = {
    "TALVO_MAT.ITEM_ENTRADA",     "TALVO_FIS.BEM",          "TALVO_MAT.ITEM_ENTRADA_BEM",
    "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "TALVO_MAT.NOTA_ENTRADA", "TALVO_MAT.TRIBUTACAO_ENTRADA"};

class BensCiapNota : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0, TRANSFERENCIA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
        "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('UN', 'UNIDADE')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, UTILIZA_LOTE_VALIDADE) "
        "VALUES (9, 'PARAFUSO', 'UN', 'N')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, UTILIZA_LOTE_VALIDADE) "
        "VALUES (8, 'PORCA', 'UN', 'S')",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'CENTRAL', 1)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 9, 1)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (8, 9, 1)",
        "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, DESCRICAO, "
        "CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA) VALUES (801, 81, 8, 'PORCA AVULSA', 'UN', 1)",
    };
    for (const char* l : linhas) Exec(l);
    Operacao("T");
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Nota().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
    editor->Estoque = 1;
    Application->CreateForm(core::F_PesquisaGlobal);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    FreeAndNil(core::F_PesquisaGlobal);
    if (lista) lista->Free();
    NotaSuite::TearDown();
  }

  /// The category's asset operation; "" for none.
  void Operacao(const char* op) {
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = ") + (*op ? "1" : "0") +
         ", OPERACAO_CONTROLE_PATRIMONIAL = '" + op + "' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  }
  /// Item 1 of invoice 1001: material 9, `quantidade` units at 1,000, ICMS at 12 %, the fixture's taxation;
  /// extra is ", COL = value ...".
  void Item(double quantidade, const std::string& extra = "") {
    const std::string q = platform::FloatToStr(quantidade), total = platform::FloatToStr(1000 * quantidade);
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_MATERIAL, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
         "VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, ICMS) VALUES (1, 1001, 1, 9, 9, " +
         q + ", " + q + ", " + q + ", 1000, " + total + ", " + total + ", 12)");
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + TributacaoItemSql() + extra +
         " WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
  }
  /// A new item typed into the inserted row: 2 units of material 9 at 1,000 with the fixture's taxation, asset
  /// "TRATOR" from code 100.
  static void NovoItem(TQuery& i) {
    const std::pair<const char*, Variant> valores[] = {
        {"CODIGO_MATERIAL", Variant(9)},         {"CODIGO_ALMOXARIFADO", Variant(9)},
        {"ICMS", Variant(12)},                   {"QUANTIDADE_CONVERSAO", Variant(2)},
        {"QUANTIDADE_UND", Variant(2)},          {"VALOR_UNITARIO_ITEM", Variant(1000)},
        {"VALOR_MERCADORIA", Variant(2000)},     {"VALOR_TOTAL", Variant(2000)},
        {"DESCRICAO_BEM", Variant("TRATOR")},    {"CODIGO_BEM_INICIAL", Variant("100")}};
    for (const auto& [c, v] : valores) i.FieldByName(c).SetValue(v);
    TributaItem(i);
  }
  /// Item 1 with the CIAP credit ticked: credit 100, the count and starting value given.
  void ItemCiap(double parcelas, double original) {
    Item(1, ", GERAR_CIAP_BEM = 1, VALOR_BASE_CIAP_BEM = 100, NUMERO_PARCELA_CIAP_BEM = " + Numero(parcelas) +
                ", VALOR_ORIGINAL_CIAP_BEM = " + Numero(original));
  }
  /// Item 1's installments replaced by these values.
  void Parcelas(const std::vector<double>& valores) {
    GravaParcelas([this](const std::string& sql) { Exec(sql); }, valores);
  }
  /// Item 1's stored installments in order.
  std::vector<double> Armazenadas() {
    std::vector<double> r;
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText("SELECT VALOR FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 1 "
                  "ORDER BY NUMERO_PARCELA");
    q.Open();
    for (; !q.Eof(); q.Next()) r.push_back(q.Fields(0).AsFloat());
    return r;
  }
  Variant Coluna(const std::string& coluna) {
    return Valor("SELECT " + coluna + " FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
  }
  int Conta(const std::string& sql) { return Valor(sql).AsInteger(); }
  TQuery& Itens() { return *editor->Q_Item_Entrada; }
  TQuery& Nota() { return *lista->Q_Nota_Entrada; }
  TF_Nota_Entrada_Detalhe_Item_Novo* EditorItem() {
    return dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  }
  /// The record editor on invoice 1001: "Modifica" on item 1 (or "Adiciona" when `novo`), `acao` in the item
  /// editor (the steps `durante` queues follow it), then the record editor's "Sair".
  void Sessao(TScriptedDriver& script, const TScriptedDriver::Action& acao, bool novo = false,
              const std::function<void(TScriptedDriver&)>& durante = nullptr) {
    script.On(kRegistro, [novo](TCustomForm& f) { UserClick(f, novo ? "b_add_item" : "b_modifica_item"); });
    script.On(kItem, acao);
    if (durante) durante(script);
    script.On(kRegistro, [this](TCustomForm& f) {
      // A failed save leaves the header's totals pending in its cache: dropped here.
      if (Nota().State() != TDataSetState::dsBrowse) Nota().Cancel();
      Nota().CancelUpdates();
      UserClick(f, "B_Sair");
    });
    try {
      lista->view_NotasEntradaDblClick(nullptr);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << TranscriptText();
    }
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  }
  /// The item editor left without keeping its changes.
  static void Abandona(TCustomForm& f, TQuery& itens) {
    if (itens.State() != TDataSetState::dsBrowse) itens.Cancel();
    itens.CancelUpdates();
    UserClick(f, "B_Sair");
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- the installment checks at the user's save ---------------------------------------------------------

// Operation T, credit 100 in 10: a typed 12.00 is refused by the generation and the save finds no installments;
// 9.50 gives 9 x 9.50 + 14.50 and the save stores the item.
TEST_F(BensCiapNota, TypedInstallmentValueOfOperationT) {
  ItemCiap(10, 120);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    auto* item = EditorItem();
    UserSelect(f, "cbNumeroParcela", 10);
    EXPECT_EQ(item->edtValorParcela->Text(), "10,000");
    const std::string antes = Foto(kTabelas);
    UserType(f, "edtValorParcela", "12,000");
    EXPECT_THROW(UserClick(f, "bGerarParcelas"), platform::Exception);
    EXPECT_EQ(Foto(kTabelas), antes) << "nothing written";
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Grava"); }), "<abort>");
    EXPECT_NE(Mensagens().find("As parcelas do CIAP não foram geradas."), std::string::npos) << Mensagens();
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Foto(kTabelas), antes);
    UserType(f, "edtValorParcela", "9,500");
    UserClick(f, "bGerarParcelas");
    ClearTranscript();
    UserClick(f, "B_Grava");
    EXPECT_EQ(Mensagens(), "");
  });
  const std::vector<double> p = Armazenadas();
  ASSERT_EQ(p.size(), 10u);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(p[k], 9.5) << k;
  EXPECT_DOUBLE_EQ(p[9], 14.5);
  EXPECT_DOUBLE_EQ(Coluna("NUMERO_PARCELA_CIAP_BEM").AsFloat(), 10);
  EXPECT_DOUBLE_EQ(Coluna("VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 120);
}

// The sum check at "&Grava", at "&Novo" and at the record editor's post with the item editor hidden: within four
// decimals of the credit passes; 0.0001 off refuses, showing both as 100,00; the item stays as the user typed it
// and the database keeps what it had.
TEST_F(BensCiapNota, TheInstallmentsMustAddUpAtEverySave) {
  const std::string soma = "A Soma das parcelas do CIAP (R$ 100,00) não confere com o valor do Crédito (R$ 100,00).";
  struct Caso {
    const char* botao;  ///< nullptr: the record editor's post
    double ultima;      ///< the second installment of two; the credit is 100
    bool passa;
  };
  const Caso casos[] = {{"B_Grava", 50.00004, true}, {"B_Grava", 50.0001, false},
                        {"B_Novo", 50.00004, true},  {"B_Novo", 50.0001, false},
                        {nullptr, 50.00004, true},   {nullptr, 50.0001, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.botao ? c.botao : "post") + " " + Numero(c.ultima));
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    ItemCiap(2, 120);
    Parcelas({50, c.ultima});
    // The save; true when it went through, else the refusal is checked.
    auto grava = [&](const std::function<void()>& acao) {
      Itens().FieldByName("DETALHES").SetAsString("CONFERIDO");
      ClearTranscript();
      const std::string r = Erro(acao);
      if (c.passa) {
        EXPECT_EQ(r, "") << TranscriptText();
        EXPECT_EQ(Coluna("DETALHES").AsString(), "CONFERIDO");
        return;
      }
      EXPECT_EQ(r, "<abort>");
      EXPECT_NE(Mensagens().find(soma), std::string::npos) << Mensagens();
      EXPECT_TRUE(Coluna("DETALHES").IsClear()) << "refused";
      EXPECT_EQ(Itens().FieldByName("DETALHES").AsString(), "CONFERIDO") << "the user's value stays";
      Parcelas({50, 50});
    };
    if (!c.botao) {
      editor->ItensEntrada->Abre(1001);
      Itens().Edit();
      grava([&] { Itens().Post(); });
      if (Itens().State() != TDataSetState::dsBrowse) Itens().Cancel();
      Itens().CancelUpdates();
      continue;
    }
    TScriptedDriver script;
    Sessao(script, [&](TCustomForm& f) {
      grava([&] { UserClick(f, c.botao); });
      if (c.passa && std::string(c.botao) == "B_Grava") return;  // the editor has closed
      if (c.passa) {
        EXPECT_EQ(Itens().State(), TDataSetState::dsInsert) << "the next item";
      }
      Abandona(f, Itens());
    });
  }
}

// Operation T in 47 installments whose starting value equals the credit: "&Grava" refuses and clears the starting
// value, "&Novo" then asks for it; a starting value above the credit is stored.
TEST_F(BensCiapNota, AStartingValueEqualToTheCreditIsRefusedBelow48Installments) {
  ItemCiap(47, 100);
  std::vector<double> parcelas(46, 2.128);
  parcelas.push_back(100 - 46 * 2.128);
  Parcelas(parcelas);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    const std::string antes = Foto(kTabelas);
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Grava"); }), "<abort>");
    EXPECT_NE(Mensagens().find("O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap, pois a Quantidade "
                               "de Parcelas é menor que 48. Por Favor Verifique!"),
              std::string::npos)
        << Mensagens();
    EXPECT_DOUBLE_EQ(Itens().FieldByName("VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 0);
    EXPECT_NE(Itens().State(), TDataSetState::dsBrowse);
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Novo"); }), "<abort>");
    EXPECT_NE(Mensagens().find("Por Favor Informe o Valor Original do CIAP!"), std::string::npos) << Mensagens();
    EXPECT_EQ(Foto(kTabelas), antes);
    EXPECT_TRUE(f.Visible());
    Itens().FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(100.01);
    UserClick(f, "B_Grava");
  });
  EXPECT_DOUBLE_EQ(Coluna("VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 100.01);
}

// ---- lots: "&Novo" after "Adiciona" --------------------------------------------------------------------

// Lots added with "Adiciona" and typed to 3 of the item's 5: "&Novo" refuses the mismatch and starts no item; once
// they add up it stores the item and starts the next.
TEST_F(BensCiapNota, NovoAfterAddingLotsRefusesAMismatch) {
  Operacao("");
  Item(5, ", CODIGO_MATERIAL = 8");
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    auto* item = EditorItem();
    TQuery& lotes = *item->Q_LoteValidade;
    UserSelectTab(f, "TabLoteValidade");
    UserClick(f, "b_AdicionaLote");
    ASSERT_EQ(lotes.RecordCount(), 1);
    auto digita = [&](double quantidade) {
      if (lotes.State() != TDataSetState::dsEdit) lotes.Edit();
      lotes.FieldByName("QUANTIDADE").SetAsFloat(quantidade);
      lotes.FieldByName("DATA_VALIDADE").SetAsDateTime(platform::Date() + 30);
      lotes.FieldByName("NUMERO_LOTE_FABRICA").SetAsString("L1");
      lotes.Post();
    };
    digita(3);
    Itens().FieldByName("DETALHES").SetAsString("LOTES");
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "B_Novo"); }), "<abort>");
    EXPECT_NE(Mensagens().find("Quantidade da Nota divergente da Quantidade do Lote!"), std::string::npos)
        << Mensagens();
    EXPECT_TRUE(Coluna("DETALHES").IsClear()) << "refused";
    EXPECT_EQ(Itens().State(), TDataSetState::dsEdit) << "still item 1";
    EXPECT_DOUBLE_EQ(Itens().FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat(), 1);
    digita(5);
    ClearTranscript();
    UserClick(f, "B_Novo");
    EXPECT_EQ(Mensagens().find("divergente"), std::string::npos) << Mensagens();
    EXPECT_EQ(Coluna("DETALHES").AsString(), "LOTES");
    EXPECT_EQ(Itens().State(), TDataSetState::dsInsert);
    Abandona(f, Itens());
  }, false, [](TScriptedDriver& s) {
    s.On("F_PesquisaGlobal", [](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      ASSERT_TRUE(q.Locate(q.Fields(0).FieldName(), Variant(801)));
      UserClick(f, "B_OK");
    });
  });
  EXPECT_DOUBLE_EQ(Valor("SELECT SUM(QUANTIDADE) FROM TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 1")
                       .AsFloat(),
                   5);
}

// ---- the item editor never shown -----------------------------------------------------------------------

// A post of the record editor's item dataset with the item editor hidden runs the CIAP check (from its first
// call: ticked without installments refuses) and the asset step: a new item of operation A gets its assets, a
// changed one updates them.
TEST_F(BensCiapNota, APostWithTheItemEditorNeverShown) {
  Operacao("A");
  Item(1, ", GERAR_CIAP_BEM = 1, VALOR_BASE_CIAP_BEM = 100, NUMERO_PARCELA_CIAP_BEM = 48");
  editor->ItensEntrada->Abre(1001);
  ASSERT_FALSE(EditorItem()->Visible());
  TQuery& i = Itens();
  i.Edit();
  i.FieldByName("DETALHES").SetAsString("SEM PARCELAS");
  ClearTranscript();
  EXPECT_EQ(Erro([&] { i.Post(); }), "<abort>");
  EXPECT_NE(Mensagens().find("As parcelas do CIAP não foram geradas."), std::string::npos) << Mensagens();
  EXPECT_TRUE(Coluna("DETALHES").IsClear()) << "refused";
  i.Cancel();

  i.Insert();
  NovoItem(i);
  i.Post();
  const std::string bens = "SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " +
                           platform::FloatToStr(i.FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsFloat());
  EXPECT_EQ(Conta(bens + " AND CODIGO_BEM IN ('100', '101') AND DESCRICAO = 'TRATOR'"), 2);
  i.Edit();
  i.FieldByName("DESCRICAO_BEM").SetAsString("TRATOR NOVO");
  i.Post();
  EXPECT_EQ(Conta(bens + " AND DESCRICAO = 'TRATOR NOVO'"), 2);
}

// A failure at any write of a hidden post (a new item with its assets generated, a changed one with its assets
// updated) leaves the database as it was.
TEST_F(BensCiapNota, EveryWriteOfAHiddenPostIsAllOrNothing) {
  Operacao("A");
  editor->ItensEntrada->Abre(1001);
  for (bool novo : {true, false}) {
    SCOPED_TRACE(novo ? "novo" : "alterado");
    int falhas = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 30);
      const std::string antes = Foto(kTabelas);
      if (novo) {
        Itens().Insert();
        NovoItem(Itens());
      } else {
        ASSERT_TRUE(Itens().Locate("CODIGO_BEM_INICIAL", Variant("100")));
        Itens().Edit();
        Itens().FieldByName("DESCRICAO_BEM").SetAsString("TRATOR NOVO");
      }
      platform::db::FailNthWrite(n);
      const std::string r = Erro([&] { Itens().Post(); });
      platform::db::FailNthWrite(0);
      if (r.empty()) break;
      ++falhas;
      EXPECT_EQ(Foto(kTabelas), antes);
      Itens().CancelUpdates();
      if (Nota().State() != TDataSetState::dsBrowse) Nota().Cancel();
      Nota().CancelUpdates();
    }
    EXPECT_GE(falhas, novo ? 4 : 2) << "the asset blocks or update, the item";
    EXPECT_EQ(Conta(std::string("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE DESCRICAO = '") +
                    (novo ? "TRATOR" : "TRATOR NOVO") + "'"),
              2);
  }
}

// Two sessions propose the same free code; the other one stores its asset 101 first. This item's save (3 units
// from 100) meets it in the company's register: the save fails whole, the item stays in the editor.
TEST_F(BensCiapNota, TwoSessionsOneCodeOnlyOneStored) {
  Operacao("A");
  Item(3, ", DESCRICAO_BEM = 'TRATOR', CODIGO_BEM_INICIAL = '100'");
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (77, 1002)");
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA) "
         "VALUES (900, '101', 'DA OUTRA SESSAO', 1, 77)");
    const std::string antes = Foto(kTabelas);
    Itens().FieldByName("DETALHES").SetAsString("TRES");
    EXPECT_NE(Erro([&] { UserClick(f, "B_Grava"); }).find("O Código do Bem 101 já existe na empresa."),
              std::string::npos);
    EXPECT_EQ(Foto(kTabelas), antes);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Itens().FieldByName("DETALHES").AsString(), "TRES");
    Abandona(f, Itens());
  });
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_BEM = '101'"), 1);
}

// ---- a failure at each write: all or nothing -----------------------------------------------------------

// The item editor's save of a new asset item (its assets generated) and of a changed one (its assets updated):
// a failure at any write leaves the database as it was and the item in the editor with the user's values.
TEST_F(BensCiapNota, EveryWriteOfAnAssetSaveIsAllOrNothing) {
  for (bool novo : {true, false}) {
    SCOPED_TRACE(novo ? "novo" : "alterado");
    int falhas = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 40);
      std::string antes;
      bool falhou = false;
      TScriptedDriver script;
      Sessao(script, [&](TCustomForm& f) {
        antes = Foto(kTabelas);  // "Adiciona" has saved the header
        TQuery& i = Itens();
        if (novo)
          NovoItem(i);
        else
          i.FieldByName("DESCRICAO_BEM").SetAsString("TRATOR NOVO");
        platform::db::FailNthWrite(n);
        try {
          UserClick(f, "B_Grava");
        } catch (const platform::db::EDatabaseError&) {
          falhou = true;
        }
        platform::db::FailNthWrite(0);
        if (!falhou) return;
        EXPECT_EQ(Foto(kTabelas), antes);
        EXPECT_TRUE(f.Visible());
        EXPECT_NE(i.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(i.FieldByName("DESCRICAO_BEM").AsString(), novo ? "TRATOR" : "TRATOR NOVO");
        Abandona(f, i);
      }, novo);
      if (!falhou) break;
      ++falhas;
    }
    EXPECT_GE(falhas, novo ? 4 : 2);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA IS NOT NULL AND DESCRICAO = '" +
                    std::string(novo ? "TRATOR" : "TRATOR NOVO") + "'"),
              2);
  }
}

// "Gerar Parcelas" for a new credit of 96 (the item saved, the package, the item saved again) and the untick (the
// item saved, the installments deleted): a failure at any write leaves the database as it was, the item in edit with the user's
// values, and once cancelled the item shows what the database holds.
TEST_F(BensCiapNota, EveryWriteOfTheGenerationAndTheUntickIsAllOrNothing) {
  Operacao("A");
  for (bool gera : {true, false}) {
    SCOPED_TRACE(gera ? "gerar" : "desmarcar");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    ItemCiap(48, 100);
    std::vector<double> antigas(47, 2.083);
    antigas.push_back(100 - 47 * 2.083);
    Parcelas(antigas);
    int falhas = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LT(n, 80);
      const std::string antes = Foto(kTabelas);
      bool falhou = false;
      TScriptedDriver script;
      Sessao(script, [&](TCustomForm& f) {
        TQuery& i = Itens();
        i.FieldByName("DETALHES").SetAsString("DIGITADO");
        if (gera) i.FieldByName("VALOR_BASE_CIAP_BEM").SetAsFloat(96);
        platform::db::FailNthWrite(n);
        try {
          UserClick(f, gera ? "bGerarParcelas" : "cbGerarCIAP");
        } catch (const platform::db::EDatabaseError&) {
          falhou = true;
        }
        platform::db::FailNthWrite(0);
        if (!falhou) {
          // Unticked, the item holds nothing to make its assets from: saved without them.
          TScriptedDriver resposta;
          if (!gera) resposta.Reply(mrYes, "Os bens deste item não serão gerados");
          UserClick(f, "B_Grava");
          EXPECT_TRUE(resposta.Done()) << resposta.Pending() << resposta.Error();
          return;
        }
        EXPECT_EQ(Foto(kTabelas), antes);
        EXPECT_TRUE(f.Visible());
        EXPECT_NE(i.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(i.FieldByName("DETALHES").AsString(), "DIGITADO");
        i.Cancel();
        EXPECT_TRUE(i.FieldByName("DETALHES").IsNull()) << "the database's item";
        EXPECT_DOUBLE_EQ(i.FieldByName("GERAR_CIAP_BEM").AsFloat(), 1);
        EXPECT_DOUBLE_EQ(i.FieldByName("VALOR_BASE_CIAP_BEM").AsFloat(), 100);
        Abandona(f, i);
      });
      if (!falhou) break;
      ++falhas;
    }
    EXPECT_GE(falhas, 3);
    EXPECT_EQ(Coluna("DETALHES").AsString(), "DIGITADO");
    const std::vector<double> p = Armazenadas();
    EXPECT_EQ(p.size(), gera ? 48u : 0u);
    if (gera) {
      EXPECT_DOUBLE_EQ(p.front(), 2);
    }
  }
}

}  // namespace
}  // namespace entry_invoice
