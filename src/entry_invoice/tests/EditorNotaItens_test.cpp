// EditorNotaItens_test.cpp - the record editor's item buttons open the item
// editor on its item dataset: "Modifica" keeps the item's material, and the
// item saved there is listed again when the item editor closes.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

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

}  // namespace
}  // namespace entry_invoice
