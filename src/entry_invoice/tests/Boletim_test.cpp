// Boletim_test.cpp - the return occurrence reports of an entry invoice:
// adding and removing reports with their product totals, the lookup's
// reports, the links' failure roads and the card-paid rule.
//
// Invoice 1010 (company 1, customer 20 JOAO DA SILVA, a customer's return)
// in a category that asks for reports and updates their flag. Reports of
// customer 20: 501 (10 KG at 2.50, 4 without unit at 1.00, two single units
// at 0.004: 25 + 4 + 0.01 = 29.01), 502 (2 units at 10.00 = 20.00), 503 (a
// card-paid order, 1 unit at 5.00), 504 (no items), 505 (linked to 1001);
// 506 of customer 21, whose head office is customer 20's CNPJ (1 at 7.00);
// 507 of customer 22 (1 at 9.00), another customer.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <string>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

constexpr const char* kEditor = "F_Nota_Entrada_Detalhe_Novo";

class Boletim : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITAR_BOLETIM_OCORRENCIA = 1, IMPRIME_NOTA_DEVOLUCAO = 0 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3");
    Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_NOVA_DEV_FINANCEIRA = TRUNC(SYSDATE) - 10");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 0, VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
    Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, CGC_MATRIZ) "
         "SELECT 21, 'JOAO DA SILVA FILIAL', '99', 'MS', '12345678909' FROM DUAL UNION ALL "
         "SELECT 22, 'OUTRO CLIENTE', '88', 'MS', NULL FROM DUAL");
    Exec("UPDATE TALVO_FIN.CLIENTE SET ID_ENTIDADE = 120 WHERE CODIGO_CLIENTE IN (21, 22)");
    Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
         "SELECT 1, 'CARTÃO', 'CT' FROM DUAL UNION ALL SELECT 2, 'BOLETO', 'BL' FROM DUAL");
    Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) "
         "SELECT 70, 70, 2 FROM DUAL UNION ALL SELECT 73, 73, 1 FROM DUAL");
    for (int b : {501, 502, 503, 504, 505, 506, 507}) {
      const int cliente = b == 506 ? 21 : b == 507 ? 22 : 20;
      const int pedido = b == 503 ? 73 : 70;
      Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, DATA, SEQUENCIAL_PEDIDO, "
           "CODIGO_CLIENTE, CODIGO_EMPRESA, GERA_RECEPCAO_FISICA, OPERACAO, NOTA_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) "
           "VALUES (:b, TRUNC(SYSDATE), :p, :c, 1, 0, 'I', :n, :e)",
           {{"b", Variant(b)}, {"p", Variant(pedido)}, {"c", Variant(cliente)},
            {"n", Variant(b == 505 ? 1 : 0)}, {"e", b == 505 ? Variant(1001) : Variant::Null()}});
    }
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
         "SELECT 1, 1, 3001, 70 FROM DUAL UNION ALL SELECT 2, 1, 3002, 73 FROM DUAL");
    int id = 0;
    auto item = [&](int bo, int produto, const char* unidade, double peso, double qtde, double preco) {
      Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
           "ID_BOLETIM_OCORRENCIA_DEV, CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, "
           "VALOR_UNITARIO) VALUES (:i, :b, :p, :p, :u, :w, :q, :v)",
           {{"i", Variant(++id)}, {"b", Variant(bo)}, {"p", Variant(produto)},
            {"u", *unidade ? Variant(unidade) : Variant::Null()}, {"w", Variant(peso)}, {"q", Variant(qtde)},
            {"v", Variant(preco)}});
    };
    item(501, 1, "KG", 10, 99, 2.5);
    item(501, 2, "", 4, 99, 1);
    item(501, 3, "UN", 50, 1, 0.004);
    item(501, 3, "UN", 50, 1, 0.004);
    item(502, 1, "UN", 0, 2, 10);
    item(503, 1, "UN", 0, 1, 5);
    item(505, 1, "UN", 0, 1, 5);
    item(506, 1, "UN", 0, 1, 7);
    item(507, 1, "UN", 0, 1, 9);
    lista = NovaLista();
    lista->Show();
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    lista->Free();
    FreeAndNil(core::F_PesquisaGlobal5);
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }

  /// The editor on 1010, `acao` done, then closed.
  void Sessao(TScriptedDriver& script, std::function<void(TCustomForm&)> acao) {
    Q().Close();
    Q().ParamByName("FECHADA").SetAsString("S");
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    script.On(kEditor, [this, acao](TCustomForm& f) {
      acao(f);
      if (!f.Visible()) return;
      // Closed without saving what the action left.
      if (Q().State() == platform::db::TDataSetState::dsEdit) Q().Cancel();
      UserClick(f, "B_Sair");
    });
    editor->HabilitaFornecedorOuCliente(Q().FieldByName("DEVOLUCAO").AsInteger());
    try {
      editor->AlteraRegistro(Q());
    } catch (...) {
      ADD_FAILURE() << TranscriptText();
      throw;
    }
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The lookup's next showing: the report numbers it lists into `vistos`, then `bo` chosen (0: cancelled).
  static TScriptedDriver::Action Escolhe(int bo, std::string* vistos = nullptr,
                                         std::function<void()> antes = {}) {
    return [bo, vistos, antes](TCustomForm& f) {
      TQuery& q = *core::F_PesquisaGlobal5->Query;
      if (vistos) {
        vistos->clear();
        for (q.First(); !q.Eof(); q.Next()) *vistos += (vistos->empty() ? "" : ";") + q.Fields(0).AsString();
      }
      if (antes) antes();
      if (!bo || !q.Locate("Número", Variant(bo))) return UserClick(f, "B_Cancela");
      UserClick(f, "B_OK");
    };
  }
  /// "Adiciona" clicked, `bo` chosen in the lookup (the driver nested for this click).
  void Adiciona(TCustomForm& f, int bo, std::string* vistos = nullptr, std::function<void()> antes = {}) {
    TScriptedDriver lookup;
    lookup.On("F_PesquisaGlobal5", Escolhe(bo, vistos, std::move(antes)));
    try {
      UserClick(f, "SpeedButton8");
    } catch (const platform::EAbort&) {
    }
    EXPECT_TRUE(lookup.Done()) << lookup.Pending() << lookup.Error();
  }
  std::string Vinculo(int bo) {
    return Valor("SELECT NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') || '/' || NOTA_ENTRADA FROM "
                 "TALVO_VEN.BOLETIM_OCORRENCIA_DEV WHERE ID_BOLETIM_OCORRENCIA_DEV = :b",
                 {{"b", Variant(bo)}})
        .AsString();
  }
  std::string Totais() {
    return Q().FieldByName("TOTAL_PRODUTOS").AsString() + "/" + Q().FieldByName("VALOR_TOTAL").AsString();
  }
  std::string TotaisGravados() {
    return Valor("SELECT TOTAL_PRODUTOS || '/' || VALOR_TOTAL || '/' || CODIGO_CLIENTE FROM TALVO_MAT.NOTA_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = 1010").AsString();
  }
  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// The first report sets the totals and is saved with its link; a second adds its total; removing
// takes it back; the lookup offers the free reports of the customer and its head office only.
TEST_F(Boletim, AddingAndRemovingReports) {
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    ASSERT_TRUE(editor->GroupBox6->Visible());
    ASSERT_TRUE(editor->SpeedButton8->Enabled());
    std::string vistos;
    Adiciona(f, 501, &vistos);
    EXPECT_EQ(vistos, "501;502;503;504;506") << "free reports of the customer and of its head office's CNPJ";
    EXPECT_EQ(Totais(), "29,01/29,01");
    EXPECT_EQ(Vinculo(501), "1010/1");
    EXPECT_EQ(TotaisGravados(), "29,01/29,01/20") << "saved with the link";
    EXPECT_EQ(editor->Q_BO->RecordCount(), 1);
    EXPECT_EQ(editor->Q_BO->FieldByName("NF").AsString(), "3001");
    EXPECT_TRUE(editor->cxDB_RegraFinanceira->Enabled()) << "a report paid by slip";
    Adiciona(f, 502, &vistos);
    EXPECT_EQ(vistos, "502;503;504;506");
    EXPECT_EQ(Totais(), "49,01/49,01");
    EXPECT_EQ(Vinculo(502), "1010/1");
    // Removing the selected (first) report.
    ASSERT_TRUE(editor->Q_BO->Locate("ID_BOLETIM_OCORRENCIA_DEV", Variant(501)));
    TScriptedDriver pergunta;
    pergunta.Reply(mrYes, "Deseja excluir o registro selecionado?");
    UserClick(f, "SpeedButton9");
    EXPECT_TRUE(pergunta.Done()) << pergunta.Pending();
    EXPECT_EQ(Totais(), "20/20");
    EXPECT_EQ(Vinculo(501), "-/0");
    EXPECT_EQ(editor->Q_BO->RecordCount(), 1);
    pergunta.Reply(mrYes, "Deseja excluir o registro selecionado?");
    UserClick(f, "SpeedButton9");
    EXPECT_EQ(Totais(), "0/0") << "removing the only report";
    EXPECT_EQ(editor->Q_BO->RecordCount(), 0);
    UserClick(f, "B_Grava");
  });
  EXPECT_EQ(TotaisGravados(), "0/0/20");
}

