// PatrimonioItem_test.cpp - the fixed assets of an item: saved through the
// record's chain without the editor shown (the codes free and taken, failing
// writes, the update of every asset of the item, the hand-out to the
// locations at close, the depreciation base and life), and the tab as the
// user works it (the layout by operation, the existing asset, category,
// brand, model and aggregate, a new item stored on entering the tab).
#include "entry_invoice/items/tests/DialogosItem.h"
#include "entry_invoice/items/tests/ItensSuite.h"
#include "entry_invoice/tests/Orfaos.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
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
  /// Another item of the invoice, without material or warehouse (so not listed), that assets can belong to.
  void OutroItem(int item) {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) SELECT " +
         std::to_string(item) + ", 100 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA "
         "WHERE SEQUENCIAL_ITEM_ENTRADA = " + std::to_string(item) + ")");
  }
  void Bem(int id, const std::string& codigo, int item) {
    OutroItem(item);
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
  OutroItem(8);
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
  editor->AlteraRegistro(Q());  // the code is stored at once: the item is left unchanged, no question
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
    EXPECT_EQ(Orfaos(*session), "");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "A soma das quantidades não poderá");
  script.Reply(mrOk, "A soma das quantidades não poderá");
  script.Reply(mrNo, "Deseja excluir registro?");
  script.Reply(mrYes, "Deseja excluir registro?");
  script.Reply(mrYes, "A soma das quantidades informada");
  editor->AlteraRegistro(Q());  // the locations are stored at once: the item is left unchanged, no question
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

// ---- the tab as the user works it --------------------------------------------------------------

constexpr const char* kEditor = "F_Nota_Entrada_Detalhe_Item_Novo";

