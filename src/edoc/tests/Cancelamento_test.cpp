// Cancelamento_test.cpp - cancelling NF-e as a clerk does it on the manifest
// tab: the selection checks, the cancellation dialog (justification, motive,
// reception, destination order and the transfer of shipped boxes), the
// manager's answers and faults, printed invoices of a company without NF-e,
// and every write of a cancellation failed in turn.
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_eDocCancelamento.h"

#include "edoc/tests/ExpedicaoSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::DocumentoFalso;
using teste::Pedido;
using teste::Resposta;

constexpr const char* kPergunta = "Deseja realmente Cancelar esta(s) NFe(s)?";
constexpr const char* kJustificativa = "Cliente desistiu da compra: ação & reembolso";
constexpr const char* kXmlCanc = "<procCancNFe versao=\"4.00\"><retCancNFe/></procCancNFe>";

using Acao = std::function<void(TCustomForm&, TScriptedDriver&)>;

class Cancelamento : public teste::ExpedicaoSuite {
 protected:
  void SetUp() override {
    ExpedicaoSuite::SetUp();
    fake.Ajusta("|", "NORMAL", "AMBIENTE=2|MODOATUAL=NORMAL|SCAN=Inativo|NORMAL=Ativo");
  }
  /// An authorised note of manifest 500 the manager also keeps as authorised.
  void autorizada(int id, int numero) {
    nota(id, numero, "A");
    DocumentoFalso d;
    d.chave = chave(id);
    d.numero = std::to_string(numero);
    fake.Guarda(d);
  }
  /// The manifest opened, every note ticked, "Cancela" clicked and answered Yes, `dialogo`
  /// run on the cancellation dialog; `depois` queues what comes after it.
  void cancela(const Acao& dialogo, const std::function<void(TScriptedDriver&)>& depois = {}) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      try {
        UserClick(f, "btnCancela");
      } catch (const platform::EAbort&) {
        // a silent stop
      }
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    script.Reply(mrYes, kPergunta);
    script.On("F_eDocCancelamento", [&](TCustomForm& f) { dialogo(f, script); });
    if (depois) depois(script);
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  /// The justification typed and "&OK" (B_Sair) clicked.
  static Acao confirma(std::string texto = kJustificativa) {
    return [texto](TCustomForm& f, TScriptedDriver&) {
      UserType(f, "MemoJustificativaCancelamento", texto);
      UserClick(f, "B_Sair");
    };
  }
  std::string col(int id, const char* c) {
    const Variant v = Valor(std::string("SELECT ") + c + " FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id",
                            {{"id", Variant(id)}});
    return v.IsClear() ? "<null>" : v.AsString();
  }
  bool noLog(const std::string& trecho) const {
    for (const std::string& l : log)
      if (l.find(trecho) != std::string::npos) return true;
    return false;
  }
  /// Note 801 (number 1801) of order 9701, whose boxes ship by reader; destination 9702 on the same manifest.
  void comCaixas() {
    autorizada(801, 1801);
    monta(9701, 9702);
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9701 WHERE ID_NOTA_FISCAL = 801");
  }
  void monta(int o, int d) {
    pedido(o);
    item(o, o * 10 + 1, 9711);
    caixa(o * 10 + 1, o * 10 + 1, "C1", 9711);
    caixa(o * 10 + 2, o * 10 + 1, "C2", 9711);
    pedido(d);
    item(d, d * 10 + 1, 9711);
  }
  /// "Novo Faturamento" to 9702, the boxes moved at the transfer form's show, then confirmed.
  static Acao novoFaturamento() {
    return [](TCustomForm& f, TScriptedDriver& s) {
      UserType(f, "MemoJustificativaCancelamento", kJustificativa);
      UserClick(f, "rdbNovoFaturamento");
      UserType(f, "edtPedidoDestino", "9702");
      s.On("F_ExportacaoProdutosExpedidos", [](TCustomForm& t) { UserClick(t, "B_Sair"); });
      s.Reply(mrOk, "Transferência Concluída");
      UserClick(f, "btnTranferenciaExpedicao");
      EXPECT_TRUE(static_cast<TCheckBox&>(FindOn(f, "ckbRealizaTransferencia")).Checked());
      UserClick(f, "B_Sair");
    };
  }
  std::vector<std::string> log;
};

// ---- the manager's answers ---------------------------------------------------------------------

