// The serial port on a pseudo-terminal pair, the test writing on the master
// side as a reader would: the settings read back with tcgetattr, the packets
// cut from what comes, the device names.
#include "platform/serial/ComPort.h"

#include "platform/os/Settings.h"

#include "platform/serial/tests/Pty.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace platform::serial {
namespace {

using platform::serial::teste::Pty;

TEST(ComPort, ParametrosLidosDeVolta) {
  struct Caso {
    int velocidade, dados;
    TStopBits parada;
    TParityBits paridade;
    TFlowControl fluxo;
    speed_t speed;  // as termios keeps it
    tcflag_t tamanho, paridadeBits;
    bool duasParadas, rtscts, xon;
  };
  const Caso casos[] = {
      {9600, 8, TStopBits::sbOneStopBit, TParityBits::prNone, TFlowControl::fcHardware, B9600, CS8, 0, false, true, false},
      {2400, 7, TStopBits::sbTwoStopBits, TParityBits::prEven, TFlowControl::fcSoftware, B2400, CS7, PARENB, true,
       false, true},
      {38400, 5, TStopBits::sbOne5StopBits, TParityBits::prOdd, TFlowControl::fcNone, B38400, CS5, PARENB | PARODD, true,
       false, false},
      {4800, 6, TStopBits::sbOneStopBit, TParityBits::prMark, TFlowControl::fcNone, B4800, CS6,
       PARENB | PARODD | CMSPAR, false, false, false},
      // 14400 is no termios speed: the port keeps the one it had (a fresh pseudo-terminal's 38400)
      {14400, 8, TStopBits::sbOneStopBit, TParityBits::prSpace, TFlowControl::fcNone, B38400, CS8, PARENB | CMSPAR,
       false, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.velocidade);
    Pty p;
    ASSERT_FALSE(p.escravo.empty());
    TComPort porta;
    porta.Port = p.escravo;
    porta.BaudRate = c.velocidade;
    porta.DataBits = c.dados;
    porta.StopBits = c.parada;
    porta.Parity = c.paridade;
    porta.FlowControl = c.fluxo;
    // size and parity as a serial line takes them (a pseudo-terminal keeps eight bits, no parity)
    termios linha{};
    PreencheTermios(porta, linha);
    EXPECT_EQ(linha.c_cflag & CSIZE, c.tamanho);
    EXPECT_EQ(linha.c_cflag & (PARENB | PARODD | CMSPAR), c.paridadeBits);
    // the rest read back from the open port
    porta.Open();
    termios t{};
    ASSERT_EQ(::tcgetattr(porta.Handle(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.duasParadas);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
  }
  EXPECT_TRUE(VelocidadeValida(14400));
  EXPECT_FALSE(VelocidadeValida(115200));
}

TEST(ComPort, PacotesDoLeitor) {
  Pty p;
  ASSERT_FALSE(p.escravo.empty());
  TComPort porta;
  porta.Port = p.escravo;
  std::vector<bool> lampadas;
  porta.OnConnectionChange.push_back([&](bool on) { lampadas.push_back(on); });
  TComDataPacket pacote;
  std::vector<std::string> recebidos;
  pacote.OnPacket = [&](const std::string& s) { recebidos.push_back(s); };
  porta.OnRxChar = [&](std::string_view b) { pacote.Feed(b); };
  porta.Open();
  EXPECT_TRUE(porta.Connected());
  // blanks kept (the form trims), split over writes, two in one write
  ASSERT_TRUE(p.Escreve("  8267000000"));
  porta.Serve();
  EXPECT_TRUE(recebidos.empty());
  ASSERT_TRUE(p.Escreve("15 \r"));
  porta.Serve();
  ASSERT_TRUE(p.Escreve("\nA1\r\nB2\r\n"));
  porta.Serve();
  EXPECT_EQ(recebidos, (std::vector<std::string>{"  826700000015 ", "A1", "B2"}));
  porta.Close();
  EXPECT_EQ(lampadas, (std::vector<bool>{true, false}));
  // a start string: what comes before it is dropped
  pacote.StartString = "\x02";
  recebidos.clear();
  pacote.Feed("lixo\x02" "C3\r\n");
  EXPECT_EQ(recebidos, (std::vector<std::string>{"C3"}));
}

TEST(ComPort, NomesEDispositivosQueFaltam) {
  EXPECT_EQ(DispositivoDaPorta("COM1"), "/dev/ttyS0");
  EXPECT_EQ(DispositivoDaPorta("COM12"), "/dev/ttyS11");
  EXPECT_EQ(DispositivoDaPorta("COM0"), "");
  EXPECT_EQ(DispositivoDaPorta("LPT1"), "");
  EXPECT_EQ(DispositivoDaPorta("/dev/ttyUSB0"), "/dev/ttyUSB0");
  platform::os::SetSettingForTest("serial.COM2", "/dev/ttyUSB1");
  EXPECT_EQ(DispositivoDaPorta("COM2"), "/dev/ttyUSB1");
  platform::os::SetSettingForTest("serial.COM2", std::nullopt);
  TComPort porta;
  porta.Port = "/dev/nao-existe-leitor";
  EXPECT_THROW(porta.Open(), ESerialError);
  EXPECT_FALSE(porta.Connected());
  porta.Port = "/dev/null";  // no terminal
  EXPECT_THROW(porta.Open(), ESerialError);
  EXPECT_FALSE(porta.Connected());
}

}  // namespace
}  // namespace platform::serial