class AbaPatrimonio : public PatrimonioItem {
 protected:
  void SetUp() override {
    PatrimonioItem::SetUp();
    const char* const linhas[] = {
        "INSERT INTO TALVO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO) "
        "VALUES (901, 'MAQUINAS', 1, 10)",
        "INSERT INTO TALVO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO) "
        "VALUES (902, 'TERRENOS', 0, 0)",
        "INSERT INTO TALVO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO) "
        "VALUES (903, 'VEICULOS', 1, 0)",
        "INSERT INTO TALVO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (901, 'M1', 'MARCA UM')",
        "INSERT INTO TALVO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (902, 'M2', 'MARCA DOIS')",
        "INSERT INTO TALVO_FIS.MODELO_BEM (ID_MODELO_BEM, ID_MARCA_BEM, CODIGO_MODELO_BEM, DESCRICAO) "
        "VALUES (901, 901, 'X1', 'MODELO X')",
        "INSERT INTO TALVO_FIS.MODELO_BEM (ID_MODELO_BEM, ID_MARCA_BEM, CODIGO_MODELO_BEM, DESCRICAO) "
        "VALUES (902, 902, 'X1', 'MODELO DA OUTRA')",
        "INSERT INTO TALVO_FIS.MODELO_BEM (ID_MODELO_BEM, ID_MARCA_BEM, CODIGO_MODELO_BEM, DESCRICAO) "
        "VALUES (903, 901, 'Y2', 'MODELO Y')",
        "INSERT INTO TALVO_FIS.LOCAL (ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO) VALUES (907, 'GALPAO', 11)",
        "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, COMPLEMENTO, ID_CATEGORIA, "
        "ID_MARCA_BEM, ID_MODELO_BEM, NUMERO_SERIE, VALOR_BASE_DEPRECIACAO, VIDA_UTIL, TAXA_DEPRECIACAO, "
        "VALOR_DEPRECIACAO_ACUMULADA, CODIGO_OBJETO_CUSTO, ID_LOCAL, RESPONSAVEL) "
        "VALUES (950, '9500', 'COLHEITADEIRA', 1, 'AZUL', 901, 901, 901, 'S-9', 800, 10, 10, 120, 11, 907, 'JOAO')",
        "INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, DESCRICAO, CODIGO_EMPRESA, DATA_BAIXA) "
        "VALUES (951, '9510', 'ARADO', 1, TO_DATE('01/01/2024', 'DD/MM/YYYY'))",
    };
    for (const char* l : linhas) Exec(l);
    Application->CreateForm(core::F_PesquisaGlobal2);
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal2);
    PatrimonioItem::TearDown();
  }
  /// Item 1 alone on the invoice, one unit of 10, with `extra` (", COL = value ..."), selected.
  void ItemDaAba(const std::string& extra = "") {
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Item(1, 9, 9, ", QUANTIDADE_UND = 1, QUANTIDADE_CONVERSAO = 1, VALOR_UNITARIO_ITEM = 10" + extra);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  }
  /// The lookup's answer: the row whose `coluna` holds `valor`, or Cancel for a clear `valor`.
  /// `vistos` gets the titles, then the listed values of `coluna`.
  static void Escolhe(TScriptedDriver& script, const char* coluna, const Variant& valor,
                      std::string* vistos = nullptr) {
    script.On("F_PesquisaGlobal2", [=](TCustomForm&) {
      auto& q = *core::F_PesquisaGlobal2->Query;
      if (vistos) {
        for (int i = 0; i < q.FieldCount(); ++i) *vistos += Maiusculas(q.Fields(i).FieldName()) + ",";
        for (q.First(); !q.Eof(); q.Next()) *vistos += ";" + q.FieldByName(coluna).AsString();
      }
      if (valor.IsClear()) {
        core::F_PesquisaGlobal2->B_CancelaClick(nullptr);
        return;
      }
      ASSERT_TRUE(q.Locate(coluna, valor));
      core::F_PesquisaGlobal2->B_OKClick(nullptr);
    });
  }
  /// A title as the dataset names its field: in the locale's capitals.
  static std::string Maiusculas(const std::string& t) { return platform::AnsiUpperCase(t); }
  /// Types into an edit and leaves it for the description, whose exit does nothing.
  static void Digita(TCustomForm& f, const char* edit, const std::string& texto) {
    UserType(f, edit, texto);
    UserFocus(f, "DBEdit21");
  }
  void Termina(TScriptedDriver& script) {
    script.Reply(mrNo, "Dados alterados");
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  std::string Texto(const char* c) { return Q().FieldByName(c).AsString(); }
};

