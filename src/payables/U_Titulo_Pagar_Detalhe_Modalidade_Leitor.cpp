// U_Titulo_Pagar_Detalhe_Modalidade_Leitor.cpp - the serial barcode reader
// of the modality editor: the port opened at each showing with the
// parameters of the company's workstation, each code it sends (ended by
// CR LF) put into the barcode field of the row's paying bank, the lamps and
// their texts following the port, and "Leitor", the port's setup dialog for
// this showing. Bytes come through the application's descriptor watch, on
// the interface thread; nothing here waits.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "payables/U_ConfiguraLeitor.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/serial/ComPort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace payables {

using namespace platform::vcl;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;
using platform::serial::TFlowControl;
using platform::serial::TParityBits;
using platform::serial::TStopBits;

namespace {

/// A lamp and its text: the tab (index in the editor's tabs), on its title sub-tab or its bills sub-tab.
struct LampadaDef {
  // Index into m_abas, so a change in the order of the tabs must be repeated in this table.
  int aba;
  // True puts the lamp on the sub-tab of bills and taxes with barcode; tabs 7, 8 and 9 have a lamp
  // on both sub-tabs.
  bool contas;
  const char *lampada, *texto;
};
constexpr LampadaDef kLampadas[] = {
    {0, false, "ComLed1", "lblCodBarBrd"},        {1, false, "ComLed2", "lblCodBarHSBC"},
    {2, false, "ComLed3", "lblCodBarBrasil"},     {3, false, "ComLed4", "lblCodBarraReal"},
    {4, false, "ComLed5", "lblCodBarraUnb"},      {5, false, "ComLed6", "lblCodBarraCtb"},
    {6, false, "ComLed7", "lblCodBarraItau"},     {7, false, "ComLed8", "lblCodBarraSantander"},
    {8, false, "ComLed9", "Label235"},            {8, true, "ComLed10", "Label263"},
    {7, true, "ComLed11", "Label269"},            {10, false, "ComLed12", "lblSofisaLeitorCodBarraDesativado"},
    {11, false, "ComLed13", "lblBanrisulLeitorCodBarraDesativado"},
    {12, false, "ComLed14", "lblSafraLeitorCodBarraDesativado"},
    {9, false, "ComLedSicoob", "LblCodBarSicoob"},  {9, true, "ComLedCtoSicoob", "LblCodBarCtoSicoob"},
};

constexpr TColor kAceso = clLime, kApagado = clGreen;

}  // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::montaLeitor() {
  // The port and the packet assembler live as long as the form and are reused at each opening; the
  // other methods here count on them existing.
  ComPortLeitor = std::make_unique<platform::serial::TComPort>();
  ComDataPacketLeitor = std::make_unique<platform::serial::TComDataPacket>();
  // the form's settings until the parameters change them
  ComPortLeitor->Port = "COM2";
  ComPortLeitor->BaudRate = 9600;
  ComPortLeitor->DataBits = 8;
  ComPortLeitor->StopBits = TStopBits::sbOneStopBit;
  ComPortLeitor->Parity = TParityBits::prNone;
  ComPortLeitor->FlowControl = TFlowControl::fcHardware;
  // Raw bytes go to the assembler, which calls the packet handler once a whole code has arrived; a
  // code split over several reads is therefore delivered in one piece.
  ComPortLeitor->OnRxChar = [this](std::string_view b) { ComDataPacketLeitor->Feed(b); };
  ComDataPacketLeitor->OnPacket = [this](const std::string& s) { ComDataPacketLeitorPacket(this, s); };
  Q_ParametroPerifericos = core::NovaQuery();
  Q_ParametroPerifericos->Name = "Q_ParametroPerifericos";
  Q_ParametroPerifericos->SQL.SetText(
      "SELECT /*PRG #6018 */ * FROM talvo_pcp.parametro_balanca\n"
      " WHERE codigo_empresa = :codigo_empresa\n"
      "   AND estacao = :estacao");
  for (const LampadaDef& l : kLampadas) {
    const Aba& a = m_abas[std::size_t(l.aba)];
    // Tabs 0 and 1 arrange their own sheets, so the bill sheet is named directly for them instead
    // of being asked of the tab.
    TTabSheet* t = l.contas ? a.sub(Sub::ContasBarras)
                            : l.aba == 0 ? TabSheet_terceiro : l.aba == 1 ? TabSheet2 : a.sub(Sub::Liquidacao);
    const int x = l.contas ? 4 : 560, y = l.contas ? 216 : 18;
    auto* lampada = core::CriaControle<TPanel>(this, t, l.lampada, x, y, 14, 14);
    lampada->SetCaption("");
    lampada->SetColor(kApagado);
    auto* texto = core::CriaControle<TLabel>(this, t, l.texto, x + 20, y, 200, 14);
    texto->SetCaption(l.aba == 0 ? "Leitor CodBar desativado" : "Leitor CodBar");
    // The lambda keeps pointers to the two controls. It must not be called after they are
    // destroyed, which is why fechaLeitor empties this list before closing the port.
    ComPortLeitor->OnConnectionChange.push_back([lampada, texto](bool on) {
      lampada->SetColor(on ? kAceso : kApagado);
      texto->SetCaption(on ? "Leitor CodBar ativado" : "Leitor CodBar desativado");
    });
  }
  B_Leitor->OnClick = [this](TObject* s) { B_LeitorClick(s); };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::fechaLeitor() {
  // The watch goes first, so that the descriptor is not still being observed when the port closes
  // it. The application object may already be gone at shutdown.
  if (m_vigiaLeitor && Application) Application->UnwatchDescriptor(m_vigiaLeitor);
  // Zero means no watch, which makes a second call harmless here.
  m_vigiaLeitor = 0;
  // The port is null if montaLeitor did not run.
  if (ComPortLeitor) {
    // the lamps go with the form: they are not told
    ComPortLeitor->OnConnectionChange.clear();
    ComPortLeitor->Close();
  }
}

