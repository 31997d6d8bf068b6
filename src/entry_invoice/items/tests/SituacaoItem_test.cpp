// SituacaoItem_test.cpp - the item editor's tax state: the worked cases of
// the bases and values as one table, the state by situation, the stock-credit
// boxes, the override boxes, and the refusal of an invoice whose totals are 0
// while a discount or expenses must be shared.
#include "entry_invoice/items/tests/ItensSuite.h"

#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// verifica_situacao's update flags
enum Flag : unsigned {
  // Each flag is one bit, so a case can join them with |, and Verifica passes each one on as its
  // own bool argument.
  kBase = 1, kValor = 2, kBaseIPI = 4, kValorIPI = 8, kBasePisCofins = 16, kBaseISS = 32, kValorPIS = 64,
  kValorCOFINS = 128, kValorISS = 256, kDesoneracao = 512,
  // 1 + 2 + 4 + ... + 256 = 511, the nine flags below kDesoneracao. A flag added to the enum does
  // not enter this sum by itself.
  kTodasMenosDesoneracao = 511,
};

// Each test runs inside one or more sessions of the real item editor. Sessao stores the item and
// opens the form, the test's action changes the shared dataset or plays the user, and Verifica
// runs the tax calculation on the row as it then stands.
class SituacaoItem : public ItensSuite {
 protected:
  // The base set-up comes first because the statements below update rows that must already be
  // there, supplier 90 and invoice 100.
  void SetUp() override {
    ItensSuite::SetUp();
    // What counts in a situation is its row, not its code: type 1 is taxed, types 2 and 3 are not,
    // and the remaining columns switch on substitution, reduction and deferral. '50' and '51'
    // differ only in INCIDE_CUSTO_MEDIO, which decides the PIS and COFINS stock credit.
    const char* const linhas[] = {
        // ICMS: taxed, taxed with reduction, untaxed, transfer "090", substitution, deferral
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('000', 1, 0, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('020', 1, 0, 1, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('040', 2, 0, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('090', 3, 0, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('010', 1, 1, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('051', 1, 0, 0, 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, CODIGO_TIPO_TRIBUTACAO) VALUES ('00', 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, CODIGO_TIPO_TRIBUTACAO) VALUES ('49', 2)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, CODIGO_TIPO_TRIBUTACAO, "
        "INCIDE_CUSTO_MEDIO) VALUES ('50', 1, 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, CODIGO_TIPO_TRIBUTACAO, "
        "INCIDE_CUSTO_MEDIO) VALUES ('51', 1, 0)",
        // the item's own deduction switches: ICMS and FCP out of PIS, only ICMS out of COFINS
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, CODIGO_TIPO_TRIBUTACAO, "
        "INCIDE_CUSTO_MEDIO, POSSUI_EXCECAO_BASE_PIS_COFINS, DEDUZ_ICMS_BASE_PIS, DEDUZ_FECP_BASE_PIS, "
        "DEDUZ_ICMS_BASE_COFINS, DEDUZ_FECP_BASE_COFINS) VALUES ('52', 1, 0, 1, 1, 1, 1, 0)",
        // the supplier holds the injunction that excludes ICMS from the PIS/COFINS bases
        "UPDATE TALVO_MAT.FORNECEDOR SET LIMINAR_EXCLUIR_ICMS_BASE_PIS = 1 WHERE CODIGO_FORNECEDOR = 90",
    };
    for (const char* l : linhas) Exec(l);
    // the invoice without shares unless a case sets them
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    // A stand-alone edit plays the invoice's discount field. The editor is given only a pointer to
    // it, and Sessao sets its enabled state for each case.
    descontos = std::make_unique<TEdit>(nullptr);
  }
  void TearDown() override {
    // The editor goes first: it holds a raw pointer to `descontos` and is bound to the datasets of
    // the base fixture, so neither may disappear before it.
    if (editor) editor->Free();
    descontos.reset();
    ItensSuite::TearDown();
  }
  // The editor is bound to this same query. A value set through it is what the form shows and
  // calculates with, without a save in between.
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  // An empty field reads as 0, so an expected 0 does not tell null from zero. Tests that care
  // about the difference ask IsNull.
  double F(const char* c) {
    const Variant v = Q().FieldByName(c).Value();
    return v.IsClear() ? 0 : v.AsFloat();
  }
  /// Item 1 stored with `extra` (", COL = value ..."), the header updated with `nota`, then the
  /// editor entered on the item with `acao` played in it.
  /// `depois` queues the script's entries for the windows the action opens.
  void Sessao(const std::string& extra, const std::string& nota, const std::function<void(TCustomForm&)>& acao,
              bool descontoNaNota = false, const std::function<void(TScriptedDriver&)>& depois = {}) {
    // The invoice is changed in the table before the header dataset is opened again, since a
    // dataset already open would keep the old values.
    if (!nota.empty()) Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET " + nota + " WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Item(1, 9, 9, extra);
    cabecalho.Close();
    // With cached updates a case can edit the header in place and the change stays in memory, out
    // of the invoice table.
    cabecalho.SetCachedUpdates(true);
    cabecalho.Open();
    itens->Abre(100);
    // The editor works on the current row of the query, so the cursor must stand on item 1 before
    // it is opened.
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    editor = Create<TF_Nota_Entrada_Detalhe_Item_Novo>(Application);
    // The header, the discount edit and the item module are linked before AlteraRegistro, because
    // showing the form already recalculates from them.
    editor->Nota.Cabecalho = &cabecalho;
    descontos->SetEnabled(descontoNaNota);
    editor->Nota.EditDescontos = descontos.get();
    editor->LigaItens(*itens);
    TScriptedDriver script;
    // The action runs while the editor's window is open. An ASSERT that fails inside it leaves
    // only the action, so the Cancel and Close below still run and the window does not stay open.
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      acao(f);
      // Cancelling before the close drops the pending edit, so the form has no changed item left
      // to save.
      Q().Cancel();
      f.Close();
    });
    if (depois) depois(script);
    editor->AlteraRegistro(Q());
    // Without this check a test whose window never opened would pass, as none of the expectations
    // in its action would have run.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  void Verifica(unsigned flags) {
    // The codes are read from the row at the moment of the call. To test another situation, set
    // the field first and then call Verifica.
    auto s = [&](const char* c) { return Q().FieldByName(c).AsString(); };
    // The flags are passed by position, in the order of the enum. Flags of 0 ask for no
    // recalculation but still apply what the situation itself dictates: the state of the controls
    // and the rates and values it forces to 0.
    editor->verifica_situacao(s("CODIGO_SITUACAO_TRIBUTARIA"), s("SITUACAO_TRIBUTARIA_IPI"),
                              s("SITUACAO_TRIBUTARIA_PIS"), false, flags & kBase, flags & kValor,
                              flags & kBaseIPI, flags & kValorIPI, flags & kBasePisCofins, flags & kBaseISS,
                              flags & kValorPIS, flags & kValorCOFINS, flags & kValorISS, flags & kDesoneracao);
  }

  // Null until the first Sessao, which overwrites the pointer without freeing. A test that opens
  // several sessions must free the editor between them.
  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
  std::unique_ptr<TEdit> descontos;
};

// ---- worked cases of the bases and values ---------------------------------------------------------

struct CasoValores {
  const char* nome;
  // `item` continues a column list and so starts with a comma; `nota` is a bare SET list and must
  // not. An empty `nota` leaves the invoice as it was reset.
  std::string item, nota;
  // For example, kBase alone refills the ICMS base to 100 but leaves a stored VALOR_ICMS_NFE of 3,
  // and 0 still clears the rate of an IPI situation that is not of type 1 while its value of 5
  // remains.
  unsigned flags;
  // Only the columns named here are compared, so a case says nothing about the others.
  std::map<std::string, double> esperado;
  // Enables the invoice's discount edit for the session. The cases that expect a share of the
  // discount in DESCONTO_NOTA set it.
  bool descontoNaNota = false;
  // Keeps the discount out of the ICMS, IPI and ISS bases but not out of PIS and COFINS: of 1000
  // with a discount of 50, the first three stay at 1000 and the last two become 950.
  bool naoConsideraDesconto = false;
  const char* categoria = nullptr;  // UPDATE of category 9
  std::map<std::string, double> antes = {};  // set after the show, which recalculates what it shows
};

// PIS and COFINS under the injunction, with situation '52': 1000 - 120 ICMS - 20 FCP = 860 for
// PIS, but 1000 - 120 = 880 for COFINS, whose FCP switch is off. An ICMS of 2000 would give -1000
// and the base stops at 0. Values are not always cut to cents: 950 at 1.65 % stays 15.675.
TEST_F(SituacaoItem, CasosDeValores) {
  // Deferral: 1000 at 12 % is 120, less 40 % is 72. Reduction with discount: the item's share is
  // 10 * 100 / 1000 = 1, the base (100 - 1) * 0.90 = 89.10, and 12 % of it, 10.692, is kept as
  // 10.69. Untaxed: the shares are 40 * 200 / 2000 = 4 and 50 * 200 / 2000 = 5, so the base is 200
  // + 20 IPI + 10 freight - 4 + 5 = 231, filled although rate and value are 0.
  const CasoValores casos[] = {
      {"diferimento de 40 %",
       ", CODIGO_SITUACAO_TRIBUTARIA = '051', VALOR_MERCADORIA = 1000, ICMS = 12, ICMS_DIFERIDO = 40",
       "",
       kBase | kValor,
       {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 72}}},
      {"tributado, redução 10, desconto da nota",
       ", CODIGO_SITUACAO_TRIBUTARIA = '020', VALOR_MERCADORIA = 100, ICMS = 12, REDUCAO_ICMS = 10",
       "DESCONTOS = 10, TOTAL_PRODUTOS = 1000",
       kBase | kValor,
       {{"DESCONTO_NOTA", 1}, {"BASE_CALCULO_ICMS", 89.10}, {"VALOR_ICMS_NFE", 10.69}, {"REDUCAO_ICMS", 10}},
       true},
      {"não tributado, IPI na base, frete, desconto e despesas",
       ", CODIGO_SITUACAO_TRIBUTARIA = '040', VALOR_MERCADORIA = 200, ICMS = 12, VALOR_IPI = 20, "
       "DESTACA_IPI_BASE_CALCULO_ICMS = 1, VALOR_FRETE = 10, VALOR_ICMS_NFE = 9",
       "TOTAL_PRODUTOS = 2000, DESCONTOS = 40, DESPESAS_ACESSORIAS = 50",
       kBase | kValor,
       {{"ICMS", 0}, {"DESPESAS_ACESSORIAS", 5}, {"DESCONTO_NOTA", 4}, {"BASE_CALCULO_ICMS", 231},
        {"VALOR_ICMS_NFE", 0}},
       true},
      {"transferência, 090 mantém a alíquota",
       ", CODIGO_SITUACAO_TRIBUTARIA = '090', VALOR_MERCADORIA = 500, ICMS = 12, BASE_CALCULO_ICMS = 500",
       "",
       kValor,
       {{"ICMS", 12}, {"BASE_CALCULO_ICMS", 500}, {"VALOR_ICMS_NFE", 60}},
       false, false, "NOTA_TRANSFERENCIA_ICMS = 1"},
      {"não tributado sem transferência: 090 zera a alíquota",
       ", CODIGO_SITUACAO_TRIBUTARIA = '090', VALOR_MERCADORIA = 500, ICMS = 12, BASE_CALCULO_ICMS = 500",
       "",
       kValor,
       {{"ICMS", 0}, {"VALOR_ICMS_NFE", 0}}},
      {"Não Considerar Desconto",
       ", CODIGO_SITUACAO_TRIBUTARIA = '000', SITUACAO_TRIBUTARIA_IPI = '00', SITUACAO_TRIBUTARIA_PIS = '50', "
       "VALOR_MERCADORIA = 1000, ICMS = 18, IPI = 10, ALIQUOTA_PERCENTUAL_PIS = 1.65, "
       "ALIQUOTA_PERCENTUAL_COFINS = 7.6, ALIQUOTA_ISS = 5",
       "DESCONTOS = 50, TOTAL_PRODUTOS = 1000",
       kTodasMenosDesoneracao,
       {{"DESCONTO_NOTA", 50}, {"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 180}, {"BASE_CALCULO_IPI", 1000},
        {"VALOR_IPI_NFE", 100}, {"BASE_CALCULO_PIS", 950}, {"BASE_CALCULO_COFINS", 950},
        {"VALOR_PIS_NFE", 15.675}, {"VALOR_COFINS_NFE", 72.2}, {"BASE_CALCULO_ISS", 1000}, {"VALOR_ISS", 50}},
       true, true},
      {"IPI de tipo diferente de 1",
       ", SITUACAO_TRIBUTARIA_IPI = '49', VALOR_MERCADORIA = 100, VALOR_IPI = 10, IPI = 5, VALOR_IPI_NFE = 5",
       "",
       kBaseIPI | kValorIPI,
       {{"IPI", 0}, {"BASE_CALCULO_IPI", 110}, {"VALOR_IPI_NFE", 0}}},
      {"IPI de tipo diferente de 1 sem o sinal do valor: só a alíquota zera",
       ", SITUACAO_TRIBUTARIA_IPI = '49', VALOR_MERCADORIA = 100, IPI = 5, VALOR_IPI_NFE = 5",
       "",
       0,
       {{"IPI", 0}, {"VALOR_IPI_NFE", 5}}},
      {"liminar: ICMS e FCP fora das bases de PIS e COFINS",
       ", SITUACAO_TRIBUTARIA_PIS = '52', VALOR_MERCADORIA = 1000, VALOR_ICMS_DESTACADO_NFE = 120, "
       "DIFAL_VALOR_COMBATE_POBREZA = 20",
       "",
       kBasePisCofins,
       {{"BASE_CALCULO_PIS", 860}, {"BASE_CALCULO_COFINS", 880}}},
      {"liminar: a base não fica negativa",
       ", SITUACAO_TRIBUTARIA_PIS = '52', VALOR_MERCADORIA = 1000, VALOR_ICMS_DESTACADO_NFE = 2000",
       "",
       kBasePisCofins,
       {{"BASE_CALCULO_PIS", 0}, {"BASE_CALCULO_COFINS", 0}}},
      {"PIS/COFINS de tipo 2 zera alíquotas e valores",
       ", SITUACAO_TRIBUTARIA_PIS = '70', VALOR_MERCADORIA = 100, ALIQUOTA_PERCENTUAL_PIS = 1.65, "
       "VALOR_PIS_NFE = 1.65, ALIQUOTA_PERCENTUAL_COFINS = 7.6, VALOR_COFINS_NFE = 7.6",
       "",
       0,
       {{"ALIQUOTA_PERCENTUAL_PIS", 0}, {"VALOR_PIS_NFE", 0}, {"ALIQUOTA_PERCENTUAL_COFINS", 0},
        {"VALOR_COFINS_NFE", 0}}},
      {"COFINS copia a base do PIS sem ICMS da NF-e",
       ", SITUACAO_TRIBUTARIA_PIS = '50', VALOR_MERCADORIA = 100, BASE_CALCULO_PIS = 80, BASE_CALCULO_COFINS = 70, "
       "ALIQUOTA_PERCENTUAL_COFINS = 10",
       "",
       kValorCOFINS,
       {{"BASE_CALCULO_COFINS", 80}, {"VALOR_COFINS_NFE", 8}},
       false, false, nullptr, {{"BASE_CALCULO_PIS", 80}, {"BASE_CALCULO_COFINS", 70}}},
      {"CIAP: ICMS e parcelas intocados",
       ", CODIGO_SITUACAO_TRIBUTARIA = '000', SITUACAO_TRIBUTARIA_IPI = '00', VALOR_MERCADORIA = 100, ICMS = 12, "
       "BASE_CALCULO_ICMS = 7, VALOR_ICMS_NFE = 3, DESCONTO_NOTA = 9",
       "DESCONTOS = 10, TOTAL_PRODUTOS = 1000",
       kBase | kValor | kBaseIPI,
       {{"BASE_CALCULO_ICMS", 7}, {"VALOR_ICMS_NFE", 3}, {"DESCONTO_NOTA", 9}, {"BASE_CALCULO_IPI", 100}},
       true, false, "CREDITO_CIAP = 1"},
      {"importação mantém a base digitada",
       ", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 10, BASE_CALCULO_ICMS = 150",
       "",
       kValor,
       {{"BASE_CALCULO_ICMS", 150}, {"VALOR_ICMS_NFE", 15}},
       false, false, "IMPORTACAO = 1"},
      {"sem o sinal do valor, VALOR_ICMS_NFE fica",
       ", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 10, VALOR_ICMS_NFE = 3",
       "",
       kBase,
       {{"BASE_CALCULO_ICMS", 100}, {"VALOR_ICMS_NFE", 3}},
       false, false, nullptr, {{"VALOR_ICMS_NFE", 3}}},
  };
  for (const CasoValores& c : casos) {
    SCOPED_TRACE(c.nome);
    // Every session inserts item 1 again, so the row of the case before has to go.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, TOTAL_PRODUTOS = 1000 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    // The category's switches outlive a case, so they are set back to 0 in the same statement that
    // applies this case's own. The case's assignment names its column a second time, after the
    // reset.
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_TRANSFERENCIA_ICMS = 0, IMPORTACAO = 0, "
                                                                     "CREDITO_CIAP = 0") +
         (c.categoria ? std::string(", ") + c.categoria : "") + " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
    // The next session stores a new pointer. The form of the last case is freed here, while the
    // fixture still knows it.
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Sessao(c.item, c.nota, [&](TCustomForm&) {
      if (c.naoConsideraDesconto) Q().FieldByName("NAO_CONSIDERA_DESCONTO").SetValue(Variant(1));
      // The box is bound to the column and must have followed it, otherwise the case would
      // calculate with the discount setting of another one.
      ASSERT_EQ(editor->cbNaoConsideraDesconto->Checked(), c.naoConsideraDesconto);
      // The show has already run a calculation over the stored item. Values that the case needs as
      // they are can therefore only be planted now, just before the call under test.
      for (const auto& [coluna, valor] : c.antes) Q().FieldByName(coluna).SetValue(Variant(valor));
      Verifica(c.flags);
      // The tolerance is far below a cent, so it absorbs binary fractions only and a wrong
      // rounding still fails.
      for (const auto& [coluna, valor] : c.esperado) EXPECT_NEAR(F(coluna.c_str()), valor, 1e-9) << coluna;
    }, c.descontoNaNota);
  }
}

// Products and services of 0 with a discount or expenses to share: a clear refusal, nothing of the ICMS written.
TEST_F(SituacaoItem, TotalZeroComDespesasRecusa) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 12, BASE_CALCULO_ICMS = 40",
         "", [&](TCustomForm&) {
           // the record editor's header, changed in place
           cabecalho.Edit();
           // Products and services are both set to 0 because the shares are divided by the
           // invoice's total; the expenses of 5 then make a share necessary.
           cabecalho.FieldByName("TOTAL_PRODUTOS").SetValue(Variant(0));
           cabecalho.FieldByName("VALOR_SERVICO").SetValue(Variant(0));
           cabecalho.FieldByName("DESPESAS_ACESSORIAS").SetValue(Variant(5));
           // The division error is caught ahead of the general exception since handlers are tried
           // in order, and the general one would take it too. What is wanted is a message that
           // names the amounts.
           try {
             Verifica(kBase | kValor);
             ADD_FAILURE() << "no refusal";
           } catch (const platform::EZeroDivide&) {
             ADD_FAILURE() << "a bare division error";
           } catch (const platform::Exception& e) {
             const std::string m = e.what();
             EXPECT_NE(m.find("despesas acessórias (5.00)"), std::string::npos) << m;
             EXPECT_NE(m.find("total de produtos (0.00)"), std::string::npos) << m;
           }
           // Still the stored 40: the refusal comes before the base is written, so the item is not
           // left half calculated.
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_ICMS"), 40);
           // without shares to apportion the zero total is harmless
           cabecalho.FieldByName("DESPESAS_ACESSORIAS").SetValue(Variant(0));
           // The totals are still 0, but with nothing to share there is no division, and the ICMS
           // is 12 % of 100.
           Verifica(kBase | kValor);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 12);
         });
}

