// Transferencia_test.cpp - the transfer of shipped products as a clerk works
// it: both orders and items typed, boxes moved with the buttons, between the
// local database and the master's; the missing-product list, the control
// rows, the cancellation and undo modes, and every write of a transfer failed
// in turn (both databases as before, replication off on both sides).
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"

#include "edoc/tests/ExpedicaoSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <regex>
#include <set>
#include <string>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

constexpr const char* kTodas = "Deseja transferir todas caixas";
constexpr const char* kSelecionadas = "Deseja transferir as caixas selecionadas";

class Transferencia : public teste::ExpedicaoSuite {
 protected:
  /// Origin `o` with items o*10+1 (ALCATRA: C1, C2) and o*10+2 (PICANHA: C3); destination `d`
  /// with items d*10+1 (ALCATRA) and, unless `semPicanha`, d*10+2 (PICANHA), no boxes.
  void monta(int o, bool oMaster, int d, bool dMaster, bool semPicanha = false) {
    pedido(o, oMaster);
    item(o, o * 10 + 1, 9711, oMaster);
    item(o, o * 10 + 2, 9712, oMaster);
    caixa(o * 10 + 1, o * 10 + 1, std::to_string(o) + "-C1", 9711, oMaster);
    caixa(o * 10 + 2, o * 10 + 1, std::to_string(o) + "-C2", 9711, oMaster);
    caixa(o * 10 + 3, o * 10 + 2, std::to_string(o) + "-C3", 9712, oMaster);
    pedido(d, dMaster);
    item(d, d * 10 + 1, 9711, dMaster);
    if (!semPicanha) item(d, d * 10 + 2, 9712, dMaster);
  }
  /// Both orders typed with all their items (0), the focus moved on so that both lists open.
  static void digita(TCustomForm& f, int o, int d) {
    UserType(f, "nedtPedOrigem", std::to_string(o));
    UserType(f, "Edt_ItemOrigem", "0");
    UserType(f, "nedtPedDestino", std::to_string(d));
    UserType(f, "Edt_ItemDestino", "0");
    UserFocus(f, "nedtPedOrigem");
  }
  /// The form free-standing on the two orders (all items), `acao` on it, then closed.
  void naTela(int o, int d, const std::function<void(TCustomForm&, TScriptedDriver&)>& acao) {
    TScriptedDriver script;
    script.On("F_ExportacaoProdutosExpedidos", [&](TCustomForm& f) {
      digita(f, o, d);
      acao(f, script);
      UserClick(f, "B_Sair");
    });
    auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
    t->ShowModal();
    delete t;
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  static void todas(TCustomForm& f, TScriptedDriver& s) {
    s.Reply(mrYes, kTodas);
    UserClick(f, "btnOrigemDestinoTodos");
  }
  int replicacao(const char* chave) {
    const Variant v = session->State(chave);
    return v.IsClear() ? 0 : v.AsInteger();
  }
};

// Every box moves between the two databases each way, the receiving items are
// recounted and marked shipped there, one control row per box stays local;
// the replication switch is on around each box's writes on the side(s) the
// move's statement turns it on (both for a copy, the master's for a master
// update, none for a local update) and off on both sides afterwards.
TEST_F(Transferencia, QuatroCaminhos) {
  const struct {
    const char* nome;
    bool oMaster, dMaster;
    const char* replicacaoNasEscritas;  ///< "local/master" while a box is written
  } casos[] = {{"local para local", false, false, "0/0"},
               {"local para master", false, true, "1/1"},
               {"master para local", true, false, "1/1"},
               {"master para master", true, true, "0/1"}};
  int o = 9701;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int d = o + 1;
    monta(o, c.oMaster, d, c.dMaster);
    std::set<std::string> estados;
    {
      teste::Escuta escuta(*session, "ITEM_PEDIDO_LOTE", [&](const std::string& sql) {
        static const std::regex escrita(
            R"(^\s*(INSERT\s+INTO|DELETE\s+FROM|UPDATE)\s+"?TALVO_VEN(_MASTER)?__ITEM_PEDIDO_LOTE\b)",
            std::regex::icase);
        if (std::regex_search(sql, escrita))
          estados.insert(std::to_string(replicacao("REPLICACAO")) + "/" +
                         std::to_string(replicacao("REPLICACAO_MASTER")));
      });
      naTela(o, d, todas);
    }
    EXPECT_EQ(estados, std::set<std::string>{c.replicacaoNasEscritas});
    const std::string p = std::to_string(o) + "-";
    EXPECT_EQ(caixas(o, c.oMaster), "");
    EXPECT_EQ(caixas(d, c.dMaster), p + "C1," + p + "C2," + p + "C3");
    EXPECT_EQ(Valor("SELECT QUANTIDADE_EXPEDIDA || '/' || EXPEDIDO FROM TALVO_VEN.ITEM_PEDIDO" + l(c.dMaster) +
                    " WHERE SEQUENCIAL_ITEM_PEDIDO = :i",
                    {{"i", Variant(d * 10 + 1)}})
                  .AsString(),
              "2/1");
    // a box copied to the other database keeps its number and product, and is released there
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO_LOTE" + l(c.dMaster) +
                    " WHERE NUMERO_CAIXA = :n AND SEQUENCIAL_PRODUTO = 9712 AND PESO = 10 AND LIBERADO = :lib",
                    {{"n", Variant(p + "C3")}, {"lib", Variant(c.oMaster == c.dMaster ? 0 : 1)}})
                  .AsInteger(),
              1);
    EXPECT_NE(controles().find(p + "C3:" + std::to_string(o) + ">" + std::to_string(d)), std::string::npos)
        << controles();
    EXPECT_EQ(replicacao("REPLICACAO"), 0);
    EXPECT_EQ(replicacao("REPLICACAO_MASTER"), 0);
    o += 10;
  }
}

