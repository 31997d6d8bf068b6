// DesfazerFaturamento_test.cpp - "Desfazer Faturamento" on manifest 500: the
// selection's checks, the question and the re-delivery question, the
// package's work and refusals, the withheld ICMS-ST control released (a
// re-delivery keeping it), the reclassification webhook told after the row's
// work and its refusal rolling the row back (the landed sender, on a fake
// service, not taking the kind yet), a failure at each write leaving that row
// as it was and the rows before it undone.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/FaturamentoSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/UndoGuard.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Settings.h"
#include "suite/Suite.h"

#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

constexpr const char* kPergunta = "Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?";
constexpr const char* kReentrega =
    "Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?";

class Desfazer : public teste::FaturamentoSuite {
 protected:
  void TearDown() override {
    InstalaPostReclassificacao({});
    platform::db::FailNthWrite(0);
    FaturamentoSuite::TearDown();
  }
  /// Entry invoice `ne` with `quantidade` of material 7101, and a withheld ICMS-ST control `id` of invoice `ns`
  /// on it that used `usadas` of it.
  void controle(int id, int ns, int ne, double usadas, double quantidade = 10) {
    if (Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :ne",
              {{"ne", Variant(ne)}})
            .AsInteger() == 0) {
      Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA) VALUES (:ne, 1)",
           {{"ne", Variant(ne)}});
      Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "QUANTIDADE) VALUES (:ne, :ne, 7101, :q)",
           {{"ne", Variant(ne)}, {"q", Variant(quantidade)}});
    }
    Exec("INSERT INTO TALVO_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, SEQUENCIAL_NOTA_SAIDA, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, UNIDADES_UTILIZADAS, UNIDADES_DISPONIVEIS) "
         "VALUES (:id, :ns, :ne, 7101, :u, 0)",
         {{"id", Variant(id)}, {"ns", Variant(ns)}, {"ne", Variant(ne)}, {"u", Variant(usadas)}});
  }
  /// An invoice of no manifest (`ns`), as another sale that used the same entry.
  void outraVenda(int ns) {
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA) VALUES (:n, 1, :n)",
         {{"n", Variant(ns)}});
  }
  /// Order `id`'s item shipped from a stock account of a product whose batch is of another product: the
  /// manifest has a reclassification. The webhook's API and resource enabled at `url` the first time.
  void reclassificacao(int id, const std::string& url = "http://127.0.0.1:9") {
    if (Valor("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_API").AsInteger() == 0) {
      Exec("INSERT INTO TALVO_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, DESCRICAO) VALUES (4, 'PRODUTO EM PROCESSO')");
      Exec("UPDATE TALVO_MAT.MATERIAL SET ID_TIPO_ITEM_EFD = 4 WHERE CODIGO_MATERIAL = 7102");
      Exec("INSERT INTO TALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA) "
           "VALUES (880, 7121, 1)");
      Exec("INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
           "VALUES (1, 'BrivantaWebhooks', :u, 'api', 'segredo')",
           {{"u", Variant(url + "/")}});
      Exec("INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
           "STORED_PROCEDURE) VALUES (3, 1, 'Reclassificacao', 'reclass')");
    }
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
         "SEQUENCIAL_PRODUTO, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (:id, 71021, :i, :id, 7121, 880)",
         {{"id", Variant(id)}, {"i", Variant(id * 10)}});
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO) "
         "VALUES (:i, :i, 7122)",
         {{"i", Variant(id * 10)}});
  }
  /// How invoice `id` stands: "desfeita" (NF-e gone, invoice 'C', order approved), "intacta", or what it is.
  std::string estado(int id) {
    const int nf = Valor("SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}})
                       .AsInteger();
    const std::string ns = Coluna("SELECT NVL(SITUACAO, '-') || NVL(TO_CHAR(ID_NOTA_FISCAL), '-') FROM "
                                  "TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = " + std::to_string(id));
    const std::string p = Coluna("SELECT SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = " + std::to_string(id));
    if (nf == 0 && ns == "C-" && p == "A") return "desfeita";
    if (nf == 1 && ns == "I" + std::to_string(id) && p == "F") return "intacta";
    return "nf=" + std::to_string(nf) + " ns=" + ns + " pedido=" + p;
  }
  std::string controles() {
    return Coluna("SELECT ID_CONTROLE_ICMSST_RETIDO || ':' || UNIDADES_DISPONIVEIS FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO "
                  "ORDER BY ID_CONTROLE_ICMSST_RETIDO");
  }
  /// Note `id` of the list unticked before the click.
  void desmarca(int id) {
    antesDoClique = [id](TF_eDoc& f) {
      platform::db::TQuery& q = *f.Q_Romaneio;
      ASSERT_TRUE(q.Locate("ID_NOTA_FISCAL", Variant(id)));
      q.Edit();
      q.FieldByName("SEL").SetAsInteger(0);
      q.Post();
    };
  }
  void desfaz(const std::vector<std::pair<int, std::string>>& respostas) { clica("btnDesfazer", respostas); }
};