// The layout by operation, shown one after the other in the same window: another letter shows the
// designed layout whatever the show before it hid; the depreciation page follows the category.
TEST_F(AbaPatrimonio, LayoutPorOperacao) {
  struct Caso {
    const char* nome;
    int controle;
    const char* op;
    const char* item;  // the item's asset columns
    bool aba, inicial, inicialAberto, existente, existenteAberto, descricaoSoLeitura, geral, depreciacao,
        taxaAberta, acumulada, agregado, ciap;
  };
  // tab; initial code shown, open; existing code shown, open; description read-only; category panel;
  // depreciation page; rate and life open; accumulated; aggregate; CIAP
  const Caso casos[] = {
      {"A, no code, one unit, rate of its own", 1, "A", ", ID_CATEGORIA_BEM = 901",  //
       true, true, true, false, false, false, true, true, false, false, true, true},
      {"A, a code, two units, no depreciation", 1, "A",
       ", CODIGO_BEM_INICIAL = '77', QUANTIDADE_CONVERSAO = 2, ID_CATEGORIA_BEM = 902",  //
       true, true, false, false, false, false, true, false, false, false, false, true},
      {"T, rate 0", 1, "T", ", ID_CATEGORIA_BEM = 903",  //
       true, true, true, false, false, false, true, true, true, true, false, true},
      {"R, an asset chosen", 1, "R", ", ID_BEM = 950, ID_CATEGORIA_BEM = 903",  //
       true, false, false, true, false, true, false, false, false, true, false, false},
      {"R, none yet", 1, "R", ", ID_CATEGORIA_BEM = 903",  //
       true, false, false, true, true, true, false, false, false, true, false, false},
      {"another letter", 1, "X", ", ID_BEM = 950, CODIGO_BEM_INICIAL = '77', ID_CATEGORIA_BEM = 903",  //
       true, true, true, true, true, false, true, true, true, true, true, true},
      {"no asset control", 0, "A", "",  //
       false, true, true, true, true, false, true, true, true, true, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = " + std::to_string(c.controle) +
         ", OPERACAO_CONTROLE_PATRIMONIAL = '" + c.op + "' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
    ItemDaAba(c.item);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      EXPECT_EQ(editor->TabSheet1->TabVisible(), c.aba);
      EXPECT_EQ(editor->vOperacaoControlePatrimonial, c.controle == 1 ? c.op : "");
      EXPECT_EQ(editor->DBEdit34->Visible(), c.inicial);
      EXPECT_EQ(editor->DBEdit34->Enabled(), c.inicialAberto);
      EXPECT_EQ(editor->DBEdit34->Color(), c.inicialAberto ? clWindow : clMenu);
      EXPECT_EQ(editor->DBEdit29->Visible(), c.existente);
      EXPECT_EQ(editor->SpeedButton8->Visible(), c.existente);
      EXPECT_EQ(editor->DBEdit29->Enabled(), c.existenteAberto);
      EXPECT_EQ(editor->SpeedButton8->Enabled(), c.existenteAberto);
      EXPECT_EQ(editor->DBEdit21->ReadOnly(), c.descricaoSoLeitura);
      EXPECT_EQ(editor->DBEdit21->Color(), c.descricaoSoLeitura ? clMenu : clWindow);
      EXPECT_EQ(editor->PnlPatrimonioGeral->Visible(), c.geral);
      EXPECT_EQ(editor->TabDepreciacao->TabVisible(), c.depreciacao);
      EXPECT_EQ(editor->PnlPatrimonioDepreciacao->Visible(), c.depreciacao);
      if (c.depreciacao) {
        EXPECT_EQ(editor->DBEdit31->Enabled(), c.taxaAberta);
        EXPECT_EQ(editor->DBEdit27->Enabled(), c.taxaAberta);
      }
      EXPECT_EQ(editor->Label43->Visible(), c.acumulada);
      EXPECT_EQ(editor->DBEdit32->Visible(), c.acumulada);
      EXPECT_EQ(editor->TabSheet7->TabVisible(), c.agregado);
      EXPECT_EQ(editor->PnlPatrimonioCiap->Visible(), c.ciap);
      EXPECT_EQ(editor->TabCiap->TabVisible(), c.ciap);
      UserClick(f, "B_Sair");
    });
    Termina(script);
  }
}

