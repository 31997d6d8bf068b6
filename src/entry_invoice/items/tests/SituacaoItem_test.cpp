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
  kBase = 1, kValor = 2, kBaseIPI = 4, kValorIPI = 8, kBasePisCofins = 16, kBaseISS = 32, kValorPIS = 64,
  kValorCOFINS = 128, kValorISS = 256, kDesoneracao = 512,
  kTodasMenosDesoneracao = 511,
};

class SituacaoItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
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
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, CODIGO_TIPO_TRIBUTACAO, "
        "INCIDE_CUSTO_MEDIO) VALUES ('70', 2, 0)",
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
    descontos = std::make_unique<TEdit>(nullptr);
  }
  void TearDown() override {
    if (editor) editor->Free();
    descontos.reset();
    ItensSuite::TearDown();
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  double F(const char* c) {
    const Variant v = Q().FieldByName(c).Value();
    return v.IsClear() ? 0 : v.AsFloat();
  }
  /// Item 1 stored with `extra` (", COL = value ..."), the header updated with `nota`, then the
  /// editor entered on the item with `acao` played in it.
  void Sessao(const std::string& extra, const std::string& nota, const std::function<void(TCustomForm&)>& acao,
              bool descontoNaNota = false) {
    if (!nota.empty()) Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET " + nota + " WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Item(1, 9, 9, extra);
    cabecalho.Close();
    cabecalho.SetCachedUpdates(true);
    cabecalho.Open();
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    editor = Create<TF_Nota_Entrada_Detalhe_Item_Novo>(Application);
    editor->Nota.Cabecalho = &cabecalho;
    descontos->SetEnabled(descontoNaNota);
    editor->Nota.EditDescontos = descontos.get();
    editor->LigaItens(*itens);
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      acao(f);
      Q().Cancel();
      f.Close();
    });
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  void Verifica(unsigned flags) {
    auto s = [&](const char* c) { return Q().FieldByName(c).AsString(); };
    editor->verifica_situacao(s("CODIGO_SITUACAO_TRIBUTARIA"), s("SITUACAO_TRIBUTARIA_IPI"),
                              s("SITUACAO_TRIBUTARIA_PIS"), false, flags & kBase, flags & kValor,
                              flags & kBaseIPI, flags & kValorIPI, flags & kBasePisCofins, flags & kBaseISS,
                              flags & kValorPIS, flags & kValorCOFINS, flags & kValorISS, flags & kDesoneracao);
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
  std::unique_ptr<TEdit> descontos;
};

// ---- worked cases of the bases and values ---------------------------------------------------------

struct CasoValores {
  const char* nome;
  std::string item, nota;
  unsigned flags;
  std::map<std::string, double> esperado;
  bool descontoNaNota = false;
  bool naoConsideraDesconto = false;
  const char* categoria = nullptr;  // UPDATE of category 9
  std::map<std::string, double> antes = {};  // set after the show, which recalculates what it shows
};

TEST_F(SituacaoItem, CasosDeValores) {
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
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, TOTAL_PRODUTOS = 1000 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_TRANSFERENCIA_ICMS = 0, IMPORTACAO = 0, "
                                                                     "CREDITO_CIAP = 0") +
         (c.categoria ? std::string(", ") + c.categoria : "") + " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
    if (editor) {
      editor->Free();
      editor = nullptr;
    }
    Sessao(c.item, c.nota, [&](TCustomForm&) {
      if (c.naoConsideraDesconto) Q().FieldByName("NAO_CONSIDERA_DESCONTO").SetValue(Variant(1));
      ASSERT_EQ(editor->cbNaoConsideraDesconto->Checked(), c.naoConsideraDesconto);
      for (const auto& [coluna, valor] : c.antes) Q().FieldByName(coluna).SetValue(Variant(valor));
      Verifica(c.flags);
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
           cabecalho.FieldByName("TOTAL_PRODUTOS").SetValue(Variant(0));
           cabecalho.FieldByName("VALOR_SERVICO").SetValue(Variant(0));
           cabecalho.FieldByName("DESPESAS_ACESSORIAS").SetValue(Variant(5));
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
           EXPECT_DOUBLE_EQ(F("BASE_CALCULO_ICMS"), 40);
           // without shares to apportion the zero total is harmless
           cabecalho.FieldByName("DESPESAS_ACESSORIAS").SetValue(Variant(0));
           Verifica(kBase | kValor);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 12);
         });
}

