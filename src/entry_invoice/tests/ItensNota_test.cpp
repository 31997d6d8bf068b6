// ItensNota_test.cpp - the record editor's items: a stored item's writes (the
// item, the header's totals and the invoice's automatic taxes, all or
// nothing), the selection boxes, the ticked items' delete, the item-save
// chain and the recalculation after a header amount changes.
//
// Invoice 1001 (company 1, category 1 made a stock category) with materials 9
// "PARAFUSO" and 8 "PORCA" in warehouse 9 "CENTRAL" of company 1; warehouse
// 12 "FILIAL" belongs to company 2.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <string>
#include <vector>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

// Base fixture of the suites below. Tests store rows by SQL, read them into the editor with Abre,
// change them through the dataset as the screens do, and then check the tables with Coluna or
// Valor. Rows stored by SQL bypass the item's post, so the header totals and tax lines a test
// finds come from the post or recalculation it ran.
class ItensNota : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // Material 9 has a stock row in both warehouses, so the case that moves the item to warehouse
    // 12 can only be refused for the company the warehouse belongs to, not for a missing stock
    // row.
    const char* const linhas[] = {
        "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (9, 'PARAFUSO', 'UN')",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (8, 'PORCA', 'UN')",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'CENTRAL', 1)",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (12, 'FILIAL', 2)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 9, 1)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (8, 9, 1)",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (9, 12, 1)",
    };
    for (const char* l : linhas) Exec(l);
    // The rows above go in before the screens are created. ListaComEditor sets lista through its
    // argument and returns the editor; TearDown frees the list alone.
    editor = ListaComEditor(lista);
    // A fatal assertion here ends SetUp and skips the test body, but TearDown still runs, which is
    // why it checks lista before freeing it.
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
    // Set by hand to match the category row updated above; the test for a category without stock
    // puts it back to 0 itself.
    editor->Estoque = 1;
  }
  void TearDown() override {
    // Disarmed before anything else, because a test that ended early may have left a write failure
    // pending, and it would then strike during the clean-up.
    platform::db::FailNthWrite(0);
    ImportacaoMultiCTe = false;
    if (lista) lista->Free();
    NotaSuite::TearDown();
  }

  /// An item of invoice 1001 stored straight in the table: quantity 1, the value as unit value,
  /// goods value and total, ICMS at 12 %, the fixture's taxation; extra is ", COL = value ..." of an UPDATE.
  void Item(int seq, int material, double valor, const std::string& extra = "") {
    // One value fills unit value, goods value and total, which agree because the quantities are 1.
    // Callers that need other amounts pass them in extra.
    const std::string v = platform::FloatToStr(valor);
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_MATERIAL, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
         "VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, ICMS) VALUES (" +
         std::to_string(seq) + ", 1001, " + std::to_string(seq) + ", " + std::to_string(material) + ", 9, 1, 1, 1, " +
         v + ", " + v + ", " + v + ", 12)");
    // Assigning the column to itself changes nothing. It only gives the SET list a first entry, so
    // the appended text can start with a comma, as extra does below.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + TributacaoItemSql() +
         " WHERE SEQUENCIAL_ITEM_ENTRADA = " + std::to_string(seq));
    // Applied after the fixture's taxation, so extra can override it: the foreign company's test
    // passes NULL for the CFOP and both credit codes this way.
    if (!extra.empty())
      Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_MATERIAL" + extra +
           " WHERE SEQUENCIAL_ITEM_ENTRADA = " + std::to_string(seq));
  }
  // The dataset keeps its own copy of the rows, so a test that changes items by SQL calls this
  // again before it posts or ticks anything.
  void Abre() { editor->ItensEntrada->Abre(1001); }
  /// The list read again, on invoice 1001.
  void Relista() {
    // Needed after a direct UPDATE of the header, its category or its country, because the list
    // still holds the values it read earlier. Reopening also loses the position, and the editor
    // works on the list's current row, hence the Locate.
    Nota().Close();
    Nota().Open();
    ASSERT_TRUE(Nota().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  }
  TQuery& Itens() { return *editor->Q_Item_Entrada; }
  TQuery& Nota() { return *lista->Q_Nota_Entrada; }
  // Reads the table and not the dataset, so a value still waiting in the item cache does not show
  // here. This is how the tests tell a stored change from a pending one.
  Variant Coluna(int seq, const std::string& coluna) {
    return Valor("SELECT " + coluna + " FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = " +
                 std::to_string(seq));
  }
  int Conta(const std::string& sql) { return Valor(sql).AsInteger(); }
  int Tributacoes() {
    return Conta("SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  }
  /// The current item edited and posted with the column set; throws what the post throws.
  void Posta(const char* coluna, const Variant& valor) {
    // When Post throws, the row is left as it is, in edit or with its change pending. A caller
    // that goes on must cancel it before the next attempt.
    Itens().Edit();
    Itens().FieldByName(coluna).SetValue(valor);
    Itens().Post();
  }
  /// Posts, swallowing a silent abort; true when the post went through.
  bool TentaPostar(const char* coluna, const Variant& valor) {
    try {
      Posta(coluna, valor);
      return true;
    } catch (const platform::EAbort&) {
      return false;
    }
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- a stored item's writes -------------------------------------------------------------------------

TEST_F(ItensNota, APostedItemIsStoredWithTheTotalsAndTheTaxesAgain) {
  // The substitution value of 4 needs its format and retained value beside it: without them the
  // save chain refuses the item. With format 1 the value survives the post, so the header can be
  // checked for the same 4 further down.
  Item(1, 9, 100, ", VALOR_ICMS_ST = 4, FORMATO_ICMS_ST_RETIDO = 1, VALOR_ICMS_ST_RETIDO = 4");
  Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ORIGEM, "
       "IMPOSTO) VALUES (900, 1001, 'M', 'ICMS')");
  Abre();
  Posta("VALOR_FRETE", Variant(7));
  EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 7);
  // A cached change that was applied leaves nothing pending; this separates a real store from a
  // post that only reached the cache.
  EXPECT_EQ(Itens().UpdatesPending(), false);
  // The generated line again (one CFOP and rate), the manual one kept.
  EXPECT_EQ(Tributacoes(), 2);
  // The generated line has origin 'A' and the manual one 'M', so the filter picks the single
  // generated row. Its base is the item's 100: the freight of 7 typed above is not added to it.
  EXPECT_DOUBLE_EQ(Valor("SELECT BASE_CALCULO FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001 "
                         "AND ORIGEM = 'A'")
                       .AsFloat(),
                   100);
  // The header's totals from the items, stored.
  EXPECT_DOUBLE_EQ(Valor("SELECT FRETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsFloat(), 7);
  EXPECT_DOUBLE_EQ(
      Valor("SELECT SUBSTITUICAO_ICMS FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsFloat(), 4);
}

TEST_F(ItensNota, AnItemWithoutUnitOrGoodsValueIsNeitherStoredNorTaxed) {
  Item(1, 9, 100);
  Abre();
  // The post itself goes through without an exception; the zero simply stays in the cache. The
  // table keeps 100 and no tax line is generated.
  for (const char* coluna : {"VALOR_UNITARIO_ITEM", "VALOR_MERCADORIA"}) {
    SCOPED_TRACE(coluna);
    Posta(coluna, Variant(0));
    EXPECT_DOUBLE_EQ(Coluna(1, coluna).AsFloat(), 100) << "not written";
    EXPECT_EQ(Tributacoes(), 0);
    // Drops the pending zero, so the second pass starts from an item whose unit value is 100 again
    // and tests the goods value alone.
    Itens().CancelUpdates();
  }
}

TEST_F(ItensNota, TickingOneOrAllItemsChecksAndWritesNothing) {
  Item(1, 9, 100);
  Item(2, 8, 50);
  Abre();
  // A check the chain would refuse: the selection never reaches it.
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = 0");
  // Listed a second time so that the dataset holds the quantity of 0 as well. From here a tick
  // that ran the save chain would meet the stock quantity refusal.
  Abre();
  platform::db::FailNthWrite(1);  // any write fails
  TScriptedDriver script;
  script.AutoOk = false;  // and any message is a script error
  // The row index counts from 0. The call goes through the grid as a user's click would, so the
  // box's own handler runs and sets vSelecao.
  editor->view_ItensEntrada->UserSetValue(0, editor->view_ItensEntradaSELECIONADO, Variant("1"));
  EXPECT_TRUE(editor->vSelecao) << "the box's handler";
  EXPECT_EQ(editor->ContaItensSelecionados(), 1);
  editor->b_MarcarTodos->Click();
  EXPECT_EQ(editor->ContaItensSelecionados(), 2);
  editor->b_DesmarcarTodos->Click();
  editor->b_DesmarcarTodos->Click();  // unchanged boxes: still nothing written
  EXPECT_EQ(editor->ContaItensSelecionados(), 0);
  EXPECT_FALSE(editor->vSelecao);
  // With AutoOk off, a message nobody scripted is recorded as an error; an empty text therefore
  // proves that no dialog appeared during the ticking.
  EXPECT_EQ(script.Error(), "");
  platform::db::FailNthWrite(0);
  EXPECT_EQ(Tributacoes(), 0);
}

// A failure at any write of a stored item's post leaves the item, the header and the taxes as they were.
TEST_F(ItensNota, EveryWriteOfAPostIsAllOrNothing) {
  Item(1, 9, 100);
  Abre();
  int falhas = 0;
  // Pass n makes the nth write of the post fail, and the loop ends at the first pass with no
  // failure, so each write is hit once. If a post makes 4 writes, passes 1 to 4 fail and pass 5
  // stores the item, leaving falhas at 4. The limit of 20 stops a post that never succeeds.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 20);
    platform::db::FailNthWrite(n);
    bool ok = false;
    try {
      Posta("VALOR_FRETE", Variant(7));
      ok = true;
    } catch (const platform::db::EDatabaseError&) {
      ++falhas;
    }
    // Disarmed before the checks and the clean-up. On the pass that succeeds the nth write was
    // never reached, so the failure is still pending at this point.
    platform::db::FailNthWrite(0);
    if (ok) break;
    EXPECT_TRUE(Coluna(1, "VALOR_FRETE").IsNull());
    EXPECT_EQ(Tributacoes(), 0);
    EXPECT_TRUE(Valor("SELECT FRETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").IsNull() ||
                Valor("SELECT FRETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsFloat() != 7);
    // A failed post keeps the change in the cache. The test then cancels it, and any header edit
    // left open by the totals, so that the next pass begins from the same state as the first.
    EXPECT_TRUE(Itens().UpdatesPending()) << "the change waits for the next try";
    Itens().CancelUpdates();
    if (Nota().State() != TDataSetState::dsBrowse) Nota().Cancel();
  }
  EXPECT_GE(falhas, 4) << "the item, the taxes' delete and generation, the header";
  EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 7);
  EXPECT_EQ(Tributacoes(), 1);
}

// ---- the item-save chain ------------------------------------------------------------------------------------

constexpr const char* kMultiCTe = "Multi CTe importado com inconsistências.";

/// What a post does interactively and under the multi-CT-e import.
enum class Fim { Grava, Recusa, Levanta };

// One preparation with its two expected outcomes. Recusa needs a message, because Confere looks
// for it under the import too. A message together with Grava describes a check that refuses the
// user but lets the import through.
struct CasoCadeia {
  const char* nome;
  std::function<void(TF_Nota_Entrada_Detalhe_Novo&, TQuery&)> prepara;
  const char* mensagem;  ///< the refusal's message; nullptr: accepted
  Fim multiCTe;          ///< under the import: Levanta (the import's exception), Recusa (as interactive) or Grava
};

// Runs a preparation against the save chain and turns the outcome into one string, so that stored,
// refused and raised can be compared in a table. Confere does this twice for a case, first
// interactively and then under the import.
class ItensNotaCadeia : public ItensNota {
 protected:
  /// Posts the item as the case prepares it; "" when stored, the refusal's dialogs, or "raise: " + the exception.
  std::string Roda(const CasoCadeia& c, bool multi) {
    // Read again for each run, because an accepted run really stores its change and the next one
    // must start from what is in the table.
    Abre();
    // The chain reads these switches from the item editor and the record editor, and cases change
    // them. They are reset here, before prepara runs, so a case that sets one does not affect the
    // cases after it.
    auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
    item->controle_patrimonial = 0;
    item->vOperacaoControlePatrimonial.clear();
    editor->solicita_boletim_ocorrencia = editor->utilizaQuantidadeCaixa = 0;
    editor->vRealizaApontamentoRetornoNotaRemessa = 0;
    ImportacaoMultiCTe = multi;
    // Cleared right before the edit, so the text returned below contains only the messages of this
    // post.
    ClearTranscript();
    std::string r;
    Itens().Edit();
    c.prepara(*editor, Itens());
    try {
      // When the post goes through, the result stays empty even if a warning was shown; tests that
      // look for a warning read the transcript themselves.
      Itens().Post();
    } catch (const platform::EAbort&) {
      // An EAbort carries no useful text, since the user has already seen the dialog; the
      // transcript is returned in its place. A refusal without a dialog becomes "<silent>",
      // because an empty result would read as stored.
      r = TranscriptText();
      if (r.empty()) r = "<silent>";
    } catch (const platform::Exception& e) {
      r = std::string("raise: ") + e.what();
    }
    ImportacaoMultiCTe = false;
    // Leaves the edit that a refusal keeps open and drops what is still cached. A change already
    // stored stays in the table, which is why the order of cases can matter.
    Itens().Cancel();
    Itens().CancelUpdates();
    return r;
  }
  /// The case posted interactively and under the multi-CT-e import, each answer checked.
  void Confere(const CasoCadeia& c) {
    // Interactive messages are matched by a fragment, and the import's exception by its whole
    // text. An accepted case must return an empty string.
    SCOPED_TRACE(c.nome);
    const std::string interativo = Roda(c, false);
    if (c.mensagem)
      EXPECT_NE(interativo.find(c.mensagem), std::string::npos) << interativo;
    else
      EXPECT_EQ(interativo, "");
    // The interactive run comes first, so under the import an accepted case is posted a second
    // time over values it has already stored.
    const std::string multi = Roda(c, true);
    switch (c.multiCTe) {
      case Fim::Grava: EXPECT_EQ(multi, ""); break;
      case Fim::Levanta: EXPECT_EQ(multi, std::string("raise: ") + kMultiCTe); break;
      case Fim::Recusa: EXPECT_NE(multi.find(c.mensagem), std::string::npos) << multi; break;
    }
  }
  /// A case's preparation: the column set to the value.
  static std::function<void(TF_Nota_Entrada_Detalhe_Novo&, TQuery&)> Campo(const char* nome, Variant v) {
    // The lambda copies the value but keeps only the pointer to the column name, so callers have
    // to pass a string literal or something else that outlives the case.
    return [nome, v](TF_Nota_Entrada_Detalhe_Novo&, TQuery& q) { q.FieldByName(nome).SetValue(v); };
  }
};

TEST_F(ItensNotaCadeia, EachStepRefusesOrRaises) {
  Item(1, 9, 100);
  // Two ICMS situations for the cases below: 020 has a reduction type and so asks for a reduction
  // rate, while 010 is a substitution situation and asks for the ST base, rate and value.
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, "
       "SUBSTITUICAO_TRIBUTARIA) VALUES ('020', 1, 0)");
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, "
       "SUBSTITUICAO_TRIBUTARIA) VALUES ('010', 0, 1)");
  // An exit CFOP that takes the item's credits.
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, OPERACAO) "
       "VALUES (5102, 'DS', 'S')");
  Exec("INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, 5102)");
  Exec("INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, 5102)");
  auto ciap = [](double parcelas, double base, double original) {
    // Captured by value, because the lambda runs long after ciap has returned. It switches the
    // asset control on inside prepara, that is, after Roda has switched it off; setting it earlier
    // would have no effect.
    return [=](TF_Nota_Entrada_Detalhe_Novo&, TQuery& q) {
      auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
      item->controle_patrimonial = 1;
      item->vOperacaoControlePatrimonial = "T";
      q.FieldByName("GERAR_CIAP_BEM").SetAsInteger(1);
      q.FieldByName("NUMERO_PARCELA_CIAP_BEM").SetAsFloat(parcelas);
      q.FieldByName("VALOR_BASE_CIAP_BEM").SetAsFloat(base);
      q.FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(original);
    };
  };
  // The CIAP rows mark out one rule: the original value must be given, and with fewer than 48
  // installments it must exceed the base. At 47, 10 against 10 is refused and 10.01 passes; at 48,
  // even 5 against 10 passes. Accepted cases store their change, so a case whose stored value
  // would disturb others belongs at the end, as the exit CFOP does.
  const CasoCadeia casos[] = {
      {"aceito", Campo("VALOR_FRETE", Variant(1)), nullptr, Fim::Grava},
      {"quantidade de estoque 0", Campo("QUANTIDADE_UND", Variant(0)), "Quantidade de estoque deve ser maior que ZERO!",
       Fim::Levanta},
      {"desembaraço EX", Campo("UF_DESEMBARACO", Variant("EX")), "UF do desembaraço deve ser diferente de EX!",
       Fim::Levanta},
      {"sem o boletim de ocorrência",
       [](TF_Nota_Entrada_Detalhe_Novo& e, TQuery&) { e.solicita_boletim_ocorrencia = 1; },
       "O Material deverá pertencer ao Boletim de Ocorrência selecionado!", Fim::Levanta},
      {"CIAP sem valor original", ciap(48, 10, 0), "Por Favor Informe o Valor Original do CIAP!", Fim::Levanta},
      {"CIAP em 47 parcelas, original igual à base", ciap(47, 10, 10), "pois a Quantidade de Parcelas é menor que 48",
       Fim::Levanta},
      {"CIAP em 47 parcelas, original acima da base", ciap(47, 10, 10.01), nullptr, Fim::Grava},
      {"CIAP em 48 parcelas, original abaixo da base", ciap(48, 10, 5), nullptr, Fim::Grava},
      {"observação nos livros incompleta", Campo("IMPRIME_OBS_LIVROS", Variant(1)),
       "é obrigatório preencher os campos referente ao ICMS da nota do fornecedor!", Fim::Recusa},
      {"caixas exigidas",
       [](TF_Nota_Entrada_Detalhe_Novo& e, TQuery&) { e.utilizaQuantidadeCaixa = 1; },
       "A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!", Fim::Recusa},
      {"almoxarifado de outra empresa", Campo("CODIGO_ALMOXARIFADO", Variant(12)),
       "ATENÇÃO: O almoxarifado 12 não pertence a empresa 1, ou não pertence ao material 9!", Fim::Recusa},
      {"intermediador não informado", Campo("IMPORT_TIPO_INTERMEDIADOR", Variant(2)),
       "Campo Intermediador não informado.", Fim::Recusa},
      {"nota de remessa exigida",
       [](TF_Nota_Entrada_Detalhe_Novo& e, TQuery&) { e.vRealizaApontamentoRetornoNotaRemessa = 1; },
       "torna-se obrigatório o preenchimento da Nota Remessa!", Fim::Recusa},
      {"base de crédito de outro CFOP", Campo("CODIGO_BASE_CREDITO", Variant("9")),
       "Base de Crédito não permitido para o CFOP 1556! ", Fim::Recusa},
      {"CST de ICMS inexistente", Campo("CODIGO_SITUACAO_TRIBUTARIA", Variant("999")),
       "Código Situação Tributária de ICMS não cadastrado.", Fim::Recusa},
      {"CST com redução sem alíquota de redução", Campo("CODIGO_SITUACAO_TRIBUTARIA", Variant("020")),
       "é necessário informar a Aliquota de Redução.", Fim::Levanta},
      {"ST com aproveitamento sem base", Campo("CODIGO_SITUACAO_TRIBUTARIA", Variant("010")),
       "Informe Base Calculo ICMS ST", Fim::Recusa},
      {"lotes divergentes", Campo("UTILIZA_LOTE_VALIDADE", Variant("S")),
       "Quantidade da Nota divergente da Quantidade do Lote!", Fim::Grava},
      // last: the import stores the exit CFOP
      {"CFOP de saída (não conferido na importação)", Campo("CODIGO_NATUREZA_OPERACAO", Variant(5102)),
       "O CFOP informado não é de Entrada!", Fim::Grava},
  };
  for (const CasoCadeia& c : casos) Confere(c);
}

// A foreign company's item skips the tax rules: no CFOP, credit or deferred share is checked, and an unknown
// ICMS situation is refused by the situation step further down.
TEST_F(ItensNotaCadeia, AForeignCompanysItemSkipsTheTaxRules) {
  // The country is read with the invoice list, so Relista has to follow before the editor sees the
  // company as foreign.
  Exec("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 598");  // the demo company in Uruguay
  Relista();
  Item(1, 9, 100, ", CODIGO_NATUREZA_OPERACAO = NULL, CODIGO_BASE_CREDITO = NULL, CODIGO_TIPO_CREDITO = NULL");
  // The same inputs end differently for the Brazilian company: a deferred share of 150 is refused
  // there, and situation 999 gets "não cadastrado." as a plain refusal. The other text and the
  // raise expected here show that a later step caught it.
  const CasoCadeia casos[] = {
      {"sem CFOP nem créditos", Campo("VALOR_FRETE", Variant(1)), nullptr, Fim::Grava},
      {"diferido acima de 100", Campo("ICMS_DIFERIDO", Variant(150)), nullptr, Fim::Grava},
      {"CST de ICMS inexistente", Campo("CODIGO_SITUACAO_TRIBUTARIA", Variant("999")),
       "Código Situação Tributária ICMS inválido!", Fim::Levanta},
  };
  for (const CasoCadeia& c : casos) Confere(c);
}

TEST_F(ItensNotaCadeia, TheNoteWithoutItsSwitchIsClearedAndACiapRefusalClearsTheOriginalValue) {
  // The item refers to an outgoing note, but nothing sets the switch that belongs to it, so the
  // post below empties the reference and still stores the item.
  Item(1, 9, 100, ", SEQUENCIAL_NOTA_SAIDA = 55");
  Abre();
  Posta("VALOR_FRETE", Variant(1));
  EXPECT_TRUE(Coluna(1, "SEQUENCIAL_NOTA_SAIDA").IsNull());
  auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  item->controle_patrimonial = 1;
  item->vOperacaoControlePatrimonial = "T";
  Itens().Edit();
  Itens().FieldByName("GERAR_CIAP_BEM").SetAsInteger(1);
  // 47 installments are below 48 and the original value of 9 is under the base of 10, so the check
  // refuses. Besides refusing, it sets the original value to 0 in the row being edited, and the
  // other typed values wait for the user to correct them.
  Itens().FieldByName("NUMERO_PARCELA_CIAP_BEM").SetAsInteger(47);
  Itens().FieldByName("VALOR_BASE_CIAP_BEM").SetAsFloat(10);
  Itens().FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(9);
  EXPECT_THROW(Itens().Post(), platform::EAbort);
  EXPECT_EQ(Itens().State(), TDataSetState::dsEdit) << "the user's row stays";
  EXPECT_DOUBLE_EQ(Itens().FieldByName("VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 0);
  // The switch belongs to the item editor form and not to this fixture, so the test turns it off
  // again itself.
  item->controle_patrimonial = 0;
}

// The deferred share is a percentage of 0 to 100 (checked for a Brazilian company only).
TEST_F(ItensNotaCadeia, TheDeferredIcmsShareIsZeroToAHundred) {
  // Confirms the condition the whole test rests on. For a company abroad the share is not checked,
  // and the two accepted values would then pass without proving anything.
  ASSERT_EQ(Nota().FieldByName("CODIGO_PAIS").AsInteger(), 55);
  Item(1, 9, 100);
  // Both ends of the range are allowed and a hundredth beyond either is not. Each limit has its
  // own message.
  const std::pair<double, const char*> casos[] = {
      {100, nullptr}, {0, nullptr}, {100.01, "não pode ser maior 100%"}, {-0.01, "não pode ser Menor que 0(zero)%"}};
  for (const auto& [diferido, mensagem] : casos) {
    SCOPED_TRACE(diferido);
    for (bool multi : {false, true}) {
      // Only the preparation matters to Roda, so the name and the expected outcome are dummies.
      // The value is copied into d because a structured binding cannot be captured directly in
      // C++17.
      const std::string r = Roda({"", [d = diferido](TF_Nota_Entrada_Detalhe_Novo&, TQuery& q) {
                                    q.FieldByName("ICMS_DIFERIDO").SetAsFloat(d);
                                  }, nullptr, Fim::Grava}, multi);
      // An accepted share only has to avoid the deferred ICMS message; the test does not depend on
      // what the rest of the chain answers.
      if (!mensagem)
        EXPECT_EQ(r.find("ICMS Diferido"), std::string::npos) << r;
      else if (multi)
        EXPECT_EQ(r, std::string("raise: ") + kMultiCTe);
      else
        EXPECT_NE(r.find(mensagem), std::string::npos) << r;
    }
  }
}

// The distribution is compared to the cent: a difference shows its warning and the save goes on.
TEST_F(ItensNotaCadeia, TheCostDistributionWarnsAndPasses) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // With no header discount the amount to distribute is the item's full 100, which keeps the three
  // sums below easy to compare.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Relista();
  Item(1, 9, 100);
  // 100.004 rounds to 100.00 and matches the item, so it stays silent. 99.99 is one cent short and
  // warns.
  const std::pair<const char*, bool> casos[] = {{"100", false}, {"100.004", false}, {"99.99", true}};
  for (const auto& [distribuido, aviso] : casos) {
    SCOPED_TRACE(distribuido);
    Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
    // A distribution line has no item key. It belongs to the item through invoice, material and
    // warehouse, so these three must match the item stored above.
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (1, 1001, 9, 9, " +
         std::string(distribuido) + ")");
    Abre();
    ClearTranscript();
    // Posts an unrelated column, just to send the item through the save chain. The value differs
    // from the empty column, so the check after the warning can see that it was stored.
    Posta("VALOR_FRETE", Variant(0));
    EXPECT_EQ(TranscriptText().find("O total do rateio custo ( 99,99 ) não confere") != std::string::npos, aviso)
        << TranscriptText();
    EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 0) << "stored";
  }
}

// The ICMS ST inputs at save, for a category without ST reimbursement: a substitution situation (010) needs base,
// rate and value and drops the retained ST; any other (060) drops the ST with credit and needs the retained ST's
// format, base, rate and value as the format asks. A reimbursement category checks nothing.
TEST_F(ItensNotaCadeia, TheIcmsStInputsAreCheckedForTheirSituation) {
  Item(1, 9, 100);
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, "
       "SUBSTITUICAO_TRIBUTARIA) VALUES ('010', 0, 1)");
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, "
       "SUBSTITUICAO_TRIBUTARIA) VALUES ('060', 0, 0)");
  constexpr const char* kFormato = "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é "
                                   "Obrigatório Informar o Formato!";
  constexpr const char* kApurado = "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento "
                                   "da Entrada no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e "
                                   "Valor!";
  constexpr const char* kRetido = "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o Formato, é "
                                  "Obrigatório Informar o valor de ICMS ST!";
  struct Caso {
    const char* nome;
    int ressarcimento;
    const char* cst;
    std::vector<std::pair<const char*, double>> valores;
    const char* mensagem;  ///< nullptr: stored
    const char* gravado;   ///< when stored: the ST columns as "base/rate/reduction/value|format/base/rate/reduction"
  };
  // Each incomplete row fills one input more than the row before it, so the checks are met in
  // their order: base, rate, value. The complete rows also fill columns of the other kind, to show
  // that the save empties them: 010 loses its retained format, base and rate, and 060 with format
  // 2 loses the ST base 50, rate 18, reduction 10 and value 10.
  const Caso casos[] = {
      {"010 sem base", 0, "010", {}, "Informe Base Calculo ICMS ST ", nullptr},
      {"010 sem alíquota", 0, "010", {{"BASE_CALCULO_ICMS_ST", 100}}, "Informe Aliquota ICMS ST ", nullptr},
      {"010 sem valor", 0, "010", {{"BASE_CALCULO_ICMS_ST", 100}, {"ALIQUOTA_ICMS_ST", 18}},
       "Informe Valor ICMS ST ", nullptr},
      {"010 completo", 0, "010",
       {{"BASE_CALCULO_ICMS_ST", 100}, {"ALIQUOTA_ICMS_ST", 18}, {"VALOR_ICMS_ST", 18},
        {"FORMATO_ICMS_ST_RETIDO", 1}, {"BASE_CALCULO_ICMS_ST_RETIDO", 5}, {"ALIQUOTA_ICMS_ST_RETIDO", 5},
        {"ALIQUOTA_RED_ICMS_ST_RETIDO", 5}},
       nullptr, "100/18/0/18|-/0/0/0"},
      {"060 valor sem formato", 0, "060", {{"VALOR_ICMS_ST", 10}}, kFormato, nullptr},
      {"060 formato 2 sem base retida", 0, "060",
       {{"VALOR_ICMS_ST", 10}, {"FORMATO_ICMS_ST_RETIDO", 2}, {"ALIQUOTA_ICMS_ST_RETIDO", 12},
        {"VALOR_ICMS_ST_RETIDO", 3}},
       kApurado, nullptr},
      {"060 formato 1 sem valor retido", 0, "060", {{"VALOR_ICMS_ST", 10}, {"FORMATO_ICMS_ST_RETIDO", 1}}, kRetido,
       nullptr},
      {"060 formato 2 completo", 0, "060",
       {{"BASE_CALCULO_ICMS_ST", 50}, {"ALIQUOTA_ICMS_ST", 18}, {"ALIQUOTA_REDUCAO_ICMS_ST", 10},
        {"VALOR_ICMS_ST", 10}, {"FORMATO_ICMS_ST_RETIDO", 2}, {"BASE_CALCULO_ICMS_ST_RETIDO", 25},
        {"ALIQUOTA_ICMS_ST_RETIDO", 12}, {"VALOR_ICMS_ST_RETIDO", 3}},
       nullptr, "0/0/0/0|2/25/12/0"},
      {"060 formato 1 mantém o valor", 0, "060",
       {{"VALOR_ICMS_ST", 10}, {"FORMATO_ICMS_ST_RETIDO", 1}, {"VALOR_ICMS_ST_RETIDO", 3}}, nullptr,
       "0/0/0/10|1/0/0/0"},
      {"ressarcimento: 010 sem base", 1, "010", {}, nullptr, "0/0/0/0|-/0/0/0"},
  };
  // Joins the eight stored columns into the form of gravado. The complete 010 case gives
  // "100/18/0/18|-/0/0/0": the four ST columns, then a bar, the missing format as a dash and three
  // empty retained columns. An empty number reads as 0, so the text tells null from zero only for
  // the format.
  auto st = [this] {
    std::string r;
    for (const char* c : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST",
                          "FORMATO_ICMS_ST_RETIDO", "BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO",
                          "ALIQUOTA_RED_ICMS_ST_RETIDO"}) {
      const Variant v = Coluna(1, c);
      r += std::string(r.empty() ? "" : std::string(c) == "FORMATO_ICMS_ST_RETIDO" ? "|" : "/") +
           (v.IsClear() ? std::string(std::string(c) == "FORMATO_ICMS_ST_RETIDO" ? "-" : "0")
                        : platform::FloatToStr(v.AsFloat()));
    }
    return r;
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Accepted cases store their columns, so all of them are emptied before the next case. No
    // WHERE is needed, because the test has a single item.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET BASE_CALCULO_ICMS_ST = NULL, ALIQUOTA_ICMS_ST = NULL, "
         "ALIQUOTA_REDUCAO_ICMS_ST = NULL, VALOR_ICMS_ST = NULL, FORMATO_ICMS_ST_RETIDO = NULL, "
         "BASE_CALCULO_ICMS_ST_RETIDO = NULL, ALIQUOTA_ICMS_ST_RETIDO = NULL, ALIQUOTA_RED_ICMS_ST_RETIDO = NULL, "
         "VALOR_ICMS_ST_RETIDO = NULL");
    // The reimbursement switch belongs to the category and is set for each case. With it on,
    // situation 010 is stored with no base, rate or value at all, where the first case is refused.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET RESSARCIMENTO_ST = " + std::to_string(c.ressarcimento) +
         " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    const std::string r = Roda({c.nome, [&c](TF_Nota_Entrada_Detalhe_Novo&, TQuery& q) {
                                  q.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(c.cst);
                                  for (const auto& [coluna, valor] : c.valores) q.FieldByName(coluna).SetAsFloat(valor);
                                }, nullptr, Fim::Grava}, false);
    if (c.mensagem) {
      // Compared whole and not by fragment, so a second dialog would fail the case. The space at
      // the end of the first three messages is part of their text.
      EXPECT_EQ(r, std::string("MessageDlg | Erro | ") + c.mensagem + " | OK\n") << "one error, nothing else";
    } else {
      EXPECT_EQ(r, "");
      EXPECT_EQ(st(), c.gravado);
    }
  }
}

