// LoteItem_test.cpp - an item's lots: the total as a case table (own,
// transferred to itself, from another item, boxes); sessions played through
// the scripted modal driver on the fixture invoice: "Adiciona" with the
// product lookup, the row checks, a total above the quantity rolled back,
// origin "R", situation "O", the close rule.
#include "entry_invoice/items/tests/DialogosItem.h"
#include "entry_invoice/items/tests/ItensSuite.h"
#include "entry_invoice/tests/Orfaos.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";

/// A post the row rules may refuse, as a person sees it.
void Posta(platform::db::TQuery& q) {
  try {
    q.Post();
  } catch (const platform::EAbort&) {
  }
}

class LoteItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0, TRANSFERENCIA = 0 "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = 100",
        "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, DESCRICAO, "
        "CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA) VALUES (801, 81, 8, 'PORCA AVULSA', 'UN', 1)",
        "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, DESCRICAO, "
        "CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA) VALUES (802, 82, 8, 'PORCA CAIXA', 'CX', 12)",
    };
    for (const char* l : linhas) Exec(l);
    cabecalho.Close();
    cabecalho.SetCachedUpdates(true);
    cabecalho.Open();
    editor = NovoEditor();
    Application->CreateForm(core::F_PesquisaGlobal);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    FreeAndNil(core::F_PesquisaGlobal);
    editor->Free();
    ItensSuite::TearDown();
  }

 public:
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  platform::db::TQuery& Lotes() { return *editor->Q_LoteValidade; }
  /// Item 1 of material 8 (lots) with its stock quantity, selected.
  void ItemComLote(double quantidade) {
    Item(1, 8, 9, ", QUANTIDADE_UND = " + std::to_string(quantidade) + ", QUANTIDADE_CONVERSAO = " +
                      std::to_string(quantidade));
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  }
  void Lote(int id, int item, int produto, double quantidade, const std::string& validade = "31/12/2099") {
    Exec("INSERT INTO TALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, "
         "QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (" +
         std::to_string(id) + ", " + std::to_string(item) + ", " + std::to_string(produto) + ", " +
         std::to_string(quantidade) + ", TO_DATE('" + validade + "', 'DD/MM/YYYY'), 'F" + std::to_string(id) +
         "')");
  }
  void Transferencia(int lote, int item, double quantidade) {
    Exec("INSERT INTO TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, "
         "QUANTIDADE) VALUES (" +
         std::to_string(lote) + ", " + std::to_string(item) + ", " + std::to_string(quantidade) + ")");
  }
  double Armazenado(int id) {
    return Valor("SELECT NVL(SUM(QUANTIDADE), -1) FROM TALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = " +
                 std::to_string(id))
        .AsFloat();
  }
  int NumeroLotes() {
    return Valor("SELECT COUNT(*) FROM TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 1").AsInteger();
  }
  /// The editor on the stored item: `acao` (with the dialogs `durante` queues), then Sair answering No to saving.
  void Sessao(TScriptedDriver& script, const TScriptedDriver::Action& acao,
              const std::function<void(TScriptedDriver&)>& durante = nullptr) {
    script.On(kItem, acao);
    if (durante) durante(script);
    script.On(kItem, [this, &script](TCustomForm& f) { SaiSemGravar(script, f, Q()); });
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The lookup answers with product `codigo`.
  static void EscolheProduto(TScriptedDriver& script, int codigo, std::string* sql = nullptr) {
    script.On("F_PesquisaGlobal", [codigo, sql](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      if (sql) *sql = q.SQL.Text();
      ASSERT_TRUE(q.Locate(q.Fields(0).FieldName(), Variant(codigo)));
      UserClick(f, "B_OK");
    });
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

// The total is that of the rows listed: an own lot transferred to its own item counts once, with
// the transferred quantity; a box product counts its units.
TEST_F(LoteItem, TotalDasLinhasListadas) {
  struct Caso {
    const char* nome;
    void (*prepara)(LoteItem&);
    int linhas;
    double total;
  };
  const Caso casos[] = {
      {"próprio e transferido a si, de outro", [](LoteItem& t) {
         t.Lote(1, 1, 81, 10);
         t.Transferencia(1, 1, 4);
         t.Lote(2, 7, 81, 5);
         t.Transferencia(2, 1, 5);
       }, 2, 9},
      {"caixas", [](LoteItem& t) {
         t.Lote(1, 1, 82, 2);
         t.Lote(2, 1, 81, 3);
       }, 2, 27},
      {"sem lotes", [](LoteItem&) {}, 0, 0},
  };
  ItemComLote(10);
  Item(7, 8, 9);  // the other item a lot comes from
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  editor->MainTable = &Q();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA");
    Exec("DELETE FROM TALVO_MAT.LOTE_VALIDADE");
    c.prepara(*this);
    editor->ReabreLotes();
    EXPECT_EQ(Lotes().RecordCount(), c.linhas);
    EXPECT_DOUBLE_EQ(editor->TotalLote(), c.total);
  }
  editor->MainTable = nullptr;
}

// "Adiciona" stores the item, offers the products and stores a placeholder at 0; the values typed
// afterwards go through the row rules (no "Modifica" needed), a date of today is refused.
TEST_F(LoteItem, AdicionaEValoresDigitados) {
  Exec("DELETE FROM TALVO_VEN.PRODUTO WHERE CODIGO_PRODUTO = 802");
  ItemComLote(5);
  TScriptedDriver script;
  std::string sql;
  Sessao(script, [&](TCustomForm& f) {
    UserSelectTab(f, "TabLoteValidade");
    UserClick(f, "b_AdicionaLote");
    EXPECT_FALSE(editor->ClickAdiciona) << "the item save's lot rule is back after Adiciona";
    ASSERT_EQ(NumeroLotes(), 1);
    EXPECT_EQ(Lotes().FieldByName("CODIGO_PRODUTO").AsInteger(), 801);
    EXPECT_EQ(editor->DBGrid2->SelectedIndex(), 4);
    const int id = Lotes().FieldByName("ID_LOTE_VALIDADE").AsInteger();
    EXPECT_DOUBLE_EQ(Armazenado(id), 0);
    struct Passo {
      double quantidade;
      double dias;  ///< validity from today; < -100 leaves it empty
      const char* lote;
      const char* mensagem;
    };
    const Passo passos[] = {
        {0, 1, "A1", "Quantidade do Lote não pode ser zero! "},
        {5, -1000, "A1", "Data de Validade não pode ser nula! "},
        {5, 1, nullptr, "Número do Lote não pode ser nulo! "},
        {5, 0, "A1", "Data de Validade tem que ser maior que a Data Atual !"},
        {5, 1, "A1", ""},
    };
    for (const Passo& p : passos) {
      SCOPED_TRACE(p.mensagem);
      ClearTranscript();
      if (Lotes().State() != TDataSetState::dsEdit) Lotes().Edit();
      Lotes().FieldByName("QUANTIDADE").SetAsFloat(p.quantidade);
      if (p.dias < -100)
        Lotes().FieldByName("DATA_VALIDADE").Clear();
      else
        Lotes().FieldByName("DATA_VALIDADE").SetAsDateTime(platform::Date() + p.dias);
      if (p.lote)
        Lotes().FieldByName("NUMERO_LOTE_FABRICA").SetAsString(p.lote);
      else
        Lotes().FieldByName("NUMERO_LOTE_FABRICA").Clear();
      Posta(Lotes());
      EXPECT_EQ(MensagensMostradas(), p.mensagem);
    }
    EXPECT_DOUBLE_EQ(Armazenado(id), 5);
  }, [&](TScriptedDriver& s) { EscolheProduto(s, 801, &sql); });
  EXPECT_NE(sql.find("P.CODIGO_PRODUTO \"Código\""), std::string::npos) << "one pair: every product";
}

// Two pairs (two products, one in the material's unit with box 1): only the other units are offered.
TEST_F(LoteItem, VariosParesSoOutrasUnidades) {
  ItemComLote(0);
  TScriptedDriver script;
  std::string sql;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_DOUBLE_EQ(editor->QuantidadeProdutosMaterial(), 2);
    UserClick(f, "b_AdicionaLote");
    EXPECT_EQ(NumeroLotes(), 0) << "a lookup left without a choice adds nothing";
  }, [&](TScriptedDriver& s) {
    s.On("F_PesquisaGlobal", [&](TCustomForm&) {
      auto& q = *core::F_PesquisaGlobal->Query;
      sql = q.SQL.Text();
      EXPECT_EQ(q.RecordCount(), 1);
      EXPECT_EQ(q.Fields(0).AsInteger(), 802);
      core::F_PesquisaGlobal->B_CancelaClick(nullptr);
    });
  });
  EXPECT_NE(sql.find("\"Codigo\""), std::string::npos);
}