// A product the destination lacks: its boxes stay, listed once for consecutive boxes, and no control
// row is written for the boxes that moved.
TEST_F(Transferencia, ProdutoFaltanteListadoUmaVezSemControle) {
  monta(9701, false, 9702, false, true);
  caixa(97014, 97012, "9701-C4", 9712);
  naTela(9701, 9702, [](TCustomForm& f, TScriptedDriver& s) {
    s.Reply(mrYes, kTodas)
        .Reply(mrOk, "Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
                     "00097002 - PICANHA");
    UserClick(f, "btnOrigemDestinoTodos");
  });
  EXPECT_EQ(caixas(9701), "9701-C3,9701-C4");
  EXPECT_EQ(caixas(9702), "9701-C1,9701-C2");
  EXPECT_EQ(controles(), "");
}

// Two boxes chosen by hand each get a control row; moved back, none is left.
TEST_F(Transferencia, IdaEVoltaNaoDeixaControle) {
  monta(9701, false, 9702, true);
  naTela(9701, 9702, [](TCustomForm& f, TScriptedDriver& s) {
    UserClickCell(f, "cxGridOrigem", 1, 0);
    UserClickCell(f, "cxGridOrigem", 2, 0, ssCtrl);
    s.Reply(mrYes, kSelecionadas);
    UserClick(f, "btnOrigemDestino");
  });
  EXPECT_EQ(caixas(9702, kMaster), "9701-C1,9701-C2");
  EXPECT_EQ(controles(), "9701-C1:9701>9702,9701-C2:9701>9702");
  naTela(9701, 9702, [](TCustomForm& f, TScriptedDriver& s) {
    s.Reply(mrYes, kTodas);
    UserClick(f, "btnDestinoOrigemTodos");
  });
  EXPECT_EQ(caixas(9701), "9701-C1,9701-C2,9701-C3");
  EXPECT_EQ(controles(), "");
}

// The manager's work set (key 1) survives a transfer.
TEST_F(Transferencia, ListaDoGerenciadorIntacta) {
  monta(9701, false, 9702, false);
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 4242)");
  naTela(9701, 9702, todas);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = 4242").AsInteger(), 1);
}