// The stock credit's rates are stored from the CFOP's tax observation (and the material's presumed credit) for
// the taxes the item credits, 0 for the others, whatever the percentage edits hold; a failing lookup stores nothing.
TEST_F(ItensNotaCadeia, TheCreditRatesAreStoredForTheCreditedTaxesOnly) {
  // The observation without a company applies to company 1 as well. Going by the expected rates
  // below, tax type 3 supplies the PIS rate of 1.65 and type 4 the COFINS rate of 7.6.
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, CODIGO_EMPRESA, SEQUENCIAL_NATUREZA_OPERACAO, "
       "CODIGO_TIPO_IMPOSTO, ALIQUOTA) VALUES (1, NULL, 1556, 3, 1.65)");
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, CODIGO_EMPRESA, SEQUENCIAL_NATUREZA_OPERACAO, "
       "CODIGO_TIPO_IMPOSTO, ALIQUOTA) VALUES (2, 1, 1556, 4, 7.6)");
  Exec("INSERT INTO TALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM) VALUES (1, '73181500')");
  // The presumed credit reaches the item through its material's fiscal classification, so the
  // material must point at the row that each case updates.
  Exec("UPDATE TALVO_MAT.MATERIAL SET ID_CLASSIFICACAO_FISCAL = 1 WHERE CODIGO_MATERIAL = 9");
  // The 9 in both percentage columns is a decoy: if the save took its rates from there, each case
  // would show 9 or a part of it.
  Item(1, 9, 100, ", ALIQUOTA_PERCENTUAL_PIS = 9, ALIQUOTA_PERCENTUAL_COFINS = 9");
  struct Caso {
    int creditaPis, creditaCofins;
    double presumido, pis, cofins;
  };
  // A presumed credit of 50 halves the rates: 1.65 becomes 0.825 and 7.6 becomes 3.8. The last
  // case credits neither tax, so both rates are 0 although the presumed credit is still set.
  const Caso casos[] = {{1, 0, 0, 1.65, 0}, {0, 1, 0, 0, 7.6}, {1, 1, 50, 0.825, 3.8}, {0, 0, 50, 0, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.creditaPis) + "/" + std::to_string(c.creditaCofins) + " presumed " +
                 std::to_string(c.presumido));
    Exec("UPDATE TALVO_FIS.CLASSIFICACAO_FISCAL SET CREDITO_PRESUMIDO_PIS_COFINS = " + std::to_string(c.presumido));
    Abre();
    Itens().Edit();
    Itens().FieldByName("CREDITA_PIS").SetAsInteger(c.creditaPis);
    Itens().FieldByName("CREDITA_COFINS").SetAsInteger(c.creditaCofins);
    Itens().Post();
    // The halved rates come from floating-point arithmetic, so they are compared with a tolerance.
    EXPECT_NEAR(Coluna(1, "ALIQUOTA_PIS").AsFloat(), c.pis, 1e-9);
    EXPECT_NEAR(Coluna(1, "ALIQUOTA_COFINS").AsFloat(), c.cofins, 1e-9);
  }
  // Listed before the table is dropped, so the only thing that can fail afterwards is the rate
  // lookup inside the post.
  Abre();
  Exec("DROP TABLE TALVO_MAT.OBSERVACAO_IMPOSTO");
  Itens().Edit();
  Itens().FieldByName("CREDITA_PIS").SetAsInteger(1);
  EXPECT_THROW(Itens().Post(), platform::Exception);
  EXPECT_EQ(Itens().State(), TDataSetState::dsEdit);
  Itens().Cancel();
  // The last case of the loop stored 0 here, so a 1 would mean the failed post had written the
  // item.
  EXPECT_EQ(Coluna(1, "CREDITA_PIS").AsInteger(), 0) << "nothing stored";
}