// A report of a card-paid order forces the refund rule and locks it; one without items is refused.
TEST_F(Boletim, CardPaidAndWithoutItems) {
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    ClearTranscript();
    Adiciona(f, 504);
    EXPECT_EQ(Mensagens(), "Não foram encontrados itens para este B.O. selecionado ! Favor verificar este B.O. \n");
    EXPECT_EQ(Vinculo(504), "-/0");
    EXPECT_EQ(editor->Q_BO->RecordCount(), 0);
    ASSERT_TRUE(editor->GRB_RegraFinanceira->Visible());
    Adiciona(f, 503);
    EXPECT_EQ(Q().FieldByName("REGRA_FINANCEIRA_DEVOLUCAO").AsString(), "R");
    EXPECT_EQ(editor->cxDB_RegraFinanceira->ItemIndex(), 0);
    EXPECT_FALSE(editor->cxDB_RegraFinanceira->Enabled());
    EXPECT_TRUE(editor->VerificaBOPedidoCartao(1010));
    // A tab change sets the screen again: the rule stays locked.
    UserSelectTab(f, "tabAnexos");
    UserSelectTab(f, "TabSheetItens");
    EXPECT_FALSE(editor->cxDB_RegraFinanceira->Enabled());
    UserClick(f, "B_Grava");
  });
  // Shown again, the rule stays locked.
  TScriptedDriver again;
  Sessao(again, [&](TCustomForm&) { EXPECT_FALSE(editor->cxDB_RegraFinanceira->Enabled()); });
}