// Only a consult by key that says C cancels the note (protocol, date and XML with it); a consult that
// says A puts it back to A, with the manager's message in the log; no answer (refused, 500, EXCEPTION,
// timeout) leaves it in P for a resolve. Anything but C rolls back the database cancellation, which runs
// once per note; the request carries its fields in order, the justification encoded.
TEST_F(Cancelamento, RespostasDoManager) {
  DocumentoFalso cancelada;
  cancelada.situacao = "CANCELADA";
  cancelada.nprotcanc = "135260000077777";
  cancelada.dtCancelamento = "06/01/2026 09:15:00";
  cancelada.xmlCancelamento = kXmlCanc;
  DocumentoFalso recusada;
  recusada.motivo = "Rejeição: prazo de cancelamento superior";
  const struct {
    const char* nome;
    std::optional<DocumentoFalso> desfecho;
    const char* mensagem;              ///< the manager's message after the reply's second delimiter
    std::optional<Resposta> resposta;  ///< the cancellation POST's reply in its place
    bool demora, recusa;               ///< the POST times out; the manager no longer listens
    const char* situacao;
  } casos[] = {
      {"consulta C", cancelada, "Cancelamento de NF-e homologado", std::nullopt, false, false, "C"},
      {"consulta A", recusada, "Rejeição: prazo de cancelamento superior", std::nullopt, false, false, "A"},
      {"500", std::nullopt, "", Resposta{500, "erro interno"}, false, false, "P"},
      {"EXCEPTION", std::nullopt, "", Resposta{200, "EXCEPTION|EspdManNFeException|falhou"}, false, false, "P"},
      {"lixo", std::nullopt, "", Resposta{200, "\x01\x02lixo"}, false, false, "A"},
      {"tempo esgotado", std::nullopt, "", std::nullopt, true, false, "P"},
      {"conexão recusada", std::nullopt, "", std::nullopt, false, true, "P"},
  };
  int id = 801;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    autorizada(id, 1000 + id);
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1");
    if (c.desfecho) fake.Cancelamento(chave(id), *c.desfecho, c.mensagem);
    const auto resposta = c.resposta;
    const bool demora = c.demora;
    fake.Roteiro([resposta, demora](const Pedido& p) -> std::optional<Resposta> {
      if (p.caminho.find("/cancela") == std::string::npos) return std::nullopt;
      if (demora) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return resposta;
    });
    int cancelamentos = 0;
    {
      teste::Escuta escuta(*session, "REIMPRIME_NOTA", [&](const std::string& sql) {
        if (sql.rfind("UPDATE", 0) == 0) ++cancelamentos;
      });
      std::optional<teste::AjustesTeste::LimiteCurto> curto;
      if (c.demora) curto.emplace();
      platform::http::teste::ServidorFalso fechado(platform::http::teste::ServidorFalso::Modo::Recusa);
      cancela(
          [&](TCustomForm& f, TScriptedDriver& s) {
            if (c.recusa) {
              // the manager stops listening once the service status was read (its button waits for the timer)
              Configura(fake.Host(), fechado.Porta());
              F_eDoc->configurarConexaoManager(Variant::Null());
              F_eDoc->btnAtualizaStatus->SetEnabled(false);
            }
            confirma()(f, s);
          },
          [&](TScriptedDriver& s) {
            if (std::string(c.situacao) == "P") s.Reply(mrOk, "Ocorreu um erro durante o cancelamento da NFe.");
          });
      if (c.recusa) Configura(fake.Host(), fake.Porta());
    }
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_EQ(col(id, "SITUACAO"), c.situacao);
    if (*c.mensagem) EXPECT_TRUE(noLog(c.mensagem));
    if (std::string(c.situacao) == "C") {
      EXPECT_EQ(col(id, "PROTOCOLO_CANCELAMENTO"), "135260000077777");
      EXPECT_EQ(col(id, "TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')"), "06/01/2026 09:15:00");
      EXPECT_EQ(col(id, "XML_CANCELAMENTO"), kXmlCanc);
      EXPECT_EQ(col(id, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
      EXPECT_EQ(col(id, "MOTIVO_CANCELAMENTO"), "D");
      EXPECT_EQ(Valor("SELECT SITUACAO FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}})
                    .AsString(),
                "C");
    } else {
      EXPECT_EQ(col(id, "JUSTIFICATIVA_CANCELAMENTO"), "<null>");
      EXPECT_EQ(col(id, "XML_CANCELAMENTO"), "<null>");
    }
    // one cancellation request with the fields in order, the justification encoded
    std::vector<Pedido> posts;
    for (const Pedido& p : pedidos("/nfe/cancela"))
      if (p.parametros.count("ChaveNota") && p.parametros.at("ChaveNota") == chave(id)) posts.push_back(p);
    if (c.recusa) {
      EXPECT_TRUE(posts.empty());
    } else {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].parametros.at("Justificativa"), kJustificativa);
      EXPECT_EQ(posts[0].corpo, "ChaveNota=" + chave(id) +
                                    "&Justificativa=Cliente+desistiu+da+compra%3A+a%C3%A7%C3%A3o+%26+reembolso"
                                    "&CNPJ=" + posts[0].parametros.at("CNPJ") + "&Grupo=G1");
    }
    fake.Roteiro({});
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}});
    fake.Esquece(chave(id));
    ++id;
  }
}

