// ModosNFe_test.cpp - emission modes and contingency on the NF-e tab, driven
// through the selector and the timers: SVC by state, the FS-DA guard, No and
// Yes to the switch, a switch error, the reasons, the certificate's days, the
// EPEC banner and interval, the status button's throttle, a status reply
// without markers and the paralysis words.
#include "edoc/U_eDoc.h"

#include "edoc/tests/NFeSuite.h"
#include "platform/db/Query.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::ManagerFalso;
using teste::Pedido;
using teste::Resposta;

constexpr const char* kStatus = "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo [Estatística]";

class Modos : public teste::NFeSuite {
 protected:
  void SetUp() override {
    NFeSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    fake.Ajusta("|", "NORMAL", kStatus);
    notaSaida();
  }
  /// The manager on note 901; `acao` runs on the shown form, then it closes.
  void naTela(const std::function<void(TF_eDoc&)>& acao, std::function<void(TScriptedDriver&)> antes = {}) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    if (antes) antes(script);
    script.On("F_eDoc", [&](TCustomForm& f) {
      acao(static_cast<TF_eDoc&>(f));
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFe(901);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  std::vector<std::string> trocas() const { return fake.Trocas(); }
  ManagerFalso fake;
};

TEST_F(Modos, SvcPorEstado) {
  const struct {
    const char* uf;
    const char* svc;
  } casos[] = {{"MT", "SVC-RS"}, {"SP", "SVC-AN"}, {"CE", "SVC-RS"}, {"RS", "SVC-AN"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uf);
    Exec(std::string("UPDATE TALVO_FIS.EMPRESA SET UF = '") + c.uf + "' WHERE CODIGO_EMPRESA = 1");
    naTela([&](TF_eDoc& f) {
      f.carregarModosNFe();
      EXPECT_EQ(f.comboModo->Items().Lines(), (std::vector<std::string>{"Normal", "FS-DA", c.svc, "EPEC"}));
      EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    });
  }
}

TEST_F(Modos, EscolhaNoSeletor) {
  // FS-DA off: back to Normal with the warning, no question, nothing asked of the manager
  Exec("UPDATE TALVO_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1");
  naTela([&](TF_eDoc& f) {
    f.carregarModosNFe();
    TScriptedDriver d;
    d.Reply(mrOk, "O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.");
    EXPECT_THROW(f.comboModo->UserSelect(1), platform::EAbort);
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
  });
  EXPECT_TRUE(trocas().empty());
  // permitted (null): No keeps the manager's mode, and the selector goes back to it
  Exec("UPDATE TALVO_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = NULL WHERE CODIGO_EMPRESA = 1");
  naTela([&](TF_eDoc& f) {
    f.carregarModosNFe();
    {
      TScriptedDriver d;
      d.Reply(mrNo, "Deseja realmente mudar o Modo de Transmissão?");
      f.comboModo->UserSelect(3);
      EXPECT_TRUE(d.Done());
    }
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_EQ(f.obterFormaEmissaoNFe().first, 1) << "the next send stores Normal";
    // Yes: switched at the manager, the reason box shown
    TScriptedDriver d;
    d.Reply(mrYes, "Deseja realmente mudar o Modo de Transmissão?")
        .Reply(mrOk, "Modo de Emissão alterado com sucesso para Contingência EPEC\rInforme o Motivo da Contingência.");
    f.comboModo->UserSelect(3);
    EXPECT_TRUE(d.Done()) << d.Pending();
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_EQ(f.RichProgresso->Lines().Lines(),
              (std::vector<std::string>{"Solicitando alteração de modo ...", "recuperando retorno ...",
                                        "Modo alterado para EPEC"}));
    // FS-DA goes as FSDA
    TScriptedDriver d2;
    d2.Reply(mrYes).Reply(mrOk, "Contingência FS-DA");
    f.comboModo->UserSelect(1);
    EXPECT_TRUE(d2.Done()) << d2.Pending();
  });
  EXPECT_EQ(trocas(), (std::vector<std::string>{"EPEC", "FSDA"}));
}

TEST_F(Modos, ErroNaTrocaReleOStatus) {
  fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
    if (p.parametros.count("Modo")) return Resposta{200, "EXCEPTION|EspdManException|modo recusado"};
    return std::nullopt;
  });
  naTela([&](TF_eDoc& f) {
    f.carregarModosNFe();
    TScriptedDriver d;
    d.Reply(mrYes).Reply(mrOk, "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r");
    f.comboModo->UserSelect(2);
    EXPECT_TRUE(d.Done()) << d.Pending();
    EXPECT_EQ(f.comboModo->ItemIndex(), 0) << "the manager's actual mode";
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
  });
}

