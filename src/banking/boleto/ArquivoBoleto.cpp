// ArquivoBoleto.cpp - whole reads and writes of a boleto's file.
#include "banking/boleto/ArquivoBoleto.h"

#include "platform/Exception.h"
#include "platform/os/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace banking {

std::string LeArquivoInteiro(const std::string& Caminho) {
  // Binary mode keeps the bytes as stored, with no line-end conversion.
  std::ifstream in(Caminho, std::ios::binary);
  if (!in) throw platform::Exception("Não foi possível ler o arquivo " + Caminho);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void GravaArquivoInteiro(const std::string& Caminho, const std::string& Bytes) {
  platform::os::TempFileBeside arquivo(Caminho);
  // write may take fewer bytes than asked, so the loop goes on from feito; after 4096 of 10000,
  // the next call offers 5904. A call interrupted by a signal is repeated.
  for (std::size_t feito = 0; feito < Bytes.size();) {
    const ssize_t w = ::write(arquivo.Fd(), Bytes.data() + feito, Bytes.size() - feito);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) throw platform::os::EInOutError(Caminho + ": " + std::strerror(errno));
    feito += std::size_t(w);
  }
  // Reached only with every byte written; an exception above skips it.
  arquivo.Commit();
}

}  // namespace banking