// A justification of blanks (15 of them pass the dialog) falls back to the note's stored one, and to
// "Erro na Digitação da Nota Fiscal" when there is none; the manager is sent the same.
TEST_F(Cancelamento, JustificativaEmBrancoUsaAGuardada) {
  const struct {
    const char* nome;
    const char* guardada;
    const char* esperada;
  } casos[] = {{"guardada", "Nota emitida em duplicidade", "Nota emitida em duplicidade"},
               {"nenhuma", nullptr, "Erro na Digitação da Nota Fiscal"}};
  int id = 801;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    autorizada(id, 1000 + id);
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = :j WHERE ID_NOTA_FISCAL = :id",
         {{"j", c.guardada ? Variant(c.guardada) : Variant::Null()}, {"id", Variant(id)}});
    DocumentoFalso cancelada;
    cancelada.situacao = "CANCELADA";
    cancelada.nprotcanc = "135260000077777";
    cancelada.dtCancelamento = "06/01/2026 09:15:00";
    fake.Cancelamento(chave(id), cancelada);
    cancela(confirma(std::string(15, ' ')));
    EXPECT_EQ(col(id, "SITUACAO"), "C");
    EXPECT_EQ(col(id, "JUSTIFICATIVA_CANCELAMENTO"), c.esperada);
    const auto posts = pedidos("/nfe/cancela");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().parametros.at("Justificativa"), c.esperada);
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}});
    ++id;
  }
}

// The manager cancels but has no cancellation XML: the note is cancelled all the same, with a red line.
TEST_F(Cancelamento, SemXmlDeCancelamentoLinhaVermelha) {
  autorizada(801, 1801);
  cancela(confirma());
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "XML_CANCELAMENTO"), "<null>");
  EXPECT_TRUE(noLog("XML de cancelamento não obtido do Manager e-Doc"));
}

// ---- the selection -----------------------------------------------------------------------------

TEST_F(Cancelamento, SelecaoRecusada) {
  autorizada(801, 1801);
  nota(802, 1802, "P");
  clica("btnCancela", {{mrOk, "Não é permitido o cancelamento da(s) nota(s) 1802 pois somente é permitido o "
                              "cancelamento de notas fiscais Autorizadas! "}});
  Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 802");
  // the only note has a return occurrence
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9701 WHERE ID_NOTA_FISCAL = 801");
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, ID_BOLETIM_OCORRENCIA_DEV, "
       "CODIGO_PRODUTO, SEQUENCIAL_PEDIDO) VALUES (1, 1, 97001, 9701)");
  clica("btnCancela", {{mrOk, "Nota fiscal [00001801] \rcontem Ocorrencia de Devolução não podendo ser cancelada!"},
                       {mrOk, "Atenção! Selecione uma nota para prosseguir! "}});
  Exec("DELETE FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM");
  // transmitted in SCAN
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 3 WHERE ID_NOTA_FISCAL = 801");
  clica("btnCancela", {{mrOk, "Atenção! Para prosseguir altere o modo de emissão para SCAN"}});
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  EXPECT_TRUE(pedidos("/nfe/cancela").empty());
}

// ---- the dialog --------------------------------------------------------------------------------

// 14 characters are refused, 15 pass; leaving hands back no confirmation and nothing is cancelled.
TEST_F(Cancelamento, JustificativaESaida) {
  autorizada(801, 1801);
  cancela([](TCustomForm& f, TScriptedDriver& s) {
    UserType(f, "MemoJustificativaCancelamento", "12345678901234");
    s.Reply(mrOk, "A justificativa deve conter mais de 15 caracteres!");
    UserClick(f, "B_Sair");
    UserClick(f, "SpeedButton3");
  });
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  EXPECT_TRUE(pedidos("/nfe/cancela").empty());
  EXPECT_TRUE(pedidos("/nfe/status").empty());
  cancela(confirma("123456789012345"));
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), "123456789012345");
}

