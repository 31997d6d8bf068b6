// EnvioCTe_test.cpp - sending CT-e through the fake manager: the clerk's
// "Envia" on the CT-e tab, a batch whose lines give every state, a CT-e the
// checks keep out, faults at each request (nothing authorised), the
// selection checks and the state writes failed one by one.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/CTeGerenciadorSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::chave;
using teste::desfecho;
using teste::DocumentoFalso;
using teste::kChaveCTe;
using teste::kXml;
using teste::ManagerFalso;
using teste::Pedido;
using teste::Resposta;

// Adds nothing to the base suite, which holds the fake manager, the CT-e 700 and the helpers; it
// gives these tests a suite name of their own.
class EnvioCTe : public teste::CTeGerenciadorSuite {};

// The plain case: CT-e 700 is sent by the button and ends in A, with the protocol, date, XML and
// sending user stored on its row.
TEST_F(EnvioCTe, EnviaPeloBotaoEAutoriza) {
  fake.Desfecho(kChaveCTe, desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    // The log belongs to the form, so it is copied while the form is still on screen.
    linhas = log(f);
  });
  // Further lines may follow the four compared here; the assertion protects the indexing.
  ASSERT_GE(linhas.size(), 4u);
  EXPECT_EQ(linhas[0], "Montando lote de envio CTe...");
  EXPECT_EQ(linhas[1], "CTe 700 adicionado ao lote.");
  EXPECT_EQ(linhas[2], "Enviando Lote...aguardando retorno da SEFAZ");
  EXPECT_EQ(linhas[3], "CTe: 700 : Resultado: 100  Autorizado o uso do CT-e");
  EXPECT_EQ(sit(700), "A");
  EXPECT_EQ(col(700, "NUMERO_PROTOCOLO").AsString(), "150260000001234");
  EXPECT_EQ(col(700, "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')").AsString(), "06/01/2026 08:20:05");
  EXPECT_EQ(col(700, "ARQUIVO_CTE").AsString(), kXml);
  EXPECT_EQ(col(700, "FORMA_EMISSAO").AsInteger(), 1);
  EXPECT_FALSE(col(700, "USUARIO_TRANSMISSAO").IsClear());
  const std::vector<std::string> lotes = fake.Lotes();
  ASSERT_EQ(lotes.size(), 1u);
  // The batch number differs between runs, so the text is checked up to it and then again from the
  // line after it.
  EXPECT_EQ(lotes[0].rfind("incluirenviCTe\r\nidLote=", 0), 0u);
  EXPECT_NE(lotes[0].find("\r\nversao=3.00\r\nsalvarenviCTe\r\nFormato=tx2\r\nincluirCTe\r\n"), std::string::npos);
  // The row keeps the CT-e's own block, without the batch header that came before it in the
  // request.
  EXPECT_EQ(col(700, "ARQUIVO_TX2").AsString().rfind("incluirCTe\r\n", 0), 0u);
  // the consult of the batch asked by its number
  bool consultou = false;
  // One matching request is enough, wherever it stands among the others. The count check comes
  // first because at() throws when the parameter is absent.
  for (const Pedido& p : fake.Pedidos())
    if (p.caminho == "/ManagerAPIWeb/cte/consulta" && p.parametros.count("Filtro") &&
        p.parametros.at("Filtro").rfind("lote=", 0) == 0)
      consultou = true;
  EXPECT_TRUE(consultou);
}

