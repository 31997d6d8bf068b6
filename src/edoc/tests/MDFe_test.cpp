// MDFe_test.cpp - the MDF-e tab driven as a clerk drives it (TScriptedDriver)
// on the fake manager: the entry point empty and full, the send (a "999"
// line, an invalid invoice of any selected MDF-e's manifest, the faults of
// the transport), resolve, cancellation (135 and refused), closing, a driver
// added (authorised and refused), e-mail, export, mode and status, and the
// failed writes of the three transactions leaving the database as it was.
#include "edoc/U_eDoc.h"

#include "core/forms/U_PesquisaGlobal.h"

#include "edoc/tests/MDFeSuite.h"
#include "edoc/tests/ManagerMDFeFalso.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;

// Typed into the cancellation form and then compared with both the stored column and the request
// parameter. The accented letter makes those comparisons cover the text encoding on the way as
// well.
constexpr const char* kJustificativa = "MDF-e emitido com o veículo errado";

// Fixture of the tab tests. A test writes its rows with mdfe() or autorizado(), prepares the
// manager's answers through mdfeFalso, drives the form with clica() and then checks three places:
// the columns (col), the requests received (pedidos) and the progress log (logTem).
class MDFeTab : public teste::MDFeSuite {
 protected:
  void SetUp() override {
    MDFeSuite::SetUp();
    mdfeFalso = std::make_unique<teste::ManagerMDFeFalso>(fake);
    // Pins the session's offset so that Cancelamento135 can expect an event time ending in
    // "-03:00" whatever the zone of the machine.
    platform::os::SetSettingForTest("FusoHorarioSessao", std::string("-03:00"));
  }
  void TearDown() override {
    // Taken back so that the pinned offset does not carry over into a later test.
    platform::os::SetSettingForTest("FusoHorarioSessao", std::nullopt);
    MDFeSuite::TearDown();
  }
  // One column of the MDF-e as text. NULL becomes "<null>", which lets a test tell a column never
  // written from an empty one. The column name goes into the SQL as it stands, so pass literals
  // only.
  std::string col(int id, const char* coluna) {
    const Variant v = Valor(std::string("SELECT ") + coluna + " FROM TALVO_FIS.MDFE WHERE ID_MDFE = " + std::to_string(id));
    return v.IsClear() ? "<null>" : v.AsString();
  }
  /// The MDF-e of key 16 opened, every row ticked, `botao` clicked, the dialogs answered in order.
  void clica(const char* botao, const std::vector<std::pair<int, std::string>>& respostas = {},
             const std::function<void(TScriptedDriver&)>& dialogos = {}) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // A test may call clica() more than once, and the message of an earlier click must not be read
    // as that of the present one.
    erro.clear();
    // Runs while gerenciarMDFe() has the form open. The other dialogs are answered from inside the
    // click on `botao`, so their replies must be in the script before the form opens.
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      try {
        UserClick(f, botao);
      } catch (const platform::EAbort&) {
      } catch (const EModalDriverError&) {
        // A failure of the script itself is no message of the form, so it goes on up instead of
        // landing in `erro`. This clause has to stay ahead of the std::exception one, which could
        // otherwise take it. An EAbort, caught above, leaves `erro` empty.
        throw;
      } catch (const std::exception& e) {
        erro = e.what();
      }
      // Copied while the form still exists, since it is freed before the test calls logTem(). Each
      // click replaces the log of the one before.
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    // Queued ahead of the plain replies. RecusadoForaDeAutorizado passes both, and there the
    // search form comes before the warning.
    if (dialogos) dialogos(script);
    for (const auto& [r, t] : respostas) {
      // With kPasta the text is the folder to type in; with any other value it is the message
      // expected, and the number is the button that answers it.
      if (r == kPasta) script.ReplyText(t);
      else script.Reply(r, t);
    }
    F_eDoc->gerenciarMDFe();
    FreeAndNil(F_eDoc);
    // Fails when a scripted dialog never came up, so every message handed to clica() is also an
    // assertion that it was shown.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// MDF-e `id` authorised at the fake and in the database.
  void autorizado(int id, int numero) {
    // mdfe() writes no protocol, so the update adds the one that Encerramento later expects in its
    // request. The fake then gets the same key and number, so that database and manager agree on
    // the document.
    mdfe(id, numero, "A");
    Exec("UPDATE TALVO_FIS.MDFE SET NUMERO_PROTOCOLO = '958260000012345' WHERE ID_MDFE = :id", {{"id", Variant(id)}});
    teste::MDFeFalso d;
    d.chave = chaveMDFe(id);
    d.numero = std::to_string(numero);
    mdfeFalso->Guarda(d);
  }
  // Marks a folder reply in `respostas`. It must stay different from the mr results used there,
  // such as mrOk and mrYes.
  static constexpr int kPasta = -1;
  // Built on the `fake` of the base class. As a member of the derived class it is destroyed before
  // `fake`, so it never outlives what it refers to.
  std::unique_ptr<teste::ManagerMDFeFalso> mdfeFalso;
  std::string erro;
};

