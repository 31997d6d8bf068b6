// PatrimonioItem_test.cpp - the fixed assets of an item saved through the
// record's chain without the editor shown: the codes (free, taken), failing
// writes, the update of every asset of the item, the hand-out to the
// locations at close, the depreciation base and life.
#include "entry_invoice/items/tests/DialogosItem.h"
#include "entry_invoice/items/tests/ItensSuite.h"

#include "core/RotinasBanco.h"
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

#include <string>
#include <vector>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

class PatrimonioItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    Operacao("A");
    editor = NovoEditor();
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    editor->MainTable = nullptr;
    editor->Free();
    ItensSuite::TearDown();
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  void Operacao(const char* op) {
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = 1, "
                     "OPERACAO_CONTROLE_PATRIMONIAL = '") +
         op + "' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  }
  /// Item 1: 5 units of an asset described as "TRATOR", code `codigo`, in edit on the record.
  void ItemBem(const std::string& codigo) {
    Item(1, 9, 9,
         ", QUANTIDADE_UND = 5, QUANTIDADE_CONVERSAO = 5, VALOR_UNITARIO_ITEM = 1000, DESCRICAO_BEM = 'TRATOR', "
         "CODIGO_BEM_INICIAL = '" +
             codigo + "'");
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    editor->MainTable = &Q();
    Q().Edit();
  }
  void Bem(int id, const std::string& codigo, int item) {
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA) "
         "VALUES (" +
         std::to_string(id) + ", '" + codigo + "', 'OUTRO', 1, " + std::to_string(item) + ")");
  }
  std::vector<std::string> Codigos() {
    std::vector<std::string> r;
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT B.CODIGO_BEM FROM TALVO_FIS.BEM B, TALVO_MAT.ITEM_ENTRADA_BEM U "
                   " WHERE B.SEQUENCIAL_ITEM_ENTRADA = 1 AND U.ID_BEM = B.ID_BEM AND B.CODIGO_EMPRESA = 1 "
                   " ORDER BY U.ID_ITEM_ENTRADA_BEM");
    q->Open();
    for (; !q->Eof(); q->Next()) r.push_back(q->Fields(0).AsString());
    return r;
  }
  /// GerarBem as the item save runs it: in the save's transaction.
  void Gera() {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    editor->GerarBem();
    tx.Commit();
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

TEST_F(PatrimonioItem, CodigosLivreETomado) {
  struct Caso {
    const char* nome;
    bool tomado;
    std::vector<std::string> codigos;
  };
  const Caso casos[] = {
      {"livre", false, {"100", "101", "102", "103", "104"}},
      {"tomado por outro item", true, {"131", "132", "133", "134", "135"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIS.BEM");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Bem(900, "130", 7);
    if (c.tomado) Bem(901, "100", 7);
    ItemBem("100");
    Gera();
    EXPECT_EQ(Codigos(), c.codigos);
    EXPECT_EQ(Q().FieldByName("CODIGO_BEM_INICIAL").AsString(), c.codigos.front());
    Q().Cancel();
  }
}

// A failing write anywhere in the step leaves neither unit rows nor assets.
TEST_F(PatrimonioItem, GeracaoTudoOuNada) {
  ItemBem("100");
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    platform::db::FailNthWrite(n);
    bool falhou = false;
    try {
      Gera();
    } catch (const platform::Exception&) {
      falhou = true;
    }
    platform::db::FailNthWrite(0);
    const int bens = Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM").AsInteger();
    const int unidades = Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM").AsInteger();
    if (!falhou) {
      EXPECT_GT(n, 3) << "each of the three blocks failed once";
      EXPECT_EQ(bens, 5);
      EXPECT_EQ(unidades, 5);
      break;
    }
    EXPECT_EQ(bens, 0);
    EXPECT_EQ(unidades, 0);
    ASSERT_LT(n, 40);
  }
}

// A code the company already holds fails the package call, and so the save.
TEST_F(PatrimonioItem, CodigoDaEmpresaRecusado) {
  ItemBem("100");
  Gera();
  Exec("UPDATE TALVO_FIS.BEM SET SEQUENCIAL_ITEM_ENTRADA = 8");  // another editor's assets, same codes
  auto q = core::NovaQuery();
  q->SQL.SetText("BEGIN TALVO_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(100, 5, 1, 'X', '', 0, 0, 0, 0, 0, 0, 0, 0, '', '', '', "
                 "0, '', '102', 0, 0, 0, 0, 0, '', 0, 0); END;");
  EXPECT_THROW(q->ExecSQL(), platform::Exception);
}

// A changed item updates all of its assets; an empty general cost object keeps each one's.
TEST_F(PatrimonioItem, AtualizaTodosOsBens) {
  ItemBem("100");
  Gera();
  Exec("UPDATE TALVO_FIS.BEM SET CODIGO_OBJETO_CUSTO = ID_BEM");
  Q().FieldByName("DESCRICAO_BEM").SetAsString("TRATOR NOVO");
  editor->atualizaDadosBemPatrimonio();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE DESCRICAO = 'TRATOR NOVO'").AsInteger(), 5);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_OBJETO_CUSTO = ID_BEM").AsInteger(), 5);
}