// Brings the watch into line with the port: the old one is dropped and a new one is made if the
// port is open. It has to be called after anything that opens or closes the port, because the
// descriptor may have changed.
void TF_Titulo_Pagar_Detalhe_Modalidade::vigiaLeitor() {
  if (m_vigiaLeitor) Application->UnwatchDescriptor(m_vigiaLeitor);
  m_vigiaLeitor = 0;
  if (!ComPortLeitor->Connected()) return;
  m_vigiaLeitor = Application->WatchDescriptor(ComPortLeitor->Handle(), [this] {
    try {
      ComPortLeitor->Serve();
    } catch (const platform::serial::ESerialError&) {
      // the line went away: the port is closed and the lamps are off
      vigiaLeitor();
      // The watch has been removed by now, so a dead line is not served again; the error goes on
      // to whoever called the watch.
      throw;
    }
  });
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitorCodBar() {
  platform::serial::TComPort& p = *ComPortLeitor;
  try {
    // 1
    if (p.Connected()) p.Close();
    // 2
    TQuery& q = *Q_ParametroPerifericos;
    // Closed before the parameters change, so that Open runs the query again for the present
    // company and workstation.
    q.Close();
    q.ParamByName("codigo_empresa").SetAsInteger(static_cast<int>(valorDe(core::BuscaEmpresaAtual())));
    q.ParamByName("estacao").SetAsString(core::BuscaNomeComputador());
    q.Open();
    // 3: no row, no reader
    if (q.IsEmpty()) {
      // The port was closed above; this call removes the watch left from the earlier opening.
      vigiaLeitor();
      return;
    }
    p.Port = q.FieldByName("porta_leitor").AsString();
    const int velocidade = static_cast<int>(q.FieldByName("bits_segundos_leitor").AsFloat());
    // An unsupported speed is ignored and the port keeps the one it had: 9600 at first, or the
    // last one accepted.
    if (platform::serial::VelocidadeValida(velocidade)) p.BaudRate = velocidade;
    const int dados = static_cast<int>(q.FieldByName("bits_dados_leitor").AsFloat());
    if (dados >= 5 && dados <= 8) p.DataBits = dados;
    const double parada = q.FieldByName("Bits_Parada_leitor").AsFloat();
    // 1 and 1.5 are recognised and any other number gives two stop bits.
    p.StopBits = parada == 1 ? TStopBits::sbOneStopBit : parada == 1.5 ? TStopBits::sbOne5StopBits
                                                                       : TStopBits::sbTwoStopBits;
    // The text is compared exactly, accent included; one that is not among the four tested ends as
    // space parity. An unknown flow control, in contrast, leaves the current setting.
    const std::string paridade = q.FieldByName("Paridade_leitor").AsString();
    p.Parity = paridade == "Nenhum" ? TParityBits::prNone
               : paridade == "Par"  ? TParityBits::prEven
               : paridade == "Ímpar" ? TParityBits::prOdd
               : paridade == "Marca" ? TParityBits::prMark
                                     : TParityBits::prSpace;
    const std::string fluxo = q.FieldByName("Controle_Fluxo_leitor").AsString();
    if (fluxo == "Nenhum") p.FlowControl = TFlowControl::fcNone;
    else if (fluxo == "Hardware") p.FlowControl = TFlowControl::fcHardware;
    else if (fluxo == "Software") p.FlowControl = TFlowControl::fcSoftware;
    ComDataPacketLeitor->StartString.clear();
    ComDataPacketLeitor->StopString = "\r\n";
    // Drops a partial code from an earlier connection, which would otherwise be joined to the
    // first new one.
    ComDataPacketLeitor->Reset();
    p.Open();
  } catch (const platform::Exception&) {
    // 4
    p.Close();
    // Failures of the parameter query land here as well as those of the port, since the whole
    // sequence is inside the try.
    MessageDlg("Problemas ao abrir conexão com o leitor de CodBar!\nVerifique as suas configurações no cadastro de "
               "parâmetros ou no botão \"Leitor\" desta Tela!",
               TMsgDlgType::mtError, mbOK);
  }
  vigiaLeitor();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ComDataPacketLeitorPacket(TObject*, const std::string& Str) {
  // Removes blanks and stray line ends around the code.
  const std::string texto = platform::Trim(Str);
  if (!MainTable) return;
  TQuery& m = row();
  if (!m.Active()) return;
  // A null bank becomes -1, which no case matches, so the user is asked to inform the bank.
  const int banco = m.FieldByName("CODIGO_BANCO_MODALIDADE").IsNull()
                        ? -1
                        : static_cast<int>(m.FieldByName("CODIGO_BANCO_MODALIDADE").AsFloat());
  // Modality "11" is the bill or tax with barcode. For bank 33 it selects the field of that
  // sub-tab; with "30" the code goes to edtCodBarSantander.
  const bool contas = m.FieldByName("Modalidade_Pagamento").AsString() == "11";
  const char* campo = nullptr;
  switch (banco) {
    case 1: campo = "edtCodBarBB"; break;
    case 33: campo = contas ? "edtCodBarraSantanderCtaTriComCodigoBarra" : "edtCodBarSantander"; break;
    case 41: campo = contas ? "EdtCodBarraBanrisulCtaTriComCodigoBarra" : "edtBanrisulCodBarraTT"; break;
    case 237:
      // Outside the CNAB 240 layout there is a single field for the code, whatever the modality.
      campo = leiaute_pagfor != "CNAB 240" ? "ed_Codigo_Barra"
              : contas                     ? "edtCodBarraBradescoCtaTriComCodigoBarra"
                                           : "edtCodBarBradesco";
      break;
    case 341: campo = "edtCodBarItau"; break;
    case 356: campo = "edtCodBarReal"; break;
    case 399: campo = "edtCodBarHSBC"; break;
    case 409: campo = "edtCodBarUnb"; break;
    case 637: campo = contas ? "EdtCodBarraSofisaCtaTriComCodigoBarra" : "edtSofisaCodBarraTT"; break;
    case 745: campo = "edtCodBarCtb"; break;
    case 756: campo = contas ? "EdtCodBarraSicoobCtaTriComCodigoBarra" : "EdtCodBarraSicoob"; break;
    case 422: campo = "edtSafraCodBarraTT"; break;
    default:
      MessageDlg("Atenção!\nInforme o Banco da Modalidade para Ler o Codbar!", TMsgDlgType::mtError, mbOK);
      // The code just read is dropped and must be read again once the bank is filled in.
      return;
  }
  // the field only: the checks and the split wait for Enter or the exit, as for a typed code
  Controle(campo).SetText(texto);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick(TObject*) {
  platform::serial::TComPort& p = *ComPortLeitor;
  try {
    // The port is released before the dialog, which receives the same port object and works on its
    // settings.
    if (p.Connected()) p.Close();
    TF_ConfiguraLeitor::Executa(this, p);
    // The dialog may have left the port open; it is opened here just when it did not.
    if (!p.Connected()) p.Open();
  } catch (const platform::Exception&) {
    // the dialog's open and close failures are ignored
  }
  // Outside the try, so the watch matches the port even when opening it failed.
  vigiaLeitor();
}

}  // namespace payables