// A total above the item's quantity: nothing written, the row back in edit with the typed value.
TEST_F(LoteItem, AcimaDaQuantidadeDesfeito) {
  ItemComLote(10);
  Lote(1, 1, 81, 4);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    UserClick(f, "b_ModificaLote");
    ASSERT_EQ(Lotes().State(), TDataSetState::dsEdit);
    Lotes().FieldByName("QUANTIDADE").SetAsFloat(12);
    ClearTranscript();
    Posta(Lotes());
    EXPECT_EQ(MensagensMostradas(), "Quantidade do Lote não pode ser maior que a Quantidade da Nota !");
    EXPECT_DOUBLE_EQ(Armazenado(1), 4);
    EXPECT_EQ(Lotes().State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(Lotes().FieldByName("QUANTIDADE").AsFloat(), 12);
    Lotes().FieldByName("QUANTIDADE").SetAsFloat(10);
    Posta(Lotes());
    EXPECT_DOUBLE_EQ(Armazenado(1), 10);
    EXPECT_DOUBLE_EQ(editor->TotalLote(), 10);
  });
}

// Leaving a grid column as a person does (a cell click, Tab): a lot changed in "Qtde" and left
// with every value filled is stored; a validity of today left from "Validade" is refused there,
// the row kept in edit; a move refused by the row rules ends on the rule's column.
TEST_F(LoteItem, SaidaDaColunaDaGrade) {
  ItemComLote(7);
  Lote(1, 1, 81, 4);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    UserSelectTab(f, "TabLoteValidade");
    UserClick(f, "b_ModificaLote");
    UserClickCell(f, "DBGrid2", 1, 4);
    UserTypeFocused(f, "7");
    EXPECT_DOUBLE_EQ(Armazenado(1), 4) << "typed, not yet left";
    UserKey(f, "Tab");
    EXPECT_DOUBLE_EQ(Armazenado(1), 7) << "left with every value filled: posted";
    EXPECT_EQ(Lotes().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(editor->DBGrid2->SelectedIndex(), 5);

    UserClick(f, "b_ModificaLote");
    UserTypeFocused(f, platform::FormatDateTime("dd/mm/yyyy", platform::Date()));
    ClearTranscript();
    try {
      UserClickCell(f, "DBGrid2", 1, 7);
      ADD_FAILURE() << "the exit refuses the move";
    } catch (const platform::EAbort&) {
    }
    EXPECT_EQ(MensagensMostradas(), "Data de Validade tem que ser maior que a Data Atual !");
    EXPECT_EQ(editor->DBGrid2->SelectedIndex(), 5);
    EXPECT_EQ(Lotes().State(), TDataSetState::dsEdit);
    Lotes().Cancel();
    UserClickCell(f, "DBGrid2", 1, 8);
    EXPECT_EQ(editor->DBGrid2->SelectedIndex(), 8) << "a row in browse leaves freely";
  });
  EXPECT_NEAR(Valor("SELECT DATA_VALIDADE FROM TALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 1").AsFloat(),
              platform::StrToDate("31/12/2099"), 1e-6);
}