// ---- the recalculation after a header amount changes -------------------------------------------------------

class ItensNotaRecalculo : public ItensNota {
 protected:
  // Three items of 100 and a header of 300 in products. The manual mark is set to 0 and not left
  // empty, because items without a mark are not recalculated. Items 1 and 3 are both material 9.
  void SetUp() override {
    ItensNota::SetUp();
    for (int i : {1, 2, 3}) Item(i, i == 2 ? 8 : 9, 100, ", TRIBUTACAO_ALTERADA_MANUAL = 0, DESCONTO_NOTA = 0");
    // Moves item 3 to another warehouse. Distribution lines are matched by material and warehouse,
    // so the two lines below belong to item 1 alone.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 12 WHERE SEQUENCIAL_ITEM_ENTRADA = 3");
    // Item 1's cost distribution, two rows of its 100.
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (1, 1001, 9, 9, 60)");
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (2, 1001, 9, 9, 40)");
    Cabecalho(300, 100, 0);
  }
  /// The header's amounts stored and listed; the field entries' values are the same.
  void Cabecalho(double produtos, double descontos, double despesas) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = " + std::to_string(produtos) +
         ", DESCONTOS = " + std::to_string(descontos) + ", DESPESAS_ACESSORIAS = " + std::to_string(despesas) +
         ", VALOR_SERVICO = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Relista();
    // The recalculation compares the old and new amounts to see what changed. Setting the pairs
    // equal means that nothing is waiting to be spread until a test changes one side.
    editor->old_total_produtos = editor->new_total_produtos = produtos;
    editor->old_descontos = editor->new_descontos = descontos;
    editor->old_despesas_acessorias = editor->new_despesas_acessorias = despesas;
    Abre();
  }
  /// The header's discount or expenses typed and the field left.
  void Muda(const char* campo, double valor) {
    // Changes both places that hold the amount, the header's field and the editor's new_ value,
    // and then calls the recalculation directly. The old_ value is left alone, since its
    // difference from new_ is what starts the work.
    Nota().Edit();
    Nota().FieldByName(campo).SetAsFloat(valor);
    (std::string(campo) == "DESCONTOS" ? editor->new_descontos : editor->new_despesas_acessorias) = valor;
    editor->RecalculaImpostoItens();
  }
  /// DESCONTO_NOTA of items 1, 2 and 3, ';'-separated.
  std::string Descontos() { return Coluna3("DESCONTO_NOTA"); }
  std::string Coluna3(const char* c) {
    std::string r;
    // An empty column and a stored 0 both come out as "0,00", so the text compares amounts and
    // does not tell whether a share was ever written. Decimals use a comma.
    for (int i : {1, 2, 3}) r += (i > 1 ? ";" : "") + platform::FormatFloat("0.00", Coluna(i, c).IsClear() ? 0 : Coluna(i, c).AsFloat());
    return r;
  }
  std::string Distribuicao() {
    // The sum is not formatted to two places, so a whole amount reads "100" and not "100,00".
    return Valor("SELECT TO_CHAR(SUM(VALOR)) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA").AsString();
  }
};

