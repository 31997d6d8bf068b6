// ItensSuite.h - a fixture invoice for the item tests.
//
// TelaSuite's database and form state plus one invoice (100) of the demo
// company: supplier 90 (entity 500), category 9 (credits IPI and DIFAL, not
// ICMS), a discount of 10 on products of 1,000; materials 9 "PARAFUSO" and 8
// "PORCA", warehouses 9 "CENTRAL" (company 1, stocks both, 8 inactive) and
// 12 "FILIAL" (company 2). Cabecalho is the header row as the record editor
// holds it, Itens the item datasets on it.
#pragma once

#include "core/RotinasBanco.h"
#include "core/tests/TelaSuite.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <memory>
#include <string>

namespace entry_invoice::teste {

class ItensSuite : public core::teste::TelaSuite {
 protected:
  /// Sair on the item editor without saving: No to the closing question, which comes only when the
  /// session left a change on the item (sub-editors that save their own rows leave none).
  static void SaiSemGravar(platform::vcl::TScriptedDriver& script, platform::vcl::TCustomForm& f,
                           platform::db::TQuery& item) {
    if (item.UpdatesPending() || core::RegistroAlterado(&item)) script.Reply(platform::vcl::mrNo, "Dados alterados");
    platform::vcl::UserClick(f, "B_Sair");
  }
  void SetUp() override {
    TelaSuite::SetUp();
    const char* const linhas[] = {
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF, ID_ENTIDADE) "
        "VALUES (90, 'FORNECEDOR NOVENTA', 'PR', 500)",
        "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, IMPORTACAO, "
        "EXIGE_OS_MNT_APLICACAO_DIRETA, CREDITA_ICMS, CREDITA_IPI, CREDITA_DIFERENCIAL_ALIQUOTA) "
        "VALUES (9, 'COMPRA', 0, 0, 0, 1, 1)",
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
        "DATA_ENTRADA, DESCONTOS, TOTAL_PRODUTOS, VALOR_SERVICO, DESPESAS_ACESSORIAS, FRETE, SITUACAO, "
        "SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (100, 1, 90, TO_DATE('15/03/2024', 'DD/MM/YYYY'), 10, 1000, 0, "
        "5, 7, 'A', 9)",
        "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('UN', 'UNIDADE')",
        "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('CX', 'CAIXA')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, UTILIZA_LOTE_VALIDADE) "
        "VALUES (9, 'PARAFUSO', 'UN', 'N')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, UTILIZA_LOTE_VALIDADE) "
        "VALUES (8, 'PORCA', 'UN', 'S')",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'CENTRAL', 1)",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (12, 'FILIAL', 2)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 9, 1)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (8, 9, 0)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 12, 1)",
    };
    for (const char* l : linhas) Exec(l);
    cabecalho.Name = "Q_Nota_Entrada";
    cabecalho.DatabaseName = "Data_Base";
    cabecalho.SQL.Add("SELECT N.*, C.IMPORTACAO, C.EXIGE_OS_MNT_APLICACAO_DIRETA, C.CREDITO_CIAP");
    cabecalho.SQL.Add("  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C");
    cabecalho.SQL.Add(" WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = N.SEQUENCIAL_CATEGORIA_ENTRADA");
    cabecalho.SQL.Add("   AND N.SEQUENCIAL_NOTA_ENTRADA = 100");
    cabecalho.Open();
    itens = std::make_unique<TItensNotaEntrada>(cabecalho);
  }
  void TearDown() override {
    itens.reset();
    cabecalho.Close();
    TelaSuite::TearDown();
  }
  /// The item editor over the fixture's header and items.
  TF_Nota_Entrada_Detalhe_Item_Novo* NovoEditor() {
    auto* e = Create<TF_Nota_Entrada_Detalhe_Item_Novo>(platform::vcl::Application);
    e->Nota.Cabecalho = &cabecalho;
    e->LigaItens(*itens);
    return e;
  }

  /// Stores an item of invoice 100 straight in the table; extra is ", COL = value ..." of an UPDATE.
  void Item(int seq, int material, int almoxarifado, const std::string& extra = "") {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (" +
         std::to_string(seq) + ", 100, " + std::to_string(material) + ", " + std::to_string(almoxarifado) + ")");
    if (!extra.empty())
      Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + extra +
           " WHERE SEQUENCIAL_ITEM_ENTRADA = " + std::to_string(seq));
  }
  /// One column of the stored item.
  platform::Variant ColunaItem(int seq, const std::string& coluna) {
    return Valor("SELECT " + coluna + " FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = " +
                 std::to_string(seq));
  }
  platform::db::TField& F(const char* nome) { return itens->Q_Item_Entrada.FieldByName(nome); }

  platform::db::TQuery cabecalho;
  std::unique_ptr<TItensNotaEntrada> itens;
};

}  // namespace entry_invoice::teste
