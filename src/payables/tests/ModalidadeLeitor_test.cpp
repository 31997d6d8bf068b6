// The modality editor's barcode reader on a pseudo-terminal: the port opened
// at the showing from the workstation's peripheral parameters, a code written
// on the master side put into the paying bank's barcode field, the lamps and
// their texts, a failing device, a bank without a reader field, and the
// setup dialog behind "Leitor".
#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/tests/Modalidades.h"
#include "platform/serial/ComPort.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include "platform/serial/tests/Pty.h"

#include <gtest/gtest.h>

#include <string>

namespace payables {
namespace {

using namespace platform::vcl;
using teste::Modalidades;

using platform::serial::teste::Pty;

class Leitor : public Modalidades {
 protected:
  /// The workstation's parameter row, the reader on `porta`.
  void Parametro(const std::string& porta) {
    Exec("INSERT INTO TALVO_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, "
         "BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (" +
         core::BuscaEmpresaAtual().AsString() + ", '" + core::BuscaNomeComputador() + "', '" + porta +
         "', 4800, 7, 2, 'Par', 'Nenhum')");
  }
  static std::string Lampada(TF_Titulo_Pagar_Detalhe_Modalidade& e, const char* lampada, const char* texto) {
    const bool acesa = dynamic_cast<TControl&>(e.Controle(lampada)).Color() == clLime;
    return std::string(acesa ? "acesa" : "apagada") + ":" + dynamic_cast<TLabel&>(e.Controle(texto)).Caption();
  }
  /// Lets the application serve what the reader sent.
  static void Serve() {
    for (int i = 0; i < 20 && Application->ServeDescriptors(20);) ++i;
  }
};

TEST_F(Leitor, CodigoLidoVaiAoCampoDoBanco) {
  Pty p;
  ASSERT_FALSE(p.escravo.empty());
  Parametro(p.escravo);
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    ASSERT_TRUE(e.ComPortLeitor->Connected()) << TranscriptText();
    EXPECT_EQ(e.ComPortLeitor->BaudRate, 4800);
    EXPECT_EQ(e.ComPortLeitor->DataBits, 7);
    EXPECT_EQ(e.ComPortLeitor->Parity, platform::serial::TParityBits::prEven);
    EXPECT_EQ(Lampada(e, "ComLed3", "lblCodBarBrasil"), "acesa:Leitor CodBar ativado");
    EXPECT_EQ(Lampada(e, "ComLedCtoSicoob", "LblCodBarCtoSicoob"), "acesa:Leitor CodBar ativado");
    Banco(e, 1, "", "31");
    ClearTranscript();
    // two codes in one write, the second cut across writes
    ASSERT_TRUE(p.Escreve("  00190000090123456789012345678901234567890123\r\n0019"));
    Serve();
    EXPECT_EQ(e.Controle("edtCodBarBB").Text(), "00190000090123456789012345678901234567890123");
    ASSERT_TRUE(p.Escreve("9123\r\n"));
    Serve();
    EXPECT_EQ(e.Controle("edtCodBarBB").Text(), "00199123");
    EXPECT_EQ(TranscriptText(), "") << "the checks wait for the exit";
    // a bank without a reader field
    M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(104);
    ClearTranscript();
    ASSERT_TRUE(p.Escreve("123\r\n"));
    Serve();
    EXPECT_NE(TranscriptText().find("Informe o Banco da Modalidade para Ler o Codbar!"), std::string::npos)
        << TranscriptText();
    e.Controle("edtCodBarBB").SetText("");
    (void)f;
  });
  EXPECT_TRUE(Application->WatchedDescriptors().empty()) << "the watch goes with the form";
}

TEST_F(Leitor, SemParametroSemLeitor) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    EXPECT_FALSE(e.ComPortLeitor->Connected());
    EXPECT_EQ(TranscriptText().find("Problemas ao abrir"), std::string::npos) << TranscriptText();
    EXPECT_EQ(Lampada(e, "ComLed3", "lblCodBarBrasil"), "apagada:Leitor CodBar");
    EXPECT_EQ(Lampada(e, "ComLed1", "lblCodBarBrd"), "apagada:Leitor CodBar desativado");
    EXPECT_TRUE(Application->WatchedDescriptors().empty());
  });
}

TEST_F(Leitor, DispositivoAusente) {
  Parametro("/dev/talvo-leitor-ausente");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    EXPECT_NE(TranscriptText().find("Problemas ao abrir conexão com o leitor de CodBar!"), std::string::npos)
        << TranscriptText();
    EXPECT_FALSE(e.ComPortLeitor->Connected());
    EXPECT_TRUE(Application->WatchedDescriptors().empty());
    EXPECT_EQ(Lampada(e, "ComLed3", "lblCodBarBrasil"), "apagada:Leitor CodBar");
  }, true, [&](TF_Titulo_Pagar_Detalhe&) { ClearTranscript(); });
}

TEST_F(Leitor, ConfiguracaoPeloBotao) {
  Pty p;
  ASSERT_FALSE(p.escravo.empty());
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    ASSERT_FALSE(e.ComPortLeitor->Connected());
    // cancelled: the port is opened as it was (the form's COM2, absent here), the failure ignored
    {
      TScriptedDriver d;
      d.On("F_ConfiguraLeitor", [&](TCustomForm& c) { UserClick(c, "B_Cancela"); });
      UserClick(f, "B_Leitor");
      EXPECT_TRUE(d.Done()) << d.Pending();
    }
    EXPECT_EQ(e.ComPortLeitor->Port, "COM2");
    // the pseudo-terminal typed in as the port, 19200 chosen
    {
      TScriptedDriver d;
      d.On("F_ConfiguraLeitor", [&](TCustomForm& c) {
        EXPECT_EQ(c.FindComponent("cbPorta") ? dynamic_cast<TControl*>(c.FindComponent("cbPorta"))->Text() : "",
                  "COM2");
        UserType(c, "cbPorta", p.escravo);
        UserSelect(c, "cbVelocidade", 4);
        UserClick(c, "B_OK");
      });
      UserClick(f, "B_Leitor");
      EXPECT_TRUE(d.Done()) << d.Pending();
    }
    ASSERT_TRUE(e.ComPortLeitor->Connected());
    EXPECT_EQ(e.ComPortLeitor->BaudRate, 19200);
    EXPECT_EQ(Lampada(e, "ComLed7", "lblCodBarraItau"), "acesa:Leitor CodBar ativado");
    Banco(e, 341, "", "31");
    ASSERT_TRUE(p.Escreve("34191\r\n"));
    Serve();
    EXPECT_EQ(e.Controle("edtCodBarItau").Text(), "34191");
    e.Controle("edtCodBarItau").SetText("");
  });
  EXPECT_TRUE(Application->WatchedDescriptors().empty());
}

}  // namespace
}  // namespace payables
