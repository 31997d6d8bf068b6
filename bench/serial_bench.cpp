// deps: platform_serial
// serial_bench.cpp - the barcode reader's path: 10,000 codes of 44 digits
// and CR LF written on a pseudo-terminal's master and taken from the slave
// by the serial port and its packet splitter (BM_PacotesPelaPorta), against
// the same bytes read straight from the slave's descriptor with read(2)
// (BM_LeituraDireta). The port should stay within 1.5 times the raw read.
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/Pty.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kPacotes = 10000;
constexpr int kPorEscrita = 40;  // codes a write carries: well under the pseudo-terminal's buffer

const std::string& lote() {
  static const std::string s = [] {
    std::string r;
    for (int i = 0; i < kPorEscrita; ++i) r += "3419100000000015012345678901234567890123456" + std::to_string(i % 10) + "\r\n";
    return r;
  }();
  return s;
}

/// The bench's pair; a pair that cannot be made ends the run.
struct Par : platform::serial::teste::Pty {
  Par() {
    if (escravo.empty()) std::abort();
  }
};

bool espera(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 1000) > 0;
}

void BM_PacotesPelaPorta(benchmark::State& state) {
  Par pty;
  platform::serial::TComPort porta;
  platform::serial::TComDataPacket pacotes;
  porta.Port = pty.escravo;
  porta.FlowControl = platform::serial::TFlowControl::fcNone;
  pacotes.StopString = "\r\n";
  long recebidos = 0;
  porta.OnRxChar = [&](std::string_view b) { pacotes.Feed(b); };
  pacotes.OnPacket = [&](const std::string& s) {
    benchmark::DoNotOptimize(s.data());
    ++recebidos;
  };
  porta.Open();
  for (auto _ : state) {
    recebidos = 0;
    for (int escritos = 0; escritos < kPacotes; escritos += kPorEscrita) {
      if (!pty.Escreve(lote())) std::abort();
      const long alvo = escritos + kPorEscrita;
      while (recebidos < alvo) {
        if (!espera(porta.Handle())) std::abort();
        porta.Serve();
      }
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kPacotes);
}
BENCHMARK(BM_PacotesPelaPorta)->Unit(benchmark::kMillisecond);

void BM_LeituraDireta(benchmark::State& state) {
  Par pty;
  const int fd = ::open(pty.escravo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) std::abort();
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  char buf[4096];
  for (auto _ : state) {
    for (int escritos = 0; escritos < kPacotes; escritos += kPorEscrita) {
      if (!pty.Escreve(lote())) std::abort();
      std::size_t faltam = lote().size();
      while (faltam > 0) {
        if (!espera(fd)) std::abort();
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) faltam -= std::size_t(n);
        benchmark::DoNotOptimize(buf);
      }
    }
  }
  ::close(fd);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kPacotes);
}
BENCHMARK(BM_LeituraDireta)->Unit(benchmark::kMillisecond);

}  // namespace
