// ItensNotaEntrada_test.cpp - the item dataset on a fixture invoice: the
// columns it adds, the statements that store it, the new row's defaults, the
// refused rows, and the warehouse and cost-distribution checks.
#include "entry_invoice/items/tests/ItensSuite.h"

#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace entry_invoice::teste {
namespace {

using platform::Variant;
using platform::vcl::ClearTranscript;
using platform::vcl::TMsgDlgType;
using platform::vcl::Transcript;

using Itens = ItensSuite;

// Joins the transcript's texts with " | " and gives "" for an empty one. Comparing the result with
// a single text therefore also fails when a second dialog was shown, whatever that dialog said.
std::string Mensagens() {
  std::string r;
  for (const auto& t : Transcript()) r += (r.empty() ? "" : " | ") + t.text;
  return r;
}

// Everything is stored before Abre, because the added columns are read back from the database. The
// checks then walk the listed rows with Next and rely on items 1, 2 and 3 coming in key order.
TEST_F(Itens, ColunasCalculadas) {
  // Despite its name the string has 230 characters: more than the 200 kept in MATERIAL, yet
  // NOME_MATERIAL must still return it whole.
  const std::string nome200(230, 'X');
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (1234567, '" + nome200 + "')");
  // The name has 51 characters. With the prefix "0077 - " it reaches 58, so a cut at 50 drops the
  // last 8.
  Exec("INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) "
       "VALUES (77, 'DEPOSITO DE MATERIAIS DE MANUTENCAO E LIMPEZA GERAL', 1)");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (7, 'ARRUELA')");
  // return report of the invoice: material 9 in a container of its order, 7 only billed
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, NUMERO_PEDIDO, OPERACAO, "
       "SEQUENCIAL_NOTA_ENTRADA) VALUES (40, 555, 'I', 100)");
  for (const char* v : {"1, 9, 'PARAFUSO FAT', 'SCREW'", "2, 7, 'ARRUELA FAT', 'WASHER'"})
    Exec(std::string("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, DESCRICAO_FATURAMENTO, "
                     "DESCRICAO_EXPORTACAO) VALUES (") + v + ")");
  for (const char* v : {"1, 40, 1", "2, 40, 2"})
    Exec(std::string("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
                     "ID_BOLETIM_OCORRENCIA_DEV, CODIGO_PRODUTO) VALUES (") + v + ")");
  Exec("INSERT INTO TALVO_VEN.CONTAINER_PEDIDO (NUMERO_PEDIDO, NUMERO_CONTAINER, CODIGO_PRODUTO) "
       "VALUES (555, 'C1', 1)");
  // product 1 (material 9) is made of product 2 (material 7)
  Exec("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (1, 2, 1)");
  // the invoice's supplier 90 and another one
  for (const char* v : {"9, 90, 'A-1'", "9, 90, 'B-2'", "9, 91, 'Z-9'"})
    Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                     "CODIGO_MATERIAL_FORNECEDOR) VALUES (") + v + ")");
  // The amounts are chosen so that a mixed-up column shows in the sums: the PIS bases 10 + 20 + 30
  // give 60, and the COFINS values 4 + 5 + 6 give 15.
  Exec("INSERT INTO TALVO_FIS.LIVRO_ITEM_NOTA (ID_ITEM_NOTA, VALOR_ICMS_ISENTAS, VALOR_ICMS_OUTRAS, "
       "VALOR_IPI_ISENTAS, VALOR_IPI_OUTRAS, VALOR_PIS_MI, VALOR_PIS_NT, VALOR_PIS_EX, VALOR_COFINS_MI, "
       "VALOR_COFINS_NT, VALOR_COFINS_EX, BASE_PIS_MI, BASE_PIS_NT, BASE_PIS_EX, BASE_COFINS_MI, BASE_COFINS_NT, "
       "BASE_COFINS_EX) VALUES (900, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60)");
  // Key 6 goes in before key 5, so the expected account "3.1.01" cannot be a result of insertion
  // order.
  for (const char* v : {"6, 100, '3.1.02', 50", "5, 100, '3.1.01', 50"})
    Exec(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                     "CONTA, VALOR) VALUES (") + v + ")");
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, "
       "DEDUZ_ICMS_BASE_PIS) VALUES ('50', 'CREDITO VINCULADO', 1)");
  // the credit codes by their key; the item holds them as text
  Exec("INSERT INTO TALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (1, 'AQUISICAO')");
  Exec("INSERT INTO TALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (108, 'ALIQUOTA BASICA')");
  // The origin rate is left empty here and must be derived: internal rate 18 less differential 6
  // gives 12. The measure unit differs from the material's own, 'CX' against 'UN', so that the two
  // unit columns can be told apart.
  Item(1, 9, 9, ", VALOR_TOTAL = 1234.5, VALOR_UNITARIO = 10, QUANTIDADE_UND = 3, ID_ITEM_NOTA = 900, "
                "SITUACAO_TRIBUTARIA_PIS = '50', CODIGO_BASE_CREDITO = '01', CODIGO_TIPO_CREDITO = '108', "
                "LIBERADO_VALOR_ICMS_NFE = 1, ID_BOLETIM_OCORRENCIA_DEV = 40, DIFERENCIAL_ALIQUOTA = 6, "
                "ALIQUOTA_ICMS_INTERNO = 18, CODIGO_UNIDADE_MEDIDA = 'CX', QUANTIDADE_CAIXA = 2");
  // The same rates as item 1, but with the origin rate stored on the item. In that case the
  // derived column must stay null.
  Item(2, 7, 9, ", VALOR_UNITARIO = 20, QUANTIDADE_UND = 1, DIFERENCIAL_ALIQUOTA = 6, "
                "ALIQUOTA_ICMS_INTERNO = 18, ALIQUOTA_ESTADO_ORIGEM = 12");
  Item(3, 1234567, 77);
  Item(4, 555, 9);    // material that does not exist
  // the first item's processes, once it is stored
  for (const char* v : {"1, 1, 'P', 10", "2, 1, 'P', 2.5", "3, 1, 'A', 4"})
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, "
                     "SEQUENCIAL_ITEM_ENTRADA, TIPO, VALOR) VALUES (") + v + ")");
  // Left out of the list, yet its 16 x 1 still counts in the average cost of material 9.
  Item(5, 9, 555, ", VALOR_UNITARIO = 16, QUANTIDADE_UND = 1");  // warehouse that does not exist
  Item(6, 9, 0);      // no warehouse
  itens->Abre(100);
  auto& q = itens->Q_Item_Entrada;
  // Of six stored items, 4, 5 and 6 drop out. Items 2 and 3 stay although the fixture has no stock
  // row for their materials, so listing does not depend on stock.
  EXPECT_EQ(q.RecordCount(), 3) << "only items with an existing material and warehouse";

  // item 1
  EXPECT_EQ(F("SELECIONADO").AsInteger(), 0);
  // Product 1 is in a container of order 555, so the export description is used. Item 2's product
  // is in none and gets the billed one.
  EXPECT_EQ(F("NOME_MATERIAL").AsString(), "SCREW");
  EXPECT_EQ(F("MATERIAL").AsString(), "000009 - PARAFUSO");
  EXPECT_EQ(F("ALMOXARIFADO").AsString(), "0009 - CENTRAL");
  EXPECT_EQ(F("NOME_ALMOXARIFADO").AsString(), "CENTRAL");
  EXPECT_EQ(F("UNIDADE_ESTOQUE").AsString(), "UN");
  // A name with a table prefix reaches the item's own unit, while UNIDADE_ESTOQUE above gives the
  // material's.
  EXPECT_EQ(F("UM.CODIGO_UNIDADE_MEDIDA").AsString(), "CX");
  EXPECT_EQ(F("MATERIAL.CODIGO_MATERIAL").AsInteger(), 9);
  EXPECT_EQ(F("A.CODIGO_ALMOXARIFADO").AsInteger(), 9);
  EXPECT_DOUBLE_EQ(F("I.VALOR_TOTAL").AsFloat(), 1234.5);
  // Supplier 90 has two codes for the material and the second, higher one is given. "Z-9" would
  // show up if the supplier were not part of the match.
  EXPECT_EQ(F("CODIGO_MATERIAL_FORNECEDOR").AsString(), "B-2");
  // (10 x 3 + 16 x 1) / 4 over the company's entries of the material up to now, listed or not
  EXPECT_DOUBLE_EQ(F("CUSTO_MEDIO").AsFloat(), 11.5);
  EXPECT_EQ(F("LIBERADO_VALOR_ICMS_NFE1").AsInteger(), 1);
  EXPECT_EQ(F("LIBERADO_VALOR_IPI_NFE1").AsInteger(), 0);
  // Checked apart from the zero, because a null field can also read as 0. The item never set this
  // flag, so the query itself must turn null into 0.
  EXPECT_FALSE(F("LIBERADO_VALOR_IPI_NFE1").IsNull());
  EXPECT_EQ(F("DESC_BOLETIM").AsString(), "Pedido: 555 - Integral");
  EXPECT_EQ(F("POSSUI_COMPOSICAO").AsInteger(), 1);
  // Only the processes of type 'P' are added, 10 + 2.5. The 'A' row goes to the additional column
  // on the next line.
  EXPECT_DOUBLE_EQ(F("PREV_VALOR_PROCESSO_PRINCIPAL").AsFloat(), 12.5);
  EXPECT_DOUBLE_EQ(F("PREV_VALOR_PROCESSO_ADICIONAL").AsFloat(), 4);
  EXPECT_EQ(F("CODIGO_CONTA_CONTABIL").AsString(), "3.1.01");
  EXPECT_DOUBLE_EQ(F("VALOR_IPI_OUTRAS").AsFloat(), 4);
  EXPECT_DOUBLE_EQ(F("BASE_CREDITO_PIS").AsFloat(), 60);
  EXPECT_DOUBLE_EQ(F("VALOR_CREDITO_COFINS").AsFloat(), 15);
  EXPECT_DOUBLE_EQ(F("ALIQUOTAESTADOORIGEM").AsFloat(), 12);
  EXPECT_EQ(F("DESCRICAO_SITUACAO_PIS_COFINS").AsString(), "CREDITO VINCULADO");
  EXPECT_EQ(F("DEDUZ_ICMS_BASE_PIS").AsInteger(), 1);
  EXPECT_EQ(F("DESCRICAO_BASE_CREDITO").AsString(), "AQUISICAO");
  EXPECT_EQ(F("DESCRICAO_TIPO_CREDITO").AsString(), "ALIQUOTA BASICA");
  // This is the discount of the invoice, repeated on its items. DESCONTO_NOTA, without the S, is
  // the item's own column.
  EXPECT_DOUBLE_EQ(F("DESCONTOS_NOTA").AsFloat(), 10);
  EXPECT_EQ(F("CODIGO_EMPRESA").AsInteger(), 1);
  EXPECT_EQ(F("VALOR_TOTAL").DisplayText(), "1.234,50");
  EXPECT_EQ(F("QUANTIDADE_CAIXA").DisplayText(), "2,00") << "the material has a composition";

  // item 2: billed description, its own origin rate, no fiscal-book row
  q.Next();
  EXPECT_EQ(F("NOME_MATERIAL").AsString(), "ARRUELA FAT");
  EXPECT_TRUE(F("ALIQUOTAESTADOORIGEM").IsNull());
  EXPECT_TRUE(F("DESC_BOLETIM").IsNull());
  EXPECT_EQ(F("VALOR_ICMS_ISENTAS").AsFloat(), 0);
  EXPECT_FALSE(F("VALOR_ICMS_ISENTAS").IsNull());
  EXPECT_DOUBLE_EQ(F("PREV_VALOR_PROCESSO_PRINCIPAL").AsFloat(), 0);

  // item 3: long names cut
  q.Next();
  EXPECT_EQ(F("NOME_MATERIAL").AsString(), nome200);
  // The code is padded to six digits, as in "000009", but one of seven is kept whole. The cut to
  // 200 applies to code and name together, 240 characters here.
  EXPECT_EQ(F("MATERIAL").AsString(), ("1234567 - " + nome200).substr(0, 200));
  EXPECT_EQ(F("ALMOXARIFADO").AsString(),
            std::string("0077 - DEPOSITO DE MATERIAIS DE MANUTENCAO E LIMPEZA GERAL").substr(0, 50));
  EXPECT_DOUBLE_EQ(F("CUSTO_MEDIO").AsFloat(), 0);
}