// Outside the manifest tab the dialog shows only the justification: motive 'D', no reception, no destination.
TEST_F(Cancelamento, ForaDoRomaneioSoJustificativa) {
  comCaixas();
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "btnCancela");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrYes, kPergunta);
  script.On("F_eDocCancelamento", [](TCustomForm& f) {
    for (const char* p : {"pnlMotivoCancelamento", "pnlRecepcaoFisica", "pnlPedidoDestino", "pnlDocumentosItensLeitor"})
      EXPECT_FALSE(static_cast<TControl&>(FindOn(f, p)).Visible()) << p;
    UserType(f, "MemoJustificativaCancelamento", kJustificativa);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarNFe(801);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "MOTIVO_CANCELAMENTO"), "D");
  EXPECT_EQ(col(801, "ID_RECEPCAO_FISICA"), "<null>");
  EXPECT_EQ(col(801, "SEQUENCIAL_PEDIDO_DESTINO"), "<null>");
}

// "Novo Faturamento": the boxes move to the destination order and the note is cancelled with it.
TEST_F(Cancelamento, NovoFaturamentoTransfereECancela) {
  comCaixas();
  cancela(novoFaturamento());
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "MOTIVO_CANCELAMENTO"), "N");
  EXPECT_EQ(col(801, "SEQUENCIAL_PEDIDO_DESTINO"), "9702");
  EXPECT_EQ(caixas(9702), "C1,C2");
  EXPECT_EQ(caixas(9701), "");
}

// The note does not end cancelled (the manager leaves it authorised, or gives no answer in time): the
// boxes go back to the note's order, and the log says so.
TEST_F(Cancelamento, NaoCanceladaDevolveCaixas) {
  const struct {
    const char* nome;
    bool demora;
    const char* situacao;
  } casos[] = {{"consulta A", false, "A"}, {"tempo esgotado", true, "P"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    comCaixas();
    fake.Cancelamento(chave(801), DocumentoFalso{}, "Rejeição");
    const bool demora = c.demora;
    fake.Roteiro([demora](const Pedido& p) -> std::optional<Resposta> {
      if (demora && p.caminho.find("/cancela") != std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return std::nullopt;
    });
    {
      std::optional<teste::AjustesTeste::LimiteCurto> curto;
      if (c.demora) curto.emplace();
      cancela([&](TCustomForm& f, TScriptedDriver& s) {
        novoFaturamento()(f, s);
        // the error box comes once the dialog closed, after what it queued
        if (c.demora) s.Reply(mrOk, "Ocorreu um erro durante o cancelamento da NFe.");
      });
    }
    fake.Roteiro({});
    EXPECT_EQ(col(801, "SITUACAO"), c.situacao);
    EXPECT_EQ(caixas(9701), "C1,C2");
    EXPECT_EQ(caixas(9702), "");
    EXPECT_TRUE(noLog("NFe 1801 não foi cancelada: as caixas transferidas para o pedido 9702 voltaram ao pedido 9701."));
    Exec("DELETE FROM TALVO_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO IN (97011, 97021)");
    Exec("DELETE FROM TALVO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO IN (9701, 9702)");
    Exec("DELETE FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO IN (9701, 9702)");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 801");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 801");
    fake.Esquece(chave(801));
  }
}

// Choosing "Desistência da Venda" after the transfer moves the boxes back; leaving cancels nothing.
TEST_F(Cancelamento, TrocaDeMotivoDesfazTransferencia) {
  comCaixas();
  cancela([](TCustomForm& f, TScriptedDriver& s) {
    UserClick(f, "rdbNovoFaturamento");
    UserType(f, "edtPedidoDestino", "9702");
    s.On("F_ExportacaoProdutosExpedidos", [](TCustomForm& t) { UserClick(t, "B_Sair"); });
    s.Reply(mrOk, "Transferência Concluída");
    UserClick(f, "btnTranferenciaExpedicao");
    UserClick(f, "rdbDesistenciaVenda");
    EXPECT_FALSE(static_cast<TCheckBox&>(FindOn(f, "ckbRealizaTransferencia")).Checked());
    UserClick(f, "SpeedButton3");
  });
  EXPECT_EQ(caixas(9701), "C1,C2");
  EXPECT_EQ(caixas(9702), "");
  EXPECT_EQ(col(801, "SITUACAO"), "A");
}

// "Desistência da Venda" with a reception required (switch 1): a reception that is not a closed return of the
// invoice is refused, none at all too, a closed one is handed back; switch 2 asks for none.
TEST_F(Cancelamento, RecepcaoFisicaExigida) {
  comCaixas();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 801 WHERE ID_NOTA_FISCAL = 801");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 2 WHERE CODIGO_EMPRESA = 1");
  cancela([](TCustomForm& f, TScriptedDriver&) {
    EXPECT_FALSE(static_cast<TControl&>(FindOn(f, "edtRecepcaoFisica")).Enabled());
    UserClick(f, "SpeedButton3");
  });
  Exec("UPDATE TALVO_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
  Exec("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_ENCERRAMENTO, "
       "SEQUENCIAL_NOTA_SAIDA) VALUES (555, 1, 'N', SYSDATE, 801)");
  Exec("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, "
       "SEQUENCIAL_NOTA_SAIDA) VALUES (556, 1, 'N', 801)");
  for (int r : {555, 556})
    Exec("INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (:r, :r)",
         {{"r", Variant(r)}});
  cancela([](TCustomForm& f, TScriptedDriver& s) {
    EXPECT_TRUE(static_cast<TControl&>(FindOn(f, "edtRecepcaoFisica")).Enabled());
    UserType(f, "MemoJustificativaCancelamento", kJustificativa);
    s.Reply(mrOk, "Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física encerrada e a "
                  "mesma se encontra sem preenchimento!");
    UserClick(f, "B_Sair");
    UserType(f, "edtRecepcaoFisica", "556");
    s.Reply(mrOk, "Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                  "verifique!");
    UserFocus(f, "MemoJustificativaCancelamento");
    UserType(f, "edtRecepcaoFisica", "555");
    UserClick(f, "B_Sair");
  });
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "ID_RECEPCAO_FISICA"), "555");
  EXPECT_EQ(col(801, "MOTIVO_CANCELAMENTO"), "D");
}