// Operation R: the lookup lists the assets in service; the chosen one is copied into the item, joined
// descriptions too; a code the register does not hold changes nothing; F3 opens the same lookup.
TEST_F(AbaPatrimonio, BemExistente) {
  Operacao("R");
  ItemDaAba();
  std::string vistos;
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    UserFocus(f, "DBEdit29");
    UserKey(f, "F3");  // cancelled
    EXPECT_TRUE(Q().FieldByName("ID_BEM").IsNull());
    UserClick(f, "SpeedButton8");
    const std::pair<const char*, const char*> copiados[] = {
        {"CODIGO_BEM", "9500"},         {"DESCRICAO_BEM", "COLHEITADEIRA"},
        {"ID_BEM", "950"},              {"COMPLEMENTO_BEM", "AZUL"},
        {"ID_CATEGORIA_BEM", "901"},    {"ID_MARCA_BEM", "901"},
        {"ID_MODELO_BEM", "901"},       {"NUMERO_SERIE_BEM", "S-9"},
        {"VALOR_BASE_DEPRECIACAO_BEM", "800"}, {"VIDA_UTIL_BEM", "10"},
        {"TAXA_DEPRECIACAO_BEM", "10"}, {"VALOR_DEPRECIACAO_ACUMULADA", "120"},
        {"CODIGO_OBJETO_CUSTO_BEM", "11"}, {"ID_LOCAL_BEM", "907"},
        {"RESPONSAVEL_BEM", "JOAO"},    {"DESC_CATEGORIA", "MAQUINAS"},
        {"CODIGO_MARCA_BEM", "M1"},     {"DESC_MARCA_BEM", "MARCA UM"},
        {"CODIGO_MODELO_BEM", "X1"},    {"DESC_MODELO_BEM", "MODELO X"},
        {"DESC_OBJETO_CUSTO", "ABATE"}, {"DESC_LOCAL", "GALPAO"},
    };
    for (const auto& [coluna, valor] : copiados) EXPECT_EQ(Texto(coluna), valor) << coluna;
    Digita(f, "DBEdit29", "999");
    EXPECT_EQ(Texto("ID_BEM"), "950") << "an unknown code changes nothing";
    EXPECT_EQ(Texto("DESCRICAO_BEM"), "COLHEITADEIRA");
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "Código", Variant::Null(), &vistos);
  Escolhe(script, "Código", Variant("9500"));
  Termina(script);
  EXPECT_EQ(vistos, Maiusculas("Descrição,Código,;9500")) << "the asset out of service is not offered";
}

// Leaving the category: one with a rate of its own fixes rate and life and closes their edits; one
// with rate 0 opens them and keeps the values; no depreciation or no such category hides the page.
TEST_F(AbaPatrimonio, CategoriaEDepreciacao) {
  ItemDaAba(", ID_CATEGORIA_BEM = 903");
  std::string vistos;
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    UserFocus(f, "DBEdit22");
    UserKey(f, "F3");
    struct Caso {
      const char* categoria;
      const char* descricao;
      bool pagina, abertas;
      double taxa, vida;
    };
    const Caso casos[] = {
        {"901", "MAQUINAS", true, false, 10, 10},  // chosen in the lookup
        {"903", "VEICULOS", true, true, 10, 10},
        {"902", "TERRENOS", false, true, 10, 10},
        {"999", "", false, true, 10, 10},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.categoria);
      if (c.categoria != casos[0].categoria) Digita(f, "DBEdit22", c.categoria);
      EXPECT_EQ(Texto("ID_CATEGORIA_BEM"), c.categoria);
      EXPECT_EQ(Texto("DESC_CATEGORIA"), c.descricao);
      EXPECT_EQ(editor->TabDepreciacao->TabVisible(), c.pagina);
      if (c.pagina) {
        EXPECT_EQ(editor->DBEdit31->Enabled(), c.abertas);
        EXPECT_EQ(editor->DBEdit27->Color(), c.abertas ? clWindow : clMenu);
      }
      EXPECT_DOUBLE_EQ(Q().FieldByName("TAXA_DEPRECIACAO_BEM").AsFloat(), c.taxa);
      EXPECT_DOUBLE_EQ(Q().FieldByName("VIDA_UTIL_BEM").AsFloat(), c.vida);
    }
    EXPECT_TRUE(Q().FieldByName("CALCULAR_DEPRECIACAO").IsNull());
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "Categoria", Variant(901), &vistos);
  Termina(script);
  EXPECT_EQ(vistos, Maiusculas("Categoria,Descrição,") + ";901;902;903");
}

