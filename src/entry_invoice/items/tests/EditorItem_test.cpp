// EditorItem_test.cpp - the item editor: the cost of a line and the value
// arithmetic as case tables; the unit cost over complement chains; and
// sessions played through the scripted modal driver on the fixture invoice
// (a new item, a closed or imported invoice, the stock lock, the IVA
// country, the closing answers, a page change, direct application, the
// remittance note, the warehouse check and a failing save).
#include "entry_invoice/items/tests/ItensSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/CustoItemNota.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// ---- one line's cost -------------------------------------------------------------------------

struct CasoArredonda {
  double valor, esperado;
};
TEST(CustoItemNota, ArredondaComoOFormatoDeMoeda) {
  // halves away from zero on the value's decimal text, not on its binary value
  for (const CasoArredonda& c : {CasoArredonda{2.675, 2.68}, {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.01},
                                 {0.124999, 0.12}, {-0.0001, 0}, {123456789.125, 123456789.13}}) {
    SCOPED_TRACE(c.valor);
    EXPECT_DOUBLE_EQ(Arredonda2(c.valor), c.esperado);
  }
}

TEST(CustoItemNota, ArredondaIgualAoTextoPertoDasMetades) {
  // The same cents as the value's 15-digit text gives, on values next to a half cent and away from it.
  auto peloTexto = [](double v) {
    char texto[40];
    std::snprintf(texto, sizeof texto, "%.15g", v * 100.0);
    return std::round(std::strtod(texto, nullptr)) / 100.0 + 0.0;
  };
  std::mt19937_64 gerador(47);
  std::uniform_real_distribution<double> fracao(0, 1);
  for (double escala : {1e-3, 1.0, 1e3, 1e6, 1e9, 1e12}) {
    for (int i = 0; i < 4000; ++i) {
      const double metade = (std::floor(fracao(gerador) * escala * 100) + 0.5) / 100;
      double v = i % 2 ? -metade : metade;
      for (int passo = 0; passo < i % 7; ++passo) v = std::nextafter(v, i % 3 ? 1e300 : -1e300);
      const double qualquer = (fracao(gerador) - 0.5) * escala;
      for (double x : {v, qualquer, v + 1e-9 * escala}) {
        SCOPED_TRACE(x);
        ASSERT_EQ(Arredonda2(x), peloTexto(x));
      }
    }
  }
}

struct CasoCusto {
  const char* nome;
  TLinhaCusto linha;
  double custo;
  double creditoICMS = 0;
};
TLinhaCusto linha(double vm) {
  TLinhaCusto l;
  l.VALOR_MERCADORIA = vm;
  return l;
}
TEST(CustoItemNota, Tabela) {
  TLinhaCusto icms = linha(100);
  icms.ICMS = 18;
  icms.CREDITA_ICMS = true;
  TLinhaCusto reducaoTotal = icms;
  reducaoTotal.REDUCAO_ICMS = 100;
  TLinhaCusto reducaoTotalComDesconto = reducaoTotal;
  reducaoTotalComDesconto.TOTAL_PRODUTOS_NOTA = 200;
  reducaoTotalComDesconto.DESCONTOS_NOTA = 20;
  TLinhaCusto semCredito = icms;
  semCredito.CREDITA_ICMS = false;
  TLinhaCusto retido = linha(100);
  retido.VALOR_ICMS_ST_RETIDO = 7;
  TLinhaCusto retidoComST = retido;
  retidoComST.VALOR_ICMS_ST = 5;
  // merchandise 1000, IPI 10 % credited, ICMS 18 credited, invoice of 2000 with
  // discount 50 and expenses 20, own freight 30, PIS 16.50 and COFINS 76 credited
  TLinhaCusto completo = linha(1000);
  completo.VALOR_IPI = 100;
  completo.IPI = 10;
  completo.CREDITA_IPI = true;
  completo.ICMS = 18;
  completo.CREDITA_ICMS = true;
  completo.TOTAL_PRODUTOS_NOTA = 2000;
  completo.DESCONTOS_NOTA = 50;
  completo.DESPESAS_ACESSORIAS_NOTA = 20;
  completo.VALOR_FRETE = 30;
  completo.VALOR_PIS_NFE = 16.5;
  completo.CREDITA_PIS = true;
  completo.VALOR_COFINS_NFE = 76;
  completo.CREDITA_COFINS = true;
  TLinhaCusto pis = linha(10);
  pis.VALOR_PIS_NFE = 0.125;
  pis.CREDITA_PIS = true;
  TLinhaCusto difal = linha(100);
  difal.VALOR_DIFERENCIAL_ALIQUOTA = 4;
  const CasoCusto casos[] = {
      {"ICMS creditado", icms, 82, 18},
      // a base reduced to nothing credits nothing: the tax was never charged
      {"redução de 100 %", reducaoTotal, 100, 0},
      // the same with the invoice discount's share of 10: not 18 % of the 90 left
      {"redução de 100 % com desconto", reducaoTotalComDesconto, 90, 0},
      {"ICMS sem crédito", semCredito, 100, 0},
      {"ST retido sem ST", retido, 107},
      {"ST retido com ST", retidoComST, 105},
      {"composto", completo, 747, 175.5},
      {"PIS de meio centavo", pis, 9.87},
      {"DIFAL sempre", difal, 104},
  };
  for (const CasoCusto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_DOUBLE_EQ(CalculaCustoItemNota(c.linha), c.custo);
    EXPECT_DOUBLE_EQ(CreditoICMSLinha(c.linha), c.creditoICMS);
  }
  TLinhaCusto parte = linha(50);
  parte.TOTAL_PRODUTOS_NOTA = 200;
  parte.DESCONTOS_NOTA = 10;
  EXPECT_DOUBLE_EQ(DescontoNotaLinha(parte), 2.5);
}