// The link fails at each of its writes: totals, customer and link stay as they were.
TEST_F(Boletim, FailedFirstLinkLeavesAllAsItWas) {
  const std::string antes = TotaisGravados();
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    TScriptedDriver script;
    Sessao(script, [&](TCustomForm& f) {
      ClearTranscript();
      Adiciona(f, 506, nullptr, [n] { platform::db::FailNthWrite(n); });
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Mensagens().rfind("Problemas ao adicionar o B.O.! ", 0), 0u) << Mensagens();
      EXPECT_EQ(Vinculo(506), "-/0");
      EXPECT_EQ(Totais(), "0/0");
      EXPECT_EQ(Q().FieldByName("CODIGO_CLIENTE").AsInteger(), 20) << "not the report's customer 21";
      EXPECT_EQ(editor->Q_BO->RecordCount(), 0);
    });
    EXPECT_EQ(TotaisGravados(), antes);
  }
}

// A report another invoice took while the lookup was open is not taken over.
TEST_F(Boletim, ReportLinkedMeanwhileIsNotTakenOver) {
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    Adiciona(f, 501);
    ClearTranscript();
    Adiciona(f, 502, nullptr, [&] {
      Exec("UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = 1001, NOTA_ENTRADA = 1 "
           "WHERE ID_BOLETIM_OCORRENCIA_DEV = 502");
    });
    EXPECT_EQ(Mensagens(),
              "Problemas ao adicionar o B.O.! O B.O. 502 já está vinculado a outra nota de entrada.\n");
    EXPECT_EQ(Vinculo(502), "1001/1");
    EXPECT_EQ(Totais(), "29,01/29,01");
    UserClick(f, "B_Grava");
  });
}

// A customer CNPJ with quotes and SQL is a value: it finds only what it names.
TEST_F(Boletim, QuotedCnpjIsAValue) {
  Exec("UPDATE TALVO_FIN.CLIENTE SET CGC = 'X'' OR ''1''=''1' WHERE CODIGO_CLIENTE = 20");
  Exec("UPDATE TALVO_FIN.CLIENTE SET CGC_MATRIZ = 'X'' OR ''1''=''1' WHERE CODIGO_CLIENTE = 21");
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_EQ(Q().FieldByName("CGC_CLIENTE").AsString(), "X' OR '1'='1");
    std::string vistos;
    Adiciona(f, 0, &vistos);
    EXPECT_EQ(vistos, "501;502;503;504;506") << "507 (another customer) not listed";
  });
}

// Without the right to delete, removing does nothing.
TEST_F(Boletim, NoDeleteRemovesNothing) {
  Exec("UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = 1010, NOTA_ENTRADA = 1 "
       "WHERE ID_BOLETIM_OCORRENCIA_DEV = 502");
  Restringe(false, false, true);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm&) {
    ASSERT_EQ(editor->Q_BO->RecordCount(), 1);
    EXPECT_FALSE(editor->SpeedButton9->Enabled());
    EXPECT_FALSE(editor->ExcluiBO->Enabled);
    editor->SpeedButton9->SetEnabled(true);
    editor->SpeedButton9Click(editor);
    EXPECT_EQ(Vinculo(502), "1010/1");
  });
}

}  // namespace
}  // namespace entry_invoice