TEST_F(ItensNotaRecalculo, ADiscountIsSpreadWithTheRemainderOnTheLargestItem) {
  // Starts without a discount, because SetUp left the header at 100 and typing the same 100 again
  // would not be a change.
  Cabecalho(300, 0, 0);
  Muda("DESCONTOS", 100);
  // 100 over three equal items gives 33.33 each, 99.99 in all. The missing cent goes to one item;
  // all three are worth 100, and the first one gets it.
  EXPECT_EQ(Descontos(), "33,34;33,33;33,33");
  // Item 1 is now worth 100 - 33.34 = 66.66, and its two lines of 60 and 40 are brought to that
  // sum.
  EXPECT_EQ(Distribuicao(), "66,66") << "item 1's distribution follows its new value";
  // The three items share CFOP and rate, so the recalculation generates one tax line for all of
  // them.
  EXPECT_EQ(Tributacoes(), 1);
  EXPECT_EQ(editor->old_descontos, 100) << "leaving the field again recalculates nothing";
  // Removing the discount zeroes the shares.
  Muda("DESCONTOS", 0);
  EXPECT_EQ(Descontos(), "0,00;0,00;0,00");
  EXPECT_EQ(Distribuicao(), "100");
}

TEST_F(ItensNotaRecalculo, NothingIsRecalculatedWithoutAnAmountToSpread) {
  // Three ways to have nothing to do: only the product total changed while discount and expenses
  // are 0, no amount changed at all, and a changed discount with items that carry no manual mark.
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
  } casos[] = {
      {"sem desconto nem despesas", [&] { Cabecalho(300, 0, 0); editor->new_total_produtos = 310; }},
      {"nada mudou", [&] { Cabecalho(300, 100, 0); }},
      {"itens sem marca de tributação manual",
       [&] {
         Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = NULL");
         Cabecalho(300, 0, 0);
         editor->new_descontos = 100;
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    // Armed only after prepara, which writes to the database itself. From here the first write
    // would throw, so the absence of an exception shows that nothing was written.
    platform::db::FailNthWrite(1);
    EXPECT_NO_THROW(editor->RecalculaImpostoItens());
    platform::db::FailNthWrite(0);
  }
  EXPECT_EQ(Descontos(), "0,00;0,00;0,00");
}

TEST_F(ItensNotaRecalculo, ItemDiscountsLeaveNothingToSpread) {
  Cabecalho(300, 0, 0);
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_DESCONTO_ITEM = 5 WHERE SEQUENCIAL_ITEM_ENTRADA = 2");
  // The header's discount of 5 is already covered by the 5 on item 2, so 5 - 5 = 0 is left and the
  // shares stay at zero.
  Muda("DESCONTOS", 5);
  EXPECT_EQ(Descontos(), "0,00;0,00;0,00");
}

TEST_F(ItensNotaRecalculo, AManualItemAsksFirstAndNoRestoresTheAmounts) {
  // Marked before Cabecalho, which lists the items again, so the editor sees the mark when it
  // decides whether to ask.
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 1 WHERE SEQUENCIAL_ITEM_ENTRADA = 3");
  Cabecalho(300, 0, 0);
  {
    // The script lives in its own block so that it ends before the second one, which gives the
    // other answer, is created.
    TScriptedDriver script;
    script.Reply(mrNo, "Existem tributações que foram alteradas manualmente");
    Muda("DESCONTOS", 100);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_DOUBLE_EQ(Nota().FieldByName("DESCONTOS").AsFloat(), 0) << "the change is undone";
  // The answer No restores the editor's new_ value as well as the header's field. If it stayed at
  // 100, leaving the field again would repeat the question.
  EXPECT_EQ(editor->new_descontos, 0);
  EXPECT_EQ(Descontos(), "0,00;0,00;0,00");
  TScriptedDriver script;
  script.Reply(mrYes, "Existem tributações que foram alteradas manualmente");
  Muda("DESCONTOS", 100);
  EXPECT_EQ(Descontos(), "33,34;33,33;33,33");
  // Accepting overwrites the manual taxation, so item 3 loses its mark and a later change would
  // not ask about it again.
  EXPECT_EQ(Coluna3("TRIBUTACAO_ALTERADA_MANUAL"), "0,00;0,00;0,00");
}

TEST_F(ItensNotaRecalculo, ExpensesNeedProductsOrServices) {
  // Products are 0 and Cabecalho also stores a service value of 0, so there is nothing the
  // expenses could be spread over.
  Cabecalho(0, 0, 0);
  TScriptedDriver script;
  script.Reply(mrOk, "Para informar despesas acessórias o campo Valor Produtos deve ser maior que zero!");
  EXPECT_THROW(Muda("DESPESAS_ACESSORIAS", 10), platform::EAbort);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// A failure at any write of the recalculation leaves every item, the distribution and the taxes as they were.
TEST_F(ItensNotaRecalculo, TheRecalculationIsAllOrNothing) {
  Cabecalho(300, 0, 0);
  int falhas = 0;
  // Works like the loop over the item post: pass n breaks the nth write until one pass gets
  // through. Muda types the same discount on each pass, and it still counts as a change because a
  // failed pass leaves old_descontos at 0.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 40);
    platform::db::FailNthWrite(n);
    bool ok = false;
    try {
      Muda("DESCONTOS", 100);
      ok = true;
    } catch (const platform::db::EDatabaseError&) {
      ++falhas;
    }
    platform::db::FailNthWrite(0);
    if (ok) break;
    EXPECT_EQ(Descontos(), "0,00;0,00;0,00");
    EXPECT_EQ(Distribuicao(), "100");
    EXPECT_EQ(Tributacoes(), 0);
    EXPECT_EQ(editor->old_descontos, 0) << "the next exit tries again";
    EXPECT_EQ(Itens().RecordCount(), 3);
  }
  EXPECT_GE(falhas, 7);
  EXPECT_EQ(Descontos(), "33,34;33,33;33,33");
}

TEST_F(ItensNotaCadeia, AnImportInvoiceItemNeedsItsImportData) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Item(1, 9, 100);
  // Fills the whole import block except the column named in sem; an empty name leaves nothing out.
  // A skipped column stays null, which is not the same as 0 here: the complete case passes with an
  // IOF of 0, while the case without IOF is refused.
  auto dados = [](const char* sem, double base) {
    return [=](TF_Nota_Entrada_Detalhe_Novo&, TQuery& q) {
      const std::pair<const char*, Variant> valores[] = {
          {"TIPO_DI", Variant(0)}, {"NUMERO_DI", Variant("123")}, {"DATA_REGISTRO_DI", Variant("01/03/2024")},
          {"ID_ENTIDADE_EXPORTADOR", Variant(500)}, {"UF_DESEMBARACO", Variant("SP")},
          {"LOCAL_DESEMBARACO", Variant("SANTOS")}, {"DATA_DESEMBARACO", Variant("02/03/2024")},
          {"BASE_CALCULO_IMPORTACAO", Variant(base)}, {"DESPESAS_ADUANEIRAS", Variant(0)}, {"IOF", Variant(0)}};
      for (const auto& [c, v] : valores)
        if (std::string(c) != sem) q.FieldByName(c).SetValue(v);
    };
  };
  // The first case has two gaps, no DI number and a base of 0, and must report only the DI number.
  // Only the interactive run is made, so the last value of each row is not used.
  const CasoCadeia casos[] = {
      {"sem número DI (o primeiro que falta)", dados("NUMERO_DI", 0), "informar o Número DI!", Fim::Recusa},
      {"base zero", dados("", 0), "base de Cálculo do Imposto de Importação!", Fim::Recusa},
      {"sem IOF", dados("IOF", 100), "(IOF)!", Fim::Recusa},
      {"completo", dados("", 100), nullptr, Fim::Grava},
  };
  for (const CasoCadeia& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string r = Roda(c, false);
    if (c.mensagem) {
      EXPECT_NE(r.find(c.mensagem), std::string::npos) << r;
      // Searches for the common opening words again, just past their first occurrence; finding
      // them twice would mean that the checks went on after the first refusal.
      EXPECT_EQ(r.find("Para nota de importação", r.find("Para nota de importação") + 1), std::string::npos)
          << "one message: " << r;
    } else {
      EXPECT_EQ(r, "");
    }
  }
}

// Before payables: the items whose distribution does not add up are named; a 0-value item without one is not.
TEST_F(ItensNotaCadeia, TheDistributionDivergenceBeforePayables) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Relista();
  // Item 1 is distributed exactly, item 2 is a cent short at 99.99 against 100, and item 3 is
  // worth 0 and has no line. The message must therefore name material 8 alone.
  Item(1, 9, 100);
  Item(2, 8, 100);
  Item(3, 7, 0);
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (7, 'ARRUELA')");
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (1, 1001, 9, 9, 100)");
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (2, 1001, 8, 9, 99.99)");
  Abre();
  // Puts the cursor on the last row, so the check below can tell that the routine moved it to the
  // first one and did not just leave it where it was.
  Itens().Last();
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Existem os itens (8) com divergência de rateio de custo. Necessário ajustar antes de "
                       "adicionar os títulos a pagar!");
    EXPECT_THROW(editor->verificaDivergenciaRateioItem(), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(Itens().RecNo(), 1) << "the cursor ends on the first item";
  // Sets both lines to 100, which settles item 2 and leaves item 1 correct. The second call must
  // then be silent, and with AutoOk off any message would be an error.
  Exec("UPDATE TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = 100");
  TScriptedDriver script;
  script.AutoOk = false;
  EXPECT_NO_THROW(editor->verificaDivergenciaRateioItem());
  EXPECT_EQ(script.Error(), "");
}

