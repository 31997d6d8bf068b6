// EditorNotaItens_test.cpp - the record editor's item buttons open the item
// editor on its item dataset: "Modifica" keeps the item's material, and the
// item saved there is listed again when the item editor closes. The items
// grid in bands, as the console and the window draw it (a golden text;
// UPDATE_GOLDEN=1 rewrites it), and its selection boxes.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

class EditorNotaItens : public teste::NotaSuite {};

TEST_F(EditorNotaItens, ModificaAbreOEditorDoItem) {
  // A stock category: the item keeps its quantity (the save refuses a stock quantity of 0).
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (9, 'PARAFUSO', 'UN')");
  Exec("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'CENTRAL', 1)");
  Exec("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 9, 1)");
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
       "CODIGO_ALMOXARIFADO, VALOR_FRETE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO) VALUES (1, 1001, 9, 9, 1, 1, 1)");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + TributacaoItemSql());
  TF_Nota_Entrada_Novo* lista = NovaLista();
  lista->Show();
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
  ASSERT_NE(editor, nullptr);
  auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  ASSERT_NE(item, nullptr) << "the record editor creates the item editor";
  ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    ASSERT_EQ(editor->Q_Item_Entrada->RecordCount(), 1);
    UserClick(f, "b_modifica_item");
  });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_TRUE(editor->Q_Item_Entrada->FieldByName("CODIGO_MATERIAL").ReadOnly);
    EXPECT_FALSE(item->b_fornecedor->Enabled());
    EXPECT_EQ(item->DBText3->Text(), "CENTRAL");
    UserType(f, "DBEdit15", "6");  // an imported invoice: the IPI value stays open
    UserClick(f, "B_Grava");
  });
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_DOUBLE_EQ(editor->Q_Item_Entrada->FieldByName("VALOR_IPI").AsFloat(), 6) << "listed again";
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR_IPI FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1").AsFloat(),
                   6);
  lista->Free();
}

/// The lines of the console drawing from the grid's name to its "rows" line.
std::string BlocoDaGrade(const std::string& tela, const std::string& nome) {
  std::istringstream in(tela);
  std::string bloco;
  bool dentro = false;
  for (std::string l; std::getline(in, l);) {
    dentro = dentro || l.find(nome) != std::string::npos;
    if (!dentro) continue;
    bloco += l + "\n";
    if (l.find("  rows ") != std::string::npos) break;
  }
  return bloco;
}

/// The window's description of the grid: each band's caption over its columns' captions.
std::string BandasDaJanela(const GridView& g) {
  std::string out;
  int banda = -2;
  for (const GridColumnView& c : g.columns) {
    if (c.band != banda) {
      banda = c.band;
      out += std::string(out.empty() ? "" : "\n") + "[" + (banda >= 0 ? g.bands.at(std::size_t(banda)) : "") + "]";
    }
    out += " " + (c.caption.empty() ? std::string("()") : c.caption) + ";";
  }
  return out + "\n";
}

// A clerk's item of 12 at 26,00 (312,00) whose unit cost is 18,915: the grid
// shows the converted quantity and the item's unit value, the cost under
// "Custo Médio", the taxes in their bands with rates of four decimals.
TEST_F(EditorNotaItens, AGradeDeItensMostraAsBandasComSeusFormatos) {
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (9, 'PARAFUSO', 'UN')");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (8, 'PORCA', 'UN')");
  Exec("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'CENTRAL', 1)");
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_MATERIAL, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
       "VALOR_UNITARIO_ITEM, VALOR_UNITARIO, VALOR_MERCADORIA, VALOR_TOTAL, ICMS, REDUCAO_ICMS, BASE_CALCULO_ICMS, "
       "VALOR_ICMS_NFE, IPI, BASE_CALCULO_IPI, VALOR_IPI_NFE, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, "
       "BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS, PERCENTUAL_DESCONTO, VALOR_DESCONTO) VALUES "
       "(2, 1001, 2, 9, 9, 'CX', 1, 1, 12, 26, 18.915, 312, 312, 12, 33.3333, 208, 24.96, 5, 312, 15.6, 312, 1.65, "
       "312, 7.6, 0, 0)");
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_MATERIAL, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
       "VALOR_UNITARIO_ITEM, VALOR_UNITARIO, VALOR_MERCADORIA, VALOR_TOTAL, ICMS) VALUES "
       "(1, 1001, 1, 8, 9, 'UN', 1, 1, 1.5, 2.4, 2.4, 3.6, 3.6, 12)");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + TributacaoItemSql());
  TF_Nota_Entrada_Novo* lista = NovaLista();
  lista->Show();
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  std::string desenho;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheetItens");
    const GridView* grade = nullptr;
    const FormView janela = DescribeForm(f);
    for (const ControlView& c : janela.controls)
      if (c.name == "grd_ItensEntrada" && c.grid >= 0) grade = &janela.grids.at(std::size_t(c.grid));
    ASSERT_NE(grade, nullptr);
    desenho = "console:\n" + BlocoDaGrade(RenderForm(f), "grd_ItensEntrada") + "window:\n" + BandasDaJanela(*grade);
    // Ticking a box through the grid: the handler marks the selection, the post checks and writes nothing.
    platform::db::FailNthWrite(1);
    UserClickCell(f, "grd_ItensEntrada", 2, 0);
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(editor->vSelecao);
    EXPECT_EQ(editor->ContaItensSelecionados(), 1);
    EXPECT_EQ(editor->Q_Item_Entrada->FieldByName("SEQUENCIAL_ITEM_ENTRADA").AsInteger(), 2) << "in key order";
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  lista->Free();
  const std::string golden = "tests/data/grade_itens_bandas.golden";
  if (std::getenv("UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << desenho;
  std::ifstream in(golden, std::ios::binary);
  std::stringstream esperado;
  esperado << in.rdbuf();
  EXPECT_EQ(desenho, esperado.str());
}

}  // namespace
}  // namespace entry_invoice