// A closed invoice leaves the item as it is, whatever the flags.
TEST_F(SituacaoItem, NotaFechadaNaoMudaNada) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 12, VALOR_ICMS_NFE = 5",
         "SITUACAO = 'F'", [&](TCustomForm&) {
           // With the row already in edit state a write would succeed. The unchanged values thus
           // show that none was attempted, and not merely that the dataset rejected it.
           Q().Edit();
           Verifica(kTodasMenosDesoneracao);
           EXPECT_DOUBLE_EQ(F("ICMS"), 12);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 5);
           EXPECT_FALSE(editor->dbCheckImprimeObsLivros->Enabled()) << "the situation exit of the show";
         });
}

// ---- state of the controls by situation -------------------------------------------------------------

TEST_F(SituacaoItem, EstadoPorSituacao) {
  // One session walks through the situations, and each step starts from the fields and controls
  // that the step before left. A step inserted in the middle changes the ground for those after
  // it.
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '020', VALOR_MERCADORIA = 100, ICMS = 12, REDUCAO_ICMS = 10, "
         "FORMATO_ICMS_ST_RETIDO = 1, BASE_CALCULO_ICMS_ST_RETIDO = 50, ALIQUOTA_ICMS_ST_RETIDO = 18, "
         "VALOR_ICMS_ST_RETIDO = 0, VALOR_ICMS_ST = 9",
         "", [&](TCustomForm&) {
           // No flag is set, so what changes from here on follows from the situation alone.
           Verifica(0);
           EXPECT_TRUE(editor->DBEdit16->Enabled()) << "reduction type 1";
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 10);
           // no substitution, format 1, retained value 0: ST value cleared, the retained edits open
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_ST"), 0);
           EXPECT_TRUE(editor->DBEditBaseSTRetido->Enabled());
           EXPECT_FALSE(editor->GBAproveitamentoCreditoICMSST->Enabled());
           EXPECT_FALSE(editor->edtIcmsDiferido->Enabled());

           // '020' and '000' are both taxed and differ in the reduction type only, which is enough
           // to close the edit and drop the reduction of 10.
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
           Verifica(0);
           EXPECT_FALSE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 0) << "reduction type 0 while editing";

           // A retained value is planted before the move to substitution to show that it survives
           // while the format, base and rate beside it are cleared.
           Q().FieldByName("VALOR_ICMS_ST_RETIDO").SetValue(Variant(4.0));
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("010");
           Verifica(0);
           EXPECT_TRUE(Q().FieldByName("FORMATO_ICMS_ST_RETIDO").IsNull());
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_ICMS_ST_RETIDO"), 0);
           EXPECT_DOUBLE_EQ(F("ALIQUOTA_ICMS_ST_RETIDO"), 0);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_ST_RETIDO"), 4) << "the retained value stays";
           EXPECT_TRUE(editor->GBAproveitamentoCreditoICMSST->Enabled());
           EXPECT_FALSE(editor->DBEditValorSTRetido->Enabled());

           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("051");
           // Format 3 closes the four retained edits, whereas format 1 above had the base edit
           // open with the same lack of substitution.
           Q().FieldByName("FORMATO_ICMS_ST_RETIDO").SetValue(Variant(3));
           Verifica(0);
           EXPECT_TRUE(editor->edtIcmsDiferido->Enabled());
           for (TDBEdit* e : {editor->DBEditBaseSTRetido, editor->DBEditAliqSTRetido, editor->DBEditRedSTRetido,
                              editor->DBEditValorSTRetido})
             EXPECT_FALSE(e->Enabled()) << e->Name();

           // untaxed: rate and reduction 0, reduction closed; automatic mode leaves them alone
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("040");
           Q().FieldByName("ICMS").SetValue(Variant(12.0));
           Q().FieldByName("REDUCAO_ICMS").SetValue(Variant(5.0));
           editor->vImpostoEntradaAutomatico = true;
           // Opened by hand, because the edit was closed by an earlier step and would otherwise
           // look the same whether automatic mode touched it or not.
           editor->DBEdit16->SetEnabled(true);
           Verifica(0);
           EXPECT_TRUE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 5);
           // Same row and same call with the mode off: now the reduction closes and both rates go
           // to 0, which shows that the mode alone had protected them.
           editor->vImpostoEntradaAutomatico = false;
           Verifica(0);
           EXPECT_FALSE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("ICMS"), 0);
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 0);
         });
}