// ---- deleting the ticked items -----------------------------------------------------------------------------

class ItensNotaExclusao : public ItensNota {
 protected:
  void SetUp() override {
    ItensNota::SetUp();
    // An imported invoice refuses the delete of single items, so the mark is removed and the list
    // read again before any test ticks a row.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Relista();
    Dados();
  }
  /// Two items with a row in each dependent table, a DIFAL payable and an ordinary one; listed.
  void Dados() {
    // Clears first, because the helper runs in SetUp and again inside a test after rows were
    // deleted. Payables and tax lines are removed by invoice, the other tables by item.
    for (const char* t : {"TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA_ADICAO", "TALVO_MAT.ITEM_ENTRADA_BEM",
                          "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "TALVO_FIS.LOCALIZACAO_BEM", "TALVO_MAT.TRIBUTACAO_ENTRADA",
                          "TALVO_FIN.TITULO_PAGAR"})
      Exec(std::string("DELETE FROM ") + t + " WHERE SEQUENCIAL_" +
           (std::string(t).find("TITULO") != std::string::npos || std::string(t).find("TRIBUTACAO") != std::string::npos
                ? "NOTA_ENTRADA = 1001"
                : "ITEM_ENTRADA IN (1, 2)"));
    Item(1, 9, 100);
    Item(2, 8, 50);
    // One row per item in four tables makes eight dependent rows, so the untouched state reads
    // "2/8" in Restam and one item less reads "1/4". Each string carries the table and its key
    // column up to the open bracket.
    for (int i : {1, 2}) {
      const std::string s = std::to_string(i);
      for (const char* t : {"TALVO_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO", "TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM",
                            "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP",
                            "TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM"})
        Exec(std::string("INSERT INTO ") + t + ", SEQUENCIAL_ITEM_ENTRADA) VALUES (" + s + ", " + s + ")");
    }
    // A DIFAL payable of the invoice and an ordinary one.
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ORIGEM, "
         "CODIGO_TIPO_TRIBUTACAO, DIFERENCIAL_ALIQUOTA, CODIGO_TIPO_IMPOSTO) VALUES (77, 1001, 'M', 4, 6, 1)");
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, "
         "SEQUENCIAL_TRIBUTACAO_ENTRADA) VALUES (7701, 1001, 'DIFAL', 77)");
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO) "
         "VALUES (7702, 1001, 'NF')");
    Abre();
  }
  void GeraDifal(int gera) {
    Exec("DELETE FROM TALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, GERAR_TITULO_PAGAR_DIFAL) VALUES (1, " +
         std::to_string(gera) + ")");
  }
  /// Rows left of the items and their dependent tables, "items/dependents".
  std::string Restam() {
    // The dependent tables are counted whole, not only for the invoice, so a row left behind
    // without its item still shows.
    int dependentes = 0;
    for (const char* t : {"TALVO_MAT.ITEM_ENTRADA_ADICAO", "TALVO_MAT.ITEM_ENTRADA_BEM", "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP",
                          "TALVO_FIS.LOCALIZACAO_BEM"})
      dependentes += Conta(std::string("SELECT COUNT(*) FROM ") + t);
    return std::to_string(Conta("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001")) +
           "/" + std::to_string(dependentes);
  }
  int TitulosDifal() { return Conta("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 7701"); }
  void Marca(int linha) {
    // Rows are numbered from 1 for the tests and from 0 for the grid.
    editor->view_ItensEntrada->UserSetValue(linha - 1, editor->view_ItensEntradaSELECIONADO, Variant("1"));
  }
  // A refused or cancelled delete may end in a silent abort, which is expected here. Database
  // errors pass through to the test.
  void Exclui() {
    try {
      editor->b_exclui_itemClick(nullptr);
    } catch (const platform::EAbort&) {
    }
  }
};

