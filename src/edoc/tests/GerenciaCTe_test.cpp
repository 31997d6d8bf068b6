// GerenciaCTe_test.cpp - the CT-e tab after the send, on the fake manager:
// the resolve's branches, the cancellation (135, refused, outside-issued,
// the refusals before it), the mode switch and the status, the XML export,
// and the state writes of a cancellation failed one by one.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/CTeGerenciadorSuite.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::chave;
using teste::desfecho;
using teste::DocumentoFalso;
using teste::kChaveCTe;
using teste::kXml;
using teste::Pedido;
using teste::Resposta;

// Typed into the cancellation form by confirmaCancelamento and compared again in Cancelamento135,
// with the request's parameter and the saved column, so the three places must share this one text.
constexpr const char* kJustificativa = "CT-e emitido com o tomador errado";

// Each test puts CT-e 700 in a known state on both sides, the database row and the fake manager,
// acts through the real screen, and then compares three results: the row's columns, the requests
// the fake received and the log lines of the tab. The helpers only prepare and read; the
// expectations stay in the tests, except that clica itself checks that the scripted dialogs were
// used up.
class GerenciaCTe : public teste::CTeGerenciadorSuite {
 protected:
  /// CT-e 700 in `situacao`, the manager holding it as `d`.
  void naManager(const std::string& situacao, DocumentoFalso d) {
    // The row's letter and the manager's document are set independently, so a test can make them
    // disagree, for instance letter P here while the manager already holds the CT-e as REJEITADA.
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = :s WHERE ID_CTE = 700", {{"s", Variant(situacao)}});
    // Key and number are overwritten whatever the caller put in d, so the stored document matches
    // CT-e 700. Documents handed to Resolucao or Cancelamento don't pass through here and set
    // their own number where the test needs it.
    d.chave = kChaveCTe;
    d.numero = "700";
    fake.Guarda(d);
  }
  std::vector<Pedido> pedidos(const std::string& fim) {
    std::vector<Pedido> r;
    // The path must end with fim. The length is tested first because the subtraction is unsigned:
    // a path shorter than fim would wrap round to a huge position and compare would throw. The
    // result is a copy in the order the fake lists the requests, earlier clicks of the same test
    // included.
    for (const Pedido& p : fake.Pedidos())
      if (p.caminho.size() >= fim.size() && p.caminho.compare(p.caminho.size() - fim.size(), fim.size(), fim) == 0)
        r.push_back(p);
    return r;
  }
  // A substring match on any line; an empty t would match any line at all, which is why
  // ResolveRamos skips this check when a case names no line.
  static bool tem(const std::vector<std::string>& linhas, const std::string& t) {
    return std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.find(t) != std::string::npos; });
  }
  /// Every CT-e of the tab ticked and `botao` clicked, `roteiro` answering its dialogs; the log after it.
  std::vector<std::string> clica(const char* botao, const std::function<void(TScriptedDriver&)>& roteiro = {}) {
    std::vector<std::string> linhas;
    naTela([&](TF_eDoc& f) {
      // Set before anything is clicked, so permission for the FS-DA contingency doesn't decide the
      // outcome of these tests.
      f.vPermiteContigenciaFSDA = true;
      UserClick(f, "b_SelecionarTodos");
      TScriptedDriver d;
      if (roteiro) roteiro(d);
      // A click that ends in EAbort counts as a normal outcome, so the checks below still run; any
      // other exception goes on to the test.
      try {
        UserClick(f, botao);
      } catch (const platform::EAbort&) {
      }
      // A scripted dialog that never appeared fails the test here, so passing a reply also asserts
      // that its message was shown. The log is then copied out while the form still exists.
      EXPECT_TRUE(d.Done()) << d.Pending() << d.Error();
      linhas = log(f);
    });
    return linhas;
  }
  static void confirmaCancelamento(TScriptedDriver& d) {
    // Two steps in the order the screen takes them: the question, then the form that asks for the
    // reason. A test expecting a further message adds its reply after calling this one.
    d.Reply(mrYes, "Deseja realmente Cancelar esta(s) CTe(s)?");
    d.On("F_eDocCancelamento", [](TCustomForm& f) {
      UserType(f, "MemoJustificativaCancelamento", kJustificativa);
      UserClick(f, "B_Sair");
    });
  }
};

