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

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::DocumentoFalso;
using teste::Pedido;
using teste::Resposta;

constexpr const char* kPergunta = "Deseja realmente Cancelar esta(s) NFe(s)?";
constexpr const char* kJustificativa = "Cliente desistiu da compra";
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
// says A puts it back to A; no answer leaves it in P for a resolve. Anything but C rolls back the
// database cancellation.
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
    std::optional<Resposta> resposta;  ///< the cancellation POST's reply in its place
    bool demora;
    const char* situacao;
  } casos[] = {
      {"consulta C", cancelada, std::nullopt, false, "C"},
      {"consulta A", recusada, std::nullopt, false, "A"},
      {"500", std::nullopt, Resposta{500, "erro interno"}, false, "P"},
      {"EXCEPTION", std::nullopt, Resposta{200, "EXCEPTION|EspdManNFeException|falhou"}, false, "P"},
      {"lixo", std::nullopt, Resposta{200, "\x01\x02lixo"}, false, "A"},
      {"tempo esgotado", std::nullopt, std::nullopt, true, "P"},
  };
  int id = 801;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    autorizada(id, 1000 + id);
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1");
    if (c.desfecho) fake.Cancelamento(chave(id), *c.desfecho, "Cancelamento de NF-e homologado");
    const auto resposta = c.resposta;
    const bool demora = c.demora;
    fake.Roteiro([resposta, demora](const Pedido& p) -> std::optional<Resposta> {
      if (p.caminho.find("/cancela") == std::string::npos) return std::nullopt;
      if (demora) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return resposta;
    });
    {
      std::optional<teste::AjustesTeste::LimiteCurto> curto;
      if (c.demora) curto.emplace();
      cancela(confirma(), [&](TScriptedDriver& s) {
        if (std::string(c.situacao) != "C" && std::string(c.situacao) != "A")
          s.Reply(mrOk, "Ocorreu um erro durante o cancelamento da NFe.");
      });
    }
    EXPECT_EQ(col(id, "SITUACAO"), c.situacao);
    if (std::string(c.situacao) == "C") {
      EXPECT_EQ(col(id, "PROTOCOLO_CANCELAMENTO"), "135260000077777");
      EXPECT_EQ(col(id, "TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')"), "06/01/2026 09:15:00");
      EXPECT_EQ(col(id, "XML_CANCELAMENTO"), kXmlCanc);
      EXPECT_EQ(col(id, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
      EXPECT_EQ(col(id, "MOTIVO_CANCELAMENTO"), "D");
      EXPECT_EQ(Valor("SELECT SITUACAO FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}})
                    .AsString(),
                "C");
      EXPECT_TRUE(noLog("Cancelamento de NF-e homologado"));
    } else {
      EXPECT_EQ(col(id, "JUSTIFICATIVA_CANCELAMENTO"), "<null>");
      EXPECT_EQ(col(id, "XML_CANCELAMENTO"), "<null>");
    }
    // one cancellation request with the fields in order, the justification as typed
    std::vector<Pedido> posts;
    for (const Pedido& p : pedidos("/nfe/cancela"))
      if (p.parametros.count("ChaveNota") && p.parametros.at("ChaveNota") == chave(id)) posts.push_back(p);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].parametros.at("ChaveNota"), chave(id));
    EXPECT_EQ(posts[0].parametros.at("Justificativa"), kJustificativa);
    EXPECT_EQ(posts[0].corpo.rfind("ChaveNota=", 0), 0u) << posts[0].corpo;
    EXPECT_LT(posts[0].corpo.find("Justificativa=Cliente+desistiu"), posts[0].corpo.find("&CNPJ="));
    EXPECT_LT(posts[0].corpo.find("&CNPJ="), posts[0].corpo.find("&Grupo=G1"));
    fake.Roteiro({});
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}});
    fake.Esquece(chave(id));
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

// The manager leaves the note authorised: the boxes go back to the note's order, and the log says so.
TEST_F(Cancelamento, NaoCanceladaDevolveCaixas) {
  comCaixas();
  DocumentoFalso recusada;
  fake.Cancelamento(chave(801), recusada, "Rejeição");
  cancela(novoFaturamento());
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  EXPECT_EQ(caixas(9701), "C1,C2");
  EXPECT_EQ(caixas(9702), "");
  EXPECT_TRUE(noLog("NFe 1801 não foi cancelada: as caixas transferidas para o pedido 9702 voltaram ao pedido 9701."));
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

TEST_F(Cancelamento, PedidoDestinoRecusado) {
  comCaixas();
  pedido(9703, false, "F");
  const struct {
    const char* nome;
    const char* pedido;
    const char* mensagem;
  } casos[] = {
      {"o próprio pedido", "9701", "O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "},
      {"não aprovado", "9703",
       "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está na "
       "situação de Aprovado! Por favor, verifique!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    cancela([&](TCustomForm& f, TScriptedDriver& s) {
      UserClick(f, "rdbNovoFaturamento");
      UserType(f, "edtPedidoDestino", c.pedido);
      s.Reply(mrOk, c.mensagem);
      UserFocus(f, "MemoJustificativaCancelamento");
      UserClick(f, "SpeedButton3");
    });
    EXPECT_EQ(caixas(9701), "C1,C2");
  }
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