// Stored before its asset data, an item gets its assets at the first save that has them.
TEST_F(PatrimonioItem, AtualizaSemBensGera) {
  ItemBem("100");
  editor->atualizaDadosBemPatrimonio();
  EXPECT_EQ(Codigos().size(), 5u);
  Operacao("X");
  Exec("DELETE FROM TALVO_FIS.BEM");
  editor->GerarBem();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM").AsInteger(), 0) << "another letter creates nothing";
}

// At close, each location takes as many assets as its quantity: 0 takes none.
TEST_F(PatrimonioItem, DistribuicaoNasLocalizacoes) {
  ItemBem("100");
  Gera();
  Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
       "QUANTIDADE) VALUES (1, 1, 11, 0)");
  Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
       "QUANTIDADE) VALUES (2, 1, 22, 2)");
  EXPECT_TRUE(editor->FechaPatrimonio()) << "the page unseen, nothing is asked";
  editor->TabObjetoCusto->SetTabVisible(true);
  editor->ReabreLocalizacao();
  TScriptedDriver script;
  script.Reply(mrYes, "A soma das quantidades informada");
  EXPECT_TRUE(editor->FechaPatrimonio());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_OBJETO_CUSTO = 11").AsInteger(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_OBJETO_CUSTO = 22").AsInteger(), 2);
}

// The initial code: an empty edit proposes the register's next (all companies); a code another item
// holds in the company is refused and keeps the focus; one of another company is stored.
TEST_F(PatrimonioItem, CodigoInicial) {
  Bem(900, "130", 7);
  Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA) VALUES (902, '140', 'FILIAL', 2)");
  Item(1, 9, 9, ", QUANTIDADE_UND = 1, QUANTIDADE_CONVERSAO = 1, VALOR_UNITARIO_ITEM = 10");
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  auto sai = [](TCustomForm& f) {
    try {
      UserFocus(f, "DBEdit21");
    } catch (const platform::EAbort&) {
    }
  };
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_TRUE(editor->DBEdit34->Visible());
    UserSelectTab(f, "TabSheet11");
    UserFocus(f, "DBEdit34");
    EXPECT_EQ(Q().FieldByName("CODIGO_BEM_INICIAL").AsString(), "141");
    UserType(f, "DBEdit34", "130");
    ClearTranscript();
    sai(f);
    EXPECT_EQ(MensagensMostradas(), "O Código do Bem informado já existe! Por favor verifique");
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit34));
    UserType(f, "DBEdit34", "140");
    ClearTranscript();
    sai(f);
    EXPECT_EQ(MensagensMostradas(), "");
    EXPECT_EQ(ColunaItem(1, "CODIGO_BEM_INICIAL").AsString(), "140") << "a changed code is stored";
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "O Código do Bem informado já existe");
  script.Reply(mrNo, "Dados alterados");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// The locations grid: each row written at once; a sum above the purchase quantity warned once per