// A closed invoice leaves the item as it is, whatever the flags.
TEST_F(SituacaoItem, NotaFechadaNaoMudaNada) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 12, VALOR_ICMS_NFE = 5",
         "SITUACAO = 'F'", [&](TCustomForm&) {
           Q().Edit();
           Verifica(kTodasMenosDesoneracao);
           EXPECT_DOUBLE_EQ(F("ICMS"), 12);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 5);
         });
}

// ---- state of the controls by situation -------------------------------------------------------------

TEST_F(SituacaoItem, EstadoPorSituacao) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '020', VALOR_MERCADORIA = 100, ICMS = 12, REDUCAO_ICMS = 10, "
         "FORMATO_ICMS_ST_RETIDO = 1, BASE_CALCULO_ICMS_ST_RETIDO = 50, ALIQUOTA_ICMS_ST_RETIDO = 18, "
         "VALOR_ICMS_ST_RETIDO = 0, VALOR_ICMS_ST = 9",
         "", [&](TCustomForm&) {
           Verifica(0);
           EXPECT_TRUE(editor->DBEdit16->Enabled()) << "reduction type 1";
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 10);
           // no substitution, format 1, retained value 0: ST value cleared, the retained edits open
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_ST"), 0);
           EXPECT_TRUE(editor->DBEditBaseSTRetido->Enabled());
           EXPECT_FALSE(editor->GBAproveitamentoCreditoICMSST->Enabled());
           EXPECT_FALSE(editor->edtIcmsDiferido->Enabled());

           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString("000");
           Verifica(0);
           EXPECT_FALSE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 0) << "reduction type 0 while editing";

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
           editor->DBEdit16->SetEnabled(true);
           Verifica(0);
           EXPECT_TRUE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 5);
           editor->vImpostoEntradaAutomatico = false;
           Verifica(0);
           EXPECT_FALSE(editor->DBEdit16->Enabled());
           EXPECT_DOUBLE_EQ(F("ICMS"), 0);
           EXPECT_DOUBLE_EQ(F("REDUCAO_ICMS"), 0);
         });
}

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
      editor->HabilitaICMSDestacadoNfe(c.tipo);
      EXPECT_EQ(editor->Edt_ValorIcmsDestacadoNfe->Enabled(), c.aberto);
      EXPECT_EQ(editor->Edt_ValorIcmsDestacadoNfe->Color(), c.aberto ? clWindow : clMenu);
    });
  }
}

// ---- stock-credit boxes ------------------------------------------------------------------------------