// ---- entry --------------------------------------------------------------------------------------

TEST_F(MDFeTab, EntradaVaziaAvisaENaoMostra) {
  // No MDF-e is inserted, so key 16 has no rows from this test. The script holds the warning only
  // and has no handler for F_eDoc, because the form is not expected to open.
  TScriptedDriver script;
  script.Reply(mrOk, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
  Application->CreateForm(F_eDoc);
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

TEST_F(MDFeTab, EntradaCheiaListaEStatus) {
  mdfe(711, 1711, "D");
  mdfe(712, 1712, "A");
  // 712 stays in the IN-list and is authorised, but its SITUACAO_FECHAMENTO is no longer F. Two
  // rows go in and one is listed, which shows the filter is on the closing and not on
  // SITUACAO_MDFE.
  Exec("UPDATE TALVO_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = 712");
  // Starts at a value no record count can have, so a handler that never ran cannot pass for an
  // empty list.
  int linhas = -1;
  std::string ambiente, modo;
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    linhas = F_eDoc->Q_MDFe->RecordCount();
    UserClick(f, "btnAtualizaStatus");
    // The captions are read inside the handler because the form is gone by the time of the
    // assertions.
    ambiente = F_eDoc->lblAmbiente->Caption();
    modo = F_eDoc->comboModo->Text();
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(linhas, 1) << "only the closed (F) MDF-e are listed";
  EXPECT_EQ(ambiente, "Homologação");
  EXPECT_EQ(modo, "Normal");
}

// "Normal" exactly is item 0; any other letter case is contingency.
TEST_F(MDFeTab, StatusNormalSoExato) {
  mdfe(711, 1711, "D");
  // MODOATUAL differs from the accepted "Normal" in letter case alone, and that is enough to
  // select Contingência and show the reason box.
  mdfeFalso->Status("AMBIENTE=Homologação|MODOATUAL=NORMAL|NORMAL=1.00 Serviço em operação[Estatística]");
  std::string modo;
  bool motivo = false;
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "btnAtualizaStatus");
    modo = F_eDoc->comboModo->Text();
    motivo = F_eDoc->GroupBoxMotivoContingencia->Visible();
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_EQ(modo, "Contingência");
  EXPECT_TRUE(motivo);
}

// ---- send ---------------------------------------------------------------------------------------

TEST_F(MDFeTab, EnviaLoteComLinha999) {
  mdfe(711, 1711, "D");
  mdfe(712, 1712, "D");
  completa(712);
  teste::MDFeFalso d999;
  // The batch is mixed on purpose: 712 is answered with the "999" line and 711 in the usual way,
  // and both must end authorised with the same columns filled.
  d999.linha999 = true;
  d999.xml = teste::XmlAssinado("35260312345678000195550010000002021000002022");
  // Outcomes are registered by access key before the click, because the answer is given during the
  // send.
  mdfeFalso->Desfecho(chaveMDFe(712), d999);
  teste::MDFeFalso normal;
  normal.xml = d999.xml;
  mdfeFalso->Desfecho(chaveMDFe(711), normal);
  clica("btnEnvia");
  EXPECT_EQ(erro, "");
  for (int id : {711, 712}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(col(id, "SITUACAO_MDFE"), "A");
    EXPECT_EQ(col(id, "NUMERO_PROTOCOLO"), "958260000012345");
    EXPECT_EQ(col(id, "FORMA_EMISSAO"), "1");
    EXPECT_TRUE(teste::XmlVerifica(col(id, "ARQUIVO_MDFE"))) << "the authorised XML stored as signed";
    // rfind with position 0 looks at the start of the text only, so a result of 0 means "begins
    // with" and anything else gives npos.
    EXPECT_EQ(col(id, "ARQUIVO_TX2").rfind("incluirenviMDFe\r\n", 0), 0u);
  }
  const auto envios = pedidos("/mdfe/envia");
  // Two MDF-es and one request: the selection travels as a single batch.
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].parametros.at("arquivo").rfind("Formato=tx2\r\nincluirenviMDFe\r\nidLote=", 0), 0u);
  EXPECT_TRUE(logTem("MDFe: 1712 : Resultado: 100  Autorizado o uso do MDF-e"));
}