// Insert, then modify with empty values: what each statement stores.
TEST_F(Itens, InsereEAlteraComNulos) {
  // Pins the number of columns in the insert, so that one added or dropped is noticed even when no
  // value below covers it. A deliberate change to the list must change this number too.
  EXPECT_EQ(ColunasInsercaoItem(), 169);
  itens->Abre(100);
  auto& q = itens->Q_Item_Entrada;
  q.Insert();
  F("CODIGO_MATERIAL").SetAsInteger(9);
  F("CODIGO_ALMOXARIFADO").SetAsInteger(9);
  // From here on, pairs of fields are given conflicting values to show which one each statement
  // stores. On insert "020" wins over "090", LIBERADO_VALOR_ISS1 wins over LIBERADO_VALOR_ISS, and
  // the NFE rates come from ICMS and IPI, so the 99 is lost.
  F("SEQUENCIAL_MATERIAL").SetAsInteger(44);
  F("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("020");
  F("SITUACAO_TRIBUTARIA_ICMS").SetAsString("090");
  F("OPERACAO_ST_DIEF").SetAsString("D1");
  F("LIBERADO_VALOR_ISS1").SetAsInteger(1);
  F("LIBERADO_VALOR_ISS").SetAsInteger(0);
  F("VALOR_MERCADORIA").Clear();
  F("LIBERA_VALOR_DESONERACAO1").Clear();
  F("ICMS").Clear();
  F("ALIQUOTA_ICMS_NFE").SetAsFloat(99);
  F("IPI").SetAsFloat(5);
  F("DESCONTO_NOTA").SetAsFloat(3);
  // The key is already set by Insert, before anything is posted, so the stored row can be found by
  // it later.
  const int seq = F("SEQUENCIAL_ITEM_ENTRADA").AsInteger();
  // Post only puts the row in the cache, ApplyUpdates writes it to the table, and CommitUpdates
  // then clears the pending changes.
  q.Post();
  q.ApplyUpdates();
  q.CommitUpdates();
  struct Esperado { const char* coluna; Variant valor; };
  // Emptied amounts are stored as 0, but three columns stay null: OPERACAO_ST_DIEF and
  // DESCONTO_NOTA although they were given values, and VALOR_FRETE, which was never touched.
  const Esperado inserido[] = {
      {"VALOR_MERCADORIA", Variant(0)},  {"QUANTIDADE", Variant(0)},       {"VALOR_TOTAL", Variant(0)},
      {"ICMS", Variant(0)},              {"ALIQUOTA_ICMS_NFE", Variant(0)}, {"ALIQUOTA_IPI_NFE", Variant(5)},
      {"SITUACAO_TRIBUTARIA_ICMS", Variant("020")}, {"LIBERADO_VALOR_ISS", Variant(1)},
      {"LIBERA_VALOR_DESONERACAO", Variant(0)}, {"SEQUENCIAL_MATERIAL", Variant(44)},
      {"OPERACAO_ST_DIEF", Variant::Null()}, {"DESCONTO_NOTA", Variant::Null()},
      {"VALOR_FRETE", Variant::Null()},
  };
  for (const Esperado& e : inserido) {
    SCOPED_TRACE(e.coluna);
    EXPECT_EQ(ColunaItem(seq, e.coluna), e.valor);
  }

  // Opened again so that the edit starts from what the table holds and not from the values typed
  // above.
  itens->Abre(100);
  ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(seq)));
  q.Edit();
  F("ICMS").SetAsFloat(12);
  F("IPI").Clear();
  // Loses to the emptied IPI: both columns are stored as 0. ICMS 12, in contrast, is copied to its
  // NFE rate.
  F("ALIQUOTA_IPI_NFE").SetAsFloat(7);
  F("SITUACAO_TRIBUTARIA_ICMS").SetAsString("090");
  F("OPERACAO_ST_DIEF").SetAsString("D1");
  // Not stored by the modify statement: 44 from the insert must survive. SITUACAO_TRIBUTARIA_ICMS
  // and OPERACAO_ST_DIEF behave the other way round, ignored on insert and stored on modify.
  F("SEQUENCIAL_MATERIAL").SetAsInteger(45);
  F("QUANTIDADE_UND").Clear();
  F("VALOR_DESONERACAO").Clear();
  F("LIBERADO_VALOR_ISS1").SetAsInteger(0);
  // This column and DESCONTOS_NOTA come from other tables. Editing them must neither break the
  // save nor reach their source, so the invoice's discount is still 10 below.
  F("NOME_MATERIAL").SetAsString("OUTRO NOME");
  F("DESCONTOS_NOTA").SetAsFloat(999);
  q.Post();
  q.ApplyUpdates();
  q.CommitUpdates();
  const Esperado alterado[] = {
      {"ICMS", Variant(12)},           {"ALIQUOTA_ICMS_NFE", Variant(12)},
      {"IPI", Variant(0)},             {"ALIQUOTA_IPI_NFE", Variant(0)},
      {"SITUACAO_TRIBUTARIA_ICMS", Variant("090")}, {"OPERACAO_ST_DIEF", Variant("D1")},
      {"SEQUENCIAL_MATERIAL", Variant(44)}, {"QUANTIDADE_UND", Variant(0)},
      {"VALOR_DESONERACAO", Variant(0)}, {"LIBERADO_VALOR_ISS", Variant(0)},
  };
  for (const Esperado& e : alterado) {
    SCOPED_TRACE(e.coluna);
    EXPECT_EQ(ColunaItem(seq, e.coluna), e.valor);
  }
  EXPECT_DOUBLE_EQ(Valor("SELECT DESCONTOS FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 100").AsFloat(), 10);

  q.Delete();
  q.ApplyUpdates();
  // Selects the literal 1 from the item's row, so null can only mean that the row is gone.
  EXPECT_TRUE(ColunaItem(seq, "1").IsNull());
}