// The edit opens only when both conditions hold: the invoice's situation is 'A' and the type is
// neither 1 nor -1. Type 0 opens it, so 0 and -1 must not be treated alike.
TEST_F(SituacaoItem, ICMSDestacadoNfe) {
  struct Caso {
    const char* situacao;
    int tipo;
    bool aberto;
  };
  for (const Caso& c : {Caso{"A", 2, true}, {"A", 1, false}, {"A", -1, false}, {"A", 0, true}, {"C", 2, false},
                        {"R", 2, false}, {"O", 0, false}}) {
    SCOPED_TRACE(std::string(c.situacao) + std::to_string(c.tipo));
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao("", std::string("SITUACAO = '") + c.situacao + "'", [&](TCustomForm&) {
      // Called directly with the type, so the result does not depend on the situation stored on
      // the item, which has none here.
      editor->HabilitaICMSDestacadoNfe(c.tipo);
      EXPECT_EQ(editor->Edt_ValorIcmsDestacadoNfe->Enabled(), c.aberto);
      EXPECT_EQ(editor->Edt_ValorIcmsDestacadoNfe->Color(), c.aberto ? clWindow : clMenu);
    });
  }
}

// ---- stock-credit boxes ------------------------------------------------------------------------------

TEST_F(SituacaoItem, CaixasDeCreditoNaMudancaDeSituacao) {
  // The credits are stored as 0 so that a box found ticked later must have been ticked by the
  // calculation.
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', SITUACAO_TRIBUTARIA_IPI = '49', SITUACAO_TRIBUTARIA_PIS = '70', "
         "VALOR_MERCADORIA = 100, QUANTIDADE_UND = 1, CREDITA_ICMS = 0, CREDITA_IPI = 0, CREDITA_PIS = 0, "
         "CREDITA_COFINS = 0, CREDITA_ICMS_ST = 0",
         "", [&](TCustomForm&) {
           Verifica(0);  // no situation changed: boxes alone
           EXPECT_FALSE(editor->cbIcms->Checked());
           // A change of situation is seen as a difference between the editor's New and Old codes,
           // not in the fields. That is why the field and sit_trib_New are both set before the
           // call.
           auto muda = [&](const char* icms, const char* ipi, const char* pis) {
             Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(icms);
             Q().FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString(ipi);
             Q().FieldByName("SITUACAO_TRIBUTARIA_PIS").SetAsString(pis);
             editor->sit_trib_New = icms;
             Verifica(0);
           };
           // '010' is of type 1 with substitution and ticks both ICMS boxes, and '00' is of type 1
           // and ticks IPI. '51' is of type 1 too but carries INCIDE_CUSTO_MEDIO 0, so PIS and
           // COFINS stay without credit.
           muda("010", "00", "51");  // PIS type 1 without average cost
           EXPECT_TRUE(editor->cbIcms->Checked());
           EXPECT_TRUE(editor->CBICMSST->Checked());
           EXPECT_TRUE(editor->cbIpi->Checked());
           EXPECT_FALSE(editor->cbPis->Checked());
           EXPECT_FALSE(editor->cbCofins->Checked());
           EXPECT_DOUBLE_EQ(F("CREDITA_ICMS"), 1);
           EXPECT_DOUBLE_EQ(F("CREDITA_ICMS_ST"), 1);
           EXPECT_DOUBLE_EQ(F("CREDITA_PIS"), 0);
           // The pass ends by taking the new code over as the old one; otherwise each later call
           // would count as a change and overwrite boxes set by hand.
           EXPECT_EQ(editor->sit_trib_Old, "010");
           // the unit cost follows the credits: 100 less the ICMS... here no rate, so 100
           EXPECT_NEAR(F("VALOR_UNITARIO"), 100, 1e-9);

           // The ICMS code stays '010' in the next step, so that pair shows no change. An IPI code
           // that differs from the old one is enough to start the derivation.
           editor->sitTribIPINew = "x";  // a change of another pair re-derives the boxes too
           muda("010", "00", "50");
           EXPECT_TRUE(editor->cbPis->Checked());
           EXPECT_TRUE(editor->cbCofins->Checked());
           EXPECT_DOUBLE_EQ(F("CREDITA_COFINS"), 1);

           editor->vImpostoEntradaAutomatico = true;
           muda("040", "49", "70");
           EXPECT_TRUE(editor->cbIcms->Checked()) << "automatic mode leaves the boxes";
           // The old code advances even in automatic mode, so this change counts as handled
           // although no box moved.
           EXPECT_EQ(editor->sit_trib_Old, "040");
         });
}