// The invoice is reached through the manifest: MDF-e 712 has SEQUENCIAL_ROMANEIO 500, the
// NOTA_SAIDA row of 500 points to invoice 97301, and that one is in status P. 711 has no manifest
// and would pass alone, yet nothing is sent and it stays in D.
TEST_F(MDFeTab, EnvioRecusadoPorNotaDeQualquerMDFe) {
  mdfe(711, 1711, "D");
  mdfe(712, 1712, "D");
  Exec("UPDATE TALVO_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 500 WHERE ID_MDFE = 712");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
       "NUMERO_DOCUMENTO) VALUES (97301, 0, 'P', 1, 1, 88)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
       "ID_NOTA_FISCAL) VALUES (97301, 1, 88, 500, 97301)");
  clica("btnEnvia", {{mrOk, "Atenção! Não foi possível transmitir MDFe: Documento 1712\rPossui nota(s) em que a "
                            "situação não está Autorizada, Cancelada ou Contingência."}});
  EXPECT_TRUE(pedidos("/mdfe/envia").empty());
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "D");
}

TEST_F(MDFeTab, EnvioSemSelecaoOuForaDeDigitacao) {
  // The row does get ticked by clica(), so the refusal checked here comes from status A and not
  // from an empty selection.
  mdfe(711, 1711, "A");
  clica("btnEnvia", {{mrOk, "Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                            "tenha MDFe em Processamento."}});
  EXPECT_TRUE(pedidos("/mdfe/envia").empty());
}

TEST_F(MDFeTab, FalhasDoTransporteNadaAutorizado) {
  mdfe(711, 1711, "D");
  // Four rounds, one for each fault. Status goes back to D before each, so that the send is
  // allowed again after a round that left another status.
  FalhaCadaTransporteDoEnvio(
      "/mdfe/envia", "EspdManMDFeException",
      [&] { Exec("UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 711"); }, [&] { clica("btnEnvia"); },
      [&] {
        // Not compared with D, because a failed send may leave the MDF-e in another status. The
        // rule is that it is not authorised and holds no authorised XML.
        EXPECT_NE(col(711, "SITUACAO_MDFE"), "A");
        EXPECT_EQ(col(711, "ARQUIVO_MDFE"), "<null>");
      },
      [](const Pedido& p) -> std::optional<Resposta> {
        // The status request still gets a normal answer, which confines the fault to the send.
        // Whatever returns nullopt goes on to the fake.
        if (p.caminho.find("/mdfe/status") != std::string::npos)
          return Resposta{200, "AMBIENTE=Homologação|MODOATUAL=Normal|NORMAL=1.00 ok[Estatística]"};
        return std::nullopt;
      });
}

// A manager that refuses or never answers: the form shows the failure and nothing is authorised.
TEST_F(MDFeTab, ServidorRecusaOuSemResposta) {
  mdfe(711, 1711, "D");
  for (auto modo : {teste::ServidorFalso::Modo::Recusa, teste::ServidorFalso::Modo::Demora}) {
    // A second manager, alive for one round, takes the place of the suite's fake through
    // Configura(). It must outlive the form, which is freed further down in the same round.
    teste::ManagerFalso ruim(modo);
    Configura(ruim.Host(), ruim.Porta());
    teste::AjustesTeste::LimiteCurto curto;
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    // The texts depend on how the connection fails, so the messages are accepted without being
    // listed.
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      // With such a manager the send button may be disabled. The click is then skipped, and the
      // checks after the form still apply.
      if (F_eDoc->btnEnvia->Enabled()) {
        try {
          UserClick(f, "btnEnvia");
        } catch (const platform::Exception&) {
        }
      }
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarMDFe();
    FreeAndNil(F_eDoc);
    EXPECT_NE(col(711, "SITUACAO_MDFE"), "A");
    EXPECT_EQ(col(711, "NUMERO_PROTOCOLO"), "<null>");
  }
}

// ---- resolve ------------------------------------------------------------------------------------

TEST_F(MDFeTab, ResolveRamos) {
  // 711 P, authorised at the manager: settled without a resolve request
  mdfe(711, 1711, "P");
  // The fake already holds 711 with its default situation, so the query alone settles it. The
  // single resolve request counted below therefore belongs to 712.
  teste::MDFeFalso a;
  a.chave = chaveMDFe(711);
  a.numero = "1711";
  mdfeFalso->Guarda(a);
  // 712 P, still registered: resolved, then rejected: back to typing and discarded
  mdfe(712, 1712, "P");
  // 712 needs two answers: Guarda() sets what the query finds first (REGISTRADA), and Resolucao()
  // what the resolve request turns it into (REJEITADA). The rejection sends it back to D and puts
  // its key on the discard list.
  teste::MDFeFalso reg;
  reg.chave = chaveMDFe(712);
  reg.situacao = "REGISTRADA";
  mdfeFalso->Guarda(reg);
  teste::MDFeFalso rej;
  rej.situacao = "REJEITADA";
  rej.cstat = "611";
  rej.motivo = "Rejeição: Existe MDF-e não encerrado";
  mdfeFalso->Resolucao(chaveMDFe(712), rej);
  clica("btnResolve");
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "A");
  EXPECT_EQ(pedidos("/mdfe/resolve").size(), 1u);
  EXPECT_EQ(col(712, "SITUACAO_MDFE"), "D");
  EXPECT_EQ(mdfeFalso->Descartados(), std::vector<std::string>{chaveMDFe(712)});
}

TEST_F(MDFeTab, ResolveSemDocumentoNoManager) {
  // Nothing is stored at the fake for this key, unlike in ResolveRamos, so the query finds no
  // document.
  mdfe(711, 1711, "P");
  clica("btnResolve");
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "D") << "handle not found: typing, no discard";
  EXPECT_TRUE(mdfeFalso->Descartados().empty());
}

// ---- cancellation -------------------------------------------------------------------------------

void cancelamento(TScriptedDriver& s) {
  // Dialogs of a cancellation that goes ahead: the confirmation, then the justification form.
  // Leaving that form by B_Sair is what hands the text over, as Cancelamento135 finds it in the
  // request.
  s.Reply(mrYes, "Deseja realmente Cancelar esta(s) MDFe(s)?");
  s.On("F_eDocCancelamento", [](TCustomForm& f) {
    UserType(f, "MemoJustificativaCancelamento", kJustificativa);
    UserClick(f, "B_Sair");
  });
}

TEST_F(MDFeTab, Cancelamento135) {
  autorizado(711, 1711);
  clica("btnCancela", {}, cancelamento);
  EXPECT_EQ(erro, "");
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "C");
  EXPECT_EQ(col(711, "NUMERO_PROTOCOLO_CANCELAMENTO"), "958260000099999");
  EXPECT_EQ(col(711, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
  const auto c = pedidos("/mdfe/cancela");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].parametros.at("Justificativa"), kJustificativa);
  const std::string dh = c[0].parametros.at("DHEvento");
  // The last six characters are the offset and index 10 is the separator after a ten-character
  // date, as in 2026-03-10T08:30:00-03:00.
  EXPECT_EQ(dh.substr(dh.size() - 6), "-03:00");
  EXPECT_EQ(dh[10], 'T');
  EXPECT_TRUE(logTem("Evento registrado e vinculado a MDF-e"));
}