TEST_F(ItensNotaExclusao, TheTickedItemGoesWithItsDependentRowsAndTheLastTakesTheDifalPayables) {
  // Both settings of the DIFAL parameter are tried. The rows are built again for each pass,
  // because the pass before deleted both items.
  for (int gera : {0, 1}) {
    SCOPED_TRACE(gera);
    GeraDifal(gera);
    Dados();
    TScriptedDriver script;
    Marca(2);
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    Exclui();
    EXPECT_EQ(Restam(), "1/4");
    EXPECT_EQ(Itens().RecordCount(), 1);
    EXPECT_EQ(TitulosDifal(), 1) << "items are left";
    // Item 2 is gone, so row 1 is the last item. Only this delete may remove the DIFAL payable,
    // and only with the parameter at 1.
    Marca(1);
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(Restam(), "0/0");
    EXPECT_EQ(TitulosDifal(), gera == 1 ? 0 : 1);
    // The ordinary payable stays in both passes, even with no items left on the invoice.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 7702"), 1);
  }
}

// An item takes its lots, processes, the assets it made (and their locations) and its distribution lines
// (those of its material and warehouse that no other item of the invoice shares); an asset something else
// holds refuses the delete whole. No key is left pointing at a row that is gone.
TEST_F(ItensNotaExclusao, TheItemTakesWhatItOwnsAndAnAssetHeldElsewhereRefusesIt) {
  // Gives each item one row in every table it owns. Asset, location and distribution line share
  // the key 800 plus the item number, 801 or 802, so restam can find them again from the item
  // number alone.
  for (int i : {1, 2}) {
    const std::string s = std::to_string(i), b = std::to_string(800 + i), m = i == 1 ? "9" : "8";
    Exec("INSERT INTO TALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE) VALUES (" + s +
         ", " + s + ", 1)");
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA, TIPO) VALUES (" +
         s + ", " + s + ", 'P')");
    Exec("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, SEQUENCIAL_ITEM_ENTRADA) VALUES (" + b +
         ", 1, 'B" + b + "', " + s + ")");
    Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM) VALUES (" + b +
         ", " + s + ", " + b + ")");
    Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (" + b + ", 1001, " + m + ", 9, 1)");
  }
  // The first item's physical-reception adjustment goes with it, as its question says.
  Exec("INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL) "
       "VALUES (1, 1001, 9)");
  // A third item of the second one's material and warehouse: the lines stay for it.
  Item(3, 8, 10);
  Abre();
  // Checks that the prepared rows are consistent, so that an orphan found later must come from the
  // delete.
  ASSERT_EQ(Orfaos(), "");
  // Counts in a fixed order: item, lots, processes, asset, location and distribution line. "0 0 0
  // 0 0 1" thus means that everything went except the distribution line. Location and line are
  // looked up by their own key, so they are found even when their item is gone.
  auto restam = [this](const std::string& i) {
    std::string r;
    for (const std::string& t : {"TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = " + i,
                                 "TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = " + i,
                                 "TALVO_MAT.ITEM_ENTRADA_PROCESSO WHERE SEQUENCIAL_ITEM_ENTRADA = " + i,
                                 "TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " + i,
                                 "TALVO_FIS.LOCALIZACAO_BEM WHERE ID_LOCALIZACAO_BEM = 80" + i,
                                 "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 80" + i})
      r += (r.empty() ? "" : " ") + std::to_string(Conta("SELECT COUNT(*) FROM " + t));
    return r;
  };
  {
    TScriptedDriver script;
    Marca(1);
    // The questions are answered in the order they appear: the general confirmation first, then
    // the one about the adjustment stored for material 9.
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    script.Reply(mrYes, "ajuste de recepção física");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  EXPECT_EQ(restam("1"), "0 0 0 0 0 0");
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE"), 0);
  EXPECT_EQ(restam("2"), "1 1 1 1 1 1");
  EXPECT_EQ(Orfaos(), "");
  // The second item's asset now serves as a vehicle.
  Exec("INSERT INTO TALVO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ID_BEM) VALUES (1, 802)");
  {
    TScriptedDriver script;
    // With item 1 deleted the rows move up, so row 1 is now item 2.
    Marca(1);
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    try {
      editor->b_exclui_itemClick(nullptr);
      ADD_FAILURE() << "deleted an item whose asset is held";
    } catch (const platform::Exception& e) {
      // The error must name the foreign key of the vehicle table, which shows that the delete was
      // stopped by the asset in use and not by something else.
      EXPECT_NE(e.Message().find("TALVO_FRO.FK_EQUIPAMENTO_BEM"), std::string::npos) << e.Message();
    }
  }
  // The lots, processes and location must all still be there: the refusal undoes the whole delete,
  // not only the step that failed.
  EXPECT_EQ(restam("2"), "1 1 1 1 1 1");
  EXPECT_EQ(Itens().RecordCount(), 2);
  Exec("DELETE FROM TALVO_FRO.EQUIPAMENTO");
  {
    TScriptedDriver script;
    Marca(1);
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Item 3 has the same material and warehouse as item 2, so the distribution line still has an
  // owner and must not be removed.
  EXPECT_EQ(restam("2"), "0 0 0 0 0 1") << "the third item keeps the lines of its material";
  EXPECT_EQ(Orfaos(), "");
}

TEST_F(ItensNotaExclusao, NothingTickedOrNoToAQuestionDeletesNothing) {
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Não há ítens selecionados!");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // A lot with a printed label brings up the second question, and the adjustment for material 9
  // the third. Both concern item 1, which is the one ticked.
  Exec("INSERT INTO TALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE, "
       "ETIQUETA_IMPRESSA) VALUES (1, 1, 1, 1)");
  Exec("INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL) "
       "VALUES (1, 1001, 9)");
  // Ticked once for all three cases: nothing is deleted, so the row and its tick are still there
  // for the next case.
  Marca(1);
  struct Caso {
    const char* nome;
    // A 0 means that the question must not come up at all. The first No ends the sequence, so each
    // case goes one question further than the one before.
    int resposta[3];  ///< to the confirmation, the labels' and the adjustment's questions
  } casos[] = {{"não confirma", {mrNo, 0, 0}}, {"etiquetas", {mrYes, mrNo, 0}}, {"ajuste", {mrYes, mrYes, mrNo}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver script;
    script.Reply(c.resposta[0], "Deseja excluir todos os registros selecionados?");
    if (c.resposta[1]) script.Reply(c.resposta[1], "Existem etiquetas impressas");
    if (c.resposta[2]) script.Reply(c.resposta[2], "ajuste de recepção física");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(Restam(), "2/8");
    EXPECT_EQ(Itens().RecordCount(), 2);
  }
}

TEST_F(ItensNotaExclusao, AnImportedInvoiceLosesAllItsItemsOrNone) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Relista();
  Abre();
  Marca(1);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Não é permitido excluir itens individuais quando a Nota Fiscal for importada por XML");
    Exclui();
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(Restam(), "2/8");
  }
  // Ticks all rows, which turns the same delete into one the imported invoice accepts.
  editor->MarcaItens(1);
  TScriptedDriver script;
  script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
  Exclui();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Restam(), "0/0");
}