TEST(CustoItemNota, ValorEPrecoDaLinha) {
  EXPECT_DOUBLE_EQ(ValorMercadoria(100, 10, 5), 90) << "the percent wins over the value";
  EXPECT_DOUBLE_EQ(ValorMercadoria(100, 0, 5), 95);
  double preco = -1;
  ASSERT_TRUE(ValorUnitarioDoTotal(90, 10, 0, 3, preco));
  EXPECT_DOUBLE_EQ(preco, 100.0 / 3);
  ASSERT_TRUE(ValorUnitarioDoTotal(90, 0, 10, 4, preco));
  EXPECT_DOUBLE_EQ(preco, 25);
  // no division by a quantity of 0 or by 100 - 100 %: the price stays
  preco = 7;
  EXPECT_FALSE(ValorUnitarioDoTotal(90, 0, 0, 0, preco));
  EXPECT_FALSE(ValorUnitarioDoTotal(90, 100, 0, 3, preco));
  EXPECT_FALSE(ValorUnitarioDoTotal(90, 120, 0, 3, preco));
  EXPECT_DOUBLE_EQ(preco, 7);
}

// ---- the editor ----------------------------------------------------------------------------------

std::string Mensagens() {
  std::string r;
  for (const auto& t : Transcript())
    if (t.kind == DialogKind::MessageDlg) r += (r.empty() ? "" : " | ") + t.text;
  return r;
}

class EditorItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 500, SERIE = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Exec("UPDATE TALVO_MAT.MATERIAL SET TIPO_MATERIAL = 'M', CODIGO_ALMOXARIFADO = 9");
    Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
         "VALUES (9, 'CX', 12)");
    Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
         "VALUES (9, 'UN', 1)");
    ReabreCabecalho();
    editor = NovoEditor();
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    editor->Free();
    ItensSuite::TearDown();
  }
  void ReabreCabecalho() {
    cabecalho.Close();
    cabecalho.SetCachedUpdates(true);  // the record editor's header edits in place
    cabecalho.Open();
    itens->Abre(100);
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  /// A stored item of material 9 in warehouse 9, selected in the item dataset.
  void ItemGuardado(int seq, const std::string& extra = "") {
    Item(seq, 9, 9, extra);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(seq)));
  }
  /// The editor entered on the stored item, `acao` played in it.
  void Altera(const TScriptedDriver::Action& acao) {
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", acao);
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending();
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

TEST_F(EditorItem, JanelaAbasETitulos) {
  EXPECT_EQ(editor->Caption(), "Detalhes Item Entrada");
  EXPECT_EQ(editor->Width(), 1018);
  const std::pair<TTabSheet*, const char*> abas[] = {
      {editor->TabSheet10, "ICMS"},       {editor->TSICMSST, "ICMS ST"},  {editor->TabSheet12, "IPI"},
      {editor->TabSheet13, "PIS/COFINS"}, {editor->TabSheet14, "ISS"},    {editor->TabIVA, "IVA"},
      {editor->tbDifal, "DIFAL"},         {editor->tbPrevidencia, "Previdência"},
      {editor->TabSheet2, "Distribuição Financeira"}, {editor->TabLoteValidade, "Lote Validade"},
      {editor->TabSheet1, "Patrimônio"},  {editor->TS_Importacao, "Importação"},
  };
  for (const auto& [aba, titulo] : abas) EXPECT_EQ(aba->Caption(), titulo);
  EXPECT_EQ(editor->cbTipoAplicacao->Caption(), "Aplicação Direta");
  EXPECT_EQ(editor->GroupBox1->Caption(), "Tributação");
  EXPECT_EQ(editor->GroupBox2->Caption(), "Estoque");
}

// A new item typed in the window: the unit's factor gives the stock quantity,
// the database rounds the gross value, the unit cost takes the invoice's shares.
TEST_F(EditorItem, NovoItemGravado) {
  // the material entry (its own area) reopens the unit list
  editor->DBEdit1Exit = [this] {
    editor->Q_Unidade->Close();
    editor->Q_Unidade->ParamByName("MATERIAL").SetAsInteger(Q().FieldByName("CODIGO_MATERIAL").AsInteger());
    editor->Q_Unidade->Open();
  };
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [](TCustomForm& f) {
    UserType(f, "DBEdit1", "9");
    UserType(f, "DBEdit11", "9");
    UserType(f, "DBEdit13", "10");
    UserSelect(f, "DBLookupComboBox1", 0);  // CX, 12 units each
    UserType(f, "DBEdit3", "3,333");
    UserFocus(f, "DBEdit14");
    UserClick(f, "B_Grava");
  });
  editor->NovoRegistro(Q());
  ASSERT_TRUE(script.Done()) << script.Pending() << script.Error();
  const Variant seq = Valor("SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM TALVO_MAT.ITEM_ENTRADA");
  ASSERT_FALSE(seq.IsClear()) << Mensagens();
  const int s = static_cast<int>(seq.AsFloat());
  EXPECT_DOUBLE_EQ(ColunaItem(s, "QUANTIDADE_UND").AsFloat(), 120);
  EXPECT_DOUBLE_EQ(ColunaItem(s, "VALOR_MERCADORIA").AsFloat(), 33.33);
  EXPECT_DOUBLE_EQ(ColunaItem(s, "VALOR_TOTAL").AsFloat(), 33.33);
  // 33.33 less the discount share 0.33 (10 of 1,000) plus the expense share 0.17 (5 of 1,000)
  EXPECT_NEAR(ColunaItem(s, "VALOR_UNITARIO").AsFloat(), 33.17 / 120, 1e-9);
  EXPECT_FALSE(editor->Showing());
}

