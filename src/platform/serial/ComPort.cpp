// ComPort.cpp - the serial port over termios and the packet splitter.
#include "platform/serial/ComPort.h"

#include "platform/os/Settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::serial {

namespace {

// B0 stands for "no such speed" here. To termios it means hanging up the line, so the caller must
// test for it and never set it; 14400 ends there too.
speed_t velocidade(int bauds) {
  switch (bauds) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B0;
  }
}

// Reads errno as the failed call left it, so it has to be called right after the failure, before
// anything else can change it.
std::string erro(const std::string& dispositivo, const char* acao) {
  return "Porta serial " + dispositivo + ": " + acao + " (" + std::strerror(errno) + ")";
}

}  // namespace

bool VelocidadeValida(int bauds) {
  // Accepts 14400 although velocidade has no constant for it: such a port opens and stays at the
  // speed it had.
  return bauds == 2400 || bauds == 4800 || bauds == 9600 || bauds == 14400 || bauds == 19200 || bauds == 38400;
}

std::string DispositivoDaPorta(std::string_view porta) {
  const std::string nome(porta);
  // The order decides: a path is taken as it is, then a setting wins over the COMn rule, so "COM3"
  // can be pointed elsewhere.
  if (!nome.empty() && nome.front() == '/') return nome;
  if (platform::os::HasSetting("serial." + nome)) return platform::os::Setting("serial." + nome);
  if (nome.size() > 3 && (nome.compare(0, 3, "COM") == 0 || nome.compare(0, 3, "com") == 0)) {
    int n = 0;
    for (std::size_t i = 3; i < nome.size(); ++i) {
      // The limit is tested before the next digit is added, so n stays at or below 2559 and cannot
      // overflow however long the name is.
      if (nome[i] < '0' || nome[i] > '9' || n > 255) return "";
      n = n * 10 + (nome[i] - '0');
    }
    // COM1 is /dev/ttyS0. COM0 has no device and falls through to the empty result, which Open
    // turns into an error.
    if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return "";
}

void PreencheTermios(const TComPort& porta, termios& t) {
  ::cfmakeraw(&t);
  // Ignores the modem control lines and enables the receiver. Raw mode comes first because it also
  // resets size and parity, which are set below.
  t.c_cflag |= CLOCAL | CREAD;
  if (const speed_t v = velocidade(porta.BaudRate); v != B0) {
    ::cfsetispeed(&t, v);
    ::cfsetospeed(&t, v);
  }
  // 14400 has no termios speed: the port keeps the one it has
  t.c_cflag &= ~tcflag_t(CSIZE);
  // A size other than 5, 6 or 7 counts as 8.
  t.c_cflag |= porta.DataBits == 5 ? CS5 : porta.DataBits == 6 ? CS6 : porta.DataBits == 7 ? CS7 : CS8;
  // one and a half stop bits are two here
  if (porta.StopBits == TStopBits::sbOneStopBit) t.c_cflag &= ~tcflag_t(CSTOPB);
  else t.c_cflag |= CSTOPB;
  // The old parity is cleared first, since the cases only add bits. With CMSPAR, PARODD selects
  // mark and its absence space.
  t.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
  switch (porta.Parity) {
    case TParityBits::prNone: break;
    case TParityBits::prEven: t.c_cflag |= PARENB; break;
    case TParityBits::prOdd: t.c_cflag |= PARENB | PARODD; break;
    case TParityBits::prMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case TParityBits::prSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // Both kinds of flow control are switched off before one is chosen, so the device's earlier
  // setting cannot remain beside the new one.
  t.c_cflag &= ~tcflag_t(CRTSCTS);
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  if (porta.FlowControl == TFlowControl::fcHardware) t.c_cflag |= CRTSCTS;
  if (porta.FlowControl == TFlowControl::fcSoftware) t.c_iflag |= IXON | IXOFF;
  // With both at zero a read returns at once, with 0 when nothing has come; Serve depends on that.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

TComPort::TComPort() = default;

TComPort::~TComPort() {
  // Closes without calling avisa, so no listener runs while the object is being destroyed.
  if (m_fd >= 0) ::close(m_fd);
}

void TComPort::Open() {
  // Opening an open port does nothing: changed settings take effect only after Close and a new
  // Open.
  if (m_fd >= 0) return;
  const std::string dispositivo = DispositivoDaPorta(Port);
  if (dispositivo.empty()) throw ESerialError("Porta serial desconhecida: " + Port);
  // The port must not become the controlling terminal, opening must not wait for a carrier, and
  // child programs must not inherit the descriptor.
  const int fd = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ESerialError(erro(dispositivo, "não abriu"));
  // aplica works on m_fd, so it is set first and taken back if the settings fail; listeners hear
  // only of a port that is ready.
  m_fd = fd;
  try {
    aplica();
  } catch (...) {
    ::close(m_fd);
    m_fd = -1;
    throw;
  }
  avisa(true);
}

void TComPort::aplica() {
  const std::string dispositivo = DispositivoDaPorta(Port);
  termios t{};
  if (::tcgetattr(m_fd, &t) != 0) throw ESerialError(erro(dispositivo, "não é uma porta serial"));
  PreencheTermios(*this, t);
  if (::tcsetattr(m_fd, TCSANOW, &t) != 0) throw ESerialError(erro(dispositivo, "não aceitou os parâmetros"));
}

void TComPort::Close() {
  if (m_fd < 0) return;
  ::close(m_fd);
  // Cleared before the listeners are told, so one that asks Connected gets false.
  m_fd = -1;
  avisa(false);
}

void TComPort::avisa(bool on) {
  // A listener must not add or remove entries during the call, as that would invalidate the loop.
  for (const auto& f : OnConnectionChange)
    if (f) f(on);
}

void TComPort::Serve() {
  char buf[4096];
  // Tested on each turn because OnRxChar may close the port. The view it gets points into buf and
  // holds only during the call.
  while (m_fd >= 0) {
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n > 0) {
      if (OnRxChar) OnRxChar(std::string_view(buf, std::size_t(n)));
      // a short read took all there was: no second call only to hear "nothing"
      if (n < ssize_t(sizeof buf)) return;
      continue;
    }
    // raw mode without a minimum: 0 is nothing there yet
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    // the line is gone (the other end closed) or the read failed
    const std::string motivo = std::strerror(errno);
    // The reason was copied first, since closing and the listeners may change errno.
    Close();
    throw ESerialError("Porta serial " + Port + ": " + motivo);
  }
}

// With no start string and "\r\n" as stop, "A\r\nB\r\nC" delivers "A" and "B" and keeps "C" for
// the next call.
void TComDataPacket::Feed(std::string_view bytes) {
  m_buffer.append(bytes);
  // a cursor over what came, the taken part dropped once at the end; a Reset from OnPacket ends the walk
  const unsigned long leva = ++m_leva;
  std::size_t pos = 0;
  for (;;) {
    std::size_t inicio = pos;
    if (!StartString.empty()) {
      const std::size_t s = m_buffer.find(StartString, pos);
      if (s == std::string::npos) {
        // keep only what could begin a start string
        if (m_buffer.size() >= StartString.size()) m_buffer.erase(0, m_buffer.size() - StartString.size() + 1);
        return;
      }
      inicio = s + StartString.size();
    }
    if (StopString.empty()) {
      if (inicio < m_buffer.size()) {
        // The packet is copied and the buffer emptied before the call, so OnPacket may feed or
        // reset.
        std::string pacote = m_buffer.substr(inicio);
        m_buffer.clear();
        if (OnPacket) OnPacket(pacote);
      } else {
        // A start string with nothing after it stays, and the next bytes complete it.
        m_buffer.erase(0, pos);
      }
      return;
    }
    const std::size_t fim = m_buffer.find(StopString, inicio);
    if (fim == std::string::npos) {
      // Delivered packets go, but an unfinished one keeps its start string, because the next Feed
      // searches for it again.
      m_buffer.erase(0, pos);
      if (m_buffer.size() > MaxBuffer) m_buffer.clear();
      return;
    }
    pos = fim + StopString.size();
    if (OnPacket) {
      const std::string pacote = m_buffer.substr(inicio, fim - inicio);
      OnPacket(pacote);
      // A Feed or Reset inside OnPacket has changed the buffer, so pos no longer fits it.
      if (m_leva != leva) return;
    }
  }
}

}  // namespace platform::serial