// A failure at any write of an item's delete leaves it and its rows; the items deleted before it stay deleted.
TEST_F(ItensNotaExclusao, EveryWriteOfADeleteIsAllOrNothing) {
  GeraDifal(1);
  editor->MarcaItens(1);
  int falhas = 0;
  // The delete works item by item, so a pass can remove the first item for good and fail on the
  // second. The next pass then starts at "1/4" and n counts the writes from that state. The loop
  // ends once a pass runs without a failure.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 30);
    const std::string antes = Restam();
    const int difal = TitulosDifal();
    TScriptedDriver script;
    script.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
    platform::db::FailNthWrite(n);
    bool ok = false;
    try {
      editor->b_exclui_itemClick(nullptr);
      ok = true;
    } catch (const platform::db::EDatabaseError&) {
      ++falhas;
    }
    platform::db::FailNthWrite(0);
    if (ok) break;
    // The ticks are set again after a failure, because the next pass deletes only what is ticked
    // then.
    editor->MarcaItens(1);
    // The item being deleted is back, with all its rows; the DIFAL payable goes only with the last item.
    const std::string depois = Restam();
    // Either nothing changed or exactly one item went with its four rows. Any other count would be
    // a half-deleted item.
    EXPECT_TRUE(depois == antes || depois == "1/4") << antes << " -> " << depois;
    // The text before the slash is the number of items in the table; the editor's list must show
    // the same number after the failure.
    EXPECT_EQ(Itens().RecordCount(), std::stoi(depois.substr(0, 1)));
    EXPECT_EQ(TitulosDifal(), 1) << difal;
  }
  EXPECT_GE(falhas, 5);
  EXPECT_EQ(Restam(), "0/0");
  EXPECT_EQ(TitulosDifal(), 0);
}

// ---- the item editor's save, through the screens -----------------------------------------------------------

class ItensNotaTela : public ItensNota {
 protected:
  void SetUp() override {
    ItensNota::SetUp();
    // Typed by hand: an imported invoice takes no new items.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    Relista();
  }
  // The item editor is reached through its form pointer, so it is the same object whether or not
  // it is on screen.
  TF_Nota_Entrada_Detalhe_Item_Novo* EditorItem() {
    return dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  }
  /// A new item of material 9 typed into the open item editor: 2 at 50, ICMS 12 at 12 %.
  void NovoItem() {
    // Writes to the dataset's fields, not to the edits, so what the edits would work out is given
    // as well: 2 at 50 is 100 and 12 % of it is 12. The dataset must already be in insert or edit.
    TQuery& i = Itens();
    i.FieldByName("CODIGO_MATERIAL").SetAsInteger(9);
    i.FieldByName("CODIGO_ALMOXARIFADO").SetAsInteger(9);
    TributaItem(i);
    for (const char* c : {"QUANTIDADE_CONVERSAO", "QUANTIDADE_UND"}) i.FieldByName(c).SetAsFloat(2);
    i.FieldByName("VALOR_UNITARIO_ITEM").SetAsFloat(50);
    for (const char* c : {"VALOR_MERCADORIA", "VALOR_TOTAL"}) i.FieldByName(c).SetAsFloat(100);
    i.FieldByName("CODIGO_TIPO_TRIBUTACAO").SetAsInteger(1);  // as the situation's edit leaves it: taxed
    i.FieldByName("ICMS").SetAsFloat(12);
    i.FieldByName("VALOR_ICMS_NFE").SetAsFloat(12);
  }
  TItensNotaEntrada& ItensEntrada() { return *editor->ItensEntrada; }
  int ItensGravados() { return Conta("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"); }
};

TEST_F(ItensNotaTela, AddingAnItemSavesTheHeaderFirstAndTheItemWithItsTaxes) {
  // The steps are matched in order as forms and messages appear, so they are all queued before the
  // double click that opens the first form. The same form is listed twice because it is active
  // again after the item editor closes.
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Nota().Edit();
    // Leaves an unsaved change in the header. The item editor's step then reads the table, so
    // finding the text there shows that the header was stored first.
    Nota().FieldByName("OBSERVACOES").SetAsString("ANTES DO ITEM");
    UserClick(f, "b_add_item");
  });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Valor("SELECT OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsString(),
              "ANTES DO ITEM")
        << "the header is saved before the item editor opens";
    EXPECT_EQ(Itens().State(), TDataSetState::dsInsert);
    NovoItem();
    UserClick(f, "B_Grava");
  });
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Itens().RecordCount(), 1) << "listed again";
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  EXPECT_EQ(ItensGravados(), 1);
  EXPECT_EQ(Tributacoes(), 1);
}

TEST_F(ItensNotaTela, ARefusedHeaderOpensNoItemEditor) {
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Nota().Edit();
    // Without a supplier the header cannot be saved. The next form step names the record editor
    // again, so an item editor opening here would not fit the script.
    Nota().FieldByName("CODIGO_FORNECEDOR").Clear();
    UserClick(f, "b_add_item");
  });
  script.Reply(mrOk, "para prosseguir com o cadastro da Nota de Entrada");
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    // Drops the invalid edit before leaving, so that closing the editor has no header change left
    // to deal with.
    Nota().Cancel();
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(ItensGravados(), 0);
}