// "Novo" saves the item and starts the next one in the same window; leaving the empty new one discards it.
TEST_F(EditorItem, NovoGravaEComecaOutro) {
  // the quantity's exit releases the override boxes, which check the demo's situation '70'
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    // a new item: the books' observation closed, its box disabled
    EXPECT_FALSE(editor->dbCheckImprimeObsLivros->Enabled());
    EXPECT_FALSE(editor->DBEditObsAliq->Enabled());
    UserType(f, "DBEdit1", "9");
    UserType(f, "DBEdit11", "9");
    UserType(f, "DBEdit13", "2");
    UserClick(f, "B_Novo");
    EXPECT_TRUE(f.Showing());
    EXPECT_EQ(Q().State(), TDataSetState::dsInsert);
    EXPECT_FALSE(editor->Novo);
    EXPECT_TRUE(editor->DBEdit11->Enabled() && editor->b_almoxarifado->Enabled() && editor->b_fornecedor->Enabled());
    EXPECT_FALSE(Q().FieldByName("CODIGO_MATERIAL").ReadOnly);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(), 1);
  EXPECT_EQ(Valor("SELECT QUANTIDADE_CONVERSAO FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(), 2);
}

// Closed ("F") and imported invoices, and an invoice whose stock is not moved.
TEST_F(EditorItem, TravasPorSituacaoEstoque) {
  ItemGuardado(1, ", VALOR_MERCADORIA = 40, QUANTIDADE_CONVERSAO = 4, VALOR_UNITARIO_ITEM = 10");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  ReabreCabecalho();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  Altera([this](TCustomForm& f) {
    EXPECT_FALSE(editor->B_Novo->Enabled());
    EXPECT_FALSE(editor->B_Grava->Enabled());
    EXPECT_TRUE(editor->DBEdit3->ReadOnly());
    Q().FieldByName("VALOR_MERCADORIA").SetAsFloat(99);
    UserClick(f, "B_Sair");  // no question: the change is discarded
  });
  EXPECT_EQ(Mensagens(), "");
  EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_MERCADORIA").AsFloat(), 40);

  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A', IMPORTADA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  ReabreCabecalho();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  Altera([this](TCustomForm& f) {
    // the first row and the values panel are read-only but for the unit, the boxes and the IPI value
    for (TDBEdit* e : {editor->DBEdit1, editor->DBEdit13, editor->DBEdit3, editor->DBEdit14, editor->DBEdit11})
      EXPECT_TRUE(e->ReadOnly()) << e->Name();
    EXPECT_FALSE(editor->b_almoxarifado->Enabled());
    for (TDBEdit* e : {editor->DBEdit19, editor->DBEdit15})
      EXPECT_TRUE(e->Enabled() && !e->ReadOnly()) << e->Name();
    EXPECT_TRUE(editor->DBLookupComboBox1->Enabled());
    EXPECT_TRUE(editor->B_Grava->Enabled());
    UserType(f, "DBEdit15", "2");
    UserClick(f, "B_Grava");
  });
  EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_IPI").AsFloat(), 2);

  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  ReabreCabecalho();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  editor->Nota.Estoque = 0;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    for (TDBEdit* e : {editor->DBEdit13, editor->DBEdit3, editor->DBEdit17, editor->DBEdit12})
      EXPECT_FALSE(e->Enabled()) << e->Name();
    EXPECT_DOUBLE_EQ(Q().FieldByName("QUANTIDADE_CONVERSAO").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(Q().FieldByName("VALOR_UNITARIO_ITEM").AsFloat(), 0);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(EditorItem, PaisIVA) {
  ItemGuardado(1);
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    EXPECT_TRUE(editor->TabIVA->TabVisible());
    EXPECT_EQ(editor->PageControl4->ActivePage(), editor->TabIVA);
    for (TTabSheet* t : {editor->TabSheet10, editor->TSICMSST, editor->TabSheet12, editor->TabSheet13,
                         editor->TabSheet14})
      EXPECT_FALSE(t->TabVisible()) << t->Name();
    EXPECT_FALSE(editor->cbIcms->Visible());
    EXPECT_EQ(editor->GroupBox2->Height(), 45);
    EXPECT_EQ(editor->DBEdit10->Top(), 13);
    EXPECT_TRUE(editor->GroupBox1->Visible());
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");  // the show filled the fixture item's empty amounts: a change
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// The three answers of the closing question on a changed item.
TEST_F(EditorItem, FecharPergunta) {
  ItemGuardado(1, ", VALOR_FRETE = 1");
  struct Caso {
    int resposta;
    double gravado;
  };
  for (const Caso& c : {Caso{mrCancel, 1}, Caso{mrNo, 1}, Caso{mrYes, 6}}) {
    SCOPED_TRACE(c.resposta);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      UserType(f, "DBEdit46", "6");
      UserClick(f, "B_Sair");
    });
    script.Reply(c.resposta, "Dados alterados. Deseja gravar o registro?");
    if (c.resposta == mrCancel) {
      script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
        EXPECT_TRUE(f.Showing()) << "Cancel keeps the window open";
        EXPECT_EQ(editor->DBEdit46->Text(), "6") << "the typed value is still there";
        UserClick(f, "B_Sair");
      });
      script.Reply(mrNo, "Dados alterados");
    }
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_FRETE").AsFloat(), c.gravado);
    itens->Abre(100);
  }
}

// No, with a distribution that does not add up on a category that demands one:
// the check warns and the editor closes, the change discarded.
TEST_F(EditorItem, FecharSemRateioAvisaEFecha) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
  ItemGuardado(1, ", VALOR_TOTAL = 50, VALOR_MERCADORIA = 50");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [](TCustomForm& f) {
    UserType(f, "DBEdit46", "6");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_FALSE(editor->Showing());
  EXPECT_NE(Mensagens().find("O total do rateio custo ( 0,00 ) não confere"), std::string::npos) << Mensagens();
  EXPECT_TRUE(ColunaItem(1, "VALOR_FRETE").IsClear());
}