TEST_F(MDFeTab, CancelamentoRecusadoVoltaAoEstadoConsultado) {
  autorizado(711, 1711);
  // The event is refused while the fake still holds the MDF-e stored by autorizado(), so A is the
  // status that comes back.
  mdfeFalso->Cancelamento("573", "Rejeição: Duplicidade de evento");
  clica("btnCancela", {}, cancelamento);
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "A");
  EXPECT_EQ(col(711, "NUMERO_PROTOCOLO_CANCELAMENTO"), "<null>");
  EXPECT_TRUE(logTem("Rejeição: Duplicidade de evento"));
}

TEST_F(MDFeTab, CancelamentoSoDeAutorizados) {
  mdfe(711, 1711, "D");
  // The confirmation is not scripted: the status is checked before the question is asked. Closing
  // works the other way round, see EncerramentoSoDeAutorizado.
  clica("btnCancela", {{mrOk, "Não é permitido o cancelamento da(s) MDFe(s) 1711 pois somente é permitido o "
                              "cancelamento de MDFe Autorizadas! "}});
  EXPECT_TRUE(pedidos("/mdfe/cancela").empty());
}

// ---- closing and drivers ------------------------------------------------------------------------

TEST_F(MDFeTab, Encerramento) {
  autorizado(711, 1711);
  clica("btnEncerra", {{mrYes, "Deseja realmente Encerrar esta(s) MDFe(s)?"}});
  EXPECT_EQ(erro, "");
  EXPECT_EQ(col(711, "SITUACAO_MDFE"), "E");
  EXPECT_EQ(col(711, "NUMERO_PROTOCOLO_ENCERRAMENTO"), "958260000055555");
  EXPECT_NE(col(711, "DATA_ENCERRAMENTO"), "<null>");
  const auto e = pedidos("/mdfe/encerra");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].parametros.at("NumProtocolo"), "958260000012345");
  EXPECT_EQ(e[0].parametros.at("SequenciaEvento"), "1");
  // State and municipality are those of the issuer written by mdfe() (35 and 3550308), although
  // the trip of that row ends in RJ.
  EXPECT_EQ(e[0].parametros.at("CodUfEncerramento"), "35");
  EXPECT_EQ(e[0].parametros.at("CodMunicipioEncerramento"), "3550308");
  EXPECT_TRUE(logTem("MDFe: 1711 : Resultado: 135  Evento de encerramento registrado"));
}