TEST_F(Modos, OperacoesPublicasDeModoEStatus) {
  fake.Config("NumeroAutomatico=0\r\nModo=NORMAL");
  naTela([&](TF_eDoc& f) {
    // the configuration replies unchanged, each at its own path
    const std::size_t antes = fake.Pedidos().size();
    EXPECT_EQ(f.ConsultaFormaEmissaoNFE(), "NumeroAutomatico=0\r\nModo=NORMAL");
    EXPECT_EQ(f.ConsultaFormaEmissaoNFCE(), "NumeroAutomatico=0\r\nModo=NORMAL");
    const auto pedidos = fake.Pedidos();
    ASSERT_EQ(pedidos.size(), antes + 2);
    EXPECT_EQ(pedidos[antes].caminho, "/ManagerAPIWeb/nfe/modo");
    EXPECT_EQ(pedidos[antes + 1].caminho, "/ManagerAPIWeb/nfce/modo");
    EXPECT_EQ(pedidos[antes + 1].parametros.at("GetConfig"), "1");
    // the switch: FS-DA as FSDA, the others as they are, nothing for no word
    TScriptedDriver d;
    d.Reply(mrOk, "Modo de Emissão alterado com sucesso para Contingência FS-DA\r")
        .Reply(mrOk, "Modo de Emissão alterado com sucesso para Normal");
    f.AlterarModoNFeParametros("FS-DA");
    f.AlterarModoNFeParametros("Normal");
    f.AlterarModoNFeParametros("");
    EXPECT_TRUE(d.Done()) << d.Pending();
    EXPECT_EQ(trocas(), (std::vector<std::string>{"FSDA", "Normal"}));
    // the status after its check
    EXPECT_EQ(f.ConsultarStatusNFeParametros(), kStatus);
  });
  // failures: a switch's reply is not read, a failed request gives the error box; the status raises on an
  // error reply, except one reporting the certificate expired
  std::string status = "EXCEPTION|EspdManException|status recusado";
  fake.Roteiro([&status](const Pedido& p) -> std::optional<Resposta> {
    const auto m = p.parametros.find("Modo");
    if (m != p.parametros.end()) return m->second == "SVCAN" ? Resposta{500, "erro interno"}
                                                             : Resposta{200, "EXCEPTION|EspdManException|recusado"};
    if (p.caminho == "/ManagerAPIWeb/nfe/status" && !status.empty()) return Resposta{200, status};
    return std::nullopt;
  });
  status.clear();
  naTela([&](TF_eDoc& f) {
    TScriptedDriver d;
    d.Reply(mrOk, "Modo de Emissão alterado com sucesso para Contingência EPEC\r")
        .Reply(mrOk, "Problemas ao alterar Modo!\r");
    f.AlterarModoNFeParametros("EPEC");
    f.AlterarModoNFeParametros("SVCAN");
    EXPECT_TRUE(d.Done()) << d.Pending();
    status = "EXCEPTION|EspdManException|status recusado";
    EXPECT_THROW(f.ConsultarStatusNFeParametros(), std::exception);
    status = "CERTIFICADO VENCIDO EM 01/01/2026";
    EXPECT_EQ(f.ConsultarStatusNFeParametros(), status);
    status.clear();
  });
}

TEST_F(Modos, MotivosComBrancos) {
  naTela([&](TF_eDoc& f) {
    f.carregarMotivosContingencia("  Queda da SEFAZ ; ;Sem internet;  Manutenção  ;");
    EXPECT_EQ(f.cbMotivoContingencia->Items().Lines(),
              (std::vector<std::string>{"Queda da SEFAZ", "Sem internet", "Manutenção"}));
    EXPECT_EQ(f.cbMotivoContingencia->ItemIndex(), -1);
    EXPECT_EQ(f.obterMotivoContingencia(), "");
  });
}

TEST_F(Modos, DiasDoCertificado) {
  const struct {
    int dias;
    const char* aviso;
  } casos[] = {{50, ""},
               {49, "Faltam 49 Dia(s) para vencer o Certificado Digital!"},
               {0, "O Certificado Digital Vence Hoje!"},
               {-1, "O Certificado Digital expirou!"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dias);
    fake.Certificado(Valor("SELECT TO_CHAR(TRUNC(SYSDATE) + :d, 'DD/MM/YYYY') || ' 08:15:00' FROM DUAL",
                           {{"d", Variant(c.dias)}})
                         .AsString());
    naTela([&](TF_eDoc& f) {
      EXPECT_EQ(f.lblInfoCertificado->Caption(), c.aviso);
      EXPECT_EQ(f.lblInfoDataCertificado->Font().Color == clRed, std::string(c.aviso) != "");
    });
  }
  // no date: the box, and the form opens all the same
  fake.Certificado("sem data");
  naTela([&](TF_eDoc& f) { EXPECT_TRUE(f.Visible()); },
         [](TScriptedDriver& s) {
           s.Reply(mrOk, "Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager eDoc!");
         });
  fake.Certificado("");
  naTela([&](TF_eDoc& f) {
    EXPECT_EQ(f.lblInfoCertificado->Caption(), "Data de Validade do Certificado não encontrada!");
  });
}