// Changing the lower page while the item is new saves it first.
TEST_F(EditorItem, TrocaDePaginaGravaONovo) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1, CONTROLE_PATRIMONIAL = 1");
  ReabreCabecalho();
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    UserType(f, "DBEdit1", "9");
    UserType(f, "DBEdit11", "9");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(), 0);
    const bool importacao = editor->PageControl1->ActivePage() == editor->TS_Importacao;
    UserSelectTab(f, importacao ? "TabSheet1" : "TS_Importacao");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA").AsInteger(), 1);
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    // The page change stored the item; browsing the tabs since changed nothing: leaving asks nothing.
    UserSelectTab(f, "TabSheet1");
    UserClick(f, "B_Sair");
  });
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE CODIGO_MATERIAL = 9").AsInteger(), 1);
}

TEST_F(EditorItem, AplicacaoDireta) {
  ItemGuardado(1, ", APLICACAO_DIRETA = 1");
  auto linhas = [this] { return Valor("SELECT COUNT(*) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA").AsInteger(); };
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
       "CODIGO_ALMOXARIFADO, VALOR) VALUES (100, 9, 9, 10)");
  Exec("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
       "CODIGO_ALMOXARIFADO, VALOR) VALUES (100, 8, 9, 10)");
  // with lines: refused, the box stays ticked
  Altera([this](TCustomForm& f) {
    EXPECT_TRUE(editor->TabSheet2->TabVisible());
    EXPECT_THROW(UserClick(f, "cbTipoAplicacao"), platform::EAbort);
    EXPECT_TRUE(editor->cbTipoAplicacao->Checked());
    EXPECT_EQ(Q().FieldByName("APLICACAO_DIRETA").AsInteger(), 1);
    UserClick(f, "B_Grava");
  });
  EXPECT_NE(Mensagens().find("Não é possível desabilitar esta opção"), std::string::npos) << Mensagens();
  EXPECT_EQ(linhas(), 2);
  // without the item's lines: cleared, the tab hidden, only the item's lines deleted
  Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_MATERIAL = 9");
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  Altera([this](TCustomForm& f) {
    UserClick(f, "cbTipoAplicacao");
    EXPECT_FALSE(editor->cbTipoAplicacao->Checked());
    EXPECT_FALSE(editor->TabSheet2->TabVisible());
    EXPECT_FALSE(editor->DBMemo1->Enabled());
    UserClick(f, "B_Grava");
  });
  EXPECT_EQ(linhas(), 1) << "another material's line stays";
  EXPECT_EQ(ColunaItem(1, "APLICACAO_DIRETA").AsInteger(), 0);
  // a product refuses it
  Exec("UPDATE TALVO_MAT.MATERIAL SET TIPO_MATERIAL = 'P' WHERE CODIGO_MATERIAL = 9");
  ClearTranscript();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  Altera([this](TCustomForm& f) {
    EXPECT_THROW(UserClick(f, "cbTipoAplicacao"), platform::EAbort);
    EXPECT_FALSE(editor->cbTipoAplicacao->Checked());
    UserClick(f, "B_Grava");
  });
  EXPECT_NE(Mensagens().find("se trata de um produto"), std::string::npos) << Mensagens();
  // a material registered for direct application, without a delivered order: forced and locked
  Exec("UPDATE TALVO_MAT.MATERIAL SET TIPO_MATERIAL = 'M', APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 9");
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  Altera([this](TCustomForm& f) {
    EXPECT_TRUE(editor->cbTipoAplicacao->Checked());
    EXPECT_FALSE(editor->cbTipoAplicacao->Enabled());
    UserClick(f, "B_Grava");
  });
  EXPECT_EQ(ColunaItem(1, "APLICACAO_DIRETA").AsInteger(), 1);
}