TEST_F(EnvioCTe, LoteComCadaEstado) {
  // Outcomes are registered by key, so each copy needs its own for the lines of one batch to end
  // differently.
  for (int id : {701, 702, 703, 704}) copia(id);
  fake.Desfecho(kChaveCTe, desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
  fake.Desfecho(chave(701), desfecho("DENEGADA", "Uso Denegado"));
  fake.Desfecho(chave(702), desfecho("CANCELADA", "Cancelamento homologado"));
  fake.Desfecho(chave(703), desfecho("EM PROCESSAMENTO", "Lote em processamento"));
  fake.Desfecho(chave(704), desfecho("REJEITADA", "Rejeicao: CFOP invalido"));
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    linhas = log(f);
  }, {700, 701, 702, 703, 704});
  EXPECT_EQ(sit(700), "A");
  EXPECT_EQ(sit(701), "G");
  EXPECT_EQ(sit(702), "C");
  // A CT-e found cancelled also gets the event's XML and date, not just the new state.
  EXPECT_EQ(col(702, "XML_CANCELAMENTO").AsString(), "<procEventoCTe><evento/></procEventoCTe>");
  EXPECT_EQ(col(702, "TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')").AsString(), "06/01/2026 09:00:00");
  EXPECT_EQ(sit(703), "P");
  EXPECT_EQ(sit(704), "P");  // a rejected line writes nothing: the resolve brings it back
  EXPECT_TRUE(col(704, "ARQUIVO_CTE").IsClear());  // the manager's error reply is no XML
  // This line goes straight from "Resultado:" to the reason, unlike the authorised one, which
  // shows code 100 in between.
  EXPECT_TRUE(std::find(linhas.begin(), linhas.end(), "CTe: 702 : Resultado: Cancelamento homologado") != linhas.end());
}

TEST_F(EnvioCTe, RecusadoPelasChecagensFicaForaMasOPedidoSegue) {
  // The capacity is the sole change to the fixture, so the refusal can be put down to it.
  Exec("UPDATE TALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567 WHERE ID_CTE = 700");
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    linhas = log(f);
  });
  EXPECT_EQ(sit(700), "D");
  const std::vector<std::string> lotes = fake.Lotes();
  ASSERT_EQ(lotes.size(), 1u);
  // The batch is still posted, but as a header with no CT-e block in it.
  EXPECT_EQ(lotes[0].find("incluirCTe"), std::string::npos);
  // "Formato=tx2" has 11 characters and the line end 2, hence 13: nothing follows the header.
  EXPECT_EQ(lotes[0].substr(lotes[0].size() - 13), "Formato=tx2\r\n");
  EXPECT_TRUE(std::find(linhas.begin(), linhas.end(), "Enviando Lote...aguardando retorno da SEFAZ") == linhas.end());
}

TEST_F(EnvioCTe, RecusasDaSelecao) {
  // authorised: not sent (a row in D is ticked by the list, so the work set is built here)
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 700");
  naTela([&](TF_eDoc& f) {
    // Set 1 feeds Q_CTeSelecionado. It is emptied before the insert so that no earlier id stays
    // in, and the query is reopened because an open one would keep its old rows.
    core::LimpaClausulaIn(1);
    core::InsereClausulaIn(1, Variant(700));
    f.Q_CTeSelecionado->Close();
    f.Q_CTeSelecionado->Open();
    TScriptedDriver d;
    d.Reply(mrOk, "Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver caso "
                  "tenha CTe em Processamento.");
    f.enviarCTe(*f.Q_CTeSelecionado);
    // Done confirms that the expected box really appeared; without it a silent refusal would pass.
    EXPECT_TRUE(d.Done());
    // nothing selected
    core::LimpaClausulaIn(1);
    f.Q_CTeSelecionado->Close();
    f.Q_CTeSelecionado->Open();
    TScriptedDriver v;
    v.Reply(mrOk, "Atenção! Selecione um CTe para prosseguir! ");
    // With the set emptied and the query reopened, the check has to return false as well as show
    // its message.
    EXPECT_FALSE(f.validarSelecaoCTe("E"));
    EXPECT_TRUE(v.Done());
  });
  EXPECT_TRUE(fake.Lotes().empty());
  // the manager numbers CT-e itself: nothing is sent
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 700");
  // The row is back in D by now, so the automatic numbering is what stops this send.
  fake.Config("Versao=1\r\nNumeroAutomatico=1\r\n");
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    EXPECT_NE(log(f).back().find("automática ativa no ManagerEdoc."), std::string::npos);
  });
  EXPECT_TRUE(fake.Lotes().empty());
  EXPECT_EQ(sit(700), "D");
}