TEST_F(Desfazer, SelecaoSoDeNotasEmDigitacaoSalvoAsExcecoes) {
  struct Caso {
    const char* nome;
    const char* situacao;
    bool reentrega;
    bool porPedido;
    bool aceita;
  } casos[] = {
      {"em digitação", "D", false, false, true},
      {"autorizada", "A", false, false, false},
      {"em processamento", "P", false, false, false},
      {"autorizada de reentrega", "A", true, false, true},
      {"autorizada faturada por pedido", "A", false, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    tiraNotas({101, 102});
    notaPedido(101, "D");
    notaPedido(102, c.situacao, kBoleto, 100, c.reentrega);
    if (c.porPedido) Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO_FATURADO = 102 WHERE SEQUENCIAL_NOTA_SAIDA = 102");
    if (c.aceita) {
      desfaz({{mrNo, kPergunta}});
    } else {
      desfaz({{mrOk, "Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"}});
    }
    EXPECT_EQ(erro, "");
    EXPECT_EQ(estado(101), "intacta");
  }
  antesDoClique = [](TF_eDoc& f) { UserClick(f, "b_DesmarcarTodos"); };
  desfaz({{mrOk, "Selecione uma nota para prosseguir!"}});
}

// The check speaks of the documents of the tab in front: CT-e on the trip tab, MDF-e on the MDF-e tab.
TEST_F(Desfazer, SelecaoFalaDosDocumentosDaAbaDaFrente) {
  notaPedido(101, "A");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    UserClick(f, "b_DesmarcarTodos");
    platform::db::TQuery& vazia = e.selecionarNFe();
    const struct {
      TTabSheet* aba;
      const char* vazia;
      const char* recusa;
    } casos[] = {
        {e.TabSheetViagem, "Selecione um CTe para prosseguir!",
         "Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"},
        {e.TabSheetMDFe, "Selecione um MDFe para processeguir!",
         "Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!"},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.vazia);
      UserClick(f, "b_DesmarcarTodos");
      e.selecionarNFe();
      c.aba->SetTabVisible(true);
      e.PageControl1->SetActivePage(c.aba);
      script.Reply(mrOk, c.vazia);
      EXPECT_THROW(e.verificaSelecaoFaturamento(vazia), platform::EAbort);
      e.PageControl1->SetActivePage(e.TabSheetRomaneio);
      UserClick(f, "b_SelecionarTodos");
      platform::db::TQuery& autorizada = e.selecionarNFe();
      e.PageControl1->SetActivePage(c.aba);
      script.Reply(mrOk, c.recusa);
      EXPECT_THROW(e.verificaSelecaoFaturamento(autorizada), platform::EAbort);
      c.aba->SetTabVisible(false);
      e.PageControl1->SetActivePage(e.TabSheetRomaneio);
    }
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(situacao(101), "A");
}

