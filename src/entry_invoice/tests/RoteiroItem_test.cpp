// RoteiroItem_test.cpp - an item's road end to end on the demo database
// (src/suite/DemoItens.cpp), from the list through the record editor and the
// item editor as a person walks it: a new item with its automatic rules, a
// distribution line and lots, or assets with their CIAP installments; the
// item edited; the item deleted with what hangs on it; a failing write at
// each step of each save.
//
// Invoice 1011 of supplier 10 (São Paulo to São Paulo) is typed by hand and
// entered today, so that the demo's automatic rules apply to it.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <functional>
#include <string>
#include <vector>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

constexpr const char* kNota = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";
constexpr const char* kLinha = "F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo";

#define DO_ITEM "FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011"
#define DAS_LINHAS "FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011"

class RoteiroItem : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // The demo company is Brazilian (country 55): the taxes group shown, the CFOP and the situations checked at
    // each save.
    Categoria(71);
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1011)));
    if (!core::F_PesquisaGlobal) Application->CreateForm(core::F_PesquisaGlobal);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    if (lista) lista->Free();
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }
  void Categoria(int categoria) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = " + std::to_string(categoria) +
         ", DATA_ENTRADA = TRUNC(SYSDATE), DATA_EMISSAO = TRUNC(SYSDATE) WHERE SEQUENCIAL_NOTA_ENTRADA = 1011");
    if (lista) {
      lista->Q_Nota_Entrada->Close();
      lista->Q_Nota_Entrada->Open();
      ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1011)));
    }
  }
  TQuery& Itens() { return *editor->Q_Item_Entrada; }
  TF_Nota_Entrada_Detalhe_Item_Novo& EditorItem() {
    return *dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  }
  std::string Campo(const char* c) { return Itens().FieldByName(c).AsString(); }
  int Item() {
    return Valor("SELECT NVL(MAX(SEQUENCIAL_ITEM_ENTRADA), 0) FROM TALVO_MAT.ITEM_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = 1011")
        .AsInteger();
  }
  /// Everything of the invoice's items, their taxes, lines, lots, assets and installments.
  std::string Estado() {
    const std::string itens = "(SELECT SEQUENCIAL_ITEM_ENTRADA FROM TALVO_MAT.ITEM_ENTRADA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = 1011)";
    return Conteudo({"SELECT * FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
                     "SELECT * FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
                     "SELECT * FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
                     "SELECT * FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
                     "SELECT * FROM TALVO_MAT.LOTE_VALIDADE", "SELECT * FROM TALVO_FIS.BEM",
                     "SELECT * FROM TALVO_MAT.ITEM_ENTRADA_BEM", "SELECT * FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP",
                     "SELECT * FROM TALVO_FIS.LOCALIZACAO_BEM", "SELECT * FROM TALVO_FIS.CTE_VIAGEM_DESPESA",
                     "SELECT * FROM TALVO_MAT.ITEM_ENTRADA_ADICAO WHERE SEQUENCIAL_ITEM_ENTRADA IN " + itens,
                     "SELECT * FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO WHERE SEQUENCIAL_ITEM_ENTRADA IN " + itens});
  }

  /// `acao` with the n-th write failing, n = 1, 2, ... until it goes through: after each failure the database is
  /// as it was before and `confere` looks at the editors. The number of failures.
  int FalhaCadaEscrita(const std::function<void()>& acao, const std::function<void()>& confere) {
    int falhas = 0;
    for (int n = 1; n < 80; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      const std::string antes = Estado();
      platform::db::FailNthWrite(n);
      bool falhou = false;
      try {
        acao();
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      if (!falhou) return falhas;
      ++falhas;
      EXPECT_EQ(Estado(), antes);
      confere();
    }
    ADD_FAILURE() << "the action never went through";
    return falhas;
  }
  /// The item editor's grids list what the database holds for the item.
  void GradesComoOBanco() {
    TF_Nota_Entrada_Detalhe_Item_Novo& e = EditorItem();
    const std::string item = Campo("SEQUENCIAL_ITEM_ENTRADA");
    if (item.empty()) return;
    struct Grade {
      TQuery* q;
      std::string sql;
    };
    const Grade grades[] = {
        {e.Q_Objeto_Custo_Empenho, "SELECT COUNT(*) " DAS_LINHAS},
        {e.Q_LoteValidade, "SELECT COUNT(*) FROM TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = " + item},
        {e.Q_CiapBem, "SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = " + item},
    };
    for (const Grade& g : grades)
      if (g.q->Active()) {
        EXPECT_EQ(g.q->RecordCount(), Valor(g.sql).AsInteger()) << g.q->Name;
      }
  }
  /// The item editor still open on the user's item: in edit or insert, with these values.
  void EditorComOsValores(TCustomForm& f, const std::vector<std::pair<const char*, const char*>>& valores) {
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(Itens().State() == TDataSetState::dsEdit || Itens().State() == TDataSetState::dsInsert);
    for (const auto& [campo, valor] : valores) EXPECT_EQ(Campo(campo), valor) << campo;
    GradesComoOBanco();
  }

  // ---- what a person does ----

  /// 20 bottles of the vaccine at 12,50.
  static void DigitaVacina(TCustomForm& f) { DigitaItem(f, "7102", "20", "12,5"); }
  /// The line editor: commitment 101, cost object 11, the balance proposed; saved.
  static void LinhaDeDistribuicao(TCustomForm& f) {
    UserType(f, "DBEdit2", "101");
    UserType(f, "DBEdit1", "11");
    UserFocus(f, "DBEdit3");
    UserClick(f, "B_Grava");
  }
  /// The lot tab: "Adiciona" with the box of 10 (the lookup queued by EscolheCaixa), `caixas` boxes of lot AF2401.
  void AdicionaLote(TCustomForm& f, double caixas) {
    UserSelectTab(f, "TabLoteValidade");
    UserClick(f, "b_AdicionaLote");
    TQuery& l = *EditorItem().Q_LoteValidade;
    if (l.State() == TDataSetState::dsBrowse) l.Edit();
    l.FieldByName("QUANTIDADE").SetAsFloat(caixas);
    l.FieldByName("DATA_VALIDADE").SetAsDateTime(platform::Date() + 365);
    l.FieldByName("NUMERO_LOTE_FABRICA").SetAsString("AF2401");
    l.Post();
  }
  static void EscolheCaixa(TScriptedDriver& script) {
    script.On("F_PesquisaGlobal", [](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      ASSERT_TRUE(q.Locate(q.Fields(0).FieldName(), Variant(71022)));
      UserClick(f, "B_OK");
    });
  }
  /// Scenario 1, the lot material: typed, distributed and its lots given in a new item, saved.
  void NovoItemVacina() {
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
    script.On(kItem, [this](TCustomForm& f) {
      DigitaVacina(f);
      UserClick(f, "b_add_obj_custo_empenho");
      AdicionaLote(f, 2);
      UserClick(f, "B_Grava");
    });
    script.On(kLinha, LinhaDeDistribuicao);
    EscolheCaixa(script);
    Percorre(script);
  }

  /// Scenario 1, the asset: 2 scales at 15.000,00 (their ICMS from the rule), described, the CIAP credit of
  /// 5.400,00 ticked.
  static void DigitaBalanca(TCustomForm& f) {
    DigitaItem(f, "7103", "2", "15000");
    DescreveBalanca(f);
  }
  /// DigitaBalanca, the installments generated and the item saved.
  void NovoItemBalanca() {
    Categoria(72);
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
    script.On(kItem, [](TCustomForm& f) {
      DigitaBalanca(f);
      UserClick(f, "bGerarParcelas");
      UserClick(f, "B_Grava");
    });
    Percorre(script);
  }

  /// From the list into the record editor on invoice 1011: `script`'s steps, then "Sair" of the record editor.
  void Percorre(TScriptedDriver& script) {
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    lista->view_NotasEntradaDblClick(nullptr);
    ASSERT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  }
  /// "&Grava" of the item editor, which goes through without a word.
  static void GravaSemAviso(TCustomForm& f) {
    ClearTranscript();
    UserClick(f, "B_Grava");
    EXPECT_EQ(TranscriptText(), "");
  }
  /// The rows of item `item` (and of the invoice) in each table an item's rows live in.
  std::string Restos(int item) {
    const std::string i = std::to_string(item);
    const std::pair<const char*, std::string> tabelas[] = {
        {"item", "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"adicao", "TALVO_MAT.ITEM_ENTRADA_ADICAO WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"unidades", "TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"locais", "TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"ciap", "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"processos", "TALVO_MAT.ITEM_ENTRADA_PROCESSO WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"lotes", "TALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"linhas", "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011"},
        {"bens", "TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " + i},
        {"impostos", "TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011"},
    };
    std::string r;
    for (const auto& [nome, onde] : tabelas)
      r += (r.empty() ? "" : " ") + std::string(nome) + " " + Valor("SELECT COUNT(*) FROM " + onde).AsString();
    return r;
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- scenario 1: a new item -------------------------------------------------------------------------

// The material brings its rules (CFOP, situations, rates, all locked); the distribution line stores the item
// first; the lot of boxes of 10 covers the 20 bottles; "&Grava" stores the item with its taxes.
TEST_F(RoteiroItem, NovoItemComRegrasDistribuicaoELotes) {
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On(kItem, [this](TCustomForm& f) {
    TF_Nota_Entrada_Detalhe_Item_Novo& item = EditorItem();
    EXPECT_TRUE(item.vImpostoEntradaAutomatico) << "entered on the rules' first day";
    DigitaVacina(f);
    EXPECT_EQ(Campo("CODIGO_NATUREZA_OPERACAO"), "1556");
    EXPECT_EQ(Campo("CODIGO_SITUACAO_TRIBUTARIA"), "500");
    EXPECT_EQ(Campo("ICMS"), "18");
    EXPECT_EQ(Campo("SITUACAO_TRIBUTARIA_PIS"), "56");
    EXPECT_EQ(Campo("CODIGO_ALMOXARIFADO"), "71") << "the material's stock warehouse of the company";
    const std::vector<TControl*> travados = {item.DBEdit18, item.b_cfop, item.DBEdit4, item.DBEditSitIPI,
                                             item.DBEdit50, item.cbIcms};
    for (TControl* c : travados)
      EXPECT_FALSE(c->Enabled()) << c->Name() << " locked by the rule";
    EXPECT_EQ(Item(), 0) << "nothing stored yet";
    UserClick(f, "b_add_obj_custo_empenho");
    EXPECT_NE(Item(), 0) << "the line stored the item first";
    EXPECT_EQ(Itens().State(), TDataSetState::dsEdit);
    AdicionaLote(f, 2);
    ClearTranscript();
    UserClick(f, "B_Grava");
    EXPECT_EQ(TranscriptText(), "") << "the lines and the lots agree with the item";
  });
  script.On(kLinha, [this](TCustomForm& f) {
    EXPECT_EQ(EditorItem().Q_Objeto_Custo_Empenho->FieldByName("VALOR").AsString(), "250") << "the item's balance";
    LinhaDeDistribuicao(f);
  });
  EscolheCaixa(script);
  script.On(kNota, [this](TCustomForm& f) {
    EXPECT_EQ(Itens().RecordCount(), 1);
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  ASSERT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  const std::string l = std::to_string(Item());
  Confere({
      {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011", "1"},
      {"SELECT CODIGO_MATERIAL || '/' || CODIGO_ALMOXARIFADO || '/' || CODIGO_UNIDADE_MEDIDA " DO_ITEM, "7102/71/FR"},
      {"SELECT QUANTIDADE_CONVERSAO || '/' || QUANTIDADE_UND || '/' || VALOR_UNITARIO_ITEM " DO_ITEM, "20/20/12,5"},
      {"SELECT VALOR_MERCADORIA || '/' || VALOR_TOTAL " DO_ITEM, "250/250"},
      // the rules: CFOP, situations, rates and credits, and the rules' ids
      {"SELECT CODIGO_NATUREZA_OPERACAO || '/' || CODIGO_SITUACAO_TRIBUTARIA || '/' || ICMS " DO_ITEM, "1556/500/18"},
      {"SELECT BASE_CALCULO_ICMS || '/' || VALOR_ICMS_NFE || '/' || CREDITA_ICMS " DO_ITEM, "250/45/1"},
      {"SELECT DIFERENCIAL_ALIQUOTA || '/' || VALOR_DIFERENCIAL_ALIQUOTA " DO_ITEM, "0/0"},
      {"SELECT SITUACAO_TRIBUTARIA_IPI || '/' || NVL(IPI, 0) || '/' || NVL(VALOR_IPI, 0) " DO_ITEM, "03/0/0"},
      {"SELECT SITUACAO_TRIBUTARIA_PIS || '/' || ALIQUOTA_PERCENTUAL_PIS || '/' || VALOR_PIS_NFE " DO_ITEM,
       "56/1,65/4,125"},
      {"SELECT SITUACAO_TRIBUTARIA_COFINS || '/' || ALIQUOTA_PERCENTUAL_COFINS || '/' || VALOR_COFINS_NFE " DO_ITEM,
       "56/7,6/19"},
      {"SELECT CODIGO_BASE_CREDITO || '/' || CODIGO_TIPO_CREDITO " DO_ITEM, "2/101"},
      {"SELECT ID_PARAMETRO_IMP_ENT_ICMS || '/' || ID_PARAMETRO_IMP_ENT_IPI || '/' || ID_PARAMETRO_IMP_ENT_PISCOFINS "
       DO_ITEM,
       "7101/7101/7101"},
      // the unit cost: 12,50 less the credits, each value rounded to the cent (ICMS 2,25; PIS 4,13 / 20; COFINS 0,95)
      {"SELECT VALOR_UNITARIO " DO_ITEM, "9,0935"},
      // the invoice's tax rows made again: one ICMS row of the CFOP and rate
      {"SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011", "1"},
      {"SELECT IMPOSTO || '/' || CODIGO_NATUREZA_OPERACAO || '/' || BASE_CALCULO || '/' || ALIQUOTA || '/' || "
       "IMPOSTO_CREDITADO || '/' || ORIGEM FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
       "ICMS/1556/250/18/45/A"},
      // the distribution line and the lot
      {"SELECT COUNT(*) || '/' || SUM(VALOR) " DAS_LINHAS, "1/250"},
      {"SELECT CODIGO_MATERIAL || '/' || CODIGO_ALMOXARIFADO || '/' || CODIGO_EMPENHO || '/' || CODIGO_OBJETO_CUSTO "
       DAS_LINHAS,
       "7102/71/101/11"},
      {"SELECT COUNT(*) || '/' || SUM(QUANTIDADE) || '/' || MAX(SEQUENCIAL_PRODUTO) || '/' || MAX(NUMERO_LOTE_FABRICA) "
       "FROM TALVO_MAT.LOTE_VALIDADE",
       "1/2/7122/AF2401"},
  });
  EXPECT_EQ(Valor("SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM TALVO_MAT.LOTE_VALIDADE").AsString(), l);
}


// The asset category (operation A): two scales, their description, the CIAP credit of their ICMS in 48
// installments; "&Grava" stores the item, one asset per unit and the installments.
TEST_F(RoteiroItem, NovoItemDeAtivoComCiap) {
  Categoria(72);
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On(kItem, [this](TCustomForm& f) {
    TF_Nota_Entrada_Detalhe_Item_Novo& item = EditorItem();
    EXPECT_TRUE(item.TabSheet1->TabVisible()) << "the asset tab";
    DigitaItem(f, "7103", "2", "15000");
    // The asset purchase is no CIAP-credit category: the rule's 18 % gives the ICMS, nothing is typed.
    EXPECT_EQ(Campo("BASE_CALCULO_ICMS") + "/" + Campo("VALOR_ICMS_NFE"), "30000/5400");
    DescreveBalanca(f);
    EXPECT_EQ(Campo("CODIGO_NATUREZA_OPERACAO"), "1551");
    EXPECT_EQ(Campo("NUMERO_PARCELA_CIAP_BEM"), "48") << "operation A";
    UserClick(f, "bGerarParcelas");
    EXPECT_EQ(item.Q_CiapBem->RecordCount(), 48);
    GravaSemAviso(f);
  });
  Percorre(script);
  Confere({
      {"SELECT CODIGO_MATERIAL || '/' || QUANTIDADE_UND || '/' || VALOR_UNITARIO_ITEM || '/' || VALOR_MERCADORIA "
       DO_ITEM,
       "7103/2/15000/30000"},
      // the ICMS of the rule, not credited at entry (the CIAP credits it)
      {"SELECT CODIGO_NATUREZA_OPERACAO || '/' || BASE_CALCULO_ICMS || '/' || VALOR_ICMS_NFE || '/' || CREDITA_ICMS "
       DO_ITEM,
       "1551/30000/5400/0"},
      // the cost keeps the ICMS (credited through CIAP), less PIS and COFINS; the depreciation base is it less
      // the credit
      {"SELECT VALOR_UNITARIO || '/' || VALOR_BASE_DEPRECIACAO_BEM " DO_ITEM, "13612,5/8212,5"},
      {"SELECT GERAR_CIAP_BEM || '/' || VALOR_BASE_CIAP_BEM || '/' || VALOR_ORIGINAL_CIAP_BEM || '/' || "
       "NUMERO_PARCELA_CIAP_BEM || '/' || CODIGO_BEM_INICIAL " DO_ITEM,
       "1/5400/5400/48/1"},
      {"SELECT IMPOSTO || '/' || CODIGO_NATUREZA_OPERACAO || '/' || BASE_CALCULO || '/' || IMPOSTO_CREDITADO "
       "FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
       "ICMS/1551/30000/5400"},
      // one asset per unit, codes from the next free one, each tied to its unit row
      {"SELECT COUNT(*) || '/' || MIN(CODIGO_BEM) || '/' || MAX(CODIGO_BEM) FROM TALVO_FIS.BEM B "
       "WHERE B.CODIGO_EMPRESA = 1 AND B.DESCRICAO = 'BALANÇA RODOVIÁRIA 80 T' AND B.VALOR_AQUISICAO = 15000 "
       "AND B.VALOR_BASE_DEPRECIACAO = 8212.5 AND B.NUMERO_PARCELA_CIAP = 48 AND EXISTS (SELECT 1 FROM "
       "TALVO_MAT.ITEM_ENTRADA_BEM U WHERE U.ID_BEM = B.ID_BEM AND U.SEQUENCIAL_ITEM_ENTRADA = "
       "B.SEQUENCIAL_ITEM_ENTRADA)",
       "2/1/2"},
      {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM", "2"},
      // 48 installments of the credit
      {"SELECT COUNT(*) || '/' || SUM(VALOR) || '/' || MIN(VALOR) || '/' || MAX(VALOR) || '/' || MAX(NUMERO_PARCELA) "
       "FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP",
       "48/5400/112,5/112,5/48"},
  });
}


// The asset item saved before its description: the save says that no asset would be made and where the
// description goes. No: nothing stored, the "Bem" page shown; the description typed, the assets come. Yes:
// the item stored without assets, as its save makes none from no data.
TEST_F(RoteiroItem, ItemDeAtivoSemDescricaoDizOQueFalta) {
  Categoria(72);
  for (bool grava : {false, true}) {
    SCOPED_TRACE(grava ? "grava sem os bens" : "volta para a descrição");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011");
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
    script.On(kItem, [this, grava](TCustomForm& f) {
      DigitaItem(f, "7103", "2", "15000");
      ClearTranscript();
      if (grava)
        UserClick(f, "B_Grava");
      else
        EXPECT_THROW(UserClick(f, "B_Grava"), platform::EAbort);
      EXPECT_NE(TranscriptText().find("Os bens deste item não serão gerados: falta a Descrição do bem (aba "
                                      "Patrimônio, página Bem)."),
                std::string::npos)
          << TranscriptText();
      if (grava) return;
      // The "Bem" page shown, the description edit focused (entering the tab stores the item, without assets).
      EXPECT_TRUE(f.Visible());
      EXPECT_EQ(EditorItem().PageControl2->ActivePage(), EditorItem().TabSheet11);
      EXPECT_EQ(f.ActiveControl(), EditorItem().DBEdit21);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM").AsString(), "0");
      UserType(f, "DBEdit21", "BALANÇA RODOVIÁRIA 80 T");
      GravaSemAviso(f);
    });
    script.Reply(grava ? mrYes : mrNo, "Os bens deste item não serão gerados");
    Percorre(script);
    EXPECT_NE(Item(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = " + std::to_string(Item()))
                  .AsString(),
              grava ? "0" : "2");
  }
}

// The goods purchase of the demo moves stock: quantity and price are typed and the stock quantity follows.
// A category without stock that asks for a purchase order locks them until the invoice has a delivered order,
// and the editor says so when it opens (its save would ask for the stock quantity the lock keeps at 0).
TEST_F(RoteiroItem, CompraDeMercadoriasDigitaQuantidadeEPreco) {
  Categoria(1);
  // Entered the day before the rules start: the purchase of goods has none, its taxes are typed.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1011");
  lista->Q_Nota_Entrada->Close();
  lista->Q_Nota_Entrada->Open();
  ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1011)));
  struct Caso {
    const char* nome;
    bool semEstoque, pedido;
  };
  const Caso casos[] = {{"com estoque", false, false}, {"sem estoque", true, false}, {"sem estoque, com ordem", true, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.semEstoque)
      Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    if (c.pedido) {
      Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
           "CODIGO_FORNECEDOR, VALOR_TOTAL) VALUES (2024, 711, 711, 1, 10, 312)");
      Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
           "NUMERO_ORDEM_COMPRA) VALUES (1011, 2024, 711)");
    }
    const bool aberta = !c.semEstoque || c.pedido;
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) {
      ClearTranscript();
      UserClick(f, "b_add_item");
    });
    if (!aberta) script.Reply(mrOk, "A categoria desta nota não movimenta estoque");
    script.On(kItem, [&](TCustomForm& f) {
      EXPECT_EQ(TranscriptText().find("A categoria desta nota não movimenta estoque") != std::string::npos, !aberta)
          << TranscriptText();
      for (TWinControl* e : {EditorItem().DBEdit13, EditorItem().DBEdit3}) EXPECT_EQ(e->Enabled(), aberta) << e->Name();
      if (aberta) {
        DigitaItem(f, "7101", "12", "26");
        EXPECT_EQ(Campo("QUANTIDADE_UND") + "/" + Campo("VALOR_MERCADORIA"), "12/312");
      }
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Dados alterados");
    Percorre(script);
  }
}

// The unit cost the editor shows while the item is typed is the one its save stores: 12 gloves at 26,00 less
// ICMS 56,16, PIS 5,15 and COFINS 23,71 (not the 21,32 of the taxes before the price).
TEST_F(RoteiroItem, CustoMostradoEOGravado) {
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On(kItem, [this](TCustomForm& f) {
    DigitaItem(f, "7101", "12", "26");
    EXPECT_EQ(Campo("VALOR_UNITARIO"), "18,915");
    EXPECT_EQ(EditorItem().DBEdit10->Text(), "18,9150000");
    UserClick(f, "b_add_obj_custo_empenho");
    GravaSemAviso(f);
  });
  script.On(kLinha, LinhaDeDistribuicao);
  Percorre(script);
  Confere({{"SELECT VALOR_UNITARIO " DO_ITEM, "18,915"}});
}


// ---- scenario 2: the item edited ----------------------------------------------------------------------

// 30 bottles at 12,00: the cost and the taxes follow; the lot of 2 boxes no longer covers the item, so the editor
// stays open until the lot is 3 boxes; the line is raised to the new value.
TEST_F(RoteiroItem, ItemEditadoCustoImpostosELotesAcompanham) {
  NovoItemVacina();
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
  script.On(kItem, [this](TCustomForm& f) {
    UserType(f, "DBEdit13", "30");
    UserType(f, "DBEdit3", "12");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(Campo("VALOR_MERCADORIA"), "360");
    // The line's editor stores the item first: refused while the lot of 2 boxes covers 20 bottles.
    ClearTranscript();
    EXPECT_THROW(UserClick(f, "b_modify_obj_custo_empenho"), platform::EAbort);
    EXPECT_EQ(Mensagens(), "Quantidade da Nota divergente da Quantidade do Lote!\n");
    EXPECT_EQ(Valor("SELECT QUANTIDADE_UND " DO_ITEM).AsString(), "20") << "nothing stored";
    EXPECT_EQ(Itens().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Campo("QUANTIDADE_UND"), "30") << "the user's values stay";
    TQuery& l = *EditorItem().Q_LoteValidade;
    l.Edit();
    l.FieldByName("QUANTIDADE").SetAsFloat(3);
    l.Post();
    UserClick(f, "b_modify_obj_custo_empenho");
    GravaSemAviso(f);
  });
  script.On(kLinha, [](TCustomForm& f) {
    UserType(f, "DBEdit3", "360");
    UserFocus(f, "DBEdit2");
    UserClick(f, "B_Grava");
  });
  Percorre(script);
  Confere({
      {"SELECT QUANTIDADE_CONVERSAO || '/' || QUANTIDADE_UND || '/' || VALOR_UNITARIO_ITEM || '/' || VALOR_MERCADORIA "
       DO_ITEM,
       "30/30/12/360"},
      {"SELECT BASE_CALCULO_ICMS || '/' || VALOR_ICMS_NFE " DO_ITEM, "360/64,8"},
      {"SELECT BASE_CALCULO_PIS || '/' || VALOR_PIS_NFE || '/' || VALOR_COFINS_NFE " DO_ITEM, "360/5,94/27,36"},
      // 12,00 less ICMS 2,16, PIS 0,198 and COFINS 0,912
      {"SELECT VALOR_UNITARIO " DO_ITEM, "8,73"},
      {"SELECT BASE_CALCULO || '/' || IMPOSTO_CREDITADO FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
       "360/64,8"},
      {"SELECT COUNT(*) || '/' || SUM(VALOR) " DAS_LINHAS, "1/360"},
      {"SELECT COUNT(*) || '/' || SUM(QUANTIDADE) FROM TALVO_MAT.LOTE_VALIDADE", "1/3"},
  });
}


// 14.000,00 a scale and a new description: every asset takes the value, the depreciation base and the description.
// (A changed quantity adds or removes no asset: the register keeps the units of the item's first save.)
TEST_F(RoteiroItem, ItemEditadoCadaBemAcompanha) {
  NovoItemBalanca();
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
  script.On(kItem, [](TCustomForm& f) {
    UserType(f, "DBEdit3", "14000");
    UserFocus(f, "DBEdit13");
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    UserType(f, "DBEdit21", "BALANÇA RODOVIÁRIA 100 T");
    UserFocus(f, "DBEdit25");
    GravaSemAviso(f);
  });
  Percorre(script);
  Confere({
      // 14.000,00 less PIS and COFINS (9,25 % of 28.000,00 over 2); the base less the credit
      {"SELECT VALOR_MERCADORIA || '/' || VALOR_UNITARIO || '/' || VALOR_BASE_DEPRECIACAO_BEM "
       DO_ITEM, "28000/12705/7305"},
      {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM", "2"},
      {"SELECT COUNT(*) || '/' || MIN(CODIGO_BEM) || '/' || MAX(CODIGO_BEM) FROM TALVO_FIS.BEM B "
       "WHERE B.VALOR_AQUISICAO = 14000 AND B.VALOR_BASE_DEPRECIACAO = 7305 AND "
       "B.DESCRICAO = 'BALANÇA RODOVIÁRIA 100 T' AND EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA_BEM U "
       "WHERE U.ID_BEM = B.ID_BEM)",
       "2/1/2"},
      {"SELECT COUNT(*) FROM TALVO_FIS.BEM", "2"},
      {"SELECT COUNT(*) || '/' || SUM(VALOR) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "48/5400"},
  });
}


// The number of units changed: the unit rows and the assets follow it, codes again from the initial one.
TEST_F(RoteiroItem, QuantidadeMudadaBensAcompanham) {
  NovoItemBalanca();
  struct Caso {
    const char* quantidade;
    const char* bens;   // unit rows / linked assets / lowest and highest code
    const char* todos;  // the assets of the register
  };
  for (const auto& [quantidade, esperado, todos] : {Caso{"3", "3/3/1/3", "3"}, Caso{"1", "1/1/1/1", "1"}}) {
    SCOPED_TRACE(quantidade);
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
    script.On(kItem, [q = quantidade](TCustomForm& f) {
      UserFocus(f, "DBEdit13");
      UserType(f, "DBEdit13", q);
      UserFocus(f, "DBEdit3");
      GravaSemAviso(f);
    });
    Percorre(script);
    Confere({{"SELECT (SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM) || '/' || COUNT(*) || '/' || MIN(CODIGO_BEM) "
              "|| '/' || MAX(CODIGO_BEM) FROM TALVO_FIS.BEM B WHERE EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA_BEM U "
              "WHERE U.ID_BEM = B.ID_BEM)",
              esperado},
             {"SELECT COUNT(*) FROM TALVO_FIS.BEM", todos}});
    EXPECT_EQ(Orfaos(), "") << "the assets made again leave nothing behind";
  }
}

// ---- scenario 3: the item deleted ---------------------------------------------------------------------

// Ticked and deleted from the record editor: No keeps everything; Yes takes the item with its additions, unit rows,
// locations, CIAP installments, lots, distribution lines, processes and the assets it made in one transaction,
// and no key is left pointing at a row that is gone.
TEST_F(RoteiroItem, ItemExcluidoComDependentes) {
  struct Caso {
    const char* nome;
    std::function<void()> novo;
    const char* antes;
    const char* depois;
  };
  const Caso casos[] = {
      {"lotes e linha", [this] { NovoItemVacina(); },
       "item 1 adicao 1 unidades 0 locais 0 ciap 0 processos 1 lotes 1 linhas 1 bens 0 impostos 1",
       "item 0 adicao 0 unidades 0 locais 0 ciap 0 processos 0 lotes 0 linhas 0 bens 0 impostos 0"},
      {"bens e CIAP", [this] { NovoItemBalanca(); },
       "item 1 adicao 1 unidades 2 locais 1 ciap 48 processos 1 lotes 0 linhas 0 bens 2 impostos 1",
       "item 0 adicao 0 unidades 0 locais 0 ciap 0 processos 0 lotes 0 linhas 0 bens 0 impostos 0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.novo();
    const int item = Item();
    const std::string i = std::to_string(item);
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA, NUMERO_ADICAO) "
         "VALUES (1, " + i + ", 1)");
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA, TIPO, VALOR) "
         "VALUES (1, " + i + ", 'P', 10)");
    if (Valor("SELECT COUNT(*) FROM TALVO_FIS.BEM").AsInteger() > 0)
      Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
           "QUANTIDADE) VALUES (1, " + i + ", 11, 2)");
    EXPECT_EQ(Restos(item), c.antes);
    for (int resposta : {mrNo, mrYes}) {
      TScriptedDriver script;
      script.On(kNota, [](TCustomForm& f) {
        UserClick(f, "b_MarcarTodos");
        UserClick(f, "b_exclui_item");
        UserClick(f, "B_Sair");
      });
      script.Reply(resposta, "Deseja excluir todos os registros selecionados?");
      lista->view_NotasEntradaDblClick(nullptr);
      ASSERT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
      EXPECT_EQ(Restos(item), resposta == mrNo ? c.antes : c.depois);
      EXPECT_EQ(Orfaos(), "");
    }
    for (const char* tabela : {"TALVO_MAT.ITEM_ENTRADA_PROCESSO", "TALVO_MAT.LOTE_VALIDADE",
                               "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "TALVO_FIS.BEM",
                               "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP"})
      Exec(std::string("DELETE FROM ") + tabela);
  }
}



// ---- a failing write at each step ------------------------------------------------------------------------

// Scenario 1 with every write of the distribution line's save-first, of "Adiciona" of the lot and of "&Grava"
// failing in turn: each failure leaves the database as before the step and the editor on the user's item.
TEST_F(RoteiroItem, NovoItemFalhaEmCadaEscrita) {
  const std::vector<std::pair<const char*, const char*>> valores = {
      {"CODIGO_MATERIAL", "7102"}, {"QUANTIDADE_UND", "20"}, {"VALOR_UNITARIO_ITEM", "12,5"},
      {"CODIGO_NATUREZA_OPERACAO", "1556"}};
  int linha = 0, lote = 0, grava = 0;
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On(kItem, [&](TCustomForm& f) {
    DigitaVacina(f);
    linha = FalhaCadaEscrita([&] { UserClick(f, "b_add_obj_custo_empenho"); },
                             [&] { EditorComOsValores(f, valores); });
    lote = FalhaCadaEscrita(
        [&] {
          UserSelectTab(f, "TabLoteValidade");
          UserClick(f, "b_AdicionaLote");
        },
        [&] { EditorComOsValores(f, valores); });
    TQuery& l = *EditorItem().Q_LoteValidade;
    l.Edit();
    l.FieldByName("QUANTIDADE").SetAsFloat(2);
    l.FieldByName("DATA_VALIDADE").SetAsDateTime(platform::Date() + 365);
    l.FieldByName("NUMERO_LOTE_FABRICA").SetAsString("AF2401");
    l.Post();
    grava = FalhaCadaEscrita([&] { UserClick(f, "B_Grava"); }, [&] { EditorComOsValores(f, valores); });
  });
  // the line's own editor and the lookup, once each step went through (their writes are not failed here)
  script.On(kLinha, [](TCustomForm& f) {
    platform::db::FailNthWrite(0);
    LinhaDeDistribuicao(f);
  });
  script.On("F_PesquisaGlobal", [](TCustomForm& f) {
    platform::db::FailNthWrite(0);
    auto& q = *core::F_PesquisaGlobal->Query;
    ASSERT_TRUE(q.Locate(q.Fields(0).FieldName(), Variant(71022)));
    UserClick(f, "B_OK");
  });
  Percorre(script);
  EXPECT_GE(linha, 1) << "the item stored first";
  EXPECT_GE(lote, 1);
  EXPECT_GE(grava, 3) << "the item, the header's totals, the taxes";
  Confere({{"SELECT COUNT(*) || '/' || MAX(QUANTIDADE_UND) || '/' || MAX(VALOR_MERCADORIA) " DO_ITEM, "1/20/250"},
           {"SELECT COUNT(*) || '/' || SUM(VALOR) " DAS_LINHAS, "1/250"},
           {"SELECT COUNT(*) || '/' || SUM(QUANTIDADE) FROM TALVO_MAT.LOTE_VALIDADE", "1/2"},
           {"SELECT COUNT(*) || '/' || MAX(BASE_CALCULO) FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
            "WHERE SEQUENCIAL_NOTA_ENTRADA = 1011",
            "1/250"}});
}


// Scenario 2's save and the asset item's CIAP installments and save, every write failing in turn.
TEST_F(RoteiroItem, EdicaoEBensFalhamEmCadaEscrita) {
  NovoItemVacina();
  int edicao = 0;
  {
    TScriptedDriver script;
    script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_modifica_item"); });
    script.On(kItem, [&](TCustomForm& f) {
      UserType(f, "DBEdit13", "30");
      UserType(f, "DBEdit3", "12");
      UserFocus(f, "DBEdit13");
      TQuery& l = *EditorItem().Q_LoteValidade;
      l.Edit();
      l.FieldByName("QUANTIDADE").SetAsFloat(3);
      l.Post();
      edicao = FalhaCadaEscrita([&] { UserClick(f, "B_Grava"); }, [&] {
        EditorComOsValores(f, {{"QUANTIDADE_UND", "30"}, {"VALOR_UNITARIO_ITEM", "12"}, {"VALOR_MERCADORIA", "360"}});
      });
    });
    Percorre(script);
  }
  EXPECT_GE(edicao, 3);
  EXPECT_EQ(Valor("SELECT QUANTIDADE_UND || '/' || VALOR_MERCADORIA " DO_ITEM).AsString(), "30/360");

  // the asset item on an invoice of its own category
  Exec("DELETE FROM TALVO_MAT.LOTE_VALIDADE");
  Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA");
  Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1011");
  Categoria(72);
  int parcelas = 0, grava = 0;
  const std::vector<std::pair<const char*, const char*>> valores = {
      {"CODIGO_MATERIAL", "7103"}, {"QUANTIDADE_UND", "2"}, {"VALOR_BASE_CIAP_BEM", "5400"},
      {"DESCRICAO_BEM", "BALANÇA RODOVIÁRIA 80 T"}};
  TScriptedDriver script;
  script.On(kNota, [](TCustomForm& f) { UserClick(f, "b_add_item"); });
  script.On(kItem, [&](TCustomForm& f) {
    DigitaBalanca(f);
    parcelas = FalhaCadaEscrita([&] { UserClick(f, "bGerarParcelas"); }, [&] { EditorComOsValores(f, valores); });
    grava = FalhaCadaEscrita([&] { UserClick(f, "B_Grava"); }, [&] { EditorComOsValores(f, valores); });
  });
  Percorre(script);
  EXPECT_GE(parcelas, 3) << "the item and its assets, the installments";
  EXPECT_GE(grava, 3);
  Confere({{"SELECT COUNT(*) FROM TALVO_FIS.BEM", "2"},
           {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM", "2"},
           {"SELECT COUNT(*) || '/' || SUM(VALOR) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "48/5400"}});
}

// The delete of an item with its dependants, every write failing in turn: the item and all its rows stay until
// the delete goes through whole.
TEST_F(RoteiroItem, ExclusaoFalhaEmCadaEscrita) {
  NovoItemBalanca();
  const std::string i = std::to_string(Item());
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA, NUMERO_ADICAO) "
       "VALUES (1, " + i + ", 1)");
  Exec("INSERT INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
       "QUANTIDADE) VALUES (1, " + i + ", 11, 2)");
  int falhas = 0;
  TScriptedDriver script;
  script.On(kNota, [&](TCustomForm& f) {
    falhas = FalhaCadaEscrita(
        [&] {
          UserClick(f, "b_MarcarTodos");  // a failure at the taxes, after the rows went, drops the ticks
          TScriptedDriver pergunta;
          pergunta.Reply(mrYes, "Deseja excluir todos os registros selecionados?");
          UserClick(f, "b_exclui_item");
        },
        [&] {
          EXPECT_EQ(Itens().RecordCount(), 1) << "the item listed again";
          EXPECT_EQ(Campo("SEQUENCIAL_ITEM_ENTRADA"), i);
        });
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  ASSERT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  EXPECT_GE(falhas, 5) << "the item, its additions, unit rows, locations, installments, the taxes";
  EXPECT_EQ(Restos(std::stoi(i)),
            "item 0 adicao 0 unidades 0 locais 0 ciap 0 processos 0 lotes 0 linhas 0 bens 0 impostos 0");
  EXPECT_EQ(Orfaos(), "");
}

#undef DO_ITEM
#undef DAS_LINHAS

}  // namespace
}  // namespace entry_invoice