// ---- resolve --------------------------------------------------------------------------------------

TEST_F(GerenciaCTe, ResolveAutorizaOCTeEmProcessamento) {
  // The consult finds the CT-e still in processing, so the click has to go on to a resolve, and
  // only the document given to Resolucao carries the authorisation. The protocol and XML checked
  // below therefore prove that the resolve's answer was saved.
  naManager("P", desfecho("EM PROCESSAMENTO", "Lote em processamento"));
  DocumentoFalso autorizado = desfecho("AUTORIZADA", "Autorizado o uso do CT-e");
  autorizado.numero = "700";
  fake.Resolucao(kChaveCTe, autorizado);
  const auto linhas = clica("btnResolve");
  EXPECT_EQ(sit(700), "A");
  EXPECT_EQ(col(700, "NUMERO_PROTOCOLO").AsString(), "150260000001234");
  EXPECT_EQ(col(700, "ARQUIVO_CTE").AsString(), kXml);
  ASSERT_EQ(pedidos("/cte/resolve").size(), 1u);
  EXPECT_EQ(pedidos("/cte/resolve")[0].parametros.at("chaveNota"), kChaveCTe);
  EXPECT_TRUE(tem(linhas, "CTe: 700 : Resultado: 100  Autorizado o uso do CT-e")) << ::testing::PrintToString(linhas);
  // An authorised CT-e must stay with the manager; the discards belong to the rejected and failed
  // cases of ResolveRamos.
  EXPECT_TRUE(fake.Descartados().empty());
}