// The counters show when each editor hook runs: HabilitaMaterial on a plain insert, CFOPExit when
// a CFOP is carried over, ImportacaoPadrao on an import invoice. Its final count of 1 also proves
// that it did not run for the first insert.
TEST_F(Itens, ValoresDeUmItemNovo) {
  int habilita = 0, cfop = 0, importacao = 0;
  itens->EditorItem.HabilitaMaterial = [&] { ++habilita; };
  itens->EditorItem.CFOPExit = [&] { ++cfop; };
  itens->EditorItem.ImportacaoPadrao = [&] { ++importacao; };
  auto& q = itens->Q_Item_Entrada;

  // the first item of the invoice
  itens->Abre(100);
  // Locked beforehand, so that the next check can tell whether Insert unlocks it.
  F("CODIGO_MATERIAL").ReadOnly = true;
  q.Insert();
  EXPECT_FALSE(F("CODIGO_MATERIAL").ReadOnly);
  EXPECT_EQ(habilita, 1);
  EXPECT_EQ(F("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 100);
  EXPECT_GT(F("SEQUENCIAL_ITEM_ENTRADA").AsInteger(), 0);
  // These three flags are those of category 9 in the fixture: 0, 1 and 1.
  EXPECT_EQ(F("CREDITA_ICMS").AsInteger(), 0);
  EXPECT_EQ(F("CREDITA_IPI").AsInteger(), 1);
  EXPECT_EQ(F("CREDITA_DIFERENCIAL_ALIQUOTA").AsInteger(), 1);
  EXPECT_EQ(F("SITUACAO_TRIBUTARIA_PIS").AsString(), "70");
  EXPECT_EQ(F("SITUACAO_TRIBUTARIA_COFINS").AsString(), "70");
  EXPECT_TRUE(F("SITUACAO_TRIBUTARIA_IPI").IsNull());
  EXPECT_TRUE(F("CODIGO_NATUREZA_OPERACAO").IsNull());
  EXPECT_TRUE(F("TIPO_DI").IsNull());
  EXPECT_EQ(F("TPVIA_TRANSPORTE_INTERMEDIARIO").AsInteger(), 1);
  EXPECT_EQ(F("IMPORT_TIPO_INTERMEDIADOR").AsInteger(), 1);
  EXPECT_EQ(F("CALCULAR_DEPRECIACAO").AsInteger(), 1);
  for (const char* zero : {"VALOR_MERCADORIA", "LIBERADO_VALOR_ICMS_NFE1", "LIBERA_VALOR_DESONERACAO1",
                           "DESCONTO_NOTA", "ICMS_DIFERIDO", "PREV_POSSUI_CONTRIBUICAO", "APLICACAO_DIRETA"}) {
    SCOPED_TRACE(zero);
    EXPECT_FALSE(F(zero).IsNull());
    EXPECT_EQ(F(zero).AsFloat(), 0);
  }
  EXPECT_TRUE(F("VALOR_FRETE").IsNull()) << "no default";
  EXPECT_EQ(cfop, 0);
  // Kept to show that the cancelled insert's number is not given out again: the next new item must
  // get a higher one.
  const int primeiro = F("SEQUENCIAL_ITEM_ENTRADA").AsInteger();
  q.Cancel();

  // later items take the CFOP and situation of the highest key; an
  // unknown category credits ICMS only; an import invoice abroad
  Item(50, 9, 9, ", CODIGO_NATUREZA_OPERACAO = 1102, CODIGO_SITUACAO_TRIBUTARIA = '000'");
  Item(51, 9, 9, ", CODIGO_NATUREZA_OPERACAO = 2102, CODIGO_SITUACAO_TRIBUTARIA = '020'");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 99 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  // The SQL is replaced because category 99 has no row: the fixture's outer join would give a null
  // IMPORTACAO, while this query fixes it at 1.
  cabecalho.Close();
  cabecalho.SQL.SetText("SELECT N.*, 1 IMPORTACAO, 0 EXIGE_OS_MNT_APLICACAO_DIRETA FROM TALVO_MAT.NOTA_ENTRADA N "
                        "WHERE N.SEQUENCIAL_NOTA_ENTRADA = 100");
  cabecalho.Open();
  itens->Abre(100);
  q.Insert();
  EXPECT_EQ(F("CODIGO_NATUREZA_OPERACAO").AsInteger(), 2102);
  EXPECT_EQ(F("CODIGO_SITUACAO_TRIBUTARIA").AsString(), "020");
  EXPECT_EQ(cfop, 1);
  EXPECT_EQ(F("CREDITA_ICMS").AsInteger(), 1);
  EXPECT_EQ(F("CREDITA_IPI").AsInteger(), 0);
  EXPECT_EQ(F("CREDITA_DIFERENCIAL_ALIQUOTA").AsInteger(), 0);
  EXPECT_EQ(F("TIPO_DI").AsInteger(), 0);
  EXPECT_FALSE(F("TIPO_DI").IsNull());
  EXPECT_EQ(importacao, 1);
  EXPECT_EQ(F("SITUACAO_TRIBUTARIA_IPI").AsString(), "003");
  EXPECT_GT(F("SEQUENCIAL_ITEM_ENTRADA").AsInteger(), primeiro);
  q.Cancel();
}

// An item that would be stored but never listed is refused before any write.
TEST_F(Itens, MaterialOuAlmoxarifadoInexistenteRecusado) {
  struct Caso { const char* nome; Variant material, almoxarifado; const char* mensagem; };
  // Null and 0 count alike as a missing material, while 555 and warehouse 77 are well-formed codes
  // without a row in the fixture. Each case has one bad value, so its message has a single cause.
  const Caso casos[] = {
      {"no material", Variant::Null(), Variant(9), "Informe o material do item!"},
      {"material 0", Variant(0), Variant(9), "Informe o material do item!"},
      {"unknown material", Variant(555), Variant(9), "Material 555 não cadastrado! Verifique o código do material."},
      {"no warehouse", Variant(9), Variant::Null(), "Informe o almoxarifado do item!"},
      {"unknown warehouse", Variant(9), Variant(77),
       "Almoxarifado 77 não cadastrado! Verifique o código do almoxarifado."},
  };
  itens->Abre(100);
  auto& q = itens->Q_Item_Entrada;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    q.Insert();
    F("CODIGO_MATERIAL").SetValue(c.material);
    F("CODIGO_ALMOXARIFADO").SetValue(c.almoxarifado);
    EXPECT_THROW(q.Post(), platform::EAbort);
    // The refused row stays in insert state with its values, so it can be corrected and posted
    // again.
    EXPECT_EQ(q.State(), platform::db::TDataSetState::dsInsert);
    // An assertion that stops the test, because the next lines index the first entry. The
    // transcript is cleared for each case, so the count covers that case alone.
    ASSERT_EQ(Transcript().size(), 1u);
    EXPECT_EQ(Transcript()[0].text, c.mensagem);
    EXPECT_EQ(Transcript()[0].type, TMsgDlgType::mtError);
    q.Cancel();
  }
  EXPECT_FALSE(q.UpdatesPending());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(), 0);

  // a listed item whose material is unchanged is not looked up again; a change is
  Item(60, 9, 9);
  itens->Abre(100);
  // With the material gone, a lookup on the next post would refuse the row. The post passing
  // silently proves that none is made.
  Exec("DELETE FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = 9");
  ClearTranscript();
  q.Edit();
  F("DETALHES").SetAsString("X");
  q.Post();
  q.Edit();
  // Warehouse 12 and material 8 both exist, but the fixture has no stock row for the pair. Post
  // accepts them all the same, so stock is not part of its check.
  F("CODIGO_ALMOXARIFADO").SetAsInteger(12);
  F("CODIGO_MATERIAL").SetAsInteger(8);
  EXPECT_NO_THROW(q.Post());
  EXPECT_EQ(Mensagens(), "");
}