// ---- override boxes ------------------------------------------------------------------------------------

TEST_F(SituacaoItem, CaixasDeLiberacao) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 10, VALOR_ICMS_NFE = 4, "
         "BASE_CALCULO_ISS = 0, ALIQUOTA_ISS = 5",
         "", [&](TCustomForm& f) {
           editor->GroupBox1->SetVisible(true);  // the fixture's header carries no country
           // The box clicked further down lies on this tab, and a simulated user works with what
           // is in front.
           editor->PageControl4->SetActivePage(editor->TabSheet10);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 10) << "the show's situation exit recalculates";
           // 4 differs from the calculated 10, so each check below can tell a kept value from a
           // recalculated one.
           Q().FieldByName("VALOR_ICMS_NFE").SetValue(Variant(4.0));
           // a click that unchecks the value box recalculates the value
           editor->chkLiberadoICMS->SetChecked(true);
           EXPECT_DOUBLE_EQ(F("LIBERADO_VALOR_ICMS_NFE1"), 1);
           EXPECT_FALSE(editor->DBEdit44->ReadOnly());
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 4) << "checking keeps the value";
           // Unticking by code resets the flag column and nothing else. The recalculation belongs
           // to the user's click, which lets the editor release boxes by itself without side
           // effects on the value.
           editor->chkLiberadoICMS->SetChecked(false);  // by code: no recalculation
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 4);
           EXPECT_DOUBLE_EQ(F("LIBERADO_VALOR_ICMS_NFE1"), 0);
           // Ticked again so that the click which follows unticks it, the direction that
           // recalculates.
           editor->chkLiberadoICMS->SetChecked(true);
           UserClick(f, "chkLiberadoICMS");  // by the user: the value comes back from the calculation
           EXPECT_FALSE(editor->chkLiberadoICMS->Checked());
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 10);

           // the ISS box cannot stay checked without a base
           editor->chkLiberadoISS->SetChecked(true);
           // The handler takes the tick back at once, since the item's ISS base is 0, and the
           // value edit stays locked.
           EXPECT_FALSE(editor->chkLiberadoISS->Checked());
           EXPECT_TRUE(editor->DBEdit60->ReadOnly());

           // without an ICMS situation the value box unchecks itself
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").Clear();
           // The row has no ICMS situation at this point, so the tick does not hold and the value
           // edit goes back to locked and grey.
           editor->chkLiberadoICMS->SetChecked(true);
           EXPECT_FALSE(editor->chkLiberadoICMS->Checked());
           EXPECT_TRUE(editor->DBEdit44->ReadOnly());
           EXPECT_EQ(editor->DBEdit44->Color(), clBtnFace);

           // exemption box: open and light yellow while checked
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
           editor->chkLiberadaValorDesoneracao->SetChecked(true);
           EXPECT_TRUE(editor->Edt_ValorDesoneracao->Enabled());
           EXPECT_EQ(editor->Edt_ValorDesoneracao->Color(), kCorLiberado);
           editor->chkLiberadaValorDesoneracao->SetChecked(false);
           EXPECT_FALSE(editor->Edt_ValorDesoneracao->Enabled());
           EXPECT_EQ(editor->Edt_ValorDesoneracao->Font().Color, kCorTextoBloqueado);
         });
}