TEST_F(EditorItem, NotaRemessa) {
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (60, 'ARMAZEM', 500)");
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, REMESSA_ARMAZENAGEM) VALUES (3, 1)");
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (1, 9)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE, "
       "SEQUENCIAL_CATEGORIA_PEDIDO, DATA_SAIDA) VALUES (70, 1234, 'I', 60, 3, TO_DATE('01/03/2024', 'DD/MM/YYYY'))");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE, "
       "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (71, 4321, 'C', 60, 3)");  // cancelled
  for (const char* v : {"1, 70, 1", "2, 71, 1"})
    Exec(std::string("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
                     "CODIGO_PRODUTO) VALUES (") + v + ")");
  ItemGuardado(1);
  editor->Nota.vRealizaApontamentoRetornoNotaRemessa = 1;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    EXPECT_TRUE(editor->pnlNotaSaida->Visible());
    EXPECT_EQ(editor->pnlFabricante->Left(), editor->pnlNotaSaida->Left() + editor->pnlNotaSaida->Width());
    UserType(f, "edtNotaRemessa", "1234");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(Q().FieldByName("SEQUENCIAL_NOTA_SAIDA").AsInteger(), 70);
    UserType(f, "edtNotaRemessa", "4321");
    EXPECT_THROW(UserFocus(f, "DBEdit13"), platform::EAbort);
    EXPECT_TRUE(Q().FieldByName("SEQUENCIAL_NOTA_SAIDA").IsNull());
    editor->edtNotaRemessa->SetText("");  // the user deletes the number
    UserFocus(f, "DBEdit13");
    EXPECT_TRUE(Q().FieldByName("SEQUENCIAL_NOTA_SAIDA").IsNull());
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "Nota Remessa não localizada").Reply(mrNo, "Dados alterados");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_NE(Mensagens().find("Nota Remessa não localizada"), std::string::npos) << Mensagens();
}

// The warehouse check judges the rows of the item's own material, not only the first row.
TEST_F(EditorItem, ValidaNotaAlmoxarifado) {
  Exec("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, SERIE) "
       "VALUES (1, 1, 500, '1')");
  for (const char* v : {"1, 1, 9", "2, 1, 12"})
    Exec(std::string("INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                     "CODIGO_ALMOXARIFADO) VALUES (") + v + ")");
  Item(1, 8, 9);   // first row: another material
  Item(2, 9, 12);  // the item's material, received in warehouse 12
  itens->Abre(100);
  editor->MainTable = &Q();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  EXPECT_TRUE(editor->ValidaNotaAlmoxarifado());
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(2)));
  Q().Edit();
  Q().FieldByName("CODIGO_ALMOXARIFADO").SetAsInteger(9);
  EXPECT_THROW(editor->ValidaNotaAlmoxarifado(), platform::EAbort);
  EXPECT_NE(Mensagens().find("Divergente do Almoxarifado 12 - FILIAL Informado nos Itens da Nota: 500 Série: 1"),
            std::string::npos)
      << Mensagens();
  Q().FieldByName("CODIGO_ALMOXARIFADO").SetAsInteger(12);
  EXPECT_TRUE(editor->ValidaNotaAlmoxarifado());
  Q().Cancel();
}

// A failing save rolls the whole back and keeps the editor open on the item.
TEST_F(EditorItem, GravacaoQueFalhaVoltaAtras) {
  ItemGuardado(1, ", VALOR_FRETE = 1");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    UserType(f, "DBEdit46", "6");
    UserFocus(f, "DBEdit13");
    platform::db::FailNthWrite(1);
    EXPECT_THROW(UserClick(f, "B_Grava"), platform::Exception);
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(f.Showing());
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(Q().FieldByName("VALOR_FRETE").AsFloat(), 6);
    EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_FRETE").AsFloat(), 1);
    UserClick(f, "B_Grava");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_FRETE").AsFloat(), 6);
}

// The window's height follows the lower tabs; it is kept on the screen, 30 pixels above its bottom when shown.
TEST_F(EditorItem, PosicaoNaTela) {
  Screen->SetSize(1366, 768);
  for (TTabSheet* t : {editor->TabSheet2, editor->TabLoteValidade, editor->TabSheet1, editor->TS_Importacao})
    t->SetTabVisible(false);
  editor->SetLeft(-10);
  editor->SetTop(700);
  editor->AjustaForm();
  EXPECT_EQ(editor->Height(), 515);
  EXPECT_EQ(editor->Left(), 0);
  EXPECT_EQ(editor->Top(), 768 - 30 - 515);
  editor->WindowMoved(1000, 500);
  EXPECT_EQ(editor->Left(), 1366 - 1018);
  EXPECT_EQ(editor->Top(), 768 - 515);
  editor->TS_Importacao->SetTabVisible(true);
  editor->AjustaForm();
  EXPECT_EQ(editor->Height(), 742);
  EXPECT_EQ(editor->Top(), 0) << "taller than the screen allows: the top stays at 0";
}