TEST_F(GerenciaCTe, ResolveRamos) {
  using Roteiro = std::function<std::optional<Resposta>(const Pedido&)>;
  // Builds a script that answers the resolve alone and returns nullopt for other paths, so the
  // consult before it isn't replaced. The reply is captured by value because the script outlives
  // this call.
  const auto naResolucao = [](Resposta r) -> Roteiro {
    return [r](const Pedido& p) -> std::optional<Resposta> {
      if (p.caminho.find("/cte/resolve") == std::string::npos) return std::nullopt;
      return r;
    };
  };
  // Apart from the paralysed service, which leaves the CT-e in P to be tried again, each case
  // returns it to typing (D). A discard is expected only where the manager holds a document: the
  // unknown CT-e has nothing to discard, hence 0.
  const struct {
    const char* nome;
    const char* guardado;           // the manager holds the CT-e in this state ("" not at all)
    const char* resolucao;          // what a resolve turns it into ("" none)
    Roteiro roteiro;
    const char* situacao;           // the CT-e's letter after it
    std::size_t descartes;
    const char* linha;
  } casos[] = {
      {"desconhecido: handle not found", "", "", nullptr, "D", 0, "EspdManCTeHandleNotFoundException"},
      {"rejeitado na consulta: descartado sem resolver", "REJEITADA", "", nullptr, "D", 1,
       "Resultado: 999  Rejeicao: falha de schema"},
      {"rejeitado depois de resolver: descartado", "ENVIADA", "REJEITADA", nullptr, "D", 1,
       "Resultado: 999  Rejeicao: CFOP invalido"},
      {"paralisado", "ENVIADA", "", naResolucao({200, "Servico PARALISADO momentaneamente 108"}), "P", 0,
       "SEFAZ: Serviço paralizado Momentaneamente"},
      {"erro do manager: descartado", "ENVIADA", "", naResolucao({200, "EXCEPTION|EspdManException|falhou"}),
       "D", 1, "falhou"},
      {"falha 500: descartado", "ENVIADA", "", naResolucao({500, "erro interno"}), "D", 1, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Drops the document the previous case left, since a case with an empty guardado needs the
    // manager not to know the key.
    fake.Esquece(kChaveCTe);
    // The letter is set here as well because the unknown case skips naManager. Emission form 5 is
    // a value the return to typing must change: the later check for 1 would prove nothing if the
    // row started at 1.
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'P', FORMA_EMISSAO = 5 WHERE ID_CTE = 700");
    // The stored document has the same schema message in every case that has one. In the third
    // case the log must show the CFOP message instead, which shows that the line came from the
    // resolve and not from the consult.
    if (*c.guardado) naManager("P", desfecho(c.guardado, "Rejeicao: falha de schema"));
    if (*c.resolucao) fake.Resolucao(kChaveCTe, desfecho(c.resolucao, "Rejeicao: CFOP invalido"));
    fake.Roteiro(c.roteiro);
    // The list of discards grows through the loop, so each case counts its own by difference: the
    // third case starts at 1, ends at 2 and yields 1.
    const std::size_t antes = fake.Descartados().size();
    const auto linhas = clica("btnResolve");
    fake.Roteiro(nullptr);
    EXPECT_EQ(sit(700), c.situacao);
    if (std::string(c.situacao) == "D") EXPECT_EQ(col(700, "FORMA_EMISSAO").AsInteger(), 1);
    EXPECT_EQ(fake.Descartados().size() - antes, c.descartes);
    // The HTTP 500 case names no line, so there only the letter, the emission form and the discard
    // are checked.
    if (*c.linha) EXPECT_TRUE(tem(linhas, c.linha)) << ::testing::PrintToString(linhas);
  }
}

TEST_F(GerenciaCTe, ResolveRecusas) {
  // in typing: the resolve message, nothing asked
  clica("btnResolve", [](TScriptedDriver& d) {
    d.Reply(mrOk, "Atenção! Somente é permitido resolver CTe em Processamento!");
  });
  // outside Normal mode: its warning, nothing asked
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 700");
  // Calls resolverCTe directly with the selector on item 2, which ModosEStatus lists as SVCRS.
  // Setting the index in code doesn't run comboModoCloseUp, so no mode switch is asked and the
  // warning is the one dialog expected.
  naTela([&](TF_eDoc& f) {
    f.comboModo->SetItemIndex(2);
    TScriptedDriver d;
    d.Reply(mrOk, "Atenção! Somente é possível utilizar o Resolve no modo Normal!");
    f.resolverCTe(f.selecionarCTe());
    EXPECT_TRUE(d.Done()) << d.Pending();
  });
  // Neither request went out in either half: both refusals come before the manager is contacted,
  // and the letter stays as it was.
  EXPECT_TRUE(pedidos("/cte/resolve").empty());
  EXPECT_TRUE(pedidos("/cte/consulta").empty());
  EXPECT_EQ(sit(700), "P");
}

// ---- cancellation --------------------------------------------------------------------------------

TEST_F(GerenciaCTe, Cancelamento135) {
  naManager("A", desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
  // The fake will answer the cancellation with this document; the protocol and the 135 set here
  // are what the row must reflect afterwards, with letter C.
  DocumentoFalso c = desfecho("CANCELADA", "Cancelamento homologado");
  c.nprotcanc = "135260000088888";
  c.cstat = "135";
  c.numero = "700";
  fake.Cancelamento(kChaveCTe, c, "Evento registrado e vinculado a CT-e");
  const auto linhas = clica("btnCancela", confirmaCancelamento);
  EXPECT_EQ(sit(700), "C");
  EXPECT_EQ(col(700, "NUMERO_PROTOCOLO_CANCELAMENTO").AsString(), "135260000088888");
  EXPECT_EQ(col(700, "JUSTIFICATIVA_CANCELAMENTO").AsString(), kJustificativa);
  EXPECT_FALSE(col(700, "USUARIO_CANCELAMENTO").IsClear());
  EXPECT_EQ(col(700, "XML_CANCELAMENTO").AsString(), "<procEventoCTe><evento/></procEventoCTe>");
  EXPECT_EQ(col(700, "TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')").AsString(), "06/01/2026 09:00:00");
  const auto pedido = pedidos("/cte/cancela");
  ASSERT_EQ(pedido.size(), 1u);
  // The name of the key parameter differs by request: chaveNota in the resolve, ChaveNota here,
  // chavenota in the export. The spelling is part of what is checked.
  EXPECT_EQ(pedido[0].parametros.at("ChaveNota"), kChaveCTe);
  EXPECT_EQ(pedido[0].parametros.at("Justificativa"), kJustificativa);
  EXPECT_EQ(pedido[0].parametros.at("CNPJ"), "77888999000105");
  EXPECT_EQ(pedido[0].parametros.at("Grupo"), "G1");
  // Only the presence of fuso is checked, not its value.
  EXPECT_TRUE(pedido[0].parametros.count("fuso"));
  EXPECT_TRUE(tem(linhas, "Evento registrado e vinculado a CT-e"));
}

TEST_F(GerenciaCTe, CancelamentoRecusadoVoltaAoEstadoConsultado) {
  naManager("A", desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
  DocumentoFalso recusa = desfecho("AUTORIZADA", "Autorizado o uso do CT-e");
  // Still AUTORIZADA and with a code other than 135: the manager answered, but nothing was
  // cancelled. The error message is therefore scripted after the two confirmation steps.
  recusa.cstat = "573";
  fake.Cancelamento(kChaveCTe, recusa, "Rejeição: Duplicidade de evento");
  const auto linhas = clica("btnCancela", [](TScriptedDriver& d) {
    confirmaCancelamento(d);
    d.Reply(mrOk, "Ocorreu um erro durante o cancelamento da CTe.");
  });
  EXPECT_EQ(sit(700), "A") << "the manager's state, not P";
  EXPECT_TRUE(col(700, "NUMERO_PROTOCOLO_CANCELAMENTO").IsClear());
  EXPECT_TRUE(col(700, "DATA_CANCELAMENTO").IsClear()) << "the suite's cancellation rolled back";
  EXPECT_TRUE(tem(linhas, "Rejeição: Duplicidade de evento"));
}

TEST_F(GerenciaCTe, CancelamentoEmitidoForaDoSistemaSoLocal) {
  // The category flag for documents issued outside the system is what makes this cancellation
  // local. The number 9 matters only as the link from the CT-e to this row.
  Exec("INSERT INTO TALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
       "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (9, 'EMITIDO FORA', 0, 1)");
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', ID_CATEGORIA_CTE = 9, JUSTIFICATIVA_CANCELAMENTO = NULL "
       "WHERE ID_CTE = 700");
  clica("btnCancela", confirmaCancelamento);
  // The same button and the same confirmation as Cancelamento135, yet the manager receives no
  // request, and the row still ends in C with a date.
  EXPECT_TRUE(pedidos("/cte/cancela").empty());
  // committed: a fresh connection sees it
  EXPECT_EQ(sit(700), "C");
  EXPECT_FALSE(col(700, "DATA_CANCELAMENTO").IsClear());
}

TEST_F(GerenciaCTe, CancelamentoRecusas) {
  // Each warning is the only dialog scripted, so these refusals come before the confirmation
  // question.
  const struct {
    const char* nome;
    const char* preparo;
    const char* aviso;
  } casos[] = {
      {"em digitação", "UPDATE TALVO_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 700",
       "Não é permitido o cancelamento da(s) CTe(s) 700 pois somente é permitido o cancelamento de CTe Autorizadas! "},
      {"SCAN", "UPDATE TALVO_FIS.CTE SET FORMA_EMISSAO = 3 WHERE ID_CTE = 700",
       "Atenção! Para prosseguir altere o modo de emissão para SCAN"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Back to a cancellable row before each case. Without this the D of the first case would
    // remain in the second, which changes only the emission form, and the wrong warning would
    // appear.
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_CTE = 700");
    Exec(c.preparo);
    clica("btnCancela", [&](TScriptedDriver& d) { d.Reply(mrOk, c.aviso); });
  }
  // a received receivable and an MDF-e in force keep it authorised, each with its warning
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_CTE = 700");
  // Received equals value, 350 of 350, so the receivable counts as settled; the link row below
  // ties it to CT-e 700.
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, VALOR_RECEBIDO) "
       "VALUES (97001, 1, 350, 350)");
  Exec("INSERT INTO TALVO_FIS.CTE_TITULO_RECEBER (ID_CTE_TITULO_RECEBER, ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
       "VALUES (1, 700, 97001)");
  // Unlike the two cases above, this refusal comes after the question and the reason have been
  // answered, but still before any request to the manager.
  clica("btnCancela", [](TScriptedDriver& d) {
    confirmaCancelamento(d);
    d.Reply(mrOk, "existe titulo receber baixado");
  });
  EXPECT_EQ(sit(700), "A");
  EXPECT_TRUE(pedidos("/cte/cancela").empty());
}

TEST_F(GerenciaCTe, CancelamentoFalhaEmCadaEscrita) {
  // Write n of the click is made to fail, for n from 1 to 6, so the failure lands at a different
  // step each time. Row and manager are put back to authorised at every turn, because an earlier
  // turn may have completed the cancellation.
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', DATA_CANCELAMENTO = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
         "XML_CANCELAMENTO = NULL WHERE ID_CTE = 700");
    naManager("A", desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
    naTela([&](TF_eDoc& f) {
      UserClick(f, "b_SelecionarTodos");
      TScriptedDriver d;
      confirmaCancelamento(d);
      // Armed after the screen is open and the ticks are made, so the count starts with the writes
      // of the click. The script's Done isn't checked, as a failure may end the click before every
      // dialog has appeared.
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "btnCancela");
      } catch (const platform::Exception&) {
        // the work set itself could not be written: nothing was asked
      }
      // Zero disarms the failure before the screen closes; otherwise a count not yet reached could
      // hit a later write, such as the next turn's reset.
      platform::db::FailNthWrite(0);
    });
    // the row follows the manager: cancelled there, C here; else still authorised
    const bool cancelada = fake.Documento(kChaveCTe)->situacao == "CANCELADA";
    // The expected letter is taken from the fake rather than from n: what matters is that both
    // sides agree, whichever write failed.
    EXPECT_EQ(sit(700), cancelada ? "C" : "A");
    if (!cancelada) EXPECT_TRUE(col(700, "DATA_CANCELAMENTO").IsClear());
  }
}