TEST_F(MDFeTab, EncerramentoSoDeAutorizado) {
  mdfe(711, 1711, "D");
  // Both dialogs are expected in this order: the question is answered first and the status refused
  // afterwards.
  clica("btnEncerra", {{mrYes, "Deseja realmente Encerrar esta(s) MDFe(s)?"},
                       {mrOk, "Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"}});
  EXPECT_TRUE(pedidos("/mdfe/encerra").empty());
}

// Adds to the tab what the driver search needs: an employee whose function code equals the
// configured driver function (7 in both rows), linked to entity 97501, and the search form itself.
class MDFeCondutor : public MDFeTab {
 protected:
  void SetUp() override {
    MDFeTab::SetUp();
    Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_FUNCAO_MOTORISTA = 7");
    // The entity holds the CPF with punctuation and the employee the bare digits.
    // IncluidoEmAutorizado expects the bare digits both in the driver row and in the request.
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (97501, 'CARLOS CONDUTOR', "
         "'529.982.247-25')");
    Exec("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, CODIGO_FUNCAO, CPF) "
         "VALUES ('CCONDUTOR', 4501, 'CARLOS CONDUTOR', 97501, 7, '52998224725')");
    Application->CreateForm(core::F_PesquisaGlobal5);
  }
  void TearDown() override {
    // Freed before the base teardown, in the reverse order of SetUp.
    FreeAndNil(core::F_PesquisaGlobal5);
    MDFeTab::TearDown();
  }
  static void escolhe(TScriptedDriver& s) {
    // Confirms the search without moving in it, so the record it stands on is the one taken.
    s.On("F_PesquisaGlobal5", [](TCustomForm&) { core::F_PesquisaGlobal5->B_OKClick(nullptr); });
  }
  int motoristas(int id) {
    return Valor("SELECT COUNT(*) FROM TALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = " + std::to_string(id)).AsInteger();
  }
};

