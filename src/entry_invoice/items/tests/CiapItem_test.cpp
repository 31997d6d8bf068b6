// CiapItem_test.cpp - an asset item's CIAP installments: generation for
// operations A and T through the scripted modal driver, the sum check as a
// case table on an item whose editor was never shown, the silent save's
// credit rule, unticking with failing writes, the delete in the caller's
// transaction.
#include "entry_invoice/items/tests/DialogosItem.h"
#include "entry_invoice/items/tests/ItensSuite.h"
#include "entry_invoice/items/tests/ParcelasCiap.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";

class CiapItem : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Operacao("A");
    editor = NovoEditor();
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    if (editor) editor->Free();
    ItensSuite::TearDown();
  }

 public:
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  void Operacao(const char* op) {
    Exec(std::string("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = 1, "
                     "OPERACAO_CONTROLE_PATRIMONIAL = '") +
         op + "' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
  }
  /// Item 1 of material 9 with the CIAP credit ticked; extra is ", COL = value ...".
  void ItemCiap(double credito, const std::string& extra = "") {
    Item(1, 9, 9,
         ", QUANTIDADE_UND = 1, QUANTIDADE_CONVERSAO = 1, VALOR_UNITARIO_ITEM = 1000, GERAR_CIAP_BEM = 1, "
         "VALOR_BASE_CIAP_BEM = " +
             std::to_string(credito) + extra);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  }
  void Parcelas(const std::vector<double>& valores) {
    GravaParcelas([this](const std::string& sql) { Exec(sql); }, valores);
  }
  /// The stored installments' values in order.
  std::vector<double> Armazenadas() {
    std::vector<double> r;
    const int n = Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 1")
                      .AsInteger();
    for (int k = 1; k <= n; ++k)
      r.push_back(Valor("SELECT VALOR FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 1 "
                        "AND NUMERO_PARCELA = " +
                        std::to_string(k))
                      .AsFloat());
    return r;
  }
  void Sessao(TScriptedDriver& script, const TScriptedDriver::Action& acao) {
    script.On(kItem, acao);
    script.On(kItem, [this, &script](TCustomForm& f) { SaiSemGravar(script, f, Q()); });
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

// Operation A, credit 100: 48 installments of the value shown (2.083), the last taking the rest.
TEST_F(CiapItem, GeracaoOperacaoA) {
  ItemCiap(100, ", NUMERO_PARCELA_CIAP_BEM = 48");
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_FALSE(editor->cbNumeroParcela->Visible());
    EXPECT_DOUBLE_EQ(Q().FieldByName("NUMERO_PARCELA_CIAP_BEM").AsFloat(), 48);
    UserClick(f, "bGerarParcelas");
    EXPECT_EQ(editor->edtValorParcela->Text(), "2,083");
    EXPECT_EQ(editor->Q_CiapBem->RecordCount(), 48);
    EXPECT_TRUE(editor->validaSomaParcelaCIAPBem());
  });
  const std::vector<double> p = Armazenadas();
  ASSERT_EQ(p.size(), 48u);
  EXPECT_DOUBLE_EQ(p[0], 2.083);
  EXPECT_DOUBLE_EQ(p[46], 2.083);
  EXPECT_NEAR(p[47], 2.099, 1e-9);
  EXPECT_DOUBLE_EQ(ColunaItem(1, "NUMERO_PARCELA_CIAP_BEM").AsFloat(), 48);
}

// Operation T: ticking clears the count; a typed value stays; one whose first N - 1 installments
// reach the credit is refused by the database and nothing is written.
TEST_F(CiapItem, GeracaoOperacaoT) {
  Operacao("T");
  ItemCiap(100);
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm& f) {
    EXPECT_TRUE(editor->cbNumeroParcela->Visible());
    EXPECT_TRUE(Q().FieldByName("NUMERO_PARCELA_CIAP_BEM").IsNull());
    ClearTranscript();
    ClicaPodendoRecusar(f, "bGerarParcelas");
    EXPECT_EQ(MensagensMostradas(), "O número de parcelas do CIAP deve ser informado. Por favor verifique!");
    UserSelect(f, "cbNumeroParcela", 10);
    EXPECT_EQ(editor->edtValorParcela->Text(), "10,000");
    UserType(f, "edtValorParcela", "12,000");
    EXPECT_THROW(UserClick(f, "bGerarParcelas"), platform::Exception);
    EXPECT_TRUE(Armazenadas().empty());
    EXPECT_TRUE(ColunaItem(1, "NUMERO_PARCELA_CIAP_BEM").IsClear()) << "the first save rolled back too";
    UserType(f, "edtValorParcela", "9,500");
    UserClick(f, "bGerarParcelas");
  });
  const std::vector<double> p = Armazenadas();
  ASSERT_EQ(p.size(), 10u);
  EXPECT_DOUBLE_EQ(p[0], 9.5);
  EXPECT_DOUBLE_EQ(p[8], 9.5);
  EXPECT_DOUBLE_EQ(p[9], 14.5);
}