// ---- modes, status, export ---------------------------------------------------------------------------

TEST_F(GerenciaCTe, ModosEStatus) {
  // The order matters: each entry is a change from the one before, the last returns to Normal, and
  // the list of switches at the end of the test must repeat this sequence.
  const struct {
    int item;
    const char* palavra;
    const char* aviso;
  } modos[] = {
      {1, "FSDA", "Modo de Emissão alterado com sucesso para Contingência FS-DA\rInforme o Motivo da Contingência."},
      {2, "SVCRS", "Modo de Emissão alterado com sucesso para SVC-RS"},
      {3, "SVCSP", "Modo de Emissão alterado com sucesso para SVC-SP"},
      {0, "Normal", "Modo de Emissão alterado com sucesso para Normal"},
  };
  naTela([&](TF_eDoc& f) {
    f.vPermiteContigenciaFSDA = true;
    for (const auto& m : modos) {
      SCOPED_TRACE(m.palavra);
      f.btnAtualizaStatus->SetEnabled(true);
      f.comboModo->SetItemIndex(m.item);
      TScriptedDriver d;
      d.Reply(mrYes, "Deseja realmente mudar o Modo de Transmissão?");
      d.Reply(mrOk, m.aviso);
      // Setting the index in code isn't a user's choice, so the handler that asks and switches is
      // called by hand.
      f.comboModoCloseUp(f.comboModo);
      EXPECT_TRUE(d.Done()) << d.Pending() << d.Error();
      // Shown for FS-DA and hidden again by the next entry, so both directions are covered.
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), m.item == 1);
    }
    // the status reply's mode word moves the selector; an unknown word leaves it
    const struct {
      const char* status;
      int item;
    } status[] = {
        {"AMBIENTE=Produção|MODOATUAL=SVCSP|SCAN=XXXXInativo|NORMAL=XXXXAtivo", 3},
        {"AMBIENTE=Produção|MODOATUAL=FSDA|SCAN=XXXXInativo|NORMAL=XXXXAtivo", 1},
        {"AMBIENTE=Produção|MODOATUAL=EPEC|SCAN=XXXXInativo|NORMAL=XXXXAtivo", 1},
        {"AMBIENTE=Homologação|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo", 0},
    };
    // The cases depend on their order: EPEC is unknown and must leave the selector at 1, where the
    // FSDA reply before it put it.
    for (const auto& s : status) {
      SCOPED_TRACE(s.status);
      f.exibirStatusCTe(s.status);
      EXPECT_EQ(f.comboModo->ItemIndex(), s.item);
      // Still four entries: an unknown word must not be added to the selector's list.
      EXPECT_EQ(f.comboModo->Items().Count(), 4);
    }
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
  });
  const std::vector<std::string> trocas = fake.Trocas();
  // Exactly the four switches made by hand. The status replies moved the selector too, but must
  // not have sent a switch to the manager.
  EXPECT_EQ(trocas, (std::vector<std::string>{"FSDA", "SVCRS", "SVCSP", "Normal"}));
}