// The header refused inside the item's save: the item, the totals and the taxes are rolled back together, the
// item stays in the editor with what the user typed, and the next save stores it.
TEST_F(ItensNotaTela, AHeaderRefusedInsideTheItemSaveRollsTheItemBack) {
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    NovoItem();
    // The supplier is removed only now, with the item editor already open. Done earlier, the
    // header would be refused before the item editor appeared, as in the test above.
    Nota().Edit();
    Nota().FieldByName("CODIGO_FORNECEDOR").Clear();
    UserClick(f, "B_Grava");
  });
  script.Reply(mrOk, "para prosseguir com o cadastro da Nota de Entrada");
  // The same form gets a second step because the failed save leaves it open. The header is still
  // in edit too, so the supplier can be put back directly and the save repeated.
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(ItensGravados(), 0);
    EXPECT_EQ(Tributacoes(), 0);
    EXPECT_TRUE(f.Visible()) << "the item editor stays open";
    EXPECT_DOUBLE_EQ(Itens().FieldByName("VALOR_MERCADORIA").AsFloat(), 100);
    EXPECT_NE(Itens().State(), TDataSetState::dsBrowse);
    Nota().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
    UserClick(f, "B_Grava");
  });
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "B_Sair"); });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(ItensGravados(), 1);
  EXPECT_EQ(Tributacoes(), 1);
}

// A failure at any write of the item editor's save (the item, the header's totals, the taxes) leaves the
// database as it was and the item editor open on the user's values; the first save that gets through stores all.
TEST_F(ItensNotaTela, EveryWriteOfTheItemEditorsSaveIsAllOrNothing) {
  Item(1, 9, 100);
  int falhas = 0;
  // Each pass goes through the screens from the list again. A failed pass has to leave both
  // editors without pending changes, or the next one would not start from the same state.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 30);
    bool falhou = false;
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      Itens().FieldByName("VALOR_FRETE").SetAsFloat(7);
      // Armed right before the click, so that only the writes of the save are counted and not
      // those made while the forms opened.
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "B_Grava");
      } catch (const platform::db::EDatabaseError&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      // A save that gets through closes the item editor itself, so there is nothing left to cancel
      // here.
      if (!falhou) return;
      EXPECT_TRUE(f.Visible());
      EXPECT_DOUBLE_EQ(Itens().FieldByName("VALOR_FRETE").AsFloat(), 7) << "the user's value stays";
      EXPECT_TRUE(Coluna(1, "VALOR_FRETE").IsNull());
      EXPECT_EQ(Tributacoes(), 0);
      // Both cancels come before the exit button, because leaving with unsaved data would bring up
      // a question this script has no answer for.
      Itens().Cancel();
      Itens().CancelUpdates();
      UserClick(f, "B_Sair");
    });
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      // A failed save leaves the header's totals pending in its cache: dropped here.
      if (Nota().State() != TDataSetState::dsBrowse) Nota().Cancel();
      Nota().CancelUpdates();
      UserClick(f, "B_Sair");
    });
    lista->view_NotasEntradaDblClick(nullptr);
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    if (!falhou) break;
    ++falhas;
  }
  EXPECT_GE(falhas, 4);
  EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 7);
  EXPECT_EQ(Tributacoes(), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT FRETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsFloat(), 7);
}

// Storing the item first (before distribution lines or CIAP installments are added) runs the record editor's whole
// chain but its distribution check and the editor's CIAP installment check: an unbalanced distribution and a refusing
// CIAP check store the item silently there, while the user's save refuses on the CIAP check and warns on the sum.
TEST_F(ItensNotaTela, StoringTheItemFirstLeavesOutTheDependantsChecksTheUsersSaveRunsThem) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Relista();
  Item(1, 9, 100);
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR) VALUES (1, 1001, 9, 9, 60)");
  // The installment check is replaced by one the test can switch between refusing and accepting.
  // The replacement refers to this local variable, so it has to be taken out again before the test
  // ends.
  bool ciapConfere = false;
  EditorItem()->validaSomaParcelaCIAPBem = [&] {
    if (!ciapConfere) MessageDlg("Parcelas do CIAP divergentes", TMsgDlgType::mtError, mbOK);
    return ciapConfere;
  };
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    Itens().FieldByName("VALOR_FRETE").SetAsFloat(7);
    ClearTranscript();
    // Stores the item and goes back to editing it, so the user can carry on in the same row.
    // Freight 7 is in the table although the distribution is 60 of 100 and the installment check
    // would refuse.
    EditorItem()->GravaItemPrimeiro();
    EXPECT_EQ(TranscriptText(), "") << "neither check speaks";
    EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 7) << "stored";
    EXPECT_EQ(Itens().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(ItensEntrada().VerificaRateio) << "the distribution check is back";

    // A new value of 8 makes the two user saves visible: the table stays at 7 while the
    // installment check refuses and reaches 8 once it accepts.
    Itens().FieldByName("VALOR_FRETE").SetAsFloat(8);
    ClearTranscript();
    try {
      UserClick(f, "B_Grava");
    } catch (const platform::EAbort&) {
    }
    EXPECT_NE(TranscriptText().find("Parcelas do CIAP divergentes"), std::string::npos) << TranscriptText();
    EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 7) << "refused";
    EXPECT_TRUE(f.Visible());

    ciapConfere = true;
    ClearTranscript();
    UserClick(f, "B_Grava");
    // Only the distribution check speaks now, and with the actual sum of 60. It is a warning, so
    // the save goes through after it.
    EXPECT_NE(TranscriptText().find("O total do rateio custo ( 60,00 ) não confere"), std::string::npos)
        << TranscriptText();
  });
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "B_Sair"); });
  lista->view_NotasEntradaDblClick(nullptr);
  EditorItem()->validaSomaParcelaCIAPBem = [] { return true; };
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  EXPECT_DOUBLE_EQ(Coluna(1, "VALOR_FRETE").AsFloat(), 8) << "the warning lets the save through";
}

// An ST refusal at save brings the item editor's ICMS ST tab up with the focus on the missing input.
TEST_F(ItensNotaTela, AnIcmsStRefusalShowsItsTabAndInput) {
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, "
       "SUBSTITUICAO_TRIBUTARIA) VALUES ('010', 0, 1)");
  // Base and rate are given, so the save gets as far as the third ST check and finds the value
  // missing.
  Item(1, 9, 100, ", CODIGO_SITUACAO_TRIBUTARIA = '010', BASE_CALCULO_ICMS_ST = 100, ALIQUOTA_ICMS_ST = 18");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
    auto* item = EditorItem();
    EXPECT_TRUE(item->GroupBox1->Visible()) << "the taxes group of a Brazilian company";
    // Starts on a different tab, so the check below shows that the refusal itself switched to the
    // ICMS ST tab.
    item->PageControl4->SetActivePage(item->TabSheet10);
    Itens().FieldByName("VALOR_FRETE").SetAsFloat(7);
    try {
      UserClick(f, "B_Grava");
    } catch (const platform::EAbort&) {
    }
    EXPECT_NE(TranscriptText().find("Informe Valor ICMS ST "), std::string::npos) << TranscriptText();
    EXPECT_EQ(item->PageControl4->ActivePage(), item->TSICMSST);
    EXPECT_EQ(item->ActiveControl(), item->DBEditValorST);
    EXPECT_TRUE(Coluna(1, "VALOR_FRETE").IsNull()) << "refused";
    UserClick(f, "B_Sair");
  });
  // Both messages appear while the item editor's step is still running, first the refusal and then
  // the question about unsaved changes on leaving. They are queued in that order.
  script.Reply(mrOk, "Informe Valor ICMS ST ");
  script.Reply(mrNo, "Dados alterados");
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "B_Sair"); });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
}

// Without stock, the item's quantities and prices are locked unless the invoice has delivered purchase orders
// (the record editor's) or return reports.
TEST_F(ItensNotaTela, WithoutStockTheValuesAreLockedUnlessTheInvoiceHasPurchaseOrders) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Item(1, 9, 100);
  // The first pass runs without a purchase order and the second adds one delivered to the invoice.
  // The order stays in the database, so the passes cannot be swapped.
  for (bool pedido : {false, true}) {
    SCOPED_TRACE(pedido);
    if (pedido) {
      Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
           "CODIGO_FORNECEDOR, VALOR_TOTAL) VALUES (2024, 503, 503, 1, 10, 100)");
      Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
           "NUMERO_ORDEM_COMPRA) VALUES (1001, 2024, 503)");
    }
    Relista();
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      // Set before the click, since the item editor decides what to lock when it opens; the
      // fixture had put it at 1.
      editor->Estoque = 0;
      UserClick(f, "b_modifica_item");
    });
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      for (const char* nome : {"DBEdit13", "DBEdit3"})
        EXPECT_EQ(dynamic_cast<TWinControl*>(f.FindComponent(nome))->Enabled(), pedido) << nome;
      // Without an order the locked unit value is shown as 0, although the table holds 100.
      EXPECT_DOUBLE_EQ(Itens().FieldByName("VALOR_UNITARIO_ITEM").AsFloat(), pedido ? 100 : 0);
      UserClick(f, "B_Sair");
    });
    // Answering No keeps that 0 out of the table, so the second pass can still find 100 there.
    script.Reply(mrNo, "Dados alterados");
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) { UserClick(f, "B_Sair"); });
    lista->view_NotasEntradaDblClick(nullptr);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  }
}

}  // namespace
}  // namespace entry_invoice