// The check on an item whose editor was never shown: the category is read at the call.
TEST_F(CiapItem, SomaDasParcelas) {
  struct Caso {
    const char* nome;
    std::vector<double> parcelas;
    double numero;
    const char* mensagem;  ///< "" passes
  };
  const std::string aba = " \rPor favor, verifique na aba CIAP dentro da aba Patrimônio!";
  const std::string soma = "A Soma das parcelas do CIAP (R$ 100,00) não confere com o valor do Crédito (R$ 100,00). "
                           "\rPor favor, verifique os valores na aba CIAP dentro da aba Patrimônio!";
  const std::string semParcelas = "As parcelas do CIAP não foram geradas." + aba;
  const std::string contagem =
      "A quantidade de parcelas do CIAP não confere com o número de parcelas informado." + aba;
  const Caso casos[] = {
      {"dentro de quatro casas", {50, 50.00004}, 2, ""},
      {"diferença de 0,0001", {50, 50.0001}, 2, soma.c_str()},
      {"sem parcelas", {}, 2, semParcelas.c_str()},
      {"contagem", {100}, 2, contagem.c_str()},
  };
  ItemCiap(100, ", NUMERO_PARCELA_CIAP_BEM = 2");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Parcelas(c.parcelas);
    ClearTranscript();
    EXPECT_EQ(editor->validaSomaParcelaCIAPBem(), std::string(c.mensagem).empty());
    EXPECT_EQ(MensagensMostradas(), c.mensagem);
  }
  Operacao("R");
  EXPECT_TRUE(editor->validaSomaParcelaCIAPBem()) << "operation R has no installments";
}

// The silent save: a credit at or above the unit price is refused; a credit of 0 is no CIAP.
TEST_F(CiapItem, GravacaoSilenciosa) {
  ItemCiap(0, ", VALOR_UNITARIO_ITEM = 0, GERAR_CIAP_BEM = 0");
  TScriptedDriver script;
  Sessao(script, [&](TCustomForm&) {
    Q().FieldByName("DETALHES").SetAsString("ATIVO");
    ClearTranscript();
    editor->GravaItemSemEventos(false);
    EXPECT_EQ(MensagensMostradas(), "");
    EXPECT_EQ(ColunaItem(1, "DETALHES").AsString(), "ATIVO");
    Q().FieldByName("VALOR_UNITARIO_ITEM").SetAsFloat(90);
    Q().FieldByName("VALOR_BASE_CIAP_BEM").SetAsFloat(90);
    EXPECT_THROW(editor->GravaItemSemEventos(false), platform::EAbort);
    EXPECT_EQ(MensagensMostradas(), "ATENÇÃO! O valor ICMS unitário do CIAP 90,00 (Aba Patrimônio) deve ser menor que o "
                           "valor unitário do item 90,00");
    EXPECT_DOUBLE_EQ(ColunaItem(1, "VALOR_UNITARIO_ITEM").AsFloat(), 0);
  });
}

// Unticking while editing saves the item and deletes its installments in one transaction: a failing
// write leaves both as they were.
TEST_F(CiapItem, DesmarcarTudoOuNada) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    ItemCiap(100, ", NUMERO_PARCELA_CIAP_BEM = 2");
    Parcelas({50, 50});
    bool falhou = false;
    TScriptedDriver script;
    Sessao(script, [&](TCustomForm& f) {
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "cbGerarCIAP");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
    });
    const bool apagou = Armazenadas().empty();
    EXPECT_EQ(apagou, ColunaItem(1, "GERAR_CIAP_BEM").AsFloat() == 0) << "item and installments together";
    EXPECT_EQ(apagou, !falhou);
    if (!falhou) break;
    ASSERT_LT(n, 10);
  }
}

// The item delete's step writes in the caller's transaction.
TEST_F(CiapItem, ExclusaoNaTransacaoDoChamador) {
  ItemCiap(100);
  Parcelas({50, 50});
  {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    editor->excluirCiapItem(1);
    EXPECT_TRUE(Armazenadas().empty());
  }
  EXPECT_EQ(Armazenadas().size(), 2u) << "rolled back with the caller";
}

}  // namespace
}  // namespace entry_invoice::teste
