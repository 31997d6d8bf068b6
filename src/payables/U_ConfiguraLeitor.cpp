// U_ConfiguraLeitor.cpp - the reader's port settings dialog.
#include "payables/U_ConfiguraLeitor.h"

#include "core/forms/CriaControle.h"
#include "platform/SysUtils.h"
#include "platform/serial/ComPort.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <string>

namespace payables {

using namespace platform::vcl;
using platform::serial::TFlowControl;
using platform::serial::TParityBits;
using platform::serial::TStopBits;

namespace {

// Edits a serial port's settings in a modal dialog. The constructor loads the port's current
// values into the combos, Executa shows the form, and aplica copies the choices back after OK.
// Combo positions stand for enum values, so the caption and value tables here must stay in the
// same order.
constexpr const char* kParidades[] = {"Nenhum", "Par", "Ímpar", "Marca", "Espaço"};
// Read by combo position: entry 2 is "Ímpar" above and prOdd here.
constexpr TParityBits kParidadesBits[] = {TParityBits::prNone, TParityBits::prEven, TParityBits::prOdd,
                                          TParityBits::prMark, TParityBits::prSpace};
constexpr const char* kFluxos[] = {"Nenhum", "Hardware", "Software"};
constexpr TFlowControl kFluxosBits[] = {TFlowControl::fcNone, TFlowControl::fcHardware, TFlowControl::fcSoftware};

}  // namespace

// Holds the port by reference, so the port must outlive the dialog. Nothing is written to it here.
TF_ConfiguraLeitor::TF_ConfiguraLeitor(TComponent* owner, platform::serial::TComPort& porta)
    : TForm(owner), m_porta(porta) {
  SetName("F_ConfiguraLeitor");
  SetCaption("Configuração do Leitor CodBar");
  SetBounds(0, 0, 300, 300);
  auto combo = [this](const char* nome, const char* caption, int y, std::initializer_list<std::string> itens,
                      TComboBoxStyle estilo = TComboBoxStyle::csDropDownList) {
    auto* c = core::CriaControle<TComboBox>(this, this, nome, 120, y, 160, 21);
    c->Style = estilo;
    for (const std::string& i : itens) c->Items().Add(i);
    auto* l = core::CriaControle<TLabel>(this, this, "", 8, y + 3, 110, 14);
    l->SetCaption(caption);
    l->FocusControl = c;
    return c;
  };
  // The one combo that accepts typed text, so a port outside the list, such as COM12, can be
  // entered.
  cbPorta = combo("cbPorta", "Porta", 8, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"},
                  TComboBoxStyle::csDropDown);
  cbVelocidade = combo("cbVelocidade", "Bits por segundo", 40, {"2400", "4800", "9600", "14400", "19200", "38400"});
  cbBitsDados = combo("cbBitsDados", "Bits de dados", 72, {"5", "6", "7", "8"});
  cbBitsParada = combo("cbBitsParada", "Bits de parada", 104, {"1", "1,5", "2"});
  cbParidade = combo("cbParidade", "Paridade", 136, {});
  for (const char* p : kParidades) cbParidade->Items().Add(p);
  cbControleFluxo = combo("cbControleFluxo", "Controle de fluxo", 168, {});
  for (const char* f : kFluxos) cbControleFluxo->Items().Add(f);
  B_OK = core::CriaControle<TButton>(this, this, "B_OK", 110, 220, 80, 25);
  B_OK->SetCaption("&OK");
  B_OK->ModalResult = mrOk;
  B_Cancela = core::CriaControle<TButton>(this, this, "B_Cancela", 200, 220, 80, 25);
  B_Cancela->SetCaption("&Cancelar");
  B_Cancela->ModalResult = mrCancel;
  B_Cancela->Cancel = true;
  // the port's settings as they are
  cbPorta->SetText(m_porta.Port);
  // A speed missing from the list, such as 115200, gives index -1: the combo stays unselected and
  // aplica then keeps the port's speed.
  cbVelocidade->SetItemIndex(cbVelocidade->Items().IndexOf(std::to_string(m_porta.BaudRate)));
  cbBitsDados->SetItemIndex(cbBitsDados->Items().IndexOf(std::to_string(m_porta.DataBits)));
  // Relies on the enum's order matching "1", "1,5", "2"; aplica casts the position back.
  cbBitsParada->SetItemIndex(int(m_porta.StopBits));
  for (int i = 0; i < 5; ++i)
    if (kParidadesBits[i] == m_porta.Parity) cbParidade->SetItemIndex(i);
  for (int i = 0; i < 3; ++i)
    if (kFluxosBits[i] == m_porta.FlowControl) cbControleFluxo->SetItemIndex(i);
}

// Copies back what has a value. A blank port name or an unselected combo leaves that setting as it
// was, so values the lists cannot show survive an OK.
void TF_ConfiguraLeitor::aplica() {
  if (!platform::Trim(cbPorta->Text()).empty()) m_porta.Port = platform::Trim(cbPorta->Text());
  if (cbVelocidade->ItemIndex() >= 0) m_porta.BaudRate = std::stoi(cbVelocidade->Text());
  if (cbBitsDados->ItemIndex() >= 0) m_porta.DataBits = std::stoi(cbBitsDados->Text());
  if (cbBitsParada->ItemIndex() >= 0) m_porta.StopBits = TStopBits(cbBitsParada->ItemIndex());
  if (cbParidade->ItemIndex() >= 0) m_porta.Parity = kParidadesBits[cbParidade->ItemIndex()];
  if (cbControleFluxo->ItemIndex() >= 0) m_porta.FlowControl = kFluxosBits[cbControleFluxo->ItemIndex()];
}

// Creates, shows and frees the form. aplica must run before Free because it reads the combos, and
// the catch block frees the form when showing or applying throws.
bool TF_ConfiguraLeitor::Executa(TComponent* owner, platform::serial::TComPort& porta) {
  auto* f = Create<TF_ConfiguraLeitor>(owner, porta);
  bool ok = false;
  try {
    ok = f->ShowModal() == mrOk;
    if (ok) f->aplica();
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return ok;
}

}  // namespace payables