TEST_F(GerenciaCTe, ModoLidoDaConfiguracao) {
  // Answers only the reading of the configuration; other mode requests, without getconfig, get
  // nullopt. Nothing is clicked below, so the selector, the reason box and the label are what
  // opening the screen alone produces.
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/cte/modo") != std::string::npos && p.parametros.count("getconfig"))
      return Resposta{200, "ModoOperacao=FSDA\r\nAmbiente=2\r\n"};
    return std::nullopt;
  });
  naTela([&](TF_eDoc& f) {
    EXPECT_EQ(f.comboModo->ItemIndex(), 1);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    // The name returned differs from the mode word: FSDA in the configuration comes back as
    // CONTINGENCIA.
    EXPECT_EQ(f.retornaModoCTe(), "CONTINGENCIA");
  });
  fake.Roteiro(nullptr);
}

TEST_F(GerenciaCTe, ExportaXmlEChaveInvalida) {
  DocumentoFalso d = desfecho("AUTORIZADA", "Autorizado o uso do CT-e");
  naManager("A", d);
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("cte_xml_" + std::to_string(getpid()));
  std::filesystem::create_directories(pasta);
  const auto exporta = [&](TScriptedDriver& s) {
    s.Reply(mrYes, "Deseja realmente Exportar o XML?");
    s.ReplyText(pasta.string());
  };
  clica("btnExporta", exporta);
  // The file takes its name from the access key, so the key must be fit to be a file name; the
  // next case depends on that.
  EXPECT_EQ(teste::LeArquivo((pasta / (std::string(kChaveCTe) + ".xml")).string()), kXml);
  const auto pedido = pedidos("/cte/xml");
  ASSERT_EQ(pedido.size(), 1u);
  EXPECT_EQ(pedido[0].parametros.at("chavenota"), kChaveCTe);
  EXPECT_EQ(pedido[0].parametros.at("Grupo"), "G1");
  // a key that is not 44 digits names no file
  Exec("UPDATE TALVO_FIS.CTE SET CHAVE_ACESSO = '../../x' WHERE ID_CTE = 700");
  // The question and the folder are still asked, then the export fails. The request count stays at
  // 1, so the key is rejected before the XML is requested.
  clica("btnExporta", [&](TScriptedDriver& s) {
    exporta(s);
    s.Reply(mrOk, "Problemas ao exportar XML!");
  });
  EXPECT_EQ(pedidos("/cte/xml").size(), 1u);
  // in typing: refused before any folder is asked
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'D', CHAVE_ACESSO = :c WHERE ID_CTE = 700", {{"c", Variant(kChaveCTe)}});
  // The valid key was put back together with letter D, so this refusal is due to the state and not
  // to the key.
  clica("btnExporta", [](TScriptedDriver& s) {
    s.Reply(mrOk, "A(s) CTe(s) 700 selecionada(s) não podem ser exportadas!");
  });
  std::filesystem::remove_all(pasta);
}