// "Exclui" takes the lot at once and leaves nothing pointing at it; a lot another item took part of is
// refused whole and shown again.
TEST_F(LoteItem, ExcluidoSemOrfaoERecusadoQuandoTransferido) {
  ItemComLote(6);  // what lot 2 holds: the item closes with it alone
  Item(7, 8, 9);  // the item that took part of lot 2
  Lote(1, 1, 81, 4);
  Lote(2, 1, 81, 6);
  Transferencia(2, 7, 1);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    ASSERT_TRUE(Lotes().Locate("ID_LOTE_VALIDADE", Variant(1)));
    UserClick(f, "b_ExcluiLote");
    EXPECT_DOUBLE_EQ(Armazenado(1), -1);
    EXPECT_EQ(Orfaos(*session), "");
    ASSERT_TRUE(Lotes().Locate("ID_LOTE_VALIDADE", Variant(2)));
    try {
      UserClick(f, "b_ExcluiLote");
      ADD_FAILURE() << "deleted a lot another item took part of";
    } catch (const platform::Exception& e) {
      EXPECT_NE(e.Message().find("TALVO_MAT.FK_LOTE_VALIDADE_TRANSF_LOTE"), std::string::npos) << e.Message();
    }
    EXPECT_DOUBLE_EQ(Armazenado(2), 6);
    EXPECT_TRUE(Lotes().Locate("ID_LOTE_VALIDADE", Variant(2))) << "shown again";
  }, [](TScriptedDriver& s) {
    s.Reply(mrYes, "Deseja excluir registro?");
    s.Reply(mrYes, "Deseja excluir registro?");
  });
  EXPECT_EQ(Orfaos(*session), "");
}