// Every refusal of a destination order, each on its own order: the same as the invoice's, not approved,
// its manifest shipped with boxes on another order or on itself (the destination then removed), similar
// products (the message ends in a blank), composite products (no blank), already shipped. Leaving then
// undoes no transfer, since none was made.
TEST_F(Cancelamento, PedidoDestinoRecusado) {
  comCaixas();
  pedido(9703, false, "F");
  const struct {
    const char* nome;
    const char* pedido;
    std::vector<std::string> antes, depois;
    const char* mensagem;
    bool removido;  ///< the edit emptied after the warning
  } casos[] = {
      {"o próprio pedido", "9701", {}, {}, "O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ",
       false},
      {"não aprovado", "9703", {}, {},
       "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está na "
       "situação de Aprovado! Por favor, verifique!",
       false},
      {"romaneio expedido",
       "9702",
       {"UPDATE TALVO_VEN.ROMANEIO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ROMANEIO = 9600"},
       {"UPDATE TALVO_VEN.ROMANEIO SET EXPEDIDO = 0 WHERE SEQUENCIAL_ROMANEIO = 9600"},
       "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!",
       true},
      {"pedido com expedição",
       "9704",
       {"INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (9601, 1, 1)",
        "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
        "SEQUENCIAL_ROMANEIO) VALUES (9704, 9704, 'A', 1, 20, 9601)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (9704, 97001, 97041, 9704, 9711, 'L')",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
        "SEQUENCIAL_PRODUTO) VALUES (97041, 97041, 'X1', 9711)"},
       {},
       "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!",
       true},
      {"produto similar",
       "9705",
       {"INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
        "SEQUENCIAL_ROMANEIO) VALUES (9705, 9705, 'A', 1, 20, 9600)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (9705, 97002, 97051, 9705, 9712, 'L')",
        "INSERT INTO TALVO_VEN.GRUPO_PRODUTO (SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (9799, 9712)"},
       {"DELETE FROM TALVO_VEN.GRUPO_PRODUTO"},
       "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
       "transferência de produtos Expedidos manualmente! ",
       false},
      {"produto composto",
       "9706",
       {"INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO, ROMANEIO_COMPOSICAO) "
        "VALUES (97003, 9713, 'KIT CHURRASCO', 1)",
        "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
        "SEQUENCIAL_ROMANEIO) VALUES (9706, 9706, 'A', 1, 20, 9600)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (9706, 97003, 97061, 9706, 9713, 'L')"},
       {},
       "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a "
       "transferência de produtos Expedidos manualmente!",
       false},
      {"já expedido",
       "9707",
       {"INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
        "SEQUENCIAL_ROMANEIO) VALUES (9707, 9707, 'A', 1, 20, 9600)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (9707, 97001, 97071, 9707, 9711, 'L')",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
        "SEQUENCIAL_PRODUTO) VALUES (97071, 97071, 'Y1', 9711)"},
       {},
       "Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!",
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const std::string& sql : c.antes) Exec(sql);
    cancela([&](TCustomForm& f, TScriptedDriver& s) {
      UserClick(f, "rdbNovoFaturamento");
      UserType(f, "edtPedidoDestino", c.pedido);
      s.Reply(mrOk, c.mensagem);
      UserFocus(f, "MemoJustificativaCancelamento");
      EXPECT_EQ(static_cast<TEdit&>(FindOn(f, "edtPedidoDestino")).Text(), c.removido ? "" : c.pedido);
      UserClick(f, "SpeedButton3");
    });
    for (const std::string& sql : c.depois) Exec(sql);
    EXPECT_EQ(caixas(9701), "C1,C2");
    EXPECT_EQ(col(801, "SITUACAO"), "A");
  }
  // leaving with a refused destination typed moves nothing: its own boxes stay where they are
  EXPECT_EQ(caixas(9704), "X1");
  EXPECT_EQ(caixas(9707), "Y1");
}