TEST_F(EnvioCTe, FalhasEmCadaPedidoNadaAutorizam) {
  // Without a fault this outcome would authorise the CT-e, which is what gives the checks below
  // their meaning.
  fake.Desfecho(kChaveCTe, desfecho("AUTORIZADA", "Autorizado o uso do CT-e"));
  using teste::Falha;
  // The first lambda puts the row back to D without a protocol, the second runs the click on the
  // screen, and the last checks the row. A CT-e left in D or in P is accepted; A is not.
  FalhaCadaPedidoDoEnvio(
      fake, {Falha::Erro500, Falha::Lixo, Falha::Demora, Falha::Excecao},
      [&] { Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_CTE = 700"); },
      [this](const auto& clique) { naTela(clique); },
      [&] {
        EXPECT_NE(sit(700), "A");
        EXPECT_TRUE(col(700, "NUMERO_PROTOCOLO").IsClear());
      });
}

TEST_F(EnvioCTe, FalhaEmCadaEscritaDeEstado) {
  TRetornoManager r;
  r.id_documento = 700;
  r.situacao = "A";
  r.protocolo = "150260000001234";
  r.dataAutorizacao = "06/01/2026 08:20:05";
  // Pairs each state write with the text its error message must begin with.
  const struct {
    const char* prefixo;
    std::function<void(TF_eDoc&)> acao;
  } setters[] = {
      {"Problemas ao setar a CTe em processamento", [](TF_eDoc& f) { f.setarSituacaoCTeProcessamento(700); }},
      {"Problemas ao setar a CTe para Autorizada", [&](TF_eDoc& f) { f.setarSituacaoCTeAutorizado(r); }},
      {"Problemas ao setar a CTe em digitação", [](TF_eDoc& f) { f.setarSituacaoCTeDigitacao(700); }},
      {"Problemas ao setar a CTe Denegada", [](TF_eDoc& f) { f.setarSituacaoCTeDenegado(700); }},
      {"Problemas ao setar a forma de Emissão do CTe! ",
       [](TF_eDoc& f) {
         TCTe c;
         c.id_cte = 700;
         f.setarFormaEmissaoCTe(c);
       }},
  };
  // Each setter runs with its first write failing, then its second. The first run must fail; a
  // setter with a single write can finish the second without error, so that run is checked only if
  // it failed.
  for (const auto& s : setters)
    for (int n : {1, 2}) {
      SCOPED_TRACE(std::string(s.prefixo) + " " + std::to_string(n));
      // Every run starts from values whose survival can be seen afterwards: state D, emission form
      // 3 and no protocol.
      Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 3, NUMERO_PROTOCOLO = NULL WHERE ID_CTE = 700");
      bool falhou = false;
      naTela([&](TF_eDoc& f) {
        // Armed only around the action, and disarmed with 0 straight after the catch, so that
        // neither closing the screen nor the next reset meets the fault.
        platform::db::FailNthWrite(n);
        std::string erro;
        try {
          s.acao(f);
        } catch (const std::exception& e) {
          erro = e.what();
        }
        platform::db::FailNthWrite(0);
        falhou = !erro.empty();
        if (falhou) EXPECT_EQ(erro.rfind(s.prefixo, 0), 0u) << erro;
      });
      // all or nothing: a failed write leaves the row as it was
      if (n == 1) EXPECT_TRUE(falhou);
      if (falhou) {
        EXPECT_EQ(sit(700), "D");
        EXPECT_EQ(col(700, "FORMA_EMISSAO").AsInteger(), 3);
        EXPECT_TRUE(col(700, "NUMERO_PROTOCOLO").IsClear());
      }
    }
}

}  // namespace
}  // namespace edoc