// ---- e-mail ----------------------------------------------------------------------------------------

TEST_F(GerenciaCTe, EmailPorPapelDoTomador) {
  // Entity 120 gets an FA and a CO address. Once it is the recebedor, role 2 must send to the FA
  // one alone.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
       "VALUES (7003, 120, 'FA', 'joao@silva.com.br')");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
       "VALUES (7004, 120, 'CO', 'compras@silva.com.br')");
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A', RECEBEDOR_ID_ENTIDADE = 120 WHERE ID_CTE = 700");
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/cte/email") == std::string::npos) return std::nullopt;
    return Resposta{200, "OK,Email enviado"};
  });
  // One request is expected per address: two for role 0, one for role 2. Role 4 finds no address,
  // so it sends none and logs a line with an empty name.
  const struct {
    int papel;
    std::vector<std::string> enderecos;
    const char* linha;
  } casos[] = {
      {0, {"fiscal@boavista.com.br", "compras@boavista.com.br"},
       "Email enviado! CTe: 700 ! Destinatário :AGROPECUARIA BOA VISTA LTDA"},
      {2, {"joao@silva.com.br"}, "Email enviado! CTe: 700 ! Destinatário :JOAO DA SILVA"},
      {4, {}, "Não existe email cadastrado para destinatário: , cte :700"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.papel);
    Exec("UPDATE TALVO_FIS.CTE SET TOMADOR_PAPEL = :p WHERE ID_CTE = 700", {{"p", Variant(c.papel)}});
    // Requests add up over the loop, so the count before the click marks where this case's own
    // begin.
    const std::size_t antes = pedidos("/cte/email").size();
    const auto linhas = clica("btnReenvia", [](TScriptedDriver& d) { d.Reply(mrYes, "Deseja reenviar o email da CTe?"); });
    const auto enviados = pedidos("/cte/email");
    ASSERT_EQ(enviados.size() - antes, c.enderecos.size());
    for (std::size_t i = 0; i < c.enderecos.size(); ++i) {
      const std::string corpo = decodifica(enviados[antes + i].corpo);
      // rfind with position 0 tests whether the body starts with this text, so the order of the
      // two fields and of the addresses is checked too.
      EXPECT_EQ(corpo.rfind("EmailDestinatario=" + c.enderecos[i] + "\r\nChaveNota=" + kChaveCTe, 0), 0u) << corpo;
      EXPECT_NE(corpo.find("Assunto=Envio de Conhecimento Transporte Eletrônico CT-e: 700\r\n"), std::string::npos);
    }
    EXPECT_TRUE(tem(linhas, c.linha)) << ::testing::PrintToString(linhas);
  }
  // in typing: refused, nothing sent
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 700");
  const std::size_t antes = pedidos("/cte/email").size();
  clica("btnReenvia", [](TScriptedDriver& d) {
    d.Reply(mrOk, "Para a(s) cte(s) 700 selecionada(s) não é permitido envio de email!");
  });
  EXPECT_EQ(pedidos("/cte/email").size(), antes);
  fake.Roteiro(nullptr);
}