// Manual mode (the invoice's order also has a similar product): the boxes are moved item by item on the
// transfer form; leaving the dialog then would move them back, which manual mode refuses while the
// destination holds boxes, so the dialog stays open until they are moved back by hand.
TEST_F(Cancelamento, FecharRetidoEnquantoDesfazerRecusado) {
  comCaixas();
  item(9701, 97012, 9712);
  Exec("INSERT INTO TALVO_VEN.GRUPO_PRODUTO (SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (9712, 9799)");
  // both sides' item typed (ALCATRA), the lists open, `botao` clicked, the form left
  auto porItem = [](const char* botao) {
    return [botao](TCustomForm& t) {
      UserType(t, "Edt_ItemOrigem", "97001");
      UserFocus(t, "nedtPedDestino");
      UserType(t, "Edt_ItemDestino", "97001");
      UserFocus(t, "nedtPedOrigem");
      UserClick(t, botao);
      UserClick(t, "B_Sair");
    };
  };
  std::string naDestino;
  bool aberto = false;
  cancela([&](TCustomForm& f, TScriptedDriver& s) {
    UserClick(f, "rdbNovoFaturamento");
    UserType(f, "edtPedidoDestino", "9702");
    s.On("F_ExportacaoProdutosExpedidos", porItem("btnOrigemDestinoTodos"));
    s.Reply(mrOk, "Transferência Concluída");
    UserClick(f, "btnTranferenciaExpedicao");
    naDestino = caixas(9702);
    s.Reply(mrOk, "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                  "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                  "Expedição\" de todos os Pedidos de Destino");
    UserClick(f, "SpeedButton3");
    aberto = f.Showing();
    s.On("F_eDocCancelamento", [&](TCustomForm& g) {
      s.On("F_ExportacaoProdutosExpedidos", porItem("btnDestinoOrigemTodos"));
      s.Reply(mrOk, "restaram itens da expedição");
      UserClick(g, "btnTranferenciaExpedicao");
      EXPECT_FALSE(static_cast<TCheckBox&>(FindOn(g, "ckbRealizaTransferencia")).Checked());
      UserClick(g, "SpeedButton3");
    });
  });
  EXPECT_EQ(naDestino, "C1,C2");
  EXPECT_TRUE(aberto);
  EXPECT_EQ(caixas(9701), "C1,C2");
  EXPECT_EQ(caixas(9702), "");
  EXPECT_EQ(controles(), "");
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  EXPECT_TRUE(pedidos("/nfe/cancela").empty());
}