// The exemption under a special regime: ICMS and exempted value from the relief rate.
TEST_F(SituacaoItem, Desoneracao) {
  // The relief applies only under a category with the special regime, so the switch is set before
  // the session reads the category.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_REGIME_ESPECIAL = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 1000, ICMS = 12, ALIQUOTA_DESONERACAO = 10",
         "", [&](TCustomForm&) {
           // 1000 at 12 % gives 120. The relief rate of 10 % takes 12 of it as the exempted value
           // and leaves 108 as ICMS.
           Verifica(kBase | kDesoneracao);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 108);
           EXPECT_DOUBLE_EQ(F("VALOR_DESONERACAO"), 12);
           // A rate of 0 must clear the exempted value of 12 and not leave it standing from the
           // last calculation.
           Q().FieldByName("ALIQUOTA_DESONERACAO").SetValue(Variant(0));
           Verifica(kDesoneracao);
           EXPECT_DOUBLE_EQ(F("VALOR_DESONERACAO"), 0);
         });
}

// ---- the ICMS and ICMS ST tabs, as a person uses them ------------------------------------------------------

/// The messages shown since the last call, " | " between them.
std::string Mostradas() {
  // Reading empties the transcript, so an empty result means that no message came since the last
  // call. Dialogs of another kind are skipped and lost with the clearing.
  std::string r;
  for (const auto& t : Transcript())
    if (t.kind == DialogKind::MessageDlg) r += (r.empty() ? "" : " | ") + t.text;
  ClearTranscript();
  return r;
}

/// The tax group shows (the fixture's header carries no country) on the ICMS tab.
void NaAbaICMS(TF_Nota_Entrada_Detalhe_Item_Novo& e) {
  e.GroupBox1->SetVisible(true);
  e.PageControl4->SetActivePage(e.TabSheet10);
}

// The situation exit: an unknown code, "090" under transfer, the books' observation, a change under the injunction.
TEST_F(SituacaoItem, SaidaDaSituacao) {
  // '041' is a second untaxed code, needed later for a change from taxed to untaxed. The
  // descriptions let the test see that an exit has looked the code up.
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO) "
       "VALUES ('041', 'NAO TRIBUTADA', 2)");
  Exec("UPDATE TALVO_FIS.SITUACAO_TRIBUTARIA SET DESCRICAO = 'TRIBUTADA' WHERE CODIGO_SITUACAO_TRIBUTARIA = '000'");
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', VALOR_MERCADORIA = 100, ICMS = 0, IMPRIME_OBS_LIVROS = 0, "
         "VALOR_ICMS_DESTACADO_NFE = 7, BASE_CALCULO_PIS = 1",
         "", [&](TCustomForm& f) {
           NaAbaICMS(*editor);
           // Messages from opening the form must not be counted as coming from the exit.
           ClearTranscript();
           // an unknown code: the error, the tab in front and the focus back; the code stays
           UserType(f, "DBEdit20", "999");
           // Another tab is put in front on purpose: the failed exit has to bring the ICMS tab
           // back, and with the tab unchanged that could not be seen.
           editor->PageControl4->SetActivePage(editor->TSICMSST);
           // Exit handlers run when the focus leaves. DBEditNCM serves in these tests as a neutral
           // place to go.
           UserFocus(f, "DBEditNCM");
           EXPECT_NE(Mostradas().find("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"),
                     std::string::npos);
           EXPECT_EQ(editor->PageControl4->ActivePage(), editor->TabSheet10);
           // The script names the control DBEdit20, while the form's member is DBEditSitICMS: they
           // are the same edit.
           EXPECT_EQ(f.ActiveControl(), editor->DBEditSitICMS);
           EXPECT_EQ(Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString(), "999");
           EXPECT_FALSE(editor->vHabilitaCheck);

           // untaxed to taxed: the observation box is ticked and its group opens; the NF-e's ICMS is reset
           Q().FieldByName("BASE_CALCULO_PIS").SetValue(Variant(1));
           UserType(f, "DBEdit20", "000");
           UserFocus(f, "DBEditNCM");
           EXPECT_EQ(Mostradas(), "");
           EXPECT_EQ(Q().FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").AsString(), "TRIBUTADA");
           EXPECT_EQ(editor->V_CodigoTipoTributacao, 1);
           EXPECT_TRUE(editor->dbCheckImprimeObsLivros->Checked());
           EXPECT_DOUBLE_EQ(F("IMPRIME_OBS_LIVROS"), 1);
           EXPECT_TRUE(editor->DBEditObsAliq->Enabled());
           EXPECT_TRUE(editor->b_cst_obsicms->Enabled());
           // The item was stored with 7 here. A changed situation discards an amount that was
           // typed under the old one.
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_DESTACADO_NFE"), 0) << "a changed situation";
           // The base was set to 1 beforehand as a marker; 100 is the goods value less the ICMS on
           // the NF-e, which has just become 0.
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_PIS"), 100) << "the supplier's injunction: the PIS base again";
           EXPECT_FALSE(editor->Edt_ValorIcmsDestacadoNfe->Enabled()) << "taxed: it follows the ICMS";

           // taxed to untaxed re-applies the box; unticking it clears the observation
           for (const char* c : {"IMPRIME_OBS_ALIQUOTA_ICMS", "IMPRIME_OBS_VALOR_ICMS", "IMPRIME_OBS_BASE_CALCULO_ICMS",
                                 "IMPRIME_OBS_ALIQUOTA_REDUCAO"})
             Q().FieldByName(c).SetValue(Variant(5));
           // The observation fields get values first, so that the next steps can show when they
           // are kept and when they are cleared.
           Q().FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").SetAsString("000");
           UserType(f, "DBEdit20", "041");
           UserFocus(f, "DBEditNCM");
           // Changing to an untaxed code keeps the ticked box, so the group stays open and the
           // typed 5 remains. Only the user's untick below clears it.
           EXPECT_TRUE(editor->DBEditObsAliq->Enabled());
           EXPECT_DOUBLE_EQ(F("IMPRIME_OBS_ALIQUOTA_ICMS"), 5);
           UserClick(f, "dbCheckImprimeObsLivros");
           EXPECT_FALSE(editor->DBEditObsAliq->Enabled());
           for (const char* c : {"IMPRIME_OBS_ALIQUOTA_ICMS", "IMPRIME_OBS_VALOR_ICMS", "IMPRIME_OBS_BASE_CALCULO_ICMS",
                                 "IMPRIME_OBS_ALIQUOTA_REDUCAO", "IMPRIME_OBS_LIVROS"})
             EXPECT_DOUBLE_EQ(F(c), 0) << c;
           // The code becomes null and not 0 or an empty text, unlike the numeric observations
           // above.
           EXPECT_TRUE(Q().FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").IsNull());

           // an empty situation only clears its description
           Q().FieldByName("ICMS").SetValue(Variant(3));
           UserFocus(f, "DBEdit20");
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").Clear();
           UserFocus(f, "DBEditNCM");
           EXPECT_TRUE(Q().FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").IsNull());
           EXPECT_DOUBLE_EQ(F("ICMS"), 3);
         });
}

// "090" under an ICMS-transfer category keeps the rate and base edits open, skips the check, and keeps the rate.
TEST_F(SituacaoItem, SituacaoNoventaNaTransferencia) {
  // The category is changed before the session because the show already applies its rules to the
  // edits.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_TRANSFERENCIA_ICMS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', VALOR_MERCADORIA = 500, BASE_CALCULO_ICMS = 500", "",
         [&](TCustomForm& f) {
           NaAbaICMS(*editor);
           UserType(f, "DBEdit20", "090");
           UserFocus(f, "DBEditNCM");
           // After an unknown code this flag is false. Here the exit for "090" ends with it true,
           // and the observation box below stays closed.
           EXPECT_TRUE(editor->vHabilitaCheck);
           EXPECT_FALSE(editor->dbCheckImprimeObsLivros->Enabled());
           EXPECT_TRUE(editor->DBEdit4->Enabled());
           EXPECT_EQ(editor->DBEdit4->Color(), clWindow);
           EXPECT_TRUE(editor->DBEdit43->Enabled());
           // '090' is of type 3, so outside a transfer the recalculation at this exit would set
           // the typed rate to 0. Here 500 at 12 % gives 60.
           UserType(f, "DBEdit4", "12");
           UserFocus(f, "DBEdit43");
           EXPECT_DOUBLE_EQ(F("ICMS"), 12) << "the typed rate survives the recalculation";
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 60);
           // and the next recalculation too
           UserFocus(f, "DBEdit4");
           // A second exit without typing recalculates as well, so the rate must survive repeated
           // passes and not just the first.
           UserFocus(f, "DBEditNCM");
           EXPECT_DOUBLE_EQ(F("ICMS"), 12);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 60);
         });
}