// The invoice's discount is entered on the header or on the items, never both.
TEST_F(EditorItem, DescontoDaNotaOuDosItens) {
  Item(1, 9, 9, ", VALOR_DESCONTO_ITEM = 3");
  Item(2, 9, 9, ", VALOR_DESCONTO_ITEM = 2");
  TEdit descontos(nullptr);
  editor->Nota.EditDescontos = &descontos;
  editor->configurarCampoDesconto(0, 0, "N");
  EXPECT_FALSE(descontos.Enabled());
  EXPECT_DOUBLE_EQ(cabecalho.FieldByName("DESCONTOS").AsFloat(), 10) << "N writes nothing";
  editor->configurarCampoDesconto(2, 4, "S");  // item 2 now gives 4
  EXPECT_DOUBLE_EQ(cabecalho.FieldByName("DESCONTOS").AsFloat(), 7);
  editor->configurarCampoDesconto(0, -5, "S");  // both deleted
  EXPECT_TRUE(descontos.Enabled());
  EXPECT_EQ(descontos.Color(), clWindow);
  EXPECT_DOUBLE_EQ(cabecalho.FieldByName("DESCONTOS").AsFloat(), 0);
  cabecalho.Cancel();
  editor->Nota.EditDescontos = nullptr;
}

// The supplier's product code finds the material and its warehouse; an unknown code is refused and still kept.
TEST_F(EditorItem, CodigoDoFornecedor) {
  Exec("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) "
       "VALUES (9, 90, 'A-1')");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    UserType(f, "Edit1", "A-1");
    UserFocus(f, "DBEdit3");
    EXPECT_EQ(Q().FieldByName("CODIGO_MATERIAL").AsInteger(), 9);
    EXPECT_EQ(Q().FieldByName("CODIGO_ALMOXARIFADO").AsInteger(), 9) << "the material's warehouse";
    EXPECT_EQ(Q().FieldByName("CODIGO_UNIDADE_MEDIDA").AsString(), "CX") << "the first purchase unit";
    EXPECT_EQ(Q().FieldByName("DESC_UNIDADE_ENTRADA").AsString(), "UNIDADE");
    EXPECT_EQ(editor->Q_Unidade->RecordCount(), 2);
    UserType(f, "Edit1", "ZZZ");
    UserFocus(f, "DBEdit3");
    EXPECT_EQ(Q().FieldByName("CODIGO_MATERIAL_FORNECEDOR").AsString(), "ZZZ");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "Código Material Fornecedor não Cadastrado !").Reply(mrNo, "Dados alterados");
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// With materials by supplier, the search lists the supplier's materials and those without a supplier row.
TEST_F(EditorItem, PesquisaDeMateriais) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_MATERIAL_FORNECEDOR = 1");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO) VALUES (7, 'ARRUELA', 'B')");
  for (const char* v : {"9, 90, 'A-1'", "7, 91, 'Z-9'"})
    Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                     "CODIGO_MATERIAL_FORNECEDOR) VALUES (") + v + ")");
  Application->CreateForm(core::F_PesquisaGlobal2);
  std::string listados;
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [](TCustomForm& f) { UserClick(f, "b_fornecedor"); });
  script.On("F_PesquisaGlobal2", [&](TCustomForm&) {
    auto& q = *core::F_PesquisaGlobal2->Query;
    for (q.First(); !q.Eof(); q.Next()) listados += q.Fields(1).AsString() + ";";
    ASSERT_TRUE(q.Locate("Código", Variant(9)));
    core::F_PesquisaGlobal2->B_OKClick(nullptr);
  });
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    EXPECT_EQ(Q().FieldByName("CODIGO_MATERIAL").AsInteger(), 9);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  editor->NovoRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(listados, "7101;7102;7102;7103;8201;8202;9;8;")
      << "the demo's materials (7102 with its two products) and the fixture's; material 7 is another supplier's";
  FreeAndNil(core::F_PesquisaGlobal2);
  // a blocked material is written in red, the focused selection in white
  EXPECT_EQ(CorGridPesquisa(false, true, "Bloqueado"), clRed);
  EXPECT_EQ(CorGridPesquisa(true, true, "Bloqueado"), clWhite);
  EXPECT_EQ(CorGridPesquisa(true, false, "Desbloqueado"), clWindowText);
}

