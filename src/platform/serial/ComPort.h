// ComPort.h - a serial port over termios, the packet splitter that cuts what
// it reads into texts between a start and a stop string, and lamps that
// follow the port's connection.
//
// Port names: "COMn" is the n-th serial device (/dev/ttyS<n-1>), unless the
// setting "serial.COMn" names another device; a name that is a path ("/dev/
// ttyUSB0", a pseudo-terminal's slave) is opened as it is. Settings map onto
// termios as the reader's parameters name them: 1.5 stop bits, which termios
// has not, are two; mark and space parity use CMSPAR. Nothing here waits:
// reading is non-blocking and the application's descriptor watch
// (TApplication::WatchDescriptor) calls Serve when bytes come, on the
// interface thread.
#pragma once

#include "platform/Exception.h"

#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::serial {

/// A port that cannot be opened, set or read; the message names the device and the reason.
class ESerialError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TFlowControl { fcNone, fcHardware, fcSoftware };

/// The speeds a port takes; any other leaves the port as it is.
bool VelocidadeValida(int bauds);

/// The device a port name opens.
std::string DispositivoDaPorta(std::string_view porta);

class TComPort;
/// The port's settings written into `t` (raw mode, speed, size, stop bits, parity, flow), as Open sets them.
/// A pseudo-terminal keeps eight bits and no parity whatever it is given; a serial line takes them.
void PreencheTermios(const TComPort& porta, termios& t);

class TComPort {
 public:
  TComPort();
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  std::string Port = "COM2";
  int BaudRate = 9600;
  int DataBits = 8;
  TStopBits StopBits = TStopBits::sbOneStopBit;
  TParityBits Parity = TParityBits::prNone;
  /// Output flow by CTS and RTS in handshake: hardware.
  TFlowControl FlowControl = TFlowControl::fcHardware;

  /// Opens the device with the settings above; ESerialError when it cannot.
  void Open();
  void Close();
  bool Connected() const { return m_fd >= 0; }
  /// The open descriptor; -1 when closed.
  int Handle() const { return m_fd; }
  /// Reads what is there without waiting and hands it to OnRxChar; closes the port and throws on a read error.
  void Serve();
  /// Bytes read, as they came.
  std::function<void(std::string_view)> OnRxChar;
  /// The connection turned on or off (the lamps).
  std::vector<std::function<void(bool)>> OnConnectionChange;

 private:
  void aplica();
  void avisa(bool on);
  int m_fd = -1;
};

/// Cuts the bytes of a port into packets: from the start string (empty: from anywhere) to the stop string,
/// both left out. Bytes before a start string are dropped.
class TComDataPacket {
 public:
  std::string StartString;
  std::string StopString = "\r\n";
  /// Limits the text held while no stop string comes (a reader that never ends a code).
  std::size_t MaxBuffer = 64 * 1024;
  std::function<void(const std::string&)> OnPacket;
  void Feed(std::string_view bytes);
  void Reset() {
    m_buffer.clear();
    ++m_leva;
  }

 private:
  std::string m_buffer;
  unsigned long m_leva = 0;  // counts feeds and resets
};

}  // namespace platform::serial