TEST_F(Desfazer, DesfazCadaPedidoMarcadoEDevolveOControleDoICMSST) {
  notaPedido(101, "D");
  notaPedido(102, "D");
  notaPedido(103, "D");
  outraVenda(199);
  controle(1, 101, 9001, 4);  // of 10 units, 4 used by 101 and 3 by another sale
  controle(2, 199, 9001, 3);
  controle(3, 102, 9002, 5, 5);  // the only one on its entry: nothing given back
  desmarca(103);
  desfaz({{mrYes, kPergunta}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(estado(101), "desfeita");
  EXPECT_EQ(estado(102), "desfeita");
  EXPECT_EQ(estado(103), "intacta");
  EXPECT_EQ(controles(), "2:7") << "101's and 102's released, the other sale's given back 10 - 3";
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL IN (101, 102)").AsInteger(), 0);
}

TEST_F(Desfazer, ReentregaPerguntaQuandoFaltaNaSelecaoEGuardaOControle) {
  notaPedido(101, "A", kBoleto, 100, true);
  notaPedido(102, "A", kBoleto, 100, true);
  notaPedido(103, "D");
  outraVenda(199);
  controle(1, 101, 9001, 4);
  controle(2, 199, 9001, 3);
  // 102 left out: asked, and No undoes nothing
  desmarca(102);
  desfaz({{mrYes, kPergunta}, {mrNo, kReentrega}});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 500").AsInteger(), 3);
  EXPECT_EQ(estado(103), "intacta");
  // Yes: the re-delivery leaves the manifest with its NF-e, its control rows kept
  desmarca(102);
  desfaz({{mrYes, kPergunta}, {mrYes, kReentrega}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(Coluna("SELECT SEQUENCIAL_NOTA_SAIDA FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 500 "
                   "ORDER BY 1"),
            "102;103");
  EXPECT_EQ(situacao(101), "A");
  EXPECT_EQ(controles(), "1:0;2:0");
  EXPECT_EQ(estado(103), "desfeita");
  // every re-delivery ticked: no second question
  antesDoClique = {};
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 102");
  desfaz({{mrYes, kPergunta}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(Coluna("SELECT SEQUENCIAL_NOTA_SAIDA FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 500"), "103")
      << "the ordinary invoice stays, without its NF-e";
}

TEST_F(Desfazer, RecusaDoPacoteParaNaLinhaEGuardaAsAnteriores) {
  notaPedido(101, "D");
  notaPedido(102, "D");
  // 102's invoice taken off the manifest after the list was read: the package refuses its row
  antesDoClique = [this](TF_eDoc&) {
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 102");
  };
  desfaz({{mrYes, kPergunta}});
  EXPECT_NE(erro.find("Pedido 102 não faturado no romaneio 500."), std::string::npos) << erro;
  EXPECT_EQ(erro.find("ORA-"), std::string::npos) << erro;
  EXPECT_EQ(estado(101), "desfeita");
  EXPECT_EQ(situacao(102), "D");
  // a shipped manifest: nothing undone
  antesDoClique = {};
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 500 WHERE SEQUENCIAL_NOTA_SAIDA = 102");
  Exec("UPDATE TALVO_VEN.ROMANEIO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ROMANEIO = 500");
  desfaz({{mrYes, kPergunta}});
  EXPECT_NE(erro.find("Romaneio 500 já expedido."), std::string::npos) << erro;
  EXPECT_EQ(estado(102), "intacta");
}

TEST_F(Desfazer, WebhookDepoisDoTrabalhoDaLinhaERecusaDesfazALinha) {
  notaPedido(101, "D");
  notaPedido(102, "D");
  outraVenda(199);
  controle(1, 101, 9001, 4);
  controle(2, 199, 9001, 3);
  reclassificacao(101);
  std::vector<std::string> ouvidos;
  std::string resposta = "OK";
  InstalaPostReclassificacao([&](const std::string& id, const std::string& op) {
    // what the row's transaction holds when the webhook hears it
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT (SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (101, 102)) NF, "
                   "(SELECT COUNT(*) FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = 101) C "
                   "FROM DUAL");
    q->Open();
    ouvidos.push_back(id + " " + op + " nf=" + q->FieldByName("NF").AsString() + " c=" + q->FieldByName("C").AsString());
    return resposta;
  });
  // refused on the first row: it is rolled back and the run ends there
  resposta = "Serviço indisponível";
  desfaz({{mrYes, kPergunta}});
  EXPECT_EQ(erro, "Erro ao comunicar com o WebHooks \rServiço indisponível");
  EXPECT_EQ(ouvidos, std::vector<std::string>{"500 D nf=1 c=0"}) << "after the package and the release";
  EXPECT_EQ(estado(101), "intacta");
  EXPECT_EQ(estado(102), "intacta");
  EXPECT_EQ(controles(), "1:0;2:0");
  // taken: every row of the manifest tells it
  ouvidos.clear();
  resposta = "OK";
  desfaz({{mrYes, kPergunta}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(ouvidos, (std::vector<std::string>{"500 D nf=1 c=0", "500 D nf=0 c=0"}));
  EXPECT_EQ(estado(101), "desfeita");
  EXPECT_EQ(estado(102), "desfeita");
  EXPECT_EQ(controles(), "2:7");
}

TEST_F(Desfazer, SemReclassificacaoOuRecursoOWebhookNaoOuve) {
  notaPedido(101, "D");
  int ouvidos = 0;
  InstalaPostReclassificacao([&](const std::string&, const std::string&) {
    ++ouvidos;
    return std::string("OK");
  });
  reclassificacao(999);  // an item of another order: not this manifest's
  desfaz({{mrYes, kPergunta}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(estado(101), "desfeita");
  notaPedido(102, "D");
  reclassificacao(102);
  Exec("UPDATE TALVO_MAT.INTEGRACAO_API SET URL = NULL");
  desfaz({{mrYes, kPergunta}, {mrOk, "Processamento Concluído!"}});
  EXPECT_EQ(estado(102), "desfeita");
  EXPECT_EQ(ouvidos, 0);
}

TEST_F(Desfazer, WebhookSemApiNaConexaoDoRemetenteDeixaALinha) {
  // the sender reads its API and logs through a connection of its own, opened with the main one's
  // parameters: a new database here, which names no API, so the call fails and the line stays
  platform::os::SetSettingForTest("SenhaRoleAplicacao", std::string("role-de-teste"));
  platform::TStringList p;
  for (const char* l : {"SERVER NAME=:memory:", "USER NAME=DEMO", "PASSWORD=x"}) p.Add(l);
  database.SetHandle(nullptr);
  database.SetParams(p);
  database.SetHandle(session.get());
  platform::db::TDatabase::SetConnectionFactory(
      [](const platform::TStringList&) { return suite::CreateDatabase(":memory:"); });
  platform::UndoGuard volta([] {
    platform::db::TDatabase::SetConnectionFactory({});
    platform::os::SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
  });
  platform::http::teste::ServidorFalso servico;
  notaPedido(101, "D");
  reclassificacao(101, servico.Url());
  desfaz({{mrYes, kPergunta}});
  EXPECT_EQ(erro, "Erro ao comunicar com o WebHooks \r"
                  R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
  EXPECT_EQ(estado(101), "intacta");
  EXPECT_TRUE(servico.Pedidos().empty());
}

TEST_F(Desfazer, FalhaEmCadaEscritaDeixaALinhaComoEstavaEAsAnterioresDesfeitas) {
  auto cenario = [&] {
    tiraNotas({101, 102, 199});
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9001");
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9001");
    notaPedido(101, "D");
    notaPedido(102, "D");
    outraVenda(199);
    controle(1, 101, 9001, 4);
    controle(2, 199, 9001, 3);
    controle(3, 102, 9001, 2);
  };
  // the writes of the selection, ahead of the question
  cenario();
  antesDoClique = [](TF_eDoc&) { platform::db::FailNthWrite(0); };
  desfaz({{mrNo, kPergunta}});
  const int selecao = platform::db::WritesSeen();
  ASSERT_GT(selecao, 0);
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    cenario();
    antesDoClique = [&](TF_eDoc&) { platform::db::FailNthWrite(selecao + n); };
    desfaz({{mrYes, kPergunta}});
    platform::db::FailNthWrite(0);
    const std::string a = estado(101), b = estado(102);
    EXPECT_TRUE(a == "desfeita" || a == "intacta") << a;
    EXPECT_TRUE(b == "desfeita" || b == "intacta") << b;
    EXPECT_FALSE(a == "intacta" && b == "desfeita") << "rows are undone in order";
    // each row's control release goes with it
    const std::string c = controles();
    if (a == "intacta") EXPECT_EQ(c, "1:0;2:0;3:0");
    else if (b == "intacta") EXPECT_EQ(c, "2:5;3:0") << "101 released: 10 - 3 - 2 back to the first other";
    else EXPECT_EQ(c, "2:7");
    if (erro.empty()) {
      EXPECT_EQ(b, "desfeita");
      EXPECT_GT(n, 4);
      break;
    }
    EXPECT_NE(erro.find("Simulated write failure"), std::string::npos) << erro;
    ASSERT_LT(n, 40);
  }
}

}  // namespace
}  // namespace edoc