// A typed stock quantity stays as typed when the purchase quantity changes.
TEST_F(EditorItem, QuantidadeEstoqueDigitada) {
  ItemGuardado(1, ", QUANTIDADE_CONVERSAO = 2, QUANTIDADE_UND = 7, CODIGO_UNIDADE_MEDIDA = 'CX'");
  editor->Nota.vInformarQtdeAuxMovEstoque = 1;
  editor->Nota.ItemPedidoBOComLinhas = [] { return false; };
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Item_Novo", [this](TCustomForm& f) {
    EXPECT_FALSE(editor->vCalculaQtdeEstoque);
    EXPECT_FALSE(editor->DBTxtQdtEstoque->ReadOnly());
    EXPECT_FALSE(editor->DBEdit19->Visible());
    UserType(f, "DBEdit13", "3");
    UserFocus(f, "DBEdit3");
    EXPECT_DOUBLE_EQ(Q().FieldByName("QUANTIDADE_UND").AsFloat(), 7);
    UserClick(f, "B_Grava");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_DOUBLE_EQ(ColunaItem(1, "QUANTIDADE_CONVERSAO").AsFloat(), 3);
  EXPECT_DOUBLE_EQ(ColunaItem(1, "QUANTIDADE_UND").AsFloat(), 7);
}

// ---- the unit cost over complement chains (the editor hidden, as the record editor runs it) -------

class CustoComplemento : public EditorItem {
 protected:
  void SetUp() override {
    EditorItem::SetUp();
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0, "
         "TOTAL_PRODUTOS = 1000 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
         "NOTA_ENTRADA, SERIE, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO, TOTAL_PRODUTOS, DESCONTOS, "
         "DESPESAS_ACESSORIAS, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
         "VALUES (101, 1, 90, 501, '1', 500, '1', 50, 0, 0, 0, 'A', 9)");
    Item(1, 9, 9, ", VALOR_MERCADORIA = 1000, QUANTIDADE_UND = 100");
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, VALOR_MERCADORIA, QUANTIDADE_UND) VALUES (2, 101, 9, 9, 50, 0)");
  }
  /// VALOR_UNITARIO of the item of invoice `nota` after the unit cost ran on it.
  double Custo(int nota) {
    platform::db::TQuery cab;
    cab.DatabaseName = "Data_Base";
    cab.SQL.Add("SELECT * FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(nota));
    cab.Open();
    TItensNotaEntrada it(cab);
    it.Abre(nota);
    editor->Nota.Cabecalho = &cab;
    editor->MainTable = &it.Q_Item_Entrada;
    it.Q_Item_Entrada.Edit();
    editor->Valor_Unitario(nullptr);
    const double r = it.Q_Item_Entrada.FieldByName("VALOR_UNITARIO").AsFloat();
    it.Q_Item_Entrada.Cancel();
    editor->MainTable = nullptr;
    editor->Nota.Cabecalho = &cabecalho;
    return r;
  }
};

TEST_F(CustoComplemento, OMesmoCustoNasDuasLinhas) {
  EXPECT_DOUBLE_EQ(Custo(100), 10.5);
  EXPECT_DOUBLE_EQ(Custo(101), 10.5);
  EXPECT_EQ(Mensagens(), "") << "no dialog";
}

TEST_F(CustoComplemento, QuantidadeZeroDivideUm) {
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = 0");
  EXPECT_DOUBLE_EQ(Custo(100), 1050);
}

// The hidden editor outlives the invoices it costs: a complement linked after a first costing counts.
TEST_F(CustoComplemento, ComplementoLigadoDepoisEntraNoCusto) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = NULL, SERIE_COMPLEMENTO = NULL "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 101");
  EXPECT_DOUBLE_EQ(Custo(100), 10);
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 500, SERIE_COMPLEMENTO = '1' "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 101");
  EXPECT_DOUBLE_EQ(Custo(100), 10.5);
}

// Two invoices naming each other: each is costed once and the walk ends.
TEST_F(CustoComplemento, ReferenciasEmCirculoTerminam) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 501, SERIE_COMPLEMENTO = '1' "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  EXPECT_NEAR(Custo(100), 10.5, 1e-9);
  const double outro = Custo(101);
  EXPECT_TRUE(outro == 10.5 || outro == 1050) << outro;
}

}  // namespace
}  // namespace entry_invoice::teste