// ---- undoing the invoicing of a trip -----------------------------------------------------------

TEST_F(GerenciaCTe, DesfazManifestacaoSoDosMarcados) {
  copia(701);
  Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, EMITENTE_ID_ENTIDADE) VALUES (90, 112)");
  for (int id : {700, 701}) {
    // The link is kept on both sides: the trip row names the CT-e and the CT-e names the trip row,
    // with ids 900 for 700 and 901 for 701. Undoing must clear both.
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (:vp, 90, :id)",
         {{"vp", Variant(id + 200)}, {"id", Variant(id)}});
    Exec("UPDATE TALVO_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = :vp WHERE ID_CTE = :id",
         {{"vp", Variant(id + 200)}, {"id", Variant(id)}});
  }
  Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 14");
  // Key 14 holds trip 90 alone, cleared first so no earlier number stays in it; gerenciarViagem is
  // called without arguments.
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 90)");
  // Runs the undo once with write number falha failing, or none when it is 0, and returns the
  // exception's text, empty when there was none.
  const auto desfaz = [&](int falha) {
    std::string erro;
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // Registered before gerenciarViagem is called, because the handler runs while that call has
    // the form open; the click on B_Sair at its end lets the call return.
    script.On("F_eDoc", [&](TCustomForm& f) {
      TF_eDoc& e = static_cast<TF_eDoc&>(f);
      ASSERT_TRUE(e.Q_Viagem->Locate("ID_CTE", Variant(701)));
      e.Q_Viagem->Edit();
      e.Q_Viagem->FieldByName("SEL").SetAsInteger(0);
      e.Q_Viagem->Post();
      TScriptedDriver d;
      d.Reply(mrYes, "Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?");
      if (!falha) d.Reply(mrOk, "Processamento Concluído!");
      // Armed after the Post that unticks 701, so that change isn't counted among the writes of
      // the undo.
      platform::db::FailNthWrite(falha);
      try {
        UserClick(f, "btnDesfazerFaturamentoCTe");
      } catch (const platform::Exception& x) {
        erro = x.what();
      }
      platform::db::FailNthWrite(0);
      // Checked only without a failure: a failed write may stop the click before the scripted
      // dialogs have all been used.
      if (!falha) EXPECT_TRUE(d.Done()) << d.Pending() << d.Error();
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarViagem();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    return erro;
  };
  const auto pedidoDe = [&](int id) {
    return Valor("SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :id", {{"id", Variant(id)}}).AsInteger();
  };
  // a failed write leaves 700 whole on its trip or wholly off it; 701, unticked, always stays
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // Links trip row 900 to the CT-e again after a turn that undid it. This is an UPDATE, so it
    // relies on the undo emptying ID_CTE and not deleting the row.
    Exec("UPDATE TALVO_FIS.CTE_VIAGEM_PEDIDO SET ID_CTE = 700 WHERE ID_CTE_VIAGEM_PEDIDO = 900");
    Exec("UPDATE TALVO_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = 900, FECHADO = 1 WHERE ID_CTE = 700");
    const std::string erro = desfaz(n);
    // Read from the database, not derived from n. The columns must then agree with it, closed and
    // linked or open and unlinked, and a trip left in place must have reported an error.
    const bool desfeito = pedidoDe(700) == 0;
    EXPECT_EQ(col(700, "FECHADO").AsInteger(), desfeito ? 0 : 1);
    EXPECT_EQ(col(700, "ID_CTE_VIAGEM_PEDIDO").IsClear(), desfeito);
    if (!desfeito) EXPECT_NE(erro, "");
    EXPECT_EQ(pedidoDe(701), 1);
  }
  Exec("UPDATE TALVO_FIS.CTE_VIAGEM_PEDIDO SET ID_CTE = 700 WHERE ID_CTE_VIAGEM_PEDIDO = 900");
  Exec("UPDATE TALVO_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = 900, FECHADO = 1 WHERE ID_CTE = 700");
  EXPECT_EQ(desfaz(0), "");
  EXPECT_EQ(pedidoDe(700), 0);
  EXPECT_TRUE(col(700, "ID_CTE_VIAGEM_PEDIDO").IsClear());
  EXPECT_EQ(col(700, "FECHADO").AsInteger(), 0);
  EXPECT_EQ(pedidoDe(701), 1);
  EXPECT_EQ(col(701, "FECHADO").AsInteger(), 1);
}

