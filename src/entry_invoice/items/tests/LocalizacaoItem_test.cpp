// LocalizacaoItem_test.cpp - where an item's assets go and the series and
// plates of its units, driven through the shown item editor: the pages by
// operation, the lookups (one cancelled), active cost objects only, the
// places offered by operation, the grid's cost-object column, the series
// grid's refusals, writes at once and their failure, the closed invoice.
#include "entry_invoice/items/tests/DialogosItem.h"
#include "entry_invoice/items/tests/ItensSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// The demo's cost objects: 11 "ABATE" and 12 "DESOSSA" active, 13 "GRAXARIA" inactive.
class LocalizacaoItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    const char* const linhas[] = {
        "DELETE FROM TALVO_FIS.LOCAL",
        "INSERT INTO TALVO_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (701, 'GALPAO', 11)",
        "INSERT INTO TALVO_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (702, 'CAMARA', 12)",
        "INSERT INTO TALVO_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (703, 'PATIO', NULL)",
        "INSERT INTO TALVO_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (704, 'SILO', 13)",
        "INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO, NOME) VALUES ('JSILVA', 701, 'JOAO DA SILVA')",
    };
    for (const char* l : linhas) Exec(l);
    Operacao("A");
    Application->CreateForm(core::F_PesquisaGlobal2);
    editor = NovoEditor();
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    editor->MainTable = nullptr;
    editor->Free();
    FreeAndNil(core::F_PesquisaGlobal2);
    ItensSuite::TearDown();
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  void Operacao(const std::string& op) {
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = '" + op +
         "' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  }
  /// Item 1: 3 units, general cost object 11; one location row of cost object 12 for the 3.
  void ItemComLocais() {
    Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10, CODIGO_OBJETO_CUSTO_BEM = 11");
    Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
         "QUANTIDADE) VALUES (1, 1, 12, 3)");
  }
  /// The editor shown on item 1 runs `passos`, then leaves without saving (`pergunta`: it asks about
  /// pending changes).
  void Sessao(const std::function<void(TCustomForm&)>& passos, bool pergunta = true) {
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&, pergunta](TCustomForm& f) {
      passos(f);
      if (pergunta)
        SaiSemGravar(script, f, Q());
      else
        UserClick(f, "B_Sair");
    });
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The next lookup: its column `coluna` listed into `listados` (';'-joined), then the row of
  /// "Código" `codigo` chosen, or the lookup cancelled when `codigo` is Null.
  void Pesquisa(const Variant& codigo, std::string* listados = nullptr, const char* coluna = "") {
    script.On("F_PesquisaGlobal2", [=](TCustomForm&) {
      auto& q = *core::F_PesquisaGlobal2->Query;
      if (listados) {
        listados->clear();
        for (q.First(); !q.Eof(); q.Next()) *listados += (listados->empty() ? "" : ";") + q.FieldByName(coluna).AsString();
      }
      if (codigo.IsClear()) {
        core::F_PesquisaGlobal2->B_CancelaClick(nullptr);
        return;
      }
      ASSERT_TRUE(q.Locate("Código", codigo));
      core::F_PesquisaGlobal2->B_OKClick(nullptr);
    });
  }
  std::string Campo(const char* nome) { return Q().FieldByName(nome).AsString(); }
  /// Shows the page "Geral" of "Localização".
  void Geral(TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabLocalizacao");
    UserSelectTab(f, "TabLocalizacaoGeral");
  }

  TScriptedDriver script;
  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

// The pages by operation, and the places the "Local" lookup offers: for R those of the general
// cost object (its edit enabled), for A and T those of the item's location rows; always those of none.
TEST_F(LocalizacaoItem, PorOperacao) {
  struct Caso {
    const char* op;
    bool novos;  // A and T create their assets: the grid and the series page
    const char* locais;
  };
  const Caso casos[] = {
      {"A", true, "CAMARA;PATIO"},
      {"T", true, "CAMARA;PATIO"},
      {"R", false, "GALPAO;PATIO"},
  };
  ItemComLocais();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.op);
    Operacao(c.op);
    std::string locais;
    Sessao([&](TCustomForm& f) {
      EXPECT_EQ(editor->TabObjetoCusto->TabVisible(), c.novos);
      EXPECT_EQ(editor->TabSeriePlaca->TabVisible(), c.novos);
      EXPECT_EQ(editor->PnlLocalizacaoObjetoGeral->Visible(), !c.novos);
      EXPECT_EQ(editor->DBEdit23->Enabled(), !c.novos);
      if (c.novos) {
        EXPECT_EQ(editor->PageControl2->ActivePage(), editor->TabLocalizacao);
        EXPECT_EQ(editor->pcLocalizacao->ActivePage(), editor->TabObjetoCusto);
      }
      Geral(f);
      Pesquisa(Variant::Null(), &locais, "Local");
      UserClick(f, "SpeedButton5");
      EXPECT_TRUE(Q().FieldByName("ID_LOCAL_BEM").IsNull()) << "cancelled";
    });
    EXPECT_EQ(locais, c.locais);
  }
}