TEST_F(MDFeCondutor, IncluidoEmAutorizado) {
  autorizado(711, 1711);
  clica("btnInserirCondutor", {}, escolhe);
  EXPECT_EQ(erro, "");
  // autorizado() writes no driver, that is left to completa(), so the one row counted is the row
  // just added.
  EXPECT_EQ(motoristas(711), 1);
  EXPECT_EQ(Valor("SELECT NOME || '/' || CPF FROM TALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 711").AsString(),
            "CARLOS CONDUTOR/52998224725");
  const auto c = pedidos("/mdfe/inccond");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].parametros.at("Documento"), "ICO");
  EXPECT_EQ(c[0].parametros.at("NomeCondutor"), "CARLOS CONDUTOR");
  EXPECT_EQ(c[0].parametros.at("CPFCondutor"), "52998224725");
}

TEST_F(MDFeCondutor, RecusadoForaDeAutorizado) {
  mdfe(711, 1711, "E");
  // The search form is scripted as well and the script must be used up, so the choice of the
  // driver comes before the refusal.
  clica("btnInserirCondutor",
        {{mrOk, "Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!"}},
        escolhe);
  EXPECT_EQ(motoristas(711), 0);
  EXPECT_TRUE(pedidos("/mdfe/inccond").empty());
}

// ---- failed writes ------------------------------------------------------------------------------