TEST_F(Transferencia, PedidosRecusados) {
  pedido(9701);
  pedido(9703, false, "F");
  const struct {
    const char* nome;
    const char* campo;
    const char* valor;
    const char* mensagem;
  } casos[] = {
      {"origem faturada", "nedtPedOrigem", "9703", "Pedido Inexistente ou já Faturado!"},
      {"origem inexistente", "nedtPedOrigem", "9799", "Pedido Inexistente ou já Faturado!"},
      {"destino faturado", "nedtPedDestino", "9703", "Pedido Inexistente, Cancelado ou já Faturado!"},
      {"ambos vazios", "nedtPedDestino", "", "Pedido de Origem e Destino iguais, verifique!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver script;
    script.On("F_ExportacaoProdutosExpedidos", [&](TCustomForm& f) {
      script.Reply(mrOk, c.mensagem);
      UserType(f, c.campo, c.valor);
      try {
        UserFocus(f, "Edt_ItemOrigem");
      } catch (const platform::EAbort&) {
        // the refusal stops the exit, as the application lets it pass
      }
      UserClick(f, "B_Sair");
    });
    auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
    t->ShowModal();
    delete t;
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
}

// Cancellation mode without composite or similar products: every box moves at show, without a
// question, and the flag says none is left; the undo brings them back.
TEST_F(Transferencia, CancelamentoAutomaticoEDesfazer) {
  monta(9701, false, 9702, true);
  {
    TScriptedDriver script;
    script.On("F_ExportacaoProdutosExpedidos", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
    t->SetarPedidoOrigemDestino(9701, 9702);
    EXPECT_TRUE(t->vFinalizadaTransferencia);
    delete t;
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  EXPECT_EQ(caixas(9702, kMaster), "9701-C1,9701-C2,9701-C3");
  auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
  EXPECT_TRUE(t->DesfazerTransferenciaPedidoOrigemDestino(9701, 9702));
  delete t;
  EXPECT_EQ(caixas(9701), "9701-C1,9701-C2,9701-C3");
  EXPECT_EQ(caixas(9702, kMaster), "");
  EXPECT_EQ(controles(), "");
}

// Manual mode (a similar product on the origin): nothing moves at show, the flag stays false, and an
// undo while the destination holds boxes is refused.
TEST_F(Transferencia, CancelamentoManualEDesfazerRecusado) {
  monta(9701, false, 9702, false);
  Exec("INSERT INTO TALVO_VEN.GRUPO_PRODUTO (SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (9712, 9711)");
  caixa(97029, 97021, "9702-X", 9711);
  {
    TScriptedDriver script;
    script.On("F_ExportacaoProdutosExpedidos", [](TCustomForm& f) {
      EXPECT_TRUE(FindOn(f, "Edt_ItemOrigem").InheritsFrom("TEdit"));
      EXPECT_TRUE(static_cast<TControl&>(FindOn(f, "Edt_ItemOrigem")).Enabled());
      UserClick(f, "B_Sair");
    });
    auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
    t->SetarPedidoOrigemDestino(9701, 9702);
    EXPECT_FALSE(t->vFinalizadaTransferencia);
    delete t;
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  EXPECT_EQ(caixas(9701), "9701-C1,9701-C2,9701-C3");
  TScriptedDriver script;
  script.Reply(mrOk, "restaram itens da expedição pra serem transferidos para o Pedido de Destino");
  auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
  EXPECT_FALSE(t->DesfazerTransferenciaPedidoOrigemDestino(9701, 9702));
  delete t;
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A statement failing inside the copy to the master (its id already taken there): the replication switch
// is turned off on both sides by the block's handler, and the transfer rolls back whole.
TEST_F(Transferencia, FalhaNoBlocoDesligaReplicacao) {
  monta(9701, false, 9702, true);
  const int proximo = Valor("SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER FROM DUAL").AsInteger() + 2;
  caixa(proximo, 97021, "OCUPADA", 9711, kMaster);
  TScriptedDriver script;
  script.On("F_ExportacaoProdutosExpedidos", [&](TCustomForm& f) {
    digita(f, 9701, 9702);
    script.Reply(mrYes, kTodas);
    EXPECT_ANY_THROW(UserClick(f, "btnOrigemDestinoTodos"));
    UserClick(f, "B_Sair");
  });
  auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
  t->ShowModal();
  delete t;
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(replicacao("REPLICACAO"), 0);
  EXPECT_EQ(replicacao("REPLICACAO_MASTER"), 0);
  EXPECT_EQ(caixas(9701), "9701-C1,9701-C2,9701-C3");
  EXPECT_EQ(caixas(9702, kMaster), "OCUPADA");
  EXPECT_EQ(controles(), "");
}

// Each write of a transfer failed in turn, on each of the four ways: both databases as before, no
// control row, replication off on both sides; past the last write the transfer goes through.
TEST_F(Transferencia, FalhaEmCadaEscrita) {
  const struct {
    const char* nome;
    bool oMaster, dMaster;
  } casos[] = {{"local para local", false, false},
               {"local para master", false, true},
               {"master para local", true, false},
               {"master para master", true, true}};
  int o = 9701;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int d = o + 1;
    monta(o, c.oMaster, d, c.dMaster);
    const std::string p = std::to_string(o) + "-";
    const std::string todas = p + "C1," + p + "C2," + p + "C3";
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      bool falhou = false;
      TScriptedDriver script;
      script.AutoOk = true;
      script.On("F_ExportacaoProdutosExpedidos", [&](TCustomForm& f) {
        digita(f, o, d);
        script.Reply(mrYes, kTodas);
        platform::db::FailNthWrite(n);
        try {
          UserClick(f, "btnOrigemDestinoTodos");
        } catch (const std::exception&) {
          falhou = true;
        }
        platform::db::FailNthWrite(0);
        UserClick(f, "B_Sair");
      });
      auto* t = Create<TF_ExportacaoProdutosExpedidos>(nullptr);
      t->ShowModal();
      delete t;
      EXPECT_EQ(replicacao("REPLICACAO"), 0);
      EXPECT_EQ(replicacao("REPLICACAO_MASTER"), 0);
      if (!falhou) {
        EXPECT_EQ(caixas(d, c.dMaster), todas);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_VEN.CONTROLE_ETIQUETA").AsInteger(), 3);
        EXPECT_GT(n, 3);
        break;
      }
      EXPECT_EQ(caixas(o, c.oMaster), todas);
      EXPECT_EQ(caixas(d, c.dMaster), "");
      EXPECT_EQ(controles(), "");
      ASSERT_LT(n, 80);
    }
    Exec("DELETE FROM TALVO_VEN.CONTROLE_ETIQUETA");
    o += 10;
  }
}

}  // namespace
}  // namespace edoc