// The brand by its code; the model lookup offers the brand's models only, and the model is read
// within the brand; an unknown brand empties id and description.
TEST_F(AbaPatrimonio, MarcaEModelo) {
  ItemDaAba();
  std::string marcas, modelos;
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    UserClick(f, "B_Marca");
    EXPECT_EQ(Texto("CODIGO_MARCA_BEM"), "M1");
    EXPECT_EQ(Texto("ID_MARCA_BEM"), "901");
    EXPECT_EQ(Texto("DESC_MARCA_BEM"), "MARCA UM");
    UserFocus(f, "DBEdit24");
    UserKey(f, "F3");
    EXPECT_EQ(Texto("ID_MODELO_BEM"), "901") << "X1 of brand M1, not of M2";
    EXPECT_EQ(Texto("DESC_MODELO_BEM"), "MODELO X");
    Digita(f, "DBEdit24", "Y2");
    EXPECT_EQ(Texto("ID_MODELO_BEM"), "903");
    Digita(f, "DBEdit25", "M9");
    EXPECT_TRUE(Q().FieldByName("ID_MARCA_BEM").IsNull());
    EXPECT_EQ(Texto("DESC_MARCA_BEM"), "");
    Digita(f, "DBEdit24", "X1");
    EXPECT_EQ(Texto("ID_MODELO_BEM"), "903") << "without a brand the model is not read";
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "Código", Variant("M1"), &marcas);
  Escolhe(script, "Código", Variant("X1"), &modelos);
  Termina(script);
  EXPECT_EQ(marcas, Maiusculas("Código,Marca,") + ";M2;M1");
  EXPECT_EQ(modelos, Maiusculas("Código,Modelo,") + ";X1;Y2");
}

// The aggregate: a code of the register gives its id and description, an unknown one changes
// nothing, an empty one clears both.
TEST_F(AbaPatrimonio, Agregado) {
  ItemDaAba();
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet7");
    UserClick(f, "SpeedButton9");
    EXPECT_EQ(Texto("ID_AGREGADO"), "950");
    EXPECT_EQ(Texto("DESC_AGREGADO"), "COLHEITADEIRA");
    UserType(f, "DBEdit35", "999");
    UserFocus(f, "cbGerarCIAP");
    EXPECT_EQ(Texto("ID_AGREGADO"), "950") << "an unknown code changes nothing";
    UserType(f, "DBEdit35", "");  // all selected
    UserKey(f, "BkSp");
    UserFocus(f, "cbGerarCIAP");
    EXPECT_TRUE(Q().FieldByName("ID_AGREGADO").IsNull());
    EXPECT_EQ(Texto("DESC_AGREGADO"), "");
    UserClick(f, "B_Sair");
  });
  Escolhe(script, "Código", Variant("9500"));
  Termina(script);
}

// A new item whose tab is entered before any asset data is stored at once and stays in edit; the
// asset data typed then reaches the register through the changed item's asset step.
TEST_F(AbaPatrimonio, NovoItemGravadoAoEntrarNaAba) {
  // The record editor's asset step of the item save.
  itens->BeforePostItem = [this](platform::db::TDataSet& ds) {
    if (ds.State() == platform::db::TDataSetState::dsInsert)
      editor->GerarBem();
    else
      editor->atualizaDadosBemPatrimonio();
  };
  ItemDaAba();
  auto itensGravados = [&] { return Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(); };
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet1");  // the page stays the active one for the next show
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  script.On(kEditor, [&](TCustomForm& f) {
    UserType(f, "DBEdit1", "9");
    UserType(f, "DBEdit11", "9");
    UserType(f, "DBEdit13", "2");
    ASSERT_EQ(itensGravados(), 1);
    UserFocus(f, "cbGerarCIAP");
    EXPECT_EQ(itensGravados(), 2) << "stored on entering the tab";
    EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsEdit);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA IS NOT NULL").AsInteger(), 0);
    UserSelectTab(f, "TabSheet11");
    UserType(f, "DBEdit21", "TRATOR");
    UserFocus(f, "DBEdit34");
    UserClick(f, "B_Grava");
  });
  editor->AlteraRegistro(Q());
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE DESCRICAO = 'TRATOR'").AsInteger(), 2);
}

}  // namespace
}  // namespace entry_invoice::teste