TEST_F(Modos, BannerEpecEIntervalo) {
  Exec("UPDATE TALVO_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5");
  for (int i = 0; i < 3; ++i)
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, FORMA_EMISSAO, CHAVE_ACESSO) "
         "VALUES (:id, 1, 'P', 4, '35260112345678000195550010000050014000012340')",
         {{"id", Variant(5000 + i)}});
  naTela([&](TF_eDoc& f) {
    EXPECT_TRUE(f.TimerStandBy->Enabled());
    EXPECT_EQ(f.TimerStandBy->Interval(), 300000);
    EXPECT_TRUE(f.pnlAlerta->Visible());
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: 3 (Transmitir)");
    // under EPEC the banner keeps its state; back in Normal the next tick counts again
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL >= 5000");
    f.carregarModosNFe();
    f.comboModo->SetItemIndex(3);
    Application->AdvanceTime(300000);
    EXPECT_TRUE(f.pnlAlerta->Visible());
    f.comboModo->SetItemIndex(0);
    Application->AdvanceTime(300000);
    EXPECT_FALSE(f.pnlAlerta->Visible());
    EXPECT_FALSE(f.pnlAlerta->Enabled());
    // the EPEC dialog only in normal mode
    f.comboModo->SetItemIndex(3);
    TScriptedDriver d;
    d.Reply(mrOk, "A forma de emissão deve estar no Modo Normal para realizar as transmissões.");
    EXPECT_THROW(f.btnContingenciaClick(nullptr), platform::EAbort);
    EXPECT_TRUE(d.Done());
  });
  // no interval with the control on: the warning at every show
  Exec("UPDATE TALVO_NFE.PARAMETROS SET CONTROLE_EPEC_INTERVALO = 0");
  naTela([&](TF_eDoc& f) { EXPECT_FALSE(f.TimerStandBy->Enabled()); },
         [](TScriptedDriver& s) {
           s.Reply(mrOk, "Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe.");
         });
}

TEST_F(Modos, StatusComEsperaEMarcadores) {
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnAtualizaStatus");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
    EXPECT_EQ(f.lblScan->Caption(), "Inativo");
    EXPECT_EQ(f.lblSefaz->Caption(), "Ativo");
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled()) << "one reading per 180 s";
    Application->AdvanceTime(179999);
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    Application->AdvanceTime(1);
    EXPECT_TRUE(f.btnAtualizaStatus->Enabled());
    EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
    // a reply without markers leaves labels and selector, with a red line
    fake.Ajusta("|", "NORMAL", "tudo certo por aqui");
    f.comboModo->SetItemIndex(0);
    UserClick(f, "btnAtualizaStatus");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    const auto linhas = f.RichProgresso->Lines().Lines();
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "Consultando Status do Serviço...");
    EXPECT_EQ(linhas[1], "Retorno de status do Manager e-Doc sem os campos esperados: tudo certo por aqui");
    EXPECT_EQ(linhas[2], "Atenção! Retorno de status do Manager e-Doc não reconhecido.");
    EXPECT_EQ(f.RichProgresso->LineAttributes(1).Color, clRed);
    // FS mode word selects FS-DA and shows the reason box
    fake.Ajusta("|", "NORMAL", "AMBIENTE=Homologação|MODOATUAL=FS|SCAN=XXXXInativo|NORMAL=XXXXParado [Estatística]");
    Application->AdvanceTime(180000);
    UserClick(f, "btnAtualizaStatus");
    EXPECT_EQ(f.comboModo->ItemIndex(), 1);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
  });
}

TEST_F(Modos, Paralisacao) {
  const struct {
    const char* resposta;
    bool paralisado;
    const char* linha;
  } casos[] = {
      {"108|Servico Paralisado Momentaneamente", true, "SEFAZ: Serviço paralizado Momentaneamente"},
      {"109|servico paralisado sem previsao", true, "SEFAZ: Serviço paralizado sem Previsão"},
      {"108|Servico em operacao", false, nullptr},
      {"Paralisado", false, nullptr},
  };
  naTela([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.resposta);
      f.RichProgresso->Clear();
      EXPECT_EQ(f.verificaServicoParalisado(c.resposta), c.paralisado);
      if (c.linha)
        EXPECT_EQ(f.RichProgresso->Lines().Lines(), std::vector<std::string>{c.linha});
      else
        EXPECT_TRUE(f.RichProgresso->Lines().Lines().empty());
    }
    // an expired certificate in a status reply: the failure panel with its text
    EXPECT_TRUE(f.verificaCertificadoVencido("EXCEPTION|x|Certificado vencido em 01/01/2026 00:00:00 - renove"));
    EXPECT_TRUE(f.pnlStatusComunicacaoManager->Visible());
    EXPECT_NE(f.lblStatusComunicacaoManager->Caption().find("Atenção! Certificado vencido em 01/01/2026"),
              std::string::npos);
    EXPECT_FALSE(f.verificaCertificadoVencido("OK"));
    EXPECT_FALSE(f.pnlStatusComunicacaoManager->Visible());
  });
}

}  // namespace
}  // namespace edoc