// Several notes with reader items and a reception required: the grid lists them, its columns follow the
// motive; a reception typed in a row is checked, every row must have its reception ("Desistência") or
// destination ("Novo Faturamento"), each row's boxes move by its own button (and come back, every row's,
// when the motive goes back to "Desistência da Venda"), and each note is cancelled with its row's
// destination.
TEST_F(Cancelamento, VariosDocumentosComLeitor) {
  comCaixas();
  autorizada(802, 1802);
  monta(9703, 9704);
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9703 WHERE ID_NOTA_FISCAL = 802");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
  Exec("INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, "
       "SEQUENCIAL_NOTA_SAIDA) VALUES (556, 1, 'N', 801)");
  auto visivel = [](TCustomForm& f, const char* nome) { return static_cast<TControl&>(FindOn(f, nome)).Visible(); };
  std::string movidas;
  auto coluna = [](TCustomForm& f, const char* nome) {
    return static_cast<TcxGridColumn&>(FindOn(f, nome)).Visible;
  };
  // a value typed into the cell of the grid's row (1-based) and column of `campo`
  auto digita = [](TCustomForm& f, int linha, const char* campo, int valor) {
    auto& v = static_cast<TcxGridTableView&>(FindOn(f, "cxGrid2Level1NotasFat"));
    v.UserSetValue(linha - 1, v.GetColumnByFieldName(campo), Variant(valor));
  };
  cancela([&](TCustomForm& f, TScriptedDriver& s) {
    EXPECT_TRUE(visivel(f, "pnlDocumentosItensLeitor"));
    EXPECT_FALSE(visivel(f, "pnlRecepcaoFisica"));
    EXPECT_FALSE(visivel(f, "pnlPedidoDestino"));
    EXPECT_TRUE(coluna(f, "cxGrid2Level1NotasFatRecepcaoFisica"));
    EXPECT_FALSE(coluna(f, "cxGrid2Level1NotasFatPedidoDestino"));
    EXPECT_FALSE(coluna(f, "cxGrid2Level1NotasFatbotaoTranferenciaExpedicao"));
    UserType(f, "MemoJustificativaCancelamento", kJustificativa);
    // "Desistência da Venda": an open reception typed in the first row is refused there
    s.Reply(mrOk, "Documento Nº 1801, não será possível cancelar a Nota porque a Recepção Física informada não foi "
                  "Encerrado! Por favor, verifique!");
    digita(f, 1, "ID_RECEPCAO_PRODUTO", 556);
    UserClickCell(f, "cxGrid2", 2, 0);
    s.Reply(mrOk, "Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física encerrada para "
                  "Documento Nº 1802,\r e a mesma se encontra sem preenchimento!");
    UserClick(f, "B_Sair");
    // "Novo Faturamento": each row's destination and transfer
    UserClick(f, "rdbNovoFaturamento");
    EXPECT_FALSE(coluna(f, "cxGrid2Level1NotasFatRecepcaoFisica"));
    EXPECT_TRUE(coluna(f, "cxGrid2Level1NotasFatPedidoDestino"));
    EXPECT_TRUE(coluna(f, "cxGrid2Level1NotasFatbotaoTranferenciaExpedicao"));
    EXPECT_FALSE(visivel(f, "btnTranferenciaExpedicao"));
    s.Reply(mrOk, "Para o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino para Documento Nº "
                  "1801,");
    UserClick(f, "B_Sair");
    auto transfere = [&] {
      for (auto [linha, destino] : {std::pair{1, 9702}, std::pair{2, 9704}}) {
        digita(f, linha, "SEQUENCIAL_PEDIDO_DESTINO", destino);
        s.On("F_ExportacaoProdutosExpedidos", [](TCustomForm& t) { UserClick(t, "B_Sair"); });
        s.Reply(mrOk, "Transferência Concluída");
        UserClickCellButton(f, "cxGrid2", linha, 4);
      }
    };
    transfere();
    // back to "Desistência da Venda": every row's boxes come back, then go again
    UserClick(f, "rdbDesistenciaVenda");
    movidas = caixas(9702) + caixas(9704) + "|" + caixas(9701) + ";" + caixas(9703);
    UserClick(f, "rdbNovoFaturamento");
    transfere();
    UserClick(f, "B_Sair");
  });
  EXPECT_EQ(movidas, "|C1,C2;C1,C2");
  for (auto [id, destino] : {std::pair{801, "9702"}, std::pair{802, "9704"}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(col(id, "SITUACAO"), "C");
    EXPECT_EQ(col(id, "MOTIVO_CANCELAMENTO"), "N");
    EXPECT_EQ(col(id, "SEQUENCIAL_PEDIDO_DESTINO"), destino);
  }
  EXPECT_EQ(caixas(9702), "C1,C2");
  EXPECT_EQ(caixas(9704), "C1,C2");
  EXPECT_EQ(caixas(9701) + caixas(9703), "");
}

// ---- printed invoices ----------------------------------------------------------------------------

// A company without NF-e cancels a printed invoice in the database alone, from "Integral".
TEST_F(Cancelamento, NotaImpressaIntegral) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
  nota(801, 1801, "A");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "b_SelecionarTodos");
    UserClick(f, "BtnCancelaIntegral");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrYes, "Deseja realmente Cancelar esta(s) Nota(s)?");
  script.On("F_eDocCancelamento", [&](TCustomForm& f) { confirma()(f, script); });
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
  EXPECT_TRUE(pedidos("/cancela").empty());
}