// The value exits of the tab: what each releases and recalculates, with and without a change.
TEST_F(SituacaoItem, SaidasDosValores) {
  struct Caso {
    const char* nome;
    const char* edit;
    const char* digitado;  // nullptr: entered and left unchanged
    // A ticked box protects a typed value, so an unchanged exit leaves the 3 alone; a changed
    // input unticks the box and recalculates.
    bool caixaICMS;        // chkLiberadoICMS ticked before
    std::map<std::string, double> esperado;
    // `pisLiberado` stands for the PIS and the COFINS box together. Both start ticked, so false
    // means that the exit released them.
    bool icmsLiberado, pisLiberado;
  };
  // The item is 100 at 10 % and VALOR_ICMS_NFE is planted as 3. Unchanged rate: 10, or 3 with the
  // box ticked. Rate 12 gives 12; reduction 50 gives base 50 and value 5. A base typed as 80 gives
  // 8 and also renews PIS and COFINS from their own base of 100, at 1 % and 2 %, giving 1 and 2.
  // Left unchanged, the base exit keeps the planted PIS base of 1 and value of 0.5.
  const Caso casos[] = {
      {"alíquota sem mudança recalcula o valor", "DBEdit4", nullptr, false, {{"VALOR_ICMS_NFE", 10}}, false, true},
      {"alíquota sem mudança com a caixa marcada", "DBEdit4", nullptr, true, {{"VALOR_ICMS_NFE", 3}}, true, true},
      {"alíquota mudada libera o valor", "DBEdit4", "12", true, {{"VALOR_ICMS_NFE", 12}}, false, true},
      {"redução mudada libera o valor", "DBEdit16", "50", true, {{"VALOR_ICMS_NFE", 5}, {"BASE_CALCULO_ICMS", 50}},
       false, true},
      {"base sem mudança: só o valor do ICMS", "DBEdit43", nullptr, false,
       {{"VALOR_ICMS_NFE", 10}, {"BASE_CALCULO_PIS", 1}, {"VALOR_PIS_NFE", 0.5}}, false, true},
      {"base mudada libera ICMS, PIS e COFINS", "DBEdit43", "80", true,
       {{"VALOR_ICMS_NFE", 8}, {"BASE_CALCULO_PIS", 100}, {"VALOR_PIS_NFE", 1}, {"VALOR_COFINS_NFE", 2}}, false,
       false},
      // a base of 0 is a change, and the calculation gives it back
      {"base apagada conta como 0", "DBEdit43", "BkSp", true,
       {{"BASE_CALCULO_ICMS", 100}, {"VALOR_ICMS_NFE", 10}, {"BASE_CALCULO_PIS", 100}}, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    // The fixture gives this supplier the injunction, under which a changed ICMS value also moves
    // the PIS base. It is switched off so that only the base exit can touch PIS here.
    Exec("UPDATE TALVO_MAT.FORNECEDOR SET LIMINAR_EXCLUIR_ICMS_BASE_PIS = 0 WHERE CODIGO_FORNECEDOR = 90");
    // Without a reduction type the situation would keep the reduction edit closed and clear its
    // value, and the reduction case could not be typed.
    Exec("UPDATE TALVO_FIS.SITUACAO_TRIBUTARIA SET CODIGO_TIPO_REDUCAO = 1 WHERE CODIGO_SITUACAO_TRIBUTARIA = '000'");
    Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', SITUACAO_TRIBUTARIA_PIS = '50', VALOR_MERCADORIA = 100, "
           "ICMS = 10, ALIQUOTA_PERCENTUAL_PIS = 1, ALIQUOTA_PERCENTUAL_COFINS = 2",
           "", [&](TCustomForm& f) {
             NaAbaICMS(*editor);
             // The PIS and COFINS boxes are ticked with their own tab in front, and the ICMS tab
             // is then brought back for the typing.
             editor->PageControl4->SetActivePage(editor->TabSheet13);
             editor->chkLiberadoPIS->SetChecked(true);
             editor->chkLiberadoCOFINS->SetChecked(true);
             editor->PageControl4->SetActivePage(editor->TabSheet10);
             editor->chkLiberadoICMS->SetChecked(c.caixaICMS);
             // the base is typed only with its own box ticked
             if (std::string(c.edit) == "DBEdit43") editor->chkLiberadaBaseICMS->SetChecked(true);
             // Planted after the show and the ticks, so that these markers are what the exit
             // finds. They disagree with the calculated values, 3 against 10 and 1 against 100.
             for (const auto& [coluna, valor] :
                  std::map<std::string, double>{{"VALOR_ICMS_NFE", 3}, {"BASE_CALCULO_ICMS", 100},
                                                {"BASE_CALCULO_PIS", 1}, {"VALOR_PIS_NFE", 0.5}})
               Q().FieldByName(coluna).SetValue(Variant(valor));
             // "BkSp" in the table stands for the key and is not text to type: the edit is entered
             // and emptied, which is a change to 0.
             if (c.digitado && std::string(c.digitado) == "BkSp") {
               UserFocus(f, c.edit);
               UserKey(f, "BkSp");
             } else if (c.digitado) {
               UserType(f, c.edit, c.digitado);
             } else {
               UserFocus(f, c.edit);
             }
             UserFocus(f, "DBEditNCM");
             for (const auto& [coluna, valor] : c.esperado) EXPECT_NEAR(F(coluna.c_str()), valor, 1e-9) << coluna;
             EXPECT_EQ(editor->chkLiberadoICMS->Checked(), c.icmsLiberado);
             EXPECT_EQ(editor->chkLiberadoPIS->Checked(), c.pisLiberado);
             EXPECT_EQ(editor->chkLiberadoCOFINS->Checked(), c.pisLiberado);
           });
  }
}

