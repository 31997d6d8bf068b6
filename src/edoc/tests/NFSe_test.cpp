// NFSe_test.cpp - the NFS-e tab driven as a clerk drives it (TScriptedDriver)
// on the fake manager: the batch header of each dialect, the reply lines
// (a handle with the key dialog, "JaExiste", a line without delimiter), the
// states the consults give (REGISTRADA kept in process, REJEITADA discarded),
// the faults of the transport, both resolve attempts, the discard of an RPS
// the manager does not know, the e-mail and the cancellation, and the failed
// writes of the send and of the cancellation leaving no half-written state.
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"

#include "edoc/tests/MDFeSuite.h"
#include "edoc/tests/ManagerNFSeFalso.h"
#include "edoc/tests/NFSeSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;
using teste::RPSFalso;

constexpr const char* kJustificativa = "NFS-e emitida com o valor errado";

class NFSeTab : public teste::MDFeSuite {
 protected:
  void SetUp() override {
    MDFeSuite::SetUp();
    nfse = std::make_unique<teste::ManagerNFSeFalso>(fake);
    Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = '12.345.678/0001-95' WHERE CODIGO_EMPRESA = 1");
    cidade("Araçatuba");
  }
  void cidade(const char* c) {
    Exec("UPDATE TALVO_FIS.EMPRESA SET CIDADE = :c WHERE CODIGO_EMPRESA = 1", {{"c", Variant(c)}});
  }
  void nota(int id, int numero, const char* situacao = "D") {
    teste::NotaServico([this](const std::string& sql, platform::oracle::Binds b) { Exec(sql, b); }, id, numero, 1,
                       situacao);
  }
  std::string col(int id, const char* coluna) {
    const Variant v =
        Valor(std::string("SELECT ") + coluna + " FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(id));
    return v.IsClear() ? "<null>" : v.AsString();
  }
  /// The NFS-e of key 20 opened, the rows of `marcar` ticked (none: as listed), `botao` clicked; the key
  /// dialog expected `nChaves` times, each left with Cancel after its RPS number is noted.
  void clica(const char* botao, const std::vector<std::pair<int, std::string>>& respostas = {},
             const std::vector<int>& marcar = {}, int nChaves = 0) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    chaves.clear();
    script.On("F_eDoc", [&](TCustomForm& f) {
      platform::db::TQuery& q = *F_eDoc->Q_NFSe;
      for (int id : marcar) {
        ASSERT_TRUE(q.Locate("ID_NOTA_FISCAL", Variant(id))) << id;
        q.Edit();
        q.FieldByName("SEL").SetAsInteger(1);
        q.Post();
      }
      for (int i = 0; i < nChaves; ++i)
        script.On("F_eDocSetaChaveNFSe", [this](TCustomForm& d) {
          chaves.push_back(F_eDocSetaChaveNFSe->edNFSe->Text());
          UserClick(d, "B_Cancela");
        });
      try {
        UserClick(f, botao);
      } catch (const platform::EAbort&) {
      }
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    for (const auto& [r, t] : respostas) script.Reply(r, t);
    F_eDoc->gerenciarNFSe(20);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// Invoice `id` authorised here and at the fake.
  void autorizada(int id, int numero) {
    nota(id, numero, "A");
    RPSFalso r;
    r.id = std::to_string(id);
    r.numero = std::to_string(numero);
    r.serie = "A";
    nfse->Guarda(r);
  }
  std::unique_ptr<teste::ManagerNFSeFalso> nfse;
  std::vector<std::string> chaves;
};

// ---- send ---------------------------------------------------------------------------------------

// Each dialect's header, before the RPS; each handle line opens the key dialog on its own RPS, resolves
// at the company's city and takes the consult of its handle.
TEST_F(NFSeTab, EnviaCabecalhoChaveDeCadaRpsEAutoriza) {
  for (const auto& [c, provedor] : std::vector<std::pair<const char*, bool>>{{"Araçatuba", true}, {"BIRIGUI", false}}) {
    SCOPED_TRACE(c);
    Exec("DELETE FROM TALVO.CLAUSULA_IN");
    Exec("DELETE FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER");
    Exec("DELETE FROM TALVO_FIN.TITULO_RECEBER");
    Exec("DELETE FROM TALVO_MAT.ITEM_NOTA_SERVICO");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL");
    cidade(c);
    nota(801, 41);
    nota(802, 42);
    const std::size_t antes = pedidos("/nfse/envia").size();
    clica("btnEnvia", {}, {}, 2);
    const auto envios = pedidos("/nfse/envia");
    ASSERT_EQ(envios.size(), antes + 1);
    const std::string cabecalho = std::string("formato=tx2\r\n") + (provedor ? "padrao=TecnoNFSe\r\n" : "") +
                                  "nomecidade=" + c + "\r\nINCLUIRRPS\r\n";
    EXPECT_EQ(envios.back().parametros.at("arquivo").substr(0, cabecalho.size()), cabecalho);
    EXPECT_EQ(chaves, (std::vector<std::string>{"41", "42"})) << "each line's own RPS";
    const auto resolves = pedidos("/nfse/resolve");
    ASSERT_GE(resolves.size(), 2u);
    EXPECT_EQ(resolves.back().parametros.at("NomeCidade"), c);
    EXPECT_EQ(resolves.back().parametros.at("Handle"), "H802");
    for (int id : {801, 802}) {
      EXPECT_EQ(col(id, "SITUACAO"), "A") << id;
      EXPECT_EQ(col(id, "PROTOCOLO"), "NFSE-2026-0001");
    }
    EXPECT_TRUE(logTem("NFS-e: 42 : RPS convertido em NFS-e"));
  }
}

// "JaExiste" is consulted by its RPS; a line without the delimiter is skipped and the next handled;
// REGISTRADA stays in process (no discard); REJEITADA is discarded at the manager and back in typing.
TEST_F(NFSeTab, LinhasDoRetorno) {
  nota(801, 41);
  nota(802, 42);
  nota(803, 43);
  nota(804, 44);
  RPSFalso jaExiste;
  jaExiste.linha = RPSFalso::Linha::JaExiste;
  nfse->Desfecho("801", jaExiste);
  RPSFalso semHandle;
  semHandle.linha = RPSFalso::Linha::SemHandle;
  nfse->Desfecho("802", semHandle);
  RPSFalso registrada;
  registrada.situacao = "REGISTRADA";
  nfse->Resolucao("803", registrada);
  RPSFalso rejeitada;
  rejeitada.situacao = "REJEITADA";
  rejeitada.motivo = "Tomador sem inscrição";
  nfse->Resolucao("804", rejeitada);
  clica("btnEnvia", {}, {}, 2);
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  bool porRps = false;
  for (const Pedido& p : pedidos("/nfse/consulta"))
    porRps = porRps || (p.parametros.count("Visao") && p.parametros.at("Filtro") == "cnpj=12345678000195 and nrps=41 and serie=A");
  EXPECT_TRUE(porRps);
  EXPECT_EQ(col(802, "SITUACAO"), "P") << "no handle: left for the resolve";
  EXPECT_EQ(col(803, "SITUACAO"), "P");
  EXPECT_EQ(col(804, "SITUACAO"), "D");
  EXPECT_EQ(nfse->Descartados(), std::vector<std::string>{"H804"});
  const auto descartes = pedidos("/nfse/descarta");
  ASSERT_EQ(descartes.size(), 1u);
  EXPECT_EQ(descartes[0].parametros.at("NomeCidade"), "Araçatuba");
  EXPECT_EQ(chaves, (std::vector<std::string>{"43", "44"}));
}

TEST_F(NFSeTab, EnvioSoDeNotasEmDigitacao) {
  nota(801, 41, "P");
  clica("btnEnvia", {{mrOk, "Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso "
                            "tenha NFe em Processamento."}});
  EXPECT_TRUE(pedidos("/nfse/envia").empty());
}

// Refused, 500, garbage, an EXCEPTION and a manager that never answers: nothing authorised.
TEST_F(NFSeTab, FalhasDoTransporteNadaAutorizado) {
  nota(801, 41);
  FalhaCadaTransporteDoEnvio(
      "/nfse/envia", "EspdManNFSeException", [&] { Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D'"); },
      [&] { clica("btnEnvia"); },
      [&] {
        EXPECT_NE(col(801, "SITUACAO"), "A");
        EXPECT_EQ(col(801, "PROTOCOLO"), "<null>");
      });
  teste::ManagerFalso mudo(teste::ServidorFalso::Modo::Demora);
  Configura(mudo.Host(), mudo.Porta());
  teste::AjustesTeste::LimiteCurto curto;
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D'");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.AutoOk = true;
  script.On("F_eDoc", [&](TCustomForm& f) {
    if (F_eDoc->btnEnvia->Enabled()) {
      try {
        UserClick(f, "btnEnvia");
      } catch (const platform::EAbort&) {
      }
    }
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarNFSe(20);
  FreeAndNil(F_eDoc);
  EXPECT_NE(col(801, "SITUACAO"), "A");
}

// Each write of the send failed in turn: an invoice is authorised with its protocol or not at all (its
// RPS already known to the manager, so no key dialog stands between the writes).
TEST_F(NFSeTab, FalhaEmCadaEscritaDoEnvio) {
  nota(801, 41);
  RPSFalso jaExiste;
  jaExiste.linha = RPSFalso::Linha::JaExiste;
  nfse->Desfecho("801", jaExiste);
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL");
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "btnEnvia");
      } catch (const platform::Exception&) {
        // a failed write of the work set itself: nothing was sent
      }
      platform::db::FailNthWrite(0);
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFSe(20);
    platform::db::FailNthWrite(0);
    FreeAndNil(F_eDoc);
    const std::string s = col(801, "SITUACAO");
    EXPECT_EQ(s == "A", col(801, "PROTOCOLO") != "<null>") << s;
    EXPECT_EQ(s == "A", col(801, "DATA_AUTORIZACAO") != "<null>") << s;
    if (s == "A") break;
    EXPECT_TRUE(s == "D" || s == "P") << s;
    ASSERT_LT(n, 20);
  }
}

// ---- resolve ------------------------------------------------------------------------------------

// First attempt by integration id, second by RPS number and series only when the first says NENHUM,
// typing again when neither finds it.
TEST_F(NFSeTab, ResolvePrimeiraESegundaTentativa) {
  nota(801, 41, "P");
  nota(802, 42, "P");
  nota(803, 43, "P");
  RPSFalso r801;
  r801.id = "801";
  r801.numero = "41";
  r801.serie = "A";
  nfse->Guarda(r801);
  RPSFalso r802;  // known by its number only
  r802.numero = "42";
  r802.serie = "A";
  r802.situacao = "CANCELADA";
  r802.nprotcanc = "CANC-1";
  r802.dtCancelamento = "11/03/2026 10:00:00";
  nfse->Guarda(r802);
  clica("btnResolve");
  EXPECT_EQ(col(801, "SITUACAO"), "A");
  EXPECT_EQ(col(802, "SITUACAO"), "C");
  EXPECT_EQ(col(802, "PROTOCOLO_CANCELAMENTO"), "CANC-1");
  EXPECT_EQ(col(803, "SITUACAO"), "D");
  EXPECT_TRUE(logTem("  NFSe não localizada, envie-a novamente..."));
  int primeiras = 0, segundas = 0;
  for (const Pedido& p : pedidos("/nfse/consulta")) {
    const std::string filtro = p.parametros.count("Filtro") ? p.parametros.at("Filtro") : "";
    primeiras += filtro.rfind("idintegracao=", 0) == 0;
    segundas += filtro.find("nrps=") != std::string::npos;
  }
  EXPECT_EQ(primeiras, 3);
  EXPECT_EQ(segundas, 2) << "801 was found at the first attempt";
}

// A rejected RPS whose handle the manager does not know: the discard fails and the invoice stays in process.
TEST_F(NFSeTab, DescarteSemHandleNaoVoltaADigitacao) {
  nota(801, 41, "P");
  RPSFalso r;
  r.id = "801";
  r.numero = "41";
  r.serie = "A";
  r.situacao = "REJEITADA";
  nfse->Guarda(r);
  nfse->SemHandle("801");
  clica("btnResolve");
  EXPECT_EQ(col(801, "SITUACAO"), "P");
  EXPECT_TRUE(pedidos("/nfse/descarta").empty());
  EXPECT_TRUE(logTem("Problemas ao descartar NFse do Manager e-Doc!NFSe não encontrada no Manager e-Doc! CNPJ "
                     "12345678000195Código Integração: 801"));
}

// ---- status, e-mail, cancellation ---------------------------------------------------------------

TEST_F(NFSeTab, StatusSemConsulta) {
  nota(801, 41);
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "btnAtualizaStatus");
    EXPECT_EQ(F_eDoc->lblAmbiente->Caption(), "Produção");
    EXPECT_EQ(F_eDoc->lblSefaz->Caption(), "-");
    EXPECT_FALSE(F_eDoc->comboModo->Enabled());
    EXPECT_TRUE(F_eDoc->btnAtualizaStatus->Enabled()) << "the buttons enabled again, the refresh among them";
    EXPECT_FALSE(F_eDoc->TimerAtualizaStatus->Enabled());
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarNFSe(20);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(pedidos("/status").empty());
}

TEST_F(NFSeTab, EmailPorEnderecoERecusa) {
  autorizada(801, 41);
  for (const char* sql : {"INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                          "VALUES (98011, 98001, 'a@tomador.com.br', 'FA')",
                          "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                          "VALUES (98012, 98001, 'b@tomador.com.br', 'FA')"})
    Exec(sql);
  clica("btnReenvia", {{mrYes, "Deseja reenviar o email da NFS-e?"}}, {801});
  auto m = pedidos("/nfse/email");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(decodifica(m[1].corpo),
            "EmailTomador=b@tomador.com.br\r\nHandle=H801\r\nCNPJ=12345678000195\r\nNomeCidade=Araçatuba\r\n"
            "EmailCCo=\r\nEmailCC=\r\nAssunto=Envio de Nota de Serviço Eletronica - 41\r\n"
            "Texto=Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: 41\r\n");
  EXPECT_TRUE(logTem("Email enviado! Nota: 41 ! Destinatário :TOMADOR LTDA"));
  nfse->RecusaEmail();
  clica("btnReenvia", {{mrYes, "Deseja reenviar o email da NFS-e?"}}, {801});
  EXPECT_EQ(pedidos("/nfse/email").size(), 3u) << "the second address skipped";
  EXPECT_TRUE(logTem("Servidor de e-mail recusou"));
}

TEST_F(NFSeTab, EmailRecusaSelecaoComNotaEmDigitacao) {
  autorizada(801, 41);
  nota(802, 42);
  clica("btnReenvia",
        {{mrOk, "Para a(s) NFSe(s) 42 selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                "e-mail de NFSes Autorizadas ou Canceladas! "}},
        {801});
  EXPECT_TRUE(pedidos("/nfse/email").empty());
}

// The cancellation goes the NF-e way to the NFS-e path with the RPS; each of its writes failed in turn
// leaves no database cancellation behind; past the last one it is cancelled.
TEST_F(NFSeTab, CancelamentoEFalhaEmCadaEscrita) {
  autorizada(801, 41);
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', JUSTIFICATIVA_CANCELAMENTO = NULL");
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "btnCancela");
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    script.Reply(mrYes, "Deseja realmente Cancelar esta(s) NFe(s)?");
    script.On("F_eDocCancelamento", [&](TCustomForm& f) {
      UserType(f, "MemoJustificativaCancelamento", kJustificativa);
      platform::db::FailNthWrite(n);
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFSe(20);
    platform::db::FailNthWrite(0);
    FreeAndNil(F_eDoc);
    const std::string s = col(801, "SITUACAO");
    if (s == "C") {
      EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), kJustificativa);
      EXPECT_TRUE(logTem("Cancelamento de NFSe feito com sucesso!"));
      const auto c = pedidos("/nfse/cancela");
      ASSERT_FALSE(c.empty());
      EXPECT_EQ(c.back().parametros.at("NumRPS"), "41");
      EXPECT_EQ(c.back().parametros.at("SerieRPS"), "A");
      EXPECT_EQ(c.back().parametros.at("IDIntegracao"), "801");
      EXPECT_EQ(c.back().parametros.at("NomeCidade"), "Araçatuba");
      EXPECT_GT(n, 1);
      break;
    }
    EXPECT_TRUE(s == "A" || s == "P") << s;
    EXPECT_EQ(col(801, "JUSTIFICATIVA_CANCELAMENTO"), "<null>");
    ASSERT_LT(n, 20);
  }
}

// An invoice that an authorised MDF-e carries (the second of the MDF-e listing it) is not cancelled.
TEST_F(NFSeTab, CancelamentoRecusadoComMDFeAtivo) {
  autorizada(801, 41);
  mdfe(711, 1711, "C");
  mdfe(712, 1712, "A");
  for (int m : {711, 712})
    Exec("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO) "
         "VALUES (:m, :m, 801, 3)",
         {{"m", Variant(m)}});
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "btnCancela");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrYes, "Deseja realmente Cancelar esta(s) NFe(s)?");
  script.On("F_eDocCancelamento", [&](TCustomForm& f) {
    UserType(f, "MemoJustificativaCancelamento", kJustificativa);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a "
                     "situação \"");
  F_eDoc->gerenciarNFSe(20);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(pedidos("/nfse/cancela").empty());
  EXPECT_EQ(col(801, "SITUACAO"), "A");
}

}  // namespace
}  // namespace edoc