// A company without NF-e: "Formulário" comes on only on the manifest tab (after "Integral" ran, here
// answered No); leaving its dialog hands back no confirmation and reprint 0 though the form path asked for
// one; confirming cancels the invoice with its reprint.
TEST_F(Cancelamento, NotaImpressaFormulario) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
  nota(801, 1801, "A");
  auto habilitado = [](TCustomForm& f) { return static_cast<TControl&>(FindOn(f, "BtnCancelaFormulario")).Enabled(); };
  {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      EXPECT_FALSE(habilitado(f));
      UserClick(f, "BtnCancelaIntegral");
      EXPECT_FALSE(habilitado(f)) << "the NF-e tab";
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Deseja realmente Cancelar esta(s) Nota(s)?");
    F_eDoc->gerenciarNFe(801);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "b_SelecionarTodos");
    EXPECT_FALSE(habilitado(f));
    script.Reply(mrNo, "Deseja realmente Cancelar esta(s) Nota(s)?");
    UserClick(f, "BtnCancelaIntegral");
    ASSERT_TRUE(habilitado(f));
    script.Reply(mrYes, "Deseja realmente Cancelar esta(s) Nota(s)?");
    script.On("F_eDocCancelamento", [](TCustomForm& d) {
      UserType(d, "MemoJustificativaCancelamento", kJustificativa);
      UserClick(d, "SpeedButton3");
    });
    UserClick(f, "BtnCancelaFormulario");
    EXPECT_FALSE(F_eDoc->vConfirmaCanc);
    EXPECT_EQ(F_eDoc->vReimprimeCanc, 0);
    EXPECT_EQ(col(801, "SITUACAO"), "A");
    script.Reply(mrYes, "Deseja realmente Cancelar esta(s) Nota(s)?");
    script.On("F_eDocCancelamento", [&](TCustomForm& d) { confirma()(d, script); });
    UserClick(f, "BtnCancelaFormulario");
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(col(801, "SITUACAO"), "C");
  EXPECT_EQ(col(801, "REIMPRIME_NOTA"), "1");
  EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
  EXPECT_TRUE(pedidos("/cancela").empty());
}

// ---- faults --------------------------------------------------------------------------------------

// Each write of a cancellation failed in turn: the note never ends cancelled without its state, and
// nothing of the database cancellation stays; past the last write it is cancelled.
TEST_F(Cancelamento, FalhaEmCadaEscrita) {
  DocumentoFalso cancelada;
  cancelada.situacao = "CANCELADA";
  cancelada.nprotcanc = "135260000077777";
  cancelada.dtCancelamento = "06/01/2026 09:15:00";
  cancelada.xmlCancelamento = kXmlCanc;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    autorizada(801, 1801);
    fake.Cancelamento(chave(801), cancelada);
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      UserClick(f, "btnCancela");
      UserClick(f, "B_Sair");
    });
    script.Reply(mrYes, kPergunta);
    script.On("F_eDocCancelamento", [&](TCustomForm& f) {
      UserType(f, "MemoJustificativaCancelamento", kJustificativa);
      platform::db::FailNthWrite(n);
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarRomaneio();
    platform::db::FailNthWrite(0);
    FreeAndNil(F_eDoc);
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
    const std::string s = col(801, "SITUACAO");
    if (s == "C") {
      EXPECT_EQ(col(801, "PROTOCOLO_CANCELAMENTO"), "135260000077777");
      EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
      EXPECT_GT(n, 2);
      break;
    }
    EXPECT_TRUE(s == "A" || s == "P") << s;
    EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), "<null>");
    EXPECT_EQ(col(801, "PROTOCOLO_CANCELAMENTO"), "<null>");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 801");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 801");
    fake.Esquece(chave(801));
    ASSERT_LT(n, 40);
  }
}

}  // namespace
}  // namespace edoc