// ---- the entry invoices of the cartas frete ------------------------------------------------------

TEST_F(GerenciaCTe, NotaDeEntradaDaCartaFrete) {
  for (int id : {701, 702}) copia(id);
  // 700 printed for the first time; 701 and 702 printed before, 701's carta with its entry invoice already
  core::LimpaClausulaIn(1);
  // Key 1 holds all three CT-es, key 6 the one printed for the first time and key 5 the two
  // printed before, so keys 5 and 6 together make up key 1.
  for (int id : {700, 701, 702}) core::InsereClausulaIn(1, Variant(id));
  core::LimpaClausulaIn(6);
  core::InsereClausulaIn(6, Variant(700));
  core::LimpaClausulaIn(5);
  for (int id : {701, 702}) core::InsereClausulaIn(5, Variant(id));
  for (int id : {700, 701, 702})
    Exec("INSERT INTO TALVO_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, VALOR_FRETE) VALUES (:cf, :id, 900)",
         {{"cf", Variant(id + 8000)}, {"id", Variant(id)}});
  // The cartas are numbered id + 8000, so 8701 belongs to CT-e 701: the one that must not receive
  // a second invoice.
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_CARTA_FRETE) VALUES (98701, 8701)");
  const auto entradas = [&](int carta) {
    return Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :cf",
                 {{"cf", Variant(carta)}})
        .AsInteger();
  };
  naTela([&](TF_eDoc& f) {
    // a failed write generates nothing
    platform::db::FailNthWrite(1);
    // The failure must reach the caller as an exception and leave no invoice for 8700, so the
    // normal calls below start from a clean state.
    EXPECT_THROW(f.geraNotaEntradaCartaFrete(), platform::Exception);
    platform::db::FailNthWrite(0);
    EXPECT_EQ(entradas(8700), 0);
    f.geraNotaEntradaCartaFrete();
    // The second call is deliberate: the counts of 1 below show that repeating the generation adds
    // nothing.
    f.geraNotaEntradaCartaFrete();
  });
  EXPECT_EQ(entradas(8700), 1) << "the first printing's, once";
  EXPECT_EQ(entradas(8701), 1) << "printed before with its entry invoice: no second one";
  EXPECT_EQ(entradas(8702), 1);
  // The invoice total comes from the carta's VALOR_FRETE, 900 in the rows inserted above.
  EXPECT_EQ(Valor("SELECT VALOR_TOTAL FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 8702").AsFloat(), 900);
}

}  // namespace
}  // namespace edoc