// Operation R: the general cost object among the active ones, chosen, cancelled (F3) and typed; the
// place and the person responsible chosen.
TEST_F(LocalizacaoItem, LocalGeral) {
  Operacao("R");
  ItemComLocais();
  std::string objetos;
  Sessao([&](TCustomForm& f) {
    Geral(f);
    Pesquisa(Variant(12), &objetos, "Objeto Custo");
    UserClick(f, "SpeedButton7");
    EXPECT_EQ(Campo("CODIGO_OBJETO_CUSTO_BEM"), "12");
    EXPECT_EQ(Campo("DESC_OBJETO_CUSTO"), "DESOSSA");
    Pesquisa(Variant::Null());
    UserFocus(f, "DBEdit23");
    UserKey(f, "F3");
    EXPECT_EQ(Campo("CODIGO_OBJETO_CUSTO_BEM"), "12") << "cancelled";
    for (const auto& [codigo, descricao] : {std::pair{"13", ""}, std::pair{"11", "ABATE"}}) {
      UserType(f, "DBEdit23", codigo);
      UserFocus(f, "DBEdit33");
      EXPECT_EQ(Campo("DESC_OBJETO_CUSTO"), descricao) << codigo << ": an inactive one is not described";
    }
    Pesquisa(Variant(701));
    UserFocus(f, "DBEdit28");
    UserKey(f, "F3");
    EXPECT_EQ(Campo("ID_LOCAL_BEM"), "701");
    EXPECT_EQ(Campo("DESC_LOCAL"), "GALPAO");
    Pesquisa(Variant(701));
    UserFocus(f, "DBEdit33");
    UserKey(f, "F3");
    EXPECT_EQ(Campo("RESPONSAVEL_BEM"), "JOAO DA SILVA");
  });
  EXPECT_EQ(objetos, "ABATE;DESOSSA") << "the inactive GRAXARIA is not offered";
}

// The grid's "Objeto Custo" column: its button cancelled, F3 choosing, a typed code described only
// while active; the posted row is written at once.
TEST_F(LocalizacaoItem, ObjetoCustoNaGrade) {
  Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10");
  Sessao([&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    TcxGridDBTableView& v = *editor->cxGrid1DBTableView1;
    TcxGridColumn* objeto = v.GetColumnByFieldName("CODIGO_OBJETO_CUSTO");
    platform::db::TQuery& l = *editor->Q_Localizacao_Bem;
    UserClick(f, "b_AdicionaHistorico");
    ASSERT_EQ(l.State(), TDataSetState::dsInsert);
    Pesquisa(Variant::Null());
    v.UserButtonClick(v.FocusedRecordIndex(), objeto);
    EXPECT_TRUE(l.FieldByName("CODIGO_OBJETO_CUSTO").IsNull()) << "cancelled";
    Pesquisa(Variant(12));
    UserFocus(f, "cxGrid1");
    UserKey(f, "F3");
    EXPECT_EQ(l.FieldByName("CODIGO_OBJETO_CUSTO").AsString(), "12");
    EXPECT_EQ(l.FieldByName("DESCRICAO").AsString(), "DESOSSA");
    for (const auto& [codigo, descricao] : {std::pair{13, ""}, std::pair{11, "ABATE"}}) {
      v.UserSetValue(v.FocusedRecordIndex(), objeto, Variant(codigo));
      EXPECT_EQ(l.FieldByName("DESCRICAO").AsString(), descricao) << codigo;
    }
    l.FieldByName("QUANTIDADE").SetAsFloat(3);
    l.Post();
    EXPECT_EQ(Valor("SELECT CODIGO_OBJETO_CUSTO FROM TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 1")
                  .AsInteger(),
              11);
  });
}

class SeriePlacaItem : public LocalizacaoItem {
 protected:
  /// Item 1 (unless `item` is false: only its rows) with three unit rows: two with assets (codes 100,
  /// 101), one without.
  void ItemComUnidades(bool item = true) {
    if (item) Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10");
    for (const char* l : {
             "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA) "
             "VALUES (900, '100', 'TRATOR', 1, 1)",
             "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA) "
             "VALUES (901, '101', 'TRATOR', 1, 1)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM) "
             "VALUES (53, 1, NULL)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM) "
             "VALUES (51, 1, 900)",
             "INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM) "
             "VALUES (52, 1, 901)",
         })
      Exec(l);
  }
  std::string Gravado(int unidade, const char* coluna) {
    return Valor(std::string("SELECT ") + coluna + " FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE ID_ITEM_ENTRADA_BEM = " +
                 std::to_string(unidade))
        .AsString();
  }
  /// Column `coluna` of every row of the page's dataset, ';'-joined.
  std::string Linhas(const char* coluna) {
    std::string r;
    platform::db::TQuery& s = *editor->Q_SeriePlaca;
    for (s.First(); !s.Eof(); s.Next()) r += (r.empty() ? "" : ";") + s.FieldByName(coluna).AsString();
    s.First();
    return r;
  }
};