// Origin "R": only the validity dates change; lots are neither added nor deleted.
TEST_F(LoteItem, OrigemRecepcao) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ORIGEM = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  cabecalho.Close();
  cabecalho.Open();
  ItemComLote(4);
  Lote(1, 1, 81, 4);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_FALSE(editor->b_add_lote->Enabled());
    EXPECT_FALSE(editor->b_exc_lote->Enabled());
    EXPECT_TRUE(editor->b_mod_lote->Enabled());
    EXPECT_EQ(editor->PageControl1->ActivePage(), editor->TabLoteValidade);
    for (int i = 0; i < editor->DBGrid2->ColumnCount(); ++i)
      EXPECT_EQ(editor->DBGrid2->Columns(i).ReadOnly, i != 5) << i;
    UserClick(f, "b_ModificaLote");
    Lotes().FieldByName("QUANTIDADE").SetAsFloat(3);
    Lotes().FieldByName("DATA_VALIDADE").SetAsDateTime(platform::Date() + 30);
    Posta(Lotes());
  });
  EXPECT_DOUBLE_EQ(Armazenado(1), 4) << "the quantity is not written";
  EXPECT_NEAR(Valor("SELECT DATA_VALIDADE FROM TALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 1").AsFloat(),
              platform::Date() + 30, 1e-6);
}

// The close: a lot item without lots stays open; situation "O" hides the tab and closes; a
// closing item drops its lots at 0.
TEST_F(LoteItem, RegraDoFechamento) {
  ItemComLote(5);
  {
    TScriptedDriver script;
    script.On(kItem, [](TCustomForm& f) {
      ClearTranscript();
      UserClick(f, "B_Sair");
    });
    script.On(kItem, [this](TCustomForm& f) {
      EXPECT_EQ(MensagensMostradas(), "Quantidade da Nota divergente da Quantidade do Lote!");
      Lote(1, 1, 81, 5);
      Lote(2, 1, 82, 0);
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Dados alterados");
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  EXPECT_EQ(NumeroLotes(), 1) << "the lot at 0 is dropped";
  Exec("DELETE FROM TALVO_MAT.LOTE_VALIDADE");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'O' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  cabecalho.Close();
  cabecalho.Open();
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  TScriptedDriver script;
  script.On(kItem, [this](TCustomForm& f) {
    EXPECT_FALSE(editor->TabLoteValidade->TabVisible());
    ClearTranscript();
    UserClick(f, "B_Sair");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(MensagensMostradas(), "");
}

// Without the item stored (tag 0) a row is not inserted.
TEST_F(LoteItem, InsercaoSemEtiquetaRecusada) {
  ItemComLote(5);
  editor->MainTable = &Q();
  editor->ReabreLotes();
  EXPECT_THROW(Lotes().Insert(), platform::EAbort);
  editor->TagLoteValidade = 1;
  Lotes().Insert();
  EXPECT_EQ(Lotes().State(), TDataSetState::dsInsert);
  Lotes().Cancel();
  editor->MainTable = nullptr;
}

}  // namespace
}  // namespace entry_invoice::teste