// change of the sum, not at each drawing of the footer; the close asks with the grid's sum.
TEST_F(PatrimonioItem, LocalizacoesNaGrade) {
  Item(1, 9, 9, ", QUANTIDADE_UND = 3, QUANTIDADE_CONVERSAO = 3, VALOR_UNITARIO_ITEM = 10");
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  auto gravadas = [&] {
    return Valor("SELECT COUNT(*) FROM TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 1").AsInteger();
  };
  const std::string aviso = "A soma das quantidades não poderá ultrapassar a quantidade Compra do Item da Nota! ";
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    ASSERT_TRUE(editor->TabObjetoCusto->TabVisible());
    TcxGridDBTableView& v = *editor->cxGrid1DBTableView1;
    platform::db::TQuery& l = *editor->Q_Localizacao_Bem;
    auto linha = [&](int objeto, double qtde) {
      UserClick(f, "b_AdicionaHistorico");
      ASSERT_EQ(l.State(), platform::db::TDataSetState::dsInsert);
      l.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(Variant(objeto));
      l.FieldByName("QUANTIDADE").SetValue(Variant(qtde));
      l.Post();
    };
    ClearTranscript();
    linha(11, 2);
    EXPECT_EQ(gravadas(), 1) << "written at once";
    EXPECT_EQ(MensagensMostradas(), "");
    linha(12, 2);
    EXPECT_EQ(MensagensMostradas(), aviso);
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->cxGrid1));
    EXPECT_EQ(gravadas(), 2) << "the rows stay as entered";
    ClearTranscript();
    EXPECT_EQ(editor->cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(), "4");
    editor->cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
    EXPECT_EQ(MensagensMostradas(), "") << "drawn again with the same sum";
    v.UserSetValue(v.FocusedRecordIndex(), v.GetColumnByFieldName("QUANTIDADE"), Variant(3.0));
    l.Post();
    EXPECT_EQ(MensagensMostradas(), aviso) << "a new sum, a new warning";
    UserClick(f, "b_ExcluiHistorico");
    EXPECT_EQ(gravadas(), 2) << "No keeps the row";
    UserClick(f, "b_ExcluiHistorico");
    EXPECT_EQ(gravadas(), 1);
    EXPECT_EQ(*editor->qtde_objeto, 2);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "A soma das quantidades não poderá");
  script.Reply(mrOk, "A soma das quantidades não poderá");
  script.Reply(mrNo, "Deseja excluir registro?");
  script.Reply(mrYes, "Deseja excluir registro?");
  script.Reply(mrYes, "A soma das quantidades informada");
  script.Reply(mrNo, "Dados alterados");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

TEST_F(PatrimonioItem, Depreciacao) {
  ItemBem("100");
  editor->controle_patrimonial = 1;
  for (const auto& [taxa, vida] : {std::pair{4.0, 25.0}, std::pair{0.0, 0.0}}) {
    Q().FieldByName("TAXA_DEPRECIACAO_BEM").SetAsFloat(taxa);
    editor->DBEdit31Exit(nullptr);
    EXPECT_DOUBLE_EQ(Q().FieldByName("VIDA_UTIL_BEM").AsFloat(), vida);
  }
  Q().FieldByName("VALOR_UNITARIO").SetAsFloat(1000);
  Q().FieldByName("VALOR_BASE_CIAP_BEM").SetAsFloat(180);
  editor->Base_Depreciacao_Bem();
  EXPECT_DOUBLE_EQ(Q().FieldByName("VALOR_BASE_DEPRECIACAO_BEM").AsFloat(), 820);
}

}  // namespace
}  // namespace entry_invoice::teste