// The ICMS on the NF-e: typed for an untaxed situation (a change recomputes the PIS/COFINS bases under the
// injunction), following every change of the ICMS value for a taxed one.
TEST_F(SituacaoItem, ICMSDestacadoNaNota) {
  // '040' makes the ICMS on the NF-e an input of its own, and '52' under the injunction makes the
  // PIS and COFINS bases depend on it.
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', SITUACAO_TRIBUTARIA_PIS = '52', VALOR_MERCADORIA = 1000, "
         "BASE_CALCULO_PIS = 1, BASE_CALCULO_COFINS = 1",
         "", [&](TCustomForm& f) {
           NaAbaICMS(*editor);
           EXPECT_TRUE(editor->Edt_ValorIcmsDestacadoNfe->Enabled());
           // The marker shows whether the next exit recalculates: the true base would be 1000, not
           // 1.
           Q().FieldByName("BASE_CALCULO_PIS").SetValue(Variant(1));
           UserFocus(f, "Edt_ValorIcmsDestacadoNfe");
           UserFocus(f, "DBEditNCM");
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_PIS"), 1) << "left unchanged: nothing";
           UserType(f, "Edt_ValorIcmsDestacadoNfe", "120");
           UserFocus(f, "DBEditNCM");
           // 1000 - 120 = 880. The COFINS base is equal because there is no FCP amount, the only
           // point in which the deductions of '52' differ.
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_PIS"), 880);
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_COFINS"), 880);
           Q().FieldByName("VALOR_ICMS_NFE").SetValue(Variant(33));
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_DESTACADO_NFE"), 120) << "untaxed: typed, left alone";

           UserType(f, "DBEdit20", "000");
           UserFocus(f, "DBEditNCM");
           // Set through the dataset, without a user or an exit: the copy to the NF-e's ICMS hangs
           // on the change of the value itself.
           Q().FieldByName("VALOR_ICMS_NFE").SetValue(Variant(44));
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_DESTACADO_NFE"), 44) << "taxed: follows the value's every change";
           // 1000 at 12 % is 120. The chain then goes on by itself: value, ICMS on the NF-e, and
           // the PIS base of 1000 - 120 = 880.
           UserType(f, "DBEdit4", "12");
           UserFocus(f, "DBEditNCM");
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 120);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_DESTACADO_NFE"), 120) << "a recalculation changes the text too";
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_PIS"), 880);
         });
}

// The exemption edits by special regime; without it the rate, value and override flag are zeroed.
TEST_F(SituacaoItem, HabilitaDesoneracao) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', ALIQUOTA_DESONERACAO = 10, VALOR_DESONERACAO = 12, "
         "LIBERA_VALOR_DESONERACAO = 1",
         "", [&](TCustomForm&) {
           TDBEdit& aliquota = *editor->Edt_AliquotaDesoneracao;
           TDBEdit& valor = *editor->Edt_ValorDesoneracao;
           TDBCheckBox& caixa = *editor->chkLiberadaValorDesoneracao;
           // The item was stored with a rate, a value and a ticked flag. All were cleared by
           // opening the form, since category 9 is without the special regime here.
           EXPECT_FALSE(aliquota.Enabled()) << "the show, without the regime";
           EXPECT_DOUBLE_EQ(F("ALIQUOTA_DESONERACAO"), 0);
           EXPECT_DOUBLE_EQ(F("VALOR_DESONERACAO"), 0);
           EXPECT_DOUBLE_EQ(F("LIBERA_VALOR_DESONERACAO"), 0);
           EXPECT_DOUBLE_EQ(F("LIBERA_VALOR_DESONERACAO1"), 0);
           // The show has set the rate to 0, so it is planted again to prove that the call with
           // the regime does not clear it.
           Q().FieldByName("ALIQUOTA_DESONERACAO").SetValue(Variant(10));
           item_editor::Marca(caixa, true);
           // The final 1 is the regime, given by hand; the category's row stays without it, so the
           // method goes by its argument.
           editor->HabilitaDesoneracao(aliquota, valor, caixa, 1);
           EXPECT_TRUE(aliquota.Enabled());
           EXPECT_EQ(aliquota.Color(), clWindow);
           EXPECT_TRUE(valor.Enabled()) << "open while its box is ticked";
           EXPECT_TRUE(caixa.Enabled());
           EXPECT_DOUBLE_EQ(F("ALIQUOTA_DESONERACAO"), 10);
           item_editor::Marca(caixa, false);
           // The rate edit depends on the regime alone, the value edit on the regime and its own
           // box.
           editor->HabilitaDesoneracao(aliquota, valor, caixa, 1);
           EXPECT_FALSE(valor.Enabled());
           EXPECT_EQ(valor.Color(), clMenu);
         });
}

// ICMS ST: formats 1 and 2 copy the retained value at either value edit's exit; the format's close-up
// opens the retained inputs first.
TEST_F(SituacaoItem, SubstituicaoTributaria) {
  Exec("INSERT INTO TALVO_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (1, 'RETIDO ANTERIORMENTE')");
  Exec("INSERT INTO TALVO_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (2, 'APURADO NA ENTRADA')");
  Exec("INSERT INTO TALVO_FIS.FORMATO_ICMS_ST_RETIDO (CODIGO, DESCRICAO) VALUES (3, 'OUTRO')");
  struct Caso {
    int formato;
    double st;
  };
  // The item has an ST value of 4 and a retained value of 7. Formats 1 and 2 replace the 4 with
  // the 7; format 3 and no format, written 0 here, keep it.
  for (const Caso& c : {Caso{1, 7}, Caso{2, 7}, Caso{3, 4}, Caso{0, 4}}) {
    SCOPED_TRACE(c.formato);
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, VALOR_ICMS_ST = 4, "
           "VALOR_ICMS_ST_RETIDO = 7",
           "", [&](TCustomForm&) {
             if (c.formato) Q().FieldByName("FORMATO_ICMS_ST_RETIDO").SetValue(Variant(c.formato));
             // The handler is called directly with one of the value edits as sender, because those
             // edits need not be open in all four cases.
             editor->DbEdtValorSAproveitamentoICMSSTExit(editor->DBEditValorSTRetido);
             EXPECT_DOUBLE_EQ(F("VALOR_ICMS_ST"), c.st);
             // The item's total must follow the ST value at the same exit: 107 after a copy and
             // 104 without one.
             EXPECT_DOUBLE_EQ(F("VALOR_TOTAL"), 100 + c.st);
           });
  }
  // The last case of the loop leaves its editor open for use, so it is released before the session
  // below creates another.
  editor->Free();
  editor = nullptr;
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, VALOR_ICMS_ST = 4, VALOR_ICMS_ST_RETIDO = 7",
         "", [&](TCustomForm& f) {
           editor->GroupBox1->SetVisible(true);
           UserSelectTab(f, "TSICMSST");
           // With neither a format nor substitution the retained edits start closed, so their
           // opening below comes from the choice in the list.
           EXPECT_FALSE(editor->DBEditBaseSTRetido->Enabled());
           UserSelect(f, "DBLCBFormatoICMSST", 2);  // the list's first row is the empty one
           EXPECT_DOUBLE_EQ(F("FORMATO_ICMS_ST_RETIDO"), 2);
           EXPECT_TRUE(editor->DBEditBaseSTRetido->Enabled());
           // Choosing the format is enough to copy the retained 7; the user need not pass through
           // the value edits.
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_ST"), 7);
         });
}