TEST_F(SituacaoItem, CaixasDeCreditoNaMudancaDeSituacao) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '040', SITUACAO_TRIBUTARIA_IPI = '49', SITUACAO_TRIBUTARIA_PIS = '70', "
         "VALOR_MERCADORIA = 100, QUANTIDADE_UND = 1, CREDITA_ICMS = 0, CREDITA_IPI = 0, CREDITA_PIS = 0, "
         "CREDITA_COFINS = 0, CREDITA_ICMS_ST = 0",
         "", [&](TCustomForm&) {
           Verifica(0);  // no situation changed: boxes alone
           EXPECT_FALSE(editor->cbIcms->Checked());
           auto muda = [&](const char* icms, const char* ipi, const char* pis) {
             Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(icms);
             Q().FieldByName("SITUACAO_TRIBUTARIA_IPI").SetAsString(ipi);
             Q().FieldByName("SITUACAO_TRIBUTARIA_PIS").SetAsString(pis);
             editor->sit_trib_New = icms;
             Verifica(0);
           };
           muda("010", "00", "51");  // PIS type 1 without average cost
           EXPECT_TRUE(editor->cbIcms->Checked());
           EXPECT_TRUE(editor->CBICMSST->Checked());
           EXPECT_TRUE(editor->cbIpi->Checked());
           EXPECT_FALSE(editor->cbPis->Checked());
           EXPECT_FALSE(editor->cbCofins->Checked());
           EXPECT_DOUBLE_EQ(F("CREDITA_ICMS"), 1);
           EXPECT_DOUBLE_EQ(F("CREDITA_ICMS_ST"), 1);
           EXPECT_DOUBLE_EQ(F("CREDITA_PIS"), 0);
           EXPECT_EQ(editor->sit_trib_Old, "010");
           // the unit cost follows the credits: 100 less the ICMS... here no rate, so 100
           EXPECT_NEAR(F("VALOR_UNITARIO"), 100, 1e-9);

           editor->sitTribIPINew = "x";  // a change of another pair re-derives the boxes too
           muda("010", "00", "50");
           EXPECT_TRUE(editor->cbPis->Checked());
           EXPECT_TRUE(editor->cbCofins->Checked());
           EXPECT_DOUBLE_EQ(F("CREDITA_COFINS"), 1);

           editor->vImpostoEntradaAutomatico = true;
           muda("040", "49", "70");
           EXPECT_TRUE(editor->cbIcms->Checked()) << "automatic mode leaves the boxes";
           EXPECT_EQ(editor->sit_trib_Old, "040");
         });
}

// ---- override boxes ------------------------------------------------------------------------------------

TEST_F(SituacaoItem, CaixasDeLiberacao) {
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 100, ICMS = 10, VALOR_ICMS_NFE = 4, "
         "BASE_CALCULO_ISS = 0, ALIQUOTA_ISS = 5",
         "", [&](TCustomForm& f) {
           editor->GroupBox1->SetVisible(true);  // the fixture's header carries no country
           editor->PageControl4->SetActivePage(editor->TabSheet10);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 10) << "the show's situation exit recalculates";
           Q().FieldByName("VALOR_ICMS_NFE").SetValue(Variant(4.0));
           // a click that unchecks the value box recalculates the value
           editor->chkLiberadoICMS->SetChecked(true);
           EXPECT_DOUBLE_EQ(F("LIBERADO_VALOR_ICMS_NFE1"), 1);
           EXPECT_FALSE(editor->DBEdit44->ReadOnly());
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 4) << "checking keeps the value";
           editor->chkLiberadoICMS->SetChecked(false);  // by code: no recalculation
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 4);
           EXPECT_DOUBLE_EQ(F("LIBERADO_VALOR_ICMS_NFE1"), 0);
           editor->chkLiberadoICMS->SetChecked(true);
           UserClick(f, "chkLiberadoICMS");  // by the user: the value comes back from the calculation
           EXPECT_FALSE(editor->chkLiberadoICMS->Checked());
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 10);

           // the ISS box cannot stay checked without a base
           editor->chkLiberadoISS->SetChecked(true);
           EXPECT_FALSE(editor->chkLiberadoISS->Checked());
           EXPECT_TRUE(editor->DBEdit60->ReadOnly());

           // without an ICMS situation the value box unchecks itself
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").Clear();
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
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_REGIME_ESPECIAL = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 1000, ICMS = 12, ALIQUOTA_DESONERACAO = 10",
         "", [&](TCustomForm&) {
           Verifica(kBase | kDesoneracao);
           EXPECT_DOUBLE_EQ(F("VALOR_ICMS_NFE"), 108);
           EXPECT_DOUBLE_EQ(F("VALOR_DESONERACAO"), 12);
           Q().FieldByName("ALIQUOTA_DESONERACAO").SetValue(Variant(0));
           Verifica(kDesoneracao);
           EXPECT_DOUBLE_EQ(F("VALOR_DESONERACAO"), 0);
         });
}

}  // namespace
}  // namespace entry_invoice::teste