// Each write of the cancellation, the closing and the driver failed in turn: the MDF-e as it was
// (authorised), no driver row, until the run that does them all.
TEST_F(MDFeCondutor, EscritasFalhadasDeixamOBancoComoEstava) {
  // One action under test: its button, its dialogs, and in `fim` the status that tells it was
  // completed.
  struct Caso {
    const char* botao;
    std::vector<std::pair<int, std::string>> respostas;
    std::function<void(TScriptedDriver&)> dialogos;
    const char* fim;
  };
  const Caso casos[] = {
      {"btnCancela", {}, cancelamento, "C"},
      {"btnEncerra", {{mrYes, "Deseja realmente Encerrar esta(s) MDFe(s)?"}}, {}, "E"},
      {"btnInserirCondutor", {}, escolhe, "A"},
  };
  for (const Caso& c : casos) {
    // Round n makes the nth write fail. Once n is past the last write of the action nothing fails
    // and the loop ends: an action of three writes fails in rounds 1 to 3 and completes in round
    // 4.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.botao) + " " + std::to_string(n));
      // Each round starts from a fresh 711. Without the deletions the same id would be inserted
      // twice and key 16 would list it more than once.
      Exec("DELETE FROM TALVO_FIS.MDFE_MOTORISTA");
      Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 16");
      Exec("DELETE FROM TALVO_FIS.MDFE");
      autorizado(711, 1711);
      Application->CreateForm(F_eDoc);
      TScriptedDriver script;
      script.AutoOk = true;
      script.On("F_eDoc", [&](TCustomForm& f) {
        UserClick(f, "b_SelecionarTodos");
        // Armed after the rows are ticked and disarmed before the form is left, so that the count
        // covers the writes of the click alone.
        platform::db::FailNthWrite(n);
        try {
          UserClick(f, c.botao);
        } catch (const std::exception&) {
        }
        platform::db::FailNthWrite(0);
        UserClick(f, "B_Sair");
      });
      if (c.dialogos) c.dialogos(script);
      for (const auto& [r, t] : c.respostas) script.Reply(r, t);
      F_eDoc->gerenciarMDFe();
      platform::db::FailNthWrite(0);
      FreeAndNil(F_eDoc);
      const std::string s = col(711, "SITUACAO_MDFE");
      // Adding a driver leaves the status at A, the same as before the click, so its completion is
      // told by the driver row instead.
      const bool completo = std::string(c.botao) == "btnInserirCondutor" ? motoristas(711) == 1 : s == c.fim;
      if (completo) break;
      // P is accepted beside A: a failed round may leave the MDF-e in processing, but not
      // cancelled or closed, and with no event protocol stored.
      EXPECT_TRUE(s == "A" || s == "P") << s;
      EXPECT_EQ(motoristas(711), 0);
      EXPECT_EQ(col(711, "NUMERO_PROTOCOLO_CANCELAMENTO"), "<null>");
      EXPECT_EQ(col(711, "NUMERO_PROTOCOLO_ENCERRAMENTO"), "<null>");
      // Ends the test if the action never completes, since the loop has no other bound.
      ASSERT_LT(n, 30);
    }
  }
}

// ---- e-mail, export, mode -----------------------------------------------------------------------

TEST_F(MDFeTab, EmailPorEnderecoERecusa) {
  // The addresses are found through the documents: row 97603 ties the MDF-e to invoice 97602,
  // whose recipient 97601 has two addresses. That gives two requests, one for each address.
  autorizado(711, 1711);
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (97601, 'DESTINO')");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, CODIGO_EMPRESA, ID_ENTIDADE_DEST) "
       "VALUES (97602, 0, 'A', 1, 97601)");
  Exec("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO) "
       "VALUES (97603, 711, 97602, 3)");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) VALUES "
       "(97604, 97601, 'a@destino.com.br', 'FA')");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) VALUES "
       "(97605, 97601, 'b@destino.com.br', 'FA')");
  clica("btnReenvia", {{mrYes, "Deseja reenviar o email da MDFe?"}});
  auto m = pedidos("/mdfe/email");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(decodifica(m[0].corpo),
            "EmailDestinatario=a@destino.com.br\r\nChaveNota=" + chaveMDFe(711) +
                "\r\nEmailCCo=\r\nEmailCC=\r\nAssunto=Envio de Manifesto Eletrônico de Documentos Fiscais\r\n"
                "Texto=Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais\r\nAnexaPDF=1\r\n");
  EXPECT_TRUE(logTem("Email enviado! MDFe: 1711 ! Destinatário :b@destino.com.br"));
  // refused: the MDF-e's other address is skipped
  mdfeFalso->RecusaEmail();
  clica("btnReenvia", {{mrYes, "Deseja reenviar o email da MDFe?"}});
  // The fake keeps the requests of the whole test: two from the first click and one from the
  // refused second, where two more would have made four.
  EXPECT_EQ(pedidos("/mdfe/email").size(), 3u);
  EXPECT_TRUE(logTem("Servidor de e-mail recusou"));
}