// The rows numbered from 1 with their asset's code; no insert, no delete, no typing into the read-only
// columns; an edit written at once; a failed write leaves the table as it was, is shown, and keeps
// what was typed for the next post.
TEST_F(SeriePlacaItem, Grade) {
  ItemComUnidades();
  Sessao([&](TCustomForm& f) {
    platform::db::TQuery& s = *editor->Q_SeriePlaca;
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSeriePlaca");
    EXPECT_EQ(Linhas("SEQ"), "1;2;3");
    EXPECT_EQ(Linhas("CODIGO_BEM"), "100;101;");
    EXPECT_FALSE(editor->dbgSeriePlaca->ReadOnly);
    EXPECT_THROW(s.Insert(), platform::EAbort);
    EXPECT_THROW(s.Delete(), platform::EAbort);
    EXPECT_EQ(s.RecordCount(), 3);
    EXPECT_EQ(s.State(), TDataSetState::dsBrowse);
    UserClickCell(f, "dbgSeriePlaca", 1, 1);
    EXPECT_THROW(UserTypeFocused(f, "999"), EModalDriverError) << "Código Bem is read-only";

    UserClickCell(f, "dbgSeriePlaca", 2, 2);
    UserTypeFocused(f, "SN-2");
    s.Post();
    EXPECT_EQ(Gravado(52, "NUMERO_SERIE"), "SN-2") << "written at once";

    UserClickCell(f, "dbgSeriePlaca", 3, 3);
    UserTypeFocused(f, "P-3");
    ClearTranscript();
    platform::db::FailNthWrite(1);
    EXPECT_THROW(s.Post(), platform::EAbort);
    platform::db::FailNthWrite(0);
    EXPECT_NE(MensagensMostradas(), "") << "the failure is shown";
    EXPECT_EQ(Gravado(53, "NUMERO_PLACA_REGISTRO"), "");
    EXPECT_EQ(s.State(), TDataSetState::dsEdit);
    EXPECT_EQ(s.FieldByName("NUMERO_PLACA_REGISTRO").AsString(), "P-3");
    s.Post();
    EXPECT_EQ(Gravado(53, "NUMERO_PLACA_REGISTRO"), "P-3");
    EXPECT_EQ(Gravado(52, "NUMERO_SERIE"), "SN-2");
  });
}

// An empty page of an item being edited stores the item silently.
TEST_F(SeriePlacaItem, PaginaVaziaGravaItem) {
  Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10");
  Sessao([&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    Q().FieldByName("DESCRICAO_BEM").SetAsString("TRATOR");
    ClearTranscript();
    UserSelectTab(f, "TabSeriePlaca");
    EXPECT_EQ(MensagensMostradas(), "");
    EXPECT_EQ(ColunaItem(1, "DESCRICAO_BEM").AsString(), "TRATOR");
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(editor->Q_SeriePlaca->IsEmpty());
  });
}

// Leaving the initial code stores it and reads the unit rows again.
TEST_F(SeriePlacaItem, CodigoInicialReleUnidades) {
  Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10");
  Sessao([&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    EXPECT_TRUE(editor->Q_SeriePlaca->IsEmpty());
    ItemComUnidades(false);  // as the database makes them for the stored code
    UserType(f, "DBEdit34", "500");
    UserFocus(f, "DBEdit21");
    EXPECT_EQ(ColunaItem(1, "CODIGO_BEM_INICIAL").AsString(), "500");
    EXPECT_EQ(editor->Q_SeriePlaca->RecordCount(), 3);
  });
}

// A closed invoice's series cannot be edited.
TEST_F(SeriePlacaItem, NotaFechada) {
  ItemComUnidades();
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  cabecalho.Close();
  cabecalho.Open();
  Sessao([&](TCustomForm&) {
    EXPECT_TRUE(editor->dbgSeriePlaca->ReadOnly);
    EXPECT_EQ(editor->Q_SeriePlaca->RecordCount(), 3) << "opened at show";
  }, false);
}

// The insert save's asset step reads the unit rows it made.
TEST_F(SeriePlacaItem, GerarBemReleUnidades) {
  Item(1, 9, 9, ", QUANTIDADE_UND = 2, QUANTIDADE_CONVERSAO = 2, VALOR_UNITARIO_ITEM = 10, DESCRICAO_BEM = 'TRATOR', "
                "CODIGO_BEM_INICIAL = '300'");
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  editor->MainTable = &Q();
  Q().Edit();
  {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    editor->GerarBem();
    tx.Commit();
  }
  EXPECT_EQ(Linhas("CODIGO_BEM"), "300;301");
  Q().Cancel();
}

}  // namespace
}  // namespace entry_invoice::teste