// "DIF (+)" follows the company's switch and a positive differential; a closed or returned invoice keeps both.
TEST_F(SituacaoItem, DiferencialDeAliquota) {
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA) VALUES (2102, 'FE')");
  struct Caso {
    const char* situacao;
    int marcaAuto;  // -1: no parameter row
    double interno, origem;
    double diferencial;
    // Whether the box is ticked at the end. It starts unticked, as the credit is stored as 0.
    bool marcada;
  };
  // The differential is the distance between the rates, whichever is higher: 18 and 12 give 6 in
  // both orders. With equal rates it is 0 and the box stays unticked even with the switch on. For
  // 'C' and 'R' the stored 99 must remain.
  const Caso casos[] = {
      {"A", 1, 18, 12, 6, true}, {"A", 1, 12, 18, 6, true}, {"A", 0, 18, 12, 6, false},
      {"A", -1, 18, 12, 6, false}, {"A", 1, 12, 12, 0, false}, {"C", 1, 18, 12, 99, false},
      {"R", 1, 18, 12, 99, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.situacao) + " " + std::to_string(c.marcaAuto) + " " + std::to_string(c.interno));
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    // The parameter row belongs to the company and would carry over from the case before; -1 needs
    // the table without any row, which counts as the switch being off.
    Exec("DELETE FROM TALVO_MAT.PARAMETRO_MATERIAIS");
    if (c.marcaAuto >= 0)
      Exec("INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, MARCAR_AUTO_NOTA_ENTRADA_DIFAL) VALUES (1, " +
           std::to_string(c.marcaAuto) + ")");
    // 99 cannot result from the rates used here, so it marks a differential that was not
    // recalculated.
    Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', CODIGO_NATUREZA_OPERACAO = 2102, DIFERENCIAL_ALIQUOTA = 99, "
           "CREDITA_DIFERENCIAL_ALIQUOTA = 0, ALIQUOTA_ESTADO_ORIGEM = " + std::to_string(c.origem),
           std::string("SITUACAO = '") + c.situacao + "'", [&](TCustomForm& f) {
             NaAbaICMS(*editor);
             // An open invoice is tested the way a user works, by typing and leaving the edit. For
             // the others the column is set and the method called directly, so the refusal tested
             // is the method's own.
             if (c.situacao[0] == 'A') {
               // The cast gives "18"; to_string of the double would type "18.000000".
               UserType(f, "DBEdit37", std::to_string(static_cast<int>(c.interno)));
               UserFocus(f, "DBEditNCM");
             } else {
               Q().FieldByName("ALIQUOTA_ICMS_INTERNO").SetValue(Variant(c.interno));
               editor->RecalculaDiferencialAliquota();
             }
             EXPECT_DOUBLE_EQ(F("DIFERENCIAL_ALIQUOTA"), c.diferencial);
             EXPECT_EQ(editor->cbxDifAliquota->Checked(), c.marcada);
           });
  }
}

// The situation edit takes digits only; F3 and the button open the lookup, whose code runs the exit.
// The observation CST's exit accepts an unknown code with an empty description.
TEST_F(SituacaoItem, PesquisaDaSituacao) {
  Exec("UPDATE TALVO_FIS.SITUACAO_TRIBUTARIA SET DESCRICAO = 'TRIBUTADA' WHERE CODIGO_SITUACAO_TRIBUTARIA = '000'");
  // The lookup form is reached through a global pointer and must exist before F3 is pressed in the
  // editor.
  Application->CreateForm(core::F_PesquisaGlobal2);
  // A script entry answers one opening of its window. The lookup opens twice in this test, so the
  // same answer is queued twice, and a missing opening leaves an entry pending, which Sessao
  // reports.
  auto pesquisa = [](TScriptedDriver& script) {
    for (int vez = 0; vez < 2; ++vez)  // the situation's, then the observation CST's
      script.On("F_PesquisaGlobal2", [](TCustomForm&) {
        auto& q = *core::F_PesquisaGlobal2->Query;
        ASSERT_TRUE(q.Locate("Código", Variant("000")));
        // The OK handler is called directly on the row just located, which hands its code back to
        // the edit that asked.
        core::F_PesquisaGlobal2->B_OKClick(nullptr);
      });
  };
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', VALOR_MERCADORIA = 100, IMPRIME_OBS_LIVROS = 1", "",
         [&](TCustomForm& f) {
           NaAbaICMS(*editor);
           // The x and the hyphen are dropped on typing and "041" is left, which the test reads
           // through the form's member for the same edit.
           UserType(f, "DBEdit20", "0x4-1");
           EXPECT_EQ(editor->DBEditSitICMS->Text(), "041");
           // '041' is not stored as a situation in this test, yet F3 still opens the lookup. The
           // chosen '000' brings its description and tax type with it, which shows that the exit
           // ran.
           UserKey(f, "F3");
           EXPECT_EQ(Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString(), "000");
           EXPECT_EQ(Q().FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").AsString(), "TRIBUTADA");
           EXPECT_EQ(editor->V_CodigoTipoTributacao, 1);

           // The observation edits are opened by calling the method, so the second lookup does not
           // depend on how the first one left the group.
           editor->HabilitaObsLivros(true);
           UserFocus(f, "DBEditCSTOBS");
           UserKey(f, "F3");
           EXPECT_EQ(Q().FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").AsString(), "000");
           EXPECT_EQ(Q().FieldByName("DESC_CST_OBS_ICMS").AsString(), "TRIBUTADA");
           // The lookup has already filled the description. It is cleared so that the text can
           // only return through the exit after typing.
           Q().FieldByName("DESC_CST_OBS_ICMS").Clear();
           UserType(f, "DBEditCSTOBS", "000");
           UserFocus(f, "DBEditNCM");
           EXPECT_EQ(Q().FieldByName("DESC_CST_OBS_ICMS").AsString(), "TRIBUTADA");
           // Unlike the item's own situation, an unknown code here holds nobody back; the old
           // description is removed so that it does not stand beside a code it does not belong to.
           UserType(f, "DBEditCSTOBS", "777");
           UserFocus(f, "DBEditNCM");
           EXPECT_TRUE(Q().FieldByName("DESC_CST_OBS_ICMS").IsNull()) << "accepted, without a description";
           Q().FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").Clear();
           UserFocus(f, "DBEditCSTOBS");
           UserFocus(f, "DBEditNCM");
           EXPECT_EQ(f.ActiveControl(), editor->DBEditNCM) << "an empty code lets the focus go";
         },
         false, pesquisa);
  // Freed and set to null together, so that no later test reaches a deleted form through the
  // global.
  FreeAndNil(core::F_PesquisaGlobal2);
}

// A value exit releases an unticked override box through its handler: the edit's state is applied again.
TEST_F(SituacaoItem, SaidaLiberaCaixaDesmarcada) {
  // The item has no ICMS situation, and in that state the value edit is locked and grey whenever
  // its rule is applied.
  Sessao(", VALOR_MERCADORIA = 100, QUANTIDADE_CONVERSAO = 1", "", [&](TCustomForm& f) {
    // The edit is put into the wrong state by hand. The box is unticked already, so its state
    // cannot change, and only a fresh run of its handler can lock the edit again.
    editor->DBEdit44->SetReadOnly(false);
    editor->DBEdit44->SetColor(clWindow);
    // The value is typed in an edit other than the ICMS ones; leaving it is what releases the
    // override boxes.
    UserType(f, "DBEdit13", "2");
    UserFocus(f, "DBEdit3");
    EXPECT_FALSE(editor->chkLiberadoICMS->Checked());
    EXPECT_TRUE(editor->DBEdit44->ReadOnly()) << "no ICMS situation: the value edit locked again";
    EXPECT_EQ(editor->DBEdit44->Color(), clBtnFace);
  });
}

}  // namespace
}  // namespace entry_invoice::teste