// A failed save leaves the table and the cache as they were, whatever write fails.
TEST_F(Itens, GravacaoTudoOuNada) {
  Item(70, 9, 9, ", VALOR_TOTAL = 10");
  Item(71, 9, 9, ", VALOR_TOTAL = 20");
  // One text per row, such as "70:11:0". NVL shows a null ICMS as -1, which keeps it distinct from
  // a stored 0.
  auto linhas = [&] {
    return Coluna("SELECT SEQUENCIAL_ITEM_ENTRADA || ':' || VALOR_TOTAL || ':' || NVL(ICMS, -1) "
                  "FROM TALVO_MAT.ITEM_ENTRADA ORDER BY SEQUENCIAL_ITEM_ENTRADA");
  };
  const std::string antes = linhas();
  itens->Abre(100);
  auto& q = itens->Q_Item_Entrada;
  // One change, one deletion and one insertion wait in the cache together, so that the save has a
  // write of each kind to fail on.
  q.Edit();
  F("VALOR_TOTAL").SetAsFloat(11);
  q.Post();
  q.Next();
  q.Delete();
  q.Insert();
  F("CODIGO_MATERIAL").SetAsInteger(9);
  F("CODIGO_ALMOXARIFADO").SetAsInteger(9);
  F("VALOR_TOTAL").SetAsFloat(30);
  q.Post();
  const int novo = F("SEQUENCIAL_ITEM_ENTRADA").AsInteger();
  // Makes the first, second and third write fail in turn, and each retry must start from an
  // untouched table and cache. With three writes, n = 4 is the first round that gets through and
  // leaves the loop.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    platform::db::FailNthWrite(n);
    try {
      q.ApplyUpdates();
      EXPECT_GT(n, 3) << "three writes";
      break;
    } catch (const platform::Exception&) {
      EXPECT_EQ(linhas(), antes);
      EXPECT_TRUE(q.UpdatesPending());
      // Item 70 and the new one. The deleted 71 must stay out of the list after the failure, not
      // come back.
      EXPECT_EQ(q.RecordCount(), 2);
      ASSERT_TRUE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(70)));
      EXPECT_DOUBLE_EQ(F("VALOR_TOTAL").AsFloat(), 11);
      EXPECT_FALSE(q.Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(71)));
    }
  }
  // The fault set in the last round has not fired and would otherwise hit a later write.
  platform::db::FailNthWrite(0);
  q.CommitUpdates();
  // Stops the test here if it fails, since the text expected below needs the new row to sort after
  // 70.
  ASSERT_GT(novo, 71) << "numbered by the sequence, past the fixture's items";
  EXPECT_EQ(linhas(), "70:11:0;" + std::to_string(novo) + ":30:0");
}