TEST_F(MDFeTab, EmailSoDeAutorizadasOuCanceladas) {
  mdfe(711, 1711, "D");
  clica("btnReenvia", {{mrOk, "Para a(s) mdfe(s) 1711 selecionada(s) não é permitido envio de email! Somente é "
                              "permitido enviar e-mail de MDFes Autorizadas ou Canceladas! "}});
  EXPECT_TRUE(pedidos("/mdfe/email").empty());
}

TEST_F(MDFeTab, ExportaXmlEChaveInvalida) {
  autorizado(711, 1711);
  // Stored again under the same key, this time with an XML whose text can be recognised in the
  // exported file.
  teste::MDFeFalso d;
  d.chave = chaveMDFe(711);
  d.xml = "<mdfeProc versao=\"3.00\"/>";
  mdfeFalso->Guarda(d);
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("mdfe_xml_" + std::to_string(getpid()));
  std::filesystem::create_directories(pasta);
  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"}, {kPasta, pasta.string()}});
  EXPECT_EQ(teste::LeArquivo((pasta / (chaveMDFe(711) + ".xml")).string()), "<mdfeProc versao=\"3.00\"/>");
  // a key that is not 44 digits names no file
  Exec("UPDATE TALVO_FIS.MDFE SET CHAVE_ACESSO = '../../x' WHERE ID_MDFE = 711");
  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"}, {kPasta, pasta.string()},
                       {mrOk, "Problemas ao exportar XML!"}});
  // Still the one request of the first export, so the key is checked before the manager is asked.
  // Used as a file name, "../../x" would lead out of the chosen folder.
  EXPECT_EQ(pedidos("/mdfe/xml").size(), 1u);
  std::filesystem::remove_all(pasta);
}

TEST_F(MDFeTab, ModoContingencia) {
  mdfe(711, 1711, "D");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    F_eDoc->vPermiteContigenciaFSDA = true;
    F_eDoc->comboModo->SetItemIndex(1);
    // Setting the index from code stands in for the clerk's choice, and the close-up handler,
    // which asks for confirmation and changes the mode, is called by hand.
    F_eDoc->comboModoCloseUp(F_eDoc->comboModo);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrYes, "Deseja realmente mudar o Modo de Transmissão?");
  script.Reply(mrOk, "Modo de Emissão alterado com sucesso para Contingência");
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  std::vector<Pedido> m;
  // The same path also receives requests without the Modo parameter, so only those carrying it
  // count as a change of mode.
  for (const Pedido& p : pedidos("/mdfe/modo"))
    if (p.parametros.count("Modo")) m.push_back(p);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].parametros.at("Modo"), "CONTINGENCIA");
}

// ---- links --------------------------------------------------------------------------------------

TEST_F(MDFeTab, DocumentoEmQualquerMDFeAtivo) {
  // The cancelled MDF-e comes first and the authorised one second, both listing document 97901.
  // Judging by the first row alone would give the wrong answer.
  mdfe(711, 1711, "C");
  mdfe(712, 1712, "A");
  for (int id : {711, 712})
    Exec("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO) "
         "VALUES (:id, :id, 97901, 3)",
         {{"id", Variant(id)}});
  TF_eDoc f;
  EXPECT_TRUE(f.existeMDFeAtivoDocumento(97901, 0)) << "the second MDF-e listing it is authorised";
  EXPECT_FALSE(f.existeMDFeAtivoDocumento(97902, 0));
  // With one MDF-e cancelled and the other in D, neither counts as active any more.
  Exec("UPDATE TALVO_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 712");
  EXPECT_FALSE(f.existeMDFeAtivoDocumento(97901, 0));
}

}  // namespace
}  // namespace edoc