TEST_F(Itens, ValidaAlmoxarifado) {
  struct Caso { const char* nome; double almoxarifado, empresa, material; const char* resultado, *mensagem; };
  // The cases follow the suite's stock rows. Warehouse 12 stocks material 9 but belongs to company
  // 2; for company 2 it does not stock material 8. Both give the same message, while an inactive
  // stock row has its own. A refusal returns an empty name.
  const Caso casos[] = {
      {"stocked", 9, 1, 9, "CENTRAL", ""},
      {"inactive", 9, 1, 8, "",
       "Operação não permitida! Almoxarifado 9 desativado para o Material 8! Verifique o cadastro de Materiais!"},
      {"another company's", 12, 1, 9, "",
       "ATENÇÃO: O almoxarifado 12 não pertence a empresa 1, ou não pertence ao material 9! Por favor, verifique! "},
      {"not stocked", 12, 2, 8, "",
       "ATENÇÃO: O almoxarifado 12 não pertence a empresa 2, ou não pertence ao material 8! Por favor, verifique! "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    EXPECT_EQ(ValidaAlmoxarifado(c.almoxarifado, c.empresa, c.material), c.resultado);
    EXPECT_EQ(Mensagens(), c.mensagem);
  }
}

TEST_F(Itens, VerificaRateioItem) {
  // invoice discount 10 over products of 1,000: the expected value is
  // VALOR_TOTAL - DESCONTO_NOTA + VALOR_FRETE + DESPESAS_ACESSORIAS (+ retained ST)
  Item(80, 9, 9, ", VALOR_MERCADORIA = 100, VALOR_TOTAL = 100, DESCONTO_NOTA = 1, VALOR_FRETE = 2, "
                 "DESPESAS_ACESSORIAS = 0.5, VALOR_ICMS_ST = 0, VALOR_ICMS_ST_RETIDO = 3, QUANTIDADE_CONVERSAO = 4");
  // For item 80 the expected value is 100 - 1 + 2 + 0.5 + 3 = 104.50, so a distribution of 104.49
  // is one cent short.
  const char* const kDivergente = "O total do rateio custo ( 104,49 ) não confere com o \r\nvalor da nota ( 104,50 ) !";
  struct Caso {
    const char* nome;
    const char* rateio;  // VALOR, QUANTIDADE_OS_MANUTENCAO of each distribution row
    bool deParaNaTela, exigeOS;
    const char* situacao;
    bool resultado;
    const char* mensagem;
  };
  // A value difference is let through with a warning, unless deParaNaTela is set, when the result
  // is false without a message. The order quantity is summed over the rows and compared with the
  // item's 4, but only if the category requires orders and the invoice is not closed.
  const Caso casos[] = {
      {"equal", "100, 4;4.5, 0", false, true, "A", true, ""},
      {"under half a cent apart", "104.504, 4", false, false, "A", true, ""},
      {"a cent apart: a warning", "104.49, 0", false, false, "A", true, kDivergente},
      {"a cent apart under the XML mapping: refused silently", "104.49, 0", true, false, "A", false, ""},
      {"maintenance orders short", "104.5, 3", false, true, "A", false,
       "A quantidade ( 3 ) da ordem de serviço na distribuição não confere com a \r\nquantidade do item ( 4 ) ! Por Favor verifique!"},
      {"maintenance orders of a closed invoice", "104.5, 3", false, true, "F", true, ""},
      {"maintenance orders not required", "104.5, 3", false, false, "A", true, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
    std::string r = c.rateio;
    // Splits the rows at ';'. For "100, 4;4.5, 0" the first pass takes positions 0 to 6 and the
    // next starts at 7. There find returns npos, min turns it into the length 13, and de = 14 ends
    // the loop.
    for (std::size_t de = 0; de < r.size();) {
      const std::size_t ate = std::min(r.find(';', de), r.size());
      Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "CODIGO_ALMOXARIFADO, VALOR, QUANTIDADE_OS_MANUTENCAO) VALUES (100, 9, 9, " + r.substr(de, ate - de) + ")");
      de = ate + 1;
    }
    Exec(std::string("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = '") + c.situacao +
         "' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_OS_MNT_APLICACAO_DIRETA = ") +
         (c.exigeOS ? "1" : "0") + " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
    // The header row carries both SITUACAO and the category's flag, so it must be read again after
    // the two updates, before the items are opened.
    cabecalho.Close();
    cabecalho.Open();
    itens->Abre(100);
    ClearTranscript();
    EXPECT_EQ(itens->Verifica_RateioItem(nullptr, c.deParaNaTela), c.resultado);
    EXPECT_EQ(Mensagens(), c.mensagem);
  }

  // no merchandise value: a warning only when the editor's distribution has rows
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = 0");
  itens->Abre(100);
  platform::db::TQuery empenho;
  empenho.DatabaseName = "Data_Base";
  empenho.SQL.Add("SELECT * FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
  ClearTranscript();
  // The query passed in is still closed and offers no rows, so nothing is reported even though the
  // table has one.
  EXPECT_TRUE(itens->Verifica_RateioItem(&empenho, false));
  EXPECT_EQ(Mensagens(), "");
  empenho.Open();
  EXPECT_TRUE(itens->Verifica_RateioItem(&empenho, false));
  // With no merchandise value the expected total is 0,00, not the 104,50 that the other columns
  // would still give.
  EXPECT_EQ(Mensagens(), "O total do rateio custo ( 104,50 ) não confere com o \r\nvalor da nota ( 0,00 ) !");
}

}  // namespace
}  // namespace entry_invoice::teste
